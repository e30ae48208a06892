// The headless input system (see headless_input.h).
#include "platform/headless/headless_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace plat {

namespace {

bool ValidPort(int iPort)
{
    return iPort >= 0 && iPort < PAD_PORT_COUNT;
}

// Clamps before narrowing: 40000 becomes 32767, where a bare cast would wrap it to -25536.
std::int16_t ToThumb(int iValue)
{
    return static_cast<std::int16_t>(std::clamp(iValue, -32768, 32767));
}

// Clamps in the same way: 300 becomes 255 instead of wrapping to 44, and negative values become 0.
std::uint8_t ToTrigger(int iValue)
{
    return static_cast<std::uint8_t>(std::clamp(iValue, 0, 255));
}

}  // namespace

// Applies one pad event to a state and returns false, with the state untouched, for an event it
// does not handle. It never changes uPacket; ChangePad sees to that.
bool StepPadState(const InputEvent& rEvent, PadState* pState)
{
    switch (rEvent.eKind) {
    case InputEventKind::PAD_BUTTONS_DOWN:
        pState->uButtons = static_cast<std::uint16_t>(pState->uButtons | rEvent.iB);
        return true;
    case InputEventKind::PAD_BUTTONS_UP:
        // iB is a mask, so one event can release several buttons and the others stay held: 0x0003
        // with iB 0x0001 leaves 0x0002.
        pState->uButtons = static_cast<std::uint16_t>(pState->uButtons & ~rEvent.iB);
        return true;
    case InputEventKind::PAD_STICK:
        // iB picks the stick: 0 is the left one, 1 the right one, and other values are refused.
        if (rEvent.iB == 0) {
            pState->iThumbLX = ToThumb(rEvent.iC);
            pState->iThumbLY = ToThumb(rEvent.iD);
        } else if (rEvent.iB == 1) {
            pState->iThumbRX = ToThumb(rEvent.iC);
            pState->iThumbRY = ToThumb(rEvent.iD);
        } else {
            return false;
        }
        return true;
    case InputEventKind::PAD_TRIGGERS:
        pState->uLeftTrigger = ToTrigger(rEvent.iB);
        pState->uRightTrigger = ToTrigger(rEvent.iC);
        return true;
    default:
        return false;
    }
}

// Both device objects hold a reference back to this object, where their state is kept, so they
// work only as long as it lives.
HeadlessInput::HeadlessInput() : m_keyboardDevice(*this), m_mouseDevice(*this) {}

// Queues a script's events by frame, counted from the next Pump. Loading again before the queue is
// used up merges the scripts, with the later one's events after those already waiting in the same
// frame.
void HeadlessInput::Load(const InputScript& rScript)
{
    for (const auto& [iFrame, rFrame] : rScript.Frames()) {
        const std::size_t uIndex = static_cast<std::size_t>(iFrame);
        if (m_aQueue.size() <= uIndex) {
            // Frames without events get empty entries, since each entry takes one pump: events in
            // frames 0 and 3 make four entries, and the last is applied by the fourth pump.
            m_aQueue.resize(uIndex + 1);
        }
        std::vector<InputEvent>& rEvents = m_aQueue[uIndex];
        rEvents.insert(rEvents.end(), rFrame.Events().begin(), rFrame.Events().end());
    }
}

// Moves the input on by one frame: ends the last frame's faults and taps, then applies the next
// queue entry. Device reads between two pumps see the state this leaves.
void HeadlessInput::Pump()
{
    ++m_record.iPumps;
    // These faults last for one pump only; an event in the new frame has to set them again.
    m_bKeyboardAcquireFails = false;
    m_bMouseAcquireFails = false;
    m_bMouseReadFails = false;
    // The releases kept from the last pump's taps come first.
    for (int i = 0; i < KEYBOARD_STATE_SIZE; ++i) {
        if (m_aKeyTaps[i] & HELD_UP) {
            m_aKeys[i] = 0;
        }
        m_aKeyTaps[i] = 0;
    }
    for (int i = 0; i < MOUSE_BUTTON_COUNT; ++i) {
        if (m_aButtonTaps[i] & HELD_UP) {
            m_mouseMotion.aButtons[i] = 0;
        }
        m_aButtonTaps[i] = 0;
    }
    // Checked only after the taps are settled, so a key tapped in the script's last frame is still
    // let go at the next pump.
    if (m_aQueue.empty()) {
        return;
    }
    const std::vector<InputEvent> aEvents = std::move(m_aQueue.front());
    m_aQueue.pop_front();
    for (const InputEvent& rEvent : aEvents) {
        Apply(rEvent);
    }
}

// Applies one event to the keyboard, mouse, pad or focus state. Events with an index or port out
// of range change nothing and are counted as misuses.
void HeadlessInput::Apply(const InputEvent& rEvent)
{
    const int iA = rEvent.iA;
    switch (rEvent.eKind) {
    case InputEventKind::KEY_DOWN:
    case InputEventKind::KEY_UP:
        // Key 0 is refused along with indices outside the table.
        if (iA <= 0 || iA >= KEYBOARD_STATE_SIZE) {
            ++m_record.iMisuses;
            return;
        }
        if (rEvent.eKind == InputEventKind::KEY_DOWN) {
            m_aKeys[iA] = KEY_DOWN_BIT;
            // Overwrites the tap flags, so down, up, down within one frame drops the pending
            // release and the key stays held.
            m_aKeyTaps[iA] = PRESSED;
        } else if (m_aKeyTaps[iA] & PRESSED) {
            m_aKeyTaps[iA] |= HELD_UP;  // read once as held, let go at the next pump
        } else {
            m_aKeys[iA] = 0;
        }
        return;
    case InputEventKind::MOUSE_MOVE:
        MouseMotion(m_mouseMotion.iX, iA);
        MouseMotion(m_mouseMotion.iY, rEvent.iB);
        return;
    case InputEventKind::MOUSE_WHEEL:
        MouseMotion(m_mouseMotion.iWheel, iA);
        return;
    case InputEventKind::MOUSE_BUTTON_DOWN:
    case InputEventKind::MOUSE_BUTTON_UP:
        if (iA < 0 || iA >= MOUSE_BUTTON_COUNT) {
            ++m_record.iMisuses;
            return;
        }
        MouseButton(iA, rEvent.eKind == InputEventKind::MOUSE_BUTTON_DOWN);
        return;
    default:
        break;
    }

    // Relies on the pad kinds standing together in the enumeration, from PAD_PLUG to PAD_TRIGGERS.
    if (rEvent.eKind >= InputEventKind::PAD_PLUG && rEvent.eKind <= InputEventKind::PAD_TRIGGERS) {
        if (!ValidPort(iA)) {
            ++m_record.iMisuses;
            return;
        }
        Pad& rPad = m_aPads[iA];
        // The event works on a copy, so that ChangePad can compare old and new and see whether
        // anything moved.
        PadState next = rPad.state;
        if (rEvent.eKind == InputEventKind::PAD_PLUG) {
            rPad.bConnected = true;
            return;
        }
        if (rEvent.eKind == InputEventKind::PAD_UNPLUG) {
            // An unplugged pad forgets what was held; it comes back at rest.
            rPad.bConnected = false;
            next = PadState{};
            next.uPacket = rPad.state.uPacket;
        } else if (!StepPadState(rEvent, &next)) {
            ++m_record.iMisuses;
            return;
        }
        ChangePad(iA, next);
        return;
    }

    switch (rEvent.eKind) {
    case InputEventKind::FOCUS_LOST:
        LoseFocus();
        return;
    case InputEventKind::FOCUS_GAINED:
        m_bFocused = true;
        return;
    case InputEventKind::KEYBOARD_ACQUIRE_FAILS:
        // The keyboard is dropped as well as refused, so reads report NOT_ACQUIRED until an
        // Acquire succeeds after the next pump. The mouse event below only refuses and keeps an
        // acquired mouse.
        m_keyboard.bAcquired = false;
        m_bKeyboardAcquireFails = true;
        return;
    case InputEventKind::MOUSE_ACQUIRE_FAILS:
        m_bMouseAcquireFails = true;
        return;
    case InputEventKind::MOUSE_READ_FAILS:
        m_bMouseReadFails = true;
        return;
    case InputEventKind::MOUSE_INPUT_LOST:
        // Only an acquired mouse can lose its input. The loss is remembered in bLost until
        // GetState reports it or the mouse is acquired or unacquired.
        if (m_mouse.bAcquired) {
            m_mouse.bAcquired = false;
            m_mouse.bLost = true;
        }
        return;
    default:
        return;
    }
}

// Stores a new pad state and raises uPacket by one if anything else in it differs, so a reader can
// tell a change from the packet number alone.
void HeadlessInput::ChangePad(int iPort, const PadState& rNew)
{
    Pad& rPad = m_aPads[iPort];
    PadState next = rNew;
    // The old number is put in before the comparison, so a difference in uPacket by itself does
    // not count as a change.
    next.uPacket = rPad.state.uPacket;
    if (std::memcmp(&next, &rPad.state, sizeof(PadState)) != 0) {
        ++next.uPacket;
    }
    rPad.state = next;
}

// Only devices set to foreground cooperation are dropped; others stay acquired. Gaining focus does
// not acquire them again, so the game has to call Acquire.
void HeadlessInput::LoseFocus()
{
    m_bFocused = false;
    if (m_keyboard.uCooperation & COOP_FOREGROUND) {
        m_keyboard.bAcquired = false;
    }
    if (m_mouse.uCooperation & COOP_FOREGROUND) {
        m_mouse.bAcquired = false;
    }
}

void HeadlessInput::MouseMotion(std::int32_t& rAxis, std::int32_t iValue)
{
    if (!m_mouse.bAcquired) {
        return;  // motion while the device is not acquired is not seen
    }
    // Added in 64 bits, because the 32-bit sum could overflow; motion piles up between reads and
    // stops at the limits of the type.
    const std::int64_t iSum = static_cast<std::int64_t>(rAxis) + iValue;
    rAxis = static_cast<std::int32_t>(std::clamp<std::int64_t>(iSum, INT32_MIN, INT32_MAX));
}

// Follows the same tap rule as the keys: a press and release within one frame reads as held until
// the next pump. Unlike motion, buttons are tracked while the mouse is not acquired.
void HeadlessInput::MouseButton(int iButton, bool bDown)
{
    if (bDown) {
        m_mouseMotion.aButtons[iButton] = KEY_DOWN_BIT;
        m_aButtonTaps[iButton] = PRESSED;
    } else if (m_aButtonTaps[iButton] & PRESSED) {
        m_aButtonTaps[iButton] |= HELD_UP;
    } else {
        m_mouseMotion.aButtons[iButton] = 0;
    }
}

bool HeadlessInput::CheckCreated(const DeviceState& rDevice)
{
    if (rDevice.bCreated) {
        return true;
    }
    ++m_record.iMisuses;  // a call on a released device
    return false;
}

// Shared by both devices. The fault and the focus rule are tested first, so even a device that is
// already acquired can answer FAILED, and it then stays acquired.
InputResult HeadlessInput::AcquireDevice(DeviceState& rDevice, bool bFails)
{
    if (bFails || ((rDevice.uCooperation & COOP_FOREGROUND) && !m_bFocused)) {
        return InputResult::FAILED;
    }
    if (rDevice.bAcquired) {
        return InputResult::ALREADY;
    }
    rDevice.bAcquired = true;
    rDevice.bLost = false;
    return InputResult::OK;
}

KeyboardDevice* HeadlessInput::CreateKeyboard()
{
    ++m_record.iKeyboardCreates;
    // The failure is used up by one call, and the attempt is still counted.
    if (m_bFailKeyboardCreate) {
        m_bFailKeyboardCreate = false;
        return nullptr;
    }
    // Creating a keyboard that already exists returns the same device with its cooperation and
    // acquired state kept; only a released one starts afresh.
    if (!m_keyboard.bCreated) {
        m_keyboard = DeviceState{};
        m_keyboard.bCreated = true;
    }
    return &m_keyboardDevice;
}

MouseDevice* HeadlessInput::CreateMouse()
{
    ++m_record.iMouseCreates;
    if (m_bFailMouseCreate) {
        m_bFailMouseCreate = false;
        return nullptr;
    }
    if (!m_mouse.bCreated) {
        m_mouse = DeviceState{};
        m_mouse.bCreated = true;
    }
    return &m_mouseDevice;
}

// Creates are not counted against releases: one release ends the device, and a second one is a
// misuse.
void HeadlessInput::ReleaseKeyboard(KeyboardDevice* pDevice)
{
    if (pDevice != &m_keyboardDevice || !m_keyboard.bCreated) {
        ++m_record.iMisuses;
        return;
    }
    m_keyboard = DeviceState{};
}

void HeadlessInput::ReleaseMouse(MouseDevice* pDevice)
{
    if (pDevice != &m_mouseDevice || !m_mouse.bCreated) {
        ++m_record.iMisuses;
        return;
    }
    m_mouse = DeviceState{};
}

bool HeadlessInput::GetPadState(int iPort, PadState& rState)
{
    if (!ValidPort(iPort)) {
        ++m_record.iMisuses;
        return false;
    }
    // Reads of an unplugged pad are counted too, though they return false and leave rState alone.
    ++m_record.aPadReads[iPort];
    if (!m_aPads[iPort].bConnected) {
        return false;
    }
    rState = m_aPads[iPort].state;
    return true;
}

// Keyboard

InputResult HeadlessInput::Keyboard::SetCooperation(std::uint32_t uFlags)
{
    if (!m_rOwner.CheckCreated(m_rOwner.m_keyboard)) {
        return InputResult::FAILED;
    }
    m_rOwner.m_keyboard.uCooperation = uFlags;
    m_rOwner.m_record.uKeyboardCooperation = uFlags;
    return InputResult::OK;
}

InputResult HeadlessInput::Keyboard::Acquire()
{
    if (!m_rOwner.CheckCreated(m_rOwner.m_keyboard)) {
        return InputResult::FAILED;
    }
    ++m_rOwner.m_record.iKeyboardAcquires;
    return m_rOwner.AcquireDevice(m_rOwner.m_keyboard, m_rOwner.m_bKeyboardAcquireFails);
}

InputResult HeadlessInput::Keyboard::Unacquire()
{
    if (!m_rOwner.CheckCreated(m_rOwner.m_keyboard)) {
        return InputResult::FAILED;
    }
    m_rOwner.m_keyboard.bAcquired = false;
    return InputResult::OK;
}

// Changes no key state; it only tells whether the keyboard is acquired. Keys move on in Pump.
InputResult HeadlessInput::Keyboard::Poll()
{
    if (!m_rOwner.CheckCreated(m_rOwner.m_keyboard)) {
        return InputResult::FAILED;
    }
    ++m_rOwner.m_record.iKeyboardPolls;
    return m_rOwner.m_keyboard.bAcquired ? InputResult::OK : InputResult::NOT_ACQUIRED;
}

InputResult HeadlessInput::Keyboard::GetState(std::uint8_t (&aKeys)[KEYBOARD_STATE_SIZE])
{
    DeviceState& rDevice = m_rOwner.m_keyboard;
    if (!m_rOwner.CheckCreated(rDevice)) {
        return InputResult::FAILED;
    }
    ++m_rOwner.m_record.iKeyboardReads;
    if (!rDevice.bAcquired) {
        return InputResult::NOT_ACQUIRED;
    }
    // Copies the whole table without clearing it, so repeated reads between two pumps give the
    // same keys.
    std::memcpy(aKeys, m_rOwner.m_aKeys, sizeof(aKeys));
    return InputResult::OK;
}

// Mouse

InputResult HeadlessInput::Mouse::SetCooperation(std::uint32_t uFlags)
{
    if (!m_rOwner.CheckCreated(m_rOwner.m_mouse)) {
        return InputResult::FAILED;
    }
    m_rOwner.m_mouse.uCooperation = uFlags;
    m_rOwner.m_record.uMouseCooperation = uFlags;
    return InputResult::OK;
}

InputResult HeadlessInput::Mouse::SetBufferSize(std::uint32_t uEvents)
{
    if (!m_rOwner.m_mouse.bCreated || m_rOwner.m_mouse.bAcquired) {
        // The buffer is set up before the device is acquired.
        ++m_rOwner.m_record.iMisuses;
        return InputResult::FAILED;
    }
    m_rOwner.m_record.uMouseBufferSize = uEvents;
    return InputResult::OK;
}

InputResult HeadlessInput::Mouse::Acquire()
{
    if (!m_rOwner.CheckCreated(m_rOwner.m_mouse)) {
        return InputResult::FAILED;
    }
    ++m_rOwner.m_record.iMouseAcquires;
    const bool bWasAcquired = m_rOwner.m_mouse.bAcquired;
    const InputResult eResult = m_rOwner.AcquireDevice(m_rOwner.m_mouse, m_rOwner.m_bMouseAcquireFails);
    if (eResult == InputResult::OK && !bWasAcquired) {
        // A newly acquired device starts with no motion.
        m_rOwner.m_mouseMotion.iX = 0;
        m_rOwner.m_mouseMotion.iY = 0;
        m_rOwner.m_mouseMotion.iWheel = 0;
    }
    return eResult;
}

InputResult HeadlessInput::Mouse::Unacquire()
{
    if (!m_rOwner.CheckCreated(m_rOwner.m_mouse)) {
        return InputResult::FAILED;
    }
    m_rOwner.m_mouse.bAcquired = false;
    m_rOwner.m_mouse.bLost = false;
    return InputResult::OK;
}

InputResult HeadlessInput::Mouse::GetState(MouseState& rState)
{
    DeviceState& rDevice = m_rOwner.m_mouse;
    if (!m_rOwner.CheckCreated(rDevice)) {
        return InputResult::FAILED;
    }
    ++m_rOwner.m_record.iMouseReads;
    // Tested before bAcquired, because losing the input also clears that flag and the loss would
    // otherwise show as NOT_ACQUIRED. It is reported once; later reads give NOT_ACQUIRED until the
    // mouse is acquired again.
    if (rDevice.bLost) {
        rDevice.bLost = false;
        return InputResult::INPUT_LOST;
    }
    if (!rDevice.bAcquired) {
        return InputResult::NOT_ACQUIRED;
    }
    // A failed read leaves the gathered motion in place for the next read that succeeds.
    if (m_rOwner.m_bMouseReadFails) {
        return InputResult::FAILED;
    }
    rState = m_rOwner.m_mouseMotion;
    // Axes hold the motion since the last read, so they restart at zero: moves of 5 and 3 read as
    // 8, then as 0. Buttons are levels and stay.
    m_rOwner.m_mouseMotion.iX = 0;
    m_rOwner.m_mouseMotion.iY = 0;
    m_rOwner.m_mouseMotion.iWheel = 0;
    return InputResult::OK;
}

// The installed input system.

namespace {

// Not owned; while it is null, GetInput hands out the built-in headless input.
Input* g_pInput = nullptr;

}  // namespace

Input* GetInput()
{
    if (g_pInput) {
        return g_pInput;
    }
    // Made on the first call that finds nothing installed, and the same object from then on, so
    // its script and record survive a SetInput to another system and back to null.
    static HeadlessInput s_headless;
    return &s_headless;
}

void SetInput(Input* pInput)
{
    g_pInput = pInput;
}

}  // namespace plat
