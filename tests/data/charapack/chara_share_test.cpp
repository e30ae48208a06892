// Archives shared between slots: one load for two slots, copies outliving
// their source, the records handed back to their own set, a pack still
// loading never shared, and the shutdown with shares outstanding.
#include "charapack_fixture.h"

using namespace charatest;

namespace {

// n00 and n01 use one motion archive.
const std::vector<ListedArchive> kShared = {
    {"CHARA", {"n00", "h0"}, "chara/n00_h0.cat"},
    {"CHARA", {"n00", "MOTION", "cmn"}, "chara/common.cat"},
    {"CHARACOS", {"n00", "c0"}, "cos/n00_c0.cat"},
    {"CHARA", {"n01", "h0"}, "chara/n01_h0.cat"},
    {"CHARA", {"n01", "MOTION", "cmn"}, "chara/common.cat"},
    {"CHARA", {"n02", "h0"}, "chara/n02_h0.cat"},
    {"CHARA", {"n02", "MOTION", "cmn"}, "chara/n02_cmn.cat"},
};

}  // namespace

TEST_F(CharaTest, AnArchiveAnotherSlotHoldsIsSharedAndOutlivesItsSource)
{
    List(kShared);
    const CharaRequest first{GetCharaKey(0), 0, 0, 0, 0};
    const CharaRequest second{GetCharaKey(1), 0, 0, 0, 0};
    ASSERT_EQ(RequestCharaResource(&first), 0);
    LoadAll();
    CreateCharaResourceObjects();
    const s32 iModelsMade = m_aBuilder[CAT_OBJECT_MODEL].iMade;

    ASSERT_EQ(RequestCharaResource(&second), 1);
    ASSERT_EQ(Queued(), 1) << "only the model of n01 is loaded; the motion is shared";
    CharaResource* pSource = GetCharaResource(0);
    CharaResource* pCopy = GetCharaResource(1);
    EXPECT_EQ(reinterpret_cast<CatAssetInfo*>(GetLoadRequest(0)->aArg[1]), Pack(pCopy, CHARA_PACK_MODEL));
    CatAssetInfo* pCopyMotion = Pack(pCopy, CHARA_PACK_MOTION);
    EXPECT_EQ(pCopyMotion->ppFilePtr, Pack(pSource, CHARA_PACK_MOTION)->ppFilePtr);
    EXPECT_TRUE(IsResident(pCopyMotion));
    LoadAll();
    CreateCharaResourceObjects();
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iMade, iModelsMade + 1) << "the shared archive is not built again";

    // The source goes; the copy still reads the archive.
    UnloadCharaResource(GetCharaKey(0));
    EXPECT_EQ(Holds(pCopy, CHARA_PACK_MOTION), "chara/common.cat");
    EXPECT_NE(AsFake(CatFindModelHandle(pCopyMotion, "body", 0)), nullptr);
    EXPECT_EQ(AsFake(CatFindModelHandle(pCopyMotion, "body", 0))->uMagic, kConstructed);

    // The copy goes too: the archive is destroyed, and every record of the
    // slot is handed back to its own set, so that what it loads next is
    // carved from there.
    BlockAllocatorBase* pOwn = pCopy->pOwnAllocator;
    ASSERT_NE(pOwn, pSource->pOwnAllocator);
    EXPECT_EQ(pCopyMotion->pAllocator, pSource->pOwnAllocator) << "a copy points into its source's set";
    UnloadCharaResource(GetCharaKey(1));
    for (s32 i = 0; i < pCopy->Asset.GetPackCount(); ++i) {
        EXPECT_EQ(pCopy->Asset.GetPackAt(i)->pAllocator, pOwn) << "record " << i;
    }
    EXPECT_TRUE(PoolIsFree());
    EXPECT_FALSE(IsResident(pCopyMotion));

    const CharaRequest third{GetCharaKey(2), 0, 0, 0, 0};
    ASSERT_EQ(RequestCharaResource(&third), 0);
    const CharaRequest fourth{GetCharaKey(1), 0, 0, 0, 0};
    ASSERT_EQ(RequestCharaResource(&fourth), 1);
    LoadAll();
    EXPECT_EQ(Pack(pCopy, CHARA_PACK_MOTION)->pAllocator, pOwn);
    EXPECT_EQ(Holds(pCopy, CHARA_PACK_MOTION), "chara/common.cat");
    EXPECT_FALSE(IsResident(Pack(pCopy, CHARA_PACK_MOTION))) << "loaded on its own, nothing to share from";
}

TEST_F(CharaTest, APackStillLoadingIsNotShared)
{
    List(kShared);
    FastLoadOff();
    const CharaRequest first{GetCharaKey(0), 0, 0, 0, 0};
    ASSERT_EQ(RequestCharaResource(&first), 0);
    // The model's head is in, its sections are still arriving.
    CatAssetInfo* pSourceModel = Pack(GetCharaResource(0), CHARA_PACK_MODEL);
    FramesUntil([&] { return CatIsLoaded(pSourceModel); });
    ASSERT_EQ(pSourceModel->apSection[CAT_SECTION_NAMES], nullptr);

    const CharaRequest kind1{GetCharaKey(0), 0, 0, 0, 1};
    ASSERT_EQ(RequestCharaResource(&kind1), 1);
    EXPECT_FALSE(IsResident(pSourceModel));
    LoadAll();
    CatAssetInfo* pOther = Pack(GetCharaResource(1), CHARA_PACK_MODEL);
    EXPECT_EQ(Holds(GetCharaResource(1), CHARA_PACK_MODEL), "chara/n00_h0.cat");
    EXPECT_NE(pOther->ppFilePtr, pSourceModel->ppFilePtr) << "a copy of its own";
    ClearCharaResources();
    EXPECT_TRUE(PoolIsFree()) << "both copies gave their sections back";
}

// A copy's tables and objects live in the buffer of the set that loaded the
// archive. Released slot by slot, slot 0's set would go while slot 1 still
// held the last reference, and its release would then free into a buffer
// already given back (the sanitizer reports it).
TEST_F(CharaTest, ShutdownUnloadsEveryShareBeforeReleasingAnySet)
{
    List(kShared);
    const CharaRequest n0{GetCharaKey(0), 0, 0, 0, 0};
    const CharaRequest n0b{GetCharaKey(0), 0, 0, 0, 1};
    const CharaRequest n1{GetCharaKey(1), 0, 0, 0, 0};
    ASSERT_EQ(RequestCharaResource(&n0), 0);
    LoadAll();
    ASSERT_EQ(RequestCharaResource(&n0b), 1);
    ASSERT_EQ(RequestCharaResource(&n1), 2);
    EXPECT_EQ(Queued(), 1);
    LoadAll();
    CreateCharaResourceObjects();

    ReleaseCharaResources();
    EXPECT_EQ(GetCharaResourceCount(), 0);
    for (const FakeBuilder& b : m_aBuilder) {
        EXPECT_EQ(b.iDestroyed, b.iConstructed) << "every object destroyed once";
    }
    EXPECT_EQ(GameMemGetArea(GetGameMem()->GetPool(CHARA_RESOURCE_POOL), MEM_KIND_DATA)->iSize, 0) << "pool freed";
    EXPECT_EQ(RequestCharaResource(&n0), -1) << "no slot after the release";

    // Set up again: a fresh pool and twelve empty slots.
    SetupCharaResources();
    EXPECT_EQ(GetCharaResourceCount(), CHARA_RESOURCE_SLOTS);
    EXPECT_TRUE(PoolIsFree());
    EXPECT_EQ(GameMemGetArea(GetGameMem()->GetPool(CHARA_RESOURCE_POOL), MEM_KIND_TEXTURE)->iSize,
              CHARA_POOL_TEXTURE_AREA);
}
