// The voice tables of both voice languages, read from their voice-table
// files (voice_table.h), and the voice-data source that hands the action
// voice sets to the voice-key records (system/voice_key_table.h).
//
// Boot: RequestVoiceTables(task) with the boot banks; once the loads have
// finished, BuildVoiceTables(). The composition root registers
// GetSoundVoiceData() with SetVoiceDataSource. Without a file (or with a
// refused one) a language's tables are empty: lines answer -1 or 0.
#pragma once

#include "sound/voice_table.h"
#include "system/voice_key_table.h"

class CTask;

// The language's system-voice bank name: "SYS_VOICE" (1) or "SYS_VOICEen".
const char* GetVoiceTableBankName(s32 iLanguage);
// Queues the "SOUND"/<bank>/"VOICE_TABLE" files into the sound heap; the number queued.
s32 RequestVoiceTables(CTask* pTask);
// Reads the loaded files (their heap blocks go back), refreshes the
// voice-key records; the number of languages whose file was accepted.
s32 BuildVoiceTables();
// Reads one file into a language's tables; false when refused (the tables are then empty).
bool SetVoiceTableFile(s32 iLanguage, ByteView file);
void ClearVoiceTables();
// The tables of a language (1 Japanese, else English).
const VoiceTables& GetVoiceTables(s32 iLanguage);

class CSoundVoiceData : public CVoiceDataSource {
public:
    bool FindVoiceData(s32 iLanguage, const char* pszName, const u16** ppCueList,
                       const VoiceGroup** ppGroupTable) override;
};
CSoundVoiceData& GetSoundVoiceData();
