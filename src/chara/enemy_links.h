// What the enemies (CEnemyMgr, CEnemy, the enemy scenes) need of the action
// stage above them: the event controller's condition tests, defeat tallies
// and target marks, the item drops, the mini-map points, the display's
// gauge switch, the party's leader, accumulators and drop rolls, the VS
// opponent and the camera's eye. An upward link ("EnemyStage") registered
// by the composition root; every default answers "nothing there": no
// condition holds, nothing drops, no leader, no VS fight.
//
// The clause records are the enemy scenes' own copies of the stage event
// format's clauses (read here, tested by the stage through the link).
#pragma once

#include "base/link.h"
#include "base/types.h"
#include "actor/clause_format.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CCamera;
class CCharacter;
class CEnemyMgr;
class CPlayableCharacter;

class CEnemyStageLinks {
public:
    virtual ~CEnemyStageLinks() = default;

    // ---- event controller
    // The area-clause test: 1 holds, 0 does not, -1 waits for a button.
    virtual s32 TestCondition(CCharaWorldEvents* /*pEvent*/, EventAreaClause* /*pClause*/, const Vector4& /*pos*/)
    {
        return 0;
    }
    // The timer-clause test (runs the clause's timer): 1 holds, 0 not.
    virtual s32 TestTimerCondition(CCharaWorldEvents* /*pEvent*/, EventTimerClause* /*pClause*/, const Vector4& /*pos*/)
    {
        return 0;
    }
    // The enemy manager of the event controller's stage; null: the global one.
    virtual CEnemyMgr* GetEventEnemyMgr(CCharaWorldEvents* /*pEvent*/) { return nullptr; }
    // A party character hit the enemy of that key.
    virtual void MarkTarget(CCharaWorldEvents* /*pEvent*/, u32 /*uKey*/) {}
    // An enemy of that key was defeated.
    virtual void CountDefeat(CCharaWorldEvents* /*pEvent*/, u32 /*uKey*/) {}

    // ---- items
    // One item of that kind at the position (bNoExpiry: it never times out).
    virtual void SpawnItem(CCharaWorldItems* /*pItems*/, s32 /*nKind*/, const Vector4& /*pos*/, bool /*bNoExpiry*/) {}
    // Pickups scattered around the position.
    virtual void ScatterItems(CCharaWorldItems* /*pItems*/, const Vector4& /*pos*/, s32 /*nCount*/) {}

    // A boss scene's boss has come on the field.
    virtual void NoteBossCame() {}

    // ---- display and sound
    virtual void AddMapPoint(s32 /*nType*/, const Vector4& /*pos*/) {}
    // The sound system's alert flag (an alert-type enemy is on the map).
    virtual void RaiseSoundAlert() {}
    // The stage's speed factor of the enemies' animation.
    virtual f32 GetStageSpeed() { return 1.0f; }
    // Not in display mode 4 and the "show enemy info" setting on.
    virtual bool IsEnemyInfoShown() { return false; }

    // ---- party
    // The party leader's position from the party status; false without a leader.
    virtual bool GetLeaderPosition(Vector4* /*pOut*/) { return false; }
    virtual void AddPartyExperience(f32 /*fExperience*/) {}
    virtual void NoteBigEnemyEntry(CCharacter* /*pChara*/) {}
    virtual void NoteBigEnemyDefeat(CCharacter* /*pChara*/) {}
    virtual void NoteEnemyEvent(CCharacter* /*pChara*/) {}
    // The drop chance (a 16-bit value) times the leader's drop factor, as a
    // percentage test.
    virtual bool RollDropChance(s32 /*nChance*/) { return false; }
    // Money dropped by an enemy of that key within its range: the party adds
    // it to the count of the key's item and answers it (0: none).
    virtual s32 RollDropAmount(u32 /*uKey*/, s32 /*nMin*/, s32 /*nMax*/) { return 0; }
    // The party member (0 or 1) the body is engaged with, -1 for none.
    virtual s32 GetEngagedMember(CPlayableCharacter* /*pBody*/) { return -1; }

    // ---- VS mode
    // In the VS game mode: the opponent's key and the VS difficulty.
    virtual bool GetVsOpponent(u32* /*puKey*/, s32* /*pnDifficulty*/) { return false; }
};

CLink<CEnemyStageLinks>& EnemyStageLink();
// Null goes back to the default. The object must outlive its registration.
void SetEnemyStageLinks(CEnemyStageLinks* pLinks);

// What the enemy code reads of a character beyond the character base:
// class (2: a big enemy or boss), map-point type, money range, experience
// value with its multiplier, the drop chance of its level and the gauge
// height. The level row's three words after the move speed give the
// experience value (the 32-bit word) and the money range (the two 16-bit
// words, low then high); the experience multiplier is the sum of the
// character's bonuses of kind 1; the gauge height is the cast's height.
// Class, map-point type and drop entry have no field in the data: they keep
// the neutral values (class 0, type 0, no drop entry).
struct EnemyCharaFacts {
    s32 nClass = 0;
    s32 nMapPointType = 0;
    s32 nMoneyMin = 0;
    s32 nMoneyMax = 0;
    f32 fExperience = 0.0f;
    f32 fExperienceRate = 1.0f;  // sum of the kind-1 bonuses, 1 without, at least 0.1
    bool bHasDropEntry = false;
    s32 nDropChance = 0;  // 16-bit
    f32 fGaugeHeight = 0.0f;
};
void GetEnemyCharaFacts(CCharacter* pChara, EnemyCharaFacts* pOut);
