// The quad emitter (node type 2): layer count and strides, slot sizes and
// list order, refused records, texture binding, the vertex writers, corner
// colours, uniform scale, layer 1's own fields, the corner forms, the 25
// facing variants against a reference built from explicit matrices and
// against matrices worked by hand, and the demo streak drawn inside an
// instance against its golden vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effect/emitter/bm3_quad_bindings.h"
#include "effect/emitter/bm3_quad_corners.h"
#include "effect/emitter/bm3_quad_kind.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/runtime/bm3_instance.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/stage/bm3_stage_layer.h"
#include "create_fixture.h"
#include "effect_test_kit.h"
#include "golden_file.h"
#include "runtime_fixture.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"

namespace {

// A file whose root holds one quad node filled by fill.
struct Quad {
    // Step modes go into the file itself here. The lists take theirs from the iterator instead, so
    // a test that needs them there passes them to Iter or QuadLists.
    explicit Quad(const std::function<void(Bm3NodeDesc&)>& fill, u8 uStepModeA = 0, u8 uStepModeB = 0)
    {
        Bm3FileDesc d;
        d.uStepModeA = uStepModeA;
        d.uStepModeB = uStepModeB;
        fill(d.root.AddChild(BM3_NODE_QUAD));
        image = WriteBm3File(d);
        file.Attach(image.data(), image.size());
        EXPECT_TRUE(file.Relocate());
        // Nodes are numbered with the root first, so the only child is node 1.
        pNode = file.GetNode(1);
    }
    Bm3AffectorIterator Iter(u8 a = 0, u8 b = 0) const
    {
        // The module index starts at the child count, which means that there is no motion module
        // left to visit. The lists then hold the quad's own stages only.
        return Bm3AffectorIterator{&file, pNode, pNode->uChildCount, a, b};
    }
    std::vector<u8> image;
    CBm3File file;
    const Bm3FileNode* pNode = nullptr;
};

void SetVec(Bm3NodeDesc& n, u32 uOffset, f32 x, f32 y, f32 z)
{
    n.SetF32(uOffset, x);
    n.SetF32(uOffset + 4, y);
    n.SetF32(uOffset + 8, z);
}

// The quad's three lists, counted and filled the way a creation builds them.
struct QuadLists {
    // Follows the order a creation needs: count the stages, give each list an array of that size,
    // then let the kind fill them. Counting and filling must agree on the same record, or a list
    // would be left short or overrun.
    explicit QuadLists(const Quad& q, u8 a = 0, u8 b = 0)
    {
        const Bm3AffectorIterator it = q.Iter(a, b);
        const Bm3EmitterKind& kind = Bm3QuadKind();
        kind.pfnStageCounts(auCount, &it, q.pNode);
        for (u32 ph = 0; ph < 3; ++ph) {
            // The extra entry gives a record with no stages an array with an address.
            arrays[ph].assign(auCount[ph] + 1, nullptr);
            Bm3InitStageList(&lists[ph], arrays[ph].data(), auCount[ph]);
            apLists[ph] = &lists[ph];
        }
        kind.pfnStageFill(apLists, &it, q.pNode);
        uDataSize = kind.pfnStageDataSize(&it, q.pNode);
    }
    // Leaves out the spare entry at the end, so that the result can be compared with a list of
    // expected stages.
    std::vector<Bm3StageFunc> Stages(u32 ph) const
    {
        return std::vector<Bm3StageFunc>(arrays[ph].begin(), arrays[ph].begin() + auCount[ph]);
    }
    u32 auCount[3] = {};
    std::vector<Bm3StageFunc> arrays[3];
    Bm3StageList lists[3] = {};
    // Points into the lists of this same object, so a copied QuadLists would still refer to the
    // original's.
    Bm3StageList* apLists[3] = {};
    u32 uDataSize = 0;
};

constexpr f32 ZERO4[4] = {0, 0, 0, 0};

// One particle run through the quad's lists by hand: born, stepped and drawn
// into a draw context with an identity camera.
struct QuadParticle {
    // lists is declared before data because its constructor works out the slot size that data is
    // allocated with. The 16 extra bytes give the contexts a valid buffer even when no stage needs
    // a slot.
    explicit QuadParticle(const Quad& q, u8 a = 0, u8 b = 0) : quad(q), lists(q, a, b), data(lists.uDataSize + 16, 0)
    {
        Bm3RandSeed(&rand, 77);
        // Every fifth entry of a 4 x 4 matrix is on its diagonal, so this is the identity: camera
        // at the origin with unturned axes.
        for (u32 i = 0; i < 16; ++i) {
            target.afInverseView[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
        d.pTarget = &target;
        d.pfNoRotation = ZERO4;
        // Corner colours are made white only once, here. Draw does not reset them, because the
        // vertex writer does so after each particle.
        for (auto& color : d.aafColor) {
            std::fill(color, color + 4, 1.0f);
        }
    }
    // Must run before Update and Draw, which read the slots that it fills. A null afStart leaves
    // the start position at the origin.
    void Init(const f32 afStart[3] = nullptr)
    {
        Bm3StageInitContext c{};
        Head(&c);
        c.pRandom = &rand;
        c.afEmitDir[0] = c.afEmitDir[1] = c.afEmitDir[2] = 1.0f;
        if (afStart != nullptr) {
            std::memcpy(c.afStartPos, afStart, 12);
        }
        Bm3RunStageList(&lists.lists[0], &c);
    }
    // The context is new on each call, so whatever lasts from one update to the next has to be in
    // the slot data.
    void Update(const f32 afPos[3], f32 fAge = 0.5f)
    {
        Bm3StageUpdateContext c{};
        Head(&c);
        c.pRandom = &rand;
        c.fDt = 1.0f;
        c.fAgeRatio = fAge;
        c.pfNoRotation = ZERO4;
        c.pfRotation = ZERO4;
        std::memcpy(c.afPosition, afPos, 12);
        Bm3RunStageList(&lists.lists[1], &c);
    }
    // The draw list with the runner's per-particle resets.
    void Draw(const f32 afPos[3] = ZERO4)
    {
        // d lives on between draws, unlike the other two contexts. The cursor must go back to 0
        // first and the fields below are set again, or the stages would read past the slots and
        // add to the last draw's results.
        Head(&d);
        std::memcpy(d.afPosition, afPos, 12);
        std::memset(d.afRotation, 0, sizeof(d.afRotation));
        std::memset(d.afSize, 0, sizeof(d.afSize));
        std::memset(d.afScale, 0, sizeof(d.afScale));
        for (auto& color : d.aafLayerColor) {
            std::fill(color, color + 4, 1.0f);
        }
        d.fAlpha = 1.0f;
        // The UV rectangle is the whole texture, from (0, 0) with a size of (1, 1).
        for (Bm3LayerState& l : d.aLayers) {
            l.afUvRect[0] = l.afUvRect[1] = 0.0f;
            l.afUvRect[2] = l.afUvRect[3] = 1.0f;
        }
        Bm3RunStageList(&lists.lists[2], &d);
    }
    void Head(Bm3StageContext* c)
    {
        c->pData = data.data();
        c->uCursor = 0;
        c->uParticle = 3;
        c->pFile = &quad.file;
        c->pNode = quad.pNode;
        // No motion modules, in agreement with Iter; the lists hold no stage for them.
        c->uModule = quad.pNode->uChildCount;
    }
    // Only a reference, so the Quad must outlive the particle.
    const Quad& quad;
    QuadLists lists;
    std::vector<u8> data;
    Bm3Rand rand{};
    Bm3DrawContext target{};
    Bm3StageDrawContext d{};
};

// ---- Record, strides and slots ----

TEST(QuadKind, LayerCountStrideAndBindings)
{
    struct Case {
        const char* pszName0;
        const char* pszName1;
        u32 uShading;
        u32 L, uStride, uPointStride;
        bool bBind0, bBind1;
    };
    // A vertex takes 16 bytes, 24 more per layer and 36 more for shading 5: 16 + 2 x 24 + 36 =
    // 100. The point form takes 28 plus 24 per layer and no shading tail, hence 76 in both
    // two-layer rows. The layer count follows shading and names together; two layers without a
    // second name fall back to 0, not to 1.
    const Case cases[] = {
        {nullptr, nullptr, 0, 0, 16, 28, false, false},
        {nullptr, "glow", 1, 0, 16, 28, false, false},     // a second name without a first binds nothing
        {"spark", nullptr, 0, 1, 40, 52, true, false},
        {"spark", "glow", 0, 1, 40, 52, true, true},       // one layer drawn, both bound
        {"spark", nullptr, 1, 0, 16, 28, true, false},     // two layers asked, no second name
        {"spark", "glow", 1, 2, 64, 76, true, true},
        {"spark", "glow", 5, 2, 100, 76, true, true},
        {"@spark", nullptr, 0, 1, 40, 52, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.pszName0 ? k.pszName0 : "-") << " " << (k.pszName1 ? k.pszName1 : "-")
                                        << " shading " << k.uShading);
        Quad q([&](Bm3NodeDesc& n) {
            if (k.pszName0) n.SetName(BM3_QUAD_TEXTURE0_NAME, k.pszName0);
            if (k.pszName1) n.SetName(BM3_QUAD_TEXTURE1_NAME, k.pszName1);
            n.SetU32(BM3_QUAD_SHADING_TYPE, k.uShading);
            n.SetU32(BM3_QUAD_SAMPLER_0A, 11);
            n.SetU32(BM3_QUAD_SAMPLER_0B, 12);
            n.SetU32(BM3_QUAD_SAMPLER_1A, 21);
            n.SetU32(BM3_QUAD_SAMPLER_1B, 22);
        });
        EXPECT_EQ(Bm3QuadLayerCount(&q.file, q.pNode), k.L);
        EXPECT_EQ(Bm3QuadVertexStride(&q.file, q.pNode, false), k.uStride);
        EXPECT_EQ(Bm3QuadVertexStride(&q.file, q.pNode, true), k.uPointStride);
        Building b(&q.file, {"spark"});     // "glow" is not registered
        Bm3EmitterKindData data{};
        // Fills the draw description and needs areas large enough for its program request, which
        // Building provides.
        ASSERT_TRUE(Bm3QuadInit(&b.c, q.pNode, &data, 4));
        const Bm3DrawDesc& r = data.render;
        EXPECT_EQ(r.vertexStride, k.uStride);
        EXPECT_EQ(r.verticesPerParticle, 6u);
        EXPECT_EQ(r.sixVertexForm, 1u);
        // Three particles of six vertices make 18 strides.
        EXPECT_EQ(Bm3QuadVertexBytes(q.pNode, &data, 1, 3), k.uStride * 18);
        EXPECT_EQ(r.texture0.pszName != nullptr, k.bBind0);
        EXPECT_EQ(r.texture1.pszName != nullptr, k.bBind1);
        if (k.bBind0) {
            EXPECT_STREQ(r.texture0.pszName, "spark");
            // The leading @ is taken off the name and kept as a flag, so "@spark" finds the same
            // registered texture as "spark".
            EXPECT_EQ(r.texture0.bSpecial, k.pszName0[0] == '@' ? 1 : 0);
            // The record is found because "spark" was registered with the builder; a name alone
            // would not be enough.
            EXPECT_NE(r.texture0.pRecord, nullptr);
            EXPECT_EQ(r.texture0.uAddress, 11u);
            EXPECT_EQ(r.texture0.uFilter, 12u);
        }
        if (k.bBind1) {
            EXPECT_EQ(r.texture1.pRecord, nullptr) << "a name that is not registered binds no texture";
            EXPECT_EQ(r.texture1.uAddress, 21u);
        }
        const Bm3VertexWriter w = Bm3QuadChooseWriter(&b.c, q.pNode, &data);
        // Indexed by the number of layers drawn, not by the number of textures bound: "spark" and
        // "glow" with shading 0 bind two but use the one-layer writer.
        const Bm3VertexWriter expected[3] = {Bm3QuadWriteTris0, Bm3QuadWriteTris1, Bm3QuadWriteTris2};
        EXPECT_EQ(w, expected[k.L]);
    }
}

TEST(QuadKind, DrawDescriptionCopiesTheRenderSettings)
{
    // Byte 2 decides whether the second draw word is taken from the record (9) or replaced by 7,
    // so both settings are run.
    for (u8 uByte2 : {0, 1}) {
        Quad q([&](Bm3NodeDesc& n) {
            n.SetU32(BM3_QUAD_BLEND, 4);
            n.SetU32(BM3_QUAD_DRAW_WORD1, 3);
            n.SetU32(BM3_QUAD_DRAW_WORD2, 9);
            n.SetU8(BM3_QUAD_DRAW_BYTE2, uByte2);
            n.SetU8(0x146, 5);
            n.SetU8(0x147, 6);
            n.SetU8(0x14A, 8);
            n.SetF32(0x228, 1.5f);
            n.SetF32(0x22C, 2.5f);
            n.SetF32(0x230, 3.5f);
            n.SetF32(0x244, 4.5f);
            SetVec(n, 0xE8, 1, 2, 3);
            SetVec(n, 0x3B4, 4, 5, 6);
        });
        Building b(&q.file);
        Bm3EmitterKindData data{};
        // Stale values in fields that the record does not supply. The checks on them below show
        // that the initialisation clears these fields and does not rely on zeroed memory.
        data.render.drawVector1[3] = 7.0f;
        data.render.lastWord = 7;
        ASSERT_TRUE(Bm3QuadInit(&b.c, q.pNode, &data, 1));
        const Bm3DrawDesc& r = data.render;
        EXPECT_EQ(r.blendMode, 4u);
        EXPECT_EQ(r.drawWord1, 3u);
        EXPECT_EQ(r.drawWord2, uByte2 != 0 ? 9u : 7u);
        EXPECT_EQ(r.drawByte0, 5);
        EXPECT_EQ(r.drawByte1, 6);
        EXPECT_EQ(r.drawByte2, uByte2);
        EXPECT_EQ(r.drawByte3, 8);
        EXPECT_EQ(r.drawFloat0, 1.5f);
        EXPECT_EQ(r.drawFloat1, 2.5f);
        EXPECT_EQ(r.drawFloat2, 3.5f);
        EXPECT_EQ(r.drawFloat3, 4.5f);
        EXPECT_EQ(r.drawVector0[2], 3.0f);
        EXPECT_EQ(r.drawVector1[0], 4.0f);
        // The record gives three floats; the fourth must have been overwritten with 0.
        EXPECT_EQ(r.drawVector1[3], 0.0f);
        EXPECT_EQ(r.lastWord, 0u);
        // The program request is the first entry of the resource list, of the quad's kind 0.
        ASSERT_NE(r.drawResource, nullptr);
        EXPECT_EQ(r.drawResource->uKind, 0u);
        EXPECT_EQ(r.drawResource->pNode, q.pNode);
        ASSERT_NE(b.First(), nullptr);
        // The draw description and the resource list share one request record, so what is later
        // resolved through the list is what the draw uses.
        EXPECT_EQ(b.First()->pRecord, r.drawResource);
    }
}

TEST(QuadKind, MeasureAndShortAreas)
{
    for (u8 uSort : {0, 1}) {
        Quad q([&](Bm3NodeDesc& n) {
            n.SetName(BM3_QUAD_TEXTURE0_NAME, "spark");
            n.SetU8(BM3_QUAD_DEPTH_SORT, uSort);
        });
        Building b(&q.file);
        // Only the sort arrays are returned as extra size. The vertex bytes, the draw count and
        // the render area are added to the builder's totals instead.
        EXPECT_EQ(Bm3QuadMeasure(&b.c, q.pNode, 2, 10), uSort != 0 ? Bm3SortArrayBytes(10) : 0u);
        EXPECT_EQ(b.c.uMeasuredEmitters, 1u);
        // One texture layer gives a stride of 40, so ten particles of six vertices need 2400
        // bytes. The count that matters is the 10, not the 2 before it.
        EXPECT_EQ(b.c.uVertexBytes, 40u * 6 * 10);
        EXPECT_EQ(b.c.uDrawCountA, 1u);
        EXPECT_EQ(b.c.uRenderExtra, Bm3ProgramRequestBytes());

        // A render area one byte short of the program request fails the
        // initialisation and links nothing; a short node area fails the sort arrays.
        b.Areas(4096, Bm3ProgramRequestBytes() - 1);
        Bm3EmitterKindData data{};
        EXPECT_FALSE(Bm3QuadInit(&b.c, q.pNode, &data, 10));
        // A failed initialisation must not leave a half-made request in the list, as later steps
        // walk it.
        EXPECT_EQ(b.First(), nullptr);
        b.Areas(Bm3SortArrayBytes(10) - 1, 4096);
        Bm3EmitterState s{};
        s.particleTotal = 10;
        // Without sorting nothing is taken from the node area, so the area that is one byte short
        // is enough. With sorting the call fails and depthKeys stays null.
        EXPECT_EQ(Bm3QuadInitDepthSort(&b.c, q.pNode, &s), uSort == 0);
        EXPECT_EQ(s.depthKeys, nullptr);
    }
}

TEST(QuadKind, SelectorsOutsideTheirTablesLeaveTheNodeInert)
{
    struct Case {
        u32 uOffset;
        u32 uLast;
    };
    // Each row names a selector and the last value its table holds. Rows with the layer step added
    // check the copy for layer 1, which has to be range-checked on its own.
    const Case cases[] = {
        {BM3_QUAD_FACING_MODE, 5},  {BM3_QUAD_SEL_INHERIT, 17},  {BM3_QUAD_SEL_SHAPE, 8},
        {BM3_QUAD_SEL_TRANS, 14},   {BM3_QUAD_SEL_ROT, 13},      {BM3_QUAD_SEL_SCALE, 28},
        {BM3_QUAD_SEL_COLOR, 36},   {BM3_QUAD_SEL_ALPHA, 6},     {BM3_QUAD_SEL_UV_ANIM, 12},
        {BM3_QUAD_SEL_UV_FLIP + BM3_QUAD_LAYER_STEP, 8},         {BM3_QUAD_SEL_LAYER_COLOR, 3},
        {BM3_QUAD_SEL_LAYER_ALPHA + BM3_QUAD_LAYER_STEP, 3},     {BM3_QUAD_SEL_UV_TRANS, 7},
        {BM3_QUAD_SEL_UV_ROT + BM3_QUAD_LAYER_STEP, 7},          {BM3_QUAD_SEL_UV_SCALE, 7},
    };
    for (const Case& k : cases) {
        // The last valid value, the first one past it, and the largest, which would wrap round if
        // one were added to it before the comparison.
        for (u32 v : {k.uLast, k.uLast + 1, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << "offset " << k.uOffset << " value " << v);
            Quad q([&](Bm3NodeDesc& n) { n.SetU32(k.uOffset, v); });
            Building b(&q.file);
            const bool bValid = v <= k.uLast;
            // Validity and measuring must agree: a refused record counts no emitter, and that zero
            // is how a caller learns to leave the node alone.
            EXPECT_EQ(Bm3QuadRecordValid(&q.file, q.pNode), bValid);
            Bm3QuadMeasure(&b.c, q.pNode, 1, 4);
            EXPECT_EQ(b.c.uMeasuredEmitters, bValid ? 1u : 0u);
        }
    }
}

TEST(QuadKind, SlotSizes)
{
    struct Case {
        const char* pszWhat;
        std::function<void(Bm3NodeDesc&)> fill;
        u32 uBytes;
    };
    // The sizes are sums over the modules a record selects. Colour 4 stores one colour of 12
    // bytes, colour 5 one for each corner, 4 x 12 = 48. Motion facing stores a position and a
    // direction, 2 x 12 = 24.
    const Case cases[] = {
        {"nothing (unit corners, screen facing)", [](Bm3NodeDesc&) {}, 0},
        {"scale 2", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_SEL_SCALE, 2); }, 12},
        {"scale 15: unit, no slot", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_SEL_SCALE, 15); }, 0},
        {"scale 16", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_SEL_SCALE, 16); }, 4},
        {"scale 18", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_SEL_SCALE, 18); }, 12},
        {"colour 4", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_SEL_COLOR, 4); }, 12},
        {"colour 5", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_SEL_COLOR, 5); }, 48},
        {"colour 36", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_SEL_COLOR, 36); }, 48},
        {"corner size (1, 1.00001)", [](Bm3NodeDesc& n) {
             n.SetF32(BM3_QUAD_CORNER_SIZE, 1.0f);
             // The comparison with 1 is exact, so even this small difference takes the sized form
             // and its 8 bytes.
             n.SetF32(BM3_QUAD_CORNER_SIZE + 4, 1.00001f);
         }, 8},
        {"corner size (1, 1)", [](Bm3NodeDesc& n) {
             n.SetF32(BM3_QUAD_CORNER_SIZE, 1.0f);
             n.SetF32(BM3_QUAD_CORNER_SIZE + 4, 1.0f);
         }, 0},
        {"corner curve", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_CORNER_FORM, 1); }, 8},
        {"free corners", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_CORNER_FORM, 7); }, 32},
        {"motion facing", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_FACING_MODE, 4); }, 24},
        {"viewer facing", [](Bm3NodeDesc& n) { n.SetU32(BM3_QUAD_FACING_MODE, 2); }, 0},
        {"flip 3 and 4 of layer 1", [](Bm3NodeDesc& n) {
             n.SetU32(BM3_QUAD_SEL_UV_FLIP, 3);
             n.SetU32(BM3_QUAD_SEL_UV_FLIP + BM3_QUAD_LAYER_STEP, 4);
         }, 4},
        {"both layers' animation, colour and alpha", [](Bm3NodeDesc& n) {
             // Animation 8, colour 12 and alpha 4 bytes for each layer, which makes 48 for both.
             for (u32 l = 0; l < 2; ++l) {
                 n.SetU32(BM3_QUAD_SEL_UV_ANIM + l * BM3_QUAD_LAYER_STEP, 12);
                 n.SetU32(BM3_QUAD_SEL_LAYER_COLOR + l * BM3_QUAD_LAYER_STEP, 1);
                 n.SetU32(BM3_QUAD_SEL_LAYER_ALPHA + l * BM3_QUAD_LAYER_STEP, 3);
             }
         }, 2 * (8 + 12 + 4)},
        {"UV translation 3 of layer 1", [](Bm3NodeDesc& n) {
             n.SetU32(BM3_QUAD_SEL_UV_TRANS + BM3_QUAD_LAYER_STEP, 3);
         }, 36},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszWhat);
        // Unit corners come first and the case's settings after them, so a case can override the
        // size. A size left at zero would itself count as not unit and add 8 bytes to the other
        // rows.
        Quad q([&](Bm3NodeDesc& n) {
            n.SetF32(BM3_QUAD_CORNER_SIZE, 1.0f);
            n.SetF32(BM3_QUAD_CORNER_SIZE + 4, 1.0f);
            k.fill(n);
        });
        EXPECT_EQ(QuadLists(q).uDataSize, k.uBytes);
    }
}

// Row r's stage of phase ph of the quad's table of a family (layer l).
Bm3StageFunc Row(Bm3ModuleFamily f, u32 r, u32 ph, u32 l = 0)
{
    // The result is dereferenced unchecked, so the row must exist in that table.
    return Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_QUAD, f, l), r)->aStage[ph];
}

TEST(QuadKind, ListsFollowTheModuleOrder)
{
    Quad q([](Bm3NodeDesc& n) {
        n.SetU32(BM3_QUAD_SEL_SHAPE, 1);
        n.SetU32(BM3_QUAD_SEL_SCALE, 2);
        n.SetU32(BM3_QUAD_SEL_ROT, 1);
        n.SetU32(BM3_QUAD_SEL_TRANS, 3);
        // Only the width is set, which is enough to leave the unit form: the corner module is then
        // row 2, the sized one.
        n.SetF32(BM3_QUAD_CORNER_SIZE, 2.0f);
        n.SetU32(BM3_QUAD_FACING_MODE, 4);
        n.SetU32(BM3_QUAD_SEL_UV_TRANS + BM3_QUAD_LAYER_STEP, 1);
        n.SetU32(BM3_QUAD_SEL_ALPHA, 2);
        n.SetU32(BM3_QUAD_SEL_COLOR, 5);
        n.SetF32(BM3_QUAD_ALPHA_INHERIT, 1.0f);
        n.SetU32(BM3_QUAD_ALPHA_INHERIT_MODE, 1);
        // This blend mode makes the colour premultiplied, which adds the last stage of the draw
        // list.
        n.SetU32(BM3_QUAD_BLEND, 4);
    });
    const QuadLists lists(q);
    const Bm3ModuleMode* pCorners = Bm3GetModuleMode(Bm3QuadCornerTable(), 2);
    // Facing mode 4 with both step modes at 0 and no follow flag gives variant 20, as in the index
    // table further down.
    const Bm3ModuleMode* pFacing = Bm3GetModuleMode(Bm3QuadFacingTable(), 20);
    ASSERT_NE(pCorners, nullptr);
    ASSERT_NE(pFacing, nullptr);
    // The order is more than style: every stage takes its slot from where the one before left the
    // cursor, so the three lists must visit the slotted modules in the same order.
    const std::vector<Bm3StageFunc> init = {
        Row(BM3_FAMILY_SHAPE, 1, 0), Row(BM3_FAMILY_SCALE, 2, 0), Row(BM3_FAMILY_ROT, 1, 0),
        Row(BM3_FAMILY_POS, 3, 0), pCorners->aStage[0],
        pFacing->aStage[0], Row(BM3_FAMILY_UV_TRANS, 1, 0, 1), Row(BM3_FAMILY_ALPHA, 2, 0), Row(BM3_FAMILY_COLOR, 5, 0),
    };
    EXPECT_EQ(lists.Stages(0), init);
    // The shape stage is missing here because it only works at birth. That keeps the cursors in
    // step only as long as it takes no slot.
    const std::vector<Bm3StageFunc> update = {
        Row(BM3_FAMILY_SCALE, 2, 1), Row(BM3_FAMILY_ROT, 1, 1), Row(BM3_FAMILY_POS, 3, 1), pCorners->aStage[1],
        pFacing->aStage[1],
        Row(BM3_FAMILY_UV_TRANS, 1, 1, 1), Row(BM3_FAMILY_ALPHA, 2, 1), Row(BM3_FAMILY_COLOR, 5, 1),
    };
    EXPECT_EQ(lists.Stages(1), update);
    // Layer 0 takes no part (UV variant 8), layer 1 translation only (6).
    const std::vector<Bm3StageFunc> draw = {
        Row(BM3_FAMILY_SCALE, 2, 2), Row(BM3_FAMILY_ROT, 1, 2), Row(BM3_FAMILY_POS, 3, 2), pCorners->aStage[2],
        pFacing->aStage[2],
        Row(BM3_FAMILY_UV_TRANS, 1, 2, 1), BM3_UV_APPLY_STAGES<0, BM3_QUAD_UV_PIVOT_0>[8],
        BM3_UV_APPLY_STAGES<1, BM3_QUAD_UV_PIVOT_1>[6], Row(BM3_FAMILY_ALPHA, 2, 2), Bm3StageApplyAlphaInheritMul,
        Row(BM3_FAMILY_COLOR, 5, 2), Bm3StageApplyColorPremul,
    };
    EXPECT_EQ(lists.Stages(2), draw);
    // Layer 1's row is its own table, not layer 0's.
    EXPECT_NE(Row(BM3_FAMILY_UV_TRANS, 1, 2, 1), Row(BM3_FAMILY_UV_TRANS, 1, 2, 0));
}

// ---- Writers ----

TEST(QuadKind, SixVertexWriterCornersColoursUvsAndTail)
{
    // Covers each writer with and without the shading tail, so every stride from 16 to 100 is
    // written and checked byte by byte.
    for (u32 L : {0u, 1u, 2u}) {
        for (bool bShading5 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "L " << L << (bShading5 ? " shading 5" : ""));
            const u32 uStride = 16 + 24 * L + (bShading5 ? 36 : 0);
            Bm3StageDrawContext c{};
            const f32 p[3] = {10, 20, 30};
            std::memcpy(c.afPosition, p, 12);
            // One corner has a z of its own, to show that the writer adds all three components to
            // the position.
            const f32 corners[4][3] = {{-1, 2, 0}, {-1, -2, 0}, {1, -2, 0.5f}, {1, 2, 0}};
            std::memcpy(c.aafCorner, corners, sizeof(corners));
            for (u32 i = 0; i < 4; ++i) {
                c.aafColor[i][0] = 0.1f * static_cast<f32>(i + 1);
                c.aafColor[i][1] = 0.5f;
                c.aafColor[i][2] = 1.0f;
            }
            c.fAlpha = 0.5f;
            for (u32 l = 0; l < 2; ++l) {
                // Two floats of origin, then the steps in u and v along the quad's width and along
                // its height. The origin of u differs by layer, so a writer that uses one layer's
                // matrix twice fails.
                const f32 m[6] = {0.25f * static_cast<f32>(l), 0.5f, 0.5f, 0.0f, 0.0f, 0.25f};
                std::memcpy(c.aLayers[l].afUvMatrix, m, sizeof(m));
                for (u32 k = 0; k < 4; ++k) c.aafLayerColor[l][k] = 0.2f + 0.1f * static_cast<f32>(k + l);
            }
            // The pattern fills the buffer and 8 guard bytes behind it. Bytes that the writer must
            // clear and bytes that it must not touch can then both be checked.
            std::vector<u8> out(6 * uStride + 8, 0xCD);
            const Bm3VertexWriter w[3] = {Bm3QuadWriteTris0, Bm3QuadWriteTris1, Bm3QuadWriteTris2};
            EXPECT_EQ(w[L](&c, out.data(), uStride), out.data() + 6 * uStride);
            // Two triangles, 0 1 2 and 3 0 2, which share the diagonal from the top left to the
            // bottom right corner.
            static constexpr u32 ORDER[6] = {0, 1, 2, 3, 0, 2};
            // Position of each corner across and down the quad: top left, bottom left, bottom
            // right, top right.
            static constexpr f32 AB[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (u32 v = 0; v < 6; ++v) {
                SCOPED_TRACE(v);
                const u8* q = out.data() + v * uStride;
                const u32 ci = ORDER[v];
                for (u32 k = 0; k < 3; ++k) EXPECT_EQ(At<f32>(q, 4 * k), p[k] + corners[ci][k]);
                EXPECT_EQ(At<u32>(q, 12), Bm3PackColor(0.1f * static_cast<f32>(ci + 1), 0.5f, 1.0f, 0.5f));
                for (u32 l = 0; l < L; ++l) {
                    const f32* m = c.aLayers[l].afUvMatrix;
                    // For layer 0 the bottom right corner (1, 1) gets u = 0 + 0.5 + 0 = 0.5 and,
                    // in the next line, v = 0.5 + 0 + 0.25 = 0.75.
                    EXPECT_EQ(At<f32>(q, 16 + 24 * l), m[0] + AB[ci][0] * m[2] + AB[ci][1] * m[4]);
                    EXPECT_EQ(At<f32>(q, 20 + 24 * l), m[1] + AB[ci][0] * m[3] + AB[ci][1] * m[5]);
                    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(At<f32>(q, 24 + 24 * l + 4 * k), c.aafLayerColor[l][k]);
                }
                // The 36 bytes for shading 5 are cleared by the writer, as the buffer held the
                // pattern before. Without shading 5 this range is empty.
                for (u32 b = 16 + 24 * L; b < uStride; ++b) EXPECT_EQ(q[b], 0) << "tail byte " << b;
            }
            EXPECT_EQ(out[6 * uStride], 0xCD) << "wrote past the particle";
            // The next particle starts from white corners.
            for (u32 i = 0; i < 4; ++i) EXPECT_EQ(c.aafColor[i][0], 1.0f);
        }
    }
}

TEST(QuadKind, PointWriterLayout)
{
    Bm3StageDrawContext c{};
    const f32 p[3] = {1, 2, 3};
    std::memcpy(c.afPosition, p, 12);
    c.afRotation[2] = 0.75f;
    const f32 corners[4][3] = {{-1, 2, 0}, {-1, -2, 0}, {1, -2, 0}, {1, 2, 0}};
    std::memcpy(c.aafCorner, corners, sizeof(corners));
    c.aafColor[0][0] = 1.0f;
    c.fAlpha = 1.0f;
    const f32 size[3] = {2, 3, 1}, scale[3] = {0.5f, 2, 1};
    std::memcpy(c.afSize, size, 12);
    std::memcpy(c.afScale, scale, 12);
    for (u32 k = 0; k < 6; ++k) c.aLayers[1].afUvMatrix[k] = static_cast<f32>(k);
    std::vector<u8> out(76, 0xCD);
    // 76 is 28 bytes of position, angle, colour and size, plus 24 for each of two layers.
    EXPECT_EQ(Bm3QuadWritePoint2(&c, out.data(), 76), out.data() + 76);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(At<f32>(out.data(), 4 * k), p[k]);
    EXPECT_EQ(At<f32>(out.data(), 12), 0.75f);
    // Alpha is in the top byte and red in the lowest; the colour is that of corner 0.
    EXPECT_EQ(At<u32>(out.data(), 16), 0xFF0000FFu);
    // The corners span 2 by 4. Each span is multiplied by the particle size, the inherited scale
    // and one half: 2 x 2 x 0.5 x 0.5 = 1 across and 4 x 3 x 2 x 0.5 = 12 down.
    EXPECT_EQ(At<f32>(out.data(), 20), 2.0f * 2.0f * 0.5f * 0.5f);
    EXPECT_EQ(At<f32>(out.data(), 24), 4.0f * 3.0f * 2.0f * 0.5f);
    // Layer 1's six floats start at 28 + 24 = 52, so its last one ends the vertex at byte 76.
    EXPECT_EQ(At<f32>(out.data(), 52 + 20), 5.0f);
}

// ---- Colours, scale and layers through the lists ----

TEST(QuadKind, CornerColourThirteenDrawsTheTopLeftPerComponent)
{
    Quad q([](Bm3NodeDesc& n) {
        n.SetU32(BM3_QUAD_SEL_COLOR, 13);
        // Each corner has a block with the base colour first and the range 16 bytes on: 0.5 with
        // 0.4 to either side gives the limits 0.1 and 0.9 checked below.
        for (u32 block : {0x68u, 0x88u, 0xA8u, 0xC8u}) {
            SetVec(n, block, 0.5f, 0.5f, 0.5f);
            SetVec(n, block + 16, 0.4f, 0.4f, 0.4f);
        }
    });
    u32 uDiffering = 0;
    for (u32 seed = 1; seed <= 8; ++seed) {
        QuadParticle pt(q);
        // The constructor has already seeded the generator, so the seed must be replaced before
        // Init makes its draws.
        Bm3RandSeed(&pt.rand, seed);
        pt.Init();
        pt.Draw();
        const auto& k = pt.d.aafColor;
        // Counts the seeds for which the three components are not all equal. All eight must
        // differ, as a single shared draw would make them equal each time.
        uDiffering += (k[0][0] != k[0][1] || k[0][1] != k[0][2]) ? 1 : 0;
        for (u32 i = 1; i < 4; ++i) {
            EXPECT_EQ(k[i][0], k[i][1]) << "corner " << i << " takes one draw";
            EXPECT_EQ(k[i][1], k[i][2]) << "corner " << i << " takes one draw";
        }
        for (u32 i = 0; i < 4; ++i) {
            for (u32 j = 0; j < 3; ++j) {
                EXPECT_GE(k[i][j], 0.1f);
                EXPECT_LE(k[i][j], 0.9f);
            }
        }
    }
    EXPECT_EQ(uDiffering, 8u) << "the top-left corner draws each component";
}

TEST(QuadKind, CornerBlocksReachTheirVertices)
{
    // Each record block a distinct colour: top left red, top right green,
    // bottom left blue, bottom right grey.
    Quad q([](Bm3NodeDesc& n) {
        n.SetU32(BM3_QUAD_SEL_COLOR, 5);
        SetVec(n, 0x68, 1, 0, 0);
        SetVec(n, 0x88, 0, 1, 0);
        SetVec(n, 0xA8, 0, 0, 1);
        SetVec(n, 0xC8, 0.5f, 0.5f, 0.5f);
    });
    QuadParticle pt(q);
    pt.Init();
    pt.Draw();
    std::vector<u8> out(6 * 16);
    Bm3QuadWriteTris0(&pt.d, out.data(), 16);
    const u32 red = Bm3PackColor(1, 0, 0, 1), green = Bm3PackColor(0, 1, 0, 1), blue = Bm3PackColor(0, 0, 1, 1),
              grey = Bm3PackColor(0.5f, 0.5f, 0.5f, 1);
    // The record stores the corners as top left, top right, bottom left, bottom right, while the
    // vertices go top left, bottom left, bottom right, then top right, top left, bottom right.
    // Hence blue comes second and green fourth.
    const u32 expected[6] = {red, blue, grey, green, red, grey};
    for (u32 v = 0; v < 6; ++v) EXPECT_EQ(At<u32>(out.data(), v * 16 + 12), expected[v]) << "vertex " << v + 1;
}

TEST(QuadKind, PremultipliedBlendAndColourlessParticles)
{
    struct Case {
        u32 uColorMode;
        u32 uBlend;
        u32 uExpected;
    };
    // Alpha 0.5 from the alpha module; colour (1, 0.5, 0.25) from mode 1.
    const Case cases[] = {
        {1, 4, Bm3PackColor(0.5f, 0.25f, 0.125f, 0.5f)},
        {1, 1, Bm3PackColor(1.0f, 0.5f, 0.25f, 0.5f)},
        {0, 4, Bm3PackColor(0.5f, 0.5f, 0.5f, 0.5f)},
        {0, 5, Bm3PackColor(0.5f, 0.5f, 0.5f, 0.5f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << k.uColorMode << " blend " << k.uBlend);
        Quad q([&](Bm3NodeDesc& n) {
            n.SetU32(BM3_QUAD_SEL_COLOR, k.uColorMode);
            SetVec(n, 0x68, 1.0f, 0.5f, 0.25f);
            n.SetU32(BM3_QUAD_SEL_ALPHA, 2);
            n.SetF32(0x220, 0.5f);
            n.SetU32(BM3_QUAD_BLEND, k.uBlend);
        });
        QuadParticle pt(q);
        pt.Init();
        // Two particles drawn in a row: the second must not see the first's
        // premultiplied corners.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            pt.Draw();
            std::vector<u8> out(6 * 16);
            // Writing is part of the loop because the writer turns the corners white again.
            // Without it the second draw in colour mode 0 would multiply once more and give 0.25
            // instead of 0.5.
            Bm3QuadWriteTris0(&pt.d, out.data(), 16);
            for (u32 v = 0; v < 6; ++v) EXPECT_EQ(At<u32>(out.data(), v * 16 + 12), k.uExpected);
        }
    }
}

TEST(QuadKind, UniformScaleModes)
{
    const f32 parent[3] = {2.0f, 3.0f, 4.0f};
    struct Case {
        u32 uMode;
        bool bUniformSize;
        f32 afInherited[3];
    };
    // Modes 15 and 16 use the parent's x for all three axes, so (2, 3, 4) becomes (2, 2, 2). Modes
    // 1 and 2 pass the parent's scale on unchanged.
    const Case cases[] = {
        {1, true, {2, 3, 4}},
        {15, true, {2, 2, 2}},
        {16, true, {2, 2, 2}},
        {2, false, {2, 3, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uMode);
        Quad q([&](Bm3NodeDesc& n) {
            n.SetU32(BM3_QUAD_SEL_SCALE, k.uMode);
            // The base size, followed by the range that modes 2 and 16 draw from.
            SetVec(n, 0x36C, 1.0f, 1.0f, 1.0f);
            SetVec(n, 0x378, 0.5f, 0.5f, 0.5f);
        });
        QuadParticle pt(q);
        // Set on the draw context directly; Draw does not touch this pointer and the record has no
        // inheritance stage to set it.
        pt.d.pfParentScale = parent;
        pt.Init();
        pt.Draw();
        const f32* s = pt.d.afSize;
        if (k.uMode == 1 || k.uMode == 15) {
            EXPECT_EQ(s[0], 1.0f);
        }
        // Mode 16 makes one draw for all three axes and mode 2 one for each, so only mode 2 may
        // come out uneven.
        EXPECT_EQ(s[0] == s[1] && s[1] == s[2], k.bUniformSize) << s[0] << " " << s[1] << " " << s[2];
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(pt.d.afScale[i], k.afInherited[i]);
    }
}

TEST(QuadKind, LayerOneReadsItsOwnUvTranslationCurve)
{
    auto Key = [](f32 x, f32 y) {
        Bm3CurveKey3 key{};
        key.afValue[0] = x;
        key.afValue[1] = y;
        return key;
    };
    Quad q([&](Bm3NodeDesc& n) {
        n.SetU32(BM3_QUAD_SEL_UV_TRANS + BM3_QUAD_LAYER_STEP, 4);     // curve
        // A single key makes the curve constant, so the age passed to Update plays no part in the
        // result.
        n.SetCurve3(0x650, {Key(0.25f, 0.5f)});
        n.SetCurve3(0x5F0, {Key(0.75f, 0.125f)});                       // layer 0's, unused
        n.SetU32(BM3_QUAD_SEL_LAYER_COLOR + BM3_QUAD_LAYER_STEP, 1);
        SetVec(n, 0x118, 0.3f, 0.2f, 0.1f);                              // layer 1's colour
        SetVec(n, 0xF8, 0.9f, 0.9f, 0.9f);                               // layer 0's, unused
    });
    QuadParticle pt(q);
    pt.Init();
    const f32 pos[3] = {0, 0, 0};
    pt.Update(pos);
    pt.Draw();
    EXPECT_EQ(pt.d.aLayers[1].afUvTrans[0], 0.25f);
    EXPECT_EQ(pt.d.aLayers[1].afUvTrans[1], 0.5f);
    // Layer 0 has a curve in its record but no selector for it. The value must stay at the zero of
    // the new context, which shows that the data alone does not switch a module on.
    EXPECT_EQ(pt.d.aLayers[0].afUvTrans[0], 0.0f);
    EXPECT_EQ(pt.d.aafLayerColor[1][0], 0.3f);
    EXPECT_EQ(pt.d.aafLayerColor[0][0], 1.0f);
}

// ---- Corner forms ----

TEST(QuadKind, CornerForms)
{
    struct Case {
        const char* pszWhat;
        std::function<void(Bm3NodeDesc&)> fill;
        f32 corners[4][2];
    };
    auto Key = [](f32 x, f32 y, f32 t) {
        Bm3CurveKey3 key{};
        key.afValue[0] = x;
        key.afValue[1] = y;
        key.fTime = t;
        return key;
    };
    // The expected corners go top left, bottom left, bottom right, top right. The sized and curve
    // forms give half sizes, so (0.5, 2) spans 1 by 4. The free points are stored in another order
    // and their z of 9 is dropped.
    const Case cases[] = {
        {"unit square", [](Bm3NodeDesc& n) {
             n.SetF32(BM3_QUAD_CORNER_SIZE, 1.0f);
             n.SetF32(BM3_QUAD_CORNER_SIZE + 4, 1.0f);
         }, {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}}},
        {"half size (1, 1.00001)", [](Bm3NodeDesc& n) {
             n.SetF32(BM3_QUAD_CORNER_SIZE, 1.0f);
             n.SetF32(BM3_QUAD_CORNER_SIZE + 4, 1.00001f);
         }, {{-1, 1.00001f}, {-1, -1.00001f}, {1, -1.00001f}, {1, 1.00001f}}},
        {"one-key curve", [&](Bm3NodeDesc& n) {
             n.SetU32(BM3_QUAD_CORNER_FORM, 1);
             n.SetCurve3(BM3_QUAD_CORNER_CURVE, {Key(0.5f, 2.0f, 0.3f)});
         }, {{-0.5f, 2}, {-0.5f, -2}, {0.5f, -2}, {0.5f, 2}}},
        {"free points, zero ranges", [](Bm3NodeDesc& n) {
             n.SetU32(BM3_QUAD_CORNER_FORM, 2);
             SetVec(n, BM3_QUAD_FREE_TOP_LEFT, -3, 4, 9);
             SetVec(n, BM3_QUAD_FREE_TOP_RIGHT, 5, 6, 9);
             SetVec(n, BM3_QUAD_FREE_BOTTOM_LEFT, -7, -8, 9);
             SetVec(n, BM3_QUAD_FREE_BOTTOM_RIGHT, 1, -2, 9);
         }, {{-3, 4}, {-7, -8}, {1, -2}, {5, 6}}},
    };
    // Three different values that are exact in binary, so a swapped or lost component of the pivot
    // cannot cancel out.
    const f32 pivot[3] = {0.25f, -0.5f, 0.125f};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszWhat);
        // Free facing with no angles, unit scale and no emitter matrix: the
        // corners come out as the form plus the pivot.
        Quad q([&](Bm3NodeDesc& n) {
            k.fill(n);
            n.SetU32(BM3_QUAD_FACING_MODE, 1);
            n.SetU32(BM3_QUAD_SEL_SCALE, 1);
            SetVec(n, BM3_QUAD_PIVOT, pivot[0], pivot[1], pivot[2]);
        });
        QuadParticle pt(q);
        pt.Init();
        // One age on each side of the curve's only key at 0.3; the value must hold before the key
        // as well as after it.
        for (f32 fAge : {0.0f, 0.9f}) {
            const f32 pos[3] = {0, 0, 0};
            pt.Update(pos, fAge);
            pt.Draw();
            for (u32 i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(pt.d.aafCorner[i][0], k.corners[i][0] + pivot[0]) << "corner " << i;
                EXPECT_FLOAT_EQ(pt.d.aafCorner[i][1], k.corners[i][1] + pivot[1]) << "corner " << i;
                EXPECT_FLOAT_EQ(pt.d.aafCorner[i][2], pivot[2]) << "corner " << i;
            }
        }
    }
}

TEST(QuadKind, FreeCornersDrawPerParticleWithinTheirRanges)
{
    Quad q([](Bm3NodeDesc& n) {
        n.SetU32(BM3_QUAD_FACING_MODE, 1);
        n.SetU32(BM3_QUAD_SEL_SCALE, 1);
        // This form adds a random range to the free points; the ranges lie 12 bytes behind each
        // point.
        n.SetU32(BM3_QUAD_CORNER_FORM, 3);
        SetVec(n, BM3_QUAD_FREE_TOP_LEFT, -1, 1, 0);
        SetVec(n, BM3_QUAD_FREE_TOP_LEFT + 12, 0.5f, 0.5f, 0);
    });
    QuadParticle pt(q);
    pt.Init();
    pt.Draw();
    const f32 first[2] = {pt.d.aafCorner[0][0], pt.d.aafCorner[0][1]};
    // The seed is fixed, so this is repeatable: the draw must really have moved the corner, yet by
    // no more than 0.5.
    EXPECT_NE(first[0], -1.0f);
    EXPECT_NEAR(first[0], -1.0f, 0.5f);
    EXPECT_NEAR(first[1], 1.0f, 0.5f);
    pt.Draw();      // kept for the particle's life
    EXPECT_EQ(pt.d.aafCorner[0][0], first[0]);
}

// ---- Facing ----

// The facing table, written independently: every rotation is the transpose
// of a column-convention axis-angle matrix, in double precision.
struct D3 {
    double v[3];
};
struct M3 {
    double m[3][3];
};
// The reference helpers work on row vectors, v.M, like the code under test, but in double
// precision and without calling it.
M3 DI()
{
    return M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}
// With row vectors the left factor acts first: v.(a.b) is (v.a).b.
M3 DMul(const M3& a, const M3& b)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}
M3 DT(const M3& a)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    return r;
}
D3 DApply(const D3& v, const M3& a)
{
    D3 r{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) r.v[j] += v.v[i] * a.m[i][j];
    return r;
}
double DDot(const D3& a, const D3& b)
{
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}
D3 DCross(const D3& a, const D3& b)
{
    return D3{{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2], a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}
D3 DScale(const D3& a, double s)
{
    return D3{{a.v[0] * s, a.v[1] * s, a.v[2] * s}};
}
D3 DSub(const D3& a, const D3& b)
{
    return D3{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}};
}
// The zero vector stays zero instead of turning into NaN. The degenerate cases depend on it: a
// zero axis or direction runs through the formulas and collapses or mirrors the quad in a defined
// way.
D3 DNorm(const D3& a)
{
    const double q = DDot(a, a);
    return q > 0 ? DScale(a, 1 / std::sqrt(q)) : a;
}
D3 DMulEach(const D3& a, const D3& b)
{
    return D3{{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2]}};
}
M3 DRows(const D3& a, const D3& b, const D3& c)
{
    return M3{{{a.v[0], a.v[1], a.v[2]}, {b.v[0], b.v[1], b.v[2]}, {c.v[0], c.v[1], c.v[2]}}};
}
D3 DRow(const M3& a, int i)
{
    return D3{{a.m[i][0], a.m[i][1], a.m[i][2]}};
}
M3 DDiag(const D3& d)
{
    return M3{{{d.v[0], 0, 0}, {0, d.v[1], 0}, {0, 0, d.v[2]}}};
}
// Column-convention rotation about axis k (used as given, unit or not) by t.
M3 Rodrigues(const D3& k, double t)
{
    const double c = std::cos(t), s = std::sin(t);
    M3 r{};
    const double K[3][3] = {{0, -k.v[2], k.v[1]}, {k.v[2], 0, -k.v[0]}, {-k.v[1], k.v[0], 0}};
    // With a zero axis only the cosine on the diagonal is left: the identity for an angle of 0,
    // all axes mirrored for half a turn, and the zero matrix for a quarter turn. The motion
    // facings meet all three.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = (i == j ? c : 0) + s * K[i][j] + (1 - c) * k.v[i] * k.v[j];
    return r;
}
// Transposed so that a row vector turns the way the column form turns a column vector.
M3 RowRot(const D3& axis, double t)
{
    return DT(Rodrigues(axis, t));
}
// The turn that carries unit vector u onto v. For opposite vectors the cross product is zero and
// the cosine -1, so the result mirrors all three axes. For a zero v the cosine is 0 and the result
// is the zero matrix. The clamp keeps rounding from pushing the dot product outside what acos
// accepts.
M3 RefTurn(const D3& u, const D3& v)
{
    return RowRot(DNorm(DCross(u, v)), std::acos(std::clamp(DDot(u, v), -1.0, 1.0)));
}

// One input for both sides of the comparison. scale is the particle's own size and se the
// inherited scale; W is the emitter matrix, q the inherited rotation, v the direction of motion
// and eye the view point.
struct FacingInput {
    D3 rot, scale, se, pivot, p, v;
    double q[4];
    M3 W;
    double V[16];       // rows right, up, forward, position
    D3 eye;
};

// The four offsets a variant gives the half-size corners (w, h).
std::vector<D3> ReferenceFacing(u32 idx, const FacingInput& in, double w, double h)
{
    const D3 X{{1, 0, 0}}, Yv{{0, 1, 0}}, Z{{0, 0, 1}};
    const M3 S = DDiag(in.scale);
    const M3 Rx = RowRot(X, in.rot.v[0]), Ry = RowRot(Yv, in.rot.v[1]), Rz = RowRot(Z, in.rot.v[2]);
    // The two Euler orders differ in where the z turn stands: first in E, last in E2. Ez leaves x
    // and y out, for the facings that take those from a camera or view direction.
    const M3 E = DMul(DMul(DMul(S, Rz), Rx), Ry), E2 = DMul(DMul(DMul(S, Rx), Ry), Rz), Ez = DMul(S, Rz);
    const double qs = std::sqrt(in.q[0] * in.q[0] + in.q[1] * in.q[1] + in.q[2] * in.q[2]);
    // Axis and angle from the quaternion, the angle as 2 atan2(|xyz|, w); a quaternion with no
    // vector part means no turn. The matrix is used as it stands, without the transpose of RowRot,
    // so a quarter turn about x takes z to y.
    const M3 Q = qs > 0 ? Rodrigues(DScale(D3{{in.q[0], in.q[1], in.q[2]}}, 1 / qs), 2 * std::atan2(qs, in.q[3]))
                        : DI();
    const M3 D = DDiag(in.se), W = in.W;
    const M3 V3 = M3{{{in.V[0], in.V[1], in.V[2]}, {in.V[4], in.V[5], in.V[6]}, {in.V[8], in.V[9], in.V[10]}}};
    const D3 up{{in.V[4], in.V[5], in.V[6]}}, cam{{in.V[12], in.V[13], in.V[14]}};
    std::vector<D3> k = {{{-w, h, 0}}, {{-w, -h, 0}}, {{w, -h, 0}}, {{w, h, 0}}};
    // The pivot is added before any scale or turn, so it is carried along with the corners.
    for (D3& c : k) c = D3{{c.v[0] + in.pivot.v[0], c.v[1] + in.pivot.v[1], c.v[2] + in.pivot.v[2]}};
    const D3 dCam = DNorm(DSub(in.p, cam));
    M3 M = DI();
    int out = 0;    // 0 k.M, 1 (k*se).M, 2 (k.M)*se, 3 k.M.W
    // Keeps N's up row as it is, length included, and builds the other two axes at right angles to
    // it and to the view direction. They get back the lengths of N's rows 0 and 2, so the scale
    // held in N survives.
    auto Toward = [&](const M3& N, const D3& d) {
        const D3 y = DRow(N, 1), x = DNorm(DCross(d, y)), z = DNorm(DCross(x, y));
        return DRows(DScale(x, std::sqrt(DDot(DRow(N, 0), DRow(N, 0)))), y,
                     DScale(z, std::sqrt(DDot(DRow(N, 2), DRow(N, 2)))));
    };
    // The turn about the motion direction v that brings the quad's normal as near to the camera as
    // it can go. Both the normal and the direction to the camera are first projected onto the
    // plane across v.
    auto Spin = [&](const M3& N, const D3& v) {
        const D3 n = DNorm(DRow(N, 2)), pn = DNorm(DSub(n, DScale(v, DDot(n, v))));
        const D3 e = DNorm(DSub(cam, in.p)), pe = DNorm(DSub(e, DScale(v, DDot(e, v))));
        const double phi = std::acos(std::clamp(DDot(pn, pe), -1.0, 1.0));
        // The triple product is positive when the normal is ahead of the camera direction about v,
        // so the turn has to go back by phi.
        return RowRot(v, DDot(v, DCross(pe, pn)) > 0 ? -phi : phi);
    };
    switch (idx) {
    case 1: M = DMul(E, W); break;
    case 2: M = DMul(E2, Q); out = 1; break;
    case 3: M = E; out = 3; break;
    case 4: M = E; break;
    case 5: M = DMul(DMul(Ez, D), V3); break;
    // Variants 6 and 7 share this matrix and differ only in whether the inherited scale is applied
    // before or after it. This shows as soon as the scale is uneven.
    case 6: M = DMul(Ez, V3); out = 1; break;
    case 7: M = DMul(Ez, V3); out = 2; break;
    default:
        // Two groups of four with the same layout: 8 to 11 look along the line from the camera, 12
        // to 15 along the line from the view point. Within a group the first uses the camera's up
        // axis and the other three the world's.
        if (idx >= 8 && idx <= 15) {
            const D3 d = idx >= 12 ? DNorm(DSub(in.p, in.eye)) : dCam;
            const u32 f = (idx - 8) % 4;
            if (f == 0) {
                const D3 r = DNorm(DCross(d, up));
                M = DMul(DMul(Ez, D), DRows(r, DCross(r, d), d));
            } else {
                const D3 r = DNorm(DCross(Yv, d));
                M3 B = DRows(r, DCross(d, r), d);
                const double det = DDot(DRow(B, 0), DCross(DRow(B, 1), DRow(B, 2)));
                // Looking along the world's up axis leaves no right axis, so r is zero and the
                // basis has no volume. The identity takes its place and the quad keeps its size.
                if (std::fabs(det) < 1e-6) B = DI();
                M = DMul(Ez, B);
                out = f == 1 ? 1 : (f == 2 ? 3 : 0);
            }
        } else if (idx == 16) {
            M = Toward(DMul(E, W), dCam);
        } else if (idx <= 19) {
            std::vector<D3> kk = k;
            if (idx == 17) for (D3& c : kk) c = DMulEach(c, in.se);
            const M3 R = idx == 17 ? E2 : (idx == 18 ? DMul(E, W) : E);
            D3 mid{};
            // Middle of the top edge minus middle of the bottom edge, which is the quad's own up
            // direction. The pivot is in both and cancels out, leaving (0, 2h, 0) for half height
            // h.
            for (int j = 0; j < 3; ++j) mid.v[j] = 0.5 * (kk[0].v[j] + kk[3].v[j]) - 0.5 * (kk[1].v[j] + kk[2].v[j]);
            const D3 y = DNorm(DApply(mid, R)), x = DNorm(DCross(dCam, y)), z = DCross(x, y);
            // The three axes have unit length or are zero, so the particle's scale is put back row
            // by row.
            M = DRows(DScale(x, in.scale.v[0]), DScale(y, in.scale.v[1]), DScale(z, in.scale.v[2]));
            out = idx == 17 ? 1 : (idx == 18 ? 3 : 0);
        } else if (idx == 20) {
            // Starts from the emitter's own up axis because W is already in the matrix; the two
            // variants below have no W and start from the world's up.
            M = DMul(DMul(E, W), RefTurn(DNorm(DRow(W, 1)), in.v));
        } else if (idx == 21) {
            M = DMul(E2, RefTurn(Yv, in.v));
            out = 1;
        } else if (idx == 22) {
            M = DMul(E, RefTurn(Yv, in.v));
            out = 2;
        } else if (idx == 23) {
            // The turn towards the camera is made on the emitter's matrix, and the particle's own
            // turn E goes in front of it.
            M = DMul(E, Toward(DMul(W, RefTurn(DNorm(DRow(W, 1)), in.v)), dCam));
        } else {
            const M3 N = DMul(idx == 24 ? E2 : E, RefTurn(Yv, in.v));
            M = DMul(N, Spin(N, in.v));
            out = idx == 24 ? 1 : 2;
        }
    }
    std::vector<D3> r;
    // The last step places the inherited scale before the matrix, after it, or leaves it out, or
    // carries the corners on through W.
    for (const D3& c : k) {
        switch (out) {
        case 1: r.push_back(DApply(DMulEach(c, in.se), M)); break;
        case 2: r.push_back(DMulEach(DApply(c, M), in.se)); break;
        case 3: r.push_back(DApply(DApply(c, M), W)); break;
        default: r.push_back(DApply(c, M)); break;
        }
    }
    return r;
}

// Runs variant idx over the input in a draw context with half-size corners (w, h).
std::vector<D3> RunFacing(u32 idx, const FacingInput& in, f32 w, f32 h, f32 afFacing[9] = nullptr)
{
    Bm3DrawContext target{};
    Bm3StageDrawContext c{};
    c.pTarget = &target;
    for (u32 i = 0; i < 16; ++i) target.afInverseView[i] = static_cast<f32>(in.V[i]);
    const f32 corners[4][3] = {{-w, h, 0}, {-w, -h, 0}, {w, -h, 0}, {w, h, 0}};
    std::memcpy(c.aafCorner, corners, sizeof(corners));
    f32 W[9], q[4], dir[3], pivot[3];
    for (u32 i = 0; i < 3; ++i) {
        c.afRotation[i] = static_cast<f32>(in.rot.v[i]);
        c.afSize[i] = static_cast<f32>(in.scale.v[i]);
        c.afScale[i] = static_cast<f32>(in.se.v[i]);
        c.afPosition[i] = static_cast<f32>(in.p.v[i]);
        c.afEye[i] = static_cast<f32>(in.eye.v[i]);
        dir[i] = static_cast<f32>(in.v.v[i]);
        pivot[i] = static_cast<f32>(in.pivot.v[i]);
        for (u32 j = 0; j < 3; ++j) W[i * 3 + j] = static_cast<f32>(in.W.m[i][j]);
    }
    for (u32 i = 0; i < 4; ++i) q[i] = static_cast<f32>(in.q[i]);
    // Points at arrays of this function, which is enough because the context does not outlive the
    // call.
    c.pfParentMatrix = W;
    c.pfParentRot = q;
    // Replaces the four corners in the context by their oriented offsets from the particle, and
    // leaves the matrix it used in afFacing.
    Bm3StageOrientParticle(&c, idx, pivot, dir);
    if (afFacing != nullptr) std::memcpy(afFacing, c.afFacing, sizeof(c.afFacing));
    std::vector<D3> r;
    for (u32 i = 0; i < 4; ++i) r.push_back(D3{{c.aafCorner[i][0], c.aafCorner[i][1], c.aafCorner[i][2]}});
    return r;
}

FacingInput IdentityInput()
{
    FacingInput in{};
    in.scale = in.se = D3{{1, 1, 1}};
    in.q[3] = 1;
    in.W = DI();
    for (int i = 0; i < 16; ++i) in.V[i] = i % 5 == 0 ? 1 : 0;
    in.V[14] = -10;         // camera behind the origin, looking down +z
    in.eye = D3{{0, 0, -10}};
    in.v = D3{{1, 0, 0}};
    return in;
}

// A general input: no angle is zero, the scales are uneven and the camera, view point and particle
// are all apart, so a changed order of factors shows in the result.
FacingInput SimpleInput()
{
    FacingInput in{};
    in.rot = D3{{0.3, -0.2, 0.5}};
    in.scale = D3{{1, 2, 0.5}};
    in.se = D3{{1.5, 1.25, 0.75}};
    in.pivot = D3{{0.1, 0.2, 0}};
    in.p = D3{{1, 2, 3}};
    in.v = DNorm(D3{{1, 1, 0.5}});
    const double a = 0.7;
    in.q[0] = 0;
    in.q[1] = std::sin(a / 2);
    in.q[2] = 0;
    in.q[3] = std::cos(a / 2);
    const M3 Wr = RowRot(D3{{0, 1, 0}}, 0.4);
    // The emitter matrix scales by 2 as well, so its up row is not a unit vector and has to be
    // normalised before the turn to the motion direction.
    in.W = DMul(DDiag(D3{{2, 2, 2}}), Wr);
    const M3 Vr = RowRot(DNorm(D3{{1, 2, 0}}), 0.6);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) in.V[i * 4 + j] = Vr.m[i][j];
    in.V[12] = -4;
    in.V[13] = 5;
    in.V[14] = -6;
    in.V[15] = 1;
    in.eye = D3{{2, -3, 7}};
    return in;
}

// The identity input catches wrong signs and swapped axes with readable numbers; the general one
// catches wrong orders of multiplication that the identity would hide.
TEST(QuadFacing, EveryVariantMatchesTheExplicitMatrices)
{
    const FacingInput inputs[2] = {IdentityInput(), SimpleInput()};
    for (u32 n = 0; n < 2; ++n) {
        for (u32 idx = 1; idx <= BM3_QUAD_FACING_VARIANTS; ++idx) {
            SCOPED_TRACE(testing::Message() << (n == 0 ? "identity" : "simple") << " input, variant " << idx);
            const std::vector<D3> want = ReferenceFacing(idx, inputs[n], 0.5, 0.25);
            const std::vector<D3> got = RunFacing(idx, inputs[n], 0.5f, 0.25f);
            for (u32 i = 0; i < 4; ++i) {
                for (u32 j = 0; j < 3; ++j) {
                    EXPECT_NEAR(got[i].v[j], want[i].v[j], 1e-4) << "corner " << i << " component " << j;
                }
            }
        }
    }
}

TEST(QuadFacing, HandWorkedCases)
{
    FacingInput in = IdentityInput();
    auto Corners = [](u32 idx, const FacingInput& i) { return RunFacing(idx, i, 0.5f, 0.25f); };
    const D3 base[4] = {{{-0.5, 0.25, 0}}, {{-0.5, -0.25, 0}}, {{0.5, -0.25, 0}}, {{0.5, 0.25, 0}}};
    // Each expectation is the untouched corner times one factor per axis, which is enough as long
    // as the result is a mirror image or a half turn about an axis.
    auto Expect = [&](const std::vector<D3>& got, D3 mul, const char* pszWhat) {
        for (u32 i = 0; i < 4; ++i)
            for (u32 j = 0; j < 3; ++j)
                EXPECT_NEAR(got[i].v[j], base[i].v[j] * mul.v[j], 1e-6) << pszWhat << ", corner " << i;
    };
    // Free and screen facings with nothing turned give the corners back.
    Expect(Corners(1, in), D3{{1, 1, 1}}, "free");
    Expect(Corners(5, in), D3{{1, 1, 1}}, "screen");
    // Moving straight down mirrors all three axes under the world up.
    in.v = D3{{0, -1, 0}};
    // From (0, 1, 0) to (0, -1, 0) the turn axis is the zero vector and the cosine -1, so the
    // matrix is minus the identity. It is not a half turn, which would keep one axis.
    Expect(Corners(21, in), D3{{-1, -1, -1}}, "facing 21 moving down");
    // Against the emitter's up axis: half a turn about z.
    Expect(Corners(20, in), D3{{-1, -1, 1}}, "facing 20 moving down");
    // Along the world up: a zero turn axis, no turn.
    in.v = D3{{0, 1, 0}};
    Expect(Corners(21, in), D3{{1, 1, 1}}, "facing 21 moving up");
    Expect(Corners(20, in), D3{{1, 1, 1}}, "facing 20 moving up");
    // Not moved yet: collapsed.
    in.v = D3{{0, 0, 0}};
    // A zero direction has dot product 0 with the up axis and gives a zero turn axis, so the whole
    // matrix is zero. The results must be exact zeros and not NaN.
    for (u32 idx = 20; idx <= 25; ++idx) {
        f32 afFacing[9];
        const std::vector<D3> got = RunFacing(idx, in, 0.5f, 0.25f, afFacing);
        for (const D3& c : got) EXPECT_EQ(DDot(c, c), 0.0) << "variant " << idx;
        for (f32 f : afFacing) EXPECT_EQ(f, 0.0f) << "variant " << idx;
    }
    // Seen from straight above, the world-up basis is the identity: finite corners.
    in = IdentityInput();
    // The camera is ten above the particle at the origin, so the view direction (0, -1, 0) runs
    // along the world's up axis.
    in.V[12] = 0;
    in.V[13] = 10;
    in.V[14] = 0;
    for (u32 idx : {9u, 10u, 11u}) Expect(Corners(idx, in), D3{{1, 1, 1}}, "seen from above");
    // A particle exactly at the camera: d stays zero and the quad collapses.
    in.p = D3{{0, 10, 0}};
    // Camera and particle coincide, so the direction and with it every axis of the basis is zero.
    for (const D3& c : Corners(8, in)) {
        for (double x : c.v) EXPECT_EQ(x, 0.0);
    }
}

// Variants worked by hand from quarter turns, so that every matrix is made
// of 0 and small integers: angles (a, b, c) = (90, 0, 90) degrees, particle
// scale (1, 2, 1), inherited scale se = (2, 3, 1), inherited rotation a
// quarter turn about x, emitter matrix W a quarter turn about y, a camera at
// (0, 10, 0) looking down -y with its up along +z, the view point at
// (-5, 0, 0) and the particle at the origin. Then (rows, v.M convention)
//   E  = S.Rz.Rx = [0 0 1; -2 0 0; 0 -1 0]
//   E' = S.Rx.Rz = [0 1 0; 0 0 2; 1 0 0]
//   Ez = S.Rz    = [0 1 0; -2 0 0; 0 0 1]
//   Q = [1 0 0; 0 0 -1; 0 1 0], W = [0 0 -1; 0 1 0; 1 0 0],
//   V3 = [1 0 0; 0 0 1; 0 -1 0],
// the camera direction d = (0, -1, 0) and the view-point direction (1, 0, 0).
// Each case lists M and where the quad's own x and y axes end up (ax, ay):
// corner (sx w, sy h, 0) lies at sx w ax + sy h ay.
TEST(QuadFacing, QuarterTurnVariantsMatchHandWorkedMatrices)
{
    // acos(0) is a quarter turn in radians.
    const double kQuarter = std::acos(0.0);
    // Pivot, particle position and motion direction stay at zero; variants 20 to 25, which need a
    // direction, are not in this list.
    FacingInput in{};
    in.rot = D3{{kQuarter, 0, kQuarter}};
    in.scale = D3{{1, 2, 1}};
    in.se = D3{{2, 3, 1}};
    in.q[0] = std::sqrt(0.5);
    in.q[3] = std::sqrt(0.5);
    in.W = M3{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // Rows: right along x, up along z, forward along -y, then the position (0, 10, 0).
    const double V[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 0, 1};
    std::copy(V, V + 16, in.V);
    in.eye = D3{{-5, 0, 0}};
    struct Case {
        u32 uIndex;
        f32 afM[9];
        D3 ax, ay;
    };
    const Case cases[] = {
        // E'.Q, corners scaled first.
        {2, {0, 0, -1, 0, 2, 0, 1, 0, 0}, {{0, 0, -2}}, {{0, 6, 0}}},
        // E, corners carried on through W.
        {3, {0, 0, 1, -2, 0, 0, 0, -1, 0}, {{1, 0, 0}}, {{0, 0, 2}}},
        {4, {0, 0, 1, -2, 0, 0, 0, -1, 0}, {{0, 0, 1}}, {{-2, 0, 0}}},
        // Ez.V3: scaled before (6) or after (7) the turn.
        {6, {0, 0, 1, -2, 0, 0, 0, -1, 0}, {{0, 0, 2}}, {{-6, 0, 0}}},
        {7, {0, 0, 1, -2, 0, 0, 0, -1, 0}, {{0, 0, 1}}, {{-4, 0, 0}}},
        // Facing the view point with the camera's up: B = [0 -1 0; 0 0 1; 1 0 0], M = Ez.D.B.
        {12, {0, 0, 3, 0, 4, 0, 1, 0, 0}, {{0, 0, 3}}, {{0, 4, 0}}},
        // Facing the view point with the world up: B = [0 0 -1; 0 1 0; 1 0 0], M = Ez.B.
        {13, {0, 1, 0, 0, 0, 2, 1, 0, 0}, {{0, 2, 0}}, {{0, 0, 6}}},
        {14, {0, 1, 0, 0, 0, 2, 1, 0, 0}, {{0, 1, 0}}, {{2, 0, 0}}},
        {15, {0, 1, 0, 0, 0, 2, 1, 0, 0}, {{0, 1, 0}}, {{0, 0, 2}}},
        // The quad's own up axis kept, turned about it to face the camera.
        {16, {-1, 0, 0, 0, 0, 2, 0, 1, 0}, {{-1, 0, 0}}, {{0, 0, 2}}},
        {17, {-1, 0, 0, 0, 0, 2, 0, 1, 0}, {{-2, 0, 0}}, {{0, 0, 6}}},
        {18, {-1, 0, 0, 0, 0, 2, 0, 1, 0}, {{0, 0, 1}}, {{2, 0, 0}}},
        {19, {0, 0, -1, -2, 0, 0, 0, 1, 0}, {{0, 0, -1}}, {{-2, 0, 0}}},
    };
    const f32 w = 0.5f, h = 0.25f;
    const f32 sign[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << k.uIndex);
        f32 afFacing[9];
        const std::vector<D3> got = RunFacing(k.uIndex, in, w, h, afFacing);
        // The matrix is checked by itself, before the inherited scale or W come in. Variants 17
        // and 18 have the same M and differ only in the axes.
        for (u32 i = 0; i < 9; ++i) EXPECT_NEAR(afFacing[i], k.afM[i], 1e-5) << "M[" << i / 3 << "][" << i % 3 << "]";
        for (u32 i = 0; i < 4; ++i) {
            for (u32 j = 0; j < 3; ++j) {
                // For variant 2, corner 0 is -0.5 x (0, 0, -2) + 0.25 x (0, 6, 0) = (0, 1.5, 1).
                const double want = sign[i][0] * w * k.ax.v[j] + sign[i][1] * h * k.ay.v[j];
                EXPECT_NEAR(got[i].v[j], want, 1e-5) << "corner " << i << " component " << j;
            }
        }
    }
}

TEST(QuadFacing, IndexTable)
{
    struct Case {
        u32 uMode, uOption, uFollow;
        u8 a, b;
        u32 uIndex;
    };
    // The rows of a mode go: no step mode, first step mode, second step mode with follow, second
    // alone. Facing 2 has eight variants, as option 1 selects the camera's group and options 0 and
    // 2 the view point's. Modes 0, 4 and 5 give the same variant with and without follow. A mode
    // past 5 gives 0, no facing.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 5}, {0, 0, 0, 1, 1, 6}, {0, 0, 1, 0, 1, 7},  {0, 0, 0, 0, 1, 7},
        {1, 0, 0, 0, 0, 1}, {1, 0, 0, 1, 0, 2}, {1, 0, 1, 0, 1, 3},  {1, 0, 0, 0, 1, 4},
        {2, 1, 0, 0, 0, 8}, {2, 1, 0, 1, 0, 9}, {2, 1, 1, 0, 1, 10}, {2, 1, 0, 0, 1, 11},
        {2, 2, 0, 0, 0, 12}, {2, 0, 0, 1, 0, 13}, {2, 0, 1, 0, 1, 14}, {2, 0, 0, 0, 1, 15},
        {3, 0, 0, 0, 0, 16}, {3, 0, 0, 1, 0, 17}, {3, 0, 1, 0, 1, 18}, {3, 0, 0, 0, 1, 19},
        {4, 0, 0, 0, 0, 20}, {4, 0, 0, 1, 0, 21}, {4, 0, 1, 0, 1, 22}, {4, 0, 0, 0, 1, 22},
        {5, 0, 0, 0, 0, 23}, {5, 0, 0, 1, 0, 24}, {5, 0, 1, 0, 1, 25}, {5, 0, 0, 0, 1, 25},
        {6, 0, 0, 0, 0, 0}, {9, 1, 1, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.uMode << " option " << k.uOption << " follow " << k.uFollow
                                        << " steps " << int(k.a) << int(k.b));
        Quad q([&](Bm3NodeDesc& n) {
            n.SetU32(BM3_QUAD_FACING_MODE, k.uMode);
            n.SetU32(BM3_QUAD_FACING_OPTION, k.uOption);
            n.SetU32(BM3_QUAD_FOLLOW_EMITTER, k.uFollow);
        });
        // The step modes are passed as arguments, so the file's own are left at 0 here.
        EXPECT_EQ(Bm3QuadFacingIndex(&q.file, q.pNode, k.a != 0, k.b != 0), k.uIndex);
    }
}

TEST(QuadFacing, MotionFacingsAreInvisibleUntilTheParticleMoves)
{
    for (u32 uMode : {4u, 5u}) {
        SCOPED_TRACE(uMode);
        Quad q([&](Bm3NodeDesc& n) {
            n.SetU32(BM3_QUAD_FACING_MODE, uMode);
            n.SetU32(BM3_QUAD_SEL_SCALE, 1);
            n.SetF32(BM3_QUAD_CORNER_SIZE, 1.0f);       // unit corners: the facing slot comes first
            n.SetF32(BM3_QUAD_CORNER_SIZE + 4, 1.0f);
        });
        QuadParticle pt(q);
        const f32 start[3] = {1, 2, 3};
        pt.Init(start);     // born at the spawn position (the origin) plus its start offset
        // The facing slot holds the last position in floats 0 to 2 and the unit direction of
        // motion in floats 3 to 5. The pointer stays valid because the data is not resized after
        // construction.
        const f32* slot = reinterpret_cast<const f32*>(pt.data.data());
        EXPECT_EQ(slot[0], 1.0f);
        EXPECT_EQ(slot[2], 3.0f);
        pt.Draw(start);
        // At birth the direction is zero, so the facing matrix is zero and all four corners fall
        // on the particle.
        for (auto& c : pt.d.aafCorner) EXPECT_EQ(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 0.0f);
        pt.Update(start);   // no motion yet
        pt.Draw(start);
        for (auto& c : pt.d.aafCorner) EXPECT_EQ(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 0.0f);
        const f32 moved[3] = {1, 5, 3};
        // The move from (1, 2, 3) to (1, 5, 3) is 3 long and is stored as the unit direction (0,
        // 1, 0), which is why float 4 is 1.
        pt.Update(moved);
        EXPECT_EQ(slot[4], 1.0f) << "a unit direction, straight up";
        pt.Draw(moved);
        f32 fReach = 0.0f;
        for (auto& c : pt.d.aafCorner) fReach += std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]);
        EXPECT_GT(fReach, 1.0f);
    }
}

// Random damage over the quad record of a rich fixture: whatever the file
// reader accepts and the kind does not refuse is built, run and written
// without a read or write outside its buffers (the address sanitizer
// watches), and a refused record builds no lists.
TEST(QuadKind, DamagedRecordsRunCleanlyOrAreRefused)
{
    Bm3FileDesc d = DemoActQuadEffect();
    Bm3NodeDesc& n = d.root.children[0];
    // These settings switch on many modules and both layers, so that damaged bytes have many code
    // paths to reach. The shading and the second name also give the largest vertex stride.
    n.SetU32(BM3_QUAD_SHADING_TYPE, 5);
    n.SetName(BM3_QUAD_TEXTURE1_NAME, "glow");
    n.SetU32(BM3_QUAD_SEL_COLOR, 30);
    n.SetU32(BM3_QUAD_SEL_UV_ANIM, 1);
    n.SetU32(BM3_QUAD_SEL_UV_TRANS + BM3_QUAD_LAYER_STEP, 5);
    n.SetU32(BM3_QUAD_CORNER_FORM, 1);
    n.SetCurve3(BM3_QUAD_CORNER_CURVE, {Bm3CurveKey3{}, Bm3CurveKey3{}});
    n.SetU32(BM3_QUAD_FACING_MODE, 5);
    Bm3FileLayout layout;
    const std::vector<u8> good = WriteBm3File(d, &layout);
    const u32 uRecord = layout.nodeOffsets.at(1);
    const u32 uSize = Bm3NodeDescRecordSize(n);
    u32 uRun = 0;
    for (u32 seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        Bm3Rand rand;
        Bm3RandSeed(&rand, seed);
        std::vector<u8> image = good;
        for (u32 i = 0; i < 6; ++i) {
            // The remainder keeps all six damaged bytes inside the quad's own record; headers and
            // other nodes stay as written.
            image[uRecord + Bm3RandNext(&rand) % uSize] = static_cast<u8>(Bm3RandNext(&rand));
        }
        CBm3File file;
        file.Attach(image.data(), image.size());
        // A file the reader refuses ends this seed; only files it accepts say something about the
        // quad kind.
        if (!file.Relocate()) {
            continue;
        }
        const Bm3FileNode* pNode = file.GetNode(1);
        ASSERT_NE(pNode, nullptr);
        Building b(&file, {"spark"});
        const u64 uExtra = Bm3QuadMeasure(&b.c, pNode, 1, 4);
        if (b.c.uMeasuredEmitters == 0) {
            // The skip must come from the validity check and must ask for no memory.
            EXPECT_FALSE(Bm3QuadRecordValid(&file, pNode));
            EXPECT_EQ(uExtra, 0u);
            continue;
        }
        ++uRun;
        Bm3EmitterKindData data{};
        ASSERT_TRUE(Bm3QuadInit(&b.c, pNode, &data, 4));
        const Bm3VertexWriter w = Bm3QuadChooseWriter(&b.c, pNode, &data);
        // The damaged image run through the lists by hand.
        Quad q([](Bm3NodeDesc&) {});
        q.image = image;
        q.file.Attach(q.image.data(), q.image.size());
        ASSERT_TRUE(q.file.Relocate());
        q.pNode = q.file.GetNode(1);
        QuadParticle pt(q);
        pt.Init();
        const f32 pos[3] = {0.5f, 1.0f, 0.0f};
        pt.Update(pos);
        pt.Draw(pos);
        // Sized to the byte for one particle of six vertices, so any write past it leaves the
        // allocation.
        std::vector<u8> out(6 * data.render.vertexStride);
        EXPECT_EQ(w(&pt.d, out.data(), data.render.vertexStride), out.data() + out.size());
    }
    // Without this the test would also pass if every seed had been refused.
    EXPECT_GT(uRun, 0u);
}

// ---- Inside an instance ----

class QuadInstance : public RuntimeTest {
protected:
    void SetUp() override
    {
        // The base class must be set up before Init. The fatal assertion keeps the test body from
        // running without a working runtime.
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
    }
};

TEST_F(QuadInstance, InertRecordDrawsNothing)
{
    // Two streak nodes, the first with a facing mode past 5: only the second draws.
    Bm3FileDesc d = DemoActQuadEffect();
    d.root.children.push_back(d.root.children[0]);
    d.root.children[0].SetU32(BM3_QUAD_FACING_MODE, 9);
    // Both nodes are copies of the streak, so the two draws could not be told apart; what proves
    // the refusal is that exactly one is recorded.
    d.root.children[1].SetU32(BM3_QUAD_FACING_MODE, 0);
    AddFile("inert", d);
    Bm3Instance* p = Create("inert");
    ASSERT_NE(p, nullptr);
    Bm3UpdateInstance(p);
    // Drawing only counts between begin and end, and the frame record is read after the end.
    Bm3BeginFrame();
    Bm3DrawInstance(p);
    Bm3EndFrame();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    // Six vertices, that is two triangles, for each particle of the burst.
    EXPECT_EQ(f.draws[0].uPrimitiveCount, DEMO_ACT_BURST * 2);
}

// The demo streak as the game plays it: its particles fly out along their
// emitted directions, so every streak shows, its head ahead of its tail.
TEST_F(QuadInstance, DemoStreaksFlyOutAndShow)
{
    Host().textures["spark"] = MakeTexture();
    AddFile("streaks", DemoActQuadEffect());
    Bm3Instance* p = Create("streaks");
    ASSERT_NE(p, nullptr);
    // Motion facing needs a step of movement before it has a direction, so a single draw straight
    // after creation would show collapsed quads.
    for (int i = 0; i < 3; ++i) Bm3UpdateInstance(p);
    Bm3BeginFrame();
    Bm3DrawInstance(p);
    Bm3EndFrame();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    const plat::DrawRecord& d = f.draws[0];
    ASSERT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.uPrimitiveCount, DEMO_ACT_BURST * 2);
    const Bm3EffectBinding& b = Bm3GetInstanceInternal(m_instances.back())->binding;
    auto* pRecord = static_cast<Bm3VertexBufferRecord*>(b.pVertexRequest->pRecord);
    plat::VertexBuffer* pBuffer = nullptr;
    // The record may own several buffers. The draw notes the serial number of the one it read, and
    // only that one holds the vertices of this frame.
    for (plat::VertexBuffer* pb : pRecord->pBuffer->apBuffers) {
        if (pb != nullptr && pb->GetSerial() == d.aStreams[0].uBuffer) pBuffer = pb;
    }
    ASSERT_NE(pBuffer, nullptr);
    const u32 uStride = d.aStreams[0].uStride;
    void* pData = nullptr;
    ASSERT_EQ(pBuffer->Lock(d.aStreams[0].uOffset, DEMO_ACT_BURST * 6 * uStride, &pData, 0), plat::RESULT_OK);
    const u8* v = static_cast<const u8*>(pData);
    for (u32 k = 0; k < DEMO_ACT_BURST; ++k, v += 6 * uStride) {
        SCOPED_TRACE(k);
        // Head (top left, vertex 1) and tail (bottom left, vertex 2): 1.2 apart
        // along the motion, which points away from the emitter at the origin.
        f32 head[3], tail[3], fLength = 0.0f, fOut = 0.0f;
        for (u32 j = 0; j < 3; ++j) {
            head[j] = At<f32>(v, 4 * j);
            tail[j] = At<f32>(v + uStride, 4 * j);
            fLength += (head[j] - tail[j]) * (head[j] - tail[j]);
            // (head - tail).(head + tail) is the difference of the squared distances from the
            // origin, so a positive sum means the head is farther out than the tail.
            fOut += (head[j] - tail[j]) * (head[j] + tail[j]);
        }
        EXPECT_NEAR(std::sqrt(fLength), 1.2f, 1e-3f);
        EXPECT_GT(fOut, 0.0f) << "the head leads";
        EXPECT_EQ(At<u32>(v, 12) & 0xFFFFFFu, 0xFFFFFFu) << "white head";
        // The mask drops the alpha byte, which lets the expected colour be packed with alpha 0.
        EXPECT_EQ(At<u32>(v + uStride, 12) & 0xFFFFFFu, Bm3PackColor(1.0f, 0.5f, 0.1f, 0.0f)) << "orange tail";
    }
    pBuffer->Unlock();
}

// The demo streak drawn after the instance has moved for a few steps; its
// vertices are compared with tests/effect/golden/quad_streak.txt (through
// golden_file.h). The particles' own translation module is cleared so that
// only the instance's motion lays the streaks.
TEST_F(QuadInstance, DemoStreakMatchesItsGoldenVertices)
{
    Host().textures["spark"] = MakeTexture();
    Bm3FileDesc desc = DemoActQuadEffect();
    desc.root.children[0].SetU32(BM3_QUAD_SEL_TRANS, 0);
    AddFile("streaks", desc);
    Bm3Instance* p = Create("streaks");
    ASSERT_NE(p, nullptr);
    // The instance is moved before each update, to (0, 0), (0.5, 0.25) and (1, 0.5), so every step
    // has a movement for the streaks to line up with.
    for (int i = 0; i < 3; ++i) {
        p->afPosition[0] = 0.5f * static_cast<f32>(i);
        p->afPosition[1] = 0.25f * static_cast<f32>(i);
        Bm3UpdateInstance(p);
    }
    Bm3BeginFrame();
    Bm3DrawInstance(p);
    Bm3EndFrame();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    const plat::DrawRecord& d = f.draws[0];
    ASSERT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_LIST);
    const u32 uStride = d.aStreams[0].uStride;
    // The whole draw is dumped, three vertices for each triangle of the list.
    const u32 uVertices = d.uPrimitiveCount * 3;
    const Bm3EffectBinding& b = Bm3GetInstanceInternal(m_instances.back())->binding;
    ASSERT_NE(b.pVertexRequest, nullptr);
    auto* pRecord = static_cast<Bm3VertexBufferRecord*>(b.pVertexRequest->pRecord);
    ASSERT_NE(pRecord->pBuffer, nullptr);
    plat::VertexBuffer* pBuffer = nullptr;
    for (plat::VertexBuffer* pb : pRecord->pBuffer->apBuffers) {
        if (pb != nullptr && pb->GetSerial() == d.aStreams[0].uBuffer) pBuffer = pb;
    }
    ASSERT_NE(pBuffer, nullptr);
    void* pData = nullptr;
    ASSERT_EQ(pBuffer->Lock(d.aStreams[0].uOffset, uVertices * uStride, &pData, 0), plat::RESULT_OK);
    std::ostringstream text;
    text << "stride " << uStride << " vertices " << uVertices << "\n";
    const u8* v = static_cast<const u8*>(pData);
    char line[160];
    for (u32 i = 0; i < uVertices; ++i, v += uStride) {
        // Position, packed colour and the first layer's UV at bytes 16 and 20, so the record must
        // have a texture layer. Four decimals hide small rounding differences in the floats, while
        // the colour is compared in full.
        std::snprintf(line, sizeof(line), "%.4f %.4f %.4f %08x %.4f %.4f\n", At<f32>(v, 0), At<f32>(v, 4),
                      At<f32>(v, 8), At<u32>(v, 12), At<f32>(v, 16), At<f32>(v, 20));
        text << line;
    }
    pBuffer->Unlock();
    EXPECT_TRUE(golden::Matches("tests/effect/golden/quad_streak.txt", text.str()));
}

}  // namespace
