// Shape-pair collision tests between two casts. CollideShapes orders the
// pair by shape (sphere, capsule, sector, centred box, box), picks the pair
// test of the first cast's shape by the second's, forms a contact depth and
// hands it to ApplyContact, which shares it out as pushes on the hit centres
// (positions follow at the collision commit).
//
// Result bits: 1 the first cast was pushed, 2 the second was pushed, 4 an
// attack contact (one cast is an attack object, or a sector touched a box).
// 0 is no contact, also for a shape outside 0..4.
//
// Depths are halved unless one cast is HEAVY: the body pass visits every
// pair in both orders, so each order pushes half. Degenerate input
// (coincident centres, parallel axes, zero extents) never faults.
#pragma once

#include "base/types.h"
#include "system/vector.h"

class CCast;

constexpr s32 COLLIDE_PUSHED_A = 1;
constexpr s32 COLLIDE_PUSHED_B = 2;
constexpr s32 COLLIDE_ATTACK = 4;

// The fixed push that two overlapping oriented boxes get per visit.
constexpr f32 BOX_CONTACT_DEPTH = 13.0f;

// Runs the pair test for a and b; outPoint receives a contact point when the
// test makes one, outValue is scratch. Null casts give 0.
s32 CollideShapes(CCast* pA, CCast* pB, Vector4* pOutPoint, f32* pOutValue);

// The second cast's shape picks the test; a shape below the first's is not
// expected here (CollideShapes orders the pair) and gives 0.
s32 CollideSphereWith(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCapsuleWith(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSectorWith(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCentredBoxWith(CCast* pA, CCast* pB, Vector4* pOutPoint);

// The pair tests (a first, b second).
s32 CollideSphereSphere(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSphereCapsule(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSphereSector(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSphereBox(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSphereCentredBox(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCapsuleCapsule(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCapsuleSector(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCapsuleBox(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCapsuleCentredBox(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSectorSector(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSectorBox(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideSectorCentredBox(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCentredBoxes(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideCentredBoxBox(CCast* pA, CCast* pB, Vector4* pOutPoint);
s32 CollideBoxes(CCast* pA, CCast* pB, Vector4* pOutPoint);

// Shares depth between a (depth x ratio) and b (the rest), ratio being
// b.GetPushRatio(a). 0 when either cast is not ACTIVE; 4 without a push when
// either is an attack object. With a point each pushable cast is pushed away
// from it; without one each is pushed away from the other's hit centre, and
// when b had to use the fallback direction a takes the opposite one.
s32 ApplyContact(CCast* pA, CCast* pB, f32 fDepth, const Vector4* pPoint);

// Closed spans; each may be given with its bounds in either order.
bool OverlapSpan(f32 a0, f32 a1, f32 b0, f32 b1);
// As OverlapSpan; on overlap pOut (when given) receives [max lo, min hi].
bool SpanIntersect(f32 a0, f32 a1, f32 b0, f32 b1, f32 pOut[2]);

void SwapCastPointers(CCast** ppA, CCast** ppB);
void SwapFloats(f32* pA, f32* pB);
