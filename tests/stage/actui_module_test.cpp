// The in-stage display module: what each mode draws, the bind order, the
// map-point list and the status records under concurrent writers.
#include <thread>

#include "stage/actui_fixture.h"
#include "stage/actui_pause.h"
#include "data/game_text.h"
#include "tools/text_table_writer.h"
#include "ui/common_widgets.h"

using namespace ActUiCtrl;

namespace {

// Everything of the play elements visible: counters, gauges, a damage number
// (the game camera's matrices are the identity until a camera exists).
void FillPlayScreen()
{
    // Its address serves as the owner of the damage number; being static, it stays valid after
    // this function returns.
    static const int s_owner = 0;
    // With identity matrices these are already clip coordinates, and 0.1, 0.1, 0.5 with w = 1 lies
    // inside the view.
    AddDamageNumber(Vector4(0.1f, 0.1f, 0.5f, 1.0f), 123, 0, &s_owner);
    SetComboHits(12);
    SetComboDamage(3456);
    SetPartyCounter(7);
    // The number has to survive these twenty updates, since the hidden-mode test still expects one
    // active afterwards.
    for (s32 i = 0; i < 20; ++i) {
        Update();
    }
}

}  // namespace

TEST_F(ActUiTest, HiddenModeDrawsNothingAndContinueModeOnlyThePrompt)
{
    Start();
    SetPartyStatus(0, Status(0, 500, 1000, 2500));
    SetPartyStatus(1, Status(1, 800, 1000, 1000));
    EnterPlay();
    FillPlayScreen();
    // Draws() returns the records from the start of the test, so this index marks where the play
    // frame begins.
    const size_t uStart = DrawCount();
    const size_t uPlay = DrawsOfOneFrame();
    EXPECT_GT(uPlay, 20u) << "counters, gauge window and skill hint draw in play";
    EXPECT_EQ(GetDamageNumbers().CountActive(), 1);
    const std::vector<plat::DrawRecord> play = Draws();
    for (size_t i = uStart; i < play.size(); ++i) {
        // pszError may be null, and streaming a null string is not allowed, hence the fallback to
        // an empty one.
        EXPECT_TRUE(play[i].Ok()) << "draw " << i - uStart << ": " << (play[i].pszError ? play[i].pszError : "");
    }

    Hide();
    EXPECT_EQ(DrawsOfOneFrame(), 0u) << "mode 8 draws nothing at all";

    OpenContinue();
    const size_t uBefore = DrawCount();
    ActUiCtrl::Draw();
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(DrawCount() - uBefore, 3u) << "the plate and the two choices only";
    // Comparing texture serials shows that the three draws are the prompt's own: a play element
    // slipping in would bring another texture even if the count still matched.
    const u32 uPrompt = Serial(CatFindTexture(GetActionPack(), "PAUSE_UI_CONTI", 0)->GetEntry(0)->GetTexture());
    for (size_t i = uBefore; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].Texture(0), uPrompt);
    }
}

TEST_F(ActUiTest, TakeoverModesSkipPlayElementsAndDecidedDrawsThem)
{
    Start();
    SetPartyStatus(0, Status(0, 500, 1000, 2500));
    EnterPlay();
    FillPlayScreen();
    ASSERT_GT(DrawsOfOneFrame(), 20u);
    struct Case {
        void (*enter)();
        bool bPlayElements;
    };
    // The cases run in sequence on one module without a new Start. The last two therefore also
    // show that the counters and gauges come back after the three modes that hid them.
    const Case cases[] = {
        {[] { EnterViewer(); }, false},  {[] { EnterCutIn(); }, false}, {[] { StartResult(); }, false},
        {[] { ResetForRetry(); }, true}, {[] { OpenPause(); }, true},
    };
    for (const Case& c : cases) {
        c.enter();
        const size_t n = DrawsOfOneFrame();
        if (c.bPlayElements) {
            // The count is a loose lower bound that tells the play elements from a few stray
            // draws; it is not an exact figure.
            EXPECT_GT(n, 20u) << "mode " << GetMode();
        } else {
            EXPECT_EQ(n, 0u) << "mode " << GetMode();
        }
    }
}

// The viewer shows the stage and nothing of the play screen; the help bar
// says how to look round and how to leave.
TEST_F(ActUiTest, TheViewerOpensItsHelpBarWithHowToLookAndHowToLeave)
{
    struct Links : CGameTextLinks {
        ByteView FindTextFile(const char* pszName) override
        {
            return std::string(pszName) == "HELP" ? ByteView(help.data(), help.size()) : ByteView();
        }
        void* AllocTextCopy(size_t uSize) override
        {
            // Each copy is a vector of its own. When the outer list grows, the inner vectors are
            // moved and keep their storage, so pointers handed out earlier remain valid.
            copies.emplace_back(uSize);
            return copies.back().data();
        }
        std::vector<u8> help;
        std::vector<std::vector<u8>> copies;
    } links;
    links.help = WriteTextTable({TextEntry("PAUSE_VIEW", "view heading"), TextEntry("PAUSE_VIEW", "view keys"),
                                 TextEntry("PAUSE_TOP", "paused")});
    // The links must be in place before the texts are initialised and bound, because the HELP
    // table is fetched through them.
    SetGameTextLinks(&links);
    InitGameTexts();
    BindGameTextTables();
    Start();
    // The pause is opened first so that ReturnFromViewer has a pause to go back to.
    OpenPause();
    EnterViewer();
    const CHelpWinUi& help = GetHelpWinUi();
    ASSERT_NE(help.GetLine(0).pszText, nullptr);
    ASSERT_NE(help.GetLine(1).pszText, nullptr);
    EXPECT_EQ(std::string(help.GetLine(0).pszText), "view heading");
    EXPECT_EQ(std::string(help.GetLine(1).pszText), "view keys");
    ReturnFromViewer();
    EXPECT_EQ(GetMode(), ACTUI_MODE_PAUSE);
    // The texts go before the links: their storage belongs to the local links object, which ends
    // with this test.
    ReleaseGameTexts();
    SetGameTextLinks(nullptr);
}

TEST_F(ActUiTest, PauseAndContinueDecideIntoModeSeven)
{
    Start();
    OpenPause();
    EXPECT_FALSE(IsPauseClosed());
    Update();
    EXPECT_EQ(GetMode(), ACTUI_MODE_PAUSE);
    // Update polls the peer, so the mode changes on the next Update and not when the flag is set.
    m_peers.bPauseDecided = true;
    Update();
    EXPECT_EQ(GetMode(), ACTUI_MODE_DECIDED);
    EXPECT_TRUE(IsPauseClosed());

    OpenContinue();
    // The continue prompt is decided by the pad, not by the peer. The trigger stays set until
    // TearDown clears the pad, so one Update is enough.
    GetCurrentPadInput()->uTrigger = PAD_DECIDE;
    Update();
    EXPECT_EQ(GetMode(), ACTUI_MODE_DECIDED);
    EXPECT_TRUE(IsContinueDecided());
    EXPECT_FALSE(IsContinueDeclined());
}

TEST_F(ActUiTest, MissingActionTextureEndsTheBindOrder)
{
    // "ACTION_UI" 0..4 only: the meter binds, then the SP lit layer (8) is
    // the first missing one of the order; the damage digits (2), the skill
    // window (5 missing) and the counters after it stay unbound.
    Start(2, 5);
    EXPECT_NE(GetActionTexture(ACTION_TEX_METER), nullptr);
    EXPECT_EQ(GetActionTexture(ACTION_TEX_SP_LIT), nullptr);
    EXPECT_EQ(GetActionTexture(ACTION_TEX_DAMAGE_DIGITS), nullptr);
    EXPECT_EQ(GetActionTexture(ACTION_TEX_SKILL_WINDOW), nullptr);
    EXPECT_EQ(GetActionTexture(ACTION_TEX_PARTY_COUNTER), nullptr);
    EXPECT_EQ(GetSkillWindow().GetSet().GetTextureSet(), nullptr);
    // Taken before Term so that the full bind below has a count to be compared with.
    const s32 nCut = GetBoundItemCount();
    Term();
    Start();
    EXPECT_GT(GetBoundItemCount(), nCut);
    for (s32 n = 0; n < ACTION_TEX_COUNT; ++n) {
        EXPECT_NE(GetActionTexture(n), nullptr) << n;
    }
    EXPECT_NE(GetSkillWindow().GetSet().GetTextureSet(), nullptr);
}

TEST_F(ActUiTest, MapPointListHolds128AFrame)
{
    // Adds 129 points with x = i and z = -i. The last one kept must then read 127 and -127, which
    // shows that the overflowing point is dropped instead of replacing an older one.
    for (s32 i = 0; i < MAP_POINT_MAX + 1; ++i) {
        AddMapPoint(2, Vector4(f32(i), 0.0f, f32(-i), 1.0f));
    }
    EXPECT_EQ(GetMapPointCount(), MAP_POINT_MAX) << "the 129th point is dropped";
    MapPoint last = {};
    ASSERT_TRUE(GetMapPoint(MAP_POINT_MAX - 1, &last));
    EXPECT_EQ(last.fX, 127.0f);
    EXPECT_EQ(last.fZ, -127.0f);
    EXPECT_FALSE(GetMapPoint(MAP_POINT_MAX, &last));
    ClearMapPoints();
    EXPECT_EQ(GetMapPointCount(), 0) << "empty again the next frame";
    AddMapPoint(3, Vector4(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(GetMapPointCount(), 1);
}

TEST_F(ActUiTest, PartyStatusAnswersOnlySlotsZeroAndOne)
{
    SetPartyStatus(0, Status(0, 10, 20));
    // Writes outside the two slots are ignored, and reads outside them give a zeroed record, so
    // none of the 99s may come back.
    SetPartyStatus(2, Status(1, 99, 99));
    SetPartyStatus(-1, Status(1, 99, 99));
    EXPECT_EQ(GetPartyStatus(0).iHp, 10);
    EXPECT_EQ(GetPartyStatus(2).iHp, 0);
    EXPECT_EQ(GetPartyStatus(-1).uNameKey, 0u);
    ClearPartyStatus(0);
    EXPECT_EQ(GetPartyStatus(0).iHp, 0);
    EXPECT_EQ(GetPartyStatus(0).uNameKey, GetCharaKey(0)) << "the name key is not one of the cleared words";
}

TEST_F(ActUiTest, PartyJobAndEnemyLoopWriteAtOnce)
{
    // The party job writes the status records and counters while the enemy
    // loop posts map points and damage numbers.
    Start();
    std::thread party([] {
        // i & 1 alternates between the two slots. Only this thread sets the combo hits, so after
        // the join the value must be that of the last pass, 1999.
        for (s32 i = 0; i < 2000; ++i) {
            SetPartyStatus(i & 1, Status(i & 1, i, 2000));
            SetComboHits(i);
            SetLeaderIndex(0);
            AddMapPoint(0, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        }
    });
    std::thread enemies([] {
        // Four owners used in turn through i & 3. The 2000 numbers may leave at most one waiting
        // request per owner, which is the limit of 4 checked at the end.
        const int owners[4] = {};
        for (s32 i = 0; i < 2000; ++i) {
            AddMapPoint(5, Vector4(f32(i), 0.0f, 0.0f, 1.0f));
            AddDamageNumber(Vector4(0.0f, 0.0f, 0.0f, 1.0f), i, 0, &owners[i & 3]);
            (void)GetPartyStatus(0);
            // Clears on every 64th pass while the other thread keeps adding. How many points
            // remain depends on the interleaving, so only the upper limit is checked.
            if ((i & 63) == 0) {
                ClearMapPoints();
            }
        }
    });
    party.join();
    enemies.join();
    EXPECT_LE(GetMapPointCount(), MAP_POINT_MAX);
    EXPECT_EQ(GetComboHits(), 1999);
    EXPECT_LE(GetDamageNumbers().GetRequestCount(), 4);
}

TEST_F(ActUiTest, EnemyInfoHiddenDuringTheCutIn)
{
    Start();
    // Two conditions are tested apart: first the flag stays on and only the mode changes, then the
    // mode is play and only the flag changes.
    SetShowEnemyInfo(1);
    EnterPlay();
    EXPECT_TRUE(IsEnemyInfoShown());
    EnterCutIn();
    EXPECT_FALSE(IsEnemyInfoShown());
    EnterPlay();
    SetShowEnemyInfo(0);
    EXPECT_FALSE(IsEnemyInfoShown());
    SetShowEnemyInfo(1);
}

TEST_F(ActUiTest, LoadWithoutThePackageLeavesEveryTextureUnbound)
{
    // Start is left out on purpose, as it would bind a pack by hand; this goes through the
    // module's own Load.
    SetPartyCount(1);
    ActUiCtrl::Init();
    ActUiCtrl::Load();
    // The pack record exists even though nothing was loaded into it, so a non-null pack does not
    // mean its textures are there.
    ASSERT_NE(GetActionPack(), nullptr);
    EXPECT_FALSE(CatIsLoaded(GetActionPack())) << "no \"UI\"/\"ACTION\" entry in the registry";
    ActUiCtrl::Bind();
    EXPECT_EQ(GetActionTexture(ACTION_TEX_METER), nullptr);
    ResetForStage();
    EnterPlay();
    Update();
    ActUiCtrl::Draw();  // nothing bound: nothing to draw with, and no fault
    Term();
    EXPECT_EQ(GetActionPack(), nullptr);
}

TEST_F(ActUiTest, TermLeavesNoScreenHoldingThePacksTextures)
{
    Start();
    EXPECT_NE(GetPauseMenu().GetTexture(), nullptr) << "bound from the pack";
    // TearDown calls Term once more after this, so the second call must find nothing left to
    // release.
    Term();
    EXPECT_EQ(GetPauseMenu().GetTexture(), nullptr) << "the pack is gone: nothing may point into it";
}
