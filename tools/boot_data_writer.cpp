// The demo boot data set (see boot_data_writer.h).
#include "tools/boot_data_writer.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "data/dlc_contents.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "graphics/cgameshaderinctrl.h"
#include "system/cat_format.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/dlc_info_writer.h"
#include "tools/equip_param_writer.h"
#include "tools/flag_table_writer.h"
#include "tools/fname_list_writer.h"
#include "tools/font_pack_writer.h"
#include "tools/game_status_writer.h"
#include "tools/image_writer.h"
#include "tools/logo_table_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/shader_container_writer.h"
#include "tools/text_table_writer.h"
#include "tools/texture_bundle_writer.h"

namespace {


bool WriteFile(const std::string& sFolder, const std::string& sName, const std::vector<u8>& bytes)
{
    const std::filesystem::path path = std::filesystem::path(sFolder) / sName;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

// A grey picture with a lighter frame.
std::vector<u8> Picture(u32 uWidth, u32 uHeight, u8 uShade)
{
    std::vector<u8> pixels(static_cast<size_t>(uWidth) * uHeight * 4);
    for (u32 y = 0; y < uHeight; ++y) {
        for (u32 x = 0; x < uWidth; ++x) {
            const bool bEdge = x == 0 || y == 0 || x + 1 == uWidth || y + 1 == uHeight;
            u8* p = &pixels[(static_cast<size_t>(y) * uWidth + x) * 4];
            p[0] = p[1] = p[2] = bEdge ? 0xFF : uShade;
            p[3] = 0xFF;
        }
    }
    return WritePng(uWidth, uHeight, 4, pixels);
}

std::vector<u8> FontPack()
{
    FontPackDesc d;
    d.pages = {Picture(64, 64, 0x20)};
    d.icons = {Picture(16, 16, 0x80)};
    d.characters = {'A', 'B', 'C'};
    d.widths = FontWidthDesc{0, 64, 64, 32, 32, {20, 20, 20}};
    return WriteFontPack(d);
}

std::vector<u8> BootMainPack()
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "GAMESTATUS", WriteGameStatus(1, {{CalcNameHash("n00"), 1}, {CalcNameHash("g00"), 2}}));
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM",
           WriteCostumeTable({{CalcNameHash("cos_n00"), CalcNameHash("n00"), CalcNameHash("parts_n00"), 1}}));
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM",
           WriteWeaponTable({{CalcNameHash("wep_n00"), CalcNameHash("n00"), CalcNameHash("mdl_wep"), {1, 0, 0, 0, 0}}}));
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM",
           WriteBodyTable({{CalcNameHash("body_n00"), CalcNameHash("n00"), CalcNameHash("mdl_body")}}));
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteAccessoryTable({{CalcNameHash("acc_ring"), {1, 0, 0, 0, 0}, 0}}));
    CharaParamDesc chara;
    chara.key.uCharaKey = CalcNameHash("n00");
    chara.rows = {LevelRow{}};
    w.File(CAT_SECTION_DATA, "CHARA_PARAM", WriteCharaParam({chara}));
    w.NameTable();
    return w.Build();
}

std::vector<u8> TextArchive()
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "NAME", WriteTextTable({TextEntry("n00", "Aster"), TextEntry("g00", "Aster (awakened)")}));
    std::vector<TextTableEntry> help = {TextEntry("DLC_CHECK", "Checking additional content..."),
                                        TextEntry("CLOSE_TEXT", "Quit the game?"),
                                        TextEntry("TITLE_MENU_HELP", "Play the story."),
                                        TextEntry("TITLE_MENU_HELP", "Fight in the VS tournament."),
                                        TextEntry("TITLE_MENU_HELP", "Climb the tower."),
                                        TextEntry("TITLE_MENU_HELP", "Change the settings."),
                                        TextEntry("TITLE_MENU_HELP", "Switch additional content on or off."),
                                        TextEntry("TITLE_MENU_HELP", "Quit the game."),
                                        TextEntry("TITLE_MENU_HELP", "Not available yet."),
                                        TextEntry("TITLE_MENU_CONFIRM", "Start a new game?"),
                                        TextEntry("NO_DATA_MODE", "This mode needs saved game data."),
                                        TextEntry("LOADING_GENERAL", "Tip: guard before the blow lands."),
                                        TextEntry("LOADING_GENERAL", "Tip: swap the leader to rest a partner."),
                                        TextEntry("LOADING_GENERAL", "Tip: dropped items vanish after a while."),
                                        TextEntry("LOADING_GENERAL", "Tip: skills fill the gauge faster."),
                                        TextEntry("LOADING_GENERAL", "Tip: the map shows the exits.")};
    // The configuration screen's texts.
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CONFIG_TOP_RSTEAM", "Change the game's settings."},
             {"RS_CONFIG_EXITCHECK", "Keep the changed settings?"},
             {"RS_CONFIG_KEYCON_ERROR", "Every action needs a key."},
             {"RS_CONFIG_RESET_WIN", "Put this page back to its defaults?"},
             {"CONFIG_NG_LANG_DEFAULT", "The voice language stays as it is during a stage."},
             {"CONFIG_NG_LANG_CHANGE", "The voice language cannot be changed during a stage."},
             {"RS_CONFIG_SOUNDCAM_VOL", "Quiet."},
             {"RS_CONFIG_SOUNDCAM_VOL", "Medium."},
             {"RS_CONFIG_SOUNDCAM_VOL", "Loud."},
             {"RS_CONFIG_SOUNDCAM_LANG", "Voices in Japanese."},
             {"RS_CONFIG_SOUNDCAM_LANG", "Voices in English."},
             {"RS_CONFIG_SOUNDCAM_REVERSE", "Standard camera direction."},
             {"RS_CONFIG_SOUNDCAM_REVERSE", "Inverted camera direction."},
             {"RS_CONFIG_SOUNDCAM_CAMSPEED", "Slow camera."},
             {"RS_CONFIG_SOUNDCAM_CAMSPEED", "Normal camera."},
             {"RS_CONFIG_SOUNDCAM_CAMSPEED", "Fast camera."},
             {"RS_CONFIG_GAME_DMG", "Show markers."},
             {"RS_CONFIG_GAME_HP", "Show enemy information."},
             {"RS_CONFIG_GAME_MAP", "Show the mini-map."},
             {"RS_CONFIG_GAME_SUBTITLE", "Show the message line."},
             {"RS_CONFIG_GAME_MSG_DISP", "Slow messages."},
             {"RS_CONFIG_GAME_MSG_DISP", "Average messages."},
             {"RS_CONFIG_GAME_MSG_DISP", "Fast messages."},
             {"RS_CONFIG_GAME_MSG_DISP", "Whole lines at once."},
             {"RS_CONFIG_GAME_MSG_AUTO", "Wait before the next message."},
             {"RS_CONFIG_VIDEO_RESO", "Window size."},
             {"RS_CONFIG_VIDEO_SCREEN", "In a window."},
             {"RS_CONFIG_VIDEO_SCREEN", "Full screen."},
             {"RS_CONFIG_VIDEO_SCREEN", "Borderless full screen."}}) {
        help.push_back(TextEntry(pszKey, pszText));
    }
    // The loading pictures' captions: occurrence outfit x 10 + character.
    for (s32 i = 0; i < 20; ++i) {
        const std::string caption = "Character " + std::to_string(i % 10) + (i >= 10 ? ", second outfit" : "");
        help.push_back(TextEntry("LOADING_CHARA", caption));
    }
    for (s32 i = 1; i <= 7; ++i) {
        help.push_back(TextEntry("DLC_CONTENTS", "Additional content " + std::to_string(i)));
    }
    w.File(CAT_SECTION_DATA, "HELP", WriteTextTable(help));
    w.File(CAT_SECTION_DATA, "TUTORIAL",
           WriteTextTable({TextEntry("tuto01", "Move with the stick.\\pAttack with the button."),
                           TextEntry("tuto01", "Guard to block."),
                           TextEntry("tuto02", "The gauge fills as you fight."),
                           TextEntry("tuto02", "A full gauge lets you swap."),
                           TextEntry("tuto03", "Pictures only.")}));
    w.File(CAT_SECTION_DATA, "BUKI", WriteTextTable({TextEntry("wep_n00", "Training sword")}));
    w.File(CAT_SECTION_DATA, "ARMSINFO", WriteTextTable({TextEntry("wep_n00", "A blunt blade for practice.")}));
    w.NameTable();
    return w.Build();
}

std::vector<u8> SubtitleFile()
{
    CCatWriter w;
    w.File(CAT_SECTION_MODEL, "", WriteSubtitleSection({{"VO_TITLE", "Welcome."}}));
    return w.Build();
}

std::vector<u8> ScenarioArchive()
{
    const std::vector<u8> flags = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "OpeningMovie"},
                                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Dlc_01"},
                                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "VSMode"},
                                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "TowerMode"},
                                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Op_VSMode"},
                                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Op_TowerMode"},
                                                  {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q1_00"},
                                                  {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q1_00"}});
    EventDesc event;
    event.name = "adv001";
    QuestDesc quest;
    quest.name = "q1_00";
    quest.title = "First steps";
    QuestEvDesc questEv;
    questEv.name = "q1_00";
    questEv.iCategory = 1;
    return WriteScenarioArchive(flags, WriteEventTable({event}), WriteQuestTable({quest}),
                                WriteQuestEvTable({questEv}));
}

std::vector<u8> ShaderPack()
{
    ShaderContainerDesc d;
    d.vertexShaders = {MakeVertexShaderTokens(1), MakeVertexShaderTokens(2)};
    d.pixelShaders = {MakePixelShaderTokens(3)};
    for (s32 i = 0; i < GAME_TECHNIQUE_COUNT; ++i) {
        d.techniques.push_back(MakeTechniqueDef(0, 0, 0));
    }
    d.pixelShaderFlags = {0};
    return WriteShaderContainer(d);
}

std::vector<u8> LogoArchive()
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "STEP",
           WriteLogoSteps({{0, CalcNameHash("STUDIO"), 1, DEMO_LOGO_HOLD_SECONDS},
                           {0, CalcNameHash("ENGINE"), 1, DEMO_LOGO_HOLD_SECONDS}}));
    w.NameTable();
    return w.Build();
}

std::vector<u8> ContentAddText()
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "ADDTEXT", WriteTextItem(TextEntry("wep_dlc01", "Festival blade")));
    w.File(CAT_SECTION_DATA, "ADDTEXT2", WriteTextItem(TextEntry("wep_dlc01", "A blade from the summer festival.")));
    w.NameTable();
    return w.Build();
}

}  // namespace

bool WriteBootDataSet(const std::string& sFolder)
{
    char szKey[DLC_KEY_BYTES] = {};
    MakeDlcKey(1, szKey);
    const std::string sKey = szKey;

    CFnameListWriter list;
    list.Group("BOOTSTRAP")
        .Entry({"FONT"}, "boot/font.cat")
        .Entry({"MAIN"}, "boot/main.cat")
        .Entry({"ACT"}, "boot/act.cat");
    list.Group("TEXT").Entry({"GAME"}, "text/game.cat").Entry({"JIMAKU"}, "text/jimaku.bin");
    list.Group("SCENARIO").Entry({"TABLE"}, "table/scenario.cat");
    list.Group("LOGO")
        .Entry({"TABLE"}, "logo/logo.cat")
        .Entry({"TEXTURE", "STUDIO"}, "logo/studio.tex")
        .Entry({"TEXTURE", "ENGINE"}, "logo/engine.tex");
    CFnameListWriter content;
    content.Group("DLCADDTEXT").Entry({"ADDTEXT"}, sKey + "/addtext.cat");

    bool bOk = WriteFile(sFolder, "Fnames/boot.fnm", list.Build());
    bOk = bOk && WriteFile(sFolder, "shader/initLoad.cat", ShaderPack());
    bOk = bOk && WriteFile(sFolder, "boot/font.cat", FontPack());
    bOk = bOk && WriteFile(sFolder, "boot/main.cat", BootMainPack());
    bOk = bOk && WriteFile(sFolder, "text/game.cat", TextArchive());
    bOk = bOk && WriteFile(sFolder, "text/jimaku.bin", SubtitleFile());
    bOk = bOk && WriteFile(sFolder, "table/scenario.cat", ScenarioArchive());
    bOk = bOk && WriteFile(sFolder, "logo/logo.cat", LogoArchive());
    // The first picture is 512 texels high (stretched over the screen), the
    // second shows its top-left corner one to one.
    bOk = bOk && WriteFile(sFolder, "logo/studio.tex", WriteTextureBundle({Picture(32, 512, 0x40)}));
    bOk = bOk && WriteFile(sFolder, "logo/engine.tex", WriteTextureBundle({Picture(64, 32, 0xA0)}));
    const std::string sContent = "dlc/" + sKey + "/";
    bOk = bOk && WriteFile(sFolder, sContent + sKey + ".fnm", content.Build());
    bOk = bOk && WriteFile(sFolder, sContent + sKey + ".ifo", WriteDlcInfo({{"Dlc_01"}, {"A summer festival set has been added."}}));
    bOk = bOk && WriteFile(sFolder, sContent + "addtext.cat", ContentAddText());
    return bOk;
}
