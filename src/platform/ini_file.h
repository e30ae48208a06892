// Reading one value from a settings file of "[section]" and "key=value"
// lines.
//
// Section and key names are matched without regard to the case of ASCII
// letters; spaces and tabs around names and values are dropped; a value in
// matching double or single quotes loses them; lines starting with ';' or
// '#' are comments. The first matching key of the first matching section
// wins. Lines may end in "\r\n" or "\n".
#pragma once

#include "base/types.h"

namespace plat {

// Copies the value of section/key of the file into pszOut (uOutSize bytes,
// terminated, cut to uOutSize - 1 characters), or the default when the file,
// the section or the key is missing (a null default is taken as ""). Returns
// the number of characters copied. Nothing is written when pszOut is null or
// uOutSize is 0 (returns 0).
u32 ReadIniString(const char* pszFile, const char* pszSection, const char* pszKey, const char* pszDefault,
                  char* pszOut, u32 uOutSize);

}  // namespace plat
