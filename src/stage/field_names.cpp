/*
 * Picks a stage part's draw layer and builds its file names by plain searches and cuts on the
 * model name, keeping no state between calls.
 */
#include "stage/field_names.h"

#include <cstdio>
#include <cstring>

FieldLayer FieldLayerFromName(const char* pszModelName)
{
    if (pszModelName == nullptr) {
        return FIELD_LAYER_BACK;
    }
    // Each tag matches anywhere in the name, so the order of the tests decides: "rock_N_B" is
    // BACK, not NORMAL.
    if (std::strstr(pszModelName, "_B") != nullptr) {
        return FIELD_LAYER_BACK;
    }
    if (std::strstr(pszModelName, "_N") != nullptr) {
        return FIELD_LAYER_NORMAL;
    }
    if (std::strstr(pszModelName, "_A") != nullptr) {
        return FIELD_LAYER_AFTER;
    }
    return FIELD_LAYER_BACK;
}

bool FieldBaseName(const char* pszModelName, char* pszOut, s32 iOutSize)
{
    if (pszModelName == nullptr || pszOut == nullptr || iOutSize <= 0) {
        return false;
    }
    const char* pEnd = std::strchr(pszModelName, '_');
    size_t uLen = pEnd != nullptr ? static_cast<size_t>(pEnd - pszModelName) : std::strlen(pszModelName);
    // A long name is cut, not refused: with iOutSize 4, "stage_B" gives "sta" and true.
    if (uLen > static_cast<size_t>(iOutSize - 1)) {
        uLen = static_cast<size_t>(iOutSize - 1);
    }
    std::memcpy(pszOut, pszModelName, uLen);
    pszOut[uLen] = '\0';
    return true;
}

bool FieldFileName(const char* pszBase, const char* pszLetter, char* pszOut, s32 iOutSize)
{
    if (pszBase == nullptr || pszLetter == nullptr || pszOut == nullptr || iOutSize <= 0) {
        return false;
    }
    const int n = std::snprintf(pszOut, static_cast<size_t>(iOutSize), "%s_%s", pszBase, pszLetter);
    // snprintf returns the length it wanted to write, so n equal to iOutSize already means a lost
    // character.
    return n >= 0 && n < iOutSize;
}
