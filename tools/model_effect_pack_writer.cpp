#include "tools/model_effect_pack_writer.h"

#include <filesystem>
#include <array>
#include <fstream>

#include "system/cat_format.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"

std::vector<u8> WriteModelEffectPack(const std::vector<EffectModelDesc>& models)
{
    CCatWriter w;
    for (const EffectModelDesc& m : models) {
        std::vector<u8> extra;
        if (m.extra) {
            extra.assign(m.extra->begin(), m.extra->end());
        }
        w.File(CAT_SECTION_MODEL, m.name, WriteKmdImage(m.model), extra);
        for (size_t n = 0; n < m.motions.size(); ++n) {
            w.File(CAT_SECTION_MOTION, m.name + "_" + std::to_string(n), WriteKmoImage(m.motions[n]));
        }
        if (m.clip) {
            w.File(CAT_SECTION_MATANIM, m.name + "_0", WriteMatAnimRecord(*m.clip));
        }
    }
    w.NameTable();
    return w.Build();
}

namespace {

bool WriteBytes(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

std::vector<u8> WriteDemoModelEffectPack()
{
    EffectModelDesc e;
    e.name = "DEMO_EFFECT";
    KmdDesc& d = e.model;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    for (const auto& p : {std::array<f32, 3>{-1, 0, 0}, {1, 0, 0}, {-1, 2, 0}, {1, 2, 0}}) {
        KmdVertexDesc v;
        v.afPosition[0] = p[0];
        v.afPosition[1] = p[1];
        v.afPosition[2] = p[2];
        d.vertices.push_back(v);
    }
    d.indices = {0, 1, 2, 2, 1, 3};
    d.ranges = {{2, 0}};
    d.materials = {KmdMaterialDesc("TOON", 0x51)};
    // One node the motions move, in a palette before the range.
    d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1}};
    KmdPaletteDesc palette;
    palette.iCount = 1;
    palette.aiNode = {};
    d.palettes = {palette};
    d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                              KmdCommand(KMD_CMD_PRIMITIVES, 0)})};
    e.extra = std::string("  0 3D");
    for (s16 iFrames : {s16(20), s16(40)}) {
        MotionBodyDesc b;
        b.iFrameCount = iFrames;
        MotionJointDesc j;
        j.uKey = CalcNameHash("root");
        j.lists[1] = {{0, 0.0f}, {u16(iFrames - 1), 1.0f}};
        b.joints.push_back(j);
        e.motions.push_back(b);
    }
    return WriteModelEffectPack({e});
}

bool WriteDemoModelEffectFiles(const std::string& sFolder)
{
    CFnameListWriter list;
    list.Group("EFFECT").Entry({"DEMO_MODEL", "MODELEFFECT", "DEMO_EFFECT"}, DEMO_EFFECT_PACK);
    list.Group("EFFECT").Entry({"act"}, DEMO_ACT_PACK);
    const std::filesystem::path root(sFolder);
    return WriteBytes(root / DEMO_EFFECT_PACK, WriteDemoModelEffectPack()) &&
           WriteBytes(root / "Fnames" / "effect.fnm", list.Build());
}
