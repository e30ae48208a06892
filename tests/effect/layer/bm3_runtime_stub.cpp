/*
 * Replaces the effect runtime with bookkeeping: one heap-allocated record holds the host
 * callbacks, the scene, the frame counts and the list of instances. The code under test reaches it
 * through the Bm3 functions, while a test reads and changes the same record through Stub and
 * StubOf. Destroyed instances stay listed with their counts, and StubReset is what frees them.
 */
#include "bm3_runtime_stub.h"

#include <cstring>

namespace {

StubRuntime* s_pStub = new StubRuntime;

}  // namespace

StubRuntime& Stub()
{
    return *s_pStub;
}

// Deletes the record itself, so references from Stub(), instance pointers and stored callbacks do
// not outlive this call. It has to run before the layer starts and hands over its callbacks, not
// after.
void StubReset()
{
    for (StubInstance* p : s_pStub->instances) {
        delete p;
    }
    delete s_pStub;
    s_pStub = new StubRuntime;
}

StubInstance* StubOf(Bm3Instance* pInstance)
{
    return reinterpret_cast<StubInstance*>(pInstance);
}

void Bm3SetHostCallbacks(const Bm3HostCallbacks& c)
{
    Stub().pAlloc = c.pfnAlloc;
    Stub().pFree = c.pfnFree;
    Stub().pTexture = c.pfnTexture;
    Stub().pEffectFile = c.pfnEffectFile;
    Stub().pInit = c.pfnInit;
    Stub().pRenderTarget = c.pfnRenderTarget;
}

bool Bm3SetAllocFunc(Bm3AllocFunc p) { Stub().pAlloc = p; return true; }
bool Bm3SetFreeFunc(Bm3FreeFunc p) { Stub().pFree = p; return true; }
bool Bm3SetAllocFuncKind1(Bm3AllocFunc) { return true; }
bool Bm3SetFreeFuncKind1(Bm3FreeFunc) { return true; }
bool Bm3SetAllocFuncKind2(Bm3AllocFunc) { return true; }
bool Bm3SetFreeFuncKind2(Bm3FreeFunc) { return true; }
bool Bm3SetTextureFunc(Bm3TextureFunc p) { Stub().pTexture = p; return true; }
bool Bm3SetTextureReleaseFunc(Bm3TextureReleaseFunc) { return true; }
bool Bm3SetEffectFileFunc(Bm3FileFunc p) { Stub().pEffectFile = p; return true; }
bool Bm3SetEffectFileReleaseFunc(Bm3FileReleaseFunc) { return true; }
bool Bm3SetModelFileFunc(Bm3FileFunc) { return true; }
bool Bm3SetModelFileReleaseFunc(Bm3FileReleaseFunc) { return true; }
bool Bm3SetInitFunc(Bm3InitFunc p) { Stub().pInit = p; return true; }
bool Bm3SetShutdownFunc(Bm3ShutdownFunc) { return true; }
bool Bm3SetRenderTargetFunc(Bm3RenderTargetFunc p) { Stub().pRenderTarget = p; return true; }
bool Bm3SetUserValue(u32) { return true; }

bool Bm3Init(const Bm3InitParams&)
{
    Stub().bInitCalled = true;
    return Stub().bInitResult;
}

void Bm3Shutdown()
{
    Stub().bShutdown = true;
}

Bm3Instance* Bm3CreateInstance(const Bm3InstanceDesc& desc)
{
    if (desc.pszName == nullptr || Stub().bFailCreate) {
        return nullptr;
    }
    auto* p = new StubInstance;
    // StubOf casts the host pointer straight back to the record, which works only while host is
    // the first member.
    static_assert(offsetof(StubInstance, host) == 0);
    p->name = desc.pszName;
    if (Stub().pEffectFile != nullptr) {
        // The callback is asked by name during creation, so a file must be registered before its
        // instances for pImage to be set.
        Bm3FileRequest req{desc.pszName, nullptr, 0, 0};
        Stub().pEffectFile(&req);
        p->pImage = req.pImage;
    }
    Stub().instances.push_back(p);
    return &p->host;
}

void Bm3DestroyInstance(Bm3Instance* pInstance)
{
    if (pInstance != nullptr) {
        StubOf(pInstance)->bAlive = false;
    }
}

void Bm3UpdateInstance(Bm3Instance* pInstance)
{
    StubInstance* p = StubOf(pInstance);
    ++p->iUpdates;
    p->fLastStep = pInstance->fStep;
    // A null matrix leaves the previous one in afLastMatrix, so bUsedMatrix has to be read first.
    p->bUsedMatrix = pInstance->pMatrix != nullptr;
    if (pInstance->pMatrix != nullptr) {
        std::memcpy(p->afLastMatrix, pInstance->pMatrix, sizeof(p->afLastMatrix));
    }
}

void Bm3DrawInstance(Bm3Instance* pInstance)
{
    ++StubOf(pInstance)->iDraws;
    Stub().drawOrder.push_back(StubOf(pInstance));
}

bool Bm3IsInstanceDone(Bm3Instance* pInstance)
{
    return StubOf(pInstance)->bDone;
}

void Bm3RestartInstance(Bm3Instance* pInstance)
{
    ++StubOf(pInstance)->iRestarts;
    StubOf(pInstance)->bDone = false;
}

Bm3SceneParams* Bm3GetSceneParams()
{
    return &Stub().scene;
}

void Bm3BeginFrame()
{
    ++Stub().iBeginFrames;
}

void Bm3EndFrame()
{
    ++Stub().iEndFrames;
}
