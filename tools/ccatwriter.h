// Writes `cat` archives from a short description in code:
//
//   CCatWriter w;
//   w.File(CAT_SECTION_DATA, "GAMESTATUS", CCatWriter::Bytes("rows"));
//   w.File(CAT_SECTION_MODEL, "body", kmdImage);
//   w.NameTable();                       // section 11 over every numbered file
//   std::vector<u8> image = w.Build();
//
// Head entries come in the order in which their sections are first named;
// the name table (when asked for) lists the files of sections 0..9 in that
// order, each under its section name unless a table name is given. Sections
// start on 16-byte boundaries of the image and files on 16-byte boundaries of
// their section; a section's size is its exact length (not padded).
// Any id may be written, including 10 and ids outside 0..11.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/cat_format.h"

// Where Build put things, for tests that damage an image on purpose.
struct CatLayout {
    std::vector<CatHeadEntry> entries;          // head order
    u32 uNameTableOffset = 0;                   // image offset of the name-table file, 0 when none

    // Image offset and size of the first section with the id (0 when absent).
    u32 SectionOffset(u32 uId) const;
    u32 SectionSize(u32 uId) const;
};

class CCatWriter {
public:
    static constexpr u32 AUTO = 0xFFFFFFFFu;

    struct FileDesc {
        std::string strName;                   // carried by the section; "" for none
        std::vector<u8> data;
        std::vector<u8> extra;                 // the name table's extra record
        std::optional<std::string> tableName;  // name-table name; the section name when unset
        bool bPresent = true;                  // false: file offset 0 (no file)
        u32 uHoleSize = 0;                     // size word written for a missing file
    };

    // Opens section uId (a head entry at the end when it is new). bNames:
    // the section carries name offsets (flags bit 0).
    CCatWriter& Section(u32 uId, bool bNames = true);
    CCatWriter& File(u32 uId, std::string_view name, std::vector<u8> data, std::vector<u8> extra = {});
    CCatWriter& Add(u32 uId, FileDesc file);
    // A file slot with offset 0.
    CCatWriter& Hole(u32 uId, u32 uSize = 0);
    // Adds section 11. AUTO strides: names get the longest name + 1 rounded
    // up to 4; extras the longest extra rounded up to 4 (0 when none has one).
    // A stride too small for a name cuts it off without its terminator.
    CCatWriter& NameTable(u32 uNameStride = AUTO, u32 uExtraStride = AUTO);

    std::vector<u8> Build(CatLayout* pLayout = nullptr) const;

    static std::vector<u8> Bytes(std::string_view text);

private:
    struct SectionDesc {
        u32 uId;
        bool bNames;
        std::vector<FileDesc> files;
    };
    SectionDesc& Find(u32 uId);
    std::vector<u8> NameTableBytes() const;

    std::vector<SectionDesc> m_sections;
    bool m_bNameTable = false;
    u32 m_uNameStride = AUTO;
    u32 m_uExtraStride = AUTO;
};

// Writes a little-endian u32 into an image (for damaging fixtures).
void CatPutU32(std::vector<u8>& image, size_t uOffset, u32 uValue);
u32 CatGetU32(const std::vector<u8>& image, size_t uOffset);
