// Writes field archives: the `cat` pack a stage's geometry comes in.
//
//   FieldArchiveDesc d;
//   d.models.push_back({"town_B", kmdImage});          // parts, by model name
//   d.files.push_back({"town_W", wallBlock});          // meshes "W", "R", "G"
//   d.files.push_back({"town_I", gridBlock});          // the height grid
//   d.files.push_back({"data", eventBlock});           // and "mapbin"
//   d.textures.push_back({"maptex", WriteMapTexture(64, 64)});
//   std::vector<u8> image = WriteFieldArchive(d);
//
// Models go to the model section, every other file to the data section;
// the name table lists them all.
//
// The demo field (WriteDemoFieldArchive): parts "demo_B" (a sky box),
// "demo_N" (the textured ground, walls, ceiling and the drop, drawn from the
// same quads as the collision meshes) and "demo_A" (a marked circle on the
// floor), each with a texture set of its name, over one base name "demo"
// with its wall, ceiling
// and ground meshes and height grid: a floor at y 0 over x, z in
// [-400, 400], a wall along x = 300 meeting a wall along z = 300 in an
// inner corner, a ramp rising along +z from z = -100 to z = -300 up to
// y 100, and an upper floor at y 100 beyond it (z in [-400, -300]), whose
// front face is a wall on both sides of the ramp; beside the ramp there is
// no ground. A ceiling 150 up covers the corner's last 100 units. Its mini
// map is a 64 x 64 "maptex" of that layout over x, z in [-400, 400]
// ("mapbin" scale 1). A rail path ("demo_P", "demo_S") runs beside the
// upper floor, above its east end (x 300); its one area covers the ramp's
// upper half and the floor above it, so the rail camera watches the climb
// and the start from the side.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

struct FieldArchiveDesc {
    std::vector<std::pair<std::string, std::vector<u8>>> models;
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    std::vector<std::pair<std::string, std::vector<u8>>> textures;  // texture sets ("maptex")
};

std::vector<u8> WriteFieldArchive(const FieldArchiveDesc& desc);

// The mini map's "mapbin" record (MapBinRecord): origin, end and scale.
std::vector<u8> WriteMapBin(f32 fOriginX, f32 fOriginZ, f32 fEndX, f32 fEndZ, f32 fScale);
// A "maptex" texture set of one iWidth x iHeight image.
std::vector<u8> WriteMapTexture(u32 uWidth, u32 uHeight);

// A rail camera's area list ("<base>_S", stage/field_rail.h): the magic,
// version 1, the count and one record per sphere {x, y, z, radius}.
std::vector<u8> WriteRailAreaList(const std::vector<std::array<f32, 4>>& spheres);

// A flat, unskinned square model of half-width fHalf at y 0.
std::vector<u8> WriteFieldQuadModel(f32 fHalf);

constexpr const char* DEMO_FIELD_PACK = "field/demo01.cat";
// The demo field's registry keys: group "FIELD", the field tag and the
// variant written "%02d" (what a stage header names and the field loads).
constexpr const char* DEMO_FIELD_TAG = "demo";
constexpr s32 DEMO_FIELD_VARIANT = 1;
constexpr const char* DEMO_FIELD_LIST = "Fnames/field.fnm";
// The demo field's ground spans x and z in -400..400; its border wall
// stands this far from the centre on every side.
constexpr f32 kDemoFieldBorder = 395.0f;
// The ceiling over the demo field's corner (x and z in 200..300): its
// underside; the slab, 10 thick, is level on top with the corner's two
// walls (200 high).
constexpr f32 kDemoCornerCeiling = 190.0f;
// The deep hall (variant 2 of the demo field, under the quarry): one flat
// floor, x in -400..400 as the demo field's, z in -800..800, walled round
// at x = +-kDemoFieldBorder and z = +-kDemoDeepBorderZ in the demo field's
// floor and wall art; long enough for the boss scene's far end (the
// warden at z -600) and for the camera behind the pair (z 300 and 360).
constexpr s32 DEMO_DEEP_FIELD_VARIANT = 2;
constexpr const char* DEMO_DEEP_FIELD_PACK = "field/demo02.cat";
constexpr f32 kDemoDeepHalfLength = 800.0f;
constexpr f32 kDemoDeepBorderZ = 795.0f;
FieldArchiveDesc DemoDeepFieldDesc();
// The file-name list that registers the demo field, the VS arena and the deep hall.
std::vector<u8> WriteDemoFieldFnameList();
FieldArchiveDesc DemoFieldDesc();
// The demo mini map picture ("maptex").
std::vector<u8> WriteDemoMapTexture();
std::vector<u8> WriteDemoFieldArchive();
// The VS arena field (tag "arena", the demo field's variant): a closed
// square, the demo field's floor x, z in [-400, 400] inside its border
// wall, with no ramp, drop, upper floor or rail path: the fighters have
// nowhere to go but each other. Parts "arena_B", "arena_N", "arena_A" as
// the demo field's, meshes "arena_W" and "arena_G", grid "arena_I", and a
// mini map of the square.
constexpr const char* DEMO_ARENA_FIELD_PACK = "field/arena01.cat";
constexpr const char* DEMO_ARENA_FIELD_TAG = "arena";
FieldArchiveDesc DemoArenaFieldDesc();
std::vector<u8> WriteDemoArenaMapTexture();
// Writes the demo field, the VS arena, the deep hall and their file-name list under sFolder (folders made
// when missing);
// false when it cannot be written.
bool WriteDemoFieldFiles(const std::string& sFolder);
