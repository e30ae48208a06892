// Drawn art for the news viewer (see news_art.h).
#include "tools/news_art.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tools/art_colour.h"
#include "tools/demo_names.h"
#include "tools/news_package_writer.h"
#include "tools/ui_art.h"
#include "tools/ui_art_map.h"

namespace {

// Fills in the plain news elements with pictures, quads and clips. NewsArtElements takes the two
// elements from NewsUiElements and hands the first to DrawGrid and the second to DrawList, which
// change them in place. Pictures are painted on canvases and stored as PNG bytes; a quad reaches
// its picture through a material number, so entry constants, material names and images must run in
// the same order. The current cell is not painted in: each clip of row 0 carries node keys from
// GridKeys that place or hide the frames and labels. Positions come from NewsCellBox and
// NewsRowBox, which the mouse rectangles also use.
constexpr s32 kCells = 10;
// The character each grid cell shows (grid index to character id).
constexpr s32 kGridChara[kCells] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};

// Texture entries (and materials, one each) of row 0.
constexpr s32 kWindow = 0;
constexpr s32 kHeading = 1;
constexpr s32 kFirstCell = 2;
// With ten cells the entries run: cells 2 to 11, kSelect 12, kPick 13, names 14 to 23, so 24 in
// all. DrawGrid pushes materials and pictures in this order, and an entry added here has to be
// added at the same place in both.
constexpr s32 kSelect = kFirstCell + kCells;
constexpr s32 kPick = kSelect + 1;
constexpr s32 kFirstName = kPick + 1;
constexpr s32 kRow0Entries = kFirstName + kCells;

constexpr ArtColour kWindowBody = {18, 26, 58, 250};
constexpr ArtColour kNewsArtRim = {222, 184, 92, 255};
constexpr ArtColour kSelectColour = {120, 230, 255, 255};
constexpr ArtColour kPickColour = {250, 160, 40, 255};
constexpr ArtColour kNewsArtShadow = {0, 0, 0, 190};
constexpr ArtColour kNoNews = {150, 156, 172, 255};

// The list's label over the report rows, left-aligned with them.
constexpr f32 kLabelW = 240.0f;
constexpr f32 kLabelH = 30.0f;
constexpr f32 kLabelX = NEWS_ROW_X - NEWS_ROW_W * 0.5f + kLabelW * 0.5f;
// This gives -66 + 25 + 19 = -22. At 30 high the label reaches from -7, just under the lower
// cells' edge at -4, down to -37, where the list's plate from DrawList begins.
constexpr f32 kLabelY = NEWS_ROW_TOP_Y + NEWS_ROW_PITCH * 0.5f + 19.0f;

std::string NewsArtUpper(std::string s)
{
    for (char& ch : s) {
        // toupper takes an int that must fit an unsigned char, so a char that may be negative is
        // cast first.
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
    return s;
}

std::string NameOfCell(s32 g) { return NewsArtUpper(kDemoCharacterNames[kGridChara[g]]); }

// Takes the grid index, not the character id: grid cell 6 shows character 5, and its titles are
// found under 6. Passing kGridChara[g] here would mark the wrong cells.
bool HasNews(s32 g) { return !DemoNewsTitles(g).empty(); }

void NewsArtShadowText(UiArtCanvas* c, s32 x, s32 y, s32 w, s32 h, const std::string& text, s32 iScale,
                const ArtColour& col)
{
    // Half the text scale, but at least 1, so that small text keeps a shadow: scale 5 shifts it by
    // 2, scale 1 by 1. The shadow goes first so the text covers it.
    const s32 d = std::max(1, iScale / 2);
    c->TextIn(x + d, y + d, w, h, text, iScale, kNewsArtShadow);
    c->TextIn(x, y, w, h, text, iScale, col);
}

// Steps down from iLargest to the first scale at which the text is no wider than iWidth. It stops
// at 1 without a further check, so a very long text can still be too wide.
s32 FitScale(const std::string& text, s32 iWidth, s32 iLargest)
{
    s32 s = iLargest;
    while (s > 1 && UiCanvas::TextWidth(text, s) > iWidth) {
        --s;
    }
    return s;
}

// A cell: the character's bust on its coat's colour over its name; one with
// no news greyed, with a "NO NEWS" band across it.
UiArtCanvas CellPicture(s32 g)
{
    const s32 iChara = kGridChara[g];
    const bool bNews = HasNews(g);
    const ArtColour coat = GaugeFaceLookOf(iChara, false).coat;
    UiArtCanvas c(128, 128);
    const ArtColour top = bNews ? ArtMix(coat, kArtWhite, 0.3f) : ArtColour{70, 74, 86, 255};
    const ArtColour bottom = bNews ? ArtMix(coat, kArtDark, 0.55f) : ArtColour{34, 36, 46, 255};
    c.Gradient(0, 0, 128, 128, top, bottom);
    UiArtCanvas bust(128, 128);
    PaintCharacterBust(&bust, 64.0f - 95.0f * 0.85f, 4.0f - 20.0f * 0.85f, 0.85f, iChara, false);
    // Laid over the ground; greyed and darkened for a character without news.
    const std::vector<u8>& under = c.Pixels();
    const std::vector<u8>& over = bust.Pixels();
    for (s32 y = 0; y < 128; ++y) {
        for (s32 x = 0; x < 128; ++x) {
            const size_t i = (size_t(y) * 128 + size_t(x)) * 4;
            const f32 a = f32(over[i + 3]) / 255.0f;
            // Where the bust is fully clear the gradient stays as it is.
            if (a <= 0.0f) {
                continue;
            }
            ArtColour ink{over[i], over[i + 1], over[i + 2], 255};
            if (!bNews) {
                // The weights 3, 5 and 2 add up to 10, so dividing by 20 gives a grey at half
                // brightness: white becomes 2550 / 20 = 127. That leaves room for the 8 added to
                // blue below without running over a byte.
                const u8 uGrey = u8((over[i] * 3 + over[i + 1] * 5 + over[i + 2] * 2) / 20);
                ink = ArtColour{uGrey, uGrey, u8(uGrey + 8), 255};
            }
            const ArtColour ground{under[i], under[i + 1], under[i + 2], 255};
            // The mix is done here with both colours opaque, so the cell stays opaque under soft
            // bust edges. Each pixel's ground is read before that same pixel is filled, and no
            // pixel is visited twice.
            c.Fill(x, y, 1, 1, ArtMix(ground, ink, a));
        }
    }
    const std::string name = NameOfCell(g);
    if (!bNews) {
        c.Fill(0, 46, 128, 20, {10, 12, 20, 230});
        c.TextIn(0, 46, 128, 20, "NO NEWS", 2, kNoNews);
    }
    c.Fill(0, 100, 128, 28, {10, 12, 24, 235});
    c.Fill(0, 100, 128, 2, bNews ? ArtMix(coat, kArtWhite, 0.5f) : kNoNews);
    c.TextIn(0, 102, 128, 26, name, FitScale(name, 124, 3), bNews ? kArtWhite : kNoNews);
    // Drawn last so the rim runs over the ends of the name band and the "NO NEWS" band.
    c.Frame(0, 0, 128, 128, bNews ? kNewsArtRim : ArtColour{90, 96, 110, 255}, 3);
    return c;
}

// A frame round a cell, clear in the middle.
UiArtCanvas FramePicture(const ArtColour& col, s32 iThick)
{
    // Three rings, each starting where the one before ends: 2 pixels dark, iThick in the colour, 2
    // light. With iThick 5 they take 9 pixels a side and leave 110 of the 128 clear; with 8 they
    // take 12 and leave 104.
    UiArtCanvas c(128, 128);
    c.Frame(0, 0, 128, 128, ArtShade(col, 0.4f), 2);
    c.Frame(2, 2, 124, 124, col, iThick);
    c.Frame(2 + iThick, 2 + iThick, 124 - 2 * iThick, 124 - 2 * iThick, ArtMix(col, kArtWhite, 0.6f), 2);
    return c;
}

UiArtCanvas NewsArtLabelPicture(const std::string& text, bool bNews)
{
    UiArtCanvas c(256, 32);
    c.Panel(0, 0, 256, 32, {14, 18, 36, 245}, bNews ? kNewsArtRim : ArtColour{90, 96, 110, 255}, 2);
    NewsArtShadowText(&c, 0, 0, 256, 32, text, FitScale(text, 240, 2), bNews ? kArtWhite : kNoNews);
    return c;
}

UiArtCanvas NewsArtHeadingPicture()
{
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 64, {60, 44, 16, 250}, kNewsArtRim, 3);
    NewsArtShadowText(&c, 0, 0, 256, 64, "NEWS", 5, kArtGold);
    return c;
}

UiArtCanvas WindowPicture()
{
    UiArtCanvas c(512, 512);
    c.Panel(0, 0, 512, 512, kWindowBody, kNewsArtRim, 4);
    return c;
}

// A report row: a dark plate the title is written on in white.
UiArtCanvas RowPicture()
{
    UiArtCanvas c(512, 64);
    c.Panel(0, 0, 512, 64, {30, 46, 100, 250}, {170, 190, 230, 255}, 2);
    return c;
}

UiArtCanvas ListPicture()
{
    UiArtCanvas c(256, 128);
    c.Panel(0, 0, 256, 128, {10, 14, 34, 250}, ArtMix(kNewsArtRim, kArtGrey, 0.3f), 2);
    return c;
}

std::vector<UiNodeKeyDesc> Hidden(const std::string& node) { return {{node, 6, 0, 0}, {node, 7, 0, 0}}; }

// A node resting on cell 0 moved onto box b (place keys move a node from
// where it rests).
std::vector<UiNodeKeyDesc> PlacedOn(const std::string& node, const NewsBox& b)
{
    // The keys are offsets, so this holds only for nodes that DrawGrid rests on cell 0. Cell 7 is
    // column 2, row 1, which gives 2 * 92 = 184 in x and -96 in y; cell 0 gives 0 and 0. Both
    // values of a key are equal, so the node stands still through the clip.
    const NewsBox rest = NewsCellBox(0);
    return {{node, 0, b.fX - rest.fX, b.fX - rest.fX}, {node, 1, b.fY - rest.fY, b.fY - rest.fY}};
}

void Append(std::vector<UiNodeKeyDesc>* pKeys, const std::vector<UiNodeKeyDesc>& more)
{
    pKeys->insert(pKeys->end(), more.begin(), more.end());
}

std::string NameNode(s32 g) { return NumberedName("j_name_%02d", g); }

// Row 0's keys: the highlight and the chosen frame on cell g or hidden, the
// label of cell g alone shown (g < 0: none).
std::vector<UiNodeKeyDesc> GridKeys(s32 g, bool bSelect, bool bPick)
{
    // With g = -1 the loop below matches no cell and hides all ten labels. bSelect and bPick must
    // then be false, since NewsCellBox(-1) is a place outside the grid.
    std::vector<UiNodeKeyDesc> keys;
    Append(&keys, bSelect ? PlacedOn("j_sel", NewsCellBox(g)) : Hidden("j_sel"));
    Append(&keys, bPick ? PlacedOn("j_pick", NewsCellBox(g)) : Hidden("j_pick"));
    for (s32 k = 0; k < kCells; ++k) {
        if (k != g) {
            Append(&keys, Hidden(NameNode(k)));
        }
    }
    return keys;
}

void DrawGrid(UiElementDesc* e)
{
    const NewsBox first = NewsCellBox(0);
    // Both frames rest on cell 0, the point PlacedOn measures from; the labels all rest on one
    // spot, so a clip must hide all but one of them.
    e->nodes = {{"j_sel", first.fX, first.fY, 0}, {"j_pick", first.fX, first.fY, 0}};
    for (s32 g = 0; g < kCells; ++g) {
        e->nodes.push_back({NameNode(g), kLabelX, kLabelY, 0});
    }
    e->iTextureEntries = kRow0Entries;
    e->materials = {"gn_window", "gn_head"};
    for (s32 g = 0; g < kCells; ++g) {
        e->materials.push_back(NumberedName("gn_cell_%02d", g));
    }
    e->materials.push_back("gn_select");
    e->materials.push_back("gn_pick");
    for (s32 g = 0; g < kCells; ++g) {
        e->materials.push_back(NumberedName("gn_name_%02d", g));
    }
    e->materialTextures.clear();
    // Material m uses texture m, which lets the entry constants serve as material numbers in the
    // quads below.
    for (s32 m = 0; m < kRow0Entries; ++m) {
        e->materialTextures.push_back(m);
    }

    const f32 fPanelTop = NEWS_PANEL_Y + NEWS_PANEL_H * 0.5f;
    const f32 fPanelLeft = NEWS_PANEL_X - NEWS_PANEL_W * 0.5f;
    // The heading is centred 4 below the window's top edge at 220, so with a height of 36 it
    // reaches from 198 to 234 and stands 14 above the window.
    std::vector<UiQuadDesc> quads = {ArtQuad(NEWS_PANEL_X, NEWS_PANEL_Y, NEWS_PANEL_W, NEWS_PANEL_H, kWindow),
                                     ArtQuad(fPanelLeft + 92.0f, fPanelTop - 4.0f, 144, 36, kHeading)};
    for (s32 g = 0; g < kCells; ++g) {
        const NewsBox b = NewsCellBox(g);
        quads.push_back(ArtQuad(b.fX, b.fY, b.fW, b.fH, kFirstCell + g));
    }
    quads.push_back(ArtQuad(first.fX, first.fY, first.fW + 10.0f, first.fH + 10.0f, kSelect, "j_sel"));
    quads.push_back(ArtQuad(first.fX, first.fY, first.fW + 14.0f, first.fH + 14.0f, kPick, "j_pick"));
    for (s32 g = 0; g < kCells; ++g) {
        quads.push_back(ArtQuad(kLabelX, kLabelY, kLabelW, kLabelH, kFirstName + g, NameNode(g).c_str()));
    }
    e->modelQuads = {quads};

    std::vector<std::vector<u8>> set = {WindowPicture().Png(), NewsArtHeadingPicture().Png()};
    for (s32 g = 0; g < kCells; ++g) {
        set.push_back(CellPicture(g).Png());
    }
    set.push_back(FramePicture(kSelectColour, 5).Png());
    set.push_back(FramePicture(kPickColour, 8).Png());
    for (s32 g = 0; g < kCells; ++g) {
        const std::string name = NameOfCell(g);
        set.push_back(NewsArtLabelPicture(HasNews(g) ? "NEWS OF " + name : name + ": NO NEWS", HasNews(g)).Png());
    }
    e->textureImages = {set};

    // 0 in; 1..10 cell g = k - 1 current (clip 1's look is also the fade
    // out the close plays); 11..20 its list open; 21 out.
    const s16 n = NEWS_CLIP_FRAMES;
    // Drops the plain clips and builds as many again, 1 + 10 + 10 + 1 = 22. A clip's index is the
    // motion number the viewer plays, so the order of the pushes below is fixed.
    e->clips.clear();
    e->clips.push_back(ArtClip(n, false, 0, 1));
    e->clips.back().nodeKeys = GridKeys(-1, false, false);
    for (s32 g = 0; g < kCells; ++g) {
        e->clips.push_back(g == 0 ? ArtClip(n, false, 1, 0) : ArtClip(n, true, 1, 1));
        e->clips.back().nodeKeys = GridKeys(g, true, false);
    }
    for (s32 g = 0; g < kCells; ++g) {
        e->clips.push_back(ArtClip(n, false, 1, 1));
        e->clips.back().nodeKeys = GridKeys(g, true, true);
    }
    e->clips.push_back(ArtClip(n, false, 1, 1));
    e->clips.back().nodeKeys = GridKeys(-1, false, false);
}

void DrawList(UiElementDesc* e)
{
    e->iTextureEntries = 2;
    e->materials = {"gn_list", "gn_row"};
    e->materialTextures = {0, 1};
    const NewsBox top = NewsRowBox(0);
    const NewsBox bottom = NewsRowBox(2);
    // The plate runs 8 past the outer rows: the top is -66 + 21 + 8 = -37 and the bottom -166 - 21
    // - 8 = -195, so it is 158 high and centred at -116. The nodes are left alone, because row 1
    // already has them from NewsUiElements.
    const f32 fTop = top.fY + top.fH * 0.5f + 8.0f;
    const f32 fBottom = bottom.fY - bottom.fH * 0.5f - 8.0f;
    std::vector<UiQuadDesc> quads = {ArtQuad(top.fX, (fTop + fBottom) * 0.5f, top.fW + 16.0f, fTop - fBottom, 0)};
    for (s32 r = 0; r < 3; ++r) {
        const NewsBox b = NewsRowBox(r);
        quads.push_back(ArtQuad(b.fX, b.fY, b.fW, b.fH, 1));
    }
    e->modelQuads = {quads};
    e->textureImages = {{ListPicture().Png(), RowPicture().Png()}};
    const s16 n = NEWS_CLIP_FRAMES;
    e->clips = {ArtClip(n, false, 0, 1), ArtClip(n, true, 1, 1), ArtClip(n, false, 1, 0)};
}

}  // namespace

std::vector<UiElementDesc> NewsArtElements()
{
    std::vector<UiElementDesc> out = NewsUiElements();
    for (UiElementDesc& e : out) {
        // Elements are matched by name; one with another name would pass through undrawn.
        if (e.name == "GAMENEWS_UI_W1") {
            DrawGrid(&e);
        } else if (e.name == "GAMENEWS_UI_W2") {
            DrawList(&e);
        }
    }
    return out;
}
