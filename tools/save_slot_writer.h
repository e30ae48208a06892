// Slot files of the save-file container ("zavd_00.dat" .. "zavd_49.dat"):
// a 0x8000-byte header block (title at +0, description at +0x400, payload
// length at +0x2400, flag 1 at +0x2404, year .. second as six u32 from
// +0x2408, the rest zero), then the 32 KiB game block byte for byte.
//
//   InitGameData(false);
//   WriteBytes(folder / "zavd_00.dat", WriteSaveSlotFile(*GetGameData(), "demo"));
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "data/game_data.h"

std::vector<u8> WriteSaveSlotFile(const GameData& data, const std::string& sDescription);
