// Shape-pair collision tests: how each pair of shapes becomes the primitive
// tests of the math core, how the contact depth is formed, and how it is
// shared out as pushes.
#include "actor/shape_collide.h"

#include <cmath>

#include "actor/ccast.h"
#include "system/geometry.h"
#include "system/matrix.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kTwoPi = 6.28318530717959f;
constexpr f32 kRatioEpsilon = 1e-7f;

f32 ScaledHeight(CCast* p) { return p->GetScaledHeight(); }

// Hit centre raised by half the scaled height.
Vector4 BodyCentre(CCast* p)
{
    Vector4 c = *p->GetHitCentre();
    c.y += ScaledHeight(p) * 0.5f;
    return c;
}

bool EitherHeavy(CCast* pA, CCast* pB)
{
    return pA->TestFlag(CAST_FLAG_HEAVY) || pB->TestFlag(CAST_FLAG_HEAVY);
}

// A depth of 6 becomes 3 for this visit, the other 3 being left to the visit in reverse order.
// With a heavy cast in the pair the full 6 is used.
f32 HalveUnlessHeavy(f32 fDepth, CCast* pA, CCast* pB)
{
    return EitherHeavy(pA, pB) ? fDepth : fDepth * 0.5f;
}

// Centred span [y - h/2, y + h/2] and foot span [y, y + h] of the hit centre.
void CentredSpan(CCast* p, f32* pLo, f32* pHi)
{
    const f32 y = p->GetHitCentre()->y;
    const f32 h = ScaledHeight(p);
    *pLo = y - h * 0.5f;
    *pHi = y + h * 0.5f;
}

void FootSpan(CCast* p, f32* pLo, f32* pHi)
{
    const f32 y = p->GetHitCentre()->y;
    *pLo = y;
    *pHi = y + ScaledHeight(p);
}

// Bearing from p to q: atan2(dx, dz), the convention of the facing angle.
f32 Bearing(const Vector4& p, const Vector4& q) { return YawBetween(p, q); }

bool WithinFacing(f32 fBearing, CCast* pSector)
{
    const f32 fFacing = pSector->GetRotation()->y;
    const f32 fHalf = pSector->GetSectorWidth() * 0.5f;
    return fBearing >= fFacing - fHalf && fBearing <= fFacing + fHalf;
}

// Oriented box of a box cast: its rotation, its body centre, its half extents.
RotatedBox BoxOf(CCast* p)
{
    // The hit centre sits at the foot of the body, so the box centre is taken half the height
    // above it, while the half extents come from the cast unchanged.
    RotatedBox box;
    box.vAngles = *p->GetRotation();
    box.vCentre = BodyCentre(p);
    box.vHalf = *p->GetBoxHalf();
    return box;
}

Vector4 Unit(const Vector4& v)
{
    Vector4 n;
    Vec4Normalize3(&n, v);
    return n;
}

// Distance from a point to the segment a..b.
f32 DistanceToSegment(const Vector4& p, const Vector4& a, const Vector4& b, Vector4* pNearest)
{
    // The point is passed as both ends of the first segment, which reduces the segment-to-segment
    // query to point against segment. The query returns a squared distance, hence the root.
    // pNearest receives the closest point on a..b and may be null.
    return std::sqrt(ClosestPointsSegments(p, p, a, b, nullptr, pNearest, nullptr, nullptr));
}

bool SquaredDistanceBeyond(CCast* pA, CCast* pB, f32 fReach)
{
    // Comparing squares saves a root. A distance exactly equal to the reach is not beyond it, so
    // such a pair goes on to the later tests.
    return Vec4DistanceSq3(*pA->GetHitCentre(), *pB->GetHitCentre()) > fReach * fReach;
}

// Axis i of a box: the unit axis turned by the box's rotation.
void BoxAxes(CCast* p, Vector4 aOut[3])
{
    Matrix44 rotation;
    MakeRotationMatrixFromVec(&rotation, *p->GetRotation());
    const Vector4 units[3] = {Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                              Vector4(0.0f, 0.0f, 1.0f, 0.0f)};
    for (s32 i = 0; i < 3; ++i) {
        Mat44TransformNormal(&aOut[i], units[i], rotation);
        aOut[i].w = 0.0f;
    }
}

// Half the length of the box's shadow on the axis. aScaled holds the box axes multiplied by their
// half extents: an unturned box with half extents 3, 1 and 2 gives 3 + 0 + 0 = 3 on the x axis.
f32 ProjectedRadius(const Vector4& axis, const Vector4 aScaled[3])
{
    return std::fabs(Vec4Dot3(axis, aScaled[0])) + std::fabs(Vec4Dot3(axis, aScaled[1])) +
           std::fabs(Vec4Dot3(axis, aScaled[2]));
}

}  // namespace

// ---- CCast members

s32 CCast::CollideWith(CCast* pOther)
{
    // The callers of this member need only the result bits, so the contact point is received here
    // and dropped.
    Vector4 point;
    f32 fValue = 0.0f;
    return CollideShapes(this, pOther, &point, &fValue);
}

// The part of a depth that goes to pOther when this cast pushes it: own power over own power plus
// the other's resistance. Power 30 against resistance 10 gives 0.75. A heavy cast on either side
// gives 1, so pOther takes the whole depth.
f32 CCast::GetPushRatio(const CCast* pOther) const
{
    if (pOther == nullptr) {
        return 0.0f;
    }
    if (TestFlag(CAST_FLAG_HEAVY) || pOther->TestFlag(CAST_FLAG_HEAVY)) {
        return 1.0f;
    }
    const f32 p = m_fPushPower;
    const f32 s = p + pOther->m_fPushResist;
    // A sum near zero cannot be divided by, so the power is then read as a percentage: 50 against
    // -50 gives 0.5, and 0 against 0 gives 0.
    return std::fabs(s) <= kRatioEpsilon ? p / 100.0f : p / s;
}

// Also serves as a test for being a character: the kind is checked before AsCharacter is asked,
// and a null cast or another kind yields null, which callers must expect.
CCastCharaPart* ToCharaPart(CCast* pCast)
{
    if (pCast == nullptr) {
        return nullptr;
    }
    const s32 nKind = pCast->GetKind();
    const bool bCharaKind = nKind == CAST_KIND_PARTY || nKind == CAST_KIND_ENEMY || (nKind >= 6 && nKind <= 9);
    return bCharaKind ? pCast->AsCharacter() : nullptr;
}

// ---- helpers

bool OverlapSpan(f32 a0, f32 a1, f32 b0, f32 b1) { return SpanIntersect(a0, a1, b0, b1, nullptr); }

// The bounds are copies, so putting them in order does not affect the caller. Spans that only
// touch overlap: [0,2] and [2,5] give [2,2]. Without an overlap pOut is left unwritten.
bool SpanIntersect(f32 a0, f32 a1, f32 b0, f32 b1, f32 pOut[2])
{
    if (a0 > a1) {
        SwapFloats(&a0, &a1);
    }
    if (b0 > b1) {
        SwapFloats(&b0, &b1);
    }
    if (a1 < b0 || b1 < a0) {
        return false;
    }
    if (pOut != nullptr) {
        pOut[0] = a0 > b0 ? a0 : b0;
        pOut[1] = a1 < b1 ? a1 : b1;
    }
    return true;
}

void SwapCastPointers(CCast** ppA, CCast** ppB)
{
    CCast* p = *ppA;
    *ppA = *ppB;
    *ppB = p;
}

void SwapFloats(f32* pA, f32* pB)
{
    const f32 f = *pA;
    *pA = *pB;
    *pB = f;
}

// All pair tests that can push end here. With b's ratio at 0.75 a depth of 8 gives a 6 and b 2; b
// gets the remainder, so the two shares add up to the depth.
s32 ApplyContact(CCast* pA, CCast* pB, f32 fDepth, const Vector4* pPoint)
{
    const f32 fRatio = pB->GetPushRatio(pA);
    const f32 fShareA = fDepth * fRatio;
    const f32 fShareB = fDepth - fShareA;
    if (!pA->TestFlag(CAST_FLAG_ACTIVE) || !pB->TestFlag(CAST_FLAG_ACTIVE)) {
        return 0;
    }
    // Comes before any push, so a contact with an attack object is reported but moves nobody,
    // whatever the depth.
    if (pA->GetKind() == CAST_KIND_ATTACK || pB->GetKind() == CAST_KIND_ATTACK) {
        return COLLIDE_ATTACK;
    }
    s32 nBits = 0;
    if (pPoint != nullptr) {
        // A share of zero neither pushes nor sets the bit, so the bits name the casts for which a
        // push was really made.
        if (pB->TestFlag(CAST_FLAG_PUSHABLE) && std::fabs(fShareB) > 0.0f) {
            pB->PushByContact(*pPoint, fShareB, false);
            nBits |= COLLIDE_PUSHED_B;
        }
        if (pA->TestFlag(CAST_FLAG_PUSHABLE) && std::fabs(fShareA) > 0.0f) {
            pA->PushByContact(*pPoint, fShareA, false);
            nBits |= COLLIDE_PUSHED_A;
        }
        return nBits;
    }
    bool bFlip = false;
    // b has to be pushed first, because its return value decides the direction a takes. If b is
    // not pushable or has no share, bFlip stays false.
    if (pB->TestFlag(CAST_FLAG_PUSHABLE) && std::fabs(fShareB) > 0.0f) {
        bFlip = pB->PushFromCast(pA, fShareB, false);
        nBits |= COLLIDE_PUSHED_B;
    }
    if (pA->TestFlag(CAST_FLAG_PUSHABLE) && std::fabs(fShareA) > 0.0f) {
        // When b fell back on the fixed direction (centres coincide), a
        // moves the opposite way so the two still part.
        pA->PushFromCast(pB, fShareA, bFlip);
        nBits |= COLLIDE_PUSHED_A;
    }
    return nBits;
}

// ---- dispatch

s32 CollideShapes(CCast* pA, CCast* pB, Vector4* pOutPoint, f32* pOutValue)
{
    (void)pOutValue;
    if (pA == nullptr || pB == nullptr) {
        return 0;
    }
    const s32 nShapeA = pA->GetShape();
    const s32 nShapeB = pB->GetShape();
    // Shapes are checked before they are ordered or dispatched, so an unknown value ends as no
    // contact.
    if (nShapeA < 0 || nShapeA >= SHAPE_COUNT || nShapeB < 0 || nShapeB >= SHAPE_COUNT) {
        return 0;
    }
    // Ordering by shape value leaves 15 pairings to handle instead of 25: a box against a sphere
    // is run as sphere against box. The constants' order therefore matters. Only the local
    // pointers are swapped, so the push shares and result bits refer to the ordered pair.
    if (nShapeA > nShapeB) {
        SwapCastPointers(&pA, &pB);
    }
    // Read again through pA, as nShapeA still holds the value from before a swap.
    switch (pA->GetShape()) {
    case SHAPE_SPHERE:
        return CollideSphereWith(pA, pB, pOutPoint);
    case SHAPE_CAPSULE:
        return CollideCapsuleWith(pA, pB, pOutPoint);
    case SHAPE_SECTOR:
        return CollideSectorWith(pA, pB, pOutPoint);
    case SHAPE_CENTRED_BOX:
        return CollideCentredBoxWith(pA, pB, pOutPoint);
    case SHAPE_BOX:
        return CollideBoxes(pA, pB, pOutPoint);
    default:
        return 0;
    }
}

s32 CollideSphereWith(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    switch (pB->GetShape()) {
    case SHAPE_SPHERE:
        return CollideSphereSphere(pA, pB, pOutPoint);
    case SHAPE_CAPSULE:
        return CollideSphereCapsule(pA, pB, pOutPoint);
    case SHAPE_SECTOR:
        return CollideSphereSector(pA, pB, pOutPoint);
    case SHAPE_CENTRED_BOX:
        return CollideSphereCentredBox(pA, pB, pOutPoint);
    case SHAPE_BOX:
        return CollideSphereBox(pA, pB, pOutPoint);
    default:
        return 0;
    }
}

s32 CollideCapsuleWith(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    switch (pB->GetShape()) {
    case SHAPE_CAPSULE:
        return CollideCapsuleCapsule(pA, pB, pOutPoint);
    case SHAPE_SECTOR:
        return CollideCapsuleSector(pA, pB, pOutPoint);
    case SHAPE_CENTRED_BOX:
        return CollideCapsuleCentredBox(pA, pB, pOutPoint);
    case SHAPE_BOX:
        return CollideCapsuleBox(pA, pB, pOutPoint);
    default:
        return 0;
    }
}

s32 CollideSectorWith(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    switch (pB->GetShape()) {
    case SHAPE_SECTOR:
        return CollideSectorSector(pA, pB, pOutPoint);
    case SHAPE_CENTRED_BOX:
        return CollideSectorCentredBox(pA, pB, pOutPoint);
    case SHAPE_BOX:
        return CollideSectorBox(pA, pB, pOutPoint);
    default:
        return 0;
    }
}

s32 CollideCentredBoxWith(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    switch (pB->GetShape()) {
    case SHAPE_CENTRED_BOX:
        return CollideCentredBoxes(pA, pB, pOutPoint);
    case SHAPE_BOX:
        return CollideCentredBoxBox(pA, pB, pOutPoint);
    default:
        return 0;
    }
}

// In these four pairings the centred box is handled as an oriented box, with its rotation applied.
// Rotation is ignored only when two centred boxes meet, in CollideCentredBoxes.
s32 CollideSphereCentredBox(CCast* pA, CCast* pB, Vector4* pOutPoint) { return CollideSphereBox(pA, pB, pOutPoint); }
s32 CollideCapsuleCentredBox(CCast* pA, CCast* pB, Vector4* pOutPoint) { return CollideCapsuleBox(pA, pB, pOutPoint); }
s32 CollideSectorCentredBox(CCast* pA, CCast* pB, Vector4* pOutPoint) { return CollideSectorBox(pA, pB, pOutPoint); }
s32 CollideCentredBoxBox(CCast* pA, CCast* pB, Vector4* pOutPoint) { return CollideBoxes(pA, pB, pOutPoint); }

// ---- pair tests

s32 CollideSphereSphere(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const Sphere a{BodyCentre(pA), pA->GetRadius()};
    const Sphere b{BodyCentre(pB), pB->GetRadius()};
    if (!SphereSphereOverlap(a, b)) {
        return 0;
    }
    // How far the spheres reach into each other: radii 5 and 4 at a distance of 7 give 2, which is
    // halved to 1 when neither cast is heavy.
    const f32 fDepth = a.fRadius + b.fRadius - Vec4Distance3(a.vCentre, b.vCentre);
    return ApplyContact(pA, pB, HalveUnlessHeavy(fDepth, pA, pB), nullptr);
}

s32 CollideSphereCapsule(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const f32 ra = pA->GetRadius();
    Vector4 centre = *pA->GetHitCentre();
    centre.y += ScaledHeight(pA) * 0.5f - ra;
    const Sphere sphere{centre, ra};
    const Capsule capsule{*pB->GetCapsuleBottom(), *pB->GetCapsuleTop(), pB->GetRadius()};
    if (!SphereCapsuleOverlap(sphere, capsule)) {
        return 0;
    }
    // Depth from the distance to the capsule's segment, so a sphere beside
    // the middle of a long capsule is pushed out, never pulled in.
    const f32 fDistance = DistanceToSegment(centre, capsule.vA, capsule.vB, nullptr);
    const f32 fDepth = ra + capsule.fRadius - fDistance;
    return ApplyContact(pA, pB, HalveUnlessHeavy(fDepth, pA, pB), nullptr);
}

s32 CollideSphereSector(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const f32 fReach = pA->GetRadius() + pB->GetRadius();
    if (SquaredDistanceBeyond(pA, pB, fReach)) {
        return 0;
    }
    f32 b0, b1, a0, a1;
    // The sector's height is centred on its hit centre, while the other cast stands on its own.
    // With both centres at y 10 and both heights 4, the spans are [8,12] and [10,14], which
    // overlap.
    CentredSpan(pB, &b0, &b1);
    FootSpan(pA, &a0, &a1);
    if (!OverlapSpan(b0, b1, a0, a1)) {
        return 0;
    }
    const Vector4& ca = *pA->GetHitCentre();
    const Vector4& cb = *pB->GetHitCentre();
    // The bearing runs from the sector to the sphere; swapping the arguments would turn it by half
    // a circle and test the sector's back.
    if (!WithinFacing(Bearing(cb, ca), pB)) {
        return 0;
    }
    const f32 fDistance = Vec4Distance3(ca, cb);
    const Vector4 point = cb.Add(Unit(ca.Sub(cb)).Scale(fDistance));
    return ApplyContact(pA, pB, HalveUnlessHeavy(fReach - fDistance, pA, pB), &point);
}

s32 CollideSphereBox(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    const RotatedBox box = BoxOf(pB);
    const Sphere sphere{BodyCentre(pA), pA->GetRadius()};
    Vector4 contact;
    f32 fDepth = 0.0f;
    if (!SphereBoxContact(box, sphere, &contact, &fDepth)) {
        return 0;
    }
    // The contact point is only reported. The push below gets no point, so the casts are moved
    // away from each other's hit centres.
    if (pOutPoint != nullptr) {
        *pOutPoint = contact;
    }
    return ApplyContact(pA, pB, HalveUnlessHeavy(fDepth, pA, pB), nullptr);
}

s32 CollideCapsuleCapsule(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const Capsule a{*pA->GetCapsuleBottom(), *pA->GetCapsuleTop(), pA->GetRadius()};
    const Capsule b{*pB->GetCapsuleBottom(), *pB->GetCapsuleTop(), pB->GetRadius()};
    f32 fDistance = 0.0f;
    // Only the distance between the two segments is needed; the contact depth is the sum of the
    // radii less that distance.
    if (!CapsuleCapsuleContact(b, a, nullptr, nullptr, nullptr, nullptr, &fDistance)) {
        return 0;
    }
    f32 fDepth = a.fRadius + b.fRadius - fDistance;
    if (!pA->TestFlag(CAST_FLAG_HEAVY)) {
        fDepth *= 0.5f;
    }
    return ApplyContact(pA, pB, fDepth, nullptr);
}

s32 CollideCapsuleSector(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    const f32 fReach = pA->GetRadius() + pB->GetRadius();
    if (SquaredDistanceBeyond(pA, pB, fReach)) {
        return 0;
    }
    f32 b0, b1, a0, a1;
    CentredSpan(pB, &b0, &b1);
    FootSpan(pA, &a0, &a1);
    if (!OverlapSpan(b0, b1, a0, a1)) {
        return 0;
    }
    const Vector4& ca = *pA->GetHitCentre();
    const Vector4& cb = *pB->GetHitCentre();
    // The difference of two angles can leave the range -pi..pi, so one turn is added or taken off.
    // Bearing 3.0 with facing -3.0 gives 6.0, which becomes about -0.28, a small angle as it
    // should be. One turn is enough while the facing itself stays within that range.
    f32 fAngle = Bearing(cb, ca) - pB->GetRotation()->y;
    if (fAngle > kPi) {
        fAngle -= kTwoPi;
    } else if (fAngle < -kPi) {
        fAngle += kTwoPi;
    }
    const f32 fHalf = pB->GetSectorWidth() * 0.5f;
    if (fAngle < -fHalf || fAngle > fHalf) {
        return 0;
    }
    // Depth from the distance to the capsule's segment (never more than to
    // either end); a capsule whose segment lies beyond the reach although
    // its foot is within gets no push rather than a pull.
    Vector4 nearest;
    const f32 fDistance = DistanceToSegment(cb, *pA->GetCapsuleBottom(), *pA->GetCapsuleTop(), &nearest);
    f32 fDepth = fReach - fDistance;
    // The clamped contact still goes to ApplyContact: it pushes nobody, but a pair with an attack
    // object still returns COLLIDE_ATTACK.
    if (fDepth < 0.0f) {
        fDepth = 0.0f;
    }
    if (pOutPoint != nullptr) {
        *pOutPoint = ca.Add(Unit(cb.Sub(nearest)).Scale(fDistance));
    }
    return ApplyContact(pA, pB, HalveUnlessHeavy(fDepth, pA, pB), nullptr);
}

s32 CollideCapsuleBox(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const RotatedBox box = BoxOf(pB);
    const f32 ra = pA->GetRadius();
    Vector4 point;
    f32 fDepth = 0.0f;
    // The end spheres are tested in turn, and the top only when the bottom misses, so a capsule
    // touching with both ends uses the bottom contact. The point is then moved by the radius, down
    // for the bottom and up for the top, before the casts are pushed away from it.
    if (SphereBoxContact(box, Sphere{*pA->GetCapsuleBottom(), ra}, &point, &fDepth)) {
        point.y -= ra;
    } else if (SphereBoxContact(box, Sphere{*pA->GetCapsuleTop(), ra}, &point, &fDepth)) {
        point.y += ra;
    } else {
        return 0;
    }
    return ApplyContact(pA, pB, HalveUnlessHeavy(fDepth, pA, pB), &point);
}

s32 CollideSectorSector(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const f32 fReach = pA->GetRadius() + pB->GetRadius();
    if (SquaredDistanceBeyond(pA, pB, fReach)) {
        return 0;
    }
    f32 a0, a1, b0, b1;
    CentredSpan(pA, &a0, &a1);
    CentredSpan(pB, &b0, &b1);
    // Both casts are sectors, so both heights are centred on their hit centres, unlike in the
    // tests of a sector against a sphere or capsule.
    if (!OverlapSpan(a0, a1, b0, b1)) {
        return 0;
    }
    // b's sector seen from a's side: turned half a turn about the line
    // between the two, then compared with a's.
    const f32 t = Bearing(*pA->GetPosition(), *pB->GetPosition());
    const f32 fa = pA->GetRotation()->y;
    const f32 fb = pB->GetRotation()->y;
    const f32 wa = pA->GetSectorWidth();
    const f32 wb = pB->GetSectorWidth();
    // Example: a faces 0 and b lies straight ahead, so t is 0 and s is pi. If b faces back at pi,
    // its span becomes -wb/2..wb/2 and meets a's. If b faces 0, its span lies around -pi and
    // narrow sectors miss.
    const f32 s = t - fa + kPi;
    f32 lo = fb - wb * 0.5f - s;
    f32 hi = fb + wb * 0.5f - s;
    // Brings b's span back by a full turn. In the example above a facing of -pi, the same
    // direction as pi, gives -2 pi and returns to 0.
    if (fb - s < -kPi) {
        lo += kTwoPi;
        hi += kTwoPi;
    }
    if (!OverlapSpan(lo, hi, fa - wa * 0.5f, fa + wa * 0.5f)) {
        return 0;
    }
    const Vector4& ca = *pA->GetHitCentre();
    const Vector4& cb = *pB->GetHitCentre();
    const f32 fDistance = Vec4Distance3(ca, cb);
    const Vector4 point = cb.Add(Unit(ca.Sub(cb)).Scale(fDistance));
    return ApplyContact(pA, pB, HalveUnlessHeavy(fReach - fDistance, pA, pB), &point);
}

s32 CollideSectorBox(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const RotatedBox box = BoxOf(pB);
    Vector4 centre = *pA->GetHitCentre();
    // Lifting the sphere to the height of the box centre takes the height difference out of the
    // reach test. Height is judged separately below, by whether the box centre lies within the
    // sector's span.
    centre.y = box.vCentre.y;
    if (!SphereBoxContact(box, Sphere{centre, pA->GetRadius()}, nullptr, nullptr)) {
        return 0;
    }
    f32 lo, hi;
    CentredSpan(pA, &lo, &hi);
    if (box.vCentre.y < lo || box.vCentre.y > hi) {
        return 0;
    }
    if (!WithinFacing(Bearing(centre, box.vCentre), pA)) {
        return 0;
    }
    // Returned without ApplyContact, so this pair is reported as an attack contact whatever the
    // kinds of the casts, and neither is pushed.
    return COLLIDE_ATTACK;
}

s32 CollideCentredBoxes(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    const Vector4 ca = BodyCentre(pA);
    const Vector4 cb = BodyCentre(pB);
    const Vector4& ha = *pA->GetBoxHalf();
    const Vector4& hb = *pB->GetBoxHalf();
    const f32 afCa[3] = {ca.x, ca.y, ca.z};
    const f32 afCb[3] = {cb.x, cb.y, cb.z};
    const f32 afHa[3] = {ha.x, ha.y, ha.z};
    const f32 afHb[3] = {hb.x, hb.y, hb.z};
    f32 fDepth = 0.0f;
    for (s32 i = 0; i < 3; ++i) {
        const f32 aMin = afCa[i] - afHa[i];
        const f32 aMax = afCa[i] + afHa[i];
        const f32 bMin = afCb[i] - afHb[i];
        const f32 bMax = afCb[i] + afHb[i];
        // A gap on a single axis is enough to prove the boxes apart. Faces that just touch do not
        // count as a gap.
        if (aMax < bMin || bMax < aMin) {
            return 0;
        }
        const f32 lo = aMin > bMin ? aMin : bMin;
        const f32 hi = aMax < bMax ? aMax : bMax;
        const f32 fSizes = 2.0f * afHa[i] + 2.0f * afHb[i];
        const f32 fAxis = std::fabs((hi - lo) - fSizes);
        if (i == 0 || fAxis < fDepth) {
            fDepth = fAxis;
        }
    }
    return ApplyContact(pA, pB, fDepth, nullptr);
}

// Separating axis test: two convex boxes are apart exactly when their shadows on some axis do not
// meet. For boxes it is enough to try the three face directions of each and the nine cross
// products of their edges.
s32 CollideBoxes(CCast* pA, CCast* pB, Vector4* pOutPoint)
{
    (void)pOutPoint;
    Vector4 ca = *pA->GetPosition();
    ca.y += ScaledHeight(pA) * 0.5f;
    Vector4 cb = *pB->GetPosition();
    cb.y += ScaledHeight(pB) * 0.5f;
    const Vector4 d = cb.Sub(ca);

    Vector4 axesA[3], axesB[3];
    BoxAxes(pA, axesA);
    BoxAxes(pB, axesB);
    const Vector4& ha = *pA->GetBoxHalf();
    const Vector4& hb = *pB->GetBoxHalf();
    const f32 afHa[3] = {ha.x, ha.y, ha.z};
    const f32 afHb[3] = {hb.x, hb.y, hb.z};
    Vector4 scaledA[3], scaledB[3];
    for (s32 i = 0; i < 3; ++i) {
        // Each axis is scaled by its half extent once, so ProjectedRadius needs only dot products
        // for all the candidates.
        scaledA[i] = axesA[i].Scale(afHa[i]);
        scaledB[i] = axesB[i].Scale(afHb[i]);
    }

    // Fifteen candidate axes; a zero axis (parallel edges) never separates.
    Vector4 candidates[15];
    s32 n = 0;
    for (s32 i = 0; i < 3; ++i) {
        candidates[n++] = Unit(scaledA[i]);
    }
    for (s32 i = 0; i < 3; ++i) {
        candidates[n++] = Unit(scaledB[i]);
    }
    for (s32 i = 0; i < 3; ++i) {
        for (s32 j = 0; j < 3; ++j) {
            Vector4 c;
            CrossProduct(&c, axesA[i], axesB[j]);
            c.w = 0.0f;
            candidates[n++] = Unit(c);
        }
    }
    for (const Vector4& axis : candidates) {
        const f32 fGap = std::fabs(Vec4Dot3(d, axis));
        // Apart when the centres lie further from each other along the axis than both half shadows
        // together. Half widths 2 and 3 with centres 6 apart give 6 > 5 and no contact; at 4 apart
        // the next axis is tried. A zero axis compares 0 > 0 and passes.
        if (fGap > ProjectedRadius(axis, scaledA) + ProjectedRadius(axis, scaledB)) {
            return 0;
        }
    }
    // The axis test answers only yes or no, so the push does not depend on how deep the boxes
    // overlap.
    return ApplyContact(pA, pB, BOX_CONTACT_DEPTH, nullptr);
}
