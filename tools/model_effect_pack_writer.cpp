/*
 * Packs effect models with their motions and material animation, and builds the two demo effect
 * packs on top of that. Both demo packs start from the same one-node skinned model description,
 * add motions that address that node by its name hash, and go through the general pack writer. The
 * file step saves them and then the name list by which they are looked up.
 */
#include "tools/model_effect_pack_writer.h"

#include <filesystem>
#include <array>
#include <cmath>
#include <fstream>

#include "system/cat_format.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"

// Names are derived from the model's: motions of "dust" become "dust_0", "dust_1" and so on.
std::vector<u8> WriteModelEffectPack(const std::vector<EffectModelDesc>& models)
{
    CCatWriter w;
    for (const EffectModelDesc& m : models) {
        // Stays empty when the model has no extra record.
        std::vector<u8> extra;
        if (m.extra) {
            extra.assign(m.extra->begin(), m.extra->end());
        }
        w.File(CAT_SECTION_MODEL, m.name, WriteKmdImage(m.model), extra);
        for (size_t n = 0; n < m.motions.size(); ++n) {
            w.File(CAT_SECTION_MOTION, m.name + "_" + std::to_string(n), WriteKmoImage(m.motions[n]));
        }
        // The clip takes the name of the first motion, which ties the two together; it is written
        // even if there are no motions.
        if (m.clip) {
            w.File(CAT_SECTION_MATANIM, m.name + "_0", WriteMatAnimRecord(*m.clip));
        }
    }
    w.NameTable();
    return w.Build();
}

namespace {

// Makes the parent folder first, because opening a stream does not create folders.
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

// A demo scene effect named sName over the given mesh: skinned to one node
// "root" that the motions move (in a palette before the range), one
// material, one group, base number 0.
EffectModelDesc DemoSceneEffect(const std::string& sName, std::vector<KmdVertexDesc> vertices, std::vector<u32> indices)
{
    EffectModelDesc e;
    e.name = sName;
    KmdDesc& d = e.model;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    d.vertices = std::move(vertices);
    // Must stay ahead of the move below, which leaves indices empty or unspecified. The quad's 6
    // indices give 2 triangles, the ring's 48 give 16.
    d.ranges = {{u32(indices.size() / 3), 0}};
    d.indices = std::move(indices);
    d.materials = {KmdMaterialDesc("TOON", 0x51)};
    d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1}};
    KmdPaletteDesc palette;
    palette.iCount = 1;
    palette.aiNode = {};
    d.palettes = {palette};
    d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                              KmdCommand(KMD_CMD_PRIMITIVES, 0)})};
    // Characters 0 to 2 hold the base number 0, right-aligned; character 3 is a space and 4 to 5
    // hold the "3D" mark.
    e.extra = std::string("  0 3D");
    return e;
}

KmdVertexDesc At(f32 x, f32 y, f32 z)
{
    KmdVertexDesc v;
    v.afPosition[0] = x;
    v.afPosition[1] = y;
    v.afPosition[2] = z;
    return v;
}

}  // namespace

std::vector<u8> WriteDemoModelEffectPack()
{
    EffectModelDesc e =
        DemoSceneEffect("DEMO_EFFECT", {At(-1, 0, 0), At(1, 0, 0), At(-1, 2, 0), At(1, 2, 0)}, {0, 1, 2, 2, 1, 3});
    // The root rises by 1 over each clip. Frames count from 0, so the last key sits on frame 19 of
    // 20 and 39 of 40.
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

std::vector<u8> WriteDemoCharaEffectPack()
{
    // A flat ring on the ground: an inner and an outer circle of 8 points.
    constexpr u32 kPoints = DEMO_CHARA_EFFECT_VERTICES / 2;
    // Vertices 0 to 7 form the inner circle and 8 to 15 the outer; the indices below rely on this
    // order.
    std::vector<KmdVertexDesc> vertices;
    for (f32 fRadius : {10.0f, 30.0f}) {
        for (u32 i = 0; i < kPoints; ++i) {
            const f32 a = 6.2831853f * f32(i) / f32(kPoints);
            vertices.push_back(At(fRadius * std::cos(a), 1.0f, fRadius * std::sin(a)));
        }
    }
    std::vector<u32> indices;
    for (u32 i = 0; i < kPoints; ++i) {
        // Wraps the last segment back to the first point: i = 7 gives i1 = 0 and the triangles 7,
        // 0, 15 and 15, 0, 8.
        const u32 i1 = (i + 1) % kPoints;
        indices.insert(indices.end(), {i, i1, i + kPoints, i + kPoints, i1, i1 + kPoints});
    }
    EffectModelDesc e = DemoSceneEffect("dust", std::move(vertices), std::move(indices));
    // The ring spreads to twice its size over its 30 frames and turns half
    // round about its upright axis as it does.
    MotionBodyDesc b;
    b.iFrameCount = 30;
    MotionJointDesc j;
    j.uKey = CalcNameHash("root");
    // List 4 turns about y, lists 6 and 8 scale x and z. List 7 gets no keys, as the ring does not
    // grow in height.
    j.lists[4] = {{0, 0.0f}, {29, 3.14159265f}};
    j.lists[6] = {{0, 1.0f}, {29, 2.0f}};
    j.lists[8] = {{0, 1.0f}, {29, 2.0f}};
    b.joints.push_back(j);
    e.motions.push_back(b);
    // Its material animation fades it out over the same 30 frames.
    MatAnimDesc clip;
    clip.fFrameCount = 30.0f;
    // Alpha falls by 1/30 a frame, from 1 on frame 0 to about 0.033 on frame 29, so it does not
    // quite reach 0.
    for (s32 f = 0; f < 30; ++f) {
        clip.frames.push_back({MatAnimEntry{0, 0.0f, 0.0f, 1.0f - f32(f) / 30.0f}});
    }
    e.clip = clip;
    return WriteModelEffectPack({e});
}

bool WriteDemoModelEffectFiles(const std::string& sFolder)
{
    CFnameListWriter list;
    list.Group("EFFECT").Entry({"DEMO_MODEL", "MODELEFFECT", "DEMO_EFFECT"}, DEMO_EFFECT_PACK);
    list.Group("EFFECT").Entry({"n00", "MODELEFFECT", "n00"}, DEMO_CHARA_EFFECT_PACK);
    // Only listed here; the pack itself is not written by this method.
    list.Group("EFFECT").Entry({"act"}, DEMO_ACT_PACK);
    const std::filesystem::path root(sFolder);
    // Stops at the first failure, so the list is written only after both packs it names have been
    // saved.
    return WriteBytes(root / DEMO_EFFECT_PACK, WriteDemoModelEffectPack()) &&
           WriteBytes(root / DEMO_CHARA_EFFECT_PACK, WriteDemoCharaEffectPack()) &&
           WriteBytes(root / "Fnames" / "effect.fnm", list.Build());
}
