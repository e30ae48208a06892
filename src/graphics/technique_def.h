// One technique definition of the compiled-shader container: the vertex and
// pixel shaders of its two passes, its key, the render mode it is drawn with
// and the material set-up routine of the game control. The container's
// technique table is an array of these, read in place.
#pragma once

#include <cstddef>

#include "base/types.h"

struct TechniqueDef {
    s16 iPass0Vs;          // +0  pass 0 vertex shader, non-skinned input (-1: none)
    s16 iPass0VsSkinned;   // +2  pass 0 vertex shader, skinned input
    s16 iPass0Ps;          // +4  pass 0 pixel shader
    s16 iPass1Vs;          // +6  pass 1 vertex shader, non-skinned input
    s16 iPass1VsSkinned;   // +8  pass 1 vertex shader, skinned input
    s16 iPass1Ps;          // +10 pass 1 pixel shader
    s32 iKey;              // +12 technique key that models name their technique by
    s16 iRenderMode;       // +16 render mode applied with the technique
    s16 iMaterialSetup;    // +18 material set-up routine of the game control
};
static_assert(sizeof(TechniqueDef) == 20);
static_assert(offsetof(TechniqueDef, iPass1Vs) == 6);
static_assert(offsetof(TechniqueDef, iKey) == 12);
static_assert(offsetof(TechniqueDef, iRenderMode) == 16);
static_assert(offsetof(TechniqueDef, iMaterialSetup) == 18);
