/*
 * Builds the animation state tables of widgets, looks up their entries and starts the opening and
 * closing states. FillAdvStates3 hands a fixed IN, LOOP, OUT description to FillAdvStateTable,
 * which calls FillAdvState once per row to find the motion and material animation by name.
 */
#include "adv/adv_widget_states.h"

#include <cstdio>

void FillAdvState(CUiStateEntry* pEntry, const CatAssetInfo* pPack, const char* pszElement, const char* pszState,
                  bool bLoop, s32 iNext, bool bMatAnim)
{
    char szName[ADV_STATE_NAME_BYTES];
    // The name is cut to 31 characters plus the terminator, so a longer element and state pair is
    // looked up under its shortened name.
    std::snprintf(szName, sizeof(szName), "%s_%s", pszElement, pszState);
    pEntry->fStart = 0.0f;
    pEntry->fEnd = -1.0f;
    pEntry->bLoop = bLoop ? 1 : 0;
    pEntry->pMotion = FindUiMotion(pPack, szName, 0);
    pEntry->pMatAnim = bMatAnim ? FindUiMatAnim(pPack, szName, 0) : nullptr;
    pEntry->iNext = iNext;
}

void FillAdvStates3(CUiStateEntry* pTable, const CatAssetInfo* pPack, const char* pszElement)
{
    static const AdvStateDesc kStates[] = {
        {"IN", false, UI_STATE_LOOP}, {"LOOP", true, UI_STATE_NONE}, {"OUT", false, UI_STATE_NONE}};
    FillAdvStateTable(pTable, pPack, pszElement, kStates, 3);
}

bool OpenPlayIn(CMenuBaseUi* pUi) { return pUi->PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH); }

bool ClosePlayOut(CMenuBaseUi* pUi) { return pUi->PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH); }

const CUiStateEntry* GetStateEntry3(const CUiStateEntry* pTable, s32 n)
{
    // n is signed, so the lower bound is tested too: -1 gives null, not the address before the
    // table.
    return n >= 0 && n < 3 ? &pTable[n] : nullptr;
}

const CUiStateEntry* GetStateEntry5(const CUiStateEntry* pTable, s32 n)
{
    return n >= 0 && n < 5 ? &pTable[n] : nullptr;
}

const CUiStateEntry* GetStateEntry6(const CUiStateEntry* pTable, s32 n)
{
    return n >= 0 && n < 6 ? &pTable[n] : nullptr;
}

void FillAdvStateTable(CUiStateEntry* pTable, const CatAssetInfo* pPack, const char* pszElement,
                       const AdvStateDesc* pDescs, s32 n)
{
    for (s32 i = 0; i < n; ++i) {
        FillAdvState(&pTable[i], pPack, pszElement, pDescs[i].pszState, pDescs[i].bLoop, pDescs[i].iNext);
    }
}
