// The common attack data as the stage's act group binds it: the
// "COMMON_ATK" file read by ReadCommonAttackData into the shared tables
// (the party's characters are then handed GetCommonAtkData), then the walks
// an attack makes over them: each combo step's attack entry, each entry's
// rows, the resolved cue references of its bursts, hit and shot rows and
// every ground material's cue of a cue set.
#include <cstring>

#include "actor/atk_common.h"
#include "actor/atk_cue.h"
#include "actor/atk_data.h"
#include "fuzz_target.h"
#include "tools/atk_data_writer.h"

namespace {

u32 SumCue(const CAtkCue* pCue)
{
    if (pCue == nullptr) {
        return 0;
    }
    return Sum(pCue->szName, strnlen(pCue->szName, sizeof(pCue->szName))) + static_cast<u32>(pCue->nCueId);
}

u32 SumRefs(const std::vector<AtkCueRefs>& refs)
{
    u32 uSum = 0;
    for (const AtkCueRefs& r : refs) {
        uSum += SumCue(r.pCue);
        for (s32 m = 0; r.pCueSet != nullptr && m < GROUND_MATERIAL_COUNT; ++m) {
            uSum += SumCue(r.pCueSet->apCue[m]) + static_cast<u32>(GetCueSetEntry(r.pCueSet, m));
        }
    }
    return uSum;
}

bool RunCommonAttack(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    if (uSize > 0x7FFFFFFF) {
        return false;
    }
    const bool bRead = ReadCommonAttackData(file.empty() ? nullptr : file.data(), static_cast<s32>(file.size()));
    const CAtkData* pData0 = GetCommonAtkData();
    const CAtkComboTable* pCombo = GetCommonComboTable();
    u32 uSum = 0;
    for (s32 g = 0; g < COMBO_GROUP_COUNT; ++g) {
        const s32 nRows = pCombo->anCount[g];
        for (s32 r = 0; r < nRows && r < COMBO_ROW_MAX; ++r) {
            for (s32 s = 0; s < COMBO_STEP_COUNT; ++s) {
                const AtkComboStep& step = pCombo->aaaSteps[g][r][s];
                if (const AtkActionEntry* pEntry = pData0->GetEntry(step.nAttack)) {
                    uSum += static_cast<u32>(pEntry->attackRows.size());
                }
            }
        }
    }
    for (s32 i = 0; i < pData0->GetEntryCount(); ++i) {
        const AtkActionEntry* pEntry = pData0->GetEntry(i);
        if (pEntry == nullptr) {
            __builtin_trap();
        }
        uSum += SumRefs(pEntry->burstCues) + SumRefs(pEntry->hitRowCues) + SumRefs(pEntry->shotRowCues);
        for (const AtkHitRow& row : pEntry->hitRows) {
            uSum += SumCue(pData0->sound.Cue(row.nCue));
        }
        for (const AtkShotRow& row : pEntry->shotRows) {
            uSum += SumCue(pData0->sound.Cue(row.nCue));
        }
        for (const AtkFrameEvent& ev : pEntry->frameEvents) {
            uSum += Sum(&ev, sizeof(ev));
        }
    }
    for (size_t i = 0; i < pData0->sound.cueSets.size(); ++i) {
        const CAtkCueSet* pSet = pData0->sound.CueSet(static_cast<s32>(i));
        for (s32 m = 0; m < GROUND_MATERIAL_COUNT; ++m) {
            uSum += SumCue(pSet->apCue[m]);
        }
    }
    (void)uSum;
    ClearCommonAttackData();
    return bRead;
}

std::vector<FuzzBytes> CommonAttackSeeds()
{
    AtkFileSpec spec;
    spec.combo[0].resize(2);
    spec.combo[0][0][0].nCode = 7;
    spec.combo[0][0][0].nAttack = 1;
    spec.sound.cues = {"swing", "hit"};
    spec.sound.sets.resize(1);
    spec.sound.sets[0].anIndex[0] = 1;
    spec.entries.resize(2);
    spec.entries[0].hitRows.resize(2);
    spec.entries[0].hitRows[1].nCue = 1;
    spec.entries[1].frameEvents.resize(1);
    return {BuildDemoCommonAttackFile(), BuildAttackFile(spec)};
}

}  // namespace

ORV_FUZZ_TARGET(common_attack, RunCommonAttack, CommonAttackSeeds);
