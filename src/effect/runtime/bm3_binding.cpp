/*
 * Builds effect instances from effect files and takes them apart again. Bm3InstanceCreate
 * alternates gathering names and resolving them to files until a pass adds nothing, because an
 * effect may name further effects. It then measures the node tree, carves it and its draw arrays
 * from one block, and creates the renderer objects. Reference entries carry the shared state: the
 * work block heads one list for files and one for renderer resources. Teardown has to walk both
 * lists before Bm3BindingRelease frees the memory their entries live in.
 */
#include "bm3_binding.h"

#include <cassert>
#include <cstring>
#include <new>

#include "effect/runtime/bm3_allocator.h"
#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_gpu_emitter.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_renderer.h"
#include "effect/runtime/bm3_shader_bank.h"

namespace {

constexpr u32 CARVE_ALIGN = 16;

u32 RoundUp(u32 u)
{
    // Works because CARVE_ALIGN is a power of two: 0 stays 0, 16 stays 16 and 17 becomes 32.
    return (u + CARVE_ALIGN - 1) & ~(CARVE_ALIGN - 1);
}

// A cursor over memory that someone else owns. Pieces are not given back one by one; they go when
// the whole block is freed.
struct Arena {
    u8* p;
    u32 uLeft;

    void* Carve(u32 uBytes)
    {
        // The rounded size is what gets tested and taken, so the cursor keeps its alignment. A
        // request that does not fit answers null and leaves the arena unchanged.
        const u32 uRounded = RoundUp(uBytes);
        if (uRounded > uLeft) {
            return nullptr;
        }
        void* pOut = p;
        std::memset(pOut, 0, uRounded);
        p += uRounded;
        uLeft -= uRounded;
        return pOut;
    }
};

// The name after a leading "@" (one 8-bit character or one 16-bit unit), and whether there was one.
const char* SkipSpecial(const char* pszName, u32 uWidth, bool* pbSpecial)
{
    *pbSpecial = false;
    if (pszName == nullptr) {
        return nullptr;
    }
    if (uWidth == 2) {
        // A 16-bit "@" is the byte '@' followed by a zero byte, so two bytes are skipped. The
        // result points into the given name; nothing is copied.
        if (pszName[0] == '@' && pszName[1] == 0) {
            *pbSpecial = true;
            return pszName + 2;
        }
        return pszName;
    }
    if (pszName[0] == '@') {
        *pbSpecial = true;
        return pszName + 1;
    }
    return pszName;
}

// Builds the model (kind 3) or effect (kind 4) array of a file; answers its count.
u32 ListNames(CBm3File* pFile, s32 iKind, Bm3ReferenceArray** ppOut)
{
    *ppOut = nullptr;
    const bool bModels = iKind == BM3_RES_MODEL;
    const s32 iCount = bModels ? Bm3FileGetModelNameCount(pFile) : Bm3FileGetEffectNameCount(pFile);
    // The upper limit protects the fixed array aPairs below. A file without names ends here too,
    // with a null array and a count of zero.
    if (iCount <= 0 || static_cast<u32>(iCount) > BM3_MAX_FILE_NAMES) {
        return 0;
    }
    const u32 uCount = static_cast<u32>(iCount);
    // Header, entries and records share one block, so a single Bm3PairFree of the header releases
    // them all.
    const u32 uBytes = RoundUp(sizeof(Bm3ReferenceArray)) + uCount * (sizeof(Bm3ReferenceEntry) + sizeof(Bm3NameRecord));
    auto* pBlock = static_cast<u8*>(Bm3PairAlloc(uBytes));
    if (pBlock == nullptr) {
        return 0;
    }
    std::memset(pBlock, 0, uBytes);
    auto* pArray = reinterpret_cast<Bm3ReferenceArray*>(pBlock);
    auto* pEntries = reinterpret_cast<Bm3ReferenceEntry*>(pBlock + RoundUp(sizeof(Bm3ReferenceArray)));
    auto* pRecords = reinterpret_cast<Bm3NameRecord*>(pEntries + uCount);
    Bm3NameKeyPair aPairs[BM3_MAX_FILE_NAMES];
    for (u32 i = 0; i < uCount; ++i) {
        const char* psz = bModels ? Bm3FileGetModelName(pFile, static_cast<s32>(i))
                                  : Bm3FileGetEffectName(pFile, static_cast<s32>(i));
        // The record will hold this pointer, not a copy, so the file's name text must stay in
        // place as long as the record is used.
        aPairs[i] = Bm3NameKeyPair{Bm3NameKey(psz), psz};
    }
    // Sorting happens before the entries are filled, so entry i and record i belong together and
    // the array is in key order.
    Bm3SortNameKeys(aPairs, uCount);
    for (u32 i = 0; i < uCount; ++i) {
        pRecords[i].pszName = aPairs[i].pszName;
        pEntries[i].iKind = iKind;
        pEntries[i].pRecord = &pRecords[i];
        pEntries[i].uKey = aPairs[i].uKey;
    }
    pArray->pFirst = pEntries;
    pArray->uCount = uCount;
    *ppOut = pArray;
    return uCount;
}

void AppendArray(Bm3ListNode* pList, Bm3ReferenceArray* pArray)
{
    if (pArray == nullptr) {
        return;
    }
    // The links sit inside the entries, so the list owns nothing: the array must not be freed
    // while the list is still walked.
    for (u32 i = 0; i < pArray->uCount; ++i) {
        Bm3ListAppend(pList, &pArray->pFirst[i].link);
    }
}

u32 GatherFile(Bm3ListNode* pFileList, Bm3GatherNode* pNode)
{
    const u32 uModels = ListNames(pNode->pFile, BM3_RES_MODEL, &pNode->pModels);
    const u32 uEffects = ListNames(pNode->pFile, BM3_RES_EFFECT, &pNode->pEffects);
    AppendArray(pFileList, pNode->pModels);
    AppendArray(pFileList, pNode->pEffects);
    // Each effect name gets a child node at the same index as its entry in pEffects.
    // GatherChildren relies on that match when it finds the record for a child.
    if (uEffects > 0) {
        const u32 uBytes = RoundUp(sizeof(Bm3GatherChildren)) + uEffects * sizeof(Bm3GatherNode);
        auto* pBlock = static_cast<u8*>(Bm3PairAlloc(uBytes));
        if (pBlock != nullptr) {
            std::memset(pBlock, 0, uBytes);
            auto* pChildren = reinterpret_cast<Bm3GatherChildren*>(pBlock);
            pChildren->pFirst = reinterpret_cast<Bm3GatherNode*>(pBlock + RoundUp(sizeof(Bm3GatherChildren)));
            pChildren->uCount = uEffects;
            for (u32 i = 0; i < uEffects; ++i) {
                // The parent links are what ReachesAncestor climbs to detect an effect that
                // contains itself.
                pChildren->pFirst[i].pParent = pNode;
            }
            pNode->pChildren = pChildren;
        }
    }
    return uModels + uEffects;
}

bool ReachesAncestor(const Bm3GatherNode* pNode, const void* pImage)
{
    // The walk starts at the node itself, so an effect that names itself is found as well.
    // Comparing image addresses is enough because references with the same key share one registry
    // node.
    for (const Bm3GatherNode* p = pNode; p != nullptr; p = p->pParent) {
        if (p->pImage == pImage) {
            return true;
        }
    }
    return false;
}

u32 GatherChildren(Bm3EffectBinding* pBinding, Bm3GatherNode* pNode)
{
    u32 uAdded = 0;
    Bm3GatherChildren* pChildren = pNode->pChildren;
    for (u32 i = 0; i < pChildren->uCount && pBinding->bRefused == 0; ++i) {
        Bm3GatherNode* pChild = &pChildren->pFirst[i];
        // A gathered child is only passed through on the way down to nodes that are not gathered
        // yet. One pass thus goes one level deeper, since names found now have no files until they
        // are resolved.
        if (pChild->bGathered != 0) {
            if (pChild->pChildren != nullptr) {
                uAdded += GatherChildren(pBinding, pChild);
            }
            continue;
        }
        const auto* pRecord = static_cast<const Bm3NameRecord*>(pNode->pEffects->pFirst[i].pRecord);
        if (pRecord->pImage == nullptr || pRecord->pRegistryNode == nullptr ||
            !Bm3BindingFileUsable(pRecord->pRegistryNode->pFile)) {
            continue;  // not loaded (yet) or not usable: its siblings go on
        }
        // An effect nested in itself would make the gathering endless. The flag stops the loops at
        // all levels and makes Bm3BindingBuildInstance refuse the whole binding.
        if (ReachesAncestor(pNode, pRecord->pImage)) {
            pBinding->bRefused = 1;
            return uAdded;
        }
        pChild->pImage = pRecord->pImage;
        pChild->pFile = pRecord->pRegistryNode->pFile;
        // Set only when image and file are known. Later walks test this flag before they descend,
        // so children whose file did not load are passed over.
        pChild->bGathered = 1;
        uAdded += GatherFile(&pBinding->pWork->fileList, pChild);
    }
    return uAdded;
}

// Creates the texture records of a gathered node and its descendants.
void BindTextureNames(Arena* pArena, Bm3ListNode* pResourceList, Bm3GatherNode* pNode)
{
    if (pNode->pFile != nullptr) {
        const s32 iCount = Bm3FileGetTextureNameCount(pNode->pFile);
        // Bm3TextureRecordsSize repeats these conditions and the carves below to measure the room.
        // Change both together, or the render area no longer comes out even.
        if (iCount > 0 && static_cast<u32>(iCount) <= BM3_MAX_FILE_NAMES) {
            const u32 uCount = static_cast<u32>(iCount);
            const u32 uWidth = Bm3FileGetNameWidth(pNode->pFile);
            auto* pArray = static_cast<Bm3ReferenceArray*>(
                pArena->Carve(sizeof(Bm3ReferenceArray) + uCount * sizeof(Bm3ReferenceEntry)));
            if (pArray != nullptr) {
                // The entries follow the header directly within the same carve.
                pArray->pFirst = reinterpret_cast<Bm3ReferenceEntry*>(pArray + 1);
                pNode->pTextures = pArray;
                Bm3NameKeyPair aPairs[BM3_MAX_FILE_NAMES];
                for (u32 i = 0; i < uCount; ++i) {
                    const char* psz = Bm3FileGetTextureName(pNode->pFile, static_cast<s32>(i));
                    bool bSpecial = false;
                    // The key is made from the name without its mark, but the pair keeps the full
                    // name so that the loop below can see the mark again.
                    aPairs[i] = Bm3NameKeyPair{Bm3NameKey(SkipSpecial(psz, uWidth, &bSpecial)), psz};
                }
                Bm3SortNameKeys(aPairs, uCount);
                for (u32 i = 0; i < uCount; ++i) {
                    auto* pRecord = static_cast<Bm3NameRecord*>(pArena->Carve(sizeof(Bm3NameRecord)));
                    if (pRecord == nullptr) {
                        break;
                    }
                    bool bSpecial = false;
                    pRecord->pszName = SkipSpecial(aPairs[i].pszName, uWidth, &bSpecial);
                    pRecord->bSpecial = bSpecial ? 1 : 0;
                    Bm3ReferenceEntry& e = pArray->pFirst[i];
                    e.iKind = BM3_RES_TEXTURE;
                    e.pRecord = pRecord;
                    e.uKey = aPairs[i].uKey;
                    // Counted one at a time, so the count still matches the filled entries if a
                    // carve fails and the loop stops early.
                    ++pArray->uCount;
                    Bm3ListAppend(pResourceList, &e.link);
                }
            }
        }
    }
    if (pNode->pChildren != nullptr) {
        for (u32 i = 0; i < pNode->pChildren->uCount; ++i) {
            if (pNode->pChildren->pFirst[i].bGathered != 0) {
                BindTextureNames(pArena, pResourceList, &pNode->pChildren->pFirst[i]);
            }
        }
    }
}

void DropFileReferences(Bm3ListNode* pFileList)
{
    for (Bm3ListNode* p = pFileList->pNext; p != pFileList; p = p->pNext) {
        auto* pEntry = Bm3ListOwner<Bm3ReferenceEntry>(p);
        auto* pRecord = static_cast<Bm3NameRecord*>(pEntry->pRecord);
        // Clearing the record after the drop keeps a second walk from giving the same reference
        // back twice. The entries themselves stay in the list.
        if ((pEntry->iKind == BM3_RES_MODEL || pEntry->iKind == BM3_RES_EFFECT) && pRecord->pRegistryNode != nullptr) {
            Bm3RegistryDrop(pRecord->pRegistryNode);
            pRecord->pRegistryNode = nullptr;
            pRecord->pImage = nullptr;
        }
    }
}

u32 BackbufferKey()
{
    // The key is worked out on the first call and kept, since Bm3BindTextureStage needs it each
    // time it meets a special name.
    static const u32 s_uKey = Bm3NameKey("backbuffer0");
    return s_uKey;
}

}  // namespace

void Bm3SortNameKeys(Bm3NameKeyPair* pPairs, u32 uCount)
{
    Bm3CombSort(
        uCount, [pPairs](u32 i, u32 j) { return pPairs[j].uKey < pPairs[i].uKey; },
        [pPairs](u32 i, u32 j) {
            const Bm3NameKeyPair t = pPairs[i];
            pPairs[i] = pPairs[j];
            pPairs[j] = t;
        });
}

bool Bm3BindingFileUsable(CBm3File* pFile)
{
    // Relocation has to succeed before any of the counts below are read.
    if (pFile == nullptr || !Bm3FileRelocate(pFile)) {
        return false;
    }
    const s32 aiCounts[3] = {Bm3FileGetTextureNameCount(pFile), Bm3FileGetModelNameCount(pFile),
                             Bm3FileGetEffectNameCount(pFile)};
    for (s32 n : aiCounts) {
        // A file that passes has at most BM3_MAX_FILE_NAMES names of each kind, which is what the
        // fixed arrays in this file are sized for.
        if (n < 0 || static_cast<u32>(n) > BM3_MAX_FILE_NAMES) {
            return false;
        }
    }
    return true;
}

bool Bm3BindingInit(Bm3EffectBinding* pBinding, CBm3File* pFile)
{
    // Cleared before the first test, so that after a failure pWork is null and the other binding
    // functions treat the binding as empty.
    std::memset(static_cast<void*>(pBinding), 0, sizeof(*pBinding));
    if (!Bm3BindingFileUsable(pFile)) {
        return false;
    }
    auto* pWork = static_cast<Bm3WorkBlock*>(Bm3PairAlloc(sizeof(Bm3WorkBlock)));
    if (pWork == nullptr) {
        return false;
    }
    std::memset(static_cast<void*>(pWork), 0, sizeof(*pWork));
    Bm3ListInit(&pWork->fileList);
    Bm3ListInit(&pWork->resourceList);
    Bm3RootInit(&pWork->root, pFile);
    pBinding->pWork = pWork;
    // The root's image is recorded so that a nested effect which leads back to the root file is
    // recognised by ReachesAncestor.
    pBinding->root.pImage = pFile->Image().Data();
    pBinding->root.pFile = pFile;
    return true;
}

u32 Bm3BindingGather(Bm3EffectBinding* pBinding)
{
    if (pBinding->pWork == nullptr) {
        return 0;
    }
    Bm3GatherNode* pRoot = &pBinding->root;
    // The first call lists the names of the root file; later calls work on its children. The
    // answer is the number of names added, and zero tells the caller to stop.
    if (pRoot->bGathered == 0) {
        pRoot->bGathered = 1;
        return GatherFile(&pBinding->pWork->fileList, pRoot);
    }
    if (pRoot->pChildren != nullptr) {
        return GatherChildren(pBinding, pRoot);
    }
    return 0;
}

void Bm3ResolveFileReferences(Bm3ListNode* pFileList)
{
    Bm3GlobalState& g = Bm3Global();
    for (Bm3ListNode* p = pFileList->pNext; p != pFileList; p = p->pNext) {
        auto* pEntry = Bm3ListOwner<Bm3ReferenceEntry>(p);
        if (pEntry->iKind != BM3_RES_MODEL && pEntry->iKind != BM3_RES_EFFECT) {
            continue;
        }
        auto* pRecord = static_cast<Bm3NameRecord*>(pEntry->pRecord);
        // Records filled on an earlier pass are skipped, so repeated passes do not take a second
        // reference for the same record.
        if (pRecord->pImage != nullptr) {
            continue;
        }
        const bool bEffect = pEntry->iKind == BM3_RES_EFFECT;
        Bm3FileRegistry* pRegistry = bEffect ? &g.effects : &g.models;
        Bm3RegistryNode* pNode = Bm3RegistryFind(pRegistry, pEntry->uKey);
        // A known file is shared and its count raised for this record; only an unknown key goes to
        // the host's file callback.
        if (pNode != nullptr) {
            ++pNode->uRefCount;
        } else {
            pNode = Bm3RegistryLoad(pRegistry, bEffect ? g.callbacks.pfnEffectFile : g.callbacks.pfnModelFile,
                                    pRecord->pszName, pEntry->uKey, bEffect);
        }
        // After a failed load the record stays empty, so the next pass over the list asks for the
        // file again.
        if (pNode != nullptr) {
            pRecord->pImage = pNode->pImage;
            pRecord->pRegistryNode = pNode;
        }
    }
}

u32 Bm3TextureRecordsSize(const Bm3GatherNode* pNode)
{
    u32 uBytes = 0;
    if (pNode->pFile != nullptr) {
        const s32 iCount = Bm3FileGetTextureNameCount(pNode->pFile);
        if (iCount > 0 && static_cast<u32>(iCount) <= BM3_MAX_FILE_NAMES) {
            const u32 uCount = static_cast<u32>(iCount);
            // Mirrors the carves in BindTextureNames: for three textures that is one rounded piece
            // for the header with its three entries, then three records each rounded on its own.
            // Rounding only the sum could come out too small.
            uBytes += RoundUp(sizeof(Bm3ReferenceArray) + uCount * sizeof(Bm3ReferenceEntry)) +
                      uCount * RoundUp(sizeof(Bm3NameRecord));
        }
    }
    if (pNode->pChildren != nullptr) {
        for (u32 i = 0; i < pNode->pChildren->uCount; ++i) {
            if (pNode->pChildren->pFirst[i].bGathered != 0) {
                uBytes += Bm3TextureRecordsSize(&pNode->pChildren->pFirst[i]);
            }
        }
    }
    return uBytes;
}

bool Bm3CreateGpuResources(Bm3ListNode* pResourceList)
{
    Bm3GlobalState& g = Bm3Global();
    Bm3Renderer* r = g.pRenderer;
    // Buffers and emitters that exist already are kept. Texture records take a new reference on
    // each call, so Bm3ReleaseGpuResources must run between two calls on the same list.
    for (Bm3ListNode* p = pResourceList->pNext; p != pResourceList; p = p->pNext) {
        auto* pEntry = Bm3ListOwner<Bm3ReferenceEntry>(p);
        switch (pEntry->iKind) {
        case BM3_RES_VERTEX_BUFFER: {
            auto* pRec = static_cast<Bm3VertexBufferRecord*>(pEntry->pRecord);
            if (pRec->pBuffer == nullptr) {
                // Records with data get a static buffer holding it; records without data get a
                // dynamic one of the given size.
                pRec->pBuffer = pRec->pData != nullptr ? Bm3CreateStaticVertexBuffer(r, 0, pRec->uSize, pRec->pData)
                                                       : Bm3CreateDynamicVertexBuffer(r, 0, pRec->uSize);
            }
            break;
        }
        case BM3_RES_INDEX_BUFFER: {
            auto* pRec = static_cast<Bm3IndexBufferRecord*>(pEntry->pRecord);
            if (pRec->pBuffer == nullptr) {
                pRec->pBuffer = Bm3CreateIndexBuffer(r, 0, pRec->uCount, pRec->uElementSize, pRec->pData);
            }
            break;
        }
        case BM3_RES_TEXTURE: {
            auto* pRec = static_cast<Bm3NameRecord*>(pEntry->pRecord);
            // Names marked with "@" own no texture; Bm3BindTextureStage looks up what they stand
            // for when it binds them.
            if (pRec->bSpecial != 0) {
                break;
            }
            pRec->pTextureRef = nullptr;
            // Textures are shared by name key, so the host is asked only when the renderer has no
            // reference for that key yet.
            if (Bm3TextureRef* pRef = Bm3FindTextureRef(r, pEntry->uKey)) {
                ++pRef->uRefCount;
                pRec->pTextureRef = pRef;
            } else if (g.callbacks.pfnTexture != nullptr) {
                Bm3TextureRequest req{pRec->pszName, pRec->uRequest, nullptr, nullptr};
                g.callbacks.pfnTexture(&req);
                // If the host supplies no texture the record stays unbound, and its stage is later
                // set to no texture.
                if (req.pTexture != nullptr) {
                    pRef = Bm3CreateTextureRef(r, pEntry->uKey, static_cast<plat::Texture*>(req.pTexture));
                    if (pRef != nullptr) {
                        // Kept so that the host gets its own value back in the render target and
                        // release requests.
                        pRef->pUserValue = req.pUserValue;
                        pRec->pTextureRef = pRef;
                    }
                }
            }
            break;
        }
        case BM3_RES_PROGRAM:
            Bm3BindMaterial(g.bank, r, static_cast<Bm3MaterialDesc*>(pEntry->pRecord));
            break;
        case BM3_RES_GPU: {
            auto* pRequest = static_cast<Bm3GpuRequest*>(pEntry->pRecord);
            if (pRequest->pEmitter == nullptr) {
                Bm3CreateGpuEmitter(pRequest);
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

void Bm3ReleaseGpuResources(Bm3ListNode* pResourceList)
{
    Bm3GlobalState& g = Bm3Global();
    Bm3Renderer* r = g.pRenderer;
    // The entries stay in the list with their objects cleared, so Bm3CreateGpuResources can fill
    // the same records again.
    for (Bm3ListNode* p = pResourceList->pNext; p != pResourceList; p = p->pNext) {
        auto* pEntry = Bm3ListOwner<Bm3ReferenceEntry>(p);
        switch (pEntry->iKind) {
        case BM3_RES_VERTEX_BUFFER: {
            auto* pRec = static_cast<Bm3VertexBufferRecord*>(pEntry->pRecord);
            Bm3ReleaseVertexBuffer(pRec->pBuffer);
            pRec->pBuffer = nullptr;
            break;
        }
        case BM3_RES_INDEX_BUFFER: {
            auto* pRec = static_cast<Bm3IndexBufferRecord*>(pEntry->pRecord);
            Bm3ReleaseIndexBuffer(pRec->pBuffer);
            pRec->pBuffer = nullptr;
            break;
        }
        case BM3_RES_TEXTURE: {
            auto* pRec = static_cast<Bm3NameRecord*>(pEntry->pRecord);
            Bm3TextureRef* pRef = pRec->pTextureRef;
            // The record forgets the reference: it may be gone once released.
            pRec->pTextureRef = nullptr;
            // The renderer is asked before the reference is read, because it may already have gone
            // by another path.
            if (pRef != nullptr && Bm3RendererHasTextureRef(r, pRef)) {
                if (pRef->uRefCount > 1) {
                    --pRef->uRefCount;
                } else {
                    // The request is filled in first because the reference's fields cannot be read
                    // after its release. The host hears of it last, once the runtime has let go of
                    // its reference.
                    Bm3TextureReleaseRequest req{pRef->pUserValue, pRef->pTexture};
                    Bm3ReleaseTextureRef(pRef);
                    if (g.callbacks.pfnTextureRelease != nullptr) {
                        g.callbacks.pfnTextureRelease(&req);
                    }
                }
            }
            break;
        }
        case BM3_RES_PROGRAM: {
            auto* pDesc = static_cast<Bm3MaterialDesc*>(pEntry->pRecord);
            // The program is released only while the renderer still lists it; the pointer is
            // cleared in either case.
            if (Bm3RendererHasProgram(r, pDesc->pProgram)) {
                Bm3ReleaseShaderProgram(pDesc->pProgram);
            }
            pDesc->pProgram = nullptr;
            break;
        }
        case BM3_RES_GPU:
            Bm3DestroyGpuEmitter(static_cast<Bm3GpuRequest*>(pEntry->pRecord));
            break;
        default:
            break;
        }
    }
}

void Bm3GatherNodeFree(Bm3GatherNode* pNode)
{
    // Each of these is the start of a block that also holds its entries and records. The texture
    // array is left out because it was carved from the instance memory.
    Bm3PairFree(pNode->pModels);
    Bm3PairFree(pNode->pEffects);
    pNode->pModels = nullptr;
    pNode->pEffects = nullptr;
    if (pNode->pChildren != nullptr) {
        for (u32 i = 0; i < pNode->pChildren->uCount; ++i) {
            // The children lie side by side in one block, so their own arrays must be freed before
            // that block is.
            Bm3GatherNodeFree(&pNode->pChildren->pFirst[i]);
        }
        Bm3PairFree(pNode->pChildren);
        pNode->pChildren = nullptr;
    }
}

void Bm3BindingRelease(Bm3EffectBinding* pBinding)
{
    // The entries of the file list go with these nodes, so references to files must have been
    // dropped before this call.
    Bm3GatherNodeFree(&pBinding->root);
    if (pBinding->pWork != nullptr) {
        // The nodes live in the instance memory, so the root is released before that block is
        // freed further down.
        Bm3RootRelease(&pBinding->pWork->root);
        pBinding->pWork->root.pNodes = nullptr;
        // The list heads still point at freed entries here, so they are reset rather than walked.
        Bm3ListInit(&pBinding->pWork->fileList);
        Bm3ListInit(&pBinding->pWork->resourceList);
        Bm3PairFree(pBinding->pWork);
        pBinding->pWork = nullptr;
    }
    // This block holds the node tree, the texture records and the draw arrays. Texture entries of
    // the resource list lie in it too, so their GPU resources must be released earlier.
    Bm3PairFree(pBinding->pInstanceMemory);
    pBinding->pInstanceMemory = nullptr;
    pBinding->pVertexRequest = nullptr;
}

bool Bm3BindingBuildInstance(u8 bDoubleBuffer, Bm3EffectBinding* pBinding)
{
    pBinding->pInstanceMemory = nullptr;
    pBinding->pVertexRequest = nullptr;
    if (pBinding->pWork == nullptr || pBinding->bRefused != 0) {
        return false;
    }
    // Double buffering gives each of the two render copies its own command and entry arrays.
    const u32 uCopies = bDoubleBuffer != 0 ? 2 : 1;
    Bm3CreateContext c;
    Bm3InitCreateContext(&c, pBinding, uCopies);
    Bm3Root* pRoot = &pBinding->pWork->root;
    const Bm3FileNode* pRootNode = Bm3FileGetRootNode(pBinding->root.pFile);
    // First of two passes over the tree: this one only adds up sizes and counts, and Bm3RootCreate
    // later takes exactly that room. A negative size means the tree cannot be built.
    const s64 iNodeBytes = Bm3RootMeasure(pRoot, pRootNode, &c);
    if (iNodeBytes < 0) {
        return false;
    }
    const u32 uMeasuredIndex = c.uNodeIndex;
    // Commands are reserved for all three draw counts, entries only for the first. With counts of
    // 4, 2 and 1 each copy gets 7 commands and 4 entries.
    const u64 uCommands = c.uDrawCountA + c.uDrawCountB + c.uDrawCountC;
    const u64 uEntries = c.uDrawCountA;

    // The render area: texture records, what the nodes asked for, and per
    // render copy the command array header, its commands and its entries.
    u64 uExtra = 0;
    Bm3MeasureAdd(&c, &uExtra, Bm3TextureRecordsSize(&pBinding->root));
    Bm3MeasureAdd(&c, &uExtra, c.uRenderExtra);
    for (u32 i = 0; i < uCopies; ++i) {
        Bm3MeasureAdd(&c, &uExtra, Bm3CarveSize(sizeof(Bm3DrawCommandArray)));
        if (uCommands != 0) {
            Bm3MeasureAdd(&c, &uExtra, Bm3CarveSize(uCommands * sizeof(Bm3DrawCommand)));
        }
        if (uEntries != 0) {
            Bm3MeasureAdd(&c, &uExtra, Bm3CarveSize(uEntries * sizeof(Bm3DrawEntry)));
        }
    }
    u64 uTotal = static_cast<u64>(iNodeBytes);
    Bm3MeasureAdd(&c, &uTotal, uExtra);
    // One test after the last addition covers the whole sum, and it must come before the total is
    // narrowed to 32 bits.
    if (c.bFailed != 0) {
        return false;
    }
    auto* pMemory = static_cast<u8*>(Bm3PairAlloc(static_cast<u32>(uTotal)));
    if (pMemory == nullptr) {
        return false;
    }
    // Stored at once, so that after any later failure Bm3BindingRelease can still find the block
    // and free it.
    pBinding->pInstanceMemory = pMemory;
    Bm3SetCreateAreas(&c, pMemory, static_cast<u64>(iNodeBytes), uExtra);

    // The local arena takes over the context's render cursor for the texture records. The new
    // position is handed back right after, or the next carve would give out the same bytes again.
    Arena render{c.apCursor[BM3_AREA_RENDER], static_cast<u32>(c.auBytesLeft[BM3_AREA_RENDER])};
    BindTextureNames(&render, &pBinding->pWork->resourceList, &pBinding->root);
    c.apCursor[BM3_AREA_RENDER] = render.p;
    c.auBytesLeft[BM3_AREA_RENDER] = render.uLeft;
    for (u32 i = 0; i < uCopies; ++i) {
        Bm3DrawArrays& a = pBinding->aDraw[i];
        a = Bm3DrawArrays{};
        // The carves follow what was measured for each copy: header, then commands if there are
        // any, then entries if there are any.
        a.pCommands = static_cast<Bm3DrawCommandArray*>(Bm3Carve(&c, BM3_AREA_RENDER, sizeof(Bm3DrawCommandArray)));
        if (a.pCommands == nullptr) {
            return false;
        }
        if (uCommands != 0) {
            a.pCommands->pFirst =
                static_cast<Bm3DrawCommand*>(Bm3Carve(&c, BM3_AREA_RENDER, uCommands * sizeof(Bm3DrawCommand)));
            if (a.pCommands->pFirst == nullptr) {
                return false;
            }
            a.pCommands->uCapacity = static_cast<u32>(uCommands);
        }
        if (uEntries != 0) {
            a.pEntries = static_cast<Bm3DrawEntry*>(Bm3Carve(&c, BM3_AREA_RENDER, uEntries * sizeof(Bm3DrawEntry)));
            if (a.pEntries == nullptr) {
                return false;
            }
            a.uEntryCapacity = static_cast<u32>(uEntries);
        }
    }
    const bool bBuilt = Bm3RootCreate(pRoot, pRootNode, &c);
    // The two passes visit the same nodes and take what was measured: a
    // tree that draws uses its block up exactly (at capacity scale 1).
    if (bBuilt && uCommands != 0) {
        assert(c.uNodeIndex == uMeasuredIndex);
        assert(c.fCapacityScale != 1.0f || c.auBytesLeft[BM3_AREA_NODE] == 0);
        assert(c.auBytesLeft[BM3_AREA_RENDER] == 0);
    }
    (void)uMeasuredIndex;
    return bBuilt;
}

Bm3ListNode* Bm3BindingGetFileList(Bm3EffectBinding* pBinding)
{
    // Null stands for a binding that failed to initialise or was already released.
    return pBinding->pWork != nullptr ? &pBinding->pWork->fileList : nullptr;
}

Bm3ListNode* Bm3BindingGetResourceList(Bm3EffectBinding* pBinding)
{
    return pBinding->pWork != nullptr ? &pBinding->pWork->resourceList : nullptr;
}

u32 Bm3BindingGetNameWidth(const Bm3EffectBinding* pBinding)
{
    return Bm3FileGetNameWidth(pBinding->root.pFile);
}

Bm3InstanceInternal* Bm3GetInstanceInternal(Bm3Instance* pInstance)
{
    return pInstance != nullptr ? static_cast<Bm3InstanceInternal*>(pInstance->pInternal) : nullptr;
}

Bm3Instance* Bm3InstanceCreate(const char* pszName, CBm3File* pFile)
{
    if (pFile == nullptr || pszName == nullptr) {
        return nullptr;
    }
    Bm3GlobalState& g = Bm3Global();
    // The public and the internal part share one host block; the internal part starts at the next
    // multiple of 16, so one free covers both.
    const u32 uBytes = RoundUp(sizeof(Bm3Instance)) + sizeof(Bm3InstanceInternal);
    auto* pBlock = static_cast<u8*>(Bm3HostAlloc(uBytes, BM3_ALLOC_ALIGN));
    if (pBlock == nullptr) {
        return nullptr;
    }
    std::memset(pBlock, 0, uBytes);
    auto* pInstance = new (pBlock) Bm3Instance;
    auto* pInternal = reinterpret_cast<Bm3InstanceInternal*>(pBlock + RoundUp(sizeof(Bm3Instance)));
    pInstance->pInternal = pInternal;
    Bm3EffectBinding* pBinding = &pInternal->binding;
    // The instance is not linked into the global list yet and the binding holds no memory, so
    // freeing the block undoes everything.
    if (!Bm3BindingInit(pBinding, pFile)) {
        Bm3HostFree(pBlock);
        return nullptr;
    }
    Bm3ListAppend(&g.instances, &pInternal->link);
    std::strncpy(pInternal->szName, pszName, BM3_INSTANCE_NAME_CHARS - 1);
    // strncpy writes no terminator when the name fills the space; longer names are cut to
    // BM3_INSTANCE_NAME_CHARS - 1 characters.
    pInternal->szName[BM3_INSTANCE_NAME_CHARS - 1] = 0;

    // If A names B and B names C, pass 1 lists B, pass 2 opens B and lists C, and pass 3 opens C,
    // which adds nothing and ends the loop. Resolving in between is what gives the next pass its
    // files.
    while (pBinding->bRefused == 0 && Bm3BindingGather(pBinding) != 0) {
        Bm3ResolveFileReferences(&pBinding->pWork->fileList);
    }
    if (Bm3BindingBuildInstance(g.bBuffered, pBinding)) {
        Bm3CreateGpuResources(&pBinding->pWork->resourceList);
        return pInstance;
    }
    // The references are dropped while the list entries still exist, and the registries are swept
    // after that. No GPU resources have been created on this path, so none are released.
    DropFileReferences(&pBinding->pWork->fileList);
    Bm3RegistrySweep(&g.effects, g.callbacks.pfnEffectFileRelease);
    Bm3RegistrySweep(&g.models, g.callbacks.pfnModelFileRelease);
    Bm3BindingRelease(pBinding);
    Bm3ListUnlink(&pInternal->link);
    Bm3HostFree(pBlock);
    return nullptr;
}

void Bm3InstanceDestroy(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Bm3GetInstanceInternal(pInstance);
    if (pInternal == nullptr) {
        return;
    }
    Bm3GlobalState& g = Bm3Global();
    Bm3EffectBinding* pBinding = &pInternal->binding;
    if (pBinding->pWork != nullptr) {
        // Both walks need the entries and records that Bm3BindingRelease frees, so they come
        // first.
        DropFileReferences(&pBinding->pWork->fileList);
        Bm3ReleaseGpuResources(&pBinding->pWork->resourceList);
    }
    Bm3BindingRelease(pBinding);
    Bm3ListUnlink(&pInternal->link);
    // Without a file of its own the instance also gives up a reference on the registry node filed
    // under its name.
    if (pInternal->pOwnFile == nullptr) {
        if (Bm3RegistryNode* pOwn = Bm3RegistryFind(&g.effects, Bm3NameKey(pInternal->szName))) {
            Bm3RegistryDrop(pOwn);
        }
    }
    // The sweeps come after all drops, so they see the final reference counts.
    Bm3RegistrySweep(&g.effects, g.callbacks.pfnEffectFileRelease);
    Bm3RegistrySweep(&g.models, g.callbacks.pfnModelFileRelease);
}

void Bm3ReleaseInstanceResources(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Bm3GetInstanceInternal(pInstance);
    if (pInternal != nullptr && pInternal->binding.pWork != nullptr) {
        // The node tree and the lists stay in place, so Bm3RestoreInstanceResources can create the
        // same objects again from the kept records.
        Bm3ReleaseGpuResources(&pInternal->binding.pWork->resourceList);
    }
}

void Bm3RestoreInstanceResources(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Bm3GetInstanceInternal(pInstance);
    if (pInternal != nullptr && pInternal->binding.pWork != nullptr) {
        // Meant to follow Bm3ReleaseInstanceResources: calling it twice in a row would take a
        // second reference on each texture that is found.
        Bm3CreateGpuResources(&pInternal->binding.pWork->resourceList);
    }
}

void Bm3BindTextureStage(const Bm3TextureBinding* pBinding, u32 uStage, const char* pszEffectName)
{
    Bm3GlobalState& g = Bm3Global();
    Bm3Renderer* r = g.pRenderer;
    if (pBinding == nullptr || r == nullptr) {
        return;
    }
    if (pBinding->bSpecial != 0) {
        // The scene's colour target stands in for this one name. Any other special name, or a
        // scene without a colour target, leaves the stage as it was.
        if (Bm3NameKey(pBinding->pszName) == BackbufferKey() && pBinding->pszName != nullptr &&
            g.scene.pColorTarget != nullptr) {
            Bm3SetStageTexture(r, g.scene.pColorTarget, uStage);
            Bm3SetStageAddress(r, 0, uStage);
            Bm3SetStageFilter(r, 1, uStage);
        }
        return;
    }
    Bm3NameRecord* pRecord = pBinding->pRecord;
    if (pRecord == nullptr) {
        // No record means no texture; the stage's address and filter settings are left as they
        // are.
        Bm3SetStageTexture(r, nullptr, uStage);
        return;
    }
    plat::Texture* pTexture = nullptr;
    if (Bm3TextureRef* pRef = pRecord->pTextureRef) {
        pTexture = pRef->pTexture;
        // The host may swap in another texture each time the stage is bound, for instance by
        // effect name. A null result keeps the texture of the reference.
        if (g.callbacks.pfnRenderTarget != nullptr) {
            Bm3RenderTargetRequest req{pRef->pTexture, pRef->pUserValue, pBinding->pszName, pszEffectName, nullptr};
            g.callbacks.pfnRenderTarget(&req);
            if (req.pResult != nullptr) {
                pTexture = static_cast<plat::Texture*>(req.pResult);
            }
        }
    }
    // An unbound record leaves the stage empty rather than showing another draw's texture.
    Bm3SetStageTexture(r, pTexture, uStage);
    Bm3SetStageAddress(r, pBinding->uAddress, uStage);
    Bm3SetStageFilter(r, pBinding->uFilter, uStage);
}
