/*
 * Describes the action stage's display package as a list of elements and hands that list to the
 * package writer. A face image is a separate texture file, with its path built from the character
 * key.
 */
#include "tools/action_ui_writer.h"

#include "tools/ui_texture_writer.h"

std::vector<UiElementDesc> ActionUiElements(s32 nActionTextures)
{
    std::vector<UiElementDesc> out;
    UiElementDesc action("ACTION_UI");
    action.iModelCount = 0;
    action.iTextureSets = nActionTextures;
    action.iTextureEntries = 1;
    out.push_back(action);
    for (const char* pszName : {"PAUSE_UI_MENU", "PAUSE_UI_CONTI", "MAP_UI00", "MAP_UI01"}) {
        UiElementDesc e(pszName);
        e.iModelCount = 0;
        e.iTextureEntries = 1;
        out.push_back(e);
    }
    UiElementDesc cut("COSBRK_UI");
    cut.nodes = {{"j_main", 0, 0, 0}};
    // At half a frame per pass, 30 frames last 60 passes.
    cut.clips = {UiClipDesc(DEMO_COSBRK_UI_FRAMES, f32(DEMO_COSBRK_UI_FRAMES), 4.0f)};
    out.push_back(cut);
    return out;
}

std::vector<u8> WriteActionUiPackage(s32 nActionTextures) { return WriteUiPackage(ActionUiElements(nActionTextures)); }

std::vector<u8> WriteActionFaceFile(u8 uShade) { return WriteUiTextureFile(4, 4, 1, uShade); }

std::string ActionFacePath(const char* pszKey) { return std::string("ui/face_") + pszKey + ".tex"; }
