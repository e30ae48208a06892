// A story playable loads into what is left of the party's working block and
// refuses a block too small for its rows instead of carving past its end.
#include "chara/cstoryplayable.h"
#include "chara/playable/playable_fixture.h"

namespace playable {
namespace {

using StoryLoad = PlayableTest;

TEST_F(StoryLoad, BlockTooSmallIsRefusedAndLargeEnoughLoads)
{
    WritePacks(true);
    CStoryPlayable* p = GetStoryPlayable(3);
    p->ResetStory();
    p->SetPack(&m_set);
    // A guard after the short block shows nothing was written past it.
    std::vector<u8> small(4096 + 64, 0xAB);
    bool bRefused = false;
    EXPECT_EQ(p->Load(CalcNameHash("n00"), nullptr, small.data(), 4096, &bRefused), 0);
    EXPECT_TRUE(bRefused);
    EXPECT_FALSE(p->IsLoaded());
    for (size_t i = 4096; i < small.size(); ++i) {
        ASSERT_EQ(small[i], 0xAB) << "byte " << i << " past the block";
    }

    std::vector<u8> block(size_t(GetPlayableWorkSize()), 0);
    p->ResetStory();
    p->SetPack(&m_set);
    bRefused = true;
    const s32 nUsed = p->Load(CalcNameHash("n00"), nullptr, block.data(), s32(block.size()), &bRefused);
    EXPECT_FALSE(bRefused);
    EXPECT_TRUE(p->IsLoaded());
    EXPECT_GT(nUsed, 0);
    EXPECT_LE(nUsed, s32(block.size()));
    EXPECT_EQ(p->GetCharaName(), CalcNameHash("n00"));
    p->Release();
}

}  // namespace
}  // namespace playable
