// The stage tables of node type 6 (model particles) bound to its record:
// emit shapes, position, rotation, scale (three-component and uniform), particle
// alpha and colour, and per texture layer the pattern/grid, flip, UV
// translation, rotation and scale, layer colour and layer alpha tables
// (layer 1's fields lie 44 bytes, or 96 curve bytes, after layer 0's).
// Also the draw-only stages the builder places itself: the UV-matrix stage
// of each layer and the two inheritance stages.
#pragma once

#include "effect/emitter/bm3_module_table.h"

// The table of a family for texture layer uLayer (other families ignore the
// layer); null for a family node type 6 has no table for here.
const Bm3ModuleTable* Bm3ModelParticleModuleTable(Bm3ModuleFamily eFamily, u32 uLayer);

// The UV-matrix variant 1..8 of a layer from its three UV source modes:
// with scale 1 (translation and rotation), 2 (translation), 3 (rotation),
// 4 (neither); without scale 5, 6, 7, 8 likewise.
u32 Bm3ModelUvMatrixModeOf(bool bTrans, bool bRot, bool bScale);
u32 Bm3ModelUvMatrixMode(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uLayer);
// The draw stage of a layer's UV-matrix variant; null outside 1..8 or past layer 1.
Bm3StageFunc Bm3ModelUvMatrixStage(u32 uLayer, u32 uMode);

// The alpha-inheritance stage of a node (none when the factor is below
// 1e-6 in size; the multiplying form for mode 1), and the colour stage
// (inheritance and/or premultiplication for blend modes 4 and 5).
Bm3StageFunc Bm3ModelAlphaInheritStage(const CBm3File* pFile, const Bm3FileNode* pNode);
Bm3StageFunc Bm3ModelColorInheritStage(const CBm3File* pFile, const Bm3FileNode* pNode);
