// Combat test bed: real casts, attack controllers and hit memories on the
// two global cast lists, driven in the action stage's frame order:
//   update (each cast registers, its attack controller steps) -> body pass
//   -> collision commit -> attack pass -> slow motion, hit-stop ->
//   calc (list 0 sorted and calculated, hit memories pruned) -> draw list.
// TestChara stands in for a fighting character through the cast's
// character hooks: it owns an attack controller and a hit memory and takes
// a hit the way a character does (refused when its memory knows the id).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/catkctrl.h"
#include "actor/catkobj.h"
#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "actor/cdamagectrl.h"
#include "actor/hitstop.h"
#include "sound/se_slots.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"

namespace combat {


inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Places a cast at rest: position, saved transform and sweep rectangle.
inline void Place(CCast* p, f32 x, f32 y, f32 z)
{
    Vector4 v(x, y, z, 0.0f);
    p->SetPosition(v);
    p->SaveTransform();
    p->UpdateSweepBounds();
}

// A plain cast of a given kind and shape.
class TestCast : public CCast {
public:
    explicit TestCast(s32 nKind = CAST_KIND_FIELD, s32 nShape = SHAPE_CAPSULE, const char* pszName = "cast")
        : m_name(pszName)
    {
        Reset();
        SetKind(nKind);
        SetShape(nShape);
    }
    void AfterCollision() override
    {
        Log().push_back("after " + m_name);
        nAfterCollision++;
    }
    bool ReceiveHit(CAtkObj* pAttack) override
    {
        (void)pAttack;
        ++nHitsTaken;
        return true;
    }
    std::string m_name;
    s32 nAfterCollision = 0;
    s32 nHitsTaken = 0;
};

class TestChara : public TestCast, public CCastCharaPart {
public:
    explicit TestChara(s32 nKind, const char* pszName = "chara") : TestCast(nKind, SHAPE_CAPSULE, pszName)
    {
        atk.Init(ATK_POOL_CHARACTER);
        atk.SetOwnerCast(this);
        atk.SetOwnerCharacter(this);
        atk.SetComboTime(ATK_COMBO_TIME_CHARACTER);
        memory.Init(DAMAGE_MEMORY_CHARACTER);
    }
    ~TestChara() override
    {
        memory.Release();
        atk.Release();
    }

    CCastCharaPart* AsCharacter() override { return this; }
    bool IsEventDriven() const override { return bEventDriven; }
    bool TestRowConds(const AtkActionEntry* pAction, s32 iCondIndex, CCastCharaPart* pTarget) override
    {
        (void)pAction, (void)iCondIndex;
        condTargets.push_back(pTarget);
        return bAcceptConds;
    }
    void MarkDemoHit(CCastCharaPart* pVictim) override { demoHits.push_back(pVictim); }

    // Refuses an attack id it remembers, else records it and takes the hit.
    bool ReceiveHit(CAtkObj* pAttack) override
    {
        if (memory.HasHitFrom(pAttack)) {
            return false;
        }
        memory.Add(pAttack);
        ++nHitsTaken;
        return true;
    }
    void Update(f32 fStep) override
    {
        CCast::Update(fStep);
        atk.UpdateAll(fStep);
    }
    void Calc() override
    {
        CCast::Calc();
        atk.CalcAll();
        memory.Update();
    }

    CAtkCtrl atk;
    CDamageCtrl memory;
    bool bEventDriven = false;
    bool bAcceptConds = true;
    std::vector<CCastCharaPart*> condTargets;
    std::vector<CCastCharaPart*> demoHits;
};

// A test character as the actors hold it.
inline CCastCharaPart* CharaHandle(TestChara* p) { return p; }

// A sphere attack at a point, with a budget and a hit mode.
inline CAtkSpawn SphereAttack(f32 x, f32 y, f32 z, f32 fRadius, s32 nHitMode, s32 nHits, f32 fLife)
{
    CAtkSpawn spawn;
    spawn.vPos = Vector4(x, y, z, 0.0f);
    spawn.nShape = SHAPE_SPHERE;
    spawn.fRadius = fRadius;
    spawn.fHeight = fRadius;
    spawn.nHitMode = nHitMode;
    spawn.nHits = nHits;
    spawn.fLife = fLife;
    return spawn;
}

// Memory arena, the two global lists and the time effects, fresh per test.
class CombatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_TRUE(SetupArenas());
        GetCastCtrl(0)->InitWithAttackList(128, 128);
        GetCastCtrl(1)->Init(128);
        ResetSlowMotion();
        ClearHitStop();
        SetTimeScale(1.0f);
        ResetSeSystem();
        Log().clear();
    }
    void TearDown() override
    {
        GetCastCtrl(0)->Release();
        GetCastCtrl(1)->Release();
        ClearHitStop();
        ResetSlowMotion();
        ResetSeSystem();
        ReleaseArenas();
        TermMemoryArena();
    }

    // One frame of the action stage over the given casts.
    static void RunFrame(const std::vector<CCast*>& casts)
    {
        CCastCtrl* pList = GetCastCtrl(0);
        for (CCast* p : casts) {
            p->Update(GetScaledFrameStep());
        }
        pList->BodyPass();
        pList->CommitCollision();
        pList->AttackPass();
        UpdateSlowMotion();
        UpdateHitStop();
        pList->CalcAll();
        MoveCastsToDrawList();
    }
};

}  // namespace combat
