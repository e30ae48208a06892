// The "FIELD" header: the optional version record, the field name and
// variant, and refusal of texts and words that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/stage_header.h"
#include "system/name_hash.h"
#include "tools/stage_field_writer.h"

namespace {

// Runs the parser on exactly the vector's bytes, so a shortened vector is a shortened file.
bool Parse(const std::vector<u8>& bytes, StageHeader* pOut)
{
    return ParseStageHeader(ByteView(bytes.data(), bytes.size()), pOut);
}

// The bytes all differ, so a placement offset that is wrong by even one byte fails the comparison
// of the tail.
const std::vector<u8> kPlacementBytes = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

}  // namespace

TEST(StageHeader, ReadsTheRecordWhenPresentAndTheFieldAfterIt)
{
    // The expected header size is written as a sum of its parts. A text takes one length byte and
    // its characters, without a terminator; the last 8 bytes are the variant and the reserved
    // word. For "boss_gate" and "fld_cave" that is 5 for the tag, 8 for version and kind, 10, 9
    // and 8, so the placements start at offset 40.
    struct Case {
        const char* pszWhat;
        CStageFieldWriter writer;
        u32 uVersion;
        u32 uKind;
        std::string name;
        std::string fieldName;
        u32 uVariant;
        size_t uHeaderBytes;
    };
    const Case cases[] = {
        {"no record", CStageFieldWriter().Field("fld_town", 7), 0, 0, "", "fld_town", 7, 1 + 8 + 8},
        {"kind 3 names the data", CStageFieldWriter().Version(101, 3, "boss_gate").Field("fld_cave", 2), 101, 3,
         "boss_gate", "fld_cave", 2, 5 + 8 + 10 + 9 + 8},
        {"kind 2: the field follows the kind", CStageFieldWriter().Version(100, 2).Field("fld_sea", 12), 100, 2, "",
         "fld_sea", 12, 5 + 8 + 8 + 8},
        {"five characters starting with the tag are a field name", CStageFieldWriter().Field("Ver.X", 3), 0, 0, "",
         "Ver.X", 3, 1 + 5 + 8},
        {"the tag without its dot", CStageFieldWriter().Field("Ver", 4), 0, 0, "", "Ver", 4, 1 + 3 + 8},
        {"longest texts", CStageFieldWriter().Version(5, 3, std::string(19, 'n')).Field(std::string(31, 'f'), 1), 5,
         3, std::string(19, 'n'), std::string(31, 'f'), 1, 5 + 8 + 20 + 32 + 8},
        {"empty field name", CStageFieldWriter().Field("", 9), 0, 0, "", "", 9, 1 + 8},
    };
    for (const Case& c : cases) {
        // The row is const, so the placements are added to a copy of its writer.
        CStageFieldWriter w = c.writer;
        const std::vector<u8> bytes = w.Placements(kPlacementBytes).Build();
        StageHeader header;
        ASSERT_TRUE(Parse(bytes, &header)) << c.pszWhat;
        EXPECT_EQ(header.uVersion, c.uVersion) << c.pszWhat;
        EXPECT_EQ(header.uKind, c.uKind) << c.pszWhat;
        EXPECT_EQ(std::string(header.szName), c.name) << c.pszWhat;
        EXPECT_EQ(std::string(header.szFieldName), c.fieldName) << c.pszWhat;
        // The key is the hash of the field name, and this holds for the empty name too.
        EXPECT_EQ(header.uFieldKey, CalcNameHash(c.fieldName.c_str())) << c.pszWhat;
        EXPECT_EQ(header.uFieldVariant, c.uVariant) << c.pszWhat;
        EXPECT_EQ(header.uPlacementOffset, c.uHeaderBytes) << c.pszWhat;
        EXPECT_EQ(std::vector<u8>(bytes.begin() + header.uPlacementOffset, bytes.end()), kPlacementBytes) << c.pszWhat;
    }
}

TEST(StageHeader, RefusesTextsThatDoNotFitTheirBuffers)
{
    std::vector<u8> negative = CStageFieldWriter().Field("fld", 1).Build();
    // Without a record, the first byte of the file is the length of the field name.
    negative[0] = 0x80;  // -128 when read signed
    // The accepted maxima are 31 characters for a field name and 19 for a record name, as in the
    // "longest texts" row above. The names of 32 and 20 here are each one too long.
    const struct {
        const char* pszWhat;
        std::vector<u8> bytes;
    } cases[] = {
        {"empty file", {}},
        {"negative length", negative},
        {"field name of 32", CStageFieldWriter().Field(std::string(32, 'f'), 1).Build()},
        {"field name of 32 after a record", CStageFieldWriter().Version(1, 2).Field(std::string(32, 'f'), 1).Build()},
        {"record name of 20", CStageFieldWriter().Version(1, 3, std::string(20, 'n')).Field("fld", 1).Build()},
        {"record name of 32", CStageFieldWriter().Version(1, 3, std::string(32, 'n')).Field("fld", 1).Build()},
        {"tag of 200", CStageFieldWriter().Version(1, 2).Tag(std::string(200, 'V')).Field("fld", 1).Build()},
    };
    for (const auto& c : cases) {
        StageHeader header;
        // A marker that a refused parse must leave in place.
        header.uVersion = 0xDEADBEEF;
        EXPECT_FALSE(Parse(c.bytes, &header)) << c.pszWhat;
        EXPECT_EQ(header.uVersion, 0xDEADBEEFu) << c.pszWhat << ": nothing written on refusal";
    }
}

TEST(StageHeader, EveryCutShortOfTheHeaderIsRefused)
{
    // The three header shapes: a record with a name, a record without one, and no record at all.
    for (const CStageFieldWriter& w : {CStageFieldWriter().Version(101, 3, "boss").Field("fld_cave", 2),
                                       CStageFieldWriter().Version(101, 1).Field("fld_cave", 2),
                                       CStageFieldWriter().Field("fld_cave", 2)}) {
        const std::vector<u8> whole = w.Build();  // the header and no placements
        StageHeader header;
        // The whole header must parse first, so that the refusals below can only come from the
        // missing bytes.
        ASSERT_TRUE(Parse(whole, &header));
        EXPECT_EQ(header.uPlacementOffset, whole.size());
        // Runs from the empty file to one byte short. The last shape has 1 + 8 + 8 = 17 bytes, so
        // its cuts are 0 to 16.
        for (size_t uCut = 0; uCut < whole.size(); ++uCut) {
            const std::vector<u8> part(whole.begin(), whole.begin() + uCut);
            EXPECT_FALSE(Parse(part, &header)) << uCut << " of " << whole.size();
        }
    }
}
