// The effect bank: the one door through which the game reaches particle
// effects. It loads up to 16 effect packs (registry group "EFFECT"),
// registers their textures, model data and effect files with the instance
// layer, turns play requests into playing instances (a handle 0..2047, or
// -1), makes attached instances follow a node of their owner, hands the two
// passes' cameras and the lighting to the layer and draws group 0 (world)
// and group 1 (screen layer).
//
// Play may be called from the update thread and the party job at once; it
// holds the play lock. Every other operation runs on the update or draw side
// of the task frame.
#pragma once

#include "base/types.h"
#include "effect/effect_links.h"
#include "system/ccatasset.h"
#include "system/cmemory.h"
#include "system/csystem.h"
#include "system/cwaitobject.h"
#include "system/matrix.h"
#include "system/vector.h"

class CCamera;
class CTask;
struct TextureEntry;

constexpr s32 BM3_SLOT_COUNT = 16;
constexpr const char* BM3_SHADER_BANK_FILE = "effect/bm3_shader_bank.bin";
constexpr const char* BM3_POOL_NAME = "MEM_EFFECT_BM_INFO";
constexpr s32 BM3_POOL_DATA_BYTES = 7340032;
constexpr s32 BM3_POOL_TEXTURE_BYTES = 24117248;
constexpr u32 BM3_HEAP0_BYTES = 3145728;
constexpr u32 BM3_HEAP0_RECORDS = 8000;
constexpr u32 BM3_HEAP1_BYTES = 12582912;
constexpr u32 BM3_HEAP1_RECORDS = 20000;

enum Bm3SlotState : u32 {
    BM3_SLOT_FREE = 0,
    BM3_SLOT_REQUESTED = 1,
    BM3_SLOT_LOADED = 2,
};

struct Bm3BankSlot {
    u32 uPackKey;
    u32 uGroupKey;
    u32 uState;
    u8 bUnloadMark;
};

// The game's play request.
struct EffectParam {
    CEffectOwner* pOwner;
    u32 uEffectId;
    Vector4 position;
    Vector4 rotation;
    Vector4 scale;
    Vector4 positionOffset;
    Vector4 rotationOffset;
    Vector4 color;
    f32 fSpeed;
    s32 iModelRow;
    s32 iNode;
    u32 uGroupKey;
    u8 bPersistent;
    u8 bFollowTimeScale;

    EffectParam() { Clear(); }
    void Clear();
    void Init(CEffectOwner* pOwnerIn)
    {
        Clear();
        pOwner = pOwnerIn;
    }
};

// The user record every play attaches (the layer keeps a 64-byte copy).
struct EffectFollowInfo {
    CEffectOwner* pOwner;
    s32 iModelRow;
    s32 iNode;
    Vector4 positionOffset;
    Vector4 rotationOffset;
    u8 bFollowTimeScale;
};
static_assert(sizeof(EffectFollowInfo) <= 64);

struct Bm3BankState {
    Matrix44 view0;
    Matrix44 projection0;
    Matrix44 view1;
    Matrix44 projection1;
    f32 fFov;
    f32 fNear;
    f32 fFar;
    Bm3BankSlot aSlots[BM3_SLOT_COUNT];
};

class CBm3Ctrl : public CSystem {
public:
    CBm3Ctrl() = default;
    ~CBm3Ctrl() override = default;
    CBm3Ctrl(const CBm3Ctrl&) = delete;
    CBm3Ctrl& operator=(const CBm3Ctrl&) = delete;

    void Init();
    void ResetBank();
    bool RequestSlot(u32 uPackKey, u32 uGroupKey);
    bool LoadRequested(CTask* pLoader);
    void Reload();
    void MarkUnload(u32 uPackKey, u32 uGroupKey);
    void UnloadSlot(u32 uPackKey, u32 uGroupKey);
    void UnloadMarked();
    void ReleaseAll();
    void ClearInstances();
    void SetDefaultScene();
    void RegisterLoadedSlots();

    void Update(const CCamera* pCamera);
    void PrepareFrame(bool bAdvance);
    void DrawPass0();
    void DrawPass1();

    s32 Play(const EffectParam& param);
    bool IsEnded(s32 iHandle);
    s32 GetEffectId(s32 iHandle);
    bool IsEffectActive(u32 uEffectId);
    void Stop(s32 iHandle, bool bForce);
    void Kill(s32 iHandle, bool bForce);
    void StopAll(bool bForce);
    void KillGroup(u32 uGroupKey, bool bForce);
    void KillGroup(const char* pszGroup, bool bForce);
    void KillEffect(u32 uEffectId, bool bForce);
    void PauseAll();
    void ResumeAll();
    void HideAndPauseAll();
    void ShowAndResumeAll();
    void ShowPersistent();
    void Hide(s32 iHandle);
    void Show(s32 iHandle);
    void SetMatrix(s32 iHandle, const Matrix44& m, bool bNextUpdateOnly);
    void ReplaceTexture(const char* pszName, const TextureEntry* pEntry);

    // The material shader bank the runtime takes at Init: the data file
    // BM3_SHADER_BANK_FILE read whole and handed to SetBm3ShaderBank. Init
    // loads it when no bank was set; Term releases it.
    bool LoadShaderBank();
    void ReleaseShaderBank();

    s32 OnDeviceLost();
    s32 OnDeviceReset();
    void FreeBank();
    void Term();

    bool IsReady() const { return m_bReady; }
    // Slot i (0..15), or null.
    const Bm3BankSlot* GetSlot(s32 i) const;
    CCatAsset& GetPackSet() { return m_packs; }
    bool IsFrozen() const { return m_bFreeze != 0; }

    // The follow step the layer runs before each instance's update.
    static void UpdateHook(s32 iIndex, const struct EffectPlayWords& desc, void* pUserData, u32 uLength);

private:
    s32 FindSlot(u32 uPackKey, u32 uGroupKey) const;
    bool LoadSlot(s32 i, CTask* pLoader);
    bool AnySlotInUse() const;
    void ClearRegistries();
    static void PackName(s32 i, char* pszOut);

    CMutex m_playLock;
    CMutex m_secondLock;  // constructed and destroyed with the bank; never taken
    f32 m_fFrameStep = 0.5f;
    void* m_pHeapBlock = nullptr;
    void* m_pHeap0Block = nullptr;
    u8 m_bFreeze = 0;
    f32 m_afExtras[8] = {0, 0, 0, 0, 0, 10000.0f, 0, 1.0f};
    bool m_bReady = false;
    CCatAsset m_packs;
    MemAllocInfo m_shaderBank;
};

CBm3Ctrl* GetBm3Ctrl();
// The bank's shared state (cameras and slots).
Bm3BankState& GetBm3BankState();
// The material shader bank handed to the runtime at Init (set before it).
void SetBm3ShaderBank(const void* pBank, u32 uSize);
