// The render-state cache: every device state change of the renderer goes
// through these free functions over one global record, and a cached state is
// sent to the device only when its value differs from the one recorded.
//
// A forgotten entry holds -1 (null for textures), which no real state has, so
// the next set always reaches the device. The cache is forgotten at device
// creation, after a reset and whenever a new render target is bound.
//
// Indices used here map to device values: depth and stencil comparison index
// 0..7 -> never..always (index + 1); cull index 0 none, 1 clockwise, 2
// counter-clockwise (index + 1); stencil operation index 0..7 -> keep, zero,
// replace, incr-sat, decr-sat, invert, incr, decr (index + 1).
//
// No lock: the display thread calls these during the draw passes, the main
// thread at start-up, reset and composition, never at the same time. Without
// a device (render_host.h) every device call is skipped; the record still
// changes.
#pragma once

#include "graphics/texture_entry.h"
#include "graphics/vertex_decl.h"
#include "base/types.h"

namespace plat {
class VertexDeclaration;
}  // namespace plat

constexpr s32 BLEND_PRESET_COUNT = 10;
constexpr s32 BLEND_STATE_COUNT = 7;  // colour write, op, src, dest, alpha op, alpha src, alpha dest
constexpr s32 RENDER_STAGE_COUNT = 8;
constexpr s32 RENDER_VERTEX_TEXTURE_COUNT = 4;
constexpr s32 SAMPLER_CODE_COUNT = 5;  // address U, address V, mag, min, mip filter

// Render modes; each selects blend preset mode (or mode + 5 with the alternate set).
constexpr u32 RENDER_MODE_ALPHA = 0;
constexpr u32 RENDER_MODE_ADD = 1;
constexpr u32 RENDER_MODE_SUB = 2;
constexpr u32 RENDER_MODE_REPLACE = 3;
constexpr u32 RENDER_MODE_REPLACE2 = 4;
constexpr u32 RENDER_MODE_COUNT = 5;

constexpr u32 DRAW_ERROR_DEVICE = 1u;  // a draw failed with out-of-video-memory or a driver error

struct RenderStateCache {
    // cached (-1 / null: forgotten; InitRenderStates forgets them all)
    s32 iZFunc = -1;
    s32 iCullMode = -1;
    s32 iZWrite = -1;
    s32 aiBlend[BLEND_STATE_COUNT] = {};  // device values
    s32 iAlphaTest = 0;
    s32 aaiSampler[RENDER_STAGE_COUNT][SAMPLER_CODE_COUNT] = {};  // codes
    s32 iDeclaration = 0;
    const TextureEntry* apStageTexture[RENDER_STAGE_COUNT] = {};
    const TextureEntry* apVertexTexture[RENDER_VERTEX_TEXTURE_COUNT] = {};
    s32 iStencilRef = 0;
    s32 aiStencilOps[4] = {};  // comparison, fail, depth-fail, pass indices
    // stored
    f32 fAlphaRef = 0.0f;
    u8 uStencilRefValue = 0;
    s32 aiStencilParams[4] = {};
    f32 afViewport[4] = {};
    u32 uRenderMode = 0;
    u8 bAltBlendSet = 0;
    s32 iCurrentPass = 0;
    s32 iCurrentPreset = 0;
    u32 uDrawErrorFlags = 0;
    s32 iDrawType2D = 0;  // the 2-D draw type last given to Set2DRenderState
    // owned
    plat::VertexDeclaration* apDecl[VERTEX_DECL_COUNT] = {};
    s32 aaiBlendPreset[BLEND_PRESET_COUNT][BLEND_STATE_COUNT] = {};
};

RenderStateCache& GetRenderStateCache();

// ---- states
void SetZFunc(s32 iIndex);
s32 GetZFunc();
void SetZWrite(u8 uFlag);  // on only for 1
void SetCullMode(s32 iIndex);
void SetBlendPreset(s32 iPreset, s32 iAlphaTest);  // a preset outside 0..9 is ignored
// Binds a texture entry to pixel stage 0..7 with its sampler states. True for
// a null entry or the entry already cached; else whether the device took it.
// False for a stage outside 0..7.
bool SetStageTexture(s32 iStage, const TextureEntry* pEntry);
void SetTextureEntry(const TextureEntry* pEntry, s32 iStage);
// Binds entry iIndex of a texture set (its entry array and count), resolved
// to the entry it refers to; nothing for an empty set, an index outside
// 0..count - 1 or a null resolved entry.
void SetTextureOfSet(const TextureEntry* pEntries, s32 iCount, s32 iIndex, s32 iStage);
// Vertex texture 1..4. False outside 1..4; true for the entry already cached
// (or null); else whether the device took it.
bool SetVertexTextureEntry(s32 iIndex, const TextureEntry* pEntry);
void ApplySamplerStates(s32 iStage, const TextureEntry* pEntry);
// Alpha test reference 0..1: sent as its byte value (x 255, rounded, held to
// 0..255, NaN as 0) with the test on unless it is 0, comparison greater.
void SetAlphaRef(f32 fRef);
void ApplyAlphaTest(s32 iEnable);
void DisableAlphaTest();
void SetStencilRefValue(s32 iValue);
void SetStencilRef(s32 iValue);
void SetStencilParams(s32 iFunc, s32 iFail, s32 iZFail, s32 iPass);
void SetStencilOps(s32 iFunc, s32 iFail, s32 iZFail, s32 iPass);
void ApplyStencil();
void SetStencilEnable(s32 iFlag);
// Stores the four values; the device gets each truncated toward zero (a
// negative or NaN value as 0) with depth 0..1.
void SetViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight);
void ResetViewport();
void SetMipLodBias(f32 fBias);
u32 GetRenderMode();
void SetRenderMode(u32 uMode);
// The alternate blend set (presets 5..9): on for the scene, off while the
// composed picture is drawn onto the back buffer.
void SetAlternateBlendSet(u8 bOn);
u8 GetAlternateBlendSet();
// Sets declaration iIndex (0..17) when it differs from the cached one.
void SetVertexDeclarationIndex(s32 iIndex);
s32 GetVertexDeclarationIndex();
s32 Get2DDrawType();
// The bound depth buffer back to its far value (1.0), colour and stencil
// kept: what is drawn next stands over everything drawn before it.
void ClearDepth();
u32 GetDrawErrorFlags();
void SetDrawErrorFlags(u32 uFlags);  // ORs the bits in
void ClearDrawErrorFlags();

// ---- presets and resets
void InitRenderStates();
// Releases the 18 declarations (with the device, at shutdown).
void ReleaseRenderStates();
void ResetRenderStateCache();
// Forgets the texture and sampler codes cached for a stage, so that the next
// texture set there is sent whole: for code that set the stage on the device
// past the cache.
void ForgetStageTexture(s32 iStage);
void ResetDepthStencilCache();
void ResetRenderStates();
void Set2DRenderState(s32 iType);
void ResetStencil();
