// CPU cost per frame of the OpenGL device against the headless device on
// the same frames: the boot logo's frame as the device sees it (the scene
// drawn into the off-screen target, a logo sprite with blending, the target
// composed onto the back buffer between letterbox bars, present). Reports
// the calling thread's CPU time per frame of each device and their ratio.
// Needs a display (run under Xvfb); without one the benchmark reports why.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx_backend.h"
#include "platform/gl/gl_device.h"
#include "platform/checked/checked_config.h"
#include "platform/checked/format_support.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"
#include "tools/shader_asm_writer.h"

namespace {

// Runs one frame recipe on two devices and compares the CPU time the calling thread spends in
// each. The benchmark opens a window, makes a display of each kind and gives every LogoFrame its
// own device. Make has to succeed before Draw is called. Each pass then draws the same frame
// number on the headless device and on the OpenGL one, timing them separately. Teardown runs
// backwards: frame resources, devices, displays, window backend.
constexpr u32 WIDTH = 960, HEIGHT = 544;

// The byte offsets 0, 12 and 16 are repeated in the element table in Make, and the size is the
// stride Quad passes, so a change of layout has to be made there too.
struct Vertex {
    f32 x, y, z;
    u32 uColor;
    f32 u, v;
};

// This clock stands still while the thread sleeps or waits, and it leaves out work done on other
// threads, so a blocking present adds little to the result.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The frame's resources on one device.
struct LogoFrame {
    // Owned: Make takes over the caller's reference and Release gives it up.
    plat::Device* pDevice = nullptr;
    plat::Texture* pLogo = nullptr;
    plat::Texture* pTarget = nullptr;
    plat::VertexShader* pVs = nullptr;
    plat::PixelShader* pPs = nullptr;
    plat::VertexDeclaration* pDecl = nullptr;

    // Stores the device before anything can fail, so after a false return Release can still free
    // it with whatever was created up to that point.
    bool Make(plat::Device* p)
    {
        pDevice = p;
        std::string sError;
        // m4x4 takes four dot products with c0 to c3, so the projection is uploaded row by row
        // with the translation in each row's last element.
        const std::vector<u8> vs = AssembleShader(
            "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\ndcl_position o0\ndcl_color o1\n"
            "dcl_texcoord o2\nm4x4 o0, v0, c0\nmov o1, v1\nmov o2, v2\n",
            &sError);
        // The texel is multiplied by the vertex colour, which is how the alpha given to Quad fades
        // the whole logo.
        const std::vector<u8> ps = AssembleShader(
            "ps_3_0\ndcl_color v0\ndcl_texcoord v1.xy\ndcl_2d s0\ntexld r0, v1, s0\nmul oC0, r0, v0\n", &sError);
        const plat::VertexElement elements[] = {
            {0, 0, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_POSITION, 0},
            {0, 12, plat::DECLTYPE_COLOR, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_COLOR, 0},
            {0, 16, plat::DECLTYPE_FLOAT2, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 0},
            plat::VERTEX_ELEMENT_END,
        };
        // The chain stops at the first failure, so empty shader code never reaches the device.
        if (vs.empty() || ps.empty() ||
            p->CreateVertexShader(vs.data(), static_cast<u32>(vs.size()), &pVs) != plat::RESULT_OK ||
            p->CreatePixelShader(ps.data(), static_cast<u32>(ps.size()), &pPs) != plat::RESULT_OK ||
            p->CreateVertexDeclaration(elements, &pDecl) != plat::RESULT_OK ||
            p->CreateTexture(256, 128, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &pLogo) != plat::RESULT_OK ||
            p->CreateTexture(WIDTH, HEIGHT, 1, plat::USAGE_RENDER_TARGET, plat::FMT_A8R8G8B8, plat::POOL_DEFAULT,
                             &pTarget) != plat::RESULT_OK) {
            return false;
        }
        plat::LockedRect locked;
        if (pLogo->LockRect(0, &locked, nullptr, 0) != plat::RESULT_OK) return false;
        for (u32 y = 0; y < 128; ++y) {
            // Rows are stepped by the pitch the lock returned, which may be larger than 256 * 4
            // bytes.
            auto* pRow = reinterpret_cast<u32*>(static_cast<u8*>(locked.pBits) + y * locked.iPitch);
            // Opaque gradient: red is x and green is 2 * y, so the last row has green 254 and
            // stays clear of the red bits.
            for (u32 x = 0; x < 256; ++x) pRow[x] = 0xFF000000u | (x << 16) | (y << 9) | 0x40;
        }
        return pLogo->UnlockRect(0) == plat::RESULT_OK;
    }

    // Takes corners in pixels of a uWidth by uHeight target and uses whatever shaders, texture and
    // blend state are set at the time.
    void Quad(f32 x0, f32 y0, f32 x1, f32 y1, u32 uColor, u32 uWidth, u32 uHeight)
    {
        // Maps pixels to clip space with y turned over: for 960 by 544, x = 480 gives 0, y = 0
        // gives 1 and y = 544 gives -1.
        const f32 aProjection[16] = {2.0f / uWidth, 0, 0, -1, 0, -2.0f / uHeight, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
        pDevice->SetVertexShaderConstantF(0, aProjection, 4);
        // The half-pixel shift is the usual one for Direct3D 9 style rasterising, where pixel
        // centres lie on whole coordinates; it lines texels up with pixels. The corners go in
        // strip order, so two triangles cover the quad.
        const Vertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, uColor, 0, 0},
                             {x1 - 0.5f, y0 - 0.5f, 0.5f, uColor, 1, 0},
                             {x0 - 0.5f, y1 - 0.5f, 0.5f, uColor, 0, 1},
                             {x1 - 0.5f, y1 - 0.5f, 0.5f, uColor, 1, 1}};
        pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, v, sizeof(Vertex));
    }

    void Draw(u32 uFrame)
    {
        plat::Surface* pTargetSurface = nullptr;
        plat::Surface* pBack = nullptr;
        // Both getters hand out references, which are released at the end of every frame.
        pTarget->GetSurfaceLevel(0, &pTargetSurface);
        pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack);
        pDevice->BeginScene();
        pDevice->SetRenderTarget(0, pTargetSurface);
        pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        pDevice->SetVertexDeclaration(pDecl);
        pDevice->SetVertexShader(pVs);
        pDevice->SetPixelShader(pPs);
        pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 1);
        pDevice->SetRenderState(plat::RS_SRC_BLEND, plat::BLEND_SRC_ALPHA);
        pDevice->SetRenderState(plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_ALPHA);
        pDevice->SetTexture(0, pLogo);
        // Rises by 4 a frame: frame 0 is fully transparent, yet still drawn, and frame 59, the
        // last of the 60 iterations, has 236. It would wrap to 0 at frame 64.
        const u32 uAlpha = (uFrame * 4) & 0xFF;  // the logo fades in
        // Centres the 256 by 128 logo at its own size: (960 - 256) / 2 = 352 and (544 - 128) / 2 =
        // 208.
        Quad(352, 208, 608, 336, (uAlpha << 24) | 0xFFFFFF, WIDTH, HEIGHT);
        // Composition: bars above and below, the picture between them.
        pDevice->SetRenderTarget(0, pBack);
        const plat::Rect bars[2] = {{0, 0, static_cast<s32>(WIDTH), 16}, {0, static_cast<s32>(HEIGHT) - 16,
                                                                          static_cast<s32>(WIDTH), static_cast<s32>(HEIGHT)}};
        pDevice->Clear(2, bars, plat::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 0);
        pDevice->SetTexture(0, pTarget);
        // Covers rows 16 to 528, so the 544 rows of the picture are squeezed into 512.
        Quad(0, 16, static_cast<f32>(WIDTH), static_cast<f32>(HEIGHT - 16), 0xFFFFFFFFu, WIDTH, HEIGHT);
        // Unbound so that the next frame can render into the target without it still being set as
        // a texture.
        pDevice->SetTexture(0, nullptr);
        pDevice->EndScene();
        pDevice->Present(nullptr, nullptr, nullptr, nullptr);
        pBack->Release();
        pTargetSurface->Release();
    }

    // Also runs after a failed or skipped Make, when pointers may still be null. The device goes
    // last because the other objects were created from it.
    void Release()
    {
        plat::SafeRelease(pLogo);
        plat::SafeRelease(pTarget);
        plat::SafeRelease(pVs);
        plat::SafeRelease(pPs);
        plat::SafeRelease(pDecl);
        plat::SafeRelease(pDevice);
    }
};

plat::Device* MakeDevice(plat::Display* pDisplay, void* pWindow)
{
    plat::PresentParams params;
    params.uBackBufferWidth = WIDTH;
    params.uBackBufferHeight = HEIGHT;
    params.bWindowed = true;
    // Present does not wait for the display's refresh.
    params.uPresentationInterval = plat::PRESENT_INTERVAL_IMMEDIATE;
    plat::Device* p = nullptr;
    pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, pWindow,
                           plat::CREATE_HARDWARE_VERTEX_PROCESSING | plat::CREATE_MULTITHREADED, &params, &p);
    return p;
}

void BM_LogoFrameOpenGlAgainstHeadless(benchmark::State& state)
{
    // Reset here and again at the end, so checked settings do not carry over from or into other
    // benchmarks in the process.
    plat::ResetCheckedConfig();
    if (!plat::IsWindowBackendAvailable() || !plat::StartWindowBackend()) {
        state.SkipWithError("no display for the window backend (run under Xvfb)");
        return;
    }
    plat::SdlWindowSystem* pWindows = plat::GetSdlWindowSystem();
    plat::WindowClass wc;
    wc.pszName = "Bench";
    wc.pfnProc = [](plat::WindowHandle, u32, std::uintptr_t, std::intptr_t) -> std::intptr_t { return 0; };
    pWindows->RegisterWindowClass(wc);
    plat::WindowHandle hWindow = pWindows->CreateWindow("Bench", "bench", plat::STYLE_POPUP | plat::STYLE_VISIBLE, 0,
                                                        0, WIDTH, HEIGHT, nullptr);
    plat::Display* pGlDisplay = nullptr;
    plat::Display* pHeadlessDisplay = nullptr;
    plat::CreateWindowDisplay(&pGlDisplay);
    plat::CreateCheckedDisplay(&pHeadlessDisplay);
    LogoFrame gl, headless;
    // The displays are tested before use, and the headless device is only made once the OpenGL
    // frame is complete.
    const bool bMade = pGlDisplay != nullptr && pHeadlessDisplay != nullptr &&
                       gl.Make(MakeDevice(pGlDisplay, hWindow)) && headless.Make(MakeDevice(pHeadlessDisplay, nullptr));
    // A window device without an OpenGL renderer would make the ratio meaningless, so the run is
    // skipped.
    if (!bMade || plat::GetGlRenderer(gl.pDevice) == nullptr) {
        state.SkipWithError(("no OpenGL device: " + plat::GetLastGlError()).c_str());
    } else {
        double fGl = 0, fHeadless = 0;
        u32 uFrame = 0;
        for (auto _ : state) {
            double t = ThreadSeconds();
            headless.Draw(uFrame);
            fHeadless += ThreadSeconds() - t;
            t = ThreadSeconds();
            gl.Draw(uFrame);
            fGl += ThreadSeconds() - t;
            ++uFrame;
        }
        // uFrame equals the number of passes here, so each sum becomes microseconds per frame.
        state.counters["headless_us"] = benchmark::Counter(fHeadless * 1e6 / uFrame);
        state.counters["gl_us"] = benchmark::Counter(fGl * 1e6 / uFrame);
        state.counters["gl_to_headless"] = benchmark::Counter(fHeadless > 0 ? fGl / fHeadless : 0);
    }
    gl.Release();
    headless.Release();
    plat::SafeRelease(pGlDisplay);
    plat::SafeRelease(pHeadlessDisplay);
    plat::StopWindowBackend();
    plat::ResetCheckedConfig();
}
BENCHMARK(BM_LogoFrameOpenGlAgainstHeadless)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
