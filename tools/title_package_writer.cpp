// The title screen's UI package and rectangles (see title_package_writer.h).
#include "tools/title_package_writer.h"

#include <utility>

#include "tools/demo_names.h"
#include "tools/ui_art.h"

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
    using namespace ui_art;
    const s16 C = TITLE_CLIP_FRAMES;
    const s16 L = TITLE_LOOP_FRAMES;
    std::vector<UiElementDesc> out;

    // Press start: the backdrop (root), the name (j_logo) and the prompt
    // (j_press). States: 0 in, 1 prompt blinking, 2 the name moves up and the
    // prompt goes, 3 aside, 4 accepted (the prompt flashes), 5 out.
    UiElementDesc logo = TitleElement("TITLE", {false, true, false, true, false, false});
    logo.nodes = {{"j_logo", 0, 60, 0}, {"j_press", 0, -150, 0}};
    logo.materials = {"title_bg", "title_name", "title_press"};
    logo.materialTextures = {0, 1, 2};
    logo.modelQuads = {{ArtQuad(0, 0, 960, 544, 0), ArtQuad(0, 60, 760, 190, 1, "j_logo"),
                        ArtQuad(0, -150, 400, 50, 2, "j_press")}};
    {
        UiCanvas bg(256, 256);
        bg.Gradient(0, 0, 256, 256, UiRgba(10, 16, 48), UiRgba(70, 40, 90));
        for (s32 i = 0; i < 40; ++i) {
            bg.Disc((i * 97) % 256, (i * 57) % 150, 1 + i % 2, UiRgba(255, 255, 230, u8(120 + (i * 13) % 120)));
        }
        bg.Gradient(0, 190, 256, 66, UiRgba(20, 30, 60, 0), UiRgba(10, 10, 20, 255));
        UiCanvas name(512, 128);
        name.Panel(0, 0, 512, 128, UiRgba(40, 30, 90, 200), Gold(), 3);
        name.TextIn(0, 0, 512, 128, "ORVALQUENT", 8, Gold());
        UiCanvas press(256, 32);
        press.TextIn(0, 0, 256, 32, "PRESS START", 2, Ink());
        std::vector<std::vector<u8>> set = {bg.Png(), name.Png(), press.Png()};
        ArtPad(&set, TITLE_TEXTURE_ENTRIES);
        logo.textureImages = {set};
    }
    logo.clips = {ArtClip(C, false, 1, 1), ArtClip(L, true, 1, 1), ArtClip(C, false, 1, 1),
                  ArtClip(L, true, 1, 1, {1, 1, 0}), ArtClip(C, false, 1, 1), ArtClip(C, false, 1, 1)};
    // The prompt blinks; the name rises and shrinks when the menu comes. A
    // place key moves a node from its rest place: aside, the name (190 high
    // at rest, on y 60) stands on y 208 at 0.55, its frame between y 156
    // and 260, clear of the screen's top (272) and of the menu's panel
    // below it (its top on y 150).
    constexpr f32 kAsideRise = 148.0f, kAsideScale = 0.55f;
    logo.clips[1].nodeKeys = {{"j_press", 6, 1.0f, 1.12f}, {"j_press", 7, 1.0f, 1.12f}};
    logo.clips[2].nodeKeys = {{"j_logo", 1, 0, kAsideRise},
                              {"j_logo", 6, 1, kAsideScale},
                              {"j_logo", 7, 1, kAsideScale},
                              {"j_press", 6, 1, 0},
                              {"j_press", 7, 1, 0}};
    logo.clips[2].materialAlpha = {1, 1, 0};
    logo.clips[3].nodeKeys = {{"j_logo", 1, kAsideRise, kAsideRise},
                              {"j_logo", 6, kAsideScale, kAsideScale},
                              {"j_logo", 7, kAsideScale, kAsideScale},
                              {"j_press", 6, 0, 0},
                              {"j_press", 7, 0, 0}};
    logo.clips[4].nodeKeys = {{"j_press", 6, 1.4f, 1}, {"j_press", 7, 1.4f, 1}};
    out.push_back(logo);

    // The title menu: a panel behind the six entries and the help bar.
    UiElementDesc help = TitleElement("HELP", {false, true, false});
    for (s32 i = 0; i < 6; ++i) {
        help.nodes.push_back({NumberedName("j_menu_%02d", i), -200, 110.0f - 44.0f * f32(i), 0});
        help.nodes.push_back(
            {NumberedName("j_sub_menu_%02d", i), kTitleSubAnchorX, kTitleSubAnchorY - 44.0f * f32(i), 0});
    }
    help.nodes.push_back({"font_00", -440, -232, 0});
    help.materials = {"help_panel", "help_bar"};
    help.materialTextures = {0, 1};
    help.modelQuads = {{ArtQuad(-200, 0, 320, 300, 0), ArtQuad(0, -232, 960, 40, 1)}};
    {
        UiCanvas bar(256, 16);
        bar.Gradient(0, 0, 256, 16, UiRgba(20, 30, 70, 220), UiRgba(10, 15, 40, 220));
        bar.Fill(0, 0, 256, 1, Gold());
        std::vector<std::vector<u8>> set = {ArtPanel(160, 150, Navy(), Pale()), bar.Png()};
        ArtPad(&set, TITLE_TEXTURE_ENTRIES);
        help.textureImages = {set};
    }
    help.clips = {ArtClip(C, false, 1, 1), ArtClip(L, true, 1, 1), ArtClip(C, false, 1, 1)};
    out.push_back(help);

    // The entry labels, at the menu's anchors: material 0 story, config,
    // contents and quit (rows of one picture), 1 VS, 2 tower; entry 6 the
    // locked mode's picture.
    UiElementDesc menu = TitleElement("MENU", {false, true, false});
    menu.materials = {"KLD7_main_title_00", "KLD7_main_title_01", "KLD7_main_title_02"};
    menu.materialTextures = {0, 1, 2};
    {
        static constexpr const char* kLabels[] = {"STORY", "CONFIG", "CONTENTS", "QUIT"};
        static constexpr s32 kRows[] = {0, 3, 4, 5};
        UiCanvas list(256, 128);
        std::vector<UiQuadDesc> quads;
        for (s32 k = 0; k < 4; ++k) {
            list.TextIn(0, 32 * k, 256, 32, kLabels[k], 3, Ink());
            UiQuadDesc q = ArtQuad(-200, 110.0f - 44.0f * f32(kRows[k]), 256, 32, 0);
            q.afUv[1] = f32(k) / 4.0f;
            q.afUv[3] = f32(k + 1) / 4.0f;
            quads.push_back(q);
        }
        quads.push_back(ArtQuad(-200, 110.0f - 44.0f, 256, 32, 1));
        quads.push_back(ArtQuad(-200, 110.0f - 88.0f, 256, 32, 2));
        menu.modelQuads = {quads};
        UiCanvas locked(256, 32);
        locked.TextIn(0, 0, 256, 32, "LOCKED", 3, Dim());
        // Clear of the selection arrow, which points at the plate's left end.
        locked.Padlock(46, 4, 24, Dim());
        std::vector<std::vector<u8>> set = {list.Png(), ArtLabel(256, 32, "VS BATTLE", 3, Ink()),
                                            ArtLabel(256, 32, "TOWER", 3, Ink())};
        ArtPad(&set, 6);
        set.push_back(locked.Png());
        ArtPad(&set, TITLE_TEXTURE_ENTRIES);
        menu.textureImages = {set};
    }
    menu.clips = {ArtClip(C, false, 1, 1), ArtClip(L, true, 1, 1), ArtClip(C, false, 1, 1)};
    out.push_back(menu);

    // The highlight of the current entry (placed on the entry's anchor): 0
    // in, 1 lit and pulsing, 2 held after a decision, 3 decided (flash), 4
    // back to lit, 5 out.
    UiElementDesc select = TitleElement("SELECT", {false, true, true, false, false, false});
    select.nodes = {{"j_bar", 0, 0, 0}};
    select.modelQuads = {{ArtQuad(0, 0, 290, 38, 0, "j_bar")}};
    select.textureImages = {{ArtHighlight(128, 32, UiRgba(200, 120, 30))}};
    ArtPad(&select.textureImages[0], TITLE_TEXTURE_ENTRIES);
    select.clips = {ArtClip(C, false, 1, 1), ArtClip(L, true, 1, 1), ArtClip(L, true, 1, 1),
                    ArtClip(C, false, 1, 1), ArtClip(C, false, 0.5f, 1), ArtClip(C, false, 1, 1)};
    select.clips[1].nodeKeys = {{"j_bar", 6, 1.0f, 1.05f}};
    select.clips[2].nodeKeys = {{"j_bar", 7, 0.8f, 0.8f}};
    select.clips[3].nodeKeys = {{"j_bar", 6, 1.15f, 1}, {"j_bar", 7, 1.3f, 1}};
    out.push_back(select);

    // The two choices (new game / continue; prologue / quarry): states 1
    // and 2 choice 0, 3 and 4 choice 1; 6 is choice 0's too, 5 and 7 light
    // neither. Each list of a clip's material alphas names what it shows (a
    // material of alpha 0 is not drawn).
    const std::initializer_list<bool> kChoice = {false, true, true, true, true, false, false, false};
    auto choiceClips = [&](const std::vector<f32>& first, const std::vector<f32>& second,
                           const std::vector<f32>& neither) {
        return std::vector<UiClipDesc>{ArtClip(C, false, 1, 1, first), ArtClip(L, true, 1, 1, first),
                                       ArtClip(L, true, 1, 1, first),  ArtClip(L, true, 1, 1, second),
                                       ArtClip(L, true, 1, 1, second), ArtClip(C, false, 1, 1, neither),
                                       ArtClip(C, false, 1, 1, first), ArtClip(C, false, 1, 1, neither)};
    };
    UiCanvas veil(16, 16);
    veil.Fill(0, 0, 16, 16, UiRgba(0, 0, 10, 170));
    // New game / continue: a lit plate (materials 3 and 4) under the label
    // of the choice the cursor is on, drawn before the labels.
    UiCanvas plate(128, 32);
    plate.Gradient(0, 0, 128, 32, UiRgba(200, 120, 30).Shade(1.2f), UiRgba(200, 120, 30).Shade(0.6f));
    plate.Frame(0, 0, 128, 32, 2, UiRgba(255, 255, 230));
    // The window (on the story entry's sub-menu anchor) holds the cursor's
    // arrow at its widest nudge and the plates with a margin all round, and
    // its top stays under the name's frame while the name stands aside.
    UiElementDesc sub = TitleElement("SUBMENU", kChoice);
    sub.nodes = {{"j_cur_00", -62, kTitleSubRowY[0], 0}, {"j_cur_01", -62, kTitleSubRowY[1], 0}};
    sub.materials = {"sub_win", "sub_00", "sub_01", "sub_plate_00", "sub_plate_01"};
    sub.materialTextures = {0, 1, 2, 3, 3};
    sub.modelQuads = {{ArtQuad(33, -6, 266, 96, 0), ArtQuad(kTitleSubRowX, kTitleSubRowY[0], 200, 30, 3),
                       ArtQuad(kTitleSubRowX, kTitleSubRowY[1], 200, 30, 4),
                       ArtQuad(kTitleSubRowX, kTitleSubRowY[0], 192, 24, 1),
                       ArtQuad(kTitleSubRowX, kTitleSubRowY[1], 192, 24, 2)}};
    sub.textureImages = {{ArtPanel(128, 64, Navy(), Gold()), ArtLabel(128, 16, "NEW GAME", 2, Ink()),
                          ArtLabel(128, 16, "CONTINUE", 2, Ink()), plate.Png()}};
    ArtPad(&sub.textureImages[0], TITLE_TEXTURE_ENTRIES);
    sub.clips = choiceClips({1, 1, 1, 1, 0}, {1, 1, 1, 0, 1}, {1, 1, 1, 0, 0});
    out.push_back(sub);

    UiElementDesc confirm = TitleElement("CONFIRM", {false, true, false});
    // The question (two lines) over the two choices.
    confirm.nodes = {{"j_select", 0, kTitleConfirmSelectY, 0}, {"font_00", 0, 50, 0}};
    confirm.modelQuads = {{ArtQuad(0, 0, 560, 200, 0)}};
    // Opaque, as the message box is: the menu under the question must not
    // show through its text.
    confirm.textureImages = {{ArtPanel(256, 96, UiRgba(28, 44, 96), Pale())}};
    ArtPad(&confirm.textureImages[0], TITLE_TEXTURE_ENTRIES);
    confirm.clips = {ArtClip(C, false, 1, 1), ArtClip(L, true, 1, 1), ArtClip(C, false, 1, 1)};
    out.push_back(confirm);

    UiElementDesc sub2 = TitleElement("SUBMENU2", kChoice);
    sub2.nodes = {{"j_cur_00", -190, 0, 0}, {"j_cur_01", 10, 0, 0}};
    sub2.materials = {"choice_bg", "choice_00", "choice_01", "choice_veil_00", "choice_veil_01"};
    sub2.materialTextures = {0, 1, 2, 3, 3};
    {
        const f32 fL = kTitleConfirmChoiceX[0], fR = kTitleConfirmChoiceX[1];
        const f32 fW = kTitleConfirmChoiceW, fH = kTitleConfirmChoiceH;
        sub2.modelQuads = {{ArtQuad(fL, 0, fW, fH, 1), ArtQuad(fR, 0, fW, fH, 2), ArtQuad(fL, 0, fW, fH, 3),
                            ArtQuad(fR, 0, fW, fH, 4)}};
    }
    // Either choice starts the new game: the prologue first (the opening
    // story scene at Mia's house), or straight to the quarry with the second
    // story quest (the prologue follows it). Cancel steps back.
    sub2.textureImages = {{ArtBlank(), ArtPanel(128, 32, UiRgba(60, 80, 150), Gold(), "PROLOGUE", 2),
                           ArtPanel(128, 32, UiRgba(60, 80, 150), Gold(), "QUARRY", 2), veil.Png()}};
    ArtPad(&sub2.textureImages[0], TITLE_TEXTURE_ENTRIES);
    // The prologue / quarry question: a dark veil (materials 3 and 4) over
    // the choice the cursor is not on.
    sub2.clips = choiceClips({1, 1, 1, 0, 1}, {1, 1, 1, 1, 0}, {});
    out.push_back(sub2);

    // The content switches: a plate a row with the content's name, its ON and
    // OFF buttons and a shade over each (the panel shows the one of the
    // setting that is not chosen), and a lit frame on the cursor's row. Row i
    // is mesh group 15 + i, which the panel darkens while that content is
    // not installed. The rows stand clear of the description window below.
    UiElementDesc dlc = TitleElement("DLC", {false, true, false});
    for (s32 i = 0; i < DEMO_DLC_CONTENT_COUNT; ++i) {
        const f32 fY = TitleDlcRowY(i);
        dlc.nodes.push_back({NumberedName("j_cur_%02d", i), -300, fY, 0});
        dlc.nodes.push_back({NumberedName("j_select_%02d", i), -60, fY, 0});
        dlc.nodes.push_back({NumberedName("j_sl_on_%02d_s", i), kTitleDlcOnX, fY, 0});
        dlc.nodes.push_back({NumberedName("j_sl_off_%02d_s", i), kTitleDlcOffX, fY, 0});
    }
    constexpr s32 kDlcShade = 4, kDlcLit = 5, kDlcFirstName = 6;
    dlc.materials = {"dlc_win", "dlc_row", "dlc_on", "dlc_off", "dlc_shade", "dlc_lit"};
    dlc.materialTextures = {0, 1, 2, 3, 4, 5};
    {
        std::vector<UiQuadDesc> quads = {ArtQuad(0, 62, 760, 376, 0)};
        for (s32 i = 0; i < DEMO_DLC_CONTENT_COUNT; ++i) {
            const f32 fY = TitleDlcRowY(i);
            const std::string sOn = NumberedName("j_sl_on_%02d_s", i);
            const std::string sOff = NumberedName("j_sl_off_%02d_s", i);
            const std::string sSelect = NumberedName("j_select_%02d", i);
            dlc.materials.push_back(NumberedName("dlc_name_%02d", i));
            dlc.materialTextures.push_back(kDlcFirstName + i);
            constexpr f32 fW = kTitleDlcButtonW, fH = kTitleDlcButtonH;
            for (UiQuadDesc q : {ArtQuad(-60, fY, 440, 40, kDlcFirstName + i), ArtQuad(-60, fY, 448, 46, kDlcLit, sSelect.c_str()),
                                 ArtQuad(kTitleDlcOnX, fY, fW, fH, 2), ArtQuad(kTitleDlcOffX, fY, fW, fH, 3),
                                 ArtQuad(kTitleDlcOnX, fY, fW, fH, kDlcShade, sOn.c_str()),
                                 ArtQuad(kTitleDlcOffX, fY, fW, fH, kDlcShade, sOff.c_str())}) {
                q.iGroup = 15 + i;
                quads.push_back(q);
            }
        }
        dlc.modelQuads = {quads};
    }
    {
        UiCanvas shade(16, 16);
        shade.Fill(0, 0, 16, 16, UiRgba(5, 8, 20, 190));
        UiCanvas lit(128, 16);
        lit.Frame(0, 0, 128, 16, 1, Gold());
        lit.Fill(1, 1, 126, 14, UiRgba(240, 200, 90, 50));
        // The panel stands over the title menu: opaque, so nothing of the
        // menu shows between its rows.
        std::vector<std::vector<u8>> set = {ArtPanel(256, 128, UiRgba(28, 44, 96), Pale()), ArtPanel(256, 24, UiRgba(40, 60, 120), Pale()),
                                            ArtPanel(64, 32, UiRgba(40, 140, 60), Pale(), "ON", 2),
                                            ArtPanel(64, 32, UiRgba(140, 50, 40), Pale(), "OFF", 2), shade.Png(), lit.Png()};
        for (const char* pszName : kDemoDlcContentNames) {
            set.push_back(ArtPanel(384, 36, UiRgba(40, 60, 120), Pale(), pszName, 2));
        }
        dlc.textureImages = {set};
    }
    ArtPad(&dlc.textureImages[0], TITLE_TEXTURE_ENTRIES);
    dlc.clips = {ArtClip(C, false, 1, 1), ArtClip(L, true, 1, 1), ArtClip(C, false, 1, 1)};
    out.push_back(dlc);

    UiElementDesc win = TitleElement("WIN_DLC", {false, true, false});
    win.nodes = {{"j_up", 0, -150, 0}, {"j_down", 0, -250, 0}, {"j_main", 0, -200, 0}, {"font_00", -400, -200, 0}};
    win.modelQuads = {{ArtQuad(0, -200, 880, 80, 0)}};
    win.textureImages = {{ArtPanel(256, 32, UiRgba(28, 44, 96), Pale())}};
    ArtPad(&win.textureImages[0], TITLE_TEXTURE_ENTRIES);
    win.clips = {ArtClip(C, false, 1, 1), ArtClip(L, true, 1, 1), ArtClip(C, false, 1, 1)};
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
    // Over the sub-menu's plates (200 x 30 layout units).
    static constexpr const char* kSubRows[] = {"Story_New", "Story_Conti"};
    for (s32 r = 0; r < 2; ++r) {
        out.push_back({kSubRows[r], RectXOfLayout(kTitleSubAnchorX + kTitleSubRowX),
                       RectYOfLayout(kTitleSubAnchorY + kTitleSubRowY[r]), 400, 60, 1, 1});
    }
    // Over the question's two choices ("SUBMENU2" on the window's "j_select").
    for (s32 c = 0; c < 2; ++c) {
        out.push_back({c == 0 ? "New_CPU" : "New_Candi", RectXOfLayout(kTitleConfirmChoiceX[c]),
                       RectYOfLayout(kTitleConfirmSelectY), kTitleConfirmChoiceW * (1920.0f / 960.0f),
                       kTitleConfirmChoiceH * (1080.0f / 544.0f), 1, 1});
    }
    return out;
}

std::vector<MouseRectDesc> DlcPanelRects()
{
    std::vector<MouseRectDesc> out;
    // Over each row's ON and OFF buttons.
    static constexpr std::pair<const char*, f32> kButtons[] = {{"btn_on%02d", kTitleDlcOnX},
                                                               {"btn_off%02d", kTitleDlcOffX}};
    for (const auto& [pszFormat, fX] : kButtons) {
        for (s32 i = 0; i < DEMO_DLC_CONTENT_COUNT; ++i) {
            out.push_back({NumberedName(pszFormat, i + 1), RectXOfLayout(fX), RectYOfLayout(TitleDlcRowY(i)),
                           kTitleDlcButtonW * (1920.0f / 960.0f), kTitleDlcButtonH * (1080.0f / 544.0f), 1, 1});
        }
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
