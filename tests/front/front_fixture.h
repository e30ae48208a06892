// The front-end test kit, shared by the tests of the title and the menus:
//
//   FrontTest      the UI test bed (device, arenas, pack builders) with a
//                  headless keyboard and mouse, the help texts and the flag
//                  table the screens read, and a temporary save folder
//   PadScript      per-frame pad words from held buttons: pressed on the
//                  first frame, repeat on the first frame and after 12
//                  frames every 4, repeat-2 on the first and after 8 every 4
//   PointAt/Click  the pointer on a named rectangle of the title's sections
//   Wheel          a wheel step for the next sample
//   RecordText     a text drawer for the screens that keeps each call in
//                  s_drawn
//   CloseBox       closes a notice left open
//
// A frame (SampleInput) samples the input and takes the pad snapshot as the
// game does, then ORs the script's words into the snapshot, so that the
// screens see both.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/flag_store.h"
#include "data/game_text.h"
#include "data/save_machine.h"
#include "system/mouse_input.h"
#include "system/name_hash.h"
#include "system/pad_input.h"
#include "tools/flag_table_writer.h"
#include "tools/mouse_rect_writer.h"
#include "tools/text_table_writer.h"
#include "tools/title_package_writer.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "ui/ui_fixture.h"
#include "ui/ui_loaders.h"

namespace fronttest {

constexpr u32 kUp = 0x4;
constexpr u32 kRight = 0x8;
constexpr u32 kDown = 0x10;
constexpr u32 kLeft = 0x20;
constexpr u32 kCancel = 0x200;
constexpr u32 kDecide = 0x400;
constexpr u32 kStart = 0x2;
constexpr u32 kPagePrev = 0x40;
constexpr u32 kPageNext = 0x80;
constexpr u32 kForm = 0x800;

// Closes a notice left open (bounded).
inline bool CloseBox()
{
    MsgBoxForceClose();
    for (s32 i = 0; i < 200 && !MsgBoxIsClosed(); ++i) {
        MsgBoxUpdate();
    }
    return MsgBoxIsClosed();
}

// The key of a name.
inline u32 U(const char* psz)
{
    return CalcNameHash(psz);
}

// One call of a screen's text drawer, as RecordText keeps it.
struct DrawnText {
    std::string text;
    f32 fX, fY;
    f32 fRed, fGreen, fBlue, fAlpha;
    f32 fScaleX, fScaleY;
    s32 iFlags;
    f32 fDepth, fCharSpacing, fLineSpacing;
};
// The texts drawn since a test last cleared it.
inline std::vector<DrawnText> s_drawn;

// A text drawer (the screens' SetXxxTextDrawer) that appends to s_drawn.
inline void RecordText(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                       f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing)
{
    s_drawn.push_back(
        {pszText, fX, fY, fRed, fGreen, fBlue, fAlpha, fScaleX, fScaleY, iFlags, fDepth, fCharSpacing, fLineSpacing});
}

// Pad words from held buttons, frame by frame.
class PadScript {
public:
    void Hold(u32 uButtons) { m_uHeld = uButtons; }
    void Release() { m_uHeld = 0; }
    // A press for one frame.
    void Tap(u32 uButtons) { m_uTap |= uButtons; }
    // The words of the next frame.
    PadSnapshot Next()
    {
        PadSnapshot s;
        for (s32 b = 0; b < 32; ++b) {
            const u32 uBit = 1u << b;
            if ((m_uHeld & uBit) == 0) {
                m_aiFrames[b] = 0;
                continue;
            }
            const s32 n = m_aiFrames[b]++;
            s.uHold |= uBit;
            if (n == 0) {
                s.uTrigger |= uBit;
            }
            if (n == 0 || (n >= 12 && (n - 12) % 4 == 0)) {
                s.uRepeat |= uBit;
            }
            if (n == 0 || (n >= 8 && (n - 8) % 4 == 0)) {
                s.uRepeatFast |= uBit;
            }
        }
        s.uHold |= m_uTap;
        s.uTrigger |= m_uTap;
        s.uRepeat |= m_uTap;
        s.uRepeatFast |= m_uTap;
        m_uTap = 0;
        return s;
    }

private:
    u32 m_uHeld = 0;
    u32 m_uTap = 0;
    s32 m_aiFrames[32] = {};
};

// The help texts ("HELP") the front end reads, served to the game texts.
class FrontTextLinks : public CGameTextLinks {
public:
    ByteView FindTextFile(const char* pszName) override
    {
        auto it = files.find(pszName);
        return it == files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    void* AllocTextCopy(size_t uSize) override
    {
        copies.emplace_back(uSize);
        return copies.back().data();
    }
    std::map<std::string, std::vector<u8>> files;
    std::vector<std::vector<u8>> copies;
};

inline std::vector<TextTableEntry> FrontHelpTexts()
{
    std::vector<TextTableEntry> out;
    for (s32 i = 0; i <= 6; ++i) {
        out.push_back(TextEntry("TITLE_MENU_HELP", "help " + std::to_string(i)));
    }
    for (s32 i = 0; i < 7; ++i) {
        out.push_back(TextEntry("DLC_CONTENTS", "content " + std::to_string(i)));
    }
    out.push_back(TextEntry("TITLE_MENU_CONFIRM", "new game?"));
    out.push_back(TextEntry("NO_DATA_MODE", "no data"));
    return out;
}

class FrontTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetSharedScreens();
        m_in.Start();
        *GetPadState() = PadSnapshot();
        std::vector<std::vector<MouseRectDesc>> groups(10);
        groups[0] = TitleMenuRects();
        groups[9] = DlcPanelRects();
        m_in.BindRects(WriteMouseRectFile(groups));
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "VSMode"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "TowerMode"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "OpeningMovie"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "adv506_00"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        m_texts.files["HELP"] = WriteTextTable(FrontHelpTexts());
        SetGameTextLinks(&m_texts);
        InitGameTexts();
        BindGameTextTables();
        m_saveFolder = std::filesystem::temp_directory_path() /
                       ("orv_front_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_saveFolder);
        ASSERT_TRUE(SetSaveFolder(m_saveFolder.string().c_str()));
        InitSaveData();
        ClearSetAsideSystemFile();
    }
    void TearDown() override
    {
        ClearSaveState();
        ClearSetAsideSystemFile();
        SetSaveFolder(".");
        std::error_code ec;
        std::filesystem::remove_all(m_saveFolder, ec);
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
        }
        m_in.Stop();
        *GetPadState() = PadSnapshot();
        ResetSharedScreens();
        UiTest::TearDown();
    }

    // The tutorial launcher and its page pack are shared by every screen:
    // a test that leaves a page open must not leak it into the next one.
    static void ResetSharedScreens()
    {
        GetTutorialLauncher() = CTutorialLauncher();
        GetTutorialPackLoader().Release();
    }

    // A slot file in the save folder (its contents do not matter to
    // AnySaveExists).
    void WriteSlotFile(s32 iSlot)
    {
        char szName[SAVE_FILE_NAME_CHARS];
        ASSERT_TRUE(GetSaveFileName(iSlot, szName, sizeof(szName)));
        std::FILE* pFile = std::fopen((m_saveFolder / szName).string().c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fputs("slot", pFile);
        std::fclose(pFile);
    }

    // The input of one frame: sampled, then the script's words added.
    void SampleInput()
    {
        m_in.Sample();
        TakePadSnapshot();
        const PadSnapshot s = m_pad.Next();
        PadSnapshot* pLive = GetPadState();
        pLive->uHold |= s.uHold;
        pLive->uTrigger |= s.uTrigger;
        pLive->uRepeat |= s.uRepeat;
        pLive->uRepeatFast |= s.uRepeatFast;
    }

    // The pointer moved onto a rectangle of the title's sections (the host
    // window is 960 x 544; the rectangles are in 1920 x 1080).
    void PointAt(const std::string& name)
    {
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        ASSERT_TRUE(FindTitleRectCentre(name, &fX, &fY)) << name;
        SetCursorPosition(s32(fX * 960.0f / 1920.0f), s32(fY * 544.0f / 1080.0f));
    }
    // The pointer away from every rectangle.
    void PointAway() { SetCursorPosition(2, 2); }
    void PressLeft() { m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 0}); }
    void ReleaseLeft() { m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 0}); }
    // One wheel step for the next sample (positive up).
    void Wheel(s32 iMotion) { m_in.input.Apply({plat::InputEventKind::MOUSE_WHEEL, iMotion}); }

    UiInput m_in;
    PadScript m_pad;
    FrontTextLinks m_texts;
    std::vector<u8> m_flags;
    std::filesystem::path m_saveFolder;
};

}  // namespace fronttest
