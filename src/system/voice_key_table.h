// Voice-key records: for each voice key (the characters' and the enemies')
// and each voice language, the key with its voice cue list and voice group
// table. The lists and tables are the sound subsystem's voice data; it hands
// them over through a registered CVoiceDataSource. Without one, every record
// keeps its key and has no list and no table.
//
// Two registries, one per voice language (0 English, 1 Japanese), each with
// 20 character records (indexed like the character keys) and a null record,
// then 78 enemy records and a null record. Both registries hold the same
// keys in the same order.
#pragma once

#include "base/types.h"

// One group of a key's voice data: line indexes into the cue list.
struct VoiceGroup {
    const u16* pEntries;
    u16 nCount;  // 0: the group has no line
};

struct VoiceKeyRecord {
    u32 uKey;                        // name key of the voice key; 0 in the null record
    const u16* pCueList;             // cue index by line index
    const VoiceGroup* pGroupTable;   // the key's groups
};

constexpr s32 VOICE_LANGUAGE_COUNT = 2;
constexpr s32 VOICE_CHARA_RECORD_COUNT = 20;
constexpr s32 VOICE_ENEMY_RECORD_COUNT = 78;

// What the sound subsystem supplies: the voice data of the key named
// pszName ("n00", "g03", "en13_02", ...) for a language. The default has
// none for any key.
class CVoiceDataSource {
public:
    virtual ~CVoiceDataSource() = default;
    // True with *ppCueList and *ppGroupTable set when the key has voice data.
    virtual bool FindVoiceData(s32 /*iLanguage*/, const char* /*pszName*/, const u16** /*ppCueList*/,
                               const VoiceGroup** /*ppGroupTable*/)
    {
        return false;
    }
};
// Registers the source (null: the default). When the start-up tables are
// already filled, the records take the new source's lists and tables at once.
// The object must outlive its registration.
void SetVoiceDataSource(CVoiceDataSource* pSource);

// Registry of a voice language: 1 the Japanese one, any other value the
// English one. VOICE_CHARA_RECORD_COUNT + 1 records (the last is null).
const VoiceKeyRecord* GetCharaVoiceRecords(s32 iLanguage);
// VOICE_ENEMY_RECORD_COUNT + 1 records (the last is null).
const VoiceKeyRecord* GetEnemyVoiceRecords(s32 iLanguage);

// Name of enemy record i ("en00_00" .. "en29_00"); null outside 0..77.
const char* GetEnemyVoiceName(s32 iIndex);

// Fills both registries (part of InitStartupTables).
void FillVoiceKeyRecords();
