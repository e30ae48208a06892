// The row cursor's and the list arrows' ten states (one table, two classes):
// follow-ups, loops, the ends that leave no state, the Open and Close slots
// they keep from the widget base, and the guards of opening and appearing.
#include "front/front_fixture.h"
#include "ui/common_widgets.h"

namespace {

using namespace fronttest;

// Runs one set of state checks on two cursor classes that must share the same ten-state table. The
// fixture is a template over the class and builds it from a one-element package with ten clips.
// Tests start a state directly or through the open, close, appear and vanish calls, then let
// RunOut step it to its end. A class that differs in a single follow-up fails under its own type.
template <class T>
class Cursor : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        UiElementDesc e("CUR_TEST");
        // Ten clips for ten states, in state order, since state n must pick up the motion of
        // occurrence n.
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
        // The limit is what ends the wait on a loop: after 100 frames the state is still n, and
        // that is the expected answer.
        for (s32 f = 0; f < 100 && m_cursor.GetCurState() == n; ++f) {
            m_cursor.Update(1.0f);
            m_cursor.Calc();
        }
        return m_cursor.GetCurState();
    }
    T m_cursor;
    CatAssetInfo* m_pPack = nullptr;
};

using CursorClasses = ::testing::Types<CCursorLRUi, CCursorUDUi>;
// Every TYPED_TEST below is run once for each class in the list, so a class added there gets all
// the checks.
TYPED_TEST_SUITE(Cursor, CursorClasses);

// The fixture base depends on the type parameter, so its members are reached through this->; a
// bare m_cursor would not compile.
TYPED_TEST(Cursor, StatesFollowTheirTable)
{
    struct Row {
        s32 iState;
        bool bLoop;
        s32 iNext;
    };
    const Row rows[] = {{0, false, 1}, {1, true, -1}, {2, false, -1}, {3, true, -1}, {4, false, 1},
                        {5, false, 6}, {6, true, -1}, {7, false, -1}, {8, true, -1}, {9, false, 6}};
    for (const Row& r : rows) {
        const CUiStateEntry* pEntry = this->m_cursor.GetStateEntry(r.iState);
        ASSERT_NE(pEntry, nullptr) << r.iState;
        EXPECT_EQ(pEntry->bLoop != 0, r.bLoop) << r.iState;
        EXPECT_EQ(pEntry->iNext, r.iNext) << r.iState;
        EXPECT_NE(pEntry->pMotion, nullptr) << "motion of occurrence " << r.iState;
        // Each row starts its own state, so the result does not depend on where the row before it
        // ended.
        ASSERT_TRUE(this->m_cursor.PlayState(0, r.iState, 1.0f, UI_PLAY_BOTH));
        if (r.bLoop) {
            EXPECT_EQ(this->RunOut(r.iState), r.iState) << "a loop never ends by itself";
        } else {
            EXPECT_EQ(this->RunOut(r.iState), r.iNext) << r.iState;
        }
    }
    EXPECT_EQ(this->m_cursor.GetStateEntry(10), nullptr);
    EXPECT_EQ(this->m_cursor.GetStateEntry(-1), nullptr);
}

TYPED_TEST(Cursor, OpenAndCloseSlotsPlayNothing)
{
    EXPECT_TRUE(this->m_cursor.Open());
    EXPECT_FALSE(this->m_cursor.IsPlaying()) << "only OpenMenuUi starts the in animation";
    EXPECT_FALSE(this->m_cursor.Close()) << "no state set";
    ASSERT_TRUE(OpenMenuUi(&this->m_cursor));
    // Opening is refused both during state 0 and in loop 1, so a repeated call cannot restart the
    // in animation.
    EXPECT_FALSE(OpenMenuUi(&this->m_cursor)) << "already coming in";
    EXPECT_EQ(this->RunOut(0), 1);
    EXPECT_FALSE(OpenMenuUi(&this->m_cursor)) << "already shown";
    EXPECT_TRUE(this->m_cursor.Close());
    EXPECT_TRUE(this->m_cursor.IsLooping()) << "the Close slot plays nothing";
    ASSERT_TRUE(CloseMenuUi(&this->m_cursor));
    EXPECT_EQ(this->RunOut(2), -1);
    EXPECT_FALSE(this->m_cursor.Close());
    // Appear and vanish: appearing again while shown changes nothing.
    ASSERT_TRUE(this->m_cursor.PlayAppear());
    EXPECT_FALSE(this->m_cursor.PlayAppear());
    EXPECT_EQ(this->RunOut(5), 6);
    EXPECT_FALSE(this->m_cursor.PlayAppear());
    ASSERT_TRUE(this->m_cursor.PlayVanish());
    EXPECT_EQ(this->RunOut(7), -1);
    EXPECT_FALSE(this->m_cursor.PlayVanish());
}

TYPED_TEST(Cursor, BuildWithoutPackageOrElementDoesNothing)
{
    // A separate object is needed, because the fixture's own cursor has already been built with
    // valid arguments. Each call leaves out one of the two, and Release must still cope with the
    // unbuilt cursor.
    TypeParam other;
    other.Reset();
    other.Build(nullptr, "CUR_TEST");
    other.Build(this->m_pPack, nullptr);
    EXPECT_EQ(other.GetModelInst(0, -1), nullptr);
    EXPECT_EQ(other.GetStateEntry(0)->pMotion, nullptr);
    other.Release();
}

}  // namespace
