// The character viewer on the recording headless device: its loader
// states, a request during the load, and its viewport.
#include <algorithm>

#include "chara/party.h"
#include "chara/party_state.h"
#include "chara/viewer.h"
#include "data/loader.h"
#include "modelinst/modelinst_fixture.h"
#include "system/shared_state.h"

void InitStartupTables();
bool AreStartupTablesReady();

namespace {

class Viewer : public ModelInstTest {
protected:
    void SetUp() override
    {
        ModelInstTest::SetUp();
        if (!AreStartupTablesReady()) {
            InitStartupTables();
        }
        SetBackBufferSize(1280, 720);
        ViewerInit();
    }
    void TearDown() override
    {
        ViewerClose();
        ViewerExit();
        SetBackBufferSize(960, 544);
        ModelInstTest::TearDown();
    }
    // The viewports the device was given since the last clear.
    std::vector<std::vector<f32>> Viewports() const
    {
        std::vector<std::vector<f32>> v;
        for (const gfxtest::DeviceCallRecord& r : s_pRecorder->calls) {
            if (r.eCall == gfxtest::DeviceCall::VIEWPORT) {
                v.push_back(r.data);
            }
        }
        return v;
    }
};

TEST_F(Viewer, StatesRunFromRequestToShownAndARequestDuringTheLoadRestarts)
{
    const s32 aWords[VIEWER_EQUIP_WORDS] = {5};
    ViewerSetCharacter(3, aWords, 0);
    EXPECT_TRUE(ViewerIsIdle());
    ViewerRequest(0);
    EXPECT_EQ(GetViewerState(), VIEWER_REQUESTED);
    ViewerStep();
    EXPECT_EQ(GetViewerState(), VIEWER_WAIT) << "1 goes on to 2 in the same step, 2 requests the load";
    EXPECT_TRUE(IsFastLoad());
    // A second request while the load runs starts over from 1.
    ViewerRequest(0);
    EXPECT_EQ(GetViewerState(), VIEWER_REQUESTED);
    ViewerStep();
    EXPECT_EQ(GetViewerState(), VIEWER_WAIT);
    std::vector<s16> seen;
    for (s32 i = 0; i < 10 && !ViewerIsShown(); ++i) {
        s_pRecorder->Clear();
        ViewerUpdate();
        ViewerDraw();
        EXPECT_TRUE(Viewports().empty()) << "nothing drawn before state 5";
        ViewerStep();
        seen.push_back(GetViewerState());
    }
    EXPECT_EQ(seen, (std::vector<s16>{VIEWER_BUILD, VIEWER_SHOWN}));
    EXPECT_FALSE(IsFastLoad());
    EXPECT_EQ(GetViewerPlayable()->GetNumber(), 3);
    ViewerClose();
    EXPECT_TRUE(ViewerIsIdle());
}

TEST_F(Viewer, ViewportLeftEdgeFollowsTheIndexAndTheScreenWidth)
{
    EXPECT_FLOAT_EQ(GetViewerViewportLeft(10, 1280), 400.0f);
    EXPECT_FLOAT_EQ(GetViewerViewportLeft(0, 960), 265.0f);
    ViewerSetCharacter(3, nullptr, 0);
    ViewerRequest(0);
    for (s32 i = 0; i < 10 && !ViewerIsShown(); ++i) {
        ViewerStep();
    }
    ASSERT_TRUE(ViewerIsShown());
    ViewerSetViewport(10);
    ViewerSetViewport(25);  // out of range: kept at 10
    s_pRecorder->Clear();
    ViewerDraw();
    const auto vp = Viewports();
    // The render-state reset comes first, then the viewer's own, then the reset.
    ASSERT_GE(vp.size(), 2u);
    const auto own = std::find_if(vp.begin(), vp.end(), [](const std::vector<f32>& v) { return v[0] != 0.0f; });
    ASSERT_NE(own, vp.end());
    EXPECT_FLOAT_EQ((*own)[0], 400.0f);
    EXPECT_FLOAT_EQ((*own)[1], 0.0f);
    EXPECT_FLOAT_EQ((*own)[2], 1280.0f);
    EXPECT_FLOAT_EQ((*own)[3], 720.0f);
    EXPECT_EQ(std::count_if(vp.begin(), vp.end(), [](const std::vector<f32>& v) { return v[0] != 0.0f; }), 1);
    EXPECT_FLOAT_EQ(vp.back()[0], 0.0f) << "the viewport is reset afterwards";
}

TEST_F(Viewer, OpenedOverABuiltPartyItKeepsThePartysWordsAndBlock)
{
    ViewerExit();
    InitParty();
    s32 nSize = 0;
    u8* pParty = GetPartyWorkBlock(&nSize);
    ASSERT_NE(pParty, nullptr);
    Party().nMembers = 1;
    Party().pLeader = GetPartyMemberSlot(0);
    ViewerInit();
    EXPECT_EQ(GetLeaderSlot(), GetPartyMemberSlot(0)) << "the party's words stay";
    ViewerRequest(0);
    for (s32 i = 0; i < 10 && !ViewerIsShown(); ++i) {
        ViewerStep();
    }
    EXPECT_TRUE(ViewerIsShown());
    ViewerClose();
    ViewerExit();
    EXPECT_EQ(GetPartyWorkBlock(&nSize), pParty) << "the party's block is not freed";
    ReleaseParty();
    EXPECT_EQ(GetPartyWorkBlock(&nSize), nullptr);
    // Without a party the viewer frees the block it took.
    ViewerInit();
    EXPECT_NE(GetPartyWorkBlock(&nSize), nullptr);
    ViewerExit();
    EXPECT_EQ(GetPartyWorkBlock(&nSize), nullptr);
    ViewerInit();
}

}  // namespace
