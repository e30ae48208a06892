// Fuzz target of the characters' readers of stage data: the enemy-scene
// block of a stage.
#include <vector>

#include "chara/cenemyscene.h"
#include "fuzz_target.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "tools/enemy_scene_writer.h"

namespace {

bool RunEnemyScenes(const u8* pData, size_t uSize)
{
    // The scenes live in a pool of the memory arena, as in a stage.
    if (!InitMemoryArena()) {
        return false;
    }
    const FuzzBytes block = FuzzCopy(pData, uSize);
    bool bAny = false;
    // The same bytes are loaded as both versions, each with a fresh control; the input counts as
    // accepted if either load yields a scene.
    for (s32 nVersion : {100, 101}) {
        CEnemySceneCtrl ctrl;
        ctrl.Load(block.data(), block.size(), nVersion);
        // All three arrays hold 32 entries, the limit passed to CollectKeys.
        u32 auKeys[32] = {};
        u32 auVariants[32] = {};
        u8 abVersus[32] = {};
        ctrl.CollectKeys(auKeys, 32, auVariants, 0, abVersus);
        ctrl.CountBossEnemies();
        for (s32 i = 0; i < ctrl.GetCount(); ++i) {
            CEnemyScene* s = ctrl.GetScene(i);
            s->IsInsideArea(s->GetPosition(), s->GetClause(0));
            s->CheckClear();
        }
        bAny = bAny || ctrl.GetCount() > 0;
        // Teardown runs inside out: each control lets go of its scenes before the pool holding
        // them is released, and the arena under the pool ends last.
        ctrl.Release();
    }
    GetGameMem()->Release();
    TermMemoryArena();
    return bAny;
}

// The second seed holds the same scene twice, so duplicate names are loaded too; its end
// condition's text is the key of its one entry.
std::vector<FuzzBytes> EnemySceneSeeds()
{
    EnemySceneSpec solo;
    solo.name = "EnmSolo2";
    solo.keyword = "Solo";
    EnemySceneEntrySpec e;
    e.key = "e00";
    e.variant = "h0";
    solo.entries = {e};
    solo.bAppear2 = true;
    solo.appear2.nKind = 5;
    solo.appear2.text = "Flag";
    solo.bEnd = true;
    solo.end.nKind = 3;
    solo.end.text = "e00";
    return {BuildDemoEnemySceneBlock(101), BuildEnemySceneBlock({solo, solo}, 101)};
}

}  // namespace

ORV_FUZZ_TARGET(enemy_scenes, RunEnemyScenes, EnemySceneSeeds);
