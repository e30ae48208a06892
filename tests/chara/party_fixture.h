// Party test bed: the start-up keys, a flag table with the experience lock
// off and the combo record, a level table for characters 3 and 8, the
// headless game platform for achievements, a recording stand-in for the
// stage link, and the four story playables in the party slots without
// packs (hit points and gauges set by hand).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "chara/cbrainpad.h"
#include "chara/cstoryplayable.h"
#include "chara/party.h"
#include "chara/party_links.h"
#include "chara/party_state.h"
#include "data/chara_keys.h"
#include "data/config_data.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/game_state.h"
#include "platform/headless/game_platform_headless.h"
#include "sound/chara_act_voice.h"
#include "system/achievement.h"
#include "system/cmemory.h"
#include "tools/equip_param_writer.h"
#include "tools/flag_table_writer.h"

void InitStartupTables();
bool AreStartupTablesReady();

namespace partytest {

constexpr s32 kCharaA = 3;  // member 0
constexpr s32 kCharaB = 8;  // member 1 (a pair character)

class RecordingStage : public CPartyStageLinks {
public:
    CCharaWorldCamera* WorldCamera() override { return pWorldCamera; }
    CCharaWorldField* WorldField() override { return pWorldField; }
    bool GetCameraView(CCharaWorldCamera*, s32* piMode, Vector4* pEye, Vector4* pTarget) override
    {
        if (!bCamera) {
            return false;
        }
        *piMode = nMode;
        *pEye = eye;
        *pTarget = target;
        return true;
    }
    void SetCameraPlayer(CCharaWorldCamera* pMgr, CCharacter* p) override
    {
        players.push_back(p);
        playerCameras.push_back(pMgr);
    }
    void ShowPartnerMessage() override { ++nPartnerMessages; }
    void SetPartyStatus(s32 i, const PartyStatusValues& v) override
    {
        if (i == 0 || i == 1) {
            status[i] = v;
        }
    }
    void SetPartyCounter(s32 n) override { nCounter = n; }
    bool HasBackCamera(CCharaWorldCamera*) override { return bCamera; }
    void RequestRecentre(CCharaWorldCamera*) override { ++nRecentres; }
    void AddItemAmount(s32 iItem, s32 nAmount) override { items.push_back({iItem, nAmount}); }

    // The stage's worlds the link hands out; none unless a test sets them.
    CCharaWorldCamera* pWorldCamera = nullptr;
    CCharaWorldField* pWorldField = nullptr;
    bool bCamera = false;
    s32 nMode = 0;
    Vector4 eye;
    Vector4 target;
    std::vector<CCharacter*> players;
    std::vector<CCharaWorldCamera*> playerCameras;  // the manager of each SetCameraPlayer
    s32 nPartnerMessages = 0;
    PartyStatusValues status[2];
    s32 nCounter = -1;
    s32 nRecentres = 0;
    std::vector<std::pair<s32, s32>> items;  // {item, amount} added
};

// Level rows 1..98: the next level needs 100 x level.
inline CharaParamDesc LevelTable(s32 iChara)
{
    CharaParamDesc d;
    d.key.uCharaKey = GetCharaKey(iChara);
    for (s32 l = 1; l <= MAX_LEVEL; ++l) {
        LevelRow r{};
        r.iExpToNext = l < MAX_LEVEL ? 100 * l : 0;
        r.iLevel = static_cast<s16>(l);
        for (s16& s : r.aiBaseStat) {
            s = 100;
        }
        d.rows.push_back(r);
    }
    return d;
}

class PartyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AreStartupTablesReady()) {
            InitStartupTables();
        }
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = WriteFlagTable({{FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "SET_ACCE009"},
                                  {FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "MaxComboCnt"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        SetFlag("SET_ACCE009", -1);
        m_params = WriteCharaParam({LevelTable(kCharaA), LevelTable(kCharaA + 10), LevelTable(kCharaB),
                                    LevelTable(kCharaB + 10)});
        ASSERT_TRUE(LoadCharaParamTable(m_params.data(), m_params.size()));
        plat::SetGamePlatform(&m_platform);
        ASSERT_TRUE(InitGamePlatform());
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        ASSERT_TRUE(IsAchievementTableReady());
        SetGameMode(GAME_MODE_STORY);
        SetCurQuest(-1);
        SetPartyStageLinks(&m_stage);
        ASSERT_TRUE(InitMemoryArena());  // the party's working block
        InitParty();
    }
    void TearDown() override
    {
        ReleaseParty();
        SetPartyStageLinks(nullptr);
        SetPadBrainMode(0);
        SetActVoiceFlag(false);
        SetGameMode(GAME_MODE_STORY);
        ClearEquipTables();
        ReleaseFlagTable();
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
    }

    // Members 0 and (with two) 1 with both forms, form 0 on the field,
    // 1000 hit points each, as BuildParty leaves them without packs.
    void MakeParty(s32 nMembers)
    {
        PartyModule& m = Party();
        const s32 aChara[2] = {kCharaA, kCharaB};
        for (s32 i = 0; i < nMembers; ++i) {
            CPartySlot* s = GetPartyMemberSlot(i);
            for (s32 f = 0; f < 2; ++f) {
                CStoryPlayable* p = GetStoryPlayable(i * 2 + f);
                p->SetCharaName(GetCharaKey(aChara[i] + 10 * f));
                p->SetLevel(1);
                p->SetMaxHpRaw(1000.0f);
                p->SetHp(1000.0f);
                p->SetCharaFlag(11);
                p->SetGauge(0.0f);
                p->SetAbility(10, 0);
                p->SetExpBytes(false, false);
                s->m_apForm[f] = p;
            }
            s->m_pCurrent = s->m_apForm[0];
            s->m_nForm = 0;
            s->m_pBrain = GetPadBrain();
        }
        if (nMembers == 2) {
            GetPartyMemberSlot(0)->m_pPartner = GetPartyMemberSlot(1);
            GetPartyMemberSlot(1)->m_pPartner = GetPartyMemberSlot(0);
        }
        m.nMembers = nMembers;
        m.pLeader = GetPartyMemberSlot(0);
        m.pPartner = nMembers == 2 ? GetPartyMemberSlot(1) : nullptr;
        GetStoryPlayable(0)->SetBrain(GetPadBrain());
    }

    static bool Unlocked(s32 n) { return GetAchievementTable().IsUnlocked(n); }

    std::vector<u8> m_flags;
    std::vector<u8> m_params;
    plat::HeadlessGamePlatform m_platform;
    RecordingStage m_stage;
};

}  // namespace partytest
