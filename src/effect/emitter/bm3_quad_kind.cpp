#include "effect/emitter/bm3_quad_kind.h"

#include <cmath>
#include <cstring>

#include "effect/emitter/bm3_kind_order.h"
#include "effect/emitter/bm3_quad_corners.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_stage_layer.h"

namespace {

const CBm3File* FileOf(const Bm3CreateContext* c)
{
    return c != nullptr && c->pGatherNode != nullptr ? c->pGatherNode->pFile : nullptr;
}

bool NameSet(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uSlot)
{
    const char* psz = pFile != nullptr ? pFile->GetNodeName(pNode, uSlot) : nullptr;
    return psz != nullptr && psz[0] != 0;
}

// The quad's selector field of each family (Bm3ModuleFamily order).
constexpr Bm3OrderSelectors SELECTORS = {
    BM3_QUAD_SEL_INHERIT,     BM3_QUAD_SEL_SHAPE,       BM3_QUAD_SEL_TRANS,  BM3_QUAD_SEL_ROT,
    BM3_QUAD_SEL_SCALE,       BM3_QUAD_SEL_COLOR,       BM3_QUAD_SEL_ALPHA,  BM3_QUAD_SEL_UV_ANIM,
    BM3_QUAD_SEL_UV_FLIP,     BM3_QUAD_SEL_UV_TRANS,    BM3_QUAD_SEL_UV_ROT, BM3_QUAD_SEL_UV_SCALE,
    BM3_QUAD_SEL_LAYER_COLOR, BM3_QUAD_SEL_LAYER_ALPHA,
};

// The highest value each module selector may hold.
struct SelectorLimit {
    u32 uSelector;
    u32 uLast;
    u8 bLayers;
};
constexpr SelectorLimit LIMITS[] = {
    {BM3_QUAD_SEL_INHERIT, 17, 0},     {BM3_QUAD_SEL_SHAPE, 8, 0},         {BM3_QUAD_SEL_TRANS, 14, 0},
    {BM3_QUAD_SEL_ROT, 13, 0},         {BM3_QUAD_SEL_SCALE, 28, 0},        {BM3_QUAD_SEL_COLOR, 36, 0},
    {BM3_QUAD_SEL_ALPHA, 6, 0},        {BM3_QUAD_SEL_UV_ANIM, 12, 1},      {BM3_QUAD_SEL_UV_FLIP, 8, 1},
    {BM3_QUAD_SEL_LAYER_COLOR, 3, 1},  {BM3_QUAD_SEL_LAYER_ALPHA, 3, 1},   {BM3_QUAD_SEL_UV_TRANS, 7, 1},
    {BM3_QUAD_SEL_UV_ROT, 7, 1},       {BM3_QUAD_SEL_UV_SCALE, 7, 1},
};

const Bm3ModuleMode* Selected(const CBm3File* pFile, const Bm3FileNode* pNode, Bm3ModuleFamily eFamily, u32 uSel,
                              u32 l)
{
    return Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_QUAD, eFamily, l),
                            pFile->GetField<u32>(pNode, uSel + l * BM3_QUAD_LAYER_STEP));
}

// The row of a place that is not a family selector (corners, facing).
const Bm3ModuleMode* PlaceMode(const Bm3AffectorIterator* it, const Bm3FileNode* pNode, Bm3OrderPlace ePlace)
{
    if (ePlace == BM3_ORDER_CORNERS) {
        return Bm3GetModuleMode(Bm3QuadCornerTable(), Bm3QuadCornerIndex(it->pFile, pNode));
    }
    return Bm3GetModuleMode(Bm3QuadFacingTable(),
                            Bm3QuadFacingIndex(it->pFile, pNode, it->bStepModeA != 0, it->bStepModeB != 0));
}

// The kind's stage walk (Bm3CountKindStages, Bm3FillKindStages): Each calls
// f(stage) for each stage of list ph in order and fMotion() at the
// affectors' place.
struct KindStages {
    template <class F, class M>
    static void Each(u32 ph, const Bm3AffectorIterator* it, const Bm3FileNode* pNode, F f, M fMotion)
    {
        const CBm3File* pFile = it->pFile;
        auto select = [pFile, pNode](Bm3ModuleFamily eFamily, u32 uSel, u32 l) {
            return Selected(pFile, pNode, eFamily, uSel, l);
        };
        for (const Bm3OrderEntry* e = BM3_KIND_ORDER; e->ePlace != BM3_ORDER_END; ++e) {
            if (!Bm3OrderIn(*e, ph)) {
                continue;
            }
            switch (e->ePlace) {
            case BM3_ORDER_MODULE:
                Bm3EachOrderModule(ph, *e, SELECTORS, select, f);
                break;
            case BM3_ORDER_CORNERS:
            case BM3_ORDER_FACING:
                if (const Bm3ModuleMode* pMode = PlaceMode(it, pNode, e->ePlace)) {
                    if (pMode->aStage[ph] != nullptr) {
                        f(pMode->aStage[ph]);
                    }
                }
                break;
            case BM3_ORDER_MOTION:
                fMotion();
                break;
            case BM3_ORDER_UV_APPLY:
                f(BM3_UV_APPLY_STAGES<0, BM3_QUAD_UV_PIVOT_0>[Bm3QuadUvApplyIndex(pFile, pNode, 0)]);
                f(BM3_UV_APPLY_STAGES<1, BM3_QUAD_UV_PIVOT_1>[Bm3QuadUvApplyIndex(pFile, pNode, 1)]);
                break;
            case BM3_ORDER_ALPHA_INHERIT:
                if (Bm3StageFunc s =
                        Bm3SelectAlphaInheritStage(pFile->GetField<f32>(pNode, BM3_QUAD_ALPHA_INHERIT),
                                                   pFile->GetField<u32>(pNode, BM3_QUAD_ALPHA_INHERIT_MODE))) {
                    f(s);
                }
                break;
            case BM3_ORDER_COLOR_INHERIT:
                if (Bm3StageFunc s = Bm3SelectColorInheritStage(pFile->GetField<f32>(pNode, BM3_QUAD_COLOR_INHERIT),
                                                                pFile->GetField<u32>(pNode, BM3_QUAD_BLEND))) {
                    f(s);
                }
                break;
            default:
                break;
            }
        }
    }
};

constexpr auto Bm3QuadStageCounts = &Bm3CountKindStages<KindStages>;
constexpr auto Bm3QuadStageFill = &Bm3FillKindStages<KindStages>;

// ---- Vertex writers ----

constexpr f32 WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void StoreLayer(u8* q, const Bm3StageDrawContext* c, u32 l, u32 ci)
{
    // UV of each corner in the layer's frame: O, O + B, O + A + B, O + A.
    static constexpr f32 CORNER_AB[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    const f32* m = c->aLayers[l].afUvMatrix;
    const f32 fa = CORNER_AB[ci][0], fb = CORNER_AB[ci][1];
    const f32 uv[2] = {m[0] + fa * m[2] + fb * m[4], m[1] + fa * m[3] + fb * m[5]};
    std::memcpy(q, uv, 8);
    std::memcpy(q + 8, c->aafLayerColor[l], 16);
}

// A particle's corner colours are its own: every particle starts white
// again, so a node whose draw list sets none (or premultiplies them) never
// hands the previous particle's colours on.
void ResetCornerColors(Bm3StageDrawContext* c)
{
    for (f32* pColor : c->aafColor) {
        std::memcpy(pColor, WHITE, sizeof(WHITE));
    }
}

template <u32 L>
u8* WriteTris(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    static constexpr u32 ORDER[6] = {0, 1, 2, 3, 0, 2};
    const u32 uUsed = 16 + 24 * L;
    u32 auColor[4];
    for (u32 i = 0; i < 4; ++i) {
        c->aafColor[i][3] = c->fAlpha;
        auColor[i] = Bm3PackColor(c->aafColor[i][0], c->aafColor[i][1], c->aafColor[i][2], c->fAlpha);
    }
    u8* p = pDest;
    for (u32 vtx = 0; vtx < 6; ++vtx) {
        const u32 ci = ORDER[vtx];
        f32 afPos[3];
        for (u32 k = 0; k < 3; ++k) {
            afPos[k] = c->afPosition[k] + c->aafCorner[ci][k];
        }
        std::memcpy(p, afPos, 12);
        std::memcpy(p + 12, &auColor[ci], 4);
        for (u32 l = 0; l < L; ++l) {
            StoreLayer(p + 16 + 24 * l, c, l, ci);
        }
        // The shading-type-5 tail (normal, tangent, binormal) is not a quad's: zeros.
        if (uStride > uUsed) {
            std::memset(p + uUsed, 0, uStride - uUsed);
        }
        p += uStride;
    }
    ResetCornerColors(c);
    return p;
}

template <u32 L>
u8* WritePoint(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    const f32 afHead[4] = {c->afPosition[0], c->afPosition[1], c->afPosition[2], c->afRotation[2]};
    std::memcpy(pDest, afHead, 16);
    const u32 uColor = Bm3PackColor(c->aafColor[0][0], c->aafColor[0][1], c->aafColor[0][2], c->fAlpha);
    std::memcpy(pDest + 16, &uColor, 4);
    const f32 afHalf[2] = {(c->aafCorner[3][0] - c->aafCorner[1][0]) * c->afSize[0] * c->afScale[0] * 0.5f,
                           (c->aafCorner[3][1] - c->aafCorner[1][1]) * c->afSize[1] * c->afScale[1] * 0.5f};
    std::memcpy(pDest + 20, afHalf, 8);
    for (u32 l = 0; l < L; ++l) {
        std::memcpy(pDest + 28 + 24 * l, c->aLayers[l].afUvMatrix, 24);
    }
    const u32 uUsed = 28 + 24 * L;
    if (uStride > uUsed) {
        std::memset(pDest + uUsed, 0, uStride - uUsed);
    }
    ResetCornerColors(c);
    return pDest + uStride;
}

}  // namespace

u8* Bm3QuadWriteTris0(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    return WriteTris<0>(c, pDest, uStride);
}
u8* Bm3QuadWriteTris1(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    return WriteTris<1>(c, pDest, uStride);
}
u8* Bm3QuadWriteTris2(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    return WriteTris<2>(c, pDest, uStride);
}
u8* Bm3QuadWritePoint0(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    return WritePoint<0>(c, pDest, uStride);
}
u8* Bm3QuadWritePoint1(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    return WritePoint<1>(c, pDest, uStride);
}
u8* Bm3QuadWritePoint2(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    return WritePoint<2>(c, pDest, uStride);
}

u32 Bm3QuadLayerCount(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (!NameSet(pFile, pNode, BM3_QUAD_TEXTURE0_NAME)) {
        return 0;
    }
    if (pFile->GetField<u32>(pNode, BM3_QUAD_SHADING_TYPE) == 0) {
        return 1;
    }
    return NameSet(pFile, pNode, BM3_QUAD_TEXTURE1_NAME) ? 2 : 0;
}

u32 Bm3QuadVertexStride(const CBm3File* pFile, const Bm3FileNode* pNode, bool bPointForm)
{
    const u32 L = Bm3QuadLayerCount(pFile, pNode);
    if (bPointForm) {
        return 24 * L + 28;
    }
    return 24 * L + 16 + (pFile->GetField<u32>(pNode, BM3_QUAD_SHADING_TYPE) == 5 ? 36 : 0);
}

bool Bm3QuadRecordValid(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (pFile == nullptr || pNode == nullptr ||
        pFile->GetField<u32>(pNode, BM3_QUAD_FACING_MODE) >= BM3_QUAD_FACING_MODES) {
        return false;
    }
    for (const SelectorLimit& s : LIMITS) {
        for (u32 l = 0; l < (s.bLayers != 0 ? 2u : 1u); ++l) {
            if (pFile->GetField<u32>(pNode, s.uSelector + l * BM3_QUAD_LAYER_STEP) > s.uLast) {
                return false;
            }
        }
    }
    return true;
}

u32 Bm3QuadUvApplyIndex(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uLayer)
{
    const u32 d = uLayer * BM3_QUAD_LAYER_STEP;
    const bool t = pFile->GetField<u32>(pNode, BM3_QUAD_SEL_UV_TRANS + d) != 0;
    const bool r = pFile->GetField<u32>(pNode, BM3_QUAD_SEL_UV_ROT + d) != 0;
    const bool s = pFile->GetField<u32>(pNode, BM3_QUAD_SEL_UV_SCALE + d) != 0;
    return 1 + (r ? 0 : 1) + (t ? 0 : 2) + (s ? 0 : 4);
}

// ---- The kind services ----

u64 Bm3QuadMeasure(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uSlotCount, u32 n)
{
    (void)uSlotCount;
    const CBm3File* pFile = FileOf(c);
    if (!Bm3QuadRecordValid(pFile, pNode)) {
        return 0;       // not counted: the node is inert
    }
    ++c->uMeasuredEmitters;
    Bm3MeasureAdd(c, &c->uVertexBytes, u64{Bm3QuadVertexStride(pFile, pNode, false)} * 6 * n);
    Bm3MeasureAdd(c, &c->uDrawCountA, c->bDeferredDraw != 0 ? n : 1);
    Bm3MeasureAdd(c, &c->uRenderExtra, Bm3ProgramRequestBytes());
    return pFile->GetField<u8>(pNode, BM3_QUAD_DEPTH_SORT) != 0 ? Bm3SortArrayBytes(n) : 0;
}

u32 Bm3QuadStageDataSize(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    if (it == nullptr || it->pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    u32 uBytes = Bm3MotionModuleSlotBytes(it->pFile, pNode);
    for (const Bm3OrderEntry* e = BM3_KIND_ORDER; e->ePlace != BM3_ORDER_END; ++e) {
        if (!Bm3OrderIn(*e, BM3_PHASE_INIT)) {
            continue;
        }
        if (e->ePlace == BM3_ORDER_CORNERS || e->ePlace == BM3_ORDER_FACING) {
            const Bm3ModuleMode* pMode = PlaceMode(it, pNode, e->ePlace);
            uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
            continue;
        }
        if (e->ePlace != BM3_ORDER_MODULE) {
            continue;
        }
        for (u32 l = 0; l < (e->bLayers != 0 ? 2u : 1u); ++l) {
            const Bm3ModuleMode* pMode = Selected(it->pFile, pNode, e->eFamily, SELECTORS[e->eFamily], l);
            uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
        }
    }
    return uBytes;
}

Bm3MaterialDesc* Bm3QuadAllocDrawResource(Bm3CreateContext* c, const Bm3FileNode* pNode, u8 uByte)
{
    return Bm3LinkProgramRequest(c, pNode, 0, uByte, true);
}

bool Bm3QuadInit(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData, u32 uParticleTotal)
{
    (void)uParticleTotal;
    const CBm3File* pFile = FileOf(c);
    if (pFile == nullptr || pNode == nullptr || pKindData == nullptr) {
        return false;
    }
    Bm3DrawDesc& d = pKindData->render;
    auto u32At = [&](u32 o) { return pFile->GetField<u32>(pNode, o); };
    auto f32At = [&](u32 o) { return pFile->GetField<f32>(pNode, o); };
    auto u8At = [&](u32 o) { return pFile->GetField<u8>(pNode, o); };
    d.verticesPerParticle = 6;
    d.sixVertexForm = 1;
    d.vertexStride = Bm3QuadVertexStride(pFile, pNode, false);
    d.lastWord = 0;
    d.blendMode = u32At(BM3_QUAD_BLEND);
    d.drawWord1 = u32At(BM3_QUAD_DRAW_WORD1);
    d.drawWord2 = u8At(BM3_QUAD_DRAW_BYTE2) != 0 ? u32At(BM3_QUAD_DRAW_WORD2) : 7;
    d.drawFloat0 = f32At(0x228);
    d.drawByte0 = u8At(0x146);
    d.drawByte1 = u8At(0x147);
    d.drawByte2 = u8At(BM3_QUAD_DRAW_BYTE2);
    d.drawFloat1 = f32At(0x22C);
    for (u32 k = 0; k < 3; ++k) {
        d.drawVector0[k] = f32At(0xE8 + 4 * k);
        d.drawVector1[k] = f32At(0x3B4 + 4 * k);
    }
    d.drawFloat2 = f32At(0x230);
    d.drawFloat3 = f32At(0x244);
    d.drawVector1[3] = 0.0f;
    d.drawByte3 = u8At(0x14A);
    d.drawResource = Bm3QuadAllocDrawResource(c, pNode, 0);
    if (d.drawResource == nullptr) {
        return false;
    }
    d.texture0 = Bm3TextureBinding{};
    d.texture1 = Bm3TextureBinding{};
    Bm3BindLayerTextures(&d.texture0, &d.texture1, c, pNode,
                         {BM3_QUAD_TEXTURE0_NAME, BM3_QUAD_SAMPLER_0A, BM3_QUAD_SAMPLER_0B},
                         {BM3_QUAD_TEXTURE1_NAME, BM3_QUAD_SAMPLER_1A, BM3_QUAD_SAMPLER_1B});
    return true;
}

bool Bm3QuadInitDepthSort(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s)
{
    return Bm3CarveSortArraysIfSorted(c, pNode, s, BM3_QUAD_DEPTH_SORT);
}

Bm3VertexWriter Bm3QuadChooseWriter(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData)
{
    static constexpr Bm3VertexWriter TRIS[3] = {Bm3QuadWriteTris0, Bm3QuadWriteTris1, Bm3QuadWriteTris2};
    static constexpr Bm3VertexWriter POINTS[3] = {Bm3QuadWritePoint0, Bm3QuadWritePoint1, Bm3QuadWritePoint2};
    const CBm3File* pFile = FileOf(c);
    const u32 L = pFile != nullptr ? Bm3QuadLayerCount(pFile, pNode) : 0;
    const bool bSix = pKindData == nullptr || pKindData->render.sixVertexForm != 0;
    return bSix ? TRIS[L] : POINTS[L];
}

u32 Bm3QuadVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uSlotCount, u32 n)
{
    return Bm3SpriteVertexBytes(pNode, pKindData, uSlotCount, n);
}

const Bm3EmitterKind& Bm3QuadKind()
{
    static const Bm3EmitterKind KIND = {Bm3QuadMeasure,      Bm3QuadStageDataSize, Bm3QuadStageCounts,
                                        Bm3QuadStageFill,    Bm3QuadInit,          Bm3QuadInitDepthSort,
                                        Bm3QuadChooseWriter, Bm3QuadVertexBytes,   nullptr,
                                        nullptr,             nullptr,              nullptr};
    return KIND;
}
