// One loaded archive shared by pack records of several sets.
#include "system/cat/cat_fixture.h"
#include "system/name_hash.h"

namespace {

// Each of the three sets holds its own record for the name "MODEL", so sharing from one index to
// another crosses sets. One archive image is built here and loaded by the tests that need it.
class CatResidentTest : public CatTest {
protected:
    void SetUp() override
    {
        CatTest::SetUp();
        for (CCatAsset& set : m_aSet) {
            // A fatal failure here makes gtest skip the test body, but TearDown still runs.
            ASSERT_TRUE(set.MakeBuff(1));
        }
        CCatWriter w;
        w.File(0, "body", CCatWriter::Bytes("kmd0 body"));
        w.File(2, "run", CCatWriter::Bytes("kmo0 run"));
        w.NameTable();
        m_Image = w.Build();
    }
    void TearDown() override
    {
        for (CCatAsset& set : m_aSet) {
            set.Release();
        }
        // Registry entries outlive the records that made them. FullTableRefusesTheShare never
        // releases its filler keys, so without this call the next test would start with a full
        // table.
        ClearResidentRegistry();
        CatTest::TearDown();
    }
    CatAssetInfo* Pack(s32 i) { return m_aSet[i].GetAssetInfo("MODEL"); }
    // Both kinds must be back to their full area, so a single block left in either one makes this
    // false.
    bool PoolIsFree() { return Remaining(MEM_KIND_MODEL) == AreaSize(MEM_KIND_MODEL) && Remaining(MEM_KIND_DATA) == AreaSize(MEM_KIND_DATA); }

    CCatAsset m_aSet[3];
    std::vector<u8> m_Image;
};

TEST_F(CatResidentTest, OnlyTheLastReferenceDestroysTheSharedCopy)
{
    ASSERT_EQ(LoadImage(Pack(0), m_pPool, m_Image, "chara/c00.cat"), 0);
    ASSERT_TRUE(CatShareResident(Pack(0), Pack(1)));
    ASSERT_TRUE(CatShareResident(Pack(0), Pack(2)));
    EXPECT_TRUE(IsResident(Pack(0)));
    EXPECT_EQ(Pack(2)->uPackKey, CalcNameHash("MODEL"));
    EXPECT_EQ(Pack(2)->ppFilePtr, Pack(0)->ppFilePtr);  // the same loaded data
    EXPECT_EQ(m_aSet[2].FindPackByArchiveKey(CalcNameHash("chara/c00.cat")), Pack(2));

    // The source builds after sharing; the copies find the objects made.
    ASSERT_TRUE(CatCreateObjects(Pack(0)));
    EXPECT_TRUE(ResidentIsBuilt(Pack(1)));
    EXPECT_TRUE(CatCreateObjects(Pack(1)));
    EXPECT_EQ(m_aBuilder[0].iMade, 1);
    EXPECT_EQ(AsFake(CatFindModelHandle(Pack(2), "body", 0))->iMakes, 1);

    // Three records hold the copy. The loader itself goes first, which shows that ownership is not
    // tied to it: the count falls from 3 to 2 to 1 and nothing is unloaded until the release after
    // the loop.
    for (s32 i = 0; i < 2; ++i) {
        EXPECT_TRUE(CatReleasePack(Pack(i), 0));
        EXPECT_FALSE(CatIsLoaded(Pack(i))) << i;
        EXPECT_EQ(m_aBuilder[0].iUnloaded, 0) << i;
        EXPECT_FALSE(PoolIsFree()) << i;
        EXPECT_TRUE(IsResident(Pack(2))) << i;
    }
    EXPECT_TRUE(CatReleasePack(Pack(2), 0));
    EXPECT_EQ(m_aBuilder[0].iUnloaded, 1);
    EXPECT_EQ(m_aBuilder[0].iDestroyed, 1);
    EXPECT_TRUE(PoolIsFree());
    EXPECT_FALSE(IsResident(Pack(2)));
}

TEST_F(CatResidentTest, ShareReplacesWhatTheTargetHeld)
{
    // The target's old archive lives in a second pool, so its release can be measured apart from
    // the shared copy.
    GameMemPool* pOtherPool = GetGameMem()->GetPool("CAT_TEST_OTHER");
    CCatWriter other;
    other.File(9, "GAMESTATUS", CCatWriter::Bytes("rows"));
    ASSERT_EQ(LoadImage(Pack(1), pOtherPool, other.Build(), "other.cat"), 0);
    ASSERT_EQ(LoadImage(Pack(0), m_pPool, m_Image, "chara/c00.cat"), 0);
    ASSERT_TRUE(CatShareResident(Pack(0), Pack(1)));
    EXPECT_EQ(GameMemGetRemaining(pOtherPool, MEM_KIND_DATA), GameMemGetArea(pOtherPool, MEM_KIND_DATA)->iSize);
    EXPECT_TRUE(CatIsArchive(Pack(1), "chara/c00.cat"));

    // Sharing into a record that already shares the archive keeps the count right.
    ASSERT_TRUE(CatShareResident(Pack(0), Pack(1)));
    // A share counted twice would leave the pool in use after both releases; one counted too low
    // would free it at this first release.
    CatReleasePack(Pack(0), 0);
    EXPECT_FALSE(PoolIsFree());
    CatReleasePack(Pack(1), 0);
    EXPECT_TRUE(PoolIsFree());
}

// With every entry in use the archive cannot be counted, so it is not
// shared: each loaded copy keeps exactly one owner.
TEST_F(CatResidentTest, FullTableRefusesTheShare)
{
    CatAssetInfo filler{};
    // Keys start at 1 because a record with key 0 is refused, and each must differ to take an
    // entry of its own.
    for (u32 k = 1; k <= u32(CAT_RESIDENT_MAX); ++k) {
        filler.uArchiveKey = k;
        ASSERT_TRUE(ResidentAddRef(&filler));
    }
    filler.uArchiveKey = 0x12345;
    EXPECT_FALSE(ResidentAddRef(&filler));

    ASSERT_EQ(LoadImage(Pack(0), m_pPool, m_Image), 0);
    EXPECT_FALSE(CatShareResident(Pack(0), Pack(1)));
    EXPECT_FALSE(CatIsLoaded(Pack(1)));
    EXPECT_FALSE(IsResident(Pack(0)));
    // Releasing the record that got no share must leave the source's copy alone.
    CatReleasePack(Pack(1), 0);
    EXPECT_FALSE(PoolIsFree());
    CatReleasePack(Pack(0), 0);
    EXPECT_TRUE(PoolIsFree());
    EXPECT_EQ(m_aBuilder[0].iDestroyed, 1);
}

TEST_F(CatResidentTest, RegistryCallsOnOddRecords)
{
    CatAssetInfo blank{};
    CatAssetInfo keyed{};
    keyed.uArchiveKey = 77;
    // True means the caller has to destroy the data itself, which is also the answer for a record
    // the registry does not know.
    EXPECT_TRUE(ResidentRelease(nullptr));
    EXPECT_TRUE(ResidentRelease(&blank));
    EXPECT_TRUE(ResidentRelease(&keyed));  // not registered: the caller owns it
    EXPECT_FALSE(ResidentAddRef(&blank));
    EXPECT_FALSE(IsResident(&keyed));
    ResidentMarkBuilt(&keyed);
    EXPECT_FALSE(ResidentIsBuilt(&keyed));
    EXPECT_FALSE(CatShareResident(nullptr, &keyed));
    EXPECT_FALSE(CatShareResident(&blank, &keyed));
    // Sharing a record with itself succeeds without taking a reference, so it stays unregistered.
    EXPECT_TRUE(CatShareResident(&keyed, &keyed));
    EXPECT_FALSE(IsResident(&keyed));

    ASSERT_TRUE(ResidentAddRef(&keyed));
    ASSERT_TRUE(ResidentAddRef(&keyed));
    ResidentMarkBuilt(&keyed);
    EXPECT_TRUE(ResidentIsBuilt(&keyed));
    // Two references were added: the first release leaves one and returns false, the second
    // removes the last and returns true.
    EXPECT_FALSE(ResidentRelease(&keyed));
    EXPECT_TRUE(ResidentRelease(&keyed));
    EXPECT_FALSE(ResidentIsBuilt(&keyed));  // the cleared entry forgets it was built
}

}  // namespace
