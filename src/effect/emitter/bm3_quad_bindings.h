// The module tables of the quad emitter (node type 2) bound to its record:
// shape, translation, rotation, scale (28 values: 15 to 28 the uniform forms), the four
// corner colours (36 values), alpha, and per texture layer the animation,
// flip, UV translation, rotation and scale, layer colour and layer alpha.
// Layer 1's tables read only layer 1's fields.
//
// Corner colours are kept in corner order c0, c1, c2, c3 although the
// record lists their blocks in reading order (top left, top right, bottom
// left, bottom right): c0 <- 0x68/0x78 curve 0x6C0, c1 <- 0xA8/0xB8 curve
// 0x6E0, c2 <- 0xC8/0xD8 curve 0x6F0, c3 <- 0x88/0x98 curve 0x6D0.
#pragma once

#include "effect/emitter/bm3_module_table.h"

// The table of a family for layer uLayer (0 or 1; ignored by the families
// that are not per layer); null for a family the quad has no table for here.
const Bm3ModuleTable* Bm3QuadModuleTable(Bm3ModuleFamily eFamily, u32 uLayer);
