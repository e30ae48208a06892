// The state label of a mode scene whose own question or save runs with no
// menu up, as the VS mode asks to save after the champion's scene once its
// menu has closed: the label says the question waits, then that the slot
// window takes input, so that a road can wait on them. A stand-in VS scene
// asks as the mode does, on the demo data in the running program.
#include "app/boot_wiring.h"
#include "app/demo_data_copy.h"
#include "app/game/booted_game_fixture.h"
#include "app/global_objects.h"
#include "app/state_labels.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "data/game_text.h"
#include "ui/save_flows.h"
#include "system/cinputkeybord.h"
#include "system/pad_input.h"
#include "system/scene_switcher.h"
#include "ui/msgbox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The title posts the VS scene on its first entry and stays on the next.
s32 s_iVsTitleEntries = 0;
int VsStandInTitle(CTask* pTask)
{
    if (pTask->GetStep() != 0) {
        return 0;
    }
    pTask->SetStep(1);
    if (s_iVsTitleEntries++ == 0) {
        pTask->SetParentResult(SCENE_VS);
        pTask->Kill();
        return 1;
    }
    return 0;
}

// The VS scene with its menu closed: the save question, a yes starts the
// game's save, and the scene then stays.
int VsStandInScene(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case 0:
        MsgBoxSetText(GetHelpText("SAVE_CONFIRM_VS", 0));
        MsgBoxOpen(MSGBOX_YESNO);
        pTask->SetStep(1);
        break;
    case 1:
        if (MsgBoxIsClosed()) {
            if (MsgBoxGetAnswer() == 1) {
                GetGameSaveFlow().m_iState = 0;
            }
            pTask->SetStep(2);
        }
        break;
    default:
        break;
    }
    return 0;
}

class SceneQuestionLabelTest : public BootedGameTest {
protected:
    void SetUp() override
    {
        BootedGameTest::SetUp();
        s_iVsTitleEntries = 0;
    }

    // Runs passes until the label is sLabel, at most nPasses; the labels
    // seen on the way, each once in a row.
    bool RunUntilLabel(const std::string& sLabel, int nPasses, std::vector<std::string>* pSeen)
    {
        for (int i = 0; i < nPasses && !IsExitRequested(); ++i) {
            RunFramePass();
            const std::string sNow = ComposeStateLabel();
            if (pSeen->empty() || pSeen->back() != sNow) {
                pSeen->push_back(sNow);
            }
            if (sNow == sLabel) {
                return true;
            }
        }
        return false;
    }

    // Decide (the game's binding 10) held one pass, then let go.
    void PressDecide()
    {
        s32 aKeys[KEY_SLOT_COUNT] = {};
        s32 iKey = -1;
        if (GetKeyBinding(10, aKeys)) {
            for (s32 k : aKeys) {
                if (k > 0) {
                    iKey = k;
                    break;
                }
            }
        }
        ASSERT_GT(iKey, 0) << "decide is bound to no key";
        m_input.Apply({plat::InputEventKind::KEY_DOWN, iKey});
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, iKey});
    }
};

std::string LabelsJoined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v) {
        s += x + " ";
    }
    return s;
}

}  // namespace

TEST_F(SceneQuestionLabelTest, TheVsModesOwnSaveQuestionAndSlotWindowAreLabelled)
{
    ASSERT_TRUE(Start());
    SetSceneProc(SCENE_TITLE, &VsStandInTitle);
    SetSceneProc(SCENE_VS, &VsStandInScene);
    testing::internal::CaptureStderr();
    std::vector<std::string> seen;
    const bool bQuestion = RunUntilLabel("vs/question", 6000, &seen);
    if (bQuestion) {
        PressDecide();  // yes, the box's first answer
    }
    const bool bSlots = bQuestion && RunUntilLabel("vs/save", 600, &seen);
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bQuestion) << LabelsJoined(seen) << sErr;
    EXPECT_TRUE(bSlots) << LabelsJoined(seen) << sErr;
    // Between the scene's start and its question the box is still opening.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "vs/wait"), seen.end()) << LabelsJoined(seen);
}
