// Writers of the scenario archive and its tables "EVENT", "QUEST" and
// "QUEST_EV" (the "FLAG" table: flag_table_writer.h). Each table is a u32
// count followed by fixed-width little-endian records; texts are cut to
// their fields and padded with zeros (a text as long as its field is written
// without a terminator).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// A flag name (20 bytes) and a condition text (20 bytes).
struct ConditionPairDesc {
    std::string flag;
    std::string condition;
};

// 236-byte record. Pairs beyond the fifth are not written.
struct EventDesc {
    std::string name;  // 24 bytes
    s16 iTimingBit = 0;
    s16 iScriptFile = 0;
    s16 iPriority = 0;
    s16 iOnce = 0;
    s16 iCounted = 0;
    std::vector<ConditionPairDesc> conditions = {};
};

// 584-byte record. Arrays beyond their fields' sizes are not written.
struct QuestDesc {
    std::string name;   // 20 bytes
    std::string title;  // 40
    s16 iDungeon = 0;
    u32 uCharaMask = 0;
    std::string area;   // 28
    u32 uCharaMask2 = 0;
    s16 iNumber = 0;
    s16 iIrregular = 0;
    s16 iStageKind = 0;
    s16 iValue = 0;
    s16 iMissionKind = 0;
    s16 iTargetCount = 0;
    std::vector<s16> targetAmounts;  // 8
    std::vector<u32> targetKeys;     // 8
    std::vector<s16> targetIndexes;  // 13
    s16 iRewardCount = 0;
    std::vector<u32> rewardKeys;     // 16
    std::string objective;    // 68
    std::string description;  // 200
    std::string client;       // 64
};

// 232-byte record.
struct QuestEvDesc {
    std::string name;  // 24 bytes
    s16 iCategory = 0;
    s16 iCounted = 0;
    std::vector<ConditionPairDesc> conditions = {};
};

std::vector<u8> WriteEventTable(const std::vector<EventDesc>& events);
std::vector<u8> WriteQuestTable(const std::vector<QuestDesc>& quests);
std::vector<u8> WriteQuestEvTable(const std::vector<QuestEvDesc>& records);

// The scenario archive: the raw files "FLAG", "EVENT", "QUEST" and
// "QUEST_EV" (section 9, with a name table); an empty table is left out.
std::vector<u8> WriteScenarioArchive(const std::vector<u8>& flags, const std::vector<u8>& events,
                                     const std::vector<u8>& quests, const std::vector<u8>& questEvs);
