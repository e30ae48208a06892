// The skill window and the transformation cut-in of the in-stage display.
//
// CSkillWindow slides in at the bottom right while the skill button (pad
// bit 0x80) is held in display mode 0, showing the leader's three skills of
// its current form with their cost pips and whether a transformation is
// possible. Hidden is slide 256, fully in is 0; 50 a step.
//
// CCutIn plays the "COSBRK_UI" model, motion and clip once over the stage
// (the event-sequence player starts and stops it); it advances only in
// display mode 4 and stops one update after its motion ends.
//
// Both run on the stage's update thread and in the draw pass.
#pragma once

#include "base/types.h"
#include "ui/ui_set3d.h"
#include "ui/ui_sets.h"

struct CatAssetInfo;
struct MatAnimRecord;
class CKmd_Toon;
class CKmo;
class CTexture;

namespace ActUiCtrl {

constexpr f32 SKILL_SLIDE_HIDDEN = 256.0f;
constexpr f32 SKILL_SLIDE_STEP = 50.0f;
constexpr u32 SKILL_BUTTON = 0x80;
constexpr s32 SKILL_RECORD_BYTES = 92;

class CSkillWindow {
public:
    virtual ~CSkillWindow() = default;
    virtual void Init();
    virtual void Release();
    virtual void Bind(CTexture* pSet);
    virtual void Animate() {}
    virtual void Update();
    virtual void Layout();
    virtual void Draw();

    void Reset() { m_fSlide = SKILL_SLIDE_HIDDEN; Layout(); }
    // Character n's (0..9) skill texts of one form; other n change nothing.
    void SetSkills(s32 n, bool bTransformed);

    f32 GetSlide() const { return m_fSlide; }
    s32 GetCost(s32 i) const { return (i >= 0 && i < 3) ? m_aiCost[i] : 0; }
    const char* GetSkillName(s32 i) const { return (i >= 0 && i < 3) ? m_apszSkill[i] : nullptr; }
    // Pips drawn for skill i (cost / 1000, at most 3).
    s32 CountPips(s32 i) const;
    const CGame2DUi_Cat& GetSet() const { return m_Set; }

private:
    void ReadSkills();

    const char* m_apszSkill[3] = {};
    const char* m_pszTrans = nullptr;
    const char* m_pszTransOff = nullptr;
    s32 m_aiCost[3] = {};
    u8 m_abRecord[SKILL_RECORD_BYTES] = {};
    s32 m_iLeader = 0;
    f32 m_fSlide = SKILL_SLIDE_HIDDEN;
    CGame2DUi_Cat m_Set;
};

CSkillWindow& GetSkillWindow();

class CCutIn {
public:
    void Init();
    void Release();
    void Bind(const CatAssetInfo* pPack);
    void Play(s32 iMotion, CTexture* pTexture);
    void Stop();
    void Update();
    void Animate(f32 fStep);
    void Draw();

    bool IsPlaying() const { return m_bPlaying != 0; }
    bool IsEnded() const { return m_bEnded != 0; }
    bool IsBound() const { return m_pModel != nullptr; }

private:
    CGame3DUi_Cat m_Set;
    CTexture* m_pTexture = nullptr;
    CKmd_Toon* m_pModel = nullptr;
    CTexture* m_pModelTexture = nullptr;
    CKmo* m_pMotion = nullptr;
    const MatAnimRecord* m_pClip = nullptr;
    u8 m_bPlaying = 0;
    u8 m_bEnded = 0;
};

CCutIn& GetCutIn();
void PlayCutIn(s32 iMotion, CTexture* pTexture);
void StopCutIn();

}  // namespace ActUiCtrl
