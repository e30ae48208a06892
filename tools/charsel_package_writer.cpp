// The character-select panel's package and rectangles (see charsel_package_writer.h).
#include "tools/charsel_package_writer.h"

namespace {

// Clips by loop flag; bMatAnim gives each a material animation (looping
// with the clip).
std::vector<UiClipDesc> Clips(std::initializer_list<bool> loops, bool bMatAnim)
{
    std::vector<UiClipDesc> out;
    for (bool bLoop : loops) {
        UiClipDesc c(bLoop ? CHARSEL_LOOP_FRAMES : CHARSEL_CLIP_FRAMES);
        if (bMatAnim) {
            c.fMatAnimFrames = 4.0f;
            c.bMatAnimLoop = bLoop;
        }
        out.push_back(c);
    }
    return out;
}

// A rectangle's centre in the layout's units (960 x 544, centred, y up).
void RectToLayout(const MouseRectDesc& r, f32* pX, f32* pY)
{
    *pX = LayoutXOfRect(r.fX);
    *pY = LayoutYOfRect(r.fY);
}

}  // namespace

std::vector<UiElementDesc> CharSelUiElements()
{
    std::vector<UiElementDesc> out;

    // Slots and the start button are drawn under their mouse rectangles:
    // slot s in the middle of rectangle s, the start button hanging from its
    // node by its left end in "begin_quest".
    UiElementDesc board("CHARSEL_UI_JOIN");
    const std::vector<MouseRectDesc> rects = CharSelRects();
    for (size_t s = 0; s < rects.size(); ++s) {
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        RectToLayout(rects[s], &fX, &fY);
        if (s + 1 < rects.size()) {
            board.nodes.push_back({NumberedName("j_cha_sl_%02d", s32(s)), fX - CHARSEL_PANEL_SHIFT_X, fY, 0});
        } else {
            board.nodes.push_back({"j_start", fX - rects[s].fWidth * 0.25f - CHARSEL_PANEL_SHIFT_X, fY, 0});
        }
    }
    board.clips = Clips({false, true, false}, false);
    out.push_back(board);

    UiElementDesc banner("CHARSEL_UI_JB");
    // The portraits stand either side of the board: one pick on the left,
    // two on the left and the right.
    banner.nodes = {{"j_1P_1st", -310, -14, 0}, {"j_2P_1st", -310, -14, 0}, {"j_2P_2nd", 310, -14, 0}};
    banner.clips = Clips({false, false, false, true, false}, false);
    out.push_back(banner);

    UiElementDesc cursor("CHARSEL_UI_CUR");
    cursor.materials = {"KLD7_cur00", "KLD8_cur01"};
    cursor.clips = Clips({false, true, false}, false);
    out.push_back(cursor);

    UiElementDesc button("CHARSEL_UI_BUTTON");
    button.materials = {"KLD7_start_00"};
    button.clips = Clips({false, true, false, false, true, true, true}, true);
    out.push_back(button);

    UiElementDesc icon("CHARSEL_UI_HISI");
    icon.materials = {"KLD7_cha_"};
    icon.clips = Clips({false, true, false, false, false, false, true}, true);
    out.push_back(icon);

    UiElementDesc portrait("CHARSEL_UI_BA");
    portrait.materials = {"KLD7_cha", "KLD7_cha_name", "KLD7_lv_00", "KLD7_lv_01"};
    portrait.clips = Clips({false, false, true, true, false, false}, true);
    out.push_back(portrait);

    out.push_back(UiElementDesc("CHARSEL_UI_ETC"));

    UiElementDesc marker("CHARSEL_UI_N");
    marker.clips = Clips({false, true, false}, false);
    out.push_back(marker);

    UiElementDesc textures("CHARSEL_UI_TEX");
    textures.iModelCount = 0;
    textures.iTextureSets = 5;
    textures.iTextureEntries = CHARSEL_TEXTURE_ENTRIES;
    out.push_back(textures);
    return out;
}

std::vector<MouseRectDesc> CharSelRects()
{
    std::vector<MouseRectDesc> out;
    for (s32 r = 0; r < 2; ++r) {
        for (s32 c = 0; c < 5; ++c) {
            out.push_back({NumberedName(r == 0 ? "cselicon_u%02d" : "cselicon_d%02d", c + 1), 660.0f + 150.0f * f32(c),
                           r == 0 ? 420.0f : 580.0f, 130, 140, 1, 1});
        }
    }
    out.push_back({"begin_quest", 960, 820, 360, 100, 1, 1});
    return out;
}

bool FindCharSelRectCentre(const std::string& name, f32* pX, f32* pY)
{
    for (const MouseRectDesc& r : CharSelRects()) {
        if (r.name == name) {
            *pX = r.fX;
            *pY = r.fY;
            return true;
        }
    }
    return false;
}
