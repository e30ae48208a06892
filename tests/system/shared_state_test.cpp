#include <gtest/gtest.h>

#include "system/app_state.h"
#include "system/geometry.h"
#include "system/shared_state.h"

namespace {

// The shared values are globals: each test gets them back as it found them.
class SharedState : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_iWidth = GetScreenWidth();
        m_iHeight = GetScreenHeight();
        m_iDeviceWidth = GetDeviceBackBufferWidth();
        m_iDeviceHeight = GetDeviceBackBufferHeight();
        m_iPassMode = GetRenderPassMode();
    }
    void TearDown() override
    {
        SetBackBufferSize(m_iWidth, m_iHeight);
        SetDeviceBackBufferSize(m_iDeviceWidth, m_iDeviceHeight);
        SetRenderPassMode(m_iPassMode);
    }
    // Where a world point at (x, y, 0) lands on the screen through identity
    // view and projection: its clip position is (x, y), so (-1..1, -1..1)
    // spans the whole screen, y downwards.
    static Vector4 ScreenOf(f32 fX, f32 fY)
    {
        Matrix44 id, world;
        Mat44Identity(&id);
        Mat44WithTranslation(&world, id, Vector4(fX, fY, 0.0f, 1.0f));
        Vector4 out;
        WorldToScreen(&out, world, id, id);
        return out;
    }
    s32 m_iWidth = 0, m_iHeight = 0, m_iDeviceWidth = 0, m_iDeviceHeight = 0, m_iPassMode = 0;
};

}  // namespace

TEST_F(SharedState, TheScreenSizeSpansTheProjectionAndStaysApartFromTheDeviceSize)
{
    SetDeviceBackBufferSize(640, 360);
    SetBackBufferSize(1920, 1080);
    struct Case {
        f32 fX, fY;
        f32 fScreenX, fScreenY;
    };
    const Case cases[] = {{0, 0, 960, 540}, {1, 1, 1920, 0}, {-1, -1, 0, 1080}, {0.5f, -0.5f, 1440, 810}};
    for (const Case& c : cases) {
        const Vector4 p = ScreenOf(c.fX, c.fY);
        EXPECT_NEAR(p.x, c.fScreenX, 1e-3f) << c.fX << ", " << c.fY;
        EXPECT_NEAR(p.y, c.fScreenY, 1e-3f) << c.fX << ", " << c.fY;
    }
    // The device's size is recorded for itself: it moves nothing on the
    // screen, and a later screen size leaves it as the device set it.
    SetDeviceBackBufferSize(1280, 720);
    EXPECT_NEAR(ScreenOf(1, 1).x, 1920.0f, 1e-3f);
    SetBackBufferSize(800, 600);
    EXPECT_NEAR(ScreenOf(1, -1).x, 800.0f, 1e-3f);
    EXPECT_NEAR(ScreenOf(1, -1).y, 600.0f, 1e-3f);
    EXPECT_EQ(GetDeviceBackBufferWidth(), 1280);
    EXPECT_EQ(GetDeviceBackBufferHeight(), 720);
    // The pass mode is a value of its own beside both sizes (the graphics
    // layer saves and restores it around its own passes).
    SetRenderPassMode(2);
    SetBackBufferSize(1024, 768);
    SetDeviceBackBufferSize(320, 240);
    EXPECT_EQ(GetRenderPassMode(), 2);
    EXPECT_NEAR(ScreenOf(0, 0).x, 512.0f, 1e-3f);
}

TEST(SharedStateRange, FrameRangeIsHalfOpen)
{
    struct Case {
        f32 fStart, fEnd, fValue;
        bool bExpect;
    };
    const Case cases[] = {
        {1, 1, 1, true}, {1, 1, 2, false}, {0, 10, 10, false}, {0, 10, 0, true},
        {0, 10, 9.5f, true}, {10, 0, 5, false}, {9, 10, 10, false}, {10, 11, 10, true},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(IsInRange(t.fStart, t.fEnd, t.fValue), t.bExpect) << t.fStart << " " << t.fEnd << " " << t.fValue;
    }
}

// The play-mode byte: entering a mode sets its value, leaving sets 1, a mode
// outside the table changes nothing.
TEST(PlayModeFlag, EnteringSetsTheModesValueAndLeavingSetsOne)
{
    SetPlayModeFlag(0, false);
    ASSERT_EQ(GetPlayModeFlag(), 1);
    struct Step {
        s32 iMode;
        bool bEntering;
        u8 uExpected;
    };
    const Step kSteps[] = {
        {2, true, 2}, {-1, true, 2}, {PLAY_MODE_COUNT, true, 2}, {2, false, 1},
        {5, true, 5}, {0, true, 0},  {-1, false, 0},             {5, false, 1},
    };
    for (const Step& s : kSteps) {
        SetPlayModeFlag(s.iMode, s.bEntering);
        EXPECT_EQ(GetPlayModeFlag(), s.uExpected) << "mode " << s.iMode << (s.bEntering ? " entered" : " left");
    }
}
