/*
 * Turns an EffectPackDesc into one archive image: labelled effects first, then the texture-name
 * table, the models and the texture bundle, with the name table and Build last. The texture-name
 * table and the bundle are left out when their lists are empty. Labels travel as each entry's
 * extra bytes.
 */
#include "effect_pack_writer.h"

#include <cstring>

#include "ccatwriter.h"
#include "effect/effect_pack.h"
#include "texture_bundle_writer.h"

std::vector<u8> WriteEffectTexIdTable(const std::vector<std::string>& names, s64 iCount)
{
    // A negative iCount derives the word: three names store 2, no names store 0. Any other value
    // is stored as given, even if it disagrees with the records.
    const u32 uCount = iCount >= 0 ? static_cast<u32>(iCount)
                                   : (names.empty() ? 0u : static_cast<u32>(names.size() - 1));
    std::vector<u8> out(4 + names.size() * sizeof(EffectTexIdRecord), 0);
    std::memcpy(out.data(), &uCount, 4);
    for (size_t j = 0; j < names.size(); ++j) {
        EffectTexIdRecord rec{};
        rec.uNameLength = static_cast<u32>(names[j].size());
        // At most 32 bytes are copied, while uNameLength keeps the full length.
        std::memcpy(rec.acName, names[j].data(), names[j].size() < 32 ? names[j].size() : 32);
        std::memcpy(out.data() + 4 + j * sizeof(rec), &rec, sizeof(rec));
    }
    return out;
}

std::vector<u8> WriteEffectPack(const EffectPackDesc& desc)
{
    CCatWriter w;
    auto extra = [](const std::string& s) { return std::vector<u8>(s.begin(), s.end()); };
    for (const EffectPackEffect& e : desc.effects) {
        char szName[32] = "BM_EFF_-";
        // Shorter labels keep "BM_EFF_-"; an explicit name wins over both.
        if (e.label.size() >= 3) {
            EffectCountName(e.label.c_str(), szName, sizeof(szName));
        }
        w.File(CAT_SECTION_DATA, e.name.empty() ? szName : e.name, e.data, extra(e.label));
    }
    if (!desc.textureNames.empty()) {
        w.File(CAT_SECTION_DATA, "BM_EFF_TEX_ID", WriteEffectTexIdTable(desc.textureNames));
    }
    for (const EffectPackModel& m : desc.models) {
        w.File(CAT_SECTION_DATA, "BM_EFF_MODEL", m.data, extra(m.label));
    }
    if (!desc.textureImages.empty()) {
        w.File(CAT_SECTION_TEXTURE, "BM_EFF_TEX", WriteTextureBundle(desc.textureImages));
    }
    w.NameTable();
    return w.Build();
}
