// The demo's character status table (boot/main.cat "CHARA_PARAM"): a level
// row for every level of the ten characters, "n00".."n09", and of their
// second forms, "g00".."g09".
#pragma once

#include <vector>

#include "base/types.h"

std::vector<u8> WriteDemoPartyStatusTable();

// A character's figures at level 1 in that table: HP, attack and defence.
struct DemoStartFigures {
    s32 iHp = 0;
    s16 iAttack = 0;
    s16 iDefence = 0;
};
// False for a key the table does not hold.
bool FindDemoStartFigures(const char* pszKey, DemoStartFigures* pOut);
