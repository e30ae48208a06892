// Enemy test bed: the playable bed (arenas, pools, cast lists, link and
// effect stand-ins, pack builders) with a recording stand-in for the stage
// above the enemies, a resource finder over test resource sets and a fresh
// enemy manager.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chara/cenemy.h"
#include "chara/cenemyscene.h"
#include "chara/enemy_links.h"
#include "data/chara_resource.h"
#include "chara/playable/playable_fixture.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/chara_level_param_writer.h"

namespace enemytest {

class EnemyStage : public CEnemyStageLinks {
public:
    s32 TestCondition(CCharaWorldEvents*, EventAreaClause* pClause, const Vector4&) override
    {
        return pClause->nKind == 6 ? 1 : (pClause->nKind == nHoldingKind ? 1 : 0);
    }
    s32 TestTimerCondition(CCharaWorldEvents*, EventTimerClause* pClause, const Vector4&) override
    {
        return pClause->nKind >= 0 && bEndHolds ? 1 : 0;
    }
    void CountDefeat(CCharaWorldEvents*, u32 uKey) override { defeats.push_back(uKey); }
    void MarkTarget(CCharaWorldEvents*, u32 uKey) override { marks.push_back(uKey); }
    void SpawnItem(CCharaWorldItems*, s32 nKind, const Vector4&, bool) override { items.push_back(nKind); }
    void ScatterItems(CCharaWorldItems*, const Vector4&, s32 nCount) override { scatters.push_back(nCount); }
    bool IsEnemyInfoShown() override { return bInfo; }
    void AddPartyExperience(f32 fExperience) override { experience.push_back(fExperience); }
    void NoteBossCame() override { ++nBossCame; }
    // Records the range and pays the low bound divided by 100.
    s32 RollDropAmount(u32, s32 nMin, s32 nMax) override
    {
        moneyRanges.push_back({nMin, nMax});
        return nMin / 100;
    }
    bool GetLeaderPosition(Vector4* pOut) override
    {
        if (!bLeader) {
            return false;
        }
        *pOut = leader;
        return true;
    }
    bool GetVsOpponent(u32* puKey, s32* pnDifficulty) override
    {
        if (!bVs) {
            return false;
        }
        *puKey = uVsKey;
        *pnDifficulty = nVsDifficulty;
        return true;
    }

    s32 nHoldingKind = -100;
    bool bEndHolds = false;
    bool bInfo = true;
    bool bLeader = false;
    Vector4 leader;
    bool bVs = false;
    u32 uVsKey = 0;
    s32 nVsDifficulty = 0;
    s32 nBossCame = 0;
    std::vector<u32> defeats;
    std::vector<u32> marks;
    std::vector<s32> items;
    std::vector<s32> scatters;
    std::vector<f32> experience;
    std::vector<std::pair<s32, s32>> moneyRanges;
};

// Resource sets by key for the scenes' lookups (absent keys: missing).
inline std::map<u32, CharaResource*>& Resources()
{
    static std::map<u32, CharaResource*> s_map;
    return s_map;
}

inline CharaResource* FindTestResource(u32 uKey, u32)
{
    auto it = Resources().find(uKey);
    return it != Resources().end() ? it->second : nullptr;
}

class EnemyTest : public playable::PlayableTest {
protected:
    void SetUp() override
    {
        playable::PlayableTest::SetUp();
        SetEnemyStageLinks(&m_enemyStage);
        SetEnemyResourceFinder(&FindTestResource);
        Resources().clear();
        m_mgr = std::make_unique<CEnemyMgr>();
        m_mgr->Init();
    }
    void TearDown() override
    {
        m_mgr->Release();
        if (m_bResBuff) {
            m_packResource.Asset.ReleaseAll();
            m_packResource.Asset.Release();
        }
        m_mgr.reset();
        Resources().clear();
        SetEnemyResourceFinder(nullptr);
        SetEnemyStageLinks(nullptr);
        m_emptyResources.clear();
        playable::PlayableTest::TearDown();
    }
    // A resource set with no packs loaded (bodies load nothing from it).
    CharaResource* EmptyResource(const char* pszKey)
    {
        m_emptyResources.push_back(std::make_unique<CharaResource>());
        CharaResource* p = m_emptyResources.back().get();
        p->uCharaKey = CalcNameHash(pszKey);
        Resources()[p->uCharaKey] = p;
        return p;
    }
    // The packs written by the bed (m_set) as a resource set of the key.
    CharaResource* PackResource(const char* pszKey)
    {
        m_packResource.uCharaKey = CalcNameHash(pszKey);
        Resources()[m_packResource.uCharaKey] = &m_packResource;
        return &m_packResource;
    }
    static CEnemySpawn Request(CharaResource* pRes, bool bPhysics = false)
    {
        CEnemySpawn r;
        r.uKey = pRes != nullptr ? pRes->uCharaKey : 0;
        r.nLevel = 1;
        r.vScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        r.bPhysics = bPhysics ? 1 : 0;
        r.pResource = pRes;
        return r;
    }

    // Loads a pack of files into the resource set's own packs.
    void ResPack(CharaResource* pRes, const char* pszPack, const std::vector<PackFile>& files)
    {
        if (!m_bResBuff) {
            ASSERT_TRUE(pRes->Asset.MakeBuff(4));
            m_bResBuff = true;
        }
        CCatWriter w;
        for (const PackFile& f : files) {
            w.File(f.uSection, f.name, f.bytes);
        }
        w.NameTable();
        m_images.push_back(std::make_unique<std::vector<u8>>(w.Build()));
        const std::string path = std::string("data/res_") + pszPack + ".cat";
        ASSERT_EQ(LoadImage(pRes->Asset.GetAssetInfo(pszPack), m_pPool, *m_images.back(), path.c_str()), 0);
        ASSERT_TRUE(pRes->Asset.CreateObjects(pszPack));
    }
    // A character with a small body: spawned enemies of it are active.
    CharaResource* SmallBodyResource(const char* pszKey)
    {
        CharaResource* p = PackResource(pszKey);
        ResPack(p, "MODEL", {ModelFile("BODY", playable::PartModel({playable::N("root"), playable::N("head")}))});
        return p;
    }
    // A small body and one level row (every level finds it) with the
    // row's three words after the move speed: experience, money low, high.
    CharaResource* RewardResource(const char* pszKey, s32 nHp, u32 uExperience, s16 nMoneyLow, s16 nMoneyHigh)
    {
        CharaLevelRow row = MakeCharaLevelRow(1);
        row.nMaxHp = nHp;
        row.nRadius = 40;
        row.fMoveSpeed = 10.0f;
        row.nAbility = -1;
        row.uMoveWord = uExperience;
        row.nMoveWord1 = nMoneyLow;
        row.nMoveWord2 = nMoneyHigh;
        CharaLevelParamSpec spec;
        spec.rows.push_back(row);
        CharaResource* p = PackResource(pszKey);
        ResPack(p, "MODEL",
                {ModelFile("BODY", playable::PartModel({playable::N("root"), playable::N("head")})),
                 Data("CHARA_PARAM", BuildCharaLevelParamFile(spec))});
        return p;
    }
    EnemyStage m_enemyStage;
    bool m_bResBuff = false;
    std::unique_ptr<CEnemyMgr> m_mgr;
    std::vector<std::unique_ptr<CharaResource>> m_emptyResources;
    CharaResource m_packResource;
};

}  // namespace enemytest
