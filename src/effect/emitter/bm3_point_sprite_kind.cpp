/*
 * Implements the point-sprite kind as a set of functions gathered in one function table, through
 * which a node is sized, initialised, given its stage lists and drawn. Three order tables drive
 * the stage lists: one shared walk turns each entry into a stage chosen by the node's record, and
 * the slot size is summed from the init table. Creation fills a draw descriptor, binds the texture
 * and links the program request. Drawing takes one of two routes to the same 24-byte vertex: a
 * draw plan that reads particle data directly, or the stage list followed by the vertex writer.
 * Both end in one inlined function, so a change to the vertex layout reaches both.
 */
#include "effect/emitter/bm3_point_sprite_kind.h"

#include <cmath>
#include <cstring>

#include "effect/emitter/bm3_draw_plan.h"
#include "effect/emitter/bm3_model_particle_kind.h"
#include "effect/emitter/bm3_shape_bindings.h"
#include "effect/emitter/bm3_quad_kind.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/emitter/bm3_strip_kind.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/stage/bm3_draw_loop.h"
#include "effect/stage/bm3_stage_layer.h"

namespace {

constexpr Bm3EmitShapeFields POINT_SHAPE_FIELDS = {232, 400, 236, 244, 412, 126, 424};

constexpr auto Bm3PointSpriteKindFileOf = Bm3ContextFile;

// How an entry yields its stage: MODULE looks up a mode table, MOTION hands over to the caller's
// callback, PLACE_G and PLACE_H work a stage out from record fields, and END stops the walk, so
// every order table must finish with it.
enum Bm3PointSpriteKindPlace : u8 { BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_POINT_SPRITE_KIND_PLACE_MOTION, PLACE_G, PLACE_H, BM3_POINT_SPRITE_KIND_PLACE_END };
// The family and selector are read only for MODULE entries; the others carry BM3_FAMILY_COUNT and
// 0 as fillers, which must not reach the table lookup.
struct Bm3PointSpriteKindOrderEntry {
    Bm3PointSpriteKindPlace ePlace;
    Bm3ModuleFamily eFamily;
    u32 uSelector;
};

// The only list with the shape family. The slot size is also summed over this table, so a module
// family that keeps per-particle bytes has to appear here even if its init stage is null.
const Bm3PointSpriteKindOrderEntry BM3_POINT_SPRITE_KIND_INIT_ORDER[] = {
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_INHERIT, BM3_POINT_SEL_INHERIT}, {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_SHAPE, BM3_POINT_SEL_SHAPE},
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_SCALE, BM3_POINT_SEL_SIZE},      {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_POS, BM3_POINT_SEL_POS},
    {BM3_POINT_SPRITE_KIND_PLACE_MOTION, BM3_FAMILY_COUNT, 0},                       {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_ALPHA, BM3_POINT_SEL_ALPHA},
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_COLOR, BM3_POINT_SEL_COLOR},     {BM3_POINT_SPRITE_KIND_PLACE_END, BM3_FAMILY_COUNT, 0},
};
const Bm3PointSpriteKindOrderEntry BM3_POINT_SPRITE_KIND_UPDATE_ORDER[] = {
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_INHERIT, BM3_POINT_SEL_INHERIT}, {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_SCALE, BM3_POINT_SEL_SIZE},
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_POS, BM3_POINT_SEL_POS},         {BM3_POINT_SPRITE_KIND_PLACE_MOTION, BM3_FAMILY_COUNT, 0},
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_ALPHA, BM3_POINT_SEL_ALPHA},     {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_COLOR, BM3_POINT_SEL_COLOR},
    {BM3_POINT_SPRITE_KIND_PLACE_END, BM3_FAMILY_COUNT, 0},
};
// The families shared with the other two lists keep the same relative order here. The position
// family's draw stages are skips of exactly its slot bytes (12, 24 or 36), so the order of entries
// goes with the layout of the particle's data block; move a family in all three tables or in none.
// G follows alpha and H follows colour, as each works on what the stage before it produced.
const Bm3PointSpriteKindOrderEntry BM3_POINT_SPRITE_KIND_DRAW_ORDER[] = {
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_INHERIT, BM3_POINT_SEL_INHERIT}, {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_SCALE, BM3_POINT_SEL_SIZE},
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_POS, BM3_POINT_SEL_POS},         {BM3_POINT_SPRITE_KIND_PLACE_MOTION, BM3_FAMILY_COUNT, 0},
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_ALPHA, BM3_POINT_SEL_ALPHA},     {PLACE_G, BM3_FAMILY_COUNT, 0},
    {BM3_POINT_SPRITE_KIND_PLACE_MODULE, BM3_FAMILY_COLOR, BM3_POINT_SEL_COLOR},     {PLACE_H, BM3_FAMILY_COUNT, 0},
    {BM3_POINT_SPRITE_KIND_PLACE_END, BM3_FAMILY_COUNT, 0},
};
// Indexed by phase in the order init, update, draw, the same index that picks a stage from a
// mode's aStage row.
const Bm3PointSpriteKindOrderEntry* const BM3_POINT_SPRITE_KIND_ORDERS[BM3_PHASE_COUNT] = {BM3_POINT_SPRITE_KIND_INIT_ORDER, BM3_POINT_SPRITE_KIND_UPDATE_ORDER, BM3_POINT_SPRITE_KIND_DRAW_ORDER};

// The record's word at the entry's selector offset is the mode number within the family's table.
// Callers treat a null result as a family that adds no stage and no bytes.
const Bm3ModuleMode* Bm3PointSpriteKindSelected(const CBm3File* pFile, const Bm3FileNode* pNode, const Bm3PointSpriteKindOrderEntry& e)
{
    return Bm3GetModuleMode(Bm3GetModuleTable(BM3_NODE_POINT, e.eFamily), pFile->GetField<u32>(pNode, e.uSelector));
}

// A factor within 1e-6 of zero adds no stage at all; a negative factor counts, since its magnitude
// is tested. Only mode 1 picks the multiplying stage, and every other value falls to the plain
// one.
Bm3StageFunc StageG(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (std::fabs(pFile->GetField<f32>(pNode, BM3_POINT_ALPHA_INHERIT)) < 1e-6f) {
        return nullptr;
    }
    return pFile->GetField<s32>(pNode, BM3_POINT_ALPHA_INHERIT_MODE) == 1 ? Bm3StageApplyAlphaInheritMul
                                                                         : Bm3StageApplyAlphaInherit;
}

Bm3StageFunc StageH(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    const s32 iBlend = pFile->GetField<s32>(pNode, BM3_POINT_BLEND);
    // Bit 0 is set by a colour inheritance factor that is not near zero, bit 1 by blend 4 or 5. A
    // factor of 0.5 with blend 4 gives 1 + 2 = 3, the combined stage; a factor of 0 with blend 0
    // gives 0, no stage.
    const u32 h = (std::fabs(pFile->GetField<f32>(pNode, BM3_POINT_COLOR_INHERIT)) >= 1e-6f ? 1 : 0) +
                  (iBlend == 4 || iBlend == 5 ? 2 : 0);
    static constexpr Bm3StageFunc STAGES[4] = {nullptr, Bm3StageApplyColorInherit, Bm3StageApplyColorPremul,
                                               Bm3StageApplyColorInheritPremul};
    return STAGES[h];
}

// The kind's stage walk (Bm3CountKindStages, Bm3FillKindStages): Each calls
// f(stage) for each stage of list ph in order and fMotion() at the motion
// modules' place.
struct Bm3PointSpriteKindKindStages {
    // Counting and filling both run through this walk, so the number of stages reserved and the
    // number written follow from the same decisions. Phase ph must be below BM3_PHASE_COUNT, as it
    // indexes the order tables unchecked.
    template <class F, class M>
    static void Each(u32 ph, const Bm3AffectorIterator* it, const Bm3FileNode* pNode, F f, M fMotion)
    {
        const CBm3File* pFile = it->pFile;
        for (const Bm3PointSpriteKindOrderEntry* e = BM3_POINT_SPRITE_KIND_ORDERS[ph]; e->ePlace != BM3_POINT_SPRITE_KIND_PLACE_END; ++e) {
            Bm3StageFunc stage = nullptr;
            // The callback deals with the motion modules' stages itself; stage stays null here, so
            // f is not called for this entry.
            if (e->ePlace == BM3_POINT_SPRITE_KIND_PLACE_MOTION) {
                fMotion();
            } else if (e->ePlace == PLACE_G) {
                stage = StageG(pFile, pNode);
            } else if (e->ePlace == PLACE_H) {
                stage = StageH(pFile, pNode);
            } else if (const Bm3ModuleMode* pMode = Bm3PointSpriteKindSelected(pFile, pNode, *e)) {
                stage = pMode->aStage[ph];
            }
            if (stage != nullptr) {
                f(stage);
            }
        }
    }
};

constexpr auto Bm3PointSpriteCountStages = &Bm3CountKindStages<Bm3PointSpriteKindKindStages>;
constexpr auto Bm3PointSpriteBuildStages = &Bm3FillKindStages<Bm3PointSpriteKindKindStages>;

}  // namespace

const Bm3ModuleTable& Bm3PointSpriteShapeTable()
{
    return Bm3EmitShapeTable<POINT_SHAPE_FIELDS>();
}

// The vertex size is widened to 64 bits before the multiplication: 200,000,000 points need
// 4,800,000,000 bytes, which would wrap in 32 bits. The depth-sort offset passed here is the one
// Bm3PointSpriteAllocSortArrays uses, so the estimate and the carving consult the same record
// field.
u64 Bm3PointSpriteEstimate(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uSlotCount, u32 n)
{
    (void)uSlotCount;
    const CBm3File* pFile = Bm3PointSpriteKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    return Bm3MeasureDrawnKind(c, pFile, pNode, u64{BM3_POINT_VERTEX_BYTES} * n, n, BM3_POINT_DEPTH_SORT);
}

// A missing or empty name leaves the binding as the caller set it; during creation that is the
// freshly reset descriptor's value.
void Bm3PointSpriteBindTexture(Bm3TextureBinding* b, Bm3CreateContext* c, const Bm3FileNode* pNode)
{
    const CBm3File* pFile = Bm3PointSpriteKindFileOf(c);
    const char* psz = pFile != nullptr ? pFile->GetNodeName(pNode, BM3_POINT_TEXTURE_NAME) : nullptr;
    if (psz == nullptr || psz[0] == 0) {
        return;
    }
    Bm3BindTextureName(b, c, psz);
    b->uAddress = 0;
    // pFile needs no test here, because a non-null name can only have come from a non-null file.
    b->uFilter = pFile->GetField<u32>(pNode, BM3_POINT_TEXTURE_WORD);
}

Bm3MaterialDesc* Bm3PointSpriteRequestShader(Bm3CreateContext* c, const Bm3FileNode* pNode, u8 uFlag)
{
    return Bm3LinkProgramRequest(c, pNode, 2, uFlag, false);
}

// Returns false for a missing file, node or kind data, before anything is written, and also when
// the program request fails, by which time the descriptor has already been filled.
bool Bm3PointSpriteInitRender(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                              u32 uParticleTotal)
{
    (void)uParticleTotal;
    const CBm3File* pFile = Bm3PointSpriteKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr || pKindData == nullptr) {
        return false;
    }
    Bm3DrawDesc& d = pKindData->render;
    d = Bm3DrawDesc{};
    d.vertexStride = BM3_POINT_VERTEX_BYTES;
    d.verticesPerParticle = 1;
    d.sixVertexForm = 0;        // the primitive word: point sprites
    const u8 uAlphaTest = pFile->GetField<u8>(pNode, BM3_POINT_ALPHA_TEST);
    d.blendMode = pFile->GetField<u32>(pNode, BM3_POINT_BLEND);
    d.drawWord1 = pFile->GetField<u32>(pNode, BM3_POINT_DEPTH_COMPARE);
    // With the alpha test off the record's compare word is ignored and 7 is stored in its place.
    d.drawWord2 = uAlphaTest != 0 ? pFile->GetField<u32>(pNode, BM3_POINT_ALPHA_COMPARE) : 7;
    d.drawFloat0 = pFile->GetField<f32>(pNode, BM3_POINT_ALPHA_REF);
    d.drawByte0 = 0;
    d.drawByte1 = pFile->GetField<u8>(pNode, BM3_POINT_DEPTH_WRITE);
    d.drawByte2 = uAlphaTest;
    // The texture-transform group: a first word of 0, a float of 1, a flag of 0.
    d.drawFloat1 = 0.0f;
    d.drawFloat3 = 1.0f;
    d.drawByte3 = 0;
    Bm3PointSpriteBindTexture(&d.texture0, c, pNode);
    // A request that cannot be linked fails the creation rather than
    // leaving a node that could never draw.
    d.drawResource = Bm3PointSpriteRequestShader(c, pNode, 1);
    return d.drawResource != nullptr;
}

u32 Bm3PointSpriteVertexBytes(const Bm3FileNode* pNode, const Bm3EmitterKindData* pKindData, u32 uCount, u32 n)
{
    return Bm3SpriteVertexBytes(pNode, pKindData, uCount, n);
}

// Motion modules are counted once up front, so the walk adds MODULE entries only; G and H own no
// bytes. A constant position mode, for example, adds 12 bytes, and one with random velocity and
// acceleration adds 36.
u32 Bm3PointSpriteSlotBytes(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    if (it == nullptr || it->pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    u32 uBytes = Bm3MotionModuleSlotBytes(it->pFile, pNode);
    for (const Bm3PointSpriteKindOrderEntry* e = BM3_POINT_SPRITE_KIND_INIT_ORDER; e->ePlace != BM3_POINT_SPRITE_KIND_PLACE_END; ++e) {
        if (e->ePlace == BM3_POINT_SPRITE_KIND_PLACE_MODULE) {
            const Bm3ModuleMode* pMode = Bm3PointSpriteKindSelected(it->pFile, pNode, *e);
            uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
        }
    }
    return uBytes;
}

bool Bm3PointSpriteAllocSortArrays(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s)
{
    return Bm3CarveSortArraysIfSorted(c, pNode, s, BM3_POINT_DEPTH_SORT);
}

// Every node gets the same writer. PlanPoints compares the state's drawFunction with it, so
// returning another writer here would turn the planned drawing off.
Bm3VertexWriter Bm3PointSpriteGetVertexWriter(Bm3CreateContext*, const Bm3FileNode*, Bm3EmitterKindData*)
{
    return Bm3PointSpriteWriteVertex;
}

namespace {

typedef f32 PointLane4 __attribute__((vector_size(16)));
typedef f32 PointLane2 __attribute__((vector_size(8)));

}  // namespace

namespace {

// One point's vertex from its position, colour, alpha, the owner's scale
// and its own size. Always inlined: the body of the writer and of the
// points' own draw step.
inline __attribute__((always_inline)) u8* WritePoint(const f32* pfPosition, const f32* pfColor, f32 fAlpha,
                                                     const f32* pfParentScale, f32 fSize, u8* pDest, u32 uStride)
{
    const u32 uColor = Bm3PackColor(pfColor[0], pfColor[1], pfColor[2], fAlpha);
    // Only the first component of the owner's scale is used, for both width and height: a scale of
    // (2, 3, 1) with size 0.5 gives 1.0 by 1.0. Without an owner scale the factor is 1.
    const f32 fScale = pfParentScale != nullptr ? pfParentScale[0] : 1.0f;
    const f32 fWidth = fScale * fSize;
    // Position and colour as one 16-byte store, the size as one of 8 (the
    // colour's bits only ride in a float lane, never computed on).
    f32 fColor;
    std::memcpy(&fColor, &uColor, sizeof(fColor));
    const PointLane4 head = {pfPosition[0], pfPosition[1], pfPosition[2], fColor};
    const PointLane2 size = {fWidth, fWidth};
    // The copies put no alignment demand on pDest. They always write 24 bytes, 0 to 15 and then 16
    // to 23, so uStride must be at least 24 or the next vertex would overlap this one.
    std::memcpy(pDest, &head, sizeof(head));
    std::memcpy(pDest + 16, &size, sizeof(size));
    return pDest + uStride;
}

}  // namespace

// Also stores the alpha in the fourth component of the context's first colour, so the context is
// changed by the call.
u8* Bm3PointSpriteWriteVertex(Bm3StageDrawContext* c, u8* pDest, u32 uStride)
{
    c->aafColor[0][3] = c->fAlpha;
    return WritePoint(c->afPosition, c->aafColor[0], c->aafColor[0][3], c->pfParentScale, c->afSize[0], pDest,
                      uStride);
}

// ---- The points' own draw step ----
//
// As the sprites' (bm3_sprite_kind.cpp): a plain loop over points whose draw
// list the plan reads makes each vertex from the particle's stage-data block
// and the slot's owner directly, the same bytes as the list and the writer.

namespace {

// The planned loop never calls the state's writer, so it may stand in only when that writer is the
// points' own and the draw list, stageLists[2], is one the plan can read. The plan is meaningful
// only when this returns true.
bool PlanPoints(const Bm3EmitterState* s, Bm3DrawPlan* pPlan)
{
    return s != nullptr && s->drawFunction == Bm3PointSpriteWriteVertex && Bm3PlanDrawList(s->stageLists[2], pPlan);
}

// Slot takes the owner's values that Particle then uses, so it has to run before the particles of
// each slot. P refers to the plan held by DrawPoints, so a step must not outlive that call.
struct PointStep {
    const Bm3DrawPlan& P;
    const Bm3Particle* pParticles;
    u32 uStride;
    Bm3PlanOwner owner;
    const f32* pfParentScale;
    // The colour the context keeps from one particle to the next.
    f32 afColor[3];

    void Slot(const Bm3StageDrawContext& c)
    {
        owner.Take(P, c);
        pfParentScale = c.pfParentScale;
    }

    u8* Particle(u32 k, u8* pDest, Bm3StageDrawContext*)
    {
        const Bm3Particle& p = pParticles[k];
        f32 afSize[2];
        Bm3PlanSizeOf(P, p.pData, afSize);
        // The colour is handed over as state that persists between particles, while the alpha is
        // returned separately for each one.
        const f32 fAlpha = Bm3PlanColorOf(P, p.pData, owner.fAlphaScale, owner.fAlphaBias, owner.afInherit, afColor);
        return WritePoint(p.afPosition, afColor, fAlpha, pfParentScale, afSize[0], pDest, uStride);
    }
};

// The plan is made anew on every draw, so a changed list or writer is noticed at the next call. A
// new step starts with white and no owner scale.
void DrawPoints(Bm3DrawContext* d, void* pState, bool bParticles)
{
    auto* s = static_cast<Bm3EmitterState*>(pState);
    Bm3DrawPlan plan;
    const bool bPlanned = PlanPoints(s, &plan);
    Bm3DrawPlannedOrList(d, pState, bParticles, bPlanned, [&] {
        return PointStep{plan, s->particles, s->kindData.render.vertexStride, Bm3PlanOwner{}, nullptr, {1.0f, 1.0f, 1.0f}};
    });
}

}  // namespace

// Asks the same question as DrawPoints and discards the plan, so the answer matches the route a
// draw would take.
bool Bm3PointsDrawWithoutList(const Bm3EmitterState* s)
{
    Bm3DrawPlan plan;
    return PlanPoints(s, &plan);
}

void Bm3DrawPointsOnParticles(Bm3DrawContext* d, void* p) { DrawPoints(d, p, true); }
void Bm3DrawPointsOnRoot(Bm3DrawContext* d, void* p) { DrawPoints(d, p, false); }

Bm3Runner Bm3PointSpriteSelectRunner(const Bm3EmitterState* s, bool bPerParticleOrder, Bm3Placement ePlace)
{
    // The root loop comes before the particle loop; both have the same signature, so the compiler
    // would not notice a swap.
    return Bm3SelectDrawLoopWith(s, bPerParticleOrder, ePlace, Bm3DrawPointsOnRoot, Bm3DrawPointsOnParticles);
}

// The table is static because its address is handed out at registration. Its entries are
// positional and must follow the member order of Bm3EmitterKind; the last three slots are left
// null.
const Bm3EmitterKind& Bm3PointSpriteKind()
{
    static const Bm3EmitterKind KIND = {Bm3PointSpriteEstimate,        Bm3PointSpriteSlotBytes,
                                        Bm3PointSpriteCountStages,     Bm3PointSpriteBuildStages,
                                        Bm3PointSpriteInitRender,      Bm3PointSpriteAllocSortArrays,
                                        Bm3PointSpriteGetVertexWriter, Bm3PointSpriteVertexBytes,
                                        Bm3PointSpriteSelectRunner,    nullptr,
                                        nullptr,                       nullptr};
    return KIND;
}

// Installs five kinds, quad and mesh included, each under its own node type.
void Bm3RegisterDrawnEmitterKinds()
{
    Bm3SetEmitterKind(BM3_NODE_QUAD, &Bm3QuadKind());
    Bm3SetEmitterKind(BM3_NODE_SPRITE, &Bm3SpriteKind());
    Bm3SetEmitterKind(BM3_NODE_POINT, &Bm3PointSpriteKind());
    Bm3SetEmitterKind(BM3_NODE_MESH, &Bm3ModelKind());
    Bm3SetEmitterKind(BM3_NODE_STRIP, &Bm3StripKind());
}
