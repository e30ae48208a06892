// Shared set-up of the graphics device tests: a headless device on a fresh
// configuration, released (and checked for leftovers) after each test.
#pragma once

#include <gtest/gtest.h>

#include "frame_records.h"
#include "platform/checked/checked_device.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_config.h"
#include "platform/shader_tokens.h"

#include <vector>

class GfxTest : public ::testing::Test {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

    void SetUp() override { plat::ResetCheckedConfig(); }
    void TearDown() override
    {
        if (m_pDevice != nullptr) {
            EXPECT_EQ(m_pDevice->Release(), 0u) << "the test left a device reference";
        }
        plat::ResetCheckedConfig();
    }

    static plat::PresentParams Windowed(u32 uWidth = 320, u32 uHeight = 240)
    {
        plat::PresentParams p;
        p.uBackBufferWidth = uWidth;
        p.uBackBufferHeight = uHeight;
        p.bWindowed = true;
        return p;
    }

    // Makes m_pDevice (hardware, multithreaded) on the current configuration.
    plat::Result MakeDevice(plat::PresentParams params = Windowed())
    {
        plat::Display* pDisplay = nullptr;
        plat::Result e = plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay);
        if (e != plat::RESULT_OK) return e;
        e = pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr,
                                   plat::CREATE_HARDWARE_VERTEX_PROCESSING | plat::CREATE_MULTITHREADED, &params,
                                   &m_pDevice);
        pDisplay->Release();
        m_pChecked = plat::AsChecked(m_pDevice);
        return e;
    }

    plat::Device* m_pDevice = nullptr;
    plat::CheckedDevice* m_pChecked = nullptr;
};

// A shader token stream: version, one two-operand instruction, a comment, end.
inline std::vector<u32> ShaderTokens(plat::ShaderKind eKind, u32 uMajor = 3)
{
    return {plat::ShaderVersionToken(eKind, uMajor, 0), 0x02000001u, 0x800F0000u, 0x90E40000u,
            0x0001FFFEu, 0x12345678u, plat::SHADER_END_TOKEN};
}
