/*
 * Turns a block of facial data into bounds-checked tables and picks one eye and one mouth texture
 * entry from them. Requests are only parked in pPending and the request bytes until Apply makes
 * them current. Update moves the blink on first, Apply then resolves the entries from the
 * resulting frame, and ApplyToModel hands them to the head's materials. Pattern and texture
 * indices are checked once, in Load, so the later steps use them without checking again.
 */
#include "chara/chara_facial.h"

#include <cstring>

#include "graphics/ctexture.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/cvsync.h"
#include "system/random_gen.h"

namespace {

// Phases and waits count in scaled frame steps. The test is "past 4", so at a step of 1 the phases
// 0 to 4 show frames 0, 2, 2, 1, 0 before the wait begins.
constexpr f32 kBlinkEnd = 4.0f;
constexpr f32 kBlinkWaitMin = 90.0f;
constexpr f32 kBlinkWaitMax = 180.0f;

// The texture entry of frame f of a pattern (frames past the three stored
// entries show entry 0).
s32 PatternEntry(const FacialPattern& p, s32 iFrame)
{
    return iFrame >= 0 && iFrame < 3 ? p.anEntry[iFrame] : 0;
}

}  // namespace

s16 FacialController::BlinkFrame(f32 fPhase)
{
    static constexpr s16 kCurve[5] = {0, 2, 2, 1, 0};
    // The negated test also catches a NaN phase, which would otherwise reach the array index.
    if (!(fPhase >= 0.0f) || fPhase >= 5.0f) {
        return 0;
    }
    return kCurve[static_cast<s32>(fPhase)];
}

void FacialController::ClearAll()
{
    std::memset(eyePatterns, 0, sizeof(eyePatterns));
    std::memset(mouthPatterns, 0, sizeof(mouthPatterns));
    std::memset(expressions, 0, sizeof(expressions));
    nEyePatterns = 0;
    nMouthPatterns = 0;
    pCurrent = nullptr;
    nEyeTexture = 0;
    nMouthTexture = 0;
    Clear();
}

void FacialController::ClearRequest()
{
    pPending = nullptr;
    bBlinkRequest = 0;
    bTalkRequest = 0;
}

void FacialController::Clear()
{
    ClearRequest();
    // A count of 0 makes IsLoaded false, which keeps Apply and ApplyToModel away from the tables
    // and the pCurrent that stay behind here.
    nExpressions = 0;
    fBlinkWait = 0.0f;
    fBlinkPhase = 0.0f;
    nEyeFrame = 0;
    bBlink = 0;
    bWaiting = 0;
    nMouthFrame = 0;
    bTalk = 0;
}

void FacialController::Load(const void* pData, s32 nSize, const CTexture* pHeadTextures)
{
    Clear();
    if (pData == nullptr || nSize < static_cast<s32>(sizeof(FacialHead))) {
        return;
    }
    FacialHead head;
    std::memcpy(&head, pData, sizeof(head));
    if (head.nEyes < 0 || head.nMouths < 0 || head.nExpressions < 0) {
        return;
    }
    // The layout follows the counts as stored; only what fits is read.
    const s64 eyeAt = sizeof(FacialHead);
    // 64-bit sums keep huge counts from wrapping past the size test. With 2 eyes, 3 mouths and 4
    // expressions the mouths start at 24, the expressions at 36, and the data must hold 68 bytes.
    const s64 mouthAt = eyeAt + s64(head.nEyes) * 4;
    const s64 exprAt = mouthAt + s64(head.nMouths) * 4;
    const s64 end = exprAt + s64(head.nExpressions) * 8;
    if (end > nSize) {
        return;
    }
    const u8* p = static_cast<const u8*>(pData);
    // Without a texture set the limit is 0, so each pattern entry becomes 0.
    const s32 nMaxEntry = pHeadTextures != nullptr ? pHeadTextures->GetCount() - 1 : 0;
    auto copyPatterns = [p, nMaxEntry](FacialPattern* pOut, s64 at, s32 n) {
        for (s32 i = 0; i < n; ++i) {
            std::memcpy(&pOut[i], p + at + i * 4, 4);
            for (s8& e : pOut[i].anEntry) {
                if (e < 0 || e > nMaxEntry) {
                    e = 0;
                }
            }
        }
    };
    std::memset(eyePatterns, 0, sizeof(eyePatterns));
    std::memset(mouthPatterns, 0, sizeof(mouthPatterns));
    nEyePatterns = head.nEyes < FACIAL_MAX ? head.nEyes : FACIAL_MAX;
    nMouthPatterns = head.nMouths < FACIAL_MAX ? head.nMouths : FACIAL_MAX;
    copyPatterns(eyePatterns, eyeAt, nEyePatterns);
    copyPatterns(mouthPatterns, mouthAt, nMouthPatterns);
    const s32 nExpr = head.nExpressions < FACIAL_MAX ? head.nExpressions : FACIAL_MAX;
    std::memset(expressions, 0, sizeof(expressions));
    for (s32 i = 0; i < nExpr; ++i) {
        FacialExpressionData d;
        std::memcpy(&d, p + exprAt + i * 8, sizeof(d));
        FacialExpression& e = expressions[i];
        e.uKey = d.uKey;
        // Tested against the cut counts, not the stored ones. Index 0 can be read even when there
        // are no patterns, because the arrays were zeroed above.
        e.nEye = d.nEye >= 0 && d.nEye < nEyePatterns ? d.nEye : 0;
        e.nMouth = d.nMouth >= 0 && d.nMouth < nMouthPatterns ? d.nMouth : 0;
    }
    nExpressions = nExpr;
    pCurrent = nExpressions > 0 ? &expressions[0] : nullptr;
    ResetAnimation();
    ResolveTextures();
}

void FacialController::ResetAnimation()
{
    // fBlinkWait needs no reset, as it is read only while bWaiting is set. Phase 0 without waiting
    // lets a blink start at once.
    nEyeFrame = 0;
    bWaiting = 0;
    fBlinkPhase = 0.0f;
    nMouthFrame = 0;
}

void FacialController::ResolveTextures()
{
    if (pCurrent == nullptr) {
        return;
    }
    nEyeTexture = PatternEntry(eyePatterns[pCurrent->nEye], nEyeFrame);
    nMouthTexture = PatternEntry(mouthPatterns[pCurrent->nMouth], nMouthFrame);
}

void FacialController::SetExpression(s32 iIndex, u8 bBlink)
{
    if (iIndex < 0 || iIndex >= nExpressions) {
        iIndex = 0;
    }
    // With nothing loaded this points at entry 0; Apply then ignores it and the next Load clears
    // it.
    pPending = &expressions[iIndex];
    bBlinkRequest = bBlink;
}

const FacialExpression* FacialController::FindExpression(u32 uKey) const
{
    for (s32 i = 0; i < nExpressions; ++i) {
        if (expressions[i].uKey == uKey) {
            return &expressions[i];
        }
    }
    return nullptr;
}

void FacialController::SetExpressionByKey(u32 uKey, u8 bBlink)
{
    // An unknown key keeps an earlier pending expression, but the blink request is still taken.
    if (const FacialExpression* p = FindExpression(uKey)) {
        pPending = p;
    }
    bBlinkRequest = bBlink;
}

void FacialController::Update()
{
    UpdateBlink();
    nMouthFrame = 0;
}

void FacialController::UpdateBlink()
{
    // A pattern needs at least two frames to blink. Phase and wait are left alone, so blinking
    // resumes where it stopped.
    if (bBlink == 0 || pCurrent == nullptr || eyePatterns[pCurrent->nEye].nFrames <= 1) {
        nEyeFrame = 0;
        return;
    }
    const f32 dt = GetScaledFrameStep();
    if (bWaiting != 0) {
        nEyeFrame = 0;
        fBlinkWait -= dt;
        if (fBlinkWait < 0.0f) {
            bWaiting = 0;
            fBlinkPhase = 0.0f;
        }
        return;
    }
    nEyeFrame = BlinkFrame(fBlinkPhase);
    fBlinkPhase += dt;
    if (fBlinkPhase > kBlinkEnd) {
        bWaiting = 1;
        fBlinkWait = RandFloatRange(kBlinkWaitMin, kBlinkWaitMax);
    }
}

void FacialController::Apply()
{
    if (!IsLoaded()) {
        return;
    }
    // There is no comparison with the current expression: requesting the same one again also
    // restarts the blink.
    if (pPending != nullptr) {
        pCurrent = pPending;
        ResetAnimation();
        pPending = nullptr;
    }
    bBlink = bBlinkRequest;
    bTalk = bTalkRequest;
    ResolveTextures();
}

void FacialController::ApplyToModel(CModelInst* pHead) const
{
    if (!IsLoaded() || pHead == nullptr) {
        return;
    }
    const CTexture* pSet = pHead->GetTexture();
    pHead->SetMaterialTexture("RIM0_eye", 0, pSet, nEyeTexture);
    pHead->SetMaterialTexture("RIM0_mouth", 0, pSet, nMouthTexture);
}
