// Frame begin and end, composition, present and the draw host (see frame_present.h).
#include "system/frame_present.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/device.h"
#include "platform/checked/checked_device.h"
#include "platform/image_file.h"
#include "platform/headless/road_script.h"
#include "platform/media.h"
#include "system/csystem.h"
#include "system/ctask.h"
#include "system/cvsync.h"
#include "system/main_window.h"
#include "system/pad_input.h"
#include "system/program_hooks.h"
#include "system/shared_state.h"

namespace {

std::atomic<u8> s_bBound{0};
std::atomic<u8> s_bBoundWithDepth{0};
std::atomic<u64> s_uDeviceErrors{0};
u8 s_bPresentEnabled = 1;
plat::Surface* s_pBackBuffer = nullptr;   // held from BeginFrame to EndFrame
plat::Surface* s_pFrameDepth = nullptr;   // re-read after each Present
PictureRect s_lastRect;
u32 s_uShotsAsked = 0;  // serial of the device last asked to keep records for shots

// A road's shot writes what the frame drew beside its picture (see
// WriteRoadShot): while a shot folder is set, the headless device keeps its
// frame records, asked once a device.
void KeepRecordsForShots(plat::Device* pDevice)
{
    if (pDevice->GetSerial() == s_uShotsAsked) {
        return;
    }
    s_uShotsAsked = pDevice->GetSerial();
    plat::CheckedDevice* pChecked = plat::AsChecked(pDevice);
    if (pChecked != nullptr && !plat::GetRoadShotFolder().empty()) {
        pChecked->SetFrameRecording(true);
    }
}

// A pre-transformed vertex of the composition quad when the renderer does
// not draw it: screen pixels, colour, texture coordinates.
struct ScreenVertex {
    f32 fX, fY, fZ, fRhw;
    u32 uColor;
    f32 fU, fV;
};
constexpr u32 kScreenVertexFvf = plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1;

void DrawQuadOnDevice(plat::Device* pDevice, plat::Texture* pPicture, const ComposeVertex* pQuad)
{
    const f32 fW = static_cast<f32>(GetScreenWidth());
    const f32 fH = static_cast<f32>(GetScreenHeight());
    ScreenVertex aVertices[4];
    for (int i = 0; i < 4; ++i) {
        aVertices[i] = {pQuad[i].fX * fW - 0.5f, pQuad[i].fY * fH - 0.5f, pQuad[i].fZ, 1.0f, 0xFFFFFFFFu,
                        pQuad[i].fU, pQuad[i].fV};
    }
    pDevice->SetTexture(0, pPicture);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    pDevice->SetFVF(kScreenVertexFvf);
    pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, aVertices, sizeof(ScreenVertex));
}

class CFrameDrawHost final : public CTaskDrawHost {
public:
    void ClearDeviceErrors() override { ClearDeviceErrorBits(); }
    void BindOffscreenTargets() override { BindOffscreenTarget(true); }
    void ClearOffscreen(u32 uColour, f32 fDepth, u32 uStencil) override
    {
        if (plat::Device* pDevice = GetDevice()) {
            pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, uColour, fDepth,
                           uStencil);
        }
    }
    void BeginShaderBank() override { GetRenderHooks().BeginShaderBank(); }
    void EndShaderBank() override { GetRenderHooks().EndShaderBank(); }
    void MarkOffscreenUnbound() override { ::MarkOffscreenUnbound(); }
};
CFrameDrawHost s_drawHost;

void BindOffscreenSurfaces(plat::Device* pDevice, bool bWithDepth)
{
    if (GetOffscreenColorSurface()) {
        pDevice->SetRenderTarget(0, GetOffscreenColorSurface());
    }
    pDevice->SetDepthStencilSurface(bWithDepth ? GetOffscreenDepthSurface() : nullptr);
}

}  // namespace

void BeginFrame()
{
    plat::Device* pDevice = GetDevice();
    if (pDevice == nullptr) {
        return;
    }
    KeepRecordsForShots(pDevice);
    pDevice->BeginScene();
    plat::SafeRelease(s_pBackBuffer);
    pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &s_pBackBuffer);
    BindOffscreenSurfaces(pDevice, true);
}

void EndFrame()
{
    plat::SafeRelease(s_pBackBuffer);
    if (plat::Device* pDevice = GetDevice()) {
        pDevice->EndScene();
    }
}

void ResumeOffscreenScene()
{
    if (plat::Device* pDevice = GetDevice()) {
        pDevice->BeginScene();
        BindOffscreenSurfaces(pDevice, true);
    }
}

s32 BindOffscreenTarget(bool bWithDepth)
{
    if (s_bBound.load()) {
        return -1;
    }
    s_bBoundWithDepth.store(bWithDepth ? 1 : 0);
    if (plat::Device* pDevice = GetDevice()) {
        BindOffscreenSurfaces(pDevice, bWithDepth);
    }
    GetRenderHooks().ForgetRenderStateCache();
    s_bBound.store(1);
    return 0;
}

bool IsOffscreenBound()
{
    return s_bBound.load() != 0;
}

bool IsOffscreenBoundWithDepth()
{
    return s_bBoundWithDepth.load() != 0;
}

void MarkOffscreenUnbound()
{
    s_bBound.store(0);
}

void ComposeFrame()
{
    plat::Device* pDevice = GetDevice();
    if (pDevice == nullptr) {
        return;
    }
    if (s_pBackBuffer) {
        pDevice->SetRenderTarget(0, s_pBackBuffer);
    }
    PictureRect rect;
    if (IsLetterboxed()) {
        GetPictureRect(&rect, GetDesktopWidth(), GetDesktopHeight());
    }
    s_lastRect = rect;
    const ComposeVertex aQuad[4] = {
        {rect.fLeft, rect.fTop, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {rect.fRight, rect.fTop, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {rect.fLeft, rect.fBottom, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {rect.fRight, rect.fBottom, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    if (!GetRenderHooks().DrawComposeQuad(GetOffscreenColorTexture(), aQuad)) {
        DrawQuadOnDevice(pDevice, GetOffscreenColorTexture(), aQuad);
    }
}

PictureRect GetLastComposeRect()
{
    return s_lastRect;
}

namespace {

// A shot the road asked for: the frame about to be shown, written as a PNG
// into the shot folder (nothing when no folder is set).
void WriteRoadShot(plat::Device* pDevice)
{
    std::string sName;
    if (!plat::TakeRoadShotRequest(&sName)) {
        return;
    }
    const std::string sFolder = plat::GetRoadShotFolder();
    if (sFolder.empty()) {
        return;
    }
    const std::string sPath = sFolder + "/" + sName + ".png";
    // What the frame drew, so that the two backends' runs of a road can be
    // compared draw by draw; the picture itself only where a renderer draws
    // the device's frames (the headless device alone keeps no pixels of the
    // shaded draws). While a movie plays, the window shows its video window,
    // not the game's frame: the shot is the movie's decoded picture, which
    // both backends have.
    bool bPicture = true;
    if (plat::CheckedDevice* pChecked = plat::AsChecked(pDevice)) {
        bPicture = pChecked->GetRenderer() != nullptr;
        const std::string sDraws = pChecked->GetCurrentFrame().Describe();
        if (std::FILE* pFile = std::fopen((sFolder + "/" + sName + ".draws.txt").c_str(), "wb")) {
            std::fwrite(sDraws.data(), 1, sDraws.size(), pFile);
            std::fclose(pFile);
        }
    }
    plat::Result eResult = plat::RESULT_OK;
    bool bMovie = false;
    if (bPicture || !s_bPresentEnabled) {
        plat::Surface* pBack = nullptr;
        const plat::Result eBack = pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack);
        if (eBack == plat::RESULT_OK) {
            plat::SurfaceDesc desc{};
            bMovie = !s_bPresentEnabled && pBack->GetDesc(&desc) == plat::RESULT_OK &&
                     plat::WriteVideoWindowPng(desc.uWidth, desc.uHeight, sPath.c_str());
            if (bPicture && !bMovie) {
                eResult = plat::WriteRenderTargetPng(pDevice, pBack, sPath.c_str());
            }
            pBack->Release();
        } else if (bPicture) {
            eResult = eBack;
        }
    }
    std::fprintf(stderr, "road: shot %s %s\n", sName.c_str(),
                 eResult != plat::RESULT_OK ? "failed" : (bPicture || bMovie ? "written" : "drawn (draws only)"));
}

}  // namespace

s32 PresentAndPace()
{
    plat::Device* pDevice = GetDevice();
    if (pDevice == nullptr) {
        return -1;
    }
    WriteRoadShot(pDevice);
    if (s_bPresentEnabled) {
        const plat::Result eResult = pDevice->Present(nullptr, nullptr, nullptr, nullptr);
        if (eResult == plat::RESULT_DEVICE_LOST) {
            return -1;
        }
        if (eResult == plat::RESULT_OUT_OF_VIDEO_MEMORY || eResult == plat::RESULT_DRIVER_INTERNAL_ERROR) {
            s_uDeviceErrors.fetch_or(1u);
        }
    } else {
        // A movie plays: its video window is what the window shows.
        plat::PresentVideoWindow(pDevice);
    }
    SampleInput();
    plat::SafeRelease(s_pFrameDepth);
    if (pDevice->GetDepthStencilSurface(&s_pFrameDepth) != plat::RESULT_OK) {
        s_pFrameDepth = nullptr;
    }
    AdvanceDynamicVertexBuffer();
    PaceFrame();
    return 0;
}

u64 GetDeviceErrorBits()
{
    return s_uDeviceErrors.load();
}

void ClearDeviceErrorBits()
{
    s_uDeviceErrors.store(0);
}

void SetPresentEnabled(bool bOn)
{
    s_bPresentEnabled = bOn ? 1 : 0;
}

bool IsPresentEnabled()
{
    return s_bPresentEnabled != 0;
}

plat::Surface* GetFrameDepthSurface()
{
    return s_pFrameDepth;
}

void ResetFrameState()
{
    s_bBound.store(0);
    s_bBoundWithDepth.store(0);
    s_bPresentEnabled = 1;
    s_uDeviceErrors.store(0);
    ReleaseFrameReferences();
    s_lastRect = PictureRect{};
    s_uShotsAsked = 0;
}

void ClearOffscreenBinding()
{
    s_bBound.store(0);
}

void ReleaseFrameReferences()
{
    plat::SafeRelease(s_pBackBuffer);
    plat::SafeRelease(s_pFrameDepth);
}

CTaskDrawHost& GetFrameDrawHost()
{
    return s_drawHost;
}
