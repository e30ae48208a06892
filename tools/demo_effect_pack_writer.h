// The demo set's common effect pack "act" ("effect/act.cat", listed in
// group "EFFECT" under tag "act" in Fnames/effect.fnm): effect 1, a burst
// of textured sprites under the root with a fixed seed, each falling from
// its place in the emit sphere under a gravity module (offset
// -DEMO_ACT_GRAVITY x t^2 on y, t its age in time units); effect 2, a burst
// of textured point sprites. Effect 3: a generator whose particles each
// carry a small sprite burst; effect 4: a sub-effect reference that plays
// effect 1's file ("BM_EFF_1") by name; effect 48, a burst of streaks: quads
// laid along their direction of motion, white heads fading to orange tails;
// effect 49, a ribbon trail (strip emitter) that leaves a band behind its
// emitter as the emitter moves, like a sword swing; effect 50, a burst of
// small tumbling rocks drawn as instances of the model "rock" (one mesh
// textured "spark"), stored in the pack as model data "BM_EFF_MODEL";
// effect 51, a burst of GPU particles (node type 5); effect 89, the guard
// spark a guarded hit plays (a short sprite burst). All use the texture
// "spark".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/demo_fight_ids.h"
#include "tools/effect_file_writer.h"

constexpr u32 DEMO_ACT_SPRITE_EFFECT = 1;
constexpr u32 DEMO_ACT_POINT_EFFECT = 2;
constexpr u32 DEMO_ACT_QUAD_EFFECT = 48;
constexpr u32 DEMO_ACT_MODEL_EFFECT = 50;
constexpr const char* DEMO_ACT_MODEL_NAME = "rock";
constexpr u32 DEMO_ACT_STRIP_EFFECT = 49;
constexpr u32 DEMO_ACT_GPU_EFFECT = 51;
constexpr u32 DEMO_ACT_GUARD_EFFECT = 89;
constexpr u32 DEMO_ACT_GPU_PARTICLES = 64;
constexpr u32 DEMO_ACT_BURST = 8;           // particles of each burst
constexpr u32 DEMO_ACT_SEED = 1234;
constexpr f32 DEMO_ACT_GRAVITY = 2.0f;      // strength of the sprites' gravity
constexpr u32 DEMO_ACT_GENERATOR_EFFECT = 3;
constexpr u32 DEMO_ACT_REFERENCE_EFFECT = 4;
constexpr u32 DEMO_ACT_CARRIERS = 4;        // generator particles, each with a burst
constexpr u32 DEMO_ACT_CARRIED_BURST = 3;   // sprites of each carried burst
constexpr const char* DEMO_ACT_SPRITE_FILE = "BM_EFF_1";

Bm3FileDesc DemoActSpriteEffect();
Bm3FileDesc DemoActPointEffect();
Bm3FileDesc DemoActGeneratorEffect();
Bm3FileDesc DemoActReferenceEffect();
Bm3FileDesc DemoActQuadEffect();
Bm3FileDesc DemoActModelEffect();
// The rock: four faces, one mesh whose first texture is "spark".
std::vector<u8> DemoActRockModel();
Bm3FileDesc DemoActStripEffect();
Bm3FileDesc DemoActGpuEffect();
// Sets the burst size and lifetime (frames) of a sprite or point burst of this set.
void SetDemoBurst(Bm3FileDesc* pDesc, u32 uCount, u32 uLifetime);
Bm3FileDesc DemoActGuardEffect();

// The effects the game plays in a fight, by the numbers it plays them
// under: hits (the attack rows' hit effects), an enemy's appearance and
// fall, the stage's start and clear (screen effects), guard break, stun,
// partner calls, item pick-ups and recovery. Textured with "spark", the
// ring sheet (4 x 4 cells of a widening ring, for texture animation) and
// the star, and the premultiplied forms (colour scaled by alpha) that the
// premultiplied blends draw with: the glow (the spark's), the glowing star
// and the scorch (the ring sheet's); sized for the game's world (or the
// 960 x 544 screen) by the file's base scale.
constexpr const char* DEMO_FX_RING_TEXTURE = "ring";
constexpr const char* DEMO_FX_STAR_TEXTURE = "star";
constexpr const char* DEMO_FX_GLOW_TEXTURE = "glow";
constexpr const char* DEMO_FX_GLOW_STAR_TEXTURE = "glowstar";
constexpr const char* DEMO_FX_SCORCH_TEXTURE = "scorch";
constexpr f32 DEMO_FX_WORLD_SCALE = 30.0f;
constexpr f32 DEMO_FX_SCREEN_SCALE = 60.0f;
struct DemoFxEffect {
    u32 uId;
    bool b2D;           // drawn in the screen pass
    u32 uInstances;
    Bm3FileDesc file;
};
std::vector<DemoFxEffect> DemoFightEffects();
std::vector<u8> DemoFxRingSheet(bool bPremultiplied = false);
std::vector<u8> DemoFxStarTexture(bool bPremultiplied = false);
// The pack's textures, by name: the spark, the ring sheet, the star and
// their premultiplied forms.
std::vector<std::pair<std::string, std::vector<u8>>> DemoFxTextures();
std::vector<u8> WriteDemoActPack();
bool WriteDemoActPackFile(const std::string& sFolder);
