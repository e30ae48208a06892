// Attachments: the glasses block in both byte orders and its refusals,
// glasses and overlays drawn with the portrait and taken off again.
#include <string>

#include "facedraw_fixture.h"
#include "portrait/face_attach.h"
#include "portrait/face_memory.h"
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
