// The per-frame face of an effect instance: the host writes the host part
// of the instance record (step, stop request, transform, colour) and calls
// update and draw; between the node tree, which writes draw records, and the
// renderer, which owns the device state, sits the draw submission: it fills
// the shader constant blocks and turns each command of the instance's
// command list into requested draw state and a draw.
//
// Buffered mode: the update of frame n + 1 fills one copy of the draw arrays
// and one slot of the dynamic vertex buffer while frame n draws the other,
// with the scene parameters saved for that copy. Otherwise the draw fills
// its data itself and then flips the instance's parity word.
//
// Entry points do nothing for an instance without internal part. No locks:
// the host keeps update and draw of one instance apart.
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_runtime.h"

struct Bm3Root;
struct Bm3EffectBinding;
struct Bm3InstanceInternal;
struct Bm3DrawEntry;

constexpr u32 BM3_VERTEX_REGISTERS = 26;
constexpr u32 BM3_PIXEL_REGISTERS = 10;

// What Bm3FillDrawData hands the node tree.
struct Bm3FillRequest {
    u8* pVertexMemory;          // null: the tree gets no vertex memory
    u32 uVertexBytes;
    u32 uPassIndex;             // the copy of the draw arrays filled
    const f32* pView;           // 16 floats, or null for identity
    const f32* pProjection;
};

// A GPU particle emitter's command (kind 2): runs the emitter with the
// pass's view and projection and answers the particles it drew.
struct Bm3GpuCommand {
    u32 (*pfnRun)(Bm3GpuCommand* pCommand, const f32* pView, const f32* pProjection);
};

// The world transform of the host part: a copy of the host's matrix with
// its axis rows normalised, or rows from the Euler angles and the position.
// afScale receives the scale triple. A host matrix is copied into the
// internal part and the host part points at that copy from then on.
void Bm3InstanceWorldTransform(Bm3Instance* pInstance, f32 afWorld[16], f32 afScale[3]);

void Bm3FillDrawData(Bm3InstanceInternal* pInternal, Bm3EffectBinding* pBinding, Bm3FillRequest* pRequest);
// The constant blocks of a pass (registers 8-11 and the per-batch pixel registers are left to the draws).
void Bm3BuildConstantBlocks(const Bm3Instance* pInstance, const Bm3SceneParams& scene,
                            f32 afVertex[BM3_VERTEX_REGISTERS * 4], f32 afPixel[BM3_PIXEL_REGISTERS * 4]);
void Bm3DrawParticleBatch(const Bm3DrawEntry& entry, const Bm3InstanceInternal* pInternal, const Bm3SceneParams& scene,
                          f32 afVertex[BM3_VERTEX_REGISTERS * 4], f32 afPixel[BM3_PIXEL_REGISTERS * 4]);

void Bm3SetRootTransform(Bm3Root* pRoot, const f32 afMatrix[16]);
void Bm3SetRootScale(Bm3Root* pRoot, f32 x, f32 y, f32 z);

Bm3ArrayRef Bm3GetInstanceParamTable(Bm3Instance* pInstance);
// z / w of the instance's origin through the current view and projection; 0 when |w| < 1e-6.
f32 Bm3GetInstanceDepth(Bm3Instance* pInstance);
const char* Bm3GetInstanceName(Bm3Instance* pInstance);
void Bm3InstanceInit(Bm3Instance* pInstance);
void Bm3CopyInstanceHostPart(Bm3Instance* pDest, const Bm3Instance* pSource);
void Bm3StoreSceneParamsAddress(Bm3SceneParams** ppResult);

// 4 x 4 helpers (row-major, row vectors). False, with the identity in
// afOut, when the determinant is below 1e-6 in magnitude.
bool Bm3InvertMatrix(const f32 afIn[16], f32 afOut[16]);
