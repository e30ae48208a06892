// The configuration screen's mouse areas against its pages: the tabs over
// their plates, each page's options over the option they pick (the shade
// the page lays over an option not chosen stands on it), the gauges over
// their tracks, the reset buttons, the video page's size arrows, the key
// page's binding cells and the scroll bar of the long pages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "front/config_frame.h"
#include "tools/config_package_writer.h"
#include "tools/mouse_rect_writer.h"
#include "ui/mouse_area_check.h"

// Named, and holding the tests too: the test programs compile several
// files as one, and other files have helpers of the same names.
namespace config_mouse_area_test {

using mouse_area::Box;
using mouse_area::Joined;
using mouse_area::Misplaced;
using mouse_area::Target;

const UiElementDesc& Page(const std::vector<UiElementDesc>& all, const std::string& name)
{
    for (const UiElementDesc& e : all) {
        if (e.name == name) return e;
    }
    ADD_FAILURE() << "no element " << name;
    static const UiElementDesc s_none;
    return s_none;
}

// The quad the page hangs on the node (an option's shade, a gauge), where
// the page places it; an empty box when there is none.
Box QuadOn(const UiElementDesc& e, const std::string& node)
{
    for (const UiQuadDesc& q : e.modelQuads.empty() ? std::vector<UiQuadDesc>() : e.modelQuads[0]) {
        if (q.node == node) return {q.fX, q.fY, q.fW, q.fH};
    }
    return {};
}

const UiNodeDesc* NodeOf(const UiElementDesc& e, const std::string& name)
{
    for (const UiNodeDesc& n : e.nodes) {
        if (n.name == name) return &n;
    }
    return nullptr;
}

// The reset button: the page's quad of the page's own picture on no node,
// at the foot of the rows (the last such quad, after the page's picture and
// the pieces it is cut into around rows of their own).
Box ResetOf(const UiElementDesc& e)
{
    Box reset;
    for (const UiQuadDesc& q : e.modelQuads.empty() ? std::vector<UiQuadDesc>() : e.modelQuads[0]) {
        if (q.node.empty() && q.iMaterial == 0) reset = {q.fX, q.fY, q.fW, q.fH};
    }
    return reset;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Targets of one page: each area's name with the node whose quad it picks.
void AddOn(std::vector<Target>* pOut, const UiElementDesc& page, const Pairs& pairs, s32 iScreen)
{
    for (const auto& [area, node] : pairs) {
        pOut->push_back({area, QuadOn(page, node), iScreen});
    }
}

TEST(ConfigMouseAreas, EveryAreaLiesOverWhatItsPageDraws)
{
    const std::vector<UiElementDesc> all = ConfigUiElements();
    std::vector<Target> targets;

    // The tabs (shown over every page: a screen of their own here).
    const UiElementDesc& tabs = Page(all, "CONF_TAB_RS");
    const char* const kTabs[] = {"topcate_sound",   "topcate_game",  "topcate_video", "topcate_device",
                                 "topcate_control", "topcate_cheat", "topcate_voice"};
    ASSERT_EQ(tabs.modelQuads.size(), 1u);
    ASSERT_EQ(tabs.modelQuads[0].size(), 7u);
    for (s32 i = 0; i < 7; ++i) {
        const UiQuadDesc& q = tabs.modelQuads[0][size_t(i)];
        targets.push_back({kTabs[i], {q.fX, q.fY, q.fW, q.fH}, 0});
    }

    const UiElementDesc& sound = Page(all, "CONF_SEL_00_RS");
    AddOn(&targets, sound,
          {{"bgm_vol_bar", "j_gauge_00"},
           {"se_vol_bar", "j_gauge_01"},
           {"voice_vol_bar", "j_gauge_02"},
           {"movie_vol_bar", "j_gauge_03"},
           {"lang_en", "j_sl_eng_00_s"},
           {"lang_jp", "j_sl_japan_00_s"},
           {"camud_stand", "j_sl_standard_00_s"},
           {"camud_inver", "j_sl_inverted_00_s"},
           {"camlr_stand", "j_sl_standard_01_s"},
           {"camlr_inver", "j_sl_inverted_01_s"},
           {"camsp_slow", "j_sl_slow_s"},
           {"camsp_normal", "j_sl_normal_s"},
           {"camsp_fast", "j_sl_fast_s"}},
          1);
    targets.push_back({"default_button", ResetOf(sound), 1});

    Pairs game;
    for (s32 i = 0; i < 4; ++i) {
        game.push_back({NumberedName("btn_on%02d", i + 1), NumberedName("j_sl_on_%02d_s", i)});
        game.push_back({NumberedName("btn_off%02d", i + 1), NumberedName("j_sl_off_%02d_s", i)});
    }
    for (const char* pszSpeed : {"slow", "avg", "fast", "all"}) {
        game.push_back({std::string("msgdisp_") + pszSpeed, std::string("j_sl_") + pszSpeed + "_s"});
    }
    game.push_back({"msgauto_bar", "j_gauge_00"});
    AddOn(&targets, Page(all, "CONF_SEL_01_RS"), game, 2);

    // The video page: the size's arrows (the side cursors, 22 x 28 on the
    // page's "j_cur_l" and "j_cur_r") and the display's options.
    const UiElementDesc& video = Page(all, "CONF_SEL_02_RS");
    for (const auto& [pszArea, pszNode] : {std::pair{"reso_lbutton", "j_cur_l"}, std::pair{"reso_rbutton", "j_cur_r"}}) {
        const UiNodeDesc* pNode = NodeOf(video, pszNode);
        ASSERT_NE(pNode, nullptr) << pszNode;
        targets.push_back({pszArea, {pNode->fX, pNode->fY, 22.0f, 28.0f}, 3});
    }
    AddOn(&targets, video,
          {{"fullsc_window", "j_sl_window_00_s"}, {"fullsc_full", "j_sl_full_00_s"}, {"fullsc_border", "j_sl_border_00_s"}},
          3);

    AddOn(&targets, Page(all, "CONF_SEL_03_RS"),
          {{"contoroll_key", "j_sl_keyboard_00_s"}, {"contoroll_pad", "j_sl_gamepad_00_s"}}, 4);

    Pairs cheat;
    for (s32 i = 0; i < 6; ++i) {
        cheat.push_back({NumberedName("btn_on%02d", i + 1), NumberedName("j_sl_on_%02d_s", i)});
        cheat.push_back({NumberedName("btn_off%02d", i + 1), NumberedName("j_sl_off_%02d_s", i)});
    }
    AddOn(&targets, Page(all, "CONF_SEL_05_RS"), cheat, 5);

    // The key page: the binding cells (the two columns' cells, drawn in
    // row order after the page's own quads) and the scroll bar, the thumb's
    // whole run centred on "j_scroll".
    const UiElementDesc& keys = Page(all, "CONF_SEL_04_RS");
    std::vector<Box> cells;
    for (const UiQuadDesc& q : keys.modelQuads.at(0)) {
        if (keys.materials.at(size_t(q.iMaterial)) == "key_cell") cells.push_back({q.fX, q.fY, q.fW, q.fH});
    }
    ASSERT_EQ(cells.size(), 16u);
    for (s32 k = 0; k < 8; ++k) {
        targets.push_back({NumberedName("remap_L%02d", k + 1), cells[size_t(2 * k)], 6});
        targets.push_back({NumberedName("remap_R%02d", k + 1), cells[size_t(2 * k + 1)], 6});
    }
    const UiNodeDesc* pScroll = NodeOf(keys, "j_scroll");
    ASSERT_NE(pScroll, nullptr);
    targets.push_back({"scroll_bar", {pScroll->fX, pScroll->fY, 14.0f, cConfigUi_ScrollPage::BAR_LENGTH}, 6});

    // The voice page: an ON and an OFF a row, and the same bar.
    const UiElementDesc& voice = Page(all, "CONF_SEL_06_RS");
    Pairs voices;
    for (s32 i = 0; i < 8; ++i) {
        voices.push_back({NumberedName("btn_on%02d", i + 1), NumberedName("j_sl_on_%02d_s", i)});
        voices.push_back({NumberedName("btn_off%02d", i + 1), NumberedName("j_sl_off_%02d_s", i)});
    }
    AddOn(&targets, voice, voices, 7);
    const UiNodeDesc* pVoiceScroll = NodeOf(voice, "j_scroll");
    ASSERT_NE(pVoiceScroll, nullptr);
    targets.push_back({"scroll_bar", {pVoiceScroll->fX, pVoiceScroll->fY, 14.0f, cConfigUi_ScrollPage::BAR_LENGTH}, 7});

    for (const Target& t : targets) {
        EXPECT_GT(t.drawn.fW, 0.0f) << t.name << ": nothing drawn (screen " << t.iScreen << ")";
    }
    const std::vector<std::string> faults = Misplaced(DemoMouseRectGroups().at(6), targets);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

}  // namespace config_mouse_area_test
