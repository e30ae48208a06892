// The node list against its invariants: order and count, the spare record
// for an index that names no node, nodes carved back to back from a block
// (at most size / node size of them until Clear rewinds it), Init forgetting
// the block, and heap nodes when there is none.
#include <gtest/gtest.h>

#include <vector>

#include "system/cnodelist.h"

namespace {

struct Rec {
    s32 a = 0;
    s32 b = 0;
};

std::vector<s32> Values(CNodeList<Rec>& list)
{
    std::vector<s32> out;
    for (Rec& r : list) out.push_back(r.a);
    return out;
}

TEST(NodeList, KeepsItsInvariantsWithABlockAndWithoutOne)
{
    CNodeList<Rec> list;
    EXPECT_EQ(list.GetCount(), 0);
    Rec* pSpare = list.ListGetAt(0);
    ASSERT_NE(pSpare, nullptr);
    EXPECT_EQ(list.ListGetAt(-1), pSpare);
    EXPECT_TRUE(Values(list).empty());

    // A block of exactly three nodes: three appends fit, the fourth is refused.
    alignas(CNodeList<Rec>::Node) u8 block[3 * CNodeList<Rec>::NODE_SIZE];
    list.SetNodePool(block, s32(sizeof(block)));
    for (s32 i = 0; i < 3; ++i) EXPECT_TRUE(list.Append(Rec{i + 1, 0}));
    EXPECT_FALSE(list.Append(Rec{9, 0}));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Values(list), (std::vector<s32>{1, 2, 3}));
    EXPECT_EQ(list.ListGetAt(1)->a, 2);
    EXPECT_EQ(list.ListGetAt(3), pSpare);
    const auto* pFirst = reinterpret_cast<const u8*>(list.ListGetAt(0));
    EXPECT_GE(pFirst, block);
    EXPECT_LT(pFirst, block + sizeof(block));

    // Clear rewinds the block: the same three fit again.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(Values(list).empty());
    for (s32 i = 0; i < 3; ++i) EXPECT_TRUE(list.Append(Rec{10 + i, 0}));
    EXPECT_FALSE(list.Append(Rec{99, 0}));

    // Init empties the list and forgets the block: nodes come from the heap.
    list.Init();
    EXPECT_EQ(list.GetCount(), 0);
    for (s32 i = 0; i < 5; ++i) EXPECT_TRUE(list.Append(Rec{i, i}));
    EXPECT_EQ(Values(list), (std::vector<s32>{0, 1, 2, 3, 4}));
    const auto* pHeap = reinterpret_cast<const u8*>(list.ListGetAt(0));
    EXPECT_TRUE(pHeap < block || pHeap >= block + sizeof(block));
    EXPECT_EQ(list.ListGetAt(5), pSpare);
}

}  // namespace
