/*
 * Holds values for model drawing: colour and stage vectors go straight into the standard shader
 * constants, while the parameter vector and material parameter stay in variables here until set
 * again.
 */
#include "graphics/model_draw_values.h"

#include "graphics/std_shader_constants.h"

namespace {

Vector4 g_vModelParam;
f32 g_fMaterialParam = 0.0f;

}  // namespace

void SetModelColor(const Vector4& vColour) { GetStdShaderConstants().vColorScale = vColour; }

void GetModelColor(Vector4* pOut)
{
    if (pOut) *pOut = GetStdShaderConstants().vColorScale;
}

void SetStageUvOffset(const Vector4& vOffset, s32 iStage)
{
    if (iStage >= 0 && iStage < UV_VECTOR_COUNT) {
        GetStdShaderConstants().avUvVector[iStage] = vOffset;
    }
}

void SetModelParamVector(const Vector4& v) { g_vModelParam = v; }

// Returned by reference, so a kept result changes with the next SetModelParamVector.
const Vector4& GetModelParamVector() { return g_vModelParam; }

void SetMaterialParam(f32 f) { g_fMaterialParam = f; }

f32 GetMaterialParam() { return g_fMaterialParam; }
