/*
 * Displaces particles by the motion modules of their emitter node. An init stage fills the
 * module's slot at birth from the record and from random draws; the matching step stage reads that
 * slot on later updates, refreshes what comes from curves and shifts afPosition. Both begin with
 * Bm3EnterMotionModule, which moves the shared cursors, so the stages have to run in the order of
 * the node's modules. afPosition restarts from the base position on each update, which is why
 * offsets live in the slot. A step sees the position as the modules before it left it, so the
 * order also affects region tests, distances and Target.
 */
#include "effect/stage/bm3_motion_module.h"

#include <cmath>

#include "effect/emitter/bm3_shapes.h"

namespace {

// The cast is unchecked: only a stage that runs with an update context may call this, since an
// init context has a different layout.
Bm3StageUpdateContext* Bm3MotionModuleUpdate(Bm3StageContext* c)
{
    return static_cast<Bm3StageUpdateContext*>(c);
}

// Field readers of a module record (0 past the record).
struct Rec {
    // The stages build a Rec only after their null check on the module, so m is a real record in
    // these readers.
    const CBm3File* f;
    const Bm3MotionModule* m;
    f32 F(u32 o) const { return f->GetField<f32>(m, o); }
    u32 U(u32 o) const { return f->GetField<u32>(m, o); }
    u8 B(u32 o) const { return f->GetField<u8>(m, o); }
    void V(u32 o, f32 out[3]) const
    {
        for (u32 i = 0; i < 3; ++i) {
            out[i] = F(o + 4 * i);
        }
    }
    f32 C(u32 o, f32 t) const { return f->GetCurve(m, o).Evaluate(t); }
    void C3(u32 o, f32 t, f32 out[3]) const { f->GetCurve3(m, o).Evaluate(t, out); }
    // Constant vector or curve at t, by a source word that is "set" as given.
    void VecOrCurve(bool bCurve, u32 uConst, u32 uCurve, f32 t, f32 out[3]) const
    {
        if (bCurve) {
            C3(uCurve, t, out);
        } else {
            V(uConst, out);
        }
    }
};

bool Flag(const Rec& r, u32 o)
{
    return r.U(o) == 1;
}

f32 Bm3MotionModuleDot(const f32 a[3], const f32 b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Zero(f32* s, u32 n)
{
    for (u32 i = 0; i < n; ++i) {
        s[i] = 0.0f;
    }
}

void Copy3(f32 out[3], const f32 in[3])
{
    for (u32 i = 0; i < 3; ++i) {
        out[i] = in[i];
    }
}

// A draw uniform in +-R.
f32 DrawRange(Bm3StageContext* c, f32 fRange)
{
    // The cast needs an init context, so step stages can't draw. With R = 2 a random value of 0.25
    // gives 0.25 * 4 - 2 = -1. A range of 0 still uses up a draw, which keeps the draws after it
    // independent of the range.
    return Bm3RandFloat(static_cast<Bm3StageInitContext*>(c)->pRandom) * (2.0f * fRange) - fRange;
}

bool ZeroStep(const Bm3StageUpdateContext* u)
{
    // A context with no frame counts as an ordinary step.
    return u->pFrame != nullptr && u->pFrame->uZeroStep != 0;
}

// Radius by mode: 0 none, 1 the constant, else the curve at t.
f32 RadiusByMode(const Rec& r, u32 uMode, u32 uConst, u32 uCurve, f32 t)
{
    return uMode == 0 ? 0.0f : (uMode == 1 ? r.F(uConst) : r.C(uCurve, t));
}

// The position of this Target module among the node's mesh-shape Target
// modules, enabled or not: the index of its model in the instance's table.
u32 MeshTargetIndex(const Bm3StageContext* c, u32 uChild)
{
    u32 n = 0;
    // Stops before uChild, so the module doesn't count itself. For the children Gravity, mesh
    // Target, box Target, mesh Target, the last one (uChild = 3) gets index 1.
    for (u32 i = 0; i < uChild; ++i) {
        const Bm3FileNode* p = c->pFile->GetChild(c->pNode, i);
        if (p != nullptr && p->uType == static_cast<u32>(Bm3MotionModuleType::Target) &&
            c->pFile->GetField<u32>(p, BM3_TARGET_SHAPE) == BM3_TARGET_SHAPE_MESH) {
            ++n;
        }
    }
    return n;
}

}  // namespace

// ---- Shared ----

void Bm3QuatRotate(const f32 q[4], const f32 v[3], f32 out[3])
{
    // The inputs are copied before out is written, which is what lets Bm3MotionRotate turn a
    // vector in place. The signs of the w terms set the sense of the turn: a quarter turn q = (0,
    // 0, 0.7071, 0.7071) takes (1, 0, 0) to (0, -1, 0), the opposite sense to a positive angle in
    // Bm3EulerRotateXYZ.
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    const f32 vx = v[0], vy = v[1], vz = v[2];
    out[0] = (1.0f - 2.0f * (y * y + z * z)) * vx + 2.0f * (x * y + w * z) * vy + 2.0f * (x * z - w * y) * vz;
    out[1] = 2.0f * (x * y - w * z) * vx + (1.0f - 2.0f * (x * x + z * z)) * vy + 2.0f * (y * z + w * x) * vz;
    out[2] = 2.0f * (x * z + w * y) * vx + 2.0f * (y * z - w * x) * vy + (1.0f - 2.0f * (x * x + y * y)) * vz;
}

void Bm3EulerRotateXYZ(const f32 a[3], const f32 v[3], f32 out[3])
{
    f32 x = v[0], y = v[1], z = v[2];
    // About X.
    f32 c = std::cos(a[0]), s = std::sin(a[0]);
    // t holds the new component until the old one has been used for the second line of the turn;
    // writing y directly would spoil z. The turns about Y and Z do the same, each working on the
    // result of the turn before.
    f32 t = c * y - s * z;
    z = s * y + c * z;
    y = t;
    // About Y.
    c = std::cos(a[1]);
    s = std::sin(a[1]);
    t = c * x + s * z;
    z = -s * x + c * z;
    x = t;
    // About Z.
    c = std::cos(a[2]);
    s = std::sin(a[2]);
    t = c * x - s * y;
    y = s * x + c * y;
    x = t;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

const Bm3MotionModule* Bm3EnterMotionModule(Bm3StageContext* c, u32 uSlotBytes, f32** ppfSlot)
{
    const Bm3MotionModule* m = Bm3StepMotionModule(c);
    *ppfSlot = Bm3SlotFloats(c);
    // The slot cursor moves even when no record was found, so the next stage still lands on its
    // own slot. The slot pointer has to be taken before this line, while the cursor is still at
    // this module's slot.
    c->uCursor += uSlotBytes;
    return m;
}

void Bm3MotionRotate(const Bm3StageUpdateContext* c, f32 v[3])
{
    // No parent rotation means no turn. The scale and translate helpers treat their null pointers
    // in the same way.
    if (c->pfParentRot != nullptr) {
        Bm3QuatRotate(c->pfParentRot, v, v);
    }
}

void Bm3MotionScale(const Bm3StageUpdateContext* c, f32 v[3])
{
    if (c->pfParentScale != nullptr) {
        for (u32 i = 0; i < 3; ++i) {
            v[i] *= c->pfParentScale[i];
        }
    }
}

void Bm3MotionTranslate(const Bm3StageUpdateContext* c, f32 v[3])
{
    if (c->pfParentPos != nullptr) {
        for (u32 i = 0; i < 3; ++i) {
            v[i] += c->pfParentPos[i];
        }
    }
}

f32 Bm3MotionScaleX(const Bm3StageUpdateContext* c)
{
    // Radii are single lengths, so they follow the x scale alone, even under a parent whose scale
    // differs by axis.
    return c->pfParentScale != nullptr ? c->pfParentScale[0] : 1.0f;
}

void Bm3Normalise(f32 v[3])
{
    const f32 d = Bm3MotionModuleDot(v, v);
    // A zero vector stays zero instead of being divided by its length. Callers rely on this: a
    // missing axis or a zero distance then gives no direction.
    if (d > 0.0f) {
        const f32 k = 1.0f / std::sqrt(d);
        for (u32 i = 0; i < 3; ++i) {
            v[i] *= k;
        }
    }
}

// ---- Gravity ----

void Bm3StageInitGravity(Bm3StageContext* c)
{
    using namespace bm3_gravity;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(c, BM3_GRAVITY_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    const Rec r{c->pFile, m};
    Zero(s, 8);
    // A constant strength is stored only here; the step stage doesn't read it again unless it
    // accumulates. In accumulate mode s[6] is the distance covered so far and has to start at 0.
    if (r.U(STRENGTH_SRC) == 0 && r.B(ACCUMULATE) == 0) {
        s[6] = r.F(STRENGTH);
    }
    r.VecOrCurve(r.U(DIR_SRC) != 0, DIR, DIR_CURVE, 0.0f, s + 3);
    Bm3Normalise(s + 3);
}

void Bm3StageStepGravity(Bm3StageContext* p)
{
    using namespace bm3_gravity;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_GRAVITY_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    Bm3StageUpdateContext* c = Bm3MotionModuleUpdate(p);
    const Rec r{c->pFile, m};
    if (r.U(DIR_SRC) == 1) {
        r.C3(DIR_CURVE, c->fAgeRatio, s + 3);
        Bm3Normalise(s + 3);
    }
    // The offset is rebuilt from direction and magnitude on each update, not summed up. When the
    // parent turns, the whole offset so far swings with it. Scaling comes after the turn, so it
    // acts along the outer axes.
    Copy3(s, s + 3);
    if (Flag(r, ROTATE)) {
        Bm3MotionRotate(c, s);
    }
    if (Flag(r, SCALE)) {
        Bm3MotionScale(c, s);
    }
    f32 fMagnitude = 0.0f;
    if (r.B(ACCUMULATE) != 0) {
        if (r.U(STRENGTH_SRC) != 0) {
            // Here s[7] is a speed and s[6] the distance. The speed is added whole on each update,
            // without another factor of fDt: strength 10 at fDt 0.1 gives speeds 1, 2, 3 and
            // distances 1, 3, 6. Even an update of no length would therefore add distance, and the
            // constant branch below holds both values still when uZeroStep is set.
            s[7] += r.C(STRENGTH_CURVE, c->fAgeRatio) * c->fDt;
            s[6] += s[7];
        } else if (!ZeroStep(c)) {
            s[7] += r.F(STRENGTH) * c->fDt;
            s[6] += s[7];
        }
        fMagnitude = s[6];
    } else {
        // Here s[7] is the time since birth, and the distance is strength times time squared, with
        // no factor of a half: strength 5 after a time of 2 gives 20. A strength curve thus
        // applies its present value to the whole time so far.
        s[7] += c->fDt;
        if (r.U(STRENGTH_SRC) == 1) {
            s[6] = r.C(STRENGTH_CURVE, c->fAgeRatio);
        }
        fMagnitude = s[6] * s[7] * s[7];
    }
    for (u32 i = 0; i < 3; ++i) {
        s[i] *= fMagnitude;
        c->afPosition[i] += s[i];
    }
}

// ---- Wind ----

void Bm3StageInitWind(Bm3StageContext* c)
{
    using namespace bm3_wind;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(c, BM3_WIND_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    const Rec r{c->pFile, m};
    Zero(s, 17);
    if (r.U(STRENGTH_SRC) != 0) {
        // The random part is drawn once per particle and kept in s[16], because the step stage
        // replaces s[15] by this part plus the curve. The constant branch can store just the sum,
        // as nothing recomputes it.
        s[16] = DrawRange(c, r.F(STRENGTH_RANGE));
        s[15] = s[16] + r.C(STRENGTH_CURVE, 0.0f);
    } else {
        s[15] = r.F(STRENGTH) + DrawRange(c, r.F(STRENGTH_RANGE));
    }
    r.VecOrCurve(r.U(DIR_SRC) != 0, DIR, DIR_CURVE, 0.0f, s + 6);
    const u32 uRegion = r.U(REGION);
    if (uRegion == 1) {
        r.V(HALF, s + 9);
    } else if (uRegion == 2) {
        r.C3(HALF_CURVE, 0.0f, s + 9);
    }
    r.VecOrCurve(r.U(CENTRE_SRC) != 0, CENTRE, CENTRE_CURVE, 0.0f, s + 12);
}

void Bm3StageStepWind(Bm3StageContext* p)
{
    using namespace bm3_wind;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_WIND_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    Bm3StageUpdateContext* c = Bm3MotionModuleUpdate(p);
    const Rec r{c->pFile, m};
    const f32 t = c->fAgeRatio;
    if (r.U(STRENGTH_SRC) == 1) {
        s[15] = s[16] + r.C(STRENGTH_CURVE, t);
    }
    if (r.U(DIR_SRC) == 1) {
        r.C3(DIR_CURVE, t, s + 6);
        Bm3Normalise(s + 6);
    }
    const u32 uRegion = r.U(REGION);
    if (uRegion == 2) {
        r.C3(HALF_CURVE, t, s + 9);
    }
    if (r.U(CENTRE_SRC) == 1) {
        r.C3(CENTRE_CURVE, t, s + 12);
    }
    f32 C[3], O[3], E[3];
    // Work on copies: the slot keeps the values without the parent's transform. Writing the
    // transformed ones back would apply scale and rotation again on each update.
    Copy3(C, s + 12);
    Copy3(O, s);
    Copy3(E, s + 9);
    if (Flag(r, SCALE)) {
        Bm3MotionScale(c, C);
        Bm3MotionScale(c, O);
        // The half-extents are scaled but not rotated below, so the region stays a box along the
        // outer axes while its centre turns with the parent.
        Bm3MotionScale(c, E);
    }
    if (Flag(r, ROTATE)) {
        Bm3MotionRotate(c, C);
        Bm3MotionRotate(c, O);
    }
    if (Flag(r, TRANSLATE)) {
        Bm3MotionTranslate(c, C);
    }
    // Region 0 has no bounds, so the wind blows everywhere.
    bool bInside = uRegion == 0;
    if (!bInside) {
        bInside = true;
        for (u32 i = 0; i < 3; ++i) {
            // afPosition doesn't yet hold this module's own displacement, so it is added to test
            // the place where the particle really is. Points on the faces of the box count as
            // inside.
            const f32 q = c->afPosition[i] + O[i];
            bInside = bInside && C[i] - E[i] <= q && q <= C[i] + E[i];
        }
    }
    if (bInside) {
        f32 A[3];
        Copy3(A, s + 6);
        if (Flag(r, ROTATE)) {
            Bm3MotionRotate(c, A);
            // Normalise before scaling: the other way round, the parent's scale would be lost and
            // would no longer change the strength of the push.
            Bm3Normalise(A);
        }
        if (Flag(r, SCALE)) {
            Bm3MotionScale(c, A);
        }
        f32 k = s[15];
        if (r.B(BY_SIZE) != 0) {
            // A particle of no size takes no push (not an infinite one).
            const f32 fSize = c->afScale[0];
            k = std::fabs(fSize) < 1e-6f ? 0.0f : k / fSize;
        }
        for (u32 i = 0; i < 3; ++i) {
            s[3 + i] += A[i] * k * c->fDt;
        }
    }
    // This runs outside the region too: a particle that has left the wind gains no more velocity
    // but coasts on with what it has. Velocity is updated before the offset, so a push of 10 along
    // an axis at fDt 0.1 gives velocity 1 and offset 0.1, then 2 and 0.3.
    for (u32 i = 0; i < 3; ++i) {
        s[i] += s[3 + i] * c->fDt;
        c->afPosition[i] += s[i];
    }
}

// ---- Vortex ----

void Bm3StageInitVortex(Bm3StageContext* c)
{
    using namespace bm3_vortex;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(c, BM3_VORTEX_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    const Rec r{c->pFile, m};
    // Floats 13 and 14 are left out because the next two lines set them. The random part of the
    // speed is drawn for both speed sources, as the step stage adds it in either case.
    Zero(s, 13);
    s[13] = DrawRange(c, r.F(SPEED_RANGE));
    s[14] = RadiusByMode(r, r.U(RADIUS_MODE), RADIUS, RADIUS_CURVE, 0.0f);
    r.VecOrCurve(r.U(CENTRE_SRC) != 0, CENTRE, CENTRE_CURVE, 0.0f, s + 6);
    r.VecOrCurve(r.U(AXIS_SRC) != 0, AXIS, AXIS_CURVE, 0.0f, s + 9);
    Bm3Normalise(s + 9);
}

void Bm3StageStepVortex(Bm3StageContext* p)
{
    using namespace bm3_vortex;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_VORTEX_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    Bm3StageUpdateContext* c = Bm3MotionModuleUpdate(p);
    const Rec r{c->pFile, m};
    const f32 t = c->fAgeRatio;
    const u32 uRadiusMode = r.U(RADIUS_MODE);
    if (uRadiusMode == 2) {
        s[14] = r.C(RADIUS_CURVE, t);
    }
    if (r.U(CENTRE_SRC) == 1) {
        r.C3(CENTRE_CURVE, t, s + 6);
    }
    const f32 fBase = r.U(SPEED_SRC) != 0 ? r.C(SPEED_CURVE, t) : r.F(SPEED);
    // Without ACCUMULATE the speed is computed afresh; with it, the full speed is added to the
    // last one on each update. A speed of 2 with a random part of 0.5 then runs 2.5, 5, 7.5,
    // whatever the length of the steps.
    s[12] = s[13] + fBase + (r.B(ACCUMULATE) != 0 ? s[12] : 0.0f);
    if (r.U(AXIS_SRC) == 1) {
        r.C3(AXIS_CURVE, t, s + 9);
    }
    f32 C[3], A[3];
    Copy3(C, s + 6);
    Copy3(A, s + 9);
    f32 rho = s[14];
    if (Flag(r, SCALE)) {
        Bm3MotionScale(c, C);
        rho *= Bm3MotionScaleX(c);
    }
    if (Flag(r, ROTATE)) {
        Bm3MotionRotate(c, C);
        Bm3MotionRotate(c, A);
        Bm3Normalise(A);
    }
    if (Flag(r, TRANSLATE)) {
        Bm3MotionTranslate(c, C);
    }
    f32 P[3], D[3];
    for (u32 i = 0; i < 3; ++i) {
        // P is the present place including this module's own offset, and D leads to it from the
        // centre.
        P[i] = c->afPosition[i] + s[i];
        D[i] = P[i] - C[i];
    }
    // The axis is tested before it divides, and a squared distance that
    // rounding left below 0 counts as 0 (on the axis), never as a root of a
    // negative number.
    // Without an axis the particle keeps drifting by its last step.
    const bool bNoAxis = std::fabs(A[0]) < 1e-6f && std::fabs(A[1]) < 1e-6f && std::fabs(A[2]) < 1e-6f;
    f32 r2 = 0.0f;
    if (!bNoAxis) {
        const f32 da = Bm3MotionModuleDot(D, A);
        // Pythagoras: the squared length of D less its part along the axis. Dividing by the axis's
        // own squared length makes this hold for an axis that isn't of length 1. D = (3, 4, 0) and
        // A = (0, 1, 0) give 25 - 16 = 9, a distance of 3.
        r2 = Bm3MotionModuleDot(D, D) - da * da / Bm3MotionModuleDot(A, A);
        if (r2 < 0.0f) {
            r2 = 0.0f;
        }
        if (std::fabs(r2) < 1e-6f) {
            return;     // on the axis: not moved this frame
        }
    }
    // Radius mode 0 sets no limit; otherwise the edge itself already counts as outside. Outside,
    // s[3..5] keep the last step, so the particle drifts on in a straight line. Comparing squares
    // leaves the root to the branch that needs it.
    if (!bNoAxis && !(uRadiusMode != 0 && rho * rho <= r2)) {
        f32 w = s[12];
        const f32 k = r.F(DIVISOR);
        if (std::fabs(k) >= 1e-6f) {
            // With a divisor the turn slows with distance: speed 6 at distance 3 with divisor 1
            // gives 2 radians per unit of time, so the speed along the circle stays 6. With a
            // divisor near 0 the speed is itself the angular speed.
            w = w / (std::sqrt(r2) * k);
        }
        f32 theta = w * c->fDt;
        if (r.B(BY_SIZE) != 0) {
            const f32 fSize = c->afScale[0];
            theta = std::fabs(fSize) < 1e-6f ? 0.0f : w / fSize * c->fDt;
        }
        const f32 co = std::cos(theta), si = std::sin(theta), tc = 1.0f - co;
        const f32 ax = A[0], ay = A[1], az = A[2];
        // Rotation matrix about the axis A by theta, row by row for column vectors. For A = (0, 0,
        // 1) and a quarter turn, D = (1, 0, 0) goes to (0, 1, 0).
        const f32 R[9] = {tc * ax * ax + co,      tc * ax * ay - si * az, tc * ax * az + si * ay,
                          tc * ax * ay + si * az, tc * ay * ay + co,      tc * ay * az - si * ax,
                          tc * ax * az - si * ay, tc * ay * az + si * ax, tc * az * az + co};
        for (u32 i = 0; i < 3; ++i) {
            const f32 d = R[3 * i] * D[0] + R[3 * i + 1] * D[1] + R[3 * i + 2] * D[2];
            // The step is the straight line from the present place to the turned one. It replaces
            // the last step and is added to the offset once, below.
            s[3 + i] = C[i] + d - P[i];
        }
        if (r.B(ACCUMULATE) != 0) {
            // In this mode the line gives only the direction, and the angle serves as the length
            // of the step.
            Bm3Normalise(s + 3);
            for (u32 i = 0; i < 3; ++i) {
                s[3 + i] *= theta;
            }
        }
        if (Flag(r, SCALE)) {
            Bm3MotionScale(c, s + 3);
        }
    }
    for (u32 i = 0; i < 3; ++i) {
        // No factor of fDt here, since theta already contains it.
        s[i] += s[3 + i];
        c->afPosition[i] += s[i];
    }
}

// ---- PointForce ----

void Bm3StageInitPointForce(Bm3StageContext* c)
{
    using namespace bm3_point_force;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(c, BM3_POINT_FORCE_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    const Rec r{c->pFile, m};
    // Clears only offset and velocity; the lines below set the other five floats. The strength
    // stored at birth is the start of a running sum, not a value that the step stage replaces.
    Zero(s, 6);
    s[9] = r.U(STRENGTH_SRC) != 0 ? r.C(STRENGTH_CURVE, 0.0f) : r.F(STRENGTH);
    r.VecOrCurve(r.U(POINT_SRC) != 0, POINT, POINT_CURVE, 0.0f, s + 6);
    s[10] = RadiusByMode(r, r.U(RADIUS_MODE), RADIUS, RADIUS_CURVE, 0.0f);
}

void Bm3StageStepPointForce(Bm3StageContext* p)
{
    using namespace bm3_point_force;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_POINT_FORCE_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    Bm3StageUpdateContext* c = Bm3MotionModuleUpdate(p);
    const Rec r{c->pFile, m};
    const f32 t = c->fAgeRatio;
    // The strength grows over the particle's life: a constant 4 at fDt 0.1 starts at 4 and goes to
    // 4.4, then 4.8.
    s[9] += (r.U(STRENGTH_SRC) != 0 ? r.C(STRENGTH_CURVE, t) : r.F(STRENGTH)) * c->fDt;
    if (r.U(POINT_SRC) == 1) {
        r.C3(POINT_CURVE, t, s + 6);
    }
    const u32 uRadiusMode = r.U(RADIUS_MODE);
    if (uRadiusMode == 2) {
        s[10] = r.C(RADIUS_CURVE, t);
    }
    f32 Q[3];
    Copy3(Q, s + 6);
    f32 rho = s[10];
    if (Flag(r, SCALE)) {
        Bm3MotionScale(c, Q);
        rho *= Bm3MotionScaleX(c);
    }
    if (Flag(r, TRANSLATE)) {
        Bm3MotionTranslate(c, Q);
    }
    f32 D[3];
    for (u32 i = 0; i < 3; ++i) {
        // D points from the force's point to the particle, so a positive strength pushes away and
        // a negative one pulls in.
        D[i] = c->afPosition[i] + s[i] - Q[i];
    }
    const f32 d = std::sqrt(Bm3MotionModuleDot(D, D));
    // Outside the radius neither velocity nor offset changes. Unlike in Wind, the particle doesn't
    // coast: it keeps the offset gained so far, which is added at the end.
    if (!(uRadiusMode != 0 && rho <= d)) {
        f32 f = s[9];
        const f32 k = r.F(DIVISOR);
        if (d >= 1e-6f && std::fabs(k) >= 1e-6f) {
            // The force falls off with distance: strength 6, divisor 2 and distance 3 give 1. A
            // distance or divisor near 0 leaves the strength undivided.
            f = f / (k * d);
        }
        // Limits the force to the distance and keeps its sign: at distance 2, a force of -5
        // becomes -2. In mode 0, with no scaling and fDt up to 1, a pull then can't carry the
        // particle past the point. At distance 0 the force is 0.
        if (std::fabs(f) > d) {
            f = f < 0.0f ? -d : d;
        }
        f32 A[3];
        Copy3(A, D);
        Bm3Normalise(A);
        for (u32 i = 0; i < 3; ++i) {
            A[i] *= f;
        }
        if (Flag(r, SCALE)) {
            Bm3MotionScale(c, A);
        }
        const u32 uMode = r.U(INTEGRATION);
        for (u32 i = 0; i < 3; ++i) {
            // Mode 0 takes the force as a velocity, mode 1 as an acceleration summed in s[3..5].
            // With other modes the offset stays as it is.
            if (uMode == 0) {
                s[i] += A[i] * c->fDt;
            } else if (uMode == 1) {
                s[3 + i] += A[i] * c->fDt;
                s[i] += s[3 + i] * c->fDt;
            }
        }
    }
    for (u32 i = 0; i < 3; ++i) {
        c->afPosition[i] += s[i];
    }
}

// ---- Drag ----

void Bm3StageInitDrag(Bm3StageContext* c)
{
    using namespace bm3_drag;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(c, BM3_DRAG_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    const Rec r{c->pFile, m};
    Zero(s, 6);
    // The constant source starts the factor at RATE itself, and the step stage then uses the same
    // field as the rate of approach to 1.
    s[6] = r.U(FACTOR_SRC) != 0 ? r.C(FACTOR_CURVE, 0.0f) : r.F(RATE);
}

void Bm3StageStepDrag(Bm3StageContext* p)
{
    using namespace bm3_drag;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_DRAG_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    Bm3StageUpdateContext* c = Bm3MotionModuleUpdate(p);
    const Rec r{c->pFile, m};
    if (r.U(FACTOR_SRC) != 0) {
        s[6] += c->fDt * r.C(FACTOR_CURVE, c->fAgeRatio);
    } else {
        // Closes a share of the gap to 1 on each update: rate 0.5 at fDt 0.1 takes the factor from
        // 0.5 to 0.525 and then to 0.54875. The curve source instead sums the curve over time.
        s[6] += (1.0f - s[6]) * r.F(RATE) * c->fDt;
    }
    // At 1 the whole motion of afVelocity over the step is taken away; a larger factor would push
    // the particle backwards.
    if (s[6] > 1.0f) {
        s[6] = 1.0f;
    }
    f32 V[3];
    for (u32 i = 0; i < 3; ++i) {
        V[i] = c->afVelocity[i] * (c->fDt * s[6]);
    }
    if (Flag(r, SCALE)) {
        Bm3MotionScale(c, V);
    }
    for (u32 i = 0; i < 3; ++i) {
        s[3 + i] += V[i];
    }
    f32 W[3];
    Copy3(W, s + 3);
    // The sum is kept unrotated and a copy is turned, so the whole removal follows the parent's
    // present rotation. No flag is asked here: a parent rotation is applied whenever there is one.
    // Scale, in contrast, is fixed into the sum step by step.
    Bm3MotionRotate(c, W);
    for (u32 i = 0; i < 3; ++i) {
        c->afPosition[i] -= W[i];
    }
}

// ---- Target ----

void Bm3StageInitTarget(Bm3StageContext* p)
{
    using namespace bm3_target;
    // Must be read before Bm3EnterMotionModule, which moves the module cursor on; MeshTargetIndex
    // needs this module's own place.
    const u32 uChild = p->uModule;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_TARGET_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    auto* c = static_cast<Bm3StageInitContext*>(p);
    const Rec r{c->pFile, m};
    // Clears the whole slot, so the shape point stays at the origin for an unlisted shape, a
    // missing model table or an index past its end.
    Zero(s, 9);
    f32 afSize[3], afAngles[3];
    r.V(SIZE, afSize);
    r.V(ROTATION, afAngles);
    f32* pt = s + 6;
    switch (r.U(SHAPE)) {
    case 1:
        Bm3ShapeBox(pt, r.F(INNER), afSize, c->pRandom);
        Bm3EulerRotateXYZ(afAngles, pt, pt);
        break;
    case 2:
        Bm3ShapeSphereSector(pt, r.F(INNER), afSize, r.F(FIRST_A), r.F(FIRST_B), r.F(SECOND_A), r.F(SECOND_B),
                             c->pRandom);
        Bm3EulerRotateXYZ(afAngles, pt, pt);
        break;
    case 3:
        Bm3ShapeCylinderSector(pt, r.F(INNER), afSize, r.F(FIRST_A), r.F(FIRST_B), c->pRandom);
        Bm3EulerRotateXYZ(afAngles, pt, pt);
        break;
    case BM3_TARGET_SHAPE_MESH:
        if (c->ppTargetModels != nullptr) {
            // The model of this module's own place among the mesh targets,
            // whatever the modules before it are or do.
            const u32 uIndex = MeshTargetIndex(c, uChild);
            ++c->uTargetModelIndex;
            if (uIndex < c->uTargetModelCount) {
                f32 afScale[3], afNormal[3];
                r.V(MESH_SCALE, afScale);
                Bm3ShapeMeshSurface(pt, afNormal, c->ppTargetModels[uIndex], afScale, c->pRandom);
            }
        }
        break;
    default:
        break;
    }
    const u32 uMode = r.U(MODE);
    if (uMode == 0) {
        r.V(OFFSET, s + 3);
    } else if (uMode == 1) {
        r.C3(OFFSET_CURVE, 0.0f, s + 3);
    }
    // Modes 0 and 1 start with offset plus shape point. Mode 2 takes its target from the frame, so
    // its target floats stay 0 until the first step.
    if (uMode <= 1) {
        for (u32 i = 0; i < 3; ++i) {
            s[3 + i] += pt[i];
        }
    }
}

void Bm3StageStepTarget(Bm3StageContext* p)
{
    using namespace bm3_target;
    f32* s = nullptr;
    const Bm3MotionModule* m = Bm3EnterMotionModule(p, BM3_TARGET_SLOT, &s);
    if (m == nullptr) {
        return;
    }
    Bm3StageUpdateContext* c = Bm3MotionModuleUpdate(p);
    const Rec r{c->pFile, m};
    const f32 t = c->fAgeRatio;
    const u32 uMode = r.U(MODE);
    if (uMode == 1) {
        r.C3(OFFSET_CURVE, t, s + 3);
    } else if (uMode == 2) {
        Copy3(s + 3, c->afFrameTarget);
    }
    // These two modes have just overwritten the target, so the shape point is added again. Mode 0
    // still holds the sum made at birth, and adding here would shift its target further on each
    // update.
    if (uMode == 1 || uMode == 2) {
        for (u32 i = 0; i < 3; ++i) {
            s[3 + i] += s[6 + i];
        }
    }
    const f32 fStart = r.F(START), fEnd = r.F(END);
    if (t < fStart) {
        return;
    }
    f32 T[3];
    Copy3(T, s + 3);
    // The frame's target in mode 2 is used as it comes, without the parent's transform.
    if (uMode != 2) {
        if (Flag(r, SCALE)) {
            Bm3MotionScale(c, T);
        }
        if (Flag(r, ROTATE)) {
            Bm3MotionRotate(c, T);
        }
        if (Flag(r, TRANSLATE)) {
            Bm3MotionTranslate(c, T);
        }
    }
    // With an end not after the start the whole move is made from the start on.
    const f32 fShare = fEnd > fStart && t <= fEnd ? (t - fStart) / (fEnd - fStart) : 1.0f;
    // The move is a share of the gap between the position the earlier modules left and the target.
    // Start 0.2, end 0.6 and age ratio 0.3 give a share of 0.25, so 10 moves towards 20 as far as
    // 12.5. From the end on the share is 1 and the particle sits on the target, whatever modules
    // before this one did; later modules still add to it.
    for (u32 i = 0; i < 3; ++i) {
        s[i] = (T[i] - c->afPosition[i]) * fShare;
        c->afPosition[i] += s[i];
    }
}

// ---- Draw stages ----

void Bm3StageSkipGravity(Bm3StageContext* c) { c->uCursor += BM3_GRAVITY_SLOT; }
// The sizes must be the ones the init and step stages use; a different size would make the stages
// after it in the draw list read from the wrong place in the particle's data.
void Bm3StageSkipWind(Bm3StageContext* c) { c->uCursor += BM3_WIND_SLOT; }
void Bm3StageSkipVortex(Bm3StageContext* c) { c->uCursor += BM3_VORTEX_SLOT; }
void Bm3StageSkipPointForce(Bm3StageContext* c) { c->uCursor += BM3_POINT_FORCE_SLOT; }
void Bm3StageSkipDrag(Bm3StageContext* c) { c->uCursor += BM3_DRAG_SLOT; }
void Bm3StageSkipCollision(Bm3StageContext* c) { c->uCursor += BM3_COLLISION_SLOT; }
void Bm3StageSkipTarget(Bm3StageContext* c) { c->uCursor += BM3_TARGET_SLOT; }
