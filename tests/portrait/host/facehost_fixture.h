// The portrait host on a headless device (1280 × 1024 back buffer), a
// stepped clock, the memory arenas and a temporary folder for side files.
// The host is started as the program starts it; its context then gets this
// fixture's device, since no program runs here. Every global the host, the
// runtime and the arenas keep is reset at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_records.h"
#include "system/files/temp_folder.h"
#include "platform/clock.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "portrait/face_host.h"
#include "portrait/face_memory.h"
#include "portrait/face_runtime.h"
#include "system/cmemory.h"
#include "system/fixed_arena.h"
#include "system/micro_clock.h"
#include "system/shared_state.h"
#include "tools/face_portrait_pack_writer.h"
#include "tools/image_writer.h"

class FaceHostTest : public TempFolderTest {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

    void SetUp() override
    {
        TempFolderTest::SetUp();
        plat::SetClock(&m_clock);
        InitMicrosecondClock();
        m_clock.SetMicroseconds(1'000'000);
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_TRUE(SetupArenas());
        SetBackBufferSize(1280, 1024);
        ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay), plat::RESULT_OK);
        plat::PresentParams pp;
        pp.uBackBufferWidth = 1280;
        pp.uBackBufferHeight = 1024;
        ASSERT_EQ(m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING,
                                           &pp, &m_pDevice),
                  plat::RESULT_OK);
        FaceGetLastError();
        ASSERT_EQ(1, FaceHostInit());
        FaceHostStartClock();
        FaceHostTick();  // portrait time 0
        UseDevice();
        m_portrait.Clear();
    }

    void TearDown() override
    {
        m_portrait.Release();
        FaceHostRelease();
        FaceSetAllocator(nullptr, nullptr);
        FaceHostSetDebugSink(nullptr);
        *FaceHostGetContext() = {};
        FaceGetLastError();
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        ReleaseArenas();
        TermMemoryArena();
        SetBackBufferSize(960, 544);
        plat::SetClock(nullptr);
        InitMicrosecondClock();
        TempFolderTest::TearDown();
    }

    // The host context draws and loads through this fixture's device.
    void UseDevice()
    {
        FaceHostGetContext()->pDevice = m_pDevice;
        FaceHostGetContext()->pDisplay = m_pDisplay;
    }

    // Loads the demo pack's portrait (with both its motions) into m_portrait.
    void LoadDemo()
    {
        m_pack = DemoPortraitPack();
        ASSERT_EQ(8, m_portrait.Load(m_pack.model.data(), static_cast<s32>(m_pack.model.size()), m_pack.tex.data(),
                                     static_cast<s32>(m_pack.tex.size())));
        m_portrait.AllocMotions(static_cast<s32>(m_pack.anims.size()));
        for (size_t i = 0; i < m_pack.anims.size(); ++i) {
            m_portrait.SetMotion(m_pack.anims[i].data(), static_cast<s32>(m_pack.anims[i].size()), static_cast<s32>(i));
        }
    }

    void AdvanceMs(u64 uMs) { m_clock.Advance(uMs * 1000); }

    // Level 0 of a texture as 32-bit words, row by row.
    static std::vector<u32> Pixels(FaceTexture* pTexture, u32* pWidth = nullptr)
    {
        std::vector<u32> out;
        plat::SurfaceDesc desc{};
        plat::LockedRect locked{};
        if (pTexture == nullptr || pTexture->pTexture->GetLevelDesc(0, &desc) != plat::RESULT_OK ||
            pTexture->pTexture->LockRect(0, &locked, nullptr, plat::LOCK_READ_ONLY) != plat::RESULT_OK) {
            return out;
        }
        for (u32 y = 0; y < desc.uHeight; ++y) {
            for (u32 x = 0; x < desc.uWidth; ++x) {
                u32 u = 0;
                std::memcpy(&u, static_cast<const u8*>(locked.pBits) + y * static_cast<u32>(locked.iPitch) + x * 4, 4);
                out.push_back(u);
            }
        }
        pTexture->pTexture->UnlockRect(0);
        if (pWidth != nullptr) {
            *pWidth = desc.uWidth;
        }
        return out;
    }

    plat::VirtualClock m_clock;
    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
    FaceHostPortrait m_portrait = {};
    FacePortraitPackDesc m_pack;
};
