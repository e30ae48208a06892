// CBrainPad: the brain of the party leader. Each think step of its
// character it reads the pad and turns it into requests: in mode 0 the
// left stick becomes a move relative to the camera's heading and the
// buttons attacks, the evade, the transformation, the leader swap, the
// special action, charge holds and the lock-on turn; in mode 2 (the
// character is held) stick swings and presses become struggle requests;
// any other mode (7 is the one used) passes no input.
//
// One global (GetPadBrain), constructed at start-up with every member
// clear. The party resets it at InitParty, gives it the camera manager and
// hands it to whichever character leads; the heading, counts and timers
// carry across such hand-overs. Update thread only (inside the leader's
// CCharacter::Update).
#pragma once

#include "base/types.h"
#include "chara/cbrainbase.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CStoryPlayable;

enum : s32 {
    PAD_BRAIN_CONTROL = 0,
    PAD_BRAIN_STRUGGLE = 2,
    PAD_BRAIN_NO_INPUT = 7,
};

class CBrainPad : public CBrainBase {
public:
    CBrainPad() = default;
    ~CBrainPad() override = default;

    void Reset() override;
    void Think(f32 fStep) override;
    // Mode 0; the step's answer is the move request's.
    virtual bool Control();
    // Mode 2.
    virtual void Struggle();

    void SetCameraMgr(CCharaWorldCamera* p) { m_pCameraMgr = p; }
    CCharaWorldCamera* GetCameraMgr() const { return m_pCameraMgr; }
    void SetMode(s32 n) { m_nMode = n; }
    s32 GetMode() const { return m_nMode; }
    f32 GetHeading() const { return m_fHeading; }
    bool IsMoved() const { return m_bMoved != 0; }
    s32 GetPressCount(s32 i) const { return i == 0 || i == 1 ? m_anCount[i] : 0; }
    f32 GetPressTimer(s32 i) const { return i == 0 || i == 1 ? m_afTimer[i] : 0.0f; }

private:
    // The owner as a story playable (null for any other character).
    CStoryPlayable* Owner() const;

    CCharaWorldCamera* m_pCameraMgr = nullptr;
    f32 m_fHeading = 0.0f;
    u8 m_bMoved = 0;
    s32 m_nMode = 0;
    s32 m_nSerialSeen = 0;
    f32 m_afTimer[2] = {};
    s32 m_anCount[2] = {};
    u8 m_abArmed[2] = {};
    Vector4 m_vPrevRight;
    Vector4 m_vPrevLeft;
};

CBrainPad* GetPadBrain();
// Cue 24 of the "SYSTEM" bank: a request the character refused (the party
// plays it too for a swap it cannot make).
void PlayRefusalSound();
void SetPadBrainMode(s32 nMode);
s32 GetPadBrainMode();
