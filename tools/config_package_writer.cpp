// The configuration screen's UI package and rectangles (see config_package_writer.h).
#include "tools/config_package_writer.h"

#include <string>
#include <utility>

#include "system/app_state.h"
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

// Rows of a page one under another: the anchors every page has.
void AddRows(UiElementDesc* pPage, s32 nSelect, s32 nCursor)
{
    for (s32 i = 0; i < nSelect; ++i) {
        pPage->nodes.push_back({NumberedName("j_select_%02d", i), 0, 180.0f - 40.0f * f32(i), 0});
    }
    for (s32 i = 0; i < nCursor; ++i) {
        pPage->nodes.push_back({NumberedName("j_cur_%02d", i), -392, 180.0f - 40.0f * f32(i), 0});
    }
    pPage->nodes.push_back({"j_cur_08", 0, -200, 0});
}

void AddShades(UiElementDesc* pPage, std::initializer_list<const char*> names)
{
    f32 fX = 100.0f;
    for (const char* pszName : names) {
        pPage->nodes.push_back({pszName, fX, 0, 0});
        fX += 20.0f;
    }
}

// Rectangles of one row: names spread across the row from x.
void Row(std::vector<MouseRectDesc>* pOut, s32 iRow, f32 fX, f32 fStep, f32 fWidth,
         std::initializer_list<const char*> names)
{
    for (const char* pszName : names) {
        pOut->push_back({pszName, fX, 250.0f + 70.0f * f32(iRow), fWidth, 60, 1, 1});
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
};

constexpr f32 kPageLeft = -400.0f;
constexpr f32 kPageTop = 200.0f;
constexpr f32 kPageWidth = 800.0f;
constexpr f32 kPageHeight = 340.0f;
constexpr f32 kOptionX[] = {20.0f, 150.0f, 280.0f, 360.0f};
constexpr f32 kOptionWidth = 120.0f;
// The video page's size label: midway between its arrows (j_cur_l, j_cur_r).
constexpr f32 kResoX = 130.0f;
constexpr f32 kResoWidth = 200.0f;  // its pictures are 8 to 1

f32 RowY(s32 i) { return 180.0f - 40.0f * f32(i); }

void PageArt(UiElementDesc* pPage, const std::vector<PageRow>& rows)
{
    using namespace ui_art;
    // Canvas pixels per layout unit: 512 / 800 across, 256 / 340 down.
    UiCanvas c(512, 256);
    auto px = [](f32 x) { return s32((x - kPageLeft) * 512.0f / kPageWidth); };
    auto py = [](f32 y) { return s32((kPageTop - y) * 256.0f / kPageHeight); };
    c.Panel(0, 0, 512, 256, UiRgba(20, 32, 72, 225), Pale(), 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        const f32 y = RowY(s32(i));
        c.Fill(px(-380), py(y + 17), px(380) - px(-380), py(y - 17) - py(y + 17), UiRgba(50, 70, 130, 160));
        c.Text(px(-360), py(y + 7), rows[i].pszLabel, 1, Ink());
        for (size_t k = 0; k < rows[i].options.size() && k < 4; ++k) {
            const f32 x = kOptionX[k];
            c.TextIn(px(x - kOptionWidth / 2), py(y + 14), px(x + kOptionWidth / 2) - px(x - kOptionWidth / 2),
                     py(y - 14) - py(y + 14), rows[i].options[k], 1, Gold());
        }
        if (rows[i].bGauge) {
            c.Fill(px(-40), py(y + 6), px(200) - px(-40), py(y - 6) - py(y + 6), UiRgba(0, 0, 0, 160));
        }
    }
    pPage->materials = {"page", "page_lit", "page_shade", "page_gauge"};
    pPage->materialTextures = {0, 1, 2, 3};
    std::vector<UiQuadDesc> quads = {ArtQuad(0, kPageTop - kPageHeight / 2, kPageWidth, kPageHeight, 0)};
    for (const UiNodeDesc& n : pPage->nodes) {
        if (n.name.rfind("j_select_", 0) == 0) {
            quads.push_back(ArtQuad(n.fX, n.fY, 780, 38, 1, n.name.c_str()));
        } else if (n.name.rfind("j_gauge_", 0) == 0) {
            quads.push_back(ArtQuad(n.fX + 120.0f, n.fY, 240, 12, 3, n.name.c_str()));
        }
    }
    for (const UiNodeDesc& n : pPage->nodes) {
        if (n.name.size() > 2 && n.name.compare(n.name.size() - 2, 2, "_s") == 0) {
            quads.push_back(ArtQuad(n.fX, n.fY, kOptionWidth, 30, 2, n.name.c_str()));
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

// Places the shade nodes over their options: (row, option) in order.
void PlaceShades(UiElementDesc* pPage, std::initializer_list<std::pair<s32, s32>> places)
{
    auto it = places.begin();
    for (UiNodeDesc& n : pPage->nodes) {
        if (it == places.end()) {
            break;
        }
        if (n.name.size() > 2 && n.name.compare(n.name.size() - 2, 2, "_s") == 0) {
            n.fX = kOptionX[it->second];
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
            UiQuadDesc q = ArtQuad(-360.0f + 120.0f * f32(i), 222, 112, 32, i);
            q.iGroup = i;
            quads.push_back(q);
        }
        tab.modelQuads = {quads};
    }
    ArtStandardLooks(&tab);
    out.push_back(tab);

    UiElementDesc win = ConfigElement("CONF_WIN_RS", {false, true, false});
    win.nodes = {{"j_up", 0, -180, 0}, {"j_down", 0, -200, 0}, {"j_main", 0, -190, 0}, {"font_00", -420, -190, 0}};
    {
        UiQuadDesc body = ArtQuad(0, -190, 880, 44, 0, "j_up");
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
        sound.nodes.push_back({NumberedName("j_gauge_%02d", i), -40, 180.0f - 40.0f * f32(i), 0});
    }
    AddShades(&sound, {"j_sl_eng_00_s", "j_sl_japan_00_s", "j_sl_standard_00_s", "j_sl_inverted_00_s",
                       "j_sl_standard_01_s", "j_sl_inverted_01_s", "j_sl_slow_s", "j_sl_normal_s", "j_sl_fast_s"});
    PlaceShades(&sound, {{4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0}, {6, 1}, {7, 0}, {7, 1}, {7, 2}});
    PageArt(&sound,
            {{"BGM", {}, true},
             {"SOUND EFFECTS", {}, true},
             {"VOICE", {}, true},
             {"MOVIE", {}, true},
             {"LANGUAGE", {"ENGLISH", "JAPANESE"}, false},
             {"CAMERA UP/DOWN", {"NORMAL", "INVERT"}, false},
             {"CAMERA LEFT/RIGHT", {"NORMAL", "INVERT"}, false},
             {"CAMERA SPEED", {"SLOW", "NORMAL", "FAST"}, false}});
    ArtStandardLooks(&sound);
    out.push_back(sound);

    UiElementDesc game = ConfigElement("CONF_SEL_01_RS", {false, true, false});
    AddRows(&game, 6, 6);
    game.nodes.push_back({"j_gauge_00", -40, -20, 0});
    AddShades(&game, {"j_sl_on_00_s", "j_sl_off_00_s", "j_sl_on_01_s", "j_sl_off_01_s", "j_sl_on_02_s",
                      "j_sl_off_02_s", "j_sl_on_03_s", "j_sl_off_03_s", "j_sl_slow_s", "j_sl_avg_s", "j_sl_fast_s",
                      "j_sl_all_s"});
    PlaceShades(&game, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}, {4, 3}});
    PageArt(&game,
            {{"SUBTITLES", {"ON", "OFF"}, false},
             {"VIBRATION", {"ON", "OFF"}, false},
             {"HINTS", {"ON", "OFF"}, false},
             {"DAMAGE NUMBERS", {"ON", "OFF"}, false},
             {"TEXT SPEED", {"SLOW", "NORMAL", "FAST", "ALL"}, false},
             {"AUTO TEXT", {}, true}});
    ArtStandardLooks(&game);
    out.push_back(game);

    UiElementDesc video = ConfigElement("CONF_SEL_02_RS", {false, true, false});
    AddRows(&video, 2, 2);
    video.nodes.push_back({"j_cur_l", -40, 180, 0});
    video.nodes.push_back({"j_cur_r", 300, 180, 0});
    AddShades(&video, {"j_sl_reso_00_s", "j_sl_full_00_s", "j_sl_window_00_s", "j_sl_border_00_s"});
    PlaceShades(&video, {{0, 3}, {1, 1}, {1, 0}, {1, 2}});
    video.iTextureEntries = 10;
    // The chosen size's label stands between the arrows, its shade over it.
    for (UiNodeDesc& n : video.nodes) {
        if (n.name == "j_sl_reso_00_s") {
            n.fX = kResoX;
        }
    }
    PageArt(&video, {{"RESOLUTION", {}, false}, {"DISPLAY", {"WINDOW", "FULL", "BORDERLESS"}, false}});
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
    PageArt(&device, {{"CONTROLLER", {"KEYBOARD", "GAMEPAD"}, false}});
    ArtStandardLooks(&device);
    out.push_back(device);

    UiElementDesc cheat = ConfigElement("CONF_SEL_05_RS", {false, true, false});
    AddRows(&cheat, 6, 6);
    AddShades(&cheat, {"j_sl_on_00_s", "j_sl_off_00_s", "j_sl_on_01_s", "j_sl_off_01_s", "j_sl_on_02_s",
                       "j_sl_off_02_s", "j_sl_on_03_s", "j_sl_off_03_s", "j_sl_on_04_s", "j_sl_off_04_s",
                       "j_sl_on_05_s", "j_sl_off_05_s"});
    PlaceShades(&cheat, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {5, 0}, {5, 1}});
    cheat.iTextureEntries = 12;
    PageArt(&cheat,
            {{"CHEAT 1", {"ON", "OFF"}, false},
             {"CHEAT 2", {"ON", "OFF"}, false},
             {"CHEAT 3", {"ON", "OFF"}, false},
             {"CHEAT 4", {"ON", "OFF"}, false},
             {"CHEAT 5", {"ON", "OFF"}, false},
             {"CHEAT 6", {"ON", "OFF"}, false}});
    ArtStandardLooks(&cheat);
    out.push_back(cheat);
    UiElementDesc unknown("CONF_SEL_05_RS_UNKNOWN");
    unknown.iTextureEntries = 1;
    out.push_back(unknown);

    UiElementDesc keys = ConfigElement("CONF_SEL_04_RS", {false, true, false});
    AddRows(&keys, 8, 8);
    for (s32 k = 0; k < 8; ++k) {
        keys.nodes.push_back({NumberedName("j_font%02d_0", k), 100, 180.0f - 40.0f * f32(k), 0});
        keys.nodes.push_back({NumberedName("j_font%02d_1", k), 300, 180.0f - 40.0f * f32(k), 0});
    }
    keys.nodes.push_back({"j_scroll", 450, 0, 0});
    keys.iTextureEntries = 12;
    PageArt(&keys,
            {{"UP", {}, false},
             {"DOWN", {}, false},
             {"LEFT", {}, false},
             {"RIGHT", {}, false},
             {"DECIDE", {}, false},
             {"CANCEL", {}, false},
             {"ATTACK", {}, false},
             {"LOCK ON", {}, false}});
    ArtStandardLooks(&keys);
    out.push_back(keys);
    UiElementDesc icons("CONF_SEL_04_RS_ICON");
    icons.iTextureEntries = 20;
    out.push_back(icons);

    UiElementDesc voice = ConfigElement("CONF_SEL_06_RS", {false, true, false});
    AddRows(&voice, 8, 8);
    voice.nodes.push_back({"j_scroll", 450, 0, 0});
    for (s32 k = 0; k < 8; ++k) {
        voice.nodes.push_back({NumberedName("j_sl_on_%02d_s", k), kOptionX[0], 180.0f - 40.0f * f32(k), 0});
        voice.nodes.push_back({NumberedName("j_sl_off_%02d_s", k), kOptionX[1], 180.0f - 40.0f * f32(k), 0});
    }
    voice.iTextureEntries = 21;
    {
        std::vector<PageRow> rows;
        static constexpr const char* kNames[] = {"VOICE 1", "VOICE 2", "VOICE 3", "VOICE 4",
                                                 "VOICE 5", "VOICE 6", "VOICE 7", "VOICE 8"};
        for (const char* pszName : kNames) {
            rows.push_back({pszName, {"ON", "OFF"}, false});
        }
        PageArt(&voice, rows);
    }
    ArtStandardLooks(&voice);
    out.push_back(voice);
    for (const char* pszSet : {"CONF_SEL_06_RS_NAME", "CONF_SEL_06_RS_WIN"}) {
        UiElementDesc set(pszSet);
        set.iTextureEntries = 11;
        out.push_back(set);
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
    std::vector<MouseRectDesc> out;
    static constexpr const char* kTabs[] = {"topcate_sound",  "topcate_game",  "topcate_video", "topcate_device",
                                            "topcate_control", "topcate_cheat", "topcate_voice"};
    for (s32 i = 0; i < 7; ++i) {
        out.push_back({kTabs[i], 360.0f + 200.0f * f32(i), 120, 180, 70, 1, 1});
    }
    // Sound and camera.
    static constexpr const char* kBars[] = {"bgm_vol_bar", "se_vol_bar", "voice_vol_bar", "movie_vol_bar"};
    for (s32 i = 0; i < 4; ++i) {
        Row(&out, i, 1100, 0, 600, {kBars[i]});
    }
    Row(&out, 4, 900, 300, 200, {"lang_en", "lang_jp"});
    Row(&out, 5, 900, 300, 200, {"camud_stand", "camud_inver"});
    Row(&out, 6, 900, 300, 200, {"camlr_stand", "camlr_inver"});
    Row(&out, 7, 850, 250, 200, {"camsp_slow", "camsp_normal", "camsp_fast"});
    out.push_back({"default_button", 960, 950, 300, 70, 1, 1});
    // Game, cheats and voices (the same screen area: only the current page asks).
    for (s32 i = 0; i < 8; ++i) {
        out.push_back({NumberedName("btn_on%02d", i + 1), 900, 250.0f + 70.0f * f32(i), 200, 60, 1, 1});
        out.push_back({NumberedName("btn_off%02d", i + 1), 1200, 250.0f + 70.0f * f32(i), 200, 60, 1, 1});
    }
    Row(&out, 4, 750, 220, 180, {"msgdisp_slow", "msgdisp_avg", "msgdisp_fast", "msgdisp_all"});
    Row(&out, 5, 1100, 0, 600, {"msgauto_bar"});
    // Video.
    Row(&out, 0, 800, 600, 100, {"reso_lbutton", "reso_rbutton"});
    Row(&out, 1, 800, 300, 200, {"fullsc_window", "fullsc_full", "fullsc_border"});
    // Keys: two columns of eight rows and the scroll bar.
    for (s32 i = 0; i < 8; ++i) {
        out.push_back({NumberedName("remap_L%02d", i + 1), 900, 250.0f + 70.0f * f32(i), 200, 60, 1, 1});
        out.push_back({NumberedName("remap_R%02d", i + 1), 1200, 250.0f + 70.0f * f32(i), 200, 60, 1, 1});
    }
    out.push_back({"scroll_bar", 1500, 500, 40, 560, 1, 1});
    // Device.
    Row(&out, 0, 800, 400, 300, {"contoroll_key", "contoroll_pad"});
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
