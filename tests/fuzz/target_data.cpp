// Readers of the data layer: file-name lists, CSV tables, stage headers, the
// equipment and character parameter tables, the game's text tables and the
// subtitle file; each followed by the lookups the game makes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/byte_view.h"
#include "data/ccsvtable.h"
#include "data/equip_param.h"
#include "data/fname_registry.h"
#include "data/game_text.h"
#include "data/subtitle_table.h"
#include "data/text_links.h"
#include "data/stage_header.h"
#include "fuzz_target.h"
#include "system/cmemory.h"
#include "tools/equip_param_writer.h"
#include "tools/fname_list_writer.h"
#include "tools/ccatwriter.h"
#include "tools/stage_field_writer.h"
#include "tools/text_table_writer.h"

namespace {

// The arena for the input's lifetime.
class CArenaScope {
public:
    CArenaScope() : m_bReady(InitMemoryArena()) {}
    ~CArenaScope()
    {
        // Ends the arena only if this scope started it.
        if (m_bReady) TermMemoryArena();
    }
    bool IsReady() const { return m_bReady; }

private:
    bool m_bReady;
};

bool RunFnameList(const u8* pData, size_t uSize)
{
    // Declared first, so it is destroyed last, and the early return below also ends the arena when
    // only the registry fails.
    CArenaScope arena;
    if (!arena.IsReady() || !InitFnameRegistry()) return false;
    const FuzzBytes image = FuzzCopy(pData, uSize);
    // Only this base parse decides the result; the content parse after it may fail without
    // changing the verdict.
    const s32 iEntries = ParseFnameList(ByteView(image.data(), image.size()), nullptr);
    // A content list over the base, as a download adds one.
    ParseFnameList(ByteView(image.data(), image.size()), "content-key-0001");
    for (s32 g = 0; g < GetFnameGroupCount() && g < 8; ++g) {
        const FnameEntry* pEntry = FindFilePath("TEXT", "GAME");
        (void)pEntry;
    }
    // Indices up to 3 run past the seeds' groups, which hold one or two entries, so lookups beyond
    // the end are covered.
    for (s32 i = 0; i < 4; ++i) {
        GetFnameEntry("BOOTSTRAP", i);
        GetFnameEntry("TEXT", i);
    }
    CountFnameEntries("TEXT");
    TermFnameRegistry();
    return iEntries > 0;
}

std::vector<FuzzBytes> FnameListSeeds()
{
    CFnameListWriter w;
    w.Group("BOOTSTRAP").Entry({"MAIN"}, "boot/main.cat");
    w.Group("TEXT").Entry({"GAME"}, "text/game.cat").Entry({"JIMAKU"}, "text/jimaku.cat");
    CFnameListWriter wide(16, 8);
    wide.Group("TEXT").Entry({"GAME", "EN", "X"}, "text/game_en.cat");
    return {w.Build(), wide.Build()};
}

bool RunCsv(const u8* pData, size_t uSize)
{
    // Parse takes the length as s32, so a larger size would not survive the cast.
    if (uSize > 0x7FFFFFFF) return false;
    const FuzzBytes text = FuzzCopy(pData, uSize);
    CCsvTable table;
    const bool bParsed = table.Parse(reinterpret_cast<const char*>(text.data()), s32(text.size()));
    s32 iCells = 0;
    for (s32 r = 0; r < table.GetRowCount(); ++r) {
        // The bound is inclusive on purpose: the last pass asks for one column past the end, and a
        // null pText ends the inner loop at once.
        for (s32 c = 0; c <= table.GetColumnCount(); ++c) {
            const CsvCell cell = table.GetCell(c, r);
            for (s32 i = 0; cell.pText != nullptr && i < cell.iLength; ++i) {
                // Reads each character of the cell up to iLength. The count is of commas inside
                // cells, so it never goes below zero and the result rests on bParsed.
                iCells += cell.pText[i] == ',';
            }
        }
    }
    s32 aiRows[4];
    table.FindRows(aiRows, 4, 0, "key");
    table.FindRowsFrom(aiRows, 1, 4, 1, "a", 1);
    table.Release();
    return bParsed && iCells >= 0;
}

std::vector<FuzzBytes> CsvSeeds()
{
    const std::string a = "key,name,value\nsword,Sword,10\naxe,\"Axe, big\",20\n";
    // Rows of one, two and three cells with CRLF line ends, the last row with empty cells only.
    const std::string b = "a\r\nb,c\r\n,,\r\n";
    return {FuzzBytes(a.begin(), a.end()), FuzzBytes(b.begin(), b.end())};
}

// One input feeds every equipment table loader, each table then looked up.
bool RunEquipTables(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    const void* p = image.empty() ? nullptr : image.data();
    bool bAny = LoadCostumeTable(p, image.size());
    // The loader stands left of the ||, so it runs even when an earlier table was accepted; the
    // other way round, short-circuiting would skip it.
    bAny = LoadWeaponTable(p, image.size()) || bAny;
    bAny = LoadBodyTable(p, image.size()) || bAny;
    bAny = LoadAccessoryTable(p, image.size()) || bAny;
    // Appends the same image on top of the costume table just loaded; its outcome does not count
    // towards acceptance.
    AppendContentCostumes(p, image.size());
    u32 auKeys[8];
    s32 iCount = 0;
    // Keys 1, 2 and 7 occur in the seeds, while 0 does not and takes the not-found path.
    for (u32 uKey : {0u, 1u, 2u, 7u}) {
        FindCostumeParam(uKey);
        FindWeaponParam(uKey);
        FindBodyParam(uKey);
        FindAccessoryParam(uKey);
        ListCostumesOf(uKey, auKeys, 8, &iCount);
        ListWeaponsOf(uKey, auKeys, 8, &iCount);
        ListBodiesOf(uKey, auKeys, 8, &iCount);
    }
    ListAccessories(auKeys, 8, &iCount);
    RemoveCostume(1);
    RestoreCostumeList();
    // The tables outlive this call, so they are emptied here to keep one input's rows from
    // reaching the next.
    ClearEquipTables();
    return bAny;
}

std::vector<FuzzBytes> EquipTableSeeds()
{
    return {WriteCostumeTable({{1, 7, 3, 100}, {2, 7, 4, 90}}), WriteWeaponTable({{1, 7, 5, {1, 2, 3, 4, 5}}}),
            WriteBodyTable({{2, 7, 6}}), WriteAccessoryTable({{1, {1, 0, 0, 0, 2}, 3}})};
}

bool RunCharaParam(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    const bool bLoaded = LoadCharaParamTable(image.empty() ? nullptr : image.data(), image.size());
    for (u32 uKey : {0u, 7u, 8u}) {
        FindCharaParamKey(uKey);
        // The seeds have at most two level rows, so these levels probe below the first, on the
        // rows and far past the last.
        for (s32 iLevel : {-1, 0, 1, 2, 50, 99, 100}) {
            FindLevelRow(uKey, iLevel);
            GetExpToNextLevel(uKey, iLevel);
        }
    }
    ClearEquipTables();
    return bLoaded;
}

std::vector<FuzzBytes> CharaParamSeeds()
{
    CharaParamDesc c;
    c.key.uCharaKey = 7;
    c.rows = {{100, 1, {10, 10, 10, 10, 10}, 0, 0}, {200, 2, {11, 11, 11, 11, 11}, 0, 0}};
    CharaParamDesc d = c;
    d.key.uCharaKey = 8;
    // A character with a key but no level rows; key 8 is among those looked up above.
    d.rows.clear();
    return {WriteCharaParam({c}), WriteCharaParam({c, d})};
}

bool RunStageHeader(const u8* pData, size_t uSize)
{
    const FuzzBytes field = FuzzCopy(pData, uSize);
    StageHeader header{};
    if (!ParseStageHeader(ByteView(field.data(), field.size()), &header)) {
        return false;
    }
    // The placements begin inside the file, and the texts are terminated.
    const bool bInside = header.uPlacementOffset <= field.size();
    const size_t uName = strnlen(header.szName, sizeof(header.szName));
    const size_t uField = strnlen(header.szFieldName, sizeof(header.szFieldName));
    // strnlen returns the full buffer size when it finds no terminator, so equality means the text
    // is unterminated.
    if (!bInside || uName == sizeof(header.szName) || uField == sizeof(header.szFieldName)) {
        std::abort();  // a fault the fuzzer reports
    }
    return true;
}

std::vector<FuzzBytes> StageHeaderSeeds()
{
    return {CStageFieldWriter().Version(101, 3, "stage_name").Field("fld_town", 2).Placements({1, 2, 3, 4}).Build(),
            CStageFieldWriter().Field("fld_cave", 0).Build()};
}

// The text archive as the loader leaves it: the input is the "NAME" and the
// "HELP" table; added entries are copied to the heap.
class CFuzzTextLinks final : public CGameTextLinks {
public:
    explicit CFuzzTextLinks(const FuzzBytes& table) : m_table(table) {}
    ByteView FindTextFile(const char* pszName) override
    {
        // Both names get the same bytes, so one input is read as either table; other names get an
        // empty view.
        const bool bBound = std::strcmp(pszName, "NAME") == 0 || std::strcmp(pszName, "HELP") == 0;
        return bBound ? ByteView(m_table.data(), m_table.size()) : ByteView();
    }
    void* AllocTextCopy(size_t uSize) override
    {
        // Each copy is its own vector. When m_copies grows, the inner vectors are moved and keep
        // their heap blocks, so pointers returned earlier stay valid until this object is
        // destroyed.
        m_copies.emplace_back(uSize);
        return m_copies.back().data();
    }

private:
    // Held by reference, so the table must outlive the links; RunTextTable declares it first.
    const FuzzBytes& m_table;
    std::vector<FuzzBytes> m_copies;
};

// Reads a text to its end, so a text without its terminator inside the
// table is seen.
size_t TextLength(const char* psz) { return psz != nullptr ? std::strlen(psz) : 0; }

bool RunTextTable(const u8* pData, size_t uSize)
{
    const FuzzBytes table = FuzzCopy(pData, uSize);
    CFuzzTextLinks links(table);
    SetGameTextLinks(&links);
    InitGameTexts();
    BindGameTextTables();
    // Taken before the extra entry is added below, so the result depends on the input alone.
    const s32 iCount = GetTextEntryCount(0);
    size_t uChars = 0;
    // Starts one below the first index and ends one past the last: a count of 3 gives -1 to 3. The
    // cap of 64 bounds the work when an input claims a huge count.
    for (s32 i = -1; i <= iCount && i < 64; ++i) {
        uChars += TextLength(GetTextByIndex(0, i));
    }
    // The first seed has two CLOSE_TEXT entries, so index 1 reaches a repeated key.
    uChars += TextLength(GetNameText("SWORD", 0)) + TextLength(GetHelpText("CLOSE_TEXT", 1));
    uChars += TextLength(GetNameTextByKey(0, 0));
    CountTextKeyMatches(0, 0);
    const FuzzBytes item = WriteTextItem(TextEntry("ADDED", "added"));
    AddGameTextEntry(0, item.data(), s32(item.size()));
    uChars += TextLength(GetNameText("ADDED", 0));
    // The texts are released while the links are still set; the links are then cleared because
    // they point at a local of this function.
    ReleaseGameTexts();
    SetGameTextLinks(nullptr);
    (void)uChars;
    return iCount > 0;
}

std::vector<FuzzBytes> TextTableSeeds()
{
    return {WriteTextTable({TextEntry("SWORD", "Sword"), TextEntry("CLOSE_TEXT", "Quit?"),
                            TextEntry("CLOSE_TEXT", "Really quit?")}),
            WriteTextTable({TextEntry("\x83\x5A", "\x8C\x95")})};
}

// A subtitle file: a cat image whose section-0 items are the sections.
bool RunSubtitles(const u8* pData, size_t uSize)
{
    const FuzzBytes pack = FuzzCopy(pData, uSize);
    SetSubtitleLinks(&GetCatSubtitleLinks());
    ClearSubtitles();
    BuildSubtitles(ByteView(pack.data(), pack.size()));
    const s32 iSections = GetSubtitleSectionCount();
    size_t uChars = 0;
    // Both loops step outside the range at each end: two sections give s from -1 to 2, with five
    // cues each, so 20 lookups.
    for (s32 s = -1; s <= iSections; ++s) {
        for (s32 iCue = -1; iCue < 4; ++iCue) {
            uChars += TextLength(FindCaption(s, iCue));
        }
    }
    ClearSubtitles();
    SetSubtitleLinks(nullptr);
    (void)uChars;
    return iSections > 0;
}

std::vector<FuzzBytes> SubtitleSeeds()
{
    CCatWriter w;
    // Covers a cue without a name, a text with bytes above 0x7F, and the name v_b in both sections
    // with different texts.
    w.File(0, "", WriteSubtitleSection({{"", "no name"}, {"v_a", "first"}, {"v_b", "\x82\xA0"}}));
    w.File(0, "", WriteSubtitleSection({{"v_b", "other section"}}));
    return {w.Build()};
}

}  // namespace

// Each name must match its folder under regress: SavedInputsRun fails on a folder that no target
// claims, so rename both together.
ORV_FUZZ_TARGET(texts, RunTextTable, TextTableSeeds);
ORV_FUZZ_TARGET(subtitles, RunSubtitles, SubtitleSeeds);
ORV_FUZZ_TARGET(stage_header, RunStageHeader, StageHeaderSeeds);
ORV_FUZZ_TARGET(fnm, RunFnameList, FnameListSeeds);
ORV_FUZZ_TARGET(csv, RunCsv, CsvSeeds);
ORV_FUZZ_TARGET(equip, RunEquipTables, EquipTableSeeds);
ORV_FUZZ_TARGET(chara_param, RunCharaParam, CharaParamSeeds);
