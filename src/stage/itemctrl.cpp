/*
 * Owns a fixed set of ITEM_MAX items, spawns them into free places and pays out the picked ones.
 * Init comes first, Load queues the archive and IsLoaded is polled until it is in; Build makes the
 * pools and the items. Spawn needs both halves, the checked models and the built items, and
 * returns null until then. One index ties everything together: item i sits at list position i and
 * uses work block i. UpdateAll steps the listed items, then grants or removes those that are done.
 */
#include "stage/itemctrl.h"

#include <new>

#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "graphics/kmd/ckmd_toon.h"
#include "stage/fieldobj_links.h"
#include "system/cgamemem.h"
#include "system/geometry.h"
#include "system/name_hash.h"
#include "system/random_gen.h"

namespace {

constexpr const char* kPackName = "ITEM_COM";
constexpr const char* kResourcePool = "ITEM_COM_RESOURCE";
constexpr const char* kItemctrlWorkPool = "ITEM_MTX_MEM";
constexpr const char* kItemPool = "ITEM_OBJ_MEM";
constexpr f32 kFullTurn = 6.2831855f;

// Each item counts rounded up to 16 bytes, so a size of 1000 would count as 1008.
// ITEM_OBJ_POOL_SIZE is the lower limit, and the pool grows if the items need more.
s32 ItemPoolSize()
{
    const s32 nItem = (static_cast<s32>(sizeof(CItemBase)) + 15) & ~15;
    return nItem * ITEM_MAX > ITEM_OBJ_POOL_SIZE ? nItem * ITEM_MAX : ITEM_OBJ_POOL_SIZE;
}

}  // namespace

CItemCtrl::CItemCtrl() { ClearFields(); }

CItemCtrl::~CItemCtrl() { Release(); }

void CItemCtrl::ClearFields()
{
    m_pItems = nullptr;
    m_links = ItemCtrlLinks{};
    m_pWork = nullptr;
    m_bKeyItem = 0;
    m_uPickCounter = 0;
    m_bReady = false;
    m_bBuilt = false;
    m_pPack = nullptr;
}

void CItemCtrl::Init(s32, CCast**, s32)
{
    if (m_pItems != nullptr || m_pPack != nullptr) {
        Release();
    }
    ClearFields();
    m_asset.Release();
    m_asset.Init();
    m_asset.MakeBuff(1);
}

void CItemCtrl::Release()
{
    // Noted before ClearFields wipes the pointers, so that a second Release, such as the
    // destructor's, does not free the pools again.
    const bool bHad = m_pItems != nullptr || m_pPack != nullptr;
    if (m_pItems != nullptr) {
        // The items were built by placement new in pool memory, so they are destroyed by hand, and
        // this has to happen before FreePool takes the memory.
        for (s32 i = 0; i < ITEM_MAX; ++i) {
            m_pItems[i].Release();
            m_pItems[i].~CItemBase();
        }
    }
    CCasts::Release();
    m_asset.Release();
    ClearFields();
    if (bHad) {
        CGameMem* pMem = GetGameMem();
        pMem->FreePool(kItemctrlWorkPool);
        pMem->FreePool(kItemPool);
        pMem->FreePool(kResourcePool);
    }
}

bool CItemCtrl::Load()
{
    m_pPack = m_asset.GetAssetInfo(kPackName);
    const FnameEntry* pEntry = FindFilePath("ITEM", "ITEM_COMMON");
    if (m_pPack == nullptr || pEntry == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, m_pPack, GetGameMem()->GetPool(kResourcePool));
}

// The first call that finds the archive loaded creates its objects, once. True means that loading
// is over, not that items can spawn: with a model missing it still returns true, and m_bReady
// keeps Spawn off.
bool CItemCtrl::IsLoaded()
{
    if (m_pPack == nullptr) {
        m_pPack = m_asset.HasPack(kPackName) ? m_asset.GetAssetInfo(kPackName) : nullptr;
    }
    if (m_pPack == nullptr || !CatIsLoaded(m_pPack)) {
        return false;
    }
    if (!m_bBuilt) {
        CatCreateObjects(m_pPack);
        m_bBuilt = true;
        // An archive without one of the four models is outside the format:
        // the items stay off rather than spawning half-built.
        m_bReady = true;
        for (s32 kind = 0; kind < ITEM_KINDS; ++kind) {
            for (s32 r = 0; r < 2; ++r) {
                const char* pszName = GetItemModelName(kind, r);
                if (pszName != nullptr && CatFindModel(m_pPack, pszName, 0) == nullptr) {
                    m_bReady = false;
                }
            }
        }
    }
    return true;
}

void CItemCtrl::Build(const ItemCtrlLinks& links)
{
    m_links = links;
    CCasts::Init(ITEM_MAX);
    CGameMem* pMem = GetGameMem();
    pMem->AllocDataArea(kItemctrlWorkPool, ITEM_MTX_POOL_SIZE, 16);
    pMem->AllocDataArea(kItemPool, ItemPoolSize(), 16);
    m_pWork = static_cast<u8*>(pMem->Alloc(kItemctrlWorkPool, ITEM_MTX_POOL_SIZE, MEM_KIND_DATA));
    void* pItems = pMem->Alloc(kItemPool, static_cast<s32>(sizeof(CItemBase)) * ITEM_MAX, MEM_KIND_DATA);
    // If either block is missing, m_pItems stays null, and Spawn, UpdateAll and ClearAll return at
    // once.
    if (m_pWork == nullptr || pItems == nullptr) {
        m_pWork = nullptr;
        return;
    }
    m_pItems = static_cast<CItemBase*>(pItems);
    for (s32 i = 0; i < ITEM_MAX; ++i) {
        new (&m_pItems[i]) CItemBase();
        m_pItems[i].Reset();
    }
}

void CItemCtrl::ClearIfLinked()
{
    if (m_links.pThird != nullptr) {
        ClearAll();
    }
}

void CItemCtrl::ClearAll()
{
    if (m_pItems == nullptr) {
        return;
    }
    for (s32 i = 0; i < ITEM_MAX; ++i) {
        m_pItems[i].Clear();
        RemoveAt(i);
    }
}

CItemBase* CItemCtrl::Spawn(s32 iKind, const Vector4& position, u8 bNoExpiry, u8 bRise, u8 bNumbered, u8 bLaunch,
                            const Vector4* pVelocity, u8 bSpawnFlag)
{
    // Kinds above 2 are outside the model table.
    if (m_pItems == nullptr || !m_bReady || iKind < 0 || iKind >= ITEM_KINDS) {
        return nullptr;
    }
    s32 i = FindFree();
    if (i < 0) {
        if (iKind != ITEM_KIND_KEY) {
            return nullptr;
        }
        // A key item takes the place of the first item that is not one.
        for (s32 j = 0; j < ITEM_MAX && i < 0; ++j) {
            // The displaced item is lost without being granted. If key items hold all the places,
            // the new one is not spawned either.
            if (!m_pItems[j].IsKeyItem()) {
                i = j;
            }
        }
        if (i < 0) {
            return nullptr;
        }
        RemoveAt(i);
    }
    CItemBase& item = m_pItems[i];
    // UpdateAll only sets a removed item inactive, so its old kind, life and velocity are still
    // there until this call.
    item.Clear();
    CItemSpawnInfo info;
    info.bNoExpiry = bNoExpiry;
    info.bRise = bRise;
    // Slot 3 starts at byte 3072. The pool must hold ITEM_MAX blocks of ITEM_WORK_SIZE.
    info.pWork = m_pWork + size_t(i) * ITEM_WORK_SIZE;
    info.nWorkSize = ITEM_WORK_SIZE;
    info.pField = m_links.pField;
    // A launched item does not get bSpawnFlag: Launch passes 0 to Setup.
    if (bLaunch == 1 && pVelocity != nullptr) {
        item.Launch(info, m_pPack, iKind, position, *pVelocity);
    } else {
        item.Setup(info, m_pPack, iKind, position, bSpawnFlag);
    }
    if (bNumbered != 0) {
        item.SetPickNumber(m_uPickCounter);
        ++m_uPickCounter;  // 0xFFFF wraps to 0
    } else {
        item.SetPickNumber(-1);
    }
    SetAt(&item, i);
    return &item;
}

// The lift is drawn once per call, so the medals share one steepness and differ in heading. Launch
// sets the speed to 30.5: lift 3.25 gives about 29.2 up and 9.0 outward, lift 0.25 about 7.4 up
// and 29.6 outward. Medals that find no free place are dropped.
void CItemCtrl::Scatter(const Vector4& position, s32 iCount)
{
    if (iCount < 1) {
        return;
    }
    RandomGen& rng = GetRandomGen();
    const Vector4 start(1.0f, rng.GetFloatRange(0.25f, 3.25f), 0.0f, 1.0f);
    Vector4 base;
    RotateVectorY(&base, start, rng.GetFloatRange(0.0f, kFullTurn));
    for (s32 n = 0; n < iCount; ++n) {
        Vector4 v;
        RotateVectorY(&v, base, rng.GetFloatRange(0.0f, kFullTurn));
        Spawn(ITEM_KIND_MEDAL, position, 0, 0, 1, 1, &v, 0);
    }
}

void CItemCtrl::UpdateAll(f32 fStep)
{
    // Worked out anew on each call: it ends as 1 if a key item is still lying in the stage, and a
    // key item picked in this call no longer counts.
    m_bKeyItem = 0;
    if (m_pItems == nullptr) {
        return;
    }
    for (s32 i = 0; i < ITEM_MAX; ++i) {
        if (Get(i) != nullptr) {
            m_pItems[i].Update(fStep * GetHitStopScale(&m_pItems[i]));
        }
    }
    for (s32 i = 0; i < ITEM_MAX; ++i) {
        if (Get(i) == nullptr) {
            continue;
        }
        CItemBase& item = m_pItems[i];
        if (!item.IsActive()) {
            continue;
        }
        if (item.IsPicked()) {
            Grant(item.GetKind());
            item.SetState(ITEM_STATE_INACTIVE);
            // IsKeyItem has to be asked before IsExpired, since a key item has life 0 from the
            // start and would vanish at once.
            RemoveAt(i);
        } else if (!item.IsKeyItem() && item.IsExpired()) {
            item.SetState(ITEM_STATE_INACTIVE);
            RemoveAt(i);
        } else if (item.IsKeyItem()) {
            m_bKeyItem = 1;
        }
    }
}

// The pickup sound and the event count do not depend on the leader. Medal effect and recovery need
// a living leader, so a recovery item picked for a dead one is used up without healing. The key
// message is shown in any case, and its effect needs a leader, alive or not.
void CItemCtrl::Grant(s32 iKind)
{
    CStageObjectLinks& links = StageObjectLinks();
    CCharacter* pLeader = links.GetLeaderCharacter();
    const u32 uNode = CalcNameHash("lback");
    const bool bAlive = pLeader != nullptr && !pLeader->IsDead();
    if (iKind == ITEM_KIND_MEDAL && bAlive) {
        pLeader->PlayCastEffect(71, pLeader->GetBodyRow(), uNode);
    }
    links.PlayPickupSe(iKind);
    if (iKind == ITEM_KIND_RECOVERY && bAlive) {
        pLeader->AddHp(pLeader->GetMaxHp());
        pLeader->AddSp(ITEM_PICK_SP);
        pLeader->PlayActionVoice(ITEM_RECOVERY_VOICE_ROW, ITEM_RECOVERY_VOICE_PRIORITY);
        pLeader->PlayCastEffect(59, pLeader->GetBodyRow(), uNode);
        pLeader->PlayCastEffect(35, pLeader->GetBodyRow(), uNode);
    }
    if (iKind == ITEM_KIND_KEY) {
        links.ShowItemMessage(11);
        if (pLeader != nullptr) {
            pLeader->PlayCastEffect(34, pLeader->GetBodyRow(), uNode);
        }
    }
    if (m_links.pEvents != nullptr) {
        links.CountItemPick(m_links.pEvents, iKind);
    }
}
