#include "portrait/face_host.h"

#include <cmath>
#include <limits>
#include <new>

#include "graphics/render_state.h"
#include "portrait/face_auto.h"
#include "portrait/face_backend.h"
#include "portrait/face_commands.h"
#include "portrait/face_draw.h"
#include "portrait/face_interface.h"
#include "portrait/face_lipsync.h"
#include "portrait/face_register.h"
#include "portrait/face_runtime.h"
#include "portrait/face_settings.h"
#include "portrait/face_update.h"
#include "portrait/lipsync_list.h"
#include "system/csystem.h"
#include "system/fixed_arena.h"
#include "system/micro_clock.h"
#include "system/shared_state.h"

namespace {

FaceHostContext g_sContext = {};
u32 g_uStartTick = 0;
s32 g_nTime = 0;
bool g_bStarted = false;  // the host has started the runtime in this process

// Blocks of an arena that is gone are not given back to the new one.
int ForgetBlock(void* /*pBlock*/)
{
    return 0;
}

void FillContext()
{
    g_sContext.nScreenWidth = GetScreenWidth();
    // Always the 16:9 height of the width, whatever the back buffer's own.
    g_sContext.nScreenHeight = static_cast<s32>(static_cast<f32>(g_sContext.nScreenWidth) / 16.0f * 9.0f);
    g_sContext.pDisplay = GetGraphicsSystem();
    g_sContext.pDevice = GetDevice();
}

s32 StartRuntime()
{
    FillContext();
    FaceSetAllocator(&FaceHostAlloc, &FaceHostFree);
    const FaceInitParams sGrid = {FACE_HOST_GRID, FACE_HOST_GRID, 0};
    return FaceInit(&g_sContext, &sGrid);
}

// An integer times a factor, truncated toward zero (0 for NaN, clamped to
// the 32-bit range).
s32 Scale(s32 n, f32 f)
{
    const f32 v = static_cast<f32>(n) * f;
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483520.0f) {
        return std::numeric_limits<s32>::max();
    }
    if (v <= -2147483648.0f) {
        return std::numeric_limits<s32>::min();
    }
    return static_cast<s32>(v);
}

}  // namespace

FaceHostContext* FaceHostGetContext()
{
    return &g_sContext;
}

u32 FaceHostGetTickCount()
{
    return static_cast<u32>(GetMicroseconds() / 1000u);
}

s32 FaceHostInit()
{
    // Start-up follows a fresh set-up of the arenas. Tables the host's
    // runtime still holds from an earlier run of the program in this process
    // lay in the arena released with it: drop them without freeing.
    if (g_bStarted && FaceGridColumns() != 0) {
        FaceSetAllocator(&FaceHostAlloc, &ForgetBlock);
        FaceTerm();
    }
    g_bStarted = true;
    g_uStartTick = FaceHostGetTickCount();
    return StartRuntime();
}

u32 FaceHostStartClock()
{
    g_uStartTick = FaceHostGetTickCount();
    return g_uStartTick;
}

void FaceHostTick()
{
    g_nTime = static_cast<s32>(FaceHostGetTickCount() - g_uStartTick);
}

s32 FaceHostGetTime()
{
    return g_nTime;
}

s32 FaceHostRelease()
{
    return FaceTerm();
}

s32 FaceHostReinit()
{
    return StartRuntime();
}

void* FaceHostAlloc(u32 uSize)
{
    if (uSize > static_cast<u32>(std::numeric_limits<s32>::max())) {
        return nullptr;
    }
    // The runtime asks for empty tables too; one word keeps them valid
    // (the arena hands out nothing for 0).
    return ArenaAlloc(FACE_HOST_ARENA, uSize != 0 ? static_cast<s32>(uSize) : 4, 4, "face");
}

int FaceHostFree(void* pBlock)
{
    if (pBlock != nullptr) {
        ArenaFree(FACE_HOST_ARENA, pBlock);
    }
    return 0;
}

void FaceHostPrepareDraw()
{
    SetCullMode(1);
}

void FaceHostFinishDraw()
{
    // A portrait's layers set the device's stencil directly, past the render
    // state cache: it is switched off here, so what is drawn next is not
    // tested against the portrait's masks.
    FaceHostSetStencil(FaceGetHostContext(), -1);
    ResetStencil();
    ResetViewport();
    // Their texture and sampler states went to stage 0 past the cache too.
    ForgetStageTexture(0);
}

void FaceHostUpdate(FaceInstance* pInst, s32* pX, s32* pY, s32* pW, s32* pH, s32* pbRunning)
{
    if (pInst == nullptr) {
        return;
    }
    const u32 uTime = static_cast<u32>(g_nTime);
    if (pbRunning != nullptr && *pbRunning == 1) {
        f32 dx = 0.0f, dy = 0.0f, fScale = 1.0f, fOutA = 0.0f, fOutB = 0.0f;
        const s32 nResult = FaceUpdate(pInst, uTime, &dx, &dy, &fScale, &fOutA, &fOutB);
        if (nResult == 1) {
            *pX += Scale(*pW, dx);
            *pY += Scale(*pH, dy);
            *pW = Scale(*pW, fScale);
            *pH = Scale(*pH, fScale);
        } else if (nResult == 0) {
            *pbRunning = 0;
        }
        return;
    }
    FaceAutoUpdate(pInst, uTime);
}

void FaceHostPortrait::Clear()
{
    pInstance = nullptr;
    ppMotions = nullptr;
    for (FaceTexture*& p : apFixedTextures) {
        p = nullptr;
    }
    for (FaceTexture*& p : apLayerTextures) {
        p = nullptr;
    }
    pBaseTexture = nullptr;
    sLipSync = {};
    bMotionRunning = 0;
    nMotionCount = 0;
}

s32 FaceHostPortrait::Load(const void* pModel, s32 nModelSize, const void* pTexBlock, s32 nTexSize,
                           const char* pszSideFolder)
{
    if (pInstance != nullptr) {
        Release();
    }
    if (pModel == nullptr || nModelSize <= 0) {
        return 0;
    }
    const size_t uTexSize = nTexSize > 0 ? static_cast<size_t>(nTexSize) : 0;
    // No base maps are asked for: the model block gives the face its depth.
    pInstance = FaceHostLoadFolder(pModel, static_cast<size_t>(nModelSize), pszSideFolder, pTexBlock, uTexSize,
                                   apFixedTextures, apLayerTextures, &pBaseTexture, nullptr, FACE_HOST_MODE_OWN,
                                   &g_sContext);
    if (pInstance == nullptr) {
        return 0;
    }
    return FaceGetInfo(pInstance, 1);
}

namespace {

// A motion about to be freed is dropped from the instance first, so that a
// cross-fade in progress never samples freed frames.
void ForgetMotion(FaceInstance* pInstance, const FaceBmam* pMotion)
{
    if (pInstance == nullptr || pMotion == nullptr) {
        return;
    }
    if (pInstance->pMotion == pMotion) {
        pInstance->pMotion = nullptr;
    }
    if (pInstance->pNextMotion == pMotion) {
        pInstance->pNextMotion = nullptr;
    }
}

}  // namespace

void FaceHostPortrait::AllocMotions(s32 n)
{
    if (ppMotions != nullptr) {
        for (s32 i = 0; i < nMotionCount; ++i) {
            ForgetMotion(pInstance, ppMotions[i]);
            FaceFreeBmam(ppMotions[i]);
        }
        delete[] ppMotions;
        ppMotions = nullptr;
    }
    nMotionCount = 0;
    if (n > 0) {
        ppMotions = new (std::nothrow) FaceBmam*[static_cast<size_t>(n)]();
        if (ppMotions == nullptr) {
            return;
        }
    }
    nMotionCount = n > 0 ? n : 0;
}

void FaceHostPortrait::SetMotion(const void* pBlock, s32 nSize, s32 i)
{
    if (ppMotions == nullptr || i < 0 || i >= nMotionCount) {
        return;
    }
    ForgetMotion(pInstance, ppMotions[i]);
    FaceFreeBmam(ppMotions[i]);
    ppMotions[i] = pBlock != nullptr && nSize > 0 ? FaceLoadBmam(pBlock, static_cast<size_t>(nSize)) : nullptr;
}

s32 FaceHostPortrait::PlayMotion(s32 i, s32 nBlendMs, s32 nLoop)
{
    if (pInstance == nullptr) {
        return -1;
    }
    FaceBmam* pMotion = ppMotions != nullptr && i >= 0 && i < nMotionCount ? ppMotions[i] : nullptr;
    const s32 nResult =
        FaceStartMotion(pInstance, pMotion, static_cast<u32>(g_nTime), nBlendMs, static_cast<s32>(nLoop & 0xFF));
    if (nResult == 1) {
        bMotionRunning = 1;
    }
    return nResult;
}

void FaceHostPortrait::Update(s32* pX, s32* pY, s32* pW, s32* pH)
{
    FaceHostUpdate(pInstance, pX, pY, pW, pH, &bMotionRunning);
}

s32 FaceHostPortrait::Draw(s32 x, s32 y, s32 w, s32 h)
{
    if (pInstance == nullptr) {
        return 0;
    }
    return FaceDraw(pInstance, x, y, w, h);
}

void FaceHostPortrait::PlayLipSync(const void* pEnvelope, u32 uSize, s32 nLeadMs, s32 nTailMs)
{
    if (pInstance == nullptr) {
        return;
    }
    FaceStopLipSync(pInstance);
    if (!LipSyncReadEnvelope(static_cast<const u8*>(pEnvelope), uSize, &sLipSync)) {
        return;
    }
    FaceStartLipSync(pInstance, &sLipSync, nLeadMs, nTailMs);
}

void FaceHostPortrait::StopLipSync()
{
    if (pInstance != nullptr) {
        FaceStopLipSync(pInstance);
    }
}

void FaceHostPortrait::HoldLipSync()
{
    if (pInstance != nullptr) {
        FaceHoldLipSync(pInstance);
    }
}

void FaceHostPortrait::ResumeLipSync()
{
    if (pInstance != nullptr) {
        FaceResumeLipSync(pInstance);
    }
}

s32 FaceHostPortrait::SetLipSyncTracks(s32 a, s32 b, s32 c)
{
    if (pInstance == nullptr) {
        return -1;
    }
    return FaceSetLipSyncChannels(pInstance, a, b, c);
}

s32 FaceHostPortrait::GetLayerCount() const
{
    if (pInstance == nullptr) {
        return 0;
    }
    s32 nCount = 0;
    FaceGetLayerState(pInstance, 0, 2, &nCount);
    return nCount;
}

void FaceHostPortrait::SetLayerVisible(s32 nLayerId, s32 bVisible)
{
    if (pInstance != nullptr) {
        FaceSetLayerVisible(pInstance, nLayerId, 0, bVisible);
    }
}

void FaceHostPortrait::SetLayerOpacity(s32 nLayerId, f32 fOpacity)
{
    if (pInstance != nullptr) {
        FaceSetLayerOpacity(pInstance, nLayerId, 1, fOpacity);
    }
}

void FaceHostPortrait::SelectPartVariant(s32 nType, s32 nVariant)
{
    if (pInstance != nullptr) {
        FaceSelectPartVariant(pInstance, nType, nVariant);
    }
}

void FaceHostPortrait::RestartClock()
{
    if (pInstance != nullptr) {
        FaceRestartChannels(pInstance, static_cast<u32>(g_nTime));
    }
}

void FaceHostPortrait::Release()
{
    if (pInstance != nullptr) {
        FaceStopLipSync(pInstance);
        FaceHostFreeFolder(pInstance, apFixedTextures, apLayerTextures, &pBaseTexture, nullptr);
        pInstance = nullptr;
    }
    if (ppMotions != nullptr) {
        for (s32 i = 0; i < nMotionCount; ++i) {
            FaceFreeBmam(ppMotions[i]);
            ppMotions[i] = nullptr;
        }
        delete[] ppMotions;
        ppMotions = nullptr;
    }
    nMotionCount = 0;
    bMotionRunning = 0;
}
