// Node type 5, the GPU particle emitter, in the node tree: one small state
// per node (one for all the particles of a generator parent: the last
// attached wins), the request for its Bm3GpuEmitter filed at creation, and
// the frame operations. Update follows the parent and accumulates time;
// Draw hands the time, the step and restart flags to the renderer through a
// kind-5 draw record whose object is the state's command; Reset asks for
// the saved initial states. The node has no Spawn and no deferred draw, so
// an effect drawn through 20-byte deferred records does not draw it.
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_instance.h"
#include "effect/runtime/bm3_node.h"

class CBm3File;
struct Bm3FileNode;
struct Bm3GpuEmitter;
struct Bm3NameRecord;

// Device states of the draw pass, from the record.
struct Bm3GpuRenderStates {
    u32 uBlendMode;
    u32 uDepthCompare;
    u32 uAlphaCompare;          // 7 when the alpha test is off
    f32 fAlphaRef;
    u8 bZero;
    u8 bDepthWrite;
    u8 bAlphaTest;
};

// The colour texture: its name after any "@", its texture record (null when not found).
struct Bm3GpuTextureBinding {
    const char* pszName;
    Bm3NameRecord* pRecord;
    u32 uCount;                 // 1 when a name is given
    u32 uFilter;
    u8 bPrefix;                 // the name began with "@"
    u8 bZero;
};

struct Bm3GpuEmitterState {
    const Bm3FileNode* pNode;
    const void* pParent;        // the Bm3Root or the generator's owner record; null after Reset
    Bm3GpuCommand command;      // the renderer's view of this state starts here
    const Bm3FileNode* pRendererNode;
    Bm3GpuEmitter* pGpuEmitter; // copied from the request at each Draw
    f32 afWorld[16];
    f32 afColor[4];
    f32 fSizeScale;
    f32 fStepTime;
    u8 bStepPending;
    u8 bRestartPending;
    Bm3GpuTextureBinding* pTexture;
    Bm3GpuRenderStates* pStates;
    Bm3GpuRenderStates states;
    Bm3GpuTextureBinding texture;
    Bm3GpuEmitter** ppRequestOutput;    // null when no request could be filed
    f32 fAccumulated;
    f32 fTimeLeft;
    u8 bFinished;
    u8 bStep;
    u8 bRestart;
    Bm3Placement ePlace;
    const CBm3File* pFile;
};

// The node type's operations (installed in the node switch for type 5).
const Bm3NodeTypeOps* Bm3GpuNodeOps();

s64 Bm3GpuNodeMeasure(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
bool Bm3GpuNodeCreate(void* pState, const Bm3FileNode* pNode, Bm3CreateContext* pContext, Bm3Placement ePlace);
void Bm3GpuNodeAttach(void* pState, const void* pParent);
u32 Bm3GpuNodeGetDuration(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
void Bm3GpuNodeUpdate(Bm3GpuEmitterState* pState, Bm3UpdateContext* pContext);
void Bm3GpuNodeDraw(Bm3GpuEmitterState* pState, Bm3DrawContext* pContext);
void Bm3GpuNodeReset(Bm3GpuEmitterState* pState);
bool Bm3GpuNodeIsFinished(const Bm3GpuEmitterState* pState);
