// The merged button word (see pad_input.h).
#include "system/pad_input.h"

#include <cstring>

#include "platform/input.h"
#include "system/input_host.h"
#include "system/mouse_input.h"

namespace {

constexpr int kButtonBindings = 12;
constexpr int kFirstStickBinding = 12;
constexpr int kFirstRepeatBit = 2;  // 0x4
constexpr s32 kSlowDelay = 12;
constexpr s32 kFastDelay = 8;
constexpr s32 kSlowStepStart = 6;
constexpr s32 kFastStepStart = 3;
constexpr s32 kDragMax = 128;
constexpr s32 kReadStickThreshold = 20000;

// Auto-repeat counters, one set for the whole input, per repeating bit.
struct RepeatState {
    s32 aSlowCount[kButtonBindings] = {};
    // These starting values must agree with kSlowStepStart and kFastStepStart: they serve until an
    // update finds the button up and reloads the steps.
    s32 aSlowStep[kButtonBindings] = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
    s32 aFastCount[kButtonBindings] = {};
    s32 aFastStep[kButtonBindings] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    s32 aHeldTotal[kButtonBindings] = {};
};

constinit CInputKeybord g_inputKeybord;
constinit PadInput g_aPadInput[PAD_INPUT_COUNT];
PadInput* g_pCurPadInput = &g_aPadInput[0];
// The records share these counters, so updating two records in one frame would advance them twice.
constinit RepeatState g_repeat;
constinit PadSnapshot g_padSnapshot;
plat::KeyboardDevice* g_pKeyboard = nullptr;

bool IsKeyCode(s32 iKey)
{
    return iKey > 0 && iKey < plat::KEYBOARD_STATE_SIZE;
}

bool IsKeyHeld(const u8* pState, s32 iKey)
{
    return IsKeyCode(iKey) && (pState[iKey] & plat::KEY_DOWN_BIT) != 0;
}

bool AnyKeyHeld(const u8* pState, int iBinding)
{
    for (s32 iKey : g_inputKeybord.m_aKeys[iBinding]) {
        if (IsKeyHeld(pState, iKey)) {
            return true;
        }
    }
    return false;
}

// The stick byte a stick binding (12..19) moves, and where it moves it.
u8* StickByte(PadInput* pRecord, int iBinding, u8* pValue)
{
    // Indexed by binding minus 12, so a binding outside 12..19 must not get here. The right stick
    // stops about half way, at 0x40 or 0xBF, which leaves room for a drag to push it further.
    static constexpr u8 kValues[8] = {0x00, 0xFF, 0x00, 0xFF, 0x40, 0xBF, 0x40, 0xBF};
    *pValue = kValues[iBinding - kFirstStickBinding];
    switch (iBinding) {
    case 12:
    case 13: return &pRecord->uLeftY;
    case 14:
    case 15: return &pRecord->uLeftX;
    case 16:
    case 17: return &pRecord->uRightY;
    default: return &pRecord->uRightX;
    }
}

// Overwrites the byte, so the last active binding of an axis wins: with 12 and 13 both held, 13 is
// applied second and left Y ends at 255.
void SetStickBinding(PadInput* pRecord, int iBinding)
{
    u8 uValue = 0;
    u8* pByte = StickByte(pRecord, iBinding, &uValue);
    *pByte = uValue;
}

void ReadKeyboardButtons(const u8* pState, u32& rButtons)
{
    for (int i = 0; i < kButtonBindings; ++i) {
        if (AnyKeyHeld(pState, i)) {
            rButtons |= 1u << i;
        }
    }
    // A click counts when the button reports released, not when it goes down. The bit joins the
    // word like a key, so UpdatePadInput derives trigger and release edges from it as well.
    if (!IsMouseDecideDisabled() && GetLeftButtonState() == MOUSE_STATE_RELEASED) {
        rButtons |= PAD_DECIDE;
    }
    if (!IsMouseCancelDisabled() && GetRightButtonState() == MOUSE_STATE_RELEASED) {
        rButtons |= PAD_CANCEL;
    }
    if (!IsMouseWheelDisabled() && !IsMouseInputSuppressed()) {
        const s32 iWheel = GetMouseWheelCode();
        if (iWheel == MOUSE_WHEEL_FORWARD) {
            rButtons |= PAD_UP;
        } else if (iWheel == MOUSE_WHEEL_BACK) {
            rButtons |= PAD_DOWN;
        }
    }
}

void ReadPadButtons(PadInput* pRecord, u32& rButtons)
{
    const CPadDevice& rPad = pRecord->pad;
    for (int iSlot = 0; iSlot < PAD_SLOT_COUNT; ++iSlot) {
        for (int i = 0; i < kButtonBindings; ++i) {
            if (rPad.IsCodeActive(rPad.m_aBindings[i][iSlot])) {
                rButtons |= 1u << i;
            }
        }
    }
    for (int i = kFirstStickBinding; i < INPUT_BINDING_COUNT; ++i) {
        // Slot 0 alone drives the sticks, while the buttons above accept either slot.
        const s32 iCode = rPad.m_aBindings[i][0];
        if (rPad.IsCodeButtonDown(iCode) || rPad.IsCodeStickActive(iCode)) {
            SetStickBinding(pRecord, i);
        }
    }
}

// Runs after the pad, so a held key replaces a pad deflection on the same axis. Within one binding
// a drag replaces the key.
void ApplyStickEmulation(PadInput* pRecord, const u8* pState)
{
    const s32 iDrag = GetLeftDragCode();
    for (int i = kFirstStickBinding; i < INPUT_BINDING_COUNT; ++i) {
        if (AnyKeyHeld(pState, i)) {
            SetStickBinding(pRecord, i);
        }
        // Bindings 16..19 follow a left-button drag on the right stick.
        s32 iDirection = -1;
        // A diagonal drag matches two bindings, one per axis: DRAG_UP_LEFT passes the tests of 16
        // and 18, so both right-stick bytes move.
        bool bDragged = false;
        switch (i) {
        case 16:
            iDirection = DRAG_AMOUNT_UP;
            bDragged = iDrag == DRAG_UP || iDrag == DRAG_UP_LEFT || iDrag == DRAG_UP_RIGHT;
            break;
        case 17:
            iDirection = DRAG_AMOUNT_DOWN;
            bDragged = iDrag == DRAG_DOWN || iDrag == DRAG_DOWN_LEFT || iDrag == DRAG_DOWN_RIGHT;
            break;
        case 18:
            iDirection = DRAG_AMOUNT_LEFT;
            bDragged = iDrag == DRAG_LEFT || iDrag == DRAG_UP_LEFT || iDrag == DRAG_DOWN_LEFT;
            break;
        case 19:
            iDirection = DRAG_AMOUNT_RIGHT;
            bDragged = iDrag == DRAG_RIGHT || iDrag == DRAG_UP_RIGHT || iDrag == DRAG_DOWN_RIGHT;
            break;
        default:
            break;
        }
        if (!bDragged) {
            continue;
        }
        s32 iAmount = GetLeftDragAmount(iDirection);
        // Clamping and halving keep the sum inside a byte. A drag of 50 counts as 25, giving 39
        // for up or left and 216 for down or right; a drag of 200 is cut to 128, counts as 64 and
        // gives exactly 0 or 255.
        iAmount = (iAmount > kDragMax ? kDragMax : iAmount) / 2;
        u8 uValue = 0;
        u8* pByte = StickByte(pRecord, i, &uValue);
        *pByte = static_cast<u8>(uValue == 0x40 ? 0x40 - iAmount : 0xBF + iAmount);
    }
}

void UpdateButtonRepeat(PadInput* pRecord, u32 uButtons, s32 iFrames)
{
    for (int iBit = kFirstRepeatBit; iBit < kButtonBindings; ++iBit) {
        const u32 uMask = 1u << iBit;
        // uRelease still holds the previous update's word here, because UpdatePadInput rewrites it
        // after this call. The total is therefore cleared one update after the release, which lets
        // GetHeldFrames report the length of the hold in the release frame; a press in the very
        // next update starts again from 0.
        if (pRecord->uRelease & uMask) {
            g_repeat.aHeldTotal[iBit] = 0;
        }
        if (uButtons & uMask) {
            g_repeat.aSlowCount[iBit] += iFrames;
            g_repeat.aHeldTotal[iBit] += iFrames;
            // With one frame per update the count passes 12 on the 13th held frame. It is then set
            // to 12 - 6 = 6, so the next repeat comes 7 frames later. As the step drops to 1 the
            // gaps shrink to 6, 5, 4, 3 and 2, where they stay.
            if (g_repeat.aSlowCount[iBit] > kSlowDelay) {
                pRecord->uRepeat |= uMask;
                g_repeat.aSlowCount[iBit] = kSlowDelay - g_repeat.aSlowStep[iBit];
                if (g_repeat.aSlowStep[iBit] > 1) {
                    --g_repeat.aSlowStep[iBit];
                }
            }
            g_repeat.aFastCount[iBit] += iFrames;
            // The same scheme with a shorter delay: the first repeat is on the 9th held frame,
            // then come gaps of 4, 3 and 2. This step may reach 0, which leaves the count at 8, so
            // from then on the button repeats every frame.
            if (g_repeat.aFastCount[iBit] > kFastDelay) {
                pRecord->uRepeatFast |= uMask;
                g_repeat.aFastCount[iBit] = kFastDelay - g_repeat.aFastStep[iBit];
                if (g_repeat.aFastStep[iBit] > 0) {
                    --g_repeat.aFastStep[iBit];
                }
            }
        } else {
            g_repeat.aSlowCount[iBit] = 0;
            g_repeat.aSlowStep[iBit] = kSlowStepStart;
            g_repeat.aFastCount[iBit] = 0;
            g_repeat.aFastStep[iBit] = kFastStepStart;
        }
    }
}

// Frames per update: the step multiplier, at least 1, whole, at most 3.
s32 ElapsedFrames()
{
    const f32 fFrames = GetInputHost()->GetElapsedFrames();
    // Written as a negated test so that a NaN also gives 1. Fractions are cut off below: 2.7
    // counts as 2 frames.
    if (!(fFrames >= 1.0f)) {
        return 1;
    }
    if (fFrames >= 3.0f) {
        return 3;
    }
    return static_cast<s32>(fFrames);
}

bool CalcStickVector(const PadInput* pRecord, StickVector* pOut, int iStick, int iDeadZone)
{
    *pOut = StickVector{};
    if (iStick != 0 && iStick != 1) {
        return false;
    }
    // Centres the byte on 0: 0 becomes -128 and 255 becomes 127, so the left stick reaches a full
    // 1.0 up and left but stops at 127 / 128, about 0.992, down and right.
    const s32 iDx = static_cast<s32>(iStick == 0 ? pRecord->uLeftX : pRecord->uRightX) - 128;
    const s32 iDy = static_cast<s32>(iStick == 0 ? pRecord->uLeftY : pRecord->uRightY) - 128;
    const f32 fMax = iStick == 0 ? 1.0f : 2.0f;
    auto component = [&](s32 iD) {
        const s32 iMag = iD < 0 ? -iD : iD;
        // The dead zone cuts but does not rescale: with a zone of 30, an offset of 30 gives 0 and
        // 31 gives 31 / 128, about 0.242.
        if (iMag <= iDeadZone) {
            return 0.0f;
        }
        f32 f = static_cast<f32>(iMag) / 128.0f;
        f = f > 1.0f ? 1.0f : f;
        // Doubling brings a key on the right stick to about 1: byte 0x40 is 64 off centre, 0.5,
        // and becomes 1.0. A full drag to byte 0 gives 2.0.
        if (iStick == 1) {
            f *= 2.0f;
            f = f > fMax ? fMax : f;
        }
        return iD < 0 ? -f : f;
    };
    const f32 fX = component(iDx);
    const f32 fY = component(iDy);
    if (fX == 0.0f && fY == 0.0f) {
        return false;
    }
    pOut->fX = fX;
    pOut->fY = fY;
    return true;
}

void ReleaseKeyboardDevice()
{
    if (g_pKeyboard) {
        g_pKeyboard->Unacquire();
        plat::GetInput()->ReleaseKeyboard(g_pKeyboard);
        g_pKeyboard = nullptr;
    }
}

// Checked by the getters, not by UpdatePadInput, which goes on updating the words while input is
// off. A button already held when input comes back therefore reads as held but not as a fresh
// trigger.
bool InputOff()
{
    return g_pCurPadInput->uInputOff != 0;
}

}  // namespace

CInputKeybord& GetInputKeybord()
{
    return g_inputKeybord;
}

PadInput* GetPadInput(int iIndex)
{
    if (iIndex < 0 || iIndex >= PAD_INPUT_COUNT) {
        return nullptr;
    }
    return &g_aPadInput[iIndex];
}

PadInput* GetCurrentPadInput()
{
    return g_pCurPadInput;
}

void InitKeyboard()
{
    ReleaseKeyboardDevice();
    g_pCurPadInput = &g_aPadInput[0];
    for (int i = 0; i < PAD_INPUT_COUNT; ++i) {
        PadInput& rRecord = g_aPadInput[i];
        rRecord.uStickAsCursor = 0;
        rRecord.pad.Reset(i);
        rRecord.uInputOff = 0;
    }
    for (s32& rTotal : g_repeat.aHeldTotal) {
        rTotal = 0;
    }
    g_inputKeybord.LoadDefaults();

    // A keyboard that cannot be created reads as one with no keys down.
    g_pKeyboard = plat::GetInput()->CreateKeyboard();
    if (g_pKeyboard) {
        g_pKeyboard->SetCooperation(plat::COOP_NONEXCLUSIVE | plat::COOP_BACKGROUND);
    }
}

void ReleaseKeyboard()
{
    for (PadInput& rRecord : g_aPadInput) {
        rRecord.pad.Clear();
    }
    ReleaseKeyboardDevice();
}

// Row 10 is bit 0x400, PAD_DECIDE, and row 9 is 0x200, PAD_CANCEL. Each row is read first and
// written back whole, so slots 0 and 3 keep their codes.
void SetDefaultDecideCancelKeys()
{
    s32 aDecide[KEY_SLOT_COUNT];
    s32 aCancel[KEY_SLOT_COUNT];
    GetKeyBinding(10, aDecide);
    GetKeyBinding(9, aCancel);
    aDecide[1] = plat::KEY_NUMPAD_0;
    aDecide[2] = plat::KEY_ENTER;
    aCancel[1] = plat::KEY_NUMPAD_DECIMAL;
    aCancel[2] = plat::KEY_BACKSPACE;
    SetKeyBinding(10, aDecide);
    SetKeyBinding(9, aCancel);
}

void UpdatePadInput(PadInput* pRecord)
{
    if (!pRecord) {
        return;
    }
    const s32 iFrames = ElapsedFrames();

    u8 aKeys[plat::KEYBOARD_STATE_SIZE] = {};
    if (g_pKeyboard) {
        if (!plat::Succeeded(g_pKeyboard->Acquire())) {
            return;  // every word keeps last frame's value
        }
        g_pKeyboard->Poll();
        if (!plat::Succeeded(g_pKeyboard->GetState(aKeys))) {
            std::memset(aKeys, 0, sizeof(aKeys));
        }
    }

    pRecord->pad.Read();
    // Bindings write a stick byte only while active, so without this reset a stick would stay
    // deflected after its key or pad source let go.
    pRecord->uLeftX = STICK_REST;
    pRecord->uLeftY = STICK_REST;
    pRecord->uRightX = STICK_REST;
    pRecord->uRightY = STICK_REST;
    u32 uButtons = 0;

    ReadKeyboardButtons(aKeys, uButtons);
    if (pRecord->pad.m_uConnected) {
        ReadPadButtons(pRecord, uButtons);
    }
    ApplyStickEmulation(pRecord, aKeys);

    // Placed after the keys and pad have moved the left stick and before the repeat step, so these
    // directions trigger and repeat like keys. Bytes 0x40 to 0xC0 set nothing.
    if (pRecord->uStickAsCursor) {
        if (pRecord->uLeftY < 0x40) uButtons |= PAD_UP;
        if (pRecord->uLeftY > 0xC0) uButtons |= PAD_DOWN;
        if (pRecord->uLeftX < 0x40) uButtons |= PAD_LEFT;
        if (pRecord->uLeftX > 0xC0) uButtons |= PAD_RIGHT;
    }

    pRecord->uRepeat = 0;
    pRecord->uRepeatFast = 0;
    UpdateButtonRepeat(pRecord, uButtons, iFrames);

    // Edges come from comparing with last frame's uHold, so uHold must be replaced last. Old 0x404
    // and new 0x410 give trigger 0x10 and release 0x4.
    const u32 uPressed = uButtons & ~pRecord->uHold;
    pRecord->uRelease = pRecord->uHold & ~uButtons;
    pRecord->uTrigger = uPressed;
    // The press itself counts as the first repeat, so a caller reading a repeat word needs no
    // trigger test. Bits 0x1 and 0x2 show there in the press frame only.
    pRecord->uRepeat |= uPressed;
    pRecord->uRepeatFast |= uPressed;
    pRecord->uHold = uButtons;
}

// The mouse is read before UpdatePadInput, which takes clicks, wheel and drag from it. Suppression
// is counted down in between, so the wheel test in ReadKeyboardButtons sees this frame's value.
void SampleInput()
{
    LatchCursorPosition();
    ReadMouse();
    CountDownMouseSuppression();
    CountDownNonClientClicks();
    UpdatePadInput(g_pCurPadInput);
}

u32 GetButtonHold()
{
    return InputOff() ? 0 : g_pCurPadInput->uHold;
}

u32 GetButtonTrigger()
{
    return InputOff() ? 0 : g_pCurPadInput->uTrigger;
}

u32 GetButtonRepeat()
{
    return InputOff() ? 0 : g_pCurPadInput->uRepeat;
}

u32 GetButtonRepeatFast()
{
    return InputOff() ? 0 : g_pCurPadInput->uRepeatFast;
}

u32 GetButtonRelease()
{
    return InputOff() ? 0 : g_pCurPadInput->uRelease;
}

int GetHeldFrames(u32 uMask)
{
    if (InputOff() || uMask == 0) {
        return 0;
    }
    bool bAny = false;
    s32 iShortest = 0;
    for (int iBit = kFirstRepeatBit; iBit < kButtonBindings; ++iBit) {
        if (!(uMask & (1u << iBit))) {
            continue;
        }
        // Taking the minimum makes a combination count only while complete: with totals of 30 and
        // 0 the result is 0. bAny lets the first matching bit set the starting value.
        if (!bAny || g_repeat.aHeldTotal[iBit] < iShortest) {
            iShortest = g_repeat.aHeldTotal[iBit];
        }
        bAny = true;
    }
    return iShortest;
}

bool GetStickVector(StickVector* pOut, int iStick, int iDeadZone)
{
    if (!pOut) {
        return false;
    }
    if (InputOff()) {
        *pOut = StickVector{};
        return false;
    }
    return CalcStickVector(g_pCurPadInput, pOut, iStick, iDeadZone);
}

void SetInputOff(bool bOff)
{
    g_pCurPadInput->uInputOff = bOff ? 1 : 0;
}

void SetStickAsCursorKeys(bool bOn)
{
    g_pCurPadInput->uStickAsCursor = bOn ? 1 : 0;
}

bool IsStickAsCursorKeys()
{
    return g_pCurPadInput->uStickAsCursor != 0;
}

int SetKeyBindings(const s32* pKeys)
{
    if (!pKeys) {
        return 0;
    }
    std::memcpy(g_inputKeybord.m_aKeys, pKeys, sizeof(g_inputKeybord.m_aKeys));
    return 1;
}

int GetKeyBindings(s32* pKeys)
{
    if (!pKeys) {
        return 0;
    }
    std::memcpy(pKeys, g_inputKeybord.m_aKeys, sizeof(g_inputKeybord.m_aKeys));
    return 1;
}

bool SetKeyBinding(int iBinding, const s32* pKeys)
{
    s32* pRow = GetKeyBindingRow(iBinding);
    if (!pRow || !pKeys) {
        return false;
    }
    std::memcpy(pRow, pKeys, sizeof(s32) * KEY_SLOT_COUNT);
    return true;
}

bool GetKeyBinding(int iBinding, s32* pKeys)
{
    const s32* pRow = GetKeyBindingRow(iBinding);
    if (!pRow || !pKeys) {
        return false;
    }
    std::memcpy(pKeys, pRow, sizeof(s32) * KEY_SLOT_COUNT);
    return true;
}

s32* GetKeyBindingRow(int iBinding)
{
    if (iBinding < 0 || iBinding >= INPUT_BINDING_COUNT) {
        return nullptr;
    }
    return g_inputKeybord.m_aKeys[iBinding];
}

bool SetBindingKey(int iRow, int iSlot, s32 iKey)
{
    s32* pRow = GetKeyBindingRow(iRow);
    if (!pRow || iSlot < 0 || iSlot >= KEY_SLOT_COUNT) {
        return false;
    }
    pRow[iSlot] = iKey;
    return true;
}

s32 GetBindingKey(int iRow, int iSlot)
{
    const s32* pRow = GetKeyBindingRow(iRow);
    if (!pRow || iSlot < 0 || iSlot >= KEY_SLOT_COUNT) {
        return 0;
    }
    return pRow[iSlot];
}

void SetPadBinding(s32 iCode, int iBinding, int iSlot)
{
    if (iBinding < 0 || iBinding >= INPUT_BINDING_COUNT || iSlot < 0 || iSlot >= PAD_SLOT_COUNT) {
        return;
    }
    g_pCurPadInput->pad.m_aBindings[iBinding][iSlot] = iCode;
}

// Reads the device instead of the merged word, so bindings and input off do not affect it. It
// relies on UpdatePadInput to acquire the keyboard.
bool IsKeyDown(s32 iKey)
{
    if (!g_pKeyboard || iKey < 0 || iKey >= plat::KEYBOARD_STATE_SIZE) {
        return false;
    }
    u8 aKeys[plat::KEYBOARD_STATE_SIZE] = {};
    g_pKeyboard->Poll();
    if (!plat::Succeeded(g_pKeyboard->GetState(aKeys))) {
        return false;
    }
    return (aKeys[iKey] & plat::KEY_DOWN_BIT) != 0;
}

bool IsPadConnected()
{
    return g_aPadInput[0].pad.m_uConnected != 0;
}

s32 ReadPadCode()
{
    CPadDevice& rPad = g_aPadInput[0].pad;
    if (!rPad.m_uConnected) {
        return PAD_CODE_NONE;
    }
    rPad.Read();
    // The order sets the priority when several sources are active: buttons in this list, then left
    // stick, right stick and triggers. D-pad up held with A returns the D-pad code.
    static constexpr s32 kButtonOrder[] = {
        PAD_CODE_DPAD_UP,    PAD_CODE_DPAD_DOWN,   PAD_CODE_DPAD_LEFT,     PAD_CODE_DPAD_RIGHT,
        PAD_CODE_START,      PAD_CODE_BACK,        PAD_CODE_LEFT_THUMB,    PAD_CODE_RIGHT_THUMB,
        PAD_CODE_LEFT_SHOULDER, PAD_CODE_RIGHT_SHOULDER, PAD_CODE_A,      PAD_CODE_B,
        PAD_CODE_X,          PAD_CODE_Y,
    };
    for (s32 iCode : kButtonOrder) {
        if (rPad.IsCodeButtonDown(iCode)) {
            return iCode;
        }
    }
    const plat::PadState& rState = rPad.m_state;
    const s32 t = kReadStickThreshold;
    // Raw thumb values grow upwards, the reverse of the stick bytes. Y is tested before X, so a
    // stick at LY 25000 and LX -30000 reports up.
    if (rState.iThumbLY > t) return PAD_CODE_LEFT_STICK_UP;
    if (rState.iThumbLY < -t) return PAD_CODE_LEFT_STICK_DOWN;
    if (rState.iThumbLX < -t) return PAD_CODE_LEFT_STICK_LEFT;
    if (rState.iThumbLX > t) return PAD_CODE_LEFT_STICK_RIGHT;
    if (rState.iThumbRY > t) return PAD_CODE_RIGHT_STICK_UP;
    if (rState.iThumbRY < -t) return PAD_CODE_RIGHT_STICK_DOWN;
    if (rState.iThumbRX < -t) return PAD_CODE_RIGHT_STICK_LEFT;
    if (rState.iThumbRX > t) return PAD_CODE_RIGHT_STICK_RIGHT;
    if (rState.uLeftTrigger > PAD_TRIGGER_THRESHOLD) return PAD_CODE_LEFT_TRIGGER;
    if (rState.uRightTrigger > PAD_TRIGGER_THRESHOLD) return PAD_CODE_RIGHT_TRIGGER;
    return PAD_CODE_NONE;
}

// Goes through the getters, so the snapshot is all zero while input is off. Dead zone 0 keeps the
// smallest deflection: left byte 0x81 gives 1 / 128.
void TakePadSnapshot()
{
    g_padSnapshot.uHold = GetButtonHold();
    g_padSnapshot.uTrigger = GetButtonTrigger();
    g_padSnapshot.uRepeat = GetButtonRepeat();
    g_padSnapshot.uRepeatFast = GetButtonRepeatFast();
    g_padSnapshot.uZero = 0;
    StickVector left;
    StickVector right;
    GetStickVector(&left, 0, 0);
    GetStickVector(&right, 1, 0);
    g_padSnapshot.fLeftX = left.fX;
    g_padSnapshot.fLeftY = left.fY;
    g_padSnapshot.fRightX = right.fX;
    g_padSnapshot.fRightY = right.fY;
}

void ClearPadButtons()
{
    g_padSnapshot.uHold = 0;
    g_padSnapshot.uTrigger = 0;
    g_padSnapshot.uRepeat = 0;
    g_padSnapshot.uRepeatFast = 0;
    g_padSnapshot.uZero = 0;
}

void ClearPadState()
{
    g_padSnapshot = PadSnapshot{};
}

PadSnapshot* GetPadState()
{
    return &g_padSnapshot;
}

u32 GetPadHold()
{
    return g_padSnapshot.uHold;
}

u32 GetPadTrigger()
{
    return g_padSnapshot.uTrigger;
}

u32 GetPadRepeat()
{
    return g_padSnapshot.uRepeat;
}

void GetPadStick(StickVector* pOut, int iStick)
{
    if (!pOut) {
        return;
    }
    if (iStick == 0) {
        pOut->fX = g_padSnapshot.fLeftX;
        pOut->fY = g_padSnapshot.fLeftY;
    } else if (iStick == 1) {
        pOut->fX = g_padSnapshot.fRightX;
        pOut->fY = g_padSnapshot.fRightY;
    }
}
