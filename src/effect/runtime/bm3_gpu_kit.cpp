/*
 * Builds and hands out the one set of device objects that GPU particle emitters share: two
 * textures, a vertex declaration and five shader programs. Bm3GetGpuKit gives the zeroed global
 * kit, and Bm3GpuKitCreate then fills it over the renderer's device, stopping at the first failure
 * and undoing what was made. Creation needs the renderer to be set up already, since the device is
 * taken from it. Bm3GpuKitRelease clears the created flag, so the same kit can be built again
 * later.
 */
#include "bm3_gpu_kit.h"

#include <cstring>

#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_renderer.h"

namespace {

#include "effect/bm3_gpu_shaders.inc"

Bm3GpuKit g_kit;
bool g_bConstructed = false;

plat::Device* KitDevice()
{
    Bm3Renderer* r = Bm3Global().pRenderer;
    return r != nullptr ? r->pDevice : nullptr;
}

// Needs pNoise to exist already; a failed lock returns false, which makes the whole kit creation
// fail.
bool FillNoise(Bm3GpuKit* k)
{
    plat::LockedRect locked{};
    if (k->pNoise->LockRect(0, &locked, nullptr, 0) != plat::RESULT_OK || locked.pBits == nullptr) {
        return false;
    }
    // Seeding here, not at construction, makes a kit rebuilt after a release start from the same
    // sequence. Later draws from this source continue after the noise values, so changing the
    // texture's size would shift them too.
    Bm3RandSeed(&k->rand, BM3_GPU_KIT_SEED);
    auto* pRow = static_cast<u8*>(locked.pBits);
    for (u32 y = 0; y < BM3_GPU_NOISE_SIDE; ++y) {
        // Rows at the lock's own pitch: a padded level keeps its layout.
        auto* pTexels = reinterpret_cast<f32*>(pRow + static_cast<size_t>(y) * static_cast<u32>(locked.iPitch));
        for (u32 x = 0; x < BM3_GPU_NOISE_SIDE; ++x) {
            // Maps the random value linearly: 0 becomes -1, 0.5 becomes 0 and 1 becomes 1.
            pTexels[x] = 2.0f * Bm3RandFloat(&k->rand) - 1.0f;
        }
    }
    k->pNoise->UnlockRect(0);
    return true;
}

bool FillWhite(Bm3GpuKit* k)
{
    plat::LockedRect locked{};
    if (k->pWhite->LockRect(0, &locked, nullptr, 0) != plat::RESULT_OK || locked.pBits == nullptr) {
        return false;
    }
    const u32 uWhite = 0xFFFFFFFFu;
    std::memcpy(locked.pBits, &uWhite, 4);
    k->pWhite->UnlockRect(0);
    return true;
}

}  // namespace

// The size is that of the whole array in bytes, not its number of 32-bit words.
Bm3ShaderTokens Bm3GpuProgramTokens(Bm3GpuProgram e)
{
    switch (e) {
    case BM3_GPU_POINT_VS: return {Bm3GpuPointVS, sizeof(Bm3GpuPointVS)};
    case BM3_GPU_INIT_PS: return {Bm3GpuInitPS, sizeof(Bm3GpuInitPS)};
    case BM3_GPU_UPDATE_PS: return {Bm3GpuUpdatePS, sizeof(Bm3GpuUpdatePS)};
    case BM3_GPU_DRAW_VS: return {Bm3GpuDrawVS, sizeof(Bm3GpuDrawVS)};
    case BM3_GPU_DRAW_PS: return {Bm3GpuDrawPS, sizeof(Bm3GpuDrawPS)};
    default: return {nullptr, 0};
    }
}

Bm3GpuKit* Bm3GetGpuKit()
{
    // The zeroing must happen once only: repeating it on a live kit would drop the device object
    // pointers without releasing them.
    if (!g_bConstructed) {
        std::memset(&g_kit, 0, sizeof(g_kit));
        g_kit.fMaxPointSize = 1.0f;
        g_bConstructed = true;
    }
    return &g_kit;
}

bool Bm3GpuKitCreate(Bm3GpuKit* k)
{
    if (k == nullptr) {
        return false;
    }
    if (k->bCreated != 0) {
        return true;
    }
    plat::Device* d = KitDevice();
    plat::DeviceCaps caps{};
    if (d == nullptr || d->GetDeviceCaps(&caps) != plat::RESULT_OK ||
        caps.uNumSimultaneousRenderTargets < BM3_GPU_MIN_TARGETS ||
        caps.uMaxSimultaneousTextures < BM3_GPU_MIN_TEXTURES) {
        return false;
    }
    // Stored before any object is made, so it keeps the device's value even if a later step fails.
    k->fMaxPointSize = caps.fMaxPointSize;
    // The chained conditions stop at the first failure: a texture is filled only once it exists,
    // and nothing further is created after an error.
    bool bOk = d->CreateTexture(BM3_GPU_NOISE_SIDE, BM3_GPU_NOISE_SIDE, 1, plat::USAGE_NONE, plat::FMT_R32F,
                                plat::POOL_MANAGED, &k->pNoise) == plat::RESULT_OK &&
               FillNoise(k);
    bOk = bOk &&
          d->CreateTexture(1, 1, 1, plat::USAGE_NONE, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &k->pWhite) ==
              plat::RESULT_OK &&
          FillWhite(k);
    // Offsets must follow Bm3GpuVertex: 2 floats end at 8, 3 more at 20, 1 more at 24, and the
    // last 3 at 36, the vertex size.
    static const plat::VertexElement s_aElements[] = {
        {0, 0, plat::DECLTYPE_FLOAT2, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 0},
        {0, 8, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 1},
        {0, 20, plat::DECLTYPE_FLOAT1, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 2},
        {0, 24, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 3},
        plat::VERTEX_ELEMENT_END,
    };
    bOk = bOk && d->CreateVertexDeclaration(s_aElements, &k->pDeclaration) == plat::RESULT_OK;
    const auto vs = [d](Bm3GpuProgram e, plat::VertexShader** pp) {
        const Bm3ShaderTokens t = Bm3GpuProgramTokens(e);
        return d->CreateVertexShader(t.pTokens, t.uBytes, pp) == plat::RESULT_OK;
    };
    const auto ps = [d](Bm3GpuProgram e, plat::PixelShader** pp) {
        const Bm3ShaderTokens t = Bm3GpuProgramTokens(e);
        return d->CreatePixelShader(t.pTokens, t.uBytes, pp) == plat::RESULT_OK;
    };
    bOk = bOk && vs(BM3_GPU_POINT_VS, &k->pPointVS) && ps(BM3_GPU_INIT_PS, &k->pInitPS) &&
          ps(BM3_GPU_UPDATE_PS, &k->pUpdatePS) && vs(BM3_GPU_DRAW_VS, &k->pDrawVS) &&
          ps(BM3_GPU_DRAW_PS, &k->pDrawPS);
    if (!bOk) {
        // A half-made kit would draw with missing programs: it fails whole.
        Bm3GpuKitRelease(k);
        return false;
    }
    k->bCreated = 1;
    return true;
}

// Also serves as the undo of a partly built kit. The maximum point size and the random source are
// left as they are.
void Bm3GpuKitRelease(Bm3GpuKit* k)
{
    if (k == nullptr) {
        return;
    }
    plat::SafeRelease(k->pDeclaration);
    plat::SafeRelease(k->pPointVS);
    plat::SafeRelease(k->pDrawVS);
    plat::SafeRelease(k->pInitPS);
    plat::SafeRelease(k->pUpdatePS);
    plat::SafeRelease(k->pDrawPS);
    plat::SafeRelease(k->pNoise);
    plat::SafeRelease(k->pWhite);
    k->bCreated = 0;
}

void Bm3SetGpuSampler(plat::Device* d, u32 uStage, plat::Texture* pTexture, u32 uAddress, u32 uFilter)
{
    if (d == nullptr) {
        return;
    }
    d->SetTexture(uStage, pTexture);
    d->SetSamplerState(uStage, plat::SAMP_ADDRESS_U, uAddress);
    d->SetSamplerState(uStage, plat::SAMP_ADDRESS_V, uAddress);
    d->SetSamplerState(uStage, plat::SAMP_MIN_FILTER, uFilter);
    d->SetSamplerState(uStage, plat::SAMP_MAG_FILTER, uFilter);
    // Any filter other than linear turns mip filtering off.
    d->SetSamplerState(uStage, plat::SAMP_MIP_FILTER,
                       uFilter == plat::FILTER_LINEAR ? plat::FILTER_LINEAR : plat::FILTER_NONE);
}
