// Shared set-up of the UI tests: the model tests' device, shaders and fixed
// arenas, the pool list, the pack builders (models, textures, motions,
// material animations), the common UI camera, and UI packages written with
// tools/ui_package_writer.h loaded into packs of a set the test owns.
#pragma once

#include <memory>
#include <vector>

#include "system/cat/cat_fixture.h"
#include "system/input/input_fixture.h"
#include "graphics/cat_texture_builder.h"
#include "graphics/kmd/matanim_cat_builder.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"
#include "system/cat_resident.h"
#include "system/cgamemem.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "tools/ui_package_writer.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"
#include "ui/mouse_rect.h"

class UiTest : public ModelInstTest {
protected:
    void SetUp() override
    {
        ModelInstTest::SetUp();
        GetGameMem()->Init();
        ClearResidentRegistry();
        RegisterModelCatBuilder();
        RegisterMotionCatBuilders();
        RegisterMatAnimCatBuilder();
        InstallCatTextureBuilder();
        m_pPool = GetGameMem()->GetPool("UI_TEST_MEM");
        ASSERT_TRUE(m_Set.MakeBuff(4));
        GetCommonUi().Init();
        *GetCurrentPadInput() = PadInput();
    }
    void TearDown() override
    {
        *GetCurrentPadInput() = PadInput();
        GetCommonUi().Release();
        m_Set.Release();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
        GetGameMem()->Release();
        ModelInstTest::TearDown();
    }

    // The package loaded and its objects made; null when the archive is refused.
    CatAssetInfo* LoadPackage(const std::vector<u8>& archive, const char* pszPack = "UI_TEST")
    {
        CatAssetInfo* pPack = m_Set.GetAssetInfo(pszPack);
        if (pPack == nullptr || LoadImage(pPack, m_pPool, archive) != 0 || !CatCreateObjects(pPack)) {
            return nullptr;
        }
        return pPack;
    }
    CatAssetInfo* LoadElements(const std::vector<UiElementDesc>& elements) { return LoadPackage(WriteUiPackage(elements)); }

    // The standard element: in (10 frames), loop (looping material animation), out (10 frames).
    static UiElementDesc Standard(const char* pszName, s32 iModels = 1)
    {
        UiElementDesc e(pszName);
        e.iModelCount = iModels;
        e.nodes = {{"j_main", 10, 20, 0}, {"font_00", -30, 5, 0}};
        UiClipDesc loop(20, 4.0f);
        loop.bMatAnimLoop = true;
        e.clips = {UiClipDesc(10, 4.0f, 2.0f), loop, UiClipDesc(10, 4.0f, -2.0f)};
        return e;
    }

    static size_t ArenaBlocks(s32 iArena) { return GetArena(iArena)->GetEntryCount(); }
    static size_t DrawCount() { return Draws().size(); }

    CCatAsset m_Set;
    GameMemPool* m_pPool = nullptr;
};

// A headless input system with keyboard and mouse, as start-up sets them up,
// for UI tests that click, hover and turn the wheel.
struct UiInput {
    void Start()
    {
        plat::SetInput(&input);
        SetInputHost(&host);
        InitKeyboard();
        InitMouse();
        SetMouseButtonsDisabled(false);
        GetMouseRectTable().Reset();
    }
    void Stop()
    {
        GetMouseRectTable().Reset();
        ReleaseKeyboard();
        TermMouse();
        plat::SetInput(nullptr);
        SetInputHost(nullptr);
    }
    // The input step of a frame and the rectangle table's sample.
    void Sample()
    {
        input.Pump();
        SampleInput();
        GetMouseRectTable().Sample();
    }
    void BindRects(std::vector<u8> file)
    {
        rects = std::move(file);
        GetMouseRectTable().BindImage(rects.data(), rects.size());
    }
    plat::HeadlessInput input;
    TestInputHost host;
    std::vector<u8> rects;
};
