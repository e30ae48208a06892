// The cheat page of the configuration screen ("CONF_SEL_05_RS"): six cheat
// switches and the reset entry that turns all six off. A cheat can be
// switched, and its row reached by the cursor keys, only once its flag in
// the system flag store says it was obtained; until then its label shows
// the "CONF_SEL_05_RS_UNKNOWN" picture and its row is greyed. Labels and
// greying are set at Reset and Build and again each time the screen opens.
#pragma once

#include "front/config_frame.h"
#include "graphics/ctexture.h"

class cConfigUi_Cheat : public cConfigUi_RowsPage<7, 44, 43> {
public:
    static constexpr s32 CHEATS = 6;
    static_assert(ROWS == CHEATS + 1, "the cheats and the reset row");
    // Mesh groups greyed for a cheat not obtained: 7 + k and 13 + k.
    static constexpr s32 LABEL_GROUP = 7;
    static constexpr s32 SWITCH_GROUP = 13;
    static constexpr s32 IMAGES = 12;

    void Reset() override;
    void Release() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    void ClearState() override;
    void OpenAll(bool bInStage) override;

    // The set the page model draws with (labels of cheats not obtained
    // replaced).
    const CTexture& GetLabelSet() const { return m_work; }

protected:
    void FindNodes() override;
    void CalcNodes() override;
    const char* const* GetRects(s32* piCount) const override;
    bool OnPointer(const ConfigPageInput& in, bool* pbReset) override;
    bool OnSideKeys(u32 uRepeat) override;
    s32 NextRow(s32 iDelta) const override;
    void UpdateHelpText() override;

private:
    void LinkLabels();
    void GreyRows();

    s32 m_aiSelect[CHEATS] = {};
    s32 m_aiOn[CHEATS] = {};
    s32 m_aiOff[CHEATS] = {};
    CTexture m_unknown;
    CTexture m_own;
    CTexture m_work;
};
