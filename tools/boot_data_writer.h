// The boot data set of the demo folder: everything the boot scene and the
// logo sequence read, made by the format writers.
//
//   Fnames/boot.fnm          the registry's list of every file below
//   shader/initLoad.cat      the start-up shader pack (every technique)
//   boot/font.cat            "BOOTSTRAP"/"FONT": pages, icons, glyphs, widths
//   boot/main.cat            "BOOTSTRAP"/"MAIN": game status rows, the four
//                            equipment tables, the character table
//   text/game.cat            "TEXT"/"GAME": name, help and weapon texts
//   text/jimaku.bin          "TEXT"/"JIMAKU": one subtitle section
//   table/scenario.cat       "SCENARIO"/"TABLE": flags, events, quests
//   sound/game.acf, sound/<bank>.acb   "SOUND"/"ACF" and the system banks
//                            "BGM", "SYSTEM", "SYS_VOICE", "SYS_VOICEen"
//   logo/logo.cat            "LOGO"/"TABLE": the "STEP" table of two
//                            skippable picture logos, "STUDIO" and "ENGINE"
//   logo/studio.tex, logo/engine.tex   "LOGO"/"TEXTURE"/<name>: the two
//                            logo pictures, DXT1
//   zavd_49.dat              the last save slot: a game on the tower's last
//                            floors (below)
//   dlc/KESTRAVOLUMIAN01/    one downloadable content: its list (an added
//                            text archive in "DLCADDTEXT"), its information
//                            file (flag "Dlc_01", one notice) and the archive
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"
#include "data/equip_param.h"
#include "tools/scenario_table_writer.h"
#include "tools/text_table_writer.h"

// The start-up shader pack: programs for the 2-D drawers (sprites, text,
// rectangles, primitives, the composition) and for models (plain lit, toon,
// skinned, the outline pass).
std::vector<u8> WriteDemoShaderPack();

// False when a file cannot be written. pfnAddMainFiles, when given, adds
// further files to the start-up pack (the stages' placed objects).
class CCatWriter;
bool WriteBootDataSet(const std::string& sFolder, void (*pfnAddMainFiles)(CCatWriter*) = nullptr);

// The registry's list of the demo folder's files (Fnames/boot.fnm): the
// boot files, every VS fighter's model, motion and costume packs, every
// character's weapon pack (for its weapons' model key and for the VS
// opponent's weapon keys) and the enemies' packs.
std::vector<u8> DemoBootFileList();

// The demo's equipment tables (boot/main.cat "EQUIP_PARAM"): for each of
// the ten characters a weapon, a hair and a costume, and a hair and a
// costume of its second form ("n%02d" and "g%02d" keys; characters 8 and 9
// wear their second form's hair in both forms and have no other), a second
// weapon, costume and hair for the first forms of the party's two; and the
// accessories.
struct DemoEquipTables {
    std::vector<CostumeParam> costumes;
    std::vector<WeaponParam> weapons;
    std::vector<BodyParam> bodies;
    std::vector<AccessoryParam> accessories;
};
DemoEquipTables DemoEquipment();

// The setup screen's item names ("BUKI") and the line shown for each while
// the list is open ("ARMSINFO"), keyed alike.
void DemoArmsTexts(std::vector<TextTableEntry>* pNames, std::vector<TextTableEntry>* pInfo);

// The help texts of the game's text archive (text/game.cat "HELP"): the
// menus' help bar lines, questions and notices, in their order.
std::vector<TextTableEntry> DemoHelpTexts();
// The characters' names of the text archive's "NAME" table: "n00".."n09",
// then the second forms' keys "g00".."g08" (VS fighters 10..18).
std::vector<TextTableEntry> DemoCharacterNameTexts();
// The "FLAG" table of the scenario archive (table/scenario.cat).
std::vector<u8> DemoFlagTable();
// The events of the demo's scenario table: the story's scenes, the town
// event and every news report (scenario kind 2) the news list offers.
std::vector<EventDesc> DemoScenarioEvents();

// The save slot of a game on the tower's last floors: the demo party's two
// characters have cleared floor 48 (the floor list reaches floor 49), and
// so has Tobias, whose transformation is still locked; the first wears the charm "ACCE009" (every fighter counts as level 1), no
// stamp of the floor-50 report is given yet; the story is played up to its
// last quest and Aster's news report, short of its ending. The slot is the last one, which
// the road's own saves leave alone. Binds the demo's flag table for the
// while and leaves the program's game block as a new game has it.
constexpr const char* DEMO_TOWER_SLOT_FILE = "zavd_49.dat";
constexpr s32 DEMO_TOWER_SLOT_BEST_FLOOR = 48;
// The third character of that game who has climbed as far (Tobias).
constexpr s32 DEMO_TOWER_SLOT_THIRD_CLIMBER = 8;
std::vector<u8> DemoTowerSlot();
// The slot before it in a road's folder holds a file cut short (the first
// DEMO_DAMAGED_SLOT_BYTES bytes of the tower game, as a crash mid-copy
// leaves one): the load window lists that slot as empty and the other
// slots load as before.
constexpr const char* DEMO_DAMAGED_SLOT_FILE = "zavd_48.dat";
constexpr size_t DEMO_DAMAGED_SLOT_BYTES = 100;

// The studio logo: a picture 512 texels high, which the logo sequence
// stretches over the whole screen (its texels are 15/16 of a screen unit
// wide and 17/16 high). On a night-blue ground: a gold ring around a
// four-pointed star, the studio's name in gold block letters and "PRESENTS".
constexpr s32 DEMO_STUDIO_LOGO_WIDTH = 1024;
constexpr s32 DEMO_STUDIO_LOGO_HEIGHT = 512;
// The name's letters fill texel rows [top, top + 7 x scale).
constexpr s32 DEMO_STUDIO_LOGO_NAME_TOP = 300;
constexpr s32 DEMO_STUDIO_LOGO_NAME_SCALE = 6;
// The engine logo: 1024 x 1024 texels, of which the logo sequence shows the
// top-left 960 x 544 one to one: a teal gear, "POWERED BY" and the engine's
// name, on a charcoal ground.
constexpr s32 DEMO_ENGINE_LOGO_SIZE = 1024;

// How long each demo logo is held, in seconds.
constexpr float DEMO_LOGO_HOLD_SECONDS = 0.5f;
// The third logo is the movie "LOGO"/"MOVIE"/"DEMO_LOGO" (two seconds),
// which decide or start may cut short only from its last half second.
constexpr s32 DEMO_LOGO_MOVIE_KIND = 1;
constexpr float DEMO_LOGO_MOVIE_SECONDS = 1.5f;
