// A headless device seen through a call recorder, registered as the
// renderer's device with a 1280 x 720 screen, a fresh memory arena and the
// render defaults; the shader bank, declarations and control are released
// at the end. LoadGameContainer installs the game control, hands it a
// written container and builds the bank.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "frame_records.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "graphics/recording_device.h"
#include "platform/checked/checked_device.h"
#include "platform/gfx_backend.h"
#include "system/cmemory.h"
#include "system/shared_state.h"
#include "tools/shader_container_writer.h"

constexpr s32 TEST_SCREEN_WIDTH = 1280;
constexpr s32 TEST_SCREEN_HEIGHT = 720;

class GraphicsTest : public ::testing::Test {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay), plat::RESULT_OK);
        plat::PresentParams pp;
        pp.uBackBufferWidth = TEST_SCREEN_WIDTH;
        pp.uBackBufferHeight = TEST_SCREEN_HEIGHT;
        ASSERT_EQ(m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr,
                                           plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp, &m_pDevice),
                  plat::RESULT_OK);
        m_pRecorder = std::make_unique<RecordingDevice>(m_pDevice);
        s_pRecorder = m_pRecorder.get();
        SetRenderDeviceOverride(s_pRecorder);
        SetBackBufferSize(TEST_SCREEN_WIDTH, TEST_SCREEN_HEIGHT);
        SetShaderControl(nullptr);
        InitRenderDefaults();
        m_pRecorder->Clear();
    }

    void TearDown() override
    {
        GetShaderBank().ReleaseShaders();
        ReleaseRenderStates();
        SetShaderControl(nullptr);
        SetRenderDeviceOverride(nullptr);
        SetBackBufferSize(960, 544);
        s_pRecorder = nullptr;
        m_pRecorder.reset();
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        EXPECT_TRUE(CMemory::CheckHeap());
        TermMemoryArena();
    }

    void LoadGameContainer(const ShaderContainerDesc& desc)
    {
        LoadGameImage(WriteShaderContainer(desc));
    }
    void LoadGameImage(std::vector<u8> image)
    {
        m_image = std::move(image);
        InitGameShader();
        SetShaderContainer(m_image.data(), u32(m_image.size()));
        LoadShaderBank();
        m_pRecorder->Clear();
    }

    plat::CheckedDevice* Checked() { return plat::AsChecked(m_pDevice); }
    u32 DeviceState(plat::RenderStateType eState)
    {
        u32 u = 0;
        m_pDevice->GetRenderState(eState, &u);
        return u;
    }

    static inline RecordingDevice* s_pRecorder = nullptr;
    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
    std::unique_ptr<RecordingDevice> m_pRecorder;
    std::vector<u8> m_image;
};

// A container of five techniques:
//   0  pass 0: vertex shader 0 (skinned 2), pixel shader 0
//   1  no shaders at all
//   2  pass 0: vertex shader -1 (skinned -1), pixel shader 1 - only the colour variants exist (base -1 + 1 = 0)
//   3  pass 0: vertex shader 4 (skinned 4), pixel shader 1; pass 1: vertex shader 0 (skinned 2), pixel shader 2
//   4  indices outside the container
// Vertex shader i carries tag 100 + i, pixel shader i tag 200 + i; pixel shader 2's flags give 3.
inline ShaderContainerDesc StandardContainer()
{
    ShaderContainerDesc d;
    for (u32 i = 0; i < 6; ++i) d.vertexShaders.push_back(MakeVertexShaderTokens(100 + i));
    for (u32 i = 0; i < 3; ++i) d.pixelShaders.push_back(MakePixelShaderTokens(200 + i));
    d.techniques = {
        MakeTechniqueDef(0, 2, 0, -1, -1, -1, 0x1000, 0, 0),
        MakeTechniqueDef(-1, -1, -1, -1, -1, -1, 0x1001, 0, 0),
        MakeTechniqueDef(-1, -1, 1, -1, -1, -1, 0x1002, 1, 1),
        MakeTechniqueDef(4, 4, 1, 0, 2, 2, 0x1003, 2, 2),
        MakeTechniqueDef(99, 99, 50, -1, -1, -1, 0x1004, 0, 0),
    };
    d.pixelShaderFlags = {0x0, 0x1, 0xE};
    return d;
}

// A game container whose 110 techniques all use vertex shaders 0 and 1 (the
// colour variant) and pixel shader 0 in pass 0.
inline ShaderContainerDesc AllTechniquesContainer()
{
    ShaderContainerDesc d;
    d.vertexShaders = {MakeVertexShaderTokens(1), MakeVertexShaderTokens(2)};
    d.pixelShaders = {MakePixelShaderTokens(3)};
    for (s32 i = 0; i < GAME_TECHNIQUE_COUNT; ++i) d.techniques.push_back(MakeTechniqueDef(0, 0, 0));
    d.pixelShaderFlags = {0};
    return d;
}
