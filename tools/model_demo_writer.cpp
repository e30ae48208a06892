/*
 * Builds a small skinned quad, two motions and a looping material animation in memory, then packs
 * them under one shared name and saves the pack. The motions address joints by the hashes of the
 * model's node names, so the names in the model and in the skeleton must change together.
 */
#include "tools/model_demo_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/matanim_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"

namespace {

KmdVertexDesc Vertex(f32 x, f32 y, u8 uNode)
{
    KmdVertexDesc v;
    v.afPosition[0] = x;
    v.afPosition[1] = y;
    v.auIndices[0] = uNode;
    return v;
}

std::vector<u8> DemoModel()
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    // The lower two vertices carry index 0 and the upper two index 1, which the palette below
    // turns into node 1, the arm.
    d.vertices = {Vertex(-1, 0, 0), Vertex(1, 0, 0), Vertex(-1, 2, 1), Vertex(1, 2, 1)};
    d.indices = {0, 1, 2, 2, 1, 3};
    // Two triangles starting at triangle 0, which is all six indices.
    d.ranges = {{2, 0}};
    KmdMaterialDesc m("TOON", CalcNameHash("demo_skin"));
    d.materials = {m};
    KmdPaletteDesc p;
    p.iCount = 2;
    p.aiNode[1] = 1;
    d.palettes = {p};
    KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    g.afBoxMin[0] = -1.0f;
    g.afBoxMax[0] = 1.0f;
    g.afBoxMax[1] = 2.0f;
    d.groups = {g};
    d.afBoxMin[0] = d.afBoxMin[2] = -1.0f;
    d.afBoxMax[0] = d.afBoxMax[2] = 1.0f;
    d.afBoxMax[1] = 2.0f;
    // The last field is the parent's index: -1 for the root, then 0 and 1, so the hand hangs from
    // the arm.
    d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1}, {CalcNameHash("arm"), {0, 1, 0}, 0},
               {CalcNameHash("hand"), {0, 0.5f, 0}, 1}};
    return WriteKmdImage(d);
}

// The 30 frames here must agree with the 30 keys that Arc makes.
MotionBodyDesc Skeleton()
{
    MotionBodyDesc b;
    b.iFrameCount = 30;
    b.joints.resize(3);
    b.joints[0].uKey = CalcNameHash("root");
    b.joints[1].uKey = CalcNameHash("arm");
    b.joints[2].uKey = CalcNameHash("hand");
    return b;
}

// A key on every frame: fPeak x sin(pi f / 29), out and back over the clip.
std::vector<MotionKeyDesc> Arc(f32 fPeak)
{
    std::vector<MotionKeyDesc> keys;
    for (u16 f = 0; f < 30; ++f) {
        // The ends come out at about 0. The peak falls between frames 14 and 15, so both reach
        // only about 0.9985 of fPeak.
        keys.push_back({f, fPeak * std::sin(3.14159265f * f32(f) / 29.0f)});
    }
    return keys;
}

std::vector<u8> SwingMotion()
{
    MotionBodyDesc b = Skeleton();
    b.joints[1].lists[5] = Arc(0.6f);  // rotation z
    return WriteKmoImage(b);
}

std::vector<u8> RiseMotion()
{
    MotionBodyDesc b = Skeleton();
    b.joints[0].lists[1] = Arc(0.5f);  // translation y
    return WriteKmoImage(b);
}

std::vector<u8> ScrollAnimation()
{
    MatAnimDesc d;
    d.fFrameCount = 4.0f;
    d.bLoop = true;
    for (s32 f = 0; f < 4; ++f) {
        // Offsets run 0, 0.25, 0.5, 0.75 while alpha runs 1, 0.8, 0.6, 0.4.
        d.frames.push_back({MatAnimEntry{0, 0.25f * f32(f), 0.0f, 1.0f - 0.2f * f32(f)}});
    }
    return WriteMatAnimRecord(d);
}

}  // namespace

std::vector<u8> WriteDemoModelPack()
{
    CCatWriter w;
    w.File(CAT_SECTION_MODEL, DEMO_MODEL_NAME, DemoModel());
    // Both motions share a name and are told apart by their order: the swing is occurrence 0, the
    // rise 1.
    w.File(CAT_SECTION_MOTION, DEMO_MODEL_NAME, SwingMotion());
    w.File(CAT_SECTION_MOTION, DEMO_MODEL_NAME, RiseMotion());
    w.File(CAT_SECTION_MATANIM, DEMO_MODEL_NAME, ScrollAnimation());
    w.NameTable();
    return w.Build();
}

bool WriteDemoModelFiles(const std::string& sFolder)
{
    const std::filesystem::path path = std::filesystem::path(sFolder) / DEMO_MODEL_PACK;
    std::error_code ec;
    // A folder that already exists sets no error, so writing again over an older pack works.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    const std::vector<u8> pack = WriteDemoModelPack();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    return bool(out);
}
