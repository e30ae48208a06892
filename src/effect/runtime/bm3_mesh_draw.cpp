/*
 * Draws each listed particle once per mesh of a model. Render state from the material is set once;
 * each mesh then binds its program, constants, buffers and textures, and each particle rewrites
 * its own registers in the shared vertex block just before its draw. Registers not written here
 * keep what the caller put in pVertex and pPixel. Draw counts add up in the global state.
 */
#include "bm3_mesh_draw.h"

#include <cstring>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_model.h"
#include "effect/runtime/bm3_renderer.h"

namespace {

// Register n of the pixel block (the device receives the block from register 1).
f32* PixelRegister(f32* pPixel, u32 n)
{
    return pPixel + n * 4;
}

// Entry i of a per-mesh table of result words; null for a missing table or word.
template <class T>
T* Resolved(T* const* const* ppTable, u32 i)
{
    return ppTable != nullptr && ppTable[i] != nullptr ? *ppTable[i] : nullptr;
}

}  // namespace

void Bm3BuildDepthConstants(const Bm3DepthRecord& depth, f32* pPixel)
{
    const Bm3SceneParams& s = Bm3Global().scene;
    const f32 n = s.fNear, f = s.fFar, c = s.afDepthRange[0], d = s.afDepthRange[1];
    const f32 x = depth.fDepthFade;
    const f32 P = (1.0f - x) * (d - c) * (f - n);
    const f32 Q = (1.0f - d) * (f - n);
    const f32 R = (f - n) * c;
    // P cancels in the divisor, so k is 1 / ((f - n) * (d - c)) and both differences must be
    // nonzero. Taken as c2[0] + c2[1] * z, the pair falls from 1 at z = R + P + n to 0 at z = P +
    // f - Q. With n = 1, f = 101, c = 0, d = 1 and x = 0.5, P is 50 and k is 0.01, giving 1.51 and
    // -0.01: 1 at z = 51, 0 at z = 151.
    const f32 k = 1.0f / ((P + f - Q) - (R + P + n));
    f32* c2 = PixelRegister(pPixel, 2);
    c2[0] = (P + f - Q) * k;
    c2[1] = -k;
    c2[2] = 0.0f;
    c2[3] = 0.0f;
    std::memcpy(PixelRegister(pPixel, 7), depth.afA, sizeof(depth.afA));
    f32* c8 = PixelRegister(pPixel, 8);
    c8[0] = depth.fSign;
    // A value of exactly 0 takes the negative side, so c8 becomes 0, -1, 1, 0.
    c8[1] = depth.fSign > 0.0f ? 1.0f : -1.0f;
    c8[2] = depth.fSign > 0.0f ? 0.0f : 1.0f;
    c8[3] = 0.0f;
    std::memcpy(PixelRegister(pPixel, 9), depth.afB, sizeof(depth.afB));
}

void Bm3DrawModelMeshes(const Bm3MeshDrawRecord& rec, const char* pszEffectName, f32* pVertex, f32* pPixel)
{
    Bm3GlobalState& g = Bm3Global();
    Bm3Renderer* r = g.pRenderer;
    if (r == nullptr || rec.pModel == nullptr || rec.pMaterial == nullptr || rec.pDepth == nullptr) {
        return;
    }
    const Bm3MeshMaterial& m = *rec.pMaterial;
    Bm3SetBlendMode(r, m.uBlendMode);
    Bm3SetDepthTest(r, m.uDepthTestMinusOne + 1);
    Bm3SetDepthWrite(r, m.bDepthWrite);
    Bm3SetFillMode(r, 0);
    Bm3SetCullMode(r, m.bCull != 0 ? 1 : 0);
    // The stored test is one below the value passed, which keeps 0 for a disabled test: a stored 3
    // goes out as 4.
    Bm3SetAlphaTest(r, m.bAlphaTest != 0 ? m.uAlphaTestMinusOne + 1 : 0, m.fAlphaRef);
    Bm3SetPrimitive(r, 1);

    const u32 uMeshes = Bm3ModelGetMeshCount(rec.pModel);
    for (u32 i = 0; i < uMeshes; ++i) {
        Bm3ShaderProgram* pProgram = Resolved(rec.ppPrograms, i);
        // Leaves the function, not just this mesh: later meshes are skipped even when their
        // programs exist.
        if (pProgram == nullptr) {
            return;
        }
        Bm3SetShaderProgram(r, pProgram);
        if (rec.pDepth->bUseDepthTexture != 0) {
            Bm3SetStageTexture(r, g.scene.pDepthSurface, 2);
            Bm3SetStageAddress(r, 0, 2);
            Bm3SetStageFilter(r, 1, 2);
        }
        if (rec.pExtraConstants != nullptr) {
            // The nine floats fill c23.w, then c24 and c25, ending exactly at the block's last
            // float (index 103).
            pVertex[23 * 4 + 3] = rec.pExtraConstants[0];
            std::memcpy(&pVertex[24 * 4], rec.pExtraConstants + 1, 8 * sizeof(f32));
        }
        Bm3BuildDepthConstants(*rec.pDepth, pPixel);
        // Set once per mesh; the particle loop goes on to change c8 to c16 and c18 in this same
        // block.
        Bm3SetVertexConstants(r, pVertex, BM3_VERTEX_CONSTANT_BYTES);
        Bm3SetSecondConstants(r, pVertex, BM3_VERTEX_CONSTANT_BYTES);
        Bm3SetPixelConstants(r, pPixel, BM3_PIXEL_CONSTANT_BYTES);
        if (Bm3VertexBuffer* pVertices = Resolved(rec.ppVertexBuffers, i)) {
            Bm3SetVertexBuffer(r, pVertices, 0, 0);
            Bm3SetVertexStride(r, Bm3ModelGetVertexStride(rec.pModel, i));
            Bm3SetVertexCount(r, Bm3ModelGetVertexCount(rec.pModel, i));
        }
        if (Bm3IndexBuffer* pIndices = Resolved(rec.ppIndexBuffers, i)) {
            Bm3SetIndexBuffer(r, pIndices, 0);
            Bm3SetIndexKind(r, Bm3ModelGetIndexSize(rec.pModel, i));
            Bm3SetIndexCount(r, Bm3ModelGetIndexCount(rec.pModel, i));
        }
        Bm3BindTextureStage(rec.pStage0 != nullptr ? &rec.pStage0[i] : nullptr, 0, pszEffectName);
        Bm3BindTextureStage(rec.pStage1 != nullptr ? &rec.pStage1[i] : nullptr, 1, pszEffectName);
        f32 afMeshColor[4];
        Bm3ModelGetMeshColor(afMeshColor, rec.pModel, i);
        for (u32 k = 0; k < rec.uListed; ++k) {
            const f32* pP = rec.pParticles + static_cast<size_t>(rec.puOrder[k]) * rec.uParticleStride;
            for (u32 row = 0; row < 4; ++row) {
                for (u32 col = 0; col < 4; ++col) {
                    // Transposes, so each register holds one matrix column: the translation's x,
                    // word 12 (row 3, column 0), lands in c8.w.
                    pVertex[(8 + col) * 4 + row] = pP[row * 4 + col];
                }
            }
            for (u32 c = 0; c < 4; ++c) {
                pVertex[18 * 4 + c] = afMeshColor[c] * pP[16 + c];
            }
            // Words 20 to 39 fill c12 to c16; c17 is left as the caller set it.
            std::memcpy(&pVertex[12 * 4], pP + 20, 20 * sizeof(f32));
            Bm3DrawStats stats{};
            Bm3RendererDrawIndexed(r, &stats);
            ++g.stats.uDrawCalls;
            g.stats.uDrawElements += stats.uElements;
            g.stats.uTextureBinds += stats.uTextureBinds;
            g.stats.uProgramBinds += stats.uProgramBinds;
        }
    }
}
