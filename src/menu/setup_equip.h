// The data behind the setup menu's equipment screen: a working copy of the
// ten character records, the per-character choice lists (weapons, hairs,
// costumes, accessories, skills), the list cursor and its visible window, the
// equipping rules (equip, swap, remove, the "ACCE009" rule), the current and
// preview status of both forms and the write-back into the game data.
//
// No drawing here; the screen reads the lists, cursor and status records.
// Every list has at least one entry (the empty entry: key 0, skill -1) and is
// filled only up to its capacity, whatever the tables hold.
#pragma once

#include "data/chara_status.h"
#include "data/game_data.h"
#include "base/types.h"

constexpr s32 SETUP_CHARA_COUNT = 10;
constexpr s32 SETUP_WORK_WORDS = 23;   // the first 92 bytes of a character record
constexpr s32 SETUP_FORM_WORDS = 11;   // one form's value array
constexpr s32 SETUP_WEAPON_CAPACITY = 40;
constexpr s32 SETUP_COSTUME_CAPACITY = 40;
constexpr s32 SETUP_HAIR_CAPACITY = 8;
constexpr s32 SETUP_SKILL_CAPACITY = 8;
constexpr s32 SETUP_ACCESSORY_CAPACITY = 136;
constexpr s32 SETUP_EQUIP_SLOTS = 11;  // equipment page slots 0..10
constexpr s32 SETUP_SKILL_SLOTS = 6;   // skills page slots 0..5
constexpr s32 SETUP_ROWS_SIDE_A = 4;
constexpr s32 SETUP_ROWS_SIDE_B = 3;
constexpr s32 SETUP_LEVEL_DIGIT_BASE = 80;  // texture entry of digit 0

// Words of a working record (form B adds SETUP_FORM_WORDS).
enum SetupWord : s32 {
    SW_LEVEL = 0,
    SW_EXP = 1,
    SW_WEAPON = 2,
    SW_COSTUME = 3,
    SW_HAIR = 4,
    SW_ACCESSORY = 5,  // 5, 6, 7
    SW_SKILL = 8,      // 8, 9, 10
};

// Cursor and visible window of an open list.
struct SetupListCursor {
    s32 iCursor = 0;
    s32 iTop = 0;
    s32 iBottom = SETUP_ROWS_SIDE_B;
};

// Rows a side shows: 4 on side A, 3 on side B.
s32 SetupRowsOfSide(bool bSideB);
// One step (-1 up, +1 down) with wrap-around.
void MoveSetupListCursor(SetupListCursor* pCursor, s32 iDelta, s32 iCount, s32 iRows);
// Cursor straight onto entry iEntry (a hovered row): the window follows.
void SetSetupListCursor(SetupListCursor* pCursor, s32 iEntry, s32 iCount, s32 iRows);
// Cursor on entry iFound (-1: none): top = that index or count - rows.
void PlaceSetupListCursor(SetupListCursor* pCursor, s32 iFound, s32 iCount, s32 iRows);

class CSetupEquipState {
public:
    // Copies the first 92 bytes of each character record into the working
    // records and starts on character iChara (clamped to 0..9).
    void Open(s32 iChara, bool bInStage);
    void SetChara(s32 iChara);
    s32 GetChara() const { return m_iChara; }
    bool IsInStage() const { return m_bInStage != 0; }

    // Lists of the current character, current values and status, the
    // hair rule of characters 8 and 9 and the level digits.
    void RebuildLists();

    // Equipment page slot 0..10, entry of that slot's list under the cursor.
    void EquipItem(s32 iSlot, s32 iEntry);
    // Skills page slot 0..5.
    void EquipSkill(s32 iSlot, s32 iEntry);
    // Remove button: accessory and skill slots empty; false (nothing done)
    // for weapon, hair and costume.
    bool RemoveSlot(bool bEquipPage, s32 iSlot);
    // Clears "SET_ACCE009" once no working record wears "ACCE009"; answers
    // the flag's value.
    s32 UpdateAcce009Flag();
    // Preview arrays and status with the entry under the cursor substituted.
    void UpdatePreview(s32 iSlot, s32 iEntry);

    // Visible rows of the open list (0 when closed); *pbMore: the list has
    // more entries than its side shows.
    s32 GetVisibleRows(bool bEquipPage, s32 iSlot, bool bOpen, bool* pbMore) const;
    // The slot's list: entry count (>= 1) and entry i (as a word; 0 / -1
    // outside the list).
    s32 GetListCount(bool bEquipPage, s32 iSlot) const;
    s32 GetListEntry(bool bEquipPage, s32 iSlot, s32 iEntry) const;
    // The working record's word for the slot.
    s32 GetSlotValue(bool bEquipPage, s32 iSlot) const;
    // Cursor on the worn entry of the slot (after a decide or character change).
    void PlaceCursorOnWorn(bool bEquipPage, s32 iSlot, SetupListCursor* pCursor) const;

    // Outside stages, the working records go back into the game data.
    void WriteBack() const;

    // Level digit texture entries of form 0 (A) or 1 (B): "01" while the
    // "ACCE009" rule holds.
    void GetLevelDigits(s32 iForm, s32* piOnes, s32* piTens) const;

    // Achievement 11 once every accessory is owned.
    static void CheckAccessoryCollection();

    s32 GetWord(s32 iChara, s32 iWord) const;
    void SetWord(s32 iChara, s32 iWord, s32 iValue);
    const s32* GetValues(s32 iForm) const { return m_aaiCurrent[iForm & 1]; }
    const s32* GetPreviewValues(s32 iForm) const { return m_aaiPreview[iForm & 1]; }
    const StatusPreview& GetStatus(s32 iForm) const { return m_aStatus[iForm & 1]; }
    const StatusPreview& GetPreviewStatus(s32 iForm) const { return m_aPreviewStatus[iForm & 1]; }
    u32 GetFormKey(s32 iForm) const { return m_auFormKey[iForm & 1]; }

private:
    void RefreshCurrent();
    static StatusPreview Calc(u32 uFormKey, const s32* piValues);
    const s32* ListOf(bool bEquipPage, s32 iSlot, s32* piCount) const;

    s32 m_iChara = 0;
    u8 m_bInStage = 0;
    u32 m_auFormKey[2] = {};
    s32 m_aaiWork[SETUP_CHARA_COUNT][SETUP_WORK_WORDS] = {};

    // Keys are stored as words so that every list reads the same way.
    s32 m_aiWeapons[SETUP_WEAPON_CAPACITY] = {};
    s32 m_nWeapons = 0;
    s32 m_aaiCostumes[2][SETUP_COSTUME_CAPACITY] = {};
    s32 m_anCostumes[2] = {};
    s32 m_aaiHairs[2][SETUP_HAIR_CAPACITY] = {};
    s32 m_anHairs[2] = {};
    s32 m_aaiSkills[2][SETUP_SKILL_CAPACITY] = {};
    s32 m_anSkills[2] = {};
    s32 m_aiAccessories[SETUP_ACCESSORY_CAPACITY] = {};
    s32 m_nAccessories = 0;

    s32 m_aaiCurrent[2][SETUP_FORM_WORDS] = {};
    s32 m_aaiPreview[2][SETUP_FORM_WORDS] = {};
    StatusPreview m_aStatus[2] = {};
    StatusPreview m_aPreviewStatus[2] = {};
};
