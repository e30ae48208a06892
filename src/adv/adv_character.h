// A story scene's 2-D character: one character in one pose, shown as an
// animated face portrait (FaceHostPortrait) loaded from its "ADV"/"MP%02d"/
// "POSE%02d" pack.
//
//   c.Clear();  c.bUseMotions = ...;  c.RequestLoad(model, pose, i);
//   ... the loader finishes the request ...
//   c.Build();                          // the pack and "mp_model" are freed here
//   c.Enter(type, kind, frames);  c.SetExpression(n, false);  c.PlayMotion(m); ...
//   every frame: c.UpdateEffect(step); c.Update(&zoom); c.Draw(); c.DrawEffect(&camera);
//   c.Release();
//
// Rectangles are pixels of the current back buffer measured from the
// screen centre, y upward: the portrait fills a w x h rectangle centred x
// pixels right of and y pixels above the centre. The attached effect widget
// lives on the 960 x 544 layout screen and is placed from the rectangle.
//
// Characters load through one pool, so a scene requests and builds them one
// after another. Out-of-range placement types, expressions and motions are
// ignored. Update and the commands run in the scene's update-under-lock
// pass, UpdateEffect in the plain update pass, Draw and DrawEffect on the
// drawing thread.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "portrait/face_host.h"
#include "system/ccatasset.h"

class AdvZoomLayer;
class CAdvEffectUi;
class CCamera;
class CMenuBaseUi;

constexpr s32 ADV_CHAR_ROWS = 21;
constexpr s32 ADV_PLACEMENT_TYPES = 28;
// Horizontal shift of every character while the live banner is shown.
constexpr f32 ADV_LIVE_SHIFT = 39.0f;

// Per character row of a scene: which pose record is on stage, its
// expression and position (placement type), and whether it is shown.
struct AdvCharSlot {
    s32 nPose;
    s32 nExpression;
    s32 nPosition;
    u8 bShown;
};

struct AdvPlacementRect {
    s16 x, y, w, h;
};

// Entrance and exit kinds.
enum : s32 {
    ADV_CHAR_FADE = 0,
    ADV_CHAR_SLIDE_RIGHT = 1,
    ADV_CHAR_SLIDE_LEFT = 2,
    ADV_CHAR_SLIDE_BELOW = 3,
};

// The rectangle of a placement type at the current back-buffer width;
// all zero outside 0..27.
void GetCharaPlacement(AdvPlacementRect* pOut, s32 nType);
// The same for a given width.
void GetCharaPlacementAt(AdvPlacementRect* pOut, s32 nType, s32 nWidth);
// The widget's animation has ended.
bool IsUiStateEnd(CMenuBaseUi* pUi);
// The side folder of a portrait pack: its path without the extension of its
// last element; empty for an empty path or one that does not fit uOut bytes.
void AdvSideFolderOf(const char* pszPackPath, char* pszOut, size_t uOut);

struct CAdvCharacter {
    FaceHostPortrait portrait;
    CCatAsset pack;
    u8 bShown;
    u8 bClockStarted;
    u8 bUseMotions;
    s16 nListIndex;
    s16 nModel;
    s16 nPose;
    s16 nLayerCount;
    s16 nMotionCount;
    s16 nExprCount;
    s16 nCurMotion;
    s16 nCurExpr;
    s16 nPlacement;
    s16 nBaseFace;
    s16 nFadeState;  // −1 none, 0 fading in, 1 fading out
    s16 nFadeFrames;
    s16 nMoveState;  // −1 none, 0 moving
    s16 nMoveFrames;
    f32 fFadeTime;
    f32 fMoveTime;
    f32 fShiftX;
    AdvPlacementRect rcCur;
    AdvPlacementRect rcFrom;
    AdvPlacementRect rcTo;
    AdvPlacementRect rcDraw;
    CAdvEffectUi* pEffectUi;  // not owned: the effect layer's
    u8 bExprRestore;
    // The portrait's side files: the folder beside its pack, named as the
    // pack without its extension (".../mp00_pose00.cat" → ".../mp00_pose00").
    char szSideFolder[128];

    // One pack record, an empty portrait, every field idle.
    void Clear();
    CatAssetInfo* GetPack();
    // Queues the pack of a model and pose into "mp_model"; false, nothing
    // changed, without a registry entry or when the queue refuses it.
    bool RequestLoad(s32 nModelNo, s32 nPoseNo, s32 nIndex);
    // After the load: the portrait with its motions; the pack and the pool
    // are freed.
    void Build();
    void Release();

    void Enter(s32 nType, s32 nKind, s32 nFrames);
    void Leave(s32 nKind, s32 nFrames);
    void MoveTo(s32 nType, s32 nFrames);

    // Nothing for an expression outside the model's, or when not forced
    // while a portrait motion runs.
    void SetExpression(s32 n, bool bForced);
    void ReapplyExpression();
    // Starts motion m with the expression it brings; the current expression
    // comes back once the motion has ended.
    void PlayMotion(s32 m);
    bool IsMotionIdle() const;

    // Lip-sync from an envelope block of uSize bytes; none while the
    // expression's base face is 0.
    void StartLipSync(const void* pEnvelope, u32 uSize);
    void StopLipSync();
    void HoldLipSync();
    void ResumeLipSync();

    // Attaches a widget (null detaches) and starts it.
    void AttachEffect(CAdvEffectUi* pUi);
    void UpdateEffect(f32 fStep);
    // The frame step: fade, move, shake, expression restore, portrait
    // update, draw rectangle, clock restart and the effect's placement.
    void Update(AdvZoomLayer* pZoom);
    void Draw();
    void DrawEffect(const CCamera* pCamera);

    s32 GetPlacementWidth() const;
    void SetLiveShift() { fShiftX = ADV_LIVE_SHIFT; }
    void ClearLiveShift() { fShiftX = 0.0f; }
};
