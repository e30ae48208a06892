/*
 * Loads effect packs into a fixed table of slots and feeds them to the effect runtime. RequestSlot
 * books a slot, LoadRequested starts its load, and RegisterLoadedSlots, run by Reload and
 * OnDeviceReset, hands the finished packs' textures, models and effect files to the runtime. After
 * that Play starts effects, each with a follow block that UpdateHook reads back to place it.
 * Update passes on the camera and the time step, PrepareFrame the lights and scenes, and the two
 * draw calls give the device back to the game. Init comes before all this; slots and scene
 * matrices live in g_state.
 */
#include "cbm3ctrl.h"

#include <cstdio>
#include <cstring>

#include "data/fname_registry.h"
#include "data/loader.h"
#include "effect/effect_layer.h"
#include "effect/effect_links.h"
#include "effect/effect_pack.h"
#include "graphics/ccamera.h"
#include "graphics/ctexture.h"
#include "graphics/draw_host.h"
#include "graphics/render_state.h"
#include "graphics/texture_entry.h"
#include "platform/device.h"
#include "system/app_state.h"
#include "system/cat_format.h"
#include "system/cfileio.h"
#include "system/cgamemem.h"
#include "system/fixed_arena.h"
#include "system/matrix_fast.h"
#include "system/name_hash.h"
#include "system/shared_state.h"

namespace {

// Shared by all CBm3Ctrl objects and open to outside writers through GetBm3BankState; zeroed by
// ResetBank and FreeBank.
Bm3BankState g_state;
const void* g_pShaderBank = nullptr;
u32 g_uShaderBankSize = EFFECT_SHADER_BANK_BYTES;

constexpr f32 PASS1_NEAR = 1.0f;
constexpr f32 PASS1_FAR = 10000.0f;

void ClearState()
{
    std::memset(static_cast<void*>(&g_state), 0, sizeof(g_state));
}

// Leaves w out: EffectParam::Clear sets it to 1 in the offsets, and a test on it would make every
// default offset count as set.
bool NonZero3(const Vector4& v)
{
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

// Rotation of Euler angles applied X, then Z, then Y (row vectors).
Matrix44 Rotation(f32 fX, f32 fY, f32 fZ)
{
    Matrix44 m;
    Mat44RotationXZY(&m, fX, fY, fZ);
    return m;
}

Matrix44 Scaling(const f32* pScale)
{
    Matrix44 m;
    Mat44Scaling(&m, Vector4(pScale[0], pScale[1], pScale[2], 1.0f));
    return m;
}

void* DeviceTextureOf(const TextureEntry* pEntry)
{
    return pEntry != nullptr ? static_cast<void*>(pEntry->GetTexture()) : nullptr;
}

// The effect runtime drives the device on its own, behind the render state cache. The cache is
// therefore dropped before the blend preset and default states are set; kept, it could hold back
// writes it takes for already done.
void RestoreGameDevice()
{
    if (plat::Device* pDevice = GetDevice()) {
        pDevice->BeginScene();
    }
    RebindOffscreenTarget();
    ResetRenderStateCache();
    SetBlendPreset(0, 1);
    ResetRenderStates();
}

}  // namespace

void EffectParam::Clear()
{
    pOwner = nullptr;
    uEffectId = 0;
    position = Vector4(0, 0, 0, 1);
    rotation = Vector4(0, 0, 0, 1);
    scale = Vector4(1, 1, 1, 1);
    positionOffset = Vector4(0, 0, 0, 1);
    rotationOffset = Vector4(0, 0, 0, 1);
    color = Vector4(1, 1, 1, 1);
    fSpeed = 1.0f;
    // -1 in either index means no node; UpdateHook then places the effect by its position and
    // rotation.
    iModelRow = -1;
    iNode = -1;
    uGroupKey = 0;
    bPersistent = 0;
    bFollowTimeScale = 1;
}

CBm3Ctrl* GetBm3Ctrl()
{
    static CBm3Ctrl s_bank;
    return &s_bank;
}

Bm3BankState& GetBm3BankState()
{
    return g_state;
}

// Keeps the pointer without a copy, so the bank must outlive the runtime's use of it. To take
// effect it has to be set before Init; with a null bank Init reads the file.
void SetBm3ShaderBank(const void* pBank, u32 uSize)
{
    g_pShaderBank = pBank;
    g_uShaderBankSize = uSize;
}

// ---- Set-up ----------------------------------------------------------------

void CBm3Ctrl::Init()
{
    m_bReady = false;
    // The runtime refuses to start without its shader bank: read the data
    // file unless the bank was handed over already.
    if (g_pShaderBank == nullptr) {
        LoadShaderBank();
    }
    m_pHeap0Block = ArenaAlloc(ARENA_EFFECT, static_cast<s32>(BM3_HEAP0_BYTES), 16, "effect layer");
    EffectInitParams params{};
    params.pGraphics = GetGraphicsSystem();
    params.pDevice = GetDevice();
    const TextureEntry* pColor = GetOffscreenColorEntry();
    const TextureEntry* pDepth = GetOffscreenDepthEntry();
    params.pColorTarget = pColor != nullptr ? pColor->GetTexture() : nullptr;
    params.pDepthSurface = pDepth != nullptr ? pDepth->GetTexture() : nullptr;
    params.iScreenHeight = GetScreenHeight();
    params.iScreenWidth = GetScreenWidth();
    params.pHeapBlock = m_pHeap0Block;
    params.uHeapSize = BM3_HEAP0_BYTES;
    params.uHeapRecords = BM3_HEAP0_RECORDS;
    params.pShaderBank = g_pShaderBank;
    params.uShaderBankSize = g_uShaderBankSize;
    if (m_pHeap0Block == nullptr || !EffectInit(params)) {
        return;
    }
    m_pHeapBlock = ArenaAlloc(ARENA_EFFECT, static_cast<s32>(BM3_HEAP1_BYTES), 16, "effect runtime");
    if (m_pHeapBlock != nullptr && EffectCreateHeap(1, m_pHeapBlock, BM3_HEAP1_BYTES, BM3_HEAP1_RECORDS)) {
        EffectSelectHeap(1, true);
    }
    EffectSetUpdateHook(&CBm3Ctrl::UpdateHook);
    const f32 afExtras[8] = {0, 0, 0, 0, 0, 10000.0f, 0, 1.0f};
    std::memcpy(m_afExtras, afExtras, sizeof(m_afExtras));
    m_fFrameStep = 0.5f;
    m_bFreeze = 0;
    m_bReady = true;
    ResetBank();
}

void CBm3Ctrl::ResetBank()
{
    ClearState();
    CGameMem* pMem = GetGameMem();
    if (pMem != nullptr) {
        pMem->CreatePool(BM3_POOL_NAME);
        pMem->AllocDataArea(BM3_POOL_NAME, BM3_POOL_DATA_BYTES, 16);
        pMem->AllocModelArea(BM3_POOL_NAME, 0, 16);
        pMem->AllocTextureArea(BM3_POOL_NAME, BM3_POOL_TEXTURE_BYTES, 16);
    }
    // The bank rebuilds its packs' objects itself after a device reset, so
    // they stay out of the recovery manager.
    m_packs.Init();
    m_packs.SetRecoveryFlag(0);
    m_packs.MakeBuff(BM3_SLOT_COUNT);
}

const Bm3BankSlot* CBm3Ctrl::GetSlot(s32 i) const
{
    return (i >= 0 && i < BM3_SLOT_COUNT) ? &g_state.aSlots[i] : nullptr;
}

// pszOut must hold 32 characters. The name comes from the slot number, not the pack key, so slot 3
// is "MEM_EFFECT_BM_INFO_3" whatever it holds, and a reused slot reuses the name.
void CBm3Ctrl::PackName(s32 i, char* pszOut)
{
    std::snprintf(pszOut, 32, "MEM_EFFECT_BM_INFO_%d", i);
}

// ---- Slots -----------------------------------------------------------------

s32 CBm3Ctrl::FindSlot(u32 uPackKey, u32 uGroupKey) const
{
    for (s32 i = 0; i < BM3_SLOT_COUNT; ++i) {
        const Bm3BankSlot& s = g_state.aSlots[i];
        // A group key other than 0 decides alone: with (A, G) in the table, a search for (B, G)
        // finds that slot. With group 0 the pack key decides, whatever the slot's group.
        if (uGroupKey == 0 ? s.uPackKey == uPackKey : (s.uPackKey != 0 && s.uGroupKey == uGroupKey)) {
            return i;
        }
    }
    return -1;
}

// Books a free slot without loading; LoadRequested does that. False for a zero pack key, for a
// pair FindSlot already finds and for a full table, so the result does not tell these apart.
bool CBm3Ctrl::RequestSlot(u32 uPackKey, u32 uGroupKey)
{
    if (uPackKey == 0 || FindSlot(uPackKey, uGroupKey) >= 0) {
        return false;
    }
    for (Bm3BankSlot& s : g_state.aSlots) {
        if (s.uPackKey == 0) {
            s = Bm3BankSlot{uPackKey, uGroupKey, BM3_SLOT_REQUESTED, 0};
            return true;
        }
    }
    return false;
}

// Starts the load for slot i, which must be in range. A failure empties the slot, so the request
// is dropped rather than retried by the next LoadRequested.
bool CBm3Ctrl::LoadSlot(s32 i, CTask* pLoader)
{
    Bm3BankSlot& s = g_state.aSlots[i];
    const FnameEntry* pEntry = FindFilePathByKey(CalcNameHash("EFFECT"), s.uPackKey, 0, 0, 0);
    char szPack[32];
    PackName(i, szPack);
    CatAssetInfo* pPack = pEntry != nullptr ? m_packs.GetAssetInfo(szPack) : nullptr;
    CGameMem* pMem = GetGameMem();
    GameMemPool* pPool = pMem != nullptr ? pMem->GetPool(BM3_POOL_NAME) : nullptr;
    if (pPack == nullptr || !RequestCatLoad(pLoader, pEntry, pPack, pPool)) {
        s = Bm3BankSlot{};
        return false;
    }
    // This state means that the load was accepted; RegisterLoadedSlots still asks IsLoaded before
    // it reads textures, models or effect files.
    s.uState = BM3_SLOT_LOADED;
    return true;
}

bool CBm3Ctrl::LoadRequested(CTask* pLoader)
{
    bool bAny = false;
    for (s32 i = 0; i < BM3_SLOT_COUNT; ++i) {
        if (g_state.aSlots[i].uState == BM3_SLOT_REQUESTED) {
            // LoadSlot stands left of the ||, so it runs for each requested slot; the other way
            // round the first success would keep the rest from loading.
            bAny = LoadSlot(i, pLoader) || bAny;
        }
    }
    return bAny;
}

void CBm3Ctrl::UnloadSlot(u32 uPackKey, u32 uGroupKey)
{
    for (s32 i = 0; i < BM3_SLOT_COUNT; ++i) {
        Bm3BankSlot& s = g_state.aSlots[i];
        if (s.uPackKey != uPackKey || s.uGroupKey != uGroupKey) {
            continue;
        }
        if (uPackKey != 0 && uGroupKey != 0) {
            char szPack[32];
            PackName(i, szPack);
            if (m_packs.HasPack(szPack)) {
                m_packs.ReleasePack(szPack, 0);
            }
        }
        s = Bm3BankSlot{};
    }
}

void CBm3Ctrl::MarkUnload(u32 uPackKey, u32 uGroupKey)
{
    if (uPackKey == 0) {
        return;
    }
    for (Bm3BankSlot& s : g_state.aSlots) {
        if (s.uPackKey == uPackKey && s.uGroupKey == uGroupKey) {
            s.bUnloadMark = 1;
        }
    }
}

void CBm3Ctrl::UnloadMarked()
{
    for (Bm3BankSlot& s : g_state.aSlots) {
        if (s.bUnloadMark) {
            const Bm3BankSlot pair = s;
            UnloadSlot(pair.uPackKey, pair.uGroupKey);
        }
    }
}

void CBm3Ctrl::ClearRegistries()
{
    EffectClearTextures();
    EffectClearModels();
    EffectClearFiles();
}

void CBm3Ctrl::ClearInstances()
{
    EffectDestroyInstances();
    ClearRegistries();
    EffectClearDrawList();
}

// Unloads the marked slots alone but clears the runtime's instances and tables altogether, so
// effects of the slots that remain need Reload or RegisterLoadedSlots before they can play again.
void CBm3Ctrl::ReleaseAll()
{
    UnloadMarked();
    ClearInstances();
}

bool CBm3Ctrl::AnySlotInUse() const
{
    for (const Bm3BankSlot& s : g_state.aSlots) {
        if (s.uState == BM3_SLOT_REQUESTED || s.uState == BM3_SLOT_LOADED) {
            return true;
        }
    }
    return false;
}

// ---- Registration ----------------------------------------------------------

void CBm3Ctrl::RegisterLoadedSlots()
{
    // Works stage by stage over all slots, not slot by slot: when the effect files are registered,
    // the textures and models of every loaded slot have already been handed over.
    char szPack[32];
    for (s32 i = 0; i < BM3_SLOT_COUNT; ++i) {
        PackName(i, szPack);
        if (m_packs.HasPack(szPack)) {
            m_packs.CreateObjects(szPack);
        }
    }
    // Textures: entry j of the bundle under the name of record j.
    for (s32 i = 0; i < BM3_SLOT_COUNT; ++i) {
        if (g_state.aSlots[i].uState != BM3_SLOT_LOADED) {
            continue;
        }
        PackName(i, szPack);
        if (!m_packs.IsLoaded(szPack)) {
            continue;
        }
        CTexture* pSet = AsTexture(m_packs.FindTexture(szPack, "BM_EFF_TEX", 0));
        s32 iSize = 0;
        const void* pTable = m_packs.FindData(szPack, "BM_EFF_TEX_ID", 0, &iSize);
        if (pSet == nullptr || pTable == nullptr || iSize < 0) {
            continue;
        }
        const u32 uCount = EffectTexNameCount(pTable, static_cast<size_t>(iSize));
        for (u32 j = 0; j < uCount; ++j) {
            char szName[EFFECT_NAME_CHARS];
            const TextureEntry* pEntry = pSet->GetEntry(static_cast<s32>(j));
            // Entry and name are paired by position, so a missing entry or unreadable name skips j
            // without shifting the pairs after it.
            if (pEntry != nullptr && ReadEffectTexName(pTable, static_cast<size_t>(iSize), j, szName, sizeof(szName))) {
                EffectRegisterTexture(szName, DeviceTextureOf(pEntry));
            }
        }
    }
    // Model data under each file's label.
    for (s32 i = 0; i < BM3_SLOT_COUNT; ++i) {
        if (g_state.aSlots[i].uState != BM3_SLOT_LOADED) {
            continue;
        }
        PackName(i, szPack);
        CatAssetInfo* pPack = m_packs.IsLoaded(szPack) ? m_packs.GetAssetInfo(szPack) : nullptr;
        if (pPack == nullptr) {
            continue;
        }
        const s32 iModels = m_packs.GetFileCount(szPack, CAT_SECTION_DATA, "BM_EFF_MODEL");
        for (s32 k = 0; k < iModels; ++k) {
            const s32 iFile = CatFindFileIndex(pPack, CalcNameHash("BM_EFF_MODEL"), k, CAT_SECTION_DATA);
            s32 iSize = 0;
            const void* pData = m_packs.GetData(szPack, iFile, &iSize);
            const u8* pLabel = m_packs.GetFilePtr3(szPack, CAT_SECTION_DATA, iFile);
            if (pData == nullptr || pLabel == nullptr || iSize < 0) {
                continue;
            }
            // The name ends at its terminator or at the end of its record.
            const u32 uRecord = m_packs.GetFilePtr3Size(szPack, CAT_SECTION_DATA, iFile);
            // One character is kept back for the terminator, and szName starts as zeros, so the
            // copy is terminated even when the record is not: a record of 8 bytes without a zero
            // gives at most 8 characters.
            const size_t uMax = uRecord < EFFECT_NAME_CHARS - 1 ? uRecord : EFFECT_NAME_CHARS - 1;
            char szName[EFFECT_NAME_CHARS] = {};
            std::memcpy(szName, pLabel, strnlen(reinterpret_cast<const char*>(pLabel), uMax));
            EffectRegisterModel(szName, static_cast<u32>(iSize), pData);
        }
    }
    // Effect files: the first raw files of the pack, as many as their labels count.
    for (s32 i = 0; i < BM3_SLOT_COUNT; ++i) {
        const Bm3BankSlot& s = g_state.aSlots[i];
        PackName(i, szPack);
        if (s.uState != BM3_SLOT_LOADED || s.uPackKey == 0 || !m_packs.IsLoaded(szPack)) {
            continue;
        }
        const s32 iRaw = m_packs.GetFileCount(szPack, CAT_SECTION_DATA, nullptr);
        s64 iTotal = 0;
        for (s32 l = 0; l < iRaw; ++l) {
            const char* pszLabel = reinterpret_cast<const char*>(m_packs.GetFilePtr3(szPack, CAT_SECTION_DATA, l));
            EffectLabel label{};
            // A record shorter than a label (a small extra stride) is refused.
            if (!ParseEffectLabel(pszLabel, m_packs.GetFilePtr3Size(szPack, CAT_SECTION_DATA, l), &label)) {
                continue;
            }
            char szCount[32];
            EffectCountName(pszLabel, szCount, sizeof(szCount));
            iTotal += m_packs.GetFileCount(szPack, CAT_SECTION_DATA, szCount);
        }
        if (iTotal > iRaw) {
            iTotal = iRaw;  // never more effect files than the pack holds
        }
        for (s32 m = 0; m < static_cast<s32>(iTotal); ++m) {
            const char* pszLabel = reinterpret_cast<const char*>(m_packs.GetFilePtr3(szPack, CAT_SECTION_DATA, m));
            const char* pszName = m_packs.GetFilePtr2(szPack, CAT_SECTION_DATA, m);
            s32 iSize = 0;
            const void* pData = m_packs.GetData(szPack, m, &iSize);
            EffectLabel label{};
            if (pszName == nullptr || pData == nullptr || iSize < 0 ||
                !ParseEffectLabel(pszLabel, m_packs.GetFilePtr3Size(szPack, CAT_SECTION_DATA, m), &label)) {
                continue;
            }
            EffectRegisterFile(pszName, static_cast<u32>(iSize), pData);
            EffectRegisterInstances(EffectRegisterDesc{label.uEffectId, pszName, label.iCount, label.uDrawGroup});
        }
    }
}

// Registers the packs already loaded afresh, without reading files. Running effects are destroyed,
// and pass 0 has identity matrices until the next Update with a camera.
void CBm3Ctrl::Reload()
{
    EffectDestroyInstances();
    ClearRegistries();
    SetDefaultScene();
    RegisterLoadedSlots();
}

void CBm3Ctrl::SetDefaultScene()
{
    g_state.view0.InitIdentity();
    g_state.projection0.InitIdentity();
    Mat44LookAtStore(&g_state.view1, Vector4(0, 0, 5000.0f, 1), Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0));
    const s32 iWidth = GetScreenWidth();
    const s32 iHeight = GetScreenHeight();
    // Pass 1 works in a space of 960 by 544 units whatever the screen. At 1280 x 720, fSx is 0.75
    // and fHalfW = 640 * 0.75 = 480; fSy is about 0.7556 and fHalfH = 360 * 0.7556 = 272. The size
    // tests avoid a division by zero.
    const f32 fSx = iWidth > 0 ? 1.0f / (static_cast<f32>(iWidth) / 960.0f) : 1.0f;
    const f32 fSy = iHeight > 0 ? 1.0f / (static_cast<f32>(iHeight) / 544.0f) : 1.0f;
    const f32 fHalfW = static_cast<f32>(iWidth / 2) * fSx;
    const f32 fHalfH = static_cast<f32>(iHeight / 2) * fSy;
    Mat44OrthoOffCenter(&g_state.projection1, -fHalfW, fHalfW, -fHalfH, fHalfH, PASS1_NEAR, PASS1_FAR);
    // About pi / 4, or 45 degrees; Update replaces it and the depth range by the camera's.
    g_state.fFov = 0.785398f;
    g_state.fNear = 1.0f;
    g_state.fFar = 5000.0f;
}

// ---- Frame -----------------------------------------------------------------

void CBm3Ctrl::Update(const CCamera* pCamera)
{
    if (pCamera != nullptr) {
        pCamera->GetView(&g_state.view0);
        pCamera->GetProjection(&g_state.projection0);
        pCamera->GetNearFar(&g_state.fNear, &g_state.fFar);
        g_state.fFov = pCamera->GetFov();
    }
    EffectSetSceneExtras(m_afExtras);
    // The freeze holds for one Update: PrepareFrame(false) sets it, a step of 0 is passed here,
    // and the flag is cleared below.
    EffectUpdateAll(m_bFreeze == 1 ? 0.0f : m_fFrameStep);
    m_bFreeze = 0;
}

void CBm3Ctrl::PrepareFrame(bool bAdvance)
{
    m_bFreeze = bAdvance ? 0 : 1;
    EffectSetLightDir(1.0f, 1.0f, 1.0f);
    EffectSetLightColor(1.0f, 1.0f, 1.0f);
    EffectSetAmbientColor(1.0f, 1.0f, 1.0f);
    // Matrices go over as pointers to their first float, which relies on the rows lying one after
    // another in memory. Pass 0 gets what the last Update stored, pass 1 the fixed scene of
    // SetDefaultScene.
    EffectSetPassScene(0, &g_state.view0.row[0].x, &g_state.projection0.row[0].x, g_state.fNear, g_state.fFar,
                       g_state.fFov);
    EffectSetPassScene(1, &g_state.view1.row[0].x, &g_state.projection1.row[0].x, PASS1_NEAR, PASS1_FAR,
                       g_state.fFov);
    EffectFlipFrame();
}

void CBm3Ctrl::DrawPass0()
{
    EffectDrawPass0();
    RestoreGameDevice();
}

void CBm3Ctrl::DrawPass1()
{
    EffectDrawPass1();
    RestoreGameDevice();
}

// ---- Play and follow -------------------------------------------------------

s32 CBm3Ctrl::Play(const EffectParam& p)
{
    // Held until EffectPlay has returned; a return added in between would have to unlock first.
    m_playLock.Lock();
    CBm3PlayDesc desc;
    desc.uEffectId = p.uEffectId;
    const Vector4* apSrc[4] = {&p.position, &p.rotation, &p.scale, &p.color};
    f32* apDst[4] = {desc.afPosition, desc.afRotation, desc.afScale, desc.afColor};
    for (s32 i = 0; i < 4; ++i) {
        apDst[i][0] = apSrc[i]->x;
        apDst[i][1] = apSrc[i]->y;
        apDst[i][2] = apSrc[i]->z;
    }
    desc.fSpeed = 1.0f;
    desc.uGroupKey = p.uGroupKey;
    desc.uDrawPriority = 16;
    desc.bPersistent = p.bPersistent;
    EffectFollowInfo follow{};
    follow.pOwner = p.pOwner;
    follow.iModelRow = p.iModelRow;
    follow.iNode = p.iNode;
    follow.positionOffset = p.positionOffset;
    follow.rotationOffset = p.rotationOffset;
    follow.bFollowTimeScale = p.bFollowTimeScale;
    // Zero-filled, then headed by the follow data, so the bytes past it are defined. The block
    // lives on the stack and is gone once Play returns.
    alignas(16) u8 aBlock[EFFECT_USER_DATA_BYTES] = {};
    std::memcpy(aBlock, &follow, sizeof(follow));
    desc.pUserData = aBlock;
    desc.uUserDataLength = EFFECT_USER_DATA_BYTES;
    const s32 iHandle = EffectPlay(desc);
    m_playLock.Unlock();
    return iHandle;
}

// The runtime calls this for an instance; it sets the matrix and speed from the follow block Play
// attached. With an owner, model row and node the effect sits on that node; otherwise desc's
// position and rotation place it.
void CBm3Ctrl::UpdateHook(s32 iIndex, const EffectPlayWords& desc, void* pUserData, u32 uLength)
{
    if (pUserData == nullptr || uLength < sizeof(EffectFollowInfo)) {
        EffectResetSpeed(iIndex);
        return;
    }
    EffectFollowInfo info;
    std::memcpy(&info, pUserData, sizeof(info));
    // A matrix set from outside, as by SetMatrix, takes precedence over following. The one set
    // below is marked for one update, so the hook works it out anew next time and the effect keeps
    // up with a moving node.
    if (!EffectHasMatrix(iIndex)) {
        Matrix44 world;
        if (info.pOwner != nullptr && info.iModelRow >= 0 && info.iNode >= 0) {
            Matrix44 n;
            EffectCast().GetNodeMatrix(info.pOwner, &n, info.iModelRow, info.iNode);
            if (NonZero3(info.positionOffset)) {
                Vector4 d;
                // With w 0 the offset is turned by the node but not moved by it, so it is measured
                // along the node's axes.
                Mat44TransformNormal(&d, Vector4(info.positionOffset.x, info.positionOffset.y,
                                                 info.positionOffset.z, 0.0f), n);
                n.row[3].x += d.x;
                n.row[3].y += d.y;
                n.row[3].z += d.z;
            }
            if (NonZero3(info.rotationOffset)) {
                const Matrix44 r = Rotation(info.rotationOffset.x, info.rotationOffset.y, info.rotationOffset.z);
                Matrix44 rn;
                // The offset rotation applies first, about the node's own origin; it has no
                // translation, so row 3 of n survives. Coming after the position offset, it does
                // not swing that offset around.
                Mat44Multiply(&rn, r, n);
                n = rn;
            }
            // Scaling in front acts along the effect's own axes. Of desc's placement this branch
            // takes the scale alone, not position or rotation.
            Mat44Multiply(&world, Scaling(desc.afScale), n);
            world.row[3] = n.row[3];
        } else {
            Matrix44 t;
            Mat44Translation(&t, info.positionOffset.x, info.positionOffset.y, info.positionOffset.z);
            Matrix44 tr;
            // Row 3 of tr is the offset turned by the effect's rotation. With position (100, 0,
            // 0), offset (10, 0, 0) and half a turn about Y it is (-10, 0, 0), and the effect
            // lands at x = 90.
            Mat44Multiply(&tr, t, Rotation(desc.afRotation[0], desc.afRotation[1], desc.afRotation[2]));
            Matrix44 place;
            Mat44Translation(&place, desc.afPosition[0] + tr.row[3].x, desc.afPosition[1] + tr.row[3].y,
                             desc.afPosition[2] + tr.row[3].z);
            const Matrix44 r = Rotation(desc.afRotation[0] + info.rotationOffset.x,
                                        desc.afRotation[1] + info.rotationOffset.y,
                                        desc.afRotation[2] + info.rotationOffset.z);
            Matrix44 sr;
            // Scale, then rotate, then place: with row vectors the left factor applies first.
            // Another order would scale or turn the position as well.
            Mat44Multiply(&sr, Scaling(desc.afScale), r);
            Mat44Multiply(&world, sr, place);
        }
        EffectSetMatrix(iIndex, &world.row[0].x, 1);
    }
    if (info.bFollowTimeScale == 1) {
        // Worked out at each call, so an owner whose time scale drops to 0.5 halves the speed of
        // its effect.
        EffectSetSpeed(iIndex, EffectCast().GetCastTimeScale(info.pOwner) * desc.fSpeed);
    } else {
        EffectResetSpeed(iIndex);
    }
}

// ---- Handle operations -----------------------------------------------------

bool CBm3Ctrl::IsEnded(s32 iHandle) { return EffectIsEnded(iHandle); }
s32 CBm3Ctrl::GetEffectId(s32 iHandle) { return EffectGetId(iHandle); }
bool CBm3Ctrl::IsEffectActive(u32 uEffectId) { return EffectIsIdActive(uEffectId); }
void CBm3Ctrl::Stop(s32 iHandle, bool bForce) { EffectStop(iHandle, false, bForce); }
void CBm3Ctrl::Kill(s32 iHandle, bool bForce) { EffectStop(iHandle, true, bForce); }
// Passes true like the Kill calls, not false like Stop.
void CBm3Ctrl::StopAll(bool bForce) { EffectStopAll(true, bForce); }
void CBm3Ctrl::KillGroup(u32 uGroupKey, bool bForce) { EffectStopGroup(uGroupKey, true, bForce); }
void CBm3Ctrl::KillGroup(const char* pszGroup, bool bForce) { KillGroup(CalcNameHash(pszGroup), bForce); }
void CBm3Ctrl::KillEffect(u32 uEffectId, bool bForce) { EffectStopById(uEffectId, true, bForce); }
void CBm3Ctrl::PauseAll() { EffectPauseAll(); }
void CBm3Ctrl::ResumeAll() { EffectResumeAll(); }
void CBm3Ctrl::ShowPersistent() { EffectShowPersistent(); }
void CBm3Ctrl::Hide(s32 iHandle) { EffectHide(iHandle); }
void CBm3Ctrl::Show(s32 iHandle) { EffectShow(iHandle); }

void CBm3Ctrl::HideAndPauseAll()
{
    EffectHideAll();
    EffectPauseAll();
}

void CBm3Ctrl::ShowAndResumeAll()
{
    EffectShowAll();
    EffectResumeAll();
}

void CBm3Ctrl::SetMatrix(s32 iHandle, const Matrix44& m, bool bNextUpdateOnly)
{
    // With 0 the matrix stays in force, and UpdateHook leaves the placement alone while
    // EffectHasMatrix is true.
    EffectSetMatrix(iHandle, &m.row[0].x, bNextUpdateOnly ? 1 : 0);
}

void CBm3Ctrl::ReplaceTexture(const char* pszName, const TextureEntry* pEntry)
{
    EffectReplaceTexture(pszName, DeviceTextureOf(pEntry));
}

// ---- Device loss and shutdown ----------------------------------------------

bool CBm3Ctrl::LoadShaderBank()
{
    ReleaseShaderBank();
    const int iEntry = CFileIO::Open(MakeDataPath(BM3_SHADER_BANK_FILE));
    if (iEntry < 0) {
        return false;
    }
    const s32 iSize = CFileIO::GetSize(iEntry);
    bool bRead = false;
    if (iSize > 0 && CMemory::MemAlloc(&m_shaderBank, iSize, MEM_KIND_DATA, 16, "Bm3ShaderBank") &&
        m_shaderBank.IsHeld()) {
        bRead = CFileIO::Read(iEntry, m_shaderBank.m_pData) == 0;
    }
    CFileIO::Close(iEntry);
    if (!bRead) {
        ReleaseShaderBank();
        return false;
    }
    SetBm3ShaderBank(m_shaderBank.m_pData, static_cast<u32>(iSize));
    return true;
}

// Frees the bank only when LoadShaderBank read it; one handed over through SetBm3ShaderBank
// belongs to its giver and stays set. Clearing the pointer makes a later Init read the file again.
void CBm3Ctrl::ReleaseShaderBank()
{
    if (m_shaderBank.IsHeld()) {
        CMemory::MemFree(&m_shaderBank);
        SetBm3ShaderBank(nullptr, 0);
    }
}

s32 CBm3Ctrl::OnDeviceLost()
{
    // The off-screen targets go with the device; the runtime must not bind the old ones.
    EffectSetSceneTargets(nullptr, nullptr);
    // The targets are dropped even with an empty table; -1 then says there was nothing to release.
    if (!AnySlotInUse()) {
        return -1;
    }
    EffectReleaseForDeviceLost();
    // The slots and packs stay, which lets OnDeviceReset register everything again without
    // reloading files.
    ClearRegistries();
    EffectClearDrawList();
    return 0;
}

s32 CBm3Ctrl::OnDeviceReset()
{
    const TextureEntry* pColor = GetOffscreenColorEntry();
    const TextureEntry* pDepth = GetOffscreenDepthEntry();
    EffectSetSceneTargets(pColor != nullptr ? pColor->GetTexture() : nullptr,
                          pDepth != nullptr ? pDepth->GetTexture() : nullptr);
    if (!AnySlotInUse()) {
        return -1;
    }
    ClearRegistries();
    SetDefaultScene();
    RegisterLoadedSlots();
    return 0;
}

void CBm3Ctrl::FreeBank()
{
    // The packs go before the pool their data was loaded into.
    m_packs.Release();
    if (CGameMem* pMem = GetGameMem()) {
        pMem->FreePool(BM3_POOL_NAME);
    }
    ClearState();
}

void CBm3Ctrl::Term()
{
    FreeBank();
    EffectDestroyAll();
    // Comes after EffectDestroyAll, because the runtime was started with a pointer to this memory.
    ReleaseShaderBank();
    m_bReady = false;
}
