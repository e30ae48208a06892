#include "tools/script_pack_writer.h"

#include <filesystem>
#include <fstream>

#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"
#include "tools/story_face_script.h"
#include "tools/text_table_writer.h"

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
        LogWrittenText(s.text);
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

namespace {

// Voice cue, line id and text of the story's talk lines.
struct DemoLine {
    const char* pszCue;
    const char* pszText;
};
const DemoLine kStoryLines[] = {
    {"mia_000", "Welcome to the demo."},
    {"mia_001", "We have met before."},
    {"mia_002", "Nice to meet you."},
    {"mia_003", "Until next time."},
};

std::string StoryLine(s32 i)
{
    return "{C3:Mia:Mia:" + std::string(kStoryLines[i].pszText) + ":" + kStoryLines[i].pszCue + ":" +
           std::to_string(i) + "}\n";
}

}  // namespace

std::vector<ScenarioTableDesc> DemoStoryTables()
{
    CsvRows syntax{{"BEGIN", "BEGIN"}, {"END", "END"}};
    for (s32 i = 0; i <= 46; ++i) {
        syntax.push_back({i == 0 ? "GAME" : "", ScriptSjis("C" + std::to_string(i) + ":")});
    }
    CsvRows places;
    for (s32 i = 0; i < 28; ++i) places.push_back({"P" + std::to_string(i)});
    std::vector<ScenarioTableDesc> t(17);
    t[0] = {"SYNTAX.CSV", syntax};
    // Speakers: name, two lip-sync rows (Mia's character row 0), voice number.
    t[1] = {"SPEAKER.CSV", {{"Mia", "0", "-1", "0", "ACH_DEMO"}}};
    t[2] = {"KEY.CSV", {{"CHOICE", "yes", "1"}}};
    t[3] = {"CHARA.CSV", {{"Mia", "0"}}};
    t[4] = {"MOB.CSV", {{"Crowd", "1"}}};
    t[7] = {"STILL.CSV", {{"Still0"}}};
    t[8] = {"BG.CSV", {{"Room", "1"}}};
    t[9] = {"ICON.CSV", {{"Icon0"}}};
    t[10] = {"COLOUR.CSV", {{"Black", "0"}}};
    t[11] = {"TEXTCOLOUR.CSV", {{"Default", "16777215"}}};
    t[12] = {"PLACE.CSV", places};
    t[13] = {"TRANS.CSV", {{"Fade"}, {"Right"}, {"Left"}, {"Below"}}};
    t[15] = {"EFFECT.CSV", {{"Spark", "0"}}};
    // Character 0: expressions, poses, the motions of each pose.
    t[16] = {"CHARA00.CSV", DemoStoryCharaRows()};
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].name.empty()) t[i] = {"TABLE" + std::to_string(i) + ".CSV", {{"-"}}};
    }
    return t;
}

std::vector<SceneScriptDesc> DemoStoryScripts()
{
    const std::string text = "// The demo story scene.\n"
                             "{BEGIN}\n"
                             "{C0:Room}\n"
                             "{C9:Mia:Stand:P12:10:Fade}\n" +
                             DemoStoryFaceLines(-1) +
                             "{C36:1}\n" +
                             StoryLine(0) + DemoStoryFaceLines(0) +
                             "{C28:Met:ON}\n"
                             "{C25:}{C27:Met:ON}\n" +
                             StoryLine(1) + DemoStoryFaceLines(1) +
                             "{C27:}\n" +
                             StoryLine(2) +
                             "{C26:}\n" +
                             DemoStoryFaceLines(2) +
                             "{C32:door}\n" +
                             StoryLine(3) +
                             "{C10:Mia:10:Fade}\n"
                             "{C4:}\n"
                             "{END}\n";
    return {{DEMO_STORY_LABEL, ScriptSjis(text)}};
}

std::vector<std::string> DemoStoryVoiceCues()
{
    std::vector<std::string> cues;
    for (const DemoLine& l : kStoryLines) cues.emplace_back(l.pszCue);
    return cues;
}

std::vector<std::string> DemoStoryEffectCues() { return {"door"}; }

bool WriteDemoScenarioPacks(const std::string& sFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(sFolder + "/adv", ec);
    const std::vector<u8> tables = WriteScriptCsvPack(DemoStoryTables());
    const std::vector<u8> scripts = WriteAdvScriptPack(DemoStoryScripts());
    const std::pair<std::string, const std::vector<u8>*> files[] = {{"/adv/script_csv.cat", &tables},
                                                                   {"/adv/adv_script.cat", &scripts}};
    for (const auto& [name, pBytes] : files) {
        std::ofstream out(sFolder + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pBytes->data()), std::streamsize(pBytes->size()));
        if (!out) return false;
    }
    std::filesystem::create_directories(sFolder + "/Fnames", ec);
    CFnameListWriter list;
    list.Group("SCENARIO").Entry({"SCRIPT", "MAIN"}, "adv/adv_script.cat").Entry({"CSV"}, "adv/script_csv.cat");
    const std::vector<u8> fnm = list.Build();
    std::ofstream out(sFolder + "/Fnames/scenario_adv.fnm", std::ios::binary);
    out.write(reinterpret_cast<const char*>(fnm.data()), std::streamsize(fnm.size()));
    return static_cast<bool>(out);
}
