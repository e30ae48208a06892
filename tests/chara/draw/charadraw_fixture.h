// Character drawing test bed: real characters over the model-instance test
// bed (headless device, techniques, arenas), the two global cast lists, a
// pool and a resource set whose packs are written in the test, and
// stand-ins for what lies outside the character layer: the effect bank (a
// recorder that hands out handles and remembers the effect id of each), the
// party and field link, and the camera link that names the camera player.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actor/ccastctrl.h"
#include "system/cat/cat_fixture.h"
#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_facial.h"
#include "chara/chara_links.h"
#include "effect/cbm3ctrl.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"
#include "sound/chara_act_voice.h"
#include "sound/se_slots.h"
#include "system/cgamemem.h"
#include "system/random_gen.h"
#include "tools/ccatwriter.h"
#include "tools/chara_data_writer.h"

namespace charadraw {

// A character with its inner tables reachable.
class DrawChara : public CCharacter {
public:
    explicit DrawChara(s32 nKind = CAST_KIND_PARTY)
    {
        Reset();
        SetKind(nKind);
        SetShape(SHAPE_CAPSULE);
        InitStats();
    }
    ~DrawChara() override { Release(); }

    CharaCore& C() { return m_core; }
    CharaStats& S() { return m_stats; }
    CharaCurMotion& Motion() { return m_curMotion; }
    CharaDemoParam& Demo() { return m_demo; }
    CharaWeaponTable& WeaponTable() { return m_weaponTable; }
    void SetOwnStep(f32 f) { m_fOwnStep = f; }
    // The own action table, bound, with its colour records.
    CActionTable& OwnTable()
    {
        m_pOwnActionTable = &m_ownActionTable;
        return m_ownActionTable;
    }
    void SetVoicePlayer(CCharaActVoice* p) { m_pVoicePlayer = p; }
    void SetComboCursor(CharaComboCursor* p) { m_pComboCursor = p; }
    void SetHitAttacker(CCast* p) { m_hit.pHitAttacker = p; }
    FacialController* GetFacialCtrl() override { return pFacial; }

    FacialController* pFacial = nullptr;
};

// Hands out handles 0, 1, 2, ... and records every call.
class RecordingBank : public CCharaEffectBank {
public:
    s32 Play(const EffectParam& p) override
    {
        plays.push_back(p);
        const s32 h = nextHandle++;
        ids[h] = static_cast<s32>(p.uEffectId);
        return h;
    }
    void Stop(s32 h, bool bForce) override { stops.push_back({h, bForce}); }
    void Kill(s32 h, bool bForce) override { kills.push_back({h, bForce}); }
    s32 GetEffectId(s32 h) override { return ids.count(h) != 0 ? ids[h] : -1; }
    void Show(s32 h) override { shown.push_back(h); }
    void Hide(s32 h) override { hidden.push_back(h); }

    std::vector<EffectParam> plays;
    std::vector<std::pair<s32, bool>> stops;
    std::vector<std::pair<s32, bool>> kills;
    std::vector<s32> shown;
    std::vector<s32> hidden;
    std::map<s32, s32> ids;
    s32 nextHandle = 0;
};

// The party leader, the gauge hold and a field of parts.
class StageLinks : public CCharaStageLinks {
public:
    CCharacter* GetLeaderCharacter() override { return pLeader; }
    void SetPartyGaugeHold() override { ++nGaugeHolds; }
    s32 GetFieldPartCount(CCharaWorldField*) override { return static_cast<s32>(parts.size()); }
    CCast* GetFieldPart(CCharaWorldField*, s32 i) override
    {
        return i >= 0 && i < static_cast<s32>(parts.size()) ? parts[static_cast<size_t>(i)] : nullptr;
    }
    void StartFieldFocus(CCharaWorldField*, CCharacter* p) override { pFocus = p; }
    void StopFieldFocus(CCharaWorldField*) override { pFocus = nullptr; }

    CCharacter* pLeader = nullptr;
    s32 nGaugeHolds = 0;
    std::vector<CCast*> parts;
    CCharacter* pFocus = nullptr;
};

class CameraLinks : public CCharaCameraLinks {
public:
    bool IsPlayerCast(CCharaWorldCamera*, const CCast* p) override { return p != nullptr && p == pPlayer; }
    const CCast* pPlayer = nullptr;
};

inline KmdNodeDesc Node(const char* pszName, f32 x, f32 y, f32 z, s32 iParent = 0)
{
    return KmdNodeDesc{CalcNameHash(pszName), {x, y, z}, iParent};
}

class CharaDrawTest : public ModelInstTest {
protected:
    void SetUp() override
    {
        ModelInstTest::SetUp();
        GetGameMem()->Init();
        GetGameMem()->CreatePool("CHARA_DRAW_TEST");
        GetGameMem()->AllocDataArea("CHARA_DRAW_TEST", 0x40000, 16);
        GetGameMem()->AllocModelArea("CHARA_DRAW_TEST", 0x40000, 16);
        m_pPool = GetGameMem()->GetPool("CHARA_DRAW_TEST");
        ASSERT_TRUE(m_set.MakeBuff(4));
        GetCastCtrl(0)->InitWithAttackList(128, 256);
        GetCastCtrl(1)->Init(128);
        ResetSeSystem();
        SetCharaCameraLinks(&m_camera);
        SetCharaStageLinks(&m_stage);
        SetCharaEffectBank(&m_bank);
        GetRandomGen().SetState(12345);
    }
    void TearDown() override
    {
        m_charas.clear();
        SetCharaEffectBank(nullptr);
        SetCharaStageLinks(nullptr);
        SetCharaCameraLinks(nullptr);
        ResetSeSystem();
        GetCastCtrl(0)->Release();
        GetCastCtrl(1)->Release();
        m_set.Release();
        GetGameMem()->Release();
        ModelInstTest::TearDown();
    }

    DrawChara* NewChara(s32 nKind = CAST_KIND_PARTY)
    {
        m_charas.push_back(std::make_unique<DrawChara>(nKind));
        return m_charas.back().get();
    }

    // A pack record of the set holding the files (section, name, bytes).
    struct PackFile {
        u32 uSection;
        std::string name;
        std::vector<u8> bytes;
    };
    void LoadPack(const char* pszPack, const std::vector<PackFile>& files)
    {
        CCatWriter w;
        for (const PackFile& f : files) {
            w.File(f.uSection, f.name, f.bytes);
        }
        w.NameTable();
        m_images.push_back(std::make_unique<std::vector<u8>>(w.Build()));
        const std::string path = std::string("data/") + pszPack + ".cat";
        ASSERT_EQ(LoadImage(m_set.GetAssetInfo(pszPack), m_pPool, *m_images.back(), path.c_str()), 0);
    }
    static PackFile Model(const char* pszName) { return {CAT_SECTION_MODEL, pszName, std::vector<u8>(16, 0)}; }
    static PackFile Data(const char* pszName, std::vector<u8> bytes)
    {
        return {CAT_SECTION_DATA, pszName, std::move(bytes)};
    }

    // Rows 0..4 with one body model (row 2) whose nodes are given.
    CModelInst* AttachBody(DrawChara* p, const std::vector<KmdNodeDesc>& nodes)
    {
        KmdDesc d = SkinnedModel();
        d.nodes = nodes;
        d.palettes[0].aiNode[1] = 0;
        const s32 counts[CHARA_ROW_COUNT] = {0, 0, 1};
        p->CreateModelRows(CHARA_ROW_COUNT, nullptr, 0, counts);
        CModelSetup setup;
        setup.nRow = CHARA_ROW_BODY;
        setup.pModel = Build(d);
        p->SetModel(setup);
        p->SetFlag(CAST_FLAG_ACTIVE);
        p->SetFlag(CAST_FLAG_TRS_MATRIX);
        p->CalcWorldMatrix();
        p->CCast::CalcNodes();
        return p->GetModelInst(CHARA_ROW_BODY, -1);
    }

    CCatAsset m_set;
    GameMemPool* m_pPool = nullptr;
    RecordingBank m_bank;
    StageLinks m_stage;
    CameraLinks m_camera;
    // The handles the characters hold; the links above ignore them.
    CCharaWorldCamera m_worldCamera;
    CCharaWorldField m_worldField;
    std::vector<std::unique_ptr<DrawChara>> m_charas;
};

}  // namespace charadraw
