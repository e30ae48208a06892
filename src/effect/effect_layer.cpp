/*
 * Runs particle effects on a fixed table of records, each paired with a runtime instance, with all
 * state in one global. EffectInit comes first and carves the tables from heap 0; files, models and
 * textures are then registered by name, and instances are created from them per effect id.
 * EffectPlay restarts an idle instance and links it into the active list, EffectUpdateAll steps
 * that list and builds the sorted draw list, and the two draw passes each draw their own group
 * from it. A null record table makes most calls do nothing. Nothing here locks, so callers must
 * serialise access.
 */
#include "effect_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "effect/runtime/bm3_runtime.h"

namespace {

constexpr const char* EMPTY_NAME = "Empty";
constexpr u32 ARENA_TOTAL = 2 * EFFECT_FRAME_ARENA_BYTES;

// Camera values of one draw pass. The field of view is in radians and is converted when the scene
// is handed to the runtime.
struct ScenePass {
    f32 afView[16];
    f32 afProjection[16];
    f32 fFov;
    f32 fNear;
    f32 fFar;
};

struct LayerState {
    bool bReady = false;
    EffectHeap aHeaps[EFFECT_HEAP_COUNT];
    bool abHeapExists[EFFECT_HEAP_COUNT];
    s32 iCurrentHeap = 0;
    // Doubles as the sign that the tables exist: most entry points return early while it is null.
    EffectRecord* pRecords = nullptr;
    EffectRecord** ppDrawList = nullptr;
    s32 iDrawCount = 0;
    // Head of the doubly linked list of playing records, newest first.
    EffectRecord* pActive = nullptr;
    // Holds free records as well as filed ones, so it always carries one entry per record.
    EffectRegistry instances{};
    EffectRegistry files{};
    EffectRegistry textures{};
    EffectRegistry models{};
    EffectTextureSlot* pTextureSlots = nullptr;
    EffectFrameArena aArenas[2]{};
    s32 iArena = 0;
    u32 uParity = 0;
    EffectUpdateHook pHook = nullptr;
    f32 afLightDir[3];
    f32 afLightColor[3];
    f32 afAmbient[3];
    f32 afExtras[8];
    ScenePass aPasses[2];
    const void* pShaderBank = nullptr;
    u32 uShaderBankSize = 0;
};

LayerState g_layer;

// Stands in for a missing hook, so the update loop can call without a test.
void EmptyHook(s32, const EffectPlayWords&, void*, u32) {}

void Identity(f32* pM)
{
    // The diagonal of a 4x4 matrix lies at 0, 5, 10 and 15, the multiples of 5.
    for (s32 i = 0; i < 16; ++i) {
        pM[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

// The registry name of an instance is its number in decimal, so number 12 of an effect is filed as
// "12" under the effect id.
void InstanceName(s32 iNo, char* pszOut)
{
    std::snprintf(pszOut, EFFECT_NAME_CHARS, "%d", iNo);
}

// The index survives because it is the handle given to callers and the record's place in the
// table.
void ResetRecord(EffectRecord* p)
{
    const s32 iIndex = p->iIndex;
    std::memset(static_cast<void*>(p), 0, sizeof(*p));
    p->iIndex = iIndex;
    p->fSpeed = 1.0f;
    p->iHeapIndex = -1;
    Identity(p->afMatrix);
}

// Many free records share this one key and name, hence the push instead of the insert, which
// refuses a pair already filed. Instance names are digits, so even effect id 0 cannot clash with
// the free entries.
void FileFree(EffectRecord* p)
{
    EffectRegistryPush(&g_layer.instances, 0, EMPTY_NAME, p);
}

EffectRecord* TakeFree()
{
    EffectRegistryEntry* pEntry = EffectRegistryFind(&g_layer.instances, 0, EMPTY_NAME);
    if (pEntry == nullptr) {
        return nullptr;
    }
    // The value is read before the entry is removed. Find and remove must settle on the same one
    // of the equal entries.
    EffectRecord* p = static_cast<EffectRecord*>(pEntry->pValue);
    EffectRegistryRemove(&g_layer.instances, 0, EMPTY_NAME);
    return p;
}

// False when the record is not filed under its pair; the removal functions use that to stop before
// destroying anything.
bool RemoveEntry(EffectRecord* p)
{
    char szName[EFFECT_NAME_CHARS];
    InstanceName(p->iInstanceNo, szName);
    return EffectRegistryRemove(&g_layer.instances, p->uEffectId, szName);
}

// Searches by effect id and number, so it must run before ResetRecord zeroes them. A record that
// is not linked is left alone.
void ActiveUnlinkRaw(EffectRecord* p)
{
    // The first active entry with the same effect id and instance number.
    for (EffectRecord* q = g_layer.pActive; q != nullptr; q = q->pNext) {
        if (q->uEffectId != p->uEffectId || q->iInstanceNo != p->iInstanceNo) {
            continue;
        }
        if (q->pPrev != nullptr) {
            q->pPrev->pNext = q->pNext;
        } else {
            g_layer.pActive = q->pNext;
        }
        if (q->pNext != nullptr) {
            q->pNext->pPrev = q->pPrev;
        }
        q->pNext = q->pPrev = nullptr;
        return;
    }
}

bool ValidIndex(s32 i)
{
    return g_layer.pRecords != nullptr && i >= 0 && i < EFFECT_RECORD_COUNT;
}

// Layer tables come from heap 0 whichever heap is selected at the time.
void* AllocFromHeap0(u32 uSize)
{
    return g_layer.abHeapExists[0] ? EffectHeapAllocate(&g_layer.aHeaps[0], uSize, 16) : nullptr;
}

void DrawGroup(u32 uGroup)
{
    EffectSetSceneParams(static_cast<s32>(uGroup));
    Bm3BeginFrame();
    // The list is already in priority order, and skipping the other group keeps that order within
    // this one.
    for (s32 i = 0; i < g_layer.iDrawCount; ++i) {
        EffectRecord* p = g_layer.ppDrawList[i];
        if (p->uDrawGroup == uGroup) {
            EffectDrawOne(p);
        }
    }
    Bm3EndFrame();
}

// Runtime callbacks.
void AllocFunc(Bm3AllocRequest* pReq)
{
    const u32 uAlign = pReq->uAlignment;
    u32 uSize = pReq->uSize;
    // Rounds the size up to a multiple of the alignment: 100 bytes at alignment 64 become 128.
    if (uAlign > 1) {
        uSize = static_cast<u32>((u64{uSize} + uAlign - 1) / uAlign * uAlign);
    }
    pReq->pResult = EffectHeapAlloc(uSize, uAlign);
}

// The free searches the heaps by address, so the selected heap may have changed since the
// allocation.
void FreeFunc(Bm3FreeRequest* pReq)
{
    EffectHeapFree(pReq->pAddress);
}

void InitFunc(Bm3InitBlock* pBlock)
{
    pBlock->pAddress = g_layer.pShaderBank;
    pBlock->uSize = g_layer.uShaderBankSize;
}

void EmptyShutdown(Bm3ShutdownRequest*) {}
// The file, model and texture callbacks hand out what was registered and allocate nothing, so
// there is nothing to give back.
void EmptyFileRelease(Bm3FileReleaseRequest*) {}
void EmptyTextureRelease(Bm3TextureReleaseRequest*) {}

// An unknown name gives a null image and size 0.
void EffectFileFunc(Bm3FileRequest* pReq)
{
    pReq->pImage = FindEffectFile(pReq->pszName);
    pReq->uSize = FindEffectFileSize(pReq->pszName);
}

void ModelFileFunc(Bm3FileRequest* pReq)
{
    pReq->pImage = FindEffectModel(pReq->pszName);
    pReq->uSize = FindEffectModelSize(pReq->pszName);
}

void TextureFunc(Bm3TextureRequest* pReq)
{
    EffectTextureSlot* pSlot = FindEffectTexture(pReq->pszName);
    if (pSlot != nullptr) {
        pReq->pTexture = pSlot->pCurrent;
        // The slot travels with the texture so that RenderTargetFunc can look up its current
        // texture later. For an unknown name the request is left untouched.
        pReq->pUserValue = pSlot;
    }
}

// Reads the slot at the time of the call, which is how a texture replaced after the instance was
// created still takes effect. An emptied slot leaves the result as it was.
void RenderTargetFunc(Bm3RenderTargetRequest* pReq)
{
    const EffectTextureSlot* pSlot = static_cast<const EffectTextureSlot*>(pReq->pUserValue);
    if (pSlot != nullptr && pSlot->pCurrent != nullptr) {
        pReq->pResult = pSlot->pCurrent;
    }
}

void InitSceneValues()
{
    const f32 afDir[3] = {-1.0f, -1.0f, 0.2f};
    const f32 afColor[3] = {0.6f, 0.6f, 0.2f};
    std::memcpy(g_layer.afLightDir, afDir, sizeof(afDir));
    std::memcpy(g_layer.afLightColor, afColor, sizeof(afColor));
    for (f32& f : g_layer.afAmbient) {
        f = 0.2f;
    }
    std::memset(g_layer.afExtras, 0, sizeof(g_layer.afExtras));
    g_layer.afExtras[5] = 10000.0f;
    // Entries 6 and 7 become the depth range in EffectSetSceneParams, so the defaults give 0 to 1.
    g_layer.afExtras[7] = 1.0f;
    for (ScenePass& pass : g_layer.aPasses) {
        Identity(pass.afView);
        Identity(pass.afProjection);
        pass.fFov = 0.785398f;
        pass.fNear = 1.0f;
        pass.fFar = 10000.0f;
    }
}

}  // namespace

// The table is filled by position, so its order must follow the members of Bm3HostCallbacks.
const Bm3HostCallbacks& EffectGetHostCallbacks()
{
    // The kind-1 and kind-2 allocation entries stay unset.
    static const Bm3HostCallbacks s_callbacks = {
        AllocFunc,          FreeFunc,       nullptr,           nullptr,          nullptr,
        nullptr,            TextureFunc,    EmptyTextureRelease, EffectFileFunc, EmptyFileRelease,
        ModelFileFunc,      EmptyFileRelease, InitFunc,        EmptyShutdown,    RenderTargetFunc,
        0,
    };
    return s_callbacks;
}

bool EffectInit(const EffectInitParams& params)
{
    // Forgets all earlier state, including which heaps exist, so heaps must be created again after
    // this point.
    g_layer = LayerState{};
    for (bool& b : g_layer.abHeapExists) {
        b = false;
    }
    // Stored before the runtime starts, because InitFunc reads the bank from here.
    g_layer.pShaderBank = params.pShaderBank;
    g_layer.uShaderBankSize = params.uShaderBankSize;
    if (!EffectCreateHeap(0, params.pHeapBlock, params.uHeapSize, params.uHeapRecords)) {
        return false;
    }
    g_layer.iCurrentHeap = 0;

    // These tables live in heap 0 as long as the layer is used, so that heap must be large enough
    // for them plus its own block records.
    g_layer.pRecords = static_cast<EffectRecord*>(AllocFromHeap0(sizeof(EffectRecord) * EFFECT_RECORD_COUNT));
    g_layer.ppDrawList = static_cast<EffectRecord**>(AllocFromHeap0(sizeof(EffectRecord*) * EFFECT_RECORD_COUNT));
    void* pInst = AllocFromHeap0(EffectRegistryBytes(EFFECT_RECORD_COUNT));
    void* pFiles = AllocFromHeap0(EffectRegistryBytes(EFFECT_FILE_CAPACITY));
    void* pTex = AllocFromHeap0(EffectRegistryBytes(EFFECT_TEXTURE_CAPACITY));
    g_layer.pTextureSlots = static_cast<EffectTextureSlot*>(AllocFromHeap0(sizeof(EffectTextureSlot) * EFFECT_TEXTURE_CAPACITY));
    void* pModels = AllocFromHeap0(EffectRegistryBytes(EFFECT_MODEL_CAPACITY));
    u8* pArenas = static_cast<u8*>(AllocFromHeap0(ARENA_TOTAL));
    if (g_layer.pRecords == nullptr || g_layer.ppDrawList == nullptr || pInst == nullptr || pFiles == nullptr ||
        pTex == nullptr || g_layer.pTextureSlots == nullptr || pModels == nullptr || pArenas == nullptr) {
        // With the table pointer null again, the other entry points see a layer that was never set
        // up.
        g_layer.pRecords = nullptr;
        return false;
    }
    EffectRegistryInit(&g_layer.instances, pInst, EFFECT_RECORD_COUNT);
    EffectRegistryInit(&g_layer.files, pFiles, EFFECT_FILE_CAPACITY);
    EffectRegistryInit(&g_layer.textures, pTex, EFFECT_TEXTURE_CAPACITY);
    EffectRegistryInit(&g_layer.models, pModels, EFFECT_MODEL_CAPACITY);
    for (u32 i = 0; i < 2; ++i) {
        // Both arenas share one allocation; the second starts where the first ends.
        g_layer.aArenas[i] = EffectFrameArena{pArenas + i * EFFECT_FRAME_ARENA_BYTES, 0, EFFECT_FRAME_ARENA_BYTES};
    }
    g_layer.iArena = 0;

    for (s32 i = 0; i < EFFECT_RECORD_COUNT; ++i) {
        // Heap memory is raw, so the record is constructed in place. The index must be set before
        // ResetRecord, which preserves it, and the instance registry must be ready before the
        // record is filed.
        EffectRecord* p = new (&g_layer.pRecords[i]) EffectRecord;
        p->iIndex = i;
        ResetRecord(p);
        FileFree(p);
    }
    // Also performs the first fill of the free texture slots.
    EffectClearTextures();
    g_layer.pActive = nullptr;
    g_layer.iDrawCount = 0;
    g_layer.pHook = EmptyHook;

    // Installed before Bm3Init so the runtime has its allocator and shader bank entry in hand
    // while it starts.
    Bm3SetHostCallbacks(EffectGetHostCallbacks());

    const Bm3InitParams init{static_cast<u32>(EFFECT_RECORD_COUNT), 0, params.pGraphics, params.pDevice};
    if (!Bm3Init(init)) {
        return false;
    }

    InitSceneValues();
    Bm3SceneParams* pScene = Bm3GetSceneParams();
    if (pScene != nullptr) {
        // Screen size and targets are set only at start here, whereas camera, light and depth
        // values are overwritten by each EffectSetSceneParams.
        pScene->iScreenWidth = params.iScreenWidth;
        pScene->iScreenHeight = params.iScreenHeight;
        pScene->fNear = 0.1f;
        pScene->fFar = 100.0f;
        pScene->fFovDegrees = 45.0f;
        const f32 afDir[3] = {1.0f, 1.0f, 0.0f};
        const f32 afColor[3] = {0.6f, 0.6f, 0.2f};
        const f32 afConst[3] = {0.0f, 0.5f, 1.0f};
        std::memcpy(pScene->afLightDir, afDir, sizeof(afDir));
        std::memcpy(pScene->afLightColor, afColor, sizeof(afColor));
        for (f32& f : pScene->afAmbient) {
            f = 0.2f;
        }
        std::memcpy(pScene->afConstant, afConst, sizeof(afConst));
        pScene->afDepthRange[0] = 0.0f;
        pScene->afDepthRange[1] = 1.0f;
        pScene->pColorTarget = params.pColorTarget;
        pScene->pDepthSurface = params.pDepthSurface;
    }
    g_layer.uParity = 0;
    // Set last, so readiness means that the runtime started too.
    g_layer.bReady = true;
    return true;
}

bool EffectIsReady()
{
    return g_layer.bReady;
}

void EffectDestroyAll()
{
    if (g_layer.pRecords == nullptr) {
        return;
    }
    // Instances go first, since destroying them needs a running runtime.
    EffectDestroyInstances();
    Bm3Shutdown();
    g_layer.bReady = false;
}

bool EffectCreateHeap(s32 iHeap, void* pBlock, u32 uSize, u32 uRecordCount)
{
    if (iHeap < 0 || iHeap >= EFFECT_HEAP_COUNT) {
        return false;
    }
    // An existing heap counts as success and keeps its old block; the new arguments are ignored.
    if (g_layer.abHeapExists[iHeap]) {
        return true;
    }
    // The two heaps the game creates keep their records inside their block;
    // any other heap takes them from heap 0.
    EffectHeapBlock* pRecords = nullptr;
    if (iHeap > 1) {
        pRecords = static_cast<EffectHeapBlock*>(AllocFromHeap0(uRecordCount * sizeof(EffectHeapBlock)));
        if (pRecords == nullptr) {
            return false;
        }
    }
    if (!EffectHeapInit(&g_layer.aHeaps[iHeap], pBlock, uSize, uRecordCount, pRecords)) {
        return false;
    }
    g_layer.abHeapExists[iHeap] = true;
    return true;
}

// The selection decides where runtime allocations land and which heap number new records are
// stamped with. Choosing a heap that was never created is accepted, but allocations from it return
// null.
void EffectSelectHeap(s32 iHeap, bool bReset)
{
    if (iHeap < 0 || iHeap >= EFFECT_HEAP_COUNT) {
        return;
    }
    g_layer.iCurrentHeap = iHeap;
    if (bReset) {
        EffectResetHeap(iHeap);
    }
}

// Only the bookkeeping is reset. Destroy the heap's instances first with
// EffectDestroyHeapInstances, and never reset heap 0 while the layer's tables are in use.
void EffectResetHeap(s32 iHeap)
{
    if (iHeap >= 0 && iHeap < EFFECT_HEAP_COUNT && g_layer.abHeapExists[iHeap]) {
        EffectHeapReset(&g_layer.aHeaps[iHeap]);
    }
}

const EffectHeap* EffectGetHeap(s32 iHeap)
{
    if (iHeap < 0 || iHeap >= EFFECT_HEAP_COUNT || !g_layer.abHeapExists[iHeap]) {
        return nullptr;
    }
    return &g_layer.aHeaps[iHeap];
}

void* EffectHeapAllocFrom(s32 iHeap, u32 uSize, u32 uAlignment)
{
    if (iHeap < 0 || iHeap >= EFFECT_HEAP_COUNT || !g_layer.abHeapExists[iHeap]) {
        return nullptr;
    }
    return EffectHeapAllocate(&g_layer.aHeaps[iHeap], uSize, uAlignment);
}

// The offset counts from the selected heap: with heap 0 selected, offset 1 means heap 1. A sum
// outside the table gives null.
void* EffectHeapAlloc(u32 uSize, u32 uAlignment, s32 iHeapOffset)
{
    return EffectHeapAllocFrom(g_layer.iCurrentHeap + iHeapOffset, uSize, uAlignment);
}

// Each heap checks the address against its own used blocks, so the caller need not know where it
// came from. False means that no heap holds it.
bool EffectHeapFree(const void* pAddress)
{
    if (pAddress == nullptr) {
        return false;
    }
    for (s32 i = 0; i < EFFECT_HEAP_COUNT; ++i) {
        if (g_layer.abHeapExists[i] && EffectHeapRelease(&g_layer.aHeaps[i], pAddress)) {
            return true;
        }
    }
    return false;
}

// Null puts the empty hook back rather than storing null.
void EffectSetUpdateHook(EffectUpdateHook pHook)
{
    g_layer.pHook = pHook != nullptr ? pHook : EmptyHook;
}

// --- Registries -------------------------------------------------------------

bool EffectRegisterFile(const char* pszName, u32 uSize, const void* pData)
{
    if (g_layer.pRecords == nullptr || pszName == nullptr) {
        return false;
    }
    // The cast only suits the registry's untyped value; FindEffectFile returns it as const again.
    // The size goes into the second value.
    return EffectRegistryInsert(&g_layer.files, EffectNameKey(pszName), pszName, const_cast<void*>(pData), uSize);
}

bool EffectRegisterModel(const char* pszName, u32 uSize, const void* pData)
{
    if (g_layer.pRecords == nullptr || pszName == nullptr) {
        return false;
    }
    return EffectRegistryInsert(&g_layer.models, EffectNameKey(pszName), pszName, const_cast<void*>(pData), uSize);
}

bool EffectRegisterTexture(const char* pszName, void* pTexture)
{
    if (g_layer.pRecords == nullptr || pszName == nullptr) {
        return false;
    }
    const u32 uKey = EffectNameKey(pszName);
    // Duplicates and names without room for the terminator are refused before a free slot is
    // taken; a failed insert afterwards would leave that slot in neither place.
    if (EffectRegistryFind(&g_layer.textures, uKey, pszName) != nullptr || std::strlen(pszName) >= EFFECT_NAME_CHARS) {
        return false;
    }
    EffectRegistryEntry* pFree = EffectRegistryFind(&g_layer.textures, 0, EMPTY_NAME);
    if (pFree == nullptr) {
        return false;
    }
    EffectTextureSlot* pSlot = static_cast<EffectTextureSlot*>(pFree->pValue);
    // Free slots fill the registry to capacity, so the free entry must go before the named one can
    // be filed.
    EffectRegistryRemove(&g_layer.textures, 0, EMPTY_NAME);
    pSlot->pCurrent = pTexture;
    // Two pointers are kept so that a replacement in pCurrent can be undone from pRegistered.
    pSlot->pRegistered = pTexture;
    return EffectRegistryInsert(&g_layer.textures, uKey, pszName, pSlot);
}

EffectTextureSlot* FindEffectTexture(const char* pszName)
{
    if (g_layer.pRecords == nullptr || pszName == nullptr) {
        return nullptr;
    }
    EffectRegistryEntry* p = EffectRegistryFind(&g_layer.textures, EffectNameKey(pszName), pszName);
    return p != nullptr ? static_cast<EffectTextureSlot*>(p->pValue) : nullptr;
}

// Changes only the current pointer, so the swap lasts until EffectRestoreTexture, another
// replacement or unregistering. Unknown names are ignored.
void EffectReplaceTexture(const char* pszName, void* pTexture)
{
    if (EffectTextureSlot* pSlot = FindEffectTexture(pszName)) {
        pSlot->pCurrent = pTexture;
    }
}

void EffectRestoreTexture(const char* pszName)
{
    if (EffectTextureSlot* pSlot = FindEffectTexture(pszName)) {
        pSlot->pCurrent = pSlot->pRegistered;
    }
}

bool EffectUnregisterTexture(const char* pszName)
{
    EffectTextureSlot* pSlot = FindEffectTexture(pszName);
    if (pSlot == nullptr) {
        return false;
    }
    EffectRegistryRemove(&g_layer.textures, EffectNameKey(pszName), pszName);
    // The slot itself stays in place, so a runtime request that still carries it finds null, which
    // RenderTargetFunc skips.
    pSlot->pCurrent = pSlot->pRegistered = nullptr;
    EffectRegistryPush(&g_layer.textures, 0, EMPTY_NAME, pSlot);
    return true;
}

// Drops only the registry entry; the file data is not freed here.
void EffectUnregisterFile(const char* pszName)
{
    if (g_layer.pRecords != nullptr && pszName != nullptr) {
        EffectRegistryRemove(&g_layer.files, EffectNameKey(pszName), pszName);
    }
}

void EffectUnregisterModel(const char* pszName)
{
    if (g_layer.pRecords != nullptr && pszName != nullptr) {
        EffectRegistryRemove(&g_layer.models, EffectNameKey(pszName), pszName);
    }
}

void EffectClearFiles()
{
    if (g_layer.pRecords != nullptr) {
        EffectRegistryClear(&g_layer.files);
    }
}

void EffectClearModels()
{
    if (g_layer.pRecords != nullptr) {
        EffectRegistryClear(&g_layer.models);
    }
}

// Clearing must come before the refill, since the free slots alone fill the registry. Every
// registered name is lost and every slot becomes available again.
void EffectClearTextures()
{
    if (g_layer.pRecords == nullptr) {
        return;
    }
    EffectRegistryClear(&g_layer.textures);
    for (u32 i = 0; i < EFFECT_TEXTURE_CAPACITY; ++i) {
        g_layer.pTextureSlots[i] = EffectTextureSlot{nullptr, nullptr};
        EffectRegistryPush(&g_layer.textures, 0, EMPTY_NAME, &g_layer.pTextureSlots[i]);
    }
}

namespace {

// Shared lookup for files and models, giving null before setup, for a null name and for an unknown
// one.
const EffectRegistryEntry* FindIn(const EffectRegistry& reg, const char* pszName)
{
    if (g_layer.pRecords == nullptr || pszName == nullptr) {
        return nullptr;
    }
    return EffectRegistryFind(&reg, EffectNameKey(pszName), pszName);
}

}  // namespace

const void* FindEffectFile(const char* pszName)
{
    const EffectRegistryEntry* p = FindIn(g_layer.files, pszName);
    return p != nullptr ? p->pValue : nullptr;
}

u32 FindEffectFileSize(const char* pszName)
{
    const EffectRegistryEntry* p = FindIn(g_layer.files, pszName);
    return p != nullptr ? p->uValue2 : 0;
}

const void* FindEffectModel(const char* pszName)
{
    const EffectRegistryEntry* p = FindIn(g_layer.models, pszName);
    return p != nullptr ? p->pValue : nullptr;
}

u32 FindEffectModelSize(const char* pszName)
{
    const EffectRegistryEntry* p = FindIn(g_layer.models, pszName);
    return p != nullptr ? p->uValue2 : 0;
}

// --- Instances --------------------------------------------------------------

EffectRecord* EffectAddInstance(u32 uEffectId, s32 iInstanceNo)
{
    if (g_layer.pRecords == nullptr) {
        return nullptr;
    }
    // Taking the record out of the free entries also opens the registry place that the insert
    // below needs.
    EffectRecord* p = TakeFree();
    if (p == nullptr) {
        return nullptr;
    }
    // Remembered so that EffectDestroyHeapInstances can find the records belonging to one heap.
    p->iHeapIndex = g_layer.iCurrentHeap;
    p->uEffectId = uEffectId;
    p->iInstanceNo = iInstanceNo;
    p->bUsed = 1;
    char szName[EFFECT_NAME_CHARS];
    InstanceName(iInstanceNo, szName);
    if (!EffectRegistryInsert(&g_layer.instances, uEffectId, szName, p)) {
        // The pair is filed already: the record goes back to the pool.
        p->bUsed = 0;
        p->uEffectId = 0;
        p->iInstanceNo = 0;
        p->iHeapIndex = -1;
        FileFree(p);
        return nullptr;
    }
    // The record is filed but has no runtime instance yet; EffectPlay passes over it until one is
    // set.
    return p;
}

// Files numbers from 0 upwards and stops at the first failure, which keeps the run unbroken as
// EffectPlay needs. If creation fails at number 2 of 4, numbers 0 and 1 stay usable. Registering
// an id a second time ends at number 0, which is taken.
void EffectRegisterInstances(const EffectRegisterDesc& desc)
{
    for (s32 n = 0; n < desc.iCount; ++n) {
        EffectRecord* p = EffectAddInstance(desc.uEffectId, n);
        if (p == nullptr) {
            return;  // no free record left (or the number is taken)
        }
        p->uDrawGroup = desc.uDrawGroup;
        const Bm3InstanceDesc create{desc.pszFileName, nullptr};
        // The effect is named by file here, so its data should be registered beforehand for
        // EffectFileFunc to find.
        p->pInstance = Bm3CreateInstance(create);
        if (p->pInstance == nullptr) {
            // A record without a runtime instance is never kept: it would
            // answer plays it cannot show.
            RemoveEntry(p);
            ActiveUnlinkRaw(p);
            ResetRecord(p);
            FileFree(p);
            return;
        }
    }
}

EffectRecord* EffectFindInstance(u32 uEffectId, s32 iInstanceNo)
{
    if (g_layer.pRecords == nullptr) {
        return nullptr;
    }
    char szName[EFFECT_NAME_CHARS];
    InstanceName(iInstanceNo, szName);
    EffectRegistryEntry* p = EffectRegistryFind(&g_layer.instances, uEffectId, szName);
    return p != nullptr ? static_cast<EffectRecord*>(p->pValue) : nullptr;
}

// The record must not be linked already, or the list would turn into a loop; EffectPlay ensures
// this by choosing only records that are not playing.
void EffectLink(EffectRecord* p)
{
    p->pPrev = nullptr;
    p->pNext = g_layer.pActive;
    if (g_layer.pActive != nullptr) {
        g_layer.pActive->pPrev = p;
    }
    g_layer.pActive = p;
}

// Clearing bPlaying makes the record idle and open to the next play. It stays filed and keeps its
// runtime instance.
void EffectUnlink(EffectRecord* p)
{
    p->bPlaying = 0;
    ActiveUnlinkRaw(p);
}

void EffectRemoveInstance(EffectRecord* p)
{
    // Null, unused and unfiled records end here, so callers can run this over the whole table.
    if (p == nullptr || !p->bUsed || !RemoveEntry(p)) {
        return;
    }
    // Unlinking needs the effect id and number, which the reset below wipes.
    EffectUnlink(p);
    Bm3DestroyInstance(p->pInstance);
    ResetRecord(p);
    FileFree(p);
}

// For a lost device: destroys the runtime instance and frees the registry pair, but leaves a
// playing record on the active list with its play values. EffectUpdateAll still runs the hook for
// it and leaves it undrawn until it has a runtime instance again.
void EffectRemoveInstanceKeepActive(EffectRecord* p)
{
    if (p == nullptr || !p->bUsed || !RemoveEntry(p)) {
        return;
    }
    // Read before the instance is destroyed. An effect already asked to stop is not carried over;
    // it is unlinked and reset.
    const bool bEnding = p->pInstance != nullptr && p->pInstance->bStopRequest != 0;
    Bm3DestroyInstance(p->pInstance);
    p->pInstance = nullptr;
    if (bEnding) {
        EffectUnlink(p);
        ResetRecord(p);
    }
    FileFree(p);
}

void EffectDestroyInstances()
{
    if (g_layer.pRecords == nullptr) {
        return;
    }
    for (s32 i = 0; i < EFFECT_RECORD_COUNT; ++i) {
        EffectRemoveInstance(&g_layer.pRecords[i]);
    }
    // The draw list still points at records whose instances are gone.
    g_layer.iDrawCount = 0;
}

void EffectReleaseForDeviceLost()
{
    if (g_layer.pRecords == nullptr) {
        return;
    }
    for (s32 i = 0; i < EFFECT_RECORD_COUNT; ++i) {
        EffectRemoveInstanceKeepActive(&g_layer.pRecords[i]);
    }
    g_layer.iDrawCount = 0;
}

// Goes by the heap number stamped at creation, not by the heap selected now.
void EffectDestroyHeapInstances(s32 iHeap)
{
    if (g_layer.pRecords == nullptr) {
        return;
    }
    for (s32 i = 0; i < EFFECT_RECORD_COUNT; ++i) {
        if (g_layer.pRecords[i].bUsed && g_layer.pRecords[i].iHeapIndex == iHeap) {
            EffectRemoveInstance(&g_layer.pRecords[i]);
        }
    }
}

EffectRecord* EffectGetRecord(s32 iIndex)
{
    return ValidIndex(iIndex) ? &g_layer.pRecords[iIndex] : nullptr;
}

EffectRecord* EffectGetActiveHead()
{
    return g_layer.pActive;
}

// --- Play and control -------------------------------------------------------

s32 EffectPlay(const CBm3PlayDesc& desc)
{
    if (g_layer.pRecords == nullptr) {
        return -1;
    }
    EffectRecord* p = nullptr;
    // Tries numbers 0, 1, 2 and so on until one is idle, and gives up at the first number not
    // filed. With 0 and 1 playing and 2 idle, number 2 is used. The returned handle is the
    // record's table index, not this number.
    for (s32 n = 0;; ++n) {
        p = EffectFindInstance(desc.uEffectId, n);
        if (p == nullptr) {
            return -1;
        }
        // A record whose runtime instance is gone (device lost) is not idle.
        if (!p->bPlaying && p->pInstance != nullptr) {
            break;
        }
    }
    // A play reuses an instance made at registration, so the pool size set there limits how many
    // can run at once.
    Bm3RestartInstance(p->pInstance);
    // An earlier soft stop may have left the request set, which would carry over into the new
    // play.
    p->pInstance->bStopRequest = 0;
    p->bPlaying = 1;
    // Keeps only the EffectPlayWords part; the fields beyond it are copied one by one.
    p->desc = static_cast<const EffectPlayWords&>(desc);
    p->bPersistent = desc.bPersistent;
    // Drops any pause, hiding or matrix left from the previous play.
    p->uFlags = 0;
    // Held apart from the request's speed, so EffectResetSpeed can return to the original.
    p->fSpeed = desc.fSpeed;
    // The data is copied, so the caller's buffer may go after the call. A block that is too long
    // is dropped whole, not cut short, and the hook then gets null and length 0.
    if (desc.pUserData != nullptr && desc.uUserDataLength <= EFFECT_USER_DATA_BYTES) {
        std::memset(p->aUserData, 0, sizeof(p->aUserData));
        std::memcpy(p->aUserData, desc.pUserData, desc.uUserDataLength);
        p->pUserData = p->aUserData;
        p->uUserDataLength = desc.uUserDataLength;
    } else {
        std::memset(p->aUserData, 0, sizeof(p->aUserData));
        p->pUserData = nullptr;
        p->uUserDataLength = 0;
    }
    EffectLink(p);
    return p->iIndex;
}

namespace {

// With bRemove the record leaves the active list at once. Otherwise only the runtime instance is
// flagged, and the record stays active until EffectUpdateAll finds it done. Persistent records
// ignore both unless forced.
void StopRecord(EffectRecord* p, bool bRemove, bool bForce)
{
    if ((p->bPersistent && !bForce) || !p->bUsed) {
        return;
    }
    if (bRemove) {
        EffectUnlink(p);
    } else if (p->pInstance != nullptr) {
        p->pInstance->bStopRequest = 1;
    }
}

template <class Pred>
void StopMatching(bool bRemove, bool bForce, Pred pred)
{
    for (EffectRecord* p = g_layer.pActive; p != nullptr;) {
        // Taken first, because unlinking clears the record's own links.
        EffectRecord* pNext = p->pNext;
        if (pred(*p)) {
            StopRecord(p, bRemove, bForce);
        }
        p = pNext;
    }
}

// The callback must not unlink the record, since the next pointer is read after it returns.
template <class Fn>
void ForActive(Fn fn)
{
    for (EffectRecord* p = g_layer.pActive; p != nullptr; p = p->pNext) {
        fn(*p);
    }
}

}  // namespace

void EffectStop(s32 iIndex, bool bRemove, bool bForce)
{
    if (ValidIndex(iIndex)) {
        StopRecord(&g_layer.pRecords[iIndex], bRemove, bForce);
    }
}

void EffectStopAll(bool bRemove, bool bForce)
{
    StopMatching(bRemove, bForce, [](const EffectRecord&) { return true; });
}

void EffectStopGroup(u32 uGroupKey, bool bRemove, bool bForce)
{
    StopMatching(bRemove, bForce, [uGroupKey](const EffectRecord& r) { return r.desc.uGroupKey == uGroupKey; });
}

void EffectStopById(u32 uEffectId, bool bRemove, bool bForce)
{
    StopMatching(bRemove, bForce, [uEffectId](const EffectRecord& r) { return r.uEffectId == uEffectId; });
}

// Marks only what is playing now; an effect started later begins with clear flags and runs.
void EffectPauseAll()
{
    ForActive([](EffectRecord& r) { r.uFlags |= EFFECT_FLAG_TIME_STOP; });
}

void EffectResumeAll()
{
    ForActive([](EffectRecord& r) { r.uFlags &= ~EFFECT_FLAG_TIME_STOP; });
}

// Hidden effects are still updated and can still end; only their drawing is skipped.
void EffectHideAll()
{
    ForActive([](EffectRecord& r) { r.uFlags |= EFFECT_FLAG_HIDDEN; });
}

void EffectShowAll()
{
    ForActive([](EffectRecord& r) { r.uFlags &= ~EFFECT_FLAG_HIDDEN; });
}

void EffectShowPersistent()
{
    ForActive([](EffectRecord& r) {
        if (r.bPersistent) {
            r.uFlags &= ~EFFECT_FLAG_HIDDEN;
        }
    });
}

void EffectHidePersistent()
{
    ForActive([](EffectRecord& r) {
        if (r.bPersistent) {
            r.uFlags |= EFFECT_FLAG_HIDDEN;
        }
    });
}

void EffectHide(s32 iIndex)
{
    if (ValidIndex(iIndex) && g_layer.pRecords[iIndex].bPlaying) {
        g_layer.pRecords[iIndex].uFlags |= EFFECT_FLAG_HIDDEN;
    }
}

void EffectShow(s32 iIndex)
{
    if (ValidIndex(iIndex) && g_layer.pRecords[iIndex].bPlaying) {
        g_layer.pRecords[iIndex].uFlags &= ~EFFECT_FLAG_HIDDEN;
    }
}

void EffectSetMatrix(s32 iIndex, const f32* pMatrix, u8 bOneUpdate)
{
    if (!ValidIndex(iIndex) || pMatrix == nullptr) {
        return;
    }
    EffectRecord& r = g_layer.pRecords[iIndex];
    // Copied, so the caller's matrix need not outlive the call.
    std::memcpy(r.afMatrix, pMatrix, sizeof(r.afMatrix));
    // A value of 1 makes the matrix serve a single update; otherwise it overrides the request's
    // position, rotation and scale until the next play clears the flag.
    r.bMatrixOneUpdate = bOneUpdate;
    r.uFlags |= EFFECT_FLAG_MATRIX;
}

bool EffectHasMatrix(s32 iIndex)
{
    return ValidIndex(iIndex) && (g_layer.pRecords[iIndex].uFlags & EFFECT_FLAG_MATRIX) != 0;
}

void EffectSetSpeed(s32 iIndex, f32 fSpeed)
{
    if (ValidIndex(iIndex)) {
        g_layer.pRecords[iIndex].fSpeed = fSpeed;
    }
}

void EffectResetSpeed(s32 iIndex)
{
    if (ValidIndex(iIndex)) {
        g_layer.pRecords[iIndex].fSpeed = g_layer.pRecords[iIndex].desc.fSpeed;
    }
}

// Handles out of range, such as the -1 of a failed play, count as ended.
bool EffectIsEnded(s32 iIndex)
{
    if (!ValidIndex(iIndex)) {
        return true;
    }
    const EffectRecord& r = g_layer.pRecords[iIndex];
    return !r.bUsed || !r.bPlaying;
}

s32 EffectGetId(s32 iIndex)
{
    if (!ValidIndex(iIndex) || !g_layer.pRecords[iIndex].bUsed) {
        return -1;
    }
    return static_cast<s32>(g_layer.pRecords[iIndex].uEffectId);
}

bool EffectIsIdActive(u32 uEffectId)
{
    for (const EffectRecord* p = g_layer.pActive; p != nullptr; p = p->pNext) {
        if (p->uEffectId == uEffectId) {
            return true;
        }
    }
    return false;
}

// --- Frame ------------------------------------------------------------------

void EffectUpdateAll(f32 fStep)
{
    if (g_layer.pRecords == nullptr) {
        return;
    }
    s32 iCount = 0;
    // Matches no real group, so the first instance always sets its scene.
    u32 uSceneGroup = ~0u;
    for (EffectRecord* p = g_layer.pActive; p != nullptr;) {
        // Saved because EffectUnlink clears the links of a finished record.
        EffectRecord* pNext = p->pNext;
        // Runs before the flags are read, so a matrix set from inside the hook already counts in
        // this update.
        g_layer.pHook(p->iIndex, p->desc, p->pUserData, p->uUserDataLength);
        Bm3Instance* pInst = p->pInstance;
        if (pInst == nullptr) {
            // Waiting for its runtime instance again (device reset): kept, not drawn.
            p = pNext;
            continue;
        }
        // A paused effect is still updated, with a step of 0, so it keeps following its hook and
        // its camera while its time stands still.
        const f32 fDt = (p->uFlags & EFFECT_FLAG_TIME_STOP) != 0 ? 0.0f : fStep;
        if ((p->uFlags & EFFECT_FLAG_MATRIX) != 0) {
            // Points at the record's own storage. Even when the flag drops just below, the pointer
            // holds through this frame's draw, and the next update clears it.
            pInst->pMatrix = p->afMatrix;
            if (p->bMatrixOneUpdate == 1) {
                p->uFlags &= ~EFFECT_FLAG_MATRIX;
            }
        } else {
            std::memcpy(pInst->afPosition, p->desc.afPosition, sizeof(pInst->afPosition));
            std::memcpy(pInst->afRotation, p->desc.afRotation, sizeof(pInst->afRotation));
            std::memcpy(pInst->afScale, p->desc.afScale, sizeof(pInst->afScale));
            pInst->pMatrix = nullptr;
        }
        // A speed of 2 with a step of 0.5 advances the instance by 1.
        pInst->fStep = p->fSpeed * fDt;
        // The update faces the particles to its pass's camera and fills the
        // draw data with its matrices: the scene of the instance's own draw
        // group, not the one the last pass drawn left behind.
        if (p->uDrawGroup != uSceneGroup) {
            uSceneGroup = p->uDrawGroup;
            EffectSetSceneParams(static_cast<s32>(uSceneGroup));
        }
        Bm3UpdateInstance(pInst);
        if (!Bm3IsInstanceDone(pInst)) {
            // Cannot overrun: the list has room for the whole table, and a record is linked once
            // at most.
            g_layer.ppDrawList[iCount++] = p;
        } else {
            EffectUnlink(p);
        }
        p = pNext;
    }
    g_layer.iDrawCount = iCount;
    // Lower priority values are drawn first. The sort is not stable, so effects of equal priority
    // have no fixed order.
    std::sort(g_layer.ppDrawList, g_layer.ppDrawList + iCount, [](const EffectRecord* a, const EffectRecord* b) {
        return a->desc.uDrawPriority < b->desc.uDrawPriority;
    });
}

void EffectDrawOne(EffectRecord* p)
{
    if (p == nullptr || p->pInstance == nullptr || (p->uFlags & EFFECT_FLAG_HIDDEN) != 0) {
        return;
    }
    // Colour is taken at draw time, so a change to the record's request after the update still
    // shows.
    std::memcpy(p->pInstance->afColor, p->desc.afColor, sizeof(p->desc.afColor));
    Bm3DrawInstance(p->pInstance);
}

void EffectDrawPass0()
{
    if (g_layer.pRecords != nullptr) {
        DrawGroup(0);
    }
}

void EffectDrawPass1()
{
    if (g_layer.pRecords != nullptr) {
        DrawGroup(1);
    }
}

void EffectClearDrawList()
{
    // Forgets only what would be drawn; the effects keep playing and return with the next update.
    g_layer.iDrawCount = 0;
}

s32 EffectGetDrawCount()
{
    return g_layer.iDrawCount;
}

EffectRecord* EffectGetDrawEntry(s32 i)
{
    return (i >= 0 && i < g_layer.iDrawCount) ? g_layer.ppDrawList[i] : nullptr;
}

// Only stores the camera. Set it before EffectUpdateAll, which already needs the matrices of each
// group; a bad pass number or null matrix keeps the old values.
void EffectSetPassScene(s32 iPass, const f32* pView, const f32* pProjection, f32 fNear, f32 fFar, f32 fFov)
{
    if (iPass < 0 || iPass > 1 || pView == nullptr || pProjection == nullptr) {
        return;
    }
    ScenePass& pass = g_layer.aPasses[iPass];
    std::memcpy(pass.afView, pView, sizeof(pass.afView));
    std::memcpy(pass.afProjection, pProjection, sizeof(pass.afProjection));
    pass.fNear = fNear;
    pass.fFar = fFar;
    pass.fFov = fFov;
}

// Any length will do, since EffectSetSceneParams normalises the direction.
void EffectSetLightDir(f32 fX, f32 fY, f32 fZ)
{
    g_layer.afLightDir[0] = fX;
    g_layer.afLightDir[1] = fY;
    g_layer.afLightDir[2] = fZ;
}

void EffectSetLightColor(f32 fR, f32 fG, f32 fB)
{
    g_layer.afLightColor[0] = fR;
    g_layer.afLightColor[1] = fG;
    g_layer.afLightColor[2] = fB;
}

void EffectSetAmbientColor(f32 fR, f32 fG, f32 fB)
{
    g_layer.afAmbient[0] = fR;
    g_layer.afAmbient[1] = fG;
    g_layer.afAmbient[2] = fB;
}

// Takes eight floats, of which EffectSetSceneParams reads only entries 6 and 7.
void EffectSetSceneExtras(const f32* pExtras)
{
    if (pExtras != nullptr) {
        std::memcpy(g_layer.afExtras, pExtras, sizeof(g_layer.afExtras));
    }
}

void EffectSetSceneParams(s32 iPass)
{
    if (iPass < 0 || iPass > 1) {
        return;
    }
    // Points into the layer state, so the normalised direction is stored back. The default (-1,
    // -1, 0.2) has length about 1.428 and becomes about (-0.70, -0.70, 0.14).
    f32* d = g_layer.afLightDir;
    const f32 fLen = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A direction close to zero would blow up in the division, so it falls back to the X axis.
    if (fLen < 0.000001f) {
        d[0] = 1.0f;
        d[1] = 0.0f;
        d[2] = 0.0f;
    } else {
        d[0] /= fLen;
        d[1] /= fLen;
        d[2] /= fLen;
    }
    Bm3SceneParams* pScene = Bm3GetSceneParams();
    if (pScene == nullptr) {
        return;
    }
    const ScenePass& pass = g_layer.aPasses[iPass];
    std::memcpy(pScene->afLightDir, d, sizeof(pScene->afLightDir));
    std::memcpy(pScene->afLightColor, g_layer.afLightColor, sizeof(pScene->afLightColor));
    std::memcpy(pScene->afAmbient, g_layer.afAmbient, sizeof(pScene->afAmbient));
    pScene->afConstant[0] = 0.0f;
    pScene->afConstant[1] = 0.5f;
    pScene->afConstant[2] = 1.0f;
    pScene->afDepthRange[0] = g_layer.afExtras[6];
    pScene->afDepthRange[1] = g_layer.afExtras[7];
    std::memcpy(pScene->afView, pass.afView, sizeof(pScene->afView));
    std::memcpy(pScene->afProjection, pass.afProjection, sizeof(pScene->afProjection));
    pScene->fNear = pass.fNear;
    pScene->fFar = pass.fFar;
    // Degrees with the rounded constant the effects were authored against.
    pScene->fFovDegrees = pass.fFov * 180.0f / 3.14f;
}

// The arena filled in the previous frame is left untouched, so a frame allocation stays valid
// until the second flip after it was made.
void EffectFlipFrame()
{
    g_layer.uParity ^= 1u;
    g_layer.iArena = 1 - g_layer.iArena;
    g_layer.aArenas[g_layer.iArena].uUsed = 0;
}

void* EffectFrameAlloc(u32 uSize, u32 uAlignment)
{
    EffectFrameArena& a = g_layer.aArenas[g_layer.iArena];
    if (a.pBase == nullptr) {
        return nullptr;
    }
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(a.pBase) + a.uUsed;
    const std::uintptr_t aligned = uAlignment > 1 ? (next + uAlignment - 1) / uAlignment * uAlignment : next;
    // With 20 bytes used and a 16-byte aligned base, 40 bytes at alignment 16 skip 12 and bring
    // the count to 72.
    const u64 uUsed = u64{a.uUsed} + (aligned - next) + uSize;
    // The count advances even when the request fails, and is capped rather than wrapped, so after
    // an overrun further requests fail until the arena is next flipped in.
    a.uUsed = uUsed > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(uUsed);
    // The strict comparison means a request that would fill the arena exactly also fails.
    return uUsed < a.uSize ? reinterpret_cast<void*>(aligned) : nullptr;
}

// The targets stay until the next call, since EffectSetSceneParams leaves them alone.
void EffectSetSceneTargets(plat::Texture* pColorTarget, plat::Texture* pDepthSurface)
{
    Bm3SceneParams* pScene = Bm3GetSceneParams();
    pScene->pColorTarget = pColorTarget;
    pScene->pDepthSurface = pDepthSurface;
}
