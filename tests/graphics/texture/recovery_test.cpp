// Device-loss recovery: registration by texture sets and packs, and a device
// reset run the way the device code runs it around the renderer's halves.
#include "texture_fixture.h"

#include <string>
#include <thread>
#include <vector>

#include "system/cat/cat_fixture.h"
#include "graphics/cat_texture_builder.h"
#include "graphics/ctexture.h"
#include "system/cat_resident.h"
#include "system/cgamemem.h"
#include "tools/texture_bundle_writer.h"

namespace {

// Records the reset operations it is given, into a shared log.
class LoggingObject : public CRecoverableObject {
public:
    LoggingObject(std::string* pLog, char cName) : m_pLog(pLog), m_cName(cName) {}
    s32 ReleaseDeviceObjects() override { return Note('r'); }
    s32 CreateDeviceObjects() override { return Note('c'); }
    s32 OnDeviceReset() override { return Note('n'); }

private:
    s32 Note(char c)
    {
        *m_pLog += c;
        *m_pLog += m_cName;
        *m_pLog += ' ';
        return 0;
    }
    std::string* m_pLog;
    char m_cName;
};

class RecoveryTest : public TextureTest {
protected:
    // The device code's reset: the release half (unless told not to), its
    // own buffers released, Reset, buffers made again, the re-create half
    // with the after-reset notices.
    plat::Result ResetTo(u32 uWidth, u32 uHeight, bool bReleaseRecoverable = true)
    {
        if (Checked()->IsInScene()) s_pDevice->EndScene();
        if (bReleaseRecoverable) {
            EXPECT_EQ(ReleaseRecoverableResources(), 0);
        }
        ReleaseRing();
        plat::PresentParams pp = Params(uWidth, uHeight);
        const plat::Result e = s_pDevice->Reset(&pp);
        if (e == plat::RESULT_OK) {
            SetBackBufferSize(s32(uWidth), s32(uHeight));
            EXPECT_TRUE(MakeRing());
            EXPECT_EQ(RecreateRecoverableResources(), 0);
            GetRecoverResourceManager().NotifyObjectsReset();
        }
        return e;
    }

    static size_t Registered(const TextureEntry* pEntry)
    {
        size_t n = 0;
        for (const TextureEntry* p : GetRecoverResourceManager().GetEntries()) n += p == pEntry ? 1 : 0;
        return n;
    }
    static size_t RegisteredCount() { return GetRecoverResourceManager().GetEntries().size(); }
};

TEST_F(RecoveryTest, ResetMakesRecoverableTexturesAgainAtTheNewScreenSize)
{
    const std::vector<u8> bundle = WriteTextureBundle({Png(8, 8), Dds(8, 8, true)});
    CTexture target, images, fixed, kept, gone, linked;
    for (CTexture* p : {&target, &images, &fixed, &kept, &gone, &linked}) p->Init();
    ASSERT_EQ(target.CreateRenderTarget(1280, 720, "BlurTex", 1, 0, 1), 1);
    ASSERT_EQ(images.LoadInMemory(bundle.data(), bundle.size(), "images"), 2);
    ASSERT_EQ(fixed.CreateRenderTarget(85, 285, "UI3", 0, 0, 1), 1);
    kept.SetRecoverable(0);
    ASSERT_EQ(kept.LoadInMemory(bundle.data(), bundle.size(), "kept"), 2);
    ASSERT_EQ(gone.CreateRenderTarget(64, 64, "gone", 0, 0, 1), 1);
    gone.Release();
    ASSERT_EQ(linked.CreateEmpty("linked", 1), 1);
    ASSERT_EQ(linked.LinkEntry(&images, 0, 0), 1);
    TextureEntry depth;
    ASSERT_TRUE(depth.CreateDepthTarget(256, 128));
    GetRecoverResourceManager().RegisterEntry(&depth);
    std::string log;
    LoggingObject a(&log, 'a'), b(&log, 'b');
    GetRecoverResourceManager().RegisterObject(&a);
    GetRecoverResourceManager().RegisterObject(&b);

    EXPECT_EQ(RegisteredCount(), 1u + 2u + 1u + 1u + 1u) << "target, images, fixed, linked, depth";
    EXPECT_EQ(Registered(kept.GetEntries()), 0u);
    images.SetAddressU(1, TEX_ADDRESS_CLAMP);
    plat::Texture* pKeptTexture = kept.GetEntry(0)->pTexture;

    // With the targets still alive the device refuses to reset.
    EXPECT_EQ(ResetTo(1920, 1080, false), plat::RESULT_INVALID_CALL);
    EXPECT_EQ(log, "");

    ASSERT_EQ(ResetTo(1920, 1080), plat::RESULT_OK);
    EXPECT_EQ(log, "ra rb ca cb na nb ");
    // Targets follow the screen, fixed-size ones included.
    for (CTexture* p : {&target, &fixed}) {
        const TextureEntry* e = p->GetEntry(0);
        ASSERT_NE(e->pTexture, nullptr);
        EXPECT_NE(e->pSurface, nullptr);
        EXPECT_EQ(p->GetWidth(0), 1920);
        EXPECT_EQ(p->GetHeight(0), 1080);
        EXPECT_EQ(e->uKind, TEX_KIND_TARGET);
        EXPECT_EQ(e->uCreateA, 1080u);
    }
    EXPECT_EQ(target.GetEntry(0)->iFormat, TEX_FORMAT_R8G8B8);
    // Images are made again from the bundle with their sampler codes kept.
    for (s32 i = 0; i < 2; ++i) {
        ASSERT_NE(images.GetEntry(i)->pTexture, nullptr) << i;
        EXPECT_EQ(images.GetEntry(i)->uKind, TEX_KIND_IMAGE);
    }
    EXPECT_EQ(images.GetEntry(1)->iAddressU, TEX_ADDRESS_CLAMP);
    EXPECT_EQ(images.GetEntry(1)->iMipFilter, TEX_FILTER_LINEAR);
    EXPECT_EQ(images.GetWidth(0), 8);
    // Depth targets keep their own size; unregistered and empty entries are left alone.
    EXPECT_EQ(depth.GetWidth(), 256);
    EXPECT_EQ(depth.GetHeight(), 128);
    EXPECT_EQ(depth.iFormat, TEX_FORMAT_D24S8);
    EXPECT_EQ(kept.GetEntry(0)->pTexture, pKeptTexture);
    EXPECT_EQ(linked.GetEntries()[0].uKind, TEX_KIND_NONE);
    EXPECT_EQ(linked.GetEntries()[0].pTexture, nullptr);
    EXPECT_EQ(linked.GetEntry(0), images.GetEntry(0));

    // A second reset works the same way (nothing was left behind by the first).
    ASSERT_EQ(ResetTo(1280, 720), plat::RESULT_OK);
    EXPECT_EQ(target.GetWidth(0), 1280);

    GetRecoverResourceManager().UnregisterEntry(&depth);
    depth.ReleaseTexture();
    for (CTexture* p : {&target, &images, &fixed, &kept, &linked}) p->Release();
    EXPECT_EQ(RegisteredCount(), 0u);
}

TEST_F(RecoveryTest, ARefusedRecreationIsRetriedAtTheNextReset)
{
    CTexture target;
    target.Init();
    ASSERT_EQ(target.CreateRenderTarget(1280, 720, "CrossFadeTex", 1, 0, 1), 1);
    ASSERT_EQ(ReleaseRecoverableResources(), 0);
    EXPECT_EQ(target.GetEntry(0)->pTexture, nullptr);
    EXPECT_EQ(target.GetEntry(0)->uKind, TEX_KIND_TARGET);
    Checked()->FailNextAllocations(1);
    EXPECT_EQ(RecreateRecoverableResources(), 0);
    EXPECT_EQ(target.GetEntry(0)->pTexture, nullptr);
    EXPECT_EQ(target.GetEntry(0)->uKind, TEX_KIND_TARGET);
    EXPECT_EQ(RecreateRecoverableResources(), 0);
    EXPECT_EQ(target.GetWidth(0), 1280);
    target.Release();
}

TEST_F(RecoveryTest, ListsOnlyEverNameLivingEntries)
{
    CRecoverResourceManager& m = GetRecoverResourceManager();
    TextureEntry e;
    m.RegisterEntry(&e);
    m.RegisterEntry(&e);
    m.RegisterEntry(nullptr);
    EXPECT_EQ(Registered(&e), 2u);
    m.UnregisterEntry(&e);
    EXPECT_EQ(Registered(&e), 0u) << "one unregistration removes every node of the entry";
    EXPECT_EQ(ReleaseRecoverableResources(), 0);
    EXPECT_EQ(RecreateRecoverableResources(), 0);

    // A released set leaves the list in index order as it joined.
    CTexture a, b;
    a.Init();
    b.Init();
    ASSERT_EQ(a.CreateEmpty("a", 3), 1);
    ASSERT_EQ(b.CreateEmpty("b", 1), 1);
    std::vector<TextureEntry*> order(m.GetEntries().begin(), m.GetEntries().end());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &a.GetEntries()[0]);
    EXPECT_EQ(order[2], &a.GetEntries()[2]);
    EXPECT_EQ(order[3], &b.GetEntries()[0]);
    a.Release();
    EXPECT_EQ(RegisteredCount(), 1u);

    // Turning the flag off after allocation still unregisters at release:
    // the manager never keeps a freed entry.
    b.SetRecoverable(0);
    b.Release();
    EXPECT_EQ(RegisteredCount(), 0u);

    // A set destroyed without Release takes its entries out of the list too.
    {
        CTexture c;
        c.Init();
        ASSERT_EQ(c.CreateRenderTarget(32, 32, "c", 0, 0, 2), 1);
        EXPECT_EQ(RegisteredCount(), 2u);
    }
    EXPECT_EQ(RegisteredCount(), 0u);
    EXPECT_EQ(ReleaseRecoverableResources(), 0);
    EXPECT_EQ(RecreateRecoverableResources(), 0);

    LoggingObject* pNull = nullptr;
    std::string log;
    LoggingObject o(&log, 'o');
    m.RegisterObject(&o);
    m.RegisterObject(&o);
    m.RegisterObject(pNull);
    m.UnregisterObject(&o);
    EXPECT_TRUE(m.GetObjects().empty());
    m.RegisterObject(&o);
    m.ClearLists();
    EXPECT_TRUE(m.GetObjects().empty());
    EXPECT_TRUE(m.GetEntries().empty());
    GetAppRecoverResourceManager().Clear();
}

// Packs make one texture set per bundle of section 1 through the registered builder.
TEST_F(RecoveryTest, TexturesMadeOnTwoThreadsAtOnceAllRegisterAndLeave)
{
    // The loading screen makes its pictures on the drawing thread while the
    // update thread makes and frees others.
    CRecoverResourceManager& manager = GetRecoverResourceManager();
    const size_t uBefore = manager.GetEntries().size();
    constexpr int kRounds = 20000;
    std::vector<TextureEntry> aEntries(4);
    auto churn = [&](TextureEntry* pA, TextureEntry* pB) {
        for (int i = 0; i < kRounds; ++i) {
            manager.RegisterEntry(pA);
            manager.RegisterEntry(pB);
            manager.UnregisterEntry(pA);
            manager.UnregisterEntry(pB);
        }
    };
    std::thread other(churn, &aEntries[0], &aEntries[1]);
    churn(&aEntries[2], &aEntries[3]);
    other.join();
    EXPECT_EQ(manager.GetEntries().size(), uBefore);
}

class PackTextureTest : public RecoveryTest {
protected:
    void SetUp() override
    {
        RecoveryTest::SetUp();
        GetGameMem()->Init();
        ClearResidentRegistry();
        InstallCatTextureBuilder();
        m_pPool = GetGameMem()->GetPool("TEX_TEST");
    }
    void TearDown() override
    {
        m_Set.Release();
        SetCatObjectBuilder(CAT_OBJECT_TEXTURE, nullptr);
        GetGameMem()->Release();
        RecoveryTest::TearDown();
    }
    std::vector<u8> Archive()
    {
        CCatWriter w;
        w.File(CAT_SECTION_TEXTURE, "chara", WriteTextureBundle({Png(8, 8), Png(4, 4)}));
        w.File(CAT_SECTION_TEXTURE, "icons", WriteTextureBundle({Dds(16, 16, true)}));
        w.NameTable();
        return w.Build();
    }
    GameMemPool* m_pPool = nullptr;
    CCatAsset m_Set;
};

TEST_F(PackTextureTest, RecoverablePacksRegisterTheirTexturesUntilReleased)
{
    ASSERT_TRUE(m_Set.Init());
    ASSERT_TRUE(m_Set.MakeBuff(2));
    CatAssetInfo* pPack = m_Set.GetAssetInfo("TEX");
    ASSERT_EQ(LoadImage(pPack, m_pPool, Archive()), 0);
    ASSERT_TRUE(CatCreateObjects(pPack));
    CTexture* pChara = CatGetTexture(pPack, 0);
    CTexture* pIcons = CatGetTexture(pPack, 1);
    ASSERT_NE(pChara, nullptr);
    ASSERT_NE(pIcons, nullptr);
    EXPECT_EQ(pChara->GetCount(), 2);
    EXPECT_EQ(pIcons->GetCount(), 1);
    EXPECT_EQ(pIcons->GetEntry(0)->iFormat, s32(plat::FMT_DXT1));
    EXPECT_EQ(m_Set.FindTexture("TEX", "icons", 0), pIcons);
    EXPECT_EQ(RegisteredCount(), 3u);

    // The images are made again from the bytes in the pool.
    ASSERT_EQ(ResetTo(1280, 720), plat::RESULT_OK);
    EXPECT_EQ(pChara->GetWidth(0), 8);
    EXPECT_EQ(pIcons->GetWidth(0), 16);

    // Released before its sections go back to the pool: nothing stays registered,
    // and a reset after the pool is gone touches nothing of it.
    ASSERT_TRUE(CatReleasePack(pPack, 0));
    EXPECT_EQ(RegisteredCount(), 0u);
    GetGameMem()->Release();
    ASSERT_EQ(ResetTo(1280, 720), plat::RESULT_OK);
}

TEST_F(PackTextureTest, PacksOfANonRecoverableSetKeepTheirTexturesOutOfTheLists)
{
    ASSERT_TRUE(m_Set.MakeBuff(2));  // the set was never Init: recovery off
    CatAssetInfo* pPack = m_Set.GetAssetInfo("TEX");
    ASSERT_EQ(LoadImage(pPack, m_pPool, Archive()), 0);
    ASSERT_TRUE(CatCreateObjects(pPack));
    ASSERT_NE(CatGetTexture(pPack, 0), nullptr);
    EXPECT_EQ(CatGetTexture(pPack, 0)->GetCount(), 2);
    EXPECT_FALSE(CatGetTexture(pPack, 0)->IsRecoverable());
    EXPECT_EQ(RegisteredCount(), 0u);
    // Managed textures survive a reset untouched.
    plat::Texture* pBefore = CatGetTexture(pPack, 1)->GetEntry(0)->pTexture;
    ASSERT_EQ(ResetTo(1280, 720), plat::RESULT_OK);
    EXPECT_EQ(CatGetTexture(pPack, 1)->GetEntry(0)->pTexture, pBefore);
    ASSERT_TRUE(CatReleasePack(pPack, 0));
}

}  // namespace
