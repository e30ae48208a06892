// The settings block: every player setting in one 436-byte record kept in
// the system data (offset 4) and written with the system file, so its layout
// is a file format. Next to it, the read marks of story lines.
//
// Setters never fail: each clamps its value, substitutes the default or
// ignores it, as noted per setter; getters answer 0 for a bad index. Getters
// return what is stored, also values a damaged file put there (callers that
// index with them check the range).
//
// Order: the block is zero until the system data is loaded or
// SetDefaultConfig runs. ApplyConfig pushes the settings to sound and input;
// StartDeviceFollow (once, after the boot's system-save check) and
// UpdateDeviceFollow (every frame, main loop) move the input device to the
// game pad when one is plugged in and back to the keyboard when it is
// unplugged; in between, the device chosen on the configuration stands.
#pragma once

#include <cstddef>

#include "system/input_bindings.h"
#include "base/types.h"

constexpr s32 CONFIG_VOLUME_STEP_COUNT = 3;
constexpr s32 CONFIG_BUTTON_ASSIGN_COUNT = 6;
constexpr s32 CONFIG_CHEAT_COUNT = 6;
constexpr s32 CONFIG_VOICE_ROW_COUNT = 11;
constexpr s32 CONFIG_CONTENT_COUNT = 7;
constexpr s32 CONFIG_KEY_TABLE_COUNT = 2;  // 0 keyboard keys, 1 pad codes

// Little-endian, 436 bytes.
struct ConfigData {
    s32 aiVolumeStep[CONFIG_VOLUME_STEP_COUNT];  // +0   0..4
    s32 iVolume0;                                // +12  0..100, audio category 3
    s32 iVolume1;                                // +16  0..100, audio category 19
    s32 iVoiceVolume;                            // +20  0..100
    s32 iMovieVolume;                            // +24  0..100
    s32 iVoiceLanguage;                          // +28  0 English, 1 Japanese
    u8 uCameraReverseV;                          // +32
    u8 uCameraReverseH;                          // +33
    u8 aPad0[2];                                 // +34
    s32 iCameraSpeed;                            // +36  0..2
    u8 uShowMarker;                              // +40
    u8 uShowEnemyInfo;                           // +41
    u8 uShowMiniMap;                             // +42
    u8 uShowMessage;                             // +43
    s32 iMessageSpeed;                           // +44  0..3 (3: whole line at once)
    s32 iAutoWait;                               // +48  0..100
    s32 iScreenSizeIndex;                        // +52  0..9
    s32 iWindowMode;                             // +56  0..2
    s32 iInputDevice;                            // +60  0 keyboard, 1 pad
    s32 aiButtonAssign[CONFIG_BUTTON_ASSIGN_COUNT];                  // +64  button masks
    s32 aiKeys[KEY_CONFIG_SLOT_COUNT][KEY_CONFIG_ACTION_COUNT];      // +88  slot 0, then slot 1
    s32 aiPadCodes[KEY_CONFIG_SLOT_COUNT][KEY_CONFIG_ACTION_COUNT];  // +248
    u8 auCheat[CONFIG_CHEAT_COUNT];              // +408
    u8 auVoice[CONFIG_VOICE_ROW_COUNT];          // +414
    u8 uKeyConfigFlag;                           // +425
    u8 auContent[CONFIG_CONTENT_COUNT];          // +426 contents 1..7
    u8 aPad1[3];                                 // +433
};
static_assert(sizeof(ConfigData) == 436);
static_assert(offsetof(ConfigData, iVolume0) == 12);
static_assert(offsetof(ConfigData, iVoiceLanguage) == 28);
static_assert(offsetof(ConfigData, uCameraReverseV) == 32);
static_assert(offsetof(ConfigData, iCameraSpeed) == 36);
static_assert(offsetof(ConfigData, uShowMarker) == 40);
static_assert(offsetof(ConfigData, iMessageSpeed) == 44);
static_assert(offsetof(ConfigData, iScreenSizeIndex) == 52);
static_assert(offsetof(ConfigData, iInputDevice) == 60);
static_assert(offsetof(ConfigData, aiButtonAssign) == 64);
static_assert(offsetof(ConfigData, aiKeys) == 88);
static_assert(offsetof(ConfigData, aiPadCodes) == 248);
static_assert(offsetof(ConfigData, auCheat) == 408);
static_assert(offsetof(ConfigData, auVoice) == 414);
static_assert(offsetof(ConfigData, uKeyConfigFlag) == 425);
static_assert(offsetof(ConfigData, auContent) == 426);

// Read marks: 250 records of 160 bits after the settings block.
constexpr s32 READ_MARK_RECORD_COUNT = 250;
constexpr s32 READ_MARK_LINE_COUNT = 160;
constexpr s32 READ_MARK_WORDS = 5;  // per record

// The live block inside the system data.
ConfigData* GetConfigData();

// Every field to its default.
void SetDefaultConfig();
// After a load: every field held to its setter's rule, so a damaged or
// edited system file cannot put an out-of-range value into the running game.
// A value a setter would ignore (voice language, camera and message speed)
// takes its default; key codes outside 1..255 become 0 (no key), pad codes
// outside the pad's codes become "none", switches 0 or 1.
void HoldConfigToRanges();
// The 436 bytes out and back (the configuration screen's undo).
void CopyConfigData(ConfigData* pOut);
void RestoreConfigData(const ConfigData* pIn);

// Volume steps: clamped to 0..4.
void SetVolumeStep0(s32 iValue);
void SetVolumeStep1(s32 iValue);
void SetVolumeStep2(s32 iValue);
s32 GetVolumeStep0();
s32 GetVolumeStep1();
s32 GetVolumeStep2();
// Volumes: clamped to 0..100; the setters return the stored value. Rates
// are value / 100.
s32 SetVolume0(s32 iValue);
s32 SetVolume1(s32 iValue);
s32 SetVoiceVolume(s32 iValue);
s32 SetMovieVolume(s32 iValue);
s32 GetVolume0();
s32 GetVolume1();
s32 GetVoiceVolume();
s32 GetMovieVolume();
f32 GetVolume0Rate();
f32 GetVolume1Rate();
f32 GetVoiceVolumeRate();
f32 GetMovieVolumeRate();
// Story auto-advance wait: clamped to 0..100.
void SetAutoWait(s32 iValue);
s32 GetAutoWait();
f32 GetAutoWaitRate();
// Only 0 and 1 are stored; other values are ignored.
void SetVoiceLanguage(s32 iValue);
s32 GetVoiceLanguage();
// One byte each, stored as given.
void SetCameraReverseV(s32 iValue);
void SetCameraReverseH(s32 iValue);
s32 GetCameraReverseV();
s32 GetCameraReverseH();
// Values outside 0..2 (camera) and 0..3 (message speed) are ignored.
void SetCameraSpeed(s32 iValue);
s32 GetCameraSpeed();
void SetMessageSpeed(s32 iValue);
s32 GetMessageSpeed();
// One byte each, stored as given.
void SetShowMarker(s32 iValue);
void SetShowEnemyInfo(s32 iValue);
void SetShowMiniMap(s32 iValue);
void SetShowMessage(s32 iValue);
s32 IsShowMarker();
s32 IsShowEnemyInfo();
s32 IsShowMiniMap();
s32 IsShowMessage();
// Out of range: screen size 5, window mode 0, input device 0.
void SetScreenSizeIndex(s32 iValue);
s32 GetScreenSizeIndex();
void SetWindowMode(s32 iValue);
s32 GetWindowMode();
void SetInputDevice(s32 iValue);
s32 GetInputDevice();
// Action 0..5; a bad action stores nothing and reads 0.
void SetButtonAssign(s32 iAction, s32 iMask);
s32 GetButtonAssign(s32 iAction);
// Cheat 0..5, voice row 0..10, content 0..6 (contents 1..7): a bad index
// stores nothing and reads 0.
void SetCheatSwitch(s32 iIndex, bool bOn);
s32 GetCheatSwitch(s32 iIndex);
void SetVoiceSwitch(s32 iRow, bool bOn);
s32 GetVoiceSwitch(s32 iRow);
void SetContentSwitch(s32 iIndex, bool bOn);
s32 GetContentSwitch(s32 iIndex);
void ClearContentSwitches();
// The button-assignment option flag, one byte stored as given.
void SetKeyConfigFlag(s32 iValue);
s32 GetKeyConfigFlag();

// Key configuration. Set: an action outside 0..19 stores nothing; a slot
// outside 0..1 is slot 0, a table outside 0..1 table 0. Get: 0 for a bad
// action or slot, a negative table or a table above 1.
void SetKeyConfig(s32 iAction, s32 iSlot, s32 iValue, s32 iTable);
s32 GetKeyConfig(s32 iAction, s32 iSlot, s32 iTable);
// The default column into both slots (slot 1 none).
void SetDefaultKeyboardKeys();
void SetDefaultPadCodes();
// In the input system's keyboard bindings: whether any binding holds the key
// in any of its four slots, and which binding holds it in the slot (-1).
bool IsKeyBound(s32 iKey);
s32 FindKeyBinding(s32 iKey, s32 iSlot);
// In the pad table of the settings: code 24 (none) is never assigned;
// whether any action holds the code in slot 0 or 1, and which action holds
// it in the slot (-1).
bool IsPadCodeAssigned(s32 iCode);
s32 FindPadCodeAction(s32 iCode, s32 iSlot);
// The table of the chosen input device into the input bindings.
void ApplyKeyConfig();

// Cheat flags of the system flag store ("CheatHenshin" .. "CheatSkill").
const char* GetCheatFlagName(s32 iIndex);  // null outside 0..5
void SetCheatFlag(s32 iIndex, s32 iValue);  // the low byte
bool GetCheatFlag(s32 iIndex);
// Position of the cheat's flag among the system-scope definitions, or -1.
s32 FindCheatFlagIndex(s32 iIndex);

// Volumes and voice switches to the sound engine, then ApplyKeyConfig.
void ApplyConfig();

// Read marks of story lines (record 0..249, line 0..159; others: false,
// nothing marked).
bool IsLineRead(s32 iRecord, s32 iLine);
void MarkLineRead(s32 iRecord, s32 iLine);

// Input device follows the game pad.
void StartDeviceFollow();
void UpdateDeviceFollow();
// Following never stops in a run; tests start each case without it.
void ResetDeviceFollow();
