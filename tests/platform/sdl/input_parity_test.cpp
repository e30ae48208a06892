// The same input on both backends gives the game the same button words, pad
// codes, pad reads and pointer positions: one table of cases, each run once
// from the headless script and once as SDL events on the window backend
// (keys and mouse as the display sends them, the pad as SDL's virtual
// joystick). The window's messages go through the game's own pump and
// window procedure; the headless side does by hand what that procedure is
// meant to do.
#include <cstring>
#include <string>
#include <vector>

#include "system/input/input_fixture.h"
#include "platform/sdl/sdl_keys.h"
#include "system/app_state.h"
#include "system/main_window.h"
#include "system/mouse_input.h"
#include "system/pause_state.h"
#include "system/pointer_map.h"
#include "window_fixture.h"

namespace {

struct Act {
    enum Kind { KEY_DOWN, KEY_UP, MOVE, BUTTON_DOWN, BUTTON_UP, WHEEL, PAD_PLUG, PAD_UNPLUG, PAD, FOCUS_OUT, FOCUS_IN } eKind;
    int iA = 0;  // key, button, wheel notches, cursor x
    int iB = 0;  // cursor y
    int iC = 0;  // motion x
    int iD = 0;  // motion y
    plat::PadState pad{};
};

Act Key(int iKey, bool bDown) { return {bDown ? Act::KEY_DOWN : Act::KEY_UP, iKey}; }
Act Move(int iX, int iY, int iDx, int iDy) { return {Act::MOVE, iX, iY, iDx, iDy}; }
Act Button(int iButton, bool bDown) { return {bDown ? Act::BUTTON_DOWN : Act::BUTTON_UP, iButton}; }
Act Wheel(int iNotches) { return {Act::WHEEL, iNotches}; }
Act Focus(bool bIn) { return {bIn ? Act::FOCUS_IN : Act::FOCUS_OUT}; }
Act Plug() { return {Act::PAD_PLUG}; }
Act Unplug() { return {Act::PAD_UNPLUG}; }
Act Pad(std::uint16_t uButtons, int iLX = 0, int iLY = 0, int iRX = 0, int iRY = 0, int iLT = 0, int iRT = 0)
{
    Act act{Act::PAD};
    act.pad.uButtons = uButtons;
    act.pad.iThumbLX = static_cast<std::int16_t>(iLX);
    act.pad.iThumbLY = static_cast<std::int16_t>(iLY);
    act.pad.iThumbRX = static_cast<std::int16_t>(iRX);
    act.pad.iThumbRY = static_cast<std::int16_t>(iRY);
    act.pad.uLeftTrigger = static_cast<std::uint8_t>(iLT);
    act.pad.uRightTrigger = static_cast<std::uint8_t>(iRT);
    return act;
}

struct Case {
    const char* pszName;
    std::vector<std::vector<Act>> aFrames;  // what arrives before each frame's input step
};

// What the game reads in one frame.
struct Seen {
    u32 uHold, uTrigger, uRelease;
    u8 uLeftX, uLeftY, uRightX, uRightY;
    bool bConnected;
    s32 iPadCode;
    s32 iLeft, iRight, iMiddle, iWheel, iDrag;
    f32 fCursorX, fCursorY;
    bool operator==(const Seen& o) const { return std::memcmp(this, &o, sizeof(Seen)) == 0; }
};

std::string Show(const Seen& s)
{
    char sz[256];
    std::snprintf(sz, sizeof(sz),
                  "hold %x trig %x rel %x sticks %d,%d %d,%d pad %d code %d mouse %d %d %d wheel %d drag %d cursor "
                  "%.2f,%.2f",
                  s.uHold, s.uTrigger, s.uRelease, s.uLeftX, s.uLeftY, s.uRightX, s.uRightY, s.bConnected,
                  s.iPadCode, s.iLeft, s.iRight, s.iMiddle, s.iWheel, s.iDrag, s.fCursorX, s.fCursorY);
    return sz;
}

constexpr std::uint16_t A = plat::PAD_BUTTON_A, B = plat::PAD_BUTTON_B, UP = plat::PAD_BUTTON_DPAD_UP,
                        START = plat::PAD_BUTTON_START, LB = plat::PAD_BUTTON_LEFT_SHOULDER,
                        Y = plat::PAD_BUTTON_Y;

const std::vector<Case>& Cases()
{
    static const std::vector<Case> s_cases = {
        {"keys of two bindings, held and released",
         {{Key(plat::KEY_SPACE, true)}, {Key(plat::KEY_K, true)}, {}, {Key(plat::KEY_SPACE, false)},
          {Key(plat::KEY_K, false), Key(plat::KEY_W, true)}, {Key(plat::KEY_W, false)}}},
        {"decide and cancel from every key moved in at start-up",
         {{Key(plat::KEY_NUMPAD_0, true)}, {Key(plat::KEY_NUMPAD_0, false), Key(plat::KEY_ENTER, true)},
          {Key(plat::KEY_ENTER, false), Key(plat::KEY_BACKSPACE, true)}, {Key(plat::KEY_BACKSPACE, false)}}},
        {"emulated sticks from the numpad and the arrows",
         {{Key(plat::KEY_NUMPAD_8, true), Key(plat::KEY_LEFT, true)}, {Key(plat::KEY_NUMPAD_6, true)},
          {Key(plat::KEY_NUMPAD_8, false), Key(plat::KEY_NUMPAD_6, false), Key(plat::KEY_LEFT, false)}, {}}},
        {"a left click, a right click and the wheel",
         {{Move(300, 200, 3, 2)}, {Button(0, true)}, {Button(0, false)}, {}, {Button(1, true)},
          {Button(1, false)}, {Wheel(1)}, {Wheel(-2)}, {}}},
        {"a left drag upwards moves the right stick",
         {{Move(480, 272, 0, 0), Button(0, true)}, {}, {}, {}, {Move(480, 250, 0, -22)}, {Move(480, 230, 0, -20)},
          {Move(470, 210, -10, -20)}, {Button(0, false)}, {}}},
        {"the mouse is not read while the window is in the background",
         {{Move(100, 100, 5, 5), Button(0, true)}, {Focus(false)}, {Button(0, false), Move(120, 100, 20, 0)},
          {Wheel(1)}, {Focus(true)}, {Button(1, true)}, {Button(1, false)}, {}}},
        // Coming back resumes the paused game, which holds the mouse back
        // for 60 frames; a click after that is read again.
        {"the mouse is held back a while after the window comes back",
         [] {
             std::vector<std::vector<Act>> aFrames = {{Move(100, 100, 5, 5)}, {Focus(false)}, {Focus(true)},
                                                      {Button(0, true)}, {Button(0, false)}};
             aFrames.resize(aFrames.size() + 60);
             aFrames.push_back({Button(1, true)});
             aFrames.push_back({Button(1, false)});
             aFrames.push_back({});
             return aFrames;
         }()},
        {"middle button and the cursor at the edges",
         {{Move(0, 0, -4, -4), Button(2, true)}, {Move(959, 543, 9, 9)}, {Button(2, false)}, {}}},
        {"pad plugged in, buttons, sticks and triggers, pulled out",
         {{Plug()}, {Pad(A)}, {Pad(A | UP)}, {Pad(0, 20000, 0)}, {Pad(0, 0, -25000)}, {Pad(0, 0, 0, 12000, 0)},
          {Pad(0, 0, 0, 0, 0, 200, 0)}, {Pad(0, 0, 0, 0, 0, 0, 101)}, {Pad(LB | Y | START)}, {Pad(0)},
          {Pad(B)}, {Unplug()}, {}, {Plug()}, {}, {Unplug()}}},
    };
    return s_cases;
}

// The game's input step of one frame, on whatever input system is installed.
class GameInput {
public:
    explicit GameInput(plat::Input* pInput)
    {
        plat::SetInput(pInput);
        SetInputHost(&m_host);
        InitKeyboard();
        InitMouse();
        SetDefaultDecideCancelKeys();
        SetMouseButtonsDisabled(false);
        SetCursorPosition(0, 0);
        SuppressMouseInput(0);
        SetPauseState(0);
    }
    ~GameInput()
    {
        ReleaseKeyboard();
        TermMouse();
        SetInputHost(nullptr);
        plat::SetInput(nullptr);
    }
    Seen Step()
    {
        SampleInput();
        TakePadSnapshot();
        Seen s{};
        s.uHold = GetButtonHold();
        s.uTrigger = GetButtonTrigger();
        s.uRelease = GetButtonRelease();
        const PadInput* pRecord = GetCurrentPadInput();
        s.uLeftX = pRecord->uLeftX;
        s.uLeftY = pRecord->uLeftY;
        s.uRightX = pRecord->uRightX;
        s.uRightY = pRecord->uRightY;
        s.bConnected = IsPadConnected();
        s.iPadCode = ReadPadCode();
        s.iLeft = GetLeftButtonState();
        s.iRight = GetRightButtonState();
        s.iMiddle = GetMiddleButtonState();
        s.iWheel = GetMouseWheelCode();
        s.iDrag = GetLeftDragCode();
        CursorPoint point{};
        GetCursorInSpace(&point, 1, PointerSpace{960.0f, 544.0f, 1.0f, 0});
        s.fCursorX = point.fX;
        s.fCursorY = point.fY;
        return s;
    }

private:
    TestInputHost m_host;
};

// The headless side is the reference: it hands the cursor position and the
// activation to the mouse the way the window procedure is meant to.
std::vector<Seen> RunHeadless(const Case& rCase)
{
    plat::HeadlessInput input;
    GameInput game(&input);
    std::vector<Seen> out;
    plat::PadState pad{};
    for (const std::vector<Act>& rFrame : rCase.aFrames) {
        input.Pump();
        for (const Act& rAct : rFrame) {
            using K = plat::InputEventKind;
            switch (rAct.eKind) {
            case Act::KEY_DOWN: input.Apply({K::KEY_DOWN, rAct.iA}); break;
            case Act::KEY_UP: input.Apply({K::KEY_UP, rAct.iA}); break;
            case Act::MOVE:
                input.Apply({K::MOUSE_MOVE, rAct.iC, rAct.iD});
                SetCursorPosition(rAct.iA, rAct.iB);  // the window's mouse-move message
                break;
            case Act::BUTTON_DOWN: input.Apply({K::MOUSE_BUTTON_DOWN, rAct.iA}); break;
            case Act::BUTTON_UP: input.Apply({K::MOUSE_BUTTON_UP, rAct.iA}); break;
            case Act::WHEEL: input.Apply({K::MOUSE_WHEEL, rAct.iA * 120}); break;
            case Act::PAD_PLUG: input.Apply({K::PAD_PLUG, 0}); break;
            // The window procedure pauses the game when the window loses
            // its focus; coming back resumes it (which holds the mouse
            // back) and passes the activation on to the mouse.
            case Act::FOCUS_OUT:
                input.Apply({K::FOCUS_LOST});
                RequestPause(1);
                break;
            case Act::FOCUS_IN:
                input.Apply({K::FOCUS_GAINED});
                RequestPause(0);
                OnMouseActivate(plat::ACTIVATE_ACTIVE);
                break;
            case Act::PAD_UNPLUG:
                input.Apply({K::PAD_UNPLUG, 0});
                pad = plat::PadState{};
                break;
            case Act::PAD:
                input.Apply({K::PAD_BUTTONS_UP, 0, pad.uButtons & ~rAct.pad.uButtons});
                input.Apply({K::PAD_BUTTONS_DOWN, 0, rAct.pad.uButtons});
                input.Apply({K::PAD_STICK, 0, 0, rAct.pad.iThumbLX, rAct.pad.iThumbLY});
                input.Apply({K::PAD_STICK, 0, 1, rAct.pad.iThumbRX, rAct.pad.iThumbRY});
                input.Apply({K::PAD_TRIGGERS, 0, rAct.pad.uLeftTrigger, rAct.pad.uRightTrigger});
                pad = rAct.pad;
                break;
            }
        }
        out.push_back(game.Step());
    }
    return out;
}

class InputParityTest : public WindowBackendTest {
protected:
    void SetUp() override
    {
        WindowBackendTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The window is served by the game's own procedure, with the mouse
        // hook the program installs at start-up; its pause and activation
        // notices land in the program's state, put back in TearDown.
        m_savedApp = GetAppState();
        SetMouseMoveHook(SetCursorPosition);
        plat::WindowClass wc;
        wc.pszName = "Orvalquent";
        wc.pfnProc = &WndProc;
        ASSERT_TRUE(m_pWindows->RegisterWindowClass(wc));
        m_hWindow = m_pWindows->CreateWindow("Orvalquent", "Orvalquent", plat::STYLE_POPUP, 0, 0, 960, 544, nullptr);
        ASSERT_NE(m_hWindow, nullptr);
        m_pWindows->ShowWindow(m_hWindow, plat::SHOW_NORMAL);
        // What the display sends about the new window, up to its activation.
        ASSERT_TRUE(WaitForActivation(m_hWindow)) << "the display did not activate the window";
    }
    void TearDown() override
    {
        DetachPad();
        SetMouseMoveHook(nullptr);
        GetAppState() = m_savedApp;
        WindowBackendTest::TearDown();
    }

    void AttachPad()
    {
        m_iPadDevice = plat::AttachVirtualController("test pad");
        ASSERT_GE(m_iPadDevice, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(m_iPadDevice)) << "a virtual game controller has SDL's own mapping";
        m_pPad = SDL_JoystickOpen(m_iPadDevice);  // the test's own handle, to set its inputs
        ASSERT_NE(m_pPad, nullptr);
        SetPad(plat::PadState{});
    }
    void DetachPad()
    {
        if (m_pPad) {
            SDL_JoystickClose(m_pPad);
            m_pPad = nullptr;
        }
        if (m_iPadDevice >= 0) {
            // The index may have moved; find the virtual device again.
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickIsVirtual(i)) {
                    SDL_JoystickDetachVirtual(i);
                    break;
                }
            }
            m_iPadDevice = -1;
        }
    }
    void SetPad(const plat::PadState& rState) { plat::SetVirtualPad(m_pPad, rState); }

    // One pass of the game's own pump: the input system first, then the
    // window's messages dispatched to the game's window procedure (whose
    // mouse-move hook stores the cursor and whose activation reaches the
    // mouse).
    void GamePump()
    {
        plat::Input* pInstalled = plat::GetInput();
        plat::SetInput(m_pInput);
        PumpMessages();
        plat::SetInput(pInstalled);
    }

    std::vector<Seen> RunWindow(const Case& rCase)
    {
        GameInput game(m_pInput);
        std::vector<Seen> out;
        for (const std::vector<Act>& rFrame : rCase.aFrames) {
            for (const Act& rAct : rFrame) {
                switch (rAct.eKind) {
                case Act::KEY_DOWN:
                case Act::KEY_UP:
                    PushKey(plat::ScancodeFromRawKey(rAct.iA), rAct.eKind == Act::KEY_DOWN, m_hWindow);
                    break;
                case Act::MOVE: PushMouseMotion(rAct.iA, rAct.iB, rAct.iC, rAct.iD, m_hWindow); break;
                case Act::BUTTON_DOWN:
                case Act::BUTTON_UP: {
                    const Uint8 aButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
                    PushMouseButton(aButtons[rAct.iA], rAct.eKind == Act::BUTTON_DOWN);
                    break;
                }
                case Act::WHEEL: PushWheel(rAct.iA); break;
                case Act::PAD_PLUG: AttachPad(); break;
                case Act::PAD_UNPLUG: DetachPad(); break;
                case Act::PAD: SetPad(rAct.pad); break;
                case Act::FOCUS_OUT: PushWindowEvent(m_hWindow, SDL_WINDOWEVENT_FOCUS_LOST); break;
                case Act::FOCUS_IN: PushWindowEvent(m_hWindow, SDL_WINDOWEVENT_FOCUS_GAINED); break;
                }
            }
            GamePump();
            out.push_back(game.Step());
        }
        return out;
    }

    plat::WindowHandle m_hWindow = nullptr;
    AppState m_savedApp{};
    int m_iPadDevice = -1;
    SDL_Joystick* m_pPad = nullptr;
};

TEST_F(InputParityTest, SameInputSameGameStateOnBothBackends)
{
    for (const Case& rCase : Cases()) {
        SCOPED_TRACE(rCase.pszName);
        const std::vector<Seen> aHeadless = RunHeadless(rCase);
        const std::vector<Seen> aWindow = RunWindow(rCase);
        ASSERT_EQ(aHeadless.size(), aWindow.size());
        bool bAnything = false;
        for (size_t i = 0; i < aHeadless.size(); ++i) {
            EXPECT_TRUE(aHeadless[i] == aWindow[i])
                << "frame " << i << "\n headless " << Show(aHeadless[i]) << "\n window   " << Show(aWindow[i]);
            bAnything |= aHeadless[i].uHold != 0 || aHeadless[i].bConnected || aHeadless[i].iLeft != 0 ||
                         aHeadless[i].iRight != 0 || aHeadless[i].iMiddle != 0 || aHeadless[i].uLeftX != 0x80;
        }
        EXPECT_TRUE(bAnything) << "the case drives something";
        DetachPad();
        GamePump();
    }
}

}  // namespace
