// The step functions of the three request types. Each call does at most one
// open, read or close step of the archive reader and returns; steps that
// complete go straight on to the next in the same call, except that an
// archive moves to its next section only in the next call (its close follows
// the last section at once).
#include <cstdint>
#include <type_traits>

#include "data/data_fault.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/async_file.h"
#include "system/block_allocator.h"
#include "system/cat_format.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"

namespace {

// Steps of the raw-file requests.
enum RawLoadStep : s32 {
    RAW_STEP_CHECK = 0,
    RAW_STEP_OPEN = 1,
    RAW_STEP_READ = 2,
    RAW_STEP_CLOSE = 3,
    RAW_STEP_END = 4,
    RAW_STEP_FAIL = 5,  // closing after a failure; ends with -1
};

constexpr u32 kCatHeadFixed = sizeof(CatHeadFixed);
constexpr s32 kCatStepPass = 6;  // an archive step without work of its own

// One set of scratch, as there is one AsyncFile: one request at a time is
// in its open-read-close sequence.
struct StepScratch {
    u32 uFileSize;
    void* pBuffer;      // raw loads: where the file goes; archives: the section block
    u8* pHead;          // archives: the head buffer (system heap)
    s32 iSection;
    u32 uReadLength;
    u32 uReadOffset;
};
StepScratch s_scratch;

template <class T>
T Arg(const LoadRequest* pRequest, s32 i)
{
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(pRequest->aArg[i]);
    } else {
        return static_cast<T>(pRequest->aArg[i]);
    }
}

int Finish(LoadRequest* pRequest, int iResult)
{
    *pRequest = LoadRequest{};
    return iResult;
}

// The last steps of every request: close the file, then end with 1, or
// after a failure with -1.
int CloseStep(LoadRequest* pRequest, const char* pszPath)
{
    return AsyncFileClose(pszPath) <= 0 ? 0 : Finish(pRequest, 1);
}

int FailCloseStep(LoadRequest* pRequest, const char* pszPath)
{
    return AsyncFileClose(pszPath) == 0 ? 0 : Finish(pRequest, -1);
}

void FreeHead()
{
    AlignedFree(s_scratch.pHead);
    s_scratch.pHead = nullptr;
}

// ---- Raw files ----

// Undoes what the request gave its caller, then closes.
int FailRaw(LoadRequest* pRequest, bool bPool)
{
    if (bPool) {
        BlockAllocatorBase* pHeap = Arg<BlockAllocatorBase*>(pRequest, 1);
        if (pHeap != nullptr && s_scratch.pBuffer != nullptr) {
            pHeap->Free(s_scratch.pBuffer);
        }
        if (void** ppBlockOut = Arg<void**>(pRequest, 2)) {
            *ppBlockOut = nullptr;
        }
    }
    if (s32* piSizeOut = Arg<s32*>(pRequest, 3)) {
        *piSizeOut = 0;
    }
    s_scratch.pBuffer = nullptr;
    pRequest->iStep = RAW_STEP_FAIL;
    return FailCloseStep(pRequest, Arg<const char*>(pRequest, 0));
}

// The file is open: take its room (the caller's buffer or a heap block).
bool TakeRawRoom(LoadRequest* pRequest, bool bPool)
{
    const u32 uSize = AsyncFileGetSize();
    if (uSize > static_cast<u32>(INT32_MAX)) {
        return false;
    }
    const s32 iSize = static_cast<s32>(uSize);
    void* pRoom = nullptr;
    if (bPool) {
        pRoom = Arg<BlockAllocatorBase*>(pRequest, 1)->Alloc(iSize, "PoolLoadProc");
        if (pRoom == nullptr) {
            return false;
        }
        if (void** ppBlockOut = Arg<void**>(pRequest, 2)) {
            *ppBlockOut = pRoom;
        }
    } else {
        if (Arg<s32>(pRequest, 2) < iSize) {
            return false;  // the file is larger than the caller's buffer
        }
        pRoom = Arg<void*>(pRequest, 1);
    }
    if (s32* piSizeOut = Arg<s32*>(pRequest, 3)) {
        *piSizeOut = iSize;
    }
    s_scratch.uFileSize = uSize;
    s_scratch.pBuffer = pRoom;
    return true;
}

int RawLoadProc(LoadRequest* pRequest, bool bPool)
{
    const char* pszPath = Arg<const char*>(pRequest, 0);
    int iResult = 0;
    switch (pRequest->iStep) {
    case RAW_STEP_CHECK:
        s_scratch.pBuffer = nullptr;
        if (Arg<void*>(pRequest, 1) == nullptr) {
            return FailRaw(pRequest, bPool);  // no buffer or heap
        }
        pRequest->iStep = RAW_STEP_OPEN;
        [[fallthrough]];
    case RAW_STEP_OPEN:
        iResult = AsyncFileOpen(pszPath);
        if (iResult == 0) {
            return 0;
        }
        if (iResult < 0) {
            ReportDataFault(pszPath, DATA_FAULT_MISSING);
            return FailRaw(pRequest, bPool);
        }
        if (!TakeRawRoom(pRequest, bPool)) {
            ReportDataFault(pszPath, DATA_FAULT_TOO_LARGE);
            return FailRaw(pRequest, bPool);
        }
        pRequest->iStep = RAW_STEP_READ;
        [[fallthrough]];
    case RAW_STEP_READ:
        iResult = AsyncFileRead(pszPath, s_scratch.pBuffer, s_scratch.uFileSize);
        if (iResult == 0) {
            return 0;
        }
        if (iResult < 0) {
            ReportDataFault(pszPath, DATA_FAULT_MISSING);
            return FailRaw(pRequest, bPool);
        }
        s_scratch.pBuffer = nullptr;
        pRequest->iStep = RAW_STEP_CLOSE;
        [[fallthrough]];
    case RAW_STEP_CLOSE:
        return CloseStep(pRequest, pszPath);
    case RAW_STEP_END:
        return Finish(pRequest, 1);
    case RAW_STEP_FAIL:
        return FailCloseStep(pRequest, pszPath);
    default:
        return Finish(pRequest, -1);
    }
}

// ---- Archives ----

// Releases the pack (its loaded sections go back to the pool), then closes.
int FailCat(LoadRequest* pRequest, CatAssetInfo* pPack)
{
    FreeHead();
    if (pPack != nullptr) {
        CatReleasePack(pPack, 0);
    }
    s_scratch.pBuffer = nullptr;
    pRequest->iStep = LOAD_STATUS_FAIL;
    return FailCloseStep(pRequest, Arg<const FnameEntry*>(pRequest, 0)->szPath);
}

}  // namespace

int FileLoadProc(LoadRequest* pRequest)
{
    return RawLoadProc(pRequest, false);
}

int PoolLoadProc(LoadRequest* pRequest)
{
    return RawLoadProc(pRequest, true);
}

namespace {

// The first section from i on that holds bytes to read (CAT_SECTION_COUNT
// when none does). A section the archive does not hold has no block and no
// read, so it costs no call of its own: one archive with two sections takes
// two calls for them, not one for each of the twelve section ids.
s32 HeldSectionFrom(const CatAssetInfo* pPack, s32 i)
{
    while (i < CAT_SECTION_COUNT && pPack->auSectionSize[i] == 0) {
        ++i;
    }
    return i;
}

}  // namespace

int CatLoadProc(LoadRequest* pRequest)
{
    const FnameEntry* pEntry = Arg<const FnameEntry*>(pRequest, 0);
    CatAssetInfo* pPack = Arg<CatAssetInfo*>(pRequest, 1);
    GameMemPool* pPool = Arg<GameMemPool*>(pRequest, 2);
    if (pEntry == nullptr) {
        return Finish(pRequest, -1);
    }
    const char* pszPath = pEntry->szPath;
    int iResult = 0;
    switch (pRequest->iStep) {
    case LOAD_STATUS_INIT:
        s_scratch.uReadOffset = 0;
        pRequest->iStep = LOAD_STATUS_OPEN;
        [[fallthrough]];
    case LOAD_STATUS_OPEN:
        iResult = AsyncFileOpen(pszPath);
        if (iResult == 0) {
            return 0;
        }
        if (iResult < 0) {
            ReportDataFault(pszPath, DATA_FAULT_MISSING);
            return FailCat(pRequest, nullptr);
        }
        FreeHead();
        s_scratch.uFileSize = AsyncFileGetSize();
        s_scratch.uReadLength = kCatHeadFixed;
        s_scratch.pHead = static_cast<u8*>(AlignedAlloc(static_cast<s32>(kCatHeadFixed), 16, "CatLoadProc LOAD_STATUS_OPEN"));
        if (s_scratch.pHead == nullptr) {
            return FailCat(pRequest, nullptr);
        }
        pRequest->iStep = LOAD_STATUS_READ_HEAD;
        [[fallthrough]];
    case LOAD_STATUS_READ_HEAD: {
        iResult = AsyncFileReadAt(pszPath, s_scratch.pHead, kCatHeadFixed, 0);
        if (iResult == 0) {
            return 0;
        }
        // The count must leave the whole head inside the archive before a
        // buffer of that length is taken.
        size_t uLength = 0;
        if (iResult < 0 || !CatHeadLength(ByteView(s_scratch.pHead, kCatHeadFixed), s_scratch.uFileSize, &uLength) ||
            uLength > static_cast<size_t>(INT32_MAX)) {
            ReportDataFault(pszPath, iResult < 0 ? DATA_FAULT_MISSING : DATA_FAULT_DAMAGED);
            return FailCat(pRequest, nullptr);
        }
        FreeHead();
        s_scratch.uReadLength = static_cast<u32>(uLength);
        s_scratch.pHead = static_cast<u8*>(AlignedAlloc(static_cast<s32>(uLength), 16, "CatLoadProc LOAD_STATUS_READ_HEAD"));
        if (s_scratch.pHead == nullptr) {
            return FailCat(pRequest, nullptr);
        }
        pRequest->iStep = LOAD_STATUS_SET_HEAD;
        [[fallthrough]];
    }
    case LOAD_STATUS_SET_HEAD: {
        iResult = AsyncFileReadAt(pszPath, s_scratch.pHead, s_scratch.uReadLength, 0);
        if (iResult == 0) {
            return 0;
        }
        if (iResult < 0) {
            ReportDataFault(pszPath, DATA_FAULT_MISSING);
            return FailCat(pRequest, nullptr);
        }
        const bool bHead = CCatAsset::SetCatHeadData(pszPath, pPack, pPool, ByteView(s_scratch.pHead, s_scratch.uReadLength),
                                                     s_scratch.uFileSize);
        FreeHead();
        if (!bHead) {
            ReportDataFault(pszPath, DATA_FAULT_DAMAGED);
            return FailCat(pRequest, nullptr);  // the pack is left empty
        }
        s_scratch.iSection = HeldSectionFrom(pPack, 0);
        if (s_scratch.iSection == CAT_SECTION_COUNT) {
            pRequest->iStep = LOAD_STATUS_CLOSE;  // nothing to read: the close goes on in this call
            return CloseStep(pRequest, pszPath);
        }
        pRequest->iStep = LOAD_STATUS_ALLOC_DATA;
        [[fallthrough]];
    }
    case LOAD_STATUS_ALLOC_DATA: {
        const s32 i = s_scratch.iSection;
        s_scratch.uReadOffset = pPack->auSectionOffset[i];
        s_scratch.uReadLength = pPack->auSectionSize[i];
        s_scratch.pBuffer = nullptr;
        if (s_scratch.uReadLength > 0) {
            s_scratch.pBuffer = GameMemAllocForSection(pPool, i, static_cast<s32>(s_scratch.uReadLength),
                                                       "CatLoadProc LOAD_STATUS_ALLOC_DATA");
            if (s_scratch.pBuffer == nullptr) {
                ReportDataFault(pszPath, DATA_FAULT_TOO_LARGE);
                return FailCat(pRequest, pPack);  // the pool has no room
            }
        }
        pRequest->iStep = LOAD_STATUS_READ_DATA;
        [[fallthrough]];
    }
    case LOAD_STATUS_READ_DATA: {
        const s32 i = s_scratch.iSection;
        if (s_scratch.uReadLength > 0) {
            iResult = AsyncFileReadAt(pszPath, s_scratch.pBuffer, s_scratch.uReadLength, s_scratch.uReadOffset);
            if (iResult == 0) {
                return 0;
            }
            if (iResult < 0) {
                ReportDataFault(pszPath, DATA_FAULT_MISSING);
                pPack->apSection[i] = static_cast<u8*>(s_scratch.pBuffer);  // given back with the pack
                return FailCat(pRequest, pPack);
            }
            // A section without files keeps its block in the pack; a damaged
            // one is refused with the whole pack released. Any other refusal
            // leaves the block with the pack, to be given back with it.
            if (!CatSetSection(pPack, i, s_scratch.pBuffer, s_scratch.uReadLength) &&
                pPack->apSection[i] != s_scratch.pBuffer) {
                if (pPack->uArchiveKey != 0 && pPack->apSection[i] == nullptr) {
                    pPack->apSection[i] = static_cast<u8*>(s_scratch.pBuffer);
                }
                ReportDataFault(pszPath, DATA_FAULT_DAMAGED);
                return FailCat(pRequest, pPack);
            }
        }
        s_scratch.pBuffer = nullptr;
        s_scratch.iSection = HeldSectionFrom(pPack, i + 1);
        if (s_scratch.iSection < CAT_SECTION_COUNT) {
            pRequest->iStep = LOAD_STATUS_ALLOC_DATA;
            return 0;
        }
        // After the last section the close goes on in the same call.
        pRequest->iStep = LOAD_STATUS_CLOSE;
        return CloseStep(pRequest, pszPath);
    }
    case kCatStepPass:
        pRequest->iStep = LOAD_STATUS_CLOSE;
        [[fallthrough]];
    case LOAD_STATUS_CLOSE:
        return CloseStep(pRequest, pszPath);
    case LOAD_STATUS_END:
        return Finish(pRequest, 1);
    case LOAD_STATUS_FAIL:
        return FailCloseStep(pRequest, pszPath);
    default:
        return Finish(pRequest, -1);
    }
}
