// The party's gauge window at the bottom left of the in-stage display:
// both faces (leader large, partner small with a talking expression), the
// leader's slanted hit-point bar with its low-HP flash, ten SP cells of
// 1000 points, both transform gauges with their glow from half, the
// partner's small bars and the five-state hit icon that shakes when its
// gauge changes. It reads only the two party status records and the leader
// index, and rebuilds a part only when its values change.
//
// Order: Init (module start), Load (with the stage's loads), Bind textures
// and Layout (loader idle), Update once a frame, Draw as a play element,
// Term. Update and Draw run on the stage's update and draw passes.
#pragma once

#include <mutex>

#include "stage/actui_ctrl.h"
#include "ui/ui_sets.h"

namespace ActUiCtrl {

constexpr f32 GAUGE_PULSE_STEP = 0.0625f;
constexpr f32 GAUGE_LOW_HP_RATIO = 0.35f;
constexpr s32 GAUGE_FACE_BYTES = 0x41000;

class CGaugeWindow {
public:
    enum : s32 { SP_FRAME = 0, SP_FILL = 1, SP_LIT = 2 };
    enum : s32 { FACE_N0 = 0, FACE_G0 = 1, FACE_N1 = 2, FACE_G1 = 3 };

    void Init();
    void Load();
    // Textures by the bind order; null leaves that set unbound.
    void BindMeter(CTexture* pMeter);
    void BindSp(s32 iLayer, CTexture* pSet);
    void BindHitIcon(CTexture* pSet);
    void Layout();
    void Update();
    void Draw();
    void Term();

    void SetPulseFrozen(bool bFrozen) { m_bPulseFrozen = bFrozen ? 1 : 0; }
    // The stage has just filled the party's transform gauges (a floor's
    // start): each member's next gauge change is that fill, taken in
    // without the "can awaken" notice.
    void TakeGaugeFill() { m_abTakeFill[0] = m_abTakeFill[1] = 1; }
    // From the speech popup: the talking character slot (0..19), the line and
    // the trigger. Voices may start on the party job's thread: locked.
    void SetSpeech(s32 iSlot, s32 iLine, bool bTrigger);

    // Read back by checks.
    f32 GetPulseAlpha() const { return m_fPulseAlpha; }
    f32 GetHpRatio() const { return m_fHpRatio; }
    f32 GetSpFill(s32 i) const { return (i >= 0 && i < 10) ? m_afSpFill[i] : 0.0f; }
    f32 GetShakeX() const { return m_fShakeX; }
    f32 GetShakeTimer() const { return m_fShakeTimer; }
    s32 GetHitCell() const { return m_iHitCell; }
    bool IsTwoMembers() const { return m_bTwoMembers != 0; }
    bool IsLowHp() const { return m_bLowHp != 0; }
    CGame2DUi_Gxt& GetFaceSet(s32 i) { return m_aFace[i & 3]; }
    const UiQuad& GetHpQuad() const { return m_HpBar; }
    const CGame2DUi_Cat& GetMeter() const { return m_Meter; }

private:
    void RebuildHp();
    void RebuildSp();
    void RebuildTrans();
    void RebuildHitIcon();
    void RunShake();
    void LayoutFaces();
    void DrawFace(s32 iMember, bool bLeader);

    std::mutex m_SpeechLock;
    PartyStatus m_aStored[2] = {};
    u8 m_abTakeFill[2] = {};
    s32 m_iLeaderShown = 0;
    f32 m_fPulseAlpha = 0.0f;
    f32 m_fPulseStep = GAUGE_PULSE_STEP;
    u8 m_bPulseFrozen = 0;
    s32 m_iSpeechSlot = -1;
    s32 m_iSpeechLine = -1;
    s32 m_iExpression = -1;
    f32 m_fExprTimer = 0.0f;
    u8 m_bTrigger = 0;
    f32 m_fShakeX = 0.0f;
    f32 m_fShakeY = 0.0f;
    f32 m_fShakeDir = 1.0f;
    f32 m_fShakeTimer = 0.0f;
    u8 m_bShakeFalling = 0;
    f32 m_fQuietTimer = 0.0f;
    u8 m_bTwoMembers = 0;
    u8 m_bLowHp = 0;
    u8 m_bRebuildAll = 1;
    s32 m_iHitCell = 4;
    f32 m_fHpRatio = 0.0f;
    f32 m_afSpFill[10] = {};

    CGame2DUi_Cat m_Meter;
    UiQuad m_HpBar;
    CGame2DUi_Cat m_aSp[3];
    CGame2DUi_Gxt m_aFace[4];
    CGame2DUi_Cat m_HitIcon;
};

CGaugeWindow& GetGaugeWindow();

}  // namespace ActUiCtrl
