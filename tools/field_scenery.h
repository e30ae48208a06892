// The drawn scenery of a field: textured quads grouped by material into one
// model, a sky box around the stage, and the procedural pictures they use.
//
//   std::vector<SceneryQuad> quads = {{a, b, c, d, SCENERY_GROUND, 100.0f}};
//   std::vector<u8> model = WriteSceneryModel(quads, SCENERY_MATERIALS);
//   std::vector<u8> textures = WriteSceneryTextures();   // same order
//
// Quads are drawn from both sides (each side with its own normal), or with
// bFrontOnly from the side their normal, (b - a) x (d - a), points to; texture
// coordinates run along the edges a->d (u) and a->b (v), one repeat every
// fTile units.
#pragma once

#include <array>
#include <vector>

#include "base/types.h"

enum SceneryMaterial : s32 {
    SCENERY_GROUND = 0,   // stone tiles
    SCENERY_WALL = 1,     // bricks
    SCENERY_CEILING = 2,  // planks
    SCENERY_PIT = 3,      // dark rock
    SCENERY_MATERIALS = 4
};

struct SceneryQuad {
    std::array<f32, 3> a, b, c, d;
    s32 iMaterial = SCENERY_GROUND;
    f32 fTile = 100.0f;
    // Drawn from the front only: a camera behind the quad sees through it
    // (a field's border, whose outside nobody stands in).
    bool bFrontOnly = false;
};

// One model: material i samples texture i of the model's texture set.
std::vector<u8> WriteSceneryModel(const std::vector<SceneryQuad>& quads, s32 nMaterials);
// The texture set of WriteSceneryModel: one picture per SceneryMaterial.
std::vector<u8> WriteSceneryTextures();

// A box of half-width fHalf around the origin, seen from inside: its sides
// carry the sky picture (zenith at the top, a hazy horizon with far hills
// at y 0), its lid the zenith and its floor the far ground.
std::vector<u8> WriteSkyModel(f32 fHalf);
std::vector<u8> WriteSkyTextures();

// A flat ring of glyphs of radius fRadius at height fY, for the layer drawn
// after the scenery (no depth writes): a marked circle on the floor.
std::vector<u8> WriteFloorMarkModel(f32 fRadius, f32 fY);
std::vector<u8> WriteFloorMarkTextures();
