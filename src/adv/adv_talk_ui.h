// The message windows of a story scene:
//
// - CAdvTalkUi ("TALK") shows the current line revealed glyph by glyph at
//   the message speed, with the speaker's name plate (CAdvNameUi, "NAME",
//   a picture from NAME_DATA) and the wait cursor (CAdvCursorUi, "CUR")
//   that comes up once the whole line is shown. A second state set
//   (IN2/LOOP2/OUT2) is used while the live banner is up.
// - CAdvNewsUi ("NEWS") is its twin for news scenarios: a title line in
//   place of the name plate, three states only.
//
// A line's life: SetPending* hands it over; the next Calc commits it (and
// opens the window when needed); the reveal steps each Calc unless held;
// the cursor opens at its end; HandleInput answers 0 once decide, skip,
// read-skip or the auto wait has closed the cursor.
//
// Reveal: the timer starts at the interval and loses the frame step each
// Calc; when it goes negative one glyph more shows (all of them at message
// speed 3) and the timer restarts at the interval, without carrying the
// overshoot. At one frame per frame an interval of n shows a glyph every
// n + 1 frames.
//
// Auto: once the cursor loops, frames are counted while no voice sounds;
// at (auto rate x 240 + 60) the line finishes. A voice handle without a
// callback counts as a voice that never ends.
#pragma once

#include "adv/adv_widget_states.h"
#include "base/types.h"
#include "sound/sound_callback.h"
#include "system/matrix.h"
#include "ui/cmenubaseui.h"

class CTexture;

constexpr s32 ADV_TEXT_BYTES = 301;        // 300 bytes of text and the terminator
constexpr s32 ADV_SPEAKER_BYTES = 33;
constexpr s32 ADV_VOICE_CUE_BYTES = 32;
constexpr s32 ADV_TITLE_BYTES = 41;

// The talk window's states.
enum : s32 {
    ADV_TALK_IN = 0,
    ADV_TALK_LOOP = 1,
    ADV_TALK_OUT = 2,
    ADV_TALK_IN2 = 3,
    ADV_TALK_LOOP2 = 4,
    ADV_TALK_OUT2 = 5,
    ADV_TALK_STATES = 6,
};

// A text anchor: a node of the window model and where it stands.
struct AdvTextAnchor {
    s32 iNode = -1;
    Vector4 vPos;
    Vector4 vScale;

    // Position and scale from the node's world matrix in row 0 of the
    // widget (times pWorld when given); false without instance or node.
    bool Take(const CMenuBaseUi& ui, const Matrix44* pWorld = nullptr);
};

class CAdvNameUi : public CMenuBaseUi {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override { return ClosePlayOut(this); }
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }

    // Keeps the index and the name (at most 32 bytes; empty for null) and
    // shows entry index of NAME_DATA on "KLD7_adv_name" (no picture for a
    // negative index).
    void SetName(s32 iIndex, const char* pszName);
    const char* GetName() const { return m_szName; }
    s32 GetIndex() const { return m_iIndex; }

private:
    CUiStateEntry m_aStates[3];
    char m_szName[ADV_SPEAKER_BYTES] = {};
    s32 m_iIndex = -1;
    CTexture* m_pNames = nullptr;
};

class CAdvCursorUi : public CMenuBaseUi {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override { return ClosePlayOut(this); }
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }

    void SetLineRead(bool b) { m_bLineRead = b ? 1 : 0; }
    void SetSkip(bool b) { m_bSkip = b ? 1 : 0; }
    void SetReadSkip(bool b) { m_bReadSkip = b ? 1 : 0; }
    // Decide, skip, or read-skip on a read line close the cursor: 0; else -1.
    s32 HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork);

private:
    CUiStateEntry m_aStates[3];
    u8 m_bLineRead = 0;
    u8 m_bSkip = 0;
    u8 m_bReadSkip = 0;
};

// The line, reveal, voice and mode state both message windows keep, with
// the steps they share. The windows pass their cursor (and name plate).
struct AdvMessageState {
    char szText[ADV_TEXT_BYTES] = {};
    f32 afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    char szPendingText[ADV_TEXT_BYTES] = {};
    char szPendingSpeaker[ADV_SPEAKER_BYTES] = {};
    s32 nPending = -1;          // 0: a line waits to be shown
    s32 nPendingSpeaker = -1;
    f32 afPendingColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    char szVoiceCue[ADV_VOICE_CUE_BYTES] = {};
    KORVEX::ISoundPlaybackCallback* pCallback = nullptr;
    s32 nVoiceHandle = -1;
    s32 nVoiceNo = -1;
    char szPendingVoiceCue[ADV_VOICE_CUE_BYTES] = {};
    s32 nPendingVoiceNo = -1;
    f32 fRevealTimer = -1.0f;   // -1: the reveal is over
    f32 fRevealInterval = 1.0f;
    s32 nRevealed = 0;
    s32 nGlyphs = 0;
    f32 fAutoWait = 0.0f;
    u8 bAuto = 0;
    u8 bRevealHold = 0;
    u8 bLineRead = 0;
    u8 bCursorWasUp = 0;
    u8 bSkip = 0;
    u8 bReadSkip = 0;

    void Reset();
    // The text cut to 300 bytes on a glyph or code boundary; also a new
    // pending line and a fresh auto wait.
    void SetPendingText(const char* pszText);
    void SetPendingSpeaker(s32 iIndex, const char* pszName);
    void SetPendingVoiceCue(const char* pszCue);
    // Interval 0 means 1.
    void SetTextSpeed(f32 fInterval) { fRevealInterval = fInterval == 0.0f ? 1.0f : fInterval; }
    // Moves the pending line into the shown one; false when none waits.
    bool Commit(CAdvNameUi* pName);
    // One reveal step (unless held); the cursor opens at the end.
    void StepReveal(CAdvCursorUi* pCursor);
    // The input rules once the window is idle.
    s32 HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork, CAdvCursorUi* pCursor);
    // The revealed part of the line at the projected anchor.
    void DrawText(const AdvTextAnchor& anchor, const Matrix44& view, const Matrix44& projection) const;
};

class CAdvTalkUi : public CMenuBaseUi {
public:
    ~CAdvTalkUi() override;
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry6(m_aStates, n); }

    // ---- the line
    void SetPendingText(const char* pszText) { m_Msg.SetPendingText(pszText); }
    void SetPendingColour(const f32* pfColour);
    void SetPendingSpeaker(s32 iIndex, const char* pszName) { m_Msg.SetPendingSpeaker(iIndex, pszName); }
    void SetPendingVoiceCue(const char* pszCue) { m_Msg.SetPendingVoiceCue(pszCue); }
    void SetPendingVoiceNumber(s32 n) { m_Msg.nPendingVoiceNo = n; }
    void SetLineRead(bool b);

    // ---- modes
    void SetAuto(bool b) { m_Msg.bAuto = b ? 1 : 0; }
    void SetSkip(bool b);
    void SetReadSkip(bool b);
    void SetRevealHold(bool b) { m_Msg.bRevealHold = b ? 1 : 0; }
    // Opens or closes the plate at once while the window is shown. The
    // plate shows only for a line with a speaker picture (index 0 or
    // more): a narration line goes without.
    void SetNameVisible(bool b);
    void SetAltStates(bool b) { m_bAltStates = b ? 1 : 0; }
    void SetTextSpeed(f32 fInterval) { m_Msg.SetTextSpeed(fInterval); }

    // ---- voice
    void SetVoiceCallback(KORVEX::ISoundPlaybackCallback* p) { m_Msg.pCallback = p; }
    void SetVoiceHandle(s32 h) { m_Msg.nVoiceHandle = h; }

    // ---- window
    // As Open, and the cursor comes back when Close took it away.
    void Reopen();
    // An idle window changes to the loop of the selected state set.
    bool SwitchLoop();
    void FinishReveal() { m_Msg.fRevealTimer = -1.0f; }
    s32 HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork);

    // ---- queries
    bool IsShown() const;
    bool IsIdle() const { return IsState(ADV_TALK_LOOP) || IsState(ADV_TALK_LOOP2); }
    const char* GetShownText() const { return m_Msg.szText; }
    const char* GetSpeakerName() const { return m_Name.GetName(); }
    const char* GetVoiceCueName() const { return m_Msg.szVoiceCue; }
    s32 GetVoiceNumber() const { return m_Msg.nVoiceNo; }
    bool IsLineRead() const { return m_Msg.bLineRead != 0; }
    bool IsNameVisible() const { return m_bNameVisible != 0; }
    const AdvMessageState& GetMessage() const { return m_Msg; }
    CAdvNameUi& GetNameUi() { return m_Name; }
    CAdvCursorUi& GetCursorUi() { return m_Cursor; }
    const AdvTextAnchor& GetTextAnchor() const { return m_Text; }

private:
    // The plate is wanted when it is switched on and the line has a speaker.
    bool WantsName() const;
    // Opens or closes the plate to match WantsName.
    void ShowNameAsWanted();

    CUiStateEntry m_aStates[ADV_TALK_STATES];
    CAdvNameUi m_Name;
    CAdvCursorUi m_Cursor;
    s32 m_iNameNode = -1;
    s32 m_iCursorNode = -1;
    AdvTextAnchor m_Text;
    AdvMessageState m_Msg;
    u8 m_bNameVisible = 1;
    u8 m_bAltStates = 0;
};

class CAdvNewsUi : public CMenuBaseUi {
public:
    ~CAdvNewsUi() override;
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override;
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }

    void SetPendingText(const char* pszText) { m_Msg.SetPendingText(pszText); }
    void SetPendingColour(const f32* pfColour);
    void SetPendingSpeaker(s32 iIndex, const char* pszName) { m_Msg.SetPendingSpeaker(iIndex, pszName); }
    void SetPendingVoiceCue(const char* pszCue) { m_Msg.SetPendingVoiceCue(pszCue); }
    void SetPendingVoiceNumber(s32 n) { m_Msg.nPendingVoiceNo = n; }
    void SetLineRead(bool b);
    void SetAuto(bool b) { m_Msg.bAuto = b ? 1 : 0; }
    void SetSkip(bool b);
    void SetReadSkip(bool b);
    void SetRevealHold(bool b) { m_Msg.bRevealHold = b ? 1 : 0; }
    void SetTextSpeed(f32 fInterval) { m_Msg.SetTextSpeed(fInterval); }
    void SetVoiceCallback(KORVEX::ISoundPlaybackCallback* p) { m_Msg.pCallback = p; }
    void SetVoiceHandle(s32 h) { m_Msg.nVoiceHandle = h; }
    // At most 40 bytes.
    void SetTitle(const char* pszTitle);
    void Reopen();
    void FinishReveal() { m_Msg.fRevealTimer = -1.0f; }
    s32 HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork);

    bool IsShown() const { return IsInOrLoop(); }
    bool IsIdle() const { return IsLooping(); }
    const char* GetShownText() const { return m_Msg.szText; }
    const char* GetSpeakerName() const { return m_Name.GetName(); }
    const char* GetVoiceCueName() const { return m_Msg.szVoiceCue; }
    s32 GetVoiceNumber() const { return m_Msg.nVoiceNo; }
    bool IsLineRead() const { return m_Msg.bLineRead != 0; }
    const char* GetTitle() const { return m_szTitle; }
    const AdvMessageState& GetMessage() const { return m_Msg; }
    CAdvCursorUi& GetCursorUi() { return m_Cursor; }

private:
    CUiStateEntry m_aStates[3];
    CAdvNameUi m_Name;  // never built: keeps the speaker for the backlog
    CAdvCursorUi m_Cursor;
    s32 m_iCursorNode = -1;
    AdvTextAnchor m_Title;
    AdvTextAnchor m_Text;
    char m_szTitle[ADV_TITLE_BYTES] = {};
    AdvMessageState m_Msg;
};
