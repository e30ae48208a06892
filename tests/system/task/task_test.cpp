// The task pool, the task tree and the three-phase frame on the main thread,
// "MainThread" and "DispThread".
#include "task_fixture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <set>

using namespace tasktest;

namespace {

// The root builds the test's tree in its first update, as the game's root
// task does, and then runs one action per frame when the test gives one.
// It runs before every other task.
using Action = void (*)();
// Plain function pointers, so the lambdas given to them cannot capture; what a test's steps share
// has to go through s_apTask or other statics.
Action s_pfnBuild = nullptr;
Action s_pfnAction = nullptr;
// Filled by build and action lambdas on "MainThread" and read by the test body between frames,
// once RunTaskFrame has returned.
CTask* s_apTask[8] = {};

// Runs on "MainThread" in the update pass. The step of a new task is 0, so it serves as the mark
// for the first update; later frames go straight to the action.
int RootProc(CTask* pRoot)
{
    if (pRoot->GetStep() == 0) {
        pRoot->SetStep(1);
        if (s_pfnBuild) {
            s_pfnBuild();
        }
    }
    if (s_pfnAction) {
        s_pfnAction();
        // Cleared after the call so that an action runs in one frame only, even if a test then
        // calls RunTaskFrame directly.
        s_pfnAction = nullptr;
    }
    return 0;
}

// Builds expected log lines in the format of CallLog, in the order of the names: {"a", "b"} with
// "update" and "MainThread" gives "update:a@MainThread", then "update:b@MainThread".
std::vector<std::string> Entries(std::initializer_list<const char*> names, const char* pWhat, const std::string& thread)
{
    std::vector<std::string> entries;
    for (const char* pName : names) {
        entries.push_back(std::string(pWhat) + ":" + pName + "@" + thread);
    }
    return entries;
}

// Reads the name from the dying task's user area, so it also relies on the record still being
// filled in when the kill callback is called.
int LogKill(CTask* pTask)
{
    Log().Add("kill", TaskName(pTask));
    return 0;
}

// The build function, the action and the task pointers are statics that outlive a test, so each
// SetUp clears them; otherwise a test without a build step would run the one left by the test
// before it.
class TaskTest : public TaskThreadsTest {
protected:
    void SetUp() override
    {
        TaskThreadsTest::SetUp();
        s_pfnBuild = nullptr;
        s_pfnAction = nullptr;
        std::fill(std::begin(s_apTask), std::end(s_apTask), nullptr);
    }
    // Runs the build frame; the tasks it made run from the next frame on.
    static void StartTree(Action pfnBuild)
    {
        // Must be set before the frame below, because RootProc looks at it only while the root's
        // step is 0.
        s_pfnBuild = pfnBuild;
        ASSERT_NE(CreateRootTask(RootProc), nullptr);
        // The lowest possible priority value puts the root at the front of the sorted list. Tests
        // that kill or switch tasks from an action depend on this: the action has to come before
        // the updates it is meant to affect.
        GetRootTask()->SetPriority(INT_MIN);
        RunTaskFrame();
        // Drops whatever the build frame logged, so the first Frame() returns the calls of one
        // frame only.
        Log().Take();
    }
    static std::vector<std::string> Frame(Action pfnAction = nullptr)
    {
        // Assigned even when no action is given, so a null argument also clears an action that has
        // not run.
        s_pfnAction = pfnAction;
        RunTaskFrame();
        return Log().Take();
    }
};

TEST_F(TaskTest, PrioritiesRunLowestFirstEveryFrame)
{
    StartTree([] {
        // Created in an order unlike the expected one, so creation order alone cannot pass the
        // test. The two "mid" tasks keep the default priority, which lies between 0 and INT_MAX.
        MakeTask(GetRootTask(), "last", LogUpdate)->SetPriority(INT_MAX);
        MakeTask(GetRootTask(), "mid1", LogUpdate);
        MakeTask(GetRootTask(), "first", LogUpdate)->SetPriority(0);
        MakeTask(GetRootTask(), "mid2", LogUpdate);
    });
    for (int i = 0; i < 3; ++i) {
        const auto log = Frame();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0], "update:first@MainThread");
        // Entries 1 and 2 have equal priority and their order is not part of the check, so they
        // are compared as a set.
        EXPECT_EQ(std::set<std::string>(log.begin() + 1, log.begin() + 3),
                  std::set<std::string>({"update:mid1@MainThread", "update:mid2@MainThread"}));
        EXPECT_EQ(log[3], "update:last@MainThread");
    }
}

TEST_F(TaskTest, CollectsEnabledTasksInTreeOrderAndSortsByPriority)
{
    // root
    //  +- a (7)        +- b (0)  +- c (7)
    //  |                \- d (disabled) -- e (enabled, hidden by d)
    //  \- f (3)
    CTask* pRoot = CreateRootTask(RootProc);
    // No frame runs in this test. The tree is built on the test's own thread and the collect and
    // sort steps are called directly, so their results can be looked at one after the other.
    CTask* pA = MakeTask(pRoot, "a", LogUpdate)->SetPriority(7);
    CTask* pB = MakeTask(pA, "b", LogUpdate)->SetPriority(0);
    CTask* pC = MakeTask(pA, "c", LogUpdate)->SetPriority(7);
    CTask* pD = MakeTask(pA, "d", LogUpdate);
    CTask* pE = MakeTask(pD, "e", LogUpdate);
    CTask* pF = MakeTask(pRoot, "f", LogUpdate)->SetPriority(3);
    // The order of these two calls matters: e is switched on after the call on its parent's tree,
    // so its own switch is on and only d keeps it out of the list.
    pD->DisableTree();
    pE->EnableTree();

    CollectActiveTasks();
    // Parents come before their children and a whole branch before the next sibling: a is followed
    // by b and c, and f comes only after them. Priorities play no part yet, or b with 0 would
    // lead.
    const CTask* aTreeOrder[] = {pRoot, pA, pB, pC, pF};
    ASSERT_EQ(GetActiveTaskCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetActiveTask(i), aTreeOrder[i]) << i;
    }
    SortActiveTasks();
    // b has 0, f has 3, a and c share 7, and the root comes last because it keeps the default of
    // 32 here. Only the values are compared, so either order of a and c passes.
    const s32 aPriority[] = {0, 3, 7, 7, 32};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetActiveTask(i)->m_Next.iPriority, aPriority[i]) << i;
    }
    EXPECT_EQ(GetActiveTask(0), pB);
    // Five tasks use the indices 0 to 4; the first index past them gives null.
    EXPECT_EQ(GetActiveTask(5), nullptr);
}

// Uses the step as a "done" mark, so one child is made in the first update and none in later ones.
int SpawnOnce(CTask* pTask)
{
    Log().Add("update", TaskName(pTask));
    if (pTask->GetStep() == 0) {
        pTask->SetStep(1);
        MakeTask(pTask, "child", LogUpdate);
    }
    return 0;
}

TEST_F(TaskTest, TaskCreatedDuringUpdateRunsFromNextFrame)
{
    StartTree([] { MakeTask(GetRootTask(), "spawner", SpawnOnce); });
    // The child already exists when this frame ends, but the frame's list was made before the
    // spawner ran, so only the spawner is logged.
    EXPECT_EQ(Frame(), Entries({"spawner"}, "update", "MainThread"));
    const auto log = Frame();
    // Both tasks have the default priority, so the check is on who ran and not on the order.
    EXPECT_EQ(std::set<std::string>(log.begin(), log.end()),
              std::set<std::string>({"update:spawner@MainThread", "update:child@MainThread"}));
}

TEST_F(TaskTest, KilledTaskIsSkippedAtOnceAndItsReusedRecordWaits)
{
    StartTree([] {
        s_apTask[0] = MakeTask(GetRootTask(), "victim", LogUpdate)->SetKillFunc(LogKill);
        s_apTask[1] = MakeTask(GetRootTask(), "other victim", LogUpdate)->SetKillFunc(LogKill);
    });
    // The root runs first: both victims die before their updates, and the
    // first one's record goes to a new task, listed but not yet current.
    const auto log = Frame([] {
        // Both kills and the creation happen inside the root's update, while the frame's list
        // still holds the two victims' records.
        s_apTask[0]->Kill();
        s_apTask[1]->Kill();
        s_apTask[2] = MakeTask(GetRootTask(), "newcomer", LogUpdate);
    });
    // The same address is in use again within the frame. A frame that checked only whether the
    // record is in use would now call the newcomer's update in the victim's place.
    EXPECT_EQ(s_apTask[2], s_apTask[0]);
    // Holds three facts: the kill callbacks run inside Kill() on the calling thread, neither
    // victim is updated, and the newcomer has not run.
    EXPECT_EQ(log, Entries({"victim", "other victim"}, "kill", "MainThread"));
    EXPECT_EQ(Frame(), Entries({"newcomer"}, "update", "MainThread"));
}

TEST_F(TaskTest, KillingAChildKeepsTheOthersLinkedInOrder)
{
    // The rounds remove the first, the middle and the last child in turn, since each place in the
    // sibling list needs different links mended.
    for (int iKill = 0; iKill < 3; ++iKill) {
        // The task threads are restarted and a new tree is built for every round, so the expected
        // children are the three made below.
        StopTaskThreads();
        StartTaskThreads();
        CTask* pParent = MakeTask(CreateRootTask(RootProc), "parent", LogUpdate);
        CTask* apChild[3];
        const char* apName[3] = {"c0", "c1", "c2"};
        for (int i = 0; i < 3; ++i) {
            apChild[i] = MakeTask(pParent, apName[i], LogUpdate)->SetKillFunc(LogKill);
        }
        // Placed under the child that dies, to show that a kill reaches down the tree.
        MakeTask(apChild[iKill], "grandchild", LogUpdate)->SetKillFunc(LogKill);
        RunTaskFrame();  // makes the kill callbacks current
        Log().Take();

        // Called between frames from the test's own thread, so the callbacks carry this thread's
        // name and not "MainThread". The child is logged before the grandchild below it.
        apChild[iKill]->Kill();
        EXPECT_EQ(Log().Take(), std::vector<std::string>({std::string("kill:") + apName[iKill] + "@" + CurrentThreadName(),
                                                          "kill:grandchild@" + CurrentThreadName()}));
        std::vector<CTask*> remaining;
        // Follows the links in m_Next straight after the kill, without a frame in between: the
        // tree that tests and callbacks edit is changed at once.
        for (CTask* pChild = pParent->GetFirstChild(); pChild; pChild = pChild->m_Next.pNextSibling) {
            remaining.push_back(pChild);
        }
        std::vector<CTask*> expected;
        for (int i = 0; i < 3; ++i) {
            if (i != iKill) {
                expected.push_back(apChild[i]);
            }
        }
        EXPECT_EQ(remaining, expected) << "killed child " << iKill;
        EXPECT_FALSE(apChild[iKill]->IsInUse());
    }
}

TEST_F(TaskTest, DisabledParentHidesItsWholeSubtree)
{
    StartTree([] {
        s_apTask[0] = MakeTask(GetRootTask(), "parent", LogUpdate);
        s_apTask[1] = MakeTask(s_apTask[0], "child", LogUpdate);
    });
    // The parent is switched off, its child on. Within this frame only the
    // tasks' own switches count; from the next frame the subtree is hidden.
    EXPECT_EQ(Frame([] {
                  // The child must be switched on after its parent's tree is switched off, so that
                  // its own switch ends up on.
                  s_apTask[0]->DisableTree();
                  s_apTask[1]->EnableTree();
              }),
              Entries({"child"}, "update", "MainThread"));
    // The child's own switch is still on, but the new list is collected from the root down and
    // stops at the disabled parent.
    EXPECT_EQ(Frame(), std::vector<std::string>());
    // The log of this frame is dropped: the hidden tasks are switched on in the middle of it and
    // are expected back only in the next one.
    Frame([] { s_apTask[0]->EnableWithChildren(); });
    EXPECT_EQ(Frame(), Entries({"parent", "child"}, "update", "MainThread"));
}

int ChangeMyself(CTask* pTask);
// Installed as both the update and the post-update callback, so one frame after the change logs
// the same line twice.
int Replacement(CTask* pTask)
{
    Log().Add("new", TaskName(pTask));
    return 0;
}
// Replaces its own callback while it is running, and adds a post-update callback where there was
// none.
int ChangeMyself(CTask* pTask)
{
    Log().Add("old", TaskName(pTask));
    pTask->SetUpdateFunc(Replacement)->SetPostUpdateFunc(Replacement);
    return 0;
}

TEST_F(TaskTest, CallbackChangedDuringFrameActsFromNextFrame)
{
    StartTree([] { MakeTask(GetRootTask(), "t", ChangeMyself); });
    // The post-update pass comes later in this same frame, yet "new" must not appear: the frame
    // keeps the callbacks it started with.
    EXPECT_EQ(Frame(), Entries({"t"}, "old", "MainThread"));
    // One entry comes from the update pass and one from the post-update pass, both on
    // "MainThread".
    EXPECT_EQ(Frame(), Entries({"t", "t"}, "new", "MainThread"));
}

TEST_F(TaskTest, ChangesBetweenFramesAreNotLost)
{
    // The parent has no update function. It takes its place in the list without a call, and so
    // never shows up in the log.
    StartTree([] { s_apTask[0] = MakeTask(GetRootTask(), "parent", nullptr); });
    // Made after one frame has ended and before the next begins, so it runs in the very next
    // frame, unlike a task made during an update.
    CTask* pChild = MakeTask(s_apTask[0], "child", LogUpdate);
    EXPECT_EQ(Frame(), Entries({"child"}, "update", "MainThread"));
    // A second frame shows that the child stays in the tree and was not taken in for one frame
    // only.
    EXPECT_EQ(Frame(), Entries({"child"}, "update", "MainThread"));
    pChild->Kill();
    EXPECT_EQ(Frame(), std::vector<std::string>());
    // Looks at the parent again after a frame has run, so a stale child link brought back by that
    // frame would be caught.
    EXPECT_EQ(s_apTask[0]->GetFirstChild(), nullptr);
}

TEST_F(TaskTest, PoolHoldsThirtyTwoTasks)
{
    CTask* pRoot = CreateRootTask(RootProc);
    ASSERT_NE(pRoot, nullptr);
    // The root takes one record of the pool, which leaves 31 of the 32 for children.
    CTask* apChild[TASK_POOL_SIZE - 1];
    for (CTask*& pChild : apChild) {
        pChild = MakeTask(pRoot, "child", LogUpdate);
        ASSERT_NE(pChild, nullptr);
    }
    const u8 abBlock[TASK_USER_AREA_SIZE] = {1};
    // With the pool full, each way of making a task returns null. The block passed to
    // CreateTaskWithParams is valid, so the full pool is the only reason for its refusal.
    EXPECT_EQ(MakeTask(pRoot, "33rd", LogUpdate), nullptr);
    EXPECT_EQ(CreateTaskWithParams(pRoot, nullptr, LogUpdate, abBlock), nullptr);
    EXPECT_EQ(CreateRootTask(RootProc), nullptr);
    // The refused root must not have replaced the one in use.
    EXPECT_EQ(GetRootTask(), pRoot);
    int iChildren = 0;
    for (CTask* pChild = pRoot->GetFirstChild(); pChild; pChild = pChild->m_Next.pNextSibling) {
        ++iChildren;
    }
    // Counting through the sibling links shows that the refused creations left nothing hanging
    // under the root.
    EXPECT_EQ(iChildren, TASK_POOL_SIZE - 1);

    apChild[10]->Kill();
    // Only one record is free at this point, so the new task can get no other address than that of
    // the killed child.
    EXPECT_EQ(MakeTask(pRoot, "again", LogUpdate), apChild[10]);
    // Frees all the children but leaves the root. apChild[10] now points to the "again" task in
    // the same record, so the loop below holds for it as well.
    pRoot->KillChildren();
    for (CTask* pChild : apChild) {
        EXPECT_FALSE(pChild->IsInUse());
    }
    EXPECT_EQ(pRoot->GetFirstChild(), nullptr);
}

TEST_F(TaskTest, UserAreaResultsAndLoaderHelpers)
{
    CTask* pRoot = CreateRootTask(RootProc);
    static const char szName[] = "OPENING";
    // The four words are chosen for their limits: an address, a negative number and the largest
    // word value would each be damaged by a narrower or unsigned store.
    CTask* pWords = CreateTask(pRoot, nullptr, LogUpdate, reinterpret_cast<TaskWord>(szName), -1, INTPTR_MAX, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(pWords->GetUserWord(0)), "OPENING");
    EXPECT_EQ(pWords->GetUserWord(1), -1);
    EXPECT_EQ(pWords->GetUserWord(2), INTPTR_MAX);
    EXPECT_EQ(pWords->GetUserWord(3), 5);
    // Only words 0 to 3 were given; the next one reads as 0. The line below asks for the index one
    // past the last word, which also gives 0.
    EXPECT_EQ(pWords->GetUserWord(4), 0);
    EXPECT_EQ(pWords->GetUserWord(TASK_USER_WORD_COUNT), 0);
    EXPECT_EQ(pWords->m_Next.iPriority, TASK_DEFAULT_PRIORITY);

    u8 abBlock[TASK_USER_AREA_SIZE];
    for (int i = 0; i < TASK_USER_AREA_SIZE; ++i) {
        // Neighbouring bytes differ (0xA0, 0xA1, 0xA2 and so on), so a copy that is short or
        // shifted fails the comparison.
        abBlock[i] = static_cast<u8>(0xA0 + i);
    }
    CTask* pBlock = CreateTaskWithParams(pRoot, nullptr, LogUpdate, abBlock);
    EXPECT_EQ(std::memcmp(pBlock->GetUserArea(), abBlock, sizeof(abBlock)), 0);
    // Leaves a step other than 0 in the record before it is freed, so that the check of the reused
    // record can tell a cleared step from one never written.
    pBlock->SetStep(9);
    pBlock->Kill();
    // The record comes back blank, with no block given.
    CTask* pBlank = CreateTaskWithParams(pRoot, nullptr, LogUpdate, nullptr);
    // The checks that follow mean something only if this is the record that was just filled and
    // killed, hence ASSERT and not EXPECT.
    ASSERT_EQ(pBlank, pBlock);
    const u8 abZero[TASK_USER_AREA_SIZE] = {};
    EXPECT_EQ(std::memcmp(pBlank->GetUserArea(), abZero, sizeof(abZero)), 0);
    EXPECT_EQ(pBlank->GetStep(), 0);

    pBlank->SetParentResult(7);
    // The child writes into its parent's result, not into its own.
    EXPECT_EQ(pRoot->GetResult(), 7);
    pRoot->ClearResult();
    EXPECT_EQ(pRoot->GetResult(), 0);
    pRoot->SetParentResult(3);  // the root has no parent
    // The result was cleared to 0 above and stays 0, so the call on a task without a parent does
    // not fall back on the task itself.
    EXPECT_EQ(pRoot->GetResult(), 0);

    // From here pWords plays the loader. It has no children yet, so the first question is answered
    // with false.
    SetLoaderTask(pWords);
    EXPECT_FALSE(LoaderHasChildren());
    CTask* pWorker = MakeTask(pWords, "worker", LogUpdate);
    CTask* pSecond = MakeTask(pWords, "second", LogUpdate);
    EXPECT_TRUE(LoaderHasChildren());
    DisableLoaderChildren();
    // Only the children are switched off; the loader's own switch has to stay on.
    EXPECT_EQ(pWords->m_Next.iUpdateEnabled, 1);
    EXPECT_EQ(pWorker->m_Next.iUpdateEnabled, 0);
    EXPECT_EQ(pSecond->m_Next.iUpdateEnabled, 0);
    pWords->EnableWithChildren();
    EXPECT_EQ(pWorker->m_Next.iUpdateEnabled, 1);
    EXPECT_EQ(pSecond->m_Next.iUpdateEnabled, 1);
    // The loader pointer is shared by the whole program, so it is cleared before this test's tasks
    // go away.
    SetLoaderTask(nullptr);
}

// Logs every call of the draw pass's host.
class RecordingHost : public CTaskDrawHost {
public:
    void ClearDeviceErrors() override { Log().Add("host", "errors"); }
    void BindOffscreenTargets() override { Log().Add("host", "bind"); }
    void ClearOffscreen(u32 uColour, f32 fDepth, u32 uStencil) override
    {
        char szText[64];
        // Writes the three clear values as text, so the log shows them too: colour 0xFF000000,
        // depth 1 and stencil 0 become "clear FF000000 1.0 0".
        std::snprintf(szText, sizeof(szText), "clear %08X %.1f %u", uColour, fDepth, uStencil);
        Log().Add("host", szText);
    }
    void BeginShaderBank() override { Log().Add("host", "begin bank"); }
    void EndShaderBank() override { Log().Add("host", "end bank"); }
    void MarkOffscreenUnbound() override { Log().Add("host", "unbind"); }
};

// Makes one callback per phase. LOGGER(begin) defines Log_begin, which logs "begin:" and the
// task's name, so a log line tells which callback slot was called.
#define LOGGER(name)                                                                                                   \
    int Log_##name(CTask* pTask)                                                                                       \
    {                                                                                                                  \
        Log().Add(#name, TaskName(pTask));                                                                             \
        return 0;                                                                                                      \
    }
LOGGER(begin)
LOGGER(update)
LOGGER(post)
LOGGER(predraw)
LOGGER(draw)
LOGGER(third)
LOGGER(overlay)
LOGGER(end)
#undef LOGGER

CTask* MakeFullTask(const char* pName, s32 iPriority)
{
    // Gives a task a callback in each phase of the frame. It hangs the task under the current
    // root, so it has to be called once that root exists, as it is from a build function.
    CTask* pTask = MakeTask(GetRootTask(), pName, Log_update, Log_post);
    pTask->SetPriority(iPriority)->SetPreDrawFunc(Log_predraw)->SetDrawFunc(Log_draw)->SetOverlayDrawFunc(Log_overlay);
    // No setters exist for these three; the record is plain.
    pTask->m_Next.pfnBegin = Log_begin;
    // Written to m_Next, the side the setters' changes are read from in these tests, so the
    // callback takes effect with the next frame.
    pTask->m_Next.pfnThirdDraw = Log_third;
    pTask->m_Next.pfnEnd = Log_end;
    return pTask;
}

// Threads add to one log, and how their entries mix can differ from run to run. Picking out one
// thread keeps that thread's own order, which can be compared exactly.
std::vector<std::string> OnThread(const std::vector<std::string>& log, const std::string& thread)
{
    std::vector<std::string> picked;
    for (const std::string& entry : log) {
        if (entry.ends_with("@" + thread)) {
            picked.push_back(entry);
        }
    }
    return picked;
}

TEST_F(TaskTest, EveryCallbackRunsInItsPhaseOnItsThread)
{
    RecordingHost host;
    SetTaskDrawHost(&host);
    StartTree([] {
        // "b" is made before "a" but has the higher priority value, so the order a, b in each
        // phase comes from the sorted list.
        MakeFullTask("b", 1);
        MakeFullTask("a", 0);
    });
    // The test's thread keeps whatever name the process gave it, so the name is asked for and not
    // written out.
    const std::string main = CurrentThreadName();
    const auto log = Frame();

    // Phase 1 and 3 on the main thread, around everything else.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2), Entries({"a", "b"}, "begin", main));
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), Entries({"a", "b"}, "end", main));
    // The begin and end calls of two tasks make four; nothing else may run on this thread.
    EXPECT_EQ(OnThread(log, main).size(), 4u);

    std::vector<std::string> mainThread = Entries({"a", "b"}, "update", "MainThread");
    const auto post = Entries({"a", "b"}, "post", "MainThread");
    // All updates come before the first post-update: update a, update b, post a, post b.
    mainThread.insert(mainThread.end(), post.begin(), post.end());
    EXPECT_EQ(OnThread(log, "MainThread"), mainThread);

    const auto host_ = [](const char* pWhat) { return std::string("host:") + pWhat + "@DispThread"; };
    std::vector<std::string> dispThread = {host_("errors")};
    // Each phase goes through all tasks before the next one starts. The pre-draw calls come before
    // the targets are bound, the draw calls lie inside the shader bank, and the third and overlay
    // calls follow after it is closed.
    for (const auto& part : {Entries({"a", "b"}, "predraw", "DispThread"),
                             {host_("bind"), host_("clear FF000000 1.0 0"), host_("begin bank")},
                             Entries({"a", "b"}, "draw", "DispThread"), {host_("end bank")},
                             Entries({"a", "b"}, "third", "DispThread"), Entries({"a", "b"}, "overlay", "DispThread"),
                             {host_("unbind")}}) {
        dispThread.insert(dispThread.end(), part.begin(), part.end());
    }
    EXPECT_EQ(OnThread(log, "DispThread"), dispThread);

    // The post-update callbacks never overlap the draw pass.
    const auto first = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    // The order on each thread was checked above, so a's post-update is the first of its pass and
    // b's the last, just as the first and last host calls mark the ends of the draw pass.
    const auto postA = first(post[0]);
    const auto postB = first(post[1]);
    const auto drawFrom = first(dispThread.front());
    const auto drawTo = first(dispThread.back());
    // Either order of the two passes is accepted here, as long as one lies wholly before the
    // other.
    EXPECT_TRUE((postB < drawFrom) || (postA > drawTo)) << "post " << postA << ".." << postB << ", draw " << drawFrom
                                                        << ".." << drawTo;
}

TEST_F(TaskTest, DrawSwitchOffSkipsTheWholeDrawPass)
{
    RecordingHost host;
    SetTaskDrawHost(&host);
    StartTree([] { MakeFullTask("a", 0); });
    // Switched off between frames, after the build frame, so the logged frame has drawing off from
    // its start.
    SetTaskDrawEnabled(0);
    const auto log = Frame();
    EXPECT_EQ(OnThread(log, "DispThread"), std::vector<std::string>());
    EXPECT_EQ(OnThread(log, "MainThread"), std::vector<std::string>({"update:a@MainThread", "post:a@MainThread"}));
    SetTaskDrawEnabled(1);
    // One task makes four draw-side calls (pre-draw, draw, third, overlay) and the host is called
    // six times, ten in all.
    EXPECT_EQ(OnThread(Frame(), "DispThread").size(), 10u);
}

// On the game clock the draw pass follows the whole update pass, every
// frame, and a frame with drawing off still ends (nothing drawn).
TEST_F(TaskTest, OnTheGameClockTheDrawPassFollowsTheUpdatePass)
{
    plat::GameClock game;
    // Called on the thread that runs the frames, before the clock is put in place of the fixture's
    // virtual one.
    game.BindPassThread();
    plat::SetClock(&game);
    RecordingHost host;
    SetTaskDrawHost(&host);
    StartTree([] {
        MakeFullTask("b", 1);
        MakeFullTask("a", 0);
    });
    // Repeated because a wrong order between two threads may show up in only some of the frames.
    for (int iFrame = 0; iFrame < 20; ++iFrame) {
        const auto log = Frame();
        const auto firstOn = [&](const char* pThread) {
            return std::find_if(log.begin(), log.end(),
                                [&](const std::string& e) { return e.ends_with(std::string("@") + pThread); });
        };
        // The search runs backwards, and base() turns its result into the position just after the
        // last "MainThread" entry. With two begin calls and four "MainThread" calls that is 6, and
        // the first "DispThread" entry may be at 6 or later.
        const auto lastMain = std::find_if(log.rbegin(), log.rend(), [](const std::string& e) {
                                  return e.ends_with("@MainThread");
                              }).base();
        ASSERT_NE(firstOn("DispThread"), log.end()) << "frame " << iFrame;
        EXPECT_EQ(OnThread(log, "MainThread").size(), 4u);
        // Two tasks with four draw calls each, plus the six host calls.
        EXPECT_EQ(OnThread(log, "DispThread").size(), 14u);
        EXPECT_LE(lastMain - log.begin(), firstOn("DispThread") - log.begin()) << "frame " << iFrame;
    }
    SetTaskDrawEnabled(0);
    // Every one of these frames has to return although "DispThread" logs nothing.
    for (int iFrame = 0; iFrame < 3; ++iFrame) {
        const auto log = Frame();
        EXPECT_EQ(OnThread(log, "DispThread"), std::vector<std::string>());
        EXPECT_EQ(OnThread(log, "MainThread").size(), 4u);
    }
    SetTaskDrawEnabled(1);
    EXPECT_EQ(OnThread(Frame(), "DispThread").size(), 14u);
    // The game clock is a local object and ends with this function, while the threads are stopped
    // only later in TearDown, so the fixture's clock must be back in place first.
    plat::SetClock(&m_Clock);
}

// A steady run: every task updates and draws once a frame, and each update
// queues a job that the next frame's update collects.
struct Counters {
    // The three counts are raised on different threads (the updates on "MainThread", the draws on
    // "DispThread", the jobs on the workers), so they are atomic.
    std::atomic<int> iUpdates{0};
    std::atomic<int> iDraws{0};
    std::atomic<int> iJobs{0};
};
Counters s_Counters;

int CountJob(void*)
{
    s_Counters.iJobs.fetch_add(1);
    return 0;
}

// Keeps the thread-table slot of its current job in the user area. Each update first collects the
// job of the update before and then queues a new one, so a task never has more than one job open.
int SteadyUpdate(CTask* pTask)
{
    s_Counters.iUpdates.fetch_add(1);
    s32& iJob = *static_cast<s32*>(pTask->GetUserArea());
    // In the first update the step is still 0 and the user area holds no job yet.
    if (pTask->GetStep() == 1) {
        // Waits until the job has ended; the result 1 also means its table entry was given back,
        // so 200 frames do not fill the table.
        EXPECT_EQ(PollThread(iJob, WAIT_INFINITE), 1);
    }
    iJob = CreateThreadJob(THREAD_TYPE_USER, CountJob, nullptr, "steady");
    EXPECT_GE(iJob, 0);
    pTask->SetStep(1);
    return 0;
}

int SteadyDraw(CTask*)
{
    s_Counters.iDraws.fetch_add(1);
    return 0;
}

TEST_F(TaskTest, RunsManyFramesOnThreeThreads)
{
    constexpr int kTasks = 8;
    constexpr int kFrames = 200;
    StartTree([] {
        for (int i = 0; i < kTasks; ++i) {
            // No block is passed, so the user area starts as zeros. kTasks must not exceed the
            // eight entries of s_apTask, and the check loop below visits all eight.
            s_apTask[i] = CreateTaskWithParams(GetRootTask(), nullptr, SteadyUpdate, nullptr)->SetDrawFunc(SteadyDraw);
        }
    });
    // The tasks were made in the build frame but have not run yet; the counts start with the first
    // of the measured frames.
    s_Counters.iUpdates = s_Counters.iDraws = s_Counters.iJobs = 0;
    RunFrames(kFrames);
    // 8 tasks times 200 frames makes 1600 updates, and the same number of draws and jobs.
    EXPECT_EQ(s_Counters.iUpdates.load(), kTasks * kFrames);
    EXPECT_EQ(s_Counters.iDraws.load(), kTasks * kFrames);
    for (CTask* pTask : s_apTask) {
        EXPECT_EQ(pTask->GetFrameCount(), kFrames);
        // The last update of each task queued a job that no later update collects, so it is
        // collected here. The job count below is exact only after this.
        EXPECT_EQ(PollThread(*static_cast<s32*>(pTask->GetUserArea()), WAIT_INFINITE), 1);
    }
    EXPECT_EQ(s_Counters.iJobs.load(), kTasks * kFrames);
}

}  // namespace
