// The story UI package of the demo data through the load queue: the set's
// pack and the effect layer's, every element the set builds, and the pool
// given back on release.
#include "loader/loader_fixture.h"

#include <memory>

#include "adv/adv_ui_set.h"
#include "tools/adv_picture_writer.h"

namespace {

// Loads the story UI from demo files written under m_sRoot and checks the finished pack by entry
// name in its model, motion and texture sections. The file-name list is parsed before Load is
// called, and frames run until the load has finished before the pack is looked at. The fixture
// owns the set and gives it back through its ReleaseSets override.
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
        // Exactly 1 is asked for, so a name missing from the pack and one found twice both fail;
        // the streamed name tells which turn of the loop it was.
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
