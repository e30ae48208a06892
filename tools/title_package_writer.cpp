// The title screen's UI package and rectangles (see title_package_writer.h).
#include "tools/title_package_writer.h"

namespace {

// States: (loop flag per state).
std::vector<UiClipDesc> TitleClips(std::initializer_list<bool> loops)
{
    std::vector<UiClipDesc> out;
    for (bool bLoop : loops) {
        out.push_back(UiClipDesc(bLoop ? TITLE_LOOP_FRAMES : TITLE_CLIP_FRAMES));
    }
    return out;
}

UiElementDesc TitleElement(const char* pszName, std::initializer_list<bool> loops)
{
    UiElementDesc e(pszName);
    e.iTextureEntries = TITLE_TEXTURE_ENTRIES;
    e.clips = TitleClips(loops);
    return e;
}

}  // namespace

std::vector<UiElementDesc> TitleUiElements()
{
    std::vector<UiElementDesc> out;
    out.push_back(TitleElement("TITLE", {false, true, false, true, false, false}));

    UiElementDesc help = TitleElement("HELP", {false, true, false});
    for (s32 i = 0; i < 6; ++i) {
        help.nodes.push_back({NumberedName("j_menu_%02d", i), -200, 120.0f - 40.0f * f32(i), 0});
        help.nodes.push_back({NumberedName("j_sub_menu_%02d", i), 100, 120.0f - 40.0f * f32(i), 0});
    }
    help.nodes.push_back({"font_00", 0, -230, 0});
    out.push_back(help);

    UiElementDesc menu = TitleElement("MENU", {false, true, false});
    menu.materials = {"KLD7_main_title_00", "KLD7_main_title_01", "KLD7_main_title_02"};
    out.push_back(menu);

    out.push_back(TitleElement("SELECT", {false, true, true, false, false, false}));

    const std::initializer_list<bool> kChoice = {false, true, true, true, true, false, false, false};
    UiElementDesc sub = TitleElement("SUBMENU", kChoice);
    sub.nodes = {{"j_cur_00", -60, 20, 0}, {"j_cur_01", -60, -20, 0}};
    out.push_back(sub);

    UiElementDesc confirm = TitleElement("CONFIRM", {false, true, false});
    confirm.nodes = {{"j_select", 0, -40, 0}, {"font_00", 0, 40, 0}};
    out.push_back(confirm);

    UiElementDesc sub2 = TitleElement("SUBMENU2", kChoice);
    sub2.nodes = {{"j_cur_00", -100, 0, 0}, {"j_cur_01", 100, 0, 0}};
    out.push_back(sub2);

    UiElementDesc dlc = TitleElement("DLC", {false, true, false});
    for (s32 i = 0; i < 7; ++i) {
        const f32 fY = 180.0f - 50.0f * f32(i);
        dlc.nodes.push_back({NumberedName("j_cur_%02d", i), -300, fY, 0});
        dlc.nodes.push_back({NumberedName("j_select_%02d", i), 0, fY, 0});
        dlc.nodes.push_back({NumberedName("j_sl_on_%02d_s", i), 200, fY, 0});
        dlc.nodes.push_back({NumberedName("j_sl_off_%02d_s", i), 300, fY, 0});
    }
    out.push_back(dlc);

    UiElementDesc win = TitleElement("WIN_DLC", {false, true, false});
    win.nodes = {{"j_up", 0, -150, 0}, {"j_down", 0, -250, 0}, {"j_main", 0, -200, 0}, {"font_00", 0, -236, 0}};
    out.push_back(win);
    return out;
}

std::vector<MouseRectDesc> TitleMenuRects()
{
    std::vector<MouseRectDesc> out;
    static constexpr const char* kEntries[] = {"Top_Story", "Top_Pruv", "Top_Zav", "Top_Conf", "Top_Dlc", "Top_Exit"};
    for (s32 i = 0; i < 6; ++i) {
        out.push_back({kEntries[i], 560, 300.0f + 90.0f * f32(i), 400, 80, 1, 1});
    }
    out.push_back({"Story_New", 1200, 500, 300, 80, 1, 1});
    out.push_back({"Story_Conti", 1200, 600, 300, 80, 1, 1});
    out.push_back({"New_CPU", 760, 850, 300, 80, 1, 1});
    out.push_back({"New_Candi", 1160, 850, 300, 80, 1, 1});
    return out;
}

std::vector<MouseRectDesc> DlcPanelRects()
{
    std::vector<MouseRectDesc> out;
    for (s32 i = 0; i < 7; ++i) {
        out.push_back({NumberedName("btn_on%02d", i + 1), 1350, 200.0f + 100.0f * f32(i), 120, 70, 1, 1});
    }
    for (s32 i = 0; i < 7; ++i) {
        out.push_back({NumberedName("btn_off%02d", i + 1), 1550, 200.0f + 100.0f * f32(i), 120, 70, 1, 1});
    }
    return out;
}

bool FindTitleRectCentre(const std::string& name, f32* pX, f32* pY)
{
    for (const auto& list : {TitleMenuRects(), DlcPanelRects()}) {
        for (const MouseRectDesc& r : list) {
            if (r.name == name) {
                // Every rectangle here is centre-anchored.
                *pX = r.fX;
                *pY = r.fY;
                return true;
            }
        }
    }
    return false;
}
