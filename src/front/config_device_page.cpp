// The device page (see config_device_page.h).
#include "front/config_device_page.h"

#include "data/config_data.h"
#include "sound/bgm.h"
#include "system/pad_input.h"

namespace {

// Rects 0 and 1 both belong to row 0 and rect 2 to the reset row; OnPointer relies on this order.
constexpr const char* kDeviceRects[] = {"contoroll_pad", "contoroll_key", "default_button"};
constexpr s32 kDeviceRectCount = 3;

}  // namespace

void cConfigUi_Device::Reset()
{
    cConfigUi_Page::Reset();
    m_iSelect = -1;
    m_aiCur[0] = m_aiCur[1] = -1;
    m_iPadShade = -1;
    m_iKeyboardShade = -1;
    UpdateHelpText();
}

void cConfigUi_Device::FindNodes()
{
    m_iSelect = FindNode("j_select_%02d", 0);
    m_aiCur[0] = FindNode("j_cur_%02d", 0);
    m_aiCur[1] = FindNodeIndex(0, "j_cur_08");
    m_iPadShade = FindNodeIndex(0, "j_sl_gamepad_00_s");
    m_iKeyboardShade = FindNodeIndex(0, "j_sl_keyboard_00_s");
}

// Hides the shade of the device in use and shows the other one, so exactly one of the two is
// visible.
void cConfigUi_Device::CalcNodes()
{
    ScaleNode(m_iSelect, m_iRow == 0 ? 1.0f : 0.0f);
    const bool bPad = GetInputDevice() == 1;
    ScaleNode(m_iPadShade, bPad ? 0.0f : 1.0f);
    ScaleNode(m_iKeyboardShade, bPad ? 1.0f : 0.0f);
}

const char* const* cConfigUi_Device::GetRects(s32* piCount) const
{
    *piCount = kDeviceRectCount;
    return kDeviceRects;
}

bool cConfigUi_Device::OnPointer(const ConfigPageInput& in, bool* pbReset)
{
    bool bChanged = false;
    if (in.iHover >= 0) {
        // Either device rect selects row 0; only the reset button selects row 1.
        bChanged |= MoveRow(in.iHover == 2 ? 1 : 0);
    }
    switch (in.iClick) {
    case 0:
        // Clicking the device already in use changes nothing. Choosing the pad while none is
        // connected leaves the setting alone and plays the error sound.
        if (GetInputDevice() != 1) {
            if (IsPadConnected()) {
                SetInputDevice(1);
                bChanged = true;
            } else {
                PlaySeError(nullptr, 0);
            }
        }
        break;
    case 1:
        if (GetInputDevice() != 0) {
            SetInputDevice(0);
            bChanged = true;
        }
        break;
    case 2:
        *pbReset = true;
        break;
    default:
        break;
    }
    return bChanged;
}

// Left and right both swap the two devices, and only on row 0.
bool cConfigUi_Device::OnSideKeys(u32 uRepeat)
{
    if (m_iRow != 0 || (uRepeat & (PAD_RIGHT | PAD_LEFT)) == 0) {
        return false;
    }
    // From the keyboard the pad needs to answer; back to the keyboard always works.
    if (GetInputDevice() == 0 && !IsPadConnected()) {
        return false;
    }
    SetInputDevice(GetInputDevice() == 0 ? 1 : 0);
    return true;
}

// UpdateInput calls this after any change it reports, so the key configuration is applied again on
// a plain row move too.
void cConfigUi_Device::OnChanged() { ApplyKeyConfig(); }

void cConfigUi_Device::ClearState()
{
    SetInputDevice(0);
    // A reset reaches ClearState from the answered question, a path that does not call OnChanged,
    // so the bindings are applied here.
    ApplyKeyConfig();
}

void cConfigUi_Device::UpdateHelpText()
{
    // The reset row and the open reset question show an empty description.
    SetHelp(m_iStep == 0 && m_iRow == 0 ? ConfigHelpText("RS_CONFIG_DEVICE", 0) : "");
}
