// The game pad of an input record.
#include "system/cpaddevice.h"

namespace {

// Answers whether the source named by a pad code is active, judged from the state kept by the last
// read. Read fills that state for the port set by Reset; the queries only look at it and never
// poll the pad themselves. This table is indexed by the code itself, so its order must follow
// PadCode from 0 to 13.
constexpr u16 kCodeButtons[14] = {
    plat::PAD_BUTTON_BACK,          plat::PAD_BUTTON_START,      plat::PAD_BUTTON_DPAD_UP,
    plat::PAD_BUTTON_DPAD_RIGHT,    plat::PAD_BUTTON_DPAD_DOWN,  plat::PAD_BUTTON_DPAD_LEFT,
    plat::PAD_BUTTON_LEFT_SHOULDER, plat::PAD_BUTTON_RIGHT_SHOULDER, plat::PAD_BUTTON_LEFT_THUMB,
    plat::PAD_BUTTON_RIGHT_THUMB,   plat::PAD_BUTTON_Y,          plat::PAD_BUTTON_B,
    plat::PAD_BUTTON_A,             plat::PAD_BUTTON_X,
};

}  // namespace

u16 PadCodeButtonBit(s32 iCode)
{
    if (iCode < PAD_CODE_BACK || iCode > PAD_CODE_X) {
        return 0;
    }
    return kCodeButtons[iCode];
}

void CPadDevice::CallHandler(void* pArg)
{
    if (m_pHandler) {
        m_pHandler(m_pHandlerContext, pArg);
    }
}

void CPadDevice::CallHandlerNoArg()
{
    if (m_pHandler) {
        m_pHandler(m_pHandlerContext, nullptr);
    }
}

// The handler and its context survive. A zeroed binding is not an empty one: 0 is PAD_CODE_BACK,
// while an empty slot holds PAD_CODE_NONE, 24.
void CPadDevice::Clear()
{
    m_state = plat::PadState{};
    m_iUserIndex = 0;
    m_uConnected = 0;
    for (auto& rRow : m_aBindings) {
        for (s32& rCode : rRow) {
            rCode = 0;
        }
    }
}

void CPadDevice::Reset(s32 iUserIndex)
{
    Clear();
    for (int i = 0; i < INPUT_BINDING_COUNT; ++i) {
        for (int j = 0; j < PAD_SLOT_COUNT; ++j) {
            m_aBindings[i][j] = DEFAULT_PAD_BINDINGS[i][j];
        }
    }
    m_iUserIndex = iUserIndex;
}

bool CPadDevice::Read()
{
    const bool bOk = plat::GetInput()->GetPadState(m_iUserIndex, m_state);
    m_uConnected = bOk ? 1 : 0;
    return bOk;
}

bool CPadDevice::IsCodeButtonDown(s32 iCode) const
{
    const u16 uBit = PadCodeButtonBit(iCode);
    return uBit != 0 && (m_state.uButtons & uBit) != 0;
}

bool CPadDevice::IsCodeStickActive(s32 iCode) const
{
    // The comparisons are strict on both sides: with the threshold of 10000, a deflection of 10000
    // or -10000 is still inactive, 10001 or -10001 is active.
    const s32 t = PAD_BINDING_STICK_THRESHOLD;
    switch (iCode) {
    case PAD_CODE_LEFT_STICK_UP: return m_state.iThumbLY > t;
    case PAD_CODE_LEFT_STICK_DOWN: return m_state.iThumbLY < -t;
    case PAD_CODE_LEFT_STICK_LEFT: return m_state.iThumbLX < -t;
    case PAD_CODE_LEFT_STICK_RIGHT: return m_state.iThumbLX > t;
    case PAD_CODE_RIGHT_STICK_UP: return m_state.iThumbRY > t;
    case PAD_CODE_RIGHT_STICK_DOWN: return m_state.iThumbRY < -t;
    case PAD_CODE_RIGHT_STICK_LEFT: return m_state.iThumbRX < -t;
    case PAD_CODE_RIGHT_STICK_RIGHT: return m_state.iThumbRX > t;
    default: return false;
    }
}

bool CPadDevice::IsCodeActive(s32 iCode) const
{
    // Triggers are tested here because neither helper below knows codes 22 and 23. PAD_CODE_NONE
    // fails both helpers, so an empty slot is never active.
    if (iCode == PAD_CODE_LEFT_TRIGGER) {
        return m_state.uLeftTrigger > PAD_TRIGGER_THRESHOLD;
    }
    if (iCode == PAD_CODE_RIGHT_TRIGGER) {
        return m_state.uRightTrigger > PAD_TRIGGER_THRESHOLD;
    }
    return IsCodeButtonDown(iCode) || IsCodeStickActive(iCode);
}
