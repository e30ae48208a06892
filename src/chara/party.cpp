// The party: slots, set-up, load, build, placement, form changes, swaps
// and the cheat switches.
#include "chara/party.h"

#include <cmath>
#include <cstdlib>

#include "actor/atk_common.h"
#include "chara/cbrainpad.h"
#include "chara/cstoryplayable.h"
#include "chara/party_links.h"
#include "chara/party_state.h"
#include "data/chara_keys.h"
#include "data/chara_resource.h"
#include "data/config_data.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/item_tables.h"
#include "data/quest_table.h"
#include "graphics/ccamera.h"
#include "sound/chara_act_voice.h"
#include "sound/stage_music.h"

namespace {

constexpr s32 kArenaKind = 2;
constexpr s32 kCheatFirst = 1;
constexpr s32 kCheatLast = 5;
constexpr s32 kOutfitFlag = 0;
constexpr s32 kLinkedKeyA = 18;
constexpr s32 kLinkedKeyB = 19;

PartyModule s_party;
MemAllocInfo s_work;
u8* s_pWork = nullptr;
s32 s_nWorkSize = 0;
CPartySlot s_aSlot[PARTY_SLOTS];

void ForEachForm(void (*pfn)(CStoryPlayable*))
{
    for (CPartySlot& s : s_aSlot) {
        for (CStoryPlayable* p : s.m_apForm) {
            if (p != nullptr) {
                pfn(p);
            }
        }
    }
}

// The leader and partner characters follow the slots' current forms.
void SyncRoles()
{
    PartyModule& m = s_party;
    m.pLeaderChara = m.pLeader != nullptr ? m.pLeader->m_pCurrent : nullptr;
    m.pPartnerChara = m.pPartner != nullptr ? m.pPartner->m_pCurrent : nullptr;
}

void SetUpSlot(s32 iMember)
{
    CPartySlot& s = s_aSlot[iMember];
    const PartySlot* pData = GetPartySlot(iMember);
    if (pData == nullptr || s.m_apForm[0] == nullptr) {
        return;
    }
    const CharaRecord& rec = pData->record;
    s.m_apForm[0]->ApplySaveRecord(rec.aForms[0]);
    if (s.m_apForm[1] != nullptr) {
        s.m_apForm[1]->ApplySaveRecord(rec.aForms[1]);
    }
    // The record's two markers: the human form's special and the pair
    // attack; the transformed form always has its special.
    s.m_apForm[0]->SetPartyFlags(s.m_apForm[0]->IsTransformed(), rec.uHumanSpecial != 0, rec.uPairAttack != 0);
    if (s.m_apForm[1] != nullptr) {
        s.m_apForm[1]->SetPartyFlags(s.m_apForm[1]->IsTransformed(), true, rec.uPairAttack != 0);
    }
    s.m_fReviveTimer = 0.0f;
    // Both forms enter the stage at the level of their record: without the
    // next level's need no experience of the fights would count.
    for (CStoryPlayable* p : s.m_apForm) {
        if (p != nullptr) {
            p->Restart();
            p->EnterStage();
        }
    }
    s.m_pVoice = GetPartyActVoice(iMember);
    for (CStoryPlayable* p : s.m_apForm) {
        if (p != nullptr) {
            p->SetActionVoicePlayer(s.m_pVoice);
            p->InitActionVoice();
        }
    }
    if (s.m_pVoice != nullptr && s.m_pCurrent != nullptr) {
        s.m_pVoice->Setup(false, s.m_pCurrent->GetCharaName());
    }
}

// Outfit flags and the form they ask for, then the partner links and the
// leader roles (the build's last steps, also run at a retry).
void ApplyOutfitsAndRoles()
{
    PartyModule& m = s_party;
    for (CPartySlot& s : s_aSlot) {
        for (CStoryPlayable* p : s.m_apForm) {
            if (p != nullptr) {
                p->ClearCharaFlag(kOutfitFlag);
            }
        }
    }
    for (s32 i = 0; i < m.nMembers && i < PARTY_SLOTS; ++i) {
        CPartySlot& s = s_aSlot[i];
        if (GetPartyOutfit(i) == 0 || s.m_pCurrent == nullptr) {
            continue;
        }
        for (CStoryPlayable* p : s.m_apForm) {
            if (p != nullptr) {
                p->SetCharaFlag(kOutfitFlag);
            }
        }
        if (s.m_nForm != 1 && s.m_apForm[1] != nullptr) {
            s.ChangeForm();
        }
    }
    if (m.nMembers >= 2) {
        s_aSlot[0].RefreshPartnerLink();
        s_aSlot[1].RefreshPartnerLink();
    }
    m.nLeaderIndex = 0;
    m.pLeader = &s_aSlot[0];
    m.pPartner = m.nMembers >= 2 ? &s_aSlot[1] : nullptr;
    SyncRoles();
    ForEachForm([](CStoryPlayable* p) { p->SetBrain(nullptr); });
    if (m.pLeaderChara != nullptr) {
        m.pLeaderChara->SetBrain(GetPadBrain());
    }
    ApplyCheatSwitches();
}

}  // namespace

void BuildPhysics(CPlayableCharacter* p)
{
    CPlayPhysics* pPhys = p->GetPhysics();
    pPhys->SetOwner(p);
    pPhys->SetCatAsset(p->GetPack());
    pPhys->Setup();
    pPhys->Build(0);
}

PartyModule& Party() { return s_party; }
MemAllocInfo& PartyWorkHandle() { return s_work; }

CPartySlot* GetPartyMemberSlot(s32 i) { return i >= 0 && i < PARTY_SLOTS ? &s_aSlot[i] : nullptr; }

u8* GetPartyWorkBlock(s32* pnSize)
{
    if (pnSize != nullptr) {
        *pnSize = s_nWorkSize;
    }
    return s_pWork;
}

void SetPartyWorkBlock(u8* pBlock, s32 nSize)
{
    s_pWork = pBlock;
    s_nWorkSize = pBlock != nullptr ? nSize : 0;
}

void ClearPartyWords()
{
    PartyModule& m = s_party;
    m.pLeader = nullptr;
    m.pPartner = nullptr;
    m.pLeaderChara = nullptr;
    m.pPartnerChara = nullptr;
    m.nRetryBrainMode = 0;
    m.nLeaderIndex = 0;
    m.bStageChanged = 0;
}

void MarkPartyStageChanged() { s_party.bStageChanged = 1; }
bool IsPartyStageChanged() { return s_party.bStageChanged != 0; }

// ---- CPartySlot

void CPartySlot::Clear()
{
    m_apForm[0] = m_apForm[1] = nullptr;
    m_pCurrent = nullptr;
    m_pPartner = nullptr;
    m_pBrain = nullptr;
    m_pVoice = nullptr;
    m_nForm = 0;
    m_fReviveTimer = 0.0f;
}

bool CPartySlot::IsDown() const { return m_pCurrent == nullptr || m_pCurrent->IsDown(); }

void CPartySlot::ChangeForm()
{
    CStoryPlayable* pOld = m_pCurrent;
    const s32 nNew = m_nForm == 0 ? 1 : 0;
    if (m_apForm[nNew] == nullptr) {
        return;
    }
    m_nForm = nNew;
    m_pCurrent = m_apForm[nNew];
    TakeOver(pOld);
    if (pOld != nullptr) {
        m_pCurrent->SetGauge(pOld->GetPercentGauge());
    }
    if (m_nForm == 1) {
        m_pCurrent->SetHp(m_pCurrent->GetMaxHp());
    }
    RefreshPartnerLink();
    SetStageMusicChara(m_pCurrent->GetCharaName());
}

void CPartySlot::TakeOver(CStoryPlayable* pOld)
{
    CStoryPlayable* pNew = m_pCurrent;
    if (pNew == nullptr || pOld == nullptr || pNew == pOld) {
        return;
    }
    pNew->SetStand();
    // A resting character's timers stand still: what was left of the hide
    // it was given when it last left the field would keep it from being
    // drawn now that it is back.
    pNew->SetHideTime(0.0f);
    // Only the leading character holds the pad brain: a partner that thinks
    // with it (in its special action) would drive the leader a second time.
    pNew->SetBrain(s_party.pLeader == this ? m_pBrain : nullptr);
    pNew->SetPos(*pOld->GetPosition());
    // Taken over in the air (a fall, a jump), the new character falls on
    // from there, and a fall out of the world brings it back to where the
    // old one last stood: standing on the spot, it would take the air for
    // the ground it last stood on and fall out again after each return.
    pNew->TakeFootingFrom(*pOld);
    pNew->SetRotationAndTarget(*pOld->GetRotation());
    StoryChainStatus chain;
    pOld->GetStatus(&chain);
    pNew->SetStatus(chain);
    pNew->SetActive(true);
    if (m_pVoice != nullptr) {
        m_pVoice->SetChara(pNew->GetCharaName());
    }
    pOld->SetBrain(nullptr);
    pOld->SetStand();
    pOld->SetActive(false);
}

void CPartySlot::RefreshPartnerLink()
{
    CStoryPlayable* pOther = m_pPartner != nullptr ? m_pPartner->m_pCurrent : nullptr;
    if (m_pVoice != nullptr) {
        m_pVoice->SetPartner(pOther != nullptr ? pOther->GetCharaName() : 0);
    }
    for (CStoryPlayable* p : m_apForm) {
        if (p != nullptr) {
            p->SetPartner(pOther);
        }
    }
}

f32 CPartySlot::AddGaugeOverflow(f32 x)
{
    if (m_pCurrent == nullptr || m_pCurrent->IsGaugeLocked()) {
        return x;
    }
    const f32 fRoom = 100.0f - m_pCurrent->GetPercentGauge();
    if (x <= fRoom) {
        m_pCurrent->SetGauge(m_pCurrent->GetPercentGauge() + x);
        return 0.0f;
    }
    m_pCurrent->SetGauge(100.0f);
    return x - fRoom;
}

f32 CPartySlot::GetExpRate() const
{
    if (m_apForm[0] == nullptr) {
        return 0.0f;
    }
    f32 f = m_apForm[0]->GetExpRate();
    if (m_apForm[1] != nullptr) {
        const f32 f1 = m_apForm[1]->GetExpRate();
        f = f1 == 0.0f ? 0.0f : (f1 > f ? f1 : f);
    }
    return f;
}

void CPartySlot::AddExperience(f32 x)
{
    if (x <= 0.0f || IsAcce009Set()) {
        return;
    }
    const f32 fRate = GetExpRate();
    if (fRate == 0.0f) {
        return;
    }
    const s32 n = static_cast<s32>(x * fRate);
    for (CStoryPlayable* p : m_apForm) {
        if (p != nullptr && p->AddExp(n) && p == m_pCurrent && p->IsActive()) {
            PartyStageLink().Get().PlayLevelUpFeedback(p);
        }
    }
}

void CPartySlot::DrawWithCamera(const CCamera* pCamera)
{
    if (pCamera == nullptr || m_pCurrent == nullptr) {
        return;
    }
    Matrix44 view;
    Matrix44 proj;
    pCamera->GetView(&view);
    pCamera->GetProjection(&proj);
    CPlayableCharacter* ap[2] = {m_pCurrent, m_pCurrent->GetPartner()};
    const s32 n = ap[1] != nullptr ? 2 : 1;
    f32 afKey[2] = {};
    for (s32 i = 0; i < n; ++i) {
        const Vector4& p = *ap[i]->GetPosition();
        const Vector4& r = view.row[3];
        afKey[i] = r.x * p.x + r.y * p.y + r.z * p.z + r.w;
    }
    if (n == 2 && afKey[1] > afKey[0]) {
        CPlayableCharacter* t = ap[0];
        ap[0] = ap[1];
        ap[1] = t;
    }
    for (s32 i = 0; i < n; ++i) {
        ap[i]->Draw(view, proj);
    }
    for (s32 i = 0; i < n; ++i) {
        ap[i]->DrawSecondPass(view, proj);
    }
}

// ---- set-up and teardown

void InitParty()
{
    PartyModule& m = s_party;
    m = PartyModule();
    CBrainPad* pBrain = GetPadBrain();
    pBrain->Reset();
    pBrain->SetMode(PAD_BRAIN_CONTROL);
    for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
        CStoryPlayable* p = GetStoryPlayable(i);
        p->ResetStory();
        p->SetPartner(nullptr);
    }
    for (CPartySlot& s : s_aSlot) {
        s.Clear();
    }
    m.pLeader = &s_aSlot[0];
    m.pPartner = &s_aSlot[1];
    if (s_pWork == nullptr) {
        const s32 nSize = GetPlayableWorkSize();
        if (CMemory::MemAlloc(&s_work, nSize, kArenaKind, 16, "PARTY_WORK")) {
            SetPartyWorkBlock(s_work.m_pData, nSize);
        }
    }
}

void LoadParty()
{
    PartyModule& m = s_party;
    m.nKeys = 0;
    const s32 nCount = GetPartyCount() >= 2 ? 2 : 1;
    for (s32 iMember = 0; iMember < nCount; ++iMember) {
        const PartySlot* pData = GetPartySlot(iMember);
        if (pData == nullptr || pData->uHumanKey == 0) {
            break;
        }
        CPartySlot& s = s_aSlot[iMember];
        const u32 auKey[2] = {pData->uHumanKey, pData->uTransformedKey};
        for (s32 f = 0; f < 2; ++f) {
            if (auKey[f] == 0 || m.nKeys >= PARTY_KEYS_MAX) {
                continue;
            }
            CharaRequest r{auKey[f], 0, 0, 0, 0};
            FillCharaRequest(&pData->record.aForms[f], &r);
            RequestCharaResource(&r);
            m.auKey[m.nKeys] = auKey[f];
            m.aiKeyPlayable[m.nKeys] = iMember * 2 + f;
            ++m.nKeys;
            s.m_apForm[f] = GetStoryPlayable(iMember * 2 + f);
        }
        s.m_nForm = 0;
        s.m_pCurrent = s.m_apForm[0];
        m.nMembers = iMember + 1;
    }
}

void BuildParty()
{
    PartyModule& m = s_party;
    // The stage's camera manager and field, kept until the party is released.
    CPartyStageLinks& links = PartyStageLink().Get();
    m.pCameraMgr = links.WorldCamera();
    m.pField = links.WorldField();
    ForEachForm([](CStoryPlayable* p) { p->SetFieldCtrl(s_party.pField); });
    PlayableSetup setup;
    setup.pCameraMgr = m.pCameraMgr;
    setup.bPartyMember = 1;
    m.bNoBonus = 0;
    CBrainPad* pBrain = GetPadBrain();
    pBrain->SetCameraMgr(m.pCameraMgr);
    pBrain->SetMode(PAD_BRAIN_CONTROL);
    m.nRetryBrainMode = PAD_BRAIN_CONTROL;
    u8* pCursor = s_pWork;
    s32 nLeft = s_nWorkSize;
    for (s32 k = 0; k < m.nKeys; ++k) {
        const s32 iPlayable = m.aiKeyPlayable[k];
        CStoryPlayable* p = GetStoryPlayable(iPlayable);
        const u32 uKey = m.auKey[k];
        const bool bLinked = uKey == GetCharaKey(kLinkedKeyA) || uKey == GetCharaKey(kLinkedKeyB);
        p->SetCharaName(uKey);
        p->SetPair(uKey, bLinked ? GetStoryPlayable(iPlayable - 1) : nullptr);
        CharaRequest r{uKey, 0, 0, 0, 0};
        if (const PartySlot* pData = GetPartySlot(iPlayable / 2)) {
            FillCharaRequest(&pData->record.aForms[iPlayable % 2], &r);
        }
        CharaResource* pRes = FindCharaSlot(&r);
        p->SetPack(pRes != nullptr ? &pRes->Asset : nullptr);
        bool bRefused = false;
        const s32 nUsed = p->Load(uKey, &setup, pCursor, nLeft, &bRefused);
        if (bRefused) {
            // The form stays out of the party.
            CPartySlot& s = s_aSlot[iPlayable / 2];
            s.m_apForm[iPlayable % 2] = nullptr;
            if (s.m_pCurrent == p) {
                s.m_pCurrent = s.m_apForm[0];
            }
            continue;
        }
        pCursor += nUsed;
        nLeft -= nUsed;
        p->SetKind(CAST_KIND_PARTY);
        // A slot's second form is the transformed one.
        p->SetPartyFlags(iPlayable % 2 == 1, false, false);
        p->SetCommonAttack(GetCommonAtkData());
        p->InitStatsWith(0);
        p->Restart();
        p->ClearFlag(8);
        p->SetFieldCtrl(m.pField);
        BuildPhysics(p);
    }
    for (CPartySlot& s : s_aSlot) {
        s.m_pBrain = pBrain;
        s.m_pPartner = nullptr;
    }
    SetUpSlot(0);
    if (m.nMembers >= 2) {
        SetUpSlot(1);
        s_aSlot[0].m_pPartner = &s_aSlot[1];
        s_aSlot[1].m_pPartner = &s_aSlot[0];
        const s32 nRank = GetPairRank();
        for (CPartySlot& s : s_aSlot) {
            for (CStoryPlayable* p : s.m_apForm) {
                if (p == nullptr) {
                    continue;
                }
                if (nRank >= 3) {
                    p->SetCharaFlag(6);
                }
                if (nRank >= 5) {
                    p->SetCharaFlag(7);
                }
                if (nRank >= 7) {
                    p->SetCharaFlag(8);
                }
                if (nRank >= 10) {
                    p->SetCharaFlag(9);
                }
            }
        }
    }
    ApplyOutfitsAndRoles();
}

void ReleaseParty()
{
    for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
        GetStoryPlayable(i)->Release();
    }
    GetPadBrain()->Reset();
    for (CPartySlot& s : s_aSlot) {
        s.Clear();
    }
    if (s_work.IsHeld()) {
        CMemory::MemFree(&s_work);
    }
    SetPartyWorkBlock(nullptr, 0);
    s_party = PartyModule();
}

void PlaceParty(const Vector4& pos, const Vector4& rot)
{
    PartyModule& m = s_party;
    m.bPartnerAtContinue = 0;
    CStoryPlayable* pLeader = GetLeaderForm();
    if (pLeader != nullptr) {
        pLeader->SetPos(pos);
        pLeader->SetRotationAndTarget(rot);
    }
    PartyStageLink().Get().SetBackCameraRotation(m.pCameraMgr, rot);
    PartyStageLink().Get().SetCameraPlayer(m.pCameraMgr, pLeader);
    for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
        CStoryPlayable* p = GetStoryPlayable(i);
        // A chain of hits ends with the stage it was struck on: the next
        // floor's chain mission counts only its own hits.
        p->SetStatus(StoryChainStatus{});
        if (p->IsActive()) {
            p->ClearTallies();
        }
    }
}

void ResetPartyForRetry(const Vector4& pos, const Vector4& rot)
{
    PartyModule& m = s_party;
    for (CPartySlot& s : s_aSlot) {
        for (CStoryPlayable* p : s.m_apForm) {
            if (p != nullptr) {
                // A member that fell and left the field comes back whole:
                // full hit points without its defeat would count it down at
                // once (a party down on its first pass ends the retry), and
                // the swap its leaving asked for would hand the lead over.
                p->SetPushable(true);
                p->Revive();
                p->ClearFormRequests();
                p->SetStand();
                // The stage starts again, and so do its totals.
                p->ClearTallies();
            }
        }
        if (s.m_nForm != 0 && s.m_apForm[0] != nullptr) {
            s.ChangeForm();
        }
        s.m_fReviveTimer = 0.0f;
    }
    GetPadBrain()->SetMode(m.nRetryBrainMode);
    ApplyOutfitsAndRoles();
    // The leader is on the field again; every other form waits off it.
    ForEachForm([](CStoryPlayable* p) { p->SetActive(p == GetLeaderForm()); });
    PartyStageLink().Get().SetCameraPlayer(m.pCameraMgr, GetLeaderForm());
    // The once-per-stage flag as the build set it.
    ForEachForm([](CStoryPlayable* p) { p->UpdateTransformFlag(p->GetCharaName()); });
    m.cur = PartyChatter();
    m.prev = PartyChatter();
    m.nCooldown = 0;
    PlaceParty(pos, rot);
}

void PlacePartyAtContinue(const Vector4& pos, const Vector4& rot)
{
    PartyModule& m = s_party;
    CStoryPlayable* apChara[2] = {GetLeaderForm(), GetPartnerPlayable()};
    const f32 c = std::cos(rot.y);
    const f32 s = std::sin(rot.y);
    // The offset (+-100, 0, 0) turned by the point's rotation about y.
    auto offset = [&](f32 dx) { return Vector4(pos.x + dx * c, pos.y, pos.z - dx * s, pos.w); };
    for (s32 i = 0; i < 2; ++i) {
        CStoryPlayable* p = apChara[i];
        if (p == nullptr) {
            continue;
        }
        p->SetPushable(false);
        p->RestartKeepingTallies();
        p->Revive();
        p->SetHp(1.0f);
        p->SetActive(true);
        p->SetAction(0, 2, nullptr, -1, false);
        const f32 dx = i == 0 ? (apChara[1] != nullptr ? 100.0f : 0.0f) : -100.0f;
        p->SetPos(offset(dx));
        p->SetRotationAndTarget(rot);
    }
    m.bPartnerAtContinue = apChara[1] != nullptr ? 1 : 0;
    if (GetGameMode() != GAME_MODE_VS && apChara[0] != nullptr) {
        const s32 iQuest = GetCurQuest();
        const bool bUnseen = IsIrregularQuest(iQuest) && !IsIrregularAdvSeen(iQuest) && !IsQuestCleared(iQuest);
        apChara[0]->PlayActionVoice(bUnseen ? 23 : 25, 25);
    }
}

// ---- changes

s32 GetPartyChangeRequest()
{
    CStoryPlayable* pLeader = GetLeaderForm();
    if (pLeader == nullptr) {
        return -1;
    }
    // A joint attack under way keeps the request waiting until it ends: a
    // change now would stop the attack and leave the partner hidden and
    // held (a transformed leader's gauge can run out during the attack).
    if (pLeader->IsAction(8, -1)) {
        return -1;
    }
    const s32 n = pLeader->GetFormRequest();
    if (n == 0) {
        return pLeader->IsDown() ? -1 : 0;
    }
    if (n == 1) {
        if (!HasPartnerInField() || IsPartnerDown()) {
            PlayRefusalSound();
            pLeader->ClearFormRequests();
            return -1;
        }
        return 1;
    }
    return -1;
}

void TransformLeader()
{
    PartyModule& m = s_party;
    if (m.pLeader == nullptr) {
        return;
    }
    m.pLeader->ChangeForm();
    if (m.pLeader->m_pCurrent != nullptr) {
        m.pLeader->m_pCurrent->ClearFormRequests();
    }
    SyncRoles();
    PartyStageLink().Get().SetCameraPlayer(m.pCameraMgr, m.pLeaderChara);
    if (m.pPartner != nullptr) {
        m.pPartner->RefreshPartnerLink();
    }
}

bool SwapLeader()
{
    PartyModule& m = s_party;
    if (m.pPartner == nullptr || m.pLeader == nullptr || m.nMembers < 2 || m.pPartner->IsDown()) {
        // Refused like a request the party cannot take.
        PlayRefusalSound();
        if (CStoryPlayable* p = GetLeaderForm()) {
            p->ClearFormRequests();
        }
        return false;
    }
    CStoryPlayable* pOld = m.pLeader->m_pCurrent;
    m.pPartner->TakeOver(pOld);
    if (pOld != nullptr) {
        pOld->ClearFormRequests();
        // The old leader keeps its slot's brain only while it leads.
        pOld->SetBrain(nullptr);
    }
    m.nLeaderIndex = (m.nLeaderIndex + 1) % 2;
    CPartySlot* t = m.pLeader;
    m.pLeader = m.pPartner;
    m.pPartner = t;
    SyncRoles();
    PartyStageLink().Get().SetCameraPlayer(m.pCameraMgr, m.pLeaderChara);
    if (m.pLeader->m_pCurrent != nullptr) {
        m.pLeader->m_pCurrent->SetBrain(GetPadBrain());
        m.pLeader->m_pCurrent->ClearFormRequests();
    }
    m.pLeader->RefreshPartnerLink();
    m.pPartner->RefreshPartnerLink();
    m.nCooldown = 20;
    return true;
}

void ApplyCheatSwitches()
{
    for (CPartySlot& s : s_aSlot) {
        for (s32 n = kCheatFirst; n <= kCheatLast; ++n) {
            const bool bOn = GetCheatSwitch(n) != 0;
            for (CStoryPlayable* p : s.m_apForm) {
                if (p == nullptr) {
                    continue;
                }
                if (!bOn) {
                    p->ClearCharaFlag(n);
                    continue;
                }
                p->SetCharaFlag(n);
                if (n == 4) {
                    p->SetGauge(100.0f);
                } else if (n == 5) {
                    p->SetSp(p->GetMaxSp());
                }
            }
        }
    }
}
