// The 2-D sets, the free quad and the small helpers (see ui_sets.h).
#include "ui/ui_sets.h"

#include "data/fname_registry.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "graphics/render_state.h"
#include "graphics/texture_entry.h"
#include "system/shared_state.h"

namespace {

// SetVirtualScreen divides by this size, and the default reciprocals in ui_sets.h spell out the
// same 960 and 544, so a change has to be made in both places.
constexpr f32 kScreenWidth = 960.0f;
constexpr f32 kScreenHeight = 544.0f;
constexpr s32 kUiSetsBufferAlignment = 16;

bool ValidIndex(s32 i, s32 n)
{
    return i >= 0 && i < n;
}

// With a null or empty set no bind is made and stage 0 keeps what it had; the DrawRect callers
// issue their sprite either way.
void BindEntry0(const CTexture* pSet)
{
    if (pSet != nullptr && pSet->GetCount() > 0) {
        SetTextureOfSet(pSet->GetEntries(), pSet->GetCount(), 0, 0);
    }
}

// A size of 0 or less gives 1, so nothing divides by zero and coordinates pass through unscaled.
f32 Reciprocal(s32 i)
{
    return i > 0 ? 1.0f / f32(i) : 1.0f;
}

}  // namespace

// ---- UiTexScale

void UiTexScale::SetTexSize(s32 iW, s32 iH)
{
    // The sizes are stored as passed, even 0 or negative; just the reciprocals fall back to 1.
    iWidth = iW;
    iHeight = iH;
    fInvWidth = Reciprocal(iW);
    fInvHeight = Reciprocal(iH);
}

// Turns two corners into an origin and a size in screen fractions: (480, 272) to (960, 544)
// becomes x 0.5, y 0.5, width 0.5, height 0.5. Texture coordinates and colour are left alone,
// which SetRectPos relies on.
void UiTexScale::FillRectPos(SpriteQuad* pRect, f32 fX0, f32 fY0, f32 fX1, f32 fY1) const
{
    pRect->fX = fX0 * fInvScreenWidth;
    pRect->fY = fY0 * fInvScreenHeight;
    pRect->fDepth = 1.0f;
    pRect->fWidth = (fX1 - fX0) * fInvScreenWidth;
    pRect->fHeight = (fY1 - fY0) * fInvScreenHeight;
}

// The texel fractions are worked out here, so the texture size must be set first; a later
// SetTexSize does not rescale filled rectangles. With a width of 256, texels 64 to 128 become U
// 0.25 to 0.5.
void UiTexScale::FillRect(SpriteQuad* pRect, f32 fX0, f32 fY0, f32 fX1, f32 fY1, f32 fTx0, f32 fTy0, f32 fTx1,
                          f32 fTy1) const
{
    FillRectPos(pRect, fX0, fY0, fX1, fY1);
    pRect->fLeftU = fTx0 * fInvWidth;
    pRect->fRightU = fTx1 * fInvWidth;
    pRect->fTopV = fTy0 * fInvHeight;
    pRect->fBottomV = fTy1 * fInvHeight;
    // This overwrites an earlier SetRectColor, so the colour has to be set after the rectangle.
    pRect->fRed = pRect->fGreen = pRect->fBlue = pRect->fAlpha = 1.0f;
}

// ---- CGame2DUi_Gxt

CGame2DUi_Gxt::CGame2DUi_Gxt()
{
    ClearRects();
}

CGame2DUi_Gxt::~CGame2DUi_Gxt()
{
    Release();
}

void CGame2DUi_Gxt::ClearRects()
{
    for (SpriteQuad& r : m_aRect) {
        r = SpriteQuad{};
    }
}

void CGame2DUi_Gxt::Init(s32 iBytes)
{
    ClearRects();
    // The texture set was built from bytes inside m_Buffer, so it goes before the buffer is freed.
    // This also lets Init be called again on a set in use.
    m_Texture.Release();
    m_Texture.Init();
    m_Heap.Clear();
    if (m_Buffer.IsHeld()) {
        CMemory::MemFree(&m_Buffer);
    }
    m_pData = nullptr;
    m_iSize = 0;
    // A failed allocation is not reported here; the heap stays unbound and Load then returns
    // false.
    if (iBytes > 0 && CMemory::MemAlloc(&m_Buffer, iBytes, MEM_KIND_TEXTURE, kUiSetsBufferAlignment, "CGame2DUi_Gxt")) {
        m_Heap.Init(m_Buffer.m_pData, m_Buffer.m_iSize);
    }
}

void CGame2DUi_Gxt::Release()
{
    m_Texture.Release();
    // The block goes back while the heap is still bound to the buffer; after that the heap is
    // cleared and the buffer freed.
    m_Heap.Free(m_pData);
    m_Heap.Clear();
    if (m_Buffer.IsHeld()) {
        CMemory::MemFree(&m_Buffer);
    }
    m_pData = nullptr;
    m_iSize = 0;
    ClearRects();
}

bool CGame2DUi_Gxt::Load(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3,
                         s32 iOccurrence)
{
    const FnameEntry* pEntry = FindFilePath(pszGroup, pszTag1, pszTag2, pszTag3, iOccurrence);
    // Both refusals come before the heap is touched, so a file loaded earlier stays in place.
    if (pEntry == nullptr || !m_Buffer.IsHeld()) {
        return false;
    }
    // Rebinding the heap drops the previous file's block in one go, and the cleared pointer and
    // size keep MakeTexture idle until the loader fills them in.
    m_Heap.Clear();
    m_Heap.Init(m_Buffer.m_pData, m_Buffer.m_iSize);
    m_pData = nullptr;
    m_iSize = 0;
    // The loader gets the addresses of the heap, pointer and size, so this object must stay alive
    // and in place until the load has ended.
    return QueuePoolLoad(pEntry->szPath, &m_Heap, &m_pData, &m_iSize);
}

void CGame2DUi_Gxt::MakeTexture()
{
    // A set pointer and size are not enough; the loader must also report that it is finished. The
    // size test keeps the cast to size_t below from wrapping a negative value.
    if (m_pData == nullptr || m_iSize <= 0 || !IsLoadFinished()) {
        return;
    }
    m_Texture.Release();
    m_Texture.Init();
    m_Texture.LoadInMemory(m_pData, size_t(m_iSize), "CGame2DUi_Gxt");
}

void CGame2DUi_Gxt::DrawRect(s32 iIndex)
{
    if (!ValidIndex(iIndex, UI_GXT_RECTS)) {
        return;
    }
    BindEntry0(&m_Texture);
    DrawSprite(&m_aRect[iIndex], 0.0f);
}

void CGame2DUi_Gxt::SetRect(s32 iIndex, f32 fX0, f32 fY0, f32 fX1, f32 fY1, f32 fTx0, f32 fTy0, f32 fTx1, f32 fTy1)
{
    if (ValidIndex(iIndex, UI_GXT_RECTS)) {
        m_Scale.FillRect(&m_aRect[iIndex], fX0, fY0, fX1, fY1, fTx0, fTy0, fTx1, fTy1);
    }
}

void CGame2DUi_Gxt::SetRectColor(s32 iIndex, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
{
    if (ValidIndex(iIndex, UI_GXT_RECTS)) {
        SpriteQuad& r = m_aRect[iIndex];
        r.fRed = fRed;
        r.fGreen = fGreen;
        r.fBlue = fBlue;
        r.fAlpha = fAlpha;
    }
}

const SpriteQuad* CGame2DUi_Gxt::GetRect(s32 iIndex) const
{
    return ValidIndex(iIndex, UI_GXT_RECTS) ? &m_aRect[iIndex] : nullptr;
}

// ---- CGame2DUi_Cat

CGame2DUi_Cat::CGame2DUi_Cat()
{
    ClearRects();
}

void CGame2DUi_Cat::ClearRects()
{
    for (SpriteQuad& r : m_aRect) {
        r = SpriteQuad{};
    }
}

// The texture set is borrowed, so it is forgotten and not released. The scale returns to a 1 x 1
// texture, so a size must be given again before texel rectangles are filled.
void CGame2DUi_Cat::ClearAll()
{
    ClearRects();
    m_pTexture = nullptr;
    m_Scale = UiTexScale{};
}

void CGame2DUi_Cat::DrawRect(s32 iIndex, f32 fRotation)
{
    if (!ValidIndex(iIndex, UI_CAT_RECTS)) {
        return;
    }
    BindEntry0(m_pTexture);
    DrawSprite(&m_aRect[iIndex], fRotation);
}

void CGame2DUi_Cat::SetRect(s32 iIndex, f32 fX0, f32 fY0, f32 fX1, f32 fY1, f32 fTx0, f32 fTy0, f32 fTx1, f32 fTy1)
{
    if (ValidIndex(iIndex, UI_CAT_RECTS)) {
        m_Scale.FillRect(&m_aRect[iIndex], fX0, fY0, fX1, fY1, fTx0, fTy0, fTx1, fTy1);
    }
}

void CGame2DUi_Cat::SetRectColor(s32 iIndex, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
{
    if (ValidIndex(iIndex, UI_CAT_RECTS)) {
        SpriteQuad& r = m_aRect[iIndex];
        r.fRed = fRed;
        r.fGreen = fGreen;
        r.fBlue = fBlue;
        r.fAlpha = fAlpha;
    }
}

void CGame2DUi_Cat::SetRectPos(s32 iIndex, f32 fX0, f32 fY0, f32 fX1, f32 fY1)
{
    if (ValidIndex(iIndex, UI_CAT_RECTS)) {
        m_Scale.FillRectPos(&m_aRect[iIndex], fX0, fY0, fX1, fY1);
    }
}

// The size comes from entry 0 because DrawRect binds that entry. A null set unbinds but keeps the
// last texture size.
void CGame2DUi_Cat::SetTextureSet(CTexture* pSet)
{
    BindTexture(pSet);
    if (pSet != nullptr) {
        SetTexSize(pSet->GetWidth(0), pSet->GetHeight(0));
    }
}

const SpriteQuad* CGame2DUi_Cat::GetRect(s32 iIndex) const
{
    return ValidIndex(iIndex, UI_CAT_RECTS) ? &m_aRect[iIndex] : nullptr;
}

// ---- UiQuad

void UiQuad::Reset()
{
    m_pTexture = nullptr;
    for (Vertex2D& v : m_aVertex) {
        v = Vertex2D{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    }
    // Reset scales by the real back buffer, so SetVirtualScreen must follow it when corners are
    // given in 960 x 544 pixels.
    m_fInvScreenWidth = Reciprocal(GetScreenWidth());
    m_fInvScreenHeight = Reciprocal(GetScreenHeight());
    m_fInvTexWidth = 1.0f;
    m_fInvTexHeight = 1.0f;
}

void UiQuad::SetVirtualScreen()
{
    m_fInvScreenWidth = 1.0f / kScreenWidth;
    m_fInvScreenHeight = 1.0f / kScreenHeight;
}

// Call this before the corners are set: stored vertices are already fractions and are not
// rescaled.
void UiQuad::SetTexture(TextureEntry* pEntry)
{
    m_pTexture = pEntry;
    m_fInvTexWidth = pEntry != nullptr ? Reciprocal(pEntry->GetWidth()) : 1.0f;
    m_fInvTexHeight = pEntry != nullptr ? Reciprocal(pEntry->GetHeight()) : 1.0f;
}

void UiQuad::SetCorner0(f32 fX, f32 fY, f32 fU, f32 fV)
{
    Vertex2D& v = m_aVertex[0];
    v.fX = fX * m_fInvScreenWidth;
    v.fY = fY * m_fInvScreenHeight;
    v.fU = fU * m_fInvTexWidth;
    v.fV = fV * m_fInvTexHeight;
}

// The base is already in fractions, so just the offset is scaled. On the virtual screen a base x
// of 0.1 plus 192 pixels gives 0.3. The corner is not checked; the callers pass 1 to 3.
void UiQuad::SetOffset(s32 iCorner, const Vertex2D& base, f32 fDx, f32 fDy, f32 fDu, f32 fDv)
{
    Vertex2D& v = m_aVertex[iCorner];
    v.fX = base.fX + fDx * m_fInvScreenWidth;
    v.fY = base.fY + fDy * m_fInvScreenHeight;
    v.fU = base.fU + fDu * m_fInvTexWidth;
    v.fV = base.fV + fDv * m_fInvTexHeight;
}

void UiQuad::SetCorner1(f32 fDx, f32 fDy, f32 fDu, f32 fDv)
{
    SetOffset(1, m_aVertex[0], fDx, fDy, fDu, fDv);
}

void UiQuad::SetCorner2(f32 fDx, f32 fDy, f32 fDu, f32 fDv)
{
    SetOffset(2, m_aVertex[0], fDx, fDy, fDu, fDv);
}

// Corner 3 hangs from corner 2, so the order is 0, 2, 3. An upright 100 x 50 quad takes (0, 50)
// for corner 2 and (100, 0) here.
void UiQuad::SetCorner3(f32 fDx, f32 fDy, f32 fDu, f32 fDv)
{
    SetOffset(3, m_aVertex[2], fDx, fDy, fDu, fDv);
}

void UiQuad::SetVertex(s32 iCorner, f32 fX, f32 fY, f32 fU, f32 fV)
{
    if (ValidIndex(iCorner, 4)) {
        Vertex2D& v = m_aVertex[iCorner];
        v.fX = fX;
        v.fY = fY;
        v.fU = fU;
        v.fV = fV;
    }
}

void UiQuad::SetCornerColor(f32 fC4, f32 fC1, f32 fC2, f32 fC3, s32 iCorner)
{
    for (s32 i = 0; i < 4; ++i) {
        if (iCorner == -1 || iCorner == i) {
            Vertex2D& v = m_aVertex[i];
            v.fRed = fC1;
            v.fGreen = fC2;
            v.fBlue = fC3;
            v.fAlpha = fC4;
        }
    }
}

void UiQuad::Draw()
{
    if (m_pTexture != nullptr) {
        SetTextureEntry(m_pTexture, 0);
    }
    DrawVertices2D(m_aVertex, 4, false);
}

// ---- helpers

void Vec2Add(Vector2* pOut, const Vector2& a, const Vector2& b)
{
    pOut->x = a.x + b.x;
    pOut->y = a.y + b.y;
}

void Vec2Sub(Vector2* pOut, const Vector2& a, const Vector2& b)
{
    pOut->x = a.x - b.x;
    pOut->y = a.y - b.y;
}

// The factor is not clamped: 0 gives a, 1 gives b, and 1.5 runs past b by half the distance. The
// output may be a or b itself, as x and y are computed independently.
void Vec2Lerp(Vector2* pOut, const Vector2& a, const Vector2& b, f32 fT)
{
    pOut->x = a.x + (b.x - a.x) * fT;
    pOut->y = a.y + (b.y - a.y) * fT;
}

void ResetBlockHeap(BlockHeap* pHeap)
{
    if (pHeap != nullptr) {
        pHeap->Clear();
    }
}

const char* GetMissionText(const char* pszKey, s32 iOccurrence)
{
    return GetTableText(TEXT_KIND_MISSION, pszKey, iOccurrence);
}

const char* GetSoundCueText(const char* pszKey, s32 iOccurrence)
{
    return GetTableText(TEXT_KIND_SOUNDCUE, pszKey, iOccurrence);
}
