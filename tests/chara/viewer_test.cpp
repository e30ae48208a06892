// The character viewer on the recording headless device: its loader
// states, a request during the load, and its viewport.
#include <algorithm>

#include "chara/party.h"
#include "chara/party_state.h"
#include "chara/viewer.h"
#include "data/chara_keys.h"
#include "data/chara_resource.h"
#include "data/loader.h"
#include "system/name_hash.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"
#include "system/shared_state.h"

// SetUp asks the second of these before calling the first, so tables that are already built are
// not built again.
void InitStartupTables();
bool AreStartupTablesReady();

namespace {

// Each test starts with the viewer initialised over a 1280x720 back buffer and with the recording
// device from the base fixture. The load moves on only when a test calls ViewerStep, so tests step
// in a loop that gives up after 10 passes; a load that never finishes then fails the test and does
// not hang it.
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
        // The teardown undoes SetUp in reverse while the base fixture is still up. Some tests have
        // already closed the viewer themselves, so closing has to work a second time.
        ViewerClose();
        ViewerExit();
        SetBackBufferSize(960, 544);
        ModelInstTest::TearDown();
    }
    // The viewports the device was given since the last clear.
    std::vector<std::vector<f32>> Viewports() const
    {
        // Entries keep the order of the device calls, and the viewport test relies on this when it
        // takes the last one as the final reset.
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
    // Only the first word is 5; aggregate initialisation sets the others to zero.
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
        // Clearing on each pass limits the check to this pass's update and draw. The step comes
        // after the draw, so the pass that reaches VIEWER_SHOWN has already made its check.
        s_pRecorder->Clear();
        ViewerUpdate();
        ViewerDraw();
        EXPECT_TRUE(Viewports().empty()) << "nothing drawn before state 5";
        ViewerStep();
        seen.push_back(GetViewerState());
    }
    // The whole sequence is compared, so a skipped state or an extra step spent in one fails. From
    // VIEWER_WAIT it takes two steps: one to VIEWER_BUILD, one to VIEWER_SHOWN.
    EXPECT_EQ(seen, (std::vector<s16>{VIEWER_BUILD, VIEWER_SHOWN}));
    EXPECT_FALSE(IsFastLoad());
    EXPECT_EQ(GetViewerPlayable()->GetNumber(), 3);
    ViewerClose();
    EXPECT_TRUE(ViewerIsIdle());
}

// The setup menu enters view mode by closing and reopening the viewer and
// asking to show at once: the character it gave before is the one loaded.
TEST_F(Viewer, ReopenedAndAskedToShowItLoadsTheCharacterGivenBefore)
{
    SetupCharaResources();
    const s32 aWords[VIEWER_EQUIP_WORDS] = {1};
    for (const u8 bTransformed : {u8{0}, u8{1}}) {
        // Both forms are given before the close, and nothing gives them again afterwards. Whatever
        // loads below must come from what the viewer kept across ViewerClose and ViewerInit.
        ViewerSetCharacter(3, aWords, 0);
        ViewerSetCharacter(3, aWords, 1);
        ViewerClose();
        ViewerInit();
        ViewerRequest(bTransformed);
        for (s32 i = 0; i < 10 && !ViewerIsShown(); ++i) {
            ViewerStep();
        }
        ASSERT_TRUE(ViewerIsShown());
        CViewerPlayable2* p = GetViewerPlayable();
        EXPECT_EQ(p->GetNumber(), 3);
        // The transformed form's key number is the character number plus 10, so character 3 is
        // checked against keys 3 and 13.
        const u32 uKey = GetCharaKey(3 + 10 * bTransformed);
        EXPECT_EQ(p->GetShownKey(), uKey) << int(bTransformed);
        const ViewerCharaRequest& v = p->GetRequest(bTransformed);
        const CharaRequest r{v.uCharaKey, v.uCostumeKey, v.uWeaponKey, v.uBodyKey, v.iKind};
        EXPECT_NE(FindCharaSlot(&r), nullptr) << "the character's packs were asked for";
    }
    ViewerClose();
    ReleaseCharaResources();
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
    // An index beyond the range must leave the earlier one in place. Index 10 on a 1280 wide
    // screen gives the left edge 400 expected below, so a changed index would show there.
    ViewerSetViewport(10);
    ViewerSetViewport(25);  // out of range: kept at 10
    s_pRecorder->Clear();
    ViewerDraw();
    const auto vp = Viewports();
    // The render-state reset comes first, then the viewer's own, then the reset.
    ASSERT_GE(vp.size(), 2u);
    // The resets start at x = 0, so a non-zero left edge picks out the viewer's own viewport. The
    // count further down checks that it is set just once per draw.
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
    // SetUp has already opened the viewer. It has to go first, so that the party takes its block
    // before the viewer opens again over it.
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
    // The block outlives ViewerExit and goes with ReleaseParty, which shows that the party
    // remained its owner.
    EXPECT_EQ(GetPartyWorkBlock(&nSize), nullptr);
    // Without a party the viewer frees the block it took.
    ViewerInit();
    EXPECT_NE(GetPartyWorkBlock(&nSize), nullptr);
    ViewerExit();
    EXPECT_EQ(GetPartyWorkBlock(&nSize), nullptr);
    // TearDown closes and exits the viewer, so it is opened again here.
    ViewerInit();
}

TEST_F(Viewer, ThePairCharactersShownTransformedLoadBothFormsOthersOnlyTheShownOne)
{
    struct Case {
        s32 nChara;
        u8 bShowTransformed;
        bool bTwo, bUseTransformed;
        // Indexed by form, 0 plain and 1 transformed: whether that form's packs should have been
        // asked for.
        bool abRequested[2];
    };
    const Case cases[] = {{8, 1, true, false, {true, true}},  {9, 1, true, false, {true, true}},
                          {3, 1, false, true, {false, true}}, {8, 0, false, false, {true, false}},
                          {0, 0, false, false, {true, false}}};
    SetupCharaResources();
    CViewerPlayable2* p = GetViewerPlayable();
    for (const Case& t : cases) {
        // Slots claimed by the previous case would still be found by FindCharaSlot and make an
        // unrequested form look requested.
        ClearCharaResources();
        p->ViewerInit();
        const s32 aWords[VIEWER_EQUIP_WORDS] = {1, 0, 0, 0};
        // Both requests are filled whatever is shown; BeginLoad then decides which of them are
        // loaded. For character 8 they carry the keys of numbers 8 and 18.
        p->SetCharacter(t.nChara, aWords, 0);
        p->SetCharacter(t.nChara, aWords, 1);
        EXPECT_EQ(p->GetRequest(0).uCharaKey, GetCharaKey(t.nChara));
        EXPECT_EQ(p->GetRequest(1).uCharaKey, GetCharaKey(t.nChara + 10));
        p->BeginLoad(t.bShowTransformed);
        EXPECT_EQ(p->IsTwoBodies(), t.bTwo) << t.nChara;
        EXPECT_EQ(p->IsUseTransformed(), t.bUseTransformed) << t.nChara;
        for (s32 f = 0; f < 2; ++f) {
            const ViewerCharaRequest& v = p->GetRequest(f);
            const CharaRequest r{v.uCharaKey, v.uCostumeKey, v.uWeaponKey, v.uBodyKey, v.iKind};
            EXPECT_EQ(FindCharaSlot(&r) != nullptr, t.abRequested[f])
                << "character " << t.nChara << " form " << f;
        }
        EXPECT_EQ(p->GetFacialCtrl() != nullptr, true) << "the viewer's facial controller is lent";
    }
    ReleaseCharaResources();
    p->ViewerInit();
}

TEST_F(Viewer, EquipmentAndPoseReachTheBodies)
{
    CPlayableCharacter a;
    CPlayableCharacter b;
    a.Reset();
    b.Reset();
    // Word 3 comes back as the costume id and word 2 as the first weapon table word, so the two
    // values differ to reveal a swap.
    const s32 aEquip[VIEWER_EQUIP_WORDS] = {1, 0, 0x77, 0x55};
    a.ApplyEquipment(aEquip);
    EXPECT_EQ(a.GetCostumeId(), 0x55);
    EXPECT_EQ(a.GetWeaponTableWord0Direct(), 0x77u);
    Matrix44 w;
    Mat44SetIdentity(&w);
    // World, head and weapon matrices each get another value on another axis, so a pose copy that
    // mixes them up or leaves one out is noticed.
    w.row[3].x = 12.0f;
    a.SetWorldMatrix(w);
    Matrix44 head;
    Mat44SetIdentity(&head);
    head.row[3].y = 150.0f;
    a.SetHeadMatrix(&head);
    a.GetWeaponMatrices()[3].row[3].z = -4.0f;
    b.CopyPoseFrom(&a);
    EXPECT_FLOAT_EQ(b.GetWorldMatrixRef().row[3].x, 12.0f);
    EXPECT_FLOAT_EQ(b.GetHeadMatrix().row[3].y, 150.0f);
    EXPECT_FLOAT_EQ(b.GetWeaponMatrices()[3].row[3].z, -4.0f);
    a.Release();
    b.Release();
}

TEST_F(Viewer, AnActionReachesTheSecondBodyOnlyWithTwoBodies)
{
    // Without action tables an action only clears character flags 12 and 13.
    CViewerPlayable2* p = GetViewerPlayable();
    CPlayableCharacter* pSecond = p->GetSecond();
    for (const u8 bShowTransformed : {u8{1}, u8{0}}) {
        p->SetCharacter(8, nullptr, bShowTransformed);
        p->BeginLoad(bShowTransformed);
        EXPECT_EQ(p->IsTwoBodies(), bShowTransformed != 0);
        // The flag is set by hand on both bodies, so a cleared flag proves that SetAction reached
        // that body. With one body shown, the second must still have it set.
        p->SetCharaFlag(12);
        pSecond->SetCharaFlag(12);
        p->SetAction(3, 2, nullptr, -1, true);
        EXPECT_FALSE(p->TestCharaFlag(12));
        EXPECT_EQ(pSecond->TestCharaFlag(12), bShowTransformed == 0) << int(bShowTransformed);
    }
    ClearCharaResources();
}

}  // namespace
