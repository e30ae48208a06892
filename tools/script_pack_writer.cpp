#include "tools/script_pack_writer.h"

#include <filesystem>
#include <fstream>

#include "tools/ccatwriter.h"

std::string ScriptSjis(std::string_view markup)
{
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
        const u8 b = static_cast<u8>(markup[i]);
        if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < markup.size()) {
            out += markup.substr(i, 2);
            ++i;
            continue;
        }
        switch (markup[i]) {
        case ':': out += "\x81\x46"; break;
        case '[': out += "\x81\x75"; break;
        case ']': out += "\x81\x76"; break;
        case '(': out += "\x81\x69"; break;
        case ')': out += "\x81\x6A"; break;
        case '~': out += "\x81\x40"; break;
        default: out += markup[i]; break;
        }
    }
    return out;
}

std::vector<u8> WriteScriptCsvPack(const std::vector<ScenarioTableDesc>& tables)
{
    CCatWriter w;
    w.Section(SCRIPT_PACK_SECTION);
    for (const ScenarioTableDesc& t : tables) {
        std::vector<u8> bytes = WriteCsvTable(t.rows);
        if (bytes.empty() && !t.rows.empty()) {
            return {};
        }
        w.File(SCRIPT_PACK_SECTION, t.name, std::move(bytes));
    }
    return w.Build();
}

std::vector<u8> WriteAdvScriptPack(const std::vector<SceneScriptDesc>& scripts)
{
    CCatWriter w;
    w.Section(SCRIPT_PACK_SECTION);
    for (const SceneScriptDesc& s : scripts) {
        w.File(SCRIPT_PACK_SECTION, s.label + ".TXT", std::vector<u8>(s.text.begin(), s.text.end()));
    }
    return w.Build();
}

std::vector<ScenarioTableDesc> DemoScenarioTables()
{
    const auto S = [](const char* psz) { return ScriptSjis(psz); };
    ScenarioTableDesc syntax{"SYNTAX.CSV",
                             {
                                 {"BEGIN", "BEGIN"},
                                 {"END", "END"},
                                 {"VOICE", "VOICE"},
                                 {"SHIFT", "SHIFT"},
                                 {"WAIT", "WAIT"},
                                 {"GAME", S("BG:")},
                                 {"", S("CHARA:")},
                                 {"", S("IF:"), "ENDIF"},
                                 {"", "ENDIF"},
                                 {"", "CLOSE"},
                                 {"JUMP", S("SELECT:"), "SELECTEND", "#1", "CHOICE", "#2"},
                             }};
    ScenarioTableDesc tags{"TAG.CSV",
                           {
                               {"Mia", "0"},
                               {"Rook", "1"},
                           }};
    ScenarioTableDesc keys{"KEY.CSV",
                           {
                               {"CHOICE", "yes", "1"},
                               {"", "no", "0"},
                               {"NAME", "hero", "Hero"},
                           }};
    return {syntax, tags, keys};
}

std::vector<SceneScriptDesc> DemoSceneScripts()
{
    return {{"DEMO_000", ScriptSjis("// The demo scene.\n"
                                    "{BEGIN}\n"
                                    "{BG:1}\n"
                                    "{Mia}{VOICE:mia_000}[Welcome, {NAME:hero}.]\n"
                                    "{CHARA:0:1}\n"
                                    "{Rook}(The road is long.){WAIT:30}\n"
                                    "{CLOSE}\n"
                                    "{END}\n")}};
}

bool WriteDemoScenarioPacks(const std::string& sFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(sFolder + "/adv", ec);
    const std::vector<u8> tables = WriteScriptCsvPack(DemoScenarioTables());
    const std::vector<u8> scripts = WriteAdvScriptPack(DemoSceneScripts());
    const std::pair<std::string, const std::vector<u8>*> files[] = {{"/adv/script_csv.cat", &tables},
                                                                   {"/adv/adv_script.cat", &scripts}};
    for (const auto& [name, pBytes] : files) {
        std::ofstream out(sFolder + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pBytes->data()), std::streamsize(pBytes->size()));
        if (!out) return false;
    }
    return true;
}
