// A test emitter kind, installed for node type 2 (the quad's record) while a
// fixture runs: its services record their calls, each particle carries an
// 8-byte stage-data block, each list holds one stage that records the
// particle it ran on, and the vertex writer writes the particle's index.
//
// The kind counts one draw record (one per particle in per-particle order)
// and 16 vertex bytes per particle; with
// the node's depthSort byte set its second initialisation carves the two
// depth arrays, and the measure adds exactly those bytes.
#pragma once

#include <string>
#include <vector>

#include "effect/runtime/bm3_emitter.h"

constexpr u32 TEST_KIND_STRIDE = 16;

// Generator (type 0) record fields.
constexpr u32 G_LOOP = 105, G_FOREVER = 106, G_START_DELAY = 120, G_LIFETIME = 128, G_COUNT = 144;
constexpr u32 G_WINDOW = 148, G_MAX_WINDOWS = 152, G_KEY_REPEAT = 164, G_MODE = 196, G_INTERVAL = 220;
constexpr u32 G_KEYED = 256, G_KEYS = 264;
// Type-2 (test kind) record fields.
constexpr u32 Q_ENABLED = 312, Q_FOREVER = 315, Q_LIFETIME = 348, Q_COUNT = 364, Q_WINDOW = 368;
constexpr u32 Q_MAX_WINDOWS = 372, Q_INTERVAL = 520;

struct TestKindWorld {
    std::vector<std::string> calls;         // service names in call order
    std::vector<u32> initRuns, updateRuns, drawRuns;   // particle indexes per list run
    std::vector<std::vector<f32>> initSpawnPositions;  // the spawn position each init run saw
    std::vector<f32> updateSteps;           // the step each update run saw
    std::vector<f32> updateAges;            // the normalised age each update run saw
    std::vector<u32> written;               // particle indexes the writer wrote, in order
    std::vector<std::vector<f32>> drawnColors;  // the corner colour c0 each writer call saw
    std::vector<std::vector<f32>> drawnInherit; // inheritColor each writer call saw
    std::vector<std::vector<f32>> drawnEye;     // the eye each writer call saw
    std::vector<std::pair<f32, f32>> drawnAlpha;    // alphaScale and alphaBias each writer call saw
    u32 uStageBytes = 8;                    // stage-data size the kind answers
    bool bCountNode = true;                 // measure counts the node
    bool bInitFails = false;
};

TestKindWorld& KindWorld();
const Bm3EmitterKind& TestEmitterKind();

// Installs the kind for node type 2 (and clears the world) / removes it.
void InstallTestKind();
void RemoveTestKind();
