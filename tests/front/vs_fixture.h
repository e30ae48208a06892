// The VS menu's test kit: the VS pack loaded, section 10 of the rectangles
// bound, the VS state cleared, and frame helpers for one widget.
#pragma once

#include <functional>
#include <string>

#include "ui/save_flows.h"
#include "front/front_fixture.h"
#include "front/vs_menu_top.h"
#include "front/vs_state.h"
#include "tools/vs_package_writer.h"

namespace fronttest {

class VsTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        std::vector<std::vector<MouseRectDesc>> groups(11);
        groups[10] = VsMenuRects();
        m_in.BindRects(WriteMouseRectFile(groups));
        GetVsState() = VsState();
        m_pPack = LoadElements(VsUiElements());
        ASSERT_NE(m_pPack, nullptr);
    }
    void TearDown() override
    {
        GetVsState() = VsState();
        GetUnlockNotice().Reset();
        FrontTest::TearDown();
    }

    // One frame of a widget: input, motions, logic.
    void Frame(CMenuBaseUi& ui)
    {
        SampleInput();
        ui.Update(1.0f);
        ui.Calc();
    }
    // Frames until the condition holds; the number taken, or -1 after 1000.
    s32 FramesUntil(CMenuBaseUi& ui, const std::function<bool()>& done)
    {
        for (s32 f = 0; f < 1000; ++f) {
            if (done()) {
                return f;
            }
            Frame(ui);
        }
        return -1;
    }
    void Tap(CMenuBaseUi& ui, u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame(ui);
    }
    void PointAtVs(const std::string& name)
    {
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        ASSERT_TRUE(FindVsRectCentre(name, &fX, &fY)) << name;
        SetCursorPosition(s32(fX * 960.0f / 1920.0f), s32(fY * 544.0f / 1080.0f));
    }
    void ReplaceHelpTexts(const std::vector<TextTableEntry>& extra)
    {
        std::vector<TextTableEntry> texts = FrontHelpTexts();
        texts.insert(texts.end(), extra.begin(), extra.end());
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(texts);
        InitGameTexts();
        BindGameTextTables();
    }

    // ---- the whole VS menu, one test frame (MenuFrame) at a time
    virtual void MenuFrame() {}
    // Frames until the condition holds, at most iLimit.
    bool Until(const std::function<bool()>& done, s32 iLimit = 4000)
    {
        for (s32 f = 0; f < iLimit; ++f) {
            if (done()) {
                return true;
            }
            MenuFrame();
        }
        return done();
    }
    // A key once the widget takes input, then frames until the menu's step
    // moves.
    void Press(CMenuBaseUi& ui, u32 uKey, s32 iLoopState = 1)
    {
        ASSERT_TRUE(Until([&] { return ui.IsState(iLoopState); })) << "step " << GetVsMenuTop().GetStep();
        const s32 iStep = GetVsMenuTop().GetStep();
        m_pad.Tap(uKey);
        MenuFrame();
        if ((uKey & (kDecide | kCancel | VS_SETUP_BUTTON)) != 0) {
            ASSERT_TRUE(Until([&] { return GetVsMenuTop().GetStep() != iStep; })) << "still at step " << iStep;
        }
    }
    void PressGrid(u32 uKey) { Press(GetVsMenuTop().GetGrid(), uKey, 2); }
    // The open box answered once it takes input (the cursor starts on yes).
    void Answer(bool bYes)
    {
        ASSERT_TRUE(Until([] { return MsgBoxGetState() == MSGBOX_INPUT; }));
        for (u32 uKey : {bYes ? 0u : PAD_LEFT, PAD_DECIDE}) {
            if (uKey == 0) {
                continue;
            }
            SampleInput();
            GetCurrentPadInput()->uTrigger = uKey;
            MsgBoxUpdate();
            GetCurrentPadInput()->uTrigger = 0;
        }
    }

    CatAssetInfo* m_pPack = nullptr;
};

}  // namespace fronttest
