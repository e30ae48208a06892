// Models: one CKmd over one "kmd0" image (kmd_format.h).
//
// Building turns the image, in place, into one vertex buffer, one index
// buffer per primitive range, an array of draw groups and one block of draw
// entries (with the instance matrices behind them); the image stays alive
// and the draw code reads its materials, ranges, palettes and nodes for as
// long as the model exists. Offsets are resolved through checked views and
// kept as pointers here; the image's bytes change only where kmd_format.h
// says.
//
// Three ways in, all ending in MakeData:
//   MakeFromMemory   a caller's image (packs); the caller keeps it alive
//   Load             one step of reading a loose file; the model owns it
//   CopyFromMemory   a copy of a caller's image; the model owns it
// Results: MakeFromMemory and CopyFromMemory 0 or -1; Load 0 while loading
// and on the finishing call, -1 on failure and once built (callers test
// IsLoaded).
//
// Bad images: the header, every table, every command list and everything
// they name are checked against the bytes given before anything is changed.
// A wrong magic, a damaged image, an image already built from or a vertex
// count of 0 make MakeData false (MakeFromMemory -1). As with any failed
// MakeFromMemory the model keeps the image pointer (IsLoaded stays true) but
// has no groups, nodes or buffers: it draws nothing and its device halves do
// nothing. A failed Load or CopyFromMemory leaves the model unloaded.
//
// Device objects are write-only and managed, filled once. A buffer the
// device refuses is left out (its draws are skipped); CreateDeviceObjects
// makes the buffers again from the kept, already converted image. Without a
// device (render_host.h) a model builds without buffers.
//
// The usual frame (the model instance drives it): the motion writes the
// joint matrices; CalcNodeMatrices; Update; then camera, projection, view
// and instance matrices, UpdateViewProjection, visibility tests, BeginDraw,
// DrawGroup for the visible groups, EndDraw.
//
// No lock: built, updated and released on the updating side, drawn on the
// display thread; the owner keeps a draw from overlapping an update or a
// release of the same model.
#pragma once

#include "graphics/crecoverresourcemanager.h"
#include "graphics/kmd/kmd_format.h"
#include "graphics/kmd/kmd_vertex.h"
#include "system/cmemory.h"
#include "system/csystem.h"
#include "system/matrix.h"

namespace plat {
class VertexBuffer;
class IndexBuffer;
}  // namespace plat

class CCamera;
class CKmo;
class CTexture;
struct TechniqueRecord;
struct TextureEntry;

// Kinds of draw entries.
constexpr s32 KMD_ENTRY_NONE = 1;
constexpr s32 KMD_ENTRY_MATERIAL = 2;
constexpr s32 KMD_ENTRY_PRIMITIVES = 3;
constexpr s32 KMD_ENTRY_PALETTE = 4;
constexpr s32 KMD_ENTRY_VALUE = 5;

// Vertex-input mask of a material entry.
constexpr u32 KMD_INPUT_POSITION = 0x001;
constexpr u32 KMD_INPUT_NORMAL = 0x002;
constexpr u32 KMD_INPUT_UV0 = 0x004;
constexpr u32 KMD_INPUT_UV1 = 0x008;
constexpr u32 KMD_INPUT_UV2 = 0x010;
constexpr u32 KMD_INPUT_COLOR = 0x020;
constexpr u32 KMD_INPUT_SKIN = 0x800;

// Technique records of a material entry.
constexpr s32 KMD_TECH_MAIN = 0;
constexpr s32 KMD_TECH_SECOND = 1;   // technique 52
constexpr s32 KMD_TECH_OUTLINE = 2;  // toon models
constexpr s32 KMD_TECH_SPARE = 3;
constexpr s32 KMD_TECH_TOON = 4;     // toon models, mode 3
constexpr s32 KMD_TECH_COUNT = 5;

constexpr s32 KMD_SECOND_TECHNIQUE = 52;
constexpr s32 KMD_FILE_NAME_SIZE = 64;

// One draw entry: a command of a group's list.
struct DrawEntry {
    s32 iKind;                      // KMD_ENTRY_*
    s32 iShaderIndex;               // material: technique definition of its shader code, -1: none
    u8* pData;                      // material, range or palette record in the image
    u32 uValue;                     // value entries: the command's 12-bit argument
    plat::IndexBuffer* pIndexBuffer;  // primitives
    u32 uMinIndex;                  // primitives: lowest index the range uses
    u32 uMaxIndex;                  // highest
    u32 uInputMask;                 // material: KMD_INPUT_*
    f32 afScrollU[KMD_TEXTURE_SLOTS];
    f32 afScrollV[KMD_TEXTURE_SLOTS];
    TextureEntry* apResolved[KMD_TEXTURE_SLOTS];
    TechniqueRecord* apTechnique[KMD_TECH_COUNT];
};

struct KmdBounds {
    f32 afMin[3];
    f32 afMax[3];
};

struct DrawGroupRecord {
    s32 iEntryCount;
    u16 uCullMode;                  // 0 none, 1 and 2 the two cull directions
    KmdBounds box;
    DrawEntry* pEntries;
};

class CKmd : public CSystem, public CRecoverableObject {
public:
    enum : s32 { LOAD_IDLE = 0, LOAD_OPEN = 1, LOAD_READ = 2, LOAD_BUILT = 3 };

    CKmd();  // blank; ends with Reset(0)
    CKmd(const CKmd&) = delete;
    CKmd& operator=(const CKmd&) = delete;

    // ---- building (the toon model replaces MakeData, SelectTechniques, Reset and Unload)
    // Builds from an image of iSize bytes; see the header comment. Expects a
    // model holding nothing (anything built before is released first).
    virtual bool MakeData(void* pImage, s32 iSize, s32 iCapacity);
    // Releases every index buffer and frees the group array.
    virtual void ReleaseGroups();
    // Element list, stride and declaration index from the header's flags
    // (the image must hold a header).
    virtual void BuildVertexElements(const void* pImage);
    // Vertex-input mask and techniques of a material entry.
    virtual void SelectTechniques(DrawEntry* pEntry, s32 iVariant);
    virtual void PrepareMaterialDraw(DrawEntry* pEntry);
    virtual void DrawPrimitives(DrawEntry* pEntry);
    virtual void ApplyMaterial(DrawEntry* pEntry);
    virtual void UploadBonePalette(DrawEntry* pEntry, s32 iIgnored);
    ~CKmd() override;
    // Sets the mode and forgets everything built; what the model still holds
    // (buffers, blocks, a read in progress) is given back first.
    virtual void Reset(s32 iMode);
    virtual void Unload();
    // -1 when nothing was built; else releases the vertex and index buffers, 0.
    s32 ReleaseDeviceObjects() override;
    // -1 when nothing was built; else makes and fills the buffers again, 0.
    s32 CreateDeviceObjects() override;
    virtual bool IsLoaded() const { return m_pImage != nullptr; }
    virtual bool HasNodes() const { return m_nodes.GetCount() > 0; }
    virtual s32 Load(const char* pszPath, s32 iCapacity);
    virtual s32 MakeFromMemory(void* pImage, s32 iSize, s32 iIgnored, s32 iCapacity);
    virtual s32 CopyFromMemory(const void* pImage, s32 iSize, s32 iIgnored, s32 iCapacity);

    // ---- textures (slots 0..127; others ignored or answered with null)
    // The texture table from a set's resolved entries (the first 128); null changes nothing.
    virtual void SetTextures(const CTexture* pSet);
    virtual void SetOverrideTexture(s32 iSlot, const CTexture* pSet, s32 iEntry);
    virtual void ClearOverrideTextures();
    virtual void SetTexture(TextureEntry* pEntry, s32 iSlot);
    // Table entry of the first material slot of the group with a texture and this stage.
    virtual TextureEntry* FindGroupTexture(s32 iGroup, s32 iStage) const;
    virtual TextureEntry* GetTexture(s32 iSlot) const;

    // ---- nodes
    // False for a node outside the table; else the parent index and (x, y, z, 1) of the bind position.
    virtual bool GetNodeInfo(s32 iNode, s32* piParent, Vector4* pPosition) const;
    // Marks (parent + 1000) or unmarks a node and sets its bind position; changes the image.
    virtual bool SetNodeInfo(s32 iNode, u8 uMark, const Vector4* pPosition);
    // Links the nodes to the motion's joints by key (see ckmd_skeleton.cpp).
    virtual void BindMotion(const CKmo* pMotion, Matrix44* pJoints);
    virtual void ClearConstantsFlag(u8 uIgnored);

    // ---- cull modes: 0 none, 1 and 2 the two directions of SetCullMode
    virtual void SetAllGroupCullModes(s32 iMode);
    virtual void SetGroupCullMode(s32 iGroup, s32 iMode);  // others than 0..2 ignored
    virtual void SetCullOverride(s32 iMode);               // -1 none
    virtual s32 GetGroupCullMode(s32 iGroup) const;        // 3 outside the groups

    // ---- matrices
    virtual void SetMatrices(const Matrix44& model, const Matrix44* pInstances, const Matrix44& view,
                             const Matrix44& projection, s32 iCount);
    virtual void SetModelMatrix(const Matrix44& m) { m_model = m; }
    const Matrix44& GetModelMatrix() const { return m_model; }
    // Nothing when iCount is above the capacity.
    virtual void SetInstanceMatrices(const Matrix44* pMatrices, s32 iCount);
    virtual void SetViewMatrix(const Matrix44& m) { m_view = m; }
    virtual void SetProjectionMatrix(const Matrix44& m) { m_projection = m; }
    // The caller's arrays, one matrix per node; the model never frees them.
    virtual void SetJointMatrices(Matrix44* p) { m_pJointMatrices = p; }
    virtual void SetNodeMatrixBuffer(Matrix44* p) { m_pNodeMatrices = p; }
    virtual void SetSkinMatrixBuffer(Matrix44* p) { m_pSkinMatrices = p; }
    // Copies matrix i out; nothing for an index outside the array.
    virtual void GetInstanceMatrix(Matrix44* pOut, s32 i) const;
    virtual void GetNodeMatrix(Matrix44* pOut, s32 i) const;
    virtual void GetSkinMatrix(Matrix44* pOut, s32 i) const;

    virtual s32 GetNodeCount() const { return m_nodes.GetCount(); }
    virtual s32 FindNode(u32 uKey) const;
    virtual s32 FindNodeByName(const char* pszName) const;
    virtual s32 GetGroupCount() const { return m_iGroupCount; }
    virtual KmdNodeTable GetNodes() const { return m_nodes; }

    // ---- skeleton and per-frame update (ckmd_skeleton.cpp)
    // Node world matrices down the parent chain; pMask: one byte per node or null.
    virtual void CalcNodeMatrices(const u8* pMask);
    // Skin matrices and texture-scroll phases.
    virtual void Update();

    // ---- drawing (ckmd_draw.cpp)
    virtual s32 BeginDraw();
    virtual s32 DrawGroup(s32 iGroup);
    virtual s32 DrawAllGroups();
    virtual s32 EndDraw();
    virtual void StartTextureScroll(s32 iGroup, s32 iTexture, s16 iSpeedU, s16 iSpeedV);
    virtual void StopTextureScroll(s32 iGroup, s32 iTexture);
    virtual void SetScrollFrozen(u8 uFrozen) { m_uScrollFrozen = uFrozen; }
    virtual void UpdateViewProjection();

    // ---- visibility (1 / true: draw)
    virtual s32 IsGroupInView(s32 iGroup, const CCamera* pCamera, const Matrix44* pWorld, const Vector4* pScale) const;
    virtual s32 TestBoxInView(const CCamera* pCamera, const Matrix44* pWorld, const Vector4& centre,
                              const Vector4& halfSize, s32 iIgnored) const;
    // A negative group: the whole model's box.
    virtual bool GetGroupBounds(s32 iGroup, Vector4* pCentre, Vector4* pHalfSize, const Vector4* pScale) const;
    virtual bool IsGroupVisible(s32 iGroup) const;
    virtual bool IsModelVisible() const;
    virtual void GetGroupCentre(Vector4* pOut, s32 iGroup) const;
    virtual void ScaleBoundsMax(const Vector4& scale);

    // ---- non-virtual members
    s32 FindMaterial(u32 uKey) const;
    // Texture index of slot 0..4 of a material; -1 outside.
    s32 GetMaterialTextureIndex(s32 iMaterial, s32 iSlot) const;
    // Index buffer of a primitive entry; pRange null keeps the entry's range.
    void CreatePrimitiveBuffer(u8* pRange, DrawEntry* pEntry);
    bool AllocGroups(s32 iCount);
    bool IsBoxVisible(const KmdBounds& box, const Vector4& centre) const;
    void GetCapturedMatrix(Matrix44* pOut) const { *pOut = m_captured; }

    // Used by the model instance.
    void SetCapturedNode(s32 iNode) { m_iCapturedNode = iNode; }
    void SetCamera(CCamera* pCamera) { m_pCamera = pCamera; }
    CCamera* GetCamera() const { return m_pCamera; }
    void SetToonPass(u8 uPass) { m_uToonPass = uPass; }
    // Instance draws (instance_group_draw.h): material entries take their
    // second technique while the alternate switch is on.
    void SetAltTechnique(u8 uOn) { m_uAltTechnique = uOn; }
    u8 GetAltTechnique() const { return m_uAltTechnique; }
    void SetCurrentTechnique(TechniqueRecord* p) { m_pCurrentTechnique = p; }
    void ClearDrawReady() { m_uDrawReady = 0; }
    // Material i of the built image; an invalid view outside the table.
    KmdMaterialView GetMaterial(s32 i) const
    {
        return (m_pMaterials != nullptr && i >= 0 && u32(i) < m_uMaterialCount)
                   ? KmdMaterialView(m_pMaterials + sizeof(KmdMaterial) * size_t(i))
                   : KmdMaterialView();
    }
    TextureEntry* GetOverrideTexture(s32 iSlot) const
    {
        return (iSlot >= 0 && iSlot < KMD_TEXTURE_TABLE) ? m_apOverride[iSlot] : nullptr;
    }
    Matrix44* GetJointMatrices() const { return m_pJointMatrices; }
    Matrix44* GetSkinMatrixBuffer() const { return m_pSkinMatrices; }
    Matrix44* GetNodeMatrixBuffer() const { return m_pNodeMatrices; }
    // pOut[i] = inverse bind[i] x node matrix[i] for every node.
    void CalcSkinMatrices(Matrix44* pOut) const;
    // node[v] = pMatrices[v] x node[v] for each listed node v.
    void PreMultiplyNodeMatrices(const Matrix44* pMatrices, const s32* piNodes, s32 iCount);
    // pOut = inverse bind[i] x m.
    void CalcSkinMatrix(Matrix44* pOut, s32 i, const Matrix44& m) const;
    // Node v follows joint matrix v for each listed v; links in use.
    void LinkNodes(const s32* piNodes, s32 iCount);
    // Clears the listed links (all with no list); links no longer in use.
    void UnlinkNodes(const s32* piNodes, s32 iCount);
    const Matrix44* GetNodeLink(s32 i) const;

    // ---- state, for owners and tests
    s32 GetMode() const { return m_iMode; }
    // The mode of a built model, kept by its owner: 2 culls each group by
    // the camera (stage scenery), 2..5 cull the whole model by its box.
    void SetMode(s32 iMode) { m_iMode = iMode; }
    s32 GetLoadState() const { return m_iLoadState; }
    bool OwnsImage() const { return m_bOwnsImage; }
    bool IsBuilt() const { return m_bBuilt; }
    const u8* GetImage() const { return m_pImage; }
    const char* GetFileName() const { return m_szFileName; }
    u16 GetFormatFlags() const { return m_uFormatFlags; }
    u16 GetPaletteSize() const { return m_uPaletteSize; }
    const DrawGroupRecord* GetGroup(s32 i) const { return (i >= 0 && i < m_iGroupCount) ? &m_pGroups[i] : nullptr; }
    s32 GetMaterialCount() const { return s32(m_uMaterialCount); }
    u32 GetVertexCount() const { return m_uVertexCount; }
    s32 GetInstanceCapacity() const { return m_iInstanceCapacity; }
    s32 GetInstancesInUse() const { return m_iInstancesInUse; }
    const KmdBounds& GetBounds() const { return m_box; }
    const f32* GetBoundsCentre() const { return m_afCentre; }
    const VertexElementDesc* GetVertexElements() const { return m_aElements; }
    s32 GetVertexElementCount() const { return m_iElementCount; }
    u32 GetStride() const { return m_uStride; }
    s32 GetDeclarationIndex() const { return m_iDeclaration; }
    plat::VertexBuffer* GetVertexBuffer() const { return m_pVertexBuffer; }
    const u8* GetVertexData() const { return m_pVertexData; }
    const Matrix44& GetViewProjection() const { return m_viewProjection; }
    TechniqueRecord* GetCurrentTechnique() const { return m_pCurrentTechnique; }
    u8 IsDrawReady() const { return m_uDrawReady; }
    u8 GetConstantsFlag() const { return m_uConstantsFlag; }
    u8 AreLinksInUse() const { return m_uLinksInUse; }
    u8 GetToonPass() const { return m_uToonPass; }
    s32 GetCullOverride() const { return m_iCullOverride; }
    s32 GetCapturedNode() const { return m_iCapturedNode; }

protected:
    // A group's entries are drawn by the kind of each; the toon outline pass walks them the same way.
    DrawGroupRecord* Group(s32 i) { return (i >= 0 && i < m_iGroupCount) ? &m_pGroups[i] : nullptr; }
    // World matrix of a material draw: instance matrix 0 for a capacity of 1 or less, else identity.
    void WorldMatrix(Matrix44* pOut) const;
    // The shader control applies the entry's material.
    void ApplyShaderMaterial(const DrawEntry* pEntry) const;
    // World, view and projection of the standard constants.
    void SetDrawMatrices(const Matrix44& world) const;
    // Draws a primitive entry's range with the constants flag given; with
    // puDepthBias (slope-scale, bias) those render states hold for the draw.
    void DrawRange(DrawEntry* pEntry, u8 uConstantsFlag, const u32* puDepthBias);
    // The table's texture of material slot i; null when its index is outside
    // 0..127 or the table slot is empty (the slot binds nothing).
    TextureEntry* SlotTexture(const KmdMaterialView& material, s32 i) const;
    // Binds the slot's override, else pTable, to the slot's stage.
    void BindSlotTexture(const KmdMaterialView& material, s32 i, TextureEntry* pTable);
    // Element list L (into pList) and vertex-input mask of a material entry.
    s32 GatherTechniqueInput(DrawEntry* pEntry, VertexElementDesc* pList) const;
    // L, the mask, the five techniques cleared, then the main technique (the
    // shader's number, remapped in mode 1 when bRemap) and the second one.
    // Returns the length of L.
    s32 SelectMainTechniques(DrawEntry* pEntry, s32 iVariant, bool bRemap, VertexElementDesc* pList);

    s32 m_iMode = 0;
    TechniqueRecord* m_pCurrentTechnique = nullptr;
    u8 m_uDrawReady = 0;
    u8 m_uConstantsFlag = 0;
    u8 m_uToonPass = 0;
    u8 m_uAltTechnique = 0;
    s32 m_iCullOverride = -1;
    DrawGroupRecord* m_pGroups = nullptr;
    s32 m_iGroupCount = 0;
    s32 m_iInstanceCapacity = 0;
    plat::VertexBuffer* m_pVertexBuffer = nullptr;
    u32 m_uStride = 0;
    u16 m_uFormatFlags = 0;
    TextureEntry* m_apTexture[KMD_TEXTURE_TABLE] = {};
    TextureEntry* m_apOverride[KMD_TEXTURE_TABLE] = {};

private:
    struct Layout;
    // Checks the image and resolves its parts; false for a damaged image.
    bool ReadLayout(Layout* pLayout) const;
    bool CheckCommandLists(Layout* pLayout) const;
    bool CheckRange(Layout* pLayout, u32 uRange) const;
    void FillGroup(const Layout& layout, s32 iGroup, DrawEntry* pEntries);
    void ResolveTextures(DrawEntry* pEntry) const;
    bool MakeVertexBuffer();
    // Index buffers, the vertex buffer, the groups and the shape block.
    void ReleaseBuild();
    // ReleaseBuild, a read in progress and an owned image.
    void ReleaseHeld();
    void ScrollPhase(f32* pfPhase, s16 iSpeed) const;

    MemAllocInfo m_imageBlock;          // the image, when the model owns it
    u8* m_pImage = nullptr;             // image in use; null: not loaded
    u32 m_uImageSize = 0;
    DrawEntry* m_pShapeData = nullptr;  // entries, then the instance matrices, then the node links
    MemAllocInfo m_shapeBlock;
    CCamera* m_pCamera = nullptr;
    Matrix44 m_viewProjection;
    char m_szFileName[KMD_FILE_NAME_SIZE] = {};
    u16 m_uPaletteSize = 0;
    u8* m_pInvBinds = nullptr;          // KMD_MATRIX_BYTES each, in the image
    s32 m_iInvBindCount = 0;
    KmdNodeTable m_nodes;
    MemAllocInfo m_groupBlock;
    s32 m_iInstancesInUse = 0;
    KmdBounds m_box = {};
    f32 m_afCentre[3] = {};
    VertexElementDesc m_aElements[KMD_VERTEX_ELEMENTS_MAX] = {};
    s32 m_iElementCount = 0;
    s32 m_iDeclaration = -1;
    Matrix44 m_model, m_view, m_projection;
    Matrix44* m_pInstances = nullptr;
    Matrix44* m_pJointMatrices = nullptr;
    Matrix44* m_pSkinMatrices = nullptr;
    Matrix44* m_pNodeMatrices = nullptr;
    const Matrix44** m_ppLinks = nullptr;  // one per node, in the shape block
    u8 m_uScrollFrozen = 0;
    s32 m_iCapturedNode = -1;
    Matrix44 m_captured;
    s32 m_iLoadState = LOAD_IDLE;
    s32 m_iFileEntry = -1;
    s32 m_iLoadSize = 0;
    bool m_bOwnsImage = false;
    bool m_bBuilt = false;              // the last MakeData succeeded
    u8 m_uLinksInUse = 0;

    // Parts of the built image.
    u8* m_pMaterials = nullptr;
    u32 m_uMaterialCount = 0;
    u8* m_pIndexData = nullptr;
    u8* m_pVertexData = nullptr;
    u32 m_uVertexCount = 0;
    u8* m_pTexRefs = nullptr;
};

// Secondary matrices of the standard shader constants (the character viewer's camera).
void SetSecondaryWorldMatrix(const Matrix44& m);
void SetSecondaryViewMatrix(const Matrix44& m);
void SetSecondaryProjectionMatrix(const Matrix44& m);
// The depth bias of the outline draw in progress (slope-scale, bias; float
// bit patterns); both 0 outside one.
void SetCurrentDepthBias(u32 uSlope, u32 uBias);
void GetCurrentDepthBias(u32* puSlope, u32* puBias);
// compose(J, p): J with p added to the x, y, z of its translation row.
Matrix44* ComposeJointMatrix(Matrix44* pOut, const Matrix44& joint, const Vector4& position);
