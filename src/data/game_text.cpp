// Text tables: binding, added entries, lookups by key and occurrence, and the
// boot loading steps, which reach the loader through the text pack's own
// loading glue (data/text_links.h) or a test's stand-in.
#include "data/game_text.h"

#include <cstring>

#include "data/config_data.h"
#include "data/subtitle_table.h"
#include "data/text_links.h"
#include "system/name_hash.h"

namespace {

// Binds text tables to images supplied by the loading links and answers lookups by key, occurrence
// or index. InitGameTexts comes first, then the load requests, and once the data is there
// BindGameTextTables and SetupSubtitles. A table lists the image's own records first and any added
// entries after them, and every lookup goes through BoundTable, so an unbound table answers null,
// 0 or -1. Positions in this array are the table numbers, and each string is also the file name
// asked of the pack, so the order has to match the TEXT_KIND values.
constexpr const char* kTextKindNames[TEXT_KIND_COUNT] = {
    "NAME",     "HELP",     "ITEMNAME",  "STAGE",     "SCENARIO", "MISSION",
    "VOICE",    "BUKI",     "MENUTEXT",  "NEWSTEXT",  "SOUNDTEXT", "SOUNDINFO",
    "SOUNDCUE", "MEDAL",    "ARMSINFO",  "SKILLINFO", "MEDALPOP",  "TUTORIAL",
};

// An added entry: a copy of the item with a terminator appended, so its text
// always ends inside the copy.
struct AddedEntry {
    // The terminated copy, not the caller's memory; the record's text offset counts from its
    // start.
    const u8* pItem;
    TextRecord record;  // the item's record, read once when it was added
};

// One table. Indexes 0..iBaseCount - 1 are the image's records, and added entries continue from
// iBaseCount.
struct TextTableState {
    bool bBound;
    ByteView image;
    s32 iBaseCount;
    // Texts at or after this offset run to the end of the image without a
    // terminator; they are read from a terminated copy of that tail.
    size_t uTailStart;
    const char* pTail;
    s32 iAddedCount;
    AddedEntry* pAdded;  // null: the table takes no added entries
};

// Fixed storage for the two tables that take added entries; ClearTables attaches it.
AddedEntry s_aAddedBuki[TEXT_ADDED_MAX];
AddedEntry s_aAddedArmsInfo[TEXT_ADDED_MAX];
TextTableState s_aTable[TEXT_KIND_COUNT];

CGameTextLinks* s_pLinks = nullptr;  // a test's stand-in; null: the text pack's own

void* s_pSubtitleBuffer = nullptr;
// The loader receives this variable's address and reports the size through it.
s32 s_iSubtitleSize = 0;

CGameTextLinks& Links()
{
    return s_pLinks != nullptr ? *s_pLinks : GetTextPackLinks();
}

TextTableState* TableOf(s32 iTable)
{
    return iTable >= 0 && iTable < TEXT_KIND_COUNT ? &s_aTable[iTable] : nullptr;
}

// A bound table, or null.
const TextTableState* BoundTable(s32 iTable)
{
    const TextTableState* pState = TableOf(iTable);
    return pState && pState->bBound ? pState : nullptr;
}

// Unbinds all tables and forgets their tail copies and added entries; it frees no memory itself.
void ClearTables()
{
    for (s32 i = 0; i < TEXT_KIND_COUNT; ++i) {
        s_aTable[i] = TextTableState{};
    }
    // The reset above nulled pAdded, and AddGameTextEntry refuses a table without it.
    s_aTable[TEXT_KIND_BUKI].pAdded = s_aAddedBuki;
    s_aTable[TEXT_KIND_ARMSINFO].pAdded = s_aAddedArmsInfo;
}

// Checks the whole record array before changing the state, so an image that fails stays out and
// the table keeps its previous state.
void BindTable(TextTableState& state, const ByteView& image)
{
    TextTable head{};
    // A failed read gives count 0, which looks like an empty table; the size test below tells the
    // two apart. The INT32_MAX limit is there because the count is kept as an s32.
    const u32 uCount = image.Read(0, &head) ? head.uCount : 0;
    if (image.Size() < sizeof(head) || !image.HasArray(TEXT_TABLE_HEAD_SIZE, uCount, sizeof(TextRecord)) ||
        uCount > static_cast<u32>(INT32_MAX)) {
        return;
    }
    state.pTail = nullptr;
    const u8* pBytes = image.Data();
    const size_t uSize = image.Size();
    size_t uTailStart = uSize;
    // Walks back to just after the last zero byte. With 10 bytes and the last zero at 6 it stops
    // at 7, leaving a tail of 3 bytes and a copy of 4.
    while (uTailStart > 0 && pBytes[uTailStart - 1] != 0) {
        --uTailStart;
    }
    if (pBytes[uSize - 1] != 0) {
        const size_t uTailLength = uSize - uTailStart;
        char* pTail = static_cast<char*>(Links().AllocTextCopy(uTailLength + 1));
        // If no copy could be made the table still binds, and TextAt answers null for texts in the
        // tail.
        if (pTail != nullptr) {
            std::memcpy(pTail, pBytes + uTailStart, uTailLength);
            pTail[uTailLength] = '\0';
        }
        state.pTail = pTail;
    } else {
        // The image ends in a zero, so every offset inside it is below the tail start and is read
        // in place.
        uTailStart = uSize;
    }
    state.uTailStart = uTailStart;
    state.image = image;
    state.iBaseCount = static_cast<s32>(uCount);
    // Set last, once all the fields that lookups use are filled in.
    state.bBound = true;
}

TextRecord BaseRecord(const TextTableState& state, s32 iIndex)
{
    return state.image.Get<TextRecord>(TEXT_TABLE_HEAD_SIZE + sizeof(TextRecord) * static_cast<size_t>(iIndex));
}

// iIndex must be within 0..EntryCount - 1. With 100 base records, index 102 is added entry 2.
u32 KeyAt(const TextTableState& state, s32 iIndex)
{
    if (iIndex < state.iBaseCount) {
        return BaseRecord(state, iIndex).uKey;
    }
    return state.pAdded[iIndex - state.iBaseCount].record.uKey;
}

s32 EntryCount(const TextTableState& state)
{
    return state.iBaseCount + state.iAddedCount;
}

const char* TextAt(const TextTableState& state, s32 iIndex)
{
    if (iIndex < state.iBaseCount) {
        const size_t uOffset = BaseRecord(state, iIndex).uTextOffset;
        // Offsets come from the file, so each is checked against the image when it is used.
        if (uOffset >= state.image.Size()) {
            return nullptr;
        }
        if (uOffset < state.uTailStart) {
            return reinterpret_cast<const char*>(state.image.Data() + uOffset);
        }
        // Rebases the offset onto the copy: with the tail starting at 7, offset 8 reads pTail + 1.
        return state.pTail ? state.pTail + (uOffset - state.uTailStart) : nullptr;
    }
    const AddedEntry& entry = state.pAdded[iIndex - state.iBaseCount];
    // Needs no range check here, because AddGameTextEntry refused offsets outside the item.
    return reinterpret_cast<const char*>(entry.pItem + entry.record.uTextOffset);
}

}  // namespace

const char* GetTextKindName(s32 iTable)
{
    return TableOf(iTable) ? kTextKindNames[iTable] : nullptr;
}

// Keeps the pointer without owning it; the object must live until it is replaced.
void SetGameTextLinks(CGameTextLinks* pLinks)
{
    s_pLinks = pLinks;
}

void InitGameTexts()
{
    // Also attaches the added-entry storage, so entries cannot be added before this has run.
    ClearTables();
    Links().PrepareTextPack();
}

bool RequestGameTextLoad(CTask* pParent)
{
    return Links().RequestTextArchive(pParent);
}

bool RequestSubtitleLoad(CTask* pParent)
{
    // Drops the size of an earlier load, so that SetupSubtitles cannot pair it with the new
    // buffer.
    s_iSubtitleSize = 0;
    s_pSubtitleBuffer = Links().RequestSubtitleFile(pParent, SUBTITLE_BUFFER_SIZE, &s_iSubtitleSize);
    return s_pSubtitleBuffer != nullptr;
}

void BindGameTextTables()
{
    // The pack is built before its files are looked up by name.
    Links().BuildTextPack();
    for (s32 i = 0; i < TEXT_KIND_COUNT; ++i) {
        const ByteView image = Links().FindTextFile(kTextKindNames[i]);
        // A file that is not found leaves its own table unbound and the loop goes on with the
        // others.
        if (!image.Empty()) {
            BindTable(s_aTable[i], image);
        }
    }
}

bool SetupSubtitles()
{
    // The size comes from the loader; a size beyond the buffer is not trusted.
    const bool bLoaded =
        s_pSubtitleBuffer != nullptr && s_iSubtitleSize > 0 && s_iSubtitleSize <= SUBTITLE_BUFFER_SIZE;
    // Runs after a failed load too, with an empty view, so the builder is called either way and
    // the result reports which case it was.
    BuildSubtitles(bLoaded ? ByteView(s_pSubtitleBuffer, static_cast<size_t>(s_iSubtitleSize)) : ByteView());
    return bLoaded;
}

void AddGameTextEntry(s32 iTable, const void* pItem, s32 iSize)
{
    TextTableState* pState = TableOf(iTable);
    // Uses TableOf, not BoundTable: an entry may be added before its table is bound and becomes
    // visible once it is.
    if (pItem == nullptr || iSize <= 0 || pState == nullptr || pState->pAdded == nullptr ||
        pState->iAddedCount >= TEXT_ADDED_MAX) {
        return;
    }
    const ByteView item(pItem, static_cast<size_t>(iSize));
    TextRecord record{};
    // An offset equal to the item's size is refused as well, so the text starts inside the item.
    if (!item.Read(TEXT_ITEM_RECORD_OFFSET, &record) || record.uTextOffset >= item.Size()) {
        return;
    }
    // One byte more than the item, for the terminator that ends its last text.
    u8* pCopy = static_cast<u8*>(Links().AllocTextCopy(item.Size() + 1));
    if (pCopy == nullptr) {
        return;
    }
    std::memcpy(pCopy, pItem, item.Size());
    pCopy[item.Size()] = 0;
    pState->pAdded[pState->iAddedCount++] = AddedEntry{pCopy, record};
}

void ReleaseGameTexts()
{
    // The tables are forgotten before the pack is released, so no lookup can reach an image that
    // is gone.
    ClearTables();
    Links().ReleaseTextPack();
}

const char* GetTableText(s32 iTable, const char* pszLabel, s32 iOccurrence)
{
    return GetTableTextByKey(iTable, CalcNameHash(pszLabel), iOccurrence);
}

const char* GetTableTextByKey(s32 iTable, u32 uKey, s32 iOccurrence)
{
    const TextTableState* pState = BoundTable(iTable);
    const s32 iIndex = FindTextEntryIndex(iTable, uKey, iOccurrence);
    return pState && iIndex >= 0 ? TextAt(*pState, iIndex) : nullptr;
}

const char* GetGameText(s32 iTable, const char* pszLabel, s32 iOccurrence)
{
    return GetTableText(iTable, pszLabel, iOccurrence);
}

const char* GetNameText(const char* pszLabel, s32 iOccurrence)
{
    return GetTableText(TEXT_KIND_NAME, pszLabel, iOccurrence);
}

const char* GetHelpText(const char* pszLabel, s32 iOccurrence)
{
    return GetTableText(TEXT_KIND_HELP, pszLabel, iOccurrence);
}

const char* GetNameTextByKey(u32 uKey, s32 iOccurrence)
{
    return GetTableTextByKey(TEXT_KIND_NAME, uKey, iOccurrence);
}

s32 GetTextEntryCount(s32 iTable)
{
    const TextTableState* pState = BoundTable(iTable);
    return pState ? EntryCount(*pState) : 0;
}

// The result bounds the occurrence argument: 3 matches mean occurrences 0..2 exist.
s32 CountTextKeyMatches(s32 iTable, u32 uKey)
{
    const TextTableState* pState = BoundTable(iTable);
    if (pState == nullptr) {
        return 0;
    }
    s32 iMatches = 0;
    for (s32 i = 0; i < EntryCount(*pState); ++i) {
        iMatches += KeyAt(*pState, i) == uKey ? 1 : 0;
    }
    return iMatches;
}

s32 FindTextEntryIndex(s32 iTable, u32 uKey, s32 iOccurrence)
{
    const TextTableState* pState = BoundTable(iTable);
    if (pState == nullptr || iOccurrence < 0) {
        return -1;
    }
    for (s32 i = 0; i < EntryCount(*pState); ++i) {
        // The occurrence drops only when the key matches, as && skips the right side otherwise.
        // With matches at 4 and 9, occurrence 1 passes over 4 and returns 9. Added entries are
        // scanned last, so one sharing a base key gets a higher occurrence.
        if (KeyAt(*pState, i) == uKey && iOccurrence-- == 0) {
            return i;
        }
    }
    return -1;
}

const char* GetTextByIndex(s32 iTable, s32 iIndex)
{
    const TextTableState* pState = BoundTable(iTable);
    if (pState == nullptr || iIndex < 0 || iIndex >= EntryCount(*pState)) {
        return nullptr;
    }
    return TextAt(*pState, iIndex);
}

const char* GetSysSeBankName()
{
    return "SYSTEM";
}

const char* GetSysVoiceBankName()
{
    // Language 1 takes the plain bank and any other value the "en" one. The setting is read at
    // each call, so ask again after it changes.
    return GetVoiceLanguage() == 1 ? "SYS_VOICE" : "SYS_VOICEen";
}

const char* GetAdvVoiceBankName()
{
    return GetVoiceLanguage() == 1 ? "ADV_VOICE" : "ADV_VOICEen";
}

const char* GetAdvSeBankName()
{
    return "ADVSE";
}
