// The configuration screen's UI package and rectangles (see config_package_writer.h).
#include "tools/config_package_writer.h"

#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "system/app_state.h"
#include "tools/demo_names.h"
#include "tools/ui_art.h"

namespace {

std::vector<UiClipDesc> ConfigClips(std::initializer_list<bool> loops)
{
    std::vector<UiClipDesc> out;
    for (bool bLoop : loops) {
        UiClipDesc c(bLoop ? CONFIG_LOOP_FRAMES : CONFIG_CLIP_FRAMES);
        out.push_back(c);
    }
    return out;
}

UiElementDesc ConfigElement(const char* pszName, std::initializer_list<bool> loops)
{
    UiElementDesc e(pszName);
    e.clips = ConfigClips(loops);
    return e;
}

// A page's rows one under another (at most eight), and its reset button
// below them, inside the page's area.
constexpr f32 kRowStep = 37.0f;
f32 RowY(s32 i) { return 184.0f - kRowStep * f32(i); }
constexpr f32 kResetX = 0.0f;
constexpr f32 kResetWidth = 160.0f;
constexpr f32 kResetHeight = 30.0f;
f32 ResetY() { return RowY(8); }

// Rows of a page one under another: the anchors every page has. The reset
// entry's cursor points at the reset button.
void AddRows(UiElementDesc* pPage, s32 nSelect, s32 nCursor)
{
    for (s32 i = 0; i < nSelect; ++i) {
        pPage->nodes.push_back({NumberedName("j_select_%02d", i), 0, RowY(i), 0});
    }
    for (s32 i = 0; i < nCursor; ++i) {
        pPage->nodes.push_back({NumberedName("j_cur_%02d", i), -392, RowY(i), 0});
    }
    pPage->nodes.push_back({"j_cur_08", kResetX - kResetWidth / 2 - 12.0f, ResetY(), 0});
}

void AddShades(UiElementDesc* pPage, std::initializer_list<const char*> names)
{
    f32 fX = 100.0f;
    for (const char* pszName : names) {
        pPage->nodes.push_back({pszName, fX, 0, 0});
        fX += 20.0f;
    }
}

// Rectangles of one row over its options: names from the option at x on,
// each fStep further (layout units).
void Row(std::vector<MouseRectDesc>* pOut, s32 iRow, f32 fX, f32 fStep, f32 fWidth,
         std::initializer_list<const char*> names)
{
    for (const char* pszName : names) {
        pOut->push_back(LayoutRect(pszName, fX, RowY(iRow), fWidth, 30.0f));
        fX += fStep;
    }
}

// ---- pictures

// A page: the rows' labels and options drawn on one picture that covers the
// page's area (x -400..400, y 200..-140 of the layout), a highlight skinned
// to each row's "j_select_NN" (the code scales the lit row's to 1, the
// others' to 0), shades over the options not chosen ("..._s" nodes, scaled
// the same way) and gauges left-anchored at "j_gauge_NN" (scaled in x by
// the value).
struct PageRow {
    const char* pszLabel;
    std::vector<const char*> options;  // drawn at kOptionX
    bool bGauge;
    // The row's band of the page picture in a mesh group of its own (the
    // code greys it apart from the rest of the page), its highlight and
    // shades in the next group; 0: part of the page.
    s32 iGroup = 0;
};

constexpr f32 kPageLeft = -400.0f;
constexpr f32 kPageTop = 200.0f;
constexpr f32 kPageWidth = 800.0f;
constexpr f32 kPageHeight = 340.0f;
// The rows' ground: x -380..380.
constexpr f32 kRowHalfWidth = 380.0f;
constexpr f32 kOptionX[] = {-20.0f, 100.0f, 220.0f, 340.0f};
constexpr f32 kOptionWidth = 110.0f;
// A row of four options packs them closer, so the last ends inside the
// row's band (x up to 380) rather than over the page's frame.
constexpr f32 kFourOptionX[] = {-20.0f, 90.0f, 200.0f, 310.0f};
f32 OptionX(size_t nOptions, size_t k) { return nOptions > 3 ? kFourOptionX[k] : kOptionX[k]; }
// The gauges' track (x from -40 to 200).
constexpr f32 kGaugeX = 80.0f;
constexpr f32 kGaugeWidth = 240.0f;
// The video page's size label: midway between its arrows (j_cur_l, j_cur_r).
constexpr f32 kResoX = 130.0f;
constexpr f32 kResoArrowX[2] = {-40.0f, 300.0f};
constexpr f32 kResoWidth = 200.0f;  // its pictures are 8 to 1
// The long pages' scroll bar node (the bar centred on it).
constexpr f32 kLongPageScrollX = 450.0f;
// The tab strip above the pages.
constexpr f32 kTabX0 = -360.0f;
constexpr f32 kTabStep = 120.0f;
constexpr f32 kTabY = 222.0f;
constexpr f32 kTabWidth = 112.0f;
constexpr f32 kTabHeight = 32.0f;
// A row's label picture (8 to 1) where a page links it in: left in the row.
constexpr f32 kLabelX = -240.0f;
constexpr f32 kLabelWidth = 240.0f;
// The mesh group of each page's reset button, which the page greys while the
// cursor is not on it (the pages' own numbers).
constexpr s32 kSoundResetGroup = 48;
constexpr s32 kGameResetGroup = 45;
constexpr s32 kVideoResetGroup = 15;
constexpr s32 kDeviceResetGroup = 8;
constexpr s32 kCheatResetGroup = 43;
constexpr s32 kKeyResetGroup = 25;
constexpr s32 kVoiceResetGroup = 57;
// The sound page's language row, greyed while it is locked in a stage.
constexpr s32 kSoundLanguageGroup = 26;
// The key page: the model slot of visible row k's label, the binding
// columns' cells, and the twenty actions' labels in row order (the order of
// the page's help lines).
constexpr s32 kKeyLabelSlot[8] = {5, 7, 6, 4, 9, 11, 10, 8};
constexpr f32 kKeyColumnX[2] = {40.0f, 250.0f};
constexpr f32 kKeyCellWidth = 200.0f;
constexpr const char* kKeyRowLabels[20] = {
    "MOVE UP",     "MOVE DOWN",      "MOVE LEFT",       "MOVE RIGHT",     "CAMERA UP",    "CAMERA DOWN",  "CAMERA LEFT",
    "CAMERA RIGHT", "CURSOR UP",     "CURSOR DOWN",     "CURSOR LEFT",    "CURSOR RIGHT", "SPECIAL",      "HEAVY ATTACK",
    "CANCEL, JUMP", "DECIDE, ATTACK", "LOCK ON, PAGE UP", "FORM, PAGE DOWN", "PAUSE, SAVE",  "HELP"};
// The cheat page: its six labels (entries 0..5 of its set, in the order of
// the cheats' flags) and the mesh groups of a row's label and switch.
constexpr s32 kCheatLabels = 6;
constexpr const char* kCheatNames[kCheatLabels] = {"TRANSFORM",      "INVINCIBLE",        "IRON DEFENCE",
                                                   "ONE-HIT KILLS", "FULL GAUGE", "FREE SKILLS"};
constexpr s32 kCheatLabelGroup = 7;
constexpr s32 kCheatSwitchGroup = 13;
// The voice page: the model slots of the visible rows' names and frames.
constexpr s32 kVoiceNameSlot = 5;
constexpr s32 kVoiceFrameSlot = 13;

// A row's label on a transparent ground, left-aligned, as the pages' own
// labels are drawn.
std::vector<u8> RowLabel(const std::string& sText)
{
    // As many pixels a unit as the page's own picture (160 for 240 units).
    UiCanvas c(160, 20);
    c.Text(2, 6, sText, 1, ui_art::Ink());
    return c.Png();
}

void PageArt(UiElementDesc* pPage, const std::vector<PageRow>& rows, s32 iResetGroup)
{
    using namespace ui_art;
    // Canvas pixels per layout unit: 512 / 800 across, 256 / 340 down; the
    // reset button below the page's picture, in its own mesh group (the
    // code greys it while the cursor is elsewhere).
    UiCanvas c(512, 256 + 32);
    auto px = [](f32 x) { return s32((x - kPageLeft) * 512.0f / kPageWidth); };
    auto py = [](f32 y) { return s32((kPageTop - y) * 256.0f / kPageHeight); };
    c.Panel(0, 0, 512, 256, UiRgba(20, 32, 72, 225), Pale(), 2);
    c.Panel(0, 256, 160, 32, UiRgba(60, 90, 170), Gold(), 2);
    c.TextIn(0, 256, 160, 32, "RESET", 2, Ink());
    for (size_t i = 0; i < rows.size(); ++i) {
        const f32 y = RowY(s32(i));
        c.Fill(px(-kRowHalfWidth), py(y + 17), px(kRowHalfWidth) - px(-kRowHalfWidth), py(y - 17) - py(y + 17),
               UiRgba(50, 70, 130, 160));
        c.Text(px(-360), py(y + 7), rows[i].pszLabel, 1, Ink());
        for (size_t k = 0; k < rows[i].options.size() && k < 4; ++k) {
            const f32 x = OptionX(rows[i].options.size(), k);
            c.TextIn(px(x - kOptionWidth / 2), py(y + 14), px(x + kOptionWidth / 2) - px(x - kOptionWidth / 2),
                     py(y - 14) - py(y + 14), rows[i].options[k], 1, Gold());
        }
        if (rows[i].bGauge) {
            const f32 fLeft = kGaugeX - kGaugeWidth / 2, fRight = kGaugeX + kGaugeWidth / 2;
            c.Fill(px(fLeft), py(y + 6), px(fRight) - px(fLeft), py(y - 6) - py(y + 6), UiRgba(0, 0, 0, 160));
        }
    }
    pPage->materials = {"page", "page_lit", "page_shade", "page_gauge"};
    pPage->materialTextures = {0, 1, 2, 3};
    // The page's picture from x fLeft to fRight and y fTop down to fBottom
    // (layout units) as one quad of mesh group iGroup.
    std::vector<UiQuadDesc> quads;
    auto piece = [&](f32 fLeft, f32 fRight, f32 fTop, f32 fBottom, s32 iGroup) {
        if (fTop <= fBottom || fRight <= fLeft) {
            return;
        }
        UiQuadDesc q = ArtQuad((fLeft + fRight) * 0.5f, (fTop + fBottom) * 0.5f, fRight - fLeft, fTop - fBottom, 0);
        q.afUv[0] = (fLeft - kPageLeft) / kPageWidth;
        q.afUv[2] = (fRight - kPageLeft) / kPageWidth;
        q.afUv[1] = (kPageTop - fTop) / kPageHeight * (256.0f / 288.0f);
        q.afUv[3] = (kPageTop - fBottom) / kPageHeight * (256.0f / 288.0f);
        q.iGroup = iGroup;
        quads.push_back(q);
    };
    const f32 fPageRight = kPageLeft + kPageWidth;
    // Cut out the rows with groups of their own: each row's band (its step
    // high, centred on the row, as wide as the rows' ground) is a quad of
    // that group; the page's frame beside it stays with the page.
    f32 fCut = kPageTop;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].iGroup == 0) {
            continue;
        }
        const f32 fTop = RowY(s32(i)) + kRowStep * 0.5f, fBottom = RowY(s32(i)) - kRowStep * 0.5f;
        piece(kPageLeft, fPageRight, fCut, fTop, 0);
        piece(kPageLeft, -kRowHalfWidth, fTop, fBottom, 0);
        piece(-kRowHalfWidth, kRowHalfWidth, fTop, fBottom, rows[i].iGroup);
        piece(kRowHalfWidth, fPageRight, fTop, fBottom, 0);
        fCut = fBottom;
    }
    piece(kPageLeft, fPageRight, fCut, kPageTop - kPageHeight, 0);
    UiQuadDesc reset = ArtQuad(kResetX, ResetY(), kResetWidth, kResetHeight, 0);
    reset.afUv[1] = 256.0f / 288.0f;
    reset.afUv[2] = 160.0f / 512.0f;
    reset.iGroup = iResetGroup;
    quads.push_back(reset);
    const size_t uOnNodes = quads.size();
    for (const UiNodeDesc& n : pPage->nodes) {
        if (n.name.rfind("j_select_", 0) == 0) {
            quads.push_back(ArtQuad(n.fX, n.fY, 780, 38, 1, n.name.c_str()));
        } else if (n.name.rfind("j_gauge_", 0) == 0) {
            quads.push_back(ArtQuad(n.fX + kGaugeWidth / 2, n.fY, kGaugeWidth, 12, 3, n.name.c_str()));
        }
    }
    for (const UiNodeDesc& n : pPage->nodes) {
        if (n.name.size() > 2 && n.name.compare(n.name.size() - 2, 2, "_s") == 0) {
            quads.push_back(ArtQuad(n.fX, n.fY, kOptionWidth, 30, 2, n.name.c_str()));
        }
    }
    // Groups are drawn in their order: the highlight and the shades on a
    // row of its own group go in the group after it (one the page never
    // greys), or the row's band would cover them.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].iGroup == 0) {
            continue;
        }
        const f32 y = RowY(s32(i));
        for (size_t k = uOnNodes; k < quads.size(); ++k) {
            if (std::fabs(quads[k].fY - y) < kRowStep * 0.5f) {
                quads[k].iGroup = rows[i].iGroup + 1;
            }
        }
    }
    pPage->modelQuads = {quads};
    UiCanvas lit(128, 16);
    lit.Frame(0, 0, 128, 16, 1, Gold());
    lit.Fill(1, 1, 126, 14, UiRgba(240, 200, 90, 60));
    UiCanvas shade(16, 16);
    shade.Fill(0, 0, 16, 16, UiRgba(5, 8, 20, 170));
    UiCanvas gauge(64, 8);
    gauge.Gradient(0, 0, 64, 8, UiRgba(120, 230, 140), UiRgba(40, 140, 70));
    std::vector<std::vector<u8>> set = {c.Png(), lit.Png(), shade.Png(), gauge.Png()};
    ArtPad(&set, size_t(pPage->iTextureEntries));
    pPage->textureImages = {set};
}

// Places the shade nodes over their options: (row, option) in order; the
// options of row iFourRow are those of a row of four.
void PlaceShades(UiElementDesc* pPage, std::initializer_list<std::pair<s32, s32>> places, s32 iFourRow = -1)
{
    auto it = places.begin();
    for (UiNodeDesc& n : pPage->nodes) {
        if (it == places.end()) {
            break;
        }
        if (n.name.size() > 2 && n.name.compare(n.name.size() - 2, 2, "_s") == 0) {
            n.fX = it->first == iFourRow ? kFourOptionX[it->second] : kOptionX[it->second];
            n.fY = RowY(it->first);
            ++it;
        }
    }
}

}  // namespace

std::vector<UiElementDesc> ConfigUiElements()
{
    using namespace ui_art;
    std::vector<UiElementDesc> out;
    UiElementDesc base = ConfigElement("CONF_BASE_RS", {false, true, false});
    {
        UiCanvas c(256, 128);
        c.Gradient(0, 0, 256, 128, UiRgba(12, 20, 50), UiRgba(40, 24, 60));
        for (s32 y = 0; y < 128; y += 8) {
            c.Fill(0, y, 256, 1, UiRgba(255, 255, 255, 14));
        }
        c.Fill(0, 118, 256, 1, Gold());
        base.textureImages = {{c.Png()}};
        ArtPad(&base.textureImages[0], 4);
    }
    base.modelQuads = {{ArtQuad(0, 0, 960, 544, 0)}};
    ArtStandardLooks(&base);
    out.push_back(base);

    // The tabs: one mesh group each (the code greys all but the current);
    // the cheat tab's own picture is in the element's set, the rest in
    // "_SWAP" (used while no cheat is on).
    UiElementDesc tab = ConfigElement("CONF_TAB_RS", {false, true, false});
    tab.materials = {"tab_sound", "tab_game", "tab_video", "tab_device", "tab_control", "tab_cheat", "tab_voice"};
    tab.iTextureEntries = 7;
    tab.bSwap = true;
    tab.iSwapEntries = 7;
    {
        static constexpr const char* kTabs[] = {"SOUND", "GAME", "VIDEO", "DEVICE", "KEYS", "CHEATS", "VOICE"};
        std::vector<std::vector<u8>> own;
        std::vector<std::vector<u8>> swap;
        for (s32 i = 0; i < 7; ++i) {
            own.push_back(ArtPanel(128, 32, UiRgba(60, 90, 170), Gold(), kTabs[i], 2));
            swap.push_back(i == 5 ? ArtPanel(128, 32, UiRgba(40, 40, 50), Dim(), "- - -", 2)
                                  : ArtPanel(128, 32, UiRgba(60, 90, 170), Gold(), kTabs[i], 2));
            tab.materialTextures.push_back(i);
        }
        tab.textureImages = {own};
        tab.swapImages = swap;
        std::vector<UiQuadDesc> quads;
        for (s32 i = 0; i < 7; ++i) {
            UiQuadDesc q = ArtQuad(kTabX0 + kTabStep * f32(i), kTabY, kTabWidth, kTabHeight, i);
            q.iGroup = i;
            quads.push_back(q);
        }
        tab.modelQuads = {quads};
    }
    ArtStandardLooks(&tab);
    out.push_back(tab);

    UiElementDesc win = ConfigElement("CONF_WIN_RS", {false, true, false});
    // Between the page's frame and the help bar, clear of both once the
    // window's bars have moved apart.
    win.nodes = {{"j_up", 0, -164, 0}, {"j_down", 0, -184, 0}, {"j_main", 0, -174, 0}, {"font_00", -420, -174, 0}};
    {
        UiQuadDesc body = ArtQuad(0, -174, 880, 44, 0, "j_up");
        body.nodeBottom = "j_down";
        win.modelQuads = {{body}};
        win.textureImages = {{ArtPanel(256, 32, Navy(), Pale())}};
        ArtPad(&win.textureImages[0], 4);
    }
    ArtStandardLooks(&win);
    out.push_back(win);

    for (const char* pszArrow : {"CONF_CUR_L_RS", "CONF_CUR_R_RS"}) {
        UiElementDesc arrow = ConfigElement(pszArrow, {false, true, false, false});
        arrow.nodes = {{"j_arrow", 0, 0, 0}};
        UiCanvas c(32, 32);
        c.Arrow(4, 2, 24, 28, pszArrow[9] == 'R' ? 0 : 1, Gold());
        arrow.textureImages = {{c.Png()}};
        ArtPad(&arrow.textureImages[0], 4);
        arrow.modelQuads = {{ArtQuad(0, 0, 22, 28, 0, "j_arrow")}};
        ArtStandardLooks(&arrow);
        // 3: pushed.
        arrow.clips[3] = ArtClip(CONFIG_CLIP_FRAMES, false, 1, 1);
        arrow.clips[3].nodeKeys = {{"j_arrow", 6, 1.5f, 1}, {"j_arrow", 7, 1.5f, 1}};
        out.push_back(arrow);
    }

    UiElementDesc sound = ConfigElement("CONF_SEL_00_RS", {false, true, false});
    AddRows(&sound, 8, 8);
    sound.nodes.push_back({"j_scroll", 400, 0, 0});
    for (s32 i = 0; i < 4; ++i) {
        sound.nodes.push_back({NumberedName("j_gauge_%02d", i), kGaugeX - kGaugeWidth / 2, RowY(i), 0});
    }
    AddShades(&sound, {"j_sl_eng_00_s", "j_sl_japan_00_s", "j_sl_standard_00_s", "j_sl_inverted_00_s",
                       "j_sl_standard_01_s", "j_sl_inverted_01_s", "j_sl_slow_s", "j_sl_normal_s", "j_sl_fast_s"});
    PlaceShades(&sound, {{4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0}, {6, 1}, {7, 0}, {7, 1}, {7, 2}});
    PageArt(&sound,
            {{"BGM", {}, true},
             {"SOUND EFFECTS", {}, true},
             {"VOICE", {}, true},
             {"MOVIE", {}, true},
             {"LANGUAGE", {"ENGLISH", "JAPANESE"}, false, kSoundLanguageGroup},
             {"CAMERA UP/DOWN", {"NORMAL", "INVERT"}, false},
             {"CAMERA LEFT/RIGHT", {"NORMAL", "INVERT"}, false},
             {"CAMERA SPEED", {"SLOW", "NORMAL", "FAST"}, false}},
            kSoundResetGroup);
    ArtStandardLooks(&sound);
    out.push_back(sound);

    UiElementDesc game = ConfigElement("CONF_SEL_01_RS", {false, true, false});
    AddRows(&game, 6, 6);
    game.nodes.push_back({"j_gauge_00", kGaugeX - kGaugeWidth / 2, RowY(5), 0});
    AddShades(&game, {"j_sl_on_00_s", "j_sl_off_00_s", "j_sl_on_01_s", "j_sl_off_01_s", "j_sl_on_02_s",
                      "j_sl_off_02_s", "j_sl_on_03_s", "j_sl_off_03_s", "j_sl_slow_s", "j_sl_avg_s", "j_sl_fast_s",
                      "j_sl_all_s"});
    PlaceShades(&game, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}, {4, 3}},
                4);
    // In the order of the page's switches: the damage markers, the enemies'
    // information, the mini-map and the message line.
    PageArt(&game,
            {{"DAMAGE MARKERS", {"ON", "OFF"}, false},
             {"ENEMY INFO", {"ON", "OFF"}, false},
             {"MINI-MAP", {"ON", "OFF"}, false},
             {"MESSAGES", {"ON", "OFF"}, false},
             {"TEXT SPEED", {"SLOW", "NORMAL", "FAST", "ALL"}, false},
             {"AUTO TEXT", {}, true}},
            kGameResetGroup);
    ArtStandardLooks(&game);
    out.push_back(game);

    UiElementDesc video = ConfigElement("CONF_SEL_02_RS", {false, true, false});
    AddRows(&video, 2, 2);
    video.nodes.push_back({"j_cur_l", kResoArrowX[0], RowY(0), 0});
    video.nodes.push_back({"j_cur_r", kResoArrowX[1], RowY(0), 0});
    AddShades(&video, {"j_sl_reso_00_s", "j_sl_full_00_s", "j_sl_window_00_s", "j_sl_border_00_s"});
    PlaceShades(&video, {{0, 3}, {1, 1}, {1, 0}, {1, 2}});
    video.iTextureEntries = 10;
    // The chosen size's label stands between the arrows, its shade over it.
    for (UiNodeDesc& n : video.nodes) {
        if (n.name == "j_sl_reso_00_s") {
            n.fX = kResoX;
        }
    }
    PageArt(&video, {{"RESOLUTION", {}, false}, {"DISPLAY", {"WINDOW", "FULL", "BORDERLESS"}, false}},
            kVideoResetGroup);
    // The label is texture entry 7, which the page points at the chosen
    // size's picture of "CONF_RESO_LIST".
    video.materials.push_back("page_reso");
    video.materialTextures.push_back(7);
    for (UiQuadDesc& q : video.modelQuads[0]) {
        if (q.node == "j_sl_reso_00_s") {
            q.fW = kResoWidth;
        }
    }
    video.modelQuads[0].push_back(ArtQuad(kResoX, RowY(0), kResoWidth, kResoWidth / 8.0f, 4));
    ArtStandardLooks(&video);
    out.push_back(video);

    UiElementDesc device = ConfigElement("CONF_SEL_03_RS", {false, true, false});
    AddRows(&device, 1, 1);
    AddShades(&device, {"j_sl_gamepad_00_s", "j_sl_keyboard_00_s"});
    PlaceShades(&device, {{0, 1}, {0, 0}});
    PageArt(&device, {{"CONTROLLER", {"KEYBOARD", "GAMEPAD"}, false}}, kDeviceResetGroup);
    ArtStandardLooks(&device);
    out.push_back(device);

    UiElementDesc cheat = ConfigElement("CONF_SEL_05_RS", {false, true, false});
    AddRows(&cheat, 6, 6);
    AddShades(&cheat, {"j_sl_on_00_s", "j_sl_off_00_s", "j_sl_on_01_s", "j_sl_off_01_s", "j_sl_on_02_s",
                       "j_sl_off_02_s", "j_sl_on_03_s", "j_sl_off_03_s", "j_sl_on_04_s", "j_sl_off_04_s",
                       "j_sl_on_05_s", "j_sl_off_05_s"});
    PlaceShades(&cheat, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {5, 0}, {5, 1}});
    cheat.iTextureEntries = 12;
    // The page links its row labels in as entries 0..5 of its set (the
    // unknown label over those of cheats not obtained) and greys rows of
    // cheats not obtained by mesh group: label k in group 7 + k, the row's
    // ON/OFF in group 13 + k. So the page's own pictures move up to entries
    // 6..9 and each row's switch is a quad of its own (entry 10).
    PageArt(&cheat, std::vector<PageRow>(6, PageRow{"", {}, false}), kCheatResetGroup);
    {
        for (s32& iEntry : cheat.materialTextures) {
            iEntry += kCheatLabels;
        }
        std::vector<std::vector<u8>> set;
        for (const char* pszName : kCheatNames) {
            set.push_back(RowLabel(pszName));
        }
        for (s32 i = 0; i < 4; ++i) {
            set.push_back(cheat.textureImages[0][size_t(i)]);
        }
        // ON and OFF over the row's two options (x -75..155: 230 units).
        UiCanvas sw(148, 18);
        sw.TextIn(0, 0, 71, 18, "ON", 1, Gold());
        sw.TextIn(77, 0, 71, 18, "OFF", 1, Gold());
        set.push_back(sw.Png());
        ArtPad(&set, 12);
        cheat.textureImages = {set};
        std::vector<UiQuadDesc>& quads = cheat.modelQuads[0];
        std::vector<UiQuadDesc> rows;
        for (s32 k = 0; k < kCheatLabels; ++k) {
            cheat.materials.push_back(NumberedName("cheat_label_%02d", k));
            cheat.materialTextures.push_back(k);
            UiQuadDesc label = ArtQuad(kLabelX, RowY(k), kLabelWidth, kLabelWidth / 8.0f, s32(cheat.materials.size()) - 1);
            label.iGroup = kCheatLabelGroup + k;
            rows.push_back(label);
        }
        cheat.materials.push_back("cheat_switch");
        cheat.materialTextures.push_back(10);
        for (s32 k = 0; k < kCheatLabels; ++k) {
            UiQuadDesc q = ArtQuad((kOptionX[0] + kOptionX[1]) / 2, RowY(k), kOptionX[1] - kOptionX[0] + kOptionWidth,
                                   28, s32(cheat.materials.size()) - 1);
            q.iGroup = kCheatSwitchGroup + k;
            rows.push_back(q);
        }
        // Over the page and the highlights, under the shades: after the page,
        // the reset button and the six highlights.
        quads.insert(quads.begin() + 2 + kCheatLabels, rows.begin(), rows.end());
    }
    ArtStandardLooks(&cheat);
    out.push_back(cheat);
    UiElementDesc unknown("CONF_SEL_05_RS_UNKNOWN");
    unknown.iTextureEntries = 1;
    {
        UiCanvas c(160, 20);
        c.Text(2, 6, "? ? ?", 1, Dim());
        unknown.textureImages = {{c.Png()}};
    }
    out.push_back(unknown);

    // The key page: eight visible rows of the twenty actions. Each row's
    // label is the picture the page links into its slot (the icons' picture
    // of the row the list shows there); the code draws the two binding
    // columns' names in a dark ink, the cursor's in white, over mid-tone
    // cells that both read on.
    UiElementDesc keys = ConfigElement("CONF_SEL_04_RS", {false, true, false});
    AddRows(&keys, 8, 8);
    for (s32 k = 0; k < 8; ++k) {
        keys.nodes.push_back({NumberedName("j_font%02d_0", k), kKeyColumnX[0] - kKeyCellWidth / 2 + 8, RowY(k), 0});
        keys.nodes.push_back({NumberedName("j_font%02d_1", k), kKeyColumnX[1] - kKeyCellWidth / 2 + 8, RowY(k), 0});
    }
    keys.nodes.push_back({"j_scroll", kLongPageScrollX, 0, 0});
    keys.iTextureEntries = 12;
    PageArt(&keys, std::vector<PageRow>(8, PageRow{"", {}, false}), kKeyResetGroup);
    {
        // The cells take the gauge's entry (the page has no gauge): the
        // page's working set holds its twelve entries only.
        UiCanvas cell(16, 16);
        cell.Fill(0, 0, 16, 16, UiRgba(118, 128, 172, 255));
        cell.Frame(0, 0, 16, 16, 1, Pale());
        keys.textureImages[0][3] = cell.Png();
        keys.materials.push_back("key_cell");
        keys.materialTextures.push_back(3);
        std::vector<UiQuadDesc>& quads = keys.modelQuads[0];
        for (s32 k = 0; k < 8; ++k) {
            for (const f32 fX : kKeyColumnX) {
                quads.push_back(ArtQuad(fX, RowY(k), kKeyCellWidth, 30, s32(keys.materials.size()) - 1));
            }
        }
        for (s32 k = 0; k < 8; ++k) {
            keys.materials.push_back(NumberedName("key_label_%02d", k));
            keys.materialTextures.push_back(kKeyLabelSlot[k]);
            quads.push_back(ArtQuad(kLabelX, RowY(k), kLabelWidth, kLabelWidth / 8.0f, s32(keys.materials.size()) - 1));
        }
    }
    ArtStandardLooks(&keys);
    out.push_back(keys);
    UiElementDesc icons("CONF_SEL_04_RS_ICON");
    icons.iTextureEntries = 20;
    {
        std::vector<std::vector<u8>> set;
        for (const char* pszLabel : kKeyRowLabels) {
            set.push_back(RowLabel(pszLabel));
        }
        icons.textureImages = {set};
    }
    out.push_back(icons);

    // The voice page: eight visible rows of the eleven voice groups (the ten
    // characters, then everyone else); each row shows the frame and the name
    // the page links into its slots for the group it lists there.
    UiElementDesc voice = ConfigElement("CONF_SEL_06_RS", {false, true, false});
    AddRows(&voice, 8, 8);
    voice.nodes.push_back({"j_scroll", kLongPageScrollX, 0, 0});
    for (s32 k = 0; k < 8; ++k) {
        voice.nodes.push_back({NumberedName("j_sl_on_%02d_s", k), kOptionX[0], RowY(k), 0});
        voice.nodes.push_back({NumberedName("j_sl_off_%02d_s", k), kOptionX[1], RowY(k), 0});
    }
    voice.iTextureEntries = 21;
    PageArt(&voice, std::vector<PageRow>(8, PageRow{"", {"ON", "OFF"}, false}), kVoiceResetGroup);
    for (s32 k = 0; k < 8; ++k) {
        voice.materials.push_back(NumberedName("voice_frame_%02d", k));
        voice.materialTextures.push_back(kVoiceFrameSlot + k);
        voice.modelQuads[0].push_back(
            ArtQuad(kLabelX, RowY(k), kLabelWidth + 16, kLabelWidth / 8.0f + 4, s32(voice.materials.size()) - 1));
        voice.materials.push_back(NumberedName("voice_name_%02d", k));
        voice.materialTextures.push_back(kVoiceNameSlot + k);
        voice.modelQuads[0].push_back(
            ArtQuad(kLabelX, RowY(k), kLabelWidth, kLabelWidth / 8.0f, s32(voice.materials.size()) - 1));
    }
    ArtStandardLooks(&voice);
    out.push_back(voice);
    {
        UiElementDesc names("CONF_SEL_06_RS_NAME");
        UiElementDesc frames("CONF_SEL_06_RS_WIN");
        names.iTextureEntries = frames.iTextureEntries = 11;
        std::vector<std::vector<u8>> nameSet, frameSet;
        for (s32 g = 0; g < 11; ++g) {
            std::string sName = g < 10 ? kDemoCharacterNames[g] : "Everyone else";
            for (char& ch : sName) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            nameSet.push_back(RowLabel(sName));
            UiCanvas frame(64, 8);
            frame.Frame(0, 0, 64, 8, 1, g < 10 ? Pale() : Gold());
            frameSet.push_back(frame.Png());
        }
        names.textureImages = {nameSet};
        frames.textureImages = {frameSet};
        out.push_back(names);
        out.push_back(frames);
    }

    UiElementDesc labels("CONF_RESO_LIST");
    labels.iTextureEntries = CONFIG_RESO_LABELS;
    {
        // One label a screen size, in the order of the game's own table.
        std::vector<std::vector<u8>> set;
        for (s32 i = 0; i < CONFIG_RESO_LABELS; ++i) {
            s32 iWidth = 0, iHeight = 0;
            GetScreenSizeEntry(i, &iWidth, &iHeight);
            set.push_back(ArtLabel(128, 16, std::to_string(iWidth) + " X " + std::to_string(iHeight), 1, Gold()));
        }
        labels.textureImages = {set};
    }
    out.push_back(labels);
    return out;
}

std::vector<MouseRectDesc> ConfigMouseRects()
{
    // Over what each rectangle picks in the layouts above.
    std::vector<MouseRectDesc> out;
    static constexpr const char* kTabs[] = {"topcate_sound",  "topcate_game",  "topcate_video", "topcate_device",
                                            "topcate_control", "topcate_cheat", "topcate_voice"};
    for (s32 i = 0; i < 7; ++i) {
        out.push_back(LayoutRect(kTabs[i], kTabX0 + kTabStep * f32(i), kTabY, kTabWidth, kTabHeight));
    }
    // Sound and camera.
    static constexpr const char* kBars[] = {"bgm_vol_bar", "se_vol_bar", "voice_vol_bar", "movie_vol_bar"};
    for (s32 i = 0; i < 4; ++i) {
        Row(&out, i, kGaugeX, 0, kGaugeWidth, {kBars[i]});
    }
    const f32 fStep = kOptionX[1] - kOptionX[0];
    Row(&out, 4, kOptionX[0], fStep, kOptionWidth, {"lang_en", "lang_jp"});
    Row(&out, 5, kOptionX[0], fStep, kOptionWidth, {"camud_stand", "camud_inver"});
    Row(&out, 6, kOptionX[0], fStep, kOptionWidth, {"camlr_stand", "camlr_inver"});
    Row(&out, 7, kOptionX[0], fStep, kOptionWidth, {"camsp_slow", "camsp_normal", "camsp_fast"});
    out.push_back(LayoutRect("default_button", kResetX, ResetY(), kResetWidth, kResetHeight));
    // Game, cheats and voices (the same screen area: only the current page asks).
    for (s32 i = 0; i < 8; ++i) {
        Row(&out, i, kOptionX[0], fStep, kOptionWidth,
            {NumberedName("btn_on%02d", i + 1).c_str(), NumberedName("btn_off%02d", i + 1).c_str()});
    }
    Row(&out, 4, kFourOptionX[0], kFourOptionX[1] - kFourOptionX[0], kOptionWidth,
        {"msgdisp_slow", "msgdisp_avg", "msgdisp_fast", "msgdisp_all"});
    Row(&out, 5, kGaugeX, 0, kGaugeWidth, {"msgauto_bar"});
    // Video: the arrows either side of the size, the display's options.
    Row(&out, 0, kResoArrowX[0], kResoArrowX[1] - kResoArrowX[0], 40, {"reso_lbutton", "reso_rbutton"});
    Row(&out, 1, kOptionX[0], fStep, kOptionWidth, {"fullsc_window", "fullsc_full", "fullsc_border"});
    // Keys: the two columns' cells of the eight rows and the scroll bar.
    for (s32 i = 0; i < 8; ++i) {
        out.push_back(LayoutRect(NumberedName("remap_L%02d", i + 1), kKeyColumnX[0], RowY(i), kKeyCellWidth, 30));
        out.push_back(LayoutRect(NumberedName("remap_R%02d", i + 1), kKeyColumnX[1], RowY(i), kKeyCellWidth, 30));
    }
    out.push_back(LayoutRect("scroll_bar", kLongPageScrollX, 0, 20, 280));
    // Device.
    Row(&out, 0, kOptionX[0], fStep, kOptionWidth, {"contoroll_key", "contoroll_pad"});
    return out;
}

bool FindConfigRect(const std::string& name, MouseRectDesc* pOut)
{
    for (const MouseRectDesc& r : ConfigMouseRects()) {
        if (r.name == name) {
            *pOut = r;
            return true;
        }
    }
    return false;
}
