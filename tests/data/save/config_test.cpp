/*
 * Checks the configuration block by the bytes it keeps, not through its accessors alone. The
 * fixture builds on SaveTest and installs a headless input, so key bindings and pad plugging can
 * be driven from the tests. Values go in through the setters and are read back at fixed offsets;
 * ConfigData begins 4 bytes into SystemData, hence the leading 4 in some offsets. Settings reach
 * the key bindings, pad bindings and sound volumes when ApplyKeyConfig or ApplyConfig runs, so
 * those tests set, apply, then check. The device tests change the pad, sample the input, then
 * update the follower.
 */
#include <cstring>
#include <functional>

#include "data/config_data.h"
#include "platform/headless/headless_input.h"
#include "save_fixture.h"
#include "system/pad_input.h"

namespace {

// Reads one byte as unsigned, so a stored 0xFF compares as 255 and not as -1. The offset is not
// checked against the block's size.
u8 ByteAt(const void* pBase, size_t uOffset)
{
    return static_cast<const u8*>(pBase)[uOffset];
}

}  // namespace

// The fixture owns the input object and lends it to the platform layer by pointer, so the loan has
// to end before the fixture is destroyed.
class ConfigTest : public SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        // Installed before the first SampleInput, so that this sample already comes from m_input.
        plat::SetInput(&m_input);
        InitKeyboard();
        SampleInput();
    }
    // Undoes SetUp in reverse: the keyboard is released while an input is still installed, and the
    // pointer to m_input is withdrawn before that member is destroyed.
    void TearDown() override
    {
        ReleaseKeyboard();
        plat::SetInput(nullptr);
        SaveTest::TearDown();
    }
    // Plugs or unplugs the pad and samples at once, because Apply only feeds m_input. The
    // configured device does not move here; that takes a later StartDeviceFollow or
    // UpdateDeviceFollow.
    void Pad(bool bPlugged)
    {
        m_input.Apply({bPlugged ? plat::InputEventKind::PAD_PLUG : plat::InputEventKind::PAD_UNPLUG, 0});
        SampleInput();
    }

    plat::HeadlessInput m_input;
};

// The defaults as the system file stores them (offsets from SystemData).
TEST_F(ConfigTest, DefaultsSitAtTheirFileOffsets)
{
    // Fills the block with a value no default uses, so a field or padding byte that
    // SetDefaultConfig leaves alone shows up as 0xCD instead of passing as an old zero.
    std::memset(GetConfigData(), 0xCD, sizeof(ConfigData));
    SetDefaultConfig();
    const SystemData* p = GetSystemData();
    struct Word {
        size_t uOffset;
        s32 iValue;
    };
    // Subtract 4 to get the ConfigData offset: 16 is volume 0 at 12, and 68 is the first button at
    // 64. The key table starts at 88 with 20 words a slot, so 88 + 19 * 4 is the last action of
    // slot 0 and 88 + 80 the first of slot 1. In the pad table at 248, + 156 is word 39, the last
    // action of slot 1.
    const Word words[] = {
        {4, 4},      {12, 4},        {16, 100},       {32, 0},   {40, 1},    {48, 0},  {52, 0},
        {56, 5},     {60, 0},        {64, 0},         {68, 0x200}, {72, 0x400}, {80, 0x800}, {88, 0x80}, {92, 0x11},
        {4 + 88 + 19 * 4, 0x23},     {4 + 88 + 80, 0},                      {4 + 248, 14},
        {4 + 248 + 8 * 4, 2},        {4 + 248 + 80, 24},                    {4 + 248 + 156, 24},
    };
    for (const Word& w : words) {
        EXPECT_EQ(WordAt(p, w.uOffset), w.iValue) << "SystemData +" << w.uOffset;
    }
    EXPECT_EQ(ByteAt(p, 4 + 40), 1);   // show markers
    EXPECT_EQ(ByteAt(p, 4 + 43), 1);   // message line
    EXPECT_EQ(ByteAt(p, 4 + 36), 1);   // camera speed (low byte)
    EXPECT_EQ(ByteAt(p, 4 + 34), 0);   // padding cleared
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(ByteAt(p, 4 + 408 + i), 0) << "cheat " << i;
    }
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(ByteAt(p, 4 + 414 + i), 1) << "voice row " << i;
    }
    EXPECT_EQ(ByteAt(p, 4 + 425), 1);
    // Bytes 426 to 432 are the seven content switches; 433 to 435 fill the block up to SystemData
    // + 440, where the read marks begin.
    for (size_t i = 426; i < 436; ++i) {
        EXPECT_EQ(ByteAt(p, 4 + i), 0) << "+" << i;
    }
}

// Each setter's rule seen in the stored block (the bytes the system file
// keeps, ConfigData offsets), not through its own getter; the getter must
// then read the same field.
TEST_F(ConfigTest, SettersClampSubstituteOrIgnore)
{
    // One row drives a setter twice: iBefore puts the field in a known state, then iGiven tests
    // the rule and iStored is what the block must hold afterwards. bByte picks a one-byte or a
    // four-byte read at uOffset.
    struct Case {
        const char* pszName;
        std::function<void(s32)> set;
        std::function<s32()> get;
        size_t uOffset;
        bool bByte;
        s32 iBefore;  // stored first, in range
        s32 iGiven;
        s32 iStored;
    };
    // Volumes, volume steps and the auto wait clamp to the nearest end: 250 becomes 100, and step
    // 7 becomes 4. Screen size, window mode and input device fall back to a fixed value, so sizes
    // 10 and -1 both become 5. Camera speed, message speed and voice language end up as they were
    // before the call. Byte fields keep the low byte, 0x1FF giving 0xFF, and are not reduced to 0
    // or 1: a given 2 stays 2.
    const Case cases[] = {
        {"screen size", SetScreenSizeIndex, GetScreenSizeIndex, 52, false, 2, 10, 5},
        {"screen size low", SetScreenSizeIndex, GetScreenSizeIndex, 52, false, 2, -1, 5},
        {"window mode", SetWindowMode, GetWindowMode, 56, false, 2, 3, 0},
        {"input device", SetInputDevice, GetInputDevice, 60, false, 1, 2, 0},
        {"volume step 0", SetVolumeStep0, GetVolumeStep0, 0, false, 1, 7, 4},
        {"volume step 2", SetVolumeStep2, GetVolumeStep2, 8, false, 1, -3, 0},
        {"volume 0", [](s32 v) { SetVolume0(v); }, GetVolume0, 12, false, 50, -5, 0},
        {"movie volume", [](s32 v) { SetMovieVolume(v); }, GetMovieVolume, 24, false, 50, 250, 100},
        {"auto wait", SetAutoWait, GetAutoWait, 48, false, 10, 101, 100},
        {"camera speed", SetCameraSpeed, GetCameraSpeed, 36, false, 2, 3, 2},
        {"message speed", SetMessageSpeed, GetMessageSpeed, 44, false, 3, -1, 3},
        {"voice language", SetVoiceLanguage, GetVoiceLanguage, 28, false, 1, 2, 1},
        {"camera reverse", SetCameraReverseV, GetCameraReverseV, 32, true, 0, 0x1FF, 0xFF},
        {"show mini map", SetShowMiniMap, IsShowMiniMap, 42, true, 1, 2, 2},
        {"option flag", SetKeyConfigFlag, GetKeyConfigFlag, 425, true, 1, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Reads the block anew at each call, so the same lambda serves before and after the second
        // set.
        auto Stored = [&] { return c.bByte ? s32(ByteAt(GetConfigData(), c.uOffset)) : WordAt(GetConfigData(), c.uOffset); };
        c.set(c.iBefore);
        // Stops the test if the in-range value did not arrive; otherwise an ignored set could not
        // be told from one that never worked.
        ASSERT_EQ(Stored(), c.iBefore);
        c.set(c.iGiven);
        EXPECT_EQ(Stored(), c.iStored);
        EXPECT_EQ(c.get(), c.iStored);
    }
    // The volume setters return the value they stored, not the one they were given: 130 comes back
    // as 100.
    EXPECT_EQ(SetVolume0(-5), 0);
    EXPECT_EQ(SetVoiceVolume(130), 100);
    EXPECT_EQ(WordAt(GetConfigData(), 20), 100);
    EXPECT_EQ(SetVolume1(40), 40);
    EXPECT_EQ(WordAt(GetConfigData(), 16), 40);
    // Rates are the stored percentage over 100, so 40 reads as 0.4 and a wait of 25 as 0.25.
    EXPECT_FLOAT_EQ(GetVolume1Rate(), 0.4f);
    SetAutoWait(25);
    EXPECT_FLOAT_EQ(GetAutoWaitRate(), 0.25f);
}

// Bad indexes are dropped on write and read as 0. The valid ranges are 0 to 5 for buttons and
// cheats, 0 to 10 for voices and 0 to 6 for contents.
TEST_F(ConfigTest, IndexedSwitchesIgnoreBadIndexes)
{
    const ConfigData before = *GetConfigData();
    SetButtonAssign(6, 0x1);
    SetButtonAssign(-1, 0x1);
    SetCheatSwitch(6, true);
    // Voice row 11 would fall on byte 414 + 11 = 425, where the defaults hold 1, so a stray clear
    // would show in the comparison.
    SetVoiceSwitch(11, false);
    SetContentSwitch(7, true);
    SetContentSwitch(-1, true);
    // Comparing the whole block also catches a write that lands in a neighbouring table, which the
    // getters would not reveal.
    EXPECT_EQ(std::memcmp(&before, GetConfigData(), sizeof(ConfigData)), 0);
    EXPECT_EQ(GetButtonAssign(6), 0);
    EXPECT_EQ(GetCheatSwitch(-1), 0);
    EXPECT_EQ(GetVoiceSwitch(11), 0);
    EXPECT_EQ(GetContentSwitch(7), 0);

    // The last index of each table, in the stored block.
    SetButtonAssign(5, 0x1);
    SetCheatSwitch(5, true);
    SetVoiceSwitch(10, false);
    SetContentSwitch(6, true);
    SetContentSwitch(0, true);
    EXPECT_EQ(WordAt(GetConfigData(), 64 + 5 * 4), 0x1);
    EXPECT_EQ(ByteAt(GetConfigData(), 408 + 5), 1);
    EXPECT_EQ(ByteAt(GetConfigData(), 414 + 10), 0);
    EXPECT_EQ(ByteAt(GetConfigData(), 426), 1);  // content 1 is the first switch byte
    EXPECT_EQ(ByteAt(GetConfigData(), 432), 1);  // content 7 is the last switch byte
    EXPECT_EQ(GetButtonAssign(5), 0x1);
    EXPECT_EQ(GetCheatSwitch(5), 1);
    EXPECT_EQ(GetVoiceSwitch(10), 0);
    // Both ends of the table were set above, so a clear that stops one switch short fails here.
    ClearContentSwitches();
    EXPECT_EQ(ByteAt(GetConfigData(), 426), 0);
    EXPECT_EQ(ByteAt(GetConfigData(), 432), 0);
    EXPECT_EQ(GetContentSwitch(6), 0);
    EXPECT_EQ(GetContentSwitch(0), 0);
}

// The arguments are action, slot, value, table, with table 0 the keyboard and 1 the pad. Writes
// redirect a bad slot or table to the first one but drop a bad action; reads return 0 for a bad
// slot, table or action.
TEST_F(ConfigTest, KeyConfigTakesBadSlotsAndTablesAsTheFirst)
{
    // Keys of slot s, action a at 88 + (20 s + a) x 4; pad codes from 248.
    const ConfigData defaults = *GetConfigData();
    SetKeyConfig(3, 2, 0x30, 0);
    EXPECT_EQ(WordAt(GetConfigData(), 88 + 3 * 4), 0x30) << "a bad slot is slot 0";
    EXPECT_EQ(GetKeyConfig(3, 0, 0), 0x30);
    SetKeyConfig(3, -1, 0x31, 7);
    EXPECT_EQ(WordAt(GetConfigData(), 88 + 3 * 4), 0x31) << "and a bad table the keyboard's";
    // Slot 1 of the same action, at 88 + 23 * 4 = 180, must stay 0: slot -1 went to slot 0 and not
    // to the other one.
    EXPECT_EQ(WordAt(GetConfigData(), 88 + (20 + 3) * 4), 0);
    EXPECT_EQ(GetKeyConfig(3, 0, 0), 0x31);
    EXPECT_EQ(GetKeyConfig(3, 1, 0), 0);

    const ConfigData before = *GetConfigData();
    // A bad action has no substitute. Action 20 of slot 0 would otherwise be word 20, which is
    // action 0 of slot 1.
    SetKeyConfig(20, 0, 0x32, 0);
    SetKeyConfig(-1, 0, 0x32, 1);
    EXPECT_EQ(std::memcmp(&before, GetConfigData(), sizeof(ConfigData)), 0);

    SetKeyConfig(7, 1, 22, 1);
    // Slot 1, action 7 is word 27, so the pad code sits at 248 + 108 = 356.
    EXPECT_EQ(WordAt(GetConfigData(), 248 + (20 + 7) * 4), 22);
    EXPECT_EQ(GetKeyConfig(7, 1, 1), 22);
    EXPECT_EQ(GetKeyConfig(7, 0, 1), DEFAULT_ACTION_PAD_CODES[7]);
    EXPECT_EQ(GetKeyConfig(5, 0, 2), 0);
    EXPECT_EQ(GetKeyConfig(5, 0, -1), 0);
    EXPECT_EQ(GetKeyConfig(5, 2, 0), 0);
    EXPECT_EQ(GetKeyConfig(20, 0, 0), 0);

    // Both resets are needed, as the test changed the keyboard table and the pad table. The full
    // comparison also shows that they restore the exact defaults and touch nothing else.
    SetDefaultKeyboardKeys();
    SetDefaultPadCodes();
    EXPECT_EQ(std::memcmp(&defaults, GetConfigData(), sizeof(ConfigData)), 0);
}

// These lookups answer from the stored configuration, so a new code is found straight after
// SetKeyConfig, with no ApplyKeyConfig between. FindPadCodeAction searches a single slot and gives
// -1 when the code is not there.
TEST_F(ConfigTest, PadCodeLookupsUseTheSettingsTable)
{
    // Slot 1 holds 24 everywhere, yet 24 is never assigned.
    EXPECT_FALSE(IsPadCodeAssigned(PAD_CODE_NONE));
    EXPECT_EQ(FindPadCodeAction(PAD_CODE_NONE, 1), -1);
    EXPECT_TRUE(IsPadCodeAssigned(PAD_CODE_LEFT_STICK_UP));
    EXPECT_EQ(FindPadCodeAction(PAD_CODE_LEFT_STICK_UP, 0), 0);
    EXPECT_EQ(FindPadCodeAction(PAD_CODE_LEFT_STICK_UP, 1), -1);
    EXPECT_FALSE(IsPadCodeAssigned(PAD_CODE_LEFT_TRIGGER));

    SetKeyConfig(9, 1, PAD_CODE_LEFT_TRIGGER, 1);
    EXPECT_TRUE(IsPadCodeAssigned(PAD_CODE_LEFT_TRIGGER));
    EXPECT_EQ(FindPadCodeAction(PAD_CODE_LEFT_TRIGGER, 1), 9);
    EXPECT_EQ(FindPadCodeAction(PAD_CODE_LEFT_TRIGGER, 0), -1);
    EXPECT_EQ(FindPadCodeAction(PAD_CODE_LEFT_TRIGGER, 2), -1);
}

// Applying fills the bindings of the chosen device and empties those of the other, so a key cannot
// act while the pad is chosen. Actions and bindings are numbered differently: action 0 drives
// binding 12 and action 15 drives binding 10.
TEST_F(ConfigTest, ApplyKeyConfigFollowsTheDevice)
{
    SetKeyConfig(15, 1, plat::KEY_SPACE, 0);
    SetInputDevice(INPUT_DEVICE_PAD);
    ApplyKeyConfig();
    for (s32 iRow = 0; iRow < INPUT_BINDING_COUNT; ++iRow) {
        for (s32 iSlot = 0; iSlot < KEY_SLOT_COUNT; ++iSlot) {
            ASSERT_EQ(GetBindingKey(iRow, iSlot), 0) << iRow << "/" << iSlot;
        }
    }
    // Held by reference, so the checks after the second ApplyKeyConfig see the refreshed bindings.
    const CPadDevice& rPad = GetCurrentPadInput()->pad;
    EXPECT_EQ(rPad.m_aBindings[12][0], PAD_CODE_LEFT_STICK_UP);  // action 0 drives binding 12
    EXPECT_EQ(rPad.m_aBindings[10][0], PAD_CODE_A);              // action 15 drives binding 10
    EXPECT_FALSE(IsKeyBound(plat::KEY_W));

    SetInputDevice(INPUT_DEVICE_KEYBOARD);
    ApplyKeyConfig();
    for (s32 iRow = 0; iRow < INPUT_BINDING_COUNT; ++iRow) {
        ASSERT_EQ(rPad.m_aBindings[iRow][0], PAD_CODE_NONE) << iRow;
        ASSERT_EQ(rPad.m_aBindings[iRow][1], PAD_CODE_NONE) << iRow;
    }
    EXPECT_TRUE(IsKeyBound(plat::KEY_W));
    EXPECT_EQ(FindKeyBinding(plat::KEY_W, 0), 12);
    EXPECT_EQ(FindKeyBinding(plat::KEY_W, 1), -1);
    // The space key was stored for action 15 in slot 1, so it turns up as binding 10 in that slot.
    EXPECT_EQ(FindKeyBinding(plat::KEY_SPACE, 1), 10);
    EXPECT_EQ(FindKeyBinding(plat::KEY_SPACE, 4), -1);
    EXPECT_FALSE(IsKeyBound(plat::KEY_ENTER));
}

// Voice rows 0 to 9 map to categories 5 to 14, and row 10 covers 15 to 18 together. Switching off
// rows 2 and 10 therefore silences category 7 and 15 to 18, while the others play at the voice
// volume of 0.8.
TEST_F(ConfigTest, ApplyConfigSetsTheAudioCategories)
{
    SetVolume0(30);
    SetVolume1(60);
    SetVoiceVolume(80);
    SetVoiceSwitch(10, false);
    SetVoiceSwitch(2, false);
    ApplyConfig();
    EXPECT_FLOAT_EQ(m_sound.m_volumes[3], 0.3f);
    EXPECT_FLOAT_EQ(m_sound.m_volumes[19], 0.6f);
    EXPECT_FLOAT_EQ(m_sound.m_volumes[4], 0.8f);
    for (s32 iCategory = 5; iCategory <= 18; ++iCategory) {
        const bool bSilent = iCategory == 7 || iCategory >= 15;
        EXPECT_FLOAT_EQ(m_sound.m_volumes[iCategory], bSilent ? 0.0f : 0.8f) << iCategory;
    }
    // Categories 3 to 19 make 17 entries, so ApplyConfig sets no category outside that range.
    EXPECT_EQ(m_sound.m_volumes.size(), 17u);
}

TEST_F(ConfigTest, DeviceFollowsThePad)
{
    SetInputDevice(INPUT_DEVICE_PAD);
    // Takes the present state as saved, pad choice included, so the switch back to the keyboard is
    // the difference the auto save finds.
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
    StartDeviceFollow();  // no pad: back to the keyboard, and the change is saved
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(GetSysAutoSave().m_iKind, SYS_SAVE_KIND_CONFIG);
    EXPECT_EQ(GetSysAutoSave().m_iState, 0);
    EXPECT_TRUE(IsKeyBound(plat::KEY_W));

    Pad(true);
    UpdateDeviceFollow();
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_PAD);
    EXPECT_FALSE(IsKeyBound(plat::KEY_W));
    StartDeviceFollow();  // a second start changes nothing
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_PAD);

    Pad(false);
    UpdateDeviceFollow();
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_KEYBOARD);
    EXPECT_TRUE(IsKeyBound(plat::KEY_W));

    // After the reset the follower ignores a pad being plugged in, so the device stays on the
    // keyboard.
    ResetDeviceFollow();
    Pad(true);
    UpdateDeviceFollow();  // not following: nothing
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_KEYBOARD);
}

// The device page's choice stands while the pad stays as it was: the
// keyboard chosen with the pad plugged in keeps the keyboard's keys (as does
// the page's reset), and only plugging or unplugging the pad moves the
// device again.
TEST_F(ConfigTest, DeviceChosenWithThePadPluggedInStays)
{
    Pad(true);
    StartDeviceFollow();
    ASSERT_EQ(GetInputDevice(), INPUT_DEVICE_PAD);

    SetInputDevice(INPUT_DEVICE_KEYBOARD);
    ApplyKeyConfig();
    // Two updates without a pad event: the follower reacts to a change of the plug state and not
    // to the pad being present, or it would take the pad back here.
    UpdateDeviceFollow();
    UpdateDeviceFollow();
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_KEYBOARD);
    EXPECT_TRUE(IsKeyBound(plat::KEY_W));

    // Unplugging leaves the keyboard in place, but the follower has to register it, or the plug
    // that comes next would not count as a change.
    Pad(false);
    UpdateDeviceFollow();
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_KEYBOARD);
    Pad(true);
    UpdateDeviceFollow();
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_PAD);
    EXPECT_FALSE(IsKeyBound(plat::KEY_W));

    // The pad chosen back from the keyboard, then unplugged: the keyboard.
    SetInputDevice(INPUT_DEVICE_KEYBOARD);
    ApplyKeyConfig();
    UpdateDeviceFollow();
    SetInputDevice(INPUT_DEVICE_PAD);
    ApplyKeyConfig();
    UpdateDeviceFollow();
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_PAD);
    Pad(false);
    UpdateDeviceFollow();
    EXPECT_EQ(GetInputDevice(), INPUT_DEVICE_KEYBOARD);
    EXPECT_TRUE(IsKeyBound(plat::KEY_W));
}

// FindCheatFlagIndex counts within the system scope across all kinds: Volume is 0, CheatHenshin 1
// and CheatMuteki 2. The stored bit counts bit flags alone, so CheatHenshin is bit 0 and sets
// auBits[0] to 1.
TEST_F(ConfigTest, CheatFlagsLiveInTheSystemStore)
{
    BindFlags({
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "CheatMuteki"},  // same name, other scope
        {FLAG_KIND_INT8, FLAG_SCOPE_SYSTEM, "Volume"},
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatHenshin"},
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatMuteki"},
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatTeppekiX"},
    });
    EXPECT_EQ(FindCheatFlagIndex(0), 1);
    EXPECT_EQ(FindCheatFlagIndex(1), 2);
    EXPECT_EQ(FindCheatFlagIndex(2), -1);  // only an exact name counts
    EXPECT_EQ(FindCheatFlagIndex(6), -1);

    // Just the low byte decides: 0x100 clears the flag, although the number itself is not zero,
    // and 0x101 sets it.
    SetCheatFlag(0, 0x100);  // low byte 0
    EXPECT_FALSE(GetCheatFlag(0));
    SetCheatFlag(0, 0x101);
    EXPECT_TRUE(GetCheatFlag(0));
    EXPECT_EQ(GetSystemData()->systemFlags.auBits[0], 1u);
    SetCheatFlag(7, 1);
    EXPECT_FALSE(GetCheatFlag(7));
    EXPECT_STREQ(GetCheatFlagName(5), "CheatSkill");
}

TEST_F(ConfigTest, ReadMarksAreBitsOfTheSystemData)
{
    MarkLineRead(3, 37);
    MarkLineRead(249, 159);
    EXPECT_TRUE(IsLineRead(3, 37));
    EXPECT_FALSE(IsLineRead(3, 36));
    EXPECT_FALSE(IsLineRead(4, 37));
    EXPECT_EQ(WordAt(GetSystemData(), 440 + (3 * 5 + 1) * 4), 1 << 5);
    // The last mark is bit 31 of word 1249, at 440 + 4996 = 5436, right before the system flag
    // store at 5440.
    EXPECT_EQ(static_cast<u32>(WordAt(GetSystemData(), 440 + (249 * 5 + 4) * 4)), 1u << 31);

    const SystemData before = *GetSystemData();
    MarkLineRead(250, 0);
    MarkLineRead(0, 160);
    MarkLineRead(-1, 0);
    EXPECT_EQ(std::memcmp(&before, GetSystemData(), sizeof(SystemData)), 0);
    EXPECT_FALSE(IsLineRead(250, 0));
    EXPECT_FALSE(IsLineRead(0, -1));
}

// The three changes touch a volume, the last key of slot 1 and a content switch, so a restore that
// covered just part of the block would fail the comparison.
TEST_F(ConfigTest, CopyAndRestoreTheWholeBlock)
{
    ConfigData saved;
    CopyConfigData(&saved);
    SetVolume0(1);
    SetKeyConfig(19, 1, 0x44, 0);
    SetContentSwitch(3, true);
    RestoreConfigData(&saved);
    EXPECT_EQ(std::memcmp(&saved, GetConfigData(), sizeof(ConfigData)), 0);
}
