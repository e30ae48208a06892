// The root of an instance's node tree: the instance's transform, clock and
// stop request, its top-level nodes and the buffers the nodes write their
// draw records into each frame.
//
// Building. The tree lives in the instance's one block, sized by a measure
// pass (Bm3RootMeasure) and carved by a creation pass (Bm3RootCreate) that
// visit the same records in the same order and meet in the create context.
// The block has a node area (first) and a render area; every carve takes
// the next bytes of one area, rounded to BM3_CARVE_ALIGN, and fails when the
// size is 0 or more than is left. Every size is summed in 64 bits and a
// total past the block limit fails the build; so does a tree that needs more
// than the 1023 node indexes of the size table (entry 0 is the root's).
//
// Time counts in ticks (10000 to the update unit); a step of dt adds
// trunc(dt x 10000), saturating at the ends of the tick range so an endless
// effect never overflows its clock. The duration is the file's duration
// word x 10000 ticks, 0 meaning no limit. An instance whose tree is empty is
// done from the start; one past its duration is done until restarted.
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_node.h"

class CBm3File;
struct Bm3EffectBinding;
struct Bm3GatherNode;
struct Bm3DrawRecord;
struct Bm3DeferredRecord;
struct Bm3GeneratorEval;

constexpr u32 BM3_SIZE_TABLE_ENTRIES = 1024;
constexpr u32 BM3_CARVE_ALIGN = 16;
constexpr u64 BM3_MAX_BLOCK_BYTES = 0xFFFFFFF0u;

struct Bm3Root {
    f32 afScale[3];
    f32 afRotation[4];          // quaternion x, y, z, w
    f32 afPosition[3];
    f32 afBasis[9];             // rotation times scale, row by row: the parent frame of top-level nodes
    Bm3DrawRecord* pDrawRecords;
    Bm3DeferredRecord* pDeferredRecords;  // the 20-byte form only
    const CBm3File* pFile;
    u32* puOrder;
    s32 iDuration;              // ticks; 0 = no limit
    s32 iTime;                  // ticks since the last restart
    f32 fCapacityScale;
    f32 fUniformScale;
    u8 bStopRequested;
    Bm3NodeList* pNodes;        // null while the tree is empty
    u32 uRecordCapacity;        // draw records each buffer holds
};

enum Bm3Area : u32 {
    BM3_AREA_NODE = 0,
    BM3_AREA_RENDER = 1,
};

struct Bm3CreateContext {
    f32 fCapacityScale;
    Bm3EffectBinding* pBinding;
    Bm3GatherNode* pGatherNode;
    u32 uSlotCount;
    u32 uTimeLimit;
    u32 uRenderCopies;
    u8 bDeferredDraw;
    u8 bStepModeA;
    u8 bStepModeB;
    u8 bFailed;                 // a size overflowed or the size table ran out
    u8* apCursor[2];            // by Bm3Area
    u64 auBytesLeft[2];
    u32 auSizeTable[BM3_SIZE_TABLE_ENTRIES];
    u32 uNodeIndex;
    u64 uRenderExtra;
    u64 uDrawCountA;            // emitter kinds 2, 3, 4, 7
    u64 uDrawCountB;            // emitter kind 6
    u64 uDrawCountC;            // the GPU particle emitter
    u64 uVertexBytes;
    u32 uMeasuredEmitters;      // emitter nodes the kinds' measure services accepted
    u64 uStripPoints;           // strip points of the strip emitters measured
    u32 uStripEmitters;
    const Bm3GeneratorEval* pParentEval;  // the generator whose child list is being built, or null
    // Size-table indices each node's subtree took in the measure pass, by
    // the node's own index: a create that skips a subtree skips exactly these.
    u32 auSpanTable[BM3_SIZE_TABLE_ENTRIES];
    u32 uGeneratorSlots;        // slots and particles the generator nodes measured
    u64 uGeneratorParticles;
};

struct Bm3UpdateContext {
    Bm3EffectBinding* pBinding;
    f32 fOne;
    f32 fDt;
    f32 fUniformScale;
    f32 afView[16];
    f32 afInverseView[16];
    f32 afHostVector[3];
    u8 bStopRequested;
    u8 bPaused;
    f32 afResult[6];
    u32 uLiveTotal;
};

struct Bm3DrawContext {
    Bm3EffectBinding* pBinding;
    Bm3GatherNode* pGatherNode;
    Bm3DrawRecord* pDrawCursor;
    Bm3DeferredRecord* pDeferredCursor;
    const f32* pView;
    f32 afScale[3];
    u32 uPassIndex;
    u32 uValue;
    Bm3DrawRecord* pDrawEnd;            // the buffers' ends: nodes never write past them
    Bm3DeferredRecord* pDeferredEnd;
    u8* pVertexMemory;                  // the locked dynamic vertex buffer, or null
    u32 uVertexBytes;
    u32 uVertexFill;                    // bytes of it the draw loops have written
    f32 afView[16];
    f32 afInverseView[16];
    f32 afProjection[16];
};

// Ticks of a step: trunc(dt x 10000) in single precision, saturated to the tick range.
s32 Bm3StepTicks(f32 fStep);

// ---- The build protocol ----

// A fresh context for a binding: capacity scale 1, the binding's root gather node, every count 0.
void Bm3InitCreateContext(Bm3CreateContext* pContext, Bm3EffectBinding* pBinding, u32 uRenderCopies);
// Bytes a carve of uBytes takes.
u64 Bm3CarveSize(u64 uBytes);
// Adds to a measured total; past the block limit the context fails.
void Bm3MeasureAdd(Bm3CreateContext* pContext, u64* puTotal, u64 uBytes);
// Points the two areas at a block: uNodeBytes of node area, then uRenderBytes.
void Bm3SetCreateAreas(Bm3CreateContext* pContext, u8* pBlock, u64 uNodeBytes, u64 uRenderBytes);
// The next Bm3CarveSize(uBytes) bytes of an area, cleared; null when 0 or short.
void* Bm3Carve(Bm3CreateContext* pContext, Bm3Area eArea, u64 uBytes);
// The next size-table index; false (and the context failed) once the table is full.
bool Bm3TakeNodeIndex(Bm3CreateContext* pContext, u32* puIndex);

// One walk for both build passes, so they cannot drift apart: while
// measuring, Take counts each piece's carve size in its area and answers
// null (nothing is written); while carving, Take carves the piece (null,
// and the layout failed, when the area is short).
class Bm3Layout {
public:
    static Bm3Layout Measuring() { return Bm3Layout(nullptr); }
    static Bm3Layout Carving(Bm3CreateContext* pContext) { return Bm3Layout(pContext); }

    bool IsCarving() const { return m_pContext != nullptr; }
    void* Take(Bm3Area eArea, u64 uBytes);
    bool Failed() const { return m_bFailed; }
    u64 Bytes(Bm3Area eArea) const { return m_auBytes[eArea == BM3_AREA_RENDER ? 1 : 0]; }

private:
    explicit Bm3Layout(Bm3CreateContext* pContext) : m_pContext(pContext) {}

    Bm3CreateContext* m_pContext;
    u64 m_auBytes[2] = {};
    bool m_bFailed = false;
};

// ---- The root ----

// The root record as the binding allocates it: the file, identity transform.
void Bm3RootInit(Bm3Root* pRoot, const CBm3File* pFile);
s64 Bm3RootMeasure(Bm3Root* pRoot, const Bm3FileNode* pRootNode, Bm3CreateContext* pContext);
bool Bm3RootCreate(Bm3Root* pRoot, const Bm3FileNode* pRootNode, Bm3CreateContext* pContext);
// The first step runs the file's pre-roll ahead: in the stepped modes one
// pass per frame, at most BM3_PRE_ROLL_PASSES of them (the frames before
// those run as one pass), otherwise one pass of the step and the pre-roll.
constexpr s32 BM3_PRE_ROLL_PASSES = 600;
void Bm3RootUpdate(Bm3Root* pRoot, Bm3UpdateContext* pContext);
void Bm3RootDraw(Bm3Root* pRoot, Bm3DrawContext* pContext);
bool Bm3RootIsDone(const Bm3Root* pRoot);
void Bm3RootRestart(Bm3Root* pRoot);
void Bm3RootCancelStop(Bm3Root* pRoot);
void Bm3RootRelease(Bm3Root* pRoot);
u32 Bm3RootCountCapacity(const Bm3Root* pRoot);
u32 Bm3RootCountLive(const Bm3Root* pRoot);

// The next draw record (or deferred record) at the context's cursor; null
// when the buffer is full. Nodes write through these.
Bm3DrawRecord* Bm3DrawContextNextRecord(Bm3DrawContext* pContext);
Bm3DeferredRecord* Bm3DrawContextNextDeferred(Bm3DrawContext* pContext);
