// The news viewer's data (see news_package_writer.h).
#include "tools/news_package_writer.h"

#include <cstdio>

// Lays out the news viewer and builds its plain data. NewsCellBox and NewsRowBox turn an index
// into a centred box, and the row nodes, mouse rectangles and drawn art take their places from
// these, so they move together when a layout constant changes. Rows go down while y points up,
// hence the subtraction: cell 7 is column 2, row 1, at x -396 + 184 = -212 and y 134 - 96 = 38.
// DemoNewsTitles gives the titles by grid index, and NewsTitleTexts turns them into keyed texts.
NewsBox NewsCellBox(s32 iGrid)
{
    const s32 c = iGrid % 5;
    const s32 r = iGrid / 5;
    return {NEWS_GRID_LEFT_X + NEWS_CELL_PITCH_X * f32(c), NEWS_GRID_TOP_Y - NEWS_CELL_PITCH_Y * f32(r), NEWS_CELL_SIZE,
            NEWS_CELL_SIZE};
}

NewsBox NewsRowBox(s32 iRow)
{
    return {NEWS_ROW_X, NEWS_ROW_TOP_Y - NEWS_ROW_PITCH * f32(iRow), NEWS_ROW_W, NEWS_ROW_H};
}

std::vector<UiElementDesc> NewsUiElements()
{
    UiElementDesc row0("GAMENEWS_UI_W1");
    // One clip per motion: open, ten for a shown character, ten for its open list, close. DrawGrid
    // later replaces them with the same number.
    for (s32 k = 0; k < 22; ++k) {
        row0.clips.push_back(UiClipDesc(NEWS_CLIP_FRAMES, f32(NEWS_CLIP_FRAMES)));
    }
    UiElementDesc row1("GAMENEWS_UI_W2");
    for (s32 i = 0; i < 3; ++i) {
        const NewsBox row = NewsRowBox(i);
        const f32 fLeft = row.fX - row.fW * 0.5f;
        const f32 fRight = row.fX + row.fW * 0.5f;
        // The row spans -432 to -12, so the title starts at -416, the cursor stands at 6 and the
        // NEW mark at -46.
        row1.nodes.push_back({NumberedName("font_%02d", i), fLeft + NEWS_TITLE_INSET, row.fY, 0.0f});
        // The cursor points left, at the row's right end; the NEW mark sits
        // inside that end.
        row1.nodes.push_back({NumberedName("j_cur_%02d", i), fRight + 18.0f, row.fY, 0.0f});
        row1.nodes.push_back({NumberedName("j_new_%02d", i), fRight - 34.0f, row.fY, 0.0f});
    }
    for (s32 k = 0; k < 3; ++k) {
        row1.clips.push_back(UiClipDesc(NEWS_CLIP_FRAMES, f32(NEWS_CLIP_FRAMES)));
    }
    return {row0, row1};
}

namespace {

MouseRectDesc RectOver(const std::string& name, const NewsBox& b)
{
    return LayoutRect(name, b.fX, b.fY, b.fW, b.fH);
}

}  // namespace

std::vector<MouseRectDesc> NewsRects()
{
    std::vector<MouseRectDesc> out;
    for (s32 g = 0; g < 10; ++g) {
        // Names count from 1 within each grid row, while g counts from 0 across both: g = 7
        // becomes "arccicon_d03".
        out.push_back(RectOver(NumberedName(g < 5 ? "arccicon_u%02d" : "arccicon_d%02d", g % 5 + 1), NewsCellBox(g)));
    }
    for (s32 r = 0; r < 3; ++r) {
        out.push_back(RectOver(NumberedName("repotitle_%02d", r + 1), NewsRowBox(r)));
    }
    return out;
}

bool FindNewsRectCentre(const std::string& name, f32* pX, f32* pY)
{
    // Builds the whole list on each call. When no name matches, the outputs keep their old values,
    // so check the result before using them.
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

std::vector<std::string> DemoNewsTitles(s32 iGrid)
{
    // By grid index: Aster, Mia and Rook in the top row, Ivy (character 5)
    // second in the bottom row; each title names the one it is about. The
    // story opens Aster's third report (the traveller's coming).
    switch (iGrid) {
    case 0: return {"Aster clears the quarry road", "Aster back at the quarry", "A traveller named Aster"};
    case 1: return {"Mia's house by the road", "Mia and Lina, the twins", "Mia on the festival's eve"};
    case 2: return {"Rook on the long road", "Rook's word at the inn", "Rook leaves at dawn"};
    case 6: return {"Ivy's herbs at the market", "Ivy finds a lost lamb", "Ivy and the storm"};
    // An empty list is what marks a character without news: it yields no text entries, and the
    // drawn cell is greyed.
    default: return {};
    }
}

std::vector<TextTableEntry> DemoNewsTexts()
{
    std::vector<TextTableEntry> out;
    for (s32 g = 0; g < 10; ++g) {
        const std::vector<TextTableEntry> titles = NewsTitleTexts(g, DemoNewsTitles(g));
        out.insert(out.end(), titles.begin(), titles.end());
    }
    return out;
}
