// Downloadable contents (see dlc_contents.h).
#include "data/dlc_contents.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "data/boot_groups.h"
#include "data/data_links.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "system/ccatasset.h"
#include "system/cfileio.h"
#include "system/ctask.h"
#include "system/name_hash.h"

namespace {

constexpr const char* kAddTextGroup = "DLCADDTEXT";
constexpr s32 kMsgBoxWait = 4;

// Entries at iCount and above are leftovers: clearing the list resets the count and leaves the
// bytes, so readers must stay below iCount.
struct DlcItemList {
    DlcItemEntry aEntries[DLC_ITEM_MAX];
    s32 iCount = 0;
};
DlcItemList s_items;
// The path of the content file being read: the loader reads it until the
// request ends (one content task runs at a time).
char s_szContentPath[512];

// Steps of DlcLoadTask.
enum DlcLoadStep : s32 {
    // The steps from KEY to NEXT repeat for each content number; the two ARCHIVE steps then repeat
    // for each "DLCADDTEXT" entry.
    DLC_STEP_START = 0,
    DLC_STEP_KEY = 1,
    DLC_STEP_LIST = 2,
    DLC_STEP_LIST_WAIT = 3,
    DLC_STEP_INFO = 4,
    DLC_STEP_INFO_WAIT = 5,
    DLC_STEP_NEXT = 6,
    DLC_STEP_ARCHIVE = 8,
    DLC_STEP_ARCHIVE_WAIT = 9,
};

// The user area of DlcLoadTask.
struct DlcLoadState {
    s32 iContent;
    s32 iIndex;
    s32 iCount;
    // The load request gets this field's address and reports the size through it, so the state has
    // to stay in the task's user area while a load is running.
    s32 iSize;
    char szKey[DLC_KEY_BYTES];
};
// The state is built in place inside the user area, so a field added here must still fit.
static_assert(sizeof(DlcLoadState) <= TASK_USER_AREA_SIZE);

DlcLoadState* LoadState(CTask* pTask)
{
    // At DLC_STEP_START no state has been built in the area yet; DlcLoadTask replaces the pointer
    // there before using it.
    return std::launder(static_cast<DlcLoadState*>(pTask->GetUserArea()));
}

std::string ContentFile(const char* pszKey, const char* pszExtension)
{
    // Key "KESTRAVOLUMIAN0A" with ".fnm" gives "KESTRAVOLUMIAN0A/KESTRAVOLUMIAN0A.fnm" below the
    // content folder.
    return std::string(GetFnameDlcFolder()) + pszKey + "/" + pszKey + pszExtension;
}

// Asks for the content file into the registry's read buffer; false when the
// file is absent or cannot be requested.
bool RequestContentFile(CTask* pTask, const std::string& sPath, DlcLoadState* pState)
{
    // The comparison leaves room for the terminating zero: a path of 511 characters fits, one of
    // 512 is refused.
    if (sPath.size() >= sizeof(s_szContentPath) || !CFileIO::Exists(sPath.c_str())) {
        return false;
    }
    // The callers pass a temporary string that is gone once this call returns, while the load goes
    // on in later frames, hence the static copy.
    std::memcpy(s_szContentPath, sPath.c_str(), sPath.size() + 1);
    s32 iCapacity = 0;
    void* pBuffer = GetFnameReadBuffer(&iCapacity);
    if (pBuffer == nullptr) {
        return false;
    }
    // Cleared first so that a load which reports nothing leaves 0, not the size of the file before
    // it.
    pState->iSize = 0;
    return RequestFileLoad(pTask, s_szContentPath, pBuffer, iCapacity, &pState->iSize);
}

ByteView LoadedContentFile(const DlcLoadState* pState)
{
    s32 iCapacity = 0;
    void* pBuffer = GetFnameReadBuffer(&iCapacity);
    // A size outside 1..capacity becomes 0, so the parsers get an empty view and not stale bytes
    // of the buffer.
    const s32 iSize = pState->iSize > 0 && pState->iSize <= iCapacity ? pState->iSize : 0;
    return ByteView(pBuffer, static_cast<size_t>(iSize));
}

// A field of uWidth bytes as a terminated text of at most uMax - 1 bytes.
void CopyField(const u8* pField, u32 uWidth, char* pszOut, size_t uMax)
{
    size_t uLength = 0;
    // Ends at the field's width, the room of the output or the first zero, whichever comes first:
    // a 300-byte field without a zero gives 255 bytes in a 256-byte buffer. uMax must be at least
    // 1, since the terminator is written in any case.
    while (uLength < uWidth && uLength + 1 < uMax && pField[uLength] != 0) {
        ++uLength;
    }
    std::memcpy(pszOut, pField, uLength);
    pszOut[uLength] = '\0';
}

SystemData& System()
{
    return *GetSystemData();
}

// The announced count as stored, held to the list's room.
u32 AnnouncedCount()
{
    const u32 uCount = System().uAnnouncedCount;
    return uCount <= static_cast<u32>(ANNOUNCED_CONTENT_MAX) ? uCount : static_cast<u32>(ANNOUNCED_CONTENT_MAX);
}

// Hands every raw file of that name, in order, to take(data, size).
template <class Take>
void ForEachRawFile(CatAssetInfo* pPack, const char* pszName, Take take)
{
    // Files may share a name, so they are asked for by running number until the first null.
    for (s32 n = 0;; ++n) {
        s32 iSize = 0;
        const void* pData = CatFindData(pPack, pszName, n, &iSize);
        if (pData == nullptr) {
            return;
        }
        take(pData, iSize > 0 ? iSize : 0);
    }
}

void FinishArchive(CatAssetInfo* pPack)
{
    // Objects are created first, then the raw files are read from the pack. The release comes last
    // because the data pointers were found in this pack, and the next archive is loaded through
    // the same GetDlcDevelopPack.
    CatCreateObjects(pPack);
    ForEachRawFile(pPack, "ADDTEXT", [](const void* p, s32 i) { AddGameTextEntry(TEXT_KIND_BUKI, p, i); });
    ForEachRawFile(pPack, "ADDTEXT2", [](const void* p, s32 i) { AddGameTextEntry(TEXT_KIND_ARMSINFO, p, i); });
    ForEachRawFile(pPack, "EQUIP_COS",
                   [](const void* p, s32 i) { AppendContentCostumes(p, static_cast<size_t>(i)); });
    CatReleasePack(pPack, 0);
}

}  // namespace

bool MakeDlcKey(s32 iNumber, char* pszOut)
{
    if (pszOut == nullptr || iNumber < 0 || iNumber >= DLC_CONTENT_COUNT) {
        return false;
    }
    // Number 10 ends in "0A" and 31 in "1F"; 14 letters, two digits and the terminator take 17 of
    // the 20 bytes.
    std::snprintf(pszOut, DLC_KEY_BYTES, DLC_KEY_FORMAT, static_cast<unsigned>(iNumber));
    return true;
}

s32 AddDlcItem(const char* pszKey, const char* pszText)
{
    if (s_items.iCount >= DLC_ITEM_MAX) {
        return 0;
    }
    DlcItemEntry& rEntry = s_items.aEntries[s_items.iCount];
    const char* pszSafeText = pszText != nullptr ? pszText : "";
    const char* pszSafeKey = pszKey != nullptr ? pszKey : "";
    std::snprintf(rEntry.szText, sizeof(rEntry.szText), "%s", pszSafeText);
    std::snprintf(rEntry.szKey, sizeof(rEntry.szKey), "%s", pszSafeKey);
    // The hash is taken from the stored key, so a key cut to the 19 characters that fit is hashed
    // as cut. Items of one content share this value.
    rEntry.uKey = CalcNameHash(rEntry.szKey);
    return ++s_items.iCount;
}

void ClearContentItems()
{
    s_items.iCount = 0;
}

s32 GetDlcItemCount()
{
    return s_items.iCount;
}

const DlcItemEntry* GetDlcItem(s32 iIndex)
{
    return iIndex >= 0 && iIndex < s_items.iCount ? &s_items.aEntries[iIndex] : nullptr;
}

const char* NextContentNotice()
{
    const s32 iCount = s_items.iCount >= 0 && s_items.iCount <= DLC_ITEM_MAX ? s_items.iCount : 0;
    for (s32 i = 0; i < iCount; ++i) {
        const DlcItemEntry& rEntry = s_items.aEntries[i];
        // The mark belongs to the content, not to the item: once the first text of a content is
        // returned and its key stored, its further texts are passed over.
        if (!IsContentAnnounced(rEntry.uKey)) {
            MarkContentAnnounced(rEntry.uKey);
            // This points into the item list, so the text may change once the list is cleared and
            // filled again.
            return rEntry.szText;
        }
    }
    return nullptr;
}

bool IsContentAnnounced(u32 uKey)
{
    // Key 0 counts as announced, so it gives no notice and is not stored; IsContentItemListed
    // answers false for it.
    if (uKey == 0) {
        return true;
    }
    const u32 uCount = AnnouncedCount();
    for (u32 i = 0; i < uCount; ++i) {
        if (System().auAnnounced[i] == uKey) {
            return true;
        }
    }
    return false;
}

void MarkContentAnnounced(u32 uKey)
{
    if (uKey == 0 || IsContentAnnounced(uKey)) {
        return;
    }
    const u32 uCount = AnnouncedCount();
    if (uCount >= static_cast<u32>(ANNOUNCED_CONTENT_MAX)) {
        return;
    }
    // The count was held to the list's room and tested against it above, so this index is inside
    // the array; the raw stored count would not guarantee that.
    System().auAnnounced[uCount] = uKey;
    System().uAnnouncedCount = uCount + 1;
}

bool IsContentItemListed(u32 uKey)
{
    if (uKey == 0) {
        return false;
    }
    for (s32 i = 0; i < s_items.iCount; ++i) {
        if (s_items.aEntries[i].uKey == uKey) {
            return true;
        }
    }
    return false;
}

// Both arrays are measured against the image before the first flag is set, which is what makes a
// refusal leave flags and items untouched.
bool ApplyDlcInfo(ByteView image, const char* pszKey)
{
    DlcInfoHead head{};
    if (!image.Read(0, &head)) {
        return false;
    }
    // A zero or negative count means no entries, and the width that goes with it is then ignored.
    const size_t uFlags = head.iFlagCount > 0 ? static_cast<size_t>(head.iFlagCount) : 0;
    const size_t uTexts = head.iTextCount > 0 ? static_cast<size_t>(head.iTextCount) : 0;
    const size_t uFlagWidth = uFlags > 0 ? head.uFlagWidth : 0;
    const size_t uTextWidth = uTexts > 0 ? head.uTextWidth : 0;
    // A width of 0 with a count above 0 would claim any number of entries in no bytes, so it is
    // refused.
    if ((uFlags > 0 && uFlagWidth == 0) || (uTexts > 0 && uTextWidth == 0) ||
        !image.HasArray(sizeof(DlcInfoHead), uFlags, uFlagWidth)) {
        return false;
    }
    // Three flag names of 32 bytes put the texts at 16 + 3 x 32 = 112. The product is formed after
    // the flag array was found to fit.
    const size_t uTextStart = sizeof(DlcInfoHead) + uFlags * uFlagWidth;
    if (!image.HasArray(uTextStart, uTexts, uTextWidth)) {
        return false;
    }
    char szField[DLC_ITEM_TEXT_BYTES];
    for (size_t i = 0; i < uFlags; ++i) {
        const u8* pField = image.Ptr(sizeof(DlcInfoHead) + i * uFlagWidth, uFlagWidth);
        CopyField(pField, static_cast<u32>(uFlagWidth), szField, sizeof(szField));
        SetFlag(szField, 1);
    }
    for (size_t i = 0; i < uTexts; ++i) {
        const u8* pField = image.Ptr(uTextStart + i * uTextWidth, uTextWidth);
        CopyField(pField, static_cast<u32>(uTextWidth), szField, sizeof(szField));
        AddDlcItem(pszKey, szField);
    }
    return true;
}

// Runs as a chain of steps: start the load task, open the wait box, wait for the result, close the
// box, mark the check as done and report to the parent. A run that finds the check already done
// goes straight to the report.
int DlcCheckTask(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case 0:
        if (IsContentChecked()) {
            pTask->SetStep(6);
            return 0;
        }
        pTask->SetStep(1);
        [[fallthrough]];
    case 1:
        // The box is opened after the child exists, so a failed creation leaves step 1 to run
        // again with no box on screen.
        if (CreateTask(pTask, nullptr, &DlcLoadTask, 0, 0, 0, 0) == nullptr) {
            return 0;  // tried again next frame
        }
        DataUi().MsgBoxSetText(GetHelpText("DLC_CHECK", 0));
        DataUi().MsgBoxOpen(kMsgBoxWait);
        pTask->SetStep(2);
        return 0;
    case 2:
        // Becomes nonzero when DlcLoadTask sets its parent's result as it ends.
        if (pTask->GetResult() == 0) {
            return 0;
        }
        pTask->ClearResult();
        DataUi().MsgBoxClose();  // the wait box has no button of its own
        pTask->SetStep(3);
        [[fallthrough]];
    case 3:
    case 4:
        // The parent hears of the end only after the box has really closed, so the two do not
        // overlap.
        if (!DataUi().MsgBoxIsClosed()) {
            return 0;
        }
        pTask->SetStep(5);
        [[fallthrough]];
    case 5:
        SetContentChecked(true);
        pTask->SetStep(6);
        [[fallthrough]];
    default:
        pTask->SetParentResult(1);
        pTask->Kill();
        return 1;
    }
}

int DlcLoadTask(CTask* pTask)
{
    DlcLoadState* pState = LoadState(pTask);
    switch (pTask->GetStep()) {
    case DLC_STEP_START:
        // Value initialization zeroes the state, so the work starts with content 0.
        pState = new (pTask->GetUserArea()) DlcLoadState{};
        pTask->SetKillFunc(&FnameLoadTaskEnd);
        pTask->SetStep(DLC_STEP_KEY);
        return 0;
    case DLC_STEP_KEY:
        // The result needs no test: iContent starts at 0, and DLC_STEP_NEXT comes back here only
        // while it is below 32.
        MakeDlcKey(pState->iContent, pState->szKey);
        pTask->SetStep(DLC_STEP_LIST);
        [[fallthrough]];
    case DLC_STEP_LIST:
        // A missing list skips just the list; the information file of the same content is still
        // tried.
        pTask->SetStep(RequestContentFile(pTask, ContentFile(pState->szKey, ".fnm"), pState) ? DLC_STEP_LIST_WAIT
                                                                                             : DLC_STEP_INFO);
        return 0;
    case DLC_STEP_LIST_WAIT:
        if (pTask->GetResult() == 0) {
            return 0;
        }
        pTask->ClearResult();
        // The view lies in the read buffer, so the buffer is released after parsing.
        ParseFnameList(LoadedContentFile(pState), pState->szKey);
        ReleaseFnameReadBuffer();
        pTask->SetStep(DLC_STEP_INFO);
        return 0;
    case DLC_STEP_INFO:
        pTask->SetStep(RequestContentFile(pTask, ContentFile(pState->szKey, ".ifo"), pState) ? DLC_STEP_INFO_WAIT
                                                                                             : DLC_STEP_NEXT);
        return 0;
    case DLC_STEP_INFO_WAIT:
        if (pTask->GetResult() == 0) {
            return 0;
        }
        pTask->ClearResult();
        ApplyDlcInfo(LoadedContentFile(pState), pState->szKey);
        ReleaseFnameReadBuffer();
        pTask->SetStep(DLC_STEP_NEXT);
        return 0;
    case DLC_STEP_NEXT:
        if (++pState->iContent < DLC_CONTENT_COUNT) {
            pTask->SetStep(DLC_STEP_KEY);
            return 0;
        }
        // Counted here because the lists read above may have added entries to this group.
        pState->iCount = CountFnameEntries(kAddTextGroup);
        pState->iIndex = 0;
        if (pState->iCount <= 0) {
            break;
        }
        pTask->SetStep(DLC_STEP_ARCHIVE);
        return 0;
    case DLC_STEP_ARCHIVE: {
        if (pState->iIndex >= pState->iCount) {
            break;
        }
        // The index moves on before the request, so an archive that cannot be requested is
        // skipped, not tried again.
        const FnameEntry* pEntry = GetFnameEntry(kAddTextGroup, pState->iIndex++);
        GameMemPool* pPool = nullptr;
        CatAssetInfo* pPack = GetDlcDevelopPack(&pPool);
        if (pEntry != nullptr && pPack != nullptr && pPool != nullptr && RequestCatLoad(pTask, pEntry, pPack, pPool)) {
            pTask->SetStep(DLC_STEP_ARCHIVE_WAIT);
        }
        return 0;
    }
    case DLC_STEP_ARCHIVE_WAIT: {
        if (pTask->GetResult() == 0) {
            return 0;
        }
        pTask->ClearResult();
        CatAssetInfo* pPack = GetDlcDevelopPack(nullptr);
        if (pPack != nullptr && CatIsLoaded(pPack)) {
            FinishArchive(pPack);
        }
        pTask->SetStep(DLC_STEP_ARCHIVE);
        return 0;
    }
    default:
        break;
    }
    // Every way out of the switch by break ends here. The result is what DlcCheckTask waits for,
    // and it is set before the task is killed.
    pTask->SetParentResult(1);
    pTask->Kill();
    return 1;
}

const char* GetBgmBankName()
{
    return "BGM";
}
