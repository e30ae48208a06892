// The common UI holder and the global shared widgets.
#include "ui/ccommonui.h"

#include "data/fname_registry.h"
#include "data/loader.h"
#include "ui/save_flows.h"
#include "system/cgamemem.h"
#include "ui/cmenubaseui.h"
#include "ui/common_widgets.h"
#include "ui/common_windows.h"
#include "ui/loading_screen.h"
#include "ui/msgbox.h"
#include "ui/saveloadwin.h"
#include "ui/tutorial_list.h"

namespace {

// Half of 960 x 544 is 480 x 272, which puts the world origin at the centre of the virtual screen.
constexpr f32 kOrthoHalfWidth = UI_SCREEN_WIDTH * 0.5f;
constexpr f32 kOrthoHalfHeight = UI_SCREEN_HEIGHT * 0.5f;
constexpr f32 kCameraZ = 200.0f;

}  // namespace

// The shared widgets live for the program's lifetime; made on first use so
// that their order against other globals does not matter.
CCommonUi& GetCommonUi()
{
    static CCommonUi s_commonUi;
    return s_commonUi;
}

CMenuTitleUi& GetMenuTitleUi()
{
    static CMenuTitleUi s_title;
    return s_title;
}

CHelpWinUi& GetHelpWinUi()
{
    static CHelpWinUi s_help;
    return s_help;
}

CSaveLoad& GetSaveLoadUi()
{
    static CSaveLoad s_saveLoad;
    return s_saveLoad;
}

CCommonWinTypeC& GetCommonWinC()
{
    static CCommonWinTypeC s_notice;
    return s_notice;
}

CCamera* GetCommonUiCamera() { return GetCommonUi().GetCamera(); }

CatAssetInfo* GetCommonUiPack() { return GetCommonUi().GetPack(); }

const CatAssetInfo* GetLoadedCommonUiPack()
{
    const CatAssetInfo* pCommon = GetCommonUiPack();
    return pCommon != nullptr && CatIsLoaded(pCommon) ? pCommon : nullptr;
}

void ProjectToUiScreen(Vector4* pOut, const Vector4& point)
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    ProjectToScreen(pOut, point, view, projection);
}

// The count is tested first because there is no record to look up until Init has made the buffer.
CatAssetInfo* CCommonUi::GetPack() { return m_packs.GetPackCount() > 0 ? m_packs.GetAssetInfo(COMMON_UI_PACK) : nullptr; }

void CCommonUi::SetupCamera()
{
    m_camera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_ORTHO);
    m_camera.SetOrthoBox(-kOrthoHalfWidth, kOrthoHalfWidth, kOrthoHalfHeight, -kOrthoHalfHeight);
    m_camera.SetPosition(Vector4(0.0f, 0.0f, kCameraZ, 0.0f));
    m_camera.Update();
}

void CCommonUi::Init()
{
    // Releasing first drops what an earlier Init or Load left in the pack set, so the set starts
    // again with a single record.
    m_packs.Release();
    m_packs.Init();
    if (m_packs.MakeBuff(1)) {
        // The returned record is not kept; GetPack asks for it again under the same name.
        m_packs.GetAssetInfo(COMMON_UI_PACK);
    }
    // Each getter constructs its widget on its first call, so any widget not used earlier comes
    // into being in this sequence.
    GetMenuTitleUi().Reset();
    GetHelpWinUi().Reset();
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
    GetSaveLoadUi().Reset();
    GetSaveLoadWin().Init();
    GetCommonWinC().Reset();
    SetupCamera();
}

bool CCommonUi::Load()
{
    const FnameEntry* pEntry = FindFilePath("UI", "COMMON");
    CatAssetInfo* pPack = GetPack();
    // A missing pack record also gives false, which is the case when Load is called before Init.
    if (pEntry == nullptr || pPack == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(COMMON_UI_POOL));
}

void CCommonUi::Build()
{
    CatAssetInfo* pPack = GetPack();
    // The pack's objects must exist before any widget is built, because the widgets search the
    // pack for their models, textures and animations.
    CatCreateObjects(pPack);
    MsgBoxBuild(pPack);
    GetMenuTitleUi().BuildCommon();
    GetHelpWinUi().BuildCommon();
    GetLoadingScreen().Bind(pPack);
    GetTutorialListWin().Bind(pPack);
    // The arena must be chosen before the build, which reads it to decide where the row block
    // comes from.
    GetSaveLoadUi().SetMemArea(0);
    GetSaveLoadUi().BuildCommon();
    GetSaveLoadWin().Build(pPack);
    GetCommonWinC().SetMemArea(0);
    GetCommonWinC().Build(pPack, "COMMON_WIN_C");
}

// Only the heading and the help bar are advanced by the frame step here; the save flows and the
// save/load window are stepped in Calc, without a step length.
void CCommonUi::Update(f32 fStep)
{
    GetMenuTitleUi().Update(fStep);
    GetHelpWinUi().Update(fStep);
}

void CCommonUi::Calc()
{
    m_camera.Update();
    GetMenuTitleUi().Calc();
    GetHelpWinUi().Calc();
    GetGameSaveFlow().Step();
    GetUnlockNotice().Step();
    GetSysAutoSave().Step();
    GetSaveLoadWin().Step();
}

void CCommonUi::Release()
{
    // The order matters: the widgets let go of the pack's objects first, then the pack set is
    // released, and last the pool that Load gave the package. Freeing the pool earlier would leave
    // widgets pointing into memory that is gone.
    MsgBoxRelease();
    GetTutorialListWin().Release();
    GetLoadingScreen().Unbind();
    GetMenuTitleUi().Release();
    GetHelpWinUi().Release();
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    GetSaveLoadUi().Release();
    GetSaveLoadWin().Release();
    GetCommonWinC().Release();
    m_packs.Release();
    GetGameMem()->FreePool(COMMON_UI_POOL);
}
