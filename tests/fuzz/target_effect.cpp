// Readers of an effect pack's own files: the model data that effects emit
// from and draw, and the texture-name table; each followed by the walks the
// runtime makes over what was accepted.
#include <cstring>

#include "effect/effect_pack.h"
#include "effect/runtime/bm3_model.h"
#include "fuzz_target.h"
#include "tools/effect_model_writer.h"
#include "tools/effect_pack_writer.h"

namespace {

bool RunEffectModel(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    if (!Bm3ModelIsValid(image.data(), image.size())) {
        return false;
    }
    const void* p = image.data();
    u32 uSum = 0;
    const u32 uMeshes = Bm3ModelGetMeshCount(p);
    for (u32 i = 0; i < uMeshes; ++i) {
        Bm3MeshEntry mesh{};
        if (!Bm3ModelReadMesh(p, i, &mesh)) {
            return false;
        }
        // The surface sampler: every index, the vertex it names, the area table.
        const u32 uStride = Bm3ModelGetVertexStride(p, i);
        const u32 uVertices = Bm3ModelGetVertexCount(p, i);
        const u8* pVertices = Bm3ModelGetVertices(p, i);
        for (u32 k = 0; k < Bm3ModelGetIndexCount(p, i); ++k) {
            const u32 uIndex = Bm3ModelGetIndex(p, i, k);
            if (uIndex >= uVertices) {
                return false;
            }
            f32 afNormal[3];
            std::memcpy(afNormal, pVertices + size_t(uIndex) * uStride + BM3_MODEL_NORMAL_OFFSET, sizeof(afNormal));
            uSum += static_cast<u32>(afNormal[0] != 0.0f);
        }
        const u8* pAreas = Bm3ModelGetAreaTable(p, i);
        for (u32 t = 0; t < Bm3ModelGetIndexCount(p, i) / 3; ++t) {
            f32 fArea;
            std::memcpy(&fArea, pAreas + size_t(t) * sizeof(f32), sizeof(fArea));
            uSum += static_cast<u32>(fArea > 0.0f);
        }
        for (u32 uLayer = 0; uLayer < 2; ++uLayer) {
            if (const char* pszName = Bm3ModelGetTextureName(p, i, uLayer)) {
                uSum += static_cast<u32>(std::strlen(pszName));
            }
        }
        uSum += Bm3ModelGetMeshColorWord(p, i) + static_cast<u32>(Bm3ModelGetTotalArea(p, i) > 0.0f);
    }
    (void)uSum;
    return Bm3ModelGetMesh(p, uMeshes) == nullptr;
}

std::vector<FuzzBytes> EffectModelSeeds()
{
    Bm3MeshDesc triangle;
    triangle.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0)};
    triangle.indices = {0, 1, 2};
    triangle.textureNames[0] = "smoke";
    Bm3MeshDesc quad;
    quad.uVertexStride = 40;
    quad.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(2, 0, 0), Bm3Vertex(2, 0, 2), Bm3Vertex(0, 0, 2)};
    quad.indices = {0, 1, 2, 0, 2, 3};
    quad.textureNames[0] = "spark";
    quad.textureNames[1] = "glow";
    return {WriteBm3Model({{triangle}}), WriteBm3Model({{triangle, quad}})};
}

bool RunEffectTexNames(const u8* pData, size_t uSize)
{
    const FuzzBytes table = FuzzCopy(pData, uSize);
    const u32 uCount = EffectTexNameCount(table.data(), table.size());
    if (uCount == 0) {
        return false;
    }
    size_t uLength = 0;
    for (u32 j = 0; j < uCount; ++j) {
        char szName[32];
        if (!ReadEffectTexName(table.data(), table.size(), j, szName, sizeof(szName))) {
            return false;
        }
        uLength += std::strlen(szName);
    }
    (void)uLength;
    return true;
}

std::vector<FuzzBytes> EffectTexNameSeeds()
{
    return {WriteEffectTexIdTable({"spark"}), WriteEffectTexIdTable({"spark", "smoke", "a_name_of_thirty_one_characters"})};
}

}  // namespace

ORV_FUZZ_TARGET(effect_model, RunEffectModel, EffectModelSeeds);
ORV_FUZZ_TARGET(effect_tex_names, RunEffectTexNames, EffectTexNameSeeds);
