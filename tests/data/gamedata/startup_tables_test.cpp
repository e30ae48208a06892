/*
 * Checks the constant tables that InitStartupTables prepares: name keys, medal enemy lists, marker
 * keys, command sequences and voice records. Expected keys are hashed from their names at run time
 * through H, so a table fails as soon as its key and its name part ways. Sequence commands are
 * read through typed getters over raw words, and the voice records take their cue data from a
 * source that can be swapped after set-up. Getters are also called with out-of-range indices or a
 * zero key, which must give a defined answer such as null, 0 or the first registry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "data/gamedata/name_key.h"
#include "system/name_hash.h"
#include "system/seq_table.h"
#include "system/startup_keys.h"
#include "system/voice_key_table.h"

namespace {

// The fixture is built anew for each test, so InitStartupTables runs repeatedly in one process and
// has to stand being called again.
class StartupTables : public testing::Test {
protected:
    void SetUp() override { InitStartupTables(); }
};

}  // namespace

TEST_F(StartupTables, FixedAndCharacterKeysAreTheirNamesKeys)
{
    ASSERT_TRUE(AreStartupTablesReady());
    for (s32 i = 0; i < FIXED_NAME_COUNT; ++i) {
        // The text is hashed on the next line, so a null has to end the test here.
        ASSERT_NE(GetFixedNameText(i), nullptr);
        EXPECT_EQ(GetFixedNameKey(i), H(GetFixedNameText(i))) << GetFixedNameText(i);
    }
    EXPECT_EQ(GetFixedNameKey(FIXED_NAME_START_CAM), H("START_CAM"));
    EXPECT_EQ(GetFixedNameKey(FIXED_NAME_IDO), H("ido"));
    // An index outside 0 to FIXED_NAME_COUNT - 1 gives key 0 and a null text instead of reading
    // past the table.
    EXPECT_EQ(GetFixedNameKey(-1), 0u);
    EXPECT_EQ(GetFixedNameKey(FIXED_NAME_COUNT), 0u);
    EXPECT_EQ(GetFixedNameText(FIXED_NAME_COUNT), nullptr);

    // Character numbers 0 to 9 are n00 to n09 and 10 to 19 are g00 to g09, so g03 is 13. The
    // character voice records further down keep the same order.
    const u32* puChara = GetCharaKeyTable();
    EXPECT_EQ(puChara[0], H("n00"));
    EXPECT_EQ(puChara[9], H("n09"));
    EXPECT_EQ(puChara[10], H("g00"));
    EXPECT_EQ(puChara[19], H("g09"));
}

TEST_F(StartupTables, SmallKeyTables)
{
    const u32* puEffects = GetStatusEffectKeys();
    EXPECT_EQ(puEffects[0], H("MUTEKI"));
    EXPECT_EQ(puEffects[8], H("KAIFUKU_PER"));
    EXPECT_EQ(puEffects[9], 0u) << "effect 9 is the empty text";

    // Kinds 0 and 1 set up one model, kind 2 two.
    const ItemModelKeyPair* pModels = GetItemModelKeys();
    EXPECT_EQ(pModels[0].auKey[0], H("ITEM_MEDAL"));
    EXPECT_EQ(pModels[0].auKey[1], 0u);
    EXPECT_EQ(pModels[1].auKey[0], H("ITEM_RIPO"));
    EXPECT_EQ(pModels[1].auKey[1], 0u);
    EXPECT_EQ(pModels[2].auKey[0], H("ITEM_KEY"));
    EXPECT_EQ(pModels[2].auKey[1], H("ITEM_KEY_A"));

    EXPECT_EQ(GetClearDemoKeys()[1], H("demo_clear_double"));
    EXPECT_TRUE(IsClearDemoKey(H("demo_clear_double_g")));
    // This key is a real sequence too, but not one of the clear demos.
    EXPECT_FALSE(IsClearDemoKey(H("demo_cosbreak00")));
    EXPECT_FALSE(IsClearDemoKey(0));

    const ConfigHelpRow* pHelp = GetConfigHelpList();
    EXPECT_STREQ(pHelp[5].pszLabel, "CONFIG_HELP_LANG");
    EXPECT_EQ(pHelp[5].iOccurrence, 0);
    EXPECT_STREQ(pHelp[7].pszLabel, "CONFIG_HELP");
    // Occurrences count from 0 per label. Of rows 0 to 7 only row 5 has the other label checked
    // here, which leaves seven for CONFIG_HELP, and the last of those is occurrence 6.
    EXPECT_EQ(pHelp[7].iOccurrence, 6);

    EXPECT_FLOAT_EQ(GetMiniMapCentre().x, 886.5f);
    EXPECT_FLOAT_EQ(GetMiniMapCentre().y, 74.5f);
}

TEST_F(StartupTables, MedalEnemyLists)
{
    struct Case {
        s32 iMedal;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {0, {"en00_00", "en00_01", "en00_02"}},
        {1, {"en00_03", "en09_00"}},
        {2, {"en01_00", "en01_01", "en01_02", "en01_03", "en01_04", "en01_05", "en01_06", "en01_07"}},
        {18, {"en17_02"}},
        {19, {"en17_01"}},
        {25, {"en23_00", "en23_01", "en23_02", "en23_03", "en23_04"}},
        {29, {"en27_00", "en28_00", "en29_00"}},
    };
    for (const Case& c : cases) {
        // No list has a size of -1, so a getter that leaves the count untouched fails the check
        // below.
        s32 iCount = -1;
        const u32* puKeys = GetMedalEnemyKeys(c.iMedal, &iCount);
        // The loop indexes both arrays by iCount, so a wrong count must stop the test before it
        // runs past the names.
        ASSERT_EQ(iCount, static_cast<s32>(c.names.size())) << "medal " << c.iMedal;
        for (s32 i = 0; i < iCount; ++i) {
            EXPECT_EQ(puKeys[i], H(c.names[i])) << "medal " << c.iMedal << " entry " << i;
        }
    }
    // The lists of all medals together must add up to the declared constant, so adding an enemy to
    // one medal means raising MEDAL_ENEMY_KEY_COUNT as well.
    s32 iTotal = 0;
    for (s32 m = 0; m < MEDAL_COUNT; ++m) {
        s32 iCount = 0;
        GetMedalEnemyKeys(m, &iCount);
        iTotal += iCount;
    }
    EXPECT_EQ(iTotal, MEDAL_ENEMY_KEY_COUNT);
    // Starts at a non-zero value to show that the getter writes 0 even when it answers null; a
    // caller looping up to the count then does nothing.
    s32 iCount = 7;
    EXPECT_EQ(GetMedalEnemyKeys(30, &iCount), nullptr);
    EXPECT_EQ(iCount, 0);
}

TEST_F(StartupTables, MarkerKeyTableLookup)
{
    struct Case {
        bool bTableA;
        f32 fAge;
        f32 fX, fY;
    };
    // Ages before the first key or after the last hold the end value: -3 in table A gives its
    // start, and 1000 in table B gives the same pair as 10. A NaN compares false with every
    // number, so the order of comparisons in the lookup decides its answer, which is pinned here
    // to (1.0, 1.8).
    const Case cases[] = {
        {true, 0.0f, 0.0f, 0.0f},   {true, 16.25f, 0.0f, -12.5f}, {true, 20.0f, 0.0f, -25.0f},
        {true, 25.0f, 0.0f, -25.0f}, {true, -3.0f, 0.0f, 0.0f},  {false, std::nanf(""), 1.0f, 1.8f},
        {false, 3.0f, 0.89f, 1.1f}, {false, 0.5f, 0.965f, 1.6f},  {false, 10.0f, 0.85f, 0.85f},
        {false, 1000.0f, 0.85f, 0.85f},
    };
    for (const Case& c : cases) {
        const Vector2 v = c.bTableA ? LookupMarkerKeyTable(GetMarkerKeyTableA(), MARKER_KEY_TABLE_A_COUNT, c.fAge)
                                    : LookupMarkerKeyTable(GetMarkerKeyTableB(), MARKER_KEY_TABLE_B_COUNT, c.fAge);
        // Values between keys are computed in floating point, so a small tolerance is allowed.
        EXPECT_NEAR(v.x, c.fX, 1e-5f) << (c.bTableA ? "A" : "B") << " at " << c.fAge;
        EXPECT_NEAR(v.y, c.fY, 1e-5f) << (c.bTableA ? "A" : "B") << " at " << c.fAge;
    }
    // A null table gives (0, 0) even though the count claims three keys.
    const Vector2 none = LookupMarkerKeyTable(nullptr, 3, 1.0f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST_F(StartupTables, SequenceDirectory)
{
    struct Row {
        const char* pszName;
        s32 iCount;
        s32 iFormRule;
        u8 bResume;
    };
    // The rows stand in directory order. A directory entry added without a row here would leave a
    // zeroed row, whose null name would go to the hash.
    const Row rows[SEQ_TABLE_COUNT] = {
        {"demo_cosbreak00", 20, 0, 1},   {"demo_cosbreak01", 20, 0, 1}, {"demo_clear_single", 7, 0, 0},
        {"demo_clear_double", 11, 0, 0}, {"demo_clear_double_g", 11, 0, 0}, {"BossEvent1", 20, 0, 0},
        {"BossEvent2", 10, 1, 0},
    };
    const CSeqEntry* pTable = GetSeqTable();
    for (s32 i = 0; i < SEQ_TABLE_COUNT; ++i) {
        const CSeqEntry& entry = pTable[i];
        EXPECT_EQ(entry.uKey, H(rows[i].pszName));
        EXPECT_EQ(entry.iCount, rows[i].iCount) << rows[i].pszName;
        EXPECT_EQ(entry.iFormRule, rows[i].iFormRule) << rows[i].pszName;
        EXPECT_EQ(entry.bResume, rows[i].bResume) << rows[i].pszName;
        // Compares addresses: the lookup must hand back this very entry, which also shows that no
        // two entries share a key.
        EXPECT_EQ(FindSeqEntry(entry.uKey), &entry);
        // Command types have to stay within 0 to SEQ_CMD_TYPE_COUNT - 1 for every command the
        // entry counts.
        for (s32 c = 0; c < entry.iCount; ++c) {
            EXPECT_GE(entry.pCmds[c].iType, 0);
            EXPECT_LT(entry.pCmds[c].iType, SEQ_CMD_TYPE_COUNT);
        }
    }
    EXPECT_EQ(FindSeqEntry(H("BossEvent3")), nullptr);
    EXPECT_EQ(FindSeqEntry(0), nullptr);

    // "BossEvent2" plays only when the caller's switch is 1.
    const CSeqEntry* pBoss2 = FindSeqEntry(H("BossEvent2"));
    ASSERT_NE(pBoss2, nullptr);
    EXPECT_TRUE(SeqFormRuleAccepts(pBoss2->iFormRule, 1));
    EXPECT_FALSE(SeqFormRuleAccepts(pBoss2->iFormRule, 0));
    EXPECT_TRUE(SeqFormRuleAccepts(SEQ_FORM_ANY, 0));
    EXPECT_TRUE(SeqFormRuleAccepts(SEQ_FORM_FLAG_OFF, 0));
    EXPECT_FALSE(SeqFormRuleAccepts(SEQ_FORM_FLAG_OFF, 1));
    // A rule number outside the known ones refuses instead of playing.
    EXPECT_FALSE(SeqFormRuleAccepts(3, 0));
}

TEST_F(StartupTables, SequenceCommandWordsDecodeByKind)
{
    const CSeqEntry* pBoss1 = FindSeqEntry(H("BossEvent1"));
    ASSERT_NE(pBoss1, nullptr);
    // Commands hold raw words, and nothing in a word tells its type. The reader has to pick the
    // getter that fits the command's iType and parameter position.
    const CSeqCmd* pCmds = pBoss1->pCmds;

    // (19, 1/1, 0.0, 0.0, 0.0): two 16-bit values in one word.
    EXPECT_EQ(pCmds[0].iType, 19);
    EXPECT_EQ(pCmds[0].GetLow16(0), 1);
    EXPECT_EQ(pCmds[0].GetHigh16(0), 1);
    // Both halves share parameter 0: (1 << 16) | 1.
    EXPECT_EQ(pCmds[0].auWord[0], 0x00010001u);
    // (20, key "en27_00").
    EXPECT_EQ(pCmds[1].GetKey(0), H("en27_00"));
    // (9, 0, -75.0, 0.0, 300.0, 3.1415927, byte 1).
    EXPECT_EQ(pCmds[2].GetInt(0), 0);
    // Exact comparison is right here, since the float is stored as its bits and no arithmetic is
    // done on it.
    EXPECT_EQ(pCmds[2].GetFloat(1), -75.0f);
    EXPECT_EQ(pCmds[2].GetFloat(3), 300.0f);
    EXPECT_EQ(pCmds[2].GetFloat(4), 3.1415927f);
    EXPECT_EQ(pCmds[2].GetByte(5), 1);
    // (3, "99_05780") .. (3, "99_05810").
    EXPECT_STREQ(pCmds[9].GetText(0), "99_05780");
    EXPECT_STREQ(pCmds[15].GetText(0), "99_05810");
    EXPECT_EQ(pCmds[8].GetText(0), nullptr) << "a wait names no text";
    // (28, 45.0, 255, byte 0); the words after the last parameter are 0.
    EXPECT_EQ(pCmds[17].GetFloat(0), 45.0f);
    EXPECT_EQ(pCmds[17].GetInt(1), 255);
    EXPECT_EQ(pCmds[17].GetByte(2), 0);
    // Unused words have to be zero, because the twin test below compares whole commands byte by
    // byte.
    EXPECT_EQ(pCmds[17].auWord[3], 0u);
    EXPECT_EQ(pCmds[19].iType, 22);
    EXPECT_EQ(pCmds[19].GetInt(1), 25);
    // Parameters outside 0..5 read as nothing.
    EXPECT_EQ(pCmds[2].GetInt(6), 0);
    // This command uses all six words, so 6 and -1 are the nearest positions outside it.
    EXPECT_EQ(pCmds[2].GetInt(-1), 0);

    const CSeqCmd* pBoss2 = FindSeqEntry(H("BossEvent2"))->pCmds;
    EXPECT_EQ(pBoss2[2].GetKey(0), H("en28_00"));
    EXPECT_STREQ(pBoss2[8].GetText(0), "99_07960");
    // Type 22 closes both boss sequences, at index 19 of 20 and at index 9 of 10.
    EXPECT_EQ(pBoss2[9].iType, 22);
    EXPECT_EQ(pBoss2[9].GetInt(0), 2);
}

TEST_F(StartupTables, SequenceTwinsDifferInOneCommand)
{
    const CSeqCmd* pA = FindSeqEntry(H("demo_cosbreak00"))->pCmds;
    const CSeqCmd* pB = FindSeqEntry(H("demo_cosbreak01"))->pCmds;
    for (s32 i = 0; i < 20; ++i) {
        // One check covers both directions: the commands must be equal everywhere except at index
        // 9 and must differ there. The message counts from 1, so index 9 is reported as command
        // 10.
        EXPECT_EQ(std::memcmp(&pA[i], &pB[i], sizeof(CSeqCmd)) == 0, i != 9) << "command " << i + 1;
    }
    EXPECT_EQ(pA[9].iType, 17);
    EXPECT_EQ(pA[9].GetInt(2), 0);
    // This word is what sets the twins apart: 0 in the first, 1 in the second.
    EXPECT_EQ(pB[9].GetInt(2), 1);
    EXPECT_EQ(pA[13].iType, 12);
    EXPECT_EQ(pA[13].GetInt(1), 69);
    EXPECT_EQ(pA[13].GetKey(2), H("lback"));
    EXPECT_EQ(pA[19].iType, 14);

    const CSeqCmd* pD = FindSeqEntry(H("demo_clear_double"))->pCmds;
    const CSeqCmd* pG = FindSeqEntry(H("demo_clear_double_g"))->pCmds;
    for (s32 i = 0; i < 11; ++i) {
        EXPECT_EQ(std::memcmp(&pD[i], &pG[i], sizeof(CSeqCmd)) == 0, i != 5) << "command " << i + 1;
    }
    // The pair differs at index 5, in the camera key, so a change to any other command has to be
    // made in both sequences.
    EXPECT_EQ(pD[5].GetKey(1), H("CLEAR_CAM_2P"));
    EXPECT_EQ(pG[5].GetKey(1), H("CLEAR_CAM_2P_G"));

    const CSeqCmd* pS = FindSeqEntry(H("demo_clear_single"))->pCmds;
    EXPECT_EQ(pS[0].iType, 8);
    EXPECT_EQ(pS[0].GetInt(1), 1);
    EXPECT_EQ(pS[0].GetByte(2), 1);
    EXPECT_EQ(pS[2].iType, 29);
    EXPECT_EQ(pS[2].auWord[0], 0u);
}

TEST_F(StartupTables, VoiceRegistriesShareKeysAndEndWithNull)
{
    for (s32 iLanguage = 0; iLanguage < VOICE_LANGUAGE_COUNT; ++iLanguage) {
        const VoiceKeyRecord* pChara = GetCharaVoiceRecords(iLanguage);
        EXPECT_EQ(pChara[0].uKey, H("n00"));
        EXPECT_EQ(pChara[13].uKey, H("g03"));
        // The arrays hold one record more than their count, with a zero key and a null cue list,
        // so a reader may stop at the count or at the zero key.
        EXPECT_EQ(pChara[VOICE_CHARA_RECORD_COUNT].uKey, 0u);
        EXPECT_EQ(pChara[VOICE_CHARA_RECORD_COUNT].pCueList, nullptr);

        const VoiceKeyRecord* pEnemy = GetEnemyVoiceRecords(iLanguage);
        EXPECT_EQ(pEnemy[0].uKey, H("en00_00"));
        EXPECT_EQ(pEnemy[4].uKey, H("en01_00"));
        // Positions do not follow from the enemy number, and some kinds have no record at all, so
        // a record has to be found by its key.
        EXPECT_EQ(pEnemy[12].uKey, H("en04_00"));
        EXPECT_EQ(pEnemy[77].uKey, H("en29_00"));
        EXPECT_EQ(pEnemy[VOICE_ENEMY_RECORD_COUNT].uKey, 0u);
    }
    // Kinds with no voice-key record.
    for (const char* pszAbsent : {"en02_00", "en03_03", "en25_00", "en26_00"}) {
        for (s32 i = 0; i < VOICE_ENEMY_RECORD_COUNT; ++i) {
            EXPECT_NE(GetEnemyVoiceRecords(0)[i].uKey, H(pszAbsent)) << pszAbsent;
        }
    }
    EXPECT_STREQ(GetEnemyVoiceName(75), "en27_00");
    EXPECT_EQ(GetEnemyVoiceName(78), nullptr);
    // Any language other than 1 reads the first registry.
    EXPECT_EQ(GetCharaVoiceRecords(5), GetCharaVoiceRecords(0));
    // The keys agree between the languages but the arrays must be separate, since each takes the
    // cue data of its own language.
    EXPECT_NE(GetCharaVoiceRecords(1), GetCharaVoiceRecords(0));
}

TEST_F(StartupTables, VoiceRecordsTakeTheSoundDataOfTheirLanguage)
{
    // A source with data for "n00" in Japanese only and for "en13_02" in both.
    static const u16 kCuesJp[] = {7, 8};
    static const u16 kCuesEnemy[] = {3};
    static const VoiceGroup kGroups[] = {{kCuesJp, 2}};
    // Leaves both outputs untouched when it answers false. The arrays it hands out are static, so
    // the pointers stored in the records stay valid.
    class CSource final : public CVoiceDataSource {
    public:
        bool FindVoiceData(s32 iLanguage, const char* pszName, const u16** ppCueList,
                           const VoiceGroup** ppGroupTable) override
        {
            if (std::string(pszName) == "n00" && iLanguage == 1) {
                *ppCueList = kCuesJp;
                *ppGroupTable = kGroups;
                return true;
            }
            // Takes no notice of the language, so both registries should receive the same cue
            // list.
            if (std::string(pszName) == "en13_02") {
                *ppCueList = kCuesEnemy;
                *ppGroupTable = nullptr;
                return true;
            }
            return false;
        }
    } source;

    // The new source shows in the getters without another InitStartupTables.
    SetVoiceDataSource(&source);
    EXPECT_EQ(GetCharaVoiceRecords(1)[0].pCueList, kCuesJp);
    EXPECT_EQ(GetCharaVoiceRecords(1)[0].pGroupTable, kGroups);
    // A record without data keeps its key and has a null cue list, so a key that is found does not
    // promise cues.
    EXPECT_EQ(GetCharaVoiceRecords(0)[0].pCueList, nullptr);
    EXPECT_EQ(GetCharaVoiceRecords(0)[0].uKey, H("n00"));
    s32 iEnemy = -1;
    for (s32 i = 0; i < VOICE_ENEMY_RECORD_COUNT; ++i) {
        if (GetEnemyVoiceRecords(0)[i].uKey == H("en13_02")) {
            iEnemy = i;
        }
    }
    ASSERT_GE(iEnemy, 0);
    EXPECT_EQ(GetEnemyVoiceRecords(0)[iEnemy].pCueList, kCuesEnemy);
    EXPECT_EQ(GetEnemyVoiceRecords(1)[iEnemy].pCueList, kCuesEnemy);

    // The source is a local object and has to be detached before the test returns. Detaching also
    // clears the cue pointers it supplied.
    SetVoiceDataSource(nullptr);
    EXPECT_EQ(GetCharaVoiceRecords(1)[0].pCueList, nullptr);
    EXPECT_EQ(GetEnemyVoiceRecords(0)[iEnemy].pCueList, nullptr);
}
