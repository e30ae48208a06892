// The headless input system: a keyboard, a mouse and four pad ports without
// hardware, driven by a script of input events per frame.
//
// A script lists, for frame numbers counted from the next Pump (frame 0),
// the events that arrive in that frame: keys and buttons going down and up,
// mouse motion and wheel, pad sticks and triggers, pads plugged in and out,
// and faults (an acquire that fails, input lost, a failed read, focus lost).
// Each Pump applies the next frame's events. Keys, buttons, sticks and
// triggers stay as the last event left them. Frame faults last for the frame
// they are given in.
//
// Devices behave as the interface says: reads need an acquired device, a
// foreground device is unacquired when the focus goes and cannot be acquired
// without it, motion adds up between reads and is lost while unacquired. The
// backend counts what the game asked of it (GetRecord), so tests can see
// that a call polled or did not.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "platform/input.h"

namespace plat {

enum class InputEventKind {
    KEY_DOWN,             // a = scan code
    KEY_UP,               // a = scan code
    MOUSE_MOVE,           // a = x motion, b = y motion
    MOUSE_WHEEL,          // a = wheel motion
    MOUSE_BUTTON_DOWN,    // a = button 0..7
    MOUSE_BUTTON_UP,      // a = button 0..7
    PAD_PLUG,             // a = port
    PAD_UNPLUG,           // a = port
    PAD_BUTTONS_DOWN,     // a = port, b = PadButton bits
    PAD_BUTTONS_UP,       // a = port, b = PadButton bits
    PAD_STICK,            // a = port, b = 0 left / 1 right, c = x, d = y (-32768..32767)
    PAD_TRIGGERS,         // a = port, b = left, c = right (0..255)
    FOCUS_LOST,           // foreground devices are unacquired
    FOCUS_GAINED,         // the window has the focus again
    KEYBOARD_ACQUIRE_FAILS,  // fault for this frame: the keyboard is unacquired and acquiring it fails
    MOUSE_ACQUIRE_FAILS,     // fault for this frame: acquiring the mouse fails
    MOUSE_READ_FAILS,        // fault for this frame: mouse reads fail and change nothing
    MOUSE_INPUT_LOST,        // the mouse loses its input: its next read says so
};

struct InputEvent {
    InputEventKind eKind = InputEventKind::KEY_DOWN;
    int iA = 0;
    int iB = 0;
    int iC = 0;
    int iD = 0;
};

class InputScript {
public:
    // The events of one frame; each call adds one event.
    class Frame {
    public:
        Frame& KeyDown(int iKey) { return Add(InputEventKind::KEY_DOWN, iKey); }
        Frame& KeyUp(int iKey) { return Add(InputEventKind::KEY_UP, iKey); }
        Frame& MouseMove(int iX, int iY) { return Add(InputEventKind::MOUSE_MOVE, iX, iY); }
        Frame& MouseWheel(int iWheel) { return Add(InputEventKind::MOUSE_WHEEL, iWheel); }
        Frame& MouseDown(int iButton) { return Add(InputEventKind::MOUSE_BUTTON_DOWN, iButton); }
        Frame& MouseUp(int iButton) { return Add(InputEventKind::MOUSE_BUTTON_UP, iButton); }
        Frame& PadPlug(int iPort) { return Add(InputEventKind::PAD_PLUG, iPort); }
        Frame& PadUnplug(int iPort) { return Add(InputEventKind::PAD_UNPLUG, iPort); }
        Frame& PadDown(int iPort, int iBits) { return Add(InputEventKind::PAD_BUTTONS_DOWN, iPort, iBits); }
        Frame& PadUp(int iPort, int iBits) { return Add(InputEventKind::PAD_BUTTONS_UP, iPort, iBits); }
        Frame& PadStick(int iPort, int iStick, int iX, int iY)
        {
            return Add(InputEventKind::PAD_STICK, iPort, iStick, iX, iY);
        }
        Frame& PadTriggers(int iPort, int iLeft, int iRight)
        {
            return Add(InputEventKind::PAD_TRIGGERS, iPort, iLeft, iRight);
        }
        Frame& FocusLost() { return Add(InputEventKind::FOCUS_LOST); }
        Frame& FocusGained() { return Add(InputEventKind::FOCUS_GAINED); }
        Frame& KeyboardAcquireFails() { return Add(InputEventKind::KEYBOARD_ACQUIRE_FAILS); }
        Frame& MouseAcquireFails() { return Add(InputEventKind::MOUSE_ACQUIRE_FAILS); }
        Frame& MouseReadFails() { return Add(InputEventKind::MOUSE_READ_FAILS); }
        Frame& MouseInputLost() { return Add(InputEventKind::MOUSE_INPUT_LOST); }
        Frame& Add(InputEventKind eKind, int iA = 0, int iB = 0, int iC = 0, int iD = 0)
        {
            m_aEvents.push_back({eKind, iA, iB, iC, iD});
            return *this;
        }
        const std::vector<InputEvent>& Events() const { return m_aEvents; }

    private:
        std::vector<InputEvent> m_aEvents;
    };

    // The frame iFrame frames after the first pump (negative frames are taken as 0).
    Frame& At(int iFrame) { return m_aFrames[iFrame < 0 ? 0 : iFrame]; }
    const std::map<int, Frame>& Frames() const { return m_aFrames; }

private:
    std::map<int, Frame> m_aFrames;
};

// The state a pad's button, stick or trigger event leaves; false (state
// as it was) for the other pad events and a stick that is neither of two.
bool StepPadState(const InputEvent& rEvent, PadState* pState);

// What the game asked of the backend.
struct InputRecord {
    int iPumps = 0;
    int iKeyboardCreates = 0;
    int iKeyboardAcquires = 0;
    int iKeyboardPolls = 0;
    int iKeyboardReads = 0;
    int iMouseCreates = 0;
    int iMouseAcquires = 0;
    int iMouseReads = 0;
    int aPadReads[PAD_PORT_COUNT] = {};
    std::uint32_t uKeyboardCooperation = 0;
    std::uint32_t uMouseCooperation = 0;
    std::uint32_t uMouseBufferSize = 0;
    int iMisuses = 0;  // calls on a released device, bad arguments
};

class HeadlessInput : public Input {
public:
    HeadlessInput();

    // Adds a script, its frame 0 being the next Pump. Events of frames that
    // are already queued are appended after them.
    void Load(const InputScript& rScript);
    // Applies one event at once, outside the script.
    void Apply(const InputEvent& rEvent);
    // Frames still queued (the last scripted frame not yet pumped counts).
    bool HasScriptLeft() const { return !m_aQueue.empty(); }

    // Fault: the next create of the device fails (once).
    void FailNextKeyboardCreate() { m_bFailKeyboardCreate = true; }
    void FailNextMouseCreate() { m_bFailMouseCreate = true; }

    const InputRecord& GetRecord() const { return m_record; }
    bool IsKeyboardAcquired() const { return m_keyboard.bAcquired; }
    bool IsMouseAcquired() const { return m_mouse.bAcquired; }

    // Input
    KeyboardDevice* CreateKeyboard() override;
    MouseDevice* CreateMouse() override;
    void ReleaseKeyboard(KeyboardDevice* pDevice) override;
    void ReleaseMouse(MouseDevice* pDevice) override;
    bool GetPadState(int iPort, PadState& rState) override;
    void Pump() override;
    void Inject(const InputEvent& rEvent) override { Apply(rEvent); }

private:
    struct DeviceState {
        bool bCreated = false;
        bool bAcquired = false;
        bool bLost = false;
        std::uint32_t uCooperation = 0;
    };

    class Keyboard : public KeyboardDevice {
    public:
        explicit Keyboard(HeadlessInput& rOwner) : m_rOwner(rOwner) {}
        InputResult SetCooperation(std::uint32_t uFlags) override;
        InputResult Acquire() override;
        InputResult Unacquire() override;
        InputResult Poll() override;
        InputResult GetState(std::uint8_t (&aKeys)[KEYBOARD_STATE_SIZE]) override;

    private:
        HeadlessInput& m_rOwner;
    };

    class Mouse : public MouseDevice {
    public:
        explicit Mouse(HeadlessInput& rOwner) : m_rOwner(rOwner) {}
        InputResult SetCooperation(std::uint32_t uFlags) override;
        InputResult SetBufferSize(std::uint32_t uEvents) override;
        InputResult Acquire() override;
        InputResult Unacquire() override;
        InputResult GetState(MouseState& rState) override;

    private:
        HeadlessInput& m_rOwner;
    };

    struct Pad {
        bool bConnected = false;
        PadState state;
    };

    bool CheckCreated(const DeviceState& rDevice);
    InputResult AcquireDevice(DeviceState& rDevice, bool bFails);
    void MouseMotion(std::int32_t& rAxis, std::int32_t iValue);
    void MouseButton(int iButton, bool bDown);
    void ChangePad(int iPort, const PadState& rNew);
    void LoseFocus();

    Keyboard m_keyboardDevice;
    Mouse m_mouseDevice;
    DeviceState m_keyboard;
    DeviceState m_mouse;
    std::uint8_t m_aKeys[KEYBOARD_STATE_SIZE] = {};
    MouseState m_mouseMotion;  // motion since the last read, and the buttons now
    // A key or button pressed and let go between two pumps (a quick tap while
    // a frame is slow) still reads as held for one frame: its release is
    // kept for the next pump. PRESSED: went down since the last pump; HELD_UP:
    // its release waits.
    static constexpr std::uint8_t PRESSED = 1;
    static constexpr std::uint8_t HELD_UP = 2;
    std::uint8_t m_aKeyTaps[KEYBOARD_STATE_SIZE] = {};
    std::uint8_t m_aButtonTaps[MOUSE_BUTTON_COUNT] = {};
    Pad m_aPads[PAD_PORT_COUNT];
    bool m_bFocused = true;
    bool m_bFailKeyboardCreate = false;
    bool m_bFailMouseCreate = false;
    // Faults of the frame being pumped.
    bool m_bKeyboardAcquireFails = false;
    bool m_bMouseAcquireFails = false;
    bool m_bMouseReadFails = false;
    // Scripted frames still to pump; front() is the next one.
    std::deque<std::vector<InputEvent>> m_aQueue;
    InputRecord m_record;
};

}  // namespace plat
