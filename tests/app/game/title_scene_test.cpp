// The title scene in the running program on the demo data: the content
// notice, press start, the attract timer, the menu's new-game and quit
// paths and a locked mode, driven by scripted keys.
#include <algorithm>
#include <cstring>

#include "app/game/title_fixture.h"
#include "golden_file.h"
#include "chara/cenemy.h"
#include "data/fname_registry.h"
#include "data/game_text.h"
#include "data/scene_archive.h"
#include "data/scenario_events.h"
#include "data/quest_unlocks.h"
#include "data/unlock_rules.h"
#include "menu/tower_menu_top.h"
#include "ui/common_widgets.h"
#include "ui/save_flows.h"
#include "tools/demo_names.h"
#include "tools/effect_pack_writer.h"
#include "tools/image_writer.h"
#include "tools/model_effect_pack_writer.h"

namespace {

class TitleSceneTest : public StageFightTest {
protected:
    // Shows every pending unlock notice through the save flows' notice
    // window, closing each box; the texts shown, in order, and what the
    // window said on the error stream.
    std::vector<std::string> ShowPendingNotices(std::string* pErrors)
    {
        CUnlockNotice& flow = GetUnlockNotice();
        flow.m_iState = 0;
        std::vector<std::string> shown;
        testing::internal::CaptureStderr();
        for (int i = 0; i < 120 && !flow.IsIdle(); ++i) {
            if (!RunUntil([&] { return flow.IsIdle() || MsgBoxGetState() == 3; }, 600)) {
                break;
            }
            if (MsgBoxGetState() == 3) {
                if (flow.m_iState == 2) {  // a notice's box, not the pair attacks' tutorial after them
                    shown.push_back(MsgBoxGetText());
                }
                MsgBoxForceClose();
                RunUntil([] { return MsgBoxIsClosed(); }, 600);
            }
        }
        *pErrors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(flow.IsIdle());
        return shown;
    }
};

}  // namespace

TEST_F(TitleSceneTest, OneNoticePerNewContentThenPressStartAndNoSecondNotice)
{
    ASSERT_EQ(ReachPressStart(), 1) << "the demo data's one content is announced once";
    EXPECT_TRUE(IsContentAnnounced(CalcNameHash(GetDlcItem(0)->szKey)));
    // Without "OpeningMovie" the title never leaves by itself.
    ASSERT_FALSE(GetFlag("OpeningMovie"));
    RunUntil([] { return false; }, kIdleLimitFrames + 300);
    EXPECT_EQ(GetCurrentScene(), SCENE_TITLE);
    EXPECT_EQ(TitleStep(), TITLE_STEP_PRESS_START);
    EXPECT_TRUE(IsBgmSet()) << "the title music plays after four seconds";
    EXPECT_EQ(progtest::LogWith("scene "), (std::vector<std::string>{"scene 1", "scene 8", "scene 2"}));
}

TEST_F(TitleSceneTest, IdlingWithTheOpeningMovieSeenLeavesForTheMovie)
{
    ASSERT_GE(ReachPressStart(), 0);
    SetFlag("OpeningMovie", 1);
    m_iPasses = 0;
    ASSERT_TRUE(RunUntil([] { return GetTitleTaskState().bAttract != 0; }, kIdleLimitFrames + 600))
        << GetTitleTaskState().fIdleFrames << " step " << TitleStep() << " hold " << GetPadHold() << " flag "
        << GetFlag("OpeningMovie");
    EXPECT_GT(m_iPasses, kIdleLimitFrames - 10) << "not before 64 s";
    EXPECT_EQ(GetTitleTaskState().iResult, SCENE_OPENING_MOVIE);
    ASSERT_TRUE(RunUntil([] { return GetCurrentScene() == SCENE_OPENING_MOVIE; }, 600));
    EXPECT_FALSE(IsBgmSet()) << "the music was faded out and forgotten";
}

TEST_F(TitleSceneTest, AKeyHeldThroughoutKeepsTheAttractTimerBack)
{
    ASSERT_GE(ReachPressStart(), 0);
    SetFlag("OpeningMovie", 1);
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_DOWN});
    RunUntil([] { return false; }, kIdleLimitFrames + 600);
    EXPECT_EQ(TitleStep(), TITLE_STEP_PRESS_START);
    EXPECT_EQ(GetTitleTaskState().bAttract, 0);
    EXPECT_LT(GetTitleTaskState().fIdleFrames, 4.0f * 60.0f + 2.0f) << "reset after the first four seconds";
    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_DOWN});
}

TEST_F(TitleSceneTest, NewGamePlaysTheOpeningSceneThenOpensTheForcedWorldMap)
{
    ASSERT_GE(ReachPressStart(), 0);
    ASSERT_TRUE(OpenMenu());
    CTitleBaseJntUi& menu = GetTitleScreen().GetMenu();
    Tap(plat::KEY_K);  // story
    ASSERT_TRUE(RunUntil([&] { return menu.GetSubMenu().IsChoosing(); }, 300));
    EXPECT_EQ(menu.GetSubMenu().GetChoice(), 0) << "no slot file: new game";
    Tap(plat::KEY_K);
    ASSERT_TRUE(RunUntil([&] { return menu.GetConfirm().GetChoice().IsChoosing(); }, 300));
    // Skip mode reads the story's opening scene through on its own.
    SetRememberedSkip(1);
    Tap(plat::KEY_K);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RunUntil([] { return GetCurrentScene() == SCENE_STORY; }, 600));
    EXPECT_EQ(GetGameMode(), 0);
    // The prologue's world map is the forced one: straight to the quest board.
    const bool bReached = RunUntil(
        [&] {
            return GetWorldMapTaskState().iStep == WORLD_STEP_BOARD && GetQuestInfoTop().IsOpen() &&
                   GetQuestInfoTop().IsForced();
        },
        3000);
    SetRememberedSkip(0);
    const std::string sErr = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bReached) << "world-map step " << GetWorldMapTaskState().iStep << "\n" << sErr;
    EXPECT_TRUE(GetWorldMapTaskState().bForced);
    EXPECT_TRUE(GetWorldMapTop().IsForcedQuest());
    EXPECT_EQ(GetCurQuest(), FindQuestIndex("q1_00"));
    EXPECT_EQ(GetWorldMapTop().GetSelectedDungeon(), GetQuestDungeon(FindQuestIndex("q1_00")));
    // The forced quest's party selection cannot be left: its help line says
    // what cancel does there instead of offering a way back.
    const char* pszHelp = GetHelpWinUi().GetLine(1).pszText;
    ASSERT_NE(pszHelp, nullptr);
    EXPECT_STREQ(pszHelp, GetHelpText("QUEST_TEXT_D3", 0)) << "the party selection's line";
    EXPECT_NE(std::string(pszHelp).find("Cancel: undo"), std::string::npos) << pszHelp;
    EXPECT_EQ(std::string(pszHelp).find("back"), std::string::npos) << pszHelp;
    EXPECT_EQ(sErr.find("has no owner"), std::string::npos) << sErr;
    EXPECT_EQ(progtest::LogWith("scene "), (std::vector<std::string>{"scene 1", "scene 8", "scene 2", "scene 5"}));
    EXPECT_EQ(GetCurrentScene(), SCENE_STORY);
}

TEST_F(TitleSceneTest, LockedVsStaysAndQuitEndsTheProgram)
{
    ASSERT_GE(ReachPressStart(), 0);
    ASSERT_TRUE(OpenMenu());
    CTitleBaseJntUi& menu = GetTitleScreen().GetMenu();
    Tap(plat::KEY_DOWN);
    ASSERT_EQ(menu.GetCursor(), TITLE_ENTRY_VS);
    Tap(plat::KEY_K);
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(menu.GetSubState(), TITLE_SUB_LIST);
    EXPECT_EQ(GetCurrentScene(), SCENE_TITLE);
    Tap(plat::KEY_UP);
    Tap(plat::KEY_UP);
    ASSERT_EQ(menu.GetCursor(), TITLE_ENTRY_QUIT);
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_K});
    for (int i = 0; i < 3 && !IsQuitRequested() && !IsExitRequested(); ++i) {
        RunFramePass();
    }
    EXPECT_TRUE(IsQuitRequested() || IsExitRequested())
        << "no question asked " << menu.GetCursor() << " sub " << menu.GetSubState() << " res " << menu.GetResult()
        << " st " << menu.GetCurState() << " step " << TitleStep();
    EXPECT_EQ(progtest::LogWith("scene "), (std::vector<std::string>{"scene 1", "scene 8", "scene 2"}))
        << "quitting posts no scene";
}

// With the VS mode open and a slot file in the data folder, the title's VS
// entry loads the slot and the VS flow opens the VS menu.
TEST_F(TitleSceneTest, VsEntryLoadsASlotAndOpensTheVsMenu)
{
    auto pData = std::make_unique<GameData>();
    pData->iVersion = DATA_VERSION;
    char szSlot[SAVE_FILE_NAME_CHARS];
    ASSERT_TRUE(GetSaveFileName(0, szSlot, sizeof(szSlot)));
    const std::vector<u8> slot = WriteSaveSlotFile(*pData, "demo slot");
    std::ofstream(m_sRoot + "/" + szSlot, std::ios::binary)
        .write(reinterpret_cast<const char*>(slot.data()), std::streamsize(slot.size()));
    ASSERT_GE(ReachPressStart(), 0);
    // The mode opens once the story has reached it; here the system flag is
    // set directly.
    SetFlag("VSMode", 1);
    ASSERT_TRUE(OpenMenu());
    CTitleBaseJntUi& menu = GetTitleScreen().GetMenu();
    Tap(plat::KEY_DOWN);
    ASSERT_EQ(menu.GetCursor(), TITLE_ENTRY_VS);
    Tap(plat::KEY_K);
    ASSERT_EQ(menu.GetSubState(), TITLE_SUB_MODE_LOAD) << "the slot load starts";
    // Decide picks slot 0 in the load window (and answers its question).
    testing::internal::CaptureStderr();
    for (int i = 0; i < 60 && GetCurrentScene() != SCENE_VS; ++i) {
        RunUntil([] { return false; }, 20);
        if (GetCurrentScene() == SCENE_TITLE && menu.GetSubState() == TITLE_SUB_MODE_LOAD) {
            Tap(plat::KEY_K);
        }
    }
    ASSERT_EQ(GetCurrentScene(), SCENE_VS) << "title step " << TitleStep() << " sub " << menu.GetSubState();
    CVsMenuTop& vs = GetVsMenuTop();
    ASSERT_TRUE(RunUntil([&] { return vs.IsActive(); }, 3000));
    // The title card, then the difficulty menu.
    for (int i = 0; i < 100 && vs.GetStep() < VS_STEP_DIFFICULTY; ++i) {
        Tap(plat::KEY_K);
    }
    EXPECT_TRUE(RunUntil([&] { return vs.GetStep() == VS_STEP_DIFFICULTY && vs.GetDifficultyMenu().IsLooping(); },
                         600))
        << "step " << vs.GetStep();
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sErr.find("has no owner"), std::string::npos) << sErr;
    EXPECT_EQ(GetGameMode(), GAME_MODE_VS);
    EXPECT_EQ(progtest::LogWith("scene "), (std::vector<std::string>{"scene 1", "scene 8", "scene 2", "scene 3"}));
}

// What a VS match reads of the demo data, through the booted game's own
// tables and registry: the arena quest, its stage archive, the menu's texts.
TEST_F(TitleSceneTest, TheDemoDataHoldsTheVsArenaAndTheVsMenusTexts)
{
    ASSERT_GE(ReachPressStart(), 0);
    const s32 iArena = GetQuestIndexOf(0, QUEST_INDEX_COLOSSEUM);
    ASSERT_GE(iArena, 0);
    EXPECT_STREQ(GetQuestName(iArena), "colosseum00");
    const FnameEntry* pStage = FindFilePath(STAGE_GROUP_NAME, STAGE_VS_TAG);
    ASSERT_NE(pStage, nullptr);
    EXPECT_NE(std::string(pStage->szPath).find("demo_vs_stage.cat"), std::string::npos) << pStage->szPath;
    EXPECT_TRUE(std::ifstream(m_sRoot + "/" + pStage->szPath).good()) << pStage->szPath;
    // The after menu's help line follows its cursor: one text per entry.
    std::string asAfter[3];
    for (s32 i = 0; i < 3; ++i) {
        const char* psz = GetHelpText("VSMODE_MENU_HELP07", i);
        ASSERT_NE(psz, nullptr) << i;
        asAfter[i] = psz;
        EXPECT_FALSE(asAfter[i].empty()) << i;
    }
    EXPECT_NE(asAfter[0], asAfter[1]);
    EXPECT_NE(asAfter[1], asAfter[2]);
    for (const char* pszKey : {"VSMODE_TOP_HELP00", "VSMODE_TOP_HELP04", "VSMODE_MENU_HELP00", "VSMODE_MENU_HELP06",
                               "SAVE_CONFIRM_VS"}) {
        const char* psz = GetHelpText(pszKey, 0);
        EXPECT_TRUE(psz != nullptr && psz[0] != 0) << pszKey;
    }
}

// The tower's floors through the booted game's own tables: each floor's
// quest is found, and the names its menu lists under the targets are the
// foes fought there, never a character of the party.
TEST_F(TitleSceneTest, TheDemoTowerFloorsNameTheirFoesAsTargets)
{
    ASSERT_GE(ReachPressStart(), 0);
    for (s32 f = 0; f < TOWER_FLOORS; ++f) {
        const s32 q = GetQuestIndexOf(f, QUEST_INDEX_FLOOR);
        ASSERT_GE(q, 0) << f;
        std::vector<std::string> names;
        for (s32 n = 0; n < GetQuestRewardCount(q); ++n) {
            const char* psz = GetNameTextByKey(GetQuestRewardKey(q, n), 0);
            ASSERT_NE(psz, nullptr) << f << " " << n;
            names.push_back(psz);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"The brute", "The caster"})) << f;
    }
}

// The quest board's details of the dungeon's quests, through the booted
// game's own tables: each is fought by a party of two, and the names under
// its details are the foes of its field (the story quests' brutes and
// caster, and the second quest's boss), never a character of the party.
TEST_F(TitleSceneTest, TheDemoQuestBoardNamesEachQuestsFoesAndAPartyOfTwo)
{
    ASSERT_GE(ReachPressStart(), 0);
    const struct {
        const char* pszQuest;
        std::vector<std::string> foes;
    } cases[] = {{"q1_00", {"The brute", "The caster"}}, {"q2_05", {}},
                 {"q1_01", {"The brute", "The caster", "The brute chief"}}};
    for (const auto& c : cases) {
        const s32 q = FindQuestIndex(c.pszQuest);
        ASSERT_GE(q, 0) << c.pszQuest;
        EXPECT_EQ(GetQuestNumber(q), 2) << c.pszQuest << ": the party-size figure";
        EXPECT_TRUE(IsQuestNumberTwo(q)) << c.pszQuest;
        std::vector<std::string> names;
        for (s32 n = 0; n < GetQuestRewardCount(q); ++n) {
            const char* psz = GetNameTextByKey(GetQuestRewardKey(q, n), 0);
            names.push_back(psz != nullptr ? psz : "(none)");
        }
        EXPECT_EQ(names, c.foes) << c.pszQuest;
    }
}

// The title's help line stays on the story's while its new game / continue
// choice is up, so that line speaks of both choices.
TEST_F(TitleSceneTest, TheStorysHelpLineSpeaksOfTheNewGameAndTheContinue)
{
    ASSERT_GE(ReachPressStart(), 0);
    const char* psz = GetHelpText("TITLE_MENU_HELP", 0);
    ASSERT_NE(psz, nullptr);
    const std::string help = psz;
    EXPECT_NE(help.find("new game"), std::string::npos) << help;
    EXPECT_NE(help.find("continue"), std::string::npos) << help;
}

// The save/load window answers the delete key (the special action's key) as
// well as decide and cancel; its help line is the only place a player learns
// of the delete, so it names that key beside the other two.
TEST_F(TitleSceneTest, TheSaveWindowsHelpLineNamesTheDeleteKey)
{
    ASSERT_GE(ReachPressStart(), 0);
    const char* psz = GetHelpText("SAVE_HELP_DOWN", 0);
    ASSERT_NE(psz, nullptr);
    const std::string help = psz;
    for (const char* pszWords : {"Decide: choose", "Special: delete", "Cancel: back"}) {
        EXPECT_NE(help.find(pszWords), std::string::npos) << help;
    }
}

// The save/load window's texts and every unlock notice the demo's story
// raises, through the booted game's own tables: the help bar, the three
// questions, the failure notices and the description's labels; then the
// notices of the world map after the second story quest and of the title
// after it, each with words.
TEST_F(TitleSceneTest, TheDemoDataHoldsTheSaveWindowsAndTheNoticesTexts)
{
    ASSERT_GE(ReachPressStart(), 0);
    for (const char* pszKey : {"SAVE_HELP_DOWN", "SAVE_OVERWRITE", "SAVE_LOAD", "SAVE_DELETE", "SAVE_FAILED",
                               "SAVE_SYSTEM_FAILED", "LOAD_FAILED"}) {
        const char* psz = GetHelpText(pszKey, 0);
        EXPECT_TRUE(psz != nullptr && psz[0] != 0) << pszKey;
    }
    for (const char* pszKey : {"SAVE_PLAYTIME", "SAVE_LEVEL", "SAVE_NAME_ST", "SAVE_NAME_ED", "SAVE_QUEST", "SAVE_TOWER",
                               "SAVE_PEOPLE"}) {
        const char* psz = GetNameText(pszKey, 0);
        EXPECT_TRUE(psz != nullptr && psz[0] != 0) << pszKey;
    }
    char szDescription[SAVE_DESCRIPTION_CHARS];
    BuildSaveDescription(szDescription, sizeof(szDescription));
    EXPECT_NE(std::string(szDescription).find("\nLevel:"), std::string::npos) << szDescription;

    // Both story quests cleared: the story flow's and the world map's unlock
    // checks, then the title's.
    SetFlag("q1_00", 1);
    SetFlag("q1_01", 1);
    EvaluateQuestUnlocks();
    ApplyStoryUnlocks();
    AnnounceModeUnlocks();
    ASSERT_GT(GetUnlockNoticeCount(), 0);
    std::string sErrors;
    const std::vector<std::string> shown = ShowPendingNotices(&sErrors);
    EXPECT_FALSE(shown.empty());
    for (const std::string& text : shown) {
        EXPECT_FALSE(text.empty());
    }
    EXPECT_EQ(sErrors.find("unlock notice:"), std::string::npos) << sErrors;
    // The next world map's checks, once the notices were shown: none again.
    testing::internal::CaptureStderr();
    EvaluateQuestUnlocks();
    ApplyStoryUnlocks();
    AnnounceModeUnlocks();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
}

// Every flag the unlock rules keep for the demo's content is in the demo's
// flag table, as a bit: progress and ownership in the save slot, the cheats
// in the system data, all clear at first. Then every rule that can fire on
// the demo's content fires at once: each unlock is kept (none is said to
// lack its flag) and each notice shows whole words.
TEST_F(TitleSceneTest, TheDemoFlagTableKeepsEveryUnlockAndEachNoticeHasItsWords)
{
    ASSERT_GE(ReachPressStart(), 0);
    std::vector<std::string> game = {
        "Op_Story4",    "Op_SpSkill04", "DUNGEON00",
        // The fourth special skill (number 3) of characters 0 and 1, both forms.
        "n00_Skill_03", "g00_Skill_03", "n01_Skill_03", "g01_Skill_03",
        // Character 0's costume sets 0..2: three human-form costumes, two
        // transformed-form ones.
        "n00ec0_0", "n00ec1_0", "n00ec2_0", "g00ec0_0", "g00ec1_0",
        "n00ec0_1", "n00ec1_1", "n00ec2_1", "g00ec0_1", "g00ec1_1",
        "n00ec0_2", "n00ec1_2", "n00ec2_2", "g00ec0_2", "g00ec1_2"};
    for (int i = 113; i <= 132; ++i) {
        game.push_back("ACCE" + std::to_string(i));
    }
    const std::vector<std::string> system = {"CheatHenshin", "CheatMuteki", "CheatTeppeki",
                                             "CheatAtkKill", "CheatExe",    "CheatSkill"};
    const auto expectDefined = [](const std::vector<std::string>& names, s32 iScope) {
        for (const std::string& name : names) {
            const FlagDef* pDef = FindFlagDef(name.c_str());
            ASSERT_NE(pDef, nullptr) << name;
            EXPECT_EQ(pDef->iKind, FLAG_KIND_BIT) << name;
            EXPECT_EQ(pDef->iScope, iScope) << name;
            EXPECT_EQ(pDef->iDefault, 0) << name;
            EXPECT_FALSE(GetFlag(name.c_str())) << name;
        }
    };
    expectDefined(game, FLAG_SCOPE_GAME);
    expectDefined(system, FLAG_SCOPE_SYSTEM);
    if (HasFatalFailure()) {
        return;
    }

    // Every quest cleared, all three news of character 0 seen, every VS
    // chapter won and the tower's top won at level 1.
    for (const char* psz : {"q1_00", "q1_01", "q2_05", "adv507_n00_00", "adv507_n00_01", "adv507_n00_02"}) {
        SetFlag(psz, 1);
    }
    for (s32 i = 0; i < 20; ++i) {
        SetVsChapterWon(i);
    }
    SetTowerCleanMarker(true);
    testing::internal::CaptureStderr();
    EvaluateQuestUnlocks();
    ApplyStoryUnlocks();
    ApplyVsUnlocks();
    ApplyTowerUnlocks();
    const std::string sRules = testing::internal::GetCapturedStderr();
    SetTowerCleanMarker(false);
    EXPECT_EQ(sRules.find("the flag table has no"), std::string::npos) << sRules;
    for (const std::string& name : game) {
        EXPECT_TRUE(GetFlag(name.c_str())) << name;
    }
    for (const s32 iCheat : {0, 2, 5}) {
        EXPECT_TRUE(GetCheatFlag(iCheat)) << iCheat;
    }

    std::string sErrors;
    const std::vector<std::string> shown = ShowPendingNotices(&sErrors);
    EXPECT_EQ(sErrors.find("unlock notice:"), std::string::npos) << sErrors;
    // Story, dungeon and cheat notices, then the rewards by name and the
    // costume sets by the character's name, each once.
    for (const char* psz : {"A new dungeon is open on the world map.", "New special skills can be set.",
                            "A new chapter of the story is open.",
                            "A secret cheat is yours: switch it on in the settings.",
                            "Guild master's badge can now be equipped.", "Arena token I can now be equipped.",
                            "Arena token XVIII can now be equipped.", "Tower crown can now be equipped.",
                            "Aster has new costumes to wear.", "Aster has festival costumes to wear.",
                            "Aster has harbour costumes to wear."}) {
        EXPECT_EQ(std::count(shown.begin(), shown.end(), psz), 1) << psz;
    }
    // 7 story and dungeon notices (quests, dungeon, skills, story, pair
    // attacks, cheat, quest reward), 3 costume sets, 18 VS rewards and the
    // tower's reward.
    EXPECT_EQ(shown.size(), 29u) << testing::PrintToString(shown);
    for (const std::string& text : shown) {
        EXPECT_NE(text[0], ' ') << text;
    }
}

// A listed save whose game block cannot be taken (another version) is
// offered with the load question's words, and after the answer the title
// says it could not be loaded, then goes back to the sub-menu.
TEST_F(TitleSceneTest, ASaveThatCannotBeLoadedIsSaid)
{
    auto pData = std::make_unique<GameData>();
    pData->iVersion = DATA_VERSION + 1;
    char szSlot[SAVE_FILE_NAME_CHARS];
    ASSERT_TRUE(GetSaveFileName(0, szSlot, sizeof(szSlot)));
    const std::vector<u8> slot = WriteSaveSlotFile(*pData, "other version");
    std::ofstream(m_sRoot + "/" + szSlot, std::ios::binary)
        .write(reinterpret_cast<const char*>(slot.data()), std::streamsize(slot.size()));
    ASSERT_GE(ReachPressStart(), 0);
    ASSERT_TRUE(OpenMenu());
    CTitleBaseJntUi& menu = GetTitleScreen().GetMenu();
    Tap(plat::KEY_K);
    ASSERT_TRUE(RunUntil([&] { return menu.GetSubMenu().IsChoosing(); }, 300));
    ASSERT_EQ(menu.GetSubMenu().GetChoice(), 1) << "a slot file exists: continue";
    Tap(plat::KEY_K);
    ASSERT_TRUE(RunUntil([&] { return menu.GetSubState() == TITLE_SUB_CONTINUE; }, 300));
    std::string sQuestion;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 60 && menu.GetSubState() == TITLE_SUB_CONTINUE; ++i) {
        RunUntil([] { return false; }, 20);
        if (MsgBoxGetState() == 3 && sQuestion.empty()) {
            sQuestion = MsgBoxGetText();
        }
        if (menu.GetSubState() == TITLE_SUB_CONTINUE) {
            Tap(plat::KEY_K);
        }
    }
    const std::string sErrors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sQuestion, GetHelpText("SAVE_LOAD", 0));
    ASSERT_EQ(menu.GetSubState(), TITLE_SUB_LOAD_FAILED);
    EXPECT_NE(sErrors.find("zavd_00.dat could not be read"), std::string::npos) << sErrors;
    ASSERT_TRUE(RunUntil([] { return MsgBoxGetState() == 3; }, 300));
    EXPECT_STREQ(MsgBoxGetText(), GetHelpText("LOAD_FAILED", 0));
    Tap(plat::KEY_K);
    ASSERT_TRUE(RunUntil([&] { return menu.GetSubState() == TITLE_SUB_NEW_GAME; }, 300))
        << "sub " << menu.GetSubState();
    EXPECT_EQ(GetCurrentScene(), SCENE_TITLE);
}

TEST_F(TitleSceneTest, ConfigurationOpensFromTheMenuAndSavesAKeptChange)
{
    ASSERT_GE(ReachPressStart(), 0);
    ASSERT_TRUE(OpenMenu());
    CTitleBaseJntUi& menu = GetTitleScreen().GetMenu();
    for (int i = 0; i < 6 && menu.GetCursor() != TITLE_ENTRY_CONFIG; ++i) {
        Tap(plat::KEY_DOWN);
    }
    ASSERT_EQ(menu.GetCursor(), TITLE_ENTRY_CONFIG);
    Tap(plat::KEY_K);
    CConfigUiRoot& root = *GetConfigUiRoot();
    ASSERT_TRUE(RunUntil([&] { return root.IsActive() && root.GetSoundPage().IsLooping(); }, 300))
        << "the demo package is bound: the screen stays up";
    EXPECT_EQ(menu.GetSubState(), TITLE_SUB_CONFIG);
    const s32 iVolume = GetVolume0();
    Tap(plat::KEY_LEFT);
    EXPECT_EQ(GetVolume0(), iVolume - 1);
    Tap(plat::KEY_L);  // cancel
    EXPECT_EQ(root.GetStep(), CONFIG_STEP_EXIT_QUESTION);
    ASSERT_TRUE(RunUntil([] { return MsgBoxGetState() == MSGBOX_INPUT; }, 300));
    Tap(plat::KEY_K);  // yes
    ASSERT_TRUE(RunUntil([&] { return menu.GetSubState() == TITLE_SUB_LIST && !root.IsActive(); }, 600));
    EXPECT_EQ(GetVolume0(), iVolume - 1) << "kept";
    EXPECT_TRUE(RunUntil([] { return GetSysAutoSave().IsIdle(); }, 600)) << "the save ran";
}

TEST_F(TitleSceneTest, QuestBoardStartsTheActionStage)
{
    ASSERT_GE(ReachPressStart(), 0);
    // The party loading screen held the close up to the last load step;
    // decide left it for play.
    ASSERT_EQ(EnterStagePlay(), "");
    std::vector<std::string> expected;
    for (s32 i = 0; i < STAGE_LOAD_STEPS; ++i) {
        expected.push_back("stage load " + std::to_string(i));
    }
    EXPECT_EQ(progtest::LogWith("stage load "), expected);
    EXPECT_EQ(GetCameraMgr(), &GetActStage().m_cCameraMgr);
    // The demo quest's stage file names the demo field and carries events and an enemy scene.
    EXPECT_EQ(GetStageFieldKey(), CalcNameHash("demo"));
    EXPECT_GT(GetActStage().m_cScenePack.GetEventSize(), 0);
    EXPECT_EQ(GetActStage().m_cSceneCtrl.GetCount(), 1);
    // The party leader plays: active, out of event mode, and the pad
    // brain turns a held stick into a move request that takes it out of
    // standing (walk or dash).
    CCharacter* pLeader = GetLeaderCharacter();
    ASSERT_NE(pLeader, nullptr);
    EXPECT_TRUE(pLeader->IsActive());
    EXPECT_FALSE(pLeader->IsEventDriven());
    EXPECT_EQ(GetPadBrain()->GetChara(), pLeader);
    ASSERT_TRUE(RunUntil([&] { return pLeader->GetActionCat() == 0; }, 300)) << "action " << pLeader->GetActionCat();
    // The stage registered its characters with the 3-D model effects and
    // built the leader's one effect; nothing plays yet.
    EXPECT_EQ(GetEff3DCtrl()->GetEffectsBuilt(), 1);
    EXPECT_FALSE(GetEff3DCtrl()->GetEffect(0)->TestBit(EFF3D_PLAYING));
    EXPECT_EQ(LastFrameDraws(DEMO_CHARA_EFFECT_VERTICES), 0);
    // The leader is built with model rows from its packs: the costume's
    // body, the head, the weapon; the stage's draw passes send their meshes
    // to the device, one each for the leader and its partner.
    CModelInst* pBody = pLeader->GetModelInst(pLeader->GetBodyRow(), -1);
    ASSERT_NE(pBody, nullptr) << "body row " << pLeader->GetBodyRow();
    ASSERT_NE(pBody->GetModel(), nullptr);
    EXPECT_EQ(pBody->GetModel()->GetVertexCount(), u32(DEMO_CHARA_BODY_VERTICES));
    ASSERT_NE(pLeader->GetModelInst(CHARA_ROW_HEAD, -1), nullptr);
    EXPECT_TRUE(RunUntil([&] { return LastFrameDraws(DEMO_CHARA_BODY_VERTICES) == 2; }, 120));
    EXPECT_EQ(LastFrameDraws(DEMO_CHARA_HEAD_VERTICES), 2);
    EXPECT_EQ(LastFrameDraws(DEMO_CHARA_WEAPON_VERTICES), 2);
    // Standing plays the looping stand motion, which advances every frame.
    EXPECT_EQ(BodyMotionFrames(pLeader), DEMO_STAND_FRAMES);
    const f32 fStandFrame = pBody->GetMotionFrame(0);
    Passes(3);
    EXPECT_NE(pBody->GetMotionFrame(0), fStandFrame) << "the stand motion plays";
    EXPECT_TRUE(pBody->IsLooping(0));
    const Vector4 start = *pLeader->GetPosition();
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_W});
    // The stage may hold the party still while its start is announced.
    const bool bMoving = RunUntil([&] { return pLeader->GetActionCat() == 1 || pLeader->GetActionCat() == 2; }, 600);
    // Walking carries the leader across the ground.
    const auto moved = [&] {
        const Vector4& p = *pLeader->GetPosition();
        return (p.x - start.x) * (p.x - start.x) + (p.z - start.z) * (p.z - start.z);
    };
    // Walking or dashing plays that action's motion on the body, and the
    // motion's event starts the leader's 3-D model effect, drawn in the
    // stage's scene pass.
    const s32 nMoveFrames = BodyMotionFrames(pLeader);
    EXPECT_TRUE(nMoveFrames == DEMO_WALK_FRAMES || nMoveFrames == DEMO_DASH_FRAMES) << nMoveFrames;
    CEffect3D_New* pDust = GetEff3DCtrl()->GetEffect(0);
    EXPECT_TRUE(RunUntil([&] { return pDust->TestBit(EFF3D_PLAYING); }, 10));
    EXPECT_TRUE(RunUntil([&] { return LastFrameDraws(DEMO_CHARA_EFFECT_VERTICES) == 1; }, 10));
    // Its material animation runs with it.
    CModelInst* pDustInst = pDust->GetModelInst(0, -1);
    ASSERT_NE(pDustInst, nullptr);
    EXPECT_NE(pDustInst->GetMatAnim().GetRecord(0), nullptr);
    EXPECT_GT(pDustInst->GetMatAnim().GetFrame(0), 0.0f);
    const bool bAway = bMoving && RunUntil([&] { return moved() > 100.0f; }, 120);
    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_W});
    EXPECT_TRUE(bMoving) << "action " << pLeader->GetActionCat() << " mode " << pLeader->GetActionMode();
    EXPECT_TRUE(bAway) << "moved " << std::sqrt(moved()) << " walk " << pLeader->Core().vWalkVel.z;
    // Let go, it stands again.
    EXPECT_TRUE(RunUntil([&] { return pLeader->GetActionCat() == 0; }, 300)) << "action " << pLeader->GetActionCat();
    EXPECT_TRUE(RunUntil([&] { return BodyMotionFrames(pLeader) == DEMO_STAND_FRAMES; }, 60));
    // The demo stage's group scene (the leader stands in its area) spawns
    // its first enemy kind from the loaded packs: live, built with its own body
    // and drawn by the stage.
    CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
    ASSERT_TRUE(RunUntil([&] { return enemies.CountLiving() >= 1; }, 600))
        << "scene spawning " << GetActStage().m_cSceneCtrl.GetScene(0)->IsSpawning();
    CCharacter* pEnemy = enemies.GetSlot(0)->GetCharacter();
    ASSERT_NE(pEnemy, nullptr);
    EXPECT_EQ(pEnemy->GetCharaName(), CalcNameHash(DEMO_BRUTE_KEY));
    CModelInst* pEnemyBody = pEnemy->GetModelInst(pEnemy->GetBodyRow(), -1);
    ASSERT_NE(pEnemyBody, nullptr);
    ASSERT_NE(pEnemyBody->GetModel(), nullptr);
    EXPECT_EQ(pEnemyBody->GetModel()->GetVertexCount(), u32(DEMO_ENEMY_BODY_VERTICES));
    EXPECT_GT(BodyMotionFrames(pEnemy), 0);
    EXPECT_TRUE(RunUntil([&] { return LastFrameDraws(DEMO_ENEMY_BODY_VERTICES) >= 1; }, 120))
        << "enemy drawable " << pEnemy->IsDrawable();
}

namespace {

// Effect ids the layer has records for (every effect of the loaded packs).
std::set<u32> RegisteredEffects()
{
    std::set<u32> ids;
    for (s32 i = 0; i < 2048; ++i) {
        const EffectRecord* r = EffectGetRecord(i);
        if (r != nullptr && r->bUsed != 0 && r->pInstance != nullptr) ids.insert(r->uEffectId);
    }
    return ids;
}

// The effect renderer's draws of a frame, one line each: primitive, count,
// program family and blend. Objects are named by role, never by serial.
std::string EffectDrawLog(const plat::FrameRecord& f)
{
    // Bank programs by their position in the bank (the tag comment after the version token).
    std::map<u32, std::string> bank;
    const auto position = [](auto* pShader) {
        u32 uSize = 0;
        pShader->GetFunction(nullptr, &uSize);
        std::vector<u32> tokens(uSize / 4);
        pShader->GetFunction(tokens.data(), &uSize);
        return tokens.size() > 4 ? std::to_string(tokens[4]) : std::string("?");
    };
    if (Bm3Renderer* r = Bm3Global().pRenderer) {
        for (Bm3ListNode* p = r->programs.pNext; p != &r->programs; p = p->pNext) {
            const auto* q = reinterpret_cast<const Bm3ShaderProgram*>(p);
            if (q->pVertexShader != nullptr && q->pPixelShader != nullptr) {
                bank[q->pVertexShader->GetSerial()] = "bank vs " + position(q->pVertexShader) + " ps " +
                                                      position(q->pPixelShader);
            }
        }
    }
    const Bm3GpuKit* k = Bm3GetGpuKit();
    const u32 uPoint = k->pPointVS != nullptr ? k->pPointVS->GetSerial() : 0;
    const u32 uDraw = k->pDrawVS != nullptr ? k->pDrawVS->GetSerial() : 0;
    std::ostringstream out;
    for (const plat::DrawRecord& d : f.draws) {
        std::string psz;
        if (d.uVertexShader != 0 && d.uVertexShader == uPoint) {
            psz = d.auRenderTargets[1] != 0 ? "gpu-state" : "gpu-point";
        } else if (d.uVertexShader != 0 && d.uVertexShader == uDraw) {
            psz = "gpu-draw";
        } else if (bank.count(d.uVertexShader) != 0) {
            psz = bank[d.uVertexShader];
        }
        if (psz.empty()) continue;
        out << psz << " prim " << d.ePrimitive << " count " << d.uPrimitiveCount << " ok " << d.Ok() << " blend "
            << d.RenderState(plat::RS_ALPHA_BLEND_ENABLE) << ' ' << d.RenderState(plat::RS_SRC_BLEND) << ' '
            << d.RenderState(plat::RS_DEST_BLEND) << '\n';
    }
    return out.str();
}

// The act pack the stage loads, with effects at the ids the stage itself
// plays: the demo set's effects, the GPU burst also as the stage-start
// flash and the sprite burst also as an enemy's fall.
constexpr u32 kStageStartEffect = 72;
constexpr u32 kEnemyFallEffect = ENEMY_FALL_EFFECT;

bool WriteStageEffectPack(const std::string& sRoot)
{
    EffectPackDesc pack;
    pack.effects.push_back({"  1 3D  4", WriteBm3File(DemoActSpriteEffect()), ""});
    pack.effects.push_back({"  2 3D  4", WriteBm3File(DemoActPointEffect()), ""});
    pack.effects.push_back({" 51 3D  1", WriteBm3File(DemoActGpuEffect()), ""});
    pack.effects.push_back({" 89 3D  2", WriteBm3File(DemoActGuardEffect()), ""});
    pack.effects.push_back({" 72 3D  1", WriteBm3File(DemoActGpuEffect()), ""});
    // The fall's burst lasts ten seconds: the fight goes on while it plays.
    Bm3FileDesc fall = DemoActSpriteEffect();
    SetDemoBurst(&fall, DEMO_ACT_BURST, 600);
    pack.effects.push_back({" 40 3D  4", WriteBm3File(fall), ""});
    pack.textureNames = {"spark"};
    std::vector<u8> pixels(8 * 8 * 4, 255);
    pack.textureImages = {WritePng(8, 8, 4, pixels)};
    std::ofstream out(sRoot + "/" + DEMO_ACT_PACK, std::ios::binary);
    const std::vector<u8> bytes = WriteEffectPack(pack);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out.good();
}

}  // namespace

TEST_F(TitleSceneTest, TheActionStagePlaysTheDemoEffects)
{
    ASSERT_TRUE(WriteStageEffectPack(m_sRoot));
    ASSERT_TRUE(ReachStagePlay()) << "child step " << GetActStage().m_nChildState << " load step "
                                  << GetStageLoadStep();
    CBm3Ctrl* pBank = GetBm3Ctrl();
    ASSERT_TRUE(pBank->IsReady());
    // The stage requested "act" and registered its effects with the layer.
    const std::set<u32> ids = RegisteredEffects();
    for (u32 id : {DEMO_ACT_GPU_EFFECT, DEMO_ACT_GUARD_EFFECT, kStageStartEffect, kEnemyFallEffect}) {
        EXPECT_EQ(ids.count(id), 1u) << "effect " << id;
    }
    // The stage's start plays its flash through the bank: the GPU burst.
    CActStage& stage = GetActStage();
    ASSERT_TRUE(RunUntil([&] { return pBank->IsEffectActive(kStageStartEffect); }, 600))
        << "mode " << stage.m_nMode << " step " << stage.m_nModeStep;
    std::vector<s32> handles;
    for (EffectRecord* r = EffectGetActiveHead(); r != nullptr; r = r->pNext) {
        if (r->uEffectId == kStageStartEffect) handles.push_back(r->iIndex);
    }
    ASSERT_EQ(handles.size(), 1u);
    // The GPU burst's state passes run in the frames that follow an update
    // (how many updates a drawn frame follows depends on the pacing); the
    // golden log holds the draws every frame makes.
    bool bStatePass = false;
    plat::FrameRecord frame;
    for (int i = 0; i < 8; ++i) {
        RunFramePass();
        ASSERT_TRUE(Device()->GetFrame(1, &frame));
        bStatePass = bStatePass || EffectDrawLog(frame).find("gpu-state prim 1 count 64 ok 1") != std::string::npos;
    }
    EXPECT_TRUE(bStatePass);
    for (s32 h : handles) EXPECT_FALSE(pBank->IsEnded(h)) << h;
    EXPECT_GT(Bm3Global().stats.uGpuParticles, 0u) << "the GPU burst drew";
    std::string sLog;
    std::istringstream lines(EffectDrawLog(frame));
    for (std::string sLine; std::getline(lines, sLine);) {
        if (sLine.rfind("gpu-state", 0) != 0) sLog += sLine + '\n';
    }
    EXPECT_NE(sLog.find("gpu-draw prim 1 count 64 ok 1"), std::string::npos) << sLog;
    EXPECT_TRUE(golden::Matches("tests/app/game/golden/act_effects.txt", sLog));

    // A device loss and reset in the middle rebuild the instance in its record: it still plays.
    pBank->OnDeviceLost();
    pBank->OnDeviceReset();
    for (s32 h : handles) {
        const EffectRecord* r = EffectGetRecord(h);
        EXPECT_NE(r->pInstance, nullptr);
        EXPECT_EQ(r->bPlaying, 1) << h;
        EXPECT_FALSE(pBank->IsEnded(h));
    }
    // The rebuilt GPU burst starts again with its initial pass (a point pass into its state targets).
    bool bRestarted = false;
    for (int i = 0; i < 4 && !bRestarted; ++i) {
        RunFramePass();
        ASSERT_TRUE(Device()->GetFrame(1, &frame));
        bRestarted = EffectDrawLog(frame).find("gpu-state") != std::string::npos;
    }
    EXPECT_TRUE(bRestarted) << "the GPU burst started again";

    // The leader's attacks bring the first enemy down; once it has faded
    // out, the enemy plays its fall effect.
    ASSERT_GE(AttackKey(), 0);
    ASSERT_GE(LockOnKey(), 0);
    CStoryPlayable* pPlayer = dynamic_cast<CStoryPlayable*>(GetLeaderCharacter());
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_TRUE(RunUntil([&] { return stage.m_cEnemyMgr.CountLiving() >= 1; }, 600));
    CCharacter* pEnemy = stage.m_cEnemyMgr.GetSlot(0)->GetCharacter();
    ASSERT_NE(pEnemy, nullptr);
    EXPECT_FALSE(pBank->IsEffectActive(kEnemyFallEffect));
    const int iEnd = m_iPasses + kFightPasses;
    for (int i = 0; i < 120 && !pEnemy->IsDead() && m_iPasses < iEnd; ++i) {
        WalkTo(pPlayer, pEnemy);
        PressAttack();
        RunUntil([] { return false; }, 6);
    }
    ASSERT_TRUE(pEnemy->IsDead()) << "HP " << pEnemy->GetHp();
    EXPECT_TRUE(RunUntil([&] { return pBank->IsEffectActive(kEnemyFallEffect); }, 600)) << "the fall effect played";
}

// The demo's town event through the booted game's own tables: the world map
// enables a city on its list (with its NEW mark) while the city has a town
// event due. The capital's is due once the story's first quest is cleared,
// in that city alone, and no longer once its scene has started (the scene
// sets the label's flag); the other cities have none.
TEST_F(TitleSceneTest, TheCapitalsTownEventIsDueAfterTheFirstQuestUntilItsSceneIsSeen)
{
    ASSERT_GE(ReachPressStart(), 0);
    struct Case {
        const char* pszWhat;
        bool bQuestCleared;
        bool bSceneSeen;
        bool bCapitalDue;
    };
    const Case aCases[] = {{"a new game", false, false, false},
                           {"the first quest cleared", true, false, true},
                           {"the scene seen", true, true, false},
                           {"the scene seen before the quest", false, true, false}};
    for (const Case& c : aCases) {
        SetFlag("q1_00", c.bQuestCleared ? 1 : 0);
        SetFlag(DEMO_CITY_LABEL, c.bSceneSeen ? 1 : 0);
        ASSERT_EQ(GetFlag("q1_00"), c.bQuestCleared) << c.pszWhat;
        ASSERT_EQ(GetFlag(DEMO_CITY_LABEL), c.bSceneSeen) << c.pszWhat << ": the seen flag is kept";
        for (s32 iCity = 0; iCity < 4; ++iCity) {
            EXPECT_EQ(HasCityEvent(iCity), c.bCapitalDue && iCity == DEMO_CITY_ID) << c.pszWhat << ", city " << iCity;
            EXPECT_EQ(GetFlagValue("City_Id"), iCity) << "the city asked about is kept for the story";
        }
    }
    // The story plays the event it picks for the chosen city: the capital's
    // scene, in the main script (file 0) where its label is.
    SetFlag("q1_00", 1);
    SetFlag(DEMO_CITY_LABEL, 0);
    SetFlag("City_Id", DEMO_CITY_ID);
    EventTimingMask mask;
    ClearEventTimingMask(&mask);
    SetEventTimingBit(&mask, EVENT_TIMING_CITY);
    const EventData* pEvent = PickEvent(mask);
    ASSERT_NE(pEvent, nullptr);
    EXPECT_EQ(std::string(pEvent->szName, strnlen(pEvent->szName, sizeof(pEvent->szName))), DEMO_CITY_LABEL);
    EXPECT_EQ(pEvent->iScriptFile, 0);
}
