// CCast: the base of every object placed in a scene (widgets, attack
// objects, characters, events, stage objects, the field, items, 3-D model
// effects). It carries a transform, a collision body, a flag word, a colour
// fade and any number of model rows, each holding one or more model
// instances of which one is current.
//
// Frame protocol driven by the cast lists (ccastctrl.h): Update registers
// the cast in list 0; the owner's subclass runs SaveTransform, Animate and
// CalcNodes as it needs; the collision passes move the hit centre and commit
// it; Calc (under the draw lock) builds the world matrix, flips the model
// buffers and steps the colour fade; the draw thread calls Draw and the
// extra passes. Release frees the rows and zeroes the cast; Reset is needed
// before reuse.
//
// Construction leaves every field zero: Reset must run before use. A cast
// never frees itself; it is a member of a larger object or a pool record.
// No lock: fields are written in the update phase and read by the draw
// thread in the draw phase of the same frame.
#pragma once

#include "base/types.h"
#include "effect/effect_links.h"
#include "system/matrix.h"
#include "system/vector.h"

class CCamera;
class CKmd;
class CKmo;
class CModelInst;
class CTexture;
class CAtkObj;
struct AtkActionEntry;

// The character part of a cast. The fighting character above the actors
// derives from it and turns it back (CharacterOf); the actors only hand it
// on.
class CCastCharaPart {};
struct MatAnimRecord;

// Cast kinds (nKind).
enum : s32 {
    CAST_KIND_PARTY = 0,
    CAST_KIND_ENEMY = 1,
    CAST_KIND_ENEMY_FLAGGED = 2,
    CAST_KIND_FIELD = 3,
    CAST_KIND_OBJECT = 4,
    CAST_KIND_ATTACK = 10,
    CAST_KIND_EFFECT = 11,
    CAST_KIND_ITEM = 12,
};

// Collision shapes (nShape), the index of the pair-test table.
enum : s32 {
    SHAPE_SPHERE = 0,
    SHAPE_CAPSULE = 1,
    SHAPE_SECTOR = 2,
    SHAPE_CENTRED_BOX = 3,
    SHAPE_BOX = 4,
    SHAPE_COUNT = 5,
};

// Flag bit numbers (SetFlag, ClearFlag and TestFlag take the bit number).
enum : s32 {
    CAST_FLAG_ACTIVE = 0,       // drawn, collided and faded
    CAST_FLAG_BODY_HIT = 1,     // takes part in the body pass
    CAST_FLAG_PUSHABLE = 2,     // moved by contacts
    CAST_FLAG_TRS_MATRIX = 3,   // world matrix built from scale, rotation, position
    CAST_FLAG_HEAVY = 4,        // push ratio 1, contact depth kept whole
    CAST_FLAG_SECOND_PASS = 5,  // Draw ends with DrawSecondPass (toon pass)
    CAST_FLAG_FADE_WHITE = 6,   // StartColorFadeFromWhite ran
    CAST_FLAG_FADE_COLOR = 7,   // StartColorFade ran
    CAST_FLAG_ALT_DRAW = 8,     // alternate draw mark for the playable character
};

constexpr u32 CAST_RESET_FLAGS = (1u << CAST_FLAG_ACTIVE) | (1u << CAST_FLAG_BODY_HIT) |
                                 (1u << CAST_FLAG_PUSHABLE) | (1u << CAST_FLAG_TRS_MATRIX) |
                                 (1u << CAST_FLAG_SECOND_PASS);  // 0x2F

// Arena of cast-allocated row blocks and tables.
constexpr s32 CAST_ROW_ARENA = 2;

// One row of model instances (one body part of a character).
struct CModelRow {
    s16 nCurrent;               // index of the current instance
    s16 nCount;                 // number of instances
    CModelInst* pInstances;     // [nCount]
    u8** ppGroupOrder;          // per instance: mesh-group order (one byte per group)
    u8** ppGroupMask;           // per instance: mesh-group visibility (one byte per group)
    s32** ppNodeIndex;          // per instance: node index table (entry i = i)
    u8** ppNodeFlagsA;          // per instance: node flags handed to the node matrices
    u8** ppNodeFlagsB;          // per instance: second node flag table
    s32 nOrderArena;            // arena of owned group-order buffers
    s32 nMaskArena;             // arena of owned group-mask buffers
    u8 bOwnsOrder;
    u8 bOwnsMask;
    u8 bOwnsNodeTables;
};

// Describes one model to attach to a row; the constructor gives the defaults.
struct CModelSetup {
    s32 nRow = 0;
    CKmd* pModel = nullptr;              // null: nothing is attached
    s32 nAttach = 0;                     // not 0: the instance draws as a toon model
    CTexture* pTextureSet = nullptr;
    const MatAnimRecord* pMatAnim = nullptr;  // clip bound on attach
    s32 nNodeCount = 0;                  // joint-count override
    s32 anUnused[3] = {0, 0, 0};
    s32 nRestart = -1;                   // copied into the cast's restart value
    s32 nRestart2 = -1;
    s32 nUnused = 0;
    void* pWork = nullptr;               // work block for the instance and node tables
    s32 nWorkSize = 0;
    s32 nUseNodeCount = 1;               // the override applies when not 0

    CModelSetup() = default;
    void SetUseNodeCount(s32 n) { nUseNodeCount = n; }
};

// A cast is the owner the effect bank holds for the plays it attaches.
class CCast : public CEffectOwner {
public:
    CCast() { ZeroFields(); }
    CCast(const CCast&) = delete;
    CCast& operator=(const CCast&) = delete;

    // ---- frame protocol and lifetime (virtual, in slot order)
    virtual ~CCast() { ZeroFields(); }
    virtual void Reset();
    virtual void Release();
    virtual void Update(f32 fStep);
    virtual void Animate(f32 fStep);
    virtual void AdjustPose(s32 iValue) { (void)iValue; }
    virtual void CalcNodes();
    virtual void SpareHook() {}
    virtual void Calc();
    virtual void UpdateVisibility() {}
    virtual void SyncFrame() {}
    virtual void AfterCalc() {}
    virtual bool Draw(const Matrix44& view, const Matrix44& projection);
    virtual void DrawPassB(const Matrix44& view, const Matrix44& projection) { (void)view, (void)projection; }
    virtual void DrawPassC(const Matrix44& view, const Matrix44& projection) { (void)view, (void)projection; }
    virtual void DrawPassD(const Matrix44& view, const Matrix44& projection) { (void)view, (void)projection; }
    virtual bool DrawSecondPass(const Matrix44& view, const Matrix44& projection);
    virtual void SaveTransform();
    virtual s32 CalcModelRowSize(s32 nRows, const s32* pCounts);
    virtual void CreateModelRows(s32 nRows, void* pBlock, s32 nIgnored, const s32* pCounts);
    virtual bool IsMotionSlotEnd(s32 r, s32 iSlot);
    virtual bool IsMotionEnd(s32 r);
    virtual bool CalcWorldMatrix();
    virtual void OnRowAnimated(s32 r, f32 fStep) { (void)r, (void)fStep; }
    virtual bool PushByContact(const Vector4& point, f32 fAmount, bool bFlip);
    virtual bool PushFromCast(CCast* pOther, f32 fAmount, bool bFlip);
    virtual void MoveCollision(Vector4 displacement);
    virtual void MoveTo(Vector4 position);
    virtual void Warp(const Vector4& position) { MoveTo(position); }
    virtual bool ReceiveHit(CAtkObj* pAttack) { (void)pAttack; return true; }
    virtual void StartColorFadeFromWhite(const Vector4& target, f32 fTime);
    virtual void StartColorFade(const Vector4& target, f32 fTime);
    virtual void ResetColor();
    virtual bool IsColorFadeTo(const Vector4& target, f32 fTime) const;
    virtual void UpdateColorFade(f32 fStep);
    virtual void CommitCollisionPos() { MoveTo(m_vHitCentre); }
    virtual void AfterCollision() {}
    virtual void ReleaseModels();
    virtual Vector4* GetCapsuleBottom() { return &m_vCapsuleBottom; }
    virtual Vector4* GetCapsuleTop() { return &m_vCapsuleTop; }
    virtual void GetNodeMatrix(Matrix44* pOut, s32 r, s32 iNode);
    virtual void TestCameraRange(const CCamera* pCamera, f32 fRange, bool* pbNear, bool* pbBehind,
                                 f32* pfDistance) const;
    virtual void SetToonValue(s32 iA, s32 iB);
    virtual bool GetToonValue(s32* piA, s32* piB) const;
    virtual bool IsDrawable() const { return m_nHideCount <= 0; }

    // ---- character hooks: the fighting character fills them; the base
    // answers as a cast that is not a character. The collision passes, the
    // hit delivery and the hit-stop reach characters only through these.
    // The character part of this cast; null for every other cast.
    virtual CCastCharaPart* AsCharacter() { return nullptr; }
    // Driven by an event sequence (hit-stop then leaves it at full speed).
    virtual bool IsEventDriven() const { return false; }
    // The subclass's active byte (a character: shown; a stage event: spent).
    // A plain cast has none: it answers false and ignores the set.
    virtual bool IsActive() const { return false; }
    virtual void SetActive(bool b) { (void)b; }
    // Whether the condition rows of the action entry that cover key
    // iCondIndex accept the target (null when the target is no character).
    // Asked of an attack's owner before each attack test; the base accepts.
    virtual bool TestRowConds(const AtkActionEntry* pAction, s32 iCondIndex, CCastCharaPart* pTarget)
    {
        (void)pAction, (void)iCondIndex, (void)pTarget;
        return true;
    }
    // Raises the demo flag that a frame event of the current action names
    // for the victim; asked of an attack's owner after each delivered hit.
    virtual void MarkDemoHit(CCastCharaPart* pVictim) { (void)pVictim; }
    // Model rows of the body and of the hair (-1: none); the secondary-motion
    // object builds its chains from their current instances.
    virtual s32 GetBodyRow() const { return 0; }
    virtual s32 GetHairRow() const { return -1; }

    // ---- field accessors
    s32 GetKind() const { return m_nKind; }
    void SetKind(s32 n) { m_nKind = n; }
    s32 GetShape() const { return m_nShape; }
    void SetShape(s32 n) { m_nShape = n; }
    Vector4* GetPosition() { return &m_vPosition; }
    Vector4* GetRotation() { return &m_vRotation; }
    Vector4* GetScale() { return &m_vScale; }
    Vector4* GetSavedPosition() { return &m_vSavedPosition; }
    Vector4* GetSavedRotation() { return &m_vSavedRotation; }
    Vector4* GetHitCentre() { return &m_vHitCentre; }
    Vector4* GetBoxHalf() { return &m_vBoxHalf; }
    const Vector4& GetColor() const { return m_vColor; }
    const Vector4& GetFadeTarget() const { return m_vFadeTarget; }
    const Vector4& GetFadeRate() const { return m_vFadeRate; }
    // vSweepMin (0) or vSweepMax (1).
    Vector4* GetSweepCorner(s32 i) { return i == 0 ? &m_vSweepMin : &m_vSweepMax; }
    void SetRotation(const Vector4& v) { m_vRotation = v; }
    void SetScale(const Vector4& v) { m_vScale = v; }
    void SetSavedPosition(const Vector4& v) { m_vSavedPosition = v; }
    void SetSavedRotation(const Vector4& v) { m_vSavedRotation = v; }
    void SetBoxHalf(const Vector4& v) { m_vBoxHalf = v; }
    void SetHeight(f32 f) { m_fHeight = f; }
    f32 GetHeight() const { return m_fHeight; }
    f32 GetHalfHeight() const { return m_fHeight * 0.5f; }
    f32 GetScaledHeight() const { return m_fHeight * m_vScale.y; }
    void SetRadius(f32 f) { m_fRadius = f; }
    f32 GetRadius() const { return m_fRadius; }
    void SetSectorWidth(f32 f) { m_fSectorWidth = f; }
    f32 GetSectorWidth() const { return m_fSectorWidth; }
    void SetPushPower(f32 f) { m_fPushPower = f; }
    f32 GetPushPower() const { return m_fPushPower; }
    void SetPushResist(f32 f) { m_fPushResist = f; }
    f32 GetPushResist() const { return m_fPushResist; }
    void SetFactor(f32 f) { m_fFactor = f; }
    f32 GetFactor() const { return m_fFactor; }
    void SetDepth(f32 f) { m_fDepth = f; }
    f32 GetDepth() const { return m_fDepth; }
    void SetDrawOrder(s32 n) { m_nDrawOrder = n; }
    s32 GetDrawOrder() const { return m_nDrawOrder; }
    void SetListIndex(s32 n) { m_nListIndex = n; }
    s32 GetListIndex() const { return m_nListIndex; }
    void SetFlag(s32 iBit) { m_uFlags |= Bit(iBit); }
    void ClearFlag(s32 iBit) { m_uFlags &= ~Bit(iBit); }
    bool TestFlag(s32 iBit) const { return (m_uFlags & Bit(iBit)) != 0; }
    u32 GetFlags() const { return m_uFlags; }
    s32 GetHideCount() const { return m_nHideCount; }
    void LowerHideCount() { --m_nHideCount; }
    void SetWorldMatrix(const Matrix44& m) { m_mWorld = m; }
    void GetWorldMatrix(Matrix44* pOut) const { *pOut = m_mWorld; }
    const Matrix44& GetWorldMatrixRef() const { return m_mWorld; }
    bool GetInterpolation() const { return m_bInterpolate != 0; }
    f32 GetFadeTime() const { return m_fFadeTime; }
    f32 GetFadeElapsed() const { return m_fFadeElapsed; }

    // ---- collision body
    // p.w := 0 (the caller's vector too); position and hit centre = p; the
    // capsule centres follow from radius, height and scale.
    void SetPosition(Vector4& p);
    void SetPosition(const Vector4& p)
    {
        Vector4 q = p;
        SetPosition(q);
    }
    // The ground rectangle swept since SaveTransform (broad phase).
    void UpdateSweepBounds();
    // Shape-pair test against the other cast (shape_collide.cpp): result
    // bits 1 this cast pushed, 2 the other pushed, 4 attack contact.
    s32 CollideWith(CCast* pOther);
    // Share of a contact depth this cast hands to the other as its push
    // (called on the second cast of a pair with the first as argument).
    f32 GetPushRatio(const CCast* pOther) const;

    // ---- model rows (ccast_rows.cpp)
    s32 GetModelRowCount() const { return m_nModelRows; }
    CModelRow* GetModelRow(s32 r) const;
    // Null for a row outside 0..rows-1, an empty row, or n (-1: the current
    // instance) outside 0..count-1.
    CModelInst* GetModelInst(s32 r, s32 n = -1) const;
    s32 GetRestartValue() const { return m_nRestartValue; }
    s32 GetMoveNode() const { return m_nMoveNode; }
    bool OwnsModelRows() const { return m_bOwnsModelRows != 0; }

    void SetModel(const CModelSetup& setup);
    void SetModelEx(const CModelSetup& setup, s32* pOutUsed, s32 n, CModelInst* pParent);
    void ReleaseModelRow(s32 r);
    void SetMotion(CKmo* pMotion, bool bLoop, f32 fLoopStart = 0.0f, f32 fEnd = -1.0f, f32 fSpeed = 1.0f,
                   f32 fBlend = 0.0f, f32 fStart = -1.0f, s32 iSlot = 0);
    void SetRowMotion(s32 r, CKmo* pMotion, bool bLoop, f32 fLoopStart, f32 fEnd, f32 fSpeed, f32 fBlend,
                      f32 fStart, s32 iSlot);
    void PlayRowMotion(s32 r, CKmo* pMotion, bool bLoop, f32 fLoopStart, f32 fEnd, f32 fSpeed, f32 fBlend,
                       f32 fStart, s32 iSlot);
    void ClearRowMotions(s32 r);
    void SetMotionFrame(f32 fFrame, s32 r = 0);
    f32 GetMotionFrame(s32 r = 0) const;
    f32 GetMotionEndFrame(s32 r = 0) const;
    f32 GetMotionSpeed(s32 r = 0) const;
    void SetMotionSpeed(f32 fSpeed, s32 r = 0);
    void* PlayMatAnim(const MatAnimRecord* pAnim, f32 fStart, f32 fEnd, f32 fSpeed);
    void* PlayRowMatAnim(s32 r, const MatAnimRecord* pAnim, f32 fStart, f32 fEnd, f32 fSpeed);
    bool IsMatAnimEnd(s32 r = 0) const;
    void StopMatAnim(s32 r = 0);
    void SetMatAnimFrame(s32 r, f32 fFrame);
    void SetInterpolation(bool bOn);
    bool SetModelVisible(s32 r, bool bOn);
    void SetRowCullTest(s32 r, bool bOn);
    s32 GetRowInstanceCount(s32 r) const;
    s32 GetNodeCount(s32 r) const;
    s32 FindNodeById(s32 r, u32 uKey) const;
    s32 FindNodeIndex(s32 r, const char* pszName) const;
    void SetMoveNode(s32 r, s32 iNode);
    void SetMoveNodeByName(s32 r, const char* pszName);
    void SetNodeFlag(s32 r, s32 iNode, u8 uValue);
    void SetModelCamera(CCamera* pCamera);
    void GetRowModelMatrix(Matrix44* pOut, s32 r) const;
    u8* GetGroupOrder(s32 r) const;
    u8* GetGroupMask(s32 r) const;
    u8* GetRowBuffer(s32 r) const;
    void SetGroupBuffers(s32 r, s32 nOrderBytes, s32 nMaskBytes, void* pBlock, s32* pUsedCount);
    bool AllocGroupBuffers(s32 r, s32 nOrderBytes, s32 nMaskBytes, s32 iArena);
    bool FreeGroupBuffers(s32 r);
    void* SetGroupTables(s32 r, const u8* pOrder, const u8* pMask, s32 nOrderBytes, s32 nMaskBytes);
    bool SetGroupVisible(s32 r, s32 iGroup, s32 nCount, bool bOn);
    void EmptyModelOp(s32, s32, s32, s32, s32, s32, s32, s32) {}

protected:
    static u32 Bit(s32 iBit) { return (iBit >= 0 && iBit < 32) ? (1u << iBit) : 0u; }
    // Every field after the vtable to zero.
    void ZeroFields();
    // The row loop of Draw and DrawSecondPass.
    void DrawRows(const Matrix44& view, const Matrix44& projection, bool bToon);
    // Node tables of instance n of row r for a model of nNodes nodes.
    void AttachNodeTables(CModelRow& row, s32 n, s32 nNodes, u8* pBlock, s32 nUsed, s32* pOutUsed,
                          s32 nWorkSize);

    s32 m_nKind;
    s32 m_nShape;
    Matrix44 m_mWorld;
    Vector4 m_vPosition;
    Vector4 m_vRotation;
    Vector4 m_vScale;
    Vector4 m_vSavedPosition;
    Vector4 m_vSavedRotation;
    Vector4 m_vHitCentre;
    Vector4 m_vCapsuleBottom;
    Vector4 m_vCapsuleTop;
    Vector4 m_vBoxHalf;
    Vector4 m_vFadeRate;
    Vector4 m_vFadeTarget;
    Vector4 m_vColor;
    Vector4 m_vSweepMin;
    Vector4 m_vSweepMax;
    f32 m_fFadeTime;
    f32 m_fFadeElapsed;
    f32 m_fFactor;
    f32 m_fHeight;
    f32 m_fRadius;
    f32 m_fSectorWidth;
    f32 m_fPushPower;
    f32 m_fPushResist;
    f32 m_fDepth;
    s32 m_nDrawOrder;
    s32 m_nListIndex;
    s32 m_nModelRows;
    s32 m_nRestartValue;
    s32 m_nMoveNode;
    u32 m_uFlags;
    u8 m_bInterpolate;
    CModelRow* m_pModelRows;
    u8 m_bOwnsModelRows;
    s32 m_nHideCount;
};

// The character part of a cast of a character kind (0, 1, 6..9), else null.
CCastCharaPart* ToCharaPart(CCast* pCast);
