// CFieldObjectCtrl: the placed objects of a stage. Load reads the placement
// records, builds one CObjectBase per record whose model exists, registers
// the meshes ("%s_w", "%s_r", "%s_g", or their "c" variants) and height
// grids ("%s_i") of each distinct name once, and keeps the objects at the
// positions of its cast list. It answers the object half of the field's
// probes (CFieldObjectProbe), steps the objects every frame and tests their
// appear and end clauses when the event controller asks.
//
// Life: Init at stage start; Load in the stage build after the field's
// collision (the field clears the mesh registry first); UpdateAll each
// frame; ResetAll on a restart; Release at stage end, which frees the pools
// "FLDOBJ_MTX_MEM", "FLDOBJ_OBJ_MEM", "FLDOBJ_MDL_MEM", "FLDOBJ_DMG_MEM" and
// "FLDOBJ_IMG_MEM" in that order. The probes run under the field's query
// locks; everything else on the stage's update thread.
#pragma once

#include "actor/ccastctrl.h"
#include "base/byte_view.h"
#include "base/types.h"
#include "stage/field_links.h"
#include "stage/fieldobj_record.h"

class CCameraMgr;
class CEventCtrl;
class CFieldCtrl;
class CHeightGrid;
class CItemCtrl;
class CObjectBase;

constexpr s32 FIELD_OBJECT_NAMES_MAX = 128;
constexpr s32 FIELD_OBJECT_WORK_SIZE = 128;  // node-table bytes per object
constexpr s32 FIELD_OBJECT_KINDS = 32;       // broken counters
constexpr s32 FIELD_OBJECT_MIN_RECORD = 1 + 9 * 4;

// What the stage hands to Load.
struct FieldObjectLinks {
    ByteView placement;  // u32 count, then the records
    CCameraMgr* pCameraMgr = nullptr;
    CItemCtrl* pItemCtrl = nullptr;
    CFieldCtrl* pField = nullptr;
};

class CFieldObjectCtrl : public CCasts, public CFieldObjectProbe {
public:
    CFieldObjectCtrl();
    ~CFieldObjectCtrl() override;

    void Init(s32 nCapacity = 0, CCast** pArray = nullptr, s32 nIgnored = 0) override;
    void Release() override;
    void UpdateAll(f32 fStep) override;

    void Load(const FieldObjectLinks& links);
    void CheckAppear(const Vector4& point, CEventCtrl* pEvents);
    void CheckEnd(const Vector4& point, CEventCtrl* pEvents);
    void ResetAll();

    // Probes of the field.
    f32 GetGridHeight(const Vector4& point, u32* pAttribute, u8 uSwitch) override;
    void TestMesh(CHitInfo* pOut, const Vector4& p, const Vector4& q, const Vector4& filter, s32 iKind,
                  const CTouchQuery* pQuery, u32 uWallMask, u8 uSwitch) override;
    s32 CollectGround(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iMode, u8 uSwitch) override;

    // Objects built (list positions 0..count-1 hold them).
    s32 GetObjectCount() const { return m_nObjects; }
    CObjectBase* GetObject(s32 i) const;
    s32 GetNameCount() const { return m_nNames; }
    const CHeightGrid* GetGrid(s32 i) const;
    s32 GetBrokenCount(s32 iKind) const;

private:
    struct NameEntry {
        char szName[OBJECT_NAME_CHARS + 1];
        u8 bGridCamera;
        s32 aiMesh[3];
        u8 abMeshCamera[3];
    };

    void ClearFields();
    // The entry of a name, registering a new one (its meshes from the pack)
    // while the table has room; -1 when the table is full.
    s32 FindOrRegisterName(const char* pszName, const ObjectSetupRecord& setup, struct CatAssetInfo* pPack);
    void ReadGrids();
    // Whether the probes look at the object for a kind (-1: grid).
    bool ProbeSkips(const CObjectBase* pObject, s32 iKind, u8 uSwitch, const Vector4& filter) const;

    CObjectBase* m_pObjects;
    s32 m_nObjects;
    s32 m_nAllocated;
    FieldObjectLinks m_links;
    u8* m_pWork;
    u8* m_pRows;
    u8* m_pDamage;
    s32 m_anBroken[FIELD_OBJECT_KINDS];
    CHeightGrid* m_pGrids;
    NameEntry m_aNames[FIELD_OBJECT_NAMES_MAX];
    s32 m_nNames;
};
