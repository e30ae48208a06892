// The display-change machine: a requested change, a lost device, device
// errors with the "GameError" box, and a reset that fails.
#include "program_fixture.h"

#include <algorithm>

#include "system/chardware.h"
#include "system/csystem.h"
#include "system/csystemerrormessagebox.h"
#include "system/cvsync.h"
#include "system/display_change.h"
#include "system/frame_present.h"
#include "system/main_window.h"
#include "system/pause_state.h"
#include "system/shared_state.h"

namespace {

using progtest::Log;
using progtest::LogWith;

// Runs the program pass by pass on the headless platform and checks how it changes display mode,
// through the step number, the log, the present count and the window. A plain request takes four
// passes, through steps 1, 2 and 3 and back to 0, with the device reset in the third. A lost
// device holds at step 1 until it can be reset, and a present error also arms the error box, which
// waits for the reset. The log and the display state are shared with the program, so the order of
// passes and checks matters.
void OnDisplayChanged(void* pContext)
{
    progtest::Note("callback:" + std::to_string(*static_cast<int*>(pContext)));
}

// Compares whole entries, so counting "DeviceReset" does not pick up "client:OnEffectDeviceReset"
// or "ResetDevice".
size_t CountOf(const std::string& sEntry)
{
    return static_cast<size_t>(std::count(Log().begin(), Log().end(), sEntry));
}

class DisplayChangeTest : public ProgramTest {
protected:
    void TearDown() override
    {
        // The callback is registered through a free function and not held by the fixture, so it is
        // cleared here, before the base tears down, to keep it out of later tests.
        SetDisplayChangeCallback(nullptr, nullptr);
        ProgramTest::TearDown();
    }
    // A full-screen start on an adapter whose widest mode is 1920 x 1080.
    bool StartFullScreen()
    {
        // The modes and the saved window mode have to be in place before Start, which is expected
        // to come up in exclusive full screen from them.
        SetAdapterModes({{1280, 720, 60, plat::FMT_X8R8G8B8}, {1920, 1080, 60, plat::FMT_X8R8G8B8}});
        SaveSettings(1);
        return Start();
    }
};

TEST_F(DisplayChangeTest, RequestedChangeGoesThroughItsFourSteps)
{
    ASSERT_TRUE(Start());
    Passes(1);
    // OnDisplayChanged reads the context as an int, so the first element, 5, is what ends up in
    // the log as "callback:5".
    const int iContext[4] = {5, 0, 0, 0};
    SetDisplayChangeCallback(OnDisplayChanged, iContext);
    DisplayMode request{};
    request.InitFromCurrent();
    request.SetSize(800, 450);
    EXPECT_TRUE(RequestDisplayChange(request));
    EXPECT_FALSE(RequestDisplayChange(request)) << "one change at a time";
    const u64 uPresents = Device()->GetPresentCount();
    // Emptied here so that the list compared after the third pass holds only what the change
    // itself logged.
    Log().clear();

    Passes(1);  // step 0 -> 1
    EXPECT_EQ(GetDisplayChangeStep(), 1);
    EXPECT_FALSE(IsTaskDrawEnabled());
    EXPECT_FALSE(RequestDisplayChange(request));
    Passes(1);  // step 1 -> 2: paused
    EXPECT_EQ(GetDisplayChangeStep(), 2);
    EXPECT_TRUE(IsPaused());
    EXPECT_TRUE(Log().empty());
    Passes(1);  // step 2 -> 3: the reset
    EXPECT_EQ(GetDisplayChangeStep(), 3);
    // The order is the point: clients, renderer and device objects let go before "DeviceReset",
    // because a Direct3D 9 device cannot be reset while such resources are held. Device objects
    // come back first, since the later steps build on a working device, and the callback runs
    // last, when everything exists again.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "client:OnEffectDeviceLost", "client:ReleasePortraitDeviceObjects", "ResetDevice",
                         "render:ReleaseRecoverableResources", "ReleaseDeviceObjects", "DeviceReset",
                         "CreateDeviceObjects", "render:RecreateRecoverableResources", "render:ResetRenderStates",
                         "client:OnEffectDeviceReset", "client:RecreatePortraitDeviceObjects", "callback:5"}));
    Passes(1);  // step 3 -> 0
    EXPECT_FALSE(IsDisplayChanging());
    EXPECT_TRUE(IsTaskDrawEnabled());
    EXPECT_FALSE(IsPaused());
    EXPECT_EQ(Device()->GetPresentCount(), uPresents + 1) << "nothing is presented while the change runs";

    EXPECT_EQ(Window().iClientWidth, 800);
    EXPECT_EQ(Window().iClientHeight, 450);
    EXPECT_EQ(GetScreenWidth(), 800);
    EXPECT_EQ(GetPresentParams().uBackBufferWidth, 800u);
    Passes(1);
    // One more pass adds one more present, so the normal rate is back straight after the change.
    EXPECT_EQ(Device()->GetPresentCount(), uPresents + 2);
}

TEST_F(DisplayChangeTest, FullScreenAndBorderlessRequestsTakeTheirSizes)
{
    m_windows.SetScreenSize(1920, 1080);
    ASSERT_TRUE(Start());
    DisplayMode request{};
    request.InitFromCurrent();
    request.iWindowMode = 1;
    ASSERT_TRUE(RequestDisplayChange(request));
    // No pass has run yet: the request alone already sets the current mode and fills the pending
    // size and refresh rate from the adapter mode. The device follows in the four passes below.
    EXPECT_EQ(GetCurrentDisplayMode(), 1);
    EXPECT_EQ(GetAppState().pendingMode.iWidth, GetAdapterModeWidth());
    EXPECT_EQ(GetAppState().pendingMode.iRefreshRate, GetAdapterModeRefresh());
    Passes(4);
    EXPECT_TRUE(IsExclusiveFullScreen());
    EXPECT_FALSE(GetPresentParams().bWindowed);
    EXPECT_EQ(GetPresentParams().uFullScreenRefreshRate, static_cast<u32>(GetAdapterModeRefresh()));

    request.iWindowMode = 2;
    // A size of 1 x 1 shows that a borderless request ignores the size it is given: the pending
    // mode takes the 1920 x 1080 screen and a refresh rate of 0.
    request.SetSize(1, 1);
    ASSERT_TRUE(RequestDisplayChange(request));
    EXPECT_EQ(GetAppState().pendingMode.iWidth, 1920);
    EXPECT_EQ(GetAppState().pendingMode.iHeight, 1080);
    EXPECT_EQ(GetAppState().pendingMode.iRefreshRate, 0);
    Passes(4);
    EXPECT_FALSE(IsExclusiveFullScreen());
    EXPECT_TRUE(GetPresentParams().bWindowed);
    EXPECT_EQ(Window().uStyle, plat::STYLE_POPUP | plat::STYLE_VISIBLE);
}

TEST_F(DisplayChangeTest, ResetToTheSameSizeMakesEveryObjectAgain)
{
    ASSERT_TRUE(Start());
    Passes(1);
    // Serials tell one object from another, so a new serial proves the object was made again even
    // though its size is unchanged.
    const u32 uColor = GetOffscreenColorTexture()->GetSerial();
    const u32 uDepth = GetOffscreenDepthTexture()->GetSerial();
    const u32 uQuads = GetQuadIndexBuffer()->GetSerial();
    const u32 uRing = GetDynamicVertexBuffer()->GetSerial();
    DisplayMode request{};
    request.InitFromCurrent();
    ASSERT_TRUE(RequestDisplayChange(request));
    Passes(4);
    ASSERT_EQ(CountOf("DeviceReset"), 1u) << "the device took the reset: nothing held it back";
    EXPECT_NE(GetOffscreenColorTexture()->GetSerial(), uColor);
    EXPECT_NE(GetOffscreenDepthTexture()->GetSerial(), uDepth);
    EXPECT_NE(GetQuadIndexBuffer()->GetSerial(), uQuads);
    EXPECT_NE(GetDynamicVertexBuffer()->GetSerial(), uRing);
    EXPECT_EQ(Device()->GetStatus(), plat::DEVICE_STATUS_OK);
}

TEST_F(DisplayChangeTest, LostDeviceIsResetSilentlyOnceItCanBe)
{
    ASSERT_TRUE(Start());
    Passes(2);
    const u64 uPresents = Device()->GetPresentCount();
    Device()->LoseDevice(3);
    Passes(1);  // Present fails: the pass stops there and asks for a reset
    EXPECT_TRUE(IsDisplayChanging());
    // This flag sets a lost device apart from a plain request: the change stays at step 1 until
    // the device can be reset.
    EXPECT_TRUE(GetAppState().pendingMode.bWaitForReset);
    const u64 uPaced = GetFrameStartTime();
    Passes(3);  // the device is still lost
    EXPECT_EQ(GetDisplayChangeStep(), 1);
    EXPECT_GT(GetFrameStartTime(), uPaced) << "the waiting passes keep the frame rate";
    EXPECT_EQ(CountOf("ResetDevice"), 0u);
    // Three passes are enough because step 1 is already reached: 1 to 2, 2 to 3, then 3 to 0.
    Passes(3);  // can be reset: pause, reset, resume
    EXPECT_FALSE(IsDisplayChanging());
    EXPECT_EQ(CountOf("DeviceReset"), 1u);
    EXPECT_EQ(Device()->GetStatus(), plat::DEVICE_STATUS_OK);
    EXPECT_EQ(GetScreenWidth(), 1280) << "same size";
    Passes(2);
    // Nine passes (1 + 3 + 3 + 2) have run since uPresents was read, yet the count is up by only
    // three. The two normal passes at the end account for two of them.
    EXPECT_EQ(Device()->GetPresentCount(), uPresents + 3);
    plat::FrameRecord frame;
    ASSERT_TRUE(Device()->GetFrame(1, &frame));
    EXPECT_EQ(frame.ePresentResult, plat::RESULT_OK);
    EXPECT_TRUE(m_windows.GetMessageBoxes().empty()) << "a lost device shows nothing";
}

TEST_F(DisplayChangeTest, PresentErrorInAWindowResetsAndShowsTheBox)
{
    ASSERT_TRUE(Start());
    Passes(1);
    Device()->FailNextPresent(plat::RESULT_OUT_OF_VIDEO_MEMORY);
    Passes(1);
    // State 2 is where Arm followed by one Update leads, as the ErrorBox test shows.
    EXPECT_EQ(GetSystemErrorMessageBox().GetState(), 2);
    EXPECT_TRUE(IsDisplayChanging());
    Passes(4);  // the reset at the same size, then the first pass after it
    EXPECT_EQ(CountOf("DeviceReset"), 1u);
    EXPECT_EQ(GetSystemErrorMessageBox().GetState(), 3);
    // The reset is done but the box is still held back; it appears in the next pass.
    EXPECT_TRUE(m_windows.GetMessageBoxes().empty());
    Passes(1);
    ASSERT_EQ(m_windows.GetMessageBoxes().size(), 1u);
    const plat::MessageBoxRecord& box = m_windows.GetMessageBoxes()[0];
    EXPECT_EQ(box.sCaption, "GameError");
    EXPECT_EQ(box.sText, "[D3DERR_OUTOFVIDEOMEMORY] happens and game play is difficult.\n");
    EXPECT_EQ(box.uFlags, static_cast<u32>(plat::MESSAGE_BOX_OK | plat::MESSAGE_BOX_TOPMOST));
    EXPECT_EQ(box.hOwner, nullptr);
    // Showing the box clears its state and error bits, which is why the three passes below bring
    // up no second one.
    EXPECT_EQ(GetSystemErrorMessageBox().GetState(), 0);
    EXPECT_EQ(GetSystemErrorMessageBox().GetErrorBits(), 0u);
    EXPECT_EQ(Window().iClientWidth, 1280) << "a window keeps its size";
    Passes(3);
    EXPECT_EQ(m_windows.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(CountOf("DeviceReset"), 1u);
}

TEST_F(DisplayChangeTest, PresentErrorInFullScreenShowsTheBoxIn640By360Window)
{
    ASSERT_TRUE(StartFullScreen());
    ASSERT_TRUE(IsExclusiveFullScreen());
    Passes(1);
    Device()->FailNextPresent(plat::RESULT_OUT_OF_VIDEO_MEMORY);
    int iPasses = 0;
    // The limit of 30 passes ends the loop if the box never comes, and the size check after it
    // then fails.
    while (m_windows.GetMessageBoxes().empty() && iPasses < 30) {
        Passes(1);
        ++iPasses;
        if (CountOf("DeviceReset") < 2) {
            EXPECT_TRUE(m_windows.GetMessageBoxes().empty()) << "no box before the window is in place";
        }
    }
    ASSERT_EQ(m_windows.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(m_windows.GetMessageBoxes()[0].sCaption, "GameError");
    EXPECT_EQ(CountOf("DeviceReset"), 2u) << "first at the same mode, then into a window";
    EXPECT_FALSE(IsExclusiveFullScreen());
    EXPECT_TRUE(GetPresentParams().bWindowed);
    EXPECT_EQ(Window().iClientWidth, 640);
    EXPECT_EQ(Window().iClientHeight, 360);
    EXPECT_EQ(Window().uStyle & plat::STYLE_CAPTION, static_cast<u32>(plat::STYLE_CAPTION));
    EXPECT_EQ(GetCurrentDisplayMode(), 0);
    EXPECT_EQ(GetScreenWidth(), 640);
}

TEST_F(DisplayChangeTest, FailedResetEndsTheProgram)
{
    ASSERT_TRUE(Start());
    Passes(1);
    // Set before the request, since the reset is only tried in the third pass of the change.
    Device()->FailNextReset();
    DisplayMode request{};
    request.InitFromCurrent();
    ASSERT_TRUE(RequestDisplayChange(request));
    const int iPasses = RunUntilExit(20);
    EXPECT_TRUE(IsExitRequested());
    EXPECT_LE(iPasses, 6);
    // One failed attempt is enough to ask for the exit; the reset is not tried again.
    EXPECT_EQ(CountOf("ResetFailed"), 1u);
    Stop();  // shuts down cleanly with the device never reset
    EXPECT_EQ(Log().back(), "TermMemoryArena");
}

TEST(ErrorBox, OnlyErrorZeroHasABitAndText)
{
    SetExclusiveFullScreen(false);  // a display test may have left it on
    plat::HeadlessWindowSystem windows;
    // The window system is registered as a bare pointer to a local, so it must be unset at the end
    // of the test, before the local is destroyed.
    plat::SetWindowSystem(&windows);
    CSystemErrorMessageBox box;
    // An error without a bit is still accepted and moves the state to 1; only error 0 sets a bit,
    // giving the value 1.
    EXPECT_TRUE(box.Arm(3));
    EXPECT_EQ(box.GetErrorBits(), 0u);
    EXPECT_EQ(box.GetState(), 1);
    EXPECT_TRUE(box.Arm(0));
    EXPECT_EQ(box.GetErrorBits(), 1u);
    EXPECT_EQ(box.GetState(), 1) << "arming again keeps the state";
    box.Update();
    EXPECT_EQ(box.GetState(), 2);
    EXPECT_FALSE(box.IsWaitingForWindow()) << "not in exclusive full screen";
    // The first of these two updates moves on from state 2, the second shows the box.
    box.Update();
    box.Update();
    ASSERT_EQ(windows.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(windows.GetMessageBoxes()[0].sText,
              "[D3DERR_OUTOFVIDEOMEMORY] happens and game play is difficult.\n");
    box.Update();
    EXPECT_EQ(windows.GetMessageBoxes().size(), 1u);
    plat::SetWindowSystem(nullptr);
}

}  // namespace
