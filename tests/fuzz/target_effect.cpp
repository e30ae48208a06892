// Readers of an effect pack's own files: the model data that effects emit
// from and draw, the texture-name table and the GPU particle emitter's
// records; each followed by the walks the runtime makes over what was accepted.
#include <cstring>

#include "effect/effect_pack.h"
#include "effect/emitter/bm3_module_table.h"
#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_gpu_emitter.h"
#include "effect/runtime/bm3_model.h"
#include "fuzz_target.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"
#include "tools/effect_model_writer.h"
#include "tools/effect_pack_writer.h"

namespace {

// Feeds raw bytes to the effect data readers and then walks whatever they accepted, checking the
// ranges that later code depends on. The readers work on a FuzzCopy of the image, and a run
// returns false when the image is refused or a walk finds a broken promise. The motion run
// differs: it writes a whole effect file itself and lets the input choose only the module type and
// its record bytes. The seed functions build their images mostly with the tools writers, and the
// ORV_FUZZ_TARGET lines pair each run with its seeds.
bool RunEffectModel(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    if (!Bm3ModelIsValid(image.data(), image.size())) {
        return false;
    }
    const void* p = image.data();
    // Values read below are folded into this sum and then dropped: the reads themselves are the
    // test. It may wrap, which is well defined for an unsigned type.
    u32 uSum = 0;
    const u32 uMeshes = Bm3ModelGetMeshCount(p);
    for (u32 i = 0; i < uMeshes; ++i) {
        Bm3MeshEntry mesh{};
        if (!Bm3ModelReadMesh(p, i, &mesh)) {
            return false;
        }
        // The surface sampler: every index, the vertex it names, the area table.
        const u32 uStride = Bm3ModelGetVertexStride(p, i);
        const u32 uVertices = Bm3ModelGetVertexCount(p, i);
        const u8* pVertices = Bm3ModelGetVertices(p, i);
        for (u32 k = 0; k < Bm3ModelGetIndexCount(p, i); ++k) {
            const u32 uIndex = Bm3ModelGetIndex(p, i, k);
            // An index equal to the vertex count already names a vertex past the end, so this test
            // must come before the index becomes a byte offset.
            if (uIndex >= uVertices) {
                return false;
            }
            f32 afNormal[3];
            // The floats are copied out because a byte pointer promises no f32 alignment. Widening
            // to size_t first keeps the product out of 32-bit arithmetic: at a stride of 40,
            // vertex 2 has its normal at 80 + BM3_MODEL_NORMAL_OFFSET.
            std::memcpy(afNormal, pVertices + size_t(uIndex) * uStride + BM3_MODEL_NORMAL_OFFSET, sizeof(afNormal));
            uSum += static_cast<u32>(afNormal[0] != 0.0f);
        }
        const u8* pAreas = Bm3ModelGetAreaTable(p, i);
        // The table holds one f32 per triangle, so six indices mean entries 0 and 1. The division
        // drops one or two indices left over at the end.
        for (u32 t = 0; t < Bm3ModelGetIndexCount(p, i) / 3; ++t) {
            f32 fArea;
            std::memcpy(&fArea, pAreas + size_t(t) * sizeof(f32), sizeof(fArea));
            uSum += static_cast<u32>(fArea > 0.0f);
        }
        for (u32 uLayer = 0; uLayer < 2; ++uLayer) {
            if (const char* pszName = Bm3ModelGetTextureName(p, i, uLayer)) {
                uSum += static_cast<u32>(std::strlen(pszName));
            }
        }
        uSum += Bm3ModelGetMeshColorWord(p, i) + static_cast<u32>(Bm3ModelGetTotalArea(p, i) > 0.0f);
    }
    (void)uSum;
    // Valid mesh indices end at uMeshes - 1, so the first index past them must give null. For a
    // model without meshes this is the only check made after validation.
    return Bm3ModelGetMesh(p, uMeshes) == nullptr;
}

std::vector<FuzzBytes> EffectModelSeeds()
{
    Bm3MeshDesc triangle;
    triangle.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0)};
    triangle.indices = {0, 1, 2};
    triangle.textureNames[0] = "smoke";
    Bm3MeshDesc quad;
    quad.uVertexStride = 40;
    quad.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(2, 0, 0), Bm3Vertex(2, 0, 2), Bm3Vertex(0, 0, 2)};
    // Two triangles over four shared vertices: the walk reads six indices, none above 3, and two
    // area entries.
    quad.indices = {0, 1, 2, 0, 2, 3};
    quad.textureNames[0] = "spark";
    quad.textureNames[1] = "glow";
    return {WriteBm3Model({{triangle}}), WriteBm3Model({{triangle, quad}})};
}

bool RunEffectTexNames(const u8* pData, size_t uSize)
{
    const FuzzBytes table = FuzzCopy(pData, uSize);
    const u32 uCount = EffectTexNameCount(table.data(), table.size());
    // A count of zero is treated as a refusal, so a table without names is not reported as
    // accepted.
    if (uCount == 0) {
        return false;
    }
    size_t uLength = 0;
    for (u32 j = 0; j < uCount; ++j) {
        char szName[32];
        // Each index below the reported count must yield a name; one failure refuses the whole
        // table.
        if (!ReadEffectTexName(table.data(), table.size(), j, szName, sizeof(szName))) {
            return false;
        }
        uLength += std::strlen(szName);
    }
    (void)uLength;
    return true;
}

std::vector<FuzzBytes> EffectTexNameSeeds()
{
    // The longest name has 31 characters and, with its terminator, exactly fills the 32-byte
    // buffer of the run.
    return {WriteEffectTexIdTable({"spark"}), WriteEffectTexIdTable({"spark", "smoke", "a_name_of_thirty_one_characters"})};
}

}  // namespace

// A motion-module record of an emitter node: the first byte picks the type
// (9 + byte mod 7), the rest are the record's bytes. The file is read by the
// runtime's reader; the module's stages then run at birth and over updates
// of every kind (zero and huge steps, a particle of no size, sitting on the
// collider), with the velocity slot of a moving position stage.
bool RunEffectMotion(const u8* pData, size_t uSize)
{
    // The type byte is required, the record bytes are not: a one-byte input leaves the record as
    // AddChild made it.
    if (uSize < 1) {
        return false;
    }
    const u32 uType = BM3_NODE_GRAVITY + pData[0] % 7;
    Bm3FileDesc d;
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
    n.SetU32(BM3_POINT_SEL_POS, 4);
    Bm3NodeDesc& m = n.AddChild(uType);
    const u32 uRecord = Bm3NodeDescRecordSize(m);
    if (uSize > 1) {
        // Input byte 1 lands at record offset 0x38. The length is cut to the rest of the record,
        // so a record of 0x98 bytes takes at most 0x60 and ignores further input, while a short
        // input leaves the tail unchanged.
        m.Poke(0x38, pData + 1, uSize - 1 < uRecord - 0x38 ? uSize - 1 : uRecord - 0x38);
    }
    const std::vector<u8> image = WriteBm3File(d);
    const FuzzBytes copy = FuzzCopy(image.data(), image.size());
    CBm3File file(copy.data(), copy.size());
    if (!file.Relocate()) {
        return false;
    }
    const Bm3FileNode* pNode = file.GetChild(file.GetRootNode(), 0);
    const Bm3FileNode* pModule = file.GetChild(pNode, 0);
    // A missing module and a type without stage information both end as a null pInfo, so one test
    // covers them.
    const Bm3MotionModuleInfo* pInfo = pModule != nullptr ? Bm3GetMotionModuleInfo(pModule->uType) : nullptr;
    if (pInfo == nullptr) {
        return false;
    }
    // The init stage and all update steps share this block, so state written at birth is there for
    // the updates.
    std::vector<u8> block(pInfo->uSlotBytes);
    Bm3Rand rand;
    // A fixed seed starts the same random sequence for each input, which keeps a run repeatable.
    Bm3RandSeed(&rand, 1);
    const f32 afZero[4] = {0, 0, 0, 0};
    const f32 afOne[3] = {1, 1, 1};
    const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Bm3StageInitContext init{};
    init.pFile = &file;
    init.pNode = pNode;
    init.pData = block.data();
    init.pRandom = &rand;
    init.uModule = Bm3FirstMotionModule(&file, pNode);
    pInfo->aStage[BM3_PHASE_INIT](&init);
    Bm3StepParams frame{1.0f, 1.0f, {0, 0, 0}, 0};
    f32 afVelocity[3] = {0, -1, 0};
    Bm3StageUpdateContext update{};
    update.pFile = &file;
    update.pNode = pNode;
    update.pData = block.data();
    update.pRandom = &rand;
    update.pFrame = &frame;
    update.pfNoRotation = update.pfParentRot = afZero;
    update.pfParentPos = afZero;
    update.pfParentScale = afOne;
    update.pfParentMatrix = afIdentity;
    // The slot is this local array, so what a stage writes there lasts into the next step, where
    // the loop copies it to update.afVelocity.
    update.pfVelocitySlot = afVelocity;
    // Step 0 has no length and sets uZeroStep, step 2 has a zero first scale, and step 3 is huge
    // and sits at the origin. The last step is ordinary again and meets whatever the huge one left
    // behind; its age ratio is 4 * 0.3 = 1.2, past the end of life.
    const f32 afSteps[] = {0.0f, 1.0f, 0.5f, 1e30f, 1.0f};
    for (u32 i = 0; i < sizeof(afSteps) / sizeof(afSteps[0]); ++i) {
        // The context is reused and handed over by mutable pointer, so the cursor and the module
        // are set back to the start before each step.
        update.uCursor = 0;
        update.uModule = Bm3FirstMotionModule(&file, pNode);
        update.fDt = afSteps[i];
        update.fAgeRatio = static_cast<f32>(i) * 0.3f;
        update.afScale[0] = i == 2 ? 0.0f : 1.0f;
        frame.uZeroStep = i == 0 ? 1 : 0;
        for (u32 k = 0; k < 3; ++k) {
            update.afPosition[k] = i == 3 ? 0.0f : static_cast<f32>(i);
            update.afVelocity[k] = afVelocity[k];
        }
        pInfo->aStage[BM3_PHASE_UPDATE](&update);
    }
    return true;
}

std::vector<FuzzBytes> EffectMotionSeeds()
{
    std::vector<FuzzBytes> seeds;
    for (u8 t = 0; t < 7; ++t) {
        FuzzBytes seed(1 + 0x40 + 160, 0);
        seed[0] = t;
        seed[1 + 0] = 1;        // the enable byte of 9 and 13 (0x38)
        seed[1 + 1] = 1;        // of 10, 11, 12 and 14; also accumulate (0x39)
        // Record offset 73 is input byte 1 + 73 - 56 = 18, since 0x38 is 56.
        seed[1 + 73 - 0x38] = 1;
        seeds.push_back(seed);
    }
    return seeds;
}

ORV_FUZZ_TARGET(effect_model, RunEffectModel, EffectModelSeeds);
ORV_FUZZ_TARGET(effect_tex_names, RunEffectTexNames, EffectTexNameSeeds);

namespace {

// The GPU particle emitter's record readers over an effect file: the
// pattern size and fill of every type-5 node, and its sizes from the count.
bool RunGpuRecords(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    CBm3File file(image.data(), image.size());
    if (!file.Relocate()) {
        return false;
    }
    bool bAny = false;
    for (u32 i = 0; i < file.GetNodeCount(); ++i) {
        const Bm3FileNode* pNode = file.GetNode(i);
        if (pNode == nullptr || pNode->uType != BM3_NODE_GPU) {
            continue;
        }
        bAny = true;
        const Bm3GpuPatternSize size = Bm3GpuPatternSizeOf(file, pNode);
        // The width sizes the allocation below, so it is bounded first. A width of 0 is allowed
        // and skips the fill; a width of 8 takes 32 floats.
        if (size.uWidth > BM3_GPU_MAX_PATTERN) {
            return false;
        }
        if (size.uWidth != 0) {
            std::vector<f32> texels(4 * static_cast<size_t>(size.uWidth));
            Bm3GpuPatternFill(file, pNode, size.uWidth, texels.data());
        }
        const u32 uCount = file.GetField<u32>(pNode, BM3_GPU_COUNT);
        // Counts outside 1 to BM3_GPU_MAX_PARTICLES skip the side check without refusing the file.
        // The square must hold all particles: 10 need a side of at least 4, since 3 * 3 is 9. The
        // product is taken in 64 bits so that it cannot wrap.
        if (uCount != 0 && uCount <= BM3_GPU_MAX_PARTICLES) {
            const u32 uSide = Bm3GpuSide(uCount);
            if (u64{uSide} * uSide < uCount) {
                return false;
            }
        }
        f32 afAlpha[256];
        Bm3SampleCurve256(file, pNode, afAlpha);
    }
    // A file that relocates but holds no GPU node still returns false, as none of the record
    // readers ran.
    return bAny;
}

std::vector<FuzzBytes> GpuRecordSeeds()
{
    Bm3FileDesc d = DemoActGpuEffect();
    Bm3NodeDesc repeats = Bm3GpuNodeDesc(10);
    repeats.SetU32(BM3_GPU_PATTERN_SOURCE, 1);
    repeats.SetPatternTable(BM3_GPU_PATTERN_TABLE, 0, 5, {{3, 0, 0, 0.5f, 0.5f}, {2, 0.5f, 0, 0.5f, 0.5f}});
    d.root.children.push_back(repeats);
    return {WriteBm3File(d), WriteBm3File(DemoActGpuEffect())};
}

}  // namespace

ORV_FUZZ_TARGET(gpu_records, RunGpuRecords, GpuRecordSeeds);

ORV_FUZZ_TARGET(effect_motion, RunEffectMotion, EffectMotionSeeds);
