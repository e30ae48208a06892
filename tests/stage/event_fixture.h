// Shared set-up for the event, sequence and stream-camera tests: a fake of
// the stage around the events that records what they ask of it, and an
// event controller read from written blocks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "chara/ccharacter.h"
#include "stage/ceventctrl.h"
#include "stage/event_links.h"
#include "system/cvsync.h"
#include "system/pad_input.h"
#include "system/startup_keys.h"
#include "tools/event_block_writer.h"
#include "stage_fixture.h"

// A character that needs no data: reset, placed, party kind.
class EventChara : public CCharacter {
public:
    EventChara()
    {
        Reset();
        SetKind(CAST_KIND_PARTY);
    }
    // Releasing in the destructor means that deleting a character is enough to give back what it
    // holds; the fixture's TearDown relies on this.
    ~EventChara() override { Release(); }
    void Place(f32 x, f32 y, f32 z) { SetPosition(Vector4(x, y, z, 1.0f)); }
    CCharacter* GetPartnerChara() override { return m_pPartner; }
    CCharacter* m_pPartner = nullptr;
};

// Answers the controller's questions from public fields that a test sets beforehand, and records
// its requests as log text, call counters or last values. Tests compare whole logs, so the wording
// and order of entries matter. It owns none of the characters or textures it points to. Assigning
// a fresh FakeStage resets everything, pLeader included, so the leader must then be set again.
class FakeStage : public CEventStageLinks {
public:
    CCharacter* GetLeaderCharacter() override { return pLeader; }
    bool IsPartyDown() override { return bPartyDown; }
    s32 GetPartySlotCount() override { return static_cast<s32>(forms.size()); }
    CCharacter* GetPartyFormCharacter(s32 s, s32 f) override
    {
        // The form index is checked against 2, not against the inner vector's size, so each slot
        // put in forms must hold two entries.
        return s >= 0 && s < GetPartySlotCount() && f >= 0 && f < 2 ? forms[size_t(s)][size_t(f)] : nullptr;
    }
    s32 GetPartyCounter() override { return iPartyCounter; }
    s32 GetComboHits() override { return iComboHits; }
    void RequestLeaderAction(s32 i) override { Log("leader " + std::to_string(i)); }
    s32 GetPadBrainMode() override { return iPadMode; }
    void SetPadBrainMode(s32 i) override { iPadMode = i; }
    s32 GetDefeatedCount() override { return iDefeated; }
    s32 CountLivingEnemies() override { return iLiving; }
    void HoldEnemyScene(s32 i) override { Log("hold " + std::to_string(i)); }
    bool HasEngagedEnemy() override { return bEngaged; }
    CCharacter* SpawnEventEnemy(u32) override
    {
        Log("spawn");
        return pSpawn;
    }
    void StopAllEnemies() override { Log("stop enemies"); }
    // Key 0 never counts as cleared, so the default uClearedKey of 0 clears nothing.
    bool IsSceneKeyCleared(u32 uKey) override { return uKey != 0 && uKey == uClearedKey; }
    // Bit i stands for group i. With groups 3 and 5 set the mask is 40: 40 >> 3 is 5, whose low
    // bit is 1, while 40 >> 4 is 2, whose low bit is 0. The range test keeps the shift defined.
    bool IsSceneGroupCleared(s32 i) override { return i >= 0 && i < 32 && (uClearedGroups >> i & 1u) != 0; }
    bool IsSceneGroupAlive(s32 i) override { return i >= 0 && i < 32 && (uAliveGroups >> i & 1u) != 0; }
    bool AreAllScenesCleared() override { return bAllCleared; }
    s32 GetSceneCount() override { return iScenes; }
    void UpdateScenes(CEventCtrl*) override { ++nSceneSteps; }
    void CheckSceneEnd(const Vector4*) override { ++nSceneEnds; }
    // The comma counts the call first and then returns iStartAnswer, not the count.
    s32 CheckSceneStart(const Vector4*) override { return ++nSceneStarts, iStartAnswer; }
    void CheckObjectEnd() override { ++nObjectEnds; }
    void CheckObjectAppear() override { ++nObjectAppears; }
    bool HasItemCtrl() override { return true; }
    void AddMapPoint(s32 iType, const Vector4& p) override
    {
        // Only z is logged, cut to a whole number: a type 5 point at z 500 gives "map 5 500".
        Log("map " + std::to_string(iType) + " " + std::to_string(static_cast<s32>(p.z)));
    }
    void SpawnItem(s32 iKind, const Vector4&) override { Log("item " + std::to_string(iKind)); }
    void SetMissionIndex(s32 i) override { iMissionIndex = i; }
    void SetRemainingCount(s32 i) override { iRemaining = i; }
    void EnterCutIn() override { Log("cut-in mode"); }
    void EnterPlay() override { Log("play mode"); }
    void PlayCutIn(s32 iMotion, CTexture*) override { Log("cut-in " + std::to_string(iMotion)); }
    void StopCutIn() override { Log("cut-in off"); }
    void PlayDecide() override { ++nDecides; }
    s32 PlayEffect(const EffectParam& p) override
    {
        // Logged before the failure check, so an entry shows that a play was asked for, not that
        // it started. The number here is the effect id, whereas StopEffect logs the handle.
        Log("effect " + std::to_string(p.uEffectId) + (p.uGroupKey != 0 ? " grouped" : ""));
        if (nFailedPlays > 0) {
            --nFailedPlays;
            return -1;  // the effect did not start
        }
        // Only plays that start use up a handle, so after one failed play the next still gets 0.
        return iNextHandle++;
    }
    void StopEffect(s32 h, bool) override { Log("stop effect " + std::to_string(h)); }
    void StopEffectGroup(u32, bool) override { Log("stop group"); }
    void PauseEffects(bool b) override { Log(b ? "pause effects" : "resume effects"); }
    void SetNamedTexture(const char* psz, CTexture*) override { Log(std::string("texture ") + psz); }
    // Kept apart from the log, so tests can compare the name hashes directly.
    void ApplyStatus(CCharacter*, u32 uKey) override { statuses.push_back(uKey); }
    void EnterEventPose(CCharacter* p) override
    {
        Log("pose");
        // Unlike the other requests, this one also changes the character, so code that reads its
        // event-driven state sees the pose take effect.
        p->SetEventDriven(true);
    }
    void PlayEventAction(CCharacter*, s32 c, s32 n) override
    {
        Log("action " + std::to_string(c) + "," + std::to_string(n));
    }
    void SetExpression(CCharacter*, s32 i) override { Log("face " + std::to_string(i)); }
    void SetAttachmentsShown(CCharacter*, bool b) override { Log(b ? "attachments on" : "attachments off"); }
    CTexture* GetCostumeBreakTexture(CCharacter*) override { return pBreakTexture; }
    void ApplyCostumeChange(CCharacter*) override { Log("costume"); }

    void Log(const std::string& s) { log.push_back(s); }
    bool Logged(const std::string& s) const
    {
        // Matches whole entries, so "item 1" does not match "item 12". Neither order nor repeats
        // are checked.
        for (const std::string& e : log) {
            if (e == s) {
                return true;
            }
        }
        return false;
    }

    CCharacter* pLeader = nullptr;
    CCharacter* pSpawn = nullptr;
    CTexture* pBreakTexture = nullptr;
    std::vector<std::vector<CCharacter*>> forms;
    bool bPartyDown = false;
    bool bEngaged = false;
    bool bAllCleared = false;
    s32 iPartyCounter = 0;
    s32 iComboHits = 0;
    s32 iPadMode = 0;
    s32 iDefeated = 0;
    s32 iLiving = 0;
    s32 iScenes = 0;
    s32 iStartAnswer = 0;
    u32 uClearedGroups = 0;
    u32 uAliveGroups = 0;  // group scenes with live enemies
    u32 uClearedKey = 0;  // the enemy key of a cleared scene's entry
    // Starts at -1 because 0 is a real target index; a test can tell "never set" from "first
    // target".
    s32 iMissionIndex = -1;
    s32 iRemaining = -1;
    s32 iNextHandle = 0;
    s32 nFailedPlays = 0;  // plays to answer with no handle
    s32 nDecides = 0;
    s32 nSceneSteps = 0, nSceneEnds = 0, nSceneStarts = 0, nObjectEnds = 0, nObjectAppears = 0;
    std::vector<u32> statuses;
    std::vector<std::string> log;
};

// Brings up the stage memory, a leader, the fake stage and a controller linked to them, then lets
// a test load written blocks and step frames. The base fixture goes up first and comes down last,
// so the rest lives inside it.
class EventTest : public StageMemTest {
protected:
    void SetUp() override
    {
        StageMemTest::SetUp();
        InitStartupTables();
        SetTimeScale(1.0f);
        // With this and the time scale at 1, each update counts as one frame: a two-second end
        // timer takes 120 updates, and the mission timer grows by 0.5 a call.
        SetElapsedFrames(1.0f);
        SetFrameRateMode(0);
        SetInputOff(false);
        // The pad input is shared outside the fixture, so a trigger left by one test would reach
        // the next. Frames does not clear it either: a button stays pressed until the test resets
        // it.
        GetCurrentPadInput()->uTrigger = 0;
        m_pLeader = new EventChara();
        m_stage.pLeader = m_pLeader;
        m_ctrl.Init();
        m_ctrl.SetStageLinks(&m_stage);
        m_ctrl.SetMissionSource(&m_mission);
    }
    void TearDown() override
    {
        GetCurrentPadInput()->uTrigger = 0;
        // The leader's lists live in the stage pools the controller releases.
        delete m_pLeader;
        m_pLeader = nullptr;
        // The controller still holds a pointer to m_stage, so the deleted leader must be out of
        // reach before Release runs.
        m_stage.pLeader = nullptr;
        m_ctrl.Release();
        StageMemTest::TearDown();
    }
    // Reads the writer's records as the stage block.
    void Load(const CEventBlockWriter& w, s32 iFloor = 0) { LoadBlock(w.Block(), iFloor); }
    // Reads a written stage block (a demo stage's).
    void LoadBlock(std::vector<u8> block, s32 iFloor = 0)
    {
        // A ByteView does not own its bytes, and the block is often a temporary, so it is kept in
        // the fixture. Loading again replaces these bytes; tests that reload release the
        // controller first.
        m_block = std::move(block);
        m_ctrl.ReadEvents(ByteView(m_block.data(), m_block.size()), ByteView(), nullptr, iFloor);
        m_ctrl.SetStageLinks(&m_stage);
        m_ctrl.SetMissionSource(&m_mission);
    }
    void Frames(s32 n)
    {
        for (s32 i = 0; i < n; ++i) {
            // The answer is dropped; a test that needs it, such as one for the early stop, calls
            // UpdateEvents itself.
            m_ctrl.UpdateEvents(0.5f);
        }
    }
    // The next frame opens an "AreaMenu" (the leader held, no input), which
    // a second later lets the leader go.
    void ExpectViewHeldForASecond()
    {
        // A menu opens on entry only, so the caller must already have run a frame with its
        // conditions unmet.
        Frames(1);
        EXPECT_TRUE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
        EXPECT_EQ(m_stage.iPadMode, EVENT_PAD_MODE_NO_INPUT);
        // Ten frames more than the 60 needed, so the check does not hang on the exact frame the
        // timer ends.
        Frames(70);  // a second at 60 frames a second
        EXPECT_FALSE(m_ctrl.TestStateFlag(EVENT_FLAG_MENU));
        // Closing gives back the mode saved at opening, so this expects the pad mode to have been
        // 0 before the call.
        EXPECT_EQ(m_stage.iPadMode, 0);
    }

    FakeStage m_stage;
    EventMission m_mission;  // kind 0, no scenes: never complete
    // Declared after the stage and mission it points to, so it is destroyed before them.
    CEventCtrl m_ctrl;
    // A plain pointer, because the leader has to be deleted partway through TearDown, ahead of the
    // controller's release.
    EventChara* m_pLeader = nullptr;
    std::vector<u8> m_block;
};
