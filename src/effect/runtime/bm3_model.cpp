/*
 * Validates a model image once and then reads it in place. Every read starts from a fresh copy of
 * the header, finds the 88-byte mesh entry through the mesh table, and adds the entry's own offset
 * to the start of the matching area. Nothing is cached between calls, and the accessors do no
 * bounds checks on those offsets, so Bm3ModelIsValid has to succeed first. Returned pointers point
 * into the image and last only as long as it does.
 */
#include "effect/runtime/bm3_model.h"

#include <cstring>

#include "base/byte_view.h"

namespace {

const u8* Bytes(const void* p)
{
    return static_cast<const u8*>(p);
}

// Copies instead of casting the pointer, because a field may sit at an address that does not suit
// T's alignment.
template <class T>
T Bm3ModelLoad(const u8* p)
{
    T t;
    std::memcpy(&t, p, sizeof(T));
    return t;
}

Bm3ModelHeader ReadHeader(const void* pImage)
{
    Bm3ModelHeader header{};
    // Copies 0x31 bytes, not the struct's 0x34: an image may end right after the mesh count, and
    // the padding stays zero.
    std::memcpy(&header, pImage, BM3_MODEL_HEADER_BYTES);
    return header;
}

Bm3MeshEntry MeshAt(const void* pImage, u32 i)
{
    const Bm3ModelHeader header = ReadHeader(pImage);
    return Bm3ModelLoad<Bm3MeshEntry>(Bytes(pImage) + header.areas.uMeshTable + static_cast<size_t>(i) * sizeof(Bm3MeshEntry));
}

// The width is not stored in the image but follows from the vertex count, so the check and the
// readers must share this rule. With 65535 vertices the highest index is 65534 and fits two bytes;
// 65536 vertices switch to four.
u32 IndexSizeOf(const Bm3MeshEntry& mesh)
{
    return mesh.uVertexCount <= BM3_MODEL_MAX_16BIT_VERTICES ? 2 : 4;
}

// True when [uArea + uOffset, + uBytes) lies in the image.
bool HasIn(const ByteView& image, u32 uArea, u32 uOffset, u64 uBytes)
{
    // Added in 64 bits, so two large 32-bit offsets cannot wrap to a small start.
    const u64 uStart = static_cast<u64>(uArea) + uOffset;
    // Comparing with the space left avoids overflow in start + bytes, and the first test keeps the
    // subtraction from going below zero. In a 100-byte image, start 90 accepts 10 bytes and
    // refuses 11.
    return uStart <= image.Size() && uBytes <= image.Size() - uStart;
}

bool CheckMesh(const ByteView& image, const Bm3ModelAreaOffsets& areas, const Bm3MeshEntry& mesh)
{
    // Vertices: the position and normal of the last one inside the image.
    const u64 uVertexBytes =
        mesh.uVertexCount == 0 ? 0 : static_cast<u64>(mesh.uVertexCount - 1) * mesh.uVertexStride + BM3_MODEL_MIN_STRIDE;
    // The last vertex needs only its first 28 bytes: 3 vertices with stride 32 need 2 * 32 + 28 =
    // 92 bytes, not 96.
    if (!HasIn(image, areas.uVertices, mesh.uVertices, uVertexBytes)) {
        return false;
    }
    // Indices: each one names a vertex (trailing indices of a partial
    // triangle are read by nothing but still checked).
    const u32 uIndexSize = IndexSizeOf(mesh);
    // Has to pass before the loop below reads any index.
    if (!HasIn(image, areas.uIndices, mesh.uIndices, static_cast<u64>(mesh.uIndexCount) * uIndexSize)) {
        return false;
    }
    const u8* pIndices = image.Data() + areas.uIndices + mesh.uIndices;
    for (u32 k = 0; k < mesh.uIndexCount; ++k) {
        const u32 uIndex = uIndexSize == 2 ? Bm3ModelLoad<u16>(pIndices + 2 * static_cast<size_t>(k))
                                           : Bm3ModelLoad<u32>(pIndices + 4 * static_cast<size_t>(k));
        // With no vertices every index fails here, so such a mesh is valid only without indices.
        if (uIndex >= mesh.uVertexCount) {
            return false;
        }
    }
    // One area per triangle.
    const u64 uTriangles = mesh.uIndexCount / 3;
    // Integer division drops a partial triangle: 7 indices make 2 triangles and need 8 bytes. The
    // table's values are not checked.
    if (!HasIn(image, areas.uAreaTables, mesh.uAreaTable, uTriangles * sizeof(f32))) {
        return false;
    }
    // Texture names terminated inside the image.
    for (u32 uName : mesh.auTextureName) {
        if (uName == BM3_MODEL_NO_NAME) {
            continue;
        }
        const u64 uAt = static_cast<u64>(areas.uStrings) + uName;
        if (uAt >= image.Size() || image.CString(static_cast<size_t>(uAt)) == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Each step reads only what the steps before it proved present: header bytes, magic and version,
// mesh table, then the meshes. An image with no meshes is valid.
bool Bm3ModelIsValid(const void* pImage, size_t uSize)
{
    const ByteView image(pImage, uSize);
    if (!image.Has(0, BM3_MODEL_HEADER_BYTES)) {
        return false;
    }
    const Bm3ModelHeader header = ReadHeader(pImage);
    if (header.uMagic != BM3_MODEL_MAGIC || header.uVersion != BM3_MODEL_VERSION) {
        return false;
    }
    if (!image.HasArray(header.areas.uMeshTable, header.uMeshCount, sizeof(Bm3MeshEntry))) {
        return false;
    }
    for (u32 i = 0; i < header.uMeshCount; ++i) {
        if (!CheckMesh(image, header.areas, MeshAt(pImage, i))) {
            return false;
        }
    }
    return true;
}

Bm3ModelAreaOffsets Bm3ModelGetAreaOffsets(const void* pImage)
{
    return ReadHeader(pImage).areas;
}

const u8* Bm3ModelGetMesh(const void* pImage, u32 i)
{
    const Bm3ModelHeader header = ReadHeader(pImage);
    if (i >= header.uMeshCount) {
        return nullptr;
    }
    return Bytes(pImage) + header.areas.uMeshTable + static_cast<size_t>(i) * sizeof(Bm3MeshEntry);
}

// Leaves *pOut untouched when it returns false.
bool Bm3ModelReadMesh(const void* pImage, u32 i, Bm3MeshEntry* pOut)
{
    const u8* pMesh = Bm3ModelGetMesh(pImage, i);
    if (pMesh == nullptr) {
        return false;
    }
    *pOut = Bm3ModelLoad<Bm3MeshEntry>(pMesh);
    return true;
}

u32 Bm3ModelGetMeshCount(const void* pImage)
{
    return ReadHeader(pImage).uMeshCount;
}

u32 Bm3ModelGetVertexCount(const void* pImage, u32 i) { return MeshAt(pImage, i).uVertexCount; }
u32 Bm3ModelGetVertexStride(const void* pImage, u32 i) { return MeshAt(pImage, i).uVertexStride; }
u32 Bm3ModelGetIndexCount(const void* pImage, u32 i) { return MeshAt(pImage, i).uIndexCount; }
u32 Bm3ModelGetIndexSize(const void* pImage, u32 i) { return IndexSizeOf(MeshAt(pImage, i)); }
f32 Bm3ModelGetTotalArea(const void* pImage, u32 i) { return MeshAt(pImage, i).fTotalArea; }
// The four colour bytes as one word in memory order, so red is the lowest byte on a little-endian
// machine.
u32 Bm3ModelGetMeshColorWord(const void* pImage, u32 i) { return Bm3ModelLoad<u32>(MeshAt(pImage, i).auColor); }
u32 Bm3ModelGetMeshWord0C(const void* pImage, u32 i) { return MeshAt(pImage, i).uWord0C; }

const u8* Bm3ModelGetVertices(const void* pImage, u32 i)
{
    return Bytes(pImage) + ReadHeader(pImage).areas.uVertices + MeshAt(pImage, i).uVertices;
}

const u8* Bm3ModelGetIndices(const void* pImage, u32 i)
{
    return Bytes(pImage) + ReadHeader(pImage).areas.uIndices + MeshAt(pImage, i).uIndices;
}

// uIndex is not checked against the mesh's index count; the caller keeps it below that. Two-byte
// indices are widened to u32.
u32 Bm3ModelGetIndex(const void* pImage, u32 i, u32 uIndex)
{
    const u8* pIndices = Bm3ModelGetIndices(pImage, i);
    return Bm3ModelGetIndexSize(pImage, i) == 2 ? Bm3ModelLoad<u16>(pIndices + 2 * static_cast<size_t>(uIndex))
                                                : Bm3ModelLoad<u32>(pIndices + 4 * static_cast<size_t>(uIndex));
}

const u8* Bm3ModelGetAreaTable(const void* pImage, u32 i)
{
    return Bytes(pImage) + ReadHeader(pImage).areas.uAreaTables + MeshAt(pImage, i).uAreaTable;
}

const char* Bm3ModelGetTextureName(const void* pImage, u32 i, u32 uLayer)
{
    const u32 uName = MeshAt(pImage, i).auTextureName[uLayer == 0 ? 0 : 1];
    if (uName == BM3_MODEL_NO_NAME) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(Bytes(pImage) + ReadHeader(pImage).areas.uStrings + uName);
}

void Bm3ModelGetMeshColor(f32 afOut[4], const void* pImage, u32 i)
{
    if (pImage == nullptr) {
        for (u32 c = 0; c < 4; ++c) {
            afOut[c] = 1.0f;
        }
        return;
    }
    const Bm3MeshEntry mesh = MeshAt(pImage, i);
    for (u32 c = 0; c < 4; ++c) {
        // The factor is 1/255 rounded, so a byte of 51 gives about 0.2.
        afOut[c] = static_cast<f32>(mesh.auColor[c]) * 0.003921569f;
    }
}
