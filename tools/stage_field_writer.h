// Writes a stage's "FIELD" file (the layout read by data/stage_header.h):
//
//   std::vector<u8> field = CStageFieldWriter()
//       .Version(101, 3, "stage_name")     // optional "Ver." record
//       .Field("fld_town", 2)              // field name and variant
//       .Placements(bytes)                 // what follows the header
//       .Build();
//
// Texts are written with their own length in the length byte (cut to 255),
// so a test can write one that the reader must refuse. The version record's
// name is written only for kind 3.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

class CStageFieldWriter {
public:
    CStageFieldWriter& Version(u32 uVersion, u32 uKind, std::string name = "");
    CStageFieldWriter& Field(std::string name, u32 uVariant, u32 uReserved = 0);
    CStageFieldWriter& Placements(std::vector<u8> bytes);
    // The version record's tag ("Ver." unless set).
    CStageFieldWriter& Tag(std::string tag);

    std::vector<u8> Build() const;

    // One short text: the length byte and the bytes.
    static std::vector<u8> ShortText(const std::string& text);

private:
    struct VersionDesc {
        u32 uVersion;
        u32 uKind;
        std::string name;
    };
    std::optional<VersionDesc> m_version;
    std::string m_tag = "Ver.";
    std::string m_fieldName;
    u32 m_uVariant = 0;
    u32 m_uReserved = 0;
    std::vector<u8> m_placements;
};
