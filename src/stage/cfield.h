// CField: one part of the stage's scenery, a cast holding one model of the
// field pack in its single model row. The part's draw layer comes from its
// model name ("_B" back, "_N" normal, "_A" after; see field_names.h); each
// draw operation acts only on parts of its own layer, so the field
// controller calls all three on every part in its passes.
//
// The stage's parts stand at the origin and never move. Only the first
// part's collision-mesh ids are filled (by the field controller's build).
// No lock: written in the update phase, read by the draw thread in the draw
// phase of the same frame.
#pragma once

#include "actor/ccast.h"
#include "base/types.h"
#include "stage/field_names.h"

struct CatAssetInfo;

// Where a part stands and the work block its model row uses.
struct FieldPlacement {
    Vector4 position;
    Vector4 rotation;
    Vector4 scale;
    void* pWork = nullptr;
    s32 iWorkSize = 0;
};

class CField : public CCast {
public:
    CField() { ClearOwn(); }
    ~CField() override { ClearOwn(); }

    // Own fields cleared (layer 0, no camera, mesh ids -1), the cast reset,
    // its world matrix computed once and then kept (the matrix-from-transform
    // flag cleared), kind CAST_KIND_FIELD.
    void Reset() override;
    void Release() override;
    // Material animation of the current instances by fStep, then the pose.
    void Update(f32 fStep) override;
    // Buffers flipped, world matrix, colour fade by the scaled frame step.
    void Calc() override;
    // Layer 1 only.
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    // Layer 2 only: no depth writes, the material-texture list, identity world.
    void DrawPassB(const Matrix44& view, const Matrix44& projection) override;
    // Layer 0 only.
    virtual void DrawBackLayer(const Matrix44& view, const Matrix44& projection);

    // Binds model iModel of the pack to row 0 (with the texture set, clip
    // label and motion of the same name), places the part and takes the
    // layer from the name. The model's name goes into pszName (at most
    // iNameSize - 1 characters). Null, with nothing bound, when the pack has
    // no model iModel, its name does not fit, or no model object of that name.
    CatAssetInfo* SetupPart(CatAssetInfo* pPack, const FieldPlacement& placement, s32 iModel, char* pszName,
                            s32 iNameSize);

    void SetCamera(CCamera* pCamera) { m_pCamera = pCamera; }
    CCamera* GetCamera() const { return m_pCamera; }
    FieldLayer GetLayer() const { return m_eLayer; }
    // Kind 0 wall, 1 ceiling, 2 ground; ids outside the kinds are ignored
    // (set) or answered -1 (get).
    void SetCollisionId(s32 iKind, s32 iId);
    s32 GetCollisionId(s32 iKind) const;

private:
    void ClearOwn();
    // Draws row 0's instance of a layer-0 or layer-1 part.
    bool DrawOpaque(const Matrix44& view, const Matrix44& projection);
    bool FadeActive() const { return TestFlag(CAST_FLAG_FADE_WHITE) || TestFlag(CAST_FLAG_FADE_COLOR); }

    static constexpr s32 kMeshKinds = 3;
    CCamera* m_pCamera = nullptr;
    FieldLayer m_eLayer = FIELD_LAYER_BACK;
    s32 m_aiCollisionId[kMeshKinds] = {-1, -1, -1};
};
