/*
 * Moves a coloured quad through clip space by a fixed step per update and draws it over the
 * screen. Update ends a motion by snapping the offsets and clearing the kind, while Draw looks
 * only at the phase, offsets and colour, so a closed wipe stays drawn although its kind is none.
 */
#include "graphics/cwipe.h"

#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "graphics/screen_fade.h"

namespace {

CWipe g_Wipe;

constexpr s32 CWIPE_CULL_INDEX_CW = 1;
constexpr s32 CWIPE_CULL_INDEX_CCW = 2;

// Direction of motion of each kind on x and y (-1, 0 or 1).
struct WipeMotion {
    s32 iX, iY;
};
constexpr WipeMotion MOTIONS[WIPE_KIND_COUNT] = {
    {1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1},
};

// Whether an offset moving in direction iDir has reached fTarget.
bool Reached(f32 fOffset, s32 iDir, f32 fTarget)
{
    // An axis without motion counts as arrived, so it never holds up the other.
    return iDir == 0 || (iDir > 0 ? fOffset >= fTarget : fOffset <= fTarget);
}

}  // namespace

CWipe& GetWipe() { return g_Wipe; }

void CWipe::Init()
{
    // A default object has kind 0 and phase 0, which count as a closing wipe, so Init must run
    // before the first Update or Draw.
    m_iKind = WIPE_KIND_NONE;
    m_iPhase = WIPE_IDLE;
    m_uColor = 0xFFFFFFFFu;
}

void CWipe::Update(f32 /*fDt*/)
{
    if (m_iKind < 0 || m_iKind >= WIPE_KIND_COUNT) {
        return;
    }
    const WipeMotion& m = MOTIONS[m_iKind];
    m_fOffsetX += f32(m.iX) * m_fSpeed;
    m_fOffsetY += f32(m.iY) * m_fSpeed;
    if (m_iPhase != WIPE_CLOSING && m_iPhase != WIPE_OPENING) {
        return;
    }
    // Closing ends on the screen; opening ends off it, 2 units on in the direction of motion.
    const bool bClosing = m_iPhase == WIPE_CLOSING;
    const f32 fTargetX = bClosing ? 0.0f : 2.0f * f32(m.iX);
    const f32 fTargetY = bClosing ? 0.0f : 2.0f * f32(m.iY);
    if (!Reached(m_fOffsetX, m.iX, fTargetX) || !Reached(m_fOffsetY, m.iY, fTargetY)) {
        return;
    }
    // Removes an overshoot: from -2 at speed 0.3 the seventh step reaches about 0.1, which becomes
    // 0. An axis without motion keeps its offset.
    if (m.iX != 0) {
        m_fOffsetX = fTargetX;
    }
    if (m.iY != 0) {
        m_fOffsetY = fTargetY;
    }
    m_iPhase = bClosing ? WIPE_CLOSED : WIPE_IDLE;
    m_iKind = WIPE_KIND_NONE;
}

void CWipe::Draw()
{
    if (m_iPhase == WIPE_IDLE) {
        return;
    }
    Matrix44 mIdentity;
    mIdentity.InitIdentity();
    SetPrimWorld(mIdentity);
    SetPrimView(mIdentity);
    SetPrimProjection(mIdentity);
    SetCullMode(CWIPE_CULL_INDEX_CCW);
    SetPrimVertexType(PRIM_VERTEX_COLOR);
    SetPrimKind(PRIM_KIND_STRIP);
    DisableAlphaTest();
    const f32 fR = PackedColorByte(m_uColor, 24), fG = PackedColorByte(m_uColor, 16), fB = PackedColorByte(m_uColor, 8),
              fA = PackedColorByte(m_uColor, 0);
    const f32 fX = m_fOffsetX, fY = m_fOffsetY;
    // With identity matrices these are clip-space corners, from -1 to 1 at offsets 0. The first
    // triangle winds clockwise, so it survives the CCW culling set above.
    const PrimVertexColor aVertices[4] = {
        {fX - 1.0f, fY - 1.0f, 0.0f, fR, fG, fB, fA},
        {fX - 1.0f, fY + 1.0f, 0.0f, fR, fG, fB, fA},
        {fX + 1.0f, fY - 1.0f, 0.0f, fR, fG, fB, fA},
        {fX + 1.0f, fY + 1.0f, 0.0f, fR, fG, fB, fA},
    };
    DrawPrim(aVertices, 4);
    SetCullMode(CWIPE_CULL_INDEX_CW);
}
