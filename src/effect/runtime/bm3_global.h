// The runtime's one global object: scene parameters, statistics, the list
// of live instances, the effect-file and model registries, what the init
// callback answered (with the parsed shader bank), the renderer and the
// host's sixteen callbacks. It is built on first use by every interface
// function and never torn down (its destructor does nothing at exit).
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_list.h"
#include "effect/runtime/bm3_runtime.h"
#include "effect/runtime/bm3_shader_bank.h"

struct Bm3Renderer;

// A loaded effect file or model data, shared by every reference to it.
// The node keeps a copy of its name; effect files also keep their parsed index.
struct Bm3RegistryNode {
    Bm3ListNode link;
    u32 uKey;
    u32 uRefCount;
    const char* pszName;    // the copy, right behind the node
    const void* pImage;
    u32 uSize;
    u32 uUserValue;
    CBm3File* pFile;        // effect files only
};
static_assert(offsetof(Bm3RegistryNode, link) == 0);

struct Bm3FileRegistry {
    Bm3ListNode head;
};

// Counters the update and draw code accumulate, and two buffer totals
// filled on request.
struct Bm3Statistics {
    f32 afUpdate[6];        // what the last instance update answered
    u32 uLiveParticles;
    u32 uDrawCalls;
    u32 uDrawElements;
    u32 uTextureBinds;
    u32 uProgramBinds;
    u32 uVertexBufferBytes;
    u32 uIndexBufferBytes;
    u32 uGpuParticles;
};


struct Bm3GlobalState {
    Bm3SceneParams scene;
    Bm3Statistics stats;
    Bm3ListNode instances;
    Bm3FileRegistry effects;
    Bm3FileRegistry models;
    Bm3InitBlock initBlock;
    Bm3ShaderBank bank;
    Bm3Renderer* pRenderer;
    Bm3HostCallbacks callbacks;
    Bm3SceneParams aBuffered[2];
    u32 uBufferedIndex;
    u8 bBuffered;
};

// The global state, built on first use.
Bm3GlobalState& Bm3Global();

// Registry lookups: sorted, then the node with exactly that key, or null.
Bm3RegistryNode* Bm3RegistryFind(Bm3FileRegistry* pRegistry, u32 uKey);
// Asks a file callback for the name and files the answer under uKey with
// one reference; null when the callback gives no image or memory runs out.
// Effect files must also be acceptable effect files (bm3_binding.h).
Bm3RegistryNode* Bm3RegistryLoad(Bm3FileRegistry* pRegistry, Bm3FileFunc pfnLoad, const char* pszName, u32 uKey,
                                 bool bEffect);
// Drops one reference (never below 0).
void Bm3RegistryDrop(Bm3RegistryNode* pNode);
// Unlinks, hands to the release callback and frees every node whose count is 0.
void Bm3RegistrySweep(Bm3FileRegistry* pRegistry, Bm3FileReleaseFunc pfnRelease);
