// Enemy scenes: the placed records of a stage's data that make its enemies
// appear. Each scene has a box area, up to five entries (enemy kind, how
// many at a time, level, scale range, respawn stock, drop mode) and the
// clauses under which it starts and ends. CEnemySceneCtrl reads a stage's
// scene block into the pool "ENM_OBJ_MEM", starts and ends scenes when the
// event controller asks, spawns their enemies through the enemy manager on
// a timer, keeps each entry's counts, decides when a scene is cleared and
// answers the event conditions about enemy kinds and groups.
//
// Scene kinds by name prefix: "EnmSolo" (0, spawns at the scene's place),
// "EnmGroup" (1, spawns entries one by one at random points of its area),
// "EnmBoss" (2, spawns at its place in a physics slot); the rest of the name
// is the scene's number (a decimal, -1 when absent or not a number).
//
// Threads: stepped on "MainThread" by the event controller; the enemy
// manager changes the counts in the same phase. Each group of counts has
// its own mutex, taken by every setter.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "chara/enemy_links.h"
#include "system/cwaitobject.h"
#include "system/vector.h"
#include "chara/chara_world.h"

struct CharaResource;

// How a scene finds the loaded resource set of an entry's character (null:
// missing or not loaded). The default asks the character resource slots;
// null restores it.
using EnemyResourceFinder = CharaResource* (*)(u32 uKey, u32 uVariantKey);
void SetEnemyResourceFinder(EnemyResourceFinder pfn);

constexpr s32 ENEMY_SCENE_ENTRIES = 5;
constexpr s32 ENEMY_SCENE_NAME_MAX = 31;
constexpr f32 ENEMY_SCENE_INTERVAL = 5.0f;
constexpr s32 ENEMY_SCENE_DROP_VERSION = 101;
constexpr const char* ENEMY_SCENE_POOL = "ENM_OBJ_MEM";

enum : s32 {
    ENEMY_SCENE_NONE = -1,
    ENEMY_SCENE_SOLO = 0,
    ENEMY_SCENE_GROUP = 1,
    ENEMY_SCENE_BOSS = 2,
};

struct CEnemySceneEntry {
    u8 bDone = 0;
    u8 bVersus = 0;
    u32 uKey = 0;
    u32 uVariantKey = 0;
    s32 nRemaining = 0;
    s32 nCount = 0;
    s32 nLive = 0;
    s32 nLevel = 0;
    f32 fMinScale = 0.0f;
    f32 fMaxScale = 0.0f;
    s32 nStock = 0;
    s32 nInitialStock = 0;
    f32 fTimer = 0.0f;
    f32 fInterval = 0.0f;
    s32 nDropMode = -1;
};

// Bounded little-endian reading of the stage's scene block.
class EnemySceneReader {
public:
    EnemySceneReader(const u8* p, size_t n) : m_p(p), m_n(p != nullptr ? n : 0) {}
    bool Ok() const { return m_bOk; }
    size_t Pos() const { return m_pos; }
    void Seek(size_t pos) { m_pos = pos <= m_n ? pos : m_n; }
    bool U8(u8* pOut);
    bool I32(s32* pOut);
    bool F32(f32* pOut);
    // A name: a length byte and that many bytes. A name over 31 bytes, or
    // one cut short, fails the reader.
    bool Name(char (&out)[ENEMY_SCENE_NAME_MAX + 1]);
    // A clause of the shared format (actor/clause_format.h); a damaged one
    // fails the reader.
    bool Clause(EventAreaClause* pOut);
    bool Clause(EventTimerClause* pOut);
    void Fail() { m_bOk = false; }
    // Consumes the next name when it is exactly the word; otherwise the
    // reader is left as it was.
    bool TakeWord(const char* pszWord);

private:
    bool Take(void* pOut, size_t n);
    const u8* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_bOk = true;
};

// The clause readers of the stage event format.
// The scene kind and number of a name.
void ParseEnemySceneName(const char* pszName, s32* pnKind, s32* pnNumber);

class CEnemyScene {
public:
    CEnemyScene() { Reset(); }
    virtual ~CEnemyScene() = default;
    virtual void Reset();
    virtual void Release() { Reset(); }

    // Parses one scene record; false when the block is damaged (the scene
    // is then not kept).
    bool Read(EnemySceneReader& in, s32 nIndex, s32 nVersion);
    void ResetState();
    bool CanStart(const Vector4& pos, CCharaWorldEvents* pEvent);
    void Start();
    void UpdateSpawn(CCharaWorldEvents* pEvent);
    s32 SpawnEntry(CCharaWorldEvents* pEvent, s32 e, const Vector4& pos, const Vector4& rot, s32 nAppearEffect,
                   u8 bPhysics);
    bool IsInsideArea(const Vector4& p, const EventAreaClause& clause) const;
    void CheckClear();
    bool CanEnd(const Vector4& pos, CCharaWorldEvents* pEvent);
    void End(CCharaWorldEvents* pEvent);
    bool HasLiveEntry(u32 uKey);

    // ---- setters, each under its mutex
    void SetSpawning(u8 b);
    void SetEntryDone(s32 e, u8 b);
    void SetEntryRemaining(s32 e, s32 v);
    void SetEntryLive(s32 e, s32 v);
    void SetEntryStock(s32 e, s32 v);
    // Changes by a step under the same mutexes (a fall's counts).
    void AddEntryRemaining(s32 e, s32 d);
    void AddEntryLive(s32 e, s32 d);
    void AddEntryStock(s32 e, s32 d);
    void SetRearm(u8 b);

    // ---- accessors
    bool HasAppeared() const { return m_bAppeared != 0; }
    bool IsCleared() const { return m_bCleared != 0; }
    bool IsSpawning() const { return m_bSpawning != 0; }
    bool IsRearmed() const { return m_bRearm != 0; }
    s32 GetKind() const { return m_nKind; }
    s32 GetNumber() const { return m_nNumber; }
    s32 GetIndex() const { return m_nIndex; }
    s32 GetEntryCount() const { return m_nEntries; }
    s32 GetClearStreak() const { return m_nClearStreak; }
    const CEnemySceneEntry* GetEntry(s32 e) const { return ValidEntry(e) ? &m_aEntry[e] : nullptr; }
    CEnemySceneEntry* EntryForTest(s32 e) { return ValidEntry(e) ? &m_aEntry[e] : nullptr; }
    u32 GetEntryKey(s32 e) const { return ValidEntry(e) ? m_aEntry[e].uKey : 0; }
    u32 GetEntryVariantKey(s32 e) const { return ValidEntry(e) ? m_aEntry[e].uVariantKey : 0; }
    u8 GetEntryVersus(s32 e) const { return ValidEntry(e) ? m_aEntry[e].bVersus : 0; }
    s32 GetEntryRemaining(s32 e) const { return ValidEntry(e) ? m_aEntry[e].nRemaining : 0; }
    s32 GetEntryLive(s32 e) const { return ValidEntry(e) ? m_aEntry[e].nLive : 0; }
    s32 GetEntryStock(s32 e) const { return ValidEntry(e) ? m_aEntry[e].nStock : 0; }
    const Vector4& GetPosition() const { return m_vPosition; }
    const Vector4& GetRotation() const { return m_vRotation; }
    const Vector4& GetScale() const { return m_vScale; }
    const EventAreaClause& GetClause(s32 i) const { return i == 0 ? m_clause1 : m_clause2; }
    const EventTimerClause& GetEndClause() const { return m_endClause; }
    u8 GetFlagByte() const { return m_bFlag; }
    void SetField(CCharaWorldField* p) { m_pField = p; }

private:
    bool ValidEntry(s32 e) const { return e >= 0 && e < m_nEntries; }
    void ClearState();

    u8 m_bAppeared;
    u8 m_bCleared;
    u8 m_bSpawning;
    u8 m_bRearm;
    s32 m_nKind;
    s32 m_nNumber;
    s32 m_nIndex;
    s32 m_nEntries;
    s32 m_nClearStreak;
    CEnemySceneEntry m_aEntry[ENEMY_SCENE_ENTRIES];
    Vector4 m_vPosition;
    Vector4 m_vRotation;
    Vector4 m_vScale;
    EventAreaClause m_clause1;
    EventAreaClause m_clause2;
    EventTimerClause m_endClause;
    u8 m_bFlag;
    CCharaWorldField* m_pField;
    CMutex m_spawnMutex;
    CMutex m_doneMutex;
    CMutex m_liveMutex;
    CMutex m_remainingMutex;
    CMutex m_stockMutex;
};

class CEnemySceneCtrl {
public:
    CEnemySceneCtrl() = default;
    virtual ~CEnemySceneCtrl();
    CEnemySceneCtrl(const CEnemySceneCtrl&) = delete;
    CEnemySceneCtrl& operator=(const CEnemySceneCtrl&) = delete;

    // Reads the block of nSize bytes (stage data of version nVersion). A
    // damaged scene stops the reading; the scenes before it are kept.
    void Load(const void* pBlock, size_t nSize, s32 nVersion);
    void Clear();
    void Release();
    void ResetAll();
    s32 CollectKeys(u32* puKeys, s32 nCapacity, u32* puVariants, s32 nIgnored, u8* pbVersus);
    s32 CountBossEnemies();
    void CheckStart(const Vector4& pos, CCharaWorldEvents* pEvent);
    void CheckEnd(const Vector4& pos, CCharaWorldEvents* pEvent);
    void Update(CCharaWorldEvents* pEvent);
    bool IsKeyAlive(u32 uKey);
    bool IsGroupAlive(s32 nNumber);
    bool IsKeyCleared(u32 uKey);
    bool IsGroupCleared(s32 nNumber);
    bool AreAppearedCleared();
    bool AreAllCleared();
    // The stage's field for ground probes (null: no field).
    void SetField(CCharaWorldField* p);

    s32 GetCount() const { return m_nCount; }
    CEnemyScene* GetScene(s32 i) { return i >= 0 && i < m_nCount ? &m_pScenes[i] : nullptr; }
    const CEnemyScene* GetScene(s32 i) const { return i >= 0 && i < m_nCount ? &m_pScenes[i] : nullptr; }

private:
    s32 m_nCount = 0;
    CEnemyScene* m_pScenes = nullptr;
    const void* m_pData = nullptr;
    CCharaWorldField* m_pField = nullptr;
};
