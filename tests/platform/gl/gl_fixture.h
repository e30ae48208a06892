// The window backend started for each test with a small window and a device
// that draws into it with OpenGL; helpers for shaders, quads and pixels.
// A test is skipped only when no OpenGL context can be made at all.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_records.h"
#include "platform/gfx_backend.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/gl_renderer.h"
#include "platform/checked/checked_device.h"
#include "platform/checked/checked_config.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"
#include "tools/shader_asm_writer.h"

// Keeps every library loaded now loaded until exit (window/xvfb_environment.cpp).
void PinLoadedLibraries();

constexpr u32 BLACK = 0xFF000000u;
constexpr u32 RED = 0xFFFF0000u;
constexpr u32 GREEN = 0xFF00FF00u;
constexpr u32 BLUE = 0xFF0000FFu;
constexpr u32 WHITE = 0xFFFFFFFFu;

// Vertex of the picture tests: position in pixels, packed colour, texture coordinate.
struct PictureVertex {
    f32 x, y, z;
    u32 uColor;  // 0xAARRGGBB
    f32 u, v;
};

// Pixel-space positions to clip space (the device's own convention: y down, depth 0..1).
constexpr const char* PICTURE_VS =
    "vs_3_0\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord v2\n"
    "dcl_position o0\n"
    "dcl_color o1\n"
    "dcl_texcoord o2\n"
    "m4x4 o0, v0, c0\n"
    "mov o1, v1\n"
    "mov o2, v2\n";
constexpr const char* COLOR_PS =
    "ps_3_0\n"
    "dcl_color v0\n"
    "mov oC0, v0\n";
constexpr const char* TEXTURE_PS =
    "ps_3_0\n"
    "dcl_color v0\n"
    "dcl_texcoord v1.xy\n"
    "dcl_2d s0\n"
    "texld r0, v1, s0\n"
    "mul oC0, r0, v0\n";

class GlPictureTest : public ::testing::Test {
protected:
    static constexpr u32 WIDTH = 64;
    static constexpr u32 HEIGHT = 48;

    // One window and device for the whole suite (opening an OpenGL window
    // costs about a second); each test starts from a device reset.
    static void SetUpTestSuite()
    {
        plat::ResetCheckedConfig();
        FrameRecordsOn::On();  // the tests read the device's frame records
        if (!plat::IsWindowBackendAvailable() || !plat::StartWindowBackend()) return;
        plat::SdlWindowSystem* pWindows = plat::GetSdlWindowSystem();
        plat::WindowClass wc;
        wc.pszName = "GlPicture";
        wc.pfnProc = [](plat::WindowHandle, u32, std::uintptr_t, std::intptr_t) -> std::intptr_t { return 0; };
        pWindows->RegisterWindowClass(wc);
        s_hWindow = pWindows->CreateWindow("GlPicture", "picture", plat::STYLE_POPUP | plat::STYLE_VISIBLE, 0, 0,
                                           WIDTH, HEIGHT, nullptr);
        if (s_hWindow == nullptr || plat::CreateWindowDisplay(&s_pDisplay) != plat::RESULT_OK) return;
        plat::PresentParams params = Params(WIDTH, HEIGHT);
        s_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, s_hWindow,
                                 plat::CREATE_HARDWARE_VERTEX_PROCESSING | plat::CREATE_MULTITHREADED, &params,
                                 &s_pDevice);
    }
    static void TearDownTestSuite()
    {
        if (s_pDevice != nullptr) {
            EXPECT_EQ(s_pDevice->Release(), 0u) << "the suite left a device reference";
            s_pDevice = nullptr;
        }
        plat::SafeRelease(s_pDisplay);
        s_hWindow = nullptr;
        PinLoadedLibraries();
        plat::StopWindowBackend();
        plat::ResetCheckedConfig();
        FrameRecordsOn::Off();
    }

    void SetUp() override
    {
        ASSERT_NE(s_hWindow, nullptr) << "no window on the test display";
        ASSERT_NE(s_pDevice, nullptr);
        m_pDevice = s_pDevice;
        m_hWindow = s_hWindow;
        m_pWindows = plat::GetSdlWindowSystem();
        m_pChecked = plat::AsChecked(m_pDevice);
        m_pRenderer = plat::GetGlRenderer(m_pDevice);
        // The test display always offers a context; a device without one is
        // a broken start-up, not a reason to pass.
        ASSERT_NE(m_pRenderer, nullptr) << "no OpenGL context: " << plat::GetLastGlError();
        plat::PresentParams params = Params(WIDTH, HEIGHT);
        ASSERT_EQ(m_pDevice->Reset(&params), plat::RESULT_OK) << "a test left a default-pool object";
        ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);  // a frame record of its own
        MakeShaders();
    }

    void TearDown() override
    {
        plat::SafeRelease(m_pVs);
        plat::SafeRelease(m_pColorPs);
        plat::SafeRelease(m_pTexturePs);
        plat::SafeRelease(m_pDecl);
        if (m_pChecked != nullptr) {
            EXPECT_EQ(m_pChecked->CountHeldObjects(plat::POOL_DEFAULT), 0u) << "the test left a default-pool object";
            EXPECT_EQ(m_pChecked->CountHeldObjects(plat::POOL_MANAGED), 0u) << "the test left an object";
        }
    }

    static plat::PresentParams Params(u32 uWidth, u32 uHeight)
    {
        plat::PresentParams p;
        p.uBackBufferWidth = uWidth;
        p.uBackBufferHeight = uHeight;
        p.bWindowed = true;
        p.uPresentationInterval = plat::PRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    static std::vector<u8> Assemble(const std::string& sSource)
    {
        std::string sError;
        std::vector<u8> tokens = AssembleShader(sSource, &sError);
        EXPECT_FALSE(tokens.empty()) << sError;
        return tokens;
    }
    plat::VertexShader* MakeVs(const std::string& sSource)
    {
        const std::vector<u8> tokens = Assemble(sSource);
        plat::VertexShader* p = nullptr;
        EXPECT_EQ(m_pDevice->CreateVertexShader(tokens.data(), static_cast<u32>(tokens.size()), &p), plat::RESULT_OK);
        return p;
    }
    plat::PixelShader* MakePs(const std::string& sSource)
    {
        const std::vector<u8> tokens = Assemble(sSource);
        plat::PixelShader* p = nullptr;
        EXPECT_EQ(m_pDevice->CreatePixelShader(tokens.data(), static_cast<u32>(tokens.size()), &p), plat::RESULT_OK);
        return p;
    }

    void MakeShaders()
    {
        m_pVs = MakeVs(PICTURE_VS);
        m_pColorPs = MakePs(COLOR_PS);
        m_pTexturePs = MakePs(TEXTURE_PS);
        const plat::VertexElement elements[] = {
            {0, 0, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_POSITION, 0},
            {0, 12, plat::DECLTYPE_COLOR, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_COLOR, 0},
            {0, 16, plat::DECLTYPE_FLOAT2, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 0},
            plat::VERTEX_ELEMENT_END,
        };
        ASSERT_EQ(m_pDevice->CreateVertexDeclaration(elements, &m_pDecl), plat::RESULT_OK);
    }

    // Binds the picture shaders with the pixel-space projection of a w x h target.
    void UsePicture(plat::PixelShader* pPs, u32 uWidth = WIDTH, u32 uHeight = HEIGHT)
    {
        ASSERT_EQ(m_pDevice->SetVertexDeclaration(m_pDecl), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetVertexShader(m_pVs), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetPixelShader(pPs), plat::RESULT_OK);
        const f32 aProjection[16] = {2.0f / static_cast<f32>(uWidth), 0, 0, -1, 0, -2.0f / static_cast<f32>(uHeight),
                                     0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
        ASSERT_EQ(m_pDevice->SetVertexShaderConstantF(0, aProjection, 4), plat::RESULT_OK);
    }

    // Four vertices of the pixels [x0, x1) x [y0, y1), at the device's pixel centres.
    static std::vector<PictureVertex> Quad(f32 x0, f32 y0, f32 x1, f32 y1, u32 uColor, f32 z = 0.5f)
    {
        return {{x0 - 0.5f, y0 - 0.5f, z, uColor, 0, 0},
                {x1 - 0.5f, y0 - 0.5f, z, uColor, 1, 0},
                {x0 - 0.5f, y1 - 0.5f, z, uColor, 0, 1},
                {x1 - 0.5f, y1 - 0.5f, z, uColor, 1, 1}};
    }
    plat::Result DrawQuad(const std::vector<PictureVertex>& v)
    {
        return m_pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, v.data(), sizeof(PictureVertex));
    }

    u32 Pixel(plat::Surface* pSurface, u32 x, u32 y) { return m_pChecked->ReadPixelArgb(pSurface, x, y); }
    u32 BackPixel(u32 x, u32 y)
    {
        plat::Surface* pBack = nullptr;
        EXPECT_EQ(m_pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
        const u32 u = Pixel(pBack, x, y);
        pBack->Release();
        return u;
    }

    static inline plat::WindowHandle s_hWindow = nullptr;
    static inline plat::Display* s_pDisplay = nullptr;
    static inline plat::Device* s_pDevice = nullptr;

    plat::SdlWindowSystem* m_pWindows = nullptr;
    plat::WindowHandle m_hWindow = nullptr;
    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
    plat::CheckedDevice* m_pChecked = nullptr;
    plat::GlRenderer* m_pRenderer = nullptr;
    plat::VertexShader* m_pVs = nullptr;
    plat::PixelShader* m_pColorPs = nullptr;
    plat::PixelShader* m_pTexturePs = nullptr;
    plat::VertexDeclaration* m_pDecl = nullptr;
};

// Channels within a small tolerance.
::testing::AssertionResult NearColor(u32 uActual, u32 uExpected, u32 uTolerance = 3);
