// Attachments: the glasses block in both byte orders and its refusals,
// glasses and overlays drawn with the portrait and taken off again.
#include <cstring>
#include <memory>
#include <string>

#include "facedraw_fixture.h"
#include "portrait/face_attach.h"
#include "portrait/face_memory.h"
#include "portrait/face_runtime.h"
#include "tools/face_slgm_writer.h"

namespace {

FaceSlgmDesc Glasses()
{
    FaceSlgmDesc d;
    for (s32 c = 0; c < 3; ++c) {
        FaceCurve& k = d.aCurve[static_cast<size_t>(c)];
        k.nPointCount = 4 + c;
        for (s32 i = 0; i < k.nPointCount; ++i) {
            k.afPoint[i][0] = 0.3f + 0.05f * static_cast<f32>(i) + 0.01f * static_cast<f32>(c);
            k.afPoint[i][1] = 0.55f + 0.0125f * static_cast<f32>(i % 2);
        }
    }
    return d;
}

TEST_F(FaceDrawTest, SlgmBlockInBothByteOrders)
{
    FaceSlgmDesc d = Glasses();
    for (bool bBig : {false, true}) {
        d.bBigEndian = bBig;
        const std::vector<u8> block = WriteFaceSlgm(d);
        ASSERT_EQ(FACE_SLGM_SIZE, block.size());
        FaceCurve a[3] = {};
        ASSERT_EQ(1, FaceReadSlgm(block.data(), block.size(), a)) << bBig;
        for (s32 c = 0; c < 3; ++c) {
            EXPECT_EQ(0, std::memcmp(&d.aCurve[static_cast<size_t>(c)], &a[c], sizeof(FaceCurve))) << bBig << c;
        }
    }
    // Refusals, all with error 2 and nothing copied: a block cut short, a
    // wrong magic, a curve counting past its 32 points.
    d.bBigEndian = false;
    std::vector<u8> block = WriteFaceSlgm(d);
    std::vector<u8> bad = block;
    bad[0] = 'X';
    std::vector<u8> many = block;
    many[288] = 33;
    struct Case {
        const std::vector<u8>* pBytes;
        size_t uSize;
    };
    for (const Case& c : {Case{&block, FACE_SLGM_SIZE - 1}, Case{&block, 4}, Case{&bad, FACE_SLGM_SIZE},
                          Case{&many, FACE_SLGM_SIZE}}) {
        FaceCurve a[3] = {};
        a[0].nPointCount = 7;
        FaceGetLastError();
        EXPECT_EQ(0, FaceReadSlgm(c.pBytes->data(), c.uSize, a)) << c.uSize;
        EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());
        EXPECT_EQ(7, a[0].nPointCount);
        EXPECT_EQ(nullptr, FaceCreateGlasses(c.pBytes->data(), c.uSize));
        EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());
    }
}

TEST_F(FaceDrawTest, GlassesDrawnLastAndTakenOff)
{
    Make(false, false);
    const std::vector<u8> block = WriteFaceSlgm(Glasses());
    FaceGlasses* g = FaceCreateGlasses(block.data(), block.size());
    ASSERT_NE(nullptr, g);
    const std::string outline = "2\n0.3 0.5 0.1\n0.4 0.5 0.2\n0.5 0.5 0.3\n0.6 0.5 0.4\n0.7 0.5 0.5\n";
    ASSERT_EQ(1, FaceReadGlassesOutline(g, outline.data(), outline.size()));
    EXPECT_EQ(3, g->nOutlineCount);
    EXPECT_EQ(0.3f, g->aafOutline[0][0][2]) << "the first block is stored in reverse";
    EXPECT_EQ(0.4f, g->aafOutline[1][0][2]) << "the second in file order";
    EXPECT_EQ(0.0f, g->aafOutline[1][2][2]) << "the text ends before the last line";

    FaceSetGlassesTexture(g, 1, &m_aTexture[0]);
    FaceSetGlassesTexture(g, 2, &m_aTexture[1]);
    FaceSetGlassesTextureB(g, 2, &m_aTexture[2]);
    FaceGetLastError();
    FaceSetGlassesTexture(g, 4, &m_aTexture[3]);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(&m_aTexture[2], g->apWord[5]);

    const FaceGlassesPlacement pl = {{0.5f, 0.55f}, {0.5f, 0.5f}, {0.0f, 0.0f, 10.0f}, 0.1f};
    FaceAttachGlasses(p, g, &pl);
    EXPECT_EQ(g, FaceGetGlasses(p));
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 128, 128));
    std::vector<Call> calls = Calls();
    ASSERT_EQ(26u, calls.size()) << "the portrait's 20 pieces, then the glasses";
    // Lenses (16 × 8 cells), both sides' edges, the frame strip (7 × 1).
    const u32 prims[6] = {256, 10, 32, 10, 32, 14};
    for (s32 i = 0; i < 6; ++i) {
        EXPECT_EQ(prims[i], calls[20 + static_cast<size_t>(i)].uPrimitives) << i;
    }
    EXPECT_EQ(Serial(1), calls[20].uTexture);
    EXPECT_EQ(Serial(0), calls[25].uTexture);
    EXPECT_EQ(0, std::memcmp(&calls[19].world, &calls[20].world, sizeof(plat::Matrix4))) << "lenses on the head";
    EXPECT_NE(0, std::memcmp(&calls[20].world, &calls[21].world, sizeof(plat::Matrix4))) << "the frame turned";

    // Skip bit 0x200 and detaching both leave them out.
    p->nSkipMask = 0x200;
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 128, 128));
    EXPECT_EQ(26u + 20u, Calls().size());
    p->nSkipMask = 0;
    FaceAttachGlasses(p, nullptr, nullptr);
    EXPECT_EQ(nullptr, FaceGetGlasses(p));
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 128, 128));
    EXPECT_EQ(26u + 40u, Calls().size());
    FaceFreeGlasses(g);
}

TEST_F(FaceDrawTest, OverlaysDrawAfterTheLipsAndLast)
{
    Make(false, false);
    const std::string points = "3\n0 0\n1 0\n0.5 1\n";
    std::vector<u8> map(512 * 512, 128);
    FaceColourOverlay* c = FaceCreateColourOverlay(points.data(), points.size(), map.data(), map.size());
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(3, c->nPointCount);
    FaceGetLastError();
    EXPECT_EQ(nullptr, FaceCreateColourOverlay(points.data(), points.size(), map.data(), map.size() - 1));
    EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());
    FaceSetColourOverlayTexture(c, 4, &m_aTexture[0]);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetColourOverlayTexture(c, 0, &m_aTexture[9]);

    FaceMapOverlay* m = FaceCreateMapOverlay(points.data(), points.size());
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(1, FaceSetMapOverlayMap(m, 2, 4, 4, map.data(), 1.0f));
    EXPECT_EQ(0, FaceSetMapOverlayMap(m, 3, 4, 4, map.data(), 1.0f));
    FaceSetMapOverlayTexture(m, 0, &m_aTexture[12]);

    FaceAttachColourOverlay(p, c);
    FaceAttachMapOverlay(p, m);
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 128, 128));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(22u, calls.size());
    EXPECT_EQ(Serial(1), calls[12].uTexture) << "the lips";
    EXPECT_EQ(Serial(12), calls[13].uTexture) << "the map overlay right after them";
    EXPECT_EQ(Serial(9), calls[21].uTexture) << "the colour overlay last";
    EXPECT_FLOAT_EQ(1.0f, calls[21].world.m[0][0]);
    EXPECT_FLOAT_EQ(0.0f, calls[21].world.m[3][2]) << "overlay points are placed already";

    FaceDetachColourOverlay(p, c);
    FaceDetachMapOverlay(p, m);
    FaceDetachMapOverlay(p, m);
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 128, 128));
    EXPECT_EQ(22u + 20u, Calls().size());
    FaceFreeColourOverlay(c);
    FaceFreeMapOverlay(m);
}

// A colour overlay's ramp and parameters take effect when the parameters
// are set again; its two optional passes (slot 1 with the per-point
// colours before slot 0, slot 2 moved by the overlay's offset after it)
// come last, in that order.
TEST_F(FaceDrawTest, ColourOverlayParamsRecomputeAndOptionalPassesDraw)
{
    Make(false, false);
    const std::string points = "3\n0 0\n1 0\n0.5 1\n";
    const std::vector<u8> map(512 * 512, 128);
    FaceColourOverlay* c = FaceCreateColourOverlay(points.data(), points.size(), map.data(), map.size());
    ASSERT_NE(nullptr, c);
    FaceAttachColourOverlay(p, c);
    const s32 nGrid = (FaceGridColumns() + 1) * (FaceGridRows() + 1);

    // Every key the same colour: whatever a point's band and mix, the ramp
    // gives that colour.
    FaceRampKey aKeys[FACE_RAMP_KEYS];
    for (FaceRampKey& k : aKeys) {
        k = {{200, 100, 50}, {200, 100, 50}};
    }
    FaceSetColourOverlayRamp(c, aKeys);
    FaceSetColourOverlayParams(p, c, 1.0f, 1.1f, 0.0f, 0.0f);
    const std::vector<f32> flat(c->apPerPoint[2], c->apPerPoint[2] + nGrid);
    for (s32 k : {0, nGrid / 2, nGrid - 1}) {
        EXPECT_FLOAT_EQ(200.0f / 255.0f, c->pColours[4 * k]) << k;
        EXPECT_FLOAT_EQ(100.0f / 255.0f, c->pColours[4 * k + 1]) << k;
        EXPECT_FLOAT_EQ(50.0f / 255.0f, c->pColours[4 * k + 2]) << k;
    }
    // The third parameter scales the map into the depth: 2s × 128/255 − s
    // on top of the face's depth.
    FaceSetColourOverlayParams(p, c, 1.0f, 1.1f, 0.5f, 0.0f);
    for (s32 k : {0, nGrid / 2, nGrid - 1}) {
        EXPECT_NEAR(128.0f / 255.0f - 0.5f, c->apPerPoint[2][k] - flat[static_cast<size_t>(k)], 1e-6f) << k;
    }
    FaceGetLastError();
    FaceSetColourOverlayParams(p, nullptr, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());

    FaceSetColourOverlayTexture(c, 0, &m_aTexture[9]);
    FaceSetColourOverlayTexture(c, 1, &m_aTexture[10]);
    FaceSetColourOverlayTexture(c, 2, &m_aTexture[11]);
    FaceSetColourOverlayOffset(c, 0.25f, -0.5f);
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 128, 128));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(23u, calls.size()) << "the portrait's 20 pieces, then the overlay's three passes";
    EXPECT_EQ(Serial(10), calls[20].uTexture);
    EXPECT_EQ(Serial(9), calls[21].uTexture);
    EXPECT_EQ(Serial(11), calls[22].uTexture);
    EXPECT_FLOAT_EQ(0.0f, calls[21].world.m[3][0]);
    EXPECT_FLOAT_EQ(0.25f, calls[22].world.m[3][0]);
    EXPECT_FLOAT_EQ(-0.5f, calls[22].world.m[3][1]);
    FaceDetachColourOverlay(p, c);
    FaceFreeColourOverlay(c);
}

// The overlay frame from the face outline (curve 0, a closed Catmull-Rom
// curve): the diamond (0.5, 0.9), (0.8, 0.5), (0.5, 0.1), (0.2, 0.5) falls
// below h1 = 0.7 first at t = 0.60 of its first segment, x = 0.352 × 0.5 +
// 0.096 × 0.3 + 0.648 × 0.8 = 0.7232; it then crosses h2 = 0.3 on the right
// going down and both heights on the left going up. The frame's height is
// |h1 − h2| / 2 × the second parameter about their mean plus the fourth.
TEST(FaceFitOverlayTest, TheOutlineCrossingsFixTheFrame)
{
    auto p = std::make_unique<FaceInstance>();
    p->afShape[1] = 0.6f;
    p->afShape[3] = 0.8f;
    for (s32 i = 0; i < 5; ++i) {
        p->aCurve[3].afPoint[i][1] = 0.3f;
    }
    const f32 aafDiamond[4][2] = {{0.5f, 0.9f}, {0.8f, 0.5f}, {0.5f, 0.1f}, {0.2f, 0.5f}};
    p->aCurve[0].nPointCount = 4;
    std::memcpy(p->aCurve[0].afPoint, aafDiamond, sizeof(aafDiamond));
    const f32 afParam[4] = {1.0f, 1.1f, 0.0f, 0.05f};
    FaceOverlayFit fit = {};
    FaceFitOverlay(p.get(), afParam, &fit);
    EXPECT_NEAR(0.7f, fit.fH1, 1e-6f);
    EXPECT_NEAR(0.3f, fit.fH2, 1e-6f);
    EXPECT_NEAR(0.7232f, fit.afX[0], 1e-4f);
    EXPECT_GT(fit.afX[1], 0.5f);
    EXPECT_LT(fit.afX[2], 0.5f);
    EXPECT_LT(fit.afX[3], 0.5f);
    EXPECT_NEAR(0.55f - 0.22f, fit.afFrame[1], 1e-5f);
    EXPECT_NEAR(0.55f + 0.22f, fit.afFrame[3], 1e-5f);
    EXPECT_LE(fit.afFrame[0], fit.afX[3]);
    EXPECT_GE(fit.afFrame[2], fit.afX[0]);

    // Without an outline the four x values stay at the centre.
    p->aCurve[0].nPointCount = 0;
    FaceFitOverlay(p.get(), afParam, &fit);
    for (f32 x : fit.afX) {
        EXPECT_EQ(0.5f, x);
    }
}

TEST(FaceRampTest, BandAndMixPickTheKeys)
{
    FaceRampKey keys[FACE_RAMP_KEYS] = {};
    for (s32 k = 0; k < FACE_RAMP_KEYS; ++k) {
        keys[k] = {{k * 10, 0, 0}, {0, k * 20, 255}};
    }
    struct Case {
        f32 b, v, r, g, bl;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 80.0f, 0.0f, 0.0f},          // c = 7, u = 1: key 8
        {1.5f, 1.0f, 0.0f, 160.0f, 255.0f},
        {-1.0f, 1.0f, 0.0f, 0.0f, 255.0f},        // c = 0, u = 0: key 0
        {0.5f / 8.0f, 0.5f, 2.5f, 5.0f, 127.5f},  // half way between keys 0 and 1
    };
    for (const Case& c : cases) {
        f32 rgb[4];
        FaceRampColour(keys, c.b, c.v, rgb);
        EXPECT_NEAR(c.r / 255.0f, rgb[0], 1e-6) << c.b << " " << c.v;
        EXPECT_NEAR(c.g / 255.0f, rgb[1], 1e-6) << c.b << " " << c.v;
        EXPECT_NEAR(c.bl / 255.0f, rgb[2], 1e-6) << c.b << " " << c.v;
        EXPECT_EQ(1.0f, rgb[3]);
    }
}

}  // namespace
