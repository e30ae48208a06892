/*
 * Reads a text stored as a length byte and its characters, moving the offset only when the whole
 * text lies within the data.
 */
#include "stage/fieldobj_clauses.h"

#include <cstring>

bool ReadShortText(const ByteView& data, size_t* puOffset, char* pszOut, size_t uOutSize)
{
    u8 uLength = 0;
    if (!data.Read(*puOffset, &uLength) || !data.Has(*puOffset + 1, uLength)) {
        return false;
    }
    if (pszOut != nullptr && uOutSize > 0) {
        // Only the copy is cut to the buffer; the offset still passes the full text, so the next
        // read starts in the right place.
        const size_t uCopy = uLength < uOutSize - 1 ? uLength : uOutSize - 1;
        std::memcpy(pszOut, data.Data() + *puOffset + 1, uCopy);
        pszOut[uCopy] = '\0';
    }
    *puOffset += 1 + size_t(uLength);
    return true;
}
