// Procedural pictures for the demo UI packages: an RGBA canvas with the few
// shapes menus are made of (panels with bevelled frames, bars, arrows, round
// marks, a small block-letter font), written out as PNG.
//
//   UiCanvas c(256, 64);
//   c.Panel(0, 0, 256, 64, UiRgba(40, 60, 120), UiRgba(200, 220, 255), 4);
//   c.Text(12, 20, "STORY", 3, UiRgba(255, 255, 255));
//   std::vector<u8> png = c.Png();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct UiRgba {
    UiRgba() = default;
    UiRgba(u8 r0, u8 g0, u8 b0, u8 a0 = 255) : r(r0), g(g0), b(b0), a(a0) {}
    // This colour scaled (f > 1 brightens), alpha kept.
    UiRgba Shade(f32 f) const;
    u8 r = 0;
    u8 g = 0;
    u8 b = 0;
    u8 a = 255;
};

class UiCanvas {
public:
    UiCanvas(s32 iWidth, s32 iHeight);

    s32 Width() const { return m_iWidth; }
    s32 Height() const { return m_iHeight; }
    // Source-over blend of one pixel; outside the canvas is ignored.
    void Blend(s32 x, s32 y, const UiRgba& c);
    void Fill(s32 x, s32 y, s32 w, s32 h, const UiRgba& c);
    // Top colour to bottom colour.
    void Gradient(s32 x, s32 y, s32 w, s32 h, const UiRgba& top, const UiRgba& bottom);
    // A rectangle outline iThick pixels wide.
    void Frame(s32 x, s32 y, s32 w, s32 h, s32 iThick, const UiRgba& c);
    // A window: vertical gradient body, light outer frame, dark inner line,
    // cut corners.
    void Panel(s32 x, s32 y, s32 w, s32 h, const UiRgba& body, const UiRgba& edge, s32 iEdge);
    void Disc(s32 cx, s32 cy, s32 r, const UiRgba& c);
    void Ring(s32 cx, s32 cy, s32 r, s32 iThick, const UiRgba& c);
    // A filled triangle pointing right (iDir 0), left (1), up (2) or down (3)
    // inside the box.
    void Arrow(s32 x, s32 y, s32 w, s32 h, s32 iDir, const UiRgba& c);
    // Block letters 5 x 7 cells of iScale pixels (upper case, digits and a
    // few signs; other characters leave a blank), with a one-cell shadow.
    void Text(s32 x, s32 y, const std::string& text, s32 iScale, const UiRgba& c, bool bShadow = true);
    // Text centred in a box.
    void TextIn(s32 x, s32 y, s32 w, s32 h, const std::string& text, s32 iScale, const UiRgba& c);
    static s32 TextWidth(const std::string& text, s32 iScale);
    // A padlock mark in a box.
    void Padlock(s32 x, s32 y, s32 s, const UiRgba& c);

    std::vector<u8> Png() const;
    const std::vector<u8>& Pixels() const { return m_pixels; }

private:
    s32 m_iWidth;
    s32 m_iHeight;
    std::vector<u8> m_pixels;
};

// ---- element helpers for the UI package writers

#include "tools/ui_package_writer.h"

UiQuadDesc ArtQuad(f32 fX, f32 fY, f32 fW, f32 fH, s32 iMaterial, const char* pszNode = "");
// A clip with a look: alpha from a0 to a1, optional factors per material
// (a material of alpha 0 is not drawn: factors 0 and 1 hide and show parts
// of a widget by state).
UiClipDesc ArtClip(s16 iFrames, bool bLoop, f32 fAlpha0, f32 fAlpha1, std::vector<f32> materialAlpha = {});
// A 4 x 4 transparent picture (entries nobody draws).
std::vector<u8> ArtBlank();
// A window picture with an optional centred label.
std::vector<u8> ArtPanel(s32 w, s32 h, const UiRgba& body, const UiRgba& edge, const std::string& label = "",
                         s32 iScale = 2, const UiRgba& ink = UiRgba(255, 255, 255));
// A label on a transparent ground.
std::vector<u8> ArtLabel(s32 w, s32 h, const std::string& text, s32 iScale, const UiRgba& ink);
// A bar lit for a highlight: bright gradient, light frame, a marker at the left.
std::vector<u8> ArtHighlight(s32 w, s32 h, const UiRgba& colour);
// Pads a set of pictures with blanks up to n entries.
void ArtPad(std::vector<std::vector<u8>>* pSet, size_t n);
// The standard looks of an element's clips: every material drawn, no
// texture scroll (every clip keeps its frame count; clip 1 loops).
void ArtStandardLooks(UiElementDesc* pElement);

// Palette shared by the demo menus.
namespace ui_art {
inline UiRgba Navy() { return UiRgba(28, 44, 96, 235); }
inline UiRgba Gold() { return UiRgba(240, 200, 90); }
inline UiRgba Pale() { return UiRgba(210, 225, 255); }
inline UiRgba Ink() { return UiRgba(255, 255, 255); }
inline UiRgba Dim() { return UiRgba(120, 130, 150); }
}  // namespace ui_art
