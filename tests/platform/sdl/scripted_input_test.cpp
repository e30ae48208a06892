// Scripted input in the window backend takes the user's own way in: keys,
// mouse buttons and wheel notches through SDL's event queue, a pad as a
// virtual game controller that SDL plugs in and reads. The devices end in
// the state the headless backend reaches from the same events.
#include <vector>

#include "window_fixture.h"

namespace {

using plat::InputEvent;
using plat::InputEventKind;

class ScriptedInputTest : public WindowBackendTest {
protected:
    // Plays the events into the window backend (then one pump) and into a
    // headless device set.
    void Play(const std::vector<InputEvent>& aEvents)
    {
        for (const InputEvent& rEvent : aEvents) {
            m_pInput->Inject(rEvent);
            m_headless.Apply(rEvent);
        }
        m_pInput->Pump();
    }
    int QueuedInputEvents()
    {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL);
    }

    plat::HeadlessInput m_headless;
};

TEST_F(ScriptedInputTest, KeysAndMouseButtonsComeThroughSdlsQueue)
{
    plat::KeyboardDevice* pKeyboard = m_pInput->CreateKeyboard();
    plat::MouseDevice* pMouse = m_pInput->CreateMouse();
    ASSERT_NE(pKeyboard, nullptr);
    ASSERT_NE(pMouse, nullptr);
    const std::uint32_t uCoop = plat::COOP_NONEXCLUSIVE | plat::COOP_BACKGROUND;
    ASSERT_TRUE(plat::Succeeded(pKeyboard->SetCooperation(uCoop)));
    ASSERT_TRUE(plat::Succeeded(pMouse->SetCooperation(uCoop)));
    ASSERT_TRUE(plat::Succeeded(pMouse->SetBufferSize(16)));
    ASSERT_TRUE(plat::Succeeded(pKeyboard->Acquire()));
    ASSERT_TRUE(plat::Succeeded(pMouse->Acquire()));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // Until the pump, the key waits in SDL's queue as a key event.
    m_pInput->Inject({InputEventKind::KEY_DOWN, plat::KEY_K});
    m_pInput->Inject({InputEventKind::MOUSE_BUTTON_DOWN, 1});
    m_pInput->Inject({InputEventKind::MOUSE_WHEEL, -240});
    EXPECT_EQ(QueuedInputEvents(), 3);
    SDL_Event ev{};
    ASSERT_EQ(SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    EXPECT_EQ(ev.key.keysym.scancode, SDL_SCANCODE_K);
    m_pInput->Pump();
    EXPECT_EQ(QueuedInputEvents(), 0);

    std::uint8_t aKeys[plat::KEYBOARD_STATE_SIZE] = {};
    ASSERT_TRUE(plat::Succeeded(pKeyboard->GetState(aKeys)));
    EXPECT_EQ(aKeys[plat::KEY_K], plat::KEY_DOWN_BIT);
    plat::MouseState mouse;
    ASSERT_TRUE(plat::Succeeded(pMouse->GetState(mouse)));
    EXPECT_EQ(mouse.aButtons[1], plat::KEY_DOWN_BIT);
    EXPECT_EQ(mouse.iWheel, -240);

    // A key up the same way; a part notch of the wheel and a key with no
    // scan code go straight to the devices.
    m_pInput->Inject({InputEventKind::KEY_UP, plat::KEY_K});
    m_pInput->Inject({InputEventKind::MOUSE_WHEEL, 30});
    m_pInput->Inject({InputEventKind::KEY_DOWN, 0x91});
    EXPECT_EQ(QueuedInputEvents(), 1);
    m_pInput->Pump();
    ASSERT_TRUE(plat::Succeeded(pKeyboard->GetState(aKeys)));
    EXPECT_EQ(aKeys[plat::KEY_K], 0);
    EXPECT_EQ(aKeys[0x91], plat::KEY_DOWN_BIT);
    ASSERT_TRUE(plat::Succeeded(pMouse->GetState(mouse)));
    EXPECT_EQ(mouse.iWheel, 30);
    m_pInput->ReleaseKeyboard(pKeyboard);
    m_pInput->ReleaseMouse(pMouse);
}

TEST_F(ScriptedInputTest, AScriptedPadIsAControllerSdlPlugsInReadsAndPullsOut)
{
    ASSERT_EQ(m_pInput->GetPortJoystick(0), -1);
    Play({{InputEventKind::PAD_PLUG, 0}});
    ASSERT_NE(m_pInput->GetPortJoystick(0), -1) << "a controller took port 0";
    plat::PadState window, headless;
    ASSERT_TRUE(m_pInput->GetPadState(0, window));

    const std::vector<std::vector<InputEvent>> aSteps = {
        {{InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_A | plat::PAD_BUTTON_DPAD_LEFT}},
        {{InputEventKind::PAD_STICK, 0, 0, -32000, 32767}, {InputEventKind::PAD_STICK, 0, 1, 1200, -800}},
        {{InputEventKind::PAD_TRIGGERS, 0, 255, 100}, {InputEventKind::PAD_BUTTONS_UP, 0, plat::PAD_BUTTON_A}},
        {{InputEventKind::PAD_STICK, 0, 0, 0, 0}, {InputEventKind::PAD_TRIGGERS, 0, 0, 0}},
    };
    for (size_t i = 0; i < aSteps.size(); ++i) {
        Play(aSteps[i]);
        ASSERT_TRUE(m_pInput->GetPadState(0, window)) << i;
        ASSERT_TRUE(m_headless.GetPadState(0, headless)) << i;
        EXPECT_EQ(window.uButtons, headless.uButtons) << i;
        EXPECT_EQ(window.iThumbLX, headless.iThumbLX) << i;
        EXPECT_EQ(window.iThumbLY, headless.iThumbLY) << i;
        EXPECT_EQ(window.iThumbRX, headless.iThumbRX) << i;
        EXPECT_EQ(window.iThumbRY, headless.iThumbRY) << i;
        EXPECT_EQ(window.uLeftTrigger, headless.uLeftTrigger) << i;
        EXPECT_EQ(window.uRightTrigger, headless.uRightTrigger) << i;
    }
    EXPECT_EQ(window.uButtons, plat::PAD_BUTTON_DPAD_LEFT);

    // A stick that is neither of the two is the devices' misuse, as headless.
    const int iMisuses = m_pInput->GetDevices().GetRecord().iMisuses;
    Play({{InputEventKind::PAD_STICK, 0, 2, 5, 5}});
    EXPECT_EQ(m_pInput->GetDevices().GetRecord().iMisuses, iMisuses + 1);

    Play({{InputEventKind::PAD_UNPLUG, 0}});
    EXPECT_FALSE(m_pInput->GetPadState(0, window));
    EXPECT_EQ(m_pInput->GetPortJoystick(0), -1);
}

TEST_F(ScriptedInputTest, AScriptedPadOnAPortARealPadHoldsGoesStraightIn)
{
    // A controller SDL already has takes port 0: a scripted pad on port 2
    // (SDL would give it port 1) goes straight to the devices, one on port 1
    // goes in as a controller.
    const int iDevice = plat::AttachVirtualController("a real pad");
    ASSERT_GE(iDevice, 0) << SDL_GetError();
    const SDL_JoystickID iReal = SDL_JoystickGetDeviceInstanceID(iDevice);
    m_pInput->Pump();
    ASSERT_EQ(m_pInput->GetPortJoystick(0), iReal);

    Play({{InputEventKind::PAD_PLUG, 2}});
    EXPECT_EQ(m_pInput->GetPortJoystick(2), -1) << "port 2 is not the first free one";
    plat::PadState state;
    EXPECT_TRUE(m_pInput->GetPadState(2, state)) << "straight in";
    Play({{InputEventKind::PAD_BUTTONS_DOWN, 2, plat::PAD_BUTTON_B}});
    ASSERT_TRUE(m_pInput->GetPadState(2, state));
    EXPECT_EQ(state.uButtons, plat::PAD_BUTTON_B);
    Play({{InputEventKind::PAD_PLUG, 1}});
    EXPECT_NE(m_pInput->GetPortJoystick(1), -1) << "port 1 is";
    EXPECT_NE(m_pInput->GetPortJoystick(1), iReal);

    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == iReal) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

}  // namespace
