// CBrainBase: what a character holds to decide, once a frame, what it
// wants to do. A brain acts only through the character's request
// operations; CCharacter::Think calls Think with the character's own step.
//
// Life: bound by CCharacter::SetBrain (SetSecondWord gives it its
// character); Reset forgets the character. Task update thread only.
#pragma once

#include "base/types.h"

class CCharacter;

class CBrainBase {
public:
    CBrainBase() = default;
    CBrainBase(const CBrainBase&) = delete;
    CBrainBase& operator=(const CBrainBase&) = delete;

    virtual ~CBrainBase() = default;
    virtual void Reset() { pChara = nullptr; }
    virtual void Hook0() {}
    virtual void Hook1() {}
    virtual void Hook2() {}
    virtual void Think(f32 fStep) = 0;
    virtual s32 GetRangeClass() { return 0; }

    // The character this brain drives.
    void SetSecondWord(CCharacter* p) { pChara = p; }
    CCharacter* GetChara() const { return pChara; }

protected:
    CCharacter* pChara = nullptr;
};
