// The news viewer's drawn art: a row plate under each title node with room
// for a whole title and its NEW mark, a cell under each grid rectangle, the
// motions marking the current and the chosen cell where the pointer picks
// it, and nothing of the viewer over the city menu that stays beside it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/mouse_rect_writer.h"
#include "tools/news_art.h"
#include "tools/news_package_writer.h"

// Named, and holding the tests too: the test programs compile several
// files as one, and other files have their own Box and helpers.
namespace news_art_test {

struct Box {
    f32 fLeft, fRight, fBottom, fTop;
    bool Holds(f32 x, f32 y) const { return x >= fLeft && x <= fRight && y >= fBottom && y <= fTop; }
    bool Holds(const Box& b) const { return Holds(b.fLeft, b.fBottom) && Holds(b.fRight, b.fTop); }
    bool Meets(const Box& b) const
    {
        return fLeft < b.fRight && b.fLeft < fRight && fBottom < b.fTop && b.fBottom < fTop;
    }
};

Box Around(f32 x, f32 y, f32 w, f32 h) { return {x - w * 0.5f, x + w * 0.5f, y - h * 0.5f, y + h * 0.5f}; }
Box QuadBox(const UiQuadDesc& q) { return Around(q.fX, q.fY, q.fW, q.fH); }
// A mouse rectangle (1920 x 1080, centred) in layout units.
Box RectBox(const MouseRectDesc& r)
{
    return Around(LayoutXOfRect(r.fX), LayoutYOfRect(r.fY), r.fWidth * 0.5f, r.fHeight * (544.0f / 1080.0f));
}

const std::vector<UiElementDesc>& Art()
{
    static const std::vector<UiElementDesc> s_art = NewsArtElements();
    return s_art;
}

const UiElementDesc& Row(s32 i)
{
    const char* pszName = i == 0 ? "GAMENEWS_UI_W1" : "GAMENEWS_UI_W2";
    for (const UiElementDesc& e : Art()) {
        if (e.name == pszName) return e;
    }
    ADD_FAILURE() << "no element " << pszName;
    static const UiElementDesc s_none;
    return s_none;
}

const UiNodeDesc* Node(const UiElementDesc& e, const std::string& name)
{
    for (const UiNodeDesc& n : e.nodes) {
        if (n.name == name) return &n;
    }
    return nullptr;
}

const MouseRectDesc* Rect(const std::string& name)
{
    static const std::vector<MouseRectDesc> s_rects = NewsRects();
    for (const MouseRectDesc& r : s_rects) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

// The smallest quad of a model that holds box b, drawn at rest (on no node).
const UiQuadDesc* PlateUnder(const std::vector<UiQuadDesc>& quads, const Box& b)
{
    const UiQuadDesc* pBest = nullptr;
    for (const UiQuadDesc& q : quads) {
        if (q.node.empty() && QuadBox(q).Holds(b) && (pBest == nullptr || q.fW * q.fH < pBest->fW * pBest->fH)) {
            pBest = &q;
        }
    }
    return pBest;
}

// Where a clip puts a node (its rest plus the clip's place keys), and
// whether it shows it (no scale key of 0).
struct Pose {
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    bool bShown = true;
};
Pose PoseIn(const UiElementDesc& e, size_t uClip, const std::string& name)
{
    const UiNodeDesc* pNode = Node(e, name);
    Pose p;
    if (pNode == nullptr || uClip >= e.clips.size()) {
        p.bShown = false;
        return p;
    }
    p.fX = pNode->fX;
    p.fY = pNode->fY;
    for (const UiNodeKeyDesc& k : e.clips[uClip].nodeKeys) {
        if (k.node != name) continue;
        if (k.iList == 0) p.fX += k.fTo;
        if (k.iList == 1) p.fY += k.fTo;
        if ((k.iList == 6 || k.iList == 7) && k.fTo == 0.0f) p.bShown = false;
    }
    return p;
}


// A title starts at its node, left-aligned and centred on it, 0.8 times the
// font's size: a font unit is 0.4 layout units, a line 64 units high, and a
// latin letter about half the full advance of 64. A title of 30 bytes (the
// longest drawn at full width) must fit between its node and the NEW mark,
// and all of it on the row's plate.
TEST(NewsArt, EachTitleNodeStandsOnARowPlateWithRoomForATitleAndItsMark)
{
    const f32 fLetter = 0.8f * 0.4f * 32.0f;
    const f32 fLine = 0.8f * 0.4f * 64.0f;
    const UiElementDesc& list = Row(1);
    ASSERT_FALSE(list.modelQuads.empty());
    for (s32 i = 0; i < 3; ++i) {
        const std::string sFont = "font_0" + std::to_string(i);
        const UiNodeDesc* pFont = Node(list, sFont);
        const UiNodeDesc* pNew = Node(list, "j_new_0" + std::to_string(i));
        const UiNodeDesc* pCur = Node(list, "j_cur_0" + std::to_string(i));
        ASSERT_TRUE(pFont != nullptr && pNew != nullptr && pCur != nullptr) << i;
        const Box title = {pFont->fX, pFont->fX + 30.0f * fLetter, pFont->fY - fLine * 0.5f, pFont->fY + fLine * 0.5f};
        const Box mark = Around(pNew->fX, pNew->fY, 48.0f, 18.0f);  // the common NEW mark's size
        const UiQuadDesc* pPlate = PlateUnder(list.modelQuads[0], title);
        ASSERT_NE(pPlate, nullptr) << sFont << ": no plate under a whole title";
        EXPECT_TRUE(QuadBox(*pPlate).Holds(mark)) << i << ": the NEW mark is off its row";
        EXPECT_FALSE(title.Meets(mark)) << i << ": a long title runs under the NEW mark";
        EXPECT_GT(pCur->fX - 13.0f, QuadBox(*pPlate).fRight) << i << ": the cursor points at the row from its right";
        // The pointer picks the row where it is drawn.
        const MouseRectDesc* pRect = Rect("repotitle_0" + std::to_string(i + 1));
        ASSERT_NE(pRect, nullptr);
        EXPECT_TRUE(RectBox(*pRect).Holds(pFont->fX, pFont->fY)) << sFont;
        EXPECT_TRUE(QuadBox(*pPlate).Holds(LayoutXOfRect(pRect->fX), LayoutYOfRect(pRect->fY))) << sFont;
    }
}

// Row 0's motion g + 1 frames cell g as the current one, g + 11 also marks
// it chosen (its list open); the open and close motions frame none. Each
// cell has a picture of its own under its mouse rectangle.
TEST(NewsArt, EveryCellLiesUnderItsRectangleAndItsMotionsFrameIt)
{
    const UiElementDesc& grid = Row(0);
    ASSERT_FALSE(grid.modelQuads.empty());
    ASSERT_GE(grid.clips.size(), 22u);
    std::vector<s32> materials;
    for (s32 g = 0; g < 10; ++g) {
        const std::string sRect = (g < 5 ? "arccicon_u0" : "arccicon_d0") + std::to_string(g % 5 + 1);
        const MouseRectDesc* pRect = Rect(sRect);
        ASSERT_NE(pRect, nullptr) << sRect;
        const f32 fX = LayoutXOfRect(pRect->fX);
        const f32 fY = LayoutYOfRect(pRect->fY);
        const UiQuadDesc* pCell = PlateUnder(grid.modelQuads[0], RectBox(*pRect));
        ASSERT_NE(pCell, nullptr) << sRect << ": no cell under it";
        EXPECT_LT(pCell->fW, 150.0f) << sRect << ": only the panel lies under it";
        materials.push_back(pCell->iMaterial);
        for (const size_t uClip : {size_t(g + 1), size_t(g + 11)}) {
            const Pose sel = PoseIn(grid, uClip, "j_sel");
            EXPECT_TRUE(sel.bShown) << "clip " << uClip;
            EXPECT_NEAR(sel.fX, fX, 1.0f) << "clip " << uClip;
            EXPECT_NEAR(sel.fY, fY, 1.0f) << "clip " << uClip;
            const Pose pick = PoseIn(grid, uClip, "j_pick");
            EXPECT_EQ(pick.bShown, uClip == size_t(g + 11)) << "clip " << uClip;
            if (pick.bShown) {
                EXPECT_NEAR(pick.fX, fX, 1.0f);
                EXPECT_NEAR(pick.fY, fY, 1.0f);
            }
        }
    }
    std::sort(materials.begin(), materials.end());
    EXPECT_EQ(std::unique(materials.begin(), materials.end()), materials.end()) << "two cells share a picture";
    for (const size_t uClip : {size_t(0), size_t(21)}) {
        EXPECT_FALSE(PoseIn(grid, uClip, "j_sel").bShown) << uClip;
        EXPECT_FALSE(PoseIn(grid, uClip, "j_pick").bShown) << uClip;
    }
}

// The city menu stays on screen while the news is open: the viewer covers
// none of its entries, and none of its rectangles takes the pointer from
// them.
TEST(NewsArt, NothingOfTheViewerCoversTheCityMenu)
{
    std::vector<Box> entries;
    const std::vector<std::vector<MouseRectDesc>> groups = DemoMouseRectGroups();
    for (const MouseRectDesc& r : groups.at(3)) {
        if (r.name.rfind("city_", 0) == 0) entries.push_back(RectBox(r));
    }
    ASSERT_EQ(entries.size(), 5u);
    for (const Box& city : entries) {
        for (s32 i = 0; i < 2; ++i) {
            for (const UiQuadDesc& q : Row(i).modelQuads.at(0)) {
                EXPECT_FALSE(QuadBox(q).Meets(city)) << "row " << i << " quad at " << q.fX << ", " << q.fY;
            }
        }
        for (const MouseRectDesc& r : NewsRects()) {
            EXPECT_FALSE(RectBox(r).Meets(city)) << r.name;
        }
    }
}

}  // namespace news_art_test
