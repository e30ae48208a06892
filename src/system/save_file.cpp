/*
 * Builds and parses save files as a header block followed by the payload. Write assembles the
 * whole file image in one buffer, saves it under a temporary sibling name and then swaps it in.
 * Read gathers header and payload in its own buffers and touches the caller's memory only after
 * the last step that can fail. ReadHeaders runs Read once per path, and Encode, Stamp and Decode
 * share the offsets of SaveHeader, so a change to that struct changes the file format.
 */
#include "system/save_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "system/cfileio.h"

namespace {

constexpr size_t kTitleBytes = sizeof(SaveHeader::szTitle);
constexpr size_t kDescriptionBytes = sizeof(SaveHeader::szDescription);

// Stores the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void PutU32(u8* pBlock, size_t uOffset, u32 uValue)
{
    pBlock[uOffset + 0] = static_cast<u8>(uValue);
    pBlock[uOffset + 1] = static_cast<u8>(uValue >> 8);
    pBlock[uOffset + 2] = static_cast<u8>(uValue >> 16);
    pBlock[uOffset + 3] = static_cast<u8>(uValue >> 24);
}

// A text field: the bytes up to the terminator, the rest zero.
void PutText(u8* pBlock, size_t uOffset, const char* pszText, size_t uField)
{
    // The limit of uField - 1 leaves at least one byte of the cleared field as the terminator, so
    // a text that fills its field loses its last byte.
    const size_t uLength = ::strnlen(pszText, uField - 1);
    std::memset(pBlock + uOffset, 0, uField);
    std::memcpy(pBlock + uOffset, pszText, uLength);
}

// Year, month, day, hour, minute and second, one u32 each from +0x2408.
void PutDateTime(u8* pBlock, const plat::LocalDateTime& dt)
{
    const u32 aFields[] = {dt.uYear, dt.uMonth, dt.uDay, dt.uHour, dt.uMinute, dt.uSecond};
    for (size_t i = 0; i < 6; ++i) {
        // Relies on the six date fields lying next to each other in SaveHeader: i = 5 gives 0x2408
        // + 20 = 0x241C, the seconds.
        PutU32(pBlock, offsetof(SaveHeader, uYear) + 4 * i, aFields[i]);
    }
}

// Runs after EncodeSaveHeader in Write, so these values win over whatever length, flag and date
// the caller's header held.
void StampHeader(u8* pBlock, u32 uPayloadLength)
{
    PutU32(pBlock, offsetof(SaveHeader, uPayloadLength), uPayloadLength);
    pBlock[offsetof(SaveHeader, uFlag)] = 1;
    PutDateTime(pBlock, plat::GetLocalDateTime());
}

// The name the new bytes are written under before they replace the file:
// same folder and same length (so any path the file table takes will do),
// its last byte swapped.
bool MakeTempPath(const char* pszPath, std::string* pTemp)
{
    if (!plat::ResolvePath(pszPath, pTemp, true) || pTemp->empty() || pTemp->back() == '/') {
        return false;
    }
    // The swap has two cases so that the result always differs from the target: "slot.dat" gives
    // "slot.da~", and "slot~" gives "slot_".
    pTemp->back() = pTemp->back() == '~' ? '_' : '~';
    return true;
}

// Storage from the aligned operator new[] must go back through the matching aligned delete, which
// the default deleter of unique_ptr would not call here.
struct AlignedDelete {
    void operator()(u8* p) const { ::operator delete[](p, std::align_val_t{16}); }
};
using AlignedBlock = std::unique_ptr<u8[], AlignedDelete>;

// Returns an empty pointer when memory runs out instead of throwing. The zero fill matters to the
// file: nothing writes the header block between 0x2424 and 0x8000 afterwards.
AlignedBlock AllocZeroed(size_t uBytes)
{
    AlignedBlock block(static_cast<u8*>(::operator new[](uBytes, std::align_val_t{16}, std::nothrow)));
    if (block) {
        std::memset(block.get(), 0, uBytes);
    }
    return block;
}

// Closes the table entry when the scope ends (unless Release()d).
class EntryCloser {
public:
    // A negative index means there is nothing to close.
    explicit EntryCloser(int iIndex) : m_iIndex(iIndex) {}
    ~EntryCloser()
    {
        if (m_iIndex >= 0) {
            CFileIO::Close(m_iIndex);
        }
    }
    // Not copyable, since two owners would close the same table entry twice.
    EntryCloser(const EntryCloser&) = delete;
    EntryCloser& operator=(const EntryCloser&) = delete;
    // Closes now and returns the close result.
    int CloseNow()
    {
        const int iResult = CFileIO::Close(m_iIndex);
        // Cleared even when the close failed, so the destructor does not close the entry a second
        // time.
        m_iIndex = -1;
        return iResult;
    }

private:
    int m_iIndex;
};

}  // namespace

void EncodeSaveHeader(const SaveHeader& header, u8* pBlock)
{
    PutText(pBlock, offsetof(SaveHeader, szTitle), header.szTitle, kTitleBytes);
    PutText(pBlock, offsetof(SaveHeader, szDescription), header.szDescription, kDescriptionBytes);
    PutU32(pBlock, offsetof(SaveHeader, uPayloadLength), header.uPayloadLength);
    pBlock[offsetof(SaveHeader, uFlag)] = header.uFlag;
    std::memset(pBlock + offsetof(SaveHeader, aPad), 0, sizeof(header.aPad));
    plat::LocalDateTime dt;
    dt.uYear = header.uYear;
    dt.uMonth = header.uMonth;
    dt.uDay = header.uDay;
    dt.uHour = header.uHour;
    dt.uMinute = header.uMinute;
    dt.uSecond = header.uSecond;
    PutDateTime(pBlock, dt);
    PutU32(pBlock, offsetof(SaveHeader, uReserved), header.uReserved);
}

bool DecodeSaveHeader(const ByteView& block, SaveHeader* pHeader)
{
    // The one length check covers every Ptr and Get below, because they all stay under
    // SAVE_HEADER_BYTES.
    if (!block.Has(0, SAVE_HEADER_BYTES)) {
        return false;
    }
    SaveHeader header;
    std::memcpy(header.szTitle, block.Ptr(offsetof(SaveHeader, szTitle), kTitleBytes), kTitleBytes);
    // The file may hold a field with no terminator, so the last byte is overwritten rather than
    // trusted.
    header.szTitle[kTitleBytes - 1] = '\0';
    std::memcpy(header.szDescription, block.Ptr(offsetof(SaveHeader, szDescription), kDescriptionBytes),
                kDescriptionBytes);
    header.szDescription[kDescriptionBytes - 1] = '\0';
    header.uPayloadLength = block.Get<u32>(offsetof(SaveHeader, uPayloadLength));
    header.uFlag = block.Get<u8>(offsetof(SaveHeader, uFlag));
    std::memset(header.aPad, 0, sizeof(header.aPad));
    header.uYear = block.Get<u32>(offsetof(SaveHeader, uYear));
    header.uMonth = block.Get<u32>(offsetof(SaveHeader, uMonth));
    header.uDay = block.Get<u32>(offsetof(SaveHeader, uDay));
    header.uHour = block.Get<u32>(offsetof(SaveHeader, uHour));
    header.uMinute = block.Get<u32>(offsetof(SaveHeader, uMinute));
    header.uSecond = block.Get<u32>(offsetof(SaveHeader, uSecond));
    header.uReserved = block.Get<u32>(offsetof(SaveHeader, uReserved));
    *pHeader = header;
    return true;
}

int SaveFile::Write(const SaveFileRequest& request)
{
    // The upper bound keeps header block plus payload within s32, the type CFileIO::Write takes
    // for its length: the largest payload is 2147483647 - 32768 = 2147450879 bytes.
    if (request.iPayloadLength <= 0 || request.pPayload == nullptr || request.pszPath == nullptr ||
        request.iPayloadLength > INT32_MAX - static_cast<s32>(SAVE_HEADER_BLOCK)) {
        return -1;
    }
    std::string sTemp;
    if (!MakeTempPath(request.pszPath, &sTemp)) {
        return -1;
    }
    const size_t uTotal = SAVE_HEADER_BLOCK + static_cast<size_t>(request.iPayloadLength);
    AlignedBlock block = AllocZeroed(uTotal);
    if (!block) {
        return -1;
    }
    m_pWriteBuffer = block.get();
    m_uWriteLength = uTotal;

    if (request.pHeader) {
        EncodeSaveHeader(*request.pHeader, m_pWriteBuffer);
    }
    // Without a caller's header the two texts stay zero from the allocation, but length, flag and
    // date are still stamped.
    StampHeader(m_pWriteBuffer, static_cast<u32>(request.iPayloadLength));
    std::memcpy(m_pWriteBuffer + SAVE_HEADER_BLOCK, request.pPayload, static_cast<size_t>(request.iPayloadLength));

    int iResult = -1;
    const int iIndex = CFileIO::Create(sTemp.c_str());
    if (iIndex >= 0) {
        const int iWrite = CFileIO::Write(iIndex, m_pWriteBuffer, static_cast<s32>(uTotal));
        // Closed whether or not the write worked. The close result counts too, and the file must
        // be closed before it is renamed over the target.
        const int iClose = CFileIO::Close(iIndex);
        if (iWrite == 0 && iClose == 0 && plat::ReplaceFile(sTemp.c_str(), request.pszPath)) {
            iResult = 0;
        } else {
            plat::RemoveFile(sTemp.c_str());
        }
    }
    // Hands back the header exactly as it went to disk, including cut texts and the new stamp. On
    // failure the caller's header is unchanged.
    if (iResult == 0 && request.pHeader) {
        DecodeSaveHeader(ByteView(m_pWriteBuffer, SAVE_HEADER_BYTES), request.pHeader);
    }
    // The block is freed on return, so the member must not keep pointing at it.
    m_pWriteBuffer = nullptr;
    m_uWriteLength = 0;
    return iResult;
}

int SaveFile::Read(const SaveFileRequest& request)
{
    const bool bHeaderOnly = (request.uFlags & SAVE_READ_HEADER_ONLY) != 0;
    if (request.pszPath == nullptr ||
        (!bHeaderOnly && (request.iPayloadLength <= 0 || request.pPayload == nullptr))) {
        return -1;
    }
    const int iIndex = CFileIO::Open(request.pszPath);
    if (iIndex < 0) {
        return -1;
    }
    EntryCloser closer(iIndex);
    const s32 iFileSize = CFileIO::GetSize(iIndex);
    // Also keeps the subtraction for uPresent below from wrapping around.
    if (iFileSize < static_cast<s32>(SAVE_HEADER_BLOCK)) {
        return -1;
    }
    std::unique_ptr<u8[]> head(new (std::nothrow) u8[SAVE_HEADER_BLOCK]);
    SaveHeader header;
    if (!head || CFileIO::ReadAt(iIndex, head.get(), SAVE_HEADER_BLOCK, 0) != 0 ||
        !DecodeSaveHeader(ByteView(head.get(), SAVE_HEADER_BLOCK), &header)) {
        return -1;
    }

    // The payload is the rest of the file, read no further than the block.
    // It is read aside first so that a failure leaves the block untouched.
    std::unique_ptr<u8[]> payload;
    size_t uCopy = 0;
    if (!bHeaderOnly) {
        // With a file of 0x8010 bytes uPresent is 16. A header length of 20 is refused, while 10
        // is accepted and all 16 bytes still count as payload.
        const u32 uPresent = static_cast<u32>(iFileSize) - SAVE_HEADER_BLOCK;
        if (header.uPayloadLength > uPresent) {
            return -1;  // cut short: the header promises more than is there
        }
        // A capacity of 12 takes 12 of those 16 bytes and still succeeds; a capacity of 32 takes
        // 16 and the other 16 end up zero.
        uCopy = std::min<size_t>(uPresent, static_cast<size_t>(request.iPayloadLength));
        // An empty payload still gets a one-byte buffer behind its zero-length read.
        payload.reset(new (std::nothrow) u8[uCopy == 0 ? 1 : uCopy]);
        if (!payload ||
            CFileIO::ReadAt(iIndex, payload.get(), static_cast<s32>(uCopy), static_cast<s32>(SAVE_HEADER_BLOCK)) != 0) {
            return -1;
        }
    }
    // The last step that can fail, so it comes before the caller's block is cleared.
    if (closer.CloseNow() != 0) {
        return -1;
    }
    if (!bHeaderOnly) {
        std::memset(request.pPayload, 0, static_cast<size_t>(request.iPayloadLength));
        std::memcpy(request.pPayload, payload.get(), uCopy);
    }
    if (request.pHeader) {
        *request.pHeader = header;
    }
    return 0;
}

// Returns 0 even when single files fail; those show only in piResults, and their headers keep
// their former contents. A null path just gives -1 for its own entry.
int SaveFile::ReadHeaders(const SaveHeaderQuery& query)
{
    if (query.ppszPaths == nullptr || query.iCount <= 0) {
        return -1;
    }
    for (s32 i = 0; i < query.iCount; ++i) {
        SaveFileRequest request;
        request.pszPath = query.ppszPaths[i];
        request.pHeader = query.pHeaders ? &query.pHeaders[i] : nullptr;
        request.uFlags = SAVE_READ_HEADER_ONLY;
        const int iResult = Read(request);
        if (query.piResults) {
            query.piResults[i] = iResult;
        }
    }
    return 0;
}

int SaveFile::Delete(const char* pszPath)
{
    if (!CFileIO::Exists(pszPath)) {
        return -1;
    }
    // The file can exist and still resist removal, which also gives -1.
    return plat::RemoveFile(pszPath) ? 0 : -1;
}

bool SaveFile::Exists(const char* pszPath)
{
    return CFileIO::Exists(pszPath);
}

SaveFile& GetSaveFile()
{
    // Built on the first call and shared by all callers, including the write buffer members.
    static SaveFile s_SaveFile;
    return s_SaveFile;
}
