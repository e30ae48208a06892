// Stage archives (registry group "STAGE"): raw files "FIELD" (the stage
// header, then the object placements), "ENEMY" (the enemy-scene block) and
// "EVENT" (the event block), as the scene archive reads them.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// The stage header without a version record: the field name as a short text
// (a length byte and the characters), the field variant and a reserved word.
std::vector<u8> WriteStageHeader(const char* pszFieldName, u32 uFieldVariant);

// The demo stage: the demo field, its events and its enemy scene (nCrowd:
// see BuildDemoEnemySceneBlock).
std::vector<u8> WriteDemoStageArchive(s32 nCrowd = 0);
// A tower floor (0..49): the demo field with the floor's enemies
// (BuildDemoTowerEnemySceneBlock), written to DemoTowerFloorPack.
std::vector<u8> WriteDemoTowerFloorArchive(s32 iFloor);
std::string DemoTowerFloorPack(s32 iFloor);
constexpr const char* DEMO_STAGE_PACK = "stage/demo_stage.cat";
constexpr const char* DEMO_STAGE_LIST = "Fnames/stage.fnm";
// The VS arena (the list's "COLOSSEUM" entry, the arena quest's stage): the
// closed arena field (field_archive_writer.h), its events and the VS enemy
// scene (enemy_scene_writer.h).
std::vector<u8> WriteDemoVsStageArchive();
constexpr const char* DEMO_VS_STAGE_PACK = "stage/demo_vs_stage.cat";
// The second story quest's stage (q1_01): the demo field with a version
// record (data version 101), its placed objects (crates, an urn and a
// barrier), two enemy waves that drop pickups, and events that leave
// pickups, play glows, raise the leader's attack and play the boss scene
// at the win.
constexpr s32 DEMO_STAGE2_VERSION = 101;
std::vector<u8> WriteDemoStage2Archive();
constexpr const char* DEMO_STAGE2_PACK = "stage/demo_stage2.cat";
// The irregular quest's stage under the quarry (q2_05): the deep hall with
// the first stage's wave, then the deep's warden as its boss, and the
// "BossEvent1" scene that plays when the fight ends.
std::vector<u8> WriteDemoDeepStageArchive();
constexpr const char* DEMO_DEEP_STAGE_PACK = "stage/demo_deep.cat";
// Writes the demo stage archive and the list that registers it as the stage
// of each demo quest (entries in quest order); false when it cannot be written.
bool WriteDemoStageFiles(const std::string& sFolder);
