// The event controller against a fake stage: clause joins, button clauses,
// end timers, the update order and its early stop, begin and end actions,
// re-arming, effect slots, the mission kinds and the tallies.
#include <gtest/gtest.h>

#include <cstring>

#include "event_fixture.h"
#include "stage/cfieldctrl.h"
#include "system/cat_format.h"
#include "tools/field_archive_writer.h"
#include "system/cgamemem.h"
#include "system/name_hash.h"

namespace {

constexpr CEventBlockWriter::Vec3 kOrigin = {0, 0, 0};
constexpr CEventBlockWriter::Vec3 kNoTurn = {0, 0, 0};
constexpr CEventBlockWriter::Vec3 kBox = {100, 100, 100};  // x, z in [-50, 50], y in [-50, 50]

using EventCtrlTest = EventTest;

TEST_F(EventCtrlTest, JoinModes)
{
    const struct {
        s32 iJoin;
        bool bInside;
        bool bDefeats;
        bool bFires;
    } cases[] = {
        {0, true, true, true},   {0, true, false, false}, {0, false, true, false},
        {1, true, false, true},  {1, false, true, true},  {1, false, false, false},
    };
    for (const auto& c : cases) {
        CEventBlockWriter w;
        w.Record("AreaItem", kOrigin, kNoTurn, kBox)
            .AppearOut(EventClauseDesc::In())
            .AppearOut2(c.iJoin, EventClauseDesc::Of(AREA_DEFEATS, 3))
            .ParamOut("ItemOut", 4, EventClauseDesc::In());
        Load(w);
        m_stage.log.clear();
        m_pLeader->Place(c.bInside ? 10.0f : 80.0f, 0.0f, 0.0f);
        m_stage.iDefeated = c.bDefeats ? 3 : 2;
        Frames(1);
        EXPECT_EQ(m_stage.Logged("item 4"), c.bFires) << c.iJoin << c.bInside << c.bDefeats;
        const CCast* pCast = m_ctrl.GetEvent(0);
        EXPECT_EQ(pCast->IsActive(), c.bFires);  // "spent" is the cast's active flag
        m_ctrl.Release();
    }
}

TEST_F(EventCtrlTest, ButtonClauseFiresOnceWithDecide)
{
    CEventBlockWriter w;
    w.Record("AreaItem", kOrigin, kNoTurn, kBox).ParamOut("ItemOut", 1, EventClauseDesc::Button(AREA_IN_BUTTON, 0x400));
    Load(w);
    m_pLeader->Place(0, 0, 0);
    Frames(2);  // in range, no button: waiting
    EXPECT_FALSE(m_stage.Logged("item 1"));
    EXPECT_EQ(m_stage.nDecides, 0);
    EXPECT_EQ(m_ctrl.TestCondition(m_ctrl.GetEvent(0)->GetFirst(), m_pLeader->GetPosition()), -1);

    GetCurrentPadInput()->uTrigger = 0x400;
    Frames(1);
    EXPECT_TRUE(m_stage.Logged("item 1"));
    EXPECT_EQ(m_stage.nDecides, 1);
    Frames(3);  // spent: not tested again
    EXPECT_EQ(m_stage.nDecides, 1);

    // Outside the area the button does nothing.
    m_pLeader->Place(500, 0, 0);
    EXPECT_EQ(m_ctrl.TestCondition(m_ctrl.GetEvent(0)->GetFirst(), m_pLeader->GetPosition()), 0);
    EXPECT_EQ(m_stage.nDecides, 1);
}

TEST_F(EventCtrlTest, EndTimerHoldsFromTheFramesAfterTheLastBegin)
{
    CEventBlockWriter w;
    w.Record("AreaState", kOrigin, kNoTurn, kBox)
        .AppearOut(EventClauseDesc::In())
        .EndOut(EventClauseDesc::Of(0, 2))
        .ParamOut("StateChange", 3, EventClauseDesc::In());
    Load(w);
    m_pLeader->Place(0, 0, 0);
    Frames(1);  // begin: the timer starts again
    CEvent* pEvent = m_ctrl.GetEvent(0);
    ASSERT_EQ(m_ctrl.GetRoleEvent(EVENT_ROLE_STATE), pEvent);
    Frames(119);
    EXPECT_EQ(m_ctrl.GetRoleEvent(EVENT_ROLE_STATE), pEvent);
    Frames(1);  // 120 frames at 60 a second
    EXPECT_EQ(m_ctrl.GetRoleEvent(EVENT_ROLE_STATE), nullptr);
    EXPECT_EQ(m_ctrl.TestTimerCondition(pEvent->GetEnd(), nullptr), 1);  // and keeps holding
}

TEST_F(EventCtrlTest, NoEventsTakeNoPoolAndStillRunTheRest)
{
    CEventBlockWriter w;
    Load(w);
    EXPECT_EQ(m_ctrl.GetEventCount(), 0);
    EXPECT_EQ(GetGameMem()->FindPoolByName(EVENT_POOL_NAME), -1);
    m_stage.iScenes = 1;
    m_stage.bAllCleared = true;
    m_stage.iStartAnswer = 5;
    m_ctrl.SetStateFlag(EVENT_FLAG_SCENES_MAY_START);
    EXPECT_EQ(m_ctrl.UpdateEvents(0.5f), 5);
    EXPECT_EQ(m_stage.nSceneSteps, 1);
    EXPECT_EQ(m_stage.nSceneEnds, 1);
    EXPECT_EQ(m_stage.nObjectEnds, 1);
    EXPECT_EQ(m_stage.nObjectAppears, 1);
    EXPECT_EQ(m_stage.nSceneStarts, 1);
    EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_MISSION_COMPLETE));
}

TEST_F(EventCtrlTest, PendingTutorialStopsTheUpdateUntilEnded)
{
    CEventBlockWriter w;
    w.Record("AreaTutorial0", kOrigin, kNoTurn, kBox).ParamOut("TutorialOut", 1, EventClauseDesc::In());
    w.Record("AreaTutorial1", kOrigin, kNoTurn, kBox).ParamOut("TutorialOut", 2, EventClauseDesc::In());
    w.Record("AreaItem", kOrigin, kNoTurn, kBox).ParamOut("ItemOut", 0, EventClauseDesc::In());
    Load(w);
    m_pLeader->Place(0, 0, 0);
    Frames(1);
    CEvent* pFirst = m_ctrl.GetRoleEvent(EVENT_ROLE_TUTORIAL);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetParam(), 13);
    EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_TUTORIAL));
    EXPECT_EQ(m_ctrl.GetEvent(0)->IsSpent() + m_ctrl.GetEvent(1)->IsSpent(), 1);
    EXPECT_TRUE(m_stage.Logged("item 0"));  // the item (type 13) came after the tutorial

    const s32 nObjects = m_stage.nObjectEnds;
    EXPECT_EQ(m_ctrl.UpdateEvents(0.5f), EVENT_FLAG_TUTORIAL);
    EXPECT_EQ(m_stage.nObjectEnds, nObjects);  // stopped early
    EXPECT_EQ(m_stage.nSceneSteps, 2);         // scenes still step

    m_ctrl.EndTutorial();
    Frames(1);  // the other tutorial acts now
    ASSERT_NE(m_ctrl.GetRoleEvent(EVENT_ROLE_TUTORIAL), nullptr);
    EXPECT_NE(m_ctrl.GetRoleEvent(EVENT_ROLE_TUTORIAL), pFirst);
}

TEST_F(EventCtrlTest, BeginActionsRunInTypeOrder)
{
    CEventBlockWriter w;
    w.Record("AreaItem", kOrigin, kNoTurn, kBox).ParamOut("ItemOut", 2, EventClauseDesc::In());
    w.Record("AreaEscape", kOrigin, kNoTurn, kBox).ParamOut("EscapeOut", 6, EventClauseDesc::In());
    w.Record("Effect", kOrigin, kNoTurn, kBox).EffectOut(0, 0);
    Load(w);
    m_pLeader->Place(0, 0, 0);
    Frames(1);
    EXPECT_EQ(m_stage.log, (std::vector<std::string>{"effect 0", "hold 6", "item 2"}));
    Frames(1);  // the escape area acts every frame it holds
    EXPECT_EQ(m_stage.log.back(), "hold 6");
}

TEST_F(EventCtrlTest, StateAreaActsOncePerEntry)
{
    CEventBlockWriter w;
    w.Record("AreaState", kOrigin, kNoTurn, kBox).ParamOut("StateChange", 2, EventClauseDesc::In());
    w.Record("AreaState", {300, 0, 0}, kNoTurn, kBox).ParamOut("StateChange", 12, EventClauseDesc::In());
    Load(w);
    m_pLeader->Place(0, 0, 0);
    Frames(3);
    ASSERT_EQ(m_stage.statuses.size(), 1u);
    EXPECT_EQ(m_stage.statuses[0], CalcNameHash("ATKUP"));
    EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_STATE));
    m_pLeader->Place(500, 0, 0);  // one frame outside every state area
    Frames(1);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_STATE));
    m_pLeader->Place(0, 0, 0);
    Frames(1);
    EXPECT_EQ(m_stage.statuses.size(), 2u);
    // A parameter past the state table is ignored.
    m_pLeader->Place(300, 0, 0);
    Frames(3);
    EXPECT_EQ(m_stage.statuses.size(), 2u);
}

TEST_F(EventCtrlTest, MenuOpensOncePerEntryAndRestoresThePadMode)
{
    CEventBlockWriter w;
    w.Record("AreaMenu", kOrigin, kNoTurn, kBox)
        .AppearOut(EventClauseDesc::In())
        .EndOut(EventClauseDesc::Text(5, "menu_closed"));
    Load(w);
    m_stage.iPadMode = 3;
    m_pLeader->Place(0, 0, 0);
    Frames(1);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));  // both bytes start cleared
    m_pLeader->Place(500, 0, 0);
    Frames(1);
    m_pLeader->Place(0, 0, 0);
    Frames(1);
    EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
    EXPECT_EQ(m_stage.iPadMode, EVENT_PAD_MODE_NO_INPUT);
    EXPECT_EQ(m_ctrl.GetRoleEvent(EVENT_ROLE_MENU), m_ctrl.GetEvent(0));
    m_ctrl.OnEnd(m_ctrl.GetEvent(0));
    EXPECT_EQ(m_stage.iPadMode, 3);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
    Frames(2);  // still inside: no second opening
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
}

TEST_F(EventCtrlTest, MenuEndWithNoMenuOpenLeavesThePadMode)
{
    // A one-second end timer: it runs from the stage's start and holds every
    // frame once the second is up, whether a menu is open or not.
    CEventBlockWriter w;
    w.Record("AreaMenu", kOrigin, kNoTurn, kBox)
        .EndOut(EventClauseDesc::Of(0, 1))
        .ParamOut("WarpMenu", 0, EventClauseDesc::In());
    Load(w);
    m_pLeader->Place(500, 0, 0);
    m_stage.iPadMode = EVENT_PAD_MODE_NO_INPUT;  // the stage holds the leader (an intro)
    Frames(90);
    m_stage.iPadMode = 0;  // play begins
    Frames(90);
    EXPECT_EQ(m_stage.iPadMode, 0);
    m_stage.iPadMode = 5;  // a mode set elsewhere while no menu is open
    Frames(2);
    EXPECT_EQ(m_stage.iPadMode, 5);
    // Entered: the menu holds the leader for the second, then gives back 5.
    m_pLeader->Place(0, 0, 0);
    Frames(1);
    EXPECT_EQ(m_stage.iPadMode, EVENT_PAD_MODE_NO_INPUT);
    Frames(30);
    EXPECT_EQ(m_stage.iPadMode, EVENT_PAD_MODE_NO_INPUT);
    Frames(40);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
    EXPECT_EQ(m_stage.iPadMode, 5);
}

// The second demo stage's events as the leader meets them: the page on
// arrival, the held view at the ramp's foot, the escape back up, and the
// scene, warp and floor change once the boss scene's leader is down.
TEST_F(EventCtrlTest, DemoStage2EventsActWhereThePlayerMeetsThem)
{
    // The stage's block and the demo field's own events (its upper floor).
    m_block = WriteDemoStage2EventBlock();
    const std::vector<u8> field = WriteDemoFieldEventEntry();
    m_ctrl.ReadEvents(ByteView(m_block.data(), m_block.size()), ByteView(field.data(), field.size()), nullptr, 0);
    m_ctrl.SetStageLinks(&m_stage);
    m_ctrl.SetMissionSource(&m_mission);
    m_pLeader->Place(0, 100, -340);
    Frames(1);
    ASSERT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_TUTORIAL));
    EXPECT_EQ(m_ctrl.GetRoleEvent(EVENT_ROLE_TUTORIAL)->GetInt(2), 13);  // the leader-swap page
    EXPECT_TRUE(m_stage.Logged("hold 1"));  // up on the start's floor the first wave breaks off
    m_ctrl.EndTutorial();
    Frames(1);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
    m_pLeader->Place(0, 0, -50);  // the ramp's foot
    ExpectViewHeldForASecond();
    m_pLeader->Place(0, 0, 150);
    m_stage.uClearedGroups = 1u << 1;
    Frames(2);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_SCENE));
    // The second wave down brings the beasts' leader; only its fall ends
    // the stage's events.
    m_stage.uClearedGroups |= 1u << 2;
    Frames(1);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_SCENE));
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_WARP));
    m_stage.uClearedKey = CalcNameHash("en28_00");
    Frames(1);
    EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_SCENE));
    EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_WARP));
    EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_FLOOR));
    EXPECT_STREQ(m_ctrl.GetRoleEvent(EVENT_ROLE_SCENE)->GetSceneName(), "adv002");
}

namespace {

s32 CountLogged(const FakeStage& stage, const std::string& s)
{
    s32 n = 0;
    for (const std::string& e : stage.log) {
        n += e == s ? 1 : 0;
    }
    return n;
}

}  // namespace

// Every tower floor: a glow over the leader only once the whole party is
// down, and only once in a play of the floor.
TEST_F(EventCtrlTest, DemoTowerFloorGlowsOverTheFallenParty)
{
    LoadBlock(WriteDemoTowerEventBlock(0));
    Frames(1);
    m_ctrl.EndTutorial();
    Frames(3);
    EXPECT_EQ(CountLogged(m_stage, "effect 0"), 0);
    m_stage.bPartyDown = true;
    Frames(1);
    EXPECT_EQ(CountLogged(m_stage, "effect 0"), 1);
    Frames(30);
    EXPECT_EQ(CountLogged(m_stage, "effect 0"), 1);
}

// The tower's collect floor: its four medals come out on arrival, and the
// view holds on the floor's group (scene 1) once it stands, for a second,
// and not again while it stands. The floors around it have neither.
TEST_F(EventCtrlTest, DemoTowerCollectFloorStrewsMedalsAndHoldsOnTheGroup)
{
    auto count = [this](const std::string& s) { return CountLogged(m_stage, s); };
    for (s32 iFloor : {DEMO_TOWER_COLLECT_FLOOR - 1, DEMO_TOWER_COLLECT_FLOOR + 1}) {
        SCOPED_TRACE(iFloor);
        m_ctrl.Release();
        m_ctrl.Init();
        m_stage.log.clear();
        m_stage.uAliveGroups = 1u << 1;
        LoadBlock(WriteDemoTowerEventBlock(iFloor));
        Frames(1);
        m_ctrl.EndTutorial();
        Frames(2);
        EXPECT_EQ(count("item 0"), 0);
        EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
    }
    m_ctrl.Release();
    m_ctrl.Init();
    m_stage.log.clear();
    m_stage.uAliveGroups = 0;
    LoadBlock(WriteDemoTowerEventBlock(DEMO_TOWER_COLLECT_FLOOR));
    Frames(1);
    EXPECT_EQ(count("item 0"), 4);
    m_ctrl.EndTutorial();
    Frames(5);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));  // no foe stands yet
    m_stage.uAliveGroups = 1u << 2;                      // another group
    Frames(1);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
    m_stage.uAliveGroups = 1u << 1;
    ExpectViewHeldForASecond();
    Frames(30);
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));  // held once while they stand
    EXPECT_EQ(count("item 0"), 4);                        // each medal once
}

TEST_F(EventCtrlTest, EffectSlotGroups)
{
    const struct {
        s32 iGroup;
        s32 iFirst;
    } groups[] = {{1, 0}, {2, 100}, {5, 110}, {6, 118}, {0, -1}, {3, -1}, {4, -1}, {7, -1}};
    for (const auto& g : groups) {
        EXPECT_EQ(m_ctrl.AllocEffectSlot(g.iGroup), g.iFirst) << g.iGroup;
    }
    // Group 5 has eight slots: the ninth effect event finds none and does nothing.
    CEventBlockWriter w;
    for (s32 i = 0; i < 9; ++i) {
        w.Record("Effect", kOrigin, kNoTurn, kBox).EffectOut(0, 0);
    }
    Load(w);
    m_pLeader->Place(0, 0, 0);
    Frames(1);
    EXPECT_EQ(m_ctrl.AllocEffectSlot(5), -1);
    s32 nSpent = 0;
    for (s32 i = 0; i < 9; ++i) {
        nSpent += m_ctrl.GetEvent(i)->IsSpent() ? 1 : 0;
    }
    EXPECT_EQ(nSpent, 8);
    // An end action gives the slot back.
    CEvent* pEvent = m_ctrl.GetEvent(0)->IsSpent() ? m_ctrl.GetEvent(0) : m_ctrl.GetEvent(1);
    const s32 iSlot = pEvent->GetEffectSlot();
    m_ctrl.OnEnd(pEvent);
    EXPECT_EQ(m_ctrl.AllocEffectSlot(5), iSlot);
    EXPECT_FALSE(pEvent->IsSpent());
}

TEST_F(EventCtrlTest, AnEffectThatDidNotStartHoldsNoSlot)
{
    // Two glows begin together; the first one's effect does not start. Its
    // end must not stop the second one's effect, which took the free slot.
    CEventBlockWriter w;
    w.Record("Effect0", kOrigin, kNoTurn, kBox).EffectOut(0, 0);
    w.Record("Effect1", kOrigin, kNoTurn, kBox).EffectOut(0, 0);
    Load(w);
    m_pLeader->Place(0, 0, 0);
    m_stage.nFailedPlays = 1;
    Frames(1);
    CEvent* pFailed = m_ctrl.GetEvent(0);
    CEvent* pPlaying = m_ctrl.GetEvent(1);
    EXPECT_EQ(pFailed->GetEffectSlot(), -1);
    EXPECT_FALSE(pFailed->IsEffectOn());
    EXPECT_TRUE(pPlaying->IsEffectOn());
    m_stage.log.clear();
    m_ctrl.OnEnd(pFailed);
    EXPECT_TRUE(m_stage.log.empty());
    m_ctrl.OnEnd(pPlaying);
    EXPECT_EQ(m_stage.log, (std::vector<std::string>{"stop effect 0"}));
}

TEST_F(EventCtrlTest, AStateEffectThatDidNotStartHoldsNoSlot)
{
    CEventBlockWriter states;
    states.Record("AreaState0", kOrigin, kNoTurn, kBox).ParamOut("StateChange", 2, EventClauseDesc::In());
    Load(states);
    m_stage.nFailedPlays = 1;
    m_ctrl.Start();
    ASSERT_EQ(m_ctrl.GetEventCount(), 1);
    EXPECT_EQ(m_ctrl.GetEvent(0)->GetEffectSlot(), -1);
    EXPECT_EQ(m_ctrl.AllocEffectSlot(1), 0);
}

TEST_F(EventCtrlTest, StateEffectsAtStartAndRestart)
{
    CEventBlockWriter w;
    w.Record("AreaState", kOrigin, kNoTurn, kBox).ParamOut("StateChange", 0, EventClauseDesc::In());
    w.Record("AreaState", kOrigin, kNoTurn, kBox).ParamOut("StateChange", 3, EventClauseDesc::In());  // no effect
    w.Record("AreaState", kOrigin, kNoTurn, kBox)
        .AppearOut2(0, EventClauseDesc::In())  // an area clause fails without a point
        .ParamOut("StateChange", 1, EventClauseDesc::In());
    Load(w);
    m_ctrl.SetStateFlag(EVENT_FLAG_MISSION_FAILED);
    m_ctrl.Start();
    EXPECT_EQ(m_stage.log, (std::vector<std::string>{"effect 0"}));
    EXPECT_TRUE(m_ctrl.GetEvent(0)->IsEffectOn());
    EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MISSION_FAILED));
    m_ctrl.CountDefeat(7);
    m_ctrl.Restart();
    EXPECT_EQ(m_stage.log, (std::vector<std::string>{"effect 0", "stop effect 0", "effect 0"}));
    EXPECT_EQ(m_ctrl.GetDefeatCount(7), 0);
}

TEST_F(EventCtrlTest, TurnedBoxesAndCheckAreas)
{
    CEventBlockWriter w;
    w.Record("AreaCheck1", kOrigin, {0, 90, 0}, {400, 100, 100});  // turned: long along z
    w.Record("AreaCheck2", {1000, 0, 0}, kNoTurn, kBox);
    Load(w);
    EventAreaClause clause;
    ClearAreaClause(&clause);
    clause.nKind = AREA_IN_CHECK;
    clause.nValue = 1;
    const struct {
        Vector4 p;
        s32 iHolds;
    } cases[] = {
        {Vector4(0, 0, 150, 1), 1}, {Vector4(0, 0, -190, 1), 1}, {Vector4(150, 0, 0, 1), 0},
        {Vector4(0, 60, 0, 1), 0},  {Vector4(40, -40, 0, 1), 1}, {Vector4(1000, 0, 0, 1), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_ctrl.TestCondition(clause, &c.p), c.iHolds) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    EXPECT_EQ(m_ctrl.TestCondition(clause, nullptr), 0);
    clause.nValue = 2;
    const Vector4 far(1000, 0, 0, 1);
    EXPECT_EQ(m_ctrl.TestCondition(clause, &far), 1);
}

TEST_F(EventCtrlTest, CosBreakSearchPrefersTheBoxHolding)
{
    CEventBlockWriter w;
    w.Record("CosBreakPos0", {0, 0, 0}, {0, 90, 0}, kBox);
    w.Record("CosBreakPos1", {1000, 0, 0}, kNoTurn, kBox);
    w.Record("CosBreakPos2", {200, 0, 0}, kNoTurn, {400, 100, 100});  // reaches x 0..400
    w.Record("CosBreakPos", {60, 0, 0}, kNoTurn, kBox);             // counted, never found
    Load(w);
    Vector4 pos, rot;
    ASSERT_TRUE(m_ctrl.FindCosBreakPos(Vector4(60, 0, 0, 1), &pos, &rot));
    EXPECT_FLOAT_EQ(pos.x, 200.0f);
    ASSERT_TRUE(m_ctrl.FindCosBreakPos(Vector4(-200, 0, 0, 1), &pos, &rot));
    EXPECT_FLOAT_EQ(pos.x, 0.0f);  // the nearest
    EXPECT_FLOAT_EQ(rot.y, 1.5707964f);
}

TEST_F(EventCtrlTest, Tallies)
{
    for (s32 i = 0; i < 100001; ++i) {
        m_ctrl.CountDefeat(11);
    }
    EXPECT_EQ(m_ctrl.GetDefeatCount(11), EVENT_TALLY_CAP);
    m_ctrl.MarkTarget(12);
    EXPECT_TRUE(m_ctrl.IsTargetMarked(12));
    EXPECT_EQ(m_ctrl.GetDefeatCount(12), 0);
    for (u32 k = 100; k < 200; ++k) {
        m_ctrl.CountDefeat(k);
    }
    EXPECT_EQ(m_ctrl.GetDefeatCount(161), 1);  // the 64th key
    EXPECT_EQ(m_ctrl.GetDefeatCount(162), 0);  // the table is full
    m_ctrl.CountItemPick(2);
    m_ctrl.CountItemPick(3);
    m_ctrl.CountItemPick(-1);
    EXPECT_EQ(m_ctrl.GetItemCount(2), 1);
    EXPECT_EQ(m_ctrl.GetItemCount(3), 0);
}

class MissionTest : public EventTest {
protected:
    void Target(s32 i, s32 iRequired, u32 uKey, s32 iCounter = -1)
    {
        m_mission.iCount = i + 1 > m_mission.iCount ? i + 1 : m_mission.iCount;
        m_mission.aiRequired[i] = iRequired;
        m_mission.auKey[i] = uKey;
        m_mission.aiCounter[i] = iCounter;
    }
    bool Complete() const { return m_ctrl.TestStateFlag(EVENT_FLAG_MISSION_COMPLETE); }
    bool Failed() const { return m_ctrl.TestStateFlag(EVENT_FLAG_MISSION_FAILED); }
};

TEST_F(MissionTest, DefeatTargets)
{
    m_mission.iKind = 1;
    Target(0, 2, 21);
    Target(1, 1, 22);
    m_ctrl.CountDefeat(21);
    m_ctrl.EvaluateMission();
    EXPECT_EQ(m_stage.iMissionIndex, 0);
    m_ctrl.CountDefeat(21);
    m_ctrl.EvaluateMission();
    EXPECT_EQ(m_stage.iMissionIndex, 1);
    EXPECT_FALSE(Complete());
    m_ctrl.CountDefeat(22);
    m_ctrl.EvaluateMission();
    EXPECT_TRUE(Complete());
    EXPECT_EQ(m_stage.iMissionIndex, 1);  // no target past the last is named
}

TEST_F(MissionTest, CountdownShowsTheRemaining)
{
    m_mission.iKind = 2;
    Target(0, 10, 0);
    m_stage.iPartyCounter = 4;
    m_ctrl.EvaluateMission();
    EXPECT_EQ(m_stage.iRemaining, 6);
    EXPECT_FALSE(Complete());
    m_stage.iPartyCounter = 12;
    m_ctrl.EvaluateMission();
    EXPECT_EQ(m_stage.iRemaining, 0);
    EXPECT_TRUE(Complete());
}

TEST_F(MissionTest, PickupsAndTheGaugeGift)
{
    EventChara form0, form1;
    m_stage.forms = {{&form0, &form1}};
    m_mission.iKind = 3;
    Target(0, 5, 0, 1);
    Target(1, 1, 0, 7);  // no such counter: ignored
    for (s32 i = 0; i < 3; ++i) {
        m_ctrl.CountItemPick(1);
    }
    m_ctrl.EvaluateMission();
    EXPECT_FALSE(Complete());
    EXPECT_TRUE(form0.TestCharaFlag(11));
    EXPECT_TRUE(form1.TestCharaFlag(11));
    m_ctrl.CountItemPick(1);
    m_ctrl.CountItemPick(1);
    m_ctrl.EvaluateMission();
    EXPECT_TRUE(Complete());
}

TEST_F(MissionTest, GoalMarksComboAndScenes)
{
    CEventBlockWriter w;
    w.Record("AreaGoal", {0, 0, 500}, kNoTurn, kBox);
    Load(w);
    m_mission.iKind = 4;
    m_pLeader->Place(0, 0, 0);
    m_ctrl.EvaluateMission();
    EXPECT_FALSE(Complete());
    m_ctrl.CalcAll();  // the goal shows on the mini map
    EXPECT_EQ(m_stage.log, (std::vector<std::string>{"map 5 500"}));
    m_pLeader->Place(0, 0, 520);
    m_ctrl.EvaluateMission();
    EXPECT_TRUE(Complete());

    const struct {
        s32 iKind;
        void (*pfnMeet)(CEventCtrl*, FakeStage*);
    } cases[] = {
        {5, [](CEventCtrl* p, FakeStage*) { p->MarkTarget(31), p->MarkTarget(32); }},
        {6, [](CEventCtrl*, FakeStage* s) { s->iComboHits = 40; }},
        {9, [](CEventCtrl*, FakeStage* s) { s->uClearedGroups = (1u << 3) | (1u << 5); }},
        {0, [](CEventCtrl*, FakeStage* s) { s->iScenes = 2, s->bAllCleared = true; }},
        {8, [](CEventCtrl*, FakeStage* s) { s->iScenes = 1, s->bAllCleared = true; }},
    };
    for (const auto& c : cases) {
        m_ctrl.Restart();
        m_stage = FakeStage();
        m_stage.pLeader = m_pLeader;
        m_mission = EventMission();
        m_mission.iKind = c.iKind;
        Target(0, c.iKind == 9 ? 3 : 40, 31);
        Target(1, 5, 32);
        m_ctrl.EvaluateMission();
        EXPECT_FALSE(Complete()) << c.iKind;
        c.pfnMeet(&m_ctrl, &m_stage);
        m_ctrl.EvaluateMission();
        EXPECT_TRUE(Complete()) << c.iKind;
    }
}

TEST_F(MissionTest, ChainDefeatsWithinTheTime)
{
    m_mission.iKind = 7;
    Target(0, 1, 41);
    Target(1, 1, 42);
    m_ctrl.EvaluateMission();  // no defeat: no timer
    EXPECT_FLOAT_EQ(m_ctrl.GetMissionTimer(), 0.0f);
    m_ctrl.CountDefeat(41);
    m_ctrl.EvaluateMission();  // the timer starts
    for (s32 i = 0; i < 179; ++i) {
        m_ctrl.EvaluateMission();
    }
    EXPECT_FLOAT_EQ(m_ctrl.GetMissionTimer(), 89.5f);
    EXPECT_FALSE(Failed());
    m_ctrl.EvaluateMission();  // 90: three seconds
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(Complete());

    m_ctrl.Restart();
    m_ctrl.CountDefeat(41);
    m_ctrl.EvaluateMission();
    m_ctrl.CountDefeat(42);
    m_ctrl.EvaluateMission();
    EXPECT_TRUE(Complete());
    for (s32 i = 0; i < 200; ++i) {
        m_ctrl.EvaluateMission();
    }
    EXPECT_FALSE(Failed());  // completion stands
}

}  // namespace

namespace {

// Load takes the stage block and then the "data" entry of the field's pack.
TEST_F(EventCtrlTest, LoadReadsTheFieldPacksDataEntryAfterTheBlock)
{
    CFieldCtrl field;
    field.Init();
    CEventBlockWriter stageEvents, fieldEvents;
    stageEvents.Record("Start", {0, 0, 0});
    fieldEvents.Record("WarpPos", {0, 0, 0}).Keyword("WarpFloor").I32(4).I32(9).Area(EventClauseDesc::In());
    FieldArchiveDesc desc;
    desc.files = {{"data", fieldEvents.FieldEntry(101)}};
    const std::vector<u8> image = WriteFieldArchive(desc);
    CatAssetInfo* pPack = field.GetFieldPack();
    ASSERT_NE(pPack, nullptr);
    GameMemPool* pPool = GetGameMem()->GetPool("FIELD_MEM");
    const ByteView whole(image.data(), image.size());
    size_t uHead = 0;
    ASSERT_TRUE(CatHeadLength(whole, image.size(), &uHead));
    ASSERT_TRUE(CCatAsset::SetCatHeadData("field/test01.cat", pPack, pPool, whole.Sub(0, uHead), image.size()));
    for (s32 iId = 0; iId < CAT_SECTION_COUNT; ++iId) {
        const u32 uSize = pPack->auSectionSize[iId];
        if (uSize == 0) {
            continue;
        }
        void* pBlock = GameMemAllocForSection(pPool, iId, static_cast<s32>(uSize));
        ASSERT_NE(pBlock, nullptr);
        std::memcpy(pBlock, image.data() + pPack->auSectionOffset[iId], uSize);
        CatSetSection(pPack, iId, pBlock, uSize);
    }

    m_block = stageEvents.Block();
    EventCtrlLinks links;
    links.pStage = &m_stage;
    links.eventBlock = ByteView(m_block.data(), m_block.size());
    links.pField = &field;
    links.iStageFloor = 5;
    m_ctrl.Load(links, -1);  // the stage's floor: 5 >= 4
    ASSERT_EQ(m_ctrl.GetEventCount(), 2);
    EXPECT_EQ(m_ctrl.GetEvent(1)->GetType(), EVENT_WARP_POS);
    EXPECT_EQ(m_ctrl.GetEvent(1)->GetNumber(), 1);
    EXPECT_EQ(m_ctrl.GetEvent(1)->GetParam(), 9);
    Vector4 pos;
    EXPECT_TRUE(m_ctrl.GetStartPos(&pos, nullptr));
    m_ctrl.Release();
    m_ctrl.Load(links, 2);  // below the minimum floor
    EXPECT_EQ(m_ctrl.GetEvent(1)->GetNumber(), 0);
    m_ctrl.Release();
    field.Release();
}

}  // namespace
