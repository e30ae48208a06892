// Input devices of the platform layer: the system keyboard (a 256-byte state
// of scan codes), the system mouse (relative motion, wheel and eight buttons)
// and game pads 0..3 (buttons, two sticks, two triggers, connected or not).
//
// Key and button numbers are the data's: key bindings in the system save hold
// these scan codes, and pad states carry these button bits, so the values of
// `Key` and `PadButton` must never change.
//
// Life cycle: the game gets the input system with GetInput(), creates a
// device, sets its cooperation, acquires it and reads it once a frame. A
// device belongs to the input system; ReleaseKeyboard/ReleaseMouse end its
// use. Everything runs on the main thread.
#pragma once

#include <cstdint>

namespace plat {

// Keyboard scan codes (index into the 256-byte keyboard state). 0 is no key.
enum Key : std::uint8_t {
    KEY_NONE = 0x00,
    KEY_ESCAPE = 0x01,
    KEY_1 = 0x02,
    KEY_2 = 0x03,
    KEY_3 = 0x04,
    KEY_4 = 0x05,
    KEY_5 = 0x06,
    KEY_6 = 0x07,
    KEY_7 = 0x08,
    KEY_8 = 0x09,
    KEY_9 = 0x0A,
    KEY_0 = 0x0B,
    KEY_MINUS = 0x0C,
    KEY_EQUALS = 0x0D,
    KEY_BACKSPACE = 0x0E,
    KEY_TAB = 0x0F,
    KEY_Q = 0x10,
    KEY_W = 0x11,
    KEY_E = 0x12,
    KEY_R = 0x13,
    KEY_T = 0x14,
    KEY_Y = 0x15,
    KEY_U = 0x16,
    KEY_I = 0x17,
    KEY_O = 0x18,
    KEY_P = 0x19,
    KEY_LEFT_BRACKET = 0x1A,
    KEY_RIGHT_BRACKET = 0x1B,
    KEY_ENTER = 0x1C,
    KEY_LEFT_CONTROL = 0x1D,
    KEY_A = 0x1E,
    KEY_S = 0x1F,
    KEY_D = 0x20,
    KEY_F = 0x21,
    KEY_G = 0x22,
    KEY_H = 0x23,
    KEY_J = 0x24,
    KEY_K = 0x25,
    KEY_L = 0x26,
    KEY_SEMICOLON = 0x27,
    KEY_APOSTROPHE = 0x28,
    KEY_GRAVE = 0x29,
    KEY_LEFT_SHIFT = 0x2A,
    KEY_BACKSLASH = 0x2B,
    KEY_Z = 0x2C,
    KEY_X = 0x2D,
    KEY_C = 0x2E,
    KEY_V = 0x2F,
    KEY_B = 0x30,
    KEY_N = 0x31,
    KEY_M = 0x32,
    KEY_COMMA = 0x33,
    KEY_PERIOD = 0x34,
    KEY_SLASH = 0x35,
    KEY_RIGHT_SHIFT = 0x36,
    KEY_NUMPAD_MULTIPLY = 0x37,
    KEY_LEFT_ALT = 0x38,
    KEY_SPACE = 0x39,
    KEY_CAPS_LOCK = 0x3A,
    KEY_F1 = 0x3B,
    KEY_F2 = 0x3C,
    KEY_F3 = 0x3D,
    KEY_F4 = 0x3E,
    KEY_F5 = 0x3F,
    KEY_F6 = 0x40,
    KEY_F7 = 0x41,
    KEY_F8 = 0x42,
    KEY_F9 = 0x43,
    KEY_F10 = 0x44,
    KEY_NUM_LOCK = 0x45,
    KEY_SCROLL_LOCK = 0x46,
    KEY_NUMPAD_7 = 0x47,
    KEY_NUMPAD_8 = 0x48,
    KEY_NUMPAD_9 = 0x49,
    KEY_NUMPAD_SUBTRACT = 0x4A,
    KEY_NUMPAD_4 = 0x4B,
    KEY_NUMPAD_5 = 0x4C,
    KEY_NUMPAD_6 = 0x4D,
    KEY_NUMPAD_ADD = 0x4E,
    KEY_NUMPAD_1 = 0x4F,
    KEY_NUMPAD_2 = 0x50,
    KEY_NUMPAD_3 = 0x51,
    KEY_NUMPAD_0 = 0x52,
    KEY_NUMPAD_DECIMAL = 0x53,
    KEY_F11 = 0x57,
    KEY_F12 = 0x58,
    KEY_NUMPAD_ENTER = 0x9C,
    KEY_RIGHT_CONTROL = 0x9D,
    KEY_NUMPAD_DIVIDE = 0xB5,
    KEY_PRINT_SCREEN = 0xB7,
    KEY_RIGHT_ALT = 0xB8,
    KEY_PAUSE = 0xC5,
    KEY_HOME = 0xC7,
    KEY_UP = 0xC8,
    KEY_PAGE_UP = 0xC9,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_END = 0xCF,
    KEY_DOWN = 0xD0,
    KEY_PAGE_DOWN = 0xD1,
    KEY_INSERT = 0xD2,
    KEY_DELETE = 0xD3,
    KEY_LEFT_META = 0xDB,
    KEY_RIGHT_META = 0xDC,
    KEY_MENU = 0xDD,
};

constexpr int KEYBOARD_STATE_SIZE = 256;
// A key's byte in the keyboard state has this bit while the key is down.
constexpr std::uint8_t KEY_DOWN_BIT = 0x80;

// Pad button bits of PadState::uButtons.
enum PadButton : std::uint16_t {
    PAD_BUTTON_DPAD_UP = 0x0001,
    PAD_BUTTON_DPAD_DOWN = 0x0002,
    PAD_BUTTON_DPAD_LEFT = 0x0004,
    PAD_BUTTON_DPAD_RIGHT = 0x0008,
    PAD_BUTTON_START = 0x0010,
    PAD_BUTTON_BACK = 0x0020,
    PAD_BUTTON_LEFT_THUMB = 0x0040,
    PAD_BUTTON_RIGHT_THUMB = 0x0080,
    PAD_BUTTON_LEFT_SHOULDER = 0x0100,
    PAD_BUTTON_RIGHT_SHOULDER = 0x0200,
    PAD_BUTTON_A = 0x1000,
    PAD_BUTTON_B = 0x2000,
    PAD_BUTTON_X = 0x4000,
    PAD_BUTTON_Y = 0x8000,
};

constexpr int PAD_PORT_COUNT = 4;

// One pad's state. The packet number changes whenever anything else does.
// Thumbs run -32768..32767 (positive is up and right), triggers 0..255.
struct PadState {
    std::uint32_t uPacket = 0;
    std::uint16_t uButtons = 0;
    std::uint8_t uLeftTrigger = 0;
    std::uint8_t uRightTrigger = 0;
    std::int16_t iThumbLX = 0;
    std::int16_t iThumbLY = 0;
    std::int16_t iThumbRX = 0;
    std::int16_t iThumbRY = 0;
};
static_assert(sizeof(PadState) == 16);

constexpr int MOUSE_BUTTON_COUNT = 8;

// The mouse state as one read returns it: motion since the last read in the
// device's relative units, then eight button bytes (KEY_DOWN_BIT = down;
// 0 left, 1 right, 2 middle).
struct MouseState {
    std::int32_t iX = 0;
    std::int32_t iY = 0;
    std::int32_t iWheel = 0;
    std::uint8_t aButtons[MOUSE_BUTTON_COUNT] = {};
};
static_assert(sizeof(MouseState) == 20);

// Results of device calls.
enum class InputResult {
    OK,               // done
    ALREADY,          // Acquire: the device was acquired already (still a success)
    NOT_ACQUIRED,     // the device is not acquired (lost focus, or never acquired)
    INPUT_LOST,       // the device lost its input since the last call; acquire it again
    FAILED,           // any other failure
};

inline bool Succeeded(InputResult e)
{
    return e == InputResult::OK || e == InputResult::ALREADY;
}

// Cooperation flags: exclusive or not, and whether the device keeps working
// while the window is in the background. A foreground device is unacquired
// when the window loses the focus.
enum Cooperation : std::uint32_t {
    COOP_EXCLUSIVE = 0x1,
    COOP_NONEXCLUSIVE = 0x2,
    COOP_FOREGROUND = 0x4,
    COOP_BACKGROUND = 0x8,
};

class KeyboardDevice {
public:
    virtual ~KeyboardDevice() = default;
    virtual InputResult SetCooperation(std::uint32_t uFlags) = 0;
    virtual InputResult Acquire() = 0;
    virtual InputResult Unacquire() = 0;
    virtual InputResult Poll() = 0;
    // Copies the 256 key bytes; on failure the bytes are left as they were.
    virtual InputResult GetState(std::uint8_t (&aKeys)[KEYBOARD_STATE_SIZE]) = 0;
};

class MouseDevice {
public:
    virtual ~MouseDevice() = default;
    virtual InputResult SetCooperation(std::uint32_t uFlags) = 0;
    // The size of the device's event buffer, in events; set before the device
    // is acquired (FAILED after). The mouse is read by its state alone
    // (GetState), which the size does not change.
    virtual InputResult SetBufferSize(std::uint32_t uEvents) = 0;
    virtual InputResult Acquire() = 0;
    virtual InputResult Unacquire() = 0;
    // Motion since the last successful GetState and the buttons now; on
    // failure the state is left as it was.
    virtual InputResult GetState(MouseState& rState) = 0;
};

struct InputEvent;  // headless_input.h

class Input {
public:
    virtual ~Input() = default;
    // The system keyboard and mouse; null when the device cannot be created.
    // A second create without a release returns the same device.
    virtual KeyboardDevice* CreateKeyboard() = 0;
    virtual MouseDevice* CreateMouse() = 0;
    // End the use of a device (unacquired first); the pointer is then invalid.
    virtual void ReleaseKeyboard(KeyboardDevice* pDevice) = 0;
    virtual void ReleaseMouse(MouseDevice* pDevice) = 0;
    // Reads pad iPort (0..3): true and the state when it is connected; false
    // (state untouched) when it is not or the port is out of range.
    virtual bool GetPadState(int iPort, PadState& rState) = 0;
    // Takes the events that arrived since the last call (the window's message
    // pump calls it once a pass).
    virtual void Pump() = 0;
    // Plays one scripted event (the road script) into the devices, as if it
    // came from the hardware.
    virtual void Inject(const InputEvent& rEvent) = 0;
};

// The input system in use: the one given to SetInput, else the headless one.
Input* GetInput();
// Installs an input system (null goes back to the headless one). The caller
// keeps it alive while it is installed.
void SetInput(Input* pInput);

}  // namespace plat
