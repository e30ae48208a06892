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
// The demo field (WriteDemoFieldArchive): parts "demo_B", "demo_N" and
// "demo_A" (flat quads) over one base name "demo" with its wall, ceiling
// and ground meshes and height grid: a floor at y 0 over x, z in
// [-400, 400], a wall along x = 300 meeting a wall along z = 300 in an
// inner corner, a ramp rising along +z from z = -100 to z = -300 up to
// y 100, and an upper floor at y 100 beyond it (z in [-400, -300]), whose
// front face is a wall on both sides of the ramp; beside the ramp there is
// no ground. A ceiling 150 up covers the corner's last 100 units. Its mini
// map is a 64 x 64 "maptex" over x, z in [-400, 400] ("mapbin" scale 1).
#pragma once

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

// A flat, unskinned square model of half-width fHalf at y 0.
std::vector<u8> WriteFieldQuadModel(f32 fHalf);

constexpr const char* DEMO_FIELD_PACK = "field/demo01.cat";
// The demo field's registry keys: group "FIELD", the field tag and the
// variant written "%02d" (what a stage header names and the field loads).
constexpr const char* DEMO_FIELD_TAG = "demo";
constexpr s32 DEMO_FIELD_VARIANT = 1;
constexpr const char* DEMO_FIELD_LIST = "Fnames/field.fnm";
// The file-name list that registers the demo field.
std::vector<u8> WriteDemoFieldFnameList();
FieldArchiveDesc DemoFieldDesc();
std::vector<u8> WriteDemoFieldArchive();
// Writes the demo field and its file-name list under sFolder (folders made
// when missing);
// false when it cannot be written.
bool WriteDemoFieldFiles(const std::string& sFolder);
