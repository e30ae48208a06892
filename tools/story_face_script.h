// The face side of the demo story scene: the character table of the demo
// character (expressions, poses and the motions of each pose, in the
// numbers its portraits and the expression table of model 0 use) and the
// script lines that change its face while it talks: timed expressions,
// motions and a change of pose ("{C12:...}", "{C13:...}", "{C14:...}").
#pragma once

#include <string>

#include "base/types.h"
#include "tools/csv_table_writer.h"

// "CHARA00.CSV": row n names expression n in column 0; column 1 names the
// poses (0 "Stand", 1 "Sit", 2 "Kneel", 3 "Close", 4 "Far"); column 2 + p names the motions of
// pose p in the order of that pose's "ANIM" items.
CsvRows DemoStoryCharaRows();

// The face commands placed after talk line n of the demo story (n = −1:
// before the first line; n = 2: after the flag's block, which holds lines
// 1 and 2; n = 3: in the epilogue, before its line), each on its own
// line; "" when there are none.
std::string DemoStoryFaceLines(s32 nAfterLine);
