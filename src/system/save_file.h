// The save-file container: every slot file and the system file are a
// 0x8000-byte header block followed by the payload, byte for byte.
//
// File layout (little-endian):
//   +0x0000 title, 1,024 bytes, zero-terminated
//   +0x0400 description, 8,192 bytes, zero-terminated, lines split by "\n"
//   +0x2400 payload length, u32
//   +0x2404 header flag, u8, always 1; +0x2405 three zero bytes
//   +0x2408 year, month, day, hour, minute, second: six u32, local time
//   +0x2420 reserved u32 (zero); zero up to 0x8000
//   +0x8000 payload
// No checksum, compression or cipher.
#pragma once

#include <cstddef>

#include "base/byte_view.h"
#include "base/types.h"

// The first 0x2424 bytes of a save file, as callers hold them. The file is
// written and read field by field (EncodeSaveHeader / DecodeSaveHeader), not
// by copying this record.
struct SaveHeader {
    char szTitle[1024];        // +0x0000
    char szDescription[8192];  // +0x0400
    u32 uPayloadLength;        // +0x2400
    u8 uFlag;                  // +0x2404
    u8 aPad[3];                // +0x2405
    u32 uYear;                 // +0x2408
    u32 uMonth;                // +0x240C
    u32 uDay;                  // +0x2410
    u32 uHour;                 // +0x2414
    u32 uMinute;               // +0x2418
    u32 uSecond;               // +0x241C
    u32 uReserved;             // +0x2420
};
static_assert(sizeof(SaveHeader) == 0x2424);
static_assert(offsetof(SaveHeader, szDescription) == 0x0400);
static_assert(offsetof(SaveHeader, uPayloadLength) == 0x2400);
static_assert(offsetof(SaveHeader, uFlag) == 0x2404);
static_assert(offsetof(SaveHeader, uYear) == 0x2408);
static_assert(offsetof(SaveHeader, uSecond) == 0x241C);
static_assert(offsetof(SaveHeader, uReserved) == 0x2420);

constexpr u32 SAVE_HEADER_BLOCK = 0x8000;  // header block; the payload follows
constexpr u32 SAVE_HEADER_BYTES = 0x2424;  // the part of it that has fields

// Writes the header's fields at their offsets into a block of at least
// SAVE_HEADER_BYTES bytes. Texts stop at their terminator (at most 1,023 and
// 8,191 bytes) and the rest of their fields is zero.
void EncodeSaveHeader(const SaveHeader& header, u8* pBlock);
// Reads the fields back; false when the view is shorter than
// SAVE_HEADER_BYTES. Texts are always terminated.
bool DecodeSaveHeader(const ByteView& block, SaveHeader* pHeader);

enum : u32 {
    SAVE_READ_HEADER_ONLY = 0x1,
};

struct SaveFileRequest {
    const char* pszPath = nullptr;  // full path, data root applied
    void* pPayload = nullptr;       // the caller's block
    s32 iPayloadLength = 0;         // bytes to write; for a read, the capacity
    SaveHeader* pHeader = nullptr;  // optional
    u32 uFlags = 0;                 // SAVE_READ_HEADER_ONLY
};

struct SaveHeaderQuery {
    const char* const* ppszPaths = nullptr;  // iCount paths
    SaveHeader* pHeaders = nullptr;          // iCount headers, or null
    s32* piResults = nullptr;                // iCount results, or null
    s32 iCount = 0;
};

class SaveFile {
public:
    // Writes header block and payload. The bytes go to a temporary file in
    // the same folder that replaces the old file only once every byte is on
    // the disk, so a failed save leaves the previous file as it was. With a
    // header, its texts are written and it receives the stamped fields
    // (payload length, flag, date and time). 0, or -1 for an empty payload,
    // a path that cannot be written or a failed write.
    int Write(const SaveFileRequest& request);

    // Reads a file. Header only: fills the header. Otherwise the payload
    // (the rest of the file, at most the capacity) is read into the cleared
    // block. 0, or -1 for an empty block, a file that cannot be opened or
    // read, a file shorter than the header block, or (for a full read) a file
    // holding fewer payload bytes than its header gives. On -1 the block and
    // the header are left as they were.
    int Read(const SaveFileRequest& request);

    // Header-only read of every path; results[i] is that read's result.
    // -1 for a null path array or a count <= 0.
    int ReadHeaders(const SaveHeaderQuery& query);

    // Removes the file: 0, or -1 when it does not exist or stays.
    int Delete(const char* pszPath);

    bool Exists(const char* pszPath);

private:
    u8* m_pWriteBuffer = nullptr;  // held only during Write
    size_t m_uWriteLength = 0;
};

// The one instance.
SaveFile& GetSaveFile();
