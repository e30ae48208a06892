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

}  // namespace

std::vector<UiElementDesc> SetupUiElements()
{
    UiElementDesc top("SETUP_UI_TOP");
    for (s32 i = 0; i < 4; ++i) {
        top.nodes.push_back({"j_cur_0" + std::to_string(i), -200, 150.0f - 80.0f * f32(i), 0});
    }
    top.clips = Clips(10, 1, 4);
    UiElementDesc line("SETUP_UI_LINE");
    line.clips = Clips(3, 1, 1);
    UiElementDesc win("SETUP_SKILL_WIN");
    win.nodes = {{"j_cur_up", 0, 220, 0}, {"j_cur_down", 0, -200, 0}};
    win.materials = {"KLD7_cha_maru", "KLD7_cha_name", "KLD7_waza_list"};
    win.clips = Clips(3, 1, 1);
    UiElementDesc help("SETUP_SKILL_HLP");
    help.clips = Clips(3, 1, 1);
    std::vector<UiElementDesc> out = {top, line, win, help};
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
    const char* const kNames[] = {"top_setup", "top_command", "top_lily", "top_medal"};
    for (s32 i = 0; i < 4; ++i) {
        out.push_back({kNames[i], 480, 300.0f + 160.0f * f32(i), 500, 120, 1, 1});
    }
    out.push_back({"Cmnd_UpButton", 960, 160, 120, 80, 1, 1});
    out.push_back({"Cmnd_DwButton", 960, 920, 120, 80, 1, 1});
    return out;
}

// Raw RGBA at the full 1024 x 512 would not fit the background's 0x110000
// byte area; the demo picture is a quarter of it, stretched by the sprite.
std::vector<u8> WriteSetupBackground() { return WriteUiTextureFile(512, 256, 1, 0x30); }
