// The model particle emitter (node type 6): every live particle is drawn
// as an instance of a model (model data "BR3M"): each mesh of the model once
// per particle, placed by the particle's world matrix and tinted by its
// colour, two texture layers and two layer colours. The kind writes no
// vertices; it builds a model block next to the instance and posts, per
// mesh, a program, a vertex-buffer, an index-buffer and up to two texture
// requests on the instance's resource list.
//
// Lists (a mode whose row has no stage for the list adds nothing; layer 0
// before layer 1 at each place):
//   init:   inherit, shape, scale, rotation, position, motion modules,
//           motion slot (variants 10..15), pattern, flip, UV translation,
//           UV rotation, UV scale, layer colour, layer alpha, alpha, colour
//   update: the same without the shape; the motion step in the slot's place
//   draw:   as update with the orientation stage in the slot's place, the UV
//           matrices after the UV scale, and the alpha and colour
//           inheritance stages after alpha and colour
//
// A node whose model is not registered (no name, or a name without model
// data) is counted by no measure and stays inert. Node-area pieces (model
// block, its tables, instance records and index lists) and render-area
// pieces (requests, mesh draw records) are carved in the sizes the measure
// counted.
#pragma once

#include <cstddef>

#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_mesh_draw.h"

struct Bm3VertexBuffer;
struct Bm3IndexBuffer;
struct Bm3ShaderProgram;

// The instance record of one particle, read by the renderer at its 164-byte
// stride: the world matrix for row vectors (three axis rows with a 0 fourth
// column, then the position row ending in 1), colour and alpha, per texture
// layer the UV translation (tu, tv) and axes (a, c, b, e) of the map
// u' = tu + a u + c v, v' = tv + b u + e v, and the two layer colours.
struct Bm3ModelInstanceRecord {
    f32 afWorld[16];            // 0
    f32 afColor[4];             // 64
    f32 afUvTrans[2][2];        // 80 layer 0, 88 layer 1
    f32 afUvAxes[2][4];         // 96 layer 0, 112 layer 1
    f32 aafLayerColor[2][4];    // 128 layer 0, 144 layer 1
    u32 uUnwritten;             // 160
};
static_assert(sizeof(Bm3ModelInstanceRecord) == 164);
static_assert(offsetof(Bm3ModelInstanceRecord, afColor) == 64);
static_assert(offsetof(Bm3ModelInstanceRecord, afUvTrans) == 80);
static_assert(offsetof(Bm3ModelInstanceRecord, afUvAxes) == 96);
static_assert(offsetof(Bm3ModelInstanceRecord, aafLayerColor) == 128);
constexpr u32 BM3_MODEL_INSTANCE_BYTES = sizeof(Bm3ModelInstanceRecord);
constexpr u32 BM3_MODEL_INSTANCE_FLOATS = BM3_MODEL_INSTANCE_BYTES / 4;

// The model draw record is the one the mesh renderer draws from.
using Bm3ModelDrawRecord = Bm3MeshDrawRecord;

// The model block of an instance (carved by Bm3ModelInitRender).
struct Bm3ModelBlock {
    Bm3ModelDrawRecord* drawRecords;            // particleCapacity with per-particle order, else 1
    f32 nodeParams[9];                          // node words 536, 232, 236, 240, 540, 248, 252, 256, 544, bit for bit
    Bm3ModelInstanceRecord** instanceBuffers;   // per buffer set: particleCapacity instance records
    u32** indexLists;                           // per buffer set: particleCapacity record indices
    const void* drawModel;                      // the model data
    Bm3ShaderProgram*** meshStates;            // per mesh: the word its program request fills
    Bm3VertexBuffer*** meshVertexBuffers;
    Bm3IndexBuffer*** meshIndexBuffers;
    Bm3TextureBinding* layer0Textures;          // per mesh
    Bm3TextureBinding* layer1Textures;
    // The render block as the mesh renderer reads it: the material and
    // the render-state part.
    Bm3MeshMaterial material;
    Bm3DepthRecord renderState;
    u32 meshCount;
    u32 bufferSets;
    u32 particleCapacity;
    u32 drawRecordCount;                        // particleCapacity with per-particle order, else 1
};

const Bm3EmitterKind& Bm3ModelKind();

// The model block of an instance's kind data; null when the node has no model.
Bm3ModelBlock* Bm3ModelBlockOf(const Bm3EmitterKindData* pKindData);
// The model a node draws: its name looked up among the effect's models; null
// without a name or a registered model.
const void* Bm3ModelFind(const Bm3CreateContext* pContext, const Bm3FileNode* pNode);

u64 Bm3ModelEstimate(Bm3CreateContext* pContext, const Bm3FileNode* pNode, u32 uSlotCount, u32 uParticles);
bool Bm3ModelInitRender(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                        u32 uParticles);
u32 Bm3ModelVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uCount, u32 uParticles);
u32 Bm3ModelSlotBytes(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
Bm3VertexWriter Bm3ModelGetVertexWriter(Bm3CreateContext* pContext, const Bm3FileNode* pNode,
                                        Bm3EmitterKindData* pKindData);
bool Bm3ModelAllocSortArrays(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState);
