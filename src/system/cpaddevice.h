// One game pad as the input records hold it: the last state read, its port,
// whether the last read succeeded, and the pad bindings (20 rows of two pad
// codes). Pad codes name one source of the pad; the key configuration stores
// them in the system save, so their numbers never change.
#pragma once

#include "platform/input.h"
#include "system/cinputkeybord.h"
#include "base/types.h"

enum PadCode : s32 {
    PAD_CODE_BACK = 0,
    PAD_CODE_START = 1,
    PAD_CODE_DPAD_UP = 2,
    PAD_CODE_DPAD_RIGHT = 3,
    PAD_CODE_DPAD_DOWN = 4,
    PAD_CODE_DPAD_LEFT = 5,
    PAD_CODE_LEFT_SHOULDER = 6,
    PAD_CODE_RIGHT_SHOULDER = 7,
    PAD_CODE_LEFT_THUMB = 8,
    PAD_CODE_RIGHT_THUMB = 9,
    PAD_CODE_Y = 10,
    PAD_CODE_B = 11,
    PAD_CODE_A = 12,
    PAD_CODE_X = 13,
    PAD_CODE_LEFT_STICK_UP = 14,
    PAD_CODE_LEFT_STICK_DOWN = 15,
    PAD_CODE_LEFT_STICK_LEFT = 16,
    PAD_CODE_LEFT_STICK_RIGHT = 17,
    PAD_CODE_RIGHT_STICK_UP = 18,
    PAD_CODE_RIGHT_STICK_DOWN = 19,
    PAD_CODE_RIGHT_STICK_LEFT = 20,
    PAD_CODE_RIGHT_STICK_RIGHT = 21,
    PAD_CODE_LEFT_TRIGGER = 22,
    PAD_CODE_RIGHT_TRIGGER = 23,
    PAD_CODE_NONE = 24,
};

constexpr int PAD_SLOT_COUNT = 2;
// A stick is a binding's source past this deflection, a trigger past this pull.
constexpr s32 PAD_BINDING_STICK_THRESHOLD = 10000;
constexpr s32 PAD_TRIGGER_THRESHOLD = 100;

// Slot 0: bindings 0..7 take codes 0..7, 8..11 take Y, B, A, X, 12..19 the
// stick directions 14..21. Slot 1 is empty.
inline constexpr s32 DEFAULT_PAD_BINDINGS[INPUT_BINDING_COUNT][PAD_SLOT_COUNT] = {
    {0, 24},  {1, 24},  {2, 24},  {3, 24},  {4, 24},  {5, 24},  {6, 24},
    {7, 24},  {10, 24}, {11, 24}, {12, 24}, {13, 24}, {14, 24}, {15, 24},
    {16, 24}, {17, 24}, {18, 24}, {19, 24}, {20, 24}, {21, 24},
};

class CPadDevice {
public:
    using Handler = void (*)(void* pContext, void* pArg);

    constexpr CPadDevice() {}
    virtual ~CPadDevice() {}

    // Call the stored handler with the stored context; nothing when none is stored.
    virtual void CallHandler(void* pArg);
    virtual void CallHandlerNoArg();
    virtual s32 GetPortCount() { return plat::PAD_PORT_COUNT; }

    // State, port, connected flag and bindings all zero, then the default bindings.
    void Reset(s32 iUserIndex);
    // State, port, connected flag and bindings all zero.
    void Clear();
    // Reads the pad of this port into the state; connected = the read succeeded.
    // A failed read leaves the last state as it was.
    bool Read();

    // The source of a pad code is active by the binding thresholds; codes
    // outside 0..23 never are.
    bool IsCodeActive(s32 iCode) const;
    // Whether the code's button is down (codes 0..13 only).
    bool IsCodeButtonDown(s32 iCode) const;
    // Whether the code's stick direction passes the binding threshold (codes 14..21 only).
    bool IsCodeStickActive(s32 iCode) const;

    plat::PadState m_state;
    s32 m_iUserIndex = 0;
    u8 m_uConnected = 0;
    s32 m_aBindings[INPUT_BINDING_COUNT][PAD_SLOT_COUNT] = {};
    Handler m_pHandler = nullptr;
    void* m_pHandlerContext = nullptr;
};

// The button bit of a button pad code (0..13), 0 for any other code.
u16 PadCodeButtonBit(s32 iCode);
