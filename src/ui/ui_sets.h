// Light drawing tools of the screens on the 960 x 544 virtual screen:
//   CGame2DUi_Gxt  up to 10 screen rectangles cut from one texture file
//                  that the set loads itself (a raw texture bundle);
//   CGame2DUi_Cat  up to 20 rectangles on a texture set of a package;
//   UiQuad         one free four-cornered sprite with per-corner colours;
//   CGame3DUi_Cat  layout models in an embedded cast, drawn with the
//                  common UI camera's matrices (ui_set3d.h).
// Rectangles are given in pixels of the virtual screen and texels of the
// texture and kept as fractions (the sprite record of sprite_draw.h).
// Indexes beyond a table are ignored.
//
// Use from the update pass (set-up, loads) and the draw thread (Draw*);
// the owner keeps the two apart, so no lock.
#pragma once

#include "base/types.h"
#include "graphics/ctexture.h"
#include "graphics/sprite_draw.h"
#include "system/block_allocator.h"
#include "system/cmemory.h"
#include "system/vector.h"

constexpr s32 UI_GXT_RECTS = 10;
constexpr s32 UI_CAT_RECTS = 20;

// Texture size and its reciprocals, and the virtual screen's.
struct UiTexScale {
    s32 iWidth = 1;
    s32 iHeight = 1;
    f32 fInvWidth = 1.0f;
    f32 fInvHeight = 1.0f;
    f32 fInvScreenWidth = 1.0f / 960.0f;
    f32 fInvScreenHeight = 1.0f / 544.0f;

    // Stores the size and its reciprocals (a size of 0 or less keeps 1).
    void SetTexSize(s32 iW, s32 iH);
    // Screen pixels x0, y0, x1, y1 and texels tx0, ty0, tx1, ty1; colour white.
    void FillRect(SpriteQuad* pRect, f32 fX0, f32 fY0, f32 fX1, f32 fY1, f32 fTx0, f32 fTy0, f32 fTx1,
                  f32 fTy1) const;
    void FillRectPos(SpriteQuad* pRect, f32 fX0, f32 fY0, f32 fX1, f32 fY1) const;
};

class CGame2DUi_Gxt {
public:
    CGame2DUi_Gxt();
    virtual ~CGame2DUi_Gxt();
    CGame2DUi_Gxt(const CGame2DUi_Gxt&) = delete;
    CGame2DUi_Gxt& operator=(const CGame2DUi_Gxt&) = delete;

    // Clears the rectangles and texture set, takes a buffer of iBytes from
    // the arena (kind 5, 16-byte aligned) and binds the heap to it.
    virtual void Init(s32 iBytes);
    // Texture set, loaded block, heap and buffer given back; rectangles cleared.
    virtual void Release();
    // Resets the heap and queues the file (group, tags, occurrence) into a
    // block of it. False: no registry entry, no buffer, or a full queue.
    virtual bool Load(const char* pszGroup, const char* pszTag1, const char* pszTag2, const char* pszTag3,
                      s32 iOccurrence);
    // Builds the texture set from the file once it has arrived; nothing before.
    virtual void MakeTexture();
    virtual void EmptyOp(s32 /*iValue*/) {}
    virtual void EmptyOp2() {}
    // Entry 0 of the texture set to stage 0, then the rectangle.
    virtual void DrawRect(s32 iIndex);

    void SetRect(s32 iIndex, f32 fX0, f32 fY0, f32 fX1, f32 fY1, f32 fTx0, f32 fTy0, f32 fTx1, f32 fTy1);
    void SetRectColor(s32 iIndex, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha);
    void SetTexSize(s32 iWidth, s32 iHeight) { m_Scale.SetTexSize(iWidth, iHeight); }

    const SpriteQuad* GetRect(s32 iIndex) const;
    CTexture& GetTextureSet() { return m_Texture; }
    const void* GetFileData() const { return m_pData; }
    s32 GetFileSize() const { return m_iSize; }

private:
    void ClearRects();

    UiTexScale m_Scale;
    SpriteQuad m_aRect[UI_GXT_RECTS];
    CTexture m_Texture;
    BlockHeap m_Heap;
    MemAllocInfo m_Buffer;
    void* m_pData = nullptr;
    s32 m_iSize = 0;
};

class CGame2DUi_Cat {
public:
    CGame2DUi_Cat();
    virtual ~CGame2DUi_Cat() = default;
    virtual void ClearRects();
    virtual void ClearAll();
    // Entry 0 of the bound set to stage 0, then the rectangle with the rotation.
    virtual void DrawRect(s32 iIndex, f32 fRotation);

    void SetRect(s32 iIndex, f32 fX0, f32 fY0, f32 fX1, f32 fY1, f32 fTx0, f32 fTy0, f32 fTx1, f32 fTy1);
    void SetRectPos(s32 iIndex, f32 fX0, f32 fY0, f32 fX1, f32 fY1);
    void SetRectColor(s32 iIndex, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha);
    void SetTexSize(s32 iWidth, s32 iHeight) { m_Scale.SetTexSize(iWidth, iHeight); }
    void BindTexture(CTexture* pSet) { m_pTexture = pSet; }
    // Binds the set and takes the size of its entry 0.
    void SetTextureSet(CTexture* pSet);

    const SpriteQuad* GetRect(s32 iIndex) const;
    CTexture* GetTextureSet() const { return m_pTexture; }

private:
    UiTexScale m_Scale;
    SpriteQuad m_aRect[UI_CAT_RECTS];
    CTexture* m_pTexture = nullptr;
};

// Corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right (a strip).
class UiQuad {
public:
    // No texture, every vertex at 0 in white, the back buffer's reciprocals.
    void Reset();
    // Reciprocals of the 960 x 544 virtual screen.
    void SetVirtualScreen();
    // Stores the entry and the reciprocals of its size (null: no texture).
    void SetTexture(TextureEntry* pEntry);
    void SetCorner0(f32 fX, f32 fY, f32 fU, f32 fV);
    // Corner 0 plus the scaled offsets.
    void SetCorner1(f32 fDx, f32 fDy, f32 fDu, f32 fDv);
    void SetCorner2(f32 fDx, f32 fDy, f32 fDu, f32 fDv);
    // Corner 2 plus the scaled offsets.
    void SetCorner3(f32 fDx, f32 fDy, f32 fDu, f32 fDv);
    // Raw values; a corner outside 0..3 is ignored.
    void SetVertex(s32 iCorner, f32 fX, f32 fY, f32 fU, f32 fV);
    // c1, c2, c3 the first three colour values and c4 the fourth, of one
    // corner or of all four for -1.
    void SetCornerColor(f32 fC4, f32 fC1, f32 fC2, f32 fC3, s32 iCorner);
    void Draw();

    const Vertex2D& GetVertex(s32 iCorner) const { return m_aVertex[iCorner & 3]; }

private:
    void SetOffset(s32 iCorner, const Vertex2D& base, f32 fDx, f32 fDy, f32 fDu, f32 fDv);

    TextureEntry* m_pTexture = nullptr;
    Vertex2D m_aVertex[4] = {};
    f32 m_fInvScreenWidth = 1.0f / 960.0f;
    f32 m_fInvScreenHeight = 1.0f / 544.0f;
    f32 m_fInvTexWidth = 1.0f;
    f32 m_fInvTexHeight = 1.0f;
};

// Small helpers of the sets.
void Vec2Add(Vector2* pOut, const Vector2& a, const Vector2& b);
void Vec2Sub(Vector2* pOut, const Vector2& a, const Vector2& b);
// a + (b - a) * t.
void Vec2Lerp(Vector2* pOut, const Vector2& a, const Vector2& b, f32 fT);
// Every block record cleared, the heap empty and unbound.
void ResetBlockHeap(BlockHeap* pHeap);
// Table "MISSION" / "SOUNDCUE" by key name and occurrence.
const char* GetMissionText(const char* pszKey, s32 iOccurrence);
const char* GetSoundCueText(const char* pszKey, s32 iOccurrence);
