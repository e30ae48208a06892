// The settings block: setters with their range rules, the key
// configuration, cheats, read marks, ApplyConfig and the device follow.
#include "data/config_data.h"

#include <cstring>

#include "data/data_links.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/sys_autosave.h"
#include "system/pad_input.h"

namespace {

constexpr s32 kDefaultButtonAssign[CONFIG_BUTTON_ASSIGN_COUNT] = {0x200, 0x400, 0x100, 0x800, 0x40, 0x80};
// The position is the cheat index that the flag functions take, so a new order would make an index
// reach another flag.
constexpr const char* kCheatFlagNames[CONFIG_CHEAT_COUNT] = {
    "CheatHenshin", "CheatMuteki", "CheatTeppeki", "CheatAtkKill", "CheatExe", "CheatSkill",
};
constexpr s32 kDefaultScreenSize = 5;
constexpr s32 kVoiceCategory = 4;
constexpr s32 kVolume0Category = 3;
constexpr s32 kVolume1Category = 19;

bool s_bFollowing = false;
// Whether a pad answered at the last look of the follow: the device moves
// only when that changes, so that a device chosen on the configuration's
// device page stands while the pad stays plugged in or out.
bool s_bPadSeen = false;

// A reference into the system data, not a copy: every setter below writes straight into that
// block. Storing a setting does not apply it; sound and bindings change through ApplyConfig or
// ApplyKeyConfig.
ConfigData& Config()
{
    return GetSystemData()->config;
}

s32 Clamp(s32 iValue, s32 iLow, s32 iHigh)
{
    return iValue < iLow ? iLow : (iValue > iHigh ? iHigh : iValue);
}

bool InRange(s32 iValue, s32 iLow, s32 iHigh)
{
    return iValue >= iLow && iValue <= iHigh;
}

// Returns what was stored, so a caller passing 130 learns that it became 100.
s32 StoreVolume(s32* piField, s32 iValue)
{
    *piField = Clamp(iValue, 0, 100);
    return *piField;
}

// Turns a 0..100 setting into a factor, 75 into 0.75.
f32 Rate(s32 iValue)
{
    return static_cast<f32>(iValue) / 100.0f;
}

// The audio categories of a voice row: rows 0..9 one each (5 + row), row 10
// four (15..18).
void ApplyVoiceRow(s32 iRow, f32 fRate)
{
    if (iRow < 10) {
        DataSound().SetCategoryVolume(5 + iRow, fRate);
        return;
    }
    for (s32 iCategory = 15; iCategory <= 18; ++iCategory) {
        DataSound().SetCategoryVolume(iCategory, fRate);
    }
}

// One byte switch of an array; a bad index stores nothing and reads 0.
template <size_t N>
void SetSwitch(u8 (&auSwitches)[N], s32 iIndex, bool bOn)
{
    // The bound comes from the array's own type, so it follows when the array is resized.
    if (InRange(iIndex, 0, static_cast<s32>(N) - 1)) {
        auSwitches[iIndex] = bOn ? 1 : 0;
    }
}

template <size_t N>
s32 GetSwitch(const u8 (&auSwitches)[N], s32 iIndex)
{
    return InRange(iIndex, 0, static_cast<s32>(N) - 1) ? auSwitches[iIndex] : 0;
}

// The device is stored first because ApplyKeyConfig reads it back from the settings.
// SetInputDevice, by contrast, only stores.
void SetDevice(s32 iDevice)
{
    Config().iInputDevice = iDevice;
    ApplyKeyConfig();
}

}  // namespace

ConfigData* GetConfigData()
{
    return &Config();
}

void SetDefaultConfig()
{
    ConfigData& c = Config();
    // Everything not named below starts at 0 through this, among it the cheat and content
    // switches, the auto wait, the message speed and the camera reversal. It has to run first, or
    // it would wipe the defaults.
    std::memset(&c, 0, sizeof(c));
    for (s32& iStep : c.aiVolumeStep) {
        iStep = 4;
    }
    c.iVolume0 = 100;
    c.iVolume1 = 100;
    c.iVoiceVolume = 100;
    c.iMovieVolume = 100;
    c.iVoiceLanguage = 0;
    c.iCameraSpeed = 1;
    c.uShowMarker = 1;
    c.uShowEnemyInfo = 1;
    c.uShowMiniMap = 1;
    c.uShowMessage = 1;
    c.iScreenSizeIndex = kDefaultScreenSize;
    c.iWindowMode = 0;
    c.iInputDevice = INPUT_DEVICE_KEYBOARD;
    std::memcpy(c.aiButtonAssign, kDefaultButtonAssign, sizeof(c.aiButtonAssign));
    SetDefaultKeyboardKeys();
    SetDefaultPadCodes();
    // Voice rows need an explicit 1, since ApplyConfig plays a row with a 0 switch at volume 0.
    for (u8& uVoice : c.auVoice) {
        uVoice = 1;
    }
    c.uKeyConfigFlag = 1;
}

// Brings a whole block back within its ranges, whatever it held before. The show and camera
// reversal bytes, the button masks and the key configuration flag are not checked here. Nothing is
// applied to sound or input.
void HoldConfigToRanges()
{
    ConfigData& c = Config();
    // A value the setters would refuse goes back to its default; the
    // setters' own clamps do the rest.
    const s32 iVoiceLanguage = c.iVoiceLanguage;
    const s32 iCameraSpeed = c.iCameraSpeed;
    const s32 iMessageSpeed = c.iMessageSpeed;
    // These three setters ignore a bad value and leave the field as it is, so the default goes in
    // first and the old value is offered afterwards. A camera speed of 7 is refused and leaves 1;
    // a speed of 2 is accepted. The old values must be read before this point.
    c.iVoiceLanguage = 0;
    c.iCameraSpeed = 1;
    c.iMessageSpeed = 0;
    SetVoiceLanguage(iVoiceLanguage);
    SetCameraSpeed(iCameraSpeed);
    SetMessageSpeed(iMessageSpeed);
    for (s32 i = 0; i < CONFIG_VOLUME_STEP_COUNT; ++i) {
        c.aiVolumeStep[i] = Clamp(c.aiVolumeStep[i], 0, 4);
    }
    // Handing a field to its own setter holds it in place: a volume of -5 becomes 0, one of 60
    // stays.
    SetVolume0(c.iVolume0);
    SetVolume1(c.iVolume1);
    SetVoiceVolume(c.iVoiceVolume);
    SetMovieVolume(c.iMovieVolume);
    SetAutoWait(c.iAutoWait);
    SetScreenSizeIndex(c.iScreenSizeIndex);
    SetWindowMode(c.iWindowMode);
    SetInputDevice(c.iInputDevice);
    // The two tables mark an empty entry differently: 0 for a key, PAD_CODE_NONE for a pad code.
    // Keys 1..255 are kept, so 256 becomes 0.
    for (s32 iSlot = 0; iSlot < KEY_CONFIG_SLOT_COUNT; ++iSlot) {
        for (s32 i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
            s32& iKey = c.aiKeys[iSlot][i];
            iKey = (iKey > 0 && iKey < 256) ? iKey : 0;
            s32& iCode = c.aiPadCodes[iSlot][i];
            iCode = (iCode >= PAD_CODE_BACK && iCode <= PAD_CODE_NONE) ? iCode : PAD_CODE_NONE;
        }
    }
    // Any byte other than 0 counts as on and is stored as 1.
    for (u8& uSwitch : c.auCheat) {
        uSwitch = uSwitch != 0 ? 1 : 0;
    }
    for (u8& uSwitch : c.auVoice) {
        uSwitch = uSwitch != 0 ? 1 : 0;
    }
    for (u8& uSwitch : c.auContent) {
        uSwitch = uSwitch != 0 ? 1 : 0;
    }
}

void CopyConfigData(ConfigData* pOut)
{
    if (pOut) {
        std::memcpy(pOut, &Config(), sizeof(ConfigData));
    }
}

// Copies the block as it is, with no range checks and without applying it; a caller that wants the
// sound and bindings to follow runs ApplyConfig afterwards.
void RestoreConfigData(const ConfigData* pIn)
{
    if (pIn) {
        std::memcpy(&Config(), pIn, sizeof(ConfigData));
    }
}

void SetVolumeStep0(s32 iValue) { Config().aiVolumeStep[0] = Clamp(iValue, 0, 4); }
void SetVolumeStep1(s32 iValue) { Config().aiVolumeStep[1] = Clamp(iValue, 0, 4); }
void SetVolumeStep2(s32 iValue) { Config().aiVolumeStep[2] = Clamp(iValue, 0, 4); }
s32 GetVolumeStep0() { return Config().aiVolumeStep[0]; }
s32 GetVolumeStep1() { return Config().aiVolumeStep[1]; }
s32 GetVolumeStep2() { return Config().aiVolumeStep[2]; }

s32 SetVolume0(s32 iValue) { return StoreVolume(&Config().iVolume0, iValue); }
s32 SetVolume1(s32 iValue) { return StoreVolume(&Config().iVolume1, iValue); }
s32 SetVoiceVolume(s32 iValue) { return StoreVolume(&Config().iVoiceVolume, iValue); }
s32 SetMovieVolume(s32 iValue) { return StoreVolume(&Config().iMovieVolume, iValue); }
s32 GetVolume0() { return Config().iVolume0; }
s32 GetVolume1() { return Config().iVolume1; }
s32 GetVoiceVolume() { return Config().iVoiceVolume; }
s32 GetMovieVolume() { return Config().iMovieVolume; }
f32 GetVolume0Rate() { return Rate(Config().iVolume0); }
f32 GetVolume1Rate() { return Rate(Config().iVolume1); }
f32 GetVoiceVolumeRate() { return Rate(Config().iVoiceVolume); }
f32 GetMovieVolumeRate() { return Rate(Config().iMovieVolume); }

void SetAutoWait(s32 iValue) { Config().iAutoWait = Clamp(iValue, 0, 100); }
s32 GetAutoWait() { return Config().iAutoWait; }
f32 GetAutoWaitRate() { return Rate(Config().iAutoWait); }

// Out-of-range values are ignored and the current language stays, unlike the volumes, which are
// clamped. The camera and message speeds follow the same rule.
void SetVoiceLanguage(s32 iValue)
{
    if (InRange(iValue, 0, 1)) {
        Config().iVoiceLanguage = iValue;
    }
}
s32 GetVoiceLanguage() { return Config().iVoiceLanguage; }

void SetCameraReverseV(s32 iValue) { Config().uCameraReverseV = static_cast<u8>(iValue); }
void SetCameraReverseH(s32 iValue) { Config().uCameraReverseH = static_cast<u8>(iValue); }
s32 GetCameraReverseV() { return Config().uCameraReverseV; }
s32 GetCameraReverseH() { return Config().uCameraReverseH; }

void SetCameraSpeed(s32 iValue)
{
    if (InRange(iValue, 0, 2)) {
        Config().iCameraSpeed = iValue;
    }
}
s32 GetCameraSpeed() { return Config().iCameraSpeed; }

void SetMessageSpeed(s32 iValue)
{
    if (InRange(iValue, 0, 3)) {
        Config().iMessageSpeed = iValue;
    }
}
s32 GetMessageSpeed() { return Config().iMessageSpeed; }

void SetShowMarker(s32 iValue) { Config().uShowMarker = static_cast<u8>(iValue); }
void SetShowEnemyInfo(s32 iValue) { Config().uShowEnemyInfo = static_cast<u8>(iValue); }
void SetShowMiniMap(s32 iValue) { Config().uShowMiniMap = static_cast<u8>(iValue); }
void SetShowMessage(s32 iValue) { Config().uShowMessage = static_cast<u8>(iValue); }
s32 IsShowMarker() { return Config().uShowMarker; }
s32 IsShowEnemyInfo() { return Config().uShowEnemyInfo; }
s32 IsShowMiniMap() { return Config().uShowMiniMap; }
s32 IsShowMessage() { return Config().uShowMessage; }

// A bad index does not keep the old value but falls back to the default: 12 stores 5. The window
// mode and input device fall back to 0 in the same way.
void SetScreenSizeIndex(s32 iValue) { Config().iScreenSizeIndex = InRange(iValue, 0, 9) ? iValue : kDefaultScreenSize; }
s32 GetScreenSizeIndex() { return Config().iScreenSizeIndex; }
void SetWindowMode(s32 iValue) { Config().iWindowMode = InRange(iValue, 0, 2) ? iValue : 0; }
s32 GetWindowMode() { return Config().iWindowMode; }
void SetInputDevice(s32 iValue) { Config().iInputDevice = InRange(iValue, 0, 1) ? iValue : 0; }
s32 GetInputDevice() { return Config().iInputDevice; }

// Only the action index is checked; the mask is stored as given.
void SetButtonAssign(s32 iAction, s32 iMask)
{
    if (InRange(iAction, 0, CONFIG_BUTTON_ASSIGN_COUNT - 1)) {
        Config().aiButtonAssign[iAction] = iMask;
    }
}
s32 GetButtonAssign(s32 iAction)
{
    return InRange(iAction, 0, CONFIG_BUTTON_ASSIGN_COUNT - 1) ? Config().aiButtonAssign[iAction] : 0;
}

void SetCheatSwitch(s32 iIndex, bool bOn) { SetSwitch(Config().auCheat, iIndex, bOn); }
s32 GetCheatSwitch(s32 iIndex) { return GetSwitch(Config().auCheat, iIndex); }
void SetVoiceSwitch(s32 iRow, bool bOn) { SetSwitch(Config().auVoice, iRow, bOn); }
s32 GetVoiceSwitch(s32 iRow) { return GetSwitch(Config().auVoice, iRow); }
void SetContentSwitch(s32 iIndex, bool bOn) { SetSwitch(Config().auContent, iIndex, bOn); }
s32 GetContentSwitch(s32 iIndex) { return GetSwitch(Config().auContent, iIndex); }
void ClearContentSwitches()
{
    std::memset(Config().auContent, 0, sizeof(Config().auContent));
}

void SetKeyConfigFlag(s32 iValue) { Config().uKeyConfigFlag = static_cast<u8>(iValue); }
s32 GetKeyConfigFlag() { return Config().uKeyConfigFlag; }

// A bad action changes nothing, but a bad slot is taken as slot 0. Table 1 holds the pad codes and
// any other number means the keyboard. The value is not checked, and the input side sees it only
// after ApplyKeyConfig.
void SetKeyConfig(s32 iAction, s32 iSlot, s32 iValue, s32 iTable)
{
    if (!InRange(iAction, 0, KEY_CONFIG_ACTION_COUNT - 1)) {
        return;
    }
    if (!InRange(iSlot, 0, KEY_CONFIG_SLOT_COUNT - 1)) {
        iSlot = 0;
    }
    if (iTable == 1) {
        Config().aiPadCodes[iSlot][iAction] = iValue;
    } else {
        Config().aiKeys[iSlot][iAction] = iValue;
    }
}

// Stricter than the setter: a bad slot or a table other than 0 and 1 reads as 0 instead of falling
// back. For the keyboard, 0 is also an empty entry, so the two cannot be told apart.
s32 GetKeyConfig(s32 iAction, s32 iSlot, s32 iTable)
{
    if (!InRange(iAction, 0, KEY_CONFIG_ACTION_COUNT - 1) || !InRange(iSlot, 0, KEY_CONFIG_SLOT_COUNT - 1)) {
        return 0;
    }
    if (iTable == 0) {
        return Config().aiKeys[iSlot][iAction];
    }
    if (iTable == 1) {
        return Config().aiPadCodes[iSlot][iAction];
    }
    return 0;
}

// Slot 0 takes the default keys and slot 1 is emptied, so a second key the player had bound is
// lost.
void SetDefaultKeyboardKeys()
{
    for (s32 i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
        Config().aiKeys[0][i] = DEFAULT_ACTION_KEYS[i];
        Config().aiKeys[1][i] = 0;
    }
}

void SetDefaultPadCodes()
{
    for (s32 i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
        Config().aiPadCodes[0][i] = DEFAULT_ACTION_PAD_CODES[i];
        Config().aiPadCodes[1][i] = PAD_CODE_NONE;
    }
}

bool IsKeyBound(s32 iKey)
{
    for (s32 iSlot = 0; iSlot < KEY_SLOT_COUNT; ++iSlot) {
        if (FindKeyBinding(iKey, iSlot) >= 0) {
            return true;
        }
    }
    return false;
}

// Searches the rows that GetBindingKey reports, not the aiKeys table of the settings. With the
// same key on several rows the lowest row is returned.
s32 FindKeyBinding(s32 iKey, s32 iSlot)
{
    if (!InRange(iSlot, 0, KEY_SLOT_COUNT - 1)) {
        return -1;
    }
    for (s32 iRow = 0; iRow < INPUT_BINDING_COUNT; ++iRow) {
        if (GetBindingKey(iRow, iSlot) == iKey) {
            return iRow;
        }
    }
    return -1;
}

bool IsPadCodeAssigned(s32 iCode)
{
    return FindPadCodeAction(iCode, 0) >= 0 || FindPadCodeAction(iCode, 1) >= 0;
}

s32 FindPadCodeAction(s32 iCode, s32 iSlot)
{
    // PAD_CODE_NONE fills the empty entries, the whole second slot by default, so without this
    // test a search for it would report the first empty action as assigned.
    if (iCode == PAD_CODE_NONE || !InRange(iSlot, 0, KEY_CONFIG_SLOT_COUNT - 1)) {
        return -1;
    }
    for (s32 i = 0; i < KEY_CONFIG_ACTION_COUNT; ++i) {
        if (Config().aiPadCodes[iSlot][i] == iCode) {
            return i;
        }
    }
    return -1;
}

// Call it after changing keys, pad codes or the device. It hands over a full copy of all three, so
// several changes can be stored first and applied together. The copy sizes come from the
// destination arrays, so their layout must match the tables in ConfigData.
void ApplyKeyConfig()
{
    InputBindingSettings settings;
    settings.iDevice = Config().iInputDevice;
    std::memcpy(settings.aKeys, Config().aiKeys, sizeof(settings.aKeys));
    std::memcpy(settings.aPadCodes, Config().aiPadCodes, sizeof(settings.aPadCodes));
    ApplyInputBindings(settings);
}

const char* GetCheatFlagName(s32 iIndex)
{
    return InRange(iIndex, 0, CONFIG_CHEAT_COUNT - 1) ? kCheatFlagNames[iIndex] : nullptr;
}

void SetCheatFlag(s32 iIndex, s32 iValue)
{
    if (const char* pszName = GetCheatFlagName(iIndex)) {
        // Only the low byte is passed on, so 256 sets the flag to 0.
        SetFlag(pszName, iValue & 0xFF);
    }
}

bool GetCheatFlag(s32 iIndex)
{
    const char* pszName = GetCheatFlagName(iIndex);
    return pszName ? GetFlag(pszName) : false;
}

// The result is a position among the system-scope flags, not the cheat index passed in and not a
// position among all flags.
s32 FindCheatFlagIndex(s32 iIndex)
{
    const char* pszName = GetCheatFlagName(iIndex);
    if (pszName == nullptr) {
        return -1;
    }
    const s32 iCount = CountFlagsOfScope(FLAG_SCOPE_SYSTEM);
    for (s32 i = 0; i < iCount; ++i) {
        const FlagDef* pDef = GetFlagDefOfScope(i, FLAG_SCOPE_SYSTEM);
        // The comparison stops at the size of the name field, so a name that fills it without a
        // NUL is not read past its end.
        if (pDef && std::strncmp(pDef->szName, pszName, sizeof(pDef->szName)) == 0) {
            return i;
        }
    }
    return -1;
}

void ApplyConfig()
{
    DataSound().SetCategoryVolume(kVolume0Category, GetVolume0Rate());
    DataSound().SetCategoryVolume(kVolume1Category, GetVolume1Rate());
    const f32 fVoice = GetVoiceVolumeRate();
    DataSound().SetCategoryVolume(kVoiceCategory, fVoice);
    for (s32 iRow = 0; iRow < CONFIG_VOICE_ROW_COUNT; ++iRow) {
        // A row that is switched off gets volume 0 and the others the common voice volume: at 80,
        // rows play at 0.8 or not at all. kVoiceCategory above gets the voice volume whatever the
        // switches say.
        ApplyVoiceRow(iRow, Config().auVoice[iRow] ? fVoice : 0.0f);
    }
    ApplyKeyConfig();
}

bool IsLineRead(s32 iRecord, s32 iLine)
{
    if (!InRange(iRecord, 0, READ_MARK_RECORD_COUNT - 1) || !InRange(iLine, 0, READ_MARK_LINE_COUNT - 1)) {
        return false;
    }
    const u32 uWord = GetSystemData()->auReadMarks[iRecord * READ_MARK_WORDS + iLine / 32];
    return (uWord >> (iLine % 32)) & 1u;
}

// Only sets bits, so marking a line twice changes nothing. The marks lie beside the settings in
// the system data, so SetDefaultConfig does not clear them.
void MarkLineRead(s32 iRecord, s32 iLine)
{
    if (!InRange(iRecord, 0, READ_MARK_RECORD_COUNT - 1) || !InRange(iLine, 0, READ_MARK_LINE_COUNT - 1)) {
        return;
    }
    GetSystemData()->auReadMarks[iRecord * READ_MARK_WORDS + iLine / 32] |= 1u << (iLine % 32);
}

// Acts once until ResetDeviceFollow; later calls return at once. The stored device is replaced by
// whatever is connected now, even if the player had chosen the other one.
void StartDeviceFollow()
{
    if (s_bFollowing) {
        return;
    }
    // The snapshot comes before the device is set and SaveIfChanged after it, so that the change
    // falls between the two.
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONFIG);
    s_bFollowing = true;
    s_bPadSeen = IsPadConnected();
    SetDevice(s_bPadSeen ? INPUT_DEVICE_PAD : INPUT_DEVICE_KEYBOARD);
    GetSysAutoSave().SaveIfChanged();
}

// Suppose the player picks the keyboard while a pad is plugged in. Nothing happens until the pad
// is pulled out, and then only the seen state changes, as the device is the keyboard already.
// Plugging it in again switches to the pad. Unlike the start, no save is requested here.
void UpdateDeviceFollow()
{
    if (!s_bFollowing) {
        return;
    }
    const bool bPad = IsPadConnected();
    if (bPad == s_bPadSeen) {
        return;
    }
    // Recorded before the device is looked at, so the change is used up even when the device
    // already fits and no bindings are applied.
    s_bPadSeen = bPad;
    if (Config().iInputDevice == INPUT_DEVICE_KEYBOARD && bPad) {
        SetDevice(INPUT_DEVICE_PAD);
    } else if (Config().iInputDevice == INPUT_DEVICE_PAD && !bPad) {
        SetDevice(INPUT_DEVICE_KEYBOARD);
    }
}

// Lets the next StartDeviceFollow choose the device afresh; the stored device and the bindings
// stay as they are.
void ResetDeviceFollow()
{
    s_bFollowing = false;
    s_bPadSeen = false;
}
