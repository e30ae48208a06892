// The expression tables of the story characters' portraits: for each of the
// 21 portrait models, the expressions it has and what each one switches (a
// base face with its three lip-sync tracks and layers, the variant of part
// types 8 and 9, its own layers), and for each model and pose the expression
// every portrait motion brings with it.
//
// The tables are constant program data (adv_character_expr_data.cpp); they
// are read by model number (the "MP%02d" number of the portrait file), pose
// number and expression or motion number. Unlike the expression arrays, the
// motion arrays are not as long as a count table says: each pose and motion
// array carries its own length, and a pose or motion past it brings no
// expression.
#pragma once

#include "base/types.h"

constexpr s32 ADV_EXPR_MODELS = 21;
constexpr s32 ADV_BASE_FACES = 7;
// Layer lists hold at most this many ids.
constexpr s32 ADV_EXPR_MAX_LAYERS = 3;

// One expression.
struct AdvExprEntry {
    s16 nBaseFace;       // +0 index into AdvBaseFaceTable
    s16 nVariant;        // +2 variant of part types 8 and 9
    s16 nLayerCount;     // +4 ids in pLayers
    s16 nReserved;       // +6 always 0
    const s16* pLayers;  // +8 layers shown with the expression; null when none
};

// One base face: the three lip-sync tracks and the layers it shows.
struct AdvBaseFaceEntry {
    s16 anTracks[3];
    s16 nLayerCount;
    const s16* pLayers;
};

// The expression a motion brings (nUnused is never read).
struct AdvMotionExprEntry {
    s16 nUnused;
    s16 nExpression;
};

struct AdvExprCount {
    s16 nCount;
    s16 nReserved;
};

// The motions of one pose, and the poses of one model, each with its length.
struct AdvMotionExprPose {
    const AdvMotionExprEntry* pMotions;
    s32 nMotionCount;
};
struct AdvMotionExprModel {
    const AdvMotionExprPose* pPoses;
    s32 nPoseCount;
};

extern const AdvExprEntry* const AdvExprTable[ADV_EXPR_MODELS];
extern const AdvExprCount AdvExprCountTable[ADV_EXPR_MODELS];
extern const AdvBaseFaceEntry AdvBaseFaceTable[ADV_BASE_FACES];
extern const AdvMotionExprModel AdvMotionExprTable[ADV_EXPR_MODELS];

// Number of expressions of a model; 0 outside 0..20.
s32 AdvGetExprCount(s32 nModel);
// Expression n of a model; null outside the model's expressions.
const AdvExprEntry* AdvGetExpr(s32 nModel, s32 n);
// Base face of an expression; null outside 0..6.
const AdvBaseFaceEntry* AdvGetBaseFace(s32 nBaseFace);
// Expression brought by motion k of a model and pose; −1 when the model,
// pose or motion has no entry (the motion changes no expression).
s32 AdvGetMotionExpr(s32 nModel, s32 nPose, s32 k);

// Shows expression n of a model on a portrait: every layer of every
// expression of the model (its base face's, then its own) is hidden, then
// the layers of n's base face and of n are shown at full opacity, the part
// types 8 and 9 take n's variant and the lip-sync follows the base face's
// three tracks. The portrait is any record with the host portrait's layer,
// variant and track operations. False, and nothing done, when n is not an
// expression of the model.
template <class Portrait>
bool AdvApplyExpression(Portrait& portrait, s32 nModel, s32 n)
{
    const AdvExprEntry* pExpr = AdvGetExpr(nModel, n);
    const AdvBaseFaceEntry* pBase = pExpr != nullptr ? AdvGetBaseFace(pExpr->nBaseFace) : nullptr;
    if (pBase == nullptr) {
        return false;
    }
    const s32 nCount = AdvGetExprCount(nModel);
    for (s32 i = 0; i < nCount; ++i) {
        const AdvExprEntry* pOther = AdvGetExpr(nModel, i);
        const AdvBaseFaceEntry* pOtherBase = AdvGetBaseFace(pOther->nBaseFace);
        if (pOtherBase != nullptr) {
            for (s32 k = 0; k < pOtherBase->nLayerCount; ++k) {
                portrait.SetLayerVisible(pOtherBase->pLayers[k], 0);
            }
        }
        for (s32 k = 0; k < pOther->nLayerCount; ++k) {
            portrait.SetLayerVisible(pOther->pLayers[k], 0);
        }
    }
    for (s32 k = 0; k < pBase->nLayerCount; ++k) {
        portrait.SetLayerVisible(pBase->pLayers[k], 1);
        portrait.SetLayerOpacity(pBase->pLayers[k], 1.0f);
    }
    for (s32 k = 0; k < pExpr->nLayerCount; ++k) {
        portrait.SetLayerVisible(pExpr->pLayers[k], 1);
        portrait.SetLayerOpacity(pExpr->pLayers[k], 1.0f);
    }
    portrait.SelectPartVariant(8, pExpr->nVariant);
    portrait.SelectPartVariant(9, pExpr->nVariant);
    portrait.SetLipSyncTracks(pBase->anTracks[0], pBase->anTracks[1], pBase->anTracks[2]);
    return true;
}
