/*
 * Derives the vertex layout of a type-7 node from its record: the texture names and layerCombine
 * give the layer count, and that count gives the stride.
 */
#include "effect/emitter/bm3_strip_record.h"

namespace {

bool Bm3StripRecordNameSet(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uSlot)
{
    const char* psz = pFile->GetNodeName(pNode, uSlot);
    return psz != nullptr && psz[0] != 0;
}

}  // namespace

u32 Bm3StripLayerCount(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (pFile == nullptr || pNode == nullptr || !Bm3StripRecordNameSet(pFile, pNode, BM3_STRIP_TEXTURE_NAME_0)) {
        return 0;
    }
    if (pFile->GetField<u32>(pNode, BM3_STRIP_LAYER_COMBINE) == 0) {
        return 1;
    }
    return Bm3StripRecordNameSet(pFile, pNode, BM3_STRIP_TEXTURE_NAME_1) ? 2 : 0;
}

u32 Bm3StripStride(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (pFile == nullptr || pNode == nullptr) {
        return 16;
    }
    const u32 uExtra = pFile->GetField<u32>(pNode, BM3_STRIP_LAYER_COMBINE) == 5 ? BM3_STRIP_COMBINE_EXTRA : 0;
    // Two layers with layerCombine 5 give 16 + 48 + 36 = 100 bytes, which is BM3_STRIP_MAX_STRIDE;
    // without texture name 1 the same node has no layer and gives 16 + 0 + 36 = 52.
    return 16 + 24 * Bm3StripLayerCount(pFile, pNode) + uExtra;
}

bool Bm3StripIsSmoothed(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    return pFile != nullptr && pNode != nullptr && pFile->GetField<f32>(pNode, BM3_STRIP_SMOOTH_ANGLE) > 0.0f;
}
