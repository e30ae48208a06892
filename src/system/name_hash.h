// Name keys (see name_hash.cpp). Null and empty names give 0; case matters;
// multi-byte characters are hashed byte by byte.
#pragma once

#include "base/types.h"

// Key of `iLength` raw bytes; a length of 0 or less gives the start value.
u32 CalcCrc(const void* pBytes, s32 iLength);

// Key of a zero-terminated byte string; null gives 0.
u32 CalcNameHash(const char* pszName);
