/*
 * Answers the runtime's host callbacks from the maps of one RtHost and builds and removes the
 * headless device around each test. The callbacks find that data through one global pointer, which
 * SetUp fills before installing them and TearDown clears last. Lookups count the ask first, so a
 * miss is counted too and leaves the request's result as it came. SetUp does not start the
 * runtime; a test does that through Init. TearDown destroys instances, shuts down and then checks
 * for leftovers, in that order.
 */
#include "runtime_fixture.h"

#include <cstring>

namespace {

RtHost* g_pHost = nullptr;

void Alloc(Bm3AllocRequest* p)
{
    // std::aligned_alloc needs a size that is a multiple of the alignment, and one more alignment
    // step keeps a request of 0 from becoming an empty block. A request of 20 bytes aligned to 4
    // becomes alignment 16 and 32 + 16 = 48 bytes.
    const u32 uAlign = p->uAlignment < 16 ? 16 : p->uAlignment;
    const size_t uSize = (p->uSize + uAlign - 1) / uAlign * uAlign + uAlign;
    void* pBlock = std::aligned_alloc(uAlign, uSize);
    Host().live[pBlock] = p->uSize;
    p->pResult = pBlock;
}

void Free(Bm3FreeRequest* p)
{
    auto it = Host().live.find(p->pAddress);
    // The assertion returns from this function when it fails, so an unknown address never reaches
    // std::free.
    ASSERT_NE(it, Host().live.end()) << "a block freed twice or never allocated";
    Host().live.erase(it);
    std::free(p->pAddress);
}

void EffectFile(Bm3FileRequest* p)
{
    ++Host().fileAsks[p->pszName];
    auto it = Host().files.find(p->pszName);
    if (it != Host().files.end()) {
        // Points into the vector held by the map. Adding other names does not move it, but
        // resizing or replacing this entry while the runtime has the file would.
        p->pImage = it->second.data();
        p->uSize = static_cast<u32>(it->second.size());
    }
}

void EffectRelease(Bm3FileReleaseRequest* p)
{
    ++Host().fileReleases[p->pszName];
}

void ModelFile(Bm3FileRequest* p)
{
    ++Host().modelAsks[p->pszName];
    auto it = Host().models.find(p->pszName);
    if (it != Host().models.end()) {
        p->pImage = it->second.data();
        p->uSize = static_cast<u32>(it->second.size());
    }
}

void ModelRelease(Bm3FileReleaseRequest* p)
{
    ++Host().modelReleases[p->pszName];
}

void Texture(Bm3TextureRequest* p)
{
    ++Host().textureAsks[p->pszName];
    auto it = Host().textures.find(p->pszName);
    if (it != Host().textures.end()) {
        p->pTexture = it->second;
        p->pUserValue = it->second;
    }
}

void TextureRelease(Bm3TextureReleaseRequest*)
{
    ++Host().iTextureReleases;
}

void InitBank(Bm3InitBlock* p)
{
    // When told not to answer, leaves the request untouched, which is how a test makes Init fail.
    if (Host().bInitAnswers) {
        p->pAddress = Host().bank.data();
        p->uSize = static_cast<u32>(Host().bank.size());
    }
}

void Shutdown(Bm3ShutdownRequest* p)
{
    ++Host().iShutdowns;
    Host().pShutdownAddress = p->pAddress;
}

void RenderTarget(Bm3RenderTargetRequest* p)
{
    p->pResult = Host().pOverride;
}

}  // namespace

// Valid only between SetUp and TearDown of a test.
RtHost& Host()
{
    return *g_pHost;
}

Bm3HostCallbacks RuntimeTest::HostCallbacks()
{
    Bm3HostCallbacks c{};
    c.pfnAlloc = Alloc;
    c.pfnFree = Free;
    c.pfnTexture = Texture;
    c.pfnTextureRelease = TextureRelease;
    c.pfnEffectFile = EffectFile;
    c.pfnEffectFileRelease = EffectRelease;
    c.pfnModelFile = ModelFile;
    c.pfnModelFileRelease = ModelRelease;
    c.pfnInit = InitBank;
    c.pfnShutdown = Shutdown;
    c.pfnRenderTarget = RenderTarget;
    return c;
}

void RuntimeTest::SetUp()
{
    g_pHost = new RtHost;
    plat::ResetCheckedConfig();
    plat::CheckedConfig config = plat::GetCheckedConfig();
    // A test class's changes have to be in the configuration before the device is created from it.
    AdjustConfig(&config);
    plat::SetCheckedConfig(config);
    plat::Display* pDisplay = nullptr;
    ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay), plat::RESULT_OK);
    plat::PresentParams params;
    params.uBackBufferWidth = 320;
    params.uBackBufferHeight = 240;
    ASSERT_EQ(pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr,
                                     plat::CREATE_HARDWARE_VERTEX_PROCESSING | plat::CREATE_MULTITHREADED, &params,
                                     &m_pDevice),
              plat::RESULT_OK);
    pDisplay->Release();
    m_pChecked = plat::AsChecked(m_pDevice);
    Bm3SetHostCallbacks(HostCallbacks());
    *Bm3GetSceneParams() = Bm3SceneParams{};
}

void RuntimeTest::TearDown()
{
    // A test that destroys instances itself has to empty m_instances, or they would be destroyed a
    // second time here.
    for (Bm3Instance* p : m_instances) {
        Bm3DestroyInstance(p);
    }
    // Runs even when the test never called Init or has already shut down.
    Bm3Shutdown();
    EXPECT_TRUE(Host().live.empty()) << Host().live.size() << " blocks of the host's memory left";
    EXPECT_TRUE(Bm3ListIsEmpty(&Bm3Global().effects.head));
    EXPECT_TRUE(Bm3ListIsEmpty(&Bm3Global().models.head));
    // The callbacks go only after the shutdown, which still needs them to hand memory and files
    // back.
    Bm3SetHostCallbacks(Bm3HostCallbacks{});
    *Bm3GetSceneParams() = Bm3SceneParams{};
    for (plat::Texture* p : m_textures) {
        p->Release();
    }
    if (m_pDevice != nullptr) {
        EXPECT_EQ(m_pDevice->Release(), 0u) << "a device object was left";
    }
    plat::ResetCheckedConfig();
    delete g_pHost;
    g_pHost = nullptr;
}

bool RuntimeTest::Init()
{
    // Only the address of m_graphics matters here: it stands for a graphics object that is
    // present.
    const Bm3InitParams params{2048, 0, &m_graphics, m_pDevice};
    return Bm3Init(params);
}

// Remembers the instance for TearDown; a refused one is answered as null and not remembered.
Bm3Instance* RuntimeTest::Create(const char* pszName)
{
    Bm3InstanceDesc desc;
    desc.pszName = pszName;
    Bm3Instance* p = Bm3CreateInstance(desc);
    if (p != nullptr) {
        m_instances.push_back(p);
    }
    return p;
}

plat::Texture* RuntimeTest::MakeTexture()
{
    plat::Texture* p = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &p), plat::RESULT_OK);
    m_textures.push_back(p);
    return p;
}

Bm3FileDesc FileWith(std::vector<std::string> textures, std::vector<std::string> models,
                     std::vector<std::string> effects)
{
    Bm3FileDesc d;
    d.names[BM3_NAMES_TEXTURE] = std::move(textures);
    d.names[BM3_NAMES_MODEL] = std::move(models);
    d.names[BM3_NAMES_EFFECT] = std::move(effects);
    // A motion module alone: the tree builds empty and the instance is done at once.
    d.root.AddChild(BM3_NODE_GRAVITY);
    return d;
}

std::vector<u8> SmallModel(u32 uMeshes, const char* pszTexture)
{
    Bm3ModelDesc desc;
    for (u32 i = 0; i < uMeshes; ++i) {
        Bm3MeshDesc mesh;
        mesh.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0)};
        mesh.indices = {0, 1, 2};
        if (pszTexture != nullptr) {
            mesh.textureNames[0] = pszTexture;
        }
        desc.meshes.push_back(mesh);
    }
    return WriteBm3Model(desc);
}
