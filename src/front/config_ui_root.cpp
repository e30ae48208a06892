// The configuration screen's root (see config_ui_root.h).
#include "front/config_ui_root.h"

#include <cstring>

#include "data/fname_registry.h"
#include "data/loader.h"
#include "data/sys_autosave.h"
#include "sound/bgm.h"
#include "system/app_state.h"
#include "system/cgamemem.h"
#include "system/display_change.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/msgbox.h"

namespace {

// Runs the configuration screen as a small state machine over one background, one tab strip and
// seven page slots. Open copies the current settings; Update then reads input in the browse step,
// first for cancel, then for the tab strip, then for the current page, and moves through message
// box steps to Close. Two flags share the work: m_bRunning means input is still taken, and
// m_bActive means the screen is still drawn, so the closing animation plays between the fall of
// the first and the second. Pages write to the live settings, so leaving is decided by comparing
// those settings with the copy taken in Open.
constexpr u32 kPadPageKeys = 0x40 | 0x80;

// Indexed by tab number, so the order must match the slots filled in the constructor.
constexpr const char* kPageElements[CONFIG_TAB_COUNT] = {"CONF_SEL_00_RS", "CONF_SEL_01_RS", "CONF_SEL_02_RS",
                                                         "CONF_SEL_03_RS", "CONF_SEL_04_RS", "CONF_SEL_05_RS",
                                                         "CONF_SEL_06_RS"};

}  // namespace

CConfigUiRoot* GetConfigUiRoot()
{
    static CConfigUiRoot s_root;
    return &s_root;
}

// The slots point at this object's own members, so a copied root would still drive the pages of
// its source; that is why copying is deleted.
CConfigUiRoot::CConfigUiRoot() : m_snapshot()
{
    m_apPage[0] = &m_sound;
    m_apPage[1] = &m_game;
    m_apPage[2] = &m_video;
    m_apPage[3] = &m_device;
    m_apPage[4] = &m_keys;
    m_apPage[5] = &m_cheat;
    m_apPage[6] = &m_voice;
}

// Stores the pointer without taking ownership, so the page must outlive its use here. Null is
// accepted and leaves the tab empty, which is why each loop over m_apPage tests for null.
void CConfigUiRoot::SetPage(s32 i, cConfigUi_Page* pPage)
{
    if (i >= 3 && i < CONFIG_TAB_COUNT) {
        m_apPage[i] = pPage;
    }
}

bool CConfigUiRoot::Init()
{
    CCatAsset::Init();
    MakeBuff(1);
    m_bg.Reset();
    m_tab.Reset();
    for (cConfigUi_Page* pPage : m_apPage) {
        if (pPage != nullptr) {
            pPage->Reset();
        }
    }
    m_iStep = CONFIG_STEP_BROWSE;
    m_bActive = 0;
    m_bRunning = 0;
    m_bInStage = 0;
    m_bSavedDecide = 0;
    m_bSavedWheel = 0;
    return true;
}

bool CConfigUiRoot::Load()
{
    const FnameEntry* pEntry = FindFilePath("UI", "CONFIG", "RSteam");
    CatAssetInfo* pPack = GetPack();
    if (pEntry == nullptr || pPack == nullptr) {
        return false;
    }
    // This only queues the load. Bind checks for itself that the pack has arrived, and Release
    // frees the pool by the same name.
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(CONFIG_POOL_NAME));
}

void CConfigUiRoot::Bind()
{
    CreateAllObjects();
    const CatAssetInfo* pPack = GetPack();
    if (pPack == nullptr || !CatIsLoaded(pPack)) {
        return;  // nothing loaded: the widgets stay empty
    }
    m_bg.Build(pPack, "CONF_BASE_RS");
    m_tab.Build(pPack, "CONF_TAB_RS");
    for (s32 i = 0; i < CONFIG_TAB_COUNT; ++i) {
        if (m_apPage[i] != nullptr) {
            m_apPage[i]->Build(pPack, kPageElements[i]);
        }
    }
}

bool CConfigUiRoot::Release()
{
    // The widgets let go first, because they were built from the pack that the base class and the
    // pool hold.
    m_bg.Release();
    m_tab.Release();
    for (cConfigUi_Page* pPage : m_apPage) {
        if (pPage != nullptr) {
            pPage->Release();
        }
    }
    cConfigUi_Win::ClearNodeMoved();
    CCatAsset::Release();
    GetGameMem()->FreePool(CONFIG_POOL_NAME);
    m_bActive = 0;
    m_bRunning = 0;
    return true;
}

void CConfigUiRoot::Open(bool bInStage)
{
    m_bActive = 1;
    m_bRunning = 1;
    m_iStep = CONFIG_STEP_BROWSE;
    m_bInStage = bInStage ? 1 : 0;
    // The old flag has to be read before it is overwritten, otherwise Close would put back the
    // value set here. The wheel flag below follows the same order.
    m_bSavedDecide = IsMouseDecideDisabled() ? 1 : 0;
    SetMouseDecideDisabled(true);
    m_bSavedWheel = IsMouseWheelDisabled() ? 1 : 0;
    SetMouseWheelDisabled(true);
    // Two records are taken before any page can change a setting: one for the autosave, which
    // decides in Close whether to write, and one for this class, used to detect changes, to undo
    // them and to notice a new video mode.
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONFIG);
    CopyConfigData(&m_snapshot);
    m_bg.Open();
    // The cheat tab's picture follows the flags as the screen opens: a cheat
    // may have been obtained since the package was bound.
    m_tab.ApplyTabTexture();
    m_tab.Open();
    for (cConfigUi_Page* pPage : m_apPage) {
        if (pPage != nullptr) {
            pPage->OpenAll(bInStage);
        }
    }
    GetMenuTitleUi().Open(CONFIG_HEADING);
    GetHelpWinUi().Open(ConfigHelpText("CONFIG_TOP_RSTEAM", 0), "", CONFIG_HELP_WIDTH_1, CONFIG_HELP_WIDTH_2);
    GetHelpWinUi().CollapseLine2();
}

namespace {

// A widget without a model has nothing to play: its state never ends by
// itself, so it does not hold the screen open.
bool IsAnimating(const CMenuBaseUi* pUi)
{
    return pUi != nullptr && pUi->IsPlaying() && pUi->GetModelInst(0, -1) != nullptr;
}

}  // namespace

// Only the strip and the page being shown are asked, so a hidden page that is still playing does
// not delay the end.
bool CConfigUiRoot::IsCloseFinished()
{
    return !IsAnimating(&m_tab) && !IsAnimating(GetPage(m_tab.GetIndex()));
}

bool CConfigUiRoot::IsPageBusy()
{
    const cConfigUi_Page* pPage = GetPage(m_tab.GetIndex());
    return pPage != nullptr && pPage->IsBusy();
}

// An empty key slot counts as having nothing unbound, so it blocks neither cancel nor a change of
// tab.
bool CConfigUiRoot::HasUnboundAction() const
{
    const cConfigUi_Page* pKeys = GetPage(CONFIG_TAB_KEYS);
    return pKeys != nullptr && pKeys->HasUnboundAction();
}

void CConfigUiRoot::ShowKeyError()
{
    MsgBoxSetText(ConfigHelpText("RS_CONFIG_KEYCON_ERROR", 0));
    MsgBoxOpen(MSGBOX_NOTICE);
    m_iStep = CONFIG_STEP_NOTICE;
}

bool CConfigUiRoot::Update()
{
    m_bg.Calc();
    m_tab.Calc();
    for (cConfigUi_Page* pPage : m_apPage) {
        if (pPage != nullptr) {
            pPage->Calc();
        }
    }
    // Tested on every frame, not just after Close. In the normal case Close has already cleared
    // m_bRunning and this only ends the drawing once the closing animation is over.
    if (m_bActive != 0 && IsCloseFinished()) {
        m_bActive = 0;
        m_bg.Close();
        GetHelpWinUi().ResetLine2Scale();
        if (m_bRunning != 0) {
            // Nothing of the screen is shown (no package): it closes at once,
            // giving back what Open took.
            Close();
        }
    }
    // After Close the screen may still be animating, but it takes no more input.
    if (m_bRunning == 0) {
        return false;
    }
    switch (m_iStep) {
    case CONFIG_STEP_BROWSE: {
        cConfigUi_Page* pPage = GetPage(m_tab.GetIndex());
        // A busy page gets the input alone: cancel and the tab strip are passed over, so the
        // player can't leave or switch while the page is in the middle of something.
        if (!IsPageBusy()) {
            const u32 uRepeat = GetPadRepeat();
            const u32 uTrigger = GetPadTrigger();
            if ((uTrigger & PAD_CANCEL) != 0) {
                if (HasUnboundAction()) {
                    ShowKeyError();
                } else if (IsChanged()) {
                    MsgBoxSetText(ConfigHelpText("RS_CONFIG_EXITCHECK", 0));
                    MsgBoxOpen(MSGBOX_YESNO);
                    m_iStep = CONFIG_STEP_EXIT_QUESTION;
                } else {
                    PlaySeCancel(nullptr, 0);
                    m_iStep = CONFIG_STEP_CLOSE;
                }
                return false;
            }
            // With an action unbound the strip isn't given any input at all, so the key page can't
            // be left by any route through it. The paging keys bring up the notice instead.
            if (HasUnboundAction()) {
                if ((uRepeat & kPadPageKeys) != 0) {
                    ShowKeyError();
                    return false;
                }
            } else if (m_tab.UpdateInput()) {
                // The strip has used this input, so the page must not react to it in the same
                // frame.
                return false;
            }
            // Fetched again because the strip has just run and the current index may no longer be
            // the one read above.
            pPage = GetPage(m_tab.GetIndex());
        }
        return pPage != nullptr && pPage->UpdateInput();
    }
    case CONFIG_STEP_NOTICE:
        if (MsgBoxIsClosed()) {
            m_iStep = CONFIG_STEP_BROWSE;
        }
        return false;
    case CONFIG_STEP_EXIT_QUESTION:
        if (MsgBoxIsClosed()) {
            // Pages apply their changes as they are made, so restoring the data isn't enough: it
            // must be applied again. Doing this before the close step also means Close finds the
            // old window mode and size and asks for no display change.
            if (MsgBoxGetAnswer() == 0) {
                RestoreConfigData(&m_snapshot);
                ApplyConfig();
            }
            m_iStep = CONFIG_STEP_CLOSE;
        }
        return false;
    case CONFIG_STEP_CLOSE:
        Close();
        return false;
    default:
        return false;
    }
}

void CConfigUiRoot::Close()
{
    GetSysAutoSave().SaveIfChanged();
    GetMenuTitleUi().Close();
    GetHelpWinUi().Close();
    m_tab.Close();
    for (cConfigUi_Page* pPage : m_apPage) {
        if (pPage != nullptr) {
            pPage->CloseAll();
        }
    }
    const s32 iMode = GetWindowMode();
    // The size matters only in window mode 0. Going from size 5 to 7 in mode 0 makes a request;
    // the same step in mode 1 is stored without one.
    if (iMode != m_snapshot.iWindowMode || (iMode == 0 && GetScreenSizeIndex() != m_snapshot.iScreenSizeIndex)) {
        RequestVideoChange();
    }
    SetMouseButtonsDisabled(m_bInStage != 0);
    SetMouseDecideDisabled(m_bSavedDecide != 0);
    SetMouseWheelDisabled(m_bSavedWheel != 0);
    m_bRunning = 0;
}

void CConfigUiRoot::RequestVideoChange()
{
    DisplayMode request;
    // Starts from the current display so that modes 1 and 2, which set no size below, keep the one
    // in use. Any mode outside 0 to 2 leaves without a request.
    request.InitFromCurrent();
    const s32 iMode = GetWindowMode();
    if (iMode == 0) {
        s32 iWidth = 0;
        s32 iHeight = 0;
        // The checked index is used, so a stored size outside the table asks for entry 5.
        GetScreenSizeEntry(GetConfigSizeIndexChecked(), &iWidth, &iHeight);
        request.SetSize(iWidth, iHeight);
    } else if (iMode != 1 && iMode != 2) {
        return;
    }
    request.iWindowMode = iMode;
    // Refused while another change is pending: the stored settings then
    // take effect at the next start.
    RequestDisplayChange(request);
}

// Compares values instead of remembering edits, so a volume raised and then lowered back counts as
// unchanged and cancel asks nothing. A new setting has to be added here, or leaving after changing
// it alone would skip the question.
bool CConfigUiRoot::IsChanged() const
{
    const ConfigData* pNow = GetConfigData();
    const ConfigData& s = m_snapshot;
    const ConfigData& c = *pNow;
    if (c.iVolume0 != s.iVolume0 || c.iVolume1 != s.iVolume1 || c.iVoiceVolume != s.iVoiceVolume ||
        c.iMovieVolume != s.iMovieVolume || c.iVoiceLanguage != s.iVoiceLanguage ||
        c.uCameraReverseV != s.uCameraReverseV || c.uCameraReverseH != s.uCameraReverseH ||
        c.iCameraSpeed != s.iCameraSpeed || c.uShowMarker != s.uShowMarker || c.uShowEnemyInfo != s.uShowEnemyInfo ||
        c.uShowMiniMap != s.uShowMiniMap || c.uShowMessage != s.uShowMessage || c.iMessageSpeed != s.iMessageSpeed ||
        c.iAutoWait != s.iAutoWait || c.iScreenSizeIndex != s.iScreenSizeIndex || c.iWindowMode != s.iWindowMode ||
        c.iInputDevice != s.iInputDevice) {
        return true;
    }
    for (s32 iSlot = 0; iSlot < KEY_CONFIG_SLOT_COUNT; ++iSlot) {
        for (s32 i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
            if (c.aiKeys[iSlot][i] != s.aiKeys[iSlot][i] || c.aiPadCodes[iSlot][i] != s.aiPadCodes[iSlot][i]) {
                return true;
            }
        }
    }
    for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
        if (c.auCheat[i] != s.auCheat[i]) {
            return true;
        }
    }
    for (s32 i = 0; i < CONFIG_VOICE_ROW_COUNT; ++i) {
        // Voice switches are compared as on or off: 1 against 2 is no change, 0 against 1 is.
        if ((c.auVoice[i] != 0) != (s.auVoice[i] != 0)) {
            return true;
        }
    }
    return false;
}

void CConfigUiRoot::Animate(f32 fStep)
{
    m_bg.Update(fStep);
    m_tab.Update(fStep);
    // Hidden pages advance too, although Draw shows only the current one.
    for (cConfigUi_Page* pPage : m_apPage) {
        if (pPage != nullptr) {
            pPage->Update(fStep);
        }
    }
}

void CConfigUiRoot::Draw()
{
    // Tests m_bActive and not m_bRunning, so the closing animation stays visible after input has
    // stopped.
    if (m_bActive == 0) {
        return;
    }
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    m_bg.Draw(view, projection);
    m_tab.Draw(view, projection);
    if (cConfigUi_Page* pPage = GetPage(m_tab.GetIndex())) {
        pPage->Draw(view, projection);
    }
    GetHelpWinUi().DrawScreen();
    GetMenuTitleUi().DrawScreen();
}

void CConfigUiRoot::GetSnapshot(ConfigData* pOut) const
{
    if (pOut != nullptr) {
        std::memcpy(pOut, &m_snapshot, sizeof(ConfigData));
    }
}
