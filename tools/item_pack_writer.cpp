#include "tools/item_pack_writer.h"

#include <filesystem>
#include <fstream>

#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/field_archive_writer.h"
#include "tools/field_scenery.h"

std::vector<std::string> ItemPackModelNames() { return {"ITEM_MEDAL", "ITEM_RIPO", "ITEM_KEY", "ITEM_KEY_A"}; }

namespace {

// A small upright block centred on the item's point (half-widths x and z,
// half-height h), its sides and lid drawn from both sides.
std::vector<u8> ItemBlockModel(f32 x, f32 h, f32 z, s32 iMaterial)
{
    const std::vector<SceneryQuad> quads = {{{-x, -h, -z}, {-x, h, -z}, {x, h, -z}, {x, -h, -z}, iMaterial, 20.0f},
                                            {{x, -h, z}, {x, h, z}, {-x, h, z}, {-x, -h, z}, iMaterial, 20.0f},
                                            {{x, -h, -z}, {x, h, -z}, {x, h, z}, {x, -h, z}, iMaterial, 20.0f},
                                            {{-x, -h, z}, {-x, h, z}, {-x, h, -z}, {-x, -h, -z}, iMaterial, 20.0f},
                                            {{-x, h, -z}, {-x, h, z}, {x, h, z}, {x, h, -z}, iMaterial, 20.0f}};
    return WriteSceneryModel(quads, SCENERY_MATERIALS);
}

}  // namespace

std::vector<u8> WriteItemPack(const std::vector<std::string>& models)
{
    // A medal is a thin disc-like plate, the recovery item a small block,
    // the key item a tall bar with a plate behind it (its second row).
    CCatWriter w;
    for (const std::string& name : models) {
        std::vector<u8> model;
        if (name == "ITEM_MEDAL") {
            model = ItemBlockModel(10.0f, 10.0f, 2.0f, SCENERY_CEILING);
        } else if (name == "ITEM_RIPO") {
            model = ItemBlockModel(8.0f, 8.0f, 8.0f, SCENERY_GROUND);
        } else if (name == "ITEM_KEY") {
            model = ItemBlockModel(3.0f, 14.0f, 3.0f, SCENERY_WALL);
        } else {
            model = ItemBlockModel(9.0f, 9.0f, 1.0f, SCENERY_PIT);
        }
        w.File(CAT_SECTION_MODEL, name, model);
        w.File(CAT_SECTION_TEXTURE, name, WriteSceneryTextures());
    }
    w.NameTable();
    return w.Build();
}

bool WriteDemoItemFiles(const std::string& sFolder)
{
    const std::filesystem::path path = std::filesystem::path(sFolder) / DEMO_ITEM_PACK;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    const std::vector<u8> pack = WriteItemPack();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    return static_cast<bool>(out);
}
