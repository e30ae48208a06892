// The story UI package of the demo data through the load queue: the set's
// pack and the effect layer's, every element the set builds, and the pool
// given back on release.
#include "data/loader/loader_fixture.h"

#include <memory>

#include "adv/adv_ui_set.h"
#include "tools/adv_picture_writer.h"

namespace {

class AdvUiLoad : public loadertest::LoaderTest {
protected:
    void ReleaseSets() override
    {
        if (m_pSet != nullptr) {
            m_pSet->Release();
        }
    }
    std::unique_ptr<CAdvUiSet> m_pSet = std::make_unique<CAdvUiSet>();
};

TEST_F(AdvUiLoad, TheDemoSetCarriesEveryElementOfTheStoryWidgets)
{
    ASSERT_TRUE(WriteDemoAdvLayerFiles(m_sRoot));
    const std::vector<u8> list = ReadBytes("Fnames/advlayer.fnm");
    ParseFnameList(ByteView(list.data(), list.size()), nullptr);

    m_pSet->Reset();
    ASSERT_TRUE(m_pSet->Load());
    FramesUntil(IsLoadFinished);
    const CatAssetInfo* pPack = m_pSet->GetAdvUiPack();
    ASSERT_TRUE(CatIsLoaded(pPack));
    EXPECT_TRUE(CatIsLoaded(m_pSet->GetEffectLayer().GetPack()));
    for (const char* pszElement : {"TALK", "NAME", "CUR", "NEWS", "AUTO", "BG_WIN", "START", "LIVE", "LIVE_BAR",
                                   "NEWS_BAR", "LOG", "LOG_SL", "LOG_UP", "LOG_DOWN", "MOB", "BG", "BG_STA"}) {
        EXPECT_EQ(CatGetFileCount(pPack, CAT_SECTION_MODEL, pszElement), 1) << pszElement;
    }
    for (const char* pszState : {"TALK_LOOP2", "LOG_SL_OUT01", "LOG_DOWN_ON", "CUR_IN", "START_OUT"}) {
        EXPECT_EQ(CatGetFileCount(pPack, CAT_SECTION_MOTION, pszState), 1) << pszState;
    }
    for (const char* pszSet : {"NAME_DATA", "BG_WIN_DATA", "START_NUM", "START_TITLE", "LIVE_DATA"}) {
        EXPECT_EQ(CatGetFileCount(pPack, CAT_SECTION_TEXTURE, pszSet), 1) << pszSet;
    }
    EXPECT_EQ(CatGetFileCount(pPack, CAT_SECTION_TEXTURE, "AUTO"), 3) << "the three mode marks";
}

}  // namespace

namespace {

// The demo story UI as drawn: the text anchor and the cursor inside the talk
// window, the name plate on its top edge, and a picture for every entry a
// widget may bind (a missing entry leaves a speaker's plate blank).
TEST(AdvDemoUi, TheTalkWindowHoldsItsAnchorsAndEveryPictureSetIsFull)
{
    const std::vector<UiElementDesc> elements = DemoAdvUiElements();
    auto find = [&elements](const std::string& sName) -> const UiElementDesc* {
        for (const UiElementDesc& e : elements) {
            if (e.name == sName) return &e;
        }
        return nullptr;
    };
    const UiElementDesc* pTalk = find("TALK");
    ASSERT_NE(pTalk, nullptr);
    ASSERT_FALSE(pTalk->modelQuads.empty());
    ASSERT_FALSE(pTalk->modelQuads[0].empty());
    const UiQuadDesc& rQuad = pTalk->modelQuads[0][0];
    const std::array<f32, 4> q = {rQuad.fX - 0.5f * rQuad.fW, rQuad.fY - 0.5f * rQuad.fH, rQuad.fX + 0.5f * rQuad.fW,
                                  rQuad.fY + 0.5f * rQuad.fH};
    for (const UiNodeDesc& n : pTalk->nodes) {
        EXPECT_GE(n.fX, q[0]) << n.name;
        EXPECT_LE(n.fX, q[2]) << n.name;
        EXPECT_GE(n.fY, q[1]) << n.name;
        EXPECT_LE(n.fY, q[3]) << n.name;
    }
    const UiElementDesc* pState = find("TALK_LOOP");
    ASSERT_NE(pState, nullptr);
    ASSERT_EQ(pState->nodes.size(), pTalk->nodes.size());
    for (size_t i = 0; i < pTalk->nodes.size(); ++i) {
        // A state's motion holds the window's nodes where the window has them.
        EXPECT_EQ(pState->nodes[i].fX, pTalk->nodes[i].fX) << pTalk->nodes[i].name;
        EXPECT_EQ(pState->nodes[i].fY, pTalk->nodes[i].fY) << pTalk->nodes[i].name;
    }
    for (const char* pszSet : {"NAME_DATA", "START_NUM", "TALK", "NAME", "CUR", "LOG", "LOG_SL"}) {
        const UiElementDesc* pSet = find(pszSet);
        ASSERT_NE(pSet, nullptr) << pszSet;
        ASSERT_FALSE(pSet->textureImages.empty()) << pszSet;
        ASSERT_FALSE(pSet->textureImages[0].empty()) << pszSet;
        if (pSet->iModelCount == 0) {
            EXPECT_EQ(s32(pSet->textureImages[0].size()), pSet->iTextureEntries) << pszSet;
        }
    }
    const std::vector<std::vector<u8>>& plates = find("NAME_DATA")->textureImages[0];
    ASSERT_GE(plates.size(), 2u);
    EXPECT_NE(plates[0], plates[1]) << "speaker 0's plate shows a name";
}

}  // namespace
