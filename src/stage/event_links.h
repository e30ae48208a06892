// What the stage events, the mission and the event sequences need of the
// rest of the running stage: the party, the enemy manager and its scenes,
// the placed objects, the dropped items, the in-stage display and the
// character operations of a sequence. One object, handed to CEventCtrl and
// CSeqPlayer by the stage that owns them; every call is a narrow function
// here so the stage can forward it to the controller that serves it.
//
// The defaults answer "nothing there": no leader, no enemies, no scenes, no
// objects, no items, a display that shows nothing; effects go to the global
// effect bank and the character operations use what a character has.
// Read on the stage's update thread. No lock.
#pragma once

#include "base/types.h"
#include "effect/cbm3ctrl.h"

#include "system/vector.h"

class CCharacter;
class CEventCtrl;
class CTexture;

class CEventStageLinks {
public:
    virtual ~CEventStageLinks() = default;

    // ---- party
    // The party leader's current character (its position is the point the
    // events test); null without a party.
    virtual CCharacter* GetLeaderCharacter() { return nullptr; }
    // The leader's current character is dead, and so is the partner's when
    // the party has two members (a missing character counts as down).
    virtual bool IsPartyDown() { return false; }
    // Party slots and the character of a slot's form (0 or 1; null: none).
    virtual s32 GetPartySlotCount() { return 0; }
    virtual CCharacter* GetPartyFormCharacter(s32 /*iSlot*/, s32 /*iForm*/) { return nullptr; }
    // The party's countdown counter (mission kind 2) and combo hits (kind 6).
    virtual s32 GetPartyCounter() { return 0; }
    virtual s32 GetComboHits() { return 0; }
    // The leader's slot plays its post-clear action (21 or 24).
    virtual void RequestLeaderAction(s32 /*iAction*/) {}
    // The pad brain's mode (0 normal, 7 no input).
    virtual s32 GetPadBrainMode() { return 0; }
    virtual void SetPadBrainMode(s32 /*iMode*/) {}

    // ---- enemy manager
    virtual s32 GetDefeatedCount() { return 0; }
    virtual s32 CountLivingEnemies() { return 0; }
    // Re-arms the enemy scene of that number and holds its living enemies.
    virtual void HoldEnemyScene(s32 /*iScene*/) {}
    // The manager's engaged-enemy reference is set.
    virtual bool HasEngagedEnemy() { return false; }
    // Spawns an enemy of the key (level 1, no scene, origin, unit scale);
    // null when refused.
    virtual CCharacter* SpawnEventEnemy(u32 /*uKey*/) { return nullptr; }
    // Every enemy stops (a sequence that ends the fight).
    virtual void StopAllEnemies() {}

    // ---- enemy scenes
    virtual bool IsSceneKeyCleared(u32 /*uKey*/) { return false; }
    virtual bool IsSceneGroupCleared(s32 /*iGroup*/) { return false; }
    virtual bool IsSceneKeyAlive(u32 /*uKey*/) { return false; }
    virtual bool IsSceneGroupAlive(s32 /*iGroup*/) { return false; }
    // Every scene has appeared and is cleared; the stage's scene count.
    virtual bool AreAllScenesCleared() { return false; }
    virtual s32 GetSceneCount() { return 0; }
    // Spawning scenes spawn, appeared scenes check their clearing.
    virtual void UpdateScenes(CEventCtrl* /*pEvents*/) {}
    // At most one scene ends / starts for the point; CheckSceneStart's
    // answer is UpdateAll's.
    virtual void CheckSceneEnd(const Vector4* /*pPoint*/) {}
    virtual s32 CheckSceneStart(const Vector4* /*pPoint*/) { return 0; }

    // ---- placed objects and items
    virtual void CheckObjectEnd() {}
    virtual void CheckObjectAppear() {}
    virtual bool HasItemCtrl() { return false; }
    // An item of the kind at the position (no expiry 0, rise 0, not
    // numbered, no launch, spawn flag 1).
    virtual void SpawnItem(s32 /*iKind*/, const Vector4& /*position*/) {}

    // ---- in-stage display
    virtual void AddMapPoint(s32 /*iType*/, const Vector4& /*position*/) {}
    virtual void SetMissionIndex(s32 /*iIndex*/) {}
    virtual void SetRemainingCount(s32 /*iCount*/) {}
    virtual void EnterCutIn() {}
    virtual void EnterPlay() {}
    virtual void PlayCutIn(s32 /*iMotion*/, CTexture* /*pScreen*/) {}
    virtual void StopCutIn() {}

    // ---- sound: a button clause that fires plays "DECIDE".
    virtual void PlayDecide();

    // ---- effects (the global effect bank by default)
    virtual s32 PlayEffect(const EffectParam& param) { return GetBm3Ctrl()->Play(param); }
    virtual void StopEffect(s32 iHandle, bool bForce) { GetBm3Ctrl()->Stop(iHandle, bForce); }
    virtual void StopEffectGroup(u32 uGroupKey, bool bForce) { GetBm3Ctrl()->KillGroup(uGroupKey, bForce); }
    // All effects of the bank and the model-attached ones pause / resume.
    virtual void PauseEffects(bool bPause);
    // Effects use the texture under the name.
    virtual void SetNamedTexture(const char* /*pszName*/, CTexture* /*pTexture*/) {}

    // ---- characters in a sequence
    // The status of the key (an "AreaState").
    virtual void ApplyStatus(CCharacter* /*pChara*/, u32 /*uStatusKey*/) {}
    // Effects stopped, action state reset, event-driven, neutral pose.
    virtual void EnterEventPose(CCharacter* pChara);
    // The action as an event action (only while event-driven).
    virtual void PlayEventAction(CCharacter* pChara, s32 iCategory, s32 iNumber);
    virtual void SetExpression(CCharacter* /*pChara*/, s32 /*iExpression*/) {}
    virtual void SetAttachmentsShown(CCharacter* /*pChara*/, bool /*bShown*/) {}
    // The character's costume-break texture (null: none) and its pending
    // costume change.
    virtual CTexture* GetCostumeBreakTexture(CCharacter* /*pChara*/) { return nullptr; }
    virtual void ApplyCostumeChange(CCharacter* /*pChara*/) {}
    // Ends the character's own slow motion, clears its action, returns it
    // to the neutral pose.
    virtual void PrepareForSequence(CCharacter* pChara);
    virtual void ReturnToNeutral(CCharacter* /*pChara*/) {}
};

// The default object (answers as above).
CEventStageLinks& GetDefaultEventStageLinks();
