#include "effect/stage/bm3_stage_inherit.h"

namespace {

constexpr f32 ZERO_QUAT[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 ONE_SCALE[3] = {1.0f, 1.0f, 1.0f};

// The three choices of a mode.
template <u32 M>
struct Mode {
    static constexpr u32 R = M % 3;         // 0 follow, 1 keep, 2 none
    static constexpr u32 S = (M / 3) % 3;
    static constexpr u32 T = M / 9;         // 0 follow, 1 keep
    static constexpr bool MATRIX = R == 1 || S == 1;
    static constexpr u32 BYTES = (T == 1 ? 12 : 0) + (S == 1 ? 12 : 0) + (R == 1 ? 16 : 0) + (MATRIX ? 36 : 0);
};

void Copy(f32* pfOut, const f32* pfIn, const f32* pfNeutral, u32 n)
{
    for (u32 i = 0; i < n; ++i) {
        pfOut[i] = pfIn != nullptr ? pfIn[i] : pfNeutral[i];
    }
}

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
        c->uCursor += 36;       // the update stage fills it
    }
}

// The walk shared by the update and draw stages: repoints the four parent
// pointers of a context; the update form also builds the matrix.
template <u32 M, bool UPDATE, class C>
void Repoint(C* c, const f32* pfNoScale)
{
    using K = Mode<M>;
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
    if (K::R == 2) {
        c->pfParentRot = c->pfNoRotation;
    }
    if (K::S == 2) {
        c->pfParentScale = pfNoScale;
    }
    if (K::MATRIX) {
        f32* pfMatrix = Bm3SlotFloats(c);
        if (UPDATE) {
            Bm3BuildParticleMatrix(c->pfParentRot != nullptr ? c->pfParentRot : ZERO_QUAT,
                                   c->pfParentScale != nullptr ? c->pfParentScale : ONE_SCALE, pfMatrix);
        }
        c->pfParentMatrix = pfMatrix;
        c->uCursor += 36;
    }
}

template <u32 M>
void SetInherit(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    Repoint<M, true>(c, c->afFrameScale);
}

template <u32 M>
void ApplyInherit(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageDrawContext*>(p);
    Repoint<M, false>(c, c->pfTargetScale);
}

}  // namespace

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

void Bm3IntegrateEuler(f32 v[3], const f32 r[3], const Bm3StageUpdateContext* c)
{
    for (u32 i = 0; i < 3; ++i) {
        v[i] += r[i] * c->fDt;
    }
}

void Bm3IntegrateVerlet(f32 v[3], f32 r[3], const f32 a[3], const Bm3StageUpdateContext* c)
{
    const f32 h = c->fDt * 0.5f;
    for (u32 i = 0; i < 3; ++i) {
        r[i] += a[i] * h;
        v[i] += r[i] * c->fDt;
        r[i] += a[i] * h;
    }
}

void Bm3IntegrateEulerAfterBirth(f32 v[3], const f32 r[3], const Bm3StageUpdateContext* c)
{
    if (c->uFirstUpdate == 0) {
        Bm3IntegrateEuler(v, r, c);
    }
}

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

#define BM3_INHERIT_SET_APPLY(m)                                                    \
    void Bm3StageSetInherit##m(Bm3StageContext* pContext) { SetInherit<m>(pContext); } \
    void Bm3StageApplyInherit##m(Bm3StageContext* pContext) { ApplyInherit<m>(pContext); }
#define BM3_INHERIT_ALL(m)                                                           \
    BM3_INHERIT_SET_APPLY(m)                                                         \
    void Bm3StageInitInherit##m(Bm3StageContext* pContext) { InitInherit<m>(pContext); }
BM3_INHERIT_ALL(1)
BM3_INHERIT_SET_APPLY(2)
BM3_INHERIT_ALL(3)
BM3_INHERIT_ALL(4)
BM3_INHERIT_ALL(5)
BM3_INHERIT_SET_APPLY(6)
BM3_INHERIT_ALL(7)
BM3_INHERIT_SET_APPLY(8)
BM3_INHERIT_ALL(9)
BM3_INHERIT_ALL(10)
BM3_INHERIT_ALL(11)
BM3_INHERIT_ALL(12)
BM3_INHERIT_ALL(13)
BM3_INHERIT_ALL(14)
BM3_INHERIT_ALL(15)
BM3_INHERIT_ALL(16)
BM3_INHERIT_ALL(17)
#undef BM3_INHERIT_ALL
#undef BM3_INHERIT_SET_APPLY

namespace {

#define BM3_INHERIT_ROW(m) {{Bm3StageInitInherit##m, Bm3StageSetInherit##m, Bm3StageApplyInherit##m}, Mode<m>::BYTES}
#define BM3_INHERIT_ROW_NO_INIT(m) {{nullptr, Bm3StageSetInherit##m, Bm3StageApplyInherit##m}, 0}
const Bm3ModuleMode INHERIT_MODES[] = {
    {{nullptr, nullptr, nullptr}, 0},
    BM3_INHERIT_ROW(1),  BM3_INHERIT_ROW_NO_INIT(2), BM3_INHERIT_ROW(3),  BM3_INHERIT_ROW(4),
    BM3_INHERIT_ROW(5),  BM3_INHERIT_ROW_NO_INIT(6), BM3_INHERIT_ROW(7),  BM3_INHERIT_ROW_NO_INIT(8),
    BM3_INHERIT_ROW(9),  BM3_INHERIT_ROW(10),        BM3_INHERIT_ROW(11), BM3_INHERIT_ROW(12),
    BM3_INHERIT_ROW(13), BM3_INHERIT_ROW(14),        BM3_INHERIT_ROW(15), BM3_INHERIT_ROW(16),
    BM3_INHERIT_ROW(17),
};
#undef BM3_INHERIT_ROW
#undef BM3_INHERIT_ROW_NO_INIT
static_assert(Mode<2>::BYTES == 0 && Mode<6>::BYTES == 0 && Mode<8>::BYTES == 0);
const Bm3ModuleTable INHERIT_TABLE = {INHERIT_MODES, sizeof(INHERIT_MODES) / sizeof(INHERIT_MODES[0])};

}  // namespace

const Bm3ModuleTable& Bm3InheritTable()
{
    return INHERIT_TABLE;
}
