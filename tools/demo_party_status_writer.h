// The demo party's character status table (boot/main.cat "CHARA_PARAM"): a
// level row for every level of the party's two characters, "n00" and "n01",
// and of their second forms, "g00" and "g01".
#pragma once

#include <vector>

#include "base/types.h"

std::vector<u8> WriteDemoPartyStatusTable();
