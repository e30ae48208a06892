// AdvZoomLayer: the shake and the zoom of a story scene.
//
// Shake: an offset vector that the background widgets and the characters
// add to their positions while it runs. It swings along one axis (kind 0
// vertical, 1 horizontal, 2 diagonal with random signs), reversing every
// `period` frames, with an optional decay of the amplitude at each reversal.
//
// Zoom: the finished scene image is captured into "ZoomTex", a render target
// of the screen size, and drawn back scaled about the screen centre. ZoomTo
// runs to a factor and holds it (still drawing); ZoomReset runs back to 1.0
// and stops drawing at its end. A factor below 1 draws an opaque black
// screen behind the shrunken image.
//
//   layer.Init();                     // with the scene object
//   layer.Update();                   // once a frame: StepZoom, StepShake
//   layer.Draw();                     // after the characters
//   layer.Release();                  // when the scene ends
//
// Timers count 60-per-second frames advanced by GetElapsedFrames.
#pragma once

#include "base/types.h"
#include "graphics/ctexture.h"
#include "system/vector.h"

enum : s32 {
    ADV_SHAKE_VERTICAL = 0,
    ADV_SHAKE_HORIZONTAL = 1,
    ADV_SHAKE_DIAGONAL = 2,
};

enum : s32 {
    ADV_ZOOM_IDLE = 0,
    ADV_ZOOM_TO_TARGET = 1,
    ADV_ZOOM_HOLD = 2,
    ADV_ZOOM_RETURN = 3,
};

// The values a scene's shake request uses.
constexpr f32 ADV_SHAKE_AMPLITUDE = 4.0f;
constexpr s32 ADV_SHAKE_PERIOD = 2;

class AdvZoomLayer {
public:
    AdvZoomLayer();
    ~AdvZoomLayer() = default;
    AdvZoomLayer(const AdvZoomLayer&) = delete;
    AdvZoomLayer& operator=(const AdvZoomLayer&) = delete;

    // The starting values and the "ZoomTex" target of the current screen
    // size (a target made by an earlier Init is released first).
    void Init();
    void Release();
    void Update();

    void ZoomTo(f32 fFactor, f32 fFrames);
    void ZoomReset(f32 fFrames);
    void StartShake(s32 iKind, f32 fAmplitude, f32 fFrames, s32 iPeriod, f32 fDecay);
    void StepZoom();
    void StepShake();

    bool IsShaking() const { return m_bShaking != 0; }
    bool IsZooming() const { return m_bZooming != 0; }
    f32 GetZoom() const { return m_fZoom; }
    void GetShakeOffset(Vector4* pOut) const { *pOut = m_vShakeOffset; }
    const Vector4& GetShakeOffsetRef() const { return m_vShakeOffset; }
    void SetShakeOffset(const Vector4& v) { m_vShakeOffset = v; }

    // Draws the zoomed scene image while zooming.
    void Draw();

    s32 GetShakeKind() const { return m_nShakeKind; }
    f32 GetShakeTime() const { return m_fShakeTime; }
    f32 GetShakeAmp() const { return m_fShakeAmp; }
    s32 GetShakeCount() const { return m_nShakeCount; }
    f32 GetZoomTarget() const { return m_fZoomTarget; }
    f32 GetZoomFrom() const { return m_fZoomFrom; }
    s32 GetZoomMode() const { return m_nZoomMode; }
    const CTexture& GetZoomTexture() const { return m_ZoomTex; }

private:
    void StartZoom(f32 fTarget, f32 fFrames, s32 iMode);

    s32 m_nShakeKind = 0;
    f32 m_fShakeTime = 0.0f;
    f32 m_fShakeAmp = 0.0f;
    f32 m_fShakeDecay = 0.0f;
    s32 m_nShakeCount = 0;
    s32 m_nShakePeriod = 0;
    f32 m_fZoomTarget = 1.0f;
    f32 m_fZoom = 1.0f;
    f32 m_fZoomFrom = 1.0f;
    f32 m_fZoomTime = 0.0f;
    f32 m_fZoomFrames = 0.0f;
    s32 m_nZoomMode = ADV_ZOOM_IDLE;
    u8 m_bShaking = 0;
    u8 m_bZooming = 0;
    Vector4 m_vShakeOffset;  // zero after construction; w is 1 once a shake ran
    CTexture m_ZoomTex;
};
