// What the data layer's save machine and contents check reach of the user
// interface: the save/load window and the message box, behind the data
// layer's CDataUiLinks. The composition root registers GetUiDataLinks() with
// SetDataUiLinks at start-up. The layers above call the box and the window
// plainly.
#pragma once

#include "data/data_links.h"

class CUiDataLinks : public CDataUiLinks {
public:
    void OpenSaveWindow(const SaveSlotEntry* pEntries, s32 iCount) override;
    void OpenLoadWindow(const SaveSlotEntry* pEntries, s32 iCount) override;
    bool IsSaveWindowIdle() override;
    bool IsSlotDecided() override;
    s32 GetSlotCursor() override;
    void SetSlotTexts(const SaveSlotEntry* pEntries, s32 iCount) override;
    void MsgBoxSetText(const char* pszText) override;
    void MsgBoxOpen(s32 iType) override;
    void MsgBoxClose() override;
    bool MsgBoxIsClosed() override;
};

CUiDataLinks& GetUiDataLinks();
