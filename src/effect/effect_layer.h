// The effect instance layer: 2048 instance records (a record's index is the
// handle the bank gives out), the four name registries the runtime's lookup
// callbacks answer from, the block heaps the runtime allocates from, play /
// stop / hide / place by index, the per-frame update with its sorted draw
// list, the two draw passes and the scene values of each pass.
//
// One layer per program; all its state is global. Not thread-safe: the bank
// serialises the one operation reached from two threads (EffectPlay).
#pragma once

#include "base/types.h"
#include "effect/effect_heap.h"
#include "effect/effect_registry.h"

struct Bm3Instance;
struct Bm3HostCallbacks;

namespace plat {
class Device;
class Texture;
}

constexpr s32 EFFECT_RECORD_COUNT = 2048;
constexpr u32 EFFECT_FILE_CAPACITY = 1024;
constexpr u32 EFFECT_TEXTURE_CAPACITY = 1024;
constexpr u32 EFFECT_MODEL_CAPACITY = 256;
constexpr s32 EFFECT_HEAP_COUNT = 8;
constexpr u32 EFFECT_USER_DATA_BYTES = 64;
constexpr u32 EFFECT_FRAME_ARENA_BYTES = 1024 * 1024;
constexpr u32 EFFECT_SHADER_BANK_BYTES = 515968;

// Record flag bits.
constexpr u32 EFFECT_FLAG_TIME_STOP = 1u << 0;
constexpr u32 EFFECT_FLAG_HIDDEN = 1u << 1;
constexpr u32 EFFECT_FLAG_MATRIX = 1u << 2;

// The first sixteen words of a play descriptor, copied into the record.
struct EffectPlayWords {
    u32 uEffectId = 0xFFFFFFFFu;
    f32 afPosition[3] = {};
    f32 afRotation[3] = {};
    f32 afScale[3] = {1.0f, 1.0f, 1.0f};
    f32 afColor[3] = {1.0f, 1.0f, 1.0f};
    f32 fSpeed = 1.0f;
    u32 uGroupKey = 0;
    u32 uDrawPriority;  // not set here; the bank writes it
};
static_assert(sizeof(EffectPlayWords) == 64);

struct CBm3PlayDesc : EffectPlayWords {
    u8 bPersistent = 0;
    const void* pUserData = nullptr;
    u32 uUserDataLength = 0;
};

struct EffectRecord {
    s32 iIndex;
    u32 uEffectId;
    s32 iInstanceNo;
    f32 fSpeed;
    EffectRecord* pNext;
    EffectRecord* pPrev;
    u8 bUsed;
    u8 bPlaying;
    u8 bMatrixOneUpdate;
    f32 afMatrix[16];
    u32 uFlags;
    u32 uDrawGroup;
    EffectPlayWords desc;
    u8 bPersistent;
    void* pUserData;
    u32 uUserDataLength;
    s32 iHeapIndex;
    u8 aUserData[EFFECT_USER_DATA_BYTES];
    Bm3Instance* pInstance;
};

struct EffectRegisterDesc {
    u32 uEffectId;
    const char* pszFileName;
    s32 iCount;
    u32 uDrawGroup;
};

struct EffectInitParams {
    void* pGraphics;                // the graphics object; the runtime needs it given
    plat::Device* pDevice;
    plat::Texture* pColorTarget;    // the off-screen colour target, as a texture
    plat::Texture* pDepthSurface;   // the scene depth the mesh draws read
    s32 iScreenHeight;
    s32 iScreenWidth;
    void* pHeapBlock;
    u32 uHeapSize;
    u32 uHeapRecords;
    // The material shader bank the init callback hands the runtime.
    const void* pShaderBank = nullptr;
    u32 uShaderBankSize = EFFECT_SHADER_BANK_BYTES;
};

struct EffectTextureSlot {
    void* pCurrent;
    void* pRegistered;
};

struct EffectFrameArena {
    u8* pBase;
    u32 uUsed;
    u32 uSize;
};

// Called for every active record before its update, with its user data
// (null and 0 when none).
using EffectUpdateHook = void (*)(s32 iIndex, const EffectPlayWords& desc, void* pUserData, u32 uUserDataLength);

// The layer's table of runtime callbacks (allocation from the layer's
// heaps, the shader bank at init, files, models and textures from the
// registries, the render-target override); EffectInit installs it.
const Bm3HostCallbacks& EffectGetHostCallbacks();

// Set-up and teardown.
bool EffectInit(const EffectInitParams& params);
void EffectDestroyAll();
bool EffectIsReady();
bool EffectCreateHeap(s32 iHeap, void* pBlock, u32 uSize, u32 uRecordCount);
void EffectSelectHeap(s32 iHeap, bool bReset);
void EffectResetHeap(s32 iHeap);
const EffectHeap* EffectGetHeap(s32 iHeap);  // null when absent
void* EffectHeapAlloc(u32 uSize, u32 uAlignment, s32 iHeapOffset = 0);
void* EffectHeapAllocFrom(s32 iHeap, u32 uSize, u32 uAlignment);
bool EffectHeapFree(const void* pAddress);
void EffectSetUpdateHook(EffectUpdateHook pHook);

// Registries.
bool EffectRegisterFile(const char* pszName, u32 uSize, const void* pData);
bool EffectRegisterModel(const char* pszName, u32 uSize, const void* pData);
bool EffectRegisterTexture(const char* pszName, void* pTexture);
void EffectReplaceTexture(const char* pszName, void* pTexture);
void EffectRestoreTexture(const char* pszName);
void EffectUnregisterFile(const char* pszName);
void EffectUnregisterModel(const char* pszName);
bool EffectUnregisterTexture(const char* pszName);
void EffectClearFiles();
void EffectClearModels();
void EffectClearTextures();
const void* FindEffectFile(const char* pszName);
u32 FindEffectFileSize(const char* pszName);
const void* FindEffectModel(const char* pszName);
u32 FindEffectModelSize(const char* pszName);
// The slot filed under a texture name, or null.
EffectTextureSlot* FindEffectTexture(const char* pszName);

// Instances.
void EffectRegisterInstances(const EffectRegisterDesc& desc);
void EffectDestroyInstances();
void EffectReleaseForDeviceLost();
EffectRecord* EffectAddInstance(u32 uEffectId, s32 iInstanceNo);
EffectRecord* EffectFindInstance(u32 uEffectId, s32 iInstanceNo);
void EffectLink(EffectRecord* pRecord);
void EffectUnlink(EffectRecord* pRecord);
void EffectRemoveInstance(EffectRecord* pRecord);
void EffectRemoveInstanceKeepActive(EffectRecord* pRecord);
void EffectDestroyHeapInstances(s32 iHeap);
EffectRecord* EffectGetRecord(s32 iIndex);  // null outside 0..2047
EffectRecord* EffectGetActiveHead();

// Play and control by index; indices outside 0..2047 are ignored.
s32 EffectPlay(const CBm3PlayDesc& desc);
void EffectStop(s32 iIndex, bool bRemove, bool bForce);
void EffectStopAll(bool bRemove, bool bForce);
void EffectStopGroup(u32 uGroupKey, bool bRemove, bool bForce);
void EffectStopById(u32 uEffectId, bool bRemove, bool bForce);
void EffectPauseAll();
void EffectResumeAll();
void EffectHideAll();
void EffectShowAll();
void EffectShowPersistent();
void EffectHidePersistent();
void EffectHide(s32 iIndex);
void EffectShow(s32 iIndex);
void EffectSetMatrix(s32 iIndex, const f32* pMatrix, u8 bOneUpdate);
bool EffectHasMatrix(s32 iIndex);
void EffectSetSpeed(s32 iIndex, f32 fSpeed);
void EffectResetSpeed(s32 iIndex);
bool EffectIsEnded(s32 iIndex);
s32 EffectGetId(s32 iIndex);
bool EffectIsIdActive(u32 uEffectId);

// Frame.
void EffectUpdateAll(f32 fStep);
void EffectDrawPass0();
void EffectDrawPass1();
void EffectDrawOne(EffectRecord* pRecord);
void EffectClearDrawList();
s32 EffectGetDrawCount();
EffectRecord* EffectGetDrawEntry(s32 i);
void EffectSetPassScene(s32 iPass, const f32* pView, const f32* pProjection, f32 fNear, f32 fFar, f32 fFov);
void EffectSetLightDir(f32 fX, f32 fY, f32 fZ);
void EffectSetLightColor(f32 fR, f32 fG, f32 fB);
void EffectSetAmbientColor(f32 fR, f32 fG, f32 fB);
void EffectSetSceneExtras(const f32* pExtras);
void EffectSetSceneParams(s32 iPass);
// The off-screen colour target and scene depth the runtime binds (after a device reset).
void EffectSetSceneTargets(plat::Texture* pColorTarget, plat::Texture* pDepthSurface);
void EffectFlipFrame();
void* EffectFrameAlloc(u32 uSize, u32 uAlignment);
