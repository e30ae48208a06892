// Layer drawing: torso-weighted placement, layer moves, depth steps and the
// extra-layer step, read from the meshes and the headless device.
#include "face_device_fixture.h"
#include "portrait/face_layers.h"
#include "portrait/face_register.h"
#include "portrait/face_setup.h"

namespace {

// Checks how one layer is placed and drawn, on a portrait built over a nine-point grid. SetUp
// builds the portrait, then its draw data, and then binds a texture to layer 5. The tests set
// depths, weights or channel values, call a drawing function, and read the vertices back from the
// mesh and the states and world matrix back from the recorded draws. The portrait's own notes of a
// draw, such as pbDrawn and apDrawMatrix, are compared as well. Draws pile up within a test, so
// counts and indices refer to a running list.
class FaceLayersTest : public FaceDeviceTest {
protected:
    // Records 0, 2 and 5 over the nine-point grid; channel 0 moves layer 5
    // (pivot (0.5, 0.5), target (0.75, 0.5), 90° about the view axis).
    void SetUp() override
    {
        FaceDeviceTest::SetUp();
        FaceMotionDesc d = SmallPortrait(false, true);
        d.meshes.push_back(NineGrid());
        FaceChannelAttachment& a = d.attachments[0].aEntry[0];
        a.nLayerId = 5;
        const f32 af[7] = {0.5f, 0.5f, 0.75f, 0.5f, 0.0f, 0.0f, 90.0f};
        std::memcpy(a.afValue, af, sizeof(af));
        // Channel 1 names a layer other than 5, so a test can set it to full and show that layer 5
        // ignores it.
        d.attachments[1].aEntry[0].nLayerId = 7;
        m_pOwned = std::make_unique<FaceOwned>(d);
        p = m_pOwned->p;
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(1, FaceBuildDrawData(p, 0));
        FaceSetLayerTexture(p, 5, &m_sTexture);
    }
    void TearDown() override
    {
        // The portrait is freed while the device fixture is still set up; p borrows from m_pOwned
        // and must not be used after this.
        m_pOwned.reset();
        FaceDeviceTest::TearDown();
    }
    plat::Matrix4 DrawnWorld(size_t i) { return Draws().at(i).pStates->world; }

    std::unique_ptr<FaceOwned> m_pOwned;
    FaceInstance* p = nullptr;
};

// Compares exactly, with no tolerance, so even a tiny rotation or translation left in the matrix
// fails.
bool IsIdentity(const plat::Matrix4& m)
{
    for (s32 i = 0; i < 4; ++i) {
        for (s32 j = 0; j < 4; ++j) {
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(FaceLayersTest, LookupsFollowTheRecords)
{
    s32 n = 0;
    EXPECT_NE(nullptr, FaceGetLayerBasePoints(p, 5, &n));
    EXPECT_EQ(9, n);
    EXPECT_EQ(nullptr, FaceGetLayerBasePoints(p, 4, &n)) << "no record has id 4";
    EXPECT_EQ(nullptr, FaceGetLayerDepths(p, 4));
    EXPECT_NE(nullptr, FaceGetLayerDepths(p, FACE_BASE_LAYER_ID));
    EXPECT_NE(nullptr, FaceGetLayerIndices(p, 5, &n));
    EXPECT_EQ(9, n);
    EXPECT_EQ(&m_sTexture, FaceGetLayerTexture(p, 5));
    // Clearing only the base texture turns layer 5's answer to null, although SetUp gave that
    // layer a texture of its own.
    FaceSetBaseTexture(p, nullptr);
    EXPECT_EQ(nullptr, FaceGetLayerTexture(p, 5)) << "mode 1: the base texture";
}

TEST_F(FaceLayersTest, TorsoWeightedPlacement)
{
    f32* z = FaceGetLayerDepths(p, 5);
    f32* w = FaceGetLayerTorsoWeights(p, 5);
    ASSERT_TRUE(z != nullptr && w != nullptr);
    for (s32 i = 0; i < 9; ++i) {
        z[i] = 0.1f * static_cast<f32>(i);
        w[i] = 0.0f;
    }
    w[0] = 1.0f;
    w[1] = 0.5f;
    // The head matrix: a translation by (1, 2, 3).
    FaceSetWorldPose(0, 0, 0, 0, 0, 0, 1.0f, 2.0f, 3.0f + FACE_DEPTH_SHIFT);
    // Copied before the draw, because drawing swaps in the identity world and has to put these
    // same sixteen floats back.
    f32 head[16];
    FaceCopyWorld(head);
    FaceDrawLayerFlat(p, 5, &m_sTexture, 0.5f, 1.0f, 0.5f, 35);
    FaceHostMesh* m = p->ppLayerMesh[5];
    // Weight 1 follows the head; 0.5 half way; 0 stays with the body.
    const FaceVertexView v0 = ReadVertex(m, 0), v1 = ReadVertex(m, 1), v2 = ReadVertex(m, 2);
    // Grid point 0 is (0, 1), which lands at (4 × 0 − 2, 4 × 1 − 2) = (−2, 2). The full head
    // translation makes it (−1, 4), and z is the 0.5 offset + depth 0 + 3.
    EXPECT_FLOAT_EQ(-1.0f, v0.x);
    EXPECT_FLOAT_EQ(4.0f, v0.y);
    EXPECT_FLOAT_EQ(3.5f, v0.z);
    EXPECT_FLOAT_EQ(0.5f, v1.x);
    EXPECT_FLOAT_EQ(3.0f, v1.y);
    EXPECT_FLOAT_EQ(0.5f + 0.5f * 3.1f + 0.5f * (0.1f - FACE_DEPTH_SHIFT), v1.z);
    EXPECT_FLOAT_EQ(2.0f, v2.x);
    EXPECT_FLOAT_EQ(2.0f, v2.y);
    EXPECT_FLOAT_EQ(0.5f + 0.2f - FACE_DEPTH_SHIFT, v2.z);

    // Drawn once with the identity world, recorded under its draw id, tinted
    // by the alpha; the head matrix is back afterwards.
    ASSERT_EQ(1u, Draws().size());
    EXPECT_TRUE(Draws()[0].Ok());
    EXPECT_TRUE(IsIdentity(DrawnWorld(0)));
    // Alpha 0.5 gives 127.5, which is cut to 127 (0x7F) rather than rounded up to 0x80.
    EXPECT_EQ(0x7FFFFFFFu, Draws()[0].TextureStageState(1, plat::TSS_CONSTANT));
    EXPECT_EQ(1, p->pbDrawn[35]);
    EXPECT_EQ(1.0f, p->apDrawMatrix[35][0]);
    // Element 12 holds the x translation. It would be 1 if the head matrix had been recorded
    // instead of the identity used for the draw.
    EXPECT_EQ(0.0f, p->apDrawMatrix[35][12]);
    EXPECT_EQ(0, std::memcmp(head, FaceGetWorld(), sizeof(head)));
    EXPECT_EQ(0, std::memcmp(head, Transform(plat::TRANSFORM_WORLD).m, sizeof(head)));

    // Depth weight 0: the head is ignored entirely.
    FaceDrawLayerFlat(p, 5, &m_sTexture, 0.5f, 0.0f, 1.0f, 35);
    // Vertex 0 still has torso weight 1, so its return to −2 comes from the depth weight alone.
    EXPECT_FLOAT_EQ(-2.0f, ReadVertex(m, 0).x);
    EXPECT_FLOAT_EQ(0.5f - FACE_DEPTH_SHIFT, ReadVertex(m, 0).z);

    // A null texture draws and records nothing.
    p->pbDrawn[36] = 0;
    FaceDrawLayerMesh(p, 5, nullptr, 0.0f, 1.0f, 1.0f, 36, p->pChannelState);
    EXPECT_EQ(2u, Draws().size());
    EXPECT_EQ(0, p->pbDrawn[36]);
}

TEST_F(FaceLayersTest, ChannelsMoveTheLayerAboutItsPivot)
{
    struct Case {
        f32 fValue;
        s32 bMoves;
        bool bMoved;
    };
    // The value 0.005 must still move the layer, so no dead zone like the 0.01 threshold of the
    // point morph applies here. The last case shows that bLayerMoves at 0 overrides a channel that
    // is set.
    const Case cases[] = {{0.0f, 1, false}, {0.5f, 1, true}, {0.005f, 1, true}, {0.5f, 0, false}};
    size_t uDraw = 0;
    for (const Case& c : cases) {
        p->pChannelState[0] = c.fValue;
        p->pChannelState[1] = 1.0f;   // names another layer
        p->bLayerMoves = c.bMoves;
        FaceDrawLayerMesh(p, 5, &m_sTexture, 0.0f, 1.0f, 1.0f, 35, p->pChannelState);
        // Each case draws exactly once, and the index advances before the early continue, so later
        // cases read their own draw.
        const plat::Matrix4 w = DrawnWorld(uDraw++);
        if (!c.bMoved) {
            EXPECT_TRUE(IsIdentity(w)) << c.fValue << " " << c.bMoves;
            continue;
        }
        // Rotation by value × 90° about the pivot (0, 0, its depth), then
        // translation by value × (4 × 0.75 − 2).
        f32 expect[16];
        // The pivot (0.5, 0.5) maps to 4 × 0.5 − 2 = 0 on both axes, so only its depth has to be
        // sampled. For value 0.5 the expected pose is a 45° turn and a shift of 0.5 in x.
        const f32 fPivotZ = FaceSampleLayerDepth(p, 5, 0.5f, 0.5f);
        FacePoseMatrix(expect, 0.0f, 0.0f, fPivotZ, 0.0f, 0.0f, c.fValue * 90.0f, c.fValue, 0.0f,
                       FACE_DEPTH_SHIFT, true);
        for (s32 i = 0; i < 16; ++i) {
            EXPECT_NEAR(expect[i], w.m[i / 4][i % 4], 1e-5) << c.fValue << " " << i;
        }
    }
    // The pivot is sampled on the layer's deformed depth.
    s32 n = 0;
    // Index 3 × 4 + 2 is the z of point 4, the grid centre, which is exactly where (0.5, 0.5)
    // samples.
    FaceGetLayerPoints(p, 5, &n)[3 * 4 + 2] = 1.25f;
    EXPECT_FLOAT_EQ(1.25f, FaceSampleLayerDepth(p, 5, 0.5f, 0.5f));
}

TEST_F(FaceLayersTest, ExtraLayerStep)
{
    EXPECT_EQ(0.0f, FaceLayerDepthStep(p, 0));
    EXPECT_FLOAT_EQ(p->fDepthScale * 0.0625f, FaceLayerDepthStep(p, 255));

    // Record 2 (id 5): blend 2, masked in stencil mode, the mesh drawer.
    ASSERT_EQ(1, FaceDrawExtraLayer(p, 2));
    EXPECT_EQ(plat::BLEND_ZERO, State(plat::RS_SRC_BLEND));
    EXPECT_EQ(plat::CMP_EQUAL, State(plat::RS_STENCIL_FUNC));
    EXPECT_EQ(2, p->anDrawBlend[35]);
    EXPECT_EQ(3, p->anDrawStencil[35]);
    EXPECT_EQ(1, p->pbDrawn[35]);
    const f32 fStep = FaceLayerDepthStep(p, 2);
    const f32* z = FaceGetLayerDepths(p, 5);
    EXPECT_FLOAT_EQ(fStep + z[8] - FACE_DEPTH_SHIFT, ReadVertex(p->ppLayerMesh[5], 8).z);
    EXPECT_EQ(1u, Draws().size());

    EXPECT_EQ(0, FaceDrawExtraLayer(p, 0)) << "the face is no extra layer";
    // Each refusal is tried alone: the previous condition is put back before the next is set, so a
    // 0 can only come from the one under test.
    p->nSkipMask = 0x400;
    EXPECT_EQ(0, FaceDrawExtraLayer(p, 2));
    p->nSkipMask = 0;
    p->pLayers[2].fOpacity = 0.0f;
    EXPECT_EQ(0, FaceDrawExtraLayer(p, 2));
    p->pLayers[2].fOpacity = 1.0f;
    p->pLayers[2].bVisible = 0;
    EXPECT_EQ(0, FaceDrawExtraLayer(p, 2));
    EXPECT_EQ(1u, Draws().size());
}

}  // namespace
