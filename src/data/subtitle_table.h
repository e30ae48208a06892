// Captions of voiced lines, found by the cue id of the spoken line.
//
// The subtitle file is a pack whose items (section 0) are subtitle sections;
// one section per item in item order, at most SUBTITLE_SECTION_MAX. A section
// (little-endian, offsets from the start of the item):
//   +0 u32 entry count, +4 count x SubtitleEntry, then zero-terminated texts:
//   the cue name at iNameOffset (negative: no name), the caption at iTextOffset.
// The pack stays in place while the table is used.
//
// Error contract: FindCaption answers null for a section out of range, a
// negative cue id, no matching entry, or a caption whose offset lies outside
// its item or that is not terminated inside it. A section whose entries do
// not fit its item keeps its place in the numbering but has no entries.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"

constexpr s32 SUBTITLE_SECTION_MAX = 48;

struct SubtitleEntry {
    s32 iNameOffset;  // cue name; negative: the entry has no name
    s32 iTextOffset;  // caption text
};
static_assert(sizeof(SubtitleEntry) == 8);

struct SubtitleSection {
    ByteView item;   // the whole item
    s32 iEntries;    // entries that fit the item
};

struct SubtitleTable {
    SubtitleSection aSection[SUBTITLE_SECTION_MAX];
    s32 iCount;
};

// What the table needs of the pack reader and of the sound engine. The
// defaults see no items and know no cue.
class CSubtitleLinks {
public:
    virtual ~CSubtitleLinks() = default;
    // Number of items of section 0 of an in-memory pack image.
    virtual s32 GetItemCount(const ByteView& /*pack*/) { return 0; }
    // Item i of section 0 with its size; empty when absent.
    virtual ByteView GetItem(const ByteView& /*pack*/, s32 /*iIndex*/) { return {}; }
    // Cue id of a cue name in the action effect bank; negative when unknown.
    virtual s32 GetCueId(const char* /*pszName*/) { return -1; }
};
void SetSubtitleLinks(CSubtitleLinks* pLinks);

void ClearSubtitles();
// Indexes the sections of a loaded subtitle pack; always true.
bool BuildSubtitles(const ByteView& pack);
s32 GetSubtitleSectionCount();
// Caption of the first entry in the section whose name's cue id is iCueId.
const char* FindCaption(s32 iSection, s32 iCueId);
