// Set-up of the in-stage display tests: the UI test bed, the display
// module reset, a party of one or two, the "ACTION_UI" pack written by the
// tools and bound by hand (the loader is not running), and neighbours that
// answer what a test sets.
#pragma once

#include <bit>

#include <cstring>

#include "data/chara_keys.h"
#include "graphics/draw_host.h"
#include "graphics/prim_drawer.h"
#include "graphics/sprite_draw.h"
#include "data/config_data.h"
#include "data/game_state.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_damage.h"
#include "stage/actui_gauge.h"
#include "stage/actui_links.h"
#include "stage/actui_minimap.h"
#include "stage/actui_pieces.h"
#include "stage/actui_skill.h"
#include "system/ccatasset.h"
#include "system/startup_keys.h"
#include "tools/action_ui_writer.h"
#include "ui/ui_fixture.h"

// Answers come straight from the public fields, so a test changes one between two calls and the
// next query sees it. A field keeps its value until the test writes it again; bPauseDecided, for
// one, is not cleared by being read.
struct FakeActUiPeers : ActUiCtrl::CActUiPeers {
    bool HasPartner() override { return bPartner; }
    bool IsPartnerVoiceBusy() override { return bVoiceBusy; }
    // Writes three costs, so paiCosts must have room for three, and reports an untransformed
    // leader.
    bool GetLeaderSkills(bool* pbTransformed, s32* paiCosts) override
    {
        *pbTransformed = false;
        for (s32 i = 0; i < 3; ++i) {
            paiCosts[i] = aiCosts[i];
        }
        return true;
    }
    bool IsPauseDecided() override { return bPauseDecided; }
    s32 GetTowerRunFloor() override { return iTowerRunFloor; }
    bool bPartner = true;
    bool bVoiceBusy = false;
    bool bPauseDecided = false;
    s32 aiCosts[3] = {};
    s32 iTowerRunFloor = 1;
};

// The device's shared 2-D draw buffers (index buffers and one ring) handed
// to the drawers, as the device code provides them in the program.
struct ActUiDrawBuffers {
    // Room for 32768 16-bit indices. The sequential buffer counts 0 to 32767, and the quad buffer
    // holds 65536 / 12 = 5461 whole quads whose highest index is 4 * 5460 + 3 = 21843, so both
    // stay within u16.
    static constexpr u32 kIndexBytes = 65536;
    static constexpr u32 kRingBytes = 2097152;

    // Stops at the first buffer that cannot be created and returns false before any host is set.
    // Buffers already made stay in the static members, where Release finds them.
    static bool Make(plat::Device* pDevice)
    {
        using namespace plat;
        if (pDevice->CreateIndexBuffer(kIndexBytes, USAGE_WRITE_ONLY, FMT_INDEX16, POOL_MANAGED, &s_pSeq) != RESULT_OK ||
            pDevice->CreateIndexBuffer(kIndexBytes, USAGE_WRITE_ONLY, FMT_INDEX16, POOL_MANAGED, &s_pQuads) != RESULT_OK ||
            pDevice->CreateVertexBuffer(kRingBytes, USAGE_DYNAMIC | USAGE_WRITE_ONLY, 0, POOL_DEFAULT, &s_pRing) !=
                RESULT_OK) {
            return false;
        }
        u16* p = nullptr;
        s_pSeq->Lock(0, 0, reinterpret_cast<void**>(&p), 0);
        for (u32 i = 0; i < kIndexBytes / 2; ++i) p[i] = u16(i);
        s_pSeq->Unlock();
        s_pQuads->Lock(0, 0, reinterpret_cast<void**>(&p), 0);
        for (u32 q = 0; q < kIndexBytes / 12; ++q) {
            const u16 v = u16(4 * q);
            // Two triangles sharing the edge between the second and third corner: quad 1 has v = 4
            // and gives 4, 5, 6 and 6, 5, 7. Vertices must therefore be written in zigzag order,
            // not round the outline.
            const u16 a[6] = {v, u16(v + 1), u16(v + 2), u16(v + 2), u16(v + 1), u16(v + 3)};
            std::memcpy(p + 6 * q, a, sizeof(a));
        }
        s_pQuads->Unlock();
        // The offset is static and outlives a test, so it goes back to the start along with the
        // new ring.
        s_uOffset = 0;
        DeviceDrawHost host;
        // The callbacks capture nothing: buffers and offset are static members, which is what lets
        // plain functions reach them.
        host.pfnGetSequentialIndices = [] { return s_pSeq; };
        host.pfnGetQuadIndices = [] { return s_pQuads; };
        host.pfnGetRingBuffer = [] { return s_pRing; };
        host.pfnGetRingOffset = [] { return s_uOffset; };
        host.pfnSetRingOffset = [](u32 uOffset) { s_uOffset = uOffset; };
        SetDeviceDrawHost(host);
        InitSpriteTechniques();
        InitPrimTechniques();
        return true;
    }
    static void Release()
    {
        // The empty host goes in first, so the drawers have no way left to reach the buffers
        // released below.
        SetDeviceDrawHost(DeviceDrawHost());
        plat::SafeRelease(s_pRing);
        plat::SafeRelease(s_pSeq);
        plat::SafeRelease(s_pQuads);
    }
    static inline plat::IndexBuffer* s_pSeq = nullptr;
    static inline plat::IndexBuffer* s_pQuads = nullptr;
    static inline plat::VertexBuffer* s_pRing = nullptr;
    static inline u32 s_uOffset = 0;
};

// SetUp does not load the pack. A test calls Start for that, or leaves it out when it needs only
// the module's plain state or the real Load.
class ActUiTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // On failure this leaves SetUp and the test body is skipped, but googletest still runs
        // TearDown.
        ASSERT_TRUE(ActUiDrawBuffers::Make(m_pDevice));
        InitStartupTables();
        ActUiCtrl::ResetModule();
        ActUiCtrl::SetActUiPeers(&m_peers);
        ResetMiniMapMarkers();
        SetGameMode(GAME_MODE_STORY);
        SetCurQuest(-1);
        SetPartyCount(2);
        SetShowMarker(1);
        SetShowMiniMap(1);
        SetShowMessage(1);
        SetShowEnemyInfo(1);
    }
    void TearDown() override
    {
        // Runs after every test, including those that never called Init and those that already
        // called Term, so Term has to accept both.
        ActUiCtrl::Term();
        // The module was given the address of a fixture member, which must be withdrawn before the
        // fixture is destroyed.
        ActUiCtrl::SetActUiPeers(nullptr);
        ActUiCtrl::ResetModule();
        ResetMiniMapMarkers();
        SetPartyCount(0);
        *GetCurrentPadInput() = PadInput();
        // The ring and index buffers are unbound before Release, so the device is not left
        // pointing at them.
        m_pDevice->SetStreamSource(0, nullptr, 0, 0);
        m_pDevice->SetIndices(nullptr);
        ActUiDrawBuffers::Release();
        UiTest::TearDown();
    }

    // Init, the pack with n "ACTION_UI" textures in place of the loader
    // (or the given package), Bind.
    void Start(s32 nPartyMembers = 2, s32 nActionTextures = ACTION_UI_TEXTURES, const std::vector<u8>* pPackage = nullptr)
    {
        SetPartyCount(nPartyMembers);
        ActUiCtrl::Init();
        ActUiCtrl::SetPartyNameKey(0, GetCharaKey(0));
        ActUiCtrl::SetPartyNameKey(1, GetCharaKey(1));
        GetGameMem()->FreePool("UI_TEST_MEM");
        CCatAsset& set = ActUiCtrl::GetPackSet();
        set.Release();
        set.Init();
        // A failed ASSERT in this helper ends only Start; the calling test carries on with
        // whatever was set up so far.
        ASSERT_TRUE(set.MakeBuff(1));
        CatAssetInfo* pPack = set.GetAssetInfo(ActUiCtrl::ACTION_UI_PACK);
        ASSERT_NE(pPack, nullptr);
        // A given package takes precedence, and nActionTextures is then ignored.
        const std::vector<u8> image = pPackage != nullptr ? *pPackage : WriteActionUiPackage(nActionTextures);
        ASSERT_EQ(LoadImage(pPack, m_pPool, image), 0);
        // Bind looks textures up in the pack, so it has to follow the load.
        ActUiCtrl::Bind();
        ActUiCtrl::ResetForStage();
    }

    // A status record with the given values; the key of character 0 or 1.
    static ActUiCtrl::PartyStatus Status(s32 iSlot, s32 iHp, s32 iHpMax, s32 iSp = 0, s32 iSpMax = 10000,
                                         s32 iTrans = 0)
    {
        // Fields not set below stay zero. iSlot only picks the name key; the slot written is
        // chosen by the caller of SetPartyStatus.
        ActUiCtrl::PartyStatus s = {};
        s.iHp = iHp;
        s.iHpMax = iHpMax;
        s.iSp = iSp;
        s.iSpMax = iSpMax;
        s.iTransGauge = iTrans;
        s.iTransGaugeMax = 100;
        s.iHitGaugeMax = 100;
        s.uNameKey = GetCharaKey(iSlot);
        return s;
    }

    // Draws made by one display draw.
    size_t DrawsOfOneFrame()
    {
        // DrawCount is a running total, hence the difference. No Update is made, so two calls in a
        // row draw the same state.
        const size_t uBefore = DrawCount();
        ActUiCtrl::Draw();
        return DrawCount() - uBefore;
    }

    FakeActUiPeers m_peers;
};
