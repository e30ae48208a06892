// Portraits as the story scene loads and uses them: through the portrait
// host (FaceHostPortrait::Load, the motions, a few frames of updates and
// draws on a headless device), not through the block readers alone.
//   portrait_model  the "MODEL" motion block, with the demo texture block
//                   and motions
//   portrait_pack   the whole "ADV_MP" pack, read as the story character
//                   reads it ("MODEL", "TEX", every "ANIM")
//   portrait_motion one "BMAM" motion on the demo portrait, played with
//                   lip-sync running
//   lipsync_pack    the story scene's "LIPSYNC_MP" pack: indexed by the
//                   scene's lip-sync list, its envelopes looked up by voice
//                   cue and played on the demo portrait as a voice line's
//                   lip-sync
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "base/byte_view.h"
#include "fuzz_cat.h"
#include "fuzz_target.h"
#include "platform/clock.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "portrait/face_host.h"
#include "portrait/face_memory.h"
#include "portrait/lipsync_list.h"
#include "system/ccatasset.h"
#include "system/cat_format.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/fixed_arena.h"
#include "system/micro_clock.h"
#include "system/shared_state.h"
#include "tools/face_portrait_pack_writer.h"
#include "tools/lipsync_writer.h"

namespace {

// The host on a headless device with a stepped clock, started as the
// program starts it and stopped again for every input (the other targets of
// the replay program reset the memory arenas between their runs).
class CFuzzPortraitScope {
public:
    CFuzzPortraitScope()
    {
        plat::SetClock(&m_clock);
        InitMicrosecondClock();
        m_clock.SetMicroseconds(1'000'000);
        if (!InitMemoryArena() || !SetupArenas()) {
            return;
        }
        SetBackBufferSize(1280, 1024);
        plat::PresentParams pp;
        pp.uBackBufferWidth = 1280;
        pp.uBackBufferHeight = 1024;
        if (plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay) != plat::RESULT_OK ||
            m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp,
                                     &m_pDevice) != plat::RESULT_OK) {
            return;
        }
        m_bHost = FaceHostInit() == 1;
        FaceHostStartClock();
        FaceHostTick();
        FaceHostGetContext()->pDevice = m_pDevice;
        FaceHostGetContext()->pDisplay = m_pDisplay;
    }
    ~CFuzzPortraitScope()
    {
        FaceHostRelease();
        FaceSetAllocator(nullptr, nullptr);
        *FaceHostGetContext() = {};
        FaceGetLastError();
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        ReleaseArenas();
        TermMemoryArena();
        SetBackBufferSize(960, 544);
        plat::SetClock(nullptr);
        InitMicrosecondClock();
    }
    CFuzzPortraitScope(const CFuzzPortraitScope&) = delete;
    CFuzzPortraitScope& operator=(const CFuzzPortraitScope&) = delete;

    bool Ready() const { return m_bHost; }
    plat::VirtualClock m_clock;
    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
    bool m_bHost = false;
};

// The demo portrait and a talking envelope, made once.
struct FuzzPortraitDemo {
    FacePortraitPackDesc pack = DemoPortraitPack();
    std::vector<u8> envelope;
    FuzzPortraitDemo()
    {
        LipSyncEnvelopeDesc env;
        env.nSampleRate = 60;
        env.samples = MakeTalkSamples(90, 3);
        envelope = WriteLipSyncEnvelope(env);
    }
};

const FuzzPortraitDemo& FuzzDemo()
{
    static const FuzzPortraitDemo* s_pDemo = new FuzzPortraitDemo();
    return *s_pDemo;
}

// A few story-scene frames: motion, lip-sync (the demo envelope unless one
// is given), automatic animation, drawing.
void PlayFrames(CFuzzPortraitScope& h, FaceHostPortrait& portrait, const u8* pEnvelope = nullptr, u32 uEnvelope = 0)
{
    if (portrait.nMotionCount > 0) {
        portrait.PlayMotion(0, 300, 0);
    }
    if (pEnvelope == nullptr) {
        pEnvelope = FuzzDemo().envelope.data();
        uEnvelope = static_cast<u32>(FuzzDemo().envelope.size());
    }
    portrait.PlayLipSync(pEnvelope, uEnvelope, 100, 300);
    for (s32 nFrame = 0; nFrame < 6; ++nFrame) {
        // Long steps too, so blinks, saccades and sways come round.
        h.m_clock.Advance(nFrame == 3 ? 3'000'000 : 70'000);
        FaceHostTick();
        s32 x = 0, y = 0, w = 400, hgt = 400;
        portrait.Update(&x, &y, &w, &hgt);
        if (nFrame == 2 && portrait.nMotionCount > 1) {
            portrait.PlayMotion(1, 0, 1);
        }
        if (nFrame == 4) {
            portrait.HoldLipSync();
            portrait.ResumeLipSync();
        }
        if (h.m_pDevice->BeginScene() == plat::RESULT_OK) {
            FaceHostPrepareDraw();
            portrait.Draw(x, y, w, hgt);
            FaceHostFinishDraw();
            h.m_pDevice->EndScene();
        }
    }
    h.m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    portrait.StopLipSync();
}

// Load, then the motions of the given blocks (the portrait keeps its own
// copies); false when the load refused the model.
bool LoadPortrait(FaceHostPortrait* pPortrait, const void* pModel, s32 nModel, const void* pTex, s32 nTex,
                  const std::vector<ByteView>& anims)
{
    pPortrait->Clear();
    if (pPortrait->Load(pModel, nModel, pTex, nTex) <= 0 || pPortrait->pInstance == nullptr) {
        return false;
    }
    pPortrait->AllocMotions(static_cast<s32>(anims.size()));
    for (size_t i = 0; i < anims.size(); ++i) {
        pPortrait->SetMotion(anims[i].Data(), static_cast<s32>(anims[i].Size()), static_cast<s32>(i));
    }
    pPortrait->GetLayerCount();
    pPortrait->SetLipSyncTracks(5, 6, 7);
    return true;
}

// True when the model loaded (and, with bEveryMotion, every motion was read).
bool LoadAndPlay(const void* pModel, s32 nModel, const void* pTex, s32 nTex, const std::vector<ByteView>& anims,
                 bool bEveryMotion = false)
{
    CFuzzPortraitScope scope;
    if (!scope.Ready()) {
        return false;
    }
    auto portrait = std::make_unique<FaceHostPortrait>();
    bool bLoaded = LoadPortrait(portrait.get(), pModel, nModel, pTex, nTex, anims);
    if (bLoaded) {
        for (s32 i = 0; bEveryMotion && i < portrait->nMotionCount; ++i) {
            bLoaded = bLoaded && portrait->ppMotions != nullptr && portrait->ppMotions[i] != nullptr;
        }
        PlayFrames(scope, *portrait);
    }
    portrait->Release();
    return bLoaded;
}

std::vector<ByteView> DemoAnims()
{
    std::vector<ByteView> anims;
    for (const std::vector<u8>& a : FuzzDemo().pack.anims) {
        anims.emplace_back(a.data(), a.size());
    }
    return anims;
}

bool RunPortraitModel(const u8* pData, size_t uSize)
{
    const FuzzBytes model = FuzzCopy(pData, uSize);
    const std::vector<u8>& tex = FuzzDemo().pack.tex;
    return LoadAndPlay(model.data(), static_cast<s32>(model.size()), tex.data(), static_cast<s32>(tex.size()),
                       DemoAnims());
}

std::vector<FuzzBytes> PortraitModelSeeds()
{
    return {DemoPortraitPack().model};
}

bool RunPortraitMotion(const u8* pData, size_t uSize)
{
    const FuzzBytes motion = FuzzCopy(pData, uSize);
    const FacePortraitPackDesc& demo = FuzzDemo().pack;
    return LoadAndPlay(demo.model.data(), static_cast<s32>(demo.model.size()), demo.tex.data(),
                       static_cast<s32>(demo.tex.size()), {ByteView(motion.data(), motion.size())}, true);
}

std::vector<FuzzBytes> PortraitMotionSeeds()
{
    return DemoPortraitPack().anims;
}

// The pack read into a pack record as the story character's load reads it,
// its files found by name ("MODEL", "TEX", every "ANIM"); the pack is
// released after the build, before the frames, as the character does.
bool RunPortraitPack(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    CFuzzPortraitScope scope;
    if (!scope.Ready()) {
        return false;
    }
    constexpr const char* kPool = "fuzz_mp_model";
    CCatAsset set;
    set.Init();
    set.MakeBuff(1);
    GetGameMem()->CreatePool(kPool);
    CatAssetInfo* pPack = set.GetAssetInfo("ADV_MP");
    auto portrait = std::make_unique<FaceHostPortrait>();
    bool bLoaded = false;
    if (FuzzReadCatIntoPack(pPack, GetGameMem()->GetPool(kPool), image)) {
        CatCreateObjects(pPack);
        s32 nModel = 0, nTex = 0;
        const void* pModel = CatFindData(pPack, "MODEL", 0, &nModel);
        const void* pTex = CatFindData(pPack, "TEX", 0, &nTex);
        std::vector<ByteView> anims;
        for (s32 i = 0; i < CatCountData(pPack, "ANIM"); ++i) {
            s32 nSize = 0;
            const void* pAnim = CatFindData(pPack, "ANIM", i, &nSize);
            anims.emplace_back(pAnim, nSize > 0 ? static_cast<size_t>(nSize) : 0);
        }
        bLoaded = LoadPortrait(portrait.get(), pModel, nModel, pTex, nTex, anims);
    }
    set.Release();
    GetGameMem()->FreePool(kPool);
    if (bLoaded) {
        PlayFrames(scope, *portrait);
    }
    portrait->Release();
    return bLoaded;
}

std::vector<FuzzBytes> PortraitPackSeeds()
{
    return {WriteFacePortraitPack(DemoPortraitPack())};
}

// The voice cues of the seeds; the fuzzed names are asked for as well.
constexpr const char* kLipSyncCues[] = {"v001", "ev_002_a", "sys_yes", "v004"};

// The pack read as the story scene reads it (into its pack record, then
// the lip-sync list), each envelope the list finds for a voice cue then
// played on the demo portrait as the scene starts a voice line's lip-sync.
bool RunLipSyncPack(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    CFuzzPortraitScope scope;
    if (!scope.Ready()) {
        return false;
    }
    constexpr const char* kPool = "fuzz_lipsync_mp";
    CCatAsset set;
    set.Init();
    set.MakeBuff(1);
    GetGameMem()->CreatePool(kPool);
    CatAssetInfo* pPack = set.GetAssetInfo("LIPSYNC_MP");
    bool bRead = false;
    auto list = std::make_unique<LipSyncList>();
    auto portrait = std::make_unique<FaceHostPortrait>();
    const FacePortraitPackDesc& demo = FuzzDemo().pack;
    if (FuzzReadCatIntoPack(pPack, GetGameMem()->GetPool(kPool), image)) {
        CatCreateObjects(pPack);
        bRead = list->Load(pPack, true, 0) > 0;
        std::vector<std::string> cues(std::begin(kLipSyncCues), std::end(kLipSyncCues));
        for (s32 i = 0; i < list->GetFileCount() && i < 8; ++i) {
            s32 nSize = 0;
            const char* pszName = nullptr;
            CatGetFile(pPack, i, LIPSYNC_SECTION, &nSize, &pszName);
            if (pszName != nullptr) {
                std::string name(pszName, strnlen(pszName, LIPSYNC_KEY_BYTES));
                cues.push_back(name.size() > 4 ? name.substr(0, name.size() - 4) : name);
            }
        }
        const bool bLoaded = LoadPortrait(portrait.get(), demo.model.data(), static_cast<s32>(demo.model.size()),
                                          demo.tex.data(), static_cast<s32>(demo.tex.size()), DemoAnims());
        s32 nPlayed = 0;
        for (const std::string& cue : cues) {
            u32 uEnv = 0;
            const u8* pEnv = list->Find(cue.c_str(), &uEnv);
            if (pEnv != nullptr && bLoaded && nPlayed++ < 3) {
                Sum(pEnv, uEnv);
                PlayFrames(scope, *portrait, pEnv, uEnv);
            }
        }
    }
    portrait->Release();
    list->Release();
    set.Release();
    GetGameMem()->FreePool(kPool);
    return bRead;
}

std::vector<FuzzBytes> LipSyncPackSeeds()
{
    std::vector<LipSyncFileDesc> files;
    u32 uSeed = 1;
    for (const char* pszCue : kLipSyncCues) {
        LipSyncEnvelopeDesc env;
        env.samples = MakeTalkSamples(40 + 20 * static_cast<s32>(uSeed), uSeed);
        ++uSeed;
        files.push_back({std::string(pszCue) + ".env", WriteLipSyncEnvelope(env)});
    }
    LipSyncEnvelopeDesc slow;
    slow.nSampleRate = 15;
    slow.samples = MakeTalkSamples(12, 9);
    files.push_back({"slow.env", WriteLipSyncEnvelope(slow)});
    return {WriteLipSyncPack(files), WriteLipSyncPack({files[0]})};
}

}  // namespace

ORV_FUZZ_TARGET(lipsync_pack, RunLipSyncPack, LipSyncPackSeeds);
ORV_FUZZ_TARGET(portrait_model, RunPortraitModel, PortraitModelSeeds);
ORV_FUZZ_TARGET(portrait_motion, RunPortraitMotion, PortraitMotionSeeds);
ORV_FUZZ_TARGET(portrait_pack, RunPortraitPack, PortraitPackSeeds);
