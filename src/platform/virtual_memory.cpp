// Reserved address space over mmap.
#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace plat {

void* ReserveMemory(std::size_t uSize)
{
    int iFlags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
    // Asks the kernel not to set swap aside for the whole block up front.
    iFlags |= MAP_NORESERVE;
#endif
    void* pBlock = mmap(nullptr, uSize, PROT_READ | PROT_WRITE, iFlags, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null. A size of 0 fails this way too.
    return pBlock == MAP_FAILED ? nullptr : pBlock;
}

void ReleaseMemory(void* pBlock, std::size_t uSize)
{
    if (pBlock != nullptr) {
        munmap(pBlock, uSize);
    }
}

bool QueryResidentPages(const void* pBlock, std::size_t uSize, unsigned char* pResident)
{
    // pBlock must lie on a page boundary or mincore fails. A partial last page counts: 10000 bytes
    // in 4096-byte pages fill 3 entries.
    return mincore(const_cast<void*>(pBlock), uSize, pResident) == 0;
}

std::size_t GetPageSize()
{
    const long lPage = sysconf(_SC_PAGESIZE);
    return lPage > 0 ? static_cast<std::size_t>(lPage) : 4096;
}

}  // namespace plat
