#include "tools/field_archive_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>

#include "stage/actui_minimap.h"
#include "stage/field_rail.h"
#include "stage/touch_format.h"
#include "system/cat_format.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"
#include "tools/height_grid_writer.h"
#include "tools/image_writer.h"
#include "tools/event_block_writer.h"
#include "tools/field_scenery.h"
#include "tools/model_writer.h"
#include "tools/placement_writer.h"
#include "tools/rail_path_writer.h"
#include "tools/texture_bundle_writer.h"
#include "tools/touch_mesh_writer.h"

std::vector<u8> WriteFieldArchive(const FieldArchiveDesc& desc)
{
    CCatWriter w;
    for (const auto& [name, bytes] : desc.models) {
        w.File(CAT_SECTION_MODEL, name, bytes);
    }
    for (const auto& [name, bytes] : desc.textures) {
        w.File(CAT_SECTION_TEXTURE, name, bytes);
    }
    for (const auto& [name, bytes] : desc.files) {
        w.File(CAT_SECTION_DATA, name, bytes);
    }
    w.NameTable();
    return w.Build();
}

std::vector<u8> WriteMapBin(f32 fOriginX, f32 fOriginZ, f32 fEndX, f32 fEndZ, f32 fScale)
{
    const MapBinRecord rec{fOriginX, fOriginZ, fEndX, fEndZ, fScale};
    std::vector<u8> bytes(sizeof rec);
    std::memcpy(bytes.data(), &rec, sizeof rec);
    return bytes;
}

std::vector<u8> WriteMapTexture(u32 uWidth, u32 uHeight)
{
    return WriteTextureBundle({WritePng(uWidth, uHeight, 4, std::vector<u8>(size_t(uWidth) * uHeight * 4, 0x80))});
}

std::vector<u8> WriteRailAreaList(const std::vector<std::array<f32, 4>>& spheres)
{
    RailAreaHeader head{};
    std::memcpy(head.acMagic, "RSPH", 4);
    head.uVersion = RAIL_AREA_VERSION;
    head.uCount = static_cast<u32>(spheres.size());
    std::vector<u8> bytes(sizeof(head) + spheres.size() * sizeof(RailAreaRecord));
    std::memcpy(bytes.data(), &head, sizeof(head));
    for (size_t i = 0; i < spheres.size(); ++i) {
        const RailAreaRecord rec{spheres[i][0], spheres[i][1], spheres[i][2], spheres[i][3]};
        std::memcpy(bytes.data() + sizeof(head) + i * sizeof(rec), &rec, sizeof(rec));
    }
    return bytes;
}

std::vector<u8> WriteFieldQuadModel(f32 fHalf)
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED;
    auto vertex = [](f32 x, f32 z) {
        KmdVertexDesc v;
        v.afPosition[0] = x;
        v.afPosition[2] = z;
        return v;
    };
    d.vertices = {vertex(-fHalf, -fHalf), vertex(-fHalf, fHalf), vertex(fHalf, -fHalf), vertex(fHalf, fHalf)};
    d.indices = {0, 1, 2, 2, 1, 3};
    d.ranges = {{2, 0}};
    d.materials = {KmdMaterialDesc("TOON", CalcNameHash("field_floor"))};
    KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    g.afBoxMin[0] = g.afBoxMin[2] = -fHalf;
    g.afBoxMax[0] = g.afBoxMax[2] = fHalf;
    d.groups = {g};
    d.afBoxMin[0] = d.afBoxMin[2] = -fHalf;
    d.afBoxMax[0] = d.afBoxMax[2] = fHalf;
    d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1}};
    return WriteKmdImage(d);
}

namespace {

// One surface of the demo field: where it is, the collision mesh it goes to
// and how it is drawn.
struct DemoSurface {
    SceneryQuad quad;
    u32 uTouch;  // TOUCH_GROUND, TOUCH_WALL, TOUCH_CEILING; 0: drawn only
    bool bDrawn = true;  // false: collision only
};

// The wall round a field, at x = +-fX and z = +-fZ, from fLow up to fHigh,
// facing in, in the mesh uTouch names (0: drawn only). It is drawn from
// inside only: a camera beyond the field's edge (the pause view's, which
// keeps its distance behind the leader whatever stands there) looks through
// it at the field, not at its back.
void AddBorder(std::vector<DemoSurface>* pOut, f32 fX, f32 fZ, f32 fLow, u32 uTouch = TOUCH_WALL, f32 fHigh = 250.0f)
{
    const f32 x = fX, z = fZ, lo = fLow, hi = fHigh;
    const std::array<std::array<std::array<f32, 3>, 4>, 4> sides = {{
        {{{-x, lo, z}, {-x, lo, -z}, {-x, hi, -z}, {-x, hi, z}}},  // facing +x
        {{{x, lo, -z}, {x, lo, z}, {x, hi, z}, {x, hi, -z}}},      // facing -x
        {{{x, lo, -z}, {x, hi, -z}, {-x, hi, -z}, {-x, lo, -z}}},  // facing +z
        {{{-x, lo, z}, {-x, hi, z}, {x, hi, z}, {x, lo, z}}},      // facing -z
    }};
    for (const auto& c : sides) {
        SceneryQuad q{c[0], c[1], c[2], c[3], SCENERY_WALL, 100.0f};
        q.bFrontOnly = true;
        pOut->push_back({q, uTouch});
    }
}

// Where every border wall's collision starts: below the floor, so a body
// sweeping at its feet level with the floor (or, in the air, under it)
// still meets the wall rather than passing beneath its foot and out of
// the field.
constexpr f32 kBorderWallFoot = -120.0f;

// Where every border wall's collision ends: far above its drawn top (250),
// above any arc a blow throws a body along, so no one flies out of the
// field over the wall.
constexpr f32 kBorderWallTouchTop = 2000.0f;

// A border wall that collides from kBorderWallFoot to kBorderWallTouchTop
// but is drawn from fFloor up to its top: the parts below the floor and
// above the top are collision only.
void AddFloorBorder(std::vector<DemoSurface>* pOut, f32 fX, f32 fZ, f32 fFloor)
{
    AddBorder(pOut, fX, fZ, fFloor, 0);
    std::vector<DemoSurface> touch;
    AddBorder(&touch, fX, fZ, kBorderWallFoot, TOUCH_WALL, kBorderWallTouchTop);
    for (DemoSurface& s : touch) {
        s.bDrawn = false;
        pOut->push_back(s);
    }
}

// Where the collision of a free-standing wall of the demo field ends: far
// above its drawn top (200), above any arc a blow throws a body along and
// above any eye a camera takes behind the leader.
constexpr f32 kFreeWallTouchTop = 2000.0f;

// The collision of a free-standing wall of the demo field standing on the
// floor from a to b, its front facing the side to the right of a -> b (seen
// with y up). Behind such a wall, up to the border, runs a passage no one
// is meant to reach. The collision stands on both faces and far above the
// drawn top: a body thrown at the wall stops there whichever way it flies
// and however high, and a camera's wall ray from a leader on either side
// meets it, so the eye never stays on the far side of the bricks, nor looks
// over their top at a leader they hide.
void AddFreeWallTouch(std::vector<DemoSurface>* pOut, std::array<f32, 3> a, std::array<f32, 3> b)
{
    const std::array<f32, 3> aTop{a[0], kFreeWallTouchTop, a[2]};
    const std::array<f32, 3> bTop{b[0], kFreeWallTouchTop, b[2]};
    pOut->push_back({SceneryQuad{a, b, bTop, aTop, SCENERY_WALL, 100.0f}, TOUCH_WALL, false});
    pOut->push_back({SceneryQuad{a, aTop, bTop, b, SCENERY_WALL, 100.0f}, TOUCH_WALL, false});
}

std::vector<DemoSurface> DemoSurfaces()
{
    std::vector<DemoSurface> s;
    auto add = [&s](std::array<f32, 3> a, std::array<f32, 3> b, std::array<f32, 3> c, std::array<f32, 3> d,
                    s32 iMaterial, f32 fTile, u32 uTouch) {
        s.push_back({SceneryQuad{a, b, c, d, iMaterial, fTile}, uTouch});
    };
    // Ground: the floor, the ramp and the upper floor, facing up.
    add({-400, 0, -100}, {-400, 0, 400}, {400, 0, 400}, {400, 0, -100}, SCENERY_GROUND, 200.0f, TOUCH_GROUND);
    add({-100, 100, -300}, {-100, 0, -100}, {100, 0, -100}, {100, 100, -300}, SCENERY_GROUND, 200.0f, TOUCH_GROUND);
    add({-400, 100, -400}, {-400, 100, -300}, {400, 100, -300}, {400, 100, -400}, SCENERY_GROUND, 200.0f,
        TOUCH_GROUND);
    // Walls: x = 300 facing -x and z = 300 facing -z, meeting in a corner;
    // the upper floor's front face below it.
    add({300, 0, -100}, {300, 0, 300}, {300, 200, 300}, {300, 200, -100}, SCENERY_WALL, 100.0f, 0);
    add({-400, 0, 300}, {-400, 200, 300}, {300, 200, 300}, {300, 0, 300}, SCENERY_WALL, 100.0f, 0);
    AddFreeWallTouch(&s, {300, 0, -100}, {300, 0, 300});
    AddFreeWallTouch(&s, {300, 0, 300}, {-400, 0, 300});
    add({100, 0, -300}, {400, 0, -300}, {400, 100, -300}, {100, 100, -300}, SCENERY_WALL, 100.0f, TOUCH_WALL);
    add({-400, 0, -300}, {-100, 0, -300}, {-100, 100, -300}, {-400, 100, -300}, SCENERY_WALL, 100.0f, TOUCH_WALL);
    // The border: a wall round the whole field, just inside its edges, so
    // nobody walks off the ground into the void (only the drop beside the
    // ramp is open to fall into). It is drawn down to the drop's floor.
    AddFloorBorder(&s, kDemoFieldBorder, kDemoFieldBorder, kBorderWallFoot);
    // A ceiling over the corner, its top level with the walls' top
    // (kDemoCornerCeiling its underside), in three strips (its mesh has a
    // vertex count apart from the characters' meshes). Lower down, at the
    // height of the heads, it read as a plank floating beside the
    // fighters; at the top of the two walls it roofs the corner, its
    // planked underside seen from below.
    constexpr f32 c = kDemoCornerCeiling;
    for (s32 i = 0; i < 3; ++i) {
        const f32 z0 = 200.0f + 100.0f * static_cast<f32>(i) / 3.0f;
        const f32 z1 = 200.0f + 100.0f * static_cast<f32>(i + 1) / 3.0f;
        add({200, c, z0}, {300, c, z0}, {300, c, z1}, {200, c, z1}, SCENERY_CEILING, 100.0f, TOUCH_CEILING);
    }
    // Drawn only: the ceiling's thickness, its top and its two open edges,
    // so that a camera above the walls sees a roof, not a bare plane.
    constexpr f32 t = c + 10.0f;
    add({200, t, 200}, {200, t, 300}, {300, t, 300}, {300, t, 200}, SCENERY_CEILING, 100.0f, 0);
    add({200, c, 200}, {200, c, 300}, {200, t, 300}, {200, t, 200}, SCENERY_CEILING, 100.0f, 0);
    add({200, c, 200}, {200, t, 200}, {300, t, 200}, {300, c, 200}, SCENERY_CEILING, 100.0f, 0);
    // Drawn only: the drop beside the ramp, its floor 120 down, its sides.
    add({-400, -120, -300}, {-400, -120, -100}, {-100, -120, -100}, {-100, -120, -300}, SCENERY_PIT, 100.0f, 0);
    add({100, -120, -300}, {100, -120, -100}, {400, -120, -100}, {400, -120, -300}, SCENERY_PIT, 100.0f, 0);
    add({-400, -120, -100}, {-400, 0, -100}, {-100, 0, -100}, {-100, -120, -100}, SCENERY_PIT, 100.0f, 0);
    add({100, -120, -100}, {100, 0, -100}, {400, 0, -100}, {400, -120, -100}, SCENERY_PIT, 100.0f, 0);
    add({-400, -120, -300}, {-400, 0, -300}, {-100, 0, -300}, {-100, -120, -300}, SCENERY_PIT, 100.0f, 0);
    add({100, -120, -300}, {100, 0, -300}, {400, 0, -300}, {400, -120, -300}, SCENERY_PIT, 100.0f, 0);
    add({-100, -120, -100}, {-100, 0, -100}, {-100, 100, -300}, {-100, -120, -300}, SCENERY_PIT, 100.0f, 0);
    add({100, -120, -100}, {100, 0, -100}, {100, 100, -300}, {100, -120, -300}, SCENERY_PIT, 100.0f, 0);
    return s;
}

// The deep hall: one floor at y 0 over x in [-400, 400] and z in
// [-kDemoDeepHalfLength, kDemoDeepHalfLength], walled round just inside
// its edges, in the first field's floor and wall art.
std::vector<DemoSurface> DemoDeepSurfaces()
{
    std::vector<DemoSurface> s;
    auto add = [&s](std::array<f32, 3> a, std::array<f32, 3> b, std::array<f32, 3> c, std::array<f32, 3> d,
                    s32 iMaterial, f32 fTile, u32 uTouch) {
        s.push_back({SceneryQuad{a, b, c, d, iMaterial, fTile}, uTouch});
    };
    constexpr f32 L = kDemoDeepHalfLength;
    add({-400, 0, -L}, {-400, 0, L}, {400, 0, L}, {400, 0, -L}, SCENERY_GROUND, 200.0f, TOUCH_GROUND);
    AddFloorBorder(&s, kDemoFieldBorder, kDemoDeepBorderZ, 0.0f);
    return s;
}

// A surface of a field with ground and walls only: into its mesh if it
// collides, into the scenery if it is drawn.
void AddSurface(const DemoSurface& s, CTouchMeshWriter* pGround, CTouchMeshWriter* pWalls,
                std::vector<SceneryQuad>* pScenery)
{
    if (s.uTouch == TOUCH_GROUND || s.uTouch == TOUCH_WALL) {
        (s.uTouch == TOUCH_GROUND ? pGround : pWalls)->AddQuad(s.quad.a, s.quad.b, s.quad.c, s.quad.d, s.uTouch);
    }
    if (s.bDrawn) {
        pScenery->push_back(s.quad);
    }
}

}  // namespace

namespace {

// A field's mini map: 256 x 256 texels over x, z in [-400, 400] (row by z,
// column by x), each texel's RGBA given by the field's own rule.
template <typename TexelRule>
std::vector<u8> WriteFieldMapTexture(TexelRule texel)
{
    constexpr u32 kSize = 256;
    std::vector<u8> pixels(size_t(kSize) * kSize * 4, 0);
    for (u32 row = 0; row < kSize; ++row) {
        const f32 z = -400.0f + 800.0f * (static_cast<f32>(row) + 0.5f) / kSize;
        for (u32 col = 0; col < kSize; ++col) {
            const f32 x = -400.0f + 800.0f * (static_cast<f32>(col) + 0.5f) / kSize;
            texel(x, z, &pixels[(size_t(row) * kSize + col) * 4]);
        }
    }
    return WriteTextureBundle({WritePng(kSize, kSize, 4, pixels)});
}

// The border wall's band on a mini map.
bool OnBorderWall(f32 x, f32 z)
{
    return std::abs(x) > kDemoFieldBorder - 12.5f || std::abs(z) > kDemoFieldBorder - 12.5f;
}

}  // namespace

// The demo field's mini map: floor, ramp, upper floor, the drop beside the
// ramp and the walls.
std::vector<u8> WriteDemoMapTexture()
{
    return WriteFieldMapTexture([](f32 x, f32 z, u8* p) {
        u8 r = 150, g = 170, b = 190, a = 200;  // floor
        if (z < -300.0f) {
            r = 120, g = 140, b = 170;  // upper floor
        } else if (z < -100.0f && x >= -100.0f && x < 100.0f) {
            r = 135, g = 155, b = 180;  // ramp
        } else if (z < -100.0f) {
            r = 20, g = 24, b = 32;  // the drop
        }
        const bool bWall = OnBorderWall(x, z) ||
                           (std::abs(x - 300.0f) < 12.5f && z > -100.0f && z < 300.0f) ||
                           (std::abs(z - 300.0f) < 12.5f && x < 300.0f) ||
                           (std::abs(z + 300.0f) < 6.25f && (x < -100.0f || x > 100.0f));
        if (bWall) {
            r = 40, g = 40, b = 48, a = 255;
        }
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    });
}

FieldArchiveDesc DemoFieldDesc()
{
    CTouchMeshWriter ground(-400.0f, -400.0f, 16, 16, 50.0f);
    CTouchMeshWriter walls(-400.0f, -400.0f, 16, 16, 50.0f);
    CTouchMeshWriter ceiling(-400.0f, -400.0f, 16, 16, 50.0f);
    std::vector<SceneryQuad> scenery;
    for (const DemoSurface& s : DemoSurfaces()) {
        const SceneryQuad& q = s.quad;
        CTouchMeshWriter* pMesh = s.uTouch == TOUCH_GROUND ? &ground
                                  : s.uTouch == TOUCH_WALL  ? &walls
                                  : s.uTouch == TOUCH_CEILING ? &ceiling
                                                              : nullptr;
        if (pMesh != nullptr) {
            pMesh->AddQuad(q.a, q.b, q.c, q.d, s.uTouch);
        }
        if (s.bDrawn) {
            scenery.push_back(q);
        }
    }
    // Height grid: cells 10 x 10 from (-400, -400), base -100, unit 0.5,
    // one layer 1000 thick; attribute 1 floor, 2 ramp, 3 upper floor.
    CHeightGridWriter grid(TitGridHeader{0.5f, -400.0f, -100.0f, -400.0f, 10.0f, 1000.0f, 10.0f, 0});
    const s32 l = grid.AddLayer(-400.0f, -400.0f, 80, 80);
    for (u32 row = 0; row < 80; ++row) {
        const f32 z = -400.0f + 10.0f * static_cast<f32>(row);
        for (u32 col = 0; col < 80; ++col) {
            const f32 x = -400.0f + 10.0f * static_cast<f32>(col);
            f32 y = 0.0f;
            u8 uAttr = 1;
            if (z < -300.0f) {
                y = 100.0f;
                uAttr = 3;
            } else if (z < -100.0f && x >= -100.0f && x < 100.0f) {
                y = (-100.0f - z) * 0.5f;
                uAttr = 2;
            } else if (z < -100.0f) {
                continue;  // beside the ramp: the drop below the upper floor
            }
            grid.SetCell(l, col, row, static_cast<u16>((y + 100.0f) * 2.0f), uAttr);
        }
    }
    FieldArchiveDesc d;
    // The sky box behind everything, the scenery, and a marked circle on
    // the floor drawn over it; each part's texture set carries its name.
    d.models = {{"demo_B", WriteSkyModel(6000.0f)},
                {"demo_N", WriteSceneryModel(scenery, SCENERY_MATERIALS)},
                {"demo_A", WriteFloorMarkModel(90.0f, 0.5f)}};
    d.files = {{"demo_W", walls.Build()}, {"demo_R", ceiling.Build()}, {"demo_G", ground.Build()},
               {"demo_I", grid.Build()}, {"mapbin", WriteMapBin(-400.0f, -400.0f, 400.0f, 400.0f, 1.0f)},
               // The rail camera's line runs beside the upper floor, above
               // its open east end, so that it watches the party from the side
               // across the ramp: behind the start there is only the border
               // wall, too close for a camera to stand back from the leader.
               {"demo_P", WriteRailPathData({{{300.0f, 170.0f, -390.0f},
                                              {300.0f, 180.0f, -300.0f},
                                              {300.0f, 170.0f, -200.0f}}})},
               {"demo_S", WriteRailAreaList({{0.0f, 100.0f, -330.0f, 200.0f}})},
               // The field's own events: the places its stages name.
               {"data", WriteDemoFieldEventEntry()}};
    d.textures = {{"maptex", WriteDemoMapTexture()},
                  {"demo_B", WriteSkyTextures()},
                  {"demo_N", WriteSceneryTextures()},
                  {"demo_A", WriteFloorMarkTextures()}};
    // The placed objects' height grids are read from the field's pack.
    AddDemoObjectGrids(&d);
    return d;
}

namespace {

// The arena's surfaces: one floor at y 0 over x, z in [-400, 400] and the
// border wall round it, nothing else: no way out and nothing to fall into.
std::vector<DemoSurface> ArenaSurfaces()
{
    std::vector<DemoSurface> s;
    auto add = [&s](std::array<f32, 3> a, std::array<f32, 3> b, std::array<f32, 3> c, std::array<f32, 3> d,
                    s32 iMaterial, f32 fTile, u32 uTouch) {
        s.push_back({SceneryQuad{a, b, c, d, iMaterial, fTile}, uTouch});
    };
    add({-400, 0, -400}, {-400, 0, 400}, {400, 0, 400}, {400, 0, -400}, SCENERY_GROUND, 200.0f, TOUCH_GROUND);
    AddFloorBorder(&s, kDemoFieldBorder, kDemoFieldBorder, 0.0f);
    return s;
}

}  // namespace

std::vector<u8> WriteDemoArenaMapTexture()
{
    return WriteFieldMapTexture([](f32 x, f32 z, u8* p) {
        if (OnBorderWall(x, z)) {
            p[0] = 40, p[1] = 40, p[2] = 48, p[3] = 255;
        } else {
            p[0] = 150, p[1] = 170, p[2] = 190, p[3] = 200;
        }
    });
}

FieldArchiveDesc DemoArenaFieldDesc()
{
    CTouchMeshWriter ground(-400.0f, -400.0f, 16, 16, 50.0f);
    CTouchMeshWriter walls(-400.0f, -400.0f, 16, 16, 50.0f);
    std::vector<SceneryQuad> scenery;
    for (const DemoSurface& s : ArenaSurfaces()) {
        AddSurface(s, &ground, &walls, &scenery);
    }
    // Height grid: the demo field's cells, every one the floor (attribute 1).
    CHeightGridWriter grid(TitGridHeader{0.5f, -400.0f, -100.0f, -400.0f, 10.0f, 1000.0f, 10.0f, 0});
    grid.Fill(grid.AddLayer(-400.0f, -400.0f, 80, 80), 200, 1);
    FieldArchiveDesc d;
    d.models = {{"arena_B", WriteSkyModel(6000.0f)},
                {"arena_N", WriteSceneryModel(scenery, SCENERY_MATERIALS)},
                {"arena_A", WriteFloorMarkModel(90.0f, 0.5f)}};
    d.files = {{"arena_W", walls.Build()},
               {"arena_G", ground.Build()},
               {"arena_I", grid.Build()},
               {"mapbin", WriteMapBin(-400.0f, -400.0f, 400.0f, 400.0f, 1.0f)}};
    d.textures = {{"maptex", WriteDemoArenaMapTexture()},
                  {"arena_B", WriteSkyTextures()},
                  {"arena_N", WriteSceneryTextures()},
                  {"arena_A", WriteFloorMarkTextures()}};
    return d;
}

std::vector<u8> WriteDemoFieldArchive()
{
    return WriteFieldArchive(DemoFieldDesc());
}

// The deep hall's mini map: 256 x 512 texels over its floor (row by z,
// column by x), the floor and the border wall round it.
std::vector<u8> WriteDemoDeepMapTexture()
{
    constexpr u32 kWidth = 256, kHeight = 512;
    constexpr f32 L = kDemoDeepHalfLength;
    std::vector<u8> pixels(size_t(kWidth) * kHeight * 4, 0);
    for (u32 row = 0; row < kHeight; ++row) {
        const f32 z = -L + 2.0f * L * (static_cast<f32>(row) + 0.5f) / kHeight;
        for (u32 col = 0; col < kWidth; ++col) {
            const f32 x = -400.0f + 800.0f * (static_cast<f32>(col) + 0.5f) / kWidth;
            const bool bWall = std::abs(x) > kDemoFieldBorder - 12.5f || std::abs(z) > kDemoDeepBorderZ - 12.5f;
            u8* p = &pixels[(size_t(row) * kWidth + col) * 4];
            p[0] = bWall ? 40 : 150;
            p[1] = bWall ? 40 : 170;
            p[2] = bWall ? 48 : 190;
            p[3] = bWall ? 255 : 200;
        }
    }
    return WriteTextureBundle({WritePng(kWidth, kHeight, 4, pixels)});
}

FieldArchiveDesc DemoDeepFieldDesc()
{
    constexpr f32 L = kDemoDeepHalfLength;
    const s32 nCellsZ = static_cast<s32>(2.0f * L / 50.0f);
    CTouchMeshWriter ground(-400.0f, -L, 16, nCellsZ, 50.0f);
    CTouchMeshWriter walls(-400.0f, -L, 16, nCellsZ, 50.0f);
    std::vector<SceneryQuad> scenery;
    for (const DemoSurface& s : DemoDeepSurfaces()) {
        AddSurface(s, &ground, &walls, &scenery);
    }
    // Height grid: cells 10 x 10 over the whole floor, all at y 0 (base
    // -100, unit 0.5), attribute 1 (floor).
    const u32 nRows = static_cast<u32>(2.0f * L / 10.0f);
    CHeightGridWriter grid(TitGridHeader{0.5f, -400.0f, -100.0f, -L, 10.0f, 1000.0f, 10.0f, 0});
    const s32 l = grid.AddLayer(-400.0f, -L, 80, nRows);
    for (u32 row = 0; row < nRows; ++row) {
        for (u32 col = 0; col < 80; ++col) {
            grid.SetCell(l, col, row, static_cast<u16>(100.0f * 2.0f), 1);
        }
    }
    FieldArchiveDesc d;
    d.models = {{"demo_B", WriteSkyModel(6000.0f)},
                {"demo_N", WriteSceneryModel(scenery, SCENERY_MATERIALS)},
                {"demo_A", WriteFloorMarkModel(90.0f, 0.5f)}};
    // No ceiling and no rail path: the back camera follows all the way.
    d.files = {{"demo_W", walls.Build()}, {"demo_G", ground.Build()}, {"demo_I", grid.Build()},
               {"mapbin", WriteMapBin(-400.0f, -L, 400.0f, L, 1.0f)}};
    d.textures = {{"maptex", WriteDemoDeepMapTexture()},
                  {"demo_B", WriteSkyTextures()},
                  {"demo_N", WriteSceneryTextures()},
                  {"demo_A", WriteFloorMarkTextures()}};
    AddDemoObjectGrids(&d);
    return d;
}

std::vector<u8> WriteDemoFieldFnameList()
{
    char szVariant[16];
    std::snprintf(szVariant, sizeof(szVariant), "%02d", DEMO_FIELD_VARIANT);
    char szDeepVariant[16];
    std::snprintf(szDeepVariant, sizeof(szDeepVariant), "%02d", DEMO_DEEP_FIELD_VARIANT);
    CFnameListWriter list;
    list.Group("FIELD")
        .Entry({DEMO_FIELD_TAG, szVariant}, DEMO_FIELD_PACK)
        .Entry({DEMO_ARENA_FIELD_TAG, szVariant}, DEMO_ARENA_FIELD_PACK)
        .Entry({DEMO_FIELD_TAG, szDeepVariant}, DEMO_DEEP_FIELD_PACK);
    return list.Build();
}

namespace {

bool WriteDemoFile(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

bool WriteDemoFieldFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    return WriteDemoFile(root / DEMO_FIELD_PACK, WriteDemoFieldArchive()) &&
           WriteDemoFile(root / DEMO_ARENA_FIELD_PACK, WriteFieldArchive(DemoArenaFieldDesc())) &&
           WriteDemoFile(root / DEMO_DEEP_FIELD_PACK, WriteFieldArchive(DemoDeepFieldDesc())) &&
           WriteDemoFile(root / DEMO_FIELD_LIST, WriteDemoFieldFnameList());
}
