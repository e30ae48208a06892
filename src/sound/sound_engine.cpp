// The audio engine wrapper: start, release, the frame's step, categories and
// sound memory.
#include "sound/sound_engine.h"

#include <cstring>
#include <new>

#include "platform/audio.h"
#include "platform/file_system.h"
#include "sound/sound_state.h"
#include "system/cvsync.h"
#include "system/shared_state.h"

namespace {

SoundState g_sound{};

constexpr s32 kPoolHead = 16;  // each pool array is preceded by its element count
// A cue starting in a full group stops the oldest voice there (StartCue). Groups 0 and 3 therefore
// hold one voice at a time, groups 1 and 2 hold two.
constexpr s32 kLimitCapacity[SOUND_LIMIT_GROUPS] = {1, 2, 2, 1};
// A fourth exclusive cue stops the oldest of the three.
constexpr s32 kExclusiveCapacity = 3;
struct DuckParams {
    f32 fAttackMs, fReleaseMs, fLevel;
};
// An attack of 0 drops the gain to the level at once, since DuckGroup::Gain then skips its ramp.
// On release, group 0 climbs from 0.5 back to 1.0 in 200 ms.
constexpr DuckParams kDuck[SOUND_DUCK_GROUPS] = {{0.0f, 200.0f, 0.5f}, {0.0f, 800.0f, 0.5f}, {0.0f, 1500.0f, 0.4f}};
constexpr u32 kLookAheadMs = 250;
constexpr f32 kDefaultFrameTime = 0.016666668f;

// A pool of n records from the sound heap, each value-initialised; null
// when n <= 0 or the heap cannot give the block.
template <class T>
T* PoolCreate(s32 n, s32* pnCount)
{
    *pnCount = 0;
    if (n <= 0) return nullptr;
    // Worked out in 64 bits, so a large count cannot wrap round before the limit below is tested.
    const s64 iBytes = kPoolHead + s64(n) * s64(sizeof(T));
    if (iBytes > 0x7FFFFFF0) return nullptr;
    u8* pBlock = static_cast<u8*>(SoundMemAlloc(s32(iBytes)));
    if (pBlock == nullptr) return nullptr;
    std::memcpy(pBlock, &n, sizeof(n));
    T* pRecords = reinterpret_cast<T*>(pBlock + kPoolHead);
    for (s32 i = 0; i < n; ++i) new (&pRecords[i]) T{};
    *pnCount = n;
    return pRecords;
}

template <class T>
void PoolFree(T*& pRecords, s32* pnCount)
{
    // The block begins kPoolHead bytes before the first record, and that address is what the heap
    // gave out. No destructors run, so whatever the records own must be released first.
    if (pRecords != nullptr) SoundMemFree(reinterpret_cast<u8*>(pRecords) - kPoolHead);
    pRecords = nullptr;
    *pnCount = 0;
}

void ReleaseEngineRecord(SoundState& st)
{
    SoundEngine* pRec = st.pEngine;
    if (pRec == nullptr) return;
    if (pRec->pEngine != nullptr) {
        // The engine shuts down before the settings copy is deleted, because Initialize was given
        // a pointer into that copy.
        pRec->pEngine->ShutDown();
        pRec->pEngine->Release();
        pRec->pEngine = nullptr;
    }
    delete[] pRec->pSettings;
    delete[] pRec->pCategoryVolume;
    pRec->pSettings = nullptr;
    pRec->pCategoryVolume = nullptr;
    pRec->nCategories = 0;
    pRec->nOutputChannels = 0;
    SoundMemFree(pRec);
    st.pEngine = nullptr;
}

// Step 3 of the start: the category table, the settings copy and the engine's initialisation.
void InitEngineSettings(SoundEngine* pRec, const void* pSettings, s32 iSize)
{
    // The record comes zero-filled from SoundMemAlloc, so each early return here leaves the
    // category and channel counts at valid zeros.
    if (pSettings == nullptr || iSize < SOUND_SETTINGS_HEADER) return;
    u32 uCategories = 0;
    std::memcpy(&uCategories, static_cast<const u8*>(pSettings) + 4, sizeof(uCategories));
    // Compared as unsigned and before the allocation, so a damaged count such as 0xFFFFFFFF is
    // turned away instead of becoming a negative size.
    if (uCategories > u32(SOUND_CATEGORY_MAX)) return;
    pRec->nCategories = s32(uCategories);
    if (uCategories != 0) {
        pRec->pCategoryVolume = new f32[uCategories];
        for (u32 i = 0; i < uCategories; ++i) pRec->pCategoryVolume[i] = 1.0f;
    }
    // A file of exactly 16 bytes gives a body of 0: no copy is made and the engine is initialised
    // with a null pointer and size 0.
    const s32 iBody = iSize - SOUND_SETTINGS_HEADER;
    if (iBody > 0) {
        pRec->pSettings = new u8[size_t(iBody)];
        std::memcpy(pRec->pSettings, static_cast<const u8*>(pSettings) + SOUND_SETTINGS_HEADER, size_t(iBody));
    }
    if (pRec->pEngine == nullptr) return;
    const plat::AudioEngineParams params = {pRec->pSettings, u32(iBody), kLookAheadMs, 0};
    if (pRec->pEngine->Initialize(&params) != plat::AUDIO_OK) return;
    plat::AudioMixFormat mix = {};
    if (pRec->pEngine->GetFinalMixFormat(&mix) == plat::AUDIO_OK) pRec->nOutputChannels = s32(mix.uChannels);
}

}  // namespace

SoundState& Sound() { return g_sound; }

void* SoundMemAlloc(s32 iSize)
{
    BlockAllocatorBase* pHeap = g_sound.pHeap;
    if (pHeap == nullptr || iSize <= 0 || iSize > 0x7FFFFFF0) return nullptr;
    // Rounds up to the next multiple of 16: 20 becomes 32, and 32 stays 32. The upper limit tested
    // above keeps the addition of 15 within s32.
    const s32 iRounded = (iSize + 15) & ~15;
    void* pBlock = pHeap->Alloc(iRounded, "CSoundMemory");
    if (pBlock != nullptr) std::memset(pBlock, 0, size_t(iRounded));
    return pBlock;
}

void SoundMemFree(void* pBlock)
{
    // Without a heap the block is not given back, so the heap must stay set until everything
    // carved from it is released.
    if (pBlock != nullptr && g_sound.pHeap != nullptr) g_sound.pHeap->Free(pBlock);
}

void SetSoundHeap(BlockAllocatorBase* pHeap) { g_sound.pHeap = pHeap; }
void ClearSoundHeap() { g_sound.pHeap = nullptr; }

void SetSoundFrameRateSource(f32 (*pfnFrameRate)()) { g_sound.pfnFrameRate = pfnFrameRate; }

void SoundInit(const SoundConfig* pConfig)
{
    // A second start-up must not strand what the first one built.
    SoundRelease();
    // Comes after the release, which still needs the old heap to take its blocks back.
    ClearSoundHeap();
    g_sound.config = pConfig != nullptr ? *pConfig : SoundConfig();
    g_sound.x3d = X3DHandle{};
    SetSeMaxDistance(SOUND_MAX_DISTANCE);
}

void SoundStart(BlockAllocatorBase* pHeap, const void* pSettings, s32 iSize)
{
    // The old pools go back to the heap they came from before SetSoundHeap replaces it.
    SoundRelease();
    SoundState& st = g_sound;
    SetSoundHeap(pHeap);

    st.pEngine = static_cast<SoundEngine*>(SoundMemAlloc(sizeof(SoundEngine)));
    if (st.pEngine != nullptr) {
        // A failed creation still keeps the record, with a null engine that later calls test for.
        // The category volumes and the settings copy are built either way.
        if (plat::CreateAudioEngine(0, &st.pEngine->pEngine) != plat::AUDIO_OK) st.pEngine->pEngine = nullptr;
        InitEngineSettings(st.pEngine, pSettings, iSize);
    }

    const SoundConfig& config = st.config;
    st.pSoundBanks = PoolCreate<SoundBankRec>(config.nBanks, &st.nSoundBanks);
    // An empty record carries -1 in its number fields, the same state SoundRelease puts back.
    for (s32 i = 0; i < st.nSoundBanks; ++i) st.pSoundBanks[i] = SoundBankRec{nullptr, nullptr, -1, -1};
    st.pWaveBanks = PoolCreate<WaveBankRec>(config.nBanks, &st.nWaveBanks);
    for (s32 i = 0; i < st.nWaveBanks; ++i) st.pWaveBanks[i] = WaveBankRec{nullptr, nullptr, 0, nullptr, -1};
    st.pVoices = PoolCreate<SoundVoice>(config.nVoices, &st.nVoices);
    for (s32 i = 0; i < st.nVoices; ++i) {
        InitVoice3D(st.pVoices[i]);
        // Gives the voice its free state with volume and scale at 1.0. The groups do not exist
        // yet, so the sweep of the lists inside finds nothing.
        ResetVoice(st.pVoices[i]);
    }

    // A failed allocation leaves the pointer null. The loops here, in SoundUpdate and in the voice
    // code test for that and go on without the groups.
    st.pLimitGroups = new (std::nothrow) VoiceList[SOUND_LIMIT_GROUPS];
    for (s32 g = 0; st.pLimitGroups != nullptr && g < SOUND_LIMIT_GROUPS; ++g) {
        st.pLimitGroups[g].Init(kLimitCapacity[g]);
    }
    st.pExclusiveGroup = new (std::nothrow) VoiceList;
    if (st.pExclusiveGroup != nullptr) st.pExclusiveGroup->Init(kExclusiveCapacity);
    st.pDuckGroups = new (std::nothrow) DuckGroup[SOUND_DUCK_GROUPS];
    for (s32 g = 0; st.pDuckGroups != nullptr && g < SOUND_DUCK_GROUPS; ++g) {
        st.pDuckGroups[g].Init(kDuck[g].fAttackMs, kDuck[g].fReleaseMs, kDuck[g].fLevel);
    }

    if (config.nListeners > 0) {
        SoundInit3D();
        st.pListeners = new (std::nothrow) SoundListener[size_t(config.nListeners)];
        if (st.pListeners != nullptr) {
            // Set only once the array exists, so a failed allocation leaves a count of 0.
            st.nListeners = config.nListeners;
            for (s32 i = 0; i < st.nListeners; ++i) ResetListener(st.pListeners[i]);
        }
    }
}

void SoundRelease()
{
    SoundState& st = g_sound;
    // Teardown runs against the order of use: groups, then cues, then the banks they were made
    // from, and the engine last. With the groups already null, ResetVoice has no lists to sweep.
    delete[] st.pDuckGroups;
    st.pDuckGroups = nullptr;
    delete st.pExclusiveGroup;
    st.pExclusiveGroup = nullptr;
    delete[] st.pLimitGroups;
    st.pLimitGroups = nullptr;
    delete[] st.pListeners;
    st.pListeners = nullptr;
    st.nListeners = 0;
    st.x3d = X3DHandle{};

    for (s32 i = 0; i < st.nVoices; ++i) {
        SoundVoice& v = st.pVoices[i];
        if (v.pCue != nullptr) v.pCue->Destroy();
        ResetVoice(v);
    }
    PoolFree(st.pVoices, &st.nVoices);

    for (s32 i = 0; i < st.nWaveBanks; ++i) {
        WaveBankRec& rec = st.pWaveBanks[i];
        // The bank goes before the data and the file it was built on.
        if (rec.pBank != nullptr) rec.pBank->Destroy();
        delete[] rec.pData;
        delete rec.hFile;
        rec = WaveBankRec{nullptr, nullptr, 0, nullptr, -1};
    }
    PoolFree(st.pWaveBanks, &st.nWaveBanks);
    for (s32 i = 0; i < st.nSoundBanks; ++i) {
        SoundBankRec& rec = st.pSoundBanks[i];
        if (rec.pBank != nullptr) rec.pBank->Destroy();
        delete[] rec.pData;
        rec = SoundBankRec{nullptr, nullptr, -1, -1};
    }
    PoolFree(st.pSoundBanks, &st.nSoundBanks);

    ReleaseEngineRecord(st);
}

void SoundTerm() { SoundRelease(); }

void SoundUpdate()
{
    SoundState& st = g_sound;
    if (st.pVoices == nullptr) return;
    for (s32 i = 0; i < st.nVoices; ++i) {
        SoundVoice& v = st.pVoices[i];
        // The state is read first. A cue found stopped has its callback told inside RefreshVoice,
        // then is destroyed, and the voice is free again within the same frame.
        RefreshVoice(v);
        if (v.pCue != nullptr && v.nState == SOUND_VOICE_STOPPED) {
            v.pCue->Destroy();
            ResetVoice(v);
        }
        if (st.x3d.bReady) SoundApply3D(i);
    }
    // Pruning reads nState, so it has to follow the refresh of all voices.
    if (st.pExclusiveGroup != nullptr) st.pExclusiveGroup->Prune();
    for (s32 g = 0; st.pLimitGroups != nullptr && g < SOUND_LIMIT_GROUPS; ++g) st.pLimitGroups[g].Prune();

    const f32 fRate = st.pfnFrameRate != nullptr ? st.pfnFrameRate() : GetFrameRateF();
    // A rate of 60 gives steps of about 0.0167 s.
    const f32 fDt = fRate > 0.0f ? 1.0f / fRate : kDefaultFrameTime;
    StepDucking(fDt);

    // Runs last, so the engine works with this frame's volumes and positions.
    if (st.pEngine != nullptr && st.pEngine->pEngine != nullptr) st.pEngine->pEngine->DoWork();
}

s32 SetCategoryVolume(s32 iCategory, f32 fVolume)
{
    SoundEngine* pRec = g_sound.pEngine;
    // Without a platform engine the volume is not remembered either.
    if (pRec == nullptr || pRec->pEngine == nullptr) return 0;
    if (iCategory >= 0 && iCategory < pRec->nCategories) pRec->pCategoryVolume[iCategory] = fVolume;
    // A plain cast would wrap 65536 to 0 and change the wrong category, so anything outside the
    // u16 range becomes the invalid index.
    const u16 uCategory = iCategory >= 0 && iCategory < 0xFFFF ? u16(iCategory) : plat::AUDIO_INVALID_INDEX;
    return s32(pRec->pEngine->SetVolume(uCategory, fVolume));
}

// The configured number, not the size of the pool: it reads 32 by default even before SoundStart.
s32 GetVoiceCount() { return g_sound.config.nVoices; }

const SoundEngine* SoundGetEngine() { return g_sound.pEngine; }

plat::AudioEngine* SoundGetPlatformEngine() { return g_sound.pEngine != nullptr ? g_sound.pEngine->pEngine : nullptr; }
