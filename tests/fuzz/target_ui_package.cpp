// UI packages as the menus take them: the package read into a pack record
// (head, then each section) and its objects built by the cat object
// builders (layout models, texture sets, motions, material animations),
// then an element bound to the layout players the menus use (a
// GeneralUI<1, 3> by name and a menu widget built from it), its clips and
// states played over a few updates and drawn on the headless device.
#include <memory>
#include <string>

#include "fuzz_cat.h"
#include "fuzz_model_bed.h"
#include "fuzz_target.h"
#include "system/ccatasset.h"
#include "system/matrix.h"
#include "tools/ui_package_writer.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"
#include "ui/generalui.h"

namespace {

// The element names of the seeds; the fuzzed package is asked for them.
constexpr const char* kUiElements[] = {"WIN", "BIG"};

void PlayElement(const CatAssetInfo* pPack, const char* pszName, plat::Device* pDevice)
{
    auto pPlayer = std::make_unique<GeneralUI<1, 3>>();
    pPlayer->Bind(pPack, pszName, true);
    for (s32 j = 0; j < 3; ++j) {
        pPlayer->Play(0, j, j == 1, true);
        for (s32 f = 0; f < 3; ++f) {
            pPlayer->Update(4.0f);
            pPlayer->GetNodePosition(0, "root", true);
            pPlayer->GetNodePosition(0, "j_main", false);
            pPlayer->IsClipEnd(0);
        }
        if (pDevice->BeginScene() == plat::RESULT_OK) {
            pPlayer->Draw();
            pDevice->EndScene();
        }
    }
    pPlayer->Unbind();

    auto pWidget = std::make_unique<CMenuBaseUi>();
    pWidget->SetMemArea(UI_NO_ARENA);
    pWidget->Reset();
    pWidget->Build(pPack, pszName);
    for (s32 n : {UI_STATE_IN, UI_STATE_LOOP, UI_STATE_OUT, UI_STATE_DECIDE}) {
        pWidget->PlayState(0, n, 1.0f, UI_PLAY_BOTH);
        for (s32 f = 0; f < 3; ++f) {
            pWidget->Calc();
            pWidget->Update(5.0f);
            pWidget->IsStateEnd();
        }
        if (pDevice->BeginScene() == plat::RESULT_OK) {
            pWidget->DrawScreen();
            pDevice->EndScene();
        }
    }
    pWidget->Release();
}

bool RunUiPackage(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    CFuzzModelBed bed;
    if (!bed.Ready()) {
        return false;
    }
    constexpr const char* kPool = "fuzz_ui_mem";
    GetCommonUi().Init();
    CCatAsset set;
    set.Init();
    set.MakeBuff(1);
    GetGameMem()->CreatePool(kPool);
    CatAssetInfo* pPack = set.GetAssetInfo("UI_FUZZ");
    bool bBuilt = false;
    if (FuzzReadCatIntoPack(pPack, GetGameMem()->GetPool(kPool), image)) {
        bBuilt = CatCreateObjects(pPack);
        if (bBuilt) {
            for (const char* pszName : kUiElements) {
                PlayElement(pPack, pszName, bed.Device());
            }
        }
    }
    set.Release();
    GetGameMem()->FreePool(kPool);
    GetCommonUi().Release();
    return bBuilt;
}

std::vector<FuzzBytes> UiPackageSeeds()
{
    UiElementDesc win(kUiElements[0]);
    win.iModelCount = 2;
    win.nodes = {{"j_main", 10, 20, 0}, {"font_00", -30, 5, 0}};
    UiClipDesc loop(20, 4.0f);
    loop.bMatAnimLoop = true;
    win.clips = {UiClipDesc(10, 4.0f, 2.0f), loop, UiClipDesc(10, 4.0f, -2.0f)};
    win.bSwap = true;
    UiElementDesc big(kUiElements[1]);
    for (s32 k = 0; k < 6; ++k) {
        big.nodes.push_back({"j_n" + std::to_string(k), f32(k), 0, 0});
    }
    big.clips = {UiClipDesc(10, 0.0f, 9.0f)};
    return {WriteUiPackage({win, big}), WriteUiPackage({big})};
}

}  // namespace

ORV_FUZZ_TARGET(ui_package, RunUiPackage, UiPackageSeeds);
