// The stage music controller and the music note. The action stage starts
// the controller at each stage start, steps it every frame and draws the
// note in its display pass. The controller chooses the stage theme from the
// game mode and the quest, restarts a track that ended, and switches
// between the stage theme, an alternate (boss) theme and a character theme.
// Music cue names begin with three digits and an underscore
// ("051_Kessenroji"); the second and third digits give the title number
// shown in the note.
#pragma once

#include "base/types.h"
#include "graphics/sprite_draw.h"

constexpr s32 BGM_NOTE_BYTES = 128;
constexpr s32 BGM_CUE_COUNT = 62;          // "BGM" cues searched by name key
constexpr s32 BGM_CUE_TOWER_LAST = 26;
constexpr s32 BGM_CUE_TOWER_FIRST = 14;    // 14..25 for the other floors
constexpr s32 BGM_CUE_TOWER_CHOICES = 12;
constexpr s32 BGM_CUE_STORY_DEFAULT = 35;
constexpr s32 BGM_CUE_NO_QUEST = 30;
constexpr s32 STAGE_MUSIC_FADE = 60;
constexpr const char* BGM_VS_THEME = "051_Kessenroji";

// What the controller reads of the current quest's record.
struct QuestMusic {
    u32 uThemeHash;  // name key of the quest's theme cue; 0: none
    u32 uAltHash;    // name key of its alternate theme; 0: none
    u8 bFixed;       // the controller does not switch themes on its own
};

// The action stage's quest record and the character themes. The default
// reads the current quest of the data layer's quest table: with a record
// the story theme ("BGM" cue 35) plays and the controller follows the
// stage (the table's records carry no music names of their own); without
// one the theme is "BGM" cue 30. The themes come from the data layer's
// character table. Tests replace it to give records their music.
class CStageMusicLinks {
public:
    virtual ~CStageMusicLinks() = default;
    // The music of the current quest's record; false without a record.
    virtual bool GetQuestMusic(QuestMusic* pOut);
    // The theme music name of a character key, or null.
    virtual const char* GetCharaThemeBgm(u32 uCharaKey);
};
// A test's replacement; null restores the reading above. The object must
// outlive its use.
void SetStageMusicLinks(CStageMusicLinks* pLinks);

struct StageMusic {
    u8 bFollow;
    u8 bAltRequested;
    u8 bHeld;
    u8 bStopped;
    char szStageName[32];  // the stage theme; empty: none
    char szAltName[32];    // the alternate theme; empty: none
    u32 uCharaKey;         // the character whose theme overrides; 0: none
    s32 nCueId;            // cue id of the music the controller started last
};

struct BgmNote {
    char szText[BGM_NOTE_BYTES];
    f32 fAlpha;
    f32 fStep;
    f32 fHold;  // scaled frame steps
};

void StartStageMusic();
void UpdateStageMusic();
void StopStageMusic();       // stopped, StopBgm(60)
void StopStageMusicQuick();  // stopped, StopBgm(30)
// Stopped, then the quest-clear jingle once with a 60-frame fade-in.
void PlayQuestClearJingle();
// While the last jingle started here (any of the stage's three) sounds.
bool IsQuestJinglePlaying();

// The stage's system jingles, each a "BGM" cue played once: 0 the start
// (over the stage's opening), 1 a big enemy defeated, 2 the clear (the
// quest-clear jingle above, which also stops the controller). Another
// number plays nothing. The start and defeat jingles leave the stage music
// alone.
enum : s32 { STAGE_JINGLE_START = 0, STAGE_JINGLE_BIG_DEFEAT = 1, STAGE_JINGLE_CLEAR = 2 };
constexpr const char* BGM_START_JINGLE = "053_jingle_stage_start";
constexpr const char* BGM_BIG_DEFEAT_JINGLE = "054_jingle_big_enemy";
void PlayStageJingle(s32 nJingle);
// Stops the start jingle at once when it is the one sounding (a tutorial
// page opened over it); any other jingle plays on.
void StopStartJingle();
// The result music takes over: the stage music fades out over 60 frames
// and the controller stays stopped (the result screen starts its own).
void FadeOutToResultMusic();
void RequestAltStageMusic();
// Remembers the character key when it has a theme (else clears it); the theme or null.
const char* SetStageMusicChara(u32 uCharaKey);
void HoldStageMusic();
void ReleaseStageMusic();
void SetStageMusicHeld();
void StopFollowingStage();
// Plays a theme, fading it in over 60 frames, and shows its note. The
// controller follows the theme's voice with a callback of its own, so that
// the stops above fade it out over the frames they give.
void PlayStageMusic(const char* pszName);
// Steps and draws the note (display pass): its text on a dark plate, so
// that it reads over a light sky as over a dark wall.
void DrawBgmNote();
// The plate under the note as it is drawn now, in screen fractions: from
// the screen's top-left corner (where the text starts) to a margin past the
// text's right end and its line's foot, its alpha following the note's.
// False when no note is shown (nothing to draw).
bool GetBgmNotePlate(RectQuad* pOut);
// The note of a cue name: "BGM_NOTE" text + the title text; empty when the
// name has no title number.
void BuildBgmNoteText(const char* pszName, char* pszOut, s32 iCapacity);

// Everything back to zero (start-up and tests); the themes' voices are let
// go of and play on without fades.
void ResetStageMusic();
const StageMusic& GetStageMusic();
const BgmNote& GetBgmNote();
