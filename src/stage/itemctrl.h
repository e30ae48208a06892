// CItemCtrl: the dropped items of a stage, up to 256 CItemBase objects in
// the pools "ITEM_OBJ_MEM" (the items) and "ITEM_MTX_MEM" (1024 bytes of
// work per item), with their models from the "ITEM_COM" archive (registry
// group "ITEM", tag "ITEM_COMMON", pool "ITEM_COM_RESOURCE").
//
// Life: Init on reset; Load and IsLoaded in the stage's load steps; Build
// after the events; Spawn and Scatter from "AreaItem" events and enemy
// drops; UpdateAll each play frame (picked items are granted there);
// ClearAll on a restart or continue; Release at teardown. An archive that
// failed to load, or lacks one of the four item models, leaves the
// controller not ready: nothing spawns. Stage update thread only.
#pragma once

#include "actor/ccastctrl.h"
#include "base/types.h"
#include "chara/chara_world.h"
#include "stage/itembase.h"
#include "system/ccatasset.h"

class CEventCtrl;
class CFieldCtrl;

constexpr s32 ITEM_MAX = 256;
constexpr s32 ITEM_MTX_POOL_SIZE = 0x40000;
constexpr s32 ITEM_OBJ_POOL_SIZE = 0x23000;
constexpr f32 ITEM_PICK_SP = 2000.0f;
// The leader's reaction to a recovery pickup: its action voice of this row
// with this priority.
constexpr s32 ITEM_RECOVERY_VOICE_ROW = 18;
constexpr s32 ITEM_RECOVERY_VOICE_PRIORITY = 20;

struct ItemCtrlLinks {
    CFieldCtrl* pField = nullptr;
    CEventCtrl* pEvents = nullptr;
    void* pThird = nullptr;  // not set by the stage; ClearIfLinked clears only with it
};

// The enemies hold the controller as their items handle.
class CItemCtrl : public CCasts, public CCharaWorldItems {
public:
    CItemCtrl();
    ~CItemCtrl() override;

    void Init(s32 nCapacity = 0, CCast** pArray = nullptr, s32 nIgnored = 0) override;
    void Release() override;
    void UpdateAll(f32 fStep) override;

    // Queues the item archive; false when the registry has no entry or the
    // load cannot be queued.
    virtual bool Load();
    // The archive's objects are built (once, on the first call that finds
    // the archive loaded).
    virtual bool IsLoaded();
    virtual void Build(const ItemCtrlLinks& links);
    virtual void ClearIfLinked();
    // The item spawned, or null (no items, not ready, kind outside 0..2,
    // or every position taken by a kind other than a key item).
    virtual CItemBase* Spawn(s32 iKind, const Vector4& position, u8 bNoExpiry, u8 bRise, u8 bNumbered, u8 bLaunch,
                             const Vector4* pVelocity, u8 bSpawnFlag);
    virtual void Scatter(const Vector4& position, s32 iCount);
    virtual void ClearAll();
    virtual bool HasKeyItem() const { return m_bKeyItem != 0; }

    bool IsReady() const { return m_bReady; }
    CatAssetInfo* GetPack() { return m_pPack; }
    CItemBase* GetItem(s32 i) const { return (m_pItems != nullptr && i >= 0 && i < ITEM_MAX) ? &m_pItems[i] : nullptr; }
    u16 GetPickCounter() const { return m_uPickCounter; }

private:
    void ClearFields();
    // What picking an item of the kind gives.
    void Grant(s32 iKind);

    CItemBase* m_pItems;
    ItemCtrlLinks m_links;
    u8* m_pWork;
    u8 m_bKeyItem;
    u16 m_uPickCounter;
    bool m_bReady;
    bool m_bBuilt;
    CCatAsset m_asset;
    CatAssetInfo* m_pPack;
};

// The controller behind an enemy's items handle; every such handle the
// stage hands out is an item controller (null stays null).
inline CItemCtrl* ItemCtrlOf(CCharaWorldItems* p) { return static_cast<CItemCtrl*>(p); }
