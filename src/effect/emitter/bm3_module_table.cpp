/*
 * Maps a node type and a module family to the table whose rows give a mode's init, update and draw
 * stages and its slot bytes. The field constants are byte offsets into each node type's record and
 * go in as template arguments, so the tables and stage functions are built per record layout. A
 * caller gets a table from Bm3GetModuleTable, or from Bm3GetLayerModuleTable for a texture layer,
 * and then a row from Bm3GetModuleMode. Motion modules take another path: they are child nodes,
 * looked up by type in MOTION_INFO, and a single walk over the children serves counting, sizing
 * and filling the stage lists.
 */
#include "effect/emitter/bm3_module_table.h"

#include "effect/emitter/bm3_color_bindings.h"
#include "effect/emitter/bm3_generator_bindings.h"
#include "effect/emitter/bm3_layer_bindings.h"
#include "effect/emitter/bm3_model_particle_bindings.h"
#include "effect/emitter/bm3_motion_bindings.h"
#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/emitter/bm3_position_bindings.h"
#include "effect/emitter/bm3_quad_bindings.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/emitter/bm3_strip_tables.h"
#include "effect/stage/bm3_collision_module.h"
#include "effect/stage/bm3_motion_module.h"
#include "effect/stage/bm3_stage_inherit.h"

namespace {

// The absent module: the table of a family a node type's record does not
// select (for example the texture-layer families of the generator).
const Bm3ModuleMode MODE_NONE[] = {{{nullptr, nullptr, nullptr}, 0}};
// With one row, Bm3GetModuleMode answers null for every selector: 0 is refused, and so is anything
// from 1 up. The lookups can therefore always return a reference.
const Bm3ModuleTable TABLE_NONE = {MODE_NONE, 1};

// Where each node type keeps its rotation, scale and size parameters.
constexpr Bm3MotionFields SPRITE_ROT_FIELDS = {708, 1360, 1376};
// Six vec3 groups take 6 * 12 = 72 bytes, so the sprite's scale groups at 780 begin right where
// its rotation groups at 708 end.
constexpr Bm3MotionFields SPRITE_SCALE_FIELDS = {780, 1392, 1408};
// Sizes are single floats, so the six groups fill only 24 bytes, 252 up to 276.
constexpr Bm3MotionFields POINT_SIZE_FIELDS = {252, 344, 360};
constexpr Bm3MotionFields GENERATOR_POS_FIELDS = {340, 560, 576};
constexpr Bm3MotionFields GENERATOR_ROT_FIELDS = {412, 592, 608};
constexpr Bm3MotionFields GENERATOR_SCALE_FIELDS = {484, 624, 640};
constexpr Bm3MotionFields SPRITE_POS_FIELDS = {636, 1328, 1344};
constexpr Bm3MotionFields POINT_POS_FIELDS = {436, 512, 528};
constexpr Bm3LayerFields SPRITE_LAYER_FIELDS[2] = {
    {0, 324, 328, 336, 1760, {876, 948, 1020}, {1424, 1456, 1488}, {1440, 1472, 1504}},
    {1, 368, 372, 380, 1776, {1104, 1176, 1248}, {1520, 1552, 1584}, {1536, 1568, 1600}},
};
constexpr Bm3ColorFields SPRITE_COLOR_FIELDS = {444, 544, 312, 248, 104, 120, 1632};
constexpr Bm3ColorFields GENERATOR_COLOR_FIELDS = {244, 280, 192, 128, 72, 88, 672};
constexpr Bm3ColorFields POINT_COLOR_FIELDS = {276, 376, 208, 148, 88, 104, 552};
constexpr Bm3VertexColorFields STRIP_VERTEX_COLOR_FIELDS = {2, {104, 136}, {120, 152}, {1624, 1640}};
constexpr Bm3LayerColorFields SPRITE_LAYER_COLOR_FIELDS[2] = {
    {0, 152, 168, 1648, 464, 560},
    {1, 184, 200, 1664, 472, 576},
};

// Indexed by node type minus BM3_NODE_GRAVITY, so the rows must stay in the order of the type
// values; a swapped pair would give a module the stages and slot bytes of another. The three
// stages stand in phase order: init, update, draw.
const Bm3MotionModuleInfo MOTION_INFO[] = {
    {bm3_gravity::ENABLED, BM3_GRAVITY_SLOT, {Bm3StageInitGravity, Bm3StageStepGravity, Bm3StageSkipGravity}},
    {bm3_wind::ENABLED, BM3_WIND_SLOT, {Bm3StageInitWind, Bm3StageStepWind, Bm3StageSkipWind}},
    {bm3_vortex::ENABLED, BM3_VORTEX_SLOT, {Bm3StageInitVortex, Bm3StageStepVortex, Bm3StageSkipVortex}},
    {bm3_point_force::ENABLED, BM3_POINT_FORCE_SLOT, {Bm3StageInitPointForce, Bm3StageStepPointForce, Bm3StageSkipPointForce}},
    {bm3_drag::ENABLED, BM3_DRAG_SLOT, {Bm3StageInitDrag, Bm3StageStepDrag, Bm3StageSkipDrag}},
    {bm3_collision::ENABLED, BM3_COLLISION_SLOT, {Bm3StageInitCollision, Bm3StageStepCollision, Bm3StageSkipCollision}},
    {bm3_target::ENABLED, BM3_TARGET_SLOT, {Bm3StageInitTarget, Bm3StageStepTarget, Bm3StageSkipTarget}},
};

}  // namespace

// A chain of tests in which the first match wins. The binders that return a pointer answer null
// for a family they do not cover, and the search then goes on to the tests below. Put a new table
// ahead of any broader test that could answer for the same pair.
const Bm3ModuleTable& Bm3GetModuleTable(u32 uNodeType, Bm3ModuleFamily eFamily)
{
    // Asked ahead of the shared inherit test, so a table the mesh binder has for that family would
    // win. On null the mesh goes on down the chain.
    if (uNodeType == BM3_NODE_MESH) {
        if (const Bm3ModuleTable* pModel = Bm3ModelParticleModuleTable(eFamily, 0)) {
            return *pModel;
        }
    }
    // These six node types share one inherit table; another type asking for this family ends at
    // TABLE_NONE.
    if (eFamily == BM3_FAMILY_INHERIT && (uNodeType == BM3_NODE_GENERATOR || uNodeType == BM3_NODE_QUAD ||
                                         uNodeType == BM3_NODE_SPRITE || uNodeType == BM3_NODE_POINT ||
                                         uNodeType == BM3_NODE_MESH || uNodeType == BM3_NODE_STRIP)) {
        return Bm3InheritTable();
    }
    if (uNodeType == BM3_NODE_GENERATOR && eFamily == BM3_FAMILY_POS) {
        return Bm3PosTable<GENERATOR_POS_FIELDS>();
    }
    if (uNodeType == BM3_NODE_SPRITE && eFamily == BM3_FAMILY_POS) {
        return Bm3PosTable<SPRITE_POS_FIELDS>();
    }
    if (uNodeType == BM3_NODE_POINT && eFamily == BM3_FAMILY_POS) {
        return Bm3PosTable<POINT_POS_FIELDS>();
    }
    if (uNodeType == BM3_NODE_GENERATOR && eFamily == BM3_FAMILY_SHAPE) {
        return Bm3GeneratorShapeTable();
    }
    if (uNodeType == BM3_NODE_GENERATOR && eFamily == BM3_FAMILY_ROT) {
        return Bm3RotTable<GENERATOR_ROT_FIELDS>();
    }
    if (uNodeType == BM3_NODE_GENERATOR && eFamily == BM3_FAMILY_SCALE) {
        return Bm3ScaleTable<GENERATOR_SCALE_FIELDS>();
    }
    // Position, shape, rotation and scale were answered above, so only the remaining families get
    // here. If the colour binder has none for the family, no later test matches a generator and
    // TABLE_NONE results.
    if (uNodeType == BM3_NODE_GENERATOR) {
        if (const Bm3ModuleTable* pColor = Bm3ColorTable<GENERATOR_COLOR_FIELDS>(eFamily)) {
            return *pColor;
        }
    }
    if (uNodeType == BM3_NODE_SPRITE && eFamily == BM3_FAMILY_SHAPE) {
        return Bm3SpriteShapeTable();
    }
    if (uNodeType == BM3_NODE_QUAD) {
        if (const Bm3ModuleTable* pQuad = Bm3QuadModuleTable(eFamily, 0)) {
            return *pQuad;
        }
    }
    if (uNodeType == BM3_NODE_POINT && eFamily == BM3_FAMILY_SHAPE) {
        return Bm3PointSpriteShapeTable();
    }
    // Three binders are tried in turn for layer 0 and the sprite's own colour. They have to answer
    // null for rotation and scale, or the sprite tests further down would not be reached.
    if (uNodeType == BM3_NODE_SPRITE) {
        if (const Bm3ModuleTable* pLayer = Bm3LayerTable<SPRITE_LAYER_FIELDS[0]>(eFamily)) {
            return *pLayer;
        }
        if (const Bm3ModuleTable* pLayer = Bm3LayerColorTable<SPRITE_LAYER_COLOR_FIELDS[0]>(eFamily)) {
            return *pLayer;
        }
        if (const Bm3ModuleTable* pColor = Bm3ColorTable<SPRITE_COLOR_FIELDS>(eFamily)) {
            return *pColor;
        }
    }
    if (uNodeType == BM3_NODE_STRIP) {
        if (const Bm3ModuleTable* pStrip = Bm3StripModuleTable(eFamily, 0)) {
            return *pStrip;
        }
    }
    // Reached only when the strip binder above returned null for the colour family.
    if (uNodeType == BM3_NODE_STRIP && eFamily == BM3_FAMILY_COLOR) {
        return Bm3VertexColorTable<STRIP_VERTEX_COLOR_FIELDS>();
    }
    if (uNodeType == BM3_NODE_POINT) {
        if (const Bm3ModuleTable* pColor = Bm3ColorTable<POINT_COLOR_FIELDS>(eFamily)) {
            return *pColor;
        }
    }
    if (uNodeType == BM3_NODE_SPRITE && eFamily == BM3_FAMILY_ROT) {
        return Bm3RotTable<SPRITE_ROT_FIELDS>();
    }
    if (uNodeType == BM3_NODE_SPRITE && eFamily == BM3_FAMILY_SCALE) {
        return Bm3ScaleTable<SPRITE_SCALE_FIELDS>();
    }
    if (uNodeType == BM3_NODE_POINT && eFamily == BM3_FAMILY_SCALE) {
        return Bm3SizeTable<POINT_SIZE_FIELDS>();
    }
    return TABLE_NONE;
}

// Only layer 1 has lookups of its own here. Layer 0, and a family for which the layer 1 binders
// return null, such as one that exists once per node, are passed on to Bm3GetModuleTable.
const Bm3ModuleTable& Bm3GetLayerModuleTable(u32 uNodeType, Bm3ModuleFamily eFamily, u32 uLayer)
{
    if (uLayer == 1 && uNodeType == BM3_NODE_MESH) {
        if (const Bm3ModuleTable* pModel = Bm3ModelParticleModuleTable(eFamily, 1)) {
            return *pModel;
        }
    }
    if (uLayer == 1 && uNodeType == BM3_NODE_QUAD) {
        if (const Bm3ModuleTable* pQuad = Bm3QuadModuleTable(eFamily, 1)) {
            return *pQuad;
        }
    }
    if (uLayer == 1 && uNodeType == BM3_NODE_SPRITE) {
        if (const Bm3ModuleTable* pLayer = Bm3LayerTable<SPRITE_LAYER_FIELDS[1]>(eFamily)) {
            return *pLayer;
        }
        if (const Bm3ModuleTable* pLayer = Bm3LayerColorTable<SPRITE_LAYER_COLOR_FIELDS[1]>(eFamily)) {
            return *pLayer;
        }
    }
    if (uLayer == 1 && uNodeType == BM3_NODE_STRIP) {
        if (const Bm3ModuleTable* pStrip = Bm3StripModuleTable(eFamily, 1)) {
            return *pStrip;
        }
    }
    return Bm3GetModuleTable(uNodeType, eFamily);
}

namespace {

// Finds which grid a stage pointer was built for by comparing it with the ApplyGrid instances of
// this layer. The offsets in F are part of the function's type, so a stage of the other layer does
// not match. *pGrid is written only on a match.
template <Bm3LayerFields F>
bool LayerGridStage(Bm3StageFunc fn, Bm3Grid* pGrid)
{
    using Anim = bm3_layer_detail::Anim<F>;
    // The position in this array is cast back to Bm3Grid, so the entries must follow the enum's
    // order. A grid added to the enum needs an entry here too, as the array would otherwise end in
    // null pointers.
    constexpr Bm3StageFunc STAGES[BM3_GRID_COUNT] = {Anim::template ApplyGrid<BM3_GRID_2X1>,
                                                     Anim::template ApplyGrid<BM3_GRID_2X2>,
                                                     Anim::template ApplyGrid<BM3_GRID_4X1>,
                                                     Anim::template ApplyGrid<BM3_GRID_4X4>,
                                                     Anim::template ApplyGrid<BM3_GRID_8X8>};
    for (u32 g = 0; g < BM3_GRID_COUNT; ++g) {
        if (fn == STAGES[g]) {
            *pGrid = static_cast<Bm3Grid>(g);
            return true;
        }
    }
    return false;
}

}  // namespace

bool Bm3SpriteLayerGridStage(u32 uLayer, Bm3StageFunc fn, Bm3Grid* pGrid)
{
    // SPRITE_LAYER_FIELDS has entries for layers 0 and 1 only, so a higher layer has nothing to
    // compare with.
    if (fn == nullptr || uLayer > 1) {
        return false;
    }
    return uLayer == 0 ? LayerGridStage<SPRITE_LAYER_FIELDS[0]>(fn, pGrid)
                       : LayerGridStage<SPRITE_LAYER_FIELDS[1]>(fn, pGrid);
}

const Bm3ModuleMode* Bm3GetModuleMode(const Bm3ModuleTable& table, u32 uMode)
{
    // The rotation table, for example, has 14 rows: selectors 1 to 13 give a row, while 0 and 14
    // give null. Callers must test for null before they read stages or slot bytes.
    if (uMode == 0 || uMode >= table.uCount) {
        return nullptr;
    }
    return &table.pModes[uMode];
}

const Bm3MotionModuleInfo* Bm3GetMotionModuleInfo(u32 uType)
{
    // The type test comes first because the subtraction is unsigned: a type below BM3_NODE_GRAVITY
    // would wrap to a huge index.
    return Bm3IsMotionModuleType(uType) ? &MOTION_INFO[uType - BM3_NODE_GRAVITY] : nullptr;
}

// False for a null module and for a node that is no motion module, so a true result also promises
// that Bm3GetMotionModuleInfo is not null for its type. Any nonzero enable byte counts as on.
// pFile is read without a null test.
bool Bm3IsMotionModuleEnabled(const CBm3File* pFile, const Bm3FileNode* pModule)
{
    const Bm3MotionModuleInfo* pInfo = pModule != nullptr ? Bm3GetMotionModuleInfo(pModule->uType) : nullptr;
    return pInfo != nullptr && pFile->GetField<u8>(pModule, pInfo->uEnableByte) != 0;
}

namespace {

// Calls f(module record) for each motion module of a node, in child order.
template <class F>
void ForEachMotionModule(const CBm3File* pFile, const Bm3FileNode* pNode, F f)
{
    // A null file or node counts as having no modules: the count and the bytes come out 0 and no
    // stage is appended.
    if (pFile == nullptr || pNode == nullptr) {
        return;
    }
    // The index runs over all children, but the two helpers pick where it stops. The walk ends
    // once they return an index at or past uChildCount.
    for (u32 i = Bm3FirstMotionModule(pFile, pNode); i < pNode->uChildCount;
         i = Bm3NextMotionModuleFrom(pFile, pNode, i + 1)) {
        f(pFile->GetChild(pNode, i));
    }
}

}  // namespace

// Disabled modules count too, since each still puts a skip stage in the list. A node with three
// modules, one of them off, gives 3.
u32 Bm3CountMotionModules(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    u32 uCount = 0;
    ForEachMotionModule(pFile, pNode, [&](const Bm3FileNode*) { ++uCount; });
    return uCount;
}

u32 Bm3MotionModuleSlotBytes(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    u32 uBytes = 0;
    ForEachMotionModule(pFile, pNode, [&](const Bm3FileNode* pModule) {
        if (Bm3IsMotionModuleEnabled(pFile, pModule)) {
            // No null test is needed: the enabled check has already found the info for this type.
            uBytes += Bm3GetMotionModuleInfo(pModule->uType)->uSlotBytes;
        }
    });
    return uBytes;
}

// Appends exactly as many stages as Bm3CountMotionModules reports, as both use the same walk. A
// list sized from that count has room for them.
void Bm3SelectMotionStages(Bm3StagePhase ePhase, Bm3StageList* pList, u32* puIndex, const CBm3File* pFile,
                           const Bm3FileNode* pNode)
{
    ForEachMotionModule(pFile, pNode, [&](const Bm3FileNode* pModule) {
        // A disabled module must not simply be left out: the skip stage moves the module cursor
        // on, and without it the next module's stage would work from the disabled module's record.
        const Bm3StageFunc stage = Bm3IsMotionModuleEnabled(pFile, pModule)
                                       ? Bm3GetMotionModuleInfo(pModule->uType)->aStage[ePhase]
                                       : Bm3StageSkipMotionModule;
        Bm3AppendStage(pList, puIndex, stage);
    });
}

void Bm3SelectMotionInitStages(Bm3StageList* apLists[3], u32* puIndex, const CBm3File* pFile,
                               const Bm3FileNode* pNode)
{
    // The phase value is both the index into apLists and the column in aStage, so the triple has
    // to be in init, update, draw order.
    Bm3SelectMotionStages(BM3_PHASE_INIT, apLists[BM3_PHASE_INIT], puIndex, pFile, pNode);
}

void Bm3SelectMotionStepStages(Bm3StageList* apLists[3], u32* puIndex, const CBm3File* pFile,
                               const Bm3FileNode* pNode)
{
    Bm3SelectMotionStages(BM3_PHASE_UPDATE, apLists[BM3_PHASE_UPDATE], puIndex, pFile, pNode);
}

void Bm3SelectMotionDrawStages(Bm3StageList* apLists[3], u32* puIndex, const CBm3File* pFile,
                               const Bm3FileNode* pNode)
{
    Bm3SelectMotionStages(BM3_PHASE_DRAW, apLists[BM3_PHASE_DRAW], puIndex, pFile, pNode);
}

// Serves in all three lists, so it takes the base context and does nothing beyond advancing the
// cursor.
void Bm3StageSkipMotionModule(Bm3StageContext* pContext)
{
    Bm3StepMotionModule(pContext);
}
