// CSeqPlayer: plays one canned event sequence (system/seq_table.h) inside a
// stage: a costume break, the clear pose of one or two party characters, a
// boss's entrance. Commands place and pose up to three actors, play voices
// with their captions, start and stop effects, switch the camera to a
// camera motion, fade the screen, show a still of the screen or the
// display's cut-in, or wait (on a timer, a fade or the camera motion).
//
// The stage drives one sequence as: Clear, SelectSequence, SetActor and
// SetLinks, Request; each frame Begin and Step, UpdateActors, AnimateActors
// (the job in place of the party job) and CalcActors after the join; it ends
// the sequence with End once IsFinished, or moves to the skippable range's
// end with Skip on the decide button.
//
// States: 0 idle, 1 start requested, 2 running, 3 waiting, 4 finished. A
// command that begins a wait stops the frame's run; when the wait ends the
// next command runs on the next frame. Actor commands on an empty actor slot
// are skipped. On the stage's update thread (AnimateActors on a job worker
// while nothing else touches the actors); no lock.
#pragma once

#include "base/types.h"
#include "sound/voice_caption.h"
#include "system/seq_table.h"
#include "system/vector.h"

class CCameraMgr;
class CCharacter;
class CEventCtrl;
class CEventStageLinks;
class CFieldCtrl;
class CTexture;

enum SeqState : s32 {
    SEQ_STATE_IDLE = 0,
    SEQ_STATE_REQUESTED = 1,
    SEQ_STATE_RUNNING = 2,
    SEQ_STATE_WAITING = 3,
    SEQ_STATE_FINISHED = 4,
};

constexpr s32 SEQ_ACTORS = 3;
constexpr f32 SEQ_REFADE_FRAMES = 15.0f;
constexpr const char* SEQ_EFFECT_GROUP = "proc_demoeffect";
constexpr const char* SEQ_BREAK_TEXTURE_NAME = "emd_tex_temp04";

// The fade colour (three floats 0..1) packed red << 24 | green << 16 |
// blue << 8 | 0xFF, each byte truncated.
u32 PackSeqFadeColour(f32 fRed, f32 fGreen, f32 fBlue);
// The last fade left the screen covered.
bool IsScreenFadedOut();

class CSeqPlayer {
public:
    CSeqPlayer();

    // State, actors, entry, wait, index and still to 0; the links stay.
    void Clear();
    // Every field but the enemy link cleared, the caption cleared.
    void Reset();
    void Release() { Reset(); }
    bool SelectSequence(u32 uKey);
    bool HasSequence(u32 uKey, s32 iFormFlag) const;
    bool HasSequenceWithRule(u32 uKey, s32 iRule) const;
    void SetActor(s32 iIndex, CCharacter* pChara);
    CCharacter* GetActor(s32 iIndex) const { return iIndex >= 0 && iIndex < SEQ_ACTORS ? m_apActor[iIndex] : nullptr; }
    void SetScreenTexture(CTexture* pTexture) { m_pScreen = pTexture; }
    void SetLinks(CEventCtrl* pEvents, CCameraMgr* pCamera, CFieldCtrl* pField, CEventStageLinks* pStage);
    void Request() { m_iState = SEQ_STATE_REQUESTED; }

    // Per frame.
    void Begin();
    void Start();
    void Step();
    void UpdateActors();
    void AnimateActors(f32 fStep);
    void CalcActors();
    bool IsFinished() const { return m_iState == SEQ_STATE_FINISHED; }
    bool Skip();
    void End();

    // Draw thread.
    void DrawStill() const;
    bool IsStillShown() const;
    void DrawCaption() const;

    s32 GetState() const { return m_iState; }
    s32 GetIndex() const { return m_iIndex; }
    const CSeqEntry* GetEntry() const { return m_pEntry; }
    f32 GetWaitTimer() const { return m_fWaitTimer; }
    const VoiceCaption& GetCaption() const { return m_caption; }

private:
    void Execute(const CSeqCmd& cmd);
    void PlacedAt(s32 iActor, s32 iEventType, bool bSnap);
    void RefadeIfCovered();
    CEventStageLinks& Stage() const;

    s32 m_iState;
    CTexture* m_pScreen;
    CCharacter* m_apActor[SEQ_ACTORS];
    const CSeqEntry* m_pEntry;
    const CSeqCmd* m_pWait;
    f32 m_fWaitTimer;
    s32 m_iIndex;
    u8 m_bStill;
    CEventCtrl* m_pEvents;
    CCameraMgr* m_pCamera;
    CFieldCtrl* m_pField;
    CEventStageLinks* m_pStage;
    VoiceCaption m_caption;
};
