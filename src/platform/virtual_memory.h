// Address space reserved in one piece, committed only as its pages are first
// written. The memory manager keeps its whole arena in one such block.
#pragma once

#include <cstddef>

namespace plat {

// Null when the space cannot be had. Bytes read as zero until written.
void* ReserveMemory(std::size_t uSize);
// Gives back a block from ReserveMemory (null does nothing).
void ReleaseMemory(void* pBlock, std::size_t uSize);
// Fills pResident (one byte per page of uPageSize bytes) with 1 for pages
// that have been committed, 0 for the rest; false when it cannot be told.
bool QueryResidentPages(const void* pBlock, std::size_t uSize, unsigned char* pResident);
std::size_t GetPageSize();

}  // namespace plat
