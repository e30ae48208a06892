#include "tools/ui_package_writer.h"

#include "tools/action_ui_writer.h"
#include "tools/config_package_writer.h"
#include "tools/title_package_writer.h"
#include "tools/vs_package_writer.h"
#include "tools/world_package_writer.h"

#include <cstdio>
#include <filesystem>

#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/charsel_package_writer.h"
#include "tools/quest_package_writer.h"
#include "tools/setup_package_writer.h"
#include "tools/fname_list_writer.h"
#include "tools/image_writer.h"
#include "tools/matanim_writer.h"
#include "tools/mouse_rect_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"
#include "tools/news_package_writer.h"
#include "tools/sound_test_package_writer.h"
#include "tools/texture_bundle_writer.h"
#include "tools/tower_package_writer.h"
#include "tools/tutorial_package_writer.h"

namespace {

KmdVertexDesc Vertex(f32 x, f32 y, s16 u = 0, s16 v = 0)
{
    KmdVertexDesc d;
    d.afPosition[0] = x;
    d.afPosition[1] = y;
    d.aaiUv[0][0] = u;
    d.aaiUv[0][1] = v;
    return d;
}

std::vector<std::string> Materials(const UiElementDesc& e)
{
    return e.materials.empty() ? std::vector<std::string>{e.name + "_mat"} : e.materials;
}

std::vector<u8> LayoutModel(const UiElementDesc& e)
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    const f32 x0 = e.afQuad[0], y0 = e.afQuad[1], x1 = e.afQuad[2], y1 = e.afQuad[3];
    const bool bMapped = !e.images.empty() || e.afQuad != UiElementDesc().afQuad;
    if (!bMapped) {
        d.vertices = {Vertex(x0, y0), Vertex(x1, y0), Vertex(x0, y1), Vertex(x1, y1)};
    } else {
        const s16 one = 1024;   // 10 fraction bits; v 0 is the picture's top row
        d.vertices = {Vertex(x0, y0, 0, one), Vertex(x1, y0, one, one), Vertex(x0, y1, 0, 0), Vertex(x1, y1, one, 0)};
    }
    d.indices = {0, 1, 2, 2, 1, 3};
    d.ranges = {{2, 0}};
    KmdPaletteDesc p;
    p.iCount = 1;
    d.palettes = {p};
    for (const std::string& m : Materials(e)) {
        KmdMaterialDesc mat("TOON", CalcNameHash(m.c_str()));
        mat.iSlotCount = 1;
        mat.aSlot[0].iTexture = 0;
        d.materials.push_back(mat);
    }
    KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    g.afBoxMin[0] = d.afBoxMin[0] = x0;
    g.afBoxMin[1] = d.afBoxMin[1] = y0;
    g.afBoxMax[0] = d.afBoxMax[0] = x1;
    g.afBoxMax[1] = d.afBoxMax[1] = y1;
    d.groups = {g};
    d.nodes.push_back({CalcNameHash("root"), {0, 0, 0}, -1});
    for (const UiNodeDesc& n : e.nodes) {
        d.nodes.push_back({CalcNameHash(n.name.c_str()), {n.fX, n.fY, n.fZ}, 0});
    }
    return WriteKmdImage(d);
}

std::vector<u8> TextureSet(s32 iEntries, u8 uShade)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < iEntries; ++i) {
        const u8 v = u8(uShade + i * 16);
        images.push_back(WritePng(2, 2, 4, std::vector<u8>(16, v)));
    }
    return WriteTextureBundle(images);
}

std::vector<u8> ClipMotion(const UiElementDesc& e, const UiClipDesc& c)
{
    MotionBodyDesc b;
    b.iFrameCount = c.iFrameCount;
    MotionJointDesc root;
    root.uKey = CalcNameHash("root");
    // A key on every frame: root x goes evenly from 0 to fRootMoveX.
    const s32 iLast = c.iFrameCount > 1 ? c.iFrameCount - 1 : 1;
    for (s32 f = 0; f < (c.iFrameCount > 0 ? c.iFrameCount : 1); ++f) {
        root.lists[0].push_back({u16(f), c.fRootMoveX * f32(f) / f32(iLast)});
    }
    b.joints.push_back(root);
    for (const UiNodeDesc& n : e.nodes) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(n.name.c_str());  // no keys: the node keeps its place in the model
        b.joints.push_back(j);
    }
    for (s32 k = 0; k < c.iExtraJoints; ++k) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(("extra_" + std::to_string(k)).c_str());
        b.joints.push_back(j);
    }
    return WriteKmoImage(b);
}

std::vector<u8> ClipMatAnim(const UiClipDesc& c)
{
    MatAnimDesc d;
    d.fFrameCount = c.fMatAnimFrames;
    d.bLoop = c.bMatAnimLoop;
    const s32 iFrames = s32(c.fMatAnimFrames + 0.999f);
    for (s32 f = 0; f < iFrames; ++f) {
        d.frames.push_back({MatAnimEntry{0, 0.1f * f32(f), 0.0f, 1.0f}});
    }
    return WriteMatAnimRecord(d);
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

// The standard clips: in (once), loop (looping material animation), out.
std::vector<UiClipDesc> StandardClips()
{
    UiClipDesc loop(20, 4.0f);
    loop.bMatAnimLoop = true;
    return {UiClipDesc(10, 4.0f, 2.0f), loop, UiClipDesc(10, 4.0f, -2.0f)};
}

}  // namespace

std::vector<u8> WriteUiPackage(const std::vector<UiElementDesc>& elements)
{
    CCatWriter w;
    for (const UiElementDesc& e : elements) {
        for (s32 k = 0; k < e.iModelCount; ++k) {
            w.File(CAT_SECTION_MODEL, e.name, LayoutModel(e));
        }
    }
    for (const UiElementDesc& e : elements) {
        for (s32 k = 0; k < e.iTextureSets; ++k) {
            w.File(CAT_SECTION_TEXTURE, e.name,
                   e.images.empty() ? TextureSet(e.iTextureEntries, u8(32 * k)) : WriteTextureBundle(e.images));
        }
        if (e.bSwap) {
            w.File(CAT_SECTION_TEXTURE, e.name + "_SWAP", TextureSet(e.iSwapEntries, 128));
        }
    }
    for (const UiElementDesc& e : elements) {
        for (const UiClipDesc& c : e.clips) {
            if (c.bWriteMotion) {
                w.File(CAT_SECTION_MOTION, e.name, ClipMotion(e, c));
            }
        }
    }
    for (const UiElementDesc& e : elements) {
        for (const UiClipDesc& c : e.clips) {
            if (c.fMatAnimFrames > 0.0f) {
                w.File(CAT_SECTION_MATANIM, e.name, ClipMatAnim(c));
            }
        }
    }
    w.NameTable();
    return w.Build();
}

std::vector<UiElementDesc> CommonUiElements()
{
    std::vector<UiElementDesc> out;

    UiElementDesc title("TITLE");
    title.nodes = {{"j_main", 0, 240, 0}};
    title.materials = {"KLD7_cui_title_00"};
    title.bSwap = true;
    title.clips = StandardClips();
    out.push_back(title);

    UiElementDesc help("HELP_WIN");
    help.nodes = {{"j_help_win_up", 0, -220, 0},
                  {"j_help_win_down", 0, -250, 0},
                  {"font_00", 400, -220, 0},
                  {"font_01", -400, -250, 0}};
    help.clips = StandardClips();
    out.push_back(help);

    UiElementDesc saveLoad("SAVELOAD");
    saveLoad.nodes = {{"j_scroll", 400, 0, 0}};
    for (s32 r = 0; r < 10; ++r) {
        const std::string name = std::string("j_select_0") + char('0' + r);
        saveLoad.nodes.push_back({name, 0, 180.0f - 40.0f * f32(r), 0});
    }
    // The labels' text nodes follow each other from "font_00".
    for (s32 r = 0; r < 10; ++r) {
        const std::string name = std::string("font_0") + char('0' + r);
        saveLoad.nodes.push_back({name, -300, 180.0f - 40.0f * f32(r), 0});
    }
    saveLoad.clips = StandardClips();
    out.push_back(saveLoad);

    // The notice window: occurrence 0 the window, 1 and 2 its buttons; clips
    // 0..2 the window's states, 3..8 the buttons'.
    UiElementDesc notice("COMMON_WIN_C");
    notice.iModelCount = 3;
    notice.iTextureSets = 3;
    notice.nodes = {{"j_up", 0, 60, 0},     {"j_down", 0, -60, 0},   {"j_main", 0, 0, 0},
                    {"font_01", 0, 20, 0},  {"j_cur_00", -100, -40, 0}, {"j_cur_02", 100, -40, 0}};
    notice.materials = {"KLD7_select_text"};
    notice.clips = StandardClips();
    UiClipDesc selected(20, 4.0f);
    selected.bMatAnimLoop = true;
    UiClipDesc other(20, 4.0f);
    other.bMatAnimLoop = true;
    notice.clips.insert(notice.clips.end(), {UiClipDesc(6, 4.0f), selected, other, UiClipDesc(8, 4.0f),
                                             UiClipDesc(6, 4.0f), UiClipDesc(6, 4.0f)});
    out.push_back(notice);

    UiElementDesc frame("COMMON_WIN_B");
    frame.nodes = {{"j_up", 0, 60, 0}, {"j_down", 0, -60, 0}, {"j_main", 0, 0, 0}, {"font_00", -200, 40, 0}};
    frame.clips = StandardClips();
    out.push_back(frame);

    UiElementDesc scroll("SCROLL");
    scroll.nodes = {{"j_main_up", 0, 0, 0}, {"j_main_down", 0, 0, 0}, {"j_bar_up", 0, 0, 0},
                    {"j_bar_down", 0, 0, 0}, {"j_bar", 0, 0, 0}};
    scroll.clips = StandardClips();
    out.push_back(scroll);

    UiElementDesc sound("SOUND_ICON");
    sound.clips = StandardClips();
    out.push_back(sound);

    // The message box: windows A and B, window C with its two buttons, the
    // two cursors and the two page arrows.
    for (const char* pszWin : {"NOTIFY_WIN_A", "NOTIFY_WIN_B"}) {
        UiElementDesc win(pszWin);
        win.nodes = {{"j_up", 0, 60, 0}, {"j_down", 0, -60, 0}, {"j_main", 0, 0, 0},
                     {"font_00", -300, 0, 0}, {"j_r", 340, 0, 0}, {"j_l", -340, 0, 0}};
        win.clips = StandardClips();
        out.push_back(win);
    }
    UiElementDesc box("NOTIFY_WIN_C");
    box.iModelCount = 3;
    box.iTextureSets = 3;
    box.iTextureEntries = 5;
    box.nodes = {{"j_up", 0, 60, 0},        {"j_down", 0, -60, 0},     {"j_main", 0, 0, 0},
                 {"font_01", 0, 20, 0},     {"j_cur_00", -100, -40, 0}, {"j_cur_01", 0, -40, 0},
                 {"j_cur_02", 100, -40, 0}};
    box.clips = StandardClips();
    UiClipDesc on(20, 4.0f);
    on.bMatAnimLoop = true;
    UiClipDesc off(20, 4.0f);
    off.bMatAnimLoop = true;
    box.clips.insert(box.clips.end(), {UiClipDesc(6, 4.0f), on, off, UiClipDesc(8, 4.0f), UiClipDesc(6, 4.0f)});
    out.push_back(box);
    for (const char* pszCursor : {"CUR_WIDTH", "CUR_LENGTH"}) {
        UiElementDesc cursor(pszCursor);
        cursor.clips = StandardClips();
        for (s32 k = 3; k < 10; ++k) {
            cursor.clips.push_back(UiClipDesc(8));
        }
        out.push_back(cursor);
    }
    UiElementDesc newMark("NEW");
    newMark.clips = StandardClips();
    out.push_back(newMark);
    for (const char* pszArrow : {"CUR_R", "CUR_L"}) {
        UiElementDesc arrow(pszArrow);
        arrow.clips = {UiClipDesc(6), UiClipDesc(12), UiClipDesc(4), UiClipDesc(6)};
        out.push_back(arrow);
    }
    for (const UiElementDesc& e : LoadingAndTutorialListElements()) {
        out.push_back(e);
    }
    return out;
}

bool WriteDemoUiFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    CFnameListWriter list;
    list.Group("UI")
        .Entry({"COMMON"}, DEMO_COMMON_UI_PATH)
        .Entry({"TITLE"}, DEMO_TITLE_UI_PATH)
        .Entry({"WORLD"}, DEMO_WORLD_UI_PATH)
        .Entry({"SOUND"}, DEMO_SOUND_UI_PATH)
        .Entry({"GAMENEWS"}, DEMO_NEWS_UI_PATH);
    list.Entry({"CHARSEL"}, DEMO_CHARSEL_UI_PATH);
    list.Entry({"CONFIG", "RSteam"}, DEMO_CONFIG_UI_PATH);
    list.Entry({"QUEST"}, DEMO_QUEST_UI_PATH);
    list.Entry({"TOWER"}, DEMO_TOWER_UI_PATH);
    list.Entry({"SETUP"}, DEMO_SETUP_UI_PATH);
    list.Entry({"SETUP_UI", "bg00"}, DEMO_SETUP_BG_PATH);
    list.Entry({"ACTION"}, DEMO_ACTION_UI_PATH);
    list.Entry({"VSMODE"}, DEMO_VS_UI_PATH);
    for (s32 i = 0; i < 20; ++i) {
        char szKey[8];
        std::snprintf(szKey, sizeof szKey, "%c%02d", i < 10 ? 'n' : 'g', i % 10);
        list.Entry({"ACTION_UI", szKey}, ActionFacePath(szKey));
        if (!WriteBytes(root / ActionFacePath(szKey), WriteActionFaceFile(u8(8 * i)))) {
            return false;
        }
    }
    list.Group("MENU").Entry({"RECT"}, DEMO_MOUSE_RECT_PATH);
    return WriteBytes(root / DEMO_ACTION_UI_PATH, WriteActionUiPackage()) && WriteBytes(root / DEMO_COMMON_UI_PATH, WriteUiPackage(CommonUiElements())) &&
           WriteBytes(root / DEMO_TITLE_UI_PATH, WriteUiPackage(TitleUiElements())) &&
           WriteBytes(root / DEMO_WORLD_UI_PATH, WriteUiPackage(WorldUiElements())) &&
           WriteBytes(root / DEMO_VS_UI_PATH, WriteUiPackage(VsUiElements())) &&
           WriteBytes(root / DEMO_CHARSEL_UI_PATH, WriteUiPackage(CharSelUiElements())) &&
           WriteBytes(root / DEMO_NEWS_UI_PATH, WriteUiPackage(NewsUiElements())) &&
           WriteBytes(root / DEMO_QUEST_UI_PATH, WriteUiPackage(QuestUiElements())) &&
           WriteBytes(root / DEMO_TOWER_UI_PATH, WriteUiPackage(TowerUiElements())) &&
           WriteBytes(root / DEMO_SETUP_UI_PATH, WriteUiPackage(SetupUiElements())) &&
           WriteBytes(root / DEMO_SETUP_BG_PATH, WriteSetupBackground()) &&
           WriteBytes(root / DEMO_SOUND_UI_PATH, WriteUiPackage({SoundTestLayoutElement()})) &&
           WriteBytes(root / DEMO_CONFIG_UI_PATH, WriteUiPackage(ConfigUiElements())) &&
           WriteBytes(root / DEMO_MOUSE_RECT_PATH, WriteMouseRectFile(DemoMouseRectGroups())) &&
           WriteBytes(root / "Fnames" / "ui.fnm", list.Build());
}

std::string NumberedName(const char* pszFormat, s32 i)
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), pszFormat, static_cast<int>(i));
    return sz;
}
