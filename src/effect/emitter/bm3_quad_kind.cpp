/*
 * Provides the quad emitter's side of the kind interface: checking a record, measuring its memory,
 * setting up its draw description and writing its vertices. Bm3QuadKind hands these services out
 * as a table of function pointers. The number of texture layers ties them together, since the
 * stride set by Bm3QuadInit and the writer picked by Bm3QuadChooseWriter both rest on
 * Bm3QuadLayerCount and must agree. The writers read the finished draw context and reset its
 * corner colours before the next particle.
 */
#include "effect/emitter/bm3_quad_kind.h"

#include <cmath>
#include <cstring>

#include "effect/emitter/bm3_kind_order.h"
#include "effect/emitter/bm3_quad_corners.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_stage_layer.h"

namespace {

constexpr auto Bm3QuadKindFileOf = Bm3ContextFile;
constexpr auto Bm3QuadKindNameSet = Bm3NodeNameSet;

// The highest value each module selector may hold.
struct SelectorLimit {
    u32 uSelector;
    u32 uLast;
    // Non-zero when the selector also exists for layer 1, BM3_QUAD_LAYER_STEP bytes further on.
    u8 bLayers;
};
// The limits are inclusive, so scale selector 28 is accepted and 29 makes the whole record
// invalid.
constexpr SelectorLimit LIMITS[] = {
    {BM3_QUAD_SEL_INHERIT, 17, 0},     {BM3_QUAD_SEL_SHAPE, 8, 0},         {BM3_QUAD_SEL_TRANS, 14, 0},
    {BM3_QUAD_SEL_ROT, 13, 0},         {BM3_QUAD_SEL_SCALE, 28, 0},        {BM3_QUAD_SEL_COLOR, 36, 0},
    {BM3_QUAD_SEL_ALPHA, 6, 0},        {BM3_QUAD_SEL_UV_ANIM, 12, 1},      {BM3_QUAD_SEL_UV_FLIP, 8, 1},
    {BM3_QUAD_SEL_LAYER_COLOR, 3, 1},  {BM3_QUAD_SEL_LAYER_ALPHA, 3, 1},   {BM3_QUAD_SEL_UV_TRANS, 7, 1},
    {BM3_QUAD_SEL_UV_ROT, 7, 1},       {BM3_QUAD_SEL_UV_SCALE, 7, 1},
};

// The row of a place that is not a family selector (corners, facing).
struct QuadPlaces {
    static const Bm3ModuleMode* Mode(const Bm3AffectorIterator* it, const Bm3FileNode* pNode, Bm3OrderPlace ePlace)
    {
        if (ePlace == BM3_ORDER_CORNERS) {
            return Bm3GetModuleMode(Bm3QuadCornerTable(), Bm3QuadCornerIndex(it->pFile, pNode));
        }
        // A place other than the corners is answered as facing, and a facing index of 0 selects
        // the empty row.
        return Bm3GetModuleMode(Bm3QuadFacingTable(),
                                Bm3QuadFacingIndex(it->pFile, pNode, it->bStepModeA != 0, it->bStepModeB != 0));
    }
};

constexpr Bm3LayerKindFields QUAD_FIELDS = {BM3_NODE_QUAD,          BM3_QUAD_SEL_INHERIT,   BM3_QUAD_UV_PIVOT_0,
                                            BM3_QUAD_UV_PIVOT_1,    BM3_QUAD_ALPHA_INHERIT, BM3_QUAD_ALPHA_INHERIT_MODE,
                                            BM3_QUAD_COLOR_INHERIT, BM3_QUAD_BLEND};
using Bm3QuadKindKindStages = Bm3LayerKind<QUAD_FIELDS, QuadPlaces>;

constexpr auto Bm3QuadStageCounts = &Bm3CountKindStages<Bm3QuadKindKindStages>;
constexpr auto Bm3QuadStageFill = &Bm3FillKindStages<Bm3QuadKindKindStages>;

// ---- Vertex writers ----

constexpr f32 BM3_QUAD_KIND_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void StoreLayer(u8* q, const Bm3StageDrawContext* c, u32 l, u32 ci)
{
    // UV of each corner in the layer's frame: O, O + B, O + A + B, O + A.
    static constexpr f32 CORNER_AB[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    // afUvMatrix holds the origin O, then the edges A and B, as pairs. With O = (0, 0), A = (1, 0)
    // and B = (0, 1), bottom left c1 gets (0, 1) and bottom right c2 gets (1, 1), so v grows
    // downwards.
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
        std::memcpy(pColor, BM3_QUAD_KIND_WHITE, sizeof(BM3_QUAD_KIND_WHITE));
    }
}

template <u32 L>
u8* WriteTris(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    // Triangles c0 c1 c2 and c3 c0 c2 share the diagonal from c0 to c2 and wind the same way,
    // counter-clockwise in local space with y up.
    static constexpr u32 ORDER[6] = {0, 1, 2, 3, 0, 2};
    // Position takes 12 bytes, packed colour 4, then 24 per layer: 64 for two layers. uStride must
    // not be smaller, or a vertex would run into the next one and the last past its space.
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

// Writes one vertex that stands for the whole particle: position, z rotation, the colour of corner
// c0, half size, then six UV matrix floats per layer. Layer colours are not written in this form.
template <u32 L>
u8* WritePoint(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    const f32 afHead[4] = {c->afPosition[0], c->afPosition[1], c->afPosition[2], c->afRotation[2]};
    std::memcpy(pDest, afHead, 16);
    const u32 uColor = Bm3PackColor(c->aafColor[0][0], c->aafColor[0][1], c->aafColor[0][2], c->fAlpha);
    std::memcpy(pDest + 16, &uColor, 4);
    // Top right minus bottom left is the full extent, hence the 0.5: corners (2, 1) and (-2, -1)
    // with size and scale 1 give (4, 2) and a half size of (2, 1).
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

// Gives 0, 1 or 2. Shading type 0 needs the first texture only; other types need both, so such a
// record with just the first name set counts as 0 layers, not 1.
u32 Bm3QuadLayerCount(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (!Bm3QuadKindNameSet(pFile, pNode, BM3_QUAD_TEXTURE0_NAME)) {
        return 0;
    }
    if (pFile->GetField<u32>(pNode, BM3_QUAD_SHADING_TYPE) == 0) {
        return 1;
    }
    return Bm3QuadKindNameSet(pFile, pNode, BM3_QUAD_TEXTURE1_NAME) ? 2 : 0;
}

u32 Bm3QuadVertexStride(const CBm3File* pFile, const Bm3FileNode* pNode, bool bPointForm)
{
    const u32 L = Bm3QuadLayerCount(pFile, pNode);
    if (bPointForm) {
        return 24 * L + 28;
    }
    // One layer takes 40 bytes. Shading type 5 adds three vec3s, so two layers take 48 + 16 + 36 =
    // 100.
    return 24 * L + 16 + (pFile->GetField<u32>(pNode, BM3_QUAD_SHADING_TYPE) == 5 ? 36 : 0);
}

// Checks the record before its selectors are relied on: Bm3QuadMeasure counts nothing for one that
// fails. Null arguments fail too.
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
    return Bm3QuadKindKindStages::UvApplyIndex(pFile, pNode, uLayer);
}

// ---- The kind services ----

u64 Bm3QuadMeasure(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uSlotCount, u32 n)
{
    (void)uSlotCount;
    const CBm3File* pFile = Bm3QuadKindFileOf(c);
    if (!Bm3QuadRecordValid(pFile, pNode)) {
        return 0;       // not counted: the node is inert
    }
    // Counts six vertices for each of n particles; a stride of 40 and n = 1000 make 240000 bytes.
    // Widening to u64 first keeps the product from wrapping at 32 bits.
    return Bm3MeasureDrawnKind(c, pFile, pNode, u64{Bm3QuadVertexStride(pFile, pNode, false)} * 6 * n, n,
                               BM3_QUAD_DEPTH_SORT);
}

u32 Bm3QuadStageDataSize(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    return Bm3QuadKindKindStages::StageDataSize(it, pNode);
}

Bm3MaterialDesc* Bm3QuadAllocDrawResource(Bm3CreateContext* c, const Bm3FileNode* pNode, u8 uByte)
{
    return Bm3LinkProgramRequest(c, pNode, 0, uByte, true);
}

bool Bm3QuadInit(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData, u32 uParticleTotal)
{
    (void)uParticleTotal;
    const CBm3File* pFile = Bm3QuadKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr || pKindData == nullptr) {
        return false;
    }
    Bm3DrawDesc& d = pKindData->render;
    d.verticesPerParticle = 6;
    d.sixVertexForm = 1;
    // Bm3QuadMeasure sizes the vertices with the same call and the same false flag; the two must
    // agree or the vertices written would not fit the space counted for them.
    d.vertexStride = Bm3QuadVertexStride(pFile, pNode, false);
    d.lastWord = 0;
    Bm3ReadLayerDraw(&d, pFile, pNode,
                     {BM3_QUAD_BLEND, BM3_QUAD_DRAW_WORD1, BM3_QUAD_DRAW_WORD2, BM3_QUAD_DRAW_BYTE2, 0x228, 0x22C,
                      0x230, 0x244, 0x146, 0x147, 0x14A, 0xE8, 0x3B4});
    return Bm3TakeDrawAndTextures(&d, Bm3QuadAllocDrawResource(c, pNode, 0), c, pNode,
                                  {BM3_QUAD_TEXTURE0_NAME, BM3_QUAD_SAMPLER_0A, BM3_QUAD_SAMPLER_0B},
                                  {BM3_QUAD_TEXTURE1_NAME, BM3_QUAD_SAMPLER_1A, BM3_QUAD_SAMPLER_1B});
}

bool Bm3QuadInitDepthSort(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s)
{
    return Bm3CarveSortArraysIfSorted(c, pNode, s, BM3_QUAD_DEPTH_SORT);
}

Bm3VertexWriter Bm3QuadChooseWriter(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData)
{
    static constexpr Bm3VertexWriter TRIS[3] = {Bm3QuadWriteTris0, Bm3QuadWriteTris1, Bm3QuadWriteTris2};
    static constexpr Bm3VertexWriter POINTS[3] = {Bm3QuadWritePoint0, Bm3QuadWritePoint1, Bm3QuadWritePoint2};
    const CBm3File* pFile = Bm3QuadKindFileOf(c);
    const u32 L = pFile != nullptr ? Bm3QuadLayerCount(pFile, pNode) : 0;
    // Missing kind data counts as the six-vertex form, the one Bm3QuadInit sets. L is at most 2,
    // which keeps it inside the three-entry arrays.
    const bool bSix = pKindData == nullptr || pKindData->render.sixVertexForm != 0;
    return bSix ? TRIS[L] : POINTS[L];
}

u32 Bm3QuadVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uSlotCount, u32 n)
{
    return Bm3SpriteVertexBytes(pNode, pKindData, uSlotCount, n);
}

const Bm3EmitterKind& Bm3QuadKind()
{
    // Entries are matched to Bm3EmitterKind by position, so their order must follow that type; the
    // quad leaves the last four null. Being a function static, the table keeps one address for the
    // whole run.
    static const Bm3EmitterKind KIND = {Bm3QuadMeasure,      Bm3QuadStageDataSize, Bm3QuadStageCounts,
                                        Bm3QuadStageFill,    Bm3QuadInit,          Bm3QuadInitDepthSort,
                                        Bm3QuadChooseWriter, Bm3QuadVertexBytes,   nullptr,
                                        nullptr,             nullptr,              nullptr};
    return KIND;
}
