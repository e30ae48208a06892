// Toon models: a CKmd with a second, outline pass. Each group can be drawn
// again with its own outline cull mode (at first the opposite of the
// group's), a depth bias and the material's outline technique, which draws
// the outline around characters. Building also chooses the toon techniques;
// the setters here change global shader constants that hold for every model
// drawn afterwards.
//
// The outline pass of one model: BeginDraw, DrawOutlineGroup or
// DrawAllOutlineGroups, EndDraw, with the matrices set as for the ordinary
// pass. The model instance chooses per instance whether it is drawn and sets
// the toon-pass byte.
#pragma once

#include "graphics/kmd/ckmd.h"
#include "system/cat_handles.h"

class CKmd_Toon : public CKmd, public CCatModel {
public:
    CKmd_Toon() = default;
    ~CKmd_Toon() override = default;

    // CKmd::MakeData, then the outline cull modes from the groups' (1 gives 2, 2 gives 1, others 2).
    bool MakeData(void* pImage, s32 iSize, s32 iCapacity) override;
    // As CKmd's without the mode-1 remapping; adds the outline technique
    // (107 for "RIM1", else 50) for a model with normals and a material
    // with a texture in slot 0, and in mode 3 the toon technique 86 (not for "RIM1").
    void SelectTechniques(DrawEntry* pEntry, s32 iVariant) override;
    // CKmd::Reset; both depth-bias values 0; the outline cull modes gone.
    void Reset(s32 iMode) override;
    void Unload() override;

    virtual void PrepareOutlineDraw(DrawEntry* pEntry);
    virtual void DrawOutlinePrimitives(DrawEntry* pEntry);
    virtual void ApplyOutlineMaterial(DrawEntry* pEntry);
    // Light direction 0 of the shader control.
    virtual void SetToonLightDirection(const Vector4& v);
    // g_vecHighLightDir.
    virtual void SetToonHighLightDirection(const Vector4& v);
    // g_vecHighLightCol.
    virtual void SetToonHighLightColor(const Vector4& v);
    // g_vecOutlineParam = (toon value (10) x fWidth, 0, 0, 0).
    virtual void SetOutlineWidth(f32 fWidth);
    // g_vecOutlineCol.
    virtual void SetOutlineColor(const Vector4& v);
    // Slope-scale depth bias and depth bias of the outline draws.
    virtual void SetOutlineDepthBias(f32 fSlope, f32 fBias);
    virtual void GetOutlineDepthBias(f32* pfSlope, f32* pfBias) const;
    // -1 when not loaded, the group does not exist, the model colour's alpha
    // is not positive, or (with iTest) the group is not visible; else 1.
    virtual s32 DrawOutlineGroup(s32 iGroup, s32 iTest);
    virtual s32 DrawAllOutlineGroups(s32 iTest);
    // Modes 0..2 for an existing group; anything else is ignored.
    virtual void SetOutlineCullMode(s32 iMode, s32 iGroup);
    virtual void SetAllOutlineCullModes(s32 iMode);

    // -1 for a group without an outline cull mode.
    s32 GetOutlineCullMode(s32 iGroup) const;

private:
    void FreeOutlineModes();

    MemAllocInfo m_outlineBlock;
    s32* m_piOutlineCull = nullptr;  // one per group
    u32 m_uSlopeBias = 0;            // float bit patterns, sent unchanged
    u32 m_uDepthBias = 0;
};

// A pack's models (the handle turned back; null stays null).
inline CKmd_Toon* AsModel(CCatModel* p) { return static_cast<CKmd_Toon*>(p); }
inline CKmd_Toon* CatGetModel(const CatAssetInfo* pPack, s32 i) { return AsModel(CatGetModelHandle(pPack, i)); }
inline CKmd_Toon* CatFindModel(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    return AsModel(CatFindModelHandle(pPack, pszName, n));
}

// Technique number of a record (bits 7..14 of its key).
s32 TechniqueNumber(const TechniqueRecord* pRecord);
