// The painter and the drawn-package writer (see ui_art_map.h).
#include "tools/ui_art_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "system/name_hash.h"
#include "tools/act_result_writer.h"
#include "tools/ccatwriter.h"
#include "tools/image_writer.h"
#include "tools/matanim_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"
#include "tools/demo_names.h"
#include "tools/charsel_art.h"
#include "tools/news_art.h"
#include "tools/tower_art.h"
#include "tools/vs_art.h"
#include "tools/texture_fit.h"
#include "tools/ui_art.h"

// ---- painter

UiArtCanvas::UiArtCanvas(s32 iWidth, s32 iHeight)
    : m_iWidth(iWidth), m_iHeight(iHeight), m_pixels(size_t(iWidth) * size_t(iHeight) * 4, 0)
{
}

ArtUv UiArtCanvas::Uv(s32 x, s32 y, s32 w, s32 h) const
{
    ArtUv uv;
    uv.fU0 = (f32(x) + 0.5f) / f32(m_iWidth);
    uv.fV0 = (f32(y) + 0.5f) / f32(m_iHeight);
    uv.fU1 = (f32(x + w) - 0.5f) / f32(m_iWidth);
    uv.fV1 = (f32(y + h) - 0.5f) / f32(m_iHeight);
    return uv;
}

void UiArtCanvas::Blend(s32 x, s32 y, const ArtColour& c, f32 fCover)
{
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight || fCover <= 0.0f) {
        return;
    }
    u8* p = &m_pixels[(size_t(y) * size_t(m_iWidth) + size_t(x)) * 4];
    const f32 a = std::min(1.0f, fCover) * f32(c[3]) / 255.0f;
    const f32 fDst = f32(p[3]) / 255.0f;
    const f32 fOut = a + fDst * (1.0f - a);
    for (s32 k = 0; k < 3; ++k) {
        const f32 v = fOut > 0.0f ? (f32(c[size_t(k)]) * a + f32(p[k]) * fDst * (1.0f - a)) / fOut : 0.0f;
        p[k] = u8(std::clamp(v + 0.5f, 0.0f, 255.0f));
    }
    p[3] = u8(std::clamp(fOut * 255.0f + 0.5f, 0.0f, 255.0f));
}

void UiArtCanvas::Fill(s32 x, s32 y, s32 w, s32 h, const ArtColour& c)
{
    for (s32 j = std::max(0, y); j < std::min(m_iHeight, y + h); ++j) {
        for (s32 i = std::max(0, x); i < std::min(m_iWidth, x + w); ++i) {
            u8* p = &m_pixels[(size_t(j) * size_t(m_iWidth) + size_t(i)) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = c[3];
        }
    }
}

void UiArtCanvas::Gradient(s32 x, s32 y, s32 w, s32 h, const ArtColour& top, const ArtColour& bottom)
{
    for (s32 j = 0; j < h; ++j) {
        Fill(x, y + j, w, 1, ArtMix(top, bottom, h > 1 ? f32(j) / f32(h - 1) : 0.0f));
    }
}

void UiArtCanvas::Frame(s32 x, s32 y, s32 w, s32 h, const ArtColour& c, s32 iThick)
{
    Fill(x, y, w, iThick, c);
    Fill(x, y + h - iThick, w, iThick, c);
    Fill(x, y, iThick, h, c);
    Fill(x + w - iThick, y, iThick, h, c);
}

void UiArtCanvas::Panel(s32 x, s32 y, s32 w, s32 h, const ArtColour& fill, const ArtColour& border, s32 iThick)
{
    Gradient(x, y, w, h, ArtShade(fill, 1.35f), ArtShade(fill, 0.75f));
    Frame(x, y, w, h, border, iThick);
    if (w > 2 * iThick + 4 && h > 2 * iThick + 4) {
        Frame(x + iThick + 1, y + iThick + 1, w - 2 * iThick - 2, h - 2 * iThick - 2, ArtMix(fill, kArtWhite, 0.35f), 1);
    }
    // Darkened corners give the plate some depth.
    for (s32 k = 0; k < iThick + 2; ++k) {
        for (s32 i = 0; i < iThick + 2 - k; ++i) {
            Blend(x + i, y + k, kArtDark, 0.6f);
            Blend(x + w - 1 - i, y + k, kArtDark, 0.6f);
            Blend(x + i, y + h - 1 - k, kArtDark, 0.6f);
            Blend(x + w - 1 - i, y + h - 1 - k, kArtDark, 0.6f);
        }
    }
}

void UiArtCanvas::Disc(f32 fCx, f32 fCy, f32 fR, const ArtColour& c)
{
    for (s32 j = s32(fCy - fR - 1); j <= s32(fCy + fR + 1); ++j) {
        for (s32 i = s32(fCx - fR - 1); i <= s32(fCx + fR + 1); ++i) {
            const f32 d = std::hypot(f32(i) + 0.5f - fCx, f32(j) + 0.5f - fCy);
            Blend(i, j, c, std::clamp(fR - d + 0.5f, 0.0f, 1.0f));
        }
    }
}

void UiArtCanvas::Ring(f32 fCx, f32 fCy, f32 fR, f32 fThick, const ArtColour& c)
{
    for (s32 j = s32(fCy - fR - 1); j <= s32(fCy + fR + 1); ++j) {
        for (s32 i = s32(fCx - fR - 1); i <= s32(fCx + fR + 1); ++i) {
            const f32 d = std::hypot(f32(i) + 0.5f - fCx, f32(j) + 0.5f - fCy);
            const f32 fOuter = std::clamp(fR - d + 0.5f, 0.0f, 1.0f);
            const f32 fInner = std::clamp(d - (fR - fThick) + 0.5f, 0.0f, 1.0f);
            Blend(i, j, c, std::min(fOuter, fInner));
        }
    }
}

void UiArtCanvas::Ellipse(f32 fCx, f32 fCy, f32 fRx, f32 fRy, const ArtColour& c)
{
    const f32 fEdge = std::min(fRx, fRy);
    for (s32 j = s32(fCy - fRy - 1); j <= s32(fCy + fRy + 1); ++j) {
        for (s32 i = s32(fCx - fRx - 1); i <= s32(fCx + fRx + 1); ++i) {
            const f32 d = std::hypot((f32(i) + 0.5f - fCx) / fRx, (f32(j) + 0.5f - fCy) / fRy);
            Blend(i, j, c, std::clamp((1.0f - d) * fEdge + 0.5f, 0.0f, 1.0f));
        }
    }
}

void UiArtCanvas::Paste(const UiArtCanvas& src, s32 sx, s32 sy, s32 w, s32 h, s32 x, s32 y)
{
    for (s32 j = 0; j < h; ++j) {
        for (s32 i = 0; i < w; ++i) {
            const s32 u = sx + i, v = sy + j, tx = x + i, ty = y + j;
            if (u < 0 || v < 0 || u >= src.m_iWidth || v >= src.m_iHeight || tx < 0 || ty < 0 || tx >= m_iWidth ||
                ty >= m_iHeight) {
                continue;
            }
            std::memcpy(&m_pixels[(size_t(ty) * size_t(m_iWidth) + size_t(tx)) * 4],
                        &src.m_pixels[(size_t(v) * size_t(src.m_iWidth) + size_t(u)) * 4], 4);
        }
    }
}

void UiArtCanvas::Triangle(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, const ArtColour& c)
{
    const f32 fMinX = std::min({x0, x1, x2});
    const f32 fMaxX = std::max({x0, x1, x2});
    const f32 fMinY = std::min({y0, y1, y2});
    const f32 fMaxY = std::max({y0, y1, y2});
    const f32 fArea = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (fArea == 0.0f) {
        return;
    }
    for (s32 j = s32(fMinY); j <= s32(fMaxY); ++j) {
        for (s32 i = s32(fMinX); i <= s32(fMaxX); ++i) {
            const f32 px = f32(i) + 0.5f;
            const f32 py = f32(j) + 0.5f;
            const f32 w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / fArea;
            const f32 w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / fArea;
            const f32 w2 = 1.0f - w0 - w1;
            if (w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f) {
                Blend(i, j, c, 1.0f);
            }
        }
    }
}

void UiArtCanvas::Line(f32 x0, f32 y0, f32 x1, f32 y1, f32 fThick, const ArtColour& c)
{
    const f32 fLen = std::hypot(x1 - x0, y1 - y0);
    const s32 nSteps = std::max(1, s32(fLen * 2.0f));
    for (s32 s = 0; s <= nSteps; ++s) {
        const f32 t = f32(s) / f32(nSteps);
        Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, fThick * 0.5f, c);
    }
}

void UiArtCanvas::TextIn(s32 x, s32 y, s32 w, s32 h, const std::string& text, s32 iScale, const ArtColour& c)
{
    // Drawn on a clear canvas of the box's size, then laid over this one.
    UiCanvas letters(w, h);
    letters.Fill(0, 0, w, h, UiRgba(0, 0, 0, 0));
    letters.TextIn(0, 0, w, h, text, iScale, UiRgba(c[0], c[1], c[2], c[3]));
    const std::vector<u8>& px = letters.Pixels();
    for (s32 j = 0; j < h; ++j) {
        for (s32 i = 0; i < w; ++i) {
            const u8* p = &px[(size_t(j) * size_t(w) + size_t(i)) * 4];
            Blend(x + i, y + j, {p[0], p[1], p[2], 255}, f32(p[3]) / 255.0f);
        }
    }
}

void UiArtCanvas::Lock(s32 x, s32 y, s32 w, s32 h, const ArtColour& c)
{
    const f32 fCx = f32(x) + f32(w) * 0.5f;
    Ring(fCx, f32(y) + f32(h) * 0.42f, f32(w) * 0.28f, f32(w) * 0.09f, c);
    Fill(x + w / 6, y + h * 2 / 5, w * 2 / 3, h * 3 / 5 - 1, c);
    Disc(fCx, f32(y) + f32(h) * 0.68f, f32(w) * 0.07f, kArtDark);
}

void UiArtCanvas::Star(f32 fCx, f32 fCy, f32 fR, const ArtColour& c)
{
    const f32 kPi = 3.14159265f;
    for (s32 k = 0; k < 5; ++k) {
        const f32 a = -kPi * 0.5f + f32(k) * 2.0f * kPi / 5.0f;
        const f32 b0 = a - kPi / 5.0f;
        const f32 b1 = a + kPi / 5.0f;
        const f32 r = fR * 0.42f;
        Triangle(fCx + fR * std::cos(a), fCy + fR * std::sin(a), fCx + r * std::cos(b0), fCy + r * std::sin(b0),
                 fCx + r * std::cos(b1), fCy + r * std::sin(b1), c);
        Triangle(fCx, fCy, fCx + r * std::cos(b0), fCy + r * std::sin(b0), fCx + r * std::cos(b1),
                 fCy + r * std::sin(b1), c);
    }
}

void UiArtCanvas::Heart(f32 fCx, f32 fCy, f32 fR, const ArtColour& c)
{
    Disc(fCx - fR * 0.5f, fCy - fR * 0.2f, fR * 0.55f, c);
    Disc(fCx + fR * 0.5f, fCy - fR * 0.2f, fR * 0.55f, c);
    Triangle(fCx - fR * 1.02f, fCy - fR * 0.02f, fCx + fR * 1.02f, fCy - fR * 0.02f, fCx, fCy + fR, c);
}

void UiArtCanvas::Speckle(s32 x, s32 y, s32 w, s32 h, s32 iAmount, u32 uSeed)
{
    for (s32 j = std::max(0, y); j < std::min(m_iHeight, y + h); ++j) {
        for (s32 i = std::max(0, x); i < std::min(m_iWidth, x + w); ++i) {
            u32 v = u32(i) * 374761393u + u32(j) * 668265263u + uSeed * 2246822519u;
            v = (v ^ (v >> 13)) * 1274126177u;
            const s32 d = s32(v >> 24) % (2 * iAmount + 1) - iAmount;
            u8* p = &m_pixels[(size_t(j) * size_t(m_iWidth) + size_t(i)) * 4];
            for (s32 k = 0; k < 3; ++k) {
                p[k] = u8(std::clamp(s32(p[k]) + d, 0, 255));
            }
        }
    }
}

std::vector<u8> UiArtCanvas::Png() const { return WritePng(u32(m_iWidth), u32(m_iHeight), 4, m_pixels); }

namespace {

u16 Pack565(const f32* c)
{
    const auto q = [](f32 v, s32 iMax) { return u16(std::clamp(s32(v / 255.0f * f32(iMax) + 0.5f), 0, iMax)); };
    return u16((q(c[0], 31) << 11) | (q(c[1], 63) << 5) | q(c[2], 31));
}

void Unpack565(u16 v, f32* c)
{
    c[0] = f32((v >> 11) & 31) * 255.0f / 31.0f;
    c[1] = f32((v >> 5) & 63) * 255.0f / 63.0f;
    c[2] = f32(v & 31) * 255.0f / 31.0f;
}

// One 4 x 4 block in DXT5: alpha end points min and max (eight-step ramp),
// colour end points at the ends of the block's box along its widest channel.
void EncodeDxt5Block(const u8 (*px)[4], u8* pOut)
{
    u8 uAMin = 255, uAMax = 0;
    for (s32 i = 0; i < 16; ++i) {
        uAMin = std::min(uAMin, px[i][3]);
        uAMax = std::max(uAMax, px[i][3]);
    }
    pOut[0] = uAMax;
    pOut[1] = uAMin;
    u64 uBits = 0;
    for (s32 i = 0; i < 16; ++i) {
        s32 iCode = 0;
        if (uAMax > uAMin) {
            // Ramp position 0 (max) .. 7 (min) mapped onto the codes 0, 2..7, 1.
            const s32 t = s32(std::lround(f32(uAMax - px[i][3]) * 7.0f / f32(uAMax - uAMin)));
            iCode = t == 0 ? 0 : (t == 7 ? 1 : t + 1);
        }
        uBits |= u64(iCode) << (3 * i);
    }
    for (s32 k = 0; k < 6; ++k) {
        pOut[2 + k] = u8(uBits >> (8 * k));
    }
    f32 afMin[3] = {255, 255, 255}, afMax[3] = {0, 0, 0};
    for (s32 i = 0; i < 16; ++i) {
        for (s32 k = 0; k < 3; ++k) {
            afMin[k] = std::min(afMin[k], f32(px[i][k]));
            afMax[k] = std::max(afMax[k], f32(px[i][k]));
        }
    }
    u16 u0 = Pack565(afMax), u1 = Pack565(afMin);
    if (u0 < u1) {
        std::swap(u0, u1);
    }
    f32 pal[4][3];
    Unpack565(u0, pal[0]);
    Unpack565(u1, pal[1]);
    for (s32 k = 0; k < 3; ++k) {
        pal[2][k] = (2.0f * pal[0][k] + pal[1][k]) / 3.0f;
        pal[3][k] = (pal[0][k] + 2.0f * pal[1][k]) / 3.0f;
    }
    u32 uIdx = 0;
    for (s32 i = 0; i < 16; ++i) {
        s32 iBest = 0;
        f32 fBest = 1e30f;
        for (s32 p = 0; p < (u0 == u1 ? 1 : 4); ++p) {
            f32 d = 0.0f;
            for (s32 k = 0; k < 3; ++k) {
                d += (pal[p][k] - f32(px[i][k])) * (pal[p][k] - f32(px[i][k]));
            }
            if (d < fBest) {
                fBest = d;
                iBest = p;
            }
        }
        uIdx |= u32(iBest) << (2 * i);
    }
    pOut[8] = u8(u0);
    pOut[9] = u8(u0 >> 8);
    pOut[10] = u8(u1);
    pOut[11] = u8(u1 >> 8);
    for (s32 k = 0; k < 4; ++k) {
        pOut[12 + k] = u8(uIdx >> (8 * k));
    }
}

}  // namespace

std::vector<u8> UiArtCanvas::Dds() const
{
    const s32 bw = (m_iWidth + 3) / 4, bh = (m_iHeight + 3) / 4;
    std::vector<u8> blocks(size_t(bw) * size_t(bh) * 16);
    for (s32 by = 0; by < bh; ++by) {
        for (s32 bx = 0; bx < bw; ++bx) {
            u8 px[16][4];
            for (s32 j = 0; j < 4; ++j) {
                for (s32 i = 0; i < 4; ++i) {
                    const s32 x = std::min(m_iWidth - 1, bx * 4 + i), y = std::min(m_iHeight - 1, by * 4 + j);
                    const u8* p = &m_pixels[(size_t(y) * size_t(m_iWidth) + size_t(x)) * 4];
                    std::copy(p, p + 4, px[j * 4 + i]);
                }
            }
            EncodeDxt5Block(px, &blocks[(size_t(by) * size_t(bw) + size_t(bx)) * 16]);
        }
    }
    return WriteDds(plat::FMT_DXT5, u32(m_iWidth), u32(m_iHeight), {blocks});
}

// ---- elements

UiArtSprite& UiArtElement::Sprite(const std::string& node, f32 x, f32 y, f32 w, f32 h, const ArtUv& uv, s32 iModel)
{
    if (models.size() <= size_t(iModel)) {
        models.resize(size_t(iModel) + 1);
    }
    UiArtSprite s;
    s.node = node;
    s.fX = x;
    s.fY = y;
    s.fW = w;
    s.fH = h;
    s.uv = uv;
    models[size_t(iModel)].push_back(s);
    return models[size_t(iModel)].back();
}

s32 UiArtElement::AddMaterial(const std::string& name, s32 iTexture)
{
    if (desc.materials.empty()) {
        desc.materials.push_back(desc.name + "_mat");
    }
    materialTexture.resize(desc.materials.size(), 0);
    desc.materials.push_back(name);
    materialTexture.push_back(iTexture);
    return s32(desc.materials.size()) - 1;
}

void UiArtElement::StateLayers(std::vector<s32> layers)
{
    clipLayer = std::move(layers);
    nLayers = 0;
    for (s32 k : clipLayer) {
        nLayers = std::max(nLayers, k + 1);
    }
}

// ---- package

namespace {

s16 UvFixed(f32 f) { return s16(std::clamp(std::lround(f * 1024.0f), -32768L, 32767L)); }

std::vector<std::string> ArtMaterials(const UiElementDesc& e)
{
    return e.materials.empty() ? std::vector<std::string>{e.name + "_mat"} : e.materials;
}

// A node of one layout model: its place at rest (in the model's space) and
// the node it hangs from (empty: root).
struct ArtNode {
    std::string name;
    f32 afPlace[3] = {};
    std::string parent;
};

// The nodes of model iOccurrence after root: the element's at their places
// for that model, then the layers. A node comes after the node it hangs
// from (the model's parent links point back).
std::vector<ArtNode> ArtModelNodes(const UiArtElement& a, s32 iOccurrence)
{
    const std::vector<UiNodeDesc>* pPlaces =
        size_t(iOccurrence) < a.modelPlaces.size() ? &a.modelPlaces[size_t(iOccurrence)] : nullptr;
    std::vector<ArtNode> pending;
    for (const UiNodeDesc& n : a.desc.nodes) {
        const UiNodeDesc* pNode = &n;
        if (pPlaces != nullptr) {
            for (const UiNodeDesc& place : *pPlaces) {
                if (place.name == n.name) {
                    pNode = &place;
                }
            }
        }
        pending.push_back({n.name, {pNode->fX, pNode->fY, pNode->fZ}, pNode->parent});
    }
    // Each time the first node whose parent is already placed; when none is
    // (a parent the model lacks, or parents in a loop), the first left
    // hangs from root.
    std::vector<ArtNode> out;
    while (!pending.empty()) {
        auto it = std::find_if(pending.begin(), pending.end(), [&](const ArtNode& n) {
            return n.parent.empty() ||
                   std::any_of(out.begin(), out.end(), [&](const ArtNode& o) { return o.name == n.parent; });
        });
        if (it == pending.end()) {
            it = pending.begin();
            it->parent.clear();
        }
        out.push_back(*it);
        pending.erase(it);
    }
    for (s32 k = 0; k < a.nLayers; ++k) {
        out.push_back({"st_" + std::to_string(k), {0, 0, 0.5f}, {}});
    }
    return out;
}

// A node's index in the model (root 0); unknown names give root.
s32 ArtNodeIndex(const std::vector<ArtNode>& nodes, const std::string& name)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].name == name) {
            return s32(i) + 1;
        }
    }
    return 0;
}

std::vector<u8> ArtModel(const UiArtElement& a, s32 iOccurrence)
{
    std::vector<UiArtSprite> sprites;
    if (!a.models.empty()) {
        sprites = a.models[std::min(size_t(iOccurrence), a.models.size() - 1)];
    }
    if (sprites.empty()) {
        sprites.push_back(UiArtSprite());  // nothing to show: one empty quad
    }
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    f32 afMin[2] = {0.0f, 0.0f};
    f32 afMax[2] = {0.0f, 0.0f};
    const std::vector<std::string> materials = ArtMaterials(a.desc);
    for (size_t i = 0; i < materials.size(); ++i) {
        const bool bShader = i < a.materialShader.size() && !a.materialShader[i].empty();
        KmdMaterialDesc mat(bShader ? a.materialShader[i].c_str() : "FLAT", CalcNameHash(materials[i].c_str()));
        mat.iSlotCount = 1;
        mat.aSlot[0].iTexture = i < a.materialTexture.size() ? a.materialTexture[i] : 0;
        mat.aSlot[0].iStage = i < a.materialStage.size() ? a.materialStage[i] : 0;
        d.materials.push_back(mat);
    }
    const s32 nMaterials = s32(d.materials.size());
    const std::vector<ArtNode> nodes = ArtModelNodes(a, iOccurrence);
    for (size_t s = 0; s < sprites.size(); ++s) {
        const UiArtSprite& sp = sprites[s];
        const f32 x0 = sp.fX - sp.fW * 0.5f;
        const f32 x1 = sp.fX + sp.fW * 0.5f;
        const f32 y0 = sp.fY - sp.fH * 0.5f;
        const f32 y1 = sp.fY + sp.fH * 0.5f;
        // Screen y grows up; texture rows go down.
        const f32 aCorner[4][4] = {{x0, y1, sp.uv.fU0, sp.uv.fV0},
                                   {x1, y1, sp.uv.fU1, sp.uv.fV0},
                                   {x0, y0, sp.uv.fU0, sp.uv.fV1},
                                   {x1, y0, sp.uv.fU1, sp.uv.fV1}};
        const u32 uBase = u32(d.vertices.size());
        for (const auto& c : aCorner) {
            KmdVertexDesc v;
            v.afPosition[0] = c[0];
            v.afPosition[1] = c[1];
            v.afPosition[2] = sp.fZ;
            v.aaiUv[0][0] = UvFixed(c[2]);
            v.aaiUv[0][1] = UvFixed(c[3]);
            d.vertices.push_back(v);
        }
        d.indices.insert(d.indices.end(), {uBase, uBase + 1, uBase + 2, uBase + 2, uBase + 1, uBase + 3});
        d.ranges.push_back({2, u32(s) * 2});
        KmdPaletteDesc p;
        p.iCount = 1;
        p.aiNode[0] = ArtNodeIndex(nodes, sp.node);
        d.palettes.push_back(p);
        const s32 iMat = std::clamp(sp.iMaterial, 0, nMaterials - 1);
        KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, u16(iMat)), KmdCommand(KMD_CMD_PALETTE, u16(s)),
                        KmdCommand(KMD_CMD_PRIMITIVES, u16(s))});
        // Boxes are generous: nodes move the quads around the screen.
        g.afBoxMin[0] = g.afBoxMin[1] = -2000.0f;
        g.afBoxMax[0] = g.afBoxMax[1] = 2000.0f;
        g.afBoxMin[2] = -100.0f;
        g.afBoxMax[2] = 100.0f;
        d.groups.push_back(g);
        afMin[0] = std::min(afMin[0], x0);
        afMin[1] = std::min(afMin[1], y0);
        afMax[0] = std::max(afMax[0], x1);
        afMax[1] = std::max(afMax[1], y1);
    }
    d.afBoxMin[0] = d.afBoxMin[1] = -2000.0f;
    d.afBoxMax[0] = d.afBoxMax[1] = 2000.0f;
    (void)afMin;
    (void)afMax;
    d.nodes.push_back({CalcNameHash("root"), {0, 0, 0}, -1});
    // Node places are kept relative to the parent node.
    for (const ArtNode& n : nodes) {
        const s32 iParent = ArtNodeIndex(nodes, n.parent);
        const f32* pBase = iParent > 0 ? nodes[size_t(iParent - 1)].afPlace : nullptr;
        KmdNodeDesc k{CalcNameHash(n.name.c_str()), {n.afPlace[0], n.afPlace[1], n.afPlace[2]}, iParent};
        if (pBase != nullptr) {
            for (s32 c = 0; c < 3; ++c) k.afPosition[c] -= pBase[c];
        }
        d.nodes.push_back(k);
    }
    return WriteKmdImage(d);
}

std::vector<u8> PlainImage(u8 uShade) { return WritePng(2, 2, 4, std::vector<u8>(16, uShade)); }

std::vector<u8> ArtTextureSet(const UiArtElement& a, s32 iSet)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < a.desc.iTextureEntries; ++i) {
        const bool bGiven = size_t(iSet) < a.sets.size() && size_t(i) < a.sets[size_t(iSet)].size() &&
                            !a.sets[size_t(iSet)][size_t(i)].empty();
        if (bGiven) {
            images.push_back(a.sets[size_t(iSet)][size_t(i)]);
        } else if (i == 0 && !a.atlas.empty()) {
            images.push_back(a.atlas);
        } else {
            images.push_back(PlainImage(u8(32 * iSet + 16 * i)));
        }
    }
    return WriteFittedTextureBundle(images);
}

std::vector<u8> ArtSwapSet(const UiArtElement& a)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < a.desc.iSwapEntries; ++i) {
        if (size_t(i) < a.swap.size() && !a.swap[size_t(i)].empty()) {
            images.push_back(a.swap[size_t(i)]);
        } else {
            images.push_back(PlainImage(u8(128 + 16 * i)));
        }
    }
    return WriteFittedTextureBundle(images);
}

std::vector<u8> ArtClipMotion(const UiArtElement& a, s32 iClip)
{
    const UiClipDesc& c = a.desc.clips[size_t(iClip)];
    MotionBodyDesc b;
    b.iFrameCount = c.iFrameCount;
    MotionJointDesc root;
    root.uKey = CalcNameHash("root");
    const s32 iLast = c.iFrameCount > 1 ? c.iFrameCount - 1 : 1;
    for (s32 f = 0; f < (c.iFrameCount > 0 ? c.iFrameCount : 1); ++f) {
        root.lists[0].push_back({u16(f), c.fRootMoveX * f32(f) / f32(iLast)});
    }
    b.joints.push_back(root);
    for (const UiNodeDesc& n : a.desc.nodes) {
        MotionJointDesc j = UiNodeJoint(n);
        KeyNodeLists(&j, c, n.name);
        b.joints.push_back(j);
    }
    const s32 iShown = size_t(iClip) < a.clipLayer.size() ? a.clipLayer[size_t(iClip)] : -1;
    for (s32 k = 0; k < a.nLayers; ++k) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(("st_" + std::to_string(k)).c_str());
        const f32 fScale = k == iShown ? 1.0f : 0.0f;
        j.lists[2].push_back({0, 0.5f});
        for (s32 axis = 6; axis < 9; ++axis) {
            j.lists[size_t(axis)].push_back({0, fScale});
        }
        b.joints.push_back(j);
    }
    for (s32 k = 0; k < c.iExtraJoints; ++k) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(("extra_" + std::to_string(k)).c_str());
        b.joints.push_back(j);
    }
    return WriteKmoImage(b);
}

// The pictures hold still: every material at offset 0, fully opaque.
std::vector<u8> ArtClipMatAnim(const UiArtElement& a, const UiClipDesc& c)
{
    MatAnimDesc d;
    d.fFrameCount = c.fMatAnimFrames;
    d.bLoop = c.bMatAnimLoop;
    const s32 iFrames = s32(c.fMatAnimFrames + 0.999f);
    const s32 nMaterials = s32(ArtMaterials(a.desc).size());
    for (s32 f = 0; f < iFrames; ++f) {
        std::vector<MatAnimEntry> frame;
        for (s32 m = 0; m < nMaterials; ++m) {
            frame.push_back(MatAnimEntry{m, 0.0f, 0.0f, 1.0f});
        }
        d.frames.push_back(frame);
    }
    return WriteMatAnimRecord(d);
}

}  // namespace

std::vector<u8> WriteArtUiPackage(const std::vector<UiArtElement>& elements)
{
    CCatWriter w;
    for (const UiArtElement& a : elements) {
        for (s32 k = 0; k < a.desc.iModelCount; ++k) {
            w.File(CAT_SECTION_MODEL, a.desc.name, ArtModel(a, k));
        }
    }
    for (const UiArtElement& a : elements) {
        for (s32 k = 0; k < a.desc.iTextureSets; ++k) {
            w.File(CAT_SECTION_TEXTURE, a.desc.name, ArtTextureSet(a, k));
        }
        if (a.desc.bSwap) {
            w.File(CAT_SECTION_TEXTURE, a.desc.name + "_SWAP", ArtSwapSet(a));
        }
    }
    for (const UiArtElement& a : elements) {
        for (size_t c = 0; c < a.desc.clips.size(); ++c) {
            if (a.desc.clips[c].bWriteMotion) {
                w.File(CAT_SECTION_MOTION, a.desc.name, ArtClipMotion(a, s32(c)));
            }
        }
    }
    for (const UiArtElement& a : elements) {
        for (const UiClipDesc& c : a.desc.clips) {
            if (c.fMatAnimFrames > 0.0f) {
                w.File(CAT_SECTION_MATANIM, a.desc.name, ArtClipMatAnim(a, c));
            }
        }
    }
    w.NameTable();
    return w.Build();
}

// ---- the screens' pictures

#include "tools/act_result_writer.h"
#include "tools/action_ui_writer.h"
#include "tools/charsel_package_writer.h"
#include "tools/news_package_writer.h"
#include "tools/quest_package_writer.h"
#include "tools/setup_package_writer.h"
#include "tools/sound_test_package_writer.h"
#include "tools/tower_package_writer.h"
#include "tools/vs_package_writer.h"
#include "tools/world_package_writer.h"

#include <cstdio>
#include <filesystem>

namespace {

// The shared atlas every generic widget draws from (256 x 256):
//   rows of 64 texels: 0 plate, 1 highlighted plate, 2 pressed | locked,
//   3 icons: gem, star, arrow, ring cursor.
struct GenericAtlas {
    ArtUv plate, bright, pressed, locked, gem, star, arrow, ring;
};

GenericAtlas DrawGenericAtlas(UiArtCanvas& c, const ArtColour& accent)
{
    GenericAtlas g;
    c.Panel(0, 0, 256, 64, kArtPanel, ArtMix(accent, kArtGrey, 0.5f), 3);
    g.plate = c.Uv(0, 0, 256, 64);
    c.Panel(0, 64, 256, 64, kArtPanelLight, kArtGold, 4);
    c.Fill(8, 72, 6, 48, kArtGold);
    g.bright = c.Uv(0, 64, 256, 64);
    c.Panel(0, 128, 128, 64, ArtShade(accent, 0.7f), kArtWhite, 3);
    g.pressed = c.Uv(0, 128, 128, 64);
    c.Panel(128, 128, 128, 64, {60, 60, 66, 235}, kArtGrey, 3);
    c.Lock(172, 138, 40, 44, kArtGrey);
    g.locked = c.Uv(128, 128, 128, 64);
    c.Triangle(32, 196, 60, 224, 32, 252, accent);
    c.Triangle(32, 196, 4, 224, 32, 252, ArtShade(accent, 0.7f));
    g.gem = c.Uv(0, 192, 64, 64);
    c.Star(96, 224, 28, kArtGold);
    g.star = c.Uv(64, 192, 64, 64);
    c.Triangle(136, 200, 184, 224, 136, 248, kArtWhite);
    g.arrow = c.Uv(128, 192, 64, 64);
    c.Ring(224, 224, 28, 6, accent);
    g.ring = c.Uv(192, 192, 64, 64);
    return g;
}

// Clip k shows state layer k ("st_k"), one layer a clip.
void LayerPerClip(UiArtElement* a)
{
    std::vector<s32> layers;
    for (size_t k = 0; k < a->desc.clips.size(); ++k) {
        layers.push_back(s32(k));
    }
    a->StateLayers(layers);
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool Has(const std::string& s, const char* p) { return s.find(p) != std::string::npos; }

// Two state layers: the listed clips show layer 1 ("st_1"), every other
// clip layer 0 ("st_0"); clips the element lacks are skipped.
void TwoStateLayers(UiArtElement* a, std::initializer_list<size_t> lit)
{
    std::vector<s32> layers(a->desc.clips.size(), 0);
    for (size_t k : lit) {
        if (k < layers.size()) layers[k] = 1;
    }
    a->StateLayers(layers);
}

// A widget drawn from the generic atlas: plates on its anchors, and per clip
// a state layer (clip 0 and 2 plain, loops highlighted, the rest pressed or
// locked in turn) as a panel around the anchors or, without anchors, as the
// widget itself.
UiArtElement GenericArt(const UiElementDesc& desc, const ArtColour& accent, f32 fW = 0.0f, f32 fH = 0.0f,
                        const char* pszLabel = nullptr)
{
    UiArtElement a(desc);
    UiArtCanvas c(256, 256);
    const GenericAtlas g = DrawGenericAtlas(c, accent);
    if (pszLabel != nullptr) {
        // A widget that is a word: the word on its plain and its highlighted plate.
        c.TextIn(16, 0, 232, 64, pszLabel, 3, kArtWhite);
        c.TextIn(16, 64, 232, 64, pszLabel, 3, kArtWhite);
    }
    a.Atlas(c);
    f32 fMinX = 1e9f, fMinY = 1e9f, fMaxX = -1e9f, fMaxY = -1e9f;
    bool bAny = false;
    for (const UiNodeDesc& n : desc.nodes) {
        if (StartsWith(n.name, "font_")) {
            continue;
        }
        bAny = true;
        fMinX = std::min(fMinX, n.fX);
        fMinY = std::min(fMinY, n.fY);
        fMaxX = std::max(fMaxX, n.fX);
        fMaxY = std::max(fMaxY, n.fY);
    }
    LayerPerClip(&a);
    const s32 nModels = std::max(1, desc.iModelCount);
    for (s32 m = 0; m < nModels; ++m) {
        const f32 fPad = 40.0f;
        const f32 fPanelW = bAny ? std::max(fW, fMaxX - fMinX + 2.0f * fPad + 100.0f) : (fW > 0.0f ? fW : 220.0f);
        const f32 fPanelH = bAny ? std::max(fH, fMaxY - fMinY + 2.0f * fPad) : (fH > 0.0f ? fH : 56.0f);
        const f32 fCx = bAny ? (fMinX + fMaxX) * 0.5f : 0.0f;
        const f32 fCy = bAny ? (fMinY + fMaxY) * 0.5f : 0.0f;
        for (size_t k = 0; k < desc.clips.size(); ++k) {
            const bool bLoop = desc.clips[k].iFrameCount >= 20 || desc.clips[k].bMatAnimLoop;
            ArtUv uv = g.plate;
            if (k >= 3) {
                uv = (k % 3 == 0) ? g.pressed : (k % 3 == 1 ? g.bright : g.locked);
            } else if (bLoop || k == 1) {
                uv = g.bright;
            }
            a.Sprite("st_" + std::to_string(k), fCx, fCy, fPanelW, fPanelH, uv, m).fZ = -1.0f;
        }
        for (const UiNodeDesc& n : desc.nodes) {
            if (StartsWith(n.name, "font_") || n.name == "j_main") {
                continue;
            }
            // Cursors, NEW marks and scroll arrows are the common widgets
            // placed on these anchors: the element draws only its own slots.
            if (Has(n.name, "cur") || Has(n.name, "new") || Has(n.name, "scroll") || Has(n.name, "help")) {
                continue;
            }
            if (Has(n.name, "black")) {
                a.Sprite(n.name, 0, 0, 150, 36, g.locked, m);
            } else if (Has(n.name, "cha")) {
                a.Sprite(n.name, 0, 0, 84, 84, g.ring, m);
            } else if (Has(n.name, "start")) {
                a.Sprite(n.name, 0, 0, 200, 44, g.pressed, m);
            } else {
                a.Sprite(n.name, 0, 0, 24, 24, g.gem, m);
            }
        }
    }
    return a;
}

// The world map's main menu: mesh group 0 is the frame, groups 1 to 7 the
// entries' plates with their names (the forced quest hides groups 1 to 12
// and so shows the frame alone). The cursor widget marks the chosen entry.
UiArtElement WorldMenuArt(const UiElementDesc& d)
{
    static constexpr const char* kEntries[7] = {"QUESTS", "CITIES", "SETUP", "SOUND TEST", "TUTORIALS", "CONFIG", "QUIT"};
    UiArtElement a(d);
    UiArtCanvas c(256, 512);
    c.Panel(0, 0, 256, 256, kArtPanel, kArtGold, 5);
    // A compass rose inlaid in the frame: the entries' plates cover it, and
    // on a story quest, where the frame stands alone, it is the panel's face.
    const ArtColour inlay = ArtMix(kArtPanel, kArtGold, 0.35f);
    const ArtColour inlayDeep = ArtMix(kArtPanel, kArtGold, 0.2f);
    c.Ring(128.0f, 128.0f, 78.0f, 3.0f, inlay);
    c.Ring(128.0f, 128.0f, 60.0f, 2.0f, inlayDeep);
    for (s32 k = 0; k < 4; ++k) {
        // The long points north, east, south and west, the short ones between.
        const f32 dx[4] = {0.0f, 1.0f, 0.0f, -1.0f};
        const f32 dy[4] = {-1.0f, 0.0f, 1.0f, 0.0f};
        const f32 fTipX = 128.0f + dx[k] * 96.0f, fTipY = 128.0f + dy[k] * 96.0f;
        c.Triangle(fTipX, fTipY, 128.0f - dy[k] * 14.0f, 128.0f + dx[k] * 14.0f, 128.0f, 128.0f, inlay);
        c.Triangle(fTipX, fTipY, 128.0f + dy[k] * 14.0f, 128.0f - dx[k] * 14.0f, 128.0f, 128.0f, inlayDeep);
        const f32 ex = (dx[k] - dy[k]) * 0.7071f, ey = (dy[k] + dx[k]) * 0.7071f;
        c.Triangle(128.0f + ex * 52.0f, 128.0f + ey * 52.0f, 128.0f - ey * 9.0f, 128.0f + ex * 9.0f,
                   128.0f + ey * 9.0f, 128.0f - ex * 9.0f, inlayDeep);
    }
    c.Disc(128.0f, 128.0f, 8.0f, inlay);
    const ArtUv frame = c.Uv(0, 0, 256, 256);
    std::vector<ArtUv> plates;
    for (s32 i = 0; i < 7; ++i) {
        const s32 y = 256 + i * 36;
        c.Panel(0, y, 256, 36, kArtPanelLight, ArtMix(kArtGold, kArtGrey, 0.5f), 2);
        c.TextIn(0, y, 256, 36, kEntries[i], 3, kArtWhite);
        plates.push_back(c.Uv(0, y, 256, 36));
    }
    a.Atlas(c);
    // Every clip shows the frame: it is layer 0, drawn first.
    a.StateLayers(std::vector<s32>(d.clips.size(), 0));
    f32 fMinY = 0.0f, fMaxY = 0.0f, fX = 0.0f;
    for (const UiNodeDesc& n : d.nodes) {
        if (StartsWith(n.name, "j_menu_") && !Has(n.name, "cur")) {
            fMinY = std::min(fMinY, n.fY);
            fMaxY = std::max(fMaxY, n.fY);
            fX = n.fX;
        }
    }
    a.Sprite("st_0", fX + kWorldMenuPlateX, (fMinY + fMaxY) * 0.5f, 300.0f, fMaxY - fMinY + 90.0f, frame).fZ = -1.0f;
    for (s32 i = 0; i < 7; ++i) {
        a.Sprite(NumberedName("j_menu_%02d", i), kWorldMenuPlateX, 0, kWorldMenuPlateW, kWorldMenuPlateH,
                 plates[size_t(i)]);
    }
    return a;
}

// The city menu: a panel round its five rows, each row a plate with its
// name (the four cities, then the news; the menu draws no text of its own),
// and over each row its dark cover ("j_black_%02d"), which the menu hides
// for every row that can be chosen. The plates hang on the cursor's row
// anchors, right of the cursor.
UiArtElement CityMenuArt(const UiElementDesc& d)
{
    static constexpr const char* kRows[5] = {"SORIA", "CALVA", "TISKA", "OMBRA", "NEWS"};
    UiArtElement a(d);
    UiArtCanvas c(256, 512);
    c.Panel(0, 0, 256, 256, kArtPanel, kArtGold, 5);
    const ArtUv frame = c.Uv(0, 0, 256, 256);
    std::vector<ArtUv> plates;
    for (s32 i = 0; i < 5; ++i) {
        const s32 y = 256 + i * 36;
        c.Panel(0, y, 256, 36, i == 4 ? ArtMix(kArtPanelLight, kArtGreen, 0.25f) : kArtPanelLight,
                ArtMix(kArtGold, kArtGrey, 0.5f), 2);
        c.TextIn(0, y, 256, 36, kRows[i], 3, kArtWhite);
        plates.push_back(c.Uv(0, y, 256, 36));
    }
    // The cover dims the name rather than hiding it, its padlock at the
    // plate's right end, clear of the letters.
    c.Panel(0, 436, 256, 36, {34, 34, 40, 190}, kArtGrey, 2);
    c.Lock(214, 438, 36, 32, kArtGrey);
    const ArtUv cover = c.Uv(0, 436, 256, 36);
    a.Atlas(c);
    a.StateLayers(std::vector<s32>(d.clips.size(), 0));
    // The panel hugs its rows: from the cursor's arrow (26 wide, nudged by up
    // to 6) left of the plates to the NEW marks (48 wide) on their right
    // ends, with the same margin on every side (a row's centre lies 40 from
    // the panel's top and bottom edges, 22 beyond its plate).
    constexpr f32 kCursorReach = 13.0f + 6.0f, kNewHalf = 24.0f, kMargin = 22.0f;
    f32 fMinY = 0.0f, fMaxY = 0.0f, fLeft = 0.0f, fRight = 0.0f;
    bool bFirst = true;
    for (const UiNodeDesc& n : d.nodes) {
        fMinY = std::min(fMinY, n.fY);
        fMaxY = std::max(fMaxY, n.fY);
        const f32 fL = StartsWith(n.name, "j_cur_") ? n.fX - kCursorReach : n.fX;
        const f32 fR = StartsWith(n.name, "j_new_") ? n.fX + kNewHalf : n.fX;
        fLeft = bFirst ? fL : std::min(fLeft, fL);
        fRight = bFirst ? fR : std::max(fRight, fR);
        bFirst = false;
    }
    fLeft -= kMargin;
    fRight += kMargin;
    a.Sprite("st_0", (fLeft + fRight) * 0.5f, (fMinY + fMaxY) * 0.5f, fRight - fLeft, fMaxY - fMinY + 80.0f, frame).fZ = -1.0f;
    for (s32 i = 0; i < 5; ++i) {
        a.Sprite(NumberedName("j_cur_%02d", i), kCityPlateX, 0, kCityPlateW, kCityPlateH, plates[size_t(i)]).fZ = -0.5f;
        a.Sprite(NumberedName("j_black_%02d", i), 0, 0, kCityPlateW, kCityPlateH, cover);
    }
    return a;
}

// The city window beside the city menu: the town's gate while a city is
// chosen, a news sheet while the news is (its second loop, clip 3).
UiArtElement CityWindowArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 128);
    for (s32 k = 0; k < 2; ++k) {
        const s32 y = 64 * k;
        c.Panel(0, y, 256, 64, kArtPanel, kArtGold, 3);
        if (k == 0) {
            for (s32 h = 0; h < 3; ++h) {
                const f32 x = 22.0f + 18.0f * f32(h);
                c.Fill(s32(x) - 7, y + 32, 14, 20, {200, 180, 140, 255});
                c.Triangle(x - 9, f32(y + 33), x + 9, f32(y + 33), x, f32(y + 20), {180, 60, 50, 255});
            }
            c.TextIn(80, y, 170, 64, "CITIES", 3, kArtWhite);
        } else {
            c.Fill(18, y + 14, 44, 38, {236, 230, 214, 255});
            for (s32 r = 0; r < 4; ++r) {
                c.Fill(23, y + 20 + 8 * r, r == 0 ? 34 : 28, 3, r == 0 ? kArtDark : kArtGrey);
            }
            c.TextIn(80, y, 170, 64, "NEWS", 3, kArtWhite);
        }
    }
    a.Atlas(c);
    TwoStateLayers(&a, {3});
    // In the gap between the world menu (right edge at -170) and the city
    // list's window (left edge at 99), clear of both.
    a.Sprite("st_0", -60, 0, 200, 50, c.Uv(0, 0, 256, 64));
    a.Sprite("st_1", -60, 0, 200, 50, c.Uv(0, 64, 256, 64));
    return a;
}

// A landscape: sea, two land masses, hills, roads; iSeed varies it.
UiArtCanvas Landscape(s32 w, s32 h, u32 uSeed, const ArtColour& land)
{
    UiArtCanvas c(w, h);
    c.Gradient(0, 0, w, h, {40, 88, 150, 255}, {20, 52, 104, 255});
    const f32 fw = f32(w), fh = f32(h);
    for (s32 k = 0; k < 14; ++k) {
        const u32 v = (uSeed + 1) * 2654435761u + u32(k) * 40503u;
        const f32 x = fw * (0.15f + 0.7f * f32((v >> 8) % 1000) / 1000.0f);
        const f32 y = fh * (0.15f + 0.7f * f32((v >> 18) % 1000) / 1000.0f);
        c.Disc(x, y, fw * (0.08f + 0.1f * f32(v % 97) / 97.0f), ArtShade(land, 0.85f + 0.03f * f32(k % 5)));
    }
    for (s32 k = 0; k < 10; ++k) {
        const u32 v = (uSeed + 7) * 2246822519u + u32(k) * 977u;
        const f32 x = fw * (0.25f + 0.5f * f32((v >> 8) % 1000) / 1000.0f);
        const f32 y = fh * (0.25f + 0.5f * f32((v >> 18) % 1000) / 1000.0f);
        c.Triangle(x - 14, y + 10, x + 14, y + 10, x, y - 16, {120, 104, 80, 255});
        c.Triangle(x - 5, y - 8, x + 5, y - 8, x, y - 16, kArtWhite);
    }
    c.Speckle(0, 0, w, h, 6, uSeed);
    return c;
}

// ---- world map

std::vector<UiArtElement> WorldArt()
{
    std::vector<UiArtElement> out;
    for (const UiElementDesc& d : WorldUiElements()) {
        if (d.name == "MAP") {
            UiArtElement a(d);
            // The map: 2400 x 1800 units over a 448-texel square of the
            // atlas, the spots' corner cells beside it. Land lies under the
            // spots, roads run between them, the sea around.
            constexpr s32 kMap = 448;
            constexpr f32 kUnitsW = 2400.0f, kUnitsH = 1800.0f;
            auto mapX = [&](f32 x) { return (x + kUnitsW * 0.5f) * f32(kMap) / kUnitsW; };
            auto mapY = [&](f32 y) { return (kUnitsH * 0.5f - y) * f32(kMap) / kUnitsH; };
            UiArtCanvas c(512, 512);
            c.Gradient(0, 0, kMap, kMap, {40, 88, 150, 255}, {20, 52, 104, 255});
            std::vector<std::pair<f32, f32>> dungeons, cities;
            for (const UiNodeDesc& n : d.nodes) {
                (StartsWith(n.name, "j_c_") ? cities : dungeons).push_back({mapX(n.fX), mapY(n.fY)});
            }
            const ArtColour land = {96, 150, 72, 255};
            const ArtColour shore = {196, 184, 128, 255};
            auto landAround = [&](const std::vector<std::pair<f32, f32>>& spots, f32 fR, const ArtColour& col) {
                for (size_t i = 0; i < spots.size(); ++i) {
                    c.Disc(spots[i].first, spots[i].second, fR, col);
                    if (i + 1 < spots.size()) {
                        const f32 mx = (spots[i].first + spots[i + 1].first) * 0.5f;
                        const f32 my = (spots[i].second + spots[i + 1].second) * 0.5f;
                        c.Disc(mx, my, fR * 0.9f, col);
                    }
                }
            };
            // A shore line first, then the land inside it, then hills.
            landAround(dungeons, 34.0f, shore);
            landAround(cities, 34.0f, shore);
            landAround(dungeons, 30.0f, land);
            landAround(cities, 30.0f, land);
            for (size_t i = 0; i < dungeons.size(); i += 2) {
                const u32 v = u32(i) * 2654435761u + 977u;
                c.Disc(dungeons[i].first + f32(v % 21) - 10.0f, dungeons[i].second + 22.0f, 14.0f,
                       ArtShade(land, 0.82f));
            }
            for (size_t i = 1; i < dungeons.size(); i += 3) {
                const f32 x = dungeons[i].first + 16.0f, y = dungeons[i].second - 14.0f;
                c.Triangle(x - 9, y + 7, x + 9, y + 7, x, y - 11, {120, 104, 80, 255});
                c.Triangle(x - 3, y - 6, x + 3, y - 6, x, y - 11, kArtWhite);
            }
            // Roads: along the dungeons, along the cities, and from each city
            // to the nearest dungeon.
            const ArtColour road = {200, 170, 110, 255};
            auto roadAlong = [&](const std::vector<std::pair<f32, f32>>& spots) {
                for (size_t i = 0; i + 1 < spots.size(); ++i) {
                    c.Line(spots[i].first, spots[i].second, spots[i + 1].first, spots[i + 1].second, 2, road);
                }
            };
            roadAlong(dungeons);
            roadAlong(cities);
            for (const auto& city : cities) {
                const std::pair<f32, f32>* pNear = nullptr;
                f32 fBest = 1e9f;
                for (const auto& dun : dungeons) {
                    const f32 dx = dun.first - city.first, dy = dun.second - city.second;
                    if (dx * dx + dy * dy < fBest) {
                        fBest = dx * dx + dy * dy;
                        pNear = &dun;
                    }
                }
                if (pNear != nullptr) c.Line(city.first, city.second, pNear->first, pNear->second, 2, road);
            }
            c.Speckle(0, 0, kMap, kMap, 6, 3);
            // Spot marks in the corner cells: a dungeon's tower, a city's ring.
            c.Fill(480, 480, 32, 32, kArtClear);
            c.Triangle(484, 510, 492, 510, 488, 486, {200, 60, 50, 255});
            c.Disc(502, 502, 8, kArtCyan);
            c.Disc(502, 502, 3, kArtWhite);
            a.atlas = c.Png();
            // The map picture spans well past the screen: the map glides
            // under it by up to 604 units across and 508 down (the spots'
            // offsets), and its edge never comes into view.
            a.Sprite("root", 0, 0, kUnitsW, kUnitsH, c.Uv(0, 0, kMap, kMap)).fZ = -20.0f;
            for (const UiNodeDesc& n : d.nodes) {
                const bool bCity = StartsWith(n.name, "j_c_");
                a.Sprite(n.name, 0, 0, bCity ? 34 : 30, bCity ? 34 : 60, bCity ? c.Uv(496, 496, 16, 16) : c.Uv(480, 484, 16, 28));
            }
            out.push_back(a);
        } else if (d.name == "DUN_BG" || d.name == "DUN_NAME") {
            UiArtElement a(d);
            const bool bBg = d.name == "DUN_BG";
            for (s32 i = 0; i < d.iSwapEntries; ++i) {
                if (bBg) {
                    // The whole screen's picture of the dungeon, behind the
                    // quest board once the map has gone.
                    UiArtCanvas c = Landscape(512, 256, u32(10 + i), ArtMix({110, 90, 140, 255}, {90, 150, 80, 255}, f32(i % 4) / 3.0f));
                    a.swap.push_back(c.Dds());
                } else {
                    // The chosen dungeon's name plate: its star and its name.
                    UiArtCanvas c(256, 64);
                    c.Panel(0, 0, 256, 64, ArtMix(kArtPanel, kArtRed, 0.12f * f32(i % 5)), kArtGold, 3);
                    c.Star(32, 32, 18, kArtGold);
                    if (i < DEMO_DUNGEON_COUNT) {
                        const char* pszName = kDemoDungeonNames[i];
                        const s32 iScale = UiCanvas::TextWidth(pszName, 3) <= 188 ? 3 : 2;
                        c.TextIn(58, 8, 188, 48, pszName, iScale, kArtWhite);
                    }
                    a.swap.push_back(c.Dds());
                }
            }
            a.atlas = a.swap.empty() ? std::vector<u8>() : a.swap[0];
            if (bBg) {
                a.Sprite("root", 0, 0, 960, 544, ArtUv()).fZ = -20.0f;
            } else {
                a.Sprite("root", 180, -140, 360, 64, ArtUv());
            }
            out.push_back(a);
        } else if (d.name == "PLACE" || d.name == "PLACE_CITY" || d.name == "PLACE_DUNGEON") {
            UiArtElement a(d);
            std::vector<std::vector<u8>> entries;
            for (s32 i = 0; i < d.iTextureEntries; ++i) {
                UiArtCanvas c(64, 64);
                const ArtColour col = d.name == "PLACE_CITY" ? kArtCyan : ArtMix(kArtRed, kArtOrange, f32(i % 3) / 2.0f);
                c.Ring(32, 32, 28, 7, col);
                c.Disc(32, 32, 10, kArtWhite);
                entries.push_back(c.Dds());
            }
            a.sets = {entries};
            a.Sprite("root", 0, 0, 56, 56, ArtUv());
            out.push_back(a);
        } else if (d.name == "MENU") {
            out.push_back(WorldMenuArt(d));
        } else if (d.name == "CITY") {
            out.push_back(CityMenuArt(d));
        } else if (d.name == "CITY_W") {
            out.push_back(CityWindowArt(d));
        } else if (d.name == "MENU_01") {
            // The dungeon list: the model's first mesh groups are its row
            // plates, shown one per listed dungeon (the list draws no other
            // group).
            UiArtElement a(d);
            UiArtCanvas c(256, 256);
            const GenericAtlas g = DrawGenericAtlas(c, kArtCyan);
            a.Atlas(c);
            for (s32 r = 0; r < 6; ++r) {
                a.Sprite(NumberedName("j_q_%02d", r), kListPlateX - kDungeonListX, 0, kDungeonPlateW, kDungeonPlateH,
                         g.plate);
            }
            out.push_back(a);
        } else if (d.name == "QUEST") {
            // The quest clear rate's plate, behind its figure at the top right.
            UiArtElement a = GenericArt(d, kArtGold, 200, 48);
            for (auto& model : a.models) {
                for (UiArtSprite& sp : model) {
                    sp.fX += 380.0f;
                    sp.fY += 230.0f;
                }
            }
            out.push_back(a);
        } else if (d.name == "LEFT") {
            // The left panel: an ornamental band down the screen's left
            // edge, behind the menu. Nothing is drawn into it (the widget
            // only opens and closes), so it is a pattern of its own, not an
            // empty frame: a shaded band between two gold rails with a
            // column of stars and rings.
            UiArtElement a(d);
            // Drawn at the band's own proportions (24 x 544), so the
            // ornaments keep their shape.
            UiArtCanvas c(32, 736);
            c.Gradient(0, 0, 32, 736, ArtShade(kArtPanel, 1.4f), ArtShade(kArtPanel, 0.7f));
            c.Fill(1, 0, 3, 736, kArtGold);
            c.Fill(28, 0, 3, 736, kArtGold);
            for (s32 k = 0; k < 16; ++k) {
                const f32 y = 23.0f + 46.0f * f32(k);
                if (k % 2 == 0) {
                    c.Star(16, y, 9, kArtGold);
                } else {
                    c.Ring(16, y, 6, 2, ArtMix(kArtGold, kArtGrey, 0.4f));
                }
            }
            a.Atlas(c);
            a.StateLayers({0, 1, 2});
            for (s32 k = 0; k < 3; ++k) {
                a.Sprite("st_" + std::to_string(k), -468, 0, 24, 544, c.Uv(0, 0, 32, 736)).fZ = -1.0f;
            }
            out.push_back(a);
        } else {
            out.push_back(GenericArt(d, kArtGold));
        }
    }
    return out;
}

// ---- quest board: model 0 detail window, 1 start plate, 2 list plates, 3
// and 4 the party's panels.

std::vector<UiArtElement> QuestArt()
{
    const UiElementDesc d = QuestUiElements()[0];
    UiArtElement a(d);
    UiArtCanvas c(512, 512);
    // Detail window (set 0) and its irregular look (set 5) share the layout.
    c.Panel(0, 0, 512, 320, {48, 38, 26, 255}, kArtGold, 5);
    c.Speckle(6, 6, 500, 308, 5, 9);
    c.Fill(20, 60, 472, 2, kArtGold);
    // The quest's number ("font_02", x -395) under its label.
    c.TextIn(12, 70, 60, 22, "NO.", 2, kArtGold);
    c.Panel(0, 320, 256, 64, {30, 90, 60, 255}, kArtWhite, 4);    // start plate
    c.Triangle(20, 334, 44, 352, 20, 370, kArtWhite);
    c.Panel(256, 320, 256, 64, {40, 60, 110, 240}, kArtCyan, 3);  // party panel
    c.Ring(300, 352, 24, 5, kArtCyan);
    c.Panel(0, 384, 512, 64, {60, 48, 30, 240}, {170, 140, 80, 255}, 3);  // list plate
    c.Star(32, 416, 18, kArtGold);
    a.Atlas(c);
    const ArtUv detail = c.Uv(0, 0, 512, 320);
    a.Sprite("font_05", 0, 20, 420, 400, detail, 0);
    // The detail window's text points inside its panel (x -470..-50, y
    // -130..270): the heading above the rule, the client at the right end,
    // the figures and the area below, the objective (the panel's own node)
    // and the reward names down the left. The list's own points ("font_00"..
    // "font_05" of model 2) sit on its plates, right of the star.
    a.modelPlaces.resize(3);
    a.modelPlaces[0] = {{"font_00", -450, 250, 0}, {"font_01", -70, 170, 0}, {"font_02", -395, 170, 0},
                        {"font_03", -260, 130, 0}, {"font_04", -260, 95, 0},  {"font_05", -260, 50, 0}};
    for (s32 i = 6; i <= 10; ++i) {
        a.modelPlaces[0].push_back({NumberedName("font_%02d", i), -440, 10.0f - 30.0f * f32(i - 6), 0});
    }
    // Each name hangs from its row's plate, so it slides with the plate when
    // its row is chosen.
    for (s32 r = 0; r < 6; ++r) {
        a.modelPlaces[2].push_back(
            {NumberedName("font_%02d", r), 182, 180.0f - 60.0f * f32(r), 0, NumberedName("j_q_%02d", r)});
    }
    a.Sprite("j_start", 40, 0, 240, 56, c.Uv(0, 320, 256, 64), 1);
    for (s32 r = 0; r < 6; ++r) {
        UiArtSprite& s =
            a.Sprite(NumberedName("j_q_%02d", r), kListPlateX - kQuestListX, 0, kListPlateW, kListPlateH, ArtUv(), 2);
        s.iMaterial = 1 + r;
    }
    a.Sprite("j_1P_1st", 0, 0, 200, 60, c.Uv(256, 320, 256, 64), 3);
    a.Sprite("j_2P_1st", 0, 0, 200, 60, c.Uv(256, 320, 256, 64), 4);
    a.Sprite("j_2P_2nd", 0, 0, 200, 60, c.Uv(256, 320, 256, 64), 4);
    // The start plate's entries: 0 ordinary, 1 irregular; the list plates' the same.
    UiArtCanvas start0(256, 64), start1(256, 64), plate0(256, 64), plate1(256, 64);
    start0.Panel(0, 0, 256, 64, {30, 90, 60, 255}, kArtWhite, 4);
    start0.Triangle(20, 14, 44, 32, 20, 50, kArtWhite);
    start1.Panel(0, 0, 256, 64, {120, 30, 40, 255}, kArtGold, 4);
    start1.Triangle(20, 14, 44, 32, 20, 50, kArtGold);
    plate0.Panel(0, 0, 256, 64, {60, 48, 30, 240}, {170, 140, 80, 255}, 3);
    plate0.Star(30, 32, 16, kArtGold);
    plate1.Panel(0, 0, 256, 64, {90, 24, 40, 240}, kArtRed, 3);
    plate1.Star(30, 32, 16, kArtRed);
    UiArtCanvas irregular = c;
    irregular.Panel(0, 0, 512, 320, {70, 20, 30, 255}, kArtRed, 5);
    irregular.Fill(20, 60, 472, 2, kArtRed);
    irregular.TextIn(12, 70, 60, 22, "NO.", 2, kArtGold);
    a.sets.resize(8);
    a.sets[5] = {irregular.Dds()};
    a.sets[6] = {start0.Dds(), start1.Dds()};
    a.sets[7] = {plate0.Dds(), plate1.Dds()};
    return {a};
}

// ---- the in-stage display: texture sets of "ACTION_UI" drawn at texel
// rectangles the gauge window and the counters name.

// Rows y0..y1 of a band that leans right one texel a row from row yTop:
// row y spans x0 + (y - yTop) .. x1 + (y - yTop), shaded from top to bottom.
void SlantBand(UiArtCanvas* c, s32 x0, s32 x1, s32 yTop, s32 y0, s32 y1, const ArtColour& top,
               const ArtColour& bottom)
{
    for (s32 y = y0; y < y1; ++y) {
        const f32 t = y1 - y0 > 1 ? f32(y - y0) / f32(y1 - y0 - 1) : 0.0f;
        c->Fill(x0 + (y - yTop), y, x1 - x0, 1, ArtMix(top, bottom, t));
    }
}

// A bar's body in a row band 38 texels high: clear above and below so the
// trough it is drawn in keeps its rim, a highlight along its top.
void MeterBar(UiArtCanvas* c, s32 x, s32 y, s32 w, const ArtColour& top, const ArtColour& bottom)
{
    c->Gradient(x, y + 7, w, 24, top, bottom);
    c->Fill(x, y + 8, w, 2, ArtMix(top, kArtWhite, 0.55f));
    c->Fill(x, y + 29, w, 2, ArtShade(bottom, 0.6f));
}

// A glow laid over a full bar: brightest along the bar's middle.
void MeterGlow(UiArtCanvas* c, s32 x, s32 y, s32 w, const ArtColour& col)
{
    for (s32 j = 7; j < 31; ++j) {
        const f32 fFade = 1.0f - std::fabs(f32(j) - 18.5f) / 12.0f;
        c->Fill(x, y + j, w, 1, {col[0], col[1], col[2], u8(std::clamp(255.0f * fFade, 0.0f, 255.0f))});
    }
}

// A gauge's trough: dark, a slate rim, gold notches at the half mark
// where the gauge starts to glow.
void MeterTrough(UiArtCanvas* c, s32 x, s32 y, s32 iBarX)
{
    c->Fill(x + iBarX - 4, y + 4, 232, 30, {96, 108, 140, 255});
    c->Fill(x + iBarX - 2, y + 6, 228, 26, {4, 6, 12, 250});
    c->Fill(x + iBarX + 111, y + 2, 3, 6, kArtGold);
    c->Fill(x + iBarX + 111, y + 30, 3, 6, kArtGold);
}

// A small framed box of the partner's bars: a rim two texels wide.
void MeterSmallBox(UiArtCanvas* c, s32 x, s32 y)
{
    c->Fill(x, y, 96, 10, {200, 176, 104, 255});
    c->Fill(x + 2, y + 2, 92, 6, {6, 8, 16, 245});
}

// The gauge window's meter atlas, 1024 x 512, at twice the window's screen
// size. The window fixes the places of the hit-point bar's slanted quad
// (x 290..828, y 0..26), the transform bars (member 0 upper x 312 y 78,
// lower x 342 y 118; member 1 the same at y 156 and 196; 224 x 38 each) and
// their glows (partner y 234, leader y 274); its own texel table puts the
// rest around them: the hit-point frame at (0, 30), the gauge frames at
// (0, 80) and (0, 122), the panel behind the gauges at (570, 80), star and
// heart at (570, 162) and (620, 162), the partner's frames and fills at
// (680, 162)..(876, 198), the base plate at (0, 316).
std::vector<u8> MeterAtlas()
{
    UiArtCanvas c(1024, 512);
    const ArtColour kHpTop = {236, 250, 128, 255};
    const ArtColour kHpBottom = {136, 196, 40, 255};
    const ArtColour kSpTop = {150, 210, 255, 255};
    const ArtColour kSpBottom = {40, 90, 210, 255};

    // The leader's hit points: the quad's texels lean one texel a row, the
    // fill inset from the frame's rim, dark notches every eighth.
    SlantBand(&c, 294, 802, 0, 4, 23, kHpTop, kHpBottom);
    SlantBand(&c, 294, 802, 0, 5, 8, ArtMix(kHpTop, kArtWhite, 0.6f), ArtMix(kHpTop, kArtWhite, 0.3f));
    for (s32 k = 1; k < 8; ++k) {
        const f32 x = f32(290 + 64 * k);
        c.Line(x + 5.0f, 5.0f, x + 22.0f, 22.0f, 2.0f, {10, 12, 20, 90});
    }
    // Its frame (0, 30) 542 x 26: a gold slanted rim round a dark trough.
    SlantBand(&c, 0, 516, 30, 30, 56, kArtGold, ArtShade(kArtGold, 0.7f));
    SlantBand(&c, 4, 512, 30, 33, 53, {8, 10, 18, 245}, {20, 24, 40, 245});

    // The transform gauges of members 0 (amber) and 1 (violet).
    const ArtColour kTrans[2][2] = {{{255, 214, 96, 255}, {226, 112, 24, 255}},
                                    {{226, 150, 255, 255}, {128, 48, 200, 255}}};
    for (s32 m = 0; m < 2; ++m) {
        MeterBar(&c, 312, 78 + 78 * m, 224, kTrans[m][0], kTrans[m][1]);
        MeterBar(&c, 342, 118 + 78 * m, 224, kTrans[m][0], kTrans[m][1]);
        const ArtColour glow = ArtMix(kTrans[m][0], kArtWhite, 0.6f);
        MeterGlow(&c, 20 + 292 * m, 234, 224, glow);   // as partner
        MeterGlow(&c, 48 + 292 * m, 274, 224, glow);   // as leader
    }
    // The gauges' frames, upper (0, 80) and lower (0, 122), 292 x 38 each,
    // and the panel behind them (570, 80) 292 x 78.
    MeterTrough(&c, 0, 80, 22);
    MeterTrough(&c, 0, 122, 50);
    c.Gradient(570, 80, 292, 78, {26, 34, 60, 245}, {12, 16, 30, 245});

    // Star (the transform gauge) and heart (hit points), 44 x 28 each.
    c.Star(592, 176, 14, kArtDark);
    c.Star(592, 176, 11, kArtGold);
    c.Heart(642, 176, 12, kArtDark);
    c.Heart(642, 176, 10, kArtRed);
    c.Disc(638, 172, 2.5f, ArtMix(kArtRed, kArtWhite, 0.6f));

    // The partner's bars, each box 96 x 16: hit points in the upper rows,
    // skill points in the lower, as the two frames overlap on screen.
    MeterSmallBox(&c, 680, 162);
    MeterSmallBox(&c, 780, 168);
    c.Gradient(682, 184, 92, 6, kHpTop, kHpBottom);
    c.Gradient(782, 190, 92, 6, kSpTop, kSpBottom);

    // The base plate (0, 316) 1024 x 192, under the screen's bottom left:
    // clear above its top rim (row 60, the partner's face stands there), a
    // slanted right end, a window where the gauges show through, the labels
    // beside the skill cells and the hit-point bar.
    const s32 kPlate = 316;
    for (s32 y = 60; y < 192; ++y) {
        const s32 xr = 900 + (y - 60) * 40 / 132;
        const f32 t = f32(y - 60) / 131.0f;
        c.Fill(0, kPlate + y, xr, 1, ArtMix({36, 50, 90, 236}, {14, 20, 40, 244}, t));
        c.Fill(xr, kPlate + y, 5, 1, kArtGold);
    }
    c.Speckle(0, kPlate + 64, 900, 128, 4, 9u);
    c.Fill(0, kPlate + 60, 902, 4, kArtGold);
    c.Fill(0, kPlate + 65, 898, 1, {110, 130, 180, 255});
    // The skill cells' and the hit-point bar's darker wells.
    c.Fill(440, kPlate + 92, 350, 38, {8, 12, 24, 200});
    c.Fill(260, kPlate + 146, 566, 34, {8, 12, 24, 200});
    // The gauges' window (85, 481)-(231, 520), its gold rim outside it.
    c.Fill(164, kPlate + 60, 304, 92, kArtGold);
    c.Fill(170, kPlate + 64, 292, 84, kArtClear);
    c.TextIn(788, kPlate + 94, 56, 32, "SP", 3, kSpTop);
    c.TextIn(818, kPlate + 146, 60, 32, "HP", 3, kHpTop);
    return c.Dds();
}

// The mini map's two sheets, 512 texels square, laid out where the mini
// map's sprite table reads them (texels at twice its units). The mask: a
// disc filling texels (16, 16)-(282, 282), the window the map is clipped
// to. The icons: the round frame in (2, 0)-(300, 298) (a dark ground the map
// is drawn over and a gold rim just outside the mask's disc), beside it in
// (304, 2)-(512, 32) the plate of the in-stage count line, the arrow in
// (0, 394)-(26, 428) pointing up, and the point icons by type below it.
std::vector<u8> MiniMapMaskPicture()
{
    UiArtCanvas c(512, 512);
    c.Disc(149.0f, 149.0f, 133.0f, kArtWhite);
    return c.Dds();
}

std::vector<u8> MiniMapIconPicture()
{
    UiArtCanvas c(512, 512);
    const f32 fCx = 151.0f, fCy = 149.0f;
    c.Disc(fCx, fCy, 146.0f, {14, 22, 40, 210});
    c.Ring(fCx, fCy, 148.0f, 14.0f, kArtGold);
    c.Ring(fCx, fCy, 148.0f, 3.0f, ArtShade(kArtGold, 0.6f));
    c.Ring(fCx, fCy, 137.0f, 2.0f, ArtShade(kArtGold, 0.7f));
    // North: a notch on the rim.
    c.Triangle(fCx - 9.0f, 2.0f, fCx + 9.0f, 2.0f, fCx, 16.0f, kArtWhite);
    c.Panel(304, 2, 208, 30, kArtPanel, kArtGold, 2);
    // The arrow, 26 x 34 texels, tip up.
    c.Triangle(13.0f, 395.0f, 1.0f, 427.0f, 25.0f, 427.0f, kArtDark);
    c.Triangle(13.0f, 398.0f, 4.0f, 425.0f, 22.0f, 425.0f, kArtWhite);
    c.Triangle(13.0f, 416.0f, 6.0f, 425.0f, 20.0f, 425.0f, kArtCyan);
    // Point types 1 and 2: dots of 20 texels; 3 (a barrier): a block of 32;
    // 4 to 7: marks of 64 (4 alert, 5 goal, 6 spare, 7 an item).
    c.Disc(10.0f, 438.0f, 9.0f, kArtDark);
    c.Disc(10.0f, 438.0f, 7.0f, kArtBlue);
    c.Disc(30.0f, 438.0f, 9.0f, kArtDark);
    c.Disc(30.0f, 438.0f, 7.0f, kArtGreen);
    c.Fill(44, 418, 28, 28, kArtDark);
    c.Fill(47, 421, 22, 22, kArtOrange);
    c.Line(47.0f, 432.0f, 69.0f, 432.0f, 3.0f, kArtDark);
    c.Disc(32.0f, 480.0f, 26.0f, kArtDark);
    c.Disc(32.0f, 480.0f, 22.0f, kArtRed);
    c.Ring(32.0f, 480.0f, 30.0f, 4.0f, ArtShade(kArtRed, 1.2f));
    c.Star(96.0f, 481.0f, 30.0f, kArtDark);
    c.Star(96.0f, 481.0f, 25.0f, kArtGold);
    c.Disc(160.0f, 480.0f, 20.0f, kArtDark);
    c.Disc(160.0f, 480.0f, 16.0f, {170, 90, 220, 255});
    c.Triangle(224.0f, 452.0f, 196.0f, 480.0f, 252.0f, 480.0f, kArtDark);
    c.Triangle(224.0f, 508.0f, 196.0f, 480.0f, 252.0f, 480.0f, kArtDark);
    c.Triangle(224.0f, 457.0f, 201.0f, 480.0f, 247.0f, 480.0f, kArtCyan);
    c.Triangle(224.0f, 503.0f, 201.0f, 480.0f, 247.0f, 480.0f, kArtCyan);
    return c.Dds();
}

// The skill window's sheet, 256 texels square, cut where the window reads
// it: the button marks of the three skills in (0, 0)-(75, 25), the one of
// skill 2 first (the window lays the marks bottom row first), the
// transformation's mark in (75, 0)-(100, 25), a cost pip in (0, 25)-(16, 43),
// the button hint in (205, 0)-(256, 33) and the window's panel in
// (1, 106)-(256, 256). The hint's rectangle reaches two pixels past the
// screen's right edge and one past its bottom (screen 911..962 x 508..541
// of 960 x 540): its plate keeps to the texels that land on screen.
UiArtCanvas SkillWindowSheet()
{
    UiArtCanvas c(256, 256);
    static const char* const kMarks[3] = {"3", "2", "1"};
    for (s32 i = 0; i < 3; ++i) {
        const f32 fCx = 25.0f * f32(i) + 12.5f;
        c.Disc(fCx, 12.5f, 11.5f, kArtDark);
        c.Disc(fCx, 12.5f, 10.0f, ArtMix(kArtPanelLight, kArtCyan, 0.35f));
        c.TextIn(25 * i, 0, 25, 25, kMarks[i], 2, kArtWhite);
    }
    c.Disc(87.5f, 12.5f, 11.5f, kArtDark);
    c.Disc(87.5f, 12.5f, 10.0f, ArtShade(kArtGold, 0.55f));
    c.Star(87.5f, 13.0f, 8.5f, kArtGold);
    // The pip: a lit gem.
    c.Triangle(8.0f, 26.0f, 1.0f, 34.0f, 15.0f, 34.0f, kArtDark);
    c.Triangle(8.0f, 42.0f, 1.0f, 34.0f, 15.0f, 34.0f, kArtDark);
    c.Triangle(8.0f, 28.0f, 3.0f, 34.0f, 13.0f, 34.0f, kArtCyan);
    c.Triangle(8.0f, 40.0f, 3.0f, 34.0f, 13.0f, 34.0f, ArtShade(kArtCyan, 0.7f));
    // The hint: on screen 911..959 x 508..539, texels 205..253 x 0..31.
    c.Panel(206, 1, 47, 30, kArtPanel, kArtCyan, 2);
    c.TextIn(206, 4, 47, 11, "HOLD", 1, kArtCyan);
    c.TextIn(206, 16, 47, 11, "SKILL", 1, kArtWhite);
    // The panel: a heading band over the rows of names, pips and the
    // transformation line (screen 704..960 x 372..522).
    c.Panel(1, 106, 255, 150, kArtPanel, kArtCyan, 3);
    c.Gradient(6, 111, 245, 20, ArtMix(kArtPanelLight, kArtCyan, 0.3f), kArtPanelLight);
    c.TextIn(6, 111, 245, 20, "SKILLS", 2, kArtWhite);
    for (s32 i = 0; i < 3; ++i) {
        c.Fill(50, 155 + 24 * i, 201, 1, ArtMix(kArtPanel, kArtWhite, 0.25f));
    }
    return c;
}

// The skill-point cells, three 64 x 64 layers drawn over each other. The
// cells stand 16 pixels apart at 32 pixels a texture, so a cell keeps to
// texels (16, 14)-(48, 46); the fill rises from row 46 (an empty cell shows
// its clear rows 46..64), the lit layer glows over a full cell.
enum SpCellLayer { SP_CELL_LIT, SP_CELL_FILL, SP_CELL_FRAME };

std::vector<u8> SpCellPicture(SpCellLayer eLayer)
{
    UiArtCanvas c(64, 64);
    switch (eLayer) {
    case SP_CELL_FRAME:
        c.Fill(16, 14, 32, 32, kArtGold);
        c.Fill(18, 16, 28, 28, {6, 10, 22, 240});
        break;
    case SP_CELL_FILL:
        c.Gradient(19, 17, 26, 26, {150, 210, 255, 255}, {40, 90, 210, 255});
        c.Fill(19, 18, 26, 2, {215, 240, 255, 255});
        break;
    case SP_CELL_LIT:
        c.Disc(32, 30, 12, {120, 200, 255, 160});
        c.Disc(32, 30, 7, {230, 250, 255, 255});
        break;
    }
    return c.Dds();
}

// A counter's picture: its label plate on the upper half, the digits 0..9
// and the separator in eleven cells of the lower half. The counters draw the
// two halves as separate quads of their own heights, so where the digits
// land on the plate is set by the rows each is drawn on: the plate's rows of
// the upper half and the digits' rows of their cells (their strokes' centre
// lines, top and bottom) come from the counter's layout.
struct CounterLayout {
    s32 iPlateTop, iPlateBottom;  // rows 0..48 of the label half
    f32 fDigitTop, fDigitBottom;  // rows 0..48 of a digit cell
    f32 fStroke;
};
// The party counter's digits are a little shorter than its plate and drawn
// over its middle: the digits fill their cells on the plate's whole height.
constexpr CounterLayout kPartyLayout = {4, 44, 6.0f, 42.0f, 5.0f};
// The hit and damage counters draw their digits' cells from above their
// label's top edge down into it (hits: cells 113..157 over a label of
// 140..184; damage: 193..221 over 209..245), so the digits keep to the low
// rows of their cells and the plate to the label's top band, where the two
// meet: on screen the hits' digits stand at 144..156 on a plate of 141..159,
// the damage's at 213..220 on one of 210..225.
constexpr CounterLayout kLowDigitsLayout = {1, 21, 35.0f, 45.0f, 3.0f};

std::vector<u8> CounterPicture(const ArtColour& col, s32 iIcon, const CounterLayout& layout)
{
    constexpr s32 kCell = 32;
    constexpr f32 kHalf = 48.0f;
    UiArtCanvas c(11 * kCell, 96);
    const s32 iPlateH = layout.iPlateBottom - layout.iPlateTop;
    c.Panel(0, layout.iPlateTop, 11 * kCell, iPlateH, ArtShade(col, 0.3f), col, 2);
    const f32 fIconY = f32(layout.iPlateTop) + f32(iPlateH) * 0.5f;
    const f32 fIconR = std::min(12.0f, f32(iPlateH) * 0.5f - 3.0f);
    // The icons keep to the plate's right end: every counter lays its
    // digits from the left or about a point left of the middle. They stand
    // a little in from it, as the party counter's plate runs past the
    // screen's right edge.
    for (s32 k = 0; k < iIcon; ++k) {
        c.Star(f32(11 * kCell - 32 - 26 * k), fIconY, fIconR, col);
    }
    static const u8 kSeg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const f32 t = layout.fStroke;
    const f32 y0 = kHalf + layout.fDigitTop, y2 = kHalf + layout.fDigitBottom, y1 = (y0 + y2) * 0.5f;
    // Centred in their cells, as wide as they are tall (between the strokes'
    // centres), at most 16 texels.
    const f32 fHalfW = std::min(8.0f, (y2 - y0) * 0.5f);
    for (s32 d = 0; d < 10; ++d) {
        const f32 fCx = f32(d * kCell) + 16.0f;
        const f32 x0 = fCx - fHalfW, x1 = fCx + fHalfW;
        const f32 aSeg[7][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x1, y2}, {x0, y2, x1, y2},
                                {x0, y1, x0, y2}, {x0, y0, x0, y1}, {x0, y1, x1, y1}};
        for (s32 k = 0; k < 7; ++k) {
            if (kSeg[d] & (1 << k)) {
                c.Line(aSeg[k][0], aSeg[k][1], aSeg[k][2], aSeg[k][3], t, col);
            }
        }
    }
    c.Disc(10.5f * f32(kCell), y2 - 2.0f, t * 0.7f, col);
    return c.Dds();
}

// The damage numbers' digits: ten 64 x 64 cells a row, digit d in the cell
// at x 64 d, the narrow "1" inside x 76..116 of its cell; the top row for
// ordinary hits, the row below for critical ones. Each digit is outlined so
// it reads over any backdrop. The numbers cut their cells by texel over the
// loaded texture's width, and a picture loads at the power of two at or
// above its size, stretched to it: the sheet is 1024 texels wide, so that it
// loads as drawn, the cells in its left 640 and the rest clear.
std::vector<u8> DamageDigitsPicture()
{
    static const u8 kSeg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    constexpr f32 kStroke = 7.0f;
    constexpr f32 kOutline = 12.0f;
    struct RowLook {
        ArtColour fill, edge;
    };
    const RowLook kRows[2] = {{kArtWhite, kArtDark}, {ArtMix(kArtGold, kArtWhite, 0.2f), ArtShade(kArtRed, 0.45f)}};
    UiArtCanvas c(1024, 128);
    for (s32 r = 0; r < 2; ++r) {
        const f32 fTop = f32(64 * r);
        const f32 y0 = fTop + 10.0f, y1 = fTop + 32.0f, y2 = fTop + 54.0f;
        for (s32 d = 0; d < 10; ++d) {
            std::vector<std::array<f32, 4>> lines;
            if (d == 1) {
                // Centred in 76..116: the stem and its flag.
                lines = {{96.0f, y0, 96.0f, y2}, {89.0f, y0 + 6.0f, 96.0f, y0}};
            } else {
                const f32 x0 = f32(64 * d) + 18.0f, x1 = f32(64 * d) + 46.0f;
                const f32 aSeg[7][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x1, y2}, {x0, y2, x1, y2},
                                        {x0, y1, x0, y2}, {x0, y0, x0, y1}, {x0, y1, x1, y1}};
                for (s32 k = 0; k < 7; ++k) {
                    if (kSeg[d] & (1 << k)) {
                        lines.push_back({aSeg[k][0], aSeg[k][1], aSeg[k][2], aSeg[k][3]});
                    }
                }
            }
            for (const auto& l : lines) {
                c.Line(l[0], l[1], l[2], l[3], kOutline, kRows[r].edge);
            }
            for (const auto& l : lines) {
                c.Line(l[0], l[1], l[2], l[3], kStroke, kRows[r].fill);
            }
        }
    }
    return c.Dds();
}

// The costume-break cut-in: a banner with its words over a window, and in
// the window the picture the stage captured at the break (the cut-in binds
// it to stage 1; the window's material has no texture of its own and draws
// with the "SCRN" shader, which samples that stage). The window shows the
// middle band of the screen, where the leader stands, at its own aspect.
constexpr s32 kCutInW = 680;
constexpr s32 kCutInH = 200;
constexpr s32 kCutInBand = 48;   // the banner's height
constexpr s32 kCutInEdge = 16;   // the frame around the window
constexpr ArtUv kCutInScreenBand = {0.1f, 0.38f, 0.9f, 0.66f};

UiArtElement CutInArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    a.desc.materials = {"COSBRK_UI_mat", "COSBRK_UI_screen"};
    a.materialTexture = {0, -1};
    a.materialShader = {"FLAT", "SCRN"};
    a.materialStage = {0, 1};
    UiArtCanvas c(kCutInW, kCutInH);
    const ArtColour body = ArtMix(kArtPanel, kArtRed, 0.35f);
    const s32 iWinX = kCutInEdge, iWinY = kCutInBand + 8;
    const s32 iWinW = kCutInW - 2 * kCutInEdge, iWinH = kCutInH - kCutInEdge - iWinY;
    // The banner, and the frame's four sides around the open window.
    c.Gradient(0, 0, kCutInW, kCutInBand, ArtMix(kArtRed, kArtGold, 0.25f), ArtShade(kArtRed, 0.45f));
    c.Fill(0, kCutInBand, kCutInW, iWinY - kCutInBand, body);
    c.Fill(0, iWinY, iWinX, iWinH, body);
    c.Fill(iWinX + iWinW, iWinY, kCutInW - iWinX - iWinW, iWinH, body);
    c.Fill(0, iWinY + iWinH, kCutInW, kCutInH - iWinY - iWinH, body);
    c.Frame(0, 0, kCutInW, kCutInH, kArtGold, 4);
    c.Frame(iWinX - 3, iWinY - 3, iWinW + 6, iWinH + 6, kArtGold, 3);
    c.Star(30.0f, f32(kCutInBand) * 0.5f, 14.0f, kArtGold);
    c.Star(f32(kCutInW) - 30.0f, f32(kCutInBand) * 0.5f, 14.0f, kArtGold);
    c.TextIn(48, 2, kCutInW - 96, kCutInBand - 4, "COSTUME BREAK!", 4, kArtWhite);
    a.Atlas(c);
    // The picture behind the frame, a little larger than the window.
    const f32 fWinCy = f32(kCutInH) * 0.5f - (f32(iWinY) + f32(iWinH) * 0.5f);
    UiArtSprite& screen = a.Sprite("root", 0.0f, fWinCy, f32(iWinW) + 4.0f, f32(iWinH) + 4.0f, kCutInScreenBand);
    screen.iMaterial = 1;
    screen.fZ = -1.0f;
    a.Sprite("root", 0.0f, 0.0f, f32(kCutInW), f32(kCutInH), c.Uv(0, 0, kCutInW, kCutInH));
    return a;
}

std::vector<UiArtElement> ActionArt()
{
    std::vector<UiArtElement> out;
    for (const UiElementDesc& d : ActionUiElements()) {
        UiArtElement a(d);
        if (d.name == "ACTION_UI") {
            a.sets.resize(size_t(d.iTextureSets));
            a.sets[0] = {MeterAtlas()};
            a.sets[1] = {CounterPicture(kArtGold, 1, kLowDigitsLayout)};
            a.sets[2] = {DamageDigitsPicture()};
            a.sets[3] = {CounterPicture(kArtOrange, 1, kLowDigitsLayout)};
            a.sets[4] = {CounterPicture(kArtCyan, 4, kPartyLayout)};
            a.sets[5] = {SkillWindowSheet().Dds()};
            UiArtCanvas speech(256, 128);
            speech.Panel(0, 0, 256, 112, {240, 240, 230, 240}, kArtDark, 3);
            speech.Triangle(40, 110, 70, 110, 44, 127, {240, 240, 230, 240});
            a.sets[6] = {speech.Dds()};
            UiArtCanvas message(512, 64);
            message.Panel(0, 0, 512, 64, kArtPanel, kArtGold, 3);
            a.sets[7] = {message.Dds()};
            a.sets[8] = {SpCellPicture(SP_CELL_LIT)};
            a.sets[9] = {SpCellPicture(SP_CELL_FILL)};
            a.sets[10] = {SpCellPicture(SP_CELL_FRAME)};
            UiArtCanvas hit(512, 64);
            for (s32 i = 0; i < 5; ++i) {
                hit.Star(f32(32 + 64 * i), 32, 26, ArtMix(kArtGold, kArtRed, f32(i) / 4.0f));
            }
            a.sets[11] = {hit.Dds()};
        } else if (d.name == "PAUSE_UI_MENU") {
            // The pause menu cuts its eight items from this sheet: item i is
            // the strip 340 x 64 at the left of row i (the one under the
            // cursor drawn bright, the others greyed).
            UiArtCanvas c(512, 512);
            static const char* const kItems[8] = {"SETUP", "VIEWER", "CONFIG", "RESTART",
                                                  "RETIRE", "TUTORIALS", "QUIT", "CLOSE"};
            for (s32 r = 0; r < 8; ++r) {
                c.Panel(6, 64 * r + 5, 328, 54, kArtPanelLight, kArtGold, 3);
                c.TextIn(6, 64 * r + 5, 328, 54, kItems[r], 4, kArtWhite);
            }
            a.sets = {{c.Dds()}};
        } else if (d.name == "PAUSE_UI_CONTI") {
            // The continue question: its banner over the upper half, the
            // yes and no buttons side by side in the lower.
            UiArtCanvas c(512, 128);
            c.Panel(2, 2, 508, 62, kArtPanel, kArtCyan, 3);
            c.TextIn(2, 2, 508, 62, "CONTINUE?", 4, kArtWhite);
            c.Panel(4, 70, 227, 54, kArtPanelLight, kArtGold, 3);
            c.TextIn(4, 70, 227, 54, "YES", 4, kArtWhite);
            c.Panel(239, 70, 227, 54, kArtPanelLight, kArtGold, 3);
            c.TextIn(239, 70, 227, 54, "NO", 4, kArtWhite);
            a.sets = {{c.Dds()}};
        } else if (d.name == "MAP_UI00") {
            a.sets = {{MiniMapMaskPicture()}};
        } else if (d.name == "MAP_UI01") {
            a.sets = {{MiniMapIconPicture()}};
        } else if (d.name == "COSBRK_UI") {
            a = CutInArt(d);
        } else {
            a = GenericArt(d, kArtOrange, 600, 120);
        }
        out.push_back(a);
    }
    return out;
}

bool WriteArtFile(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bOk = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bOk;
}

// ---- result screen

// A digit drawn in seven segments on a clear w x h picture.
UiArtCanvas DigitPicture(s32 iDigit, s32 w, s32 h, const ArtColour& col)
{
    static const u8 kSeg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    UiArtCanvas c(w, h);
    const f32 t = f32(w) * 0.16f;
    const f32 x0 = f32(w) * 0.22f, x1 = f32(w) * 0.78f;
    const f32 y0 = f32(h) * 0.12f, y1 = f32(h) * 0.5f, y2 = f32(h) * 0.88f;
    const f32 aSeg[7][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x1, y2}, {x0, y2, x1, y2},
                            {x0, y1, x0, y2}, {x0, y0, x0, y1}, {x0, y1, x1, y1}};
    if (iDigit % 10 == 1) {
        // A one of segments alone is a bar at the cell's right edge, and
        // "11" reads as two far-apart bars: a centred stem with a flag and
        // a foot reads as a one.
        const f32 xc = (x0 + x1) * 0.5f;
        c.Line(xc, y0, xc, y2, t, col);
        c.Line(xc - (x1 - x0) * 0.4f, y0 + (y1 - y0) * 0.35f, xc, y0, t, col);
        c.Line(x0 + (x1 - x0) * 0.1f, y2, x1 - (x1 - x0) * 0.1f, y2, t, col);
        return c;
    }
    for (s32 k = 0; k < 7; ++k) {
        if (kSeg[iDigit % 10] & (1 << k)) {
            c.Line(aSeg[k][0], aSeg[k][1], aSeg[k][2], aSeg[k][3], t, col);
        }
    }
    return c;
}

void PaintGaugeBust(UiArtCanvas* c, f32 x, f32 y, const GaugeFaceLook& look, s32 iExpression, f32 s);

// A character's banner (form f): a coloured band with its bust and name.
UiArtCanvas BannerPicture(s32 iChara, s32 iForm)
{
    UiArtCanvas c(128, 64);
    const ArtColour col = ArtMix(kArtBlue, kArtRed, f32(iChara % 10) / 9.0f);
    const ArtColour band = iForm == 0 ? col : ArtShade(col, 0.6f);
    c.Panel(0, 0, 128, 64, band, iForm == 0 ? kArtWhite : kArtGold, 2);
    // The character's bust as the gauge window paints it, in the form's
    // look, and its name (the second form's with "II", as the setup
    // screen's plates read).
    UiArtCanvas bust(80, 100);
    bust.Fill(0, 0, 80, 100, band);
    PaintGaugeBust(&bust, 0, 0, GaugeFaceLookOf(iChara, iForm != 0), -1, 0.5f);
    c.Paste(bust, 0, 0, 70, 60, 2, 2);
    std::string name = kDemoCharacterNames[iChara % 10];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    c.TextIn(68, 8, 58, 22, name, 1, kArtWhite);
    if (iForm != 0) {
        c.TextIn(68, 32, 58, 22, "II", 1, kArtGold);
    }
    return c;
}

// A character's picture for the heart: a round portrait.
UiArtCanvas HeartPicture(s32 iChara, s32 iForm)
{
    UiArtCanvas c(64, 64);
    const ArtColour col = ArtMix(kArtCyan, kArtRed, f32(iChara % 10) / 9.0f);
    c.Disc(32, 32, 30, iForm == 0 ? col : ArtShade(col, 0.6f));
    c.Disc(32, 24, 10, kArtWhite);
    c.Triangle(14, 60, 50, 60, 32, 32, kArtWhite);
    return c;
}

std::vector<UiArtElement> ActResultArt()
{
    std::vector<UiArtElement> out;
    for (const UiElementDesc& d : ActResultElements()) {
        if (d.name == "RESULT_BG") {
            // Entry 0 becomes the still of the last frame: one quad over the
            // whole screen, its picture a dusk sky until then.
            UiArtElement a(d);
            UiArtCanvas c(256, 256);
            c.Gradient(0, 0, 256, 256, {40, 30, 70, 255}, {10, 16, 36, 255});
            for (s32 k = 0; k < 40; ++k) {
                c.Star(f32((k * 73) % 256), f32((k * 151) % 256), 2.0f + f32(k % 3), {255, 240, 200, 200});
            }
            a.Atlas(c);
            a.Sprite("root", 0, 0, 960, 544, ArtUv());
            out.push_back(a);
        } else if (d.name == "RESULT_RANK") {
            // Entry 2 is exchanged with entry 2 + rank: rank 0 three stars ... rank 3 one grey.
            UiArtElement a(d);
            std::vector<std::vector<u8>> entries;
            for (s32 i = 0; i < d.iTextureEntries; ++i) {
                UiArtCanvas c(128, 128);
                const s32 iRank = std::max(0, i - 2);
                c.Disc(64, 64, 60, {20, 20, 36, 220});
                c.Ring(64, 64, 60, 6, iRank == 0 ? kArtGold : kArtGrey);
                const s32 nStars = iRank < 3 ? 3 - iRank : 1;
                for (s32 k = 0; k < nStars; ++k) {
                    const f32 x = 64.0f + (f32(k) - f32(nStars - 1) * 0.5f) * 34.0f;
                    c.Star(x, 64, 18, iRank == 3 ? kArtGrey : kArtGold);
                }
                entries.push_back(c.Dds());
            }
            a.sets = {entries};
            const s32 m = a.AddMaterial("RESULT_RANK_picture", 2);
            a.Sprite("root", 330, 130, 150, 150, ArtUv()).iMaterial = m;
            out.push_back(a);
        } else if (d.name == "RESULT_WINDOW_A") {
            // The totals: a window behind the sixteen text points, the five
            // totals' names left of their figures (points 0 to 4).
            static constexpr const char* kTotals[5] = {"DAMAGE", "BEST COMBO", "DEFEATED", "HITS TAKEN", "VANISHED"};
            UiArtElement a(d);
            UiArtCanvas c(256, 512);
            const GenericAtlas g = DrawGenericAtlas(c, kArtCyan);
            for (s32 i = 0; i < 5; ++i) {
                c.TextIn(0, 256 + i * 24, 256, 24, kTotals[i], 2, kArtCyan);
            }
            a.Atlas(c);
            // The window (centred 10 left of and 120 under point 2, wide
            // enough to hold the totals' labels left of their figures and
            // the medal rows, its top under the title's plate), a rule over
            // the totals, one under them and one under each medal row
            // (points 5 + 2k, at the rows' left).
            const f32 fHalfRow = kResultTotalStep * 0.5f;
            const f32 fColumn = kResultTotalStep * 5.0f + 2.0f;
            a.Sprite("font_02", -10, 20.0f - (kResultTotalTop - 2.0f * kResultTotalStep), 680, 360, g.plate);
            a.Sprite("font_00", -10, -fHalfRow, 640, 4, g.bright);
            a.Sprite("font_04", -10, -fHalfRow, 640, 4, g.bright);
            const f32 fRuleX = (kResultMedalNameX + kResultMedalGainX) * 0.5f - kResultMedalNameX;
            for (s32 k = 0; k < 6; ++k) {
                a.Sprite(NumberedName("font_%02d", 5 + 2 * k), fRuleX, -kResultMedalStep * 0.5f,
                         kResultMedalGainX - kResultMedalNameX, 4, g.bright);
            }
            // The labels' column on a dark plate of its own, readable over
            // whatever the last frame shows behind it.
            a.Sprite("font_02", -230, 0, 212, fColumn, g.plate);
            for (s32 i = 0; i < 5; ++i) {
                a.Sprite(NumberedName("font_%02d", i), -230, 0, 192, 18, c.Uv(0, 256 + i * 24, 256, 24));
            }
            // The figures end at their points: a plate of their own hides
            // the window's rules that would otherwise cross them.
            a.Sprite("font_02", -52, 0, 128, fColumn, g.plate);
            out.push_back(a);
        } else if (d.name == "RESULT_WINDOW_B") {
            // Only the nodes the character windows hang on: each window
            // draws its own frame, so a member with one form shows one
            // frame, not an empty second one.
            UiArtElement a(d);
            UiArtCanvas c(256, 256);
            DrawGenericAtlas(c, kArtCyan);
            a.Atlas(c);
            out.push_back(a);
        } else if (d.name == "RESULT_BANNER") {
            // Entry 3 the member's banner, 8 and 9 the level's digits.
            UiArtElement a(d);
            UiArtCanvas c(256, 384);
            const GenericAtlas g = DrawGenericAtlas(c, kArtGold);
            // The window's frame, in the result windows' cyan.
            c.Panel(0, 320, 256, 64, kArtPanel, ArtMix(kArtCyan, kArtGrey, 0.5f), 3);
            // Under the generic pieces: the figures' box, and the note the
            // box hides in the window of the form in use.
            c.Panel(0, 256, 128, 32, {14, 18, 38, 255}, ArtMix(kArtGold, kArtGrey, 0.5f), 2);
            c.Panel(128, 256, 128, 32, {34, 36, 52, 255}, kArtGrey, 2);
            c.TextIn(128, 256, 128, 32, kResultOtherFormNote, 2, ArtMix(kArtWhite, kArtGrey, 0.3f));
            // The figures' labels: the level's and the gain's.
            c.TextIn(0, 288, 24, 16, "LV", 2, kArtGold);
            c.TextIn(32, 288, 36, 16, "EXP", 2, kArtGold);
            c.Fill(80, 290, 4, 28, ArtMix(kArtGold, kArtGrey, 0.5f));
            a.Atlas(c);
            a.sets = {{}};
            a.sets[0].resize(size_t(d.iTextureEntries));
            a.sets[0][0] = c.Dds();
            a.sets[0][3] = BannerPicture(0, 0).Dds();
            a.sets[0][8] = DigitPicture(0, 32, 48, kArtWhite).Dds();
            a.sets[0][9] = DigitPicture(1, 32, 48, kArtWhite).Dds();
            // The picture fills the top; under it the level (its two digits
            // at "j_lv_main"), the gain's text right of it ("font_00") and
            // the experience bar along the bottom edge.
            a.Sprite("root", 0, 0, 190, 150, c.Uv(0, 320, 256, 64)).fZ = -1.0f;
            a.Sprite("root", 0, 0, 180, 130, g.plate);
            a.Sprite("root", 0, 22, 160, 72, ArtUv()).iMaterial = a.AddMaterial("RESULT_BANNER_pic", 3);
            // The window of the other form shows neither the level nor the
            // bar (their nodes are at scale 0 there), whether that form
            // fought or not: the note stands in their place and says that
            // it gains what the form in use's window shows, as both forms
            // do. In the form in use's window the figures' box, on the
            // level's node, lies over it (clear of the bar below).
            const f32 fFiguresY = kResultBannerFiguresY - 1.0f;
            a.Sprite("root", 0, fFiguresY, 150, 28, c.Uv(128, 256, 128, 32));
            // The box (x -85 to 85 of the banner) and its labels hang on the
            // level's node, so the other form's window shows none of them:
            // "LV" (x -82 to -66) left of the digits (-63 to -31), a divider
            // (-27), then "EXP" (-24 to 0) left of the gain's text, centred
            // on "font_00" (43) with room for six figures.
            const f32 fBoxY = fFiguresY - kResultBannerFiguresY;
            const auto onLevel = [&](f32 fX) { return fX - kResultBannerLevelX; };
            a.Sprite("j_lv_main", onLevel(0), fBoxY, 170, 32, c.Uv(0, 256, 128, 32));
            a.Sprite("j_lv_main", onLevel(-74), fBoxY, 16, 12, c.Uv(0, 288, 24, 16));
            a.Sprite("j_lv_main", onLevel(-27), fBoxY, 2, 24, c.Uv(80, 290, 4, 28));
            a.Sprite("j_lv_main", onLevel(-12), fBoxY, 24, 12, c.Uv(32, 288, 36, 16));
            a.Sprite("j_lv_main", -8, 0, 16, 26, ArtUv()).iMaterial = a.AddMaterial("RESULT_BANNER_lv10", 8);
            a.Sprite("j_lv_main", 8, 0, 16, 26, ArtUv()).iMaterial = a.AddMaterial("RESULT_BANNER_lv01", 9);
            a.Sprite("j_exp_b_00", 0, 0, 150, 8, g.bright);
            out.push_back(a);
        } else if (d.name == "RESULT_LILY_HEART" || d.name == "RESULT_LILY_BASE") {
            UiArtElement a(d);
            const bool bHeart = d.name == "RESULT_LILY_HEART";
            UiArtCanvas c(128, 128);
            if (bHeart) {
                c.Heart(64, 60, 50, kArtRed);
                c.Heart(64, 60, 30, ArtMix(kArtRed, kArtWhite, 0.4f));
            } else {
                c.Panel(0, 0, 128, 128, {60, 20, 40, 220}, {240, 140, 180, 255}, 3);
            }
            a.Atlas(c);
            a.Sprite("root", 0, -120, bHeart ? 120 : 420, bHeart ? 120 : 180, c.Uv(0, 0, 128, 128));
            if (bHeart) {
                a.Sprite("root", -120, -120, 80, 80, ArtUv()).iMaterial = a.AddMaterial("RESULT_LILY_cha0", 0);
                a.Sprite("root", 120, -120, 80, 80, ArtUv()).iMaterial = a.AddMaterial("RESULT_LILY_cha1", 1);
            }
            out.push_back(a);
        } else if (d.name == "RESULT_TITLE") {
            out.push_back(GenericArt(d, kArtGold, 420, 52, "RESULT"));
        } else if (d.name == "RESULT_NEXT") {
            out.push_back(GenericArt(d, kArtCyan, 0.0f, 0.0f, "NEXT"));
        } else {
            out.push_back(GenericArt(d, kArtCyan));
        }
    }
    // The title sits at the top, clear of the totals' labels, and the prompt
    // at the bottom right.
    for (UiArtElement& a : out) {
        if (a.desc.name == "RESULT_TITLE" || a.desc.name == "RESULT_NEXT") {
            for (auto& model : a.models) {
                for (UiArtSprite& sp : model) {
                    sp.fY += a.desc.name == "RESULT_TITLE" ? 238.0f : -220.0f;
                    sp.fX += a.desc.name == "RESULT_TITLE" ? -200.0f : 300.0f;
                }
            }
        }
    }
    return out;
}

// The gauge window's faces, one 256-texel sheet for each character's form
// ("n00".."n09", "g00".."g09"), where the window reads it: the bust in
// (0, 115)-(128, 256), the backdrop behind it in (128, 94)-(256, 175) for
// member 0 and (128, 175)-(256, 256) for member 1, and four talking
// expressions in (64 k, 0)-(64 k + 64, 64), each the bust's own square
// (64, 42)-(128, 106) redrawn (the window lays it over the partner's face
// at that place). Colours as the characters' models wear them: character 0
// the swordswoman, the others the fencer; a second form has lighter hair
// and golden eyes.

// Expressions: -1 the resting face; 0 glad, 1 cross, 2 startled, 3 talking.
// The bust in a 128 x 141 box at (x, y), drawn s times that size.
void PaintGaugeBust(UiArtCanvas* c, f32 x, f32 y, const GaugeFaceLook& look, s32 iExpression, f32 s = 1.0f)
{
    const auto X = [&](f32 v) { return x + v * s; };
    const auto Y = [&](f32 v) { return y + v * s; };
    const ArtColour line = {60, 30, 24, 255};
    c->Ellipse(X(70), Y(152), 64 * s, 40 * s, look.coat);
    c->Triangle(X(82), Y(113), X(108), Y(113), X(95), Y(134), look.shirt);
    c->Fill(s32(X(86)), s32(Y(94)), s32(18 * s), s32(24 * s), ArtShade(look.skin, 0.85f));
    c->Ellipse(X(95), Y(62), 36 * s, 42 * s, look.hair);
    c->Ellipse(X(95), Y(72), 26 * s, 33 * s, look.skin);
    c->Ellipse(X(95), Y(44), 30 * s, 15 * s, look.hair);
    c->Ellipse(X(80), Y(84), 5 * s, 3 * s, {240, 150, 150, 140});
    c->Ellipse(X(110), Y(84), 5 * s, 3 * s, {240, 150, 150, 140});
    for (const f32 ex : {85.0f, 105.0f}) {
        const f32 fOpen = iExpression == 2 ? 5.5f : 4.0f;
        c->Ellipse(X(ex), Y(71), 5 * s, fOpen * s, kArtWhite);
        c->Disc(X(ex + 0.5f), Y(71), 3.2f * s, look.eyes);
        c->Disc(X(ex + 0.5f), Y(71), 1.4f * s, kArtDark);
        // Brows: level, raised (startled) or drawn down to the middle (cross).
        const f32 fInner = ex < 95.0f ? ex + 5.0f : ex - 5.0f;
        const f32 fOuter = ex < 95.0f ? ex - 5.0f : ex + 5.0f;
        const f32 fLift = iExpression == 2 ? 4.0f : 0.0f;
        const f32 fFrown = iExpression == 1 ? 3.5f : 0.0f;
        c->Line(X(fOuter), Y(63 - fLift), X(fInner), Y(63 - fLift + fFrown), 1.6f * s, ArtShade(look.hair, 0.6f));
    }
    c->Line(X(95), Y(76), X(93), Y(83), 1.2f * s, ArtShade(look.skin, 0.8f));
    switch (iExpression) {
        case 0:  // glad: an open smile
            c->Ellipse(X(95), Y(92), 7 * s, 4 * s, line);
            c->Fill(s32(X(88)), s32(Y(87)), s32(15 * s), s32(4 * s), look.skin);
            break;
        case 1:  // cross: a tight mouth turned down
            c->Line(X(89), Y(94), X(95), Y(91), 1.6f * s, line);
            c->Line(X(95), Y(91), X(101), Y(94), 1.6f * s, line);
            break;
        case 2:  // startled: a round mouth
            c->Ellipse(X(95), Y(93), 3.5f * s, 4.5f * s, line);
            break;
        case 3:  // talking
            c->Ellipse(X(95), Y(92), 5 * s, 3 * s, line);
            c->Ellipse(X(95), Y(93.5f), 3 * s, 1.3f * s, {200, 90, 90, 255});
            break;
        default:  // resting: a small smile
            c->Line(X(90), Y(91), X(95), Y(93), 1.4f * s, line);
            c->Line(X(95), Y(93), X(100), Y(91), 1.4f * s, line);
            break;
    }
}

UiArtCanvas GaugeFacePicture(s32 iChara, bool bSecondForm)
{
    const GaugeFaceLook look = GaugeFaceLookOf(iChara, bSecondForm);
    UiArtCanvas c(256, 256);
    PaintGaugeBust(&c, 0, 115, look, -1);
    // Behind the bust: a glow in the coat's colour in a gold rim, the same
    // in both members' bands.
    for (const f32 fTop : {94.0f, 175.0f}) {
        c.Ellipse(192, fTop + 52, 60, 44, {255, 236, 190, 255});
        c.Ellipse(192, fTop + 52, 57, 41, ArtMix(look.coat, kArtDark, 0.35f));
        c.Ellipse(192, fTop + 46, 40, 26, ArtMix(look.coat, kArtWhite, 0.3f));
    }
    for (s32 k = 0; k < 4; ++k) {
        UiArtCanvas face(128, 141);
        PaintGaugeBust(&face, 0, 0, look, (k + 1) % 4);
        c.Paste(face, 64, 42, 64, 64, 64 * k, 0);
    }
    return c;
}

bool WriteGaugeFaceFiles(const std::filesystem::path& root)
{
    bool bOk = true;
    for (s32 i = 0; i < 20; ++i) {
        char szKey[8];
        std::snprintf(szKey, sizeof szKey, "%c%02d", i < 10 ? 'n' : 'g', i % 10);
        bOk = bOk && WriteArtFile(root / ActionFacePath(szKey),
                                  WriteFittedTextureBundle({GaugeFacePicture(i % 10, i >= 10).Dds()}));
    }
    return bOk;
}

// The result screen's side files: "num" (digits 0..9), each character's
// banner ("bannerNN", two forms) and heart picture ("chaNN", two forms).
bool WriteResultArtFiles(const std::filesystem::path& root)
{
    std::vector<std::vector<u8>> digits;
    for (s32 d = 0; d < 10; ++d) {
        digits.push_back(DigitPicture(d, 32, 48, kArtWhite).Dds());
    }
    bool bOk = WriteArtFile(root / "ui/act_result/num.bin", WriteFittedTextureBundle(digits));
    for (s32 id = 0; id <= 9; ++id) {
        const std::string sId = "0" + std::to_string(id);
        bOk = bOk && WriteArtFile(root / ("ui/act_result/banner" + sId + ".bin"),
                                  WriteFittedTextureBundle({BannerPicture(id, 0).Dds(), BannerPicture(id, 1).Dds()}));
        bOk = bOk && WriteArtFile(root / ("ui/act_result/cha" + sId + ".bin"),
                                  WriteFittedTextureBundle({HeartPicture(id, 0).Dds(), HeartPicture(id, 1).Dds()}));
    }
    return bOk;
}


}  // namespace

UiArtCanvas LoadingPartyPicture(s32 iChara, s32 iOutfit)
{
    GaugeFaceLook look = GaugeFaceLookOf(std::clamp(iChara, 0, 9), false);
    const bool bFestival = iOutfit == 1;
    if (bFestival) {
        // The festival clothes: a red coat over a gold shirt.
        look.coat = ArtMix(kArtRed, look.coat, 0.25f);
        look.shirt = kArtGold;
    }
    UiArtCanvas c(LOADING_PICTURE_WIDTH, LOADING_PICTURE_HEIGHT);
    const ArtColour ground = ArtMix(look.coat, kArtDark, 0.55f);
    c.Gradient(0, 0, c.Width(), c.Height(), ArtMix(ground, kArtWhite, 0.12f), ArtShade(ground, 0.35f));
    // A glow behind the member and a few rings or, in festival clothes,
    // lanterns on a string.
    c.Ellipse(300, 110, 150, 120, ArtMix(look.coat, kArtDark, 0.3f));
    c.Ellipse(300, 100, 118, 96, ArtMix(look.coat, kArtWhite, 0.15f));
    for (s32 i = 0; i < 7; ++i) {
        const f32 fX = 30.0f + 76.0f * f32(i);
        if (bFestival) {
            c.Line(fX - 38.0f, 14.0f + 6.0f * f32(i % 2), fX + 38.0f, 14.0f + 6.0f * f32((i + 1) % 2), 1.5f,
                   ArtShade(kArtGold, 0.8f));
            c.Ellipse(fX, 30.0f + 6.0f * f32(i % 2), 9.0f, 12.0f, ArtMix(kArtOrange, kArtRed, 0.4f));
            c.Ellipse(fX, 28.0f + 6.0f * f32(i % 2), 5.0f, 7.0f, {255, 220, 140, 255});
        } else if (fX > 450.0f) {
            c.Ring(fX, 60.0f + 30.0f * f32(i % 3), 10.0f + 4.0f * f32(i % 4), 1.5f,
                   ArtMix(look.coat, kArtWhite, 0.5f));
        }
    }
    // Inside the arrows' cross at the screen's left (its middle on the
    // mouse rectangles' (400, 540)): what up and down change, the outfit,
    // and the one shown. Members 8 and 9 have one outfit and no up and down.
    if (iChara >= 0 && iChara <= 7) {
        const s32 iCx = LOADING_OUTFIT_PLATE_X, iCy = LOADING_OUTFIT_PLATE_Y;
        const s32 iW = LOADING_OUTFIT_PLATE_WIDTH, iH = LOADING_OUTFIT_PLATE_HEIGHT;
        c.Panel(iCx - iW / 2, iCy - iH / 2, iW, iH, {16, 20, 44, 235}, kArtGold, 2);
        c.TextIn(iCx - iW / 2, iCy - iH / 2 + 4, iW, 22, "OUTFIT", 2, kArtGold);
        c.TextIn(iCx - iW / 2, iCy + 2, iW, 20, bFestival ? "FESTIVAL" : "USUAL", 2, kArtWhite);
    }
    // The member, head and shoulders, the shoulders going down under the
    // screen's caption band.
    constexpr f32 kScale = 1.35f;
    // The bust's coat sits to one side (it is drawn for the gauge window's
    // corner): the other shoulder to match.
    c.Ellipse(300.0f + 25.0f * kScale, 96.0f + 80.0f * kScale, 64.0f * kScale, 40.0f * kScale, look.coat);
    PaintGaugeBust(&c, 300.0f - 95.0f * kScale, 96.0f - 72.0f * kScale, look, 0, kScale);
    if (bFestival) {
        c.Star(300.0f + 30.0f * kScale, 96.0f - 40.0f * kScale, 9.0f, kArtGold);
    }
    return c;
}

bool WriteLoadingPictureFiles(const std::filesystem::path& root)
{
    bool bOk = true;
    for (s32 id = 0; id <= 9; ++id) {
        bOk = bOk && WriteArtFile(root / ("ui/loading/back0" + std::to_string(id) + ".bin"),
                                  WriteFittedTextureBundle({LoadingPartyPicture(id, 0).Png(), LoadingPartyPicture(id, 1).Png()}));
    }
    return bOk;
}

void PaintCharacterBust(UiArtCanvas* c, f32 x, f32 y, f32 fScale, s32 iChara, bool bSecondForm)
{
    PaintGaugeBust(c, x, y, GaugeFaceLookOf(iChara, bSecondForm), -1, fScale);
}

std::vector<UiArtElement> WorldArtElements() { return WorldArt(); }
std::vector<UiArtElement> QuestArtElements() { return QuestArt(); }
std::vector<UiArtElement> CharSelArtElements()
{
    // The panel (charsel_art.cpp) paints the characters as the gauge
    // window's faces show them.
    CharSelPainter painter;
    painter.bust = [](UiArtCanvas* c, f32 x, f32 y, f32 fScale, s32 iChara, bool bSecondForm) {
        PaintGaugeBust(c, x, y, GaugeFaceLookOf(iChara, bSecondForm), -1, fScale);
    };
    painter.coat = [](s32 iChara, bool bSecondForm) { return GaugeFaceLookOf(iChara, bSecondForm).coat; };
    std::vector<UiArtElement> out;
    for (const UiElementDesc& d : CharSelUiElements()) {
        UiArtElement a(d);
        out.push_back(DrawCharSelElement(d, painter, &a) ? a : GenericArt(d, kArtCyan));
    }
    return out;
}
namespace {

// The sound test's window: one panel holding the seven row plates, the
// scroll bar's groove beside their right ends (the bar's track and thumb
// run over it) and the info line's band under the last row. Clip 1 + r
// highlights row r; the other clips show the window opening or closing
// with a grey frame.
UiArtElement SoundTestArt(const UiElementDesc& d)
{
    constexpr f32 kPlateX = SOUND_TEST_PLATE_X, kPlateW = SOUND_TEST_PLATE_W, kPlateH = SOUND_TEST_PLATE_H;
    UiArtElement a(d);
    UiArtCanvas c(256, 256);
    const GenericAtlas g = DrawGenericAtlas(c, kArtBlue);
    // The groove and the info band take the pressed plate's cell, which
    // this window does not show.
    c.Panel(0, 128, 16, 64, {8, 12, 26, 240}, ArtMix(kArtBlue, kArtGrey, 0.5f), 1);
    const ArtUv groove = c.Uv(0, 128, 16, 64);
    c.Panel(16, 128, 112, 64, {12, 18, 38, 240}, ArtMix(kArtBlue, kArtGrey, 0.5f), 2);
    const ArtUv band = c.Uv(16, 128, 112, 64);
    a.Atlas(c);
    LayerPerClip(&a);
    auto node = [&d](const std::string& name) -> const UiNodeDesc* {
        for (const UiNodeDesc& n : d.nodes) {
            if (n.name == name) return &n;
        }
        return nullptr;
    };
    std::vector<const UiNodeDesc*> rows;
    while (const UiNodeDesc* p = node(NumberedName("j_sound_%02d", s32(rows.size())))) {
        rows.push_back(p);
    }
    const UiNodeDesc* pScroll = node("j_scroll");
    const UiNodeDesc* pInfo = node("font_07");
    if (rows.empty()) {
        return a;
    }
    // The window: round the plates, the groove and the band.
    const f32 fPlateMidX = rows[0]->fX + kPlateX;
    f32 fLeft = fPlateMidX - kPlateW * 0.5f - 60.0f, fRight = fPlateMidX + kPlateW * 0.5f + 60.0f;
    f32 fTop = rows.front()->fY + 50.0f, fBottom = rows.back()->fY - 50.0f;
    // The groove reaches past the track by half the thumb (48 high) each way.
    constexpr f32 kGrooveH = SOUND_TEST_TRACK + 48.0f, kGrooveW = 20.0f;
    if (pScroll != nullptr) {
        fRight = std::max(fRight, pScroll->fX + kGrooveW * 0.5f + 18.0f);
        fTop = std::max(fTop, pScroll->fY + kGrooveH * 0.5f + 18.0f);
        fBottom = std::min(fBottom, pScroll->fY - kGrooveH * 0.5f - 18.0f);
    }
    // The band hangs on the info node, so that it goes where the line goes.
    const f32 fBandX = pInfo != nullptr ? fPlateMidX - pInfo->fX : 0.0f;
    const f32 fBandY = SOUND_TEST_INFO_BAND_TOP - SOUND_TEST_INFO_BAND_H * 0.5f - SOUND_TEST_INFO_Y;
    if (pInfo != nullptr) {
        fBottom = std::min(fBottom, pInfo->fY + fBandY - SOUND_TEST_INFO_BAND_H * 0.5f - 20.0f);
    }
    const f32 fX = (fLeft + fRight) * 0.5f, fMidY = (fTop + fBottom) * 0.5f;
    const f32 fWinW = fRight - fLeft, fWinH = fTop - fBottom;
    // The window behind the plates, the plates and their highlights behind
    // what is drawn on the row nodes (the playing icon).
    a.Sprite("root", fX, fMidY, fWinW, fWinH, g.plate).fZ = -2.0f;
    if (pScroll != nullptr) {
        a.Sprite("j_scroll", 0, 0, kGrooveW, kGrooveH, groove);
    }
    if (pInfo != nullptr) {
        a.Sprite("font_07", fBandX, fBandY, kPlateW, SOUND_TEST_INFO_BAND_H, band);
    }
    for (const UiNodeDesc* p : rows) {
        a.Sprite(p->name, kPlateX, 0, kPlateW, kPlateH, g.plate).fZ = -1.0f;
        a.Sprite(p->name, kPlateX - kPlateW * 0.5f + 20.0f, 0, 20, 20, g.gem).fZ = -1.0f;
    }
    for (size_t k = 0; k < d.clips.size(); ++k) {
        const std::string layer = "st_" + std::to_string(k);
        const s32 r = s32(k) - 1;
        if (r >= 0 && size_t(r) < rows.size()) {
            a.Sprite(layer, rows[size_t(r)]->fX + kPlateX, rows[size_t(r)]->fY, kPlateW + 20.0f, kPlateH + 8.0f,
                     g.bright)
                .fZ = -1.0f;
            a.Sprite(layer, rows[size_t(r)]->fX + kPlateX - kPlateW * 0.5f - 24.0f, rows[size_t(r)]->fY, 26, 26,
                     g.arrow)
                .fZ = -1.0f;
        } else if (k > 0) {
            // Closing or deciding: the window greys over.
            a.Sprite(layer, fX, fMidY, fWinW + 20.0f, fWinH + 20.0f, g.locked);
        }
    }
    return a;
}

// The setup menu's command window: a labelled plate a command on its cursor
// node (the cursor's arrow stands on the node, left of the plate). Clip 0
// opens, clip 1 + i lights command i (the label stays on top of the light,
// an arrow beside it while the cursor itself is away), the rest close or
// decide and grey the window.
UiArtElement SetupTopArt(const UiElementDesc& d)
{
    constexpr f32 kPlateX = SETUP_COMMAND_PLATE_X;
    constexpr f32 kPlateW = SETUP_COMMAND_PLATE_W;
    constexpr f32 kPlateH = SETUP_COMMAND_PLATE_H;
    const char* const kLabels[] = {"EQUIPMENT", "COMMAND LIST", "RANKS", "MEDALS"};
    UiArtElement a(d);
    UiArtCanvas c(512, 512);
    const GenericAtlas g = DrawGenericAtlas(c, kArtGreen);
    ArtUv aLabel[4];
    for (s32 i = 0; i < 4; ++i) {
        c.TextIn(0, 256 + 48 * i, 256, 48, kLabels[i], 3, kArtWhite);
        aLabel[i] = c.Uv(0, 256 + 48 * i, 256, 48);
    }
    c.Panel(256, 0, 256, 256, {18, 26, 52, 235}, ArtMix(kArtGreen, kArtGrey, 0.4f), 4);
    const ArtUv window = c.Uv(256, 0, 256, 256);
    a.Atlas(c);
    LayerPerClip(&a);
    std::vector<const UiNodeDesc*> rows;
    for (s32 r = 0; r < 4; ++r) {
        for (const UiNodeDesc& n : d.nodes) {
            if (n.name == NumberedName("j_cur_%02d", r)) rows.push_back(&n);
        }
    }
    if (rows.empty()) {
        return a;
    }
    const f32 fTop = rows.front()->fY, fBottom = rows.back()->fY;
    const f32 fX = rows[0]->fX + kPlateX - 10.0f, fMidY = (fTop + fBottom) * 0.5f;
    const f32 fWinW = kPlateW + 60.0f, fWinH = fTop - fBottom + 90.0f;
    a.Sprite("root", fX, fMidY, fWinW, fWinH, window);
    // Label width by its share of the 256-texel strip, 48 texels high.
    const f32 fLabelW = kPlateW - 50.0f, fLabelH = fLabelW * 48.0f / 256.0f;
    for (size_t r = 0; r < rows.size(); ++r) {
        a.Sprite(rows[r]->name, kPlateX, 0, kPlateW, kPlateH, g.plate);
        a.Sprite(rows[r]->name, kPlateX - kPlateW * 0.5f + 20.0f, 0, 20, 20, g.gem);
        a.Sprite(rows[r]->name, kPlateX + 15.0f, 0, fLabelW, fLabelH, aLabel[r]);
    }
    for (size_t k = 0; k < d.clips.size(); ++k) {
        const std::string layer = "st_" + std::to_string(k);
        const s32 r = s32(k) - 1;
        if (r >= 0 && size_t(r) < rows.size()) {
            const UiNodeDesc& n = *rows[size_t(r)];
            a.Sprite(layer, n.fX + kPlateX, n.fY, kPlateW + 16.0f, kPlateH + 8.0f, g.bright);
            a.Sprite(layer, n.fX + kPlateX + 15.0f, n.fY, fLabelW, fLabelH, aLabel[r]);
            a.Sprite(layer, n.fX + kPlateX - kPlateW * 0.5f - 14.0f, n.fY, 24, 24, g.arrow);
        } else if (k > 0) {
            a.Sprite(layer, fX, fMidY, fWinW + 20.0f, fWinH + 20.0f, g.locked);
        }
    }
    return a;
}

}  // namespace

std::vector<UiArtElement> SoundTestArtElements()
{
    // Clip 0 opens the window, clip 1 + r highlights row r, the last closes.
    return {SoundTestArt(SoundTestLayoutElement())};
}

// Each of the element's swapped materials on a texture entry of its own (1
// on; the art's own pictures stay on entry 0): a swap replaces what a
// texture entry shows for every material drawing it, so materials sharing
// an entry would all show the last picture swapped in.
void OwnEntriesForSwappedMaterials(UiArtElement* a)
{
    const s32 n = s32(a->desc.materials.size());
    a->materialTexture.resize(size_t(n), 0);
    for (s32 i = 0; i < n; ++i) {
        a->materialTexture[size_t(i)] = 1 + i;
    }
    a->desc.iTextureEntries = std::max(a->desc.iTextureEntries, 1 + n);
}

// The command list's window: its frame, and three quads whose pictures the
// list swaps in from "SETUP_UI_TEX_3" (the character's mark and name at the
// top, the page of the list below them).
UiArtElement SkillWindowArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 256, kArtPanel, kArtGold, 5);
    c.Fill(12, 62, 232, 2, ArtShade(kArtGold, 0.8f));
    a.Atlas(c);
    a.StateLayers(std::vector<s32>(d.clips.size(), 0));
    OwnEntriesForSwappedMaterials(&a);
    const s32 iFrame = a.AddMaterial("KLD7_skill_frame", 0);
    UiArtSprite& frame = a.Sprite("st_0", 0, 25, 660, 440, c.Uv(0, 0, 256, 256));
    frame.iMaterial = iFrame;
    frame.fZ = -1.0f;
    a.Sprite("root", -260, 185, 80, 80, ArtUv()).iMaterial = 0;
    a.Sprite("root", -20, 185, 320, 64, ArtUv()).iMaterial = 1;
    a.Sprite("root", 0, -15, 620, 300, ArtUv()).iMaterial = 2;
    return a;
}

// Block letters from x, left-aligned, in a row of height h.
void TextAt(UiArtCanvas* c, s32 x, s32 y, s32 h, const std::string& text, s32 iScale, const ArtColour& col)
{
    c->TextIn(x, y, std::max(1, UiCanvas::TextWidth(text, iScale)), h, text, iScale, col);
}

std::string Upper(std::string s)
{
    for (char& ch : s) {
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    }
    return s;
}

// The command list's pictures ("SETUP_UI_TEX_3"): entries 0..9 the
// characters' marks, 10..19 their second forms' marks, 20..29 and 30..39
// the names, 40 + 3 id + page the list's three pages of the first form and
// 70 + 3 id + page those of the second.
UiArtElement CommandListPictures(const UiElementDesc& d)
{
    static constexpr const char* kBasics[5][2] = {{"ATTACK X3", "COMBO"},
                                                  {"JUMP+ATTACK", "AIR CUT"},
                                                  {"GUARD", "BLOCK A BLOW"},
                                                  {"LOCK ON", "FACE THE NEAREST FOE"},
                                                  {"PARTNER", "SWAP THE LEADER"}};
    static constexpr const char* kInputs[5] = {"SKILL+ATTACK", "SKILL+JUMP", "SKILL+GUARD", "HOLD ATTACK", "DASH+ATTACK"};
    UiArtElement a(d);
    std::vector<std::vector<u8>> entries(static_cast<size_t>(SETUP_UI_TEXTURE_ENTRIES));
    for (s32 id = 0; id < 10; ++id) {
        const std::string name = Upper(kDemoCharacterNames[id]);
        const ArtColour col = ArtMix(kArtCyan, kArtRed, f32(id) / 9.0f);
        for (s32 f = 0; f < 2; ++f) {
            UiArtCanvas mark(64, 64);
            mark.Disc(32, 32, 30, f == 0 ? kArtPanelLight : ArtMix(kArtPanelLight, kArtGold, 0.3f));
            mark.Ring(32, 32, 30, 5, f == 0 ? col : kArtGold);
            mark.TextIn(0, 0, 64, 64, name.substr(0, 1), 4, kArtWhite);
            entries[size_t(id + 10 * f)] = mark.Dds();
            UiArtCanvas plate(256, 64);
            plate.Panel(0, 0, 256, 64, f == 0 ? kArtPanelLight : ArtMix(kArtPanelLight, kArtGold, 0.25f),
                        f == 0 ? col : kArtGold, 3);
            if (f == 0) {
                plate.TextIn(0, 0, 256, 64, name, 3, kArtWhite);
            } else {
                plate.TextIn(0, 4, 256, 34, name, 3, kArtWhite);
                plate.TextIn(0, 38, 256, 20, "AWAKENED", 2, kArtGold);
            }
            entries[size_t(20 + id + 10 * f)] = plate.Dds();
            for (s32 page = 0; page < 3; ++page) {
                UiArtCanvas c(512, 256);
                c.Gradient(0, 0, 512, 256, {28, 40, 70, 235}, {14, 20, 40, 235});
                TextAt(&c, 16, 8, 28, page == 0 ? "MOVES" : "SKILLS", 3, f == 0 ? kArtCyan : kArtGold);
                c.TextIn(400, 8, 100, 28, std::to_string(page + 1) + "/3", 2, kArtGrey);
                c.Fill(12, 40, 488, 2, ArtShade(kArtGold, 0.8f));
                for (s32 r = 0; r < 5; ++r) {
                    const s32 y = 52 + 40 * r;
                    std::string input, effect;
                    if (page == 0) {
                        input = kBasics[r][0];
                        effect = kBasics[r][1];
                        if (r == 0 && f == 1) {
                            input = "ATTACK X4";
                            effect = "AWAKENED COMBO";
                        }
                    } else {
                        input = kInputs[r];
                        const s32 iSkill = (id * 2 + (page - 1) * 5 + r + f * 8) % (DEMO_SKILL_COUNT - 1);
                        effect = Upper(f == 1 && page == 2 && r == 4 ? kDemoSkills[DEMO_SKILL_COUNT - 1][0]
                                                                     : kDemoSkills[iSkill][0]);
                    }
                    if (r % 2 == 0) {
                        c.Fill(8, y, 496, 36, {255, 255, 255, 18});
                    }
                    TextAt(&c, 20, y, 36, input, 2, kArtWhite);
                    TextAt(&c, 200, y, 36, effect, 2, f == 0 ? ArtMix(kArtWhite, kArtCyan, 0.4f) : kArtGold);
                }
                entries[size_t((f == 0 ? 40 : 70) + 3 * id + page)] = c.Dds();
            }
        }
    }
    a.sets = {entries};
    return a;
}

// An element that is one quad of a swapped picture (its first material),
// blank until the screen binds the picture.
UiArtElement PictureQuadArt(const UiElementDesc& d, f32 w, f32 h)
{
    UiArtElement a(d);
    a.Atlas(UiArtCanvas(4, 4));
    a.Sprite("root", 0, 0, w, h, ArtUv());
    return a;
}

// An element drawn from one picture of its own: the whole atlas on one quad
// at (x, y) of its root, in every clip.
UiArtElement OwnPictureArt(const UiElementDesc& d, const UiArtCanvas& c, f32 x, f32 y, f32 w, f32 h, f32 fZ = 0.0f)
{
    UiArtElement a(d);
    a.Atlas(c);
    UiArtSprite& sp = a.Sprite("root", x, y, w, h, ArtUv());
    sp.iMaterial = d.materials.empty() ? 0 : a.AddMaterial(d.name + "_own", 0);
    sp.fZ = fZ;
    return a;
}

// One row of the lily-rank list, at its window joint: the plate, the main
// character's and the partner's faces ("KLD7_lily_cha_00" and "_01") with
// a heart between them, and the pair's rank ("KLD7_lily_num"); the ranking
// badge lies left of the faces (at "j_lily_no").
UiArtElement LilyRowArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 64, {40, 36, 70, 235}, ArtMix(kArtGold, kArtRed, 0.3f), 3);
    c.Heart(128, 34, 14, {230, 90, 120, 255});
    a.Atlas(c);
    OwnEntriesForSwappedMaterials(&a);
    const s32 iPlate = a.AddMaterial("KLD7_lily_plate", 0);
    UiArtSprite& plate = a.Sprite("root", 0, 0, SETUP_LILY_ROW_W, SETUP_LILY_ROW_H, c.Uv(0, 0, 256, 64));
    plate.iMaterial = iPlate;
    plate.fZ = -1.0f;
    a.Sprite("root", -60, 0, 84, 84, ArtUv()).iMaterial = 0;
    a.Sprite("root", 60, 0, 84, 84, ArtUv()).iMaterial = 1;
    a.Sprite("root", 165, 0, 110, 70, ArtUv()).iMaterial = 2;
    return a;
}

// The lily-rank list's pictures in "SETUP_UI_TEX_2": entries 0..9 the
// characters' name plates, 20 + rank the ranks 0..10, 31..33 the ranking
// badges of the first three places, 34..43 the characters' faces.
std::vector<std::vector<u8>> LilyPictures(s32 nEntries)
{
    std::vector<std::vector<u8>> entries(static_cast<size_t>(nEntries));
    for (s32 id = 0; id < 10 && 34 + id < nEntries; ++id) {
        const ArtColour col = ArtMix(kArtCyan, kArtRed, f32(id) / 9.0f);
        UiArtCanvas plate(256, 64);
        plate.Panel(0, 0, 256, 64, kArtPanelLight, col, 3);
        plate.TextIn(0, 0, 256, 64, Upper(kDemoCharacterNames[id]), 3, kArtWhite);
        entries[size_t(id)] = plate.Dds();
        UiArtCanvas face(128, 128);
        face.Disc(64, 64, 62, ArtMix(col, kArtDark, 0.5f));
        PaintGaugeBust(&face, -24, -12, GaugeFaceLookOf(id, false), -1, 0.9f);
        face.Ring(64, 64, 62, 5, col);
        // Only the disc: what the bust drew outside it is cleared.
        UiArtCanvas round(128, 128);
        for (s32 y = 0; y < 128; ++y) {
            for (s32 x = 0; x < 128; ++x) {
                if (std::hypot(f32(x) - 63.5f, f32(y) - 63.5f) <= 62.5f) {
                    round.Paste(face, x, y, 1, 1, x, y);
                }
            }
        }
        entries[size_t(34 + id)] = round.Dds();
    }
    for (s32 rank = 0; rank <= 10 && 20 + rank < nEntries; ++rank) {
        UiArtCanvas c(128, 64);
        c.Panel(0, 0, 128, 64, ArtMix(kArtPanel, {230, 90, 120, 255}, 0.1f * f32(rank)), kArtGold, 2);
        c.TextIn(0, 4, 128, 22, "RANK", 2, ArtMix(kArtWhite, kArtGold, 0.5f));
        c.TextIn(0, 26, 128, 36, std::to_string(rank), 4, kArtWhite);
        entries[size_t(20 + rank)] = c.Dds();
    }
    static constexpr const char* kPlaces[3] = {"1ST", "2ND", "3RD"};
    static constexpr ArtColour kMedal[3] = {{230, 190, 70, 255}, {200, 205, 215, 255}, {200, 130, 70, 255}};
    for (s32 k = 0; k < 3 && 31 + k < nEntries; ++k) {
        UiArtCanvas c(64, 64);
        c.Disc(32, 32, 31, kArtDark);
        c.Disc(32, 32, 27, kMedal[k]);
        c.Ring(32, 32, 22, 2, ArtShade(kMedal[k], 0.7f));
        c.TextIn(0, 21, 64, 22, kPlaces[k], 2, kArtDark);
        entries[size_t(31 + k)] = c.Dds();
    }
    return entries;
}

// A character's picture in "SETUP_UI_TEX_1" (entry 2 id + 40, the second
// form 2 id + 41): the bust large on a backdrop of the coat's colour.
UiArtCanvas CharacterPicture(s32 id, bool bSecondForm)
{
    const GaugeFaceLook look = GaugeFaceLookOf(id, bSecondForm);
    UiArtCanvas c(256, 512);
    c.Gradient(0, 0, 256, 512, ArtMix(look.coat, kArtPanel, 0.55f), ArtMix(look.coat, kArtDark, 0.7f));
    c.Ellipse(128, 200, 120, 150, ArtMix(look.coat, kArtWhite, 0.15f));
    PaintGaugeBust(&c, -90, 60, look, -1, 2.3f);
    c.Frame(0, 0, 256, 512, bSecondForm ? kArtGold : ArtMix(kArtGold, kArtGrey, 0.4f), 4);
    return c;
}

// A medal's picture in "SETUP_UI_TEX_4" (entry = the medal's number): a
// coin in one of three metals with the medal's number on it.
UiArtCanvas MedalPicture(s32 iMedal)
{
    static constexpr ArtColour kMetal[3] = {{222, 184, 92, 255}, {196, 202, 214, 255}, {196, 124, 70, 255}};
    const ArtColour metal = kMetal[iMedal % 3];
    UiArtCanvas c(128, 128);
    c.Disc(64, 64, 62, ArtShade(metal, 0.55f));
    c.Disc(64, 64, 56, metal);
    c.Ring(64, 64, 48, 3, ArtShade(metal, 0.7f));
    c.Star(64, 50, 22, ArtMix(metal, kArtWhite, 0.5f));
    c.TextIn(0, 70, 128, 36, std::to_string(iMedal + 1), 3, ArtShade(metal, 0.35f));
    return c;
}

// The medal collection's cell: an empty slot with a question mark until the
// medal is obtained (clips 1, 4 and 7), then a lit slot with the medal's
// picture ("KLD7_big_medal").
UiArtElement MedalCellArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 128);
    c.Disc(64, 64, 60, {16, 20, 36, 230});
    c.Ring(64, 64, 60, 4, kArtGrey);
    c.TextIn(0, 0, 128, 128, "?", 6, kArtGrey);
    c.Disc(192, 64, 60, {40, 50, 90, 230});
    c.Ring(192, 64, 60, 4, kArtGold);
    a.Atlas(c);
    OwnEntriesForSwappedMaterials(&a);
    const s32 iSlot = a.AddMaterial("KLD7_medal_slot", 0);
    TwoStateLayers(&a, {1, 4, 7});
    UiArtSprite& empty = a.Sprite("st_0", 0, 0, SETUP_MEDAL_CELL_SIZE, SETUP_MEDAL_CELL_SIZE, c.Uv(0, 0, 128, 128));
    empty.iMaterial = iSlot;
    empty.fZ = -1.0f;
    UiArtSprite& lit = a.Sprite("st_1", 0, 0, SETUP_MEDAL_CELL_SIZE, SETUP_MEDAL_CELL_SIZE, c.Uv(128, 0, 128, 128));
    lit.iMaterial = iSlot;
    lit.fZ = -1.0f;
    a.Sprite("st_1", 0, 0, 84, 84, ArtUv()).iMaterial = 0;
    return a;
}

// The medal reward screen's window: a panel with the medal's picture large
// at its left ("KLD7_big_medal") and the five level plates to its right.
UiArtElement MedalRewardWindowArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 256, {20, 26, 50, 225}, kArtGold, 4);
    a.Atlas(c);
    OwnEntriesForSwappedMaterials(&a);
    UiArtSprite& frame = a.Sprite("root", 0, 10, 900, 460, c.Uv(0, 0, 256, 256));
    frame.iMaterial = a.AddMaterial("KLD7_medal_frame", 0);
    frame.fZ = -2.0f;
    a.Sprite("root", -320, 40, 200, 200, ArtUv()).iMaterial = 0;
    return a;
}

// A reward level's plate (at "j_medal_0n"), gold-edged once claimed (clip 3).
UiArtElement MedalLevelArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 32, kArtPanelLight, ArtMix(kArtGold, kArtGrey, 0.6f), 2);
    c.Panel(0, 32, 256, 32, ArtMix(kArtPanelLight, kArtGold, 0.25f), kArtGold, 2);
    a.Atlas(c);
    TwoStateLayers(&a, {3});
    constexpr f32 kX = SETUP_REWARD_PLATE_X, kW = SETUP_REWARD_PLATE_W, kH = SETUP_REWARD_PLATE_H;
    a.Sprite("st_0", kX, 0, kW, kH, c.Uv(0, 0, 256, 32)).fZ = -1.0f;
    a.Sprite("st_1", kX, 0, kW, kH, c.Uv(0, 32, 256, 32)).fZ = -1.0f;
    return a;
}

// A reward level's claim mark (mesh group 0, at the level's plate): a green
// tick at the plate's right end once the level is claimed (clip 3).
UiArtElement MedalClaimArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(64, 64);
    c.Disc(32, 32, 30, {40, 150, 70, 255});
    c.Line(16, 33, 28, 45, 6, kArtWhite);
    c.Line(28, 45, 49, 20, 6, kArtWhite);
    a.Atlas(c);
    TwoStateLayers(&a, {3});
    a.Sprite("st_1", 330, 0, 50, 50, ArtUv());
    return a;
}

// ---- the setup menu's equipment screen

// The equipment screen's main window: a panel over the slot columns, each
// form's name on its plate ("KLD7_st_name_win_p1/_p2" behind
// "KLD7_st_name_p1/_p2"), the page's heading ("KLD7_equipment") and the
// status labels beside both forms' values ("KLD7_stui_st_zavp").
UiArtElement EquipWindowArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 256, {18, 26, 48, 225}, kArtGold, 4);
    a.Atlas(c);
    OwnEntriesForSwappedMaterials(&a);
    const auto material = [&](const char* pszName) {
        for (size_t i = 0; i < a.desc.materials.size(); ++i) {
            if (a.desc.materials[i] == pszName) return s32(i);
        }
        return 0;
    };
    UiArtSprite& frame = a.Sprite("root", -110, 10, 720, 440, c.Uv(0, 0, 256, 256));
    frame.iMaterial = a.AddMaterial("KLD7_st_frame", 0);
    frame.fZ = -2.0f;
    const f32* afColumn = SETUP_SLOT_COLUMN_X;
    const char* const kWin[2] = {"KLD7_st_name_win_p1", "KLD7_st_name_win_p2"};
    const char* const kName[2] = {"KLD7_st_name_p1", "KLD7_st_name_p2"};
    for (s32 f = 0; f < 2; ++f) {
        UiArtSprite& plate = a.Sprite("root", afColumn[f] + 30, 200, 230, 40, ArtUv());
        plate.iMaterial = material(kWin[f]);
        plate.fZ = -1.0f;
        a.Sprite("root", afColumn[f] + 30, 200, 214, 30, ArtUv()).iMaterial = material(kName[f]);
        // The labels' six rows lie on the status rows (22 units apart from
        // y -80), inside the panel's left border.
        a.Sprite("root", afColumn[f] + SETUP_STATUS_LABELS_X, SETUP_STATUS_LABELS_Y, SETUP_STATUS_LABELS_W,
                 SETUP_STATUS_LABELS_H, ArtUv())
            .iMaterial = material("KLD7_stui_st_zavp");
    }
    // The heading stands above the setup menu's gold rule (y 236), beside
    // the menu's own title, not across it.
    a.Sprite("root", -60, 255, 220, 28, ArtUv()).iMaterial = material("KLD7_equipment");
    return a;
}

// A slot's box (at its slot anchor): the name is drawn from x + 20, the
// kind's icon sits left of it; lit while the slot's list is open (clip 2).
UiArtElement EquipSlotArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 32, kArtPanelLight, ArtMix(kArtGold, kArtGrey, 0.5f), 2);
    c.Panel(0, 32, 256, 32, ArtMix(kArtPanelLight, kArtCyan, 0.3f), kArtCyan, 2);
    a.Atlas(c);
    TwoStateLayers(&a, {2});
    constexpr f32 kX = SETUP_SLOT_BOX_X, kW = SETUP_SLOT_BOX_W, kH = SETUP_SLOT_BOX_H;
    a.Sprite("st_0", kX, 0, kW, kH, c.Uv(0, 0, 256, 32)).fZ = -1.0f;
    a.Sprite("st_1", kX, 0, kW, kH, c.Uv(0, 32, 256, 32)).fZ = -1.0f;
    return a;
}

// The slot cursor round a slot's box (clips 0, 2, 4) and the list cursor
// round a list row (clips 1, 3, 5).
UiArtElement EquipCursorArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(256, 64);
    c.Frame(0, 0, 256, 32, kArtGold, 3);
    c.Frame(0, 32, 256, 32, kArtWhite, 3);
    a.Atlas(c);
    TwoStateLayers(&a, {1, 3, 5});
    a.Sprite("st_0", 30, 0, 240, 40, c.Uv(0, 0, 256, 32)).fZ = 1.0f;
    // Between the two slot columns, clear of the second column's icons.
    a.Sprite("st_1", 40, 0, 160, 28, c.Uv(0, 32, 256, 32)).fZ = 1.0f;
    return a;
}

// The item list's window (at its side's window anchor): the rows are drawn
// from the anchor's x, 32 units apart, four at most.
UiArtElement EquipListWindowArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(128, 128);
    c.Panel(0, 0, 128, 128, {12, 16, 34, 240}, kArtCyan, 3);
    a.Atlas(c);
    // Between the first column's boxes and the second column's icons; in
    // front of the form picture (drawn before it), over which the second
    // column's list opens.
    a.Sprite("root", 40, 0, 170, 150, ArtUv()).fZ = 0.5f;
    return a;
}

// The level of a form (at the level anchor): "LV" and two digits
// ("KLD7_lv_01" the tens, "KLD7_lv_00" the ones).
UiArtElement EquipLevelArt(const UiElementDesc& d)
{
    UiArtElement a(d);
    UiArtCanvas c(128, 64);
    c.Panel(0, 0, 128, 64, {18, 26, 48, 230}, kArtGold, 3);
    c.TextIn(4, 0, 52, 64, "LV", 3, kArtGold);
    a.Atlas(c);
    OwnEntriesForSwappedMaterials(&a);
    UiArtSprite& plate = a.Sprite("root", 0, 0, 110, 50, c.Uv(0, 0, 128, 64));
    plate.iMaterial = a.AddMaterial("KLD7_lv_plate", 0);
    for (size_t i = 0; i < a.desc.materials.size(); ++i) {
        if (a.desc.materials[i] == "KLD7_lv_01") a.Sprite("root", 12, 0, 22, 34, ArtUv()).iMaterial = s32(i);
        if (a.desc.materials[i] == "KLD7_lv_00") a.Sprite("root", 36, 0, 22, 34, ArtUv()).iMaterial = s32(i);
    }
    return a;
}

// The equipment screen's pictures in "SETUP_UI_TEX_1" besides the
// characters' (40..59): 2 c and 2 c + 20 the forms' names, 2 c + 1 and
// 2 c + 21 their plates, 60..67 the slot kinds' icons (weapon, hair,
// costume, accessory, skill list, skills 1..3), 68 + c the status labels,
// 78 and 79 the pages' headings, 80..89 the level digits.
void EquipPictures(std::vector<std::vector<u8>>* pEntries)
{
    std::vector<std::vector<u8>>& e = *pEntries;
    const auto put = [&](s32 i, const UiArtCanvas& c) {
        if (i >= 0 && size_t(i) < e.size()) e[size_t(i)] = c.Dds();
    };
    for (s32 id = 0; id < 10; ++id) {
        const ArtColour col = ArtMix(kArtCyan, kArtRed, f32(id) / 9.0f);
        for (s32 f = 0; f < 2; ++f) {
            UiArtCanvas name(256, 32);
            name.TextIn(0, 0, 256, 32, Upper(kDemoCharacterNames[id]) + (f == 1 ? " II" : ""), 3, kArtWhite);
            put(2 * id + 20 * f, name);
            UiArtCanvas plate(256, 40);
            plate.Panel(0, 0, 256, 40, f == 0 ? kArtPanelLight : ArtMix(kArtPanelLight, kArtGold, 0.3f),
                        f == 0 ? col : kArtGold, 3);
            put(2 * id + 1 + 20 * f, plate);
        }
        UiArtCanvas labels(SETUP_STATUS_LABEL_PICTURE_W, 96);
        for (s32 k = 0; k < 6; ++k) {
            TextAt(&labels, SETUP_STATUS_LABEL_INDENT, 16 * k, 16, SETUP_STATUS_LABELS[k], SETUP_STATUS_LABEL_SCALE,
                   k == 5 ? kArtGrey : ArtMix(kArtWhite, col, 0.3f));
        }
        put(68 + id, labels);
    }
    for (s32 k = 0; k < 8; ++k) {
        UiArtCanvas icon(64, 64);
        icon.Disc(32, 32, 30, kArtDark);
        icon.Disc(32, 32, 27, ArtMix(kArtPanelLight, kArtGold, 0.2f));
        switch (k) {
            case 0:  // weapon: a blade
                icon.Line(16, 48, 46, 18, 6, {210, 214, 224, 255});
                icon.Line(14, 38, 26, 50, 5, kArtGold);
                break;
            case 1:  // hair: a lock
                icon.Ellipse(32, 30, 16, 18, {140, 84, 40, 255});
                icon.Ellipse(32, 38, 10, 10, ArtMix(kArtPanelLight, kArtGold, 0.2f));
                break;
            case 2:  // costume: a coat
                icon.Triangle(32, 14, 14, 50, 50, 50, {180, 50, 60, 255});
                icon.Fill(22, 14, 20, 8, {180, 50, 60, 255});
                break;
            case 3:  // accessory: a ring
                icon.Ring(32, 34, 14, 5, kArtGold);
                icon.Disc(32, 19, 5, kArtCyan);
                break;
            case 4:  // skills: a book
                icon.Fill(16, 16, 32, 34, {60, 110, 180, 255});
                icon.Fill(20, 20, 24, 26, {236, 230, 214, 255});
                break;
            default:  // skills 1..3
                icon.TextIn(0, 0, 64, 64, std::to_string(k - 4), 5, kArtWhite);
                break;
        }
        put(60 + k, icon);
    }
    for (s32 p = 0; p < 2; ++p) {
        UiArtCanvas heading(256, 32);
        heading.Panel(0, 0, 256, 32, ArtMix(kArtPanel, kArtGold, 0.2f), kArtGold, 2);
        heading.TextIn(0, 0, 256, 32, p == 0 ? "EQUIPMENT" : "SKILLS", 3, kArtWhite);
        put(78 + p, heading);
    }
    for (s32 dgt = 0; dgt < 10; ++dgt) {
        put(80 + dgt, DigitPicture(dgt, 32, 48, kArtWhite));
    }
}

std::vector<UiArtElement> SetupArtElements()
{
    std::vector<UiArtElement> out;
    for (const UiElementDesc& d : SetupUiElements()) {
        if (d.name == "SETUP_UI_TOP") {
            out.push_back(SetupTopArt(d));
        } else if (d.name == "SETUP_SKILL_WIN") {
            out.push_back(SkillWindowArt(d));
        } else if (d.name == "SETUP_SKILL_HLP") {
            // The command list's key help, along the foot of its window.
            UiArtCanvas c(512, 32);
            c.Panel(0, 0, 512, 32, {16, 22, 44, 230}, ArtMix(kArtGold, kArtGrey, 0.5f), 2);
            c.TextIn(0, 0, 512, 32, SETUP_COMMAND_KEY_HELP, 1, kArtWhite);
            out.push_back(OwnPictureArt(d, c, 0, -178, 620, 30));
        } else if (d.name == "SETUP_SET_UI_WIN") {
            out.push_back(EquipWindowArt(d));
        } else if (d.name == "SETUP_SET_UI_BG") {
            UiArtCanvas c(128, 256);
            c.Panel(0, 0, 128, 256, {16, 20, 40, 200}, ArtMix(kArtGold, kArtGrey, 0.4f), 3);
            out.push_back(OwnPictureArt(d, c, 355, 10, 260, 450, -3.0f));
        } else if (d.name == "SETUP_SET_MIN_WIN") {
            out.push_back(EquipSlotArt(d));
        } else if (d.name == "SETUP_SET_CSL") {
            out.push_back(EquipCursorArt(d));
        } else if (d.name == "SETUP_SET_SKILLWIN") {
            out.push_back(EquipListWindowArt(d));
        } else if (d.name == "SETUP_SET_ITEMICON") {
            // In front of the cursors' frames (drawn before the icons), so
            // the row or slot under a cursor keeps its icon.
            UiArtElement icon = PictureQuadArt(d, 30, 30);
            icon.models.back().back().fZ = 2.0f;
            out.push_back(icon);
        } else if (d.name == "SETUP_SET_LV") {
            out.push_back(EquipLevelArt(d));
        } else if (d.name == "SETUP_MEDAL") {
            out.push_back(MedalCellArt(d));
        } else if (d.name == "SETUP_MEDAL_MW") {
            out.push_back(MedalRewardWindowArt(d));
        } else if (d.name == "SETUP_MEDAL_ST") {
            out.push_back(MedalLevelArt(d));
        } else if (d.name == "SETUP_MEDAL_ST2") {
            out.push_back(MedalClaimArt(d));
        } else if (d.name == "SETUP_MEDAL_WIN") {
            UiArtCanvas c(256, 256);
            c.Panel(0, 0, 256, 256, {20, 26, 50, 225}, kArtGold, 4);
            out.push_back(OwnPictureArt(d, c, 0, 22, 900, 420, -2.0f));
        } else if (d.name == "SETUP_UI_LINE") {
            // The setup menu's frame line: gold rules under the heading and
            // over the help bar.
            UiArtElement a(d);
            UiArtCanvas c(64, 8);
            c.Fill(0, 2, 64, 4, kArtGold);
            a.Atlas(c);
            a.Sprite("root", 0, 236, 940, 4, c.Uv(0, 0, 64, 8));
            a.Sprite("root", 0, -210, 940, 4, c.Uv(0, 0, 64, 8));
            out.push_back(a);
        } else if (d.name == "SETUP_UI_CHARGRAP") {
            out.push_back(PictureQuadArt(d, SETUP_PICTURE_W, SETUP_PICTURE_H));
        } else if (d.name == "SETUP_LILY_NAME") {
            out.push_back(PictureQuadArt(d, 210, 52));
        } else if (d.name == "SETUP_LILY_LANK") {
            // In front of the selected row's highlight (drawn before the
            // badges), so the selected row keeps its badge.
            UiArtElement badge = PictureQuadArt(d, 72, 72);
            badge.models.back().back().fZ = 2.0f;
            out.push_back(badge);
        } else if (d.name == "SETUP_LILY_WIN") {
            out.push_back(LilyRowArt(d));
        } else if (d.name == "SETUP_LILY_STUI") {
            // The selected row's highlight: a gold rim round the row's plate.
            UiArtCanvas c(256, 64);
            c.Frame(0, 0, 256, 64, kArtGold, 4);
            c.Frame(5, 5, 246, 54, {255, 240, 180, 120}, 2);
            out.push_back(OwnPictureArt(d, c, 0, 0, 482, 114, 1.0f));
        } else if (d.name == "SETUP_LILY_JOIN") {
            UiArtCanvas c(256, 256);
            c.Panel(0, 0, 256, 256, {20, 26, 50, 220}, kArtGold, 4);
            out.push_back(OwnPictureArt(d, c, 0, 0, 520, 440, -2.0f));
        } else if (d.name == "SETUP_SET_L" || d.name == "SETUP_SET_R") {
            UiArtCanvas c(64, 64);
            const bool bRight = d.name == "SETUP_SET_R";
            const f32 fTip = bRight ? 60.0f : 4.0f, fBase = bRight ? 8.0f : 56.0f;
            c.Triangle(fBase, 4, fBase, 60, fTip, 32, kArtDark);
            c.Triangle(fBase + (bRight ? 3.0f : -3.0f), 10, fBase + (bRight ? 3.0f : -3.0f), 54,
                       fTip + (bRight ? -6.0f : 6.0f), 32, kArtGold);
            out.push_back(OwnPictureArt(d, c, 0, 0, SETUP_SIDE_ARROW_SIZE, SETUP_SIDE_ARROW_SIZE));
        } else if (d.name == "SETUP_UI_TEX_4") {
            UiArtElement a = GenericArt(d, kArtGreen);
            a.sets = {{}};
            a.sets[0].resize(size_t(d.iTextureEntries));
            for (s32 m = 0; m < 30 && m < d.iTextureEntries; ++m) {
                a.sets[0][size_t(m)] = MedalPicture(m).Dds();
            }
            out.push_back(a);
        } else if (d.name == "SETUP_UI_TEX_1" || d.name == "SETUP_UI_TEX_2") {
            UiArtElement a = GenericArt(d, kArtGreen);
            a.sets = {{}};
            a.sets[0].resize(size_t(d.iTextureEntries));
            if (d.name == "SETUP_UI_TEX_1") {
                EquipPictures(&a.sets[0]);
                for (s32 id = 0; id < 10 && 2 * id + 41 < d.iTextureEntries; ++id) {
                    a.sets[0][size_t(2 * id + 40)] = CharacterPicture(id, false).Dds();
                    a.sets[0][size_t(2 * id + 41)] = CharacterPicture(id, true).Dds();
                }
            } else {
                a.sets[0] = LilyPictures(d.iTextureEntries);
            }
            out.push_back(a);
        } else if (d.name == "SETUP_UI_TEX_3") {
            out.push_back(CommandListPictures(d));
        } else {
            out.push_back(GenericArt(d, kArtGreen));
        }
    }
    return out;
}

std::vector<u8> WriteSetupArtBackground()
{
    UiArtCanvas c(512, 256);
    c.Gradient(0, 0, 512, 256, {34, 60, 52, 255}, {12, 20, 26, 255});
    for (s32 k = 0; k < 12; ++k) {
        c.Ring(f32(40 + 40 * k), f32(200 - (k * 37) % 120), f32(20 + (k * 13) % 40), 3, {80, 140, 110, 120});
    }
    c.Speckle(0, 0, 512, 256, 4, 21);
    return WriteFittedTextureBundle({c.Dds()});
}

std::vector<UiArtElement> VsArtElements()
{
    std::vector<UiArtElement> out;
    for (const UiElementDesc& d : VsUiElements()) {
        UiArtElement a(d);
        out.push_back(DrawVsElement(d, &a) ? a : GenericArt(d, kArtRed));
    }
    return out;
}

std::vector<UiArtElement> TowerArtElements()
{
    std::vector<UiArtElement> out;
    for (const UiElementDesc& d : TowerUiElements()) {
        UiArtElement a(d);
        out.push_back(DrawTowerElement(d, &a) ? a : GenericArt(d, kArtOrange));
    }
    return out;
}
std::vector<UiArtElement> ActionArtElements() { return ActionArt(); }
std::vector<UiArtElement> ActResultArtElements() { return ActResultArt(); }
UiArtCanvas GaugeFaceSheet(s32 iChara, bool bSecondForm) { return GaugeFacePicture(iChara, bSecondForm); }

bool WriteDemoMapUiArt(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    return WriteArtFile(root / DEMO_WORLD_UI_PATH, WriteArtUiPackage(WorldArtElements())) &&
           WriteArtFile(root / DEMO_QUEST_UI_PATH, WriteArtUiPackage(QuestArtElements())) &&
           WriteArtFile(root / DEMO_CHARSEL_UI_PATH, WriteArtUiPackage(CharSelArtElements())) &&
           WriteArtFile(root / DEMO_SETUP_UI_PATH, WriteArtUiPackage(SetupArtElements())) &&
           WriteArtFile(root / DEMO_SETUP_BG_PATH, WriteSetupArtBackground()) &&
           WriteArtFile(root / DEMO_SOUND_UI_PATH, WriteArtUiPackage(SoundTestArtElements())) &&
           WriteArtFile(root / DEMO_VS_UI_PATH, WriteArtUiPackage(VsArtElements())) &&
           WriteArtFile(root / DEMO_TOWER_UI_PATH, WriteArtUiPackage(TowerArtElements())) &&
           WriteArtFile(root / DEMO_NEWS_UI_PATH, WriteUiPackage(NewsArtElements())) &&
           WriteArtFile(root / DEMO_ACTION_UI_PATH, WriteArtUiPackage(ActionArtElements())) &&
           WriteArtFile(root / DEMO_ACT_RESULT_PATH, WriteArtUiPackage(ActResultArtElements())) &&
           WriteResultArtFiles(root) && WriteGaugeFaceFiles(root) && WriteLoadingPictureFiles(root);
}
