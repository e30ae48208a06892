// The effect runtime's material shader bank as the game hands it over: the
// block given to the runtime through its init callback (Bm3Init checks it
// whole), then the demo effects of every drawn kind (sprites, point sprites,
// quads, a strip, model particles, GPU particles) played and drawn on a
// headless device, so every material binds its pair of bank shaders.
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "effect/runtime/bm3_runtime.h"
#include "fuzz_target.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "platform/checked/checked_config.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"
#include "tools/effect_shader_bank_writer.h"

namespace {

// What the host callbacks answer for one input.
struct FuzzBankHost {
    // Owned by the run; BankInit passes on its address without copying, so it has to outlive the
    // runtime's use.
    const FuzzBytes* pBank = nullptr;
    // Blocks handed out and not yet given back, keyed by address with the requested size. Whatever
    // remains after shutdown is freed by the run.
    std::map<void*, u32> live;
    // Keyed by effect name, E0 to E6. BankEffectFile returns pointers into these vectors, so they
    // must not change while the runtime is up.
    std::map<std::string, std::vector<u8>> files;
    std::vector<u8> rock;
    plat::Texture* pSpark = nullptr;
};

// The callbacks are plain functions and find the current input's state here. It is set before they
// are installed and cleared before the run returns, because it points at a local.
FuzzBankHost* g_pBankHost = nullptr;

void BankAlloc(Bm3AllocRequest* p)
{
    const u32 uAlign = p->uAlignment < 16 ? 16 : p->uAlignment;
    // Rounds the size up to a multiple of the alignment and adds one more unit. A request for 20
    // bytes at alignment 8 uses alignment 16, rounds to 32 and takes 48; a request for 0 bytes
    // still takes 16.
    const size_t uSize = (size_t(p->uSize) + uAlign - 1) / uAlign * uAlign + uAlign;
    void* pBlock = std::aligned_alloc(uAlign, uSize);
    g_pBankHost->live[pBlock] = p->uSize;
    p->pResult = pBlock;
}

void BankFree(Bm3FreeRequest* p)
{
    // The entry goes before the block does, so the sweep at the end of the run cannot free it a
    // second time.
    g_pBankHost->live.erase(p->pAddress);
    std::free(p->pAddress);
}

void BankEffectFile(Bm3FileRequest* p)
{
    // An unknown name leaves the request as the runtime filled it in.
    auto it = g_pBankHost->files.find(p->pszName);
    if (it != g_pBankHost->files.end()) {
        p->pImage = it->second.data();
        p->uSize = static_cast<u32>(it->second.size());
    }
}

void BankModelFile(Bm3FileRequest* p)
{
    if (std::string(p->pszName) == DEMO_ACT_MODEL_NAME) {
        p->pImage = g_pBankHost->rock.data();
        p->uSize = static_cast<u32>(g_pBankHost->rock.size());
    }
}

// Nothing to give back: the images belong to FuzzBankHost and live until the run ends.
void BankFileRelease(Bm3FileReleaseRequest*) {}

void BankTexture(Bm3TextureRequest* p)
{
    // Every texture name gets the same texture. The run releases it once at the end, which is why
    // the release callback does nothing.
    p->pTexture = g_pBankHost->pSpark;
    p->pUserValue = g_pBankHost->pSpark;
}

void BankTextureRelease(Bm3TextureReleaseRequest*) {}

void BankInit(Bm3InitBlock* p)
{
    p->pAddress = g_pBankHost->pBank->data();
    p->uSize = static_cast<u32>(g_pBankHost->pBank->size());
}

void BankShutdown(Bm3ShutdownRequest*) {}

void BankRenderTarget(Bm3RenderTargetRequest* p)
{
    p->pResult = nullptr;
}

Bm3HostCallbacks BankCallbacks()
{
    Bm3HostCallbacks c{};
    c.pfnAlloc = BankAlloc;
    c.pfnFree = BankFree;
    c.pfnTexture = BankTexture;
    c.pfnTextureRelease = BankTextureRelease;
    c.pfnEffectFile = BankEffectFile;
    c.pfnEffectFileRelease = BankFileRelease;
    c.pfnModelFile = BankModelFile;
    c.pfnModelFileRelease = BankFileRelease;
    c.pfnInit = BankInit;
    c.pfnShutdown = BankShutdown;
    c.pfnRenderTarget = BankRenderTarget;
    return c;
}

bool RunEffectShaderBank(const u8* pData, size_t uSize)
{
    // An empty block is no block: the runtime is never handed a null address.
    const FuzzBytes bank = uSize > 0 ? FuzzCopy(pData, uSize) : FuzzBytes(1, 0);
    FuzzBankHost host;
    host.pBank = &bank;
    host.rock = DemoActRockModel();
    const Bm3FileDesc effects[] = {DemoActSpriteEffect(), DemoActPointEffect(), DemoActQuadEffect(),
                                   DemoActStripEffect(),  DemoActModelEffect(), DemoActGpuEffect(),
                                   DemoActGeneratorEffect()};
    for (size_t i = 0; i < std::size(effects); ++i) {
        host.files["E" + std::to_string(i)] = WriteBm3File(effects[i]);
    }
    g_pBankHost = &host;

    plat::ResetCheckedConfig();
    plat::Display* pDisplay = nullptr;
    plat::Device* pDevice = nullptr;
    plat::PresentParams params;
    params.uBackBufferWidth = 320;
    params.uBackBufferHeight = 240;
    if (plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay) != plat::RESULT_OK ||
        pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING, &params,
                               &pDevice) != plat::RESULT_OK) {
        plat::SafeRelease(pDisplay);
        // The callbacks are not installed yet on this path, so only the display and the host
        // pointer need undoing.
        g_pBankHost = nullptr;
        return false;
    }
    pDevice->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &host.pSpark);
    Bm3SetHostCallbacks(BankCallbacks());
    *Bm3GetSceneParams() = Bm3SceneParams{};
    int graphics = 0;
    // The runtime asks for the bank through BankInit, so the host pointer and the callbacks must
    // be in place by now. This result alone decides what the run returns.
    const bool bInit = Bm3Init(Bm3InitParams{2048, 0, &graphics, pDevice});
    if (bInit) {
        std::vector<Bm3Instance*> instances;
        for (const auto& [name, image] : host.files) {
            Bm3InstanceDesc desc;
            desc.pszName = name.c_str();
            // An effect that cannot be created is left out, and the others still play.
            if (Bm3Instance* p = Bm3CreateInstance(desc)) {
                instances.push_back(p);
            }
        }
        for (s32 iFrame = 0; iFrame < 3; ++iFrame) {
            for (Bm3Instance* p : instances) {
                Bm3UpdateInstance(p);
            }
            // Instances are updated even if the scene cannot begin. Drawing nests the runtime's
            // frame inside the device's scene, so the frame ends before the scene does.
            if (pDevice->BeginScene() == plat::RESULT_OK) {
                Bm3BeginFrame();
                for (Bm3Instance* p : instances) {
                    Bm3DrawInstance(p);
                }
                Bm3EndFrame();
                pDevice->EndScene();
            }
            Bm3FlipSceneParams();
        }
        for (Bm3Instance* p : instances) {
            Bm3DestroyInstance(p);
        }
    }
    // Runs after a failed init too, and before the callbacks are cleared, so that memory can still
    // go back through BankFree.
    Bm3Shutdown();
    Bm3SetHostCallbacks(Bm3HostCallbacks{});
    *Bm3GetSceneParams() = Bm3SceneParams{};
    // The runtime is already down here; texture, device and display then go in the reverse order
    // of their creation.
    plat::SafeRelease(host.pSpark);
    plat::SafeRelease(pDevice);
    plat::SafeRelease(pDisplay);
    plat::ResetCheckedConfig();
    // Calls free directly because BankFree erases from this very map, which would invalidate the
    // iterator of the loop.
    for (const auto& [pBlock, uBytes] : host.live) {
        std::free(pBlock);
    }
    g_pBankHost = nullptr;
    return bInit;
}

std::vector<FuzzBytes> EffectShaderBankSeeds()
{
    // The game's bank, and a small one: a few shaders in each section.
    Bm3BankSections small = MakeEffectShaderSections();
    for (auto& section : small) {
        // The test keeps resize from growing a section: one with 2 shaders stays at 2, one with 10
        // is cut to its first 3.
        if (section.size() > 3) {
            section.resize(3);
        }
    }
    return {WriteEffectShaderBank(), WriteShaderBankSections(small)};
}

}  // namespace

ORV_FUZZ_TARGET(effect_shader_bank, RunEffectShaderBank, EffectShaderBankSeeds);
