// The sound test window driven as the setup menu drives it: its bundle
// loaded from a data folder through the load queue, pad and pointer input
// scripted frame by frame. Cursor wrap and scrolling, the bar by pointer,
// locked and heard cues, play and stop with the icon and the achievement,
// cancel keeping the music, the texts' draw arguments, and packages that
// lack nodes or texts.
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "data/fname_registry.h"
#include "data/loader.h"
#include "data/ui_assets.h"
#include "front/front_fixture.h"
#include "menu/sound_top.h"
#include "platform/headless/game_platform_headless.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"
#include "support/audio_headless.h"
#include "system/achievement.h"
#include "system/async_file.h"
#include "system/cthread.h"
#include "system/ctask.h"
#include "tools/fname_list_writer.h"
#include "tools/sound_bank_writer.h"
#include "tools/sound_test_package_writer.h"
#include "ui/common_ui_package.h"

namespace {

using namespace fronttest;

constexpr s32 kCues = SOUND_TEST_LAST_CUE + 1;

// Keeps the text; every text of the sound test is white.
void RecordWhiteText(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha, f32 fScaleX,
                     f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing, f32 fLineSpacing)
{
    EXPECT_EQ(fRed + fGreen + fBlue, 3.0f) << "texts are white";
    RecordText(pszText, fX, fY, fRed, fGreen, fBlue, fAlpha, fScaleX, fScaleY, iFlags, fDepth, fCharSpacing,
               fLineSpacing);
}

// The music names of the cues: "%03d_track" + cue.
std::vector<std::string> MusicNames()
{
    std::vector<std::string> names;
    for (s32 i = 0; i < kCues; ++i) {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%03d_track", static_cast<int>(i + 1));
        names.push_back(sz);
    }
    return names;
}

std::string HeardFlag(s32 iCue)
{
    return "bgm" + MusicNames()[size_t(iCue)].substr(0, 3);
}

class SoundTop : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        s_drawn.clear();
        SetSoundTopTextDrawer(&RecordWhiteText);
        plat::SetGamePlatform(&m_platform);
        m_platform.Init();
        RequestAchievementState();
        m_platform.RunCallbacks();
        ClearBgmName();
        SetMouseDecideDisabled(false);

        // The data folder, its registry and the load queue run by the test.
        m_root = m_saveFolder / "data";
        std::filesystem::create_directories(m_root / "dlc");
        StartJobWorkers();
        AsyncFileInit();
        InitLoadQueue();
        LoaderReset();
        SetFnameFolders(m_root.string().c_str(), (m_root / "dlc/").string().c_str());
        ASSERT_TRUE(InitFnameRegistry());
        SetLoaderTask(&m_loaderTask);

        std::vector<std::vector<MouseRectDesc>> groups(10);
        groups[SOUND_TEST_RECT_GROUP] = SoundTestRects();
        m_in.BindRects(WriteMouseRectFile(groups));
        std::vector<FlagDefDesc> flags;
        for (s32 i = 0; i < kCues; ++i) {
            flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, HeardFlag(i)});
        }
        m_flags = WriteFlagTable(flags);
        BindFlagTable(m_flags.data(), m_flags.size());
        SetTexts(SoundTestCueTexts(MusicNames()), SoundTestTitleTexts(kCues), SoundTestInfoTexts(kCues));

        CatAssetInfo* pCommon = GetCommonUiPack();
        ASSERT_NE(pCommon, nullptr);
        ASSERT_EQ(LoadImage(pCommon, GetGameMem()->GetPool(COMMON_UI_POOL), CommonUiPackage()), 0);
        GetCommonUi().Build();
        Top().Reset();
    }
    void TearDown() override
    {
        Top().Release();
        PumpLoads();
        for (int i = 0; i < 1000 && AsyncFileClose("") == 0; ++i) {
            std::this_thread::yield();
        }
        StopJobWorkers();
        InitLoadQueue();
        LoaderReset();
        TermFnameRegistry();
        SetLoaderTask(nullptr);
        ClearBgmName();
        SetMouseDecideDisabled(false);
        SetSoundTopTextDrawer(nullptr);
        plat::SetGamePlatform(nullptr);
        FrontTest::TearDown();
    }

    static CSoundTop& Top() { return GetSoundTop(); }

    void SetTexts(const std::vector<TextTableEntry>& cues, const std::vector<TextTableEntry>& titles,
                  const std::vector<TextTableEntry>& infos)
    {
        m_texts.files["SOUNDCUE"] = WriteTextTable(cues);
        m_texts.files["SOUNDTEXT"] = WriteTextTable(titles);
        m_texts.files["SOUNDINFO"] = WriteTextTable(infos);
        std::vector<TextTableEntry> help = FrontHelpTexts();
        help.push_back(TextEntry("SOUND_TEXT_U0", "upper help"));
        help.push_back(TextEntry("SOUND_TEXT_D0", "lower help"));
        m_texts.files["HELP"] = WriteTextTable(help);
        BindGameTextTables();
    }

    static bool PumpLoads()
    {
        for (int i = 0; i < 200000; ++i) {
            if (IsLoadFinished()) {
                return true;
            }
            RunLoadQueueHead();
            std::this_thread::yield();
        }
        return IsLoadFinished();
    }

    // The menu's reset, load and build over a package in the data folder.
    void Build(const UiElementDesc& layout)
    {
        const std::filesystem::path path = m_root / DEMO_SOUND_UI_PATH;
        std::filesystem::create_directories(path.parent_path());
        const std::vector<u8> bytes = WriteUiPackage({layout});
        FILE* pFile = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), pFile), bytes.size());
        std::fclose(pFile);
        CFnameListWriter list;
        list.Group("UI").Entry({"SOUND"}, DEMO_SOUND_UI_PATH);
        const std::vector<u8> image = list.Build();
        ParseFnameList(ByteView(image.data(), image.size()), nullptr);
        Top().Load();
        ASSERT_TRUE(PumpLoads());
        Top().Build();
        ASSERT_NE(GetSoundUiAsset().GetModel(0, nullptr), nullptr) << "the bundle loaded";
    }
    void Build() { Build(SoundTestLayoutElement()); }

    // One frame of the menu's step: input, update, animate, draw.
    void Frame()
    {
        SampleInput();
        s_drawn.clear();
        Top().Update();
        Top().Animate(1.0f);
        Top().Draw();
    }
    template <class F>
    bool Until(F done, s32 iMax = 200)
    {
        for (s32 f = 0; f < iMax && !done(); ++f) {
            Frame();
        }
        return done();
    }
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    void OpenActive()
    {
        Top().Open();
        ASSERT_EQ(Top().GetState(), SOUND_TOP_OPENING);
        ASSERT_TRUE(Until([] { return Top().GetState() == SOUND_TOP_ACTIVE; }));
    }
    static void Hear(s32 iCue) { SetFlag(HeardFlag(iCue).c_str(), 1); }
    void PointAtRect(const std::string& name, f32 fDown = 0.5f)
    {
        for (const MouseRectDesc& d : SoundTestRects()) {
            if (d.name == name) {
                const f32 fY = d.fY + d.fHeight * fDown;
                SetCursorPosition(s32(d.fX * 960.0f / 1920.0f), s32(fY * 544.0f / 1080.0f));
                return;
            }
        }
        FAIL() << name;
    }
    void ExpectRows(s32 iTop)
    {
        EXPECT_EQ(Top().GetTop(), iTop);
        EXPECT_EQ(Top().GetBottom(), iTop + SOUND_TEST_ROWS - 1);
    }
    static std::vector<std::string> DrawnTexts()
    {
        std::vector<std::string> out;
        for (const DrawnText& d : s_drawn) {
            out.push_back(d.text);
        }
        return out;
    }

    plat::HeadlessGamePlatform m_platform;
    CTask m_loaderTask;
    std::filesystem::path m_root;
};

}  // namespace

TEST_F(SoundTop, OpenLoadsItsBundleAndSetsUpTheWindow)
{
    Build();
    SetMouseDecideDisabled(false);
    Top().Open();
    EXPECT_TRUE(Top().IsOpen());
    EXPECT_EQ(Top().GetState(), SOUND_TOP_OPENING);
    EXPECT_TRUE(IsMouseDecideDisabled()) << "the left button does not decide in the window";
    EXPECT_NEAR(Top().GetScrollBar().GetLength(), 184.0f, 1e-6f);
    EXPECT_NEAR(Top().GetScrollBar().GetRatio(), 7.0f / 50.0f, 1e-6f);
    // Keys do nothing until the opening clip has ended.
    Tap(kDown);
    EXPECT_EQ(Top().GetCursor(), 0);
    ASSERT_TRUE(Until([] { return Top().GetState() == SOUND_TOP_ACTIVE; }));
    EXPECT_EQ(Top().GetCursor(), 0);
    ExpectRows(0);
    EXPECT_STREQ(GetHelpWinUi().GetLine(0).pszText, "upper help");
    EXPECT_EQ(GetHelpWinUi().GetLine(0).fMaxWidth, 760.0f);
    EXPECT_STREQ(GetHelpWinUi().GetLine(1).pszText, "lower help");
    EXPECT_EQ(GetHelpWinUi().GetLine(1).fMaxWidth, 940.0f);
}

TEST_F(SoundTop, CursorWrapsAndTheRowsFollow)
{
    Build();
    OpenActive();
    Tap(kUp);
    EXPECT_EQ(Top().GetCursor(), 50) << "up from 0 wraps to the last cue";
    ExpectRows(44);
    Tap(kDown);
    EXPECT_EQ(Top().GetCursor(), 0) << "down from 50 wraps to 0";
    ExpectRows(0);
    for (s32 i = 0; i < 7; ++i) {
        Tap(kDown);
    }
    EXPECT_EQ(Top().GetCursor(), 7);
    ExpectRows(1);
    for (s32 i = 0; i < 2; ++i) {
        Tap(kUp);
    }
    EXPECT_EQ(Top().GetCursor(), 5);
    ExpectRows(1);  // the rows move only when the cursor leaves them
    // A held key repeats on the second repeat word: after 8 frames, then every 4.
    m_pad.Hold(kDown);
    for (s32 f = 0; f < 9; ++f) {
        Frame();
    }
    m_pad.Release();
    EXPECT_EQ(Top().GetCursor(), 7);
}

TEST_F(SoundTop, TheBarDraggedAndTheRowsPointedAt)
{
    Build();
    OpenActive();
    PointAtRect("list_bar", 0.43f);
    PressLeft();
    Frame();
    EXPECT_NEAR(Top().GetTop(), 21, 1) << "top = 43 x p / 0.86";
    EXPECT_EQ(Top().GetCursor(), Top().GetTop());
    // Dragged on to the end of the bar: rows 43..49.
    PointAtRect("list_bar", 0.999f);
    Frame();
    EXPECT_EQ(Top().GetCursor(), 43);
    ExpectRows(43);
    ReleaseLeft();
    Frame();
    // Cue 50 is reached with the keys.
    for (s32 i = 0; i < 7; ++i) {
        Tap(kDown);
    }
    EXPECT_EQ(Top().GetCursor(), 50);
    ExpectRows(44);
    // The pointer over a row moves the cursor there.
    PointAtRect("list_03");
    Frame();
    EXPECT_EQ(Top().GetCursor(), 46);
    EXPECT_EQ(Top().GetScrollBar().GetPos(), 44) << "the bar follows the first row";
}

TEST_F(SoundTop, LockedCuesReadAsUnknownAndDoNotPlay)
{
    Build();
    Hear(1);
    OpenActive();
    Frame();
    const std::vector<std::string> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 8u) << "seven rows and the info line";
    EXPECT_EQ(texts[0], "???");
    EXPECT_EQ(texts[1], "Track 2");
    EXPECT_EQ(texts[2], "???");
    EXPECT_EQ(texts[7], "???") << "the cursor's cue 0 is locked";
    Tap(kDecide);
    EXPECT_FALSE(Top().IsPlaying());
    EXPECT_STREQ(GetBgmName(), "");
    EXPECT_EQ(Top().GetIconState(), SOUND_ICON_NONE);
    EXPECT_FALSE(IsAchievementUnlocked(SOUND_TEST_ACHIEVEMENT));
}

TEST_F(SoundTop, DecidePlaysAndStopsAndCancelKeepsTheMusic)
{
    Build();
    Hear(1);
    Hear(3);
    OpenActive();
    Tap(kDown);
    Tap(kDecide);
    EXPECT_TRUE(Top().IsPlaying());
    EXPECT_EQ(Top().GetPlayingCue(), 1);
    EXPECT_STREQ(GetBgmName(), "002_track");
    EXPECT_EQ(Top().GetIconState(), SOUND_ICON_SHOWN);
    EXPECT_TRUE(Top().GetIcon().IsInOrLoop());
    EXPECT_TRUE(IsAchievementUnlocked(SOUND_TEST_ACHIEVEMENT));
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u);

    // Another heard cue switches the music; the achievement is not sent again.
    Tap(kDown);
    Tap(kDown);
    Tap(kDecide);
    EXPECT_EQ(Top().GetPlayingCue(), 3);
    EXPECT_STREQ(GetBgmName(), "004_track");
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u);

    // Decide on the playing cue stops it.
    Tap(kDecide);
    EXPECT_FALSE(Top().IsPlaying());
    EXPECT_STREQ(GetBgmName(), "");
    EXPECT_EQ(Top().GetIconState(), SOUND_ICON_HIDDEN);

    // Play again, then cancel: the window closes, the music plays on.
    Tap(kDecide);
    ASSERT_TRUE(Top().IsPlaying());
    SetMouseDecideDisabled(true);
    Tap(kCancel);
    EXPECT_EQ(Top().GetState(), SOUND_TOP_CLOSING);
    EXPECT_EQ(Top().GetIconState(), SOUND_ICON_HIDDEN);
    EXPECT_TRUE(s_drawn.empty()) << "no texts while closing";
    EXPECT_FALSE(IsMouseDecideDisabled()) << "the setting saved at open is back";
    ASSERT_TRUE(Until([] { return !Top().IsOpen(); }));
    EXPECT_EQ(Top().GetState(), SOUND_TOP_CLOSED);
    EXPECT_STREQ(GetBgmName(), "004_track");
    // Closed: update and draw do nothing.
    Tap(kDown);
    EXPECT_EQ(Top().GetCursor(), 3);
    EXPECT_TRUE(s_drawn.empty());
    // The menu's release stops it.
    Top().Release();
    EXPECT_STREQ(GetBgmName(), "");
}

// The same window with the music bank playing on the headless engine.
class SoundTopHeard : public SoundTop {
protected:
    void SetUp() override
    {
        SoundTop::SetUp();
        plat::ResetHeadlessAudioConfig();
        plat::UseHeadlessAudio();
        SoundSysSetup();
    }
    void TearDown() override
    {
        ClearBgmName();
        SoundSysShutdown();
        plat::UseHeadlessAudio(false);
        plat::ResetHeadlessAudioConfig();
        SoundTop::TearDown();
    }
    // The settings and a "BGM" bank of the cues' tracks (a minute each).
    void BootMusic()
    {
        CWaveBankWriter waves("BGM_W");
        waves.Wave(1, 8, 1000, 60000);
        CSoundBankWriter bank("BGM");
        const u8 uRef = bank.WaveBank("BGM_W");
        for (const std::string& name : MusicNames()) {
            bank.Cue(name, uRef, 0, 3);
        }
        WriteData("sound/settings.acf", CSoundSettingsWriter::Standard().BuildAcf());
        WriteData("sound/bgm.acb", BuildAcb(bank.Build(), waves.Build()));
        CFnameListWriter list;
        list.Group("SOUND").Entry({"ACF"}, "sound/settings.acf").Entry({"BGM", "ACB"}, "sound/bgm.acb");
        const std::vector<u8> image = list.Build();
        ParseFnameList(ByteView(image.data(), image.size()), nullptr);
        ASSERT_TRUE(RequestSoundSettings(&m_loaderTask));
        ASSERT_TRUE(PumpLoads());
        ASSERT_TRUE(SoundSysStart());
        ASSERT_GE(RequestSoundBank(&m_loaderTask, "BGM", nullptr), 0);
        ASSERT_TRUE(PumpLoads());
        ASSERT_GE(CreateSoundBank("BGM"), 0);
    }
    void WriteData(const std::string& rel, const std::vector<u8>& bytes)
    {
        const std::filesystem::path path = m_root / rel;
        std::filesystem::create_directories(path.parent_path());
        FILE* pFile = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), pFile), bytes.size());
        std::fclose(pFile);
    }
    static void SoundFrames(s32 n)
    {
        for (s32 i = 0; i < n; ++i) SoundUpdate();
    }
    // The voice playing a cue's track, or -1.
    static s32 VoiceOf(s32 iCue)
    {
        const s32 iCueId = GetBankCueId("BGM", MusicNames()[size_t(iCue)].c_str());
        for (s32 i = 0; i < GetVoiceCount(); ++i) {
            const SoundVoice* pVoice = SoundGetVoice(i);
            if (pVoice != nullptr && pVoice->nCueId == iCueId && IsSoundVoiceActive(i)) return i;
        }
        return -1;
    }
    static f32 Volume(s32 iVoice) { return SoundGetVoice(iVoice)->fVolume; }
};

// A track fades in over 30 frames; switching to another fades the old one
// out over 60 (1/60 of the volume a frame) under the new one's fade-in, and
// a stop by decide or by the window's release fades out over 60 as well.
TEST_F(SoundTopHeard, TracksFadeInAndOutAsTheyAreSwitchedAndStopped)
{
    Build();
    BootMusic();
    Hear(1);
    Hear(3);
    OpenActive();
    Tap(kDown);
    Tap(kDecide);
    const s32 iFirst = VoiceOf(1);
    ASSERT_GE(iFirst, 0);
    SoundFrames(15);
    EXPECT_NEAR(Volume(iFirst), 0.5f, 1e-3f) << "half way in";
    SoundFrames(16);
    EXPECT_NEAR(Volume(iFirst), 1.0f, 1e-3f) << "in";

    Tap(kDown);
    Tap(kDown);
    Tap(kDecide);  // the track of cue 3
    const s32 iSecond = VoiceOf(3);
    ASSERT_GE(iSecond, 0);
    SoundFrames(15);
    EXPECT_NEAR(Volume(iSecond), 0.5f, 1e-3f) << "the new track half way in";
    ASSERT_EQ(VoiceOf(1), iFirst) << "the old track still sounds";
    EXPECT_NEAR(Volume(iFirst), 0.75f, 1e-3f) << "a quarter of the way out";
    SoundFrames(15);
    EXPECT_NEAR(Volume(iFirst), 0.5f, 1e-3f) << "half way out";
    SoundFrames(29);
    ASSERT_EQ(VoiceOf(1), iFirst) << "the last step still sounds";
    EXPECT_NEAR(Volume(iFirst), 1.0f / 60.0f, 1e-3f);
    SoundFrames(4);
    EXPECT_LT(VoiceOf(1), 0) << "stopped after the fade";
    EXPECT_NEAR(Volume(iSecond), 1.0f, 1e-3f);

    // Decide on the playing track stops it with the fade.
    Tap(kDecide);
    ASSERT_FALSE(Top().IsPlaying());
    SoundFrames(30);
    ASSERT_EQ(VoiceOf(3), iSecond);
    EXPECT_NEAR(Volume(iSecond), 0.5f, 1e-3f);
    SoundFrames(33);
    EXPECT_LT(VoiceOf(3), 0);

    // Playing when the window is let go of: the release fades it out.
    Tap(kDecide);
    const s32 iThird = VoiceOf(3);
    ASSERT_GE(iThird, 0);
    SoundFrames(31);
    Top().Release();
    SoundFrames(30);
    ASSERT_EQ(VoiceOf(3), iThird);
    EXPECT_NEAR(Volume(iThird), 0.5f, 1e-3f);
    SoundFrames(33);
    EXPECT_LT(VoiceOf(3), 0);
}

TEST_F(SoundTop, AClickDecidesOnItsRow)
{
    Build();
    Hear(2);
    OpenActive();
    PointAtRect("list_03");
    Frame();
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(Top().GetCursor(), 2);
    EXPECT_TRUE(Top().IsPlaying());
    EXPECT_EQ(Top().GetPlayingCue(), 2);
}

TEST_F(SoundTop, TextsAreDrawnWithTheirFlagsScalesAndFade)
{
    Build();
    Hear(0);
    OpenActive();
    Frame();
    ASSERT_EQ(s_drawn.size(), 8u);
    for (s32 r = 0; r < 7; ++r) {
        const DrawnText& d = s_drawn[size_t(r)];
        EXPECT_EQ(u32(d.iFlags), 0x80000008u) << r;
        EXPECT_EQ(d.fDepth, 0.0f);
        EXPECT_EQ(d.fCharSpacing, -64.0f);
        EXPECT_EQ(d.fLineSpacing, -64.0f);
        EXPECT_NEAR(d.fScaleX, 1.0f, 1e-5f);
        EXPECT_NEAR(d.fScaleY, 1.0f, 1e-5f);
    }
    // Rows go down the screen at the layout's nodes (40 units apart).
    EXPECT_NEAR(s_drawn[1].fY - s_drawn[0].fY, 40.0f, 0.01f);
    const DrawnText& info = s_drawn[7];
    EXPECT_EQ(info.text, "About track 1.");
    EXPECT_EQ(u32(info.iFlags), 0x80000000u);
    EXPECT_NEAR(info.fScaleX, 0.75f, 1e-5f);
    EXPECT_NEAR(info.fScaleY, 1.0f, 1e-5f);
    EXPECT_EQ(info.fLineSpacing, -64.0f);
    // The fade grows by 0.2 a drawn frame up to 1.
    const f32 fBefore = s_drawn[0].fAlpha;
    Frame();
    EXPECT_NEAR(s_drawn[0].fAlpha, std::min(fBefore + 0.2f, 1.0f), 1e-5f);
    for (s32 f = 0; f < 6; ++f) {
        Frame();
    }
    EXPECT_EQ(s_drawn[0].fAlpha, 1.0f);
}

TEST_F(SoundTop, MissingNodesAndTextsDrawNothingForThem)
{
    UiElementDesc layout = SoundTestLayoutElement();
    std::erase_if(layout.nodes, [](const UiNodeDesc& n) { return n.name == "font_02" || n.name == "font_07"; });
    Build(layout);
    // Titles only for cues 0 and 1, no lines, no name for cue 3.
    std::vector<TextTableEntry> cues = SoundTestCueTexts(MusicNames());
    cues.erase(cues.begin() + 3);
    SetTexts(cues, SoundTestTitleTexts(2), {});
    for (s32 i = 0; i < 5; ++i) {
        Hear(i);
    }
    OpenActive();
    Frame();
    // Rows 0, 1 titled; row 2 has no node; row 3 has no name (locked);
    // row 4 heard without a title draws nothing; 5, 6 locked; no info node.
    EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"Track 1", "Track 2", "???", "???", "???"}));
    Tap(kDown);
    Tap(kDown);
    Tap(kDown);
    Tap(kDecide);
    EXPECT_FALSE(Top().IsPlaying()) << "a cue without a name is locked";
}

TEST_F(SoundTop, APackageWithoutClipsStillOpensAndCloses)
{
    UiElementDesc layout = SoundTestLayoutElement();
    layout.clips.clear();
    Build(layout);
    OpenActive();
    Tap(kCancel);
    EXPECT_TRUE(Until([] { return !Top().IsOpen(); }));
}

TEST_F(SoundTop, WithoutTheBundleTheWindowStillRuns)
{
    // No registry entry: nothing loads, nothing is drawn from the pack.
    Top().Load();
    ASSERT_TRUE(PumpLoads());
    Top().Build();
    Hear(0);
    OpenActive();
    Tap(kDecide);
    EXPECT_TRUE(Top().IsPlaying());
    EXPECT_TRUE(s_drawn.empty()) << "no layout nodes, no texts";
    Tap(kCancel);
    EXPECT_TRUE(Until([] { return !Top().IsOpen(); }));
}

TEST_F(SoundTop, TheIconIsDrawnOnlyWhileItsRowIsVisible)
{
    Build();
    Hear(0);
    OpenActive();
    Tap(kDecide);
    ASSERT_EQ(Top().GetIconState(), SOUND_ICON_SHOWN);
    Frame();
    auto drawsOfOneDraw = [] {
        const size_t uBefore = DrawCount();
        Top().Draw();
        return DrawCount() - uBefore;
    };
    const size_t uWithIcon = drawsOfOneDraw();
    for (s32 i = 0; i < 7; ++i) {
        Tap(kDown);
    }
    ExpectRows(1);
    EXPECT_LT(drawsOfOneDraw(), uWithIcon) << "cue 0 scrolled out of view";
    for (s32 i = 0; i < 7; ++i) {
        Tap(kUp);
    }
    ExpectRows(0);
    EXPECT_EQ(drawsOfOneDraw(), uWithIcon);
}
