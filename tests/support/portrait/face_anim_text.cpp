/*
 * Turns channel animation text into a new array of channel records and can put that array into a
 * face instance in place of the old one. The text is cut into lines in its own buffer, and a
 * failed scan of an optional value leaves its line for the next reader. The parser writes its
 * outputs only at the end, so the replacer can parse first and free the old channel data once the
 * text has been accepted.
 */
#include "support/portrait/face_anim_text.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "portrait/face_memory.h"
#include "portrait/face_motion.h"
#include "portrait/face_slots.h"

namespace {

// The text cut into lines, with a current line.
class CAnimLines {
public:
    explicit CAnimLines(char* pText)
    {
        char* p = pText;
        while (*p != '\0') {
            while (*p == '\r' || *p == '\n') {
                ++p;
            }
            if (*p == '\0') {
                break;
            }
            m_lines.push_back(p);
            while (*p != '\0' && *p != '\r' && *p != '\n') {
                ++p;
            }
            // Steps over a line end but not over the final zero, which would carry the scan past
            // the text.
            if (*p != '\0') {
                *p++ = '\0';
            }
        }
    }
    // The current line, or an empty text past the last line.
    const char* Line() const { return m_uNext < m_lines.size() ? m_lines[m_uNext] : ""; }
    void Next()
    {
        if (m_uNext < m_lines.size()) {
            ++m_uNext;
        }
    }

private:
    std::vector<char*> m_lines;
    size_t m_uNext = 0;
};

// Scans one value from the current line; on exactly one value moves to the
// next line and returns 1, else 0 and the line stays.
template <class T>
s32 ScanOne(CAnimLines& lines, const char* pFormat, T* pOut)
{
    // Scanned into a temporary, so *pOut keeps its default when the line does not match.
    T t{};
    if (std::sscanf(lines.Line(), pFormat, &t) != 1) {
        return 0;
    }
    *pOut = t;
    lines.Next();
    return 1;
}

// Header floats are stored in this order of the eight-float array.
constexpr s32 HEADER_ORDER[FACE_ANIM_HEADER] = {7, 5, 3, 1, 6, 4, 2, 0};

s32 ConvertMask(s32 m)
{
    return m == 1 ? 3 : m == 2 ? 1 : m == 3 ? 2 : 0;
}

}  // namespace

s32 FaceParseAnimText(char* pText, FaceChannel** ppChannels, s32* pCount, f32* afHeader)
{
    if (pText == nullptr || ppChannels == nullptr || pCount == nullptr || afHeader == nullptr) {
        return 0;
    }
    CAnimLines lines(pText);
    s32 nVersion = 0;
    s32 nCount = 16;
    if (ScanOne(lines, "faceanim:%d", &nVersion)) {
        if (nVersion > FACE_ANIM_TEXT_MAX_VERSION || nVersion <= 0) {
            return 0;
        }
        nCount = *pCount;
        ScanOne(lines, "%d", &nCount);
        // Versions 1 and 2 need at least 16 channels, versions 3 and 4 at least 1.
        if (nCount < 1 || (nVersion <= 2 && nCount < 16)) {
            return 0;
        }
    }

    f32 afNew[FACE_ANIM_HEADER];
    std::memcpy(afNew, afHeader, sizeof(afNew));
    for (s32 i = 0; i < FACE_ANIM_HEADER; ++i) {
        // The first line that is not a number ends the header and stays for the channels; with a
        // single float 1.5, only afNew[7] changes.
        if (!ScanOne(lines, "%f", &afNew[HEADER_ORDER[i]])) {
            break;
        }
    }

    FaceChannel* pChannels = static_cast<FaceChannel*>(FaceCalloc(static_cast<size_t>(nCount), sizeof(FaceChannel)));
    if (pChannels == nullptr) {
        return 0;
    }
    s32 nMask = 0;   // a key line without a mask repeats the previous one
    for (s32 c = 0; c < nCount; ++c) {
        FaceChannel& ch = pChannels[c];
        if (nVersion >= 2) {
            char acName[256];
            if (std::sscanf(lines.Line(), "%255s", acName) == 1) {
                lines.Next();   // the name is not kept
            }
        }
        ScanOne(lines, "%f", &ch.fValue);
        ch.bEnabled = c == 4 ? 0 : 1;
        for (FaceChannelKey& key : ch.aKey) {
            f32* q = key.afParam;
            // The result is not checked: a line "3 0.5" sets the mask and the first parameter and
            // leaves the other six at 0. Past the last line, keys repeat the last mask with zero
            // parameters.
            std::sscanf(lines.Line(), "%d %f %f %f %f %f %f %f", &nMask, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5],
                        &q[6]);
            key.nKindMask = nMask;
            lines.Next();
        }
        // Converted after the reads, so nMask keeps the text's own numbering; converting it as
        // well would turn a repeated 1 into 3 and then 2.
        if (nVersion <= 3) {
            for (FaceChannelKey& key : ch.aKey) {
                key.nKindMask = ConvertMask(key.nKindMask);
            }
        }
    }
    *ppChannels = pChannels;
    *pCount = nCount;
    std::memcpy(afHeader, afNew, sizeof(afNew));
    return 1;
}

s32 FaceReplaceAnimText(FaceInstance* p, char* pText)
{
    if (p == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return 0;
    }
    if (p->pBakedData != nullptr) {
        return -1;
    }
    FaceChannel* pChannels = nullptr;
    s32 nCount = p->nChannelCount;
    f32 afHeader[FACE_ANIM_HEADER];
    std::memcpy(afHeader, p->afAnimHeader, sizeof(afHeader));
    if (!FaceParseAnimText(pText, &pChannels, &nCount, afHeader)) {
        return 0;
    }

    FaceFree(p->pChannels);
    FaceFreeChannelOffsetTables(p);
    // Each mask is its own allocation, so the entries go before the array, while nChannelMaskCount
    // still holds the old count.
    if (p->ppChannelMask != nullptr) {
        for (s32 i = 0; i < p->nChannelMaskCount; ++i) {
            FaceFree(p->ppChannelMask[i]);
        }
        FaceFree(p->ppChannelMask);
    }
    FaceFree(p->pChannelEx);
    FaceFree(p->pChannelState);

    p->nChannelCount = nCount;
    p->pChannels = pChannels;
    std::memcpy(p->afAnimHeader, afHeader, sizeof(afHeader));
    // Cleared so that the early returns below leave no pointer to the freed masks or state.
    p->nChannelMaskCount = 0;
    p->ppChannelMask = nullptr;
    p->pChannelState = nullptr;
    p->pChannelEx = static_cast<FaceChannelAttachments*>(FaceCalloc(static_cast<size_t>(nCount), sizeof(FaceChannelAttachments)));
    // From here on the instance already owns the new channels, so a return of 0 no longer means
    // that nothing changed.
    if (p->pChannelEx == nullptr) {
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }
    for (s32 i = 0; i < nCount; ++i) {
        FaceDefaultAttachments(&p->pChannelEx[i]);
    }
    if (!FaceBuildChannelOffsetTables(p)) {
        return 0;
    }
    p->pChannelState = static_cast<f32*>(FaceCalloc(static_cast<size_t>(nCount), sizeof(f32)));
    if (p->pChannelState == nullptr) {
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }
    return 1;
}
