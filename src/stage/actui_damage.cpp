/*
 * Shows damage numbers that rise over characters, and runs the two-choice continue prompt. A hit
 * is queued as a request that also reserves a slot; the next update projects the hit position to
 * the screen, builds the digit quads and starts the slot's clock, and the draw reads the slots as
 * they stand. One lock is held through the whole update and the whole draw. A clear is a flag that
 * the next update acts on, so the slots stay as they are until then.
 */
#include "stage/actui_damage.h"

#include "graphics/ctexture.h"
#include "graphics/model_draw_values.h"
#include "graphics/quad_verts.h"
#include "graphics/render_state.h"
#include "sound/bgm.h"
#include "stage/actui_draw.h"
#include "system/cvsync.h"
#include "system/geometry.h"
#include "system/matrix.h"
#include "system/pad_input.h"
#include "system/random_gen.h"
#include "system/shared_state.h"
#include "ui/mouse_rect.h"

namespace ActUiCtrl {

namespace {

// Render-state indexes (device comparison and cull codes less one).
constexpr s32 kCmpAlways = 7;
constexpr s32 kCullNone = 0;

struct Key1 {
    f32 fTime;
    f32 fValue;
};
struct Key2 {
    f32 fTime;
    f32 fX, fY;
};

// Virtual pixels of the 960 x 544 screen: the number rests until 12.5, then climbs 25 by 20.
// Negative y is up. Key times must rise strictly, as the lookups divide by the gap between
// neighbours.
constexpr Key2 kOffsetKeys[] = {{0.0f, 0.0f, 0.0f}, {12.5f, 0.0f, 0.0f}, {20.0f, 0.0f, -25.0f}};
constexpr Key2 kScaleKeys[] = {{0.0f, 1.0f, 1.8f},   {1.0f, 0.93f, 1.4f}, {2.0f, 0.9f, 1.2f},
                               {4.0f, 0.88f, 1.0f},  {6.0f, 0.86f, 0.9f}, {10.0f, 0.85f, 0.85f}};
constexpr Key1 kAlphaKeys[] = {{0.0f, 1.0f}, {5.0f, 1.0f}, {15.0f, 1.0f}, {20.0f, 0.0f}};
// Must match the end of the longest tables: a slot is freed once its clock passes this, when alpha
// has already reached 0.
constexpr f32 kLastKey = 20.0f;

template <class K, s32 N>
void Lookup2(const K (&keys)[N], f32 t, f32* pX, f32* pY)
{
    if (t <= keys[0].fTime) {
        *pX = keys[0].fX;
        *pY = keys[0].fY;
        return;
    }
    for (s32 i = 0; i + 1 < N; ++i) {
        if (t < keys[i + 1].fTime) {
            const f32 u = (t - keys[i].fTime) / (keys[i + 1].fTime - keys[i].fTime);
            *pX = keys[i].fX + (keys[i + 1].fX - keys[i].fX) * u;
            *pY = keys[i].fY + (keys[i + 1].fY - keys[i].fY) * u;
            return;
        }
    }
    *pX = keys[N - 1].fX;
    *pY = keys[N - 1].fY;
}

f32 Lookup1(f32 t)
{
    constexpr s32 N = s32(sizeof(kAlphaKeys) / sizeof(kAlphaKeys[0]));
    if (t <= kAlphaKeys[0].fTime) {
        return kAlphaKeys[0].fValue;
    }
    for (s32 i = 0; i + 1 < N; ++i) {
        if (t < kAlphaKeys[i + 1].fTime) {
            const f32 u = (t - kAlphaKeys[i].fTime) / (kAlphaKeys[i + 1].fTime - kAlphaKeys[i].fTime);
            return kAlphaKeys[i].fValue + (kAlphaKeys[i + 1].fValue - kAlphaKeys[i].fValue) * u;
        }
    }
    return kAlphaKeys[N - 1].fValue;
}

}  // namespace

CDamageNumbers& GetDamageNumbers()
{
    static CDamageNumbers s_numbers;
    return s_numbers;
}

s32 AddDamageNumber(const Vector4& position, s32 iValue, u32 uKind, const void* pCharacter)
{
    return GetDamageNumbers().Add(position, iValue, uKind, pCharacter);
}

void ClearDamageNumbers() { GetDamageNumbers().ClearAll(); }

// Fills five places from the right, then copies from the first non-zero one: 1203 gives 0 1 2 0 3
// and returns 4. A negative value counts as 0 and returns no digits. The output needs room for
// DAMAGE_DIGITS entries.
s32 SplitDamageDigits(s32 iValue, s32* paiDigits)
{
    s32 v = iValue < 0 ? 0 : (iValue > DAMAGE_VALUE_MAX ? DAMAGE_VALUE_MAX : iValue);
    s32 aiAll[DAMAGE_DIGITS];
    for (s32 i = DAMAGE_DIGITS - 1; i >= 0; --i) {
        aiAll[i] = v % 10;
        v /= 10;
    }
    s32 iFirst = 0;
    while (iFirst < DAMAGE_DIGITS && aiAll[iFirst] == 0) {
        ++iFirst;
    }
    s32 n = 0;
    for (s32 i = iFirst; i < DAMAGE_DIGITS; ++i) {
        paiDigits[n++] = aiAll[i];
    }
    return n;
}

// Drops the texture as well, so SetTexture has to follow this call.
void CDamageNumbers::Init()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (Slot& s : m_aSlot) {
        s = Slot{};
    }
    for (Request& r : m_aRequest) {
        r = Request{};
    }
    m_nRequests = 0;
    m_bClearAll = 0;
    m_pTexture = nullptr;
}

// A null owner is compared like any other, so two hits without an owner share one number.
s32 CDamageNumbers::Add(const Vector4& position, s32 iValue, u32 uKind, const void* pOwner)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (s32 i = 0; i < m_nRequests; ++i) {
        Request& r = m_aRequest[i];
        if (r.pOwner == pOwner) {
            r.iValue = iValue;
            r.uKind = uKind;
            r.vPosition = position;
            return 0;
        }
    }
    if (m_nRequests >= DAMAGE_MAX) {
        return -1;
    }
    s32 iSlot = -1;
    // A number still showing for this owner is taken over, so a new hit restarts it instead of
    // stacking a second one.
    for (s32 i = 0; i < DAMAGE_MAX; ++i) {
        if (m_aSlot[i].bActive && m_aSlot[i].pOwner == pOwner) {
            iSlot = i;
            break;
        }
    }
    if (iSlot < 0) {
        for (s32 i = 0; i < DAMAGE_MAX; ++i) {
            if (!m_aSlot[i].bActive) {
                iSlot = i;
                break;
            }
        }
    }
    if (iSlot < 0) {
        return -1;
    }
    m_aRequest[m_nRequests++] = Request{iSlot, position, iValue, uKind, pOwner};
    // Reserved at once, before the update starts it; otherwise the next owner in the same frame
    // would pick the same slot.
    m_aSlot[iSlot].bActive = 1;
    m_aSlot[iSlot].pOwner = pOwner;
    return 0;
}

s32 CDamageNumbers::CountActive()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    s32 n = 0;
    for (const Slot& s : m_aSlot) {
        n += s.bActive ? 1 : 0;
    }
    return n;
}

// Lays the digits out around x 0 in virtual pixels. Cells are 64 texels wide except the digit 1,
// which is cut to 40 from x 76. For 210 the widths are 64 + 40 + 64 = 168, so the pen starts at
// -84. Needs nDigits and uKind set first.
void CDamageNumbers::BuildQuads(Slot* pSlot, const s32* paiDigits)
{
    f32 fTexW = 1.0f;
    f32 fTexH = 1.0f;
    if (m_pTexture != nullptr && m_pTexture->GetEntry(0) != nullptr) {
        fTexW = f32(m_pTexture->GetEntry(0)->GetWidth());
        fTexH = f32(m_pTexture->GetEntry(0)->GetHeight());
        fTexW = fTexW > 0.0f ? fTexW : 1.0f;
        fTexH = fTexH > 0.0f ? fTexH : 1.0f;
    }
    f32 fWidth = 0.0f;
    for (s32 i = 0; i < pSlot->nDigits; ++i) {
        fWidth += paiDigits[i] == 1 ? 40.0f : 64.0f;
    }
    const f32 fRow = pSlot->uKind == 1 ? 64.0f : 0.0f;
    f32 fPen = -fWidth / 2.0f;
    for (s32 i = 0; i < pSlot->nDigits; ++i) {
        const s32 d = paiDigits[i];
        const f32 fTx = d == 1 ? 76.0f : 64.0f * f32(d);
        const f32 w = d == 1 ? 40.0f : 64.0f;
        const f32 x0 = fPen * DAMAGE_TEXEL_PIXELS;
        const f32 x1 = (fPen + w) * DAMAGE_TEXEL_PIXELS;
        const f32 y0 = -32.0f * DAMAGE_TEXEL_PIXELS;
        const f32 y1 = 32.0f * DAMAGE_TEXEL_PIXELS;
        const f32 u0 = fTx / fTexW;
        const f32 u1 = (fTx + w) / fTexW;
        const f32 v0 = fRow / fTexH;
        const f32 v1 = (fRow + 64.0f) / fTexH;
        // Four corners a digit: top left, top right, bottom left, bottom right. Draw flips y, so
        // y0 is the upper edge.
        PrimVertexTex* q = &pSlot->aQuads[i * 4];
        q[0] = {x0, y0, 0.0f, u0, v0, 1.0f, 1.0f, 1.0f, 1.0f};
        q[1] = {x1, y0, 0.0f, u1, v0, 1.0f, 1.0f, 1.0f, 1.0f};
        q[2] = {x0, y1, 0.0f, u0, v1, 1.0f, 1.0f, 1.0f, 1.0f};
        q[3] = {x1, y1, 0.0f, u1, v1, 1.0f, 1.0f, 1.0f, 1.0f};
        fPen += w;
    }
}

// Projects the hit once; the number then stays around that screen spot even if the character or
// the camera moves.
void CDamageNumbers::StartSlot(const Request& request, const Matrix44& view, const Matrix44& projection)
{
    if (request.iSlot < 0 || request.iSlot >= DAMAGE_MAX) {
        return;
    }
    Slot& s = m_aSlot[request.iSlot];
    s32 aiDigits[DAMAGE_DIGITS];
    // A negative value passes here but yields no digits, so the slot runs its time without being
    // drawn.
    s.iValue = request.iValue > DAMAGE_VALUE_MAX ? DAMAGE_VALUE_MAX : request.iValue;
    s.nDigits = SplitDamageDigits(s.iValue, aiDigits);
    // Drops the alive flag in bit 8: 0x101 becomes kind 1.
    s.uKind = u8(request.uKind & 0xFF);
    s.pOwner = request.pOwner;
    Matrix44 world;
    MakeTranslationMatrix(&world, request.vPosition);
    Vector4 screen;
    WorldToScreen(&screen, world, view, projection);
    const f32 fW = f32(GetScreenWidth());
    const f32 fH = f32(GetScreenHeight());
    // Off screen or outside the depth range, the reserved slot is given back. Written as a negated
    // whole so that a NaN coordinate fails too.
    if (!(screen.x > 0.0f && screen.y > 0.0f && screen.x <= fW && screen.y <= fH && screen.z > 0.0f &&
          screen.z < 1.0f)) {
        s.bActive = 0;
        s.pOwner = nullptr;
        return;
    }
    RandomGen& rnd = GetRandomGen();
    s.fX = screen.x + rnd.GetFloatRange(-25.0f, 25.0f);
    s.fY = screen.y + rnd.GetFloatRange(-25.0f, 25.0f);
    s.bActive = 1;
    s.fTime = 0.0f;
    s.fOffsetX = s.fOffsetY = 0.0f;
    s.fScaleX = s.fScaleY = 1.0f;
    s.fAlpha = 1.0f;
    BuildQuads(&s, aiDigits);
}

void CDamageNumbers::Update(const Matrix44& view, const Matrix44& projection)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A clear wins over the requests queued before this update, including those added after
    // ClearAll was called.
    if (m_bClearAll) {
        for (Slot& s : m_aSlot) {
            s = Slot{};
        }
        m_nRequests = 0;
        m_bClearAll = 0;
        return;
    }
    for (s32 i = 0; i < m_nRequests; ++i) {
        StartSlot(m_aRequest[i], view, projection);
    }
    m_nRequests = 0;
    const f32 fStep = GetScaledFrameStep();
    for (Slot& s : m_aSlot) {
        if (!s.bActive) {
            continue;
        }
        // A slot started just above is advanced in the same pass, so its first drawn time is one
        // step, not 0.
        s.fTime += fStep;
        Lookup2(kOffsetKeys, s.fTime, &s.fOffsetX, &s.fOffsetY);
        Lookup2(kScaleKeys, s.fTime, &s.fScaleX, &s.fScaleY);
        s.fAlpha = Lookup1(s.fTime);
        if (s.fTime > kLastKey) {
            s.bActive = 0;
            s.pOwner = nullptr;
        }
    }
}

void CDamageNumbers::Draw()
{
    // Hits may add requests (and mark slots) while the previous frame draws.
    std::lock_guard<std::mutex> lock(m_Lock);
    const f32 fW = f32(GetScreenWidth());
    const f32 fH = f32(GetScreenHeight());
    Matrix44 identity;
    identity.InitIdentity();
    SetPrimVertexType(PRIM_VERTEX_TEX);
    SetPrimKind(PRIM_KIND_QUADS);
    SetPrimView(identity);
    SetPrimProjection(identity);
    SetCullMode(kCullNone);
    SetZFunc(kCmpAlways);
    SetZWrite(0);
    DisableAlphaTest();
    BindTextureToStage(m_pTexture, 0, 0);
    for (const Slot& s : m_aSlot) {
        if (!s.bActive || s.nDigits <= 0) {
            continue;
        }
        // Virtual pixels scaled to the back buffer, then to device coordinates.
        const f32 fSx = s.fScaleX * (fW / 960.0f) * 2.0f / fW;
        // Negative to turn the quads' downward y into the device's upward y. The back-buffer size
        // cancels out of both scales: at scale 1 one virtual pixel is 1/480 wide and 1/272 high in
        // device units.
        const f32 fSy = -s.fScaleY * (fH / 544.0f) * 2.0f / fH;
        const f32 fPx = s.fX + s.fOffsetX * (fW / 960.0f);
        const f32 fPy = s.fY + s.fOffsetY * (fH / 544.0f);
        Matrix44 world;
        Mat44Scaling(&world, Vector4(fSx, fSy, 1.0f, 1.0f));
        Vector4* pRow = world.GetRowPtr(3);
        pRow->x = fPx * 2.0f / fW - 1.0f;
        pRow->y = 1.0f - fPy * 2.0f / fH;
        SetPrimWorld(world);
        SetModelColor(Vector4(1.0f, 1.0f, 1.0f, s.fAlpha));
        DrawPrim(s.aQuads, s.nDigits * 4);
    }
    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
}

// ---- continue prompt

CContinuePrompt& GetContinuePrompt()
{
    static CContinuePrompt s_prompt;
    return s_prompt;
}

// The texture is kept; answer 0 stands for undecided.
void CContinuePrompt::Reset()
{
    m_bDecided = 0;
    m_iCursor = 0;
    m_iAnswer = 0;
    m_fPulse = 1.0f;
    m_fPulseStep = 0.01f;
}

void CContinuePrompt::Move(s32 iCursor)
{
    m_iCursor = iCursor;
    m_fPulse = 1.0f;
    m_fPulseStep = 0.01f;
    PlaySeCursor(nullptr, 0);
}

// The mouse outranks the pad: buttons are read when neither hover nor click hits a choice. Answer
// 1 is the first rectangle and 2 the second; once decided, no input changes it until Reset.
void CContinuePrompt::Update()
{
    static const char* const kRects[2] = {"continue_yes", "continue_no"};
    constexpr s32 kContinueGroup = 12;
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iHover = rects.HitHover(kContinueGroup, kRects, 2, nullptr);
    const s32 iClick = rects.HitClick(kContinueGroup, kRects, 2, nullptr);
    if (!m_bDecided) {
        if (iHover < 0 && iClick < 0) {
            if ((GetButtonTrigger() & PAD_DECIDE) != 0) {
                PlaySeDecide(nullptr, 0);
                m_bDecided = 1;
                m_iAnswer = m_iCursor == 0 ? 1 : 2;
            } else if ((GetButtonRepeat() & PAD_RIGHT) != 0) {
                Move((m_iCursor + 1) & 1);
            } else if ((GetButtonRepeat() & PAD_LEFT) != 0) {
                Move((m_iCursor + 1) & 1);
            }
        } else {
            if ((iHover == 0 || iHover == 1) && iHover != m_iCursor) {
                Move(iHover);
            }
            if (iClick == 0 || iClick == 1) {
                PlaySeDecide(nullptr, 0);
                m_bDecided = 1;
                m_iAnswer = iClick + 1;
            }
        }
    }
    // Outside the decided check, so the pulse goes on after the answer. It swings between about
    // 0.95 and 1.1 in steps of 0.01.
    m_fPulse += m_fPulseStep;
    if (m_fPulse >= 1.1f) {
        m_fPulseStep = -0.01f;
    } else if (m_fPulse <= 0.95f) {
        m_fPulseStep = 0.01f;
    }
}

// The caption uses the texture's upper part, down to v 0.515625, and the choices share the strip
// below. The pulse scales the half sizes, so the chosen item swells about its centre.
void CContinuePrompt::Draw()
{
    const Vector4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
    const Vector4 kGrey(0.6f, 0.6f, 0.6f, 1.0f);
    DrawTexQuadCentred(m_pTexture, {477.0f, 71.0f, 256.0f, 33.0f}, {0.0f, 0.0f, 1.0f, 0.515625f}, kWhite);
    const QuadRect kUv[2] = {{0.0f, 0.515625f, 0.458984f, 1.0f}, {0.458984f, 0.515625f, 0.917969f, 1.0f}};
    const f32 kX[2] = {345.0f, 614.0f};
    for (s32 i = 0; i < 2; ++i) {
        const bool bOn = i == m_iCursor;
        const f32 s = bOn ? m_fPulse : 1.0f;
        DrawTexQuadCentred(m_pTexture, {kX[i], 146.0f, 118.0f * s, 31.0f * s}, kUv[i], bOn ? kWhite : kGrey);
    }
}

}  // namespace ActUiCtrl
