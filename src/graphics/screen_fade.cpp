/*
 * Runs the full-screen fades from one global record: a start function sets direction, colour and
 * length, UpdateFade moves the alpha, and DrawFade or DrawCrossFade puts the result on screen.
 * Fading out raises alpha to 1 and fading in lowers it to 0; a finished fade out goes idle but
 * keeps covering the screen until a fade in or ClearFade. InitFadeSystem has to come first, since
 * it enables drawing and creates the cross-fade target.
 */
#include "graphics/screen_fade.h"

#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "system/shared_state.h"

namespace {

FadeSystem g_Fade;

constexpr s32 ZFUNC_LESS_EQUAL = 3;
constexpr s32 ZFUNC_ALWAYS = 7;
constexpr s32 BLEND_2D_PLAIN = 0;
constexpr s32 BLEND_2D_COLOR_RECT = 1;

// A fade of the global instance from alpha fFrom; not a cross-fade.
void StartFade(s32 iState, f32 fFrom, f32 fDuration, f32 fRed, f32 fGreen, f32 fBlue, f32 fScale)
{
    g_Fade.iState = iState;
    g_Fade.fAlpha = fFrom;
    g_Fade.fDuration = fDuration;
    g_Fade.fAlphaScale = fScale;
    g_Fade.fRed = fRed;
    g_Fade.fGreen = fGreen;
    g_Fade.fBlue = fBlue;
    // StartCrossFade sets this flag again after the call, so its order there matters.
    g_Fade.iCrossFade = 0;
}

bool FadeOut(f32 fDuration, f32 fRed, f32 fGreen, f32 fBlue, f32 fScale)
{
    // Repeated calls during a fade out change nothing, not even colour or duration, so a caller
    // may ask each frame. During a fade in, the alpha jumps to 0 and the fade out starts there.
    if (g_Fade.iState != FADE_OUT) {
        StartFade(FADE_OUT, 0.0f, fDuration, fRed, fGreen, fBlue, fScale);
    }
    return true;
}

bool FadeIn(f32 fDuration, f32 fRed, f32 fGreen, f32 fBlue, f32 fScale)
{
    // A cross-fade also runs under FADE_IN, so this call leaves a running one alone.
    if (g_Fade.iState != FADE_IN) {
        StartFade(FADE_IN, 1.0f, fDuration, fRed, fGreen, fBlue, fScale);
    }
    return true;
}

}  // namespace

void StepFadeAlpha(s32* piState, f32* pfAlpha, f32 fDuration, f32 fDt)
{
    if (*piState != FADE_OUT && *piState != FADE_IN) {
        return;
    }
    // A zero, negative or NaN duration finishes at once and never reaches the division.
    if (!(fDuration > 0.0f)) {
        *pfAlpha = *piState == FADE_OUT ? 1.0f : 0.0f;
        *piState = FADE_IDLE;
        return;
    }
    // With a duration of 2 and a time step of 0.5, alpha moves by 0.25.
    const f32 fStep = fDt / fDuration;
    if (*piState == FADE_OUT) {
        *pfAlpha += fStep;
        // Landing exactly on 1 does not end the fade: four steps of 0.25 reach 1.0 still in
        // FADE_OUT, and the fifth clamps and goes idle.
        if (*pfAlpha > 1.0f) {
            *pfAlpha = 1.0f;
            *piState = FADE_IDLE;
        }
    } else {
        *pfAlpha -= fStep;
        if (*pfAlpha < 0.0f) {
            *pfAlpha = 0.0f;
            *piState = FADE_IDLE;
        }
    }
}

void DrawFadeRect(f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
{
    SetRenderMode(RENDER_MODE_ALPHA);
    Set2DRenderState(BLEND_2D_COLOR_RECT);
    const RectQuad rect = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, fRed, fGreen, fBlue, fAlpha};
    DrawRect(&rect, 0.0f);
    // Only the render mode is changed back; depth, cull and alpha test stay as the 2-D state left
    // them.
    SetRenderMode(RENDER_MODE_REPLACE);
}

FadeSystem& GetFadeSystem() { return g_Fade; }

void InitFadeSystem()
{
    g_Fade.iState = FADE_IDLE;
    g_Fade.fDuration = 0.0f;
    g_Fade.fAlpha = 0.0f;
    g_Fade.fAlphaScale = 1.0f;
    g_Fade.bEnabled = 1;
    g_Fade.bAdvSceneActive = 0;
    // A second start without a release must not leave the old target behind.
    g_Fade.CrossFadeTex.Release();
    g_Fade.CrossFadeTex.Init();
    // The target takes the screen size of this moment, so that size has to be known before the
    // call.
    g_Fade.CrossFadeTex.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "CrossFadeTex", 1, 0, 1);
}

void ReleaseFadeSystem()
{
    g_Fade.CrossFadeTex.Release();
    g_Fade.bEnabled = 0;
}

bool FadeOutBlack(f32 fDuration, f32 fScale) { return FadeOut(fDuration, 0.0f, 0.0f, 0.0f, fScale); }
bool FadeOutWhite(f32 fDuration, f32 fScale) { return FadeOut(fDuration, 1.0f, 1.0f, 1.0f, fScale); }
bool FadeOutColor(f32 fDuration, u32 uColor, f32 fScale)
{
    // Red, green and blue are read at bits 24, 16 and 8. The lowest byte is not used; opacity
    // comes from fScale.
    return FadeOut(fDuration, PackedColorByte(uColor, 24), PackedColorByte(uColor, 16), PackedColorByte(uColor, 8), fScale);
}
bool FadeInBlack(f32 fDuration, f32 fScale) { return FadeIn(fDuration, 0.0f, 0.0f, 0.0f, fScale); }
bool FadeInWhite(f32 fDuration, f32 fScale) { return FadeIn(fDuration, 1.0f, 1.0f, 1.0f, fScale); }
bool FadeInColor(f32 fDuration, u32 uColor, f32 fScale)
{
    return FadeIn(fDuration, PackedColorByte(uColor, 24), PackedColorByte(uColor, 16), PackedColorByte(uColor, 8), fScale);
}

bool StartCrossFade(f32 fDuration, f32 fScale)
{
    StartFade(FADE_IN, 1.0f, fDuration, 1.0f, 1.0f, 1.0f, fScale);
    g_Fade.iCrossFade = 1;
    // Makes the next DrawCrossFade capture a new picture, even when an earlier cross-fade was
    // still running.
    g_Fade.bCrossFadeCaptured = 0;
    return true;
}

void UpdateFade(f32 fDt)
{
    // A zero, negative or NaN time step leaves the fade where it is, even one with no duration.
    if (!(fDt > 0.0f) || !g_Fade.bEnabled) {
        return;
    }
    StepFadeAlpha(&g_Fade.iState, &g_Fade.fAlpha, g_Fade.fDuration, fDt);
}

void DrawFade()
{
    if (!g_Fade.bEnabled || g_Fade.fAlpha == 0.0f || g_Fade.iCrossFade != 0) {
        return;
    }
    // The scale limits the cover without affecting the timing: at 0.5 a finished fade out is half
    // opaque, yet its alpha is 1.
    DrawFadeRect(g_Fade.fRed, g_Fade.fGreen, g_Fade.fBlue, g_Fade.fAlpha * g_Fade.fAlphaScale);
}

void DrawCrossFade()
{
    if (!g_Fade.bEnabled || g_Fade.fAlpha == 0.0f || g_Fade.iCrossFade == 0) {
        return;
    }
    if (!g_Fade.bCrossFadeCaptured) {
        // Without a target the capture refuses; the entry then draws nothing.
        g_Fade.CrossFadeTex.CaptureScreen(0);
        g_Fade.bCrossFadeCaptured = 1;
        // The first call only takes the picture; later calls lay it over the new frames as alpha
        // falls.
        return;
    }
    SetRenderMode(RENDER_MODE_ALPHA);
    SetZFunc(ZFUNC_ALWAYS);
    SetZWrite(0);
    Set2DRenderState(BLEND_2D_PLAIN);
    SetTextureOfSet(g_Fade.CrossFadeTex.GetEntries(), g_Fade.CrossFadeTex.GetCount(), 0, 0);
    const SpriteQuad quad = {0.0f,        0.0f,          1.0f,         1.0f,
                             1.0f,        0.0f,          1.0f,         0.0f,
                             1.0f,        g_Fade.fRed,   g_Fade.fGreen, g_Fade.fBlue,
                             g_Fade.fAlpha * g_Fade.fAlphaScale};
    DrawSprite(&quad, 0.0f);
    SetRenderMode(RENDER_MODE_REPLACE);
    // Undoes the depth part of the 2-D state so that later drawing is depth-tested again.
    SetZFunc(ZFUNC_LESS_EQUAL);
    SetZWrite(1);
}

// Alpha is tested too because the state goes idle one step after alpha reaches exactly 1. Idle
// alone also counts as ended, so this holds when no fade was started.
bool IsFadeOutEnd() { return g_Fade.iState == FADE_IDLE || g_Fade.fAlpha == 1.0f; }
bool IsFadeInEnd() { return g_Fade.iState == FADE_IDLE || g_Fade.fAlpha == 0.0f; }
bool IsFadeIdle() { return g_Fade.iState == FADE_IDLE; }
// Leaves cross-fades out, whereas IsFadingIn reports them.
bool IsFading() { return g_Fade.iCrossFade == 0 && g_Fade.iState != FADE_IDLE; }
bool IsFadingOut() { return g_Fade.iState == FADE_OUT; }
bool IsFadingIn() { return g_Fade.iState == FADE_IN; }

void ClearFade()
{
    g_Fade.iState = FADE_IDLE;
    // Zero alpha makes both draw functions return early, which also removes the cover left by a
    // finished fade out.
    g_Fade.fAlpha = 0.0f;
}

void SetAdvSceneIdle(bool bIdle) { g_Fade.bAdvSceneActive = bIdle ? 0 : 1; }
bool IsAdvSceneIdle() { return g_Fade.bAdvSceneActive == 0; }
