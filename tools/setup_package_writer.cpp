// The setup menu's data (see setup_package_writer.h).
#include "tools/setup_package_writer.h"

#include <string>

#include "tools/ui_texture_writer.h"

namespace {

std::vector<UiClipDesc> Clips(s32 n, s32 iLoopFirst, s32 iLoopLast)
{
    std::vector<UiClipDesc> out;
    for (s32 i = 0; i < n; ++i) {
        const bool bLoop = i >= iLoopFirst && i <= iLoopLast;
        UiClipDesc c(bLoop ? SETUP_LOOP_FRAMES : SETUP_CLIP_FRAMES);
        c.fMatAnimFrames = 4.0f;
        c.bMatAnimLoop = bLoop;
        out.push_back(c);
    }
    return out;
}

UiElementDesc Element(const char* pszName, std::vector<std::string> materials, std::vector<UiClipDesc> clips)
{
    UiElementDesc e(pszName);
    e.materials = std::move(materials);
    e.clips = std::move(clips);
    return e;
}

// The lily-rank list's and the medal screens' layouts.
std::vector<UiElementDesc> LilyAndMedalElements()
{
    UiElementDesc join = Element("SETUP_LILY_JOIN", {}, Clips(3, 1, 1));
    join.nodes = {{"j_lily_win_00", 0, 120, 0},      {"j_lily_win_01", 0, 0, 0},
                  {"j_lily_win_02", 0, -120, 0},     {"j_lily_cur_up", 0, 200, 0},
                  {"j_lily_cur_down", 0, -200, 0, {}, UI_DOWN_ARROW_TURN},   {"j_lily_sound", 300, 200, 0},
                  {"j_lily_cha_00", -350, 0, 0},     {"j_lily_cha_01", 350, 0, 0},
                  {"j_lily_name_win_00", -350, -180, 0}, {"j_lily_name_win_01", 350, -180, 0},
                  {"j_r", 440, 0, 0},                {"j_l", -440, 0, 0}};
    UiElementDesc lilyWin = Element("SETUP_LILY_WIN", {"KLD7_lily_cha_00", "KLD7_lily_cha_01", "KLD7_lily_num"},
                                    Clips(3, 1, 1));
    lilyWin.nodes = {{"j_lily_no", -150, 0, 0}};
    UiElementDesc medalWin = Element("SETUP_MEDAL_WIN", {}, Clips(3, 1, 1));
    for (s32 i = 0; i < 10; ++i) {
        medalWin.nodes.push_back(
            {"j_med_ido_0" + std::to_string(i), -300.0f + 150.0f * f32(i % 5), i < 5 ? 80.0f : -80.0f, 0});
    }
    medalWin.nodes.push_back({"font_00", 0, 220, 0});
    medalWin.nodes.push_back({"j_scroll", 420, 0, 0});
    UiElementDesc cell = Element("SETUP_MEDAL", {"KLD7_big_medal"}, Clips(8, -1, -1));
    cell.nodes = {{"font_00", 0, -50, 0}, {"j_yubi", -40, 0, 0}};
    UiElementDesc rewardWin = Element("SETUP_MEDAL_MW", {"KLD7_big_medal"}, Clips(3, -1, -1));
    rewardWin.nodes.push_back({"j_scroll", 420, 0, 0});
    for (s32 i = 0; i < 5; ++i) {
        rewardWin.nodes.push_back({"j_medal_0" + std::to_string(i), 60, 160.0f - 80.0f * f32(i), 0});
    }
    rewardWin.nodes.push_back({"font_00", -300, 220, 0});
    UiElementDesc plate = Element("SETUP_MEDAL_ST", {}, Clips(6, 2, 3));
    plate.nodes = {{"font_00", -100, 0, 0}, {"font_01", 200, 0, 0}, {"j_yubi", -260, 0, 0}};
    return {Element("SETUP_UI_CHARGRAP", {"KLD7_st_cha"}, Clips(3, 1, 1)),
            join,
            Element("SETUP_LILY_NAME", {"KLD7_lily_cha_name"}, Clips(3, 1, 1)),
            lilyWin,
            Element("SETUP_LILY_LANK", {"KLD7_riri_no"}, Clips(5, 1, 1)),
            Element("SETUP_LILY_STUI", {}, Clips(3, 1, 1)),
            Element("SETUP_SET_R", {}, Clips(5, 1, 1)),
            Element("SETUP_SET_L", {}, Clips(5, 1, 1)),
            medalWin,
            cell,
            rewardWin,
            plate,
            Element("SETUP_MEDAL_ST2", {}, Clips(6, 2, 3))};
}

}  // namespace

std::vector<UiElementDesc> SetupUiElements()
{
    // The command window stands right of the character grid (which the
    // setup menu draws 235 units right of its nodes, in the middle and left).
    UiElementDesc top("SETUP_UI_TOP");
    for (s32 i = 0; i < 4; ++i) {
        top.nodes.push_back({"j_cur_0" + std::to_string(i), SETUP_COMMAND_NODE_X, 122.0f - 80.0f * f32(i), 0});
    }
    top.clips = Clips(10, 1, 4);
    UiElementDesc line("SETUP_UI_LINE");
    line.clips = Clips(3, 1, 1);
    UiElementDesc win("SETUP_SKILL_WIN");
    win.nodes = {{"j_cur_up", 0, 220, 0}, {"j_cur_down", 0, -200, 0, {}, UI_DOWN_ARROW_TURN}};
    win.materials = {"KLD7_cha_maru", "KLD7_cha_name", "KLD7_waza_list"};
    win.clips = Clips(3, 1, 1);
    UiElementDesc help("SETUP_SKILL_HLP");
    help.clips = Clips(3, 1, 1);
    std::vector<UiElementDesc> out = {top, line, win, help};
    // The equipment screen's own elements.
    UiElementDesc setWin("SETUP_SET_UI_WIN");
    const char* const kSlotA[] = {"j_eq_00", "j_eq_01", "j_eq_02", "j_eq_03", "j_eq_04", "j_eq_05"};
    const char* const kSlotB[] = {"j_eq_06", "j_eq_07", "j_eq_09", "j_eq_10", "j_eq_11"};
    for (s32 i = 0; i < 6; ++i) {
        setWin.nodes.push_back({kSlotA[i], -300, 160.0f - 40.0f * f32(i), 0});
    }
    for (s32 i = 0; i < 5; ++i) {
        setWin.nodes.push_back({kSlotB[i], 100, 160.0f - 40.0f * f32(i), 0});
    }
    for (s32 i = 0; i < 12; ++i) {
        const std::string name = (i < 10 ? "font_0" : "font_1") + std::to_string(i % 10);
        setWin.nodes.push_back({name, i < 6 ? -300.0f : 100.0f, -80.0f - 22.0f * f32(i % 6), 0});
    }
    setWin.nodes.insert(setWin.nodes.end(), {{"j_cha_00", 355, 0, 0}, {"j_cha_01", 400, 20, -10},
                                             {"j_cha_00_lv", 355, -150, 0}, {"j_cha_01_lv", 400, -150, 0},
                                             {"j_r", 452, 0, 0}, {"j_l", 258, 0, 0},
                                             {"j_change_win_00", -110, 60, 0}, {"j_change_win_01", 300, 60, 0}});
    setWin.materials = {"KLD7_st_name_p1", "KLD7_st_name_p2", "KLD7_st_name_win_p1", "KLD7_st_name_win_p2",
                        "KLD7_stui_st_zavp", "KLD7_equipment"};
    setWin.clips = Clips(3, 1, 1);
    UiElementDesc setBg("SETUP_SET_UI_BG");
    setBg.clips = Clips(3, 1, 1);
    out.push_back(setWin);
    out.push_back(setBg);
    UiElementDesc box("SETUP_SET_MIN_WIN");
    box.nodes = {{"font_00", 20, 0, 0}};
    box.clips = Clips(4, 1, 2);
    UiElementDesc cursor("SETUP_SET_CSL");
    cursor.clips = Clips(6, 2, 3);
    UiElementDesc listWin("SETUP_SET_SKILLWIN");
    // The rows' names start 14 units left of the window's anchor (their icons
    // 16 further left): a name squeezed to its widest ends inside the
    // window, short of the second column's icons.
    listWin.nodes = {{"font_00", -14, 0, 0}, {"j_cur_up", 0, 40, 0}, {"j_cur_down", 0, -40, 0},
                     {"j_c_win_up", 0, 0, 0}, {"j_c_win_down", 0, 0, 0}};
    listWin.clips = Clips(4, 1, 1);
    UiElementDesc icon("SETUP_SET_ITEMICON");
    icon.materials = {"KLD7_icon"};
    icon.clips = Clips(3, 1, 1);
    UiElementDesc level("SETUP_SET_LV");
    level.materials = {"KLD7_lv_00", "KLD7_lv_01"};
    level.clips = Clips(5, 2, 2);
    // The arrows and the form pictures are shared with the lily-rank list.
    out.insert(out.end(), {box, cursor, listWin, icon, level});
    for (UiElementDesc& e : LilyAndMedalElements()) {
        out.push_back(e);
    }
    for (s32 i = 1; i <= 4; ++i) {
        UiElementDesc tex("SETUP_UI_TEX_" + std::to_string(i));
        tex.iModelCount = 0;
        tex.iTextureEntries = SETUP_UI_TEXTURE_ENTRIES;
        out.push_back(tex);
    }
    return out;
}

std::vector<MouseRectDesc> SetupMenuRects()
{
    std::vector<MouseRectDesc> out;
    // Each command's rectangle over its plate.
    const char* const kNames[] = {"top_setup", "top_command", "top_lily", "top_medal"};
    for (s32 i = 0; i < 4; ++i) {
        out.push_back({kNames[i], RectXOfLayout(SETUP_COMMAND_NODE_X + SETUP_COMMAND_PLATE_X), 300.0f + 160.0f * f32(i), 500, 80, 1, 1});
    }
    out.push_back({"Cmnd_UpButton", 960, 160, 120, 80, 1, 1});
    out.push_back({"Cmnd_DwButton", 960, 920, 120, 80, 1, 1});
    // The equipment screen: character arrows, then the slots of both pages.
    out.push_back({"Setup_ChCursor_L", 1140, 540, 80, 80, 1, 1});
    out.push_back({"Setup_ChCursor_R", 1740, 540, 80, 80, 1, 1});
    const char* const kEquip[] = {"SetupA_Wep",   "SetupA_Hair",  "SetupA_Cos",   "SetupA_Acc01",
                                  "SetupA_Acc02", "SetupA_Acc03", "SetupB_Hair",  "SetupB_Cos",
                                  "SetupB_Acc01", "SetupB_Acc02", "SetupB_Acc03"};
    for (s32 i = 0; i < 11; ++i) {
        out.push_back({kEquip[i], i < 6 ? 360.0f : 1160.0f, 220.0f + 80.0f * f32(i < 6 ? i : i - 6), 300, 60, 1, 1});
    }
    const char* const kSkill[] = {"SetSkillA_01", "SetSkillA_02", "SetSkillA_03",
                                  "SetSkillB_01", "SetSkillB_02", "SetSkillB_03"};
    for (s32 i = 0; i < 6; ++i) {
        out.push_back({kSkill[i], i < 3 ? 360.0f : 1160.0f, 220.0f + 80.0f * f32(i % 3), 300, 60, 1, 1});
    }
    for (s32 i = 0; i < 3; ++i) {
        out.push_back({"Lily_Box0" + std::to_string(i + 1), 960, 420.0f + 200.0f * f32(i), 900, 180, 1, 1});
    }
    out.push_back({"Lily_UpButton", 960, 260, 120, 80, 1, 1});
    out.push_back({"Lily_DwButton", 960, 1000, 120, 80, 1, 1});
    out.push_back({"Lily_ChCursor_L", 120, 540, 100, 160, 1, 1});
    out.push_back({"Lily_ChCursor_R", 1800, 540, 100, 160, 1, 1});
    return out;
}

std::vector<MouseRectDesc> SetupMedalRects()
{
    std::vector<MouseRectDesc> out;
    for (s32 i = 0; i < 10; ++i) {
        const std::string name = std::string(i < 5 ? "medallist_u0" : "medallist_d0") + std::to_string(i % 5 + 1);
        out.push_back({name, 360.0f + 300.0f * f32(i % 5), i < 5 ? 420.0f : 660.0f, 260, 220, 1, 1});
    }
    out.push_back({"medallist_bar", 1820, 300, 60, 600, 1, 0});
    for (s32 i = 0; i < 5; ++i) {
        out.push_back({"reward_0" + std::to_string(i + 1), 960, 300.0f + 130.0f * f32(i), 1200, 110, 1, 1});
    }
    return out;
}

// Raw RGBA at the full 1024 x 512 would not fit the background's 0x110000
// byte area; the demo picture is a quarter of it, stretched by the sprite.
std::vector<u8> WriteSetupBackground() { return WriteUiTextureFile(512, 256, 1, 0x30); }
