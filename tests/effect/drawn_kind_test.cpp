// The sprite (type 3) and point-sprite (type 4) emitter kinds: layer count
// and strides, the quad and point writers, colour packing, measure against
// what creation carves, program requests and texture binding, stage lists,
// damaged records, and both kinds drawn inside an instance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <algorithm>
#include <memory>
#include <vector>

#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_generator.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_node.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/stage/bm3_draw_loop.h"
#include "effect/stage/bm3_stage_layer.h"
#include "platform/image_file.h"
#include "create_fixture.h"
#include "effect_test_kit.h"
#include "runtime_fixture.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"

namespace {

// A file whose root holds one node of the given description.
struct OneNode {
    explicit OneNode(const Bm3FileDesc& desc) : image(WriteBm3File(desc, &layout)) { Open(); }
    void Open()
    {
        file.Attach(image.data(), image.size());
        bAccepted = file.Relocate();
        pNode = bAccepted ? file.GetNode(1) : nullptr;
    }
    Bm3FileLayout layout;
    std::vector<u8> image;
    CBm3File file;
    bool bAccepted = false;
    const Bm3FileNode* pNode = nullptr;
};

Bm3FileDesc WithNode(u32 uType, const std::function<void(Bm3NodeDesc&)>& fill)
{
    Bm3FileDesc d;
    fill(d.root.AddChild(uType));
    return d;
}

Bm3AffectorIterator IterOf(const OneNode& n)
{
    return Bm3AffectorIterator{&n.file, n.pNode, n.pNode->uChildCount, 0, 0};
}

// Lists built the way a create builds them.
struct Lists {
    u32 auCount[3] = {};
    std::vector<Bm3StageFunc> arrays[3];
    Bm3StageList lists[3] = {};
    Bm3StageList* apLists[3] = {};
    Lists(const Bm3EmitterKind& kind, const OneNode& n)
    {
        const Bm3AffectorIterator it = IterOf(n);
        kind.pfnStageCounts(auCount, &it, n.pNode);
        for (u32 ph = 0; ph < 3; ++ph) {
            arrays[ph].assign(auCount[ph], nullptr);
            if (auCount[ph] > 0) {
                Bm3InitStageList(&lists[ph], arrays[ph].data(), auCount[ph]);
                apLists[ph] = &lists[ph];
            }
        }
        kind.pfnStageFill(apLists, &it, n.pNode);
    }
};

TEST(DrawnKinds, SpriteLayerCountAndStride)
{
    struct Case {
        const char* pszName1;
        const char* pszName2;
        u32 uFlag;
        u32 uStride;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, 16}, {"a", nullptr, 0, 40}, {"a", "b", 0, 40}, {"a", "b", 1, 64},
        {"a", nullptr, 1, 16},     // second flag without a second name: no layer at all
        {"a", "", 1, 16},          {"", "b", 1, 16},     {nullptr, "b", 0, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.pszName1 ? k.pszName1 : "-") + "/" + (k.pszName2 ? k.pszName2 : "-"));
        OneNode n(WithNode(BM3_NODE_SPRITE, [&](Bm3NodeDesc& s) {
            if (k.pszName1) s.SetName(BM3_SPRITE_NAME_1, k.pszName1);
            if (k.pszName2) s.SetName(BM3_SPRITE_NAME_2, k.pszName2);
            s.SetU32(BM3_SPRITE_LAYER2_FLAG, k.uFlag);
        }));
        ASSERT_TRUE(n.bAccepted);
        EXPECT_EQ(Bm3SpriteStride(&n.file, n.pNode), k.uStride);
        Building b(&n.file);
        Bm3EmitterKindData data{};
        ASSERT_TRUE(Bm3SpriteInit(&b.c, n.pNode, &data, 4));
        EXPECT_EQ(data.render.vertexStride, k.uStride);
        EXPECT_EQ(data.render.verticesPerParticle, 6u);
        EXPECT_EQ(Bm3SpriteVertexBytes(n.pNode, &data, 1, 3), 6 * k.uStride * 3);
    }
}

// A draw context over an identity camera: right (1, 0, 0), up (0, 1, 0).
struct QuadSetup {
    Bm3DrawContext target{};
    Bm3StageDrawContext c{};
    f32 afParentScale[3] = {1.0f, 1.0f, 1.0f};
    QuadSetup()
    {
        for (u32 i = 0; i < 4; ++i) target.afInverseView[i * 5] = 1.0f;
        c.pTarget = &target;
        c.pfParentScale = afParentScale;
        const f32 P[3] = {10.0f, 20.0f, 30.0f};
        std::memcpy(c.afPosition, P, sizeof(P));
        // The particle's own factors (size) and the inherited scale.
        c.afSize[0] = 2.0f;
        c.afSize[1] = 3.0f;
        c.afScale[0] = c.afScale[1] = c.afScale[2] = 1.0f;
        c.aafColor[0][0] = 1.0f;
        c.aafColor[0][1] = 0.5f;
        c.aafColor[0][2] = 0.0f;
        c.fAlpha = 0.25f;
    }
};

void ExpectVertex(const u8* v, f32 x, f32 y, f32 z)
{
    EXPECT_NEAR(At<f32>(v, 0), x, 1e-5f);
    EXPECT_NEAR(At<f32>(v, 4), y, 1e-5f);
    EXPECT_NEAR(At<f32>(v, 8), z, 1e-5f);
}

TEST(DrawnKinds, QuadWriterCornersOrderColourAndUv)
{
    QuadSetup q;
    Bm3LayerState& L = q.c.aLayers[0];
    const f32 m[6] = {0.1f, 0.2f, 0.5f, 0.0f, 0.0f, 0.25f};    // O, A, B
    std::memcpy(L.afUvMatrix, m, sizeof(m));
    const f32 layerColor[4] = {0.3f, 0.4f, 0.5f, 0.6f};
    std::memcpy(q.c.aafLayerColor[0], layerColor, sizeof(layerColor));
    // c0 = P - R' + U', c1 = P - R' - U', c2 = P + R' - U', c3 = P + R' + U'.
    const f32 corners[4][3] = {{8, 23, 30}, {8, 17, 30}, {12, 17, 30}, {12, 23, 30}};
    const f32 uvs[4][2] = {{0.1f, 0.2f}, {0.1f, 0.45f}, {0.6f, 0.45f}, {0.6f, 0.2f}};
    const u32 order[6] = {0, 1, 2, 3, 0, 2};
    // One layer packed tight, and in a vertex wider than it needs (the
    // bytes past the layer left as they were).
    for (u32 uStride : {40u, 48u}) {
        SCOPED_TRACE(uStride);
        std::vector<u8> out(6 * uStride + 8, 0xEE);
        u8* pEnd = Bm3SpriteWriteTris(&q.c, out.data(), uStride);
        EXPECT_EQ(pEnd, out.data() + 6 * uStride);
        EXPECT_EQ(out[6 * uStride], 0xEE);
        for (u32 i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const u8* v = out.data() + i * uStride;
            ExpectVertex(v, corners[order[i]][0], corners[order[i]][1], corners[order[i]][2]);
            EXPECT_EQ(At<u32>(v, 12), 0x3F007FFFu);
            EXPECT_NEAR(At<f32>(v, 16), uvs[order[i]][0], 1e-6f);
            EXPECT_NEAR(At<f32>(v, 20), uvs[order[i]][1], 1e-6f);
            for (u32 k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(At<f32>(v, 24 + 4 * k), layerColor[k]) << k;
            }
            for (u32 b = 40; b < uStride; ++b) {
                EXPECT_EQ(v[b], 0xEE) << b;
            }
        }
    }
}

TEST(DrawnKinds, QuadWriterRollAndInheritedScale)
{
    QuadSetup q;
    q.c.afRotation[2] = static_cast<f32>(M_PI / 2);
    std::vector<u8> out(6 * 16);
    Bm3SpriteWriteTris(&q.c, out.data(), 16);
    // A quarter turn puts the right edge on the camera's up axis:
    // c3 - c0 = 2 R' = 2 w U.
    const f32 dx = At<f32>(out.data() + 48, 0) - At<f32>(out.data(), 0);
    const f32 dy = At<f32>(out.data() + 48, 4) - At<f32>(out.data(), 4);
    EXPECT_NEAR(dx, 0.0f, 1e-5f);
    EXPECT_NEAR(dy, 4.0f, 1e-5f);
    // Below 1e-6 the roll is taken as none; the inherited scale multiplies.
    q.c.afRotation[2] = 5e-7f;
    q.c.afScale[0] = 2.0f;
    Bm3SpriteWriteTris(&q.c, out.data(), 16);
    ExpectVertex(out.data(), 10.0f - 4.0f, 23.0f, 30.0f);
}

TEST(DrawnKinds, ColourPackingSaturatesEachChannel)
{
    EXPECT_EQ(Bm3PackColor(1.0f, 0.5f, 0.0f, 0.25f), 0x3F007FFFu);
    // Out of range: each byte stays in its own place.
    EXPECT_EQ(Bm3PackColor(1.5f, -0.5f, 0.0f, 0.0f), 0x000000FFu);
    EXPECT_EQ(Bm3PackColor(0.0f, 2.0f, NAN, 1.0f), 0xFF00FF00u);
    EXPECT_EQ(Bm3PackColor(INFINITY, -INFINITY, -0.0f, 0.999f), 0xFE0000FFu);
}

TEST(DrawnKinds, PointWriterPacksAndSizesByParentScale)
{
    QuadSetup q;
    q.afParentScale[0] = 2.0f;
    q.c.afSize[0] = 3.0f;
    q.c.afSize[1] = 100.0f;
    std::vector<u8> out(32, 0xEE);
    EXPECT_EQ(Bm3PointSpriteWriteVertex(&q.c, out.data(), 24), out.data() + 24);
    ExpectVertex(out.data(), 10.0f, 20.0f, 30.0f);
    EXPECT_EQ(At<u32>(out.data(), 12), 0x3F007FFFu);
    EXPECT_FLOAT_EQ(At<f32>(out.data(), 16), 6.0f);
    EXPECT_FLOAT_EQ(At<f32>(out.data(), 20), 6.0f);
    EXPECT_EQ(out[24], 0xEE);
}

TEST(DrawnKinds, MeasureMatchesWhatCreationCarves)
{
    for (u32 uType : {u32{BM3_NODE_SPRITE}, u32{BM3_NODE_POINT}}) {
        for (u8 uSort : {0, 1}) {
            for (u8 uDeferred : {0, 1}) {
                SCOPED_TRACE(uType * 100 + uSort * 10 + uDeferred);
                const bool bSprite = uType == BM3_NODE_SPRITE;
                OneNode n(WithNode(uType, [&](Bm3NodeDesc& s) {
                    s.SetName(64, "spark");
                    s.SetU8(bSprite ? BM3_SPRITE_SORT : BM3_POINT_DEPTH_SORT, uSort);
                }));
                const Bm3EmitterKind& kind = bSprite ? Bm3SpriteKind() : Bm3PointSpriteKind();
                Building b(&n.file);
                b.c.bDeferredDraw = uDeferred;
                const u32 nParticles = 4;
                const u64 uExtra = kind.pfnMeasure(&b.c, n.pNode, 1, nParticles);
                EXPECT_EQ(b.c.uMeasuredEmitters, 1u);
                EXPECT_EQ(b.c.uVertexBytes, bSprite ? 40u * 6 * nParticles : 24u * nParticles);
                EXPECT_EQ(b.c.uDrawCountA, uDeferred != 0 ? nParticles : 1u);
                EXPECT_EQ(uExtra, uSort != 0 ? 8u * nParticles : 0u);
                // Creation over areas of exactly the measured sizes takes all of them.
                b.Areas(uExtra, b.c.uRenderExtra);
                Bm3EmitterState s{};
                s.particleTotal = nParticles;
                ASSERT_TRUE(kind.pfnInit(&b.c, n.pNode, &s.kindData, nParticles));
                ASSERT_TRUE(kind.pfnInitSecond(&b.c, n.pNode, &s));
                EXPECT_EQ(b.c.auBytesLeft[BM3_AREA_NODE], 0u);
                EXPECT_EQ(b.c.auBytesLeft[BM3_AREA_RENDER], 0u);
                EXPECT_EQ(s.depthKeys != nullptr, uSort != 0);
                EXPECT_EQ(s.sortedIndices != nullptr, uSort != 0);
            }
        }
    }
}

TEST(DrawnKinds, ShortAreasLinkNothingAndFail)
{
    for (u32 uType : {u32{BM3_NODE_SPRITE}, u32{BM3_NODE_POINT}}) {
        SCOPED_TRACE(uType);
        const bool bSprite = uType == BM3_NODE_SPRITE;
        OneNode n(WithNode(uType, [&](Bm3NodeDesc& s) { s.SetU8(bSprite ? BM3_SPRITE_SORT : BM3_POINT_DEPTH_SORT, 1); }));
        const Bm3EmitterKind& kind = bSprite ? Bm3SpriteKind() : Bm3PointSpriteKind();
        Building b(&n.file);
        // Room for the link but not its descriptor.
        b.Areas(16, Bm3ProgramRequestBytes() - 1);
        Bm3EmitterState s{};
        s.particleTotal = 4;
        EXPECT_FALSE(kind.pfnInit(&b.c, n.pNode, &s.kindData, 4));
        EXPECT_EQ(b.First(), nullptr);
        EXPECT_EQ(b.c.auBytesLeft[BM3_AREA_RENDER], Bm3ProgramRequestBytes() - 1);
        // Sort arrays that do not fit fail and leave no half pair.
        EXPECT_FALSE(kind.pfnInitSecond(&b.c, n.pNode, &s));
        EXPECT_EQ(s.depthKeys, nullptr);
        EXPECT_EQ(s.sortedIndices, nullptr);
    }
}

TEST(DrawnKinds, ProgramRequestsAndTextureBinding)
{
    OneNode sprite(WithNode(BM3_NODE_SPRITE, [](Bm3NodeDesc& s) {
        s.SetName(BM3_SPRITE_NAME_1, "@spark");
        s.SetName(BM3_SPRITE_NAME_2, "nothere");
        s.SetU32(BM3_SPRITE_LAYER2_FLAG, 1);
        s.SetU32(BM3_SPRITE_SAMPLER_1A, 11);
        s.SetU32(BM3_SPRITE_SAMPLER_1B, 12);
        s.SetU32(BM3_SPRITE_SAMPLER_2A, 21);
        s.SetU32(BM3_SPRITE_SAMPLER_2B, 22);
        s.SetU32(BM3_SPRITE_BLEND, 3);
        s.SetU8(225, 1);
        s.SetU32(1688, 4);
    }));
    Building b(&sprite.file, {"glow", "spark", "zeta"});
    // Something already on the list: the sprite's request goes in front of it.
    Bm3ReferenceEntry other{{nullptr, nullptr}, BM3_RES_VERTEX_BUFFER, nullptr, 0};
    Bm3ListAppend(&b.work->resourceList, &other.link);
    Bm3EmitterKindData data{};
    ASSERT_TRUE(Bm3SpriteInit(&b.c, sprite.pNode, &data, 1));
    ASSERT_EQ(b.First()->iKind, BM3_RES_PROGRAM);
    EXPECT_EQ(b.First()->pRecord, data.render.drawResource);
    EXPECT_EQ(data.render.drawResource->uKind, 1u);
    EXPECT_EQ(data.render.drawResource->pNode, sprite.pNode);
    EXPECT_EQ(data.render.blendMode, 3u);
    EXPECT_EQ(data.render.drawWord2, 4u);
    EXPECT_EQ(data.render.sixVertexForm, 1u);
    const Bm3TextureBinding& t0 = data.render.texture0;
    EXPECT_STREQ(t0.pszName, "spark");
    EXPECT_EQ(t0.bSpecial, 1);
    ASSERT_NE(t0.pRecord, nullptr);
    EXPECT_STREQ(t0.pRecord->pszName, "spark");
    EXPECT_EQ(t0.uAddress, 11u);
    EXPECT_EQ(t0.uFilter, 12u);
    // A name not in the array gives no texture, never a neighbour's.
    EXPECT_STREQ(data.render.texture1.pszName, "nothere");
    EXPECT_EQ(data.render.texture1.pRecord, nullptr);
    EXPECT_EQ(data.render.texture1.uAddress, 21u);
    // The shader row of a textured point sprite, and of an untextured one.
    for (bool bTextured : {true, false}) {
        OneNode point(WithNode(BM3_NODE_POINT, [&](Bm3NodeDesc& s) {
            if (bTextured) s.SetName(BM3_POINT_TEXTURE_NAME, "glow");
            s.SetU32(BM3_POINT_TEXTURE_WORD, 9);
            s.SetU8(BM3_POINT_ALPHA_TEST, 1);
            s.SetU32(BM3_POINT_ALPHA_COMPARE, 3);
            s.SetU32(BM3_POINT_DEPTH_COMPARE, 0xFFFFFFFFu);
        }));
        Building pb(&point.file, {"glow", "spark"});
        Bm3ListAppend(&pb.work->resourceList, &other.link);
        Bm3EmitterKindData pd{};
        ASSERT_TRUE(Bm3PointSpriteInitRender(&pb.c, point.pNode, &pd, 1));
        ASSERT_EQ(pb.Last()->iKind, BM3_RES_PROGRAM);      // at the end of the list
        EXPECT_EQ(pb.Last()->pRecord, pd.render.drawResource);
        EXPECT_EQ(pd.render.drawResource->uKind, 2u);
        EXPECT_EQ(Bm3SelectRowIndex(*pd.render.drawResource), bTextured ? 2243 : 2241);
        EXPECT_EQ(pd.render.vertexStride, 24u);
        EXPECT_EQ(pd.render.verticesPerParticle, 1u);
        EXPECT_EQ(pd.render.sixVertexForm, 0u);
        EXPECT_EQ(pd.render.drawWord2, 3u);
        EXPECT_EQ(pd.render.drawByte2, 1);
        EXPECT_EQ(pd.render.drawWord1, 0xFFFFFFFFu);
        EXPECT_EQ(pd.render.texture0.pRecord != nullptr, bTextured);
        EXPECT_EQ(pd.render.texture0.uFilter, bTextured ? 9u : 0u);
        Bm3ListUnlink(&other.link);
    }
}

TEST(DrawnKinds, SpriteUvVariantsAndDrawOnlyStages)
{
    struct Case {
        u32 t, r, s;
        u32 uVariant;
    };
    const Case cases[] = {{1, 1, 1, 1}, {1, 0, 1, 2}, {0, 1, 1, 3}, {0, 0, 1, 4},
                          {1, 1, 0, 5}, {1, 0, 0, 6}, {0, 1, 0, 7}, {0, 0, 0, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uVariant);
        OneNode n(WithNode(BM3_NODE_SPRITE, [&](Bm3NodeDesc& s) {
            s.SetU32(BM3_SPRITE_SEL_UV_TRANS, k.t);
            s.SetU32(BM3_SPRITE_SEL_UV_ROT, k.r);
            s.SetU32(BM3_SPRITE_SEL_UV_SCALE, k.s);
            // Layer 2 reads its own selectors.
            s.SetU32(BM3_SPRITE_SEL_UV_SCALE + BM3_SPRITE_LAYER_STEP, 1);
        }));
        const Bm3AffectorIterator it = IterOf(n);
        EXPECT_EQ(Bm3SpriteUvApplyIndex(&it, n.pNode), k.uVariant);
        EXPECT_EQ(Bm3SpriteUvApplyIndex2(&it, n.pNode), 2u + 2u);
    }
    // Nothing selected: the draw list holds the two UV frames, then the
    // alpha inheritance (multiplying) and the premultiplication of blend 4.
    OneNode n(WithNode(BM3_NODE_SPRITE, [](Bm3NodeDesc& s) {
        s.SetF32(BM3_SPRITE_ALPHA_INHERIT, 0.5f);
        s.SetU32(BM3_SPRITE_ALPHA_INHERIT_MODE, 1);
        s.SetU32(BM3_SPRITE_BLEND, 4);
        s.AddChild(BM3_NODE_GRAVITY);       // disabled: a skip stage in every list
    }));
    Lists l(Bm3SpriteKind(), n);
    EXPECT_EQ(l.auCount[0], 1u);
    EXPECT_EQ(l.auCount[1], 1u);
    ASSERT_EQ(l.auCount[2], 5u);
    EXPECT_EQ(l.arrays[2][0], Bm3StageSkipMotionModule);
    EXPECT_EQ(l.arrays[2][3], Bm3StageApplyAlphaInheritMul);
    EXPECT_EQ(l.arrays[2][4], Bm3StageApplyColorPremul);
    const Bm3AffectorIterator it = IterOf(n);
    EXPECT_EQ(Bm3SpriteStageDataSize(&it, n.pNode), 0u);
}

TEST(DrawnKinds, PointSpriteInheritanceStages)
{
    struct Case {
        f32 fAlpha;
        s32 iMode;
        f32 fColor;
        s32 iBlend;
        std::vector<Bm3StageFunc> draw;
    };
    const Case cases[] = {
        {0.0f, 0, 0.0f, 0, {}},
        {5e-7f, 1, 0.0f, 1, {}},
        {-0.5f, 0, 0.0f, 0, {Bm3StageApplyAlphaInherit}},
        {0.5f, 1, 0.0f, 5, {Bm3StageApplyAlphaInheritMul, Bm3StageApplyColorPremul}},
        {0.0f, 0, 0.25f, 0, {Bm3StageApplyColorInherit}},
        {0.0f, 0, 0.25f, 4, {Bm3StageApplyColorInheritPremul}},
    };
    for (const Case& k : cases) {
        OneNode n(WithNode(BM3_NODE_POINT, [&](Bm3NodeDesc& s) {
            s.SetF32(BM3_POINT_ALPHA_INHERIT, k.fAlpha);
            s.SetU32(BM3_POINT_ALPHA_INHERIT_MODE, static_cast<u32>(k.iMode));
            s.SetF32(BM3_POINT_COLOR_INHERIT, k.fColor);
            s.SetU32(BM3_POINT_BLEND, static_cast<u32>(k.iBlend));
        }));
        Lists l(Bm3PointSpriteKind(), n);
        EXPECT_EQ(l.auCount[0], 0u);
        EXPECT_EQ(l.arrays[2], k.draw);
    }
}

TEST(DrawnKinds, UvFrameStageAndInheritStages)
{
    Bm3StageDrawContext c{};
    Bm3LayerState& L = c.aLayers[1];
    const f32 rect[4] = {0.125f, 0.125f, 0.125f, 0.125f};
    std::memcpy(L.afUvRect, rect, sizeof(rect));
    Bm3StageApplyUvMatrix(&c, 1, 0, nullptr);
    const f32 plain[6] = {0.125f, 0.125f, 0.125f, 0.0f, 0.0f, 0.125f};
    for (u32 i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(L.afUvMatrix[i], plain[i]);
    // The map samples the inverse: scale 2 about the pivot shows the texture
    // twice as large; a quarter turn about it turns the texture the other way.
    struct Case {
        f32 afRect[4];
        f32 afTrans[3];
        f32 afRot[3];
        f32 afScale[3];
        u32 uParts;
        f32 afExpect[6];
    } const cases[] = {
        {{0, 0, 1, 1}, {}, {}, {1, 1, 1}, 0, {0, 0, 1, 0, 0, 1}},
        {{0.25f, 0.5f, 0.25f, 0.25f}, {}, {}, {1, 1, 1}, 0, {0.25f, 0.5f, 0.25f, 0, 0, 0.25f}},
        {{0, 0, 1, 1}, {}, {}, {2, 2, 1}, BM3_UV_SCALE, {0.25f, 0.25f, 0.5f, 0, 0, 0.5f}},
        {{0, 0, 1, 1}, {}, {0, 0, 1.5707964f}, {1, 1, 1}, BM3_UV_ROT, {0, 1, 0, -1, 1, 0}},
        // A scale of 0 is used as it stands: the axis collapses onto the pivot.
        {{0, 0, 1, 1}, {}, {}, {0, 1, 1}, BM3_UV_SCALE, {0.5f, 0, 0, 0, 0, 1}},
        // Translation alone moves by whole texture widths, not cells.
        {{0.5f, 0, 0.5f, 0.5f}, {0.5f, 0, 0}, {}, {1, 1, 1}, BM3_UV_TRANS, {0, 0, 0.5f, 0, 0, 0.5f}},
        // With the pivot, a translation moves by cells.
        {{0.5f, 0, 0.5f, 0.5f}, {0.5f, 0, 0}, {}, {1, 1, 1}, BM3_UV_TRANS | BM3_UV_SCALE, {0.25f, 0, 0.5f, 0, 0, 0.5f}},
    };
    const f32 pivot[3] = {0.5f, 0.5f, 0.0f};
    for (const Case& k : cases) {
        std::memcpy(L.afUvRect, k.afRect, sizeof(k.afRect));
        std::memcpy(L.afUvTrans, k.afTrans, sizeof(k.afTrans));
        std::memcpy(L.afUvRot, k.afRot, sizeof(k.afRot));
        std::memcpy(L.afUvScale, k.afScale, sizeof(k.afScale));
        Bm3StageApplyUvMatrix(&c, 1, k.uParts, pivot);
        Bm3StageApplyUvMatrix4(&c, 1, k.uParts, pivot);
        const f32* m = L.afUvMatrix;
        for (u32 i = 0; i < 6; ++i) EXPECT_NEAR(m[i], k.afExpect[i], 1e-6f) << k.uParts << " value " << i;
        const f32 rows[16] = {m[2], m[3], 0, 0, m[4], m[5], 0, 0, 0, 0, 1, 0, m[0], m[1], 0, 1};
        for (u32 i = 0; i < 16; ++i) EXPECT_EQ(L.afUvMatrix4[i], rows[i]);
    }
    EXPECT_EQ(c.aLayers[0].afUvMatrix[2], 0.0f) << "layer 0 untouched";

    c.fAlpha = 0.5f;
    c.fAlphaScale = 0.5f;
    c.fAlphaBias = 0.25f;
    Bm3StageApplyAlphaInherit(&c);
    EXPECT_FLOAT_EQ(c.fAlpha, 0.5f);
    for (f32* p : c.aafColor) {
        p[0] = 1.0f;
        p[1] = 0.5f;
        p[2] = 0.0f;
    }
    const f32 inherit[5] = {0.5f, 0.0f, 0.25f, 0.5f, 1.0f};   // 1 - t, parent x t
    std::memcpy(c.afInheritColor, inherit, sizeof(inherit));
    // Premultiplied first, then blended: (c x alpha) x (1 - t) + parent x t.
    Bm3StageApplyColorInheritPremul(&c);
    EXPECT_FLOAT_EQ(c.aafColor[3][0], 0.25f);
    EXPECT_FLOAT_EQ(c.aafColor[3][1], 0.375f);
    EXPECT_FLOAT_EQ(c.aafColor[3][2], 0.5f);
}

TEST(DrawnKinds, DamagedNameSlotsReadNothingOutside)
{
    for (u32 uType : {u32{BM3_NODE_SPRITE}, u32{BM3_NODE_POINT}}) {
        SCOPED_TRACE(uType);
        OneNode n(WithNode(uType, [&](Bm3NodeDesc& s) {
            s.SetName(64, "spark");
            if (uType == BM3_NODE_SPRITE) {
                s.SetName(BM3_SPRITE_NAME_2, "glow");
                s.SetU32(BM3_SPRITE_LAYER2_FLAG, 1);
            }
        }));
        ASSERT_TRUE(n.bAccepted);
        // Point both name slots far past the string block.
        std::vector<u8> image = n.image;
        const u32 uNode = n.layout.nodeOffsets.at(1);
        for (u32 uSlot : {64u, 80u}) {
            const u64 uFar = 0x7FFFFFF0u;
            std::memcpy(image.data() + uNode + uSlot, &uFar, sizeof(uFar));
        }
        CBm3File file;
        file.Attach(image.data(), image.size());
        if (!file.Relocate()) {
            continue;       // refused by the reader
        }
        const Bm3FileNode* pNode = file.GetNode(1);
        Building b(&file, {"spark", "glow"});
        Bm3EmitterKindData data{};
        const Bm3EmitterKind& kind = uType == BM3_NODE_SPRITE ? Bm3SpriteKind() : Bm3PointSpriteKind();
        ASSERT_TRUE(kind.pfnInit(&b.c, pNode, &data, 1));
        EXPECT_EQ(data.render.texture0.pszName, nullptr);
        EXPECT_EQ(data.render.texture1.pszName, nullptr);
        EXPECT_EQ(data.render.vertexStride, uType == BM3_NODE_SPRITE ? 16u : 24u);
    }
}

// ---- Inside an instance ----

class DrawnKindInstance : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
    }

    // Plays a demo effect one step and draws it; the frame's draws.
    plat::FrameRecord PlayOnce(const char* pszName, const Bm3FileDesc& desc)
    {
        AddFile(pszName, desc);
        Bm3Instance* p = Create(pszName);
        EXPECT_NE(p, nullptr);
        if (p == nullptr) {
            return {};
        }
        Bm3UpdateInstance(p);
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        return Frame();
    }

    // A copy of the 40-byte sprite vertices the draw d read from the
    // instance's vertex buffers (the one the draw's stream names), or
    // nothing when none of them is the draw's.
    std::vector<u8> SpriteVertices(const plat::DrawRecord& d)
    {
        const u32 uBytes = d.uPrimitiveCount * 3 * 40;
        const Bm3EffectBinding& b = Bm3GetInstanceInternal(m_instances.back())->binding;
        if (b.pVertexRequest == nullptr) {
            return {};
        }
        auto* pRecord = static_cast<Bm3VertexBufferRecord*>(b.pVertexRequest->pRecord);
        if (pRecord->pBuffer == nullptr) {
            return {};
        }
        for (plat::VertexBuffer* pb : pRecord->pBuffer->apBuffers) {
            void* pData = nullptr;
            if (pb == nullptr || pb->GetSerial() != d.aStreams[0].uBuffer ||
                pb->Lock(d.aStreams[0].uOffset, uBytes, &pData, 0) != plat::RESULT_OK) {
                continue;
            }
            const u8* v = static_cast<const u8*>(pData);
            std::vector<u8> copy(v, v + uBytes);
            pb->Unlock();
            return copy;
        }
        return {};
    }
};

TEST_F(DrawnKindInstance, SpriteBurstDrawsOneTriangleList)
{
    Host().textures["spark"] = MakeTexture();
    const plat::FrameRecord f = PlayOnce("sprites", DemoActSpriteEffect());
    ASSERT_EQ(f.draws.size(), 1u);
    const plat::DrawRecord& d = f.draws[0];
    ASSERT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_LIST);
    EXPECT_EQ(d.uPrimitiveCount, DEMO_ACT_BURST * 2);
    EXPECT_EQ(d.aStreams[0].uStride, 40u);
    EXPECT_NE(d.auTextures[0], 0u);
    // The vertices written: scale 1, so the corners lie off the particle;
    // white, opaque; the 8 x 8 grid shows its first cell in the first unit.
    const std::vector<u8> bytes = SpriteVertices(d);
    ASSERT_EQ(bytes.size(), DEMO_ACT_BURST * 6 * 40u) << "no buffer holds the sprite vertices";
    const f32 uvs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {1, 1}};
    const u8* v = bytes.data();
    for (u32 i = 0; i < DEMO_ACT_BURST * 6; ++i, v += 40) {
        SCOPED_TRACE(i);
        const f32 fReach = std::fabs(At<f32>(v, 0)) + std::fabs(At<f32>(v, 4)) + std::fabs(At<f32>(v, 8));
        EXPECT_GT(fReach, 0.5f);
        // Fading from opaque white towards clear orange: at age ratio a the
        // alpha is 1 - a, green 1 - a / 2 and blue 1 - a.
        const u32 uColor = At<u32>(v, 12);
        const f32 a = 1.0f - static_cast<f32>(uColor >> 24) / 255.0f;
        EXPECT_GT(a, 0.0f);
        EXPECT_LT(a, 0.5f);
        EXPECT_EQ(uColor & 0xFFu, 255u);
        EXPECT_NEAR(static_cast<f32>((uColor >> 8) & 0xFFu), (1.0f - 0.5f * a) * 255.0f, 1.5f);
        EXPECT_NEAR(static_cast<f32>((uColor >> 16) & 0xFFu), (1.0f - a) * 255.0f, 1.5f);
        EXPECT_EQ(At<f32>(v, 16), uvs[i % 6][0] * 0.125f);
        EXPECT_EQ(At<f32>(v, 20), uvs[i % 6][1] * 0.125f);
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(At<f32>(v, 24 + 4 * k), 1.0f);
    }
}

// The demo burst over its life, one time unit a frame: every particle was
// born in the first step, so all share one age t; the alpha curve 1 -> 0
// and the colour curve white -> (1, 0.5, 0) over the 30-unit lifetime give
// alpha 1 - t/30, green 1 - t/60, blue 1 - t/30, and the 8 x 8 grid moves on
// one cell per unit, row by row.
TEST_F(DrawnKindInstance, DemoBurstFadesAndWalksItsGridFrameByFrame)
{
    Host().textures["spark"] = MakeTexture();
    AddFile("sprites", DemoActSpriteEffect());
    Bm3Instance* p = Create("sprites");
    ASSERT_NE(p, nullptr);
    const auto byteOf = [](f32 x) { return static_cast<f32>(x * 255.0f); };
    const f32 corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {1, 1}};
    for (u32 uFrame = 1; uFrame <= 12; ++uFrame) {
        SCOPED_TRACE(uFrame);
        Bm3UpdateInstance(p);
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        const plat::FrameRecord f = Frame();
        ASSERT_FALSE(f.draws.empty());
        const std::vector<u8> bytes = SpriteVertices(f.draws.back());
        ASSERT_EQ(bytes.size(), DEMO_ACT_BURST * 6 * 40u);
        const f32 t = static_cast<f32>(uFrame);
        const u32 uCell = uFrame - 1;
        const f32 u0 = static_cast<f32>(uCell % 8) * 0.125f;
        const f32 v0 = static_cast<f32>(uCell / 8) * 0.125f;
        const u8* v = bytes.data();
        for (u32 i = 0; i < DEMO_ACT_BURST * 6; ++i, v += 40) {
            SCOPED_TRACE(i);
            const u32 uColor = At<u32>(v, 12);
            EXPECT_EQ(uColor & 0xFFu, 255u);
            EXPECT_NEAR(static_cast<f32>((uColor >> 8) & 0xFFu), byteOf(1.0f - t / 60.0f), 1.0f);
            EXPECT_NEAR(static_cast<f32>((uColor >> 16) & 0xFFu), byteOf(1.0f - t / 30.0f), 1.0f);
            EXPECT_NEAR(static_cast<f32>(uColor >> 24), byteOf(1.0f - t / 30.0f), 1.0f);
            EXPECT_FLOAT_EQ(At<f32>(v, 16), u0 + corners[i % 6][0] * 0.125f);
            EXPECT_FLOAT_EQ(At<f32>(v, 20), v0 + corners[i % 6][1] * 0.125f);
        }
    }
}

// The sprites' and points' own draw steps against the draw lists they stand
// in for: for nodes of the modules the steps read directly (and a few whose
// list has to run), after each of three steps the plain loop's vertices,
// vertex fill and draw record are byte for byte those of the loop running
// the draw list and the writer, below the root and below a generator.
TEST_F(DrawnKindInstance, OwnDrawStepsWriteWhatTheirDrawListsWrite)
{
    Host().textures["spark"] = MakeTexture();
    // The first uCount floats of a module's parameter groups (base, range, ...).
    const auto params = [](Bm3NodeDesc& n, u32 uFirst, u32 uCount = 18) {
        for (u32 i = 0; i < uCount; ++i) {
            n.SetF32(uFirst + 4 * i, 0.25f + 0.125f * static_cast<f32>(i % 7));
        }
    };
    struct Case {
        u32 uType;
        const char* pszName;
        std::function<void(Bm3NodeDesc&)> edit;
        bool bOwnStep;
    };
    const Case cases[] = {
        {BM3_NODE_SPRITE, "the demo burst", [](Bm3NodeDesc&) {}, true},
        {BM3_NODE_SPRITE, "random rotation and scale",
         [&](Bm3NodeDesc& n) {
             n.SetU32(BM3_SPRITE_SEL_ROT, 1);
             n.SetU32(BM3_SPRITE_SEL_SCALE, 2);
             params(n, 708);
             params(n, 780);
         },
         true},
        {BM3_NODE_SPRITE, "rotation and scale with velocity and acceleration",
         [&](Bm3NodeDesc& n) {
             n.SetU32(BM3_SPRITE_SEL_ROT, 3);
             n.SetU32(BM3_SPRITE_SEL_SCALE, 4);
             params(n, 708);
             params(n, 780);
         },
         true},
        {BM3_NODE_SPRITE, "no scale, no rotation, alpha zero",
         [](Bm3NodeDesc& n) {
             n.SetU32(BM3_SPRITE_SEL_SCALE, 0);
             n.SetU32(BM3_SPRITE_SEL_ROT, 0);
             n.SetU32(BM3_SPRITE_SEL_ALPHA, 1);
         },
         true},
        {BM3_NODE_SPRITE, "alpha multiplied in, colour inherited and premultiplied",
         [](Bm3NodeDesc& n) {
             n.SetF32(BM3_SPRITE_ALPHA_INHERIT, 0.5f);
             n.SetU32(BM3_SPRITE_ALPHA_INHERIT_MODE, 1);
             n.SetF32(BM3_SPRITE_COLOR_INHERIT, 0.25f);
             n.SetU32(BM3_SPRITE_BLEND, 4);
         },
         true},
        {BM3_NODE_SPRITE, "alpha blended in, colour inherited",
         [](Bm3NodeDesc& n) {
             n.SetF32(BM3_SPRITE_ALPHA_INHERIT, 0.5f);
             n.SetF32(BM3_SPRITE_COLOR_INHERIT, 0.75f);
         },
         true},
        // Without a colour stage the corner colour is premultiplied again
        // for every particle: what the last one left goes on to the next.
        {BM3_NODE_SPRITE, "premultiplied without a colour stage",
         [](Bm3NodeDesc& n) {
             n.SetU32(BM3_SPRITE_SEL_COLOR, 0);
             n.SetU32(BM3_SPRITE_BLEND, 5);
         },
         true},
        {BM3_NODE_SPRITE, "two layers, a grid each",
         [](Bm3NodeDesc& n) {
             n.SetName(BM3_SPRITE_NAME_2, "spark");
             n.SetU32(BM3_SPRITE_LAYER2_FLAG, 1);
             n.SetU32(BM3_SPRITE_SEL_UV_ANIM + BM3_SPRITE_LAYER_STEP, 9);
         },
         true},
        {BM3_NODE_SPRITE, "no texture", [](Bm3NodeDesc& n) { n.SetName(BM3_SPRITE_NAME_1, ""); }, true},
        {BM3_NODE_SPRITE, "a UV flip", [](Bm3NodeDesc& n) { n.SetU32(BM3_SPRITE_SEL_UV_FLIP, 1); }, false},
        {BM3_NODE_SPRITE, "a UV translation", [](Bm3NodeDesc& n) { n.SetU32(BM3_SPRITE_SEL_UV_TRANS, 1); }, false},
        {BM3_NODE_POINT, "the demo points", [](Bm3NodeDesc&) {}, true},
        {BM3_NODE_POINT, "random sizes, inherited and premultiplied colour",
         [&](Bm3NodeDesc& n) {
             n.SetU32(BM3_POINT_SEL_SIZE, 2);
             params(n, 252, 6);
             n.SetF32(BM3_POINT_ALPHA_INHERIT, 0.5f);
             n.SetF32(BM3_POINT_COLOR_INHERIT, 0.25f);
             n.SetU32(BM3_POINT_BLEND, 4);
         },
         true},
        {BM3_NODE_POINT, "no size, alpha multiplied in",
         [](Bm3NodeDesc& n) {
             n.SetU32(BM3_POINT_SEL_SIZE, 0);
             n.SetF32(BM3_POINT_ALPHA_INHERIT, 0.75f);
             n.SetU32(BM3_POINT_ALPHA_INHERIT_MODE, 1);
         },
         true},
    };
    // A camera turned off the axes, so that every corner takes all three.
    const f32 afInverseView[16] = {0.8f, 0.6f, 0.0f, 0.0f, -0.48f, 0.64f, 0.6f, 0.0f,
                                   0.36f, -0.48f, 0.8f, 0.0f, 4.0f, 5.0f, 6.0f, 1.0f};
    struct Pass {
        std::vector<u8> vertices;
        std::vector<Bm3DrawRecord> records;
        Bm3DrawContext d{};
        f32 afView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Pass(u32 uBytes, const f32* pfInverseView) : vertices(uBytes, 0xAB), records(2)
        {
            d.pDrawCursor = records.data();
            d.pDrawEnd = records.data() + records.size();
            d.pVertexMemory = vertices.data();
            d.uVertexBytes = uBytes;
            d.uVertexFill = 8;
            d.pView = afView;
            d.afScale[0] = d.afScale[1] = d.afScale[2] = 1.0f;
            std::memcpy(d.afInverseView, pfInverseView, sizeof(d.afInverseView));
        }
    };
    for (bool bGenerator : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pszName) + (bGenerator ? ", below a generator" : ""));
            const bool bSprite = c.uType == BM3_NODE_SPRITE;
            Bm3FileDesc desc = bGenerator ? DemoActGeneratorEffect() : bSprite ? DemoActSpriteEffect()
                                                                               : DemoActPointEffect();
            if (bGenerator && !bSprite) {
                desc.root.children[0].children[0] = DemoActPointEffect().root.children[0];
            }
            Bm3NodeDesc& n = bGenerator ? desc.root.children[0].children[0] : desc.root.children[0];
            ASSERT_EQ(n.uType, c.uType);
            c.edit(n);
            const std::string sName = std::string(bGenerator ? "g " : "r ") + c.pszName;
            AddFile(sName, desc);
            Bm3Instance* p = Create(sName.c_str());
            ASSERT_NE(p, nullptr);
            for (u32 uStep = 0; uStep < 3; ++uStep) {
                SCOPED_TRACE(uStep);
                Bm3UpdateInstance(p);
                u32 uNodes = 0;
                const Bm3NodeList* pList = Bm3GetInstanceInternal(p)->binding.pWork->root.pNodes;
                if (bGenerator && pList != nullptr && pList->uCount > 0 &&
                    pList->pEntries[0].pNode->uType == BM3_NODE_GENERATOR) {
                    pList = static_cast<const Bm3GeneratorState*>(pList->pEntries[0].pState)->children;
                }
                for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
                    if (pList->pEntries[i].pNode->uType != c.uType) {
                        continue;
                    }
                    auto* s = static_cast<Bm3EmitterState*>(pList->pEntries[i].pState);
                    ++uNodes;
                    if (bSprite) {
                        EXPECT_EQ(s->runner, bGenerator ? Bm3DrawSpritesOnParticles : Bm3DrawSpritesOnRoot);
                        EXPECT_EQ(Bm3SpritesDrawWithoutList(s), c.bOwnStep);
                    } else {
                        EXPECT_EQ(s->runner, bGenerator ? Bm3DrawPointsOnParticles : Bm3DrawPointsOnRoot);
                        EXPECT_EQ(Bm3PointsDrawWithoutList(s), c.bOwnStep);
                    }
                    ASSERT_GT(s->drawnCount, 0u);
                    const Bm3DrawDesc& r = s->kindData.render;
                    const u32 uWritten = s->drawnCount * r.verticesPerParticle * r.vertexStride;
                    Pass own(8 + uWritten + 16, afInverseView), list(8 + uWritten + 16, afInverseView);
                    s->runner(&own.d, s);
                    (bGenerator ? Bm3DrawParticlesOnParticles : Bm3DrawParticlesOnRoot)(&list.d, s);
                    EXPECT_EQ(own.d.uVertexFill, 8 + uWritten);
                    EXPECT_EQ(own.d.uVertexFill, list.d.uVertexFill);
                    EXPECT_TRUE(own.vertices == list.vertices);
                    ASSERT_EQ(own.d.pDrawCursor - own.records.data(), 1);
                    ASSERT_EQ(list.d.pDrawCursor - list.records.data(), 1);
                    const Bm3DrawRecord& a = own.records[0];
                    const Bm3DrawRecord& b = list.records[0];
                    EXPECT_EQ(a.uKind, b.uKind);
                    EXPECT_EQ(a.uWord1, b.uWord1);
                    EXPECT_EQ(a.pObject, b.pObject);
                    EXPECT_EQ(a.uWord3, b.uWord3);
                    EXPECT_EQ(std::memcmp(&a.fDepth, &b.fDepth, sizeof(f32)), 0);
                    EXPECT_EQ(a.uVertexOffset, 8u);
                    EXPECT_EQ(a.uVertexOffset, b.uVertexOffset);
                    EXPECT_EQ(a.uVertexCount, b.uVertexCount);
                }
                EXPECT_EQ(uNodes, 1u);
            }
        }
    }
}

TEST_F(DrawnKindInstance, PointSpritesDrawAPointListOfTheLiveCount)
{
    const plat::FrameRecord f = PlayOnce("points", DemoActPointEffect());
    ASSERT_EQ(f.draws.size(), 1u);
    const plat::DrawRecord& d = f.draws[0];
    ASSERT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.ePrimitive, plat::PRIM_POINT_LIST);
    EXPECT_EQ(d.uPrimitiveCount, DEMO_ACT_BURST);
    EXPECT_EQ(d.aStreams[0].uStride, 24u);
    ASSERT_NE(d.pStates, nullptr);
    EXPECT_EQ(d.pStates->renderStates[plat::RS_POINT_SPRITE_ENABLE], 1u);
    EXPECT_EQ(d.pStates->renderStates[plat::RS_POINT_SCALE_ENABLE], 1u);
}

}  // namespace

// Every effect the demo's fights play builds, and draws in each of its first
// frames with every draw accepted by the device: a node refused for a
// selector out of its table, or a kind that cannot bind its texture, would
// leave a blow or a swing without its sparks.
TEST_F(DrawnKindInstance, EveryFightEffectOfTheDemoDrawsThroughItsStart)
{
    for (const auto& texture : DemoFxTextures()) {
        Host().textures[texture.first] = MakeTexture();
    }
    Host().models[DEMO_ACT_MODEL_NAME] = DemoActRockModel();
    AddFile(DEMO_ACT_SPRITE_FILE, DemoActSpriteEffect());
    for (const DemoFxEffect& e : DemoFightEffects()) {
        SCOPED_TRACE(e.uId);
        const std::string sName = "fight" + std::to_string(e.uId);
        AddFile(sName, e.file);
        Bm3Instance* p = Create(sName.c_str());
        ASSERT_NE(p, nullptr);
        // Every emitter under the root took its kind (an inert one keeps no node).
        const Bm3Root& root = Bm3GetInstanceInternal(p)->binding.pWork->root;
        ASSERT_NE(root.pNodes, nullptr);
        for (u32 i = 0; i < root.pNodes->uCount; ++i) {
            const Bm3NodeEntry& entry = root.pNodes->pEntries[i];
            const u32 uType = entry.pNode != nullptr ? entry.pNode->uType : BM3_NODE_GENERATOR;
            if (uType == BM3_NODE_QUAD || uType == BM3_NODE_SPRITE || uType == BM3_NODE_POINT ||
                uType == BM3_NODE_MESH || uType == BM3_NODE_STRIP) {
                const auto* pState = static_cast<const Bm3EmitterState*>(entry.pState);
                EXPECT_TRUE(pState != nullptr && pState->node != nullptr) << "root node " << i << " (type " << uType
                                                                          << ") is inert";
            }
        }
        for (u32 uFrame = 0; uFrame < 8; ++uFrame) {
            ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);
            Bm3UpdateInstance(p);
            Bm3BeginFrame();
            Bm3DrawInstance(p);
            Bm3EndFrame();
            const plat::FrameRecord f = Frame();
            EXPECT_FALSE(f.draws.empty()) << "frame " << uFrame << " drew nothing";
            for (const plat::DrawRecord& d : f.draws) {
                EXPECT_TRUE(d.Ok()) << "frame " << uFrame << ": " << d.pszError;
            }
        }
    }
}

// The premultiplied blends take a texel's colour as it stands: a glow
// (mode 4, one and one) or a scorch (mode 5, zero and one minus the source
// colour) drawn with a white texture whose clear texels are still white
// would add or darken its whole quad, a flat rectangle on the screen.
// Every sprite of the fight effects that blends so names a texture of the
// pack whose every texel's colour is at most its alpha, and that texture
// has clear texels (it is not a plain square).
TEST(DemoFightEffects, PremultipliedBlendsDrawPremultipliedTextures)
{
    std::map<std::string, plat::DecodedImage> images;
    for (const auto& [sName, bytes] : DemoFxTextures()) {
        plat::DecodedImage image;
        ASSERT_EQ(plat::DecodeImageFile(bytes.data(), bytes.size(), &image), plat::RESULT_OK) << sName;
        images[sName] = std::move(image);
    }
    u32 uPremultipliedSprites = 0;
    std::function<void(const Bm3NodeDesc&)> walk = [&](const Bm3NodeDesc& n) {
        for (const Bm3NodeDesc& c : n.children) {
            walk(c);
        }
        if (n.uType != BM3_NODE_SPRITE) {
            return;
        }
        u32 uBlend = 0;
        for (const auto& [uOffset, bytes] : n.pokes) {
            if (uOffset == BM3_SPRITE_BLEND && bytes.size() == 4) {
                std::memcpy(&uBlend, bytes.data(), 4);
            }
        }
        if (uBlend != 4 && uBlend != 5) {
            return;
        }
        ++uPremultipliedSprites;
        std::string sTexture;
        for (const auto& [uSlot, sName] : n.names) {
            if (uSlot == BM3_SPRITE_NAME_1) {
                sTexture = sName;
            }
        }
        SCOPED_TRACE(sTexture);
        const auto it = images.find(sTexture);
        ASSERT_NE(it, images.end()) << "not a texture of the pack";
        const plat::ImageLevel& level = it->second.levels.at(0);
        ASSERT_EQ(it->second.info.eFormat, plat::FMT_A8R8G8B8);
        u32 uClear = 0, uOver = 0;
        for (u32 y = 0; y < level.uHeight; ++y) {
            for (u32 x = 0; x < level.uWidth; ++x) {
                const u8* p = &level.bytes[y * level.uPitch + x * 4];
                uClear += p[3] == 0 ? 1 : 0;
                uOver += std::max({p[0], p[1], p[2]}) > p[3] ? 1 : 0;
            }
        }
        EXPECT_GT(uClear, 0u);
        EXPECT_EQ(uOver, 0u) << "texels brighter than their alpha";
    };
    for (const DemoFxEffect& e : DemoFightEffects()) {
        SCOPED_TRACE(e.uId);
        walk(e.file.root);
    }
    // The hits' glows and the scorches of a hit and a fall.
    EXPECT_GE(uPremultipliedSprites, 4u);
}

namespace {

// Two layers in a vertex wider than they need: each layer's UV and tint in
// its place, every vertex the same for its corner, and the bytes past the
// layers left as they were.
TEST(DrawnKinds, QuadWriterTwoLayersInAWideVertex)
{
    QuadSetup q;
    const f32 m0[6] = {0.1f, 0.2f, 0.5f, 0.0f, 0.0f, 0.25f};
    const f32 m1[6] = {0.0f, 0.5f, 0.25f, 0.0f, 0.0f, -0.5f};
    std::memcpy(q.c.aLayers[0].afUvMatrix, m0, sizeof(m0));
    std::memcpy(q.c.aLayers[1].afUvMatrix, m1, sizeof(m1));
    const f32 tint0[4] = {0.3f, 0.4f, 0.5f, 0.6f};
    const f32 tint1[4] = {0.7f, 0.8f, 0.9f, 1.0f};
    std::memcpy(q.c.aafLayerColor[0], tint0, sizeof(tint0));
    std::memcpy(q.c.aafLayerColor[1], tint1, sizeof(tint1));
    constexpr u32 STRIDE = 72;
    std::vector<u8> out(6 * STRIDE, 0xEE);
    EXPECT_EQ(Bm3SpriteWriteTris(&q.c, out.data(), STRIDE), out.data() + 6 * STRIDE);
    const f32 uv1[4][2] = {{0.0f, 0.5f}, {0.0f, 0.0f}, {0.25f, 0.0f}, {0.25f, 0.5f}};
    const u32 order[6] = {0, 1, 2, 3, 0, 2};
    for (u32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const u8* v = out.data() + i * STRIDE;
        EXPECT_FLOAT_EQ(At<f32>(v, 24), 0.3f);
        EXPECT_FLOAT_EQ(At<f32>(v, 36), 0.6f);
        EXPECT_NEAR(At<f32>(v, 40), uv1[order[i]][0], 1e-6f);
        EXPECT_NEAR(At<f32>(v, 44), uv1[order[i]][1], 1e-6f);
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(At<f32>(v, 48 + 4 * k), tint1[k]) << k;
        }
        for (u32 b = 64; b < STRIDE; ++b) {
            EXPECT_EQ(v[b], 0xEE) << b;
        }
        // The repeated corners are byte for byte the first ones.
        if (i >= 4) {
            EXPECT_EQ(std::memcmp(v, out.data() + order[i] * STRIDE, 64), 0);
        }
    }
}

}  // namespace
