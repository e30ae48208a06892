// The game's texts: 18 tables of Shift-JIS texts, looked up by table, by the
// name key of a text label and by occurrence. The tables come from the text
// archive at boot; downloadable contents may append entries to tables 7 and
// 14, which are found after the base entries, so base occurrence numbers
// never change. The same boot step loads the subtitle file.
//
// Table image (one raw file of the archive, used in place, little-endian):
//   +0 u32 count, +4 count x TextRecord, then zero-terminated texts.
// Added entry (a copy is kept): u32 not read, TextRecord, then the text.
//
// Error contract: lookups answer null (counts 0, indices -1) for a table out
// of range, an unbound table, a missing key or occurrence, or a record whose
// text offset lies outside its table. A table whose records do not fit its
// size stays unbound. A text that runs to the end of its table without a
// terminator ends there (a terminated copy is kept).
#pragma once

#include "base/byte_view.h"
#include "base/types.h"

class CTask;

enum TextKind : s32 {
    TEXT_KIND_NAME = 0,
    TEXT_KIND_HELP = 1,
    TEXT_KIND_ITEMNAME = 2,
    TEXT_KIND_STAGE = 3,
    TEXT_KIND_SCENARIO = 4,
    TEXT_KIND_MISSION = 5,
    TEXT_KIND_VOICE = 6,
    TEXT_KIND_BUKI = 7,
    TEXT_KIND_MENUTEXT = 8,
    TEXT_KIND_NEWSTEXT = 9,
    TEXT_KIND_SOUNDTEXT = 10,
    TEXT_KIND_SOUNDINFO = 11,
    TEXT_KIND_SOUNDCUE = 12,
    TEXT_KIND_MEDAL = 13,
    TEXT_KIND_ARMSINFO = 14,
    TEXT_KIND_SKILLINFO = 15,
    TEXT_KIND_MEDALPOP = 16,
    TEXT_KIND_TUTORIAL = 17,
};
constexpr s32 TEXT_KIND_COUNT = 18;

struct TextRecord {
    u32 uTextOffset;  // from the start of the table (or of the added item)
    u32 uKey;         // CalcNameHash of the text's label
};
static_assert(sizeof(TextRecord) == 8);

// Head of a table image; count records and then the texts follow.
struct TextTable {
    u32 uCount;
};
static_assert(sizeof(TextTable) == 4);

constexpr size_t TEXT_TABLE_HEAD_SIZE = sizeof(TextTable);
constexpr size_t TEXT_ITEM_RECORD_OFFSET = 4;  // an added item's record follows one unread word
constexpr s32 TEXT_ADDED_MAX = 512;                 // added entries per table (7 and 14 only)
constexpr s32 GAME_TEXT_POOL_SIZE = 147456;         // pool "GAME_TEXT"
constexpr s32 SUBTITLE_BUFFER_SIZE = 65536;         // pool "JIMAKU_TEXT"

// Name of a table's raw file in the text archive ("NAME", "HELP", ...); null
// outside 0..17.
const char* GetTextKindName(s32 iTable);

// What the texts need of the loader, the file-name registry, the packs and
// the pools. The program's own is the text pack's loading glue in this
// library (CTextPackLinks, data/text_links.h), called plainly. Every
// operation of this base has a do-nothing default, under which nothing is
// loaded, every table stays unbound and added entries are dropped: a test
// without texts puts a plain CGameTextLinks in, a test with texts derives
// its stand-in from it.
class CGameTextLinks {
public:
    virtual ~CGameTextLinks() = default;
    // Prepares the pack record "TEXT" (one record).
    virtual void PrepareTextPack() {}
    // Finds "TEXT"/"GAME" in the registry, takes the pack "TEXT", creates the
    // pool "GAME_TEXT" of GAME_TEXT_POOL_SIZE bytes and, when the entry
    // exists, requests the archive into the pack as a child of pParent.
    virtual bool RequestTextArchive(CTask* /*pParent*/) { return false; }
    // Creates the pool "JIMAKU_TEXT", takes a buffer of iCapacity bytes from
    // it and, when "TEXT"/"JIMAKU" exists, requests that file into it; the
    // loader stores the file's size in *piSize when it finishes. Returns the
    // buffer (null when there is none).
    virtual void* RequestSubtitleFile(CTask* /*pParent*/, s32 /*iCapacity*/, s32* /*piSize*/) { return nullptr; }
    // Builds the objects of the pack "TEXT" after its load finished.
    virtual void BuildTextPack() {}
    // First raw file of that name in the pack "TEXT"; empty when absent.
    virtual ByteView FindTextFile(const char* /*pszName*/) { return {}; }
    // uSize bytes of the pool "GAME_TEXT" for a copy; null when full.
    virtual void* AllocTextCopy(size_t /*uSize*/) { return nullptr; }
    // Releases the pack "TEXT" and frees the pool "GAME_TEXT".
    virtual void ReleaseTextPack() {}
};
// A test's stand-in; null restores the text pack's own. The object must
// outlive its use.
void SetGameTextLinks(CGameTextLinks* pLinks);

// Loading, in boot order.
void InitGameTexts();
bool RequestGameTextLoad(CTask* pParent);
bool RequestSubtitleLoad(CTask* pParent);
void BindGameTextTables();
bool SetupSubtitles();
void AddGameTextEntry(s32 iTable, const void* pItem, s32 iSize);
void ReleaseGameTexts();

// Lookups; iOccurrence counts from 0 over the base entries, then the added ones.
const char* GetTableText(s32 iTable, const char* pszLabel, s32 iOccurrence);
const char* GetTableTextByKey(s32 iTable, u32 uKey, s32 iOccurrence);
const char* GetGameText(s32 iTable, const char* pszLabel, s32 iOccurrence);
const char* GetNameText(const char* pszLabel, s32 iOccurrence);
const char* GetHelpText(const char* pszLabel, s32 iOccurrence);
const char* GetNameTextByKey(u32 uKey, s32 iOccurrence);
s32 GetTextEntryCount(s32 iTable);
s32 CountTextKeyMatches(s32 iTable, u32 uKey);
s32 FindTextEntryIndex(s32 iTable, u32 uKey, s32 iOccurrence);
const char* GetTextByIndex(s32 iTable, s32 iIndex);

// Sound banks named by the voice language of the settings block.
const char* GetSysSeBankName();
const char* GetSysVoiceBankName();
const char* GetAdvVoiceBankName();
const char* GetAdvSeBankName();
