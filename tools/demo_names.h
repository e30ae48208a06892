// The demo set's names that both its texts and its drawn pictures carry: the
// ten characters in character order, the playable forms' sixteen skills
// (name and description) in skill-number order, and the additional contents
// of the title's content switches in row order.
#pragma once

#include <cstdio>
#include <string>

#include "base/types.h"

constexpr const char* kDemoCharacterNames[10] = {"Aster", "Mia",   "Rook", "Selene", "Bram",
                                                 "Ivy",   "Corin", "Nell", "Tobias", "Wren"};

// The story's ending scene: after the story's last quest ("q1_01") is
// cleared once Aster's report (the traveller's coming) has been seen in the news.
constexpr const char* DEMO_ENDING_LABEL = "adv900_end";
// The flag of Aster's news report seen (the news scene's label).
constexpr const char* DEMO_NEWS_SEEN_FLAG = "adv507_n00_02";
// The town event of the first city on the world map's city list (Soria, the
// capital): the twins at Lina's stall in its market, due once the story's
// first quest ("q1_00") is cleared, played once (the label is its seen flag).
constexpr const char* DEMO_CITY_LABEL = "adv100_c00";
constexpr s32 DEMO_CITY_ID = 0;

constexpr s32 DEMO_SKILL_COUNT = 16;
constexpr const char* kDemoSkills[DEMO_SKILL_COUNT][2] = {
    {"Rising slash", "An upward cut that lifts the foe."},
    {"Whirlwind", "A spinning sweep around you."},
    {"Piercing thrust", "A lunge that breaks a guard."},
    {"Shield bash", "A shove that staggers the foe."},
    {"Flash step", "A quick dash past the foe."},
    {"Crescent kick", "A kick that knocks foes back."},
    {"Blade storm", "A flurry of cuts at close range."},
    {"Ground breaker", "A blow that shakes the ground."},
    {"Healing light", "Restores a little of your strength."},
    {"Battle cry", "Raises the party's attack for a while."},
    {"Iron wall", "Raises your guard for a while."},
    {"Spark shot", "A bolt thrown at a distant foe."},
    {"Twin fang", "Two fast cuts in a row."},
    {"Sky fall", "A leap and a falling strike."},
    {"Last stand", "Fight on harder when weakened."},
    {"Awakened edge", "The awakened form's finishing blow."}};

// The world map's eleven dungeons in dungeon order: their names in the
// stage texts and on the pictures the map shows for a chosen dungeon.
constexpr s32 DEMO_DUNGEON_COUNT = 11;
constexpr const char* kDemoDungeonNames[DEMO_DUNGEON_COUNT] = {
    "Old Quarry", "Sunken Road", "Ash Woods",   "Glass Caves", "North Keep", "Salt Marsh",
    "Iron Mine",  "Bell Tower",  "Cold Spring", "Red Canyon",  "Last Gate"};

constexpr s32 DEMO_DLC_CONTENT_COUNT = 7;
constexpr const char* kDemoDlcContentNames[DEMO_DLC_CONTENT_COUNT] = {
    "Summer festival set", "Harbour costume set", "Extra quest pack", "Winter outfits",
    "Training grounds",    "Music collection",    "Bonus portraits"};
// What each content holds, as the title's content switches describe it.
constexpr const char* kDemoDlcContentNotes[DEMO_DLC_CONTENT_COUNT] = {
    "The festival blade, a weapon from the summer festival.",
    "Sailors' coats and caps from the harbour town.",
    "New quests for the world map's quest board.",
    "Warm coats and scarves for the cold roads.",
    "A practice field to try every skill without risk.",
    "More tracks for the sound test.",
    "More expressions for the story's portraits."};

// The VS fighters, each a character key of the demo set with a model of its
// own: key index k (the fighter id) names "n%02d" for 0..9 and "g%02d" with
// k - 10 for the second forms 10..18.
constexpr s32 DEMO_VS_FIGHTER_COUNT = 19;
inline std::string DemoFighterKey(s32 iFighter)
{
    char sz[8];
    std::snprintf(sz, sizeof(sz), "%c%02d", iFighter < 10 ? 'n' : 'g', static_cast<int>(iFighter % 10));
    return sz;
}
