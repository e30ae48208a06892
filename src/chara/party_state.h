// The party module's words, shared by party.cpp and party_frame.cpp only.
#pragma once

#include "base/types.h"
#include "chara/party.h"
#include "system/cmemory.h"
#include "chara/chara_world.h"


struct PartyChatter {
    s32 nComboHits = 0;
    f32 fHpRatio = 0.0f;
    u8 bBigEntry = 0;
    u8 bBigDefeat = 0;
    u8 bEnemyEvent = 0;
    u8 bSkillLine = 0;
};

struct PartyModule {
    CPartySlot* pLeader = nullptr;
    CPartySlot* pPartner = nullptr;
    CCharacter* pLeaderChara = nullptr;
    CCharacter* pPartnerChara = nullptr;
    s32 nRetryBrainMode = 0;
    s32 nLeaderIndex = 0;
    u32 auKey[PARTY_KEYS_MAX] = {};
    s32 aiKeyPlayable[PARTY_KEYS_MAX] = {};
    s32 nKeys = 0;
    s32 nMembers = 0;
    f32 fGauge = 0.0f;
    f32 fExp = 0.0f;
    s16 nDefeats = 0;
    PartyChatter cur;
    PartyChatter prev;
    u8 bChatterHold = 0;
    s16 nCooldown = 0;
    u8 bNoBonus = 0;
    u16 nGiveUpWait = 0;
    u8 bStageChanged = 0;  // a member's costume stage moved (or tried to) this stage
    // The partner stands beside the leader at the continue point until the
    // party is placed again: it is animated, calculated and put on the cast
    // list (drawn) with the leader.
    u8 bPartnerAtContinue = 0;
    CCharaWorldCamera* pCameraMgr = nullptr;
    CCharaWorldField* pField = nullptr;
    // Last frame's values of the counters the achievements watch.
    s32 nPrevCounter = 0;
    s32 nPrevComboHits = 0;
    f32 fPrevComboDamage = 0.0f;
};

PartyModule& Party();
// The working block's arena handle.
MemAllocInfo& PartyWorkHandle();
