// The sound test's data (see sound_test_package_writer.h).
#include "tools/sound_test_package_writer.h"

#include <cstdio>

namespace {

constexpr s32 kRows = 7;

// Layout y grows upwards, so later rows sit lower: row 0 is at 150 and row 6 at 150 - 40 * 6 =
// -90.
f32 SoundTestPackageWriterRowY(s32 r) { return SOUND_TEST_ROW_Y0 - SOUND_TEST_ROW_PITCH * f32(r); }

// Pads the number to at least two digits: ("font_", 3) gives "font_03", while 100 takes three. The
// buffer holds 39 characters, prefix included; snprintf cuts anything longer.
std::string RowName(const char* pszPrefix, s32 i)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), "%s%02d", pszPrefix, static_cast<int>(i));
    return sz;
}

}  // namespace

// Titles and icons take their heights from the same row function, which keeps each icon level with
// its title.
UiElementDesc SoundTestLayoutElement()
{
    UiElementDesc e("SOUND_UI_WIN");
    for (s32 r = 0; r < kRows; ++r) {
        e.nodes.push_back({RowName("font_", r), SOUND_TEST_FONT_X, SoundTestPackageWriterRowY(r), 0.0f});
    }
    e.nodes.push_back({"font_07", SOUND_TEST_INFO_X, SOUND_TEST_INFO_Y, 0.0f});
    for (s32 r = 0; r < kRows; ++r) {
        e.nodes.push_back({RowName("j_sound_", r), SOUND_TEST_ICON_X, SoundTestPackageWriterRowY(r), 0.0f});
    }
    e.nodes.push_back({"j_scroll", SOUND_TEST_SCROLL_X, SOUND_TEST_SCROLL_Y, 0.0f});
    e.clips.push_back(UiClipDesc(SOUND_TEST_CLIP_FRAMES, f32(SOUND_TEST_CLIP_FRAMES)));
    // Clip indices come from the order of these pushes: the opening clip is 0, so row r's
    // highlight is clip r + 1 and the closing clip lands on 8.
    for (s32 r = 0; r < kRows; ++r) {
        UiClipDesc highlight(SOUND_TEST_LOOP_FRAMES, 4.0f);
        highlight.bMatAnimLoop = true;
        e.clips.push_back(highlight);
    }
    e.clips.push_back(UiClipDesc(SOUND_TEST_CLIP_FRAMES, f32(SOUND_TEST_CLIP_FRAMES)));
    return e;
}

// Converts layout units to the reference space, 2 to 1 across and 1080 / 544 to 1 down. In each
// rectangle fX is the horizontal centre but fY the top edge.
std::vector<MouseRectDesc> SoundTestRects()
{
    constexpr f32 kUnitY = 1080.0f / 544.0f;
    std::vector<MouseRectDesc> out;
    // Centred across on the plates, from half a pitch above each row.
    const f32 fPlateX = RectXOfLayout(SOUND_TEST_ICON_X + SOUND_TEST_PLATE_X);
    // Row 0 covers layout y 170 down to 130 and row 1 130 down to 90, so neighbours meet exactly.
    // Names run one ahead of the nodes: row 0 is "list_01".
    for (s32 r = 0; r < kRows; ++r) {
        out.push_back({RowName("list_", r + 1), fPlateX, RectYOfLayout(SoundTestPackageWriterRowY(r) + SOUND_TEST_ROW_PITCH * 0.5f),
                       SOUND_TEST_PLATE_W * (1920.0f / 960.0f), SOUND_TEST_ROW_PITCH * kUnitY, 1, 0});
    }
    // The bar's track, from its top: the pointer's place along it is the
    // place along the track.
    const f32 fTrackTop = RectYOfLayout(SOUND_TEST_SCROLL_Y + SOUND_TEST_TRACK * 0.5f);
    out.push_back({"list_bar", RectXOfLayout(SOUND_TEST_SCROLL_X), fTrackTop, 40.0f, SOUND_TEST_TRACK * kUnitY, 1, 0});
    return out;
}

// Leaves *pX and *pY untouched when the name is not found, so check the result before using them.
bool FindSoundTestRectCentre(const std::string& name, f32* pX, f32* pY)
{
    for (const MouseRectDesc& d : SoundTestRects()) {
        if (d.name == name) {
            *pX = d.fX;  // centred across
            *pY = d.fY + d.fHeight * 0.5f;
            return true;
        }
    }
    return false;
}

std::vector<TextTableEntry> SoundTestCueTexts(const std::vector<std::string>& musicNames)
{
    std::vector<TextTableEntry> out;
    for (size_t i = 0; i < musicNames.size(); ++i) {
        out.push_back(TextEntry(RowName("SOUND_CUE_", s32(i)).c_str(), musicNames[i]));
    }
    return out;
}

// Keys count from 0 but the shown numbers from 1: i = 0 gives "SOUND_TITLE_00" with "Track 1". A
// count of zero or less gives an empty table.
std::vector<TextTableEntry> SoundTestTitleTexts(s32 iCount)
{
    std::vector<TextTableEntry> out;
    for (s32 i = 0; i < iCount; ++i) {
        out.push_back(TextEntry(RowName("SOUND_TITLE_", i).c_str(), "Track " + std::to_string(i + 1)));
    }
    return out;
}

std::vector<TextTableEntry> SoundTestInfoTexts(s32 iCount)
{
    std::vector<TextTableEntry> out;
    for (s32 i = 0; i < iCount; ++i) {
        out.push_back(TextEntry(RowName("SOUND_INFO_", i).c_str(), "About track " + std::to_string(i + 1) + "."));
    }
    return out;
}

std::vector<TextTableEntry> SoundTestTitleTexts(const std::vector<std::string>& titles)
{
    std::vector<TextTableEntry> out;
    for (size_t i = 0; i < titles.size(); ++i) {
        out.push_back(TextEntry(RowName("SOUND_TITLE_", s32(i)).c_str(), titles[i]));
    }
    return out;
}

std::vector<TextTableEntry> SoundTestInfoTexts(const std::vector<std::string>& notes)
{
    std::vector<TextTableEntry> out;
    for (size_t i = 0; i < notes.size(); ++i) {
        out.push_back(TextEntry(RowName("SOUND_INFO_", s32(i)).c_str(), notes[i]));
    }
    return out;
}
