/*
 * Checks how a settings table of key and pad codes becomes the bindings in use. The tests fill the
 * settings, apply them, feed events to the headless input, run a frame and compare the word of
 * held buttons. Choosing one device unbinds the other, and bad codes are replaced by none.
 */
#include "input_fixture.h"
#include "system/input_bindings.h"

using plat::InputEventKind;

class BindingsTest : public InputTest {
protected:
    // The held word while only this key (or pad button) is down.
    u32 HoldOfKey(int iKey)
    {
        // The key is released and another frame run before returning, so each call starts with
        // nothing held.
        m_input.Apply({InputEventKind::KEY_DOWN, iKey});
        Frame();
        const u32 uHold = GetButtonHold();
        m_input.Apply({InputEventKind::KEY_UP, iKey});
        Frame();
        return uHold;
    }
    u32 HoldOfPad(int iButtons)
    {
        m_input.Apply({InputEventKind::PAD_BUTTONS_DOWN, 0, iButtons});
        Frame();
        const u32 uHold = GetButtonHold();
        // Releases every button bit, whatever was pressed.
        m_input.Apply({InputEventKind::PAD_BUTTONS_UP, 0, 0xFFFF});
        Frame();
        return uHold;
    }
    InputBindingSettings m_settings;
};

TEST_F(BindingsTest, KeyboardDeviceUsesTheActionsKeys)
{
    // The pad is plugged in so that a zero from it later means unbound and not absent.
    m_input.Apply({InputEventKind::PAD_PLUG, 0});
    SetDefaultInputBindings(&m_settings);
    m_settings.aKeys[1][15] = plat::KEY_SPACE;  // decide, second slot
    ApplyInputBindings(m_settings);

    EXPECT_EQ(HoldOfKey(plat::KEY_H), 0x1u);
    EXPECT_EQ(HoldOfKey(plat::KEY_TAB), 0x2u);
    EXPECT_EQ(HoldOfKey(plat::KEY_R), 0x80u);
    EXPECT_EQ(HoldOfKey(plat::KEY_K), PAD_DECIDE);
    EXPECT_EQ(HoldOfKey(plat::KEY_SPACE), PAD_DECIDE);
    EXPECT_EQ(HoldOfKey(plat::KEY_ENTER), 0u);  // the start-up extras are gone
    EXPECT_EQ(HoldOfKey(plat::KEY_UP), PAD_UP);
    // Settings and bindings number the actions differently: entry 15 in the settings is binding 10
    // here. The slot number stays the same.
    EXPECT_EQ(GetBindingKey(10, 1), plat::KEY_SPACE);
    EXPECT_EQ(GetBindingKey(10, 2), 0);
    EXPECT_EQ(GetBindingKey(12, 0), plat::KEY_W);
    EXPECT_EQ(HoldOfPad(plat::PAD_BUTTON_A), 0u);  // every pad code is none
}

TEST_F(BindingsTest, PadDeviceUsesTheActionsCodes)
{
    m_input.Apply({InputEventKind::PAD_PLUG, 0});
    SetDefaultInputBindings(&m_settings);
    m_settings.iDevice = INPUT_DEVICE_PAD;
    m_settings.aPadCodes[1][15] = PAD_CODE_LEFT_TRIGGER;
    ApplyInputBindings(m_settings);

    EXPECT_EQ(HoldOfKey(plat::KEY_K), 0u);  // the keyboard is unbound
    EXPECT_EQ(HoldOfPad(plat::PAD_BUTTON_A), PAD_DECIDE);
    EXPECT_EQ(HoldOfPad(plat::PAD_BUTTON_Y), 0x100u);
    EXPECT_EQ(HoldOfPad(plat::PAD_BUTTON_START), 0x2u);
    // Triggers are analogue and have their own event, so HoldOfPad cannot press them. A left
    // trigger at 200 counts as down.
    m_input.Apply({InputEventKind::PAD_TRIGGERS, 0, 200, 0});
    Frame();
    EXPECT_EQ(GetButtonHold(), PAD_DECIDE);
}

// Codes come from the save file: out-of-range ones are taken as none.
TEST_F(BindingsTest, BadCodesFromSettingsBecomeNone)
{
    SetDefaultInputBindings(&m_settings);
    // -1 and 256 lie just outside the key codes 0 to 255.
    m_settings.aKeys[0][0] = -1;
    m_settings.aKeys[0][1] = 256;
    m_settings.aKeys[1][2] = 0x7FFFFFFF;
    ApplyInputBindings(m_settings);
    EXPECT_EQ(GetBindingKey(12, 0), 0);
    EXPECT_EQ(GetBindingKey(13, 0), 0);
    EXPECT_EQ(GetBindingKey(15, 1), 0);

    m_settings.iDevice = INPUT_DEVICE_PAD;
    m_settings.aPadCodes[0][8] = -3;
    m_settings.aPadCodes[0][9] = 25;
    m_settings.aPadCodes[1][10] = 1000;
    ApplyInputBindings(m_settings);
    const CPadDevice& rPad = GetCurrentPadInput()->pad;
    EXPECT_EQ(rPad.m_aBindings[2][0], PAD_CODE_NONE);
    EXPECT_EQ(rPad.m_aBindings[4][0], PAD_CODE_NONE);
    EXPECT_EQ(rPad.m_aBindings[3][1], PAD_CODE_NONE);
    // The bad code in the second slot leaves the good one in the first slot alone.
    EXPECT_EQ(rPad.m_aBindings[3][0], PAD_CODE_DPAD_RIGHT);

    // An unknown device changes nothing.
    m_settings.iDevice = 7;
    // The tables are good again, so applying them for either device would replace one of the empty
    // bindings checked below. This relies on iDevice still being 7 after the defaults are set.
    SetDefaultInputBindings(&m_settings);
    ApplyInputBindings(m_settings);
    EXPECT_EQ(GetBindingKey(12, 0), 0);
    EXPECT_EQ(rPad.m_aBindings[2][0], PAD_CODE_NONE);
}
