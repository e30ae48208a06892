#include "tools/text_table_writer.h"

#include "system/name_hash.h"
#include "tools/table_bytes.h"

TextTableEntry TextEntry(const char* pszLabel, const std::string& text)
{
    return TextTableEntry{CalcNameHash(pszLabel), text};
}

std::vector<u8> WriteTextTable(const std::vector<TextTableEntry>& entries)
{
    CTableBytes out;
    out.U32(static_cast<u32>(entries.size()));
    u32 uText = static_cast<u32>(4 + 8 * entries.size());
    for (const TextTableEntry& entry : entries) {
        out.U32(uText);
        out.U32(entry.uKey);
        uText += static_cast<u32>(entry.text.size() + 1);
    }
    for (const TextTableEntry& entry : entries) {
        out.CString(entry.text);
    }
    return std::move(out.Bytes());
}

std::vector<u8> WriteTextItem(const TextTableEntry& entry)
{
    CTableBytes out;
    out.U32(0);
    out.U32(12);
    out.U32(entry.uKey);
    out.CString(entry.text);
    return std::move(out.Bytes());
}

std::vector<u8> WriteSubtitleSection(const std::vector<SubtitleLine>& lines)
{
    CTableBytes out;
    out.U32(static_cast<u32>(lines.size()));
    s32 iString = static_cast<s32>(4 + 8 * lines.size());
    for (const SubtitleLine& line : lines) {
        if (line.name.empty()) {
            out.S32(-1);
        } else {
            out.S32(iString);
            iString += static_cast<s32>(line.name.size() + 1);
        }
        out.S32(iString);
        iString += static_cast<s32>(line.text.size() + 1);
    }
    for (const SubtitleLine& line : lines) {
        if (!line.name.empty()) {
            out.CString(line.name);
        }
        out.CString(line.text);
    }
    return std::move(out.Bytes());
}
