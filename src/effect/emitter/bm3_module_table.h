// Module families and their mode tables. A particle-owning node's record
// holds one selector per family; 0 means the module is absent, a value v
// selects row v of the family's table for the node type: a stage for each
// of the three lists (or none) and the slot bytes the module keeps per
// particle. Counting, sizing and filling the lists all read the same rows,
// so the three passes cannot disagree. A selector past a table's end selects
// nothing, exactly like 0.
//
// Every table is registered in Bm3GetModuleTable (bm3_module_table.cpp). A
// family a node type's record has no selector for (the point sprite's
// rotation, the generator's texture layers) has a table of mode 0 alone.
//
// Motion modules (children of types 9 to 15) add one stage per child to
// every list, in child order: an enabled one its type's stages and a slot,
// a disabled one Bm3StageSkipMotionModule and no slot.
#pragma once

#include "effect/stage/bm3_stage.h"

enum Bm3StagePhase : u32 {
    BM3_PHASE_INIT = 0,
    BM3_PHASE_UPDATE = 1,
    BM3_PHASE_DRAW = 2,
    BM3_PHASE_COUNT = 3,
};

struct Bm3ModuleMode {
    Bm3StageFunc aStage[BM3_PHASE_COUNT];   // null: nothing in that list
    u32 uSlotBytes;
};

// Row v is mode v; row 0 is the absent module.
struct Bm3ModuleTable {
    const Bm3ModuleMode* pModes;
    u32 uCount;
};

enum Bm3ModuleFamily : u32 {
    BM3_FAMILY_INHERIT = 0,     // Bm3TransformInherit
    BM3_FAMILY_SHAPE,           // Bm3EmitShape
    BM3_FAMILY_POS,             // Bm3PosMode
    BM3_FAMILY_ROT,             // Bm3RotMode
    BM3_FAMILY_SCALE,           // Bm3ScaleMode / Bm3SizeMode
    BM3_FAMILY_COLOR,           // Bm3ColorMode
    BM3_FAMILY_ALPHA,           // Bm3AlphaMode
    // The sprite's texture-layer modules (one selector per layer).
    BM3_FAMILY_UV_ANIM,         // Bm3ModuleUvAnim
    BM3_FAMILY_UV_FLIP,         // Bm3ModuleUvFlip
    BM3_FAMILY_UV_TRANS,        // Bm3ModuleUvTrans
    BM3_FAMILY_UV_ROT,          // Bm3ModuleUvRot
    BM3_FAMILY_UV_SCALE,        // Bm3ModuleUvScale
    BM3_FAMILY_LAYER_COLOR,     // Bm3ModuleLayerColor
    BM3_FAMILY_LAYER_ALPHA,     // Bm3ModuleLayerAlpha
    BM3_FAMILY_COUNT,
};

// The table of a family for a node type (0 generator; 2, 3, 4, 6, 7).
const Bm3ModuleTable& Bm3GetModuleTable(u32 uNodeType, Bm3ModuleFamily eFamily);
// The table of a texture-layer family for layer uLayer (0 or 1) of a node
// type: layer 0's is Bm3GetModuleTable's; other families ignore the layer.
const Bm3ModuleTable& Bm3GetLayerModuleTable(u32 uNodeType, Bm3ModuleFamily eFamily, u32 uLayer);
// Row of a selector value; null for 0 and for a value past the table.
const Bm3ModuleMode* Bm3GetModuleMode(const Bm3ModuleTable& table, u32 uMode);

// ---- Motion modules ----

struct Bm3MotionModuleInfo {
    u32 uEnableByte;            // offset of the enable byte in the record
    u32 uSlotBytes;
    Bm3StageFunc aStage[BM3_PHASE_COUNT];
};
// Facts of a motion module type (9..15); null for another type.
const Bm3MotionModuleInfo* Bm3GetMotionModuleInfo(u32 uType);
bool Bm3IsMotionModuleEnabled(const CBm3File* pFile, const Bm3FileNode* pModule);

// Motion modules of a node, enabled or not: the stages each list gains.
u32 Bm3CountMotionModules(const CBm3File* pFile, const Bm3FileNode* pNode);
// Slot bytes of the enabled motion modules.
u32 Bm3MotionModuleSlotBytes(const CBm3File* pFile, const Bm3FileNode* pNode);
// Appends one stage per motion module to the list of a phase.
void Bm3SelectMotionStages(Bm3StagePhase ePhase, Bm3StageList* pList, u32* puIndex, const CBm3File* pFile,
                           const Bm3FileNode* pNode);
// The same per list of an emitter's list triple (init, update, draw).
void Bm3SelectMotionInitStages(Bm3StageList* apLists[3], u32* puIndex, const CBm3File* pFile,
                               const Bm3FileNode* pNode);
void Bm3SelectMotionStepStages(Bm3StageList* apLists[3], u32* puIndex, const CBm3File* pFile,
                               const Bm3FileNode* pNode);
void Bm3SelectMotionDrawStages(Bm3StageList* apLists[3], u32* puIndex, const CBm3File* pFile,
                               const Bm3FileNode* pNode);
// Stage of a disabled module: moves the module cursor on, no slot.
void Bm3StageSkipMotionModule(Bm3StageContext* pContext);
