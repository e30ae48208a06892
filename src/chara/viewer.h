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

// A playable that is only shown: it neither keeps its gauges, moves by its
// motions nor falls.
class CViewerPlayable2 : public CPlayableCharacter {
public:
    CViewerPlayable2();
    ~CViewerPlayable2() override;

    void ViewerInit();
    void ViewerRelease();
    // Number 0..9, the form's eleven equipment words (a form record), and
    // whether they are the transformed form's.
    void SetCharacter(s32 nNumber, const s32* pWords, u8 bTransformed);
    void RequestResources(u8 bTransformed);
    void Build(u8* pBlock, s32 nSize);
    void Show(CCamera* pCamera);
    void ViewerUpdate(f32 dt);

    s32 GetNumber() const { return m_nNumber; }
    bool IsBothForms() const { return m_bBoth != 0; }
    u32 GetShownKey() const { return m_auKey[m_bShowForm != 0 ? 1 : 0]; }
    CPlayableCharacter* GetSecond() { return m_pSecond; }

    void StepGauges() override {}
    void ApplyVelocity() override {}
    void ApplyGravity() override {}

private:
    // The second form's playable (an object of its own: a character is too
    // large to nest a second one inside).
    CPlayableCharacter* m_pSecond;
    u32 m_auKey[2] = {};
    FormRecord m_aRecord[2] = {};
    s32 m_nNumber = -1;
    u8 m_bShowForm = 0;
    u8 m_bBoth = 0;
    u8 m_bBuilt = 0;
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
