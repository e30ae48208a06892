// The registry of collision-mesh blocks of the running stage, and its
// segment, wall and column tests. Each registered block gets a slot (its
// registration order) with a world matrix; tests move the probe into the
// block's space with the inverse matrix (computed once per SetMatrix), test
// the triangles of the cells the probe crosses and move the nearest hit
// back to world space.
//
// Blocks stay read-only in the archive's memory: a slot keeps the block's
// base and size, and cell offsets are resolved against them at query time.
// Register validates the whole block once (cell table, cell records,
// triangle counts, reach-backs) and refuses a damaged one with -1, so the
// queries read only checked bytes.
//
// No lock: callers set a slot's matrix and test it under one of the field
// controller's mutexes; registration happens while the stage builds.
#pragma once

#include "base/types.h"
#include "stage/touch_format.h"
#include "system/matrix.h"

class CCast;

// One test's answer.
struct CHitInfo {
    Vector4 vLocal;             // hit point in the block's space
    Vector4 vWorld;             // hit point in world space (the wall test's stop position)
    Vector4 vNormal;            // world-space unit normal; (0, 1, 0) with no hit
    u8 bHit = 0;
    f32 fDistance = 99999.0f;   // from the ray's start, block units
    const TouchTriangle* pTriangle = nullptr;

    void Clear();
};

// A caller-owned list of hits.
struct CHitList {
    CHitInfo* pHits = nullptr;
    s32 iCapacity = 0;
    s32 iCount = 0;
};

// The probe query every collision probe takes.
struct CTouchQuery {
    Vector4 vStart;
    Vector4 vEnd;
    CCast* pCast = nullptr;
    f32 fRadius = 50.0f;
    u8 bSlide = 1;
    u8 bSingleRay = 0;
    u8 bHeadWalls = 0;
    f32 fHeightOffset = 0.0f;

    void Clear();
    void Set(const Vector4& start, const Vector4& end, CCast* pCastIn, f32 fRadiusIn, u8 bSlideIn, u8 bSingleRayIn,
             u8 bHeadWallsIn, f32 fHeightOffsetIn);
};

struct TouchCellRange {
    s32 iLowX, iLowZ, iHighX, iHighZ;
};

struct TouchSegment {
    Vector4 vStart;
    Vector4 vEnd;
};

// Column collection: a start point and a (vertical) direction.
struct TouchColumn {
    Vector4 vStart;
    Vector4 vDirection;
};

class CTouchPolyMgr {
public:
    static constexpr s32 STAGE_SLOTS = 32;
    static constexpr f32 NO_HIT_DISTANCE = 99999.0f;

    CTouchPolyMgr() = default;
    CTouchPolyMgr(const CTouchPolyMgr&) = delete;
    CTouchPolyMgr& operator=(const CTouchPolyMgr&) = delete;

    // Sizes "TOUCH_POLY_MEM" for n slots and clears them (identity
    // matrices, no blocks). False (capacity 0) when the memory cannot be had.
    bool Init(s32 iSlots);
    // Capacity and count 0; releases "TOUCH_POLY_MEM".
    void Term();

    // Slot id, or -1 for a null, short or damaged block or a full registry.
    s32 Register(const void* pBlock, u32 uSize);
    // True when at least one slot held a block; the slots' memory stays.
    bool UnregisterAll();
    // Stores the matrix and its inverse for a registered id; others ignored.
    void SetMatrix(const Matrix44& world, s32 iId);

    s32 GetCount() const { return m_iCount; }
    s32 GetCapacity() const { return m_iCapacity; }

    // Cells crossed by p..q (block space, x and z only), widened toward low
    // x and z by the cells' reach-backs. False when both ends lie beyond one
    // side of the grid.
    bool GetCellRange(const Vector4& p, const Vector4& q, TouchCellRange* pRange, s32 iId) const;

    // Nearest front-facing triangle of a kind along the segment.
    CHitInfo TestSegment(const TouchSegment& segment, s32 iId, u32 uKindMask, u32 uExcludeMask,
                         CHitList* pList) const;
    void TestGround(CHitInfo* pOut, const Vector4& p, const Vector4& q, s32 iId) const;
    void TestCeiling(CHitInfo* pOut, const Vector4& p, const Vector4& q, s32 iId) const;
    // One or three rays widened by the radius; the hit's world point is where
    // a body of that radius stops.
    void TestWall(CHitInfo* pOut, const Vector4& p, const Vector4& q, f32 fRadius, s32 iId, u32 uExcludeMask,
                  bool bSingleRay) const;
    // Every triangle of a kind in the cells of the column (distance 0).
    CHitInfo CollectColumn(const TouchColumn& column, s32 iId, u32 uKindMask, CHitList* pList) const;
    s32 CollectGroundDown(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iId) const;
    s32 CollectGroundBoth(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iId) const;

    // Segment against one triangle (block space); false with no hit.
    static bool IntersectPolygon(const Vector4& start, const Vector4& dir, const TouchTriangle& tri, f32 fMaxLength,
                                 CHitInfo* pOut);
    // Appends, or replaces the first entry farther than the hit.
    static void InsertHit(CHitList* pList, const CHitInfo& hit);
    // By distance, nearest first.
    static void SortHits(CHitInfo* pHits, s32 iCount);

private:
    struct Slot {
        const u8* pBlock;
        u32 uSize;
        Matrix44 world;
        Matrix44 inverse;
    };

    const Slot* GetSlot(s32 iId) const;
    static const TouchBlockHeader& Header(const Slot& slot);
    static const TouchCellHeader& Cell(const Slot& slot, s32 iX, s32 iZ);
    static bool ValidateBlock(const u8* pBlock, u32 uSize);
    // Visits the triangles of a cell range; f returns nothing.
    template <class F>
    static void ForEachTriangle(const Slot& slot, const TouchCellRange& range, F&& f);
    static void ToWorld(const Slot& slot, CHitInfo* pHit);

    Slot* m_pSlots = nullptr;
    s32 m_iCount = 0;
    s32 m_iCapacity = 0;
};

CTouchPolyMgr* GetTouchPolyMgr();

// True for a triangle every test skips (an inactive switchable wall).
inline bool IsInactiveTriangle(u32 uFlags)
{
    return (uFlags & (TOUCH_WALL | TOUCH_SWITCHABLE)) == (TOUCH_WALL | TOUCH_SWITCHABLE);
}
