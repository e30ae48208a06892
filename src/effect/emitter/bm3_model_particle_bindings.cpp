/*
 * Binds the shared stage tables to the fields of the model particle record and picks the draw
 * stages that depend on several fields at once. The constants describe where each module keeps its
 * parameters, and the templates turn them into tables at compile time. Bm3ModelParticleModuleTable
 * hands out the table for a family, while the UV matrix and the alpha and colour inheritance have
 * selectors of their own that read the record. A null stage from these means there is nothing to
 * run.
 */
#include "effect/emitter/bm3_model_particle_bindings.h"

#include <cmath>

#include "effect/emitter/bm3_color_bindings.h"
#include "effect/emitter/bm3_layer_bindings.h"
#include "effect/emitter/bm3_model_particle_node.h"
#include "effect/emitter/bm3_motion_bindings.h"
#include "effect/emitter/bm3_position_bindings.h"
#include "effect/emitter/bm3_shape_bindings.h"
#include "effect/stage/bm3_stage_layer.h"

namespace {

constexpr Bm3EmitShapeFields SHAPE_FIELDS = {
    BM3_MODEL_EMIT_INNER_RATIO, BM3_MODEL_EMIT_SIZE,     BM3_MODEL_EMIT_ANGLES,    BM3_MODEL_EMIT_ANGLES + 8,
    BM3_MODEL_EMIT_ROTATION,    BM3_MODEL_EMIT_OUTWARD, BM3_MODEL_EMIT_MESH_SCALE,
};
constexpr Bm3MotionFields POS_FIELDS = {BM3_MODEL_POS_PARAMS, BM3_MODEL_POS_CURVE, BM3_MODEL_POS_RATE_CURVE};
constexpr Bm3MotionFields ROT_FIELDS = {BM3_MODEL_ROT_PARAMS, BM3_MODEL_ROT_CURVE, BM3_MODEL_ROT_RATE_CURVE};
constexpr Bm3MotionFields SCALE_FIELDS = {BM3_MODEL_SCALE_PARAMS, BM3_MODEL_SCALE_CURVE,
                                          BM3_MODEL_SCALE_RATE_CURVE};
// One set of fields serves both the colour and the alpha family, and it includes the lifetime
// base.
constexpr Bm3ColorFields COLOR_FIELDS = {BM3_MODEL_ALPHA_BASE,   BM3_MODEL_ALPHA_CURVE, BM3_MODEL_ALPHA_PHASE_RANGE,
                                         BM3_MODEL_LIFETIME_BASE, BM3_MODEL_COLOR_BASE,  BM3_MODEL_COLOR_RANGE,
                                         BM3_MODEL_COLOR_CURVE};

// Runs at compile time, since its results become template arguments.
constexpr Bm3LayerFields LayerFields(u32 l)
{
    // Only the duration scale, random start and frames per cell follow the layer step. Patterns,
    // UV parameters and curves sit at separate places for each layer and are chosen by l.
    const u32 w = BM3_MODEL_LAYER0 + l * BM3_MODEL_LAYER_STEP;
    const u32 uv = l == 0 ? BM3_MODEL_LAYER0_UV_TRANS : BM3_MODEL_LAYER1_UV_TRANS;
    const u32 cv = l == 0 ? BM3_MODEL_LAYER0_UV_CURVES : BM3_MODEL_LAYER1_UV_CURVES;
    // In translation, rotation, scale order, each attribute has 6 * 3 * 4 = 72 bytes of
    // parameters. Its value and rate curves lie side by side, 16 bytes each: rotation has its
    // value curve at cv + 32 and its rate curve at cv + 48.
    return {l,
            w + BM3_MODEL_LAYER_DURATION_SCALE,
            w + BM3_MODEL_LAYER_RANDOM_START,
            w + BM3_MODEL_LAYER_FRAMES_PER_CELL,
            l == 0 ? BM3_MODEL_LAYER0_PATTERNS : BM3_MODEL_LAYER1_PATTERNS,
            {uv, uv + 72, uv + 144},
            {cv, cv + 32, cv + 64},
            {cv + 16, cv + 48, cv + 80}};
}
constexpr Bm3LayerFields LAYER_FIELDS[2] = {LayerFields(0), LayerFields(1)};
constexpr Bm3LayerColorFields LAYER_COLOR_FIELDS[2] = {
    {0, BM3_MODEL_LAYER0_COLOR_BASE, BM3_MODEL_LAYER0_COLOR_RANGE, BM3_MODEL_LAYER0_COLOR_CURVE,
     BM3_MODEL_LAYER0_ALPHA_BASE, BM3_MODEL_LAYER0_ALPHA_CURVE},
    {1, BM3_MODEL_LAYER1_COLOR_BASE, BM3_MODEL_LAYER1_COLOR_RANGE, BM3_MODEL_LAYER1_COLOR_CURVE,
     BM3_MODEL_LAYER1_ALPHA_BASE, BM3_MODEL_LAYER1_ALPHA_CURVE},
};

template <u32 L>
const Bm3ModuleTable* LayerTable(Bm3ModuleFamily eFamily)
{
    // The animation and UV families are tried first; their null passes the family on to the layer
    // colour table.
    if (const Bm3ModuleTable* p = Bm3LayerTable<LAYER_FIELDS[L]>(eFamily)) {
        return p;
    }
    return Bm3LayerColorTable<LAYER_COLOR_FIELDS[L]>(eFamily);
}

// The UV-matrix stage of layer L, variant V: every variant but translation
// only (6) and none (8) turns or scales about the layer's pivot.
template <u32 L, u32 V>
void ApplyUvMatrix(Bm3StageContext* p)
{
    // Undoes the numbering of Bm3ModelUvMatrixModeOf: in V - 1 a set bit 0 means no rotation, bit
    // 1 no translation, bit 2 no scale. V = 3 gives 2, so rotation and scale remain; V = 6 gives
    // 5, so only translation does.
    constexpr u32 v = V - 1;
    constexpr u32 uParts = ((v & 1) == 0 ? u32{BM3_UV_ROT} : 0u) | ((v & 2) == 0 ? u32{BM3_UV_TRANS} : 0u) |
                           ((v & 4) == 0 ? u32{BM3_UV_SCALE} : 0u);
    auto* c = static_cast<Bm3StageDrawContext*>(p);
    // Without rotation or scale no pivot is needed, so the record is not read and the stage gets
    // null.
    if constexpr (V == 6 || V == 8) {
        Bm3StageApplyUvMatrix4(c, L, uParts, nullptr);
    } else {
        const u32 uPivot = L == 0 ? BM3_MODEL_LAYER0_UV_PIVOT : BM3_MODEL_LAYER1_UV_PIVOT;
        f32 afPivot[3];
        for (u32 i = 0; i < 3; ++i) {
            afPivot[i] = p->pFile->GetField<f32>(p->pNode, uPivot + 4 * i);
        }
        Bm3StageApplyUvMatrix4(c, L, uParts, afPivot);
    }
}

// Entry 0 is null so that variants 1 to 8 index the array directly.
template <u32 L>
constexpr Bm3StageFunc UV_MATRIX[9] = {nullptr,
                                       ApplyUvMatrix<L, 1>,
                                       ApplyUvMatrix<L, 2>,
                                       ApplyUvMatrix<L, 3>,
                                       ApplyUvMatrix<L, 4>,
                                       ApplyUvMatrix<L, 5>,
                                       ApplyUvMatrix<L, 6>,
                                       ApplyUvMatrix<L, 7>,
                                       ApplyUvMatrix<L, 8>};

}  // namespace

// The layer matters only for families that reach the default; the named ones ignore it.
const Bm3ModuleTable* Bm3ModelParticleModuleTable(Bm3ModuleFamily eFamily, u32 uLayer)
{
    switch (eFamily) {
    case BM3_FAMILY_SHAPE:
        return &Bm3EmitShapeTable<SHAPE_FIELDS>();
    case BM3_FAMILY_POS:
        return &Bm3PosTable<POS_FIELDS>();
    case BM3_FAMILY_ROT:
        return &Bm3RotTable<ROT_FIELDS>();
    case BM3_FAMILY_SCALE:
        return &Bm3ScaleTable<SCALE_FIELDS>();
    case BM3_FAMILY_COLOR:
    case BM3_FAMILY_ALPHA:
        // One template answers both families and already returns a pointer, unlike the references
        // above.
        return Bm3ColorTable<COLOR_FIELDS>(eFamily);
    default:
        // Any layer other than 0 gets layer 1's table.
        return uLayer == 0 ? LayerTable<0>(eFamily) : LayerTable<1>(eFamily);
    }
}

u32 Bm3ModelUvMatrixModeOf(bool t, bool r, bool s)
{
    // All three parts give 1, none gives 1 + 1 + 2 + 4 = 8, and translation alone gives 1 + 1 + 4
    // = 6. ApplyUvMatrix decodes this number, so the two must change together.
    return 1 + (r ? 0 : 1) + (t ? 0 : 2) + (s ? 0 : 4);
}

u32 Bm3ModelUvMatrixMode(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uLayer)
{
    const Bm3ModelNodeView n(pFile, pNode);
    // Sources 0, 1 and 2 are translation, rotation and scale; a nonzero mode means the part is
    // active.
    return Bm3ModelUvMatrixModeOf(n.uvSourceMode(uLayer, 0) != 0, n.uvSourceMode(uLayer, 1) != 0,
                                  n.uvSourceMode(uLayer, 2) != 0);
}

Bm3StageFunc Bm3ModelUvMatrixStage(u32 uLayer, u32 uMode)
{
    // Guards the array of nine entries. Mode 0 passes but still yields null, while mode 8 yields a
    // stage that has no parts.
    if (uMode > 8 || uLayer > 1) {
        return nullptr;
    }
    return uLayer == 0 ? UV_MATRIX<0>[uMode] : UV_MATRIX<1>[uMode];
}

Bm3StageFunc Bm3ModelAlphaInheritStage(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    const Bm3ModelNodeView n(pFile, pNode);
    // Compares the magnitude, so a negative inheritance still gets a stage.
    if (std::fabs(n.alphaInheritance()) < 1e-6f) {
        return nullptr;
    }
    // Only mode 1 selects the Mul form; every other value takes the plain one.
    return n.alphaInheritMode() == 1 ? Bm3StageApplyAlphaInheritMul : Bm3StageApplyAlphaInherit;
}

Bm3StageFunc Bm3ModelColorInheritStage(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    const Bm3ModelNodeView n(pFile, pNode);
    const u32 uBlend = n.blendMode();
    // Bit 0 says colour is inherited, bit 1 that the blend mode is 4 or 5. Blend 4 with no
    // inheritance gives 2, so the premultiply stage still runs; blend 5 with inheritance 0.5 gives
    // 3, the combined stage. Null comes back only when both bits are clear.
    const u32 h = (std::fabs(n.colorInheritance()) >= 1e-6f ? 1 : 0) + (uBlend == 4 || uBlend == 5 ? 2 : 0);
    static constexpr Bm3StageFunc STAGES[4] = {nullptr, Bm3StageApplyColorInherit, Bm3StageApplyColorPremul,
                                               Bm3StageApplyColorInheritPremul};
    return STAGES[h];
}
