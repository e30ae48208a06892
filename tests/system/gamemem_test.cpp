/*
 * Exercises named memory pools, whose records hold one area per kind, together with a node list.
 * The pool tests go from a name to a record, give that record an area, carve pieces from it and
 * free them, watching both the area's remaining bytes and the byte count kept by CMemory. Records
 * outlive their areas, so pointers and indices taken before FreePool are used again after it. The
 * list tests cover out-of-range reads and a node buffer supplied by the caller. The last block is
 * built only with ORV_POISON_ENABLED and expects certain reads to end the process.
 */
#include <gtest/gtest.h>

#include <string>

#include "system/arena_fixture.h"
#include "system/cgamemem.h"
#include "system/cnodelist.h"
#include "system/name_hash.h"
#include "system/poison.h"

namespace {

class GameMemTest : public ArenaTest {
protected:
    // The base fixture is set up first and torn down last, so m_Mem spends its whole working life
    // between the two.
    void SetUp() override
    {
        ArenaTest::SetUp();
        m_Mem.Init();
    }
    void TearDown() override
    {
        m_Mem.Release();
        // Checked before ArenaTest::TearDown, so a zero here is the work of Release alone. This
        // makes every test in the fixture a leak check as well.
        EXPECT_EQ(m_Mem.GetPoolCount(), 0);
        EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
        ArenaTest::TearDown();
    }
    CGameMem m_Mem;
};

TEST_F(GameMemTest, PoolsAreFoundByNameCarvedAndReleasedAsAWhole)
{
    m_Mem.AllocDataArea("SCENE_MEM", 1000, 16);
    m_Mem.AllocTextureArea("FIELD_MEM", 4096, 16);
    const s32 iScene = m_Mem.FindPoolByName("SCENE_MEM");
    ASSERT_EQ(iScene, 0);
    EXPECT_EQ(m_Mem.FindPool(CalcNameHash("FIELD_MEM")), 1);
    // The lookup is case-sensitive, and a miss gives -1 without adding a record.
    EXPECT_EQ(m_Mem.FindPoolByName("scene_mem"), -1);

    GameMemPool* pScene = m_Mem.GetPool("SCENE_MEM");
    ASSERT_NE(pScene, nullptr);
    // Area sizes are rounded up to the alignment: 1000 becomes 63 * 16 = 1008.
    EXPECT_EQ(GameMemGetArea(pScene, MEM_KIND_DATA)->iSize, 1008);
    EXPECT_EQ(GameMemGetRemaining(pScene, MEM_KIND_DATA), 1008);
    EXPECT_EQ(GameMemGetRemaining(pScene, MEM_KIND_TEXTURE), 0);

    u8* a = static_cast<u8*>(m_Mem.Alloc("SCENE_MEM", 100, MEM_KIND_DATA));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, GameMemGetArea(pScene, MEM_KIND_DATA)->Handle.m_pData);
    EXPECT_EQ(a[0], 0);  // arena areas start zeroed
    // Pieces are rounded the same way, so a request for 100 bytes uses 112 and leaves 896.
    EXPECT_EQ(GameMemGetRemaining(pScene, MEM_KIND_DATA), 1008 - 112);
    EXPECT_EQ(m_Mem.Alloc("SCENE_MEM", 1000, MEM_KIND_DATA), nullptr);  // more than the area holds
    GameMemFree(pScene, a, MEM_KIND_DATA);
    EXPECT_EQ(GameMemGetRemaining(pScene, MEM_KIND_DATA), 1008);

    const u64 uInUse = CMemory::GetStats().uBytesInUse;
    m_Mem.FreePool("SCENE_MEM");
    // Only the data area of SCENE_MEM goes back, at its rounded size; FIELD_MEM keeps its texture
    // area.
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, uInUse - 1008);
    // pScene is still valid here because FreePool empties the record but does not remove it.
    EXPECT_EQ(GameMemGetArea(pScene, MEM_KIND_DATA)->iSize, 0);
    EXPECT_EQ(m_Mem.Alloc("SCENE_MEM", 16, MEM_KIND_DATA), nullptr);

    // The record, its index and its name stay for the next use.
    m_Mem.AllocDataArea("SCENE_MEM", 64, 16);
    EXPECT_EQ(m_Mem.FindPoolByName("SCENE_MEM"), iScene);
    EXPECT_EQ(m_Mem.GetPoolCount(), 2);
    EXPECT_NE(m_Mem.Alloc("SCENE_MEM", 64, MEM_KIND_DATA), nullptr);
}

TEST_F(GameMemTest, LookupsCreateOnlyWhereTheyShould)
{
    // Alloc only looks a name up, while GetPool, FreePool and CreatePool add a record for a name
    // they do not find. That is why FreePool on an unused name below brings the count to 2.
    EXPECT_EQ(m_Mem.Alloc("NEVER_USED", 16, MEM_KIND_DATA), nullptr);
    EXPECT_EQ(m_Mem.GetPoolCount(), 0);

    GameMemPool* pPool = m_Mem.GetPool("TITLE_UI_MEM");
    ASSERT_NE(pPool, nullptr);
    EXPECT_EQ(pPool->uNameKey, CalcNameHash("TITLE_UI_MEM"));
    EXPECT_EQ(GameMemGetRemaining(pPool, MEM_KIND_DATA), 0);
    m_Mem.FreePool("saveload_mem");
    EXPECT_EQ(m_Mem.GetPoolCount(), 2);
    EXPECT_EQ(m_Mem.GetPool("TITLE_UI_MEM"), pPool);
    // Creating a name that exists returns its index and adds nothing.
    EXPECT_EQ(m_Mem.CreatePool("saveload_mem"), 1);

    // A record with key 0 (the empty name's key) is taken by the next new name.
    EXPECT_EQ(m_Mem.CreatePool(""), 2);
    EXPECT_EQ(m_Mem.CreatePool("NEW_MEM"), 2);
    EXPECT_EQ(m_Mem.GetPoolCount(), 3);

    // A null name is refused with -1, and AllocArea with a null name leaves the count alone too.
    EXPECT_EQ(m_Mem.CreatePool(nullptr), -1);
    m_Mem.AllocArea(nullptr, MEM_KIND_DATA, 64, 16);
    EXPECT_EQ(m_Mem.GetPoolCount(), 3);
}

TEST_F(GameMemTest, SecondAreaRequestKeepsTheFirstBlock)
{
    m_Mem.AllocModelArea("FIELD_MEM", 256, 16);
    GameMemPool* pPool = m_Mem.GetPool("FIELD_MEM");
    u8* const pBlock = GameMemGetArea(pPool, MEM_KIND_MODEL)->Handle.m_pData;
    // An area that already has memory ignores further requests, whether they come through the
    // manager or through GameMemSetArea. Pieces already handed out would dangle if the block were
    // replaced.
    m_Mem.AllocModelArea("FIELD_MEM", 4096, 16);
    GameMemSetArea(pPool, MEM_KIND_MODEL, 8192, 16);
    EXPECT_EQ(GameMemGetArea(pPool, MEM_KIND_MODEL)->iSize, 256);
    EXPECT_EQ(GameMemGetArea(pPool, MEM_KIND_MODEL)->Handle.m_pData, pBlock);
}

TEST_F(GameMemTest, SectionsAndKindsSelectTheirArea)
{
    GameMemPool* pPool = m_Mem.GetPool("PACK_MEM");
    for (s32 iKind : {MEM_KIND_DATA, MEM_KIND_MODEL, MEM_KIND_TEXTURE, POOL_KIND_ALIGNED}) {
        // The size depends on the kind, so a mix-up between two areas shows in their sizes.
        GameMemSetArea(pPool, iKind, 64 * iKind, 16);
    }
    struct Case {
        s32 iSection, iKind;
    };
    // Section 0 draws from the model area and section 1 from the texture area; 2, 6 and 11 draw
    // from the data area.
    for (const Case& c : {Case{0, MEM_KIND_MODEL}, Case{1, MEM_KIND_TEXTURE}, Case{2, MEM_KIND_DATA},
                          Case{6, MEM_KIND_DATA}, Case{11, MEM_KIND_DATA}}) {
        const s32 iBefore = GameMemGetRemaining(pPool, c.iKind);
        u8* p = static_cast<u8*>(GameMemAllocForSection(pPool, c.iSection, 16));
        ASSERT_NE(p, nullptr) << c.iSection;
        EXPECT_EQ(GameMemGetRemaining(pPool, c.iKind), iBefore - 16) << c.iSection;
        // Giving the piece back lets the three sections that share the data area start from the
        // same remaining size.
        GameMemFree(pPool, p, c.iKind);
    }

    // Kind 6 lives on the system heap, 16-byte aligned.
    GameMemArea* pAligned = GameMemGetArea(pPool, POOL_KIND_ALIGNED);
    // 64 * 6 = 384. The block number of -1 marks memory that is no arena block.
    EXPECT_EQ(pAligned->iSize, 384);
    EXPECT_EQ(pAligned->Handle.m_iBlockNo, -1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pAligned->Handle.m_pData) % 16, 0u);
    EXPECT_NE(GameMemAlloc(pPool, 384, POOL_KIND_ALIGNED), nullptr);

    // These kinds have no area: setting one does nothing, allocation gives null, and both ways of
    // freeing must leave the other areas alone even when handed a real pointer.
    for (s32 iKind : {0, 3, 4, 7, -1}) {
        GameMemSetArea(pPool, iKind, 64, 16);
        EXPECT_EQ(GameMemAlloc(pPool, 16, iKind), nullptr) << iKind;
        EXPECT_EQ(GameMemGetRemaining(pPool, iKind), 0) << iKind;
        GameMemFree(pPool, pAligned->Handle.m_pData, iKind);
        m_Mem.FreeArea(pPool, iKind);
    }
    EXPECT_EQ(GameMemAlloc(nullptr, 16, MEM_KIND_DATA), nullptr);
    EXPECT_EQ(GameMemGetRemaining(nullptr, MEM_KIND_DATA), 0);
}

TEST_F(GameMemTest, AnAreaThatCannotBeHadStaysEmpty)
{
    // Sixteen bytes more than MEM_DATA_SIZE, so the request fails. The size must stay 0, since a
    // recorded size would make the later request look like a second one and be ignored.
    m_Mem.AllocDataArea("HUGE_MEM", s32(MEM_DATA_SIZE) + 16, 16);
    GameMemPool* pPool = m_Mem.GetPool("HUGE_MEM");
    EXPECT_EQ(GameMemGetArea(pPool, MEM_KIND_DATA)->iSize, 0);
    EXPECT_EQ(GameMemAlloc(pPool, 16, MEM_KIND_DATA), nullptr);
    m_Mem.AllocDataArea("HUGE_MEM", 64, 16);  // a later request that fits is served
    EXPECT_EQ(GameMemGetArea(pPool, MEM_KIND_DATA)->iSize, 64);
}

TEST(NodeList, BadIndicesYieldTheSpareRecord)
{
    CNodeList<s32> list;
    for (s32 i = 0; i < 3; ++i) {
        ASSERT_TRUE(list.Append(10 + i));
    }
    EXPECT_EQ(list.GetCount(), 3);
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(*list.ListGetAt(i), 10 + i);
    }
    s32* pSpare = list.ListGetAt(-1);
    ASSERT_NE(pSpare, nullptr);
    // With three nodes the valid indices are 0 to 2, so the count itself is already out of range.
    EXPECT_EQ(list.ListGetAt(3), pSpare);
    EXPECT_EQ(list.ListGetAt(0x7FFFFFFF), pSpare);
    *pSpare = 99;  // writing the spare record reaches no node
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_NE(list.ListGetAt(i), pSpare);
        EXPECT_EQ(*list.ListGetAt(i), 10 + i);
    }
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    // After Clear even index 0 is out of range, and the spare record keeps its address.
    EXPECT_EQ(list.ListGetAt(0), pSpare);
}

TEST(NodeList, NodePoolRunsOutWithoutWritingAndRewindsOnClear)
{
    using List = CNodeList<std::string>;
    // Declared before the list, so the buffer is destroyed after the nodes that live in it.
    alignas(16) u8 aPool[2 * List::NODE_SIZE + 8];
    List list;
    list.SetNodePool(aPool + 8, 2 * List::NODE_SIZE);  // 8 bytes past an aligned start
    EXPECT_TRUE(list.Append(std::string("first")));
    EXPECT_TRUE(list.Append(std::string("second")));
    // The buffer holds exactly two nodes, so the third Append must fail and leave the count at 2.
    EXPECT_FALSE(list.Append(std::string("third")));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(*list.ListGetAt(1), "second");

    list.Clear();
    EXPECT_TRUE(list.Append(std::string("again")));
    EXPECT_EQ(*list.ListGetAt(0), "again");
    // The element's address lies inside aPool, which shows that Clear made the buffer usable again
    // and the node did not come from elsewhere.
    EXPECT_GE(reinterpret_cast<u8*>(list.ListGetAt(0)), aPool);
    EXPECT_LT(reinterpret_cast<u8*>(list.ListGetAt(0)), aPool + sizeof(aPool));
}

}  // namespace

// In sanitizer builds, what a pool holds but has not handed out is marked:
// one byte past a piece, a freed piece and a freed arena block are reported.
#if defined(ORV_POISON_ENABLED)
using GameMemPoisonDeathTest = GameMemTest;

// The volatile access keeps the compiler from dropping a read whose result is unused.
static u8 ReadByte(const volatile u8* p) { return *p; }

// EXPECT_DEATH runs its statement in a child process, so the test carries on after each reported
// read. The suite name ends in DeathTest, which makes googletest run it ahead of ordinary suites.
TEST_F(GameMemPoisonDeathTest, OverReadsInsideAPoolAreReported)
{
    m_Mem.AllocDataArea("SCENE_MEM", 1024, 16);
    u8* pPiece = static_cast<u8*>(m_Mem.Alloc("SCENE_MEM", 40, MEM_KIND_DATA));
    ASSERT_NE(pPiece, nullptr);
    EXPECT_EQ(ReadByte(pPiece + 39), 0);
    // Byte 39 is the last one asked for. Byte 40 must be reported although pieces are rounded up
    // to 16 bytes, so the padding is marked too.
    EXPECT_DEATH(ReadByte(pPiece + 40), "use-after-poison");

    u8* pSecond = static_cast<u8*>(m_Mem.Alloc("SCENE_MEM", 64, MEM_KIND_DATA));
    ASSERT_NE(pSecond, nullptr);
    EXPECT_DEATH(ReadByte(pSecond + 64), "use-after-poison") << "the untouched rest of the area";
    GameMemFree(m_Mem.GetPool("SCENE_MEM"), pSecond, MEM_KIND_DATA);
    EXPECT_DEATH(ReadByte(pSecond), "use-after-poison") << "a freed piece";

    MemAllocInfo block;
    ASSERT_TRUE(CMemory::MemAlloc(&block, 256, MEM_KIND_DATA, 16));
    // The address is copied out first, so the read after MemFree does not depend on what the
    // handle holds by then.
    u8* pBlock = block.m_pData;
    EXPECT_EQ(ReadByte(pBlock + 255), 0);
    ASSERT_TRUE(CMemory::MemFree(&block));
    EXPECT_DEATH(ReadByte(pBlock), "use-after-poison") << "a freed arena block";
}
#endif
