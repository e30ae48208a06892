// Shared set-up of the story widget tests: the UI test bed with the story
// UI package written by the data builder (IN and OUT of six frames), the
// message settings, the backlog store and the story bytes reset, and a
// sound table that records what the widgets play: voices are known per
// "bank/cue" and start by giving the callback a voice.
#pragma once

#include "ui/common_ui_package.h"
#include "ui/ui_fixture.h"

#include <set>
#include <string>

#include "adv/adv_ui_set.h"
#include "adv/adv_ui_sound.h"
#include "data/config_data.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "graphics/font.h"
#include "system/cvsync.h"
#include "tools/adv_picture_writer.h"
#include "tools/font_pack_writer.h"
#include "tools/image_writer.h"
#include "tools/texture_bundle_writer.h"

namespace advui {

constexpr s16 IN_FRAMES = 6;

struct SoundCall {
    std::string what;  // "voice", "se", "cancel", "cursor", "stop"
    std::string bank, cue;
    const KORVEX::ISoundPlaybackCallback* pCallback = nullptr;
};

struct FakeSound {
    static inline std::vector<SoundCall> calls;
    static inline std::set<std::string> voices;  // "bank/cue" that play
    static inline s32 iNextHandle = 100;

    static s32 PlayVoice(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback)
    {
        calls.push_back({"voice", pszBank, pszCue, pCallback});
        if (voices.count(std::string(pszBank) + "/" + pszCue) == 0) {
            return -1;
        }
        pCallback->nVoice = iNextHandle;
        return iNextHandle++;
    }
    static s32 PlaySe(const char* pszBank, const char* pszCue)
    {
        calls.push_back({"se", pszBank, pszCue, nullptr});
        return 0;
    }
    static s32 Cancel()
    {
        calls.push_back({"cancel", "", "", nullptr});
        return 0;
    }
    static s32 Cursor()
    {
        calls.push_back({"cursor", "", "", nullptr});
        return 0;
    }
    static bool Stop(KORVEX::ISoundPlaybackCallback* pCallback)
    {
        calls.push_back({"stop", "", "", pCallback});
        const bool bWas = pCallback->IsActive();
        pCallback->OnStop();
        return bWas;
    }
    static s32 Count(const std::string& what)
    {
        s32 n = 0;
        for (const SoundCall& c : calls) n += c.what == what ? 1 : 0;
        return n;
    }
    static void Clear()
    {
        calls.clear();
        voices.clear();
        iNextHandle = 100;
    }
    static inline const AdvUiSound table = {PlayVoice, PlaySe, Cancel, Cursor, Stop};
};

class AdvUiTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetGlobals();
        FakeSound::Clear();
        SetAdvUiSound(&FakeSound::table);
    }
    void TearDown() override
    {
        if (m_bFont) {
            ReleaseFonts();
        }
        SetAdvUiSound(nullptr);
        FakeSound::Clear();
        ResetGlobals();
        UiTest::TearDown();
    }
    static void ResetGlobals()
    {
        SetElapsedFrames(1.0f);
        SetMessageSpeed(0);
        SetAutoWait(0);
        SetBacklogCount(0);
        SetSceneByte0(0);
        SetSceneByte1(0);
        SetSceneByte2(0);
        *GetCurrentPadInput() = PadInput();
        *GetPadState() = PadSnapshot();
    }

    // The story package in the set's own pack, and the set built.
    void BuildSet(CAdvUiSet* pSet)
    {
        pSet->Reset();
        CatAssetInfo* pPack = pSet->GetAdvUiPack();
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(ADV_UI_POOL), WriteUiPackage(AdvUiElements(IN_FRAMES))), 0);
        pSet->Build();
    }
    // The common package's objects (slide bar and sound icon of the backlog).
    void LoadCommon()
    {
        CatAssetInfo* pPack = GetCommonUiPack();
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(COMMON_UI_POOL), CommonUiPackage()), 0);
        ASSERT_TRUE(CatCreateObjects(pPack));
    }
    CatAssetInfo* StoryPack() { return LoadElements(AdvUiElements(IN_FRAMES)); }

    // Font 0 with the glyphs ' ', 'A' and 'B'.
    void LoadFont()
    {
        InitFonts();
        m_bFont = true;
        const std::vector<u8> pixels(16 * 16 * 4, 200);
        m_font = WriteTextureBundle({WritePng(16, 16, 4, pixels), WritePng(16, 16, 4, pixels)});
        ASSERT_TRUE(LoadFontPages(m_font.data(), m_font.size(), 0));
        const std::vector<u8> list = WriteFontCharacterList({' ', 'A', 'B'});
        const std::vector<u8> widths = WriteFontWidthBlock(FontWidthDesc{1, 32, 32, 32, 32, {10, 20, 30}});
        ASSERT_TRUE(BuildFontGlyphs(list.data(), list.size(), widths.data(), widths.size(), 0, FONT_BOOT_BLEND_TYPE));
        SetFont(0);
    }
    // The text state's colour as a marker no widget draws with; a text drawn
    // since leaves its own colour and depth there.
    static void MarkTextState()
    {
        TextState& state = GetTextStateForDraw();
        state.fRed = state.fGreen = state.fBlue = state.fAlpha = 0.25f;
        state.fDepth = -5.0f;
    }
    static bool TextDrawnSinceMark() { return GetTextState().fRed != 0.25f; }
    static void ExpectTextColour(f32 r, f32 g, f32 b, f32 fDepth)
    {
        const TextState& state = GetTextState();
        EXPECT_EQ(state.fRed, r);
        EXPECT_EQ(state.fGreen, g);
        EXPECT_EQ(state.fBlue, b);
        EXPECT_EQ(state.fAlpha, 1.0f);
        EXPECT_EQ(state.fDepth, fDepth);
    }
    // Draw records a call leaves.
    template <typename F>
    static size_t DrawsOf(F draw)
    {
        const size_t before = DrawCount();
        draw();
        return DrawCount() - before;
    }

    // One frame of a widget: the animation step, then its logic.
    static void Step(CMenuBaseUi* pUi, s32 n = 1)
    {
        for (s32 i = 0; i < n; ++i) {
            pUi->Update(GetElapsedFrames());
            pUi->Calc();
        }
    }
    // Steps until the predicate holds (at most 200 frames).
    template <typename F>
    static bool StepUntil(CMenuBaseUi* pUi, F pred)
    {
        for (s32 i = 0; i < 200; ++i) {
            if (pred()) return true;
            Step(pUi);
        }
        return pred();
    }

    static void AddBacklog(s32 iCount, const std::string& sVoicePrefix = "v")
    {
        SetBacklogCount(iCount);
        for (s32 i = 0; i < iCount; ++i) {
            CopyBacklogText(i, ("line " + std::to_string(i)).c_str());
            CopyBacklogSpeaker(i, i % 2 == 0 ? "Speaker" : "");
            CopyBacklogVoice(i, sVoicePrefix.empty() ? "" : (sVoicePrefix + std::to_string(i)).c_str());
        }
    }

    std::vector<u8> m_font;
    bool m_bFont = false;
};

}  // namespace advui
