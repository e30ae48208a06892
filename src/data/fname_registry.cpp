// The file-name registry: list parsing, the boot list task and lookups.
#include "data/fname_registry.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/data_fault.h"
#include "data/loader.h"
#include "platform/file_system.h"
#include "system/block_allocator.h"
#include "system/cmemory.h"
#include "system/cnodelist.h"
#include "system/ctask.h"
#include "system/folder_scan.h"
#include "system/name_hash.h"

namespace {

using GroupList = CNodeList<FnameGroup>;

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32. The argument is 64-bit so
// that the size products are formed without overflow.
constexpr s32 RoundUp16(s64 iBytes)
{
    return static_cast<s32>((iBytes + 15) / 16 * 16);
}

constexpr s32 kGroupPoolBytes = RoundUp16(s64(FNAME_GROUP_MAX) * GroupList::NODE_SIZE);
constexpr s32 kEntrySlotBytes = RoundUp16(s64(FNAME_GROUP_ENTRY_MAX) * s64(sizeof(FnameEntry*)));
// Room for the group pool, the entry slots of every group and the read
// buffer at once, so that the table limits are the only limits.
constexpr s32 kHeapBytes = kGroupPoolBytes + FNAME_GROUP_MAX * kEntrySlotBytes + FNAME_READ_BUFFER_SIZE;
// Width of the path field in a list file's record, fixed there, unlike the name fields, whose
// width the file's head gives.
constexpr u32 kPathFieldBytes = 128;
constexpr size_t kHeadBytes = sizeof(FnameListHead);
constexpr size_t kFolderBytes = 256;

// What FnameLoadTask keeps in its user area.
struct FnameLoadState {
    s32 iCounter;  // list files done
    s32 iSize;     // size of the file read, from the loader
};
static_assert(sizeof(FnameLoadState) <= TASK_USER_AREA_SIZE);

enum FnameLoadStep : s32 {
    FNAME_STEP_START = 0,
    FNAME_STEP_SCAN = 1,
    FNAME_STEP_NEXT_FILE = 2,
    FNAME_STEP_WAIT_FILE = 3,
};

// Works inside s_pHeapBuffer and supplies the group list's nodes, each group's slot array and the
// read buffer.
BlockHeap s_heap;
void* s_pHeapBuffer = nullptr;
GroupList s_groups;
// Records are handed out in order and not given back one by one. Groups hold pointers into this
// array, so a record must stay where it is until TermFnameRegistry.
FnameEntry s_aEntry[FNAME_ENTRY_MAX];
s32 s_iEntryUsed = 0;
void* s_pReadBuffer = nullptr;
char s_szDataFolder[kFolderBytes] = ".";       // the program's defaults until set
char s_szDlcFolder[kFolderBytes] = "./dlc/";

// Up to L bytes of a name field, cut at its terminator and at 31 characters.
void CopyText(char (&rDest)[FNAME_TEXT_BYTES], const u8* pField, s32 iWidth)
{
    // The field width bounds the read, so a name that fills its field without a terminator does
    // not run into the next field.
    const size_t uMax = static_cast<size_t>(iWidth < FNAME_TEXT_BYTES ? iWidth : FNAME_TEXT_BYTES - 1);
    const size_t uLength = ::strnlen(reinterpret_cast<const char*>(pField), uMax);
    std::memcpy(rDest, pField, uLength);
    rDest[uLength] = '\0';
}

// A content path stays inside its folder: not absolute and no ".."
// component. Both separators count ("\" is turned into "/" when opened),
// except the trail byte of a two-byte character.
bool IsContainedPath(const char* pszPath, size_t uLength)
{
    if (uLength > 0 && (pszPath[0] == '/' || pszPath[0] == '\\')) {
        return false;
    }
    size_t uStart = 0;
    for (size_t i = 0; i <= uLength; ++i) {
        // A separator is assumed after the last character, so a path ending in ".." is checked
        // like one with more behind it.
        const u8 c = i < uLength ? static_cast<u8>(pszPath[i]) : '/';
        // The trail byte of a Shift-JIS character can have the value of "\"; skipping both bytes
        // keeps it from splitting a component.
        if (i < uLength && plat::IsSjisLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') {
            // In "a/../b" the component starts at 2 and the separator is at 4, so its length is 2
            // and the path is refused. A name such as "..." has length 3 and passes.
            if (i - uStart == 2 && pszPath[uStart] == '.' && pszPath[uStart + 1] == '.') {
                return false;
            }
            uStart = i + 1;
        }
    }
    return true;
}

// Folder and relative path joined into the entry; false when it would not
// fit in 127 characters or a content path leaves its folder.
bool BuildPath(FnameEntry& rEntry, const u8* pField, const char* pszContentKey)
{
    const char* pszRelative = reinterpret_cast<const char*>(pField);
    const size_t uRelative = ::strnlen(pszRelative, kPathFieldBytes);
    std::string path;
    if (pszContentKey != nullptr) {
        if (!IsContainedPath(pszRelative, uRelative)) {
            return false;
        }
        path = s_szDlcFolder;
    } else {
        // The slash is added here because SetFnameFolders stores the data folder as given, while
        // the content folder already gets its trailing one there.
        path = std::string(s_szDataFolder) + "/";
    }
    path.append(pszRelative, uRelative);
    // Uses >= because the terminator needs a byte of szPath as well.
    if (path.size() >= sizeof(rEntry.szPath)) {
        std::fprintf(stderr, "file list: %s is longer than %zu bytes and cannot be found; move the data to a shorter path\n",
                     path.c_str(), sizeof(rEntry.szPath) - 1);
        return false;
    }
    std::memcpy(rEntry.szPath, path.c_str(), path.size() + 1);
    return true;
}

FnameGroup* FindGroup(u32 uKey)
{
    for (FnameGroup& group : s_groups) {
        if (group.uKey == uKey) {
            return &group;
        }
    }
    return nullptr;
}

// A new group with fresh entry slots; null when the group list is full or
// the heap has no room.
FnameGroup* AddGroup(u32 uKey, const char* pszName)
{
    if (s_groups.GetCount() >= FNAME_GROUP_MAX) {
        return nullptr;
    }
    // Room for the largest group is taken at once, whatever the list says, so ppEntries never has
    // to grow or move.
    void* pSlots = s_heap.Alloc(kEntrySlotBytes, "FnameGroup");
    if (pSlots == nullptr) {
        return nullptr;
    }
    FnameGroup group{};
    group.uKey = uKey;
    // Copies the whole field, so pszName must point to a buffer at least that large, not to a
    // short literal.
    std::memcpy(group.szName, pszName, sizeof(group.szName));
    group.ppEntries = static_cast<FnameEntry**>(pSlots);
    if (!s_groups.Append(group)) {
        s_heap.Free(pSlots);
        return nullptr;
    }
    // The caller needs the element held by the list; the local group ends here.
    return s_groups.ListGetAt(s_groups.GetCount() - 1);
}

// The n-th entry of a group whose tags match (index *piCount when n runs
// past them: the number of matches).
const FnameEntry* WalkMatches(const FnameGroup* pGroup, const u32 (&auTag)[FNAME_TAG_COUNT], s32 n, s32* piCount)
{
    s32 iMatches = 0;
    for (s32 i = 0; pGroup != nullptr && i < pGroup->iCount; ++i) {
        const FnameEntry* pEntry = pGroup->ppEntries[i];
        bool bMatch = true;
        for (s32 t = 0; t < FNAME_TAG_COUNT; ++t) {
            // A tag key of 0 in the request matches every entry; the other tags must all agree.
            bMatch = bMatch && (auTag[t] == 0 || auTag[t] == pEntry->auTagKey[t]);
        }
        // The count rises on each match after the comparison, so n = 1 returns the second match.
        // With n = -1 nothing is returned and the walk counts all matches. *piCount is written
        // only when the walk reaches the end.
        if (bMatch && iMatches++ == n) {
            return pEntry;
        }
    }
    if (piCount) {
        *piCount = iMatches;
    }
    return nullptr;
}

void SetFolder(char (&rDest)[kFolderBytes], const char* pszFolder, bool bTrailingSlash)
{
    rDest[0] = '\0';
    if (pszFolder == nullptr) {
        return;
    }
    // Cutting at 254 characters leaves room for an added slash and the terminator in 256 bytes.
    std::string folder(pszFolder, ::strnlen(pszFolder, kFolderBytes - 2));
    if (bTrailingSlash && !folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    std::memcpy(rDest, folder.c_str(), folder.size() + 1);
}

}  // namespace

void SetFnameFolders(const char* pszDataFolder, const char* pszDlcFolder)
{
    SetFolder(s_szDataFolder, pszDataFolder, false);
    SetFolder(s_szDlcFolder, pszDlcFolder, true);
}

const char* GetFnameDataFolder()
{
    return s_szDataFolder;
}

// One plain file in the folder is enough; subfolders do not count and no file is opened. The fault
// is reported here, so the caller only has to act on the answer.
bool CheckFnameFolder()
{
    const std::string folder = std::string(s_szDataFolder) + "/Fnames/";
    std::vector<plat::FolderEntry> entries;
    if (plat::ListFolder(folder.c_str(), &entries)) {
        for (const plat::FolderEntry& e : entries) {
            if (!e.bDirectory) {
                return true;
            }
        }
    }
    ReportDataFault(folder.c_str(), DATA_FAULT_MISSING);
    return false;
}

const char* GetFnameDlcFolder()
{
    return s_szDlcFolder;
}

bool InitFnameRegistry()
{
    // Makes a repeated call start from an empty registry and gives back the earlier buffer first.
    TermFnameRegistry();
    s_pHeapBuffer = AlignedAlloc(kHeapBytes, 16, "FnameRegistry");
    if (s_pHeapBuffer == nullptr) {
        return false;
    }
    s_heap.Init(s_pHeapBuffer, kHeapBytes, 1);
    // The list's nodes lie in s_heap, so the heap has to be set up before this and must outlive
    // the list's contents.
    s_groups.SetNodePool(s_heap.Alloc(kGroupPoolBytes, "FnameGroupList"), kGroupPoolBytes);
    return true;
}

void TermFnameRegistry()
{
    // The order matters: the list lets go of its nodes before the heap is cleared, and the heap
    // before its buffer is freed. Entry and group pointers handed out earlier are no longer valid
    // after this.
    s_groups.Init();
    s_heap.Clear();
    AlignedFree(s_pHeapBuffer);
    s_pHeapBuffer = nullptr;
    s_pReadBuffer = nullptr;
    s_iEntryUsed = 0;
    std::memset(s_aEntry, 0, sizeof(s_aEntry));
}

// Reads the head, then for each group a name of L bytes, an s32 count and that many entries. The
// result is the number of entries listed from this image. Data that ends early stops the parse,
// but what was listed up to then stays registered.
s32 ParseFnameList(ByteView image, const char* pszContentKey)
{
    FnameListHead head{};
    if (s_pHeapBuffer == nullptr || !image.Read(0, &head)) {
        return 0;
    }
    const s32 L = head.iNameWidth;
    const s32 P = head.iExtraWidth;
    // Checked while still signed: a negative width would turn into a huge size_t in the offsets
    // below.
    if (L <= 0 || L > FNAME_NAME_WIDTH_MAX || P < 0) {
        return 0;
    }
    const size_t uName = static_cast<size_t>(L);
    // An entry is the tags, its name, the path, P extra bytes and the flags. With three tags, L =
    // 16 and P = 4 the path starts at 64, the flags at 196, and the entry takes 200 bytes.
    const size_t uPathAt = FNAME_TAG_COUNT * uName + uName;
    const size_t uFlagsAt = uPathAt + kPathFieldBytes + static_cast<size_t>(P);
    const size_t uEntryBytes = uFlagsAt + sizeof(u32);

    s32 iListed = 0;
    size_t uAt = kHeadBytes;
    for (s32 g = 0; g < head.iGroups; ++g) {
        s32 n = 0;
        if (!image.Has(uAt, uName) || !image.Read(uAt + uName, &n)) {
            break;
        }
        char szGroup[FNAME_TEXT_BYTES];
        CopyText(szGroup, image.Data() + uAt, L);
        uAt += uName + sizeof(s32);
        const u32 uGroupKey = CalcNameHash(szGroup);
        // A group already known from an earlier list is continued, so several lists, content lists
        // included, can add to one group.
        FnameGroup* pGroup = FindGroup(uGroupKey);
        if (pGroup == nullptr) {
            // May stay null when no group can be added. The entries are still stepped over, so
            // that uAt reaches the next group's header.
            pGroup = AddGroup(uGroupKey, szGroup);
        }

        for (s32 e = 0; e < n; ++e) {
            const u8* pField = image.Ptr(uAt, uEntryBytes);
            // Full records end the whole parse, since no later group could add an entry either.
            if (pField == nullptr || s_iEntryUsed >= FNAME_ENTRY_MAX) {
                return iListed;
            }
            uAt += uEntryBytes;
            u32 uFlags = 0;
            // Copied out bytewise because the widths from the file can put the flags at an
            // unaligned address.
            std::memcpy(&uFlags, pField + uFlagsAt, sizeof(uFlags));
            uFlags &= ~FNAME_FLAG_IGNORED;

            FnameEntry entry{};
            for (s32 t = 0; t < FNAME_TAG_COUNT; ++t) {
                CopyText(entry.aszTag[t], pField + static_cast<size_t>(t) * uName, L);
            }
            entry.uFlags = uFlags;
            if (uFlags & FNAME_FLAG_SKIP) {
                s_aEntry[s_iEntryUsed++] = entry;  // takes its record, never listed
                continue;
            }
            // BuildPath comes last because it writes into the entry and may print a message. An
            // entry refused here uses up no record, as s_iEntryUsed advances only further down.
            if (pGroup == nullptr || pGroup->iCount >= FNAME_GROUP_ENTRY_MAX ||
                !BuildPath(entry, pField + uPathAt, pszContentKey)) {
                continue;
            }
            if (pszContentKey != nullptr) {
                const size_t uKey = ::strnlen(pszContentKey, FNAME_CONTENT_KEY_BYTES - 1);
                // The entry starts zeroed and at most one byte less than the limit is copied, so
                // the key stays terminated.
                std::memcpy(entry.szContentKey, pszContentKey, uKey);
            }
            char szName[FNAME_TEXT_BYTES];
            CopyText(szName, pField + FNAME_TAG_COUNT * uName, L);
            entry.uNameKey = CalcNameHash(szName);
            for (s32 t = 0; t < FNAME_TAG_COUNT; ++t) {
                // Hashed from the cut text, the same form that is kept in aszTag.
                entry.auTagKey[t] = CalcNameHash(entry.aszTag[t]);
            }
            FnameEntry* pRecord = &s_aEntry[s_iEntryUsed++];
            *pRecord = entry;
            // Entries keep the order in which lists were parsed, which is the order that n and i
            // count in the lookups.
            pGroup->ppEntries[pGroup->iCount++] = pRecord;
            ++iListed;
        }
    }
    return iListed;
}

void* GetFnameReadBuffer(s32* piSize)
{
    // Allocated on first use and kept, so repeated calls give the same buffer until it is
    // released.
    if (s_pReadBuffer == nullptr) {
        s_pReadBuffer = s_heap.Alloc(FNAME_READ_BUFFER_SIZE, "FnameReadBuffer");
    }
    if (piSize) {
        *piSize = s_pReadBuffer ? FNAME_READ_BUFFER_SIZE : 0;
    }
    return s_pReadBuffer;
}

void ReleaseFnameReadBuffer()
{
    s_heap.Free(s_pReadBuffer);
    s_pReadBuffer = nullptr;
}

// Set as the kill function in the first step, which returns the read buffer to s_heap when the
// load is over.
int FnameLoadTaskEnd(CTask*)
{
    ReleaseFnameReadBuffer();
    return 0;
}

// Loads each list in the Fnames folder, one after another. It starts a folder scan as a child and
// waits for its result, then alternates between requesting a file and parsing it once the loader
// has answered. InitFnameRegistry must have run, since the read buffer comes from its heap.
int FnameLoadTask(CTask* pTask)
{
    // The state is built in the user area by the first step; later frames only find it again here.
    // In the first step this pointer is replaced before use.
    FnameLoadState* pState = std::launder(static_cast<FnameLoadState*>(pTask->GetUserArea()));
    // Still null in the first step, which allocates the buffer but does not use this copy.
    void* pBuffer = s_pReadBuffer;
    switch (pTask->GetStep()) {
    case FNAME_STEP_START: {
        pState = new (pTask->GetUserArea()) FnameLoadState{};
        pTask->SetKillFunc(FnameLoadTaskEnd);
        const std::string folder = std::string(s_szDataFolder) + "/Fnames/";
        if (!SetScanFolder(folder.c_str()) || GetFnameReadBuffer() == nullptr) {
            ReportDataFault(folder.c_str(), DATA_FAULT_MISSING);
            // The same word as after a finished load, so the parent stops waiting either way; the
            // fault report is what tells them apart.
            pTask->SetParentResult(1);  // nothing can be read
            pTask->Kill();
            return 0;
        }
        if (CreateTask(pTask, nullptr, ScanFolderTask, 0, 0, 0, 0) == nullptr) {
            return 0;  // tried again next frame
        }
        pTask->SetStep(FNAME_STEP_SCAN);
        return 0;
    }
    case FNAME_STEP_SCAN:
    case FNAME_STEP_WAIT_FILE:
        if (pTask->GetResult() == 0) {
            return 0;
        }
        // Otherwise the wait for the next file would end at once on this old result.
        pTask->ClearResult();
        if (pTask->GetStep() == FNAME_STEP_WAIT_FILE) {
            ++pState->iCounter;
            // A size that is not positive or is beyond the buffer becomes 0. The empty view then
            // has no head to read, the parse answers 0 and the file is reported as damaged.
            const s32 iSize = pState->iSize > 0 && pState->iSize <= FNAME_READ_BUFFER_SIZE ? pState->iSize : 0;
            if (ParseFnameList(ByteView(pBuffer, static_cast<size_t>(iSize)), nullptr) <= 0) {
                // The counter has already moved on, hence the - 1 for the file just parsed.
                // Loading goes on with the next file.
                ReportDataFault(GetScanEntry(pState->iCounter - 1), DATA_FAULT_DAMAGED);
            }
        }
        // The next file is asked for in the same frame.
        pTask->SetStep(FNAME_STEP_NEXT_FILE);
        [[fallthrough]];
    case FNAME_STEP_NEXT_FILE:
        if (pState->iCounter < GetScanCount()) {
            std::memset(pBuffer, 0, FNAME_READ_BUFFER_SIZE);
            // Reset before the request, so that a size left from the previous file is not taken
            // for this one.
            pState->iSize = 0;
            // When the request is not accepted the step stays as it is and the same file is asked
            // for again on the next run. The size is written into the task's user area, which
            // lasts across frames, unlike a local.
            if (RequestFileLoad(pTask, GetScanEntry(pState->iCounter), pBuffer, FNAME_READ_BUFFER_SIZE,
                                &pState->iSize)) {
                pTask->SetStep(FNAME_STEP_WAIT_FILE);
            }
            return 0;
        }
        // Reached with no files when the scan found none; the parent still gets its result.
        if (GetScanCount() <= 0) {
            ReportDataFault((std::string(s_szDataFolder) + "/Fnames/").c_str(), DATA_FAULT_MISSING);
        }
        pTask->SetParentResult(1);
        pTask->Kill();
        return 0;
    default:
        return 0;
    }
}

const FnameEntry* FindFilePath(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3,
                               s32 n)
{
    if (pszGroup == nullptr) {
        return nullptr;
    }
    return FindFilePathByKey(CalcNameHash(pszGroup), CalcNameHash(pszTag1), CalcNameHash(pszTag2),
                             CalcNameHash(pszTag3), n);
}

const FnameEntry* FindFilePathByKey(u32 uGroupKey, u32 uTag1, u32 uTag2, u32 uTag3, s32 n)
{
    // Keeps -1, the counting mode of WalkMatches, from being used as an index.
    if (n < 0) {
        return nullptr;
    }
    return WalkMatches(FindGroup(uGroupKey), {uTag1, uTag2, uTag3}, n, nullptr);
}

s32 CountFnameEntries(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3)
{
    if (pszGroup == nullptr) {
        return 0;
    }
    return CountFnameEntriesByKey(CalcNameHash(pszGroup), CalcNameHash(pszTag1), CalcNameHash(pszTag2),
                                  CalcNameHash(pszTag3));
}

s32 CountFnameEntriesByKey(u32 uGroupKey, u32 uTag1, u32 uTag2, u32 uTag3)
{
    s32 iCount = 0;
    // Index -1 matches no position, so the walk runs to the end and fills the count; an unknown
    // group gives 0.
    WalkMatches(FindGroup(uGroupKey), {uTag1, uTag2, uTag3}, -1, &iCount);
    return iCount;
}

const FnameEntry* GetFnameEntry(const char* pszGroup, s32 i)
{
    return pszGroup != nullptr ? GetFnameEntryByKey(CalcNameHash(pszGroup), i) : nullptr;
}

const FnameEntry* GetFnameEntryByKey(u32 uGroupKey, s32 i)
{
    const FnameGroup* pGroup = FindGroup(uGroupKey);
    // Counts through the group without regard to tags. Skipped and refused entries are not in
    // ppEntries, so they have no index here.
    return pGroup != nullptr && i >= 0 && i < pGroup->iCount ? pGroup->ppEntries[i] : nullptr;
}

// Answers the list's own element, so the pointer holds only until TermFnameRegistry.
const FnameGroup* FindFnameGroup(u32 uGroupKey)
{
    return FindGroup(uGroupKey);
}

s32 GetFnameGroupCount()
{
    return s_groups.GetCount();
}

s32 GetFnameEntryRecordsUsed()
{
    // Includes records taken by skipped entries, so it can be higher than the number of entries
    // that lookups find.
    return s_iEntryUsed;
}
