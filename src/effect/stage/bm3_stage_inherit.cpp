/*
 * Decides, per mode, whether a particle follows its parent's position, scale and rotation, keeps
 * the values from its birth, or ignores them. Init stages copy the kept emitter values into the
 * particle's slot, update stages point the parent pointers at those copies and build the matrix,
 * and draw stages repeat the walk and reuse the stored matrix. All three must step through the
 * slot in the same order: position, scale, rotation, matrix. The table at the end lists the stages
 * and slot size by mode number. The integration helpers in between are independent of the slot
 * layout.
 */
#include "effect/stage/bm3_stage_inherit.h"

namespace {

// Also serves as the neutral position through its first three floats. As a rotation it acts as
// identity in Bm3BuildParticleMatrix, because every product term is 0 and only the scale diagonal
// remains.
constexpr f32 ZERO_QUAT[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 ONE_SCALE[3] = {1.0f, 1.0f, 1.0f};

// The three choices of a mode.
template <u32 M>
struct Mode {
    // The mode number packs the three choices as base-3 digits, rotation lowest. Mode 14 gives R =
    // 2, S = 1, T = 1: no rotation, kept scale, kept position.
    static constexpr u32 R = M % 3;         // 0 follow, 1 keep, 2 none
    static constexpr u32 S = (M / 3) % 3;
    static constexpr u32 T = M / 9;         // 0 follow, 1 keep
    // A kept rotation or scale needs a matrix of the particle's own. In the other modes
    // pfParentMatrix is left as the context holds it.
    static constexpr bool MATRIX = R == 1 || S == 1;
    // Must equal the distance the stages move the cursor. Mode 14 takes 12 + 12 + 36 = 60 bytes;
    // mode 13, which keeps everything, takes 76.
    static constexpr u32 BYTES = (T == 1 ? 12 : 0) + (S == 1 ? 12 : 0) + (R == 1 ? 16 : 0) + (MATRIX ? 36 : 0);
};

// A null source is replaced by the neutral values, so the slot is filled either way.
void Copy(f32* pfOut, const f32* pfIn, const f32* pfNeutral, u32 n)
{
    for (u32 i = 0; i < n; ++i) {
        pfOut[i] = pfIn != nullptr ? pfIn[i] : pfNeutral[i];
    }
}

// Copies values rather than pointers, so later movement of the emitter does not reach the kept
// fields. Each block advances the cursor only for a field the mode stores.
template <u32 M>
void InitInherit(Bm3StageContext* p)
{
    using K = Mode<M>;
    auto* c = static_cast<Bm3StageInitContext*>(p);
    if (K::T == 1) {
        Copy(Bm3SlotFloats(c), c->pfEmitterPos, ZERO_QUAT, 3);
        c->uCursor += 12;
    }
    if (K::S == 1) {
        Copy(Bm3SlotFloats(c), c->pfEmitterScale, ONE_SCALE, 3);
        c->uCursor += 12;
    }
    if (K::R == 1) {
        Copy(Bm3SlotFloats(c), c->pfEmitterRot, ZERO_QUAT, 4);
        c->uCursor += 16;
    }
    if (K::MATRIX) {
        // The space is skipped without being written, so the matrix must not be read before the
        // first update stage has run for this particle.
        c->uCursor += 36;       // the update stage fills it
    }
}

// The walk shared by the update and draw stages: repoints the four parent
// pointers of a context; the update form also builds the matrix.
template <u32 M, bool UPDATE, class C>
void Repoint(C* c, const f32* pfNoScale)
{
    using K = Mode<M>;
    // The pointers lead into the current particle's slot, so the walk has to be repeated for each
    // particle. A follow choice leaves its pointer as it was.
    if (K::T == 1) {
        c->pfParentPos = Bm3SlotFloats(c);
        c->uCursor += 12;
    }
    if (K::S == 1) {
        c->pfParentScale = Bm3SlotFloats(c);
        c->uCursor += 12;
    }
    if (K::R == 1) {
        c->pfParentRot = Bm3SlotFloats(c);
        c->uCursor += 16;
    }
    // The two "none" cases store nothing and leave the cursor alone. They have to come before the
    // matrix block, which reads both pointers: mode 5 combines the context's no-rotation value
    // with the kept scale.
    if (K::R == 2) {
        c->pfParentRot = c->pfNoRotation;
    }
    if (K::S == 2) {
        c->pfParentScale = pfNoScale;
    }
    if (K::MATRIX) {
        f32* pfMatrix = Bm3SlotFloats(c);
        // In the draw form the slot already holds the matrix from the last update, so it is only
        // published, not rebuilt.
        if (UPDATE) {
            Bm3BuildParticleMatrix(c->pfParentRot != nullptr ? c->pfParentRot : ZERO_QUAT,
                                   c->pfParentScale != nullptr ? c->pfParentScale : ONE_SCALE, pfMatrix);
        }
        c->pfParentMatrix = pfMatrix;
        c->uCursor += 36;
    }
}

// The neutral scale for modes that ignore the parent's scale is the context's frame scale here;
// the draw form uses the target scale instead.
template <u32 M>
void SetInherit(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    Repoint<M, true>(c, c->afFrameScale);
}

// Must move the cursor by the same amount as the update form, or the stages after it would read
// the wrong slot bytes.
template <u32 M>
void ApplyInherit(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageDrawContext*>(p);
    Repoint<M, false>(c, c->pfTargetScale);
}

}  // namespace

// Row i is multiplied by s[i]; the quaternion is taken as unit length and is not normalised here.
// For q = (0, 0, 0.707, 0.707) and s = (2, 1, 1) the rows come out as about (0, -2, 0), (1, 0, 0)
// and (0, 0, 1).
void Bm3BuildParticleMatrix(const f32 q[4], const f32 s[3], f32 m[9])
{
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    m[0] = s[0] * (1.0f - 2.0f * (y * y + z * z));
    m[1] = 2.0f * s[0] * (x * y - w * z);
    m[2] = 2.0f * s[0] * (x * z + w * y);
    m[3] = 2.0f * s[1] * (x * y + w * z);
    m[4] = s[1] * (1.0f - 2.0f * (x * x + z * z));
    m[5] = 2.0f * s[1] * (y * z - w * x);
    m[6] = 2.0f * s[2] * (x * z - w * y);
    m[7] = 2.0f * s[2] * (y * z + w * x);
    m[8] = s[2] * (1.0f - 2.0f * (x * x + y * y));
}

// The rate r stays constant over the step, so v changes by r times the frame time.
void Bm3IntegrateEuler(f32 v[3], const f32 r[3], const Bm3StageUpdateContext* c)
{
    for (u32 i = 0; i < 3; ++i) {
        v[i] += r[i] * c->fDt;
    }
}

// Half of the rate change goes in before the move and half after, which is exact for constant
// acceleration. With r = 0, a = 2 and fDt = 1, r becomes 1, v grows by 1, and r ends at 2.
void Bm3IntegrateVerlet(f32 v[3], f32 r[3], const f32 a[3], const Bm3StageUpdateContext* c)
{
    const f32 h = c->fDt * 0.5f;
    for (u32 i = 0; i < 3; ++i) {
        r[i] += a[i] * h;
        v[i] += r[i] * c->fDt;
        r[i] += a[i] * h;
    }
}

// Skipping the first update lets the value set at birth stand for one update before it starts to
// move.
void Bm3IntegrateEulerAfterBirth(f32 v[3], const f32 r[3], const Bm3StageUpdateContext* c)
{
    if (c->uFirstUpdate == 0) {
        Bm3IntegrateEuler(v, r, c);
    }
}

// The rate is advanced first and the new rate moves the value: r = 0, a = 2, fDt = 0.5 gives r = 1
// and a step of 0.5. On the first update neither changes.
void Bm3IntegrateSemiImplicitAfterBirth(f32 v[3], f32 r[3], const f32 a[3], const Bm3StageUpdateContext* c)
{
    if (c->uFirstUpdate != 0) {
        return;
    }
    for (u32 i = 0; i < 3; ++i) {
        r[i] += a[i] * c->fDt;
        v[i] += r[i] * c->fDt;
    }
}

// Plain functions wrap the templates so that each mode's stages have ordinary names and one common
// signature for the table.
void Bm3StageInitInherit1(Bm3StageContext* pContext) { InitInherit<1>(pContext); }
void Bm3StageSetInherit1(Bm3StageContext* pContext) { SetInherit<1>(pContext); }
void Bm3StageApplyInherit1(Bm3StageContext* pContext) { ApplyInherit<1>(pContext); }
// Mode 2 drops only the rotation. It stores nothing, so it has no init stage; the same goes for
// modes 6 and 8.
void Bm3StageSetInherit2(Bm3StageContext* pContext) { SetInherit<2>(pContext); }
void Bm3StageApplyInherit2(Bm3StageContext* pContext) { ApplyInherit<2>(pContext); }
void Bm3StageInitInherit3(Bm3StageContext* pContext) { InitInherit<3>(pContext); }
void Bm3StageSetInherit3(Bm3StageContext* pContext) { SetInherit<3>(pContext); }
void Bm3StageApplyInherit3(Bm3StageContext* pContext) { ApplyInherit<3>(pContext); }
void Bm3StageInitInherit4(Bm3StageContext* pContext) { InitInherit<4>(pContext); }
void Bm3StageSetInherit4(Bm3StageContext* pContext) { SetInherit<4>(pContext); }
void Bm3StageApplyInherit4(Bm3StageContext* pContext) { ApplyInherit<4>(pContext); }
void Bm3StageInitInherit5(Bm3StageContext* pContext) { InitInherit<5>(pContext); }
void Bm3StageSetInherit5(Bm3StageContext* pContext) { SetInherit<5>(pContext); }
void Bm3StageApplyInherit5(Bm3StageContext* pContext) { ApplyInherit<5>(pContext); }
void Bm3StageSetInherit6(Bm3StageContext* pContext) { SetInherit<6>(pContext); }
void Bm3StageApplyInherit6(Bm3StageContext* pContext) { ApplyInherit<6>(pContext); }
void Bm3StageInitInherit7(Bm3StageContext* pContext) { InitInherit<7>(pContext); }
void Bm3StageSetInherit7(Bm3StageContext* pContext) { SetInherit<7>(pContext); }
void Bm3StageApplyInherit7(Bm3StageContext* pContext) { ApplyInherit<7>(pContext); }
void Bm3StageSetInherit8(Bm3StageContext* pContext) { SetInherit<8>(pContext); }
void Bm3StageApplyInherit8(Bm3StageContext* pContext) { ApplyInherit<8>(pContext); }
// From mode 9 on the position is kept as well, so each of these modes has an init stage and at
// least 12 slot bytes.
void Bm3StageInitInherit9(Bm3StageContext* pContext) { InitInherit<9>(pContext); }
void Bm3StageSetInherit9(Bm3StageContext* pContext) { SetInherit<9>(pContext); }
void Bm3StageApplyInherit9(Bm3StageContext* pContext) { ApplyInherit<9>(pContext); }
void Bm3StageInitInherit10(Bm3StageContext* pContext) { InitInherit<10>(pContext); }
void Bm3StageSetInherit10(Bm3StageContext* pContext) { SetInherit<10>(pContext); }
void Bm3StageApplyInherit10(Bm3StageContext* pContext) { ApplyInherit<10>(pContext); }
void Bm3StageInitInherit11(Bm3StageContext* pContext) { InitInherit<11>(pContext); }
void Bm3StageSetInherit11(Bm3StageContext* pContext) { SetInherit<11>(pContext); }
void Bm3StageApplyInherit11(Bm3StageContext* pContext) { ApplyInherit<11>(pContext); }
void Bm3StageInitInherit12(Bm3StageContext* pContext) { InitInherit<12>(pContext); }
void Bm3StageSetInherit12(Bm3StageContext* pContext) { SetInherit<12>(pContext); }
void Bm3StageApplyInherit12(Bm3StageContext* pContext) { ApplyInherit<12>(pContext); }
void Bm3StageInitInherit13(Bm3StageContext* pContext) { InitInherit<13>(pContext); }
void Bm3StageSetInherit13(Bm3StageContext* pContext) { SetInherit<13>(pContext); }
void Bm3StageApplyInherit13(Bm3StageContext* pContext) { ApplyInherit<13>(pContext); }
void Bm3StageInitInherit14(Bm3StageContext* pContext) { InitInherit<14>(pContext); }
void Bm3StageSetInherit14(Bm3StageContext* pContext) { SetInherit<14>(pContext); }
void Bm3StageApplyInherit14(Bm3StageContext* pContext) { ApplyInherit<14>(pContext); }
void Bm3StageInitInherit15(Bm3StageContext* pContext) { InitInherit<15>(pContext); }
void Bm3StageSetInherit15(Bm3StageContext* pContext) { SetInherit<15>(pContext); }
void Bm3StageApplyInherit15(Bm3StageContext* pContext) { ApplyInherit<15>(pContext); }
void Bm3StageInitInherit16(Bm3StageContext* pContext) { InitInherit<16>(pContext); }
void Bm3StageSetInherit16(Bm3StageContext* pContext) { SetInherit<16>(pContext); }
void Bm3StageApplyInherit16(Bm3StageContext* pContext) { ApplyInherit<16>(pContext); }
// Rotation and scale are both ignored here, so just the 12 position bytes are stored and no matrix
// is built.
void Bm3StageInitInherit17(Bm3StageContext* pContext) { InitInherit<17>(pContext); }
void Bm3StageSetInherit17(Bm3StageContext* pContext) { SetInherit<17>(pContext); }
void Bm3StageApplyInherit17(Bm3StageContext* pContext) { ApplyInherit<17>(pContext); }

namespace {

// The index is the mode number, so the order of the rows must not change. Each row holds the init,
// update and draw stages and then the slot size; mode 0 follows everything and needs no stage at
// all.
const Bm3ModuleMode INHERIT_MODES[] = {
    {{nullptr, nullptr, nullptr}, 0},
    {{Bm3StageInitInherit1, Bm3StageSetInherit1, Bm3StageApplyInherit1}, Mode<1>::BYTES},
    {{nullptr, Bm3StageSetInherit2, Bm3StageApplyInherit2}, Mode<2>::BYTES},
    {{Bm3StageInitInherit3, Bm3StageSetInherit3, Bm3StageApplyInherit3}, Mode<3>::BYTES},
    {{Bm3StageInitInherit4, Bm3StageSetInherit4, Bm3StageApplyInherit4}, Mode<4>::BYTES},
    {{Bm3StageInitInherit5, Bm3StageSetInherit5, Bm3StageApplyInherit5}, Mode<5>::BYTES},
    {{nullptr, Bm3StageSetInherit6, Bm3StageApplyInherit6}, Mode<6>::BYTES},
    {{Bm3StageInitInherit7, Bm3StageSetInherit7, Bm3StageApplyInherit7}, Mode<7>::BYTES},
    {{nullptr, Bm3StageSetInherit8, Bm3StageApplyInherit8}, Mode<8>::BYTES},
    {{Bm3StageInitInherit9, Bm3StageSetInherit9, Bm3StageApplyInherit9}, Mode<9>::BYTES},
    {{Bm3StageInitInherit10, Bm3StageSetInherit10, Bm3StageApplyInherit10}, Mode<10>::BYTES},
    {{Bm3StageInitInherit11, Bm3StageSetInherit11, Bm3StageApplyInherit11}, Mode<11>::BYTES},
    {{Bm3StageInitInherit12, Bm3StageSetInherit12, Bm3StageApplyInherit12}, Mode<12>::BYTES},
    {{Bm3StageInitInherit13, Bm3StageSetInherit13, Bm3StageApplyInherit13}, Mode<13>::BYTES},
    {{Bm3StageInitInherit14, Bm3StageSetInherit14, Bm3StageApplyInherit14}, Mode<14>::BYTES},
    {{Bm3StageInitInherit15, Bm3StageSetInherit15, Bm3StageApplyInherit15}, Mode<15>::BYTES},
    {{Bm3StageInitInherit16, Bm3StageSetInherit16, Bm3StageApplyInherit16}, Mode<16>::BYTES},
    {{Bm3StageInitInherit17, Bm3StageSetInherit17, Bm3StageApplyInherit17}, Mode<17>::BYTES},
};
// Guards the three rows that have update and draw stages but no init: if one of them gained slot
// bytes, nothing would fill them at birth.
static_assert(Mode<2>::BYTES == 0 && Mode<6>::BYTES == 0 && Mode<8>::BYTES == 0);
// The count comes from the array itself, so it follows when rows are added; here it is 18.
const Bm3ModuleTable INHERIT_TABLE = {INHERIT_MODES, sizeof(INHERIT_MODES) / sizeof(INHERIT_MODES[0])};

}  // namespace

// The table has static storage, so the reference stays valid after the call and the caller does
// not own it.
const Bm3ModuleTable& Bm3InheritTable()
{
    return INHERIT_TABLE;
}
