/*
 * Reads a two-level archive in place: a head that lists sections, and sections that list items.
 * Both levels store their tables as parallel arrays of 32-bit words, one array per field, so where
 * a field lies depends on the entry count. The CatRead functions check the tables before fetching
 * a word and report failure as false, apart from the item size reader, which gives 0. The
 * signed-index functions below them turn failure into 0, -1, null or an empty view. Nothing is
 * cached, so each call checks the tables again.
 */
#include "system/cat_format.h"

namespace {

constexpr size_t kHeadFixed = sizeof(CatHeadFixed);
constexpr size_t kSectionFixed = sizeof(CatSectionHead);

// Tables of a section: where the three word arrays start and how many words
// each holds.
struct SectionTables {
    u32 uCount;
    bool bNames;
};

// Checks that all the word arrays fit in the section before any word is used. The names array is
// counted only when its flag is set, so each item takes 12 bytes of tables with names and 8
// without.
bool ReadTables(ByteView section, SectionTables* pTables)
{
    CatSectionHead head;
    if (!section.Read(0, &head)) {
        return false;
    }
    const bool bNames = (head.uFlags & CAT_SECTION_FLAG_NAMES) != 0;
    const size_t uArrays = bNames ? 3 : 2;
    if (!section.HasArray(kSectionFixed, head.uCount, 4 * uArrays)) {
        return false;
    }
    pTables->uCount = head.uCount;
    pTables->bNames = bNames;
    return true;
}

// With 3 items, the words of item 1 lie 4 (offset), 16 (size) and 28 (name) bytes past the section
// head. NameWord may be used only when bNames is set, because otherwise ReadTables has not checked
// that array.
size_t OffsetWord(u32 uIndex) { return kSectionFixed + 4 * size_t(uIndex); }
size_t SizeWord(const SectionTables& t, u32 uIndex) { return kSectionFixed + 4 * (size_t(t.uCount) + uIndex); }
size_t NameWord(const SectionTables& t, u32 uIndex) { return kSectionFixed + 4 * (2 * size_t(t.uCount) + uIndex); }

}  // namespace

// Needs only the fixed part of the head in the view, so a caller can learn how many bytes the full
// head takes before it has them. A count of 3 gives 12 + 16 * 3 = 60.
bool CatHeadLength(ByteView head, size_t uArchiveSize, size_t* puLength)
{
    CatHeadFixed fixed;
    if (!head.Read(0, &fixed)) {
        return false;
    }
    // count ≤ (size - 12) / 16 keeps the length inside the archive without overflow.
    if (uArchiveSize < kHeadFixed || fixed.uCount > (uArchiveSize - kHeadFixed) / CAT_HEAD_ENTRY_BYTES) {
        return false;
    }
    *puLength = kHeadFixed + CAT_HEAD_ENTRY_BYTES * size_t(fixed.uCount);
    return true;
}

// Unlike CatHeadLength, this needs the whole head in the view, entry arrays included.
bool CatReadHeadCount(ByteView head, u32* puCount)
{
    CatHeadFixed fixed;
    if (!head.Read(0, &fixed) || !head.HasArray(kHeadFixed, fixed.uCount, CAT_HEAD_ENTRY_BYTES)) {
        return false;
    }
    *puCount = fixed.uCount;
    return true;
}

bool CatReadHeadEntry(ByteView head, u32 uIndex, CatHeadEntry* pEntry)
{
    u32 uCount = 0;
    if (!CatReadHeadCount(head, &uCount) || uIndex >= uCount) {
        return false;
    }
    // One stride is the length of a whole array. With 3 entries, entry 1 has its offset at byte
    // 16, size at 28, id at 40 and files at 52.
    const size_t uBase = kHeadFixed + 4 * size_t(uIndex);
    const size_t uStride = 4 * size_t(uCount);
    pEntry->uOffset = head.Get<u32>(uBase);
    pEntry->uSize = head.Get<u32>(uBase + uStride);
    pEntry->uId = head.Get<u32>(uBase + 2 * uStride);
    pEntry->uFiles = head.Get<u32>(uBase + 3 * uStride);
    return true;
}

bool CatReadSectionCount(ByteView section, u32* puCount)
{
    SectionTables t;
    if (!ReadTables(section, &t)) {
        return false;
    }
    *puCount = t.uCount;
    return true;
}

bool CatReadSectionItem(ByteView section, u32 uIndex, ByteView* pItem)
{
    SectionTables t;
    if (!ReadTables(section, &t) || uIndex >= t.uCount) {
        return false;
    }
    const u32 uOffset = section.Get<u32>(OffsetWord(uIndex));
    const u32 uSize = section.Get<u32>(SizeWord(t, uIndex));
    // Offset 0 marks an item without data: the call succeeds with an empty view and ignores the
    // size word. Other offsets count from the start of the section.
    if (uOffset == 0) {
        *pItem = ByteView();
        return true;
    }
    if (!section.Has(uOffset, uSize)) {
        return false;
    }
    *pItem = section.Sub(uOffset, uSize);
    return true;
}

// Returns the stored size word without checking it against the section, so it can differ from the
// length of the view that CatReadSectionItem gives. A result of 0 can mean a stored 0 or a failed
// read.
u32 CatReadSectionItemSize(ByteView section, u32 uIndex)
{
    SectionTables t;
    if (!ReadTables(section, &t) || uIndex >= t.uCount) {
        return 0;
    }
    return section.Get<u32>(SizeWord(t, uIndex));
}

// True with a null name means the item has no name, either because the section has no names array
// or because the name offset is 0. False means a bad table, a bad index or a name offset that
// yields no string.
bool CatReadSectionItemName(ByteView section, u32 uIndex, const char** ppszName)
{
    SectionTables t;
    if (!ReadTables(section, &t) || uIndex >= t.uCount) {
        return false;
    }
    *ppszName = nullptr;
    if (!t.bNames) {
        return true;
    }
    const u32 uOffset = section.Get<u32>(NameWord(t, uIndex));
    if (uOffset == 0) {
        return true;
    }
    *ppszName = section.CString(uOffset);
    return *ppszName != nullptr;
}

// Tries each item and name once, so one bad entry rejects the whole section. Items without data or
// name pass.
bool CatCheckSection(ByteView section)
{
    u32 uCount = 0;
    if (!CatReadSectionCount(section, &uCount)) {
        return false;
    }
    for (u32 i = 0; i < uCount; ++i) {
        ByteView item;
        const char* pszName = nullptr;
        if (!CatReadSectionItem(section, i, &item) || !CatReadSectionItemName(section, i, &pszName)) {
            return false;
        }
    }
    return true;
}

// A count above INT32_MAX is reported as 0, because the callers index with s32.
s32 CatHeadSectionCount(ByteView image)
{
    u32 uCount = 0;
    if (!CatReadHeadCount(image, &uCount) || uCount > u32(INT32_MAX)) {
        return 0;
    }
    return s32(uCount);
}

s32 CatHeadSectionId(ByteView image, s32 iEntry)
{
    CatHeadEntry entry;
    if (iEntry < 0 || !CatReadHeadEntry(image, u32(iEntry), &entry)) {
        return -1;
    }
    return s32(entry.uId);
}

// When an id occurs more than once, the entry with the lowest index is the one found, and the
// lookups by id below inherit that.
s32 CatHeadFindSection(ByteView image, s32 iId)
{
    const s32 iCount = CatHeadSectionCount(image);
    for (s32 k = 0; k < iCount; ++k) {
        if (CatHeadSectionId(image, k) == iId) {
            return k;
        }
    }
    return -1;
}

namespace {

bool FindEntry(ByteView image, s32 iId, CatHeadEntry* pEntry)
{
    const s32 k = CatHeadFindSection(image, iId);
    return k >= 0 && CatReadHeadEntry(image, u32(k), pEntry);
}

}  // namespace

// A result of 0 can mean a missing section as well as a stored 0; CatHeadFindSection tells the two
// apart. The same holds for the size and files lookups.
u32 CatHeadSectionOffset(ByteView image, s32 iId)
{
    CatHeadEntry entry;
    return FindEntry(image, iId, &entry) ? entry.uOffset : 0;
}

u32 CatHeadSectionSize(ByteView image, s32 iId)
{
    CatHeadEntry entry;
    return FindEntry(image, iId, &entry) ? entry.uSize : 0;
}

u32 CatHeadSectionFiles(ByteView image, s32 iId)
{
    CatHeadEntry entry;
    return FindEntry(image, iId, &entry) ? entry.uFiles : 0;
}

// The image has to start at the head, as entry offsets are applied to the view as given.
ByteView CatHeadSectionView(ByteView image, s32 iId)
{
    CatHeadEntry entry;
    if (!FindEntry(image, iId, &entry)) {
        return ByteView();
    }
    return image.Sub(entry.uOffset, entry.uSize);
}

const void* CatSectionItem(ByteView section, s32 i)
{
    ByteView item;
    if (i < 0 || !CatReadSectionItem(section, u32(i), &item)) {
        return nullptr;
    }
    return item.Data();
}

u32 CatSectionItemSize(ByteView section, s32 i)
{
    return i < 0 ? 0 : CatReadSectionItemSize(section, u32(i));
}

const char* CatSectionItemName(ByteView section, s32 i)
{
    const char* pszName = nullptr;
    if (i < 0 || !CatReadSectionItemName(section, u32(i), &pszName)) {
        return nullptr;
    }
    return pszName;
}

// A missing section reaches the reader as an empty view and so counts as 0 items.
s32 CatMemSectionItemCount(ByteView image, s32 iId)
{
    u32 uCount = 0;
    if (!CatReadSectionCount(CatHeadSectionView(image, iId), &uCount) || uCount > u32(INT32_MAX)) {
        return 0;
    }
    return s32(uCount);
}

const void* CatMemSectionItem(ByteView image, s32 iId, s32 i)
{
    return CatSectionItem(CatHeadSectionView(image, iId), i);
}

s32 GetCatItemCount(ByteView image)
{
    return CatMemSectionItemCount(image, CAT_SECTION_MODEL);
}

const void* GetCatSection0Item(ByteView image, s32 i)
{
    return CatMemSectionItem(image, CAT_SECTION_MODEL, i);
}
