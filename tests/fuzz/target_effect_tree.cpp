// An effect file's node tree built and played: the two build passes over
// the accepted tree (generators, emitters, sub-effect references), then
// steps, an end request and its withdrawal, a restart and the counts.
#include <memory>
#include <vector>

#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_root.h"
#include "fuzz_target.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"

namespace {

// Turns effect file bytes into a node tree and plays it for a few steps. RunEffectTree validates
// and relocates the image, measures the tree, creates it in one block of the measured size, and
// advances it through Step, which builds a new update context on each call. Both passes use the
// same create context, so measuring has to come first, and the image and the block must stay alive
// until the root is released.
void Step(Bm3Root* pRoot, Bm3EffectBinding* pBinding, f32 fDt)
{
    Bm3UpdateContext u{};
    u.pBinding = pBinding;
    u.fOne = 1.0f;
    u.fDt = fDt;
    u.fUniformScale = 1.0f;
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix; with the rest zeroed, both
    // views are the identity.
    for (u32 i = 0; i < 16; i += 5) {
        u.afView[i] = 1.0f;
        u.afInverseView[i] = 1.0f;
    }
    Bm3RootUpdate(pRoot, &u);
}

bool RunEffectTree(const u8* pData, size_t uSize)
{
    // A static initialiser runs once per process, so the kinds are registered on the first input
    // only.
    static const bool s_bKinds = (Bm3RegisterDrawnEmitterKinds(), true);
    (void)s_bKinds;
    const FuzzBytes image = FuzzCopy(pData, uSize);
    CBm3File file(image.data(), image.size());
    if (!file.IsValid() || !file.Relocate()) {
        return false;
    }
    auto pBinding = std::make_unique<Bm3EffectBinding>();
    auto pWork = std::make_unique<Bm3WorkBlock>();
    Bm3ListInit(&pWork->fileList);
    Bm3ListInit(&pWork->resourceList);
    Bm3RootInit(&pWork->root, &file);
    pBinding->pWork = pWork.get();
    pBinding->root.pFile = &file;
    auto pContext = std::make_unique<Bm3CreateContext>();
    Bm3InitCreateContext(pContext.get(), pBinding.get(), 1);
    Bm3Root* pRoot = &pWork->root;
    const s64 iBytes = Bm3RootMeasure(pRoot, file.GetRootNode(), pContext.get());
    // A tree that needs more than a fuzz run should hold (its particles are
    // stepped nine times) is only measured.
    if (iBytes < 0 || static_cast<u64>(iBytes) + pContext->uRenderExtra > (u64{4} << 20)) {
        // The negative case is tested before the cast for a reason: -1 as u64 plus an extra of 1
        // would wrap to 0 and pass the 4 MiB limit.
        return true;
    }
    // The 16 spare bytes keep the block non-empty even when both measured sizes are 0.
    std::vector<u8> block(static_cast<size_t>(iBytes + pContext->uRenderExtra) + 16);
    Bm3SetCreateAreas(pContext.get(), block.data(), static_cast<u64>(iBytes), pContext->uRenderExtra);
    const u32 uMeasuredIndex = pContext->uNodeIndex;
    // A refused creation still counts as accepted input, since the file itself was read.
    if (!Bm3RootCreate(pRoot, file.GetRootNode(), pContext.get())) {
        return true;
    }
    // Both passes gave the tree the same size-table indices.
    bool bOk = pRoot->pNodes == nullptr || pContext->uNodeIndex == uMeasuredIndex;
    for (int i = 0; i < 6; ++i) {
        Step(pRoot, pBinding.get(), 1.5f);
    }
    // The stop request is seen by one step and then withdrawn, so the zero-length step runs on a
    // tree whose stop was cancelled.
    pRoot->bStopRequested = 1;
    Step(pRoot, pBinding.get(), 1.0f);
    Bm3RootCancelStop(pRoot);
    Step(pRoot, pBinding.get(), 0.0f);
    Bm3RootRestart(pRoot);
    Step(pRoot, pBinding.get(), 2.0f);
    const u32 uCounts = Bm3RootCountLive(pRoot) + Bm3RootCountCapacity(pRoot);
    (void)uCounts;
    // The root is released while its block and the file image still exist; the resource list
    // follows.
    Bm3RootRelease(pRoot);
    Bm3ReleaseGpuResources(&pWork->resourceList);
    return bOk;
}

std::vector<FuzzBytes> EffectTreeSeeds()
{
    Bm3FileDesc nested;
    nested.uDuration = 0;
    Bm3NodeDesc& outer = nested.root.AddChild(BM3_NODE_GENERATOR);
    outer.SetU32(256, 1);
    outer.SetCurve(264, {{0, 0, 0, 2.0f, 0.0f}, {0, 0, 0, 1.0f, 0.5f}});
    outer.SetU32(164, 2);
    outer.SetU32(128, 8);
    Bm3NodeDesc& inner = outer.AddChild(BM3_NODE_GENERATOR);
    inner.SetU32(144, 1);
    inner.SetU32(148, 4);
    inner.SetF32(220, 1.0f);
    inner.SetU32(152, 2);
    inner.SetU32(128, 6);
    inner.SetU32(120, 1);
    inner.AddChild(BM3_NODE_GPU);
    inner.AddChild(BM3_NODE_GRAVITY);
    // Copies the node out of a temporary description, which lives until the end of this statement.
    inner.children.push_back(DemoActPointEffect().root.children[0]);
    Bm3FileDesc sprites = DemoActGeneratorEffect();
    sprites.root.children[0].AddChild(BM3_NODE_REFERENCE).SetName(0x30, "missing");
    return {WriteBm3File(nested), WriteBm3File(sprites), WriteBm3File(DemoActReferenceEffect())};
}

}  // namespace

ORV_FUZZ_TARGET(effect_tree, RunEffectTree, EffectTreeSeeds);
