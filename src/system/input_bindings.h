// The key configuration's side of the bindings: 20 actions, each with two
// keyboard keys and two pad codes as the settings store them, and the input
// binding each action drives. The settings code fills InputBindingSettings
// from its saved block and calls ApplyInputBindings; nothing here reads or
// writes the save.
#pragma once

#include "base/types.h"

constexpr int KEY_CONFIG_ACTION_COUNT = 20;
constexpr int KEY_CONFIG_SLOT_COUNT = 2;
constexpr s32 INPUT_DEVICE_KEYBOARD = 0;
constexpr s32 INPUT_DEVICE_PAD = 1;

// The input binding (0..19) of each action.
inline constexpr s32 ACTION_BINDINGS[KEY_CONFIG_ACTION_COUNT] = {
    12, 13, 15, 14, 16, 17, 19, 18, 2, 4, 3, 5, 11, 8, 9, 10, 6, 7, 1, 0,
};

// Slot 0 defaults; slot 1 defaults to none (key 0, pad code 24).
inline constexpr s32 DEFAULT_ACTION_KEYS[KEY_CONFIG_ACTION_COUNT] = {
    0x11, 0x1F, 0x20, 0x1E, 0x48, 0x4C, 0x4D, 0x4B, 0xC8, 0xD0,
    0xCD, 0xCB, 0x17, 0x18, 0x26, 0x25, 0x10, 0x13, 0x0F, 0x23,
};
inline constexpr s32 DEFAULT_ACTION_PAD_CODES[KEY_CONFIG_ACTION_COUNT] = {
    14, 15, 17, 16, 18, 19, 21, 20, 2, 4, 3, 5, 13, 10, 11, 12, 6, 7, 1, 0,
};

// As the settings keep them: slot 0 of actions 0..19, then slot 1.
struct InputBindingSettings {
    s32 iDevice = INPUT_DEVICE_KEYBOARD;
    s32 aKeys[KEY_CONFIG_SLOT_COUNT][KEY_CONFIG_ACTION_COUNT] = {};
    s32 aPadCodes[KEY_CONFIG_SLOT_COUNT][KEY_CONFIG_ACTION_COUNT] = {};
};

// The defaults of both tables (the device is left as it is).
void SetDefaultInputBindings(InputBindingSettings* pSettings);

// Device 0: the keyboard bindings become the actions' keys (slots 0 and 1,
// slots 2 and 3 empty) and every pad code none. Device 1: every keyboard
// binding empty and the pad bindings the actions' codes. Any other device:
// nothing. Keys outside 1..255 are taken as none, pad codes outside 0..24 as
// 24 (none).
void ApplyInputBindings(const InputBindingSettings& rSettings);
