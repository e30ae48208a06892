// The program on the headless backends with the game's own services
// composed (as main does) in place of the logging render and scene hooks;
// the device clients and (unless a test sets m_bGameSave before SetUp) the
// save host stay the logging ones of the program fixture. WriteShaderPack puts a compiled-shader container of 110
// techniques (AllTechniquesContainer) where the boot scene reads it.
#pragma once

#include "data/cgamesavehost.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/ccamera.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/graphics_fixture.h"
#include "graphics/render_host.h"
#include "app/program_fixture.h"

// Notes each scene the switcher enters ("scene <n>").
inline void NoteScene(s32 iScene)
{
    progtest::Note("scene " + std::to_string(iScene));
}

class GameTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
    }
    // The game's own services, but for the logging save host (unless a test
    // asks for the game's) and device clients.
    void Compose() override
    {
        GameServiceOverrides o;
        o.pSaveHost = m_bGameSave ? nullptr : &m_save;
        o.pDeviceClientHooks = &m_clients;
        ComposeGame(&o);
        m_pGameSave = &GetGameSaveHost();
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

    CSystemSaveHost* m_pGameSave = nullptr;  // the save host the game has
    bool m_bGameSave = false;

    static u32 SerialOf(plat::RefCounted* p) { return p != nullptr ? p->GetSerial() : 0; }
};
