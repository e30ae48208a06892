/*
 * Chooses which "BGM" cue a stage should play and keeps it playing. StartStageMusic writes the
 * theme names into s_music. UpdateStageMusic then starts a cue again once it is inactive and,
 * while following the stage, fades over to whichever theme is wanted at that moment. Each start
 * goes through PlayStageMusic, which also fills s_note; DrawBgmNote moves that note's alpha and
 * hold time on and draws it. The stop, hold and follow calls work mainly through flags in s_music
 * that the update reads, so their effect lasts until a flag is set back.
 */
#include "sound/stage_music.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/chara_keys.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/scenario_tables.h"
#include "graphics/font.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sound_state.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "system/random_gen.h"

namespace {

constexpr s32 kBgmSlot = 0;  // "BGM" is always the first bank requested
// Alpha change per DrawBgmNote call, not scaled by the frame step: 1 / 0.05 gives a fade of about
// 20 draws each way.
constexpr f32 kNoteStep = 0.05f;
constexpr f32 kNoteHold = 90.0f;
constexpr s32 kNoteFlags = static_cast<s32>(0x80000000u);
constexpr f32 kNoteScale = 0.75f;
// The note's plate: layout units past the text's right end and its line's
// foot, and its colour (a deep blue) at full note alpha.
constexpr f32 kNotePlateMarginX = 8.0f;
constexpr f32 kNotePlateMarginY = 3.0f;
constexpr f32 kNotePlateRed = 0.06f;
constexpr f32 kNotePlateGreen = 0.09f;
constexpr f32 kNotePlateBlue = 0.22f;
constexpr f32 kNotePlateAlpha = 0.7f;
constexpr s32 kDrawType2DColorRect = 1;
constexpr s32 kGameModeVs = 1;
constexpr s32 kGameModeTower = 2;

// The sound library reads the data layer itself: a plain call, replaced
// only by a test.
CStageMusicLinks s_ownLinks;
// Null selects s_ownLinks. The choice is made anew at each StageMusicLinks call, so a replacement
// takes effect at once.
CStageMusicLinks* s_pLinks = nullptr;
StageMusic s_music;
BgmNote s_note;
s32 s_nJingleCue = -1;  // cue id of the last jingle played; -1: none
s32 s_nJingleKind = -1;  // which of the stage's jingles that was
// The stage music's fades run through callbacks of its own: a voice without
// one cannot fade, and its stops with a fade would cut it at once. Two,
// taken in turn, so that a theme fading out keeps its callback while the
// next one fades in.
KORVEX::ISoundPlaybackCallback s_aMusicFade[2];
// The callback the next PlayStageMusic takes; the XOR with 1 there flips it 0, 1, 0 and so on.
s32 s_iNextMusicFade = 0;

// Handles both callbacks, whichever theme holds them, and restarts the alternation at entry 0.
void ForgetMusicFades()
{
    for (KORVEX::ISoundPlaybackCallback& cb : s_aMusicFade) {
        SoundForgetCallback(&cb);
        cb.OnStop();
    }
    s_iNextMusicFade = 0;
}

CStageMusicLinks& StageMusicLinks()
{
    return s_pLinks != nullptr ? *s_pLinks : s_ownLinks;
}

void CopyName(char (&aszOut)[32], const char* pszName)
{
    // Cuts a long name to 31 characters plus the terminator; a null name becomes an empty one.
    std::snprintf(aszOut, sizeof(aszOut), "%s", pszName != nullptr ? pszName : "");
}

// The "BGM" cue name of an index; false (and nothing copied) when the bank
// has no such cue.
bool CopyCueName(char (&aszOut)[32], s32 iCueIndex)
{
    const char* pszName = GetBankCueName(kBgmSlot, iCueIndex);
    if (pszName == nullptr) {
        return false;
    }
    CopyName(aszOut, pszName);
    return true;
}

// The "BGM" cue whose name key is uHash.
bool FindCueByHash(char (&aszOut)[32], u32 uHash)
{
    // Key 0 stands for "none" in the quest record, so it is turned away before it can be compared
    // with a cue's hash.
    if (uHash == 0) {
        return false;
    }
    // Hashes the cue names one by one and takes the first match; cues without a name are skipped.
    // Without a match aszOut keeps what it held.
    for (s32 i = 0; i < BGM_CUE_COUNT; ++i) {
        const char* pszName = GetBankCueName(kBgmSlot, i);
        if (pszName != nullptr && CalcNameHash(pszName) == uHash) {
            CopyName(aszOut, pszName);
            return true;
        }
    }
    return false;
}

void ChooseStageMusic()
{
    // Cleared first because the copy helpers leave their buffer alone when they fail, and a name
    // from the last stage would otherwise survive. The early returns below also rely on bFollow
    // being 0 here: versus, tower and no-quest music does not switch themes.
    s_music.bFollow = 0;
    s_music.szAltName[0] = '\0';
    s_music.szStageName[0] = '\0';
    const s32 iMode = GetGameMode();
    if (iMode == kGameModeVs) {
        CopyName(s_music.szStageName, BGM_VS_THEME);
        return;
    }
    if (iMode == kGameModeTower) {
        // For example, a draw of 3 gives cue 14 + 3 = 17 on an ordinary floor; the last floor has
        // the fixed cue 26.
        const s32 iCue = IsTowerLastFloor() ? BGM_CUE_TOWER_LAST : BGM_CUE_TOWER_FIRST + RandInt(BGM_CUE_TOWER_CHOICES);
        CopyCueName(s_music.szStageName, iCue);
        return;
    }
    QuestMusic quest{};
    if (!StageMusicLinks().GetQuestMusic(&quest)) {
        CopyCueName(s_music.szStageName, BGM_CUE_NO_QUEST);
        return;
    }
    s_music.bFollow = quest.bFixed ? 0 : 1;
    // A theme key that is 0 or matches no cue falls back to cue 35. The alternate key has no
    // fallback: its name stays empty and UpdateStageMusic keeps to the stage theme.
    if (!FindCueByHash(s_music.szStageName, quest.uThemeHash)) {
        CopyCueName(s_music.szStageName, BGM_CUE_STORY_DEFAULT);
    }
    FindCueByHash(s_music.szAltName, quest.uAltHash);
}

// Null both when no character is set and when the links know no theme for it; the caller then
// falls back to the stage's own themes.
const char* CharaTheme()
{
    return s_music.uCharaKey != 0 ? StageMusicLinks().GetCharaThemeBgm(s_music.uCharaKey) : nullptr;
}

}  // namespace

bool CStageMusicLinks::GetQuestMusic(QuestMusic* pOut)
{
    if (GetQuest(-1) == nullptr) {
        return false;
    }
    *pOut = QuestMusic{0, 0, 0};
    return true;
}

const char* CStageMusicLinks::GetCharaThemeBgm(u32 uCharaKey)
{
    return GetCharaTheme(uCharaKey);
}

void SetStageMusicLinks(CStageMusicLinks* pLinks)
{
    s_pLinks = pLinks;
}

void StartStageMusic()
{
    s_music.bFollow = 1;
    s_music.bHeld = 0;
    s_music.bAltRequested = 0;
    ChooseStageMusic();
    if (s_music.szStageName[0] != '\0') {
        PlayStageMusic(s_music.szStageName);
        // A start drops the character override, so SetStageMusicChara has to come after
        // StartStageMusic to count for the new stage. When no theme name was found, this block is
        // skipped and the key and bStopped keep their values.
        s_music.uCharaKey = 0;
        s_music.bStopped = 0;
    }
}

void PlayStageMusic(const char* pszName)
{
    // Works on a copy because UpdateStageMusic passes GetBgmName(), text this controller does not
    // own, and the name is still needed for the note after PlayBgm.
    char szName[32];
    CopyName(szName, pszName);
    s_music.nCueId = GetBankCueId(GetBgmBankName(), szName);
    KORVEX::ISoundPlaybackCallback* pFade = &s_aMusicFade[s_iNextMusicFade];
    s_iNextMusicFade ^= 1;
    PlayBgm(szName, pFade, STAGE_MUSIC_FADE);
    BuildBgmNoteText(szName, s_note.szText, BGM_NOTE_BYTES);
    // The note starts over from transparent, even if an earlier one is still showing. This also
    // happens when an ended track is started again.
    s_note.fAlpha = 0.0f;
    s_note.fStep = kNoteStep;
    s_note.fHold = kNoteHold;
}

void UpdateStageMusic()
{
    // Held or stopped skips the restart of an ended track as well as the theme switch. A pending
    // alternate request stays set meanwhile.
    if (s_music.bHeld || s_music.bStopped) {
        return;
    }
    // Restarts by the current music name, not the stage theme's, so a character or alternate theme
    // comes back as itself. This applies even when the controller does not follow the stage.
    if (!IsCueActive(s_music.nCueId)) {
        PlayStageMusic(GetBgmName());
    }
    if (!s_music.bFollow) {
        return;
    }
    // Order of preference: the character's theme, then the alternate theme if requested and named,
    // then the stage theme.
    const char* pszWanted = CharaTheme();
    if (pszWanted == nullptr) {
        pszWanted = s_music.bAltRequested && s_music.szAltName[0] != '\0' ? s_music.szAltName : s_music.szStageName;
    }
    // A request counts for one update. To keep the alternate theme on, RequestAltStageMusic must
    // be called again before each update; otherwise the next one returns to the stage theme.
    s_music.bAltRequested = 0;
    // The comparison keeps a theme that is already on from being restarted every frame. On a
    // change, the old theme fades out while the new one fades in, both over 60 frames.
    if (pszWanted[0] != '\0' && std::strcmp(pszWanted, GetBgmName()) != 0) {
        StopBgm(STAGE_MUSIC_FADE);
        PlayStageMusic(pszWanted);
    }
}

void StopStageMusic()
{
    // Without this flag the next update to find the cue inactive would start it again.
    s_music.bStopped = 1;
    StopBgm(60);
}

void StopStageMusicQuick()
{
    s_music.bStopped = 1;
    StopBgm(30);
}

void PlayQuestClearJingle()
{
    s_music.bStopped = 1;
    // The jingle is recorded only if it started; the controller stays stopped either way.
    if (PlayBgmOnce(GetQuestClearJingle(), nullptr, 60) >= 0) {
        s_nJingleCue = GetBankCueId("BGM", GetQuestClearJingle());
        s_nJingleKind = STAGE_JINGLE_CLEAR;
    }
}

void PlayStageJingle(s32 nJingle)
{
    const char* pszName = nullptr;
    switch (nJingle) {
    case STAGE_JINGLE_START:
        pszName = BGM_START_JINGLE;
        break;
    case STAGE_JINGLE_BIG_DEFEAT:
        pszName = BGM_BIG_DEFEAT_JINGLE;
        break;
    case STAGE_JINGLE_CLEAR:
        PlayQuestClearJingle();
        return;
    default:
        return;
    }
    // On failure the record of the previous jingle is kept, so IsQuestJinglePlaying goes on
    // reporting that one.
    if (PlayBgmOnce(pszName, nullptr, 0) >= 0) {
        s_nJingleCue = GetBankCueId("BGM", pszName);
        s_nJingleKind = nJingle;
    }
}

void StopStartJingle()
{
    if (s_nJingleKind == STAGE_JINGLE_START && s_nJingleCue >= 0 && IsCueActive(s_nJingleCue)) {
        StopSoundCue(s_nJingleCue, 0);
    }
}

void FadeOutToResultMusic()
{
    s_music.bStopped = 1;
    StopBgm(STAGE_MUSIC_FADE);
}

bool IsQuestJinglePlaying()
{
    return s_nJingleCue >= 0 && IsCueActive(s_nJingleCue);
}

void RequestAltStageMusic()
{
    s_music.bAltRequested = 1;
}

const char* SetStageMusicChara(u32 uCharaKey)
{
    const char* pszTheme = StageMusicLinks().GetCharaThemeBgm(uCharaKey);
    s_music.uCharaKey = pszTheme != nullptr ? uCharaKey : 0;
    return pszTheme;
}

void HoldStageMusic()
{
    // Music that does not follow the stage is not faded here: it plays on and only the controller
    // is frozen.
    if (s_music.bFollow) {
        StopBgm(60);
    }
    s_music.bHeld = 1;
}

void ReleaseStageMusic()
{
    // The next update starts the music again if its cue has gone inactive during the hold, unless
    // the controller is also stopped.
    s_music.bHeld = 0;
}

void SetStageMusicHeld()
{
    s_music.bHeld = 1;
}

void StopFollowingStage()
{
    // Ends theme switching until the next StartStageMusic; an ended track is still restarted.
    s_music.bFollow = 0;
}

void BuildBgmNoteText(const char* pszName, char* pszOut, s32 iCapacity)
{
    if (pszOut == nullptr || iCapacity <= 0) {
        return;
    }
    pszOut[0] = '\0';
    // The title number is the second and third characters as decimal digits;
    // a name without them has no title.
    if (pszName == nullptr || pszName[0] == '\0' || pszName[1] < '0' || pszName[1] > '9' || pszName[2] < '0' ||
        pszName[2] > '9') {
        return;
    }
    // Example: "051_Kessenroji" has '5' and '1', so the title number is 51 and, counting from
    // zero, the key is "SOUND_TITLE_50".
    const s32 iTitle = (pszName[1] - '0') * 10 + (pszName[2] - '0');
    char szKey[24];
    std::snprintf(szKey, sizeof(szKey), "SOUND_TITLE_%02d", static_cast<int>(iTitle - 1));
    const char* pszNote = GetNameText("BGM_NOTE", 0);
    const char* pszTitle = GetTableText(TEXT_KIND_SOUNDTEXT, szKey, 0);
    std::snprintf(pszOut, static_cast<size_t>(iCapacity), "%s%s", pszNote != nullptr ? pszNote : "",
                  pszTitle != nullptr ? pszTitle : "");
}

void DrawBgmNote()
{
    s_note.fAlpha += s_note.fStep;
    if (s_note.fAlpha < 0.0f) {
        s_note.fAlpha = 0.0f;
        s_note.szText[0] = '\0';
        return;
    }
    if (s_note.fAlpha > 1.0f) {
        s_note.fAlpha = 1.0f;
        // At full alpha the step still adds 0.05 on each call, and the clamp above is what brings
        // control here to count the hold down. With a frame step of 1 the 90 units take 91 calls
        // to fall below zero, and then the step turns negative.
        s_note.fHold -= GetScaledFrameStep();
        if (s_note.fHold < 0.0f) {
            s_note.fStep = -kNoteStep;
        }
    }
    if (s_note.szText[0] == '\0') {
        return;
    }
    RectQuad plate;
    if (GetBgmNotePlate(&plate)) {
        SetRenderMode(RENDER_MODE_ALPHA);
        Set2DRenderState(kDrawType2DColorRect);
        DrawRect(&plate, 0.0f);
    }
    // After the plate: the font sets the text's own 2-D type (in the
    // plate's, its glyphs would draw as solid blocks).
    SetFont(0);
    DrawString(s_note.szText, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, s_note.fAlpha, kNoteScale, kNoteScale, kNoteFlags, 0.0f,
               -64.0f, -64.0f);
}

bool GetBgmNotePlate(RectQuad* pOut)
{
    if (pOut == nullptr || s_note.szText[0] == '\0' || s_note.fAlpha <= 0.0f) {
        return false;
    }
    // Measured with font 0, the note's font.
    SetFont(0);
    // Only the first line's width is used, capped at the layout width. A width of 200 gives a
    // plate 208 units wide, and a note alpha of 0.5 gives a plate alpha of 0.35.
    f32 afWidths[TEXT_MAX_LINES] = {};
    f32 fHeight = 0.0f;
    if (MeasureText(s_note.szText, afWidths, kNoteScale, &fHeight, kNoteScale) <= 0) {
        return false;
    }
    *pOut = RectQuad{0.0f,
                     0.0f,
                     1.0f,
                     LayoutToScreenX(std::min(afWidths[0] + kNotePlateMarginX, LAYOUT_SCREEN_WIDTH)),
                     LayoutToScreenY(fHeight + kNotePlateMarginY),
                     kNotePlateRed,
                     kNotePlateGreen,
                     kNotePlateBlue,
                     kNotePlateAlpha * s_note.fAlpha};
    return true;
}

void ResetStageMusic()
{
    ForgetMusicFades();
    s_music = StageMusic{};
    // Value-initialising leaves 0 here; -1 is set so that no cue is named. The links chosen by
    // SetStageMusicLinks are not reset.
    s_music.nCueId = -1;
    s_note = BgmNote{};
    s_nJingleCue = -1;
    s_nJingleKind = -1;
}

const StageMusic& GetStageMusic()
{
    return s_music;
}

const BgmNote& GetBgmNote()
{
    return s_note;
}
