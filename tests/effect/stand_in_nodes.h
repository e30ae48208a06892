// Stand-in node types for the node-tree tests, installed through the
// per-type switch in place of the built-in (inert) operations while a
// fixture runs.
//
// Type 0 ("group") takes a size-table index, carves the bytes its record
// asks for and builds its children's list in the generator placement.
// Type 2 ("leaf") takes an index, carves its bytes from the node area and
// as many from the render area, counts draw records (count A), asks for 32
// vertex bytes a record, and each draw writes the scripted draw records
// (or deferred records whose function writes one record each).
//
// Record fields (both types): u32 at 0x100 the node-area bytes, u32 at
// 0x104 the draw records it counts, u32 at 0x108 render-area bytes.
#pragma once

#include <string>
#include <vector>

#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_root.h"
#include "tools/effect_file_writer.h"

constexpr u32 STAND_IN_OWN = 0x100;
constexpr u32 STAND_IN_DRAWS = 0x104;
constexpr u32 STAND_IN_RENDER = 0x108;
constexpr u32 STAND_IN_VERTEX_BYTES = 32;

struct StandInState {
    const Bm3FileNode* pNode;
    Bm3NodeList* pList;
    u32 uIndex;
    u32 uCarved;            // node-area bytes the node took in its Create
    Bm3Placement ePlace;
};

struct StandInWorld {
    std::vector<std::string> trace;     // "spawn", "update", "attach", "reset", "resume", "release"
    std::vector<f32> spawnDt;           // the dt each Spawn saw
    std::vector<u8> spawnStop;          // the stop request each Spawn saw
    bool bFinished = false;             // what IsFinished answers
    std::vector<Bm3DrawRecord> script;  // what each leaf Draw writes
    std::vector<f32> deferredKeys;      // 20-byte form: one deferred record per key (value = position)
    std::vector<u32> deferredCalls;     // the values seen by the deferred function, in call order
    u32 uCarveMismatches = 0;           // Creates whose carve differed from the size table
};

StandInWorld& World();

// Installs both types (and clears the world) / puts the built-in operations back.
void InstallStandIns();
void RemoveStandIns();

// Node descriptions with the three fields set.
Bm3NodeDesc& AddStandIn(Bm3NodeDesc& parent, u32 uType, u32 uOwn, u32 uDraws, u32 uRender = 0);
