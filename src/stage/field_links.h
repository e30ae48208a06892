// What the field's probes need of the placed objects, behind a small
// interface whose defaults answer "nothing there": a field with no object
// controller set has no object meshes or grids.
#pragma once

#include <cfloat>

#include "base/types.h"
#include "stage/ctouchpolymgr.h"

// The placed objects' meshes and grids, as the field probes consult them.
// uSwitch 1 counts only what objects loaded from their "c" files.
class CFieldObjectProbe {
public:
    virtual ~CFieldObjectProbe() = default;
    // Highest object grid height under the point, or -FLT_MAX.
    virtual f32 GetGridHeight(const Vector4& /*point*/, u32* /*pAttribute*/, u8 /*uSwitch*/) { return -FLT_MAX; }
    // The test of one kind (0 wall, 1 ceiling, 2 ground) on every object
    // whose box holds the filter point; the hit nearest the filter point.
    virtual void TestMesh(CHitInfo* pOut, const Vector4& /*p*/, const Vector4& /*q*/, const Vector4& /*filter*/,
                          s32 /*iKind*/, const CTouchQuery* /*pQuery*/, u32 /*uWallMask*/, u8 /*uSwitch*/)
    {
        pOut->bHit = 0;
    }
    // Ground triangles of the objects around the point (mode 0 down,
    // 1 both ways); the number gathered.
    virtual s32 CollectGround(CHitInfo* pList, s32 /*iCapacity*/, const Vector4& /*point*/, s32 /*iMode*/,
                              u8 /*uSwitch*/)
    {
        if (pList != nullptr) {
            pList[0].bHit = 0;
        }
        return 0;
    }
};
