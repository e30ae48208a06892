// Procedural UI pictures (see ui_art.h).
#include "tools/ui_art.h"

#include <cmath>
#include <cstring>

#include "tools/image_writer.h"

namespace {

// 5 x 7 block letters, one row a string, '#' a lit cell.
struct Glyph {
    char c;
    // Text reads cells 0 to 4 of all seven rows without checking lengths, so a new glyph needs
    // seven strings of at least five characters.
    const char* rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'%', {"##  #", "##  #", "   # ", "  #  ", " #   ", "#  ##", "#  ##"}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", " ##  ", " #   "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
};

// Folds a to z onto the capitals, then scans the table for the first match. A null result means
// there is no glyph; Text then draws nothing but still advances one cell.
const Glyph* FindGlyph(char c)
{
    if (c >= 'a' && c <= 'z') {
        c = char(c - 'a' + 'A');
    }
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr;
}

// Rounds to nearest, so Mix(0, 255, 0.5) is 127.5 and gives 128. Nothing is clamped: t must stay
// within 0..1 for the result to fit a byte.
u8 Mix(u8 a, u8 b, f32 t) { return u8(std::lround(f32(a) + (f32(b) - f32(a)) * t)); }

}  // namespace

UiRgba UiRgba::Shade(f32 f) const
{
    // Clamps before the cast and truncates the fraction: 240 at 1.2 is 288 and becomes 255, 28 at
    // 0.45 is 12.6 and becomes 12.
    auto s = [f](u8 v) {
        const f32 x = f32(v) * f;
        return u8(x > 255.0f ? 255.0f : (x < 0.0f ? 0.0f : x));
    };
    return UiRgba(s(r), s(g), s(b), a);
}

// Sizes below 1 become 1, so the buffer holds at least one pixel. The buffer's size uses the two
// clamped members, which must therefore stay declared before m_pixels. Zero bytes make the canvas
// start fully transparent.
UiCanvas::UiCanvas(s32 iWidth, s32 iHeight)
    : m_iWidth(iWidth > 0 ? iWidth : 1), m_iHeight(iHeight > 0 ? iHeight : 1),
      m_pixels(size_t(m_iWidth) * size_t(m_iHeight) * 4, 0)
{
}

void UiCanvas::Blend(s32 x, s32 y, const UiRgba& c)
{
    // A colour of alpha 0 changes nothing, so drawing with it cannot erase what is already there.
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight || c.a == 0) {
        return;
    }
    u8* p = &m_pixels[(size_t(y) * size_t(m_iWidth) + size_t(x)) * 4];
    const f32 sa = f32(c.a) / 255.0f;
    const f32 da = f32(p[3]) / 255.0f;
    const f32 oa = sa + da * (1.0f - sa);
    if (oa <= 0.0f) {
        return;
    }
    const u8 src[3] = {c.r, c.g, c.b};
    for (s32 k = 0; k < 3; ++k) {
        // Pixels hold straight, not premultiplied, alpha, so the weighted sum is divided by the
        // resulting alpha. On an empty pixel da is 0 and the source colour comes through
        // unchanged; white of alpha 128 over opaque black gives grey 128 with alpha 255.
        const f32 v = (f32(src[k]) * sa + f32(p[k]) * da * (1.0f - sa)) / oa;
        p[k] = u8(std::lround(v > 255.0f ? 255.0f : v));
    }
    p[3] = u8(std::lround(oa * 255.0f));
}

// Goes through Blend pixel by pixel, which does the clipping and lets a translucent colour mix
// with what lies below; UiArtCanvas::Fill overwrites instead. A width or height of zero or less
// draws nothing.
void UiCanvas::Fill(s32 x, s32 y, s32 w, s32 h, const UiRgba& c)
{
    for (s32 j = y; j < y + h; ++j) {
        for (s32 i = x; i < x + w; ++i) {
            Blend(i, j, c);
        }
    }
}

void UiCanvas::Gradient(s32 x, s32 y, s32 w, s32 h, const UiRgba& top, const UiRgba& bottom)
{
    for (s32 j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the last row exactly the bottom colour: five rows get t = 0,
        // 0.25, 0.5, 0.75 and 1. A single row takes the top colour and avoids dividing by zero.
        const f32 t = h > 1 ? f32(j) / f32(h - 1) : 0.0f;
        const UiRgba c(Mix(top.r, bottom.r, t), Mix(top.g, bottom.g, t), Mix(top.b, bottom.b, t),
                       Mix(top.a, bottom.a, t));
        Fill(x, y + j, w, 1, c);
    }
}

void UiCanvas::Frame(s32 x, s32 y, s32 w, s32 h, s32 iThick, const UiRgba& c)
{
    Fill(x, y, w, iThick, c);
    Fill(x, y + h - iThick, w, iThick, c);
    // The side strips start below the top bar and end above the bottom one, so no corner pixel is
    // blended twice; with a translucent colour the overlap would show as denser corners.
    Fill(x, y + iThick, iThick, h - 2 * iThick, c);
    Fill(x + w - iThick, y + iThick, iThick, h - 2 * iThick, c);
}

void UiCanvas::Panel(s32 x, s32 y, s32 w, s32 h, const UiRgba& body, const UiRgba& edge, s32 iEdge)
{
    // With iEdge 3 the cut is 6: pixels with dx + dy below 6 stay empty, and those with a sum of 6
    // to 8 take the edge colour, which carries the frame along the diagonal.
    const s32 iCut = iEdge * 2;
    for (s32 j = 0; j < h; ++j) {
        const f32 t = h > 1 ? f32(j) / f32(h - 1) : 0.0f;
        // The body runs from 1.25 times its colour in the top row to 0.75 times in the bottom one.
        const UiRgba row = body.Shade(1.25f - 0.5f * t);
        for (s32 i = 0; i < w; ++i) {
            // Cut corners: pixels whose distance along the diagonal is short stay empty.
            const s32 dx = i < w / 2 ? i : w - 1 - i;
            // dx and dy are distances to the nearer side, so one set of tests serves all four
            // corners and edges.
            const s32 dy = j < h / 2 ? j : h - 1 - j;
            if (dx + dy < iCut) {
                continue;
            }
            const bool bEdge = dx < iEdge || dy < iEdge || dx + dy < iCut + iEdge;
            // The dark line is the two pixels just inside the frame: with iEdge 3, those at
            // distance 3 or 4 from a side.
            const bool bInner = !bEdge && (dx < iEdge + 2 || dy < iEdge + 2);
            Blend(x + i, y + j, bEdge ? edge : (bInner ? body.Shade(0.45f) : row));
        }
    }
}

void UiCanvas::Disc(s32 cx, s32 cy, s32 r, const UiRgba& c)
{
    for (s32 j = -r; j <= r; ++j) {
        for (s32 i = -r; i <= r; ++i) {
            // A hard-edged test without partial cover. The centre pixel counts, so the disc is 2r
            // + 1 pixels across and r = 0 gives a single pixel.
            if (i * i + j * j <= r * r) {
                Blend(cx + i, cy + j, c);
            }
        }
    }
}

void UiCanvas::Ring(s32 cx, s32 cy, s32 r, s32 iThick, const UiRgba& c)
{
    // The inner radius is compared squared, which loses its sign, so iThick must not exceed r.
    // With r 5 and iThick 1, squared distances 16 to 25 are drawn.
    const s32 r2 = (r - iThick) * (r - iThick);
    for (s32 j = -r; j <= r; ++j) {
        for (s32 i = -r; i <= r; ++i) {
            const s32 d = i * i + j * j;
            if (d <= r * r && d >= r2) {
                Blend(cx + i, cy + j, c);
            }
        }
    }
}

void UiCanvas::Arrow(s32 x, s32 y, s32 w, s32 h, s32 iDir, const UiRgba& c)
{
    for (s32 j = 0; j < h; ++j) {
        for (s32 i = 0; i < w; ++i) {
            // u along the arrow (0 at the base, 1 at the tip), v across (-1..1).
            f32 u = 0.0f;
            f32 v = 0.0f;
            switch (iDir) {
            case 0: u = f32(i) / f32(w); v = (f32(j) + 0.5f) / f32(h) * 2.0f - 1.0f; break;
            case 1: u = 1.0f - f32(i) / f32(w); v = (f32(j) + 0.5f) / f32(h) * 2.0f - 1.0f; break;
            case 2: u = 1.0f - f32(j) / f32(h); v = (f32(i) + 0.5f) / f32(w) * 2.0f - 1.0f; break;
            default: u = f32(j) / f32(h); v = (f32(i) + 0.5f) / f32(w) * 2.0f - 1.0f; break;
            }
            // The half width shrinks linearly towards the tip. In a 4 x 4 box pointing right,
            // column 0 has u = 0 and fills all four rows; column 3 has u = 0.75 and keeps the two
            // middle rows, where v is -0.25 and 0.25.
            if (std::fabs(v) <= 1.0f - u) {
                Blend(x + i, y + j, c);
            }
        }
    }
}

void UiCanvas::Text(s32 x, s32 y, const std::string& text, s32 iScale, const UiRgba& c, bool bShadow)
{
    // The shadow goes down first so that the letters cover it, and passing false ends the
    // recursion after one level. At scale 3 it is shifted by 2 pixels; an opaque colour gives it
    // alpha 191.
    if (bShadow) {
        Text(x + iScale / 2 + 1, y + iScale / 2 + 1, text, iScale, UiRgba(0, 0, 0, u8(c.a * 3 / 4)), false);
    }
    s32 cx = x;
    for (char ch : text) {
        if (const Glyph* g = FindGlyph(ch)) {
            for (s32 r = 0; r < 7; ++r) {
                for (s32 k = 0; k < 5; ++k) {
                    if (g->rows[r][k] == '#') {
                        Fill(cx + k * iScale, y + r * iScale, iScale, iScale, c);
                    }
                }
            }
        }
        // Five cells of letter and one of gap, for unknown characters too, which keeps the advance
        // in step with TextWidth. The loop runs over bytes, so a multi-byte character takes
        // several blanks.
        cx += 6 * iScale;
    }
}

s32 UiCanvas::TextWidth(const std::string& text, s32 iScale)
{
    // The gap after the last letter is not counted: "STORY" at scale 3 is 5 * 18 - 3 = 87 pixels.
    // Empty text is handled apart because the formula would give a negative width.
    return text.empty() ? 0 : s32(text.size()) * 6 * iScale - iScale;
}

void UiCanvas::TextIn(s32 x, s32 y, s32 w, s32 h, const std::string& text, s32 iScale, const UiRgba& c)
{
    // The box only centres the text and does not clip it: text that is too wide gets a negative
    // offset and hangs out on both sides, up to the canvas edge. The shadow is not part of the
    // centring.
    Text(x + (w - TextWidth(text, iScale)) / 2, y + (h - 7 * iScale) / 2, text, iScale, c);
}

void UiCanvas::Padlock(s32 x, s32 y, s32 s, const UiRgba& c)
{
    const s32 t = s / 8 > 1 ? s / 8 : 1;
    // The ring goes first so that the body covers its lower half and leaves the shackle. For s =
    // 32 the ring has radius 10 round (16, 12), the body spans x 4 to 28 and y 12 to 32, and the
    // keyhole is 5 x 8 at (13, 18).
    Ring(x + s / 2, y + s * 3 / 8, s * 5 / 16, t, c);
    Fill(x + s / 8, y + s * 3 / 8, s * 3 / 4, s / 2 + s / 8, c);
    Fill(x + s / 2 - t / 2 - 1, y + s * 9 / 16, t + 1, s / 4, UiRgba(0, 0, 0, 200));
}

std::vector<u8> UiCanvas::Png() const { return WritePng(u32(m_iWidth), u32(m_iHeight), 4, m_pixels); }

UiQuadDesc ArtQuad(f32 fX, f32 fY, f32 fW, f32 fH, s32 iMaterial, const char* pszNode)
{
    UiQuadDesc q;
    q.fX = fX;
    q.fY = fY;
    q.fW = fW;
    q.fH = fH;
    q.iMaterial = iMaterial;
    // A null name must be turned into an empty string here, since a std::string cannot be built
    // from a null pointer.
    q.node = pszNode != nullptr ? pszNode : "";
    return q;
}

UiClipDesc ArtClip(s16 iFrames, bool bLoop, f32 fAlpha0, f32 fAlpha1, std::vector<f32> materialAlpha)
{
    UiClipDesc c(iFrames);
    c.bLook = true;
    c.bMatAnimLoop = bLoop;
    c.fAlphaFrom = fAlpha0;
    c.fAlphaTo = fAlpha1;
    c.materialAlpha = std::move(materialAlpha);
    return c;
}

std::vector<u8> ArtBlank() { return UiCanvas(4, 4).Png(); }

std::vector<u8> ArtPanel(s32 w, s32 h, const UiRgba& body, const UiRgba& edge, const std::string& label, s32 iScale,
                         const UiRgba& ink)
{
    UiCanvas c(w, h);
    // The corner cut is twice the edge, so small pictures get a one-pixel edge: 64 x 32 has edge 3
    // and cut 6, while 63 x 32 has edge 1 and cut 2.
    c.Panel(0, 0, w, h, body, edge, w >= 64 && h >= 32 ? 3 : 1);
    if (!label.empty()) {
        c.TextIn(0, 0, w, h, label, iScale, ink);
    }
    return c.Png();
}

std::vector<u8> ArtLabel(s32 w, s32 h, const std::string& text, s32 iScale, const UiRgba& ink)
{
    UiCanvas c(w, h);
    c.TextIn(0, 0, w, h, text, iScale, ink);
    return c.Png();
}

std::vector<u8> ArtHighlight(s32 w, s32 h, const UiRgba& colour)
{
    UiCanvas c(w, h);
    c.Gradient(0, 0, w, h, colour.Shade(1.2f), colour.Shade(0.6f));
    c.Frame(0, 0, w, h, 2, UiRgba(255, 255, 230));
    // The marker is a square box half the bar's height, centred vertically: a bar 40 high gets a
    // 20 x 20 arrow at (4, 10).
    c.Arrow(4, h / 4, h / 2, h / 2, 0, UiRgba(255, 255, 255));
    return c.Png();
}

void ArtPad(std::vector<std::vector<u8>>* pSet, size_t n)
{
    // Existing entries keep their indices, and a set that already has n or more is left as it is.
    while (pSet->size() < n) {
        pSet->push_back(ArtBlank());
    }
}

void ArtStandardLooks(UiElementDesc* pElement)
{
    // Each clip is built anew and keeps only its frame count, extra joints and motion flag.
    // Anything else set on it before, such as a root move, is lost, so make such settings after
    // this call. The new list is separate because the loop still reads the old clips.
    std::vector<UiClipDesc> looks;
    for (size_t j = 0; j < pElement->clips.size(); ++j) {
        const UiClipDesc& c = pElement->clips[j];
        const bool bLoop = j == 1;
        UiClipDesc look = ArtClip(c.iFrameCount, bLoop, 1.0f, 1.0f);
        look.iExtraJoints = c.iExtraJoints;
        look.bWriteMotion = c.bWriteMotion;
        looks.push_back(look);
    }
    pElement->clips = looks;
}
