// The common attack data ("COMMON_ATK" of the boot group "BOOTSTRAP_ACT"):
// one global attack table and one global combo table, empty until the
// first stage and read again at every stage start (ActGroupBindAttack).
// The composition root registers GetAtkBootGroupLinks with
// SetBootGroupLinks; the party hands GetCommonAtkData to the playables.
#pragma once

#include "actor/atk_data.h"
#include "data/boot_groups.h"

// The version word, the combo table and the attack table of an attack
// file; false (both tables empty) when the file is short or damaged. The
// bytes are not changed.
bool ReadCommonAttackData(const void* pData, s32 iSize);
CAtkData* GetCommonAtkData();
CAtkComboTable* GetCommonComboTable();
// Empties both tables (stage teardown; tests).
void ClearCommonAttackData();

class CAtkBootGroupLinks final : public CBootGroupLinks {
public:
    void BuildCommonAttackTable(void* pData, s32 iSize) override { ReadCommonAttackData(pData, iSize); }
};
CAtkBootGroupLinks* GetAtkBootGroupLinks();
