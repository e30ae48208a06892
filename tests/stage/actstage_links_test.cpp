// The stage's answers to the characters and the flows.
#include <gtest/gtest.h>

#include <cfloat>
#include <deque>
#include <string>
#include <vector>

#include "chara/ccharacter.h"
#include "chara/chara_facial.h"
#include "chara/chara_field.h"
#include "data/game_state.h"
#include "platform/state_label.h"
#include "stage/actstage.h"
#include "stage/actstage_enemy_links.h"
#include "stage/actstage_event_links.h"
#include "stage/actstage_links.h"
#include "stage/cfieldctrl.h"
#include "system/name_hash.h"
#include "stage_fixture.h"
#include "tools/height_grid_writer.h"

namespace {

// Ground at y = 0 over x, z in [-200, 200); a wall x = 100 crossing z -100..100.
class StageLinksTest : public StageMemTest {
protected:
    // Builds a height grid and a wall mesh in memory and attaches them as if they were loaded
    // files. The field has to be initialised before the collision is attached, and the built
    // blocks have to outlive it.
    void SetUp() override
    {
        StageMemTest::SetUp();
        m_field.Init();
        CHeightGridWriter grid(TitGridHeader{1.0f, -200.0f, -100.0f, -200.0f, 10.0f, 1000.0f, 10.0f, 0});
        // 40 cells of 10 units from -200 reach 200, which is where the ground ends; points at x =
        // 900 in the tests are well outside.
        const s32 l = grid.AddLayer(-200.0f, -200.0f, 40, 40);
        for (u32 c = 0; c < 40; ++c) {
            for (u32 r = 0; r < 40; ++r) {
                // A height of 100 on the base of -100 puts the ground at y = 0. The last value is
                // the attribute the grid query reads back as 1.
                grid.SetCell(l, c, r, 100, 1);
            }
        }
        // 16 cells of 50 units cover -400 to 400, so the wall at x = 100 lies well inside.
        CTouchMeshWriter walls(-400.0f, -400.0f, 16, 16, 50.0f);
        // The low bits 0x3 are there to be found again in the hit's attribute.
        AddWallX(walls, 100.0f, -100.0f, 100.0f, -50.0f, 150.0f, TOUCH_WALL | 0x3u);
        FieldCollisionFiles files;
        m_blocks.emplace_back(walls.Build());
        files.aMesh[FIELD_MESH_WALL] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
        m_blocks.emplace_back(grid.Build());
        files.grid = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
        m_field.AttachCollision(files);
    }
    void TearDown() override
    {
        // Released while the blocks in m_blocks still exist, since the field was attached to their
        // bytes.
        m_field.Release();
        StageMemTest::TearDown();
    }

    CFieldCtrl m_field;
    // Owns the bytes that the FieldFile entries point to. Adding to the end of a deque doesn't
    // move its elements, so the wall's pointer survives the grid being added.
    std::deque<AlignedBlock> m_blocks;
};

}  // namespace

TEST_F(StageLinksTest, GroundPointFollowsTheFieldAndLeavesTheOutputWithoutGround)
{
    CStageCharaLinks& links = *GetStageCharaLinks();
    // Values no ground point would give, so an output left alone can be told from one written: y
    // must still be 2 after the failed query.
    Vector4 out(1.0f, 2.0f, 3.0f, 1.0f);
    EXPECT_TRUE(links.GetGroundPoint(&m_field, P(10.0f, 50.0f, 20.0f), &out));
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(out.z, 20.0f);
    out = Vector4(1.0f, 2.0f, 3.0f, 1.0f);
    EXPECT_FALSE(links.GetGroundPoint(&m_field, P(900.0f, 50.0f, 20.0f), &out));
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FALSE(links.GetGroundPoint(nullptr, P(0, 0, 0), &out));
}

TEST_F(StageLinksTest, FieldProbeAnswersTheCharactersQueries)
{
    CStageCharaLinks& links = *GetStageCharaLinks();
    EXPECT_EQ(links.GetFieldProbe(nullptr), nullptr);
    CCharaFieldProbe* pProbe = links.GetFieldProbe(&m_field);
    ASSERT_NE(pProbe, nullptr);
    // Asking twice for one field must give the same object, so callers can compare or keep the
    // pointer while the field lasts.
    EXPECT_EQ(links.GetFieldProbe(&m_field), pProbe) << "one adapter per field";
    EXPECT_TRUE(pProbe->HasHeightGrid());
    u32 uAttr = 0;
    EXPECT_FLOAT_EQ(pProbe->GetGridHeight(P(0, 10.0f, 0), &uAttr, true), 0.0f);
    EXPECT_EQ(uAttr, 1u);
    // Without ground this query answers the lowest float, unlike GetGroundPoint, which returns
    // false.
    EXPECT_EQ(pProbe->GetGroundHeight(P(900.0f, 10.0f, 0), nullptr, nullptr, 0, nullptr), -FLT_MAX);

    CharaMoveQuery q;
    // The move goes from x = 0 to 200 at height 40, within the wall's span of -50 to 150, so it
    // has to stop short of x = 100.
    q.Set(P(0, 40.0f, 0), P(200.0f, 40.0f, 0), nullptr, 20.0f, 1, 0, 0, 0.0f);
    CharaFieldHit hit;
    pProbe->TestMeshes(&hit, q.vStart, q.vEnd, q.vStart, CHARA_MESH_WALL, &q, 0.0f);
    ASSERT_EQ(hit.bHit, 1);
    EXPECT_LT(hit.vStop.x, 100.0f);
    EXPECT_EQ(hit.uAttribute & 0x3u, 0x3u);
    // This move ends at x = 50, before the wall. The same hit object is reused with bHit still 1,
    // so the query must write its miss as well.
    q.Set(P(0, 40.0f, 0), P(50.0f, 40.0f, 0), nullptr, 20.0f, 1, 0, 0, 0.0f);
    pProbe->TestMeshes(&hit, q.vStart, q.vEnd, q.vStart, CHARA_MESH_WALL, &q, 0.0f);
    EXPECT_EQ(hit.bHit, 0);
}

namespace {
// Lets the test choose the face the stage finds, including none at all.
class FacedChara : public CCharacter {
public:
    FacedChara() { Reset(); }
    FacialController* GetFacialCtrl() override { return pFacial; }
    FacialController* pFacial = nullptr;
};
}  // namespace

TEST(StageEventLinks, SequencesReachTheCharactersFaceAndTheDisplaysCount)
{
    CEventStageLinks& links = GetActStageEventLinks();
    FacialController facial;
    // Three expressions make 0 to 2 the valid numbers; 7 and -1 fall outside and show 0.
    facial.nExpressions = 3;
    FacedChara chara;
    chara.pFacial = &facial;
    const struct {
        s32 iAsked;
        s32 iShown;  // out-of-range numbers show expression 0
    } kCases[] = {{2, 2}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : kCases) {
        // Cleared for each case, so a request left by the one before can't satisfy the checks.
        facial.pPending = nullptr;
        facial.bBlinkRequest = 0;
        links.SetExpression(&chara, c.iAsked);
        EXPECT_EQ(facial.pPending, &facial.expressions[c.iShown]) << c.iAsked;
        EXPECT_EQ(facial.bBlinkRequest, 1);
    }
    chara.pFacial = nullptr;
    links.SetExpression(&chara, 1);  // no face: nothing
    links.SetExpression(nullptr, 1);
    links.ApplyStatus(nullptr, 5);

    links.SetRemainingCount(4);
    EXPECT_EQ(GetMissionDisplayValue(), 4);
    // A zero after the 4 shows that 0 is stored like any other count and not skipped.
    links.SetRemainingCount(0);
    EXPECT_EQ(GetMissionDisplayValue(), 0);
}

// The enemy scenes ask the stage for the VS opponent: the character key and
// the difficulty the VS menu left in the game state, in the VS mode only.
TEST(StageEnemyLinks, VsOpponentIsTheMenusPickInTheVsModeOnly)
{
    CEnemyStageLinks& links = *GetActStageEnemyLinks();
    const u32 uKey = CalcNameHash("n01");
    struct Case {
        s32 iMode;
        u32 uSet;
        bool bAnswer;
    };
    // The last case is the VS mode with no opponent chosen: a key of 0 gives no answer even there.
    const Case cases[] = {{GAME_MODE_VS, uKey, true}, {GAME_MODE_STORY, uKey, false}, {GAME_MODE_TOWER, uKey, false},
                          {GAME_MODE_VS, 0, false}};
    for (const Case& c : cases) {
        ResetGameState();
        SetGameMode(c.iMode);
        SetVsEnemySet(static_cast<s32>(c.uSet));
        SetVsDifficulty(2);
        // Both outputs start at 7, so a refused question can be seen to leave the key alone.
        u32 uGot = 7;
        s32 iDifficulty = 7;
        EXPECT_EQ(links.GetVsOpponent(&uGot, &iDifficulty), c.bAnswer) << c.iMode << " " << c.uSet;
        if (c.bAnswer) {
            EXPECT_EQ(uGot, uKey);
            EXPECT_EQ(iDifficulty, 2);
        } else {
            EXPECT_EQ(uGot, 7u) << "left as it was";
        }
    }
    ResetGameState();
}

// The boss's coming is kept for the road's seen lines as a stage event, so
// the road sees it even when the stage's label then is another mode's.
TEST(StageEnemyLinks, ABossComingIsKeptAsAStageEventForTheRoad)
{
    (void)plat::TakeHeardVoices();
    // The list of heard events was emptied just before, so the comparison admits this one event
    // and nothing else.
    GetActStageEnemyLinks()->NoteBossCame();
    EXPECT_EQ(plat::TakeHeardVoices(), (std::vector<std::string>{"event/boss_on"}));
}
