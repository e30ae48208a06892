/*
 * Reads enemy scenes from a length-prefixed binary block and runs them during a stage. The reader
 * moves one position through the block and latches its first failure, while each scene takes its
 * transform, entries and clauses from it in a fixed order. The controller owns the scenes in one
 * memory pool and drives them: CheckStart starts one, Update lets it spawn through the enemy
 * manager and checks whether it is used up, and CheckEnd removes its enemies. Live, remaining and
 * stock counts decide the clearing, and their setters lock one mutex per field.
 */
#include "chara/cenemyscene.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "chara/cenemy.h"
#include "chara/chara_links.h"
#include "data/chara_resource.h"
#include "system/cgamemem.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "system/random_gen.h"

namespace {

constexpr f32 kCenemyscenePi = 3.14159265f;
// A ground height at or below this is taken as no ground.
constexpr f32 kCenemysceneNoGround = -65536.0f;
constexpr s32 kPointTries = 512;
constexpr s32 kSettleTries = 10;
constexpr f32 kSettleRise = 200.0f;
constexpr size_t kSceneMinBytes = 1 + 36 + 1;  // name length, transform, keyword length

// Brings an angle into the range above -pi up to pi by at most one turn: 270 degrees becomes -90.
// An input more than three half-turns from zero stays outside the range.
f32 WrapAngle(f32 a)
{
    if (a <= -kCenemyscenePi) {
        a += 2.0f * kCenemyscenePi;
    } else if (a > kCenemyscenePi) {
        a -= 2.0f * kCenemyscenePi;
    }
    return a;
}

// Returns false and leaves the height untouched when there is no ground. The negated comparison
// also rejects a height that is not a number.
bool ProbeGround(CCharaWorldField* pField, const Vector4& p, f32* pfHeight)
{
    Vector4 out = p;
    if (!CharaStageLink().Get().GetGroundPoint(pField, p, &out) || !(out.y > kCenemysceneNoGround)) {
        return false;
    }
    *pfHeight = out.y;
    return true;
}

// Gives the resource only when it is ready for use, so an enemy still being loaded counts as not
// found.
CharaResource* FindLoadedResource(u32 uKey, u32 uVariantKey)
{
    (void)uVariantKey;
    CharaResource* pRes = FindCharaResource(uKey);
    CharaRequest req{uKey, 0, 0, 0, 0};
    return pRes != nullptr && IsCharaResourceReady(&req) ? pRes : nullptr;
}

EnemyResourceFinder s_pfnFindResource = &FindLoadedResource;

}  // namespace

// Replaces the lookup that SpawnEntry uses; null brings back the default, so the pointer can be
// called without a check.
void SetEnemyResourceFinder(EnemyResourceFinder pfn) { s_pfnFindResource = pfn != nullptr ? pfn : &FindLoadedResource; }

// ---- reader

bool EnemySceneReader::Take(void* pOut, size_t n)
{
    if (!m_bOk || n > m_n - m_pos) {
        m_bOk = false;
        return false;
    }
    std::memcpy(pOut, m_p + m_pos, n);
    m_pos += n;
    return true;
}

// Tests for an optional keyword, stored as a length byte and its letters: "Solo" is a 4 followed
// by four letters and moves the position by 5. Another word is no error and leaves the position
// alone, so the next field can read it. Since false can also mean a damaged block, callers check
// Ok afterwards.
bool EnemySceneReader::TakeWord(const char* pszWord)
{
    const size_t n = std::strlen(pszWord);
    if (m_bOk && m_pos < m_n && m_p[m_pos] == n && n > m_n - m_pos - 1) {
        m_bOk = false;  // a name of the word's length that runs past the block
        return false;
    }
    if (!m_bOk || m_pos >= m_n || m_p[m_pos] != n || n > m_n - m_pos - 1 ||
        std::memcmp(m_p + m_pos + 1, pszWord, n) != 0) {
        return false;
    }
    m_pos += 1 + n;
    return true;
}

bool EnemySceneReader::U8(u8* pOut) { return Take(pOut, 1); }
bool EnemySceneReader::I32(s32* pOut) { return Take(pOut, 4); }
bool EnemySceneReader::F32(f32* pOut) { return Take(pOut, 4); }

bool EnemySceneReader::Name(char (&out)[ENEMY_SCENE_NAME_MAX + 1])
{
    out[0] = '\0';
    u8 n = 0;
    if (!U8(&n)) {
        return false;
    }
    // The buffer has one more byte than the longest name, which leaves room for the terminator.
    if (n > ENEMY_SCENE_NAME_MAX) {
        m_bOk = false;
        return false;
    }
    if (!Take(out, n)) {
        return false;
    }
    out[n] = '\0';
    return true;
}

// Works on a copy of the position and stores it back only on success, so a failed clause does not
// move the reader.
bool EnemySceneReader::Clause(EventAreaClause* pOut)
{
    size_t uAt = m_pos;
    if (!m_bOk || !ReadAreaClause(ByteView(m_p, m_n), &uAt, pOut)) {
        m_bOk = false;
        return false;
    }
    m_pos = uAt;
    return true;
}

bool EnemySceneReader::Clause(EventTimerClause* pOut)
{
    size_t uAt = m_pos;
    if (!m_bOk || !ReadTimerClause(ByteView(m_p, m_n), &uAt, pOut)) {
        m_bOk = false;
        return false;
    }
    m_pos = uAt;
    return true;
}

// Splits a name into kind and number. "EnmGroup12" gives the second kind and 12, and "EnmBoss-3"
// gives the third and -3. With no digits, a stray character or too large a value the kind stays
// and the number is -1; an unknown prefix gives no kind at all.
void ParseEnemySceneName(const char* pszName, s32* pnKind, s32* pnNumber)
{
    // The index in this table is stored as the kind, so its order has to match the scene kind
    // constants.
    static const char* const kPrefix[3] = {"EnmSolo", "EnmGroup", "EnmBoss"};
    *pnKind = ENEMY_SCENE_NONE;
    *pnNumber = -1;
    for (s32 k = 0; k < 3; ++k) {
        const size_t n = std::strlen(kPrefix[k]);
        if (std::strncmp(pszName, kPrefix[k], n) != 0) {
            continue;
        }
        *pnKind = k;
        const char* p = pszName + n;
        if (*p == '\0') {
            return;
        }
        bool bNeg = false;
        if (*p == '-') {
            bNeg = true;
            ++p;
        }
        if (*p == '\0') {
            return;
        }
        s64 v = 0;
        for (; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9') {
                return;
            }
            v = v * 10 + (*p - '0');
            // Checked after each digit, so the 64-bit sum cannot overflow however long the name
            // is.
            if (v > 0x7FFFFFFF) {
                return;  // beyond a 32-bit number: not a number
            }
        }
        *pnNumber = s32(bNeg ? -v : v);
        return;
    }
}

// ---- scene

void CEnemyScene::ClearState()
{
    m_bAppeared = m_bCleared = m_bSpawning = m_bRearm = 0;
    m_nKind = ENEMY_SCENE_NONE;
    m_nNumber = -1;
    m_nIndex = 0;
    m_nEntries = 0;
    m_nClearStreak = 0;
    for (CEnemySceneEntry& e : m_aEntry) {
        e = CEnemySceneEntry();
    }
    m_vPosition = m_vRotation = m_vScale = Vector4();
    ClearAreaClause(&m_clause1);
    ClearAreaClause(&m_clause2);
    ClearTimerClause(&m_endClause);
    m_bFlag = 0;
    m_pField = nullptr;
}

void CEnemyScene::Reset() { ClearState(); }

// Fills the scene from the reader in the exact order of the stored fields. On false the scene is
// only partly filled, and Load destroys it.
bool CEnemyScene::Read(EnemySceneReader& in, s32 nIndex, s32 nVersion)
{
    ClearState();
    m_nIndex = nIndex;
    char szName[ENEMY_SCENE_NAME_MAX + 1];
    if (!in.Name(szName)) {
        return false;
    }
    ParseEnemySceneName(szName, &m_nKind, &m_nNumber);
    f32 f[9] = {};
    for (f32& x : f) {
        if (!in.F32(&x)) {
            return false;
        }
    }
    m_vPosition = Vector4(f[0], f[1], f[2], 1.0f);
    const f32 kDeg = kCenemyscenePi / 180.0f;
    // Angles are stored in degrees and kept in radians.
    m_vRotation = Vector4(WrapAngle(f[3] * kDeg), WrapAngle(f[4] * kDeg), WrapAngle(f[5] * kDeg), 0.0f);
    m_vScale = Vector4(f[6], f[7], f[8], 1.0f);
    // The entry keyword; any other word is left for the next field.
    s32 nAnnounced = 0;
    if (in.TakeWord("Solo")) {
        nAnnounced = 1;
    } else if (in.TakeWord("Group")) {
        nAnnounced = ENEMY_SCENE_ENTRIES;
    }
    // TakeWord returns false both for a missing keyword and for a damaged one; this tells them
    // apart.
    if (!in.Ok()) {
        return false;
    }
    u32 uVsKey = 0;
    s32 nVsLevel = 0;
    const bool bVs = EnemyStageLink().Get().GetVsOpponent(&uVsKey, &nVsLevel);
    // An entry with this key is a placeholder that is swapped for the versus opponent below.
    const u32 uVsName = CalcNameHash("en_vs");
    for (s32 i = 0; i < nAnnounced; ++i) {
        char szKey[ENEMY_SCENE_NAME_MAX + 1];
        char szVariant[ENEMY_SCENE_NAME_MAX + 1];
        CEnemySceneEntry e;
        if (!in.Name(szKey) || !in.Name(szVariant) || !in.I32(&e.nCount) || !in.I32(&e.nLevel) ||
            !in.F32(&e.fMinScale) || !in.F32(&e.fMaxScale) || !in.I32(&e.nInitialStock)) {
            return false;
        }
        e.nDropMode = -1;
        // Older blocks lack these two fields, and reading them would shift everything after. The
        // number is stored even when the flag is 0, so both are always taken.
        if (nVersion >= ENEMY_SCENE_DROP_VERSION) {
            u8 bHasDrop = 0;
            s32 nDrop = 0;
            if (!in.U8(&bHasDrop) || !in.I32(&nDrop)) {
                return false;
            }
            e.nDropMode = bHasDrop != 0 ? nDrop : -1;
        }
        // Tested after the whole entry was read, so the reader stays in step. Skipped entries
        // leave no gap, and the entry count can be lower than the announced one.
        if (e.nCount < 1) {
            continue;
        }
        e.uKey = CalcNameHash(szKey);
        e.uVariantKey = CalcNameHash(szVariant);
        e.nRemaining = e.nCount;
        e.nStock = e.nInitialStock;
        e.fInterval = ENEMY_SCENE_INTERVAL;
        // Only the key, the level and the versus mark change; counts, scales and variant stay as
        // stored. The level is one above the opponent's.
        if (bVs && e.uKey == uVsName) {
            e.uKey = uVsKey;
            e.bVersus = 1;
            e.nLevel = nVsLevel + 1;
        }
        m_aEntry[m_nEntries++] = e;
    }
    if (nAnnounced > 0) {
        if (!in.Clause(&m_clause1) || !in.U8(&m_bFlag)) {
            return false;
        }
    }
    if (in.TakeWord("AppearOut2")) {
        if (!in.I32(&m_clause2.nJoinMode) || !in.Clause(&m_clause2)) {
            return false;
        }
    }
    if (in.TakeWord("EndOut")) {
        if (!in.Clause(&m_endClause)) {
            return false;
        }
    }
    if (!in.Ok()) {
        return false;
    }
    // The box corners go into both area clauses.
    const f32 hx = m_vScale.x * 0.5f;
    const f32 hz = m_vScale.z * 0.5f;
    const f32 hy = m_vScale.y * 0.5f;
    const f32 c = std::cos(m_vRotation.y);
    const f32 s = std::sin(m_vRotation.y);
    const Vector4 X(hx * c, 0.0f, -hx * s, 0.0f);
    const Vector4 Z(hz * s, 0.0f, hz * c, 0.0f);
    const Vector4& P = m_vPosition;
    Vector4 corner[4] = {P.Add(X).Add(Z), P.Add(X).Sub(Z), P.Sub(X).Sub(Z), P.Sub(X).Add(Z)};
    for (s32 i = 0; i < 4; ++i) {
        // Alternate corners carry the bottom and the top of the box, so four points describe its
        // height as well. UpdateSpawn takes the highest of them.
        corner[i].y = (i % 2 == 0) ? P.y - hy : P.y + hy;
        corner[i].w = 1.0f;
        m_clause1.avCorner[i] = corner[i];
        m_clause2.avCorner[i] = corner[i];
    }
    return true;
}

// Clears the progress flags but keeps the entries and their counts, which Start refills when the
// scene is not rearmed.
void CEnemyScene::ResetState()
{
    m_bAppeared = m_bCleared = m_bSpawning = m_bRearm = 0;
    m_nClearStreak = 0;
}

// A scene starts once unless it was rearmed. The join mode combines the two area clauses: 0 needs
// both to hold, any other value needs either one. A second clause with a negative kind is left
// out.
bool CEnemyScene::CanStart(const Vector4& pos, CCharaWorldEvents* pEvent)
{
    if (m_bSpawning != 0 || (m_bAppeared != 0 && m_bRearm == 0)) {
        return false;
    }
    CEnemyStageLinks& L = EnemyStageLink().Get();
    const bool bFirst = L.TestCondition(pEvent, &m_clause1, pos) > 0;
    if (m_clause2.nKind < 0) {
        return bFirst;
    }
    if (L.TestCondition(pEvent, &m_clause2, pos) > 0) {
        return m_clause2.nJoinMode != 0 || bFirst;
    }
    return m_clause2.nJoinMode == 0 ? false : bFirst;
}

// Begins a run. A fresh start refills the counts from the scene data, while a rearmed one keeps
// what remained and reopens only entries with enemies left.
void CEnemyScene::Start()
{
    m_bAppeared = 1;
    SetSpawning(1);
    m_nClearStreak = 0;
    for (s32 i = 0; i < m_nEntries; ++i) {
        CEnemySceneEntry& e = m_aEntry[i];
        SetEntryLive(i, 0);
        e.fInterval = ENEMY_SCENE_INTERVAL;
        e.fTimer = ENEMY_SCENE_INTERVAL;
        if (m_bRearm == 0) {
            SetEntryDone(i, 0);
            SetEntryRemaining(i, e.nCount);
            SetEntryStock(i, e.nInitialStock);
        } else if (e.nRemaining > 0) {
            SetEntryDone(i, 0);
        }
    }
    // Cleared only after the loop, which still needs to know which kind of start this is.
    m_bRearm = 0;
    m_endClause.fTimer = 0.0f;
}

// Builds one request and passes it to the manager. Returns 1 when an enemy came and 0 otherwise.
s32 CEnemyScene::SpawnEntry(CCharaWorldEvents* pEvent, s32 iEntry, const Vector4& pos, const Vector4& rot,
                            s32 nAppearEffect, u8 bPhysics)
{
    if (!ValidEntry(iEntry)) {
        return 0;
    }
    CEnemySceneEntry& e = m_aEntry[iEntry];
    CharaResource* pRes = s_pfnFindResource(e.uKey, e.uVariantKey);
    // Marking the entry done lets a group move on to its next entry instead of waiting for this
    // one.
    if (pRes == nullptr) {
        SetEntryDone(iEntry, 1);
        return 0;
    }
    CEnemySpawn req;
    req.uKey = e.uKey;
    req.uVariantKey = e.uVariantKey;
    req.bKind = 0;
    req.nLevel = e.nLevel;
    req.nAppearEffect = nAppearEffect;
    req.nEntryIndex = iEntry;
    req.nDropMode = e.nDropMode;
    req.bPhysics = bPhysics;
    req.bVersus = e.bVersus;
    req.vPosition = pos;
    req.vRotation = rot;
    // One random factor serves the three axes, so the enemy keeps its proportions.
    const f32 s = RandFloatRange(e.fMinScale, e.fMaxScale);
    req.vScale = Vector4(s, s, s, 1.0f);
    req.pScene = this;
    req.pEventCtrl = pEvent;
    req.pResource = pRes;
    if (m_pField != nullptr) {
        // Each try starts 200 units higher, from 200 up to 2,000 above the given point, and the
        // first ground found sets the height. If none is found, the given height is used.
        Vector4 probe = pos;
        for (s32 i = 0; i < kSettleTries; ++i) {
            probe.y += kSettleRise;
            f32 h = 0.0f;
            if (ProbeGround(m_pField, probe, &h)) {
                req.vPosition.y = h;
                break;
            }
        }
    }
    CEnemyMgr* pMgr = EnemyStageLink().Get().GetEventEnemyMgr(pEvent);
    if (pMgr == nullptr) {
        pMgr = GetEnemyMgr();
    }
    if (pMgr == nullptr || pMgr->Spawn(&req) == nullptr) {
        return 0;  // tried again next frame: the timer stays run out
    }
    AddEntryLive(iEntry, 1);
    // Spawning does not lower the remaining count, so the entry is done when the living enemies
    // cover it. With 3 remaining, the third spawn makes 3 live and ends the entry.
    if (e.nRemaining <= e.nLive) {
        SetEntryDone(iEntry, 1);
    }
    e.fTimer = e.fInterval;
    return 1;
}

// One frame of spawning. Solo and boss scenes bring a single enemy from entry 0 at the scene's own
// position; groups work through their entries in order and scatter the enemies over the area.
void CEnemyScene::UpdateSpawn(CCharaWorldEvents* pEvent)
{
    if (m_bRearm != 0) {
        SetSpawning(0);
        return;
    }
    const f32 dt = GetScaledFrameStep();
    if (m_nKind == ENEMY_SCENE_SOLO || m_nKind == ENEMY_SCENE_BOSS) {
        if (m_nEntries <= 0) {
            return;
        }
        CEnemySceneEntry& e = m_aEntry[0];
        e.fTimer -= dt;
        const bool bBoss = m_nKind == ENEMY_SCENE_BOSS;
        // With this clause kind a boss does not wait for the interval.
        if (bBoss && m_clause1.nKind == 5) {
            e.fTimer = 0.0f;
        }
        // Spawning ends only on success. After a failure the timer is still run out, so the next
        // frame tries again.
        if (e.fTimer <= 0.0f && SpawnEntry(pEvent, 0, m_vPosition, m_vRotation, bBoss ? 0 : 1, bBoss ? 1 : 0) != 0) {
            SetSpawning(0);
            if (bBoss) {
                EnemyStageLink().Get().NoteBossCame();
            }
        }
        return;
    }
    if (m_nKind != ENEMY_SCENE_GROUP) {
        return;
    }
    s32 i = 0;
    // The first entry that is not done is the current one, so a later entry waits until those
    // before it are finished.
    while (i < m_nEntries && m_aEntry[i].bDone != 0) {
        ++i;
    }
    if (i >= m_nEntries) {
        return;
    }
    CEnemySceneEntry& e = m_aEntry[i];
    e.fTimer -= dt;
    if (e.fTimer <= 0.0f) {
        // Bounds of the area in x and z, plus its top, so that the ground is probed from the
        // highest corner.
        f32 x0 = m_clause1.avCorner[0].x, x1 = x0, z0 = m_clause1.avCorner[0].z, z1 = z0;
        f32 y = m_clause1.avCorner[0].y;
        for (const Vector4& c : m_clause1.avCorner) {
            x0 = std::fmin(x0, c.x);
            x1 = std::fmax(x1, c.x);
            z0 = std::fmin(z0, c.z);
            z1 = std::fmax(z1, c.z);
            y = std::fmax(y, c.y);
        }
        const Vector4 rot(0.0f, RandFloatRange(0.0f, 2.0f * kCenemyscenePi), 0.0f, 0.0f);
        Vector4 point;
        bool bFound = false;
        // A turned box fills only part of its bounds; at 45 degrees a square covers half of them.
        // Points outside the box or without ground are drawn again, up to the limit.
        for (s32 t = 0; t < kPointTries && !bFound; ++t) {
            const Vector4 p(RandFloatRange(x0, x1), y, RandFloatRange(z0, z1), 1.0f);
            if (!IsInsideArea(p, m_clause1)) {
                continue;
            }
            if (m_pField == nullptr) {
                break;  // no field: the first point inside ends the search without success
            }
            f32 h = 0.0f;
            if (ProbeGround(m_pField, p, &h)) {
                point = p;
                bFound = true;
            }
        }
        if (!bFound) {
            Vector4 leader;
            // With no usable point the enemy appears at the leader, or at the origin when there is
            // no leader.
            point = EnemyStageLink().Get().GetLeaderPosition(&leader) ? leader : Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        }
        SpawnEntry(pEvent, i, point, rot, 1, 0);
    }
    // A group stops spawning when its last entry is done.
    if (i == m_nEntries - 1 && m_aEntry[i].bDone != 0) {
        SetSpawning(0);
    }
}

// For each corner the point must not lie behind it in the direction of the next corner, and the
// four edges of the rectangle thus bound its four sides. With corners (50, 20), (50, -20), (-50,
// -20) and (-50, 20), the point (60, 0) passes the first edge with 800 but fails the second with
// -1000. Height is ignored.
bool CEnemyScene::IsInsideArea(const Vector4& p, const EventAreaClause& clause) const
{
    for (s32 i = 0; i < 4; ++i) {
        const Vector4& a = clause.avCorner[i];
        const Vector4& b = clause.avCorner[(i + 1) % 4];
        const f32 d = (b.x - a.x) * (p.x - a.x) + (b.z - a.z) * (p.z - a.z);
        if (d < 0.0f) {
            return false;
        }
    }
    return true;
}

// An entry is used up only when its stock is below zero and nothing is live or remaining; a stock
// of 0 still keeps the scene open. Two such checks in a row are needed, and a single busy one
// starts the streak again.
void CEnemyScene::CheckClear()
{
    bool bEmpty = true;
    for (s32 i = 0; i < m_nEntries; ++i) {
        const CEnemySceneEntry& e = m_aEntry[i];
        if (e.nStock >= 0 || e.nLive > 0 || e.nRemaining > 0) {
            bEmpty = false;
        }
    }
    if (!bEmpty) {
        m_nClearStreak = 0;
        return;
    }
    ++m_nClearStreak;
    if (m_nClearStreak > 1) {
        // The setters of the live count drop the cleared flag under this same mutex, so the two
        // cannot interleave.
        CMutexGuard lock(m_liveMutex);
        m_bCleared = 1;
    }
}

bool CEnemyScene::CanEnd(const Vector4& pos, CCharaWorldEvents* pEvent)
{
    return EnemyStageLink().Get().TestTimerCondition(pEvent, &m_endClause, pos) > 0;
}

// Ends the scene by force. Setting it as appeared keeps CanStart from accepting it later unless it
// is rearmed.
void CEnemyScene::End(CCharaWorldEvents* pEvent)
{
    m_bAppeared = 1;
    SetSpawning(0);
    CEnemyMgr* pMgr = EnemyStageLink().Get().GetEventEnemyMgr(pEvent);
    if (pMgr == nullptr) {
        pMgr = GetEnemyMgr();
    }
    if (pMgr != nullptr) {
        pMgr->RemoveScene(m_nIndex);
    }
}

bool CEnemyScene::HasLiveEntry(u32 uKey)
{
    for (s32 i = 0; i < m_nEntries; ++i) {
        if (m_aEntry[i].uKey == uKey && m_aEntry[i].nLive > 0) {
            return true;
        }
    }
    return false;
}

void CEnemyScene::SetSpawning(u8 b)
{
    CMutexGuard lock(m_spawnMutex);
    m_bSpawning = b;
}

void CEnemyScene::SetEntryDone(s32 e, u8 b)
{
    if (!ValidEntry(e)) {
        return;
    }
    CMutexGuard lock(m_doneMutex);
    m_aEntry[e].bDone = b;
}

void CEnemyScene::SetEntryRemaining(s32 e, s32 v)
{
    if (!ValidEntry(e)) {
        return;
    }
    CMutexGuard lock(m_remainingMutex);
    m_aEntry[e].nRemaining = v;
}

// A live enemy means that the scene is not cleared, so a positive count also takes the flag back.
// AddEntryLive follows the same rule.
void CEnemyScene::SetEntryLive(s32 e, s32 v)
{
    if (!ValidEntry(e)) {
        return;
    }
    CMutexGuard lock(m_liveMutex);
    m_aEntry[e].nLive = v;
    if (v > 0) {
        m_bCleared = 0;
    }
}

void CEnemyScene::SetEntryStock(s32 e, s32 v)
{
    if (!ValidEntry(e)) {
        return;
    }
    CMutexGuard lock(m_stockMutex);
    m_aEntry[e].nStock = v;
}

void CEnemyScene::AddEntryRemaining(s32 e, s32 d)
{
    if (!ValidEntry(e)) {
        return;
    }
    CMutexGuard lock(m_remainingMutex);
    m_aEntry[e].nRemaining += d;
}

void CEnemyScene::AddEntryLive(s32 e, s32 d)
{
    if (!ValidEntry(e)) {
        return;
    }
    CMutexGuard lock(m_liveMutex);
    m_aEntry[e].nLive += d;
    if (m_aEntry[e].nLive > 0) {
        m_bCleared = 0;
    }
}

void CEnemyScene::AddEntryStock(s32 e, s32 d)
{
    if (!ValidEntry(e)) {
        return;
    }
    CMutexGuard lock(m_stockMutex);
    m_aEntry[e].nStock += d;
}

// A rearmed scene must first stop spawning, because CanStart refuses one that still is.
void CEnemyScene::SetRearm(u8 b)
{
    m_bRearm = b;
    if (b != 0) {
        SetSpawning(0);
    }
}

// ---- controller

CEnemySceneCtrl::~CEnemySceneCtrl()
{
    for (s32 i = 0; i < m_nCount; ++i) {
        m_pScenes[i].~CEnemyScene();
    }
}

// Builds the scenes in pool memory. The count is raised from its present value, so the controller
// has to be empty at this point.
void CEnemySceneCtrl::Load(const void* pBlock, size_t nSize, s32 nVersion)
{
    m_pData = pBlock;
    if (pBlock == nullptr) {
        return;
    }
    EnemySceneReader in(static_cast<const u8*>(pBlock), nSize);
    s32 nCount = 0;
    if (!in.I32(&nCount) || nCount <= 0) {
        return;
    }
    // No more scenes than the block could hold.
    const size_t nFit = (nSize - in.Pos()) / kSceneMinBytes;
    // Bounds the allocation whatever count is stored: a block of 384 bytes has 380 left after the
    // count, and 380 / 38 reserves room for at most 10 scenes.
    if (size_t(nCount) > nFit) {
        nCount = s32(nFit);
    }
    if (nCount == 0) {
        return;
    }
    // Rounds the size up to a multiple of 16, for example 1,000 to 1,008. The array steps by the
    // plain size, so the rounded total is always enough.
    const s32 nRecord = s32((sizeof(CEnemyScene) + 15) & ~size_t(15));
    CGameMem* pMem = GetGameMem();
    pMem->AllocDataArea(ENEMY_SCENE_POOL, nRecord * nCount + 16, 16);
    void* pArray = pMem->Alloc(ENEMY_SCENE_POOL, nRecord * nCount, MEM_KIND_DATA, "ENEMY_SCENES");
    if (pArray == nullptr) {
        return;
    }
    m_pScenes = static_cast<CEnemyScene*>(pArray);
    for (s32 i = 0; i < nCount; ++i) {
        CEnemyScene* s = new (&m_pScenes[i]) CEnemyScene();
        s->Reset();
        // Counted before reading and taken back on failure, so the count matches the scenes that
        // are constructed.
        ++m_nCount;
        if (!s->Read(in, i, nVersion)) {
            // A damaged scene ends the block; the scenes before it stay.
            s->~CEnemyScene();
            --m_nCount;
            break;
        }
        s->SetField(m_pField);
    }
}

// Only forgets the scenes: no destructor runs and no memory is returned. Release therefore does
// both around this call.
void CEnemySceneCtrl::Clear()
{
    m_nCount = 0;
    m_pScenes = nullptr;
    m_pData = nullptr;
}

void CEnemySceneCtrl::Release()
{
    for (s32 i = 0; i < m_nCount; ++i) {
        m_pScenes[i].Release();
        m_pScenes[i].~CEnemyScene();
    }
    // Noted before Clear sets the pointer to null, since the pool is freed only if an array was
    // allocated from it.
    const bool bHad = m_pScenes != nullptr;
    Clear();
    if (bHad) {
        GetGameMem()->FreePool(ENEMY_SCENE_POOL);
    }
}

void CEnemySceneCtrl::ResetAll()
{
    for (s32 i = 0; i < m_nCount; ++i) {
        m_pScenes[i].ResetState();
    }
}

// Kept for scenes loaded later as well as passed to the present ones, so it may come before or
// after Load.
void CEnemySceneCtrl::SetField(CCharaWorldField* p)
{
    m_pField = p;
    for (s32 i = 0; i < m_nCount; ++i) {
        m_pScenes[i].SetField(p);
    }
}

// Lists each kind of enemy once, in scene order, and returns how many were written. Without a
// variant array, two entries with the same key but different variants count as one. The versus
// mark is that of the first entry found.
s32 CEnemySceneCtrl::CollectKeys(u32* puKeys, s32 nCapacity, u32* puVariants, s32 nIgnored, u8* pbVersus)
{
    (void)nIgnored;
    if (puKeys == nullptr || nCapacity <= 0) {
        return 0;
    }
    s32 n = 0;
    for (s32 i = 0; i < m_nCount; ++i) {
        const CEnemyScene& s = m_pScenes[i];
        for (s32 e = 0; e < s.GetEntryCount(); ++e) {
            const u32 uKey = s.GetEntryKey(e);
            const u32 uVar = s.GetEntryVariantKey(e);
            bool bKnown = false;
            for (s32 k = 0; k < n && !bKnown; ++k) {
                bKnown = puKeys[k] == uKey && (puVariants == nullptr || puVariants[k] == uVar);
            }
            if (bKnown) {
                continue;
            }
            if (n >= nCapacity) {
                return n;  // the arrays are full: further kinds are not listed
            }
            puKeys[n] = uKey;
            if (puVariants != nullptr) {
                puVariants[n] = uVar;
            }
            if (pbVersus != nullptr) {
                pbVersus[n] = s.GetEntryVersus(e);
            }
            ++n;
        }
    }
    return n;
}

// Sums what remains in the boss scenes, whether they have appeared or not.
s32 CEnemySceneCtrl::CountBossEnemies()
{
    s32 n = 0;
    for (s32 i = 0; i < m_nCount; ++i) {
        const CEnemyScene& s = m_pScenes[i];
        if (s.GetKind() != ENEMY_SCENE_BOSS) {
            continue;
        }
        for (s32 e = 0; e < s.GetEntryCount(); ++e) {
            // Counts come from the scene data: negatives add nothing and the
            // sum saturates.
            const s32 r = s.GetEntryRemaining(e);
            if (r > 0) {
                // The limit is compared before adding, so the sum itself cannot overflow.
                n = n > INT32_MAX - r ? INT32_MAX : n + r;
            }
        }
    }
    return n;
}

// Starts at most one scene per call. When several could start, the first in the block wins and the
// others wait for a later call.
void CEnemySceneCtrl::CheckStart(const Vector4& pos, CCharaWorldEvents* pEvent)
{
    for (s32 i = 0; i < m_nCount; ++i) {
        CEnemyScene& s = m_pScenes[i];
        if (!s.IsSpawning() && s.CanStart(pos, pEvent)) {
            s.Start();
            return;
        }
    }
}

void CEnemySceneCtrl::CheckEnd(const Vector4& pos, CCharaWorldEvents* pEvent)
{
    for (s32 i = 0; i < m_nCount; ++i) {
        if (m_pScenes[i].CanEnd(pos, pEvent)) {
            m_pScenes[i].End(pEvent);
            return;
        }
    }
}

// Spawning comes before the clear check, so an enemy that appears in this frame already counts as
// live. Cleared scenes are not checked again until a live enemy takes their flag back.
void CEnemySceneCtrl::Update(CCharaWorldEvents* pEvent)
{
    for (s32 i = 0; i < m_nCount; ++i) {
        CEnemyScene& s = m_pScenes[i];
        if (s.IsSpawning()) {
            s.UpdateSpawn(pEvent);
        }
        if (s.HasAppeared() && !s.IsCleared()) {
            s.CheckClear();
        }
    }
}

bool CEnemySceneCtrl::IsKeyAlive(u32 uKey)
{
    for (s32 i = 0; i < m_nCount; ++i) {
        if (m_pScenes[i].HasAppeared() && m_pScenes[i].HasLiveEntry(uKey)) {
            return true;
        }
    }
    return false;
}

// Several scenes can share a number, and groups without a valid one share -1, so the search goes
// on past a match with nobody alive.
bool CEnemySceneCtrl::IsGroupAlive(s32 nNumber)
{
    for (s32 i = 0; i < m_nCount; ++i) {
        const CEnemyScene& s = m_pScenes[i];
        if (!s.HasAppeared() || s.GetKind() != ENEMY_SCENE_GROUP || s.GetNumber() != nNumber) {
            continue;
        }
        for (s32 e = 0; e < s.GetEntryCount(); ++e) {
            if (s.GetEntryLive(e) > 0) {
                return true;
            }
        }
    }
    return false;
}

// One cleared scene with this key is enough, even if another scene still has such enemies.
bool CEnemySceneCtrl::IsKeyCleared(u32 uKey)
{
    for (s32 i = 0; i < m_nCount; ++i) {
        const CEnemyScene& s = m_pScenes[i];
        if (!s.IsCleared()) {
            continue;
        }
        for (s32 e = 0; e < s.GetEntryCount(); ++e) {
            if (s.GetEntryKey(e) == uKey) {
                return true;
            }
        }
    }
    return false;
}

bool CEnemySceneCtrl::IsGroupCleared(s32 nNumber)
{
    for (s32 i = 0; i < m_nCount; ++i) {
        const CEnemyScene& s = m_pScenes[i];
        if (s.GetKind() == ENEMY_SCENE_GROUP && s.GetNumber() == nNumber && s.IsCleared()) {
            return true;
        }
    }
    return false;
}

// True also when no scene has appeared yet; scenes still to come are ignored.
bool CEnemySceneCtrl::AreAppearedCleared()
{
    for (s32 i = 0; i < m_nCount; ++i) {
        if (m_pScenes[i].HasAppeared() && !m_pScenes[i].IsCleared()) {
            return false;
        }
    }
    return true;
}

// Scenes that have not appeared count against this one. Without any scenes the answer is true.
bool CEnemySceneCtrl::AreAllCleared()
{
    for (s32 i = 0; i < m_nCount; ++i) {
        if (!m_pScenes[i].HasAppeared() || !m_pScenes[i].IsCleared()) {
            return false;
        }
    }
    return true;
}
