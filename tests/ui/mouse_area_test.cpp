// The demo's mouse areas against the pictures they stand for: each area of
// the title screen's menus, of the content panel, of the yes / no windows
// and of the message box's page arrows lies over the button or row it
// names, as the layout draws it (its quads in the layout's units, placed
// where the screen hangs the element).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/demo_names.h"
#include "tools/mouse_rect_writer.h"
#include "tools/title_package_writer.h"
#include "tools/tutorial_art.h"
#include "tools/tutorial_package_writer.h"
#include "tools/ui_package_writer.h"
#include "ui/mouse_area_check.h"
#include "ui/saveloadwin.h"

// Named, and holding the tests too: the test programs compile several
// files as one, and other files have helpers of the same names.
namespace mouse_area_test {

using mouse_area::Box;
using mouse_area::Joined;
using mouse_area::Misplaced;
using mouse_area::Target;

const UiElementDesc* Element(const std::vector<UiElementDesc>& all, const char* pszName)
{
    const auto it = std::find_if(all.begin(), all.end(), [&](const UiElementDesc& e) { return e.name == pszName; });
    return it == all.end() ? nullptr : &*it;
}

const UiNodeDesc* Node(const UiElementDesc& e, const std::string& name)
{
    const auto it = std::find_if(e.nodes.begin(), e.nodes.end(), [&](const UiNodeDesc& n) { return n.name == name; });
    return it == e.nodes.end() ? nullptr : &*it;
}

// The quads of model 0 of material m that hang on no node of their own (the
// plates that stay drawn), in the order the element lists them.
std::vector<Box> Plates(const UiElementDesc& e, s32 iMaterial, f32 fDx = 0.0f, f32 fDy = 0.0f)
{
    std::vector<Box> out;
    for (const UiQuadDesc& q : e.modelQuads.at(0)) {
        if (q.iMaterial == iMaterial && q.node.empty()) out.push_back({q.fX + fDx, q.fY + fDy, q.fW, q.fH});
    }
    return out;
}

// Every area the title screen and the content panel use, with what is drawn there.
std::vector<Target> TitleTargets()
{
    const std::vector<UiElementDesc> all = TitleUiElements();
    std::vector<Target> out;
    // The menu's entry labels (materials 0 to 2), the top row first.
    const UiElementDesc* pMenu = Element(all, "MENU");
    if (pMenu == nullptr) return out;
    std::vector<Box> labels;
    for (const UiQuadDesc& q : pMenu->modelQuads.at(0)) labels.push_back({q.fX, q.fY, q.fW, q.fH});
    std::sort(labels.begin(), labels.end(), [](const Box& a, const Box& b) { return a.fY > b.fY; });
    const char* const kEntries[] = {"Top_Story", "Top_Pruv", "Top_Zav", "Top_Conf", "Top_Dlc", "Top_Exit"};
    for (size_t i = 0; i < std::size(kEntries) && i < labels.size(); ++i) out.push_back({kEntries[i], labels[i], 0});

    // New game / continue: the sub-menu's plates (materials 3 and 4) at the
    // story entry's anchor of the menu's panel.
    const UiElementDesc* pHelp = Element(all, "HELP");
    const UiElementDesc* pSub = Element(all, "SUBMENU");
    const UiNodeDesc* pAnchor = pHelp != nullptr ? Node(*pHelp, "j_sub_menu_00") : nullptr;
    if (pSub == nullptr || pAnchor == nullptr) return out;
    out.push_back({"Story_New", Plates(*pSub, 3, pAnchor->fX, pAnchor->fY).at(0), 0});
    out.push_back({"Story_Conti", Plates(*pSub, 4, pAnchor->fX, pAnchor->fY).at(0), 0});

    // The new-game question: the two choices (materials 1 and 2) on the
    // window's "j_select", the window in the screen's middle.
    const UiElementDesc* pConfirm = Element(all, "CONFIRM");
    const UiElementDesc* pChoice = Element(all, "SUBMENU2");
    const UiNodeDesc* pSelect = pConfirm != nullptr ? Node(*pConfirm, "j_select") : nullptr;
    if (pChoice == nullptr || pSelect == nullptr) return out;
    out.push_back({"New_CPU", Plates(*pChoice, 1, pSelect->fX, pSelect->fY).at(0), 1});
    out.push_back({"New_Candi", Plates(*pChoice, 2, pSelect->fX, pSelect->fY).at(0), 1});

    // The content panel: each row's ON (material 2) and OFF (3) button.
    const UiElementDesc* pDlc = Element(all, "DLC");
    if (pDlc == nullptr) return out;
    const std::vector<Box> on = Plates(*pDlc, 2), off = Plates(*pDlc, 3);
    for (size_t i = 0; i < on.size() && i < off.size(); ++i) {
        out.push_back({NumberedName("btn_on%02d", s32(i) + 1), on[i], 2});
        out.push_back({NumberedName("btn_off%02d", s32(i) + 1), off[i], 2});
    }
    return out;
}


TEST(DemoMouseAreas, TheTitleMenusAndTheContentPanelAreasLieOverWhatTheyName)
{
    const std::vector<Target> targets = TitleTargets();
    // Six entries, two sub-menu rows, two choices, an ON and an OFF per content.
    ASSERT_EQ(targets.size(), size_t(6 + 2 + 2 + 2 * DEMO_DLC_CONTENT_COUNT));
    const std::vector<std::vector<MouseRectDesc>> groups = DemoMouseRectGroups();
    std::vector<MouseRectDesc> areas = groups.at(0);
    areas.insert(areas.end(), groups.at(9).begin(), groups.at(9).end());
    EXPECT_TRUE(Misplaced(areas, targets).empty()) << Joined(Misplaced(areas, targets));
}

// The yes / no areas serve the notice window and the message box's window
// C alike: over each window's two buttons (models 1 and 2 at the nodes
// "j_cur_00" and "j_cur_02"), the window in the screen's middle.
TEST(DemoMouseAreas, TheYesNoAreasLieOverBothWindowsButtons)
{
    const std::vector<UiElementDesc> all = CommonUiElements();
    const std::vector<MouseRectDesc> areas = DemoMouseRectGroups().at(13);
    for (const char* pszWindow : {"COMMON_WIN_C", "NOTIFY_WIN_C"}) {
        const UiElementDesc* pWin = Element(all, pszWindow);
        ASSERT_NE(pWin, nullptr) << pszWindow;
        ASSERT_GE(pWin->modelQuads.size(), 2u) << pszWindow;
        const UiQuadDesc& button = pWin->modelQuads[1].at(0);
        std::vector<Target> targets;
        const char* const kNodes[2][2] = {{"sel2_yes", "j_cur_00"}, {"sel2_no", "j_cur_02"}};
        for (const auto& [pszArea, pszNode] : kNodes) {
            const UiNodeDesc* pNode = Node(*pWin, pszNode);
            ASSERT_NE(pNode, nullptr) << pszWindow << " " << pszNode;
            targets.push_back({pszArea, {pNode->fX + button.fX, pNode->fY + button.fY, button.fW, button.fH}, 0});
        }
        EXPECT_TRUE(Misplaced(areas, targets).empty()) << pszWindow << "\n" << Joined(Misplaced(areas, targets));
    }
}

// The page arrows' areas: over the arrows the message box's windows A and B
// hang at "j_l" and "j_r" (the arrows' own elements "CUR_L" and "CUR_R").
TEST(DemoMouseAreas, ThePageAreasLieOverTheMessageBoxsArrows)
{
    const std::vector<UiElementDesc> all = CommonUiElements();
    const std::vector<MouseRectDesc> areas = DemoMouseRectGroups().at(8);
    for (const char* pszWindow : {"NOTIFY_WIN_A", "NOTIFY_WIN_B"}) {
        const UiElementDesc* pWin = Element(all, pszWindow);
        ASSERT_NE(pWin, nullptr) << pszWindow;
        std::vector<Target> targets;
        const char* const kArrows[2][3] = {{"page_l", "j_l", "CUR_L"}, {"page_r", "j_r", "CUR_R"}};
        for (const auto& [pszArea, pszNode, pszArrow] : kArrows) {
            const UiNodeDesc* pNode = Node(*pWin, pszNode);
            const UiElementDesc* pArrow = Element(all, pszArrow);
            ASSERT_NE(pNode, nullptr) << pszWindow << " " << pszNode;
            ASSERT_NE(pArrow, nullptr) << pszArrow;
            const UiQuadDesc& q = pArrow->modelQuads.at(0).at(0);
            targets.push_back({pszArea, {pNode->fX + q.fX, pNode->fY + q.fY, q.fW, q.fH}, 0});
        }
        EXPECT_TRUE(Misplaced(areas, targets).empty()) << pszWindow << "\n" << Joined(Misplaced(areas, targets));
    }
}

// The save/load window's rows (their plates) and its scroll bar (the
// thumb's whole run, centred on the list's "j_scroll"), where the window
// raises the list.
TEST(DemoMouseAreas, TheSaveListsAreasLieOverItsRowsAndBar)
{
    const std::vector<UiElementDesc> all = CommonUiElements();
    const UiElementDesc* pList = Element(all, "SAVELOAD");
    ASSERT_NE(pList, nullptr);
    const std::vector<Box> rows = Plates(*pList, 0, 0.0f, SAVE_LIST_RAISE);
    ASSERT_EQ(rows.size(), size_t(SAVE_VISIBLE_ROWS));
    std::vector<Target> targets;
    for (s32 r = 0; r < SAVE_VISIBLE_ROWS; ++r) {
        targets.push_back({NumberedName("list_%02d", r + 1), rows[size_t(r)], 0});
    }
    const UiNodeDesc* pScroll = Node(*pList, "j_scroll");
    ASSERT_NE(pScroll, nullptr);
    targets.push_back({"list_bar", {pScroll->fX, pScroll->fY + SAVE_LIST_RAISE, 14.0f, SAVE_SCROLL_LENGTH}, 0});
    const std::vector<std::string> faults = Misplaced(DemoMouseRectGroups().at(14), targets);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The tutorial list's seven rows (their plates) and its bar (the track).
TEST(DemoMouseAreas, TheTutorialListsAreasLieOverItsRowsAndTrack)
{
    UiElementDesc list("TUTO_LIST");
    DrawTutorialList(&list);
    std::vector<Target> targets;
    for (s32 r = 0; r < 7; ++r) {
        const std::vector<Box> plate = Plates(list, 2 + r);
        ASSERT_EQ(plate.size(), 1u) << r;
        targets.push_back({NumberedName("list_%02d", r + 1), plate[0], 0});
    }
    const std::vector<Box> track = Plates(list, 1);
    ASSERT_EQ(track.size(), 1u);
    targets.push_back({"list_bar", track[0], 0});
    // The list shares its group with the message box's page arrows, which
    // are never shown with it.
    const std::vector<std::string> faults = Misplaced(DemoMouseRectGroups().at(8), targets);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The loading screen: the advance button over the indicator's READY plate,
// the four arrows (the common cursors, 26 units square) on the panel's
// nodes "j_cur_00".."j_cur_03" (left, right, up, down).
TEST(DemoMouseAreas, TheLoadingScreensAreasLieOverItsIndicatorAndArrows)
{
    const std::vector<UiElementDesc> all = LoadingAndTutorialListElements();
    const UiElementDesc* pLoading = Element(all, "LOADING");
    ASSERT_NE(pLoading, nullptr);
    ASSERT_GE(pLoading->modelQuads.size(), 2u);
    const UiQuadDesc& ready = pLoading->modelQuads[1].at(1);
    ASSERT_EQ(pLoading->materials.at(size_t(ready.iMaterial)), "load_ready");
    std::vector<Target> targets = {{"btn_advance", {ready.fX, ready.fY, ready.fW, ready.fH}, 0}};
    const char* const kArrows[] = {"arrow_left", "arrow_right", "arrow_up", "arrow_down"};
    for (s32 k = 0; k < 4; ++k) {
        const UiNodeDesc* pNode = Node(*pLoading, NumberedName("j_cur_%02d", k));
        ASSERT_NE(pNode, nullptr) << k;
        targets.push_back({kArrows[k], {pNode->fX, pNode->fY, 26.0f, 26.0f}, 0});
    }
    const std::vector<std::string> faults = Misplaced(DemoMouseRectGroups().at(15), targets);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The check itself, on hand-made areas over one 100 x 40 button at the
// screen's middle and another beside it.
TEST(DemoMouseAreas, TheCheckFindsAnAreaOffItsButtonOrOverTwo)
{
    const std::vector<Target> targets = {{"a", {0, 0, 100, 40}, 0}, {"b", {150, 0, 100, 40}, 0}};
    const MouseRectDesc b = {"b", 1260, 540, 200, 79, 1, 1};  // on b: layout (150, 0)
    struct Case {
        const char* pszWhat;
        MouseRectDesc a;
        size_t uFaults;
    };
    const Case cases[] = {
        {"on the button", {"a", 960, 540, 200, 79, 1, 1}, 0},
        {"top-left anchored, same place", {"a", 860, 500.5f, 200, 79, 0, 0}, 0},
        {"116 units below", {"a", 960, 540.0f + 116.0f * 1080.0f / 544.0f, 200, 79, 1, 1}, 1},
        {"half a button right", {"a", 1060, 540, 200, 79, 1, 1}, 1},
        {"wide enough to hold both", {"a", 960, 540, 700, 79, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = Misplaced({c.a, b}, targets);
        EXPECT_EQ(faults.size(), c.uFaults) << c.pszWhat << "\n" << Joined(faults);
    }
    EXPECT_EQ(Misplaced({b}, targets).size(), 1u) << "a missing area";
}

}  // namespace mouse_area_test
