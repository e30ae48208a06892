/*
 * Turns a motion block, a texture block and an optional folder of side files into a finished face
 * instance, and frees it all again. FaceHostLoadFolder sets the order: create the instance, decode
 * the base texture, read the settings, load the base maps, walk the layer list, run FaceSetup. The
 * layer list depends on the earlier steps, since it checks the base texture to choose how layers
 * are registered and the base map size to accept further maps. Textures and base maps land in
 * slots the caller passes in, while the layer list's gray maps live in a temporary
 * FaceHostMapSlots.
 */
#include "portrait/face_host_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/file_system.h"
#include "platform/image_loader.h"
#include "portrait/face_create.h"
#include "portrait/face_interface.h"
#include "portrait/face_register.h"
#include "portrait/face_setup.h"

namespace {

// Shared by all loads, with no lock around it, so set it before loads run on other threads. The
// text handed to it sits in a stack buffer of the reporting function, so a sink that wants to keep
// it must copy it.
FaceHostDebugSink g_pDebugSink = nullptr;

// One byte more than the longest path, for the terminator.
constexpr size_t kPathBytes = plat::kMaxPathBytes + 1;

// Indexed by base map id, so the order is fixed: FaceHostLoadBaseMap looks the name up directly by
// nId.
const char* const kBaseMapNames[3] = {"facez.tga", "torso_factor.tga", "hairz.tga"};

// Builds the word from single bytes, so neither the alignment of p nor the byte order of the
// machine matters: bytes 78 56 34 12 give 0x12345678. The caller must have checked that four bytes
// are there.
u32 ReadU32(const u8* p)
{
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// Lines of a side text as the C library's line reader gives them with a
// 512-byte buffer: at most 511 bytes, a longer line coming in pieces.
class LineReader {
public:
    bool Open(const char* pszPath) { return m_file.Open(pszPath, plat::FileMode::Read); }

    // The next line without its line end, or false at the end of the file.
    bool Next(char* pszLine)
    {
        // pszLine must hold FACE_HOST_LINE_MAX + 1 bytes. A line of exactly 511 bytes fills it
        // before its line feed is read; the next call then returns only that line feed, as an
        // empty line, which the layer list skips.
        size_t n = 0;
        // Tells an empty line from the end of the file: an empty line has still consumed its line
        // feed. A last line without a line end is returned as well, and only the call after it
        // gives false.
        bool bAny = false;
        while (n < static_cast<size_t>(FACE_HOST_LINE_MAX)) {
            // The buffer is refilled only once it is used up, so a line may span two reads without
            // losing bytes.
            if (m_uPos == m_uLen) {
                m_uLen = m_file.Read(m_abBuffer, sizeof(m_abBuffer));
                m_uPos = 0;
                if (m_uLen == 0) {
                    break;
                }
            }
            const char c = static_cast<char>(m_abBuffer[m_uPos++]);
            bAny = true;
            pszLine[n++] = c;
            if (c == '\n') {
                break;
            }
        }
        pszLine[n] = '\0';
        // Cut at the first carriage return or line feed.
        pszLine[std::strcspn(pszLine, "\r\n")] = '\0';
        return bAny;
    }

private:
    plat::File m_file;
    u8 m_abBuffer[4096];
    size_t m_uPos = 0;
    size_t m_uLen = 0;
};

// Whitespace-separated fields of a line; false when a field is longer than
// a name may be.
bool SplitFields(const char* pszLine, char (*pFields)[FACE_HOST_NAME_MAX + 1], s32 nMax, s32* pCount)
{
    s32 n = 0;
    const char* p = pszLine;
    while (*p != '\0' && n < nMax) {
        while (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f') {
            ++p;
        }
        // Trailing blanks end here, so they do not count as an empty field.
        if (*p == '\0') {
            break;
        }
        size_t uLen = 0;
        while (p[uLen] != '\0' && p[uLen] != ' ' && p[uLen] != '\t' && p[uLen] != '\v' && p[uLen] != '\f') {
            ++uLen;
        }
        // Checked before the copy, because a field buffer has room for FACE_HOST_NAME_MAX bytes
        // and the terminator.
        if (uLen > static_cast<size_t>(FACE_HOST_NAME_MAX)) {
            return false;
        }
        std::memcpy(pFields[n], p, uLen);
        pFields[n][uLen] = '\0';
        ++n;
        p += uLen;
    }
    *pCount = n;
    return true;
}

// A whole field as a decimal integer.
bool ParseInt(const char* psz, s32* pValue)
{
    char* pEnd = nullptr;
    const long l = std::strtol(psz, &pEnd, 10);
    // Where long is wider than 32 bits, the range test keeps the cast to s32 from cutting the
    // value.
    if (pEnd == psz || *pEnd != '\0' || l < std::numeric_limits<s32>::min() || l > std::numeric_limits<s32>::max()) {
        return false;
    }
    *pValue = static_cast<s32>(l);
    return true;
}

// The whole file in a zero-filled calloc block.
bool ReadWholeFile(const char* pszPath, u32* puSize, u8** ppData)
{
    plat::File file;
    if (!file.Open(pszPath, plat::FileMode::Read)) {
        return false;
    }
    const s64 iSize = file.Size();
    if (iSize < 0 || iSize > static_cast<s64>(std::numeric_limits<u32>::max())) {
        return false;
    }
    const size_t uSize = static_cast<size_t>(iSize);
    // At least one byte is requested, since calloc may return null for a size of 0 and an empty
    // file would then look like a failed allocation.
    u8* pData = static_cast<u8*>(std::calloc(uSize != 0 ? uSize : 1, 1));
    if (pData == nullptr) {
        return false;
    }
    // A short read fails the whole load, so callers do not get a block whose tail is only zero
    // fill.
    if (file.Read(pData, uSize) != uSize) {
        std::free(pData);
        return false;
    }
    *puSize = static_cast<u32>(uSize);
    *ppData = pData;
    return true;
}

void ReleaseTexture(plat::Texture* pTexture)
{
    if (pTexture != nullptr) {
        pTexture->Release();
    }
}

}  // namespace

// FaceSetDepth is called only after both lines have parsed, so an absent or incomplete settings
// file leaves the instance's depth values alone. FaceHostLoadFolder ignores the result, which
// makes the file optional.
bool FaceHostReadSettings(FaceInstance* pInst, const char* pszFolder)
{
    char szPath[kPathBytes];
    LineReader reader;
    if (!FaceHostJoinPath(pszFolder, "Config.txt", szPath, sizeof(szPath)) || !reader.Open(szPath)) {
        return false;
    }
    char szLine[FACE_HOST_LINE_MAX + 1];
    s32 a = 0, b = 0;
    // Both integers must be present for the file to be accepted, although their values go no
    // further.
    if (!reader.Next(szLine) || std::sscanf(szLine, "%d %d", &a, &b) != 2) {
        return false;
    }
    f32 fScale = 0.0f, fPivot = 0.0f;
    if (!reader.Next(szLine) || std::sscanf(szLine, "%f %f", &fScale, &fPivot) != 2) {
        return false;
    }
    FaceSetDepth(pInst, fScale, fPivot);
    return true;
}

namespace {

enum Section { SECTION_DRAW, SECTION_ZMAP, SECTION_TORSOMAP };

// A gray map of another size than the instance's base maps: the set-up
// samples every map at the base maps' size, which would read past a
// smaller block. The debug sink hears of it.
bool WrongMapSize(const char* pszPath, s32 nWidth, s32 nHeight, s32 nWantWidth, s32 nWantHeight)
{
    if (nWidth == nWantWidth && nHeight == nWantHeight) {
        return false;
    }
    if (g_pDebugSink != nullptr) {
        char szText[kPathBytes + 96];
        std::snprintf(szText, sizeof(szText), "illegal file size: \"%s\" must be %d x %d like the base maps.\n", pszPath,
                      nWantWidth, nWantHeight);
        g_pDebugSink(szText);
    }
    return true;
}

// One gray map of the layer list into a slot; true when it loaded (a map
// already there from an earlier line of the same id is then replaced, and
// kept when the new one fails). Once base maps are set, a map must have
// their size.
bool LoadMapEntry(const FaceInstance* pInst, const char* pszFolder, const char* pszFile, u8** ppSlot,
                  FaceHostContext* pContext)
{
    // The path is built here and not by FaceHostReadFile, because FaceHostLoadGrayMap takes a
    // complete path.
    char szPath[kPathBytes];
    if (!FaceHostJoinPath(pszFolder, pszFile, szPath, sizeof(szPath))) {
        return false;
    }
    u8* pMap = nullptr;
    s32 w = 0, h = 0;
    // The size is compared only after a successful load, since w and h mean nothing otherwise.
    // While the instance has no base map size, a map of any size is accepted.
    if (FaceHostLoadGrayMap(szPath, &pMap, &w, &h, pContext) != 1 ||
        (pInst->nBaseMapWidth > 0 && pInst->nBaseMapHeight > 0 &&
         WrongMapSize(szPath, w, h, pInst->nBaseMapWidth, pInst->nBaseMapHeight))) {
        // FaceHostLoadGrayMap can fail and still leave a block in pMap, when the lock fails after
        // the allocation. The free covers that case and the wrong size; for null it does nothing.
        std::free(pMap);
        return false;
    }
    // The old block goes only now that its replacement is ready. The instance may still point to
    // the old one, so the caller must register the new map straight after a true result.
    std::free(*ppSlot);
    *ppSlot = pMap;
    return true;
}

}  // namespace

// Each line stands alone: one that does not parse or load is skipped and reading goes on. The
// layer slots and the map slots must hold null or owned pointers on entry, because a map slot is
// freed when it is replaced.
s32 FaceHostReadLayerList(FaceInstance* pInst, const char* pszFolder, FaceTexture** ppLayers, FaceTexture** ppBase,
                          s32 nMode, FaceHostMapSlots* pMaps, FaceHostContext* pContext)
{
    char szPath[kPathBytes];
    LineReader reader;
    if (!FaceHostJoinPath(pszFolder, "layername.txt", szPath, sizeof(szPath)) || !reader.Open(szPath)) {
        return 0;
    }
    // Only the low byte of the mode counts, so 0x102 selects the alternate mode just as 2 does.
    // The base texture must already be loaded at this point, since *ppBase is looked at once,
    // before the first line.
    const bool bAlt = ppBase != nullptr && *ppBase != nullptr && (nMode & 0xFF) == FACE_HOST_MODE_ALT;
    Section eSection = SECTION_DRAW;
    s32 nNextSlot = 0;
    char szLine[FACE_HOST_LINE_MAX + 1];
    char aszField[3][FACE_HOST_NAME_MAX + 1];
    while (reader.Next(szLine)) {
        if (szLine[0] == '\0') {
            continue;
        }
        if (szLine[0] == ';') {
            if (std::strcmp(szLine, ";DRAW") == 0) {
                eSection = SECTION_DRAW;
            } else if (std::strcmp(szLine, ";ZMAP") == 0) {
                eSection = SECTION_ZMAP;
            } else if (std::strcmp(szLine, ";TORSOMAP") == 0) {
                eSection = SECTION_TORSOMAP;
            }
            continue;  // any other ';' line is a comment
        }
        s32 nFields = 0;
        s32 nId = 0;
        // Two fields are the minimum for every section, and the first must be a whole integer, so
        // a heading or stray text is passed over.
        if (!SplitFields(szLine, aszField, 3, &nFields) || nFields < 2 || !ParseInt(aszField[0], &nId)) {
            continue;
        }
        if (eSection == SECTION_DRAW) {
            // The file is the last of up to three fields: "5 hair a.tga" and "5 a.tga" both load
            // a.tga, and the middle name is not used.
            const char* pszFile = nFields >= 3 ? aszField[2] : aszField[1];
            // Skips the line and does not end the loop, because map sections may still follow the
            // last texture.
            if (nNextSlot >= FACE_HOST_LAYER_SLOTS) {
                continue;  // every layer slot is taken
            }
            u32 uSize = 0;
            u8* pProbe = nullptr;
            // Reads the file once just to learn whether it can be opened, before a slot is given
            // out; the bytes are dropped and the texture loader reads them again.
            if (FaceHostReadFile(pszFolder, pszFile, &uSize, &pProbe) == 0) {
                continue;  // a missing file takes no slot
            }
            std::free(pProbe);
            // The slot is used up from here on, even if the image then fails to decode, so the
            // returned count can exceed the number of textures made.
            FaceTexture** ppSlot = &ppLayers[nNextSlot++];
            FaceHostLoadLayerTexture(pszFolder, pszFile, 255, ppSlot, pContext);
            if (bAlt) {
                FaceSetLayerTextureAlt(pInst, nId, *ppSlot);
            } else {
                FaceSetLayerTexture(pInst, nId, *ppSlot);
            }
        } else if (eSection == SECTION_ZMAP) {
            // The third field must be present but its content is not used. The id range keeps the
            // index into apZMap valid and stays clear of ids 0 to 2.
            if (nFields < 3 || nId < FACE_HOST_ZMAP_FIRST || nId > FACE_HOST_ZMAP_LAST) {
                continue;
            }
            // Registration follows only a successful load, so a failed line leaves an earlier map
            // of the same id in place and registered.
            if (LoadMapEntry(pInst, pszFolder, aszField[1], &pMaps->apZMap[nId], pContext)) {
                FaceSetZMap(pInst, nId, pMaps->apZMap[nId]);
            }
        } else {
            if (nId < 0 || nId > FACE_HOST_TORSOMAP_LAST) {
                continue;
            }
            if (LoadMapEntry(pInst, pszFolder, aszField[1], &pMaps->apTorsoMap[nId], pContext)) {
                FaceSetTorsoMap(pInst, nId, pMaps->apTorsoMap[nId]);
            }
        }
    }
    return nNextSlot;
}

// Call it after FaceSetup, which still needs the maps, and before the slots go out of scope, since
// they hold the only owning pointers. With a null instance the blocks are just freed.
void FaceHostFreeMapSlots(FaceInstance* pInst, FaceHostMapSlots* pMaps)
{
    for (s32 i = 0; i < FACE_Z_MAPS; ++i) {
        // The instance's pointer is cleared only if it is this very block; a map registered from
        // elsewhere is left alone.
        if (pMaps->apZMap[i] != nullptr && pInst != nullptr && pInst->apZMap[i] == pMaps->apZMap[i]) {
            pInst->apZMap[i] = nullptr;
        }
        std::free(pMaps->apZMap[i]);
        pMaps->apZMap[i] = nullptr;
    }
    for (s32 i = 0; i < FACE_TORSO_MAPS; ++i) {
        if (pMaps->apTorsoMap[i] != nullptr && pInst != nullptr && pInst->apTorsoMap[i] == pMaps->apTorsoMap[i]) {
            pInst->apTorsoMap[i] = nullptr;
        }
        std::free(pMaps->apTorsoMap[i]);
        pMaps->apTorsoMap[i] = nullptr;
    }
}

// The image is returned as a pointer into pBlock, not as a copy, so the block must outlive its
// use. Example: with area 20, count 2 and offsets 0 and 30, the table fills bytes 12 to 19 and the
// image is the 30 bytes from byte 20, so the block must have at least 50 bytes.
bool FaceFindTexImage(const void* pBlock, size_t uSize, const u8** ppImage, size_t* puImageSize)
{
    if (pBlock == nullptr || uSize < sizeof(FaceTexBlockHeader)) {
        return false;
    }
    const u8* p = static_cast<const u8*>(pBlock);
    const u32 uArea = ReadU32(p + offsetof(FaceTexBlockHeader, uImageArea));
    const u32 uCount = ReadU32(p + offsetof(FaceTexBlockHeader, uImageCount));
    const u32 uAreaEnd = ReadU32(p + offsetof(FaceTexBlockHeader, uAreaEnd));
    if (uCount == 0) {
        return false;
    }
    // The offset table: only the entries read (image 0, and image 1 as its end).
    const u64 uTableNeeded = static_cast<u64>(FACE_TEX_OFFSETS_AT) + 4u * (uCount > 1 ? 2u : 1u);
    // The whole table must fit, not just the entries read. The product is formed in 64 bits,
    // because a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
    if (uTableNeeded > uSize || static_cast<u64>(FACE_TEX_OFFSETS_AT) + 4u * static_cast<u64>(uCount) > uSize) {
        return false;
    }
    const u32 uStart = ReadU32(p + FACE_TEX_OFFSETS_AT);
    // The end of the area is used only when there is no second image whose offset marks the end of
    // the first.
    const u32 uEnd = uCount > 1 ? ReadU32(p + FACE_TEX_OFFSETS_AT + 4) : uAreaEnd;
    // The order of the tests matters: uArea is known to be at most uSize before it is subtracted,
    // so the difference cannot wrap. An end equal to the start is refused as an empty image.
    if (uArea > uSize || uEnd <= uStart || uEnd > uSize - uArea) {
        return false;
    }
    *ppImage = p + uArea + uStart;
    *puImageSize = uEnd - uStart;
    return true;
}

void FaceHostSetDebugSink(FaceHostDebugSink pSink)
{
    g_pDebugSink = pSink;
}

bool FaceHostIsPlainName(const char* pszName)
{
    if (pszName == nullptr || pszName[0] == '\0' || std::strcmp(pszName, ".") == 0 ||
        std::strcmp(pszName, "..") == 0) {
        return false;
    }
    for (const u8* p = reinterpret_cast<const u8*>(pszName); *p != '\0'; ++p) {
        // In Shift-JIS the second byte of a character may be 0x5C, the code of the backslash, so a
        // byte-by-byte search would refuse valid names. The test of p[1] keeps the skip from
        // stepping over the terminator when a lead byte ends the name.
        if (plat::IsSjisLeadByte(*p) && p[1] != '\0') {
            ++p;  // the trail byte of a two-byte character is no separator
            continue;
        }
        if (*p == '/' || *p == '\\' || *p == ':') {
            return false;
        }
    }
    return true;
}

bool FaceHostJoinPath(const char* pszFolder, const char* pszName, char* pOut, size_t uOutSize)
{
    // The zero size is refused here because the overflow branch below writes pOut[0]. On this
    // return pOut is not touched.
    if (pszFolder == nullptr || pszFolder[0] == '\0' || !FaceHostIsPlainName(pszName) || uOutSize == 0) {
        return false;
    }
    const int n = std::snprintf(pOut, uOutSize, "%s/%s", pszFolder, pszName);
    // snprintf returns the length without the terminator, so a result equal to the buffer size is
    // already cut: "a/b.tga" has 7 characters and needs 8 bytes. The cut path is emptied so that
    // it cannot be opened by mistake.
    if (n < 0 || static_cast<size_t>(n) >= uOutSize) {
        pOut[0] = '\0';
        return false;
    }
    return true;
}

// Also gives 0 for a null path, an empty file and a size beyond 32 bits, so a 0 does not tell
// these cases apart.
u32 FaceHostGetFileSize(const char* pszPath)
{
    plat::File file;
    if (pszPath == nullptr || !file.Open(pszPath, plat::FileMode::Read)) {
        return 0;
    }
    const s64 iSize = file.Size();
    if (iSize <= 0 || iSize > static_cast<s64>(std::numeric_limits<u32>::max())) {
        return 0;
    }
    return static_cast<u32>(iSize);
}

s32 FaceHostReadFile(const char* pszFolder, const char* pszName, u32* puSize, u8** ppData)
{
    char szPath[kPathBytes];
    if (!FaceHostJoinPath(pszFolder, pszName, szPath, sizeof(szPath))) {
        return 0;
    }
    return ReadWholeFile(szPath, puSize, ppData) ? 1 : 0;
}

s32 FaceHostLoadImageTexture(FaceHostContext* pContext, const void* pData, size_t uSize, s32 nColour,
                             FaceTexture** ppOut)
{
    if (pContext == nullptr || pContext->pDevice == nullptr || pData == nullptr || ppOut == nullptr) {
        return 0;
    }
    // The default sizes leave the dimensions to the platform, which may enlarge the level; the
    // mask loop therefore goes by the level's description and not by the image's size.
    plat::TextureLoadParams params;
    params.uWidth = plat::SIZE_DEFAULT;
    params.uHeight = plat::SIZE_DEFAULT;
    params.uMipLevels = 1;
    params.eFormat = plat::FMT_A8R8G8B8;
    params.ePool = plat::POOL_MANAGED;
    plat::Texture* pTexture = nullptr;
    plat::ImageInfo info{};
    if (plat::CreateTextureFromMemory(pContext->pDevice, pData, uSize, params, &pTexture, &info) !=
        plat::RESULT_OK) {
        return 0;
    }
    // info describes the source file, whereas the texture has already been converted to 32-bit
    // ARGB; only the former still shows that the image was gray.
    if (info.eFormat == plat::FMT_L8) {
        // A gray image is a mask: colour nColour everywhere, alpha = gray.
        // The whole level is rewritten, so a level enlarged from the file
        // keeps the same mask.
        plat::SurfaceDesc desc{};
        plat::LockedRect locked{};
        if (pTexture->GetLevelDesc(0, &desc) == plat::RESULT_OK &&
            pTexture->LockRect(0, &locked, nullptr, 0) == plat::RESULT_OK) {
            const u32 uColour = static_cast<u32>(nColour) & 0xFFu;
            for (u32 y = 0; y < desc.uHeight; ++y) {
                // Rows are found through the pitch, which may be larger than four bytes per pixel
                // times the width.
                u8* pRow = static_cast<u8*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.iPitch;
                for (u32 x = 0; x < desc.uWidth; ++x) {
                    u32 uPixel = 0;
                    std::memcpy(&uPixel, pRow + x * 4u, 4);
                    // After conversion the gray level stands in each colour channel, so the lowest
                    // byte is enough. Gray 0x80 with colour 255 becomes 0x80FFFFFF: white at about
                    // half opacity.
                    const u32 uGray = uPixel & 0xFFu;
                    uPixel = uGray << 24 | uColour << 16 | uColour << 8 | uColour;
                    std::memcpy(pRow + x * 4u, &uPixel, 4);
                }
            }
            pTexture->UnlockRect(0);
        }
    }
    // The holder takes over the texture reference, and FaceHostFreeTexture later gives up both. If
    // the holder cannot be allocated, the texture has no other owner and is released here.
    FaceTexture* pHolder = new (std::nothrow) FaceTexture{pTexture};
    if (pHolder == nullptr) {
        ReleaseTexture(pTexture);
        return 0;
    }
    *ppOut = pHolder;
    return 1;
}

s32 FaceHostLoadBaseTexture(const void* pBlock, size_t uSize, s32 nColour, FaceTexture** ppOut,
                            FaceHostContext* pContext)
{
    const u8* pImage = nullptr;
    size_t uImageSize = 0;
    if (!FaceFindTexImage(pBlock, uSize, &pImage, &uImageSize)) {
        return 0;
    }
    return FaceHostLoadImageTexture(pContext, pImage, uImageSize, nColour, ppOut);
}

s32 FaceHostLoadLayerTexture(const char* pszFolder, const char* pszName, s32 nColour, FaceTexture** ppOut,
                             FaceHostContext* pContext)
{
    u32 uSize = 0;
    u8* pData = nullptr;
    if (FaceHostReadFile(pszFolder, pszName, &uSize, &pData) == 0) {
        return 0;
    }
    // The file bytes are needed only while decoding, so they are freed whatever the result.
    const s32 nResult = FaceHostLoadImageTexture(pContext, pData, uSize, nColour, ppOut);
    std::free(pData);
    return nResult;
}

void FaceHostFreeTexture(FaceTexture* pTexture)
{
    if (pTexture == nullptr) {
        return;
    }
    ReleaseTexture(pTexture->pTexture);
    delete pTexture;
}

s32 FaceHostLoadGrayMap(const char* pszPath, u8** ppOut, s32* pWidth, s32* pHeight, FaceHostContext* pContext)
{
    // The size query also turns away null paths and empty files before anything is allocated.
    if (pContext == nullptr || pContext->pDevice == nullptr || ppOut == nullptr || pWidth == nullptr ||
        pHeight == nullptr || FaceHostGetFileSize(pszPath) == 0) {
        return 0;
    }
    u32 uSize = 0;
    u8* pBytes = nullptr;
    if (!ReadWholeFile(pszPath, &uSize, &pBytes)) {
        return 0;
    }
    // The file's own size and format, in system memory: the map is the
    // file's pixels one for one.
    plat::TextureLoadParams params;
    params.uWidth = plat::SIZE_DEFAULT_NONPOW2;
    params.uHeight = plat::SIZE_DEFAULT_NONPOW2;
    params.uMipLevels = 1;
    params.eFormat = plat::FMT_UNKNOWN;
    params.ePool = plat::POOL_SYSTEM_MEM;
    plat::Texture* pTexture = nullptr;
    plat::ImageInfo info{};
    const plat::Result eResult =
        plat::CreateTextureFromMemory(pContext->pDevice, pBytes, uSize, params, &pTexture, &info);
    std::free(pBytes);
    if (eResult != plat::RESULT_OK) {
        return 0;
    }
    plat::SurfaceDesc desc{};
    // Both formats are checked: the file must be 8-bit gray, and the texture must really have been
    // made in that format, because the copy below takes one byte per pixel.
    if (info.eFormat != plat::FMT_L8 || pTexture->GetLevelDesc(0, &desc) != plat::RESULT_OK ||
        desc.eFormat != plat::FMT_L8) {
        if (g_pDebugSink != nullptr) {
            char szText[kPathBytes + 64];
            std::snprintf(szText, sizeof(szText), "illegal file format: \"%s\" must be 8bit gray scale.\n", pszPath);
            g_pDebugSink(szText);
        }
        ReleaseTexture(pTexture);
        return 0;
    }
    // The platform may make the texture larger or smaller than the image. The smaller of each pair
    // keeps the copy inside the locked level and leaves out padding beyond the image.
    const u32 uWidth = info.uWidth < desc.uWidth ? info.uWidth : desc.uWidth;
    const u32 uHeight = info.uHeight < desc.uHeight ? info.uHeight : desc.uHeight;
    // The extra byte keeps the request above zero. The outs are filled before the lock, so the
    // caller must free *ppOut even when the result is 0.
    u8* pMap = static_cast<u8*>(std::malloc(static_cast<size_t>(uWidth) * uHeight + 1));
    if (pMap == nullptr) {
        ReleaseTexture(pTexture);
        return 0;
    }
    *pWidth = static_cast<s32>(uWidth);
    *pHeight = static_cast<s32>(uHeight);
    *ppOut = pMap;
    plat::LockedRect locked{};
    s32 nResult = 0;
    if (pTexture->LockRect(0, &locked, nullptr, plat::LOCK_READ_ONLY) == plat::RESULT_OK) {
        for (u32 y = 0; y < uHeight; ++y) {
            // Flips the rows: with a height of 4, row 0 of the map comes from row 3 of the
            // texture. The map is packed, without the padding the pitch may include.
            const u8* pSrc = static_cast<const u8*>(locked.pBits) + static_cast<ptrdiff_t>(uHeight - 1 - y) * locked.iPitch;
            std::memcpy(pMap + static_cast<size_t>(y) * uWidth, pSrc, uWidth);
        }
        pTexture->UnlockRect(0);
        nResult = 1;
    }
    ReleaseTexture(pTexture);
    return nResult;
}

s32 FaceHostLoadBaseMap(const char* pszFolder, s32 nId, s32* pWidth, s32* pHeight, u8** ppOut,
                        FaceHostContext* pContext)
{
    // Guards the index into kBaseMapNames.
    if (nId < 0 || nId > 2) {
        return 0;
    }
    char szPath[kPathBytes];
    if (!FaceHostJoinPath(pszFolder, kBaseMapNames[nId], szPath, sizeof(szPath))) {
        return 0;
    }
    return FaceHostLoadGrayMap(szPath, ppOut, pWidth, pHeight, pContext);
}

// The slots must hold null or owned pointers on entry, because the failure paths free whatever
// they find there. ppFixed is not filled here, yet its textures are freed on failure too.
// ppBaseMaps needs three entries even when only two maps are loaded, as all three are read.
FaceInstance* FaceHostLoadFolder(const void* pModel, size_t uModelSize, const char* pszFolder, const void* pTexBlock,
                                 size_t uTexSize, FaceTexture** ppFixed, FaceTexture** ppLayers,
                                 FaceTexture** ppBase, u8** ppBaseMaps, s32 nMode, FaceHostContext* pContext)
{
    FaceInstance* pInst = FaceCreate(pModel, uModelSize);
    if (pInst == nullptr) {
        return nullptr;
    }
    const s32 nModelType = FaceGetInfo(pInst, 0);
    const s32 anBaseIds[3] = {0, 1, 2};
    const s32 nBaseCount = nModelType == 0 ? 3 : 2;

    // A base texture that fails to load does not end the load; *ppBase then decides whether the
    // layer list can use the alternate mode.
    if (ppBase != nullptr && FaceHostLoadBaseTexture(pTexBlock, uTexSize, 255, ppBase, pContext) == 1) {
        FaceSetBaseTexture(pInst, *ppBase);
    }
    const bool bFolder = pszFolder != nullptr && pszFolder[0] != '\0';
    if (bFolder) {
        FaceHostReadSettings(pInst, pszFolder);
    }
    if (ppBaseMaps != nullptr) {
        // The base maps share the size of the face's depth map (id 0, read
        // first); one of another size fails the load like a missing one.
        s32 nWidth = 0, nHeight = 0;
        // Map 0 must come first, since its size is the measure for the others. A rejected map
        // already sits in its slot, so FaceHostFreeFolder frees it with the rest. Without a folder
        // the first path cannot be built and the load fails.
        for (s32 k = 0; k < nBaseCount; ++k) {
            s32 w = 0, h = 0;
            if (FaceHostLoadBaseMap(pszFolder, anBaseIds[k], &w, &h, &ppBaseMaps[k], pContext) != 1 ||
                (k > 0 && WrongMapSize(kBaseMapNames[anBaseIds[k]], w, h, nWidth, nHeight))) {
                FaceHostFreeFolder(pInst, ppFixed, ppLayers, ppBase, ppBaseMaps);
                return nullptr;
            }
            if (anBaseIds[k] == 0) {
                nWidth = w;
                nHeight = h;
            }
        }
        const void* apMaps[3] = {ppBaseMaps[0], ppBaseMaps[1], ppBaseMaps[2]};
        FaceSetBaseMaps(pInst, nBaseCount, anBaseIds, nWidth, nHeight, apMaps);
    }
    // Must start out all null: replacing a map frees the old slot value, and the clean-up later
    // frees every slot.
    FaceHostMapSlots maps = {};
    if (bFolder) {
        FaceHostReadLayerList(pInst, pszFolder, ppLayers, ppBase, nMode, &maps, pContext);
    }
    // The set-up takes what it needs of the gray maps; the blocks go
    // afterwards, and the instance keeps no pointer to them.
    const s32 nSetup = FaceSetup(pInst);
    // Done before the result is looked at, so the maps are freed on both outcomes and while the
    // instance still exists.
    FaceHostFreeMapSlots(pInst, &maps);
    if (nSetup != 1) {
        FaceHostFreeFolder(pInst, ppFixed, ppLayers, ppBase, ppBaseMaps);
        return nullptr;
    }
    return pInst;
}

void FaceHostFreeFolder(FaceInstance* pInst, FaceTexture** ppFixed, FaceTexture** ppLayers, FaceTexture** ppBase,
                        u8** ppBaseMaps)
{
    // The type is read first because it sets how many slots are freed and the instance is gone at
    // the end. A null instance counts as type 0, which takes the larger counts, so those slots
    // must be valid then.
    const s32 nModelType = pInst != nullptr ? FaceGetInfo(pInst, 0) : 0;
    if (ppFixed != nullptr) {
        const s32 nFixed = nModelType == 0 ? 14 : 10;
        for (s32 i = 0; i < nFixed; ++i) {
            FaceHostFreeTexture(ppFixed[i]);
            ppFixed[i] = nullptr;
        }
    }
    if (ppLayers != nullptr) {
        for (s32 i = 0; i < FACE_HOST_LAYER_SLOTS; ++i) {
            // Empty slots are fine, as FaceHostFreeTexture ignores null. Setting each slot to null
            // afterwards means a second call does not free the same texture twice.
            FaceHostFreeTexture(ppLayers[i]);
            ppLayers[i] = nullptr;
        }
    }
    if (ppBase != nullptr) {
        FaceHostFreeTexture(*ppBase);
        *ppBase = nullptr;
    }
    if (ppBaseMaps != nullptr) {
        const s32 nMaps = nModelType == 0 ? 3 : 2;
        for (s32 i = 0; i < nMaps; ++i) {
            std::free(ppBaseMaps[i]);
            ppBaseMaps[i] = nullptr;
        }
    }
    // The instance goes last, after the textures and maps. The caller must not use pInst after
    // this.
    FaceDestroy(pInst);
}
