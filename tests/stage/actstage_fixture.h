// The action stage on the real task frame and job workers, with every
// controller and service replaced by a scripted world that records the
// stage's commands and answers its questions; the stage's own links answer
// the characters, the party and the shots.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/game_state.h"
#include "platform/clock.h"
#include "stage/actstage.h"
#include "stage/actstage_world.h"
#include "system/ctask.h"
#include "system/cthread.h"
#include "system/micro_clock.h"
#include "system/name_hash.h"
#include "stage_fixture.h"

namespace stagetest {

// Runs the action stage inside a small task tree that a test steps one frame at a time, against a
// world that logs commands and answers questions from a table. Frame() runs the task frame, in
// which FlowTask creates the stage task and later copies its result word into Flow(). Tests change
// the answers between frames, then count the log's entries or compare their positions. Commands
// may arrive from job workers as well as the frame thread, so the log, the answers and the event
// bits share one mutex. SetUp has to install the world and links before StartStage, since the
// first frame already reaches them.
struct DoEntry {
    StageDo eOp;
    s32 a;
    bool bMainThread;  // made on the task frame's "MainThread"
};

class FakeStageWorld final : public CActStageWorld {
public:
    void Do(StageDo eOp, s32 a, s32 /*b*/, f32 /*f*/, const void* p) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        char szName[16] = {};
        // The thread's name is what tells frame work from worker work; Linux needs a buffer of at
        // least 16 bytes here, terminator included.
        pthread_getname_np(pthread_self(), szName, sizeof(szName));
        m_log.push_back({eOp, a, std::string(szName) == "MainThread"});
        if (eOp == STAGE_DO_EVENT_SET_STATE) {
            // Event commands are folded into the same bits that Ask reads, so the stage sees its
            // own changes. The argument is a shift count and has to stay within 0 to 31: event 13
            // sets 0x2000.
            m_uEventBits |= 1u << a;
        } else if (eOp == STAGE_DO_EVENT_CLEAR_STATE) {
            m_uEventBits &= ~(1u << a);
        } else if (eOp == STAGE_DO_EVENT_END_TUTORIAL) {
            // Bit 1 is the one tests raise to request a tutorial page; left set, the next query
            // would report the request again.
            m_uEventBits &= ~(1u << 1);
        } else if (eOp == STAGE_DO_SEQ_START) {
            m_uLastScene = static_cast<u32>(a);
        }
    }
    // Answers are looked up in a fixed order: event bits and the pad trigger first, then the
    // scripted table, then the defaults. Calling Set() for either of the first two therefore has
    // no effect; use SetEventBit or SetTrigger.
    s32 Ask(StageAsk eOp, s32 a, const void* /*p*/) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (eOp == STAGE_ASK_EVENT_STATE) {
            return (m_uEventBits >> a) & 1u;
        }
        if (eOp == STAGE_ASK_PAD_TRIGGER) {
            return static_cast<s32>(m_uTrigger);
        }
        const auto it = m_answers.find(eOp);
        if (it != m_answers.end()) {
            return it->second;
        }
        // The defaults let the stage boot and play unattended: waits report finished, and the
        // party change, page and scene questions give -1, since 0 and 1 are real answers there (0
        // transforms the leader, 1 swaps it). Quest 5 is past quests 0 and 1, which retry without
        // a continue prompt.
        switch (eOp) {
        case STAGE_ASK_LOAD_FINISHED:
        case STAGE_ASK_LOADING_CLOSED:
        case STAGE_ASK_GLOBAL_FADE_IDLE:
        case STAGE_ASK_GLOBAL_FADE_COVERED:
        case STAGE_ASK_BLUR_ENDED:
        case STAGE_ASK_CAMERA_MOTION_DONE:
        case STAGE_ASK_LEADER_VOICE_DONE:
        case STAGE_ASK_SYSTEM_VOICE_DONE:
        case STAGE_ASK_TUTORIAL_IDLE:
        case STAGE_ASK_RESULT_FINISHED:
        case STAGE_ASK_SEQ_HAS_SCENE:
        case STAGE_ASK_SEQ_ENDED:
            return 1;
        case STAGE_ASK_PARTY_CHANGE:
        case STAGE_ASK_ROLE_SLOT_PAGE:
        case STAGE_ASK_BOSS_SCENE:
        case STAGE_ASK_BREAK_SCENE:
            return -1;
        case STAGE_ASK_PARTY_COUNT:
            return 1;
        case STAGE_ASK_STORY_QUEST_NO:
            return 5;
        case STAGE_ASK_EFFECT_PLAY:
            return 7;
        default:
            return 0;
        }
    }
    // An opaque non-null address, not a character: code that receives it may compare or pass it on
    // but must not look inside.
    CCharacter* GetLeader() override { return reinterpret_cast<CCharacter*>(&m_leaderToken); }
    u32 GetBossEventKey() override { return CalcNameHash("boss_event"); }
    u32 GetPartyKey(s32 i) override
    {
        static const char* const kKeys[2] = {"c00", "c01"};
        return i >= 0 && i < 2 ? CalcNameHash(kKeys[i]) : 0;
    }
    s32 CollectEnemyKeys(u32* puKeys, s32* piVariants, u8* puFlags, s32 iCapacity) override
    {
        // Fills the three parallel arrays up to the capacity and returns how many were written:
        // three names with a capacity of 2 write two entries and return 2.
        const s32 n = std::min(static_cast<s32>(m_enemies.size()), iCapacity);
        for (s32 i = 0; i < n; ++i) {
            puKeys[i] = CalcNameHash(m_enemies[i].c_str());
            piVariants[i] = i;
            puFlags[i] = 1;
        }
        return n;
    }

    void Set(StageAsk eOp, s32 iValue)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[eOp] = iValue;
    }
    void Unset(StageAsk eOp)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Brings back the default from Ask, which need not be 0: an unset party change answers -1
        // again.
        m_answers.erase(eOp);
    }
    void SetEventBit(s32 iBit, bool bOn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uEventBits = bOn ? (m_uEventBits | (1u << iBit)) : (m_uEventBits & ~(1u << iBit));
    }
    // The bits stay down until changed, so a one-frame press is SetTrigger, Frame, then
    // SetTrigger(0).
    void SetTrigger(u32 uBits) { m_uTrigger = uBits; }
    std::vector<DoEntry> Log()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    std::vector<DoEntry> TakeLog()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<DoEntry> out;
        // Swapping under the lock hands over the entries and leaves an empty log, so a later Count
        // starts again from zero.
        out.swap(m_log);
        return out;
    }
    // Counts since the last TakeLog. An argument of -999 matches any value, so entries that really
    // carry -999 can't be singled out.
    s32 Count(StageDo eOp, s32 a = -999)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<s32>(std::count_if(m_log.begin(), m_log.end(), [&](const DoEntry& e) {
            return e.eOp == eOp && (a == -999 || e.a == a);
        }));
    }

    std::vector<std::string> m_enemies;
    u32 m_uLastScene = 0;

private:
    std::mutex m_mutex;
    std::vector<DoEntry> m_log;
    std::map<StageAsk, s32> m_answers;
    u32 m_uEventBits = 0;
    u32 m_uTrigger = 0;
    u64 m_leaderToken = 0;
};

// The first entry of an op at or after from, -1 when none.
inline s32 FindOp(const std::vector<DoEntry>& log, StageDo eOp, size_t from = 0)
{
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].eOp == eOp) {
            return static_cast<s32>(i);
        }
    }
    return -1;
}

// No device: the draw pass only runs the callbacks.
class NullDrawHost final : public CTaskDrawHost {};

// The flow side: a scene task that starts the stage and keeps the stage
// task's result word once it has ended.
struct FlowProbe {
    s32 iStep = 0;
    s32 iPosted = 0;
    s32 iStarts = 0;
};
// Shared by the task callback, which receives just its CTask, and by the tests. It outlives a
// test, so SetUp has to reset it.
inline FlowProbe& Flow()
{
    static FlowProbe s_flow;
    return s_flow;
}

inline int FlowTask(CTask* pTask)
{
    FlowProbe& f = Flow();
    // Step 0 is repeated on the next frame if the stage task could not be created; step 1 waits
    // until the child is gone.
    if (f.iStep == 0) {
        if (CreateTask(pTask, nullptr, &ActStageTask, 0, 0, 0, 0) != nullptr) {
            ++f.iStarts;
            f.iStep = 1;
        }
    } else if (f.iStep == 1 && pTask->GetFirstChild() == nullptr) {
        // The result is read before the step becomes 2, because StageTaskEnded takes step 2 to
        // mean that iPosted is valid.
        f.iPosted = pTask->GetResult();
        f.iStep = 2;
    }
    return 0;
}

inline int RootProc(CTask*) { return 0; }

class ActStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual clock goes in before the microsecond clock is initialised; TearDown repeats
        // the pair in the same order to go back to the default.
        plat::SetClock(&m_clock);
        InitMicrosecondClock();
        StartJobWorkers();
        StartTaskThreads();
        SetTaskDrawHost(&m_host);
        SetTaskDrawEnabled(1);
        SetActStageWorld(&m_world);
        WireStageLinks();
        // The stage, its keys, the result and the game mode are global, so each is put back to a
        // known value; otherwise a clear from the previous test could be read as this one's.
        GetActStage().ClearState();
        ClearStageKeys();
        g_nStageResult = STAGE_RESULT_RETIRE;
        SetGameMode(STAGE_GAME_STORY);
        Flow() = FlowProbe{};
    }
    void TearDown() override
    {
        SetTaskDrawEnabled(0);
        SetTaskDrawHost(nullptr);
        // Workers and task threads stop before the world and links are taken away, because a
        // running job could still call into them.
        StopJobWorkers();
        StopTaskThreads();
        SetActStageWorld(nullptr);
        UnwireStageLinks();
        SetCameraMgr(nullptr);
        GetActStage().m_cScreenTex.Release();
        GetActStage().ClearState();
        ClearStageKeys();
        SetFieldVisible(false);
        SetGameMode(0);
        plat::SetClock(nullptr);
        InitMicrosecondClock();
    }

    void StartStage()
    {
        CTask* pRoot = CreateRootTask(&RootProc);
        ASSERT_NE(pRoot, nullptr);
        // A fatal assertion returns from this function alone; the caller carries on, and its own
        // wait then runs out.
        ASSERT_NE(CreateTask(pRoot, nullptr, &FlowTask, 0, 0, 0, 0), nullptr);
    }
    // One pass of the task frame; the mode after it is recorded when it changed.
    void Frame()
    {
        RunTaskFrame();
        const s32 iMode = GetActStage().m_nMode;
        // Repeats are dropped and modes outside the play step are not recorded. A mode entered and
        // left within one frame leaves no trace here.
        if (GetActStage().m_nChildState == STAGE_STEP_PLAY && (m_modes.empty() || m_modes.back() != iMode)) {
            m_modes.push_back(iMode);
        }
    }
    // Frames until the condition holds; false when the bound runs out.
    template <class F>
    bool RunUntil(F cond, int iLimit = 400)
    {
        // The condition is tested before each frame, so one that already holds costs no frames,
        // and it gets a last test after the final frame.
        for (int i = 0; i < iLimit; ++i) {
            if (cond()) {
                return true;
            }
            Frame();
        }
        return cond();
    }
    // Boots the stage into free play (mode 1).
    void StartPlaying()
    {
        StartStage();
        ASSERT_TRUE(RunUntil([] {
            return GetActStage().m_nChildState == STAGE_STEP_PLAY && GetActStage().m_nMode == STAGE_MODE_PLAY;
        }));
        // Cuts the intro out of the mode history and the boot out of the log, so tests count from
        // the first moment of play.
        m_modes = {STAGE_MODE_PLAY};
        m_world.TakeLog();
    }
    static bool StageTaskEnded() { return Flow().iStep == 2; }

    plat::VirtualClock m_clock;
    NullDrawHost m_host;
    FakeStageWorld m_world;
    std::vector<s32> m_modes;
};

}  // namespace stagetest
