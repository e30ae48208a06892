// The window backend's input system (see sdl_input.h).
#include "platform/sdl/sdl_input.h"

#include <algorithm>

#include "platform/sdl/sdl_keys.h"

namespace plat {

namespace {

// One notch of the wheel counts as 120 units in our events, while SDL counts whole notches. Inject
// divides by this and OnInputEvent multiplies by it, so a scripted turn comes back with the value
// it went in with.
constexpr int WHEEL_UNITS_PER_NOTCH = 120;

// Pairs SDL's controller buttons with our button bits. PadStateFromController reads the table one
// way and SetVirtualPad the other, so a button added here works for real and scripted pads alike.
constexpr struct {
    SDL_GameControllerButton eButton;
    std::uint16_t uBit;
} PAD_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_BUTTON_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_BUTTON_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_BUTTON_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_BUTTON_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, PAD_BUTTON_START},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BUTTON_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_BUTTON_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_BUTTON_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_BUTTON_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_BUTTON_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, PAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, PAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, PAD_BUTTON_X},
    {SDL_CONTROLLER_BUTTON_Y, PAD_BUTTON_Y},
};

// Reads a stick axis in our orientation. The negation is done in int and clamped before the
// narrowing cast: a flipped -32768 becomes 32768, which does not fit 16 bits and is held at 32767.
std::int16_t Thumb(SDL_GameController* pController, SDL_GameControllerAxis eAxis, bool bFlip)
{
    const int iValue = SDL_GameControllerGetAxis(pController, eAxis);
    // SDL's Y axes grow downwards; ours grow upwards.
    return static_cast<std::int16_t>(std::clamp(bFlip ? -iValue : iValue, -32768, 32767));
}

// Scales SDL's 0..32767 trigger range to 0..255, rounding to the nearest step by adding half the
// divisor. Thus 32767 gives 255, 64 still gives 0 and 65 gives 1.
std::uint8_t Trigger(SDL_GameController* pController, SDL_GameControllerAxis eAxis)
{
    const int iValue = std::clamp<int>(SDL_GameControllerGetAxis(pController, eAxis), 0, 32767);
    return static_cast<std::uint8_t>((iValue * 255 + 16383) / 32767);
}

// SDL's mouse buttons by our button numbers.
constexpr std::uint8_t SDL_MOUSE_BUTTONS[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                              SDL_BUTTON_X2};
// The size in bytes is also the number of entries, because the elements are one byte wide; a wider
// element type would need a division here.
constexpr int SDL_MOUSE_BUTTON_COUNT = static_cast<int>(sizeof(SDL_MOUSE_BUTTONS));

// Our mouse button numbers to SDL's; 0 for none.
std::uint8_t SdlMouseButton(int iButton)
{
    // Zero can stand for "none" because SDL numbers its mouse buttons from 1; Inject relies on
    // that when it tests the result as a condition.
    return iButton >= 0 && iButton < SDL_MOUSE_BUTTON_COUNT ? SDL_MOUSE_BUTTONS[iButton] : 0;
}

}  // namespace

// Takes a snapshot of the controller in our units, with no memory of earlier reads; ReadPads finds
// the changes by comparing two of these. A null controller gives a default PadState.
PadState PadStateFromController(SDL_GameController* pController)
{
    PadState state;
    if (pController == nullptr) {
        return state;
    }
    for (const auto& rButton : PAD_BUTTONS) {
        if (SDL_GameControllerGetButton(pController, rButton.eButton)) {
            state.uButtons = static_cast<std::uint16_t>(state.uButtons | rButton.uBit);
        }
    }
    state.iThumbLX = Thumb(pController, SDL_CONTROLLER_AXIS_LEFTX, false);
    state.iThumbLY = Thumb(pController, SDL_CONTROLLER_AXIS_LEFTY, true);
    state.iThumbRX = Thumb(pController, SDL_CONTROLLER_AXIS_RIGHTX, false);
    state.iThumbRY = Thumb(pController, SDL_CONTROLLER_AXIS_RIGHTY, true);
    state.uLeftTrigger = Trigger(pController, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state.uRightTrigger = Trigger(pController, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return state;
}

// Makes a software joystick that SDL treats as a game controller and returns its device index, or
// a negative number on failure. It has as many axes and buttons as SDL's controller enums, since
// SetVirtualPad uses those enum values directly as axis and button indices.
int AttachVirtualController(const char* pszName)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = pszName;
    return SDL_JoystickAttachVirtualEx(&desc);
}

// The reverse of PadStateFromController: writes a whole PadState to the virtual joystick, released
// buttons included. The Y axes are negated back to SDL's downward direction, and the clamp turns
// the 32768 that comes from negating -32768 into 32767.
void SetVirtualPad(SDL_Joystick* pJoystick, const PadState& rState)
{
    for (const auto& rButton : PAD_BUTTONS) {
        SDL_JoystickSetVirtualButton(pJoystick, rButton.eButton, (rState.uButtons & rButton.uBit) ? 1 : 0);
    }
    auto Axis = [&](SDL_GameControllerAxis eAxis, int iValue) {
        SDL_JoystickSetVirtualAxis(pJoystick, eAxis, static_cast<Sint16>(std::clamp(iValue, -32768, 32767)));
    };
    Axis(SDL_CONTROLLER_AXIS_LEFTX, rState.iThumbLX);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -rState.iThumbLY);
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, rState.iThumbRX);
    Axis(SDL_CONTROLLER_AXIS_RIGHTY, -rState.iThumbRY);
    // A virtual trigger runs over the whole axis, -32768 at rest.
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, rState.uLeftTrigger * 65535 / 255 - 32768);
    // As 65535 / 255 is exactly 257, the steps are even: 0 gives -32768, 128 gives 128 and 255
    // gives 32767.
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, rState.uRightTrigger * 65535 / 255 - 32768);
}

// Searches the table for the SDL button and returns its index, which is our button number. An SDL
// button outside the table gives -1, and OnInputEvent then drops the event.
int MouseButtonFromSdl(std::uint8_t uButton)
{
    for (int i = 0; i < SDL_MOUSE_BUTTON_COUNT; ++i) {
        if (SDL_MOUSE_BUTTONS[i] == uButton) {
            return i;
        }
    }
    return -1;
}

// Registers itself as the window system's event sink. The pointer is not owned and is used again
// in the destructor, so the window system must outlive this object.
SdlInput::SdlInput(SdlWindowSystem* pWindows) : m_pWindows(pWindows)
{
    if (m_pWindows) {
        m_pWindows->SetEventSink(this);
    }
}

// The sink is cleared first so that the window system keeps no pointer to a destroyed object. Open
// controllers are closed before the scripted joysticks under them are detached.
SdlInput::~SdlInput()
{
    if (m_pWindows) {
        m_pWindows->SetEventSink(nullptr);
    }
    for (Pad& rPad : m_aPads) {
        if (rPad.pController) {
            SDL_GameControllerClose(rPad.pController);
        }
    }
    for (ScriptPad& rPad : m_aScriptPads) {
        PullScriptPad(rPad);
    }
}

SDL_JoystickID SdlInput::GetPortJoystick(int iPort) const
{
    return iPort >= 0 && iPort < PAD_PORT_COUNT ? m_aPads[iPort].iJoystick : -1;
}

// Pads are read last, after the window's events are drained, so that a controller plugged in by
// one of those events has its buttons and axes read in the same pump.
void SdlInput::Pump()
{
    m_devices.Pump();
    if (m_pWindows) {
        m_pWindows->Drain();
    }
    ReadPads();
}

// Sends a scripted event through SDL where it can survive the round trip, so that it returns by
// OnInputEvent like real input. An event that cannot be expressed in SDL, or that SDL does not
// queue, is applied to the devices directly.
void SdlInput::Inject(const InputEvent& rEvent)
{
    SDL_Event ev{};
    switch (rEvent.eKind) {
    case InputEventKind::KEY_DOWN:
    case InputEventKind::KEY_UP: {
        const SDL_Scancode eScancode = ScancodeFromRawKey(rEvent.iA);
        // Keys the table gives no scan code, and keys two scan codes share,
        // would not come back as themselves.
        if (eScancode != SDL_SCANCODE_UNKNOWN && RawKeyFromScancode(eScancode) == rEvent.iA) {
            const bool bDown = rEvent.eKind == InputEventKind::KEY_DOWN;
            ev.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
            ev.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
            ev.key.keysym.scancode = eScancode;
            ev.key.keysym.sym = SDL_GetKeyFromScancode(eScancode);
        }
        break;
    }
    case InputEventKind::MOUSE_BUTTON_DOWN:
    case InputEventKind::MOUSE_BUTTON_UP:
        if (const std::uint8_t uButton = SdlMouseButton(rEvent.iA)) {
            const bool bDown = rEvent.eKind == InputEventKind::MOUSE_BUTTON_DOWN;
            ev.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            ev.button.button = uButton;
            ev.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
        }
        break;
    case InputEventKind::MOUSE_WHEEL:
        // A part of a notch would be lost in the division, so 60 units skip SDL and go straight to
        // the devices, while -240 becomes -2 notches.
        if (rEvent.iA != 0 && rEvent.iA % WHEEL_UNITS_PER_NOTCH == 0) {
            ev.type = SDL_MOUSEWHEEL;
            ev.wheel.y = rEvent.iA / WHEEL_UNITS_PER_NOTCH;
            ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        }
        break;
    default:
        if (InjectPad(rEvent)) {
            return;
        }
        break;
    }
    // A type still 0 means that no case above built an SDL event. SDL_PushEvent returns 1 when the
    // event was queued; with 0 (filtered out) or a negative error it would never come back, so it
    // is applied here instead.
    if (ev.type == 0 || m_pWindows == nullptr || SDL_PushEvent(&ev) != 1) {
        m_devices.Apply(rEvent);
    }
}

// Plays a scripted pad event on a virtual SDL joystick. True means the event is dealt with and
// Inject must not apply it as well; false leaves it to the devices.
bool SdlInput::InjectPad(const InputEvent& rEvent)
{
    const int iPort = rEvent.iA;
    // The range test depends on the pad kinds standing together in the enum, from PAD_PLUG to
    // PAD_TRIGGERS. The port is checked here because it indexes m_aScriptPads below.
    if (rEvent.eKind < InputEventKind::PAD_PLUG || rEvent.eKind > InputEventKind::PAD_TRIGGERS || iPort < 0 ||
        iPort >= PAD_PORT_COUNT || m_pWindows == nullptr) {
        return false;
    }
    ScriptPad& rPad = m_aScriptPads[iPort];
    // Works on a copy, so a step that StepPadState refuses leaves the stored state as it was.
    PadState next = rPad.state;
    switch (rEvent.eKind) {
    case InputEventKind::PAD_PLUG: {
        if (rPad.pJoystick) {
            return true;  // already in
        }
        // SDL gives a new controller the first free port (scripted ones not
        // yet pumped count as taken): the scripted one goes in only when
        // that is the port the script names.
        int iFree = 0;
        while (iFree < PAD_PORT_COUNT &&
               (m_aPads[iFree].pController != nullptr || m_aScriptPads[iFree].pJoystick != nullptr)) {
            ++iFree;
        }
        // With port 0 in use and the rest free, a plug for port 1 passes and one for port 2 is
        // refused. When no port is free, iFree equals PAD_PORT_COUNT and cannot match. The
        // subsystem test covers a backend that started without pads.
        if (iFree != iPort || SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
            return false;
        }
        const int iDevice = AttachVirtualController("scripted pad");
        if (iDevice < 0) {
            return false;
        }
        rPad.pJoystick = SDL_JoystickOpen(iDevice);
        if (rPad.pJoystick == nullptr) {
            SDL_JoystickDetachVirtual(iDevice);
            return false;
        }
        rPad.iJoystick = SDL_JoystickInstanceID(rPad.pJoystick);
        rPad.state = PadState{};
        // Puts the triggers at -32768 from the start; an axis left at 0 would read as a
        // half-pulled trigger.
        SetVirtualPad(rPad.pJoystick, rPad.state);
        return true;
    }
    case InputEventKind::PAD_UNPLUG:
        if (rPad.pJoystick == nullptr) {
            return false;
        }
        PullScriptPad(rPad);
        return true;
    default:
        if (!StepPadState(rEvent, &next)) {
            return false;  // the devices count the misuse
        }
        break;
    }
    if (rPad.pJoystick == nullptr) {
        return false;
    }
    rPad.state = next;
    SetVirtualPad(rPad.pJoystick, rPad.state);
    return true;
}

// Closes and detaches a scripted joystick, then empties its slot; an empty slot is left alone. SDL
// detaches by device index, which shifts as devices come and go, so the index is looked up from
// the lasting instance ID. The port in m_aPads is released later, when the removal event reaches
// UnplugController.
void SdlInput::PullScriptPad(ScriptPad& rPad)
{
    if (rPad.pJoystick == nullptr) {
        return;
    }
    SDL_JoystickClose(rPad.pJoystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == rPad.iJoystick) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    rPad = ScriptPad{};
}

void SdlInput::OnFocusChange(bool bFocused)
{
    m_devices.Apply({bFocused ? InputEventKind::FOCUS_GAINED : InputEventKind::FOCUS_LOST});
}

void SdlInput::OnInputEvent(const SDL_Event& rEvent)
{
    switch (rEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A scan code without a raw key gives 0, and the event is dropped.
        if (const std::uint8_t uRaw = RawKeyFromScancode(rEvent.key.keysym.scancode)) {
            m_devices.Apply({rEvent.type == SDL_KEYDOWN ? InputEventKind::KEY_DOWN : InputEventKind::KEY_UP, uRaw});
        }
        break;
    case SDL_MOUSEMOTION:
        m_devices.Apply({InputEventKind::MOUSE_MOVE, rEvent.motion.xrel, rEvent.motion.yrel});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int iButton = MouseButtonFromSdl(rEvent.button.button);
        if (iButton >= 0) {
            m_devices.Apply({rEvent.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::MOUSE_BUTTON_DOWN
                                                                 : InputEventKind::MOUSE_BUTTON_UP,
                             iButton});
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int iNotches = rEvent.wheel.y;
        // A flipped direction means SDL reports the wheel with its sign reversed, so it is turned
        // back here.
        if (rEvent.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            iNotches = -iNotches;
        }
        if (iNotches != 0) {
            m_devices.Apply({InputEventKind::MOUSE_WHEEL, iNotches * WHEEL_UNITS_PER_NOTCH});
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // SDL puts a device index in this field when a controller is added, but an instance ID
        // when one is removed; hence the different parameter types of the two calls.
        PlugController(rEvent.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        UnplugController(rEvent.cdevice.which);
        break;
    default:
        break;
    }
}

// Gives a new controller the lowest free port and tells the devices. A controller that already has
// a port is ignored, so a repeated announcement does not open it twice.
void SdlInput::PlugController(int iDeviceIndex)
{
    const SDL_JoystickID iJoystick = SDL_JoystickGetDeviceInstanceID(iDeviceIndex);
    int iFree = -1;
    for (int i = 0; i < PAD_PORT_COUNT; ++i) {
        // The second test keeps a failed ID lookup, which gives -1, from being taken for a port's
        // joystick.
        if (m_aPads[i].iJoystick == iJoystick && iJoystick >= 0) {
            return;  // already on a port
        }
        if (iFree < 0 && m_aPads[i].pController == nullptr) {
            iFree = i;
        }
    }
    if (iFree < 0) {
        return;  // four pads are in use: this one is not seen
    }
    SDL_GameController* pController = SDL_GameControllerOpen(iDeviceIndex);
    if (pController == nullptr) {
        return;
    }
    Pad& rPad = m_aPads[iFree];
    rPad.pController = pController;
    rPad.iJoystick = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pController));
    // Starting from the default state makes the next ReadPads report buttons already held at
    // plug-in as newly pressed.
    rPad.last = PadState{};
    m_devices.Apply({InputEventKind::PAD_PLUG, iFree});
}

// Closes the controller and empties its port before the devices hear of it. An ID that is on no
// port, such as that of a controller turned away when the ports were full, changes nothing.
void SdlInput::UnplugController(SDL_JoystickID iJoystick)
{
    for (int i = 0; i < PAD_PORT_COUNT; ++i) {
        Pad& rPad = m_aPads[i];
        if (rPad.pController != nullptr && rPad.iJoystick == iJoystick) {
            SDL_GameControllerClose(rPad.pController);
            rPad = Pad{};
            m_devices.Apply({InputEventKind::PAD_UNPLUG, i});
        }
    }
}

// Turns polled controller states into events by comparing each with the state of the previous
// read; an unchanged pad sends nothing.
void SdlInput::ReadPads()
{
    for (int i = 0; i < PAD_PORT_COUNT; ++i) {
        Pad& rPad = m_aPads[i];
        if (rPad.pController == nullptr) {
            continue;
        }
        const PadState now = PadStateFromController(rPad.pController);
        const PadState& was = rPad.last;
        // Newly set bits went down and newly cleared bits went up: from binary 0011 to 0110, iDown
        // is 0100 and iUp is 0001.
        const int iDown = now.uButtons & ~was.uButtons;
        const int iUp = was.uButtons & ~now.uButtons;
        if (iDown) {
            m_devices.Apply({InputEventKind::PAD_BUTTONS_DOWN, i, iDown});
        }
        if (iUp) {
            m_devices.Apply({InputEventKind::PAD_BUTTONS_UP, i, iUp});
        }
        // A stick event carries both axes, so a change in one sends the current value of the other
        // too.
        if (now.iThumbLX != was.iThumbLX || now.iThumbLY != was.iThumbLY) {
            m_devices.Apply({InputEventKind::PAD_STICK, i, 0, now.iThumbLX, now.iThumbLY});
        }
        if (now.iThumbRX != was.iThumbRX || now.iThumbRY != was.iThumbRY) {
            m_devices.Apply({InputEventKind::PAD_STICK, i, 1, now.iThumbRX, now.iThumbRY});
        }
        if (now.uLeftTrigger != was.uLeftTrigger || now.uRightTrigger != was.uRightTrigger) {
            m_devices.Apply({InputEventKind::PAD_TRIGGERS, i, now.uLeftTrigger, now.uRightTrigger});
        }
        // Must come after the comparisons, because was refers to this same field.
        rPad.last = now;
    }
}

}  // namespace plat
