// Scenario tables for the program's unlock rules: each row sets up flags,
// records or chapters, runs one rule and lists the flags, markers and
// notices it must produce.
#include <functional>

#include "data/unlock_rules.h"
#include "data/flows/unlock_fixture.h"
#include "tools/dlc_info_writer.h"
#include "tools/equip_param_writer.h"

namespace {

// One row for RunCases. The setup may be null, but run is called unconditionally and must hold a
// function. An empty flag list checks nothing, while an empty notices or cheats list asserts that
// there are none.
struct RuleCase {
    const char* pszName;
    std::function<void()> setup;
    std::function<void()> run;
    std::vector<std::string> setFlags;    // must be on afterwards
    std::vector<std::string> clearFlags;  // must still be off
    std::vector<UnlockNotice> notices;    // the whole list, in order
    std::vector<s32> cheats;              // cheat flags on afterwards
};

void On(std::initializer_list<const char*> names)
{
    for (const char* psz : names) {
        SetFlag(psz, 1);
    }
}

class UnlockRuleTest : public UnlockTest {
protected:
    void RunCases(const std::vector<RuleCase>& cases)
    {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(c.pszName);
            // The framework has already called SetUp before the first row and will call TearDown
            // after the last, so tearing down first keeps the calls paired.
            TearDown();
            SetUp();
            if (c.setup) {
                c.setup();
            }
            c.run();
            for (const std::string& name : c.setFlags) {
                EXPECT_TRUE(GetFlag(name.c_str())) << name;
            }
            for (const std::string& name : c.clearFlags) {
                EXPECT_FALSE(GetFlag(name.c_str())) << name;
            }
            EXPECT_EQ(Notices(), c.notices);
            EXPECT_EQ(Cheats(), c.cheats);
        }
    }
};

// Names the skill flags that one row of the special skill table opens, two for each character: the
// n form and the g form. Skill numbers count from 1 and flags from 0, so skill 4 for character 2
// gives n02_Skill_03 and g02_Skill_03.
std::vector<std::string> SkillFlags(s32 iRow)
{
    std::vector<std::string> out;
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        out.push_back(Fmt("n%02d_Skill_%02d", c, GetSpecialSkillOf(iRow, c) - 1));
        out.push_back(Fmt("g%02d_Skill_%02d", c, GetSpecialSkillOf(iRow, c) - 1));
    }
    return out;
}

}  // namespace

TEST_F(UnlockRuleTest, StoryRules)
{
    const std::function<void()> run = [] { ApplyStoryUnlocks(); };
    const UnlockNotice cheat = Text("Op_CheatSkill");
    // The row with a pending notice expects Op_Chara twice: the unlock flag decides whether to
    // announce, not the list. In the last row q3_06 finds both flags and cheat 0 already set, so
    // it adds nothing.
    RunCases({
        {"nothing cleared", nullptr, run, {}, {"Op_Chara", "Op_SpSkill03", "Op_Story4", "ACCE113"}, {}, {}},
        {"characters", [] { On({"adv200"}); }, run, {"Op_Chara"}, {}, {Text("Op_Chara")}, {}},
        {"characters with a notice already pending: no presence test",
         [] { AddUnlockNotice(0, CalcNameHash("Op_Chara")); On({"adv200"}); }, run, {"Op_Chara"}, {},
         {Text("Op_Chara"), Text("Op_Chara")}, {}},
        {"special skills 3", [] { On({"adv300"}); }, run, SkillFlags(0), {"n02_Skill_02", "Op_SpSkill04"},
         {Text("Op_SpSkill")}, {}},
        {"q3_06: skills 4, story 4 and cheat 0 share one skill notice and one cheat notice",
         [] { On({"adv300", "q3_06"}); }, run, SkillFlags(1), {}, {Text("Op_SpSkill"), Text("Op_Story4"), cheat},
         {0}},
        {"pair attack of a cleared group only",
         [] { On({"q3_03"}); }, run, {}, {}, {Text("Op_LilyAttack")}, {}},
        {"human-form specials", [] { On({"adv306"}); }, run, {}, {}, {Text("Op_HumanExe")}, {}},
        {"cheat 0 already unlocked", [] { On({"q3_06", "Op_SpSkill04", "Op_Story4"}); SetCheatFlag(0, 1); }, run,
         {}, {}, {}, {0}},
    });
}

TEST_F(UnlockRuleTest, StoryRulesSetMarkersAndAreIdempotent)
{
    // The flags are set in a different order from the notices expected below, so the order must
    // come from the rules.
    On({"q3_03", "q3_05", "adv306", "adv200", "adv300", "q3_06"});
    GetCharaData(2)->uPairAttack = 1;  // one member of the group still lacks it
    ApplyStoryUnlocks();
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        // The two q3 flags between them cover characters 2 and 6 to 9; the rest must keep 0.
        const bool bInGroup = c == 2 || c == 6 || c == 7 || c == 8 || c == 9;
        EXPECT_EQ(GetCharaData(c)->uPairAttack, bInGroup ? 1 : 0) << c;
        EXPECT_EQ(GetCharaData(c)->uHumanSpecial, 1) << c;
    }
    const std::vector<UnlockNotice> first = Notices();
    EXPECT_EQ(first, (std::vector<UnlockNotice>{Text("Op_Chara"), Text("Op_SpSkill"), Text("Op_Story4"),
                                                Text("Op_LilyAttack"), Text("Op_HumanExe"), Text("Op_CheatSkill")}));
    ApplyStoryUnlocks();
    EXPECT_EQ(Notices(), first) << "a second run announces nothing again";
}

// A flag table without an unlock's marker cannot keep the unlock: it is
// not announced (the error stream names the flag), so the notices do not
// come back at every later check once they have been shown.
TEST_F(UnlockRuleTest, AnUnlockWhoseFlagIsMissingIsNotAnnouncedAgainAndAgain)
{
    // Binds a table with just the three trigger flags, so each rule's condition holds but its
    // marker has nowhere to go.
    Bind({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv200"},
          {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv300"},
          {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3_06"}});
    On({"adv200", "adv300", "q3_06"});
    testing::internal::CaptureStderr();
    for (s32 iRun = 0; iRun < 2; ++iRun) {
        ApplyStoryUnlocks();
        EXPECT_EQ(Notices(), std::vector<UnlockNotice>{}) << "run " << iRun;
        ClearUnlockNotices();  // as the notice flow does once they are shown
    }
    const std::string sErrors = testing::internal::GetCapturedStderr();
    // Searching with the quotes matches the whole flag name rather than part of a longer one.
    for (const char* pszFlag : {"Op_Chara", "Op_SpSkill03", "Op_SpSkill04", "Op_Story4"}) {
        EXPECT_NE(sErrors.find(std::string("\"") + pszFlag + "\""), std::string::npos) << pszFlag << ": " << sErrors;
    }
    EXPECT_NE(sErrors.find("cheat flag 0"), std::string::npos) << sErrors;

    // With the markers in the table, the notices come once and not again.
    TearDown();
    SetUp();
    On({"adv200", "q3_06"});
    ApplyStoryUnlocks();
    EXPECT_FALSE(Notices().empty());
    ClearUnlockNotices();
    ApplyStoryUnlocks();
    EXPECT_EQ(Notices(), std::vector<UnlockNotice>{}) << "a second check after the notices were shown";
}

TEST_F(UnlockRuleTest, CompletionRateOpensAcce113)
{
    // Only qa and qb enter the rate; qc, with 0 in its last field, does not. With qa set the rate
    // is 1 of 2, or 50 percent, and with qb it is 2 of 2. If qc counted, the first check would be
    // made at 33 percent.
    QuestEvs({{"qa", 1, 1}, {"qb", 1, 1}, {"qc", 1, 0}});
    // Extends the fixture's definitions instead of replacing them, because the rule still needs
    // ACCE113 in the table to set it.
    Bind([] {
        std::vector<FlagDefDesc> defs = FlagDefs();
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, "qa"});
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, "qb"});
        return defs;
    }());
    SetFlag("qa", 1);
    ApplyStoryUnlocks();
    EXPECT_FALSE(GetFlag("ACCE113")) << "50 percent";
    SetFlag("qb", 1);
    AddUnlockNotice(1, CalcNameHash("ACCE113"));
    ApplyStoryUnlocks();
    EXPECT_TRUE(GetFlag("ACCE113"));
    EXPECT_EQ(Notices(), (std::vector<UnlockNotice>{Item("ACCE113"), Item("ACCE113")})) << "no presence test";
}

TEST_F(UnlockRuleTest, CostumeSetsOpenByStoryFlag)
{
    // Character 3: "_00" opens set 0, "_01" opens set 2. Character 9 has one
    // costume per form. A costume flag already set is not announced again.
    On({"adv507_n03_00", "adv507_n03_01", "adv507_n09_02", "n03ec0_0", "n03ec1_0", "n03ec2_0", "g03ec0_0",
        "g03ec1_0"});
    AddUnlockNotice(2, CalcNameHash("n09"));  // kind 2 pending; set 1 is kind 3
    ApplyStoryUnlocks();
    // The last digit is the set and the one after ec the costume. Character 3 gets three costumes
    // in the n form but two in the g form, which is why g03ec2_2 is expected off below.
    for (const char* psz : {"n03ec0_2", "n03ec1_2", "n03ec2_2", "g03ec0_2", "g03ec1_2", "n09ec0_1", "g09ec0_1"}) {
        EXPECT_TRUE(GetFlag(psz)) << psz;
    }
    for (const char* psz : {"g03ec2_2", "n03ec0_1", "n09ec1_1", "n09ec0_0"}) {
        EXPECT_FALSE(GetFlag(psz)) << psz;
    }
    // A notice's kind is the set number plus 2, so set 2 gives kind 4 and set 1 gives kind 3.
    // Character 3 gets no kind 2 notice because its set 0 flags were all on beforehand; the first
    // entry is the one added by hand.
    EXPECT_EQ(Notices(), (std::vector<UnlockNotice>{{2, Key("n09")}, {4, Key("n03")}, {3, Key("n09")}}));
}

TEST_F(UnlockRuleTest, VsRules)
{
    const std::function<void()> run = [] { ApplyVsUnlocks(); };
    const UnlockNotice cheat = Text("Op_CheatSkill");
    // Builds a setup that marks the given chapters as won. The captured list refers to the
    // caller's numbers without copying them, and those live only to the end of the full
    // expression, so the setup must run within the same RunCases call and not be kept in a
    // variable for later.
    auto chapters = [](std::initializer_list<s32> list) {
        return [list] {
            for (const s32 i : list) {
                SetVsChapterWon(i);
            }
        };
    };
    // Expected notices when chapters 0 to 17 are won: the cheat notice first, then one accessory
    // per chapter, from ACCE115 for chapter 0 to ACCE132 for chapter 17 (115 + 17).
    std::vector<UnlockNotice> all = {cheat};
    std::vector<std::string> accessories;
    for (s32 i = 0; i < 18; ++i) {
        accessories.push_back(Fmt("ACCE%03d", 115 + i));
        all.push_back(Item(accessories.back()));
    }
    // Chapter 18 counts for cheat 2 and the tower but has no accessory, so the two ranges end at
    // different chapters. Cheat 5 needs all of 0 to 17.
    RunCases({
        {"nothing won", nullptr, run, {}, {"Op_TowerMode"}, {Text("Op_VSMode_Champ")}, {}},
        {"only chapter 18: cheat 2 and the tower, no accessory", chapters({18}), run, {"Op_TowerMode"},
         {"ACCE115", "ACCE132"}, {cheat}, {2}},
        {"chapter 0 and 17", chapters({0, 17}), run, {"ACCE115", "ACCE132", "Op_TowerMode"}, {"ACCE116"},
         {cheat, Item("ACCE115"), Item("ACCE132")}, {2}},
        {"chapters 0..17: cheat 5 shares the cheat notice",
         chapters({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}), run, accessories, {}, all,
         {2, 5}},
        {"chapter 20 is outside both ranges", chapters({20}), run, {}, {"Op_TowerMode"},
         {Text("Op_VSMode_Champ")}, {}},
    });
}

TEST_F(UnlockRuleTest, VsRulesAnswerWhetherAnythingIsPending)
{
    // False although a notice is added: Op_VSMode_Champ does not count as something pending.
    EXPECT_FALSE(ApplyVsUnlocks());
    EXPECT_EQ(Notices(), std::vector<UnlockNotice>{Text("Op_VSMode_Champ")});
    ClearUnlockNotices();
    SetVsChapterWon(3);
    EXPECT_TRUE(ApplyVsUnlocks());
    ClearUnlockNotices();
    EXPECT_FALSE(ApplyVsUnlocks()) << "everything already unlocked";
}

TEST_F(UnlockRuleTest, TowerRules)
{
    const std::function<void()> run = [] { ApplyTowerUnlocks(); };
    auto allAtTop = [] {
        for (s32 c = 0; c < CHARA_COUNT; ++c) {
            RaiseBestTowerFloor(c, 50);
        }
    };
    RunCases({
        {"nothing", nullptr, run, {}, {"ACCE114"}, {}, {}},
        {"tower-clean marker", [] { SetTowerCleanMarker(true); }, run, {"ACCE114"}, {}, {Item("ACCE114")}, {}},
        {"nine at the top", [] {
             // Leaves character 9 short, and one missing character is enough to hold both cheats
             // back.
             for (s32 c = 0; c < 9; ++c) {
                 RaiseBestTowerFloor(c, 50);
             }
         }, run, {}, {}, {}, {}},
        {"all at the top: cheats 3 and 4 with one notice", allAtTop, run, {}, {}, {Text("Op_CheatSkill")}, {3, 4}},
    });
}

TEST_F(UnlockRuleTest, ModeAnnouncementsAndVsModeAfterStory)
{
    const std::function<void()> announce = [] { AnnounceModeUnlocks(); };
    // Op_VSMode and Op_TowerMode mean that the mode is open, VSMode and TowerMode that this has
    // been announced. UnlockVsModeAfterStory sets Op_VSMode without a notice and leaves the
    // announcement to AnnounceModeUnlocks.
    RunCases({
        {"nothing open", nullptr, announce, {}, {"VSMode", "TowerMode"}, {}, {}},
        {"both open", [] { On({"Op_VSMode", "Op_TowerMode"}); }, announce, {"VSMode", "TowerMode"}, {},
         {Text("Op_VSMode"), Text("Op_TowerMode")}, {}},
        {"VS already announced", [] { On({"Op_VSMode", "VSMode"}); }, announce, {}, {}, {}, {}},
        {"story not finished", nullptr, [] { UnlockVsModeAfterStory(); }, {}, {"Op_VSMode"}, {}, {}},
        {"story finished", [] { On({"q3_06"}); }, [] { UnlockVsModeAfterStory(); }, {"Op_VSMode"}, {}, {}, {}},
    });
}

TEST_F(UnlockRuleTest, FullNoticeListDropsNoticesButKeepsFlags)
{
    FillNotices();
    On({"adv200", "adv300", "q3_06"});
    SetTowerCleanMarker(true);
    SetVsChapterWon(0);
    ApplyStoryUnlocks();
    ApplyVsUnlocks();
    ApplyTowerUnlocks();
    On({"Op_TowerMode"});
    AnnounceModeUnlocks();
    EXPECT_EQ(GetUnlockNoticeCount(), UNLOCK_NOTICE_MAX);
    // The last filler entry still has its key of 1, so a dropped notice did not overwrite it.
    EXPECT_EQ(GetUnlockNoticeEntry(UNLOCK_NOTICE_MAX - 1)->uKey, 1u);
    for (const char* psz : {"Op_Chara", "Op_SpSkill03", "Op_Story4", "ACCE115", "ACCE114", "TowerMode"}) {
        EXPECT_TRUE(GetFlag(psz)) << psz;
    }
    EXPECT_EQ(Cheats(), (std::vector<s32>{0, 2}));
}

// Packs 1..7: listed and switched on sets their flags; otherwise the flags
// are cleared and the packs' costume entries leave the costume list.
TEST_F(UnlockRuleTest, ContentPacks)
{
    std::vector<CostumeParam> costumes = {{Key("base"), Key("n00"), 0, 0}};
    for (s32 c = 0; c < 10; ++c) {
        costumes.push_back({Key(Fmt("dlc_n%02dec3", c)), Key(Fmt("n%02d", c)), 0, 0});
    }
    const std::vector<u8> table = WriteCostumeTable(costumes);
    ASSERT_TRUE(LoadCostumeTable(table.data(), table.size()));
    // Makes a pack listed by applying an info block under the pack's key, so pack 3 uses the key
    // ending in 03. It does not switch the pack on.
    auto listPack = [](s32 k) {
        const std::vector<u8> info = WriteDlcInfo({{}, {"item"}});
        const std::string key = Fmt("KESTRAVOLUMIAN%02d", k);
        ApplyDlcInfo(ByteView(info.data(), info.size()), key.c_str());
    };

    struct PackCase {
        s32 iPack;
        std::vector<std::string> flags;
        s32 iCostumesRemoved;  // when the pack is off
    };
    const std::vector<PackCase> packs = {
        {1, {"n08ec3"}, 1},
        {2, {"n09ec3"}, 1},
        {3, {"n00ec3", "n07ec3"}, 8},
        {4, {"n00w3", "n01w3"}, 0},
        {5, {"n02w3", "n03w3"}, 0},
        {6, {"Op_q4_su30", "Op_q4_su34"}, 0},
        {7, {"Op_q4_su25", "Op_q4_su29"}, 0},
    };
    for (const PackCase& pack : packs) {
        SCOPED_TRACE(pack.iPack);
        ClearContentItems();
        ClearContentSwitches();
        listPack(pack.iPack);
        // Packs count from 1 and switches from 0, so pack 3 uses switch 2.
        SetContentSwitch(pack.iPack - 1, true);
        // Cleared first so that finding them on afterwards proves the rule set them.
        for (const std::string& flag : pack.flags) {
            SetFlag(flag.c_str(), 0);
        }
        ApplyContentCostumes();
        for (const std::string& flag : pack.flags) {
            EXPECT_TRUE(GetFlag(flag.c_str())) << flag;
        }
        // Every other pack is off: all eleven costumes but this pack's and
        // the base one are gone. The list comes back whole on the next run.
        const s32 iRemovedByOthers = 10 - (pack.iPack <= 3 ? (pack.iPack == 3 ? 8 : 1) : 0);
        // Pack 3 keeps 8 of the ten pack costumes, so 2 go and 9 entries remain. Packs 1 and 2
        // keep one each, leaving 2 entries, and packs 4 to 7 keep none, leaving only the base.
        EXPECT_EQ(GetCostumeCount(), 11 - iRemovedByOthers);

        SetContentSwitch(pack.iPack - 1, false);  // listed but switched off
        ApplyContentCostumes();
        for (const std::string& flag : pack.flags) {
            EXPECT_FALSE(GetFlag(flag.c_str())) << flag;
        }
        EXPECT_EQ(GetCostumeCount(), 1);
    }
    ClearContentItems();
    SetContentSwitch(0, true);  // switched on but not listed
    // Set beforehand, so the check below shows that the rule clears the flag rather than just
    // leaving it alone.
    SetFlag("n08ec3", 1);
    ApplyContentCostumes();
    EXPECT_FALSE(GetFlag("n08ec3"));
}
