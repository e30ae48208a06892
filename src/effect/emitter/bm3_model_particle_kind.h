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

#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_mesh_draw.h"

struct Bm3VertexBuffer;
struct Bm3IndexBuffer;
struct Bm3ShaderProgram;

// An instance record of one particle: 164 bytes, read by the renderer at
// that stride. Floats 0..15 the world matrix for row vectors (three axis
// rows with a 0 fourth column, then the position row ending in 1), 16..19
// colour and alpha, 20..21 and 22..23 the UV translation of layers 0 and 1,
// 24..27 and 28..31 their UV axes (a, c, b, e), 32..35 and 36..39 the two
// layer colours; the last word is not written.
constexpr u32 BM3_MODEL_INSTANCE_BYTES = 164;
constexpr u32 BM3_MODEL_INSTANCE_FLOATS = BM3_MODEL_INSTANCE_BYTES / 4;

// The model block of an instance (carved by Bm3ModelInitRender).
struct Bm3ModelBlock {
    Bm3MeshDrawRecord* drawRecords;             // particleCapacity with per-particle order, else 1
    f32 nodeParams[9];                          // node words 536, 232, 236, 240, 540, 248, 252, 256, 544, bit for bit
    f32** instanceBuffers;                      // per buffer set: particleCapacity instance records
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
void Bm3ModelCountStages(u32 auCounts[3], const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
u32 Bm3ModelSlotBytes(const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
void Bm3ModelBuildStages(Bm3StageList* apLists[3], const Bm3AffectorIterator* pIter, const Bm3FileNode* pNode);
Bm3VertexWriter Bm3ModelGetVertexWriter(Bm3CreateContext* pContext, const Bm3FileNode* pNode,
                                        Bm3EmitterKindData* pKindData);
bool Bm3ModelAllocSortArrays(Bm3CreateContext* pContext, const Bm3FileNode* pNode, Bm3EmitterState* pState);
