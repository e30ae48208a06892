// The event-sequence player on the canned sequences against a fake stage:
// the frames each command runs in, waits, skipping, the actor commands
// (including a refused spawn) and the fades re-issued over a covered screen.
#include <gtest/gtest.h>

#include "event_fixture.h"
#include "graphics/screen_fade.h"
#include "stage/cseqplayer.h"

namespace {

// The commands run in each frame: {frame, first index, last index}.
struct FrameRun {
    s32 iFrame;
    s32 iFirst;
    s32 iLast;
    bool operator==(const FrameRun&) const = default;
};

std::ostream& operator<<(std::ostream& os, const FrameRun& r)
{
    return os << "{" << r.iFrame << ": " << r.iFirst << ".." << r.iLast << "}";
}

// The frames a sequence's commands run in when no fade runs and no camera
// motion plays: a timed wait of v ends after 2v frames (0.5 a frame), the
// other waits on the next frame; the command after a wait runs on the frame
// after the wait ends.
std::vector<FrameRun> ExpectedRuns(const CSeqEntry& e)
{
    std::vector<FrameRun> runs;
    s32 iFrame = 1;
    s32 iFirst = 0;
    for (s32 i = 0; i < e.iCount; ++i) {
        if (e.pCmds[i].iType != 22) {
            continue;
        }
        runs.push_back({iFrame, iFirst, i});
        const s32 v = e.pCmds[i].GetInt(1);
        const s32 iWaitFrames = e.pCmds[i].GetInt(0) == 0 ? (v * 2 > 1 ? v * 2 : 1) : 1;
        iFrame += iWaitFrames + 1;
        iFirst = i + 1;
    }
    if (iFirst < e.iCount) {
        runs.push_back({iFrame, iFirst, e.iCount - 1});
    }
    return runs;
}

class SeqPlayerTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_pLeader->m_pPartner = &m_partner;
        CEventBlockWriter w;
        w.Record("Start", {1, 0, 2});
        w.Record("ClearPos", {5, 0, 7}, {0, 90, 0});
        w.Record("CosBreakPos0", {-30, 0, 0}, {0, 0, 0});
        Load(w);
        GetFadeSystem().iState = FADE_IDLE;
        GetFadeSystem().fAlpha = 0.0f;
    }
    void TearDown() override
    {
        FadeSystem& fade = GetFadeSystem();
        fade.iState = FADE_IDLE;
        fade.fAlpha = fade.fDuration = fade.fRed = fade.fGreen = fade.fBlue = 0.0f;
        EventTest::TearDown();
    }
    void Select(s32 iName)
    {
        m_player.Clear();
        ASSERT_TRUE(m_player.SelectSequence(GetFixedNameKey(iName)));
        m_player.SetActor(0, m_pLeader);
        m_player.SetLinks(&m_ctrl, nullptr, nullptr, &m_stage);
        m_player.Request();
    }
    // One frame; the commands it ran are appended to the runs.
    void Frame()
    {
        ++m_iFrame;
        const s32 iBefore = m_player.GetIndex();
        const bool bRunning = m_player.GetState() == SEQ_STATE_RUNNING || m_player.GetState() == SEQ_STATE_REQUESTED;
        m_player.Begin();
        m_player.Step();
        if (bRunning && m_player.GetIndex() > iBefore) {
            m_runs.push_back({m_iFrame, iBefore, m_player.GetIndex() - 1});
        }
        // A fade a command started finishes at once here.
        FadeSystem& fade = GetFadeSystem();
        if (m_bFadesEndAtOnce && fade.iState != FADE_IDLE) {
            m_fades.push_back(fade.iState);
            fade.iState = FADE_IDLE;
            fade.fAlpha = 0.0f;
        }
    }
    s32 RunToEnd()
    {
        for (s32 i = 0; i < 4000 && !m_player.IsFinished(); ++i) {
            Frame();
        }
        EXPECT_TRUE(m_player.IsFinished());
        return m_iFrame;
    }

    EventChara m_partner;
    CSeqPlayer m_player;
    s32 m_iFrame = 0;
    std::vector<FrameRun> m_runs;
    bool m_bFadesEndAtOnce = true;
    std::vector<s32> m_fades;
};

TEST_F(SeqPlayerTest, ClearSingleTrace)
{
    Select(FIXED_NAME_DEMO_CLEAR_SINGLE);
    EXPECT_EQ(RunToEnd(), 54);  // the timed wait begins in frame 3 and ends 50 frames later
    EXPECT_EQ(m_runs, (std::vector<FrameRun>{{1, 0, 4}, {3, 5, 5}, {54, 6, 6}}));
    Vector4 pos, rot;
    m_pLeader->GetPlacement(&pos, &rot);
    EXPECT_FLOAT_EQ(pos.x, 5.0f);  // the first "ClearPos"
    EXPECT_FLOAT_EQ(pos.z, 7.0f);
    EXPECT_FLOAT_EQ(rot.y, 1.5707964f);
    EXPECT_TRUE(m_stage.Logged("action 9,2"));
    EXPECT_TRUE(m_stage.Logged("leader 21"));
    EXPECT_TRUE(m_stage.Logged("stop enemies"));  // it ends the fight
    m_stage.log.clear();
    m_player.End();
    EXPECT_TRUE(m_stage.log.empty());  // no resume: the fight stays stopped
    EXPECT_EQ(m_player.GetState(), SEQ_STATE_IDLE);
}

TEST_F(SeqPlayerTest, EveryCannedSequenceRunsItsCommandsFrameByFrame)
{
    const s32 names[] = {FIXED_NAME_DEMO_COSBREAK00,     FIXED_NAME_DEMO_COSBREAK01, FIXED_NAME_DEMO_CLEAR_SINGLE,
                         FIXED_NAME_DEMO_CLEAR_DOUBLE,   FIXED_NAME_DEMO_CLEAR_DOUBLE_G, FIXED_NAME_BOSS_EVENT1,
                         FIXED_NAME_BOSS_EVENT2};
    for (s32 iName : names) {
        m_runs.clear();
        m_iFrame = 0;
        Select(iName);
        const CSeqEntry& e = *m_player.GetEntry();
        RunToEnd();
        EXPECT_EQ(m_runs, ExpectedRuns(e)) << GetFixedNameText(iName);
    }
}

TEST_F(SeqPlayerTest, TimedWaitOfOneEndsOnTheSecondFrame)
{
    Select(FIXED_NAME_DEMO_COSBREAK00);
    RunToEnd();
    // (22, 0, 1) is command 12; command 13 follows three frames later.
    s32 iWaitFrame = 0, iNextFrame = 0;
    for (const FrameRun& r : m_runs) {
        iWaitFrame = r.iLast == 12 ? r.iFrame : iWaitFrame;
        iNextFrame = r.iFirst == 13 ? r.iFrame : iNextFrame;
    }
    EXPECT_EQ(iNextFrame - iWaitFrame, 3);
}

TEST_F(SeqPlayerTest, SkipInsideAndOutsideTheMarkers)
{
    Select(FIXED_NAME_DEMO_COSBREAK00);
    Frame();  // runs to the wait (22, 0, 30): index 6, before the start marker
    ASSERT_EQ(m_player.GetState(), SEQ_STATE_WAITING);
    EXPECT_FALSE(m_player.Skip());
    while (m_player.GetIndex() < 13) {
        Frame();
    }
    ASSERT_EQ(m_player.GetState(), SEQ_STATE_WAITING);  // at (22, 0, 1)
    m_stage.log.clear();
    EXPECT_TRUE(m_player.Skip());
    EXPECT_EQ(m_player.GetIndex(), 15);
    Frame();
    EXPECT_TRUE(m_player.IsFinished());
    EXPECT_FALSE(m_stage.Logged("effect 69 grouped"));  // skipped
    EXPECT_TRUE(m_stage.Logged("effect 42"));          // after the end marker: still runs
    EXPECT_TRUE(m_stage.Logged("stop group"));

    Select(FIXED_NAME_BOSS_EVENT1);  // no markers
    Frame();
    EXPECT_FALSE(m_player.Skip());
}

TEST_F(SeqPlayerTest, CostumeBreakResumesThePlay)
{
    CTexture breakTexture;
    m_stage.pBreakTexture = &breakTexture;
    Select(FIXED_NAME_DEMO_COSBREAK00);
    RunToEnd();
    EXPECT_TRUE(m_stage.Logged("texture emd_tex_temp04"));
    EXPECT_TRUE(m_stage.Logged("costume"));
    EXPECT_TRUE(m_stage.Logged("effect 41 grouped"));
    EXPECT_TRUE(m_stage.Logged("action 9,0"));
    EXPECT_FALSE(m_stage.Logged("stop enemies"));
    EXPECT_FALSE(m_player.IsStillShown());  // no screen texture
    m_stage.log.clear();
    m_player.End();
    EXPECT_EQ(m_stage.log, (std::vector<std::string>{"attachments on", "face 0", "play mode", "resume effects"}));
    EXPECT_FALSE(m_pLeader->IsEventDriven());
}

TEST_F(SeqPlayerTest, RefusedSpawnSkipsTheThirdActorsCommands)
{
    Select(FIXED_NAME_BOSS_EVENT1);
    RunToEnd();
    EXPECT_EQ(m_player.GetActor(1), &m_partner);
    EXPECT_TRUE(m_partner.IsEventDriven());
    EXPECT_TRUE(m_stage.Logged("spawn"));
    EXPECT_EQ(m_player.GetActor(2), nullptr);
    EXPECT_TRUE(m_stage.Logged("action 0,2"));
    EXPECT_FALSE(m_stage.Logged("action 9,4"));
    EXPECT_EQ(m_fades, (std::vector<s32>{FADE_IN}));  // (28, 45.0, black, in)

    EventChara boss;
    m_stage.pSpawn = &boss;
    m_stage.log.clear();
    m_runs.clear();
    m_fades.clear();
    Select(FIXED_NAME_BOSS_EVENT2);
    RunToEnd();
    EXPECT_EQ(m_player.GetActor(2), &boss);
    EXPECT_TRUE(m_stage.Logged("action 9,5"));
    EXPECT_TRUE(m_fades.empty());
    EXPECT_FALSE(m_pLeader->IsActive());  // (21, 0) hid it
    Vector4 pos, rot;
    boss.GetPlacement(&pos, &rot);
    EXPECT_FLOAT_EQ(pos.z, 0.0f);
}

// The partner stands off the field between its turns (not active: neither
// listed for the draw nor drawn); the scenes that stand the pair bring it on.
TEST_F(SeqPlayerTest, TheScenesOfThePairBringTheOffFieldPartnerOn)
{
    for (s32 iName : {FIXED_NAME_DEMO_CLEAR_DOUBLE, FIXED_NAME_BOSS_EVENT1}) {
        m_partner.SetActive(false);
        m_partner.SetEventDriven(false);
        m_pLeader->SetHideTime(1.0e6f);  // hidden through a pair attack when the fight ended
        Select(iName);
        RunToEnd();
        EXPECT_TRUE(m_pLeader->IsDrawable()) << GetFixedNameText(iName);
        EXPECT_EQ(m_player.GetActor(1), &m_partner) << GetFixedNameText(iName);
        EXPECT_TRUE(m_partner.IsActive()) << GetFixedNameText(iName);
        EXPECT_TRUE(m_partner.IsEventDriven()) << GetFixedNameText(iName);
    }
}

TEST_F(SeqPlayerTest, FadeColourPacks)
{
    EXPECT_EQ(PackSeqFadeColour(1.0f, 1.0f, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(PackSeqFadeColour(0.5f, 0.0f, 1.0f), 0x7F00FFFFu);
}

// The stage covers the screen before its clear scene (black) and before a
// boss scene (white): the scene uncovers from that colour, so the clear
// scene, and the still of it that the result screen shows, are seen. At the
// end a cover the scene left is lifted the same way; an uncovered screen is
// left alone.
TEST_F(SeqPlayerTest, ASceneUncoversTheCoverItStartsOrEndsUnder)
{
    FadeSystem& fade = GetFadeSystem();
    auto cover = [&](f32 fColour) {
        fade.iState = FADE_IDLE;
        fade.fAlpha = 1.0f;
        fade.fDuration = 0.0f;
        fade.fRed = fade.fGreen = fade.fBlue = fColour;
        ASSERT_TRUE(IsScreenFadedOut());
    };
    auto expectUncovering = [&](f32 fColour) {
        EXPECT_EQ(fade.iState, FADE_IN);
        EXPECT_FLOAT_EQ(fade.fDuration, SEQ_REFADE_FRAMES);
        EXPECT_FLOAT_EQ(fade.fRed, fColour);
        EXPECT_FLOAT_EQ(fade.fBlue, fColour);
        EXPECT_FLOAT_EQ(fade.fAlpha, 1.0f);  // from covered down to clear
    };
    m_bFadesEndAtOnce = false;
    for (const f32 fColour : {0.0f, 1.0f}) {
        SCOPED_TRACE(fColour);
        cover(fColour);
        Select(FIXED_NAME_DEMO_CLEAR_SINGLE);
        Frame();
        expectUncovering(fColour);

        cover(fColour);
        m_player.End();
        expectUncovering(fColour);
    }

    fade.iState = FADE_IDLE;
    fade.fAlpha = 0.0f;
    Select(FIXED_NAME_DEMO_CLEAR_SINGLE);
    Frame();
    m_player.End();
    EXPECT_EQ(fade.iState, FADE_IDLE);
    EXPECT_FLOAT_EQ(fade.fAlpha, 0.0f);
}

TEST_F(SeqPlayerTest, SequenceDirectory)
{
    EXPECT_TRUE(m_player.HasSequence(GetFixedNameKey(FIXED_NAME_BOSS_EVENT2), 1));
    EXPECT_FALSE(m_player.HasSequence(GetFixedNameKey(FIXED_NAME_BOSS_EVENT2), 0));
    EXPECT_TRUE(m_player.HasSequenceWithRule(GetFixedNameKey(FIXED_NAME_BOSS_EVENT2), 1));
    EXPECT_FALSE(m_player.SelectSequence(12345u));
}

}  // namespace
