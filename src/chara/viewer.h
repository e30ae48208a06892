// The character viewer: the setup menu's turning 3-D model of a party
// character, in its own viewport with its own lights. One global viewer
// playable (CViewerPlayable2, which holds a second playable so that a pair
// character shows both forms at once), one global camera and a loader of
// six states: 0 idle, 1 requested, 2 request the load, 3 wait for the load,
// 4 build, 5 shown.
//
//   ViewerInit();                                  // menu opens
//   ViewerSetCharacter(n, words, transformed);
//   ViewerRequest(transformed);
//   each frame: ViewerStep(); ViewerUpdate(); ... ViewerDraw();
//   ViewerClose();                                 // back to state 0
//   ViewerExit();                                  // menu closes
//
// Update thread, except ViewerDraw on the draw side; the two never overlap.
#pragma once

#include "base/types.h"
#include "chara/chara_facial.h"
#include "chara/cplayable.h"
#include "data/chara_status.h"

class CCamera;

constexpr s32 VIEWER_EQUIP_WORDS = 11;
constexpr s32 VIEWER_VIEWPORTS = 20;

enum : s16 {
    VIEWER_IDLE = 0,
    VIEWER_REQUESTED = 1,
    VIEWER_LOAD = 2,
    VIEWER_WAIT = 3,
    VIEWER_BUILD = 4,
    VIEWER_SHOWN = 5,
};

// A character resource request as the viewer keeps it (the words of the
// data layer's request: character, costume, weapon and body keys, kind).
struct ViewerCharaRequest {
    u32 uCharaKey;
    u32 uCostumeKey;
    u32 uWeaponKey;
    u32 uBodyKey;
    s32 iKind;
};

// A playable that is only shown: it neither keeps its gauges, turns nor
// falls. It shows a character in its normal or transformed form; the pair
// characters 8 and 9 shown transformed show two bodies: the normal body
// with head, hair and accessories, and the transformed body following its
// pose with only its body rows and first weapon.
class CViewerPlayable2 : public CPlayableCharacter {
public:
    CViewerPlayable2();
    ~CViewerPlayable2() override;

    // Resets the body; the character and equipment last given are kept.
    void ViewerInit();
    void ViewerRelease();
    // Number 0..9 (others ignored), the form's eleven equipment words (a
    // form record; null: all zero) and whether they are the transformed
    // form's; the form's resource request is completed from them.
    void SetCharacter(s32 nCharaNo, const s32* pEquip, u8 bTransformed);
    // Chooses one body or two and starts their resource requests.
    void BeginLoad(u8 bShowTransformed);
    // Builds the body (and the second) in the work block of nSize bytes
    // once the requests have loaded. False when the main body's packs are
    // not there or it does not fit (then nothing is shown).
    bool Load(u8* pWork, s32 nSize);
    void Start(CCamera* pCamera);
    void DrawViewer(const Matrix44& view, const Matrix44& projection, u8 toon);
    // The second body: its first weapon (row 5) and its body rows, at the
    // source's world matrix.
    static void DrawSecond(CPlayableCharacter* pBody, const Matrix44& view, const Matrix44& projection,
                           const CPlayableCharacter* pSource, u8 toon);

    s32 GetNumber() const { return m_nCharaNo; }
    bool IsTwoBodies() const { return m_bTwoBodies != 0; }
    bool IsUseTransformed() const { return m_bUseTransformed != 0; }
    bool IsShowTransformed() const { return m_bShowTransformed != 0; }
    const ViewerCharaRequest& GetRequest(s32 f) const { return m_aRequest[f != 0 ? 1 : 0]; }
    const FormRecord& GetEquip(s32 f) const { return m_aEquip[f != 0 ? 1 : 0]; }
    u32 GetShownKey() const { return m_aRequest[m_bUseTransformed != 0 ? 1 : 0].uCharaKey; }
    CPlayableCharacter* GetSecond() { return m_pSecond; }

    // ---- replaced operations
    void Reset() override;
    void Release() override;
    void Update(f32 dt) override;
    void Animate(f32 dt) override;
    void Calc() override;
    void DrawBody(const Matrix44& view, const Matrix44& projection) override;
    void SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend) override;
    void StepGauges() override {}
    void StepTurn() override {}
    void ApplyGravity() override {}

private:
    // The second body (an object of its own: a character is too large to
    // nest a second one inside).
    CPlayableCharacter* m_pSecond;
    FacialController m_facial;
    ViewerCharaRequest m_aRequest[2] = {};
    FormRecord m_aEquip[2] = {};
    CViewerPlayable2* m_pSelf = nullptr;
    s32 m_nCharaNo = -1;
    u8 m_bShowTransformed = 0;
    u8 m_bTwoBodies = 0;
    u8 m_bUseTransformed = 0;
};

CViewerPlayable2* GetViewerPlayable();
CCamera* GetViewerCamera();

void ViewerInit();
void ViewerExit();
void ViewerSetCharacter(s32 nNumber, const s32* pWords, u8 bTransformed);
void ViewerRequest(u8 bTransformed);
bool ViewerIsShown();
bool ViewerIsIdle();
void ViewerSetViewport(s32 iIndex);
void ViewerSetYaw(f32 fRadians);
void ViewerSetDistance(f32 fOffset);
void ViewerSetHeight(f32 fHeight);
void ViewerStep();
void ViewerUpdate();
void ViewerDraw();
void ViewerClose();
s16 GetViewerState();
// The viewport's left edge for the index on a screen of that width.
f32 GetViewerViewportLeft(s32 iIndex, s32 nScreenWidth);
