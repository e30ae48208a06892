// The action stage's frame on real characters, through the task threads:
// the party's animation step runs as a job on a worker while the task
// thread animates the enemies, and is joined before the update phase; the
// update phase updates every character (each registers in cast list 0),
// then the body pass, the collision commit and the attack pass run and the
// time effects advance; under the shared draw mutex list 0 is sorted and
// calculated and handed to list 1; "DispThread" draws list 1 in its passes.
// Stand-ins: the brains (they lock on and attack through the attack
// controller) and an empty draw host.
#include <atomic>
#include <memory>
#include <thread>

#include "actor/catkobj.h"
#include "chara_fixture.h"
#include "system/ctask.h"
#include "system/cthread.h"

namespace charatest {
namespace {

constexpr s32 kPartySize = 2;
constexpr s32 kEnemyCount = 6;
constexpr s64 kJobTimeoutUs = 5 * 1000 * 1000;

// Records the thread of each animation step.
class StageChara : public TestChara {
public:
    explicit StageChara(s32 nKind) : TestChara(nKind) {}
    void Animate(f32 dt) override
    {
        animateThread = std::this_thread::get_id();
        ++nAnimated;
        CCharacter::Animate(dt);
    }
    // The frame log is not wanted here: the slots stay neutral.
    void StepTimers() override {}
    void StepConditions() override {}
    void UpdateBuffs(f32) override {}
    void ProcessHits() override {}
    void StepGauges() override {}
    void StepTurn() override {}
    void ApplyVelocity() override {}
    void UpdateLockOn() override {}
    void UpdateMotionEffects() override {}
    void UpdateMotionSounds() override {}
    void UpdateMovement() override {}
    void UpdateAction() override {}
    void ApplyGravity() override {}
    void FallRecovery() override {}
    void UpdateCharge() override {}
    void Think() override { CCharacter::Think(); }

    std::thread::id animateThread;
    s32 nAnimated = 0;
};

// A party brain: locks on to the nearest enemy ahead and throws a sphere
// attack at it every few frames.
class PartyBrain : public CBrainBase {
public:
    void Think(f32 fStep) override
    {
        (void)fStep;
        CCharacter* c = GetChara();
        if (CCast* t = c->FindTarget(5000.0f, 360.0f, false)) {
            c->RequestLockOn(t);
            if (++nFrame % 3 == 0) {
                CAtkSpawn s;
                s.vPos = *t->GetPosition();
                s.nShape = SHAPE_SPHERE;
                s.fRadius = 60.0f;
                s.fHeight = 60.0f;
                s.nHitMode = ATK_HIT_SINGLE_USE;
                s.nHits = 1;
                s.fLife = 1.0f;
                s.fPower = 5.0f;
                s.fOwnerShake = 2.0f;
                s.nReaction = 3;
                s.vKnock = Vector4(20.0f, 0.0f, 0.0f, 0.0f);
                c->GetAtkCtrl()->Spawn(s);
            }
        }
    }
    s32 nFrame = 0;
};

// An enemy brain: walks towards its target through a push.
class EnemyBrain : public CBrainBase {
public:
    void Think(f32 fStep) override
    {
        (void)fStep;
        CCharacter* c = GetChara();
        c->SetPushVelocity(Vector4(-1.0f, 0.0f, 0.0f, 0.0f), 0.5f);
    }
};

struct Stage {
    std::vector<std::unique_ptr<StageChara>> party;
    std::vector<std::unique_ptr<StageChara>> enemies;
    std::vector<std::unique_ptr<CBrainBase>> brains;
    std::atomic<s32> nDrawn{0};
    std::atomic<s32> nDrawnCasts{0};
    s32 nFrames = 0;
    bool bJobFailed = false;
};

Stage* g_pStage = nullptr;

int PartyAnimateJob(void* pArg)
{
    Stage* pStage = static_cast<Stage*>(pArg);
    for (auto& c : pStage->party) {
        c->Animate(GetScaledFrameStep());
    }
    return 0;
}

// Update slot on "MainThread".
int StageUpdate(CTask*)
{
    Stage& s = *g_pStage;
    const s32 iJob = CreateThreadJob(THREAD_TYPE_USER, PartyAnimateJob, &s, "PartyAnimate");
    for (auto& c : s.enemies) {
        c->Animate(GetScaledFrameStep());
    }
    if (iJob < 0 || PollThread(iJob, kJobTimeoutUs) != 1) {
        s.bJobFailed = true;
        return 0;
    }
    for (auto& c : s.party) {
        c->Update(GetScaledFrameStep());
    }
    for (auto& c : s.enemies) {
        c->Update(GetScaledFrameStep());
    }
    CCastCtrl* pList = GetCastCtrl(0);
    pList->BodyPass();
    pList->CommitCollision();
    pList->AttackPass();
    UpdateSlowMotion();
    UpdateHitStop();
    ++s.nFrames;
    return 0;
}

// Post-update slot, under the shared draw mutex.
int StageCalc(CTask*)
{
    GetCastCtrl(0)->CalcAll();
    MoveCastsToDrawList();
    return 0;
}

// Draw slot on "DispThread".
int StageDraw(CTask*)
{
    CCastCtrl* pList = GetCastCtrl(1);
    pList->DrawAll();
    pList->DrawPassBAll();
    pList->DrawPassCAll();
    pList->DrawPassDAll();
    g_pStage->nDrawnCasts = pList->GetCount();
    ++g_pStage->nDrawn;
    return 0;
}

class StageFrame : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        StartJobWorkers();
        StartTaskThreads();
        SetTaskDrawHost(&m_host);
        SetTaskDrawEnabled(1);
    }
    void TearDown() override
    {
        SetTaskDrawEnabled(0);
        SetTaskDrawHost(nullptr);
        StopJobWorkers();
        StopTaskThreads();
        g_pStage = nullptr;
        CharaTest::TearDown();
    }

    CTaskDrawHost m_host;
};

TEST_F(StageFrame, PartyAndEnemiesRunTheStageFrame)
{
    Stage stage;
    g_pStage = &stage;
    for (s32 i = 0; i < kPartySize; ++i) {
        auto c = std::make_unique<StageChara>(CAST_KIND_PARTY);
        c->SetRadius(30.0f);
        c->SetHeight(100.0f);
        c->SetPosition(Vector4(-100.0f * f32(i), 0.0f, 0.0f, 0.0f));
        stage.brains.push_back(std::make_unique<PartyBrain>());
        c->SetBrain(stage.brains.back().get());
        c->Spawn();
        stage.party.push_back(std::move(c));
    }
    for (s32 i = 0; i < kEnemyCount; ++i) {
        auto c = std::make_unique<StageChara>(CAST_KIND_ENEMY);
        c->SetRadius(30.0f);
        c->SetHeight(100.0f);
        c->SetPosition(Vector4(200.0f + 150.0f * f32(i), 0.0f, 40.0f * f32(i % 2), 0.0f));
        stage.brains.push_back(std::make_unique<EnemyBrain>());
        c->SetBrain(stage.brains.back().get());
        c->Spawn();
        stage.enemies.push_back(std::move(c));
    }
    CTask* pTask = CreateRootTask(StageUpdate);
    ASSERT_NE(pTask, nullptr);
    pTask->SetPostUpdateFunc(StageCalc)->SetDrawFunc(StageDraw);

    constexpr s32 kFrames = 30;
    for (s32 i = 0; i < kFrames; ++i) {
        RunTaskFrame();
    }
    pTask->Kill();
    RunTaskFrame();

    EXPECT_FALSE(stage.bJobFailed);
    EXPECT_EQ(stage.nFrames, kFrames);
    EXPECT_GE(stage.nDrawn.load(), kFrames - 1);
    EXPECT_EQ(stage.nDrawnCasts.load(), kPartySize + kEnemyCount);
    for (auto& c : stage.party) {
        EXPECT_EQ(c->nAnimated, kFrames);
        EXPECT_NE(c->animateThread, std::this_thread::get_id());
        EXPECT_TRUE(c->GetLockOnTarget(nullptr));
    }
    s32 nWithDamageMemory = 0;
    for (auto& c : stage.enemies) {
        EXPECT_EQ(c->nAnimated, kFrames);
        nWithDamageMemory += c->GetDamageCtrl()->GetHeldCount() > 0 ? 1 : 0;
    }
    // The attacks reached their targets and the owners counted them.
    EXPECT_GT(stage.party[0]->GetComboHits(), 0u);
    EXPECT_EQ(stage.party[0]->HitStats().fHitMax, 2.0f);
    EXPECT_GT(stage.party[0]->HitStats().nHitScore, 0);
    // The enemies' pushes moved them.
    EXPECT_LT(stage.enemies[0]->GetPosition()->x, 200.0f);
    (void)nWithDamageMemory;
}

}  // namespace
}  // namespace charatest
