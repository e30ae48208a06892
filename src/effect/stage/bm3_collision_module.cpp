/*
 * Tests a particle's step since its last update, widened by its radius, against one plane, sphere
 * or box, then corrects its position and velocity. Init must run first: it fills the slot with the
 * collider at time 0 and clears the offset, last position and side. A step refreshes animated
 * values, transforms the collider's centre, lets the shape's test return a Contact, and turns a
 * hit into a new offset and a velocity change. The offset stays in the slot, so a past correction
 * is applied again in later updates.
 */
#include "effect/stage/bm3_collision_module.h"

#include <cmath>

#include "effect/stage/bm3_motion_module.h"
#include "effect/stage/bm3_stage_motion.h"

namespace {

// Slot floats.
constexpr u32 NORMAL = 3, SIZE_AT = 6, COLLIDER = 9, ANGLES = 12, SLOT_OFFSET = 15, LAST = 18, SIDE = 21;

constexpr f32 FLOAT_MAX = 3.4028235e38f;

f32 Bm3CollisionModuleDot(const f32 a[3], const f32 b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Bm3CollisionModuleVec(const CBm3File* f, const Bm3FileNode* m, u32 o, f32 out[3])
{
    for (u32 i = 0; i < 3; ++i) {
        out[i] = f->GetField<f32>(m, o + 4 * i);
    }
}

void VecOrCurve(const CBm3File* f, const Bm3FileNode* m, bool bCurve, u32 uConst, u32 uCurve, f32 t, f32 out[3])
{
    if (bCurve) {
        f->GetCurve3(m, uCurve).Evaluate(t, out);
    } else {
        Bm3CollisionModuleVec(f, m, uConst, out);
    }
}

// What a shape test finds: no contact, or a normal N and a penetration n
// (plane and sphere), or a normal and the part v of the step past the hit
// (box).
struct Contact {
    bool bHit = false;
    f32 N[3] = {};
    f32 n[3] = {};
    f32 v[3] = {};
    f32 vUnit[3] = {};
};

Contact Plane(const f32* s, f32* pfSide, const f32 P[3], const f32 B[3], const f32 C[3], f32 r,
              const Bm3StageUpdateContext* c, bool bRotate)
{
    Contact k;
    f32 N[3] = {s[NORMAL], s[NORMAL + 1], s[NORMAL + 2]};
    if (bRotate) {
        Bm3MotionRotate(c, N);
    }
    Bm3Normalise(N);
    // A side within 1e-6 of 0 counts as unmeasured. Once set, its sign stays even when the
    // particle is later found past the plane.
    if (std::fabs(*pfSide) < 1e-6f) {
        const f32 d[3] = {P[0] - C[0], P[1] - C[1], P[2] - C[2]};
        *pfSide = Bm3CollisionModuleDot(N, d);
    }
    const f32 e = std::fabs(Bm3CollisionModuleDot(N, P) - Bm3CollisionModuleDot(N, C));
    if (r >= e) {
        // Touching: the overlap r - e is laid along the direction of travel. Falling from y 1 to
        // 0.2 onto a plane at y 0 with radius 0.5 gives e 0.2 and n (0, -0.3, 0).
        f32 m[3] = {P[0] - B[0], P[1] - B[1], P[2] - B[2]};
        Bm3Normalise(m);
        for (u32 i = 0; i < 3; ++i) {
            k.n[i] = (r - e) * m[i];
        }
    } else {
        const f32 w[3] = {P[0] - B[0], P[1] - B[1], P[2] - B[2]};
        // The fraction of the step at which the centre meets the plane. From y 1 to -1 it is (0 -
        // 1) / -2 = 0.5, and n becomes the part past the plane, (0, -1, 0). A step parallel to the
        // plane divides by zero; the next test turns away the infinite or NaN result.
        const f32 t = (Bm3CollisionModuleDot(N, C) - Bm3CollisionModuleDot(N, B)) / Bm3CollisionModuleDot(N, w);
        if (std::isnan(t) || t < 0.0f || t > 1.0f) {
            return k;
        }
        for (u32 i = 0; i < 3; ++i) {
            k.n[i] = P[i] - (B[i] + t * w[i]);
        }
    }
    const f32 fSign = *pfSide < 0.0f ? -1.0f : 1.0f;
    for (u32 i = 0; i < 3; ++i) {
        k.N[i] = N[i] * fSign;
    }
    k.bHit = true;
    return k;
}

Contact Sphere(const f32* s, f32* pfSide, const f32 P[3], const f32 B[3], const f32 C[3], f32 r,
               const Bm3StageUpdateContext* c, bool bScale)
{
    Contact k;
    f32 rho = s[SIZE_AT];
    // The x scale alone serves both radii, so the collider stays a sphere.
    if (bScale) {
        rho *= Bm3MotionScaleX(c);
        r *= Bm3MotionScaleX(c);
    }
    f32 Q[3] = {P[0] - C[0], P[1] - C[1], P[2] - C[2]};
    const f32 D2 = Bm3CollisionModuleDot(Q, Q);
    if (std::fabs(*pfSide) < 1e-6f) {
        *pfSide = D2 - rho * rho;
    }
    f32 Qh[3] = {Q[0], Q[1], Q[2]};
    Bm3Normalise(Qh);
    bool bTouch = false;
    f32 fDepth = 0.0f;
    if (rho * rho > D2) {
        const f32 g = std::sqrt(D2) + r - rho;
        bTouch = g > 0.0f;
        fDepth = g;
    } else {
        // The touching distance is the sum of the radii, and the depth is negative while they
        // overlap. Radii 2 and 0.5 at distance 2.3 give h 2.5 and depth -0.2, which the step
        // mirrors into a push of 0.4 outward.
        const f32 h = rho + r;
        bTouch = h * h > D2;
        fDepth = std::sqrt(D2) - h;
    }
    if (bTouch) {
        for (u32 i = 0; i < 3; ++i) {
            k.N[i] = Qh[i];
            k.n[i] = Qh[i] * fDepth;
        }
    } else {
        // Crossing test: the ray from B through P against the sphere.
        const f32 w[3] = {B[0] - C[0], B[1] - C[1], B[2] - C[2]};
        f32 M[3] = {P[0] - B[0], P[1] - B[1], P[2] - B[2]};
        const f32 L2 = Bm3CollisionModuleDot(M, M);
        Bm3Normalise(M);
        const f32 b = Bm3CollisionModuleDot(M, w);
        const f32 cc = Bm3CollisionModuleDot(w, w) - rho * rho;
        // B is outside and the step leads away from the sphere, so it cannot hit.
        if (cc > 0.0f && b > 0.0f) {
            return k;
        }
        const f32 disc = b * b - cc;
        if (disc <= 0.0f) {
            return k;
        }
        const f32 sq = std::sqrt(disc);
        // Entry and exit distances along the unit direction M. For a sphere of radius 1 at the
        // origin, passed from x -3 to 3, b is -3, cc is 8 and disc is 1, giving 2 and 4; the entry
        // at x -1 is taken.
        const f32 t1 = -b - sq, t2 = sq - b;
        if (t2 <= 0.0f) {
            return k;
        }
        const f32 t = t1 < 0.0f && std::fabs(t2) > std::fabs(t1) ? t2 : t1;
        // The ray has no end, so a hit farther away than the step's length has not been reached.
        if (t * t > L2) {
            return k;
        }
        for (u32 i = 0; i < 3; ++i) {
            k.N[i] = B[i] + M[i] * t - C[i];
        }
        // n stays 0: a crossing changes only the velocity.
    }
    // The crossing branch leaves hit minus centre, which is not of unit length.
    Bm3Normalise(k.N);
    if (*pfSide < 0.0f) {
        for (u32 i = 0; i < 3; ++i) {
            k.N[i] = -k.N[i];
        }
    }
    k.bHit = true;
    return k;
}

// Slab test of the ray from B along the step. The sizes are half extents and the faces stay
// aligned with the axes: no rotation is passed in, so the rotate option moves the centre without
// turning the box.
Contact Box(const f32* s, const f32 P[3], const f32 B[3], const f32 C[3], f32 r, const Bm3StageUpdateContext* c,
            bool bScale)
{
    Contact k;
    f32 E[3] = {s[SIZE_AT], s[SIZE_AT + 1], s[SIZE_AT + 2]};
    if (bScale) {
        Bm3MotionScale(c, E);
        r *= Bm3MotionScaleX(c);
    }
    const f32 d[3] = {P[0] - B[0], P[1] - B[1], P[2] - B[2]};
    f32 u[3] = {d[0], d[1], d[2]};
    Bm3Normalise(u);
    // The step lengthened by the radius; the hit distance must be shorter than this.
    const f32 reach[3] = {d[0] + u[0] * r, d[1] + u[1] * r, d[2] + u[2] * r};
    f32 lo[3], hi[3];
    for (u32 i = 0; i < 3; ++i) {
        lo[i] = C[i] - E[i];
        hi[i] = C[i] + E[i];
    }
    f32 tmin = -FLOAT_MAX, tmax = FLOAT_MAX;
    for (u32 i = 0; i < 3; ++i) {
        // A ray parallel to a pair of faces never crosses them. It misses when it starts outside
        // the pair; otherwise the pair sets no limit.
        if (std::fabs(u[i]) < 1e-6f) {
            if (B[i] < lo[i] || B[i] > hi[i]) {
                return k;
            }
            continue;
        }
        f32 t1 = (lo[i] - B[i]) / u[i];
        f32 t2 = (hi[i] - B[i]) / u[i];
        if (t1 > t2) {
            const f32 x = t1;
            t1 = t2;
            t2 = x;
        }
        // The ray is inside the box between its latest entry and its earliest exit. From x -3
        // toward faces at -1 and 1 these are 2 and 4; an entry after the exit means a miss.
        tmin = t1 > tmin ? t1 : tmin;
        tmax = t2 < tmax ? t2 : tmax;
        if (tmin > tmax || tmax < 0.0f) {
            return k;
        }
    }
    // A previous point inside the box takes the exit point.
    const f32 t = tmin >= -5e-6f ? tmin : tmax;
    if (Bm3CollisionModuleDot(reach, reach) <= t * t) {
        return k;
    }
    f32 H[3];
    for (u32 i = 0; i < 3; ++i) {
        H[i] = B[i] + t * u[i];
    }
    // The face the hit lies on, within 0.001; none leaves N at 0.
    for (u32 f = 0; f < 6; ++f) {
        // At an edge or corner the first match wins, low faces before high ones.
        const u32 i = f % 3;
        const f32 fBound = f < 3 ? lo[i] : hi[i];
        if (std::fabs(fBound - H[i]) < 0.001f) {
            k.N[i] = f < 3 ? -1.0f : 1.0f;
            break;
        }
    }
    for (u32 i = 0; i < 3; ++i) {
        k.v[i] = P[i] - H[i];
        k.vUnit[i] = k.v[i];
    }
    Bm3Normalise(k.vUnit);
    k.bHit = true;
    return k;
}

}  // namespace

void Bm3StageInitCollision(Bm3StageContext* c)
{
    using namespace bm3_collision;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(c, BM3_COLLISION_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    const CBm3File* f = c->pFile;
    for (u32 i = 0; i < 3; ++i) {
        s[i] = 0.0f;
    }
    // A zero last position makes the first step only record, and a zero side makes the shape test
    // measure it.
    for (u32 i = SLOT_OFFSET; i <= SIDE; ++i) {
        s[i] = 0.0f;
    }
    VecOrCurve(f, m, f->GetField<u32>(m, POSITION_SRC) != 0, POSITION, POSITION_CURVE, 0.0f, s + COLLIDER);
    VecOrCurve(f, m, f->GetField<u32>(m, SIZE_SRC) != 0, SIZE, SIZE_CURVE, 0.0f, s + SIZE_AT);
    VecOrCurve(f, m, f->GetField<u32>(m, ROTATION_SRC) != 0, ROTATION, ROTATION_CURVE, 0.0f, s + ANGLES);
    for (u32 i = 0; i < 3; ++i) {
        s[ANGLES + i] *= BM3_DEG_TO_RAD;
    }
    if (f->GetField<u32>(m, SHAPE) == 0) {
        const u32 uAxis = f->GetField<u32>(m, PLANE_AXIS);
        // Axis 0 faces +z, 1 faces +x and any other value +y, before the rotation turns it. Steps
        // do not repeat this, so a rotation curve counts only with its value at time 0.
        const f32 N[3] = {uAxis == 1 ? 1.0f : 0.0f, uAxis != 0 && uAxis != 1 ? 1.0f : 0.0f, uAxis == 0 ? 1.0f : 0.0f};
        Bm3EulerRotateXYZ(s + ANGLES, N, s + NORMAL);
    }
}

void Bm3StageStepCollision(Bm3StageContext* p)
{
    using namespace bm3_collision;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_COLLISION_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    // The caller must pass a Bm3StageUpdateContext here, though the signature takes the base type.
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    const CBm3File* f = c->pFile;
    const f32 t = c->fAgeRatio;
    if (f->GetField<u32>(m, POSITION_SRC) == 1) {
        f->GetCurve3(m, POSITION_CURVE).Evaluate(t, s + COLLIDER);
    }
    if (f->GetField<u32>(m, SIZE_SRC) == 1) {
        f->GetCurve3(m, SIZE_CURVE).Evaluate(t, s + SIZE_AT);
    }
    // Copied before the loop below overwrites the slot with this update's position.
    const f32 B[3] = {s[LAST], s[LAST + 1], s[LAST + 2]};
    f32 P[3];
    for (u32 i = 0; i < 3; ++i) {
        P[i] = c->afPosition[i] + s[SLOT_OFFSET + i];
        s[LAST + i] = P[i];
    }
    if (std::fabs(B[0]) < 1e-6f && std::fabs(B[1]) < 1e-6f && std::fabs(B[2]) < 1e-6f) {
        return;     // first update: only the position is recorded
    }
    const bool bScale = f->GetField<u32>(m, SCALE) == 1;
    const bool bRotate = f->GetField<u32>(m, ROTATE) == 1;
    // A copy, so the slot keeps the untransformed centre. Translation comes last, as rotating
    // after it would swing the translation too.
    f32 C[3] = {s[COLLIDER], s[COLLIDER + 1], s[COLLIDER + 2]};
    if (bScale) {
        Bm3MotionScale(c, C);
    }
    if (bRotate) {
        Bm3MotionRotate(c, C);
    }
    if (f->GetField<u32>(m, TRANSLATE) == 1) {
        Bm3MotionTranslate(c, C);
    }
    // The particle's x scale serves as its radius.
    const f32 r = c->afScale[0];
    const u32 uShape = f->GetField<u32>(m, SHAPE);
    Contact k;
    if (uShape == 0) {
        k = Plane(s, &s[SIDE], P, B, C, r, c, bRotate);
    } else if (uShape == 1) {
        k = Sphere(s, &s[SIDE], P, B, C, r, c, bScale);
    } else {
        k = Box(s, P, B, C, r, c, bScale);
    }
    if (k.bHit) {
        if (uShape <= 1) {
            // Mirrors the penetration at the surface.
            const f32 fPush = -2.0f * Bm3CollisionModuleDot(k.N, k.n);
            // The push adds to the offset already kept. With N (0, 1, 0) and n (0, -0.3, 0) it is
            // 0.6, so a particle at y 0.2 ends at 0.8, as far above the touching height 0.5 as it
            // was below.
            for (u32 i = 0; i < 3; ++i) {
                s[SLOT_OFFSET + i] += k.N[i] * fPush;
            }
        } else {
            // The box replaces the offset instead of adding to it. With v (0.5, 0, 0) and N (-1,
            // 0, 0), fKeep is -1 and the offset x is -0.5. A hit that matched no face has N at 0
            // and clears the offset.
            const f32 fKeep = Bm3CollisionModuleDot(k.N, k.vUnit);
            for (u32 i = 0; i < 3; ++i) {
                s[SLOT_OFFSET + i] = k.v[i] * fKeep;
            }
        }
        if (c->pfVelocitySlot != nullptr) {
            f32 afBounce[3];
            Bm3CollisionModuleVec(f, m, BOUNCE, afBounce);
            // The speed into the surface. At velocity (0, -4, 0), normal (0, 1, 0) and bounce 0.5
            // it is 4, and y gains 1.5 x 4 = 6, enough to turn -4 into 2. Bounce 0 cancels the
            // normal part, 1 reflects it.
            const f32 vn = -Bm3CollisionModuleDot(c->afVelocity, k.N);
            for (u32 i = 0; i < 3; ++i) {
                c->pfVelocitySlot[i] += k.N[i] * (1.0f + afBounce[i]) * vn;
            }
        }
    }
    // The last position includes the new offset, so the next step is tested from where the
    // particle ended up.
    for (u32 i = 0; i < 3; ++i) {
        c->afPosition[i] += s[SLOT_OFFSET + i];
        s[LAST + i] = c->afPosition[i];
    }
}
