#include "tools/adv_picture_writer.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "tools/fname_list_writer.h"
#include "tools/image_writer.h"
#include "tools/story_art.h"
#include "tools/texture_bundle_writer.h"

namespace {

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

std::string Number(const char* pszFormat, s32 n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszFormat, n);
    return sz;
}

}  // namespace

std::vector<u8> WriteAdvPicture(s32 iImages, u32 uSize)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < iImages; ++i) {
        images.push_back(WritePng(uSize, uSize, 4, std::vector<u8>(size_t(uSize) * uSize * 4, u8(40 + 50 * i))));
    }
    return WriteTextureBundle(images);
}

void AddAdvBgEntry(CFnameListWriter* pList, s32 n, const std::string& sPath)
{
    pList->Group("UI").Entry({"ADVBG", Number("%04d", n)}, sPath);
}

void AddAdvMobEntry(CFnameListWriter* pList, s32 n, const std::string& sPath)
{
    pList->Group("UI").Entry({"ADVMOB", Number("%03d", n)}, sPath);
}

void AddAdvEffectEntry(CFnameListWriter* pList, const std::string& sPath)
{
    pList->Group("UI").Entry({"ADVEFF"}, sPath);
}

UiElementDesc AdvStateElement(const UiElementDesc& owner, const std::string& sState, const UiClipDesc& clip)
{
    UiElementDesc e(owner.name + "_" + sState);
    e.iModelCount = 0;
    e.iTextureSets = 0;
    e.nodes = owner.nodes;
    e.clips = {clip};
    return e;
}

std::vector<UiElementDesc> AdvEffectElements(s16 iOnFrames)
{
    std::vector<UiElementDesc> out;
    for (s32 k = 0; k < 11; ++k) {
        UiElementDesc e(Number("K_EFF_%02d", k));
        e.iModelCount = 4;
        e.iTextureSets = 4;
        e.iTextureEntries = 2;
        e.nodes = {{"j_eff", 0, 0, 0}};
        out.push_back(e);
        out.push_back(AdvStateElement(e, "ON", UiClipDesc(iOnFrames, f32(iOnFrames), 4.0f)));
    }
    return out;
}

void AddAdvUiEntry(CFnameListWriter* pList, const std::string& sPath)
{
    pList->Group("UI").Entry({"ADV"}, sPath);
}

namespace {

// A widget element and its state elements "<name>_<state>".
void AddWidget(std::vector<UiElementDesc>* pOut, const UiElementDesc& e, std::initializer_list<const char*> loops,
               std::initializer_list<const char*> once, s16 iInFrames)
{
    pOut->push_back(e);
    for (const char* pszState : once) {
        pOut->push_back(AdvStateElement(e, pszState, UiClipDesc(iInFrames, f32(iInFrames))));
    }
    for (const char* pszState : loops) {
        UiClipDesc loop(20, 20.0f);
        loop.bMatAnimLoop = true;
        pOut->push_back(AdvStateElement(e, pszState, loop));
    }
}

void AddThreeStates(std::vector<UiElementDesc>* pOut, const UiElementDesc& e, s16 iInFrames)
{
    AddWidget(pOut, e, {"LOOP"}, {"IN", "OUT"}, iInFrames);
}

// A picture set of its own: textures only.
UiElementDesc PictureSet(const std::string& sName, s32 iEntries)
{
    UiElementDesc e(sName);
    e.iModelCount = 0;
    e.iTextureEntries = iEntries;
    return e;
}

}  // namespace

std::vector<UiElementDesc> AdvUiElements(s16 iInFrames)
{
    std::vector<UiElementDesc> out;
    UiElementDesc talk("TALK");
    talk.nodes = {{"font_00", -400, -180, 0}, {"j_name_win_00", -380, -140, 0}, {"j_cur_00", 420, -240, 0}};
    AddWidget(&out, talk, {"LOOP", "LOOP2"}, {"IN", "OUT", "IN2", "OUT2"}, iInFrames);

    UiElementDesc name("NAME");
    name.materials = {"KLD7_adv_name"};
    AddThreeStates(&out, name, iInFrames);
    out.push_back(PictureSet("NAME_DATA", 8));

    UiElementDesc cursor("CUR");
    AddThreeStates(&out, cursor, iInFrames);

    UiElementDesc news("NEWS");
    news.nodes = {{"font_00", -400, 200, 0}, {"font_01", -400, -180, 0}, {"j_cur", 420, -240, 0}};
    AddThreeStates(&out, news, iInFrames);

    UiElementDesc mark("AUTO");
    mark.iTextureSets = 3;
    AddThreeStates(&out, mark, iInFrames);

    UiElementDesc place("BG_WIN");
    place.materials = {"KLD7_bg_icon_00"};
    place.nodes = {{"font_00", -420, 220, 0}};
    AddThreeStates(&out, place, iInFrames);
    out.push_back(PictureSet("BG_WIN_DATA", 4));

    UiElementDesc chapter("START");
    chapter.materials = {"KLD7_srui_ch_num", "KLD7_srui_ch"};
    AddThreeStates(&out, chapter, iInFrames);
    out.push_back(PictureSet("START_NUM", 10));
    out.push_back(PictureSet("START_TITLE", 10));

    UiElementDesc live("LIVE");
    live.materials = {"KLD7_live_moji"};
    AddThreeStates(&out, live, iInFrames);
    out.push_back(PictureSet("LIVE_DATA", 4));

    AddThreeStates(&out, UiElementDesc("LIVE_BAR"), iInFrames);
    AddThreeStates(&out, UiElementDesc("NEWS_BAR"), iInFrames);

    UiElementDesc log("LOG");
    log.nodes = {{"j_sl_win_00", 0, 120, 0},      {"j_sl_win_01", 0, 0, 0},
                 {"j_sl_win_02", 0, -120, 0},     {"j_cur_up_joint", 0, 200, 0},
                 {"j_cur_down_joint", 0, -200, 0}, {"j_sc_joint", 440, 0, 0},
                 {"j_sound", 400, 240, 0}};
    AddThreeStates(&out, log, iInFrames);
    UiElementDesc row("LOG_SL");
    row.nodes = {{"font_00", -380, 30, 0}, {"font_01", -380, 0, 0}};
    AddWidget(&out, row, {"LOOP00", "LOOP01"}, {"IN00", "IN01", "OUT00", "OUT01"}, iInFrames);
    for (const char* pszArrow : {"LOG_UP", "LOG_DOWN"}) {
        AddWidget(&out, UiElementDesc(pszArrow), {"LOOP00", "LOOP01"}, {"IN", "ON", "OUT"}, iInFrames);
    }

    UiElementDesc mob("MOB");
    mob.nodes = {{"j_mob", 0, 0, 0}};
    AddThreeStates(&out, mob, iInFrames);
    UiElementDesc bg("BG");
    bg.materials = {"KLD7_2dbg_bg00"};
    out.push_back(bg);
    UiElementDesc still("BG_STA");
    still.materials = {"KLD7_sta_bg01"};
    out.push_back(still);
    return out;
}

std::vector<UiElementDesc> DemoAdvUiElements()
{
    std::vector<UiElementDesc> out = AdvUiElements();
    // The widget's own element and its state elements share model and nodes.
    auto dress = [&out](const std::string& sName, const std::array<f32, 4>& afQuad, const std::vector<std::vector<u8>>& images) {
        for (UiElementDesc& e : out) {
            if (e.name == sName || (e.name.rfind(sName + "_", 0) == 0 && e.iModelCount == 0)) {
                // left, bottom, right, top: one quad mapping the whole picture
                UiQuadDesc q;
                q.fX = 0.5f * (afQuad[0] + afQuad[2]);
                q.fY = 0.5f * (afQuad[1] + afQuad[3]);
                q.fW = afQuad[2] - afQuad[0];
                q.fH = afQuad[3] - afQuad[1];
                e.modelQuads = {{q}};
                if ((e.iModelCount > 0 || e.iTextureSets > 0) && !images.empty()) e.textureImages = {images};
            }
        }
    };
    dress("TALK", {-450, -264, 450, -150}, {StoryTalkWindowPng()});
    // The news report reads in a window like the talk window's, its text and
    // cursor inside it.
    dress("NEWS", {-450, -264, 450, -150}, {StoryTalkWindowPng()});
    dress("NAME", {-80, -20, 80, 20}, {StoryNamePlatePng("")});
    dress("CUR", {-14, -14, 14, 14}, {StoryCursorPng()});
    dress("LOG", {-480, -272, 480, 272}, {StoryBacklogSheetPng()});
    // Both of a row's lines inside it: the name at font_00, the text (drawn
    // below its point) at font_01.
    dress("LOG_SL", {-420, -38, 420, 50}, {StoryBacklogRowPng()});
    dress("LOG_UP", {-20, -20, 20, 20}, {StoryArrowPng(false)});
    dress("LOG_DOWN", {-20, -20, 20, 20}, {StoryArrowPng(true)});
    // The reading mode's mark (auto, skip, read-skip: one picture a set) at
    // the right just above the talk window, clear of the name plate.
    dress("AUTO", {300, -140, 450, -115}, {});
    for (UiElementDesc& e : out) {
        if (e.name == "AUTO") {
            e.textureImages = {{StoryModeMarkPng("AUTO")}, {StoryModeMarkPng("SKIP")}, {StoryModeMarkPng("READ SKIP")}};
        }
    }
    dress("START", {-240, -40, 240, 40}, {StoryChapterPng(1)});
    // The place name reads on a plate of its own over whatever sky or
    // wall the scene shows: the icon at the plate's left, the name after it.
    dress("BG_WIN", {-452, 202, -132, 238}, {StoryPlacePlatePng(0)});
    // The live banner at the top right: the place name (BG_WIN) stays shown
    // at the top left while it is up.
    dress("LIVE", {180, 196, 460, 252}, {StoryNamePlatePng("LIVE")});
    dress("BG", {-480, -272, 480, 272}, {});
    dress("BG_STA", {-480, -272, 480, 272}, {});
    // The crowd stands on the grass below its place, clear of the name plate.
    dress("MOB", {-112, -150, 112, -10}, {});
    for (UiElementDesc& e : out) {
        // The pictures stay in place: no material animation scrolls them.
        for (UiClipDesc& c : e.clips) c.fMatAnimFrames = 0.0f;
        if (e.name == "TALK") {
            // Text under the plate, the plate over the window's top-left corner.
            e.nodes = {{"font_00", -410, -186, 0}, {"j_name_win_00", -350, -150, 0}, {"j_cur_00", 420, -238, 0}};
        } else if (e.name.rfind("TALK_", 0) == 0) {
            e.nodes = out.front().nodes;
        } else if (e.name == "NEWS" || (e.name.rfind("NEWS_", 0) == 0 && e.iModelCount == 0)) {
            // The report's title is drawn centred on its point: the top's middle.
            e.nodes = {{"font_00", 0, 220, 0}, {"font_01", -400, -180, 0}, {"j_cur", 420, -240, 0}};
        } else if (e.name == "START_NUM") {
            // The chapter banner shows entry n for chapter n + 1.
            std::vector<std::vector<u8>> chapters;
            for (s32 i = 0; i < e.iTextureEntries; ++i) chapters.push_back(StoryChapterPng(i + 1));
            e.textureImages = {chapters};
        } else if (e.name == "BG_WIN_DATA") {
            // Entry n is the plate of place icon n.
            std::vector<std::vector<u8>> plates;
            for (s32 i = 0; i < e.iTextureEntries; ++i) plates.push_back(StoryPlacePlatePng(i));
            e.textureImages = {plates};
        } else if (e.name == "BG_WIN" || (e.name.rfind("BG_WIN_", 0) == 0 && e.iModelCount == 0)) {
            e.nodes = {{"font_00", -412, 220, 0}};
        } else if (e.name == "NAME_DATA") {
            // Entry n is speaker n's plate: the demo story's two speakers.
            std::vector<std::vector<u8>> plates = {StoryNamePlatePng("Mia"), StoryNamePlatePng("Lina")};
            for (s32 i = 2; i < e.iTextureEntries; ++i) plates.push_back(StoryNamePlatePng(""));
            e.textureImages = {plates};
        } else if (e.name == "LIVE_DATA") {
            // Entry n is the banner of the story's live event n: the festival.
            std::vector<std::vector<u8>> banners = {StoryNamePlatePng("LIVE")};
            for (s32 i = 1; i < e.iTextureEntries; ++i) banners.push_back(StoryNamePlatePng(""));
            e.textureImages = {banners};
        }
    }
    return out;
}

std::vector<u8> WriteDemoAdvBackground()
{
    return WriteTextureBundle({StoryBackgroundPng(512, 290, false), StoryBackgroundPng(512, 290, true)});
}

std::vector<u8> WriteDemoAdvDuskBackground()
{
    return WriteTextureBundle({StoryBackgroundPng(512, 290, true)});
}

std::vector<u8> WriteDemoAdvArenaBackground()
{
    return WriteTextureBundle({StoryArenaPng(512, 290)});
}

bool WriteDemoAdvLayerFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    CFnameListWriter list;
    AddAdvBgEntry(&list, 1, DEMO_ADV_BG_PATH);
    AddAdvBgEntry(&list, 2, DEMO_ADV_DUSK_BG_PATH);
    AddAdvBgEntry(&list, 3, DEMO_ADV_ARENA_BG_PATH);
    AddAdvMobEntry(&list, 1, DEMO_ADV_MOB_PATH);
    AddAdvEffectEntry(&list, DEMO_ADV_EFFECT_PATH);
    AddAdvUiEntry(&list, DEMO_ADV_UI_PATH);
    return WriteBytes(root / DEMO_ADV_BG_PATH, WriteDemoAdvBackground()) &&
           WriteBytes(root / DEMO_ADV_DUSK_BG_PATH, WriteDemoAdvDuskBackground()) &&
           WriteBytes(root / DEMO_ADV_ARENA_BG_PATH, WriteDemoAdvArenaBackground()) &&
           WriteBytes(root / DEMO_ADV_MOB_PATH, WriteTextureBundle({StoryMobPng(128, 80)})) &&
           WriteBytes(root / DEMO_ADV_EFFECT_PATH, WriteUiPackage(AdvEffectElements())) &&
           WriteBytes(root / DEMO_ADV_UI_PATH, WriteUiPackage(DemoAdvUiElements())) &&
           WriteBytes(root / "Fnames" / "advlayer.fnm", list.Build());
}
