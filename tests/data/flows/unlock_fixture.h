// Scenario tables and a "FLAG" table that defines every flag the unlock
// rules, the medal book and the flows read or write, over a new game's
// blocks and an empty notice list.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "data/config_data.h"
#include "data/dlc_contents.h"
#include "data/equip_param.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/scenario/scenario_fixture.h"
#include "system/format_text.h"
#include "system/name_hash.h"
#include "system/startup_keys.h"

// GoogleTest finds this by argument type and uses it in failure messages. The stream is put back
// to decimal so that later numbers are not printed in hex.
inline void PrintTo(const UnlockNotice& notice, std::ostream* pOut)
{
    *pOut << "{" << notice.iKind << ", 0x" << std::hex << notice.uKey << std::dec << "}";
}

// A format may use fewer than three numbers, as "ACCE%03d" does; the others keep their zero
// defaults.
inline std::string Fmt(const char* pszFormat, s32 a, s32 b = 0, s32 c = 0)
{
    char sz[32];
    FormatText32(sz, 31, pszFormat, a, b, c);
    return sz;
}

class UnlockTest : public ScenarioTest {
protected:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        InitStartupTables();
        // The table is bound after the base setup and before the data blocks are initialised, so a
        // flag touched from here on has a definition.
        Bind(FlagDefs());
        InitSystemData();
        InitGameData(false);
        // The notices, content lists and marker are global and would otherwise carry over from an
        // earlier test.
        ClearUnlockNotices();
        ClearContentItems();
        ClearContentSwitches();
        SetTowerCleanMarker(false);
    }
    void TearDown() override
    {
        SetTowerCleanMarker(false);
        ClearContentItems();
        ClearContentSwitches();
        ClearEquipTables();
        // The base goes last, after this class has cleared what it added on top.
        ScenarioTest::TearDown();
    }

    // Writes to an undefined flag are dropped without a sign, so a name missing here makes a test
    // fail far from the cause. A test needing more flags can extend the returned list and bind
    // again.
    static std::vector<FlagDefDesc> FlagDefs()
    {
        std::vector<FlagDefDesc> defs;
        auto bit = [&](const std::string& name) { defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, name}); };
        auto i32 = [&](const std::string& name) { defs.push_back({FLAG_KIND_INT32, FLAG_SCOPE_GAME, name}); };
        for (const char* psz : {"Op_Chara", "adv200", "Op_SpSkill03", "adv300", "Op_SpSkill04", "Op_Story4",
                                "adv306", "Op_VSMode", "VSMode", "Op_TowerMode", "TowerMode", "q1_00", "q1_01",
                                "q1_02", "q1_03", "q3_00", "Op_q3_00", "q3_01", "q3_02", "q3_03", "q3_04", "q3_05",
                                "q3_06", "Op_q3_06", "Ending", "Quest_Clear", "Quest_Failed", "Irregular_Quest",
                                "n08_Henshin", "n09_Henshin", "Clear_Flag", "adv506_02", "adv506_03", "bgm052"}) {
            bit(psz);
        }
        // These hold numbers and counts; as bit flags they would read back as 1 for any non-zero
        // value.
        for (const char* psz : {"Quest_Id", "Chara_Id", "City_Id", "Irregular_ClearCnt", "Irregular_ChkCnt",
                                "Pair_ClearCnt", "Skill_ClearCnt", "adv301_Cnt", "adv304_Cnt"}) {
            i32(psz);
        }
        for (s32 i = 113; i <= 132; ++i) {
            bit(Fmt("ACCE%03d", i));
        }
        // Per-character names are built from the index, so a higher CHARA_COUNT adds its flags
        // without further edits.
        for (s32 c = 0; c < CHARA_COUNT; ++c) {
            for (s32 k = 0; k < 5; ++k) {
                bit(Fmt("n%02d_Skill_%02d", c, k));
                bit(Fmt("g%02d_Skill_%02d", c, k));
            }
            for (s32 f = 0; f < 3; ++f) {
                for (s32 s = 0; s < 3; ++s) {
                    bit(Fmt("n%02dec%d_%d", c, f, s));
                    bit(Fmt("g%02dec%d_%d", c, f, s));
                }
            }
            for (s32 j = 0; j < 3; ++j) {
                bit(Fmt("adv507_n%02d_%02d", c, j));
                bit(Fmt("Op_adv507_n%02d_%02d", c, j));
            }
            bit(Fmt("n%02dec3", c));
            bit(Fmt("n%02dw3", c));
            bit(Fmt("TowerGoal_%02d", c));
        }
        for (s32 q = 25; q <= 34; ++q) {
            bit(Fmt("Op_q4_su%02d", q));
        }
        // Runs through 30 although the book ends at medal 29, because the popup test relies on
        // medal 30 having a flag.
        for (s32 m = 0; m <= 30; ++m) {
            for (s32 g = 0; g < 5; ++g) {
                bit(Fmt("meda_pop%02d_%02d", m, g));
            }
        }
        for (const char* psz : {"n00w1", "n00w3", "n03w2", "g00w0"}) {
            bit(psz);
        }
        // Cheat flags live in the system scope, and their names come from the code under test, so
        // the two cannot drift apart.
        for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, GetCheatFlagName(i)});
        }
        return defs;
    }

    // Uses the same hash as the flag keys, so the result can be compared with stored keys
    // directly.
    static u32 Key(const std::string& name) { return CalcNameHash(name.c_str()); }
    // Kind 0 is a text notice and kind 1 an item notice; the key alone does not tell them apart.
    static UnlockNotice Text(const char* pszName) { return {0, CalcNameHash(pszName)}; }
    static UnlockNotice Item(const std::string& name) { return {1, CalcNameHash(name.c_str())}; }

    // Gives the set cheats as ascending indexes, so a test can compare the whole set with a
    // literal list and also notice extra ones.
    static std::vector<s32> Cheats()
    {
        std::vector<s32> out;
        for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
            if (GetCheatFlag(i)) {
                out.push_back(i);
            }
        }
        return out;
    }

    // Fills the notice list to its 100 entries.
    static void FillNotices()
    {
        // The same kind and key are added each time, so filling depends on the list accepting
        // repeats; the loop stops at the first refusal.
        while (AddUnlockNotice(0, 1u)) {
        }
    }
};
