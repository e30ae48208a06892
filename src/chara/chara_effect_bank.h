// The effect bank as the character's slots reach it: play a request, ask a
// handle to end or remove it at once, read the effect id a handle plays,
// show and hide. The default object forwards to the global bank
// (GetBm3Ctrl); tests put a recording stand-in in front of it.
#pragma once

#include "base/types.h"

struct Matrix44;

struct EffectParam;

class CCharaEffectBank {
public:
    virtual ~CCharaEffectBank() = default;
    virtual s32 Play(const EffectParam& param);
    virtual void Stop(s32 hEffect, bool bForce);
    virtual void Kill(s32 hEffect, bool bForce);
    virtual s32 GetEffectId(s32 hEffect);
    virtual void Show(s32 hEffect);
    virtual void Hide(s32 hEffect);
    virtual bool IsEnded(s32 hEffect);
    virtual void SetMatrix(s32 hEffect, const Matrix44& m);
};

// The bank in use (never null).
CCharaEffectBank& GetCharaEffectBank();
// Null goes back to the global bank. The object must outlive its use.
void SetCharaEffectBank(CCharaEffectBank* pBank);

s32 EffectBankPlay(const EffectParam& param);
void EffectBankStop(s32 hEffect, bool bForce);
void EffectBankKill(s32 hEffect, bool bForce);
