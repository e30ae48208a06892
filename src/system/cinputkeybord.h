// The keyboard bindings: 20 rows (bindings 0..19) of four scan codes; 0 is
// no key. Bindings 0..11 set button bits 0x1..0x800, bindings 12..19 move the
// emulated sticks (see pad_input.h).
#pragma once

#include "base/types.h"

constexpr int INPUT_BINDING_COUNT = 20;
constexpr int KEY_SLOT_COUNT = 4;

// The table the keyboard is built with and that InitKeyboard loads again.
// Decide (binding 10) and cancel (binding 9) get their other keys from
// SetDefaultDecideCancelKeys.
inline constexpr s32 DEFAULT_KEY_BINDINGS[INPUT_BINDING_COUNT][KEY_SLOT_COUNT] = {
    {0x01, 0x3B, 0, 0},  // 0: Escape, F1
    {0x39, 0x3C, 0, 0},  // 1: Space, F2
    {0xC8, 0, 0, 0},     // 2: up arrow
    {0xCD, 0, 0, 0},     // 3: right arrow
    {0xD0, 0, 0, 0},     // 4: down arrow
    {0xCB, 0, 0, 0},     // 5: left arrow
    {0x57, 0x10, 0, 0},  // 6: F11, Q
    {0x58, 0x12, 0, 0},  // 7: F12, E
    {0x18, 0x50, 0, 0},  // 8: O, numpad 2
    {0x26, 0x52, 0x1C, 0},  // 9: L, numpad 0, Enter
    {0x25, 0x53, 0x0E, 0},  // 10: K, numpad decimal, Backspace
    {0x17, 0x4F, 0, 0},  // 11: I, numpad 1
    {0x11, 0, 0, 0},     // 12: W
    {0x1F, 0, 0, 0},     // 13: S
    {0x1E, 0, 0, 0},     // 14: A
    {0x20, 0, 0, 0},     // 15: D
    {0x48, 0, 0, 0},     // 16: numpad 8
    {0x4C, 0, 0, 0},     // 17: numpad 5
    {0x4B, 0, 0, 0},     // 18: numpad 4
    {0x4D, 0, 0, 0},     // 19: numpad 6
};

// One global instance exists for the whole run (GetInputKeybord).
class CInputKeybord {
public:
    constexpr CInputKeybord() { LoadDefaults(); }
    virtual ~CInputKeybord() {}

    constexpr void LoadDefaults()
    {
        for (int i = 0; i < INPUT_BINDING_COUNT; ++i) {
            for (int j = 0; j < KEY_SLOT_COUNT; ++j) {
                m_aKeys[i][j] = DEFAULT_KEY_BINDINGS[i][j];
            }
        }
    }

    s32 m_aKeys[INPUT_BINDING_COUNT][KEY_SLOT_COUNT] = {};
};

CInputKeybord& GetInputKeybord();
