// Writes a stage's enemy-scene block, filling the records the enemy scenes
// read (chara/cenemyscene.h): a scene count, then per scene its name, box,
// entry keyword and entries, the appearance clause with its flag byte, and
// the optional "AppearOut2" and "EndOut" parts. Names are written with the
// length as given (up to 255), so that tests can write over-long ones; the
// count is written as given or the number of scenes.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct EnemySceneEntrySpec {
    std::string key;
    std::string variant;
    s32 nCount = 1;
    s32 nLevel = 1;
    f32 fMinScale = 1.0f;
    f32 fMaxScale = 1.0f;
    s32 nStock = 0;
    u8 bHasDrop = 0;  // with the drop fields (stage data version 101 and later)
    s32 nDropMode = 0;
};

// An area clause (kind, then its payload by kind) or a timer clause.
struct EnemyClauseSpec {
    s32 nKind = 6;
    std::string text;  // string payloads
    s32 nValue = 0;
    s32 nButtonMask = 0;
};

struct EnemySceneSpec {
    std::string name = "EnmGroup";
    f32 afPosition[3] = {};
    f32 afRotationDeg[3] = {};
    f32 afScale[3] = {1000.0f, 200.0f, 1000.0f};
    // "Solo" writes one entry, "Group" five (missing ones with count 0); any
    // other non-empty word is written alone; empty writes nothing.
    std::string keyword = "Group";
    std::vector<EnemySceneEntrySpec> entries;
    EnemyClauseSpec appear;
    u8 bFlag = 0;
    bool bAppear2 = false;
    s32 nJoinMode = 0;
    EnemyClauseSpec appear2;
    bool bEnd = false;
    EnemyClauseSpec end;
};

std::vector<u8> BuildEnemySceneBlock(const std::vector<EnemySceneSpec>& scenes, s32 nStageVersion,
                                     s32 nStoredCount = -1);

// The demo enemy "e00": an AI table (version 101) with distances 350, 650
// and 1000, think intervals of 60 and 30 time units, and three rows: close
// in (band 1 and beyond), attack by the level row's percentages (band 0)
// and a short idle.
std::vector<u8> BuildDemoEnemyAiFile();
// The demo stage's enemy-scene block: one group scene "EnmGroup1" of three
// "e00" at a time with two respawns, started on entering its 2,000-unit box
// at the origin.
std::vector<u8> BuildDemoEnemySceneBlock(s32 nStageVersion);
// The VS arena's enemy-scene block: one solo scene "EnmSolo1" of a single
// "en_vs" in front of the start; in the VS mode the opponent's character
// takes that entry.
std::vector<u8> BuildDemoVsEnemySceneBlock(s32 nStageVersion);
