// The feature drawers: where each places its vertices, the alpha it draws
// with, and what it does without a texture.
#include <cmath>
#include <functional>

#include "facedraw_fixture.h"
#include "portrait/face_ease.h"
#include "portrait/face_features.h"
#include "portrait/face_layers.h"

namespace {

// Checks the drawers of the single face features by their effects: each test makes a portrait,
// calls a drawer, then reads back the mesh vertices, the recorded draws and the portrait's drawn
// flags. Portrait coordinates run from 0 to 1 and reach the mesh as 4 × value − 2, so 0.5 lands at
// 0, and the expected positions are written in that form. Nearly every test calls Plain() first,
// so that no pose mixes into the positions. The draws of one test pile up in a single frame, so
// the order of the calls decides which index belongs to which draw.
class FaceFeaturesTest : public FaceDrawTest {
protected:
    // The world matrix as no transform, so vertices and matrices read plainly.
    void Plain() { FaceSetWorldPose(0, 0, 0, 0, 0, 0, 0, 0, FACE_DEPTH_SHIFT); }
    FaceTexture* Tex(s32 k) { return &m_aTexture[static_cast<size_t>(k)]; }
    // The index counts the draws since the test began, so a drawer call added in the middle shifts
    // the later indices. The alpha is the top byte, hence the shifts by 24 in the tests.
    u32 Tint(size_t i) { return Draws().at(i).TextureStageState(1, plat::TSS_CONSTANT); }
    // The small portrait's right eye: upper line y 0.56, lower 0.5, x
    // 0.55 + 0.025 j for columns j = 0..4.
    static f32 EyeX(s32 j) { return 0.55f + 0.025f * static_cast<f32>(j); }
};

TEST_F(FaceFeaturesTest, EyeRingClosesTo95PercentOfTheLid)
{
    Make(false, false);
    Plain();
    FaceHostMesh* m = p->apEyeRingR[0];
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(40, m->nVertexCount) << "5 columns, 8 rows";
    // U and L are the upper and lower lid lines, o and i the outset and inset of the ring, k the
    // fold-out below the eye, the last three as fractions of the eye height. For this flat
    // portrait o is 0.12, although the eye's own parameter is 0.2.
    const f32 U = 0.56f, L = 0.5f, o = 0.12f, i = 0.1f, k = 0.4f;
    struct Case {
        f32 fLid, fFloor;
    };
    // The third case closes the eye through the floor alone and must give the same ring as the
    // second. The last mixes both: 0.5 + 0.5 × 0.5 = 0.75 closed.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{1.0f, 0.0f}, Case{0.0f, 1.0f}, Case{0.5f, 0.5f}}) {
        FaceDrawEyeRing(p, 0, Tex(0), c.fLid, 0.5f, c.fFloor, 1.0f, 2, 0, 11);
        // The floor is the least closure and the lid covers the rest of the way. For 0.5 and 0.5,
        // cl is 0.75 and C is 0.7125.
        const f32 cl = c.fFloor + (1.0f - c.fFloor) * c.fLid, C = 0.95f * cl;
        // Rows 0 to 4 start o above the upper line and go down in even steps that grow with C. Row
        // 5 is the moving upper edge, row 6 the lower edge rising by 5 %, and row 7 stays at 0.476
        // whatever the lid does.
        const f32 rows[8] = {U + ((o + C - i) * 0.0f / 6.0f - o) * (L - U), U + ((o + C - i) / 6.0f - o) * (L - U),
                             U + ((o + C - i) * 2.0f / 6.0f - o) * (L - U), U + ((o + C - i) * 3.0f / 6.0f - o) * (L - U),
                             U + ((o + C - i) * 4.0f / 6.0f - o) * (L - U), U + C * (L - U),
                             L + 0.05f * cl * (U - L), L + k * (L - U)};
        for (s32 r = 0; r < 8; ++r) {
            for (s32 j = 0; j < 5; ++j) {
                // Vertices are stored row by row with five to a row, so row 5 starts at vertex 25
                // and row 6 at 30.
                const FaceVertexView v = ReadVertex(m, r * 5 + j);
                EXPECT_NEAR(4.0f * EyeX(j) - 2.0f, v.x, 1e-5) << c.fLid << " " << r << " " << j;
                EXPECT_NEAR(4.0f * rows[r] - 2.0f, v.y, 1e-5) << c.fLid << " " << c.fFloor << " row " << r;
            }
        }
    }
    // Lid 1: the upper line at 95 % of the way down, the lower 5 % up.
    FaceDrawEyeRing(p, 0, Tex(0), 1.0f, 0.5f, 0.0f, 1.0f, 2, 0, 11);
    // Both edges meet at 0.503: 0.5 + 0.003 from below and 0.56 − 0.057 from above. The two shares
    // must add up to 1, or a closed eye would show a gap or an overlap.
    EXPECT_NEAR(4.0f * (0.5f + 0.05f * 0.06f) - 2.0f, ReadVertex(m, 30).y, 1e-5);
    EXPECT_NEAR(4.0f * (0.56f - 0.95f * 0.06f) - 2.0f, ReadVertex(m, 25).y, 1e-5);
    EXPECT_EQ(Byte(0.5f), Tint(4) >> 24) << "alpha 1.0: the lid alpha";

    // Alpha 0.999 replaces the lid alpha; kind 0 draws the lashes.
    FaceDrawEyeRing(p, 0, Tex(1), 0.0f, 0.5f, 0.0f, 0.999f, 0, 0, 12);
    EXPECT_EQ(Byte(0.999f), Tint(5) >> 24);
    EXPECT_EQ(1, p->pbDrawn[12]);
    EXPECT_NEAR(4.0f * 0.56f - 2.0f, ReadVertex(p->apEyeRingR[1], 25).y, 1e-5) << "the lash ring moves too";

    // Skip-when-open with an open lid keeps the previous positions.
    FaceDrawEyeRing(p, 0, Tex(0), 1.0f, 1.0f, 0.0f, 1.0f, 2, 0, 11);
    // The closed edge lies near 0.012 and an open one would lie at 0.24, so the exact comparison
    // below shows that the second call did not write the vertices.
    const f32 fClosed = ReadVertex(m, 25).y;
    FaceDrawEyeRing(p, 0, Tex(0), 0.0f, 1.0f, 0.0f, 1.0f, 2, 1, 11);
    EXPECT_EQ(fClosed, ReadVertex(m, 25).y);
    // Four calls in the loop, then one each for the closed lid, the lashes, the closing call and
    // the skipped move.
    EXPECT_EQ(8u, Draws().size()) << "still drawn";
}

TEST_F(FaceFeaturesTest, EyeRingOf3dModelFoldsFurtherAndDimsTheLid)
{
    Make(true, false);
    Plain();
    FaceDrawEyeRing(p, 0, Tex(0), 0.0f, 0.5f, 0.0f, 1.0f, 1, 0, 11);
    // 0.9 × 0.5 = 0.45; the same call with kind 2 below leaves the lid alpha at 0.5.
    EXPECT_EQ(Byte(0.45f), Tint(0) >> 24) << "kinds 0 and 1: 0.9 × the lid alpha";
    FaceDrawEyeRing(p, 0, Tex(0), 0.0f, 0.5f, 0.0f, 1.0f, 2, 0, 11);
    EXPECT_EQ(Byte(0.5f), Tint(1) >> 24);
    // Fold-out 0.8 and the eye's own inset and outset (0.1, 0.2).
    EXPECT_NEAR(4.0f * (0.5f + 0.8f * -0.06f) - 2.0f, ReadVertex(p->apEyeRingR[0], 35).y, 1e-5);
    // Row 0 lies at 0.56 + 0.2 × 0.06 = 0.572, further out than the flat model's 0.5672, because
    // here the outset comes from the eye's parameters.
    EXPECT_NEAR(4.0f * (0.56f - 0.2f * -0.06f) - 2.0f, ReadVertex(p->apEyeRingR[0], 0).y, 1e-5);
}

TEST_F(FaceFeaturesTest, ShadowsFollowTheLidAndTheMouthLine)
{
    Make(true, false);
    Plain();
    // Set before any drawing; only the z check of the mouth shadow at the end of this test depends
    // on it.
    p->fTeethDrop = 1.0f;
    // h is the signed way from the upper to the lower line, negative because y points up, and e
    // the closure a full lid reaches, as in the rings.
    const f32 h = -0.06f, e = 0.95f;
    FaceDrawLashShadow(p, 0, Tex(2), 1.0f, 0.5f, 0.0f, 1.0f);
    FaceHostMesh* m = p->apMeshLashShadow[0];
    for (s32 j = 0; j < 5; ++j) {
        EXPECT_NEAR(4.0f * EyeX(j) - 2.0f, ReadVertex(m, j).x, 1e-5);
        // Row 0 starts a fifth of the way down and closes over the remaining four fifths, ending
        // at 0.5024. Row 1 starts at two fifths and moves the full way, to 0.479, so the strip
        // stays below the lid edge. The extra 0.01 is added after the scaling by 4.
        EXPECT_NEAR(4.0f * (0.56f + 0.2f * h + e * (h - 0.2f * h)) - 2.0f + 0.01f, ReadVertex(m, j).y, 1e-5);
        EXPECT_NEAR(4.0f * (0.56f + 0.4f * h + e * h) - 2.0f + 0.01f, ReadVertex(m, 5 + j).y, 1e-5);
    }
    EXPECT_EQ(Byte(FaceEase(e) * 0.8f * 0.5f), Tint(0) >> 24);
    EXPECT_EQ(1, p->pbDrawn[22]);

    FaceDrawCreaseShadow(p, 1, Tex(2), 0.0f, 0.0f, 0.75f);
    m = p->apMeshCrease[1];
    EXPECT_NEAR(4.0f * 0.56f - 2.0f, ReadVertex(m, 0).y, 1e-5);
    // Minus a negative h is upward: 0.56 + 0.036 = 0.596, so with an open lid the crease strip
    // reaches above the eye.
    EXPECT_NEAR(4.0f * (0.56f - 0.6f * h) - 2.0f, ReadVertex(m, 5).y, 1e-5) << "row 1: moved by g";
    EXPECT_EQ(Byte(0.75f), Tint(1) >> 24);
    EXPECT_EQ(1, p->pbDrawn[20]);

    FaceDrawLidBlur(p, 0, Tex(20), 1.0f, 0.5f, 0.0f, 0.5f);
    m = p->apMeshLidBlur[0];
    const f32 i = 0.1f, o = 0.2f, hb = 0.95f;
    for (s32 r = 0; r <= 4; ++r) {
        // The blur follows the lid by only a tenth of its closure. With hb = 0.95, t runs from
        // −0.105 in row 0 to 0.025 in row 4, in steps of 0.0325, so the band stays around the
        // upper line.
        const f32 t = (o + 0.1f * hb - i) * static_cast<f32>(r) / 6.0f + 0.1f * hb - o;
        EXPECT_NEAR(4.0f * (0.56f + t * h) - 2.0f, ReadVertex(m, r * 5).y, 1e-5) << "row " << r;
    }
    // Both alphas passed in count here, together with a fixed 0.9: 0.225 in all.
    EXPECT_EQ(Byte(0.5f * 0.9f * 0.5f), Tint(2) >> 24);

    FaceDrawMouthShadow(p, Tex(2), 1.0f);
    m = p->pMeshMouthShadow;
    for (s32 j = 0; j < 5; ++j) {
        EXPECT_NEAR(4.0f * (0.42f + 0.04f * static_cast<f32>(j)) - 2.0f, ReadVertex(m, j).x, 1e-5);
        // The mouth line lies at y 0.31 and the strip reaches 0.02 to either side of it.
        EXPECT_NEAR(4.0f * 0.33f - 2.0f, ReadVertex(m, j).y, 1e-5);
        EXPECT_NEAR(4.0f * 0.29f - 2.0f, ReadVertex(m, 5 + j).y, 1e-5);
        EXPECT_NEAR(-0.06f, ReadVertex(m, j).z, 1e-6) << "lowered by the teeth drop";
    }
}

TEST_F(FaceFeaturesTest, TeethDropAndDepthOffset)
{
    Make(false, false);
    Plain();
    const f32* rc = p->pParts[3].afPosRect;
    // The mouth centre from the shape values, (0.5, 0.3) in the small portrait, which gives (0,
    // −0.8).
    const f32 mx = 4.0f * p->afShape[4] - 2.0f, my = 4.0f * p->afShape[5] - 2.0f;
    FaceDrawTeeth(p, 0.5f, 0.25f, 3, Tex(3), 0.0f, 0.0f, 0, 1.0f);
    FaceHostMesh* m = p->pMeshTeethLower;
    const FaceVertexView a = ReadVertex(m, 9 * 4 + 8);   // row 4, column 8
    // The rectangle edge is scaled by the width 0.5 and shifted back by half of it, which centres
    // the teeth on the mouth. The height 0.25 and its half 0.125 do the same in y, where the
    // bracket comes down to 1 − rc[1].
    EXPECT_NEAR(rc[2] * 0.5f - 0.25f + mx, a.x, 1e-5);
    EXPECT_NEAR(0.125f - (1.0f - rc[3] + (rc[3] - rc[1])) * 0.25f + my, a.y, 1e-5);
    FaceDrawTeeth(p, 0.5f, 0.25f, 3, Tex(3), -0.125f, 0.5f, 0, 1.0f);
    // The same vertex after a second draw: the offsets must be added to freshly computed
    // positions, so x stays as it was while y and z move by exactly the values passed.
    const FaceVertexView b = ReadVertex(m, 9 * 4 + 8);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_NEAR(a.y - 0.125f, b.y, 1e-6);
    EXPECT_NEAR(a.z + 0.5f, b.z, 1e-6);
    EXPECT_EQ(1, p->pbDrawn[18]);
    FaceDrawTeeth(p, 0.5f, 0.25f, 4, Tex(4), 0.0f, 0.0f, 1, 0.25f);
    EXPECT_EQ(1, p->pbDrawn[17]);
    EXPECT_EQ(Byte(0.25f), Tint(2) >> 24);
}

TEST_F(FaceFeaturesTest, EyeballQuadsAndTheDefaultPupilColour)
{
    Make(true, false);
    Plain();
    const f32 pos[3] = {0.0f, 0.0f, 0.25f}, angles[3] = {0.0f, 0.0f, 0.0f};
    FaceDrawEyeball(p, 0, pos, angles, 1.0f);
    ASSERT_EQ(5u, Draws().size());
    // The draws follow the quad order, so Tint(1) is the pupil. Without a colour in the eye's
    // parameters it takes the default brown, halved like a colour of its own.
    EXPECT_EQ(FaceHostPackColour(0.31372f / 2, 0.15686f / 2, 0.03921f / 2, 1.0f), Tint(1)) << "dark brown";
    EXPECT_EQ(FaceHostPackColour(0.3f * 0.31372f, 0.3f * 0.15686f, 0.3f * 0.03921f, 1.0f), Tint(3));
    // The brightness unit for the shape value 35, about 0.00275. It gives roughly 0.288, 0.275 and
    // 0.261 for the first quad and an alpha of 0.549 for the last.
    const f32 u = 35.0f / 12750.0f;
    EXPECT_EQ(FaceHostPackColour(105 * u, 100 * u, 95 * u, 1.0f), Tint(0));
    EXPECT_EQ(FaceHostPackColour(1, 1, 1, 200 * u), Tint(4));
    for (s32 id = 1; id <= 5; ++id) {
        EXPECT_EQ(1, p->pbDrawn[id]);
    }
    // The white sits at the socket (shape values 0, 1) moved by the eye
    // position; the pupil quad spans ±8 × the eye size.
    EXPECT_NEAR(4.0f * 0.6f - 2.0f, p->apDrawMatrix[1][12], 1e-5);
    EXPECT_NEAR(4.0f * 0.6f - 2.0f, p->apDrawMatrix[1][13], 1e-5);
    EXPECT_NEAR(0.25f, p->apDrawMatrix[1][14], 1e-5);
    EXPECT_NEAR(-0.08f, ReadVertex(p->apEyeQuadR[1], 0).x, 1e-6);
    EXPECT_NEAR(0.08f, ReadVertex(p->apEyeQuadR[1], 0).y, 1e-6);

    // A pupil colour of its own is halved.
    p->aLineCurve[1].afParam[7] = 0.5f;
    FaceDrawEyeball(p, 1, pos, angles, 1.0f);
    // The first eyeball made draws 0 to 4, so the second one's pupil is draw 6.
    EXPECT_EQ(FaceHostPackColour(0.25f, 0.0f, 0.0f, 1.0f), Tint(6));
    EXPECT_EQ(1, p->pbDrawn[10]);
}

TEST_F(FaceFeaturesTest, FlatEyeMovesOnlyTheEyeQuad)
{
    Make(false, false);
    Plain();
    const f32 pos[3] = {0.125f, -0.25f, 0.5f};
    FaceDrawFlatEye(p, 1, pos, 0.5f, 160);
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(3u, calls.size());
    // The left socket is point 0 of curve 10, (0.4, 0.53).
    EXPECT_NEAR(4.0f * 0.4f - 2.0f, calls[0].world.m[3][0], 1e-5);
    // Only the middle call takes the eye position: x goes from −0.4 to −0.275 and y from 0.12 to
    // −0.13. The calls before and after it stay on the socket.
    EXPECT_NEAR(4.0f * 0.4f - 2.0f + 0.125f, calls[1].world.m[3][0], 1e-5);
    EXPECT_NEAR(4.0f * 0.53f - 2.0f - 0.25f, calls[1].world.m[3][1], 1e-5);
    EXPECT_NEAR(4.0f * 0.4f - 2.0f, calls[2].world.m[3][0], 1e-5);
    EXPECT_EQ(Serial(9), calls[0].uTexture);
    EXPECT_EQ(Serial(7), calls[1].uTexture);
    EXPECT_EQ(Serial(11), calls[2].uTexture);
    EXPECT_EQ(Byte(0.5f), calls[1].uAlpha);
    // The last argument is added to the record ids: 160 plus 6, 8 and 10, the left eye's ids in
    // the flat draw list.
    EXPECT_EQ((std::vector<s32>{166, 168, 170}), Drawn());
}

TEST_F(FaceFeaturesTest, BrowAndLipsSitOnTheDeformedPoints)
{
    Make(false, false);
    Plain();
    s32 n = 0;
    f32* pFace = FaceGetLayerPoints(p, 0, &n);
    f32* pDepth = FaceGetLayerDepths(p, 0);
    ASSERT_TRUE(pFace != nullptr && pDepth != nullptr);
    const s32* r = p->anBrowRegionR;
    // The region holds the column first and then the row, and a row has one point more than it has
    // columns. On a grid of 10 columns, column 3 of row 2 is point 2 × 11 + 3 = 25.
    const s32 k = r[1] * (p->pMeshes[0].nColumns + 1) + r[0];
    // Point and depth are changed by hand after the build, so the brow can match only if it reads
    // the layer's current points when drawn. A shift of 0.01 shows as 0.04, far above the
    // tolerance.
    pFace[3 * k] += 0.01f;
    pDepth[k] = 0.75f;
    FaceDrawBrow(p, 0, Tex(14), 0.5f);
    const FaceVertexView v = ReadVertex(p->pMeshBrowR, 0);
    EXPECT_NEAR(4.0f * pFace[3 * k] - 2.0f, v.x, 1e-6);
    EXPECT_NEAR(4.0f * pFace[3 * k + 1] - 2.0f, v.y, 1e-6);
    EXPECT_EQ(0.75f, v.z);
    EXPECT_EQ(Byte(0.5f), Tint(0) >> 24);

    s32 nMouth = 0;
    // The lips are held against the base layer, not layer 0, so the shift made for the brow is no
    // part of this check.
    const f32* pMouth = FaceGetLayerPoints(p, FACE_BASE_LAYER_ID, &nMouth);
    const s32* lr = p->anLipsRegion;
    const s32 kl = lr[1] * (p->pMeshes[0].nColumns + 1) + lr[0];
    FaceDrawMouth(p, Tex(1), 1.0f);
    EXPECT_NEAR(4.0f * pMouth[3 * kl] - 2.0f, ReadVertex(p->pMeshLips, 0).x, 1e-6);
    EXPECT_EQ((std::vector<s32>{0, 15}), Drawn());
}

TEST_F(FaceFeaturesTest, NullTextureDrawsAndRecordsNothing)
{
    // The 3-D portrait has the shadow and blur meshes as well, so a missing texture is what stops
    // these calls. The two eye drawers are left out because they take no texture argument.
    Make(true, false);
    const std::vector<std::function<void()>> drawers = {
        [&] { FaceDrawEyeRing(p, 0, nullptr, 0, 1, 0, 1, 1, 0, 11); },
        [&] { FaceDrawLidBlur(p, 0, nullptr, 0, 1, 0, 1); },
        [&] { FaceDrawLashShadow(p, 0, nullptr, 0, 1, 0, 1); },
        [&] { FaceDrawCreaseShadow(p, 0, nullptr, 0, 0, 1); },
        [&] { FaceDrawMouthShadow(p, nullptr, 1); },
        [&] { FaceDrawBrow(p, 0, nullptr, 1); },
        [&] { FaceDrawTeeth(p, 1, 1, 3, nullptr, 0, 0, 0, 1); },
        [&] { FaceDrawMouth(p, nullptr, 1); },
    };
    for (const auto& fn : drawers) {
        fn();
    }
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
