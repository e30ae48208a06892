/*
 * Holds one set of voice tables per language, index 1 for Japanese and 0 for English.
 * RequestVoiceTables queues the files, BuildVoiceTables parses them once loaded, and FindVoiceData
 * then hands out pointers straight into the tables. Because of those pointers, each change to the
 * tables is followed by FillVoiceKeyRecords.
 */
#include "sound/voice_data.h"

#include "data/fname_registry.h"
#include "data/loader.h"
#include "sound/game_sound.h"
#include "system/name_hash.h"

namespace {

struct VoiceFile {
    void* pData = nullptr;
    s32 nSize = 0;
};

VoiceTables s_aTables[VOICE_LANGUAGE_COUNT];
// The loader is given the addresses of these fields, so they are static and outlast the request
// call.
VoiceFile s_aFile[VOICE_LANGUAGE_COUNT];
CSoundVoiceData s_source;

s32 LanguageIndex(s32 iLanguage)
{
    // Folds any value other than 1 to 0, which keeps the array index in range.
    return iLanguage == 1 ? 1 : 0;
}

}  // namespace

const char* GetVoiceTableBankName(s32 iLanguage)
{
    return iLanguage == 1 ? "SYS_VOICE" : "SYS_VOICEen";
}

s32 RequestVoiceTables(CTask* pTask)
{
    s32 iQueued = 0;
    for (s32 i = 0; i < VOICE_LANGUAGE_COUNT; ++i) {
        const FnameEntry* pEntry = FindFilePath("SOUND", GetVoiceTableBankName(i), "VOICE_TABLE");
        s_aFile[i] = VoiceFile{};
        if (pEntry != nullptr && IsSoundHeapBound() &&
            RequestPoolLoad(pTask, pEntry->szPath, GetSoundHeap(), &s_aFile[i].pData, &s_aFile[i].nSize)) {
            ++iQueued;
        }
    }
    return iQueued;
}

s32 BuildVoiceTables()
{
    s32 iRead = 0;
    for (s32 i = 0; i < VOICE_LANGUAGE_COUNT; ++i) {
        VoiceFile& file = s_aFile[i];
        if (file.pData == nullptr || file.nSize <= 0) {
            // Without a loaded file the old tables are dropped, so a second build with no new
            // request empties both languages.
            s_aTables[i] = VoiceTables{};
            continue;
        }
        iRead += ReadVoiceTable(ByteView(file.pData, static_cast<size_t>(file.nSize)), &s_aTables[i]) ? 1 : 0;
        GetSoundHeap()->Free(file.pData);
        // Forgetting the freed block keeps a later build from reading or freeing it again.
        file = VoiceFile{};
    }
    // The records point into the tables: take the new ones.
    FillVoiceKeyRecords();
    return iRead;
}

bool SetVoiceTableFile(s32 iLanguage, ByteView file)
{
    const bool bRead = ReadVoiceTable(file, &s_aTables[LanguageIndex(iLanguage)]);
    // Needed even after a refusal, because the tables the records pointed into have been replaced
    // by then.
    FillVoiceKeyRecords();
    return bRead;
}

void ClearVoiceTables()
{
    for (VoiceTables& t : s_aTables) {
        t = VoiceTables{};
    }
    FillVoiceKeyRecords();
}

const VoiceTables& GetVoiceTables(s32 iLanguage)
{
    return s_aTables[LanguageIndex(iLanguage)];
}

// Searches by name hash. A key without cues still answers true, with a null cue list; on a miss
// the outputs are left untouched.
bool CSoundVoiceData::FindVoiceData(s32 iLanguage, const char* pszName, const u16** ppCueList,
                                    const VoiceGroup** ppGroupTable)
{
    const u32 uKey = CalcNameHash(pszName);
    for (const VoiceTables::Key& key : GetVoiceTables(iLanguage).keys) {
        if (key.uKey == uKey) {
            *ppCueList = key.cues.empty() ? nullptr : key.cues.data();
            *ppGroupTable = key.aGroup;
            return true;
        }
    }
    return false;
}

CSoundVoiceData& GetSoundVoiceData()
{
    return s_source;
}
