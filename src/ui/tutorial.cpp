// Tutorial pages: the launcher and the three page controllers (see tutorial.h).
#include "ui/tutorial.h"

#include <cstdio>
#include <cstring>

#include "data/game_data.h"
#include "data/loader.h"
#include "data/sys_autosave.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "sound/bgm.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"
#include "ui/msgbox.h"
#include "ui/ui_loaders.h"

namespace {

// Panel clips (instance 0), left arrow (1), right arrow (2).
enum : s32 {
    CLIP_IDLE = 2,
    CLIP_PREV = 3,
    CLIP_NEXT = 4,
    CLIP_CLOSE = 5,
    // Four clips per arrow in the order in, idle, pressed, close. BindTutorialPageUi fills them by
    // index from the first one, so both groups must keep this order and stay consecutive.
    CLIP_L_IN = 6,
    CLIP_L_IDLE = 7,
    CLIP_L_PRESSED = 8,
    CLIP_L_CLOSE = 9,
    CLIP_R_IN = 10,
    CLIP_R_IDLE = 11,
    CLIP_R_PRESSED = 12,
    CLIP_R_CLOSE = 13,
};
enum : s32 { INST_PANEL = 0, INST_LEFT = 1, INST_RIGHT = 2 };
// Texture entries of the panel during a turn.
enum : s32 { ENTRY_PREV = 0, ENTRY_CUR = 1, ENTRY_NEXT = 2 };

constexpr u32 kButtonNextPage = 0x80;
constexpr u32 kButtonPrevPage = 0x40;
constexpr u32 kButtonClose = 0x2;
constexpr s32 kCloseCountdown = 5;
constexpr s32 kArrowClips = 4;

// Shift-JIS lead byte: the next byte is part of the same character.
bool TutorialIsLeadByte(u8 c)
{
    // A second byte can have the value of a backslash, as in 0x83 0x5C. Without this test such a
    // character followed by a p would be taken for a page break.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

// ---- kind 0

void TutorialControllerA::ResetText()
{
    m_bMsgBoxOpen = 0;
    m_iBytesUsed = 0;
    m_iPagesUsed = 0;
    m_iPageCount = 0;
}

// Cuts all texts into pages and hands them to the message box, then lets the loading screen close;
// Update opens the box after that.
void TutorialControllerA::Start(const TutorialPageData& record)
{
    ResetText();
    char szKey[24];
    std::snprintf(szKey, sizeof(szKey), "tuto%02d", record.iPage);
    // Pages past the sixteenth have nowhere to go.
    for (s32 i = 0; i < record.iCount && m_iPagesUsed < TUTORIAL_MAX_PAGES; ++i) {
        AddPageText(GetTutorialText(szKey, i));
    }
    MsgBoxSetPages(m_apszPage, m_iPagesUsed);
    CloseLoadingScreen();
}

// Appends one text to the shared buffer, zero-terminating each page and starting a new one at each
// backslash-p mark. A, mark, B is stored as A, 0, B, 0, with pages at offsets 0 and 2. A null text
// still makes one empty page; what does not fit is cut off.
void TutorialControllerA::AddPageText(const char* pszText)
{
    if (m_iPagesUsed >= TUTORIAL_MAX_PAGES || m_iBytesUsed >= TUTORIAL_TEXT_BYTES) {
        return;
    }
    const char* p = pszText != nullptr ? pszText : "";
    m_apszPage[m_iPagesUsed++] = &m_acText[m_iBytesUsed];
    m_iPageCount = m_iPagesUsed;
    // The last byte of the buffer is kept for a terminator.
    const s32 iLimit = TUTORIAL_TEXT_BYTES - 1;
    while (*p != '\0' && m_iBytesUsed < iLimit) {
        const u8 c = u8(*p);
        if (c == '\\' && p[1] == 'p') {
            m_acText[m_iBytesUsed++] = '\0';
            p += 2;
            // Line breaks right after the mark, LF or CRLF, are dropped so that the new page does
            // not begin with blank lines.
            while (*p == '\n' || (p[0] == '\r' && p[1] == '\n')) {
                p += *p == '\n' ? 1 : 2;
            }
            // The zero written above has already ended the page before, so it is complete on
            // return. Testing for the end of the text here keeps a trailing mark from adding an
            // empty page.
            if (*p == '\0' || m_iBytesUsed >= iLimit || m_iPagesUsed >= TUTORIAL_MAX_PAGES) {
                return;
            }
            m_apszPage[m_iPagesUsed++] = &m_acText[m_iBytesUsed];
            m_iPageCount = m_iPagesUsed;
            continue;
        }
        // Both bytes go in or neither, so a full buffer does not end in half a character. The
        // second is copied below without being tested for a page mark.
        if (TutorialIsLeadByte(c) && p[1] != '\0') {
            if (m_iBytesUsed + 2 > iLimit) {
                break;
            }
            m_acText[m_iBytesUsed++] = *p++;
        }
        m_acText[m_iBytesUsed++] = *p++;
    }
    m_acText[m_iBytesUsed++] = '\0';
}

s32 TutorialControllerA::GetMsgBoxType() const
{
    return MSGBOX_PAGED;
}

void TutorialControllerA::Update()
{
    // The flag makes the box open once per page, and not before the loading screen is gone.
    if (m_bMsgBoxOpen == 0 && IsLoadingScreenClosed()) {
        m_bMsgBoxOpen = 1;
        MsgBoxOpen(GetMsgBoxType());
    }
}

bool TutorialControllerA::IsFinished()
{
    // The flag tells a box the player has closed from one that has yet to open.
    return m_bMsgBoxOpen != 0 && MsgBoxIsClosed();
}

// ---- kind 2

void TutorialControllerC::Start(const TutorialPageData& record)
{
    // Only starts the load; LoadStep waits for it over the next frames. Until it sets m_bBound,
    // Update and Draw leave the panel alone.
    LoadTutorialBase();
    m_iCurrent = 0;
    m_iPageCount = record.iCount;
    m_iFirstClip = record.iFirstClip;
    m_bBound = 0;
    m_pPictures = nullptr;
    m_pfnStep = &TutorialControllerC::LoadStep;
}

s32 TutorialControllerC::GetStepNumber() const
{
    if (m_pfnStep == &TutorialControllerC::LoadStep) return 1;
    if (m_pfnStep == &TutorialControllerC::InputStep) return 2;
    if (m_pfnStep == &TutorialControllerC::TurnStep) return 3;
    if (m_pfnStep == &TutorialControllerC::CloseStep) return 4;
    return 0;
}

void TutorialControllerC::Update()
{
    // Has to come before the call, because CloseStep ends by clearing the step pointer.
    if (IsFinished()) {
        return;
    }
    (this->*m_pfnStep)();
    // Tested after the step, which may have bound or released the panel in this same frame.
    if (m_bBound != 0) {
        GetTutorialPageUi().Update(GetScaledFrameStep());
        UpdateArrows();
    }
}

void TutorialControllerC::Draw()
{
    if (!IsFinished() && m_bBound != 0) {
        GetTutorialPageUi().Draw();
    }
}

// Works in two phases. First it waits for the package, binds the panel and lets the loading screen
// close; then, with m_bBound set, it waits until the screen is gone before input is taken.
void TutorialControllerC::LoadStep()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    if (m_bBound != 0) {
        if (IsLoadingScreenClosed()) {
            m_pfnStep = &TutorialControllerC::InputStep;
        }
        return;
    }
    if (!IsLoadFinished()) {
        return;
    }
    BindTutorialPageUi();
    // The pictures lie in the page's own package, while the panel comes from the base package.
    m_pPictures = CatFindTexture(GetTutorialPackLoader().GetPack(), "TUTO", 0);
    ui.CopyTextureEntry(INST_PANEL, ENTRY_CUR, m_pPictures, m_iCurrent);
    // These clips run on into an idle clip by themselves, so a pressed arrow needs no step of its
    // own to settle.
    ui.SetNextClip(0, CLIP_IDLE, true);
    ui.SetNextClip(1, CLIP_IDLE, true);
    ui.SetNextClip(CLIP_L_IN, CLIP_L_IDLE, true);
    ui.SetNextClip(CLIP_L_PRESSED, CLIP_L_IDLE, true);
    ui.SetNextClip(CLIP_R_IN, CLIP_R_IDLE, true);
    ui.SetNextClip(CLIP_R_PRESSED, CLIP_R_IDLE, true);
    ui.Play(INST_PANEL, m_iFirstClip, false, true);
    ui.Play(INST_LEFT, CLIP_L_IN, false, true);
    ui.Play(INST_RIGHT, CLIP_R_IN, false, true);
    ui.AttachToNode(INST_PANEL, "j_l", INST_LEFT);
    ui.AttachToNode(INST_PANEL, "j_r", INST_RIGHT);
    m_bBound = 1;
    CloseLoadingScreen();
}

void TutorialControllerC::InputStep()
{
    HandleInput();
}

void TutorialControllerC::TurnStep()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    // The turn clip shows the new picture from the previous or next entry. It is copied to the
    // current entry before the idle clip starts, so that the idle panel shows it too. Input waits
    // until then.
    if (ui.IsClipEnd(INST_PANEL)) {
        ui.CopyTextureEntry(INST_PANEL, ENTRY_CUR, m_pPictures, m_iCurrent);
        ui.Play(INST_PANEL, CLIP_IDLE, true, true);
        m_pfnStep = &TutorialControllerC::InputStep;
    }
}

void TutorialControllerC::CloseStep()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    if (!ui.IsClipEnd(INST_PANEL)) {
        return;
    }
    ui.SetVisible(INST_PANEL, false);
    // With both at 0, UpdateArrows finds no page before or after and hides both arrows.
    m_iPageCount = 0;
    m_iCurrent = 0;
    // Counts from 5 down to -1, so the panel is released on the sixth pass after its clip has
    // ended.
    if (--m_iCloseCountdown < 0) {
        ReleaseTutorialPageUi();
        m_bBound = 0;
        m_pPictures = nullptr;
        m_pfnStep = nullptr;
    }
}

void TutorialControllerC::BeginClose()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    ui.Play(INST_PANEL, CLIP_CLOSE, false, false);
    ui.Play(INST_LEFT, CLIP_L_CLOSE, false, false);
    ui.Play(INST_RIGHT, CLIP_R_CLOSE, false, false);
    m_pfnStep = &TutorialControllerC::CloseStep;
    m_iCloseCountdown = kCloseCountdown;
}

void TutorialControllerC::HandleInput()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    const u32 uTrigger = GetPadTrigger();
    if ((uTrigger & (PAD_DECIDE | kButtonNextPage | PAD_RIGHT)) != 0) {
        // Going forward from the last page closes the tutorial: with 3 pages, index 2 plus 1
        // reaches the count.
        if (m_iCurrent + 1 >= m_iPageCount) {
            BeginClose();
            return;
        }
        ++m_iCurrent;
        ui.CopyTextureEntry(INST_PANEL, ENTRY_NEXT, m_pPictures, m_iCurrent);
        ui.Play(INST_PANEL, CLIP_NEXT, false, false);
        ui.Play(INST_RIGHT, CLIP_R_PRESSED, false, false);
        m_pfnStep = &TutorialControllerC::TurnStep;
        PlaySeDecide(nullptr, 0);
    } else if ((uTrigger & (kButtonPrevPage | PAD_LEFT)) != 0) {
        // Unlike going forward, going back from the first page does nothing.
        if (m_iCurrent > 0) {
            --m_iCurrent;
            ui.CopyTextureEntry(INST_PANEL, ENTRY_PREV, m_pPictures, m_iCurrent);
            ui.Play(INST_PANEL, CLIP_PREV, false, false);
            ui.Play(INST_LEFT, CLIP_L_PRESSED, false, false);
            m_pfnStep = &TutorialControllerC::TurnStep;
            PlaySeDecide(nullptr, 0);
        }
    } else if ((uTrigger & (PAD_CANCEL | kButtonClose)) != 0) {
        BeginClose();
    }
}

void TutorialControllerC::UpdateArrows()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    ui.SetVisible(INST_LEFT, m_iCurrent > 0);
    ui.SetVisible(INST_RIGHT, m_iCurrent < m_iPageCount - 1);
}

// ---- kind 1

void TutorialControllerB::Start(const TutorialPageData& record)
{
    // Reset ahead of TutorialControllerA::Start, which adds the texts whose pictures are numbered
    // from this counter.
    m_uNextPicture = 0;
    std::memset(m_auPicture, 0, sizeof(m_auPicture));
    TutorialControllerA::Start(record);
    // The panel's base package loads under a screen of its own.
    StartLoadingScreen(0);
    TutorialControllerC::Start(record);
    m_uNextPicture = 0;
}

void TutorialControllerB::Update()
{
    // The box opens in the frame in which LoadStep sees the loading screen gone. HandleInput runs
    // from the next frame on, so it does not take an unopened box for a closed one.
    TutorialControllerA::Update();
    TutorialControllerC::Update();
}

// Gives all pages cut from one text the same picture. If the first text splits in two and the
// second does not, pages 0 and 1 get picture 0 and page 2 gets picture 1.
void TutorialControllerB::AddPageText(const char* pszText)
{
    const s32 iBefore = m_iPagesUsed;
    TutorialControllerA::AddPageText(pszText);
    for (s32 p = iBefore; p < m_iPagesUsed; ++p) {
        m_auPicture[p] = m_uNextPicture;
    }
    ++m_uNextPicture;
}

s32 TutorialControllerB::GetMsgBoxType() const
{
    return MSGBOX_PAGED_TOP;
}

// The message box leads and the panel follows: its page selects the picture, and its closing
// closes the panel. A page changed during a turn is caught up with afterwards, as this does not
// run in TurnStep.
void TutorialControllerB::HandleInput()
{
    if (MsgBoxIsClosed()) {
        BeginClose();
        return;
    }
    const s32 iPicture = GetPagePicture(MsgBoxGetPage());
    if (iPicture == m_iCurrent) {
        return;
    }
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    if (iPicture < m_iCurrent) {
        ui.CopyTextureEntry(INST_PANEL, ENTRY_PREV, m_pPictures, iPicture);
        ui.Play(INST_PANEL, CLIP_PREV, false, false);
    } else {
        ui.CopyTextureEntry(INST_PANEL, ENTRY_NEXT, m_pPictures, iPicture);
        ui.Play(INST_PANEL, CLIP_NEXT, false, false);
    }
    // Set before the turn, because TurnStep copies the picture of this index to the current entry.
    m_iCurrent = iPicture;
    EnterTurnStep();
}

void TutorialControllerB::UpdateArrows()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    // Pages are turned in the message box here, so the panel's own arrows stay hidden.
    ui.SetVisible(INST_LEFT, false);
    ui.SetVisible(INST_RIGHT, false);
}

// ---- the launcher

void CTutorialLauncher::Open(s32 iPage)
{
    CUiPackLoader& loader = GetTutorialPackLoader();
    // The pack loader is shared: another launcher's page may hold it.
    if (m_bBusy != 0 || m_pController != nullptr || loader.HasPack()) {
        return;
    }
    m_iPage = iPage;
    loader.Init();
    StartLoadingScreen(0);
    loader.SetPoolSize(TUTORIAL_PACK_POOL_SIZE);
    char szName[24];
    std::snprintf(szName, sizeof(szName), "tuto%02d", iPage);
    loader.Load("UI", "TUTORIAL", szName, nullptr);
    m_bBusy = 1;
    m_bAbandoned = 0;
    // Taken before Update marks the page as seen, so that SaveIfChanged has the earlier state to
    // compare with.
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_TUTORIAL);
}

void CTutorialLauncher::Finish()
{
    m_bBusy = 0;
    m_pController = nullptr;
    GetTutorialPackLoader().Release();
}

void CTutorialLauncher::Update()
{
    if (IsIdle()) {
        return;
    }
    if (m_pController != nullptr) {
        // The page stands still until the autosave begun with it has ended.
        if (!GetSysAutoSave().IsIdle()) {
            return;
        }
        m_pController->Update();
        if (m_pController->IsFinished()) {
            Finish();
        }
        return;
    }
    if (m_bAbandoned != 0) {
        // The launcher stays busy until the screen is gone, so Open does not start another page
        // under it.
        if (IsLoadingScreenClosed()) {
            m_bAbandoned = 0;
            m_bBusy = 0;
        }
        return;
    }
    if (!IsLoadFinished()) {
        return;
    }
    s32 iSize = 0;
    const void* pRecord = CatGetData(GetTutorialPackLoader().GetPack(), 0, &iSize);
    TutorialPageData record{};
    TutorialController* pController = nullptr;
    // A record shorter than the structure is not read; it ends up on the same path as an unknown
    // kind.
    if (pRecord != nullptr && iSize >= s32(sizeof(record))) {
        std::memcpy(&record, pRecord, sizeof(record));
        pController = GetTutorialController(record.iKind);
    }
    if (pController == nullptr) {
        // A page without a usable record: nothing to show; the package goes
        // at once, the launcher once its loading screen has closed.
        GetTutorialPackLoader().Release();
        CloseLoadingScreen();
        m_bAbandoned = 1;
        return;
    }
    m_pController = pController;
    pController->Start(record);
    MarkTutorialSeen(m_iPage);
    GetSysAutoSave().SaveIfChanged();
}

void CTutorialLauncher::Draw()
{
    if (m_pController != nullptr) {
        m_pController->Draw();
    }
}

CTutorialLauncher& GetTutorialLauncher()
{
    static CTutorialLauncher s_launcher;
    return s_launcher;
}

// One object per kind serves all launchers, so each Start has to reset what the page before left
// behind.
TutorialController* GetTutorialController(s32 iKind)
{
    static TutorialControllerA s_a;
    static TutorialControllerB s_b;
    static TutorialControllerC s_c;
    switch (iKind) {
    case 0:
        return &s_a;
    case 1:
        return &s_b;
    case 2:
        return &s_c;
    default:
        return nullptr;
    }
}

GeneralUI<3, 14>& GetTutorialPageUi()
{
    static GeneralUI<3, 14> s_panel;
    return s_panel;
}

CUiPackLoader& GetTutorialPackLoader()
{
    static CUiPackLoader s_loader;
    return s_loader;
}

void ReleaseTutorials()
{
    GetTutorialLauncher() = CTutorialLauncher();
    GetTutorialPackLoader().Release();
    GetTutorialBaseLoader().Release();
}

CUiPackLoader& GetTutorialBaseLoader()
{
    static CUiPackLoader s_loader;
    return s_loader;
}

void LoadTutorialBase()
{
    CUiPackLoader& loader = GetTutorialBaseLoader();
    loader.Init();
    loader.SetName(TUTORIAL_BASE_POOL);
    loader.SetPoolSize(TUTORIAL_BASE_POOL_SIZE);
    loader.Load("UI", "TUTORIAL", "base", nullptr);
}

void BindTutorialPageUi()
{
    GeneralUI<3, 14>& ui = GetTutorialPageUi();
    const CatAssetInfo* pCommon = GetCommonUiPack();
    // The arrows come from the common package, but Bind takes the base package. Their instances
    // and clips are therefore marked before Bind and filled in below.
    ui.SetInstanceSource(INST_LEFT, UI_BY_HAND);
    ui.SetInstanceSource(INST_RIGHT, UI_BY_HAND);
    for (s32 j = CLIP_L_IN; j <= CLIP_R_CLOSE; ++j) {
        ui.SetClipSource(j, UI_BY_HAND);
    }
    ui.Bind(GetTutorialBaseLoader().GetPack(), "TUTO", true);
    const char* const apszArrow[2] = {"CUR_L", "CUR_R"};
    for (s32 a = 0; a < 2; ++a) {
        CKmo* pMotion = FindUiMotion(pCommon, apszArrow[a], 0);
        // The arrow's first motion supplies the joint count; without one the count is 0.
        ui.BindInstance(INST_LEFT + a, CatFindModel(pCommon, apszArrow[a], 0),
                        CatFindTexture(pCommon, apszArrow[a], 0), pMotion != nullptr ? pMotion->GetJointCount() : 0,
                        false);
        for (s32 k = 0; k < kArrowClips; ++k) {
            // Clip k of the left arrow goes to 6 + k and of the right one to 10 + k, so k = 2
            // fills the pressed clips 8 and 12.
            ui.SetClip((a == 0 ? CLIP_L_IN : CLIP_R_IN) + k, FindUiMotion(pCommon, apszArrow[a], k),
                       FindUiMatAnim(pCommon, apszArrow[a], k));
        }
    }
}

void ReleaseTutorialPageUi()
{
    // The panel lets go of the base package before the loader releases it.
    GetTutorialPageUi().Unbind();
    GetTutorialBaseLoader().Release();
}
