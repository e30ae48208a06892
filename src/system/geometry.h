// Geometric answers shared by combat, cameras and stages: point, sphere,
// capsule and rotated-box tests, closest points of two segments, yaw of a
// direction, turns about Y and Z, and world-to-screen projection. The
// comparisons are exact as documented on each call (strict or inclusive);
// gameplay depends on those edges. All vectors use x, y, z only unless said.
#pragma once

#include "system/matrix.h"
#include "system/vector.h"

struct Sphere {
    Vector4 vCentre;  // w ignored
    f32 fRadius;
};

// A segment A..B swept by a radius.
struct Capsule {
    Vector4 vA;
    Vector4 vB;
    f32 fRadius;
};

// A box turned by MakeRotationMatrixFromVec(vAngles) about its centre.
struct RotatedBox {
    Vector4 vAngles;  // radians about x, y, z
    Vector4 vCentre;
    Vector4 vHalf;  // half extents along the box's own x, y, z
};

// Squared distance <= radius squared (a point on the surface is inside).
bool IsPointInSphere(const Vector4& point, const Sphere& sphere);
// (ra + rb)^2 > squared centre distance (touching spheres do not overlap).
bool SphereSphereOverlap(const Sphere& a, const Sphere& b);
// Squared distance from the centre to the capsule's segment < (rc + rs)^2
// (touching does not overlap).
bool SphereCapsuleOverlap(const Sphere& sphere, const Capsule& capsule);
// Closest points of the two segments; false when their squared distance is
// greater than (ra + rb)^2 (touching counts as contact). Only on contact
// are the outputs written: the closest points on a and b, their segment
// parameters and the distance. Every output may be null.
bool CapsuleCapsuleContact(const Capsule& a, const Capsule& b, Vector4* pPointA, Vector4* pPointB, f32* pS,
                           f32* pT, f32* pDistance);
// Closest points of segments P1..Q1 and P2..Q2 (parameters s and t in 0..1);
// returns their squared distance. Segments no longer than 1e-4 count as
// points; parallel segments take s = 0. Every output may be null.
f32 ClosestPointsSegments(const Vector4& p1, const Vector4& q1, const Vector4& p2, const Vector4& q2,
                          Vector4* pPoint1, Vector4* pPoint2, f32* pS, f32* pT);
// True when the sphere touches the box (the excess of the centre beyond the
// box has a squared length of at most r^2). *pDepth = r - that length; the
// contact point is the centre moved by that length towards the box along
// the last axis on which the centre lies outside, or, for a centre inside
// the box, moved by r towards the box centre (w = 1). Outputs may be null.
bool SphereBoxContact(const RotatedBox& box, const Sphere& sphere, Vector4* pContact, f32* pDepth);

// Angle about Y of the horizontal direction (x, z): 0 along +z, positive
// towards +x; 0 when x and z are both 0.
f32 YawFromVector(const Vector4& v);
// YawFromVector(q - p).
f32 YawBetween(const Vector4& p, const Vector4& q);

// (z sin + x cos, y, z cos - x sin, 0)
Vector4* Vec4RotateY(Vector4* pOut, const Vector4& v, f32 fAngle);
// As Vec4RotateY with w kept.
Vector4* RotateVectorY(Vector4* pOut, const Vector4& v, f32 fAngle);
// (x cos - y sin, x sin + y cos, z, w)
Vector4* Vec4RotateZ(Vector4* pOut, const Vector4& v, f32 fAngle);

// Screen pixels of the world matrix's translation seen through view and
// projection: out = (x, y down from the top, depth, 0) on the current back
// buffer (GetScreenWidth, GetScreenHeight). Returns the clip w x 0.01.
f32 WorldToScreen(Vector4* pOut, const Matrix44& world, const Matrix44& view, const Matrix44& projection);
