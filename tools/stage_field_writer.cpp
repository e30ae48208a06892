/*
 * Collects the parts of a stage's field data through chained setters and serialises them on
 * request. The setters only store values, so they may be called in any order and a repeated call
 * replaces the earlier value. Build fixes the byte order of the parts and changes no state, so it
 * can be called again.
 */
#include "tools/stage_field_writer.h"

#include "tools/table_bytes.h"

CStageFieldWriter& CStageFieldWriter::Version(u32 uVersion, u32 uKind, std::string name)
{
    m_version = VersionDesc{uVersion, uKind, std::move(name)};
    return *this;
}

CStageFieldWriter& CStageFieldWriter::Field(std::string name, u32 uVariant, u32 uReserved)
{
    m_fieldName = std::move(name);
    m_uVariant = uVariant;
    m_uReserved = uReserved;
    return *this;
}

CStageFieldWriter& CStageFieldWriter::Placements(std::vector<u8> bytes)
{
    m_placements = std::move(bytes);
    return *this;
}

CStageFieldWriter& CStageFieldWriter::Tag(std::string tag)
{
    m_tag = std::move(tag);
    return *this;
}

// Cuts text beyond 255 characters so that the length byte always matches the characters that
// follow.
std::vector<u8> CStageFieldWriter::ShortText(const std::string& text)
{
    const size_t uLength = text.size() < 255 ? text.size() : 255;
    std::vector<u8> bytes{static_cast<u8>(uLength)};
    AppendBytes(&bytes, text.data(), uLength);
    return bytes;
}

std::vector<u8> CStageFieldWriter::Build() const
{
    CTableBytes out;
    auto text = [&out](const std::string& s) {
        const std::vector<u8> bytes = ShortText(s);
        out.Raw(bytes.data(), bytes.size());
    };
    // The tag is written only along with a version record; without one the output starts at the
    // field name. Only kind 3 carries the extra name.
    if (m_version) {
        text(m_tag);
        out.U32(m_version->uVersion);
        out.U32(m_version->uKind);
        if (m_version->uKind == 3) {
            text(m_version->name);
        }
    }
    text(m_fieldName);
    out.U32(m_uVariant);
    out.U32(m_uReserved);
    out.Raw(m_placements.data(), m_placements.size());
    return out.Bytes();
}
