#include "tools/script_pack_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "adv/cgamescript.h"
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

// The staged middle of the story scene and its epilogue label: the lines
// (line ids go on from the talk lines' ids), a voice that comes without a
// line, the effect cues and the music of the scene.
const DemoLine kStagingLines[] = {
    {"mia_004", "That house by the road is mine."},
    {"mia_005", "Follow the road over the <cGold>green hills</c> to reach the town."},
    {"mia_006", "The neighbours have come to see who you are."},
    {"", "The afternoon goes by in talk."},
    {"mia_008", "Evening already. Do you hear the bells?"},
    {"mia_009", "Thunder! A storm is coming in from the hills."},
    {"mia_010", "One more thing. The quest board is in the town."},
};
constexpr s32 kFirstStagingLineId = 4;
const char* const kStagingVoiceOnly = "mia_gasp";
const char* const kStagingEffectCues[] = {"chime", "thunder"};
const char* const kStagingMusic = "003_track02";
// The quiet tune under the greeting, until the place is shown.
const char* const kGreetingMusic = "008_track07";
constexpr const char* kEpilogueLabel = "adv000_2";

// A staged line; a line without a voice cue is narration (no speaker).
std::string StagingLine(s32 i)
{
    const DemoLine& l = kStagingLines[i];
    const std::string sSpeaker = l.pszCue[0] != 0 ? "Mia:Mia:" : "-::";
    return "{C3:" + sSpeaker + l.pszText + ":" + l.pszCue + ":" + std::to_string(kFirstStagingLineId + i) + "}\n";
}

// Shift-JIS "yoko": the shake's horizontal direction.
const char* const kShakeSideways = "\x89\xA1";

// The place shown around after the greeting: its name and music, Mia
// smiling and nodding, a zoom on the hills, the crowd, time passing in
// fades and a colour, the place at dusk, a thunderclap (a white flash with
// a shake, sparks on Mia), a flag counted up, and Mia leaving sideways and
// coming back up.
std::string StoryStagingText()
{
    return "// The place shown around.\n"
           "{C1:Room:Mia's house:Icon0}\n"
           "{C33:" + std::string(kStagingMusic) + ":PLAY:60:80}\n"
           "{C11:Mia:P2:20}\n"
           "{C13:Mia:Smile:0}{C12:Mia:Nod:Stand:20}\n" +
           StagingLine(0) +
           "{C7:140:40}{C6:50}\n" +
           StagingLine(1) +
           "{C8:30}\n"
           "{C15:Crowd:P5:15}\n"
           "{C11:Mia:P3:20}\n" +
           StagingLine(2) +
           "{C17:Crowd:P7:20}\n"
           "{C16:Crowd}\n"
           "{C2:}\n"
           "// Time passes.\n"
           "{C31:OFF}\n"
           "{C21:30}\n"
           "{C0:Night}\n"
           "{C20:30}\n" +
           StagingLine(3) +
           "{C31:ON}\n"
           "{C23:40}\n"
           "{C0:RoomDusk}\n"
           "{C32:" + kStagingEffectCues[0] + "}\n" +
           StagingLine(4) +
           "{C19:6}\n"
           "{C22:30:" + kShakeSideways + "}{C32:" + kStagingEffectCues[1] + "}\n"
           "{C18:12}\n"
           "{C34:" + kStagingVoiceOnly + ":PLAY}\n"
           "{C30:Mia:Spark:0}{C14:Mia:Stand:10}\n" +
           StagingLine(5) +
           "{C29:Visits:+:1}\n"
           "{C42:ACH_DEMO}\n"
           "{C35:0}\n"
           "{C33:" + kStagingMusic + ":VOL:0:50}\n"
           "{C10:Mia:20:Right}\n"
           "{C9:Mia:Stand:P12:20:Below}\n"
           "{C33:" + kStagingMusic + ":STOP:60}\n";
}

// The epilogue the scene jumps to: the place at dusk, Mia's last word
// from the left, everything closed and the script left.
std::string StoryEpilogueText()
{
    return "// The epilogue.\n"
           "{BEGIN}\n"
           "{C0:RoomDusk}\n"
           "{C9:Mia:Stand:P13:20:Left}\n" +
           DemoStoryFaceLines(3) +
           StagingLine(6) +
           "{C5:}\n"
           "{C44:}\n"
           "{END}\n";
}

}  // namespace

std::vector<ScenarioTableDesc> DemoStoryTables()
{
    CsvRows syntax{{"BEGIN", "BEGIN"}, {"END", "END"}};
    for (s32 i = 0; i <= 46; ++i) {
        syntax.push_back({i == 0 ? "GAME" : "", ScriptSjis("C" + std::to_string(i) + ":")});
    }
    // The block's opener names its closer: "{C25:}" ... "{C26:}" is a block.
    syntax[2 + ADV_CMD_BLOCK_BEGIN].push_back(ScriptSjis("C" + std::to_string(ADV_CMD_BLOCK_END) + ":"));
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
    t[8] = {"BG.CSV", {{"Room", "1"}, {"RoomDusk", "2"}}};
    t[9] = {"ICON.CSV", {{"Icon0"}}};
    t[10] = {"COLOUR.CSV", {{"Black", "0"}, {"Night", "1053744"}}};
    t[11] = {"TEXTCOLOUR.CSV", {{"Default", "16777215"}, {"Gold", "16766720"}}};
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
                             "{C33:" + std::string(kGreetingMusic) + ":PLAY:30:70}\n"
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
                             StoryStagingText() +
                             "{C32:door}\n" +
                             StoryLine(3) +
                             "{C10:Mia:10:Fade}\n"
                             "{C4:}\n"
                             "{C43:" + kEpilogueLabel + "}\n"
                             "{END}\n";
    return {{DEMO_STORY_LABEL, ScriptSjis(text)}, {kEpilogueLabel, ScriptSjis(StoryEpilogueText())}};
}

std::vector<std::string> DemoStoryVoiceCues()
{
    std::vector<std::string> cues;
    for (const DemoLine& l : kStoryLines) cues.emplace_back(l.pszCue);
    for (const DemoLine& l : kStagingLines) {
        if (l.pszCue[0] != 0) cues.emplace_back(l.pszCue);
    }
    cues.emplace_back(kStagingVoiceOnly);
    return cues;
}

namespace {

// The letters a line shows: its colour markup ("<cGold>", "</c>") left out.
size_t ShownLetters(std::string_view text)
{
    size_t uCount = 0;
    bool bMarkup = false;
    for (const char c : text) {
        if (c == '<') bMarkup = true;
        if (!bMarkup) ++uCount;
        if (c == '>') bMarkup = false;
    }
    return uCount;
}

f32 SpokenSeconds(std::string_view text)
{
    return std::max(1.0f, 0.4f + f32(ShownLetters(text)) / 14.0f);
}

constexpr f32 kGaspSeconds = 0.6f;

}  // namespace

std::vector<f32> DemoStoryVoiceSeconds()
{
    std::vector<f32> seconds;
    for (const DemoLine& l : kStoryLines) seconds.push_back(SpokenSeconds(l.pszText));
    for (const DemoLine& l : kStagingLines) {
        if (l.pszCue[0] != 0) seconds.push_back(SpokenSeconds(l.pszText));
    }
    seconds.push_back(kGaspSeconds);
    return seconds;
}

f32 DemoStoryVoiceSecondsOf(const std::string& sCue)
{
    const std::vector<std::string> cues = DemoStoryVoiceCues();
    const std::vector<f32> seconds = DemoStoryVoiceSeconds();
    for (size_t i = 0; i < cues.size() && i < seconds.size(); ++i) {
        if (cues[i] == sCue) return seconds[i];
    }
    return 1.5f;
}

std::vector<std::string> DemoStoryEffectCues()
{
    std::vector<std::string> cues = {"door"};
    for (const char* psz : kStagingEffectCues) cues.emplace_back(psz);
    return cues;
}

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
