#include "tools/demo_effect_pack_writer.h"

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "effect/emitter/bm3_generator_bindings.h"
#include "effect/emitter/bm3_model_particle_node.h"
#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/emitter/bm3_quad_corners.h"
#include "effect/emitter/bm3_quad_kind.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/emitter/bm3_strip_record.h"
#include "effect/stage/bm3_motion_module.h"
#include "tools/effect_model_writer.h"
#include "tools/effect_pack_writer.h"
#include "tools/image_writer.h"
#include "tools/model_effect_pack_writer.h"

namespace {

// The emitters' depth comparison codes (0 less, 1 less or equal, 2
// greater, ...; all ones: no depth test) and blend modes (1 alpha
// blended, 2 added).
constexpr u32 DEMO_DEPTH_LESS_EQUAL = 1;
constexpr u32 DEMO_NO_DEPTH_TEST = 0xFFFFFFFFu;
constexpr u32 DEMO_BLEND_ALPHA = 1;
constexpr u32 DEMO_BLEND_ADD = 2;
// Colour premultiplied by alpha: 4 adds it (one, one: a glow that never
// darkens), 5 darkens by it (zero, one minus the source colour: a scorch).
constexpr u32 DEMO_BLEND_GLOW = 4;
constexpr u32 DEMO_BLEND_SCORCH = 5;

// Emission record offsets of node types 3 and 4.
struct Emission {
    u32 uEnabled, uLifetime, uCount, uWindow, uMaxWindows, uInterval;
};
constexpr Emission SPRITE_EMISSION = {216, 248, 264, 268, 272, 420};
constexpr Emission POINT_EMISSION = {120, 148, 164, 168, 172, 228};
constexpr Emission QUAD_EMISSION = {312, 348, 364, 368, 372, 520};
constexpr Emission MODEL_EMISSION = {264, 300, 316, 320, 324, 472};

void Burst(Bm3NodeDesc& n, const Emission& e)
{
    n.SetU8(e.uEnabled, 1);
    n.SetU32(e.uLifetime, 30);
    n.SetU32(e.uCount, DEMO_ACT_BURST);
    n.SetU32(e.uWindow, 10);
    n.SetU32(e.uMaxWindows, 1);
    n.SetF32(e.uInterval, 10.0f);
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The sprite node of effect 1: a burst of spinning, fading sparks.
void SpriteBurst(Bm3NodeDesc& n)
{
    n.SetName(0x20, "sprites");
    Burst(n, SPRITE_EMISSION);
    n.SetName(BM3_SPRITE_NAME_1, "spark");
    n.SetU32(BM3_SPRITE_SEL_SHAPE, 1);              // sphere
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(600 + 4 * k, 1.0f);                // shape size
    }
    n.SetU32(260, DEMO_ACT_SEED);
    n.SetU32(524, 1);                               // the fixed seed is used
    n.SetU32(BM3_SPRITE_BLEND, 1);
    n.SetU32(1692, DEMO_DEPTH_LESS_EQUAL);
    n.SetU32(BM3_SPRITE_SEL_SCALE, 1);              // constant scale 1
    n.SetU32(BM3_SPRITE_SEL_ROT, 2);                // a spin about the view axis
    n.SetF32(708 + 24 + 8, 360.0f);                 // angular velocity z, degrees per unit
    n.SetU32(BM3_SPRITE_SEL_UV_ANIM, 7);            // 8 x 8 grid, one cell per time unit
    n.SetU32(324, 1);                               // duration scale
    n.SetU32(336, 1);                               // frames per cell
    // Fades out and turns from white to orange over its life.
    n.SetU32(BM3_SPRITE_SEL_ALPHA, 3);              // alpha curve
    n.SetCurve(544, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
    n.SetU32(BM3_SPRITE_SEL_COLOR, 3);              // colour curve, range 0
    Bm3CurveKey3 k0{}, k1{};
    for (u32 c = 0; c < 3; ++c) {
        k0.auInterp[c] = k1.auInterp[c] = 1;
        k0.afValue[c] = 1.0f;
    }
    k1.afValue[0] = 1.0f;
    k1.afValue[1] = 0.5f;
    k1.fTime = 1.0f;
    n.SetCurve3(1632, {k0, k1});
}


// What a burst of the game's effects looks like: its texture, its colours
// from birth to death, how many particles live how long, and where they go.
struct FxLook {
    const char* pszTexture;
    f32 afBorn[3];
    f32 afDies[3];
    u32 uCount;
    u32 uLifetime;          // frames
    f32 fSpread;            // emit sphere size
    f32 fGravity;           // along fRise: >0 up, <0 down; 0 none
    u32 uUvAnim;            // 0 none, 6 a 4 x 4 sheet, 7 an 8 x 8 sheet
    f32 fSpin;              // degrees per unit about the view axis
    u32 uBlend;             // DEMO_BLEND_ADD for glowing sparks
    u32 uDepth;             // DEMO_NO_DEPTH_TEST on the screen
    f32 fSize;              // 0: the owner's scale; else this share of it
    // Where the burst is born: 1 sphere, 2 a sector of it, 3 a cylinder,
    // 4 a sector of one, 5 a box, 6 a model's surface, 7 a model's vertices.
    u32 uShape = 1;
    f32 fInner = 0.0f;      // hollow share of the shape (a shell, a ring)
    f32 afBounds[4] = {};   // longitude (or sector angle) from, to; latitude from, to
    f32 afTurn[3] = {};     // the cylinder's and box's turn, degrees
    u8 uOutward = 0;        // flies away from the shape's centre (or along the model's normal)
    const char* pszModel = nullptr;   // the model of shapes 6 and 7
};

void ColourCurve(Bm3NodeDesc& n, u32 uHeader, const f32* pBorn, const f32* pDies)
{
    Bm3CurveKey3 k0{}, k1{};
    for (u32 c = 0; c < 3; ++c) {
        k0.auInterp[c] = k1.auInterp[c] = 1;
        k0.afValue[c] = pBorn[c];
        k1.afValue[c] = pDies[c];
    }
    k1.fTime = 1.0f;
    n.SetCurve3(uHeader, {k0, k1});
}

// A sprite burst of the given look: emitted in a sphere, spinning, tinted
// along a colour curve and fading out, rising or falling under gravity.
Bm3NodeDesc& AddSpriteBurst(Bm3NodeDesc& parent, const char* pszName, const FxLook& look)
{
    Bm3NodeDesc& n = parent.AddChild(BM3_NODE_SPRITE);
    n.SetName(0x20, pszName);
    Burst(n, SPRITE_EMISSION);
    n.SetU32(SPRITE_EMISSION.uCount, look.uCount);
    n.SetU32(SPRITE_EMISSION.uLifetime, look.uLifetime);
    n.SetName(BM3_SPRITE_NAME_1, look.pszTexture);
    n.SetU32(BM3_SPRITE_SEL_SHAPE, look.uShape);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(600 + 4 * k, look.fSpread);        // shape size
        n.SetF32(612 + 4 * k, look.afTurn[k]);      // shape turn
    }
    n.SetF32(424, look.fInner);
    for (u32 k = 0; k < 4; ++k) {
        n.SetF32(428 + 4 * k, look.afBounds[k]);
    }
    n.SetU8(222, look.uOutward);
    if (look.pszModel != nullptr) {
        n.SetU32(592, 4);                           // the emitter's own model
        n.SetName(0x30, look.pszModel);
        n.SetVec3(624, look.fSpread, look.fSpread, look.fSpread);   // its scale
    }
    n.SetU32(BM3_SPRITE_SEL_TRANS, 1);              // the emit offset
    n.SetU32(BM3_SPRITE_BLEND, look.uBlend);
    n.SetU32(1692, look.uDepth);
    n.SetU32(BM3_SPRITE_SAMPLER_1B, 1);             // filtered: the small textures stay soft when large
    if (look.fSize != 0.0f) {
        n.SetU32(BM3_SPRITE_SEL_SCALE, 2);          // a scale of its own (no spread)
        n.SetVec3(780, look.fSize, look.fSize, look.fSize);
    } else {
        n.SetU32(BM3_SPRITE_SEL_SCALE, 1);
    }
    if (look.fSpin != 0.0f) {
        n.SetU32(BM3_SPRITE_SEL_ROT, 2);
        n.SetF32(708 + 24 + 8, look.fSpin);
    }
    if (look.uUvAnim != 0) {
        n.SetU32(BM3_SPRITE_SEL_UV_ANIM, look.uUvAnim);
        n.SetU32(324, 1);                           // duration scale
        n.SetU32(336, look.uUvAnim == 6 ? std::max<u32>(1, look.uLifetime / 16) : 1);   // frames per cell
    }
    n.SetU32(BM3_SPRITE_SEL_ALPHA, 3);              // fades out
    n.SetCurve(544, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
    n.SetU32(BM3_SPRITE_SEL_COLOR, 3);
    ColourCurve(n, 1632, look.afBorn, look.afDies);
    if (look.fGravity != 0.0f) {
        Bm3NodeDesc& g = AddMotionModule(n, BM3_NODE_GRAVITY);
        g.SetF32(bm3_gravity::STRENGTH, look.fGravity > 0.0f ? look.fGravity : -look.fGravity);
        g.SetVec3(bm3_gravity::DIR, 0.0f, look.fGravity > 0.0f ? 1.0f : -1.0f, 0.0f);
    }
    return n;
}

// Streaks flying out of a small sphere: quads laid along their motion,
// heads of one colour, tails of another, fading out.
Bm3NodeDesc& AddStreaks(Bm3NodeDesc& parent, u32 uCount, u32 uLifetime, f32 fSpeed, const f32* pHead,
                        const f32* pTail, f32 fHalfWidth, f32 fHalfLength, u32 uDepth = DEMO_DEPTH_LESS_EQUAL)
{
    Bm3NodeDesc& n = parent.AddChild(BM3_NODE_QUAD);
    n.SetName(0x20, "streaks");
    Burst(n, QUAD_EMISSION);
    n.SetU32(QUAD_EMISSION.uCount, uCount);
    n.SetU32(QUAD_EMISSION.uLifetime, uLifetime);
    n.SetName(BM3_QUAD_TEXTURE0_NAME, "spark");
    n.SetU32(BM3_QUAD_BLEND, DEMO_BLEND_ADD);
    n.SetU32(BM3_QUAD_DRAW_WORD1, uDepth);
    n.SetU32(BM3_QUAD_SAMPLER_0B, 1);               // filtered
    n.SetU32(BM3_QUAD_SEL_SHAPE, 1);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(0x2B8 + 4 * k, 0.3f);
        n.SetF32(0x2F4 + 4 * k, fSpeed);
    }
    n.SetU8(0x13E, 1);                              // moving outwards
    n.SetU32(BM3_QUAD_SEL_TRANS, 3);
    n.SetU32(BM3_QUAD_SEL_SCALE, 1);
    n.SetF32(BM3_QUAD_CORNER_SIZE, fHalfWidth);
    n.SetF32(BM3_QUAD_CORNER_SIZE + 4, fHalfLength);
    n.SetU32(BM3_QUAD_FACING_MODE, 4);
    n.SetU32(BM3_QUAD_SEL_COLOR, 5);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(0x68 + 4 * k, pHead[k]);
        n.SetF32(0x88 + 4 * k, pHead[k]);
        n.SetF32(0xA8 + 4 * k, pTail[k]);
        n.SetF32(0xC8 + 4 * k, pTail[k]);
    }
    n.SetU32(BM3_QUAD_SEL_ALPHA, 3);
    n.SetCurve(0x280, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
    return n;
}

// Colour scaled by alpha, for the premultiplied blends (4 and 5): they
// take the texel's colour as it is, so a white texel of alpha 0 must be
// black there or the whole quad shows.
void Premultiply(std::vector<u8>& pixels)
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            pixels[i + c] = static_cast<u8>((pixels[i + c] * pixels[i + 3] + 127) / 255);
        }
    }
}

// A soft texture drawn by code: fShape(dx, dy) in 0..1 (distance units of
// the cell's half width) is the alpha of a white pixel (its colour scaled
// by that alpha when bPremultiplied). A PNG, or a run-length TGA (its
// clear runs pack well).
template <class F>
std::vector<u8> DrawTexture(u32 uSize, u32 uCells, F fShape, bool bTga = false, bool bPremultiplied = false)
{
    std::vector<u8> pixels(uSize * uSize * 4);
    const u32 uCell = uSize / uCells;
    for (u32 y = 0; y < uSize; ++y) {
        for (u32 x = 0; x < uSize; ++x) {
            const u32 uIndex = (y / uCell) * uCells + x / uCell;
            const f32 fHalf = static_cast<f32>(uCell) * 0.5f;
            const f32 dx = (static_cast<f32>(x % uCell) + 0.5f - fHalf) / fHalf;
            const f32 dy = (static_cast<f32>(y % uCell) + 0.5f - fHalf) / fHalf;
            const f32 a = std::clamp(fShape(dx, dy, uIndex), 0.0f, 1.0f);
            u8* p = &pixels[(y * uSize + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<u8>(a * 255.0f);
        }
    }
    if (bPremultiplied) {
        Premultiply(pixels);
    }
    return bTga ? WriteTga(uSize, uSize, 4, pixels, true) : WritePng(uSize, uSize, 4, pixels);
}

// A thin soft ring of radius fRadius (0..1 of the half width).
f32 RingAlpha(f32 dx, f32 dy, f32 fRadius)
{
    const f32 d = std::sqrt(dx * dx + dy * dy) - fRadius;
    return std::exp(-d * d / 0.006f);
}

// A four-pointed star with a bright core.
f32 StarAlpha(f32 dx, f32 dy)
{
    const f32 r2 = dx * dx + dy * dy;
    const f32 fCore = std::exp(-r2 / 0.04f);
    const f32 fRays = std::exp(-std::fabs(dx) / 0.04f) * std::max(0.0f, 1.0f - std::fabs(dy)) +
                      std::exp(-std::fabs(dy) / 0.04f) * std::max(0.0f, 1.0f - std::fabs(dx));
    return fCore + 0.8f * fRays;
}

}  // namespace

namespace {

const f32 WHITE[3] = {1.0f, 1.0f, 1.0f};
const f32 ORANGE[3] = {1.0f, 0.5f, 0.1f};
const f32 GOLD[3] = {1.0f, 0.85f, 0.3f};
const f32 RED[3] = {1.0f, 0.25f, 0.15f};
const f32 BLUE[3] = {0.35f, 0.6f, 1.0f};
const f32 CYAN[3] = {0.6f, 1.0f, 1.0f};
const f32 VIOLET[3] = {0.7f, 0.35f, 1.0f};
const f32 DARK_VIOLET[3] = {0.3f, 0.1f, 0.45f};
const f32 GREEN[3] = {0.4f, 1.0f, 0.5f};
const f32 PINK[3] = {1.0f, 0.5f, 0.8f};
const f32 YELLOW[3] = {1.0f, 1.0f, 0.3f};

FxLook Look(const char* pszTexture, const f32* pBorn, const f32* pDies, u32 uCount, u32 uLifetime, f32 fSpread,
            f32 fGravity = 0.0f, u32 uUvAnim = 0, f32 fSpin = 0.0f)
{
    FxLook l{};
    l.pszTexture = pszTexture;
    for (u32 c = 0; c < 3; ++c) {
        l.afBorn[c] = pBorn[c];
        l.afDies[c] = pDies[c];
    }
    l.uCount = uCount;
    l.uLifetime = uLifetime;
    l.fSpread = fSpread;
    l.fGravity = fGravity;
    l.uUvAnim = uUvAnim;
    l.fSpin = fSpin;
    l.uBlend = DEMO_BLEND_ADD;
    l.uDepth = DEMO_DEPTH_LESS_EQUAL;
    return l;
}

Bm3FileDesc FxFile(f32 fScale)
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.fBaseScale = fScale;
    d.names[BM3_NAMES_TEXTURE] = {"spark", DEMO_FX_RING_TEXTURE, DEMO_FX_STAR_TEXTURE, DEMO_FX_GLOW_TEXTURE,
                                  DEMO_FX_GLOW_STAR_TEXTURE, DEMO_FX_SCORCH_TEXTURE};
    return d;
}

// A flash: one sprite of the ring sheet, its ring widening cell by cell.
void AddFlash(Bm3FileDesc& d, const f32* pBorn, const f32* pDies, u32 uLifetime, u32 uDepth = DEMO_DEPTH_LESS_EQUAL)
{
    FxLook l = Look(DEMO_FX_RING_TEXTURE, pBorn, pDies, 1, uLifetime, 0.05f, 0.0f, 6);
    l.uDepth = uDepth;
    AddSpriteBurst(d.root, "flash", l);
}

// On the screen the scene's depth does not hide an effect.
FxLook OnScreen(FxLook l)
{
    l.uDepth = DEMO_NO_DEPTH_TEST;
    return l;
}

// Dust and ashes darken: blended, not added.
FxLook Blended(FxLook l)
{
    l.uBlend = DEMO_BLEND_ALPHA;
    return l;
}

// Born on the upper part of a sphere: a dome of latitudes from the top.
FxLook Dome(FxLook l, f32 fLatitude)
{
    l.uShape = 2;
    l.afBounds[0] = 0.0f;
    l.afBounds[1] = 360.0f;
    l.afBounds[2] = 0.0f;
    l.afBounds[3] = fLatitude;
    l.uOutward = 1;
    return l;
}

// Born on a ring (a hollow cylinder) and flying outwards; an arc when the
// angles do not close it.
FxLook Ring(FxLook l, f32 fInner, f32 fFrom = 0.0f, f32 fTo = 360.0f)
{
    l.uShape = fFrom == 0.0f && fTo == 360.0f ? 3 : 4;
    l.fInner = fInner;
    l.afBounds[0] = fFrom;
    l.afBounds[1] = fTo;
    l.uOutward = 1;
    return l;
}

// Born on the faces of a turned box and thrown off them.
FxLook Crate(FxLook l, f32 fInner, f32 fTurnY)
{
    l.uShape = 5;
    l.fInner = fInner;
    l.afTurn[1] = fTurnY;
    l.uOutward = 1;
    return l;
}

// Born on a model's faces (6) or at its corners (7).
FxLook OnModel(FxLook l, u32 uShape, const char* pszModel)
{
    l.uShape = uShape;
    l.pszModel = pszModel;
    l.uOutward = 1;
    return l;
}

// Small bursts carried by a few generator particles; look.fSize, when set,
// is their share of the carrier's scale.
void AddCarriers(Bm3FileDesc& d, u32 uCarriers, FxLook look)
{
    // A carried burst is scaled by its carrier as well as by the file.
    look.fSize = (look.fSize != 0.0f ? look.fSize : 1.0f) / d.fBaseScale;
    Bm3NodeDesc& g = d.root.AddChild(BM3_NODE_GENERATOR);
    g.SetName(0x20, "carriers");
    g.SetU32(256, 1);
    g.SetCurve(264, {{0, 0, 0, static_cast<f32>(uCarriers), 0.0f}});
    g.SetU32(164, 1);
    g.SetU32(128, 30);
    g.SetU32(196, 1);
    g.SetU32(140, DEMO_ACT_SEED);
    g.SetU32(260, 1);
    AddSpriteBurst(g, "carried", look);
}

// Rocks thrown apart. How each turns: 0 flat to the view, 1 its own tumble,
// 2 facing the camera (facing 1) or the eye, 3 turning about its own
// upright towards the camera, 4 pointing where it flies, 5 the same and
// turned about that line towards the camera.
void AddRocks(Bm3FileDesc& d, u32 uCount, f32 fSize, u32 uOrientation = 1, u32 uFacing = 0)
{
    Bm3FileDesc rocks = DemoActModelEffect();
    Bm3NodeDesc n = rocks.root.children.front();
    n.SetU32(MODEL_EMISSION.uCount, uCount);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(BM3_MODEL_SCALE_PARAMS + 4 * k, fSize);
    }
    n.SetU32(BM3_MODEL_ORIENTATION, uOrientation);
    n.SetU32(BM3_MODEL_FACING_TARGET, uFacing);
    d.names[BM3_NAMES_MODEL] = {DEMO_ACT_MODEL_NAME};
    d.root.children.push_back(n);
}

void AddGpu(Bm3FileDesc& d, f32 fSpread)
{
    Bm3NodeDesc n = DemoActGpuEffect().root.children.front();
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(324 + 4 * k, fSpread);
    }
    d.root.children.push_back(n);
}

// How a sprite of a burst moves, turns, grows, changes colour and animates
// its texture: one selector of each family (0 off) and the motion modules
// that act on it. Bursts of the fight effects pick different ways, so a
// blow, a swing and an enemy's coming each look their own.
struct FxMotion {
    u32 uPos, uRot, uScale, uColor, uAlpha;
    u32 uUvAnim, uUvTrans, uUvRot, uUvScale, uFlip, uLayerColor, uLayerAlpha;
    u32 uInherit;
    bool bSorted;
    u32 auModules[3];   // motion module node types; 0 none
};

Bm3CurveKey3 Key3(f32 fTime, f32 x, f32 y, f32 z)
{
    Bm3CurveKey3 k{};
    for (u32 c = 0; c < 3; ++c) {
        k.auInterp[c] = 1;
    }
    k.afValue[0] = x;
    k.afValue[1] = y;
    k.afValue[2] = z;
    k.fTime = fTime;
    return k;
}

void SetVec3Groups(Bm3NodeDesc& n, u32 uOffset, const f32 (*pGroups)[3])
{
    for (u32 g = 0; g < 6; ++g) {
        n.SetVec3(uOffset + 12 * g, pGroups[g][0], pGroups[g][1], pGroups[g][2]);
    }
}

// A burst of the look, moved and animated the given way. Every parameter a
// selector may read is filled with a value that keeps the sparks near their
// birth place, at about their size, turning and fading within their life.
Bm3NodeDesc& AddMovingBurst(Bm3NodeDesc& parent, const char* pszName, const FxLook& look, const FxMotion& m)
{
    Bm3NodeDesc& n = AddSpriteBurst(parent, pszName, look);
    // Position: birth offset, its spread, a drift upward, its spread, a pull down.
    static const f32 POS[6][3] = {{0, 0, 0}, {0.3f, 0.3f, 0.3f}, {0, 0.8f, 0}, {0.6f, 0.6f, 0.6f},
                                  {0, -0.6f, 0}, {0.1f, 0.1f, 0.1f}};
    SetVec3Groups(n, 636, POS);
    n.SetCurve3(1328, {Key3(0, 0, 0, 0), Key3(1, 0, 1.2f, 0)});
    n.SetCurve3(1344, {Key3(0, 0, 0.05f, 0), Key3(1, 0, 0, 0)});
    if (m.uPos != 0) n.SetU32(BM3_SPRITE_SEL_TRANS, m.uPos);
    // Rotation (degrees about the view axis).
    static const f32 ROT[6][3] = {{0, 0, 0}, {0, 0, 180}, {0, 0, 240}, {0, 0, 120}, {0, 0, -90}, {0, 0, 30}};
    SetVec3Groups(n, 708, ROT);
    n.SetCurve3(1360, {Key3(0, 0, 0, 0), Key3(1, 0, 0, 540)});
    n.SetCurve3(1376, {Key3(0, 0, 0, 12), Key3(1, 0, 0, 0)});
    if (m.uRot != 0) n.SetU32(BM3_SPRITE_SEL_ROT, m.uRot);
    // Scale: a share of the look's size, growing at first and shrinking later.
    const f32 s = look.fSize != 0.0f ? look.fSize : 1.0f;
    const f32 SCALE[6][3] = {{s, s, s},
                             {0.3f * s, 0.3f * s, 0.3f * s},
                             {0.1f * s, 0.1f * s, 0.1f * s},
                             {0.05f * s, 0.05f * s, 0.05f * s},
                             {-0.02f * s, -0.02f * s, -0.02f * s},
                             {0, 0, 0}};
    SetVec3Groups(n, 780, SCALE);
    n.SetCurve3(1392, {Key3(0, 0.4f * s, 0.4f * s, 0.4f * s), Key3(0.3f, s, s, s), Key3(1, 0.2f * s, 0.2f * s, 0.2f * s)});
    n.SetCurve3(1408, {Key3(0, 0.05f * s, 0.05f * s, 0.05f * s), Key3(1, -0.05f * s, -0.05f * s, -0.05f * s)});
    if (m.uScale != 0) n.SetU32(BM3_SPRITE_SEL_SCALE, m.uScale);
    // Colour about the look's birth colour; alpha near 1, in four random phases.
    n.SetVec3(104, look.afBorn[0], look.afBorn[1], look.afBorn[2]);
    n.SetVec3(120, 0.2f, 0.2f, 0.2f);
    n.SetF32(444, 0.9f);
    n.SetF32(448, 0.1f);
    n.SetU32(312, 4);
    if (m.uColor != 0) n.SetU32(BM3_SPRITE_SEL_COLOR, m.uColor);
    if (m.uAlpha != 0) n.SetU32(BM3_SPRITE_SEL_ALPHA, m.uAlpha);
    // The texture layer: a 4 x 4 sheet's cells or a short pattern, a slow
    // scroll, turn and zoom of its coordinates, its own tint and fade.
    if (m.uUvAnim != 0) {
        n.SetU32(BM3_SPRITE_SEL_UV_ANIM, m.uUvAnim);
        n.SetU32(324, 1);
        n.SetU32(336, std::max<u32>(1, look.uLifetime / 16));
        // Four cells of the ring sheet along its diagonal, four units each, looping.
        n.SetPatternTable(1760, 1, 16, {{4, 0.0f, 0.0f, 0.25f, 0.25f}, {4, 0.25f, 0.25f, 0.25f, 0.25f},
                                        {4, 0.5f, 0.5f, 0.25f, 0.25f}, {4, 0.75f, 0.75f, -0.25f, 0.25f}});
    }
    static const f32 UV[3][6][3] = {
        {{0, 0, 0}, {0.1f, 0.1f, 0}, {0.02f, 0.01f, 0}, {0.01f, 0.01f, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 30}, {0, 0, 45}, {0, 0, 15}, {0, 0, 0}, {0, 0, 0}},
        {{1, 1, 1}, {0.1f, 0.1f, 0}, {0.05f, 0.05f, 0}, {0.02f, 0.02f, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    const u32 auUvSel[3] = {m.uUvTrans, m.uUvRot, m.uUvScale};
    const u32 auUvSelField[3] = {BM3_SPRITE_SEL_UV_TRANS, BM3_SPRITE_SEL_UV_ROT, BM3_SPRITE_SEL_UV_SCALE};
    static const u32 UV_PARAMS[3] = {876, 948, 1020}, UV_CURVE[3] = {1424, 1456, 1488}, UV_RATE[3] = {1440, 1472, 1504};
    for (u32 a = 0; a < 3; ++a) {
        SetVec3Groups(n, UV_PARAMS[a], UV[a]);
        const f32 f0 = a == 2 ? 1.0f : 0.0f, f1 = a == 1 ? 90.0f : (a == 2 ? 1.2f : 0.2f);
        n.SetCurve3(UV_CURVE[a], {Key3(0, f0, f0, a == 1 ? 0 : f0), Key3(1, a == 1 ? 0 : f1, a == 1 ? 0 : f1, a == 1 ? f1 : 0)});
        n.SetCurve3(UV_RATE[a], {Key3(0, 0.01f, 0.01f, a == 1 ? 1.0f : 0), Key3(1, 0, 0, 0)});
        if (auUvSel[a] != 0) n.SetU32(auUvSelField[a], auUvSel[a]);
    }
    if (m.uFlip != 0) n.SetU32(BM3_SPRITE_SEL_UV_FLIP, m.uFlip);
    n.SetVec3(152, 1.0f, 1.0f, 1.0f);
    n.SetVec3(168, 0.1f, 0.1f, 0.1f);
    n.SetCurve3(1648, {Key3(0, 1, 1, 1), Key3(1, look.afDies[0], look.afDies[1], look.afDies[2])});
    n.SetF32(464, 1.0f);
    n.SetF32(468, 0.1f);
    n.SetCurve(560, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.3f, 1.0f}});
    if (m.uLayerColor != 0) n.SetU32(BM3_SPRITE_SEL_LAYER_COLOR, m.uLayerColor);
    if (m.uLayerAlpha != 0) n.SetU32(BM3_SPRITE_SEL_LAYER_ALPHA, m.uLayerAlpha);
    if (m.uInherit != 0) n.SetU32(BM3_SPRITE_SEL_INHERIT, m.uInherit);
    if (m.bSorted) n.SetU8(BM3_SPRITE_SORT, 1);
    for (u32 uType : m.auModules) {
        if (uType == 0) continue;
        Bm3NodeDesc& mod = AddMotionModule(n, uType);
        switch (uType) {
        case BM3_NODE_WIND:
            mod.SetF32(bm3_wind::STRENGTH, 0.5f);
            mod.SetVec3(bm3_wind::DIR, 1, 0.2f, 0);
            mod.SetU32(bm3_wind::REGION, 1);
            mod.SetVec3(bm3_wind::HALF, 3, 3, 3);
            break;
        case BM3_NODE_VORTEX:
            mod.SetVec3(bm3_vortex::AXIS, 0, 1, 0);
            mod.SetF32(bm3_vortex::SPEED, 1.5707964f);
            mod.SetU32(bm3_vortex::RADIUS_MODE, 1);
            mod.SetF32(bm3_vortex::RADIUS, 2.0f);
            break;
        case BM3_NODE_POINT_FORCE:
            mod.SetF32(bm3_point_force::STRENGTH, -0.5f);
            mod.SetF32(bm3_point_force::RADIUS, 3.0f);
            mod.SetU32(bm3_point_force::INTEGRATION, 1);
            break;
        case BM3_NODE_DRAG:
            mod.SetF32(bm3_drag::RATE, 0.5f);
            break;
        case BM3_NODE_COLLISION:
            // The ground under the birth place: sparks bounce off it.
            mod.SetU32(bm3_collision::SHAPE, 0);
            mod.SetU32(bm3_collision::PLANE_AXIS, 1);
            mod.SetVec3(bm3_collision::POSITION, 0, -1.0f, 0);
            mod.SetVec3(bm3_collision::SIZE, 4, 4, 4);
            mod.SetVec3(bm3_collision::BOUNCE, 0.6f, 0.6f, 0.6f);
            break;
        case BM3_NODE_TARGET:
            mod.SetF32(bm3_target::START, 0.3f);
            mod.SetF32(bm3_target::END, 1.0f);
            mod.SetVec3(bm3_target::OFFSET, 0, 1.5f, 0);
            break;
        default:
            break;
        }
    }
    return n;
}

// A trail left by the emitter as it moves (the strip of effect 49) in the given colours.
void AddTrail(Bm3FileDesc& d, const f32* pEdge, const f32* pTail, f32 fWidth)
{
    Bm3NodeDesc n = DemoActStripEffect().root.children.front();
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(104 + 4 * k, pEdge[k]);
        n.SetF32(136 + 4 * k, pTail[k]);
    }
    n.SetU32(BM3_STRIP_BLEND, DEMO_BLEND_ADD);
    n.SetF32(BM3_STRIP_WIDTH, fWidth);
    d.root.children.push_back(n);
}

// A ring of point sprites (the points of effect 2) in a colour.
void AddPoints(Bm3FileDesc& d, u32 uCount, u32 uLifetime, f32 fSpread, const f32* pColor)
{
    Bm3NodeDesc n = DemoActPointEffect().root.children.front();
    n.SetU32(POINT_EMISSION.uCount, uCount);
    n.SetU32(POINT_EMISSION.uLifetime, uLifetime);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(400 + 4 * k, fSpread);
    }
    n.SetU32(BM3_POINT_BLEND, DEMO_BLEND_ADD);
    n.SetVec3(88, pColor[0], pColor[1], pColor[2]);
    n.SetVec3(104, 0.1f, 0.1f, 0.1f);
    n.SetU32(BM3_POINT_SEL_COLOR, 1);
    n.SetF32(276, 1.0f);
    n.SetCurve(376, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
    n.SetU32(BM3_POINT_SEL_ALPHA, 3);
    d.root.children.push_back(n);
}

// Streaks of another facing: 0..5 pick how the quads turn to the camera or the motion.
void AddFacedStreaks(Bm3NodeDesc& parent, u32 uFacing, u32 uCorners, const f32* pHead, const f32* pTail)
{
    Bm3NodeDesc& q = AddStreaks(parent, 6, 12, 2.5f, pHead, pTail, 0.08f, 0.4f);
    q.SetU32(BM3_QUAD_FACING_MODE, uFacing);
    q.SetU32(BM3_QUAD_CORNER_FORM, uCorners);
    q.SetCurve3(BM3_QUAD_CORNER_CURVE, {Key3(0, 0.05f, 0.3f, 0), Key3(1, 0.1f, 0.6f, 0)});
    q.SetU32(BM3_QUAD_SEL_ROT, 1);
    q.SetU8(BM3_QUAD_DEPTH_SORT, 1);
}


// How a trail of a magic circle lies across its path and what it keeps of
// its rune: facing 0 across the view, 1 along the point's own turn, 2
// towards the camera (target 1) or towards the eye (any other target); a
// transform-inheritance mode that keeps the translation at birth (9..17:
// the rotation and the scale followed, kept or dropped), so that each
// point stays where its rune passed; no texture, the spark, or the spark
// under the ring sheet (0, 1 or 2 layers).
struct FxTrailWay {
    u32 uFacing;
    u32 uTarget;
    u32 uInherit;
    u32 uLayers;
};

// A magic circle: runes born on a ring about the owner, turned about the
// upright by a vortex while they drift outwards, each drawing a trail of
// light behind it in its own colour (the trail takes its rune's colour and
// alpha). uOrientation is how the runes turn (0 facing the camera, 2
// upright facing it, any other value free); the runes spin about the
// upright, so every way shows.
void AddMagicCircle(Bm3FileDesc& d, u32 uRunes, f32 fRadius, u32 uOrientation, const f32* pColor,
                    const std::vector<FxTrailWay>& trails)
{
    Bm3NodeDesc& g = d.root.AddChild(BM3_NODE_GENERATOR);
    g.SetName(0x20, "runes");
    g.SetU32(256, 1);                               // keyed: all at once
    g.SetCurve(264, {{0, 0, 0, static_cast<f32>(uRunes), 0.0f}});
    g.SetU32(164, 1);
    g.SetU32(128, 40);                              // a rune lives 40 units
    g.SetU32(196, 1);                               // and as long as its trail
    g.SetU32(BM3_GEN_FIXED_SEED, DEMO_ACT_SEED);
    g.SetU32(BM3_GEN_FIXED_SEED_FLAG, 1);
    g.SetU32(BM3_GEN_SEL_SHAPE, 3);                 // the rim of a flat cylinder
    g.SetVec3(BM3_GEN_SHAPE_SIZE, fRadius, 0.05f, fRadius);
    g.SetF32(BM3_GEN_SHAPE_INNER, 1.0f);
    g.SetF32(BM3_GEN_SHAPE_BOUNDS, 0.0f);
    g.SetF32(BM3_GEN_SHAPE_BOUNDS + 4, 360.0f);
    g.SetU8(BM3_GEN_SHAPE_FLAG, 1);                 // the direction out of the ring
    g.SetU32(BM3_GEN_SEL_POS, 3);                   // drifting outwards
    g.SetVec3(364, 0.02f, 0.0f, 0.02f);
    // A rune's own scale is 1: without a scale module it would be the
    // file's scale, and the ring's scale (the file's again) would square it
    // in the rune's world scale, which its trails take as their width.
    g.SetU32(BM3_GEN_SEL_SCALE, 1);
    g.SetU32(BM3_GEN_SEL_ROT, 2);                   // spinning about the upright
    g.SetVec3(436, 0.0f, 180.0f, 0.0f);
    g.SetU32(BM3_GEN_SEL_COLOR, 1);                 // the circle's colour
    g.SetVec3(72, pColor[0], pColor[1], pColor[2]);
    g.SetVec3(88, 0.1f, 0.1f, 0.1f);
    g.SetU32(BM3_GEN_SEL_ALPHA, 2);
    g.SetF32(244, 0.9f);
    g.SetF32(248, 0.1f);
    g.SetU32(BM3_GEN_ORIENTATION, uOrientation);
    Bm3NodeDesc& v = AddMotionModule(g, BM3_NODE_VORTEX);
    v.SetU32(bm3_vortex::TRANSLATE, 1);             // about the owner's place
    v.SetU32(bm3_vortex::ROTATE, 1);
    v.SetVec3(bm3_vortex::AXIS, 0, 1, 0);
    v.SetF32(bm3_vortex::SPEED, 0.15f);             // radians per unit
    for (const FxTrailWay& w : trails) {
        Bm3NodeDesc& n = g.AddChild(BM3_NODE_STRIP);
        n.SetName(0x20, "rune trail");
        n.SetU8(BM3_STRIP_ENABLED, 1);
        n.SetU32(BM3_STRIP_LIFETIME, 16);
        n.SetU32(296, 1);                           // a point a frame
        n.SetU32(300, 30);                          // for 30 frames
        n.SetU32(304, 1);
        n.SetF32(452, 1.0f);
        n.SetU32(292, DEMO_ACT_SEED);
        n.SetU32(588, 1);
        if (w.uLayers >= 1) {
            n.SetName(BM3_STRIP_TEXTURE_NAME_0, "spark");
            n.SetU32(BM3_STRIP_SAMPLER_0B, 1);
        }
        if (w.uLayers == 2) {
            n.SetName(BM3_STRIP_TEXTURE_NAME_1, DEMO_FX_RING_TEXTURE);
            n.SetU32(BM3_STRIP_LAYER_COMBINE, 1);
            n.SetU32(BM3_STRIP_SAMPLER_1B, 1);
        }
        n.SetU32(BM3_STRIP_BLEND, DEMO_BLEND_ADD);
        n.SetU32(BM3_STRIP_DEPTH_COMPARE, DEMO_DEPTH_LESS_EQUAL);
        n.SetU32(BM3_STRIP_SEL_INHERIT, w.uInherit);
        n.SetU32(BM3_STRIP_SEL_POS, 1);
        // The half width is the point's size (the sides that ignore the
        // strip width take it alone), so every side gives the same band.
        n.SetU32(BM3_STRIP_SEL_SIZE, 2);
        n.SetF32(476, 0.08f);
        n.SetF32(BM3_STRIP_WIDTH, 1.0f);
        n.SetU32(BM3_STRIP_FACING, w.uFacing);
        n.SetU32(BM3_STRIP_FACING_TARGET, w.uTarget);
        n.SetF32(BM3_STRIP_SMOOTH_ANGLE, 10.0f);
        // White, fading along the trail, then all the rune's colour and alpha.
        n.SetU32(BM3_STRIP_SEL_COLOR, 5);
        for (u32 k = 0; k < 3; ++k) {
            n.SetF32(104 + 4 * k, 1.0f);
            n.SetF32(136 + 4 * k, 1.0f);
        }
        n.SetU32(BM3_STRIP_SEL_ALPHA, 3);
        n.SetCurve(640, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
        n.SetF32(BM3_STRIP_COLOR_INHERIT, 0.8f);
        n.SetF32(BM3_STRIP_ALPHA_INHERIT, 1.0f);
        n.SetU32(BM3_STRIP_ALPHA_INHERIT_MODE, 1);
    }
}

// A glow at each carried burst's heart: soft sparks added premultiplied
// (they brighten and never darken), taking part of their carrier's colour
// and blending towards its alpha. Drawn with the premultiplied form of the
// look's texture, a third of the carrier's size.
void AddCarriedGlow(Bm3FileDesc& d, u32 uCarriers, FxLook look, f32 fColorInherit)
{
    look.pszTexture = std::string(look.pszTexture) == DEMO_FX_STAR_TEXTURE ? DEMO_FX_GLOW_STAR_TEXTURE
                                                                          : DEMO_FX_GLOW_TEXTURE;
    look.fSize = 0.35f;
    AddCarriers(d, uCarriers, look);
    Bm3NodeDesc& g = d.root.children.back();
    g.SetU32(BM3_GEN_SEL_COLOR, 1);
    g.SetVec3(72, look.afBorn[0], look.afBorn[1], look.afBorn[2]);
    g.SetU32(BM3_GEN_SEL_ALPHA, 2);
    g.SetF32(244, 0.8f);
    Bm3NodeDesc& n = g.children.front();
    n.SetU32(BM3_SPRITE_BLEND, DEMO_BLEND_GLOW);
    n.SetF32(BM3_SPRITE_COLOR_INHERIT, fColorInherit);
    n.SetF32(BM3_SPRITE_ALPHA_INHERIT, 0.5f);
    n.SetU32(BM3_SPRITE_ALPHA_INHERIT_MODE, 0);
}

// A scorch left where a blow lands: a dark ring drawn premultiplied (the
// ring sheet's premultiplied form) so that it darkens what lies under it,
// its alpha scaled by the owner's.
void AddScorch(Bm3FileDesc& d, u32 uLifetime)
{
    FxLook l = Look(DEMO_FX_SCORCH_TEXTURE, DARK_VIOLET, WHITE, 1, uLifetime, 0.05f, 0.0f, 6);
    l.uBlend = DEMO_BLEND_SCORCH;
    Bm3NodeDesc& n = AddSpriteBurst(d.root, "scorch", l);
    n.SetF32(BM3_SPRITE_ALPHA_INHERIT, 1.0f);
    n.SetU32(BM3_SPRITE_ALPHA_INHERIT_MODE, 1);
}

// Shards of light: untextured quads (flat colour) or quads of two layers,
// the spark under the ring sheet, thrown out of the blow.
void AddShards(Bm3NodeDesc& parent, u32 uLayers, const f32* pHead, const f32* pTail)
{
    Bm3NodeDesc& q = AddStreaks(parent, 8, 12, 3.0f, pHead, pTail, 0.03f, 0.35f);
    q.SetName(0x20, "shards");
    if (uLayers == 0) {
        q.names.erase(std::remove_if(q.names.begin(), q.names.end(),
                                     [](const auto& e) { return e.first == BM3_QUAD_TEXTURE0_NAME; }),
                      q.names.end());
    } else if (uLayers == 2) {
        q.SetName(BM3_QUAD_TEXTURE1_NAME, DEMO_FX_RING_TEXTURE);
        q.SetU32(BM3_QUAD_SHADING_TYPE, 1);
        q.SetU32(BM3_QUAD_SAMPLER_1B, 1);
    }
    q.SetF32(BM3_QUAD_COLOR_INHERIT, 0.3f);
    q.SetF32(BM3_QUAD_ALPHA_INHERIT, 0.5f);
    q.SetU32(BM3_QUAD_ALPHA_INHERIT_MODE, 1);
}

// The ways the fight's small sparks move: each row another selector of each
// family; the second half grows and shrinks them evenly (uniform scale). The
// first seventeen rows each keep their owner's transform another way (the
// transform-inheritance modes 1 to 17).
constexpr FxMotion FX_MOTIONS[] = {
    {2, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, true, {BM3_NODE_WIND, 0, 0}},
    {3, 2, 3, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, false, {BM3_NODE_DRAG, BM3_NODE_VORTEX, 0}},
    {4, 3, 4, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3, true, {BM3_NODE_POINT_FORCE, 0, 0}},
    {5, 4, 5, 4, 5, 4, 4, 4, 4, 4, 1, 2, 4, false, {BM3_NODE_COLLISION, BM3_NODE_GRAVITY, 0}},
    {6, 5, 6, 1, 6, 5, 5, 5, 5, 5, 2, 3, 5, false, {BM3_NODE_TARGET, 0, 0}},
    {7, 6, 7, 2, 3, 6, 6, 6, 6, 6, 3, 1, 6, true, {BM3_NODE_DRAG, 0, 0}},
    {8, 7, 8, 3, 4, 7, 7, 7, 7, 7, 0, 0, 7, false, {0, 0, 0}},
    {9, 8, 9, 4, 2, 8, 1, 2, 3, 8, 0, 0, 8, false, {BM3_NODE_VORTEX, 0, 0}},
    {10, 9, 10, 1, 5, 9, 0, 0, 0, 0, 0, 0, 9, false, {0, 0, 0}},
    {11, 10, 11, 2, 6, 10, 0, 0, 0, 0, 0, 0, 10, false, {BM3_NODE_WIND, 0, 0}},
    {12, 11, 12, 3, 3, 11, 0, 0, 0, 0, 0, 0, 11, false, {0, 0, 0}},
    {13, 12, 13, 4, 3, 12, 0, 0, 0, 0, 0, 0, 12, false, {0, 0, 0}},
    {14, 13, 14, 1, 3, 0, 0, 0, 0, 0, 0, 0, 13, false, {0, 0, 0}},
    {1, 1, 15, 0, 3, 0, 0, 0, 0, 0, 0, 0, 14, false, {0, 0, 0}},
    {2, 2, 16, 0, 3, 0, 0, 0, 0, 0, 0, 0, 15, false, {0, 0, 0}},
    {3, 3, 17, 0, 3, 0, 0, 0, 0, 0, 0, 0, 16, false, {0, 0, 0}},
    {4, 4, 18, 0, 3, 0, 0, 0, 0, 0, 0, 0, 17, false, {0, 0, 0}},
    {5, 5, 19, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {6, 6, 20, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {7, 7, 21, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {8, 8, 22, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {9, 9, 23, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {10, 10, 24, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {11, 11, 25, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {12, 12, 26, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {13, 13, 27, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
    {14, 1, 28, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, false, {0, 0, 0}},
};
constexpr u32 FX_MOTION_COUNT = sizeof(FX_MOTIONS) / sizeof(FX_MOTIONS[0]);

// Small sparks of a look, moving the ways FX_MOTIONS[uFirst..uFirst + uCount) give.
void AddSparkVariety(Bm3FileDesc& d, u32 uFirst, u32 uCount, FxLook look)
{
    look.uCount = 3;
    look.fSize = 0.3f;
    look.fGravity = 0.0f;
    for (u32 i = uFirst; i < uFirst + uCount && i < FX_MOTION_COUNT; ++i) {
        FxLook l = look;
        l.pszTexture = FX_MOTIONS[i].uUvAnim != 0 ? DEMO_FX_RING_TEXTURE : look.pszTexture;
        AddMovingBurst(d.root, "sparks", l, FX_MOTIONS[i]);
    }
}

}  // namespace

std::vector<DemoFxEffect> DemoFightEffects()
{
    std::vector<DemoFxEffect> out;
    auto add = [&](u32 uId, bool b2D, u32 uInstances, Bm3FileDesc d) {
        out.push_back({uId, b2D, uInstances, std::move(d)});
    };
    // Hits: a widening flash, spinning stars and streaks flying out.
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddFlash(d, WHITE, ORANGE, 16);
        AddSpriteBurst(d.root, "stars",
                       Dome(Look(DEMO_FX_STAR_TEXTURE, WHITE, ORANGE, 6, 18, 0.8f, -1.0f, 0, 540.0f), 80.0f));
        AddStreaks(d.root, 10, 12, 3.0f, WHITE, ORANGE, 0.08f, 0.5f);
        AddRocks(d, 3, 0.15f, 2, 1);
        AddFacedStreaks(d.root, 0, 2, WHITE, GOLD);
        AddFacedStreaks(d.root, 1, 3, WHITE, ORANGE);
        AddSparkVariety(d, 0, 7, Look("spark", WHITE, ORANGE, 3, 16, 0.6f));
        AddCarriedGlow(d, 3, Look("spark", GOLD, ORANGE, 2, 14, 0.4f), 0.6f);
        // The glow and the sparks overlap: drawn back to front.
        d.uDrawRecordSort = 1;
        add(DEMO_FX_HIT, false, 6, std::move(d));
    }
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE * 1.4f);
        AddFlash(d, YELLOW, RED, 20);
        AddSpriteBurst(d.root, "stars",
                       Ring(Look(DEMO_FX_STAR_TEXTURE, YELLOW, RED, 10, 22, 1.0f, -1.5f, 0, 720.0f), 0.7f));
        AddStreaks(d.root, 16, 14, 4.0f, WHITE, RED, 0.1f, 0.6f);
        AddRocks(d, 4, 0.2f, 3);
        AddPoints(d, 8, 16, 0.9f, GOLD);
        AddCarriedGlow(d, 2, Look(DEMO_FX_STAR_TEXTURE, YELLOW, RED, 2, 16, 0.5f, 0.0f, 0, 360.0f), 1.0f);
        AddMagicCircle(d, 4, 1.0f, 1, YELLOW, {{0, 0, 9, 1}});
        d.names[BM3_NAMES_EFFECT] = {DEMO_ACT_SPRITE_FILE};
        Bm3NodeDesc& r = d.root.AddChild(BM3_NODE_REFERENCE);
        r.SetName(0x20, "sparks again");
        r.SetName(0x30, DEMO_ACT_SPRITE_FILE);
        r.SetU8(0x48, 1);
        // Particle by particle, far to near, the nodes' priorities breaking ties.
        d.uDrawRecordForm = 1;
        d.uDrawRecordSort = 1;
        add(DEMO_FX_HEAVY_HIT, false, 6, std::move(d));
    }
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddFlash(d, CYAN, BLUE, 14);
        AddGpu(d, 2.0f);
        AddPoints(d, 10, 14, 0.8f, CYAN);
        AddFacedStreaks(d.root, 2, 1, CYAN, BLUE);
        AddFacedStreaks(d.root, 3, 2, WHITE, CYAN);
        AddSparkVariety(d, 7, 7, Look("spark", CYAN, BLUE, 3, 16, 0.6f));
        AddShards(d.root, 0, CYAN, BLUE);
        AddShards(d.root, 2, WHITE, CYAN);
        // A magic circle about the blow; its file turns in the XYZ order,
        // and its trails keep their width whatever the owner's scale.
        AddMagicCircle(d, 6, 1.2f, 0, CYAN, {{0, 0, 10, 1}, {1, 0, 11, 0}});
        AddMagicCircle(d, 4, 0.8f, 2, BLUE, {{2, 1, 12, 2}, {2, 0, 13, 1}});
        AddMagicCircle(d, 3, 1.6f, 1, WHITE, {{0, 0, 14, 1}});
        d.uStepModeA = 1;
        add(DEMO_FX_HIT_RING, false, 6, std::move(d));
    }
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddSpriteBurst(d.root, "stars",
                       Ring(Look(DEMO_FX_STAR_TEXTURE, RED, DARK_VIOLET, 6, 18, 0.8f, -1.0f, 0, 540.0f), 0.5f,
                            -60.0f, 60.0f));
        AddStreaks(d.root, 8, 12, 3.0f, WHITE, RED, 0.08f, 0.5f);
        AddRocks(d, 3, 0.15f, 2, 0);
        AddScorch(d, 18);
        d.uDrawRecordForm = 1;
        add(DEMO_FX_ENEMY_HIT, false, 6, std::move(d));
    }
    // A swing: a quick fan of pale streaks and sparks before the character.
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddStreaks(d.root, 8, 10, 2.5f, WHITE, CYAN, 0.05f, 0.7f);
        AddSpriteBurst(d.root, "sparks", Crate(Look("spark", WHITE, CYAN, 6, 12, 1.0f, 0.0f, 0), 0.5f, 30.0f));
        AddRocks(d, 2, 0.1f, 0);
        AddTrail(d, WHITE, CYAN, 0.2f);
        AddFacedStreaks(d.root, 5, 1, WHITE, CYAN);
        AddSparkVariety(d, 14, 7, Look("spark", WHITE, CYAN, 3, 14, 0.6f));
        AddMagicCircle(d, 3, 0.7f, 2, CYAN, {{1, 0, 15, 1}, {2, 1, 16, 1}, {2, 0, 17, 2}});
        add(DEMO_FX_SWING, false, 4, std::move(d));
    }
    // An enemy appears: violet sparks carried up, rocks thrown aside, a cloud of particles.
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddCarriers(d, 4, Look(DEMO_FX_STAR_TEXTURE, VIOLET, DARK_VIOLET, 3, 30, 1.5f, 1.0f, 0, 360.0f));
        AddRocks(d, 8, 0.6f, 4);
        AddSpriteBurst(d.root, "dust",
                       Blended(OnModel(Look("spark", VIOLET, DARK_VIOLET, 12, 40, 2.0f, 0.5f, 0), 6,
                                       DEMO_ACT_MODEL_NAME)));
        AddGpu(d, 3.0f);
        AddSparkVariety(d, 21, 6, Look(DEMO_FX_STAR_TEXTURE, VIOLET, DARK_VIOLET, 3, 30, 1.0f));
        add(DEMO_FX_ENEMY_APPEAR, false, 8, std::move(d));
    }
    // An enemy falls: a dark burst sinking, a flash and the demo sparks again.
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddFlash(d, VIOLET, DARK_VIOLET, 24);
        AddScorch(d, 40);
        AddSpriteBurst(d.root, "ashes",
                       Blended(OnModel(Look("spark", VIOLET, DARK_VIOLET, 16, 40, 1.5f, -1.0f, 0, 180.0f), 7,
                                       DEMO_ACT_MODEL_NAME)));
        AddRocks(d, 6, 0.4f, 5);
        d.names[BM3_NAMES_EFFECT] = {DEMO_ACT_SPRITE_FILE};
        Bm3NodeDesc& r = d.root.AddChild(BM3_NODE_REFERENCE);
        r.SetName(0x20, "sparks again");
        r.SetName(0x30, DEMO_ACT_SPRITE_FILE);
        r.SetU8(0x48, 1);
        add(DEMO_FX_ENEMY_FALL, false, 8, std::move(d));
    }
    // The stage starts and is cleared: screen effects in 960 x 544 space.
    {
        Bm3FileDesc d = FxFile(DEMO_FX_SCREEN_SCALE);
        AddFlash(d, GOLD, ORANGE, 40, DEMO_NO_DEPTH_TEST);
        // Small stars and glitter: at the file's full scale each would be a
        // sixth of the screen wide.
        FxLook stars = OnScreen(Look(DEMO_FX_STAR_TEXTURE, GOLD, WHITE, 4, 40, 4.0f, 1.0f, 0, 360.0f));
        stars.fSize = 0.3f;
        AddCarriers(d, 6, stars);
        FxLook glitter = OnScreen(Look("spark", WHITE, GOLD, 24, 50, 5.0f, 0.5f, 0));
        glitter.fSize = 0.2f;
        AddSpriteBurst(d.root, "glitter", glitter);
        add(DEMO_FX_STAGE_START, true, 2, std::move(d));
    }
    {
        Bm3FileDesc d = FxFile(DEMO_FX_SCREEN_SCALE);
        AddFlash(d, WHITE, GOLD, 50, DEMO_NO_DEPTH_TEST);
        AddStreaks(d.root, 24, 30, 6.0f, WHITE, GOLD, 0.06f, 0.6f, DEMO_NO_DEPTH_TEST);
        FxLook stars = OnScreen(Look(DEMO_FX_STAR_TEXTURE, GOLD, ORANGE, 20, 60, 4.0f, -0.5f, 0, 360.0f));
        stars.fSize = 0.4f;
        AddSpriteBurst(d.root, "stars", stars);
        add(DEMO_FX_STAGE_CLEAR, true, 2, std::move(d));
    }
    // Guard break, stun, the hips mark, partner calls, items and recovery.
    {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddFlash(d, CYAN, BLUE, 20);
        AddStreaks(d.root, 14, 14, 3.5f, WHITE, BLUE, 0.1f, 0.5f);
        add(90, false, 4, std::move(d));
    }
    auto simple = [&](u32 uId, const FxLook& look) {
        Bm3FileDesc d = FxFile(DEMO_FX_WORLD_SCALE);
        AddSpriteBurst(d.root, "burst", look);
        add(uId, false, 4, std::move(d));
    };
    simple(31, Look(DEMO_FX_STAR_TEXTURE, YELLOW, ORANGE, 5, 40, 1.0f, 0.3f, 0, 270.0f));
    simple(32, Look("spark", WHITE, CYAN, 4, 20, 0.5f));
    simple(28, Look(DEMO_FX_RING_TEXTURE, PINK, VIOLET, 1, 30, 0.05f, 0.0f, 6));
    simple(77, Look(DEMO_FX_STAR_TEXTURE, PINK, WHITE, 8, 30, 1.5f, 0.5f, 0, 360.0f));
    simple(59, Look("spark", GREEN, WHITE, 12, 40, 1.5f, 1.0f, 0));
    simple(35, Look(DEMO_FX_RING_TEXTURE, GREEN, CYAN, 1, 30, 0.05f, 0.0f, 6));
    simple(60, Look("spark", CYAN, GREEN, 10, 30, 1.2f, 1.0f, 0));
    simple(71, Look(DEMO_FX_STAR_TEXTURE, GOLD, YELLOW, 10, 40, 1.2f, 1.0f, 0, 360.0f));
    simple(34, Look(DEMO_FX_STAR_TEXTURE, BLUE, CYAN, 10, 40, 1.2f, 1.0f, 0, 360.0f));
    simple(75, Look("spark", WHITE, BLUE, 8, 60, 3.0f, 0.2f, 0));
    return out;
}

std::vector<u8> DemoFxRingSheet(bool bPremultiplied)
{
    // 4 x 4 cells of 16 pixels: the ring widens from cell to cell.
    return DrawTexture(64, 4, [](f32 dx, f32 dy, u32 uCell) {
        const f32 fRadius = 0.15f + 0.8f * static_cast<f32>(uCell) / 15.0f;
        return RingAlpha(dx, dy, fRadius) + 0.5f * std::exp(-(dx * dx + dy * dy) / 0.05f) * (1.0f - uCell / 16.0f);
    }, false, bPremultiplied);
}

std::vector<u8> DemoFxStarTexture(bool bPremultiplied)
{
    return DrawTexture(32, 1, [](f32 dx, f32 dy, u32) { return StarAlpha(dx, dy); }, true, bPremultiplied);
}

Bm3FileDesc DemoActSpriteEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_TEXTURE] = {"spark"};
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_SPRITE);
    SpriteBurst(n);
    // Falls from where it was emitted.
    n.SetU32(BM3_SPRITE_SEL_TRANS, 1);              // the emit offset
    Bm3NodeDesc& g = AddMotionModule(n, BM3_NODE_GRAVITY);
    g.SetF32(bm3_gravity::STRENGTH, DEMO_ACT_GRAVITY);
    g.SetVec3(bm3_gravity::DIR, 0.0f, -1.0f, 0.0f);
    return d;
}

Bm3FileDesc DemoActGeneratorEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_TEXTURE] = {"spark"};
    Bm3NodeDesc& g = d.root.AddChild(BM3_NODE_GENERATOR);
    g.SetName(0x20, "carriers");
    g.SetU32(256, 1);                               // keyed
    g.SetCurve(264, {{0, 0, 0, static_cast<f32>(DEMO_ACT_CARRIERS), 0.0f}});
    g.SetU32(164, 1);                               // one period
    g.SetU32(128, 30);                              // of 30 units
    g.SetU32(196, 1);                               // lives as long as its bursts
    g.SetU32(140, DEMO_ACT_SEED);
    g.SetU32(260, 1);                               // the fixed seed is used
    Bm3NodeDesc& n = g.AddChild(BM3_NODE_SPRITE);
    SpriteBurst(n);
    n.SetU32(SPRITE_EMISSION.uCount, DEMO_ACT_CARRIED_BURST);
    return d;
}

Bm3FileDesc DemoActReferenceEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_EFFECT] = {DEMO_ACT_SPRITE_FILE};
    Bm3NodeDesc& r = d.root.AddChild(BM3_NODE_REFERENCE);
    r.SetName(0x20, "sparks again");
    r.SetName(0x30, DEMO_ACT_SPRITE_FILE);
    r.SetU8(0x48, 1);                               // visible
    return d;
}

Bm3FileDesc DemoActPointEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_TEXTURE] = {"spark"};
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
    n.SetName(0x20, "points");
    Burst(n, POINT_EMISSION);
    n.SetName(BM3_POINT_TEXTURE_NAME, "spark");
    n.SetU32(BM3_POINT_SEL_SHAPE, 1);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(400 + 4 * k, 1.0f);
    }
    n.SetU32(BM3_POINT_BLEND, 1);
    n.SetU32(BM3_POINT_DEPTH_COMPARE, DEMO_DEPTH_LESS_EQUAL);
    n.SetU32(BM3_POINT_SEL_SIZE, 1);                // constant size 1
    return d;
}

Bm3FileDesc DemoActQuadEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_TEXTURE] = {"spark"};
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_QUAD);
    n.SetName(0x20, "streaks");
    Burst(n, QUAD_EMISSION);
    n.SetName(BM3_QUAD_TEXTURE0_NAME, "spark");
    n.SetU32(0x168, DEMO_ACT_SEED);
    n.SetU32(0x26C, 1);                             // the fixed seed is used
    n.SetU32(BM3_QUAD_BLEND, 1);
    n.SetU32(BM3_QUAD_DRAW_WORD1, DEMO_DEPTH_LESS_EQUAL);
    n.SetU32(BM3_QUAD_SEL_SHAPE, 1);                // sphere
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(0x2B8 + 4 * k, 0.5f);              // shape size
    }
    n.SetU8(0x13E, 1);                              // moving outwards
    n.SetU32(BM3_QUAD_SEL_TRANS, 3);                // a velocity along the emitted direction
    n.SetF32(0x2F4, 2.0f);
    n.SetF32(0x2F8, 2.0f);
    n.SetF32(0x2FC, 2.0f);
    n.SetU32(BM3_QUAD_SEL_SCALE, 1);                // unit scale
    // Thin and long: a half width of 0.1 and a half length of 0.6.
    n.SetF32(BM3_QUAD_CORNER_SIZE, 0.1f);
    n.SetF32(BM3_QUAD_CORNER_SIZE + 4, 0.6f);
    n.SetU32(BM3_QUAD_FACING_MODE, 4);              // laid along the motion
    // White heads (top corners), orange tails (bottom corners).
    n.SetU32(BM3_QUAD_SEL_COLOR, 5);                // four corner colours
    const f32 head[3] = {1.0f, 1.0f, 1.0f}, tail[3] = {1.0f, 0.5f, 0.1f};
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(0x68 + 4 * k, head[k]);            // top left
        n.SetF32(0x88 + 4 * k, head[k]);            // top right
        n.SetF32(0xA8 + 4 * k, tail[k]);            // bottom left
        n.SetF32(0xC8 + 4 * k, tail[k]);            // bottom right
    }
    n.SetU32(BM3_QUAD_SEL_ALPHA, 3);                // fades out
    n.SetCurve(0x280, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
    return d;
}

Bm3FileDesc DemoActModelEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_TEXTURE] = {"spark"};
    d.names[BM3_NAMES_MODEL] = {DEMO_ACT_MODEL_NAME};
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_MESH);
    n.SetName(0x20, "rocks");
    Burst(n, MODEL_EMISSION);
    n.SetName(BM3_MODEL_NAME, DEMO_ACT_MODEL_NAME);
    n.SetU32(BM3_MODEL_EMIT_SHAPE, 1);             // sphere
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(BM3_MODEL_EMIT_SIZE + 4 * k, 1.0f);
        n.SetF32(BM3_MODEL_SCALE_PARAMS + 4 * k, 0.25f);   // small rocks
    }
    n.SetU32(BM3_MODEL_SCALE_MODE, 2);             // random scale, range 0
    n.SetU32(BM3_MODEL_POS_MODE, 3);               // flying apart: a random velocity
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(BM3_MODEL_POS_PARAMS + 36 + 4 * k, 1.0f);     // velocity range
    }
    n.SetU32(BM3_MODEL_ROT_MODE, 2);               // a tumble: random angle and spin
    n.SetF32(BM3_MODEL_ROT_PARAMS + 12, 180.0f);   // angle range x, degrees
    n.SetF32(BM3_MODEL_ROT_PARAMS + 24 + 4, 90.0f);    // spin about y, degrees per unit
    n.SetU32(BM3_MODEL_ORIENTATION, 1);            // Euler turn in the owner frame
    n.SetU32(312, DEMO_ACT_SEED);
    n.SetU32(588, 1);                               // the fixed seed is used
    n.SetU32(BM3_MODEL_BLEND_MODE, 1);
    n.SetU32(BM3_MODEL_DEPTH_COMPARE, DEMO_DEPTH_LESS_EQUAL);
    n.SetU8(BM3_MODEL_DEPTH_WRITE, 1);
    n.SetU8(BM3_MODEL_FACE_CULLING, 1);
    return d;
}

std::vector<u8> DemoActRockModel()
{
    Bm3MeshDesc mesh;
    mesh.auColor[0] = 160;
    mesh.auColor[1] = 140;
    mesh.auColor[2] = 120;
    mesh.vertices = {Bm3Vertex(0.0f, 1.0f, 0.0f), Bm3Vertex(-1.0f, -0.5f, 0.6f), Bm3Vertex(1.0f, -0.5f, 0.6f),
                     Bm3Vertex(0.0f, -0.5f, -1.0f)};
    mesh.indices = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    mesh.textureNames[0] = "spark";
    mesh.uVertexStride = 36;        // position, normal, texture coordinates
    return WriteBm3Model({{mesh}});
}

Bm3FileDesc DemoActStripEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_TEXTURE] = {"spark"};
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_STRIP);
    n.SetName(0x20, "trail");
    // One point a frame for as long as the effect plays; each lives 20
    // frames, so the trail is the emitter's last 20 frames of path.
    n.SetU8(BM3_STRIP_ENABLED, 1);
    n.SetU8(250, 1);                                // emit forever
    n.SetU32(BM3_STRIP_LIFETIME, 20);
    n.SetU32(296, 1);                               // points per emission
    n.SetU32(300, 1);                               // window, frames
    n.SetU32(304, 1);                               // windows
    n.SetF32(452, 1.0f);                            // interval, frames
    n.SetU32(292, DEMO_ACT_SEED);
    n.SetU32(588, 1);                               // the fixed seed is used
    n.SetName(BM3_STRIP_TEXTURE_NAME_0, "spark");
    n.SetU32(BM3_STRIP_BLEND, 1);
    n.SetU32(BM3_STRIP_DEPTH_COMPARE, DEMO_DEPTH_LESS_EQUAL);
    // Each point stays where the emitter was when it was born.
    n.SetU32(BM3_STRIP_SEL_INHERIT, 9);             // keep the translation
    n.SetU32(BM3_STRIP_SEL_POS, 1);                 // at the emitter, no offset
    n.SetU32(BM3_STRIP_SEL_SIZE, 2);                // size 1
    n.SetF32(476, 1.0f);
    n.SetF32(BM3_STRIP_WIDTH, 0.25f);               // a band half a unit wide
    n.SetU32(BM3_STRIP_FACING, 0);                  // across the view
    n.SetF32(BM3_STRIP_SMOOTH_ANGLE, 10.0f);        // round off sharp turns of the swing
    // White edge to orange edge, fading out along the trail.
    n.SetU32(BM3_STRIP_SEL_COLOR, 5);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(104 + 4 * k, 1.0f);
    }
    n.SetF32(136, 1.0f);
    n.SetF32(140, 0.5f);
    n.SetU32(BM3_STRIP_SEL_ALPHA, 3);
    n.SetCurve(640, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
    return d;
}

void SetDemoBurst(Bm3FileDesc* pDesc, u32 uCount, u32 uLifetime)
{
    for (Bm3NodeDesc& n : pDesc->root.children) {
        const Emission* e = n.uType == BM3_NODE_SPRITE ? &SPRITE_EMISSION
                            : n.uType == BM3_NODE_POINT ? &POINT_EMISSION
                                                        : nullptr;
        if (e != nullptr) {
            n.SetU32(e->uCount, uCount);
            n.SetU32(e->uLifetime, uLifetime);
        }
    }
}

Bm3FileDesc DemoActGpuEffect()
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_TEXTURE] = {"spark"};
    Bm3NodeDesc n = Bm3GpuNodeDesc(DEMO_ACT_GPU_PARTICLES);
    n.SetName(64, "spark");
    n.SetU32(156, 20);                      // start delays spread over 20 frames
    n.SetU32(164, 20);                      // life 60..80
    n.SetU32(316, 2);                       // from a sphere
    n.SetU8(139, 1);                        // moving outward
    n.SetF32(212, 360.0f);
    n.SetF32(216, -90.0f);
    n.SetF32(220, 90.0f);
    for (u32 k = 0; k < 3; ++k) {
        n.SetF32(324 + 4 * k, 10.0f);       // shape size
        n.SetF32(372 + 4 * k, 2.0f);        // speed along the direction
        n.SetF32(120 + 4 * k, 0.25f);       // colour spread
    }
    n.SetF32(400, -0.05f);                  // gravity y
    n.SetF32(224, 0.01f);                   // drag
    n.SetU32(304, 1);                       // drawn with the instance's matrix
    n.SetU32(448, 1);                       // alpha from the curve: fades out
    n.SetCurve(456, {{1, 0, 0, 1.0f, 0.0f}, {1, 0, 0, 0.0f, 1.0f}});
    d.root.children.push_back(n);
    return d;
}

Bm3FileDesc DemoActGuardEffect()
{
    Bm3FileDesc d = DemoActSpriteEffect();
    d.uDuration = 20;
    return d;
}

std::vector<std::pair<std::string, std::vector<u8>>> DemoFxTextures()
{
    // A soft white dot, clear well inside its edges: a filtered sprite drawn
    // large must not show the square of its quad.
    constexpr u32 kDot = 16;
    std::vector<u8> pixels(kDot * kDot * 4);
    for (u32 y = 0; y < kDot; ++y) {
        for (u32 x = 0; x < kDot; ++x) {
            const f32 fHalf = kDot * 0.5f;
            const f32 dx = (static_cast<f32>(x) + 0.5f - fHalf) / fHalf, dy = (static_cast<f32>(y) + 0.5f - fHalf) / fHalf;
            const f32 f = std::max(0.0f, 1.0f - (dx * dx + dy * dy) * 1.1f);
            u8* p = &pixels[(y * kDot + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<u8>(f * f * 255.0f);
        }
    }
    std::vector<u8> premultiplied = pixels;
    Premultiply(premultiplied);
    return {{"spark", WritePng(kDot, kDot, 4, pixels)},
            {DEMO_FX_RING_TEXTURE, DemoFxRingSheet()},
            {DEMO_FX_STAR_TEXTURE, DemoFxStarTexture()},
            {DEMO_FX_GLOW_TEXTURE, WritePng(kDot, kDot, 4, premultiplied)},
            {DEMO_FX_GLOW_STAR_TEXTURE, DemoFxStarTexture(true)},
            {DEMO_FX_SCORCH_TEXTURE, DemoFxRingSheet(true)}};
}

std::vector<u8> WriteDemoActPack()
{
    EffectPackDesc pack;
    pack.effects.push_back({"  1 3D  4", WriteBm3File(DemoActSpriteEffect()), ""});
    pack.effects.push_back({"  2 3D  4", WriteBm3File(DemoActPointEffect()), ""});
    pack.effects.push_back({"  3 3D  4", WriteBm3File(DemoActGeneratorEffect()), ""});
    pack.effects.push_back({"  4 3D  4", WriteBm3File(DemoActReferenceEffect()), ""});
    pack.effects.push_back({" 48 3D  4", WriteBm3File(DemoActQuadEffect()), ""});
    pack.effects.push_back({" 50 3D  4", WriteBm3File(DemoActModelEffect()), ""});
    pack.models.push_back({DEMO_ACT_MODEL_NAME, DemoActRockModel()});
    pack.effects.push_back({" 49 3D  4", WriteBm3File(DemoActStripEffect()), ""});
    pack.effects.push_back({" 51 3D  1", WriteBm3File(DemoActGpuEffect()), ""});
    pack.effects.push_back({" 89 3D  2", WriteBm3File(DemoActGuardEffect()), ""});
    for (const DemoFxEffect& e : DemoFightEffects()) {
        char szLabel[16];
        std::snprintf(szLabel, sizeof(szLabel), "%3u %s %2u", e.uId, e.b2D ? "2D" : "3D", e.uInstances);
        pack.effects.push_back({szLabel, WriteBm3File(e.file), ""});
    }
    for (auto& [sName, image] : DemoFxTextures()) {
        pack.textureNames.push_back(sName);
        pack.textureImages.push_back(std::move(image));
    }
    return WriteEffectPack(pack);
}

bool WriteDemoActPackFile(const std::string& sFolder)
{
    return WriteBytes(std::filesystem::path(sFolder) / DEMO_ACT_PACK, WriteDemoActPack());
}
