/*
 * Keeps one global filter block and effect handle, and turns a position into a translation matrix
 * for a registered callback. The callback sits outside the shared structure, so clearing the
 * filter or the handle leaves it registered.
 */
#include "graphics/screen_stage_hooks.h"

#include "base/byte_view.h"
#include "system/ccatasset.h"

namespace {

ScreenStageHooks g_screenStageHooks;
ScreenEffectMatrixCall g_pfnEffectMatrix = nullptr;

}  // namespace

ScreenStageHooks& GetScreenStageHooks() { return g_screenStageHooks; }

void ClearScreenFilter() { g_screenStageHooks.Filter = ScreenFilter(); }

void LoadScreenFilter(const CatAssetInfo* pPack)
{
    s32 iSize = 0;
    const void* pItem = CatFindData(pPack, "FILTER", 0, &iSize);
    ScreenFilterItem item;
    // The sign is tested before the cast, since a negative size would become a huge view length.
    if (pItem == nullptr || iSize < 0 || !ByteView(pItem, size_t(iSize)).Read(0, &item)) {
        ClearScreenFilter();
        return;
    }
    g_screenStageHooks.Filter.uWord = item.uWord;
    for (s32 r = 0; r < 4; ++r) {
        for (s32 c = 0; c < 3; ++c) {
            g_screenStageHooks.Filter.aafRow[r][c] = item.aafRow[r][c];
        }
        // A cleared block has 0 in this column, so it differs from a loaded item of zeros.
        g_screenStageHooks.Filter.aafRow[r][3] = 1.0f;
    }
}

void SetScreenEffectMatrixCall(ScreenEffectMatrixCall pfnCall) { g_pfnEffectMatrix = pfnCall; }

void ClearScreenEffectHandle() { g_screenStageHooks.iEffectHandle = -1; }

void SetScreenEffectPosition(const Vector4& vPosition)
{
    // Handle 0 is valid, hence the test for below 0.
    if (g_screenStageHooks.iEffectHandle < 0 || g_pfnEffectMatrix == nullptr) {
        return;
    }
    Matrix44 m;
    m.InitIdentity();
    m.SetRow(3, Vector4(vPosition.x, vPosition.y, vPosition.z, 1.0f));
    g_pfnEffectMatrix(g_screenStageHooks.iEffectHandle, m, 1);
}
