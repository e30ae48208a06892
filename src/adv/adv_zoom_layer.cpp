/*
 * Runs two independent timed effects for a scene, both advanced by Update. StartZoom and StepZoom
 * move m_fZoom linearly between two factors, and Draw captures the screen and draws it back at
 * that size. StartShake and StepShake keep a signed offset in m_vShakeOffset for others to read.
 * Init has to come before Draw, since it creates the render target that Draw captures into.
 */
#include "adv/adv_zoom_layer.h"

#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "system/cvsync.h"
#include "system/random_gen.h"
#include "system/shared_state.h"

AdvZoomLayer::AdvZoomLayer() : m_vShakeOffset(0.0f, 0.0f, 0.0f, 0.0f) {}

void AdvZoomLayer::Init()
{
    m_nShakeKind = ADV_SHAKE_VERTICAL;
    m_fShakeTime = 0.0f;
    m_fShakeAmp = 0.0f;
    m_fShakeDecay = 0.0f;
    m_nShakeCount = 0;
    m_nShakePeriod = 0;
    m_fZoomTarget = 1.0f;
    m_fZoom = 1.0f;
    m_fZoomFrom = 1.0f;
    m_fZoomTime = 0.0f;
    m_fZoomFrames = 0.0f;
    m_nZoomMode = ADV_ZOOM_IDLE;
    m_bShaking = 0;
    m_bZooming = 0;
    // A target left by an earlier Init would otherwise be lost (and stay in
    // the recovery list).
    m_ZoomTex.Release();
    m_ZoomTex.Init();
    m_ZoomTex.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "ZoomTex", 1, 0, 1);
}

void AdvZoomLayer::Release()
{
    m_ZoomTex.Release();
}

void AdvZoomLayer::Update()
{
    StepZoom();
    StepShake();
}

void AdvZoomLayer::StartZoom(f32 fTarget, f32 fFrames, s32 iMode)
{
    // A running zoom is cut: the new one starts from the old target.
    m_fZoomFrom = m_fZoomTarget;
    m_fZoom = m_fZoomTarget;
    m_fZoomTarget = fTarget;
    m_fZoomTime = 0.0f;
    m_fZoomFrames = fFrames;
    m_bZooming = 1;
    m_nZoomMode = iMode;
}

void AdvZoomLayer::ZoomTo(f32 fFactor, f32 fFrames)
{
    StartZoom(fFactor, fFrames, ADV_ZOOM_TO_TARGET);
}

void AdvZoomLayer::ZoomReset(f32 fFrames)
{
    StartZoom(1.0f, fFrames, ADV_ZOOM_RETURN);
}

void AdvZoomLayer::StepZoom()
{
    // A held zoom keeps m_bZooming at 1, so Draw goes on showing m_fZoom while the timer stands
    // still.
    if (m_bZooming == 0 || m_nZoomMode == ADV_ZOOM_HOLD) {
        return;
    }
    m_fZoomTime += GetElapsedFrames();
    if (m_fZoomTime >= m_fZoomFrames) {
        m_fZoomTime = m_fZoomFrames;
        if (m_nZoomMode == ADV_ZOOM_TO_TARGET) {
            m_nZoomMode = ADV_ZOOM_HOLD;
        } else {
            m_nZoomMode = ADV_ZOOM_IDLE;
            m_bZooming = 0;
        }
    }
    // From 1.0 to 1.5 over 20 frames, 5 elapsed frames give t 0.25 and a zoom of 1.125. A length
    // of 0 gives t 1, so the first step reaches the target.
    const f32 t = m_fZoomFrames != 0.0f ? m_fZoomTime / m_fZoomFrames : 1.0f;
    m_fZoom = m_fZoomFrom + (m_fZoomTarget - m_fZoomFrom) * t;
}

void AdvZoomLayer::StartShake(s32 iKind, f32 fAmplitude, f32 fFrames, s32 iPeriod, f32 fDecay)
{
    Vector4 dir(0.0f, 0.0f, 0.0f, 1.0f);
    switch (iKind) {
    case ADV_SHAKE_VERTICAL:
        dir.y = 1.0f;
        break;
    case ADV_SHAKE_HORIZONTAL:
        dir.x = 1.0f;
        break;
    case ADV_SHAKE_DIAGONAL: {
        // x is drawn first.
        const s32 iX = GetRandomGen().GetPositiveInt();
        const s32 iY = GetRandomGen().GetPositiveInt();
        dir.x = (iX & 1) == 0 ? 1.0f : -1.0f;
        dir.y = (iY & 1) == 0 ? 1.0f : -1.0f;
        // Normalised first, (1, -1) with an amplitude of 4 gives about 2.83 on each axis, so a
        // diagonal swing is as long as a straight one.
        Vec4Normalize3(&dir, dir);
        break;
    }
    default:
        break;  // no movement; w stays 1 so users may add the offset as a translation
    }
    Vec4Scale3(&dir, dir, fAmplitude);
    m_nShakeKind = iKind;
    m_fShakeAmp = fAmplitude;
    m_fShakeTime = fFrames;
    m_fShakeDecay = fDecay;
    m_nShakeCount = 0;
    m_nShakePeriod = iPeriod;
    m_bShaking = 1;
    m_vShakeOffset = dir;
}

void AdvZoomLayer::StepShake()
{
    if (m_fShakeTime <= 0.0f || m_bShaking == 0) {
        m_bShaking = 0;
        m_vShakeOffset = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    Vector4 v = m_vShakeOffset;
    // The count rises by one per step, whatever time elapsed: period 2 reverses at counts 0, 2, 4.
    // Period 0 reverses on every step and is tested first to keep it out of the modulo.
    if (m_nShakePeriod == 0 || m_nShakeCount % m_nShakePeriod == 0) {
        switch (m_nShakeKind) {
        case ADV_SHAKE_VERTICAL:
            v.y = -v.y;
            break;
        case ADV_SHAKE_HORIZONTAL:
            v.x = -v.x;
            break;
        case ADV_SHAKE_DIAGONAL:
            v.x = -v.x;
            v.y = -v.y;
            break;
        default:
            break;
        }
        if (m_fShakeDecay != 0.0f) {
            m_fShakeAmp *= m_fShakeDecay;
        }
        // Normalising drops the old length so that the decayed amplitude sets the new one: 4 with
        // a decay of 0.5 becomes 2, then 1.
        Vec4Normalize3(&v, v);
        Vec4Scale3(&v, v, m_fShakeAmp);
    }
    m_fShakeTime -= GetElapsedFrames();
    m_vShakeOffset = v;
    ++m_nShakeCount;
}

void AdvZoomLayer::Draw()
{
    if (m_bZooming == 0) {
        return;
    }
    // Captured before the black rectangle is drawn, which would otherwise cover the image.
    m_ZoomTex.CaptureScreen(0);
    if (m_fZoom < 1.0f) {
        // An opaque black screen behind the shrunken image.
        Set2DRenderState(1);
        const RectQuad black = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        DrawRect(&black, 0.0f);
    }
    Set2DRenderState(0);
    SetStageTexture(0, m_ZoomTex.GetEntry(0));
    // Half of the growth goes to each side: zoom 1.5 gives c 0.25 and a quad from -0.25 to 1.25,
    // zoom 0.5 a quad from 0.25 to 0.75.
    const f32 c = (m_fZoom - 1.0f) * 0.5f;
    const SpriteQuad quad = {-c, -c, 1.0f, m_fZoom, m_fZoom, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    DrawSprite(&quad, 0.0f);
}
