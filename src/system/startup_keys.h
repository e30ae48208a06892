// Start-up tables: the name keys of fixed names that code elsewhere compares
// against, and the small tables built from them or given as constants.
//
// InitStartupTables fills everything once, before the game starts (the same
// phase as the global objects); nothing writes the tables afterwards. Until
// then every key reads 0, every list is empty of keys and the marker tables
// are zero. Users read the tables in place through the accessors below.
// The voice-key records and the canned event sequences are filled by the
// same call (voice_key_table.h, seq_table.h).
#pragma once

#include "base/types.h"
#include "system/vector.h"

// Fixed names whose keys are computed at start-up.
enum FixedName : s32 {
    FIXED_NAME_WEAPON,               // "WEAPON": character resource requests
    FIXED_NAME_C0,                   // "c0"
    FIXED_NAME_H0,                   // "h0"
    FIXED_NAME_W0,                   // "w0"
    FIXED_NAME_W1,                   // "w1"
    FIXED_NAME_W2,                   // "w2"
    FIXED_NAME_MAPTEX,               // "maptex": the mini-map
    FIXED_NAME_MAPBIN,               // "mapbin"
    FIXED_NAME_PROC_DEMOEFFECT,      // "proc_demoeffect": effect group of sequences
    FIXED_NAME_DEMO_COSBREAK00,      // "demo_cosbreak00"
    FIXED_NAME_DEMO_COSBREAK01,      // "demo_cosbreak01"
    FIXED_NAME_DEMO_CLEAR_SINGLE,    // "demo_clear_single"
    FIXED_NAME_DEMO_CLEAR_DOUBLE,    // "demo_clear_double"
    FIXED_NAME_DEMO_CLEAR_DOUBLE_G,  // "demo_clear_double_g"
    FIXED_NAME_BOSS_EVENT1,          // "BossEvent1"
    FIXED_NAME_BOSS_EVENT2,          // "BossEvent2"
    FIXED_NAME_CLEAR_CAM_2P,         // "CLEAR_CAM_2P"
    FIXED_NAME_CLEAR_CAM_2P_G,       // "CLEAR_CAM_2P_G"
    FIXED_NAME_EN27_00,              // "en27_00"
    FIXED_NAME_EN28_00,              // "en28_00"
    FIXED_NAME_START_CAM,            // "START_CAM": start camera of the act group
    FIXED_NAME_ITEM,                 // "ITEM": the item controller
    FIXED_NAME_ITEM_COMMON,          // "ITEM_COMMON"
    FIXED_NAME_ITEM_MEDAL,           // "ITEM_MEDAL"
    FIXED_NAME_ITEM_RIPO,            // "ITEM_RIPO"
    FIXED_NAME_ITEM_KEY,             // "ITEM_KEY"
    FIXED_NAME_ITEM_KEY_A,           // "ITEM_KEY_A"
    FIXED_NAME_LBACK,                // "lback": a node key
    FIXED_NAME_IDO,                  // "ido": the characters' per-frame action
    FIXED_NAME_COUNT
};

// Fills every start-up table (keys, key tables, voice-key records, canned
// sequences, constants). Calling it again recomputes the same values.
void InitStartupTables();
bool AreStartupTablesReady();

// Key of a fixed name; 0 outside 0..FIXED_NAME_COUNT - 1.
u32 GetFixedNameKey(s32 iName);
// The text of a fixed name; null outside the range.
const char* GetFixedNameText(s32 iName);

// Character keys: index 0..9 "n00".."n09" (human forms of characters 0..9),
// 10..19 "g00".."g09" (their transformed forms).
constexpr s32 CHARA_KEY_COUNT = 20;
const u32* GetCharaKeyTable();

// Enemy kind keys of the medal book, one list per medal in medal order.
constexpr s32 MEDAL_COUNT = 30;
constexpr s32 MEDAL_ENEMY_KEY_COUNT = 87;
// The keys of medal m's list and their number (*piCount); null and 0
// outside 0..29.
const u32* GetMedalEnemyKeys(s32 iMedal, s32* piCount);

// Status effects by effect number 0..9; entry 9 is the empty text (key 0).
constexpr s32 STATUS_EFFECT_COUNT = 10;
const u32* GetStatusEffectKeys();

// Dropped-item kinds 0..2, two model keys each (0: no model).
constexpr s32 ITEM_MODEL_KIND_COUNT = 3;
struct ItemModelKeyPair {
    u32 auKey[2];
};
const ItemModelKeyPair* GetItemModelKeys();

// "demo_clear_single", "demo_clear_double", "demo_clear_double_g".
constexpr s32 CLEAR_DEMO_KEY_COUNT = 3;
const u32* GetClearDemoKeys();
bool IsClearDemoKey(u32 uKey);  // false for key 0

// Help lines of the configuration screen, fetched in this order with
// GetHelpText(label, occurrence).
constexpr s32 CONFIG_HELP_COUNT = 8;
struct ConfigHelpRow {
    const char* pszLabel;
    s32 iOccurrence;
};
const ConfigHelpRow* GetConfigHelpList();

// Key tables of the over-character markers: rows of {age in frame units,
// value}, keys ascending.
struct MarkerKeyRow {
    f32 fKey;
    Vector2 vValue;
};
constexpr s32 MARKER_KEY_TABLE_A_COUNT = 3;
constexpr s32 MARKER_KEY_TABLE_B_COUNT = 6;
const MarkerKeyRow* GetMarkerKeyTableA();
const MarkerKeyRow* GetMarkerKeyTableB();

// Value of a key table at age fAge: the last row whose key is at most the
// age, interpolated linearly towards the next row; from the last row's key
// on, the last row's value. An age before the first key (or NaN) gives the
// first row's value; a null table or a count below 1 gives (0, 0).
Vector2 LookupMarkerKeyTable(const MarkerKeyRow* pRows, s32 iCount, f32 fAge);

// Centre of the mini-map's screen rectangle (812, 0, 149 x 149): (886.5, 74.5).
Vector2 GetMiniMapCentre();
