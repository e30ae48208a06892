// What every GPU particle emitter (node type 5) shares: the particle vertex
// declaration, the five built-in programs, a 128 x 128 noise texture, a
// 1 x 1 white texture and the kit's random source, created once on first
// use over the renderer's device and released at runtime shutdown.
//
// Each particle owns one texel of two four-half-float state textures:
// state A = position and age (negative while waiting for its emission),
// state B = velocity and life length. The programs (shader model 3, written
// as assembly in shaders/ and assembled to token streams at build time):
//   Bm3GpuPointVS   one point per particle over its own state texel
//   Bm3GpuInitPS    the initial states (position, velocity, life, age)
//   Bm3GpuUpdatePS  one step: expiry and respawn, world-space birth,
//                   integration with gravity and drag, turbulence
//   Bm3GpuDrawVS    a point sprite per living particle, read from the states
//   Bm3GpuDrawPS    the colour texture over the pattern rectangle
// Constant registers and samplers keep the numbers the emitter uploads by
// register (bm3_gpu_emitter.cpp).
#pragma once

#include "base/types.h"
#include "effect/emitter/bm3_rand.h"
#include "platform/device.h"

struct Bm3GpuKit {
    plat::VertexDeclaration* pDeclaration;
    plat::VertexShader* pPointVS;
    plat::VertexShader* pDrawVS;
    plat::PixelShader* pInitPS;
    plat::PixelShader* pUpdatePS;
    plat::PixelShader* pDrawPS;
    plat::Texture* pNoise;      // 128 x 128, one 32-bit float channel, managed
    plat::Texture* pWhite;      // 1 x 1, 32-bit ARGB 0xFFFFFFFF, managed
    Bm3Rand rand;
    f32 fMaxPointSize;
    u8 bCreated;
};

constexpr u32 BM3_GPU_NOISE_SIDE = 128;
constexpr u32 BM3_GPU_VERTEX_BYTES = 36;
constexpr u32 BM3_GPU_MIN_TARGETS = 4;
constexpr u32 BM3_GPU_MIN_TEXTURES = 4;
// The seed of the kit's random source: noise and per-particle constants repeat run after run.
constexpr u32 BM3_GPU_KIT_SEED = 0x6E6F6973u;

// The particle vertex (stream 0, 36 bytes).
struct Bm3GpuVertex {
    f32 afTexel[2];             // texcoord 0: centre of the particle's state texel
    f32 afColor[3];             // texcoord 1: the particle's own colour
    f32 fSize;                  // texcoord 2
    f32 afSample[3];            // texcoord 3: the emitter-position sample
};
static_assert(sizeof(Bm3GpuVertex) == BM3_GPU_VERTEX_BYTES);

enum Bm3GpuProgram : u32 {
    BM3_GPU_POINT_VS = 0,
    BM3_GPU_INIT_PS = 1,
    BM3_GPU_UPDATE_PS = 2,
    BM3_GPU_DRAW_VS = 3,
    BM3_GPU_DRAW_PS = 4,
    BM3_GPU_PROGRAM_COUNT = 5,
};

struct Bm3ShaderTokens {
    const u32* pTokens;
    u32 uBytes;
};
// The token stream of a built-in program (empty past the last).
Bm3ShaderTokens Bm3GpuProgramTokens(Bm3GpuProgram eProgram);

// The one kit, constructed (nothing created, maximum point size 1) on the first call.
Bm3GpuKit* Bm3GetGpuKit();
// Creates the kit's device objects over the renderer's device once; true at
// once when already created. False, with nothing made, when there is no
// device, its capabilities cannot be read or it has fewer than 4 render
// targets or 4 textures; also when any object cannot be created or locked,
// in which case everything made so far is released again.
bool Bm3GpuKitCreate(Bm3GpuKit* pKit);
// Releases the eight device objects and clears created.
void Bm3GpuKitRelease(Bm3GpuKit* pKit);
// Binds a texture to a sampler (pixel 0..15 or vertex 257..260) with U and
// V addressing and min/mag filters; the mip filter is linear with a linear
// filter, else none.
void Bm3SetGpuSampler(plat::Device* pDevice, u32 uStage, plat::Texture* pTexture, u32 uAddress, u32 uFilter);
