/*
 * Builds the names of the voice keys, hashes them and pairs each hash with the cue list and group
 * table that the registered source returns. FillVoiceKeyRecords writes everything into the static
 * s_voice, enemy names first because the enemy records are looked up by them, and the getters hand
 * out pointers into it. Setting a source after the first fill runs the fill again in place, so
 * pointers already handed out stay valid and show the new data.
 */
#include "system/voice_key_table.h"

#include "base/link.h"

#include <cstdio>

#include "system/name_hash.h"
#include "system/startup_keys.h"

namespace {

// Runs of enemy voice keys "en<kind>_<first>" .. "en<kind>_<last>", in order.
struct EnemyVoiceRun {
    u8 uKind;
    u8 uLast;  // every run starts at 00
};
constexpr EnemyVoiceRun kEnemyRuns[] = {
    {0, 3},  {1, 7},  {4, 2},  {5, 2},  {6, 2},  {7, 2},  {8, 2},  {9, 0},  {10, 0}, {11, 0},
    {12, 0}, {13, 2}, {14, 3}, {15, 3}, {16, 2}, {17, 2}, {18, 2}, {19, 3}, {20, 3}, {21, 3},
    {22, 2}, {23, 4}, {24, 3}, {27, 0}, {28, 0}, {29, 0},
};

constexpr s32 CountEnemyRecords()
{
    s32 iTotal = 0;
    for (const EnemyVoiceRun& run : kEnemyRuns) {
        // uLast is inclusive: {0, 3} stands for 00 to 03, which is four records.
        iTotal += run.uLast + 1;
    }
    return iTotal;
}
// FillVoiceKeyRecords advances its name index without a bounds check, so the runs must add up to
// exactly the array's length.
static_assert(CountEnemyRecords() == VOICE_ENEMY_RECORD_COUNT);

constexpr s32 kNameSize = 16;

struct VoiceTables {
    char aszEnemyNames[VOICE_ENEMY_RECORD_COUNT][kNameSize];
    VoiceKeyRecord aChara[VOICE_LANGUAGE_COUNT][VOICE_CHARA_RECORD_COUNT + 1];
    VoiceKeyRecord aEnemy[VOICE_LANGUAGE_COUNT][VOICE_ENEMY_RECORD_COUNT + 1];
    bool bFilled;
};
VoiceTables s_voice;

CLink<CVoiceDataSource> s_source("VoiceData");

void FillRecord(VoiceKeyRecord* pRecord, s32 iLanguage, const char* pszName)
{
    pRecord->uKey = CalcNameHash(pszName);
    pRecord->pCueList = nullptr;
    pRecord->pGroupTable = nullptr;
    const u16* pCueList = nullptr;
    const VoiceGroup* pGroupTable = nullptr;
    // The source writes to locals, so a key it refuses keeps null pointers whatever was left in
    // them.
    if (s_source.Get().FindVoiceData(iLanguage, pszName, &pCueList, &pGroupTable)) {
        pRecord->pCueList = pCueList;
        pRecord->pGroupTable = pGroupTable;
    }
}

s32 RegistryOf(s32 iLanguage)
{
    return iLanguage == 1 ? 1 : 0;
}

}  // namespace

void FillVoiceKeyRecords()
{
    s32 iNext = 0;
    for (const EnemyVoiceRun& run : kEnemyRuns) {
        for (s32 n = 0; n <= run.uLast; ++n) {
            std::snprintf(s_voice.aszEnemyNames[iNext++], kNameSize, "en%02d_%02d", run.uKind, static_cast<u8>(n));
        }
    }
    for (s32 iLanguage = 0; iLanguage < VOICE_LANGUAGE_COUNT; ++iLanguage) {
        char szName[kNameSize];
        for (s32 i = 0; i < VOICE_CHARA_RECORD_COUNT; ++i) {
            // Indexes 0 to 9 give n00 to n09 and 10 to 19 give g00 to g09, so 13 becomes g03. The
            // buffer is reused for the next key, so a source must not keep the pointer.
            std::snprintf(szName, sizeof(szName), i < 10 ? "n%02d" : "g%02d", static_cast<u8>(i % 10));
            FillRecord(&s_voice.aChara[iLanguage][i], iLanguage, szName);
        }
        s_voice.aChara[iLanguage][VOICE_CHARA_RECORD_COUNT] = {};
        for (s32 i = 0; i < VOICE_ENEMY_RECORD_COUNT; ++i) {
            FillRecord(&s_voice.aEnemy[iLanguage][i], iLanguage, s_voice.aszEnemyNames[i]);
        }
        s_voice.aEnemy[iLanguage][VOICE_ENEMY_RECORD_COUNT] = {};
    }
    s_voice.bFilled = true;
}

void SetVoiceDataSource(CVoiceDataSource* pSource)
{
    s_source.Set(pSource);
    if (s_voice.bFilled) {
        FillVoiceKeyRecords();
    }
}

const VoiceKeyRecord* GetCharaVoiceRecords(s32 iLanguage)
{
    return s_voice.aChara[RegistryOf(iLanguage)];
}

const VoiceKeyRecord* GetEnemyVoiceRecords(s32 iLanguage)
{
    return s_voice.aEnemy[RegistryOf(iLanguage)];
}

const char* GetEnemyVoiceName(s32 iIndex)
{
    // Before the first fill the names are still empty, so even a valid index gives null.
    if (iIndex < 0 || iIndex >= VOICE_ENEMY_RECORD_COUNT || !s_voice.bFilled) {
        return nullptr;
    }
    return s_voice.aszEnemyNames[iIndex];
}
