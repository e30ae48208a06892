// The demo tutorials' content (see tutorial_art.h).
#include "tools/tutorial_art.h"

#include <cstdio>

#include "tools/ui_art.h"

namespace {

using namespace ui_art;

// Base tones only: Scene and Figure derive their lighter and darker parts from these with Shade,
// so changing one colour shifts the whole shape drawn from it.
const UiRgba kSky(70, 120, 190);
const UiRgba kGrass(70, 140, 80);
const UiRgba kFoe(190, 60, 60);
const UiRgba kHero(70, 110, 220);
const UiRgba kPartner(220, 140, 60);

// Builds text keys, node names, material names and plate numbers, so "tuto" with 3 gives "tuto03".
// The two digits are a minimum width: 100 would print three.
std::string TwoDigits(const char* pszPrefix, s32 i)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%s%02d", pszPrefix, i);
    return sz;
}

// A standing figure whose feet are at (x, y), iSize pixels tall.
void Figure(UiCanvas* c, s32 x, s32 y, s32 iSize, const UiRgba& body)
{
    // Every part is measured in eighths of the height, rounded down: 96 gives 12, but 100 also
    // gives 12, so both sizes draw the same figure.
    const s32 u = iSize / 8;
    c->Fill(x - u, y - 3 * u, u, 3 * u, body.Shade(0.6f));       // legs
    // Starts at x + 1 while the left leg ends at x - 1, which leaves a one-pixel gap between the
    // legs.
    c->Fill(x + 1, y - 3 * u, u, 3 * u, body.Shade(0.6f));
    // One pixel taller than three units, so the body overlaps the top row of the legs and no seam
    // shows.
    c->Fill(x - 3 * u / 2, y - 6 * u, 3 * u, 3 * u + 1, body);    // body
    c->Disc(x, y - 7 * u, u + u / 2, UiRgba(250, 220, 190));     // head
    c->Fill(x - u - u / 2, y - 8 * u - u / 3, 3 * u, u, body.Shade(0.5f));  // hair
}

// The picture's ground: sky, grass and a caption band with the title.
UiCanvas Scene(const std::string& caption)
{
    UiCanvas c(512, 256);
    // Painted from back to front: the sky runs down to 200, the grass covers it from 150 to 220,
    // and the caption band covers the grass from 216, so no strip of the canvas is left bare.
    c.Gradient(0, 0, 512, 200, kSky.Shade(0.7f), kSky.Shade(1.3f));
    c.Gradient(0, 150, 512, 70, kGrass.Shade(1.1f), kGrass.Shade(0.7f));
    c.Fill(0, 216, 512, 40, UiRgba(16, 22, 48));
    c.Fill(0, 216, 512, 2, Gold());
    // The larger lettering is used only if it leaves at least 8 pixels free on each side of the
    // 512; a longer caption drops to size 2.
    c.TextIn(0, 218, 512, 38, caption, UiCanvas::TextWidth(caption, 3) <= 496 ? 3 : 2, Ink());
    return c;
}

// A button as the pictures show it: a round key with its letter.
void Key(UiCanvas* c, s32 x, s32 y, const std::string& label)
{
    c->Disc(x, y, 15, UiRgba(30, 30, 40));
    c->Ring(x, y, 15, 2, Pale());
    c->TextIn(x - 14, y - 10, 28, 20, label, 2, Ink());
}

// Must return as many pictures as page 3 states in DemoTutorialPages (3), because the page's
// record takes its count from there and not from this list.
std::vector<std::vector<u8>> FightingPictures()
{
    std::vector<std::vector<u8>> out;
    {
        UiCanvas c = Scene("LIGHT  LIGHT  HEAVY");
        Figure(&c, 170, 200, 96, kHero);
        c.Fill(190, 120, 70, 8, UiRgba(230, 230, 240));  // the blade
        for (s32 k = 0; k < 3; ++k) {
            // The alpha falls 200, 150, 100 from left to right, so the swing fades as it moves
            // away from the blade. A fourth arrow would get 50, and a sixth would go below zero.
            c.Arrow(270 + 18 * k, 104, 14, 36, 0, UiRgba(255, 240, 150, 200 - 50 * k));
        }
        Figure(&c, 370, 200, 96, kFoe);
        c.Disc(360, 120, 20, UiRgba(255, 250, 200, 170));
        Key(&c, 60, 40, "L");
        Key(&c, 100, 40, "L");
        Key(&c, 140, 40, "H");
        out.push_back(c.Png());
    }
    {
        UiCanvas c = Scene("LOCK ON TO AN ENEMY");
        Figure(&c, 120, 200, 80, kHero);
        for (s32 k = 0; k < 3; ++k) {
            // The foes stand at x 300, 370 and 440; the rings below are centred on 370 and so mark
            // the middle one.
            Figure(&c, 300 + 70 * k, 190 + 6 * k, 64, kFoe);
        }
        c.Ring(370, 150, 42, 4, UiRgba(255, 70, 60));
        c.Ring(370, 150, 30, 2, UiRgba(255, 200, 80));
        for (s32 k = 0; k < 5; ++k) {
            // Dashes of 18 with gaps of 18 run from x 150 to 312 and stop short of the outer ring,
            // whose left edge is at 328.
            c.Fill(150 + 36 * k, 150, 18, 4, UiRgba(255, 230, 120, 220));
        }
        out.push_back(c.Png());
    }
    {
        UiCanvas c = Scene("HALF A GAUGE: TRANSFORM");
        Figure(&c, 150, 200, 96, kHero);
        c.Arrow(220, 110, 50, 50, 0, Gold());
        Figure(&c, 340, 200, 112, UiRgba(240, 200, 80));
        c.Ring(340, 130, 60, 3, UiRgba(255, 250, 200, 200));
        c.Panel(96, 20, 320, 30, UiRgba(20, 24, 40), Pale(), 2);
        c.Gradient(100, 24, 160, 22, UiRgba(250, 210, 90), UiRgba(210, 120, 40));
        // The gauge spans x 96 to 416, so its middle is 256. This mark covers 255 to 257 and the
        // filled part ends at 260, just past the half that the caption speaks of.
        c.Fill(255, 18, 3, 34, Ink());
        out.push_back(c.Png());
    }
    return out;
}

// Page 2 shows one picture with each text, and its record counts the texts, so this list must stay
// as long as the page's texts and in the same order.
std::vector<std::vector<u8>> TowerPictures()
{
    std::vector<std::vector<u8>> out;
    {
        UiCanvas c = Scene("CLEAR A FLOOR TO OPEN THE NEXT");
        c.Fill(196, 0, 120, 216, UiRgba(120, 110, 130));
        for (s32 f = 0; f < 5; ++f) {
            // Floor 1 is the lowest: y runs 170, 130, 90, 50, 10. The first two floors are drawn
            // open, the others dim and with a padlock.
            const s32 y = 170 - 40 * f;
            c.Panel(204, y, 104, 34, f < 2 ? UiRgba(60, 90, 160) : UiRgba(50, 50, 60), f < 2 ? Gold() : Dim(), 2);
            c.TextIn(204, y, 104, 34, std::to_string(f + 1), 3, f < 2 ? Ink() : Dim());
            if (f >= 2) {
                c.Padlock(286, y + 8, 16, Dim());
            }
        }
        c.TextIn(330, 10, 170, 40, "50 FLOORS", 3, Gold());
        Figure(&c, 120, 210, 80, kHero);
        out.push_back(c.Png());
    }
    {
        UiCanvas c = Scene("CHOOSE A FLOOR AND A PARTY");
        c.Panel(30, 20, 200, 180, Navy(), Gold(), 3);
        for (s32 f = 0; f < 4; ++f) {
            c.Panel(44, 32 + 40 * f, 172, 32, f == 0 ? UiRgba(200, 150, 60) : UiRgba(40, 60, 110), Pale(), 1);
            c.TextIn(44, 32 + 40 * f, 172, 32, "FLOOR " + std::to_string(f + 1), 2, Ink());
        }
        Figure(&c, 330, 200, 100, kHero);
        Figure(&c, 430, 200, 100, kPartner);
        c.TextIn(355, 110, 50, 40, "+", 4, Gold());
        out.push_back(c.Png());
    }
    return out;
}

// A row's plate: its number down the list and its page's title, or the
// locked row. The list runs pages 3..16 first and the two pages met later
// (1 and 2) last, so the plates count the rows, not the pages, and read
// 01..16 from the top.
std::vector<u8> RowPicture(s32 iNumber, const std::string& title, bool bLocked)
{
    UiCanvas c(512, 64);
    c.Panel(0, 0, 512, 64, bLocked ? UiRgba(36, 38, 48, 240) : Navy(), bLocked ? Dim() : Pale(), 2);
    // The locked plate returns before the number and title are used, so its caller may pass
    // anything for them.
    if (bLocked) {
        c.Padlock(20, 16, 32, Dim());
        c.TextIn(0, 0, 512, 64, "LOCKED", 3, Dim());
        return c.Png();
    }
    c.Text(22, 22, TwoDigits("", iNumber), 3, Gold());
    c.Text(90, 22, title, 3, Ink());
    return c.Png();
}

}  // namespace

// Entry i must be page i + 1, since DrawTutorialList looks titles up by iPage - 1. The table is
// built on the first call and lives until the program ends, so references to it stay valid.
const std::vector<DemoTutorialPage>& DemoTutorialPages()
{
    static const std::vector<DemoTutorialPage> kPages = {
        {1, 0, "VS MODE",
         {"VS mode: a tournament of ten fighters.\nWin every match to become the champion.",
          "Choose the difficulty, your fighter and the entrants,\nor draw the entrants at random.\\pThen the first match begins."},
         0},
        {2, 1, "THE TOWER",
         {"The tower has fifty floors.\\pClear a floor to open the next.",
          "Choose a floor, then the party that climbs it."},
         2},
        {3, 2, "FIGHTING", {}, 3},
        {4, 0, "PARTY SELECTION",
         {"The first pick leads the party into the stage.", "Pick a second fighter to swap in, or depart alone."},
         0},
        {5, 0, "THE WORLD MAP",
         {"The world map: quests, cities, setup and more.", "Press Pause on the world map or the dungeon list to save."},
         0},
        {6, 0, "IRREGULAR QUESTS", {"Irregular quests are told only after their scene."}, 0},
        {7, 0, "THE SETUP MENU",
         {"Set up each character here: the equipment,\nthe command list, the rank list and the medals."},
         0},
        {8, 0, "EQUIPMENT",
         {"Choose a weapon, a costume, a hair style\nand up to three accessories for each character.",
          "Accessories bring skills. Equip one to learn it."},
         0},
        {9, 0, "COMMAND LIST",
         {"Every move and skill of a character, page by page.",
          "Switch to the transformed form to see its own moves."},
         0},
        {10, 0, "RANK LIST",
         {"Characters who fight side by side grow closer.",
          "A higher rank brings a bonus to the pair."},
         0},
        {11, 0, "MEDALS",
         {"Medals are won for feats in battle and on quests.", "Collect enough medals to claim the rewards."},
         0},
        {12, 0, "LOCK-ON",
         {"Lock on to keep an enemy in view.\\pYour blows turn towards it."},
         0},
        {13, 0, "LEADER SWAP", {"Swap the leader to send your partner in.\\pThe other one rests."}, 0},
        {14, 0, "TRANSFORMING",
         {"A broken costume fills the gauge.\\pAt half a gauge you can transform."},
         0},
        {15, 0, "PAIR ATTACK", {"Call your partner in for a joint strike."}, 0},
        {16, 0, "COSTUME BREAKS",
         {"Heavy blows can break a costume.\\pChange it again in the setup menu."},
         0},
    };
    return kPages;
}

// A page with several texts gives several entries under one key, in page order: page 1 adds
// "tuto01" twice. Page 3 has no texts and adds none.
std::vector<TextTableEntry> DemoTutorialTexts()
{
    std::vector<TextTableEntry> out;
    for (const DemoTutorialPage& p : DemoTutorialPages()) {
        const std::string key = TwoDigits("tuto", p.iPage);
        for (const std::string& text : p.texts) {
            out.push_back(TextEntry(key.c_str(), text));
        }
    }
    return out;
}

// The page numbers here must agree with the kinds in DemoTutorialPages. An empty result makes the
// package writer leave the texture out.
std::vector<std::vector<u8>> DemoTutorialPictures(s32 iPage)
{
    if (iPage == 2) {
        return TowerPictures();
    }
    if (iPage == 3) {
        return FightingPictures();
    }
    return {};
}

// The caller must set iTextureEntries first, as both texture sets are padded to it; set 1 alone
// needs 17. Nodes, materials, quads, pictures and clips are replaced, so a second call does not
// pile them up.
void DrawTutorialList(UiElementDesc* pList)
{
    constexpr s32 kRows = 7;
    pList->nodes.clear();
    for (s32 r = 0; r < kRows; ++r) {
        // The node sits 20 units left of the plate's left edge: -30 - 250 - 20 = -300.
        pList->nodes.push_back({TwoDigits("j_yubi_", r), TUTORIAL_LIST_ROW_X - TUTORIAL_LIST_ROW_W * 0.5f - 20.0f, TUTORIAL_LIST_ROW_TOP - TUTORIAL_LIST_ROW_PITCH * f32(r), 0});
    }
    pList->nodes.push_back({"j_scroll", TUTORIAL_LIST_SCROLL_X, TUTORIAL_LIST_SCROLL_Y, 0});
    pList->materials = {"tl_window", "tl_track"};
    // Entries 7 and 8 are the window and the track, which follow the seven row slots in set 0.
    // These numbers are tied to kRows and must change with it.
    pList->materialTextures = {7, 8};
    std::vector<UiQuadDesc> quads = {ArtQuad(-20, 10, 660, 370, 0), ArtQuad(TUTORIAL_LIST_SCROLL_X, TUTORIAL_LIST_SCROLL_Y, 12, TUTORIAL_LIST_TRACK_H, 1)};
    for (s32 r = 0; r < kRows; ++r) {
        pList->materials.push_back(TwoDigits("tl_row_", r));
        pList->materialTextures.push_back(r);
        // Material 2 + r, because the window and the track take materials 0 and 1.
        quads.push_back(ArtQuad(TUTORIAL_LIST_ROW_X, TUTORIAL_LIST_ROW_TOP - TUTORIAL_LIST_ROW_PITCH * f32(r), TUTORIAL_LIST_ROW_W, TUTORIAL_LIST_ROW_H, 2 + r));
    }
    pList->modelQuads = {quads};

    std::vector<std::vector<u8>> slots(kRows, ArtPanel(512, 64, Navy(), Pale()));
    slots.push_back(ArtPanel(256, 256, UiRgba(16, 24, 56, 235), Gold()));
    {
        UiCanvas track(16, 256);
        track.Panel(0, 0, 16, 256, UiRgba(10, 12, 24, 220), Dim(), 1);
        slots.push_back(track.Png());
    }
    ArtPad(&slots, size_t(pList->iTextureEntries));
    // Set 1: the locked row, then the titles of rows 0..15 (pages 3..16, 1, 2).
    std::vector<std::vector<u8>> titles = {RowPicture(0, "", true)};
    for (s32 row = 0; row < 16; ++row) {
        // Row 0 is page 3 and row 13 is page 16; rows 14 and 15 are pages 1 and 2. Row 14 thus
        // reads "15" with the title of page 1, and lands in entry 15 because the locked plate
        // holds entry 0.
        const s32 iPage = row == 14 ? 1 : (row == 15 ? 2 : row + 3);
        titles.push_back(RowPicture(row + 1, DemoTutorialPages()[size_t(iPage - 1)].pszTitle, false));
    }
    ArtPad(&titles, size_t(pList->iTextureEntries));
    pList->textureImages = {slots, titles};
    // Clip 0 fades the window in, clip 1 loops with it fully shown, and clip 2 fades it out.
    pList->clips = {ArtClip(10, false, 0, 1), ArtClip(20, true, 1, 1), ArtClip(10, false, 1, 0)};
}

void DrawTutorialPanel(UiElementDesc* pPanel)
{
    // Above the middle of the screen, where the message box of a page
    // with text and pictures stands.
    constexpr f32 kY = 154.0f;
    // The page arrows stand beside the frame's upper part, above the
    // tutorial list's window (its top at y 195), so they never lie over
    // the list's rows that the page covers.
    constexpr f32 kArrowY = kY + 72.0f;
    // The three picture nodes share one point, so a picture grows and shrinks in place. The arrows
    // stand 24 units outside the frame, whose half width is 212.
    pPanel->nodes = {{"j_l", -236, kArrowY, 0}, {"j_r", 236, kArrowY, 0}, {"j_prev", 0, kY, 0},
                     {"j_cur", 0, kY, 0},  {"j_next", 0, kY, 0}};
    pPanel->iTextureEntries = 4;  // previous, current and next picture; the frame
    pPanel->materials = {"tuto_frame", "tuto_prev", "tuto_cur", "tuto_next"};
    // The frame is material 0 but texture entry 3, which keeps entries 0 to 2 for the previous,
    // current and next pictures.
    pPanel->materialTextures = {3, 0, 1, 2};
    // The frame's quad names no node, so it keeps its size while the pictures turn. The pictures'
    // 400 x 200 has the same 2:1 shape as the 512 x 256 canvases and does not stretch them.
    pPanel->modelQuads = {{ArtQuad(0, kY, 424, 222, 0), ArtQuad(0, kY, 400, 200, 1, "j_prev"),
                           ArtQuad(0, kY, 400, 200, 2, "j_cur"), ArtQuad(0, kY, 400, 200, 3, "j_next")}};
    std::vector<std::vector<u8>> set = {ArtBlank(), ArtBlank(), ArtBlank(), ArtPanel(256, 128, Navy(), Gold())};
    pPanel->textureImages = {set};
    // The turning pictures rest at no size; a turn grows one over the
    // current picture while that one shrinks away.
    auto hidden = [](const char* pszNode) {
        return std::vector<UiNodeKeyDesc>{{pszNode, 6, 0, 0}, {pszNode, 7, 0, 0}};
    };
    // Takes its first list by value, so resting can be extended for one clip and still be used
    // unchanged by the others.
    auto join = [](std::vector<UiNodeKeyDesc> a, const std::vector<UiNodeKeyDesc>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<UiNodeKeyDesc> resting = join(hidden("j_prev"), hidden("j_next"));
    // 0 and 1 appear, 2 idle, 3 previous, 4 next, 5 close.
    pPanel->clips = {ArtClip(8, false, 0, 1), ArtClip(8, false, 0, 1), ArtClip(20, true, 1, 1),
                     ArtClip(6, false, 1, 1), ArtClip(6, false, 1, 1), ArtClip(8, false, 1, 0)};
    pPanel->clips[0].nodeKeys = resting;
    // This way of appearing also grows the current picture from a fifth of its size; clip 0 only
    // fades it in.
    pPanel->clips[1].nodeKeys = join(resting, {{"j_cur", 6, 0.2f, 1}, {"j_cur", 7, 0.2f, 1}});
    pPanel->clips[2].nodeKeys = resting;
    // Only the next picture is hidden here: using resting would key j_prev twice, once held at 0
    // and once growing. The current picture shrinks on channel 6 alone, so it narrows in one
    // direction while the previous one grows in both. Clip 4 mirrors this.
    pPanel->clips[3].nodeKeys = join(hidden("j_next"), {{"j_prev", 6, 0, 1}, {"j_prev", 7, 0, 1}, {"j_cur", 6, 1, 0}});
    pPanel->clips[4].nodeKeys = join(hidden("j_prev"), {{"j_next", 6, 0, 1}, {"j_next", 7, 0, 1}, {"j_cur", 6, 1, 0}});
    pPanel->clips[5].nodeKeys = resting;
}
