// What the stage cameras need of their neighbours, behind small interfaces:
// the character queries the cameras make of casts (lock-on target, body
// nodes, action state, hit points), the enemy manager's count around a
// point, and the stream camera that plays camera motions. The cameras and
// what answers them are one library: the queries are the characters' own
// (camera_chara_query.h) and the count the enemy manager's
// (camera_enemy_count.h), called plainly. A test replaces either with its
// own; the base classes' answers are "nothing there" (no cast counts as a
// character: no lock-on, no enemies seen, no head node).
//
// Replaced between runs, never while a stage runs; read on the stage's
// update thread. No lock.
#pragma once

#include "base/types.h"
#include "graphics/ccamera.h"
#include "system/matrix.h"
#include "system/vector.h"

class CCast;
class CKcm;

// Character queries over casts. Every query takes a cast that may be null
// or not a character; the defaults answer as for a cast that is no
// character.
class CCameraCharaQuery {
public:
    virtual ~CCameraCharaQuery() = default;
    // The cast is a character (its kind is a character kind).
    virtual bool IsCharacter(const CCast* /*pCast*/) { return false; }
    virtual bool IsActive(const CCast* /*pCast*/) { return false; }
    // Hit points 0 or less.
    virtual bool IsDead(const CCast* /*pCast*/) { return false; }
    virtual s32 GetHp(const CCast* /*pCast*/) { return 0; }
    // The enemy class word; 2 marks a boss.
    virtual s32 GetEnemyClass(const CCast* /*pCast*/) { return 0; }
    // Whether the current action is of the category (and number; -1 any).
    virtual bool IsAction(const CCast* /*pCast*/, s32 /*iCategory*/, s32 /*iNumber*/) { return false; }
    // The partner the current action faces, or null.
    virtual CCast* GetActionPartner(const CCast* /*pCast*/) { return nullptr; }
    // Whether the character holds a lock-on target, and which.
    virtual bool GetLockOnTarget(const CCast* /*pCast*/, CCast** ppOut)
    {
        if (ppOut != nullptr) {
            *ppOut = nullptr;
        }
        return false;
    }
    // The first of the character's form bytes (false for non-playables).
    virtual bool IsFirstForm(const CCast* /*pCast*/) { return false; }
    // Node index of the body model row, -1 when absent.
    virtual s32 FindBodyNode(const CCast* /*pCast*/, const char* /*pszName*/) { return -1; }
    // The node's world matrix; the cast's own world matrix when the node
    // is missing (the default always answers that).
    virtual void GetBodyNodeMatrix(const CCast* pCast, Matrix44* pOut, s32 iNode);
};

// The enemy manager's count of enemies around a point.
class CCameraEnemyCount {
public:
    virtual ~CCameraEnemyCount() = default;
    // Enemies within the radius of the point; *pbFlag (never null) tells
    // whether the count's flag is set (a big enemy among them).
    virtual s32 CountWithin(const Vector4& point, f32 fRadius, bool* pbFlag) = 0;
};

// The stream camera as the camera manager drives it: a camera that plays a
// camera motion in the space of a character. The event-sequence code
// provides it; the manager only starts, steps, stops and asks it.
class CStreamCameraBase : public CCamera {
public:
    using CCamera::SetTarget;
    // Detaches the motion and forgets the work buffer.
    virtual void Release() = 0;
    // The manager's 512-byte buffer lent for the motion's evaluation.
    virtual void SetWorkBuffer(void* pBuffer) = 0;
    // The character whose space the motion plays in (null: world space).
    virtual void SetTarget(CCast* pChara) = 0;
    // 1 advances with time, 2 follows the character's body-motion frame.
    virtual void SetPlaybackKind(s32 iKind) = 0;
    // Attaches the motion and takes its first pose (nothing without one).
    virtual void Setup(CKcm* pMotion, bool bLoop, f32 fStart, f32 fEnd) = 0;
    virtual void SetStart(f32 fFrame) = 0;
    virtual void SetEnd(f32 fFrame) = 0;
    virtual void SetLoop(bool bLoop) = 0;
    // Detaches the motion; the camera keeps its last pose.
    virtual void ClearMotion() = 0;
    virtual bool IsFinished() = 0;
    // One frame of playback.
    virtual void Step() = 0;
};

// The draw list's (cast list 1) characters of another cast kind than
// pSelf, with hit points above 0, within the radius of the centre
// (distance at most the radius): each counts 1, a boss (enemy class 2)
// counts iBossWeight.
s32 SumDrawListOpponents(const CCast* pSelf, const Vector4& centre, f32 fRadius, s32 iBossWeight);

// A test's replacements; null goes back to the characters' queries and the
// enemy manager's count. The object must outlive its use.
void SetCameraCharaQuery(CCameraCharaQuery* pQuery);
CCameraCharaQuery& GetCameraCharaQuery();
void SetCameraEnemyCount(CCameraEnemyCount* pCount);
// Never null.
CCameraEnemyCount* GetCameraEnemyCount();
