// Writers of the attack-definition files: the attack file ("ATTACK",
// "COMMON_ATK": combo table then attack table), the action file ("ANIME")
// and the AI file ("AI"). Each file starts with its version word; the
// records are the readers' own (actor/atk_data.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "actor/atk_data.h"

struct AtkSoundSpec {
    std::vector<std::string> cues;       // table 1 (names)
    std::vector<AtkCueSetRecord> sets;   // table 2 (indices into table 1)
    std::vector<std::string> voiceCues;  // table 3
};

using ComboRow = std::array<AtkComboStep, COMBO_STEP_COUNT>;

struct AtkFileSpec {
    s32 nVersion = 103;
    std::vector<ComboRow> combo[COMBO_GROUP_COUNT];
    AtkSoundSpec sound;
    // The arrays of each entry (the cue reference vectors are not written).
    // Input rows are written only from version 103.
    std::vector<AtkActionEntry> entries;
};

struct ActionEventSpec {
    std::vector<u8> lists[ACTION_EVENT_LIST_COUNT];  // whole records of each list
    u32 uApplyStartRoot = 0;
};

struct ActionFileSpec {
    s32 nVersion = 114;
    AtkSoundSpec sound;
    u32 auAttach[ACTION_ATTACH_COUNT] = {};
    std::vector<u32> motionLists[ACTION_MOTION_LIST_COUNT];
    std::vector<ActionRow> rows;  // up to 119; missing rows are zero
    // Version 114: per action row, present when given.
    std::vector<std::pair<s32, ActionEventSpec>> events;
    s32 nColorCount = 0;
    std::vector<ActionColorRecord> colors;  // padded to the tail's size
};

struct AiFileSpec {
    s32 nVersion = AI_VERSION;
    u8 abHead[AI_HEAD_BYTES] = {};
    std::vector<std::array<u8, AI_LEVEL_ROW_BYTES>> levels;  // padded to 100 rows
    std::vector<std::array<u8, AI_ACTION_ROW_BYTES>> actions;
    s32 nStoredCount = -1;  // the count word as written; -1: the number of rows
};

void AppendSoundTables(std::vector<u8>* pOut, const AtkSoundSpec& spec);
std::vector<u8> BuildAttackFile(const AtkFileSpec& spec);
std::vector<u8> BuildActionFile(const ActionFileSpec& spec);
std::vector<u8> BuildAiFile(const AiFileSpec& spec);

// Event-list records as bytes, for ActionEventSpec::lists.
void AppendRecord(std::vector<u8>* pOut, const void* pRecord, size_t uSize);

// A small common attack file: two combo strings, one hit cue and an entry
// with a motion row, an attack row, a hit row and a hit shape.
std::vector<u8> BuildDemoCommonAttackFile();
// The demo data's act pack "boot/act.cat" (group "BOOTSTRAP", tag "ACT")
// carrying "COMMON_ATK".
bool WriteDemoAttackData(const std::string& sFolder);
