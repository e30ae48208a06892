// Test bed of received hits, reactions, timers and buffs: real characters
// on the global cast lists with the effect bank, the camera link and the
// stage link replaced by recording stand-ins, and attack objects built
// from spawn records.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "actor/catkobj.h"
#include "actor/ccastctrl.h"
#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_links.h"
#include "data/game_data.h"
#include "effect/cbm3ctrl.h"
#include "graphics/ccamera.h"
#include "sound/se_slots.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"
#include "system/random_gen.h"

namespace hitstest {

// Builds the world that a hit or movement test needs and takes it down again. HitsTest opens the
// arenas and both cast lists, puts the shared state such as hit stop and the random generator at a
// known start, and then installs the recording links. HitChara is a real character whose overrides
// note what the game code asks of it or answer from flags the test sets, and the recording classes
// do the same for effects, camera and stage. Lists, links and generator are global, so what SetUp
// installs must be undone before the next test.
inline constexpr f32 kPi = 3.14159265358979f;

struct ActionCall {
    s32 iCat;
    s32 iNo;
    // Lets a test compare the whole list of recorded actions with an expected one.
    bool operator==(const ActionCall& o) const { return iCat == o.iCat && iNo == o.iNo; }
};

class HitChara : public CCharacter {
public:
    explicit HitChara(s32 nKind = CAST_KIND_ENEMY)
    {
        Reset();
        SetKind(nKind);
        SetShape(SHAPE_CAPSULE);
        const s32 counts[5] = {0, 0, 1, 0, 0};
        CreateModelRows(5, nullptr, 0, counts);
        InitStats();
        // Has to follow InitStats, so that full health and base charge are taken from the
        // initialised stats.
        m_stats.fHp = m_stats.fMaxHp;
        m_stats.fCharge = m_stats.fChargeBase;
        // Mode 1 is standing on the ground; the movement tests set 2 for the air.
        m_core.nActionMode = 1;
        m_core.nActionCat = 0;
        m_core.nActionNo = 0;
    }
    ~HitChara() override { Release(); }

    // These accessors give out protected state by reference, so a test can set up a situation
    // directly instead of playing the game into it.
    CharaCore& C() { return m_core; }
    CharaStats& S() { return m_stats; }
    CharaHitRecord& Hit() { return m_hit; }
    CharaHitStats& H() { return m_hitStats; }
    void SetOwnStep(f32 f) { m_fOwnStep = f; }

    // Notes the request and switches category and number at once, without starting a motion. Code
    // that reads the action back right after its request therefore sees the new one.
    void SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend) override
    {
        (void)pCamera, (void)iReqKind, (void)bNoBlend;
        actions.push_back({iCat, iNo});
        // Must come before the next line, which overwrites the old category.
        m_core.nPrevActionCat = m_core.nActionCat;
        m_core.nActionCat = iCat;
        m_core.nActionNo = iNo;
    }
    // Category 7 with number 1 becomes key 701. Numbers must stay below 100, or 1/100 and 2/0
    // would share the key 200.
    bool HasActionMotion(s32 iCat, s32 iNo) override { return motions.count(iCat * 100 + iNo) != 0; }
    bool RequestAttack(s32 iType) override
    {
        // Recorded before the answer, so a refused request is listed too.
        attackRequests.push_back(iType);
        return bAcceptAttack;
    }
    bool PlayActionVoice(s32 iRow, s32 iPriority) override
    {
        voices.push_back({iRow, iPriority});
        return true;
    }
    bool HasInvincibleEvent() override { return bInvincibleEvent; }
    bool IsTransformed() override { return bTransformed; }
    bool RequestFormChange() override
    {
        ++nFormChanges;
        return true;
    }

    std::vector<ActionCall> actions;
    std::vector<s32> attackRequests;
    std::vector<ActionCall> voices;  // row, priority
    std::set<s32> motions;           // cat * 100 + no
    bool bAcceptAttack = false;
    bool bInvincibleEvent = false;
    bool bTransformed = false;
    s32 nFormChanges = 0;
};

// Effect bank stand-in: handles count up from 100; a handle in `ended`
// answers ended.
class RecordingBank : public CCharaEffectBank {
public:
    s32 Play(const EffectParam& param) override
    {
        played.push_back(param);
        // The first handle is 100, so as long as a test leaves nNextHandle alone, a handle minus
        // 100 is its index in played.
        return nNextHandle++;
    }
    // Leaves no trace, unlike Kill, so a test cannot see here that an effect was stopped.
    void Stop(s32 h, bool bForce) override { (void)h, (void)bForce; }
    void Kill(s32 h, bool bForce) override
    {
        (void)bForce;
        killed.push_back(h);
    }
    // Returns the handle itself, not the effect id given to Play; use PlayedIds for those.
    s32 GetEffectId(s32 h) override { return h; }
    void Show(s32 h) override { (void)h; }
    void Hide(s32 h) override { (void)h; }
    // No effect ends by itself, and Kill does not end one either: a handle counts as running until
    // the test adds it to ended.
    bool IsEnded(s32 h) override { return ended.count(h) != 0; }

    std::vector<u32> PlayedIds() const
    {
        std::vector<u32> v;
        for (const EffectParam& p : played) {
            v.push_back(p.uEffectId);
        }
        return v;
    }

    std::vector<EffectParam> played;
    std::vector<s32> killed;
    std::set<s32> ended;
    s32 nNextHandle = 100;
};

struct ShakeCall {
    f32 fStrength;
    f32 fTime;
    bool bPlayer;
};

class RecordingCamera : public CCharaCameraLinks {
public:
    bool IsPlayerCast(CCharaWorldCamera* pMgr, const CCast* pCast) override
    {
        (void)pMgr;
        // The null check matters while pPlayer is unset, since a null cast would otherwise compare
        // equal and pass for the player.
        return pCast != nullptr && pCast == pPlayer;
    }
    CCamera* GetActiveCamera(CCharaWorldCamera* pMgr) override
    {
        (void)pMgr;
        return pCamera;
    }
    // Needs both a camera handle on the character and the flag, so setting bStream alone has no
    // effect on a character without one.
    bool IsStreamMode(CCharaWorldCamera* pMgr) override { return pMgr != nullptr && bStream; }
    void StartShake(CCharaWorldCamera* pMgr, f32 fStrength, f32 fTime, bool bPlayer, const Vector4* pPos) override
    {
        (void)pMgr, (void)pPos;
        shakes.push_back({fStrength, fTime, bPlayer});
    }
    void Punch(CCharaWorldCamera* pMgr, f32 fZoom, f32 fTimeA, f32 fTimeB) override
    {
        (void)pMgr, (void)fTimeA, (void)fTimeB;
        punches.push_back(fZoom);
    }

    const CCast* pPlayer = nullptr;
    CCamera* pCamera = nullptr;
    bool bStream = false;
    std::vector<ShakeCall> shakes;
    std::vector<f32> punches;
};

struct DamageNumber {
    Vector4 pos;
    s32 nDamage;
    bool bCritical;
};

class RecordingStage : public CCharaStageLinks {
public:
    bool IsNoDamageMode() override { return bNoDamage; }
    s32 GetQuestDamageRule() override { return nRule; }
    void ShowDamageNumber(const Vector4& pos, s32 nDamage, bool bCritical, CCharacter* pChara) override
    {
        (void)pChara;
        numbers.push_back({pos, nDamage, bCritical});
    }
    void CountPartyKill() override { ++nKills; }
    void AddPartyKillValue() override { ++nKillValues; }

    bool bNoDamage = false;
    s32 nRule = 0;
    std::vector<DamageNumber> numbers;
    s32 nKills = 0;
    s32 nKillValues = 0;
};

// A random state whose next unit float is the given byte / 255.
inline u32 StateForByte(u32 uByte)
{
    // Tries states on a local generator, so the global one is not advanced. The result holds for
    // the very next draw only: set it right before the roll under test. It returns 0, a state
    // never tried, when no match turns up below 1000000.
    for (u32 s = 1; s < 1000000; ++s) {
        RandomGen r;
        r.SetState(s);
        if (r.NextByte() == uByte) {
            return s;
        }
    }
    return 0;
}

class HitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assert leaves SetUp at once, and the test framework then skips the test body.
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_TRUE(SetupArenas());
        GetCastCtrl(0)->InitWithAttackList(128, 256);
        GetCastCtrl(1)->Init(128);
        ResetSlowMotion();
        ClearHitStop();
        ResetSeSystem();
        // A fixed state makes each roll come out the same from run to run.
        GetRandomGen().SetState(12345);
        SetCharaEffectBank(&m_bank);
        SetCharaCameraLinks(&m_camera);
        SetCharaStageLinks(&m_stage);
        ClearStatusRows();
    }
    // Called before and after a test, so status rows loaded by one test do not reach the next.
    static void ClearStatusRows()
    {
        const u8 empty[8] = {};
        LoadGameStatusRows(empty, sizeof(empty));
    }
    void TearDown() override
    {
        // The attack objects go first, while the cast lists and arenas are still there.
        m_attacks.clear();
        // The links point at members of this fixture, so they are cleared before those members are
        // destroyed.
        SetCharaStageLinks(nullptr);
        SetCharaCameraLinks(nullptr);
        SetCharaEffectBank(nullptr);
        GetCastCtrl(0)->Release();
        GetCastCtrl(1)->Release();
        ClearHitStop();
        ResetSlowMotion();
        ResetSeSystem();
        ClearStatusRows();
        GetRandomGen().SetState(0);
        ReleaseArenas();
        TermMemoryArena();
    }

    // An attack object of that id, owned by pOwner (a character or not).
    CAtkObj* MakeAttack(const CAtkSpawn& spawn, s32 nId, CCast* pOwner = nullptr)
    {
        auto p = std::make_unique<CAtkObj>();
        p->Reset();
        p->Setup(spawn);
        p->SetAlive(1);
        p->SetAttackId(nId);
        p->SetOwner(pOwner);
        p->SetOwnerCharacter(ToCharacter(pOwner));
        m_attacks.push_back(std::move(p));
        // The fixture keeps ownership. The pointer stays valid while more attacks are added,
        // because the vector moves just the owning pointers, and it ends when TearDown clears the
        // list.
        return m_attacks.back().get();
    }

    RecordingBank m_bank;
    RecordingCamera m_camera;
    // The camera handle the characters hold; the links above ignore it.
    CCharaWorldCamera m_worldCamera;
    RecordingStage m_stage;
    std::vector<std::unique_ptr<CAtkObj>> m_attacks;
};

}  // namespace hitstest
