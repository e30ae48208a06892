// FaceDraw: one portrait instance drawn into a screen rectangle, piece by
// piece in its draw order, with stencil masking (draw mode 1) or the pass
// hooks (draw mode 0), leaving a state record for every draw id.
//
// Drawing uses process-wide state (the backend, the world matrix and its
// saved copy, the instance's scratch points): call it from the drawing
// thread only, one portrait after another.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Draws the instance into the w × h pixel rectangle centred x pixels right
// of and y pixels above the screen centre. Returns 1 when drawn; 0 with
// last error 1 when the width or height is below 1 (nothing drawn, nothing
// changed).
s32 FaceDraw(FaceInstance* pInst, s32 x, s32 y, s32 nWidth, s32 nHeight);
