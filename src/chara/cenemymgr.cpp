// CEnemyMgr: the stage's pool of 44 enemy slots.
#include <algorithm>
#include <cmath>

#include "chara/cenemy.h"
#include "chara/cenemyscene.h"
#include "chara/chara_links.h"
#include "chara/enemy_links.h"
#include "data/chara_resource.h"
#include "data/medal_book.h"
#include "graphics/ccamera.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "system/achievement.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"
#include "system/matrix_fast.h"

namespace {

// Init points this at the manager being set up. The destructor and Release clear it only while it
// still names the same manager, so the end of an older one cannot drop a newer one.
CEnemyMgr* s_pEnemyMgr = nullptr;

// Kept as a square (1,500 * 1,500) so that IsInGaugeRange needs no square root.
constexpr f32 kGaugeRangeSq = 2250000.0f;  // 1,500 units
constexpr f32 kGaugeHeightRange = 250.0f;
constexpr s32 kLessEqual = 3;

}  // namespace

CEnemyMgr* GetEnemyMgr() { return s_pEnemyMgr; }

CEnemyMgr::CEnemyMgr()
    : m_pCameraMgr(nullptr),
      m_pEngaged(nullptr),
      m_nActive(0),
      m_nTotal(0),
      m_nPlain(0),
      m_nPhysics(0),
      m_nBossDemand(0),
      m_nDefeats(0),
      m_anState(),
      m_pItems(nullptr),
      m_pField(nullptr),
      m_pSlotBlock(nullptr),
      m_apSlotMemory(),
      m_fCirclingPhase(0.0f),
      m_bStageFlag(0)
{
}

CEnemyMgr::~CEnemyMgr()
{
    if (s_pEnemyMgr == this) {
        s_pEnemyMgr = nullptr;
    }
}

void CEnemyMgr::ResetFacials()
{
    for (FacialController& f : m_aFacial) {
        f.Clear();
    }
}

// Makes this manager the current one and empties the pool. The slot block is only forgotten here,
// not freed, so Init belongs before AllocSlotMemory or after Release.
void CEnemyMgr::Init()
{
    s_pEnemyMgr = this;
    m_pCameraMgr = nullptr;
    m_pEngaged = nullptr;
    m_nActive = m_nTotal = m_nPlain = m_nPhysics = m_nBossDemand = m_nDefeats = 0;
    m_setup.Clear();
    m_pItems = nullptr;
    m_pField = nullptr;
    m_pSlotBlock = nullptr;
    std::fill(std::begin(m_apSlotMemory), std::end(m_apSlotMemory), nullptr);
    for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
        m_aSlot[i].Reset();
        m_anState[i] = 0;
        m_aRequest[i] = CEnemySpawn();
    }
    m_fCirclingPhase = 0.0f;
    ResetFacials();
}

// Splits one arena block into consecutive pieces, plain slots first and physics slots after them,
// so a slot's index alone tells its size. Spawn and GetSlotRange rely on the same boundary at
// m_nPlain. Returns false only when bytes were needed and the arena gave none; the slot pointers
// are then null.
bool CEnemyMgr::AllocSlotMemory(s32 nPlain, s32 nPhysics)
{
    nPhysics = std::clamp(nPhysics, 0, ENEMY_SLOTS);
    nPlain = std::max(nPlain, 0);
    // Physics slots take precedence and plain ones give way. Asking for 40 plain and 10 physics
    // makes 50, so plain drops to 44 - 10 = 34.
    if (nPlain + nPhysics > ENEMY_SLOTS - 1) {
        nPlain = ENEMY_SLOTS - nPhysics;
    }
    if (m_pSlotBlock != nullptr) {
        ArenaFree(ENEMY_SLOT_ARENA, m_pSlotBlock);  // a second call replaces the block
        m_pSlotBlock = nullptr;
    }
    m_nPlain = nPlain;
    m_nPhysics = nPhysics;
    m_nTotal = nPlain + nPhysics;
    const s32 nBytes = nPlain * ENEMY_PLAIN_SLOT_BYTES + nPhysics * ENEMY_PHYSICS_SLOT_BYTES;
    m_pSlotBlock = static_cast<u8*>(ArenaAlloc(ENEMY_SLOT_ARENA, nBytes, 16, "ENEMY_SLOTS"));
    u8* p = m_pSlotBlock;
    for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
        m_apSlotMemory[i] = nullptr;
        // Slots past the total, or the whole pool after a failed allocation, keep a null pointer.
        if (p == nullptr || i >= m_nTotal) {
            continue;
        }
        m_apSlotMemory[i] = p;
        p += i < nPlain ? ENEMY_PLAIN_SLOT_BYTES : ENEMY_PHYSICS_SLOT_BYTES;
    }
    // A request for zero slots counts as success even without a block.
    return m_pSlotBlock != nullptr || nBytes == 0;
}

// Keeps the setup for later, since Spawn passes it to each slot's Load. The slots get the camera
// that is active at the time of this call.
void CEnemyMgr::Setup(const PlayableSetup& setup)
{
    m_setup = setup;
    m_pCameraMgr = setup.pCameraMgr;
    CCamera* pCamera = CharaCameraLink().Get().GetActiveCamera(m_pCameraMgr);
    for (CEnemy& e : m_aSlot) {
        e.SetCamera(pCamera);
    }
}

void CEnemyMgr::SetField(CCharaWorldField* p)
{
    m_pField = p;
    for (CEnemy& e : m_aSlot) {
        e.SetField(p);
    }
}

void CEnemyMgr::SetItemCtrl(CCharaWorldItems* p)
{
    m_pItems = p;
    for (CEnemy& e : m_aSlot) {
        e.SetItemCtrl(p);
    }
}

// Decides whether a request must go to a physics slot. A loaded costume pack is enough; otherwise
// the model needs more than one body file. Counts of 0, 1 and 1 sum to 2 and give true, while a
// single BODY gives 1 and false. The resource must not be null, which Spawn checks first.
bool CEnemyMgr::IsBigRequest(const CEnemySpawn& req) const
{
    CCatAsset& a = req.pResource->Asset;
    if (a.IsLoaded(CHARA_PACK_COSTUME)) {
        return true;
    }
    const s32 n = a.CountFilesNamed(CHARA_PACK_MODEL, "BODY") + a.CountFilesNamed(CHARA_PACK_MODEL, "BODYUP") +
                  a.CountFilesNamed(CHARA_PACK_MODEL, "BODYDOWN");
    return n > 1;
}

// Gives a half-open range of slot indices. With 30 plain slots, 6 physics slots and a boss demand
// of 9, a physics request gets 30 to 35 and a plain one gets 0 to 32, because the demand exceeds
// the physics slots by 3. A demand of 6 or less would leave the plain range at 0 to 29.
void CEnemyMgr::GetSlotRange(bool bPhysicsSlot, s32* pnFirst, s32* pnEnd) const
{
    if (bPhysicsSlot) {
        *pnFirst = m_nPlain;
        *pnEnd = m_nPlain + m_nPhysics;
    } else {
        *pnFirst = 0;
        // Boss scenes widen the plain range into the physics slots; it never
        // passes the pool.
        *pnEnd = std::min(m_nPlain + std::max(0, m_nBossDemand - m_nPhysics), ENEMY_SLOTS);
    }
    *pnEnd = std::min(*pnEnd, ENEMY_SLOTS);
}

// Finds an idle slot in the range that suits the request, hands it memory, loads the character and
// sets its kind. Returns null on a missing resource, a full range or a failed load; in those cases
// the active count and the stored request stay as they were, so the caller may simply try again.
CPlayableCharacter* CEnemyMgr::Spawn(const CEnemySpawn* pReq)
{
    // 1.
    if (pReq == nullptr || pReq->pResource == nullptr) {
        return nullptr;
    }
    const CEnemySpawn& req = *pReq;
    // 2, 3.
    s32 nFirst = 0;
    s32 nEnd = 0;
    GetSlotRange(IsBigRequest(req) || req.bPhysics != 0, &nFirst, &nEnd);
    // 4.
    s32 iSlot = -1;
    // Three passes go from best to worst match, and a hit in one skips the later ones through the
    // iSlot test. This first pass looks for an idle character that already has the requested key.
    for (s32 i = nFirst; i < nEnd && iSlot < 0; ++i) {
        CCharacter* c = m_aSlot[i].GetCharacter();
        if (c != nullptr && !c->IsActive() && c->GetCharaName() == req.uKey) {
            iSlot = i;
        }
    }
    // Next choice is a slot with no character, or an idle one whose name key is 0, so no other
    // enemy's character is displaced yet.
    for (s32 i = nFirst; i < nEnd && iSlot < 0; ++i) {
        CCharacter* c = m_aSlot[i].GetCharacter();
        if (c == nullptr || (!c->IsActive() && c->GetCharaName() == 0)) {
            iSlot = i;
        }
    }
    // As a last resort an idle slot holding some other enemy is taken. It has to be released and
    // reset before the new load, and is then given the item and field controllers again.
    for (s32 i = nFirst; i < nEnd && iSlot < 0; ++i) {
        CCharacter* c = m_aSlot[i].GetCharacter();
        if (c == nullptr || !c->IsActive()) {
            iSlot = i;
            m_aSlot[i].Release();
            m_aSlot[i].Reset();
            m_aSlot[i].SetItemCtrl(m_pItems);
            m_aSlot[i].SetField(m_pField);
        }
    }
    if (iSlot < 0) {
        return nullptr;
    }
    CEnemy& e = m_aSlot[iSlot];
    // 5.
    e.SetField(m_pField);
    // The size must follow the same plain/physics boundary that AllocSlotMemory used to cut the
    // block, even when a plain request was placed in a physics slot.
    e.SetMemory(m_apSlotMemory[iSlot], iSlot < m_nPlain ? ENEMY_PLAIN_SLOT_BYTES : ENEMY_PHYSICS_SLOT_BYTES);
    FacialController* pFacial = nullptr;
    // Versus enemies borrow a facial controller from the shared set. One is free when no slot's
    // body refers to it; if every one is lent, Load receives null.
    if (req.bVersus == 1) {
        for (FacialController& f : m_aFacial) {
            bool bLent = false;
            for (CEnemy& o : m_aSlot) {
                bLent = bLent || o.GetBody()->GetFacialCtrl() == &f;
            }
            if (!bLent) {
                pFacial = &f;
                break;
            }
        }
    }
    // 6.
    if (!e.Load(req, m_setup, pFacial)) {
        return nullptr;
    }
    m_aRequest[iSlot] = req;
    m_anState[iSlot] = 2;
    // 7.
    CPlayableCharacter* pBody = e.GetBody();
    pBody->SetKind(req.bKind != 0 ? CAST_KIND_ENEMY_FLAGGED : CAST_KIND_ENEMY);
    if (req.bKind == 0) {
        pBody->SetFlag(CAST_FLAG_PUSHABLE);
    } else {
        pBody->ClearFlag(CAST_FLAG_PUSHABLE);
    }
    // 8.
    ++m_nActive;
    return pBody;
}

// Runs one enemy's frame. The slot must hold an active character, as Update ensures, because the
// pointer is used without a check.
void CEnemyMgr::UpdateSlot(s32 i, const Matrix44& cameraMatrix)
{
    (void)cameraMatrix;
    CEnemy& e = m_aSlot[i];
    CCharacter* c = e.GetCharacter();
    // A marked enemy is taken out without a defeat: setting it as counted keeps the branch below
    // from scoring it later.
    if (e.HoldState().bMarked != 0) {
        c->Deactivate(true);
        e.SetCounted();
    } else if (c->IsDead()) {
        // A dead character stays in its slot for more than one frame, so the counted mark makes
        // the defeat, the medal and the achievement test happen once per enemy.
        if (!e.IsRemoved() && !e.IsCounted()) {
            ++m_nDefeats;
            e.ReportDefeat();
            // Each defeat counts towards the medal of the enemy's kind.
            AddEnemyMedalCount(c->GetCharaName(), 1);
            e.SetCounted();
            EnemyCharaFacts facts;
            GetEnemyCharaFacts(c, &facts);
            if (facts.nClass == 2) {
                EnemyStageLink().Get().NoteBigEnemyDefeat(c);
            }
            // Tested for equality, so the unlock is requested when the count reaches the number
            // and not again on later defeats.
            if (m_nDefeats == ENEMY_DEFEAT_ACHIEVEMENT_COUNT) {
                UnlockAchievement(ENEMY_DEFEAT_ACHIEVEMENT);
            }
        }
        // The scene learns of the loss only after the fade is done, which is later than the defeat
        // count above.
        if (c->IsFadeDone() && e.TakeSceneCount()) {
            e.UpdateSceneCounts(true);
            if (!e.IsPhysics()) {
                e.PlayEffect(ENEMY_FALL_EFFECT);
            }
        }
    }
    e.Update();
    if (CPlayableCharacter* pBody = e.GetPlayable()) {
        const s32 m = EnemyStageLink().Get().GetEngagedMember(pBody);
        // If several enemies qualify, the one in the highest slot is kept, since each match
        // overwrites the last.
        if (m == 0 || m == 1) {
            m_pEngaged = pBody;
        }
    }
}

void CEnemyMgr::Update(f32 fStep)
{
    (void)fStep;
    m_pEngaged = nullptr;
    Matrix44 cameraMatrix;
    Mat44Identity(&cameraMatrix);
    if (CCamera* pCamera = CharaCameraLink().Get().GetActiveCamera(m_pCameraMgr)) {
        Matrix44 view;
        pCamera->GetView(&view);
        Mat44Inverse(&cameraMatrix, view);
    }
    // The active count serves as a budget that lets the scan stop early. With 3 active enemies in
    // slots 0, 4 and 7, slots 8 and up are not visited.
    s32 nBudget = m_nActive;
    for (s32 i = 0; i < ENEMY_SLOTS && nBudget >= 1; ++i) {
        CCharacter* c = m_aSlot[i].GetCharacter();
        if (c == nullptr) {
            continue;
        }
        if (!c->IsActive()) {
            --m_anState[i];
            continue;
        }
        UpdateSlot(i, cameraMatrix);
        --nBudget;
    }
    // Budget left after the whole pool was scanned means that some enemies went inactive. A count
    // of 5 with 3 found leaves 2, and the count becomes 3.
    if (nBudget > 0) {
        m_nActive -= nBudget;
    }
}

void CEnemyMgr::AnimateOne(s32 i)
{
    CCharacter* c = i >= 0 && i < ENEMY_SLOTS ? m_aSlot[i].GetCharacter() : nullptr;
    if (c != nullptr && c->IsActive()) {
        c->Animate(GetScaledFrameUnit() * EnemyStageLink().Get().GetStageSpeed());
    }
}

void CEnemyMgr::CalcAll()
{
    for (CEnemy& e : m_aSlot) {
        CCharacter* c = e.GetCharacter();
        if (c != nullptr && c->IsActive()) {
            c->CalcNodes();
        }
    }
}

// Stops the slots and zeroes the counters but keeps the slot memory, so the pool can be filled
// again without AllocSlotMemory.
void CEnemyMgr::StopAll()
{
    m_nActive = 0;
    m_nDefeats = 0;
    m_pEngaged = nullptr;
    for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
        m_aSlot[i].Stop();
        m_anState[i] = 0;
    }
}

// The slots are released before the block is freed, because they were handed pieces of it.
void CEnemyMgr::Release()
{
    for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
        m_aSlot[i].Release();
        m_anState[i] = 0;
        m_apSlotMemory[i] = nullptr;
    }
    if (m_pSlotBlock != nullptr) {
        ArenaFree(ENEMY_SLOT_ARENA, m_pSlotBlock);
        m_pSlotBlock = nullptr;
    }
    if (s_pEnemyMgr == this) {
        s_pEnemyMgr = nullptr;
    }
    ResetFacials();
}

void CEnemyMgr::AddMapPoints()
{
    CEnemyStageLinks& L = EnemyStageLink().Get();
    for (CEnemy& e : m_aSlot) {
        CCharacter* c = e.GetCharacter();
        if (c == nullptr || !c->IsActive()) {
            continue;
        }
        EnemyCharaFacts facts;
        GetEnemyCharaFacts(c, &facts);
        L.AddMapPoint(facts.nMapPointType, *c->GetPosition());
        if (facts.nMapPointType == 4) {
            L.RaiseSoundAlert();
        }
    }
}

// Decides for each slot whether its gauge is shown and notes whether there is one at all. It has
// to run before DrawInfo, which relies on that note.
void CEnemyMgr::CaptureGauges()
{
    CEnemyStageLinks& L = EnemyStageLink().Get();
    Vector4 leader;
    // The leader's position is filled only when this holds, so bLeader comes first in the test
    // below and keeps an unset position from being read.
    const bool bLeader = L.IsEnemyInfoShown() && L.GetLeaderPosition(&leader);
    m_bAnyGauge = 0;
    for (CEnemy& e : m_aSlot) {
        CCharacter* c = e.GetCharacter();
        const bool bShown = bLeader && c != nullptr && !c->IsDead() && c->Stats().fMaxHp > 0.0f && c->IsActive() &&
                            e.GetCamera() != nullptr && IsInGaugeRange(*c->GetPosition(), leader);
        e.CaptureGauge(bShown);
        m_bAnyGauge |= bShown ? 1 : 0;
    }
}

// Draws the captured gauges. The prim matrices are set to identity and the real view and
// projection go to each slot instead.
void CEnemyMgr::DrawInfo(const Matrix44& view, const Matrix44& projection)
{
    if (m_bAnyGauge == 0) {
        return;
    }
    Matrix44 I;
    Mat44Identity(&I);
    const u32 uMode = GetRenderMode();
    SetPrimWorld(I);
    SetPrimView(I);
    SetPrimProjection(I);
    SetRenderMode(0);
    SetCullMode(2);
    SetPrimVertexType(PRIM_VERTEX_COLOR);
    SetPrimKind(PRIM_KIND_STRIP);
    DisableAlphaTest();
    SetZFunc(kLessEqual);
    for (CEnemy& e : m_aSlot) {
        e.DrawInfo(view, projection);
    }
    // The render mode returns to its saved value, whereas the cull mode is set to 1 whatever it
    // was before.
    SetRenderMode(uMode);
    SetCullMode(1);
}

// Needs both a distance below 1,500 and a height difference of at most 250. Offsets of 1,200, 100
// and 800 give 2,090,000 and pass; with a height of 300 the sum of 2,170,000 is still in range,
// but the height test rejects it.
bool CEnemyMgr::IsInGaugeRange(const Vector4& p, const Vector4& leader)
{
    const f32 dx = p.x - leader.x;
    const f32 dy = p.y - leader.y;
    const f32 dz = p.z - leader.z;
    return dx * dx + dy * dy + dz * dz < kGaugeRangeSq && std::fabs(dy) <= kGaugeHeightRange;
}

// Holds the active enemies of the scene with this number. Rearming the scene stops its spawning
// and lets CanStart accept it again.
void CEnemyMgr::HoldScene(s32 nSceneNumber)
{
    for (CEnemy& e : m_aSlot) {
        CCharacter* c = e.GetCharacter();
        if (c == nullptr || !c->IsActive() || e.IsHeld() || e.GetScene() == nullptr ||
            e.GetScene()->GetNumber() != nSceneNumber) {
            continue;
        }
        e.GetScene()->SetRearm(1);
        e.Hold();
    }
}

void CEnemyMgr::StopBrains()
{
    for (CEnemy& e : m_aSlot) {
        e.GetBrain()->bActive = 0;
    }
}

// Compares squared distances over active characters, dead ones still in their slot included. On a
// tie the lower slot wins, and null means that none was active.
CCharacter* CEnemyMgr::FindNearest(const Vector4& pos)
{
    CCharacter* pBest = nullptr;
    f32 fBest = 0.0f;
    s32 nBudget = m_nActive;
    for (s32 i = 0; i < ENEMY_SLOTS && nBudget > 0; ++i) {
        CCharacter* c = m_aSlot[i].GetCharacter();
        if (c == nullptr || !c->IsActive()) {
            continue;
        }
        --nBudget;
        const Vector4 d = c->GetPosition()->Sub(pos);
        const f32 f = d.x * d.x + d.y * d.y + d.z * d.z;
        if (pBest == nullptr || f < fBest) {
            pBest = c;
            fBest = f;
        }
    }
    return pBest;
}

// The radius is exclusive. The physics flag is only ever raised, so the caller has to clear it
// beforehand.
s32 CEnemyMgr::CountWithin(const Vector4& pos, f32 fRadius, u8* pbPhysics)
{
    s32 n = 0;
    s32 nBudget = m_nActive;
    for (s32 i = 0; i < ENEMY_SLOTS && nBudget > 0; ++i) {
        CCharacter* c = m_aSlot[i].GetCharacter();
        if (c == nullptr || !c->IsActive()) {
            continue;
        }
        --nBudget;
        const Vector4 d = c->GetPosition()->Sub(pos);
        if (d.x * d.x + d.y * d.y + d.z * d.z < fRadius * fRadius) {
            ++n;
            if (pbPhysics != nullptr && m_aSlot[i].IsPhysics()) {
                *pbPhysics = 1;
            }
        }
    }
    return n;
}

// Unlike the active count, this leaves out characters that are dead but still in their slot.
s32 CEnemyMgr::CountLiving()
{
    s32 n = 0;
    for (CEnemy& e : m_aSlot) {
        CCharacter* c = e.GetCharacter();
        if (c != nullptr && c->IsActive() && !c->IsDead()) {
            ++n;
        }
    }
    return n;
}

// Matches by scene index, not by the number that HoldScene uses. The stored request outlives its
// enemy, so the active test keeps stale entries out.
void CEnemyMgr::RemoveScene(s32 nSceneIndex)
{
    for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
        CCharacter* c = m_aSlot[i].GetCharacter();
        const CEnemyScene* s = m_aRequest[i].pScene;
        if (c == nullptr || !c->IsActive() || s == nullptr || s->GetIndex() != nSceneIndex) {
            continue;
        }
        m_aSlot[i].Remove(1);
    }
}
