// The device page of the configuration screen ("CONF_SEL_03_RS"): chooses
// whether the keyboard (0) or the game pad (1) drives the key bindings. The
// choice is applied at once; the pad can be chosen only while one is
// connected. Its last row is the reset button (keyboard again).
#pragma once

#include "front/config_frame.h"

class cConfigUi_Device : public cConfigUi_RowsPage<2, 9, 8> {
public:
    cConfigUi_Device() { m_aiCur[0] = m_aiCur[1] = -1; }
    void Reset() override;
    void ClearState() override;

protected:
    void FindNodes() override;
    void CalcNodes() override;
    const char* const* GetRects(s32* piCount) const override;
    bool OnPointer(const ConfigPageInput& in, bool* pbReset) override;
    bool OnSideKeys(u32 uRepeat) override;
    void OnChanged() override;
    void UpdateHelpText() override;

private:
    s32 m_iSelect = -1;
    s32 m_iPadShade = -1;
    s32 m_iKeyboardShade = -1;
};
