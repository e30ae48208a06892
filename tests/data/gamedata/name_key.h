// Table keys from their names.
#pragma once

#include "system/name_hash.h"

// The key the tables store for a name.
inline u32 H(const char* psz)
{
    return CalcNameHash(psz);
}
