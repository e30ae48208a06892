// Downloadable contents: up to 32 folders in the content folder, each named
// by its content key "KESTRAVOLUMIAN%02X" (content 0..31) and holding
//
//   <key>/<key>.fnm   a file-name list whose entries join the registry
//   <key>/<key>.ifo   flags to set and item texts to announce
//
// and, through the registry group "DLCADDTEXT", archives whose raw files add
// text entries ("ADDTEXT" to table 7, "ADDTEXT2" to table 14) and costume
// records ("EQUIP_COS").
//
//   DlcCheckTask   started by the title screen; once per run it opens the
//                  "DLC_CHECK" message box and runs DlcLoadTask
//   DlcLoadTask    one content number a frame, then the addition archives
//
// Information file (".ifo", little-endian):
//   +0 s32 A flag names, +4 u32 B name width, +8 s32 C item texts,
//   +12 u32 D text width, +16 A x B flag names, then C x D item texts,
//   each zero-terminated within its field.
//
// Error contract: an information file whose fields do not fit the bytes
// read is refused whole (nothing set, nothing listed); a field without a
// terminator ends at its width; an item text is cut to 255 bytes. Item
// texts beyond the 100th are dropped. A content list entry whose path is
// absolute or climbs out with ".." is refused by the registry. None of
// these stops the content check.
//
// The announced contents are kept in the system data (saved with the system
// file); a count read from a save outside 0..200 is taken as 200 at most.
// Everything runs on the task update thread; no lock.
#pragma once

#include <cstddef>

#include "base/byte_view.h"
#include "base/types.h"

class CTask;

constexpr s32 DLC_CONTENT_COUNT = 32;
constexpr s32 DLC_KEY_BYTES = 20;
constexpr s32 DLC_ITEM_MAX = 100;
constexpr s32 DLC_ITEM_TEXT_BYTES = 256;
constexpr const char* DLC_KEY_FORMAT = "KESTRAVOLUMIAN%02X";

struct DlcInfoHead {
    s32 iFlagCount;   // +0  A
    u32 uFlagWidth;   // +4  B
    s32 iTextCount;   // +8  C
    u32 uTextWidth;   // +12 D
};
static_assert(sizeof(DlcInfoHead) == 16);

struct DlcItemEntry {
    char szText[DLC_ITEM_TEXT_BYTES];  // the notice text
    char szKey[DLC_KEY_BYTES];         // the content key
    u32 uKey;                          // CalcNameHash of the content key
};

// The key of content iNumber into pszOut (at least DLC_KEY_BYTES); false
// outside 0..31.
bool MakeDlcKey(s32 iNumber, char* pszOut);

// The item list.
s32 AddDlcItem(const char* pszKey, const char* pszText);  // the new count; 0 when full
void ClearContentItems();
s32 GetDlcItemCount();
const DlcItemEntry* GetDlcItem(s32 iIndex);  // null outside the list

// The text of the first item whose content is not yet announced (marking it
// announced), or null when every listed content is announced.
const char* NextContentNotice();
bool IsContentAnnounced(u32 uKey);
void MarkContentAnnounced(u32 uKey);
bool IsContentItemListed(u32 uKey);

// Applies one information file of content pszKey: its flags are set, its
// item texts listed. False (nothing applied) for a damaged file.
bool ApplyDlcInfo(ByteView image, const char* pszKey);

int DlcCheckTask(CTask* pTask);
int DlcLoadTask(CTask* pTask);

// The music bank name "BGM".
const char* GetBgmBankName();
