// The demo boot data set (see boot_data_writer.h).
#include "tools/boot_data_writer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <filesystem>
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
#include "tools/shader_asm_writer.h"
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
    w.File(CAT_SECTION_DATA, "HELP",
           WriteTextTable({TextEntry("DLC_CHECK", "Checking additional content..."),
                           TextEntry("CLOSE_TEXT", "Quit the game?")}));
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

// The start-up shader pack's programs: the 2-D drawers (sprites, text,
// rectangles, the composition of the off-screen picture) draw for real in
// the window. Vertex shaders come in pairs, the second taking a vertex
// colour; plain 2-D positions are already in clip space, rotated ones go
// through the matrix in c8..c11 (a row vector times the rows).
const char* const kVs2D =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "def c250, 1, 1, 1, 1\n"
    "mov o0, v0\nmov o1, v1\nmov o2, c250\n";
const char* const kVs2DColour =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\ndcl_color v2\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "mov o0, v0\nmov o1, v1\nmov o2, v2\n";
const char* const kVs2DTurned =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "def c250, 1, 1, 1, 1\n"
    "mul r0, v0.x, c8\nmad r0, v0.y, c9, r0\nmad r0, v0.z, c10, r0\nmad o0, v0.w, c11, r0\n"
    "mov o1, v1\nmov o2, c250\n";
const char* const kVs2DTurnedColour =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\ndcl_color v2\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "mul r0, v0.x, c8\nmad r0, v0.y, c9, r0\nmad r0, v0.z, c10, r0\nmad o0, v0.w, c11, r0\n"
    "mov o1, v1\nmov o2, v2\n";
const char* const kPsTextured =
    "ps_3_0\n"
    "dcl_texcoord v0.xy\ndcl_color v1\ndcl_2d s0\n"
    "texld r0, v0, s0\nmul oC0, r0, v1\n";
const char* const kPsColour =
    "ps_3_0\n"
    "dcl_color v1\n"
    "mov oC0, v1\n";

constexpr s16 VS_2D = 0;
constexpr s16 VS_2D_TURNED = 2;
constexpr s16 PS_TEXTURED = 0;
constexpr s16 PS_COLOUR = 1;

// Technique numbers of the 2-D drawers: the rotated forms, and those that
// draw without a texture (colour rectangles, coloured primitives).
constexpr s32 kTurnedTechniques[] = {15, 17, 19, 21, 60, 62, 64, 66, 68, 76, 77};
constexpr s32 kColourTechniques[] = {4, 22, 72, 76, 83};

bool Listed(const s32* pList, size_t uCount, s32 i)
{
    return std::find(pList, pList + uCount, i) != pList + uCount;
}

std::vector<u8> Assembled(const char* pszSource)
{
    std::string sError;
    std::vector<u8> tokens = AssembleShader(pszSource, &sError);
    if (tokens.empty()) {
        std::fprintf(stderr, "demo shader does not assemble: %s\n", sError.c_str());
    }
    return tokens;
}

std::vector<u8> ShaderPack()
{
    ShaderContainerDesc d;
    d.vertexShaders = {Assembled(kVs2D), Assembled(kVs2DColour), Assembled(kVs2DTurned), Assembled(kVs2DTurnedColour)};
    d.pixelShaders = {Assembled(kPsTextured), Assembled(kPsColour)};
    for (s32 i = 0; i < GAME_TECHNIQUE_COUNT; ++i) {
        const s16 iVs = Listed(kTurnedTechniques, std::size(kTurnedTechniques), i) ? VS_2D_TURNED : VS_2D;
        const s16 iPs = Listed(kColourTechniques, std::size(kColourTechniques), i) ? PS_COLOUR : PS_TEXTURED;
        d.techniques.push_back(MakeTechniqueDef(iVs, iVs, iPs));
    }
    d.pixelShaderFlags = {0, 0};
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
