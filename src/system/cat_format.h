// The `cat` archive layout and the one checked reader of it.
//
// An archive is a head (a section table) followed by up to twelve sections,
// each a small file system of its own. All fields are little-endian u32.
//
//   head     +0 reserved, +4 count, +8 reserved, then four arrays of count
//            words: section offsets (from the start of the archive), section
//            sizes, section ids (0..11) and file counts.
//   section  +0 flags (bit 0: name offsets present), +4 n, +8 three reserved
//            words, +20 n file offsets, n file sizes, then n name offsets
//            when flagged (all offsets from the start of the section; 0: no
//            file / no name). Names are zero-terminated.
//   names    section 11 holds one file: +0 N, +4 reserved, +8 name stride,
//            +12 extra stride, +16 N name slots, then N extra records when
//            the extra stride is above 0.
//
// Error contract: every function here checks what it reads against the view
// it is given. A read that does not fit yields the stated failure value (0,
// -1, null or false) and never touches memory outside the view.
#pragma once

#include <cstddef>

#include "base/byte_view.h"

constexpr s32 CAT_SECTION_COUNT = 12;   // ids 0..11
constexpr s32 CAT_FILE_SECTIONS = 10;   // ids 0..9 hold the pack's numbered files
constexpr s32 CAT_SECTION_UNUSED = 10;  // may be listed, never loaded
constexpr s32 CAT_SECTION_NAMES = 11;   // the name table

enum : s32 {
    CAT_SECTION_MODEL = 0,
    CAT_SECTION_TEXTURE = 1,
    CAT_SECTION_MOTION = 2,
    CAT_SECTION_CAMERA = 3,
    CAT_SECTION_MATANIM = 6,
    CAT_SECTION_DATA = 9,
};

struct CatHeadFixed {
    u32 uReserved0;  // +0
    u32 uCount;      // +4 number of section entries
    u32 uReserved8;  // +8
};
static_assert(sizeof(CatHeadFixed) == 12);
static_assert(offsetof(CatHeadFixed, uCount) == 4);

constexpr size_t CAT_HEAD_ENTRY_BYTES = 16;  // offset, size, id and file count

struct CatSectionHead {
    u32 uFlags;        // +0 bit 0: name offsets present
    u32 uCount;        // +4 n
    u32 auReserved[3]; // +8
};
static_assert(sizeof(CatSectionHead) == 20);
static_assert(offsetof(CatSectionHead, uCount) == 4);

constexpr u32 CAT_SECTION_FLAG_NAMES = 1u;

struct CatNameTableHead {
    u32 uCount;        // +0 N, one entry per file of sections 0..9
    u32 uReserved;     // +4
    u32 uNameStride;   // +8
    u32 uExtraStride;  // +12 0: no extra records
};
static_assert(sizeof(CatNameTableHead) == 16);
static_assert(offsetof(CatNameTableHead, uExtraStride) == 12);

// One head entry, gathered from the four arrays.
struct CatHeadEntry {
    u32 uOffset;
    u32 uSize;
    u32 uId;
    u32 uFiles;
};

// ---- Head ----

// Bytes of the whole head whose first 12 bytes are `head`: 12 + 16 × count.
// False when those 12 bytes are missing or the head would run past an
// archive of uArchiveSize bytes.
bool CatHeadLength(ByteView head, size_t uArchiveSize, size_t* puLength);
// Entry count, when the whole head lies inside `head`.
bool CatReadHeadCount(ByteView head, u32* puCount);
// Entry k; false when k is not below the count or the head does not fit.
bool CatReadHeadEntry(ByteView head, u32 uIndex, CatHeadEntry* pEntry);

// ---- Section ----

// n, when the section head and its offset, size and (flagged) name tables
// lie inside `section`.
bool CatReadSectionCount(ByteView section, u32* puCount);
// File i of a section: *pItem is the file's bytes, or an empty view with
// null data when its offset is 0. False when i is not below n, the tables do
// not fit, or the file runs past the section's end.
bool CatReadSectionItem(ByteView section, u32 uIndex, ByteView* pItem);
// Size word of file i (0 when i is not below n or the tables do not fit).
u32 CatReadSectionItemSize(ByteView section, u32 uIndex);
// Name of file i: null when the section carries no names or its offset is 0.
// False when i is out of range or the name is not terminated inside the section.
bool CatReadSectionItemName(ByteView section, u32 uIndex, const char** ppszName);
// Every table, file and name of the section lies inside it.
bool CatCheckSection(ByteView section);

// ---- Whole archive images held in one block ----
// `image` is the whole archive; sections and files are found through it.

s32 CatHeadSectionCount(ByteView image);               // 0 for null or a head that does not fit
s32 CatHeadSectionId(ByteView image, s32 iEntry);      // -1 outside 0..count - 1
s32 CatHeadFindSection(ByteView image, s32 iId);       // first entry with the id, -1 when none
u32 CatHeadSectionOffset(ByteView image, s32 iId);     // 0 when the id is absent
u32 CatHeadSectionSize(ByteView image, s32 iId);
u32 CatHeadSectionFiles(ByteView image, s32 iId);
// The bytes of section `iId`; empty when absent or not inside the image.
ByteView CatHeadSectionView(ByteView image, s32 iId);

const void* CatSectionItem(ByteView section, s32 i);       // null for offset 0 or out of range
u32 CatSectionItemSize(ByteView section, s32 i);           // 0 out of range
const char* CatSectionItemName(ByteView section, s32 i);   // null without names or offset 0

s32 CatMemSectionItemCount(ByteView image, s32 iId);       // 0 when absent or malformed
const void* CatMemSectionItem(ByteView image, s32 iId, s32 i);
s32 GetCatItemCount(ByteView image);                       // section 0
const void* GetCatSection0Item(ByteView image, s32 i);
