// Writers of a story scenario's packs:
//
//   "SCRIPT_CSV"  a cat archive whose section 5 holds the scenario tables in
//                 order (table 0 first: the syntax table of the script
//                 language), each a comma-separated text;
//   "ADV_SCRIPT"  a cat archive whose section 5 holds the scene scripts, one
//                 file per label named label + ".TXT", Shift-JIS bytes.
//
// ScriptSjis turns readable markup into the script's Shift-JIS signs, so
// fixtures and demo scripts can be written in ASCII:
//
//   ScriptSjis("{BEGIN}\n{Mia}[Hello.]\n{BG:3}\n{END}\n")
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "tools/csv_table_writer.h"

constexpr u32 SCRIPT_PACK_SECTION = 5;

// ':' -> "：", '[' -> "「", ']' -> "」", '(' -> "（", ')' -> "）", '~' -> "　"
// (full-width space); every other byte, and both bytes of a two-byte
// character, stay as they are.
std::string ScriptSjis(std::string_view markup);

struct ScenarioTableDesc {
    std::string name;    // file name in the pack ("" for none)
    CsvRows rows;
};
// Empty when a table cannot be written (see WriteCsvTable).
std::vector<u8> WriteScriptCsvPack(const std::vector<ScenarioTableDesc>& tables);

struct SceneScriptDesc {
    std::string label;   // the file is label + ".TXT"
    std::string text;    // Shift-JIS bytes
};
std::vector<u8> WriteAdvScriptPack(const std::vector<SceneScriptDesc>& scripts);

// A small scenario for the parser: a syntax table with ASCII keywords, its
// tag and key tables and one short script.
std::vector<ScenarioTableDesc> DemoScenarioTables();
std::vector<SceneScriptDesc> DemoSceneScripts();

// The demo story scenario that the game plays: tables 0..16 whose syntax
// table makes "{Cn:...}" command n, and the script of the label the story's
// new game starts with ("adv000_1"): a background, the demo portrait coming
// on stage, a chapter title, voiced talk lines of the portrait, a flag the
// script sets and a block taken on it, the place shown around (its name,
// music, a zoom, the crowd, fades, the place at dusk, a thunderclap), an
// effect and the portrait leaving; then a jump to the epilogue label
// ("adv000_2"): Mia and her sister Lina under the festival's banner; the
// scene opens the village news on the traveller's coming and ends. The main script
// pack also holds the story's ending (DEMO_ENDING_LABEL) and the capital's
// town event (DEMO_CITY_LABEL): the twins at Lina's stall in Soria.
constexpr const char* DEMO_STORY_LABEL = "adv000_1";
std::vector<ScenarioTableDesc> DemoStoryTables();
// It also holds the VS mode's scenes: the champion's (the twins at the
// arena after the final) and, for each fighter 0..9 in its first form, the
// scene of a lost match ("adv505_nFF_01": the beaten fighter named, Mia's word
// and Lina's answer).
constexpr const char* DEMO_VS_CHAMPION_LABEL = "adv401";
std::vector<SceneScriptDesc> DemoStoryScripts();
std::string DemoVsLossLabel(s32 iFighter);
// The news scenario (kind "NEWS"): a report for every title the news list
// offers, labelled "adv507_nCC_RR" by character id and report number: the
// three of Aster (0), Mia (1), Rook (2) and Ivy (5). The story's epilogue
// opens the village news on the traveller Aster's coming, the third report
// of the first character ("adv507_n00_02"); reading it opens Mia's first.
constexpr const char* DEMO_NEWS_LABEL = "adv507_n00_02";
std::vector<SceneScriptDesc> DemoNewsScripts();
// The labels of those reports, in the order of DemoNewsScripts.
std::vector<std::string> DemoNewsLabels();
// Voice cues of the story's talk lines, in order, and its effect cues.
std::vector<std::string> DemoStoryVoiceCues();
// How long each of those voices speaks (seconds): as long as its line takes
// to say, at about 14 letters a second; the voice without a line is a gasp.
std::vector<f32> DemoStoryVoiceSeconds();
// The length of a voice cue of the story (a second and a half for a cue it
// does not have).
f32 DemoStoryVoiceSecondsOf(const std::string& sCue);
std::vector<std::string> DemoStoryEffectCues();
// The story scenario as "<folder>/adv/script_csv.cat",
// "<folder>/adv/adv_script.cat" and "<folder>/adv/adv_news.cat" with their
// registry entries "SCENARIO"/"SCRIPT"/"MAIN", "SCENARIO"/"SCRIPT"/"NEWS"
// and "SCENARIO"/"CSV" (Fnames/scenario_adv.fnm).
// False when a file cannot be written.
bool WriteDemoScenarioPacks(const std::string& sFolder);
