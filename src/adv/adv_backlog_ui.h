// The backlog of a story scene ("LOG"): the lines already shown, three at a
// time, newest last, with their speaker names, an up and a down arrow, the
// common slide bar and, while a line's voice replays, the sound icon; the
// shared heading (picture 3) and help bar come up with it.
//
//   log.Open();                           // only when the store has entries
//   each frame: log.Update(dt); log.Calc(); ... log.DrawScreen();
//   until log.IsClosed()
//
// Modes: 0 closed -> Open -> 1 open (pad read once the backlog loops) ->
// cancel -> 2 closing (the parts play OUT) -> all ended -> 0. Up and down
// move the cursor over the entries (the view scrolls by one at the edges),
// decide replays the selected entry's voice with the other of two playback
// callbacks after stopping the one that plays; an entry without a voice
// gives the cancel sound.
//
// The entries are read from the backlog store of the game's work data and
// are not copied: the rows point into the store while the backlog is up.
#pragma once

#include "adv/adv_talk_ui.h"
#include "adv/adv_widget_states.h"
#include "sound/sound_callback.h"
#include "ui/common_widgets.h"

constexpr s32 ADV_LOG_ROWS = 3;
constexpr s32 ADV_LOG_NAME_BYTES = 32;

// A row's states: the "00" ones are the selected look, "01" the plain one.
enum : s32 {
    ADV_ROW_IN00 = 0,
    ADV_ROW_IN01 = 1,
    ADV_ROW_LOOP00 = 2,
    ADV_ROW_LOOP01 = 3,
    ADV_ROW_OUT00 = 4,
    ADV_ROW_OUT01 = 5,
    ADV_ROW_STATES = 6,
};

// An arrow's states.
enum : s32 {
    ADV_ARROW_IN = 0,
    ADV_ARROW_MORE = 1,   // LOOP00: more entries this way
    ADV_ARROW_END = 2,    // LOOP01: at the end
    ADV_ARROW_ON = 3,     // the press flash
    ADV_ARROW_OUT = 4,
    ADV_ARROW_STATES = 5,
};

// The backlog's modes.
enum : s32 {
    ADV_LOG_CLOSED = 0,
    ADV_LOG_OPEN = 1,
    ADV_LOG_CLOSING = 2,
};

// The colours of a row's texts.
constexpr f32 ADV_LOG_SELECTED_COLOUR[3] = {0.95f, 0.55f, 0.97f};

class CBkLogSelWinUi : public CMenuBaseUi {
public:
    void Reset() override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    // IN00 for the selected look, IN01 otherwise; Close likewise OUT00/OUT01.
    bool Open() override;
    bool Close() override;
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry6(m_aStates, n); }

    // Binds store entry i (text, and the name unless empty).
    void SetEntry(s32 i);
    // ADV_ROW_LOOP00 (selected) or ADV_ROW_LOOP01.
    void SetLook(s32 n) { m_iLook = n; }
    // Plays the look at once.
    void ApplyLook();
    s32 GetLook() const { return m_iLook; }
    bool IsSelected() const { return m_iLook == ADV_ROW_LOOP00; }
    const char* GetText() const { return m_pszText; }
    const char* GetName() const { return m_pszName; }
    // The texts' colour for the current look (alpha 1).
    void GetTextColour(f32* pfRgb) const;

private:
    s32 LoopState() const { return m_iLook == ADV_ROW_LOOP00 ? ADV_ROW_LOOP00 : ADV_ROW_LOOP01; }

    CUiStateEntry m_aStates[ADV_ROW_STATES];
    AdvTextAnchor m_Name;
    const char* m_pszName = nullptr;
    AdvTextAnchor m_Text;
    const char* m_pszText = nullptr;
    s32 m_iLook = 0;
};

// The two arrows behave alike; they differ in their element.
class CBkLogArrowUi : public CSelectableUi {
public:
    void Reset() override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    // IN unless already in IN, LOOP00, LOOP01 or ON.
    bool Open() override;
    // OUT when in IN, LOOP00, LOOP01 or ON.
    bool Close() override;
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry5(m_aStates, n); }

private:
    bool IsUp() const;

    CUiStateEntry m_aStates[ADV_ARROW_STATES];
};
class CBkLogCurUpUi : public CBkLogArrowUi {};
class CBkLogCurDownUi : public CBkLogArrowUi {};

class CAdvBackLogUi : public CMenuBaseUi {
public:
    ~CAdvBackLogUi() override;
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }

    // The slide bar ("SCROLL") and sound icon ("SOUND_ICON") of the common package.
    void BuildCommonParts(const CatAssetInfo* pCommonPack);
    bool IsClosed() const { return m_iMode == ADV_LOG_CLOSED; }
    void DrawScreen();

    s32 GetMode() const { return m_iMode; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetTop() const { return m_iTop; }
    s32 GetCount() const { return m_iCount; }
    s32 GetReplayHandle() const { return m_iReplayHandle; }
    const KORVEX::ISoundPlaybackCallback* GetCurrentCallback() const { return m_pCurrent; }
    const KORVEX::ISoundPlaybackCallback* GetCallback(s32 i) const { return &m_aCallback[i == 1 ? 1 : 0]; }
    const CBkLogSelWinUi& GetRow(s32 r) const { return m_aRows[r]; }
    const CBkLogCurUpUi& GetUpArrow() const { return m_Up; }
    const CBkLogCurDownUi& GetDownArrow() const { return m_Down; }
    const CSlideBUi& GetSlideBar() const { return m_Slide; }
    const CSoundIconUi& GetSoundIcon() const { return m_SoundIcon; }

private:
    enum { NODE_ROW0, NODE_ROW1, NODE_ROW2, NODE_UP, NODE_DOWN, NODE_SLIDE, NODE_SOUND, NODE_COUNT };

    void BindRows();
    void StopReplay();
    void QueueReplay(s32 iEntry);
    void StepCursor(u32 uRepeat);
    void StepReplay();
    bool AllPartsEnded();
    void ForgetVoices();

    CUiStateEntry m_aStates[3];
    CBkLogSelWinUi m_aRows[ADV_LOG_ROWS];
    CBkLogCurUpUi m_Up;
    CBkLogCurDownUi m_Down;
    CSlideBUi m_Slide;
    CSoundIconUi m_SoundIcon;
    s32 m_aiNode[NODE_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
    s32 m_iMode = ADV_LOG_CLOSED;
    s32 m_iCursor = 0;
    s32 m_iTop = 0;
    s32 m_iCount = 0;
    const char* m_pszPendingReplay = nullptr;
    s32 m_iReplayHandle = -1;
    s32 m_iCallbackIndex = 0;
    CGameSoundCallback m_aCallback[2];
    KORVEX::ISoundPlaybackCallback* m_pCurrent = &m_aCallback[0];
};
