/*
 * Holds the game's shader constants and the two character lights in file-local objects and gives
 * access to them. The setters only store values; the outline and parameter vectors go to the
 * standard constants instead. A light's direction is derived from its angles, so
 * UpdateCharLightDirection must run again after the angles or the camera rotation change. Two
 * helpers project points through a matrix.
 */
#include "graphics/game_shader_constants.h"

#include "graphics/std_shader_constants.h"

namespace {

CharLightSet g_aCharLights[2];
GameShaderConstants g_Game;

}  // namespace

CharLightSet::CharLightSet() : vAngles(), vDirection(0.0f, 0.0f, 1.0f, 0.0f), vColor(1.0f, 1.0f, 1.0f, 1.0f) {}

GameShaderConstants::GameShaderConstants() { Mat44Zero(&mDebug); }

GameShaderConstants& GetGameShaderConstants() { return g_Game; }

CharLightSet* GetCharLightSet(s32 i) { return (i == 0 || i == 1) ? &g_aCharLights[i] : nullptr; }

const Vector4* GetCharLightColor(const CharLightSet* pSet) { return pSet ? &pSet->vColor : nullptr; }

void SetCharLightColor(CharLightSet* pSet, const Vector4& v)
{
    if (pSet) {
        // Colour is stored multiplied by alpha: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
        pSet->vColor = Vector4(v.x * v.w, v.y * v.w, v.z * v.w, v.w);
    }
}

void InitCharLightSet(CharLightSet* pSet)
{
    if (pSet == nullptr) {
        return;
    }
    pSet->vAngles = Vector4();
    pSet->vDirection = Vector4();
    pSet->vColor = Vector4();
    SetCharLightColor(pSet, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    Matrix44 mIdentity;
    Mat44Identity(&mIdentity);
    UpdateCharLightDirection(pSet, mIdentity);
}

void UpdateCharLightDirection(CharLightSet* pSet, const Matrix44& mCameraRotation)
{
    if (pSet == nullptr) {
        return;
    }
    Matrix44 mAngles, mR;
    MakeRotationMatrix(&mAngles, pSet->vAngles.x, pSet->vAngles.y, 0.0f);
    // The light's own angles apply first and the camera rotation second, so the light turns with
    // the camera.
    Mat44Multiply(&mR, mAngles, mCameraRotation);
    Vector4 vDir;
    Mat44TransformNormal(&vDir, Vector4(0.0f, 0.0f, 1.0f, 0.0f), mR);
    Vec4Normalize3(&pSet->vDirection, vDir);
    // Set after normalising, since w carries a separate value and is no part of the direction.
    pSet->vDirection.w = pSet->vAngles.z;
}

Vector4* GetToneColor() { return &g_Game.vToneColor; }

void SetFogColor(const Vector4& v) { g_Game.vFogColor = v; }

void SetFresnelColor(const Vector4& v) { g_Game.vFresnelColor = v; }

void SetOutlineBase(f32 f) { g_Game.fOutlineBase = f; }

void SetShininessFactor(f32 f) { g_Game.fShininess = f; }

void SetShaderOutlineCol(const Vector4& v) { GetStdShaderConstants().vOutlineCol = v; }

void SetShaderOutlineParam(const Vector4& v) { GetStdShaderConstants().vOutlineParam = v; }

void SetShaderParam(const Vector4& v) { GetStdShaderConstants().vParam = v; }

Vector4* ProjectPoint(Vector4* pOut, const Matrix44& m, const Vector4& vPoint)
{
    Vector4 v;
    TransformPoint(&v, vPoint, m);
    // The divisor is kept apart from the output; the matrix must give a w other than 0.
    const f32 w = v.w;
    *pOut = Vector4(v.x / w, v.y / w, v.z / w, v.w / w);
    return pOut;
}

Vector4* ProjectToScreenUnit(Vector4* pOut, const Matrix44& m, const Vector4& vPoint)
{
    ProjectPoint(pOut, m, vPoint);
    pOut->x = pOut->x * 0.5f + 0.5f;
    // Flips y so that it grows downward: 1 maps to 0 and -1 maps to 1.
    pOut->y = 1.0f - (pOut->y * 0.5f + 0.5f);
    return pOut;
}

void SetShaderVec28(const Vector4& v) { GetGameShaderConstants().vAimColor = v; }
void SetShaderVec29(const Vector4& v) { GetGameShaderConstants().vAimOutlineColor = v; }
void SetShaderVec30(const Vector4& v) { GetGameShaderConstants().vAimColorRate = v; }
