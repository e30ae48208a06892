#include "tools/story_art.h"

#include <algorithm>
#include <cmath>

#include "tools/art_colour.h"
#include "tools/image_writer.h"

namespace {

u8 Mix(u8 a, u8 b, f32 t)
{
    return static_cast<u8>(std::lround(static_cast<f32>(a) + (static_cast<f32>(b) - static_cast<f32>(a)) * t));
}

StoryRgba MixRgba(StoryRgba a, StoryRgba b, f32 t)
{
    return StoryRgba(Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t));
}

f32 Clamp01(f32 f) { return std::min(1.0f, std::max(0.0f, f)); }

// Rows of the 5 x 7 letters, bit 4 leftmost.
struct Glyph {
    char c;
    u8 rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}}, {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}}, {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
};

const Glyph* StoryArtFindGlyph(char c)
{
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

// Coverage of a pixel centre at signed distance d (negative inside).
f32 Cover(f32 d) { return Clamp01(0.5f - d); }

}  // namespace

StoryCanvas::StoryCanvas(u32 uWidth, u32 uHeight, StoryRgba fill)
    : m_uWidth(uWidth), m_uHeight(uHeight), m_pixels(size_t(uWidth) * uHeight * 4)
{
    for (size_t i = 0; i < size_t(uWidth) * uHeight; ++i) {
        m_pixels[i * 4] = fill.r;
        m_pixels[i * 4 + 1] = fill.g;
        m_pixels[i * 4 + 2] = fill.b;
        m_pixels[i * 4 + 3] = fill.a;
    }
}

StoryRgba StoryCanvas::Get(s32 x, s32 y) const
{
    if (x < 0 || y < 0 || u32(x) >= m_uWidth || u32(y) >= m_uHeight) return StoryRgba(0, 0, 0, 0);
    const u8* p = &m_pixels[(size_t(y) * m_uWidth + u32(x)) * 4];
    return StoryRgba(p[0], p[1], p[2], p[3]);
}

void StoryCanvas::Set(s32 x, s32 y, StoryRgba c)
{
    if (x < 0 || y < 0 || u32(x) >= m_uWidth || u32(y) >= m_uHeight) return;
    u8* p = &m_pixels[(size_t(y) * m_uWidth + u32(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void StoryCanvas::Blend(s32 x, s32 y, StoryRgba c, f32 fCover)
{
    const f32 a = Clamp01(fCover) * static_cast<f32>(c.a) / 255.0f;
    if (a <= 0.0f) return;
    const StoryRgba d = Get(x, y);
    // Over operator on straight alpha.
    const f32 da = static_cast<f32>(d.a) / 255.0f;
    const f32 oa = a + da * (1.0f - a);
    auto ch = [&](u8 s, u8 t) {
        return static_cast<u8>(std::lround((static_cast<f32>(s) * a + static_cast<f32>(t) * da * (1.0f - a)) / oa));
    };
    Set(x, y, StoryRgba(ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), static_cast<u8>(std::lround(oa * 255.0f))));
}

void StoryCanvas::VerticalGradient(s32 y0, s32 y1, StoryRgba top, StoryRgba bottom)
{
    for (s32 y = y0; y < y1; ++y) {
        const StoryRgba c = MixRgba(top, bottom, y1 - y0 > 1 ? f32(y - y0) / f32(y1 - y0 - 1) : 0.0f);
        for (s32 x = 0; x < s32(m_uWidth); ++x) Blend(x, y, c);
    }
}

void StoryCanvas::FillRect(s32 x0, s32 y0, s32 x1, s32 y1, StoryRgba c)
{
    for (s32 y = y0; y < y1; ++y) {
        for (s32 x = x0; x < x1; ++x) Blend(x, y, c);
    }
}

namespace {

// Signed distance from a pixel centre to a rounded rectangle's edge.
f32 RoundRectDistance(f32 px, f32 py, f32 x0, f32 y0, f32 x1, f32 y1, f32 r)
{
    const f32 cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const f32 hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    const f32 qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const f32 ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace

void StoryCanvas::FillRoundRect(s32 x0, s32 y0, s32 x1, s32 y1, f32 fRadius, StoryRgba c)
{
    for (s32 y = y0; y < y1; ++y) {
        for (s32 x = x0; x < x1; ++x) {
            Blend(x, y, c, Cover(RoundRectDistance(f32(x) + 0.5f, f32(y) + 0.5f, f32(x0), f32(y0), f32(x1), f32(y1), fRadius)));
        }
    }
}

void StoryCanvas::StrokeRoundRect(s32 x0, s32 y0, s32 x1, s32 y1, f32 fRadius, f32 fWidth, StoryRgba c)
{
    for (s32 y = y0; y < y1; ++y) {
        for (s32 x = x0; x < x1; ++x) {
            const f32 d = RoundRectDistance(f32(x) + 0.5f, f32(y) + 0.5f, f32(x0), f32(y0), f32(x1), f32(y1), fRadius);
            Blend(x, y, c, std::min(Cover(d), Cover(-d - fWidth)));
        }
    }
}

void StoryCanvas::FillEllipse(f32 cx, f32 cy, f32 rx, f32 ry, StoryRgba c)
{
    for (s32 y = s32(cy - ry) - 1; y <= s32(cy + ry) + 1; ++y) {
        for (s32 x = s32(cx - rx) - 1; x <= s32(cx + rx) + 1; ++x) {
            const f32 dx = (f32(x) + 0.5f - cx) / rx, dy = (f32(y) + 0.5f - cy) / ry;
            // Distance in pixels, approximately, along the smaller radius.
            const f32 d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);
            Blend(x, y, c, Cover(d));
        }
    }
}

void StoryCanvas::FillTriangle(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, StoryRgba c)
{
    const f32 area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0.0f) return;
    const s32 xa = s32(std::min({x0, x1, x2})), xb = s32(std::max({x0, x1, x2})) + 1;
    const s32 ya = s32(std::min({y0, y1, y2})), yb = s32(std::max({y0, y1, y2})) + 1;
    auto edge = [area](f32 ax, f32 ay, f32 bx, f32 by, f32 px, f32 py) {
        const f32 len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        const f32 cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        return (area > 0 ? -cross : cross) / len;   // negative inside
    };
    for (s32 y = ya; y <= yb; ++y) {
        for (s32 x = xa; x <= xb; ++x) {
            const f32 px = f32(x) + 0.5f, py = f32(y) + 0.5f;
            const f32 d = std::max({edge(x0, y0, x1, y1, px, py), edge(x1, y1, x2, y2, px, py), edge(x2, y2, x0, y0, px, py)});
            Blend(x, y, c, Cover(d));
        }
    }
}

s32 StoryCanvas::TextWidth(const std::string& sText, s32 iScale)
{
    return sText.empty() ? 0 : s32(sText.size()) * 6 * iScale - iScale;
}

void StoryCanvas::DrawText(s32 x, s32 y, const std::string& sText, s32 iScale, StoryRgba c)
{
    for (size_t i = 0; i < sText.size(); ++i) {
        const Glyph* g = StoryArtFindGlyph(static_cast<char>(std::toupper(static_cast<unsigned char>(sText[i]))));
        if (g == nullptr) continue;
        const s32 gx = x + s32(i) * 6 * iScale;
        for (s32 row = 0; row < 7; ++row) {
            for (s32 col = 0; col < 5; ++col) {
                if ((g->rows[row] >> (4 - col)) & 1) FillRect(gx + col * iScale, y + row * iScale, gx + (col + 1) * iScale, y + (row + 1) * iScale, c);
            }
        }
    }
}

std::vector<u8> StoryCanvas::Png() const { return WritePng(m_uWidth, m_uHeight, 4, m_pixels); }

std::vector<u8> StoryBackgroundPng(u32 uWidth, u32 uHeight, bool bDusk)
{
    const f32 w = f32(uWidth), h = f32(uHeight);
    StoryCanvas c(uWidth, uHeight, StoryRgba(0, 0, 0, 255));
    const s32 horizon = s32(h * 0.62f);
    // Sky, sun and clouds.
    c.VerticalGradient(0, horizon, bDusk ? StoryRgba(60, 40, 110) : StoryRgba(70, 130, 210),
                       bDusk ? StoryRgba(245, 150, 90) : StoryRgba(190, 225, 250));
    c.FillEllipse(w * 0.78f, h * (bDusk ? 0.5f : 0.18f), h * 0.07f, h * 0.07f,
                  bDusk ? StoryRgba(255, 210, 120) : StoryRgba(255, 250, 215));
    const StoryRgba cloud = bDusk ? StoryRgba(250, 190, 170, 200) : StoryRgba(255, 255, 255, 220);
    for (s32 i = 0; i < 3; ++i) {
        const f32 cx = w * (0.15f + 0.27f * f32(i)), cy = h * (0.12f + 0.07f * f32(i % 2));
        c.FillEllipse(cx, cy, w * 0.06f, h * 0.035f, cloud);
        c.FillEllipse(cx + w * 0.04f, cy - h * 0.02f, w * 0.045f, h * 0.04f, cloud);
        c.FillEllipse(cx - w * 0.04f, cy + h * 0.005f, w * 0.04f, h * 0.028f, cloud);
    }
    // Far hills, then near hills.
    for (s32 layer = 0; layer < 2; ++layer) {
        const StoryRgba hill = layer == 0 ? (bDusk ? StoryRgba(110, 80, 120) : StoryRgba(110, 160, 170))
                                          : (bDusk ? StoryRgba(70, 70, 80) : StoryRgba(80, 150, 90));
        for (s32 x = 0; x < s32(uWidth); ++x) {
            const f32 fx = f32(x) / w;
            const f32 top = h * (layer == 0 ? 0.5f + 0.05f * std::sin(fx * 9.0f) + 0.03f * std::sin(fx * 23.0f + 1.0f)
                                            : 0.58f + 0.04f * std::sin(fx * 5.0f + 2.0f));
            for (s32 y = s32(top); y < horizon + 2; ++y) c.Blend(x, y, hill);
        }
    }
    // Ground: grass and a path towards the house.
    c.VerticalGradient(horizon, s32(uHeight), bDusk ? StoryRgba(70, 90, 60) : StoryRgba(110, 180, 80),
                       bDusk ? StoryRgba(40, 55, 40) : StoryRgba(60, 130, 50));
    c.FillTriangle(w * 0.3f, h, w * 0.7f, h, w * 0.5f, f32(horizon), bDusk ? StoryRgba(150, 120, 100) : StoryRgba(215, 190, 140));
    // A house on the left: walls, roof, door and lit windows.
    const f32 hx = w * 0.12f, hy = h * 0.44f, hw = w * 0.2f, hh = h * 0.24f;
    c.FillRect(s32(hx), s32(hy), s32(hx + hw), s32(hy + hh), bDusk ? StoryRgba(170, 140, 120) : StoryRgba(235, 220, 190));
    c.FillTriangle(hx - hw * 0.1f, hy, hx + hw * 1.1f, hy, hx + hw * 0.5f, hy - hh * 0.6f,
                   bDusk ? StoryRgba(120, 50, 50) : StoryRgba(190, 70, 60));
    c.FillRect(s32(hx + hw * 0.42f), s32(hy + hh * 0.45f), s32(hx + hw * 0.58f), s32(hy + hh), StoryRgba(110, 70, 40));
    const StoryRgba window = bDusk ? StoryRgba(255, 220, 120) : StoryRgba(120, 170, 220);
    c.FillRect(s32(hx + hw * 0.12f), s32(hy + hh * 0.3f), s32(hx + hw * 0.3f), s32(hy + hh * 0.6f), window);
    c.FillRect(s32(hx + hw * 0.7f), s32(hy + hh * 0.3f), s32(hx + hw * 0.88f), s32(hy + hh * 0.6f), window);
    // A tree on the right.
    c.FillRect(s32(w * 0.86f), s32(h * 0.45f), s32(w * 0.88f), s32(h * 0.7f), StoryRgba(100, 70, 40));
    c.FillEllipse(w * 0.87f, h * 0.4f, w * 0.06f, h * 0.11f, bDusk ? StoryRgba(50, 80, 50) : StoryRgba(60, 140, 60));
    return c.Png();
}

std::vector<u8> StoryArenaPng(u32 uWidth, u32 uHeight)
{
    const f32 w = f32(uWidth), h = f32(uHeight);
    StoryCanvas c(uWidth, uHeight, StoryRgba(0, 0, 0, 255));
    const s32 wallTop = s32(h * 0.3f), floorTop = s32(h * 0.64f);
    c.VerticalGradient(0, wallTop + 2, StoryRgba(60, 40, 110), StoryRgba(245, 150, 90));
    // The wall: courses of bricks, every other course shifted by half a
    // brick, with the mortar showing between them; merlons along its top.
    const s32 course = std::max(2, s32(h * 0.035f)), brick = course * 3;
    c.FillRect(0, wallTop, s32(uWidth), floorTop, StoryRgba(120, 90, 80));
    for (s32 y = wallTop, row = 0; y < floorTop; y += course, ++row) {
        const s32 shift = (row % 2) * brick / 2;
        for (s32 x = -shift; x < s32(uWidth); x += brick) {
            const u8 tone = u8(150 + ((row * 7 + x / brick * 13) % 5) * 8);
            c.FillRect(x + 1, y + 1, x + brick, std::min(y + course, floorTop), StoryRgba(tone, 70, 55));
        }
    }
    const s32 merlon = s32(w * 0.06f);
    for (s32 x = 0; x < s32(uWidth); x += merlon * 2) {
        c.FillRect(x, wallTop - course * 2, x + merlon, wallTop, StoryRgba(150, 72, 58));
    }
    // Pennants on poles above the wall, in the festival's colours.
    const StoryRgba pennants[] = {StoryRgba(220, 60, 60), StoryRgba(240, 200, 70), StoryRgba(70, 110, 200)};
    for (s32 i = 0; i < 5; ++i) {
        const f32 px = w * (0.1f + 0.2f * f32(i)), top = h * 0.06f;
        c.FillRect(s32(px), s32(top), s32(px) + 2, wallTop - course * 2, StoryRgba(90, 70, 50));
        c.FillTriangle(px + 2.0f, top, px + 2.0f, top + h * 0.08f, px + w * 0.07f, top + h * 0.04f, pennants[i % 3]);
    }
    // The floor: grey flagstones, their joints running to a point far behind
    // the wall, and rows closing up towards it.
    c.VerticalGradient(floorTop, s32(uHeight), StoryRgba(120, 115, 120), StoryRgba(80, 75, 85));
    const StoryRgba joint(60, 55, 65);
    for (s32 i = -8; i <= 8; ++i) {
        const f32 x0 = w * 0.5f + f32(i) * w * 0.045f, x1 = w * 0.5f + f32(i) * w * 0.16f;
        // A span a row, from where the joint enters the row to where it
        // leaves it, so that the shallow ones stay unbroken.
        for (s32 y = floorTop; y < s32(uHeight); ++y) {
            const f32 t0 = (f32(y) - f32(floorTop)) / (h - f32(floorTop));
            const f32 t1 = (f32(y + 1) - f32(floorTop)) / (h - f32(floorTop));
            const s32 xa = s32(x0 + (x1 - x0) * t0), xb = s32(x0 + (x1 - x0) * t1);
            c.FillRect(std::min(xa, xb), y, std::max(xa, xb) + 1, y + 1, joint);
        }
    }
    for (f32 t = 0.08f; t < 1.0f; t *= 1.7f) {
        const s32 y = floorTop + s32((h - f32(floorTop)) * t);
        c.FillRect(0, y, s32(uWidth), y + 1, joint);
    }
    return c.Png();
}

namespace {

struct Villager {
    f32 fX;      // the middle, in pixels
    f32 fFeet;   // the row the feet stand on
    f32 fHeight; // from the soles to the crown
    StoryRgba cloth, skin, hair;
};

StoryRgba Shade(StoryRgba c, f32 f)
{
    return StoryRgba(u8(std::min(255.0f, f32(c.r) * f)), u8(std::min(255.0f, f32(c.g) * f)),
                     u8(std::min(255.0f, f32(c.b) * f)), c.a);
}

// One villager seen from the front: legs and shoes, a tunic with its arms,
// the face framed by hair; every part opaque.
void DrawVillager(StoryCanvas* pCanvas, const Villager& v)
{
    const f32 h = v.fHeight;
    const f32 r = h * 0.12f;
    const f32 fHeadY = v.fFeet - h + r;
    const f32 fShoulders = fHeadY + r * 1.05f;
    const f32 fHips = v.fFeet - h * 0.34f;
    const f32 w = h * 0.17f;
    const StoryRgba legs = Shade(v.cloth, 0.45f);
    for (f32 s : {-1.0f, 1.0f}) {
        const f32 x = v.fX + s * h * 0.08f;
        pCanvas->FillRect(s32(std::lround(x - h * 0.05f)), s32(fHips - 1.0f), s32(std::lround(x + h * 0.05f)),
                          s32(v.fFeet - 1.0f), legs);
        pCanvas->FillEllipse(x + s * h * 0.02f, v.fFeet - 1.0f, h * 0.075f, h * 0.035f, StoryRgba(45, 35, 30));
        // The arm hangs beside the tunic, the hand below its sleeve.
        const f32 ax = v.fX + s * (w + h * 0.03f);
        pCanvas->FillRoundRect(s32(std::lround(ax - h * 0.04f)), s32(fShoulders + 1.0f),
                               s32(std::lround(ax + h * 0.04f)), s32(fHips + h * 0.02f), h * 0.035f,
                               Shade(v.cloth, 0.8f));
        pCanvas->FillEllipse(ax, fHips + h * 0.04f, h * 0.04f, h * 0.04f, v.skin);
    }
    pCanvas->FillRoundRect(s32(std::lround(v.fX - w)), s32(fShoulders), s32(std::lround(v.fX + w)),
                           s32(fHips + h * 0.04f), h * 0.08f, v.cloth);
    pCanvas->FillRect(s32(std::lround(v.fX - w)), s32(fHips - h * 0.05f), s32(std::lround(v.fX + w)),
                      s32(fHips - h * 0.02f), Shade(v.cloth, 0.6f));  // the belt
    pCanvas->FillEllipse(v.fX, fHeadY - r * 0.15f, r * 1.1f, r * 1.05f, v.hair);
    pCanvas->FillEllipse(v.fX, fHeadY + r * 0.2f, r * 0.82f, r * 0.85f, v.skin);
    pCanvas->FillEllipse(v.fX, fHeadY - r * 0.55f, r * 0.95f, r * 0.45f, v.hair);  // the fringe
    for (f32 s : {-1.0f, 1.0f}) {
        pCanvas->FillEllipse(v.fX + s * r * 0.35f, fHeadY + r * 0.2f, 0.6f, 0.7f, StoryRgba(40, 30, 30));
    }
}

}  // namespace

std::vector<u8> StoryMobPng(u32 uWidth, u32 uHeight)
{
    const f32 w = f32(uWidth);
    const f32 h = f32(uHeight);
    StoryCanvas c(uWidth, uHeight);
    // A clear border of two pixels on every side: the picture is drawn
    // wrapped, and a figure touching one edge would show along the other.
    const f32 fGround = h - 5.0f;
    const f32 fTall = h - 10.0f;
    const StoryRgba skinA(236, 196, 160), skinB(204, 150, 110), skinC(170, 120, 90);
    // The back row first, higher up and smaller, then the front row.
    const Villager crowd[] = {
        {w * 0.31f, fGround - h * 0.10f, fTall * 0.84f, StoryRgba(92, 122, 70), skinB, StoryRgba(60, 40, 25)},
        {w * 0.52f, fGround - h * 0.12f, fTall * 0.88f, StoryRgba(150, 62, 52), skinA, StoryRgba(200, 168, 92)},
        {w * 0.71f, fGround - h * 0.10f, fTall * 0.82f, StoryRgba(120, 110, 150), skinC, StoryRgba(40, 30, 26)},
        {w * 0.19f, fGround, fTall * 0.90f, StoryRgba(70, 92, 140), skinA, StoryRgba(110, 70, 36)},
        {w * 0.41f, fGround, fTall * 0.96f, StoryRgba(132, 92, 58), skinB, StoryRgba(150, 150, 150)},
        {w * 0.61f, fGround, fTall * 0.92f, StoryRgba(196, 150, 66), skinA, StoryRgba(80, 50, 30)},
        {w * 0.81f, fGround, fTall * 0.86f, StoryRgba(60, 110, 100), skinB, StoryRgba(30, 24, 20)},
    };
    for (const Villager& v : crowd) {
        c.FillEllipse(v.fX, v.fFeet - 0.5f, v.fHeight * 0.2f, 1.6f, StoryRgba(30, 40, 20, 110));  // shadow
    }
    for (const Villager& v : crowd) DrawVillager(&c, v);
    return c.Png();
}

std::vector<u8> StoryTalkWindowPng()
{
    StoryCanvas c(256, 64);
    c.FillRoundRect(0, 0, 256, 64, 10.0f, StoryRgba(16, 24, 56, 215));
    c.StrokeRoundRect(2, 2, 254, 62, 8.0f, 1.5f, StoryRgba(200, 210, 255, 230));
    return c.Png();
}

std::vector<u8> StoryPlacePlatePng(s32 iIcon)
{
    StoryCanvas c(256, 32);
    c.FillRoundRect(0, 0, 256, 32, 8.0f, StoryRgba(16, 24, 56, 200));
    c.StrokeRoundRect(1, 1, 255, 31, 7.0f, 1.5f, StoryRgba(200, 210, 255, 220));
    const StoryRgba ink(255, 230, 150);
    switch (iIcon) {
    case 0:  // a house
        c.FillTriangle(6, 15, 26, 15, 16, 5, ink);
        c.FillRect(9, 15, 23, 27, ink);
        c.FillRect(14, 20, 18, 27, StoryRgba(16, 24, 56));
        break;
    case 1:  // a market stall
        c.FillTriangle(5, 12, 27, 12, 16, 5, ink);
        c.FillRect(7, 12, 9, 27, ink);
        c.FillRect(23, 12, 25, 27, ink);
        c.FillRect(7, 20, 25, 23, ink);
        break;
    case 2:  // a fountain
        c.FillEllipse(16, 24, 11, 3.5f, ink);
        c.FillRect(14, 10, 18, 24, ink);
        c.FillEllipse(16, 9, 6, 3, ink);
        break;
    default:  // a tree
        c.FillEllipse(16, 12, 9, 8, ink);
        c.FillRect(14, 18, 18, 27, ink);
        break;
    }
    return c.Png();
}

namespace {

// The colours of a rounded label plate 32 pixels high: its fill, its rim,
// its text and the text's shadow.
struct LabelPlateColours {
    StoryRgba fill, rim, shadow, text;
};

// A rounded plate iWidth x 32 with sText centred on it.
std::vector<u8> LabelPlatePng(s32 iWidth, const std::string& sText, const LabelPlateColours& k)
{
    StoryCanvas c(u32(iWidth), 32);
    c.FillRoundRect(0, 0, iWidth, 32, 8.0f, k.fill);
    c.StrokeRoundRect(1, 1, iWidth - 1, 31, 7.0f, 1.5f, k.rim);
    const s32 iScale = 3;
    const s32 x = (iWidth - StoryCanvas::TextWidth(sText, iScale)) / 2;
    c.DrawText(x + 1, 6, sText, iScale, k.shadow);
    c.DrawText(x, 5, sText, iScale, k.text);
    return c.Png();
}

}  // namespace

std::vector<u8> StoryNamePlatePng(const std::string& sName)
{
    return LabelPlatePng(128, sName,
                         {StoryRgba(230, 120, 60, 240), StoryRgba(255, 235, 200, 255), StoryRgba(90, 40, 10, 200),
                          StoryRgba(255, 255, 255)});
}

std::vector<u8> StoryModeMarkPng(const std::string& sName)
{
    return LabelPlatePng(192, sName,
                         {StoryRgba(20, 30, 70, 230), StoryRgba(240, 200, 90, 255), StoryRgba(0, 0, 0, 200),
                          StoryRgba(255, 230, 120)});
}

std::vector<u8> StoryCursorPng()
{
    StoryCanvas c(32, 32);
    c.FillTriangle(6, 9, 26, 9, 16, 25, StoryRgba(255, 230, 120));
    return c.Png();
}

std::vector<u8> StoryChapterPng(s32 nChapter)
{
    StoryCanvas c(256, 48);
    for (s32 x = 0; x < 256; ++x) {
        // Fades out towards both ends.
        const f32 edge = Clamp01(std::min(f32(x), f32(255 - x)) / 48.0f);
        for (s32 y = 6; y < 42; ++y) c.Blend(x, y, StoryRgba(20, 20, 40, 200), edge);
        c.Blend(x, 6, StoryRgba(240, 200, 110), edge);
        c.Blend(x, 41, StoryRgba(240, 200, 110), edge);
    }
    if (nChapter > 0) {
        const std::string sText = "CHAPTER " + std::to_string(nChapter);
        c.DrawText((256 - StoryCanvas::TextWidth(sText, 3)) / 2, 14, sText, 3, StoryRgba(255, 240, 200));
    }
    return c.Png();
}

std::vector<u8> StoryBacklogSheetPng()
{
    StoryCanvas c(64, 64, StoryRgba(0, 0, 20, 190));
    return c.Png();
}

std::vector<u8> StoryBacklogRowPng()
{
    StoryCanvas c(256, 32);
    c.FillRoundRect(0, 0, 256, 32, 6.0f, StoryRgba(40, 50, 100, 200));
    c.StrokeRoundRect(1, 1, 255, 31, 5.0f, 1.0f, StoryRgba(150, 170, 240, 220));
    return c.Png();
}

std::vector<u8> StoryArrowPng(bool bDown)
{
    StoryCanvas c(32, 32);
    if (bDown) {
        c.FillTriangle(4, 8, 28, 8, 16, 26, StoryRgba(220, 230, 255));
    } else {
        c.FillTriangle(4, 24, 28, 24, 16, 6, StoryRgba(220, 230, 255));
    }
    return c.Png();
}

namespace {

// The story's speaker is Mia (the demo's character 1): her portrait wears
// the colours the gauge window, the character select and VS give her.
constexpr s32 kSpeakerChara = 1;

StoryRgba Rgba(const ArtColour& c) { return StoryRgba(c[0], c[1], c[2], c[3]); }

// Her brows: her hair's colour darkened, so that fair hair still shows them.
StoryRgba SpeakerBrows() { return Rgba(ArtShade(GaugeFaceLookOf(kSpeakerChara, false).hair, 0.6f)); }

}  // namespace

std::vector<u8> StoryFaceAtlasRgba(u32 uSize)
{
    StoryCanvas c(uSize, uSize);
    const f32 s = f32(uSize);
    const GaugeFaceLook look = GaugeFaceLookOf(kSpeakerChara, false);
    const StoryRgba skin = Rgba(look.skin), hair = Rgba(look.hair), brows = SpeakerBrows(), line(70, 40, 30);
    const StoryRgba eyes = Rgba(look.eyes);
    // The face half: portrait space (u right, v down) squeezed into s/2 x s.
    const f32 fw = s * 0.5f, fh = s;
    auto fx = [fw](f32 u) { return u * fw; };
    auto fy = [fh](f32 v) { return v * fh; };
    // Neck and shoulders, then the head.
    c.FillRect(s32(fx(0.44f)), s32(fy(0.7f)), s32(fx(0.56f)), s32(fy(0.86f)), Rgba(ArtShade(look.skin, 0.93f)));
    c.FillEllipse(fx(0.5f), fy(1.02f), fx(0.36f), fy(0.17f), Rgba(look.coat));
    c.FillEllipse(fx(0.5f), fy(0.5f), fx(0.2f), fy(0.27f), skin);
    c.FillEllipse(fx(0.3f), fy(0.52f), fx(0.025f), fy(0.05f), skin);   // ears
    c.FillEllipse(fx(0.7f), fy(0.52f), fx(0.025f), fy(0.05f), skin);
    c.FillEllipse(fx(0.38f), fy(0.6f), fx(0.035f), fy(0.02f), StoryRgba(250, 150, 150, 90));   // cheeks
    c.FillEllipse(fx(0.62f), fy(0.6f), fx(0.035f), fy(0.02f), StoryRgba(250, 150, 150, 90));
    c.FillTriangle(fx(0.5f), fy(0.55f), fx(0.485f), fy(0.62f), fx(0.51f), fy(0.62f), StoryRgba(220, 170, 150));   // nose
    // The closed mouth, the eyes with their lash lines and the brows: the
    // runtime's eye warps close these for a blink and the lip parts open
    // over the mouth line.
    c.FillEllipse(fx(0.5f), fy(0.7f), fx(0.04f), fy(0.006f), StoryRgba(190, 90, 90));
    for (f32 u : {0.4f, 0.6f}) {
        c.FillEllipse(fx(u), fy(0.47f), fx(0.045f), fy(0.028f), StoryRgba(255, 255, 255));
        c.FillEllipse(fx(u), fy(0.47f), fx(0.022f), fy(0.026f), eyes);
        c.FillEllipse(fx(u), fy(0.47f), fx(0.011f), fy(0.013f), StoryRgba(20, 20, 20));
        c.FillEllipse(fx(u) + fx(0.008f), fy(0.462f), fx(0.006f), fy(0.005f), StoryRgba(255, 255, 255));
        c.FillRect(s32(fx(u - 0.05f)), s32(fy(0.44f)), s32(fx(u + 0.05f)), s32(fy(0.447f)), line);
        c.FillRect(s32(fx(u - 0.045f)), s32(fy(0.375f)), s32(fx(u + 0.045f)), s32(fy(0.385f)), brows);
    }
    // The hair quarter: portrait space into s/2 x s/2 at the top right.
    const f32 hx0 = s * 0.5f, hs = s * 0.5f;
    auto hx = [hx0, hs](f32 u) { return hx0 + u * hs; };
    auto hy = [hs](f32 v) { return v * hs; };
    c.FillEllipse(hx(0.5f), hy(0.27f), hs * 0.23f, hs * 0.12f, hair);
    c.FillRect(s32(hx(0.275f)), s32(hy(0.27f)), s32(hx(0.32f)), s32(hy(0.62f)), hair);   // side locks
    c.FillRect(s32(hx(0.68f)), s32(hy(0.27f)), s32(hx(0.725f)), s32(hy(0.62f)), hair);
    for (s32 i = 0; i < 5; ++i) {   // fringe
        const f32 u = 0.34f + 0.08f * f32(i);
        c.FillTriangle(hx(u - 0.05f), hy(0.3f), hx(u + 0.05f), hy(0.3f), hx(u), hy(0.355f), hair);
    }
    // Feature cells: 4 x 4 cells of s/8 in the bottom-right quarter.
    const f32 cs = s * 0.125f;
    auto cell = [&](s32 n, f32* px, f32* py) {
        *px = s * 0.5f + cs * f32(n % 4);
        *py = s * 0.5f + cs * f32(n / 4);
    };
    f32 x = 0, y = 0;
    // The lips lie closed, parted by a thin line: the talk channels open
    // the mouth by pulling the jaw down under that line.
    cell(0, &x, &y);   // lips
    c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.42f, cs * 0.2f, StoryRgba(200, 80, 90));
    c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.34f, cs * 0.04f, StoryRgba(110, 30, 40));
    // Shadows: faint, kept off the cell's edges. The lips and lashes are
    // mapped with their texture coordinates clamped to the lips cell (the
    // lips region reaches past the mouth box, the lash rings lie around the
    // eyes): clamped samples sit on that cell's edge and pick up half of the
    // texel beside it, so a shadow reaching that edge drew a seam down the
    // chin where the lips region ends.
    cell(1, &x, &y);
    const f32 fShadowMargin = cs * 0.0625f;
    c.FillRect(s32(x + fShadowMargin), s32(y + fShadowMargin), s32(x + cs - fShadowMargin), s32(y + cs - fShadowMargin),
               StoryRgba(240, 220, 215, 40));
    for (s32 n : {2, 3}) {   // teeth
        cell(n, &x, &y);
        c.FillRoundRect(s32(x + cs * 0.1f), s32(y + cs * 0.3f), s32(x + cs * 0.9f), s32(y + cs * 0.7f), cs * 0.1f, StoryRgba(250, 250, 245));
    }
    for (s32 n : {4, 5}) {   // eyes
        cell(n, &x, &y);
        c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.48f, cs * 0.4f, StoryRgba(255, 255, 255));
        c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.24f, cs * 0.38f, eyes);
        c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.12f, cs * 0.2f, StoryRgba(20, 20, 20));
    }
    for (s32 n : {6, 7}) {   // eye shadows
        cell(n, &x, &y);
        c.FillRect(s32(x), s32(y), s32(x + cs), s32(y + cs * 0.25f), StoryRgba(120, 80, 70, 110));
    }
    for (s32 n : {8, 9}) {   // reflections
        cell(n, &x, &y);
        c.FillEllipse(x + cs * 0.62f, y + cs * 0.35f, cs * 0.12f, cs * 0.12f, StoryRgba(255, 255, 255, 230));
    }
    for (s32 n : {10, 11}) {   // brows
        cell(n, &x, &y);
        c.FillRoundRect(s32(x + cs * 0.05f), s32(y + cs * 0.35f), s32(x + cs * 0.95f), s32(y + cs * 0.65f), cs * 0.15f, brows);
    }
    std::vector<u8> rgba(size_t(uSize) * uSize * 4);
    for (u32 yy = 0; yy < uSize; ++yy) {
        for (u32 xx = 0; xx < uSize; ++xx) {
            const StoryRgba p = c.Get(s32(xx), s32(yy));
            u8* q = &rgba[(size_t(yy) * uSize + xx) * 4];
            q[0] = p.r;
            q[1] = p.g;
            q[2] = p.b;
            q[3] = p.a;
        }
    }
    return rgba;
}

std::vector<u8> StoryFaceAtlasWideRgba(u32 uSize)
{
    const std::vector<u8> face = StoryFaceAtlasRgba(uSize);
    StoryCanvas c(uSize, uSize);
    const f32 cs = f32(uSize) * 0.25f;
    auto cell = [cs](s32 n, f32* px, f32* py) {
        *px = cs * f32(n % 4);
        *py = cs * f32(n / 4);
    };
    f32 x = 0, y = 0;
    // A soft patch of colour, strongest in its middle and fading out to its
    // rim, so that a stretched blush has no edge.
    auto soft = [&c](f32 cx, f32 cy, f32 rx, f32 ry, StoryRgba colour) {
        for (s32 py = s32(cy - ry); py <= s32(cy + ry); ++py) {
            for (s32 px = s32(cx - rx); px <= s32(cx + rx); ++px) {
                const f32 dx = (f32(px) + 0.5f - cx) / rx, dy = (f32(py) + 0.5f - cy) / ry;
                const f32 d = dx * dx + dy * dy;
                if (d < 1.0f) c.Blend(px, py, colour, (1.0f - d) * (1.0f - d));
            }
        }
    };
    cell(0, &x, &y);   // blush
    soft(x + cs * 0.5f, y + cs * 0.5f, cs * 0.46f, cs * 0.3f, StoryRgba(240, 110, 125, 170));
    cell(14, &x, &y);  // a flush over both cheeks and the nose: two patches, a faint bridge, a few strokes
    soft(x + cs * 0.2f, y + cs * 0.55f, cs * 0.19f, cs * 0.3f, StoryRgba(240, 110, 125, 190));
    soft(x + cs * 0.8f, y + cs * 0.55f, cs * 0.19f, cs * 0.3f, StoryRgba(240, 110, 125, 190));
    soft(x + cs * 0.5f, y + cs * 0.45f, cs * 0.3f, cs * 0.14f, StoryRgba(240, 120, 130, 90));
    for (f32 u : {0.12f, 0.2f, 0.28f, 0.72f, 0.8f, 0.88f}) {
        c.FillTriangle(x + cs * (u + 0.03f), y + cs * 0.42f, x + cs * (u + 0.05f), y + cs * 0.44f, x + cs * (u - 0.03f),
                       y + cs * 0.68f, StoryRgba(215, 80, 100, 170));
    }
    cell(1, &x, &y);   // tear
    c.FillTriangle(x + cs * 0.5f, y + cs * 0.05f, x + cs * 0.27f, y + cs * 0.6f, x + cs * 0.73f, y + cs * 0.6f,
                   StoryRgba(120, 180, 255, 230));
    c.FillEllipse(x + cs * 0.5f, y + cs * 0.66f, cs * 0.24f, cs * 0.24f, StoryRgba(120, 180, 255, 230));
    c.FillEllipse(x + cs * 0.42f, y + cs * 0.6f, cs * 0.07f, cs * 0.1f, StoryRgba(235, 245, 255, 240));
    cell(2, &x, &y);   // anger mark: four bent strokes around a centre
    for (s32 q = 0; q < 4; ++q) {
        const f32 qx = (q % 2) != 0 ? 0.58f : 0.1f, qy = (q / 2) != 0 ? 0.58f : 0.1f;
        const f32 hx = (q % 2) != 0 ? qx : qx + 0.22f, hy = (q / 2) != 0 ? qy : qy + 0.22f;
        c.FillRect(s32(x + cs * qx), s32(y + cs * hy), s32(x + cs * (qx + 0.3f)), s32(y + cs * (hy + 0.08f)),
                   StoryRgba(220, 30, 40));
        c.FillRect(s32(x + cs * hx), s32(y + cs * qy), s32(x + cs * (hx + 0.08f)), s32(y + cs * (qy + 0.3f)),
                   StoryRgba(220, 30, 40));
    }
    cell(3, &x, &y);   // gloom lines
    for (s32 i = 0; i < 5; ++i) {
        const f32 u = 0.08f + 0.2f * f32(i);
        c.FillRect(s32(x + cs * u), s32(y + cs * 0.05f), s32(x + cs * (u + 0.07f)), s32(y + cs * 0.95f),
                   StoryRgba(80, 60, 140, 160));
    }
    // Brows: frowning (inner end low) and drooping (inner end high); the
    // inner end of the right brow is on its cell's left.
    const StoryRgba hair = SpeakerBrows();
    for (s32 n : {4, 5, 6, 7}) {
        cell(n, &x, &y);
        const bool bFrown = n < 6, bRight = (n % 2) == 0;
        const f32 yIn = bFrown ? 0.62f : 0.38f, yOut = bFrown ? 0.38f : 0.62f;
        const f32 xIn = bRight ? 0.05f : 0.95f, xOut = bRight ? 0.95f : 0.05f;
        c.FillTriangle(x + cs * xIn, y + cs * (yIn - 0.1f), x + cs * xOut, y + cs * (yOut - 0.08f), x + cs * xIn,
                       y + cs * (yIn + 0.1f), hair);
        c.FillTriangle(x + cs * xOut, y + cs * (yOut - 0.08f), x + cs * xOut, y + cs * (yOut + 0.08f), x + cs * xIn,
                       y + cs * (yIn + 0.1f), hair);
    }
    // The close-up's pieces, each kept off its cell's edges: an eyeball's
    // white, a pupil and an iris (white discs the drawing tints), a glint,
    // a soft lid shadow and a ribbon.
    cell(8, &x, &y);
    c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.44f, cs * 0.36f, StoryRgba(250, 250, 250));
    cell(9, &x, &y);
    c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.3f, cs * 0.3f, StoryRgba(255, 255, 255));
    cell(10, &x, &y);
    c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.44f, cs * 0.44f, StoryRgba(255, 255, 255));
    cell(11, &x, &y);
    c.FillEllipse(x + cs * 0.6f, y + cs * 0.4f, cs * 0.14f, cs * 0.14f, StoryRgba(255, 255, 255, 235));
    cell(12, &x, &y);
    c.FillRect(s32(x + cs * 0.05f), s32(y + cs * 0.05f), s32(x + cs * 0.95f), s32(y + cs * 0.95f),
               StoryRgba(90, 60, 60, 90));
    cell(13, &x, &y);
    c.FillTriangle(x + cs * 0.5f, y + cs * 0.5f, x + cs * 0.06f, y + cs * 0.2f, x + cs * 0.06f, y + cs * 0.8f,
                   StoryRgba(210, 40, 70));
    c.FillTriangle(x + cs * 0.5f, y + cs * 0.5f, x + cs * 0.94f, y + cs * 0.2f, x + cs * 0.94f, y + cs * 0.8f,
                   StoryRgba(210, 40, 70));
    c.FillEllipse(x + cs * 0.5f, y + cs * 0.5f, cs * 0.1f, cs * 0.1f, StoryRgba(170, 20, 50));
    std::vector<u8> rgba(size_t(uSize) * uSize * 8);
    for (u32 yy = 0; yy < uSize; ++yy) {
        std::copy_n(&face[size_t(yy) * uSize * 4], size_t(uSize) * 4, &rgba[size_t(yy) * uSize * 8]);
        for (u32 xx = 0; xx < uSize; ++xx) {
            const StoryRgba p = c.Get(s32(xx), s32(yy));
            u8* q = &rgba[(size_t(yy) * uSize * 2 + uSize + xx) * 4];
            q[0] = p.r;
            q[1] = p.g;
            q[2] = p.b;
            q[3] = p.a;
        }
    }
    return rgba;
}
