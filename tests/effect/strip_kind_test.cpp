// The strip emitter (node type 7): record values, the vertex budget, the
// render block and requests, measure against creation, stage lists and
// bindings, copy lifetimes, queueing, and the strip draw loops' streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/emitter/bm3_module_table.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/emitter/bm3_strip_kind.h"
#include "effect/emitter/bm3_strip_vertex.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/stage/bm3_draw_loop_strip.h"
#include "effect/stage/bm3_stage_layer.h"
#include "effect_test_kit.h"
#include "runtime_fixture.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/demo_fight_ids.h"
#include "tools/effect_file_writer.h"

namespace {

using Point = std::array<f32, 3>;
using Node = std::function<void(Bm3NodeDesc&)>;

// One strip node in a file, and a create context over it (texture names
// registered as given; both areas 4 KB unless resized).
struct StripFile {
    // Builds a file whose only node below the root is a strip, hence node 1, and binds it for
    // creation. The binding keeps the address of the file member, so an instance must stay where
    // it was built. If relocation fails, pNode is null and bAccepted tells the caller.
    explicit StripFile(const Node& fill, std::vector<std::string> textures = {})
    {
        Bm3FileDesc d;
        fill(d.root.AddChild(BM3_NODE_STRIP));
        image = WriteBm3File(d);
        file.Attach(image.data(), image.size());
        bAccepted = file.Relocate();
        pNode = bAccepted ? file.GetNode(1) : nullptr;
        work = std::make_unique<Bm3WorkBlock>();
        Bm3ListInit(&work->resourceList);
        binding.pWork = work.get();
        binding.root.pFile = &file;
        names = std::move(textures);
        // Sized once before the loop, since each entry keeps the address of its record and later
        // growth would move them. The name pointers likewise need the strings to be in their final
        // place first.
        records.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            records[i].pszName = names[i].c_str();
            entries.push_back(Bm3ReferenceEntry{{nullptr, nullptr}, BM3_RES_TEXTURE, &records[i],
                                                Bm3NameKey(names[i].c_str())});
        }
        // Sorting reorders only the entries; the records they point at stay put, so each key still
        // leads to its own name.
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.uKey < b.uKey; });
        array.pFirst = entries.data();
        array.uCount = static_cast<u32>(entries.size());
        binding.root.pTextures = names.empty() ? nullptr : &array;
        Bm3InitCreateContext(&c, &binding, 1);
        Areas(4096, 4096);
    }
    // Gives the context two fresh areas of exactly these sizes. The bytes start as 0xCD so that
    // code relying on zeroed memory shows up. The block may move, so pointers carved from it
    // earlier must not be used afterwards.
    void Areas(u64 uNode, u64 uRender)
    {
        block.assign(uNode + uRender + 16, 0xCD);
        Bm3SetCreateAreas(&c, block.data(), uNode, uRender);
    }
    // Modules are numbered after the node's children, so uChildCount is the first one. The
    // arguments a and b are the two header flags that the side mode cases vary.
    Bm3AffectorIterator Iter(u8 a = 0, u8 b = 0) const
    {
        return Bm3AffectorIterator{&file, pNode, pNode->uChildCount, a, b};
    }
    u32 ResourceCount() const
    {
        u32 n = 0;
        // The list is circular through its head, so reaching the head again ends the walk and an
        // empty list gives 0.
        for (const Bm3ListNode* p = work->resourceList.pNext; p != &work->resourceList; p = p->pNext) {
            ++n;
        }
        return n;
    }

    std::vector<u8> image;
    CBm3File file;
    bool bAccepted = false;
    const Bm3FileNode* pNode = nullptr;
    std::unique_ptr<Bm3WorkBlock> work;
    Bm3EffectBinding binding{};
    std::vector<std::string> names;
    std::vector<Bm3NameRecord> records;
    std::vector<Bm3ReferenceEntry> entries;
    Bm3ReferenceArray array{};
    Bm3CreateContext c{};
    std::vector<u8> block;
};

TEST(StripRecord, LayerCountAndStride)
{
    // The expected strides are 16 bytes plus 24 for each layer plus 36 when the combine value is
    // 5: two layers with combine 5 give 16 + 48 + 36 = 100. The 36 bytes come even without a
    // layer, as the second case shows with 52.
    struct Case {
        const char* pszName0;
        const char* pszName1;
        u32 uCombine;
        u32 uLayers;
        u32 uStride;
    } cases[] = {
        {nullptr, nullptr, 0, 0, 16}, {nullptr, "b", 5, 0, 52}, {"a", nullptr, 0, 1, 40},
        {"a", "b", 0, 1, 40},         {"a", "b", 3, 2, 64},     {"a", "b", 5, 2, 100},
        {"a", nullptr, 3, 0, 16},     // a second layer asked for without its texture
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uStride * 10 + k.uLayers);
        StripFile f([&](Bm3NodeDesc& n) {
            if (k.pszName0) n.SetName(BM3_STRIP_TEXTURE_NAME_0, k.pszName0);
            if (k.pszName1) n.SetName(BM3_STRIP_TEXTURE_NAME_1, k.pszName1);
            n.SetU32(BM3_STRIP_LAYER_COMBINE, k.uCombine);
        }, {"a", "b"});
        ASSERT_TRUE(f.bAccepted);
        EXPECT_EQ(Bm3StripLayerCount(&f.file, f.pNode), k.uLayers);
        EXPECT_EQ(Bm3StripStride(&f.file, f.pNode), k.uStride);
        Bm3EmitterKindData kd{};
        ASSERT_TRUE(Bm3StripInitRender(&f.c, f.pNode, &kd, 1));
        EXPECT_EQ(kd.render.vertexStride, k.uStride);
        // Layer 0's texture is bound whenever it is named, even when the
        // vertices carry no layer (kept as the record asks).
        EXPECT_EQ(kd.render.texture0.pRecord != nullptr, k.pszName0 != nullptr);
        // The second texture depends on the first being named but not on the combine value: with
        // combine 0 it is bound although the vertices carry one layer.
        EXPECT_EQ(kd.render.texture1.pRecord != nullptr, k.pszName0 != nullptr && k.pszName1 != nullptr);
    }
}

TEST(StripKind, VertexBudget)
{
    // N is the number of points shared by C copies. Unsmoothed, 20 points give 40 vertices and the
    // join between 2 copies 2 more, so 42. Smoothed, the 20 - 2 = 18 segments add up to 99 pairs
    // each: 42 + 18 x 198 = 3606.
    struct Case {
        bool bSmoothed;
        u32 C, N;
        u64 uVertices;
    } cases[] = {
        {false, 2, 20, 42}, {true, 2, 20, 3606}, {false, 1, 1, 2}, {true, 1, 1, 2},
        {false, 0, 20, 0},  {true, 2, 0, 0},     // no copy or no point: nothing, no division by 0
        {true, 4, 2, 10},   // fewer points than copies: no segment to smooth, no wrap
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.C * 100 + k.N);
        EXPECT_EQ(Bm3StripVertexBudget(k.bSmoothed, k.C, k.N), k.uVertices);
    }
    Bm3EmitterKindData kd{};
    // Zeroed kind data counts as not smoothed, so 20 points in 2 copies give 42 vertices and, at
    // this stride, 1680 bytes.
    kd.render.vertexStride = 40;
    EXPECT_EQ(Bm3StripVertexBytes(nullptr, &kd, 2, 20), 42u * 40);
    // Without a stride or without kind data there is nothing to size, and the answer is 0 rather
    // than a failure.
    kd.render.vertexStride = 0;
    EXPECT_EQ(Bm3StripVertexBytes(nullptr, &kd, 2, 20), 0u);
    EXPECT_EQ(Bm3StripVertexBytes(nullptr, nullptr, 2, 20), 0u);
}

TEST(StripKind, RenderBlockRequestAndTextures)
{
    StripFile f([](Bm3NodeDesc& n) {
        n.SetName(BM3_STRIP_TEXTURE_NAME_0, "@backbuffer0");
        n.SetName(BM3_STRIP_TEXTURE_NAME_1, "missing");
        n.SetU32(BM3_STRIP_LAYER_COMBINE, 2);
        n.SetU32(BM3_STRIP_SAMPLER_0A, 1);
        n.SetU32(BM3_STRIP_SAMPLER_0B, 2);
        n.SetU32(BM3_STRIP_SAMPLER_1A, 3);
        n.SetU32(BM3_STRIP_SAMPLER_1B, 4);
        n.SetU32(BM3_STRIP_BLEND, 4);
        n.SetU32(BM3_STRIP_DEPTH_COMPARE, 3);
        n.SetU32(BM3_STRIP_ALPHA_COMPARE, 5);
        n.SetF32(BM3_STRIP_ALPHA_REF, 0.5f);
        n.SetU8(BM3_STRIP_FLAG_BYTE, 9);
        n.SetU8(BM3_STRIP_DEPTH_WRITE, 1);
        n.SetU8(BM3_STRIP_RENDER_BYTE, 6);
        // Each of these raw offsets gets its own value, so a field copied to the wrong place in
        // the draw description fails its check below.
        n.SetF32(512, 1.5f);
        n.SetF32(172, 2.5f);
        n.SetF32(544, 3.5f);
        n.SetF32(884, 4.5f);
    }, {"backbuffer0", "other"});
    ASSERT_TRUE(f.bAccepted);
    Bm3EmitterKindData kd{};
    ASSERT_TRUE(Bm3StripInitRender(&f.c, f.pNode, &kd, 4));
    const Bm3DrawDesc& d = kd.render;
    EXPECT_EQ(d.blendMode, 4u);
    EXPECT_EQ(d.drawWord1, 3u);
    EXPECT_EQ(d.drawWord2, 7u);         // no alpha test: always
    EXPECT_EQ(d.drawFloat0, 0.5f);
    EXPECT_EQ(d.drawByte0, 9);
    EXPECT_EQ(d.drawByte1, 1);
    EXPECT_EQ(d.drawByte2, 0);
    EXPECT_EQ(d.drawFloat1, 1.5f);
    EXPECT_EQ(d.drawVector0[1], 2.5f);
    EXPECT_EQ(d.drawFloat3, 3.5f);
    EXPECT_EQ(d.drawVector1[2], 4.5f);
    EXPECT_EQ(d.drawByte3, 6);
    EXPECT_EQ(d.sixVertexForm, 2u);     // a triangle strip
    EXPECT_EQ(d.verticesPerParticle, 2u);
    // Combine 2 with both names set gives two layers even though the second name is not
    // registered: 16 + 2 x 24 = 64. The layer count goes by the names in the record, not by the
    // textures found.
    EXPECT_EQ(d.vertexStride, 64u);
    EXPECT_NE(Bm3StripGetCopyStages(&kd), nullptr);
    // The at-sign is dropped from the stored and hashed name.
    EXPECT_EQ(d.texture0.bSpecial, 1);
    EXPECT_STREQ(d.texture0.pszName, "backbuffer0");
    EXPECT_NE(d.texture0.pRecord, nullptr);
    EXPECT_EQ(d.texture0.uAddress, 1u);
    EXPECT_EQ(d.texture0.uFilter, 2u);
    // An unregistered name keeps its name and sampler words, no record.
    EXPECT_STREQ(d.texture1.pszName, "missing");
    EXPECT_EQ(d.texture1.pRecord, nullptr);
    EXPECT_EQ(d.texture1.uAddress, 3u);
    EXPECT_EQ(d.texture1.uFilter, 4u);
    // One draw-resource request of kind 5, linked at the tail.
    ASSERT_NE(d.drawResource, nullptr);
    EXPECT_EQ(d.drawResource->uKind, 5u);
    EXPECT_EQ(d.drawResource->pNode, f.pNode);
    ASSERT_EQ(f.ResourceCount(), 1u);
    // The list stores only links; Bm3ListOwner goes from the last link back to the entry around
    // it, whose record must be the very request held by the render block.
    EXPECT_EQ(Bm3ListOwner<Bm3ReferenceEntry>(f.work->resourceList.pPrev)->pRecord, d.drawResource);

    // With the alpha test on, the node's compare function is used.
    StripFile g([](Bm3NodeDesc& n) {
        n.SetU8(BM3_STRIP_ALPHA_TEST, 1);
        n.SetU32(BM3_STRIP_ALPHA_COMPARE, 5);
    });
    Bm3EmitterKindData kg{};
    ASSERT_TRUE(Bm3StripInitRender(&g.c, g.pNode, &kg, 4));
    EXPECT_EQ(kg.render.drawWord2, 5u);
    EXPECT_EQ(kg.render.drawByte2, 1);
    // This file was made without texture names, so the binding has no texture array and the first
    // texture keeps a null name.
    EXPECT_EQ(kg.render.texture0.pszName, nullptr);
}

TEST(StripKind, ShortAreas)
{
    // A render area that holds the link but not the request record links
    // nothing; the render block is still made (it draws nothing).
    StripFile f([](Bm3NodeDesc&) {});
    f.Areas(4096, Bm3ProgramRequestBytes() - 1);
    Bm3EmitterKindData kd{};
    EXPECT_TRUE(Bm3StripInitRender(&f.c, f.pNode, &kd, 4));
    EXPECT_EQ(kd.render.drawResource, nullptr);
    EXPECT_EQ(f.ResourceCount(), 0u);
    // The failed request consumes nothing: the bytes of the link are not taken either, so the area
    // keeps its full size.
    EXPECT_EQ(f.c.auBytesLeft[BM3_AREA_RENDER], Bm3ProgramRequestBytes() - 1);
    // No node area for the copy lists' record: creation fails.
    f.Areas(0, 4096);
    Bm3EmitterKindData k2{};
    EXPECT_FALSE(Bm3StripInitRender(&f.c, f.pNode, &k2, 4));
}

TEST(StripKind, MeasureMatchesWhatCreationCarves)
{
    // The first setup selects nothing. The second mixes fields of layer 0 and layer 1, so the
    // estimate has to visit the tables of both layers to come out right.
    const Node configs[] = {
        [](Bm3NodeDesc&) {},
        [](Bm3NodeDesc& n) {
            n.SetF32(BM3_STRIP_SMOOTH_ANGLE, 10.0f);
            n.SetU32(BM3_STRIP_SEL_PATTERN, 3);                              // grid, 8 bytes
            n.SetU32(BM3_STRIP_SEL_UV_TRANS + BM3_STRIP_LAYER_STEP, 3);      // layer 1: 36 bytes
            n.SetU32(BM3_STRIP_SEL_LAYER_ALPHA, 1);
            n.SetU32(BM3_STRIP_SEL_FLIP + BM3_STRIP_LAYER_STEP, 2);           // draw list only
        },
    };
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        StripFile f(configs[i]);
        const u32 C = 3, N = 12;
        // Returns the node-area bytes; the render-area bytes and the vertex needs are added to the
        // context instead. In the second setup 12 points in 3 copies need 28 plain vertices plus 9
        // segments x 198, that is 1810 vertices or 28960 bytes at stride 16.
        const u64 uExtra = Bm3StripEstimate(&f.c, f.pNode, C, N);
        EXPECT_EQ(f.c.uMeasuredEmitters, 1u);
        EXPECT_EQ(f.c.uStripEmitters, 1u);
        EXPECT_EQ(f.c.uStripPoints, N);
        EXPECT_EQ(f.c.uDrawCountA, 1u);
        EXPECT_EQ(f.c.uVertexBytes, Bm3StripVertexBudget(i == 1, C, N) * 16);
        // The areas are now exactly as large as measured. An estimate that is too low makes
        // creation fail, and one that is too high leaves bytes over, so the asserts and the zero
        // checks below catch both.
        f.Areas(uExtra, f.c.uRenderExtra);
        std::vector<Bm3StripSlot> slots(C);
        Bm3EmitterState s{};
        s.slots = slots.data();
        s.slotCount = C;
        s.uSlotStride = sizeof(Bm3StripSlot);
        // The render step comes first because it fills the kind data inside the state that the
        // copy setup then works on.
        ASSERT_TRUE(Bm3StripInitRender(&f.c, f.pNode, &s.kindData, N));
        ASSERT_TRUE(Bm3StripSetupCopyStages(&f.c, f.pNode, &s));
        EXPECT_EQ(f.c.auBytesLeft[BM3_AREA_NODE], 0u);
        EXPECT_EQ(f.c.auBytesLeft[BM3_AREA_RENDER], 0u);
        const Bm3AffectorIterator it = f.Iter();
        const u32 S = Bm3StripCopySlotBytes(&it, f.pNode);
        EXPECT_EQ(S, i == 0 ? 0u : 8u + 36u + 4u);
        // The data of one copy directly follows that of the copy before, 48 bytes on in the second
        // setup. With a slot size of 0 there is no spacing to compare, so the loop is skipped.
        for (u32 j = 1; j < C && S != 0; ++j) {
            EXPECT_EQ(slots[j].pStripData - slots[j - 1].pStripData, static_cast<ptrdiff_t>(S));
        }
    }
}

TEST(StripTables, SideModeByHeaderFlagsAndFacing)
{
    // Facing 0 leads to modes 3 and 4, facing 1 to 1 and 2. Any other facing goes by the target: 5
    // and 6 for target 1, otherwise 7 and 8. Either header flag picks the higher mode of a pair,
    // except for facing 1, where only flag a does: with b alone the mode stays 1.
    struct Case {
        u8 a, b;
        u32 uFacing, uTarget, uMode;
    } cases[] = {
        {0, 0, 0, 0, 3}, {0, 0, 1, 0, 1}, {0, 0, 2, 1, 5}, {0, 0, 2, 0, 7},
        {1, 0, 0, 0, 4}, {1, 0, 1, 0, 2}, {1, 0, 9, 1, 6}, {1, 0, 9, 2, 8},
        {0, 1, 0, 0, 4}, {0, 1, 1, 0, 1}, {0, 1, 3, 1, 6}, {0, 1, 3, 0, 8},
        {1, 1, 1, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.a * 1000 + k.b * 100 + k.uFacing * 10 + k.uTarget);
        StripFile f([&](Bm3NodeDesc& n) {
            n.SetU32(BM3_STRIP_FACING, k.uFacing);
            n.SetU32(BM3_STRIP_FACING_TARGET, k.uTarget);
        });
        const Bm3AffectorIterator it = f.Iter(k.a, k.b);
        EXPECT_EQ(static_cast<u32>(Bm3StripChooseSideMode(&it, f.pNode)), k.uMode);
    }
}

// Lists built as a create builds them.
struct StripLists {
    std::vector<Bm3StageFunc> arrays[3];
    Bm3StageList lists[3] = {};
    Bm3StageList* ap[3] = {};
    u32 auCount[3] = {};
    // Counts first, then gives each list an array of exactly that size, then lets the build
    // function fill it. A list with no stages keeps a null pointer, which the build function
    // receives as it is. The pointers in ap refer to this object's own lists, so it must not be
    // copied.
    StripLists(bool bCopy, const Bm3AffectorIterator& it, const Bm3FileNode* pNode)
    {
        (bCopy ? Bm3StripCountCopyStages : Bm3StripCountParticleStages)(auCount, &it, pNode);
        for (u32 i = 0; i < 3; ++i) {
            arrays[i].assign(auCount[i], nullptr);
            if (auCount[i] != 0) {
                Bm3InitStageList(&lists[i], arrays[i].data(), auCount[i]);
                ap[i] = &lists[i];
            }
        }
        (bCopy ? Bm3StripBuildCopyStages : Bm3StripBuildParticleStages)(ap, &it, pNode);
    }
};

TEST(StripTables, ParticleAndCopyListCounts)
{
    // Nothing selected: the particle draw list still has its side stage,
    // the copy draw list its two UV matrix stages (uvMatrixMode 8).
    StripFile f([](Bm3NodeDesc&) {});
    const Bm3AffectorIterator it = f.Iter();
    StripLists p(false, it, f.pNode), c(true, it, f.pNode);
    // Lists 0 and 1 are added together because both must be empty when nothing is selected; list 2
    // is the draw list and has stages even then.
    EXPECT_EQ(p.auCount[0] + p.auCount[1], 0u);
    EXPECT_EQ(p.auCount[2], 1u);
    EXPECT_EQ(c.auCount[0] + c.auCount[1], 0u);
    EXPECT_EQ(c.auCount[2], 2u);
    EXPECT_EQ(Bm3StripUvMatrixMode(&it, f.pNode, 1), 8u);
    EXPECT_EQ(Bm3StripParticleSlotBytes(&it, f.pNode), 0u);
    // Selections add their table's stages and slots: size 2 (4 bytes),
    // rotation 2 (24), alpha 5 (8), colour 5 (two colours, 24), alpha and
    // colour inheritance (draw only).
    StripFile g([](Bm3NodeDesc& n) {
        n.SetU32(BM3_STRIP_SEL_SIZE, 2);
        n.SetU32(BM3_STRIP_SEL_ROT, 2);
        n.SetU32(BM3_STRIP_SEL_ALPHA, 5);
        n.SetU32(BM3_STRIP_SEL_COLOR, 5);
        n.SetF32(BM3_STRIP_ALPHA_INHERIT, 0.5f);
        n.SetF32(BM3_STRIP_COLOR_INHERIT, 0.5f);
        n.SetU32(BM3_STRIP_SEL_UV_ROT, 1);
    });
    const Bm3AffectorIterator gi = g.Iter();
    StripLists q(false, gi, g.pNode);
    EXPECT_EQ(Bm3StripParticleSlotBytes(&gi, g.pNode), 4u + 24u + 8u + 24u);
    // Each of the four selections adds one initialising stage. The two inheritances add none here,
    // but each has a draw stage, which together with the four selections and the side stage makes
    // 7.
    EXPECT_EQ(q.auCount[0], 4u);
    EXPECT_EQ(q.auCount[2], 4u + 1u + 2u);
    EXPECT_EQ(Bm3StripUvMatrixMode(&gi, g.pNode, 0), 7u);     // rotation only
}

TEST(StripTables, EachLayerReadsItsOwnFields)
{
    // Layer alpha from a random base (range 0), layer colour from a random
    // base: layer 1's stages must read layer 1's fields.
    StripFile f([](Bm3NodeDesc& n) {
        for (u32 l = 0; l < 2; ++l) {
            n.SetU32(BM3_STRIP_SEL_LAYER_ALPHA + l * BM3_STRIP_LAYER_STEP, 1);
            n.SetU32(BM3_STRIP_SEL_LAYER_COLOR + l * BM3_STRIP_LAYER_STEP, 1);
        }
        // The alpha bases of the two layers lie 8 bytes apart and the colour bases 32, so no
        // single step reaches both. Four different values show which field each stage has read.
        n.SetF32(520, 0.25f);
        n.SetF32(528, 0.75f);
        n.SetF32(184, 0.1f);
        n.SetF32(216, 0.9f);
    });
    const Bm3AffectorIterator it = f.Iter();
    StripLists c(true, it, f.pNode);
    ASSERT_EQ(Bm3StripCopySlotBytes(&it, f.pNode), 2u * (12 + 4));
    std::vector<u8> data(32, 0);
    Bm3Rand random{};
    // With a range of 0 the drawn values equal their bases, so they can be compared exactly
    // whatever the seed is.
    Bm3RandSeed(&random, 7);
    Bm3StageInitContext init{};
    init.pData = data.data();
    init.pFile = &f.file;
    init.pNode = f.pNode;
    init.uModule = f.pNode->uChildCount;
    init.pRandom = &random;
    // The initialising list stores the drawn bases in data, 16 bytes a layer, and the draw list
    // reads them back from there. Both contexts therefore have to share the buffer, and this list
    // has to run first.
    Bm3RunStageList(c.ap[0], &init);
    Bm3StageDrawContext draw{};
    draw.pData = data.data();
    draw.pFile = &f.file;
    draw.pNode = f.pNode;
    draw.uModule = f.pNode->uChildCount;
    Bm3RunStageList(c.ap[2], &draw);
    // Alpha arrives in component 3 and the first colour component in 0. The draw context starts
    // zeroed, so each of these values must have come from a stage.
    EXPECT_EQ(draw.aafLayerColor[0][3], 0.25f);
    EXPECT_EQ(draw.aafLayerColor[1][3], 0.75f);
    EXPECT_EQ(draw.aafLayerColor[0][0], 0.1f);
    EXPECT_EQ(draw.aafLayerColor[1][0], 0.9f);
}

// ---- Copies ----

struct CopyRig {
    // Sets up two copies as a create does. The state refers to f and to the slot array, so slots
    // gets its final size before its address is taken. bOk is false if either setup step fails,
    // and the second step is not tried after a failed first.
    explicit CopyRig(const Node& fill) : f(fill)
    {
        slots.resize(2);
        s.node = f.pNode;
        s.pFile = &f.file;
        s.slots = slots.data();
        s.slotCount = 2;
        s.uSlotStride = sizeof(Bm3StripSlot);
        s.uFirstAffector = f.pNode->uChildCount;
        Bm3RandSeed(&s.random, 99);
        bOk = Bm3StripInitRender(&f.c, f.pNode, &s.kindData, 4) && Bm3StripSetupCopyStages(&f.c, f.pNode, &s);
    }
    StripFile f;
    std::vector<Bm3StripSlot> slots;
    Bm3EmitterState s{};
    bool bOk = false;
};

TEST(StripCopies, LifetimeDrawAndAgeing)
{
    // One time unit is 10000 ticks, so a base of 3 gives 30000. A base of 0 becomes one unit,
    // while a negative base is kept: -2 gives -20000.
    struct Case {
        s32 iBase, iRange;
        s32 iLifetime;
    } cases[] = {{3, 0, 30000}, {0, 0, 10000}, {-2, 0, -20000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.iBase);
        CopyRig r([&](Bm3NodeDesc& n) {
            n.SetU32(BM3_STRIP_LIFETIME, static_cast<u32>(k.iBase));
            n.SetU32(BM3_STRIP_LIFETIME_RANGE, static_cast<u32>(k.iRange));
        });
        ASSERT_TRUE(r.bOk);
        Bm3StripSlot& copy = r.slots[1];
        // Leftover values from an earlier life, so the checks below prove that a start resets
        // them.
        copy.uStripHold = 1;
        copy.iStripAge = 5;
        Bm3StripCopyStart(&copy, &r.s);
        EXPECT_EQ(copy.iStripLifetime, k.iLifetime);
        EXPECT_EQ(copy.iStripAge, 0);
        EXPECT_EQ(copy.uStripHold, 0);
        EXPECT_EQ(copy.uStripLoop, 1);
        // Age it past its span: it wraps and its ratio stays within (0, 1].
        const s32 L = k.iLifetime > 0 ? k.iLifetime : 10000;
        Bm3UpdateContext u{};
        u.fDt = 0.75f;
        Bm3StageUpdateContext st{};
        for (u32 step = 0; step < 6; ++step) {
            Bm3StripCopyUpdate(&copy, &u, &st, &r.s);
            EXPECT_GT(copy.iStripAge, 0);
            EXPECT_LE(copy.iStripAge, L);
            EXPECT_GT(st.fAgeRatio, 0.0f);
            EXPECT_LE(st.fAgeRatio, 1.0f);
        }
        // Six steps of 7500 make 45000 ticks. Taking 1 off before the remainder and adding it back
        // maps ages to 1..L, so an exact multiple of L stays at L instead of falling to 0. For L =
        // 10000 the ages run 7500, 5000, 2500, 10000, 7500, 5000; for 30000 the last is 15000.
        EXPECT_EQ(copy.iStripAge, (6 * 7500 - 1) % L + 1);
    }
    // A range draws within base +- range.
    CopyRig r([](Bm3NodeDesc& n) {
        n.SetU32(BM3_STRIP_LIFETIME, 5);
        n.SetU32(BM3_STRIP_LIFETIME_RANGE, 2);
    });
    // The accepted span is 3 to 6 units for base 5 and range 2: base minus range is included, base
    // plus range is not. Twenty draws give an out-of-range value a fair chance to appear.
    for (u32 i = 0; i < 20; ++i) {
        Bm3StripCopyStart(&r.slots[0], &r.s);
        EXPECT_GE(r.slots[0].iStripLifetime, 30000);
        EXPECT_LE(r.slots[0].iStripLifetime, 60000);
    }
}

TEST(StripCopies, CopyListsAnimateOverTheCopyAge)
{
    // Layer 0's alpha follows a curve from 0 to 1 over the copy's life of
    // one time unit; the copy draw list hands the value to the strip.
    CopyRig r([](Bm3NodeDesc& n) {
        n.SetU32(BM3_STRIP_LIFETIME, 1);
        n.SetU32(BM3_STRIP_SEL_LAYER_ALPHA, 2);
        n.SetCurve(656, {{1, 0, 0, 0.0f, 0.0f}, {1, 0, 0, 1.0f, 1.0f}});
    });
    ASSERT_TRUE(r.bOk);
    Bm3StripSlot& copy = r.slots[0];
    Bm3StripCopyStart(&copy, &r.s);
    Bm3UpdateContext u{};
    // A quarter unit is 2500 of the life's 10000 ticks, so the age ratio is 0.25, and the straight
    // curve from 0 to 1 has the value 0.25 there.
    u.fDt = 0.25f;
    Bm3StageUpdateContext st{};
    // The curve belongs to the node's record, so the update context needs file and node here,
    // unlike in the ageing test, where no stage is selected.
    st.pFile = &r.f.file;
    st.pNode = r.f.pNode;
    Bm3StripCopyUpdate(&copy, &u, &st, &r.s);
    EXPECT_EQ(copy.iStripAge, 2500);
    EXPECT_EQ(st.fAgeRatio, 0.25f);
    const Bm3StripCopyStages* pLists = Bm3StripGetCopyStages(&r.s.kindData);
    ASSERT_NE(pLists, nullptr);
    ASSERT_NE(pLists->apLists[2], nullptr);
    Bm3StageDrawContext draw{};
    // The update left the curve's value in the copy's own data, so the draw list has to be given
    // that same block.
    draw.pData = copy.pStripData;
    draw.pFile = &r.f.file;
    draw.pNode = r.f.pNode;
    Bm3RunStageList(pLists->apLists[2], &draw);
    EXPECT_NEAR(draw.aafLayerColor[0][3], 0.25f, 1e-6f);
}

TEST(StripCopies, QueueDrawMakesOneEntry)
{
    CopyRig r([](Bm3NodeDesc& n) { n.SetF32(BM3_STRIP_SORT_KEY, 2.5f); });
    r.s.runner = Bm3DrawStripsOnRoot;
    Bm3DeferredRecord entries[2] = {};
    Bm3DrawContext d{};
    d.pDeferredCursor = entries;
    // The end is set after one entry although the array has two, so the second call below meets a
    // full list.
    d.pDeferredEnd = entries + 1;
    EXPECT_TRUE(Bm3StripQueueDraw(&d, &r.s));
    EXPECT_EQ(d.pDeferredCursor, entries + 1);
    EXPECT_EQ(entries[0].pfnFunction, Bm3DrawStripsOnRoot);
    // The entry refers to the emitter state by address, so the state has to live until the
    // deferred draw has run. The node's sort key goes to the second key, and the first stays 0.
    EXPECT_EQ(entries[0].pArgument, &r.s);
    EXPECT_EQ(entries[0].fKey, 0.0f);
    EXPECT_EQ(entries[0].fSecondKey, 2.5f);
    EXPECT_EQ(entries[0].uValue, 0u);
    // A full list: still reported queued, nothing written.
    EXPECT_TRUE(Bm3StripQueueDraw(&d, &r.s));
    EXPECT_EQ(d.pDeferredCursor, entries + 1);
}

// ---- Draw loops ----

void SizeOne(Bm3StageContext* p)
{
    // Fixes the size of a point at 1, so that its half width comes down to the node's strip width
    // alone, 0.5 in these rigs.
    static_cast<Bm3StageDrawContext*>(p)->afSize[0] = 1.0f;
}

// A strip instance drawn by hand: copies of the given points, owned by the
// root; each point's draw list sets size 1 and the view side (camera right
// = +x, half width = the node's stripWidth).
struct LoopRig {
    // The defaults are written before fill runs, so a case can override them. Naming one texture
    // gives one layer and stride 40, which PlainStream relies on. The state and the draw context
    // point at members, so the rig must not be copied or moved.
    LoopRig(const Node& fill, const std::vector<std::vector<Point>>& copies, u32 uVertexBytes = 1 << 16)
        : f([&](Bm3NodeDesc& n) {
              n.SetName(BM3_STRIP_TEXTURE_NAME_0, "tex");
              n.SetF32(BM3_STRIP_WIDTH, 0.5f);
              n.SetF32(BM3_STRIP_SORT_KEY, 1.25f);
              fill(n);
          }, {"tex"})
    {
        const u32 C = static_cast<u32>(copies.size());
        slots.resize(C);
        std::vector<Point> flat;
        for (u32 i = 0; i < C; ++i) {
            // The loop learns from this count where one copy ends and the next begins, because the
            // points of all copies lie one after another in a single drawn list.
            slots[i].uDrawnCount = static_cast<u32>(copies[i].size());
            slots[i].pParent = &root;
            flat.insert(flat.end(), copies[i].begin(), copies[i].end());
        }
        // Listed in reverse record order, so the loop must follow the list.
        particles.assign(flat.size(), Bm3Particle{});
        for (size_t j = 0; j < flat.size(); ++j) {
            // With 7 points the first one goes to record 6 and drawn begins with 6, 5, 4, so
            // reading the records in memory order would give a reversed strip.
            const u32 k = static_cast<u32>(flat.size() - 1 - j);
            drawn.push_back(k);
            std::memcpy(particles[k].afPosition, flat[j].data(), 12);
        }
        const f32 ONE[3] = {1, 1, 1}, QUAT[4] = {0, 0, 0, 1}, I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(root.afScale, ONE, 12);
        std::memcpy(root.afRotation, QUAT, 16);
        std::memcpy(root.afBasis, I3, 36);
        s.node = f.pNode;
        s.pFile = &f.file;
        s.slots = slots.data();
        s.slotCount = s.activeSlots = C;
        s.uSlotStride = sizeof(Bm3StripSlot);
        s.particles = particles.data();
        s.particleTotal = static_cast<u32>(particles.size());
        s.drawnIndices = drawn.data();
        s.drawnCount = static_cast<u32>(drawn.size());
        s.uFirstAffector = f.pNode->uChildCount;
        s.ePlace = BM3_PLACE_ROOT;
        bOk = Bm3StripInitRender(&f.c, f.pNode, &s.kindData, s.particleTotal) &&
              Bm3StripSetupCopyStages(&f.c, f.pNode, &s);
        s.drawFunction = Bm3StripGetVertexWriter(&f.c, f.pNode, &s.kindData);
        Bm3InitStageList(&drawList, stages, 2);
        stages[0] = SizeOne;
        stages[1] = Bm3StripSideStage(BM3_STRIP_SIDE_VIEW);
        // These two hand-made stages are used as the draw list instead of the node's particle
        // stages, so the look of a point does not depend on what the node selects.
        s.stageLists[2] = &drawList;
        // Selected from the state only after the render block and the vertex writer are in place.
        s.runner = Bm3SelectStripDrawLoop(&s, BM3_PLACE_ROOT);
        // The 0xEE pattern makes unwritten bytes recognisable, and the 64 bytes past the stated
        // size leave room to see a write that goes beyond it.
        vertices.assign(uVertexBytes + 64, 0xEE);
        const f32 I4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(d.afInverseView, I4, sizeof(I4));
        std::memcpy(d.afView, I4, sizeof(I4));
        d.afScale[0] = d.afScale[1] = d.afScale[2] = 1.0f;
        d.pDrawCursor = records;
        d.pDrawEnd = records + 2;
        d.pVertexMemory = vertices.data();
        d.uVertexBytes = uVertexBytes;
        d.uVertexFill = 16;             // the loop starts after other nodes' vertices
    }
    void Draw() { s.runner(&d, &s); }
    u32 Stride() const { return s.kindData.render.vertexStride; }
    // Skips the 16 bytes that count as already filled, so index 0 is this strip's first vertex.
    const u8* Vertex(u32 i) const { return vertices.data() + 16 + i * Stride(); }
    Point Pos(u32 i) const { return {At<f32>(Vertex(i), 0), At<f32>(Vertex(i), 4), At<f32>(Vertex(i), 8)}; }
    u32 Records() const { return static_cast<u32>(d.pDrawCursor - records); }

    StripFile f;
    std::vector<Bm3StripSlot> slots;
    std::vector<Bm3Particle> particles;
    std::vector<u32> drawn;
    Bm3Root root{};
    Bm3EmitterState s{};
    Bm3StageFunc stages[2] = {};
    Bm3StageList drawList{};
    Bm3DrawContext d{};
    Bm3DrawRecord records[2] = {};
    std::vector<u8> vertices;
    bool bOk = false;
};

// The plain stream of strips (one layer, stride 40, white, v = stripParam):
// each point's pair at x +- 0.5, joins of position only between strips.
std::vector<u8> PlainStream(const std::vector<std::vector<Point>>& copies)
{
    std::vector<u8> out;
    // A vertex has its position at byte 0, colour at 12, u and v at 16 and 20 and the layer colour
    // at 24. A join leaves everything after the position zero.
    auto Vertex = [&](const Point& p, f32 dx, bool bJoin, f32 u, f32 v) {
        u8 b[40] = {};
        const f32 q[3] = {p[0] + dx, p[1], p[2]};
        std::memcpy(b, q, 12);
        if (!bJoin) {
            const u32 w = 0xFFFFFFFFu;
            const f32 rest[6] = {u, v, 1, 1, 1, 1};
            std::memcpy(b + 12, &w, 4);
            std::memcpy(b + 16, rest, 24);
        }
        out.insert(out.end(), b, b + 40);
    };
    std::vector<size_t> drawnCopies;
    for (size_t i = 0; i < copies.size(); ++i) {
        // Copies with fewer than two points are dropped before joins are placed, so a join links
        // neighbours among the drawn strips only, and the division below cannot meet a single
        // point.
        if (copies[i].size() >= 2) drawnCopies.push_back(i);
    }
    for (size_t n = 0; n < drawnCopies.size(); ++n) {
        const auto& c = copies[drawnCopies[n]];
        const f32 step = 1.0f / static_cast<f32>(c.size() - 1);
        // This join repeats the first vertex of the strip that follows, and the one after the
        // points repeats the last vertex of the strip that ends. Strips of 3 and 4 points give 6
        // vertices, two joins and 8 vertices, and the triangles across the gap have no area.
        if (n > 0) Vertex(c.front(), 0.5f, true, 0, 0);
        f32 v = 0.0f;
        for (const Point& p : c) {
            Vertex(p, 0.5f, false, 1.0f, v);
            Vertex(p, -0.5f, false, 0.0f, v);
            // Adds the step up instead of multiplying it by the index. The result is compared byte
            // for byte, and a product may round differently from the running sum.
            v += step;
        }
        if (n + 1 < drawnCopies.size()) Vertex(c.back(), -0.5f, true, 0, 0);
    }
    return out;
}

std::vector<Point> Line(u32 n, f32 y)
{
    std::vector<Point> r;
    // Points stand one unit apart along x, starting at 0. Giving the strips of a case different
    // heights keeps them apart in the compared bytes.
    for (u32 i = 0; i < n; ++i) r.push_back({static_cast<f32>(i), y, 0.0f});
    return r;
}

TEST(StripLoops, PlainStreamsAreByteExact)
{
    const Point bend[] = {{0, 0, 0}, {1, 0, 0}, {1.5f, 1, 0}, {1.5f, 2, 0}};
    // The last case has one drawable strip between two single points, so it must give four
    // vertices and no join at all.
    const std::vector<std::vector<Point>> cases[] = {
        {Line(4, 0)},
        {{bend[0], bend[1], bend[2], bend[3]}},
        {Line(3, 0), Line(4, 5)},                   // 3 x 2 + 1 + 1 + 4 x 2 = 16
        {Line(3, 0), Line(1, 9), Line(4, 5)},       // the one-point copy is passed over
        {Line(1, 9), Line(2, 0), Line(1, 8)},
    };
    for (const auto& copies : cases) {
        SCOPED_TRACE(copies.size());
        LoopRig r([](Bm3NodeDesc&) {}, copies);
        ASSERT_TRUE(r.bOk);
        ASSERT_EQ(r.Stride(), 40u);
        r.Draw();
        const std::vector<u8> want = PlainStream(copies);
        ASSERT_EQ(r.Records(), 1u);
        const Bm3DrawRecord& rec = r.records[0];
        EXPECT_EQ(rec.uKind, static_cast<u32>(BM3_DRAW_SINGLE));
        EXPECT_EQ(rec.pObject, &r.s.kindData.render);
        EXPECT_EQ(rec.fDepth, 1.25f);
        EXPECT_EQ(rec.uVertexOffset, 16u);
        EXPECT_EQ(rec.uVertexCount * 40, want.size());
        // The fill moves on by exactly the bytes of the stream, 16 + 640 = 656 for the 16-vertex
        // case, which is where the next node's vertices would begin.
        EXPECT_EQ(r.d.uVertexFill, 16 + want.size());
        EXPECT_EQ(0, std::memcmp(r.Vertex(0), want.data(), want.size()));
        EXPECT_EQ(r.vertices[16 + want.size()], 0xEE) << "wrote past its stream";
    }
    // This count is written out by hand, so an error that the loop and PlainStream had in common
    // could not hide behind their agreement.
    LoopRig two([](Bm3NodeDesc&) {}, {Line(3, 0), Line(4, 5)});
    two.Draw();
    EXPECT_EQ(two.records[0].uVertexCount, 16u);
}

TEST(StripLoops, StripParamRunsAlongTheStrip)
{
    LoopRig r([](Bm3NodeDesc&) {}, {Line(4, 0)});
    r.Draw();
    const f32 want[4] = {0.0f, 1.0f / 3, 2.0f / 3, 1.0f};
    for (u32 j = 0; j < 4; ++j) {
        // Pair j starts at vertex 2 x j and holds v at byte 20; with four points v is j / 3.
        EXPECT_NEAR(At<f32>(r.Vertex(2 * j), 20), want[j], 1e-6f);
    }
}

TEST(StripLoops, NothingDrawnWithoutAFullStripOrRoom)
{
    // Strips of 3 and 4 points need 16 vertices, which together with the fill already there makes
    // 16 + 16 x 40 = 656 bytes. A size of 655 is one byte too few, while 656 is enough unsmoothed
    // but not with smoothing on.
    struct Case {
        const char* pszWhat;
        std::vector<std::vector<Point>> copies;
        bool bSmooth;
        u32 uVertexBytes;
    } cases[] = {
        {"only single points", {Line(1, 0), Line(1, 3)}, false, 1 << 16},
        {"one vertex short", {Line(3, 0), Line(4, 5)}, false, 16 + 16 * 40 - 1},
        // Room for the plain count, but not for the subpoints smoothing may add.
        {"smoothed worst case", {Line(3, 0), Line(4, 5)}, true, 16 + 16 * 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszWhat);
        LoopRig r([&](Bm3NodeDesc& n) { n.SetF32(BM3_STRIP_SMOOTH_ANGLE, k.bSmooth ? 10.0f : 0.0f); }, k.copies,
                  k.uVertexBytes);
        r.Draw();
        EXPECT_EQ(r.Records(), 0u);
        EXPECT_EQ(r.d.uVertexFill, 16u);
        // Looks at the whole buffer after the fill, so a strip written in part before the loop
        // gave up would show.
        for (size_t i = 16; i < r.vertices.size(); ++i) {
            ASSERT_EQ(r.vertices[i], 0xEE) << i;
        }
    }
    // The same strips with exactly 656 bytes are drawn, which shows that a precise fit is
    // accepted.
    LoopRig full([](Bm3NodeDesc&) {}, {Line(3, 0), Line(4, 5)}, 16 + 16 * 40);
    full.Draw();
    EXPECT_EQ(full.Records(), 1u);
    // No vertex buffer, or no record room: nothing.
    LoopRig none([](Bm3NodeDesc&) {}, {Line(3, 0)});
    none.d.pVertexMemory = nullptr;
    none.Draw();
    // The vertex memory is given back before the record room is taken away, so each of the two
    // draws has one reason only to write nothing.
    none.d.pVertexMemory = none.vertices.data();
    none.d.pDrawEnd = none.d.pDrawCursor;
    none.Draw();
    EXPECT_EQ(none.Records(), 0u);
    EXPECT_EQ(none.d.uVertexFill, 16u);
}

TEST(StripLoops, SmoothStraightStripsMatchThePlainCount)
{
    const std::vector<std::vector<Point>> copies = {Line(3, 0), Line(4, 5)};
    LoopRig r([](Bm3NodeDesc& n) { n.SetF32(BM3_STRIP_SMOOTH_ANGLE, 10.0f); }, copies, 1 << 16);
    r.Draw();
    ASSERT_EQ(r.Records(), 1u);
    ASSERT_EQ(r.records[0].uVertexCount, 16u);
    const std::vector<u8> plain = PlainStream(copies);
    // Points are the same; the two joins are full copies of their neighbours.
    for (u32 i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Vertex 6 must equal 5, the last of the first strip, and 7 must equal 8, the first of the
        // second. The remaining vertices are compared with the plain stream, because without a
        // bend no subpoints are added.
        const u32 src = i == 6 ? 5 : (i == 7 ? 8 : i);
        EXPECT_EQ(0, std::memcmp(r.Vertex(i), i == 6 || i == 7 ? r.Vertex(src) : plain.data() + 40 * i, 40));
    }
    // Only the first 12 bytes, the position, can agree with the plain joins, since those are zero
    // from there on.
    EXPECT_EQ(0, std::memcmp(r.Vertex(6), plain.data() + 40 * 6, 12));
    EXPECT_EQ(0, std::memcmp(r.Vertex(7), plain.data() + 40 * 7, 12));
}

// Catmull-Rom point between P1 and P2 (P3 may equal P2: the end tangent).
Point CatmullRom(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t)
{
    // Hermite form: the tangent at P1 is half of P2 - P0 and the one at P2 half of P3 - P1. The
    // result is P1 at t = 0 and P2 at t = 1. Passing P1 also as P0 gives the start of a strip the
    // tangent (P2 - P1) / 2.
    Point r{};
    for (u32 k = 0; k < 3; ++k) {
        const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
        const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
        r[k] = static_cast<f32>((p2[k] - p0[k]) * 0.5 * h10 + h00 * p1[k] + h01 * p2[k] + (p3[k] - p1[k]) * 0.5 * h11);
    }
    return r;
}

TEST(StripLoops, SmoothBentStripGetsSubpointsOnTheCurve)
{
    const f32 a = 35.0f * 0.017453292f;
    const std::vector<Point> bent = {{0, 0, 0}, {1, 0, 0}, {1 + std::cos(a), std::sin(a), 0}};
    LoopRig r([](Bm3NodeDesc& n) { n.SetF32(BM3_STRIP_SMOOTH_ANGLE, 10.0f); }, {bent}, 1 << 16);
    r.Draw();
    ASSERT_EQ(r.Records(), 1u);
    // 35 degrees at a 10-degree threshold: 3 subpoints on each of the two
    // segments, so 3 + 6 pairs.
    ASSERT_EQ(r.records[0].uVertexCount, 18u);
    // Each point is shifted by the same half width to its left vertex, so the curve through the
    // shifted points is the one that the odd vertices follow.
    auto Minus = [](const Point& p) { return Point{p[0] - 0.5f, p[1], p[2]}; };
    const Point m0 = Minus(bent[0]), m1 = Minus(bent[1]), m2 = Minus(bent[2]);
    for (u32 j = 0; j < 3; ++j) {
        // Pairs 1 to 3 belong to the first segment and pairs 5 to 7 to the second, at t = 0.25,
        // 0.5 and 0.75. The + 1 in the vertex index picks the left vertex of a pair.
        const double t = 0.25 * (j + 1);
        const Point first = CatmullRom(m0, m0, m1, m2, t);     // the first segment starts at its own point
        const Point last = CatmullRom(m0, m1, m2, m2, t);      // the last ends with the end tangent
        for (u32 k = 0; k < 3; ++k) {
            EXPECT_NEAR(r.Pos(2 * (1 + j) + 1)[k], first[k], 1e-5f) << j;
            EXPECT_NEAR(r.Pos(2 * (5 + j) + 1)[k], last[k], 1e-5f) << j;
        }
        // Subpoints carry the lerped v of their segment's ends.
        EXPECT_NEAR(At<f32>(r.Vertex(2 * (1 + j)), 20), 0.5f * static_cast<f32>(t), 1e-6f);
    }
    // The strip's own points at pairs 0, 4 and 8.
    for (u32 j = 0; j < 3; ++j) {
        EXPECT_EQ(r.Pos(2 * 4 * j + 1), Minus(bent[j])) << j;
    }
}

TEST(StripLoops, TwoPointStripAfterABentOneGetsNoStaleSubpoints)
{
    // The window's third point still holds the bent strip's last point when
    // the two-point strip finishes; it must not make subpoints.
    const f32 a = 35.0f * 0.017453292f;
    const std::vector<Point> bent = {{0, 0, 0}, {1, 0, 0}, {1 + std::cos(a), std::sin(a), 0}};
    LoopRig r([](Bm3NodeDesc& n) { n.SetF32(BM3_STRIP_SMOOTH_ANGLE, 10.0f); }, {bent, Line(2, 7)}, 1 << 16);
    r.Draw();
    ASSERT_EQ(r.Records(), 1u);
    // The bent strip has 18 vertices as before, the joins 2 and the straight strip 4. Vertex 23 is
    // then the left one of the last point, at x = 1 - 0.5.
    EXPECT_EQ(r.records[0].uVertexCount, 18u + 2u + 4u);
    EXPECT_EQ(r.Pos(23), (Point{0.5f, 7, 0}));
}

void Black(Bm3StageContext* p)
{
    // Clears the first three components of each colour but leaves alpha, hence the full alpha byte
    // in the expected words.
    for (f32* pColor : static_cast<Bm3StageDrawContext*>(p)->aafColor) {
        pColor[0] = pColor[1] = pColor[2] = 0.0f;
    }
}

TEST(StripLoops, ColourInheritanceBlendsTowardTheOwner)
{
    // Black points with colour inheritance 0.5: below the root the owner
    // colour is white; below a generator it is the owner particle's.
    Bm3OwnerRecord owner{};
    const f32 red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(owner.afColor, red, 16);
    // Unit scale and an identity rotation keep the owner from changing the geometry, so that its
    // colour is what the generator case shows.
    owner.transform.afScale[0] = owner.transform.afScale[1] = owner.transform.afScale[2] = 1.0f;
    owner.transform.afRotation[3] = 1.0f;
    // Half way from 0 to 1 is 127.5, stored as 7F. White lifts all three colour bytes, while the
    // red owner lifts only the lowest one, which holds red.
    struct Case {
        bool bGenerator;
        u32 uColor;
    } cases[] = {{false, 0xFF7F7F7Fu}, {true, 0xFF00007Fu}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bGenerator);
        LoopRig r([](Bm3NodeDesc& n) { n.SetF32(BM3_STRIP_COLOR_INHERIT, 0.5f); }, {Line(2, 0)});
        // Black has to come before the inheritance stage; the other way round it would wipe out
        // the blended colour.
        const Bm3StageFunc want[4] = {SizeOne, Bm3StripSideStage(BM3_STRIP_SIDE_VIEW), Black,
                                      Bm3StageApplyColorInherit};
        Bm3StageFunc stages[4] = {};
        Bm3InitStageList(&r.drawList, stages, 4);
        std::memcpy(stages, want, sizeof(want));
        if (k.bGenerator) {
            // Placement, parent and draw loop change together: the slots' parent is a root in one
            // placement and an owner record in the other, and the loop selected has to match it.
            r.s.ePlace = BM3_PLACE_GENERATOR;
            r.slots[0].pParent = &owner;
            r.s.runner = Bm3SelectStripDrawLoop(&r.s, BM3_PLACE_GENERATOR);
            EXPECT_EQ(r.s.runner, Bm3DrawStripsOnParticles);
        }
        r.Draw();
        ASSERT_EQ(r.Records(), 1u);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(At<u32>(r.Vertex(i), 12), k.uColor) << i;
        }
    }
}

// ---- Inside an instance ----

class StripInstance : public RuntimeTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before Init is called. A failed assertion in SetUp keeps the
        // test body from running, so the tests need not check the start again.
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
    }
};

TEST_F(StripInstance, DemoTrailDrawsOneTriangleStrip)
{
    // Registered under the name the demo effect uses, so that the strip has a texture to bind; the
    // draw's first texture slot is checked below.
    Host().textures["spark"] = MakeTexture();
    AddFile("trail", DemoActStripEffect());
    Bm3Instance* p = Create("trail");
    ASSERT_NE(p, nullptr);
    // A point a frame: after a few steps the trail has points to join.
    for (u32 i = 0; i < 5; ++i) {
        Bm3UpdateInstance(p);
    }
    Bm3BeginFrame();
    Bm3DrawInstance(p);
    Bm3EndFrame();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    const plat::DrawRecord& d = f.draws[0];
    ASSERT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d.aStreams[0].uStride, 40u);
    EXPECT_NE(d.auTextures[0], 0u);
    // n points, two vertices each, make 2n - 2 triangles.
    EXPECT_GE(d.uPrimitiveCount, 2u);
    EXPECT_EQ(d.uPrimitiveCount % 2, 0u);
}

TEST_F(StripInstance, DemoTrailStaysWhereItsEmitterWas)
{
    // The instance moves one unit along x per step; each trail point keeps
    // the place the emitter had at its birth, so the strip's points (the
    // midpoints of its vertex pairs) lie one unit apart, oldest first.
    Host().textures["spark"] = MakeTexture();
    AddFile("trail", DemoActStripEffect());
    Bm3Instance* p = Create("trail");
    ASSERT_NE(p, nullptr);
    for (u32 i = 0; i < 6; ++i) {
        // Moved before the update, so that the point born in step i stands at x = i.
        p->afPosition[0] = static_cast<f32>(i);
        Bm3UpdateInstance(p);
    }
    Bm3BeginFrame();
    Bm3DrawInstance(p);
    Bm3EndFrame();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    const plat::DrawRecord& d = f.draws[0];
    // A triangle strip of n triangles uses n + 2 vertices; at least 6 of them means three trail
    // points.
    const u32 uVertices = d.uPrimitiveCount + 2;
    ASSERT_GE(uVertices, 6u);
    const Bm3EffectBinding& b = Bm3GetInstanceInternal(p)->binding;
    ASSERT_NE(b.pVertexRequest, nullptr);
    auto* pRecord = static_cast<Bm3VertexBufferRecord*>(b.pVertexRequest->pRecord);
    ASSERT_NE(pRecord->pBuffer, nullptr);
    bool bFound = false;
    // The record holds an array of buffers and the test does not know which one this frame filled,
    // so each that can be locked is searched and one match is enough.
    for (plat::VertexBuffer* pb : pRecord->pBuffer->apBuffers) {
        void* pData = nullptr;
        if (pb == nullptr || pb->Lock(d.aStreams[0].uOffset, uVertices * 40, &pData, 0) != plat::RESULT_OK) {
            continue;
        }
        const u8* v = static_cast<const u8*>(pData);
        std::vector<f32> mids;
        for (u32 j = 0; j + 1 < uVertices; j += 2) {
            // The two vertices of a pair lie on opposite sides of their point, so the mean cancels
            // the width and leaves the point's own x.
            mids.push_back(0.5f * (At<f32>(v + 40 * j, 0) + At<f32>(v + 40 * (j + 1), 0)));
        }
        pb->Unlock();
        // With one midpoint or none the loop below would not run and the check would pass on
        // nothing, so a buffer counts only from three points on.
        bool bSteps = mids.size() >= 3;
        for (size_t j = 1; j < mids.size(); ++j) {
            bSteps = bSteps && std::fabs(mids[j] - mids[j - 1] - 1.0f) < 1e-4f;
        }
        bFound = bFound || bSteps;
    }
    EXPECT_TRUE(bFound) << "no buffer holds a trail of points one unit apart";
}

}  // namespace

namespace {

// The magic circles of a demo fight effect alone: its rune generators.
Bm3FileDesc RuneCirclesOf(u32 uId)
{
    for (DemoFxEffect& e : DemoFightEffects()) {
        if (e.uId != uId) {
            continue;
        }
        Bm3FileDesc d = e.file;
        std::vector<Bm3NodeDesc> keep;
        for (const Bm3NodeDesc& n : d.root.children) {
            // Only direct children of the root are looked at, and a child is kept when it is a
            // generator that also stores the name "runes" under 0x20.
            const bool bRunes = std::any_of(n.names.begin(), n.names.end(),
                                            [](const auto& s) { return s.first == 0x20 && s.second == "runes"; });
            if (n.uType == BM3_NODE_GENERATOR && bRunes) {
                keep.push_back(n);
            }
        }
        // The wanted children were copied into keep before this, since the assignment discards the
        // list they came from.
        d.root.children = keep;
        return d;
    }
    // An unknown id gives a file without nodes, which the test below turns into a failure by
    // asserting that there are children.
    return Bm3FileDesc{};
}

}  // namespace

TEST_F(StripInstance, DemoRuneTrailsAreThinRibbons)
{
    // Each rune trail's half width is its point size (0.08) times the
    // rune's scale; a rune keeps a unit scale of its own, so that is the
    // file's scale u alone (30, the heavy hit's 42), whatever side stage or
    // inheritance the trail has. Between points the smoothing curve may
    // bulge a little: a quarter more is allowed. A vertex pair of a strip
    // point has one v and u one layer width apart; the joins between
    // trails do not.
    for (const auto& texture : DemoFxTextures()) {
        Host().textures[texture.first] = MakeTexture();
    }
    // At a scale of 30 the expected half width is 0.08 x 30 = 2.4, accepted from 1.2 to 3.0. The
    // heavy hit at 42 gives 3.36, accepted from 1.68 to 4.2.
    struct Case {
        u32 uId;
        f32 fScale;
    } cases[] = {{DEMO_FX_HEAVY_HIT, DEMO_FX_WORLD_SCALE * 1.4f},
                 {DEMO_FX_HIT_RING, DEMO_FX_WORLD_SCALE},
                 {DEMO_FX_SWING, DEMO_FX_WORLD_SCALE}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uId);
        const Bm3FileDesc desc = RuneCirclesOf(k.uId);
        ASSERT_FALSE(desc.root.children.empty());
        const std::string sName = "runes" + std::to_string(k.uId);
        AddFile(sName, desc);
        Bm3Instance* p = Create(sName.c_str());
        ASSERT_NE(p, nullptr);
        for (u32 i = 0; i < 12; ++i) {
            Bm3UpdateInstance(p);
        }
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        const plat::FrameRecord f = Frame();
        ASSERT_FALSE(f.draws.empty());
        const Bm3EffectBinding& b = Bm3GetInstanceInternal(p)->binding;
        ASSERT_NE(b.pVertexRequest, nullptr);
        auto* pRecord = static_cast<Bm3VertexBufferRecord*>(b.pVertexRequest->pRecord);
        ASSERT_NE(pRecord->pBuffer, nullptr);
        f32 fWidest = 0.0f;
        u32 uPairs = 0;
        for (const plat::DrawRecord& d : f.draws) {
            ASSERT_TRUE(d.Ok()) << d.pszError;
            const u32 uStride = d.aStreams[0].uStride;
            if (d.ePrimitive != plat::PRIM_TRIANGLE_STRIP || uStride < 40) {
                continue;       // no texture layer: no u, v to tell pairs by
            }
            const u32 uVertices = d.uPrimitiveCount + 2;
            for (plat::VertexBuffer* pb : pRecord->pBuffer->apBuffers) {
                void* pData = nullptr;
                if (pb == nullptr ||
                    pb->Lock(d.aStreams[0].uOffset, uVertices * uStride, &pData, 0) != plat::RESULT_OK) {
                    continue;
                }
                const u8* v = static_cast<const u8*>(pData);
                for (u32 j = 0; j + 1 < uVertices; ++j) {
                    const u8* A = v + uStride * j;
                    const u8* B = A + uStride;
                    const f32 du = At<f32>(A, 16) - At<f32>(B, 16);
                    // A pair runs from u = 1 to u = 0 at one v, so the difference is 1. From a
                    // strip's last vertex over the joins to the next strip's first, the
                    // differences are 0 or -1, and those steps are passed over.
                    if (At<f32>(A, 20) != At<f32>(B, 20) || std::fabs(du - 1.0f) > 1e-4f) {
                        continue;
                    }
                    f32 fSq = 0.0f;
                    for (u32 c = 0; c < 3; ++c) {
                        const f32 e = At<f32>(A, 4 * c) - At<f32>(B, 4 * c);
                        fSq += e * e;
                    }
                    // The distance between the two vertices spans the full ribbon, so half of it
                    // is the half width that the bounds are stated for.
                    fWidest = std::max(fWidest, 0.5f * std::sqrt(fSq));
                    ++uPairs;
                    // Together with the loop's own step this passes the partner vertex as well.
                    // After a mismatch the scan moves on by a single vertex, which brings it back
                    // into step behind the joins.
                    ++j;
                }
                pb->Unlock();
            }
        }
        // If no pair is recognised, fWidest stays 0 and the upper bound passes; this check names
        // that cause directly.
        EXPECT_GT(uPairs, 0u);
        EXPECT_LE(fWidest, 1.25f * 0.08f * k.fScale);
        EXPECT_GE(fWidest, 0.5f * 0.08f * k.fScale);
    }
}
