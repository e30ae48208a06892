// The setup menu's data (see setup_package_writer.h).
#include "tools/setup_package_writer.h"

#include <string>

#include "tools/ui_texture_writer.h"
#include "ui/common_widgets.h"

namespace {

// Builds the data of the setup menu's screens: element descriptions with their joints, materials
// and clips, the mouse rectangles that lie over them, and the background picture. SetupUiElements
// makes the command and equipment elements, appends the lily-rank and medal ones from a helper,
// and ends with the texture sets. The rectangle functions work out their positions from the same
// header constants as the joints, so a changed constant moves a joint and its rectangle together,
// while a plain number must be changed by hand. No state is kept between calls.
std::vector<UiClipDesc> SetupPackageWriterClips(s32 n, s32 iLoopFirst, s32 iLoopLast)
{
    std::vector<UiClipDesc> out;
    for (s32 i = 0; i < n; ++i) {
        // The loop range includes both ends: (6, 2, 3) gives six clips of which 2 and 3 loop. A
        // range of -1 to -1 makes no clip loop, since i starts at 0.
        const bool bLoop = i >= iLoopFirst && i <= iLoopLast;
        UiClipDesc c(bLoop ? SETUP_LOOP_FRAMES : SETUP_CLIP_FRAMES);
        c.fMatAnimFrames = 4.0f;
        c.bMatAnimLoop = bLoop;
        out.push_back(c);
    }
    return out;
}

// The vectors come in by value and are moved into the element, so the temporaries the callers pass
// are not copied again. Joints are not set here; callers add them afterwards.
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
    UiElementDesc join = Element("SETUP_LILY_JOIN", {}, SetupPackageWriterClips(3, 1, 1));
    // The three row joints stand at y 120, 0 and -120. SetupMenuRects repeats this formula for the
    // row plates, but numbers its names from 1, so "j_lily_win_00" belongs to "Lily_Box01".
    for (s32 r = 0; r < 3; ++r) {
        join.nodes.push_back({"j_lily_win_0" + std::to_string(r), 0, SETUP_LILY_ROW_TOP_Y - SETUP_LILY_ROW_STEP * f32(r), 0});
    }
    join.nodes.insert(join.nodes.end(),
                      {{"j_lily_cur_up", 0, SETUP_LILY_ARROW_Y, 0},
                       {"j_lily_cur_down", 0, -SETUP_LILY_ARROW_Y, 0},
                       {"j_lily_sound", 300, 200, 0},
                       {"j_lily_cha_00", -350, 0, 0},
                       {"j_lily_cha_01", 350, 0, 0},
                       {"j_lily_name_win_00", -350, -180, 0},
                       {"j_lily_name_win_01", 350, -180, 0},
                       {"j_r", SETUP_LILY_ARROW_X[1], 0, 0},
                       {"j_l", SETUP_LILY_ARROW_X[0], 0, 0}});
    UiElementDesc lilyWin = Element("SETUP_LILY_WIN", {"KLD7_lily_cha_00", "KLD7_lily_cha_01", "KLD7_lily_num"},
                                    SetupPackageWriterClips(3, 1, 1));
    lilyWin.nodes = {{"j_lily_no", -150, 0, 0}};
    UiElementDesc medalWin = Element("SETUP_MEDAL_WIN", {}, SetupPackageWriterClips(3, 1, 1));
    // The first five cells form the upper row and the rest the lower one. Cell 7 is column 2 of
    // the lower row: x = -300 + 150 * 2 = 0, y = -80. SetupMedalRects must keep the same order and
    // arithmetic.
    for (s32 i = 0; i < 10; ++i) {
        medalWin.nodes.push_back({"j_med_ido_0" + std::to_string(i),
                                  SETUP_MEDAL_CELL_X0 + SETUP_MEDAL_CELL_STEP_X * f32(i % 5),
                                  i < 5 ? SETUP_MEDAL_CELL_Y : -SETUP_MEDAL_CELL_Y, 0});
    }
    medalWin.nodes.push_back({"font_00", 0, 220, 0});
    medalWin.nodes.push_back({"j_scroll", SETUP_MEDAL_SCROLL_X, 0, 0});
    // None of the eight clips of a medal cell loops, unlike those of the window around it.
    UiElementDesc cell = Element("SETUP_MEDAL", {"KLD7_big_medal"}, SetupPackageWriterClips(8, -1, -1));
    cell.nodes = {{"font_00", 0, -50, 0}, {"j_yubi", -40, 0, 0}};
    UiElementDesc rewardWin = Element("SETUP_MEDAL_MW", {"KLD7_big_medal"}, SetupPackageWriterClips(3, -1, -1));
    rewardWin.nodes.push_back({"j_scroll", SETUP_MEDAL_SCROLL_X, 0, 0});
    // Joints run down from y 160 to -160 in steps of 80, all at x 60; the "reward_0n" rectangles
    // are computed from the same constants.
    for (s32 i = 0; i < 5; ++i) {
        rewardWin.nodes.push_back(
            {"j_medal_0" + std::to_string(i), SETUP_REWARD_NODE_X, SETUP_REWARD_TOP_Y - SETUP_REWARD_STEP * f32(i), 0});
    }
    rewardWin.nodes.push_back({"font_00", -300, 220, 0});
    UiElementDesc plate = Element("SETUP_MEDAL_ST", {}, SetupPackageWriterClips(6, 2, 3));
    // The finger's tip ("j_yubi") a little left of the plate, its hand
    // between the plate and the medal's picture.
    plate.nodes = {{"font_00", -100, 0, 0}, {"font_01", 200, 0, 0}, {"j_yubi", SETUP_REWARD_FINGER_X, 0, 0}};
    return {Element("SETUP_UI_CHARGRAP", {"KLD7_st_cha"}, SetupPackageWriterClips(3, 1, 1)),
            join,
            Element("SETUP_LILY_NAME", {"KLD7_lily_cha_name"}, SetupPackageWriterClips(3, 1, 1)),
            lilyWin,
            Element("SETUP_LILY_LANK", {"KLD7_riri_no"}, SetupPackageWriterClips(5, 1, 1)),
            Element("SETUP_LILY_STUI", {}, SetupPackageWriterClips(3, 1, 1)),
            Element("SETUP_SET_R", {}, SetupPackageWriterClips(5, 1, 1)),
            Element("SETUP_SET_L", {}, SetupPackageWriterClips(5, 1, 1)),
            medalWin,
            cell,
            rewardWin,
            plate,
            Element("SETUP_MEDAL_ST2", {}, SetupPackageWriterClips(6, 2, 3))};
}

}  // namespace

std::vector<UiElementDesc> SetupUiElements()
{
    // The command window stands right of the character grid (which the
    // setup menu draws 235 units right of its nodes, in the middle and left).
    UiElementDesc top("SETUP_UI_TOP");
    // Joints stand at x 175 and y 122, 42, -38 and -118. The command names in SetupMenuRects must
    // stay in this top-to-bottom order to match them.
    for (s32 i = 0; i < 4; ++i) {
        top.nodes.push_back(
            {"j_cur_0" + std::to_string(i), SETUP_COMMAND_NODE_X, SETUP_COMMAND_TOP_Y - SETUP_COMMAND_STEP * f32(i), 0});
    }
    top.clips = SetupPackageWriterClips(10, 1, 4);
    UiElementDesc line("SETUP_UI_LINE");
    line.clips = SetupPackageWriterClips(3, 1, 1);
    UiElementDesc win("SETUP_SKILL_WIN");
    win.nodes = {{"j_cur_up", 0, SETUP_SKILL_ARROW_Y[0], 0},
                 {"j_cur_down", 0, SETUP_SKILL_ARROW_Y[1], 0}};
    win.materials = {"KLD7_cha_maru", "KLD7_cha_name", "KLD7_waza_list"};
    win.clips = SetupPackageWriterClips(3, 1, 1);
    UiElementDesc help("SETUP_SKILL_HLP");
    help.clips = SetupPackageWriterClips(3, 1, 1);
    // The list copies the four elements, so a later change to top, line, win or help would not
    // reach the result. Finish each element before it is added; the same holds for the ones below.
    std::vector<UiElementDesc> out = {top, line, win, help};
    // The equipment screen's own elements.
    UiElementDesc setWin("SETUP_SET_UI_WIN");
    const char* const kSlotA[] = {"j_eq_00", "j_eq_01", "j_eq_02", "j_eq_03", "j_eq_04", "j_eq_05"};
    // The second column has five joints and its names skip from "j_eq_07" to "j_eq_09". The row
    // comes from the position in this array, not from the number in the name: "j_eq_09" is row 2,
    // at y 160 - 80 = 80.
    const char* const kSlotB[] = {"j_eq_06", "j_eq_07", "j_eq_09", "j_eq_10", "j_eq_11"};
    for (s32 i = 0; i < 6; ++i) {
        setWin.nodes.push_back({kSlotA[i], SETUP_SLOT_COLUMN_X[0], SETUP_SLOT_TOP_Y - SETUP_SLOT_STEP * f32(i), 0});
    }
    for (s32 i = 0; i < 5; ++i) {
        setWin.nodes.push_back({kSlotB[i], SETUP_SLOT_COLUMN_X[1], SETUP_SLOT_TOP_Y - SETUP_SLOT_STEP * f32(i), 0});
    }
    // Values 0 to 5 go under the first column and 6 to 11 under the second. The name is put
    // together from a tens prefix and i % 10, so 11 gives "font_11".
    for (s32 i = 0; i < 12; ++i) {
        const std::string name = (i < 10 ? "font_0" : "font_1") + std::to_string(i % 10);
        // The rows follow the label picture: it is 132 high and centred on y -135, so its top is
        // at -69 and each of six rows is 22 high. The first row's centre is therefore -80 and the
        // last one's -190. Change these numbers together with the SETUP_STATUS_LABELS constants.
        setWin.nodes.push_back({name, SETUP_STATUS_VALUE_X[i < 6 ? 0 : 1], -80.0f - 22.0f * f32(i % 6), 0});
    }
    // The other form's picture stands behind the front one, a little right
    // and lower (it runs off the screen's edge).
    constexpr f32 kX = SETUP_PICTURE_X, kY = SETUP_PICTURE_Y, kBackX = SETUP_PICTURE_X + 40.0f;
    setWin.nodes.insert(setWin.nodes.end(), {{"j_cha_00", kX, kY, 0}, {"j_cha_01", kBackX, kY - 10.0f, -10},
                                             {"j_cha_00_lv", kX, SETUP_PICTURE_LEVEL_Y, 0},
                                             {"j_cha_01_lv", kBackX, SETUP_PICTURE_LEVEL_Y, 0},
                                             {"j_r", SETUP_EQUIP_ARROW_X[1], SETUP_EQUIP_ARROW_Y, 0},
                                             {"j_l", SETUP_EQUIP_ARROW_X[0], SETUP_EQUIP_ARROW_Y, 0},
                                             {"j_change_win_00", -110, 60, 0}, {"j_change_win_01", 300, 60, 0}});
    setWin.materials = {"KLD7_st_name_p1", "KLD7_st_name_p2", "KLD7_st_name_win_p1", "KLD7_st_name_win_p2",
                        "KLD7_stui_st_zavp", "KLD7_equipment"};
    setWin.clips = SetupPackageWriterClips(3, 1, 1);
    UiElementDesc setBg("SETUP_SET_UI_BG");
    setBg.clips = SetupPackageWriterClips(3, 1, 1);
    out.push_back(setWin);
    out.push_back(setBg);
    UiElementDesc box("SETUP_SET_MIN_WIN");
    box.nodes = {{"font_00", 20, 0, 0}};
    box.clips = SetupPackageWriterClips(4, 1, 2);
    UiElementDesc cursor("SETUP_SET_CSL");
    cursor.clips = SetupPackageWriterClips(6, 2, 3);
    UiElementDesc listWin("SETUP_SET_SKILLWIN");
    // The rows' names start 14 units left of the window's anchor (their icons
    // 16 further left): a name squeezed to its widest ends inside the
    // window, short of the second column's icons.
    listWin.nodes = {{"font_00", -14, 0, 0}, {"j_cur_up", 0, 40, 0}, {"j_cur_down", 0, -40, 0},
                     {"j_c_win_up", 0, 0, 0}, {"j_c_win_down", 0, 0, 0}};
    listWin.clips = SetupPackageWriterClips(4, 1, 1);
    UiElementDesc icon("SETUP_SET_ITEMICON");
    icon.materials = {"KLD7_icon"};
    icon.clips = SetupPackageWriterClips(3, 1, 1);
    UiElementDesc level("SETUP_SET_LV");
    level.materials = {"KLD7_lv_00", "KLD7_lv_01"};
    level.clips = SetupPackageWriterClips(5, 2, 2);
    // The arrows and the form pictures are shared with the lily-rank list.
    out.insert(out.end(), {box, cursor, listWin, icon, level});
    // The returned vector is a temporary that the range-for keeps alive until the loop ends, so
    // the references into it stay valid while each element is copied.
    for (UiElementDesc& e : LilyAndMedalElements()) {
        out.push_back(e);
    }
    // The texture sets are numbered from 1, not 0. Their model count is set to zero because they
    // carry only texture entries.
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
        // The joint marks the cursor, not the plate, so the plate's offset is added: x = 175 + 145
        // = 320, which spans 195 to 445. The height of 40 is a little more than the drawn plate's
        // 34 and still leaves 40 units between rows.
        out.push_back(LayoutRect(kNames[i], SETUP_COMMAND_NODE_X + SETUP_COMMAND_PLATE_X,
                                 SETUP_COMMAND_TOP_Y - SETUP_COMMAND_STEP * f32(i), SETUP_COMMAND_PLATE_W, 40));
    }
    // The command list's page arrows.
    out.push_back(LayoutRect("Cmnd_UpButton", 0, SETUP_SKILL_ARROW_Y[0], 60, 40));
    out.push_back(LayoutRect("Cmnd_DwButton", 0, SETUP_SKILL_ARROW_Y[1], 60, 40));
    // The equipment screen: character arrows, then the slots' boxes of both
    // pages (the skill page shows the first three of each column).
    out.push_back(LayoutRect("Setup_ChCursor_L", SETUP_EQUIP_ARROW_X[0], SETUP_EQUIP_ARROW_Y, SETUP_SIDE_ARROW_SIZE,
                             SETUP_SIDE_ARROW_SIZE));
    out.push_back(LayoutRect("Setup_ChCursor_R", SETUP_EQUIP_ARROW_X[1], SETUP_EQUIP_ARROW_Y, SETUP_SIDE_ARROW_SIZE,
                             SETUP_SIDE_ARROW_SIZE));
    // Column 1, row 2 gives a box centred on x 130, y 80. Boxes are 34 high in steps of 40, so 6
    // units stay free between neighbours.
    auto slot = [](const char* pszName, s32 iColumn, s32 iRow) {
        return LayoutRect(pszName, SETUP_SLOT_COLUMN_X[iColumn] + SETUP_SLOT_BOX_X,
                          SETUP_SLOT_TOP_Y - SETUP_SLOT_STEP * f32(iRow), SETUP_SLOT_BOX_W, SETUP_SLOT_BOX_H);
    };
    const char* const kEquip[] = {"SetupA_Wep",   "SetupA_Hair",  "SetupA_Cos",   "SetupA_Acc01",
                                  "SetupA_Acc02", "SetupA_Acc03", "SetupB_Hair",  "SetupB_Cos",
                                  "SetupB_Acc01", "SetupB_Acc02", "SetupB_Acc03"};
    // The first six names fill column 0 and the other five start again at row 0 of column 1, so
    // the order of kEquip decides the place: index 8, "SetupB_Acc01", lands on row 2 beside
    // "j_eq_09".
    for (s32 i = 0; i < 11; ++i) {
        out.push_back(slot(kEquip[i], i < 6 ? 0 : 1, i < 6 ? i : i - 6));
    }
    const char* const kSkill[] = {"SetSkillA_01", "SetSkillA_02", "SetSkillA_03",
                                  "SetSkillB_01", "SetSkillB_02", "SetSkillB_03"};
    // These rectangles coincide with equipment ones, for instance "SetSkillB_02" with
    // "SetupB_Cos", because the two pages share the boxes. Position alone therefore can't tell
    // which page is meant.
    for (s32 i = 0; i < 6; ++i) {
        out.push_back(slot(kSkill[i], i < 3 ? 0 : 1, i % 3));
    }
    // The lily-rank list: its rows' plates, the arrows above and below
    // them and the character arrows at its sides.
    for (s32 i = 0; i < 3; ++i) {
        out.push_back(LayoutRect("Lily_Box0" + std::to_string(i + 1), 0,
                                 SETUP_LILY_ROW_TOP_Y - SETUP_LILY_ROW_STEP * f32(i), SETUP_LILY_ROW_W, SETUP_LILY_ROW_H));
    }
    // The arrow's area reaches down to y 180, while the top row's plate ends at 120 + 52 = 172. A
    // taller plate or arrow would soon close that gap of 8.
    out.push_back(LayoutRect("Lily_UpButton", 0, SETUP_LILY_ARROW_Y, 60, 40));
    out.push_back(LayoutRect("Lily_DwButton", 0, -SETUP_LILY_ARROW_Y, 60, 40));
    out.push_back(LayoutRect("Lily_ChCursor_L", SETUP_LILY_ARROW_X[0], 0, SETUP_SIDE_ARROW_SIZE, SETUP_SIDE_ARROW_SIZE));
    out.push_back(LayoutRect("Lily_ChCursor_R", SETUP_LILY_ARROW_X[1], 0, SETUP_SIDE_ARROW_SIZE, SETUP_SIDE_ARROW_SIZE));
    return out;
}

std::vector<MouseRectDesc> SetupMedalRects()
{
    std::vector<MouseRectDesc> out;
    // The cells, with a margin round each medal short of its neighbours.
    for (s32 i = 0; i < 10; ++i) {
        // Names count from 1 within each row, so cell 7 becomes "medallist_d03".
        const std::string name = std::string(i < 5 ? "medallist_u0" : "medallist_d0") + std::to_string(i % 5 + 1);
        // Each area is 130 by 110 on a grid of 150 by 160, which leaves 20 units between columns
        // and 50 between rows.
        out.push_back(LayoutRect(name, SETUP_MEDAL_CELL_X0 + SETUP_MEDAL_CELL_STEP_X * f32(i % 5),
                                 i < 5 ? SETUP_MEDAL_CELL_Y : -SETUP_MEDAL_CELL_Y, SETUP_MEDAL_CELL_SIZE + 30,
                                 SETUP_MEDAL_CELL_SIZE + 10));
    }
    // The bar's whole run, centred on its joint.
    out.push_back(LayoutRect("medallist_bar", SETUP_MEDAL_SCROLL_X, 0, 30, CSlideBUi::DEFAULT_LENGTH));
    for (s32 i = 0; i < 5; ++i) {
        // The plate is centred 60 right of its joint, at x 120. A height of 66 in steps of 80
        // leaves 14 units between plates.
        out.push_back(LayoutRect("reward_0" + std::to_string(i + 1), SETUP_REWARD_NODE_X + SETUP_REWARD_PLATE_X,
                                 SETUP_REWARD_TOP_Y - SETUP_REWARD_STEP * f32(i), SETUP_REWARD_PLATE_W,
                                 SETUP_REWARD_PLATE_H));
    }
    return out;
}

// Raw RGBA at the full 1024 x 512 would not fit the background's 0x110000
// byte area; the demo picture is a quarter of it, stretched by the sprite.
std::vector<u8> WriteSetupBackground() { return WriteUiTextureFile(512, 256, 1, 0x30); }
