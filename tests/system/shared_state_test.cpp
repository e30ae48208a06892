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

