// CDamageCtrl: a character's repeated-hit memory. Its positions hold the
// attack objects that hit the character (pointers only; never owned). The
// character's ReceiveHit refuses an attack whose id is remembered
// (HasHitFrom) and records each hit it takes (CCasts::Add); Update, run from
// the character's calc, forgets records: a persistent attack is kept while
// it lives, any other only while its party owner's side time runs. So one
// attack id hits a character once a frame, and a persistent attack once for
// its life. Four side block times (per party list index 0..3) are only
// counted down here.
//
// Life: Init (64) on every character reset (a second Init gives back the
// array of the first), Clear and Release drop everything. Task update
// thread only.
#pragma once

#include "actor/ccastctrl.h"
#include "base/types.h"

class CAtkObj;

constexpr s32 DAMAGE_MEMORY_CHARACTER = 64;
constexpr s32 DAMAGE_SIDE_COUNT = 4;

class CDamageCtrl : public CCasts {
public:
    CDamageCtrl() { ZeroSides(); }
    ~CDamageCtrl() override { ZeroSides(); }

    void Init(s32 nCapacity, CCast** pArray = nullptr, s32 nIgnored = 0) override;
    void Release() override;
    void UpdateAll(f32 fStep) override { (void)fStep; }
    // Calc of every remembered attack, side times down, records forgotten.
    virtual void Update();
    virtual void Clear();

    bool HasHitFrom(const CAtkObj* pAttack) const;
    // Block time of side 0..3; 0 for any other side.
    f32 GetSideTime(s32 iSide) const;

private:
    void ZeroSides();

    f32 m_afSideTime[DAMAGE_SIDE_COUNT];
};
