// The generator node's (type 0) bindings of shared stages to its record
// fields, its mode tables, and its stage-list builder.
//
// Lists are built in the module order below (a row without a stage for the
// phase is passed over); the slots lie in the order inherit, scale,
// rotation, translation, motion modules, alpha, colour in every list.
//   init:   inherit, shape, scale, rotation, translation, motion, alpha, colour
//   update: inherit, scale, rotation, translation, motion, compose, alpha, colour
//   draw:   inherit, scale, rotation, translation, motion, alpha, colour
#pragma once

#include "effect/emitter/bm3_module_table.h"

// Generator record fields.
constexpr u32 BM3_GEN_SHAPE_FLAG = 109;     // u8: the shape's direction
constexpr u32 BM3_GEN_SEL_INHERIT = 136;
constexpr u32 BM3_GEN_FIXED_SEED = 140;
constexpr u32 BM3_GEN_SEL_SHAPE = 168;
constexpr u32 BM3_GEN_SEL_POS = 172;
constexpr u32 BM3_GEN_SEL_ROT = 176;
constexpr u32 BM3_GEN_SEL_SCALE = 180;
constexpr u32 BM3_GEN_SEL_COLOR = 184;
constexpr u32 BM3_GEN_SEL_ALPHA = 188;
constexpr u32 BM3_GEN_SHAPE_INNER = 224;
constexpr u32 BM3_GEN_SHAPE_BOUNDS = 228;   // four floats
constexpr u32 BM3_GEN_FIXED_SEED_FLAG = 260;
constexpr u32 BM3_GEN_SHAPE_SIZE = 304;
constexpr u32 BM3_GEN_SHAPE_ROTATION = 316;
constexpr u32 BM3_GEN_MESH_SCALE = 328;
constexpr u32 BM3_GEN_ORIENTATION = 692;

const Bm3ModuleTable& Bm3GeneratorShapeTable();

// Flags the generator's lists depend on, from the file header.
struct Bm3GeneratorBuildFlags {
    u8 uStepModeA;      // header byte 78 equal to 1: the XYZ compose forms
    u8 uStepModeB;      // header byte 79 equal to 1
};

// The compose stage of a generator record (orientation mode and flags).
Bm3StageFunc Bm3GeneratorComposeStage(const CBm3File* pFile, const Bm3FileNode* pNode,
                                      const Bm3GeneratorBuildFlags& flags);
u32 Bm3GeneratorSlotSize(const CBm3File* pFile, const Bm3FileNode* pNode);
void Bm3GeneratorCountStages(u32 auCount[BM3_PHASE_COUNT], const CBm3File* pFile, const Bm3FileNode* pNode);
// Fills lists made with exactly the counted sizes (a null list for a count of 0).
void Bm3GeneratorBuildStages(Bm3StageList* apLists[BM3_PHASE_COUNT], const CBm3File* pFile, const Bm3FileNode* pNode,
                             const Bm3GeneratorBuildFlags& flags);
