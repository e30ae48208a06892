/*
 * Implements the small story-scene widgets: mode mark, place name, chapter banner, live banner and
 * two bars. Their Build methods go through BuildThreeStates and then, where needed, look up
 * textures in the package; the picture setters later put one of these on the model. A setter
 * called without a model instance does nothing and remembers nothing, so it belongs after Build.
 * The place name is the one text drawn here, on top of the model.
 */
#include "adv/adv_banner_ui.h"

#include <cstdio>

#include "adv/message_text.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "system/ccatasset.h"

namespace {

constexpr s32 PLACE_NAME_FLAGS = static_cast<s32>(0x80000008u);

// The element's texture set named "<element>_<suffix>", occurrence 0.
CTexture* FindSet(const CatAssetInfo* pPack, const char* pszElement, const char* pszSuffix)
{
    // For the element START and the suffix NUM the name becomes START_NUM.
    char szName[ADV_STATE_NAME_BYTES];
    std::snprintf(szName, sizeof(szName), "%s_%s", pszElement, pszSuffix);
    return CatFindTexture(pPack, szName, 0);
}

// Entry n of a set on a material of row 0; a negative n is refused by the
// instance and the bound picture stays.
void BindPicture(CMenuBaseUi* pUi, const char* pszMaterial, const CTexture* pSet, s32 n)
{
    if (CModelInst* pInst = pUi->GetModelInst(0, -1)) {
        pInst->SetMaterialTexture(pszMaterial, 0, pSet, n);
    }
}

// Base Build and the three states; false when either argument is missing.
bool BuildThreeStates(CMenuBaseUi* pUi, CUiStateEntry* pStates, const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return false;
    }
    // The qualified call bypasses the virtual Build. The derived Build methods call this helper,
    // so a plain pUi->Build would come back here without end.
    pUi->CMenuBaseUi::Build(pPack, pszName);
    FillAdvStates3(pStates, pPack, pszName);
    return true;
}

}  // namespace

// ---- mode mark

void CAdvAutoUi::Reset()
{
    CMenuBaseUi::Reset();
    for (CTexture*& p : m_apMarks) p = nullptr;
}

void CAdvAutoUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildThreeStates(this, m_aStates, pPack, pszName)) {
        return;
    }
    for (s32 n = 0; n < ADV_MODE_MARKS; ++n) {
        // The marks are textures of one and the same name, told apart by their occurrence 0 to 2.
        m_apMarks[n] = CatFindTexture(pPack, pszName, n);
    }
}

void CAdvAutoUi::SetMark(s32 n)
{
    // The check protects the array index; the other picture setters pass their number on to the
    // model instance instead.
    if (n < 0 || n >= ADV_MODE_MARKS) {
        return;
    }
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetTexture(m_apMarks[n]);
    }
}

// ---- place name

void CAdvBgNameUi::Reset()
{
    CMenuBaseUi::Reset();
    m_pIcons = nullptr;
    m_Text.iNode = -1;
}

void CAdvBgNameUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildThreeStates(this, m_aStates, pPack, pszName)) {
        return;
    }
    m_pIcons = FindSet(pPack, pszName, "DATA");
    m_Text.iNode = FindNodeIndex(0, "font_00");
}

void CAdvBgNameUi::SetText(const char* pszText)
{
    // Null is taken as an empty text, which clears the name shown before.
    CopyMessageBounded(m_szText, ADV_PLACE_BYTES, pszText != nullptr ? pszText : "");
}

void CAdvBgNameUi::SetIcon(s32 n) { BindPicture(this, "KLD7_bg_icon_00", m_pIcons, n); }

bool CAdvBgNameUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    CMenuBaseUi::Draw(view, projection);
    // An element without the font_00 node still draws its model, just without the text.
    if (m_Text.iNode < 0 || !m_Text.Take(*this)) {
        return true;
    }
    SetFont(0);
    if (IsLooping()) {
        Vector4 screen;
        ProjectToScreen(&screen, m_Text.vPos, view, projection);
        DrawString(m_szText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_Text.vScale.x, m_Text.vScale.y,
                   PLACE_NAME_FLAGS, 1.0f, -64.0f, -64.0f);
    }
    return true;
}

// ---- chapter banner

void CAdvChapterUi::Reset()
{
    CMenuBaseUi::Reset();
    m_pNumbers = m_pTitles = nullptr;
}

void CAdvChapterUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildThreeStates(this, m_aStates, pPack, pszName)) {
        return;
    }
    m_pNumbers = FindSet(pPack, pszName, "NUM");
    m_pTitles = FindSet(pPack, pszName, "TITLE");
}

void CAdvChapterUi::SetPictures(s32 n)
{
    // One index serves both sets, so entry n of the numbers has to belong to entry n of the
    // titles.
    BindPicture(this, "KLD7_srui_ch_num", m_pNumbers, n);
    BindPicture(this, "KLD7_srui_ch", m_pTitles, n);
}

// ---- live banner and bars

void CAdvLiveUi::Reset()
{
    CMenuBaseUi::Reset();
    m_pPictures = nullptr;
}

void CAdvLiveUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (BuildThreeStates(this, m_aStates, pPack, pszName)) {
        m_pPictures = FindSet(pPack, pszName, "DATA");
    }
}

void CAdvLiveUi::SetPicture(s32 n) { BindPicture(this, "KLD7_live_moji", m_pPictures, n); }

void CAdvLiveUi::ShowPicture(s32 n)
{
    // Bound before IN starts, so that the banner does not come up with the previous picture.
    SetPicture(n);
    OpenPlayIn(this);
}

void CAdvLiveBarUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    // The result can be ignored, because the bars have nothing to look up after the states.
    BuildThreeStates(this, m_aStates, pPack, pszName);
}

void CAdvNewsBarUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    BuildThreeStates(this, m_aStates, pPack, pszName);
}
