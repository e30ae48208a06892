// The field's locked queries, its probes and the movement resolver.
#include <cfloat>
#include <cmath>

#include "stage/cfieldctrl.h"

#include "actor/ccast.h"

namespace {

// Holds one mutex for the enclosing scope, so every return path releases it, the early ones
// included. A null pointer makes the guard do nothing, which is how a caller asks for no locking.
class CLockGuard {
public:
    explicit CLockGuard(CMutex* pMutex) : m_pMutex(pMutex)
    {
        if (m_pMutex != nullptr) {
            m_pMutex->Lock();
        }
    }
    ~CLockGuard()
    {
        if (m_pMutex != nullptr) {
            m_pMutex->Unlock();
        }
    }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CMutex* m_pMutex;
};

// Snapping tolerance: ground up to this far above the target's height
// still carries the body.
constexpr f32 kSnapTolerance = 10.0f;
// The ring lies just inside the body's radius: a radius of 50 puts the samples 49.5 from the
// centre.
constexpr f32 kRingShare = 0.99f;
constexpr f32 kGapSample = 0.8f;
constexpr f32 kGapPull = 0.2f;
constexpr f32 kEdgeSample = 1.01f;
constexpr f32 kStepAgreement = 0.05f;
constexpr f32 kHeadRoom = 30.0f;
constexpr f32 kCeilingGap = 0.5f;

Vector4 Up(const Vector4& v, f32 f)
{
    return Vector4(v.x, v.y + f, v.z, v.w);
}

Vector4 UnitTo(const Vector4& a, const Vector4& b)
{
    Vector4 d(b.x - a.x, b.y - a.y, b.z - a.z, 0.0f);
    Vector4 out;
    Vec4Normalize3(&out, d);
    return out;
}

// Components whose magnitude is below the limit set to 0, then normalised.
Vector4 CleanNormal(const Vector4& v, f32 fLimit)
{
    // Clearing comes before normalising, so that what is left regains unit length: with a limit of
    // 0.1, (0.995, 0.05, 0) becomes (1, 0, 0).
    Vector4 c(std::fabs(v.x) < fLimit ? 0.0f : v.x, std::fabs(v.y) < fLimit ? 0.0f : v.y,
              std::fabs(v.z) < fLimit ? 0.0f : v.z, 0.0f);
    Vector4 out;
    Vec4Normalize3(&out, c);
    return out;
}

}  // namespace

// ---- Locked queries --------------------------------------------------------

f32 CFieldCtrl::GetGridHeight(const Vector4& point, u32* pAttribute, bool bLock)
{
    // The lock is taken before the grid is looked at, unless bLock is false, as in
    // GetGroundHeight, which holds LOCK_GROUND instead. On failure the answer is -FLT_MAX and
    // *pAttribute keeps its old value.
    CLockGuard guard(bLock ? &m_aMutex[LOCK_GRID] : nullptr);
    if (!m_bHasParts || m_pGrid == nullptr || !m_pGrid->IsBound()) {
        return -FLT_MAX;
    }
    return m_pGrid->GetHeight(point, pAttribute, &FirstPartWorld());
}

f32 CFieldCtrl::GetObjectGridHeight(const Vector4& point, u32* pAttribute, const Vector4*, u8 uSwitch)
{
    if (m_pObjects == nullptr) {
        return -FLT_MAX;
    }
    return m_pObjects->GetGridHeight(point, pAttribute, uSwitch);
}

// Placed objects come first: the grid is asked only when their height is below FIELD_NO_GROUND, so
// an object's height is returned even where the grid is higher. FIELD_HIT_OBJECT is added to
// *pFlags, so bits already there survive.
f32 CFieldCtrl::GetGroundHeight(const Vector4& point, u32* pAttribute, const Vector4* pDirection, u8 uSwitch,
                                u32* pFlags)
{
    CLockGuard guard(&m_aMutex[LOCK_GROUND]);
    f32 h = GetObjectGridHeight(point, pAttribute, pDirection, uSwitch);
    if (h < FIELD_NO_GROUND) {
        h = GetGridHeight(point, pAttribute, false);
    } else if (pFlags != nullptr) {
        *pFlags |= FIELD_HIT_OBJECT;
    }
    return h;
}

void CFieldCtrl::TestFieldMesh(CHitInfo* pHit, const Vector4& p, const Vector4& q, const Vector4*, s32 iKind,
                               const CTouchQuery* pQuery, u32 uWallMask)
{
    CLockGuard guard(&m_aMutex[LOCK_FIELD_MESH]);
    // Cleared before the id check, so a field without this kind of mesh reads as a miss. On a miss
    // the other members may still hold an earlier result.
    pHit->bHit = 0;
    const s32 iId = GetCollisionId(iKind);
    if (iId < 0) {
        return;
    }
    const CTouchPolyMgr* pMgr = GetTouchPolyMgr();
    // Walls alone use the query and the mask; a null query means a radius of 50 and no single ray.
    // A kind that is neither wall nor ceiling is tested as ground.
    switch (iKind) {
    case FIELD_MESH_WALL:
        pMgr->TestWall(pHit, p, q, pQuery != nullptr ? pQuery->fRadius : 50.0f, iId, uWallMask,
                       pQuery != nullptr && pQuery->bSingleRay != 0);
        break;
    case FIELD_MESH_CEILING:
        pMgr->TestCeiling(pHit, p, q, iId);
        break;
    default:
        pMgr->TestGround(pHit, p, q, iId);
        break;
    }
}

// The sweeps below call this twice for one segment: first with its start as the filter point and,
// after a miss, with its end.
void CFieldCtrl::TestObjectMesh(CHitInfo* pHit, const Vector4& p, const Vector4& q, const Vector4& filter,
                                s32 iKind, const CTouchQuery* pQuery, u32 uWallMask, const Vector4*, u8 uSwitch)
{
    CLockGuard guard(&m_aMutex[LOCK_OBJECT_MESH]);
    pHit->bHit = 0;
    if (m_pObjects != nullptr) {
        m_pObjects->TestMesh(pHit, p, q, filter, iKind, pQuery, uWallMask, uSwitch);
    }
}

void CFieldCtrl::CollectFieldGround(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iMode)
{
    CLockGuard guard(&m_aMutex[LOCK_FIELD_COLLECT]);
    if (pList == nullptr || iCapacity <= 0) {
        return;
    }
    // Callers read the first entry's bHit without a count, so it must say "miss" before the return
    // for a field that has no ground mesh.
    pList[0].bHit = 0;
    const s32 iId = GetCollisionId(FIELD_MESH_GROUND);
    if (iId < 0) {
        return;
    }
    const CTouchPolyMgr* pMgr = GetTouchPolyMgr();
    const s32 iCount = iMode == 0 ? pMgr->CollectGroundDown(pList, iCapacity, point, iId)
                                  : pMgr->CollectGroundBoth(pList, iCapacity, point, iId);
    CTouchPolyMgr::SortHits(pList, iCount);
}

void CFieldCtrl::CollectObjectGround(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iMode, u8 uSwitch)
{
    CLockGuard guard(&m_aMutex[LOCK_OBJECT_COLLECT]);
    if (pList == nullptr || iCapacity <= 0) {
        return;
    }
    pList[0].bHit = 0;
    if (m_pObjects != nullptr) {
        m_pObjects->CollectGround(pList, iCapacity, point, iMode, uSwitch);
    }
}

// ---- Probes ----------------------------------------------------------------

f32 CFieldCtrl::HeightAt(const Vector4& point, u32* pAttribute, bool bObjects, u8 uSwitch, u32* pFlags)
{
    if (bObjects) {
        return GetGroundHeight(point, pAttribute, nullptr, uSwitch, pFlags);
    }
    return GetGridHeight(point, pAttribute, true);
}

// pNormal picks the method. When given, the segment is swept against the ground meshes; when null,
// only heights are read, which needs a height grid. *pPoint starts as the query's end, so a probe
// that finds nothing hands that back.
u32 CFieldCtrl::ProbeGround(const CTouchQuery& query, Vector4* pPoint, Vector4* pNormal, u32* pAttribute,
                            bool bObjects, u8 uSwitch)
{
    u32 uFlags = 0;
    const Vector4& s = query.vStart;
    const Vector4& e = query.vEnd;
    if (pPoint != nullptr) {
        *pPoint = e;
    }
    if (pNormal != nullptr) {
        CHitInfo hit;
        auto take = [&](u32 uBits) {
            if (pPoint != nullptr) {
                *pPoint = hit.vWorld;
                Vec4Normalize3(pNormal, hit.vNormal);
                if (pAttribute != nullptr && hit.pTriangle != nullptr) {
                    *pAttribute = hit.pTriangle->uFlags;
                }
                uFlags |= uBits;
            }
        };
        if (bObjects) {
            TestObjectMesh(&hit, s, e, s, FIELD_MESH_GROUND, &query, 0, nullptr, uSwitch);
            if (!hit.bHit) {
                TestObjectMesh(&hit, s, e, e, FIELD_MESH_GROUND, &query, 0, nullptr, uSwitch);
            }
            if (hit.bHit) {
                take(FIELD_HIT_GROUND | FIELD_HIT_OBJECT);
            }
        }
        TestFieldMesh(&hit, s, e, nullptr, FIELD_MESH_GROUND, &query, 0);
        if (hit.bHit) {
            take(FIELD_HIT_GROUND);
        }
        return uFlags;
    }
    if (!HasHeightGrid()) {
        return uFlags;
    }
    // The higher end of the segment is asked first, and the lower one only when that finds no
    // height.
    const Vector4& first = s.y <= e.y ? e : s;
    const Vector4& second = s.y <= e.y ? s : e;
    f32 h = HeightAt(first, pAttribute, bObjects, uSwitch, &uFlags);
    if (h < -99999.0f) {
        h = HeightAt(second, pAttribute, bObjects, uSwitch);
    }
    // Ground counts when it is at or above the end of the move. Going from 100 down to 80 over
    // ground at 90 gives a point at 90 and FIELD_HIT_GROUND; over ground at 70 the point stays at
    // the end.
    if (h >= e.y) {
        if (pPoint != nullptr) {
            *pPoint = Vector4(e.x, h, e.z, e.w);
        }
        uFlags |= FIELD_HIT_GROUND;
    }
    return uFlags;
}

u32 CFieldCtrl::GetGroundNormal(const Vector4& point, Vector4* pPoint, Vector4* pNormal, bool bObjects, u8 uSwitch)
{
    u32 uFlags = 0;
    if (pNormal != nullptr) {
        CHitInfo aList[8];
        *pNormal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        // Only the first entry is used, so the order of the list decides which ground is reported.
        // Both collect calls clear that entry, which keeps the second take from counting an
        // object's hit again.
        auto take = [&]() {
            if (aList[0].bHit) {
                if (pPoint != nullptr) {
                    *pPoint = aList[0].vLocal;
                }
                *pNormal = aList[0].vNormal;
                uFlags |= FIELD_HIT_GROUND;
            }
        };
        if (bObjects) {
            CollectObjectGround(aList, 8, point, 1, uSwitch);
            take();
        }
        CollectFieldGround(aList, 8, point, 1);
        take();
        return uFlags;
    }
    if (HasHeightGrid()) {
        const f32 h = HeightAt(point, nullptr, bObjects, uSwitch);
        if (pPoint != nullptr) {
            *pPoint = Vector4(point.x, h, point.z, point.w);
        }
        uFlags |= FIELD_HIT_GROUND;
    }
    return uFlags;
}

u32 CFieldCtrl::TestWalls(const CTouchQuery& query, Vector4* pPoint, Vector4* pNormal, u32* pAttribute,
                          u32 uWallMask, bool bObjects, u8 uSwitch)
{
    u32 uFlags = 0;
    CHitInfo hit;
    auto take = [&]() {
        if (pPoint != nullptr) {
            *pPoint = hit.vWorld;
        }
        if (pNormal != nullptr) {
            *pNormal = hit.vNormal;
        }
        if (pAttribute != nullptr && hit.pTriangle != nullptr) {
            *pAttribute = hit.pTriangle->uFlags;
        }
        uFlags |= FIELD_HIT_WALL;
    };
    if (bObjects) {
        TestObjectMesh(&hit, query.vStart, query.vEnd, query.vStart, FIELD_MESH_WALL, &query, uWallMask, nullptr,
                       uSwitch);
        if (!hit.bHit) {
            TestObjectMesh(&hit, query.vStart, query.vEnd, query.vEnd, FIELD_MESH_WALL, &query, uWallMask, nullptr,
                           uSwitch);
        }
        if (hit.bHit) {
            take();
        }
    }
    // The stage is tested even after an object was hit, into the same record. Its hit then
    // overwrites the object's outputs; the nearer of the two is not chosen.
    TestFieldMesh(&hit, query.vStart, query.vEnd, nullptr, FIELD_MESH_WALL, &query, uWallMask);
    if (hit.bHit) {
        take();
    }
    return uFlags;
}

u32 CFieldCtrl::TestCeilings(const CTouchQuery& query, Vector4* pPoint, Vector4* pNormal, bool bObjects, u8 uSwitch)
{
    u32 uFlags = 0;
    CHitInfo hit;
    auto take = [&]() {
        if (pPoint != nullptr) {
            *pPoint = hit.vWorld;
        }
        if (pNormal != nullptr) {
            *pNormal = hit.vNormal;
        }
        uFlags |= FIELD_HIT_CEILING;
    };
    if (bObjects) {
        TestObjectMesh(&hit, query.vStart, query.vEnd, query.vStart, FIELD_MESH_CEILING, nullptr, 0, nullptr,
                       uSwitch);
        if (!hit.bHit) {
            TestObjectMesh(&hit, query.vStart, query.vEnd, query.vEnd, FIELD_MESH_CEILING, nullptr, 0, nullptr,
                           uSwitch);
        }
        if (hit.bHit) {
            take();
        }
    }
    TestFieldMesh(&hit, query.vStart, query.vEnd, nullptr, FIELD_MESH_CEILING, nullptr, 0);
    if (hit.bHit) {
        take();
    }
    return uFlags;
}

f32 CFieldCtrl::GetHeight(const Vector4& point, u32* pAttribute, bool bObjects, u8 uSwitch)
{
    // Without a grid the placed objects are not asked either. The attribute is set to 0 here,
    // whereas GetGridHeight leaves it alone when it fails.
    if (!HasHeightGrid()) {
        if (pAttribute != nullptr) {
            *pAttribute = 0;
        }
        return -FLT_MAX;
    }
    return HeightAt(point, pAttribute, bObjects, uSwitch);
}

// ---- Movement resolver -------------------------------------------------------

void CFieldCtrl::TestWallsFrom(Source source, const Vector4& a, const Vector4& b, const CTouchQuery& query,
                               u32 uWallMask, u8 uSwitch, CHitInfo* pHit)
{
    pHit->bHit = 0;
    if (source == SOURCE_OBJECTS) {
        TestObjectMesh(pHit, a, b, a, FIELD_MESH_WALL, &query, uWallMask, nullptr, uSwitch);
        if (!pHit->bHit) {
            TestObjectMesh(pHit, a, b, b, FIELD_MESH_WALL, &query, uWallMask, nullptr, uSwitch);
        }
    } else {
        TestFieldMesh(pHit, a, b, nullptr, FIELD_MESH_WALL, &query, uWallMask);
    }
}

// Cuts *pT, the wanted end of a horizontal step, back to what the walls of one source allow.
// MoveWithCollision runs it for the objects and then for the stage, so the second call starts from
// the first one's corrected end. Without a hit, *pT and the outputs stay as they were.
void CFieldCtrl::WallStep(Source source, const CTouchQuery& query, Vector4* pT, u32 uWallMask, u8 uSwitch,
                          u32* pFlags, u32* pWallAttribute, Vector4* pWallOut)
{
    const Vector4& s = query.vStart;
    Vector4 t = *pT;
    const f32 o = query.fHeightOffset;
    CHitInfo eHit;
    eHit.bHit = 0;
    // The ray at head height. Its hit is lowered by the same amount afterwards, so that it can be
    // compared with, and used in place of, one found at fHeightOffset.
    if (query.pCast != nullptr && query.bHeadWalls != 0) {
        const f32 k = query.pCast->GetHeight();
        TestWallsFrom(source, Up(s, k), Up(t, k), query, uWallMask, uSwitch, &eHit);
        if (eHit.bHit) {
            eHit.vWorld.y -= k;
        }
    }
    CHitInfo fHit;
    TestWallsFrom(source, Up(s, o), Up(t, o), query, uWallMask, uSwitch, &fHit);
    if (fHit.bHit) {
        fHit.vWorld.y -= o;
        // The hit nearer to the start wins, and a tie goes to the lower ray.
        if (!(eHit.bHit && Vec4DistanceSq3(eHit.vWorld, s) < Vec4DistanceSq3(fHit.vWorld, s))) {
            eHit = fHit;
        }
    }
    if (!eHit.bHit) {
        return;
    }
    *pFlags |= FIELD_HIT_WALL;
    if (pWallAttribute != nullptr && eHit.pTriangle != nullptr) {
        *pWallAttribute = eHit.pTriangle->uFlags;
    }
    if (pWallOut != nullptr) {
        pWallOut[0] = eHit.vNormal;
        pWallOut[1] = eHit.vLocal;
    }
    const Vector4 n = UnitTo(s, t);
    const Vector4 w = eHit.vWorld;
    Vector4 g = w;
    if (query.bSlide != 0) {
        const Vector4 y = CleanNormal(eHit.vNormal, 0.1f);
        const f32 d = Vec4Dot3(n, y);
        // d is the cosine between the move and the wall's normal. At -0.99 or below, within about
        // 8 degrees of head-on, there is no slide and the step ends at the contact point; the same
        // holds for a move along or away from the wall.
        if (-0.99f < d && d < 0.0f) {
            const Vector4 l(t.x - s.x, t.y - s.y, t.z - s.z, 0.0f);
            const Vector4 m(g.x - s.x, g.y - s.y, g.z - s.z, 0.0f);
            // Only the unspent part of the move slides, shortened by its angle to the wall. A move
            // of 10 that touches after 4 at 45 degrees leaves 6 * 0.707, about 4.2, along the
            // tangent.
            const f32 fRest = Vec4Length3(l) - Vec4Length3(m);
            if (Vec4LengthSq3(l) > 0.0f) {
                Vector4 ln;
                Vec4Normalize3(&ln, l);
                // The wall's tangent that points along the move.
                Vector4 j(y.z, y.y, -y.x, 0.0f);
                const f32 fDot = Vec4Dot3(ln, j);
                const f32 c = std::fabs(fDot);
                if (fDot < 0.0f) {
                    j = Vector4(-y.z, y.y, y.x, 0.0f);
                }
                g = Vector4(w.x + j.x * fRest * c, w.y + j.y * fRest * c, w.z + j.z * fRest * c, w.w);
                CHitInfo sHit;
                TestWallsFrom(source, Up(w, o), Up(g, o), query, uWallMask, uSwitch, &sHit);
                if (sHit.bHit) {
                    Vector4 a(std::fabs(n.x) < 0.0001f ? 0.0f : sHit.vNormal.x,
                              std::fabs(n.y) < 0.0001f ? 0.0f : sHit.vNormal.y,
                              std::fabs(n.z) < 0.0001f ? 0.0f : sHit.vNormal.z, 0.0f);
                    Vec4Normalize3(&a, a);
                    // The dot products are mapped linearly from -1..1 to 0..180, so these are not
                    // true angles. Two walls with the same normal give a1 = 180, and the slide
                    // ends at the second contact. Walls at right angles give a1 = 90; moving
                    // straight against the second one adds a2 = 0, and as 90 does not pass 180 the
                    // move is cancelled.
                    const f32 a1 = Vec4Dot3(eHit.vNormal, sHit.vNormal) * 90.0f + 90.0f;
                    const f32 a2 = 90.0f + Vec4Dot3(n, a) * 90.0f;
                    if (a1 >= 180.0f || a1 + a2 > 180.0f) {
                        t = Up(sHit.vWorld, -o);
                        g = t;
                    } else {
                        g = s;  // an inner corner: the move is cancelled
                    }
                    if (pWallOut != nullptr) {
                        pWallOut[0] = sHit.vNormal;
                        pWallOut[1] = sHit.vLocal;
                    }
                }
            }
        }
    }
    *pT = g;
}

// Resolves a move from vStart to vEnd and returns the bits of what it met. The horizontal part is
// solved before the vertical one, then ground and ceilings settle the height. t is the resulting
// position; h and g span an upright segment from the start height to the end height. Each phase
// works on the position left by the one before, so their order matters.
u32 CFieldCtrl::MoveWithCollision(const CTouchQuery& query, Vector4* pPosition, u32* pGroundAttribute,
                                  u32* pWallAttribute, u32 uWallMask, Vector4* pWallOut, bool bObjects, u8 uSwitch)
{
    u32 uFlags = 0;
    const Vector4& s = query.vStart;
    const Vector4& e = query.vEnd;
    const f32 r = query.fRadius;
    const f32 o = query.fHeightOffset;
    Vector4 out;

    // Phase 0: start and end snapped to the ground coincide: nothing moves.
    if (HasHeightGrid()) {
        const f32 hS = HeightAt(s, nullptr, bObjects, uSwitch);
        const f32 hE = HeightAt(e, pGroundAttribute, bObjects, uSwitch);
        Vector4 u = e;
        // Ground under the start wins over ground under the end. A body standing at 100 and pulled
        // down to 95 over ground at 100 is put back to 100, equals its start and leaves before any
        // wall sweep.
        if (hS >= e.y - kSnapTolerance) {
            u.y = hS;
            uFlags |= FIELD_HIT_GROUND;
        } else if (hE >= e.y - kSnapTolerance) {
            u.y = hE;
            uFlags |= FIELD_HIT_GROUND;
        }
        if (Vec4DistanceSq3(u, s) < 1e-9f) {
            out = s;
            if (pPosition != nullptr) {
                *pPosition = out;
            }
            return uFlags;
        }
    }

    // Phase 1: horizontal walls, objects first, then the stage.
    Vector4 t(e.x, s.y, e.z, e.w);
    // A purely vertical move skips this phase, since its horizontal direction would have no length
    // to normalise.
    if (std::fabs(s.x - e.x) > 0.00001f || std::fabs(s.z - e.z) > 0.00001f) {
        if (bObjects) {
            WallStep(SOURCE_OBJECTS, query, &t, uWallMask, uSwitch, &uFlags, pWallAttribute, pWallOut);
        }
        WallStep(SOURCE_STAGE, query, &t, uWallMask, uSwitch, &uFlags, pWallAttribute, pWallOut);
    }

    // Phase 2: vertical walls push the body out.
    t.y = e.y;
    Vector4 g = t;
    Vector4 h(t.x, s.y, t.z, t.w);
    // Tests the upright segment at the new x and z. After a push, h and g are rebuilt there, so
    // the stage is tested where the objects left the body. The shift is one radius along the
    // segment plus one along the wall's normal.
    auto pushOut = [&](Source source) {
        CHitInfo hit;
        TestWallsFrom(source, h, g, query, uWallMask, uSwitch, &hit);
        if (hit.bHit) {
            const Vector4 dir = UnitTo(h, g);
            t = Vector4(hit.vWorld.x + dir.x * r + hit.vNormal.x * r, hit.vWorld.y + dir.y * r + hit.vNormal.y * r,
                        hit.vWorld.z + dir.z * r + hit.vNormal.z * r, t.w);
            g = t;
            h = Vector4(t.x, s.y, t.z, t.w);
        }
    };
    if (bObjects) {
        pushOut(SOURCE_OBJECTS);
    }
    pushOut(SOURCE_STAGE);

    // Phase 3: ground, with a ring of samples around the body.
    if (HasHeightGrid()) {
        const Vector4 z = g.y >= h.y ? g : h;
        const f32 fTop = g.y;
        u32 uAttrA = 0;
        u32 uAttrB = 0;
        const f32 hH = HeightAt(h, &uAttrA, bObjects, uSwitch);
        f32 hG = HeightAt(g, &uAttrB, bObjects, uSwitch);
        const f32 q = r * kRingShare;
        // 0.707 is about 1 / sqrt(2), which keeps the diagonal samples on the same circle as the
        // others: 49.5 becomes 35.
        const f32 fDiag = 0.707f * q;
        const f32 aRing[8][2] = {{0.0f, -q}, {fDiag, -fDiag}, {q, 0.0f},  {fDiag, fDiag},
                                 {0.0f, q},  {-fDiag, fDiag}, {-q, 0.0f}, {-fDiag, -fDiag}};
        // bSingleRay halves the work: indices 0, 2, 4 and 6 are the four samples on the axes.
        const s32 iStep = query.bSingleRay != 0 ? 2 : 1;
        for (s32 i = 0; i < 8; i += iStep) {
            const f32 dx = aRing[i][0];
            const f32 dz = aRing[i][1];
            auto sample = [&](f32 fScale, u32* pAttr) {
                return HeightAt(Vector4(z.x + dx * fScale, z.y + o, z.z + dz * fScale, 1.0f), pAttr, bObjects,
                                uSwitch);
            };
            u32 uAttr = 0;
            f32 fH = sample(1.0f, &uAttr);
            if (fH < FIELD_NO_GROUND) {
                fH = sample(kGapSample, &uAttr);
                // Subtracting part of the sample's offset shifts the body away from the side
                // without ground. Shifts from several samples add up, while the ring's centre z
                // stays put.
                t.x -= kGapPull * dx;
                t.z -= kGapPull * dz;
            }
            // Higher ground on the ring raises hG only where it is nearly level. With a radius of
            // 50 the two samples are 0.495 apart, so a slope steeper than about 1 in 10 is
            // refused.
            if (fH > hG) {
                const f32 fH2 = sample(kEdgeSample, nullptr);
                if (std::fabs(fH - fH2) <= kStepAgreement) {
                    hG = fH;
                    uAttrA = uAttr;
                }
            }
        }
        auto snap = [&](f32 fHeight, u32 uAttr) {
            t.y = fHeight;
            uFlags |= FIELD_HIT_GROUND;
            if (pGroundAttribute != nullptr) {
                *pGroundAttribute = uAttr;
            }
        };
        // For a body that is not rising, the height found from h comes first; hG, which the ring
        // may have raised, is the fallback.
        if (g.y <= h.y && hH >= fTop - kSnapTolerance) {
            snap(hH, uAttrA);
        } else if (hG >= fTop - kSnapTolerance) {
            snap(hG, uAttrB);
        } else if (hG == -FLT_MAX) {
            // No height was found at g and the ring raised nothing. One more query is made from
            // higher up, by the distance between the start and the resolved position.
            hG = HeightAt(Up(g, std::sqrt(Vec4DistanceSq3(t, s))), &uAttrB, bObjects, uSwitch);
            if (hG >= fTop - kSnapTolerance) {
                snap(hG, uAttrB);
            }
        }
    }

    // Phase 4: ceilings hold the body (and its head room) under them.
    f32 fOff = 0.0f;
    // The segment is lengthened to the top of the body plus kHeadRoom, so that a ceiling above the
    // head is met. Without a cast it stays as it is.
    if (query.pCast != nullptr) {
        fOff = query.pCast->GetScaledHeight() + kHeadRoom;
    }
    g.y += fOff;
    CHitInfo hit;
    if (bObjects) {
        TestObjectMesh(&hit, h, g, h, FIELD_MESH_CEILING, nullptr, 0, nullptr, uSwitch);
        if (!hit.bHit) {
            TestObjectMesh(&hit, h, g, g, FIELD_MESH_CEILING, nullptr, 0, nullptr, uSwitch);
        }
        if (hit.bHit) {
            // This comes after the ground snap and so overrides its height. A ceiling at 300 and a
            // scaled height of 150 make fOff 180 and put the body at 119.5.
            t.y = hit.vWorld.y - fOff - kCeilingGap;
            uFlags |= FIELD_HIT_CEILING;
        }
    }
    TestFieldMesh(&hit, h, g, nullptr, FIELD_MESH_CEILING, nullptr, 0);
    if (hit.bHit) {
        t.y = hit.vWorld.y - fOff - kCeilingGap;
        uFlags |= FIELD_HIT_CEILING;
    }
    if (pPosition != nullptr) {
        *pPosition = t;
    }
    return uFlags;
}
