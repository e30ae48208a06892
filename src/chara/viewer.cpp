// The character viewer: its playable, camera, loader states and drawing.
#include "chara/viewer.h"

#include <cmath>
#include <cstring>

#include "actor/ccastctrl.h"
#include "chara/party.h"
#include "data/chara_keys.h"
#include "data/chara_resource.h"
#include "data/loader.h"
#include "graphics/ccamera.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "sound/chara_act_voice.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/shared_state.h"

namespace {

constexpr f32 kViewerFov = 0.43633232f;  // 25 degrees
constexpr f32 kBaseDistance = 500.0f;
constexpr f32 kStartHeight = 50.0f;
constexpr s32 kCastCapacity = 32;
constexpr s32 kArenaKind = 2;
constexpr s32 kPairNumberA = 8;
constexpr s32 kPairNumberB = 9;
constexpr s32 kZFuncLessEqual = 3;
constexpr s32 kCullNone = 1;
constexpr f32 kVirtualWidth = 960.0f;

constexpr f32 kViewportOffset[VIEWER_VIEWPORTS] = {265, 295, 290, 270, 270, 260, 280, 290, 260, 270,
                                                   320, 260, 270, 270, 270, 280, 270, 270, 270, 270};

struct ViewerModule {
    s16 nState = VIEWER_IDLE;
    u8 bTransformed = 0;
    s32 iViewport = 0;
    f32 fYaw = 0.0f;
    f32 fHeight = kStartHeight;
    f32 fDistance = 0.0f;
};

ViewerModule s_viewer;
MemAllocInfo s_work;
// The block the viewer builds in: the party's, or its own while a party is
// built (its characters live in the party's block).
u8* s_pBlock = nullptr;
s32 s_nBlockSize = 0;

CViewerPlayable2& Playable()
{
    static CViewerPlayable2 s_playable;
    return s_playable;
}

CPlayableCharacter& SecondPlayable()
{
    static CPlayableCharacter s_second;
    return s_second;
}

CCamera& Camera()
{
    static CCamera s_camera;
    return s_camera;
}

CharaRequest MakeRequest(u32 uKey, const FormRecord& form)
{
    CharaRequest r{uKey, 0, 0, 0, 0};
    FillCharaRequest(&form, &r);
    return r;
}

void LoadInto(CPlayableCharacter* p, u32 uKey, const FormRecord& form, u8** ppCursor, s32* pnLeft)
{
    const CharaRequest r = MakeRequest(uKey, form);
    CharaResource* pRes = FindCharaSlot(&r);
    if (pRes == nullptr) {
        return;
    }
    p->Reset();
    p->SetPack(&pRes->Asset);
    s32 nUsed = 0;
    if (!p->Load(uKey, form.iLevel > 0 ? form.iLevel : 1, nullptr, ppCursor, &nUsed, nullptr, *pnLeft)) {
        // Too big for what is left of the working memory: not shown.
        p->Release();
        return;
    }
    *pnLeft -= nUsed;
    BuildPhysics(p);
}

}  // namespace

CViewerPlayable2* GetViewerPlayable() { return &Playable(); }
CCamera* GetViewerCamera() { return &Camera(); }

// ---- CViewerPlayable2

CViewerPlayable2::CViewerPlayable2() : m_pSecond(&SecondPlayable()) {}

CViewerPlayable2::~CViewerPlayable2() = default;

void CViewerPlayable2::ViewerInit()
{
    Reset();
    m_pSecond->Reset();
    std::memset(m_aRecord, 0, sizeof(m_aRecord));
    m_auKey[0] = m_auKey[1] = 0;
    m_nNumber = -1;
    m_bShowForm = 0;
    m_bBoth = 0;
    m_bBuilt = 0;
}

void CViewerPlayable2::ViewerRelease()
{
    // Also the controllers the reset took, built or not.
    Release();
    m_pSecond->Release();
    m_bBuilt = 0;
}

void CViewerPlayable2::SetCharacter(s32 nNumber, const s32* pWords, u8 bTransformed)
{
    if (nNumber < 0 || nNumber >= CHARA_COUNT) {
        return;
    }
    const s32 f = bTransformed != 0 ? 1 : 0;
    m_nNumber = nNumber;
    m_auKey[f] = GetCharaKey(nNumber + 10 * f);
    FormRecord rec{};
    if (pWords != nullptr) {
        static_assert(sizeof(FormRecord) == VIEWER_EQUIP_WORDS * sizeof(s32));
        std::memcpy(&rec, pWords, sizeof(rec));
    }
    m_aRecord[f] = rec;
}

void CViewerPlayable2::RequestResources(u8 bTransformed)
{
    m_bShowForm = bTransformed != 0 ? 1 : 0;
    // A pair character's transformed form is shown with its normal form.
    m_bBoth = (m_bShowForm != 0 && (m_nNumber == kPairNumberA || m_nNumber == kPairNumberB)) ? 1 : 0;
    const s32 f = m_bShowForm;
    if (m_auKey[f] == 0 && m_nNumber >= 0) {
        m_auKey[f] = GetCharaKey(m_nNumber + 10 * f);
    }
    if (m_auKey[f] != 0) {
        const CharaRequest r = MakeRequest(m_auKey[f], m_aRecord[f]);
        RequestCharaResource(&r);
    }
    if (m_bBoth != 0) {
        if (m_auKey[0] == 0) {
            m_auKey[0] = GetCharaKey(m_nNumber);
        }
        const CharaRequest r = MakeRequest(m_auKey[0], m_aRecord[0]);
        RequestCharaResource(&r);
    }
}

void CViewerPlayable2::Build(u8* pBlock, s32 nSize)
{
    if (pBlock == nullptr || nSize <= 0) {
        return;
    }
    u8* pCursor = pBlock;
    s32 nLeft = nSize;
    const s32 f = m_bShowForm;
    if (m_auKey[f] != 0) {
        LoadInto(this, m_auKey[f], m_aRecord[f], &pCursor, &nLeft);
    }
    if (m_bBoth != 0 && m_auKey[0] != 0) {
        LoadInto(m_pSecond, m_auKey[0], m_aRecord[0], &pCursor, &nLeft);
    }
    m_bBuilt = 1;
}

void CViewerPlayable2::Show(CCamera* pCamera)
{
    (void)pCamera;
    CPlayableCharacter* ap[2] = {this, m_bBoth != 0 ? m_pSecond : nullptr};
    for (CPlayableCharacter* p : ap) {
        if (p == nullptr || p->GetModelRowCount() <= 0) {
            continue;
        }
        p->SetPos(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        p->SetRotationAndTarget(Vector4());
        p->Spawn();
        p->SetShown(true);
    }
}

void CViewerPlayable2::ViewerUpdate(f32 dt)
{
    if (GetModelRowCount() > 0) {
        Update(dt);
    }
    if (m_bBoth != 0 && m_pSecond->GetModelRowCount() > 0) {
        m_pSecond->Update(dt);
    }
}

// ---- the module

void ViewerInit()
{
    // A built party keeps its words and its block.
    const bool bPartyBuilt = GetPartyMemberCount() > 0;
    if (!bPartyBuilt) {
        ClearPartyWords();
    }
    Camera().Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    Camera().SetPosition(Vector4(0.0f, kStartHeight, kBaseDistance, 1.0f));
    Camera().SetTarget(Vector4(0.0f, kStartHeight, 0.0f, 1.0f));
    Camera().SetFov(kViewerFov);
    Camera().Update();
    s_viewer = ViewerModule();
    s32 nSize = 0;
    s_pBlock = bPartyBuilt ? nullptr : GetPartyWorkBlock(&nSize);
    s_nBlockSize = s_pBlock != nullptr ? nSize : 0;
    if (s_pBlock == nullptr && !s_work.IsHeld()) {
        nSize = GetPlayableWorkSize();
        if (CMemory::MemAlloc(&s_work, nSize, kArenaKind, 16, "VIEWER_WORK")) {
            s_pBlock = s_work.m_pData;
            s_nBlockSize = nSize;
            if (!bPartyBuilt) {
                SetPartyWorkBlock(s_pBlock, nSize);
            }
        }
    }
    for (s32 i = 0; i < 2; ++i) {
        if (CCastCtrl* pList = GetCastCtrl(i)) {
            pList->Init(kCastCapacity);
            pList->SetCamera(&Camera());
        }
    }
    ResetCharaActVoices();
    Playable().ViewerInit();
}

void ViewerExit()
{
    if (s_work.IsHeld()) {
        s32 nSize = 0;
        if (GetPartyWorkBlock(&nSize) == s_work.m_pData) {
            SetPartyWorkBlock(nullptr, 0);
        }
        CMemory::MemFree(&s_work);
    }
    s_pBlock = nullptr;
    s_nBlockSize = 0;
    for (s32 i = 0; i < 2; ++i) {
        if (CCastCtrl* pList = GetCastCtrl(i)) {
            pList->Release();
        }
    }
    Playable().ViewerRelease();
}

void ViewerSetCharacter(s32 nNumber, const s32* pWords, u8 bTransformed)
{
    Playable().SetCharacter(nNumber, pWords, bTransformed);
}

void ViewerRequest(u8 bTransformed)
{
    s_viewer.bTransformed = bTransformed;
    s_viewer.nState = VIEWER_REQUESTED;
}

bool ViewerIsShown() { return s_viewer.nState == VIEWER_SHOWN; }
bool ViewerIsIdle() { return s_viewer.nState == VIEWER_IDLE; }
s16 GetViewerState() { return s_viewer.nState; }

void ViewerSetViewport(s32 iIndex)
{
    if (iIndex >= 0 && iIndex < VIEWER_VIEWPORTS) {
        s_viewer.iViewport = iIndex;
    }
}

void ViewerSetYaw(f32 fRadians) { s_viewer.fYaw = fRadians; }
void ViewerSetDistance(f32 fOffset) { s_viewer.fDistance = fOffset; }
void ViewerSetHeight(f32 fHeight) { s_viewer.fHeight = fHeight; }

f32 GetViewerViewportLeft(s32 iIndex, s32 nScreenWidth)
{
    const f32 fOffset = iIndex >= 0 && iIndex < VIEWER_VIEWPORTS ? kViewportOffset[iIndex] : 0.0f;
    return (static_cast<f32>(nScreenWidth) - kVirtualWidth) * 0.25f + fOffset;
}

void ViewerStep()
{
    ViewerModule& v = s_viewer;
    if (v.nState == VIEWER_REQUESTED) {
        v.nState = VIEWER_LOAD;
    }
    switch (v.nState) {
    case VIEWER_LOAD:
        FastLoadOn();
        StartLoadingScreen(0);
        Playable().RequestResources(v.bTransformed);
        v.nState = VIEWER_WAIT;
        break;
    case VIEWER_WAIT:
        if (IsLoadFinished()) {
            CloseLoadingScreen();
            FastLoadOff();
            CreateCharaResourceObjects();
            Playable().ViewerRelease();
            Playable().Build(s_pBlock, s_nBlockSize);
            v.nState = VIEWER_BUILD;
        }
        break;
    case VIEWER_BUILD:
        // From now on the playables' updates put them in cast list 0.
        Playable().Show(&Camera());
        v.nState = VIEWER_SHOWN;
        break;
    case VIEWER_SHOWN:
        if (CCastCtrl* pList = GetCastCtrl(0)) {
            pList->CalcAll();
        }
        Camera().Update();
        MoveCastsToDrawList();
        break;
    default:
        break;
    }
}

void ViewerUpdate()
{
    if (s_viewer.nState == VIEWER_SHOWN) {
        Playable().ViewerUpdate(GetScaledFrameUnit());
    }
}

void ViewerDraw()
{
    const ViewerModule& v = s_viewer;
    if (v.nState != VIEWER_SHOWN) {
        return;
    }
    // 1.
    ResetRenderStateCache();
    SetBlendPreset(0, 1);
    ResetRenderStates();
    // 2.
    const f32 d = kBaseDistance + v.fDistance;
    const Vector4 eye(std::sin(v.fYaw) * d, v.fHeight, std::cos(v.fYaw) * d, 1.0f);
    Camera().SetPosition(eye);
    Camera().SetTarget(Vector4(0.0f, v.fHeight, 0.0f, 1.0f));
    Camera().Update();
    for (s32 i = 0; i < 2; ++i) {
        if (CCastCtrl* pList = GetCastCtrl(i)) {
            pList->SetCamera(&Camera());
        }
    }
    // 3.
    const s32 nWidth = GetScreenWidth();
    SetViewport(GetViewerViewportLeft(v.iViewport, nWidth), 0.0f, static_cast<f32>(nWidth),
                static_cast<f32>(GetScreenHeight()));
    // 4.
    StdShaderConstants& k = GetStdShaderConstants();
    Camera().GetView(&k.mView);
    Camera().GetProjection(&k.mProjection);
    Mat44SetIdentity(&k.mWorld);
    SetZFunc(kZFuncLessEqual);
    SetZWrite(1);
    SetCullMode(kCullNone);
    // 5.
    SetShaderEyePos(eye);
    SetShaderEyeDir(Vector4(0.0f, -1.0f, 0.0f, 1.0f));
    const Vector4 aLightPos[3] = {Vector4(0.0f, 100.0f, 0.0f, 1.0f), Vector4(), Vector4()};
    SetLightPositions(aLightPos);
    SetShaderAmbient(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    SetLightVector(Vector4(0.0f, 0.0f, -1.0f, 0.0f), 0);
    SetLightParam(Vector4(1.0f, 1.0f, 1.0f, 1.0f), 0);
    SetShaderHighLightDir(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    // 6.
    if (CCastCtrl* pList = GetCastCtrl(1)) {
        pList->SetCamera(&Camera());
        pList->DrawAll();
    }
    ResetViewport();
}

void ViewerClose()
{
    Playable().ViewerRelease();
    s_viewer.nState = VIEWER_IDLE;
    ClearCharaResources();
}
