// The sound test's data (see sound_test_package_writer.h).
#include "tools/sound_test_package_writer.h"

#include <cstdio>

namespace {

constexpr s32 kRows = 7;
constexpr f32 kRowTop = 250.0f;     // reference space
constexpr f32 kRowPitch = 90.0f;

std::string RowName(const char* pszPrefix, s32 i)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), "%s%02d", pszPrefix, static_cast<int>(i));
    return sz;
}

}  // namespace

UiElementDesc SoundTestLayoutElement()
{
    UiElementDesc e("SOUND_UI_WIN");
    for (s32 r = 0; r < kRows; ++r) {
        e.nodes.push_back({RowName("font_", r), -200.0f, 150.0f - 40.0f * f32(r), 0.0f});
    }
    e.nodes.push_back({"font_07", -300.0f, -180.0f, 0.0f});
    for (s32 r = 0; r < kRows; ++r) {
        e.nodes.push_back({RowName("j_sound_", r), -380.0f, 150.0f - 40.0f * f32(r), 0.0f});
    }
    e.nodes.push_back({"j_scroll", 300.0f, 30.0f, 0.0f});
    e.clips.push_back(UiClipDesc(SOUND_TEST_CLIP_FRAMES, f32(SOUND_TEST_CLIP_FRAMES)));
    for (s32 r = 0; r < kRows; ++r) {
        UiClipDesc highlight(SOUND_TEST_LOOP_FRAMES, 4.0f);
        highlight.bMatAnimLoop = true;
        e.clips.push_back(highlight);
    }
    e.clips.push_back(UiClipDesc(SOUND_TEST_CLIP_FRAMES, f32(SOUND_TEST_CLIP_FRAMES)));
    return e;
}

std::vector<MouseRectDesc> SoundTestRects()
{
    std::vector<MouseRectDesc> out;
    for (s32 r = 0; r < kRows; ++r) {
        out.push_back({RowName("list_", r + 1), 900.0f, kRowTop + kRowPitch * f32(r), 1000.0f, 80.0f, 1, 0});
    }
    out.push_back({"list_bar", 1500.0f, kRowTop, 40.0f, 630.0f, 1, 0});
    return out;
}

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
