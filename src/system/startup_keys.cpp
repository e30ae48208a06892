/*
 * Hashes fixed and generated names into keys at start-up and hands out read-only pointers into the
 * static tables that hold them. InitStartupTables drives the order: name keys, the tables that
 * copy them, the sequences and voice-key records, the marker constants, and last the ready flag.
 * The accessors do not test that flag, so callers must run the fill first. Name texts, medal runs
 * and help rows are compile-time constants and do not depend on it.
 */
#include "system/startup_keys.h"

#include <cstdio>

#include "system/name_hash.h"
#include "system/seq_table.h"
#include "system/voice_key_table.h"

namespace {

// In FixedName order.
constexpr const char* kFixedNames[FIXED_NAME_COUNT] = {
    "WEAPON",          "c0",
    "h0",              "w0",
    "w1",              "w2",
    "maptex",          "mapbin",
    "proc_demoeffect", "demo_cosbreak00",
    "demo_cosbreak01", "demo_clear_single",
    "demo_clear_double", "demo_clear_double_g",
    "BossEvent1",      "BossEvent2",
    "CLEAR_CAM_2P",    "CLEAR_CAM_2P_G",
    "en27_00",         "en28_00",
    "START_CAM",       "ITEM",
    "ITEM_COMMON",     "ITEM_MEDAL",
    "ITEM_RIPO",       "ITEM_KEY",
    "ITEM_KEY_A",      "lback",
    "ido",
};

// A run of enemy kind names "en<kind>_<first>" .. "en<kind>_<last>".
struct EnemyRun {
    u8 uKind;
    // Both ends are inclusive: {23, 0, 4} gives the five names en23_00 to en23_04.
    u8 uFirst;
    u8 uLast;
};

// The medal book's lists: each medal is one to three runs.
struct MedalRuns {
    // Elements from iRunCount on are zero, which would itself read as the run en00_00, so loops
    // must stop at iRunCount.
    EnemyRun aRuns[3];
    s32 iRunCount;
};
// The row index is the medal number and does not follow name order: medal 18 is en17_02 and medal
// 19 is en17_01. Reordering rows would hand keys to other medals.
constexpr MedalRuns kMedalRuns[MEDAL_COUNT] = {
    {{{0, 0, 2}}, 1},                          // 0
    {{{0, 3, 3}, {9, 0, 0}}, 2},               // 1
    {{{1, 0, 7}}, 1},                          // 2
    {{{2, 0, 2}}, 1},                          // 3
    {{{3, 0, 3}}, 1},                          // 4
    {{{4, 0, 2}}, 1},                          // 5
    {{{5, 0, 2}}, 1},                          // 6
    {{{6, 0, 2}}, 1},                          // 7
    {{{7, 0, 2}}, 1},                          // 8
    {{{8, 0, 2}}, 1},                          // 9
    {{{10, 0, 0}}, 1},                         // 10
    {{{11, 0, 0}}, 1},                         // 11
    {{{12, 0, 0}}, 1},                         // 12
    {{{13, 0, 2}}, 1},                         // 13
    {{{14, 0, 3}}, 1},                         // 14
    {{{15, 0, 3}}, 1},                         // 15
    {{{16, 0, 2}}, 1},                         // 16
    {{{17, 0, 0}}, 1},                         // 17
    {{{17, 2, 2}}, 1},                         // 18
    {{{17, 1, 1}}, 1},                         // 19
    {{{18, 0, 2}}, 1},                         // 20
    {{{19, 0, 3}}, 1},                         // 21
    {{{20, 0, 3}}, 1},                         // 22
    {{{21, 0, 3}}, 1},                         // 23
    {{{22, 0, 2}}, 1},                         // 24
    {{{23, 0, 4}}, 1},                         // 25
    {{{24, 0, 3}}, 1},                         // 26
    {{{25, 0, 0}}, 1},                         // 27
    {{{26, 0, 0}}, 1},                         // 28
    {{{27, 0, 0}, {28, 0, 0}, {29, 0, 0}}, 3}, // 29
};

// Adds up the run lengths at compile time, for the check below.
constexpr s32 CountMedalEnemies()
{
    s32 iTotal = 0;
    for (const MedalRuns& medal : kMedalRuns) {
        for (s32 i = 0; i < medal.iRunCount; ++i) {
            // The + 1 accounts for the inclusive end: {1, 0, 7} adds 7 - 0 + 1 = 8.
            iTotal += medal.aRuns[i].uLast - medal.aRuns[i].uFirst + 1;
        }
    }
    return iTotal;
}
// FillNameKeys writes auMedalEnemy with no bounds check, so the runs must expand to exactly the
// array's size. Lengthening a run means raising MEDAL_ENEMY_KEY_COUNT with it.
static_assert(CountMedalEnemies() == MEDAL_ENEMY_KEY_COUNT);

constexpr const char* kStatusEffectNames[STATUS_EFFECT_COUNT] = {
    "MUTEKI", "EXPUP", "ATKUP", "ATKDOWN", "DEFUP", "DEFDOWN", "SPDUP", "SPDDOWN", "KAIFUKU_PER", "",
};

// The CONFIG_HELP_LANG row interrupts the CONFIG_HELP numbering, so from row 6 on the occurrence
// is one less than the row index.
constexpr ConfigHelpRow kConfigHelp[CONFIG_HELP_COUNT] = {
    {"CONFIG_HELP", 0}, {"CONFIG_HELP", 1},      {"CONFIG_HELP", 2}, {"CONFIG_HELP", 3},
    {"CONFIG_HELP", 4}, {"CONFIG_HELP_LANG", 0}, {"CONFIG_HELP", 5}, {"CONFIG_HELP", 6},
};

struct StartupKeys {
    bool bReady;
    u32 auFixed[FIXED_NAME_COUNT];
    u32 auChara[CHARA_KEY_COUNT];
    u32 auMedalEnemy[MEDAL_ENEMY_KEY_COUNT];
    // Medal m owns aiMedalCount[m] keys of auMedalEnemy, starting at aiMedalFirst[m]. The lists
    // lie back to back: medal 0 has 3 keys, so medal 1 starts at 3 and its 2 keys end before index
    // 5.
    s32 aiMedalFirst[MEDAL_COUNT];
    s32 aiMedalCount[MEDAL_COUNT];
    u32 auStatusEffect[STATUS_EFFECT_COUNT];
    ItemModelKeyPair aItemModel[ITEM_MODEL_KIND_COUNT];
    u32 auClearDemo[CLEAR_DEMO_KEY_COUNT];
};
StartupKeys s_keys;

MarkerKeyRow s_aMarkerA[MARKER_KEY_TABLE_A_COUNT];
MarkerKeyRow s_aMarkerB[MARKER_KEY_TABLE_B_COUNT];

// Formats one or two numbers into a name and hashes it. A format with a single conversion ignores
// iB. The buffer takes 31 characters; a longer name would be cut and hash to a different key.
u32 StartupKeysKeyOf(const char* pszFormat, s32 iA, s32 iB)
{
    char szName[32];
    std::snprintf(szName, sizeof(szName), pszFormat, iA, iB);
    return CalcNameHash(szName);
}

void FillNameKeys()
{
    for (s32 i = 0; i < FIXED_NAME_COUNT; ++i) {
        s_keys.auFixed[i] = CalcNameHash(kFixedNames[i]);
    }
    // One pass fills both halves: i = 3 puts "n03" at index 3 and "g03" at index 13.
    for (s32 i = 0; i < 10; ++i) {
        s_keys.auChara[i] = StartupKeysKeyOf("n%02d", i, 0);
        s_keys.auChara[i + 10] = StartupKeysKeyOf("g%02d", i, 0);
    }
    // Runs on across all medals and is not reset per medal, which packs the lists without gaps.
    s32 iNext = 0;
    for (s32 m = 0; m < MEDAL_COUNT; ++m) {
        s_keys.aiMedalFirst[m] = iNext;
        for (s32 r = 0; r < kMedalRuns[m].iRunCount; ++r) {
            const EnemyRun& run = kMedalRuns[m].aRuns[r];
            for (s32 n = run.uFirst; n <= run.uLast; ++n) {
                s_keys.auMedalEnemy[iNext++] = StartupKeysKeyOf("en%02d_%02d", run.uKind, n);
            }
        }
        // Taken as a difference so that it covers all runs of the medal: medal 29 starts at 84 and
        // its three runs end at 87, giving 3.
        s_keys.aiMedalCount[m] = iNext - s_keys.aiMedalFirst[m];
    }
    for (s32 i = 0; i < STATUS_EFFECT_COUNT; ++i) {
        s_keys.auStatusEffect[i] = CalcNameHash(kStatusEffectNames[i]);
    }
}

// Tables that copy keys of FillNameKeys.
void FillKeyTables()
{
    // Copies key values, so FillNameKeys must have run; called earlier, this would store zeros.
    const u32* puFixed = s_keys.auFixed;
    s_keys.aItemModel[0] = {{puFixed[FIXED_NAME_ITEM_MEDAL], 0}};
    s_keys.aItemModel[1] = {{puFixed[FIXED_NAME_ITEM_RIPO], 0}};
    s_keys.aItemModel[2] = {{puFixed[FIXED_NAME_ITEM_KEY], puFixed[FIXED_NAME_ITEM_KEY_A]}};
    s_keys.auClearDemo[0] = puFixed[FIXED_NAME_DEMO_CLEAR_SINGLE];
    s_keys.auClearDemo[1] = puFixed[FIXED_NAME_DEMO_CLEAR_DOUBLE];
    s_keys.auClearDemo[2] = puFixed[FIXED_NAME_DEMO_CLEAR_DOUBLE_G];
}

// The keys in each table must ascend, because LookupMarkerKeyTable stops at the first key above
// the age.
void FillConstants()
{
    s_aMarkerA[0] = {0.0f, Vector2(0.0f, 0.0f)};
    s_aMarkerA[1] = {12.5f, Vector2(0.0f, 0.0f)};
    s_aMarkerA[2] = {20.0f, Vector2(0.0f, -25.0f)};

    s_aMarkerB[0] = {0.0f, Vector2(1.0f, 1.8f)};
    s_aMarkerB[1] = {1.0f, Vector2(0.93f, 1.4f)};
    s_aMarkerB[2] = {2.0f, Vector2(0.9f, 1.2f)};
    s_aMarkerB[3] = {4.0f, Vector2(0.88f, 1.0f)};
    s_aMarkerB[4] = {6.0f, Vector2(0.86f, 0.9f)};
    s_aMarkerB[5] = {10.0f, Vector2(0.85f, 0.85f)};
}

}  // namespace

void InitStartupTables()
{
    FillNameKeys();
    FillKeyTables();
    FillSeqTable();
    FillVoiceKeyRecords();
    FillConstants();
    // Set last, so on the first call the flag turns true only once every table is filled.
    s_keys.bReady = true;
}

bool AreStartupTablesReady()
{
    return s_keys.bReady;
}

u32 GetFixedNameKey(s32 iName)
{
    return (iName >= 0 && iName < FIXED_NAME_COUNT) ? s_keys.auFixed[iName] : 0;
}

const char* GetFixedNameText(s32 iName)
{
    return (iName >= 0 && iName < FIXED_NAME_COUNT) ? kFixedNames[iName] : nullptr;
}

const u32* GetCharaKeyTable()
{
    return s_keys.auChara;
}

// piCount may be null. The result points into the array shared by all medals, so reading past the
// count runs into the next medal's keys.
const u32* GetMedalEnemyKeys(s32 iMedal, s32* piCount)
{
    if (iMedal < 0 || iMedal >= MEDAL_COUNT) {
        if (piCount) {
            *piCount = 0;
        }
        return nullptr;
    }
    if (piCount) {
        *piCount = s_keys.aiMedalCount[iMedal];
    }
    return s_keys.auMedalEnemy + s_keys.aiMedalFirst[iMedal];
}

const u32* GetStatusEffectKeys()
{
    return s_keys.auStatusEffect;
}

const ItemModelKeyPair* GetItemModelKeys()
{
    return s_keys.aItemModel;
}

const u32* GetClearDemoKeys()
{
    return s_keys.auClearDemo;
}

bool IsClearDemoKey(u32 uKey)
{
    // Before the fill the table holds zeros, and key 0 would match them.
    if (uKey == 0) {
        return false;
    }
    for (u32 uDemo : s_keys.auClearDemo) {
        if (uDemo == uKey) {
            return true;
        }
    }
    return false;
}

const ConfigHelpRow* GetConfigHelpList()
{
    return kConfigHelp;
}

const MarkerKeyRow* GetMarkerKeyTableA()
{
    return s_aMarkerA;
}

const MarkerKeyRow* GetMarkerKeyTableB()
{
    return s_aMarkerB;
}

// Finds the row at or below the age, then blends towards the next. Table B at age 3 picks the row
// with key 2, fT = (3 - 2) / (4 - 2) = 0.5, and the result is (0.89, 1.1).
Vector2 LookupMarkerKeyTable(const MarkerKeyRow* pRows, s32 iCount, f32 fAge)
{
    if (pRows == nullptr || iCount < 1) {
        return Vector2(0.0f, 0.0f);
    }
    s32 iRow = 0;
    // With <=, an age equal to a key lands on that key's row. A NaN age fails the comparison and
    // stays on row 0.
    while (iRow + 1 < iCount && pRows[iRow + 1].fKey <= fAge) {
        ++iRow;
    }
    const MarkerKeyRow& row = pRows[iRow];
    // Written as a negated > so that NaN takes this exit too, along with an exact hit and an age
    // before the first key.
    if (iRow + 1 >= iCount || !(fAge > row.fKey)) {  // also a NaN age
        return row.vValue;
    }
    const MarkerKeyRow& next = pRows[iRow + 1];
    const f32 fSpan = next.fKey - row.fKey;
    // The loop has already left the next key above the age for ordinary keys; a NaN key ends up
    // here instead of in the division.
    if (!(fSpan > 0.0f)) {
        return row.vValue;
    }
    const f32 fT = (fAge - row.fKey) / fSpan;
    return Vector2(row.vValue.x + (next.vValue.x - row.vValue.x) * fT,
                   row.vValue.y + (next.vValue.y - row.vValue.y) * fT);
}

Vector2 GetMiniMapCentre()
{
    return Vector2(812.0f + 149.0f * 0.5f, 0.0f + 149.0f * 0.5f);
}
