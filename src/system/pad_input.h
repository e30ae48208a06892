// The merged button word: keyboard, game pad and mouse read once a frame into
// one 32-bit word with held, pressed, released and two auto-repeat words,
// plus four stick bytes (0..255, 0x80 at rest, smaller Y is up, smaller X is
// left).
//
// Bindings 0..11 set the bits 0x1..0x800; bindings 12..19 move the sticks:
//   12 left Y = 0, 13 left Y = 255, 14 left X = 0, 15 left X = 255,
//   16 right Y = 0x40, 17 right Y = 0xBF, 18 right X = 0x40, 19 right X = 0xBF.
// A left click sets PAD_DECIDE, a right click PAD_CANCEL, the wheel PAD_UP or
// PAD_DOWN, and a left-button drag moves the right stick (mouse_input.h).
//
// Order: InitKeyboard (with the platform input system installed),
// SetDefaultDecideCancelKeys, then once a frame UpdatePadInput on the main
// thread between task frames (SampleInput does the whole input step); game
// code reads the getters or the snapshot from task updates. No locks.
#pragma once

#include "system/cinputkeybord.h"
#include "system/cpaddevice.h"
#include "base/types.h"

constexpr u32 PAD_UP = 0x4;
constexpr u32 PAD_RIGHT = 0x8;
constexpr u32 PAD_DOWN = 0x10;
constexpr u32 PAD_LEFT = 0x20;
constexpr u32 PAD_CANCEL = 0x200;
constexpr u32 PAD_DECIDE = 0x400;
// Every bit a binding can produce, and the bits that auto-repeat (0x1 and
// 0x2 never do).
constexpr u32 PAD_BUTTON_BITS = 0xFFF;
constexpr u32 PAD_REPEAT_BITS = 0xFFC;

constexpr int PAD_INPUT_COUNT = 4;
constexpr u8 STICK_REST = 0x80;

struct StickVector {
    f32 fX = 0.0f;
    f32 fY = 0.0f;
};

// The merged input of one frame, one record per pad port; the runtime reads
// only record 0.
struct PadInput {
    u32 uHold = 0;
    u32 uTrigger = 0;      // pressed this frame
    u32 uRepeat = 0;       // pressed, then repeating after 12 frames, faster and faster
    u32 uRepeatFast = 0;   // pressed, then repeating after 8 frames
    u32 uRelease = 0;
    u8 uLeftX = STICK_REST;
    u8 uLeftY = STICK_REST;
    u8 uStickAsCursor = 0;  // the left stick also sets the direction bits
    u8 uRightX = STICK_REST;
    u8 uRightY = STICK_REST;
    CPadDevice pad;
    u8 uInputOff = 0;
};

// The per-frame copy game code reads.
struct PadSnapshot {
    u32 uHold = 0;
    u32 uTrigger = 0;
    u32 uRepeat = 0;
    u32 uRepeatFast = 0;
    u32 uZero = 0;
    f32 fRightX = 0.0f;
    f32 fRightY = 0.0f;
    f32 fLeftX = 0.0f;
    f32 fLeftY = 0.0f;
};

// Records 0..3 (null outside), and the current one.
PadInput* GetPadInput(int iIndex);
PadInput* GetCurrentPadInput();

// Life cycle.
void InitKeyboard();
void ReleaseKeyboard();
void SetDefaultDecideCancelKeys();

// Once per frame: reads keyboard, pad and mouse into the record.
void UpdatePadInput(PadInput* pRecord);
// The input step of a frame: latch the cursor, read the mouse, count down
// its suppression and the non-client clicks, then UpdatePadInput on the
// current record.
void SampleInput();

// Words of the current record; 0 while input is off.
u32 GetButtonHold();
u32 GetButtonTrigger();
u32 GetButtonRepeat();
u32 GetButtonRepeatFast();
u32 GetButtonRelease();
// The shortest hold, in frames, among the repeating bits of the mask (0 when
// none or while input is off). A button's hold still reads in its release frame.
int GetHeldFrames(u32 uMask);
// Stick 0 left or 1 right; components within the dead zone (0..255) are 0,
// others |d| / 128 up to 1 (the right stick doubled, up to 2), negative up
// and left. False (and the zero vector) when both are 0 or input is off.
bool GetStickVector(StickVector* pOut, int iStick, int iDeadZone);
void SetInputOff(bool bOff);
void SetStickAsCursorKeys(bool bOn);
bool IsStickAsCursorKeys();

// Keyboard bindings: 20 rows of four scan codes (80 codes row by row).
// Scan codes outside 1..255 are kept but never match a key.
int SetKeyBindings(const s32* pKeys);  // 1; 0 for null
int GetKeyBindings(s32* pKeys);        // 1; 0 for null
bool SetKeyBinding(int iBinding, const s32* pKeys);
bool GetKeyBinding(int iBinding, s32* pKeys);
s32* GetKeyBindingRow(int iBinding);  // null outside 0..19
bool SetBindingKey(int iRow, int iSlot, s32 iKey);  // false outside row 0..19, slot 0..3
s32 GetBindingKey(int iRow, int iSlot);             // 0 outside row 0..19, slot 0..3
// Pad binding of the current record; a binding outside 0..19 or a slot
// outside 0..1 is ignored. Codes outside 0..23 are kept but never active.
void SetPadBinding(s32 iCode, int iBinding, int iSlot);

// Reads the keyboard now: whether the key's byte has the down bit.
bool IsKeyDown(s32 iKey);
bool IsPadConnected();
// The first pad source active now, as a pad code; PAD_CODE_NONE when none or
// when the pad was not connected at its last read (then without reading it).
s32 ReadPadCode();

// The snapshot.
void TakePadSnapshot();
void ClearPadButtons();  // the five words
void ClearPadState();    // all nine fields
PadSnapshot* GetPadState();
u32 GetPadHold();
u32 GetPadTrigger();
u32 GetPadRepeat();
// Stick 0 left or 1 right of the snapshot; any other stick leaves the vector.
void GetPadStick(StickVector* pOut, int iStick);
