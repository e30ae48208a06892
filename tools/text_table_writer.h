// Writers of the game-text formats: text tables, added text items and
// subtitle sections. Texts are raw bytes (Shift-JIS in the game's data).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct TextTableEntry {
    u32 uKey;          // name key of the label
    std::string text;  // written with a terminating zero
};
// An entry keyed by CalcNameHash of the label.
TextTableEntry TextEntry(const char* pszLabel, const std::string& text);

// u32 count, count x {u32 text offset, u32 key}, then the texts in order.
std::vector<u8> WriteTextTable(const std::vector<TextTableEntry>& entries);
// An added entry: u32 0, {u32 text offset, u32 key}, then the text.
std::vector<u8> WriteTextItem(const TextTableEntry& entry);

struct SubtitleLine {
    std::string name;  // cue name; empty: the entry has no name (offset -1)
    std::string text;
};
// u32 count, count x {s32 name offset, s32 text offset}, then the strings.
std::vector<u8> WriteSubtitleSection(const std::vector<SubtitleLine>& lines);

// The text log: while it runs, every text given to the writers of game texts
// (text tables, added items, subtitle lines, CSV cells, scene scripts) is kept, so a check
// can hold the whole data set's texts against its font. Off at start.
void StartTextLog();
// The texts kept since StartTextLog, in writing order; the log stops.
std::vector<std::string> TakeTextLog();
// Keeps the text when the log runs (the writers call it).
void LogWrittenText(const std::string& text);
