// Drawing of mesh particles: every listed particle is one indexed draw of
// each mesh of a model-data image, with the particle's matrix and colour in
// the vertex constants. Also the depth constants both the mesh draw and the
// particle draw put into the pixel constants.
#pragma once

#include "base/types.h"

struct Bm3VertexBuffer;
struct Bm3IndexBuffer;
struct Bm3ShaderProgram;
struct Bm3TextureBinding;

constexpr u32 BM3_VERTEX_CONSTANT_BYTES = 416;  // c0..c25
constexpr u32 BM3_PIXEL_CONSTANT_BYTES = 160;   // c0..c9, uploaded from register 1

struct Bm3MeshMaterial {
    u32 uBlendMode;
    u32 uDepthTestMinusOne;
    u32 uAlphaTestMinusOne;
    f32 fAlphaRef;
    u8 bCull;
    u8 bDepthWrite;
    u8 bAlphaTest;
};

struct Bm3DepthRecord {
    f32 fDepthFade;
    f32 afA[4];
    f32 fSign;
    f32 afB[4];
    u8 bUseDepthTexture;
};

// Particle record words read here: 0..15 the world matrix (row-major,
// translation last), 16..19 the colour, 20..39 further shader values.
constexpr u32 BM3_MESH_PARTICLE_WORDS = 40;

// The per-mesh tables hold, for each mesh, the address of the word its
// resource request fills (the resources are made after the node is built).
struct Bm3MeshDrawRecord {
    const void* pModel;
    const Bm3MeshMaterial* pMaterial;
    Bm3VertexBuffer* const* const* ppVertexBuffers;  // one per mesh; a null buffer draws without a stream change
    Bm3IndexBuffer* const* const* ppIndexBuffers;
    const f32* pParticles;                       // BM3_MESH_PARTICLE_WORDS floats a particle
    u32 uParticleStride;                         // floats from one particle to the next
    const u32* puOrder;
    u32 uListed;
    Bm3ShaderProgram* const* const* ppPrograms;  // a missing program ends the record
    const Bm3DepthRecord* pDepth;
    const f32* pExtraConstants;                  // nine floats, or null
    const Bm3TextureBinding* pStage0;            // one per mesh each
    const Bm3TextureBinding* pStage1;
};

// pVertexConstants: 26 registers; pPixelConstants: 10 registers (both filled for the pass).
void Bm3DrawModelMeshes(const Bm3MeshDrawRecord& record, const char* pszEffectName, f32* pVertexConstants,
                        f32* pPixelConstants);
void Bm3BuildDepthConstants(const Bm3DepthRecord& depth, f32* pPixelConstants);
