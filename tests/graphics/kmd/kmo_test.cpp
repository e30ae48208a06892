/*
 * Checks the path from a motion image in memory to joint matrices. MakeFromMemory validates the
 * image and turns its key lists into tables that can be read at any frame; LookupSample reads one
 * entry, and Evaluate and EvaluateBlend mix samples into the array that SetOutput gave to a slot.
 * Expected values are worked out by hand, or taken from a fresh motion where kept state could
 * matter. Building marks the image, and the motion does not own it, so each build gets its own
 * copy, kept until the motion is gone. The last tests damage images and check that they are
 * refused.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/motion_format.h"
#include "motion_fixture.h"
#include "system/matrix_fast.h"

namespace {

class Motion : public ArenaTest {
protected:
    // Builds a motion over a fresh copy of desc's image (kept in m_images).
    CKmo* Build(const MotionBodyDesc& desc)
    {
        m_images.push_back(WriteKmoImage(desc));
        m_motions.push_back(std::make_unique<CKmo>());
        CKmo* pMotion = m_motions.back().get();
        std::vector<u8>& image = m_images.back();
        EXPECT_EQ(pMotion->MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), 0);
        return pMotion;
    }
    void TearDown() override
    {
        // The motions must go while the arena still exists; left to the destructor, they would be
        // released after ArenaTest::TearDown had run.
        m_motions.clear();
        ArenaTest::TearDown();
    }

    // Growing this vector moves the inner vectors but leaves their heap buffers in place, so the
    // addresses handed to MakeFromMemory stay valid.
    std::vector<std::vector<u8>> m_images;
    // Held by pointer so that the CKmo addresses returned by Build survive later growth.
    std::vector<std::unique_ptr<CKmo>> m_motions;
};

// Evaluates one pose at a fixed frame into joints of a fresh array.
std::vector<Matrix44> PoseAt(CKmo* pMotion, f32 fFrame, s32 iInterpolate)
{
    std::vector<Matrix44> out = FilledMatrices(static_cast<size_t>(pMotion->GetJointCount()));
    // The slot keeps this address after the return, so it is good only while the caller holds the
    // result. Set a new output before evaluating again.
    pMotion->SetOutput(out.data(), 0, static_cast<s32>(out.size()));
    pMotion->SetFrame(fFrame);
    pMotion->Evaluate(nullptr, 0.0f, 0.0f, 0, 0, iInterpolate);
    return out;
}

TEST_F(Motion, SampleTablesHoldTheLatestKeyOfEveryFrame)
{
    MotionBodyDesc desc = Body(20, 2);
    desc.joints[1].lists[TX] = Keys({{0, 1.0f}, {10, 2.0f}});
    desc.joints[1].lists[TY] = Keys({{5, 7.0f}});
    CKmo* pMotion = Build(desc);
    ASSERT_TRUE(pMotion->IsLoaded());
    EXPECT_EQ(pMotion->GetJointCount(), 2);
    EXPECT_EQ(pMotion->GetFrameCount(), 20);
    EXPECT_EQ(pMotion->GetIndexWidth(), 0);
    EXPECT_EQ(pMotion->GetSampleCount(), 3) << "distinct key frames 0, 5, 10 of the one keyed channel";
    EXPECT_EQ(pMotion->GetFrame(), 1.0f);
    EXPECT_EQ(pMotion->GetSpeed(), 1.0f);

    // 20 frames give 21 table entries, 0 to 20, so the last valid index equals the frame count.
    for (s32 f = 0; f <= 20; ++f) {
        const Vector4 t = pMotion->LookupSample(MOTION_ROW_TRANSLATION, f, 0.0f, 1);
        EXPECT_EQ(t.x, f < 10 ? 1.0f : 2.0f) << "frame " << f;
        EXPECT_EQ(t.y, 7.0f) << "frames before the first key take it; frame " << f;
        EXPECT_EQ(t.z, 0.0f);
    }
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_TRANSLATION, 99, 0.0f, 1).x, 2.0f) << "frames past n read frame n";
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_TRANSLATION, -5, 0.0f, 1).x, 1.0f) << "negative frames read frame 0";
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_SCALE, 3, 1.0f, 1).y, 1.0f) << "keyless channel: default";

    // Mixing is between neighbouring frames, not between keys: halfway from frame 9 (1.0) to frame
    // 10 (2.0) is 1.5, where a line from the key at 0 to the key at 10 would give 1.95.
    const std::vector<Matrix44> pose = PoseAt(pMotion, 9.5f, 1);
    EXPECT_FLOAT_EQ(pose[1].row[3].x, 1.5f);
    EXPECT_EQ(pose[1].row[3].w, 1.0f);
    EXPECT_EQ(pMotion->GetFrame(), 10.5f) << "evaluation advances by the speed";
}

TEST_F(Motion, SixteenBitKeysUseTheRowUnits)
{
    // false selects 16-bit keys. Their units differ by row: 100 becomes a translation of 10.0 (0.1
    // each), 16384 becomes a quarter turn (65536 to a full one), and scale keys count hundredths.
    MotionBodyDesc desc = Body(10, 2, false);
    desc.joints[1].lists[TX] = Keys({{0, 100.0f}});
    desc.joints[1].lists[RZ] = Keys({{0, 16384.0f}});
    desc.joints[1].lists[SX] = Keys({{0, 0.0f}, {2, 1.0f}});
    CKmo* pMotion = Build(desc);
    ASSERT_TRUE(pMotion->IsLoaded());

    EXPECT_NEAR(pMotion->LookupSample(MOTION_ROW_TRANSLATION, 0, 0.0f, 1).x, 10.0f, 1e-5f);
    EXPECT_NEAR(pMotion->LookupSample(MOTION_ROW_ROTATION, 0, 0.0f, 1).z, kPi / 2, 1e-4f);
    const Vector4 s0 = pMotion->LookupSample(MOTION_ROW_SCALE, 0, 1.0f, 1);
    const Vector4 s2 = pMotion->LookupSample(MOTION_ROW_SCALE, 2, 1.0f, 1);
    EXPECT_EQ(s0.x, 0.0f) << "a scale key of 0";
    EXPECT_NEAR(s2.x, 0.01f, 1e-7f) << "a scale key of 1";
    EXPECT_NEAR(s0.y, 1.0f, 1e-6f) << "keyless component of a keyed scale channel: 100 x 0.01";
    // Joint 0 has no scale keys at all, so the caller's default comes back unconverted, which is
    // why this comparison can be exact.
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_SCALE, 0, 1.0f, 0).x, 1.0f) << "keyless scale channel";

    // The pose of joint 0 is an unrotated unit scale.
    const std::vector<Matrix44> pose = PoseAt(pMotion, 0.0f, 1);
    Matrix44 identity;
    ExpectMatrixNear(pose[0], *Mat44Identity(&identity), 0.0f, "joint 0");
}

TEST_F(Motion, SmallScaleSamplesBecomeZero)
{
    MotionBodyDesc desc = Body(4, 1);
    // 0.0005 and -0.0009 fall inside the range that is flushed to zero and 0.001 sits on its edge.
    // TX repeats 0.0005 to show that a translation of the same size survives.
    desc.joints[0].lists[SX] = Keys({{0, 0.0005f}});
    desc.joints[0].lists[SY] = Keys({{0, -0.0009f}});
    desc.joints[0].lists[SZ] = Keys({{0, 0.001f}});
    desc.joints[0].lists[TX] = Keys({{0, 0.0005f}});
    CKmo* pMotion = Build(desc);
    const Vector4 s = pMotion->LookupSample(MOTION_ROW_SCALE, 0, 1.0f, 0);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.z, 0.001f) << "only values strictly inside (-0.001, 0.001)";
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_TRANSLATION, 0, 0.0f, 0).x, 0.0005f) << "scale only";
}

TEST_F(Motion, FramesWrapWithLoopAndHoldWithout)
{
    CKmo* pMotion = Build(Body(30, 1));
    struct Case {
        u8 uLoop;
        f32 fSet;
        f32 fExpected;
    };
    // With 30 frames, looping turns 31 into 31 - 30 = 1, while without looping the frame stops at
    // 30 - 1 = 29. Exactly 30 does not wrap, since the tables have an entry for frame n.
    for (const Case& c : {Case{1, 31.0f, 1.0f}, Case{0, 31.0f, 29.0f}, Case{1, 30.0f, 30.0f}, Case{0, 12.5f, 12.5f}}) {
        pMotion->SetLoop(c.uLoop);
        pMotion->SetFrame(c.fSet);
        EXPECT_EQ(pMotion->GetFrame(), c.fExpected) << "loop " << int(c.uLoop) << " frame " << c.fSet;
    }
    // Evaluation steps through the same rule.
    std::vector<Matrix44> out(1);
    pMotion->SetOutput(out.data(), 0, 1);
    pMotion->SetLoop(1);
    pMotion->SetFrame(29.5f);
    // 29.5 + 2.0 = 31.5 passes the end and wraps to 1.5.
    pMotion->SetSpeed(2.0f);
    pMotion->Evaluate(nullptr, 0.0f, 0.0f, 0, 0, 1);
    EXPECT_EQ(pMotion->GetFrame(), 1.5f);
}

TEST_F(Motion, NearAWholeFrameOnlyThatFrameIsSampled)
{
    MotionBodyDesc desc = Body(10, 1);
    desc.joints[0].lists[TX] = Keys({{4, 0.0f}, {5, 10.0f}});
    CKmo* pMotion = Build(desc);
    struct Case {
        f32 fFrame;
        s32 iInterpolate;
        f32 fExpected;
    };
    // Just below a whole frame the truncated frame is used, not the nearest: 4.99 reads frame 4
    // and gives 0, where mixing would give 9.9. 4.96 is far enough away to mix, giving 9.6. 5.02
    // gives 10 either way, because frame 6 still holds the key of frame 5.
    for (const Case& c : {Case{4.99f, 1, 0.0f}, Case{4.5f, 1, 5.0f}, Case{4.5f, 0, 0.0f}, Case{5.02f, 1, 10.0f},
                          Case{4.96f, 1, 9.6f}}) {
        const std::vector<Matrix44> pose = PoseAt(pMotion, c.fFrame, c.iInterpolate);
        EXPECT_NEAR(pose[0].row[3].x, c.fExpected, 1e-4f) << "frame " << c.fFrame << " interpolate " << c.iInterpolate;
    }
}

TEST_F(Motion, RotationIsSlerpedAndJointZeroKeepsNone)
{
    MotionBodyDesc desc = Body(2, 2);
    // Both joints get the same keys, so a difference between their matrices can only come from the
    // joint index.
    for (MotionJointDesc& joint : desc.joints) {
        joint.lists[RZ] = Keys({{0, 0.0f}, {1, kPi / 2}});
        joint.lists[SX] = Keys({{0, 2.0f}});
    }
    CKmo* pMotion = Build(desc);
    const std::vector<Matrix44> pose = PoseAt(pMotion, 0.5f, 1);

    Matrix44 expected, scaled;
    // Halfway from 0 to a quarter turn is kPi / 4.
    Mat44RotationZ(&expected, kPi / 4);
    Mat44Multiply(&scaled, *Mat44Scaling(&scaled, Vector4(2.0f, 1.0f, 1.0f, 0.0f)), expected);
    scaled.row[3] = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    ExpectMatrixNear(pose[1], scaled, 1e-5f, "joint 1 halfway");
    Matrix44 scaleOnly;
    Mat44Scaling(&scaleOnly, Vector4(2.0f, 1.0f, 1.0f, 0.0f));
    ExpectMatrixNear(pose[0], scaleOnly, 0.0f, "joint 0");

    // EvaluateBlend rotates every joint, joint 0 included.
    std::vector<Matrix44> out(2);
    pMotion->SetOutput(out.data(), 0, 2);
    pMotion->SetJointLimit(10, 0);
    // PoseAt stepped the frame on to 1.5, so it has to be set back to compare with the same
    // expected matrix.
    pMotion->SetFrame(0.5f);
    pMotion->EvaluateBlend(nullptr, 1.0f, 0.0f, 0, 0, nullptr, 1);
    ExpectMatrixNear(out[0], scaled, 1e-5f, "joint 0 by EvaluateBlend");
}

TEST_F(Motion, BlendingMixesTowardTheOtherMotion)
{
    MotionBodyDesc descA = Body(4, 3);
    MotionBodyDesc descB = Body(4, 2);
    for (MotionJointDesc& joint : descA.joints) {
        joint.lists[TX] = Keys({{0, 10.0f}});
        joint.lists[RZ] = Keys({{0, kPi / 2}});
        joint.lists[SX] = Keys({{0, 3.0f}});
    }
    descB.joints[0].lists[TX] = Keys({{0, 20.0f}, {2, 40.0f}});
    descB.joints[1].lists[TX] = Keys({{0, 30.0f}});
    CKmo* pA = Build(descA);
    CKmo* pB = Build(descB);

    std::vector<Matrix44> out(3);
    pA->SetOutput(out.data(), 5, 3);
    // The limit is the last joint written, not a count, so 2 covers all three joints. The second
    // argument is the slot, which must match the one given to SetOutput and EvaluateBlend.
    pA->SetJointLimit(2, 5);
    pA->SetJointBlendEnabled(2, 0);
    // Indexed by pA's joint and giving pB's joint, or -1 for none. Joint 1 thus mixes with a joint
    // that has not moved: 0.75 x 0 + 0.25 x 10 = 2.5.
    const s32 aiMap[3] = {1, -1, 0};
    pA->SetFrame(0.0f);
    // The weight is pA's own share, so 0.25 leaves 0.75 for pB. The 2.7 is pB's frame, separate
    // from the one set on pA.
    pA->EvaluateBlend(pB, 0.25f, 2.7f, 0, 5, aiMap, 0);

    // Joint 0 mixes with B's joint 1 (30): 0.75 x 30 + 0.25 x 10.
    EXPECT_FLOAT_EQ(out[0].row[3].x, 25.0f);
    Matrix44 rot;
    // pB's joint 1 is not turned, so a quarter of pA's kPi / 2 remains, which is kPi / 8. The
    // scales mix to 0.75 x 1 + 0.25 x 3 = 1.5.
    Mat44RotationZ(&rot, kPi / 8);
    EXPECT_NEAR(out[0].row[0].x, (0.75f + 0.25f * 3.0f) * rot.row[0].x, 1e-5f) << "scale and rotation mixed";
    EXPECT_NEAR(out[0].row[0].y, (0.75f + 0.25f * 3.0f) * rot.row[0].y, 1e-5f);
    // Joint 1 maps to -1: the rest pose.
    EXPECT_FLOAT_EQ(out[1].row[3].x, 2.5f);
    // Joint 2 has blending switched off.
    EXPECT_FLOAT_EQ(out[2].row[3].x, 10.0f);

    // B sampled at its truncated frame 2 (40) through the map for joint 2 -> 0.
    pA->SetJointBlendEnabled(2, 1);
    pA->SetFrame(0.0f);
    pA->EvaluateBlend(pB, 0.5f, 2.7f, 0, 5, aiMap, 0);
    // 0.5 x 40 + 0.5 x 10.
    EXPECT_FLOAT_EQ(out[2].row[3].x, 25.0f);

    // No blending at weight 1 or without another motion.
    for (const CKmo* pOther : {static_cast<const CKmo*>(pB), static_cast<const CKmo*>(nullptr)}) {
        pA->SetFrame(0.0f);
        // Without another motion the weight has no effect: it is 0 here, yet pA's own 10 comes out
        // in full.
        pA->EvaluateBlend(pOther, pOther ? 1.0f : 0.0f, 0.0f, 0, 5, aiMap, 0);
        EXPECT_FLOAT_EQ(out[0].row[3].x, 10.0f);
        EXPECT_FLOAT_EQ(out[1].row[3].x, 10.0f);
    }
}

// Rotations are worked out once a sample and kept: a motion that has
// evaluated other frames (and joints sharing samples' slots) first must
// give every frame exactly what a fresh motion gives, blended or not.
TEST_F(Motion, KeptRotationsMatchAFreshEvaluation)
{
    // fTurn scales the angles but not the key frames, so two motions made with different values
    // have tables of the same shape and different rotations.
    auto desc = [](f32 fTurn) {
        MotionBodyDesc d = Body(6, 4);
        d.joints[1].lists[RX] = Keys({{0, 0.1f * fTurn}, {2, 0.7f * fTurn}, {5, -1.2f * fTurn}});
        d.joints[1].lists[RZ] = Keys({{1, 0.4f * fTurn}, {4, 2.0f * fTurn}});
        d.joints[2].lists[RY] = Keys({{0, -0.5f * fTurn}, {3, 1.5f * fTurn}, {6, 0.2f * fTurn}});
        d.joints[3].lists[TX] = Keys({{0, 1.0f}});  // a rotation without keys
        // This matters for the blend ways only, since Evaluate gives joint 0 no rotation.
        d.joints[0].lists[RZ] = Keys({{0, 0.3f * fTurn}, {6, -0.9f * fTurn}});
        return d;
    };
    MotionBodyDesc other = Body(6, 4);
    other.joints[1].lists[RY] = Keys({{0, 0.8f}, {3, -0.6f}});
    other.joints[2].lists[RX] = Keys({{0, 1.1f}});

    struct Way {
        const char* pszName;
        bool bBlend;     // EvaluateBlend (else Evaluate)
        s32 iInterpolate;
        f32 fWeight;     // of this motion against the other (blends only)
    };
    const Way kWays[] = {
        {"evaluate between frames", false, 1, 0.0f},
        {"evaluate whole frames", false, 0, 0.0f},
        {"blend between frames", true, 1, 1.0f},
        {"blend whole frames", true, 0, 1.0f},
        {"blend toward the other", true, 1, 0.4f},
        {"blend toward the other on whole frames", true, 0, 0.4f},
    };
    // Whole frames and frames in between are both needed, as they read one sample or two. 6.0 is
    // the last entry of a six-frame table.
    const f32 kFrames[] = {0.0f, 0.5f, 1.25f, 2.0f, 2.75f, 3.5f, 4.9f, 5.5f, 6.0f};
    CKmo* pOther = Build(other);
    auto poseOf = [&](CKmo* pMotion, const Way& way, f32 fFrame) {
        std::vector<Matrix44> out = FilledMatrices(4);
        pMotion->SetOutput(out.data(), 0, 4);
        pMotion->SetJointLimit(10, 0);
        pMotion->SetFrame(fFrame);
        if (way.bBlend) {
            // The other motion is sampled at the same frame. At weight 1.0 it adds nothing, so
            // those ways test EvaluateBlend's own sampling without a mix.
            pMotion->EvaluateBlend(pOther, way.fWeight, fFrame, 0, 0, nullptr, way.iInterpolate);
        } else {
            pMotion->Evaluate(nullptr, 0.0f, 0.0f, 0, 0, way.iInterpolate);
        }
        return out;
    };
    auto expectSame = [](const std::vector<Matrix44>& a, const std::vector<Matrix44>& b, const std::string& what) {
        // A failed ASSERT returns from this lambda only, so the test goes on with the next frame.
        // The lambda has to return void for the macro to compile.
        ASSERT_EQ(a.size(), b.size());
        for (size_t j = 0; j < a.size(); ++j) {
            // Compares bytes rather than values, so even 0.0 against -0.0 counts as a difference.
            EXPECT_EQ(std::memcmp(&a[j], &b[j], sizeof(Matrix44)), 0) << what << ", joint " << j;
        }
    };

    CKmo* pWarm = Build(desc(1.0f));
    // Runs every way over every frame first, so that the comparisons below meet a motion that has
    // already worked out its rotations.
    for (const Way& way : kWays) {
        for (const f32 fFrame : kFrames) poseOf(pWarm, way, fFrame);
    }
    for (const Way& way : kWays) {
        // Latest frames first, so the kept rotations come from other frames' evaluations.
        for (size_t i = std::size(kFrames); i-- > 0;) {
            // A new motion for each comparison has evaluated nothing before this frame, so it
            // cannot share a stale value with pWarm.
            CKmo* pFresh = Build(desc(1.0f));
            const std::string what = std::string(way.pszName) + " at frame " + std::to_string(kFrames[i]);
            expectSame(poseOf(pWarm, way, kFrames[i]), poseOf(pFresh, way, kFrames[i]), what);
        }
    }

    // A motion built again over another image forgets what it kept.
    m_images.push_back(WriteKmoImage(desc(-2.0f)));
    // Do not use this reference after the next Build: growing m_images may move the vector it
    // names, although the bytes handed to the motion stay where they are.
    std::vector<u8>& image = m_images.back();
    // The new image has the same key frames with angles turned by -2 instead of 1. A rotation left
    // over from the old build would still fit its slot and would show up as a wrong matrix.
    pWarm->Unload();
    ASSERT_EQ(pWarm->MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), 0);
    for (const Way& way : kWays) {
        for (const f32 fFrame : kFrames) {
            CKmo* pFresh = Build(desc(-2.0f));
            const std::string what = std::string("rebuilt, ") + way.pszName + " at frame " + std::to_string(fFrame);
            expectSame(poseOf(pWarm, way, fFrame), poseOf(pFresh, way, fFrame), what);
        }
    }
}

TEST_F(Motion, JointLimitAndOutputSizeBoundWhatIsWritten)
{
    MotionBodyDesc desc = Body(4, 5);
    for (MotionJointDesc& joint : desc.joints) {
        joint.lists[TX] = Keys({{0, 1.0f}});
    }
    CKmo* pMotion = Build(desc);

    std::vector<Matrix44> out = FilledMatrices(5);
    pMotion->SetOutput(out.data(), 1, 5);
    // Joints 0, 1 and 2 are written and 3 and 4 keep their filler, because the limit includes its
    // own joint.
    pMotion->SetJointLimit(2, 1);
    pMotion->EvaluateBlend(nullptr, 0.0f, 0.0f, 0, 1, nullptr, 1);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(IsFiller(out[static_cast<size_t>(j)]), j > 2) << "joint " << j;
    }

    // An array of three matrices takes three joints, whatever the limit.
    std::vector<Matrix44> small(3);
    pMotion->SetOutput(small.data(), 2, 3);
    // The motion has five joints and this limit admits them all, so it is the size passed to
    // SetOutput that keeps joints 3 and 4 from landing past the end of small.
    pMotion->SetJointLimit(31, 2);
    pMotion->EvaluateBlend(nullptr, 0.0f, 0.0f, 0, 2, nullptr, 1);
    pMotion->Evaluate(nullptr, 0.0f, 0.0f, 0, 2, 1);
    EXPECT_EQ(small[2].row[3].x, 1.0f);

    // Disabled joints are skipped; an empty slot writes nothing and keeps the frame.
    out = FilledMatrices(5);
    pMotion->SetOutput(out.data(), 1, 5);
    pMotion->SetJointEnabled(1, 0);
    EXPECT_FALSE(pMotion->IsJointEnabled(1));
    // Joint 5 is one past the last joint and reads as disabled rather than being an error.
    EXPECT_FALSE(pMotion->IsJointEnabled(5));
    pMotion->Evaluate(nullptr, 0.0f, 0.0f, 0, 1, 1);
    EXPECT_TRUE(IsFiller(out[1]));
    // Joint 4 is written although slot 1 was last given a limit of 2. Do not count on that limit
    // to bound Evaluate after a new SetOutput; the array size has to do it.
    EXPECT_FALSE(IsFiller(out[4]));
    const f32 fFrame = pMotion->GetFrame();
    // Neither slot 3 nor slot 32 was given an output. A call that evaluates steps the frame by the
    // speed, so an unchanged frame shows that both calls left early.
    pMotion->Evaluate(nullptr, 0.0f, 0.0f, 0, 3, 1);
    pMotion->Evaluate(nullptr, 0.0f, 0.0f, 0, 32, 1);
    EXPECT_EQ(pMotion->GetFrame(), fFrame);
}

TEST_F(Motion, BindPositionsAreSubtracted)
{
    MotionBodyDesc desc = Body(2, 2);
    desc.bBindPositions = true;
    desc.joints[1].lists[TY] = Keys({{0, 5.0f}});
    desc.joints[1].bindPos = {1.0f, 2.0f, 3.0f};
    CKmo* pMotion = Build(desc);
    const std::vector<Matrix44> pose = PoseAt(pMotion, 0.0f, 0);
    // Only TY has a key, so x and z start from 0: 0 - 1 = -1, 5 - 2 = 3 and 0 - 3 = -3.
    EXPECT_EQ(pose[1].row[3].x, -1.0f);
    EXPECT_EQ(pose[1].row[3].y, 3.0f);
    EXPECT_EQ(pose[1].row[3].z, -3.0f);
    ASSERT_NE(pMotion->GetJointKeys(), nullptr);
    EXPECT_EQ(pMotion->GetJointKeys()[1], 0x1001u);
}

TEST_F(Motion, LargeTablesUseWideStarts)
{
    MotionBodyDesc desc = Body(30000, 2);
    for (MotionJointDesc& joint : desc.joints) {
        joint.lists[TX] = Keys({{0, 1.0f}, {29999, 2.0f}});
        joint.lists[RX] = Keys({{100, 0.5f}});
    }
    // The fifth keyed channel, next to TX and RX on both joints. 5 x 30001 = 150005 entries are
    // more than a 16-bit start can address.
    desc.joints[1].lists[SZ] = Keys({{20000, 4.0f}});
    CKmo* pMotion = Build(desc);
    ASSERT_TRUE(pMotion->IsLoaded());
    EXPECT_EQ(pMotion->GetIndexWidth(), 1) << "5 keyed channels x 30001 entries";
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_TRANSLATION, 29999, 0.0f, 1).x, 2.0f);
    // Frame 19999 comes before the only key, at 20000, and so takes its value; frame 7 does the
    // same with the key at 100 below.
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_SCALE, 19999, 1.0f, 1).z, 4.0f);
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_ROTATION, 7, 0.0f, 1).x, 0.5f);

    MotionBodyDesc narrow = Body(30000, 2);
    narrow.joints[0].lists[TX] = Keys({{0, 1.0f}});
    narrow.joints[1].lists[TX] = Keys({{0, 1.0f}});
    // 60002 entries stay below 65536. A third keyed channel would make 90003 and need wide starts.
    EXPECT_EQ(Build(narrow)->GetIndexWidth(), 0) << "2 x 30001 entries fit 16 bits";
}

TEST_F(Motion, RepeatedUnsortedAndLateKeysStayInsideTheTables)
{
    MotionBodyDesc desc = Body(10, 3);
    // Every list repeats frame 3; one list also repeats alone.
    for (int c = TX; c <= TZ; ++c) {
        desc.joints[0].lists[static_cast<size_t>(c)] = Keys({{0, 1.0f}, {3, 2.0f}, {3, 9.0f}, {6, 3.0f}});
    }
    // Only TX repeats frame 6, so the three lists of this channel differ in length while sharing
    // the same distinct frames 0, 3 and 6.
    desc.joints[0].lists[TX].push_back({6, 4.0f});
    // Out of order.
    desc.joints[1].lists[TX] = Keys({{5, 5.0f}, {2, 2.0f}, {8, 8.0f}});
    // Every key after the last frame.
    desc.joints[2].lists[TX] = Keys({{50, 6.0f}, {60, 7.0f}});
    CKmo* pMotion = Build(desc);
    ASSERT_TRUE(pMotion->IsLoaded());
    // Of the two keys at frame 3 the first one counts, so y is 2.0 and not 9.0.
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_TRANSLATION, 4, 0.0f, 0).y, 2.0f);
    EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_TRANSLATION, 10, 0.0f, 0).z, 3.0f);
    // Joint 1's keys are out of order and no value is promised for them; its lookups only have to
    // run for each frame without leaving the tables.
    for (s32 f = 0; f <= 10; ++f) {
        // Frames before the first key take it, so with both keys past the end every frame gets 6.0
        // and the key at 60 is not reached.
        EXPECT_EQ(pMotion->LookupSample(MOTION_ROW_TRANSLATION, f, 0.0f, 2).x, 6.0f) << "frame " << f;
        (void)pMotion->LookupSample(MOTION_ROW_TRANSLATION, f, 0.0f, 1);
    }
}

TEST_F(Motion, OddFramesAreSampledSafely)
{
    MotionBodyDesc desc = Body(5, 1);
    desc.joints[0].lists[TX] = Keys({{0, 1.0f}, {5, 6.0f}});
    CKmo* pMotion = Build(desc);
    // Converting a NaN, an infinity or 1e30 straight to an integer is undefined in C++, so such a
    // frame must be dealt with before it becomes a table index. The test fixes no value, only that
    // the joint gets written.
    for (f32 f : {-3.5f, NAN, INFINITY, -INFINITY, 1e30f}) {
        const std::vector<Matrix44> pose = PoseAt(pMotion, f, 1);
        EXPECT_FALSE(IsFiller(pose[0])) << f;
    }
}

TEST_F(Motion, AnImageBuildsOnce)
{
    std::vector<u8> image = WriteKmoImage(Body(4, 2));
    CKmo first, second;
    ASSERT_EQ(first.MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), 0);
    // Building writes this mark into the caller's buffer, so the image is no longer the bytes that
    // WriteKmoImage made.
    EXPECT_EQ(image[offsetof(KmoHeader, uBuiltMark)], 1);
    EXPECT_EQ(first.GetLoadState(), CKmo::LOAD_BUILT);
    // The buffer remains the caller's to keep and release; a motion read by Load owns its image
    // instead.
    EXPECT_FALSE(first.OwnsImage());

    EXPECT_EQ(second.MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), -1);
    EXPECT_FALSE(second.IsLoaded()) << "a failed build is not loaded";
    EXPECT_EQ(second.GetJointCount(), 0);
    EXPECT_EQ(second.GetJointKeys(), nullptr);
    std::vector<Matrix44> out = FilledMatrices(2);
    second.SetOutput(out.data(), 0, 2);
    // Evaluating a motion that failed to build does nothing, even with a valid output set.
    second.Evaluate(nullptr, 0.0f, 0.0f, 0, 0, 1);
    EXPECT_TRUE(IsFiller(out[0]));

    // A refused rebuild also unloads the motion that was there, whereas a second Load on a built
    // motion leaves it alone.
    EXPECT_EQ(first.MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), -1) << "the same object too";
    EXPECT_FALSE(first.IsLoaded());
    // The mark stays after the motion is unloaded, so another build needs a fresh copy of the
    // image.
    EXPECT_EQ(image[offsetof(KmoHeader, uBuiltMark)], 1);
}

TEST_F(Motion, UnloadForgetsTheBuild)
{
    CKmo* pMotion = Build(Body(4, 2));
    // Moves the flag away from 1, so that the check below can see Unload put it back.
    pMotion->SetLoop(0);
    pMotion->Unload();
    EXPECT_FALSE(pMotion->IsLoaded());
    EXPECT_EQ(pMotion->GetFrameCount(), 0);
    // -1 means there are no tables; 0 and 1 stand for 16-bit and wide starts.
    EXPECT_EQ(pMotion->GetIndexWidth(), -1);
    EXPECT_EQ(pMotion->GetLoop(), 1);
    EXPECT_TRUE(CMemory::CheckHeap());
}

// Corrupt images: each damages one field of a good one.
struct CorruptCase {
    const char* pszName;
    // A plain function pointer is enough because the lambdas in the table capture nothing. layout
    // says where the parts of the good image lie, so a case can patch a field by its offset.
    void (*pfnDamage)(std::vector<u8>* pImage, const MotionImageLayout& layout);
};

// The huge values aim at bounds checks done in 32 bits: 0xFFFFFFF0 plus 16 wraps to 0, and
// 0x20000000 components of 12 bytes no longer fit. 0xFFFF and 0x8000 are negative as signed 16-bit
// counts. Two joints have 2 x 9 = 18 components, so four joints would need 36, and 12 * 17 is the
// offset of the last component.
const CorruptCase kCorruptCases[] = {
    {"empty", [](std::vector<u8>* p, const MotionImageLayout&) { p->clear(); }},
    {"header cut", [](std::vector<u8>* p, const MotionImageLayout&) { p->resize(11); }},
    {"cut one byte short", [](std::vector<u8>* p, const MotionImageLayout&) { p->pop_back(); }},
    {"body past the end",
     [](std::vector<u8>* p, const MotionImageLayout&) { PatchU32(p, 4, static_cast<u32>(p->size()) - 8); }},
    {"body offset huge", [](std::vector<u8>* p, const MotionImageLayout&) { PatchU32(p, 4, 0xFFFFFFF0u); }},
    {"no clip", [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x00, 0); }},
    {"clips past the end",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x00, 0x10000000u); }},
    {"clip offset huge", [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x04, 0xFFFFFFFCu); }},
    {"negative frame count", [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU16(p, l.uClip + 0, 0xFFFF); }},
    {"negative joint count", [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU16(p, l.uClip + 2, 0x8000); }},
    {"joints past the components", [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU16(p, l.uClip + 2, 4); }},
    {"first component past the end",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uClip + 4, 0xFFFFFFF8u); }},
    {"component count huge",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x1C, 0x20000000u); }},
    {"joint keys past the end",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x18, static_cast<u32>(p->size()) - 4); }},
    {"bind positions past the end",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x14, static_cast<u32>(p->size()) - 24); }},
    {"optional offset past the end",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x0C, static_cast<u32>(p->size())); }},
    {"key pool past the end",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uBody + 0x28, static_cast<u32>(p->size()) + 4); }},
    {"first key past the pool",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU32(p, l.uComponents + 12 * 3, 0x3FFFFFFFu); }},
    {"key count past the pool",
     [](std::vector<u8>* p, const MotionImageLayout& l) { PatchU16(p, l.uComponents + 12 * 17 + 4, 0xFFFF); }},
};

MotionBodyDesc CorruptBase(bool bFloatKeys)
{
    MotionBodyDesc desc = Body(8, 2, bFloatKeys);
    // Bind positions are switched on so that the case which moves their offset damages a part that
    // is in use.
    desc.bBindPositions = true;
    desc.joints[0].lists[TX] = Keys({{0, 1.0f}, {4, 2.0f}});
    desc.joints[1].lists[RY] = Keys({{2, 3.0f}});
    desc.joints[1].lists[SZ] = Keys({{0, 100.0f}, {8, 50.0f}});
    return desc;
}

TEST_F(Motion, CorruptImagesAreRefused)
{
    // Float and 16-bit keys differ in size, so the key pool's bounds have to hold for both.
    for (bool bFloatKeys : {true, false}) {
        MotionImageLayout layout;
        const std::vector<u8> good = WriteKmoImage(CorruptBase(bFloatKeys), &layout);
        {
            std::vector<u8> copy = good;
            CKmo motion;
            // Shows that the undamaged image builds, without which the refusals below would prove
            // nothing. It builds from a copy because good must stay unmarked for the cases.
            ASSERT_EQ(motion.MakeFromMemory(copy.data(), static_cast<s32>(copy.size()), 0, -1), 0) << "base image";
        }
        for (const CorruptCase& c : kCorruptCases) {
            std::vector<u8> image = good;
            c.pfnDamage(&image, layout);
            const std::vector<u8> damaged = image;
            CKmo motion;
            // In the empty case the size is 0 and data() may be null.
            EXPECT_EQ(motion.MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), -1) << c.pszName;
            EXPECT_FALSE(motion.IsLoaded()) << c.pszName;
            EXPECT_EQ(motion.GetJointCount(), 0) << c.pszName;
            // All checks have to be done before the first write, the built mark included, or a
            // refused image would come back changed.
            EXPECT_EQ(image, damaged) << c.pszName << ": a refused image is not written";
        }
    }
    EXPECT_TRUE(CMemory::CheckHeap());
}

TEST_F(Motion, WrongMagicLeavesNoBody)
{
    std::vector<u8> image = WriteKmoImage(Body(8, 2));
    image[3] = '1';
    CKmo motion;
    EXPECT_EQ(motion.MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), -1);
    // The body itself is intact here, so counts of 0 show that nothing from it is kept once the
    // magic fails.
    EXPECT_EQ(motion.GetFrameCount(), 0);
    EXPECT_EQ(motion.GetJointCount(), 0);
}

TEST_F(Motion, OversizedTablesAreRefused)
{
    // 3,000 joints x 3 keyed channels x 32,768 entries do not fit one block.
    MotionBodyDesc desc = Body(32767, 3000);
    // Three keyed channels on each joint make 294,912,000 entries. 32767 is the largest frame
    // count that a signed 16-bit field holds, and the image itself is valid.
    for (MotionJointDesc& joint : desc.joints) {
        joint.lists[TX] = Keys({{0, 1.0f}});
        joint.lists[RX] = Keys({{0, 1.0f}});
        joint.lists[SX] = Keys({{0, 1.0f}});
    }
    std::vector<u8> image = WriteKmoImage(desc);
    CKmo motion;
    EXPECT_EQ(motion.MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1), -1);
    EXPECT_FALSE(motion.IsLoaded());
    // The refusal comes before the mark is set, so the image is not used up by the failed build.
    EXPECT_EQ(image[offsetof(KmoHeader, uBuiltMark)], 0);
    EXPECT_TRUE(CMemory::CheckHeap());
}

}  // namespace
