// The demo road: the road script (platform/headless/road_script.h) that plays the
// demo data set from the program's start to its end by keys alone, written
// beside the demo data as road.txt. The keys are the game's default
// bindings: K decide, L cancel, the arrows move cursors, W/A/S/D move, I
// attacks, Q locks on, the number pad's 4/6/8/5 turn the camera.
#pragma once

#include <string>

// The road's text. Its "shot" lines name the screens a person should see
// (written as pictures when the program is given a shot folder).
std::string DemoRoadText();
// The short road: the road's first stretch (title and its configuration,
// story, both story quests fought to their results, the opening movie, the
// world map's menu and its quest board) with its shots, then quit; short
// enough for the window backend's software renderer.
std::string DemoShortRoadText();
// The late road: a game played on, from the slot and system file the whole
// road leaves (copied beside the data): the title's new game / continue
// window, the load and save windows, the setup menu's equipment and an
// accessory's list, the VS mode through its bracket and VS card into the
// first match (given up), the tower's floors, its party selection, a
// floor's fight and the stage's view mode from its pause menu, each with its
// shot, then quit; short enough for the window backend's software renderer.
std::string DemoLateRoadText();
// The road to the first quest's stage, then nRounds rounds of its fight's
// moves (about 250 passes each) whatever the fight's state, then quit.
std::string DemoStageRoundsRoadText(int nRounds);
// Writes road.txt (the whole road, or the short road) and a headless
// script (so that the run takes the headless backend and ends when the road
// quits) into the folder; false when a file cannot be written.
bool WriteDemoRoad(const std::string& sFolder, bool bShort = false);
// The late road's road.txt and headless script (see WriteDemoRoad).
bool WriteDemoLateRoad(const std::string& sFolder);
// road.txt holding sRoad, the headless script (with the logo movie's focus
// loss when asked) and the road's tower slot.
bool WriteDemoRoadText(const std::string& sFolder, const std::string& sRoad, bool bLogoFocusLoss);
