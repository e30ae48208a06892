// The demo's character status table (boot/main.cat "CHARA_PARAM"): a level
// row for every level of the ten characters, "n00".."n09", and of their
// second forms, "g00".."g09".
#pragma once

#include <vector>

#include "base/types.h"

std::vector<u8> WriteDemoPartyStatusTable();
