// The game booted on the demo data set with its own services and save host:
// the data copied, the global objects built and the scenes noted; on tear
// down the program is asked to quit, given the passes it needs to stop, and
// everything the boot wired is taken back, so the next test starts clean.
#pragma once

#include "app/boot_wiring.h"
#include "app/demo_data_copy.h"
#include "app/game/game_fixture.h"
#include "app/global_objects.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "system/scene_switcher.h"

class BootedGameTest : public GameTest {
protected:
    BootedGameTest() { m_bGameSave = true; }

    void SetUp() override
    {
        GameTest::SetUp();
        ResetBootDone();
        ClearContentItems();
        SetSceneObserver(&NoteScene);
        ASSERT_TRUE(CopyDemoDataSet(m_sRoot));
        ConstructGlobalObjects();
    }
    void TearDown() override
    {
        EndRun();
        Stop();
        DestroyGlobalObjects();
        SetSceneObserver(nullptr);
        UnwireBoot();
        ResetBootDone();
        GameTest::TearDown();
    }
};
