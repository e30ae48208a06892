#include "tools/script_pack_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "adv/cgamescript.h"
#include "tools/ccatwriter.h"
#include "tools/demo_names.h"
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
    {"mia_000", "Welcome to the village, traveller."},
    {"mia_001", "Wait, I know your face. Have we met?"},
    {"mia_002", "I am Mia. Nice to meet you."},
    {"mia_003", "Come inside before the rain starts."},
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

// The epilogue's lines, spoken by Mia and her twin sister Lina (line ids
// go on from the staged lines').
const DemoLine kEpilogueLines[] = {
    {"lina_000", "Mia! There you are. And this must be our traveller."},
    {"mia_011", "My sister Lina. She runs the stall at the festival."},
    {"lina_001", "The harvest festival is tonight. You will come, won't you?"},
    {"lina_002", "Good. Then we will see you in the square."},
    {"lina_003", "Oh. Next time, then. The bells will ring for a week."},
};
constexpr s32 kFirstEpilogueLineId = kFirstStagingLineId + s32(std::size(kStagingLines));

// One spoken line of the epilogue as the script writes it: the voice tag,
// then the quote holding the line as it was recorded (with the traveller's
// name put in), the mark that paces the reading, and the command that
// shows it.
std::string EpilogueLine(s32 i, const char* pszRecorded, const char* pszMark = "")
{
    const DemoLine& l = kEpilogueLines[i];
    const bool bLina = l.pszCue[0] == 'l';
    const std::string sSpeaker = bLina ? "Lina:Lina:" : "Mia:Mia:";
    return std::string("{VOICE:") + l.pszCue + "}[" + pszRecorded + pszMark + "{C3:" + sSpeaker + l.pszText + ":" +
           l.pszCue + ":" + std::to_string(kFirstEpilogueLineId + i) + "}]\n";
}

// The epilogue the scene jumps to: a look through the window at the hills
// (the room's still), the place at dusk, Mia's last word from the left and
// her sister coming in from the left, the festival's banner over the two
// while the traveller answers, everything closed and the script left.
std::string StoryEpilogueText()
{
    return "// The epilogue.\n"
           "{BEGIN}\n"
           "{C0:Room}\n"
           "{C24:Window}\n"
           "(Through the window the hills turn gold.{WAIT:20})\n"
           "{C6:60}\n"
           "{C0:RoomDusk}\n"
           "{C9:Mia:Stand:P13:20:Left}\n" +
           DemoStoryFaceLines(3) +
           StagingLine(6) +
           "{C9:Lina:Stand:P10:20:Left}\n" +
           EpilogueLine(0, "Mia! There you are. And this must be our {NAME:hero}.") +
           EpilogueLine(1, "My sister Lina.", "{SHIFT:10}") +
           "{C37:Festival}\n" +
           EpilogueLine(2, "The harvest festival is tonight.", "{WAIT:15}") +
           "// The traveller's answer: yes when they have met before. The\n"
           "// block plays it, the branches mark which line follows which.\n"
           "{C25:}{C27:Met:ON}\n"
           "{SELECT:yes}\n" +
           EpilogueLine(3, "Good. Then we will see you in the square.") +
           "{SELECTEND}\n"
           "{C27:}\n"
           "{SELECT:no}\n" +
           EpilogueLine(4, "Oh. Next time, then.") +
           "{SELECTEND}\n"
           "{C26:}\n"
           "{C38:}\n"
           "// The village news tells of the traveller's coming.\n"
           "{C28:Op_" + std::string(DEMO_NEWS_LABEL) + ":ON}\n"
           "{C10:Lina:20:Left}\n"
           "{C5:}\n"
           "{C44:}\n"
           "{END}\n";
}

// The ending's lines: the twins in the square on the festival night, and
// the narration that closes the story (line ids go on from the epilogue's).
const DemoLine kEndingLines[] = {
    {"mia_012", "Listen! The bells. The festival has begun."},
    {"lina_004", "You came after all. Welcome to the square, traveller."},
    {"", "The lanterns burn until dawn. The quarry's tale lives on."},
};
constexpr s32 kFirstEndingLineId = kFirstEpilogueLineId + s32(std::size(kEpilogueLines));

// A line spoken by one of the twins (the cue names the speaker), with its
// voice tag and line id.
std::string TwinLine(const DemoLine& l, s32 iId)
{
    const std::string sSpeaker = l.pszCue[0] == 'l' ? "Lina:Lina:" : "Mia:Mia:";
    return std::string("{VOICE:") + l.pszCue + "}[{C3:" + sSpeaker + l.pszText + ":" + l.pszCue + ":" +
           std::to_string(iId) + "}]\n";
}

std::string EndingLine(s32 i)
{
    const DemoLine& l = kEndingLines[i];
    if (l.pszCue[0] == 0) {
        return "{C3:-::" + std::string(l.pszText) + "::" + std::to_string(kFirstEndingLineId + i) + "}\n";
    }
    return TwinLine(l, kFirstEndingLineId + i);
}

// The story's ending: the square on the festival night, the twins, the
// festival's banner, the closing narration; everything closed, then the
// ending command: the story goes on to its staff roll.
std::string StoryEndingText()
{
    return "// The ending.\n"
           "{BEGIN}\n"
           "{C0:RoomDusk}\n"
           "{C1:Square:The town square:Icon0}\n"
           "{C33:" + std::string(kStagingMusic) + ":PLAY:60:80}\n"
           "{C9:Mia:Stand:P13:20:Fade}\n" +
           EndingLine(0) +
           "{C9:Lina:Stand:P10:20:Left}\n" +
           EndingLine(1) +
           "{C37:Festival}\n" +
           EndingLine(2) +
           "{C38:}\n"
           "{C33:" + kStagingMusic + ":STOP:60}\n"
           "{C10:Lina:20:Left}\n"
           "{C10:Mia:10:Fade}\n"
           "{C5:}\n"
           "{C41:}\n"
           "{END}\n";
}

// The capital's town event: Lina at her lantern stall in Soria's market,
// Mia with her (line ids go on from the ending's).
const DemoLine kCityLines[] = {
    {"lina_005", "Welcome to Soria, traveller! The capital is busy today."},
    {"mia_013", "Lina sells her lanterns here before every festival."},
    {"lina_006", "The whole market talks of how you cleared the quarry."},
    {"mia_014", "Come, we should head home before the gates close."},
};
constexpr s32 kFirstCityLineId = kFirstEndingLineId + s32(std::size(kEndingLines));

// The twins leave (Lina to the left, Mia fading out), everything is closed
// and the script returns to whatever played it.
std::string TwinsLeaveAndReturn()
{
    return "{C10:Lina:20:Left}\n"
           "{C10:Mia:10:Fade}\n"
           "{C5:}\n"
           "{C44:}\n"
           "{END}\n";
}

std::string CityLine(s32 i) { return TwinLine(kCityLines[i], kFirstCityLineId + i); }

// The visit: the capital's name and its theme, Lina at her stall, Mia
// coming in beside her, both leaving; everything closed, then back to the
// world map.
std::string CityVisitText()
{
    return "// A visit to the capital.\n"
           "{BEGIN}\n"
           "{C0:Room}\n"
           "{C1:Market:Soria, the capital:Icon0}\n"
           "{C33:" + std::string(kStagingMusic) + ":PLAY:60:80}\n"
           "{C9:Lina:Stand:P10:20:Left}\n" +
           CityLine(0) +
           "{C9:Mia:Stand:P13:20:Fade}\n" +
           CityLine(1) +
           CityLine(2) +
           CityLine(3) +
           "{C33:" + kStagingMusic + ":STOP:60}\n" +
           TwinsLeaveAndReturn();
}

// The VS mode's champion: the twins at the arena after the final, Lina
// calling the win like the arena's announcer (line ids go on from the
// town event's).
const DemoLine kChampionLines[] = {
    {"lina_007", "The arena has a new champion!"},
    {"mia_015", "You were wonderful out there."},
    {"lina_008", "Come, the town is waiting to cheer for you."},
};
constexpr s32 kFirstChampionLineId = kFirstCityLineId + s32(std::size(kCityLines));

// After the final is won: the arena (its picture and name) and the festival tune, Lina
// calling the win, Mia coming in beside her, a happy face, the twins
// leaving; everything closed, and the VS mode goes on.
std::string ChampionText()
{
    return "// The arena's new champion.\n"
           "{BEGIN}\n"
           "{C0:Arena}\n"
           "{C1:Arena:The arena:Icon0}\n"
           "{C33:" + std::string(kStagingMusic) + ":PLAY:60:80}\n"
           "{C9:Lina:Stand:P10:20:Left}\n" +
           TwinLine(kChampionLines[0], kFirstChampionLineId) +
           "{C9:Mia:Stand:P13:20:Fade}\n"
           "{C13:Mia:Happy:10}\n" +
           TwinLine(kChampionLines[1], kFirstChampionLineId + 1) +
           TwinLine(kChampionLines[2], kFirstChampionLineId + 2) +
           "{C33:" + kStagingMusic + ":STOP:60}\n" +
           TwinsLeaveAndReturn();
}

// A VS match lost, one scene for each fighter in its first form: the
// narration names the beaten fighter, Mia's word follows (her own when
// she is the one beaten; the others share one) and Lina answers her. Each
// scene's lines have the same ids (the read marks are kept per scene).
struct DemoLossScene {
    const char* pszNarration;
    DemoLine reply;
};
const DemoLine kLossComfort = {"mia_016", "Chin up. The arena opens again tomorrow."};
const DemoLine kLossAnswer = {"lina_009", "Come home first. A warm supper sets everything right."};
const DemoLossScene kLossScenes[10] = {
    {"Aster is beaten, and the crowd falls quiet.", kLossComfort},
    {"Mia is beaten, and the crowd falls quiet.", {"mia_017", "I lost... but next time I will be ready."}},
    {"Rook is beaten, and the crowd falls quiet.", kLossComfort},
    {"Selene is beaten, and the crowd falls quiet.", kLossComfort},
    {"Bram is beaten, and the crowd falls quiet.", kLossComfort},
    {"Ivy is beaten, and the crowd falls quiet.", kLossComfort},
    {"Corin is beaten, and the crowd falls quiet.", kLossComfort},
    {"Nell is beaten, and the crowd falls quiet.", kLossComfort},
    {"Tobias is beaten, and the crowd falls quiet.", kLossComfort},
    {"Wren is beaten, and the crowd falls quiet.", kLossComfort},
};
constexpr s32 kFirstLossLineId = kFirstChampionLineId + s32(std::size(kChampionLines));

// The lost match: the arena (its picture and name), the narration over it, Mia coming in
// with a gloomy face and her word, Lina coming in beside her with her
// answer; both leave, and the VS menu comes back (the arena's music plays
// on under the scene).
std::string LossText(const DemoLossScene& scene)
{
    return "// A lost match in the arena.\n"
           "{BEGIN}\n"
           "{C0:Arena}\n"
           "{C1:Arena:The arena:Icon0}\n"
           "{C3:-::" + std::string(scene.pszNarration) + "::" + std::to_string(kFirstLossLineId) + "}\n"
           "{C9:Mia:Stand:P13:20:Fade}\n"
           "{C13:Mia:Gloom:10}\n" +
           TwinLine(scene.reply, kFirstLossLineId + 1) +
           "{C9:Lina:Stand:P10:20:Left}\n" +
           TwinLine(kLossAnswer, kFirstLossLineId + 2) + TwinsLeaveAndReturn();
}

// The village news on the traveller, Aster (the first character's third
// report), read in the news window by the news' own voice: the day the
// traveller came over the hills.
const DemoLine kNewsLines[] = {
    {"news_000", "A traveller named Aster came over the hills today."},
    {"news_001", "Aster is staying at Mia's house by the road."},
    {"news_002", "The elder hopes Aster will clear the quarry of beasts."},
};

// The other reports the news list offers, each read in the same voice: by
// character id and report number, the background, the window's title (the
// list's own) and the lines.
struct DemoNewsReport {
    s32 iChara;
    s32 iReport;
    const char* pszBg;
    const char* pszTitle;
    std::vector<DemoLine> lines;
};

const std::vector<DemoNewsReport>& MoreNewsReports()
{
    static const std::vector<DemoNewsReport> s_reports = {
        {0, 0, "Room", "Aster clears the quarry road",
         {{"news_003", "The quarry road is open again this morning."},
          {"news_004", "Aster drove the beasts out of the old quarry."},
          {"news_005", "The stone carts will reach the town by noon."}}},
        {0, 1, "Room", "Aster back at the quarry",
         {{"news_006", "Aster went back up to the quarry at first light."},
          {"news_007", "The stonecutters say no beast has come back."}}},
        {1, 0, "Room", "Mia's house by the road",
         {{"news_008", "Mia's house by the road has a new blue door."},
          {"news_009", "Any traveller may rest there over a cup of tea."}}},
        {1, 1, "Room", "Mia and Lina, the twins",
         {{"news_010", "Mia and Lina were born on the same stormy night."},
          {"news_011", "Only their mother can tell them apart at a glance."},
          {"news_012", "Lina, the neighbours say, is the louder one."}}},
        {1, 2, "RoomDusk", "Mia on the festival's eve",
         {{"news_013", "On the festival's eve Mia hung lanterns in the square."},
          {"news_014", "She asks the whole village to come and hear the bells."}}},
        {2, 0, "Room", "Rook on the long road",
         {{"news_015", "A swordsman called Rook was seen on the long road."},
          {"news_016", "He walks alone and speaks to no one on the way."}}},
        {2, 1, "RoomDusk", "Rook's word at the inn",
         {{"news_017", "At the inn Rook gave his word to guard the carts."},
          {"news_018", "The innkeeper says he has never broken his word."}}},
        {2, 2, "Room", "Rook leaves at dawn",
         {{"news_019", "Rook left the village at dawn, heading east."},
          {"news_020", "He paid the inn for a week he did not stay."},
          {"news_021", "Some say he will be back for the festival."}}},
        {5, 0, "Room", "Ivy's herbs at the market",
         {{"news_022", "Ivy's herbs sold out at the market before noon."},
          {"news_023", "Her mint tea is said to chase away any cold."}}},
        {5, 1, "Room", "Ivy finds a lost lamb",
         {{"news_024", "A lamb lost for two days was found by Ivy."},
          {"news_025", "It lay asleep under the old bridge, safe and warm."}}},
        {5, 2, "RoomDusk", "Ivy and the storm",
         {{"news_026", "When the storm broke, Ivy led the children inside."},
          {"news_027", "The schoolhouse lost not a single window."}}},
    };
    return s_reports;
}

std::string NewsLabel(s32 iChara, s32 iReport)
{
    char szLabel[32];
    std::snprintf(szLabel, sizeof(szLabel), "adv507_n%02d_%02d", static_cast<int>(iChara), static_cast<int>(iReport));
    return szLabel;
}

// One report: its background, its title over the news window, its spoken
// lines; then the window closes and the scene ends.
std::string NewsReportText(const std::string& sComment, const std::string& sBg, const std::string& sTitle,
                           const DemoLine* pLines, size_t nLines, const std::string& sAfter = "")
{
    std::string s = "// " + sComment + "\n"
                    "{BEGIN}\n"
                    "{C0:" + sBg + "}\n"
                    "{C1:Square:" + sTitle + ":Icon0}\n";
    for (size_t i = 0; i < nLines; ++i) {
        const DemoLine& l = pLines[i];
        s += std::string("{VOICE:") + l.pszCue + "}[{C3:-::" + l.pszText + ":" + l.pszCue + ":" + std::to_string(i) +
             "}]\n";
    }
    return s + sAfter +
           "{C5:}\n"
           "{C44:}\n"
           "{END}\n";
}

// Aster's third report; reading how Aster stays at Mia's house opens Mia's
// first report, the one about that house.
std::string NewsText()
{
    return NewsReportText("The village news on Aster's coming.", "RoomDusk", "A traveller in the village", kNewsLines,
                          std::size(kNewsLines), "{C28:Op_" + NewsLabel(1, 0) + ":ON}\n");
}

}  // namespace

std::vector<std::string> DemoNewsLabels()
{
    std::vector<std::string> labels = {DEMO_NEWS_LABEL};
    for (const DemoNewsReport& r : MoreNewsReports()) labels.push_back(NewsLabel(r.iChara, r.iReport));
    return labels;
}

std::vector<SceneScriptDesc> DemoNewsScripts()
{
    std::vector<SceneScriptDesc> scripts = {{DEMO_NEWS_LABEL, ScriptSjis(NewsText())}};
    for (const DemoNewsReport& r : MoreNewsReports()) {
        const std::string text = NewsReportText("The village news: " + std::string(r.pszTitle) + ".", r.pszBg,
                                                r.pszTitle, r.lines.data(), r.lines.size());
        scripts.push_back({NewsLabel(r.iChara, r.iReport), ScriptSjis(text)});
    }
    return scripts;
}

namespace {

// A name of a head, a number and a tail ("C12:", "TABLE5.CSV").
std::string Numbered(const char* pszHead, long iNumber, const char* pszTail)
{
    char szName[64];
    std::snprintf(szName, sizeof(szName), "%s%ld%s", pszHead, iNumber, pszTail);
    return szName;
}

}  // namespace

std::vector<ScenarioTableDesc> DemoStoryTables()
{
    CsvRows syntax{{"BEGIN", "BEGIN"}, {"END", "END"}};
    for (s32 i = 0; i <= 46; ++i) {
        syntax.push_back({i == 0 ? "GAME" : "", ScriptSjis(Numbered("C", i, ":"))});
    }
    // The block's opener names its closer: "{C25:}" ... "{C26:}" is a block.
    syntax[2 + ADV_CMD_BLOCK_BEGIN].push_back(ScriptSjis(Numbered("C", ADV_CMD_BLOCK_END, ":")));
    // The marks of a spoken line, and the branch on the traveller's answer:
    // "{SELECT:yes}" ... "{SELECTEND}" is read when the answer's key holds 1.
    syntax.push_back({"VOICE", "VOICE"});
    syntax.push_back({"SHIFT", "SHIFT"});
    syntax.push_back({"WAIT", "WAIT"});
    syntax.push_back({"JUMP", ScriptSjis("SELECT:"), "SELECTEND", "1", "CHOICE", "#1"});
    CsvRows places;
    for (s32 i = 0; i < 28; ++i) places.push_back({Numbered("P", i, "")});
    std::vector<ScenarioTableDesc> t(17);
    t[0] = {"SYNTAX.CSV", syntax};
    // Speakers: name, two lip-sync rows (Mia's character row 0), voice number.
    t[1] = {"SPEAKER.CSV", {{"Mia", "0", "-1", "0", "ACH_DEMO"}, {"Lina", "1", "-1", "0"}}};
    t[2] = {"KEY.CSV", {{"CHOICE", "yes", "1"}, {"", "no", "0"}, {"NAME", "hero", "traveller"}}};
    // The twins share one portrait.
    t[3] = {"CHARA.CSV", {{"Mia", "0"}, {"Lina", "0"}}};
    t[4] = {"MOB.CSV", {{"Crowd", "1"}}};
    t[6] = {"LIVE.CSV", {{"Festival"}}};
    // A still is the second picture of the background of its row: row 1,
    // the room's view of the hills.
    t[7] = {"STILL.CSV", {{"-"}, {"Window"}}};
    t[8] = {"BG.CSV", {{"Room", "1"}, {"RoomDusk", "2"}, {"Arena", "3"}}};
    t[9] = {"ICON.CSV", {{"Icon0"}}};
    t[10] = {"COLOUR.CSV", {{"Black", "0"}, {"Night", "1053744"}}};
    t[11] = {"TEXTCOLOUR.CSV", {{"Default", "16777215"}, {"Gold", "16766720"}}};
    t[12] = {"PLACE.CSV", places};
    t[13] = {"TRANS.CSV", {{"Fade"}, {"Right"}, {"Left"}, {"Below"}}};
    t[15] = {"EFFECT.CSV", {{"Spark", "0"}}};
    // Character 0: expressions, poses, the motions of each pose.
    t[16] = {"CHARA00.CSV", DemoStoryCharaRows()};
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].name.empty()) t[i] = {Numbered("TABLE", static_cast<long>(i), ".CSV"), {{"-"}}};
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
    std::vector<SceneScriptDesc> scripts = {{DEMO_STORY_LABEL, ScriptSjis(text)},
            {kEpilogueLabel, ScriptSjis(StoryEpilogueText())},
            {DEMO_ENDING_LABEL, ScriptSjis(StoryEndingText())},
            {DEMO_CITY_LABEL, ScriptSjis(CityVisitText())},
            {DEMO_VS_CHAMPION_LABEL, ScriptSjis(ChampionText())}};
    for (s32 f = 0; f < s32(std::size(kLossScenes)); ++f) {
        scripts.push_back({DemoVsLossLabel(f), ScriptSjis(LossText(kLossScenes[f]))});
    }
    return scripts;
}

std::string DemoVsLossLabel(s32 iFighter)
{
    char szLabel[32];
    std::snprintf(szLabel, sizeof(szLabel), "adv505_n%02d_01", static_cast<int>(iFighter));
    return szLabel;
}

namespace {

// The VS mode's spoken lines, each cue once: the champion's, then the lost
// matches' (Lina's answer, and Mia's word, shared by most fighters).
std::vector<DemoLine> VsLines()
{
    std::vector<DemoLine> lines(std::begin(kChampionLines), std::end(kChampionLines));
    lines.push_back(kLossAnswer);
    for (const DemoLossScene& scene : kLossScenes) {
        const DemoLine& l = scene.reply;
        const bool bKnown = std::any_of(lines.begin(), lines.end(),
                                        [&](const DemoLine& k) { return std::string_view(k.pszCue) == l.pszCue; });
        if (!bKnown) lines.push_back(l);
    }
    return lines;
}

}  // namespace

std::vector<std::string> DemoStoryVoiceCues()
{
    std::vector<std::string> cues;
    for (const DemoLine& l : kStoryLines) cues.emplace_back(l.pszCue);
    for (const DemoLine& l : kStagingLines) {
        if (l.pszCue[0] != 0) cues.emplace_back(l.pszCue);
    }
    for (const DemoLine& l : kEpilogueLines) cues.emplace_back(l.pszCue);
    for (const DemoLine& l : kNewsLines) cues.emplace_back(l.pszCue);
    cues.emplace_back(kStagingVoiceOnly);
    for (const DemoLine& l : kEndingLines) {
        if (l.pszCue[0] != 0) cues.emplace_back(l.pszCue);
    }
    for (const DemoLine& l : kCityLines) cues.emplace_back(l.pszCue);
    for (const DemoNewsReport& r : MoreNewsReports()) {
        for (const DemoLine& l : r.lines) cues.emplace_back(l.pszCue);
    }
    for (const DemoLine& l : VsLines()) cues.emplace_back(l.pszCue);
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
    // In the order of DemoStoryVoiceCues: one length for every cue.
    for (const DemoLine& l : kEpilogueLines) seconds.push_back(SpokenSeconds(l.pszText));
    for (const DemoLine& l : kNewsLines) seconds.push_back(SpokenSeconds(l.pszText));
    seconds.push_back(kGaspSeconds);
    for (const DemoLine& l : kEndingLines) {
        if (l.pszCue[0] != 0) seconds.push_back(SpokenSeconds(l.pszText));
    }
    for (const DemoLine& l : kCityLines) seconds.push_back(SpokenSeconds(l.pszText));
    for (const DemoNewsReport& r : MoreNewsReports()) {
        for (const DemoLine& l : r.lines) seconds.push_back(SpokenSeconds(l.pszText));
    }
    for (const DemoLine& l : VsLines()) seconds.push_back(SpokenSeconds(l.pszText));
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
    const std::vector<u8> news = WriteAdvScriptPack(DemoNewsScripts());
    const std::pair<std::string, const std::vector<u8>*> files[] = {{"/adv/script_csv.cat", &tables},
                                                                   {"/adv/adv_script.cat", &scripts},
                                                                   {"/adv/adv_news.cat", &news}};
    for (const auto& [name, pBytes] : files) {
        std::ofstream out(sFolder + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pBytes->data()), std::streamsize(pBytes->size()));
        if (!out) return false;
    }
    std::filesystem::create_directories(sFolder + "/Fnames", ec);
    CFnameListWriter list;
    list.Group("SCENARIO")
        .Entry({"SCRIPT", "MAIN"}, "adv/adv_script.cat")
        .Entry({"SCRIPT", "NEWS"}, "adv/adv_news.cat")
        .Entry({"CSV"}, "adv/script_csv.cat");
    const std::vector<u8> fnm = list.Build();
    std::ofstream out(sFolder + "/Fnames/scenario_adv.fnm", std::ios::binary);
    out.write(reinterpret_cast<const char*>(fnm.data()), std::streamsize(fnm.size()));
    return static_cast<bool>(out);
}
