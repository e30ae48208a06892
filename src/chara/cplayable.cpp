// The playable character's life cycle, frame hooks, request-bit helpers,
// work-buffer sizes and costume stages.
#include "chara/cplayable.h"

#include <cstring>

#include "chara/chara_facial.h"
#include "chara/chara_links.h"
#include "data/chara_keys.h"
#include "data/equip_param.h"
#include "data/game_state.h"
#include "graphics/kmd/cmodelinst.h"

namespace {

// Work-buffer bytes of the twelve model rows: hair, head, body, upper and
// lower body, two weapons, four accessories, the marker. The carve of a
// model instance holds matrices and 32-bit indices only, so these sizes are
// the same on 32- and 64-bit builds; Load still checks each carve against
// its row's size before handing the buffer out.
constexpr s32 kRowWorkSize[CHARA_ROW_COUNT] = {37888, 53248, 65536, 65536, 65536, 29696,
                                               29696, 29696, 29696, 29696, 29696, 4096};

// Share of the damage taken that leaves the stage meter: a hit of 40 lowers it by 20.
constexpr f32 kMeterHitShare = 0.5f;
// The last costume stage multiplies defence by this, while the critical value below is added.
constexpr f32 kLastStageDefence = 0.7f;
constexpr f32 kLastStageCritical = 0.3f;
constexpr f32 kLowHpRatio = 0.4f;

// Rounds up to a multiple of 16: 16 stays 16, 17 becomes 32. Meant for sizes of 0 or more.
s32 Pad16(s32 n) { return (n + 15) & ~15; }

}  // namespace

const s32* GetRowWorkSize(s32 iRow)
{
    return iRow >= 0 && iRow < CHARA_ROW_COUNT ? &kRowWorkSize[iRow] : nullptr;
}

// Sum of the row sizes, worked out on the first call and kept: 470016 bytes for the table above.
s32 GetPlayableWorkSize()
{
    static const s32 s_nSum = [] {
        s32 n = 0;
        for (s32 s : kRowWorkSize) {
            n += s;
        }
        return n;
    }();
    return s_nSum;
}

s32 GetPlayableExtraSize() { return 71680; }

// Bytes one model row needs, or -1 when the node count is negative or the instance size cannot be
// computed. Ten nodes add 48 bytes of index words and twice 16 bytes of flags to the padded
// instance size.
s32 CalcRowCarve(s32 nNodes, s32 nJoints)
{
    const s32 nInst = CModelInst::CalcBlockSize(nNodes, nJoints);
    if (nInst < 0 || nNodes < 0) {
        return -1;
    }
    // The cast's node tables follow the instance arrays (an index word and
    // two flag bytes per node, each table padded to 16).
    return Pad16(nInst) + Pad16(nNodes * 4) + 2 * Pad16(nNodes);
}

// ---- life cycle

CPlayableCharacter::CPlayableCharacter()
{
    // ZeroLeadingBlock leaves the stage textures alone, so they get their own initialisation here.
    for (CTexture& t : m_aStageTextures) {
        t.Init();
    }
    ZeroLeadingBlock();
    m_nStage = 0;
    m_nPendingStage = -1;
    m_bDefeated = 0;
    m_pStageTable = nullptr;
    std::memset(&m_stageTable, 0, sizeof(m_stageTable));
    m_pShredTexture = nullptr;
    m_pCharaParamData = nullptr;
    m_nCharaParamSize = 0;
    m_mNodeScratch.InitIdentity();
}

CPlayableCharacter::~CPlayableCharacter()
{
    ZeroLeadingBlock();
    // Release may already have released these textures, so CTexture::Release must accept a second
    // call.
    for (CTexture& t : m_aStageTextures) {
        t.Release();
    }
}

// Shared by the constructor, the destructor and Reset. It drops the lent facial controller and the
// partner without freeing them, and it leaves the stage table and its textures untouched.
void CPlayableCharacter::ZeroLeadingBlock()
{
    m_nCostumeId = 0;
    m_pWeaponMotionArg = nullptr;
    m_nGroundKind = 0;
    for (PlayableSoundSlot& s : m_aSound) {
        s = PlayableSoundSlot{};
    }
    for (s32 i = 0; i < 4; ++i) {
        m_mHeadMatrix.SetRow(i, Vector4());
    }
    m_vAutoMove = Vector4();
    m_vFaceLightDir = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    m_bTransformed = m_bPartyFlag1 = m_bPartyFlag2 = 0;
    m_uOwnFlags = 0;
    m_pFacial = nullptr;
    m_pPartner = nullptr;
    m_savedLight.vAngles = m_savedLight.vDirection = m_savedLight.vColor = Vector4();
    m_bDrawWeapons = 0;
    m_effect.Clear();
    m_nStage = 0;
    m_nPendingStage = -1;
    m_bDefeated = 0;
    for (TrackedEffect& e : m_aTracked) {
        e = TrackedEffect{-1, -1, 0};
    }
}

// Clears the own block first, then the base, then sets the values that differ from zero. The stage
// table stays in place, but the facial controller has to be lent again afterwards.
void CPlayableCharacter::Reset()
{
    ZeroLeadingBlock();
    CCharacter::Reset();
    SetRadius(70.0f);
    m_pShredTexture = nullptr;
    m_bDrawWeapons = 1;
    for (PlayableSoundSlot& s : m_aSound) {
        s.hSound = -1;
        s.pKeep = nullptr;
        s.fTime = -1.0f;
    }
    m_uOwnFlags = 0;
    m_vFaceLightDir = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    m_physics.Reset();
    ClearFlag(CAST_FLAG_ACTIVE);
    m_nStage = 0;
    m_nPendingStage = -1;
}

void CPlayableCharacter::Release()
{
    m_physics.Release();
    CCharacter::Release();
    for (CTexture& t : m_aStageTextures) {
        t.Release();
    }
    // With this pointer null the stage functions return early or give their neutral value until
    // SetStageTable is called again.
    m_pStageTable = nullptr;
    m_pShredTexture = nullptr;
}

void CPlayableCharacter::Update(f32 dt)
{
    // The base update runs first, so the physics step reads the world matrix and rotation it
    // leaves.
    CCharacter::Update(dt);
    StepPhysics();
}

void CPlayableCharacter::StepPhysics()
{
    Vector4 rot;
    GetRot(&rot);
    m_physics.Update(IsEventDriven() ? 1 : 0, 0, 0, GetWorldMatrixRef(), rot);
}

void CPlayableCharacter::Calc()
{
    // Handles a change of body row once: the old row's model loses its motions and skin buffers,
    // the new one gets its matrices, and making the rows equal at the end stops a repeat on the
    // next call.
    if (m_core.nHandRow != m_core.nBodyRow) {
        if (CModelInst* pHand = GetModelInst(m_core.nHandRow, -1)) {
            pHand->ClearMotions();
            pHand->ResetSkinBuffers();
        }
        if (CModelInst* pBody = GetModelInst(m_core.nBodyRow, -1)) {
            pBody->UpdateMatrices(GetRowBuffer(m_core.nBodyRow));
            pBody->FlipBuffers();
        }
        m_core.nHandRow = m_core.nBodyRow;
    }
    if (m_core.bDrawHpGauge != 0) {
        UpdateHpMarker();
    }
    CCharacter::Calc();
    m_physics.FlipBuffer();
}

void CPlayableCharacter::PlayWeaponMotion(s32 /*entry*/, s32 motion, s32 a, s32 b, s32 c, s32 secondForm)
{
    // The cast's weapon-motion hook takes row entry + 5 and does nothing.
    (void)a, (void)b, (void)c, (void)secondForm;
    if (motion < 0) {
        return;
    }
}

void CPlayableCharacter::Deactivate(bool bNow)
{
    CCharacter::Deactivate(bNow);
    // Stays set until RefillStats or a reset clears it.
    m_bDefeated = 1;
}

bool CPlayableCharacter::GetFacialState() { return m_pFacial != nullptr && m_pFacial->nExpressions > 0; }

void CPlayableCharacter::SetFacialExpression(u32 uKey, u8 bBlink)
{
    if (m_pFacial != nullptr) {
        m_pFacial->SetExpressionByKey(uKey, bBlink);
    }
}

// ---- request bits

void CPlayableCharacter::ClearStateBit(s32 n)
{
    // A shift by a negative count or by 32 and more is undefined, so such bits are ignored.
    if (n >= 0 && n < 32) {
        m_core.uRequestFlags &= ~(1u << n);
    }
}

// Maps request bits 2 and 3 to 0 and 1, with -1 for neither. Bit 2 wins when both are set.
s32 CPlayableCharacter::GetBreakBit() const
{
    if (TestRequestFlag(2)) {
        return 0;
    }
    return TestRequestFlag(3) ? 1 : -1;
}

// The same mapping for bits 0 and 1 of the request word; ClearFormRequests clears just these two
// and leaves the break bits.
s32 CPlayableCharacter::GetFormRequest() const
{
    if (TestRequestFlag(0)) {
        return 0;
    }
    return TestRequestFlag(1) ? 1 : -1;
}

void CPlayableCharacter::ClearFormRequests()
{
    ClearStateBit(0);
    ClearStateBit(1);
}

// ---- costume stages

void CPlayableCharacter::SetStageTable(const StageTable* pSrc)
{
    // Cleared first, so a null or one-stage source leaves no table. A non-null m_pStageTable
    // therefore always has at least two stages and points at the member copy, and the caller's
    // table need not outlive the call.
    m_pStageTable = nullptr;
    if (pSrc != nullptr && pSrc->nStages >= 2) {
        m_stageTable = *pSrc;
        // Three stage texture sets exist; the lists hold seven entries.
        if (m_stageTable.nStages > STAGE_MAX) {
            m_stageTable.nStages = STAGE_MAX;
        }
        for (StageRecord& r : m_stageTable.aStage) {
            r.nGroups = r.nGroups > STAGE_LIST_MAX ? STAGE_LIST_MAX : r.nGroups;
            r.nTextures = r.nTextures > STAGE_LIST_MAX ? STAGE_LIST_MAX : r.nTextures;
        }
        m_pStageTable = &m_stageTable;
    }
}

void CPlayableCharacter::SetStageTableData(const void* pData, s32 nSize)
{
    if (pData == nullptr || nSize < static_cast<s32>(sizeof(StageTable))) {
        SetStageTable(nullptr);
        return;
    }
    // Copied to a local because the data need not be aligned for the struct; bytes past the table
    // are ignored.
    StageTable t;
    std::memcpy(&t, pData, sizeof(t));
    SetStageTable(&t);
}

// Share of the meter that one stage spans: 0.5 with three stages, 1.0 with two.
f32 CPlayableCharacter::GetStageStep()
{
    if (m_pStageTable == nullptr || m_pStageTable->nStages <= 1) {
        return 1.0f;
    }
    return 1.0f / static_cast<f32>(m_pStageTable->nStages - 1);
}

// Furthest stage beyond the current one that the meter has reached, or 0 when there is none. With
// three stages the thresholds are 0.5 and 0: from stage 0, a meter at 40 of 100 gives 1, and an
// empty meter gives 2 directly.
s32 CPlayableCharacter::CalcStage()
{
    const f32 m = m_stats.fStageMeter;
    const f32 M = m_stats.fMaxStageMeter;
    if (m_pStageTable == nullptr || m_pStageTable->nStages <= 1 || M <= 0.0f) {
        return 0;
    }
    const s32 n = m_pStageTable->nStages;
    const f32 step = GetStageStep();
    s32 nResult = 0;
    for (s32 i = m_nStage + 1; i <= n - 1; ++i) {
        f32 t = 1.0f - static_cast<f32>(i) * step;
        // Rounding could push the last threshold just below 0, which an empty meter would then
        // never reach.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        if (m / M <= t) {
            nResult = i;
        }
    }
    return nResult;
}

void CPlayableCharacter::UpdateStage()
{
    if (m_pStageTable == nullptr) {
        return;
    }
    const s32 n = m_pStageTable->nStages;
    // A pending last stage counts as reached; otherwise each call would raise the break event
    // again while it waits to be applied.
    if (n <= 1 || m_nStage == n - 1 || m_nPendingStage == n - 1 || m_stats.fMaxStageMeter <= 0.0f) {
        return;
    }
    const s32 s = CalcStage();
    if (s <= m_nStage) {
        return;
    }
    CCharaStageLinks& links = CharaStageLink().Get();
    // The break event is used only for the last stage, when its motion exists and no meter attack
    // is running. Each test that fails sets the party flag itself, and so does the event branch,
    // so the flag is set on every path.
    bool bEvent = true;
    if (!HasMotion(32 + s)) {
        bEvent = false;
        links.SetPartyStageFlag(this);
    }
    if (m_core.bMeterAttack != 0) {
        bEvent = false;
        PlayActionVoice(10, 25);
        links.OnStageVsHook(this);
        links.SetPartyStageFlag(this);
    }
    if (s != n - 1) {
        bEvent = false;
        links.SetPartyStageFlag(this);
    }
    if (bEvent) {
        // Stage s uses break bit s - 1 and drops the one before it: stage 2 clears bit 0 and sets
        // bit 1.
        if (s - 1 > 0) {
            ClearBreakBit(s - 2);
        }
        SetBreakBit(s - 1);
        // m_nStage keeps its old value here; ApplyPendingStage makes the change later.
        m_nPendingStage = s;
        links.SetPartyStageFlag(this);
    } else {
        SetStageNow(s);
        PlayShredEffect();
    }
    // Counts once per change, however many stages the meter skipped.
    if (GetGameMode() == 0) {
        const s32 nNo = GetCharaNo(GetCharaName());
        if (nNo >= 0) {
            links.AddBreakCount(nNo);
        }
    }
}

// Starts the category-9 action for the waiting break bit. Returns false and changes nothing when
// no bit is set or the action cannot be requested.
bool CPlayableCharacter::StartBreakEvent(s32 a, const Vector4* pEventPos, const Vector4* pEventRot)
{
    const s32 b = GetBreakBit();
    if (b < 0 || !CanRequest(9, -1)) {
        return false;
    }
    // The category-9 action takes the caller's camera argument as its third word.
    (void)a;
    CCharacter::SetAction(9, b, m_core.pCameraMgr, -1, false);
    SetEventDriven(true);
    // When only one of the two is given, the other becomes a zero vector and not the character's
    // own value.
    if (pEventPos != nullptr || pEventRot != nullptr) {
        SetEventTransform(pEventPos != nullptr ? *pEventPos : Vector4(),
                          pEventRot != nullptr ? *pEventRot : Vector4());
    } else {
        Vector4 pos = *GetPosition();
        Vector4 rot = *GetRotation();
        SetEventTransform(pos, rot);
    }
    return true;
}

// Sets the stage without side effects: unlike SetStageNow it adds no gauge, works with no meter
// and drops a pending stage.
void CPlayableCharacter::SetStage(s32 a)
{
    if (m_pStageTable == nullptr) {
        return;
    }
    const s32 nLast = m_pStageTable->nStages - 1;
    m_nStage = a < 0 ? 0 : (a > nLast ? nLast : a);
    m_nPendingStage = -1;
}

void CPlayableCharacter::SetStageNow(s32 a)
{
    if (m_stats.fMaxStageMeter <= 0.0f || m_pStageTable == nullptr) {
        return;
    }
    const s32 nLast = m_pStageTable->nStages - 1;
    m_nStage = a;
    m_nPendingStage = a;
    m_nStage = m_nStage < 0 ? 0 : (m_nStage > nLast ? nLast : m_nStage);
    // Arriving at the last stage pays 50 gauge.
    if (m_nStage == nLast) {
        AddGauge(50.0f);
    }
}

void CPlayableCharacter::ApplyPendingStage()
{
    // Stage 0 is never applied from here, so the 0 that StepStageBack can leave pending has no
    // effect.
    if (m_nPendingStage >= 1) {
        SetStageNow(m_nPendingStage);
        // Must follow SetStageNow, which writes the pending stage itself.
        m_nPendingStage = -1;
    }
}

void CPlayableCharacter::StepStageBack()
{
    const f32 M = m_stats.fMaxStageMeter;
    if (M <= 0.0f || m_pStageTable == nullptr || m_pStageTable->nStages <= 1) {
        return;
    }
    m_nStage = m_nStage - 1;
    // Overwrites a pending last stage, which would otherwise keep UpdateStage from breaking the
    // costume again.
    m_nPendingStage = m_nStage;
    if (m_nStage < 0) {
        m_nStage = 0;
    }
    // Gives back one stage's share, so that UpdateStage does not advance again at once. With three
    // stages and a maximum of 200, going from stage 2 to 1 adds 100.
    AddStageMeter(M * GetStageStep());
}

void CPlayableCharacter::RefillStats()
{
    CCharacter::RefillStats();
    if (m_pStageTable != nullptr && m_nCostumeId != 0 &&
        FindCostumeParam(static_cast<u32>(m_nCostumeId)).iValue == 0) {
        // A worn-out costume starts broken.
        SetStage(m_pStageTable->nStages - 1);
    } else {
        m_nStage = 0;
    }
    m_nPendingStage = -1;
    m_bDefeated = 0;
    // Comes after the base refill so that the full gauge is what remains.
    if (TestCharaFlag(4)) {
        m_stats.fGauge = 100.0f;
    }
}

// Lowers the meter and updates the stage before the base class handles the hits.
void CPlayableCharacter::ProcessHits()
{
    if (m_hit.bHitReceived != 0 && !IsDead() && m_stats.fStageMeter > 0.0f) {
        AddStageMeter(-kMeterHitShare * m_hit.fDamageTaken);
        // A hit that costs meter clears the mark, so UpdateStage does not treat the stage change
        // as the result of a meter attack.
        m_core.bMeterAttack = 0;
    }
    UpdateStage();
    const f32 r0 = GetHpRatio();
    CCharacter::ProcessHits();
    // Comparing the ratio before and after reports only the crossing: 0.45 to 0.35 calls the hook,
    // 0.35 to 0.2 does not.
    if (r0 >= kLowHpRatio && GetHpRatio() < kLowHpRatio) {
        CharaStageLink().Get().OnLowHp(this, TestOwnFlag(PLAYABLE_FLAG_PARTY));
    }
}

namespace {

// Callers pass the applied stage, so a pending break changes neither defence nor critical yet.
bool IsLastStage(const StageTable* p, s32 nStage) { return p != nullptr && nStage == p->nStages - 1; }

}  // namespace

f32 CPlayableCharacter::GetDefence()
{
    f32 f = m_stats.fDefence;
    if (IsLastStage(m_pStageTable, m_nStage)) {
        f *= kLastStageDefence;
    }
    return f;
}

f32 CPlayableCharacter::GetCritical()
{
    f32 f = m_stats.fCritical;
    if (IsLastStage(m_pStageTable, m_nStage)) {
        f += kLastStageCritical;
    }
    return f;
}

void CPlayableCharacter::ApplyEquipment(const s32* pEquip)
{
    if (pEquip == nullptr) {
        return;
    }
    // The array needs at least four entries. RefillStats looks this id up to choose the starting
    // stage, so equipment has to be applied before it.
    m_nCostumeId = pEquip[3];
    m_weaponTable.anReserved[0] = pEquip[2];
}

// Copies the world, head and weapon matrices only; motions and costume stage stay as they are.
void CPlayableCharacter::CopyPoseFrom(const CPlayableCharacter* pOther)
{
    if (pOther == nullptr || pOther == this) {
        return;
    }
    SetWorldMatrix(pOther->GetWorldMatrixRef());
    SetHeadMatrix(&pOther->m_mHeadMatrix);
    for (s32 i = 0; i < CHARA_WEAPON_MATRICES; ++i) {
        m_amWeapon[i] = pOther->m_amWeapon[i];
    }
}
