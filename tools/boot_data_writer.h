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
//   logo/studio.tex, logo/engine.tex   "LOGO"/"TEXTURE"/<name>
//   dlc/KESTRAVOLUMIAN01/    one downloadable content: its list (an added
//                            text archive in "DLCADDTEXT"), its information
//                            file (flag "Dlc_01", one notice) and the archive
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// The start-up shader pack: programs for the 2-D drawers (sprites, text,
// rectangles, primitives, the composition) and for models (plain lit, toon,
// skinned, the outline pass).
std::vector<u8> WriteDemoShaderPack();

// False when a file cannot be written. pfnAddMainFiles, when given, adds
// further files to the start-up pack (the stages' placed objects).
class CCatWriter;
bool WriteBootDataSet(const std::string& sFolder, void (*pfnAddMainFiles)(CCatWriter*) = nullptr);

// How long each demo logo is held, in seconds.
constexpr float DEMO_LOGO_HOLD_SECONDS = 0.5f;
// The third logo is the movie "LOGO"/"MOVIE"/"DEMO_LOGO" (two seconds),
// which decide or start may cut short only from its last half second.
constexpr s32 DEMO_LOGO_MOVIE_KIND = 1;
constexpr float DEMO_LOGO_MOVIE_SECONDS = 1.5f;
