// The file-name registry: no part of the game names a data file by its path.
// A caller names a group, up to three tags and an occurrence, and gets an
// FnameEntry whose path the loader opens:
//
//   const FnameEntry* pEntry = FindFilePath("BOOTSTRAP", "MAIN");
//   if (pEntry) QueueCatLoad(pEntry, pPack, pPool);
//
// The registry is filled at boot from every list file in the data folder's
// "Fnames" folder (FnameLoadTask), and later from one list per
// downloadable content, whose entries join the same groups after the base
// entries, so base occurrence numbers never change. Groups, tags and names
// are matched by their name keys (CalcNameHash).
//
// List file (".fnm", little-endian, no padding):
//   +0 s32 G groups, +4 not read, +8 s32 L name width (1..32),
//   +12 s32 P extra width, +16 G groups: name (L), s32 n, n entries:
//   tag 1, tag 2, tag 3, name (L each), path (128, zero-terminated),
//   extra (P, not read), u32 flags (bit 1: skipped; bit 0 cleared).
//
// Error contract: parsing reads only inside the image it is given and stops
// at the first group or entry that does not fit, at an L outside 1..32 or a
// negative P, and when the 1792 entry records are used up. An entry is
// refused (not listed) when its group cannot be had (107 groups) or is full
// (682 entries), when its joined path would exceed 127 characters, or, for a
// content list, when its relative path is absolute or has a ".." component
// (a content list cannot reach outside its folder). Lookups never fail
// harder than null or 0.
//
// Filling and lookups run on the task update thread; no lock.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"

class CTask;

constexpr s32 FNAME_TEXT_BYTES = 32;           // tag texts and group names
constexpr s32 FNAME_NAME_WIDTH_MAX = 32;       // L
constexpr s32 FNAME_PATH_BYTES = 128;          // joined path, terminator included
constexpr s32 FNAME_CONTENT_KEY_BYTES = 17;    // 16 characters and the terminator
constexpr s32 FNAME_TAG_COUNT = 3;
constexpr s32 FNAME_ENTRY_MAX = 1792;          // entry records in all
constexpr s32 FNAME_GROUP_MAX = 107;
constexpr s32 FNAME_GROUP_ENTRY_MAX = 682;     // base and content entries of one group
constexpr s32 FNAME_READ_BUFFER_SIZE = 327680;
constexpr u32 FNAME_FLAG_IGNORED = 1u;         // bit 0: cleared on reading
constexpr u32 FNAME_FLAG_SKIP = 2u;            // bit 1: the entry is not listed

struct FnameListHead {
    s32 iGroups;      // +0 G
    u32 uReserved;    // +4
    s32 iNameWidth;   // +8 L
    s32 iExtraWidth;  // +12 P
};
static_assert(sizeof(FnameListHead) == 16);

struct FnameEntry {
    char aszTag[FNAME_TAG_COUNT][FNAME_TEXT_BYTES];
    char szPath[FNAME_PATH_BYTES];                 // folder + relative path
    char szContentKey[FNAME_CONTENT_KEY_BYTES];    // empty for base entries
    u32 auTagKey[FNAME_TAG_COUNT];                 // 0 for an empty tag
    u32 uNameKey;
    u32 uFlags;
};

struct FnameGroup {
    u32 uKey;
    char szName[FNAME_TEXT_BYTES];
    FnameEntry** ppEntries;  // FNAME_GROUP_ENTRY_MAX slots from the registry heap, in list order
    s32 iCount;
};

// The data folder (base list paths are folder + "/" + relative path) and the
// downloadable-content folder (folder + relative path; a "/" is added when
// missing). Set once by program start-up; "." and "./dlc/" until then.
void SetFnameFolders(const char* pszDataFolder, const char* pszDlcFolder);
const char* GetFnameDataFolder();
const char* GetFnameDlcFolder();
// Whether <data folder>/Fnames/ holds a file to read. Without one no file of
// the game can be found: the line naming the folder is said (data_fault.h)
// and false returned, so that start-up stops before anything is written.
bool CheckFnameFolder();

// Creates the registry heap and empties the groups and the entry table
// (a registry already set up is ended first). False when the heap's buffer
// cannot be had.
bool InitFnameRegistry();
// Frees the heap's buffer and empties the groups and the entry table.
void TermFnameRegistry();

// Adds one list image; pszContentKey null for a base list. Returns the
// number of entries listed.
s32 ParseFnameList(ByteView image, const char* pszContentKey);

// The FNAME_READ_BUFFER_SIZE-byte read buffer, taken from the registry heap
// when not held (null when it cannot be); its size through the out-parameter.
void* GetFnameReadBuffer(s32* piSize = nullptr);
void ReleaseFnameReadBuffer();

// A task that reads every base list file of <data folder>/Fnames/, one per
// loader request, and reports 1 to its parent when all are parsed.
int FnameLoadTask(CTask* pTask);
// Its kill callback: gives the read buffer back.
int FnameLoadTaskEnd(CTask* pTask);

// Lookups. A null or empty tag (a tag key of 0) matches any entry; with all
// tags open, entry n by position. Null when the group is absent, n is
// negative or fewer than n + 1 entries match.
const FnameEntry* FindFilePath(const char* pszGroup, const char* pszTag1 = nullptr, const char* pszTag2 = nullptr,
                               const char* pszTag3 = nullptr, s32 n = 0);
const FnameEntry* FindFilePathByKey(u32 uGroupKey, u32 uTag1, u32 uTag2, u32 uTag3, s32 n);
s32 CountFnameEntries(const char* pszGroup, const char* pszTag1 = nullptr, const char* pszTag2 = nullptr,
                      const char* pszTag3 = nullptr);
s32 CountFnameEntriesByKey(u32 uGroupKey, u32 uTag1, u32 uTag2, u32 uTag3);
// Entry i by position; null outside 0..count - 1.
const FnameEntry* GetFnameEntry(const char* pszGroup, s32 i);
const FnameEntry* GetFnameEntryByKey(u32 uGroupKey, s32 i);
const FnameGroup* FindFnameGroup(u32 uGroupKey);
s32 GetFnameGroupCount();
s32 GetFnameEntryRecordsUsed();
