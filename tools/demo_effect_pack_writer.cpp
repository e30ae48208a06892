#include "tools/demo_effect_pack_writer.h"

#include <filesystem>
#include <fstream>

#include "effect/emitter/bm3_model_particle_node.h"
#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/emitter/bm3_quad_corners.h"
#include "effect/emitter/bm3_quad_kind.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/emitter/bm3_strip_record.h"
#include "effect/emitter/bm3_strip_record.h"
#include "effect/stage/bm3_motion_module.h"
#include "tools/effect_model_writer.h"
#include "tools/effect_pack_writer.h"
#include "tools/image_writer.h"
#include "tools/model_effect_pack_writer.h"

namespace {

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
    n.SetU32(1692, 3);                              // depth compare: less or equal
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

}  // namespace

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
    n.SetU32(BM3_POINT_DEPTH_COMPARE, 3);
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
    n.SetU32(BM3_QUAD_DRAW_WORD1, 3);               // depth compare: less or equal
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
    n.SetU32(BM3_MODEL_DEPTH_COMPARE, 3);          // less or equal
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
    n.SetU32(BM3_STRIP_DEPTH_COMPARE, 3);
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
    pack.textureNames = {"spark"};
    // A soft white dot.
    std::vector<u8> pixels(8 * 8 * 4);
    for (u32 y = 0; y < 8; ++y) {
        for (u32 x = 0; x < 8; ++x) {
            const f32 dx = static_cast<f32>(x) - 3.5f, dy = static_cast<f32>(y) - 3.5f;
            const f32 f = 1.0f - (dx * dx + dy * dy) / 24.5f;
            u8* p = &pixels[(y * 8 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<u8>(f > 0.0f ? f * 255.0f : 0.0f);
        }
    }
    pack.textureImages = {WritePng(8, 8, 4, pixels)};
    return WriteEffectPack(pack);
}

bool WriteDemoActPackFile(const std::string& sFolder)
{
    return WriteBytes(std::filesystem::path(sFolder) / DEMO_ACT_PACK, WriteDemoActPack());
}
