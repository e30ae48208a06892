// Model data ("BR3M", version 35): the meshes that effects emit from and
// draw. Little-endian; offsets are from the image start unless a field says
// otherwise. The image is the game's and is read in place, never written.
//
// Bm3ModelIsValid checks an image whole before the runtime takes it (the
// model registration calls it): the header, the mesh table, and per mesh the
// vertex array (position and normal of every vertex), the index array
// (2-byte indices up to 65535 vertices, 4-byte above) with every index below
// the vertex count, the cumulative area table (one float per whole
// triangle), and each texture name terminated inside the image. The accessors
// below read only images that passed it; Bm3ModelGetMesh alone checks its
// index, the others take 0 <= i < mesh count from their caller.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr u32 BM3_MODEL_MAGIC = 0x4D335242;    // "BR3M"
constexpr u32 BM3_MODEL_VERSION = 35;
constexpr u32 BM3_MODEL_NO_NAME = 0xFFFFFFFF;
constexpr u32 BM3_MODEL_NORMAL_OFFSET = 16;    // the normal's three floats in a vertex
constexpr u32 BM3_MODEL_MIN_STRIDE = 28;       // the bytes of a vertex the runtime reads
constexpr u32 BM3_MODEL_MAX_16BIT_VERTICES = 0xFFFF;

// The five area offsets that the surface sampler reads as one group.
struct Bm3ModelAreaOffsets {
    u32 uStrings;       // 0x10 texture names
    u32 uMeshTable;     // 0x14 first mesh entry
    u32 uIndices;       // 0x18 index arrays
    u32 uVertices;      // 0x1C vertex arrays
    u32 uAreaTables;    // 0x20 cumulative triangle-area tables
};
static_assert(sizeof(Bm3ModelAreaOffsets) == 20);

struct Bm3ModelHeader {
    u32 uMagic;                     // 0x00
    u32 uVersion;                   // 0x04
    u8 auUnused08[8];               // 0x08 not read
    Bm3ModelAreaOffsets areas;      // 0x10
    u8 auUnused24[12];              // 0x24 not read
    u8 uMeshCount;                  // 0x30
    u8 auPad31[3];                  // 0x31 not part of the header
};
static_assert(sizeof(Bm3ModelHeader) == 0x34);
static_assert(offsetof(Bm3ModelHeader, areas) == 0x10);
static_assert(offsetof(Bm3ModelHeader, uMeshCount) == 0x30);
constexpr u32 BM3_MODEL_HEADER_BYTES = 0x31;   // the bytes a header occupies

struct Bm3MeshEntry {
    u32 uUnused00;          // 0x00 not read
    u8 auColor[4];          // 0x04 red, green, blue, alpha
    u32 uUnused08;          // 0x08 not read
    u32 uWord0C;            // 0x0C offered by an accessor only
    u32 uUnused10;          // 0x10 not read
    u32 auTextureName[2];   // 0x14 string-area offsets; 0xFFFFFFFF none
    u32 uUnused1C;          // 0x1C not read
    u32 uVertexStride;      // 0x20
    u32 uVertexCount;       // 0x24
    u32 uVertices;          // 0x28 offset inside the vertex area
    u32 uIndexCount;        // 0x2C a triangle list
    u32 uIndices;           // 0x30 offset inside the index area
    f32 fTotalArea;         // 0x34 the last entry of the area table
    u32 uAreaTable;         // 0x38 offset inside the area-table area
    u8 auUnused3C[28];      // 0x3C not read
};
static_assert(sizeof(Bm3MeshEntry) == 88);
static_assert(offsetof(Bm3MeshEntry, auColor) == 0x04);
static_assert(offsetof(Bm3MeshEntry, uWord0C) == 0x0C);
static_assert(offsetof(Bm3MeshEntry, auTextureName) == 0x14);
static_assert(offsetof(Bm3MeshEntry, uVertexStride) == 0x20);
static_assert(offsetof(Bm3MeshEntry, uVertexCount) == 0x24);
static_assert(offsetof(Bm3MeshEntry, uVertices) == 0x28);
static_assert(offsetof(Bm3MeshEntry, uIndexCount) == 0x2C);
static_assert(offsetof(Bm3MeshEntry, uIndices) == 0x30);
static_assert(offsetof(Bm3MeshEntry, fTotalArea) == 0x34);
static_assert(offsetof(Bm3MeshEntry, uAreaTable) == 0x38);

// True when the image is model data whose every area and array lies inside
// its uSize bytes (see above).
bool Bm3ModelIsValid(const void* pImage, size_t uSize);

// Accessors over a valid image. Mesh entries are copied out (images need
// not be aligned).
Bm3ModelAreaOffsets Bm3ModelGetAreaOffsets(const void* pImage);
const u8* Bm3ModelGetMesh(const void* pImage, u32 i);      // null when i >= the mesh count
bool Bm3ModelReadMesh(const void* pImage, u32 i, Bm3MeshEntry* pOut);
u32 Bm3ModelGetMeshCount(const void* pImage);
u32 Bm3ModelGetVertexCount(const void* pImage, u32 i);
u32 Bm3ModelGetVertexStride(const void* pImage, u32 i);
const u8* Bm3ModelGetVertices(const void* pImage, u32 i);
u32 Bm3ModelGetIndexCount(const void* pImage, u32 i);
u32 Bm3ModelGetIndexSize(const void* pImage, u32 i);       // 2 up to 65535 vertices, else 4
const u8* Bm3ModelGetIndices(const void* pImage, u32 i);
u32 Bm3ModelGetIndex(const void* pImage, u32 i, u32 uIndex);   // index uIndex of mesh i, in its size
f32 Bm3ModelGetTotalArea(const void* pImage, u32 i);
const u8* Bm3ModelGetAreaTable(const void* pImage, u32 i);
// Layer 0 reads texture name 0, any other layer name 1; null for none.
const char* Bm3ModelGetTextureName(const void* pImage, u32 i, u32 uLayer);
u32 Bm3ModelGetMeshColorWord(const void* pImage, u32 i);
// Each colour byte times 1/255, red first; (1, 1, 1, 1) without an image.
void Bm3ModelGetMeshColor(f32 afOut[4], const void* pImage, u32 i);
u32 Bm3ModelGetMeshWord0C(const void* pImage, u32 i);
