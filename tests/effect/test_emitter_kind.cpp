/*
 * Provides an emitter kind whose services log each call into one global record and answer with
 * values a test can set there. Measuring predicts the draw records, vertex bytes and node memory
 * that the later initialisation and drawing use, so the two sides must agree. The three stage
 * functions walk a shared data block by cursor and advance it by the same size. Installing and
 * removing the kind both reset the record, so results must be read, and answers set, between the
 * two.
 */
#include "test_emitter_kind.h"

#include <cstring>

#include "effect/runtime/bm3_root.h"

namespace {

TestKindWorld g_kindWorld;

u64 KindMeasure(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uSlots, u32 uTotal)
{
    g_kindWorld.calls.push_back("measure");
    // Leaves before any counter is touched, so the node adds nothing to the totals.
    if (!g_kindWorld.bCountNode) {
        return 0;
    }
    ++c->uMeasuredEmitters;
    // One record for the node, or one per particle in per-particle order.
    c->uDrawCountA += c->bDeferredDraw != 0 ? uTotal : 1;
    // Widened before multiplying so that a large total cannot wrap in 32 bits. Six particles give
    // 96 bytes.
    c->uVertexBytes += u64{uTotal} * TEST_KIND_STRIDE;
    (void)uSlots;
    const bool bSort = c->pGatherNode->pFile->GetField<u8>(pNode, 314) != 0;
    // The two arrays are sized one by one, matching the two separate carves in InitSecond.
    return bSort ? Bm3CarveSize(u64{4} * uTotal) * 2 : 0;
}

u32 StageDataSize(const Bm3AffectorIterator*, const Bm3FileNode*)
{
    g_kindWorld.calls.push_back("size");
    return g_kindWorld.uStageBytes;
}

void StageCounts(u32 auCounts[3], const Bm3AffectorIterator*, const Bm3FileNode*)
{
    g_kindWorld.calls.push_back("counts");
    // Must equal what StageFill appends: one stage per list.
    auCounts[0] = auCounts[1] = auCounts[2] = 1;
}

void InitStage(Bm3StageContext* c)
{
    g_kindWorld.initRuns.push_back(c->uParticle);
    const f32* p = static_cast<Bm3StageInitContext*>(c)->pfEmitterPos;
    // A missing position is logged as an empty vector, which a test can tell from a spawn at the
    // origin.
    g_kindWorld.initSpawnPositions.push_back(p != nullptr ? std::vector<f32>{p[0], p[1], p[2]} : std::vector<f32>{});
    // The index is stored only if the block has room for it; the cursor moves on either way.
    if (g_kindWorld.uStageBytes >= sizeof(u32)) {
        std::memcpy(c->pData + c->uCursor, &c->uParticle, sizeof(u32));
    }
    c->uCursor += g_kindWorld.uStageBytes;
}

void UpdateStage(Bm3StageContext* c)
{
    auto* u = static_cast<Bm3StageUpdateContext*>(c);
    g_kindWorld.updateRuns.push_back(c->uParticle);
    g_kindWorld.updateSteps.push_back(u->fDt);
    g_kindWorld.updateAges.push_back(u->fAgeRatio);
    c->uCursor += g_kindWorld.uStageBytes;
}

void DrawStage(Bm3StageContext* c)
{
    g_kindWorld.drawRuns.push_back(c->uParticle);
    c->uCursor += g_kindWorld.uStageBytes;
}

void StageFill(Bm3StageList* apLists[3], const Bm3AffectorIterator*, const Bm3FileNode*)
{
    g_kindWorld.calls.push_back("fill");
    const Bm3StageFunc aStages[3] = {InitStage, UpdateStage, DrawStage};
    for (u32 i = 0; i < 3; ++i) {
        // Starts again for each list, since each receives its single stage at the front.
        u32 uIndex = 0;
        if (apLists[i] != nullptr) {
            Bm3AppendStage(apLists[i], &uIndex, aStages[i]);
        }
    }
}

bool Init(Bm3CreateContext*, const Bm3FileNode*, Bm3EmitterKindData* pData, u32)
{
    g_kindWorld.calls.push_back("init");
    pData->render.vertexStride = TEST_KIND_STRIDE;
    pData->render.verticesPerParticle = 1;
    return !g_kindWorld.bInitFails;
}

bool InitSecond(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s)
{
    g_kindWorld.calls.push_back("init2");
    if (c->pGatherNode->pFile->GetField<u8>(pNode, 314) == 0) {
        return true;
    }
    s->depthKeys = static_cast<f32*>(Bm3Carve(c, BM3_AREA_NODE, u64{4} * s->particleTotal));
    s->sortedIndices = static_cast<u32*>(Bm3Carve(c, BM3_AREA_NODE, u64{4} * s->particleTotal));
    // A failed carve makes initialisation fail instead of leaving a null array for the sort.
    return s->depthKeys != nullptr && s->sortedIndices != nullptr;
}

u8* Writer(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    g_kindWorld.written.push_back(c->uParticle);
    g_kindWorld.drawnColors.push_back({c->aafColor[0][0], c->aafColor[0][1], c->aafColor[0][2], c->aafColor[0][3]});
    g_kindWorld.drawnInherit.push_back(std::vector<f32>(c->afInheritColor, c->afInheritColor + 5));
    g_kindWorld.drawnEye.push_back(std::vector<f32>(c->afEye, c->afEye + 3));
    g_kindWorld.drawnAlpha.emplace_back(c->fAlphaScale, c->fAlphaBias);
    // The whole stride is cleared first, so the bytes after the 4-byte index are defined.
    std::memset(pDest, 0, uStride);
    std::memcpy(pDest, &c->uParticle, sizeof(u32));
    return pDest + uStride;
}

Bm3VertexWriter ChooseWriter(Bm3CreateContext*, const Bm3FileNode*, Bm3EmitterKindData*)
{
    g_kindWorld.calls.push_back("writer");
    return Writer;
}

u32 DrawSize(const Bm3FileNode*, const Bm3EmitterKindData*, u32, u32 uParticles)
{
    return uParticles * TEST_KIND_STRIDE;
}

const Bm3EmitterKind KIND = {KindMeasure, StageDataSize, StageCounts, StageFill, Init, InitSecond, ChooseWriter,
                             DrawSize, nullptr, nullptr, nullptr, nullptr};

}  // namespace

TestKindWorld& KindWorld()
{
    return g_kindWorld;
}

const Bm3EmitterKind& TestEmitterKind()
{
    return KIND;
}

void InstallTestKind()
{
    // Drops logs and settings of an earlier test before the kind can be called.
    g_kindWorld = TestKindWorld{};
    Bm3SetEmitterKind(BM3_NODE_QUAD, &KIND);
}

void RemoveTestKind()
{
    Bm3SetEmitterKind(BM3_NODE_QUAD, nullptr);
    g_kindWorld = TestKindWorld{};
}
