// Per-draw values shared by all model drawing: the model colour (the colour
// scale of the standard constants), the texture-coordinate vector of each
// material stage, the model parameter vector and the material parameter.
// Material code writes them before a draw; the constant uploads read them.
#pragma once

#include "system/vector.h"

void SetModelColor(const Vector4& vColour);
void GetModelColor(Vector4* pOut);
void SetStageUvOffset(const Vector4& vOffset, s32 iStage);  // stage 0..4; others ignored
void SetModelParamVector(const Vector4& v);
const Vector4& GetModelParamVector();
void SetMaterialParam(f32 f);
f32 GetMaterialParam();
