// Model-effect packs as the effect controller takes them: the pack read
// into a slot the controller hands out for a registered model (head, then
// each section, its objects built), then BuildEffects (each model's extra
// record read by ParseEffectExtra for its base number and layer, the
// effect set up with the pack's model, textures, motions and material
// animation), every base number the pack names played, a few frames of
// updates and the scene and 2-D draws on the headless device.
#include <memory>

#include "actor/ceffect3d.h"
#include "fuzz_cat.h"
#include "fuzz_model_bed.h"
#include "fuzz_target.h"
#include "system/name_hash.h"
#include "tools/model_effect_pack_writer.h"

namespace {

bool RunModelEffect(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    CFuzzModelBed bed;
    if (!bed.Ready()) {
        return false;
    }
    CEff3DCtrl_New* pCtrl = GetEff3DCtrl();
    pCtrl->Init();
    pCtrl->RegisterModel(CalcNameHash("HERO"), CalcNameHash("FX"));
    CatAssetInfo* pPack = nullptr;
    GameMemPool* pPool = nullptr;
    bool bBuilt = false;
    if (pCtrl->ClaimPackSlot(pCtrl->GetPairCount() - 1, &pPack, &pPool) >= 0 &&
        FuzzReadCatIntoPack(pPack, pPool, image) && CatCreateObjects(pPack)) {
        pCtrl->BuildEffects();
        bBuilt = pCtrl->GetEffectsBuilt() > 0;
        for (s32 i = 0; i < pCtrl->GetEffectsBuilt(); ++i) {
            Effect3DParams request;
            request.nEffect = pCtrl->GetEffectBase(i);
            pCtrl->Play(request, i % 2 == 1);
            request.nEffect += 1;
            pCtrl->Play(request, false);
        }
        for (s32 iFrame = 0; iFrame < 4; ++iFrame) {
            pCtrl->UpdateAll(iFrame == 2 ? 30.0f : 1.0f);
            pCtrl->CalcAll();
            if (bed.Device()->BeginScene() == plat::RESULT_OK) {
                pCtrl->DrawAll();
                pCtrl->DrawAll2D();
                bed.Device()->EndScene();
            }
        }
    }
    pCtrl->StopAll();
    pCtrl->Release();
    return bBuilt;
}

std::vector<FuzzBytes> ModelEffectSeeds()
{
    return {WriteDemoModelEffectPack(), WriteDemoCharaEffectPack()};
}

}  // namespace

ORV_FUZZ_TARGET(model_effect, RunModelEffect, ModelEffectSeeds);
