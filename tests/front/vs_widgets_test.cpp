// The VS menu's widgets on the VS pack: the four list menus' keys, wrapping,
// answers, tutorial wait and pointer; the title card; the settings panel's
// joined lines; the fighter grid's navigation, hidden position 18 and picks;
// the result and champion screens' own endings; the announcer; damaged packs;
// the demo layout's rectangles, help bar and settings panel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/save_flows.h"
#include "front/vs_fixture.h"
#include "front/vs_fighter_widgets.h"
#include "front/vs_menu_widgets.h"
#include "graphics/kmd/cmodelinst.h"
#include "support/demo_font.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "tools/boot_data_writer.h"
#include "tools/demo_names.h"
#include "tools/ui_art_map.h"
#include "tools/vs_package_writer.h"
#include "ui/tutorial.h"

namespace {

using namespace fronttest;

using VsWidgets = VsTest;

struct ListCase {
    const char* pszName;
    std::function<CVsMenuListUi*()> make;
    s32 nEntries;
    u32 uPrev;
    u32 uNext;
    bool bFull;  // cancel, 0x800 and the tutorial wait
};

// The four list menus, one table: wrapping both ways with their own keys,
// the other axis ignored, and answers 0/1/3 (the after menu only 0).
TEST_F(VsWidgets, ListMenusWrapAndAnswer)
{
    const ListCase cases[] = {
        {"CHAPTER01", [] { return new CVsMenuChapter01; }, 3, kUp, kDown, true},
        {"CHAPTER02", [] { return new CVsMenuChapter02; }, 2, kUp, kDown, true},
        {"CHAPTER03", [] { return new CVsMenuChapter03; }, 2, kLeft, kRight, true},
        {"CHAPTER04", [] { return new CVsMenuChapter04; }, 3, kUp, kDown, false},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::unique_ptr<CVsMenuListUi> menu(c.make());
        menu->Reset();
        menu->Build(m_pPack, c.pszName);
        ASSERT_NE(menu->GetBar(0).GetLabelTexture(), nullptr);
        menu->Open();
        ASSERT_GE(FramesUntil(*menu, [&] { return menu->IsLooping(); }), 0);
        EXPECT_EQ(menu->GetBar(0).GetStoredState(), 1);
        EXPECT_EQ(menu->GetBar(1).GetStoredState(), 2);

        Tap(*menu, c.uPrev);
        EXPECT_EQ(menu->GetCursor(), c.nEntries - 1) << "wraps from the first to the last";
        Tap(*menu, c.uNext);
        EXPECT_EQ(menu->GetCursor(), 0) << "wraps from the last to the first";
        Tap(*menu, c.uNext);
        EXPECT_EQ(menu->GetCursor(), 1);
        const u32 uOtherAxis = c.uPrev == kUp ? kLeft | kRight : kUp | kDown;
        Tap(*menu, uOtherAxis);
        EXPECT_EQ(menu->GetCursor(), 1) << "the other axis does nothing";
        EXPECT_EQ(menu->GetBar(1).GetStoredState(), 1);
        EXPECT_EQ(menu->GetBar(0).GetStoredState(), 2);

        Tap(*menu, kCancel);
        EXPECT_EQ(menu->GetResult(), c.bFull ? VS_RESULT_CANCELLED : VS_RESULT_NONE);
        menu->ResetResult();
        Tap(*menu, VS_SETUP_BUTTON);
        EXPECT_EQ(menu->GetResult(), c.bFull ? VS_RESULT_SETUP : VS_RESULT_NONE);
        menu->ResetResult();
        Tap(*menu, kDecide);
        EXPECT_EQ(menu->GetResult(), VS_RESULT_DECIDED);
        EXPECT_EQ(menu->GetCursor(), 1);
        Tap(*menu, c.uNext);
        EXPECT_EQ(menu->GetCursor(), 1) << "no input once answered";

        // Reopened, the cursor stays; a new Reset puts it back to 0.
        menu->Close();
        ASSERT_GE(FramesUntil(*menu, [&] { return !menu->IsPlaying(); }), 0);
        menu->ResetResult();
        menu->Open();
        EXPECT_EQ(menu->GetBar(1).GetStoredState(), 1);
        EXPECT_EQ(menu->GetCursor(), 1);
        menu->Release();
        menu->Reset();
        EXPECT_EQ(menu->GetCursor(), 0);
    }
}

// An open tutorial page holds the three menus that wait for it; the after
// menu answers regardless.
TEST_F(VsWidgets, TutorialPageBlocksTheWaitingMenus)
{
    CVsMenuChapter01 diff;
    CVsMenuChapter04 after;
    diff.Reset();
    after.Reset();
    diff.Build(m_pPack, "CHAPTER01");
    after.Build(m_pPack, "CHAPTER04");
    diff.Open();
    after.Open();
    ASSERT_GE(FramesUntil(diff, [&] { return diff.IsLooping(); }), 0);
    ASSERT_GE(FramesUntil(after, [&] { return after.IsLooping(); }), 0);
    GetTutorialLauncher().Open(1);
    ASSERT_FALSE(GetTutorialLauncher().IsIdle());
    Tap(diff, kDown | kDecide);
    EXPECT_EQ(diff.GetResult(), VS_RESULT_NONE);
    EXPECT_EQ(diff.GetCursor(), 0);
    Tap(after, kDecide);
    EXPECT_EQ(after.GetResult(), VS_RESULT_DECIDED);
    diff.Release();
    after.Release();
}

TEST_F(VsWidgets, PointerHoverMovesAndClickDecides)
{
    CVsMenuChapter01 diff;
    diff.Reset();
    diff.Build(m_pPack, "CHAPTER01");
    diff.Open();
    ASSERT_GE(FramesUntil(diff, [&] { return diff.IsLooping(); }), 0);
    PointAtVs("diff_pro");
    Tap(diff, kUp);
    EXPECT_EQ(diff.GetCursor(), 2) << "the hover wins over the keys of its frame";
    EXPECT_EQ(diff.GetResult(), VS_RESULT_NONE);
    PointAtVs("diff_decent");
    PressLeft();
    Frame(diff);
    ReleaseLeft();
    Frame(diff);
    EXPECT_EQ(diff.GetCursor(), 1);
    EXPECT_EQ(diff.GetResult(), VS_RESULT_DECIDED);
    diff.Release();
}

// The title card ends by its closing state with result 0, decided or left
// to run; only its decided state has a material animation.
TEST_F(VsWidgets, TitleCardEndsThroughItsClosing)
{
    for (bool bDecide : {false, true}) {
        SCOPED_TRACE(bDecide ? "decided" : "left to run");
        CVsMenuChapter00 card;
        card.Reset();
        card.Build(m_pPack, "CHAPTER00");
        ASSERT_NE(card.GetStateEntry(3), nullptr);
        EXPECT_NE(card.GetStateEntry(3)->pMatAnim, nullptr);
        for (s32 n : {0, 1, 2, 4}) {
            EXPECT_EQ(card.GetStateEntry(n)->pMatAnim, nullptr) << n;
        }
        card.Open();
        if (bDecide) {
            ASSERT_GE(FramesUntil(card, [&] { return card.IsState(1); }), 0);
            Tap(card, kDecide);
            EXPECT_TRUE(card.IsState(3));
        }
        bool bSawClose = false;
        ASSERT_GE(FramesUntil(card,
                              [&] {
                                  bSawClose = bSawClose || card.IsState(4);
                                  return card.GetResult() == VS_RESULT_DECIDED;
                              }),
                  0);
        EXPECT_TRUE(bSawClose);
        EXPECT_GT(card.GetTimer(), 0.0f);
        card.Release();
    }
}

TEST_F(VsWidgets, SettingLinesJoinTitlesAndChoicesCutTo64Bytes)
{
    const std::string longTitle(40, 'T');
    const std::string longChoice(40, 'c');
    ReplaceHelpTexts({TextEntry("VSMODE_MENU_DETAIL", "detail"), TextEntry("VSMODE_MENU_DIFF_TITLE", "Diff: "),
                      TextEntry("VSMODE_MENU_DIFF", "wimpy"), TextEntry("VSMODE_MENU_DIFF", "decent"),
                      TextEntry("VSMODE_MENU_SEL_TITLE", longTitle), TextEntry("VSMODE_MENU_SEL", longChoice),
                      TextEntry("VSMODE_MENU_CHARA_TITLE", "Fighter: ")});
    CVsMenuSettingUi setting;
    setting.Reset();
    setting.Build(m_pPack, "SETTING");
    EXPECT_STREQ(setting.GetLine(0), "detail");
    setting.RefreshLines();
    EXPECT_STREQ(setting.GetLine(1), "Diff: ") << "nothing chosen: the title alone";
    EXPECT_STREQ(setting.GetLine(3), "Fighter: ");
    GetVsState().iDifficulty = 1;
    GetVsState().iMethod = 0;
    setting.RefreshLines();
    EXPECT_STREQ(setting.GetLine(1), "Diff: decent");
    const std::string joined = setting.GetLine(2);
    EXPECT_EQ(joined.size(), size_t(VS_TEXT_BYTES - 1)) << "cut and terminated";
    EXPECT_EQ(joined, (longTitle + longChoice).substr(0, VS_TEXT_BYTES - 1));

    char szOut[VS_TEXT_BYTES + 8];
    std::memset(szOut, 'x', sizeof(szOut));
    const std::string longName(100, 'n');
    JoinVsText(szOut, "Fighter: ", longName.c_str());
    EXPECT_EQ(szOut[VS_TEXT_BYTES - 1], '\0');
    EXPECT_EQ(szOut[VS_TEXT_BYTES], 'x') << "nothing written past 64 bytes";
    JoinVsText(szOut, nullptr, nullptr);
    EXPECT_STREQ(szOut, "");
    setting.Release();
}

// Grid navigation over 18 and 19 items: rows 0..8 and 9..17, position 18
// alone.
TEST_F(VsWidgets, GridNavigationTable)
{
    struct Move {
        s32 p;
        s32 n;
        u32 uKey;
        s32 iTo;
    };
    const Move moves[] = {
        {0, 19, kUp, 18},   {0, 18, kUp, 9},     {5, 19, kUp, 14},  {12, 19, kUp, 3},  {18, 19, kUp, 9},
        {9, 19, kDown, 18}, {9, 18, kDown, 0},   {3, 19, kDown, 12}, {18, 19, kDown, 0}, {10, 19, kDown, 1},
        {0, 19, kLeft, 8},  {9, 19, kLeft, 17},  {18, 19, kLeft, 18}, {4, 19, kLeft, 3},
        {8, 19, kRight, 0}, {17, 19, kRight, 9}, {18, 19, kRight, 18}, {17, 18, kRight, 9}, {16, 18, kRight, 17},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(VsGridMove(m.p, m.n, m.uKey), m.iTo) << m.p << " of " << m.n << " key " << m.uKey;
    }
    const s32 aiFighter[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 9, 18};
    for (s32 p = 0; p < VS_FIGHTERS; ++p) {
        EXPECT_EQ(VsGridFighter(p), aiFighter[p]) << p;
    }
    EXPECT_EQ(VsGridFighter(19), -1);
    EXPECT_EQ(VsGridFighter(-1), -1);
    // With 18 items no sequence of keys reaches 18.
    for (s32 p = 0; p < 18; ++p) {
        for (u32 uKey : {kUp, kDown, kLeft, kRight}) {
            EXPECT_LT(VsGridMove(p, 18, uKey), 18) << p << " key " << uKey;
        }
    }
}

TEST_F(VsWidgets, GridOwnPickHidesPositionEighteen)
{
    CVsMenuCharaSel grid;
    grid.Reset();
    grid.Build(m_pPack, "CHASL");
    grid.Open();
    EXPECT_EQ(grid.GetItemCount(), 18);
    ASSERT_GE(FramesUntil(grid, [&] { return grid.IsState(2); }), 0);
    Tap(grid, kUp);
    EXPECT_EQ(grid.GetCursor(), 9);
    PointAtVs("esel_blobo");
    Frame(grid);
    EXPECT_EQ(grid.GetCursor(), 9) << "the pointer cannot take position 18 either";
    const CModelInst* pInst = grid.GetModelInst(0, -1);
    const s32 iEtc = grid.FindNodeIndex(0, "j_etc");
    ASSERT_NE(pInst, nullptr);
    ASSERT_GE(iEtc, 0);
    Vector4 scale;
    Mat44GetScale(&scale, *pInst->GetWorldMatrix(iEtc));
    EXPECT_EQ(scale.x, 0.0f);
    // The game poses the widgets after their input and draws them after
    // that: the node stays hidden through the posing, so nothing the grid
    // hangs on it shows either.
    grid.Update(1.0f);
    Mat44GetScale(&scale, *pInst->GetWorldMatrix(iEtc));
    EXPECT_EQ(scale.x, 0.0f) << "hidden when drawn";
    PointAtVs("esel_lorimu");
    Frame(grid);
    EXPECT_EQ(grid.GetCursor(), 17);
    EXPECT_EQ(grid.GetFighter(), 9);

    // The pick answers only after the icon's decide state has ended.
    Tap(grid, kDecide);
    EXPECT_TRUE(grid.GetIcon(9).IsState(6));
    EXPECT_EQ(grid.GetResult(), VS_RESULT_NONE);
    const s32 nFrames = FramesUntil(grid, [&] { return grid.GetResult() != VS_RESULT_NONE; });
    EXPECT_GE(nFrames, VS_CLIP_FRAMES - 1);
    EXPECT_EQ(grid.GetResult(), VS_RESULT_DECIDED);
    grid.Release();
}

// Once the grid's closing has played out, neither the grid nor its icons
// draw: the start menu opens where they stood.
TEST_F(VsWidgets, ClosedGridDrawsNothing)
{
    CVsMenuCharaSel grid;
    grid.Reset();
    grid.Build(m_pPack, "CHASL");
    size_t nBefore = DrawCount();
    grid.DrawScreen();
    EXPECT_EQ(DrawCount(), nBefore) << "not opened yet";
    grid.OpenForEntrants();
    ASSERT_GE(FramesUntil(grid, [&] { return grid.IsState(2); }), 0);
    grid.DrawScreen();  // rows a state has shown draw from the next frame on
    nBefore = DrawCount();
    grid.DrawScreen();
    EXPECT_GT(DrawCount(), nBefore + VS_FIGHTERS - 1) << "the open grid draws its frame and every icon";
    grid.Close();
    ASSERT_GE(FramesUntil(grid, [&] { return !grid.IsState(3) || grid.IsStateEnd(); }), 0);
    grid.DrawScreen();
    nBefore = DrawCount();
    grid.DrawScreen();
    EXPECT_EQ(DrawCount(), nBefore);
    grid.Release();
}

TEST_F(VsWidgets, GridEntrantPickReachesEighteenAndRefusesItWithoutASlot)
{
    CVsMenuCharaSel grid;
    grid.Reset();
    grid.Build(m_pPack, "CHASL");
    grid.OpenForEntrants();
    EXPECT_EQ(grid.GetItemCount(), 19);
    ASSERT_GE(FramesUntil(grid, [&] { return grid.IsState(2); }), 0);
    Tap(grid, kUp);
    EXPECT_EQ(grid.GetCursor(), 18);
    EXPECT_TRUE(grid.GetIcon(18).IsState(2));
    Tap(grid, kDown);
    EXPECT_EQ(grid.GetCursor(), 0);
    grid.SetCursorToFighter(18);
    EXPECT_EQ(grid.GetCursor(), 18);

    // Every free slot's partner is the player's or holds fighter 18.
    VsState& state = GetVsState();
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        state.aEntry[a].iFighter = a;
    }
    state.aEntry[5].iFighter = -1;  // partner of the player's slot 4
    state.aEntry[0].iFighter = -1;
    state.aEntry[1].iFighter = 18;
    Tap(grid, kDecide);
    EXPECT_FALSE(grid.GetIcon(18).IsState(6));
    EXPECT_EQ(state.iPlacingFighter, -1);
    EXPECT_EQ(FramesUntil(grid, [&] { return grid.GetResult() != VS_RESULT_NONE; }), -1) << "waits";
    state.aEntry[1].iFighter = 3;
    Tap(grid, kDecide);
    EXPECT_EQ(state.iPlacingFighter, 18);
    EXPECT_GE(FramesUntil(grid, [&] { return grid.GetResult() == VS_RESULT_DECIDED; }), 0);
    grid.ResetResult();
    Tap(grid, kCancel);
    EXPECT_EQ(grid.GetResult(), VS_RESULT_CANCELLED);
    grid.ResetResult();
    Tap(grid, VS_SETUP_BUTTON);
    EXPECT_EQ(grid.GetResult(), VS_RESULT_SETUP);
    grid.Release();
}

// The result screen shows each side's picture over that side's name, as
// the VS card does.
TEST_F(VsWidgets, TheResultScreensPicturesStandOverTheirSidesNames)
{
    CVsMenuResult result;
    result.Reset();
    result.Build(m_pPack, "AFTER");
    result.SetFighterPicture(0, 3);
    result.SetFighterPicture(1, 7);
    result.SetFighterName(0, 3);
    result.SetFighterName(1, 7);
    const CModelInst* pInst = result.GetModelInst(0, -1);
    ASSERT_NE(pInst, nullptr);
    auto entryOf = [&](const char* pszMaterial) {
        for (s32 i = 0; i < MODELINST_OVERRIDES; ++i) {
            const MaterialTextureOverride* o = pInst->GetOverride(i);
            if (o != nullptr && o->uMaterialKey == CalcNameHash(pszMaterial)) return o->iEntry;
        }
        return -1;
    };
    EXPECT_EQ(entryOf("KLD7_cha_00"), 3);
    EXPECT_EQ(entryOf("KLD7_cha_00_name"), 3);
    EXPECT_EQ(entryOf("KLD7_cha_01"), 7);
    EXPECT_EQ(entryOf("KLD7_cha_01_name"), 7);
    result.Release();
}

// The result screen ends by itself 8 seconds of frames after it settles,
// the champion screen after 10; decide ends either at once.
TEST_F(VsWidgets, ResultAndChampionScreensEndByThemselves)
{
    const s32 iRate = GetFrameRate();
    for (s32 iWinner : {0, 1}) {
        SCOPED_TRACE(iWinner);
        CVsMenuResult result;
        result.Reset();
        result.Build(m_pPack, "AFTER");
        result.SetWinningSide(iWinner);
        result.Open();
        ASSERT_GE(FramesUntil(result, [&] { return result.IsState(iWinner == 1 ? 5 : 2); }), 0);
        const s32 nFrames = FramesUntil(result, [&] { return result.GetResult() == VS_RESULT_DECIDED; });
        EXPECT_NEAR(nFrames, 8 * iRate, 1);
        result.Close();
        EXPECT_TRUE(result.IsState(iWinner == 1 ? 6 : 3));
        result.Release();
    }
    CVsMenuChamp champ;
    champ.Reset();
    champ.Build(m_pPack, "WIN");
    champ.Open();
    ASSERT_GE(FramesUntil(champ, [&] { return champ.IsLooping(); }), 0);
    const s32 nFrames = FramesUntil(champ, [&] { return champ.GetResult() == VS_RESULT_DECIDED; });
    EXPECT_NEAR(nFrames, 10 * iRate, 1);
    champ.ResetResult();
    champ.Open();
    ASSERT_GE(FramesUntil(champ, [&] { return champ.IsLooping(); }), 0);
    Tap(champ, kDecide);
    EXPECT_EQ(champ.GetResult(), VS_RESULT_DECIDED);
    champ.Release();
}

// With no voice sequence sounding the talk is over on its first looping
// frame; the champion talk then waits for the unlock notices.
TEST_F(VsWidgets, AnnouncerEndsWithItsVoiceSequence)
{
    CVsMenuVSTalk talk;
    talk.Reset();
    talk.Build(m_pPack, "TALK");
    talk.OpenPreFight(false);
    ASSERT_GE(FramesUntil(talk, [&] { return talk.IsLooping(); }), 0);
    EXPECT_EQ(talk.GetResult(), VS_RESULT_NONE);
    Frame(talk);
    EXPECT_EQ(talk.GetResult(), VS_RESULT_DECIDED);

    talk.Close();
    ASSERT_GE(FramesUntil(talk, [&] { return !talk.IsPlaying(); }), 0);
    talk.OpenChampion(true);
    EXPECT_EQ(talk.GetKind(), 1);
    ASSERT_GE(FramesUntil(talk, [&] { return talk.IsLooping(); }), 0);
    Frame(talk);
    EXPECT_EQ(talk.GetKind(), 2);
    EXPECT_FALSE(GetUnlockNotice().IsIdle());
    Frame(talk);
    EXPECT_EQ(talk.GetResult(), VS_RESULT_NONE) << "the notices still run";
    GetUnlockNotice().Reset();
    ASSERT_GE(FramesUntil(talk, [&] { return talk.GetResult() == VS_RESULT_DECIDED; }), 0);
    talk.Release();
}

TEST_F(VsWidgets, VsCardWaitsForItsStartPrompt)
{
    CVsMenuCharaVS card;
    card.Reset();
    card.Build(m_pPack, "CHA_VS");
    card.ResetResult();
    card.SetFighterPicture(0, 3);
    card.SetFighterName(1, 18);
    card.Open();
    ASSERT_GE(FramesUntil(card, [&] { return card.GetStart().IsLooping(); }), 0);
    EXPECT_TRUE(card.IsLooping());
    Tap(card, kDecide);
    EXPECT_TRUE(card.GetStart().IsState(2));
    EXPECT_GE(FramesUntil(card, [&] { return card.GetResult() == VS_RESULT_DECIDED; }), 0);
    EXPECT_EQ(card.GetStart().GetResult(), VS_RESULT_DECIDED);
    card.Release();
}

// A pack without an element, or one cut short, leaves the widgets empty:
// nothing is read out of bounds and the logic still runs.
TEST_F(VsWidgets, DamagedPackLeavesWidgetsEmpty)
{
    std::vector<UiElementDesc> elements;
    for (const UiElementDesc& e : VsUiElements()) {
        if (e.name != "SELECT" && e.name != "ICON_DATA" && e.name != "CHASL" && e.name != "CHA_VS_ST") {
            elements.push_back(e);
        }
    }
    const CatAssetInfo* pMissing = LoadElements(elements);
    ASSERT_NE(pMissing, nullptr);
    std::vector<u8> cut = WriteUiPackage(VsUiElements());
    cut.resize(cut.size() / 3);
    const CatAssetInfo* pCut = LoadPackage(cut, "UI_CUT");
    for (const CatAssetInfo* pPack : {pMissing, pCut}) {
        CVsMenuChapter01 diff;
        CVsMenuCharaSel grid;
        CVsMenuResult result;
        CVsMenuSettingUi setting;
        CMenuBaseUi* widgets[] = {&diff, &grid, &result, &setting};
        for (CMenuBaseUi* pUi : widgets) {
            pUi->Reset();
        }
        diff.Build(pPack, "CHAPTER01");
        grid.Build(pPack, "CHASL");
        result.Build(pPack, "AFTER");
        setting.Build(pPack, "SETTING");
        EXPECT_EQ(diff.GetBar(0).GetModelInst(0, -1), nullptr) << "no bar without its element";
        EXPECT_EQ(grid.GetModelInst(0, -1), nullptr);
        diff.Open();
        grid.Open();
        result.Open();
        setting.Open();
        result.SetFighterPicture(0, 5);
        grid.GetIcon(4).SetPicture(4);
        for (s32 f = 0; f < 40; ++f) {
            for (CMenuBaseUi* pUi : widgets) {
                Frame(*pUi);
                pUi->DrawScreen();
            }
        }
        EXPECT_EQ(grid.GetResult(), VS_RESULT_NONE);
        for (CMenuBaseUi* pUi : widgets) {
            pUi->Release();
        }
    }
}

}  // namespace

// The mouse finds what it points at: each grid position's rectangle lies over
// the node its fighter's icon is drawn on (the cursor's positions run nine a
// row), each board place's over its entry, each menu row's over its bar.
TEST(VsArt, EveryRectangleLiesOverWhatItPicks)
{
    std::map<std::string, std::pair<f32, f32>> nodes;
    for (const UiElementDesc& d : VsUiElements()) {
        if (d.name == "CHASL" || d.name == "TOURNA" || d.name == "CHAPTER01" || d.name == "CHAPTER04") {
            for (const UiNodeDesc& n : d.nodes) {
                nodes[d.name + "/" + n.name] = {(n.fX + 480.0f) * 2.0f, (272.0f - n.fY) * 1080.0f / 544.0f};
            }
        }
    }
    std::map<std::string, MouseRectDesc> rects;
    for (const MouseRectDesc& r : VsMenuRects()) rects[r.name] = r;
    auto expectOver = [&](const std::string& rect, const std::string& node) {
        ASSERT_EQ(rects.count(rect), 1u) << rect;
        ASSERT_EQ(nodes.count(node), 1u) << node;
        const MouseRectDesc& r = rects[rect];
        EXPECT_NEAR(r.fX, nodes[node].first, 1.0f) << rect << " / " << node;
        EXPECT_NEAR(r.fY, nodes[node].second, 1.0f) << rect << " / " << node;
    };
    const char* const kGrid[19] = {"esel_sorel",   "esel_calva",   "esel_tisk",    "esel_ombr",     "esel_marigo",
                                   "esel_pelo",    "esel_feyo",    "esel_joto",    "esel_brasoku",  "esel_sorel02",
                                   "esel_calva02", "esel_tisk02",  "esel_ombr02",  "esel_marigo02", "esel_pelo02",
                                   "esel_feyo02",  "esel_joto02",  "esel_lorimu",  "esel_blobo"};
    for (s32 p = 0; p < 19; ++p) {
        const s32 f = VsGridFighter(p);
        const std::string node = f < 10 ? NumberedName("j_n%02d", f)
                                        : (f < 18 ? NumberedName("j_g%02d", f - 10) : std::string("j_etc"));
        expectOver(kGrid[p], "CHASL/" + node);
    }
    for (s32 a = 0; a < 10; ++a) {
        expectOver(NumberedName("place_%02d", a + 1), "TOURNA/" + NumberedName("j_entry_%02d", a));
    }
    const char* const kDifficulty[] = {"diff_wimpy", "diff_decent", "diff_pro"};
    const char* const kAfter[] = {"proc_finish", "proc_restart", "proc_retry"};
    for (s32 i = 0; i < 3; ++i) {
        expectOver(kDifficulty[i], "CHAPTER01/" + NumberedName("j_menu_%02d", i));
        expectOver(kAfter[i], "CHAPTER04/" + NumberedName("j_menu_%02d", i));
    }
    // Rows of the grid side by side, none over another.
    for (s32 p = 0; p < 19; ++p) {
        for (s32 q = p + 1; q < 19; ++q) {
            const MouseRectDesc& a = rects[kGrid[p]];
            const MouseRectDesc& b = rects[kGrid[q]];
            EXPECT_FALSE(std::abs(a.fX - b.fX) < (a.fWidth + b.fWidth) * 0.5f &&
                         std::abs(a.fY - b.fY) < (a.fHeight + b.fHeight) * 0.5f)
                << kGrid[p] << " over " << kGrid[q];
        }
    }
}

// Every line of the help bar stays inside its box at the size the bar draws
// it (the demo font from its typeface, the nodes' scale 1): a heading ends at
// its node and must not run out of the box's left end, a message starts at
// its node and keeps as much room on the right as it has on the left.
TEST(VsArt, HelpBarLinesFitTheirBoxes)
{
    InitFonts();
    struct FontsGone {
        ~FontsGone() { ReleaseFonts(); }
    } fontsGone;
    ASSERT_TRUE(LoadDemoMeasuringFont());

    const f32 fHeadingMost = VS_HELP_HEADING_END - VS_HELP_HEADING_LEFT - (VS_HELP_HEADING_RIGHT - VS_HELP_HEADING_END);
    const f32 fMessageMost =
        VS_HELP_MESSAGE_RIGHT - VS_HELP_MESSAGE_START - (VS_HELP_MESSAGE_START - VS_HELP_MESSAGE_LEFT);
    s32 nHeadings = 0;
    s32 nMessages = 0;
    std::map<u32, bool> headingOfKey;  // the bar's keys: true for a heading
    for (s32 i = 0; i <= 8; ++i) {
        if (i <= 4) headingOfKey[CalcNameHash(NumberedName("VSMODE_TOP_HELP%02d", i).c_str())] = true;
        headingOfKey[CalcNameHash(NumberedName("VSMODE_MENU_HELP%02d", i).c_str())] = false;
    }
    for (const TextTableEntry& e : VsHelpBarTexts()) {
        ASSERT_EQ(headingOfKey.count(e.uKey), 1u) << e.text;
        const bool bHeading = headingOfKey[e.uKey];
        (bHeading ? nHeadings : nMessages) += 1;
        f32 afWidths[TEXT_MAX_LINES] = {};
        EXPECT_EQ(MeasureText(e.text.c_str(), afWidths, 1.0f, nullptr, 1.0f), 1) << e.text;
        EXPECT_GT(afWidths[0], 0.0f) << e.text;
        EXPECT_LE(afWidths[0], bHeading ? fHeadingMost : fMessageMost) << "\"" << e.text << "\"";
    }
    EXPECT_EQ(nHeadings, 5);
    EXPECT_EQ(nMessages, 12);
}

namespace {

const UiArtElement& VsArtOf(const std::vector<UiArtElement>& art, const char* pszName)
{
    static const UiArtElement kNone;
    for (const UiArtElement& a : art) {
        if (a.desc.name == pszName) return a;
    }
    ADD_FAILURE() << pszName;
    return kNone;
}

}  // namespace

// Some steps give the help bar a heading and no message (the announcer's
// talk, the result and the champion screens): no plate of the bar may stand
// only where the message goes, or it would show as an empty box there. Every
// plate holds the heading's end, and the message's run still lies on one.
TEST(VsArt, HelpBarHasNoPlateOnlyTheMessageFills)
{
    const std::vector<UiArtElement> art = VsArtElements();
    const UiArtElement& help = VsArtOf(art, "HELP");
    ASSERT_FALSE(help.models.empty());
    bool bMessageOnPlate = false;
    for (const UiArtSprite& sp : help.models[0]) {
        const f32 fLeft = sp.fX - sp.fW * 0.5f, fRight = sp.fX + sp.fW * 0.5f;
        EXPECT_LE(fLeft, VS_HELP_HEADING_END) << sp.fX << " wide " << sp.fW;
        EXPECT_GE(fRight, VS_HELP_HEADING_END) << sp.fX << " wide " << sp.fW;
        bMessageOnPlate |= fLeft <= VS_HELP_MESSAGE_START && fRight >= VS_HELP_MESSAGE_RIGHT - 8.0f;
    }
    EXPECT_TRUE(bMessageOnPlate);
}

// The settings panel's lines, with the longest choice each can show (every
// difficulty, both methods, every fighter the player can take), stay inside
// the panel at the size it draws them (x 0.8 of the node's scale 1): lines
// 1..3 start 40, 0 and 40 right of their nodes and end at least as far short
// of the panel's right edge as they start in from its left; the heading,
// centred 20 right of its node, keeps the same margin both sides.
TEST(VsArt, SettingLinesFitThePanel)
{
    InitFonts();
    struct FontsGone {
        ~FontsGone() { ReleaseFonts(); }
    } fontsGone;
    ASSERT_TRUE(LoadDemoMeasuringFont());

    const std::vector<UiArtElement> art = VsArtElements();
    const UiArtElement& panel = VsArtOf(art, "SETTING");
    ASSERT_FALSE(panel.models.empty());
    f32 fLeft = 1e9f, fRight = -1e9f;  // the panel: its widest plate
    for (const UiArtSprite& sp : panel.models[0]) {
        fLeft = std::min(fLeft, sp.fX - sp.fW * 0.5f);
        fRight = std::max(fRight, sp.fX + sp.fW * 0.5f);
    }
    std::map<std::string, f32> nodeX;
    for (const UiNodeDesc& n : panel.desc.nodes) nodeX[n.name] = n.fX;
    ASSERT_EQ(nodeX.size(), 4u);

    std::map<std::string, std::vector<std::string>> texts;  // key -> every occurrence
    for (const TextTableEntry& e : DemoHelpTexts()) {
        for (const char* k : {"VSMODE_MENU_DETAIL", "VSMODE_MENU_DIFF_TITLE", "VSMODE_MENU_SEL_TITLE",
                              "VSMODE_MENU_CHARA_TITLE", "VSMODE_MENU_DIFF", "VSMODE_MENU_SEL"}) {
            if (e.uKey == CalcNameHash(k)) texts[k].push_back(e.text);
        }
    }
    std::vector<std::string> fighters;
    for (const TextTableEntry& e : DemoCharacterNameTexts()) {
        for (s32 f = 0; f < 18; ++f) {
            if (e.uKey == CalcNameHash(DemoFighterKey(f).c_str())) fighters.push_back(e.text);
        }
    }
    ASSERT_EQ(texts["VSMODE_MENU_DIFF"].size(), 3u);
    ASSERT_EQ(texts["VSMODE_MENU_SEL"].size(), 2u);
    ASSERT_EQ(fighters.size(), 18u);

    const f32 kOffset[4] = {20.0f, 40.0f, 0.0f, 40.0f};
    const std::vector<std::string>* apChoices[4] = {nullptr, &texts["VSMODE_MENU_DIFF"], &texts["VSMODE_MENU_SEL"],
                                                    &fighters};
    const char* const kTitles[4] = {"VSMODE_MENU_DETAIL", "VSMODE_MENU_DIFF_TITLE", "VSMODE_MENU_SEL_TITLE",
                                    "VSMODE_MENU_CHARA_TITLE"};
    const f32 fStart = nodeX["font_01"] + kOffset[1];
    const f32 fMargin = fStart - fLeft;
    EXPECT_GE(fMargin, 6.0f);
    for (s32 i = 0; i < 4; ++i) {
        ASSERT_EQ(texts[kTitles[i]].size(), 1u) << kTitles[i];
        const f32 fAt = nodeX[NumberedName("font_%02d", i)] + kOffset[i];
        std::vector<std::string> lines;
        if (apChoices[i] == nullptr) {
            lines.push_back(texts[kTitles[i]][0]);
        } else {
            for (const std::string& c : *apChoices[i]) lines.push_back(texts[kTitles[i]][0] + c);
        }
        for (const std::string& line : lines) {
            const f32 fWidth = MeasureStringWidth(line.c_str(), 1.0f) * 0.8f;
            if (i == 0) {
                EXPECT_GE(fAt - fWidth * 0.5f, fLeft + fMargin) << line;
                EXPECT_LE(fAt + fWidth * 0.5f, fRight - fMargin) << line;
            } else {
                EXPECT_FLOAT_EQ(fAt, fStart) << line;
                EXPECT_LE(fAt + fWidth, fRight - fMargin) << "\"" << line << "\" from " << fAt;
            }
        }
    }
}
