// The demo data set's model pack: one skinned model "DEMO_MODEL" (a quad
// over the nodes root, arm, hand), its two motions "DEMO_MODEL" occurrence 0
// (the arm swings about z, looping) and 1 (the root rises and comes back),
// and its material animation "DEMO_MODEL" (the quad's offsets scroll and
// its alpha steps down, looping), under "model/demo_model.cat".
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

constexpr const char* DEMO_MODEL_NAME = "DEMO_MODEL";
constexpr const char* DEMO_MODEL_PACK = "model/demo_model.cat";

std::vector<u8> WriteDemoModelPack();
// Writes the pack under sFolder (its folder made when missing); false when it cannot be written.
bool WriteDemoModelFiles(const std::string& sFolder);
