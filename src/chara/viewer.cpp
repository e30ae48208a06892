// The character viewer: its playable, camera, loader states and drawing.
#include "chara/viewer.h"

#include <cmath>
#include <cstring>

#include "actor/ccastctrl.h"
#include "chara/party.h"
#include "data/chara_keys.h"
#include "data/chara_resource.h"
#include "data/equip_param.h"
#include "data/loader.h"
#include "graphics/ccamera.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "sound/chara_act_voice.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/shared_state.h"

namespace {

// The field of view is in radians: 25 x pi / 180 = 0.43633.
constexpr f32 kViewerFov = 0.43633232f;  // 25 degrees
constexpr f32 kBaseDistance = 500.0f;
constexpr f32 kStartHeight = 50.0f;
constexpr s32 kCastCapacity = 32;
constexpr s32 kViewerArenaKind = 2;
constexpr s32 kViewerPairNumberA = 8;
constexpr s32 kViewerPairNumberB = 9;
constexpr s32 kZFuncLessEqual = 3;
constexpr s32 kCullNone = 1;
constexpr f32 kVirtualWidth = 960.0f;

// One left offset per viewport index, in pixels of a 960-wide screen. The array length is tied to
// VIEWER_VIEWPORTS, so raising that constant without adding values here leaves zero offsets at the
// end.
constexpr f32 kViewportOffset[VIEWER_VIEWPORTS] = {265, 295, 290, 270, 270, 260, 280, 290, 260, 270,
                                                   320, 260, 270, 270, 270, 280, 270, 270, 270, 270};

// ViewerInit assigns a fresh ViewerModule over the old one, so these defaults are also the values
// at each opening. fDistance is an offset added to kBaseDistance, while fHeight is used as it
// stands.
struct ViewerModule {
    s16 nState = VIEWER_IDLE;
    u8 bTransformed = 0;
    s32 iViewport = 0;
    f32 fYaw = 0.0f;
    f32 fHeight = kStartHeight;
    f32 fDistance = 0.0f;
};

ViewerModule s_viewer;
// Held only when the viewer had to allocate a block of its own. ViewerExit tests this to decide
// whether there is anything to free.
MemAllocInfo s_viewerWork;
// The block the viewer builds in: the party's, or its own while a party is
// built (its characters live in the party's block).
u8* s_pBlock = nullptr;
s32 s_nBlockSize = 0;

// The playable's constructor calls SecondPlayable(), so the second body finishes construction
// first and, as a function-local static, is destroyed after the object that points to it.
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

// ToRequest and FromRequest copy by position, so a field added to only one of the two structs must
// stop the build. The check covers size only: the order of the fields has to be kept equal by
// hand.
static_assert(sizeof(ViewerCharaRequest) == sizeof(CharaRequest));

CharaRequest ToRequest(const ViewerCharaRequest& v)
{
    return CharaRequest{v.uCharaKey, v.uCostumeKey, v.uWeaponKey, v.uBodyKey, v.iKind};
}

ViewerCharaRequest FromRequest(const CharaRequest& r)
{
    return ViewerCharaRequest{r.uCharaKey, r.uCostumeKey, r.uWeaponKey, r.uBodyKey, r.iKind};
}

// The slot of a request that has one.
CharaResource* FindSlot(const ViewerCharaRequest& v)
{
    const CharaRequest r = ToRequest(v);
    // A character key of 0 marks a form that was never requested, and no slot is looked up for it.
    return v.uCharaKey != 0 ? FindCharaSlot(&r) : nullptr;
}

void Request(const ViewerCharaRequest& v)
{
    const CharaRequest r = ToRequest(v);
    RequestCharaResource(&r);
}

// A loaded body is set up as the viewer shows it: no view range, not
// pushed about, its physics chains built.
void AfterLoad(CPlayableCharacter* p)
{
    p->SetViewRange(-1.0f);
    p->ClearFlag(CAST_FLAG_ALT_DRAW);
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
    // The body is reset; the character and equipment the menu gave stay.
    // The menu reopens the viewer when it enters view mode and asks to
    // show at once, without giving the character again.
    Reset();
    // Reset clears only m_bShowTransformed. The other two form flags are cleared here so that
    // nothing acts on a second body before BeginLoad chooses again.
    m_bTwoBodies = 0;
    m_bUseTransformed = 0;
}

void CViewerPlayable2::ViewerRelease()
{
    // Also the controllers the reset took, built or not.
    Release();
}

// Fills the request and equipment of one form and loads nothing; BeginLoad reads them later. An
// invalid number returns before any member changes, so the previous character stays.
void CViewerPlayable2::SetCharacter(s32 nCharaNo, const s32* pEquip, u8 bTransformed)
{
    if (nCharaNo < 0 || nCharaNo >= CHARA_COUNT) {
        return;
    }
    const s32 f = bTransformed != 0 ? 1 : 0;
    m_nCharaNo = nCharaNo;
    FormRecord rec{};
    if (pEquip != nullptr) {
        // The copy fills the whole record from the caller's eleven words, so a change to
        // FormRecord has to change VIEWER_EQUIP_WORDS as well.
        static_assert(sizeof(FormRecord) == VIEWER_EQUIP_WORDS * sizeof(s32));
        std::memcpy(&rec, pEquip, sizeof(rec));
    }
    m_aEquip[f] = rec;
    // Transformed forms have their keys ten numbers further on: character 3 uses number 3 for the
    // normal form and 13 for the transformed one.
    CharaRequest r{GetCharaKey(nCharaNo + 10 * f), 0, 0, 0, 0};
    FillCharaRequest(&m_aEquip[f], &r);
    m_aRequest[f] = FromRequest(r);
}

// Sets the flags that Load, Update and the drawing go by. Character 8 shown transformed sets
// m_bTwoBodies and requests both forms; character 3 shown transformed sets m_bUseTransformed and
// requests form 1 alone; a normal view requests form 0 alone.
void CViewerPlayable2::BeginLoad(u8 bShowTransformed)
{
    m_bShowTransformed = bShowTransformed != 0 ? 1 : 0;
    m_bTwoBodies = 0;
    m_bUseTransformed = 0;
    // A form never given by SetCharacter is asked for with the plain key.
    auto ensureKey = [&](s32 f) {
        // A key that is already set is left alone, as it came with its equipment. While no number
        // has been given the key stays 0, for which FindSlot returns null and Load gives up.
        if (m_aRequest[f].uCharaKey == 0 && m_nCharaNo >= 0) {
            m_aRequest[f].uCharaKey = GetCharaKey(m_nCharaNo + 10 * f);
        }
    };
    if (m_bShowTransformed != 0 && (m_nCharaNo == kViewerPairNumberA || m_nCharaNo == kViewerPairNumberB)) {
        m_bTwoBodies = 1;
        ensureKey(0);
        ensureKey(1);
        Request(m_aRequest[0]);
        Request(m_aRequest[1]);
    } else if (m_bShowTransformed != 0) {
        m_bUseTransformed = 1;
        ensureKey(1);
        Request(m_aRequest[1]);
    } else {
        ensureKey(0);
        Request(m_aRequest[0]);
    }
    SetFacialController(&m_facial);
    m_pSelf = this;
}

// Builds the main body first and the second behind it in the same block: pCursor carries the
// position on, and nUsed tells how much is gone. With two bodies m_bUseTransformed is 0, so the
// main body is form 0 and the second is form 1.
bool CViewerPlayable2::Load(u8* pWork, s32 nSize)
{
    if (pWork == nullptr || nSize <= 0) {
        return false;
    }
    // 1.
    const s32 f = m_bUseTransformed != 0 ? 1 : 0;
    CharaResource* pMain = FindSlot(m_aRequest[f]);
    if (pMain == nullptr) {
        return false;
    }
    PlayableSetup setup;
    // 2.
    ApplyEquipment(reinterpret_cast<const s32*>(&m_aEquip[f]));
    // Equipment, pack and parts are set before CPlayableCharacter::Load, which then builds into
    // the work block. The pack is kept by address, so the resource slot must stay until the
    // playable is released.
    SetPack(&pMain->Asset);
    BuildParts();
    CharaResource* pSecond = nullptr;
    if (m_bTwoBodies != 0) {
        pSecond = FindSlot(m_aRequest[1]);
        if (pSecond != nullptr) {
            m_pSecond->ApplyEquipment(reinterpret_cast<const s32*>(&m_aEquip[1]));
            m_pSecond->SetPack(&pSecond->Asset);
            m_pSecond->BuildParts();
        }
    }
    // 3.
    u8* pCursor = pWork;
    s32 nUsed = 0;
    if (!CPlayableCharacter::Load(m_aRequest[f].uCharaKey, 1, &setup, &pCursor, &nUsed, &pMain->Asset, nSize)) {
        // Too big for the working memory: not shown.
        CPlayableCharacter::Release();
        return false;
    }
    AfterLoad(this);
    // A costume whose iValue is 0 gets the last stage of the table: with four stages m_nStage
    // becomes 3. A missing or empty table leaves m_nStage alone, as the index would otherwise be
    // -1.
    const StageTable* pStages = GetStageTable();
    if (pStages != nullptr && pStages->nStages > 0 &&
        FindCostumeParam(static_cast<u32>(GetCostumeId())).iValue == 0) {
        m_nStage = pStages->nStages - 1;
    }
    // 4. The second body takes its motions from the main body's packs.
    if (pSecond != nullptr) {
        s32 nSecondUsed = 0;
        if (m_pSecond->Load(m_aRequest[1].uCharaKey, 1, &setup, &pCursor, &nSecondUsed, &pMain->Asset,
                            nSize - nUsed)) {
            AfterLoad(m_pSecond);
            // The row numbers come from the second body and index the main body too, so each row
            // is linked to its counterpart. A negative row means there is none and is skipped.
            for (s32 r : {m_pSecond->GetBodyRow(), m_pSecond->GetHairRow()}) {
                CModelInst* pOwn = r >= 0 ? m_pSecond->GetModelInst(r) : nullptr;
                CModelInst* pParent = r >= 0 ? GetModelInst(r) : nullptr;
                if (pOwn != nullptr && pParent != nullptr) {
                    pOwn->LinkParent(pParent);
                }
            }
            m_pSecond->SetDrawWeapons(true);
        } else {
            // A second body that does not fit in the remaining nSize - nUsed bytes is dropped, and
            // the viewer goes on with the main body alone.
            m_pSecond->Release();
            m_bTwoBodies = 0;
        }
    } else {
        m_bTwoBodies = 0;
    }
    // 5.
    SetDrawWeapons(true);
    // Tested after the fallbacks above, so a lost second body also ends up here, and the body and
    // hair rows of the single body are left without a parent.
    if (m_bTwoBodies == 0) {
        for (s32 r : {GetBodyRow(), GetHairRow()}) {
            if (CModelInst* pOwn = r >= 0 ? GetModelInst(r) : nullptr) {
                pOwn->LinkParent(nullptr);
            }
        }
    }
    return true;
}

// Brings the built bodies into view. A body without model rows was not built and is skipped, so
// this may be called after a failed Load.
void CViewerPlayable2::Start(CCamera* pCamera)
{
    CPlayableCharacter* ap[2] = {this, m_bTwoBodies != 0 ? m_pSecond : nullptr};
    for (CPlayableCharacter* p : ap) {
        if (p == nullptr || p->GetModelRowCount() <= 0) {
            continue;
        }
        p->Restart();
        p->SetModelCamera(pCamera);
        p->Spawn();
        p->SetShown(true);
    }
}

// Resets both bodies whatever m_bTwoBodies says, then sets their kind again. ViewerStep has to
// call it before BeginLoad, because it clears the m_bShowTransformed that BeginLoad sets.
void CViewerPlayable2::Reset()
{
    m_bShowTransformed = 0;
    CPlayableCharacter::Reset();
    SetKind(CAST_KIND_PARTY);
    m_pSecond->Reset();
    m_pSecond->SetKind(CAST_KIND_PARTY);
}

void CViewerPlayable2::Release()
{
    CPlayableCharacter::Release();
    m_pSecond->Release();
}

// Only the main body gets a full update. The second just recalculates its nodes here and takes its
// pose from the main body when it is drawn.
void CViewerPlayable2::Update(f32 dt)
{
    if (m_bTwoBodies != 0) {
        m_pSecond->CalcNodes();
        m_pSecond->SpareHook();
    }
    CPlayableCharacter::Update(dt);
    Animate(dt);
    CalcNodes();
}

// Calls CCharacter's version directly, then copies the body motion's frame into m_core.fFrame so
// that the core follows what the model plays.
void CViewerPlayable2::Animate(f32 dt)
{
    CCharacter::Animate(dt);
    m_core.fFrame = GetBodyMotionFrame();
}

void CViewerPlayable2::Calc()
{
    if (m_bTwoBodies != 0) {
        m_pSecond->CPlayableCharacter::Calc();
    }
    CPlayableCharacter::Calc();
}

// Passes the same action to both bodies, so that the pair does not drift into different motions.
void CViewerPlayable2::SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend)
{
    if (m_bTwoBodies != 0) {
        m_pSecond->CCharacter::SetAction(iCat, iNo, pCamera, iReqKind, bNoBlend);
    }
    CCharacter::SetAction(iCat, iNo, pCamera, iReqKind, bNoBlend);
}

void CViewerPlayable2::DrawBody(const Matrix44& view, const Matrix44& projection)
{
    DrawViewer(view, projection, 0);
    if (TestFlag(CAST_FLAG_SECOND_PASS)) {
        DrawViewer(view, projection, 1);
    }
}

// Draws one pass of the main body and then the second body, if there is one. With two bodies the
// main body's weapons are left out, because DrawSecond draws the weapon on the transformed body.
void CViewerPlayable2::DrawViewer(const Matrix44& view, const Matrix44& projection, u8 toon)
{
    const Matrix44 W = GetWorldMatrixRef();
    const bool bFade = SetFadeDrawParams();
    // The viewer draws everything: no view culling.
    DrawHeadRows(view, projection, GetHeadMatrix(), 1, 0, toon);
    if (m_bTwoBodies == 0 && GetDrawWeapons()) {
        DrawWeapons(view, projection, 1, 0, toon);
    }
    DrawAccessories(view, projection, 1, 0, toon);
    DrawBodyRows(view, projection, W, 1, 0, toon);
    // The main body's fade is undone before the second body is drawn, as DrawSecond sets and
    // resets the fade of its own body.
    if (bFade) {
        ResetFadeDrawParams();
    }
    if (m_bTwoBodies != 0) {
        // The pose is copied in each pass, just before drawing, so the second body shows the same
        // pose as the main body drawn above.
        m_pSecond->CopyPoseFrom(this);
        DrawSecond(m_pSecond, view, projection, this, toon);
    }
}

void CViewerPlayable2::DrawSecond(CPlayableCharacter* pBody, const Matrix44& view, const Matrix44& projection,
                                  const CPlayableCharacter* pSource, u8 toon)
{
    if (pBody == nullptr || pSource == nullptr) {
        return;
    }
    // The world matrix is the source's, which puts both bodies in the same place; only the fade,
    // weapon table and weapon matrix are the second body's own.
    const Matrix44 W = pSource->GetWorldMatrixRef();
    const bool bFade = pBody->SetFadeDrawParams();
    pBody->BindWeaponTable();
    pBody->DrawModelRow(5, view, projection, pBody->GetWeaponMatrices()[0], 1, 0, toon);
    pBody->DrawBodyRows(view, projection, W, 1, 0, toon);
    if (bFade) {
        pBody->ResetFadeDrawParams();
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
    // A built party's characters live in the party's block, so the viewer then allocates its own.
    // Otherwise it borrows the party's block, or allocates one and registers it as the party's. If
    // the allocation fails the size stays 0 and Load returns false.
    s_pBlock = bPartyBuilt ? nullptr : GetPartyWorkBlock(&nSize);
    s_nBlockSize = s_pBlock != nullptr ? nSize : 0;
    if (s_pBlock == nullptr && !s_viewerWork.IsHeld()) {
        nSize = GetPlayableWorkSize();
        if (CMemory::MemAlloc(&s_viewerWork, nSize, kViewerArenaKind, 16, "VIEWER_WORK")) {
            s_pBlock = s_viewerWork.m_pData;
            s_nBlockSize = nSize;
            if (!bPartyBuilt) {
                SetPartyWorkBlock(s_pBlock, nSize);
            }
        }
    }
    // Both lists are needed: ViewerStep calculates list 0, and ViewerDraw draws list 1.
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
    if (s_viewerWork.IsHeld()) {
        s32 nSize = 0;
        // The party's pointer is withdrawn before the memory is freed, and only if it still names
        // this block; a block the party has received from elsewhere stays registered.
        if (GetPartyWorkBlock(&nSize) == s_viewerWork.m_pData) {
            SetPartyWorkBlock(nullptr, 0);
        }
        CMemory::MemFree(&s_viewerWork);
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

// Takes effect in the next ViewerStep. A model on show stops being updated and drawn at once,
// since ViewerUpdate and ViewerDraw run only in VIEWER_SHOWN.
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
    // An index out of range keeps the viewport chosen before.
    if (iIndex >= 0 && iIndex < VIEWER_VIEWPORTS) {
        s_viewer.iViewport = iIndex;
    }
}

void ViewerSetYaw(f32 fRadians) { s_viewer.fYaw = fRadians; }
void ViewerSetDistance(f32 fOffset) { s_viewer.fDistance = fOffset; }
void ViewerSetHeight(f32 fHeight) { s_viewer.fHeight = fHeight; }

// A quarter of the width beyond 960 is added to the offset. Index 1 on a 1280-wide screen gives
// (1280 - 960) x 0.25 + 295 = 375. An index out of range counts as offset 0.
f32 GetViewerViewportLeft(s32 iIndex, s32 nScreenWidth)
{
    const f32 fOffset = iIndex >= 0 && iIndex < VIEWER_VIEWPORTS ? kViewportOffset[iIndex] : 0.0f;
    return (static_cast<f32>(nScreenWidth) - kVirtualWidth) * 0.25f + fOffset;
}

// Advances one state per call, except that a request is turned into VIEWER_LOAD and handled in the
// same call. The model is therefore shown after three calls at the earliest, and its first
// calculation comes with the fourth.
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
        // The old bodies are released and reset before BeginLoad requests the new packs and sets
        // the form flags.
        Playable().Release();
        Playable().Reset();
        Playable().BeginLoad(v.bTransformed);
        v.nState = VIEWER_WAIT;
        break;
    case VIEWER_WAIT:
        // Polled once per step, so waiting does not block the frame.
        if (IsLoadFinished()) {
            CloseLoadingScreen();
            FastLoadOff();
            // The objects in the loaded packs are created before Load, which builds the bodies
            // from them. The state moves on whatever Load returns, so ViewerIsShown can be true
            // with no model; the row count tests in Start and ViewerUpdate cover that case.
            CreateCharaResourceObjects();
            Playable().Load(s_pBlock, s_nBlockSize);
            v.nState = VIEWER_BUILD;
        }
        break;
    case VIEWER_BUILD:
        // From now on the playables' updates put them in cast list 0.
        Playable().Start(&Camera());
        v.nState = VIEWER_SHOWN;
        break;
    case VIEWER_SHOWN:
        // The casts are calculated before they are moved to the draw list, so ViewerDraw meets
        // them with this step's results.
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
    if (s_viewer.nState == VIEWER_SHOWN && Playable().GetModelRowCount() > 0) {
        Playable().Update(GetScaledFrameUnit());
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
    // The camera circles the model, which does not turn itself: yaw 0 puts the eye at z = d, and
    // yaw pi/2 at x = d. An fDistance of -200 gives d = 300. Eye and target share fHeight, so the
    // view stays level.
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
    // Only the left edge moves; the width stays that of the full screen. The model is thus shifted
    // sideways without changing its proportions: with left edge 375 on a 1280-wide screen its
    // centre lies at 1015.
    SetViewport(GetViewerViewportLeft(v.iViewport, nWidth), 0.0f, static_cast<f32>(nWidth),
                static_cast<f32>(GetScreenHeight()));
    // 4.
    StdShaderConstants& k = GetStdShaderConstants();
    // Read after Camera().Update() above, so the matrices belong to the eye position just set.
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
    // Puts the viewport back, so that what is drawn after the viewer is not shifted with it.
    ResetViewport();
}

// The playables are released before the resources are cleared, because they hold pointers to the
// packs. The work block and cast lists stay until ViewerExit, so a new ViewerRequest can follow.
void ViewerClose()
{
    Playable().ViewerRelease();
    s_viewer.nState = VIEWER_IDLE;
    ClearCharaResources();
}
