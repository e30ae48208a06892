/*
 * Turns a generator record into its init, update and draw stage lists. Three order tables say
 * which places each list has, and one walk over them serves both the count and the fill, so the
 * counts size the lists that Bm3GeneratorBuildStages then fills. Each module place reads a
 * selector from the record and takes the matching mode row, whose stage for the phase may be null.
 * The slot size comes from the init order alone.
 */
#include "effect/emitter/bm3_generator_bindings.h"

#include "effect/emitter/bm3_shape_bindings.h"
#include "effect/stage/bm3_stage_compose.h"

namespace {

constexpr Bm3EmitShapeFields GEN_SHAPE_FIELDS = {BM3_GEN_SHAPE_INNER,    BM3_GEN_SHAPE_SIZE,     BM3_GEN_SHAPE_BOUNDS,
                                                 BM3_GEN_SHAPE_BOUNDS + 8, BM3_GEN_SHAPE_ROTATION, BM3_GEN_SHAPE_FLAG,
                                                 BM3_GEN_MESH_SCALE};

// One place of a list's module order.
enum Place : u8 { PLACE_MODULE, PLACE_MOTION, PLACE_COMPOSE, PLACE_END };
// Entries other than PLACE_MODULE carry BM3_FAMILY_COUNT and selector 0, so ePlace must be checked
// before the other two fields are used.
struct OrderEntry {
    Place ePlace;
    Bm3ModuleFamily eFamily;
    // The record field that holds the mode number, not the mode itself.
    u32 uSelector;
};

const OrderEntry INIT_ORDER[] = {
    {PLACE_MODULE, BM3_FAMILY_INHERIT, BM3_GEN_SEL_INHERIT}, {PLACE_MODULE, BM3_FAMILY_SHAPE, BM3_GEN_SEL_SHAPE},
    {PLACE_MODULE, BM3_FAMILY_SCALE, BM3_GEN_SEL_SCALE},     {PLACE_MODULE, BM3_FAMILY_ROT, BM3_GEN_SEL_ROT},
    {PLACE_MODULE, BM3_FAMILY_POS, BM3_GEN_SEL_POS},         {PLACE_MOTION, BM3_FAMILY_COUNT, 0},
    {PLACE_MODULE, BM3_FAMILY_ALPHA, BM3_GEN_SEL_ALPHA},     {PLACE_MODULE, BM3_FAMILY_COLOR, BM3_GEN_SEL_COLOR},
    {PLACE_END, BM3_FAMILY_COUNT, 0},
};
// Shape is left out after init. Compose stands after translation and motion, so it runs on the
// transform those stages have already stepped.
const OrderEntry UPDATE_ORDER[] = {
    {PLACE_MODULE, BM3_FAMILY_INHERIT, BM3_GEN_SEL_INHERIT}, {PLACE_MODULE, BM3_FAMILY_SCALE, BM3_GEN_SEL_SCALE},
    {PLACE_MODULE, BM3_FAMILY_ROT, BM3_GEN_SEL_ROT},         {PLACE_MODULE, BM3_FAMILY_POS, BM3_GEN_SEL_POS},
    {PLACE_MOTION, BM3_FAMILY_COUNT, 0},                     {PLACE_COMPOSE, BM3_FAMILY_COUNT, 0},
    {PLACE_MODULE, BM3_FAMILY_ALPHA, BM3_GEN_SEL_ALPHA},     {PLACE_MODULE, BM3_FAMILY_COLOR, BM3_GEN_SEL_COLOR},
    {PLACE_END, BM3_FAMILY_COUNT, 0},
};
const OrderEntry DRAW_ORDER[] = {
    {PLACE_MODULE, BM3_FAMILY_INHERIT, BM3_GEN_SEL_INHERIT}, {PLACE_MODULE, BM3_FAMILY_SCALE, BM3_GEN_SEL_SCALE},
    {PLACE_MODULE, BM3_FAMILY_ROT, BM3_GEN_SEL_ROT},         {PLACE_MODULE, BM3_FAMILY_POS, BM3_GEN_SEL_POS},
    {PLACE_MOTION, BM3_FAMILY_COUNT, 0},                     {PLACE_MODULE, BM3_FAMILY_ALPHA, BM3_GEN_SEL_ALPHA},
    {PLACE_MODULE, BM3_FAMILY_COLOR, BM3_GEN_SEL_COLOR},     {PLACE_END, BM3_FAMILY_COUNT, 0},
};
// Indexed by phase, with the same index that picks aStage[ph] in a mode row, so the three orders
// must stay in phase order.
const OrderEntry* const ORDERS[BM3_PHASE_COUNT] = {INIT_ORDER, UPDATE_ORDER, DRAW_ORDER};

// The row a generator record selects for a family; null when absent.
const Bm3ModuleMode* Selected(const CBm3File* pFile, const Bm3FileNode* pNode, const OrderEntry& e)
{
    // Call it for PLACE_MODULE entries only, with file and node both set; the result may be null
    // and callers test it.
    return Bm3GetModuleMode(Bm3GetModuleTable(BM3_NODE_GENERATOR, e.eFamily), pFile->GetField<u32>(pNode, e.uSelector));
}

}  // namespace

const Bm3ModuleTable& Bm3GeneratorShapeTable()
{
    return Bm3EmitShapeTable<GEN_SHAPE_FIELDS>();
}

Bm3StageFunc Bm3GeneratorComposeStage(const CBm3File* pFile, const Bm3FileNode* pNode,
                                      const Bm3GeneratorBuildFlags& flags)
{
    // Mode 0 ignores the flags. Every mode other than 0 and 2 takes an Euler form, and uStepModeA
    // chooses between XYZ and ZXY. No path returns null.
    const u32 uMode = pFile->GetField<u32>(pNode, BM3_GEN_ORIENTATION);
    if (uMode == 0) {
        return Bm3StageComposeBillboard;
    }
    if (uMode == 2) {
        return flags.uStepModeA ? Bm3StageComposeAxisBillboardXYZ : Bm3StageComposeAxisBillboardZXY;
    }
    return flags.uStepModeA ? Bm3StageComposeEulerXYZ : Bm3StageComposeEulerZXY;
}

u32 Bm3GeneratorSlotSize(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    u32 uBytes = Bm3MotionModuleSlotBytes(pFile, pNode);
    // The init order names every family the other two orders use, plus shape, so each selected row
    // adds its bytes once.
    for (const OrderEntry* e = INIT_ORDER; e->ePlace != PLACE_END; ++e) {
        // The motion place adds nothing here because its bytes are already in uBytes.
        const Bm3ModuleMode* pMode = e->ePlace == PLACE_MODULE ? Selected(pFile, pNode, *e) : nullptr;
        uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
    }
    return uBytes;
}

void Bm3GeneratorCountStages(u32 auCount[BM3_PHASE_COUNT], const CBm3File* pFile, const Bm3FileNode* pNode)
{
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        // Zeroed before the null test, so a missing file or node still gives three valid counts of
        // 0.
        auCount[ph] = 0;
        if (pFile == nullptr || pNode == nullptr) {
            continue;
        }
        for (const OrderEntry* e = ORDERS[ph]; e->ePlace != PLACE_END; ++e) {
            if (e->ePlace == PLACE_MOTION) {
                // The count takes no phase, so the motion modules add the same number to all three
                // lists.
                auCount[ph] += Bm3CountMotionModules(pFile, pNode);
            } else if (e->ePlace == PLACE_COMPOSE) {
                // Exactly one, since Bm3GeneratorComposeStage always returns a stage.
                ++auCount[ph];
            } else {
                const Bm3ModuleMode* pMode = Selected(pFile, pNode, *e);
                // A row with only an init stage adds 1 to the init count and 0 to the others. The
                // fill must keep this same test or the lists no longer match their counts.
                auCount[ph] += (pMode != nullptr && pMode->aStage[ph] != nullptr) ? 1 : 0;
            }
        }
    }
}

void Bm3GeneratorBuildStages(Bm3StageList* apLists[BM3_PHASE_COUNT], const CBm3File* pFile, const Bm3FileNode* pNode,
                             const Bm3GeneratorBuildFlags& flags)
{
    if (pFile == nullptr || pNode == nullptr) {
        return;
    }
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        Bm3StageList* pList = apLists[ph];
        if (pList == nullptr) {
            continue;
        }
        // Starts again for each list and is shared by all three kinds of append below, so motion
        // stages land between the module stages in table order.
        u32 uIndex = 0;
        for (const OrderEntry* e = ORDERS[ph]; e->ePlace != PLACE_END; ++e) {
            if (e->ePlace == PLACE_MOTION) {
                Bm3SelectMotionStages(static_cast<Bm3StagePhase>(ph), pList, &uIndex, pFile, pNode);
            } else if (e->ePlace == PLACE_COMPOSE) {
                Bm3AppendStage(pList, &uIndex, Bm3GeneratorComposeStage(pFile, pNode, flags));
            } else {
                const Bm3ModuleMode* pMode = Selected(pFile, pNode, *e);
                if (pMode != nullptr && pMode->aStage[ph] != nullptr) {
                    Bm3AppendStage(pList, &uIndex, pMode->aStage[ph]);
                }
            }
        }
    }
}
