// The left/right cursor's ten states: follow-ups, loops, the ends that leave
// no state, and the Open and Close slots it keeps from the widget base.
#include "front/front_fixture.h"
#include "ui/common_widgets.h"

namespace {

using namespace fronttest;

// Checks the state machine of the left/right cursor against a written-out table. Each test gets a
// cursor built from a one-element package with ten clips, one for each state. RunOut steps the
// cursor until it leaves a state, which shows both the follow-up of a state that ends and the
// staying power of a loop.
class CursorLR : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        UiElementDesc e("CUR_TEST");
        // The clips get the values 4 to 13, and their order matters: state n is expected to find
        // its motion at occurrence n.
        for (s32 n = 0; n < 10; ++n) {
            e.clips.push_back(UiClipDesc(s16(4 + n)));
        }
        m_pPack = LoadElements({e});
        ASSERT_NE(m_pPack, nullptr);
        m_cursor.Reset();
        m_cursor.Build(m_pPack, "CUR_TEST");
    }
    void TearDown() override
    {
        m_cursor.Release();
        FrontTest::TearDown();
    }
    // Frames until the state is not n any more (at most 100); the state then.
    s32 RunOut(s32 n)
    {
        // A looping state uses up all 100 frames and returns n itself; a state that ends without a
        // follow-up returns -1.
        for (s32 f = 0; f < 100 && m_cursor.GetCurState() == n; ++f) {
            m_cursor.Update(1.0f);
            m_cursor.Calc();
        }
        return m_cursor.GetCurState();
    }
    CCursorLRUi m_cursor;
    CatAssetInfo* m_pPack = nullptr;
};

TEST_F(CursorLR, StatesFollowTheirTable)
{
    struct Row {
        s32 iState;
        bool bLoop;
        s32 iNext;
    };
    // An iNext of -1 stands for no follow-up. State 4 ends in loop 1 and state 9 in loop 6, while
    // states 2 and 7 end with no state at all.
    const Row rows[] = {{0, false, 1}, {1, true, -1}, {2, false, -1}, {3, true, -1}, {4, false, 1},
                        {5, false, 6}, {6, true, -1}, {7, false, -1}, {8, true, -1}, {9, false, 6}};
    for (const Row& r : rows) {
        const CUiStateEntry* pEntry = m_cursor.GetStateEntry(r.iState);
        ASSERT_NE(pEntry, nullptr) << r.iState;
        EXPECT_EQ(pEntry->bLoop != 0, r.bLoop) << r.iState;
        EXPECT_EQ(pEntry->iNext, r.iNext) << r.iState;
        EXPECT_NE(pEntry->pMotion, nullptr) << "motion of occurrence " << r.iState;
        ASSERT_TRUE(m_cursor.PlayState(0, r.iState, 1.0f, UI_PLAY_BOTH));
        if (r.bLoop) {
            EXPECT_EQ(RunOut(r.iState), r.iState) << "a loop never ends by itself";
        } else {
            EXPECT_EQ(RunOut(r.iState), r.iNext) << r.iState;
        }
    }
    // Valid states are 0 to 9, so both neighbours of the range must give null.
    EXPECT_EQ(m_cursor.GetStateEntry(10), nullptr);
    EXPECT_EQ(m_cursor.GetStateEntry(-1), nullptr);
}

TEST_F(CursorLR, OpenAndCloseSlotsPlayNothing)
{
    EXPECT_TRUE(m_cursor.Open());
    EXPECT_FALSE(m_cursor.IsPlaying()) << "only OpenMenuUi starts the in animation";
    EXPECT_FALSE(m_cursor.Close()) << "no state set";
    ASSERT_TRUE(OpenMenuUi(&m_cursor));
    EXPECT_EQ(RunOut(0), 1);
    // Close returns true here only because a state is set; the cursor stays in loop 1 until
    // CloseMenuUi plays state 2, which runs out to -1.
    EXPECT_TRUE(m_cursor.Close());
    EXPECT_TRUE(m_cursor.IsLooping()) << "the Close slot plays nothing";
    ASSERT_TRUE(CloseMenuUi(&m_cursor));
    EXPECT_EQ(RunOut(2), -1);
    EXPECT_FALSE(m_cursor.Close());
}

TEST_F(CursorLR, BuildWithoutPackageOrElementDoesNothing)
{
    CCursorLRUi other;
    other.Reset();
    other.Build(nullptr, "CUR_TEST");
    other.Build(m_pPack, nullptr);
    EXPECT_EQ(other.GetModelInst(0, -1), nullptr);
    // The state entry exists even without a successful Build; only its motion is missing, so it
    // can be read without a null check.
    EXPECT_EQ(other.GetStateEntry(0)->pMotion, nullptr);
    other.Release();
}

}  // namespace
