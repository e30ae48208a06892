// The voice page of the configuration screen ("CONF_SEL_06_RS"): eleven
// on/off switches, one per voiced character group (row 10 gathers the other
// voices), applied to the mixer at once; the reset entry (row 11) switches
// all eleven on. Eight rows are visible; the names and frames of the visible
// rows are pictures linked into the page model's slots 5..12 and 13..20.
#pragma once

#include "front/config_frame.h"
#include "graphics/ctexture.h"
#include "ui/common_widgets.h"

class cConfigUi_Voice : public cConfigUi_ScrollPage {
public:
    static constexpr s32 GROUPS_VOICED = 11;
    static constexpr s32 ROWS = GROUPS_VOICED + 1;
    static constexpr s32 RESET_ROW = GROUPS_VOICED;
    static constexpr s32 GROUPS = 58;
    static constexpr s32 RESET_GROUP = 57;
    static constexpr s32 IMAGES = 21;
    static constexpr s32 NAME_SLOT = 5;
    static constexpr s32 FRAME_SLOT = 13;

    cConfigUi_Voice() : cConfigUi_ScrollPage(ROWS, GROUPS, RESET_GROUP, RESET_ROW) {}
    void Reset() override;
    void Release() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    void ClearState() override;
    void OpenAll(bool bInStage) override;
    void CloseAll() override;
    bool UpdateInput() override;

    s32 GetFirst() const { return m_iFirst; }
    const CTexture& GetLabelSet() const { return m_work; }

protected:
    void FindNodes() override;
    void CalcNodes() override;
    const char* const* GetRects(s32* piCount) const override;
    bool OnPointer(const ConfigPageInput&, bool*) override { return false; }
    bool OnSideKeys(u32) override { return false; }
    void UpdateHelpText() override;

private:
    bool Browse();
    void LinkLabels();

    CTexture m_names;
    CTexture m_frames;
    s32 m_aiSelect[VISIBLE] = {};
    s32 m_aiOn[VISIBLE] = {};
    s32 m_aiOff[VISIBLE] = {};
};
