// The action stage's impact blur: the current picture is captured into a
// render target ("BlurTex") and drawn back over the screen several times,
// each copy scaled a little more about the centre, so that the picture seems
// to burst outwards. The spread swells and sinks along half a sine wave over
// the duration while the copies fade out.
//
//   GetBlur().Init();                                  // stage set-up
//   GetBlur().SetColor(nullptr);                       // white copies
//   GetBlur().Start(15.0f, 0.2f, 0.45f, 1.0f, 3, 0);   // a hit
//   GetBlur().Update(fStep); GetBlur().Draw();         // every frame
//   GetBlur().Release();                               // stage tear-down
//
// The opacity falls by start alpha / duration at every update whatever the
// step, and the blur ends when it falls below 0; a blur whose step cannot
// lower it (a duration of 0 or less, a start alpha of 0 or less) ends at its
// first update. A start is refused while a blur runs.
//
// The target is recoverable: a device reset makes it again at the current
// screen size. Without it the capture is refused and the copies draw
// whatever the entry holds (nothing); no error is reported.
#pragma once

#include "graphics/ctexture.h"
#include "base/types.h"

class CBlur {
public:
    CBlur() = default;  // blank: Init before use
    virtual ~CBlur() = default;

    // Every field 0 (the colour too: callers set it), then the texture set
    // (released first when it still holds a target) with one screen-sized
    // render target.
    void Init();
    // Releases the texture set and zeroes the fields.
    void Release();

    // The copies' vertex colour (its alpha is not used); null: white.
    void SetColor(const f32* pColor);
    // False, and nothing changes, while a blur runs. Passes of 0 or less draw one copy.
    bool Start(f32 fDuration, f32 fStrength, f32 fStartAlpha, f32 fBaseScale, s32 iPasses, u8 bRecapture);
    // A negative duration is stored as 1.
    void SetDuration(f32 fDuration);
    void Stop() { m_bActive = 0; }

    void Update(f32 fDt);
    // Once a frame while active: capture (once, or every frame with
    // recapture), then the copies through the primitive drawer.
    void Draw();

    bool IsActive() const { return m_bActive != 0; }
    bool IsCaptured() const { return m_bCaptured != 0; }
    f32 GetAlpha() const { return m_fAlpha; }
    f32 GetElapsed() const { return m_fElapsed; }
    f32 GetDuration() const { return m_fDuration; }
    s32 GetPasses() const { return m_iPasses; }
    const CTexture& GetTexture() const { return m_Texture; }
    // Scale of copy i (0 .. passes - 1) at the current time.
    f32 GetCopyScale(s32 i) const;

private:
    void ZeroFields();

    u8 m_bActive = 0;
    u8 m_bCaptured = 0;
    u8 m_bRecapture = 0;  // capture every frame
    f32 m_fAlpha = 0.0f;
    f32 m_fAlphaStep = 0.0f;
    f32 m_fBaseScale = 0.0f;
    f32 m_fStrength = 0.0f;  // largest extra spread
    f32 m_fDuration = 0.0f;
    f32 m_fElapsed = 0.0f;
    s32 m_iPasses = 0;
    CTexture m_Texture;
    f32 m_afColor[4] = {};
};

// The stage's blur.
CBlur& GetBlur();
