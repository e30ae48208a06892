/*
 * Sets up and advances a particle's local position in a slot of floats found at the context's
 * cursor. An init stage fills the slot from emit offset, random draws or a curve at time 0, and
 * copies the first vector out as the start position. The matching update stage takes the same
 * slot, changes or recomputes the position, and passes the local point to the shared publish step
 * that transforms it. Each stage here moves the cursor by its slot's size, so init and update must
 * agree on that size, or the stages after them read the wrong bytes.
 */
#include "effect/stage/bm3_stage_position.h"

#include <cstring>

#include "effect/stage/bm3_stage_inherit.h"
#include "effect/stage/bm3_stage_motion.h"

namespace {

// An unchecked downcast: the caller must really pass an update context, since the step stages take
// the base type in their signature.
Bm3StageUpdateContext* Bm3StagePositionUpdate(Bm3StageContext* c)
{
    return static_cast<Bm3StageUpdateContext*>(c);
}

// Takes the slot at the cursor and moves the cursor past its uBytes.
f32* Bm3StagePositionTakeSlot(Bm3StageContext* c, u32 uBytes)
{
    // The pointer is fetched before the cursor moves; the other way round it would address the
    // next stage's slot.
    f32* s = Bm3SlotFloats(c);
    c->uCursor += uBytes;
    return s;
}

// base +- range per component; the base times k[i] (the emit direction for
// velocities and accelerations).
void DrawVec(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3], const f32* pfScale, f32 afOut[3])
{
    // Components are drawn in the order x, y, z from the shared generator, so changing the order
    // changes the values that follow. The scale touches the base only: base 2, scale 0.5 and range
    // 1 are drawn as 1 +- 1.
    for (u32 i = 0; i < 3; ++i) {
        afOut[i] = Bm3StageRandRange(c->pRandom, afBase[i] * (pfScale != nullptr ? pfScale[i] : 1.0f), afRange[i]);
    }
}

// Position (base +- range) + emit offset.
void DrawPosition(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3], f32 afOut[3])
{
    DrawVec(c, afBase, afRange, nullptr, afOut);
    for (u32 i = 0; i < 3; ++i) {
        afOut[i] += c->afEmitPos[i];
    }
}

// Reads the first three floats of the slot, so it must run once the position is final, with the
// emit offset already added.
void SetStart(Bm3StageInitContext* c, const f32* s)
{
    for (u32 i = 0; i < 3; ++i) {
        c->afStartPos[i] = s[i];
    }
}

// Publishes the velocity at s + 3 and its address.
void PublishVelocity(Bm3StageUpdateContext* u, f32* s)
{
    // The address points into the slot itself, so a write through it changes the velocity the next
    // update starts from, while afVelocity is a copy. Call this after the integrator, so that both
    // show what the integrator left.
    u->pfVelocitySlot = s + 3;
    for (u32 i = 0; i < 3; ++i) {
        u->afVelocity[i] = s[3 + i];
    }
}

// Curve value or random curve value at the curve time.
void CurveAt(const Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32* pfRange, bool bDelayed, f32 af[3])
{
    // The range pointer selects the form: null reads the plain curve, otherwise the particle's id
    // goes in with the range.
    const f32 t = Bm3StageCurveTime(c, bDelayed);
    if (pfRange != nullptr) {
        curve.EvaluateRand(t, c->uParticle, pfRange, af);
    } else {
        curve.Evaluate(t, af);
    }
}

// Recomputes the position from the curve on each update. s[0..2] receives the bare curve value,
// overwriting what init left there, and the offset in s[3..5] is added in a local. Writing the sum
// back would make the slot differ from its layout. Curve value (1, 2, 3) with offset (10, 0, 0)
// publishes (11, 2, 3).
void Bm3StagePositionSetCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32* pfRange, bool bDelayed)
{
    f32* s = Bm3StagePositionTakeSlot(c, 24);
    CurveAt(c, curve, pfRange, bDelayed, s);
    const f32 p[3] = {s[0] + s[3], s[1] + s[4], s[2] + s[5]};
    Bm3PublishPosition(c, p);
}

// Treats the curve as a velocity and accumulates it into the stored position, so the result
// depends on the steps taken so far. The second vector scales it per component: direction 1, curve
// value 2 and fDt 0.5 move that component by 1. That is the layout Bm3StageInitPosRandDir leaves,
// not the one of the curve inits.
void Bm3StagePositionAddCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32* pfRange, bool bDelayed)
{
    f32* s = Bm3StagePositionTakeSlot(c, 24);
    f32 af[3];
    CurveAt(c, curve, pfRange, bDelayed, af);
    for (u32 i = 0; i < 3; ++i) {
        s[i] += s[3 + i] * af[i] * c->fDt;
    }
    Bm3PublishPosition(c, s);
}

// Keeps the emit offset in s[3..5] for the later set stages, which have no init context to read it
// from. The curve is evaluated straight into s[0..2], so the offset can only be added afterwards.
void Bm3StagePositionInitCurve(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32* pfRange)
{
    f32* s = Bm3StagePositionTakeSlot(c, 24);
    for (u32 i = 0; i < 3; ++i) {
        s[3 + i] = c->afEmitPos[i];
    }
    if (pfRange != nullptr) {
        curve.EvaluateRand(0.0f, c->uParticle, pfRange, s);
    } else {
        curve.Evaluate(0.0f, s);
    }
    for (u32 i = 0; i < 3; ++i) {
        s[i] += s[3 + i];
    }
    SetStart(c, s);
}

}  // namespace

void Bm3PublishPosition(Bm3StageUpdateContext* c, const f32 p[3])
{
    // Stands in for a null matrix so that one formula serves both cases; a null translation counts
    // as zero below.
    static constexpr f32 IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const f32* m = c->pfParentMatrix != nullptr ? c->pfParentMatrix : IDENTITY;
    const f32* t = c->pfParentPos;
    // Every input read before the first store: the inputs never lie in the
    // context, and with them in registers the stores need no overlap checks.
    // Each read float by float straight into a register: copied into a local
    // array first, the wide stores of the copy were read back in pieces
    // across two of them, which waits for both.
    const f32 x = p[0], y = p[1], z = p[2];
    // Row vectors: x multiplies m0 to m2, y m3 to m5, z m6 to m8. With rows (0, 1, 0), (-1, 0, 0),
    // (0, 0, 1) and T (5, 0, 0), the point (1, 0, 0) becomes (5, 1, 0).
    const f32 m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8];
    const f32 t0 = t != nullptr ? t[0] : 0.0f, t1 = t != nullptr ? t[1] : 0.0f, t2 = t != nullptr ? t[2] : 0.0f;
    const f32 fX = x * m0 + y * m3 + z * m6 + t0;
    const f32 fY = x * m1 + y * m4 + z * m7 + t1;
    const f32 fZ = x * m2 + y * m5 + z * m8 + t2;
    c->afPosition[0] = fX;
    c->afPosition[1] = fY;
    c->afPosition[2] = fZ;
}

// ---- Init ----

void Bm3StageInitPosConst(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageInitContext*>(p);
    // Only the emit offset is stored, and the random generator is not touched.
    f32* s = Bm3StagePositionTakeSlot(c, 12);
    for (u32 i = 0; i < 3; ++i) {
        s[i] = c->afEmitPos[i];
    }
    SetStart(c, s);
}

void Bm3StageInitPosRand(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3])
{
    f32* s = Bm3StagePositionTakeSlot(c, 12);
    DrawPosition(c, afBase, afRange, s);
    SetStart(c, s);
}

// Position is drawn before velocity, which fixes the share of the random sequence each gets. The
// velocity base is scaled by the emit direction, its range is not.
void Bm3StageInitPosRandVel(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                            const f32 afVelBase[3], const f32 afVelRange[3])
{
    f32* s = Bm3StagePositionTakeSlot(c, 24);
    DrawPosition(c, afBase, afRange, s);
    DrawVec(c, afVelBase, afVelRange, c->afEmitDir, s + 3);
    SetStart(c, s);
}

void Bm3StageInitPosRandVelAcc(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3],
                               const f32 afVelBase[3], const f32 afVelRange[3], const f32 afAccBase[3],
                               const f32 afAccRange[3])
{
    // 36 bytes are nine floats: position at s, velocity at s + 3, acceleration at s + 6, the
    // offsets the acceleration steps use.
    f32* s = Bm3StagePositionTakeSlot(c, 36);
    DrawPosition(c, afBase, afRange, s);
    DrawVec(c, afVelBase, afVelRange, c->afEmitDir, s + 3);
    DrawVec(c, afAccBase, afAccRange, c->afEmitDir, s + 6);
    SetStart(c, s);
}

void Bm3StageInitPosCurve(Bm3StageInitContext* c, const CBm3Curve3& curve)
{
    Bm3StagePositionInitCurve(c, curve, nullptr);
}

void Bm3StageInitPosCurveRand(Bm3StageInitContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    Bm3StagePositionInitCurve(c, curve, afRange);
}

// The direction is stored as it is, without a draw, because the add-curve stages need it on each
// update and it lives in the init context.
void Bm3StageInitPosRandDir(Bm3StageInitContext* c, const f32 afBase[3], const f32 afRange[3])
{
    f32* s = Bm3StagePositionTakeSlot(c, 24);
    DrawPosition(c, afBase, afRange, s);
    for (u32 i = 0; i < 3; ++i) {
        s[3 + i] = c->afEmitDir[i];
    }
    SetStart(c, s);
}

// ---- Bm3StagePositionUpdate ----

void Bm3StageStepPos(Bm3StageContext* c)
{
    // The two arguments may be evaluated in either order: one only casts the context, the other
    // only moves the cursor.
    Bm3PublishPosition(Bm3StagePositionUpdate(c), Bm3StagePositionTakeSlot(c, 12));
}

// Integrates in place first, then publishes velocity and position from the same slot, so both
// describe the end of this step.
void Bm3StageStepPosRandVel(Bm3StageContext* c)
{
    f32* s = Bm3StagePositionTakeSlot(c, 24);
    Bm3IntegrateEuler(s, s + 3, Bm3StagePositionUpdate(c));
    PublishVelocity(Bm3StagePositionUpdate(c), s);
    Bm3PublishPosition(Bm3StagePositionUpdate(c), s);
}

// Shares the 24-byte slot of Bm3StageStepPosRandVel and differs only in the integrator; velocity
// and position are published in the first update too.
void Bm3StageStepPosRandVelAfterBirth(Bm3StageContext* c)
{
    f32* s = Bm3StagePositionTakeSlot(c, 24);
    Bm3IntegrateEulerAfterBirth(s, s + 3, Bm3StagePositionUpdate(c));
    PublishVelocity(Bm3StagePositionUpdate(c), s);
    Bm3PublishPosition(Bm3StagePositionUpdate(c), s);
}

void Bm3StageStepPosRandVelAcc(Bm3StageContext* c)
{
    f32* s = Bm3StagePositionTakeSlot(c, 36);
    // The acceleration at s + 6 is passed to the integrator but not published.
    Bm3IntegrateVerlet(s, s + 3, s + 6, Bm3StagePositionUpdate(c));
    PublishVelocity(Bm3StagePositionUpdate(c), s);
    Bm3PublishPosition(Bm3StagePositionUpdate(c), s);
}

// Uses a semi-implicit integrator where Bm3StageStepPosRandVelAcc uses Verlet, so the two can
// follow different paths from the same slot.
void Bm3StageStepPosRandVelAccAfterBirth(Bm3StageContext* c)
{
    f32* s = Bm3StagePositionTakeSlot(c, 36);
    Bm3IntegrateSemiImplicitAfterBirth(s, s + 3, s + 6, Bm3StagePositionUpdate(c));
    PublishVelocity(Bm3StagePositionUpdate(c), s);
    Bm3PublishPosition(Bm3StagePositionUpdate(c), s);
}

void Bm3StageSetPosCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve)
{
    Bm3StagePositionSetCurve(c, curve, nullptr, false);
}

void Bm3StageSetPosCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve)
{
    Bm3StagePositionSetCurve(c, curve, nullptr, true);
}

// The range here spreads the curve's position value; the emit offset is added unchanged.
void Bm3StageSetPosCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    Bm3StagePositionSetCurve(c, curve, afRange, false);
}

void Bm3StageSetPosCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afRange[3])
{
    Bm3StagePositionSetCurve(c, curve, afRange, true);
}

void Bm3StageAddPosCurve(Bm3StageUpdateContext* c, const CBm3Curve3& curve)
{
    Bm3StagePositionAddCurve(c, curve, nullptr, false);
}

void Bm3StageAddPosCurveDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve)
{
    Bm3StagePositionAddCurve(c, curve, nullptr, true);
}

// The range here spreads the velocity read from the curve, so it is scaled by the direction and
// fDt before it reaches the position.
void Bm3StageAddPosCurveRand(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afVelRange[3])
{
    Bm3StagePositionAddCurve(c, curve, afVelRange, false);
}

void Bm3StageAddPosCurveRandDelayed(Bm3StageUpdateContext* c, const CBm3Curve3& curve, const f32 afVelRange[3])
{
    Bm3StagePositionAddCurve(c, curve, afVelRange, true);
}
