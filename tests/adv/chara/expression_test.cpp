// Expressions, motions and lip-sync on a character's portrait.
#include "advchara_fixture.h"

#include "tools/lipsync_writer.h"

namespace {

class AdvCharaExprTest : public AdvCharaTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the envelope is then written once for the test and used
        // again by each LipSyncTaken call.
        AdvCharaTest::SetUp();
        LipSyncEnvelopeDesc env;
        env.samples.assign(120, 0x83);
        m_env = WriteLipSyncEnvelope(env);
    }
    // This reads the channels stored in the portrait's instance, so it shows what reached the
    // portrait and not what the tables say. It needs a loaded portrait.
    const s32* Tracks() const { return m_chara.portrait.pInstance->sLipSync.anShapeChannel; }
    // Starts lip-sync from a fresh clip; true when the portrait took it.
    bool LipSyncTaken()
    {
        // The old clip is stopped and its record cleared first. A sample pointer found afterwards
        // can then only come from this StartLipSync.
        m_chara.portrait.StopLipSync();
        m_chara.portrait.sLipSync = {};
        m_chara.StartLipSync(m_env.data(), u32(m_env.size()));
        return m_chara.portrait.sLipSync.pSamples != nullptr;
    }
    // Drawn: visible at an opacity above 0 (a starting motion turns hidden
    // layers into visible ones at opacity 0, to fade them).
    bool Shown(s32 id) const { return Visible(id) && Opacity(id) > 0.0f; }
    // Runs frames until the portrait motion has ended (bounded).
    void RunOutMotion()
    {
        for (int i = 0; i < 100 && !m_chara.IsMotionIdle(); ++i) {
            Frame();
        }
        // A failed ASSERT in a helper leaves only the helper, so the calling test would still run
        // on.
        ASSERT_TRUE(m_chara.IsMotionIdle());
    }
    // Held as a member so that the bytes outlive the StartLipSync calls that are given a pointer
    // to them.
    std::vector<u8> m_env;
};

TEST_F(AdvCharaExprTest, ExpressionShowsItsLayersAndTracks)
{
    Load(LayeredPack(), 0, 0);
    // Expression 17 uses base face 2, which brings layers 4, 5 and 6 and tracks 10 to 12; layers
    // 19 and 27 are its own. The second argument says whether to force the change while a motion
    // runs.
    m_chara.SetExpression(17, false);
    EXPECT_EQ(17, m_chara.nCurExpr);
    EXPECT_EQ(2, m_chara.nBaseFace);
    for (s32 id : {4, 5, 6, 19, 27}) {
        EXPECT_TRUE(Visible(id)) << "layer " << id;
        EXPECT_EQ(1.0f, Opacity(id)) << "layer " << id;
    }
    // Hiding touches only the visible flag. The 0.5 is the opacity the layers had before, while
    // shown layers are raised to 1.
    for (s32 id : {7, 8, 9, 21, 23, 28, 33}) {
        EXPECT_FALSE(Visible(id)) << "layer " << id << " belongs to another expression";
        EXPECT_EQ(0.5f, Opacity(id)) << "hidden layers keep their opacity";
    }
    EXPECT_TRUE(Visible(3)) << "layers no expression names are left alone";
    EXPECT_EQ(0.5f, Opacity(3));
    EXPECT_EQ(10, Tracks()[0]);
    EXPECT_EQ(11, Tracks()[1]);
    EXPECT_EQ(12, Tracks()[2]);

    m_chara.SetExpression(26, false);
    for (s32 id : {4, 5, 6, 27}) {
        EXPECT_FALSE(Visible(id)) << "layer " << id;
    }
    for (s32 id : {7, 8, 9, 21, 28, 33}) {
        EXPECT_TRUE(Visible(id)) << "layer " << id;
    }
    EXPECT_FALSE(Visible(19)) << "shared by 1 and 17, not by 26";
    EXPECT_EQ(13, Tracks()[0]);

    // Out of range: nothing changes.
    for (s32 n : {31, -1, 100}) {
        // Forcing gets past a running motion but not past the range check: 31 is one past the last
        // expression of model 0 and is refused all the same.
        m_chara.SetExpression(n, true);
        EXPECT_EQ(26, m_chara.nCurExpr) << n;
        EXPECT_TRUE(Visible(33)) << n;
    }
}

TEST_F(AdvCharaExprTest, ModelFifteenHasNoExpressionSeventeen)
{
    Load(LayeredPack(), 15, 0);
    m_chara.SetExpression(14, false);
    EXPECT_EQ(14, m_chara.nCurExpr);
    EXPECT_EQ(5, m_chara.nBaseFace);
    EXPECT_EQ(16, Tracks()[0]);
    // The model has 17 expressions, so 16 is its last. The refused call has to leave layer 18,
    // which belongs to expression 14, visible.
    m_chara.SetExpression(17, true);
    EXPECT_EQ(14, m_chara.nCurExpr);
    EXPECT_EQ(5, m_chara.nBaseFace);
    EXPECT_TRUE(Visible(18));
}

TEST_F(AdvCharaExprTest, BaseFaceZeroSilencesLipSyncUntilTheNextExpression)
{
    Load(LayeredPack(), 0, 0);
    EXPECT_FALSE(LipSyncTaken()) << "no expression yet: base face 0";
    m_chara.SetExpression(1, false);
    EXPECT_TRUE(LipSyncTaken());
    // Expression 29 has base face 0. Its tracks are 5 6 7 like those of expression 1, so it is the
    // base face that makes StartLipSync refuse the clip, not the tracks.
    m_chara.SetExpression(29, false);
    EXPECT_EQ(0, m_chara.nBaseFace);
    EXPECT_TRUE(Visible(23));
    EXPECT_FALSE(LipSyncTaken());
    // Asked twice to show that the refusal lasts and is not used up by the first attempt.
    EXPECT_FALSE(LipSyncTaken());
    m_chara.SetExpression(17, false);
    EXPECT_TRUE(LipSyncTaken());
}

TEST_F(AdvCharaExprTest, MotionBringsItsExpressionAndTheCurrentOneReturns)
{
    Load(LayeredPack(), 0, 0);
    m_chara.bShown = 1;
    m_chara.Enter(9, 0, 0);
    Frame();
    EXPECT_EQ(0, m_chara.nCurExpr) << "an entrance shows the neutral face";
    // This has to come after Enter, which puts the face back to expression 0.
    m_chara.SetExpression(17, false);
    ASSERT_TRUE(Shown(19));

    // The expression is looked up by model, pose and motion and applied inside the call, before
    // any frame runs. Expression 4 names no layers, so layer 19 goes out.
    m_chara.PlayMotion(0);
    EXPECT_EQ(4, m_chara.nCurExpr) << "motion 0 of model 0 pose 0 brings expression 4";
    EXPECT_FALSE(Shown(19));
    EXPECT_EQ(0, m_chara.nCurMotion);
    EXPECT_FALSE(m_chara.IsMotionIdle());
    EXPECT_EQ(1, m_chara.bExprRestore);

    m_chara.SetExpression(1, false);
    EXPECT_EQ(4, m_chara.nCurExpr) << "refused while the motion runs";
    EXPECT_FALSE(Shown(19));
    m_chara.SetExpression(29, true);
    EXPECT_EQ(29, m_chara.nCurExpr) << "a forced change goes through";
    // Expression 4 is put back by force so that the restore checked below has the motion's own
    // expression to apply.
    m_chara.SetExpression(4, true);

    // Layer 19 shown by hand: the restore at the end of the motion applies
    // expression 4 again and hides it.
    m_chara.portrait.SetLayerVisible(19, 1);
    m_chara.portrait.SetLayerOpacity(19, 1.0f);
    Frame();
    EXPECT_TRUE(Shown(19)) << "no restore while the motion runs";
    RunOutMotion();
    // The restore may come in the frame that ends the motion or in the one after it; the test
    // accepts both.
    if (m_chara.bExprRestore != 0) {
        Frame();
    }
    EXPECT_EQ(0, m_chara.bExprRestore);
    EXPECT_EQ(4, m_chara.nCurExpr);
    EXPECT_FALSE(Shown(19)) << "the motion's expression was applied again";
    m_chara.SetExpression(1, false);
    EXPECT_EQ(1, m_chara.nCurExpr) << "accepted once the motion has ended";
}

TEST_F(AdvCharaExprTest, MotionsOutsideTheirArraysChangeNothing)
{
    Load(DemoPortraitPack(), 0, 0);
    m_chara.SetExpression(1, false);
    // 2 is the first motion past the end for this pose. A refused motion leaves the portrait idle
    // and asks for no restore, so the loop can go on with the same character.
    for (s32 m : {2, -1, 40}) {
        m_chara.PlayMotion(m);
        EXPECT_EQ(-1, m_chara.nCurMotion) << m;
        EXPECT_TRUE(m_chara.IsMotionIdle()) << m;
        EXPECT_EQ(0, m_chara.bExprRestore) << m;
        EXPECT_EQ(1, m_chara.nCurExpr) << m;
    }

    // Motion 1 of pose 0 and any motion of a pose the table does not list
    // play without an expression of their own.
    m_chara.PlayMotion(1);
    EXPECT_EQ(1, m_chara.nCurMotion);
    EXPECT_FALSE(m_chara.IsMotionIdle());
    EXPECT_EQ(1, m_chara.nCurExpr);
    // The motion is played out so that the next PlayMotion starts from an idle portrait.
    RunOutMotion();

    // The pose is set by hand to one without entries in the motion table. The lookup gives −1, so
    // the motion plays and expression 1 stays.
    m_chara.nPose = 5;
    m_chara.PlayMotion(0);
    EXPECT_EQ(0, m_chara.nCurMotion);
    EXPECT_EQ(1, m_chara.nCurExpr);
}

}  // namespace
