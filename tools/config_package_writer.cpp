// The configuration screen's UI package and rectangles (see config_package_writer.h).
#include "tools/config_package_writer.h"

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
        pPage->nodes.push_back({NumberedName("j_cur_%02d", i), -300, 180.0f - 40.0f * f32(i), 0});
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

}  // namespace

std::vector<UiElementDesc> ConfigUiElements()
{
    std::vector<UiElementDesc> out;
    out.push_back(ConfigElement("CONF_BASE_RS", {false, true, false}));

    UiElementDesc tab = ConfigElement("CONF_TAB_RS", {false, true, false});
    tab.materials = {"tab_sound", "tab_game", "tab_video", "tab_device", "tab_control", "tab_cheat", "tab_voice"};
    tab.iTextureEntries = 7;
    tab.bSwap = true;
    tab.iSwapEntries = 7;
    out.push_back(tab);

    UiElementDesc win = ConfigElement("CONF_WIN_RS", {false, true, false});
    win.nodes = {{"j_up", 0, -180, 0}, {"j_down", 0, -260, 0}, {"j_main", 0, -220, 0}, {"font_00", -400, -220, 0}};
    out.push_back(win);

    for (const char* pszArrow : {"CONF_CUR_L_RS", "CONF_CUR_R_RS"}) {
        out.push_back(ConfigElement(pszArrow, {false, true, false, false}));
    }

    UiElementDesc sound = ConfigElement("CONF_SEL_00_RS", {false, true, false});
    AddRows(&sound, 8, 8);
    sound.nodes.push_back({"j_scroll", 400, 0, 0});
    for (s32 i = 0; i < 4; ++i) {
        sound.nodes.push_back({NumberedName("j_gauge_%02d", i), 200, 180.0f - 40.0f * f32(i), 0});
    }
    AddShades(&sound, {"j_sl_eng_00_s", "j_sl_japan_00_s", "j_sl_standard_00_s", "j_sl_inverted_00_s",
                       "j_sl_standard_01_s", "j_sl_inverted_01_s", "j_sl_slow_s", "j_sl_normal_s", "j_sl_fast_s"});
    out.push_back(sound);

    UiElementDesc game = ConfigElement("CONF_SEL_01_RS", {false, true, false});
    AddRows(&game, 6, 6);
    game.nodes.push_back({"j_gauge_00", 200, -20, 0});
    AddShades(&game, {"j_sl_on_00_s", "j_sl_off_00_s", "j_sl_on_01_s", "j_sl_off_01_s", "j_sl_on_02_s",
                      "j_sl_off_02_s", "j_sl_on_03_s", "j_sl_off_03_s", "j_sl_slow_s", "j_sl_avg_s", "j_sl_fast_s",
                      "j_sl_all_s"});
    out.push_back(game);

    UiElementDesc video = ConfigElement("CONF_SEL_02_RS", {false, true, false});
    AddRows(&video, 2, 2);
    video.nodes.push_back({"j_cur_l", -150, 180, 0});
    video.nodes.push_back({"j_cur_r", 150, 180, 0});
    AddShades(&video, {"j_sl_reso_00_s", "j_sl_full_00_s", "j_sl_window_00_s", "j_sl_border_00_s"});
    video.iTextureEntries = 10;
    out.push_back(video);

    UiElementDesc device = ConfigElement("CONF_SEL_03_RS", {false, true, false});
    AddRows(&device, 1, 1);
    AddShades(&device, {"j_sl_gamepad_00_s", "j_sl_keyboard_00_s"});
    out.push_back(device);

    UiElementDesc cheat = ConfigElement("CONF_SEL_05_RS", {false, true, false});
    AddRows(&cheat, 6, 6);
    AddShades(&cheat, {"j_sl_on_00_s", "j_sl_off_00_s", "j_sl_on_01_s", "j_sl_off_01_s", "j_sl_on_02_s",
                       "j_sl_off_02_s", "j_sl_on_03_s", "j_sl_off_03_s", "j_sl_on_04_s", "j_sl_off_04_s",
                       "j_sl_on_05_s", "j_sl_off_05_s"});
    cheat.iTextureEntries = 12;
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
    out.push_back(keys);
    UiElementDesc icons("CONF_SEL_04_RS_ICON");
    icons.iTextureEntries = 20;
    out.push_back(icons);

    UiElementDesc voice = ConfigElement("CONF_SEL_06_RS", {false, true, false});
    AddRows(&voice, 8, 8);
    voice.nodes.push_back({"j_scroll", 450, 0, 0});
    for (s32 k = 0; k < 8; ++k) {
        voice.nodes.push_back({NumberedName("j_sl_on_%02d_s", k), 100, 180.0f - 40.0f * f32(k), 0});
        voice.nodes.push_back({NumberedName("j_sl_off_%02d_s", k), 300, 180.0f - 40.0f * f32(k), 0});
    }
    voice.iTextureEntries = 21;
    out.push_back(voice);
    for (const char* pszSet : {"CONF_SEL_06_RS_NAME", "CONF_SEL_06_RS_WIN"}) {
        UiElementDesc set(pszSet);
        set.iTextureEntries = 11;
        out.push_back(set);
    }

    UiElementDesc labels("CONF_RESO_LIST");
    labels.iTextureEntries = CONFIG_RESO_LABELS;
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
