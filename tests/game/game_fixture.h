// The program on the headless backends with the game's own services
// registered (as main does) in place of the logging render and scene hooks;
// the device clients and (unless a test puts m_pGameSave back) the save host
// stay the logging ones of the program fixture. WriteShaderPack puts a compiled-shader container of 110
// techniques (AllTechniquesContainer) where the boot scene reads it.
#pragma once

#include "game_services.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/ccamera.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/graphics_fixture.h"
#include "graphics/render_host.h"
#include "program/program_fixture.h"

class GameTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterGameServices();
        m_pGameSave = &GetSystemSaveHost();
        SetSystemSaveHost(&m_save);
    }

    void TearDown() override
    {
        ProgramTest::TearDown();  // shuts the program down through the game's hooks
        SetShaderControl(nullptr);
    }

    void WriteShaderPack()
    {
        const std::vector<u8> image = WriteShaderContainer(AllTechniquesContainer());
        WriteBytes("shader/initLoad.cat", std::vector<unsigned char>(image.begin(), image.end()));
    }

    CSystemSaveHost* m_pGameSave = nullptr;  // the save host the game registered

    static u32 SerialOf(plat::RefCounted* p) { return p != nullptr ? p->GetSerial() : 0; }
};
