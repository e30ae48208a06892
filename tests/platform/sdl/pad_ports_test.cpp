// SDL game controllers on the four pad ports: plugged in, they take the
// first free port; pulled out, they free it; a fifth waits unseen. Sticks
// turn to positive-up and triggers to 0..255. Pads are read whether or not
// a window has the focus.
#include <algorithm>
#include <vector>

#include "window_fixture.h"

namespace {

// Attaches virtual SDL controllers and checks which pad port each one lands on and what state the
// input system then reads from it. A test sets axes and buttons through its own joystick handle,
// calls Pump so that SDL and the ports take the change in, and only then asks GetPadState or
// GetPortJoystick. The handles still open are kept in m_aOpen, so TearDown can close what a test
// left behind, even after a failed assertion.
class PadPortsTest : public WindowBackendTest {
protected:
    void TearDown() override
    {
        for (SDL_Joystick* pPad : m_aOpen) {
            SDL_JoystickClose(pPad);
        }
        // DetachLast returns false when no virtual device is left and also when a detach fails, so
        // a failure cannot make this loop endless.
        while (DetachLast()) {
        }
        WindowBackendTest::TearDown();
    }
    // A virtual game controller; the test's own handle to it.
    SDL_Joystick* Attach()
    {
        const int iDevice = plat::AttachVirtualController("test pad");
        if (iDevice < 0) {
            return nullptr;
        }
        SDL_Joystick* pPad = SDL_JoystickOpen(iDevice);
        m_aOpen.push_back(pPad);
        return pPad;
    }
    void Detach(SDL_Joystick* pPad)
    {
        // The instance id stays with a controller, while device indices shift as others come and
        // go. It is read first because the handle is dead once closed; the caller must not use
        // pPad afterwards.
        const SDL_JoystickID iId = SDL_JoystickInstanceID(pPad);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == iId) {
                SDL_JoystickClose(pPad);
                m_aOpen.erase(std::find(m_aOpen.begin(), m_aOpen.end(), pPad));
                SDL_JoystickDetachVirtual(i);
                return;
            }
        }
    }
    bool DetachLast()
    {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i)) {
                return SDL_JoystickDetachVirtual(i) == 0;
            }
        }
        return false;
    }
    bool Connected(int iPort)
    {
        plat::PadState state;
        return m_pInput->GetPadState(iPort, state);
    }

    std::vector<SDL_Joystick*> m_aOpen;
};

TEST_F(PadPortsTest, ControllersTakeTheFirstFreePort)
{
    SDL_Joystick* aPads[5] = {};
    for (SDL_Joystick*& pPad : aPads) {
        pPad = Attach();
        ASSERT_NE(pPad, nullptr) << SDL_GetError();
    }
    m_pInput->Pump();
    for (int i = 0; i < plat::PAD_PORT_COUNT; ++i) {
        EXPECT_TRUE(Connected(i)) << i;
        // One Pump takes in all five, and the ports follow the order of attaching.
        EXPECT_EQ(m_pInput->GetPortJoystick(i), SDL_JoystickInstanceID(aPads[i])) << i;
    }
    plat::PadState state;
    EXPECT_FALSE(m_pInput->GetPadState(4, state));
    EXPECT_FALSE(m_pInput->GetPadState(-1, state));

    Detach(aPads[1]);
    m_pInput->Pump();
    // The fifth controller, aPads[4], is still attached here, yet port 1 stays empty: a waiting
    // pad does not move up.
    EXPECT_FALSE(Connected(1));
    EXPECT_EQ(m_pInput->GetPortJoystick(1), -1);
    EXPECT_TRUE(Connected(0));
    EXPECT_TRUE(Connected(2));

    // The next controller plugged in takes the freed port.
    SDL_Joystick* pSixth = Attach();
    ASSERT_NE(pSixth, nullptr);
    m_pInput->Pump();
    EXPECT_TRUE(Connected(1));
    EXPECT_EQ(m_pInput->GetPortJoystick(1), SDL_JoystickInstanceID(pSixth));
}

TEST_F(PadPortsTest, SticksAndTriggersAtTheirEnds)
{
    SDL_Joystick* pPad = Attach();
    ASSERT_NE(pPad, nullptr) << SDL_GetError();
    m_pInput->Pump();
    // Turning over -32768 would give 32768, which does not fit 16 bits, so 32767 is expected. For
    // the trigger, 0 lies 32768 steps up an axis of 65535, which is about 127.5 of 255 and is cut
    // to 127.
    const struct {
        Sint16 iSdl;
        std::int16_t iThumbY;  // Y turned over
        std::uint8_t uTrigger;  // a virtual trigger runs over the whole axis
    } cases[] = {{-32768, 32767, 0}, {32767, -32767, 255}, {0, 0, 127}, {-1, 1, 127}};
    for (const auto& c : cases) {
        SDL_JoystickSetVirtualAxis(pPad, SDL_CONTROLLER_AXIS_LEFTX, c.iSdl);
        SDL_JoystickSetVirtualAxis(pPad, SDL_CONTROLLER_AXIS_LEFTY, c.iSdl);
        SDL_JoystickSetVirtualAxis(pPad, SDL_CONTROLLER_AXIS_RIGHTY, c.iSdl);
        SDL_JoystickSetVirtualAxis(pPad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.iSdl);
        SDL_JoystickSetVirtualButton(pPad, SDL_CONTROLLER_BUTTON_GUIDE, 1);  // no pad bit
        m_pInput->Pump();
        plat::PadState state;
        ASSERT_TRUE(m_pInput->GetPadState(0, state));
        EXPECT_EQ(state.iThumbLX, c.iSdl);
        EXPECT_EQ(state.iThumbLY, c.iThumbY);
        EXPECT_EQ(state.iThumbRY, c.iThumbY);
        // The guide button is held in every row, so zero shows that it is dropped.
        EXPECT_EQ(state.uButtons, 0);
        EXPECT_EQ(state.uLeftTrigger, c.uTrigger) << c.iSdl;
    }
}

TEST_F(PadPortsTest, PadsAreReadWhileNoWindowHasTheFocus)
{
    // A window that is never shown never gets the keyboard focus.
    plat::WindowClass wc;
    wc.pszName = "PadFocus";
    wc.pfnProc = [](plat::WindowHandle, u32, std::uintptr_t, std::intptr_t) -> std::intptr_t { return 0; };
    ASSERT_TRUE(m_pWindows->RegisterWindowClass(wc));
    ASSERT_NE(m_pWindows->CreateWindow("PadFocus", "pad", plat::STYLE_POPUP, 0, 0, 64, 48, nullptr), nullptr);
    SDL_Joystick* pPad = Attach();
    ASSERT_NE(pPad, nullptr) << SDL_GetError();
    m_pInput->Pump();
    // Without this check the reads below could pass merely because some window had the focus.
    ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);

    SDL_JoystickSetVirtualButton(pPad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pPad, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    SDL_JoystickSetVirtualAxis(pPad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    m_pInput->Pump();
    plat::PadState state;
    ASSERT_TRUE(m_pInput->GetPadState(0, state));
    EXPECT_EQ(state.uButtons, plat::PAD_BUTTON_A);
    EXPECT_EQ(state.iThumbLX, 20000);
    EXPECT_EQ(state.uRightTrigger, 255);
}

}  // namespace
