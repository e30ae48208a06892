#include "tools/field_scenery.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "system/name_hash.h"
#include "tools/image_writer.h"
#include "tools/model_writer.h"
#include "tools/texture_bundle_writer.h"

namespace {

using Vec3 = std::array<f32, 3>;

constexpr f32 kFieldSceneryPi = 3.14159265f;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
f32 Length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 Normalised(const Vec3& v)
{
    const f32 l = Length(v);
    return l > 0.0f ? Vec3{v[0] / l, v[1] / l, v[2] / l} : Vec3{0.0f, 1.0f, 0.0f};
}

u8 PackUnit(f32 f) { return static_cast<u8>(std::clamp(128.0f + 127.0f * f, 0.0f, 255.0f)); }
s16 PackUv(f32 f) { return static_cast<s16>(std::clamp(f, -31.0f, 31.0f) * 1024.0f); }

// Triangles of one model, gathered per material.
struct MeshParts {
    std::vector<KmdVertexDesc> vertices;
    std::vector<std::vector<u32>> triangles;  // per material: vertex indices
    f32 afMin[3] = {1e30f, 1e30f, 1e30f};
    f32 afMax[3] = {-1e30f, -1e30f, -1e30f};

    explicit MeshParts(s32 nMaterials) : triangles(static_cast<size_t>(nMaterials)) {}

    u32 Vertex(const Vec3& p, const Vec3& n, f32 u, f32 v)
    {
        KmdVertexDesc d;
        for (s32 k = 0; k < 3; ++k) {
            d.afPosition[k] = p[k];
            d.auPackedNormal[k] = PackUnit(n[k]);
            afMin[k] = std::min(afMin[k], p[k]);
            afMax[k] = std::max(afMax[k], p[k]);
        }
        d.auPackedNormal[3] = 0;
        d.aaiUv[0][0] = PackUv(u);
        d.aaiUv[0][1] = PackUv(v);
        vertices.push_back(d);
        return static_cast<u32>(vertices.size() - 1);
    }

    // One face of a quad: corners with their texture coordinates, normal n.
    void Face(s32 iMaterial, const std::array<Vec3, 4>& p, const std::array<std::array<f32, 2>, 4>& uv, const Vec3& n,
              bool bReversed)
    {
        u32 i[4];
        for (s32 k = 0; k < 4; ++k) {
            i[k] = Vertex(p[k], n, uv[k][0], uv[k][1]);
        }
        std::vector<u32>& t = triangles[static_cast<size_t>(iMaterial)];
        if (bReversed) {
            t.insert(t.end(), {i[0], i[2], i[1], i[0], i[3], i[2]});
        } else {
            t.insert(t.end(), {i[0], i[1], i[2], i[0], i[2], i[3]});
        }
    }

    // Both sides of a quad, or its front only.
    void Quad(s32 iMaterial, const std::array<Vec3, 4>& p, const std::array<std::array<f32, 2>, 4>& uv,
              bool bFrontOnly = false)
    {
        const Vec3 n = Normalised(Cross(Sub(p[1], p[0]), Sub(p[3], p[0])));
        Face(iMaterial, p, uv, n, false);
        if (!bFrontOnly) {
            Face(iMaterial, p, uv, {-n[0], -n[1], -n[2]}, true);
        }
    }

    // bPlanar: the vertices in one array per element, each with a colour
    // (full white: the picture shows as painted), as the marks are exported.
    // The exporter also writes what the plain meshes leave out (none of it
    // changes the picture): a texture-reference table (material texture i
    // names table slot i), a bone-palette word at the head of the group's
    // list although the mark has no skin (read past without an entry), a
    // value word after each material's triangles with the material's
    // number, an empty word closing each material's run, and a range of no
    // triangles of its own for every material, drawn after its real one.
    std::vector<u8> Build(const char* pszMaterialName, bool bPlanar = false) const
    {
        KmdDesc d;
        d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 |
                   (bPlanar ? KMD_FLAG_COLOR : KMD_FLAG_INTERLEAVED);
        d.vertices = vertices;
        if (bPlanar) {
            for (KmdVertexDesc& v : d.vertices) {
                std::fill(std::begin(v.auColour), std::end(v.auColour), u8(255));
            }
        }
        if (vertices.size() > 0xFFFF) {
            d.uFlags |= KMD_FLAG_INDEX32;
        }
        std::vector<u16> commands;
        if (bPlanar) {
            commands.push_back(KmdCommand(KMD_CMD_PALETTE, 0));
        }
        for (size_t m = 0; m < triangles.size(); ++m) {
            const u32 uFirst = static_cast<u32>(d.indices.size() / 3);
            d.indices.insert(d.indices.end(), triangles[m].begin(), triangles[m].end());
            d.ranges.push_back({static_cast<u32>(triangles[m].size() / 3), uFirst});
            KmdMaterialDesc mat("TOON", CalcNameHash(pszMaterialName) + static_cast<u32>(m));
            mat.iSlotCount = 1;
            mat.aSlot[0].iTexture = static_cast<s32>(m);
            d.materials.push_back(mat);
            if (bPlanar) {
                d.textureRefs.push_back(static_cast<u32>(m));
            }
            if (!triangles[m].empty()) {
                commands.push_back(KmdCommand(KMD_CMD_MATERIAL, static_cast<u16>(m)));
                commands.push_back(KmdCommand(KMD_CMD_PRIMITIVES, static_cast<u16>(m)));
            }
        }
        if (bPlanar) {
            // The empty ranges after the real ones, so the range numbers of
            // the materials stay their own numbers.
            const size_t nMaterials = triangles.size();
            for (size_t m = 0; m < nMaterials; ++m) {
                d.ranges.push_back({0, static_cast<u32>(d.indices.size() / 3)});
            }
            std::vector<u16> exported = {commands.front()};
            for (size_t i = 1; i + 1 < commands.size(); i += 2) {
                const u16 uMaterial = commands[i] & 0x0FFF;
                exported.push_back(commands[i]);
                exported.push_back(commands[i + 1]);
                exported.push_back(KmdCommand(KMD_CMD_PRIMITIVES, static_cast<u16>(nMaterials + uMaterial)));
                exported.push_back(KmdCommand(KMD_CMD_VALUE, uMaterial));
                exported.push_back(KmdCommand(0, 0));
            }
            commands = exported;
        }
        KmdGroupDesc g(commands);
        // Every quad carries both its faces: the group culls the one turned
        // away from the camera, so each face is shaded once, from either side.
        g.uGroupFlags = 1;
        for (s32 k = 0; k < 3; ++k) {
            g.afBoxMin[k] = d.afBoxMin[k] = afMin[k];
            g.afBoxMax[k] = d.afBoxMax[k] = afMax[k];
        }
        d.groups = {g};
        d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1}};
        return WriteKmdImage(d);
    }
};

// Repeatable pseudo-random value in [0, 1) of two integers and a seed.
f32 Hash(s32 x, s32 y, u32 uSeed)
{
    u32 h = static_cast<u32>(x) * 374761393u + static_cast<u32>(y) * 668265263u + uSeed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<f32>(h & 0xFFFFu) / 65536.0f;
}

// Smooth value noise over a grid of fCell pixels, wrapping every iPeriod cells.
f32 Noise(f32 x, f32 y, f32 fCell, s32 iPeriod, u32 uSeed)
{
    const f32 fx = x / fCell;
    const f32 fy = y / fCell;
    const s32 ix = static_cast<s32>(std::floor(fx));
    const s32 iy = static_cast<s32>(std::floor(fy));
    const f32 tx = fx - static_cast<f32>(ix);
    const f32 ty = fy - static_cast<f32>(iy);
    auto at = [&](s32 cx, s32 cy) {
        return Hash(((cx % iPeriod) + iPeriod) % iPeriod, ((cy % iPeriod) + iPeriod) % iPeriod, uSeed);
    };
    const f32 sx = tx * tx * (3.0f - 2.0f * tx);
    const f32 sy = ty * ty * (3.0f - 2.0f * ty);
    const f32 top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const f32 bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

struct Picture {
    u32 uWidth;
    u32 uHeight;
    std::vector<u8> pixels;

    Picture(u32 w, u32 h) : uWidth(w), uHeight(h), pixels(size_t(w) * h * 4, 255) {}
    void Set(u32 x, u32 y, f32 r, f32 g, f32 b, f32 a = 255.0f)
    {
        u8* p = &pixels[(size_t(y) * uWidth + x) * 4];
        p[0] = static_cast<u8>(std::clamp(r, 0.0f, 255.0f));
        p[1] = static_cast<u8>(std::clamp(g, 0.0f, 255.0f));
        p[2] = static_cast<u8>(std::clamp(b, 0.0f, 255.0f));
        p[3] = static_cast<u8>(std::clamp(a, 0.0f, 255.0f));
    }
    std::vector<u8> Png() const { return WritePng(uWidth, uHeight, 4, pixels); }
    // The opaque pictures travel in the formats a painter would hand over:
    // a photograph-like ground as JPEG, walls as BMP, the rest as TGA.
    std::vector<u8> Rgb() const
    {
        std::vector<u8> rgb;
        rgb.reserve(size_t(uWidth) * uHeight * 3);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            rgb.insert(rgb.end(), pixels.begin() + std::ptrdiff_t(i), pixels.begin() + std::ptrdiff_t(i + 3));
        }
        return rgb;
    }
    std::vector<u8> Jpeg() const { return WriteJpeg(uWidth, uHeight, Rgb()); }
    std::vector<u8> Bmp() const { return WriteBmp(uWidth, uHeight, Rgb()); }
    std::vector<u8> Tga(bool bRle) const { return WriteTga(uWidth, uHeight, 3, Rgb(), bRle); }
};

// Square stone slabs, four to a side, with dark joints.
Picture GroundPicture()
{
    Picture pic(128, 128);
    for (u32 y = 0; y < 128; ++y) {
        for (u32 x = 0; x < 128; ++x) {
            const s32 sx = static_cast<s32>(x / 32);
            const s32 sy = static_cast<s32>(y / 32);
            const u32 jx = x % 32;
            const u32 jy = y % 32;
            const f32 fStone = (Hash(sx, sy, 7) - 0.5f) * 30.0f;
            const f32 fGrain = (Noise(f32(x), f32(y), 4.0f, 32, 11) - 0.5f) * 24.0f;
            const bool bJoint = jx < 2 || jy < 2;
            const f32 fEdge = (jx == 2 || jy == 2) ? -14.0f : (jx == 31 || jy == 31) ? 10.0f : 0.0f;
            if (bJoint) {
                pic.Set(x, y, 78 + fGrain * 0.3f, 74 + fGrain * 0.3f, 66);
            } else {
                pic.Set(x, y, 158 + fStone + fGrain + fEdge, 148 + fStone + fGrain + fEdge, 124 + fStone * 0.8f + fGrain + fEdge);
            }
        }
    }
    return pic;
}

// Courses of bricks, each course shifted by half a brick.
Picture WallPicture()
{
    Picture pic(128, 128);
    for (u32 y = 0; y < 128; ++y) {
        const u32 uCourse = y / 16;
        const u32 uShift = (uCourse % 2) * 16;
        for (u32 x = 0; x < 128; ++x) {
            const u32 bx = (x + uShift) % 128;
            const s32 iBrick = static_cast<s32>(bx / 32);
            const bool bMortar = (y % 16) < 2 || (bx % 32) < 2;
            const f32 fTone = (Hash(iBrick, static_cast<s32>(uCourse), 23) - 0.5f) * 40.0f;
            const f32 fGrain = (Noise(f32(x), f32(y), 3.0f, 43, 29) - 0.5f) * 20.0f;
            if (bMortar) {
                pic.Set(x, y, 182 + fGrain * 0.4f, 176 + fGrain * 0.4f, 160);
            } else {
                pic.Set(x, y, 150 + fTone + fGrain, 72 + fTone * 0.5f + fGrain * 0.6f, 52 + fGrain * 0.5f);
            }
        }
    }
    return pic;
}

// Wooden planks along v with a wavy grain.
Picture CeilingPicture()
{
    Picture pic(128, 128);
    for (u32 y = 0; y < 128; ++y) {
        for (u32 x = 0; x < 128; ++x) {
            const s32 iPlank = static_cast<s32>(x / 16);
            const f32 fTone = (Hash(iPlank, 0, 41) - 0.5f) * 30.0f;
            const f32 fGrain = std::sin((f32(x) + 3.0f * std::sin(f32(y) * 0.2f + f32(iPlank))) * 1.3f) * 10.0f;
            const bool bGap = (x % 16) == 0;
            if (bGap) {
                pic.Set(x, y, 40, 26, 16);
            } else {
                pic.Set(x, y, 126 + fTone + fGrain, 84 + fTone * 0.7f + fGrain, 48 + fGrain * 0.5f);
            }
        }
    }
    return pic;
}

// Rough dark rock for the pit below the upper floor.
Picture PitPicture()
{
    Picture pic(128, 128);
    for (u32 y = 0; y < 128; ++y) {
        for (u32 x = 0; x < 128; ++x) {
            const f32 f = Noise(f32(x), f32(y), 16.0f, 8, 53) * 40.0f + Noise(f32(x), f32(y), 4.0f, 32, 59) * 20.0f;
            pic.Set(x, y, 36 + f, 34 + f, 40 + f);
        }
    }
    return pic;
}

// Height of the far hills at u (0..1, repeating), as a fraction of the sky.
f32 HillLine(f32 u)
{
    return 0.035f + 0.02f * std::sin(2.0f * kFieldSceneryPi * u) + 0.012f * std::sin(6.0f * kFieldSceneryPi * u + 1.0f) +
           0.008f * std::sin(14.0f * kFieldSceneryPi * u + 2.0f);
}

// Zenith at v 0, horizon at v 0.5, far ground below.
Picture SkyPicture()
{
    Picture pic(64, 256);
    for (u32 y = 0; y < pic.uHeight; ++y) {
        const f32 v = (f32(y) + 0.5f) / f32(pic.uHeight);
        for (u32 x = 0; x < pic.uWidth; ++x) {
            const f32 u = (f32(x) + 0.5f) / f32(pic.uWidth);
            if (v < 0.5f) {
                const f32 t = std::pow(v / 0.5f, 1.6f);
                f32 r = 44 + (196 - 44) * t;
                f32 g = 92 + (218 - 92) * t;
                f32 b = 178 + (240 - 178) * t;
                // Clouds: soft blobs above the horizon.
                const f32 c = Noise(f32(x), f32(y), 8.0f, 8, 71) * 0.7f + Noise(f32(x), f32(y), 4.0f, 16, 73) * 0.3f;
                const f32 fCloud = std::clamp((c - 0.55f) * 4.0f, 0.0f, 1.0f) * (v > 0.08f && v < 0.42f ? 1.0f : 0.0f);
                r += (248 - r) * fCloud;
                g += (248 - g) * fCloud;
                b += (252 - b) * fCloud;
                if (0.5f - v < HillLine(u)) {
                    const f32 h = (0.5f - v) / HillLine(u);
                    r = 84 + 20 * h;
                    g = 108 + 16 * h;
                    b = 122 + 14 * h;
                }
                pic.Set(x, y, r, g, b);
            } else {
                const f32 t = std::min(1.0f, (v - 0.5f) / 0.5f);
                pic.Set(x, y, 112 - 40 * t, 120 - 40 * t, 98 - 30 * t);
            }
        }
    }
    return pic;
}

// A gold ring with a band of glyph marks on transparency.
Picture FloorMarkPicture()
{
    Picture pic(128, 128);
    for (u32 y = 0; y < 128; ++y) {
        for (u32 x = 0; x < 128; ++x) {
            const f32 dx = (f32(x) + 0.5f) / 64.0f - 1.0f;
            const f32 dy = (f32(y) + 0.5f) / 64.0f - 1.0f;
            const f32 r = std::sqrt(dx * dx + dy * dy);
            const f32 fAngle = std::atan2(dy, dx);
            f32 a = 0.0f;
            if ((r > 0.90f && r < 0.96f) || (r > 0.70f && r < 0.73f)) {
                a = 220.0f;
            } else if (r > 0.75f && r < 0.88f) {
                // Sixteen glyph cells between the rings.
                const f32 fCell = (fAngle + kFieldSceneryPi) / (2.0f * kFieldSceneryPi) * 16.0f;
                const s32 iCell = static_cast<s32>(fCell);
                const f32 fIn = fCell - static_cast<f32>(iCell);
                const f32 fRow = (r - 0.75f) / 0.13f;
                const bool bStroke = Hash(iCell, static_cast<s32>(fRow * 3.0f) + static_cast<s32>(fIn * 3.0f) * 5, 97) > 0.45f;
                a = (bStroke && fIn > 0.15f && fIn < 0.85f && fRow > 0.15f && fRow < 0.85f) ? 170.0f : 0.0f;
            }
            pic.Set(x, y, 250, 210, 110, a);
        }
    }
    return pic;
}

}  // namespace

std::vector<u8> WriteSceneryModel(const std::vector<SceneryQuad>& quads, s32 nMaterials)
{
    MeshParts mesh(nMaterials);
    for (const SceneryQuad& q : quads) {
        if (q.iMaterial < 0 || q.iMaterial >= nMaterials) {
            continue;
        }
        const f32 fTile = q.fTile > 0.0f ? q.fTile : 100.0f;
        const f32 u = Length(Sub(q.d, q.a)) / fTile;
        const f32 v = Length(Sub(q.b, q.a)) / fTile;
        mesh.Quad(q.iMaterial, {q.a, q.b, q.c, q.d}, {{{0.0f, 0.0f}, {0.0f, v}, {u, v}, {u, 0.0f}}}, q.bFrontOnly);
    }
    return mesh.Build("field_scenery");
}

std::vector<u8> WriteSceneryTextures()
{
    return WriteTextureBundle({GroundPicture().Jpeg(), WallPicture().Bmp(), CeilingPicture().Tga(true), PitPicture().Png()});
}

std::vector<u8> WriteSkyModel(f32 h)
{
    MeshParts mesh(1);
    // Four sides, each the whole width of the picture: v 0 at the top.
    const std::array<Vec3, 4> corners = {Vec3{-h, 0, -h}, Vec3{h, 0, -h}, Vec3{h, 0, h}, Vec3{-h, 0, h}};
    for (s32 s = 0; s < 4; ++s) {
        const Vec3& p = corners[static_cast<size_t>(s)];
        const Vec3& q = corners[static_cast<size_t>((s + 1) % 4)];
        mesh.Quad(0, {Vec3{p[0], h, p[2]}, Vec3{p[0], -h, p[2]}, Vec3{q[0], -h, q[2]}, Vec3{q[0], h, q[2]}},
                  {{{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}}});
    }
    const std::array<f32, 2> zenith = {0.5f, 0.01f};
    const std::array<f32, 2> ground = {0.5f, 0.99f};
    mesh.Quad(0, {Vec3{-h, h, -h}, Vec3{-h, h, h}, Vec3{h, h, h}, Vec3{h, h, -h}}, {zenith, zenith, zenith, zenith});
    mesh.Quad(0, {Vec3{-h, -h, -h}, Vec3{-h, -h, h}, Vec3{h, -h, h}, Vec3{h, -h, -h}}, {ground, ground, ground, ground});
    return mesh.Build("field_sky");
}

std::vector<u8> WriteSkyTextures()
{
    return WriteTextureBundle({SkyPicture().Tga(false)});
}

std::vector<u8> WriteFloorMarkModel(f32 fRadius, f32 fY)
{
    // Three strips across the circle (24 vertices): a vertex count of its
    // own, apart from the characters' meshes.
    MeshParts mesh(1);
    const f32 r = fRadius;
    for (s32 i = 0; i < 3; ++i) {
        const f32 u0 = static_cast<f32>(i) / 3.0f;
        const f32 u1 = static_cast<f32>(i + 1) / 3.0f;
        const f32 x0 = -r + 2.0f * r * u0;
        const f32 x1 = -r + 2.0f * r * u1;
        mesh.Quad(0, {Vec3{x0, fY, -r}, Vec3{x0, fY, r}, Vec3{x1, fY, r}, Vec3{x1, fY, -r}},
                  {{{u0, 0.0f}, {u0, 1.0f}, {u1, 1.0f}, {u1, 0.0f}}});
    }
    return mesh.Build("field_mark", true);
}

std::vector<u8> WriteFloorMarkTextures()
{
    return WriteTextureBundle({FloorMarkPicture().Png()});
}
