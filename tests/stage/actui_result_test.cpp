// The result screen: the rank table, the experience formula, the state
// machine with scripted decide (count-up skip, the wait after a level-up,
// the heart only for a changed pair rank of two members), the medal list,
// and pictures that are missing or cut short.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actui_screen_fixture.h"
#include "stage/actui_result.h"
#include "tools/act_result_writer.h"

namespace {

using namespace ActUiCtrl;

// The party as the result screen sees it: levels per form, a factor, and
// the grants it was given with the update count at the time.
class FakeParty final : public CResultParty {
public:
    f32 GetFormStat(s32 m, s32 f) override { return afDamage[m][f]; }
    s32 GetFormRecord(s32 m, s32 f) override { return aiCombo[m][f]; }
    s32 GetFormLevel(s32 m, s32 f) override { return aiLevel[m][f]; }
    f32 GetMemberExpRate(s32 m) override { return afRate[m]; }
    void AddMemberExperience(s32 m, s32 iAmount) override
    {
        grants.push_back({m, iAmount, *piUpdates});
        for (s32 f = 0; f < 2; ++f) {
            aiLevel[m][f] += aiRise[m];
        }
    }
    struct Grant {
        s32 iMember;
        s32 iAmount;
        s32 iUpdate;
    };
    f32 afDamage[2][2] = {};
    s32 aiCombo[2][2] = {};
    s32 aiLevel[2][2] = {{5, 5}, {7, 7}};
    s32 aiRise[2] = {};
    f32 afRate[2] = {1.0f, 1.0f};
    std::vector<Grant> grants;
    const s32* piUpdates = nullptr;
};

class ResultScreen : public ActUiScreenTest {
protected:
    void SetUp() override
    {
        ActUiScreenTest::SetUp();
        m_party.piUpdates = &m_iUpdates;
        SetResultParty(&m_party);
        CFnameListWriter list;
        list.Group("UI").Entry({"ACT_RESULT"}, "res/act_result.cat");
        WriteData("res/act_result.cat", WriteUiPackage(ActResultElements()));
        for (const char* pszName : {"num", "banner01", "banner03", "cha01", "cha03"}) {
            list.Entry({"ACT_RESULT", pszName}, std::string("res/") + pszName);
            WriteData(std::string("res/") + pszName, WriteActResultPicture(10, 0x20));
        }
        m_list = list;
    }
    void TearDown() override
    {
        Screen().Release();
        SetResultParty(nullptr);
        ActUiScreenTest::TearDown();
    }
    // Party of one or two (characters 1 and 3), loaded and bound.
    void Prepare(s32 nMembers)
    {
        AddList(m_list);
        SetPartyCount(nMembers);
        SetPartyMember(0, 1, 0);
        if (nMembers > 1) {
            SetPartyMember(1, 3, 0);
        }
        Screen().Init();
        Screen().Load();
        ASSERT_TRUE(PumpLoads());
        Screen().Bind();
    }
    void Frame(u32 uTrigger = 0)
    {
        SetKeys(uTrigger);
        Screen().Update();
        ++m_iUpdates;
        Screen().Draw();
        ClearKeys();
    }
    // Frames until the state is reached (at most 400).
    bool Until(s32 iState)
    {
        for (s32 f = 0; f < 400 && Screen().GetState() != iState; ++f) {
            Frame();
        }
        return Screen().GetState() == iState;
    }
    // From the start to the count-up.
    void RunToCountUp()
    {
        Screen().Start();
        ASSERT_TRUE(Until(RESULT_STATE_TOTALS));
        Frame(PAD_DECIDE);
        ASSERT_TRUE(Until(RESULT_STATE_COUNT_UP));
    }
    static void RaisePairRank()
    {
        const s32 iRank = GetPairRank();
        for (s32 i = 0; i < 100000 && GetPairRank() == iRank; ++i) {
            AddPairValue(1, 3);
        }
    }
    static CResult& Screen() { return GetResult(); }

    FakeParty m_party;
    CFnameListWriter m_list;
    s32 m_iUpdates = 0;
};

// The demo layout's figures keep clear of each other. Font 0 at the points'
// scale draws a line about 20 units high and "+10172" about 75 wide
// (centred); the level's two digits reach 21 units to either side of
// "j_lv_main" and 15 up and down.
TEST(ResultLayout, TheDemoFiguresKeepClearOfEachOther)
{
    const std::vector<UiElementDesc> elements = ActResultElements();
    auto node = [&](const char* pszElement, const std::string& sNode) {
        for (const UiElementDesc& e : elements) {
            for (const UiNodeDesc& n : e.nodes) {
                if (e.name == pszElement && n.name == sNode) {
                    return n;
                }
            }
        }
        ADD_FAILURE() << pszElement << " has no " << sNode;
        return UiNodeDesc{};
    };
    // The totals' column: a line and a gap from one row to the next.
    for (s32 i = 0; i < 4; ++i) {
        char a[16], b[16];
        std::snprintf(a, sizeof(a), "font_%02d", i);
        std::snprintf(b, sizeof(b), "font_%02d", i + 1);
        EXPECT_GE(node("RESULT_WINDOW_A", a).fY - node("RESULT_WINDOW_A", b).fY, 24.0f) << a << " and " << b;
    }
    // The gain beside the level, not over it: apart across, or a line apart.
    const UiNodeDesc gain = node("RESULT_BANNER", "font_00");
    const UiNodeDesc level = node("RESULT_BANNER", "j_lv_main");
    const bool bApartAcross = std::abs(gain.fX - level.fX) >= 37.5f + 21.0f;
    const bool bApartUpDown = std::abs(gain.fY - level.fY) >= 10.0f + 15.0f;
    EXPECT_TRUE(bApartAcross || bApartUpDown) << "gain at (" << gain.fX << ", " << gain.fY << "), level at ("
                                              << level.fX << ", " << level.fY << ")";
}

TEST(ResultRank, TableOfTotals)
{
    struct Case {
        s32 iHits;
        f32 fDamage;
        s32 iVanishes;
        s32 iCombo;
        s32 iRank;
    };
    const Case cases[] = {
        {14, 2500000.0f, 1, 300, 0},  // x = 11 (14 - 2.5 truncated), y = 0
        {31, 0.0f, 0, 0, 2},          // x above 30
        {51, 0.0f, 0, 0, 3},
        {0, 0.0f, 4, 299, 2},         // y = 4
        {0, 0.0f, 4, 300, 1},         // one vanish forgiven per 300
        {0, 9999999.0f, 0, 0, 0},     // no hit and no vanish
        {0, 0.0f, 0, 99999, 0},
        {16, 1500000.0f, 0, 0, 0},    // 16 - 1.5 = 14.5 truncates to 14
        {16, 0.0f, 0, 0, 1},
        {30, 0.0f, 3, 0, 1},
        {30, 0.0f, 6, 0, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcResultRank(c.iHits, c.fDamage, c.iVanishes, c.iCombo), c.iRank)
            << c.iHits << " hits, damage " << c.fDamage << ", " << c.iVanishes << " vanishes, combo " << c.iCombo;
    }
    EXPECT_EQ(CalcResultGain(1, 100000.0f, 120), 7450);
    EXPECT_EQ(CalcResultGain(0, 0.0f, 0), 10000);
    EXPECT_EQ(CalcResultGain(3, 0.0f, 0), 1000);
}

TEST_F(ResultScreen, DecideSkipsTheCountUpAndGainsUseTheFactor)
{
    Prepare(2);
    SetStageHitsTaken(16);  // rank 1
    m_party.afDamage[0][1] = 100000.0f;
    m_party.aiCombo[0][0] = 120;
    m_party.afRate[0] = 0.5f;
    RunToCountUp();
    EXPECT_EQ(Screen().GetRank(), 1);
    EXPECT_EQ(Screen().GetMember(0).aiTarget[0], 3725) << "7450 times the member's factor";
    EXPECT_EQ(Screen().GetMember(1).aiTarget[0], 5000);
    Frame();
    EXPECT_EQ(Screen().GetState(), RESULT_STATE_COUNT_UP) << "the count-up runs on its own";
    EXPECT_TRUE(m_party.grants.empty()) << "nothing granted before state 9";
    Frame(PAD_DECIDE);
    EXPECT_EQ(Screen().GetState(), RESULT_STATE_GRANT);
    EXPECT_FLOAT_EQ(Screen().GetTextAlpha(), 1.0f);
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
    ASSERT_EQ(m_party.grants.size(), 2u);
    EXPECT_EQ(m_party.grants[0].iAmount, 3725);
    EXPECT_EQ(m_party.grants[1].iAmount, 5000);
    EXPECT_EQ(m_party.grants[1].iUpdate, m_party.grants[0].iUpdate + 1) << "no level-up: no wait";
}

TEST_F(ResultScreen, SecondGrantWaitsTenUpdatesAfterALevelUp)
{
    Prepare(2);
    m_party.aiRise[0] = 1;
    RunToCountUp();
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
    ASSERT_EQ(m_party.grants.size(), 2u);
    EXPECT_EQ(m_party.grants[1].iUpdate - m_party.grants[0].iUpdate, 11) << "ten updates without a grant between";
    EXPECT_TRUE(Screen().IsLevelUpSeen());
    EXPECT_EQ(Screen().GetMember(0).aiLevelShown[0], 6);
    EXPECT_EQ(Screen().GetMember(0).aiLevelShown[1], 6);
    EXPECT_EQ(Screen().GetMember(1).aiLevelShown[0], 7);
}

TEST_F(ResultScreen, HeartOnlyWhenTwoMembersChangedTheirPairRank)
{
    // Unchanged pair rank: straight to state 12, which waits for decide.
    Prepare(2);
    RunToCountUp();
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
    for (s32 f = 0; f < 5; ++f) {
        Frame();
    }
    EXPECT_EQ(Screen().GetState(), RESULT_STATE_WAIT_END);
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_DONE));
    EXPECT_TRUE(Screen().IsFinished());
    EXPECT_FALSE(Screen().AreLayoutsVisible());
    EXPECT_EQ(Screen().GetHeartState(), 0);

    // A risen pair rank: decide in state 10 plays the heart to its end.
    Screen().Release();
    m_party.grants.clear();
    Prepare(2);
    SetStageHitsTaken(31);  // rank 2: the rank picture is swapped in
    const s32 iStartPair = GetPairRank();
    RaisePairRank();
    CTexture* pHeartSet = Screen().GetHeartLily().GetInstance(0)->GetTexture();
    CTexture* pRankSet = Screen().GetPlayer(2).GetInstance(0)->GetTexture();
    ASSERT_NE(pHeartSet, nullptr);
    ASSERT_NE(pRankSet, nullptr);
    TextureEntry* pHeartOwn = pHeartSet->GetEntry(5);
    TextureEntry* pNewPairPicture = pHeartSet->GetEntry(GetPairRank() + 5);
    TextureEntry* pRankOwn = pRankSet->GetEntry(2);
    TextureEntry* pRankPicture = pRankSet->GetEntry(4);
    RunToCountUp();
    EXPECT_EQ(pRankSet->GetEntry(2), pRankPicture) << "rank 2's picture shows";
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_HEART_ASK));
    EXPECT_EQ(Screen().GetStartPairRank(), iStartPair);
    Frame(PAD_DECIDE);
    EXPECT_EQ(Screen().GetState(), RESULT_STATE_HEART);
    for (s32 f = 0; f < 400 && Screen().GetHeartState() < 2; ++f) {
        Frame();
    }
    EXPECT_EQ(pHeartSet->GetEntry(5), pNewPairPicture) << "the new pair rank's picture shows";
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
    EXPECT_EQ(Screen().GetHeartState(), 4);
    EXPECT_TRUE(Screen().IsHeartFinished());
    EXPECT_EQ(pHeartSet->GetEntry(5), pHeartOwn) << "the heart's entries are put back";
    EXPECT_EQ(Screen().GetHeartLily().GetFollowWord(3), 4u) << "clip 3 is followed by clip 4";
    ASSERT_TRUE(Until(RESULT_STATE_DONE)) << "the finished heart leaves without decide";
    EXPECT_EQ(pRankSet->GetEntry(2), pRankOwn) << "the rank picture is put back at the end";

    // One member: no heart whatever the pair rank does.
    Screen().Release();
    Prepare(1);
    RaisePairRank();
    RunToCountUp();
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
    EXPECT_EQ(Screen().GetHeartState(), 0);
    EXPECT_FALSE(Screen().GetHeartLily().IsBound());
    EXPECT_EQ(Screen().GetMember(1).iId, -1);
}

TEST_F(ResultScreen, MedalListShowsAtMostSixChangedMedals)
{
    SetMedalCount(2, 5);
    Prepare(1);
    for (s32 i : {0, 2, 4, 6, 8, 10, 12, 14}) {
        SetMedalCount(i, 7);
    }
    Screen().Start();
    EXPECT_EQ(Screen().GetChangedMedalCount(), 8);
    EXPECT_EQ(Screen().GetMedalGain(2), 2);
    EXPECT_EQ(Screen().GetMedalGain(1), -1);
    const s32 aiRows[6] = {0, 2, 4, 6, 8, 10};
    for (s32 k = 0; k < 6; ++k) {
        EXPECT_EQ(Screen().GetMedalRow(k), aiRows[k]) << "row " << k;
    }
    EXPECT_EQ(Screen().GetMedalRow(6), -1);
    ASSERT_TRUE(Until(RESULT_STATE_TOTALS));
    for (s32 f = 0; f < 60 && Screen().GetTextAlpha() < 1.0f; ++f) {
        EXPECT_EQ(Screen().GetPainter(), RESULT_PAINT_ROLLING);
        Frame();
    }
    EXPECT_EQ(Screen().GetPainter(), RESULT_PAINT_TOTALS) << "the totals once the text has faded in";
}

TEST_F(ResultScreen, MissingOrCutPicturesLeaveTheirTexturesEmpty)
{
    // "num" cut short, member 1's banner missing from the registry.
    CFnameListWriter list;
    list.Group("UI").Entry({"ACT_RESULT"}, "res/act_result.cat");
    WriteData("res/act_result.cat", WriteUiPackage(ActResultElements()));
    std::vector<u8> num = WriteActResultPicture(10, 0x20);
    num.resize(num.size() / 2);
    WriteData("res/num", num);
    WriteData("res/banner01", WriteActResultPicture(2, 0x20));
    list.Entry({"ACT_RESULT", "num"}, "res/num").Entry({"ACT_RESULT", "banner01"}, "res/banner01");
    m_list = list;
    Prepare(2);
    EXPECT_EQ(Screen().GetNumTexture().GetCount(), 0);
    EXPECT_EQ(Screen().GetBannerTexture(1).GetCount(), 0);
    EXPECT_EQ(Screen().GetHeartPicture(0).GetCount(), 0);
    EXPECT_EQ(Screen().GetBannerTexture(0).GetCount(), 2);
    CModelInst* pWindow = Screen().GetBanner().GetInstance(0);
    ASSERT_NE(pWindow, nullptr);
    ASSERT_NE(pWindow->GetTexture(), nullptr);
    TextureEntry* apOwn[12];
    for (s32 e = 0; e < 12; ++e) {
        apOwn[e] = pWindow->GetTexture()->GetEntry(e);
    }
    RunToCountUp();
    const size_t uBefore = DrawCount();
    Frame();
    EXPECT_GT(DrawCount(), uBefore) << "the windows still draw";
    for (s32 e = 0; e < 12; ++e) {
        EXPECT_EQ(pWindow->GetTexture()->GetEntry(e), apOwn[e]) << "entry " << e << " restored after the draw";
    }
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
}

// The screen shown again on its bound layouts (a tower floor after the
// last) starts bare: the totals page shows neither the last result's
// member banners nor its experience window.
TEST_F(ResultScreen, ASecondShowingStartsWithoutTheLastBanners)
{
    constexpr s32 kTotalsWindow = 1;  // the players: title, totals, rank, experience
    constexpr s32 kExpWindow = 3;
    Prepare(2);
    RunToCountUp();
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
    ASSERT_TRUE(Screen().GetBanner().IsVisible(0));
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_DONE));
    ASSERT_TRUE(Screen().IsFinished());

    Screen().Start();
    for (s32 k = 0; k < 4; ++k) {
        EXPECT_FALSE(Screen().GetBanner().IsVisible(k)) << "banner " << k << " at the start";
    }
    ASSERT_TRUE(Until(RESULT_STATE_TOTALS));
    for (s32 k = 0; k < 4; ++k) {
        EXPECT_FALSE(Screen().GetBanner().IsVisible(k)) << "banner " << k << " over the totals";
    }
    EXPECT_FALSE(Screen().GetPlayer(kExpWindow).IsVisible(0)) << "the experience window over the totals";
    EXPECT_TRUE(Screen().GetPlayer(kTotalsWindow).IsVisible(0));
    // The second showing still runs to its end.
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(RESULT_STATE_WAIT_END));
    EXPECT_TRUE(Screen().GetBanner().IsVisible(0));
    EXPECT_TRUE(Screen().GetPlayer(kExpWindow).IsVisible(0));
}

// Without its package the screen still reaches its end (it once waited
// forever for the background's clip), granting as usual.
TEST_F(ResultScreen, MissingPackageStillFinishes)
{
    m_list = CFnameListWriter();
    Prepare(2);
    EXPECT_FALSE(Screen().GetBackground().IsBound());
    EXPECT_FALSE(Screen().GetBanner().IsBound());
    Screen().Start();
    for (s32 f = 0; f < 100 && !Screen().IsFinished(); ++f) {
        Frame(PAD_DECIDE);
    }
    EXPECT_TRUE(Screen().IsFinished());
    EXPECT_EQ(m_party.grants.size(), 2u);
}

}  // namespace

TEST_F(ResultScreen, TheStillFollowsTheScreenTextureAfterADisplayChange)
{
    Prepare(1);
    CTexture screen;
    ASSERT_EQ(screen.CreateRenderTarget(64, 36, "still", 1, 0, 1), 1);
    SetResultScreenTexture(&screen);
    Screen().Start();
    CTexture* pBgSet = Screen().GetBackground().GetInstance(0)->GetTexture();
    ASSERT_NE(pBgSet, nullptr);
    EXPECT_EQ(pBgSet->GetEntry(0), screen.GetEntry(0));

    // The device reset makes the stage's screen texture again.
    CTexture remade;
    ASSERT_EQ(remade.CreateRenderTarget(64, 36, "still", 1, 0, 1), 1);
    SetResultScreenTexture(&remade);
    screen.Release();
    NotifyResultDisplayChanged();
    EXPECT_EQ(pBgSet->GetEntry(0), remade.GetEntry(0)) << "the background shows the new still";

    // Before the background shows, the notice changes nothing.
    Screen().Release();
    Prepare(1);
    CTexture* pIdleSet = Screen().GetBackground().GetInstance(0)->GetTexture();
    ASSERT_NE(pIdleSet, nullptr);
    TextureEntry* pOwn = pIdleSet->GetEntry(0);
    NotifyResultDisplayChanged();
    EXPECT_EQ(pIdleSet->GetEntry(0), pOwn);
    Screen().Release();
    SetResultScreenTexture(nullptr);
}
