// CEnemy: one enemy slot (its body's load and placement, hold and silent
// removal, the scene counts of a fall, the defeat callbacks and the gauge).
#include "chara/cenemy.h"

#include <algorithm>
#include <cmath>

#include "chara/cenemyscene.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_links.h"
#include "chara/enemy_links.h"
#include "data/chara_resource.h"
#include "graphics/ccamera.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "system/cvsync.h"
#include "system/geometry.h"
#include "system/random_gen.h"
#include "system/shared_state.h"

namespace {

// Carries one enemy slot from its load to its fall. Each slot claims an id in a table shared by
// the process, and the body's callbacks get that id instead of a pointer, so FromId can answer
// null for a slot that is gone. Load needs the memory block and field set beforehand, and Reset
// and Release clear both, so they must be set again before the next load. Update then advances the
// body, and the two defeat callbacks pay out items, money and experience. CaptureGauge copies what
// DrawInfo later draws.
constexpr s32 kMaxEnemyIds = 512;
CEnemy* s_apEnemy[kMaxEnemyIds] = {};

constexpr f32 kFreshFadeEnd = 40.0f;
constexpr f32 kFreshFadeStart = 25.0f;
constexpr f32 kFreshBrainWait = 40.0f;
constexpr f32 kFreshHideTime = 10.0f;
constexpr f32 kVersusMeter = 1000.0f;
constexpr f32 kHoldWait = 30.0f;
constexpr s32 kAirMoves = 2;
constexpr s32 kIdleVoice = 7;
constexpr s32 kItemKindLasting = 2;
constexpr s32 kItemKindDrop = 1;

// Takes the lowest free index. With the table full it returns -1, which FromId turns into null, so
// callbacks with that id do nothing.
s32 RegisterEnemy(CEnemy* p)
{
    for (s32 i = 0; i < kMaxEnemyIds; ++i) {
        if (s_apEnemy[i] == nullptr) {
            s_apEnemy[i] = p;
            return i;
        }
    }
    return -1;
}

}  // namespace

CEnemy::CEnemy() : m_pCamera(nullptr), m_nId(RegisterEnemy(this)) { ClearBlock(); }

CEnemy::~CEnemy()
{
    // The entry is cleared only if it still names this object; the range check also covers an id
    // of -1.
    if (m_nId >= 0 && m_nId < kMaxEnemyIds && s_apEnemy[m_nId] == this) {
        s_apEnemy[m_nId] = nullptr;
    }
}

CEnemy* CEnemy::FromId(s32 nId) { return nId >= 0 && nId < kMaxEnemyIds ? s_apEnemy[nId] : nullptr; }

// Also drops the memory block, field and item pointers, but leaves the body, brain, camera and id
// alone.
void CEnemy::ClearBlock()
{
    m_bGaugeShown = 0;
    m_pChara = nullptr;
    m_nHeld = 0;
    m_nLoaded = 0;
    m_pField = nullptr;
    m_bPhysics = 0;
    m_bCounted = 0;
    m_bRemoved = 0;
    m_bSceneCounted = 0;
    m_pMemory = nullptr;
    m_nMemorySize = 0;
    m_nEntryIndex = 0;
    m_nDropMode = 0;
    m_pScene = nullptr;
    m_pItems = nullptr;
    m_pEvent = nullptr;
    m_hold = EnemyHoldState();
}

void CEnemy::Reset()
{
    ClearBlock();
    m_body.Reset();
    m_brain.Reset();
    // Kind and visibility are set after the body's reset, as they are after each body reset in
    // Load.
    m_body.SetKind(CAST_KIND_ENEMY);
    m_body.SetShown(true);
}

void CEnemy::Release()
{
    m_body.Release();
    m_brain.Reset();
    // Only the pointer to the memory block is forgotten; the block itself is not freed here and
    // stays with whoever passed it to SetMemory.
    ClearBlock();
}

void CEnemy::Start()
{
    if (m_pChara != nullptr) {
        m_pChara->Spawn();
    }
    m_nHeld = 0;
    m_hold = EnemyHoldState();
}

void CEnemy::Stop()
{
    if (m_pChara != nullptr) {
        m_pChara->ClearState();
        m_pChara->SetActive(false);
    }
    m_nHeld = 0;
    m_hold = EnemyHoldState();
    // m_nLoaded keeps its value, so GetPlayable can still return the body of a stopped slot while
    // GetCharacter returns null.
    m_pChara = nullptr;
}

void CEnemy::Update()
{
    if (m_pChara == nullptr) {
        return;
    }
    if (m_pEvent != nullptr) {
        CCast* pAttacker = m_pChara->HitRecord().pHitAttacker;
        if (pAttacker != nullptr && pAttacker->GetKind() == 0) {
            EnemyStageLink().Get().MarkTarget(m_pEvent, m_pChara->GetCharaName());
        }
    }
    // Marking happens once per hold: with a frame unit of 1.0 the wait of 30 is reached on the
    // thirtieth update. Nothing is removed here; the mark is only left in the hold state.
    if (m_hold.bHeld != 0 && m_hold.bMarked == 0) {
        m_hold.fTimer += GetScaledFrameUnit();
        if (m_hold.fTimer >= m_hold.fWait) {
            m_hold.bMarked = 1;
        }
    }
    m_pChara->Update(1.0f);
}

bool CEnemy::Load(const CEnemySpawn& req, const PlayableSetup& setup, FacialController* pFacial)
{
    // 1.
    m_pChara = &m_body;
    m_nLoaded = 1;
    m_nDropMode = req.nDropMode;
    // 2. Reuse by key, or a fresh load into the slot's block.
    if (m_body.GetCharaName() != req.uKey || req.uKey == 0) {
        if (m_body.GetCharaName() != 0) {
            m_body.Release();
            m_body.Reset();
            m_body.SetKind(CAST_KIND_ENEMY);
            m_body.SetShown(true);
        }
        m_body.SetFacialController(pFacial);
        m_body.SetPack(req.pResource != nullptr ? &req.pResource->Asset : nullptr);
        // The load advances this local cursor, so m_pMemory keeps pointing at the start of the
        // block for the next load.
        u8* pCursor = m_pMemory;
        s32 nUsed = 0;
        // The smaller bound wins: a slot of 71,680 bytes is limited to 71,680, and a block above
        // 2,101,248 is still cut to that.
        const s32 nLimit = std::min(m_nMemorySize, ENEMY_BODY_LOAD_LIMIT);
        const bool bFits = m_body.Load(req.uKey, req.nLevel, &setup, &pCursor, &nUsed, nullptr, nLimit);
        // The used size is checked as well as the result, so a load that reports success but went
        // over the limit is also undone.
        if (!bFits || nUsed > nLimit) {
            // The body does not fit the slot: nothing of it stays.
            m_body.Release();
            m_body.Reset();
            m_body.SetKind(CAST_KIND_ENEMY);
            m_body.SetShown(true);
            m_pChara = nullptr;
            m_nLoaded = 0;
            return false;
        }
        m_body.SetCharaName(req.uKey);
    } else {
        // The same character is already loaded, so clearing its state is enough and the slot's
        // block is not loaded again.
        m_body.ClearState();
    }
    // 3.
    m_bPhysics = req.bPhysics;
    m_nEntryIndex = req.nEntryIndex;
    m_pScene = req.pScene;
    m_pEvent = req.pEventCtrl;
    // A reused slot must start with these marks clear, or the defeat of the new enemy would be
    // taken as already counted.
    m_bCounted = 0;
    m_bRemoved = 0;
    m_bSceneCounted = 0;
    // 4.
    if (m_bPhysics != 0) {
        m_body.GetPhysics()->SetOwner(&m_body);
        m_body.GetPhysics()->Setup();
    }
    // 5.
    m_brain.BindTable(m_body.GetAiTable(), req.nLevel, 1);
    m_brain.Start();
    m_body.SetBrain(&m_brain);
    // 6.
    m_body.SetUndying(false);
    m_body.SetFieldCtrl(m_pField);
    // 7.
    Place(req.vPosition, req.vRotation, req.vScale, req.nAppearEffect);
    // 8.
    m_body.SetLevel(req.nLevel);
    m_body.InitStats();
    // 9.
    m_body.StartFadeOut(kFreshFadeEnd, kFreshFadeStart);
    m_body.SetBrainWait(kFreshBrainWait);
    m_body.SetHideTime(kFreshHideTime);
    // 10.
    if (req.bVersus != 0) {
        // The maximum is raised before the meter is filled, so the added 1,000 has room.
        m_body.SetMaxStageMeterRaw(kVersusMeter);
        m_body.AddStageMeter(kVersusMeter);
    }
    return true;
}

void CEnemy::Place(const Vector4& pos, const Vector4& rot, const Vector4& scale, s32 nAppearEffect)
{
    CPlayableCharacter& b = m_body;
    b.SetPosition(pos);
    b.SetRotation(rot);
    b.SetSavedPosition(pos);
    b.SetRotationAndTarget(rot);
    // The request's scale multiplies the one the body carries: 1.5 on a body at 2.0 gives 3.0.
    // Without a scale the request's is used as it is.
    const Vector4* pOld = b.GetScale();
    b.SetScale(pOld != nullptr ? Vector4(scale.x * pOld->x, scale.y * pOld->y, scale.z * pOld->z, scale.w * pOld->w)
                               : scale);
    b.InitActionVoice();
    b.Spawn();
    b.PlayActionVoice(kIdleVoice, -1);
    b.SetMaxAirJumps(kAirMoves);
    // Both callbacks get the slot's id, which they resolve through FromId when they run.
    b.SetDeactivateCallback(&CEnemy::OnVanish, m_nId);
    b.SetDeathCallback(&CEnemy::OnKillingBlow, m_nId);
    b.SetStand();
    EnemyCharaFacts facts;
    GetEnemyCharaFacts(&b, &facts);
    if (facts.nClass == 2) {
        EnemyStageLink().Get().NoteBigEnemyEntry(&b);
    }
    if (nAppearEffect == 1) {
        PlayEffect(ENEMY_APPEAR_EFFECT);
    }
}

s32 CEnemy::PlayEffect(s32 nEffect)
{
    if (m_pChara == nullptr) {
        return -1;
    }
    EffectParam p;
    p.Init(m_pChara);
    p.uEffectId = u32(nEffect);
    const Vector4& pos = *m_pChara->GetPosition();
    // The effect sits at half the body's height and grows with its radius: 70 gives the
    // character's own scale, 140 twice that. The w of position and scale is fixed at 1.
    p.position = Vector4(pos.x, pos.y + m_pChara->GetHalfHeight(), pos.z, 1.0f);
    p.rotation = *m_pChara->GetRotation();
    const f32 s = m_pChara->GetRadius() / 70.0f;
    const Vector4& sc = *m_pChara->GetScale();
    p.scale = Vector4(sc.x * s, sc.y * s, sc.z * s, 1.0f);
    p.fSpeed = 1.0f;
    return EffectBankPlay(p);
}

void CEnemy::Hold()
{
    if (m_pChara == nullptr) {
        return;
    }
    // Calling this again on a held enemy starts the wait over and takes back the mark.
    m_nHeld = 1;
    m_hold.bHeld = 1;
    m_hold.bMarked = 0;
    m_hold.fTimer = 0.0f;
    m_hold.fWait = kHoldWait;
}

void CEnemy::Remove(u8 bSilent)
{
    if (m_pChara == nullptr || !m_pChara->IsActive()) {
        return;
    }
    // Stored before the hit points go to 0, so the flag is in place for whatever follows. Without
    // bSilent the body is left to fall through its death action; with it, it is deactivated at
    // once.
    m_bRemoved = bSilent;
    m_pChara->SetHp(0.0f);
    if (bSilent != 0) {
        m_pChara->Deactivate(true);
    }
}

void CEnemy::ReportDefeat()
{
    if (m_pChara != nullptr) {
        EnemyStageLink().Get().CountDefeat(m_pEvent, m_pChara->GetCharaName());
    }
}

bool CEnemy::TakeSceneCount()
{
    // A latch: the first call after a load returns true and later ones false, until the next load
    // clears it.
    if (m_bSceneCounted != 0) {
        return false;
    }
    m_bSceneCounted = 1;
    return true;
}

void CEnemy::UpdateSceneCounts(bool bRespawn)
{
    CEnemyScene* s = m_pScene;
    const s32 e = m_nEntryIndex;
    // A slot without a scene, or with an index outside the scene's entries, changes no counts.
    if (s == nullptr || e < 0 || e >= s->GetEntryCount()) {
        return;
    }
    // With no stock left the entry loses one live and one remaining enemy, and its stock becomes
    // -1. With stock left the remaining count is untouched and the entry is opened for spawning
    // again: a stock of 2 drops to 1 if bRespawn is set and otherwise stays 2.
    if (s->GetEntryStock(e) <= 0) {
        s->SetEntryStock(e, -1);
        s->AddEntryLive(e, -1);
        s->AddEntryRemaining(e, -1);
    } else {
        s->SetSpawning(1);
        s->AddEntryLive(e, -1);
        s->SetEntryDone(e, 0);
        if (bRespawn) {
            s->AddEntryStock(e, -1);
        }
    }
}

void CEnemy::OnVanish(s32 nId, bool bSilent)
{
    CEnemy* p = FromId(nId);
    if (p == nullptr || p->m_pChara == nullptr || bSilent) {
        return;
    }
    CCharacter* c = p->m_pChara;
    CEnemyStageLinks& L = EnemyStageLink().Get();
    const Vector4 pos = *c->GetPosition();
    // Mode 2 gives a lasting item and a notice, mode 0 scatters one item, and other modes give
    // nothing at this step. The drop chance below is rolled in each mode.
    if (p->m_nDropMode == 2) {
        L.SpawnItem(p->m_pItems, kItemKindLasting, pos, true);
        L.NoteEnemyEvent(c);
    } else if (p->m_nDropMode == 0) {
        L.ScatterItems(p->m_pItems, pos, 1);
    }
    EnemyCharaFacts facts;
    GetEnemyCharaFacts(c, &facts);
    if (facts.bHasDropEntry && L.RollDropChance(facts.nDropChance & 0xFFFF)) {
        L.SpawnItem(p->m_pItems, kItemKindDrop, pos, false);
    }
}

void CEnemy::OnKillingBlow(s32 nId, s32 nSilent)
{
    CEnemy* p = FromId(nId);
    if (p == nullptr || p->m_pChara == nullptr || nSilent != 0) {
        return;
    }
    CCharacter* c = p->m_pChara;
    CEnemyStageLinks& L = EnemyStageLink().Get();
    EnemyCharaFacts facts;
    GetEnemyCharaFacts(c, &facts);
    const s32 nAmount = L.RollDropAmount(c->GetCharaName(), facts.nMoneyMin, facts.nMoneyMax);
    if (nAmount > 0) {
        // The upper bound is the smaller of the amount and 3: an amount of 2 draws from 1 to 2, an
        // amount of 50 from 1 to 3.
        const s32 nCount = nAmount == 1 ? 1 : GetRandomGen().GetIntRange(1, std::min(nAmount, 3));
        L.ScatterItems(p->m_pItems, *c->GetPosition(), nCount);
    }
    // The floor keeps a rate of 0 from wiping out the reward: 50 experience at rate 0 still pays
    // 5.
    const f32 fRate = std::max(facts.fExperienceRate, 0.1f);
    L.AddPartyExperience(facts.fExperience * fRate);
}

void CEnemy::CaptureGauge(bool bShown)
{
    CCharacter* c = m_pChara;
    // Cleared first and set last, so each early return leaves the gauge hidden.
    m_bGaugeShown = 0;
    if (!bShown || c == nullptr) {
        return;
    }
    const f32 fMax = c->Stats().fMaxHp;
    EnemyCharaFacts facts;
    GetEnemyCharaFacts(c, &facts);
    m_vGaugeAnchor = *c->GetPosition();
    m_vGaugeAnchor.y += facts.fGaugeHeight;
    m_nGaugeClass = facts.nClass;
    // A maximum of 0 gives an empty bar instead of a division by zero. 30 of 120 hit points give
    // 0.25.
    m_fGaugeRatio = std::clamp(fMax > 0.0f ? c->Stats().fHp / fMax : 0.0f, 0.0f, 1.0f);
    m_bGaugeShown = 1;
}

void CEnemy::DrawInfo(const Matrix44& view, const Matrix44& projection)
{
    if (m_bGaugeShown == 0 || m_pCamera == nullptr) {
        return;
    }
    Vector4 anchor = m_vGaugeAnchor;
    Vector4 eye;
    m_pCamera->GetPosition(&eye);
    Vector4 d = eye.Sub(anchor);
    const f32 fLen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The anchor is pulled toward the camera, further for class 2. With the camera exactly on the
    // anchor there is no direction, so the step is skipped.
    const f32 fToward = m_nGaugeClass == 2 ? 100.0f : 30.0f;
    if (fLen > 0.0f) {
        anchor = anchor.Add(d.Scale(fToward / fLen));
    }
    anchor.w = 1.0f;
    Matrix44 T;
    MakeTranslationMatrix(&T, anchor);
    Vector4 screen;
    WorldToScreen(&screen, T, view, projection);
    const f32 w = f32(GetScreenWidth());
    const f32 h = f32(GetScreenHeight());
    // Anchors outside the screen or the depth range draw nothing. The negated form of the depth
    // test also rejects a depth that is not a number.
    if (w <= 0.0f || h <= 0.0f || screen.x < 0.0f || screen.x > w || screen.y < 0.0f || screen.y > h ||
        !(screen.z > 0.0f && screen.z < 1.0f)) {
        return;
    }
    // Pixels become coordinates from -1 to 1 with y turned upward: on a screen 1280 wide, x 640
    // gives 0, and y 0 gives 1.
    const f32 cx = 2.0f * screen.x / w - 1.0f;
    const f32 cy = 1.0f - 2.0f * screen.y / h;
    // The range of 2 spans the whole screen, so 50 / w is 25 pixels and the bar is 50 wide at any
    // resolution. Likewise 1 / h is half a pixel.
    const f32 hw = 50.0f / w;
    const f32 v = 1.0f / h;
    const f32 z = screen.z;
    auto quad = [z](f32 x0, f32 x1, f32 y0, f32 y1, f32 r, f32 g, f32 b) {
        const PrimVertexColor q[4] = {{x1, y1, z, r, g, b, 1.0f},
                                      {x1, y0, z, r, g, b, 1.0f},
                                      {x0, y1, z, r, g, b, 1.0f},
                                      {x0, y0, z, r, g, b, 1.0f}};
        DrawPrim(q, 4);
    };
    const f32 fRatio = m_fGaugeRatio;
    // Grey frame, black ground and red fill share one depth, so their order matters. The frame is
    // 2 pixels high, the other two 1.
    quad(cx - hw, cx + hw, cy - 2.0f * v, cy + 2.0f * v, 0.3f, 0.3f, 0.3f);
    quad(cx - hw, cx + hw, cy - v, cy + v, 0.0f, 0.0f, 0.0f);
    // The left edge stays fixed and the right one moves: a ratio of 0.5 ends the fill at cx.
    quad(cx - hw, cx - hw + 2.0f * hw * fRatio, cy - v, cy + v, 1.0f, 0.0f, 0.0f);
}
