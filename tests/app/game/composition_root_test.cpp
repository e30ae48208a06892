#include <string>
#include <vector>

#include "app/composition_root.h"
#include "base/link.h"
#include "chara/party_links.h"
#include "chara/shot_emitter.h"
#include "game_fixture.h"
#include "platform/headless/game_platform_headless.h"
#include "stage/actstage.h"
#include "stage/camera_chara_query.h"
#include "stage/camera_enemy_count.h"
#include "stage/camera_links.h"
#include "system/name_hash.h"
#include "system/startup_keys.h"

namespace {

std::vector<std::string> Unwired()
{
    const char* apNames[64] = {};
    const s32 iFound = FindUnwiredLinks(apNames, 64);
    std::vector<std::string> out;
    for (s32 i = 0; i < iFound && i < 64; ++i) {
        out.push_back(apNames[i]);
    }
    return out;
}

class CompositionRootTest : public GameTest {
protected:
    // The game's own services, nothing replaced.
    void Compose() override { ComposeGame(); }
};

}  // namespace

TEST_F(CompositionRootTest, EveryImplementedLinkIsRegisteredByTheProgramsStartUp)
{
    WriteShaderPack();
    ASSERT_TRUE(Start());
    Passes(3);
    EXPECT_EQ(Unwired(), std::vector<std::string>{});

    // Every link the build has is in the table.
    for (const CLinkBase* p = GetFirstLink(); p != nullptr; p = p->GetNext()) {
        s32 iCount = 0;
        const LinkRow* pRows = GetLinkTable(&iCount);
        bool bListed = false;
        for (s32 i = 0; i < iCount; ++i) {
            bListed = bListed || std::string(pRows[i].pszName) == p->GetName();
        }
        EXPECT_TRUE(bListed) << p->GetName();
    }
}

TEST_F(CompositionRootTest, RemovingAnyOneRegistrationIsFound)
{
    s32 iCount = 0;
    const LinkRow* pRows = GetLinkTable(&iCount);
    for (s32 i = 0; i < iCount; ++i) {
        ComposeGame();
        EXPECT_TRUE(ReportUnwiredLinks());
        ASSERT_TRUE(RemoveRegistration(pRows[i].pszName));
        EXPECT_EQ(Unwired(), std::vector<std::string>{pRows[i].pszName});
        // The start-up check names it and refuses.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ReportUnwiredLinks());
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find(std::string("\"") + pRows[i].pszName + "\" has no registration"), std::string::npos)
            << report;
    }
    EXPECT_GT(iCount, 0);
    EXPECT_FALSE(RemoveRegistration("NoSuchLink"));
}

// The party and the shots find the stage's field and camera manager
// through their own links; a link object that kept the default would leave
// them without a field or camera although it is registered.
TEST_F(CompositionRootTest, ThePartyAndTheShotsReachTheStagesFieldAndCameraManagerThroughTheirLinks)
{
    ComposeGame();
    CCharaWorldField* pField = &GetActStage().m_cFieldCtrl;
    CCharaWorldCamera* pCamera = &GetActStage().m_cCameraMgr;
    EXPECT_EQ(PartyStageLink().Get().WorldField(), pField);
    EXPECT_EQ(PartyStageLink().Get().WorldCamera(), pCamera);
    EXPECT_EQ(ShotStageLink().Get().WorldField(), pField);
    EXPECT_EQ(ShotStageLink().Get().WorldCamera(), pCamera);
}

// The cameras' character query and enemy count are the stage's own, called
// plainly within the library: no registration sets them and none taken back
// leaves the cameras without them.
TEST_F(CompositionRootTest, TheCamerasCharacterQueryAndEnemyCountAreTheStagesWithoutARegistration)
{
    for (int iComposed = 0; iComposed < 2; ++iComposed) {
        if (iComposed == 1) {
            ComposeGame();
            DecomposeGame();
        }
        EXPECT_EQ(&GetCameraCharaQuery(), static_cast<CCameraCharaQuery*>(GetStageCameraCharaQuery()));
        EXPECT_EQ(GetCameraEnemyCount(), static_cast<CCameraEnemyCount*>(GetStageCameraEnemyCount()));
    }
}

#ifndef NDEBUG
TEST_F(CompositionRootTest, ADefaultAnsweringForAnImplementedLinkAbortsWithItsName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ComposeGame();
    ASSERT_TRUE(RemoveRegistration("RenderHooks"));
    EXPECT_DEATH(GetRenderHooks().InitRenderDefaults(), "RenderHooks");
    // The links still registered answer from their owners.
    GetDeviceClientHooks().StartPortraitClock();
}
#endif

TEST_F(CompositionRootTest, RunGameFillsTheStartUpTablesAndStartsAndStopsTheGamePlatform)
{
    plat::HeadlessGamePlatform platform;
    plat::SetGamePlatform(&platform);
    WriteShaderPack();
    // The headless script in the working folder also keeps the program on the
    // headless backend when a display is there.
    WriteText("headless_script.txt", "orvalquent-headless-script 1\n5 close\n");
    ASSERT_TRUE(m_windows.LoadScriptText("orvalquent-headless-script 1\n5 close\n"));
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(platform.GetRecord().uInitCalls, 1u);
    EXPECT_EQ(platform.GetRecord().uShutdownCalls, 1u);
    EXPECT_GE(platform.GetRecord().uRunCallbacksCalls, 5u) << "the platform's notices every pump";
    EXPECT_EQ(GetCharaKeyTable()[0], CalcNameHash("n00"));
    EXPECT_FALSE(FindLink("RenderHooks")->IsSet()) << "RunGame takes every registration back";
    plat::SetGamePlatform(nullptr);
}
