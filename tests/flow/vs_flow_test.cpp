// The VS flow's reading of a fight's outcome.
#include <gtest/gtest.h>

#include <vector>

#include "flow/vs_flow.h"
#include "stage/actstage.h"

namespace {

class VsFlowTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        g_nStageResult = 0;
        VsInit();
    }
};

// A cleared or failed fight reopens the menu after the fight; any other
// outcome (a cancelled fight) reopens it as after a scene.
TEST_F(VsFlowTest, StageOutcome)
{
    struct Row {
        s32 iResult;
        VsOutcome eOutcome;
    };
    for (const Row& row : std::vector<Row>{{1, VS_OUTCOME_AFTER_FIGHT}, {2, VS_OUTCOME_AFTER_FIGHT},
                                           {0, VS_OUTCOME_AFTER_SCENE}, {3, VS_OUTCOME_AFTER_SCENE}}) {
        g_nStageResult = row.iResult;
        RecordVsStageOutcome();
        EXPECT_EQ(GetVsFlowState().eOutcome, row.eOutcome) << row.iResult;
        EXPECT_EQ(GetVsFlowState().iLastStageResult, row.iResult);
    }
}

}  // namespace
