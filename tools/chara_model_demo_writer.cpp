#include "tools/chara_model_demo_writer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "chara/motion_event_keys.h"
#include "system/name_hash.h"
#include "tools/art_colour.h"
#include "tools/chara_mesh_builder.h"
#include "tools/demo_fight_ids.h"
#include "tools/image_writer.h"
#include "tools/motion_writer.h"
#include "tools/texture_bundle_writer.h"

namespace {

constexpr f32 kCharaModelDemoWriterPi = 3.14159265f;

// ---------------------------------------------------------------- skeleton --

enum Joint : s32 {
    J_ROOT, J_HIPS, J_IDO, J_CHEST, J_HEAD, J_ARM_L, J_ARM_R, J_FORE_L, J_FORE_R, J_LEG_L, J_LEG_R, J_SHIN_L,
    J_SHIN_R
};
static_assert(J_SHIN_R + 1 == DEMO_BODY_JOINTS);

// The bind pose, in model space: +z is the front, +x the figure's left.
const std::vector<DemoNode>& BodyNodes()
{
    static const std::vector<DemoNode> nodes = {
        {"root", -1, {0, 0, 0}},         {"hips", J_ROOT, {0, 92, 0}},      {"ido", J_ROOT, {0, 0, 0}},
        {"chest", J_HIPS, {0, 106, 0}},  {"head", J_CHEST, {0, 146, 0}},    {"arm_l", J_CHEST, {19, 139, 0}},
        {"arm_r", J_CHEST, {-19, 139, 0}}, {"fore_l", J_ARM_L, {21, 112, 0}}, {"fore_r", J_ARM_R, {-21, 112, 0}},
        {"leg_l", J_HIPS, {9, 88, 0}},   {"leg_r", J_HIPS, {-9, 88, 0}},    {"shin_l", J_LEG_L, {9, 47, 0}},
        {"shin_r", J_LEG_R, {-9, 47, 0}}};
    return nodes;
}

// ----------------------------------------------------------------- texture --

// The texture is laid out on a grid of 128 units (kScale pixels a unit):
// plain colour cells in the top half, the face and the torso below.
constexpr s32 kScale = 2;
constexpr s32 kTextureSize = 128 * kScale;

struct Cell {
    s32 x0, y0, x1, y1;
};
constexpr Cell C_SKIN = {0, 0, 32, 32};
constexpr Cell C_SHIRT = {32, 0, 64, 32};
constexpr Cell C_TROUSERS = {64, 0, 96, 32};
constexpr Cell C_BOOTS = {96, 0, 128, 32};
constexpr Cell C_COAT = {0, 32, 32, 64};
constexpr Cell C_METAL = {32, 32, 64, 64};
constexpr Cell C_ACCENT = {64, 32, 96, 64};
constexpr Cell C_HAIR = {96, 32, 128, 64};
constexpr Cell C_HEAD = {0, 64, 64, 128};
constexpr Cell C_TORSO = {64, 64, 128, 128};

// A cell's texture rectangle, a unit inside its edges so that filtering
// does not bleed the neighbours in.
DemoUvRect Uv(const Cell& c)
{
    const f32 s = 128.0f;
    return {(f32(c.x0) + 0.5f) / s, (f32(c.y0) + 0.5f) / s, (f32(c.x1) - 0.5f) / s, (f32(c.y1) - 0.5f) / s};
}

struct Look {
    u32 uSkin, uHair, uShirt, uCoat, uTrousers, uBoots, uMetal, uAccent, uEyes;
    bool bBeast;
    bool bMarked;  // a beast painted with stripes and a robe's hem
};

u32 Rgb(const ArtColour& c) { return (u32(c[0]) << 16) | (u32(c[1]) << 8) | u32(c[2]); }

// A character without a fight look of its own wears the fencer's cut in the
// colours its pictures give it (skin, hair, coat, shirt and eyes); a second
// form's trim and guards are gold.
Look FighterLook(s32 iKey)
{
    const s32 iChara = iKey % 10;
    const bool bSecond = iKey >= 10;
    const GaugeFaceLook c = GaugeFaceLookOf(iChara, bSecond);
    Look look = {Rgb(c.skin), Rgb(c.hair), Rgb(c.shirt), Rgb(c.coat), 0x5A3E2A, 0x2E2620, 0xB6BEC8, 0x3FA865,
                 Rgb(c.eyes), false, false};
    if (bSecond) {
        look.uAccent = Rgb(kArtGold);
        look.uMetal = 0xE8D7A0;
        look.uTrousers = 0x2A2238;
    } else {
        look.uAccent = Rgb(ArtMix(c.coat, kArtWhite, 0.45f));
    }
    return look;
}

const Look& LookOf(DemoLookId e)
{
    static const Look kLooks[] = {
        // A swordswoman in a red coat, brown hair.
        {0xF2CBA6, 0x6B3A1E, 0xEDE6D6, 0xB3262E, 0x2F3A5E, 0x4A3022, 0xC9CED8, 0xE3B341, 0x2457A8, false, false},
        // A fencer in a blue coat, fair hair.
        {0xEBBE96, 0xE6CF72, 0xDCE8F2, 0x2A66B3, 0x5A3E2A, 0x2E2620, 0xB6BEC8, 0x3FA865, 0x2A7A4A, false, false},
        // A green-skinned brute in leather, bone horns, yellow eyes.
        {0x6E9E42, 0x2E2214, 0x7A5532, 0x5A3E22, 0x63452A, 0x3A2A18, 0x8C8470, 0xD8CCAA, 0xFFD21E, true, false},
        // A lean violet caster in a teal robe, gold crest, red eyes, a glowing orb.
        {0x7A4E9E, 0x24123A, 0x1E7C7A, 0x145654, 0x1A6462, 0x2A1838, 0x9FE8FF, 0xE6B422, 0xFF3A2A, true, true},
        // The deep's warden: slate-grey hide like the quarry's rock, a strap
        // of black iron, pale crystal horns and glowing cyan eyes.
        {0x5E6670, 0x1C2026, 0x2A2E36, 0x30343C, 0x3A404A, 0x24282E, 0x8FA0B0, 0x8FF0FF, 0x40F0FF, true, false}};
    if (e >= DEMO_LOOK_FIGHTER_FIRST && e < DEMO_LOOK_FIGHTER_FIRST + DEMO_FIGHTER_KEYS) {
        static const std::array<Look, DEMO_FIGHTER_KEYS> kFighters = [] {
            std::array<Look, DEMO_FIGHTER_KEYS> out{};
            for (s32 k = 0; k < DEMO_FIGHTER_KEYS; ++k) {
                out[size_t(k)] = FighterLook(k);
            }
            return out;
        }();
        return kFighters[size_t(e - DEMO_LOOK_FIGHTER_FIRST)];
    }
    return kLooks[e];
}

u32 Scaled(u32 uRgb, f32 f)
{
    u32 out = 0;
    for (s32 k = 0; k < 3; ++k) {
        const f32 c = f32((uRgb >> (8 * k)) & 0xFF) * f;
        out |= u32(c > 255.0f ? 255.0f : c) << (8 * k);
    }
    return out;
}

class CPainter {
public:
    CPainter() : m_pic(kTextureSize, kTextureSize) {}
    void Fill(const Cell& c, u32 uRgb) { Rect(f32(c.x0), f32(c.y0), f32(c.x1), f32(c.y1), uRgb); }
    void Rect(f32 x0, f32 y0, f32 x1, f32 y1, u32 uRgb)
    {
        m_pic.Fill(s32(x0 * kScale), s32(y0 * kScale), s32(x1 * kScale), s32(y1 * kScale), uRgb);
    }
    void Disc(f32 cx, f32 cy, f32 rx, f32 ry, u32 uRgb)
    {
        m_pic.Disc(cx * kScale, cy * kScale, rx * kScale, ry * kScale, uRgb);
    }
    void Shade(const Cell& c, f32 fTop, f32 fBottom)
    {
        m_pic.Shade(c.x0 * kScale, c.y0 * kScale, c.x1 * kScale, c.y1 * kScale, fTop, fBottom);
    }
    // Block-compressed: an eighth of the room an uncompressed picture takes in the packs.
    std::vector<u8> Dds() const { return WriteDds(plat::FMT_DXT1, u32(kTextureSize), u32(kTextureSize), {m_pic.Dxt1()}); }

private:
    DemoPicture m_pic;
};

// The face on the head cell: u runs once around the head with the front at
// a quarter (x 16), v from the crown (y 64) to the chin (y 128).
void PaintFace(CPainter* p, const Look& look)
{
    const f32 fx = 16.0f;
    p->Fill(C_HEAD, look.uSkin);
    if (look.bBeast) {
        // A heavy brow, glowing slit eyes, a wide mouth with fangs.
        p->Rect(0, 64, 64, 84, Scaled(look.uSkin, 0.7f));
        p->Rect(fx - 9, 89, fx + 9, 92, Scaled(look.uSkin, 0.45f));
        for (f32 s : {-1.0f, 1.0f}) {
            p->Disc(fx + s * 4.5f, 94.5f, 3.0f, 2.0f, 0x1A1408);
            p->Disc(fx + s * 4.5f, 94.5f, 2.2f, 1.3f, look.uEyes);
            p->Disc(fx + s * 4.5f, 94.5f, 0.5f, 1.2f, 0x201000);
        }
        p->Rect(fx - 7, 106, fx + 7, 109, 0x3A1010);
        for (f32 s : {-1.0f, 1.0f}) {
            p->Rect(fx + s * 4.0f - 0.8f, 104, fx + s * 4.0f + 0.8f, 108, 0xF4F0E0);
        }
        p->Shade(C_HEAD, 0.85f, 1.0f);
        return;
    }
    // Hair over the crown and down the back, a fringe, side locks.
    p->Rect(0, 64, 64, 86, look.uHair);
    p->Rect(26, 64, 64, 116, look.uHair);
    p->Rect(0, 64, 4, 110, look.uHair);
    for (f32 x : {fx - 8.0f, fx - 3.0f, fx + 2.0f, fx + 7.0f}) {
        p->Disc(x + 1.0f, 86.0f, 3.2f, 3.0f, look.uHair);
    }
    p->Rect(fx - 12, 84, fx - 9, 100, look.uHair);
    p->Rect(fx + 9, 84, fx + 12, 100, look.uHair);
    p->Rect(0, 64, 64, 70, Scaled(look.uHair, 1.25f));
    for (f32 s : {-1.0f, 1.0f}) {
        const f32 x = fx + s * 4.5f;
        p->Rect(x - 2.4f, 91.0f, x + 2.4f, 92.2f, Scaled(look.uHair, 0.6f));  // brow
        p->Disc(x, 96.0f, 2.3f, 2.8f, 0xFFFFFF);                             // white
        p->Disc(x, 96.4f, 1.5f, 2.2f, look.uEyes);                           // iris
        p->Disc(x, 96.6f, 0.7f, 1.0f, 0x101018);                             // pupil
        p->Rect(x - 2.4f, 93.0f, x + 2.4f, 93.8f, 0x281810);                 // lashes
        p->Disc(fx + s * 7.0f, 101.0f, 1.8f, 1.0f, Scaled(0xF09A9A, 1.0f));  // cheek
    }
    p->Rect(fx - 2.6f, 105.4f, fx + 2.6f, 106.6f, 0xA8424A);  // mouth
    p->Rect(fx - 0.5f, 99.5f, fx + 0.5f, 101.5f, Scaled(look.uSkin, 0.85f));
}

// The torso cell: u runs around the chest with the front near 0.71 (x 109),
// v from the neck down to the waist.
void PaintTorso(CPainter* p, const Look& look)
{
    const f32 fx = 109.0f;
    if (look.bBeast && look.bMarked) {
        // The robe's front: a gold seam down the middle, chevrons of the
        // skin's colour across the chest, a dark sash.
        p->Fill(C_TORSO, look.uShirt);
        p->Rect(fx - 1.5f, 64, fx + 1.5f, 128, look.uAccent);
        for (s32 i = 0; i < 4; ++i) {
            const f32 y = 70.0f + f32(i) * 7.0f;
            for (s32 k = 0; k < 10; ++k) {
                p->Rect(fx - 14 + f32(k), y + f32(k) * 0.6f, fx - 12 + f32(k), y + 2 + f32(k) * 0.6f, look.uSkin);
                p->Rect(fx + 12 - f32(k), y + f32(k) * 0.6f, fx + 14 - f32(k), y + 2 + f32(k) * 0.6f, look.uSkin);
            }
        }
        p->Rect(64, 108, 128, 114, look.uHair);
        p->Shade(C_TORSO, 1.1f, 0.75f);
        return;
    }
    if (look.bBeast) {
        p->Fill(C_TORSO, look.uSkin);
        // A leather strap across the chest and a belly line.
        for (s32 i = 0; i < 40; ++i) {
            p->Rect(fx - 20 + f32(i), 70 + f32(i) * 1.1f, fx - 14 + f32(i), 74 + f32(i) * 1.1f, look.uShirt);
        }
        p->Rect(fx - 0.5f, 100, fx + 0.5f, 118, Scaled(look.uSkin, 0.7f));
        p->Rect(64, 120, 128, 128, look.uTrousers);
        p->Shade(C_TORSO, 1.0f, 0.8f);
        return;
    }
    p->Fill(C_TORSO, look.uShirt);
    // Collar opening, buttons, the belt.
    for (s32 i = 0; i < 8; ++i) {
        p->Rect(fx - 4.0f + f32(i) * 0.5f, 64 + f32(i), fx + 4.0f - f32(i) * 0.5f, 65 + f32(i), look.uSkin);
    }
    for (f32 y : {78.0f, 90.0f, 102.0f, 114.0f}) {
        p->Disc(fx, y, 1.1f, 1.1f, look.uAccent);
    }
    p->Rect(64, 121, 128, 128, Scaled(look.uBoots, 0.9f));
    p->Rect(fx - 2.5f, 121, fx + 2.5f, 128, look.uAccent);
    p->Shade(C_TORSO, 1.0f, 0.85f);
}

std::vector<u8> PaintLook(DemoLookId eLook)
{
    const Look& look = LookOf(eLook);
    CPainter p;
    p.Fill(C_SKIN, look.uSkin);
    p.Fill(C_SHIRT, look.uShirt);
    p.Shade(C_SHIRT, 1.0f, 0.85f);
    p.Fill(C_TROUSERS, look.uTrousers);
    p.Shade(C_TROUSERS, 1.0f, 0.8f);
    p.Fill(C_BOOTS, look.uBoots);
    p.Rect(96, 0, 128, 4, Scaled(look.uBoots, 1.4f));  // boot cuffs
    // The coat: its colour, gold trim at the hem and collar, open at the front.
    p.Fill(C_COAT, look.uCoat);
    p.Rect(0, 32, 32, 35, look.uAccent);
    p.Rect(0, 60, 32, 64, look.uAccent);
    p.Rect(21, 32, 24.5f, 64, Scaled(look.uShirt, 0.95f));
    p.Shade(C_COAT, 1.05f, 0.8f);
    p.Fill(C_METAL, look.uMetal);
    p.Shade(C_METAL, 1.25f, 0.6f);
    p.Fill(C_ACCENT, look.uAccent);
    p.Shade(C_ACCENT, 1.2f, 0.75f);
    p.Fill(C_HAIR, look.uHair);
    p.Shade(C_HAIR, 1.2f, 0.8f);
    PaintFace(&p, look);
    PaintTorso(&p, look);
    return p.Dds();
}

// ------------------------------------------------------------------ bodies --

// The party body: the body itself in group 0 (its pelvis first and its feet
// last, so that the group's range spans every vertex), the coat in group 1,
// the shoulder guards and belt in group 2.
std::vector<u8> PartyBody()
{
    CDemoMeshBuilder b(BodyNodes());
    b.Prism(J_HIPS, 0, {0, 79, 0}, {0, 101, 0}, 14.0f, 15.0f, 10, Uv(C_TROUSERS), 0.7f);
    // The coat: over the chest and a short tail from the waist.
    b.Prism(J_CHEST, 1, {0, 101, 0}, {0, 142, 0}, 15.6f, 18.6f, 12, Uv(C_COAT), 0.64f);
    b.Prism(J_HIPS, 1, {0, 72, 0}, {0, 101, 0}, 18.5f, 15.8f, 12, Uv(C_COAT), 0.78f);
    for (f32 s : {1.0f, -1.0f}) {
        b.Ellipsoid(s > 0 ? J_ARM_L : J_ARM_R, 2, {s * 21.0f, 141.0f, 0.0f}, {8.5f, 5.5f, 8.5f}, 6, 10, Uv(C_METAL));
    }
    b.Prism(J_HIPS, 2, {0, 95, 0}, {0, 100, 0}, 16.2f, 16.2f, 12, Uv(C_ACCENT), 0.76f);
    // The body.
    b.Prism(J_CHEST, 0, {0, 99, 0}, {0, 141, 0}, 14.0f, 17.0f, 12, Uv(C_TORSO), 0.6f);
    b.Prism(J_CHEST, 0, {0, 138, 0}, {0, 151, 0}, 5.0f, 4.6f, 8, Uv(C_SKIN));
    for (f32 s : {1.0f, -1.0f}) {
        const bool bLeft = s > 0;
        b.Prism(bLeft ? J_ARM_L : J_ARM_R, 0, {s * 20.0f, 142, 0}, {s * 21.0f, 111, 0}, 5.4f, 4.5f, 8, Uv(C_SHIRT));
        b.Prism(bLeft ? J_FORE_L : J_FORE_R, 0, {s * 21.0f, 113, 0}, {s * 22.0f, 88, 0}, 4.4f, 3.5f, 8, Uv(C_SKIN));
        b.Ellipsoid(bLeft ? J_FORE_L : J_FORE_R, 0, {s * 22.0f, 84.0f, 1.0f}, {3.8f, 5.2f, 3.4f}, 5, 8, Uv(C_BOOTS));
        b.Prism(bLeft ? J_LEG_L : J_LEG_R, 0, {s * 9.0f, 91, 0}, {s * 9.0f, 46, 0}, 8.0f, 6.2f, 10, Uv(C_TROUSERS));
        b.Prism(bLeft ? J_SHIN_L : J_SHIN_R, 0, {s * 9.0f, 48, 0}, {s * 9.0f, 20, 0}, 6.0f, 5.2f, 10,
                Uv(C_TROUSERS));
        b.Prism(bLeft ? J_SHIN_L : J_SHIN_R, 0, {s * 9.0f, 1, 0}, {s * 9.0f, 24, 0}, 5.6f, 6.2f, 10, Uv(C_BOOTS));
        b.Ellipsoid(bLeft ? J_SHIN_L : J_SHIN_R, 0, {s * 9.0f, 4.5f, 5.0f}, {5.6f, 4.5f, 10.0f}, 5, 8, Uv(C_BOOTS));
    }
    return b.Build(3);
}

// The enemy: a hunched brute with long arms, short legs, its head (with
// horns and ears) on its own body, one group; drawn at kDemoBruteFigureScale
// (the solids below are at the party's size).
std::vector<u8> EnemyBody()
{
    CDemoMeshBuilder b(BodyNodes(), kDemoBruteFigureScale);
    b.Prism(J_HIPS, 0, {0, 76, 0}, {0, 102, 0}, 16.0f, 17.0f, 10, Uv(C_TROUSERS), 0.8f);
    b.Prism(J_CHEST, 0, {0, 98, 2}, {0, 142, 4}, 17.0f, 22.0f, 12, Uv(C_TORSO), 0.78f);
    b.Prism(J_CHEST, 0, {0, 136, 3}, {0, 152, 5}, 8.0f, 7.0f, 8, Uv(C_SKIN));
    b.Ellipsoid(J_HEAD, 0, {0.0f, 160.0f, 6.0f}, {13.0f, 12.5f, 13.0f}, 10, 16, Uv(C_HEAD));
    for (f32 s : {1.0f, -1.0f}) {
        const bool bLeft = s > 0;
        // Horns and pointed ears.
        b.Prism(J_HEAD, 0, {s * 7.0f, 168.0f, 4.0f}, {s * 16.0f, 184.0f, -3.0f}, 3.6f, 0.6f, 6, Uv(C_ACCENT));
        b.Prism(J_HEAD, 0, {s * 12.0f, 160.0f, 4.0f}, {s * 20.0f, 164.0f, 1.0f}, 2.6f, 0.5f, 5, Uv(C_SKIN));
        b.Ellipsoid(bLeft ? J_ARM_L : J_ARM_R, 0, {s * 22.0f, 141.0f, 2.0f}, {9.0f, 7.0f, 9.0f}, 6, 10,
                    Uv(C_SKIN));
        b.Prism(bLeft ? J_ARM_L : J_ARM_R, 0, {s * 22.0f, 142, 2}, {s * 23.0f, 110, 2}, 7.5f, 6.0f, 8, Uv(C_SKIN));
        b.Prism(bLeft ? J_FORE_L : J_FORE_R, 0, {s * 23.0f, 113, 2}, {s * 24.0f, 84, 4}, 6.5f, 5.2f, 8, Uv(C_SHIRT));
        b.Ellipsoid(bLeft ? J_FORE_L : J_FORE_R, 0, {s * 24.0f, 78.0f, 5.0f}, {6.0f, 7.0f, 5.5f}, 5, 8, Uv(C_SKIN));
        b.Prism(bLeft ? J_LEG_L : J_LEG_R, 0, {s * 10.0f, 90, 0}, {s * 11.0f, 46, 0}, 9.5f, 7.5f, 10, Uv(C_SKIN));
        b.Prism(bLeft ? J_SHIN_L : J_SHIN_R, 0, {s * 11.0f, 48, 0}, {s * 11.0f, 6, 0}, 7.5f, 6.0f, 10,
                Uv(C_BOOTS));
        b.Ellipsoid(bLeft ? J_SHIN_L : J_SHIN_R, 0, {s * 11.0f, 4.0f, 5.0f}, {6.5f, 4.5f, 11.0f}, 5, 8, Uv(C_SKIN));
    }
    return b.Build(1);
}

// The second enemy: a lean caster, tall and narrow, in a robe that falls
// from the hips to the shins, a big round head with a crest and one horn,
// thin long arms and a glowing orb in its right hand; one group; drawn at
// kDemoCasterFigureScale.
std::vector<u8> CasterBody()
{
    CDemoMeshBuilder b(BodyNodes(), kDemoCasterFigureScale);
    // The robe's skirt hangs from the hips (it sways with them, not the legs).
    b.Prism(J_HIPS, 0, {0, 100, 0}, {0, 22, 0}, 13.0f, 24.0f, 14, Uv(C_COAT), 0.9f);
    b.Prism(J_CHEST, 0, {0, 98, 0}, {0, 146, 1}, 12.0f, 15.0f, 12, Uv(C_TORSO), 0.72f);
    b.Prism(J_CHEST, 0, {0, 144, 1}, {0, 158, 2}, 4.5f, 4.0f, 8, Uv(C_SKIN));
    b.Ellipsoid(J_HEAD, 0, {0.0f, 170.0f, 3.0f}, {15.0f, 15.5f, 14.0f}, 10, 16, Uv(C_HEAD));
    // The crest over the crown and the single horn above the brow.
    b.Prism(J_HEAD, 0, {0.0f, 182.0f, -10.0f}, {0.0f, 190.0f, 8.0f}, 3.0f, 1.5f, 6, Uv(C_ACCENT));
    b.Prism(J_HEAD, 0, {0.0f, 180.0f, 12.0f}, {0.0f, 204.0f, 20.0f}, 3.4f, 0.4f, 6, Uv(C_ACCENT));
    for (f32 s : {1.0f, -1.0f}) {
        const bool bLeft = s > 0;
        // Pointed shoulder pads, thin arms, long fingers in a mitten.
        b.Prism(bLeft ? J_ARM_L : J_ARM_R, 0, {s * 14.0f, 148.0f, 0.0f}, {s * 27.0f, 150.0f, 0.0f}, 6.0f, 1.0f,
                6, Uv(C_ACCENT));
        b.Prism(bLeft ? J_ARM_L : J_ARM_R, 0, {s * 20.0f, 144, 0}, {s * 22.0f, 108, 0}, 4.2f, 3.4f, 8, Uv(C_SHIRT));
        b.Prism(bLeft ? J_FORE_L : J_FORE_R, 0, {s * 22.0f, 110, 0}, {s * 23.0f, 80, 2}, 3.4f, 2.8f, 8, Uv(C_SKIN));
        b.Ellipsoid(bLeft ? J_FORE_L : J_FORE_R, 0, {s * 23.0f, 74.0f, 3.0f}, {3.2f, 6.5f, 3.0f}, 5, 8,
                    Uv(C_SKIN));
        b.Prism(bLeft ? J_LEG_L : J_LEG_R, 0, {s * 8.0f, 90, 0}, {s * 8.0f, 46, 0}, 6.0f, 5.0f, 10, Uv(C_SKIN));
        b.Prism(bLeft ? J_SHIN_L : J_SHIN_R, 0, {s * 8.0f, 48, 0}, {s * 8.0f, 4, 0}, 5.0f, 4.0f, 10,
                Uv(C_BOOTS));
        b.Ellipsoid(bLeft ? J_SHIN_L : J_SHIN_R, 0, {s * 8.0f, 3.0f, 6.0f}, {4.5f, 3.0f, 10.0f}, 5, 8,
                    Uv(C_BOOTS));
    }
    // The orb it throws its shots from.
    b.Ellipsoid(J_FORE_R, 0, {-23.0f, 64.0f, 8.0f}, {7.0f, 7.0f, 7.0f}, 8, 12, Uv(C_METAL));
    return b.Build(1);
}

// ----------------------------------------------------------------- motions --

// Rotations are in radians about the joint's own axes: a positive x turn
// swings a hanging limb forward (+z), a positive z turn swings a left limb
// out to the side.
constexpr f32 kFwd = -1.0f;

// Every action but walking and dashing lasts as long as standing: rows that
// play to their motion's end keep the timing of the fights (hit stun, attack
// recovery, the fall and death) whatever their motion shows.
constexpr s16 kActionFrames = DEMO_STAND_FRAMES;

using Keys = std::vector<MotionKeyDesc>;

// fBase + fAmp x sin(2 pi (f / n) + fPhase) on every frame of a loop.
Keys Wave(s16 nFrames, f32 fBase, f32 fAmp, f32 fPhase = 0.0f, f32 fCycles = 1.0f)
{
    Keys keys;
    for (s16 f = 0; f <= nFrames; ++f) {
        keys.push_back({u16(f), fBase + fAmp * std::sin(2.0f * kCharaModelDemoWriterPi * fCycles * f32(f) / f32(nFrames) + fPhase)});
    }
    return keys;
}

// Straight lines between the given (frame, value) points.
Keys Path(std::initializer_list<std::pair<s32, f32>> points)
{
    Keys keys;
    for (const auto& p : points) {
        keys.push_back({u16(p.first), p.second});
    }
    return keys;
}

enum Channel : size_t { TX = 0, TY = 1, TZ = 2, RX = 3, RY = 4, RZ = 5 };

struct MotionBuild {
    MotionBodyDesc body;
    explicit MotionBuild(s16 nFrames)
    {
        body.iFrameCount = nFrames;
        for (const DemoNode& n : BodyNodes()) {
            MotionJointDesc j;
            j.uKey = CalcNameHash(n.pszName);
            body.joints.push_back(j);
        }
    }
    void Set(s32 iJoint, Channel c, Keys keys) { body.joints[size_t(iJoint)].lists[c] = std::move(keys); }
    // A left joint and its right partner (the next joint) with their own keys.
    void Pair(s32 iLeft, Channel c, const Keys& left, const Keys& right)
    {
        Set(iLeft, c, left);
        Set(iLeft + 1, c, right);
    }
};

Keys Negated(Keys k)
{
    for (MotionKeyDesc& d : k) {
        d.fValue = -d.fValue;
    }
    return k;
}

MotionBodyDesc StandMotion()
{
    const s16 n = DEMO_STAND_FRAMES;
    MotionBuild m(n);
    m.Set(J_HIPS, TY, Wave(n, 0.0f, 1.2f));
    m.Set(J_CHEST, RX, Wave(n, 0.0f, kFwd * 0.03f));
    m.Set(J_HEAD, RY, Wave(n, 0.0f, 0.08f, 0.0f, 1.0f));
    m.Pair(J_ARM_L, RZ, Wave(n, 0.16f, 0.03f), Negated(Wave(n, 0.16f, 0.03f)));
    m.Pair(J_FORE_L, RX, Wave(n, kFwd * 0.25f, 0.0f), Wave(n, kFwd * 0.25f, 0.0f));
    m.Pair(J_LEG_L, RZ, Wave(n, 0.05f, 0.0f), Negated(Wave(n, 0.05f, 0.0f)));
    return m.body;
}

// Walking and dashing: legs swing in turn, knees bend on the back swing,
// arms swing against the legs.
MotionBodyDesc StrideMotion(s16 n, f32 fLeg, f32 fKnee, f32 fArm, f32 fElbow, f32 fLean, f32 fBob)
{
    MotionBuild m(n);
    m.Set(J_HIPS, TY, Wave(n, -fBob, fBob, kCharaModelDemoWriterPi * 0.5f, 2.0f));
    m.Set(J_HIPS, RY, Wave(n, 0.0f, 0.12f));
    m.Set(J_CHEST, RY, Wave(n, 0.0f, -0.2f));
    m.Set(J_CHEST, RX, Wave(n, kFwd * fLean, 0.0f));
    m.Pair(J_LEG_L, RX, Wave(n, 0.0f, kFwd * fLeg), Wave(n, 0.0f, kFwd * fLeg, kCharaModelDemoWriterPi));
    m.Pair(J_SHIN_L, RX, Wave(n, -kFwd * fKnee, -kFwd * fKnee, -kCharaModelDemoWriterPi * 0.5f),
           Wave(n, -kFwd * fKnee, -kFwd * fKnee, kCharaModelDemoWriterPi * 0.5f));
    m.Pair(J_ARM_L, RX, Wave(n, 0.0f, kFwd * fArm, kCharaModelDemoWriterPi), Wave(n, 0.0f, kFwd * fArm));
    m.Pair(J_ARM_L, RZ, Wave(n, 0.14f, 0.0f), Wave(n, -0.14f, 0.0f));
    m.Pair(J_FORE_L, RX, Wave(n, kFwd * fElbow, 0.0f), Wave(n, kFwd * fElbow, 0.0f));
    return m.body;
}

// A downward cut: the sword arm rises, falls through the blow, recovers.
MotionBodyDesc CutMotion()
{
    MotionBuild m(kActionFrames);
    m.Set(J_ARM_R, RX, Path({{0, 0.0f}, {4, kFwd * 2.7f}, {9, kFwd * 0.5f}, {14, kFwd * 0.6f}, {22, 0.0f}}));
    m.Set(J_ARM_R, RZ, Path({{0, -0.15f}, {4, -0.35f}, {9, -0.1f}, {22, -0.15f}}));
    m.Set(J_FORE_R, RX, Path({{0, kFwd * 0.2f}, {4, kFwd * 0.9f}, {9, kFwd * 0.1f}, {22, kFwd * 0.2f}}));
    m.Set(J_ARM_L, RX, Path({{0, 0.0f}, {4, kFwd * 0.8f}, {9, -kFwd * 0.4f}, {22, 0.0f}}));
    m.Set(J_ARM_L, RZ, Path({{0, 0.16f}, {9, 0.4f}, {22, 0.16f}}));
    m.Set(J_CHEST, RY, Path({{0, 0.0f}, {4, 0.35f}, {9, -0.35f}, {22, 0.0f}}));
    m.Set(J_CHEST, RX, Path({{0, 0.0f}, {4, -kFwd * 0.15f}, {9, kFwd * 0.3f}, {22, 0.0f}}));
    m.Set(J_LEG_L, RX, Path({{0, 0.0f}, {8, kFwd * 0.55f}, {16, kFwd * 0.4f}, {22, 0.0f}}));
    m.Set(J_SHIN_L, RX, Path({{0, 0.0f}, {8, -kFwd * 0.45f}, {22, 0.0f}}));
    m.Set(J_LEG_R, RX, Path({{0, 0.0f}, {8, -kFwd * 0.35f}, {22, 0.0f}}));
    m.Set(J_HIPS, TY, Path({{0, 0.0f}, {8, -7.0f}, {16, -6.0f}, {22, 0.0f}}));
    return m.body;
}

// A sweeping cut across the front: the body winds up and turns through.
MotionBodyDesc SweepMotion()
{
    MotionBuild m(kActionFrames);
    m.Set(J_ARM_R, RX, Path({{0, 0.0f}, {3, kFwd * 1.5f}, {10, kFwd * 1.4f}, {22, 0.0f}}));
    m.Set(J_ARM_R, RZ, Path({{0, -0.15f}, {3, -1.2f}, {9, 0.6f}, {14, 0.5f}, {22, -0.15f}}));
    m.Set(J_FORE_R, RX, Path({{0, kFwd * 0.2f}, {3, kFwd * 0.6f}, {9, 0.0f}, {22, kFwd * 0.2f}}));
    m.Set(J_CHEST, RY, Path({{0, 0.0f}, {3, -0.8f}, {9, 0.8f}, {14, 0.7f}, {22, 0.0f}}));
    m.Set(J_HIPS, RY, Path({{0, 0.0f}, {3, -0.3f}, {9, 0.3f}, {22, 0.0f}}));
    m.Set(J_ARM_L, RZ, Path({{0, 0.16f}, {3, 0.9f}, {9, 0.3f}, {22, 0.16f}}));
    m.Pair(J_LEG_L, RX, Path({{0, 0.0f}, {6, kFwd * 0.4f}, {22, 0.0f}}), Path({{0, 0.0f}, {6, -kFwd * 0.3f}, {22, 0.0f}}));
    m.Pair(J_SHIN_L, RX, Path({{0, 0.0f}, {6, -kFwd * 0.4f}, {22, 0.0f}}), Path({{0, 0.0f}, {6, -kFwd * 0.3f}, {22, 0.0f}}));
    m.Set(J_HIPS, TY, Path({{0, 0.0f}, {6, -8.0f}, {22, 0.0f}}));
    return m.body;
}

// A skill's rising cut: the body crouches with the blade low behind it,
// springs up as the arm sweeps from the hip over the head, and lands.
MotionBodyDesc RiseMotion()
{
    MotionBuild m(kActionFrames);
    m.Set(J_HIPS, TY, Path({{0, 0.0f}, {5, -11.0f}, {11, 26.0f}, {17, 4.0f}, {22, -4.0f}, {28, 0.0f}}));
    m.Set(J_ARM_R, RX, Path({{0, 0.0f}, {5, -kFwd * 0.7f}, {11, kFwd * 3.0f}, {17, kFwd * 2.6f}, {28, 0.0f}}));
    m.Set(J_ARM_R, RZ, Path({{0, -0.15f}, {5, -0.55f}, {11, -0.2f}, {28, -0.15f}}));
    m.Set(J_FORE_R, RX, Path({{0, kFwd * 0.2f}, {5, kFwd * 0.8f}, {11, 0.0f}, {28, kFwd * 0.2f}}));
    m.Set(J_ARM_L, RZ, Path({{0, 0.16f}, {5, 0.35f}, {11, 0.8f}, {28, 0.16f}}));
    m.Set(J_CHEST, RX, Path({{0, 0.0f}, {5, kFwd * 0.35f}, {11, -kFwd * 0.25f}, {28, 0.0f}}));
    m.Set(J_CHEST, RY, Path({{0, 0.0f}, {5, -0.4f}, {11, 0.3f}, {28, 0.0f}}));
    m.Pair(J_LEG_L, RX, Path({{0, 0.0f}, {5, kFwd * 0.7f}, {11, -kFwd * 0.1f}, {22, kFwd * 0.4f}, {28, 0.0f}}),
           Path({{0, 0.0f}, {5, kFwd * 0.4f}, {11, kFwd * 0.2f}, {22, kFwd * 0.2f}, {28, 0.0f}}));
    m.Pair(J_SHIN_L, RX, Path({{0, 0.0f}, {5, -kFwd * 1.0f}, {11, 0.0f}, {22, -kFwd * 0.6f}, {28, 0.0f}}),
           Path({{0, 0.0f}, {5, -kFwd * 0.8f}, {11, -kFwd * 0.3f}, {22, -kFwd * 0.4f}, {28, 0.0f}}));
    return m.body;
}

// Guarding: a low stance, both arms raised before the face.
MotionBodyDesc GuardMotion()
{
    const s16 n = kActionFrames;
    MotionBuild m(n);
    m.Pair(J_ARM_L, RX, Wave(n, kFwd * 1.35f, 0.04f), Wave(n, kFwd * 1.35f, 0.04f));
    m.Pair(J_ARM_L, RZ, Wave(n, -0.25f, 0.0f), Wave(n, 0.25f, 0.0f));
    m.Pair(J_FORE_L, RX, Wave(n, kFwd * 1.3f, 0.0f), Wave(n, kFwd * 1.3f, 0.0f));
    m.Set(J_CHEST, RX, Wave(n, kFwd * 0.2f, 0.0f));
    m.Pair(J_LEG_L, RX, Wave(n, kFwd * 0.35f, 0.0f), Wave(n, kFwd * 0.2f, 0.0f));
    m.Pair(J_SHIN_L, RX, Wave(n, -kFwd * 0.6f, 0.0f), Wave(n, -kFwd * 0.45f, 0.0f));
    m.Set(J_HIPS, TY, Wave(n, -9.0f, 0.8f));
    return m.body;
}

// Struck: thrown back at the chest, arms flung out, then upright again.
MotionBodyDesc HitMotion()
{
    MotionBuild m(kActionFrames);
    m.Set(J_CHEST, RX, Path({{0, 0.0f}, {3, -kFwd * 0.5f}, {20, 0.0f}}));
    m.Set(J_HEAD, RX, Path({{0, 0.0f}, {3, -kFwd * 0.35f}, {20, 0.0f}}));
    m.Pair(J_ARM_L, RZ, Path({{0, 0.16f}, {3, 0.8f}, {20, 0.16f}}), Path({{0, -0.16f}, {3, -0.8f}, {20, -0.16f}}));
    m.Set(J_HIPS, TZ, Path({{0, 0.0f}, {3, -6.0f}, {20, 0.0f}}));
    m.Pair(J_LEG_L, RX, Path({{0, 0.0f}, {3, kFwd * 0.3f}, {20, 0.0f}}), Path({{0, 0.0f}, {3, -kFwd * 0.2f}, {20, 0.0f}}));
    return m.body;
}

// Knocked down (or, slower, killed): the body topples back and lies on the
// ground with its limbs spread.
MotionBodyDesc DownMotion(s16 n, s32 iLand)
{
    MotionBuild m(n);
    m.Set(J_HIPS, RX, Path({{0, 0.0f}, {iLand, -kFwd * 1.5f}, {n, -kFwd * 1.5f}}));
    m.Set(J_HIPS, TY, Path({{0, 0.0f}, {iLand / 2, -20.0f}, {iLand, -80.0f}, {n, -80.0f}}));
    m.Set(J_HIPS, TZ, Path({{0, 0.0f}, {iLand, -20.0f}, {n, -20.0f}}));
    m.Set(J_HEAD, RX, Path({{0, 0.0f}, {iLand, kFwd * 0.3f}, {iLand + 4, -kFwd * 0.2f}, {n, -kFwd * 0.2f}}));
    m.Pair(J_ARM_L, RZ, Path({{0, 0.16f}, {iLand, 1.1f}, {n, 1.2f}}), Path({{0, -0.16f}, {iLand, -1.1f}, {n, -1.2f}}));
    m.Pair(J_LEG_L, RX, Path({{0, 0.0f}, {iLand, kFwd * 0.6f}, {n, kFwd * 0.2f}}),
           Path({{0, 0.0f}, {iLand, kFwd * 0.3f}, {n, kFwd * 0.1f}}));
    m.Pair(J_SHIN_L, RX, Path({{0, 0.0f}, {iLand, -kFwd * 0.7f}, {n, -kFwd * 0.2f}}),
           Path({{0, 0.0f}, {iLand, -kFwd * 0.3f}, {n, -kFwd * 0.1f}}));
    return m.body;
}

// Victory: the sword arm thrust up, the other on the hip, a little bounce.
MotionBodyDesc WinMotion()
{
    const s16 n = kActionFrames;
    MotionBuild m(n);
    m.Set(J_ARM_R, RX, Wave(n, kFwd * 2.8f, 0.1f, 0.0f, 2.0f));
    m.Set(J_ARM_R, RZ, Wave(n, -0.25f, 0.0f));
    m.Set(J_FORE_R, RX, Wave(n, kFwd * 0.2f, 0.0f));
    m.Set(J_ARM_L, RZ, Wave(n, 0.55f, 0.0f));
    m.Set(J_FORE_L, RX, Wave(n, kFwd * 1.7f, 0.0f));
    m.Set(J_HEAD, RX, Wave(n, -kFwd * 0.2f, 0.0f));
    m.Set(J_HIPS, TY, Wave(n, 2.0f, 2.0f, 0.0f, 2.0f));
    m.Pair(J_LEG_L, RZ, Wave(n, 0.12f, 0.0f), Wave(n, -0.12f, 0.0f));
    return m.body;
}

// The partner's victory in a pair's clear scene: both are put on the same
// spot, so the partner's figure stands a pace to the leader's right
// (the figure's -x) throughout.
constexpr f32 kClearPartnerSide = -110.0f;

MotionBodyDesc WinBesideMotion()
{
    MotionBodyDesc b = WinMotion();
    MotionJointDesc& root = b.joints[size_t(J_ROOT)];
    root.lists[TX] = Wave(kActionFrames, kClearPartnerSide, 0.0f);
    return b;
}

// In the air: knees drawn up, arms out for balance.
MotionBodyDesc JumpMotion()
{
    const s16 n = kActionFrames;
    MotionBuild m(n);
    m.Pair(J_LEG_L, RX, Wave(n, kFwd * 0.9f, 0.05f), Wave(n, kFwd * 0.5f, 0.05f));
    m.Pair(J_SHIN_L, RX, Wave(n, -kFwd * 1.3f, 0.0f), Wave(n, -kFwd * 0.9f, 0.0f));
    m.Pair(J_ARM_L, RZ, Wave(n, 0.9f, 0.05f), Wave(n, -0.9f, 0.05f));
    return m.body;
}

// Body-list slots of the action rows.
enum BodySlot : s32 {
    M_STAND, M_WALK, M_DASH, M_CUT, M_SWEEP, M_GUARD, M_HIT, M_FALL, M_DIE, M_WIN, M_JUMP, M_WIN_BESIDE, M_RISE
};

// The rows the clear scenes play: the leader's victory (action 9, 2) and,
// in a pair's, the partner's (action 9, 3).
constexpr s32 kClearLeaderRow = 35;
constexpr s32 kClearPartnerRow = 36;

s32 BodySlotOfRow(s32 i)
{
    if (i >= 3 && i <= 6) return M_WALK;
    if (i >= 7 && i <= 9) return M_DASH;
    if (i >= 10 && i <= 17) return M_JUMP;
    if (i == DEMO_SKILL_ACTION_ROW) return M_RISE;
    if (i >= 20 && i <= 32) return (i % 2) == 0 ? M_CUT : M_SWEEP;
    if (i == kClearLeaderRow) return M_WIN;
    if (i == kClearPartnerRow) return M_WIN_BESIDE;
    if (i >= 33 && i <= 38) return M_GUARD;
    if (i >= 47 && i <= 52) return M_FALL;
    if (i >= 39 && i <= 79) return M_HIT;
    if (i == 80 || i == 81) return M_DIE;
    if (i >= 116) return M_WIN;
    return M_STAND;
}

u32 FloatWord(f32 f)
{
    u32 u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

}  // namespace

DemoLookId DemoLookOfKey(s32 iKeyIndex)
{
    const s32 iChara = iKeyIndex % 10;
    if (iKeyIndex < 0 || iKeyIndex >= DEMO_FIGHTER_KEYS) {
        return DEMO_LOOK_N01;
    }
    if (iChara == 0 || iChara == 1) {
        return iChara == 0 ? DEMO_LOOK_N00 : DEMO_LOOK_N01;
    }
    return static_cast<DemoLookId>(DEMO_LOOK_FIGHTER_FIRST + iKeyIndex);
}

std::vector<u8> WriteDemoCharaBody(DemoLookId eLook)
{
    if (!LookOf(eLook).bBeast) {
        return PartyBody();
    }
    return LookOf(eLook).bMarked ? CasterBody() : EnemyBody();
}

// The head, drawn at the body's "head" node: the face's ellipsoid, ears, a
// nose and a tail of hair behind.
std::vector<u8> WriteDemoCharaHead(DemoLookId eLook)
{
    (void)eLook;  // every look shares the head's shape; the texture differs
    CDemoMeshBuilder b({{"root", -1, {0, 0, 0}}, {"face", 0, {0, 14, 0}}});
    b.Ellipsoid(0, 0, {0.0f, 13.0f, 1.0f}, {10.5f, 12.5f, 11.0f}, 10, 16, Uv(C_HEAD));
    b.Ellipsoid(0, 0, {0.0f, 11.0f, 11.6f}, {1.3f, 2.2f, 1.4f}, 3, 4, Uv(C_SKIN));
    for (f32 s : {1.0f, -1.0f}) {
        b.Ellipsoid(0, 0, {s * 10.4f, 12.0f, 0.5f}, {1.8f, 3.2f, 2.0f}, 3, 6, Uv(C_SKIN));
    }
    b.Prism(0, 0, {0.0f, 17.0f, -9.0f}, {0.0f, -8.0f, -15.0f}, 4.5f, 1.2f, 6, Uv(C_HAIR));
    return b.Build(1);
}

namespace {

// A bladed weapon along +y: a round pommel, the grip up to y0, a cross
// guard of half width fGuard, a flat blade from y0 to y1 narrowing from rb0
// to rb1, and its point to y2.
struct BladeShape {
    f32 fPommel;  // its radius, and its centre below the grip
    f32 fPommelY;
    s32 nPommelRings;
    f32 fGrip;  // grip radius
    f32 y0, y1, y2;
    f32 fGuard, fGuardRadius;
    f32 rb0, rb1;
};

void Blade(CDemoMeshBuilder* b, const BladeShape& k)
{
    b->Ellipsoid(0, 0, {0.0f, k.fPommelY, 0.0f}, {k.fPommel, k.fPommel, k.fPommel}, k.nPommelRings, 6, Uv(C_ACCENT));
    b->Prism(0, 0, {0, -1, 0}, {0, k.y0 - 1.0f, 0}, k.fGrip, k.fGrip, 6, Uv(C_BOOTS));
    b->Prism(0, 0, {-k.fGuard, k.y0, 0}, {k.fGuard, k.y0, 0}, k.fGuardRadius, k.fGuardRadius, 6, Uv(C_ACCENT));
    b->Prism(0, 0, {0, k.y0, 0}, {0, k.y1, 0}, k.rb0, k.rb1, 4, Uv(C_METAL), 0.25f);
    b->Prism(0, 0, {0, k.y1, 0}, {0, k.y2, 0}, k.rb1, 0.2f, 4, Uv(C_METAL), 0.25f);
}

// The sword of the party's two: pommel, grip, cross guard, a long blade.
void Sword(CDemoMeshBuilder* b) { Blade(b, {2.6f, -2.0f, 4, 1.9f, 19, 82, 92, 9, 2.2f, 4.4f, 3.6f}); }

// The iron axe: a long wooden haft with a leather grip, a flat head that
// fans out to its edge on one side and a short spike behind.
void Axe(CDemoMeshBuilder* b)
{
    b->Ellipsoid(0, 0, {0.0f, -7.0f, 0.0f}, {2.4f, 2.0f, 2.4f}, 4, 6, Uv(C_BOOTS));
    b->Prism(0, 0, {0, -6, 0}, {0, 66, 0}, 1.9f, 1.6f, 6, Uv(C_TROUSERS));
    b->Prism(0, 0, {0, -2, 0}, {0, 14, 0}, 2.2f, 2.2f, 6, Uv(C_BOOTS));
    b->Prism(0, 0, {0, 50, 0}, {0, 64, 0}, 2.6f, 2.6f, 6, Uv(C_METAL));
    // The blade: thin across z, growing taller towards its edge.
    b->Prism(0, 0, {1.5f, 57, 0}, {17, 57, 0}, 1.3f, 2.6f, 4, Uv(C_METAL), 5.0f);
    b->Prism(0, 0, {-1.5f, 57, 0}, {-8, 57, 0}, 2.0f, 0.6f, 4, Uv(C_METAL), 1.6f);
}

// The moon spear: a long dark shaft, a gold collar, a narrow point and a
// crescent of two horns curving up on either side of it.
void MoonSpear(CDemoMeshBuilder* b)
{
    b->Prism(0, 0, {0, -42, 0}, {0, -38, 0}, 2.2f, 1.8f, 6, Uv(C_METAL));
    b->Prism(0, 0, {0, -40, 0}, {0, 110, 0}, 1.6f, 1.5f, 6, Uv(C_COAT));
    b->Prism(0, 0, {0, 106, 0}, {0, 113, 0}, 2.4f, 2.4f, 6, Uv(C_ACCENT));
    b->Prism(0, 0, {0, 113, 0}, {0, 136, 0}, 3.4f, 0.2f, 4, Uv(C_METAL), 0.3f);
    for (f32 s : {1.0f, -1.0f}) {
        b->Prism(0, 0, {0, 112, 0}, {s * 7.0f, 116, 0}, 2.2f, 1.8f, 4, Uv(C_METAL), 0.45f);
        b->Prism(0, 0, {s * 7.0f, 116, 0}, {s * 10.0f, 124, 0}, 1.8f, 1.1f, 4, Uv(C_METAL), 0.45f);
        b->Prism(0, 0, {s * 10.0f, 124, 0}, {s * 8.5f, 132, 0}, 1.1f, 0.2f, 4, Uv(C_METAL), 0.45f);
    }
}

// The war hammer: a stout handle bound in leather, a heavy six-sided head
// with a band round its middle and a spike on top.
void WarHammer(CDemoMeshBuilder* b)
{
    b->Ellipsoid(0, 0, {0.0f, -5.0f, 0.0f}, {2.8f, 2.2f, 2.8f}, 4, 8, Uv(C_METAL));
    b->Prism(0, 0, {0, -4, 0}, {0, 60, 0}, 2.2f, 2.0f, 8, Uv(C_TROUSERS));
    b->Prism(0, 0, {0, -2, 0}, {0, 16, 0}, 2.5f, 2.5f, 8, Uv(C_BOOTS));
    b->Prism(0, 0, {-14, 64, 0}, {14, 64, 0}, 7.0f, 7.0f, 6, Uv(C_METAL));
    b->Prism(0, 0, {-4, 64, 0}, {4, 64, 0}, 7.8f, 7.8f, 6, Uv(C_ACCENT));
    b->Prism(0, 0, {0, 70, 0}, {0, 82, 0}, 2.6f, 0.2f, 6, Uv(C_METAL));
}

// One of the twin daggers: a short grip, a small guard, a short leaf blade.
void Dagger(CDemoMeshBuilder* b) { Blade(b, {1.9f, -1.5f, 3, 1.6f, 11, 32, 40, 5, 1.4f, 3.2f, 2.4f}); }

// The oak staff: a long shaft held a third of the way up, bound in iron at
// its foot, its middle and below its head, the knotted head with a stone.
void OakStaff(CDemoMeshBuilder* b)
{
    b->Prism(0, 0, {0, -52, 0}, {0, 102, 0}, 2.4f, 2.0f, 8, Uv(C_TROUSERS));
    for (f32 y : {-48.0f, 24.0f, 96.0f}) {
        b->Prism(0, 0, {0, y - 2.5f, 0}, {0, y + 2.5f, 0}, 2.9f, 2.9f, 8, Uv(C_METAL));
    }
    b->Ellipsoid(0, 0, {0.0f, 106.0f, 0.0f}, {5.0f, 6.0f, 5.0f}, 6, 8, Uv(C_TROUSERS));
    b->Ellipsoid(0, 0, {0.0f, 110.0f, 4.0f}, {2.6f, 2.6f, 2.6f}, 4, 6, Uv(C_ACCENT));
}

// The sling: a wrist loop in the fist, two leather cords out to the
// pouch and a stone sitting in it.
void Sling(CDemoMeshBuilder* b)
{
    b->Ellipsoid(0, 0, {0.0f, 0.0f, 0.0f}, {2.6f, 1.6f, 2.6f}, 3, 8, Uv(C_BOOTS));
    for (f32 s : {1.0f, -1.0f}) {
        b->Prism(0, 0, {0, 1, 0}, {s * 3.5f, 30, 0}, 0.6f, 0.5f, 4, Uv(C_BOOTS));
    }
    b->Ellipsoid(0, 0, {0.0f, 33.0f, 0.0f}, {5.0f, 3.2f, 3.4f}, 4, 8, Uv(C_TROUSERS));
    b->Ellipsoid(0, 0, {0.0f, 34.0f, 2.2f}, {2.4f, 2.4f, 2.4f}, 4, 6, Uv(C_METAL));
}

// The great shield: a tall slab across the fist, facing out along +y, in
// the guard's colours with a stripe down its face, an iron rim, a boss and
// a grip behind.
void GreatShield(CDemoMeshBuilder* b)
{
    b->Prism(0, 0, {-4, 0, 0}, {4, 0, 0}, 1.6f, 1.6f, 6, Uv(C_BOOTS));
    b->Prism(0, 0, {0, 0, 0}, {0, 4, 0}, 1.2f, 1.2f, 4, Uv(C_BOOTS));
    b->Prism(0, 0, {0, 5, -28}, {0, 5, 30}, 17.0f, 15.0f, 4, Uv(C_COAT), 0.14f);
    b->Prism(0, 0, {0, 6.2f, -27}, {0, 6.2f, 29}, 4.0f, 4.0f, 4, Uv(C_ACCENT), 0.14f);
    for (f32 s : {1.0f, -1.0f}) {
        b->Prism(0, 0, {s * 11.8f, 5, -28}, {s * 10.6f, 5, 30}, 1.7f, 1.7f, 4, Uv(C_METAL));
    }
    b->Prism(0, 0, {-12.5f, 5, -28}, {12.5f, 5, -28}, 1.7f, 1.7f, 4, Uv(C_METAL));
    b->Prism(0, 0, {-11.3f, 5, 30}, {11.3f, 5, 30}, 1.7f, 1.7f, 4, Uv(C_METAL));
    b->Ellipsoid(0, 0, {0.0f, 7.5f, 1.0f}, {4.5f, 2.6f, 4.5f}, 4, 8, Uv(C_METAL));
}

// The short bow: held at its wrapped grip, two wooden limbs bending back
// towards the archer (-y) to tipped ends, and the string between the tips;
// tilted about the grip so that neither limb lies along the forearm.
void ShortBow(CDemoMeshBuilder* b)
{
    const f32 c = std::cos(0.6f);
    const f32 s = std::sin(0.6f);
    const auto R = [c, s](f32 y, f32 z) { return std::array<f32, 3>{0.0f, y * c - z * s, y * s + z * c}; };
    b->Prism(0, 0, R(0, -4), R(0, 4), 1.9f, 1.9f, 6, Uv(C_BOOTS));
    for (f32 k : {1.0f, -1.0f}) {
        b->Prism(0, 0, R(0, k * 3.5f), R(-2.0f, k * 14.0f), 1.6f, 1.3f, 6, Uv(C_TROUSERS));
        b->Prism(0, 0, R(-2.0f, k * 14.0f), R(-6.5f, k * 23.0f), 1.3f, 0.9f, 6, Uv(C_TROUSERS));
        const std::array<f32, 3> tip = R(-6.8f, k * 23.5f);
        b->Ellipsoid(0, 0, tip, {1.2f, 1.2f, 1.2f}, 3, 4, Uv(C_ACCENT));
    }
    b->Prism(0, 0, R(-7.0f, -23.0f), R(-7.0f, 23.0f), 0.35f, 0.35f, 4, Uv(C_SHIRT));
}

}  // namespace

std::vector<u8> WriteDemoCharaWeapon(s32 iChara)
{
    static void (*const kWeapons[10])(CDemoMeshBuilder*) = {Sword,   Sword,    Axe,  MoonSpear,   WarHammer,
                                                            Dagger,  OakStaff, Sling, GreatShield, ShortBow};
    CDemoMeshBuilder b({{"wroot", -1, {0, 0, 0}}});
    kWeapons[iChara >= 0 && iChara < 10 ? iChara : 0](&b);
    return b.Build(1);
}

bool DemoCharaHoldsTwoWeapons(s32 iChara) { return iChara == 5; }

// A small ring of gold with a stone.
std::vector<u8> WriteDemoCharaAccessory()
{
    CDemoMeshBuilder b({{"aroot", -1, {0, 0, 0}}});
    b.Ellipsoid(0, 0, {0.0f, 2.0f, 0.0f}, {6.0f, 2.0f, 6.0f}, 3, 8, Uv(C_ACCENT));
    b.Ellipsoid(0, 0, {0.0f, 4.0f, 5.0f}, {2.0f, 2.0f, 2.0f}, 3, 4, Uv(C_METAL));
    return b.Build(1);
}

std::vector<u8> WriteDemoCharaTextures(DemoLookId eLook, s32 nImages)
{
    const std::vector<u8> dds = PaintLook(eLook);
    return WriteTextureBundle(std::vector<std::vector<u8>>(size_t(nImages), dds));
}

const std::vector<const char*>& DemoBodyMotionNames()
{
    static const std::vector<const char*> names = {"stand", "walk", "dash",  "cut", "sweep", "guard",
                                                   "hit",   "fall", "die",   "win", "jump", "win_beside",
                                                   "rise"};
    return names;
}

std::vector<u8> WriteDemoBodyMotion(const char* pszName)
{
    const std::string s = pszName != nullptr ? pszName : "";
    MotionBodyDesc b;
    if (s == "walk") {
        b = StrideMotion(DEMO_WALK_FRAMES, 0.5f, 0.35f, 0.4f, 0.35f, 0.04f, 2.0f);
    } else if (s == "dash") {
        b = StrideMotion(DEMO_DASH_FRAMES, 0.95f, 0.7f, 0.85f, 1.3f, 0.3f, 4.0f);
    } else if (s == "cut") {
        b = CutMotion();
    } else if (s == "sweep") {
        b = SweepMotion();
    } else if (s == "guard") {
        b = GuardMotion();
    } else if (s == "hit") {
        b = HitMotion();
    } else if (s == "fall") {
        b = DownMotion(kActionFrames, 12);
    } else if (s == "die") {
        b = DownMotion(kActionFrames, 24);
    } else if (s == "win") {
        b = WinMotion();
    } else if (s == "jump") {
        b = JumpMotion();
    } else if (s == "win_beside") {
        b = WinBesideMotion();
    } else if (s == "rise") {
        b = RiseMotion();
    } else {
        b = StandMotion();
    }
    // Exported with the rig's bind table: every joint rests where its node
    // stands (offset 0), and the keys are the moves away from it.
    b.bBindPositions = true;
    return WriteKmoImage(b);
}

std::vector<u8> WriteDemoCostumeBreakCamera()
{
    return WriteSampledKcmImage(DEMO_COSBRK_CAM_FRAMES, 2, 25.0f, [](f32 t) {
        const f32 s = t * t * (3.0f - 2.0f * t);
        const f32 fAngle = (-25.0f + 40.0f * s) * kCharaModelDemoWriterPi / 180.0f;
        const f32 fRadius = 330.0f - 90.0f * s;
        return KcmPose{{fRadius * std::sin(fAngle), 140.0f - 15.0f * s, fRadius * std::cos(fAngle)},
                       {0.0f, 105.0f, 0.0f}};
    });
}

std::vector<u8> WriteDemoDeepBossSceneCamera()
{
    return WriteSampledKcmImage(DEMO_STAND_FRAMES, DEMO_STAND_FRAMES, 20.0f, [](f32) {
        return KcmPose{{-300.0f, 240.0f, 1350.0f}, {0.0f, 110.0f, 300.0f}};
    });
}

std::vector<u8> WriteDemoBossSceneCamera()
{
    return WriteSampledKcmImage(DEMO_STAND_FRAMES, DEMO_STAND_FRAMES, 25.0f, [](f32) {
        return KcmPose{{90.0f, 140.0f, 260.0f}, {0.0f, 80.0f, 0.0f}};
    });
}

ActionFileSpec DemoCharaActionSpec(s32 nModelEffect)
{
    ActionFileSpec spec;
    for (const char* psz : DemoBodyMotionNames()) {
        spec.motionLists[0].push_back(CalcNameHash(psz));
    }
    spec.rows.resize(ACTION_ROW_COUNT);
    for (s32 i = 0; i < ACTION_ROW_COUNT; ++i) {
        ActionRow& r = spec.rows[size_t(i)];
        r.anWord[0] = BodySlotOfRow(i);
        for (s32 g = 1; g < 8; ++g) {
            r.anWord[g] = -1;  // no hair, attachment or camera motions
        }
        r.anWord[8] = 0x7C;                       // attachments 2..6 shown
        r.anWord[9] = s32(FloatWord(0.0f));       // loop back to the start
        r.anWord[10] = s32(FloatWord(-1.0f));     // play to the motion's end
        r.anWord[11] = s32(FloatWord(1.0f));      // speed
        r.anWord[12] = s32(FloatWord(4.0f));      // cross-fade frames
    }
    // The attack rows 20 and 21 and the skills' row swing: a whoosh and a
    // fan of streaks in front of the character as the blow starts.
    spec.sound.cues = {DEMO_SWING_CUE};
    for (s32 i : {20, 21, DEMO_SKILL_ACTION_ROW}) {
        ActionEventSpec events;
        ActionSoundKey sound{};
        const s32 nCond = 0;
        const f32 fFrame = 1.0f;
        std::memcpy(sound.abHead, &nCond, 4);
        std::memcpy(sound.abHead + 4, &fFrame, 4);
        for (s32 n = 0; n < 4; ++n) {
            sound.anCue[n] = n == 0 ? 0 : -1;
            sound.anCueSet[n] = -1;
        }
        // The light swing's and the skill's whoosh once a swing; the heavy
        // blow's held until its sixth frame, where the blow lands.
        const MotionSoundKeyTail tail{0, i == 21 ? 6.0f : MOTION_END_ONCE};
        std::memcpy(sound.abMid, &tail, sizeof(tail));
        AppendRecord(&events.lists[MOTION_EVENT_SOUNDS], &sound, sizeof(sound));
        MotionAttachedKey swing{};
        swing.fStart = 1.0f;
        swing.fEnd = MOTION_END_ONCE;
        swing.nEffect = static_cast<s32>(DEMO_FX_SWING);
        swing.nSource = -1;
        swing.afOffset[1] = 90.0f;
        swing.afOffset[2] = 50.0f;
        swing.afScale[0] = swing.afScale[1] = swing.afScale[2] = 1.0f;
        AppendRecord(&events.lists[MOTION_EVENT_ATTACHED], &swing, sizeof(swing));
        // The battle call as the blow starts: voice key 0, the speaker's
        // attack line (its voice set's row 6, for the party and enemies).
        MotionVoiceKeyKey call{};
        call.fFrame = 1.0f;
        call.nPriority = 5;
        call.nKey = 0;
        AppendRecord(&events.lists[MOTION_EVENT_VOICE_KEYS], &call, sizeof(call));
        spec.events.push_back({i, events});
    }
    // The partner's victory stands its figure aside: from its first frame
    // the ground shadow follows the hips (flag 12) and stays shown.
    {
        ActionEventSpec events;
        MotionCancelKey k{};
        k.bKeep13 = 1;
        k.fStart = 0.5f;
        k.fEnd = MOTION_END_ONCE;
        k.bRaise12 = 1;
        AppendRecord(&events.lists[MOTION_EVENT_CANCELS], &k, sizeof(k));
        spec.events.push_back({kClearPartnerRow, events});
    }
    if (nModelEffect >= 0) {
        MotionAttachedKey k{};
        k.fStart = 0.0f;
        k.fEnd = MOTION_END_ONCE;
        k.nEffect = MOTION_MODEL_EFFECT_BASE + nModelEffect;
        k.nSource = -1;
        k.afScale[0] = k.afScale[1] = k.afScale[2] = 1.0f;
        for (s32 i = 3; i <= 9; ++i) {
            ActionEventSpec events;
            AppendRecord(&events.lists[MOTION_EVENT_ATTACHED], &k, sizeof(k));
            spec.events.push_back({i, events});
        }
    }
    return spec;
}
