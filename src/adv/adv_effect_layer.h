// The effect marks of the story characters. The layer loads the "UI"/
// "ADVEFF" package (pack "ADVEFF_UI", pool "adveff_ui") with 11 effect kinds
// "K_EFF_00".."K_EFF_10" and builds four widgets of each kind, so that up to
// four effects of one kind play at once. A character takes a free widget of
// a kind (GetFree), plays, places, advances and draws it, and lets it go
// once its animation has ended.
//
//   layer.Init();  layer.RequestLoad();  ... loaded ...  layer.Build();
//   CAdvEffectUi* p = layer.GetFree(3);   // null: all four of kind 3 play
//   layer.Release();
//
// Offsets are layout units (960 x 544 screen) at the character's size
// class A. "K_EFF_02" advances at the full frame step, every other kind at
// half of it.
#pragma once

#include "base/types.h"
#include "system/ccatasset.h"
#include "ui/cmenubaseui.h"

constexpr s32 ADV_EFFECT_KINDS = 11;
constexpr s32 ADV_EFFECT_PER_KIND = 4;

struct AdvEffectOffset {
    f32 fX, fY;
};
extern const AdvEffectOffset AdvEffectOffsetTable[ADV_EFFECT_KINDS];

class CAdvEffectUi : public CMenuBaseUi {
public:
    void Update(f32 fStep) override;
    bool Open() override { return true; }
    const CUiStateEntry* GetStateEntry(s32 n) const override { return n == 0 ? &m_State : nullptr; }

    // Row 0 from occurrence j of the named model and texture set (hidden),
    // the "<name>_ON" state and the kind's offset. Nothing without a pack or
    // a name; without the model the widget keeps no model and stops there.
    void Setup(const CatAssetInfo* pPack, const char* pszName, s32 iKind, s32 j);
    // Plays the state on row 0 at speed 2.
    bool Play();
    void GetOffset(f32* pfX, f32* pfY) const
    {
        *pfX = m_fOffsetX;
        *pfY = m_fOffsetY;
    }
    bool IsFullSpeed() const { return m_bFullSpeed != 0; }

private:
    CUiStateEntry m_State;
    f32 m_fOffsetX = 0.0f;
    f32 m_fOffsetY = 0.0f;
    u8 m_bFullSpeed = 0;
};

class AdvEffectLayer {
public:
    CatAssetInfo* GetPack();
    // One pack record; every widget reset.
    void Init();
    // Queues the package; false without a registry entry or when the queue
    // refuses it.
    bool RequestLoad();
    // Objects of the loaded package and the 44 widgets.
    void Build();
    void Release();
    // The first widget of the kind whose animation has ended; null when all
    // four play or the kind is outside 0..10.
    CAdvEffectUi* GetFree(s32 iKind);
    CAdvEffectUi* GetWidget(s32 iKind, s32 j)
    {
        return iKind >= 0 && iKind < ADV_EFFECT_KINDS && j >= 0 && j < ADV_EFFECT_PER_KIND ? &m_aWidgets[iKind][j]
                                                                                          : nullptr;
    }

private:
    CAdvEffectUi m_aWidgets[ADV_EFFECT_KINDS][ADV_EFFECT_PER_KIND];
    CCatAsset m_Asset;
};
