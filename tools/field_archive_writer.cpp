#include "tools/field_archive_writer.h"

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>

#include "stage/actui_minimap.h"
#include "stage/touch_format.h"
#include "system/cat_format.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"
#include "tools/height_grid_writer.h"
#include "tools/image_writer.h"
#include "tools/model_writer.h"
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

FieldArchiveDesc DemoFieldDesc()
{
    // Ground: the floor, the ramp and the upper floor, facing up.
    CTouchMeshWriter ground(-400.0f, -400.0f, 16, 16, 50.0f);
    ground.AddQuad({-400.0f, 0.0f, -100.0f}, {-400.0f, 0.0f, 400.0f}, {400.0f, 0.0f, 400.0f},
                   {400.0f, 0.0f, -100.0f}, TOUCH_GROUND);
    ground.AddQuad({-100.0f, 100.0f, -300.0f}, {-100.0f, 0.0f, -100.0f}, {100.0f, 0.0f, -100.0f},
                   {100.0f, 100.0f, -300.0f}, TOUCH_GROUND);
    ground.AddQuad({-400.0f, 100.0f, -400.0f}, {-400.0f, 100.0f, -300.0f}, {400.0f, 100.0f, -300.0f},
                   {400.0f, 100.0f, -400.0f}, TOUCH_GROUND);
    // Walls: x = 300 facing -x and z = 300 facing -z, meeting in a corner;
    // the upper floor's front face below it.
    CTouchMeshWriter walls(-400.0f, -400.0f, 16, 16, 50.0f);
    walls.AddQuad({300.0f, 0.0f, -100.0f}, {300.0f, 0.0f, 300.0f}, {300.0f, 200.0f, 300.0f},
                  {300.0f, 200.0f, -100.0f}, TOUCH_WALL);
    walls.AddQuad({-400.0f, 0.0f, 300.0f}, {-400.0f, 200.0f, 300.0f}, {300.0f, 200.0f, 300.0f},
                  {300.0f, 0.0f, 300.0f}, TOUCH_WALL);
    walls.AddQuad({100.0f, 0.0f, -300.0f}, {400.0f, 0.0f, -300.0f}, {400.0f, 100.0f, -300.0f},
                  {100.0f, 100.0f, -300.0f}, TOUCH_WALL);
    walls.AddQuad({-400.0f, 0.0f, -300.0f}, {-100.0f, 0.0f, -300.0f}, {-100.0f, 100.0f, -300.0f},
                  {-400.0f, 100.0f, -300.0f}, TOUCH_WALL);
    // A ceiling over the corner, 150 up.
    CTouchMeshWriter ceiling(-400.0f, -400.0f, 16, 16, 50.0f);
    ceiling.AddQuad({200.0f, 150.0f, 200.0f}, {300.0f, 150.0f, 200.0f}, {300.0f, 150.0f, 300.0f},
                    {200.0f, 150.0f, 300.0f}, TOUCH_CEILING);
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
    const std::vector<u8> model = WriteFieldQuadModel(400.0f);
    d.models = {{"demo_B", model}, {"demo_N", model}, {"demo_A", model}};
    d.files = {{"demo_W", walls.Build()}, {"demo_R", ceiling.Build()}, {"demo_G", ground.Build()},
               {"demo_I", grid.Build()}, {"mapbin", WriteMapBin(-400.0f, -400.0f, 400.0f, 400.0f, 1.0f)}};
    d.textures = {{"maptex", WriteMapTexture(64, 64)}};
    return d;
}

std::vector<u8> WriteDemoFieldArchive()
{
    return WriteFieldArchive(DemoFieldDesc());
}

std::vector<u8> WriteDemoFieldFnameList()
{
    char szVariant[16];
    std::snprintf(szVariant, sizeof(szVariant), "%02d", DEMO_FIELD_VARIANT);
    CFnameListWriter list;
    list.Group("FIELD").Entry({DEMO_FIELD_TAG, szVariant}, DEMO_FIELD_PACK);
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
           WriteDemoFile(root / DEMO_FIELD_LIST, WriteDemoFieldFnameList());
}
