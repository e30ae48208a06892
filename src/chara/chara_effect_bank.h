// The effect bank as the character's slots reach it: play a request, ask a
// handle to end or remove it at once, read the effect id a handle plays,
// show and hide. The default object forwards to the global bank
// (GetBm3Ctrl); tests put a recording stand-in in front of it.
#pragma once

#include "base/types.h"
#include "effect/cbm3ctrl.h"

struct TextureEntry;

class CCharaEffectBank {
public:
    virtual ~CCharaEffectBank() = default;
    virtual s32 Play(const EffectParam& param);
    virtual void Stop(s32 hEffect, bool bForce);
    virtual void Kill(s32 hEffect, bool bForce);
    virtual s32 GetEffectId(s32 hEffect);
    virtual void Show(s32 hEffect);
    virtual void Hide(s32 hEffect);
    // Whether any instance of the effect id plays.
    virtual bool IsEffectLive(u32 uEffectId) { return GetBm3Ctrl()->IsEffectActive(uEffectId); }
    // Whether the handle's instance still plays.
    virtual bool IsHandleLive(s32 hEffect) { return hEffect >= 0 && !GetBm3Ctrl()->IsEnded(hEffect); }
    // Lends a texture to the effects under a name.
    virtual void RegisterTexture(const char* pszName, const TextureEntry* pEntry)
    {
        GetBm3Ctrl()->ReplaceTexture(pszName, pEntry);
    }
};

// The bank in use (never null).
CCharaEffectBank& GetCharaEffectBank();
// Null goes back to the global bank. The object must outlive its use.
void SetCharaEffectBank(CCharaEffectBank* pBank);

s32 EffectBankPlay(const EffectParam& param);
void EffectBankStop(s32 hEffect, bool bForce);
void EffectBankKill(s32 hEffect, bool bForce);
