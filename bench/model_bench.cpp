// Model hot paths: building a skinned model of 2,000 vertices and 64 nodes
// from its image (checks, vertex conversion, entries; no device), and the
// per-frame skeleton work (node world matrices from linked joints, then the
// skin matrices and scroll phases of Update).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/kmd/ckmd.h"
#include "system/cmemory.h"
#include "system/name_hash.h"
#include "tools/model_writer.h"

namespace {

// Times the two costs of a skinned model: making it from its image, and refreshing its matrices
// each frame. Both benchmarks write their image from the same SkinnedGrid description, outside the
// timed loop. The memory arena has to be running before a model is made and may end only after the
// model is destroyed.
constexpr s32 NODES = 64;

KmdDesc SkinnedGrid()
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_SKIN | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0;
    d.uPaletteSize = 32;
    for (s32 i = 0; i < 2000; ++i) {
        KmdVertexDesc v;
        v.afPosition[0] = f32(i % 50);
        v.afPosition[1] = f32(i / 50);
        v.aaiUv[0][0] = s16(i % 1024);
        v.auIndices[0] = u8(i % 32);
        d.vertices.push_back(v);
    }
    // The limit keeps i + 51 at 1999 or below: 1,949 steps of two triangles, 3,898 in all.
    for (u32 i = 0; i + 51 < 2000; ++i) {
        d.indices.insert(d.indices.end(), {i, i + 1, i + 50, i + 50, i + 1, i + 51});
    }
    d.ranges = {{u32(d.indices.size() / 3), 0}};
    KmdMaterialDesc m("TOON", 1);
    m.iSlotCount = 1;
    m.aSlot[0].iTexture = 0;
    d.materials = {m};
    KmdPaletteDesc p;
    p.iCount = 32;
    // Palette slot s is node s, so the vertices use the first 32 nodes only; all 64 are still in
    // the hierarchy.
    for (s32 s = 0; s < 32; ++s) p.aiNode[size_t(s)] = s;
    d.palettes = {p};
    d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                              KmdCommand(KMD_CMD_PRIMITIVES, 0)})};
    // Every node hangs from the one before it and node 0 has -1, giving one chain 64 deep.
    for (s32 i = 0; i < NODES; ++i) {
        d.nodes.push_back({CalcNameHash(("j" + std::to_string(i)).c_str()), {0.0f, 1.0f, 0.0f}, i - 1});
    }
    return d;
}

void BM_KmdBuild(benchmark::State& state)
{
    InitMemoryArena();
    const std::vector<u8> stored = WriteKmdImage(SkinnedGrid());
    std::vector<u8> image;
    for (auto _ : state) {
        // The build gets a writable buffer, so each pass starts from a fresh copy. That copy and
        // the model's destruction are part of the measured time.
        image = stored;
        CKmd model;
        benchmark::DoNotOptimize(model.MakeFromMemory(image.data(), s32(image.size()), 0, 1));
    }
    TermMemoryArena();
}
BENCHMARK(BM_KmdBuild);

void BM_KmdSkeletonFrame(benchmark::State& state)
{
    InitMemoryArena();
    {
        std::vector<u8> image = WriteKmdImage(SkinnedGrid());
        CKmd model;
        model.MakeFromMemory(image.data(), s32(image.size()), 0, 1);
        std::vector<Matrix44> joints(NODES), nodes(NODES), skin(NODES);
        for (Matrix44& m : joints) {
            Mat44RotationZ(&m, 0.01f);
        }
        // The model is handed bare pointers, so these vectors must not be resized while it is in
        // use.
        model.SetJointMatrices(joints.data());
        model.SetNodeMatrixBuffer(nodes.data());
        model.SetSkinMatrixBuffer(skin.data());
        for (auto _ : state) {
            // Has to come before Update, whose skin matrices build on the node matrices.
            model.CalcNodeMatrices(nullptr);
            model.Update();
            benchmark::DoNotOptimize(skin.data());
        }
    }
    TermMemoryArena();
}
BENCHMARK(BM_KmdSkeletonFrame);

}  // namespace
