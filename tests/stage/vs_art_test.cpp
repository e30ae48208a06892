// The VS screens' drawn art: every element drawn, the pictures the screens
// bind all present and told apart, swapped materials on entries of their
// own, and the widgets shown together laid out side by side.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tools/ui_art_map.h"
#include "tools/vs_art.h"
#include "tools/vs_package_writer.h"

namespace {

// Drawn once for all the tests (drawing the pictures takes a while).
const std::map<std::string, UiArtElement>& DrawnVs()
{
    static const std::map<std::string, UiArtElement> s_art = [] {
        std::map<std::string, UiArtElement> out;
        for (const UiElementDesc& d : VsUiElements()) {
            UiArtElement a(d);
            if (DrawVsElement(d, &a)) {
                out.emplace(d.name, a);
            }
        }
        return out;
    }();
    return s_art;
}

struct Box {
    f32 x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void Add(f32 x, f32 y, f32 w, f32 h)
    {
        x0 = std::min(x0, x - w * 0.5f);
        x1 = std::max(x1, x + w * 0.5f);
        y0 = std::min(y0, y - h * 0.5f);
        y1 = std::max(y1, y + h * 0.5f);
    }
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Where an element draws on screen: its quads, and the icons the grid and
// the board place on their nodes.
Box ScreenBox(const UiArtElement& a, f32 fIconSize)
{
    Box b;
    for (const UiArtSprite& s : a.models.at(0)) {
        f32 x = 0.0f, y = 0.0f;
        for (const UiNodeDesc& n : a.desc.nodes) {
            if (n.name == s.node) {
                x = n.fX;
                y = n.fY;
            }
        }
        b.Add(x + s.fX, y + s.fY, s.fW, s.fH);
    }
    for (const UiNodeDesc& n : a.desc.nodes) {
        if (n.name.rfind("j_n", 0) == 0 || n.name.rfind("j_g", 0) == 0 || n.name == "j_etc" ||
            n.name.rfind("j_entry", 0) == 0) {
            b.Add(n.fX, n.fY, fIconSize, fIconSize);
        }
    }
    return b;
}

// The winners' fixed walks (the tournament's table, by round and side: x
// legs, y legs) and the slots of each round's two sides.
struct Walk {
    s32 n;
    f32 x[3], y[3];
};
const Walk kWalk[9][2] = {
    {{3, {0, 48, 0}, {109, 0, 63}}, {3, {0, -48, 0}, {109, 0, 63}}},
    {{3, {0, 48, 0}, {109, 0, 63}}, {3, {0, -48, 0}, {109, 0, 63}}},
    {{3, {0, 48, 0}, {109, 0, 63}}, {3, {0, -48, 0}, {109, 0, 63}}},
    {{3, {0, 48, 0}, {109, 0, 63}}, {3, {0, -48, 0}, {109, 0, 63}}},
    {{3, {0, 48, 0}, {109, 0, 125}}, {3, {0, -48, 0}, {109, 0, 125}}},
    {{2, {90, 0}, {0, 125}}, {2, {-90, 0}, {0, 125}}},
    {{2, {93, 0}, {0, 62}}, {2, {-93, 0}, {0, 62}}},
    {{2, {143, 0}, {0, 62}}, {2, {-143, 0}, {0, 125}}},
    {{2, {260, 0}, {0, 125}}, {2, {-260, 0}, {0, 62}}},
};
const std::vector<s32> kSide[9][2] = {{{0}, {1}},       {{2}, {3}},       {{4}, {5}},
                                      {{6}, {7}},       {{8}, {9}},       {{0, 1}, {2, 3}},
                                      {{4, 5}, {6, 7}}, {{4, 5, 6, 7}, {8, 9}}, {{0, 1, 2, 3}, {4, 5, 6, 7, 8, 9}}};

// Where slot a's fighter stands after winning rounds 0..iRound it meets.
std::pair<f32, f32> WalkEnd(const UiArtElement& board, s32 a, s32 iRound)
{
    f32 x = board.desc.nodes[size_t(a)].fX, y = board.desc.nodes[size_t(a)].fY;
    for (s32 r = 0; r <= iRound; ++r) {
        for (s32 side = 0; side < 2; ++side) {
            const std::vector<s32>& slots = kSide[r][side];
            if (std::find(slots.begin(), slots.end(), a) != slots.end()) {
                for (s32 k = 0; k < kWalk[r][side].n; ++k) {
                    x += kWalk[r][side].x[k];
                    y += kWalk[r][side].y[k];
                }
            }
        }
    }
    return {x, y};
}

}  // namespace

// No VS element falls back to the generic plates.
TEST(VsArt, EveryVsElementIsDrawn)
{
    const std::map<std::string, UiArtElement>& art = DrawnVs();
    for (const UiElementDesc& d : VsUiElements()) {
        EXPECT_EQ(art.count(d.name), 1u) << d.name;
    }
}

// A swap replaces what a texture entry shows: every material the screens
// swap has an entry no other material draws, and a quad drawing it.
TEST(VsArt, SwappedMaterialsEachDrawAnEntryOfTheirOwn)
{
    const std::map<std::string, UiArtElement>& art = DrawnVs();
    for (const UiElementDesc& d : VsUiElements()) {
        if (d.materials.empty()) {
            continue;
        }
        const UiArtElement& a = art.at(d.name);
        ASSERT_GE(a.materialTexture.size(), a.desc.materials.size()) << d.name;
        for (size_t m = 0; m < d.materials.size(); ++m) {
            const s32 iEntry = a.materialTexture[m];
            EXPECT_LT(iEntry, a.desc.iTextureEntries) << d.name << " " << d.materials[m];
            for (size_t o = 0; o < a.desc.materials.size(); ++o) {
                if (o != m) {
                    EXPECT_NE(a.materialTexture[o], iEntry) << d.name << " " << d.materials[m] << " shares with "
                                                            << a.desc.materials[o];
                }
            }
            const bool bDrawn = std::any_of(a.models.at(0).begin(), a.models.at(0).end(),
                                            [&](const UiArtSprite& s) { return s.iMaterial == s32(m); });
            EXPECT_TRUE(bDrawn) << d.name << " " << d.materials[m];
        }
    }
}

// The picture sets the screens bind: every entry drawn and no two alike
// (a fighter's icon, picture and name are that fighter's own).
TEST(VsArt, EveryBoundPictureIsDrawnAndTheEntriesDiffer)
{
    const std::map<std::string, UiArtElement>& art = DrawnVs();
    const struct {
        const char* pszName;
        s32 nEntries;
    } kSets[] = {{"ICON_DATA", VS_FIGHTER_PATTERNS},  {"CHA_VS_ST", VS_FIGHTER_PATTERNS},
                 {"CHA_VS_NAME", VS_FIGHTER_PATTERNS}, {"SELECT_DATA01", 3},
                 {"SELECT_DATA02", 2},                 {"SELECT_DATA03", 2},
                 {"SELECT_DATA04", 3}};
    for (const auto& set : kSets) {
        const UiArtElement& a = art.at(set.pszName);
        ASSERT_EQ(a.sets.size(), 1u) << set.pszName;
        ASSERT_EQ(s32(a.sets[0].size()), set.nEntries) << set.pszName;
        std::set<std::vector<u8>> seen;
        for (s32 i = 0; i < set.nEntries; ++i) {
            EXPECT_FALSE(a.sets[0][size_t(i)].empty()) << set.pszName << " " << i;
            seen.insert(a.sets[0][size_t(i)]);
        }
        EXPECT_EQ(seen.size(), size_t(set.nEntries)) << set.pszName;
    }
}

// The board's mesh groups 1..28 are the bracket's lines the fights light:
// each one line inside the board (group 0), a round-one winner's rising
// line meeting its line across; no quad lies beyond the groups drawn.
TEST(VsArt, TheBoardsLitLinesAreGroupsOneTo28InsideTheBoard)
{
    const UiArtElement& a = DrawnVs().at("TOURNA");
    const std::vector<UiArtSprite>& s = a.models.at(0);
    ASSERT_GE(s.size(), 29u);
    // The board's draw order holds 35 groups: any further quad is never drawn.
    EXPECT_LE(s.size(), 35u);
    Box board;
    board.Add(s[0].fX, s[0].fY, s[0].fW, s[0].fH);
    for (size_t g = 1; g <= 28; ++g) {
        EXPECT_TRUE(std::min(s[g].fW, s[g].fH) <= 6.0f) << g;
        EXPECT_GE(s[g].fX - s[g].fW * 0.5f, board.x0) << g;
        EXPECT_LE(s[g].fX + s[g].fW * 0.5f, board.x1) << g;
        EXPECT_GE(s[g].fY - s[g].fH * 0.5f, board.y0) << g;
        EXPECT_LE(s[g].fY + s[g].fH * 0.5f, board.y1) << g;
    }
    for (size_t p = 0; p < 5; ++p) {
        const UiArtSprite& up = s[4 * p + 1];
        const UiArtSprite& across = s[4 * p + 3];
        EXPECT_NEAR(up.fY + up.fH * 0.5f - 2.0f, across.fY, 0.5f) << p;
        EXPECT_NEAR(across.fX - across.fW * 0.5f + 2.0f, a.desc.nodes[2 * p].fX, 0.5f) << p;
    }
}

// The widgets a screen shows together do not cover one another, and all
// lie on the 960 x 544 screen.
TEST(VsArt, WidgetsShownTogetherLieSideBySideOnTheScreen)
{
    const std::map<std::string, UiArtElement>& art = DrawnVs();
    const f32 fIcon = 72.0f;
    // The board is a band and a tower between the title and the settings
    // panel: its walks are checked on their own (below).
    const char* kTop[] = {"TITLE", "SETTING", "HELP"};
    const char* kMiddle[] = {"CHASL", "CHAPTER01", "CHAPTER02", "CHAPTER03", "CHAPTER04"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = i + 1; j < 3; ++j) {
            pairs.push_back({kTop[i], kTop[j]});
        }
        for (const char* pszMiddle : kMiddle) {
            pairs.push_back({kTop[i], pszMiddle});
        }
    }
    // The VS card and the champion screen come up over the board, under
    // the title, the settings panel and the help bar, which stay up.
    // The card's backdrop is a band and a tower between them: each of its
    // quads is checked.
    for (const char* pszFrame : {"TITLE", "SETTING", "HELP"}) {
        const Box frame = ScreenBox(art.at(pszFrame), fIcon);
        for (const UiArtSprite& q : art.at("CHA_VS").models.at(0)) {
            Box b;
            b.Add(q.fX, q.fY, q.fW, q.fH);
            EXPECT_FALSE(frame.Overlaps(b)) << pszFrame << " and a quad of CHA_VS at " << q.fX << "," << q.fY;
        }
        pairs.push_back({pszFrame, "VS_START"});
        pairs.push_back({pszFrame, "WIN"});
    }
    for (const auto& [a, b] : pairs) {
        const Box ba = ScreenBox(art.at(a), fIcon);
        const Box bb = ScreenBox(art.at(b), fIcon);
        EXPECT_FALSE(ba.Overlaps(bb)) << a << " and " << b;
    }
    for (const auto& [name, a] : art) {
        if (a.models.empty() || name == "BG") {
            continue;
        }
        const Box b = ScreenBox(a, fIcon);
        EXPECT_TRUE(b.x0 >= -480.0f && b.x1 <= 480.0f && b.y0 >= -272.0f && b.y1 <= 272.0f) << name;
    }
}

// The settings panel's heading is drawn centred 20 units right of "font_00"
// and the other lines start at their nodes plus 40, 0 and 40: the heading
// stands in the middle of its band (so a word that fits the band stays on
// it), the lines inside the panel.
TEST(VsArt, TheSettingsHeadingIsCentredOnItsBandAndTheLinesStartInsideThePanel)
{
    const UiArtElement& a = DrawnVs().at("SETTING");
    ASSERT_GE(a.models.at(0).size(), 2u);
    const UiArtSprite& panel = a.models[0][0];
    const UiArtSprite& band = a.models[0][1];
    ASSERT_LT(band.fH, panel.fH) << "the second quad is the heading band";
    const f32 afOffset[4] = {20.0f, 40.0f, 0.0f, 40.0f};
    for (s32 i = 0; i < 4; ++i) {
        const auto node = std::find_if(a.desc.nodes.begin(), a.desc.nodes.end(),
                                       [&](const UiNodeDesc& n) { return n.name == NumberedName("font_%02d", i); });
        ASSERT_NE(node, a.desc.nodes.end()) << i;
        const f32 fX = node->fX + afOffset[i];
        if (i == 0) {
            EXPECT_NEAR(fX, band.fX, 1.0f) << "the heading's middle";
            EXPECT_NEAR(node->fY, band.fY, 1.0f);
        } else {
            EXPECT_GT(fX, panel.fX - panel.fW * 0.5f) << "line " << i;
            EXPECT_LT(fX, panel.fX) << "line " << i;
        }
    }
}

// The VS card comes up over the tournament board: its quads behind all its
// others span the board's band and tower, so the bracket's lines and names
// do not show through and around the pair.
TEST(VsArt, TheVsCardStandsOnABackdropThatHidesTheBoard)
{
    const std::vector<UiArtSprite>& quads = DrawnVs().at("CHA_VS").models.at(0);
    f32 fBack = 1e9f;
    for (const UiArtSprite& s : quads) fBack = std::min(fBack, s.fZ);
    std::vector<Box> veils;
    for (const UiArtSprite& s : quads) {
        if (s.fZ == fBack) {
            Box b;
            b.Add(s.fX, s.fY, s.fW, s.fH);
            veils.push_back(b);
        }
    }
    const VsBoardShape shape = VsBoardOutline();
    const Box band = {shape.fBandX0, shape.fBandY0, shape.fBandX1, shape.fBandY1};
    const Box tower = {shape.fTowerX0, shape.fBandY1, shape.fTowerX1, shape.fTowerY1};
    for (const Box& part : {band, tower}) {
        const bool bCovered = std::any_of(veils.begin(), veils.end(), [&](const Box& v) {
            return v.x0 <= part.x0 && v.x1 >= part.x1 && v.y0 <= part.y0 && v.y1 >= part.y1;
        });
        EXPECT_TRUE(bCovered) << "board part " << part.x0 << "," << part.y0 << " not under the card's backdrop";
    }
}

// Every winner walks fixed legs from its slot (kWalk). Following any slot that wins every fight
// it meets, each place its name stands on (the slot, each leg's end) lies in
// the board's band or tower, clear of the title, the settings panel and the
// help bar; each leg ends on a line of the bracket; and the two sides of a
// fight meet at one place.
TEST(VsArt, EveryWinnersWalkStaysOnTheBracketInsideTheBoard)
{
    // An icon in the tournament shows its lit frame, 82 units square.
    constexpr f32 kFrame = 82.0f;
    const std::map<std::string, UiArtElement>& art = DrawnVs();
    const UiArtElement& board = art.at("TOURNA");
    ASSERT_EQ(board.desc.nodes.size(), 10u);
    const std::vector<UiArtSprite>& quads = board.models.at(0);
    ASSERT_GE(quads.size(), 29u);
    const VsBoardShape shape = VsBoardOutline();
    const Box title = ScreenBox(art.at("TITLE"), 72.0f);
    const Box setting = ScreenBox(art.at("SETTING"), 72.0f);
    const Box help = ScreenBox(art.at("HELP"), 72.0f);
    auto onBoard = [&](const Box& b) {
        const bool bInBand = b.x0 >= shape.fBandX0 && b.x1 <= shape.fBandX1 && b.y0 >= shape.fBandY0 &&
                             b.y1 <= shape.fBandY1;
        const bool bInTower = b.x0 >= shape.fTowerX0 && b.x1 <= shape.fTowerX1 && b.y0 >= shape.fBandY0 &&
                              b.y1 <= shape.fTowerY1;
        return bInBand || bInTower;
    };
    auto onLine = [&](f32 x, f32 y) {
        for (size_t g = 1; g <= 28; ++g) {
            const UiArtSprite& q = quads[g];
            if (std::fabs(x - q.fX) <= q.fW * 0.5f + 0.5f && std::fabs(y - q.fY) <= q.fH * 0.5f + 0.5f) {
                return true;
            }
        }
        return false;
    };
    for (s32 a = 0; a < 10; ++a) {
        f32 x = board.desc.nodes[size_t(a)].fX, y = board.desc.nodes[size_t(a)].fY;
        Box slot;
        slot.Add(x, y, kFrame, kFrame);
        EXPECT_TRUE(onBoard(slot)) << "slot " << a;
        EXPECT_FALSE(slot.Overlaps(help)) << "slot " << a;
        for (s32 r = 0; r < 9; ++r) {
            for (s32 side = 0; side < 2; ++side) {
                const std::vector<s32>& slots = kSide[r][side];
                if (std::find(slots.begin(), slots.end(), a) == slots.end()) {
                    continue;
                }
                const Walk& w = kWalk[r][side];
                for (s32 k = 0; k < w.n; ++k) {
                    x += w.x[k];
                    y += w.y[k];
                    Box icon;
                    icon.Add(x, y, kFrame, kFrame);
                    EXPECT_TRUE(onBoard(icon)) << "slot " << a << " round " << r << " leg " << k << " at " << x << "," << y;
                    EXPECT_FALSE(icon.Overlaps(title)) << "slot " << a << " round " << r << " leg " << k;
                    EXPECT_FALSE(icon.Overlaps(setting)) << "slot " << a << " round " << r << " leg " << k;
                    EXPECT_FALSE(icon.Overlaps(help)) << "slot " << a << " round " << r << " leg " << k;
                    if (k + 1 < w.n) {
                        EXPECT_TRUE(onLine(x, y)) << "slot " << a << " round " << r << " turns off the lines at " << x
                                                  << "," << y;
                    }
                }
            }
        }
    }
    // Both sides of each fight end at one place: the first slot of each side
    // walked through the rounds it wins.
    auto endOf = [&](s32 a, s32 iRound) { return WalkEnd(board, a, iRound); };
    for (s32 r = 0; r < 9; ++r) {
        for (s32 a : kSide[r][0]) {
            for (s32 b : kSide[r][1]) {
                const auto [ax, ay] = endOf(a, r);
                const auto [bx, by] = endOf(b, r);
                EXPECT_NEAR(ax, bx, 1.5f) << "round " << r << " slots " << a << " and " << b;
                EXPECT_NEAR(ay, by, 1.5f) << "round " << r << " slots " << a << " and " << b;
            }
        }
    }
}

// The fighter grid's window holds two full rows of nine icons and no empty
// place: every place of its rows has an icon, and the last fighter stands
// below it on a row of its own.
TEST(VsArt, TheFighterGridWindowHasNoEmptyPlace)
{
    const UiArtElement& grid = DrawnVs().at("CHASL");
    const UiArtSprite& window = grid.models.at(0).at(0);
    Box w;
    w.Add(window.fX, window.fY, window.fW, window.fH);
    std::set<std::pair<s32, s32>> cells;
    for (const UiNodeDesc& n : grid.desc.nodes) {
        Box icon;
        icon.Add(n.fX, n.fY, 72.0f, 72.0f);
        if (n.name == "j_etc") {
            EXPECT_FALSE(icon.Overlaps(w)) << "the last fighter stands below the window";
            continue;
        }
        EXPECT_TRUE(icon.x0 >= w.x0 && icon.x1 <= w.x1 && icon.y0 >= w.y0 && icon.y1 <= w.y1) << n.name;
        cells.insert({s32(std::lround(n.fX)), s32(std::lround(n.fY))});
    }
    EXPECT_EQ(cells.size(), 18u);
    // The window is no wider or taller than its nine columns and two rows.
    f32 fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
    for (const auto& [x, y] : cells) {
        fMinX = std::min(fMinX, f32(x));
        fMaxX = std::max(fMaxX, f32(x));
        fMinY = std::min(fMinY, f32(y));
        fMaxY = std::max(fMaxY, f32(y));
    }
    const f32 fPitchX = (fMaxX - fMinX) / 8.0f, fPitchY = fMaxY - fMinY;
    EXPECT_LT(w.x1 - w.x0, fMaxX - fMinX + fPitchX + 72.0f) << "a tenth column's room";
    EXPECT_LT(w.y1 - w.y0, fMaxY - fMinY + fPitchY + 72.0f) << "a third row's room";
}

// While the announcer talks only the background and the help bar (its
// heading alone) are up: the announcer shows a plate of its own in the
// middle of the screen, not an empty screen that waits.
TEST(VsArt, TheAnnouncerShowsAPlateWhileItTalks)
{
    const UiArtElement& talk = DrawnVs().at("TALK");
    const Box b = ScreenBox(talk, 72.0f);
    EXPECT_GE(b.x1 - b.x0, 200.0f);
    EXPECT_GE(b.y1 - b.y0, 100.0f);
    EXPECT_TRUE(b.x0 < 0.0f && b.x1 > 0.0f && b.y0 < 0.0f && b.y1 > 0.0f) << "the plate stands in the middle";
}

// After the final the unlock notices open over the announcer in the message
// box (window C of the common screens: 600 wide, its body 70 up and down of
// the middle with a pad of 14, so x -300..300 and y -84..84). The panel and
// its decide prompt lie inside that box, so the notice's OK is the only
// prompt shown; the heading quad (the highest) stands wholly above it.
TEST(VsArt, TheNoticeOverTheAnnouncerHidesItsPanelAndPrompt)
{
    const std::vector<UiArtSprite>& quads = DrawnVs().at("TALK").models.at(0);
    ASSERT_EQ(quads.size(), 3u);
    const auto heading = std::max_element(quads.begin(), quads.end(),
                                          [](const UiArtSprite& a, const UiArtSprite& b) { return a.fY < b.fY; });
    for (const UiArtSprite& s : quads) {
        Box b;
        b.Add(s.fX, s.fY, s.fW, s.fH);
        if (&s == &*heading) {
            EXPECT_GE(b.y0, 84.0f) << "the heading stands above the notice";
        } else {
            EXPECT_TRUE(b.x0 >= -300.0f && b.x1 <= 300.0f && b.y0 >= -84.0f && b.y1 <= 84.0f)
                << "a quad at " << s.fX << "," << s.fY << " shows beside the notice";
        }
    }
}

// The player's "1P" tab stays on the icon's top edge and on screen wherever
// the player's icon stands: on any slot, and at the top of the tower as the
// champion (the final's end, 272 the screen's top edge).
TEST(VsArt, ThePlayersTabStaysOnScreenOnTheChampionsIcon)
{
    const std::map<std::string, UiArtElement>& art = DrawnVs();
    const UiArtElement& icon = art.at("ICON");
    const UiArtElement& board = art.at("TOURNA");
    ASSERT_EQ(board.desc.nodes.size(), 10u);
    const auto node = std::find_if(icon.desc.nodes.begin(), icon.desc.nodes.end(),
                                   [](const UiNodeDesc& n) { return n.name == "j_player"; });
    ASSERT_NE(node, icon.desc.nodes.end());
    const auto tab = std::find_if(icon.models.at(0).begin(), icon.models.at(0).end(),
                                  [](const UiArtSprite& q) { return q.node == "j_player"; });
    ASSERT_NE(tab, icon.models.at(0).end());
    const f32 fTabTop = node->fY + tab->fY + tab->fH * 0.5f;
    const f32 fTabBottom = node->fY + tab->fY - tab->fH * 0.5f;
    constexpr f32 kIconTop = 36.0f;  // half the 72-unit picture
    EXPECT_LT(fTabBottom, kIconTop) << "the tab reaches down onto the icon";
    EXPECT_GT(fTabTop, kIconTop) << "the tab stands out above the icon's top edge";
    for (s32 a = 0; a < 10; ++a) {
        for (s32 r = -1; r < 9; ++r) {
            const f32 fY = WalkEnd(board, a, r).second;
            EXPECT_LE(fY + fTabTop, 272.0f) << "slot " << a << " after round " << r;
        }
    }
    const auto [fChampionX, fChampionY] = WalkEnd(board, 0, 8);
    EXPECT_NEAR(fChampionY, 228.0f, 1.5f) << "the champion's place, worked from the slots and the walks";
    (void)fChampionX;
}
