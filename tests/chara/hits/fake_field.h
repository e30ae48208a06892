// A field for movement tests: flat or stepped ground from rectangles
// (no ground outside them), vertical wall planes, roof planes and a
// ground plane for the mesh sweeps, with every height query logged.
#pragma once

#include <cfloat>
#include <cmath>
#include <vector>

#include "chara/chara_field.h"
#include "chara/chara_links.h"

namespace hitstest {

// Answers the character's field queries from a few plain shapes that a test can change between
// moves. Both height queries end in Ground, which logs the point and then searches the rectangles,
// while TestMeshes counts the sweep by kind and hands wall sweeps to SweepWalls. FieldStage passes
// the probe to the code under test and keeps a raw pointer, so the field must outlive it.
struct GroundRect {
    f32 fX0, fZ0, fX1, fZ1;
    f32 fHeight;
    f32 fSlopeX = 0.0f;  // height rise per unit of x past fX0
    u32 uAttr = 0;
};

struct WallPlane {
    Vector4 point;
    Vector4 normal;      // horizontal unit normal, facing the open side
    Vector4 reported;    // the normal the sweep reports (w 1: use it)
    u32 uAttr = 0;
};

class FakeField : public CCharaFieldProbe {
public:
    bool HasHeightGrid() override { return bGrid; }
    f32 GetGridHeight(const Vector4& p, u32* pAttr, bool bLock) override
    {
        (void)bLock;
        return Ground(p, pAttr);
    }
    f32 GetGroundHeight(const Vector4& p, u32* pAttr, const Vector4* pDir, u8 uFlag, u32* pFlags) override
    {
        (void)pDir, (void)uFlag, (void)pFlags;
        return Ground(p, pAttr);
    }
    void TestMeshes(CharaFieldHit* pHit, const Vector4& a, const Vector4& b, const Vector4& ref, s32 iKind,
                    const CharaMoveQuery* pQuery, f32 fParam) override
    {
        (void)ref, (void)fParam;
        // Just bHit is reset, so after a miss the contact, stop and normal still hold whatever the
        // caller had in them.
        pHit->bHit = 0;
        // There are three counters, so the kind must lie between 0 and 2.
        ++anSweeps[iKind];
        if (iKind == CHARA_MESH_WALL) {
            SweepWalls(pHit, a, b, pQuery != nullptr ? pQuery->fRadius : 50.0f);
        } else if (iKind == CHARA_MESH_ROOF) {
            for (f32 y : roofs) {
                // A roof counts just for a sweep that rises to or through it; one starting on the
                // plane misses it.
                if (a.y < y && b.y >= y) {
                    pHit->bHit = 1;
                    pHit->vContact = Vector4(b.x, y, b.z, 0.0f);
                    pHit->vStop = pHit->vContact;
                    pHit->vNormal = Vector4(0.0f, -1.0f, 0.0f, 0.0f);
                }
            }
        } else if (iKind == CHARA_MESH_GROUND && bGroundMesh) {
            if (a.y >= fGroundMeshY && b.y <= fGroundMeshY) {
                pHit->bHit = 1;
                pHit->vContact = Vector4(b.x, fGroundMeshY, b.z, 0.0f);
                pHit->vStop = pHit->vContact;
                // The length of 2 shows whether the caller normalises: SingleProbes expects 1.
                pHit->vNormal = Vector4(0.0f, 2.0f, 0.0f, 0.0f);
                pHit->uAttribute = 77;
            }
        }
    }

    f32 Ground(const Vector4& p, u32* pAttr)
    {
        heightLog.push_back(p);
        // Off every rectangle the height stays at -FLT_MAX and the attribute at 0.
        f32 best = -FLT_MAX;
        u32 uAttr = 0;
        for (const GroundRect& r : ground) {
            // The bounds are inclusive, so on a shared edge both rectangles compete. The higher
            // wins, and a tie keeps the earlier one.
            if (p.x >= r.fX0 && p.x <= r.fX1 && p.z >= r.fZ0 && p.z <= r.fZ1) {
                const f32 h = r.fHeight + (p.x - r.fX0) * r.fSlopeX;
                if (h > best) {
                    best = h;
                    uAttr = r.uAttr;
                }
            }
        }
        if (pAttr != nullptr) {
            *pAttr = uAttr;
        }
        return best;
    }

    void SweepWalls(CharaFieldHit* pHit, const Vector4& a, const Vector4& b, f32 r)
    {
        // A hit lies at a fraction of 1 or less, so 2 loses to the first wall found.
        f32 bestT = 2.0f;
        for (const WallPlane& w : walls) {
            const auto side = [&](const Vector4& p) {
                return (p.x - w.point.x) * w.normal.x + (p.z - w.point.z) * w.normal.z;
            };
            const f32 sa = side(a);
            const f32 sb = side(b);
            // Skips a wall the body already overlaps at the start or still clears at the end. The
            // 0.001 of slack keeps a body resting exactly one radius away from slipping through on
            // its next move.
            if (sa < r - 1e-3f || sb >= r - 1e-3f) {
                continue;
            }
            // For a wall at x 100, radius 30 and a move from x 0 to 200, this is (100 - 30) / 200
            // = 0.35, which stops the centre at x 70.
            const f32 t = (sa - r) / (sa - sb);
            if (t < bestT) {
                bestT = t;
                pHit->bHit = 1;
                pHit->vStop = Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f);
                pHit->vContact = Vector4(pHit->vStop.x - w.normal.x * r, pHit->vStop.y, pHit->vStop.z - w.normal.z * r,
                                         0.0f);
                // A reported normal changes just what the caller is told; the stop and contact
                // still come from the true plane.
                pHit->vNormal = w.reported.w == 1.0f ? Vector4(w.reported.x, w.reported.y, w.reported.z, 0.0f)
                                                     : w.normal;
                pHit->uAttribute = w.uAttr;
            }
        }
    }

    bool bGrid = true;
    bool bGroundMesh = false;
    f32 fGroundMeshY = 0.0f;
    std::vector<GroundRect> ground{{-10000.0f, -10000.0f, 10000.0f, 10000.0f, 0.0f, 0.0f, 5}};
    std::vector<WallPlane> walls;
    std::vector<f32> roofs;
    std::vector<Vector4> heightLog;
    s32 anSweeps[3] = {};
};

// The stage link handing out the fake field for any field controller.
class FieldStage : public CCharaStageLinks {
public:
    explicit FieldStage(CCharaFieldProbe* p) : pProbe(p) {}
    CCharaFieldProbe* GetFieldProbe(CCharaWorldField* pField) override { return pField != nullptr ? pProbe : nullptr; }
    CCharaFieldProbe* pProbe;
};

}  // namespace hitstest
