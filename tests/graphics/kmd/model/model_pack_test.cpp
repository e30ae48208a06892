// Models made by packs through the registered builder.
#include "system/cat/cat_fixture.h"
#include "graphics/kmd/model_cat_builder.h"
#include "model_fixture.h"
#include "system/cgamemem.h"

namespace {

// Checks that creating a pack's objects turns its model files into CKmd_Toon models that use the
// pack's bytes in place. SetUp adds game memory, an empty resident registry and the model builder
// to the device fixture; LoadPack then loads an archive and runs the builder over it. Models join
// the recovery list only when their set was initialised with Init, and releasing the pack takes
// them off it.
class ModelPack : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        GetGameMem()->Init();
        ClearResidentRegistry();
        RegisterModelCatBuilder();
        m_pPool = GetGameMem()->GetPool("MODEL_TEST");
    }
    void TearDown() override
    {
        // The set goes before the game memory whose pool holds its packs, and the base tear-down
        // comes last because it counts the device objects left and ends the arena.
        m_Set.Release();
        SetCatObjectBuilder(CAT_OBJECT_MODEL, nullptr);
        GetGameMem()->Release();
        ModelTest::TearDown();
    }

    CatAssetInfo* LoadPack(const std::vector<u8>& archive)
    {
        CatAssetInfo* pPack = m_Set.GetAssetInfo("CHARA");
        EXPECT_EQ(LoadImage(pPack, m_pPool, archive), 0);
        EXPECT_TRUE(CatCreateObjects(pPack));
        return pPack;
    }

    CCatAsset m_Set;
    GameMemPool* m_pPool = nullptr;
};

TEST_F(ModelPack, PacksBuildToonModelsInPlaceAndRegisterThemForRecovery)
{
    ASSERT_TRUE(m_Set.Init());
    ASSERT_TRUE(m_Set.MakeBuff(2));
    std::vector<u8> bad = WriteKmdImage(QuadModel());
    bad[0] = 'x';
    CCatWriter w;
    w.File(0, "body", WriteKmdImage(SkinnedModel()));
    w.File(0, "broken", bad);
    w.NameTable();
    CatAssetInfo* pPack = LoadPack(w.Build());

    CKmd_Toon* pBody = CatFindModel(pPack, "body", 0);
    ASSERT_NE(pBody, nullptr);
    ASSERT_TRUE(pBody->IsBuilt());
    EXPECT_FALSE(pBody->OwnsImage());
    EXPECT_EQ(pBody->GetInstanceCapacity(), 1);
    EXPECT_EQ(pBody->GetImage(), CatGetFile(pPack, 0, 0, nullptr, nullptr)) << "built from the pack's bytes";
    EXPECT_EQ(pBody->FindNodeByName("arm"), 1);
    CKmd_Toon* pBroken = CatFindModel(pPack, "broken", 0);
    EXPECT_FALSE(pBroken->IsBuilt());

    const auto& objects = GetRecoverResourceManager().GetObjects();
    // The broken model is registered too, so releasing and recreating must cope with an object
    // that was never built.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects.front(), pBody);
    ReleaseRecoverableResources();
    EXPECT_EQ(ManagedHeld(), 0u);
    RecreateRecoverableResources();
    EXPECT_EQ(ManagedHeld(), 2u);

    CatReleasePack(pPack, 0);
    EXPECT_TRUE(GetRecoverResourceManager().GetObjects().empty());
    EXPECT_EQ(ManagedHeld(), 0u);
}

TEST_F(ModelPack, PacksOfASetWithoutRecoveryRegisterNothing)
{
    ASSERT_TRUE(m_Set.MakeBuff(1));
    CCatWriter w;
    w.File(0, "face", WriteKmdImage(QuadModel()));
    CatAssetInfo* pPack = LoadPack(w.Build());
    EXPECT_TRUE(CatGetModel(pPack, 0)->IsBuilt());
    EXPECT_TRUE(GetRecoverResourceManager().GetObjects().empty());
    CatReleasePack(pPack, 0);
}

}  // namespace
