// The VS menu's UI package and rectangles (see vs_package_writer.h).
#include "tools/vs_package_writer.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

UiElementDesc VsElement(const char* pszName, std::initializer_list<bool> loops)
{
    UiElementDesc e(pszName);
    for (bool bLoop : loops) {
        e.clips.push_back(UiClipDesc(bLoop ? VS_LOOP_FRAMES : VS_CLIP_FRAMES));
    }
    return e;
}

// A texture set alone (no model, no clips).
UiElementDesc Pictures(const char* pszName, s32 nEntries)
{
    UiElementDesc e(pszName);
    e.iModelCount = 0;
    e.iTextureEntries = nEntries;
    return e;
}

const std::initializer_list<bool> kVsThree = {false, true, false};

// The menus' four lists (CHAPTER01..04, shown one at a time at one place):
// each row's rectangle name, in row order.
const std::vector<std::vector<const char*>> kVsLists = {{"diff_wimpy", "diff_decent", "diff_pro"},
                                                        {"method_pselect", "method_random"},
                                                        {"start_yes", "start_no"},
                                                        {"proc_finish", "proc_restart", "proc_retry"}};
constexpr const char* kGridRects[] = {"esel_sorel",    "esel_calva",    "esel_tisk",     "esel_ombr",  "esel_marigo",
                                      "esel_pelo",     "esel_feyo",     "esel_joto",     "esel_brasoku",
                                      "esel_sorel02",  "esel_calva02",  "esel_tisk02",   "esel_ombr02",
                                      "esel_marigo02", "esel_pelo02",   "esel_feyo02",   "esel_joto02",
                                      "esel_lorimu",   "esel_blobo"};

// Grid position p's node (the layout's units, 960 x 544, centred, y up):
// nine a row, position 18 on a row of its own under the first column
// (up from position 0 and down from position 9 reach it).
f32 GridNodeX(s32 p) { return -360.0f + 80.0f * f32(p == 18 ? 0 : p % 9); }
f32 GridNodeY(s32 p) { return p < 9 ? 96.0f : (p < 18 ? 18.0f : -66.0f); }

// The menus' rows (a bar on each node) and the board's places. The lists
// stand one row over another, except the start menu (CHAPTER03, list 2),
// which the player moves through with left and right: its two bars stand
// side by side.
constexpr f32 kListNodeX = -150.0f;
constexpr s32 kSideBySideList = 2;
f32 ListNodeX(size_t uList, s32 iRow)
{
    return uList == kSideBySideList ? -200.0f + 400.0f * f32(iRow) : kListNodeX;
}
f32 ListNodeY(size_t uList, s32 iRow) { return uList == kSideBySideList ? 100.0f : 100.0f - 46.0f * f32(iRow); }

// A fighter's or a place's rectangle (1920 x 1080, centre anchored) over its node.
MouseRectDesc VsPackageWriterRectOver(const std::string& name, f32 fNodeX, f32 fNodeY)
{
    return {name, RectXOfLayout(fNodeX), RectYOfLayout(fNodeY), 150, 150, 1, 1};
}

}  // namespace

f32 VsSettingNodeX(s32 iLine)
{
    // How far right of its node the panel draws each line.
    constexpr f32 kLineOffset[4] = {20.0f, 40.0f, 0.0f, 40.0f};
    const s32 i = iLine < 0 ? 0 : (iLine > 3 ? 3 : iLine);
    if (i == 0) {
        return (VS_SETTING_LEFT + VS_SETTING_RIGHT) * 0.5f - kLineOffset[0];
    }
    return VS_SETTING_LEFT + VS_SETTING_INDENT - kLineOffset[i];
}

f32 VsEntryNodeX(s32 iSlot)
{
    constexpr f32 kPairMiddle[5] = {-376.5f, -196.5f, -2.5f, 183.5f, 376.5f};
    const s32 a = iSlot < 0 ? 0 : (iSlot > 9 ? 9 : iSlot);
    return kPairMiddle[a / 2] + (a % 2 == 0 ? -48.0f : 48.0f);
}

f32 VsEntryNodeY(s32 iSlot)
{
    constexpr f32 kBottom = -194.0f;
    if (iSlot >= 4 && iSlot <= 7) {
        return kBottom + 64.0f;
    }
    return iSlot >= 8 ? kBottom + 1.0f : kBottom;
}

std::vector<UiElementDesc> VsUiElements()
{
    std::vector<UiElementDesc> out;
    out.push_back(VsElement("BG", kVsThree));
    out.push_back(VsElement("TITLE", kVsThree));

    UiElementDesc help = VsElement("HELP", {false, true, true, false});
    // The heading ends at font_00 (right-aligned), the message starts at font_01.
    help.nodes = {{"font_00", VS_HELP_HEADING_END, VS_HELP_BAR_Y, 0}, {"font_01", VS_HELP_MESSAGE_START, VS_HELP_BAR_Y, 0}};
    out.push_back(help);

    // The heading (line 0) is centred 20 units right of its node: the node
    // stands so that it is centred on the panel's heading band (vs_art.cpp),
    // whatever its length. Lines 1..3 start 40, 0 and 40 units right of
    // their nodes, VS_SETTING_INDENT inside the panel's left edge: line 2's
    // node stands 40 units further right, so the three labels line up.
    UiElementDesc setting = VsElement("SETTING", kVsThree);
    for (s32 i = 0; i < 4; ++i) {
        setting.nodes.push_back({NumberedName("font_%02d", i), VsSettingNodeX(i), 246.0f - 28.0f * f32(i), 0});
    }
    out.push_back(setting);

    UiElementDesc card = VsElement("CHAPTER00", {false, false, true, false, false});
    for (UiClipDesc& clip : card.clips) {
        clip.fMatAnimFrames = f32(clip.iFrameCount);
    }
    out.push_back(card);

    for (size_t m = 0; m < kVsLists.size(); ++m) {
        const s32 nRows = s32(kVsLists[m].size());
        UiElementDesc list = VsElement(NumberedName("CHAPTER%02d", s32(m) + 1).c_str(), kVsThree);
        for (s32 i = 0; i < nRows; ++i) {
            list.nodes.push_back({NumberedName("j_menu_%02d", i), ListNodeX(m, i), ListNodeY(m, i), 0});
        }
        out.push_back(list);
        out.push_back(Pictures(NumberedName("SELECT_DATA%02d", s32(m) + 1).c_str(), nRows));
    }
    UiElementDesc bar = VsElement("SELECT", {false, true, true, false, false});
    bar.materials = {"KLD7_select_text"};
    out.push_back(bar);

    UiElementDesc icon = VsElement("ICON", {false, false, true, true, true, true, false, false, false});
    icon.nodes = {{"j_player", 0, 30, 0}};
    icon.materials = {"KLD7_cha_icon"};
    out.push_back(icon);
    out.push_back(Pictures("ICON_DATA", VS_FIGHTER_PATTERNS));

    // The grid's cursor runs nine positions a row: fighters 0..8, then the
    // eight second forms and fighter 9, then fighter 18 on a row of its own
    // (where "down" from the second row's first position reaches it).
    UiElementDesc grid = VsElement("CHASL", {false, false, true, false});
    for (s32 n = 0; n < 10; ++n) {
        const s32 p = n < 9 ? n : 17;
        grid.nodes.push_back({NumberedName("j_n%02d", n), GridNodeX(p), GridNodeY(p), 0});
    }
    for (s32 n = 0; n < 8; ++n) {
        grid.nodes.push_back({NumberedName("j_g%02d", n), GridNodeX(9 + n), GridNodeY(9 + n), 0});
    }
    grid.nodes.push_back({"j_etc", GridNodeX(18), GridNodeY(18), 0});
    out.push_back(grid);

    UiElementDesc card2 = VsElement("CHA_VS", {false, true, false, false});
    card2.materials = {"KLD7_cha_00", "KLD7_cha_01", "KLD7_cha_00_name", "KLD7_cha_01_name"};
    out.push_back(card2);
    out.push_back(Pictures("CHA_VS_ST", VS_FIGHTER_PATTERNS));
    out.push_back(Pictures("CHA_VS_NAME", VS_FIGHTER_PATTERNS));
    out.push_back(VsElement("VS_START", {false, true, false, false}));
    out.push_back(VsElement("TALK", kVsThree));

    UiElementDesc after = VsElement("AFTER", {false, false, true, false, false, true, false});
    after.materials = {"KLD7_cha_00", "KLD7_cha_01", "KLD7_cha_00_name", "KLD7_cha_01_name"};
    out.push_back(after);

    // The tournament board: ten slot nodes and the bracket's 29 groups.
    UiElementDesc board = VsElement("TOURNA", kVsThree);
    for (s32 a = 0; a < 10; ++a) {
        board.nodes.push_back({NumberedName("j_entry_%02d", a), VsEntryNodeX(a), VsEntryNodeY(a), 0});
    }
    out.push_back(board);

    UiElementDesc win = VsElement("WIN", kVsThree);
    win.materials = {"KLD7_st_cha"};
    out.push_back(win);
    return out;
}

std::vector<MouseRectDesc> VsMenuRects()
{
    std::vector<MouseRectDesc> out;
    // Each list's rows over their bars (the lists take turns at one place).
    for (size_t m = 0; m < kVsLists.size(); ++m) {
        const std::vector<const char*>& rows = kVsLists[m];
        for (size_t i = 0; i < rows.size(); ++i) {
            MouseRectDesc r = VsPackageWriterRectOver(rows[i], ListNodeX(m, s32(i)), ListNodeY(m, s32(i)));
            r.fWidth = 760;
            r.fHeight = 84;
            out.push_back(r);
        }
    }
    // The board's places and the grid's positions over their nodes.
    for (s32 a = 0; a < 10; ++a) {
        out.push_back(VsPackageWriterRectOver(NumberedName("place_%02d", a + 1), VsEntryNodeX(a), VsEntryNodeY(a)));
    }
    for (s32 p = 0; p < 19; ++p) {
        out.push_back(VsPackageWriterRectOver(kGridRects[p], GridNodeX(p), GridNodeY(p)));
    }
    return out;
}

bool FindVsRectCentre(const std::string& name, f32* pX, f32* pY)
{
    for (const MouseRectDesc& r : VsMenuRects()) {
        if (r.name == name) {
            *pX = r.fX;
            *pY = r.fY;
            return true;
        }
    }
    return false;
}

std::vector<TextTableEntry> VsHelpBarTexts()
{
    std::vector<TextTableEntry> out;
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"VSMODE_TOP_HELP00", "VS mode"},
             {"VSMODE_TOP_HELP01", "Entrants"},
             {"VSMODE_TOP_HELP02", "Ready to fight"},
             {"VSMODE_TOP_HELP03", "Finished"},
             {"VSMODE_TOP_HELP04", "Tournament"},
             {"VSMODE_MENU_HELP00", "Choose how strong the entrants fight."},
             {"VSMODE_MENU_HELP01", "Choose the entrants, or draw them at random."},
             {"VSMODE_MENU_HELP02", "Choose your fighter."},
             {"VSMODE_MENU_HELP03", "Choose an entrant."},
             {"VSMODE_MENU_HELP04", "Decide: place the entrant  Cancel: back"},
             {"VSMODE_MENU_HELP05", "Decide: take these entrants  Cancel: back"},
             {"VSMODE_MENU_HELP06", "Start the tournament?"},
             {"VSMODE_MENU_HELP07", "Back to the title screen."},
             {"VSMODE_MENU_HELP07", "Fight the same tournament again."},
             {"VSMODE_MENU_HELP07", "Set up a new tournament."},
             {"VSMODE_MENU_HELP08", "Decide: go on"},
             {"VSMODE_MENU_HELP08", "Decide: start the fight"}}) {
        out.push_back(TextEntry(pszKey, pszText));
    }
    return out;
}
