// Key configuration into the input bindings (see input_bindings.h).
#include "system/input_bindings.h"

#include "system/pad_input.h"

namespace {

// Zero is the empty key, so an out-of-range value unbinds the slot and never reaches the key
// table.
s32 CheckedKey(s32 iKey)
{
    return (iKey > 0 && iKey < 256) ? iKey : 0;
}

s32 CheckedPadCode(s32 iCode)
{
    return (iCode >= PAD_CODE_BACK && iCode <= PAD_CODE_NONE) ? iCode : PAD_CODE_NONE;
}

void ClearPadBindings()
{
    // Covers every pad slot of every binding, including those past KEY_CONFIG_SLOT_COUNT, so no
    // earlier code survives a device change.
    for (int i = 0; i < INPUT_BINDING_COUNT; ++i) {
        for (int j = 0; j < PAD_SLOT_COUNT; ++j) {
            SetPadBinding(PAD_CODE_NONE, i, j);
        }
    }
}

}  // namespace

void SetDefaultInputBindings(InputBindingSettings* pSettings)
{
    if (!pSettings) {
        return;
    }
    for (int i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
        pSettings->aKeys[0][i] = DEFAULT_ACTION_KEYS[i];
        pSettings->aKeys[1][i] = 0;
        pSettings->aPadCodes[0][i] = DEFAULT_ACTION_PAD_CODES[i];
        pSettings->aPadCodes[1][i] = PAD_CODE_NONE;
    }
}

void ApplyInputBindings(const InputBindingSettings& rSettings)
{
    // Indexed by binding, not by action, and all zero to begin with: action 2 drives binding 15,
    // so its default key 0x20 lands in aKeys[15][0].
    s32 aKeys[INPUT_BINDING_COUNT][KEY_SLOT_COUNT] = {};
    if (rSettings.iDevice == INPUT_DEVICE_KEYBOARD) {
        for (int iSlot = 0; iSlot < KEY_CONFIG_SLOT_COUNT; ++iSlot) {
            for (int i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
                aKeys[ACTION_BINDINGS[i]][iSlot] = CheckedKey(rSettings.aKeys[iSlot][i]);
            }
        }
        SetKeyBindings(&aKeys[0][0]);
        ClearPadBindings();
    } else if (rSettings.iDevice == INPUT_DEVICE_PAD) {
        // The table is still all zero on this path, so this call empties the keyboard bindings.
        SetKeyBindings(&aKeys[0][0]);
        // Must come before the loop below, which fills only the configured slots and would
        // otherwise be wiped.
        ClearPadBindings();
        for (int iSlot = 0; iSlot < KEY_CONFIG_SLOT_COUNT; ++iSlot) {
            for (int i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
                SetPadBinding(CheckedPadCode(rSettings.aPadCodes[iSlot][i]), ACTION_BINDINGS[i], iSlot);
            }
        }
    }
}
