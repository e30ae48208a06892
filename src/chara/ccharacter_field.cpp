// A character's move against the stage field: walls with sliding, the
// vertical sweep, the ground sampled around the body, the ceiling; and
// the single probes beside it (ground below, wall, ground height).
#include <cmath>

#include "chara/ccharacter.h"
#include "chara/chara_field.h"
#include "chara/chara_links.h"

namespace {

constexpr f32 kCcharacterFieldPi = 3.14159265358979f;
constexpr f32 kCcharacterFieldNoGround = -65536.0f;
// Ground up to this far below the wanted height still catches the body: for a target height of
// 100, ground at 90 or above counts.
constexpr f32 kSnap = 10.0f;

f32 CcharacterFieldDot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Len3(const Vector4& v) { return std::sqrt(CcharacterFieldDot3(v, v)); }
Vector4 Sub3(const Vector4& a, const Vector4& b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

// A zero vector comes back as zero instead of dividing by zero; FlatDir relies on this for purely
// vertical moves.
Vector4 Unit3(const Vector4& v)
{
    const f32 l = Len3(v);
    return l > 0.0f ? Vector4(v.x / l, v.y / l, v.z / l, 0.0f) : Vector4();
}

// Horizontal unit direction from a to b (zero when they stand on one vertical).
Vector4 FlatDir(const Vector4& a, const Vector4& b) { return Unit3(Vector4(b.x - a.x, 0.0f, b.z - a.z, 0.0f)); }

// v turned about the vertical axis by angle t ((0, 0, 1) turns to (sin t, 0, cos t)).
Vector4 TurnYaw(const Vector4& v, f32 t)
{
    const f32 s = std::sin(t);
    const f32 c = std::cos(t);
    return Vector4(v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f);
}

Vector4 Raised(const Vector4& v, f32 y) { return Vector4(v.x, v.y + y, v.z, v.w); }

// The field queries of one move, with the with-objects choice fixed.
struct FieldAsk {
    CCharaFieldProbe* pField;
    // Only a pointer is kept, so the query must outlive this object.
    const CharaMoveQuery* pQuery;
    f32 fParam;
    bool bObjects;

    f32 Height(const Vector4& p, u32* pAttr, const Vector4* pDir) const
    {
        // The direction is used only by the query that includes objects; the grid lookup has no
        // use for it.
        return bObjects ? pField->GetGroundHeight(p, pAttr, pDir, 0, nullptr) : pField->GetGridHeight(p, pAttr, true);
    }
    // One sweep of one source: with the start as reference point, then,
    // when that records nothing, with the end.
    void Sweep(bool bStageObjects, CharaFieldHit* pHit, const Vector4& a, const Vector4& b, s32 iKind,
               const Vector4* pDir) const
    {
        *pHit = CharaFieldHit{};
        for (const Vector4* pRef : {&a, &b}) {
            if (bStageObjects) {
                pField->TestObjects(pHit, a, b, *pRef, iKind, pQuery, fParam, pDir, 0);
            } else {
                pField->TestMeshes(pHit, a, b, *pRef, iKind, pQuery, fParam);
            }
            if (pHit->bHit != 0) {
                return;
            }
        }
    }
};

// Zeroes the components of v whose matching component of m is below the
// limit in size, then normalises.
Vector4 MaskedUnit(const Vector4& v, const Vector4& m, f32 fLimit)
{
    return Unit3(Vector4(std::fabs(m.x) < fLimit ? 0.0f : v.x, std::fabs(m.y) < fLimit ? 0.0f : v.y,
                         std::fabs(m.z) < fLimit ? 0.0f : v.z, 0.0f));
}

// One source's horizontal wall pass from the start toward *pT.
void WallPass(const FieldAsk& ask, bool bStageObjects, Vector4* pT, u32* pFlags, u32* pWallAttr,
              Vector4* pWallContact)
{
    const CharaMoveQuery& q = *ask.pQuery;
    const Vector4& start = q.vStart;
    const f32 lift = q.fLift;
    const Vector4 D = FlatDir(start, *pT);
    CharaFieldHit A;
    // Both ends are raised by the lift, so the wall is tested above the feet. The stop point is
    // lowered by the same amount afterwards to bring it back to foot height.
    ask.Sweep(bStageObjects, &A, Raised(start, lift), Raised(*pT, lift), CHARA_MESH_WALL, &D);
    if (A.bHit == 0) {
        return;
    }
    A.vStop.y -= lift;
    *pFlags |= TOUCH_HIT_WALL;
    Vector4 P = A.vStop;
    if (pWallAttr != nullptr) {
        *pWallAttr = A.uAttribute;
    }
    // The caller's array must hold two vectors, the normal first and the contact point second. A
    // later hit, on the slide or in the mesh pass, overwrites them.
    if (pWallContact != nullptr) {
        pWallContact[0] = A.vNormal;
        pWallContact[1] = A.vContact;
    }
    if (q.bSlide != 0) {
        // Normal components smaller than 0.1 are dropped, so a wall almost square to an axis is
        // slid along exactly: (0.05, 0, 0.998) becomes (0, 0, 1).
        const Vector4 N = MaskedUnit(A.vNormal, A.vNormal, 0.1f);
        const f32 c = CcharacterFieldDot3(D, N);
        const Vector4 move = Sub3(*pT, start);
        // Into the wall, but not head-on.
        if (c > -0.99f && c < 0.0f && CcharacterFieldDot3(move, move) > 0.0f) {
            // The distance left after reaching the wall. A move of 10 that stops after 4 leaves 6;
            // at 45 degrees to the wall k is about 0.707, so the slide is about 4.24 long.
            const f32 fRemaining = Len3(move) - Len3(Sub3(P, start));
            const Vector4 mv = Unit3(move);
            // The slide direction is the wall normal turned a quarter circle; if that points
            // against the move, the opposite quarter turn is taken.
            Vector4 G = TurnYaw(N, kCcharacterFieldPi / 2.0f);
            if (CcharacterFieldDot3(mv, G) < 0.0f) {
                G = TurnYaw(N, -kCcharacterFieldPi / 2.0f);
            }
            const f32 k = std::fabs(CcharacterFieldDot3(mv, G));
            const Vector4 slid(P.x + G.x * fRemaining * k, P.y + G.y * fRemaining * k, P.z + G.z * fRemaining * k,
                               0.0f);
            CharaFieldHit B;
            // The slide is swept as well, because its path may run into a second wall of the same
            // source.
            ask.Sweep(bStageObjects, &B, Raised(P, lift), Raised(slid, lift), CHARA_MESH_WALL, &D);
            if (B.bHit == 0) {
                // Only x and z come from the slide; the height stays that of the first stop.
                P = Vector4(slid.x, P.y, slid.z, P.w);
            } else {
                B.vStop.y -= lift;
                // Drops the components in which the move has practically no part. The move
                // direction is flat, so the vertical part of the normal always goes.
                const Vector4 M = MaskedUnit(B.vNormal, D, 1e-4f);
                // Maps a dot product of -1 to 1 linearly onto 0 to 180, which is not a true angle.
                // For a diagonal move into a square corner, the normals give 90 and the move
                // against the second wall about 26; the sum of 116 is not above 180, so the body
                // goes back to the start.
                const f32 a1 = 90.0f + 90.0f * CcharacterFieldDot3(A.vNormal, B.vNormal);
                const f32 a2 = 90.0f + 90.0f * CcharacterFieldDot3(D, M);
                // An inside corner that folds back on the move refuses it.
                P = (a1 >= 180.0f || a1 + a2 > 180.0f) ? B.vStop : start;
                if (pWallContact != nullptr) {
                    pWallContact[0] = B.vNormal;
                    pWallContact[1] = B.vContact;
                }
            }
        }
    }
    *pT = P;
}

}  // namespace

CCharaFieldProbe* CCharacter::GetFieldProbe()
{
    // Null means there is no field to collide with, and each caller in this file has its own
    // answer for that.
    return m_core.pFieldCtrl != nullptr ? CharaStageLink().Get().GetFieldProbe(m_core.pFieldCtrl) : nullptr;
}

// Resolves a move in a fixed order: walls sideways, walls vertically, ground, then ceiling. Each
// step works on the position left by the earlier ones, so changing the order changes the result.
// Without a field the end is accepted unchanged and no touch flags are returned.
u32 CCharacter::MoveAgainstField(const CharaMoveQuery& query, Vector4* pOut, u32* pGroundAttr, u32* pWallAttr,
                                 f32 fParam, Vector4* pWallContact, bool bObjects)
{
    // Works on a copy, so start and end stay fixed even if an output pointer refers into the
    // caller's query.
    const CharaMoveQuery q = query;
    CCharaFieldProbe* pField = GetFieldProbe();
    if (pField == nullptr) {
        *pOut = q.vEnd;
        return 0;
    }
    const FieldAsk ask{pField, &q, fParam, bObjects};
    const Vector4& start = q.vStart;
    const Vector4& end = q.vEnd;
    const f32 lift = q.fLift;
    Vector4 T = end;
    u32 uFlags = 0;
    const bool bGrid = pField->HasHeightGrid();

    // 2. Early exit: start and end on the ground coincide.
    if (bGrid) {
        const Vector4 D = FlatDir(start, end);
        const f32 Hs = ask.Height(start, nullptr, &D);
        const f32 Ht = ask.Height(end, pGroundAttr, &D);
        Vector4 p = end;
        // The ground at the start is preferred over the ground at the end, so a body at rest
        // settles on the surface it already stands on.
        if (Hs >= end.y - kSnap) {
            p.y = Hs;
            uFlags |= TOUCH_HIT_GROUND;
        } else if (Ht >= end.y - kSnap) {
            p.y = Ht;
            uFlags |= TOUCH_HIT_GROUND;
        }
        const Vector4 d = Sub3(p, start);
        // The limit is a squared length, so this means a move shorter than about 0.00003 once
        // snapped to the ground.
        if (CcharacterFieldDot3(d, d) < 1e-9f) {
            *pOut = start;
            return uFlags;
        }
        // The ground found here answers only the early exit: a body that
        // goes on moving reports the ground the steps below find.
        uFlags = 0;
    }

    // 3. Horizontal move: objects, then meshes.
    if (std::fabs(end.x - start.x) > 1e-5f || std::fabs(end.z - start.z) > 1e-5f) {
        // The target is held at the start's height so that the wall passes run level; the wanted
        // height returns before the vertical sweep.
        T = Vector4(end.x, start.y, end.z, end.w);
        if (bObjects) {
            WallPass(ask, true, &T, &uFlags, pWallAttr, pWallContact);
        }
        // The mesh pass starts from the original start again, but heads for the point the object
        // pass allowed, so the result respects both sources.
        WallPass(ask, false, &T, &uFlags, pWallAttr, pWallContact);
    }

    // 4. Vertical sweep against walls.
    T.y = end.y;
    Vector4 E = T;
    // F stands above or below E at the start's height, which makes the sweep purely vertical at
    // the place the wall passes reached.
    Vector4 F(T.x, start.y, T.z, T.w);
    for (const bool bStageObjects : {true, false}) {
        if (bStageObjects && !bObjects) {
            continue;
        }
        const Vector4 D = FlatDir(F, E);
        CharaFieldHit hit;
        ask.Sweep(bStageObjects, &hit, F, E, CHARA_MESH_WALL, &D);
        if (hit.bHit != 0) {
            const Vector4 dir = Unit3(Sub3(E, F));
            const Vector4 n = Unit3(hit.vNormal);
            const f32 r = q.fRadius;
            // Moves the body one radius along the sweep and one along the normal. Falling straight
            // onto an upward normal, the two cancel and the stop point is kept; against a slanted
            // surface they push the body sideways.
            T = Vector4(hit.vStop.x + dir.x * r + n.x * r, hit.vStop.y + dir.y * r + n.y * r,
                        hit.vStop.z + dir.z * r + n.z * r, T.w);
            // Both sweep ends are rebuilt from the corrected point, so the mesh sweep starts from
            // where the object sweep left the body.
            E = T;
            F = Vector4(T.x, start.y, T.z, T.w);
        }
    }

    // 5. Ground, sampled around the body.
    if (bGrid) {
        // Samples are taken from the higher of the two ends, plus the lift.
        const Vector4 W = E.y > F.y ? E : F;
        const Vector4 D = FlatDir(F, E);
        u32 Af = 0;
        u32 Ae = 0;
        const f32 Hf = ask.Height(F, &Af, &D);
        f32 He = ask.Height(E, &Ae, &D);
        // The ring lies just inside the body's radius: for a radius of 100 the straight samples
        // are 99 away, and the diagonal ones have about 70 on each axis.
        const f32 r = q.fRadius * 0.99f;
        const f32 d = 0.707f * r;
        const f32 kOffsets[8][2] = {{0.0f, -r}, {d, -d}, {r, 0.0f}, {d, d}, {0.0f, r}, {-d, d}, {-r, 0.0f}, {-d, -d}};
        // A coarse query takes every second entry, which leaves the four samples along the axes.
        const s32 iStep = q.bCoarse != 0 ? 2 : 1;
        for (s32 i = 0; i < 8; i += iStep) {
            const f32 dx = kOffsets[i][0];
            const f32 dz = kOffsets[i][1];
            u32 uAttr = 0;
            f32 h = ask.Height(Vector4(W.x + dx, W.y + lift, W.z + dz, 0.0f), &uAttr, &D);
            if (h < kCcharacterFieldNoGround) {
                // An edge: sample closer in and step back from it.
                h = ask.Height(Vector4(W.x + 0.8f * dx, W.y + lift, W.z + 0.8f * dz, 0.0f), &uAttr, &D);
                // Moves only the result, by a fifth of the offset: a sample at 50 is retried at 40
                // and the body shifts back by 10. E, F and W stay put, so the remaining samples
                // keep the same centre.
                T.x -= 0.2f * dx;
                T.z -= 0.2f * dz;
            }
            if (h > He) {
                // A flat step, not a slope edge: a sample further out agrees.
                const f32 h2 =
                    ask.Height(Vector4(W.x + 1.01f * dx, W.y + lift, W.z + 1.01f * dz, 0.0f), nullptr, &D);
                if (std::fabs(h2 - h) <= 0.05f) {
                    He = h;
                    Af = uAttr;
                }
            }
        }
        const f32 y0 = E.y;
        // When the body is not rising, the ground found from the start height goes first, which
        // catches a floor that the fall has just passed through. A rising body skips this and uses
        // the highest ground around its end.
        if (E.y <= F.y && Hf >= y0 - kSnap) {
            T.y = Hf;
            uFlags |= TOUCH_HIT_GROUND;
            if (pGroundAttr != nullptr) {
                *pGroundAttr = Af;
            }
        } else if (He >= y0 - kSnap) {
            T.y = He;
            uFlags |= TOUCH_HIT_GROUND;
            if (pGroundAttr != nullptr) {
                *pGroundAttr = Ae;
            }
        } else if (He == -FLT_MAX) {
            // Reached only when no height at all was found at the end point. One more lookup from
            // higher up, by the length of the whole move, can find a surface that the body has
            // sunk below.
            u32 uAttr = 0;
            const f32 h = ask.Height(Raised(E, Len3(Sub3(T, start))), &uAttr, &D);
            if (h >= y0 - kSnap) {
                T.y = h;
                uFlags |= TOUCH_HIT_GROUND;
                if (pGroundAttr != nullptr) {
                    *pGroundAttr = uAttr;
                }
            }
        }
    }

    // 6. Ceiling.
    const f32 fHead = q.pCast != nullptr ? q.pCast->GetScaledHeight() + 30.0f : 0.0f;
    const Vector4 top = Raised(E, fHead);
    for (const bool bStageObjects : {true, false}) {
        if (bStageObjects && !bObjects) {
            continue;
        }
        const Vector4 D = FlatDir(F, top);
        CharaFieldHit hit;
        ask.Sweep(bStageObjects, &hit, F, top, CHARA_MESH_ROOF, &D);
        if (hit.bHit != 0) {
            // Sets the body so that its head offset ends half a unit under the contact: contact
            // 300 and offset 200 give 99.5. As the last step, this overrides the height chosen
            // from the ground.
            T.y = hit.vContact.y - fHead - 0.5f;
            uFlags |= TOUCH_HIT_ROOF;
        }
    }

    *pOut = T;
    return uFlags;
}

// Works in two ways, chosen by pNormal: with it, the ground surfaces are swept to get a normal;
// without it, only a height lookup is made. In both cases pPoint starts as the query's end, so it
// holds a usable point even when nothing is hit.
u32 CCharacter::ProbeGroundBelow(const CharaMoveQuery& query, Vector4* pPoint, Vector4* pNormal, u32* pAttr,
                                 bool bObjects)
{
    if (pPoint != nullptr) {
        *pPoint = query.vEnd;
    }
    CCharaFieldProbe* pField = GetFieldProbe();
    if (pField == nullptr) {
        return 0;
    }
    const FieldAsk ask{pField, &query, 0.0f, bObjects};
    if (pNormal != nullptr) {
        u32 uFlags = 0;
        for (const bool bStageObjects : {true, false}) {
            if (bStageObjects && !bObjects) {
                continue;
            }
            CharaFieldHit hit;
            ask.Sweep(bStageObjects, &hit, query.vStart, query.vEnd, CHARA_MESH_GROUND, nullptr);
            // The loop goes on after a hit, so when both sources report one, the mesh result
            // replaces that of the objects.
            if (hit.bHit != 0) {
                if (pPoint != nullptr) {
                    *pPoint = hit.vStop;
                }
                *pNormal = Unit3(hit.vNormal);
                if (pAttr != nullptr) {
                    *pAttr = hit.uAttribute;
                }
                uFlags = TOUCH_HIT_GROUND;
            }
        }
        return uFlags;
    }
    if (!pField->HasHeightGrid()) {
        return 0;
    }
    // The lookup starts from the higher end, whichever way the query runs, and tries the lower end
    // only if that finds nothing.
    const bool bStartHigher = query.vStart.y > query.vEnd.y;
    const Vector4& hi = bStartHigher ? query.vStart : query.vEnd;
    const Vector4& lo = bStartHigher ? query.vEnd : query.vStart;
    f32 h = ask.Height(hi, pAttr, nullptr);
    if (h < -99999.0f) {
        h = ask.Height(lo, pAttr, nullptr);
    }
    // Ground counts only at or above the end's height. For a probe from 100 down to 50, ground at
    // 60 is a hit and ground at 40 is not.
    if (h >= query.vEnd.y) {
        if (pPoint != nullptr) {
            *pPoint = Vector4(query.vEnd.x, h, query.vEnd.z, query.vEnd.w);
        }
        return TOUCH_HIT_GROUND;
    }
    return 0;
}

// Reports a wall on the straight line from start to end, without the lift and sliding of
// MoveAgainstField. Outputs are optional and written only on a hit, and a mesh hit replaces an
// object hit.
u32 CCharacter::ProbeWall(const CharaMoveQuery& query, Vector4* pStop, Vector4* pNormal, u32* pAttr, f32 fParam,
                          bool bObjects)
{
    CCharaFieldProbe* pField = GetFieldProbe();
    if (pField == nullptr) {
        return 0;
    }
    const FieldAsk ask{pField, &query, fParam, bObjects};
    const Vector4 D = FlatDir(query.vStart, query.vEnd);
    u32 uFlags = 0;
    for (const bool bStageObjects : {true, false}) {
        if (bStageObjects && !bObjects) {
            continue;
        }
        CharaFieldHit hit;
        ask.Sweep(bStageObjects, &hit, query.vStart, query.vEnd, CHARA_MESH_WALL, &D);
        if (hit.bHit != 0) {
            if (pStop != nullptr) {
                *pStop = hit.vStop;
            }
            if (pNormal != nullptr) {
                *pNormal = hit.vNormal;
            }
            if (pAttr != nullptr) {
                *pAttr = hit.uAttribute;
            }
            uFlags = TOUCH_HIT_WALL;
        }
    }
    return uFlags;
}

// Gives -FLT_MAX and attribute 0 when there is no field or no height grid, so callers must check
// for a very low value before using the result as a height.
f32 CCharacter::GetGroundHeight(const Vector4& point, u32* pAttr, bool bObjects)
{
    CCharaFieldProbe* pField = GetFieldProbe();
    if (pField == nullptr || !pField->HasHeightGrid()) {
        if (pAttr != nullptr) {
            *pAttr = 0;
        }
        return -FLT_MAX;
    }
    return bObjects ? pField->GetGroundHeight(point, pAttr, nullptr, 0, nullptr)
                    : pField->GetGridHeight(point, pAttr, true);
}
