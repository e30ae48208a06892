// The effect runtime's renderer: one object over the game's graphics device
// (platform/device.h). It owns four reference-counted caches of device
// resources (vertex buffers, index buffers, texture references, shader
// programs), each a runtime list keyed by 32 bits, and a requested draw
// state of plain words that the draw code fills before each draw.
//
// A draw pushes the requested state through a shadow of what was last sent:
// a value reaches the device only when it differs from the shadow, or when
// the shadow is invalid (after init, after every begin of a scene and after
// Bm3ResetDrawState), in which case the whole state is sent. Shader
// constants are always uploaded. The pixel constants go from register 1;
// register 0 carries the alpha-test register built from the alpha test and
// its reference.
//
// Order: Create -> Init -> per frame BeginScene, (setters, draw)*, EndScene
// -> Destroy. Only the thread that draws the effects calls it; no locks.
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_list.h"
#include "platform/device.h"

class Bm3Allocator;
struct Bm3Renderer;

// Every resource object begins with these fields.
struct Bm3ResourceHead {
    Bm3ListNode link;       // first, so the object is found from its node
    Bm3Renderer* pOwner;
    u32 uKey;
    u32 uRefCount;
    u32 uSpare;
};
static_assert(offsetof(Bm3ResourceHead, link) == 0);

struct Bm3VertexBuffer : Bm3ResourceHead {
    plat::VertexBuffer* apBuffers[2];  // slot 0 and slot 1 (a static buffer has slot 0 only)
    u32 uSize;
    u8 bStatic;
};

struct Bm3IndexBuffer : Bm3ResourceHead {
    plat::IndexBuffer* pBuffer;
    u32 uSize;
};

struct Bm3TextureRef : Bm3ResourceHead {
    plat::Texture* pTexture;  // not owned
    void* pUserValue;         // handed back to the texture-release callback
};

struct Bm3ShaderProgram : Bm3ResourceHead {
    plat::VertexShader* pVertexShader;
    plat::PixelShader* pPixelShader;
    plat::VertexDeclaration* pDeclaration;
};

// Element types and usages of a program's vertex declaration.
enum Bm3ElementType : u8 {
    BM3_ELEM_FLOAT1 = 0,
    BM3_ELEM_FLOAT2 = 1,
    BM3_ELEM_FLOAT3 = 2,
    BM3_ELEM_FLOAT4 = 3,
    BM3_ELEM_UBYTE4N = 4,
};
enum Bm3ElementUsage : u8 {
    BM3_USAGE_POSITION = 0,
    BM3_USAGE_NORMAL = 1,
    BM3_USAGE_PSIZE = 2,
    BM3_USAGE_COLOR = 3,
    BM3_USAGE_TEXCOORD = 4,
    BM3_USAGE_TANGENT = 5,
    BM3_USAGE_BINORMAL = 6,
};
struct Bm3VertexElement {
    u8 uType;   // Bm3ElementType
    u8 uUsage;  // Bm3ElementUsage
    u8 uIndex;
};
constexpr u32 BM3_MAX_VERTEX_ELEMENTS = 12;

// What a shader program is made of (the material shader bank fills it).
struct Bm3ProgramDesc {
    u32 uKey;
    const void* pVertexTokens;  // null: no vertex shader
    u32 uVertexSize;
    const void* pExtraTokens;   // a shader of the bank's third section; not used by the device
    u32 uExtraSize;
    const void* pPixelTokens;   // null: no pixel shader
    u32 uPixelSize;
    const Bm3VertexElement* pElements;
    u32 uElementCount;
};

// The requested state (and, in the same layout, the shadow of what was sent).
struct Bm3DrawState {
    u32 uVertexCount;
    u32 uIndexCount;
    Bm3VertexBuffer* pVertexBuffer;
    u32 uStride;
    u32 uStreamOffset;
    u32 uBufferSlot;
    Bm3IndexBuffer* pIndexBuffer;
    u32 uIndexKind;             // written by the draw code, not read by the draw
    u32 uBaseVertex;
    Bm3ShaderProgram* pProgram;
    const f32* pVertexConstants;
    const f32* pSecondConstants;  // not read by the draw
    const f32* pPixelConstants;
    u32 uVertexConstantsSize;
    u32 uSecondConstantsSize;
    u32 uPixelConstantsSize;
    plat::Texture* apTexture[3];
    u32 auAddress[3];           // 0 clamp, 1 wrap, other mirror
    u32 auFilter[3];            // 0 point without mipmaps, other linear
    u32 uPrimitive;             // 0 point sprites, 1 triangle list, other triangle strip
    u32 uFill;                  // 0 solid, other wireframe
    u32 uCull;                  // 0 none, 1 clockwise, other counter-clockwise
    u32 uBlendMode;             // 0..6
    u32 uDepthTest;             // 0 off, 1..8
    u32 uAlphaTest;             // 0 off, 1..6
    f32 fAlphaRef;              // 0..1
    u8 bDepthWrite;
};

// What one draw reports for the frame statistics.
struct Bm3DrawStats {
    u32 uElements;      // vertices (plain draw) or indices (indexed), 0 when refused
    u32 uTextureBinds;
    u32 uProgramBinds;
};

struct Bm3Renderer {
    Bm3Allocator* pAllocator;
    void* pInitValue;           // the graphics object given beside the device; kept only
    plat::Device* pDevice;
    Bm3DrawState state;
    Bm3DrawState shadow;
    u8 bShadowValid;
    Bm3ListNode vertexBuffers;
    Bm3ListNode indexBuffers;
    Bm3ListNode textures;
    Bm3ListNode programs;
};

Bm3Renderer* Bm3RendererCreate(Bm3Allocator* pAllocator);
// True only when both the graphics object and the device are given.
bool Bm3RendererInit(Bm3Renderer* pRenderer, void* pInitValue, plat::Device* pDevice);
void Bm3RendererDestroy(Bm3Renderer* pRenderer);
void Bm3RendererBeginScene(Bm3Renderer* pRenderer);
void Bm3RendererEndScene(Bm3Renderer* pRenderer);
// pStats may be null; it is written even when nothing was drawn.
void Bm3RendererDraw(Bm3Renderer* pRenderer, Bm3DrawStats* pStats);
void Bm3RendererDrawIndexed(Bm3Renderer* pRenderer, Bm3DrawStats* pStats);

Bm3VertexBuffer* Bm3CreateStaticVertexBuffer(Bm3Renderer* pRenderer, u32 uKey, u32 uSize, const void* pData);
Bm3VertexBuffer* Bm3CreateDynamicVertexBuffer(Bm3Renderer* pRenderer, u32 uKey, u32 uSize);
// uElementSize 2 makes 16-bit indices, anything else 32-bit.
Bm3IndexBuffer* Bm3CreateIndexBuffer(Bm3Renderer* pRenderer, u32 uKey, u32 uCount, u32 uElementSize,
                                     const void* pData);
Bm3TextureRef* Bm3CreateTextureRef(Bm3Renderer* pRenderer, u32 uKey, plat::Texture* pTexture);
Bm3ShaderProgram* Bm3CreateShaderProgram(Bm3Renderer* pRenderer, const Bm3ProgramDesc& desc);

// Drop one reference; at zero (or when it already was zero) the object is
// unlinked, its device objects released and its memory freed. Null is ignored.
void Bm3ReleaseVertexBuffer(Bm3VertexBuffer* pBuffer);
void Bm3ReleaseIndexBuffer(Bm3IndexBuffer* pBuffer);
void Bm3ReleaseTextureRef(Bm3TextureRef* pRef);
void Bm3ReleaseShaderProgram(Bm3ShaderProgram* pProgram);

// The object with exactly that key, or null; the caller adds its reference.
Bm3TextureRef* Bm3FindTextureRef(Bm3Renderer* pRenderer, u32 uKey);
Bm3ShaderProgram* Bm3FindShaderProgram(Bm3Renderer* pRenderer, u32 uKey);
// Whether the object is still one of the renderer's.
bool Bm3RendererHasTextureRef(Bm3Renderer* pRenderer, const Bm3TextureRef* pRef);
bool Bm3RendererHasProgram(Bm3Renderer* pRenderer, const Bm3ShaderProgram* pProgram);

// Locks device buffer 0 or 1 whole with discard; null when it is missing or the lock fails.
void* Bm3LockVertexBuffer(Bm3VertexBuffer* pBuffer, u32 uSlot);
void Bm3UnlockVertexBuffer(Bm3VertexBuffer* pBuffer, u32 uSlot);

// Bytes of all vertex buffers (both slots of a dynamic one) and of all index buffers.
u32 Bm3RendererVertexBytes(const Bm3Renderer* pRenderer);
u32 Bm3RendererIndexBytes(const Bm3Renderer* pRenderer);

// Draw-state setters: they write the requested state only.
void Bm3SetVertexBuffer(Bm3Renderer* pRenderer, Bm3VertexBuffer* pBuffer, u32 uOffset, u32 uSlot);
void Bm3SetVertexStride(Bm3Renderer* pRenderer, u32 uBytes);
void Bm3SetVertexCount(Bm3Renderer* pRenderer, u32 uCount);
void Bm3SetIndexBuffer(Bm3Renderer* pRenderer, Bm3IndexBuffer* pBuffer, u32 uBaseVertex);
void Bm3SetIndexKind(Bm3Renderer* pRenderer, u32 uKind);
void Bm3SetIndexCount(Bm3Renderer* pRenderer, u32 uCount);
void Bm3SetPrimitive(Bm3Renderer* pRenderer, u32 uType);
void Bm3SetShaderProgram(Bm3Renderer* pRenderer, Bm3ShaderProgram* pProgram);
void Bm3SetVertexConstants(Bm3Renderer* pRenderer, const f32* pData, u32 uBytes);
void Bm3SetSecondConstants(Bm3Renderer* pRenderer, const f32* pData, u32 uBytes);
void Bm3SetPixelConstants(Bm3Renderer* pRenderer, const f32* pData, u32 uBytes);
void Bm3SetStageTexture(Bm3Renderer* pRenderer, plat::Texture* pTexture, u32 uStage);
void Bm3SetStageAddress(Bm3Renderer* pRenderer, u32 uMode, u32 uStage);
void Bm3SetStageFilter(Bm3Renderer* pRenderer, u32 uFilter, u32 uStage);
void Bm3SetFillMode(Bm3Renderer* pRenderer, u32 uMode);
void Bm3SetCullMode(Bm3Renderer* pRenderer, u32 uMode);
void Bm3SetBlendMode(Bm3Renderer* pRenderer, u32 uMode);
void Bm3SetDepthTest(Bm3Renderer* pRenderer, u32 uFunction);
void Bm3SetDepthWrite(Bm3Renderer* pRenderer, u8 bOn);
void Bm3SetAlphaTest(Bm3Renderer* pRenderer, u32 uFunction, f32 fReference);
// Clears the requested state and the shadow and invalidates the shadow.
void Bm3ResetDrawState(Bm3Renderer* pRenderer);

// Blend mode 0..6 straight to the device: blending on with the mode's
// factors, or off for mode 0 (and any mode past 6).
void Bm3ApplyBlendMode(plat::Device* pDevice, u32 uMode);

// The alpha-test register (pixel register 0) for an alpha test and reference.
void Bm3AlphaTestRegister(u32 uAlphaTest, f32 fReference, f32 afOut[4]);
