// Effect packs as the game loads them: the archive read into the effect
// bank's pack record of slot 0 the way the loader reads it (head, then each
// section), then the bank's registration of the loaded slots (texture names,
// model names, the labels of the effect files and the counts they name),
// and the model-effect reading of each model's extra record. The bank runs
// without the effect runtime, so the registries refuse what is handed to
// them; the labels and names are read all the same.
#include "actor/ceffect3d.h"
#include "base/byte_view.h"
#include "effect/cbm3ctrl.h"
#include "fuzz_cat.h"
#include "fuzz_target.h"
#include "system/cat_format.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/effect_pack_writer.h"

namespace {

CBm3Ctrl* FuzzEffectBank()
{
    static CBm3Ctrl* s_pBank = new CBm3Ctrl();
    return s_pBank;
}

bool RunEffectPack(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    // The memory arenas for this input only: the other targets of the replay
    // program start and stop them around their runs.
    if (!InitMemoryArena() || !SetupArenas()) {
        return false;
    }
    CBm3Ctrl* pBank = FuzzEffectBank();
    pBank->ResetBank();
    const bool bRead = FuzzReadCatIntoPack(pBank->GetPackSet().GetAssetInfo("MEM_EFFECT_BM_INFO_0"),
                                           GetGameMem()->GetPool(BM3_POOL_NAME), image);
    if (bRead) {
        GetBm3BankState().aSlots[0] = Bm3BankSlot{CalcNameHash("act"), CalcNameHash("act"), BM3_SLOT_LOADED, 0};
        pBank->Reload();
        // The model effects read each model's extra record.
        const CatAssetInfo* pPack = pBank->GetPackSet().GetAssetInfo("MEM_EFFECT_BM_INFO_0");
        for (s32 m = 0; pPack != nullptr && m < pPack->aiFileCount[CAT_SECTION_MODEL]; ++m) {
            s32 nBase = 0, n2D = 1;
            ParseEffectExtra(CatGetFileExtra(pPack, CAT_SECTION_MODEL, m),
                             CatGetFileExtraSize(pPack, CAT_SECTION_MODEL, m), &nBase, &n2D);
        }
    }
    pBank->FreeBank();
    ReleaseArenas();
    TermMemoryArena();
    return bRead;
}

std::vector<FuzzBytes> EffectPackSeeds()
{
    EffectPackDesc pack;
    pack.effects.push_back({"  7 2D  3", {1, 2, 3, 4}, ""});
    pack.effects.push_back({"123?AB 12", {5, 6, 7, 8}, ""});
    pack.effects.push_back({" -1 3D  1", {9}, "BM_EFF_-"});
    pack.models.push_back({"ring", {0x42, 0x52, 0x33, 0x4D}});
    pack.textureNames = {"spark", "smoke"};
    // Model effects: models whose extra records are short texts.
    CCatWriter models;
    models.File(0, "aura", CCatWriter::Bytes("model-a"), CCatWriter::Bytes("  5 3D"));
    models.File(0, "halo", CCatWriter::Bytes("model-b"), CCatWriter::Bytes("-12 2D"));
    models.File(9, "  5 3D", CCatWriter::Bytes("data"), CCatWriter::Bytes("  5 3D"));
    models.NameTable();
    return {WriteEffectPack(pack), models.Build()};
}

}  // namespace

ORV_FUZZ_TARGET(effect_pack, RunEffectPack, EffectPackSeeds);
