/*
 * Runs the type-5 node on the instance side, turning updates and draws into work for a GPU emitter
 * that is made elsewhere. Create files a request in the binding's resource list and keeps the
 * address of its emitter slot; Update follows the parent and gathers elapsed time; Draw copies
 * that into pending fields and files a draw record. When the renderer runs the record's command,
 * RunCommand finds the state again and starts the emitter's passes. Measure has to reserve the
 * space that Create carves.
 */
#include "bm3_gpu_node.h"

#include <cstring>

#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_gpu_emitter.h"
#include "effect/runtime/bm3_list.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_stage.h"

namespace {

constexpr f32 BM3_GPU_NODE_IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr f32 BM3_GPU_NODE_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};

Bm3GpuEmitterState* StateOf(void* p)
{
    return static_cast<Bm3GpuEmitterState*>(p);
}

// The file comes from the gathering node of the context; callers must cope with null.
const CBm3File* Bm3GpuNodeFileOf(const Bm3CreateContext* c)
{
    return c != nullptr && c->pGatherNode != nullptr ? c->pGatherNode->pFile : nullptr;
}

// The longest time a particle can need from start to end when the ranges are not negative: delay
// 100 + 50, life 1000 + 200 and spread 300 give 1650.
f32 TimeLeftAtStart(const CBm3File* f, const Bm3FileNode* n)
{
    if (f == nullptr) {
        return 0.0f;
    }
    // Summed in 64 bits: five 32-bit fields cannot overflow it.
    const s64 iSum = s64{f->GetField<s32>(n, BM3_GPU_DELAY_BASE)} + f->GetField<s32>(n, BM3_GPU_DELAY_RANGE) +
                     f->GetField<s32>(n, BM3_GPU_LIFE_BASE) + f->GetField<s32>(n, BM3_GPU_LIFE_RANGE) +
                     f->GetField<s32>(n, BM3_GPU_SPREAD);
    return static_cast<f32>(iSum);
}

// Shared by Create and Reset. It leaves the restart flag and the time left alone, so Reset sets
// those itself. With the parent cleared, Update keeps the identity matrix and zero size scale
// until one is attached.
void Neutral(Bm3GpuEmitterState* s)
{
    std::memcpy(s->afWorld, BM3_GPU_NODE_IDENTITY, sizeof(s->afWorld));
    std::memcpy(s->afColor, BM3_GPU_NODE_WHITE, sizeof(s->afColor));
    s->fSizeScale = 0.0f;
    s->pParent = nullptr;
    s->fAccumulated = 0.0f;
    s->bStep = 0;
    s->bFinished = 0;
}

// The renderer's forwarder: a state without a GPU emitter draws nothing.
u32 RunCommand(Bm3GpuCommand* pCommand, const f32* pView, const f32* pProjection)
{
    // Steps back from the embedded command to the state that holds it, so this may only run on a
    // command that is a member of a Bm3GpuEmitterState.
    auto* s = reinterpret_cast<Bm3GpuEmitterState*>(reinterpret_cast<u8*>(pCommand) -
                                                    offsetof(Bm3GpuEmitterState, command));
    if (s->pGpuEmitter == nullptr) {
        return 0;
    }
    Bm3GpuEmitterRun(s->pGpuEmitter, s, pView, pProjection);
    return Bm3GpuEmitterCount(s);
}

// World matrix rows from the parent's rotation quaternion, first scale component and position.
void WorldFrom(const f32 q[4], f32 s, const f32 p[3], f32 m[16])
{
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    const f32 t = 2.0f * s;
    const f32 rows[16] = {s - t * (y * y + z * z), t * (x * y - w * z),     t * (x * z + w * y),     0.0f,
                          t * (x * y + w * z),     s - t * (x * x + z * z), t * (y * z - w * x),     0.0f,
                          t * (x * z - w * y),     t * (y * z + w * x),     s - t * (x * x + y * y), 0.0f,
                          p[0],                    p[1],                    p[2],                    1.0f};
    std::memcpy(m, rows, sizeof(rows));
}

void SlotSpawn(void*, const Bm3FileNode*, Bm3UpdateContext*) {}
void SlotDeferred(void*, const Bm3FileNode*, Bm3DrawContext*) {}
void SlotUpdate(void* p, const Bm3FileNode*, Bm3UpdateContext* c)
{
    Bm3GpuNodeUpdate(StateOf(p), c);
}
void SlotDraw(void* p, const Bm3FileNode*, Bm3DrawContext* c)
{
    Bm3GpuNodeDraw(StateOf(p), c);
}
void SlotReset(void* p, const Bm3FileNode*, const u32*)
{
    Bm3GpuNodeReset(StateOf(p));
}
bool SlotFinished(void* p, const Bm3FileNode*, const u32*)
{
    return Bm3GpuNodeIsFinished(StateOf(p));
}
void NoState(void*) {}
u32 CountNone(void*)
{
    return 0;
}

// Both entries of the pair in GPU_OPS use these same slots; the placement stored by Create is what
// tells Update which kind of parent it has.
constexpr Bm3NodeOps SLOTS = {SlotSpawn, SlotUpdate, SlotDraw, SlotDeferred, SlotReset, SlotFinished};

const Bm3NodeTypeOps GPU_OPS = {{SLOTS, SLOTS},          sizeof(Bm3GpuEmitterState), false, Bm3GpuNodeMeasure,
                                Bm3GpuNodeCreate,        Bm3GpuNodeAttach,           NoState, NoState,
                                Bm3GpuNodeGetDuration,   CountNone,                  CountNone};

// Must stay equal to the two carves in Create. Each size is passed through Bm3CarveSize
// separately, as they are carved one by one.
u64 RequestBytes()
{
    return Bm3CarveSize(sizeof(Bm3ReferenceEntry)) + Bm3CarveSize(sizeof(Bm3GpuRequest));
}

}  // namespace

const Bm3NodeTypeOps* Bm3GpuNodeOps()
{
    return &GPU_OPS;
}

// Needs no file access, because the request has the same size for any record.
s64 Bm3GpuNodeMeasure(const Bm3FileNode*, Bm3CreateContext* c)
{
    if (c != nullptr) {
        Bm3MeasureAdd(c, &c->uRenderExtra, RequestBytes());
        ++c->uDrawCountC;
    }
    return 0;
}

// Returns true even when no request could be filed: the node then still updates and ages, but its
// null ppRequestOutput makes Draw return early.
bool Bm3GpuNodeCreate(void* pState, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    Bm3GpuEmitterState* s = StateOf(pState);
    const CBm3File* f = Bm3GpuNodeFileOf(c);
    std::memset(s, 0, sizeof(*s));
    s->pNode = pNode;
    s->pFile = f;
    s->ePlace = ePlace;
    Neutral(s);
    s->command.pfnRun = RunCommand;
    // The request: its link first, then its payload; a link that fits without its payload files nothing.
    if (c != nullptr && c->pBinding != nullptr && c->pBinding->pWork != nullptr &&
        c->auBytesLeft[BM3_AREA_RENDER] >= Bm3CarveSize(sizeof(Bm3ReferenceEntry))) {
        auto* pLink = static_cast<Bm3ReferenceEntry*>(Bm3Carve(c, BM3_AREA_RENDER, sizeof(Bm3ReferenceEntry)));
        auto* q = pLink != nullptr && c->auBytesLeft[BM3_AREA_RENDER] >= Bm3CarveSize(sizeof(Bm3GpuRequest))
                      ? static_cast<Bm3GpuRequest*>(Bm3Carve(c, BM3_AREA_RENDER, sizeof(Bm3GpuRequest)))
                      : nullptr;
        if (q != nullptr && f != nullptr) {
            q->pNode = pNode;
            q->pFile = f;
            // The model is looked up only when the shape field is 4; other shapes leave it null.
            q->pInitialModel = f->GetField<u32>(pNode, BM3_GPU_SHAPE) == 4
                                   ? Bm3FindModel(c->pGatherNode, f->GetNodeName(pNode, BM3_GPU_NAME_SHAPE_MODEL))
                                   : nullptr;
            q->pPositionModel = f->GetField<u32>(pNode, BM3_GPU_POS_SHAPE) == 4
                                    ? Bm3FindModel(c->pGatherNode, f->GetNodeName(pNode, BM3_GPU_NAME_POS_MODEL))
                                    : nullptr;
            q->pEmitter = nullptr;
            pLink->iKind = BM3_RES_GPU;
            pLink->pRecord = q;
            Bm3ListAppend(&c->pBinding->pWork->resourceList, &pLink->link);
            // The slot's address is kept, not its content, because the emitter is still null here
            // and is filled in later. The request must therefore outlive this state's draws.
            s->ppRequestOutput = &q->pEmitter;
        }
    }
    s->fTimeLeft = TimeLeftAtStart(f, pNode);
    if (f != nullptr) {
        const u8 bAlphaTest = f->GetField<u8>(pNode, BM3_GPU_ALPHA_TEST);
        s->states.uBlendMode = f->GetField<u32>(pNode, BM3_GPU_BLEND);
        s->states.uDepthCompare = f->GetField<u32>(pNode, BM3_GPU_DEPTH_COMPARE);
        // With the alpha test off, the record's compare value is ignored and 7 is stored.
        s->states.uAlphaCompare = bAlphaTest != 0 ? f->GetField<u32>(pNode, BM3_GPU_ALPHA_COMPARE) : 7;
        s->states.fAlphaRef = f->GetField<f32>(pNode, BM3_GPU_ALPHA_REF);
        s->states.bZero = 0;
        s->states.bDepthWrite = f->GetField<u8>(pNode, BM3_GPU_DEPTH_WRITE);
        s->states.bAlphaTest = bAlphaTest;
        const char* pszName = f->GetNodeName(pNode, BM3_GPU_NAME_TEXTURE);
        if (pszName != nullptr && pszName[0] != '\0') {
            // A leading '@' is stripped and kept as a flag: "@smoke" sets bPrefix and looks up
            // "smoke". The name is held by pointer, so the string must outlive the state.
            if (pszName[0] == '@') {
                s->texture.bPrefix = 1;
                ++pszName;
            }
            s->texture.pszName = pszName;
            s->texture.pRecord = Bm3FindTextureRecord(c, pszName);
            s->texture.uCount = 1;
            s->texture.uFilter = f->GetField<u32>(pNode, BM3_GPU_FILTER);
        }
    }
    s->pRendererNode = pNode;
    s->pTexture = &s->texture;
    s->pStates = &s->states;
    return true;
}

// The pointer carries no type: it must be a Bm3OwnerRecord for a generator placement and a Bm3Root
// otherwise, as Update casts it by ePlace.
void Bm3GpuNodeAttach(void* pState, const void* pParent)
{
    StateOf(pState)->pParent = pParent;
}

// Counts life only, without delay or spread: base 1000 and range 200 give 1200. Without a file the
// result is 0.
u32 Bm3GpuNodeGetDuration(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    const CBm3File* f = Bm3GpuNodeFileOf(c);
    if (f == nullptr) {
        return 0;
    }
    const s64 iSum = s64{f->GetField<s32>(pNode, BM3_GPU_LIFE_BASE)} + f->GetField<s32>(pNode, BM3_GPU_LIFE_RANGE);
    return static_cast<u32>(iSum);
}

void Bm3GpuNodeUpdate(Bm3GpuEmitterState* s, Bm3UpdateContext* c)
{
    if (s->bFinished != 0) {
        return;
    }
    // Without a parent the last matrix, size scale and colour stay in use.
    if (s->pParent != nullptr) {
        if (s->ePlace == BM3_PLACE_GENERATOR) {
            const auto* o = static_cast<const Bm3OwnerRecord*>(s->pParent);
            WorldFrom(o->transform.afRotation, o->transform.afScale[0], o->transform.afPosition, s->afWorld);
            s->fSizeScale = o->transform.afScale[0];
            std::memcpy(s->afColor, o->afColor, sizeof(s->afColor));
        } else {
            const auto* r = static_cast<const Bm3Root*>(s->pParent);
            WorldFrom(r->afRotation, r->afScale[0], r->afPosition, s->afWorld);
            s->fSizeScale = r->afScale[0];
            // A root parent supplies no colour here, so white is used; an owner record passes on
            // its own.
            std::memcpy(s->afColor, BM3_GPU_NODE_WHITE, sizeof(s->afColor));
        }
    }
    const f32 fDt = c != nullptr ? c->fDt : 0.0f;
    s->bStep = 1;
    // Time adds up until the next draw, so two updates of 16 before one draw make a single step of
    // 32.
    s->fAccumulated += fDt;
    const bool bRespawn = s->pFile != nullptr && s->pFile->GetField<u8>(s->pNode, BM3_GPU_RESPAWN) != 0;
    // Tested before the subtraction, so the flag comes one update late: with 10 left and steps of
    // 16, the first update leaves -6 and the second sets it. A respawning node never sets it.
    s->bFinished = !bRespawn && s->fTimeLeft < 0.0f ? 1 : 0;
    s->fTimeLeft -= fDt;
}

void Bm3GpuNodeDraw(Bm3GpuEmitterState* s, Bm3DrawContext* c)
{
    if (s->ppRequestOutput == nullptr || s->bFinished != 0 || s->pFile == nullptr ||
        s->pFile->GetField<u8>(s->pNode, BM3_GPU_VISIBLE) == 0) {
        return;
    }
    // Read afresh at each draw, since the emitter may have been made after Create. If it is still
    // null, RunCommand draws nothing.
    s->pGpuEmitter = *s->ppRequestOutput;
    // The pending copies are what the emitter's passes get through the state, which frees the live
    // fields to be cleared below.
    s->fStepTime = s->fAccumulated;
    s->bStepPending = s->bStep;
    s->bRestartPending = s->bRestart;
    if (Bm3DrawRecord* r = Bm3DrawContextNextRecord(c)) {
        *r = Bm3DrawRecord{};
        r->uKind = BM3_DRAW_GPU;
        // The record points into this state, so the state must stay in place until the renderer
        // has run the command.
        r->pObject = &s->command;
        r->fDepth = s->pFile->GetField<f32>(s->pNode, BM3_GPU_PRIORITY);
        r->uVertexOffset = 0;
        r->uVertexCount = 1;
    }
    // Clearing these makes a second draw without an update in between carry no step, no time and
    // no restart.
    s->fAccumulated = 0.0f;
    s->bStep = 0;
    s->bRestart = 0;
}

// The emitter and its request are kept; only the restart flag tells the next draw to begin again
// from the initial states.
void Bm3GpuNodeReset(Bm3GpuEmitterState* s)
{
    Neutral(s);
    s->bRestart = 1;
    s->fTimeLeft = TimeLeftAtStart(s->pFile, s->pNode);
}

// Looks at the time left directly, so it can report the end one update before bFinished is set.
// Exactly 0 does not yet count as finished.
bool Bm3GpuNodeIsFinished(const Bm3GpuEmitterState* s)
{
    if (s->pFile != nullptr && s->pFile->GetField<u8>(s->pNode, BM3_GPU_RESPAWN) != 0) {
        return false;
    }
    return s->fTimeLeft < 0.0f;
}
