// The sub-effect reference node (type 17): another effect file placed inside
// the effect that holds the node. At build time the node finds the named
// file among the files its own file references (gathered by the resource
// binding), builds that file's top-level nodes as its own children in the
// node's own placement, and from then on passes every operation on to them.
// While it builds or draws its children it makes the referenced file's
// gather node current, so every name they look up is found in that file.
//
// Only a name the file's effect table holds leads to a file: a name that is
// not there plays nothing (its siblings are built and run as usual).
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_node.h"

struct Bm3GatherNode;

// Record fields of type 17.
constexpr u32 BM3_SUB_NAME = 0x30;      // string slot: the referenced file's name
constexpr u32 BM3_SUB_VISIBLE = 0x48;   // u8: 0 = the children run but never draw

struct Bm3SubEffectState {
    Bm3GatherNode* gatherNode;  // the referenced file's gather node; null until found
    const Bm3FileNode* node;    // null when the name led to no file
    Bm3NodeList* children;      // the referenced file's top-level nodes; null when none
    u8 finished;
};

// The per-type operations of node type 17 (the node switch's row).
const Bm3NodeTypeOps* Bm3SubEffectNodeOps();

// The image the record names in the context's current gather node, or null.
const void* FindSubEffectFile(const Bm3FileNode* pNode, const Bm3CreateContext* pContext);
// The gather node below pParent that holds an image, or null.
Bm3GatherNode* Bm3FindGatherChild(const Bm3GatherNode* pParent, const void* pImage);

s64 MeasureSubEffect(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
bool CreateSubEffect(Bm3SubEffectState* pState, const Bm3FileNode* pNode, Bm3CreateContext* pContext,
                     Bm3Placement ePlace);
u32 GetSubEffectDuration(const Bm3FileNode* pNode, Bm3CreateContext* pContext);

void Bm3SubEffectAttach(Bm3SubEffectState* pState, const void* pParent);
void Bm3SubEffectSpawn(Bm3SubEffectState* pState, Bm3UpdateContext* pContext);
void Bm3SubEffectUpdate(Bm3SubEffectState* pState, Bm3UpdateContext* pContext);
void Bm3SubEffectDraw(Bm3SubEffectState* pState, Bm3DrawContext* pContext);
void Bm3SubEffectDrawDeferred(Bm3SubEffectState* pState, Bm3DrawContext* pContext);
void Bm3SubEffectReset(Bm3SubEffectState* pState);
bool Bm3SubEffectIsFinished(const Bm3SubEffectState* pState);
void Bm3SubEffectResume(Bm3SubEffectState* pState);
void Bm3SubEffectRelease(Bm3SubEffectState* pState);
u32 Bm3SubEffectCountCapacity(const Bm3SubEffectState* pState);
u32 Bm3SubEffectCountLive(const Bm3SubEffectState* pState);
