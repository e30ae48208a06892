// Draw records, their ordering and the batching into an instance's command
// list. Nodes write 28-byte-form draw records (or 20-byte deferred records
// whose functions write them); the records are put in order with the
// runtime's comb sort over an index array, walked once, and neighbouring
// draws that can share one device draw are merged into one draw entry.
// Nothing here allocates: order arrays, commands and entries live in the
// instance's memory, sized when it was built.
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_binding.h"

struct Bm3VertexBuffer;
struct Bm3ShaderProgram;
struct Bm3MaterialDesc;
struct Bm3DrawContext;

// An emitter kind's draw description, shared by every kind.
struct Bm3DrawDesc {
    u32 blendMode;
    u32 drawWord1;
    u32 drawWord2;
    f32 drawFloat0;
    u8 drawByte0;
    u8 drawByte1;
    u8 drawByte2;
    f32 drawFloat1;         // the ten floats from here on form one block
    f32 drawVector0[3];
    f32 drawFloat2;
    f32 drawFloat3;
    f32 drawVector1[4];     // the fourth float is 0
    u8 drawByte3;
    Bm3TextureBinding texture0;
    Bm3TextureBinding texture1;
    u32 sixVertexForm;
    u32 vertexStride;
    u32 verticesPerParticle;
    Bm3MaterialDesc* drawResource;      // the material whose program draws it
    u32 lastWord;
};

enum Bm3DrawRecordKind : u32 {
    BM3_DRAW_MERGEABLE_0 = 0,
    BM3_DRAW_MERGEABLE_1 = 1,
    BM3_DRAW_MERGEABLE_2 = 2,
    BM3_DRAW_SINGLE = 3,        // never merged
    BM3_DRAW_MODEL = 4,         // command 1: an indexed draw of model meshes
    BM3_DRAW_GPU = 5,           // command 2: a GPU particle emitter run
};

struct Bm3DrawRecord {
    u32 uKind;
    u32 uWord1;
    const void* pObject;        // kinds 0..3: the Bm3DrawDesc; 4, 5: the command's value
    u32 uWord3;
    f32 fDepth;
    u32 uVertexOffset;          // bytes into the instance's dynamic vertex buffer
    u32 uVertexCount;
};

// Called in order after the deferred records are sorted; writes draw
// records at the draw context's cursor. The context's value holds the
// record's value during the call.
using Bm3DeferredFunc = void (*)(Bm3DrawContext* pContext, void* pArgument);
struct Bm3DeferredRecord {
    Bm3DeferredFunc pfnFunction;
    void* pArgument;
    f32 fKey;
    f32 fSecondKey;
    u32 uValue;
};

enum Bm3DrawCommandKind : u32 {
    BM3_CMD_ENTRY = 0,
    BM3_CMD_MODEL = 1,
    BM3_CMD_GPU = 2,
};

struct Bm3DrawCommand {
    u32 uKind;
    const void* pValue;         // the Bm3DrawEntry for kind 0, else the record's object
};

struct Bm3DrawEntry {
    const Bm3DrawDesc* pDesc;
    u32 uSixVertexForm;
    Bm3VertexBuffer* pVertexBuffer;     // the instance's dynamic buffer, or null
    u32 uVertexOffset;
    u32 uVertexStride;
    u32 uVertexCount;
    Bm3ShaderProgram* pProgram;         // the draw resource's program; null draws nothing
    const f32* pFloats;                 // &pDesc->drawFloat1
    const Bm3TextureBinding* pTexture0;
    const Bm3TextureBinding* pTexture1;
};

// Orderings of an index array (0 .. n-1 on entry), all ascending.
void Bm3SortDrawRecords(u32* puOrder, u32 uCount, const Bm3DrawRecord* pRecords);
void Bm3SortDeferredByKey(u32* puOrder, u32 uCount, const Bm3DeferredRecord* pRecords);
void Bm3SortDeferredByKeys(u32* puOrder, u32 uCount, const Bm3DeferredRecord* pRecords);

// Batching into render copy c of the binding: records in buffer order, or
// in the order array's sequence. Commands past the array's capacity are not written.
void Bm3BatchDrawRecords(Bm3EffectBinding* pBinding, u32 uCopy, const Bm3DrawRecord* pFirst,
                         const Bm3DrawRecord* pEnd);
void Bm3BatchOrderedDrawRecords(Bm3EffectBinding* pBinding, u32 uCopy, const Bm3DrawRecord* pRecords,
                                const u32* puOrder, u32 uCount);
bool Bm3DrawDescMatches(const Bm3DrawDesc& a, const Bm3DrawDesc& b);
