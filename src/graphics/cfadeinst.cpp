/*
 * Runs one object's colour fade: the four public starts hand a direction and a grey level to
 * Start, Update moves state and alpha on, and Draw shows the result. Init must come first, because
 * a new instance is disabled and Start does not enable it.
 */
#include "graphics/cfadeinst.h"

CFadeInst::~CFadeInst()
{
    m_iState = 0;
    m_fRed = m_fGreen = m_fBlue = 0.0f;
    m_fDuration = m_fAlpha = m_fAlphaScale = 0.0f;
    m_bEnabled = 0;
    m_iHold = 0;
}

void CFadeInst::Init()
{
    m_iState = FADE_IDLE;
    m_fDuration = 0.0f;
    m_fAlpha = 0.0f;
    m_fAlphaScale = 1.0f;
    m_bEnabled = 1;
}

bool CFadeInst::Start(s32 iState, f32 fDuration, f32 fLevel, f32 fScale)
{
    // Only the direction is compared, so asking for a white fade-out during a black one keeps the
    // running colour, duration and scale.
    if (m_iState == iState) {
        return true;
    }
    if (fDuration > 0.0f) {
        m_iState = iState;
        m_fAlpha = iState == FADE_OUT ? 0.0f : 1.0f;
    } else {
        m_iState = FADE_IDLE;
        m_fAlpha = iState == FADE_OUT ? 1.0f : 0.0f;
    }
    m_fDuration = fDuration;
    m_fAlphaScale = fScale;
    m_fRed = m_fGreen = m_fBlue = fLevel;
    m_iHold = 0;
    return true;
}

bool CFadeInst::FadeOutBlack(f32 fDuration, f32 fScale) { return Start(FADE_OUT, fDuration, 0.0f, fScale); }
bool CFadeInst::FadeOutWhite(f32 fDuration, f32 fScale) { return Start(FADE_OUT, fDuration, 1.0f, fScale); }
bool CFadeInst::FadeInBlack(f32 fDuration, f32 fScale) { return Start(FADE_IN, fDuration, 0.0f, fScale); }
bool CFadeInst::FadeInWhite(f32 fDuration, f32 fScale) { return Start(FADE_IN, fDuration, 1.0f, fScale); }

void CFadeInst::Update(f32 fDt)
{
    if (m_bEnabled) {
        StepFadeAlpha(&m_iState, &m_fAlpha, m_fDuration, fDt);
    }
}

void CFadeInst::Draw()
{
    // A hold stops the drawing only; Update still moves the alpha.
    if (!m_bEnabled || m_fAlpha == 0.0f || m_iHold != 0) {
        return;
    }
    DrawFadeRect(m_fRed, m_fGreen, m_fBlue, m_fAlpha * m_fAlphaScale);
}
