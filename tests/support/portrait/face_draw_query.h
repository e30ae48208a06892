// What the last FaceDraw of an instance drew, by draw id (0..176): the
// draw-order list of the current drawing mode, the mesh and texture of each
// id and the state each piece was drawn with, read from what FaceDraw
// records in the instance. Only the tests read them: the game never asks.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Length and ids of the draw-order list: the hook-mode list in draw mode 0,
// the stencil-mode list otherwise. 0 and null before the drawing data exists.
s32 FaceGetDrawListCount(const FaceInstance* pInst);
const s32* FaceGetDrawList(const FaceInstance* pInst);

// The host mesh drawn under the id (ids 0..25, 30..160 and 161..176; null
// for other ids and for pieces the model does not have).
FaceHostMesh* FaceGetDrawMesh(const FaceInstance* pInst, s32 nDrawId);
// The texture drawn under the id: the piece's fixed part slot, the layer's
// own texture for ids 33..160; null for the backdrop and unused ids.
FaceTexture* FaceGetDrawTexture(const FaceInstance* pInst, s32 nDrawId);

// The values FaceDraw recorded for the id. An id outside 0..176, or an
// instance without drawing data, sets last error 1 and gives 0 (the
// matrix null).
const f32* FaceGetDrawMatrix(const FaceInstance* pInst, s32 nDrawId);
f32 FaceGetDrawAlphaRef(const FaceInstance* pInst, s32 nDrawId);
s32 FaceGetDrawBlend(const FaceInstance* pInst, s32 nDrawId);
s32 FaceIsDrawn(const FaceInstance* pInst, s32 nDrawId);
s32 FaceGetDrawPassKind(const FaceInstance* pInst, s32 nDrawId);
s32 FaceGetDrawStencil(const FaceInstance* pInst, s32 nDrawId);
// The recorded hook rectangle (x, y, width, height; any out may be null);
// returns the recorded hook mode.
s32 FaceGetDrawHook(const FaceInstance* pInst, s32 nDrawId, s32* pX, s32* pY, s32* pWidth, s32* pHeight);
