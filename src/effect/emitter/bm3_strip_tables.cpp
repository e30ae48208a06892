/*
 * Turns the selectors of a type-7 node record into stage lists, one per phase, for the strip
 * points and for the strip copies. Constant order arrays say which modules and fixed stages take
 * part and in which sequence; ForEachStage walks one of them and resolves each entry to stage
 * functions. Counting and filling both go through that walk with different callbacks, while the
 * slot sizes are summed from the init orders alone. The module rows come from the shared tables,
 * which Bm3StripModuleTable instantiates with this record's field offsets. Fill takes the lists as
 * they are and checks no capacity itself, so the counts have to be taken first, for the same
 * iterator and node.
 */
#include "effect/emitter/bm3_strip_tables.h"

#include "effect/emitter/bm3_color_bindings.h"
#include "effect/emitter/bm3_layer_bindings.h"
#include "effect/emitter/bm3_motion_bindings.h"
#include "effect/emitter/bm3_position_bindings.h"
#include "effect/emitter/bm3_shape_bindings.h"
#include "effect/emitter/bm3_strip_record.h"
#include "effect/emitter/bm3_strip_vertex.h"
#include "effect/stage/bm3_stage_layer.h"

namespace {

// Where the type-7 record keeps the parameters of the shared tables.
constexpr Bm3EmitShapeFields STRIP_SHAPE_FIELDS = {456, 696, 460, 468, 708, 253, 720};
constexpr Bm3MotionFields STRIP_POS_FIELDS = {732, 1352, 1368};
constexpr Bm3MotionFields STRIP_ROT_FIELDS = {804, 1384, 1400};
constexpr Bm3MotionFields STRIP_SIZE_FIELDS = {476, 608, 624};
constexpr Bm3ColorFields STRIP_COLOR_FIELDS = {500, 640, 344, 280, 104, 120, 1624};
// Entry n is the field set of layer n and carries the layer index as its first value.
// Bm3StripModuleTable passes these sets as template arguments, so the offsets are fixed at compile
// time.
constexpr Bm3LayerFields STRIP_LAYER_FIELDS[2] = {
    {0, 356, 360, 368, 1768, {900, 972, 1044}, {1416, 1448, 1480}, {1432, 1464, 1496}},
    {1, 400, 404, 412, 1784, {1128, 1200, 1272}, {1512, 1544, 1576}, {1528, 1560, 1592}},
};
constexpr Bm3LayerColorFields STRIP_LAYER_COLOR_FIELDS[2] = {
    {0, 184, 200, 1656, 520, 656},
    {1, 216, 232, 1672, 528, 672},
};

// ---- Side stages bound to stripWidth ----

f32 Width(const Bm3StageContext* p)
{
    return p->pFile->GetField<f32>(p->pNode, BM3_STRIP_WIDTH);
}

// Adapts a side stage that takes a width to the plain Bm3StageFunc signature. The width is read
// from the record at every call, not stored when the list is built. The downcast requires a draw
// context, which is why PLACE_SIDE may stand only in a draw order.
template <void (*FN)(Bm3StageDrawContext*, f32)>
void BindWidth(Bm3StageContext* p)
{
    FN(static_cast<Bm3StageDrawContext*>(p), Width(p));
}

// ---- UV matrix of a layer ----

template <u32 LAYER, u32 V>
void Bm3StripTablesApplyUvMatrix(Bm3StageContext* p)
{
    // Undoes the sum of Bm3StripUvMatrixMode: in V - 1 a set bit means a missing part, bit 0
    // rotation, bit 1 translation and bit 2 scale. V = 3 gives v = 2, so rotation and scale are
    // applied without translation.
    constexpr u32 v = V - 1;
    constexpr u32 uParts = ((v & 1) == 0 ? u32{BM3_UV_ROT} : 0u) | ((v & 2) == 0 ? u32{BM3_UV_TRANS} : 0u) |
                           ((v & 4) == 0 ? u32{BM3_UV_SCALE} : 0u);
    // Translation alone (6) and none (8) take no pivot.
    f32 afPivot[3] = {0.0f, 0.0f, 0.0f};
    if constexpr (V != 6 && V != 8) {
        const u32 uPivot = LAYER == 0 ? BM3_STRIP_UV_PIVOT_0 : BM3_STRIP_UV_PIVOT_1;
        for (u32 i = 0; i < 3; ++i) {
            afPivot[i] = p->pFile->GetField<f32>(p->pNode, uPivot + 4 * i);
        }
    }
    Bm3StageApplyUvMatrix(static_cast<Bm3StageDrawContext*>(p), LAYER, uParts, afPivot);
}

// Indexed directly by the uvMatrixMode, whose values start at 1; entry 0 is only a filler.
template <u32 LAYER>
constexpr Bm3StageFunc BM3_STRIP_TABLES_UV_MATRIX[9] = {nullptr,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 1>,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 2>,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 3>,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 4>,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 5>,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 6>,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 7>,
                                       Bm3StripTablesApplyUvMatrix<LAYER, 8>};

// ---- List orders ----

enum Bm3StripTablesPlace : u8 {
    BM3_STRIP_TABLES_PLACE_MODULE,       // the family row the selector picks
    PLACE_LAYERS,       // the same for layer 0, then layer 1
    BM3_STRIP_TABLES_PLACE_MOTION,       // one stage per motion module
    PLACE_SIDE,         // the strip side stage
    BM3_STRIP_TABLES_PLACE_UV_MATRIX,    // the UV matrix of layer 0, then layer 1
    BM3_STRIP_TABLES_PLACE_ALPHA_INHERIT,
    BM3_STRIP_TABLES_PLACE_COLOR_INHERIT,
    BM3_STRIP_TABLES_PLACE_END,
};
// One step of an order. eFamily and uSelector count only for the module and layer places; the
// selector is the byte offset for layer 0, and layer 1's is derived from it. Every order must
// finish with the end place, because the loops over it have no other bound.
struct Bm3StripTablesOrderEntry {
    Bm3StripTablesPlace ePlace;
    Bm3ModuleFamily eFamily;
    u32 uSelector;
};

#define STRIP_MOD(fam, sel) {BM3_STRIP_TABLES_PLACE_MODULE, fam, sel}
#define STRIP_LAYERS(fam, sel) {PLACE_LAYERS, fam, sel}
#define STRIP_PLACE(p) {p, BM3_FAMILY_COUNT, 0}

// Besides giving the init sequence, this order is the one SlotBytes sums for the particle. A
// module added to the update or draw order must therefore appear here too, or its slot bytes go
// uncounted.
const Bm3StripTablesOrderEntry PARTICLE_INIT[] = {
    STRIP_MOD(BM3_FAMILY_INHERIT, BM3_STRIP_SEL_INHERIT), STRIP_MOD(BM3_FAMILY_SHAPE, BM3_STRIP_SEL_SHAPE),
    STRIP_MOD(BM3_FAMILY_SCALE, BM3_STRIP_SEL_SIZE),      STRIP_MOD(BM3_FAMILY_ROT, BM3_STRIP_SEL_ROT),
    STRIP_MOD(BM3_FAMILY_POS, BM3_STRIP_SEL_POS),         STRIP_PLACE(BM3_STRIP_TABLES_PLACE_MOTION),
    STRIP_MOD(BM3_FAMILY_ALPHA, BM3_STRIP_SEL_ALPHA),     STRIP_MOD(BM3_FAMILY_COLOR, BM3_STRIP_SEL_COLOR),
    STRIP_PLACE(BM3_STRIP_TABLES_PLACE_END),
};
const Bm3StripTablesOrderEntry PARTICLE_UPDATE[] = {
    STRIP_MOD(BM3_FAMILY_INHERIT, BM3_STRIP_SEL_INHERIT), STRIP_MOD(BM3_FAMILY_SCALE, BM3_STRIP_SEL_SIZE),
    STRIP_MOD(BM3_FAMILY_ROT, BM3_STRIP_SEL_ROT),         STRIP_MOD(BM3_FAMILY_POS, BM3_STRIP_SEL_POS),
    STRIP_PLACE(BM3_STRIP_TABLES_PLACE_MOTION),                            STRIP_MOD(BM3_FAMILY_ALPHA, BM3_STRIP_SEL_ALPHA),
    STRIP_MOD(BM3_FAMILY_COLOR, BM3_STRIP_SEL_COLOR),     STRIP_PLACE(BM3_STRIP_TABLES_PLACE_END),
};
// Each inheritance stage directly follows the module whose result it concerns: alpha inheritance
// after alpha, colour inheritance after colour. The side stage runs once position and motion are
// done.
const Bm3StripTablesOrderEntry PARTICLE_DRAW[] = {
    STRIP_MOD(BM3_FAMILY_INHERIT, BM3_STRIP_SEL_INHERIT), STRIP_MOD(BM3_FAMILY_SCALE, BM3_STRIP_SEL_SIZE),
    STRIP_MOD(BM3_FAMILY_ROT, BM3_STRIP_SEL_ROT),         STRIP_MOD(BM3_FAMILY_POS, BM3_STRIP_SEL_POS),
    STRIP_PLACE(BM3_STRIP_TABLES_PLACE_MOTION),                            STRIP_PLACE(PLACE_SIDE),
    STRIP_MOD(BM3_FAMILY_ALPHA, BM3_STRIP_SEL_ALPHA),     STRIP_PLACE(BM3_STRIP_TABLES_PLACE_ALPHA_INHERIT),
    STRIP_MOD(BM3_FAMILY_COLOR, BM3_STRIP_SEL_COLOR),     STRIP_PLACE(BM3_STRIP_TABLES_PLACE_COLOR_INHERIT),
    STRIP_PLACE(BM3_STRIP_TABLES_PLACE_END),
};
const Bm3StripTablesOrderEntry* const PARTICLE_ORDERS[BM3_PHASE_COUNT] = {PARTICLE_INIT, PARTICLE_UPDATE, PARTICLE_DRAW};

// Also the source of the copy's slot bytes, so it has to name every module that COPY_DRAW uses.
const Bm3StripTablesOrderEntry COPY_INIT[] = {
    STRIP_LAYERS(BM3_FAMILY_UV_ANIM, BM3_STRIP_SEL_PATTERN),
    STRIP_LAYERS(BM3_FAMILY_UV_FLIP, BM3_STRIP_SEL_FLIP),
    STRIP_LAYERS(BM3_FAMILY_UV_TRANS, BM3_STRIP_SEL_UV_TRANS),
    STRIP_LAYERS(BM3_FAMILY_UV_ROT, BM3_STRIP_SEL_UV_ROT),
    STRIP_LAYERS(BM3_FAMILY_UV_SCALE, BM3_STRIP_SEL_UV_SCALE),
    STRIP_LAYERS(BM3_FAMILY_LAYER_COLOR, BM3_STRIP_SEL_LAYER_COLOR),
    STRIP_LAYERS(BM3_FAMILY_LAYER_ALPHA, BM3_STRIP_SEL_LAYER_ALPHA),
    STRIP_PLACE(BM3_STRIP_TABLES_PLACE_END),
};
const Bm3StripTablesOrderEntry COPY_DRAW[] = {
    STRIP_LAYERS(BM3_FAMILY_UV_ANIM, BM3_STRIP_SEL_PATTERN),
    STRIP_LAYERS(BM3_FAMILY_UV_FLIP, BM3_STRIP_SEL_FLIP),
    STRIP_LAYERS(BM3_FAMILY_UV_TRANS, BM3_STRIP_SEL_UV_TRANS),
    STRIP_LAYERS(BM3_FAMILY_UV_ROT, BM3_STRIP_SEL_UV_ROT),
    STRIP_LAYERS(BM3_FAMILY_UV_SCALE, BM3_STRIP_SEL_UV_SCALE),
    STRIP_PLACE(BM3_STRIP_TABLES_PLACE_UV_MATRIX),
    STRIP_LAYERS(BM3_FAMILY_LAYER_COLOR, BM3_STRIP_SEL_LAYER_COLOR),
    STRIP_LAYERS(BM3_FAMILY_LAYER_ALPHA, BM3_STRIP_SEL_LAYER_ALPHA),
    STRIP_PLACE(BM3_STRIP_TABLES_PLACE_END),
};
// Init and update share one order; the lists still differ, since the phase index picks another
// stage from each module row.
const Bm3StripTablesOrderEntry* const COPY_ORDERS[BM3_PHASE_COUNT] = {COPY_INIT, COPY_INIT, COPY_DRAW};

#undef STRIP_MOD
#undef STRIP_LAYERS
#undef STRIP_PLACE

// Finds the table row a selector picks for layer l. The pattern selector of layer 1, for example,
// is read at 348 + 44 = 392. Entries without layers pass l = 0. Callers take a null row as no
// stage and no slot bytes.
const Bm3ModuleMode* Bm3StripTablesSelected(const Bm3AffectorIterator* it, const Bm3FileNode* pNode, const Bm3StripTablesOrderEntry& e, u32 l)
{
    const u32 uMode = it->pFile->GetField<u32>(pNode, e.uSelector + l * BM3_STRIP_LAYER_STEP);
    return Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_STRIP, e.eFamily, l), uMode);
}

// Calls f(stage) for each stage of list ph of an order and fMotion() at
// the motion modules' place.
template <class F, class M>
void ForEachStage(const Bm3StripTablesOrderEntry* pOrder, u32 ph, const Bm3AffectorIterator* it, const Bm3FileNode* pNode, F f,
                  M fMotion)
{
    const CBm3File* pFile = it->pFile;
    // Null stages are dropped here, ahead of the callback, so a counting walk and a filling walk
    // see exactly the same stages.
    auto Put = [&](Bm3StageFunc s) {
        if (s != nullptr) {
            f(s);
        }
    };
    for (const Bm3StripTablesOrderEntry* e = pOrder; e->ePlace != BM3_STRIP_TABLES_PLACE_END; ++e) {
        switch (e->ePlace) {
        case BM3_STRIP_TABLES_PLACE_MODULE:
        case PLACE_LAYERS:
            for (u32 l = 0; l < (e->ePlace == PLACE_LAYERS ? 2u : 1u); ++l) {
                const Bm3ModuleMode* pMode = Bm3StripTablesSelected(it, pNode, *e, l);
                Put(pMode != nullptr ? pMode->aStage[ph] : nullptr);
            }
            break;
        case BM3_STRIP_TABLES_PLACE_MOTION:
            // Motion modules have no selector entry, so the caller supplies both the number of
            // stages and the stages themselves.
            fMotion();
            break;
        case PLACE_SIDE:
            Put(Bm3StripSideStage(Bm3StripChooseSideMode(it, pNode)));
            break;
        case BM3_STRIP_TABLES_PLACE_UV_MATRIX:
            // The mode is within 1 to 8 for any input, so the lookup stays inside the table and
            // yields a stage even when the layer has no UV part selected.
            Put(BM3_STRIP_TABLES_UV_MATRIX<0>[Bm3StripUvMatrixMode(it, pNode, 0)]);
            Put(BM3_STRIP_TABLES_UV_MATRIX<1>[Bm3StripUvMatrixMode(it, pNode, 1)]);
            break;
        case BM3_STRIP_TABLES_PLACE_ALPHA_INHERIT:
            // The inheritance stages are chosen while the list is built, from the record's factor
            // and mode; the colour choice below depends on the blend mode instead of an inherit
            // mode. A null choice adds nothing.
            Put(Bm3SelectAlphaInheritStage(pFile->GetField<f32>(pNode, BM3_STRIP_ALPHA_INHERIT),
                                           pFile->GetField<s32>(pNode, BM3_STRIP_ALPHA_INHERIT_MODE)));
            break;
        case BM3_STRIP_TABLES_PLACE_COLOR_INHERIT:
            Put(Bm3SelectColorInheritStage(pFile->GetField<f32>(pNode, BM3_STRIP_COLOR_INHERIT),
                                           pFile->GetField<u32>(pNode, BM3_STRIP_BLEND)));
            break;
        default:
            break;
        }
    }
}

bool Usable(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    return it != nullptr && it->pFile != nullptr && pNode != nullptr;
}

void Bm3StripTablesCount(const Bm3StripTablesOrderEntry* const apOrders[3], bool bMotion, u32 auCounts[3], const Bm3AffectorIterator* it,
           const Bm3FileNode* pNode)
{
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        // Zeroed before the check, so an unusable iterator or node gives three counts of 0 and not
        // stale values.
        auCounts[ph] = 0;
        if (!Usable(it, pNode)) {
            continue;
        }
        // Every phase gets the same number of motion stages. Bm3SelectMotionStages has to append
        // just as many in Fill, or count and list would disagree.
        ForEachStage(
            apOrders[ph], ph, it, pNode, [&](Bm3StageFunc) { ++auCounts[ph]; },
            [&] { auCounts[ph] += bMotion ? Bm3CountMotionModules(it->pFile, pNode) : 0; });
    }
}

// Writes the stages of each phase into its list. Unusable input leaves the lists untouched, and a
// null list skips that phase alone.
void Fill(const Bm3StripTablesOrderEntry* const apOrders[3], bool bMotion, Bm3StageList* apLists[3], const Bm3AffectorIterator* it,
          const Bm3FileNode* pNode)
{
    if (!Usable(it, pNode) || apLists == nullptr) {
        return;
    }
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        Bm3StageList* pList = apLists[ph];
        if (pList == nullptr) {
            continue;
        }
        // Starts over for each list and is shared by both callbacks, so motion stages land between
        // the modules at the place the order gives them.
        u32 uIndex = 0;
        ForEachStage(
            apOrders[ph], ph, it, pNode, [&](Bm3StageFunc stage) { Bm3AppendStage(pList, &uIndex, stage); },
            [&] {
                if (bMotion) {
                    Bm3SelectMotionStages(static_cast<Bm3StagePhase>(ph), pList, &uIndex, it->pFile, pNode);
                }
            });
    }
}

// Adds up the slot bytes of the selected modules, each counted once however many phases it runs
// in. A row counts even when it has no init stage. Motion modules are skipped here;
// Bm3StripParticleSlotBytes adds theirs.
u32 SlotBytes(const Bm3StripTablesOrderEntry* pInit, const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    u32 uBytes = 0;
    for (const Bm3StripTablesOrderEntry* e = pInit; e->ePlace != BM3_STRIP_TABLES_PLACE_END; ++e) {
        if (e->ePlace != BM3_STRIP_TABLES_PLACE_MODULE && e->ePlace != PLACE_LAYERS) {
            continue;
        }
        for (u32 l = 0; l < (e->ePlace == PLACE_LAYERS ? 2u : 1u); ++l) {
            const Bm3ModuleMode* pMode = Bm3StripTablesSelected(it, pNode, *e, l);
            uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
        }
    }
    return uBytes;
}

}  // namespace

// The flags choose the row, with A taking precedence over B, and the facing fields choose the
// column. With neither flag, facing 2 and target 1 lead to row 1, column 2: BM3_STRIP_SIDE_CAMERA.
// Without a usable file or node both fields count as 0, so a mode always results.
Bm3StripSideMode Bm3StripChooseSideMode(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    const u32 f = Usable(it, pNode) ? it->pFile->GetField<u32>(pNode, BM3_STRIP_FACING) : 0;
    const u32 t = Usable(it, pNode) ? it->pFile->GetField<u32>(pNode, BM3_STRIP_FACING_TARGET) : 0;
    const bool A = it != nullptr && it->bStepModeA != 0;
    const bool B = it != nullptr && it->bStepModeB != 0;
    // Columns: facing 0, facing 1, other facing toward the camera position,
    // other facing toward the eye.
    static constexpr Bm3StripSideMode ROWS[3][4] = {
        {BM3_STRIP_SIDE_VIEW_UNSCALED, BM3_STRIP_SIDE_ROTATED2, BM3_STRIP_SIDE_CAMERA_UNSCALED,
         BM3_STRIP_SIDE_EYE_UNSCALED},
        {BM3_STRIP_SIDE_VIEW, BM3_STRIP_SIDE_ROTATED, BM3_STRIP_SIDE_CAMERA, BM3_STRIP_SIDE_EYE},
        {BM3_STRIP_SIDE_VIEW_UNSCALED, BM3_STRIP_SIDE_ROTATED, BM3_STRIP_SIDE_CAMERA_UNSCALED,
         BM3_STRIP_SIDE_EYE_UNSCALED},
    };
    // The rows are ordered A, neither, B. The rows for A and B differ only in the column of facing
    // 1.
    const u32 uRow = A ? 0 : (B ? 2 : 1);
    const u32 uColumn = f == 0 ? 0 : (f == 1 ? 1 : (t == 1 ? 2 : 3));
    return ROWS[uRow][uColumn];
}

Bm3StageFunc Bm3StripSideStage(u32 uMode)
{
    // Indexed by Bm3StripSideMode, so the order must follow the enum values. The unscaled stages
    // take no width and need no BindWidth, apart from which all entries are wrapped.
    static constexpr Bm3StageFunc STAGES[9] = {
        nullptr,
        BindWidth<Bm3StageApplyStripSideRotated>,
        BindWidth<Bm3StageApplyStripSideRotated2>,
        BindWidth<Bm3StageApplyStripSideView>,
        Bm3StageApplyStripSideViewUnscaled,
        BindWidth<Bm3StageApplyStripSideCamera>,
        Bm3StageApplyStripSideCameraUnscaled,
        BindWidth<Bm3StageApplyStripSideEye>,
        Bm3StageApplyStripSideEyeUnscaled,
    };
    return uMode < 9 ? STAGES[uMode] : nullptr;
}

u32 Bm3StripUvMatrixMode(const Bm3AffectorIterator* it, const Bm3FileNode* pNode, u32 uLayer)
{
    if (!Usable(it, pNode) || uLayer > 1) {
        // The same value as a layer with no part selected; 0 is never returned, as it would pick
        // the null filler of the matrix table.
        return 8;
    }
    const u32 d = uLayer * BM3_STRIP_LAYER_STEP;
    const bool t = it->pFile->GetField<u32>(pNode, BM3_STRIP_SEL_UV_TRANS + d) != 0;
    const bool r = it->pFile->GetField<u32>(pNode, BM3_STRIP_SEL_UV_ROT + d) != 0;
    const bool s = it->pFile->GetField<u32>(pNode, BM3_STRIP_SEL_UV_SCALE + d) != 0;
    // Translation and scale without rotation give 1 + 0 + 1 + 0 = 2; all three parts give 1, none
    // gives 8.
    return 1 + (t ? 0 : 2) + (r ? 0 : 1) + (s ? 0 : 4);
}

void Bm3StripCountParticleStages(u32 auCounts[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    Bm3StripTablesCount(PARTICLE_ORDERS, true, auCounts, it, pNode);
}

u32 Bm3StripParticleSlotBytes(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    if (!Usable(it, pNode)) {
        return 0;
    }
    // The two sums are disjoint: SlotBytes passes over the motion place of the order.
    return Bm3MotionModuleSlotBytes(it->pFile, pNode) + SlotBytes(PARTICLE_INIT, it, pNode);
}

// The lists must have room for the counts Bm3StripCountParticleStages gives for the same iterator
// and node.
void Bm3StripBuildParticleStages(Bm3StageList* apLists[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    Fill(PARTICLE_ORDERS, true, apLists, it, pNode);
}

void Bm3StripCountCopyStages(u32 auCounts[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    Bm3StripTablesCount(COPY_ORDERS, false, auCounts, it, pNode);
}

u32 Bm3StripCopySlotBytes(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    return Usable(it, pNode) ? SlotBytes(COPY_INIT, it, pNode) : 0;
}

// Needs lists sized by Bm3StripCountCopyStages. Copies run no motion modules, and their orders
// have no motion place.
void Bm3StripBuildCopyStages(Bm3StageList* apLists[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    Fill(COPY_ORDERS, false, apLists, it, pNode);
}

const Bm3ModuleTable* Bm3StripModuleTable(Bm3ModuleFamily eFamily, u32 uLayer)
{
    // Any layer index other than 0 means layer 1; the families without layers ignore it.
    const u32 l = uLayer != 0 ? 1 : 0;
    switch (eFamily) {
    case BM3_FAMILY_SHAPE:
        return &Bm3EmitShapeTable<STRIP_SHAPE_FIELDS>();
    case BM3_FAMILY_POS:
        return &Bm3PosTable<STRIP_POS_FIELDS>();
    case BM3_FAMILY_ROT:
        return &Bm3RotTable<STRIP_ROT_FIELDS>();
    case BM3_FAMILY_SCALE:
        return &Bm3SizeTable<STRIP_SIZE_FIELDS>();
    case BM3_FAMILY_ALPHA:
        return Bm3ColorTable<STRIP_COLOR_FIELDS>(eFamily);
    case BM3_FAMILY_LAYER_COLOR:
    case BM3_FAMILY_LAYER_ALPHA:
        // The field set is a template argument, so the layer is chosen by a branch between two
        // instantiations and not by a run-time index.
        return l == 0 ? Bm3LayerColorTable<STRIP_LAYER_COLOR_FIELDS[0]>(eFamily)
                      : Bm3LayerColorTable<STRIP_LAYER_COLOR_FIELDS[1]>(eFamily);
    case BM3_FAMILY_UV_ANIM:
    case BM3_FAMILY_UV_FLIP:
    case BM3_FAMILY_UV_TRANS:
    case BM3_FAMILY_UV_ROT:
    case BM3_FAMILY_UV_SCALE:
        return l == 0 ? Bm3LayerTable<STRIP_LAYER_FIELDS[0]>(eFamily) : Bm3LayerTable<STRIP_LAYER_FIELDS[1]>(eFamily);
    default:
        return nullptr;
    }
}
