// The stream camera on a written camera motion: timed playback, playback
// locked to the character's body-motion frame, looping, stopping, and the
// path turned and moved with the character.
#include <gtest/gtest.h>

#include <cmath>

#include "event_fixture.h"
#include "graphics/kmd/ckcm.h"
#include "stage/ccameramgr.h"
#include "stage/cseqplayer.h"
#include "stage/cstreamcamera.h"
#include "system/fixed_arena.h"
#include "tools/motion_writer.h"

namespace {

constexpr s16 kFrames = 20;

// The eye runs along x (10 a frame) 50 in front, looking at (0, 0, -100).
std::vector<u8> PathImage()
{
    MotionBodyDesc desc;
    desc.iFrameCount = kFrames;
    desc.joints.resize(3);
    for (u32 j = 0; j < 3; ++j) {
        desc.joints[j].uKey = 0x1000u + j;
    }
    for (u16 f = 0; f < static_cast<u16>(kFrames); ++f) {
        desc.joints[0].lists[0].push_back({f, 10.0f * f});
    }
    desc.joints[0].lists[2] = {{0, 50.0f}};
    desc.joints[1].lists[2] = {{0, -100.0f}};
    desc.joints[2].lists[2] = {{0, 12.0f}};
    return WriteKcmImage(desc, KcmLensDesc());
}

class BodyFrameChara : public EventChara {
public:
    f32 GetBodyMotionFrame() override { return fBodyFrame; }
    f32 fBodyFrame = 0.0f;
};

class StreamCameraTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_image = PathImage();
        ASSERT_TRUE(m_kcm.MakeData(m_image.data(), static_cast<s32>(m_image.size()), nullptr));
        m_cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
        m_cam.SetWorkBuffer(m_buffer);
    }
    void TearDown() override
    {
        m_cam.Release();
        m_kcm.Release();
        EventTest::TearDown();
    }
    void Play(CCast* pChara, s32 iKind, bool bLoop)
    {
        m_cam.SetTarget(pChara);
        m_cam.SetPlaybackKind(iKind);
        m_cam.Setup(&m_kcm, bLoop, 0.0f, -1.0f);
    }
    Vector4 Eye() const
    {
        Vector4 v;
        m_cam.GetPosition(&v);
        return v;
    }
    // The eye a fresh motion shows at a frame.
    Vector4 EyeAt(f32 fFrame)
    {
        CKcm ref;
        EXPECT_TRUE(ref.MakeData(m_image.data(), static_cast<s32>(m_image.size()), nullptr));
        alignas(16) Matrix44 out[3];
        ref.SetOutputMatrices(out, 3);
        ref.SetEndFrame(-1.0f);
        ref.SetFrame(fFrame);
        ref.Update();
        Vector4 eye;
        ref.GetEye(&eye);
        ref.Release();
        return eye;
    }

    std::vector<u8> m_image;
    CKcm m_kcm;
    CStreamCamera m_cam;
    alignas(16) u8 m_buffer[CAMERA_STREAM_BUFFER_SIZE] = {};
};

TEST_F(StreamCameraTest, TimedPlaybackFollowsTheScaledStep)
{
    EXPECT_FLOAT_EQ(m_cam.GetFov(), CStreamCamera::DEFAULT_FOV);
    Play(nullptr, CStreamCamera::KIND_TIMED, false);
    EXPECT_FLOAT_EQ(m_kcm.GetFrame(), 0.0f);  // the first pose does not advance
    m_cam.Step();
    m_cam.Step();
    EXPECT_FLOAT_EQ(m_kcm.GetFrame(), 1.0f);
    SetTimeScale(0.5f);  // half-speed slow motion
    m_cam.Step();
    EXPECT_FLOAT_EQ(m_kcm.GetFrame(), 1.25f);
    SetTimeScale(1.0f);
    EXPECT_FALSE(m_cam.IsFinished());
    for (s32 i = 0; i < 100; ++i) {
        m_cam.Step();
    }
    EXPECT_TRUE(m_cam.IsFinished());
    EXPECT_FLOAT_EQ(m_kcm.GetFrame(), static_cast<f32>(kFrames - 1));  // held on the last frame
}

TEST_F(StreamCameraTest, LoopingMotionNeverFinishes)
{
    Play(nullptr, CStreamCamera::KIND_TIMED, true);
    for (s32 i = 0; i < 200; ++i) {
        m_cam.Step();
        ASSERT_FALSE(m_cam.IsFinished()) << i;
    }
}

TEST_F(StreamCameraTest, BodyFrameKindShowsTheWholeFrame)
{
    BodyFrameChara chara;
    chara.fBodyFrame = 12.7f;
    Play(&chara, CStreamCamera::KIND_BODY_FRAME, false);
    m_cam.Step();
    const Vector4 at12 = EyeAt(12.0f);
    EXPECT_FLOAT_EQ(Eye().x, at12.x);
    EXPECT_NE(Eye().x, EyeAt(13.0f).x);
    m_cam.Step();  // the body stands still: so does the camera
    EXPECT_FLOAT_EQ(Eye().x, at12.x);
    // A character without a running body motion ends the playback.
    EXPECT_TRUE(m_cam.IsFinished());
}

TEST_F(StreamCameraTest, TurnedCharacterTurnsThePath)
{
    Play(nullptr, CStreamCamera::KIND_TIMED, false);
    const Vector4 e0 = Eye();
    Vector4 t0;
    m_cam.GetTarget(&t0);

    EventChara chara;
    chara.Place(100.0f, 0.0f, 40.0f);
    chara.SetRotation(Vector4(0.0f, 1.5707964f, 0.0f, 0.0f));
    m_kcm.SetFrame(0.0f);
    Play(&chara, CStreamCamera::KIND_TIMED, false);
    const Vector4 e1 = Eye();
    Vector4 t1;
    m_cam.GetTarget(&t1);
    // Same distances from the character, directions turned a quarter.
    const f32 dx = e1.x - 100.0f, dz = e1.z - 40.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), std::sqrt(e0.x * e0.x + e0.z * e0.z), 1e-3f);
    EXPECT_NEAR(dx * e0.x + dz * e0.z, 0.0f, 1e-2f);
    const f32 tx = t1.x - 100.0f, tz = t1.z - 40.0f;
    EXPECT_NEAR(tx * t0.x + tz * t0.z, 0.0f, 1e-2f);
    EXPECT_NEAR(dx * tz - dz * tx, e0.x * t0.z - e0.z * t0.x, 1e-2f);  // the same turn for both
}

TEST_F(StreamCameraTest, StoppedPlaybackKeepsThePose)
{
    Play(nullptr, CStreamCamera::KIND_TIMED, false);
    for (s32 i = 0; i < 6; ++i) {
        m_cam.Step();
    }
    const Vector4 e = Eye();
    m_cam.ClearMotion();
    m_cam.Step();
    EXPECT_TRUE(m_cam.IsFinished());
    EXPECT_FLOAT_EQ(Eye().x, e.x);
    // Setters do nothing without a motion.
    m_cam.SetEnd(3.0f);
    EXPECT_FLOAT_EQ(m_kcm.GetEndFrame(), static_cast<f32>(kFrames));
}

// The manager plays the motion through the stream camera; a costume break
// waiting on that motion is skipped to its end marker, which stops it.
TEST_F(StreamCameraTest, ManagerPlaybackAndASkippedSequenceWait)
{
    CCameraMgr mgr;
    mgr.SetStreamCamera(&m_cam);
    mgr.Init();
    EXPECT_NE(m_cam.GetWorkBuffer(), nullptr);
    mgr.PlayCameraMotion(&m_kcm, m_pLeader, 1, 0.0f, -1.0f, false);
    EXPECT_TRUE(mgr.IsStreamMode());
    EXPECT_EQ(m_cam.GetCharacter(), m_pLeader);
    mgr.Update();
    EXPECT_FLOAT_EQ(m_kcm.GetFrame(), 0.5f);
    EXPECT_FALSE(mgr.IsCameraMotionFinished());

    CSeqPlayer player;
    ASSERT_TRUE(player.SelectSequence(GetFixedNameKey(FIXED_NAME_DEMO_COSBREAK00)));
    player.SetActor(0, m_pLeader);
    player.SetLinks(&m_ctrl, &mgr, nullptr, &m_stage);
    player.Request();
    for (s32 i = 0; i < 500 && player.GetIndex() < 15; ++i) {
        player.Begin();
        player.Step();
    }
    ASSERT_EQ(player.GetIndex(), 15);  // waiting at (22, 2, 0) on the motion
    player.Step();
    player.Step();
    EXPECT_EQ(player.GetState(), SEQ_STATE_WAITING);
    EXPECT_TRUE(player.Skip());
    EXPECT_TRUE(mgr.IsCameraMotionFinished());  // stopped on its pose
    player.Step();
    EXPECT_TRUE(player.IsFinished());
    mgr.Release();
}

}  // namespace
