#include "tools/item_pack_writer.h"

#include <filesystem>
#include <fstream>

#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/field_archive_writer.h"

std::vector<std::string> ItemPackModelNames() { return {"ITEM_MEDAL", "ITEM_RIPO", "ITEM_KEY", "ITEM_KEY_A"}; }

std::vector<u8> WriteItemPack(const std::vector<std::string>& models)
{
    CCatWriter w;
    for (const std::string& name : models) {
        w.File(CAT_SECTION_MODEL, name, WriteFieldQuadModel(10.0f));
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
