// The game's own shader constants beyond the standard set: two character
// lights fixed relative to the camera, tone colour, hair highlights, fog,
// fresnel colour and shininess, aim-marker colours, the model's screen
// position, and the debug matrix. The game control uploads them after the
// standard constants (cgameshaderinctrl.h).
#pragma once

#include "system/matrix.h"

struct CharLightSet {
    Vector4 vAngles;     // x rotation, y rotation (radians); z becomes the direction's w
    Vector4 vDirection;  // derived: UpdateCharLightDirection
    Vector4 vColor;      // (r a, g a, b a, a)

    CharLightSet();      // as InitCharLightSet leaves it
};

struct GameShaderConstants {
    Matrix44 mDebug;
    Vector4 vToneColor;
    Vector4 avHairHighLight[2];  // x, y in layout units, z, w
    Vector4 vHairTexParam;
    Vector4 vWorldScreen;        // the model origin on the screen, per upload
    Vector4 vFogColor;
    Vector4 vFresnelColor;
    Vector4 vAimColor, vAimOutlineColor, vAimColorRate;  // set by the combat code
    f32 fOutlineBase = 0.0f;
    f32 fShininess = 0.0f;

    GameShaderConstants();
};

GameShaderConstants& GetGameShaderConstants();

// Light set 0 or 1; null for any other index.
CharLightSet* GetCharLightSet(s32 i);
const Vector4* GetCharLightColor(const CharLightSet* pSet);
void SetCharLightColor(CharLightSet* pSet, const Vector4& vColour);
// Angles and direction zero, colour (1, 1, 1, 1), direction from the identity.
void InitCharLightSet(CharLightSet* pSet);
// direction = unit ((0, 0, 1) through Rx(angles.x) Ry(angles.y) x camera rotation), w = angles.z.
void UpdateCharLightDirection(CharLightSet* pSet, const Matrix44& mCameraRotation);

Vector4* GetToneColor();
void SetFogColor(const Vector4& v);
void SetFresnelColor(const Vector4& v);
void SetOutlineBase(f32 f);
void SetShininessFactor(f32 f);
// Values of the standard constants g_vecOutlineCol, g_vecOutlineParam, g_vecParam.
void SetShaderOutlineCol(const Vector4& v);
void SetShaderOutlineParam(const Vector4& v);
void SetShaderParam(const Vector4& v);
// The pixel-shader vectors 28, 29 and 30 of model drawing (the aim colours,
// which the fading draw of characters also sets).
void SetShaderVec28(const Vector4& v);
void SetShaderVec29(const Vector4& v);
void SetShaderVec30(const Vector4& v);

// (x, y, z, 1) x m, then all four divided by the result's w.
Vector4* ProjectPoint(Vector4* pOut, const Matrix44& m, const Vector4& vPoint);
// ProjectPoint, then x = x / 2 + 1/2 and y = 1 - (y / 2 + 1/2).
Vector4* ProjectToScreenUnit(Vector4* pOut, const Matrix44& m, const Vector4& vPoint);
