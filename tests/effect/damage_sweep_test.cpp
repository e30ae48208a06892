// Seeded sweeps of random damage over a valid effect file and model image:
// whatever the readers accept must read cleanly (the address sanitizer
// catches any read outside the image), and what they refuse reads nothing.
#include <gtest/gtest.h>

#include <vector>

#include "effect/emitter/bm3_shapes.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_model.h"
#include "tools/effect_file_writer.h"
#include "tools/effect_model_writer.h"

namespace {

// Damages a copy: a few bytes set to random values, sometimes a cut.
std::vector<u8> Damaged(const std::vector<u8>& good, u32 uSeed)
{
    // The same uSeed yields the same damage, so a seed that fails can be replayed on its own.
    Bm3Rand rand;
    Bm3RandSeed(&rand, uSeed);
    std::vector<u8> image = good;
    // One to four writes. Two may land on the same byte, or store the value already there, so the
    // copy can come out equal to the input.
    const u32 uFlips = 1 + Bm3RandNext(&rand) % 4;
    for (u32 i = 0; i < uFlips; ++i) {
        const u32 uAt = Bm3RandNext(&rand) % image.size();
        const u32 uDraw = Bm3RandNext(&rand);
        // One draw decides both things: the low two bits pick 0xFF about one time in four,
        // otherwise bits 8 to 15 are the value. A draw of 0x1234 stores 0xFF, 0x1235 stores 0x12.
        image[uAt] = (uDraw & 3) == 0 ? 0xFF : static_cast<u8>(uDraw >> 8);
    }
    if (Bm3RandNext(&rand) % 8 == 0) {
        // The remainder is below the current size, so a cut always shortens the image and may
        // leave it empty.
        image.resize(Bm3RandNext(&rand) % image.size());
    }
    return image;
}

// Call this only after Relocate succeeded. A failed ASSERT leaves just this function, so the sweep
// goes on with the next seed.
void ReadEverything(const CBm3File& file)
{
    for (u32 i = 0; i < file.GetNodeCount(); ++i) {
        const Bm3FileNode* pNode = file.GetNode(i);
        for (u32 c = 0; c < pNode->uChildCount; ++c) {
            ASSERT_NE(file.GetChild(pNode, c), nullptr);
        }
        // The record size comes from the image, so the bound keeps each 8-byte slot inside the
        // record: a size of 0x28 tries offset 0x20 alone.
        for (u32 uOffset = 0x20; uOffset + 8 <= pNode->uRecordSize; uOffset += 8) {
            if (const char* pszName = file.GetNodeName(pNode, uOffset)) {
                (void)pszName[0];
            }
        }
        // Offsets are tried whether or not a curve was written there, so arbitrary record bytes
        // get read as curves and must still evaluate within the image.
        for (u32 uOffset = 0; uOffset + 16 <= pNode->uRecordSize; uOffset += 8) {
            (void)file.GetCurve(pNode, uOffset).Evaluate(0.5f);
            f32 afOut[3];
            file.GetCurve3(pNode, uOffset).Evaluate(0.5f, afOut);
        }
        const Bm3ArrayRef params = file.GetNodeParamTable(pNode);
        Bm3ParamView view;
        for (u32 k = 0; k < params.uCount; ++k) {
            ASSERT_TRUE(file.GetParam(params, static_cast<s32>(k), &view));
        }
    }
    for (u32 t = 0; t < BM3_NAME_TABLE_COUNT; ++t) {
        // Runs one index past both ends: a count of 2 tries -1, 0, 1 and 2. The limit of 64 keeps
        // a damaged, huge count from stalling the sweep.
        for (s32 i = -1; i <= file.GetNameCount(t) && i < 64; ++i) {
            (void)file.GetName(t, i);
        }
    }
    for (u32 i = 0; i < BM3_STRING_AREA_COUNT; ++i) {
        (void)file.GetStringArea(i);
    }
}

TEST(EffectDamageSweep, EffectFiles)
{
    Bm3FileDesc d;
    d.names[BM3_NAMES_TEXTURE] = {"a", "bb"};
    d.params.push_back({std::string("k"), BM3_PARAM_STRING, std::string("v"), std::nullopt, 0});
    Bm3NodeDesc& quad = d.root.AddChild(BM3_NODE_QUAD);
    quad.SetName(0x20, "q");
    quad.SetCurve(0x598 - 8, {{1, 0, 0, 1.0f, 0.0f}, {2, 1, 1, 2.0f, 1.0f}});
    quad.params.push_back({std::string("p"), BM3_PARAM_DATA_A, std::nullopt, std::vector<u8>{1, 2}, 0});
    quad.AddChild(BM3_NODE_DRAG);
    d.root.AddChild(BM3_NODE_REFERENCE).SetName(0x30, "sub");
    const std::vector<u8> good = WriteBm3File(d);
    u32 uAccepted = 0;
    for (u32 uSeed = 0; uSeed < 3000; ++uSeed) {
        const std::vector<u8> image = Damaged(good, uSeed);
        CBm3File file(image.data(), image.size());
        if (file.Relocate()) {
            ++uAccepted;
            ReadEverything(file);
        } else {
            // A refused file must not offer a root from which a caller could start walking.
            EXPECT_EQ(file.GetRootNode(), nullptr);
        }
    }
    // Many damages land in bytes nobody reads; both outcomes must occur.
    EXPECT_GT(uAccepted, 0u);
    EXPECT_LT(uAccepted, 3000u);
}

TEST(EffectDamageSweep, ModelImages)
{
    Bm3MeshDesc mesh;
    mesh.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0), Bm3Vertex(1, 1, 0)};
    mesh.indices = {0, 1, 2, 1, 3, 2};
    mesh.textureNames[0] = "t";
    const std::vector<u8> good = WriteBm3Model({{mesh, mesh}});
    const f32 afScale[3] = {1, 1, 1};
    u32 uAccepted = 0;
    for (u32 uSeed = 0; uSeed < 3000; ++uSeed) {
        const std::vector<u8> image = Damaged(good, uSeed);
        // The mesh calls below get the image pointer without its size, so this check is the only
        // thing that keeps their reads in bounds.
        if (!Bm3ModelIsValid(image.data(), image.size())) {
            continue;
        }
        ++uAccepted;
        Bm3Rand rand;
        Bm3RandSeed(&rand, uSeed);
        f32 afP[3];
        f32 afN[3];
        for (u32 k = 0; k < 4; ++k) {
            Bm3ShapeMeshSurface(afP, afN, image.data(), afScale, &rand);
            Bm3ShapeMeshVertexRand(afP, afN, image.data(), afScale, &rand);
            // Passes 0, 3, 6 and 9; the last exceeds even the eight vertices of both meshes
            // together.
            Bm3ShapeMeshVertexSeq(afP, afN, image.data(), afScale, k * 3);
        }
        for (u32 m = 0; m < Bm3ModelGetMeshCount(image.data()); ++m) {
            (void)Bm3ModelGetTextureName(image.data(), m, 0);
            (void)Bm3ModelGetTextureName(image.data(), m, 1);
        }
    }
    // If every image were refused, the loop would have checked nothing.
    EXPECT_GT(uAccepted, 0u);
}

}  // namespace
