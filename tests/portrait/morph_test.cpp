// Layer meshes and morphing: depths and torso weights from the gray maps,
// channel offsets and the per-frame morph.
#include "face_device_fixture.h"
#include "portrait/face_layer_mesh.h"
#include "portrait/face_layers.h"
#include "portrait/face_register.h"
#include "portrait/face_setup.h"

namespace {

using FaceMorphTest = FaceDeviceTest;

// Packs one channel key: centre, offset and one radius used for both axes, with mask bit 1 for the
// face and bit 2 for the base layer. The tests put such keys on channel 0, build the draw data,
// set channel values, depths or eye positions, run a morph or sampling call and compare the
// deformed points.
FaceChannelKey Key(s32 nMask, f32 cx, f32 cy, f32 dx, f32 dy, f32 r)
{
    FaceChannelKey k = {};
    k.nKindMask = nMask;
    const f32 af[7] = {cx, cy, dx, dy, r, r, 0.0f};
    std::memcpy(k.afParam, af, sizeof(af));
    return k;
}

// Channel 0 moves the face's centre point by (0.1, 0.2) and the mouth
// layer's by (0.3, 0.4); a third key sits on the border point (0, 0.5).
FaceMotionDesc MorphPortrait()
{
    FaceMotionDesc d = SmallPortrait(false, false);
    d.meshes.push_back(NineGrid());
    // The two keys share a centre but differ in mask and offset, so a layer that picked up the
    // other's key would show the wrong distance.
    d.channels[0].aKey[0] = Key(1, 0.5f, 0.5f, 0.1f, 0.2f, 1.0f);
    d.channels[0].aKey[1] = Key(2, 0.5f, 0.5f, 0.3f, 0.4f, 1.0f);
    // Its radius of 0.01 reaches only the border point itself, so the zero offset expected there
    // is due to the border and not to distance.
    d.channels[0].aKey[2] = Key(1, 0.0f, 0.5f, 0.5f, 0.5f, 0.01f);
    return d;
}

TEST_F(FaceMorphTest, ChannelOffsetsAndTheMorphThreshold)
{
    FaceOwned o(MorphPortrait());
    FaceInstance* p = o.p;
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(1, FaceBuildDrawData(p, 0));
    const f32* pFace = FaceGetLayerChannelOffsets(p, 0);
    const f32* pMouth = FaceGetLayerChannelOffsets(p, FACE_BASE_LAYER_ID);
    ASSERT_TRUE(pFace != nullptr && pMouth != nullptr);
    // Point 4 (the centre), channel 0: point-major, two channels.
    EXPECT_FLOAT_EQ(0.1f, pFace[2 * (4 * 2)]);
    EXPECT_FLOAT_EQ(0.2f, pFace[2 * (4 * 2) + 1]);
    EXPECT_FLOAT_EQ(0.3f, pMouth[2 * (4 * 2)]);
    EXPECT_EQ(0.0f, pFace[2 * (4 * 2 + 1)]) << "channel 1 has no keys";
    EXPECT_EQ(0.0f, pFace[2 * (3 * 2)]) << "a border point keeps (0, 0)";

    struct Case {
        f32 fValue;
        f32 fMove;   // of the centre point, × (0.1, 0.2)
    };
    // The threshold itself counts: 0.009 moves nothing, while 0.01 moves the centre by 0.01 × 0.1
    // = 0.001 in x.
    for (const Case& c : {Case{0.009f, 0.0f}, Case{0.01f, 0.01f}, Case{1.0f, 1.0f}}) {
        p->pChannelState[0] = c.fValue;
        // Each morph starts from the base points and not from the last result; otherwise the third
        // case would end at 0.601 instead of 0.6.
        FaceMorphDefault(p->pChannelState, p);
        s32 n = 0;
        const f32* pos = FaceGetLayerPoints(p, 0, &n);
        ASSERT_EQ(9, n);
        EXPECT_FLOAT_EQ(0.5f + c.fMove * 0.1f, pos[3 * 4]) << c.fValue;
        EXPECT_FLOAT_EQ(0.5f + c.fMove * 0.2f, pos[3 * 4 + 1]) << c.fValue;
        EXPECT_EQ(0.0f, pos[3 * 3]) << "border points stay";
        EXPECT_EQ(0.5f, pos[3 * 3 + 1]);
        const f32* mouth = FaceGetLayerPoints(p, FACE_BASE_LAYER_ID, &n);
        EXPECT_FLOAT_EQ(0.5f + c.fMove * 0.4f, mouth[3 * 4 + 1]) << c.fValue;
    }
    // Channel 0 still holds 1 from the last case and is the only one listed.
    EXPECT_EQ(1, FaceListActiveChannels(p, p->pChannelState));
    EXPECT_EQ(0, p->pActiveChannels[0]);
}

TEST_F(FaceMorphTest, DepthsAndTorsoWeightsFromTheGrayMaps)
{
    // Maps of 2 × 3: rows 0 and 1 black, row 2 white.
    const u8 dark[6] = {0, 0, 0, 0, 255, 255};
    // The inverse of the dark map, so a layer that read the wrong map would get the opposite
    // depth.
    const u8 light[6] = {255, 255, 255, 255, 0, 0};
    const void* maps[3] = {dark, dark, light};
    const s32 ids[3] = {0, 1, 2};
    // One version on each side of 37, where the torso tables stop being made for a portrait
    // without records.
    for (s32 nVersion : {39, 36}) {
        FaceMotionDesc d = MorphPortrait();
        d.nVersion = nVersion;
        d.fDepthScale = 2.0f;
        FaceOwned o(d);
        FaceInstance* p = o.p;
        ASSERT_NE(nullptr, p);
        FaceSetBaseMaps(p, 3, ids, 2, 3, maps);
        ASSERT_EQ(1, FaceBuildDrawData(p, 0));
        const f32 s = p->fDepthScale;
        // y = 1 reads row position 0.99999 × 2: just short of the white row.
        const f32 fy = 0.99999f * 2.0f - 1.0f;
        // Gray 0 to 255 becomes a depth from −s to s. Here fy is 0.99998, so the result is about
        // 0.99996 × s.
        const f32 top = s * 2.0f * (255.0f * fy) / 255.0f - s;
        const f32* z = FaceGetLayerDepths(p, 0);
        ASSERT_NE(nullptr, z);
        EXPECT_FLOAT_EQ(top, z[1]) << nVersion;
        EXPECT_LT(top, s) << "never the last row itself";
        // The centre reads row position 0.99999, between two black rows, and the bottom edge reads
        // row 0. The map's rows therefore run upwards in y.
        EXPECT_FLOAT_EQ(-s, z[4]);
        EXPECT_FLOAT_EQ(-s, z[7]);
        s32 n = 0;
        EXPECT_FLOAT_EQ(top, FaceGetLayerPoints(p, 0, &n)[3 * 1 + 2]) << "the depth is the deformed z";
        const f32* hair = FaceGetLayerDepths(p, 2);
        // Point 7 lies on the bottom edge, where the light map is white: 2 × s − s = s.
        EXPECT_FLOAT_EQ(s, hair[7]) << "the hair reads base map 2";
        const f32* w = FaceGetLayerTorsoWeights(p, 0);
        if (nVersion < 37) {
            ASSERT_NE(nullptr, w);
            // A torso weight is the plain gray share from 0 to 1, without the depth scale.
            EXPECT_FLOAT_EQ(fy, w[0]);
            EXPECT_EQ(0.0f, w[8]);
        } else {
            EXPECT_EQ(nullptr, w) << "no torso tables without records from version 37";
        }
    }
}

TEST_F(FaceMorphTest, EyeWarpsMoveTheFaceAndWithoutRecordsEveryLayer)
{
    // A warp around the right eye (centre (0.6, 0.53)) with a wide radius.
    for (bool bLayers : {false, true}) {
        FaceMotionDesc d = MorphPortrait();
        d.afShape[12] = 1.0f;
        if (bLayers) {
            // Only the layer records are taken from the other portrait; keys and meshes stay the
            // same in both passes.
            d.layers = SmallPortrait(false, true).layers;
            d.layers[2].nLayerId = 1;   // a brow layer is warped too
        }
        FaceOwned o(d);
        FaceInstance* p = o.p;
        ASSERT_EQ(1, FaceBuildDrawData(p, 0));
        p->afEyePosR[0] = 1.0f;
        // The morph call has to suit the portrait: the record-driven one with records, the default
        // one without.
        if (bLayers) {
            FaceMorphLayers(p->pChannelState, p);
        } else {
            FaceMorphDefault(p->pChannelState, p);
        }
        s32 n = 0;
        const f32 fMoved = FaceGetLayerPoints(p, 0, &n)[3 * 4] - 0.5f;
        EXPECT_GT(fMoved, 0.0f) << bLayers;
        EXPECT_EQ(0.0f, FaceGetLayerPoints(p, 0, &n)[3 * 4 + 1] - 0.5f) << "x strength only";
        const f32 fHair = FaceGetLayerPoints(p, 2, &n)[3 * 4] - 0.5f;
        // Without records layer 2 shifts as far as the face; with records it stays, and the brow
        // layer follows instead.
        EXPECT_EQ(bLayers ? 0.0f : fMoved, fHair) << bLayers;
        if (bLayers) {
            EXPECT_EQ(fMoved, FaceGetLayerPoints(p, 1, &n)[3 * 4] - 0.5f);
        }
    }
}

TEST_F(FaceMorphTest, ProjectionAndDepthSamplingFollowTheDeformedFace)
{
    FaceOwned o(MorphPortrait());
    FaceInstance* p = o.p;
    ASSERT_EQ(1, FaceBuildDrawData(p, 0));
    s32 n = 0;
    f32* pos = FaceGetLayerPoints(p, 0, &n);
    for (s32 i = 0; i < 9; ++i) {
        // Each depth equals its point number, so a sampled value shows which corners were mixed.
        pos[3 * i + 2] = static_cast<f32>(i);
    }
    pos[3 * 4] += 0.1f;   // the centre point moved right
    // (0.25, 0.75): the middle of cell (0, 0) with corners 0, 1, 3, 4.
    EXPECT_FLOAT_EQ((0 + 1 + 3 + 4) / 4.0f, FaceSampleFaceDepth(p, 0.25f, 0.75f));
    // The lookup uses the undeformed grid: (0.5, 0.5) still hits point 4 exactly, although that
    // point now sits at x = 0.6.
    EXPECT_FLOAT_EQ(4.0f, FaceSampleLayerDepth(p, 0, 0.5f, 0.5f));
    // The 99 must be replaced by the sampled depth. The x shift is a quarter of the centre's 0.1,
    // because each corner weighs 1/4 here.
    f32 pt[3] = {0.25f, 0.75f, 99.0f};
    FaceProjectOntoFace(p, pt, 1);
    EXPECT_FLOAT_EQ(0.25f + 0.025f, pt[0]);
    EXPECT_FLOAT_EQ(0.75f, pt[1]);
    EXPECT_FLOAT_EQ(2.0f, pt[2]);
    f32 w[4];
    s32 c = -1, r = -1;
    // Rows count from the top, so y = 0.125 falls in row 1. Within the cell s = (0.75 − 0.5) / 0.5
    // = 0.5, and t = 0.125 / 0.5 = 0.25 is measured from its lower edge, so w[3] is 0.5 × 0.75.
    ASSERT_EQ(1, FaceCellWeights(&p->pMeshes[0], 0.75f, 0.125f, &c, &r, w));
    EXPECT_EQ(1, c);
    EXPECT_EQ(1, r);
    EXPECT_FLOAT_EQ(0.125f, w[0]);   // (1 − s)·t with s = 0.5, t = 0.25
    EXPECT_FLOAT_EQ(0.375f, w[3]);
}

}  // namespace
