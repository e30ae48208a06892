/*
 * Lets an emitter draw each particle as an instance of a model by supplying the functions of one
 * emitter kind. One ordered table drives the init, update and draw stage lists and the size of the
 * particle slot, so the stages and the slot bytes they use come from the same rows. Memory goes
 * through a single walk over the pieces of an instance: the estimate runs it to add up sizes, and
 * the render set-up runs it again to take and fill them, so the estimate has to come first. The
 * finished model block is kept as a pointer inside the emitter's kind data, where the draw side
 * picks it up. A node without a model passes through both steps with no block and no error.
 */
#include "effect/emitter/bm3_model_particle_kind.h"

#include <cstring>

#include "effect/emitter/bm3_model_particle_bindings.h"
#include "effect/emitter/bm3_model_particle_node.h"
#include "effect/emitter/bm3_model_particle_orient.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/runtime/bm3_model.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/stage/bm3_draw_loop_model.h"

namespace {

// The kind data holds the block's address in its u32 words. A pointer wider than those words would
// make the copy in StoreBlock run past them.
static_assert(sizeof(Bm3ModelBlock*) <= sizeof(u32) * BM3_KIND_WORDS);

constexpr auto Bm3ModelParticleKindFileOf = Bm3ContextFile;

// One place of a list's order.
enum Bm3ModelParticleKindPlace : u8 {
    BM3_MODEL_PARTICLE_KIND_PLACE_MODULE,       // a family row selected at uSelector (both layers when bLayers)
    BM3_MODEL_PARTICLE_KIND_PLACE_MOTION,       // the motion modules
    PLACE_ORIENT,       // the motion slot stage, or the orientation draw stage
    PLACE_UV_MATRIX,    // the UV matrix of both layers
    PLACE_ALPHA_INHERIT,
    PLACE_COLOR_INHERIT,
    // Sentinel: both walks over MODEL_ORDER stop here, so the table needs it as its last entry.
    BM3_MODEL_PARTICLE_KIND_PLACE_END,
};
// Places other than MODULE leave the family and selector unused and carry BM3_FAMILY_COUNT and 0
// there.
struct Bm3ModelParticleKindOrderEntry {
    Bm3ModelParticleKindPlace ePlace;
    Bm3ModuleFamily eFamily;
    // Byte offset of the mode word in the node record; for a layer row it is layer 0's word, and
    // layer 1's is found by adding BM3_MODEL_LAYER_STEP.
    u32 uSelector;
    u8 bLayers;
    u8 uPhases;     // bit ph: the place is in list ph
};

// Masks over the phase index, matching the shift in InList: 7 sets bits 0 to 2, 1 is init as phase
// 0 and 4 is draw as phase 2. Renumbering the phases would put stages in the wrong lists.
constexpr u8 ALL_LISTS = 7, INIT_LIST = 1, DRAW_LIST = 4;

#define MODEL_MOD(fam, sel) {BM3_MODEL_PARTICLE_KIND_PLACE_MODULE, fam, sel, 0, ALL_LISTS}
// The field is an offset inside the layer's words, made absolute here: flip mode 4 becomes 368 + 4
// = 372, and layer 1 then reads 372 + 44 = 416.
#define MODEL_LAYER(fam, field) {BM3_MODEL_PARTICLE_KIND_PLACE_MODULE, fam, BM3_MODEL_LAYER0 + (field), 1, ALL_LISTS}
#define MODEL_PLACE(p, lists) {p, BM3_FAMILY_COUNT, 0, 0, lists}

// The three lists in one: each list takes the places whose bit it has, in this order.
const Bm3ModelParticleKindOrderEntry MODEL_ORDER[] = {
    MODEL_MOD(BM3_FAMILY_INHERIT, BM3_MODEL_INHERIT_MODE),
    {BM3_MODEL_PARTICLE_KIND_PLACE_MODULE, BM3_FAMILY_SHAPE, BM3_MODEL_EMIT_SHAPE, 0, INIT_LIST},
    MODEL_MOD(BM3_FAMILY_SCALE, BM3_MODEL_SCALE_MODE),
    MODEL_MOD(BM3_FAMILY_ROT, BM3_MODEL_ROT_MODE),
    MODEL_MOD(BM3_FAMILY_POS, BM3_MODEL_POS_MODE),
    MODEL_PLACE(BM3_MODEL_PARTICLE_KIND_PLACE_MOTION, ALL_LISTS),
    MODEL_PLACE(PLACE_ORIENT, ALL_LISTS),
    MODEL_LAYER(BM3_FAMILY_UV_ANIM, BM3_MODEL_LAYER_PATTERN_MODE),
    MODEL_LAYER(BM3_FAMILY_UV_FLIP, BM3_MODEL_LAYER_FLIP_MODE),
    MODEL_LAYER(BM3_FAMILY_UV_TRANS, BM3_MODEL_LAYER_UV_TRANS_MODE),
    MODEL_LAYER(BM3_FAMILY_UV_ROT, BM3_MODEL_LAYER_UV_ROT_MODE),
    MODEL_LAYER(BM3_FAMILY_UV_SCALE, BM3_MODEL_LAYER_UV_SCALE_MODE),
    MODEL_PLACE(PLACE_UV_MATRIX, DRAW_LIST),
    MODEL_LAYER(BM3_FAMILY_LAYER_COLOR, BM3_MODEL_LAYER_COLOR_MODE),
    MODEL_LAYER(BM3_FAMILY_LAYER_ALPHA, BM3_MODEL_LAYER_ALPHA_MODE),
    MODEL_MOD(BM3_FAMILY_ALPHA, BM3_MODEL_ALPHA_MODE),
    MODEL_PLACE(PLACE_ALPHA_INHERIT, DRAW_LIST),
    MODEL_MOD(BM3_FAMILY_COLOR, BM3_MODEL_COLOR_MODE),
    MODEL_PLACE(PLACE_COLOR_INHERIT, DRAW_LIST),
    MODEL_PLACE(BM3_MODEL_PARTICLE_KIND_PLACE_END, 0),
};

// For the shape row (mask 1) phase 0 gives 1 and phase 2 gives 1 >> 2 = 0, so shapes run at init
// and not at draw.
constexpr bool InList(const Bm3ModelParticleKindOrderEntry& e, u32 ph)
{
    return ((e.uPhases >> ph) & 1u) != 0;
}

#undef MODEL_MOD
#undef MODEL_LAYER
#undef MODEL_PLACE

// Reads the mode word of layer l and looks up its row in the family's table. Callers treat a null
// row as a mode that adds nothing. Rows without layers must pass l = 0, since l = 1 would read an
// unrelated word 44 bytes further on.
const Bm3ModuleMode* Bm3ModelParticleKindSelected(const CBm3File* pFile, const Bm3FileNode* pNode, const Bm3ModelParticleKindOrderEntry& e, u32 l)
{
    return Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_MESH, e.eFamily, l),
                            pFile->GetField<u32>(pNode, e.uSelector + l * BM3_MODEL_LAYER_STEP));
}

// Chooses what fills the orientation place of a list. Draw asks for the variant's own stage; init
// and update need one just for variants that keep motion state. Null leaves the place empty.
Bm3StageFunc OrientStage(u32 ph, u32 uVariant)
{
    if (ph == BM3_PHASE_DRAW) {
        return Bm3ModelOrientDrawStage(uVariant);
    }
    // Bm3ModelSlotBytes reserves the motion slot under this same test. If the two differed, the
    // motion stages would work on slot bytes that were not reserved.
    if (!Bm3ModelOrientHasMotion(uVariant)) {
        return nullptr;
    }
    // Draw has already returned, so any phase other than init is update here.
    return ph == BM3_PHASE_INIT ? Bm3StageInitModelMotion : Bm3StageStepModelMotion;
}

// The kind's stage walk (Bm3CountKindStages, Bm3FillKindStages): Each calls
// f(stage) for each stage of list ph in order and fMotion() at the
// motion modules' place.
struct KindStages {
    // Counting and filling both run through this one walk, so a list is filled with as many stages
    // as were counted for it. The iterator's file is used without a check and must not be null.
    template <class F, class M>
    static void Each(u32 ph, const Bm3AffectorIterator* it, const Bm3FileNode* pNode, F f, M fMotion)
    {
        const CBm3File* pFile = it->pFile;
        // Drops null stages in one place, so f receives real functions and each case below can
        // pass on whatever its lookup returned.
        auto fAppend = [&](Bm3StageFunc s) {
            if (s != nullptr) {
                f(s);
            }
        };
        for (const Bm3ModelParticleKindOrderEntry* e = MODEL_ORDER; e->ePlace != BM3_MODEL_PARTICLE_KIND_PLACE_END; ++e) {
            if (!InList(*e, ph)) {
                continue;
            }
            switch (e->ePlace) {
            case BM3_MODEL_PARTICLE_KIND_PLACE_MODULE:
                // Both layers of a family are finished before the next row, so the two pattern
                // stages stand next to each other ahead of the flip stages.
                for (u32 l = 0; l < (e->bLayers != 0 ? 2u : 1u); ++l) {
                    const Bm3ModuleMode* pMode = Bm3ModelParticleKindSelected(pFile, pNode, *e, l);
                    fAppend(pMode != nullptr ? pMode->aStage[ph] : nullptr);
                }
                break;
            case BM3_MODEL_PARTICLE_KIND_PLACE_MOTION:
                // The motion modules are not rows of this table; the caller adds its own stages at
                // this point, which keeps them after position and before orientation.
                fMotion();
                break;
            case PLACE_ORIENT:
                fAppend(OrientStage(ph, Bm3ModelChooseOrientVariant(it, pNode)));
                break;
            case PLACE_UV_MATRIX:
                for (u32 l = 0; l < 2; ++l) {
                    fAppend(Bm3ModelUvMatrixStage(l, Bm3ModelUvMatrixMode(pFile, pNode, l)));
                }
                break;
            case PLACE_ALPHA_INHERIT:
                fAppend(Bm3ModelAlphaInheritStage(pFile, pNode));
                break;
            case PLACE_COLOR_INHERIT:
                fAppend(Bm3ModelColorInheritStage(pFile, pNode));
                break;
            default:
                break;
            }
        }
    }
};

constexpr auto Bm3ModelCountStages = &Bm3CountKindStages<KindStages>;
constexpr auto Bm3ModelBuildStages = &Bm3FillKindStages<KindStages>;

// Copies the pointer's bytes because the target is an array of u32 words; Bm3ModelBlockOf reads it
// back the same way.
void StoreBlock(Bm3EmitterKindData* pKindData, Bm3ModelBlock* pBlock)
{
    std::memcpy(pKindData->auWords, &pBlock, sizeof(pBlock));
}

// Exactly 2 render copies give two sets; any other value, 0 included, gives one, so there is at
// least one set to fill.
u32 BufferSets(const Bm3CreateContext* c)
{
    return c->uRenderCopies == 2 ? 2 : 1;
}

// Binds a node's texture name (a leading "@" names a render texture of
// the runtime and is not part of the name looked up).
void BindNodeTexture(Bm3TextureBinding* b, const Bm3CreateContext* c, const char* pszName, const Bm3ModelNodeView& n,
                     u32 uLayer)
{
    Bm3BindTextureName(b, c, pszName);
    // Set after the name is bound, so the node's address and filter words are the ones that remain
    // in the binding.
    b->uAddress = n.layerSamplerWord(uLayer, 0);
    b->uFilter = n.layerSamplerWord(uLayer, 1);
}

// The pieces of a model instance in carve order. The measure walks it with a
// measuring layout (sizes only), the set-up with a carving one (it stops at
// the first piece that does not fit), so both count the same pieces.
class ModelLayout {
public:
    // The counts are worked out once here, so both walks use the same rules. With deferred draws
    // every particle gets its own draw record; otherwise one record serves the whole instance.
    ModelLayout(Bm3Layout* pLayout, Bm3CreateContext* c, const Bm3FileNode* pNode, const void* pModel, u32 uParticles)
        : L(*pLayout), c(c), n(Bm3ModelParticleKindFileOf(c), pNode), pNode(pNode), pModel(pModel), P(uParticles),
          M(Bm3ModelGetMeshCount(pModel)), B(BufferSets(c)), R(c->bDeferredDraw != 0 ? uParticles : 1)
    {
    }

    // True when every piece was taken (carving: and filled).
    bool Walk(Bm3ModelBlock** ppBlock)
    {
        auto* pBlock = Take<Bm3ModelBlock>(BM3_AREA_NODE, sizeof(Bm3ModelBlock));
        // The sizes are multiplied as u64 so that large particle or mesh counts do not wrap at 32
        // bits before the layout sees them.
        auto* ppInstances = Take<Bm3ModelInstanceRecord*>(BM3_AREA_NODE, u64{sizeof(void*)} * B);
        auto* ppLists = Take<u32*>(BM3_AREA_NODE, u64{sizeof(u32*)} * B);
        if (Stop()) {
            return false;
        }
        for (u32 b = 0; b < B; ++b) {
            auto* pRecords = Take<Bm3ModelInstanceRecord>(BM3_AREA_NODE, u64{BM3_MODEL_INSTANCE_BYTES} * P);
            if (Stop()) {
                return false;
            }
            if (Carving()) {
                ppInstances[b] = pRecords;
            }
        }
        // One run of indices serves all sets, P entries each: with P = 100, set 0 starts at entry
        // 0 and set 1 at entry 100.
        auto* puIndices = Take<u32>(BM3_AREA_NODE, u64{4} * B * P);
        if (Stop()) {
            return false;
        }
        if (Carving()) {
            for (u32 b = 0; b < B; ++b) {
                ppLists[b] = puIndices + u64{P} * b;
            }
            FillBlock(pBlock, ppInstances, ppLists);
        }
        auto* ppStates = Take<Bm3ShaderProgram**>(BM3_AREA_NODE, u64{sizeof(void*)} * M);
        auto* ppVertices = Take<Bm3VertexBuffer**>(BM3_AREA_NODE, u64{sizeof(void*)} * M);
        auto* ppIndices = Take<Bm3IndexBuffer**>(BM3_AREA_NODE, u64{sizeof(void*)} * M);
        auto* pLayer0 = Take<Bm3TextureBinding>(BM3_AREA_NODE, u64{sizeof(Bm3TextureBinding)} * M);
        auto* pLayer1 = Take<Bm3TextureBinding>(BM3_AREA_NODE, u64{sizeof(Bm3TextureBinding)} * M);
        if (Stop()) {
            return false;
        }
        // These tables have to be in the block before the mesh loop, because Mesh writes its
        // entries through them.
        if (Carving()) {
            pBlock->meshStates = ppStates;
            pBlock->meshVertexBuffers = ppVertices;
            pBlock->meshIndexBuffers = ppIndices;
            pBlock->layer0Textures = pLayer0;
            pBlock->layer1Textures = pLayer1;
        }
        for (u32 j = 0; j < M; ++j) {
            if (!Mesh(j, pBlock)) {
                return false;
            }
        }
        auto* pRecords = Take<Bm3ModelDrawRecord>(BM3_AREA_RENDER, u64{sizeof(Bm3ModelDrawRecord)} * R);
        if (Stop()) {
            return false;
        }
        if (Carving()) {
            // The caller's pointer is written after the last piece has been taken, so a failed
            // walk leaves it as it was. Measuring skips this, which is why the estimate may pass
            // null.
            pBlock->drawRecords = pRecords;
            *ppBlock = pBlock;
        }
        return true;
    }

private:
    bool Carving() const { return L.IsCarving(); }
    bool Stop() const { return L.Failed(); }

    template <class T>
    T* Take(Bm3Area eArea, u64 uBytes)
    {
        // After a failure each further take returns null without asking the layout again, so
        // several pieces can be taken in a row and checked with one Stop().
        if (L.Failed()) {
            return nullptr;
        }
        return static_cast<T*>(L.Take(eArea, uBytes));
    }

    void FillBlock(Bm3ModelBlock* p, Bm3ModelInstanceRecord** ppInstances, u32** ppLists) const
    {
        // Each single word precedes the three-word group it goes with: entries 0 to 3 come from
        // 536 and 232 to 240, entries 4 to 7 from 540 and 248 to 256, and entry 8 from 544.
        static constexpr u32 PARAMS[9] = {536, 232, 236, 240, 540, 248, 252, 256, 544};
        for (u32 i = 0; i < 9; ++i) {
            const u32 uWord = n.U32(PARAMS[i]);
            // Copying the bits keeps words that are not floats intact; an assignment would convert
            // them, turning the integer 1 into 1.0f.
            std::memcpy(&p->nodeParams[i], &uWord, sizeof(uWord));
        }
        p->instanceBuffers = ppInstances;
        p->indexLists = ppLists;
        p->drawModel = pModel;
        p->meshCount = M;
        p->bufferSets = B;
        p->particleCapacity = P;
        p->drawRecordCount = R;
        // With the alpha test off the node's compare word is ignored and 7 takes its place.
        // Bm3ModelInitRender applies the same rule to the draw description, so the two agree.
        const u8 uAlphaTest = n.alphaTest();
        p->material = Bm3MeshMaterial{n.blendMode(),
                                      static_cast<u32>(n.depthCompare()),
                                      uAlphaTest != 0 ? static_cast<u32>(n.alphaCompare()) : 7u,
                                      n.alphaRef(),
                                      n.faceCulling(),
                                      n.depthWrite(),
                                      uAlphaTest};
        Bm3DepthRecord& d = p->renderState;
        d.fDepthFade = n.F32(BM3_MODEL_RENDER_F508);
        for (u32 k = 0; k < 3; ++k) {
            d.afA[k] = n.Vec(BM3_MODEL_RENDER_VEC, k);
            d.afB[k] = n.Vec(BM3_MODEL_RENDER_VEC_B, k);
        }
        // The fourth components are set apart from the loop because Vec accepts components 0 to 2
        // and would return component 0 for index 3.
        d.afA[3] = n.F32(BM3_MODEL_RENDER_F512);
        d.fSign = n.F32(BM3_MODEL_RENDER_F532);
        d.afB[3] = 0.0f;
        d.bUseDepthTexture = n.renderByte();
    }

    // Links a request (its list entry and its record) at the end of the
    // instance's resource list; the record, or null when measuring.
    template <class T>
    T* Request(s32 iKind, u32 uKey)
    {
        // Both pieces are taken in either mode so that the measure counts them. The list is
        // touched further down, when carving has produced both.
        auto* pEntry = Take<Bm3ReferenceEntry>(BM3_AREA_RENDER, sizeof(Bm3ReferenceEntry));
        auto* pRecord = Take<T>(BM3_AREA_RENDER, sizeof(T));
        if (!Carving() || pEntry == nullptr || pRecord == nullptr) {
            return nullptr;
        }
        pEntry->iKind = iKind;
        pEntry->pRecord = pRecord;
        pEntry->uKey = uKey;
        // Needs the binding and its work data, which Bm3ModelInitRender checks before it starts
        // the walk.
        Bm3ListAppend(&c->pBinding->pWork->resourceList, &pEntry->link);
        return pRecord;
    }

    // A texture request for a mesh's own texture, bound with the layer's sampler words.
    bool RequestTexture(Bm3TextureBinding* b, const char* pszName, u32 uLayer)
    {
        // Takes its pieces in both modes and fills them when carving; b may be null while
        // measuring. False means that a piece did not fit.
        auto* pRecord = Request<Bm3NameRecord>(BM3_RES_TEXTURE, Bm3NameKey(pszName));
        if (Stop()) {
            return false;
        }
        if (Carving()) {
            pRecord->pszName = pszName;
            pRecord->uRequest = 1;
            b->pszName = pszName;
            b->pRecord = pRecord;
            b->bRequested = 1;
            b->uAddress = n.layerSamplerWord(uLayer, 0);
            b->uFilter = n.layerSamplerWord(uLayer, 1);
        }
        return true;
    }

    // Takes the requests of mesh j and points the block's tables at them. False means a piece
    // could not be taken; a mesh without textures still succeeds.
    bool Mesh(u32 j, Bm3ModelBlock* pBlock)
    {
        // These three carry key 0; texture requests are the ones keyed by name.
        auto* pDesc = Request<Bm3MaterialDesc>(BM3_RES_PROGRAM, 0);
        auto* pVertices = Request<Bm3VertexBufferRecord>(BM3_RES_VERTEX_BUFFER, 0);
        auto* pIndices = Request<Bm3IndexBufferRecord>(BM3_RES_INDEX_BUFFER, 0);
        if (Stop()) {
            return false;
        }
        // While measuring there is no block to follow, so the bindings stay null and every use of
        // them below is guarded by Carving().
        Bm3TextureBinding* b0 = Carving() ? &pBlock->layer0Textures[j] : nullptr;
        Bm3TextureBinding* b1 = Carving() ? &pBlock->layer1Textures[j] : nullptr;
        // Vertex data is sized in bytes, count times stride (100 vertices of 32 bytes give 3200),
        // while index data passes its count and index size separately.
        if (Carving()) {
            *pDesc = Bm3MaterialDesc{4, n.File(), pNode, pModel, j, 0, nullptr};
            *pVertices = Bm3VertexBufferRecord{Bm3ModelGetVertexCount(pModel, j) * Bm3ModelGetVertexStride(pModel, j),
                                               Bm3ModelGetVertices(pModel, j), nullptr};
            *pIndices = Bm3IndexBufferRecord{Bm3ModelGetIndexCount(pModel, j), Bm3ModelGetIndexSize(pModel, j),
                                             Bm3ModelGetIndices(pModel, j), nullptr};
            // The tables keep the address of the pointer inside each record, not its value, which
            // is still null at this point. A reader follows it after the request has been served.
            pBlock->meshStates[j] = &pDesc->pProgram;
            pBlock->meshVertexBuffers[j] = &pVertices->pBuffer;
            pBlock->meshIndexBuffers[j] = &pIndices->pBuffer;
            *b0 = Bm3TextureBinding{};
            *b1 = Bm3TextureBinding{};
        }
        // A mesh without a first texture takes none, whatever the node names.
        const char* pszFirst = Bm3ModelGetTextureName(pModel, j, 0);
        // Returning here skips layer 1 too, and both bindings keep the empty state set above.
        if (pszFirst == nullptr) {
            return true;
        }
        // A name on the node overrides the mesh's own and takes no piece from this layout, so the
        // measuring walk has nothing to count for it.
        if (const char* pszNode = n.layerTextureName(0)) {
            if (Carving()) {
                BindNodeTexture(b0, c, pszNode, n, 0);
            }
        } else if (!RequestTexture(b0, pszFirst, 0)) {
            return false;
        }
        // Layer 1 follows the same precedence, but with neither name its binding stays empty and
        // the mesh is still accepted.
        if (const char* pszNode = n.layerTextureName(1)) {
            if (Carving()) {
                BindNodeTexture(b1, c, pszNode, n, 1);
            }
        } else if (const char* pszSecond = Bm3ModelGetTextureName(pModel, j, 1)) {
            return RequestTexture(b1, pszSecond, 1);
        }
        return true;
    }

    Bm3Layout& L;
    Bm3CreateContext* c;
    Bm3ModelNodeView n;
    const Bm3FileNode* pNode;
    const void* pModel;
    // P is particles, M meshes, B buffer sets and R draw records. With P = 50, M = 3 and B = 2 the
    // walk takes 100 instance records (16400 bytes), 100 indices and 3 x 3 = 9 requests before
    // textures.
    u32 P;
    u32 M;
    u32 B;
    u32 R;
};

// Fills the kind's vertex writer place. Geometry comes from the model's own buffers, so there is
// no write position to return.
u8* WriteNothing(Bm3StageDrawContext*, u8*, u32)
{
    return nullptr;
}

}  // namespace

// Bm3ModelInitRender leaves the words untouched for a node without a model, so the null result in
// that case relies on the kind data having been zeroed beforehand.
Bm3ModelBlock* Bm3ModelBlockOf(const Bm3EmitterKindData* pKindData)
{
    Bm3ModelBlock* p = nullptr;
    if (pKindData != nullptr) {
        std::memcpy(&p, pKindData->auWords, sizeof(p));
    }
    return p;
}

// The estimate and the set-up both decide through this lookup whether a node has something to
// draw, so they treat the same node alike as long as the registered models do not change in
// between.
const void* Bm3ModelFind(const Bm3CreateContext* c, const Bm3FileNode* pNode)
{
    const CBm3File* pFile = Bm3ModelParticleKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr) {
        return nullptr;
    }
    const char* pszName = Bm3ModelNodeView(pFile, pNode).modelName();
    return pszName != nullptr ? Bm3FindModel(c->pGatherNode, pszName) : nullptr;
}

// Returns the node-area bytes and adds the render-area bytes to the context instead. A node
// without a model returns 0 before any counter changes.
u64 Bm3ModelEstimate(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uSlotCount, u32 uParticles)
{
    (void)uSlotCount;
    const void* pModel = Bm3ModelFind(c, pNode);
    if (pModel == nullptr) {
        return 0;
    }
    ++c->uMeasuredEmitters;
    // The same choice as R in ModelLayout: 50 particles count as 50 draws when deferred and as 1
    // otherwise.
    Bm3MeasureAdd(c, &c->uDrawCountB, c->bDeferredDraw != 0 ? uParticles : 1);
    Bm3Layout L = Bm3Layout::Measuring();
    ModelLayout(&L, c, pNode, pModel, uParticles).Walk(nullptr);
    if (L.Failed()) {
        // A piece of nothing (no meshes, no particles): the set-up will fail
        // and with it the build.
        c->bFailed = 1;
        return 0;
    }
    Bm3MeasureAdd(c, &c->uRenderExtra, L.Bytes(BM3_AREA_RENDER));
    // The sort arrays are not part of the walk; Bm3ModelAllocSortArrays carves them, so their size
    // is added here under the same node flag.
    const bool bSort = Bm3ModelParticleKindFileOf(c)->GetField<u8>(pNode, BM3_MODEL_DEPTH_SORT) != 0;
    return L.Bytes(BM3_AREA_NODE) + (bSort ? Bm3SortArrayBytes(uParticles) : 0);
}

// False reports a failed set-up. True can also mean that the node has no model and stays without a
// block.
bool Bm3ModelInitRender(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* pKindData,
                        u32 uParticles)
{
    if (pKindData == nullptr) {
        return false;
    }
    const void* pModel = Bm3ModelFind(c, pNode);
    // Tested before the binding, so a node with nothing to draw succeeds even when there is no
    // binding.
    if (pModel == nullptr) {
        return true;    // nothing to draw: no model block
    }
    if (c->pBinding == nullptr || c->pBinding->pWork == nullptr) {
        return false;
    }
    const Bm3ModelNodeView n(Bm3ModelParticleKindFileOf(c), pNode);
    Bm3DrawDesc& d = pKindData->render;
    d = Bm3DrawDesc{};
    d.blendMode = n.blendMode();
    // The signed compare is stored as its u32 bit pattern, so -1 for no depth test becomes
    // 4294967295.
    d.drawWord1 = static_cast<u32>(n.depthCompare());
    d.drawWord2 = n.alphaTest() != 0 ? static_cast<u32>(n.alphaCompare()) : 7;
    d.drawFloat0 = n.alphaRef();
    d.drawByte0 = n.faceCulling();
    d.drawByte1 = n.depthWrite();
    d.drawByte2 = n.alphaTest();
    d.drawFloat1 = n.F32(BM3_MODEL_RENDER_F508);
    for (u32 k = 0; k < 3; ++k) {
        d.drawVector0[k] = n.Vec(BM3_MODEL_RENDER_VEC, k);
        d.drawVector1[k] = n.Vec(BM3_MODEL_RENDER_VEC_B, k);
    }
    d.drawFloat2 = n.F32(BM3_MODEL_RENDER_F512);
    d.drawFloat3 = n.F32(BM3_MODEL_RENDER_F532);
    d.drawVector1[3] = 0.0f;
    d.drawByte3 = n.renderByte();
    d.sixVertexForm = 1;        // the primitive word: triangle lists
    d.vertexStride = 0;
    d.verticesPerParticle = 0;
    d.drawResource = nullptr;   // every mesh has its own program request
    Bm3Layout L = Bm3Layout::Carving(c);
    Bm3ModelBlock* pBlock = nullptr;
    // A failed walk returns before the pointer is stored, so the kind data does not end up
    // pointing at a half-filled block.
    if (!ModelLayout(&L, c, pNode, pModel, uParticles).Walk(&pBlock)) {
        return false;
    }
    StoreBlock(pKindData, pBlock);
    return true;
}

u32 Bm3ModelVertexBytes(const Bm3FileNode*, const Bm3EmitterKindData*, u32, u32)
{
    return 0;
}

// Adds up the bytes one particle needs in its slot: the motion modules, the orientation motion if
// the variant has it, and every selected mode.
u32 Bm3ModelSlotBytes(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    if (it == nullptr || it->pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    u32 uBytes = Bm3MotionModuleSlotBytes(it->pFile, pNode);
    if (Bm3ModelOrientHasMotion(Bm3ModelChooseOrientVariant(it, pNode))) {
        uBytes += BM3_MODEL_MOTION_SLOT_BYTES;
    }
    for (const Bm3ModelParticleKindOrderEntry* e = MODEL_ORDER; e->ePlace != BM3_MODEL_PARTICLE_KIND_PLACE_END; ++e) {
        // Every module row is in the init list, so walking that list alone finds each mode once.
        // Walking all three lists would count most modes three times.
        if (e->ePlace != BM3_MODEL_PARTICLE_KIND_PLACE_MODULE || !InList(*e, BM3_PHASE_INIT)) {
            continue;
        }
        // Each layer selects its own mode, so the two layers can add different sizes.
        for (u32 l = 0; l < (e->bLayers != 0 ? 2u : 1u); ++l) {
            const Bm3ModuleMode* pMode = Bm3ModelParticleKindSelected(it->pFile, pNode, *e, l);
            uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
        }
    }
    return uBytes;
}

Bm3VertexWriter Bm3ModelGetVertexWriter(Bm3CreateContext*, const Bm3FileNode*, Bm3EmitterKindData*)
{
    return WriteNothing;
}

// Passes the same flag offset that Bm3ModelEstimate tests, so the arrays are carved for the nodes
// whose size included them.
bool Bm3ModelAllocSortArrays(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s)
{
    return Bm3CarveSortArraysIfSorted(c, pNode, s, BM3_MODEL_DEPTH_SORT);
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Its entries are matched by position, so their order must follow the fields of
// Bm3EmitterKind; the last three places have no function for this kind.
const Bm3EmitterKind& Bm3ModelKind()
{
    static const Bm3EmitterKind KIND = {Bm3ModelEstimate,        Bm3ModelSlotBytes,   Bm3ModelCountStages,
                                        Bm3ModelBuildStages,     Bm3ModelInitRender,  Bm3ModelAllocSortArrays,
                                        Bm3ModelGetVertexWriter, Bm3ModelVertexBytes, Bm3SelectModelDrawLoop,
                                        nullptr,                 nullptr,             nullptr};
    return KIND;
}
