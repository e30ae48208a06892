// Shared set-up of the story layer widget tests: the UI test bed (device,
// arenas, pools, pack builders) with the layout elements of the background,
// still and mob widgets and the effect package written by the data builder.
#pragma once

#include "ui/ui_fixture.h"

#include "adv/adv_effect_layer.h"
#include "adv/adv_layer_widgets.h"
#include "system/cvsync.h"
#include "tools/adv_picture_writer.h"

class AdvLayerTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetElapsedFrames(1.0f);
    }
    void TearDown() override
    {
        SetElapsedFrames(1.0f);
        UiTest::TearDown();
    }

    // "BG", "BG_STA" and "MOB" with MOB_IN (10 frames), MOB_LOOP, MOB_OUT.
    static std::vector<UiElementDesc> SceneElements()
    {
        UiElementDesc bg("BG");
        bg.materials = {"KLD7_2dbg_bg00"};
        UiElementDesc sta("BG_STA");
        sta.materials = {"KLD7_sta_bg01"};
        UiElementDesc mob("MOB");
        mob.nodes = {{"j_mob", 0, 0, 0}};
        UiClipDesc loop(20, 4.0f);
        loop.bMatAnimLoop = true;
        return {bg,
                sta,
                mob,
                AdvStateElement(mob, "IN", UiClipDesc(10, 4.0f)),
                AdvStateElement(mob, "LOOP", loop),
                AdvStateElement(mob, "OUT", UiClipDesc(10, 4.0f))};
    }

    static f32 TransX(const CCast& c) { return c.GetWorldMatrixRef().row[3].x; }
    static f32 TransY(const CCast& c) { return c.GetWorldMatrixRef().row[3].y; }
};
