/*
 * Places the picture widgets of a story scene and binds their textures. Each Build does nothing on
 * a null pack or name, and SetImage later binds a texture set to the model instance of row 0, or
 * does nothing while there is none. The backgrounds get their world matrix from AdvBgFollowView,
 * while the mob figure computes its own in Calc from the place that Show sets or MoveTo glides to.
 */
#include "adv/adv_layer_widgets.h"

#include <algorithm>

#include "adv/adv_zoom_layer.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/cvsync.h"
#include "system/matrix.h"
#include "system/shared_state.h"

// The index modulo 5 picks the place: far left, far right, near left, near right, centre. Index 7
// is therefore (-200, 47), the same as index 2.
const AdvMobPos AdvMobPosTable[ADV_MOB_POSITIONS] = {
    {-320.0f, 47.0f}, {320.0f, 47.0f}, {-200.0f, 47.0f}, {200.0f, 47.0f}, {0.0f, 47.0f},
    {-320.0f, 47.0f}, {320.0f, 47.0f}, {-200.0f, 47.0f}, {200.0f, 47.0f}, {0.0f, 47.0f},
    {-320.0f, 47.0f}, {320.0f, 47.0f}, {-200.0f, 47.0f}, {200.0f, 47.0f}, {0.0f, 47.0f},
};

namespace {

constexpr s32 BG_STA_GROUPS = 2;

bool IsMobPosition(s32 i) { return i >= 0 && i < ADV_MOB_POSITIONS; }

void BindRowTexture(CMenuBaseUi* pUi, const char* pszMaterial, const CTexture* pSet, s32 iEntry)
{
    if (CModelInst* pInst = pUi->GetModelInst(0, -1)) {
        pInst->SetMaterialTexture(pszMaterial, 0, pSet, iEntry);
    }
}

// Open and Close of both background widgets.
bool ShowBgRow(CMenuBaseUi* pUi)
{
    pUi->SetRowShowFlag(0, true);
    return true;
}

bool HideBgRow(CMenuBaseUi* pUi)
{
    pUi->SetRowShowFlag(0, false);
    pUi->SetModelVisible(0, false);
    return true;
}

}  // namespace

void AdvBgFollowView(CMenuBaseUi* pUi, const AdvZoomLayer* pZoom)
{
    const f32 fW = f32(GetScreenWidth());
    const f32 fH = f32(GetScreenHeight());
    // The picture overshoots the screen by 4 pixels on every side.
    Matrix44 world;
    // At 960 x 544 the factors are 968 / 960 = 1.0083 and 552 / 544 = 1.0147. A screen size of
    // zero gives factor 1 instead of a division by zero.
    Mat44Scaling(&world, Vector4(fW > 0.0f ? (fW + 8.0f) / fW : 1.0f, fH > 0.0f ? (fH + 8.0f) / fH : 1.0f, 1.0f, 1.0f));
    pUi->SetWorldMatrix(world);
    if (pZoom != nullptr && pZoom->IsShaking()) {
        // The matrix starts from the plain scaling on every call, so shake offsets do not add up
        // from frame to frame.
        Mat44Translate(&world, pZoom->GetShakeOffsetRef());
        pUi->SetWorldMatrix(world);
    }
}

// ---- background

void CAdvBgUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack != nullptr && pszName != nullptr) {
        CMenuBaseUi::Build(pPack, pszName);
    }
}

bool CAdvBgUi::Open() { return ShowBgRow(this); }

bool CAdvBgUi::Close() { return HideBgRow(this); }

void CAdvBgUi::SetImage(const CTexture* pSet) { BindRowTexture(this, "KLD7_2dbg_bg00", pSet, 0); }

// ---- still

void CAdvBgStaUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    static const u8 kOrder[BG_STA_GROUPS] = {0, 1};
    static const u8 kMask[BG_STA_GROUPS] = {0, 0};
    SetGroupBuffers(0, BG_STA_GROUPS, BG_STA_GROUPS, nullptr, nullptr);
    SetGroupTables(0, kOrder, kMask, BG_STA_GROUPS, BG_STA_GROUPS);
    SetGroupVisible(0, 0, BG_STA_GROUPS, false);
    SetGroupVisible(0, 1, BG_STA_GROUPS, true);
}

bool CAdvBgStaUi::Open() { return ShowBgRow(this); }

bool CAdvBgStaUi::Close() { return HideBgRow(this); }

void CAdvBgStaUi::SetImage(const CTexture* pSet) { BindRowTexture(this, "KLD7_sta_bg01", pSet, 1); }

// ---- mob

void CAdvChr2dUi::Reset()
{
    CMenuBaseUi::Reset();
    m_nPosition = -1;
    m_nMoveState = -1;
    m_nMoveFrames = 0;
    m_fMoveTime = 0.0f;
    m_fShiftX = 0.0f;
    m_fX = m_fY = 0.0f;
    m_fFromX = m_fFromY = 0.0f;
    m_fToX = m_fToY = 0.0f;
}

void CAdvChr2dUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    CMenuBaseUi::Build(pPack, pszName);
    FillAdvStates3(m_aStates, pPack, pszName);
}

void CAdvChr2dUi::Show(s32 iPosition)
{
    if (!IsMobPosition(iPosition)) {
        return;
    }
    m_nPosition = s16(iPosition);
    m_fX = AdvMobPosTable[iPosition].fX;
    m_fY = AdvMobPosTable[iPosition].fY;
    PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH);
}

void CAdvChr2dUi::MoveTo(s32 iPosition, s32 iFrames)
{
    if (!IsMobPosition(iPosition)) {
        return;
    }
    m_nPosition = s16(iPosition);
    m_nMoveState = 0;
    // The count is stored in 16 bits, so 40000 becomes 32767 instead of wrapping to a negative
    // number.
    m_nMoveFrames = s16(std::clamp<s32>(iFrames, INT16_MIN, INT16_MAX));
    m_fMoveTime = 0.0f;
    // The glide starts from the current position, even in the middle of an earlier glide.
    m_fFromX = m_fX;
    m_fFromY = m_fY;
    m_fToX = AdvMobPosTable[iPosition].fX;
    m_fToY = AdvMobPosTable[iPosition].fY;
}

void CAdvChr2dUi::Calc()
{
    CMenuBaseUi::Calc();
    if (m_nMoveState != -1) {
        const f32 fFrames = f32(m_nMoveFrames);
        m_fMoveTime += GetElapsedFrames();
        // Progress follows elapsed frames, not calls. From -320 to 0 over 20 frames with no shift,
        // 5 elapsed frames give t = 0.25 and x = -240.
        if (m_fMoveTime >= fFrames) {
            m_fMoveTime = fFrames;
            m_nMoveState = -1;  // this frame lands on the end
        }
        // A count of zero would divide by zero, so t is 1 and the first Calc lands on the target.
        // A negative count lands at once too, as time and count are then equal.
        const f32 t = m_nMoveFrames != 0 ? m_fMoveTime / fFrames : 1.0f;
        m_fX = m_fFromX + (m_fToX - m_fFromX) * t + m_fShiftX;
        m_fY = m_fFromY + (m_fToY - m_fFromY) * t;
    }
    // Set on every Calc, gliding or not, because Show only stores the place.
    Matrix44 world;
    Mat44Translation(&world, m_fX, m_fY, 0.0f);
    SetWorldMatrix(world);
}

void CAdvChr2dUi::SetImage(CTexture* pSet)
{
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetTexture(pSet);
    }
}
