// The quest board's bundle (see quest_package_writer.h).
#include "tools/quest_package_writer.h"

#include <string>

#include "tools/world_package_writer.h"

namespace {

bool IsLoopClip(s32 i)
{
    return i == 1 || i == 2 || i == 5 || i == 10 || i == 19;
}

}  // namespace

std::vector<UiElementDesc> QuestUiElements()
{
    UiElementDesc e("QUEST_UI");
    e.iModelCount = 5;
    e.iTextureSets = 8;
    e.iTextureEntries = QUEST_UI_TEXTURE_ENTRIES;
    // The detail window's text points and the start plate's anchor.
    for (s32 i = 0; i <= 10; ++i) {
        e.nodes.push_back({NumberedName("font_%02d", i), -300.0f, 200.0f - 30.0f * f32(i), 0.0f});
    }
    e.nodes.push_back({"j_start", -300, -220, 0});
    // The list's six rows with their cursor and NEW anchors, the arrows and
    // the bar. A row's plate spans x 110..440 (kListPlateX, kListPlateW):
    // the cursor points at it from the left, clear of the plate's star, and
    // the NEW mark sits on the plate's upper edge at its right, above the name.
    for (s32 r = 0; r < 6; ++r) {
        const f32 fY = kListRowTop - kListRowStep * f32(r);
        e.nodes.push_back({NumberedName("j_q_%02d", r), kQuestListX, fY, 0});
        e.nodes.push_back({NumberedName("j_q_cur_%02d", r), 92, fY, 0});
        e.nodes.push_back({NumberedName("j_q_new_%02d", r), 410, fY + 24.0f, 0});
    }
    e.nodes.push_back({"j_cur_up", 300, 220, 0});
    e.nodes.push_back({"j_cur_down", 300, -200, 0});
    e.nodes.push_back({"j_scroll", 420, 0, 0});
    // The party selection's anchors.
    e.nodes.push_back({"j_1P_1st", -320, 160, 0});
    e.nodes.push_back({"j_2P_1st", -320, 200, 0});
    e.nodes.push_back({"j_2P_2nd", 320, 200, 0});
    e.materials = {"KLD7_start_00"};
    for (s32 r = 0; r < 6; ++r) {
        e.materials.push_back(NumberedName("KLD7_q_win_%02d", r));
    }
    for (s32 i = 0; i < QUEST_UI_CLIPS; ++i) {
        const bool bLoop = IsLoopClip(i);
        UiClipDesc c(bLoop ? QUEST_LOOP_FRAMES : QUEST_CLIP_FRAMES);
        c.fMatAnimFrames = 4.0f;
        c.bMatAnimLoop = bLoop;
        e.clips.push_back(c);
    }
    return {e};
}
