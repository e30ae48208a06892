#include <gtest/gtest.h>

#include "system/shared_state.h"

TEST(SharedState, IsInRange)
{
    struct Case {
        f32 fStart, fEnd, fValue;
        bool bIn;
    };
    const Case cases[] = {
        {1, 1, 1, true},  {1, 1, 2, false}, {1, 1, 0, false},   {0, 10, 10, false},
        {0, 10, 0, true}, {0, 10, 9.99f, true}, {0, 10, -0.01f, false}, {10, 0, 5, false},
        {2.5f, 3.5f, 3.0f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInRange(c.fStart, c.fEnd, c.fValue), c.bIn) << c.fStart << ".." << c.fEnd << " @ " << c.fValue;
    }
}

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
    EXPECT_EQ(GetLoaderModeSetting(), 1);
    EXPECT_FALSE(IsLoaderModeOff());
    int x = 0;
    EXPECT_EQ(ReturnThis(&x), &x);
    NoOp(1, &x, "hook");
}

TEST(SharedState, PointerArrays)
{
    void** pp = reinterpret_cast<void**>(0x1);
    EXPECT_FALSE(NewPtrArray(&pp, 1u << 30));
    EXPECT_EQ(pp, nullptr);
    ASSERT_TRUE(NewPtrArray(&pp, 4));
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(pp[i], nullptr);
    }
    pp[3] = &pp;
    DeleteArray(&pp);
    EXPECT_EQ(pp, nullptr);
    DeleteArray(&pp);  // nothing left to release
    ASSERT_TRUE(NewPtrArray(&pp, 0));
    DeleteArray(&pp);
    EXPECT_FALSE(NewPtrArray(nullptr, 1));
}
