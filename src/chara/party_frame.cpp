// The party's frame: the worker job, the world update (brain mode, partner
// regeneration and revival, gauge, experience and defeats), the status
// records, achievements and chatter; the queries, accumulators, rewards,
// voice lines and the stage bookkeeping.
#include <cstdlib>

#include "actor/ccastctrl.h"
#include "chara/cbrainpad.h"
#include "chara/cstoryplayable.h"
#include "chara/party.h"
#include "chara/party_links.h"
#include "chara/party_state.h"
#include "data/chara_keys.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/item_tables.h"
#include "data/quest_table.h"
#include "sound/chara_act_voice.h"
#include "system/achievement.h"
#include "system/cvsync.h"
#include "system/random_gen.h"

namespace {

// Action category in which the partner acts on the field; PartyChatterStep also keeps it silent
// during it.
constexpr s32 kSpecialCat = 8;
// Share of maximum HP given back per frame to a standing partner off the field: one percent over
// 30 frames. With 9000 maximum HP that is 3 HP a frame, so an almost empty bar takes about 3000
// frames to refill.
constexpr f32 kRegenShare = 0.01f / 30.0f;
constexpr f32 kStoryQuestBonus = 0.1f;
// Edges are tested with "greater than", so 998 means the unlock comes when the value reaches 999.
// The damage edge below works the same way, at 9999999.
constexpr s32 kCounterCross = 998;
constexpr f32 kComboDamageCross = 9999998.0f;
constexpr s32 kAchievementCounter = 28;
constexpr s32 kAchievementCombo = 27;
constexpr s32 kAchievementDamage = 26;
constexpr s32 kChatterComboStep = 500;
constexpr u16 kGiveUpWaitFrames = 20 * 60;

// Decides between the partner's two lives: busy, it gets a full Update; otherwise PartyFrame
// regenerates it or counts down to its revival. A null partner is never busy, so callers may use p
// after a true answer.
bool IsBusyPartner(CStoryPlayable* p)
{
    return p != nullptr && (p->GetActionCat() == kSpecialCat || p->IsEventDriven());
}

// The partner's pose is stepped and placed with the leader's while it acts,
// and while it stands at the continue point (off the field it is neither).
bool IsPartnerShown(CStoryPlayable* p) { return IsBusyPartner(p) || (p != nullptr && Party().bPartnerAtContinue != 0); }

// A form by member and form index; null when there is none.
CStoryPlayable* Form(s32 iMember, s32 iForm)
{
    // GetPartyMemberSlot answers null outside 0 and 1, and the form index is checked here, so the
    // per-form queries can pass their arguments straight through and test only the result.
    CPartySlot* s = GetPartyMemberSlot(iMember);
    return s != nullptr && (iForm == 0 || iForm == 1) ? s->m_apForm[iForm] : nullptr;
}

// True only on the step that passes the edge: 998 to 999 or 990 to 1005 with an edge of 998, but
// not 999 to 1000. A value that falls back to the edge or below can cross again.
bool Crossed(s32 nPrev, s32 nNow, s32 nEdge) { return nPrev <= nEdge && nNow > nEdge; }

bool IsUnseenIrregular()
{
    const s32 q = GetCurQuest();
    return IsIrregularQuest(q) && !IsIrregularAdvSeen(q) && !IsQuestCleared(q);
}

// Turns the noted events and the changes since the last frame into voice lines. Flags are raised
// by the Note functions and consumed here; combo and HP lines come from comparing m.cur with
// m.prev.
void PartyChatterStep()
{
    PartyModule& m = Party();
    CStoryPlayable* pLeader = GetLeaderForm();
    // Handled ahead of the talk test, so the leader's line depends on neither the hold, the
    // cooldown nor a partner. The flag is dropped even without a leader, so it cannot sound later.
    if (m.cur.bBigDefeat != 0) {
        if (pLeader != nullptr) {
            pLeader->PlayActionVoice(17, 99);
        }
        m.cur.bBigDefeat = 0;
    }
    CStoryPlayable* pPartner = GetPartnerPlayable();
    const bool bCanTalk = GetGameMode() != GAME_MODE_VS && m.nMembers >= 2 && pPartner != nullptr &&
                          !pPartner->IsDown() && pPartner->GetActionCat() != kSpecialCat && m.bChatterHold == 0 &&
                          m.nCooldown <= 0;
    if (bCanTalk) {
        // Compares whole steps of 500: 499 to 500 goes from step 0 to 1 and speaks, 500 to 999
        // stays silent, and a jump from 480 to 1010 gives a single line.
        if (m.prev.nComboHits / kChatterComboStep != m.cur.nComboHits / kChatterComboStep) {
            pPartner->PlayActionVoice(29, 20);
        }
        // Catches the frame on which the leader's HP falls through half or a quarter, such as 0.52
        // to 0.48. Falling from 0.6 to 0.2 passes both marks but gives one line.
        const bool bFell = (m.prev.fHpRatio >= 0.5f && m.cur.fHpRatio < 0.5f) ||
                           (m.prev.fHpRatio >= 0.25f && m.cur.fHpRatio < 0.25f);
        if (bFell) {
            pPartner->PlayActionVoice(28, 20);
        } else if (m.cur.bSkillLine != 0) {
            pPartner->PlayActionVoice(28, 20);
            m.cur.bSkillLine = 0;
        }
        if (m.cur.bBigEntry != 0) {
            pPartner->PlayActionVoice(26, 20);
            m.cur.bBigEntry = 0;
        }
        if (m.cur.bEnemyEvent != 0) {
            pPartner->PlayActionVoice(27, 20);
            m.cur.bEnemyEvent = 0;
        }
    }
    // Runs whether or not the partner could talk, so a step or HP mark passed during a hold or
    // cooldown is not commented on afterwards.
    m.prev = m.cur;
    // Events noted during a cooldown are thrown away. Under a hold without a cooldown they stay
    // raised instead, and are spoken once the partner may talk again.
    if (m.nCooldown > 0) {
        --m.nCooldown;
        m.cur.bBigEntry = 0;
        m.cur.bEnemyEvent = 0;
        m.cur.bSkillLine = 0;
    }
}

}  // namespace

// ---- per frame

void PartyJobUpdate(f32 dt)
{
    // Only the animation is stepped here, since this runs on the worker; PartyPostStep and
    // PartyPostStep2 finish the nodes after the join. All three use the same IsPartnerShown test,
    // so a shown partner passes through the same stages as the leader.
    if (CStoryPlayable* p = GetLeaderForm()) {
        p->Animate(dt);
    }
    CStoryPlayable* pPartner = GetPartnerPlayable();
    if (IsPartnerShown(pPartner)) {
        pPartner->Animate(dt);
    }
}

void PartyPostStep()
{
    if (CStoryPlayable* p = GetLeaderForm()) {
        p->CalcNodes();
    }
    CStoryPlayable* pPartner = GetPartnerPlayable();
    if (IsPartnerShown(pPartner)) {
        pPartner->CalcNodes();
    }
}

void PartyPostStep2()
{
    if (CStoryPlayable* p = GetLeaderForm()) {
        p->AfterCalc();
    }
    CStoryPlayable* pPartner = GetPartnerPlayable();
    if (IsPartnerShown(pPartner)) {
        pPartner->AfterCalc();
    }
}

void PartyFrame()
{
    PartyModule& m = Party();
    CStoryPlayable* pLeader = GetLeaderForm();
    // 1.
    if (pLeader != nullptr) {
        pLeader->Update(1.0f);
    }
    // 2. The brain struggles while the leader is held.
    if (pLeader != nullptr) {
        const s32 nMode = GetPadBrainMode();
        if (nMode == PAD_BRAIN_CONTROL) {
            // Copied only in control mode; in the other modes m.cur keeps its last count, so the
            // chatter sees no change.
            m.cur.nComboHits = static_cast<s32>(pLeader->GetComboHits());
            if (pLeader->IsHeld()) {
                SetPadBrainMode(PAD_BRAIN_STRUGGLE);
            }
        } else if (nMode == PAD_BRAIN_STRUGGLE && !pLeader->IsHeld()) {
            // Only struggle mode is turned back to control, so a brain mode set for another reason
            // is left alone.
            SetPadBrainMode(PAD_BRAIN_CONTROL);
        }
        m.cur.fHpRatio = pLeader->GetHpRatio();
    }
    // 3. The partner: on the field it updates; off it regenerates or
    // counts down to its revival. Standing at the continue point it neither
    // thinks nor moves, but it goes on this frame's cast list, the list the
    // draw pass draws; without that it is animated and never seen.
    CStoryPlayable* pPartner = GetPartnerPlayable();
    if (pPartner != nullptr && m.pPartner != nullptr) {
        // A busy partner is left out here because it goes through Update below instead.
        if (!IsBusyPartner(pPartner) && m.bPartnerAtContinue != 0) {
            GetCastCtrl(0)->Append(pPartner);
        }
        if (IsBusyPartner(pPartner)) {
            pPartner->Update(1.0f);
        } else if (!pPartner->IsDown()) {
            // A fixed step per frame, not scaled by the frame unit, unlike the revival timer
            // below.
            pPartner->AddHp(pPartner->GetMaxHp() * kRegenShare);
        } else {
            CPartySlot& s = *m.pPartner;
            // The timer lives in the slot and is reset only on revival here. At one unit per frame
            // the wait is 3600 frames, or 1200 when the partner has flag 6.
            s.m_fReviveTimer += GetScaledFrameUnit();
            const f32 fNeed = pPartner->TestCharaFlag(6) ? PARTY_REVIVE_TIME_BONUS : PARTY_REVIVE_TIME;
            if (s.m_fReviveTimer >= fNeed) {
                PartyStageLink().Get().ShowPartnerMessage();
                pPartner->Revive();
                s.m_fReviveTimer = 0.0f;
            }
        }
    }
    // 4. Gauge: the partner first, the rest to the leader.
    f32 g = m.fGauge;
    // Added every frame, even without a defeat. Two defeats give 1.10, the bonus makes it 1.20,
    // and a leader with flag 9 doubles the whole sum to 2.40.
    if (GetGameMode() == GAME_MODE_STORY && IsStoryLastQuest() && m.bNoBonus == 0) {
        g += kStoryQuestBonus;
    }
    if (pLeader != nullptr && pLeader->TestCharaFlag(9)) {
        g *= 2.0f;
    }
    if (g > 0.0f) {
        if (m.pPartner != nullptr && HasPartnerInField()) {
            // Only what the partner cannot hold goes on: with 2.40 to give and the partner at 99,
            // it takes 1.00 and the leader gets 1.40. What the leader cannot hold is dropped.
            g = m.pPartner->AddGaugeOverflow(g);
        }
        if (m.pLeader != nullptr) {
            m.pLeader->AddGaugeOverflow(g);
        }
    }
    // 5. A transformed leader whose gauge ran out goes back.
    if (pLeader != nullptr && m.pLeader != nullptr && m.pLeader->m_nForm == 1 &&
        pLeader->GetPercentGauge() <= 0.0f && pLeader->GetFormRequest() == -1) {
        // Raised only when no form request is pending, so a request already made is not
        // overwritten. It follows the gauge step, so gauge earned this frame can still keep the
        // form. The change itself happens elsewhere, through the request.
        pLeader->SetRequestFlag(0);
    }
    // 6.
    if (m.pLeader != nullptr) {
        m.pLeader->AddExperience(m.fExp);
    }
    // 7.
    if (pLeader != nullptr) {
        // Credited to the form that led when the frame began; without a leader the tally is lost
        // when it is cleared below.
        pLeader->AddDefeats(m.nDefeats);
    }
    // 8.
    m.fGauge = 0.0f;
    m.fExp = 0.0f;
    m.nDefeats = 0;
}

void WritePartyStatus()
{
    // Records go by slot, not by role; the leader index sent at the end tells the display which
    // one leads. A slot without a current form is skipped, so its record is not rewritten.
    for (s32 i = 0; i < PARTY_SLOTS; ++i) {
        CPartySlot* s = GetPartyMemberSlot(i);
        CStoryPlayable* p = s->m_pCurrent;
        if (p == nullptr) {
            continue;
        }
        PartyStatusValues v;
        v.fHp = p->GetHp();
        v.fMaxHp = p->GetMaxHp();
        v.fSp = p->GetSp();
        v.fMaxSp = p->GetMaxSp();
        v.fGauge = p->GetPercentGauge();
        v.fGaugeMax = 100.0f;
        v.bTransformed = s->m_nForm == 1 ? 1 : 0;
        v.fExtraA = p->GetExtraGaugeA();
        v.fExtraB = p->GetExtraGaugeB();
        v.nComboHits = static_cast<s32>(p->GetComboHits());
        v.uCharaKey = p->GetCharaName();
        v.vPos = *p->GetPosition();
        PartyStageLink().Get().SetPartyStatus(i, v);
    }
    PartyStageLink().Get().SetPartyLeader(Party().nLeaderIndex);
}

void PartyStatsFrame()
{
    PartyModule& m = Party();
    WritePartyStatus();
    CStoryPlayable* pLeader = GetLeaderForm();
    // Zeros stand when there is no leader, which also lowers the stored previous values, so the
    // combo edges can be crossed anew.
    s32 nHits = 0;
    f32 fDamage = 0.0f;
    if (pLeader != nullptr) {
        StoryChainStatus chain;
        pLeader->GetStatus(&chain);
        nHits = static_cast<s32>(chain.nHits);
        fDamage = chain.fDamage;
    }
    const s32 nCounter = GetPartyCounter();
    PartyStageLink().Get().SetComboStatus(nHits, fDamage);
    PartyStageLink().Get().SetPartyCounter(nCounter);
    // Achievements on the frame the value crosses its edge.
    if (Crossed(m.nPrevCounter, nCounter, kCounterCross)) {
        UnlockAchievement(kAchievementCounter);
    }
    if (Crossed(m.nPrevComboHits, nHits, kCounterCross)) {
        UnlockAchievement(kAchievementCombo);
    }
    if (m.fPrevComboDamage <= kComboDamageCross && fDamage > kComboDamageCross) {
        UnlockAchievement(kAchievementDamage);
    }
    // Must follow the tests above: stored earlier, the old and new values would be equal and no
    // edge would ever be crossed.
    m.nPrevCounter = nCounter;
    m.nPrevComboHits = nHits;
    m.fPrevComboDamage = fDamage;
    if (pLeader != nullptr) {
        PartyStageLink().Get().SetMapCentre(*pLeader->GetPosition());
        PartyStageLink().Get().AddLeaderArrow(*pLeader->GetPosition(), pLeader->GetRotation()->y);
    }
    // Runs last and reads the combo count and HP ratio that PartyFrame left in m.cur.
    PartyChatterStep();
}

// ---- queries

CStoryPlayable* GetLeaderForm()
{
    CPartySlot* s = Party().pLeader;
    return s != nullptr ? s->m_pCurrent : nullptr;
}

CCharacter* GetLeaderCharacter() { return GetLeaderForm(); }
CStoryPlayable* GetLeaderPlayable() { return GetLeaderForm(); }
CPartySlot* GetLeaderSlot() { return Party().pLeader; }

CStoryPlayable* GetPartnerPlayable()
{
    CPartySlot* s = Party().pPartner;
    // The slot pointer alone is not enough; with fewer than two members the answer is null, and
    // callers take that as no partner.
    return s != nullptr && Party().nMembers >= 2 ? s->m_pCurrent : nullptr;
}

s32 GetPartyMemberCount() { return Party().nMembers; }
s32 GetPartyLeaderIndex() { return Party().nLeaderIndex; }

s32 GetLeaderCharaNo(bool bNoTransform)
{
    CPartySlot* s = Party().pLeader;
    if (s == nullptr || s->m_apForm[0] == nullptr) {
        return -1;
    }
    const s32 n = GetCharaNo(s->m_apForm[0]->GetCharaName());
    if (n < 0) {
        return -1;
    }
    // The flag affects only numbers above 7. Number 9 transformed gives 9 with the flag and 19
    // without, while number 3 transformed gives 13 either way.
    if (bNoTransform && n > 7) {
        return n;
    }
    return s->m_nForm == 1 ? n + 10 : n;
}

s32 GetPartnerCharaNo()
{
    CPartySlot* s = Party().pPartner;
    if (s == nullptr || Party().nMembers < 2 || s->m_apForm[0] == nullptr) {
        return -1;
    }
    const s32 n = GetCharaNo(s->m_apForm[0]->GetCharaName());
    if (n < 0) {
        return -1;
    }
    // The pair characters keep their number in either form.
    return n >= 8 ? n : (s->m_nForm == 1 ? n + 10 : n);
}

bool IsLeaderDown()
{
    CPartySlot* s = Party().pLeader;
    // A missing leader counts as down.
    return s == nullptr || s->IsDown();
}

bool IsPartnerDown()
{
    CPartySlot* s = Party().pPartner;
    // A missing partner counts as down, so a party of one is down as soon as its leader is.
    return Party().nMembers >= 2 && s != nullptr ? s->IsDown() : true;
}

bool IsPartyDown() { return IsLeaderDown() && IsPartnerDown(); }

bool HasPartnerInField()
{
    CPartySlot* s = Party().pPartner;
    // Asks only whether a second member with a current form exists outside VS mode. It is true for
    // a partner that is waiting off the field or down, which is why PartyFrame can give such a
    // partner gauge.
    return GetGameMode() != GAME_MODE_VS && Party().nMembers >= 2 && s != nullptr && s->m_pCurrent != nullptr;
}

s32 GetFormLevel(s32 iMember, s32 iForm)
{
    CStoryPlayable* p = Form(iMember, iForm);
    return p != nullptr ? p->GetLevel() : 0;
}

f32 GetFormStat(s32 iMember, s32 iForm)
{
    CStoryPlayable* p = Form(iMember, iForm);
    // The figure is the form's damage dealt, 0 when there is no such form.
    return p != nullptr ? p->GetDamageDealt() : 0.0f;
}

s32 GetFormRecord(s32 iMember, s32 iForm)
{
    CStoryPlayable* p = Form(iMember, iForm);
    // The figure is the form's best combo, 0 when there is no such form.
    return p != nullptr ? p->GetBestCombo() : 0;
}

f32 GetMemberExpRate(s32 iMember)
{
    CPartySlot* s = GetPartyMemberSlot(iMember);
    return s != nullptr ? s->GetExpRate() : 0.0f;
}

s32 GetPartyMinLevel()
{
    // Lowest level among a slot's forms. Zero means none found yet, so the first form is always
    // taken; levels 12 and 9 give 9, and a slot without forms gives 1.
    auto lower = [](CPartySlot* s) {
        s32 n = 0;
        for (CStoryPlayable* p : s->m_apForm) {
            if (p != nullptr && (n == 0 || p->GetLevel() < n)) {
                n = p->GetLevel();
            }
        }
        return n < 1 ? 1 : n;
    };
    CPartySlot* pLeader = Party().pLeader;
    s32 n = pLeader != nullptr ? lower(pLeader) : 1;
    CPartySlot* pPartner = Party().nMembers >= 2 ? Party().pPartner : nullptr;
    if (pPartner != nullptr) {
        const s32 k = lower(pPartner);
        if (k >= n) {
            n = k;
        }
    }
    return n;
}

s32 GetPartyCounter()
{
    s32 n = 0;
    for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
        // Summed over all the story playables rather than the current forms, so a transformation
        // or swap does not make the counter drop.
        n += GetStoryPlayable(i)->GetDefeats();
    }
    return n;
}

bool IsLeaderVoiceDone()
{
    PartyModule& m = Party();
    // Asking advances the count, so this is meant to be polled once a frame after PlayGiveUpLine,
    // which restarts it. After more than 1200 calls the answer is true even if the voice still
    // plays. The count stops at 0xFFFF, so a 16-bit counter cannot wrap back to zero.
    if (m.nGiveUpWait < 0xFFFF) {
        ++m.nGiveUpWait;
    }
    if (m.nGiveUpWait > kGiveUpWaitFrames) {
        return true;
    }
    CStoryPlayable* p = GetLeaderForm();
    return p == nullptr || !p->IsVoicePlaying();
}

bool IsPartnerVoiceBusy()
{
    CStoryPlayable* p = GetPartnerPlayable();
    // No partner answers busy, whereas IsLeaderVoiceDone treats a missing leader as done.
    return p == nullptr || !p->IsTalkVoiceIdle();
}

// ---- accumulators

void CountPartyDefeat() { ++Party().nDefeats; }
void AddPartyGauge() { Party().fGauge += PARTY_DEFEAT_GAUGE; }
void AddPartyExperience(f32 x) { Party().fExp += x; }
// Stays set past the frame: PartyFrame reads it but does not clear it with the other accumulators.
void BlockGaugeBonus() { Party().bNoBonus = 1; }

// ---- chatter

void NoteBigEnemyEntry()
{
    // An entry during a hold is dropped for good, while the other Note functions raise their flags
    // regardless.
    if (Party().bChatterHold == 0) {
        Party().cur.bBigEntry = 1;
    }
}

void NoteBigEnemyDefeat()
{
    // The jingle starts at once; the leader's line waits for the next PartyChatterStep.
    PartyStageLink().Get().PlayJingle(1);
    Party().cur.bBigDefeat = 1;
}

void NoteEnemyEvent() { Party().cur.bEnemyEvent = 1; }
void NoteSkillLine() { Party().cur.bSkillLine = 1; }
void PlayVsSkillVoice() { PartyStageLink().Get().PlayVsSkillVoice(); }
void PlayVsHurtVoice(bool bFlag) { PartyStageLink().Get().PlayVsHurtVoice(bFlag); }

void HoldChatter() { Party().bChatterHold = 1; }
void ReleaseChatter() { Party().bChatterHold = 0; }

// ---- rewards and drops

s32 RollDropAmount(s32 iItem, s32 nLow, s32 nHigh)
{
    CStoryPlayable* p = GetLeaderForm();
    // Any money factor above 1 doubles the range; its size does not matter. The 64-bit type keeps
    // the doubling from overflowing before the clamp.
    const s64 k = p != nullptr && p->GetMoneyFactor() > 1.0f ? 2 : 1;
    auto clamp = [](s64 x) { return static_cast<s32>(x > 0x7FFFFFFF ? 0x7FFFFFFF : (x < -0x7FFFFFFF ? -0x7FFFFFFF : x)); };
    const s32 a = clamp(nLow * k);
    const s32 b = clamp(nHigh * k);
    // The range is in hundredths: 150 to 250 doubled is 300 to 500, and a roll of 430 pays 4. The
    // division drops the rest, so a roll of 99 pays nothing. The ends are put in order first, and
    // equal ends use no random number.
    const s32 v = (a != b ? RandIntRange(a < b ? a : b, a < b ? b : a) : a) / 100;
    if (v <= 0) {
        return 0;
    }
    PartyStageLink().Get().AddItemAmount(iItem, v);
    return v;
}

bool RollDropChance(s32 nPercent)
{
    CStoryPlayable* p = GetLeaderForm();
    // As with money, any factor above 1 doubles the chance: 15 percent becomes 30.
    const s32 k = p != nullptr && p->GetDropFactor() > 1.0f ? 2 : 1;
    return RandPercent(nPercent * k);
}

void FillGaugesOnce()
{
    for (s32 i = 0; i < Party().nMembers && i < PARTY_SLOTS; ++i) {
        CPartySlot* s = GetPartyMemberSlot(i);
        // Flag 11 on form 0 marks the whole slot as served, so repeated calls do nothing more.
        // Both forms get the flag and the gauge together.
        if (s->m_apForm[0] == nullptr || s->m_apForm[0]->TestCharaFlag(11)) {
            continue;
        }
        for (CStoryPlayable* p : s->m_apForm) {
            if (p != nullptr) {
                p->SetCharaFlag(11);
                p->SetGauge(p->GetPercentGauge() + 100.0f);
            }
        }
    }
}

void FillAllGauges()
{
    for (s32 i = 0; i < Party().nMembers && i < PARTY_SLOTS; ++i) {
        // Reaches only the current form of each slot. From a gauge of 30 it takes 70, and the 30
        // answered back is discarded.
        GetPartyMemberSlot(i)->AddGaugeOverflow(100.0f);
    }
}

void AddMemberExperience(s32 iMember, s32 nAmount)
{
    // Form would still find forms in slot 1 of a one-member party, so the index is checked against
    // the member count.
    if (iMember < 0 || iMember >= Party().nMembers) {
        return;
    }
    for (s32 f = 0; f < 2; ++f) {
        if (CStoryPlayable* p = Form(iMember, f)) {
            // Each form gets the full amount; the slot's experience rate used by AddExperience is
            // not applied.
            p->AddExp(nAmount);
        }
    }
}

// ---- voice lines

void PlayIntroLine()
{
    if (CStoryPlayable* p = GetLeaderForm()) {
        p->PlayActionVoice(GetGameMode() == GAME_MODE_TOWER && IsTowerLastFloor() ? 20 : 19, 99);
    }
}

void PlayEventLine()
{
    if (CStoryPlayable* p = GetLeaderForm()) {
        p->PlayActionVoice(IsUnseenIrregular() ? 24 : 21, 99);
    }
}

void PlayGiveUpLine()
{
    if (CStoryPlayable* p = GetLeaderForm()) {
        p->PlayActionVoice(22, 99);
    }
    // Restarts the wait that IsLeaderVoiceDone counts, even when there is no leader to speak.
    Party().nGiveUpWait = 0;
}

void SkipLeaderVoice()
{
    if (CStoryPlayable* p = GetLeaderForm()) {
        if (CCharaActVoice* pVoice = p->GetVoicePlayer()) {
            pVoice->Stop();
        }
    }
}

// ---- stage bookkeeping

void WritePartyClearTotals()
{
    f32 fDamage = 0.0f;
    s32 nBest = 0;
    s32 nDefeats = 0;
    s32 nHits = 0;
    s32 nVanish = 0;
    // Covers every story playable, so both forms of both members count. Best combo is the highest
    // single one, while the other figures are sums, with damage capped.
    for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
        const CStoryPlayable* p = GetStoryPlayable(i);
        fDamage += p->GetDamageDealt();
        nBest = p->GetBestCombo() > nBest ? p->GetBestCombo() : nBest;
        nDefeats += p->GetDefeats();
        nHits += p->GetHitsTaken();
        nVanish += p->GetVanishCount();
    }
    SetStageTotalDamage(fDamage > STORY_DAMAGE_CAP ? STORY_DAMAGE_CAP : fDamage);
    SetStageBestCombo(nBest);
    SetStageDefeated(nDefeats);
    SetStageHitsTaken(nHits);
    SetStageVanishes(nVanish);
}

void WriteBackPartyLevels()
{
    if (IsAcce009Set()) {
        return;
    }
    for (s32 i = 0; i < Party().nMembers && i < PARTY_SLOTS; ++i) {
        const s32 iChara = GetPartyCharaId(i);
        for (s32 f = 0; f < 2; ++f) {
            if (CStoryPlayable* p = Form(i, f)) {
                // Both forms are stored under the member's one character id; the last argument
                // tells form 1 from form 0.
                SetFormLevelExp(iChara, p->GetLevel(), p->GetExpToNext(), f == 1);
            }
        }
    }
}

void VictoryPose()
{
    CStoryPlayable* ap[2] = {GetLeaderForm(), GetPartnerPlayable()};
    for (CStoryPlayable* p : ap) {
        if (p != nullptr) {
            p->SetStand();
            // Thinking stays off after this call; nothing here turns it on again.
            p->SetThinkOff(true);
        }
    }
}
