// Lookups in the expression tables, each bounded by its table's length.
#include "adv/adv_character_expr.h"

s32 AdvGetExprCount(s32 nModel)
{
    // A model outside 0..20 counts as having no expressions, so the range test in AdvGetExpr turns
    // away every n for it before AdvExprTable is indexed.
    return nModel >= 0 && nModel < ADV_EXPR_MODELS ? AdvExprCountTable[nModel].nCount : 0;
}

const AdvExprEntry* AdvGetExpr(s32 nModel, s32 n)
{
    if (n < 0 || n >= AdvGetExprCount(nModel)) {
        return nullptr;
    }
    return &AdvExprTable[nModel][n];
}

const AdvBaseFaceEntry* AdvGetBaseFace(s32 nBaseFace)
{
    return nBaseFace >= 0 && nBaseFace < ADV_BASE_FACES ? &AdvBaseFaceTable[nBaseFace] : nullptr;
}

s32 AdvGetMotionExpr(s32 nModel, s32 nPose, s32 k)
{
    if (nModel < 0 || nModel >= ADV_EXPR_MODELS) {
        return -1;
    }
    // Models 1..20 have zero-filled rows, so the null test on pPoses answers −1 for them; model 0,
    // pose 0, motion 0 gives expression 4.
    const AdvMotionExprModel& m = AdvMotionExprTable[nModel];
    if (m.pPoses == nullptr || nPose < 0 || nPose >= m.nPoseCount) {
        return -1;
    }
    const AdvMotionExprPose& p = m.pPoses[nPose];
    if (p.pMotions == nullptr || k < 0 || k >= p.nMotionCount) {
        return -1;
    }
    return p.pMotions[k].nExpression;
}
