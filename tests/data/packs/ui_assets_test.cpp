// The menus' asset bundles: one load until released, items by name and
// occurrence, nothing held when the registry lacks the bundle, and the
// quest bundle's caches.
#include <string>

#include "data/ui_assets.h"
#include "packs_fixture.h"

using namespace packstest;

namespace {

// One patterned bundle.
struct BundleCalls {
    // The tag in the registry group "UI". It is also the archive's file name and the start of
    // every text in the archive.
    const char* pszTag;
    const char* pszPool;
    // Expected size in bytes of the pool's data area once the bundle has been requested; 0x80000
    // is 512 KiB.
    s32 iDataArea;
    // Returns a reference, so each call reaches the same bundle, and its state outlives a single
    // test.
    CUiAssetBundle& (*bundle)();
};

// The loops below run over this table. A new row also needs its tag in the list of the first test
// and changes the factor 5 in that test's object counts.
const BundleCalls kBundles[] = {
    {"GAMENEWS", "GAMENEWS_UI_MEM", 0x100000, GetGameNewsUiAsset},
    {"SOUND", "SOUND_UI_MEM", 0x20000, GetSoundUiAsset},
    {"SETUP", "SETUP_UI_MEM", 0x80000, GetSetupUiAsset},
    {"CHARSEL", "CHARSEL_UI_MEM", 0x80000, GetCharSelUiAsset},
    {"TOWER", "TOWER_UI_MEM", 0x80000, GetTowerUiAsset},
};

// A bundle: two models "M", a texture "T", a motion "MO", two clip labels
// "CL" and one "OTHER", with a name table.
std::vector<u8> BundleArchive(const std::string& tag)
{
    CCatWriter w;
    w.File(CAT_SECTION_MODEL, "M", Raw(tag + " model 0"));
    w.File(CAT_SECTION_MODEL, "M", Raw(tag + " model 1"));
    w.File(CAT_SECTION_TEXTURE, "T", Raw(tag + " texture"));
    w.File(CAT_SECTION_MOTION, "MO", Raw(tag + " motion"));
    w.File(CAT_SECTION_MATANIM, "CL", Raw(tag + " clip 0"));
    // Stands between the two "CL" files to show that an index counts files of the same name: clip
    // 1 is the third file of its section but occurrence 1 of "CL".
    w.File(CAT_SECTION_MATANIM, "OTHER", Raw(tag + " other"));
    w.File(CAT_SECTION_MATANIM, "CL", Raw(tag + " clip 1"));
    return w.NameTable().Build();
}

// The data getters return a bare pointer, so the caller supplies the length to compare. Null gives
// a text that matches no file.
std::string Text(const void* p, size_t uSize)
{
    return p ? std::string(static_cast<const char*>(p), uSize) : "(null)";
}

// The file a fake object was made from.
template <class T>
std::string MadeFrom(T* p)
{
    // Reads through the data pointer and size that the fake object recorded, so use it while the
    // pack is still loaded.
    return p ? Text(AsFake(p)->pData, size_t(AsFake(p)->iSize)) : "(null)";
}

class UiAssetTest : public PacksTest {
protected:
    // The bundles are shared between tests, so all of them are released here, whatever a test did
    // or where it stopped. Many were never requested or are already released, so Release has to
    // accept both. It runs before the pools go.
    void ReleaseSets() override
    {
        ReleaseQuestUiAsset();
        for (const BundleCalls& b : kBundles) {
            b.bundle().Release();
        }
    }

    // Registers only the paths, for example "SOUND" as "ui/SOUND.cat". The archives are written
    // separately, so a test can decide which bundles the registry knows.
    void ListBundles(const std::vector<std::string>& tags)
    {
        CFnameListWriter w;
        w.Group("UI");
        for (const std::string& tag : tags) {
            w.Entry({tag}, "ui/" + tag + ".cat");
        }
        AddList("ui.fnm", w);
    }
};

}  // namespace

TEST_F(UiAssetTest, APatternedBundleLoadsOnceUntilReleased)
{
    ListBundles({"GAMENEWS", "SOUND", "SETUP", "CHARSEL", "TOWER"});
    for (const BundleCalls& b : kBundles) {
        WriteFile(std::string("ui/") + b.pszTag + ".cat", BundleArchive(b.pszTag));
    }
    for (const BundleCalls& b : kBundles) {
        const std::string tag = b.pszTag;
        b.bundle().Request(m_pLoader);
        // Nothing has run since the first request, so this one arrives while the load is still
        // queued.
        b.bundle().Request(m_pLoader);
        EXPECT_EQ(QueuedRequests(), 1) << tag << ": the second request does nothing";
        // The area is already there before any frame has run, so Request itself sets it up.
        EXPECT_EQ(AreaSize(b.pszPool, MEM_KIND_DATA), b.iDataArea) << tag;
        WaitForLoader();
        ASSERT_NE(b.bundle().GetModel(0, "M"), nullptr) << tag;
        // After the load the model can be found by name, but its builder has not made it yet.
        EXPECT_EQ(AsFake(b.bundle().GetModel(0, "M"))->iMakes, 0) << tag << ": made only by Bind";
        b.bundle().Bind();

        EXPECT_EQ(MadeFrom(b.bundle().GetModel(0, "M")), tag + " model 0");
        // The first argument is the occurrence among the files named "M", counted from 0. An index
        // of 2 or -1 gives null.
        EXPECT_EQ(MadeFrom(b.bundle().GetModel(1, "M")), tag + " model 1");
        EXPECT_EQ(b.bundle().GetModel(2, "M"), nullptr) << tag;
        EXPECT_EQ(b.bundle().GetModel(-1, "M"), nullptr) << tag;
        EXPECT_EQ(b.bundle().GetModel(0, "T"), nullptr) << tag << ": names are looked up in their own section";
        EXPECT_EQ(MadeFrom(b.bundle().GetTexture(0, "T")), tag + " texture");
        EXPECT_EQ(MadeFrom(b.bundle().GetMotion(0, "MO")), tag + " motion");
        EXPECT_EQ(b.bundle().GetMotion(1, "MO"), nullptr) << tag;
        // " clip 1" has 7 characters after the tag, so "SOUND" compares 5 + 7 = 12 bytes.
        EXPECT_EQ(Text(b.bundle().GetData(1, "CL"), tag.size() + 7), tag + " clip 1");
        EXPECT_EQ(Text(b.bundle().GetData(0, "OTHER"), tag.size() + 6), tag + " other");
        EXPECT_EQ(b.bundle().GetData(2, "CL"), nullptr) << tag;

        b.bundle().Release();
        EXPECT_TRUE(PoolEmpty(b.pszPool)) << tag;
        EXPECT_EQ(b.bundle().GetModel(0, "M"), nullptr) << tag;
        EXPECT_EQ(b.bundle().GetData(0, "CL"), nullptr) << tag;
        // Release clears the state that made the second request above do nothing.
        b.bundle().Request(m_pLoader);
        EXPECT_EQ(QueuedRequests(), 1) << tag << ": requested again after its release";
        WaitForLoader();
        // Released without a Bind this time. The models of this load are still unloaded, though
        // they were never made.
        b.bundle().Release();
    }
    // Two models a bundle: made at the one bind, given back at both releases.
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iMade, 2 * 5);
    // Two models, two releases and five bundles give 20 unloads against 10 makes.
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iUnloaded, 2 * 2 * 5);
}

TEST_F(UiAssetTest, TheLoadFlagOfTheCharacterSelectAndTowerBundles)
{
    ListBundles({"CHARSEL", "TOWER"});
    WriteFile("ui/CHARSEL.cat", BundleArchive("CHARSEL"));
    WriteFile("ui/TOWER.cat", BundleArchive("TOWER"));
    EXPECT_FALSE(GetCharSelUiAsset().IsRequested());
    GetCharSelUiAsset().Request(m_pLoader);
    EXPECT_TRUE(GetCharSelUiAsset().IsRequested());
    EXPECT_TRUE(GetTowerUiAsset().Request(m_pLoader));
    // For this bundle Request returns the flag, so a repeated call answers true although it queues
    // nothing.
    EXPECT_TRUE(GetTowerUiAsset().Request(m_pLoader));
    // One request for each bundle; the repeated tower request added none.
    EXPECT_EQ(QueuedRequests(), 2);
    WaitForLoader();
    GetCharSelUiAsset().Release();
    EXPECT_FALSE(GetCharSelUiAsset().IsRequested());

    EXPECT_TRUE(GetTowerUiAsset().Request(m_pLoader)) << "still loaded: answers the flag";
    EXPECT_EQ(QueuedRequests(), 0);
    GetTowerUiAsset().Release();
    // The release just before has cleared the flag, so false here means that the call without a
    // parent did not set it.
    EXPECT_FALSE(GetTowerUiAsset().Request(nullptr)) << "no parent task: nothing queued, the flag stays 0";
    EXPECT_EQ(QueuedRequests(), 0);
}

TEST_F(UiAssetTest, AMenuTaskGetsTheLoadAsALoaderChild)
{
    ListBundles({"SOUND"});
    WriteFile("ui/SOUND.cat", BundleArchive("SOUND"));
    // Any parent other than the loader task will do; this one has an update that does nothing.
    CTask* pMenu = CreateTask(m_pRoot, nullptr, loadertest::NoUpdate, 0, 0, 0, 0);
    ASSERT_NE(pMenu, nullptr);
    GetSoundUiAsset().Request(pMenu);
    EXPECT_EQ(QueuedRequests(), 0) << "a child of the menu, not the queue";
    // The load never enters the queue, so the wait watches the menu task's result and not the
    // loader's finished state.
    FramesUntil([&] { return pMenu->GetResult() == 1; });
    GetSoundUiAsset().Bind();
    // The bundle stays loaded at the end of the test; ReleaseSets gives it back.
    EXPECT_EQ(MadeFrom(GetSoundUiAsset().GetTexture(0, "T")), "SOUND texture");
}

TEST_F(UiAssetTest, WithoutARegistryEntryNothingIsQueuedOrHeld)
{
    ListBundles({"TITLE"});  // the group exists, the bundles do not
    // Taken after the list has been parsed, so memory the registry uses for it does not count as
    // left behind.
    const u64 uInUse = CMemory::GetStats().uBytesInUse;
    for (const BundleCalls& b : kBundles) {
        b.bundle().Request(m_pLoader);
        EXPECT_EQ(QueuedRequests(), 0) << b.pszTag;
        EXPECT_TRUE(PoolEmpty(b.pszPool)) << b.pszTag;
        // Bind must accept a bundle that has nothing loaded, and each getter then answers null.
        b.bundle().Bind();
        EXPECT_EQ(b.bundle().GetModel(0, "M"), nullptr) << b.pszTag;
        EXPECT_EQ(b.bundle().GetTexture(0, "T"), nullptr) << b.pszTag;
        EXPECT_EQ(b.bundle().GetMotion(0, "MO"), nullptr) << b.pszTag;
        EXPECT_EQ(b.bundle().GetData(0, "CL"), nullptr) << b.pszTag;
        b.bundle().Release();
    }
    EXPECT_FALSE(GetCharSelUiAsset().IsRequested());
    // The parent is valid here, so the missing registry entry alone keeps the flag at 0.
    EXPECT_FALSE(GetTowerUiAsset().Request(m_pLoader));
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, uInUse) << "no pool area or set buffer left behind";

    // The quest bundle has its own functions and caches but must follow the same rule: no entry,
    // no request and no memory held.
    RequestQuestUiAsset(m_pLoader);
    EXPECT_EQ(QueuedRequests(), 0);
    BindQuestUiAsset();
    EXPECT_EQ(GetQuestUiModel(0), nullptr);
    EXPECT_EQ(GetQuestUiData(0), nullptr);
    ReleaseQuestUiAsset();
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, uInUse);
}

TEST_F(UiAssetTest, TheQuestBundleCachesItsFirstItemsOfEachSection)
{
    // One item more than each cache holds, and items of other names between them.
    CCatWriter w;
    // Each row pairs a section with the number of items its cache holds.
    const struct {
        s32 iSection;
        s32 iCached;
    } sections[] = {{CAT_SECTION_MODEL, QUEST_UI_MODELS},
                    {CAT_SECTION_TEXTURE, QUEST_UI_TEXTURES},
                    {CAT_SECTION_MOTION, QUEST_UI_MOTIONS},
                    {CAT_SECTION_MATANIM, QUEST_UI_DATA}};
    for (const auto& s : sections) {
        // Comes first in its section, so a cache filled by plain position instead of by name would
        // start with "other".
        w.File(u32(s.iSection), "OTHER", Raw("other"));
        // The <= writes one file more than the cache holds: with 28 cached motions, numbers 0 to
        // 28 are written and number 28 must not be reachable.
        for (s32 i = 0; i <= s.iCached; ++i) {
            // The text names the section and the occurrence, as in "s2#27", so an item from the
            // wrong section or slot is recognised.
            w.File(u32(s.iSection), "QUEST_UI", Raw("s" + std::to_string(s.iSection) + "#" + std::to_string(i)));
        }
    }
    ListBundles({"QUEST"});
    WriteFile("ui/QUEST.cat", w.NameTable().Build());

    RequestQuestUiAsset(m_pLoader);
    WaitForLoader();
    EXPECT_EQ(GetQuestUiModel(0), nullptr) << "empty until bound";
    BindQuestUiAsset();
    for (s32 i = 0; i < QUEST_UI_MODELS; ++i) {
        EXPECT_EQ(MadeFrom(GetQuestUiModel(i)), "s0#" + std::to_string(i));
    }
    for (s32 i = 0; i < QUEST_UI_TEXTURES; ++i) {
        EXPECT_EQ(MadeFrom(GetQuestUiTexture(i)), "s1#" + std::to_string(i));
    }
    for (s32 i = 0; i < QUEST_UI_MOTIONS; ++i) {
        EXPECT_EQ(MadeFrom(GetQuestUiMotion(i)), "s2#" + std::to_string(i));
    }
    for (s32 i = 0; i < QUEST_UI_DATA; ++i) {
        // The clip labels come from the material animation section, whose number is 6.
        const std::string expected = "s6#" + std::to_string(i);
        EXPECT_EQ(Text(GetQuestUiData(i), expected.size()), expected);
    }
    // The archive does hold an item with this number, so null shows that the getter stops at the
    // end of the cache.
    EXPECT_EQ(GetQuestUiModel(QUEST_UI_MODELS), nullptr);
    EXPECT_EQ(GetQuestUiTexture(QUEST_UI_TEXTURES), nullptr);
    EXPECT_EQ(GetQuestUiMotion(28), nullptr);
    EXPECT_EQ(GetQuestUiData(20), nullptr);
    EXPECT_EQ(GetQuestUiModel(-1), nullptr);

    CatAssetInfo* pPack = GetQuestUiAssetSet()->GetAssetInfo("QUEST_UI_ASSET");
    // A null name counts every label in the section: the cached ones, the one beyond the cache and
    // "OTHER".
    EXPECT_EQ(CatGetClipLabelCount(pPack, nullptr), QUEST_UI_DATA + 2);
    // By name, only "OTHER" drops out. The count covers the archive and not the cache, so it
    // includes the extra item.
    EXPECT_EQ(CatGetClipLabelCount(pPack, "QUEST_UI"), QUEST_UI_DATA + 1);
    EXPECT_EQ(CatGetClipLabelCount(pPack, "NONE"), 0);
    EXPECT_EQ(CatGetClipLabelCount(nullptr, nullptr), 0);

    // Every request loads again; the caches are emptied until the next bind,
    // and the pool takes the archive again in the same room.
    const s32 iDataRoom = GameMemGetRemaining(GetGameMem()->GetPool("QUEST_UI_MEM"), MEM_KIND_DATA);
    // There is no release in between. Unlike the patterned bundles, a loaded quest bundle is
    // queued again by a new request.
    RequestQuestUiAsset(m_pLoader);
    EXPECT_EQ(QueuedRequests(), 1);
    EXPECT_EQ(GetQuestUiModel(0), nullptr);
    WaitForLoader();
    BindQuestUiAsset();
    EXPECT_EQ(MadeFrom(GetQuestUiMotion(27)), "s2#27");
    // The room was measured with the first archive loaded. An equal value shows that the second
    // load took its place and was not stacked on top of it.
    EXPECT_EQ(GameMemGetRemaining(GetGameMem()->GetPool("QUEST_UI_MEM"), MEM_KIND_DATA), iDataRoom);

    ReleaseQuestUiAsset();
    EXPECT_EQ(GetQuestUiModel(0), nullptr);
    EXPECT_EQ(GetQuestUiData(0), nullptr);
    EXPECT_TRUE(PoolEmpty("QUEST_UI_MEM"));
    // Besides the empty caches and pool, the asset set must no longer list a loaded pack.
    EXPECT_FALSE(GetQuestUiAssetSet()->AnyLoaded());
}

TEST_F(UiAssetTest, AQuestBundleWithFewerItemsLeavesTheRestNull)
{
    CCatWriter w;
    // Only two of the four sections get a file, so both a partly filled cache and a wholly empty
    // one are covered.
    w.File(CAT_SECTION_MODEL, "QUEST_UI", Raw("only model"));
    w.File(CAT_SECTION_MATANIM, "QUEST_UI", Raw("only clip"));
    ListBundles({"QUEST"});
    WriteFile("ui/QUEST.cat", w.NameTable().Build());
    RequestQuestUiAsset(m_pLoader);
    WaitForLoader();
    BindQuestUiAsset();
    EXPECT_EQ(MadeFrom(GetQuestUiModel(0)), "only model");
    // Slots without a matching file must read as null, because callers get no count of the filled
    // ones from these getters.
    EXPECT_EQ(GetQuestUiModel(1), nullptr);
    EXPECT_EQ(GetQuestUiTexture(0), nullptr);
    EXPECT_EQ(GetQuestUiMotion(0), nullptr);
    EXPECT_EQ(Text(GetQuestUiData(0), 9), "only clip");
    EXPECT_EQ(GetQuestUiData(1), nullptr);
}
