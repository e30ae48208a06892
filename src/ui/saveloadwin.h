// The save/load window: the one screen on which the player picks a save
// slot (save: any of 50 slots, with a confirmation before overwriting; load:
// only used slots) or deletes a save. A global object (GetSaveLoadWin) built
// from the common package, stepped from CCommonUi::Calc and drawn by the
// system task's last draw pass, on top of the running screen.
//
// The save machine fills it with one record per slot (SaveSlotEntry), opens
// it with OpenSave or OpenLoad, calls PollIdle each frame until it is true,
// then reads IsDecided and GetCursor. Deleting goes through the save machine
// (DeleteSaveSlot, RefreshSlotList), which hands the rebuilt records back
// through SetSlotTexts.
//
// States: 6 idle -> open -> 0 starting -> 1 appearing -> 2 choosing <-> 3
// confirming overwrite or load / 4 confirming delete (message box) -> 5
// disappearing -> 6. Cursor and first visible row survive between openings.
//
// Outside input: record counts are clamped to 50 and every text is copied
// bounded and terminated.
#pragma once

#include "base/types.h"
#include "data/save_machine.h"
#include "ui/common_widgets.h"
#include "ui/common_windows.h"

struct CatAssetInfo;

constexpr s32 SAVE_VISIBLE_ROWS = 10;
constexpr s32 SAVE_LABEL_BYTES = 256;
constexpr s32 SAVE_DESCRIPTION_BYTES = 512;
constexpr u32 SAVE_DELETE_KEY = 0x800;
constexpr f32 SAVE_LIST_RAISE = 85.0f;
// The scroll bar's length, centred on the list's scroll anchor (raised with the list).
constexpr f32 SAVE_SCROLL_LENGTH = 254.0f;

enum : s32 {
    SAVEWIN_STARTING = 0,
    SAVEWIN_APPEARING = 1,
    SAVEWIN_CHOOSING = 2,
    SAVEWIN_CONFIRMING = 3,
    SAVEWIN_DELETING = 4,
    SAVEWIN_CLOSING = 5,
    SAVEWIN_IDLE = 6,
};
enum : s32 { SAVEWIN_MODE_SAVE = 0, SAVEWIN_MODE_LOAD = 1 };

// The window's copy of one slot.
struct SaveLoadRecord {
    char szLabel[SAVE_LABEL_BYTES];               // "FILE 01    2015/01/31"
    char szDescription[SAVE_DESCRIPTION_BYTES];
    u8 uUsed;
};

class SaveLoadWin {
public:
    SaveLoadWin();

    void Init();
    void Build(const CatAssetInfo* pPack);
    void Release();
    // Only while idle; false otherwise (nothing changes).
    bool OpenSave(const SaveSlotEntry* pRecords, s32 n);
    bool OpenLoad(const SaveSlotEntry* pRecords, s32 n);
    // True once idle, with the mouse switches turned back off.
    bool PollIdle();
    void SetSlotTexts(const SaveSlotEntry* pRecords, s32 n);
    void SetDim(bool bOn) { m_bDim = bOn ? 1 : 0; }
    void Step();
    void Draw();

    s32 GetState() const { return m_iState; }
    s32 GetMode() const { return m_iMode; }
    bool IsDecided() const { return m_bDecided != 0; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetFirstRow() const { return m_iFirstRow; }
    s32 GetCount() const { return m_iCount; }
    bool GetDim() const { return m_bDim != 0; }
    const SaveLoadRecord& GetRecord(s32 i) const { return m_aRecord[i >= 0 && i < SAVE_SLOT_COUNT ? i : 0]; }
    CCommonWinTypeB& GetFrame() { return m_frame; }
    CSlideBUi& GetScrollBar() { return m_scroll; }

private:
    // The state handlers, one per state 0..6.
    void Starting();
    void Appearing();
    void Choosing();
    void Confirming();
    void Deleting();
    void Closing();
    void Idle() {}

    bool Open(const SaveSlotEntry* pRecords, s32 n, s32 iMode);
    void Close();
    void DecideSlot();
    // Cursor moved: the slot's description from the save machine, and the sound.
    void CursorMoved();
    // The frame's text for the cursor's slot.
    const char* PanelText() const;
    void ClearRecords();
    void PlaceScrollBar();

    CCommonWinTypeB m_frame;
    CSlideBUi m_scroll;
    s32 m_iState;
    s32 m_iMode;
    CSaveLoad* m_pList;
    u8 m_bDecided;
    s32 m_iCursor;
    s32 m_iFirstRow;
    s32 m_iCount;
    SaveLoadRecord m_aRecord[SAVE_SLOT_COUNT];
    u8 m_bDim;
};

SaveLoadWin& GetSaveLoadWin();
