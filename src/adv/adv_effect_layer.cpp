/*
 * Keeps a fixed set of effect widgets per kind, all built from one pack, and lends them to
 * characters. Init prepares the asset record, RequestLoad queues the pack into its pool, and
 * Build, once the load has finished, sets up every widget. GetFree then picks one whose animation
 * has ended; the borrower drops its pointer when the effect is over and never frees it.
 */
#include "adv/adv_effect_layer.h"

#include <cstdio>
#include <cstring>

#include "adv/adv_widget_states.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "graphics/kmd/ckmd_toon.h"
#include "system/cgamemem.h"

// Indexed by effect kind. The character's Update multiplies these offsets by its size scale before
// placing the widget.
const AdvEffectOffset AdvEffectOffsetTable[ADV_EFFECT_KINDS] = {
    {160.0f, 170.0f}, {0.0f, 0.0f},     {0.0f, 0.0f},     {160.0f, 170.0f}, {0.0f, 0.0f},     {0.0f, 0.0f},
    {0.0f, 0.0f},     {160.0f, 170.0f}, {160.0f, 170.0f}, {120.0f, 160.0f}, {160.0f, 170.0f},
};

namespace {

constexpr const char* ADV_EFFECT_PACK = "ADVEFF_UI";
constexpr const char* ADV_EFFECT_POOL = "adveff_ui";

}  // namespace

// ---- widget

void CAdvEffectUi::Setup(const CatAssetInfo* pPack, const char* pszName, s32 iKind, s32 j)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    // One row from occurrence j, hidden; it stays empty without the model.
    BuildFromOccurrence(pPack, pszName, j);
    if (CatFindModel(pPack, pszName, j) == nullptr) {
        return;
    }
    FillAdvState(&m_State, pPack, pszName, "ON", false, UI_STATE_NONE, std::strcmp(pszName, "K_EFF_06") != 0);
    m_bFullSpeed = std::strcmp(pszName, "K_EFF_02") == 0 ? 1 : 0;
    if (iKind >= 0 && iKind < ADV_EFFECT_KINDS) {
        m_fOffsetX = AdvEffectOffsetTable[iKind].fX;
        m_fOffsetY = AdvEffectOffsetTable[iKind].fY;
    }
}

void CAdvEffectUi::Update(f32 fStep)
{
    // Only K_EFF_02 takes the whole step; other kinds run at half speed, so a step of 1 advances
    // them by 0.5.
    CMenuBaseUi::Update(m_bFullSpeed != 0 ? fStep : fStep * 0.5f);
}

bool CAdvEffectUi::Play() { return PlayState(0, 0, 2.0f, UI_PLAY_BOTH); }

// ---- layer

CatAssetInfo* AdvEffectLayer::GetPack() { return m_Asset.GetAssetInfo(ADV_EFFECT_PACK); }

void AdvEffectLayer::Init()
{
    m_Asset.Init();
    m_Asset.MakeBuff(1);
    for (auto& kind : m_aWidgets) {
        for (CAdvEffectUi& w : kind) {
            w.Reset();
        }
    }
}

bool AdvEffectLayer::RequestLoad()
{
    const FnameEntry* pEntry = FindFilePath("UI", "ADVEFF");
    if (pEntry == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, GetPack(), GetGameMem()->GetPool(ADV_EFFECT_POOL));
}

void AdvEffectLayer::Build()
{
    CatAssetInfo* pPack = GetPack();
    // The pack's objects must exist before the loop, because Setup looks up its models in them.
    CatCreateObjects(pPack);
    for (s32 k = 0; k < ADV_EFFECT_KINDS; ++k) {
        char szName[ADV_STATE_NAME_BYTES];
        std::snprintf(szName, sizeof(szName), "K_EFF_%02d", k);
        for (s32 j = 0; j < ADV_EFFECT_PER_KIND; ++j) {
            // Widget j takes occurrence j of the same model name, so each copy can play
            // independently.
            m_aWidgets[k][j].Setup(pPack, szName, k, j);
        }
    }
}

void AdvEffectLayer::Release()
{
    // Widgets go first, since they were built from the pack that is released after them.
    for (auto& kind : m_aWidgets) {
        for (CAdvEffectUi& w : kind) {
            w.Release();
        }
    }
    m_Asset.Release();
    GetGameMem()->FreePool(ADV_EFFECT_POOL);
}

CAdvEffectUi* AdvEffectLayer::GetFree(s32 iKind)
{
    if (iKind < 0 || iKind >= ADV_EFFECT_KINDS) {
        return nullptr;
    }
    for (CAdvEffectUi& w : m_aWidgets[iKind]) {
        // Nothing is marked as taken, so start the widget before asking again, or the same one may
        // come back. With all copies busy the result is null.
        if (w.IsStateEnd()) {
            return &w;
        }
    }
    return nullptr;
}
