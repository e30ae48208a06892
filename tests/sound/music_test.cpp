// Music by name, the music flags, the note, and the stage music controller.
#include <map>

#include "game_sound_fixture.h"
#include "data/scenario_tables.h"
#include "graphics/font.h"
#include "graphics/render_state.h"
#include "support/demo_font.h"
#include "tools/scenario_table_writer.h"

using namespace soundtest;

namespace {

// The name and sound-title texts the note is made of.
class CNoteTexts : public CGameTextLinks {
public:
    // The view is built from the stored vector's own pointer and length, so the entry must keep
    // its bytes for as long as a bound table reads them. A name that is not in the map gives an
    // empty view.
    ByteView FindTextFile(const char* pszName) override
    {
        const auto it = m_files.find(pszName);
        return it == m_files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    std::map<std::string, std::vector<u8>> m_files;
};

// The quest record and the character themes of the stage.
class CFakeStage : public CStageMusicLinks {
public:
    // Without a record the call returns false and leaves *pOut untouched. With bRecord set and
    // quest left zeroed, the stage gets a record that names no theme, which makes the controller
    // fall back to the story default "036_bgm35".
    bool GetQuestMusic(QuestMusic* pOut) override
    {
        if (!bRecord) return false;
        *pOut = quest;
        return true;
    }
    // Just the key hashed from "g01" has a theme. Any other key, such as that of "n05", gives
    // null, which stands for a character without music of its own.
    const char* GetCharaThemeBgm(u32 uKey) override { return uKey == CalcNameHash("g01") ? "045_bgm44" : nullptr; }
    bool bRecord = false;
    QuestMusic quest{};
};

// The texts, the stage and the quest bytes are members because the game side is handed pointers to
// them: they have to outlive the test body and still exist while TearDown unbinds the table and
// the texts.
class MusicTest : public GameSoundTest {
protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        SetStageMusicLinks(&m_stage);
        m_quests = TowerQuestTable();
        // Bound by pointer and size, so m_quests must not be resized or refilled while the table
        // is in use. TearDown unbinds it with a null pointer before the vector goes away.
        BindQuestTable(m_quests.data(), m_quests.size());
    }
    void TearDown() override
    {
        BindQuestTable(nullptr, 0);
        // Font 0 back to empty, for a test that measured with it.
        InitFonts();
        ReleaseFonts();
        // The tables go before the links, since the bytes they were bound from sit in m_texts.
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        // The tower tests select quests 7 and 3; going back to -1 keeps that choice out of the
        // next test.
        SetCurQuest(-1);
        GameSoundTest::TearDown();
    }
    // Binds a name table with the note's prefix and a title table with one entry. The entry's
    // number is the track's number less one: "051_Kessenroji" looks up SOUND_TITLE_50. Both files
    // and the links must be in place before the tables are bound.
    void BindTexts(const std::string& title)
    {
        m_texts.m_files["NAME"] = WriteTextTable({TextEntry("BGM_NOTE", "Now playing: ")});
        m_texts.m_files["SOUNDTEXT"] = WriteTextTable({TextEntry("SOUND_TITLE_50", title)});
        SetGameTextLinks(&m_texts);
        BindGameTextTables();
    }
    // The voice playing a "BGM" cue, or -1.
    static s32 VoiceOf(s32 iCueIndex)
    {
        // A matching cue id is not enough: the voice must also be active, so a track that has
        // ended or been stopped gives -1. If two voices play the same cue, the lower index is
        // returned.
        for (s32 i = 0; i < GetVoiceCount(); ++i) {
            const SoundVoice* pVoice = SoundGetVoice(i);
            if (pVoice != nullptr && pVoice->nCueId == BgmCue(iCueIndex) && IsSoundVoiceActive(i)) return i;
        }
        return -1;
    }

    CNoteTexts m_texts;
    CFakeStage m_stage;
    std::vector<u8> m_quests;
};

}  // namespace

TEST_F(MusicTest, PlayBgmRemembersTheNameAndSetsItsFlagOnce)
{
    Boot();
    EXPECT_FALSE(GetFlag("bgm051"));
    const s32 iVoice = PlayBgm("051_Kessenroji", nullptr, 0);
    ASSERT_GE(iVoice, 0);
    // The cue index is the number at the front of the name less one, 51 - 1 = 50, while the flag
    // "bgm051" keeps the number as written.
    EXPECT_EQ(SoundGetVoice(iVoice)->nCueId, BgmCue(50));
    EXPECT_TRUE(GetFlag("bgm051"));
    EXPECT_STREQ(GetBgmName(), "051_Kessenroji");
    EXPECT_TRUE(IsBgmSet());
    EXPECT_GE(StopBgm(0), 1);
    EXPECT_FALSE(IsBgmSet());
    // StopBgm forgets the name at once, but the voice is checked after a frame has run, when the
    // stop has reached it.
    SoundFrames(1);
    EXPECT_FALSE(IsSoundVoiceActive(iVoice));
}

// The name is stored before it is known whether the cue exists, so a failed start still replaces
// the remembered name. Of the 40 sevens, 31 are kept. PlayBgmOnce then plays cue 35 and leaves
// both the name and the flags alone.
TEST_F(MusicTest, AMusicNameIsKeptToThirtyOneCharacters)
{
    Boot();
    const std::string longName(40, '7');
    EXPECT_EQ(PlayBgm(longName.c_str(), nullptr, 0), -1) << "no such cue";
    EXPECT_EQ(std::string(GetBgmName()), longName.substr(0, 31)) << "still remembered";
    EXPECT_GE(PlayBgmOnce("036_bgm35", nullptr, 0), 0);
    EXPECT_EQ(std::string(GetBgmName()), longName.substr(0, 31)) << "once forms forget nothing";
    EXPECT_FALSE(GetFlag("bgm036")) << "once forms set no flag";
}

// StopBgm works from the remembered name. PlayBgmOnce remembers none, so StopBgm returns -1 and
// the voice is still active a frame later; such a track has to be stopped through StopBgmByName.
TEST_F(MusicTest, StopBgmWithoutANameStopsNothing)
{
    Boot();
    const s32 iVoice = PlayBgmOnce("051_Kessenroji", nullptr, 0);
    ASSERT_GE(iVoice, 0);
    EXPECT_EQ(StopBgm(0), -1);
    EXPECT_FALSE(IsBgmSet());
    SoundFrames(1);
    EXPECT_TRUE(IsSoundVoiceActive(iVoice));
    EXPECT_GE(StopBgmByName("051_Kessenroji", 0), 1);
}

TEST_F(MusicTest, SystemShortcutsPlayTheirCuesOfTheSystemBank)
{
    Boot();
    // The expected ids are looked up by name in the bank, so the test does not depend on the order
    // of its cues.
    const s32 iDecide = GetBankCueId("SYSTEM", "DECIDE");
    const s32 iVoice = SysSeDecide();
    ASSERT_GE(iVoice, 0);
    EXPECT_EQ(SoundGetVoice(iVoice)->nCueId, iDecide);
    const s32 iCursor = PlaySeCursor(nullptr, 0);
    ASSERT_GE(iCursor, 0);
    EXPECT_EQ(SoundGetVoice(iCursor)->nCueId, GetBankCueId("SYSTEM", "CURSOR"));
    EXPECT_EQ(SysSePause(), -1) << "the test bank has no such cue";
}

// No Boot is needed: the note text is made from the track name and the two text tables alone.
TEST_F(MusicTest, TheNoteShowsTheTitleOfTheTrack)
{
    BindTexts("Kessen");
    char szNote[BGM_NOTE_BYTES];
    BuildBgmNoteText("051_Kessenroji", szNote, BGM_NOTE_BYTES);
    EXPECT_STREQ(szNote, "Now playing: Kessen");
    // None of these names begins with three digits, so no title can be looked up. The buffer still
    // holds the previous text on the first round, so the empty result also shows that a failed
    // build clears it.
    for (const char* pszName : {"0ab_x", "05", "", "0"}) {
        BuildBgmNoteText(pszName, szNote, BGM_NOTE_BYTES);
        EXPECT_STREQ(szNote, "") << "no title number in '" << pszName << "'";
    }
}

TEST_F(MusicTest, ALongTitleStaysInsideTheNote)
{
    BindTexts(std::string(300, 'T'));
    // Eight guard bytes follow the part the function is told about. The prefix and title come to
    // 13 + 300 characters and must be cut to BGM_NOTE_BYTES - 1 plus the terminator. Filling with
    // 'X' first means that terminator can only come from the function.
    char aszNote[BGM_NOTE_BYTES + 8];
    std::memset(aszNote, 'X', sizeof(aszNote));
    BuildBgmNoteText("051_Kessenroji", aszNote, BGM_NOTE_BYTES);
    EXPECT_EQ(std::strlen(aszNote), size_t(BGM_NOTE_BYTES - 1));
    EXPECT_EQ(aszNote[BGM_NOTE_BYTES], 'X') << "nothing written past the buffer";
}

TEST_F(MusicTest, TheNoteFadesInHoldsAndFadesOut)
{
    Boot();
    BindTexts("Kessen");
    // Mode 1 plays "051_Kessenroji", the one track BindTexts gives a title, so the note has text
    // to show.
    SetGameMode(1);
    StartStageMusic();
    ASSERT_STREQ(GetBgmNote().szText, "Now playing: Kessen");
    s32 iFadeIn = 0, iHold = 0, iFadeOut = 0;
    // Each draw is sorted by whether it raised, kept or lowered the alpha. A full run takes about
    // 220 draws, so the limit of 400 ends the loop even if the note never empties.
    for (s32 i = 0; i < 400 && GetBgmNote().szText[0] != '\0'; ++i) {
        const f32 fBefore = GetBgmNote().fAlpha;
        DrawBgmNote();
        const f32 fAfter = GetBgmNote().fAlpha;
        if (fAfter > fBefore) ++iFadeIn;
        else if (fAfter == fBefore) ++iHold;
        else ++iFadeOut;
    }
    // The alpha moves by 0.05 a draw, so 1 / 0.05 = 20 draws each way. The tolerance takes up the
    // rounding of repeated float additions.
    EXPECT_NEAR(iFadeIn, 20, 1);
    EXPECT_NEAR(iHold, 180, 2) << "90 scaled steps of 0.5";
    EXPECT_NEAR(iFadeOut, 20, 1);
    EXPECT_STREQ(GetBgmNote().szText, "") << "emptied once faded out";
}

// The note reads on a dark plate over whatever sky the stage shows: the
// plate starts where the text does, takes in the whole line as the demo
// font lays it out (a longer title a wider plate, never past the screen's
// edge), and fades in and out with the note. The text after it draws in
// its font's 2-D type (in the plate's, its glyphs would draw as solid
// blocks).
TEST_F(MusicTest, TheNoteReadsOnAPlateThatFadesWithIt)
{
    // The members read the current draw mode and type when the object is made, and the destructor
    // puts them back. It runs even when a failing ASSERT leaves the test early, so the changed
    // state does not reach later tests.
    struct DrawStateBack {
        u32 uMode = GetRenderMode();
        s32 iType = Get2DDrawType();
        ~DrawStateBack()
        {
            SetRenderMode(uMode);
            Set2DRenderState(iType);
        }
    } back;
    InitFonts();
    // The plate is sized from the measured line, so a font with glyph widths has to be loaded
    // before the first note is drawn.
    ASSERT_TRUE(LoadDemoMeasuringFont());
    Boot();
    SetGameMode(1);
    struct Title {
        const char* szTitle;
        f32 fPlateWidth = 0.0f;  // screen fractions, once shown
    };
    // A short title, a longer one and one of many wide letters, to test the growth of the plate as
    // well as its limit at the screen's edge.
    Title titles[] = {{"Battle at Old Quarry"}, {"Battle at Old Quarry and the Long Road Home"},
                      {"TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"}};
    for (Title& t : titles) {
        // BindTexts replaces the bytes in m_texts, so the tables bound on the previous round are
        // released first.
        ReleaseGameTexts();
        BindTexts(t.szTitle);
        StartStageMusic();
        const std::string note = GetBgmNote().szText;
        ASSERT_EQ(note, std::string("Now playing: ") + t.szTitle);
        RectQuad plate{};
        // A started note has its text but alpha 0, and at alpha 0 there is no plate to report.
        EXPECT_FALSE(GetBgmNotePlate(&plate)) << "nothing before the note fades in";
        // 20 draws bring the alpha from 0 to 1 in steps of 0.05, and the other 5 fall in the hold.
        // The exact comparison with 1.0f below therefore relies on the alpha being clamped at the
        // end of the fade.
        for (s32 i = 0; i < 25; ++i) DrawBgmNote();
        ASSERT_EQ(GetBgmNote().fAlpha, 1.0f);
        EXPECT_EQ(Get2DDrawType(), GetFontBlendType(0)) << "the text drew in its font's type, not the plate's";
        EXPECT_EQ(GetRenderMode(), RENDER_MODE_ALPHA);
        ASSERT_TRUE(GetBgmNotePlate(&plate)) << t.szTitle;
        EXPECT_EQ(plate.fX, 0.0f);
        EXPECT_EQ(plate.fY, 0.0f);
        EXPECT_GT(plate.fAlpha, 0.5f) << "dark enough to read white on";
        // The three channels together stay below 0.6, an average under 0.2 each.
        EXPECT_LT(plate.fRed + plate.fGreen + plate.fBlue, 0.6f);
        // The line as drawn: 0.75 the font's size from (0, 0).
        f32 afWidths[TEXT_MAX_LINES] = {};
        f32 fHeight = 0.0f;
        ASSERT_EQ(MeasureText(note.c_str(), afWidths, 0.75f, &fHeight, 0.75f), 1);
        // The plate is in screen fractions and the measured text in layout units, hence the
        // multiplication. A line wider than the screen needs no more than the full width.
        EXPECT_GE(plate.fWidth * LAYOUT_SCREEN_WIDTH, std::min(afWidths[0], LAYOUT_SCREEN_WIDTH)) << t.szTitle;
        EXPECT_LE(plate.fWidth, 1.0f) << t.szTitle;
        EXPECT_GE(plate.fHeight * LAYOUT_SCREEN_HEIGHT, fHeight);
        EXPECT_LT(plate.fHeight * LAYOUT_SCREEN_HEIGHT, 60.0f) << "one line, not a band down the screen";
        t.fPlateWidth = plate.fWidth;
        // Fading out, the plate goes with the note.
        f32 fLastAlpha = plate.fAlpha;
        s32 iFrames = 0;
        // The loop starts in the hold, where the plate's alpha stays level, so the check allows
        // equal values and a small rounding error. The count ends the loop if the note never
        // empties.
        while (GetBgmNote().szText[0] != '\0' && iFrames++ < 400) {
            DrawBgmNote();
            if (GetBgmNotePlate(&plate)) {
                EXPECT_LE(plate.fAlpha, fLastAlpha + 1e-6f);
                EXPECT_LE(plate.fAlpha, GetBgmNote().fAlpha);
                fLastAlpha = plate.fAlpha;
            }
        }
        EXPECT_FALSE(GetBgmNotePlate(&plate)) << "gone with the note";
    }
    // The third title is left out: its plate may be held at the screen's edge, where width no
    // longer tells the length of the text.
    EXPECT_LT(titles[0].fPlateWidth, titles[1].fPlateWidth);
}

// Mode 1 has a fixed theme, mode 2 chooses by the current quest, and mode 0 reads the quest
// record. Each StartStageMusic replaces the theme of the one before, so the cases run on without a
// stop in between.
TEST_F(MusicTest, TheStageThemeFollowsTheGameMode)
{
    Boot();
    SetGameMode(1);
    StartStageMusic();
    EXPECT_STREQ(GetBgmName(), "051_Kessenroji");
    EXPECT_EQ(GetStageMusic().bFollow, 0);

    SetGameMode(2);
    SetCurQuest(7);
    StartStageMusic();
    EXPECT_STREQ(GetBgmName(), "027_bgm26") << "the tower's last floor";
    SetCurQuest(3);
    // Any of the twelve cues 14 to 25 is accepted on this floor, so the start is repeated to
    // sample the choice. The cue is recovered from the name: "015..." gives 15 - 1 = 14.
    for (s32 i = 0; i < 20; ++i) {
        StartStageMusic();
        const std::string name = GetBgmName();
        const s32 iCue = std::stoi(name.substr(0, 3)) - 1;
        EXPECT_GE(iCue, 14) << name;
        EXPECT_LE(iCue, 25) << name;
    }

    SetGameMode(0);
    StartStageMusic();
    EXPECT_STREQ(GetBgmName(), "031_bgm30") << "no quest record";
    m_stage.bRecord = true;
    // The fields are the theme's key, the alternate's key and a flag for fixed music. A flag of 0
    // sets bFollow to 1, and a flag of 1 sets it to 0.
    m_stage.quest = {CalcNameHash("045_bgm44"), CalcNameHash("046_bgm45"), 0};
    StartStageMusic();
    EXPECT_STREQ(GetBgmName(), "045_bgm44");
    EXPECT_STREQ(GetStageMusic().szAltName, "046_bgm45");
    EXPECT_EQ(GetStageMusic().bFollow, 1);
    // A key that matches no cue falls back to the default theme, and an alternate key of 0 leaves
    // the alternate's name empty.
    m_stage.quest = {CalcNameHash("not a cue"), 0, 1};
    StartStageMusic();
    EXPECT_STREQ(GetBgmName(), "036_bgm35") << "the story default";
    EXPECT_STREQ(GetStageMusic().szAltName, "");
    EXPECT_EQ(GetStageMusic().bFollow, 0) << "fixed music";
}

// With this small bank every theme the controller picks is out of reach. PlayBgm remembers even a
// name without a cue, so an unset music is a stricter check than silence; the loop at the end
// checks the voices as well.
TEST_F(MusicTest, CuesTheMusicBankLacksStartNothing)
{
    Boot(10);
    SetGameMode(2);
    SetCurQuest(7);
    StartStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "cue 26";
    SetCurQuest(3);
    StartStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "cues 14..25";
    SetGameMode(0);
    StartStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "cue 30";
    m_stage.bRecord = true;
    StartStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "cue 35";
    for (s32 i = 0; i < GetVoiceCount(); ++i) {
        EXPECT_FALSE(IsSoundVoiceActive(i));
    }
}

TEST_F(MusicTest, ATrackThatEndsRestartsOnTheNextUpdate)
{
    Boot();
    m_stage.bRecord = true;
    // The record asks for fixed music, so the restart below does not depend on bFollow.
    m_stage.quest = {CalcNameHash("041_short"), 0, 1};
    StartStageMusic();
    ASSERT_GE(VoiceOf(40), 0);
    SoundFrames(2);
    ASSERT_EQ(VoiceOf(40), -1) << "the short track ended";
    // Running sound frames lets the track end but does not bring it back; the restart is the work
    // of the controller's update.
    UpdateStageMusic();
    EXPECT_GE(VoiceOf(40), 0) << "started again";
    EXPECT_EQ(GetBgmNote().fStep, 0.05f) << "its note shows again";
    EXPECT_EQ(GetBgmNote().fAlpha, 0.0f);
}

TEST_F(MusicTest, ACharacterThemeWinsOverARequestedAlternate)
{
    Boot();
    m_stage.bRecord = true;
    // The theme is cue 39, the alternate cue 45 and the theme of "g01" cue 44, so each outcome can
    // be told apart by name and by voice.
    m_stage.quest = {CalcNameHash("040_bgm39"), CalcNameHash("046_bgm45"), 0};
    StartStageMusic();
    RequestAltStageMusic();
    // A request just sets a flag. The update acts on it and clears it, so one request makes one
    // switch.
    UpdateStageMusic();
    EXPECT_STREQ(GetBgmName(), "046_bgm45") << "the alternate";
    EXPECT_EQ(GetStageMusic().bAltRequested, 0);

    EXPECT_EQ(SetStageMusicChara(CalcNameHash("n05")), nullptr) << "no theme";
    EXPECT_EQ(GetStageMusic().uCharaKey, 0u);
    EXPECT_STREQ(SetStageMusicChara(CalcNameHash("g01")), "045_bgm44");
    RequestAltStageMusic();
    UpdateStageMusic();
    EXPECT_STREQ(GetBgmName(), "045_bgm44");
    SoundFrames(1);
    EXPECT_GE(VoiceOf(44), 0);
    // With the frame above this makes 64, enough for the 60-frame fade and the few frames the stop
    // takes after it.
    SoundFrames(63);
    EXPECT_EQ(VoiceOf(45), -1) << "the alternate was faded out and stopped";

    HoldStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "held while following stops the music";
    UpdateStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "held: nothing";
    StopStageMusic();
    // The release lifts the hold, so the silence after the next update comes from the stop.
    ReleaseStageMusic();
    UpdateStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "stopped for the stage";
    PlayQuestClearJingle();
    EXPECT_GE(VoiceOf(51), 0);
    EXPECT_FALSE(IsBgmSet()) << "the jingle is not remembered";
}

TEST_F(MusicTest, TheClearJinglePlaysUntilItsCueEnds)
{
    Boot();
    EXPECT_FALSE(IsQuestJinglePlaying()) << "no jingle yet";
    PlayQuestClearJingle();
    SoundFrames(1);
    EXPECT_TRUE(IsQuestJinglePlaying());
    UpdateStageMusic();
    EXPECT_TRUE(IsQuestJinglePlaying()) << "the stopped controller leaves it alone";
    // The jingle is tracked by its voice: once the cue is stopped from outside and a frame has
    // run, the jingle counts as over.
    StopSound("BGM", "052_jingle_quest_clear", 0);
    SoundFrames(1);
    EXPECT_FALSE(IsQuestJinglePlaying());
    ResetStageMusic();
    EXPECT_FALSE(IsQuestJinglePlaying()) << "forgotten with the controller";
}

TEST_F(MusicTest, TheStageJinglesPlayTheirCuesAndOnlyTheStartOneIsCutShort)
{
    Boot();
    // The zeroed record gives the default theme, so there is stage music for the jingles to leave
    // alone or to stop.
    m_stage.bRecord = true;
    StartStageMusic();
    UpdateStageMusic();
    ASSERT_TRUE(IsBgmSet());
    const std::string sTheme = GetBgmName();

    PlayStageJingle(7);
    SoundFrames(1);
    EXPECT_FALSE(IsQuestJinglePlaying()) << "no jingle of that number";

    PlayStageJingle(STAGE_JINGLE_START);
    SoundFrames(1);
    EXPECT_GE(VoiceOf(52), 0);
    EXPECT_TRUE(IsQuestJinglePlaying()) << "the start jingle holds the stage's decisions";
    EXPECT_STREQ(GetBgmName(), sTheme.c_str()) << "the stage music plays on under it";
    EXPECT_EQ(GetStageMusic().bStopped, 0);
    StopStartJingle();
    SoundFrames(1);
    EXPECT_EQ(VoiceOf(52), -1) << "a tutorial page cuts it";
    EXPECT_FALSE(IsQuestJinglePlaying());

    // Plays cue 53 and counts as a quest jingle like the start one, but StopStartJingle must pass
    // it by, as it does the clear jingle further down.
    PlayStageJingle(STAGE_JINGLE_BIG_DEFEAT);
    SoundFrames(1);
    EXPECT_GE(VoiceOf(53), 0);
    EXPECT_TRUE(IsQuestJinglePlaying());
    StopStartJingle();
    SoundFrames(1);
    EXPECT_GE(VoiceOf(53), 0) << "only the start jingle is stopped";

    PlayStageJingle(STAGE_JINGLE_CLEAR);
    SoundFrames(1);
    EXPECT_GE(VoiceOf(51), 0);
    EXPECT_EQ(GetStageMusic().bStopped, 1) << "the clear stops the controller";
    StopStartJingle();
    SoundFrames(1);
    EXPECT_TRUE(IsQuestJinglePlaying()) << "the clear jingle plays on";
}

TEST_F(MusicTest, TheResultMusicFadesTheStageMusicOut)
{
    Boot();
    m_stage.bRecord = true;
    StartStageMusic();
    UpdateStageMusic();
    ASSERT_TRUE(IsBgmSet());
    FadeOutToResultMusic();
    EXPECT_FALSE(IsBgmSet()) << "the stage theme is let go";
    // An update restarts a track that has ended, so the fade must also leave the controller
    // stopped, or the stage theme would come back under the result music.
    UpdateStageMusic();
    EXPECT_FALSE(IsBgmSet()) << "and not started again by the controller";
}

// The stage theme fades in over 60 frames, and each stop of the stage's
// fades it out over its own frames: 1/n of the volume a frame, still
// sounding after n - 1 frames and gone a few frames after the last step.
TEST_F(MusicTest, TheStageMusicFadesInAndOutOverTheFramesAsked)
{
    Boot();
    // Following matters here: HoldStageMusic stops the music while the controller follows, which
    // the zeroed record's flag of 0 provides.
    m_stage.bRecord = true;  // the story default theme ("036_bgm35"), followed
    struct Stop {
        const char* pszName;
        void (*pfnStop)();
        s32 nFrames;
    };
    const Stop kStops[] = {{"StopStageMusic", StopStageMusic, 60},
                           {"StopStageMusicQuick", StopStageMusicQuick, 30},
                           {"HoldStageMusic", HoldStageMusic, 60},
                           {"FadeOutToResultMusic", FadeOutToResultMusic, 60}};
    auto volume = [](s32 iVoice) { return SoundGetVoice(iVoice)->fVolume; };
    for (const Stop& stop : kStops) {
        SCOPED_TRACE(stop.pszName);
        // Starting again also undoes the stop or hold of the previous round. The voice is looked
        // up anew, as the theme may land on another one.
        StartStageMusic();
        const s32 iVoice = VoiceOf(35);
        ASSERT_GE(iVoice, 0);
        SoundFrames(30);
        EXPECT_NEAR(volume(iVoice), 0.5f, 1e-3f) << "half way in";
        SoundFrames(31);
        EXPECT_NEAR(volume(iVoice), 1.0f, 1e-3f) << "in";

        stop.pfnStop();
        // For 60 frames, 30 leave 0.5 and 29 more leave 1/60, about 0.017. For 30 frames, 15 leave
        // 0.5 and 14 more leave 1/30, about 0.033.
        SoundFrames(stop.nFrames / 2);
        EXPECT_EQ(VoiceOf(35), iVoice);
        EXPECT_NEAR(volume(iVoice), 0.5f, 1e-3f) << "half way out";
        SoundFrames(stop.nFrames / 2 - 1);
        EXPECT_EQ(VoiceOf(35), iVoice) << "the last step still sounds";
        EXPECT_NEAR(volume(iVoice), 1.0f / f32(stop.nFrames), 1e-3f);
        SoundFrames(4);
        EXPECT_LT(VoiceOf(35), 0) << "stopped after the fade";
    }
}

// A theme switch fades the old theme out while the new one fades in.
TEST_F(MusicTest, ASwitchedThemeFadesOutUnderTheNextOne)
{
    Boot();
    m_stage.bRecord = true;
    StartStageMusic();
    SoundFrames(61);
    const s32 iOld = VoiceOf(35);
    ASSERT_GE(iOld, 0);
    // Setting the character does not switch the music by itself; the update after it does, and
    // both fades start from there. After 30 of 60 frames each voice is at 0.5, one falling and one
    // rising.
    SetStageMusicChara(CalcNameHash("g01"));  // its theme "045_bgm44"
    UpdateStageMusic();
    SoundFrames(30);
    const s32 iNew = VoiceOf(44);
    ASSERT_GE(iNew, 0);
    ASSERT_EQ(VoiceOf(35), iOld);
    EXPECT_NEAR(SoundGetVoice(iOld)->fVolume, 0.5f, 1e-3f);
    EXPECT_NEAR(SoundGetVoice(iNew)->fVolume, 0.5f, 1e-3f);
    SoundFrames(34);
    EXPECT_LT(VoiceOf(35), 0);
    EXPECT_NEAR(SoundGetVoice(iNew)->fVolume, 1.0f, 1e-3f);
}
