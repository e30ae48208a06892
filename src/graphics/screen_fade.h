// The global fade and the cross-fade.
//
// The fade is one full-screen rectangle of one colour whose alpha rises
// (fade-out: covering the screen) or falls (fade-in: uncovering it). The
// cross-fade captures the last picture of the old scene into its own render
// target ("CrossFadeTex") and draws it over the new scene with falling alpha;
// it is a fade-in with the cross-fade flag set.
//
//   InitFadeSystem();                 // root task's first frame
//   FadeOutBlack(30.0f, 1.0f);        // scene code
//   UpdateFade(fStep);                // system task's post-update, every frame
//   DrawCrossFade();                  // system task's draw pass (while IsAdvSceneIdle)
//   DrawFade();                       // system task's last draw pass
//   ReleaseFadeSystem();              // root task's kill callback
//
// Durations are in the units of the step given to UpdateFade: the alpha
// moves by step / duration, and a duration of 0 or less (or not a number)
// completes at the next update. A start in the direction already running is
// ignored (its duration, colour and scale too); a start in the other
// direction restarts from the far end. An idle fade keeps its alpha, so a
// finished fade-out keeps the screen covered until a fade-in or ClearFade.
//
// The cross-fade texture is recoverable: a device reset makes it again at
// the current screen size through the recovery manager.
//
// No lock: starts and UpdateFade run in task updates, the draws on the
// display thread during the draw passes; the task frame keeps them apart.
#pragma once

#include "graphics/ctexture.h"
#include "base/types.h"

constexpr s32 FADE_IDLE = -1;
constexpr s32 FADE_OUT = 0;  // alpha rises: covering
constexpr s32 FADE_IN = 1;   // alpha falls: uncovering

// Steps a fade of state *piState and alpha *pfAlpha by fDt over fDuration:
// out adds, in subtracts; past 1 (or below 0) the alpha is held there and
// the fade goes idle. A duration that is not above 0 completes at once.
// An idle fade is left as it is.
void StepFadeAlpha(s32* piState, f32* pfAlpha, f32 fDuration, f32 fDt);
// The full-screen colour rectangle of a fade: render mode 0, 2-D blend type
// 1, the rectangle, then render mode 3.
void DrawFadeRect(f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha);

// Byte of a packed 0xRRGGBBAA colour at uShift (24 red .. 0 alpha) as 0..1.
inline f32 PackedColorByte(u32 uColor, u32 uShift) { return f32((uColor >> uShift) & 0xFFu) / 255.0f; }

// State of the global fade (one instance).
struct FadeSystem {
    s32 iState = FADE_IDLE;
    f32 fRed = 0.0f, fGreen = 0.0f, fBlue = 0.0f;
    f32 fDuration = 0.0f;
    f32 fAlpha = 0.0f;
    f32 fAlphaScale = 1.0f;  // multiplies the alpha when drawing
    u8 bEnabled = 0;         // between InitFadeSystem and ReleaseFadeSystem
    u8 bCrossFadeCaptured = 0;
    u8 bAdvSceneActive = 0;  // the story-scene switch (SetAdvSceneIdle)
    s32 iCrossFade = 0;      // 1 while the fade is a cross-fade
    CTexture CrossFadeTex;   // one render target "CrossFadeTex"
};
FadeSystem& GetFadeSystem();

// Idle, duration 0, alpha 0, scale 1, enabled, story-scene switch clear; the
// cross-fade texture set (released first when it still holds a target)
// with one screen-sized render target.
void InitFadeSystem();
// Releases the cross-fade texture set and disables the fade.
void ReleaseFadeSystem();

// Starts return true. Colours are packed 0xRRGGBBAA (the low byte unused).
bool FadeOutBlack(f32 fDuration, f32 fScale);
bool FadeOutWhite(f32 fDuration, f32 fScale);
bool FadeOutColor(f32 fDuration, u32 uColor, f32 fScale);
bool FadeInBlack(f32 fDuration, f32 fScale);
bool FadeInWhite(f32 fDuration, f32 fScale);
bool FadeInColor(f32 fDuration, u32 uColor, f32 fScale);
// Always restarts: a white fade-in from alpha 1 flagged as a cross-fade; the
// picture is captured at the next DrawCrossFade.
bool StartCrossFade(f32 fDuration, f32 fScale);

// Nothing for a step that is not above 0 or while disabled.
void UpdateFade(f32 fDt);
// The fade rectangle; nothing while disabled, at alpha 0 or while the
// cross-fade flag is set (even after the cross-fade has ended).
void DrawFade();
// First call of a cross-fade: captures the picture drawn so far and draws
// nothing. Later calls draw the captured picture over the screen with the
// fade's alpha. Nothing while disabled, at alpha 0 or without the flag.
void DrawCrossFade();

bool IsFadeOutEnd();  // idle or alpha 1
bool IsFadeInEnd();   // idle or alpha 0
bool IsFadeIdle();
bool IsFading();      // neither idle nor a cross-fade
bool IsFadingOut();
bool IsFadingIn();
// Idle at alpha 0; the colour and the cross-fade flag stay.
void ClearFade();

// The story-scene switch: a story scene sets it (false) from its start to its
// end and draws the cross-fade itself; the system task draws the cross-fade
// only while IsAdvSceneIdle is true. InitFadeSystem clears it.
void SetAdvSceneIdle(bool bIdle);
bool IsAdvSceneIdle();
