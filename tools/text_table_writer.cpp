/*
 * Lays out game texts as little-endian blocks in which offsets, counted from the block's start,
 * lead to zero-terminated strings behind them. The list writers compute offsets from string
 * lengths first and append the strings second, so both loops must agree on order and on the extra
 * zero byte. Texts also pass through a mutex-guarded log that keeps them only while it runs.
 */
#include "tools/text_table_writer.h"

#include <mutex>

#include "system/name_hash.h"
#include "tools/table_bytes.h"

namespace {

std::mutex g_TextLogLock;
bool g_bTextLog = false;
std::vector<std::string> g_TextLog;

}  // namespace

void StartTextLog()
{
    std::lock_guard<std::mutex> lock(g_TextLogLock);
    g_bTextLog = true;
    g_TextLog.clear();
}

std::vector<std::string> TakeTextLog()
{
    std::lock_guard<std::mutex> lock(g_TextLogLock);
    g_bTextLog = false;
    // The result is built before the lock is released, so no writer can append during the move.
    return std::move(g_TextLog);
}

void LogWrittenText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_TextLogLock);
    if (g_bTextLog) {
        g_TextLog.push_back(text);
    }
}

TextTableEntry TextEntry(const char* pszLabel, const std::string& text)
{
    return TextTableEntry{CalcNameHash(pszLabel), text};
}

std::vector<u8> WriteTextTable(const std::vector<TextTableEntry>& entries)
{
    CTableBytes out;
    out.U32(static_cast<u32>(entries.size()));
    // For "Hi" and "Yes" the texts start at 4 + 16 = 20 and the second at 20 + 3 = 23.
    u32 uText = static_cast<u32>(4 + 8 * entries.size());
    for (const TextTableEntry& entry : entries) {
        out.U32(uText);
        out.U32(entry.uKey);
        uText += static_cast<u32>(entry.text.size() + 1);
    }
    for (const TextTableEntry& entry : entries) {
        LogWrittenText(entry.text);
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
    LogWrittenText(entry.text);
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
        // An empty name writes no byte here, matching the first loop, which did not advance for
        // it; otherwise later offsets would drift.
        if (!line.name.empty()) {
            out.CString(line.name);
        }
        LogWrittenText(line.text);
        out.CString(line.text);
    }
    return std::move(out.Bytes());
}
