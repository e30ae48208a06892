// The content switch panel: row wrap, keys only on installed contents,
// clicks on any row, the darkened rows, the help text per row, and the
// system file saved only for a real change.
#include <cmath>

#include "data/config_data.h"
#include "data/dlc_contents.h"
#include "data/sys_autosave.h"
#include "front/control_dlc.h"
#include "front/front_fixture.h"

namespace {

using namespace fronttest;

// Drives the content switch panel the way a player would, with pad taps and mouse clicks, and
// reads back its cursor, switches, help text, tints and draw calls. SetUp builds the panel from a
// test package; the helpers then run it frame by frame, so a test opens it, acts, and closes it
// before looking at the stored switches or the save state. Installed contents, stored switches and
// the auto save are global, so they are reset around each test.
class DlcPanel : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        ClearContentItems();
        ClearContentSwitches();
        m_pPanelPool = GetGameMem()->GetPool("DLC_TEST_MEM");
        CatAssetInfo* pPack = m_Set.GetAssetInfo("DLC_TEST");
        ASSERT_EQ(LoadImage(pPack, m_pPanelPool, WriteUiPackage(TitleUiElements())), 0);
        ASSERT_TRUE(CatCreateObjects(pPack));
        m_panel.Reset();
        m_panel.Build(pPack, "DLC");
    }
    // The panel goes before the base fixture it was built on. The save state is set back to -1 by
    // hand, because a save started by one test would otherwise show up in the next one's checks.
    void TearDown() override
    {
        m_panel.Release();
        GetSysAutoSave().m_iState = -1;
        ClearContentSwitches();
        ClearContentItems();
        FrontTest::TearDown();
    }
    // Input is sampled first, so the update of this same frame already sees the tap or click.
    // Drawing is part of the frame because one test counts draw records.
    void Frame()
    {
        SampleInput();
        m_panel.Update(1.0f);
        m_panel.Calc();
        m_panel.DrawScreen();
    }
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    void Open()
    {
        m_panel.OpenPanel();
        // The limit of 100 frames turns an opening animation that never reaches its loop into a
        // failed assert instead of a hang.
        for (s32 f = 0; f < 100 && !m_panel.IsLooping(); ++f) {
            Frame();
        }
        ASSERT_TRUE(m_panel.IsLooping());
    }
    void Close()
    {
        Tap(kCancel);
        for (s32 f = 0; f < 100 && !m_panel.IsClosed(); ++f) {
            Frame();
        }
        ASSERT_TRUE(m_panel.IsClosed()) << "the open flag clears after the out animation";
    }
    // Pointing, pressing and releasing each get a frame of their own, so the panel sees the three
    // changes one after the other.
    void Click(const char* pszName)
    {
        PointAt(pszName);
        Frame();
        PressLeft();
        Frame();
        ReleaseLeft();
        Frame();
    }
    // A std::string must not be built from a null pointer, so a missing text becomes a readable
    // "(null)" in the failure message.
    std::string Text() { return m_panel.GetWindow().GetText() ? m_panel.GetWindow().GetText() : "(null)"; }

    CControlDLC m_panel;
    GameMemPool* m_pPanelPool = nullptr;
};

TEST_F(DlcPanel, NothingInstalledDarkensEveryRowAndKeysOnlyMoveTheCursor)
{
    Open();
    for (s32 g = 0; g < DLC_PANEL_GROUPS; ++g) {
        const bool bRow = g >= DLC_PANEL_FIRST_ROW_GROUP && g < DLC_PANEL_FIRST_ROW_GROUP + DLC_PANEL_ROWS;
        EXPECT_EQ(m_panel.GetTintChoice(g), bRow ? 1 : 0) << g;
        EXPECT_EQ(m_panel.GetTintLookup(g), g == 0 ? 0 : 1) << g;
    }
    EXPECT_EQ(Text(), "content 0");
    Tap(kUp);
    EXPECT_EQ(m_panel.GetCursor(), 6) << "up from row 0";
    EXPECT_EQ(Text(), "content 6");
    Tap(kDown);
    EXPECT_EQ(m_panel.GetCursor(), 0) << "down from row 6";
    Tap(kRight);
    Tap(kLeft);
    EXPECT_EQ(m_panel.GetSwitch(0), 0) << "keys ignored on a content that is not installed";
}

TEST_F(DlcPanel, TheRowsOfContentsNotInstalledAreDrawnDarkened)
{
    AddDlcItem("KESTRAVOLUMIAN01", "first");
    Open();
    // Remembers where the records stand after opening, so only the draws of the one frame that
    // follows are counted.
    const size_t uMark = Draws().size();
    Frame();
    const std::vector<plat::DrawRecord> draws = Draws();
    s32 nGrey = 0, nWhole = 0;
    for (size_t i = uMark; i < draws.size(); ++i) {
        const f32* pColour = draws[i].PsConstant(167);  // the model colour
        // 0.4 has no exact float value, hence the tolerance; 1.0 is exact and is compared directly
        // below. Draws in other colours count for neither side.
        if (std::fabs(pColour[0] - 0.4f) < 1e-4f && std::fabs(pColour[2] - 0.4f) < 1e-4f) {
            ++nGrey;
        } else if (pColour[0] == 1.0f && pColour[1] == 1.0f && pColour[2] == 1.0f) {
            ++nWhole;
        }
    }
    EXPECT_GT(nGrey, 0) << "rows 1 to 6 hold contents that are not installed";
    EXPECT_GT(nWhole, 0) << "the window and the installed row keep their colours";
}

TEST_F(DlcPanel, KeysFlipAnInstalledContentAndAClickSetsAnyRow)
{
    AddDlcItem("KESTRAVOLUMIAN01", "first");
    Open();
    EXPECT_EQ(m_panel.IsInstalled(0), 1);
    EXPECT_EQ(m_panel.GetTintChoice(DLC_PANEL_FIRST_ROW_GROUP), 0) << "installed rows are not darkened";
    Tap(kRight);
    EXPECT_EQ(m_panel.GetSwitch(0), 1);
    // Button names count from 1 and rows from 0, so "btn_on03" is row 2.
    Click("btn_on03");
    EXPECT_EQ(m_panel.GetCursor(), 2);
    EXPECT_EQ(m_panel.GetSwitch(2), 1) << "a click switches on content 3 although it is not installed";
    EXPECT_EQ(Text(), "content 2");
    Close();
    EXPECT_EQ(GetContentSwitch(0), 1);
    EXPECT_EQ(GetContentSwitch(2), 1);
}

TEST_F(DlcPanel, OnThenOffSavesNothingARealChangeSavesOnce)
{
    AddDlcItem("KESTRAVOLUMIAN02", "second");
    Open();
    Tap(kDown);
    // Right flips the switch rather than setting it: row 1 goes 0, 1, 0 and ends as it was stored.
    Tap(kRight);
    Tap(kRight);
    EXPECT_EQ(m_panel.GetSwitch(1), 0);
    Close();
    EXPECT_TRUE(GetSysAutoSave().IsIdle()) << "settings unchanged: no save";

    Open();
    // Row 4 is already off, so this click changes nothing; the next one, on row 1, is the only
    // real difference at closing.
    Click("btn_off05");
    Click("btn_on02");
    EXPECT_EQ(m_panel.GetCursor(), 1);
    Close();
    EXPECT_EQ(GetSysAutoSave().m_iState, 0) << "one save started";
    EXPECT_EQ(GetSysAutoSave().m_iKind, SYS_SAVE_KIND_CONFIG);
}

}  // namespace
