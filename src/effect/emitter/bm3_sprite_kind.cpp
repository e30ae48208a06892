#include "effect/emitter/bm3_sprite_kind.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "effect/emitter/bm3_draw_plan.h"
#include "effect/emitter/bm3_kind_order.h"
#include "effect/emitter/bm3_shape_bindings.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/stage/bm3_draw_loop.h"
#include "effect/stage/bm3_stage_layer.h"

namespace {

constexpr Bm3EmitShapeFields SPRITE_SHAPE_FIELDS = {424, 600, 428, 436, 612, 222, 624};

constexpr auto Bm3SpriteKindFileOf = Bm3ContextFile;
constexpr auto Bm3SpriteKindNameSet = Bm3NodeNameSet;

// The sprite has no place of its own.
struct SpritePlaces {
    static const Bm3ModuleMode* Mode(const Bm3AffectorIterator*, const Bm3FileNode*, Bm3OrderPlace) { return nullptr; }
};

constexpr Bm3LayerKindFields SPRITE_FIELDS = {
    BM3_NODE_SPRITE,          BM3_SPRITE_SEL_INHERIT,        BM3_SPRITE_UV_PIVOT_1,    BM3_SPRITE_UV_PIVOT_2,
    BM3_SPRITE_ALPHA_INHERIT, BM3_SPRITE_ALPHA_INHERIT_MODE, BM3_SPRITE_COLOR_INHERIT, BM3_SPRITE_BLEND};
using Bm3SpriteKindKindStages = Bm3LayerKind<SPRITE_FIELDS, SpritePlaces>;

constexpr auto Bm3SpriteStageCounts = &Bm3CountKindStages<Bm3SpriteKindKindStages>;
constexpr auto Bm3SpriteStageFill = &Bm3FillKindStages<Bm3SpriteKindKindStages>;

}  // namespace

const Bm3ModuleTable& Bm3SpriteShapeTable()
{
    return Bm3EmitShapeTable<SPRITE_SHAPE_FIELDS>();
}

u32 Bm3SpriteLayerCount(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (!Bm3SpriteKindNameSet(pFile, pNode, BM3_SPRITE_NAME_1)) {
        return 0;
    }
    if (pFile->GetField<u32>(pNode, BM3_SPRITE_LAYER2_FLAG) == 0) {
        return 1;
    }
    return Bm3SpriteKindNameSet(pFile, pNode, BM3_SPRITE_NAME_2) ? 2 : 0;
}

u32 Bm3SpriteStride(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    return 16 + 24 * Bm3SpriteLayerCount(pFile, pNode);
}

// ---- Shared by the drawn kinds ----

Bm3NameRecord* Bm3FindTextureRecord(const Bm3CreateContext* c, const char* pszName)
{
    const Bm3ReferenceArray* pArray = c != nullptr && c->pGatherNode != nullptr ? c->pGatherNode->pTextures : nullptr;
    if (pArray == nullptr || pArray->pFirst == nullptr || pszName == nullptr) {
        return nullptr;
    }
    const u32 uKey = Bm3NameKey(pszName);
    u32 lo = 0, hi = pArray->uCount;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (pArray->pFirst[mid].uKey < uKey) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // Only the name's own entry: a miss is never the next name's texture.
    if (lo >= pArray->uCount || pArray->pFirst[lo].uKey != uKey) {
        return nullptr;
    }
    return static_cast<Bm3NameRecord*>(pArray->pFirst[lo].pRecord);
}

void Bm3BindTextureName(Bm3TextureBinding* b, const Bm3CreateContext* c, const char* pszName)
{
    if (pszName == nullptr || pszName[0] == 0) {
        return;
    }
    if (pszName[0] == '@') {
        b->bSpecial = 1;
        ++pszName;
    }
    b->pszName = pszName;
    b->pRecord = Bm3FindTextureRecord(c, pszName);
}

void Bm3BindLayerTextures(Bm3TextureBinding* t0, Bm3TextureBinding* t1, Bm3CreateContext* c,
                          const Bm3FileNode* pNode, const Bm3LayerTextureFields& layer0,
                          const Bm3LayerTextureFields& layer1)
{
    const CBm3File* pFile = Bm3SpriteKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr) {
        return;
    }
    const std::pair<Bm3TextureBinding*, const Bm3LayerTextureFields*> layers[2] = {{t0, &layer0}, {t1, &layer1}};
    for (const auto& [pBinding, pFields] : layers) {
        if (!Bm3SpriteKindNameSet(pFile, pNode, pFields->uName)) {
            return;
        }
        Bm3BindTextureName(pBinding, c, pFile->GetNodeName(pNode, pFields->uName));
        pBinding->uAddress = pFile->GetField<u32>(pNode, pFields->uAddress);
        pBinding->uFilter = pFile->GetField<u32>(pNode, pFields->uFilter);
    }
}

u64 Bm3MeasureDrawnKind(Bm3CreateContext* c, const CBm3File* pFile, const Bm3FileNode* pNode, u64 uVertexBytes,
                        u32 n, u32 uSortField)
{
    ++c->uMeasuredEmitters;
    Bm3MeasureAdd(c, &c->uVertexBytes, uVertexBytes);
    Bm3MeasureAdd(c, &c->uDrawCountA, c->bDeferredDraw != 0 ? n : 1);
    Bm3MeasureAdd(c, &c->uRenderExtra, Bm3ProgramRequestBytes());
    return pFile->GetField<u8>(pNode, uSortField) != 0 ? Bm3SortArrayBytes(n) : 0;
}

bool Bm3TakeDrawAndTextures(Bm3DrawDesc* d, Bm3MaterialDesc* pResource, Bm3CreateContext* c,
                            const Bm3FileNode* pNode, const Bm3LayerTextureFields& layer0,
                            const Bm3LayerTextureFields& layer1)
{
    d->drawResource = pResource;
    if (d->drawResource == nullptr) {
        return false;
    }
    d->texture0 = Bm3TextureBinding{};
    d->texture1 = Bm3TextureBinding{};
    Bm3BindLayerTextures(&d->texture0, &d->texture1, c, pNode, layer0, layer1);
    return true;
}

u64 Bm3ProgramRequestBytes()
{
    return Bm3CarveSize(sizeof(Bm3ReferenceEntry)) + Bm3CarveSize(sizeof(Bm3MaterialDesc));
}

Bm3MaterialDesc* Bm3LinkProgramRequest(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uKind, u8 uByte,
                                       bool bAtFront)
{
    if (c == nullptr || c->pBinding == nullptr || c->pBinding->pWork == nullptr ||
        c->auBytesLeft[BM3_AREA_RENDER] < Bm3ProgramRequestBytes()) {
        return nullptr;
    }
    auto* pEntry = static_cast<Bm3ReferenceEntry*>(Bm3Carve(c, BM3_AREA_RENDER, sizeof(Bm3ReferenceEntry)));
    auto* pDesc = static_cast<Bm3MaterialDesc*>(Bm3Carve(c, BM3_AREA_RENDER, sizeof(Bm3MaterialDesc)));
    if (pEntry == nullptr || pDesc == nullptr) {
        return nullptr;
    }
    pDesc->uKind = uKind;
    pDesc->pFile = Bm3SpriteKindFileOf(c);
    pDesc->pNode = pNode;
    pDesc->uPointSprite = uByte;
    pEntry->iKind = BM3_RES_PROGRAM;
    pEntry->pRecord = pDesc;
    Bm3ListNode* pHead = &c->pBinding->pWork->resourceList;
    if (bAtFront) {
        Bm3ListPrepend(pHead, &pEntry->link);
    } else {
        Bm3ListAppend(pHead, &pEntry->link);
    }
    return pDesc;
}

u64 Bm3SortArrayBytes(u32 uParticles)
{
    return 2 * Bm3CarveSize(u64{4} * uParticles);
}

bool Bm3CarveSortArrays(Bm3CreateContext* c, Bm3EmitterState* s)
{
    s->depthKeys = static_cast<f32*>(Bm3Carve(c, BM3_AREA_NODE, u64{4} * s->particleTotal));
    s->sortedIndices = static_cast<u32*>(Bm3Carve(c, BM3_AREA_NODE, u64{4} * s->particleTotal));
    if (s->depthKeys == nullptr || s->sortedIndices == nullptr) {
        s->depthKeys = nullptr;
        s->sortedIndices = nullptr;
        return false;
    }
    return true;
}

bool Bm3CarveSortArraysIfSorted(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s, u32 uSortField)
{
    const CBm3File* pFile = Bm3SpriteKindFileOf(c);
    if (pFile == nullptr || pFile->GetField<u8>(pNode, uSortField) == 0) {
        return true;
    }
    return Bm3CarveSortArrays(c, s);
}

// ---- The kind services ----

u64 Bm3SpriteMeasure(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uSlotCount, u32 n)
{
    (void)uSlotCount;
    const CBm3File* pFile = Bm3SpriteKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    return Bm3MeasureDrawnKind(c, pFile, pNode, u64{Bm3SpriteStride(pFile, pNode)} * 6 * n, n, BM3_SPRITE_SORT);
}

u32 Bm3SpriteStageDataSize(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    return Bm3SpriteKindKindStages::StageDataSize(it, pNode);
}

Bm3MaterialDesc* Bm3SpriteAllocDrawResource(Bm3CreateContext* c, const Bm3FileNode* pNode, u8 uByte)
{
    return Bm3LinkProgramRequest(c, pNode, 1, uByte, true);
}

u32 Bm3SpriteUvApplyIndex(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    return Bm3SpriteKindKindStages::UvApplyIndex(it->pFile, pNode, 0);
}

u32 Bm3SpriteUvApplyIndex2(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    return Bm3SpriteKindKindStages::UvApplyIndex(it->pFile, pNode, 1);
}

bool Bm3SpriteInit(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData, u32 uParticleTotal)
{
    (void)uParticleTotal;
    const CBm3File* pFile = Bm3SpriteKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr || pKindData == nullptr) {
        return false;
    }
    Bm3DrawDesc& d = pKindData->render;
    Bm3ReadLayerDraw(&d, pFile, pNode, {BM3_SPRITE_BLEND, 1692, 1688, 225, 452, 456, 460, 480, 226, 227, 230, 136, 852});
    d.sixVertexForm = 1;
    d.vertexStride = Bm3SpriteStride(pFile, pNode);
    d.verticesPerParticle = 6;
    return Bm3TakeDrawAndTextures(&d, Bm3SpriteAllocDrawResource(c, pNode, 0), c, pNode,
                                  {BM3_SPRITE_NAME_1, BM3_SPRITE_SAMPLER_1A, BM3_SPRITE_SAMPLER_1B},
                                  {BM3_SPRITE_NAME_2, BM3_SPRITE_SAMPLER_2A, BM3_SPRITE_SAMPLER_2B});
}

bool Bm3SpriteInitDepthSort(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s)
{
    return Bm3CarveSortArraysIfSorted(c, pNode, s, BM3_SPRITE_SORT);
}

Bm3VertexWriter Bm3SpriteChooseWriter(Bm3CreateContext*, const Bm3FileNode*, Bm3EmitterKindData*)
{
    return Bm3SpriteWriteTris;
}

u32 Bm3SpriteVertexBytes(const Bm3FileNode*, const Bm3EmitterKindData* pKindData, u32 uCount, u32 n)
{
    (void)uCount;
    if (pKindData == nullptr) {
        return 0;
    }
    const u64 uBytes = u64{pKindData->render.verticesPerParticle} * pKindData->render.vertexStride * n;
    return uBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(uBytes);
}

namespace {

// Four and two floats held in registers and stored whole (the compiler's
// vector extension: SIMD code on every target).
typedef f32 Lane4 __attribute__((vector_size(16)));
typedef f32 Lane2 __attribute__((vector_size(8)));

inline void Store4(u8* p, Lane4 v)
{
    std::memcpy(p, &v, sizeof(v));
}
inline void Store2(u8* p, Lane2 v)
{
    std::memcpy(p, &v, sizeof(v));
}

// The six vertices of the two triangles (corners 0, 1, 2, 3, 0, 2): position,
// colour, then per layer UV and tint. The four corners are put together in
// registers, each as the 16-byte runs it is stored in, and every vertex is
// then a few wide stores of them. What a corner takes from the context is
// read float by float: the stages have just stored those floats one at a
// time, and a wide load over such stores waits for them.
template <u32 L>
u8* WriteSpriteCorners(const f32* const apfUv[2], const f32* const apfTint[2], const Lane4 corner[4], u32 uColor,
                       u8* pDest, u32 uStride)
{
    // UV of each corner in the layer's frame: O, O + B, O + A + B, O + A.
    static constexpr f32 CORNER_AB[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    static constexpr u32 ORDER[6] = {0, 1, 2, 3, 0, 2};
    f32 afUv[L > 0 ? L : 1][4][2];
    f32 afTint[L > 0 ? L : 1][4];
    for (u32 l = 0; l < L; ++l) {
        f32 m[6];
        for (u32 k = 0; k < 6; ++k) {
            m[k] = apfUv[l][k];
        }
        for (u32 ci = 0; ci < 4; ++ci) {
            const f32 fa = CORNER_AB[ci][0], fb = CORNER_AB[ci][1];
            afUv[l][ci][0] = m[0] + fa * m[2] + fb * m[4];
            afUv[l][ci][1] = m[1] + fa * m[3] + fb * m[5];
        }
        for (u32 k = 0; k < 4; ++k) {
            afTint[l][k] = apfTint[l][k];
        }
    }
    // The colour's bits ride in a float lane: only moved, never computed on.
    f32 fColor;
    std::memcpy(&fColor, &uColor, sizeof(fColor));
    if constexpr (L == 1) {
        // One layer packed tight: a vertex is 40 bytes, so the corners a, b
        // of vertices 2n and 2n + 1 (pairs 0 1, 2 3, 0 2) are five whole
        // 16-byte runs: a's head, a's UV with the tint's first half, the
        // tint's second half with b's x and y, b's z and colour with its UV,
        // the whole tint.
        if (uStride == 40) {
            const Lane4 tint = {afTint[0][0], afTint[0][1], afTint[0][2], afTint[0][3]};
            Lane4 aHeadA[4], aRunA[4], aMixA[4], aMixB[4];
            for (u32 ci : {0u, 2u}) {
                aHeadA[ci] = Lane4{corner[ci][0], corner[ci][1], corner[ci][2], fColor};
                aRunA[ci] = Lane4{afUv[0][ci][0], afUv[0][ci][1], afTint[0][0], afTint[0][1]};
            }
            for (u32 ci : {1u, 2u, 3u}) {
                aMixA[ci] = Lane4{afTint[0][2], afTint[0][3], corner[ci][0], corner[ci][1]};
                aMixB[ci] = Lane4{corner[ci][2], fColor, afUv[0][ci][0], afUv[0][ci][1]};
            }
            u8* p = pDest;
            for (u32 vtx = 0; vtx < 6; vtx += 2) {
                const u32 a = ORDER[vtx], b = ORDER[vtx + 1];
                Store4(p, aHeadA[a]);
                Store4(p + 16, aRunA[a]);
                Store4(p + 32, aMixA[b]);
                Store4(p + 48, aMixB[b]);
                Store4(p + 64, tint);
                p += 80;
            }
            return p;
        }
    }
    // Vertex bytes 0-15: position and colour; with layers, 16-39 layer 0's UV
    // and tint, 40-63 layer 1's, taken as 16-byte runs (a last 8 bytes with
    // one layer).
    Lane4 aHead[4], aRun1[4], aRun2[4], aRun3[4];
    Lane2 aTail[4];
    for (u32 ci = 0; ci < 4; ++ci) {
        aHead[ci] = Lane4{corner[ci][0], corner[ci][1], corner[ci][2], fColor};
        if constexpr (L >= 1) {
            aRun1[ci] = Lane4{afUv[0][ci][0], afUv[0][ci][1], afTint[0][0], afTint[0][1]};
        }
        if constexpr (L == 1) {
            aTail[ci] = Lane2{afTint[0][2], afTint[0][3]};
        }
        if constexpr (L == 2) {
            aRun2[ci] = Lane4{afTint[0][2], afTint[0][3], afUv[1][ci][0], afUv[1][ci][1]};
            aRun3[ci] = Lane4{afTint[1][0], afTint[1][1], afTint[1][2], afTint[1][3]};
        }
    }
    u8* p = pDest;
    for (u32 vtx = 0; vtx < 6; ++vtx) {
        const u32 ci = ORDER[vtx];
        Store4(p, aHead[ci]);
        if constexpr (L >= 1) {
            Store4(p + 16, aRun1[ci]);
        }
        if constexpr (L == 1) {
            Store2(p + 32, aTail[ci]);
        }
        if constexpr (L == 2) {
            Store4(p + 32, aRun2[ci]);
            Store4(p + 48, aRun3[ci]);
        }
        p += uStride;
    }
    return p;
}

}  // namespace

namespace {

// What a sprite's six vertices are made of, wherever it was found: the
// context a draw list left, or the stage-data block read directly.
struct SpriteLook {
    f32 afScale[2];             // the inherited scale
    f32 afSize[2];              // the particle's own factors
    f32 fAngle;                 // Z rotation, radians
    const f32* pfPosition;      // three floats
    const f32* pfColor;         // r, g, b
    f32 fAlpha;
    const f32* apfUv[2];        // each layer's UV frame, six floats
    const f32* apfTint[2];      // each layer's colour and alpha
};

// Always inlined: the body of the writer and of the sprites' own draw step.
inline __attribute__((always_inline)) u8* WriteSprite(const SpriteLook& k, const f32* R, const f32* U, u8* pDest,
                                                      u32 uStride)
{
    const u32 L = uStride >= 64 ? 2 : (uStride >= 40 ? 1 : 0);
    const f32 w = k.afScale[0] * k.afSize[0];
    const f32 h = k.afScale[1] * k.afSize[1];
    const f32 a = k.fAngle;
    const bool bTurned = !(std::fabs(a) < 1e-6f);
    const f32 cs = bTurned ? std::cos(a) : 0.0f, sn = bTurned ? std::sin(a) : 0.0f;
    // The half axes r and u and the corners, x y z in the lanes of one
    // register each (the fourth lane unused): the same operations, in the
    // same order, on every component at once. The camera axes are whole
    // rows of the inverse view; the position is read float by float (the
    // loop has just stored it, and a wide load over such stores waits).
    Lane4 Rv, Uv;
    std::memcpy(&Rv, R, sizeof(Rv));
    std::memcpy(&Uv, U, sizeof(Uv));
    const Lane4 P = {k.pfPosition[0], k.pfPosition[1], k.pfPosition[2], 0.0f};
    const Lane4 r = bTurned ? (Rv * cs + Uv * sn) * w : Rv * w;
    const Lane4 u = bTurned ? (Uv * cs - Rv * sn) * h : Uv * h;
    const Lane4 corner[4] = {P - r + u, P - r - u, P + r - u, P + r + u};
    const u32 uColor = Bm3PackColor(k.pfColor[0], k.pfColor[1], k.pfColor[2], k.fAlpha);
    switch (L) {
    case 2:
        return WriteSpriteCorners<2>(k.apfUv, k.apfTint, corner, uColor, pDest, uStride);
    case 1:
        return WriteSpriteCorners<1>(k.apfUv, k.apfTint, corner, uColor, pDest, uStride);
    default:
        return WriteSpriteCorners<0>(k.apfUv, k.apfTint, corner, uColor, pDest, uStride);
    }
}

}  // namespace

u8* Bm3SpriteWriteTris(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    // The scale stages leave the particle's own factors in afSize and the
    // inherited scale in afScale.
    const SpriteLook k = {{c->afScale[0], c->afScale[1]},
                          {c->afSize[0], c->afSize[1]},
                          c->afRotation[2],
                          c->afPosition,
                          c->aafColor[0],
                          c->fAlpha,
                          {c->aLayers[0].afUvMatrix, c->aLayers[1].afUvMatrix},
                          {c->aafLayerColor[0], c->aafLayerColor[1]}};
    return WriteSprite(k, &c->pTarget->afInverseView[0], &c->pTarget->afInverseView[4], pDest, uStride);
}

// ---- The sprites' own draw step ----
//
// A plain loop over sprites whose draw list the plan reads (see
// bm3_draw_plan.h) makes each particle's vertices from its stage-data block
// and the slot's owner directly, by the same operations in the same order as
// the stages and the writer, so the bytes are the same. Another list runs
// as it stands.

namespace {

// The plan of a node drawn by the sprite writer. The UV frames are always in
// a sprite's list; without them the layers' frames would be what earlier
// particles left, so such a list runs.
bool PlanSprites(const Bm3EmitterState* s, Bm3DrawPlan* pPlan)
{
    return s != nullptr && s->drawFunction == Bm3SpriteWriteTris && Bm3PlanDrawList(s->stageLists[2], pPlan) &&
           pPlan->abUvFrame[0] && pPlan->abUvFrame[1];
}

// The step of the plain loop: what the plan's stages would store into the
// context, kept in locals, and the writer's work on them.
struct SpriteStep {
    const Bm3DrawPlan& P;
    const Bm3Particle* pParticles;
    const f32* pfRight;
    const f32* pfUp;
    u32 uStride;
    Bm3PlanOwner owner;
    // The first corner's colour: the context keeps it from one particle to
    // the next (a list without a colour stage draws what the last left).
    f32 afColor[3] = {1.0f, 1.0f, 1.0f};

    void Slot(const Bm3StageDrawContext& c) { owner.Take(P, c); }

    u8* Particle(u32 k, u8* pDest, Bm3StageDrawContext*)
    {
        static constexpr f32 WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const Bm3Particle& p = pParticles[k];
        const u8* b = p.pData;
        f32 afSize[2];
        Bm3PlanSizeOf(P, b, afSize);
        const f32 fAngle = P.bRotation ? Bm3BlockFloat(b, P.uRotationAt + 8) : 0.0f;
        // Each layer's rectangle (the whole texture unless a grid cell) as
        // the plain UV frame: (u, v, width, 0, 0, height).
        f32 aafUv[2][6];
        for (u32 l = 0; l < 2; ++l) {
            f32 afRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            if (P.abGrid[l]) {
                s32 iIndex;
                std::memcpy(&iIndex, b + P.auGridAt[l], sizeof(iIndex));
                Bm3GridCellRect(P.aeGrid[l], iIndex, afRect);
            }
            aafUv[l][0] = afRect[0];
            aafUv[l][1] = afRect[1];
            aafUv[l][2] = afRect[2];
            aafUv[l][3] = 0.0f;
            aafUv[l][4] = 0.0f;
            aafUv[l][5] = afRect[3];
        }
        const f32 fAlpha = Bm3PlanColorOf(P, b, owner.fAlphaScale, owner.fAlphaBias, owner.afInherit, afColor);
        const SpriteLook look = {{owner.afScale[0], owner.afScale[1]},
                                 {afSize[0], afSize[1]},
                                 fAngle,
                                 p.afPosition,
                                 afColor,
                                 fAlpha,
                                 {aafUv[0], aafUv[1]},
                                 {WHITE, WHITE}};
        return WriteSprite(look, pfRight, pfUp, pDest, uStride);
    }
};

void DrawSprites(Bm3DrawContext* d, void* pState, bool bParticles)
{
    auto* s = static_cast<Bm3EmitterState*>(pState);
    Bm3DrawPlan plan;
    const bool bPlanned = PlanSprites(s, &plan);
    Bm3DrawPlannedOrList(d, pState, bParticles, bPlanned, [&] {
        return SpriteStep{plan, s->particles, &d->afInverseView[0], &d->afInverseView[4], s->kindData.render.vertexStride,
                          Bm3PlanOwner{}, {1.0f, 1.0f, 1.0f}};
    });
}

}  // namespace

bool Bm3SpritesDrawWithoutList(const Bm3EmitterState* s)
{
    Bm3DrawPlan plan;
    return PlanSprites(s, &plan);
}

void Bm3DrawSpritesOnParticles(Bm3DrawContext* d, void* p) { DrawSprites(d, p, true); }
void Bm3DrawSpritesOnRoot(Bm3DrawContext* d, void* p) { DrawSprites(d, p, false); }

Bm3Runner Bm3SpriteSelectRunner(const Bm3EmitterState* s, bool bPerParticleOrder, Bm3Placement ePlace)
{
    return Bm3SelectDrawLoopWith(s, bPerParticleOrder, ePlace, Bm3DrawSpritesOnRoot, Bm3DrawSpritesOnParticles);
}

const Bm3EmitterKind& Bm3SpriteKind()
{
    static const Bm3EmitterKind KIND = {Bm3SpriteMeasure,       Bm3SpriteStageDataSize, Bm3SpriteStageCounts,
                                        Bm3SpriteStageFill,     Bm3SpriteInit,          Bm3SpriteInitDepthSort,
                                        Bm3SpriteChooseWriter,  Bm3SpriteVertexBytes,   Bm3SpriteSelectRunner,
                                        nullptr,                nullptr,                nullptr};
    return KIND;
}
