// Story data as the story scene loads and uses it:
//   scenario_csv  the "SCRIPT_CSV" pack read into its pack record, every
//                 file of its text section parsed into a table as the
//                 scene's set-up parses them, and the demo scene scripts
//                 then parsed against the first three tables (syntax,
//                 tags, keys), their commands read and messages walked
//   coded_text    a message line with its colour codes through the talk
//                 window's message state: made pending, committed, revealed
//                 glyph by glyph and drawn at every step with the text
//                 renderer's current font
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "adv/adv_talk_ui.h"
#include "adv/cscript.h"
#include "adv/message_text.h"
#include "data/ccsvtable.h"
#include "fuzz_cat.h"
#include "fuzz_target.h"
#include "graphics/font.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"
#include "system/matrix.h"
#include "tools/font_pack_writer.h"
#include "tools/script_pack_writer.h"

namespace {

constexpr s32 STORY_SCRIPT_TABLES = 3;  // syntax, tags, keys
constexpr s32 STORY_MESSAGE_WALK_LIMIT = 100000;

// One scene script parsed against the tables, its commands read and its
// messages walked; false when the parser refused it.
bool ParseScript(const std::string& text, const CCsvTable* pTables)
{
    CScript script;
    script.Init();
    bool bAccepted = false;
    if (script.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, nullptr) > 0) {
        const s32 e = script.Load(text.c_str(), static_cast<s32>(text.size()), &pTables[0], &pTables[1], &pTables[2]);
        bAccepted = e >= 0;
        if (bAccepted) {
            char sz[SCRIPT_ARG_CAPACITY];
            s32 aiStart[SCRIPT_ARG_STARTS];
            for (s32 i = 0; i < script.GetCommandCount(e); ++i) {
                s32 iCode = -1;
                script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, i);
            }
            s32 iSteps = 0;
            for (s32 m = script.FindFirstMessage(e); m >= 0 && iSteps <= STORY_MESSAGE_WALK_LIMIT;
                 m = script.FindNextMessage(e, m)) {
                if (++iSteps > STORY_MESSAGE_WALK_LIMIT) {
                    __builtin_trap();  // the walk must end
                }
            }
            script.Release(e);
        }
    }
    script.Free();
    return bAccepted;
}

bool RunScenarioCsv(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    if (!InitMemoryArena() || !SetupArenas()) {
        return false;
    }
    constexpr const char* kPool = "fuzz_script_csv";
    static const std::vector<SceneScriptDesc> s_scripts = DemoSceneScripts();
    CCatAsset set;
    set.Init();
    set.MakeBuff(1);
    GetGameMem()->CreatePool(kPool);
    CatAssetInfo* pPack = set.GetAssetInfo("SCRIPT_CSV");
    bool bRead = false;
    if (FuzzReadCatIntoPack(pPack, GetGameMem()->GetPool(kPool), image)) {
        CatCreateObjects(pPack);
        const s32 nFiles = CatGetFileCount(pPack, SCRIPT_PACK_SECTION, nullptr);
        std::vector<CCsvTable> tables(static_cast<size_t>(std::max(nFiles, STORY_SCRIPT_TABLES)));
        for (s32 i = 0; i < nFiles; ++i) {
            s32 iSize = 0;
            const char* pszName = nullptr;
            const char* p = static_cast<const char*>(CatGetFile(pPack, i, SCRIPT_PACK_SECTION, &iSize, &pszName));
            tables[static_cast<size_t>(i)].Reset();
            if (p != nullptr && iSize > 0) {
                tables[static_cast<size_t>(i)].Parse(p, iSize);
            }
        }
        bRead = nFiles >= STORY_SCRIPT_TABLES;
        for (const SceneScriptDesc& s : s_scripts) {
            ParseScript(s.text, tables.data());
        }
        for (CCsvTable& t : tables) {
            t.Release();
        }
    }
    set.Release();
    GetGameMem()->FreePool(kPool);
    ReleaseArenas();
    TermMemoryArena();
    return bRead;
}

std::vector<FuzzBytes> ScenarioCsvSeeds()
{
    std::vector<ScenarioTableDesc> tables = DemoScenarioTables();
    std::vector<FuzzBytes> seeds = {WriteScriptCsvPack(tables)};
    tables.resize(std::min<size_t>(tables.size(), STORY_SCRIPT_TABLES));
    seeds.push_back(WriteScriptCsvPack(tables));
    return seeds;
}

// The text with a terminator, as the script hands a line to the window.
bool RunCodedText(const u8* pData, size_t uSize)
{
    if (uSize == 0) {
        return false;
    }
    FuzzBytes text(pData, pData + uSize);
    text.push_back(0);
    static const std::vector<u8> s_list = WriteFontCharacterList({' ', 'A', 'B', 'c', 'r', 0x8140, 0x82A0});
    static const std::vector<u8> s_widths = WriteFontWidthBlock(FontWidthDesc{1, 32, 32, 32, 32, {10, 20, 30, 12, 16}});
    InitFonts();
    BuildFontGlyphs(s_list.data(), s_list.size(), s_widths.data(), s_widths.size(), 0, 0);
    SetFont(0);
    SetElapsedFrames(1.0f);

    AdvMessageState state;
    CAdvNameUi name;
    CAdvCursorUi cursor;
    name.Reset();
    cursor.Reset();
    state.Reset();
    state.SetTextSpeed(1.0f);
    state.SetPendingText(reinterpret_cast<const char*>(text.data()));
    state.SetPendingSpeaker(0, reinterpret_cast<const char*>(text.data()));
    state.SetPendingVoiceCue(reinterpret_cast<const char*>(text.data()));
    const bool bCommitted = state.Commit(&name);
    AdvTextAnchor anchor;
    anchor.vPos = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    anchor.vScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    Matrix44 identity;
    identity.InitIdentity();
    const s32 nGlyphs = state.nGlyphs;
    for (s32 i = 0; i < 40 && i <= nGlyphs; ++i) {
        state.StepReveal(&cursor);
        state.DrawText(anchor, identity, identity);
    }
    state.fRevealTimer = -1.0f;
    state.DrawText(anchor, identity, identity);
    const char* psz = reinterpret_cast<const char*>(text.data());
    DrawCodedTextSpaced(psz, 10.0f, 20.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f);
    ReleaseFonts();
    return bCommitted && nGlyphs >= 0;
}

std::vector<FuzzBytes> CodedTextSeeds()
{
    const std::string a = std::string("AB \x07") + "cFF000080Bc\x82\xA0\x07rA\nBA";
    const std::string b = "A\x07" "c00FF00FFAAAA\x07" "x\x81\x40 B\n\nc";
    return {FuzzBytes(a.begin(), a.end()), FuzzBytes(b.begin(), b.end())};
}

}  // namespace

ORV_FUZZ_TARGET(scenario_csv, RunScenarioCsv, ScenarioCsvSeeds);
ORV_FUZZ_TARGET(coded_text, RunCodedText, CodedTextSeeds);
