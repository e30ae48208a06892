// The global objects' table: the plain records it lists are put into their
// blank state when the table constructs them.
#include <gtest/gtest.h>

#include "app/global_objects.h"
#include "graphics/game_shader_constants.h"
#include "system/app_state.h"
#include "system/random_gen.h"

TEST(GlobalObjects, ThePlainRecordsStartBlankWhenTheTableConstructsThem)
{
    ASSERT_FALSE(AreGlobalObjectsConstructed());
    // Left over from an earlier run of the table's objects.
    GetRandomGen().SetState(1234u);
    const s32 iStartup = GetStartupWindowMode();
    SetCurrentDisplayMode(iStartup == 2 ? 1 : 2);
    for (s32 i = 0; i < 2; ++i) {
        CharLightSet* p = GetCharLightSet(i);
        ASSERT_NE(p, nullptr);
        p->vAngles = Vector4(0.5f, 0.25f, 3.0f, 0.0f);
        p->vDirection = Vector4(1.0f, 0.0f, 0.0f, 3.0f);
        SetCharLightColor(p, Vector4(1.0f, 0.0f, 0.0f, 0.5f));
    }

    ConstructGlobalObjects();
    EXPECT_EQ(GetRandomGen().GetState(), 0u);
    EXPECT_EQ(GetCurrentDisplayMode(), iStartup) << "a copy of the start-up display mode";
    for (s32 i = 0; i < 2; ++i) {
        const CharLightSet* p = GetCharLightSet(i);
        // Angles zero, white at full strength, facing down +z (the
        // direction's w is the angles' z).
        EXPECT_FLOAT_EQ(p->vAngles.x, 0.0f) << i;
        EXPECT_FLOAT_EQ(p->vAngles.y, 0.0f) << i;
        EXPECT_FLOAT_EQ(p->vColor.x, 1.0f) << i;
        EXPECT_FLOAT_EQ(p->vColor.y, 1.0f) << i;
        EXPECT_FLOAT_EQ(p->vColor.z, 1.0f) << i;
        EXPECT_FLOAT_EQ(p->vColor.w, 1.0f) << i;
        EXPECT_NEAR(p->vDirection.x, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(p->vDirection.y, 0.0f, 1e-6f) << i;
        EXPECT_FLOAT_EQ(p->vDirection.z, 1.0f) << i;
        EXPECT_FLOAT_EQ(p->vDirection.w, 0.0f) << i;
    }
    DestroyGlobalObjects();
    EXPECT_FALSE(AreGlobalObjectsConstructed());
}
