// Resource binding: between an effect-file image and a running instance.
//
// Gathering lists the texture, model and sub-effect names of a file and of
// every sub-effect it reaches, resolving model data and sub-effects through
// the two registries (loaded once through the host's callbacks, shared by
// reference count). Creating device resources walks the instance's
// resource list: vertex and index buffers, textures (looked up by name key
// among the renderer's texture references, else asked of the host), shader
// programs of the material shader bank. Destruction gives all of it back.
//
// Names are keyed by the runtime's byte key (bm3_name_key.h) everywhere:
// the reference arrays are sorted by it, and every later lookup compares
// with it. A texture name that starts with "@" is special (the "@" is not
// part of its name); "@backbuffer0" binds the scene's colour target.
//
// Refused: a file with more than 64 names in a table (the root file fails
// the creation; a sub-effect is treated as missing), and a sub-effect that
// reaches one of its own ancestors (the creation fails). A sub-effect that
// cannot be had is skipped; its siblings are still gathered and resolved.
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_list.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_runtime.h"

class CBm3File;
struct Bm3RegistryNode;
struct Bm3TextureRef;
struct Bm3VertexBuffer;
struct Bm3IndexBuffer;

constexpr u32 BM3_MAX_FILE_NAMES = 64;
constexpr u32 BM3_INSTANCE_NAME_CHARS = 128;  // the terminating zero included

enum Bm3ResourceKind : s32 {
    BM3_RES_VERTEX_BUFFER = 0,
    BM3_RES_INDEX_BUFFER = 1,
    BM3_RES_TEXTURE = 2,
    BM3_RES_MODEL = 3,
    BM3_RES_EFFECT = 4,
    BM3_RES_PROGRAM = 5,
    BM3_RES_GPU = 6,
};

struct Bm3ReferenceEntry {
    Bm3ListNode link;
    s32 iKind;
    void* pRecord;
    u32 uKey;           // named kinds (2, 3, 4): byte key of the name
};
static_assert(offsetof(Bm3ReferenceEntry, link) == 0);

// A name of a file's texture, model or effect table.
struct Bm3NameRecord {
    const char* pszName;                // after any "@"
    Bm3TextureRef* pTextureRef;         // kind 2: bound texture reference, or null
    const void* pImage;                 // kinds 3 and 4: the resolved image, or null
    Bm3RegistryNode* pRegistryNode;     // kinds 3 and 4
    u8 bSpecial;                        // kind 2: the name began with "@"
    u8 uRequest;                        // kind 2: handed to the texture callback
};

// count entries follow the header (and, for models and effects, count name records).
struct Bm3ReferenceArray {
    Bm3ReferenceEntry* pFirst;
    u32 uCount;
};

struct Bm3VertexBufferRecord {
    u32 uSize;
    const void* pData;          // null: a dynamic buffer
    Bm3VertexBuffer* pBuffer;
};

struct Bm3IndexBufferRecord {
    u32 uCount;
    u32 uElementSize;
    const void* pData;
    Bm3IndexBuffer* pBuffer;
};

struct Bm3GatherNode;
struct Bm3GatherChildren {
    Bm3GatherNode* pFirst;
    u32 uCount;
};

struct Bm3GatherNode {
    Bm3ReferenceArray* pTextures;
    Bm3ReferenceArray* pModels;
    Bm3ReferenceArray* pEffects;
    Bm3GatherChildren* pChildren;   // one per effect name, in the effect array's order
    const void* pImage;
    CBm3File* pFile;
    Bm3GatherNode* pParent;
    u8 bGathered;
};

struct Bm3DrawCommand;
struct Bm3DrawEntry;

struct Bm3DrawCommandArray {
    Bm3DrawCommand* pFirst;
    u32 uCapacity;
};

// Per render copy: the command array, the commands filled this frame and the draw entries.
struct Bm3DrawArrays {
    Bm3DrawCommandArray* pCommands;
    u32 uFilled;
    Bm3DrawEntry* pEntries;
    u32 uEntryCapacity;
};

// The work block: the node tree's root and the heads of the binding's lists.
struct Bm3WorkBlock {
    Bm3Root root;
    Bm3ListNode fileList;       // kinds 3 and 4
    Bm3ListNode resourceList;   // kinds 0, 1, 2, 5, 6
};

struct Bm3EffectBinding {
    Bm3WorkBlock* pWork;
    Bm3GatherNode root;
    u8* pInstanceMemory;
    Bm3ReferenceEntry* pVertexRequest;
    Bm3DrawArrays aDraw[2];
    u8 bRefused;                // a sub-effect cycle was met
};

// What node code hands to Bm3BindTextureStage.
struct Bm3TextureBinding {
    const char* pszName;
    Bm3NameRecord* pRecord;     // null: no texture record
    u32 uAddress;
    u32 uFilter;
    u8 bSpecial;
    u8 bRequested;              // the node posted a texture request for it
};

// The runtime's part of an instance, right behind its host part.
struct Bm3InstanceInternal {
    Bm3ListNode link;           // the runtime's instance list
    Bm3EffectBinding binding;
    char szName[BM3_INSTANCE_NAME_CHARS];
    u32 uParity;
    f32 afMatrix[16];
    CBm3File* pOwnFile;         // an image the caller gave directly
};
static_assert(offsetof(Bm3InstanceInternal, link) == 0);

// A file the binding can take: valid, accepted by the reader, at most 64 names a table.
bool Bm3BindingFileUsable(CBm3File* pFile);

bool Bm3BindingInit(Bm3EffectBinding* pBinding, CBm3File* pFile);
u32 Bm3BindingGather(Bm3EffectBinding* pBinding);
void Bm3ResolveFileReferences(Bm3ListNode* pFileList);
u32 Bm3TextureRecordsSize(const Bm3GatherNode* pNode);
bool Bm3CreateGpuResources(Bm3ListNode* pResourceList);
void Bm3ReleaseGpuResources(Bm3ListNode* pResourceList);
void Bm3GatherNodeFree(Bm3GatherNode* pNode);
void Bm3BindingRelease(Bm3EffectBinding* pBinding);
bool Bm3BindingBuildInstance(u8 bDoubleBuffer, Bm3EffectBinding* pBinding);
Bm3ListNode* Bm3BindingGetFileList(Bm3EffectBinding* pBinding);
Bm3ListNode* Bm3BindingGetResourceList(Bm3EffectBinding* pBinding);
u32 Bm3BindingGetNameWidth(const Bm3EffectBinding* pBinding);

// A whole instance over an accepted file; null on failure (everything taken is given back).
Bm3Instance* Bm3InstanceCreate(const char* pszName, CBm3File* pFile);
// Releases everything the instance holds; the caller frees the record.
void Bm3InstanceDestroy(Bm3Instance* pInstance);
void Bm3ReleaseInstanceResources(Bm3Instance* pInstance);
void Bm3RestoreInstanceResources(Bm3Instance* pInstance);
Bm3InstanceInternal* Bm3GetInstanceInternal(Bm3Instance* pInstance);

// Sets stage uStage's texture, address mode and filter for the next draw.
void Bm3BindTextureStage(const Bm3TextureBinding* pBinding, u32 uStage, const char* pszEffectName);

// Comb sort of key/name pairs by unsigned key; equal keys are never swapped.
struct Bm3NameKeyPair {
    u32 uKey;
    const char* pszName;
};
void Bm3SortNameKeys(Bm3NameKeyPair* pPairs, u32 uCount);
