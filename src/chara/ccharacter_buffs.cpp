// Buffs of a character (32 timed slots taken by key from the buff
// definitions) and the combat statistics built on them.
#include <cmath>
#include <cstring>

#include "chara/ccharacter.h"
#include "chara/chara_buffs.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_links.h"
#include "data/game_data.h"
#include "effect/cbm3ctrl.h"
#include "sound/game_sound.h"
#include "system/cvsync.h"

bool FindBuffDef(u32 uKey, CharaBuffDef* pOut)
{
    const GameStatusRow* pRow = FindGameStatusRow(uKey);
    if (pRow == nullptr) {
        return false;
    }
    // The row is copied as raw bytes, so both structs need the same field order. The assert
    // catches a difference in size but not a reordering.
    static_assert(sizeof(GameStatusRow) == sizeof(CharaBuffDef));
    std::memcpy(pOut, pRow, sizeof(*pOut));
    return true;
}

// Adding a key that is already held restarts its time in the same slot instead of stacking;
// otherwise the first free slot is taken. Key 0 marks a free slot and so can't be a buff.
void CCharacter::AddBuff(u32 uKey)
{
    CharaBuffDef def;
    if (uKey == 0 || !FindBuffDef(uKey, &def)) {
        return;
    }
    CharaBuffEntry* pEntry = nullptr;
    for (CharaBuffEntry& e : m_core.aBuffs) {
        if (e.uKey == uKey) {
            pEntry = &e;
            break;
        }
    }
    // Remembers that the slot is new: a renewed buff keeps the effect it already has.
    const bool bFree = pEntry == nullptr;
    if (bFree) {
        for (CharaBuffEntry& e : m_core.aBuffs) {
            if (e.uKey == 0) {
                pEntry = &e;
                break;
            }
        }
    }
    if (pEntry == nullptr) {
        return;
    }

    EffectParam effect;
    effect.Init(this);
    effect.uEffectId = static_cast<u32>(def.nEffectId);
    effect.iModelRow = GetBodyRow();
    effect.iNode = FindBodyNodeByKey(def.uNodeKey);
    // One byte longer than the field, since a name that fills the field has no terminator of its
    // own.
    char szCue[sizeof(def.szCue) + 1];
    std::memcpy(szCue, def.szCue, sizeof(def.szCue));
    szCue[sizeof(def.szCue)] = '\0';
    if (szCue[0] != '\0') {
        const s32 iCue = FindActionCueId(szCue);
        if (iCue >= 0) {
            const Vector4& p = *GetPosition();
            const Vector3 pos(p.x, p.y, p.z);
            RequestSe(iCue, 1, &pos, nullptr);
        }
    }

    // A duration of 0 acts at once and returns before the slot is written, so nothing is left to
    // expire. Heal values are percentages: 25 with a maximum of 400 adds 100.
    if (def.nDuration == 0) {
        if (def.nEffectId != -1) {
            EffectBankPlay(effect);
        }
        if (def.nKind == CHARA_BUFF_HEAL_HP && !IsDead()) {
            SetHp(m_stats.fHp + m_stats.fMaxHp * 0.01f * def.fValue);
        } else if (def.nKind == CHARA_BUFF_HEAL_SP) {
            SetSp(m_stats.fSp + m_stats.fMaxSp * 0.01f * def.fValue);
        }
        return;
    }

    // Stored in frames: a duration of 10 at a frame rate of 60 gives 600, which UpdateBuffs counts
    // down.
    pEntry->fTimeLeft = static_cast<f32>(GetFrameRate()) * static_cast<f32>(def.nDuration);
    pEntry->nKind = def.nKind;
    pEntry->fValue = def.fValue;
    if (bFree) {
        pEntry->hEffect = -1;
        pEntry->nEffectId = def.nEffectId;
        if (def.nEffectId != -1) {
            // One effect shows for every buff that plays the same id.
            for (const CharaBuffEntry& other : m_core.aBuffs) {
                if (&other != pEntry && other.uKey != 0 && other.nEffectId == def.nEffectId &&
                    other.hEffect != -1) {
                    pEntry->hEffect = other.hEffect;
                    break;
                }
            }
            if (pEntry->hEffect == -1) {
                pEntry->hEffect = EffectBankPlay(effect);
            }
        }
    }
    pEntry->uKey = uKey;
}

// Buffs of one kind add their differences from 1 instead of multiplying: 1.2 and 1.3 give 1.5. A
// sum below 0 becomes 0.1, as with two buffs of 0.3. With no match the rate is 1 and the result
// false.
bool CCharacter::GetBuffRate(s32 iKind, f32* pfRate)
{
    bool bFound = false;
    f32 r = 1.0f;
    for (const CharaBuffEntry& e : m_core.aBuffs) {
        if (e.uKey != 0 && e.nKind == iKind) {
            r += e.fValue - 1.0f;
            bFound = true;
        }
    }
    if (r < 0.0f) {
        r = 0.1f;
    }
    if (pfRate != nullptr) {
        *pfRate = r;
    }
    return bFound;
}

void CCharacter::UpdateBuffs(f32 fStep)
{
    // Buff times stand still while a camera-motion shot plays.
    if (m_core.pCameraMgr != nullptr && CharaCameraLink().Get().IsStreamMode(m_core.pCameraMgr)) {
        return;
    }
    for (CharaBuffEntry& e : m_core.aBuffs) {
        if (e.uKey == 0) {
            // Healing comes before the countdown, so a buff still heals on the call in which it
            // runs out.
            continue;
        }
        // A heal never brings a dead character back.
        if (e.nKind == CHARA_BUFF_HEAL_HP && !IsDead()) {
            SetHp(m_stats.fHp + m_stats.fMaxHp * 0.01f * e.fValue);
        } else if (e.nKind == CHARA_BUFF_HEAL_SP) {
            SetSp(m_stats.fSp + m_stats.fMaxSp * 0.01f * e.fValue);
        }
        e.fTimeLeft -= fStep;
        if (e.fTimeLeft > 0.0f) {
            continue;
        }
        e.uKey = 0;
        bool bShared = false;
        // Buffs may share one effect handle, as AddBuff sets up. The effect is killed when its
        // last holder ends; until then the others keep it running.
        for (const CharaBuffEntry& other : m_core.aBuffs) {
            if (&other != &e && other.uKey != 0 && e.hEffect != -1 && other.hEffect == e.hEffect) {
                bShared = true;
                break;
            }
        }
        if (!bShared && e.hEffect != -1) {
            EffectBankKill(e.hEffect, true);
        }
        e.hEffect = -1;
        e.nEffectId = -1;
    }
}

namespace {

f32 BuffRate(CCharacter* pChara, s32 iKind)
{
    f32 r = 1.0f;
    pChara->GetBuffRate(iKind, &r);
    return r;
}

}  // namespace

// The rate falls as defence rises: 50 gives 2 and 200 gives 0.5, halved under the condition. The
// finite test also catches a stat that is not a number.
f32 CCharacter::GetDefenceRate()
{
    const f32 fFactor = HasCondition(CHARA_COND_GUARD_DOWN) ? 0.5f : 1.0f;
    const f32 fDefence = m_stats.fDefence * BuffRate(this, CHARA_BUFF_DEFENCE);
    // No defence at all counts as a defence of 1 rather than dividing by 0.
    if (fDefence == 0.0f || !std::isfinite(fDefence)) {
        return fFactor * 100.0f;
    }
    return fFactor * 100.0f / fDefence;
}

f32 CCharacter::GetBuffRate3() { return BuffRate(this, CHARA_BUFF_SPEED); }

f32 CCharacter::GetAttackPower(s32 iKind)
{
    (void)iKind;
    // The factors multiply: an attack of 100 with a buff rate of 1.5 and the condition set gives
    // 300.
    return BuffRate(this, CHARA_BUFF_ATTACK) * (HasCondition(CHARA_COND_POWER) ? 2.0f : 1.0f) * m_stats.fAttack;
}

f32 CCharacter::GetDefence() { return m_stats.fDefence * BuffRate(this, CHARA_BUFF_DEFENCE); }
