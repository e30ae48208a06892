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

// The AI tables (version 101) of the demo enemies (tools/demo_fight_ids.h),
// one level row for every level and a few action rows. The brute closes in
// on the party from any distance (band 0 ends at 180 units) and strikes or
// pauses there. The caster comes into shooting range (band 1, 180 to 650
// units) and throws shots at a party on its level, closes in on one above
// or below, and when caught in band 0 strikes, or jumps back or backs off
// (each twice at most, so that a chase ends).
std::vector<u8> BuildDemoBruteAiFile();
std::vector<u8> BuildDemoCasterAiFile();
// A VS fighter's AI table: the opponent closes in and strikes with its
// basic attack; from level 2 (the VS mode's second difficulty and above)
// with follow-ups, at level 1 (the lowest difficulty) with single blows,
// thinking a twelfth as often and pausing longer: a person who stands
// still loses there in a minute or two, one who fights back wins.
std::vector<u8> BuildDemoFighterAiFile();
// The demo stage's enemy-scene block: one group scene "EnmGroup1" of two
// brutes at a time with one respawn, then one caster with one respawn,
// started on entering its box in front of the start. With nCrowd above 0
// the group is nCrowd enemies at once (two brutes for each caster), none
// held back: the crowded stage of the stage frame's benchmark.
std::vector<u8> BuildDemoEnemySceneBlock(s32 nStageVersion, s32 nCrowd = 0);
// The tower's floors (0..49): the demo stage's group with more enemies every
// ten floors and higher levels floor by floor; floor 0 fights as the demo
// stage does (level 2, two brutes and a caster, one more of each after).
constexpr s32 TOWER_DEMO_FLOORS = 50;
std::vector<u8> BuildDemoTowerEnemySceneBlock(s32 nStageVersion, s32 iFloor);
// The VS arena's enemy-scene block: one solo scene "EnmSolo1" of a single
// "en_vs" at DEMO_VS_OPPONENT, ahead of the start (event_block_writer.h)
// and off to one side, so that the camera behind the player's fighter
// sees it, turned to face the start's way; in the VS mode the opponent's
// character takes that entry.
constexpr f32 DEMO_VS_OPPONENT[3] = {90.0f, 0.0f, 150.0f};
std::vector<u8> BuildDemoVsEnemySceneBlock(s32 nStageVersion);
// The second demo stage's enemy scenes: "EnmGroup1" (two brutes and a
// caster, on entering its box), "EnmGroup2" (one brute, once group 1 is
// cleared) and "EnmBoss3" (the beasts' leader, once group 2 is cleared, at
// the stage's boss event behind the ground), with their drops (data version 101 and later): brutes scatter a
// medal, the caster leaves a key item.
std::vector<u8> BuildDemoStage2EnemySceneBlock(s32 nStageVersion);
// The deep's stage's enemy scenes (the irregular quest under the quarry):
// "EnmGroup1" (the first stage's: two brutes and a caster, one more of each
// in stock, on entering its box) and "EnmBoss2" (the deep's warden, once group 1 is cleared, at the stage's
// boss event behind the ground).
std::vector<u8> BuildDemoDeepEnemySceneBlock(s32 nStageVersion);
