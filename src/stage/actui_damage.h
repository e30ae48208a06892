// Damage numbers over characters and the continue prompt.
//
// CDamageNumbers: hit handling adds a request per hit (one per character a
// frame: a second hit on the same character replaces the first); the
// display's update turns requests into animated slots projected through
// the game camera, and the draw pass draws them as textured quads. Adding
// may come from the party job and the enemy loop at once, while the draw
// thread may still draw the previous frame, so requests and slots sit
// behind one lock.
//
// CContinuePrompt: the two-choice prompt of display mode 2, driven by the
// pad and the mouse rectangles "continue_yes" / "continue_no".
#pragma once

#include <mutex>

#include "base/types.h"
#include "graphics/prim_drawer.h"
#include "system/vector.h"

class CTexture;

namespace ActUiCtrl {

constexpr s32 DAMAGE_MAX = 100;
constexpr s32 DAMAGE_VALUE_MAX = 99999;
constexpr s32 DAMAGE_DIGITS = 5;
constexpr f32 DAMAGE_TEXEL_PIXELS = 0.4625f;
constexpr u32 DAMAGE_ALIVE_BIT = 0x100;

class CDamageNumbers {
public:
    struct Request {
        s32 iSlot;
        Vector4 vPosition;
        s32 iValue;
        u32 uKind;  // low byte the kind, bit 8 the owner's alive flag
        const void* pOwner;
    };
    struct Slot {
        s32 iValue;
        s32 nDigits;
        u8 bActive;
        u8 uKind;
        f32 fTime;
        f32 fX, fY;
        f32 fScaleX, fScaleY;
        f32 fOffsetX, fOffsetY;
        f32 fAlpha;
        const void* pOwner;
        PrimVertexTex aQuads[DAMAGE_DIGITS * 4];
    };

    // Everything dropped, no texture.
    void Init();
    void SetTexture(CTexture* pDigits) { m_pTexture = pDigits; }
    CTexture* GetTexture() const { return m_pTexture; }
    // 0 recorded; -1 when 100 requests are held or no slot is free.
    s32 Add(const Vector4& position, s32 iValue, u32 uKind, const void* pOwner);
    void ClearAll() { m_bClearAll = 1; }
    // Requests into slots through the game camera, then the animation.
    void Update(const Matrix44& view, const Matrix44& projection);
    void Draw();

    s32 GetRequestCount() const { return m_nRequests; }
    const Request& GetRequest(s32 i) const { return m_aRequest[i]; }
    const Slot& GetSlot(s32 i) const { return m_aSlot[i]; }
    s32 CountActive();

private:
    void StartSlot(const Request& request, const Matrix44& view, const Matrix44& projection);
    void BuildQuads(Slot* pSlot, const s32* paiDigits);

    std::mutex m_Lock;
    Request m_aRequest[DAMAGE_MAX] = {};
    Slot m_aSlot[DAMAGE_MAX] = {};
    s32 m_nRequests = 0;
    u8 m_bClearAll = 0;
    CTexture* m_pTexture = nullptr;
};

CDamageNumbers& GetDamageNumbers();
s32 AddDamageNumber(const Vector4& position, s32 iValue, u32 uKind, const void* pCharacter);
void ClearDamageNumbers();

// Digits of a damage value (at most 99999), most significant first,
// leading zeros dropped (0 has none); the count.
s32 SplitDamageDigits(s32 iValue, s32* paiDigits);

class CContinuePrompt {
public:
    void Reset();
    void SetTexture(CTexture* pSet) { m_pTexture = pSet; }
    void Update();
    void Draw();

    s32 GetCursor() const { return m_iCursor; }
    bool IsDecided() const { return m_bDecided != 0; }
    s32 GetAnswer() const { return m_iAnswer; }
    f32 GetPulse() const { return m_fPulse; }

private:
    void Move(s32 iCursor);

    CTexture* m_pTexture = nullptr;
    s32 m_iCursor = 0;
    u8 m_bDecided = 0;
    s32 m_iAnswer = 0;
    f32 m_fPulse = 1.0f;
    f32 m_fPulseStep = 0.01f;
};

CContinuePrompt& GetContinuePrompt();

}  // namespace ActUiCtrl
