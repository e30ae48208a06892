#include <gtest/gtest.h>

#include "system/shared_state.h"

TEST(SharedState, SharedValues)
{
    const s32 iW = GetScreenWidth(), iH = GetScreenHeight();
    SetBackBufferSize(1920, 1080);
    EXPECT_EQ(GetScreenWidth(), 1920);
    EXPECT_EQ(GetScreenHeight(), 1080);
    SetBackBufferSize(iW, iH);
    SetDeviceBackBufferSize(1280, 720);
    EXPECT_EQ(GetDeviceBackBufferWidth(), 1280);
    EXPECT_EQ(GetDeviceBackBufferHeight(), 720);
    const s32 iMode = GetRenderPassMode();
    SetRenderPassMode(2);
    EXPECT_EQ(GetRenderPassMode(), 2);
    SetRenderPassMode(iMode);
}


TEST(SharedState, FrameRangeIsHalfOpen)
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
