/*
 * Indexes a loaded subtitle pack into a fixed table of sections and searches a section for a
 * caption by cue id. BuildSubtitles checks the size of each entry array once, so FindCaption can
 * read entries without testing the result; string offsets are checked at lookup. Pack access and
 * cue ids come from the registered links, and with the default ones the table stays empty.
 */
#include "data/subtitle_table.h"

#include "base/link.h"

namespace {

constexpr size_t kSectionHeadSize = 4;

CLink<CSubtitleLinks> s_subtitleTableLinks("SubtitlePack");
SubtitleTable s_table;

CSubtitleLinks& SubtitleTableLinks()
{
    return s_subtitleTableLinks.Get();
}

// The zero-terminated string at a signed offset of the item, or null.
const char* StringAt(const ByteView& item, s32 iOffset)
{
    return iOffset < 0 ? nullptr : item.CString(static_cast<size_t>(iOffset));
}

}  // namespace

void SetSubtitleLinks(CSubtitleLinks* pLinks)
{
    s_subtitleTableLinks.Set(pLinks);
}

void ClearSubtitles()
{
    s_table = SubtitleTable{};
}

bool BuildSubtitles(const ByteView& pack)
{
    // Clearing first also zeroes every iEntries, which is what leaves a section refused below
    // without entries.
    ClearSubtitles();
    if (pack.Empty()) {
        return true;
    }
    s32 iItems = SubtitleTableLinks().GetItemCount(pack);
    if (iItems > SUBTITLE_SECTION_MAX) {
        iItems = SUBTITLE_SECTION_MAX;
    }
    for (s32 i = 0; i < iItems; ++i) {
        SubtitleSection& section = s_table.aSection[i];
        section.item = SubtitleTableLinks().GetItem(pack, i);
        u32 uCount = 0;
        // A count of 3 needs 4 + 3 * 8 = 28 bytes in the item. The INT32_MAX limit keeps the cast
        // from turning negative.
        if (section.item.Read(0, &uCount) &&
            section.item.HasArray(kSectionHeadSize, uCount, sizeof(SubtitleEntry)) &&
            uCount <= static_cast<u32>(INT32_MAX)) {
            section.iEntries = static_cast<s32>(uCount);
        }
    }
    s_table.iCount = iItems > 0 ? iItems : 0;
    return true;
}

s32 GetSubtitleSectionCount()
{
    return s_table.iCount;
}

const char* FindCaption(s32 iSection, s32 iCueId)
{
    // Unknown names answer a negative cue id, so a negative request would match them by mistake.
    if (iSection < 0 || iSection >= s_table.iCount || iCueId < 0) {
        return nullptr;
    }
    const SubtitleSection& section = s_table.aSection[iSection];
    for (s32 i = 0; i < section.iEntries; ++i) {
        SubtitleEntry entry{};
        section.item.Read(kSectionHeadSize + sizeof(SubtitleEntry) * static_cast<size_t>(i), &entry);
        const char* pszName = StringAt(section.item, entry.iNameOffset);
        if (pszName != nullptr && SubtitleTableLinks().GetCueId(pszName) == iCueId) {
            // The first match ends the search, even when its caption is unreadable and the answer
            // is null.
            return StringAt(section.item, entry.iTextOffset);
        }
    }
    return nullptr;
}
