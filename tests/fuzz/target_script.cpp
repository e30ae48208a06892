// Readers of story text: a scene script parsed against the demo scenario's
// syntax, tag and key tables, then every command read back and the message
// walk followed; and message text walked glyph by glyph.
#include <cstdlib>
#include <vector>

#include "adv/cscript.h"
#include "adv/message_text.h"
#include "data/ccsvtable.h"
#include "fuzz_target.h"
#include "system/cat_format.h"
#include "system/cmemory.h"
#include "tools/script_pack_writer.h"

namespace {

constexpr s32 SCRIPT_TABLES_READ = 3;   // syntax, tags, keys
constexpr s32 MESSAGE_WALK_LIMIT = 100000;

bool RunSceneScript(const u8* pData, size_t uSize)
{
    if (uSize == 0 || uSize > 0x7FFFFFFF || !InitMemoryArena()) {
        return false;
    }
    const std::vector<u8> pack = WriteScriptCsvPack(DemoScenarioTables());
    const ByteView image(pack.data(), pack.size());
    const ByteView section = CatHeadSectionView(image, SCRIPT_PACK_SECTION);
    CCsvTable tables[SCRIPT_TABLES_READ];
    for (s32 i = 0; i < SCRIPT_TABLES_READ; ++i) {
        const char* p = static_cast<const char*>(CatSectionItem(section, i));
        if (p == nullptr || !tables[i].Parse(p, static_cast<s32>(CatSectionItemSize(section, i)))) {
            std::abort();   // the writer's own tables must read
        }
    }
    const FuzzBytes text = FuzzCopy(pData, uSize);
    CScript script;
    script.Init();
    bool bAccepted = false;
    if (script.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, nullptr) > 0) {
        const char* pText = text.empty() ? "" : reinterpret_cast<const char*>(text.data());
        const s32 e = script.Load(pText, static_cast<s32>(text.size()), &tables[0], &tables[1], &tables[2]);
        bAccepted = e >= 0;
        if (bAccepted) {
            char sz[SCRIPT_ARG_CAPACITY];
            s32 aiStart[SCRIPT_ARG_STARTS];
            for (s32 i = 0; i < script.GetCommandCount(e); ++i) {
                s32 iCode = -1;
                script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, i);
            }
            s32 iSteps = 0;
            for (s32 m = script.FindFirstMessage(e); m >= 0; m = script.FindNextMessage(e, m)) {
                if (++iSteps > MESSAGE_WALK_LIMIT) {
                    std::abort();   // the walk must end
                }
            }
            script.Release(e);
        }
    }
    script.Free();
    for (CCsvTable& t : tables) t.Release();
    TermMemoryArena();
    return bAccepted;
}

std::vector<FuzzBytes> SceneScriptSeeds()
{
    std::vector<FuzzBytes> out;
    for (const SceneScriptDesc& s : DemoSceneScripts()) {
        out.emplace_back(s.text.begin(), s.text.end());
    }
    return out;
}

// The text with a terminator, in a block of exactly that size. An empty
// input has nothing to walk.
bool RunMessageGlyphs(const u8* pData, size_t uSize)
{
    if (uSize == 0) {
        return false;
    }
    FuzzBytes text(pData, pData + uSize);
    text.push_back(0);
    const char* psz = reinterpret_cast<const char*>(text.data());
    const s32 n = CountGlyphs(psz);
    FuzzBytes copy(text.size());
    char* pCopy = reinterpret_cast<char*>(copy.data());
    if (CopyGlyphs(pCopy, psz, 1 << 30, 0) != n || CountGlyphs(pCopy) != n) {
        std::abort();
    }
    if (n > 0 && CopyGlyphs(pCopy, psz, 1 << 30, n / 2) != n - n / 2) {
        std::abort();
    }
    return true;
}

std::vector<FuzzBytes> MessageGlyphSeeds()
{
    const std::string s = std::string("ab\x07") + "cFF000080cd\x82\xA0\x07r\xB1";
    return {FuzzBytes(s.begin(), s.end()), FuzzBytes{0x82}, FuzzBytes{'x', 0x07, 'c', 'F'}};
}

}  // namespace

ORV_FUZZ_TARGET(scene_script, RunSceneScript, SceneScriptSeeds);
ORV_FUZZ_TARGET(message_glyphs, RunMessageGlyphs, MessageGlyphSeeds);
