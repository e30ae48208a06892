// Character test bed: real characters on the two global cast lists, with
// an instrumented subclass that records the per-frame slots it is asked to
// run and takes action changes the way the action machine would (the
// category and number change), so that requests and frames can be watched
// without character data. Stand-ins used here: a brain that records its
// steps and a camera link that names the camera player.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actor/ccastctrl.h"
#include "actor/hitstop.h"
#include "chara/cbrainbase.h"
#include "chara/chara_effect_bank.h"
#include "chara/ccharacter.h"
#include "chara/chara_links.h"
#include "sound/se_slots.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"

namespace charatest {

struct ActionCall {
    s32 iCat;
    s32 iNo;
    bool operator==(const ActionCall& o) const { return iCat == o.iCat && iNo == o.iNo; }
};

class TestChara : public CCharacter {
public:
    explicit TestChara(s32 nKind = CAST_KIND_PARTY, bool bRows = true)
    {
        Reset();
        SetKind(nKind);
        SetShape(SHAPE_CAPSULE);
        if (bRows) {
            // Rows 0..4 with one instance in row 2: row 2 is the body row.
            const s32 counts[5] = {0, 0, 1, 0, 0};
            CreateModelRows(5, nullptr, 0, counts);
        }
        InitStats();
    }
    ~TestChara() override { Release(); }

    CharaCore& C() { return m_core; }
    CharaStats& S() { return m_stats; }
    CharaHitStats& H() { return m_hitStats; }
    CharaCurMotion& Motion() { return m_curMotion; }
    void SetOwnStep(f32 f) { m_fOwnStep = f; }
    void SetPrevComboStep(const AtkComboStep* p) { m_pPrevComboStep = p; }

    // ---- recorded slots
    void StepTimers() override { Log("StepTimers"); }
    void StepConditions() override { Log("StepConditions"); }
    void UpdateBuffs(f32 fStep) override
    {
        (void)fStep;
        Log("UpdateBuffs");
    }
    void ProcessHits() override { Log("ProcessHits"); }
    void Think() override
    {
        Log("Think");
        CCharacter::Think();
    }
    void StepGauges() override { Log("StepGauges"); }
    void StepTurn() override { Log("StepTurn"); }
    void ApplyVelocity() override { Log("ApplyVelocity"); }
    void UpdateLockOn() override { Log("UpdateLockOn"); }
    void UpdateMotionEffects() override { Log("UpdateMotionEffects"); }
    void UpdateMotionSounds() override { Log("UpdateMotionSounds"); }
    void UpdateMovement() override { Log("UpdateMovement"); }
    void UpdateAction() override { Log("UpdateAction"); }
    void ApplyGravity() override { Log("ApplyGravity"); }
    void FallRecovery() override { Log("FallRecovery"); }
    void UpdateCharge() override { Log("UpdateCharge"); }
    void UpdateEventDriven() override { Log("UpdateEventDriven"); }
    void OnActionChange(s32 iOld, s32 iNew, bool bNoBlend) override
    {
        (void)iOld, (void)iNew, (void)bNoBlend;
        Log("OnActionChange");
    }
    void PlayActionMotion(s32 iCat, s32 iNo, bool bNoBlend, CCharaWorldCamera* pCamera) override
    {
        (void)bNoBlend, (void)pCamera;
        Log("PlayActionMotion " + std::to_string(iCat) + "." + std::to_string(iNo));
    }
    void PlayMotionIndex(s32 iMotion, s32 iFrameArg) override
    {
        Log("PlayMotionIndex " + std::to_string(iMotion) + "," + std::to_string(iFrameArg));
    }
    void SetShown(bool bOn) override
    {
        Log(bOn ? "SetShown 1" : "SetShown 0");
        CCharacter::SetShown(bOn);
    }
    void UpdateDistanceFade(bool bVisible, bool bForceFade, f32 fDistance) override
    {
        (void)fDistance;
        fadeVisible = bVisible;
        fadeForced = bForceFade;
    }
    bool TakeAttackRequest(s32 iKind) override
    {
        takeKinds.push_back(iKind);
        return bTakeAttack;
    }
    // The action machine's effect as far as these tests need it.
    void SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend) override
    {
        CCharacter::SetAction(iCat, iNo, pCamera, iReqKind, bNoBlend);
        actions.push_back({iCat, iNo});
        actionCameras.push_back(pCamera);
        if (iCat != m_core.nActionCat) {
            m_core.nPrevActionCat = m_core.nActionCat;
            m_core.nActionCat = iCat;
        }
        m_core.nActionNo = iNo;
        m_core.fActionTime = 0.0f;
    }
    bool HasMotion(s32 iMotion) override { return missingMotions.count(iMotion) == 0; }
    CCharacter* GetPartnerChara() override { return pPartner; }
    bool CanUseSpecial() override { return bCanSpecial; }
    bool IsTransformed() override { return bTransformed; }
    bool CanFormChange() override { return bCanFormChange; }
    bool CanFormReturn() override { return bCanFormReturn; }
    const AtkComboStep* GetCurComboStep() override { return pComboStep; }
    bool IsInChargeWindow(bool* pbStarts) override
    {
        if (pbStarts != nullptr) {
            *pbStarts = bChargeStarts;
        }
        return bChargeWindow;
    }
    f32 GetBodyMotionFrame() override { return fScriptFrame; }
    u32 GetWeaponTableWord0() override { return uFormName; }

    void Log(const std::string& s) { log.push_back(s); }

    std::vector<std::string> log;
    std::vector<ActionCall> actions;
    std::vector<CCharaWorldCamera*> actionCameras;
    std::vector<s32> takeKinds;
    std::set<s32> missingMotions;
    CCharacter* pPartner = nullptr;
    const AtkComboStep* pComboStep = nullptr;
    bool bCanSpecial = false;
    bool bTransformed = false;
    bool bCanFormChange = false;
    bool bCanFormReturn = false;
    bool bTakeAttack = true;
    bool bChargeWindow = false;
    bool bChargeStarts = false;
    bool fadeVisible = false;
    bool fadeForced = false;
    f32 fScriptFrame = 0.0f;
    u32 uFormName = 0;
};

// A brain that records the steps it is given.
class RecordingBrain : public CBrainBase {
public:
    void Think(f32 fStep) override { steps.push_back(fStep); }
    std::vector<f32> steps;
};

// Names one cast as the camera player and lends one camera.
class TestCameraLinks : public CCharaCameraLinks {
public:
    bool IsPlayerCast(CCharaWorldCamera* pMgr, const CCast* pCast) override
    {
        (void)pMgr;
        return pCast != nullptr && pCast == pPlayer;
    }
    CCamera* GetActiveCamera(CCharaWorldCamera* pMgr) override
    {
        (void)pMgr;
        return pCamera;
    }
    const CCast* pPlayer = nullptr;
    CCamera* pCamera = nullptr;
};

// An effect bank whose effects start (handle 1) and stay live.
class NullBank : public CCharaEffectBank {
public:
    s32 Play(const EffectParam&) override { return 1; }
    void Stop(s32, bool) override {}
    void Kill(s32, bool) override {}
    s32 GetEffectId(s32 h) override { return h; }
    void Show(s32) override {}
    void Hide(s32) override {}
    bool IsHandleLive(s32) override { return true; }
    void SetMatrix(s32, const Matrix44&) override {}
};

// Memory arenas, the global lists, the time effects and the shared
// character globals, fresh per test.
class CharaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_TRUE(SetupArenas());
        GetCastCtrl(0)->InitWithAttackList(128, 256);
        GetCastCtrl(1)->Init(128);
        ResetSlowMotion();
        ClearHitStop();
        SetTimeScale(1.0f);
        SetStageSpeed(1.0f);
        ResetSeSystem();
        CCharacter::SetSharedInterpMode(0);
        CCharacter::SetSerialCounter(0);
        SetCharaCameraLinks(&m_camera);
    }
    void TearDown() override
    {
        SetCharaCameraLinks(nullptr);
        GetCastCtrl(0)->Release();
        GetCastCtrl(1)->Release();
        ClearHitStop();
        ResetSlowMotion();
        SetStageSpeed(1.0f);
        ResetSeSystem();
        CCharacter::SetSharedInterpMode(0);
        ReleaseArenas();
        TermMemoryArena();
    }

    TestCameraLinks m_camera;
    // The camera handle the characters hold; the links above ignore it.
    CCharaWorldCamera m_worldCamera;
};

}  // namespace charatest
