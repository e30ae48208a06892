// The demo road (see demo_road.h).
#include "tools/demo_road.h"

#include <cstring>
#include <fstream>

#include "platform/headless/headless_window.h"
#include "platform/road_script.h"

namespace {

// From the press to start to the stage's play: the party selection's first
// two characters, the loading screen closed with decide.
const char* const kToStage =
    "until stage/play 9000\n"
    "  tap k\n"
    "  idle 10\n"
    "end\n";

// A fight by play: turn the camera a little, lock on to an enemy in view,
// walk at it and swing three times, until the stage's fight is over.
const char* const kFight =
    "log the fight\n"
    "until stage/fight_end 12000\n"
    "  hold numpad6 12\n"
    "  tap q 3\n"
    "  idle 20\n"
    "  hold w 36\n"
    "  tap i 4\n"
    "  idle 16\n"
    "  tap i 4\n"
    "  idle 16\n"
    "  tap i 4\n"
    "  idle 16\n"
    "end\n"
    "log the fight is won\n"
    "wait stage/result 1800\n"
    "idle 60\n";

// Back from a submenu of the world map to its main menu with cancel.
const char* const kBackToMenu =
    "until worldmap/menu 900\n"
    "  tap l\n"
    "  idle 40\n"
    "end\n"
    "idle 20\n";

}  // namespace

std::string DemoRoadText()
{
    std::string s = std::string(plat::ROAD_SCRIPT_MAGIC) + " 1\n";
    s += "# The demo road: logo, title, a new game, the story scene, two quests\n"
         "# fought by play, the world map's menus, a save, back to the title, quit.\n"
         "log the logo and the title's notices\n"
         "until title/press_start 1800\n"
         "  tap k\n"
         "  idle 20\n"
         "end\n"
         "tap k\n"
         "wait title/menu 600\n"
         "log a new game\n"
         "tap k\n"
         "wait title/submenu 300\n"
         "tap k\n"
         "wait title/confirm 300\n"
         "tap k\n"
         "log the story scene, the world map, the quest board and the party\n";
    s += kToStage;
    s += kFight;
    s += "log the result, the second quest\n";
    s += kToStage;
    s += kFight;
    // Decide only while the result, the map's loading screen and the map's
    // opening notices wait for it: a press in flight when the menu has
    // opened would be taken by the menu.
    s += "log the result, the opening, the world map\n"
         "until worldmap/* 6000\n"
         "  tap k\n"
         "  idle 20\n"
         "end\n"
         "while worldmap/loading_ready 600\n"
         "  tap k\n"
         "  idle 20\n"
         "end\n"
         "while worldmap/loading 1200\n"
         "  idle 5\n"
         "end\n"
         "while worldmap/opening 1200\n"
         "  tap k\n"
         "  idle 20\n"
         "end\n"
         "idle 60\n"
         "log the map's tutorial page\n"
         "until worldmap/menu 900\n"
         "  tap k\n"
         "  idle 30\n"
         "end\n"
         "idle 60\n";
    s += kBackToMenu;
    s += "log the setup menu\n"
         "tap down\n"
         "tap down\n"
         "tap k\n"
         "wait worldmap/setup 300\n"
         "idle 120\n";
    s += kBackToMenu;
    s += "log the sound test: a track\n"
         "tap down\n"
         "tap k\n"
         "wait worldmap/sound_test 300\n"
         "idle 90\n"
         "tap k\n"
         "idle 240\n";
    s += kBackToMenu;
    s += "log the configuration\n"
         "tap down\n"
         "tap down\n"
         "tap k\n"
         "wait worldmap/config 300\n"
         "idle 90\n";
    s += kBackToMenu;
    s += "log save the game to a slot (the save button)\n"
         "tap tab\n"
         "wait worldmap/save 300\n"
         "until worldmap/menu 1800\n"
         "  tap k\n"
         "  idle 40\n"
         "end\n"
         "idle 30\n";
    s += "log back to the title\n"
         "tap l\n"
         "wait worldmap/back_to_title 300\n"
         "idle 30\n"
         "tap left\n"
         "tap k\n"
         "wait title/press_start 3000\n"
         "tap k\n"
         "wait title/menu 600\n"
         "log quit from the title\n"
         "idle 30\n"
         "tap up\n"
         "idle 20\n"
         "tap k\n";
    return s;
}

bool WriteDemoRoad(const std::string& sFolder)
{
    std::ofstream road(sFolder + "/" + plat::ROAD_SCRIPT_FILE, std::ios::binary);
    road << DemoRoadText();
    std::ofstream script(sFolder + "/" + plat::HEADLESS_SCRIPT_FILE, std::ios::binary);
    script << plat::HEADLESS_SCRIPT_MAGIC << " 1\n# headless: the road (road.txt) plays the game and quits it\n";
    return static_cast<bool>(road.flush()) && static_cast<bool>(script.flush());
}

bool WriteDemoRoadShort(const std::string& sFolder)
{
    // The whole road's start up to the first fight's result, then quit: the
    // logo, the title, the story scene, the world map and one stage, each
    // scene's threads started and stopped once. The headless script is the
    // whole road's; its road.txt is written over.
    std::string s = DemoRoadText();
    const std::size_t uAt = s.find(kFight);
    if (uAt == std::string::npos || !WriteDemoRoad(sFolder)) return false;
    s.erase(uAt + std::strlen(kFight));
    s += "log quit after the first fight's result\nquit\n";
    std::ofstream road(sFolder + "/" + plat::ROAD_SCRIPT_FILE, std::ios::binary | std::ios::trunc);
    road << s;
    return static_cast<bool>(road.flush());
}
