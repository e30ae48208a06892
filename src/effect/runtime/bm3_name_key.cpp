/*
 * Hashes a zero-terminated name through the header's byte loop, keeping null away from strlen.
 */
#include "effect/runtime/bm3_name_key.h"

#include <cstring>

u32 Bm3NameKey(const char* pszName)
{
    return pszName == nullptr ? BM3_FNV_BASIS : Bm3NameKeyBytes(pszName, std::strlen(pszName));
}
