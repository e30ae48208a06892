/*
 * Passes each call of the data layer's interface straight to the save/load window or the message
 * box, keeping no state of its own.
 */
#include "ui/ui_data_links.h"

#include "ui/msgbox.h"
#include "ui/saveloadwin.h"

CUiDataLinks& GetUiDataLinks()
{
    static CUiDataLinks s_links;
    return s_links;
}

void CUiDataLinks::OpenSaveWindow(const SaveSlotEntry* pEntries, s32 iCount)
{
    GetSaveLoadWin().OpenSave(pEntries, iCount);
}

void CUiDataLinks::OpenLoadWindow(const SaveSlotEntry* pEntries, s32 iCount)
{
    GetSaveLoadWin().OpenLoad(pEntries, iCount);
}

bool CUiDataLinks::IsSaveWindowIdle() { return GetSaveLoadWin().PollIdle(); }
bool CUiDataLinks::IsSlotDecided() { return GetSaveLoadWin().IsDecided(); }
s32 CUiDataLinks::GetSlotCursor() { return GetSaveLoadWin().GetCursor(); }

void CUiDataLinks::SetSlotTexts(const SaveSlotEntry* pEntries, s32 iCount)
{
    GetSaveLoadWin().SetSlotTexts(pEntries, iCount);
}

// The leading :: is required here and in the two calls of the same pattern below: the plain name
// would find this member and recurse without end.
void CUiDataLinks::MsgBoxSetText(const char* pszText) { ::MsgBoxSetText(pszText); }
void CUiDataLinks::MsgBoxOpen(s32 iType) { ::MsgBoxOpen(iType); }
void CUiDataLinks::MsgBoxClose() { MsgBoxForceClose(); }
bool CUiDataLinks::MsgBoxIsClosed() { return ::MsgBoxIsClosed(); }
