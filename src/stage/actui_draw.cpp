/*
 * Draws one textured rectangle by filling the shared quad and sending it; corners, depth, colour
 * and texture fractions are written on each call, so nothing left by an earlier user shows
 * through.
 */
#include "stage/actui_draw.h"

namespace ActUiCtrl {

void DrawTexQuad(const CTexture* pSet, const QuadRect& screen, const QuadRect& uv, const Vector4& colour)
{
    if (pSet == nullptr) {
        return;
    }
    QuadVerts* pQuad = GetQuadVerts();
    SetQuadVertsScreenRect(pQuad, screen);
    SetQuadVertsZ(pQuad, 0.0f);
    SetQuadVertsColor(pQuad, colour);
    SetQuadVertsUv(pQuad, uv);
    BindTextureToStage(pSet, 0, 0);
    DrawQuadVerts();
}

void DrawTexQuadCentred(const CTexture* pSet, const QuadCenterRect& screen, const QuadRect& uv, const Vector4& colour)
{
    // Centre 477 with half width 256 spans 221 to 733.
    DrawTexQuad(pSet,
                {screen.fCenterX - screen.fHalfWidth, screen.fCenterY - screen.fHalfHeight,
                 screen.fCenterX + screen.fHalfWidth, screen.fCenterY + screen.fHalfHeight},
                uv, colour);
}

}  // namespace ActUiCtrl
