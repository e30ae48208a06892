// The sound test: a window of the setup menu listing the game's music cues
// 0..50 in seven visible rows. The player reads a line about the selected
// cue and plays or stops it; a cue whose music the game has never played
// elsewhere reads "???" and cannot be played. Starting a cue here unlocks
// achievement 20.
//
// The setup menu drives the one global window (GetSoundTop):
//
//   Reset            with the menu's reset
//   Load             with the menu's loads (the "SOUND" UI bundle)
//   Build            once the loads are done
//   Open             when the player picks the sound test
//   Update           every frame of its step until IsOpen() is false
//   Animate, Draw    every frame while it is the current screen
//   Release          with the menu's release (also stops the music)
//
// States: closed (0) -> Open -> opening (1) -> the opening clip ends ->
// active (2) -> cancel -> closing (3) -> the closing clip ends -> closed.
// The music started here keeps playing after the window closes. Update and
// Draw run on the two sides of the task frame, which never overlap; no lock.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/ui_set3d.h"

constexpr s32 SOUND_TEST_LAST_CUE = 50;       // cue numbers run 0..50
constexpr s32 SOUND_TEST_ROWS = 7;            // visible rows
constexpr s32 SOUND_TEST_BAR_ROWS = 50;       // rows the scroll bar is set up for
constexpr s32 SOUND_TEST_FONT_NODES = 8;      // "font_00".."font_06" rows, "font_07" the info line
constexpr s32 SOUND_TEST_RECT_GROUP = 7;      // mouse rectangles "list_01".."list_07", "list_bar"
constexpr s32 SOUND_TEST_ACHIEVEMENT = 20;
constexpr u32 SOUND_TEST_ROW_TEXT_FLAGS = 0x80000008u;
constexpr u32 SOUND_TEST_INFO_TEXT_FLAGS = 0x80000000u;
constexpr const char* SOUND_TEST_LAYOUT_NAME = "SOUND_UI_WIN";

enum : s32 {
    SOUND_TOP_CLOSED = 0,
    SOUND_TOP_OPENING = 1,
    SOUND_TOP_ACTIVE = 2,
    SOUND_TOP_CLOSING = 3,
};

enum : s32 {
    SOUND_ICON_NONE = 0,
    SOUND_ICON_SHOWN = 1,
    SOUND_ICON_HIDDEN = 3,
};

// Clip indices of the layout under SOUND_TEST_LAYOUT_NAME: 0 the opening,
// 1..7 the looping highlight of visible row 0..6, 8 the closing.
enum : s32 {
    SOUND_CLIP_OPEN = 0,
    SOUND_CLIP_ROW0 = 1,
    SOUND_CLIP_CLOSE = 8,
};

// The line of the SOUNDINFO table by key and occurrence; null when absent.
const char* GetSoundInfoText(const char* pszKey, s32 iOccurrence);

// What the window draws its texts with: DrawString's arguments. Tests put a
// recorder here; null restores DrawString.
using SoundTopTextDrawer = void (*)(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue,
                                    f32 fAlpha, f32 fScaleX, f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing,
                                    f32 fLineSpacing);
void SetSoundTopTextDrawer(SoundTopTextDrawer pfnDraw);

class CSoundTop {
public:
    CSoundTop() = default;
    virtual ~CSoundTop() = default;
    CSoundTop(const CSoundTop&) = delete;
    CSoundTop& operator=(const CSoundTop&) = delete;

    // Every field cleared (cursor and top 0), the three widgets reset.
    void Reset();
    // Queues the "SOUND" UI bundle under the loader task.
    void Load();
    // The bundle's objects built; the layout's one row bound to model 0 and
    // texture set 0; the icon and the scroll bar from the common UI pack.
    void Build();
    void Open();
    void Update();
    // Advances the layout, the icon and the scroll bar (nothing when closed).
    void Animate(f32 fDt);
    void Draw();
    // Frees the bundle, releases the widgets, stops the music (fade 60) and
    // clears every field.
    void Release();

    bool IsOpen() const { return m_bOpen != 0; }
    s32 GetState() const { return m_iState; }
    s32 GetIconState() const { return m_iIconState; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetTop() const { return m_iTop; }
    s32 GetBottom() const { return m_iBottom; }
    f32 GetFade() const { return m_fFade; }
    bool IsPlaying() const { return m_bPlaying != 0; }
    s32 GetPlayingCue() const { return m_iPlayingCue; }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    CSoundIconUi& GetIcon() { return m_Icon; }
    CSlideBUi& GetScrollBar() { return m_ScrollBar; }

    // The cue's music name (SOUNDCUE "SOUND_CUE_nn"); null when absent.
    static const char* GetCueName(s32 iCue);
    // True once the cue's music has been played somewhere; a cue without a
    // name is locked.
    static bool IsCueUnlocked(s32 iCue);

private:
    // An anchor of a layout node; bFound false when the node is missing.
    struct TextAnchor {
        bool bFound = false;
        Vector4 vPos;
        Vector4 vScale;
    };
    struct NodeAnchor {
        bool bFound = false;
        Matrix44 mWorld;
    };

    void ClearFields();
    // Motion and material animation of clip iClip on the layout's row; a
    // clip the pack lacks stops what the row played before.
    void PlayClip(s32 iClip, bool bLoop);
    bool IsClipEnd();
    void HandleInput(bool* pbMoved);
    void Decide();
    void ShowIcon();
    void HideIcon();
    void RefreshAnchors();
    void DrawTexts();

    u8 m_bOpen = 0;
    s32 m_iState = SOUND_TOP_CLOSED;
    s32 m_iIconState = SOUND_ICON_NONE;
    s32 m_iLastCue = SOUND_TEST_LAST_CUE;
    s32 m_iCursor = 0;
    s32 m_iTop = 0;
    s32 m_iBottom = SOUND_TEST_ROWS - 1;
    TextAnchor m_aText[SOUND_TEST_FONT_NODES];
    NodeAnchor m_aIcon[SOUND_TEST_ROWS];
    NodeAnchor m_Scroll;
    s32 m_aiFontNode[SOUND_TEST_FONT_NODES] = {-1, -1, -1, -1, -1, -1, -1, -1};
    f32 m_fFade = 0.0f;
    u8 m_bPlaying = 0;
    s32 m_iPlayingCue = 0;
    u8 m_bSavedMouseDecideOff = 0;
    CGame3DUi_Cat m_Layout;
    CSoundIconUi m_Icon;
    CSlideBUi m_ScrollBar;
};

CSoundTop& GetSoundTop();
