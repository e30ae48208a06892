// The stage field's collision as a character's movement asks it: the
// height queries and the mesh and stage-object sweeps of the stage field,
// behind an interface the stage implements over its field controller and
// hands out through the stage link
// (CCharaStageLinks::GetFieldProbe). The defaults answer "no field".
#pragma once

#include <cfloat>

#include "base/types.h"
#include "system/vector.h"

class CCast;

// Contact flags of the movement against the field.
inline constexpr u32 TOUCH_HIT_GROUND = 0x10000000u;
inline constexpr u32 TOUCH_HIT_WALL = 0x20000000u;
inline constexpr u32 TOUCH_HIT_ROOF = 0x40000000u;

// Mesh kinds of a sweep.
enum : s32 {
    CHARA_MESH_WALL = 0,
    CHARA_MESH_ROOF = 1,
    CHARA_MESH_GROUND = 2,
};

// A probe query: a segment, the moving cast, a radius, three options and
// the lift above the feet at which wall sweeps and ground samples run.
struct CharaMoveQuery {
    Vector4 vStart;
    Vector4 vEnd;
    CCast* pCast = nullptr;
    f32 fRadius = 50.0f;
    u8 bSlide = 1;      // slide along walls
    u8 bCoarse = 0;     // coarse sweeps, 4 ground samples instead of 8
    u8 bUseHeight = 0;  // use the cast's height
    f32 fLift = 0.0f;

    // Start and end zero, no cast, radius 50, sliding on, the rest off.
    void Clear() { *this = CharaMoveQuery{}; }
    void Set(const Vector4& start, const Vector4& end, CCast* pCastIn, f32 fRadiusIn, u8 bSlideIn, u8 bCoarseIn,
             u8 bUseHeightIn, f32 fLiftIn)
    {
        vStart = start;
        vEnd = end;
        pCast = pCastIn;
        fRadius = fRadiusIn;
        bSlide = bSlideIn;
        bCoarse = bCoarseIn;
        bUseHeight = bUseHeightIn;
        fLift = fLiftIn;
    }
};

// A sweep's answer.
struct CharaFieldHit {
    Vector4 vContact;  // contact point
    Vector4 vStop;     // where the sweeping body's centre comes to rest
    Vector4 vNormal;   // surface normal (not always unit length)
    u8 bHit = 0;
    f32 fDistance = 0.0f;
    u32 uAttribute = 0;  // the attribute word of the polygon hit
};

class CCharaFieldProbe {
public:
    virtual ~CCharaFieldProbe() = default;
    virtual bool HasHeightGrid() { return false; }
    // The height grid's ground under the point, or -FLT_MAX.
    virtual f32 GetGridHeight(const Vector4& /*point*/, u32* /*pAttribute*/, bool /*bLock*/) { return -FLT_MAX; }
    // Stage objects first, then the height grid; -FLT_MAX when neither has ground.
    virtual f32 GetGroundHeight(const Vector4& /*point*/, u32* /*pAttribute*/, const Vector4* /*pDirection*/,
                                u8 /*uFlag*/, u32* /*pFlags*/)
    {
        return -FLT_MAX;
    }
    // Sweep of the body from start to end against the meshes of a kind
    // (CHARA_MESH_*), filtered by the reference point.
    virtual void TestMeshes(CharaFieldHit* pHit, const Vector4& /*start*/, const Vector4& /*end*/,
                            const Vector4& /*reference*/, s32 /*iKind*/, const CharaMoveQuery* /*pQuery*/,
                            f32 /*fParam*/)
    {
        pHit->bHit = 0;
    }
    // The same sweep against the placed stage objects.
    virtual void TestObjects(CharaFieldHit* pHit, const Vector4& /*start*/, const Vector4& /*end*/,
                             const Vector4& /*reference*/, s32 /*iKind*/, const CharaMoveQuery* /*pQuery*/,
                             f32 /*fParam*/, const Vector4* /*pDirection*/, u8 /*uFlag*/)
    {
        pHit->bHit = 0;
    }
};
