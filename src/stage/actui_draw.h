// Drawing helpers shared by the in-stage display's pieces: one textured
// rectangle through the shared quad, in pixels of the 960 x 544 screen and
// texture fractions. Draw pass only.
#pragma once

#include "graphics/quad_verts.h"

class CTexture;

namespace ActUiCtrl {

// Nothing is drawn without a texture set.
void DrawTexQuad(const CTexture* pSet, const QuadRect& screen, const QuadRect& uv, const Vector4& colour);
void DrawTexQuadCentred(const CTexture* pSet, const QuadCenterRect& screen, const QuadRect& uv, const Vector4& colour);

}  // namespace ActUiCtrl
