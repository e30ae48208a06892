// State bodies shared by the story widgets. Their animation states are
// named "%s_%s" from the layout element and the state ("MOB_IN",
// "K_EFF_03_ON"): the motion and the material animation of that name,
// occurrence 0.
#pragma once

#include "base/types.h"
#include "ui/cmenubaseui.h"

struct CatAssetInfo;

constexpr s32 ADV_STATE_NAME_BYTES = 32;

// Fills a state from the files named "<element>_<state>": frame 0 to the
// motion's last frame. Without a material animation when bMatAnim is false.
void FillAdvState(CUiStateEntry* pEntry, const CatAssetInfo* pPack, const char* pszElement, const char* pszState,
                  bool bLoop, s32 iNext, bool bMatAnim = true);
// IN (once, then LOOP), LOOP (looping) and OUT (once) of an element.
void FillAdvStates3(CUiStateEntry* pTable, const CatAssetInfo* pPack, const char* pszElement);

// Plays IN, resp. OUT, on row 0 at speed 1 whatever the current state.
bool OpenPlayIn(CMenuBaseUi* pUi);
bool ClosePlayOut(CMenuBaseUi* pUi);
// Entry n of a three-, five- or six-state table; null outside it.
const CUiStateEntry* GetStateEntry3(const CUiStateEntry* pTable, s32 n);
const CUiStateEntry* GetStateEntry5(const CUiStateEntry* pTable, s32 n);
const CUiStateEntry* GetStateEntry6(const CUiStateEntry* pTable, s32 n);

// One state of a table: its name after the element, loop flag, follow-up.
struct AdvStateDesc {
    const char* pszState;
    bool bLoop;
    s32 iNext;
};
// Fills n states of a table from their descriptions, in order.
void FillAdvStateTable(CUiStateEntry* pTable, const CatAssetInfo* pPack, const char* pszElement,
                       const AdvStateDesc* pDescs, s32 n);
