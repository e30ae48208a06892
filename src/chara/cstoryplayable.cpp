// Story playables: load, pair link, experience and levels, stats, tallies,
// the combo record and the voices.
#include "chara/cstoryplayable.h"

#include <cstdio>
#include <cstring>

#include "chara/chara_param.h"

#include "chara/chara_facial.h"
#include "data/chara_keys.h"
#include "data/chara_status.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/item_tables.h"
#include "data/collectibles.h"
#include "sound/chara_act_voice.h"
#include "system/achievement.h"

namespace {

constexpr const char* kMaxComboFlag = "MaxComboCnt";
constexpr s32 kAchievementLevel = 10;
constexpr s32 kAchievementSpecial = 25;
constexpr s32 kPairNumberA = 8;
constexpr s32 kPairNumberB = 9;
constexpr f32 kSpPerLandedHit = 20.0f;
constexpr s32 kLandedKindNoSp = 4;
constexpr f32 kPairRateBonus = 1.2f;

// Own facial records of the four playables (a paired form borrows its
// partner's instead).
FacialController s_aFacial[STORY_PLAYABLE_COUNT];

// A pair form's number is its human number plus 10, so 8 and 9 give 18 and 19. A key of 0 never
// matches, whatever the lookups return.
bool IsPairFormKey(u32 uKey)
{
    return uKey != 0 && (uKey == GetCharaKey(kPairNumberA + 10) || uKey == GetCharaKey(kPairNumberB + 10));
}

bool IsPairHumanKey(u32 uKey)
{
    return uKey != 0 && (uKey == GetCharaKey(kPairNumberA) || uKey == GetCharaKey(kPairNumberB));
}

f32 CapF(f32 f, f32 fCap) { return f > fCap ? fCap : f; }

// The sum is made in 64 bits, so two large values cannot overflow before the cap applies. Only the
// upper end is limited; a negative sum passes through.
s32 CapAdd(s32 a, s32 b, s32 nCap)
{
    const s64 v = static_cast<s64>(a) + b;
    return v > nCap ? nCap : static_cast<s32>(v);
}

// Kinds that play whatever the mute says (only the voice lock stops them).
bool IsAlwaysKind(s32 k)
{
    return k == 0 || k == 9 || k == 10 || k == 14 || k == 15 || k == 16 || (k >= 19 && k <= 25) ||
           (k >= 33 && k <= 35);
}

// The four playables, built on first use (the program's global-object
// table makes that first use at start-up, in its order).
CStoryPlayable* StoryArray()
{
    static CStoryPlayable s_aStory[STORY_PLAYABLE_COUNT];
    return s_aStory;
}

}  // namespace

// An index outside the array gives null, so callers must test the result.
CStoryPlayable* GetStoryPlayable(s32 i)
{
    return i >= 0 && i < STORY_PLAYABLE_COUNT ? &StoryArray()[i] : nullptr;
}

CStoryPlayable::CStoryPlayable() = default;

CStoryPlayable::~CStoryPlayable() = default;

void CStoryPlayable::ResetStory()
{
    CPlayableCharacter::Reset();
    // Zero here makes AddExp refuse experience until EnterStage sets a threshold.
    m_nNextExp = 0;
    m_nExpToNext = 0;
    m_nStageExp = 0;
    m_nDefeats = 0;
    m_fDamageTaken = 0.0f;
    m_fDamageDealt = 0.0f;
    m_nHitsTaken = 0;
    m_nTrackedCombo = 0;
    m_nVanishes = 0;
    m_nBestCombo = 0;
    m_nLastComboSeen = 0;
    m_pPairPartner = nullptr;
    m_pPartnerResource = nullptr;
    m_bPaired = 0;
    m_bLoaded = 0;
    m_apShapeSource[0] = m_apShapeSource[1] = nullptr;
    m_bShownThrough = 0;
    // The voices are set up again by the party's build.
    m_pVoicePlayer = nullptr;
    m_bVoicesReady = 0;
    m_bVoiceLock = 0;
}

// The tallies wait in locals while Restart runs, so whatever it clears is put back afterwards. The
// running combo fields, m_nTrackedCombo and m_nLastComboSeen, are left as Restart leaves them.
void CStoryPlayable::RestartKeepingTallies()
{
    const s32 nDefeats = m_nDefeats;
    const f32 fDamageTaken = m_fDamageTaken;
    const f32 fDamageDealt = m_fDamageDealt;
    const s32 nHitsTaken = m_nHitsTaken;
    const s32 nVanishes = m_nVanishes;
    const s32 nBestCombo = m_nBestCombo;
    Restart();
    m_nDefeats = nDefeats;
    m_fDamageTaken = fDamageTaken;
    m_fDamageDealt = fDamageDealt;
    m_nHitsTaken = nHitsTaken;
    m_nVanishes = nVanishes;
    m_nBestCombo = nBestCombo;
}

void CStoryPlayable::ClearTallies()
{
    m_nDefeats = 0;
    m_fDamageTaken = 0.0f;
    m_fDamageDealt = 0.0f;
    m_nHitsTaken = 0;
    m_nTrackedCombo = 0;
    m_nVanishes = 0;
    m_nBestCombo = 0;
    // Taking the present count instead of 0 keeps ProcessHits from seeing a combo already under
    // way as a change and recording it again.
    m_nLastComboSeen = GetComboHits();
}

// Loads the character into the caller's block and returns the bytes used. On refusal it returns 0
// and sets *pbRefused, if given, so a caller can tell a refusal from a load that used nothing.
s32 CStoryPlayable::Load(u32 uKey, const PlayableSetup* pSetup, u8* pBlock, s32 nBlockSize, bool* pbRefused)
{
    if (pbRefused != nullptr) {
        *pbRefused = false;
    }
    m_nExpToNext = 0;
    FacialController* pOwn = nullptr;
    for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
        // The slot is found by address, since the object does not store its index. An object
        // outside the story array gets no facial record.
        if (&StoryArray()[i] == this) {
            pOwn = &s_aFacial[i];
        }
    }
    SetFacialController(pOwn);
    if (pBlock == nullptr || nBlockSize <= 0) {
        if (pbRefused != nullptr) {
            *pbRefused = true;
        }
        return 0;
    }
    // The base load gets a local cursor, so the caller's pointer does not move; the return value
    // tells how far to advance.
    u8* pCursor = pBlock;
    s32 nUsed = 0;
    const bool bFits = CPlayableCharacter::Load(uKey, 1, pSetup, &pCursor, &nUsed, nullptr, nBlockSize);
    if (!bFits || nUsed > nBlockSize) {
        // The character does not fit what is left of the working block: the
        // slot stays empty rather than carving past the block.
        std::fprintf(stderr, "story playable: key %08x needs more than the %d bytes left; not loaded\n", uKey,
                     nBlockSize);
        // A refused load is undone in full: the base's resources are released and the facial
        // record set above is detached.
        Release();
        SetFacialController(nullptr);
        m_bLoaded = 0;
        if (pbRefused != nullptr) {
            *pbRefused = true;
        }
        return 0;
    }
    m_bLoaded = 1;
    // Needs SetPair to have run before the load. The partner's controller is taken as it is now,
    // so the partner should already have its own.
    if (m_bPaired != 0 && m_pPairPartner != nullptr) {
        SetFacialController(m_pPairPartner->GetFacialCtrl());
    }
    return nUsed;
}

// Only a pair form's key creates the link. Other keys just update flag 11 and leave an earlier
// link in place; ResetStory is what clears it.
void CStoryPlayable::SetPair(u32 uKey, CStoryPlayable* pPartner)
{
    UpdateTransformFlag(uKey);
    if (IsPairFormKey(uKey)) {
        m_pPairPartner = pPartner;
        m_pPartnerResource = pPartner != nullptr ? pPartner->GetPack() : nullptr;
        m_bPaired = 1;
    }
}

// Flag 11 is on for every key except a pair's human form that CanTransform refuses. It is set
// first, so a refusal left from an earlier key does not linger.
void CStoryPlayable::UpdateTransformFlag(u32 uKey)
{
    SetCharaFlag(11);
    if (IsPairHumanKey(uKey) && !CanTransform(GetCharaNo(uKey))) {
        ClearCharaFlag(11);
    }
}

// A pair form writes its two body models into its partner, while a human form writes its own into
// itself. When the partner is that human form, both calls fill the same fields and the later one
// decides.
void CStoryPlayable::LinkPairModels()
{
    const u32 uKey = GetCharaName();
    if (IsPairFormKey(uKey) && m_pPairPartner != nullptr) {
        for (s32 i = 0; i < 2; ++i) {
            m_pPairPartner->m_apShapeSource[i] = GetModelInst(CHARA_ROW_BODY_UP + i, -1);
        }
        m_pPairPartner->m_bShownThrough = 0;
    } else if (IsPairHumanKey(uKey)) {
        for (s32 i = 0; i < 2; ++i) {
            m_apShapeSource[i] = GetModelInst(CHARA_ROW_BODY_UP + i, -1);
        }
        m_bShownThrough = 1;
    }
}

void CStoryPlayable::GetStatus(StoryChainStatus* pOut)
{
    if (pOut == nullptr) {
        return;
    }
    pOut->nHits = m_atkCtrl.GetComboHits();
    pOut->fDamage = m_atkCtrl.GetComboDamage();
    pOut->fTimer = m_atkCtrl.GetComboTimer();
    pOut->bFrozen = m_atkCtrl.IsComboFrozen() ? 1 : 0;
}

void CStoryPlayable::SetStatus(const StoryChainStatus& status)
{
    m_atkCtrl.SetComboHits(status.nHits);
    m_atkCtrl.SetComboDamage(status.fDamage);
    m_atkCtrl.SetComboTimer(status.fTimer);
    m_atkCtrl.SetComboFrozen(status.bFrozen != 0);
    // Marks the restored count as already seen, so ProcessHits does not take a chain handed over
    // from elsewhere for a new hit.
    m_nLastComboSeen = status.nHits;
}

// m_nExpToNext holds the experience gathered toward the next level and m_nNextExp the amount that
// level needs. A need of 0 means the level cap is reached or no stage has been entered, and
// nothing is added.
bool CStoryPlayable::AddExp(s32 nAmount)
{
    if (nAmount < 1 || m_nNextExp == 0 || IsAcce009Set()) {
        return false;
    }
    m_nStageExp = CapAdd(m_nStageExp, nAmount, STORY_EXP_CAP);
    m_nExpToNext = CapAdd(m_nExpToNext, nAmount, STORY_EXP_CAP);
    bool bGained = false;
    // One award can pass several levels. With 250 gathered and needs of 100 and then 120, two
    // levels are gained and 30 is left. At the cap the need becomes 0, which ends the loop.
    while (m_nNextExp > 0 && m_nNextExp <= m_nExpToNext) {
        m_nExpToNext -= m_nNextExp;
        s32 nLevel = GetLevel() + 1;
        if (nLevel > GetMaxLevel()) {
            nLevel = GetMaxLevel();
        }
        SetLevel(nLevel);
        m_form.iLevel = nLevel;
        m_nNextExp = nLevel >= GetMaxLevel() ? 0 : GetExpToNextLevel(GetCharaName(), nLevel);
        bGained = true;
    }
    m_form.iExp = m_nExpToNext;
    if (bGained) {
        // Stats are recomputed once, after the last level gained, rather than on each pass of the
        // loop.
        InitStatsWith(0);
        if (GetLevel() > 98) {
            UnlockAchievement(kAchievementLevel);
        }
    }
    return bGained;
}

// m_bNoExp overrides every bonus. The others multiply, so triple experience with flag 6 gives 3 x
// 1.2 = 3.6.
f32 CStoryPlayable::GetExpRate()
{
    if (m_bNoExp != 0) {
        return 0.0f;
    }
    f32 f = m_bTripleExp != 0 ? 3.0f : 1.0f;
    if (TestCharaFlag(6)) {
        f *= kPairRateBonus;
    }
    return f;
}

void CStoryPlayable::ApplySaveRecord(const FormRecord& record)
{
    m_form = record;
    // Level and experience must be in place before InitStatsWith at the end, which reads both. The
    // threshold m_nNextExp is not set here; EnterStage does that.
    SetLevel(record.iLevel);
    m_nExpToNext = record.iExp;
    // The record's three skill slots are what the skill buttons start; a
    // slot that names none of the form's skills is empty.
    for (s32 i = 0; i < 3; ++i) {
        const s32 nSkill = record.aiSpare[i];
        SetSkillId(i, nSkill >= 0 && nSkill < SKILLS_PER_CHARA ? nSkill : -1);
    }
    InitStatsWith(0);
}

// Computes stats from the character's status tables and its form record. A key that is no
// character's, or a non-zero flag, goes to the base class's InitStats instead.
void CStoryPlayable::InitStatsWith(s32 nFlag)
{
    const u32 uKey = GetCharaName();
    if (!IsCharaKey(uKey) || nFlag != 0) {
        CPlayableCharacter::InitStats(static_cast<u8>(nFlag != 0));
        return;
    }
    // Works on a copy, so the current level and experience enter the calculation without changing
    // the stored form.
    FormRecord form = m_form;
    form.iLevel = GetLevel();
    form.iExp = m_nExpToNext;
    const CharaStatus st = ComputeCharaStatus(uKey, form);
    // Maximum HP is kept at 1 or more, so code that divides by it or compares against it never
    // meets zero.
    m_stats.fMaxHp = st.fStat0 > 0.0f ? st.fStat0 : 1.0f;
    m_stats.fMaxSp = st.fStat1;
    m_stats.fAttack = st.fStat2;
    m_stats.fDefence = st.fStat3;
    m_stats.fCritical = st.fStat4Milli;
    // The worn costume's value is the stage meter a break wears down.
    m_stats.fMaxStageMeter = st.fCostumeValue;
    SetHeight(160.0f);
    // Radius and push values from the character's own level row, when it has one.
    if (const u8* pRow = FindLevelRow(GetLevel())) {
        CharaLevelRow row;
        // The row is reached through a byte pointer, so it is copied into a proper struct before
        // its fields are read. Push values follow the model's x scale, but the radius does not.
        std::memcpy(&row, pRow, sizeof(row));
        const f32 fScaleX = GetScale()->x;
        SetRadius(static_cast<f32>(row.nRadius));
        SetPushPower(static_cast<f32>(row.nPushPower) * fScaleX);
        SetPushResist(static_cast<f32>(row.nPushResist) * fScaleX);
    }
    // The character table gives no move speed: a character that never had
    // one walks at the default instead of standing still.
    if (m_stats.fMoveSpeed <= 0.0f) {
        m_stats.fMoveSpeed = kDefaultMoveSpeed;
    }
    // Current values are only cut down to the new maximum, never raised: 500 HP stays 500 when the
    // maximum grows to 600 and becomes 400 when it drops to 400.
    if (m_stats.fHp > m_stats.fMaxHp) {
        m_stats.fHp = m_stats.fMaxHp;
    }
    if (m_stats.fSp > m_stats.fMaxSp) {
        m_stats.fSp = m_stats.fMaxSp;
    }
    if (m_stats.fGauge > 100.0f) {
        m_stats.fGauge = 100.0f;
    }
    if (m_stats.fStageMeter > m_stats.fMaxStageMeter) {
        m_stats.fStageMeter = m_stats.fMaxStageMeter;
    }
    for (f32& f : m_core.fCondThreshold) {
        f = m_stats.fCondThresholdBase;
    }
}

void CStoryPlayable::SetTalkVoice(CCharaActVoice* pVoice)
{
    m_pTalkVoice = pVoice;
    m_bTalkVoice = 1;
}

bool CStoryPlayable::IsTalkVoiceIdle() { return m_pTalkVoice == nullptr || !m_pTalkVoice->IsPlaying(); }

void CStoryPlayable::StopTalkVoice()
{
    if (m_pTalkVoice != nullptr) {
        m_pTalkVoice->Stop();
    }
}

void CStoryPlayable::PlayTalkVoice(s32 iKind, s32 iPriority)
{
    if (GetActVoiceFlag() || m_bTalkVoice == 0 || m_pTalkVoice == nullptr) {
        return;
    }
    ActVoiceSource src{};
    GetVoiceSource(&src);
    // Talk and action voices share this handle, so a talk line replaces the handle of an action
    // voice started earlier.
    m_core.hActionVoice = m_pTalkVoice->PlayAction(iKind, src, iPriority);
    // A handle of -1 means no voice was started, so the talking state is ended rather than left on
    // without sound.
    if (m_core.hActionVoice == -1) {
        StopTalk();
    } else {
        StartTalk();
    }
}

void CStoryPlayable::InitActionVoice()
{
    m_bVoicesReady = 1;
    m_core.bVoiceOn = 1;
    const s32 iHead = FindBodyNode("head");
    // A body without a "head" node falls back to node 0, so m_nHeadNode is never negative.
    m_nHeadNode = iHead >= 0 ? iHead : 0;
}

// Does nothing until InitActionVoice has run and a voice player is set. A negative priority
// becomes 10, and kind 0 gets 25 whatever the caller asked for.
bool CStoryPlayable::PlayActionVoice(s32 iKind, s32 iPriority)
{
    if (m_bVoicesReady == 0 || m_pVoicePlayer == nullptr) {
        return false;
    }
    ActVoiceSource src{};
    GetVoiceSource(&src);
    if (iPriority < 0) {
        iPriority = 10;
    }
    if (iKind == 0) {
        iPriority = 25;
    }
    if (IsAlwaysKind(iKind)) {
        if (m_bVoiceLock != 0) {
            return false;
        }
    } else if (GetActVoiceFlag() || (m_bVoiceLock != 0 && (iKind == 4 || iKind == 5 || iKind == 18))) {
        return false;
    }
    m_core.hActionVoice = m_pVoicePlayer->PlayAction(iKind, src, iPriority);
    return m_core.hActionVoice != -1;
}

// Turns a key into a kind through the player's own table; a negative row means there is none and
// nothing plays. The mute and lock rules of PlayActionVoice still apply.
void CStoryPlayable::PlayActionVoiceByKey(s32 iKey, s32 iPriority)
{
    if (m_pVoicePlayer == nullptr) {
        return;
    }
    const s32 iKind = m_pVoicePlayer->GetActionRow(iKey);
    if (iKind >= 0) {
        PlayActionVoice(iKind, iPriority);
    }
}

void CStoryPlayable::AddDefeats(s32 n)
{
    if (n > 0) {
        m_nDefeats = CapAdd(m_nDefeats, n, STORY_DEFEAT_CAP);
    }
}

// Starts the stage's experience count and sets the threshold AddExp depends on. At the level cap
// the threshold is 0, which turns experience off.
void CStoryPlayable::EnterStage()
{
    m_nStageExp = 0;
    const s32 nLevel = GetLevel();
    m_nNextExp = nLevel >= GetMaxLevel() ? 0 : GetExpToNextLevel(GetCharaName(), nLevel);
}

void CStoryPlayable::Spawn()
{
    EnterStage();
    CPlayableCharacter::Spawn();
    if (GetFacialCtrl() != nullptr) {
        ResetFacial();
    }
}

// A refill also starts the tallies afresh; RestartKeepingTallies is the way to restart without
// losing them.
void CStoryPlayable::RefillStats()
{
    CPlayableCharacter::RefillStats();
    ClearTallies();
}

void CStoryPlayable::Deactivate(bool bNow)
{
    CPlayableCharacter::Deactivate(bNow);
    // Leaving the scene asks the party for a leader swap.
    SetRequestFlag(1);
    ++m_nVanishes;
}

// Updates tallies, SP and combo records from this frame's hit data. The base call comes last, so
// the hit data is read before the base handles it.
void CStoryPlayable::ProcessHits()
{
    if (m_hit.bHitReceived != 0) {
        m_fDamageTaken = CapF(m_fDamageTaken + m_hit.fDamageTaken, STORY_DAMAGE_CAP);
        m_nHitsTaken = CapAdd(m_nHitsTaken, 1, STORY_HITS_CAP);
        // Being hit ends the combo. It is zeroed before the count is read below, so the same pass
        // already sees the break.
        m_atkCtrl.SetComboHits(0);
    }
    if (m_hitStats.bHitThisFrame != 0) {
        // A landed hit of kind 4 earns no SP, but its damage still counts.
        if (m_hitStats.nHitAtkKind != kLandedKindNoSp) {
            AddSp(kSpPerLandedHit);
        }
        m_fDamageDealt = CapF(m_fDamageDealt + m_hitStats.fDamageSum, STORY_DAMAGE_CAP);
    }
    const u32 nCombo = GetComboHits();
    if (nCombo != m_nLastComboSeen) {
        m_nLastComboSeen = nCombo;
        const s32 n = static_cast<s32>(nCombo);
        // Only a rising count of 2 or more is recorded. Going 1, 2, 3 tracks 2 and then 3; a fall
        // from 8 to 3 sets the tracked value to 0, and recording resumes at 4.
        if (n < 2 || n <= m_nTrackedCombo) {
            m_nTrackedCombo = 0;
        } else {
            m_nTrackedCombo = n;
            if (n > m_nBestCombo) {
                m_nBestCombo = n;
            }
            if (n > GetFlagValue(kMaxComboFlag)) {
                ::SetFlag(kMaxComboFlag, n);
            }
        }
    }
    CPlayableCharacter::ProcessHits();
}

void CStoryPlayable::SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend)
{
    CPlayableCharacter::SetAction(iCat, iNo, pCamera, iReqKind, bNoBlend);
    if (iCat == 3 && iNo == 5) {
        UnlockAchievement(kAchievementSpecial);
    }
}

void CStoryPlayable::AddStageMeter(f32 x)
{
    CPlayableCharacter::AddStageMeter(x);
    if (m_bPaired != 0 && m_pPairPartner != nullptr) {
        CStoryPlayable* p = m_pPairPartner;
        // The qualified call skips this class's override, which would pass the wear on again if
        // the partner were linked back.
        p->CPlayableCharacter::AddStageMeter(x);
        // Once the partner's meter falls below its maximum it is refilled and the pending stage
        // applied, so the partner does not build up wear of its own.
        if (p->m_stats.fStageMeter < p->m_stats.fMaxStageMeter) {
            p->m_stats.fStageMeter = p->m_stats.fMaxStageMeter;
            p->ApplyPendingStage();
        }
    }
}

bool CStoryPlayable::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (m_bPaired != 0 && m_pPairPartner != nullptr) {
        // The partner takes this character's world matrix before it is drawn, so both appear in
        // the same place. Its draw result is ignored; only this character's is returned.
        m_pPairPartner->SetWorldMatrix(GetWorldMatrixRef());
        m_pPairPartner->CPlayableCharacter::Draw(view, projection);
    }
    return CPlayableCharacter::Draw(view, projection);
}

void CStoryPlayable::UpdateEventDriven()
{
    CPlayableCharacter::UpdateEventDriven();
    // Copied after the base update, so the partner receives this frame's event state and not the
    // last one's.
    CopyEventStateToPartner();
}

void CStoryPlayable::CopyEventStateToPartner()
{
    if (m_bPaired == 0 || m_pPairPartner == nullptr) {
        return;
    }
    CharaCore& p = m_pPairPartner->m_core;
    p.bEventDriven = m_core.bEventDriven;
    p.vEventPos = m_core.vEventPos;
    p.vEventRot = m_core.vEventRot;
    p.fHideTime = m_core.fHideTime;
    m_pPairPartner->SetHeadMatrix(&GetHeadMatrix());
}

// ---- pad requests

bool CStoryPlayable::RequestSwap()
{
    // A dead character cannot ask for a swap this way. The request raises the same flag 1 as
    // Deactivate.
    if (IsDead()) {
        return false;
    }
    SetRequestFlag(1);
    return true;
}

bool CStoryPlayable::CanAttack(s32 n)
{
    (void)n;
    // The argument is ignored: the answer covers action category 3 as a whole, not one particular
    // attack.
    return CanRequest(3, -1);
}

void CStoryPlayable::Struggle()
{
    if (HasCondition(CHARA_COND_HOLD)) {
        f32& t = m_core.fConditionTime[CHARA_COND_HOLD];
        // Each call takes 5 off the remaining hold time and stops at 0: 12 goes to 7, 2 and then
        // 0.
        t = t > 5.0f ? t - 5.0f : 0.0f;
    }
}

void CStoryPlayable::FaceCharacter(CCast* pOther)
{
    // No turning during category 3, so an action under way there keeps its direction.
    if (pOther != nullptr && GetActionCat() != 3) {
        FaceCast(pOther);
    }
}
