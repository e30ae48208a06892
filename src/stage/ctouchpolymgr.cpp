/*
 * Answers ray and column queries against registered collision blocks, each a grid of cells over X
 * and Z that hold triangles. Init makes the slots, Register checks a block and returns its slot
 * index as the id, and SetMatrix places it in the world. A query is moved into block space with
 * the slot's inverse matrix, narrowed to a range of cells and run over their triangles; the chosen
 * hit is then moved back to world space. Blocks are held by pointer, so they must outlive their
 * registration.
 */
#include "stage/ctouchpolymgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "system/cgamemem.h"
#include "system/matrix_fast.h"

namespace {

constexpr const char* kPoolName = "TOUCH_POLY_MEM";
// After a centre-ray hit a side ray must be nearer by more than this share
// of the radius to replace it.
constexpr f32 kSideRayMargin = 0.29299998f;
constexpr f32 kDiagonal = 0.707f;

CTouchPolyMgr s_touchPolyMgr;

// Truncation toward zero of a cell coordinate, kept inside a range where
// the conversion is defined (NaN counts as far below the grid).
s32 TruncCell(f32 f)
{
    constexpr f32 kLimit = 1073741824.0f;
    if (!(f > -kLimit)) {
        return -1073741824;
    }
    if (f > kLimit) {
        return 1073741824;
    }
    // Truncation makes -0.5 into 0, so a point less than one cell below the grid's low edge still
    // counts as cell 0.
    return static_cast<s32>(f);
}

Vector4 Point(const Vector4& v)
{
    return Vector4(v.x, v.y, v.z, 1.0f);
}

// Components under 0.001 become exactly 0, which takes that axis out of the edge test in
// IntersectPolygon. The result is not normalised again.
Vector4 Normal(const TouchTriangle& tri)
{
    Vector4 n(tri.afNormal[0], tri.afNormal[1], tri.afNormal[2], 0.0f);
    n.x = std::fabs(n.x) < 0.001f ? 0.0f : n.x;
    n.y = std::fabs(n.y) < 0.001f ? 0.0f : n.y;
    n.z = std::fabs(n.z) < 0.001f ? 0.0f : n.z;
    return n;
}

Vector4 Vertex(const TouchTriangle& tri, s32 i)
{
    return Vector4(tri.afVertex[i][0], tri.afVertex[i][1], tri.afVertex[i][2], 0.0f);
}

Vector4 Cross(const Vector4& a, const Vector4& b)
{
    return Vector4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

Vector4 Unit(const Vector4& a, const Vector4& b)
{
    Vector4 d = b.Sub(a);
    d.w = 0.0f;
    Vector4 out;
    Vec4Normalize3(&out, d);
    return out;
}

// One shared bit is enough to select a kind, but exclusion needs all bits of its mask: with a mask
// of 6, flags holding only 2 stay and flags holding 6 drop out. An exclude mask of 0 must be
// tested for, since it would match everything.
bool KindMatches(u32 uFlags, u32 uKindMask, u32 uExcludeMask)
{
    if ((uFlags & uKindMask) == 0) {
        return false;
    }
    if (uExcludeMask != 0 && (uFlags & uExcludeMask) == uExcludeMask) {
        return false;
    }
    return !IsInactiveTriangle(uFlags);
}

int CompareHits(const void* pA, const void* pB)
{
    const f32 a = static_cast<const CHitInfo*>(pA)->fDistance;
    const f32 b = static_cast<const CHitInfo*>(pB)->fDistance;
    return (a < b) ? -1 : (a > b) ? 1 : 0;
}

}  // namespace

CTouchPolyMgr* GetTouchPolyMgr()
{
    return &s_touchPolyMgr;
}

void CHitInfo::Clear()
{
    vLocal = Vector4();
    vWorld = Vector4();
    vNormal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    bHit = 0;
    fDistance = CTouchPolyMgr::NO_HIT_DISTANCE;
    pTriangle = nullptr;
}

void CTouchQuery::Clear()
{
    Set(Vector4(), Vector4(), nullptr, 50.0f, 1, 0, 0, 0.0f);
}

void CTouchQuery::Set(const Vector4& start, const Vector4& end, CCast* pCastIn, f32 fRadiusIn, u8 bSlideIn,
                      u8 bSingleRayIn, u8 bHeadWallsIn, f32 fHeightOffsetIn)
{
    vStart = start;
    vEnd = end;
    pCast = pCastIn;
    fRadius = fRadiusIn;
    bSlide = bSlideIn;
    bSingleRay = bSingleRayIn;
    bHeadWalls = bHeadWallsIn;
    fHeightOffset = fHeightOffsetIn;
}

bool CTouchPolyMgr::Init(s32 iSlots)
{
    // Comes before the count check, so even a refused Init leaves the manager empty and earlier
    // ids unusable.
    Term();
    if (iSlots <= 0 || iSlots > 4096) {
        return false;
    }
    const s32 iBytes = iSlots * static_cast<s32>(sizeof(Slot));
    CGameMem* pMem = GetGameMem();
    pMem->AllocDataArea(kPoolName, iBytes, 16);
    void* p = pMem->Alloc(kPoolName, iBytes, MEM_KIND_DATA, "TOUCH_POLY");
    if (p == nullptr) {
        pMem->FreePool(kPoolName);
        return false;
    }
    m_pSlots = static_cast<Slot*>(p);
    for (s32 i = 0; i < iSlots; ++i) {
        Slot* pSlot = new (&m_pSlots[i]) Slot;
        pSlot->pBlock = nullptr;
        pSlot->uSize = 0;
        pSlot->world.InitIdentity();
        pSlot->inverse.InitIdentity();
    }
    m_iCount = 0;
    m_iCapacity = iSlots;
    return true;
}

void CTouchPolyMgr::Term()
{
    const bool bHad = m_pSlots != nullptr;
    m_pSlots = nullptr;
    m_iCount = 0;
    m_iCapacity = 0;
    if (bHad) {
        GetGameMem()->FreePool(kPoolName);
    }
}

// Checks every offset and count the queries will follow, so that Cell and ForEachTriangle can read
// without tests of their own. A new field used as an offset needs its check here.
bool CTouchPolyMgr::ValidateBlock(const u8* pBlock, u32 uSize)
{
    if ((reinterpret_cast<uintptr_t>(pBlock) & 3u) != 0 || uSize < sizeof(TouchBlockHeader)) {
        return false;
    }
    TouchBlockHeader header;
    std::memcpy(&header, pBlock, sizeof(header));
    if (header.iCellsX <= 0 || header.iCellsZ <= 0) {
        return false;
    }
    // The product is taken in 64 bits because 65536 by 65536 cells would wrap to 0 in 32 bits and
    // pass.
    const u64 uCells = static_cast<u64>(header.iCellsX) * static_cast<u64>(header.iCellsZ);
    // The offset is compared with the size before the subtraction, which would otherwise wrap.
    // Dividing the rest avoids an overflowing product: size 1000 with the table at 100 allows 900
    // / 4 = 225 cells.
    if ((header.uCellTable & 3u) != 0 || header.uCellTable > uSize || uCells > (uSize - header.uCellTable) / 4u) {
        return false;
    }
    for (u64 c = 0; c < uCells; ++c) {
        u32 uOffset;
        std::memcpy(&uOffset, pBlock + header.uCellTable + c * 4u, 4);
        if ((uOffset & 3u) != 0 || uOffset > uSize || uSize - uOffset < sizeof(TouchCellHeader)) {
            return false;
        }
        TouchCellHeader cell;
        std::memcpy(&cell, pBlock + uOffset, sizeof(cell));
        if (cell.uTriangles > (uSize - uOffset - sizeof(TouchCellHeader)) / sizeof(TouchTriangle)) {
            return false;
        }
        // Reach values are zero or negative because GetCellRange adds them to a cell's place to
        // widen the search downwards.
        if (cell.iReachX > 0 || cell.iReachX < -header.iCellsX || cell.iReachZ > 0 ||
            cell.iReachZ < -header.iCellsZ) {
            return false;
        }
    }
    return true;
}

// Ids are handed out in order from 0. The result is -1 for a null block, one that fails the check,
// or a full table, which includes a manager without Init.
s32 CTouchPolyMgr::Register(const void* pBlock, u32 uSize)
{
    if (pBlock == nullptr || m_iCount >= m_iCapacity) {
        return -1;
    }
    const u8* pBytes = static_cast<const u8*>(pBlock);
    if (!ValidateBlock(pBytes, uSize)) {
        return -1;
    }
    const s32 iId = m_iCount;
    m_pSlots[iId].pBlock = pBytes;
    m_pSlots[iId].uSize = uSize;
    ++m_iCount;
    return iId;
}

bool CTouchPolyMgr::UnregisterAll()
{
    bool bAny = false;
    for (s32 i = 0; i < m_iCount; ++i) {
        bAny = bAny || m_pSlots[i].pBlock != nullptr;
        m_pSlots[i].pBlock = nullptr;
        m_pSlots[i].uSize = 0;
    }
    m_iCount = 0;
    return bAny;
}

void CTouchPolyMgr::SetMatrix(const Matrix44& world, s32 iId)
{
    if (iId < 0 || iId >= m_iCount) {
        return;
    }
    m_pSlots[iId].world = world;
    // Stored with the world matrix because each query starts by going into block space. The two
    // must change together.
    Mat44Inverse(&m_pSlots[iId].inverse, world);
}

const CTouchPolyMgr::Slot* CTouchPolyMgr::GetSlot(s32 iId) const
{
    if (iId < 0 || iId >= m_iCount || m_pSlots[iId].pBlock == nullptr) {
        return nullptr;
    }
    return &m_pSlots[iId];
}

// Blocks are validated at Register: every offset read below lies inside.
const TouchBlockHeader& CTouchPolyMgr::Header(const Slot& slot)
{
    return *reinterpret_cast<const TouchBlockHeader*>(slot.pBlock);
}

// The table runs along X first: in a grid 10 cells wide, x 3 and z 2 is entry 23. The caller must
// have clipped both to the grid.
const TouchCellHeader& CTouchPolyMgr::Cell(const Slot& slot, s32 iX, s32 iZ)
{
    const TouchBlockHeader& header = Header(slot);
    const u32* pTable = reinterpret_cast<const u32*>(slot.pBlock + header.uCellTable);
    const u32 uOffset = pTable[static_cast<u64>(iZ) * static_cast<u64>(header.iCellsX) + static_cast<u64>(iX)];
    return *reinterpret_cast<const TouchCellHeader*>(slot.pBlock + uOffset);
}

// Covers the rectangle of cells spanned by the two points, not just those the line crosses. Height
// plays no part. False means that both ends lie beyond the same side of the grid; a segment that
// crosses it from outside to outside is kept.
bool CTouchPolyMgr::GetCellRange(const Vector4& p, const Vector4& q, TouchCellRange* pRange, s32 iId) const
{
    const Slot* pSlot = GetSlot(iId);
    if (pSlot == nullptr || pRange == nullptr) {
        return false;
    }
    const TouchBlockHeader& h = Header(*pSlot);
    s32 iX0 = TruncCell((p.x - h.fOriginX) * h.fCellsPerUnitX);
    s32 iZ0 = TruncCell((p.z - h.fOriginZ) * h.fCellsPerUnitZ);
    s32 iX1 = TruncCell((q.x - h.fOriginX) * h.fCellsPerUnitX);
    s32 iZ1 = TruncCell((q.z - h.fOriginZ) * h.fCellsPerUnitZ);
    if ((iX0 < 0 && iX1 < 0) || (iZ0 < 0 && iZ1 < 0) || (iX0 >= h.iCellsX && iX1 >= h.iCellsX) ||
        (iZ0 >= h.iCellsZ && iZ1 >= h.iCellsZ)) {
        return false;
    }
    s32 iLowX = std::max(std::min(iX0, iX1), 0);
    s32 iHighX = std::min(std::max(iX0, iX1), h.iCellsX - 1);
    s32 iLowZ = std::max(std::min(iZ0, iZ1), 0);
    s32 iHighZ = std::min(std::max(iZ0, iZ1), h.iCellsZ - 1);
    s32 iWideX = iLowX;
    s32 iWideZ = iLowZ;
    for (s32 z = iLowZ; z <= iHighZ; ++z) {
        for (s32 x = iLowX; x <= iHighX; ++x) {
            const TouchCellHeader& cell = Cell(*pSlot, x, z);
            // A cell can ask for lower cells to be searched as well: a cell at x 4 with reach -2
            // moves the low edge to 2. The high edge is not widened.
            iWideX = std::min(iWideX, x + cell.iReachX);
            iWideZ = std::min(iWideZ, z + cell.iReachZ);
        }
    }
    *pRange = TouchCellRange{std::max(iWideX, 0), std::max(iWideZ, 0), iHighX, iHighZ};
    return true;
}

template <class F>
void CTouchPolyMgr::ForEachTriangle(const Slot& slot, const TouchCellRange& range, F&& f)
{
    for (s32 x = range.iLowX; x <= range.iHighX; ++x) {
        for (s32 z = range.iLowZ; z <= range.iHighZ; ++z) {
            const TouchCellHeader& cell = Cell(slot, x, z);
            // The triangles lie directly behind their cell header.
            const TouchTriangle* pTri = reinterpret_cast<const TouchTriangle*>(&cell + 1);
            for (u32 t = 0; t < cell.uTriangles; ++t) {
                f(pTri[t]);
            }
        }
    }
}

// Finds where the ray meets the triangle's plane, then checks that point against the three edges.
// The direction must have unit length for t to be a distance. Faces are hit from both sides here;
// TestSegment drops the back ones.
bool CTouchPolyMgr::IntersectPolygon(const Vector4& start, const Vector4& dir, const TouchTriangle& tri,
                                     f32 fMaxLength, CHitInfo* pOut)
{
    const Vector4 n = Normal(tri);
    const f32 fDen = Vec4Dot3(n, dir);
    if (fDen == 0.0f) {
        return false;
    }
    const Vector4 v0 = Vertex(tri, 0);
    const f32 t = (Vec4Dot3(n, v0) - Vec4Dot3(n, start)) / fDen;
    // Written as a negated comparison so that NaN is refused too.
    if (!(t >= 0.0f) || t > fMaxLength) {
        return false;
    }
    const Vector4 h(start.x + dir.x * t, start.y + dir.y * t, start.z + dir.z * t, 1.0f);
    for (s32 i = 0; i < 3; ++i) {
        const Vector4 a = Vertex(tri, i);
        const Vector4 b = Vertex(tri, (i + 1) % 3);
        const Vector4 c = Cross(b.Sub(a), h.Sub(a));
        // Inside the triangle each edge's cross product points along the normal, so the vertex
        // order must agree with the normal. The tolerance of 0.01 keeps points on an edge, so a
        // ray does not slip between two neighbours.
        if (c.x * n.x < -0.01f || c.y * n.y < -0.01f || c.z * n.z < -0.01f) {
            return false;
        }
    }
    pOut->vLocal = h;
    pOut->vWorld = h;
    pOut->vNormal = n;
    pOut->bHit = 1;
    pOut->fDistance = t;
    pOut->pTriangle = &tri;
    return true;
}

// Appends while there is room; a full list gives up its first entry that is farther than the new
// hit. Entries are therefore not in order of distance until SortHits runs. A null list is accepted
// and ignored.
void CTouchPolyMgr::InsertHit(CHitList* pList, const CHitInfo& hit)
{
    if (pList == nullptr || pList->pHits == nullptr) {
        return;
    }
    if (pList->iCount < pList->iCapacity) {
        pList->pHits[pList->iCount++] = hit;
        return;
    }
    for (s32 i = 0; i < pList->iCount; ++i) {
        if (pList->pHits[i].fDistance > hit.fDistance) {
            pList->pHits[i] = hit;
            return;
        }
    }
}

void CTouchPolyMgr::SortHits(CHitInfo* pHits, s32 iCount)
{
    if (pHits != nullptr && iCount > 1) {
        std::qsort(pHits, static_cast<size_t>(iCount), sizeof(CHitInfo), CompareHits);
    }
}

void CTouchPolyMgr::ToWorld(const Slot& slot, CHitInfo* pHit)
{
    TransformPoint(&pHit->vWorld, Point(pHit->vLocal), slot.world);
    pHit->vWorld.w = 1.0f;
    Vector4 n;
    Mat44TransformNormal(&n, pHit->vNormal, slot.world);
    Vec4Normalize3(&pHit->vNormal, n);
    pHit->vNormal.w = 0.0f;
}

// Returns the nearest front-facing hit in world space. On a miss bHit is 0 and vWorld is the
// segment's end. Hits added to pList stay in block space, and fDistance is a block-space length in
// both.
CHitInfo CTouchPolyMgr::TestSegment(const TouchSegment& segment, s32 iId, u32 uKindMask, u32 uExcludeMask,
                                    CHitList* pList) const
{
    CHitInfo result;
    result.Clear();
    result.vWorld = segment.vEnd;
    const Slot* pSlot = GetSlot(iId);
    if (pSlot == nullptr) {
        return result;
    }
    Vector4 s;
    Vector4 e;
    TransformPoint(&s, Point(segment.vStart), pSlot->inverse);
    TransformPoint(&e, Point(segment.vEnd), pSlot->inverse);
    s.w = 1.0f;
    e.w = 1.0f;
    const f32 fLength = Vec4Distance3(s, e);
    // Stops a segment without length before it is normalised.
    if (!(fLength > 0.0f)) {
        return result;
    }
    const Vector4 d = Unit(s, e);
    TouchCellRange range;
    if (!GetCellRange(s, e, &range, iId)) {
        return result;
    }
    ForEachTriangle(*pSlot, range, [&](const TouchTriangle& tri) {
        if (!KindMatches(tri.uFlags, uKindMask, uExcludeMask)) {
            return;
        }
        const Vector4 n(tri.afNormal[0], tri.afNormal[1], tri.afNormal[2], 0.0f);
        // Keeps only faces turned against the ray: a floor with normal (0, 1, 0) is met by a ray
        // going down, not by one coming up from below.
        if (!(Vec4Dot3(n, d) < 0.0f)) {
            return;
        }
        CHitInfo hit;
        if (!IntersectPolygon(s, d, tri, fLength, &hit)) {
            return;
        }
        InsertHit(pList, hit);
        if (hit.fDistance < result.fDistance) {
            result = hit;
        }
    });
    if (result.bHit) {
        ToWorld(*pSlot, &result);
    }
    return result;
}

void CTouchPolyMgr::TestGround(CHitInfo* pOut, const Vector4& p, const Vector4& q, s32 iId) const
{
    *pOut = TestSegment(TouchSegment{p, q}, iId, TOUCH_GROUND, 0, nullptr);
}

void CTouchPolyMgr::TestCeiling(CHitInfo* pOut, const Vector4& p, const Vector4& q, s32 iId) const
{
    *pOut = TestSegment(TouchSegment{p, q}, iId, TOUCH_CEILING, 0, nullptr);
}

// Casts a centre ray and, where possible, two parallel rays half a radius to each side. The hit
// position is pulled back from the wall onto the centre line, which gives a place for the middle
// of the moving body. On a miss vWorld is the start p, not the end as in TestSegment.
void CTouchPolyMgr::TestWall(CHitInfo* pOut, const Vector4& p, const Vector4& q, f32 fRadius, s32 iId,
                             u32 uExcludeMask, bool bSingleRay) const
{
    pOut->Clear();
    pOut->vWorld = p;
    const Vector4 d = Unit(p, q);
    const Vector4 a = d.Scale(fRadius);
    const Vector4 aDiag = a.Scale(kDiagonal);
    const Vector4 side = Cross(d, Vector4(0.0f, 1.0f, 0.0f, 0.0f));
    // For a vertical move the side vector shrinks to nothing, and the side rays would just repeat
    // the centre one.
    const bool bOneRay = bSingleRay || (std::fabs(a.x) < 0.00001f && std::fabs(a.z) < 0.00001f);
    const Vector4 back = Unit(q, p);
    f32 fBest = NO_HIT_DISTANCE;
    const s32 iRays = bOneRay ? 1 : 3;
    for (s32 i = 0; i < iRays; ++i) {
        Vector4 o;
        TouchSegment seg;
        f32 fBack = fRadius;
        if (i == 0) {
            seg = TouchSegment{p, q.Add(a)};
        } else {
            o = side.Scale(i == 1 ? -fRadius * 0.5f : fRadius * 0.5f);
            seg = TouchSegment{p.Add(o), q.Add(aDiag).Add(o)};
            fBack = fRadius * kDiagonal;
        }
        seg.vStart.w = 1.0f;
        seg.vEnd.w = 1.0f;
        CHitInfo hit = TestSegment(seg, iId, TOUCH_WALL, uExcludeMask, nullptr);
        if (hit.bHit && fBest > hit.fDistance) {
            hit.vWorld = hit.vWorld.Add(back.Scale(fBack)).Sub(o);
            hit.vWorld.w = 1.0f;
            *pOut = hit;
            fBest = hit.fDistance;
            if (i == 0) {
                // The margin is 1 minus kDiagonal, so a side ray wins only if its pulled-back
                // place is nearer. With radius 40 a centre hit at 100 stops at 60; a side ray must
                // hit before 88.28, and 88.28 less its pull of 28.28 is also 60.
                fBest -= fRadius * kSideRayMargin;
            }
        }
    }
}

// Gathers candidate faces rather than hit points: each triangle of the kind in the cell range is
// taken without a height test, with distance 0 and the start as its position. Since the distances
// are equal, a full list keeps its first entries. The returned result is the first triangle found.
CHitInfo CTouchPolyMgr::CollectColumn(const TouchColumn& column, s32 iId, u32 uKindMask, CHitList* pList) const
{
    CHitInfo result;
    result.Clear();
    result.vWorld = column.vStart;
    const Slot* pSlot = GetSlot(iId);
    if (pSlot == nullptr) {
        return result;
    }
    Vector4 s;
    TransformPoint(&s, Point(column.vStart), pSlot->inverse);
    s.w = 1.0f;
    const Vector4 far = s.Add(Vector4(column.vDirection.x, column.vDirection.y, column.vDirection.z, 0.0f)
                                  .Scale(NO_HIT_DISTANCE));
    TouchCellRange range;
    if (!GetCellRange(s, far, &range, iId)) {
        return result;
    }
    ForEachTriangle(*pSlot, range, [&](const TouchTriangle& tri) {
        if (!KindMatches(tri.uFlags, uKindMask, 0)) {
            return;
        }
        CHitInfo hit;
        hit.vLocal = s;
        hit.vWorld = s;
        hit.vNormal = Normal(tri);
        hit.bHit = 1;
        hit.fDistance = 0.0f;
        hit.pTriangle = &tri;
        InsertHit(pList, hit);
        if (!result.bHit) {
            result = hit;
        }
    });
    if (result.bHit) {
        ToWorld(*pSlot, &result);
    }
    return result;
}

s32 CTouchPolyMgr::CollectGroundDown(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iId) const
{
    CHitList list{pList, iCapacity, 0};
    CollectColumn(TouchColumn{point, Vector4(0.0f, -1.0f, 0.0f, 0.0f)}, iId, TOUCH_GROUND, &list);
    return list.iCount;
}

s32 CTouchPolyMgr::CollectGroundBoth(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iId) const
{
    const s32 iDown = CollectGroundDown(pList, iCapacity, point, iId);
    // The upward pass writes behind the downward one, so it needs a list with room left.
    if (pList == nullptr || iDown >= iCapacity) {
        return iDown;
    }
    CHitList rest{pList + iDown, iCapacity - iDown, 0};
    CollectColumn(TouchColumn{point, Vector4(0.0f, 1.0f, 0.0f, 0.0f)}, iId, TOUCH_GROUND, &rest);
    return iDown + rest.iCount;
}
