// The node tree's lists and the operations of its nodes.
//
// Every runtime node sits in an entry of its owner's child list (the root,
// a generator node or a sub-effect reference). An entry holds the node's
// record, its state (carved from the instance block) and six operation
// addresses fixed when the entry is built, from the table of the list's
// placement: the per-frame walks call through them without looking at the
// node's type. Every other operation (sizing, creation, attaching, resume,
// release, duration, the counts) goes through a switch on the record's type.
//
// Runtime types are 0 (generator), 2, 3, 4, 6, 7 (emitter kinds), 5 (GPU
// particle emitter) and 17 (sub-effect reference). A record of any other
// type in a child list (the motion modules 9..15 among them) gets no entry,
// no state and no memory. A runtime node that turns out inert (measures -1:
// nothing to emit, a refused selector, a missing resource) keeps its entry
// and its size-table index, and its operations do nothing.
//
// Building a list is done in two passes over the same records: the measure
// side (Bm3NodeListMeasure) counts exactly what the carve side
// (Bm3NodeListCarve, then Bm3NodeListCreate) takes, piece by piece.
#pragma once

#include "base/types.h"

class CBm3File;
struct Bm3FileNode;
struct Bm3CreateContext;
struct Bm3UpdateContext;
struct Bm3DrawContext;
class Bm3Layout;

enum Bm3Placement : u32 {
    BM3_PLACE_ROOT = 0,         // one copy attached to the root
    BM3_PLACE_GENERATOR = 1,    // one copy per particle of a generator ancestor
};

// The six per-frame operations, in slot order. Each is called with the
// node's state, its record and the slot's argument; Reset and IsFinished
// get the address of a zero word.
struct Bm3NodeOps {
    void (*pfnSpawn)(void* pState, const Bm3FileNode* pNode, Bm3UpdateContext* pContext);
    void (*pfnUpdate)(void* pState, const Bm3FileNode* pNode, Bm3UpdateContext* pContext);
    void (*pfnDraw)(void* pState, const Bm3FileNode* pNode, Bm3DrawContext* pContext);
    void (*pfnDrawDeferred)(void* pState, const Bm3FileNode* pNode, Bm3DrawContext* pContext);
    void (*pfnReset)(void* pState, const Bm3FileNode* pNode, const u32* puZero);
    bool (*pfnIsFinished)(void* pState, const Bm3FileNode* pNode, const u32* puZero);
};

struct Bm3NodeEntry {
    const Bm3FileNode* pNode;
    void* pState;
    Bm3NodeOps ops;
};

struct Bm3NodeList {
    Bm3NodeEntry* pEntries;
    u32 uCount;
};

// What one runtime node type provides. The two slot tables are the type's
// rows of the root-placement and generator-placement operations tables.
struct Bm3NodeTypeOps {
    Bm3NodeOps aSlots[2];                   // by Bm3Placement
    u32 uStateSize;                         // bytes of the node's state
    bool bTakesIndex;                       // takes a size-table index in both passes
    // Bytes of the node area the node needs (its size-table entry written), or -1 when inert.
    s64 (*pfnMeasure)(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
    bool (*pfnCreate)(void* pState, const Bm3FileNode* pNode, Bm3CreateContext* pContext, Bm3Placement ePlace);
    // Starts the node's next copy under its parent: the root, or a generator particle.
    void (*pfnAttach)(void* pState, const void* pParent);
    void (*pfnRelease)(void* pState);
    void (*pfnResume)(void* pState);
    u32 (*pfnGetDuration)(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
    u32 (*pfnCountCapacity)(void* pState);
    u32 (*pfnCountLive)(void* pState);
};

bool Bm3IsRuntimeNodeType(u32 uType);
// The operations of a runtime type; null for any other type.
const Bm3NodeTypeOps* Bm3GetNodeTypeOps(u32 uType);
// Installs the operations of a runtime type (null puts back the built-in
// ones) and answers the previous ones; null and nothing changed for other types.
const Bm3NodeTypeOps* Bm3SetNodeTypeOps(u32 uType, const Bm3NodeTypeOps* pOps);

// The per-type operations, dispatched on the record's type.
void Bm3FillNodeOps(const Bm3FileNode* pNode, Bm3NodeOps* pOps, Bm3Placement ePlace);
s64 Bm3NodeMeasure(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
bool Bm3NodeCreate(void* pState, const Bm3FileNode* pNode, Bm3CreateContext* pContext, Bm3Placement ePlace);
void Bm3NodeAttach(const Bm3NodeEntry& entry, const void* pParent);
void Bm3NodeRelease(const Bm3NodeEntry& entry);
void Bm3NodeResume(const Bm3NodeEntry& entry);
u32 Bm3NodeGetDuration(const Bm3FileNode* pNode, Bm3CreateContext* pContext);
u32 Bm3NodeCountCapacity(const Bm3NodeEntry& entry);
u32 Bm3NodeCountLive(const Bm3NodeEntry& entry);
u32 Bm3NodeStateSize(u32 uType);
// Runtime records in the node's child list, each with every runtime record below it.
u32 Bm3NodeCountNodes(const CBm3File* pFile, const Bm3FileNode* pNode);
// Runtime records directly in the node's child list.
u32 Bm3NodeRuntimeChildren(const CBm3File* pFile, const Bm3FileNode* pNode);

// ---- List walks (an empty or null list does nothing) ----

void Bm3NodeListSpawn(const Bm3NodeList* pList, Bm3UpdateContext* pContext);
void Bm3NodeListUpdate(const Bm3NodeList* pList, Bm3UpdateContext* pContext);
void Bm3NodeListDraw(const Bm3NodeList* pList, Bm3DrawContext* pContext);
void Bm3NodeListDrawDeferred(const Bm3NodeList* pList, Bm3DrawContext* pContext);
void Bm3NodeListReset(const Bm3NodeList* pList);
// True when every entry answers true (an empty list too); stops at the first false.
bool Bm3NodeListIsFinished(const Bm3NodeList* pList);
// Create of every entry in order; false at the first false.
bool Bm3NodeListCreate(const Bm3NodeList* pList, Bm3CreateContext* pContext, Bm3Placement ePlace);
void Bm3NodeListAttach(const Bm3NodeList* pList, const void* pParent);
void Bm3NodeListRelease(const Bm3NodeList* pList);
void Bm3NodeListResume(const Bm3NodeList* pList);
u32 Bm3NodeListCountCapacity(const Bm3NodeList* pList);
u32 Bm3NodeListCountLive(const Bm3NodeList* pList);

// ---- Building a child list ----

// The list's header, entries and states through a layout: measured, or
// carved with each entry's operations from the placement's table (*ppList
// is then the list, null when the owner has no runtime child). False when
// a carve fails.
bool Bm3NodeListLayout(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3Layout* pLayout, Bm3Placement ePlace,
                       Bm3NodeList** ppList);
// Node-area bytes of the list's header, entries and states (0 without runtime children).
u64 Bm3NodeListBytes(const CBm3File* pFile, const Bm3FileNode* pOwner);
// The measure side of a list: Bm3NodeListBytes plus the Measure of every
// runtime child that is not inert. *pbRuns tells whether any child gave a
// size (a record of no runtime type counts as 0 bytes and runs).
s64 Bm3NodeListMeasure(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3CreateContext* pContext,
                       bool* pbRuns);
// The carve side of Bm3NodeListLayout over the context.
bool Bm3NodeListCarve(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3CreateContext* pContext,
                      Bm3Placement ePlace, Bm3NodeList** ppList);
// Carve, then Create of every entry.
bool Bm3NodeListBuild(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3CreateContext* pContext,
                      Bm3Placement ePlace, Bm3NodeList** ppList);
