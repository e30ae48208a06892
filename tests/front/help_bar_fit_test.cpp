// The menus' help bar keeps its lines inside the screen: the demo's longest
// help lines, given the width the menus pass, end short of the screen's
// right edge by the margin the line keeps on the left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "front/config_menu_top.h"
#include "front/config_ui_root.h"
#include "front/world_menus.h"
#include "graphics/font.h"
#include "menu/quest_top.h"
#include "support/demo_font.h"
#include "tools/boot_data_writer.h"
#include "tools/ui_package_writer.h"
#include "ui/cmenubaseui.h"
#include "ui/common_widgets.h"

namespace {

// Where the bar's text node of a line stands from the screen's left edge
// (screen units), as the common package lays the bar out.
f32 TextNodeScreenX(const char* pszNode)
{
    for (const UiElementDesc& e : CommonUiElements()) {
        if (e.name != "HELP_WIN") continue;
        for (const UiNodeDesc& n : e.nodes) {
            if (n.name == pszNode) return n.fX + UI_SCREEN_WIDTH * 0.5f;
        }
    }
    ADD_FAILURE() << pszNode;
    return 0.0f;
}

}  // namespace

// Hand-worked: a line 40 in from the left keeps 40 on the right (880 of the
// 960); a right-aligned line ending 40 short of the right edge alike; a
// smaller width the caller gives stands.
TEST(HelpBarFit, ALineKeepsItsOwnMarginOnTheFarSide)
{
    struct Case {
        f32 fX;
        bool bRight;
        f32 fMax;
        f32 fExpected;
    };
    const Case cases[] = {
        {40, false, 940, 880}, {40, false, 500, 500}, {920, true, 940, 880},
        {920, true, 760, 760}, {100, false, 940, 760}, {600, false, 940, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(HelpLineFitWidth(c.fX, c.bRight, c.fMax), c.fExpected)
            << c.fX << (c.bRight ? " right" : " left");
    }
}

// Every one-line help text of the demo on the bar's lower line at the width
// each menu passes ends inside the screen with the line's margin; the
// longest (the save window's, the configuration pages') do not fit whole,
// and a short one keeps its full width.
TEST(HelpBarFit, TheDemosLongestHelpLinesEndInsideTheScreen)
{
    InitFonts();
    struct FontsGone {
        ~FontsGone() { ReleaseFonts(); }
    } fontsGone;
    ASSERT_TRUE(LoadDemoMeasuringFont());

    const f32 fStart = TextNodeScreenX("font_01");
    ASSERT_GT(fStart, 0.0f);
    const f32 fRightMost = UI_SCREEN_WIDTH - fStart;
    // The widths the menus pass for the lower line (the save window passes 940 too).
    const f32 afWidths[] = {CONFIG_HELP_WIDTH_2, CONFIG_MENU_HELP_WIDTH, WORLD_HELP_WIDTH_2, QUEST_HELP_WIDTH_2,
                            940.0f};
    f32 fLongest = 0.0f;
    std::string sLongest;
    for (const TextTableEntry& e : DemoHelpTexts()) {
        if (e.text.empty() || e.text.find('\n') != std::string::npos) continue;
        const f32 fWidth = MeasureStringWidth(e.text.c_str(), 1.0f);
        if (fWidth > fLongest) {
            fLongest = fWidth;
            sLongest = e.text;
        }
        for (const f32 fMax : afWidths) {
            const f32 fDrawn = std::min(fWidth, HelpLineFitWidth(fStart, false, fMax));
            EXPECT_LE(fStart + fDrawn, fRightMost + 0.01f) << e.text << " at width " << fMax;
        }
    }
    EXPECT_GT(fLongest, fRightMost - fStart) << sLongest << ": the longest line is squeezed";
    const f32 fShort = MeasureStringWidth("Quit the game.", 1.0f);
    EXPECT_GE(HelpLineFitWidth(fStart, false, 940.0f), fShort) << "a short line is drawn whole";

    // The upper line, right-aligned at its node, starts no nearer the left
    // edge than it ends from the right.
    const f32 fEnd = TextNodeScreenX("font_00");
    const f32 fDrawn = std::min(fLongest, HelpLineFitWidth(fEnd, true, 940.0f));
    EXPECT_GE(fEnd - fDrawn, UI_SCREEN_WIDTH - fEnd - 0.01f);
}
