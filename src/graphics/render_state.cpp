/*
 * Passes the renderer's state, sampler, texture and viewport changes to the device and remembers
 * them in one global record. Depth, cull, blend, stencil, declaration and texture setters compare
 * with that record first, while the alpha test, stencil enable, viewport and mip bias go out on
 * every call. SetStencilParams and SetStencilRefValue only store what ApplyStencil sends later.
 * InitRenderStates has to run with a device present before drawing starts, because it creates the
 * vertex declarations and fills the blend presets that the setters read.
 */
#include "graphics/render_state.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/render_host.h"
#include "platform/device.h"

using namespace plat;

namespace {

RenderStateCache g_Cache;

// The order is shared with the columns of BLEND_PRESETS and with aiBlend in the record; moving one
// entry here means moving it in each row as well.
constexpr RenderStateType BLEND_STATES[BLEND_STATE_COUNT] = {
    RS_COLOR_WRITE_ENABLE, RS_BLEND_OP,       RS_SRC_BLEND,       RS_DEST_BLEND,
    RS_BLEND_OP_ALPHA,     RS_SRC_BLEND_ALPHA, RS_DEST_BLEND_ALPHA,
};

constexpr s32 RGBA = 0xF;
constexpr s32 RGB = 0x7;
// Rows 0 to 4 belong to the render modes and rows 5 to 9 to the same modes in the alternate set.
// Rows 3 and 4 mask out alpha writes, so the target keeps its alpha there; their counterparts 8
// and 9 write it.
constexpr s32 BLEND_PRESETS[BLEND_PRESET_COUNT][BLEND_STATE_COUNT] = {
    {RGBA, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLENDOP_REV_SUBTRACT, BLEND_ONE, BLEND_ZERO},
    {RGBA, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_REV_SUBTRACT, BLEND_ONE, BLEND_ZERO},
    {RGBA, BLENDOP_REV_SUBTRACT, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_REV_SUBTRACT, BLEND_ONE, BLEND_ZERO},
    {RGB, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO},
    {RGB, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_ZERO, BLEND_ZERO},
    {RGBA, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_DEST_ALPHA},
    {RGBA, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_DEST_ALPHA},
    {RGBA, BLENDOP_REV_SUBTRACT, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_DEST_ALPHA},
    {RGBA, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO},
    {RGBA, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_ZERO},
};

// These are cache indices, one below the device value: less-equal is 3 here and goes out as 4.
constexpr s32 CMP_INDEX_ALWAYS = 7;
constexpr s32 CMP_INDEX_LESS_EQUAL = 3;
constexpr s32 STENCIL_KEEP = 0;
constexpr s32 STENCIL_ZERO = 1;
constexpr s32 RENDER_STATE_CULL_INDEX_CW = 1;
constexpr s32 RENDER_STATE_CULL_INDEX_CCW = 2;
// AlphaRefByte turns this back into 4, so with the greater comparison alpha bytes 0 to 4 are
// rejected and 5 is the first to pass.
constexpr f32 DEFAULT_ALPHA_REF = 4.0f / 255.0f;

void SendState(RenderStateType eState, u32 uValue)
{
    if (Device* pDevice = GetRenderDevice()) {
        pDevice->SetRenderState(eState, uValue);
    }
}

void SendSampler(u32 uSampler, SamplerStateType eType, u32 uValue)
{
    if (Device* pDevice = GetRenderDevice()) {
        pDevice->SetSamplerState(uSampler, eType, uValue);
    }
}

// Sends the state when the cache entry differs, then records the value.
void SetCached(s32* piCache, s32 iValue, RenderStateType eState, u32 uDeviceValue)
{
    if (*piCache == iValue) {
        return;
    }
    *piCache = iValue;
    SendState(eState, uDeviceValue);
}

// The alpha reference as the byte the device takes.
u32 AlphaRefByte(f32 fRef)
{
    const f32 fValue = fRef * 255.0f;
    // Written as a negated comparison so that NaN lands here too; converting it to an integer
    // would be undefined.
    if (!(fValue > 0.0f)) {
        return 0;  // zero, negative or NaN
    }
    if (fValue >= 255.0f) {
        return 255;
    }
    // Adding a half rounds to nearest: 0.5 gives 127.5, then 128.
    return static_cast<u32>(fValue + 0.5f);
}

void SendAlphaTest(f32 fRef, bool bOn)
{
    SendState(RS_ALPHA_REF, AlphaRefByte(fRef));
    SendState(RS_ALPHA_TEST_ENABLE, bOn ? 1u : 0u);
    SendState(RS_ALPHA_FUNC, CMP_GREATER);
}

// Viewport values are truncated toward zero; a negative or NaN value gives 0.
u32 ViewportValue(f32 f)
{
    if (!(f > 0.0f)) {
        return 0;
    }
    // As a float this literal is 2147483648, so values from there up, infinity included, are held
    // to the largest signed 32-bit number before the cast.
    if (f >= 2147483647.0f) {
        return 0x7FFFFFFFu;
    }
    return static_cast<u32>(f);
}

bool StageInRange(s32 iStage) { return iStage >= 0 && iStage < RENDER_STAGE_COUNT; }

}  // namespace

RenderStateCache& GetRenderStateCache() { return g_Cache; }

// ---- states

void SetZFunc(s32 iIndex) { SetCached(&g_Cache.iZFunc, iIndex, RS_DEPTH_FUNC, u32(iIndex + 1)); }

s32 GetZFunc() { return g_Cache.iZFunc; }

void SetZWrite(u8 uFlag)
{
    const s32 iOn = uFlag == 1 ? 1 : 0;
    SetCached(&g_Cache.iZWrite, iOn, RS_DEPTH_WRITE_ENABLE, u32(iOn));
}

void SetCullMode(s32 iIndex) { SetCached(&g_Cache.iCullMode, iIndex, RS_CULL_MODE, u32(iIndex + 1)); }

void SetBlendPreset(s32 iPreset, s32 iAlphaTest)
{
    if (iPreset < 0 || iPreset >= BLEND_PRESET_COUNT) {
        return;
    }
    // Reads the record's copy, which holds zeros until InitRenderStates has filled it.
    const s32* piPreset = g_Cache.aaiBlendPreset[iPreset];
    for (s32 i = 0; i < BLEND_STATE_COUNT; ++i) {
        // Each of the seven values is compared by itself. Going from preset 0 to preset 1 sends
        // just the destination blend, since the other six columns are equal.
        SetCached(&g_Cache.aiBlend[i], piPreset[i], BLEND_STATES[i], u32(piPreset[i]));
    }
    const s32 iOn = iAlphaTest != 0 ? 1 : 0;
    SetCached(&g_Cache.iAlphaTest, iOn, RS_ALPHA_TEST_ENABLE, u32(iOn));
    // Without this switch the device would blend alpha with the colour factors and ignore the last
    // three columns of the preset.
    SendState(RS_SEPARATE_ALPHA_BLEND_ENABLE, 1);
}

void ApplySamplerStates(s32 iStage, const TextureEntry* pEntry)
{
    if (!StageInRange(iStage) || pEntry == nullptr) {
        return;
    }
    // Codes, TYPES and the cached row share one order, with the two address modes first; the index
    // test in the loop depends on that.
    const s32 aiCodes[SAMPLER_CODE_COUNT] = {pEntry->iAddressU, pEntry->iAddressV, pEntry->iMagFilter,
                                             pEntry->iMinFilter, pEntry->iMipFilter};
    static constexpr SamplerStateType TYPES[SAMPLER_CODE_COUNT] = {SAMP_ADDRESS_U, SAMP_ADDRESS_V, SAMP_MAG_FILTER,
                                                                   SAMP_MIN_FILTER, SAMP_MIP_FILTER};
    s32* piCache = g_Cache.aaiSampler[iStage];
    for (s32 i = 0; i < SAMPLER_CODE_COUNT; ++i) {
        if (piCache[i] == aiCodes[i]) {
            continue;
        }
        piCache[i] = aiCodes[i];
        // Address codes are stored one below the device value and filter codes are the device
        // value itself: address code 0 goes out as 1, filter code 2 as 2.
        const u32 uValue = u32(i < 2 ? aiCodes[i] + 1 : aiCodes[i]);
        SendSampler(u32(iStage), TYPES[i], uValue);
    }
}

bool SetStageTexture(s32 iStage, const TextureEntry* pEntry)
{
    if (!StageInRange(iStage)) {
        return false;
    }
    // The comparison is by entry address, not by the texture inside it. An entry whose texture was
    // replaced in place counts as bound until ForgetStageTexture or a cache reset clears the
    // stage.
    if (pEntry == nullptr || g_Cache.apStageTexture[iStage] == pEntry) {
        return true;
    }
    g_Cache.apStageTexture[iStage] = pEntry;
    ApplySamplerStates(iStage, pEntry);
    Device* pDevice = GetRenderDevice();
    return pDevice != nullptr && Succeeded(pDevice->SetTexture(u32(iStage), pEntry->pTexture));
}

void SetTextureEntry(const TextureEntry* pEntry, s32 iStage)
{
    if (pEntry != nullptr) {
        SetStageTexture(iStage, pEntry);
    }
}

void SetTextureOfSet(const TextureEntry* pEntries, s32 iCount, s32 iIndex, s32 iStage)
{
    if (pEntries == nullptr || iCount <= 0 || iIndex < 0 || iIndex >= iCount) {
        return;
    }
    // The set's own element is only a reference; the entry it resolves to is what gets bound and
    // cached, so two sets resolving to the same entry share one cache hit.
    const TextureEntry* pResolved = pEntries[iIndex].pResolved;
    if (pResolved != nullptr) {
        SetTextureEntry(pResolved, iStage);
    }
}

bool SetVertexTextureEntry(s32 iIndex, const TextureEntry* pEntry)
{
    if (iIndex < 1 || iIndex > RENDER_VERTEX_TEXTURE_COUNT) {
        return false;
    }
    // A reference to the cache slot, so the assignment below updates the record. Index 1 uses slot
    // 0 and the first vertex sampler.
    const TextureEntry*& pCached = g_Cache.apVertexTexture[iIndex - 1];
    if (pEntry == nullptr || pCached == pEntry) {
        return true;
    }
    pCached = pEntry;
    const u32 uSampler = VERTEX_SAMPLER0 + u32(iIndex - 1);
    // Vertex samplers have no cached codes, only the entry pointer, so all five states are sent
    // whenever the entry changes.
    SendSampler(uSampler, SAMP_ADDRESS_U, u32(pEntry->iAddressU + 1));
    SendSampler(uSampler, SAMP_ADDRESS_V, u32(pEntry->iAddressV + 1));
    SendSampler(uSampler, SAMP_MAG_FILTER, u32(pEntry->iMagFilter));
    SendSampler(uSampler, SAMP_MIN_FILTER, u32(pEntry->iMinFilter));
    SendSampler(uSampler, SAMP_MIP_FILTER, u32(pEntry->iMipFilter));
    Device* pDevice = GetRenderDevice();
    return pDevice != nullptr && Succeeded(pDevice->SetTexture(uSampler, pEntry->pTexture));
}

void SetAlphaRef(f32 fRef)
{
    g_Cache.fAlphaRef = fRef;
    // The float decides whether the test is on, not the byte: 0.001 is sent as reference 0 with
    // the test on, which still rejects alpha 0.
    SendAlphaTest(fRef, !(fRef == 0.0f));  // NaN counts as on
}

// Switches the test with the reference last recorded; the flag alone decides on or off, even when
// that reference is 0.
void ApplyAlphaTest(s32 iEnable) { SendAlphaTest(g_Cache.fAlphaRef, iEnable != 0); }

void DisableAlphaTest()
{
    g_Cache.fAlphaRef = 0.0f;
    SendAlphaTest(0.0f, false);
}

void SetStencilRefValue(s32 iValue) { g_Cache.uStencilRefValue = u8(iValue & 0xFF); }

void SetStencilRef(s32 iValue)
{
    // Only the low byte counts, so 256 becomes 0 and -1 becomes 255. The masked value is never -1,
    // which keeps it distinct from a forgotten entry.
    const s32 iByte = iValue & 0xFF;
    SetCached(&g_Cache.iStencilRef, iByte, RS_STENCIL_REF, u32(iByte));
}

void SetStencilParams(s32 iFunc, s32 iFail, s32 iZFail, s32 iPass)
{
    g_Cache.aiStencilParams[0] = iFunc;
    g_Cache.aiStencilParams[1] = iFail;
    g_Cache.aiStencilParams[2] = iZFail;
    g_Cache.aiStencilParams[3] = iPass;
}

void SetStencilOps(s32 iFunc, s32 iFail, s32 iZFail, s32 iPass)
{
    s32* piOps = g_Cache.aiStencilOps;
    // The four are compared as a group: one difference sends them all again, together with both
    // masks fully open.
    if (piOps[0] == iFunc && piOps[1] == iFail && piOps[2] == iZFail && piOps[3] == iPass) {
        return;
    }
    piOps[0] = iFunc;
    piOps[1] = iFail;
    piOps[2] = iZFail;
    piOps[3] = iPass;
    SendState(RS_STENCIL_FUNC, u32(iFunc + 1));
    SendState(RS_STENCIL_FAIL, u32(iFail + 1));
    SendState(RS_STENCIL_DEPTH_FAIL, u32(iZFail + 1));
    SendState(RS_STENCIL_PASS, u32(iPass + 1));
    SendState(RS_STENCIL_MASK, 0xFFFFFFFFu);
    SendState(RS_STENCIL_WRITE_MASK, 0xFFFFFFFFu);
}

void ApplyStencil()
{
    // The reference and the operations have separate cache entries, so a change in one does not
    // resend the other.
    SetStencilRef(g_Cache.uStencilRefValue);
    const s32* piParams = g_Cache.aiStencilParams;
    SetStencilOps(piParams[0], piParams[1], piParams[2], piParams[3]);
}

void SetStencilEnable(s32 iFlag) { SendState(RS_STENCIL_ENABLE, iFlag != 0 ? 1u : 0u); }

void SetViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    g_Cache.afViewport[0] = fX;
    g_Cache.afViewport[1] = fY;
    g_Cache.afViewport[2] = fWidth;
    g_Cache.afViewport[3] = fHeight;
    if (Device* pDevice = GetRenderDevice()) {
        const Viewport vp = {ViewportValue(fX), ViewportValue(fY), ViewportValue(fWidth), ViewportValue(fHeight),
                             0.0f, 1.0f};
        pDevice->SetViewport(&vp);
    }
}

// Uses the program's screen size, whatever the size of the target bound at the moment.
void ResetViewport() { SetViewport(0.0f, 0.0f, f32(GetRenderScreenWidth()), f32(GetRenderScreenHeight())); }

void SetMipLodBias(f32 fBias)
{
    const f32 fClamped = std::clamp(fBias, -1.0f, 1.0f);
    for (u32 uStage = 0; uStage < u32(RENDER_STAGE_COUNT); ++uStage) {
        // The sampler call takes an integer, so the float's bit pattern is passed: a bias of 1.0
        // goes out as 0x3F800000, not as 1.
        SendSampler(uStage, SAMP_MIPMAP_LOD_BIAS, std::bit_cast<u32>(fClamped));
    }
}

u32 GetRenderMode() { return g_Cache.uRenderMode; }

// Only records the mode; no blend state reaches the device from here.
void SetRenderMode(u32 uMode) { g_Cache.uRenderMode = uMode; }

void SetAlternateBlendSet(u8 bOn) { g_Cache.bAltBlendSet = bOn; }

u8 GetAlternateBlendSet() { return g_Cache.bAltBlendSet; }

void SetVertexDeclarationIndex(s32 iIndex)
{
    // The index is checked before it is used on apDecl; -1, the forgotten mark, is refused like
    // any other value out of range.
    if (iIndex < 0 || iIndex >= VERTEX_DECL_COUNT || iIndex == g_Cache.iDeclaration) {
        return;
    }
    g_Cache.iDeclaration = iIndex;
    if (Device* pDevice = GetRenderDevice()) {
        pDevice->SetVertexDeclaration(g_Cache.apDecl[iIndex]);
    }
}

s32 GetVertexDeclarationIndex() { return g_Cache.iDeclaration; }

s32 Get2DDrawType() { return g_Cache.iDrawType2D; }

void ClearDepth()
{
    if (Device* pDevice = GetRenderDevice()) {
        pDevice->Clear(0, nullptr, plat::CLEAR_DEPTH, 0, 1.0f, 0);
    }
}

u32 GetDrawErrorFlags() { return g_Cache.uDrawErrorFlags; }

void SetDrawErrorFlags(u32 uFlags) { g_Cache.uDrawErrorFlags |= uFlags; }

void ClearDrawErrorFlags() { g_Cache.uDrawErrorFlags = 0; }

// ---- presets and resets

void InitRenderStates()
{
    // Gives back the declarations of an earlier call before their slots are overwritten, so a
    // repeated start does not leak them.
    ReleaseRenderStates();
    if (Device* pDevice = GetRenderDevice()) {
        for (s32 i = 0; i < VERTEX_DECL_COUNT; ++i) {
            pDevice->CreateVertexDeclaration(GetVertexDeclElements(i), &g_Cache.apDecl[i]);
        }
    }
    // Forgetting comes before SetBlendPreset below, so that preset 0 is sent whole rather than
    // compared with old values.
    ResetRenderStateCache();
    // Copies the table as one flat run of 70 values, and has to precede SetBlendPreset, which
    // reads the copy.
    std::copy(&BLEND_PRESETS[0][0], &BLEND_PRESETS[0][0] + BLEND_PRESET_COUNT * BLEND_STATE_COUNT,
              &g_Cache.aaiBlendPreset[0][0]);
    GetShaderBank().ForgetRecords();
    g_Cache.iCurrentPass = 0;
    g_Cache.iCurrentPreset = 0;
    SetBlendPreset(0, 1);
    for (u32 uStage = 0; uStage < u32(RENDER_STAGE_COUNT); ++uStage) {
        // Sent past the cache, whose codes stay at -1, so the first texture bound at a stage still
        // sends its own address modes and filters.
        SendSampler(uStage, SAMP_ADDRESS_U, ADDRESS_WRAP);
        SendSampler(uStage, SAMP_ADDRESS_V, ADDRESS_WRAP);
        SendSampler(uStage, SAMP_MAG_FILTER, FILTER_NONE);
        SendSampler(uStage, SAMP_MIN_FILTER, FILTER_NONE);
        SendSampler(uStage, SAMP_MIP_FILTER, FILTER_NONE);
    }
    g_Cache.uDrawErrorFlags = 0;
}

void ReleaseRenderStates()
{
    for (VertexDeclaration*& pDecl : g_Cache.apDecl) {
        SafeRelease(pDecl);
    }
}

void ResetDepthStencilCache()
{
    g_Cache.iZFunc = -1;
    g_Cache.iCullMode = -1;
    g_Cache.iZWrite = -1;
    g_Cache.iStencilRef = -1;
    std::fill(std::begin(g_Cache.aiStencilOps), std::end(g_Cache.aiStencilOps), -1);
}

void ResetRenderStateCache()
{
    // Clears only the memory of what was sent; the device is not touched. Stored values such as
    // the alpha reference, viewport, render mode and stencil parameters survive, as do the
    // declarations and presets.
    ResetDepthStencilCache();
    std::fill(std::begin(g_Cache.apStageTexture), std::end(g_Cache.apStageTexture), nullptr);
    std::fill(std::begin(g_Cache.apVertexTexture), std::end(g_Cache.apVertexTexture), nullptr);
    std::fill(std::begin(g_Cache.aiBlend), std::end(g_Cache.aiBlend), -1);
    g_Cache.iAlphaTest = -1;
    std::fill(&g_Cache.aaiSampler[0][0], &g_Cache.aaiSampler[0][0] + RENDER_STAGE_COUNT * SAMPLER_CODE_COUNT, -1);
    g_Cache.iDeclaration = -1;
}

void ForgetStageTexture(s32 iStage)
{
    if (!StageInRange(iStage)) {
        return;
    }
    g_Cache.apStageTexture[iStage] = nullptr;
    // The codes go with the texture: if they stayed, ApplySamplerStates would skip those that
    // match and leave the device with the other code's settings.
    std::fill(std::begin(g_Cache.aaiSampler[iStage]), std::end(g_Cache.aaiSampler[iStage]), -1);
}

void ResetRenderStates()
{
    // Has to come first, otherwise the depth and cull setters below could find their values
    // already recorded and send nothing.
    ResetDepthStencilCache();
    SetRenderMode(RENDER_MODE_ALPHA);
    SetZFunc(CMP_INDEX_LESS_EQUAL);
    SetZWrite(1);
    SendState(RS_COLOR_WRITE_ENABLE, RGBA);
    g_Cache.bAltBlendSet = 1;
    SetCullMode(RENDER_STATE_CULL_INDEX_CW);
    g_Cache.uStencilRefValue = 0;
    // Only stored: zero on pass takes effect at the next ApplyStencil.
    SetStencilParams(CMP_INDEX_ALWAYS, STENCIL_KEEP, STENCIL_KEEP, STENCIL_ZERO);
    g_Cache.fAlphaRef = DEFAULT_ALPHA_REF;
    SendAlphaTest(DEFAULT_ALPHA_REF, true);
    SendState(RS_ALPHA_BLEND_ENABLE, 1);
    SendState(RS_DEPTH_ENABLE, DEPTH_ON);
    ResetViewport();
}

void Set2DRenderState(s32 iType)
{
    // The type is just recorded for Get2DDrawType; the states below are the same for every type.
    g_Cache.iDrawType2D = iType;
    SetZFunc(CMP_INDEX_ALWAYS);
    SetZWrite(0);
    SetCullMode(RENDER_STATE_CULL_INDEX_CCW);
    g_Cache.fAlphaRef = 0.0f;
    // Replaces the stored parameters as well as the device's, so a later ApplyStencil sends these
    // and not the ones in use before the 2-D drawing. Depth, cull and alpha test likewise stay in
    // their 2-D setting until a caller changes them.
    SetStencilParams(CMP_INDEX_ALWAYS, STENCIL_KEEP, STENCIL_KEEP, STENCIL_KEEP);
    SendAlphaTest(0.0f, false);
    SetStencilRef(g_Cache.uStencilRefValue);
    SetStencilOps(CMP_INDEX_ALWAYS, STENCIL_KEEP, STENCIL_KEEP, STENCIL_KEEP);
}

void ResetStencil()
{
    g_Cache.uStencilRefValue = 0;
    SetStencilParams(CMP_INDEX_ALWAYS, STENCIL_KEEP, STENCIL_KEEP, STENCIL_ZERO);
    // Unlike ResetRenderStates, this sends the restored values at once.
    ApplyStencil();
}
