// FacialController: a 3-D character's eyes and mouth. It holds the eye
// patterns, mouth patterns and named expressions of the character's
// "FACIAL" data, takes expression requests, blinks on its own at random
// intervals and swaps the textures of the head materials "RIM0_eye" and
// "RIM0_mouth" just before the head draws.
//
// Life: cleared -> Load (by the character's loading) -> each frame Update
// (blink), Apply (take the request, resolve the textures), ApplyToModel
// (draw side) -> Clear/Release by the character's reset or release. The
// controller is lent to a character by its owner; the character does not
// own it. Update thread only, except ApplyToModel (draw side, after Apply).
#pragma once

#include "base/types.h"
#include "chara/chara_data.h"

class CModelInst;
class CTexture;

struct FacialExpression {
    u32 uKey;
    s32 nEye;    // pattern index; 0 when the data named one outside the patterns
    s32 nMouth;
};

class FacialController {
public:
    FacialController() { ClearAll(); }

    void Clear();
    void Release() { Clear(); }
    // Reads "FACIAL" data of nSize bytes; texture entries beyond the head
    // texture set show entry 0. Counts above FACIAL_MAX are cut; data too
    // short for its counts (or a negative count) loads nothing.
    void Load(const void* pData, s32 nSize, const CTexture* pHeadTextures);
    bool IsLoaded() const { return nExpressions > 0; }

    void SetExpression(s32 iIndex, u8 bBlink);
    void SetExpressionByKey(u32 uKey, u8 bBlink);
    // The first expression with the key; null when none.
    const FacialExpression* FindExpression(u32 uKey) const;
    void SetTalk() { bTalkRequest = 1; }
    void ClearTalk() { bTalkRequest = 0; }

    void Update();
    void Apply();
    void ApplyToModel(CModelInst* pHead) const;

    // ---- state (read by the character and the tests)
    FacialPattern eyePatterns[FACIAL_MAX];
    FacialPattern mouthPatterns[FACIAL_MAX];
    FacialExpression expressions[FACIAL_MAX];
    s32 nEyePatterns;
    s32 nMouthPatterns;
    s32 nExpressions;
    const FacialExpression* pPending;
    u8 bBlinkRequest;
    u8 bTalkRequest;
    f32 fBlinkWait;
    f32 fBlinkPhase;
    s16 nEyeFrame;
    u8 bBlink;
    u8 bWaiting;
    s16 nMouthFrame;
    u8 bTalk;
    const FacialExpression* pCurrent;
    s32 nEyeTexture;
    s32 nMouthTexture;

    // The eye frame of the blink curve at a phase.
    static s16 BlinkFrame(f32 fPhase);

private:
    void ClearAll();
    void ClearRequest();
    void ResetAnimation();
    void ResolveTextures();
    void UpdateBlink();
};
