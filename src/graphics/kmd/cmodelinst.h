// A model instance: everything that differs between two objects showing the
// same shared model (CKmd): the object's own node matrices, up to three
// motions playing at once with cross-fades, material-texture overrides, a
// material animation, and the draws that lend all of this to the model for
// the time of one draw.
//
// Lifetime: Init on raw memory (owners carve instances from their blocks),
// SetModel binds (arrays carved from the caller's block, or allocated from
// arena 2), Release gives back what the instance allocated and runs Init.
// Binding again releases first. An instance with a parent of the same node
// count uses the parent's node arrays and never evaluates anything itself;
// the parent must outlive it.
//
// Each frame, on the updating side: UpdateMotion(dt); hand poses
// (SetLocalMatrix); UpdateMatrices(mask); then, when the frame is handed to
// drawing, FlipBuffers and UpdateMatAnim(step). On the drawing side one of
// Draw, DrawWithTextureList, DrawToon, DrawWithColors. The skinning
// matrices are double-buffered: UpdateMatrices writes the buffer that is
// not current, FlipBuffers makes it current, and a draw reads the current
// one, so a draw and the next update never share a buffer. A flip and a draw
// of the same instance must not overlap. No lock.
//
// Bad arguments: a slot outside 0..2 does nothing (getters answer 0 or
// null); a node index outside 0..n-1 (n the node count at binding) does
// nothing and its getters answer null; an unbound instance does nothing and
// draws nothing.
#pragma once

#include "graphics/kmd/cmatanim.h"
#include "system/matrix.h"

class CCamera;
class CKmd;
class CKmd_Toon;
class CKmo;
class CTexture;

constexpr s32 MODELINST_SLOTS = 3;
constexpr s32 MODELINST_OVERRIDES = 16;
constexpr s32 MODELINST_BUFFERS = 5;
constexpr s32 MODELINST_SERIALS = 32;  // output slots of a motion

// Node arrays, by GetMatrixBuffer index.
enum : s32 {
    MODELINST_SKIN0 = 0,
    MODELINST_SKIN1 = 1,
    MODELINST_LOCAL = 2,
    MODELINST_WORLD = 3,
    MODELINST_USER = 4,
};

// One texture of a material replaced for this instance.
struct MaterialTextureOverride {
    u32 uMaterialKey;   // CalcNameHash of the material's name; 0: free
    s32 iMaterial;      // index in the model
    s32 iSlot;          // texture-table slot 0..127
    const CTexture* pTextureSet;
    s32 iEntry;         // entry of the set
};

// A record the instance hands out by address for its owner and never reads.
struct ModelInstSpareRecord {
    s32 iIndex;
    s32 aiIndex[2];
    f32 afValue[4];     // [1] a frame, [3] its end
    u8 uByte;
};

class CModelInst {
public:
    // Blank: every owner runs Init before use.
    CModelInst() = default;
    CModelInst(const CModelInst&) = delete;
    CModelInst& operator=(const CModelInst&) = delete;

    // Bytes SetModel carves from a block for n nodes and m joints (m 0: n; at least 1).
    static s32 CalcBlockSize(s32 iNodes, s32 iJoints);
    // The program-wide serial counter back to 0 (start-up and tests).
    static void ResetSerialCounter();

    // ---- lifetime and binding
    // Every field to its initial value, the material animation reset, visible,
    // a new serial (the counter mod 32). Frees nothing.
    void Init();
    // Binds a model: texture set, joint count m (0: the node count), toon
    // (honoured for a CKmd_Toon only), parent (used when its node count is
    // the model's), block of iBlockSize bytes for the arrays (null: allocate).
    // Returns the bytes carved from the block (from its start, including any
    // padding to 16 bytes); 0 without a block, and 0 without binding for a
    // null model, a block too small, or arrays that cannot be allocated.
    s32 SetModel(CKmd* pModel, CTexture* pTextureSet, s32 iJoints, bool bToon, CModelInst* pParent, void* pBlock,
                 s32 iBlockSize);
    void Release();
    bool IsBound() const { return m_pModel != nullptr; }
    void SetTexture(CTexture* pTextureSet);
    // The outline depth-bias values of a toon model (32-bit patterns as the
    // render states take them); Get is false for other instances.
    void SetToonValues(s32 iA, s32 iB);
    bool GetToonValues(s32* piA, s32* piB) const;
    void BindMatAnim();
    void SetCamera(CCamera* pCamera) { m_pCamera = pCamera; }
    CCamera* GetCamera() const { return m_pCamera; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    bool IsVisible() const { return m_bVisible; }
    void SetInterpolation(bool bOn) { m_bInterpolation = bOn; }
    bool GetInterpolation() const { return m_bInterpolation; }
    void SetCullTest(bool bOn) { m_bGroupCulling = bOn; }
    bool GetGroupCulling() const { return m_bGroupCulling; }
    CKmd* GetModel() const { return m_pModel; }
    CTexture* GetTexture() const { return m_pTextureSet; }
    ModelInstSpareRecord* GetSpareRecord() { return &m_spare; }
    s32 GetSerial() const { return m_iSerial; }
    bool IsToon() const { return m_bToon; }
    CModelInst* GetParent() const { return m_pParent; }
    // Links a bound instance to a parent whose pose it then draws with
    // (null unlinks). Refused (false) when the parent has fewer joint
    // matrices than this instance reads.
    bool LinkParent(CModelInst* pParent)
    {
        if (pParent != nullptr && (pParent == this || pParent->m_iJointCount < m_iJointCount)) {
            return false;
        }
        m_pParent = pParent;
        return true;
    }
    s32 GetJointBufferCount() const { return m_iJointCount; }
    bool OwnsBuffers() const { return m_bOwnsBuffers; }

    // ---- motion slots 0..2
    // The slot's motion and frame become its cross-fade source; the new
    // motion starts at frame 0, speed 1, end = its frame count.
    void SetMotion(CKmo* pMotion, bool bLoop, s32 iSlot);
    void ClearMotions();
    void ClearMotion(s32 iSlot);
    CKmo* GetMotion(s32 iSlot) const;
    // Sets the frame and shows the pose at once (UpdateMotion(0), UpdateMatrices(null), no flip).
    void SetMotionFrame(f32 fFrame, s32 iSlot);
    f32 GetMotionFrame(s32 iSlot) const;
    f32 GetEndFrame(s32 iSlot) const;
    f32 GetSpeed(s32 iSlot) const;
    f32 GetBlendFrames(s32 iSlot) const;
    f32 GetBlendTimer(s32 iSlot) const;
    CKmo* GetPreviousMotion(s32 iSlot) const;
    bool IsLooping(s32 iSlot) const;
    void SetEndFrame(f32 fFrame, s32 iSlot);
    void SetLoopFrame(f32 fFrame, s32 iSlot);
    void SetSpeed(f32 fSpeed, s32 iSlot);
    void SetBlendFrames(f32 fFrames, s32 iSlot);
    bool IsMotionEnd(s32 iSlot) const;
    void SetCapturedNode(s32 iNode);
    s32 GetCapturedNode() const { return m_iCapturedNode; }
    void GetCapturedMatrix(Matrix44* pOut) const;
    // Evaluates every slot into the pose and advances the frames.
    void UpdateMotion(f32 fDt);

    // ---- nodes and matrices
    s32 GetNodeCount() const;
    s32 FindNode(const char* pszName) const;
    s32 FindNodeById(u32 uKey) const;
    Matrix44* GetMatrixBuffer(s32 i) const;
    Matrix44* GetLocalMatrix(s32 iNode) const;
    Matrix44* GetWorldMatrix(s32 iNode) const;
    Matrix44* GetUserMatrix(s32 iNode) const;
    void GetNodePosition(s32 iNode, Vector4* pOut) const;
    void GetNodeWorldMatrix(s32 iNode, Matrix44* pOut) const;
    // Poses a node by hand until the next UpdateMotion.
    void SetLocalMatrix(s32 iNode, const Matrix44& m);
    void SetWorldMatrix(s32 iNode, const Matrix44& m);
    // Applied to the node's own world matrix in every later UpdateMatrices.
    void SetUserMatrix(s32 iNode, const Matrix44& m);
    void SetUserTranslation(s32 iNode, const Vector4& v);
    // The current skinning buffer when valid, else the other when valid, else null.
    Matrix44* GetSkinMatrices() const;
    void SetSkinMatrix(s32 iNode, const Matrix44& world);
    void ResetSkinBuffers();
    bool GetNodeInfo(Vector4* pPosition, s32 iNode, s32* piParent) const;
    bool SetNodeInfo(const Vector4* pPosition, s32 iNode, bool bDetach);
    void ClearModelDrawFlag(u8 uFlag);
    // Node world matrices and the next skinning buffer. pMask: one byte per node or null.
    void UpdateMatrices(const u8* pMask);
    // The skinning buffer just written becomes current; the material animation commits.
    void FlipBuffers();
    s32 GetCurrentSkinBuffer() const { return m_iCurrentSkin; }
    bool IsSkinBufferValid(s32 i) const { return i >= 0 && i < 2 && m_abSkinValid[i]; }
    bool IsPosed() const { return m_bPosed; }
    s32 GetDrivenCount() const { return m_iDrivenCount; }
    s32 GetPairBoundary(s32 i) const { return (i >= 0 && i <= MODELINST_SLOTS) ? m_aiPairBound[i] : 0; }
    // Driven entry j: the joint of its slot's motion (-1 for a hand pose) and
    // the node it drives; false past the driven count.
    bool GetPair(s32 j, s32* piJoint, s32* piNode) const;
    const s32* GetPreviousJointMap(s32 iSlot) const;
    s32 GetUserNodeCount() const { return m_iUserNodeCount; }

    // ---- material textures and material animation
    // false for an unbound instance, a null name, a negative layer or entry,
    // a material or layer the model lacks, or 16 overrides of other slots.
    bool SetMaterialTexture(const char* pszMaterial, s32 iLayer, const CTexture* pTextureSet, s32 iEntry);
    const MaterialTextureOverride* GetOverride(s32 i) const
    {
        return (i >= 0 && i < MODELINST_OVERRIDES) ? &m_aOverride[i] : nullptr;
    }
    // The instance's textures and overrides into the model's tables (first step of a draw).
    void ApplyTextures();
    void PlayMatAnim(const MatAnimRecord* pRecord, f32 fSpeed, f32 fStart, f32 fEnd);
    void SetMatAnimFrame(f32 fFrame) { m_matAnim.SetFrame(fFrame); }
    bool IsMatAnimEnd() const { return m_matAnim.IsEnd(); }
    void UpdateMatAnim(f32 fDt) { m_matAnim.Advance(fDt); }
    CMatAnim& GetMatAnim() { return m_matAnim; }

    // ---- drawing (drawing thread; true when drawn)
    // pSelectors: one signed byte per group; pMask: one byte per selector
    // value; a group is drawn when pMask[pSelectors[g]] is not 0 (a negative
    // selector is never drawn). Null selectors draw every group.
    bool Draw(const Matrix44& view, const Matrix44& projection, const Matrix44& world, const s8* pSelectors,
              const u8* pMask, bool bAlternate, bool bTest);
    // Draw without the depth states and without the per-group test.
    bool DrawWithTextureList(const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                             const s8* pSelectors, const u8* pMask, bool bAlternate, bool bTest);
    // The toon model's outline pass; no material animation.
    bool DrawToon(const Matrix44& view, const Matrix44& projection, const Matrix44& world, const s8* pSelectors,
                  const u8* pMask, bool bAlternate, bool bTest);
    // DrawWithTextureList with a colour per selected group: c =
    // pChoices[pColourSelectors[g]]; 1 draws it in colour A, 2 in colour B,
    // others than 0 in white; the model colour is white again after it.
    bool DrawWithColors(const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                        const s8* pSelectors, const u8* pMask, const u8* pChoices, const s8* pColourSelectors,
                        const Vector4& colourA, const Vector4& colourB, bool bAlternate, bool bTestModel);

private:
    enum DrawKind : s32 { DRAW_PLAIN, DRAW_LIST, DRAW_TOON, DRAW_COLOURS };
    struct ColourChoice {
        const u8* pChoices;
        const s8* pSelectors;
        const Vector4* pA;
        const Vector4* pB;
    };

    static bool ValidSlot(s32 s) { return s >= 0 && s < MODELINST_SLOTS; }
    bool ValidNode(s32 iNode) const { return iNode >= 0 && iNode < m_iNodeCount; }
    static bool Selected(const s8* pSelectors, const u8* pMask, s32 g);
    // Points the arrays into pBlock (16-byte aligned, CalcBlockSize bytes).
    void CarveArrays(u8* pBlock, s32 iNodes, s32 iJoints, bool bOwnArrays);
    void BuildPairs();
    void BuildJointMaps();
    void EvaluateSlot(s32 s, f32 fDt);
    bool DrawCommon(DrawKind eKind, const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                    const s8* pSelectors, const u8* pMask, bool bAlternate, bool bTest, const ColourChoice* pColour);

    Matrix44* m_apBuffer[MODELINST_BUFFERS] = {};
    CModelInst* m_pParent = nullptr;
    Matrix44* m_pJointBuffer = nullptr;
    bool m_bPosed = false;
    bool m_abSkinValid[2] = {};
    bool m_bMotionSetChanged = false;
    s32 m_iCurrentSkin = 0;
    bool m_bGroupCulling = true;
    CKmd* m_pModel = nullptr;
    CTexture* m_pTextureSet = nullptr;
    bool m_bToon = false;
    CKmd_Toon* m_pToonModel = nullptr;  // the model when drawn as a toon model
    s32 m_iSerial = 0;
    MaterialTextureOverride m_aOverride[MODELINST_OVERRIDES] = {};

    // Motion slots, one element each.
    CKmo* m_apMotion[MODELINST_SLOTS] = {};
    f32 m_afFrame[MODELINST_SLOTS] = {};
    f32 m_afEnd[MODELINST_SLOTS] = {};
    f32 m_afLoopFrame[MODELINST_SLOTS] = {};
    CKmo* m_apPrevMotion[MODELINST_SLOTS] = {};
    f32 m_afPrevFrame[MODELINST_SLOTS] = {};
    bool m_abLoop[MODELINST_SLOTS] = {};
    f32 m_afSpeed[MODELINST_SLOTS] = {};
    f32 m_afBlendTimer[MODELINST_SLOTS] = {};
    f32 m_afBlendLength[MODELINST_SLOTS] = {};

    s32 m_aiPairBound[MODELINST_SLOTS + 1] = {};
    s32 m_iDrivenCount = 0;
    s32 m_iPairCapacity = 0;
    s32* m_piPairJoint = nullptr;   // [n]
    s32* m_piPairNode = nullptr;    // [n]: the pairs' nodes, then nodes posed by hand
    s32* m_apiJointMap[MODELINST_SLOTS] = {};  // [m] each: one map per slot
    s32* m_piUserNodes = nullptr;   // [n]
    s32 m_iCapturedNode = -1;
    s32 m_iUserNodeCount = 0;
    ModelInstSpareRecord m_spare = {};
    bool m_bInterpolation = false;
    CCamera* m_pCamera = nullptr;
    bool m_bVisible = true;
    bool m_bOwnsBuffers = false;
    s32 m_iJointCount = 0;
    s32 m_iNodeCount = 0;           // n at binding (the parent's arrays have as many)
    void* m_pOwnedBlock = nullptr;  // from arena 2 when no block was given
    CMatAnim m_matAnim;
};
