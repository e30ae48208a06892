// The stage's field: the scenery parts of the field archive (CField, one
// per model, drawn in three layers over two passes), their tints and the
// backdrop a special move hides them behind; the collision meshes
// (registered with CTouchPolyMgr) and the height grid of the same archive,
// and the probes everything that moves on the stage asks: height, ground,
// wall and ceiling probes and the movement resolver.
//
// Life: Init at each stage start, Load while the stage loads, Build once
// the archive is in, then each frame UpdateAll, CalcAll and the two draw
// passes; ClearBackdrop at a restart, Release at the stage's end (after
// which Init may run again). Loading, building, drawing, tints and the
// backdrop take no lock.
//
// Each locked query takes its own recursive mutex for the whole call, one
// per query family, and never two at once; the probes and the resolver
// take none of their own and call the locked queries one after another.
// Results use the triangle bits (FIELD_HIT_GROUND, _WALL, _CEILING); bit 0
// marks an answer from a placed object. No ground is -FLT_MAX and every
// height below FIELD_NO_GROUND counts as none.
#pragma once

#include <cfloat>

#include "actor/ccastctrl.h"
#include "base/types.h"
#include "chara/chara_world.h"
#include "stage/cfield.h"
#include "stage/cheightgrid.h"
#include "stage/ctouchpolymgr.h"
#include "stage/field_links.h"
#include "system/ccatasset.h"
#include "system/cwaitobject.h"

inline constexpr u32 FIELD_HIT_GROUND = TOUCH_GROUND;
inline constexpr u32 FIELD_HIT_WALL = TOUCH_WALL;
inline constexpr u32 FIELD_HIT_CEILING = TOUCH_CEILING;
inline constexpr u32 FIELD_HIT_OBJECT = 0x00000001u;
inline constexpr f32 FIELD_NO_GROUND = -65536.0f;

// Mesh kinds of a part, with the letters of their files.
enum FieldMeshKind : s32 {
    FIELD_MESH_WALL = 0,     // "W"
    FIELD_MESH_CEILING = 1,  // "R"
    FIELD_MESH_GROUND = 2,   // "G"
    FIELD_MESH_KINDS = 3,
};

// One raw file of the field pack: its bytes, in place.
struct FieldFile {
    const void* pData = nullptr;
    u32 uSize = 0;
};

// The collision files found for one part's base name.
struct FieldCollisionFiles {
    FieldFile aMesh[FIELD_MESH_KINDS];
    FieldFile grid;
};

class CCharacter;

// Backdrop states: idle, blur started, scenery hidden, one more frame,
// effect playing.
enum : s32 {
    FIELD_BACKDROP_IDLE = 0,
    FIELD_BACKDROP_BLUR = 1,
    FIELD_BACKDROP_HIDDEN = 2,
    FIELD_BACKDROP_WAIT = 3,
    FIELD_BACKDROP_EFFECT = 4,
};

// Bytes of a part's work block (its model row's node tables).
inline constexpr s32 FIELD_PART_WORK = 128;
// The effect a backdrop plays on its character.
inline constexpr s32 FIELD_BACKDROP_EFFECT_ID = 75;

// The characters hold the field as their field handle.
class CFieldCtrl : public CCasts, public CCharaWorldField {
public:
    CFieldCtrl();
    CFieldCtrl(const CFieldCtrl&) = delete;
    CFieldCtrl& operator=(const CFieldCtrl&) = delete;

    // Clears the parts, the collision state and the links to objects and
    // casts, makes the two pack records "FIELD" and "COMMON", no backdrop
    // effect, creates the six mutexes.
    void Init();
    // Destroys every part, releases the packs' files and the cast list,
    // clears the state, deletes the mutexes, releases the pools
    // "FIELD_MEM", "FIELD_COM_MEM", "FLD_MTX_MEM", "FLD_OBJ_MEM",
    // "FLD_MDL_MEM" and "FLD_IMG_MEM" in that order, and the pack records.
    void Release() override;

    // Queues the field archive of group "FIELD", the tag and the number as
    // "%02d" into the "FIELD" pack and pool "FIELD_MEM". False when the file
    // registry has no such entry or the load cannot be queued.
    bool Load(const char* pszTag, s32 iNumber);
    // The same with the tag given as its name hash (as a stage header keeps it).
    bool LoadByKey(u32 uTagKey, s32 iNumber);
    CatAssetInfo* GetFieldPack();
    CatAssetInfo* GetCommonPack();
    // A raw file of the field pack, else of the common pack (no bytes when
    // neither has it).
    FieldFile FindFieldFile(const char* pszName);
    // Builds the loaded field pack: one part per model whose name and model
    // object exist (a missing one is skipped and the next model takes its
    // part index), each with its draw layer, the meshes and grid of its
    // base name (looked up in "FIELD", then "COMMON"), and the height-grid
    // holder. Clears the mesh registry first. Keeps the two arguments, which
    // it never reads. False when the pack has no models (nothing built);
    // otherwise the result of building the "COMMON" pack, which nothing
    // loads, so false as well: callers ignore the result.
    bool Build(const void* pSetting, const void* pRecord);
    const void* GetStageSetting() const { return m_pSetting; }
    const void* GetStageRecord() const { return m_pRecord; }
    // Parts set up and held in the cast list (positions 0..count - 1).
    s32 GetPartCount() const { return m_iPartsPlaced; }
    CField* GetPart(s32 i) const { return (i >= 0 && i < m_iPartsPlaced) ? &m_pParts[i] : nullptr; }

    // Each part's Calc, then one step of the backdrop.
    void CalcAll() override;
    // Every part draws with this camera.
    void SetCamera(const CCamera* pCamera) override;
    // First pass: every part's back layer, then every part's normal layer.
    // Second pass: the after layer. Nothing while the backdrop hides them.
    void DrawPass1(const Matrix44& view, const Matrix44& projection);
    void DrawPass2(const Matrix44& view, const Matrix44& projection);
    bool ArePartsHidden() const { return m_bHideParts != 0; }

    // Tints: every part fades from white (StartTint) or from its current
    // colour (FadeToColor) to the colour over the frames. EndTint fades
    // back to white over fBackFrames only when the first part's fade is the
    // one to that colour over those frames.
    void StartTint(const Vector4& colour, f32 fFrames);
    void FadeToColor(const Vector4& colour, f32 fFrames);
    void FadeToWhite(f32 fFrames);
    void EndTint(const Vector4& colour, f32 fFrames, f32 fBackFrames);
    void ResetColor();

    // The backdrop of a character's special move: blur, then the scenery
    // hidden, then effect 75 on the character.
    void StartBackdrop(CCharacter* pChara);
    void EndBackdrop();
    // Back to idle at a restart; the tint cleared too.
    void ClearBackdrop();
    s32 GetBackdropState() const { return m_iBackdropState; }
    s32 GetBackdropEffect() const { return m_hBackdropEffect; }

    // Registers one part's collision files: each mesh found replaces the
    // first part's id of its kind (-1 when the registry refuses it), a grid
    // found is read into the single holder. The holder is created on the
    // first call, from "FLD_IMG_MEM".
    void AttachCollision(const FieldCollisionFiles& files);
    // A part's collision files by its model name: "<base>_W", "_R", "_G"
    // and "_I" found through the finder (the field pack, in the game).
    // A missing file leaves that kind as it was.
    using FileFinder = FieldFile (*)(void* pContext, const char* pszName);
    void AttachPartCollision(const char* pszModelName, FileFinder pFind, void* pContext);
    bool HasHeightGrid() const { return m_pGrid != nullptr; }
    s32 GetCollisionId(s32 iKind) const;

    // Set by the stage once both are built; null: no objects.
    void SetObjectProbe(CFieldObjectProbe* pProbe) { m_pObjects = pProbe; }

    // Locked queries.
    f32 GetGridHeight(const Vector4& point, u32* pAttribute, bool bLock);
    f32 GetObjectGridHeight(const Vector4& point, u32* pAttribute, const Vector4* pDirection, u8 uSwitch);
    f32 GetGroundHeight(const Vector4& point, u32* pAttribute, const Vector4* pDirection, u8 uSwitch, u32* pFlags);
    void TestFieldMesh(CHitInfo* pHit, const Vector4& p, const Vector4& q, const Vector4* pFilter, s32 iKind,
                       const CTouchQuery* pQuery, u32 uWallMask);
    void TestObjectMesh(CHitInfo* pHit, const Vector4& p, const Vector4& q, const Vector4& filter, s32 iKind,
                        const CTouchQuery* pQuery, u32 uWallMask, const Vector4* pDirection, u8 uSwitch);
    void CollectFieldGround(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iMode);
    void CollectObjectGround(CHitInfo* pList, s32 iCapacity, const Vector4& point, s32 iMode, u8 uSwitch);

    // Probes.
    u32 ProbeGround(const CTouchQuery& query, Vector4* pPoint, Vector4* pNormal, u32* pAttribute, bool bObjects,
                    u8 uSwitch);
    u32 GetGroundNormal(const Vector4& point, Vector4* pPoint, Vector4* pNormal, bool bObjects, u8 uSwitch);
    u32 TestWalls(const CTouchQuery& query, Vector4* pPoint, Vector4* pNormal, u32* pAttribute, u32 uWallMask,
                  bool bObjects, u8 uSwitch);
    u32 TestCeilings(const CTouchQuery& query, Vector4* pPoint, Vector4* pNormal, bool bObjects, u8 uSwitch);
    f32 GetHeight(const Vector4& point, u32* pAttribute, bool bObjects, u8 uSwitch);
    // The position a move from the query's start to its end reaches. The
    // wall out, when given, is two vectors: the wall's normal and the hit's
    // point in the mesh's own space.
    u32 MoveWithCollision(const CTouchQuery& query, Vector4* pPosition, u32* pGroundAttribute, u32* pWallAttribute,
                          u32 uWallMask, Vector4* pWallOut, bool bObjects, u8 uSwitch);

private:
    enum Source { SOURCE_OBJECTS, SOURCE_STAGE };
    enum Lock { LOCK_GRID, LOCK_GROUND, LOCK_FIELD_MESH, LOCK_OBJECT_MESH, LOCK_FIELD_COLLECT, LOCK_OBJECT_COLLECT,
                LOCK_COUNT };

    // The ground height under a point from either source: with objects the
    // object grids first, then the stage's grid.
    f32 HeightAt(const Vector4& point, u32* pAttribute, bool bObjects, u8 uSwitch, u32* pFlags = nullptr);
    // Walls of one source from a to b.
    void TestWallsFrom(Source source, const Vector4& a, const Vector4& b, const CTouchQuery& query, u32 uWallMask,
                       u8 uSwitch, CHitInfo* pHit);
    // One source's horizontal wall step of the resolver; moves *pT.
    void WallStep(Source source, const CTouchQuery& query, Vector4* pT, u32 uWallMask, u8 uSwitch, u32* pFlags,
                  u32* pWallAttribute, Vector4* pWallOut);
    // Collision state and links back to their empty values.
    void ClearState();
    // Parts, blocks, backdrop and stored arguments back to empty.
    void ClearParts();
    // One backdrop step of CalcAll.
    void StepBackdrop();
    // The height-grid holder from "FLD_IMG_MEM" (once).
    void MakeGridHolder();
    // The first part's world matrix (the stage's parts stand at the origin).
    const Matrix44& FirstPartWorld() const { return m_firstPartWorld; }

    s32 m_aiMeshId[FIELD_MESH_KINDS];
    Matrix44 m_firstPartWorld;
    CHeightGrid* m_pGrid = nullptr;
    bool m_bHasParts = false;
    CFieldObjectProbe* m_pObjects = nullptr;
    CField* m_pParts = nullptr;       // [m_iPartsMade], from "FLD_OBJ_MEM"
    s32 m_iPartsMade = 0;
    s32 m_iPartsPlaced = 0;
    u8* m_pWork = nullptr;            // FIELD_PART_WORK bytes a part, "FLD_MTX_MEM"
    u8* m_pRows = nullptr;            // one row block a part, "FLD_MDL_MEM"
    s32 m_hBackdropEffect = -1;
    s32 m_iBackdropState = FIELD_BACKDROP_IDLE;
    CCharacter* m_pBackdropChara = nullptr;
    u8 m_bHideParts = 0;
    const void* m_pSetting = nullptr;
    const void* m_pRecord = nullptr;
    CMutex m_aMutex[LOCK_COUNT];
    CCatAsset m_asset;
};

// The field behind a character's field handle; every such handle the stage
// hands out is a field (null stays null).
inline CFieldCtrl* FieldCtrlOf(CCharaWorldField* p) { return static_cast<CFieldCtrl*>(p); }
