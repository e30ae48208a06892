// A fade of an object's own: the same colour-rectangle fade as the global
// one (screen_fade.h) with its own state, stepped and drawn in its owner's
// order. Story scenes, some menus and the action stage embed one.
//
//   cFade.Init();                      // owner's start
//   cFade.FadeOutBlack(20.0f, 1.0f);
//   cFade.Update(fStep);               // owner's update
//   cFade.Draw();                      // owner's draw pass
//   cFade.Disable();                   // owner's end
//
// Unlike the global fade, a start with a duration of 0 or less finishes at
// once (a fade-out idle at alpha 1, a fade-in idle at alpha 0); an update
// with such a duration does the same. A disabled instance keeps its alpha
// and neither updates nor draws.
#pragma once

#include "graphics/screen_fade.h"
#include "base/types.h"

class CFadeInst {
public:
    CFadeInst() = default;  // every field 0: disabled, state 0
    virtual ~CFadeInst();

    // Idle, duration 0, alpha 0, scale 1, enabled; the colour stays.
    void Init();
    void Disable() { m_bEnabled = 0; }

    // Ignored (true) while a fade in the same direction runs.
    bool FadeOutBlack(f32 fDuration, f32 fScale);
    bool FadeOutWhite(f32 fDuration, f32 fScale);
    bool FadeInBlack(f32 fDuration, f32 fScale);
    bool FadeInWhite(f32 fDuration, f32 fScale);

    void Update(f32 fDt);
    // The rectangle with alpha x scale; nothing while disabled, at alpha 0 or on hold.
    void Draw();

    bool IsFadeOutEnd() const { return m_iState == FADE_IDLE || m_fAlpha == 1.0f; }
    bool IsIdle() const { return m_iState == FADE_IDLE; }
    bool IsFadingOut() const { return m_iState == FADE_OUT; }
    bool IsFadingIn() const { return m_iState == FADE_IN; }

    s32 GetState() const { return m_iState; }
    f32 GetAlpha() const { return m_fAlpha; }
    f32 GetDuration() const { return m_fDuration; }
    f32 GetAlphaScale() const { return m_fAlphaScale; }
    bool IsEnabled() const { return m_bEnabled != 0; }

private:
    bool Start(s32 iState, f32 fDuration, f32 fLevel, f32 fScale);

    s32 m_iState = 0;
    f32 m_fRed = 0.0f, m_fGreen = 0.0f, m_fBlue = 0.0f;
    f32 m_fDuration = 0.0f;
    f32 m_fAlpha = 0.0f;
    f32 m_fAlphaScale = 0.0f;
    u8 m_bEnabled = 0;
    s32 m_iHold = 0;  // non-zero: nothing is drawn; cleared by every start
};
