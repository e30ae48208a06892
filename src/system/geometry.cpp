/*
 * Overlap and contact tests for spheres, capsules and rotated boxes, along with yaw helpers, axis
 * rotations and a projection to screen pixels. The tests compare squared distances with squared
 * reaches and take a square root only where a real distance is needed. Capsule against capsule
 * reduces to the closest points of the two axis segments.
 */
#include "system/geometry.h"

#include "system/float_math.h"
#include "system/shared_state.h"

namespace {

// Compared with squared lengths, so a segment up to about 0.0001 long counts as a point.
constexpr f32 kSegmentEpsilon = 1e-8f;

// 0 when x is not greater than 0 (NaN included), 1 from 1 up, else x.
f32 Clamp01(f32 x)
{
    if (!(x > 0.0f)) {
        return 0.0f;
    }
    return x >= 1.0f ? 1.0f : x;
}

f32 Dot3(SimdVec a, SimdVec b)
{
    return SimdGetX(SimdDot3(a, b));
}

}  // namespace

bool IsPointInSphere(const Vector4& point, const Sphere& sphere)
{
    // A point exactly on the surface is inside, whereas two spheres that just touch do not overlap
    // in the test below.
    return sphere.fRadius * sphere.fRadius >= Vec4DistanceSq3(point, sphere.vCentre);
}

bool SphereSphereOverlap(const Sphere& a, const Sphere& b)
{
    const f32 fReach = a.fRadius + b.fRadius;
    return fReach * fReach > Vec4DistanceSq3(a.vCentre, b.vCentre);
}

bool SphereCapsuleOverlap(const Sphere& sphere, const Capsule& capsule)
{
    const SimdVec a = SimdLoad(capsule.vA);
    const SimdVec c = SimdLoad(sphere.vCentre);
    const SimdVec ab = SimdLoad(capsule.vB) - a;
    const SimdVec ac = c - a;
    const SimdVec bc = c - SimdLoad(capsule.vB);
    // g is the centre's projection onto the axis, scaled by the axis length. At or below 0 the
    // nearest point is vA, from the squared length up it is vB, and in between Pythagoras gives
    // the distance to the line. A capsule of zero length has g = 0 and takes the first branch, so
    // the division never sees a zero length.
    const f32 g = Dot3(ac, ab);
    f32 fDistSq;
    if (g <= 0.0f) {
        fDistSq = Dot3(ac, ac);
    } else {
        const f32 fLenSq = Dot3(ab, ab);
        fDistSq = g >= fLenSq ? Dot3(bc, bc) : Dot3(ac, ac) - g * g / fLenSq;
    }
    const f32 fReach = capsule.fRadius + sphere.fRadius;
    return fDistSq < fReach * fReach;
}

// Returns the squared distance; s and t are fractions 0..1 along the first and second segment. The
// closest points of the endless lines are found first, then clamped to the segments. Each output
// pointer may be null.
f32 ClosestPointsSegments(const Vector4& p1, const Vector4& q1, const Vector4& p2, const Vector4& q2,
                          Vector4* pPoint1, Vector4* pPoint2, f32* pS, f32* pT)
{
    const SimdVec P1 = SimdLoad(p1);
    const SimdVec P2 = SimdLoad(p2);
    const SimdVec d1 = SimdLoad(q1) - P1;
    const SimdVec d2 = SimdLoad(q2) - P2;
    const SimdVec r = P1 - P2;
    const f32 a = Dot3(d1, d1);
    const f32 e = Dot3(d2, d2);
    const f32 f = Dot3(d2, r);
    f32 s = 0.0f;
    f32 t = 0.0f;
    if (a <= kSegmentEpsilon && e <= kSegmentEpsilon) {
        // Both segments are points.
    } else if (a <= kSegmentEpsilon) {
        t = Clamp01(f / e);
    } else {
        const f32 c = Dot3(d1, r);
        if (e <= kSegmentEpsilon) {
            s = Clamp01(-c / a);
        } else {
            const f32 b = Dot3(d1, d2);
            const f32 fDenom = a * e - b * b;
            // A zero denominator means parallel segments, where s = 0 serves as the starting point
            // and t follows from it.
            s = fDenom != 0.0f ? Clamp01((b * f - c * e) / fDenom) : 0.0f;
            t = (b * s + f) / e;
            // Once t is clamped, the earlier s no longer fits and is solved again for that end.
            // For (0,0,0)-(4,0,0) and (1,2,0)-(5,6,0), s clamps from -0.25 to 0 and t from -0.375
            // to 0; the second solve gives s = 4/16 = 0.25, the point (1,0,0), and a squared
            // distance of 4.
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01((b - c) / a);
            }
        }
    }
    const SimdVec c1 = P1 + d1 * SimdSplat(s);
    const SimdVec c2 = P2 + d2 * SimdSplat(t);
    const SimdVec d = c1 - c2;
    if (pPoint1) {
        SimdStore(pPoint1, c1);
    }
    if (pPoint2) {
        SimdStore(pPoint2, c2);
    }
    if (pS) {
        *pS = s;
    }
    if (pT) {
        *pT = t;
    }
    return Dot3(d, d);
}

// Touching capsules count as contact. The points lie on the axes, not on the surfaces, and the
// distance runs between them without taking off the radii. Without contact no output is written.
bool CapsuleCapsuleContact(const Capsule& a, const Capsule& b, Vector4* pPointA, Vector4* pPointB, f32* pS,
                           f32* pT, f32* pDistance)
{
    Vector4 pointA, pointB;
    f32 s, t;
    const f32 fDistSq = ClosestPointsSegments(a.vA, a.vB, b.vA, b.vB, &pointA, &pointB, &s, &t);
    const f32 fReach = a.fRadius + b.fRadius;
    if (fDistSq > fReach * fReach) {
        return false;
    }
    if (pPointA) {
        *pPointA = pointA;
    }
    if (pPointB) {
        *pPointB = pointB;
    }
    if (pS) {
        *pS = s;
    }
    if (pT) {
        *pT = t;
    }
    if (pDistance) {
        *pDistance = SqrtF(fDistSq);
    }
    return true;
}

bool SphereBoxContact(const RotatedBox& box, const Sphere& sphere, Vector4* pContact, f32* pDepth)
{
    Matrix44 rotation;
    MakeRotationMatrixFromVec(&rotation, box.vAngles);
    const SimdMat rot = SimdLoadMat(rotation);
    // The unit axes transformed as points.
    const SimdVec axes[3] = {
        SimdTransform(SimdSet(1.0f, 0.0f, 0.0f, 1.0f), rot),
        SimdTransform(SimdSet(0.0f, 1.0f, 0.0f, 1.0f), rot),
        SimdTransform(SimdSet(0.0f, 0.0f, 1.0f, 1.0f), rot),
    };
    const f32 afHalf[3] = {box.vHalf.x, box.vHalf.y, box.vHalf.z};
    const SimdVec centre = SimdLoad(sphere.vCentre);
    const SimdVec d = centre - SimdLoad(box.vCentre);

    SimdVec excess = SimdZero();
    SimdVec lastOffset = SimdZero();
    for (s32 i = 0; i < 3; ++i) {
        const f32 h = afHalf[i];
        // Skipped because q divides by the half size; such an axis adds nothing to the excess.
        if (h == 0.0f) {
            continue;
        }
        const f32 q = FabsF(Dot3(axes[i], d) / h);
        if (q > 1.0f) {
            // The length is how far the centre lies beyond the face: half size 2 and distance 5
            // give q = 2.5 and (1 - 2.5) * 2 = -3.
            lastOffset = axes[i] * SimdSplat((1.0f - q) * h);
            excess = excess + lastOffset;
        }
    }
    const f32 fExcessSq = Dot3(excess, excess);
    const f32 r = sphere.fRadius;
    if (fExcessSq > r * r) {
        return false;
    }
    const f32 fDist = SqrtF(fExcessSq);
    SimdVec move;
    if (fExcessSq > 0.0f) {
        move = SimdNormalize3(lastOffset) * SimdSplat(fDist);
        // FabsF dropped the side the sphere is on. d runs from box to sphere, so a move along d is
        // turned round to point back at the box.
        if (Dot3(move, d) > 0.0f) {
            move = -move;
        }
    } else {
        // No axis had an excess, so there is no direction to a face; the contact is set one radius
        // towards the box centre, and the depth comes out as the full radius.
        move = SimdNormalize3(d) * SimdSplat(-r);
    }
    if (pDepth) {
        *pDepth = r - fDist;
    }
    if (pContact) {
        SimdStore(pContact, SimdSetW(centre + move, 1.0f));
    }
    return true;
}

f32 YawFromVector(const Vector4& v)
{
    // Without this test, signed zeros could make atan2 return a half turn for a vector with no
    // heading.
    if (v.x == 0.0f && v.z == 0.0f) {
        return 0.0f;
    }
    // Yaw 0 faces +z and +x gives a quarter turn, which matches RotateVectorY: turning (0,0,1) by
    // an angle yields a vector of that yaw.
    return -Atan2F(-v.x, v.z);
}

f32 YawBetween(const Vector4& p, const Vector4& q)
{
    Vector4 d;
    return YawFromVector(*Vec4Sub(&d, q, p));
}

Vector4* Vec4RotateY(Vector4* pOut, const Vector4& v, f32 fAngle)
{
    RotateVectorY(pOut, v, fAngle);
    // RotateVectorY carries w over from the input; this variant clears it.
    pOut->w = 0.0f;
    return pOut;
}

Vector4* RotateVectorY(Vector4* pOut, const Vector4& v, f32 fAngle)
{
    const f32 s = SinF(fAngle);
    const f32 c = CosF(fAngle);
    pOut->Set(v.z * s + v.x * c, v.y, v.z * c - v.x * s, v.w);
    return pOut;
}

Vector4* Vec4RotateZ(Vector4* pOut, const Vector4& v, f32 fAngle)
{
    const f32 s = SinF(fAngle);
    const f32 c = CosF(fAngle);
    pOut->Set(v.x * c - v.y * s, v.x * s + v.y * c, v.z, v.w);
    return pOut;
}

f32 WorldToScreen(Vector4* pOut, const Matrix44& world, const Matrix44& view, const Matrix44& projection)
{
    const SimdMat wv = MakeMatrixProduct(SimdLoadMat(world), SimdLoadMat(view));
    // Row 3 of the product is the object's origin in view space, so only that point is projected.
    const SimdVec clip = SimdTransform(SimdSetW(wv.r[3], 1.0f), SimdLoadMat(projection));
    const f32 fWidth = static_cast<f32>(GetScreenWidth());
    const f32 fHeight = static_cast<f32>(GetScreenHeight());
    const f32 fHalfW = fWidth * 0.5f;
    const f32 fHalfH = fHeight * 0.5f;
    const f32 cw = clip[3];
    const f32 x = clip[0] / cw * fHalfW + fHalfW;
    // Screen y grows downwards, hence the subtraction. On a 1920 x 1080 screen, 0.5 in both
    // projected axes gives x = 1440 and y = 270.
    const f32 y = fHeight - (clip[1] / cw * fHalfH + fHalfH);
    SimdStore(pOut, SimdSet(x, y, clip[2] / cw, 0.0f));
    // Keeps the sign of the clip w, which the divided coordinates no longer show.
    return cw * 0.01f;
}
