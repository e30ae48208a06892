// The demo road: the road script (platform/road_script.h) that plays the
// demo data set from the program's start to its end by keys alone, written
// beside the demo data as road.txt. The keys are the game's default
// bindings: K decide, L cancel, the arrows move cursors, W/A/S/D move, I
// attacks, Q locks on, the number pad's 4/6/8/5 turn the camera.
#pragma once

#include <string>

// The road's text.
std::string DemoRoadText();
// Writes road.txt and a headless script (so that the run takes the headless
// backend and ends when the road quits) into the folder; false when a file
// cannot be written.
bool WriteDemoRoad(const std::string& sFolder);
// The same with a short road: the whole road's start up to the first
// fight's result, then quit (for slow builds such as ThreadSanitizer's).
bool WriteDemoRoadShort(const std::string& sFolder);
