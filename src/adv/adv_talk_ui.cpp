/*
 * Shows script lines in a talk window with a name plate or a news window with a title, and carries
 * each line from pending to dismissed. Setters fill the pending fields of an AdvMessageState;
 * SetPendingText arms them, and the window's next Calc commits them, restarts the reveal and opens
 * the window if it is not up. Further Calc calls add glyphs until the wait cursor opens.
 * HandleInput cuts the reveal short or closes the cursor, returning 0 once the line is dismissed
 * and -1 until then.
 */
#include "adv/adv_talk_ui.h"

#include <cstdio>

#include "adv/message_text.h"
#include "data/config_data.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/pad_input.h"

namespace {

constexpr f32 AUTO_WAIT_SPAN = 240.0f;   // frames at auto rate 1.0, on top of the base
constexpr f32 AUTO_WAIT_BASE = 60.0f;
constexpr s32 NEWS_TITLE_FLAGS = static_cast<s32>(0x8000000Au);

// Binds node iNode's world matrix of the window's row 0 to a part.
void FollowNode(const CMenuBaseUi& window, s32 iNode, CMenuBaseUi* pPart)
{
    // With no model or a node index of -1 the part keeps the matrix it had, so windows can call
    // this before Build has found their nodes.
    const CModelInst* pInst = window.GetModelInst(0, -1);
    if (pInst == nullptr || iNode < 0) {
        return;
    }
    if (const Matrix44* pNode = pInst->GetWorldMatrix(iNode)) {
        pPart->SetWorldMatrix(*pNode);
    }
}

s32 FindRowNode(const CMenuBaseUi& ui, const char* pszName) { return ui.FindNodeIndex(0, pszName); }

// Copies four components. A null source leaves the target as it was, so a pending colour carries
// over to the next line.
void CopyColour(f32* pTo, const f32* pFrom)
{
    if (pFrom == nullptr) {
        return;
    }
    for (s32 i = 0; i < 4; ++i) pTo[i] = pFrom[i];
}

}  // namespace

// ---- anchors

bool AdvTextAnchor::Take(const CMenuBaseUi& ui, const Matrix44* pWorld)
{
    const CModelInst* pInst = ui.GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr && iNode >= 0 ? pInst->GetWorldMatrix(iNode) : nullptr;
    if (pNode == nullptr) {
        return false;
    }
    Matrix44 m = *pNode;
    if (pWorld != nullptr) {
        Mat44Multiply(&m, *pNode, *pWorld);
    }
    Mat44GetTranslation(&vPos, m);
    Mat44GetScale(&vScale, m);
    return true;
}

// ---- name plate

void CAdvNameUi::Reset()
{
    CMenuBaseUi::Reset();
    m_iIndex = -1;
}

void CAdvNameUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    FillAdvStates3(m_aStates, pPack, pszName);
    char szSet[ADV_STATE_NAME_BYTES];
    // The picture set is looked up under the plate's own name: "NAME" gives "NAME_DATA".
    std::snprintf(szSet, sizeof(szSet), "%s_DATA", pszName);
    m_pNames = CatFindTexture(pPack, szSet, 0);
    // Starts the plate with no speaker, which also unbinds any picture from the model.
    SetName(-1, "");
}

// iIndex picks the picture within m_pNames; the string is stored but plays no part in that choice.
// A null name is stored as empty.
void CAdvNameUi::SetName(s32 iIndex, const char* pszName)
{
    m_iIndex = iIndex;
    CopyMessageBounded(m_szName, ADV_SPEAKER_BYTES, pszName != nullptr ? pszName : "");
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        // A negative index binds no picture: the plate shows empty.
        pInst->SetMaterialTexture("KLD7_adv_name", 0, iIndex >= 0 ? m_pNames : nullptr, iIndex >= 0 ? iIndex : 0);
    }
}

// ---- wait cursor

void CAdvCursorUi::Reset()
{
    CMenuBaseUi::Reset();
    m_bLineRead = m_bSkip = m_bReadSkip = 0;
}

void CAdvCursorUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    FillAdvStates3(m_aStates, pPack, pszName);
}

// Returns 0 after closing itself and -1 while it still waits. Read-skip needs both flags: with
// m_bReadSkip set on an unread line, the cursor still waits for the decide button.
s32 CAdvCursorUi::HandleInput(u32 /*uRepeat*/, u32 uTrigger, u32 /*uHold*/, void* /*pWork*/)
{
    if ((uTrigger & PAD_DECIDE) != 0 || m_bSkip != 0 || (m_bReadSkip != 0 && m_bLineRead != 0)) {
        Close();
        return 0;
    }
    return -1;
}

// ---- shared message state

void AdvMessageState::Reset()
{
    *this = AdvMessageState();
}

// Zero in nPending is what arms Commit, and the other pending setters do not touch it. Set
// speaker, colour and voice before the next Calc, or the line commits with the previous values. A
// second call before that Calc replaces the first text, which is then never shown.
void AdvMessageState::SetPendingText(const char* pszText)
{
    // Lines come from a 512-byte script field: keep whole glyphs and codes.
    CopyMessageBounded(szPendingText, ADV_TEXT_BYTES, pszText);
    nPending = 0;
    fAutoWait = 0.0f;
}

void AdvMessageState::SetPendingSpeaker(s32 iIndex, const char* pszName)
{
    nPendingSpeaker = iIndex;
    CopyMessageBounded(szPendingSpeaker, ADV_SPEAKER_BYTES, pszName != nullptr ? pszName : "");
}

void AdvMessageState::SetPendingVoiceCue(const char* pszCue)
{
    CopyMessageBounded(szPendingVoiceCue, ADV_VOICE_CUE_BYTES, pszCue != nullptr ? pszCue : "");
}

// Moves the whole pending set to the live fields at once, so text, speaker, colour and voice
// change together. Returns true once per armed line: nPending goes to -1, and later calls return
// false until SetPendingText runs again.
bool AdvMessageState::Commit(CAdvNameUi* pName)
{
    if (nPending != 0) {
        return false;
    }
    pName->SetName(nPendingSpeaker, szPendingSpeaker);
    CopyMessageBounded(szText, ADV_TEXT_BYTES, szPendingText);
    CopyColour(afColour, afPendingColour);
    CopyMessageBounded(szVoiceCue, ADV_VOICE_CUE_BYTES, szPendingVoiceCue);
    nVoiceNo = nPendingVoiceNo;
    nPending = -1;
    fRevealTimer = fRevealInterval;
    nRevealed = 0;
    nGlyphs = CountGlyphs(szText);
    return true;
}

// Counts fRevealTimer down and adds a glyph when it drops below zero, not at zero. With an
// interval of 2 and one elapsed frame per call it goes 2, 1, 0, -1, so a glyph appears on every
// third call. Message speed 3 shows the whole line at the first expiry.
void AdvMessageState::StepReveal(CAdvCursorUi* pCursor)
{
    if (bRevealHold != 0 || fRevealTimer < 0.0f) {
        return;
    }
    fRevealTimer -= GetElapsedFrames();
    if (fRevealTimer >= 0.0f) {
        return;
    }
    // One glyph per expiry however far the timer overshot.
    nRevealed = GetMessageSpeed() == 3 ? nGlyphs : nRevealed + 1;
    // After the last glyph the timer stays negative. That is the mark of a finished reveal which
    // this method, HandleInput and DrawText all test, so it must not be rearmed here.
    if (nRevealed < nGlyphs) {
        fRevealTimer = fRevealInterval;
    } else {
        pCursor->Open();
    }
}

s32 AdvMessageState::HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork, CAdvCursorUi* pCursor)
{
    if (pCursor->IsInOrLoop()) {
        if (pCursor->HandleInput(uRepeat, uTrigger, uHold, pWork) == 0) {
            return 0;
        }
        // Auto mode counts only while the cursor loops, not during its opening animation.
        // fAutoWait restarts from zero with each SetPendingText.
        if (bAuto != 0 && pCursor->IsLooping()) {
            // No count while the line's voice sounds; a handle nobody follows never ends.
            if (nVoiceHandle >= 0 && (pCallback == nullptr || pCallback->IsActive())) {
                return -1;
            }
            fAutoWait += GetElapsedFrames();
            // The wait is 60 frames plus 240 times the rate: 60 at rate 0, 180 at 0.5 and 300 at
            // 1.0.
            if (fAutoWait >= GetAutoWaitRate() * AUTO_WAIT_SPAN + AUTO_WAIT_BASE) {
                pCursor->Close();
                return 0;
            }
        }
        return -1;
    }
    // Ends the reveal early and still returns -1, so the press that completes the text does not
    // also dismiss it; a later call has to close the cursor. bRevealHold is not tested, so a held
    // reveal can be completed this way too.
    if (fRevealTimer >= 0.0f &&
        (bSkip != 0 || (bReadSkip != 0 && bLineRead != 0) || (uTrigger & PAD_DECIDE) != 0)) {
        fRevealTimer = -1.0f;
        pCursor->Open();
    }
    return -1;
}

void AdvMessageState::DrawText(const AdvTextAnchor& anchor, const Matrix44& view, const Matrix44& projection) const
{
    char szShown[ADV_TEXT_BYTES];
    const char* pszDraw = szText;
    // A timer at or above zero means the reveal is still running, so only the first nRevealed
    // glyphs are copied out and drawn. Once it is negative, szText is drawn directly.
    if (fRevealTimer >= 0.0f) {
        CopyGlyphs(szShown, szText, nRevealed, 0);
        pszDraw = szShown;
    }
    Vector4 screen;
    ProjectToScreen(&screen, anchor.vPos, view, projection);
    DrawCodedText(pszDraw, screen.x, screen.y, afColour[0], afColour[1], afColour[2], 1.0f, anchor.vScale.x,
                  anchor.vScale.y, 0.0f, -1.0f, 0.0f);
}

// ---- talk window

CAdvTalkUi::~CAdvTalkUi() = default;

void CAdvTalkUi::Reset()
{
    CMenuBaseUi::Reset();
    m_Name.Reset();
    m_Cursor.Reset();
    // Node indices of -1 make FollowNode and the text drawing do nothing until Build finds the
    // real ones.
    m_iNameNode = m_iCursorNode = -1;
    m_Text.iNode = -1;
    m_Msg.Reset();
    m_bNameVisible = 1;
    m_bAltStates = 0;
}

void CAdvTalkUi::Release()
{
    CMenuBaseUi::Release();
    m_Name.Release();
    m_Cursor.Release();
}

void CAdvTalkUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    // The third column is the state that follows: IN leads to LOOP and IN2 to LOOP2, so each set
    // of animations stays within itself. m_bAltStates picks the set in Open, Close and SwitchLoop.
    static const AdvStateDesc kStates[ADV_TALK_STATES] = {
        {"IN", false, ADV_TALK_LOOP},   {"LOOP", true, UI_STATE_NONE},  {"OUT", false, UI_STATE_NONE},
        {"IN2", false, ADV_TALK_LOOP2}, {"LOOP2", true, UI_STATE_NONE}, {"OUT2", false, UI_STATE_NONE},
    };
    FillAdvStateTable(m_aStates, pPack, pszName, kStates, ADV_TALK_STATES);
    m_Text.iNode = FindRowNode(*this, "font_00");
    m_iNameNode = FindRowNode(*this, "j_name_win_00");
    m_iCursorNode = FindRowNode(*this, "j_cur_00");
    m_Name.Build(pPack, "NAME");
    m_Cursor.Build(pPack, "CUR");
}

void CAdvTalkUi::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    m_Name.Update(fStep);
    m_Cursor.Update(fStep);
}

void CAdvTalkUi::Calc()
{
    // Commit has already given the plate its new index when Open or ShowNameAsWanted asks
    // WantsName, so the plate follows the new speaker. The first reveal step comes on the Calc
    // after the commit.
    if (m_Msg.Commit(&m_Name)) {
        if (!IsShown()) {
            Open();
        } else {
            ShowNameAsWanted();
        }
    } else {
        m_Msg.StepReveal(&m_Cursor);
    }
    CMenuBaseUi::Calc();
    m_Name.Calc();
    m_Cursor.Calc();
    FollowNode(*this, m_iNameNode, &m_Name);
    FollowNode(*this, m_iCursorNode, &m_Cursor);
}

bool CAdvTalkUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    CMenuBaseUi::Draw(view, projection);
    m_Text.Take(*this);
    if (!IsIdle()) {
        return true;  // in and out show the window alone
    }
    SetFont(0);
    if (m_Text.iNode >= 0) {
        m_Msg.DrawText(m_Text, view, projection);
    }
    // A narration line has no one to name: its plate, still going out,
    // would show empty.
    if (m_Name.GetIndex() >= 0) {
        m_Name.Draw(view, projection);
    }
    m_Cursor.Draw(view, projection);
    return true;
}

// The plate is wanted only when names are switched on and the line has a speaker; index -1 marks a
// line without one.
bool CAdvTalkUi::WantsName() const { return m_bNameVisible != 0 && m_Name.GetIndex() >= 0; }

// Opens or closes the plate only when its state differs from what is wanted, so consecutive lines
// with a speaker do not replay its opening.
void CAdvTalkUi::ShowNameAsWanted()
{
    if (WantsName() && !m_Name.IsInOrLoop()) {
        m_Name.Open();
    } else if (!WantsName() && m_Name.IsInOrLoop()) {
        m_Name.Close();
    }
}

bool CAdvTalkUi::Open()
{
    PlayState(0, m_bAltStates != 0 ? ADV_TALK_IN2 : ADV_TALK_IN, 1.0f, UI_PLAY_BOTH);
    if (!m_Name.IsInOrLoop() && WantsName()) {
        m_Name.Open();
    }
    return true;
}

bool CAdvTalkUi::Close()
{
    PlayState(0, m_bAltStates != 0 ? ADV_TALK_OUT2 : ADV_TALK_OUT, 1.0f, UI_PLAY_BOTH);
    if (m_Name.IsInOrLoop()) {
        m_Name.Close();
    }
    // Remembers a cursor that was up so Reopen can bring it back. A cursor already closed by
    // HandleInput is not in or looping here, so a dismissed line does not set the flag.
    if (m_Cursor.IsInOrLoop()) {
        m_Cursor.Close();
        m_Msg.bCursorWasUp = 1;
    }
    return true;
}

// Restores the window after Close in the middle of a line. The flag is cleared afterwards so that
// one Close restores the cursor once.
void CAdvTalkUi::Reopen()
{
    Open();
    if (!m_Cursor.IsInOrLoop() && m_Msg.bCursorWasUp != 0) {
        m_Cursor.Open();
    }
    m_Msg.bCursorWasUp = 0;
}

// Jumps straight to the loop of the set chosen by m_bAltStates, without an in animation. Returns
// false and changes nothing unless the window is idle.
bool CAdvTalkUi::SwitchLoop()
{
    if (!IsIdle()) {
        return false;
    }
    PlayState(0, m_bAltStates != 0 ? ADV_TALK_LOOP2 : ADV_TALK_LOOP, 1.0f, UI_PLAY_BOTH);
    return true;
}

// Counts the in and loop states of both sets. The out states do not count, so a line committed
// while the window is closing opens it again.
bool CAdvTalkUi::IsShown() const
{
    return IsState(ADV_TALK_IN) || IsState(ADV_TALK_LOOP) || IsState(ADV_TALK_IN2) || IsState(ADV_TALK_LOOP2);
}

void CAdvTalkUi::SetPendingColour(const f32* pfColour) { CopyColour(m_Msg.afPendingColour, pfColour); }

// The flag is kept twice because the message uses it to cut the reveal short and the cursor uses
// it to close. Changing one alone would leave a line half skipped; the two skip setters below
// follow the same rule.
void CAdvTalkUi::SetLineRead(bool b)
{
    m_Msg.bLineRead = b ? 1 : 0;
    m_Cursor.SetLineRead(b);
}

void CAdvTalkUi::SetSkip(bool b)
{
    m_Msg.bSkip = b ? 1 : 0;
    m_Cursor.SetSkip(b);
}

void CAdvTalkUi::SetReadSkip(bool b)
{
    m_Msg.bReadSkip = b ? 1 : 0;
    m_Cursor.SetReadSkip(b);
}

void CAdvTalkUi::SetNameVisible(bool b)
{
    m_bNameVisible = b ? 1 : 0;
    // While the window is not shown only the flag changes; Open reads it later through WantsName.
    if (IsShown()) {
        ShowNameAsWanted();
    }
}

s32 CAdvTalkUi::HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork)
{
    // Input is ignored during the in and out animations. The auto wait is counted in the same
    // call, so it stands still then too.
    if (!IsIdle()) {
        return -1;
    }
    return m_Msg.HandleInput(uRepeat, uTrigger, uHold, pWork, &m_Cursor);
}

// ---- news window

CAdvNewsUi::~CAdvNewsUi() = default;

void CAdvNewsUi::Reset()
{
    CMenuBaseUi::Reset();
    m_Name.Reset();
    m_Cursor.Reset();
    m_iCursorNode = -1;
    m_Title.iNode = -1;
    m_Text.iNode = -1;
    m_szTitle[0] = 0;
    m_Msg.Reset();
}

void CAdvNewsUi::Release()
{
    CMenuBaseUi::Release();
    m_Name.Release();
    m_Cursor.Release();
}

void CAdvNewsUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    FillAdvStates3(m_aStates, pPack, pszName);
    m_iCursorNode = FindRowNode(*this, "j_cur");
    m_Title.iNode = FindRowNode(*this, "font_00");
    m_Text.iNode = FindRowNode(*this, "font_01");
    m_Cursor.Build(pPack, "CUR");
}

void CAdvNewsUi::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    m_Cursor.Update(fStep);
}

void CAdvNewsUi::Calc()
{
    // Commit needs a plate to write the speaker to, so m_Name is passed, but this window does not
    // build, update or draw it.
    if (m_Msg.Commit(&m_Name)) {
        if (!IsInOrLoop()) {
            Open();
        }
    } else {
        m_Msg.StepReveal(&m_Cursor);
    }
    CMenuBaseUi::Calc();
    m_Cursor.Calc();
    FollowNode(*this, m_iCursorNode, &m_Cursor);
}

bool CAdvNewsUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    CMenuBaseUi::Draw(view, projection);
    if (GetModelInst(0, -1) == nullptr) {
        return true;
    }
    m_Title.Take(*this);
    m_Text.Take(*this);
    // Title, text and cursor appear only in the loop state; during in and out the window is drawn
    // alone.
    if (IsLooping()) {
        SetFont(0);
        if (m_Text.iNode >= 0) {
            m_Msg.DrawText(m_Text, view, projection);
        }
        if (m_Title.iNode >= 0) {
            Vector4 screen;
            ProjectToScreen(&screen, m_Title.vPos, view, projection);
            // The title is drawn whole and in fixed white, apart from the glyph reveal and the
            // line's colour.
            DrawString(m_szTitle, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_Title.vScale.x, m_Title.vScale.y,
                       NEWS_TITLE_FLAGS, 1.0f, -64.0f, -64.0f);
        }
        m_Cursor.Draw(view, projection);
    }
    return true;
}

bool CAdvNewsUi::Close()
{
    ClosePlayOut(this);
    // Same handshake with Reopen as in the talk window: the flag is set only if the cursor was
    // still up.
    if (m_Cursor.IsInOrLoop()) {
        m_Cursor.Close();
        m_Msg.bCursorWasUp = 1;
    }
    return true;
}

void CAdvNewsUi::Reopen()
{
    Open();
    if (!m_Cursor.IsInOrLoop() && m_Msg.bCursorWasUp != 0) {
        m_Cursor.Open();
    }
    m_Msg.bCursorWasUp = 0;
}

void CAdvNewsUi::SetPendingColour(const f32* pfColour) { CopyColour(m_Msg.afPendingColour, pfColour); }

void CAdvNewsUi::SetLineRead(bool b)
{
    m_Msg.bLineRead = b ? 1 : 0;
    m_Cursor.SetLineRead(b);
}

void CAdvNewsUi::SetSkip(bool b)
{
    m_Msg.bSkip = b ? 1 : 0;
    m_Cursor.SetSkip(b);
}

void CAdvNewsUi::SetReadSkip(bool b)
{
    m_Msg.bReadSkip = b ? 1 : 0;
    m_Cursor.SetReadSkip(b);
}

// Writes the live title directly, with no pending copy, so it changes at once and stays across
// lines until set again or Reset. Null clears it.
void CAdvNewsUi::SetTitle(const char* pszTitle)
{
    CopyMessageBounded(m_szTitle, ADV_TITLE_BYTES, pszTitle != nullptr ? pszTitle : "");
}

s32 CAdvNewsUi::HandleInput(u32 uRepeat, u32 uTrigger, u32 uHold, void* pWork)
{
    if (!IsIdle()) {
        return -1;
    }
    return m_Msg.HandleInput(uRepeat, uTrigger, uHold, pWork, &m_Cursor);
}
