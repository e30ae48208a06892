#include "graphics/cblur.h"

#include <cmath>

#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "system/shared_state.h"

namespace {

CBlur g_Blur;

constexpr f32 BLUR_PI = 3.1415927f;
constexpr s32 CULL_INDEX_CW = 1;
constexpr s32 CULL_INDEX_CCW = 2;

}  // namespace

CBlur& GetBlur() { return g_Blur; }

void CBlur::ZeroFields()
{
    m_bActive = 0;
    m_bCaptured = 0;
    m_bRecapture = 0;
    m_fAlpha = 0.0f;
    m_fAlphaStep = 0.0f;
    m_fBaseScale = 0.0f;
    m_fStrength = 0.0f;
    m_fDuration = 0.0f;
    m_fElapsed = 0.0f;
    m_iPasses = 0;
    for (f32& f : m_afColor) f = 0.0f;
}

void CBlur::Init()
{
    ZeroFields();
    // A second Init without a Release must not leave the old target behind.
    m_Texture.Release();
    m_Texture.Init();
    m_Texture.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "BlurTex", 1, 0, 1);
}

void CBlur::Release()
{
    m_Texture.Release();
    ZeroFields();
}

void CBlur::SetColor(const f32* pColor)
{
    for (s32 i = 0; i < 4; ++i) {
        m_afColor[i] = pColor != nullptr ? pColor[i] : 1.0f;
    }
}

bool CBlur::Start(f32 fDuration, f32 fStrength, f32 fStartAlpha, f32 fBaseScale, s32 iPasses, u8 bRecapture)
{
    if (m_bActive) {
        return false;
    }
    m_fAlpha = fStartAlpha;
    m_fAlphaStep = fStartAlpha / fDuration;
    m_fBaseScale = fBaseScale;
    m_fStrength = fStrength;
    m_bCaptured = 0;
    m_bRecapture = bRecapture;
    m_bActive = 1;
    m_fElapsed = 0.0f;
    m_iPasses = iPasses > 0 ? iPasses : 1;
    SetDuration(fDuration);
    return true;
}

void CBlur::SetDuration(f32 fDuration) { m_fDuration = fDuration < 0.0f ? 1.0f : fDuration; }

void CBlur::Update(f32 fDt)
{
    if (!m_bActive) {
        return;
    }
    m_fAlpha -= m_fAlphaStep;
    m_fElapsed += fDt;
    // A step that cannot lower the opacity (0, negative or not a number from
    // a duration or start alpha of 0 or less) would keep the blur on for
    // good and refuse every later start: such a blur ends here.
    if (!(m_fAlpha >= 0.0f) || !(m_fAlphaStep > 0.0f)) {
        m_bActive = 0;
    }
}

f32 CBlur::GetCopyScale(s32 i) const
{
    // A duration of 0 has no time to spread over.
    const f32 fT = m_fDuration > 0.0f ? m_fElapsed / m_fDuration : 0.0f;
    const f32 fSpread = m_fStrength * std::sin(BLUR_PI * fT);
    const s32 iPasses = m_iPasses > 0 ? m_iPasses : 1;
    return m_fBaseScale + f32(i) * fSpread / f32(iPasses);
}

void CBlur::Draw()
{
    if (!m_bActive) {
        return;
    }
    if (!m_bCaptured || m_bRecapture) {
        m_Texture.CaptureScreen(0);
        m_bCaptured = 1;
    }
    Matrix44 mIdentity;
    mIdentity.InitIdentity();
    SetPrimView(mIdentity);
    SetPrimProjection(mIdentity);
    const u32 uSavedMode = GetRenderMode();
    SetRenderMode(RENDER_MODE_ALPHA);
    SetCullMode(CULL_INDEX_CCW);
    SetPrimVertexType(PRIM_VERTEX_TEX);
    SetPrimKind(PRIM_KIND_STRIP);
    DisableAlphaTest();
    const f32 fR = m_afColor[0], fG = m_afColor[1], fB = m_afColor[2], fA = m_fAlpha;
    // Clip-space corners: the quad covers the screen at scale 1.
    const PrimVertexTex aVertices[4] = {
        {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, fR, fG, fB, fA},
        {1.0f, -1.0f, 0.0f, 1.0f, 1.0f, fR, fG, fB, fA},
        {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, fR, fG, fB, fA},
        {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, fR, fG, fB, fA},
    };
    for (s32 i = 0; i < m_iPasses; ++i) {
        Matrix44 mWorld;
        Mat44ScalingUniform(&mWorld, GetCopyScale(i));
        SetPrimWorld(mWorld);
        SetTextureOfSet(m_Texture.GetEntries(), m_Texture.GetCount(), 0, 0);
        DrawPrim(aVertices, 4);
    }
    SetRenderMode(uSavedMode);
    SetCullMode(CULL_INDEX_CW);
}
