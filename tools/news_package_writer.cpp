// The news viewer's data (see news_package_writer.h).
#include "tools/news_package_writer.h"

#include <cstdio>

std::vector<UiElementDesc> NewsUiElements()
{
    UiElementDesc row0("GAMENEWS_UI_W1");
    for (s32 k = 0; k < 22; ++k) {
        row0.clips.push_back(UiClipDesc(NEWS_CLIP_FRAMES, f32(NEWS_CLIP_FRAMES)));
    }
    UiElementDesc row1("GAMENEWS_UI_W2");
    for (s32 i = 0; i < 3; ++i) {
        const f32 fY = 100.0f - 80.0f * f32(i);
        row1.nodes.push_back({NumberedName("font_%02d", i), -150.0f, fY, 0.0f});
        row1.nodes.push_back({NumberedName("j_cur_%02d", i), -260.0f, fY, 0.0f});
        row1.nodes.push_back({NumberedName("j_new_%02d", i), 250.0f, fY, 0.0f});
    }
    for (s32 k = 0; k < 3; ++k) {
        row1.clips.push_back(UiClipDesc(NEWS_CLIP_FRAMES, f32(NEWS_CLIP_FRAMES)));
    }
    return {row0, row1};
}

std::vector<MouseRectDesc> NewsRects()
{
    std::vector<MouseRectDesc> out;
    for (s32 c = 0; c < 5; ++c) {
        out.push_back({NumberedName("arccicon_u%02d", c + 1), 150.0f + 150.0f * f32(c), 250.0f, 120, 120, 1, 1});
    }
    for (s32 c = 0; c < 5; ++c) {
        out.push_back({NumberedName("arccicon_d%02d", c + 1), 150.0f + 150.0f * f32(c), 400.0f, 120, 120, 1, 1});
    }
    for (s32 r = 0; r < 3; ++r) {
        out.push_back({NumberedName("repotitle_%02d", r + 1), 500.0f, 650.0f + 100.0f * f32(r), 700, 80, 1, 1});
    }
    return out;
}

bool FindNewsRectCentre(const std::string& name, f32* pX, f32* pY)
{
    for (const MouseRectDesc& r : NewsRects()) {
        if (r.name == name) {
            *pX = r.fX;
            *pY = r.fY;
            return true;
        }
    }
    return false;
}

std::vector<TextTableEntry> NewsTitleTexts(s32 iGrid, const std::vector<std::string>& titles)
{
    std::vector<TextTableEntry> out;
    for (size_t r = 0; r < titles.size(); ++r) {
        char szKey[64];
        std::snprintf(szKey, sizeof(szKey), "NEWS_NAME_%02d_%02d", static_cast<int>(iGrid), static_cast<int>(r));
        out.push_back(TextEntry(szKey, titles[r]));
    }
    return out;
}
