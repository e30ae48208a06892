// The registry filled from a data folder, the boot resource groups and the
// text tables loaded through the loader, all from generated data.
#include <cstring>
#include <filesystem>
#include <map>

#include "system/cat/cat_fixture.h"
#include "data/boot_groups.h"
#include "data/equip_param.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/subtitle_table.h"
#include "data/text_links.h"
#include "loader_fixture.h"
#include "system/name_hash.h"
#include "tools/equip_param_writer.h"
#include "tools/game_status_writer.h"
#include "tools/text_table_writer.h"

using namespace loadertest;

namespace {

// A null pointer becomes "(null)", so a missing buffer cannot pass for an empty one. The length
// comes from iSize, as file data need not end in a zero byte.
std::string Text(const void* p, s32 iSize)
{
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(iSize)) : "(null)";
}

std::vector<u8> Raw(const std::string& text)
{
    return CCatWriter::Bytes(text);
}

// Copies the bytes it is given, so they can be compared later whatever happens to the pack. The
// counter lets a test show that a call did not take place.
class CRecordingBootLinks : public CBootGroupLinks {
public:
    void BuildCommonAttackTable(void* pData, s32 iSize) override
    {
        attack = Text(pData, iSize);
        ++iAttackCalls;
    }
    std::string attack;
    int iAttackCalls = 0;
};

// Only VO_ALPHA has a cue, with id 5. Other names answer -1, so their captions cannot be found
// under that id.
class CCueSubtitleLinks : public CCatSubtitleLinks {
public:
    s32 GetCueId(const char* pszName) override { return std::strcmp(pszName, "VO_ALPHA") == 0 ? 5 : -1; }
};

// Installs one fake builder per object kind and the recording links on top of the loader fixture.
// The loader is given raw pointers to these members, so they have to be withdrawn before the
// fixture goes away.
class BootDataTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), &m_aBuilder[k]);
        }
        SetBootGroupLinks(&m_Links);
    }
    // Releases the groups and texts while the builders and links are still installed, and only
    // then withdraws those pointers.
    void ReleaseSets() override
    {
        ActGroupRelease();
        BootGroupRelease();
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        SetSubtitleLinks(nullptr);
        SetBootGroupLinks(nullptr);
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
    }

    // Each builder carries its kind number, which lets a test see which one made an object. The
    // list has to grow together with CAT_OBJECT_KINDS.
    FakeBuilder m_aBuilder[CAT_OBJECT_KINDS] = {FakeBuilder(0), FakeBuilder(1), FakeBuilder(2), FakeBuilder(3)};
    CRecordingBootLinks m_Links;
};

}  // namespace

TEST_F(BootDataTest, FnameLoadTaskParsesEveryFileOfTheFnamesFolder)
{
    CFnameListWriter a;
    a.Group("TEXT").Entry({"GAME"}, "text/game.cat");
    a.Group("BOOTSTRAP").Entry({"MAIN"}, "boot/main.cat");
    WriteFile("Fnames/a.fnm", a.Build());
    CFnameListWriter z;
    // The same group name as in a.fnm: entries from several files must join one group, in file
    // order.
    z.Group("TEXT").Entry({"JIMAKU"}, "text/jimaku.bin");
    WriteFile("Fnames/z.list", z.Build());  // any extension is read
    // Larger than the read buffer: not read, contributes nothing.
    CFnameListWriter big;
    big.Group("BIG").Entry({}, "x");
    std::vector<u8> huge = big.Build();
    // The list is well formed before the padding, so its size is what keeps the BIG group out of
    // the registry.
    huge.resize(FNAME_READ_BUFFER_SIZE + 1);
    WriteFile("Fnames/huge.fnm", huge);
    // A copy of a.fnm, so reading it by mistake would raise the BOOTSTRAP count from 1 to 2.
    WriteFile("Fnames/sub/inner.fnm", a.Build());  // folders are not read

    // In either slot, the same lists in the same order; in the slot under
    // the lock (after its loader children's updates, as the boot scene runs
    // it) each file is parsed in the frame its read ended.
    int aiFrames[2] = {0, 0};
    // The flag also serves as the index into aiFrames: 0 without the lock, 1 under it.
    for (bool bUnderLock : {false, true}) {
        SCOPED_TRACE(bUnderLock);
        // Both rounds need an empty registry, or the entries of the first would be counted again
        // in the second.
        TermFnameRegistry();
        ASSERT_TRUE(InitFnameRegistry());
        CTask* pBoot = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
        // The two callback positions of CreateTask are the two slots being compared; the task
        // function itself is the same.
        CTask* pTask = bUnderLock ? CreateTask(pBoot, FnameLoadTask, nullptr, 0, 0, 0, 0)
                                  : CreateTask(pBoot, nullptr, FnameLoadTask, 0, 0, 0, 0);
        ASSERT_NE(pTask, nullptr);
        // The boot task does nothing by itself. The list task reports through its parent's result
        // and must have ended by then.
        aiFrames[bUnderLock] = FramesUntil([&] { return pBoot->GetResult() == 1; });
        EXPECT_FALSE(pTask->IsInUse());

        EXPECT_EQ(CountFnameEntries("TEXT"), 2);
        // The registry stores the path joined to the data folder, not the relative path written in
        // the list.
        EXPECT_EQ(std::string(GetFnameEntry("TEXT", 0)->szPath), At("text/game.cat"));
        EXPECT_EQ(std::string(GetFnameEntry("TEXT", 1)->szPath), At("text/jimaku.bin"));
        EXPECT_NE(FindFilePath("BOOTSTRAP", "MAIN"), nullptr);
        EXPECT_EQ(FindFnameGroup(CalcNameHash("BIG")), nullptr);
        EXPECT_EQ(CountFnameEntries("BOOTSTRAP"), 1) << "the sub-folder's list was not read";
        EXPECT_TRUE(IsLoadFinished());
        pBoot->Kill();
        // Runs a frame after the kill, before the next round takes down the registry and creates a
        // new boot task.
        Frame();
    }
    // Parsing in the frame a read ends has to save at least one frame over the other slot.
    EXPECT_LT(aiFrames[1], aiFrames[0]);
}

// A list file that gives no entry is named once; a good one is not. A
// folder with no list, or none at all, is named as missing; the check that
// start-up makes agrees with it.
TEST_F(BootDataTest, FileListsThatGiveNothingAreNamed)
{
    const std::string kAdvice = "; copy the game data into the data folder again\n";
    // Gives one complete run with everything it wrote to stderr. The registry and the recorded
    // faults start afresh, because the same message is expected again from a later run. The whole
    // output is compared, so a repeated or additional line fails too.
    auto RunListTask = [this] {
        TermFnameRegistry();
        EXPECT_TRUE(InitFnameRegistry());
        ResetDataFaults();
        CTask* pBoot = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
        CreateTask(pBoot, nullptr, FnameLoadTask, 0, 0, 0, 0);
        testing::internal::CaptureStderr();
        FramesUntil([&] { return pBoot->GetResult() == 1; });
        const std::string sErr = testing::internal::GetCapturedStderr();
        pBoot->Kill();
        Frame();
        return sErr;
    };

    EXPECT_EQ(RunListTask(), "data: " + At("Fnames/") + " is missing or cannot be read" + kAdvice) << "no folder";
    // The run above already recorded this fault, so the record is cleared before the check is
    // expected to print the message itself.
    ResetDataFaults();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckFnameFolder());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "data: " + At("Fnames/") + " is missing or cannot be read" + kAdvice);

    // Creates Fnames as well, so the folder now exists but holds no list file. The message must be
    // the same as for no folder.
    std::filesystem::create_directories(At("Fnames/inner"));
    EXPECT_EQ(RunListTask(), "data: " + At("Fnames/") + " is missing or cannot be read" + kAdvice)
        << "a folder holding only a folder";
    EXPECT_FALSE(CheckFnameFolder());

    CFnameListWriter good;
    good.Group("TEXT").Entry({"GAME"}, "text/game.cat");
    WriteFile("Fnames/a.fnm", good.Build());
    WriteFile("Fnames/b.fnm", std::vector<u8>(40, 0xEE));  // not a list
    // Only b.fnm may appear in the output; a.fnm gives entries and is passed over in silence.
    EXPECT_EQ(RunListTask(), "data: " + At("Fnames/b.fnm") + " is damaged" + kAdvice);
    EXPECT_NE(FindFilePath("TEXT", "GAME"), nullptr) << "the good list is read all the same";
    ResetDataFaults();
    EXPECT_TRUE(CheckFnameFolder());
    // b.fnm is still damaged, yet the check passes without a fault: it answers for the folder
    // having a list, not for what each list contains.
    EXPECT_EQ(GetDataFaultCount(), 0);
}

TEST_F(BootDataTest, BootGroupsLoadThroughTheQueueAndHandOutTheirFiles)
{
    // Nothing listed yet: nothing is queued.
    BootGroupInit();
    BootGroupPrepare();
    // With no list registered the load answers false and leaves the queue idle. The same call
    // succeeds further down once the list is added, without another init or prepare.
    EXPECT_FALSE(BootGroupLoad());
    EXPECT_TRUE(IsLoadFinished());
    // The pool areas have their full size after the prepare step, before any file is loaded.
    EXPECT_EQ(GameMemGetArea(GetGameMem()->GetPool("BOOTSTRAP"), MEM_KIND_DATA)->iSize, BOOT_DATA_AREA);
    EXPECT_EQ(GameMemGetArea(GetGameMem()->GetPool("BOOTSTRAP"), MEM_KIND_MODEL)->iSize, BOOT_MODEL_AREA);

    CCatWriter main;
    const u32 uBuff = CalcNameHash("buff");
    // The wanted row is the second one, so a lookup that only looks at the first row would fail.
    const std::vector<u8> status = WriteGameStatus(2, {{CalcNameHash("other"), 0, {}}, {uBuff, 7, {}}});
    main.File(CAT_SECTION_DATA, "GAMESTATUS", status);
    const u32 n00 = CalcNameHash("n00");
    // The four equipment tables share one file name, so the name alone cannot tell them apart. The
    // weapon table gets two rows to make its count differ from those of the costume and body
    // tables.
    main.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteCostumeTable({{CalcNameHash("c0"), n00, 0, 0}}));
    main.File(CAT_SECTION_DATA, "EQUIP_PARAM",
              WriteWeaponTable({{CalcNameHash("w0"), n00, 0, {}}, {CalcNameHash("w1"), n00, 0, {}}}));
    main.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteBodyTable({{CalcNameHash("h0"), n00, 0}}));
    main.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteAccessoryTable({}));
    CharaParamDesc chara;
    chara.key.uCharaKey = n00;
    chara.key.fValue = 2.5f;
    chara.rows.push_back(LevelRow{});
    main.File(CAT_SECTION_DATA, "CHARA_PARAM", WriteCharaParam({chara}));
    // Added once all files are in and before the pack is built, since the files are looked up by
    // name.
    main.NameTable();
    WriteFile("boot/main.cat", main.Build());
    CCatWriter act;
    act.File(CAT_SECTION_TEXTURE, "SHADOW", Raw("shadow-bundle"));
    // The fake builders keep the bytes without interpreting them, so plain text will do and can be
    // compared afterwards.
    act.File(CAT_SECTION_CAMERA, "START_CAM", Raw("camera"));
    act.File(CAT_SECTION_DATA, "COMMON_ATK", Raw("attacks"));
    act.NameTable();
    WriteFile("boot/act.cat", act.Build());
    CFnameListWriter list;
    list.Group("BOOTSTRAP").Entry({"MAIN"}, "boot/main.cat").Entry({"ACT"}, "boot/act.cat");
    AddList("boot.fnm", list);

    ActGroupInit();
    ActGroupPrepare();
    ASSERT_TRUE(BootGroupLoad());
    ASSERT_TRUE(ActGroupLoad());
    FastLoadOn();
    // Both groups were queued together, so this waits for the two packs. Binding before the load
    // has finished would find no data.
    FramesUntil([] { return IsLoadFinished(); });

    BootGroupBind();
    // The equipment and character tables are loaded from the pack.
    EXPECT_EQ(GetCostumeCount(), 1);
    EXPECT_EQ(GetWeaponParamCount(), 2);
    EXPECT_EQ(GetBodyCount(), 1);
    EXPECT_EQ(GetFirstWeaponOf(CalcNameHash("n00")), CalcNameHash("w0"));
    EXPECT_EQ(FindCharaParamKey(CalcNameHash("n00")).fValue, 2.5f);
    s32 iSize = 0;
    // The whole buffer is compared, which also pins the size: padding counted into it would fail.
    void* pStatus = GetGameStatusData(&iSize);
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(std::vector<u8>(static_cast<u8*>(pStatus), static_cast<u8*>(pStatus) + iSize), status);
    // The game-status rows are in the work area: a buff definition is found
    // by its key, its other bytes as the file has them.
    const GameStatusRow* pRow = FindGameStatusRow(uBuff);
    ASSERT_NE(pRow, nullptr) << "the bind hands the rows to the work area";
    // The 7 given to the "buff" row above, which shows that the right row was found.
    EXPECT_EQ(pRow->aData[0], 7);
    EXPECT_EQ(FindGameStatusRow(CalcNameHash("missing")), nullptr);
    ClearGameWorkArea();

    GameMemPool* pPool = nullptr;
    CatAssetInfo* pDlc = GetDlcDevelopPack(&pPool);
    ASSERT_NE(pDlc, nullptr);
    // A separate record in the same pool as the boot pack, so the two must not be mixed up.
    EXPECT_NE(pDlc, GetBootGroupSet().GetAssetInfo("BOOTSTRAP"));
    EXPECT_EQ(pPool, GetGameMem()->GetPool("BOOTSTRAP"));
    EXPECT_EQ(GetDlcDevelopPack(nullptr), pDlc) << "claimed once, the same record after";

    // Loading alone does not publish the shadow texture; it appears with the bind on the next
    // line.
    EXPECT_EQ(GetShadowTexture(), nullptr);
    CCatTexture* pShadow = ActGroupBind();
    ASSERT_NE(pShadow, nullptr);
    EXPECT_EQ(GetShadowTexture(), pShadow);
    // Shows that the texture section went to the texture builder and not to that of another kind.
    EXPECT_EQ(AsFake(pShadow)->iKind, CAT_OBJECT_TEXTURE);
    EXPECT_EQ(Text(AsFake(pShadow)->pData, AsFake(pShadow)->iSize), "shadow-bundle");
    ASSERT_NE(GetActStartCamera(), nullptr);
    EXPECT_EQ(Text(AsFake(GetActStartCamera())->pData, AsFake(GetActStartCamera())->iSize), "camera");
    EXPECT_EQ(FindActCameraMotion(CalcNameHash("OTHER_CAM")), nullptr);
    // The boot and act sets each have their own BOOTSTRAP record, so it matters which set is
    // asked.
    EXPECT_EQ(GetActPack(), GetActGroupSet().GetAssetInfo("BOOTSTRAP"));
    // A step separate from ActGroupBind: this one passes the attack file to the links.
    ActGroupBindAttack();
    EXPECT_EQ(m_Links.attack, "attacks");

    // The equipment tables were filled from the boot pack, so they are emptied while that pack is
    // still loaded.
    ClearEquipTables();
    ActGroupRelease();
    EXPECT_EQ(GetShadowTexture(), nullptr);
    EXPECT_EQ(GetActStartCamera(), nullptr);
    ActGroupBindAttack();
    // The count stays at 1 from the earlier call, so binding after the release reached no link.
    EXPECT_EQ(m_Links.iAttackCalls, 1) << "no attack file, no call";
}

TEST_F(BootDataTest, TextTablesAndSubtitlesLoadFromTheDataFolder)
{
    CCatWriter text;
    // A repeated key is allowed: the index in the lookup picks the occurrence, so ("HERO", 1) is
    // "Hero two".
    text.File(CAT_SECTION_DATA, "NAME", WriteTextTable({TextEntry("HERO", "Hero"), TextEntry("HERO", "Hero two")}));
    text.File(CAT_SECTION_DATA, "HELP", WriteTextTable({TextEntry("DLC_CHECK", "Checking")}));
    text.File(CAT_SECTION_DATA, "BUKI", WriteTextTable({TextEntry("SWORD", "Sword")}));
    text.NameTable();
    WriteFile("text/game.cat", text.Build());
    CCatWriter subtitles;
    // Sections have no names here and are told apart by their position: this one is section 0, the
    // next section 1. That is why this pack needs no name table.
    subtitles.File(CAT_SECTION_MODEL, "", WriteSubtitleSection({{"VO_BETA", "not this"}}));
    // The row without a name comes first, so set-up has to get past it to reach VO_ALPHA.
    subtitles.File(CAT_SECTION_MODEL, "", WriteSubtitleSection({{"", "no name"}, {"VO_ALPHA", "Alpha speaks"}}));
    WriteFile("text/jimaku.bin", subtitles.Build());
    CFnameListWriter list;
    list.Group("TEXT").Entry({"GAME"}, "text/game.cat").Entry({"JIMAKU"}, "text/jimaku.bin");
    AddList("text.fnm", list);

    RegisterSubtitleLinks();
    CCueSubtitleLinks cues;
    // Has to be in place before SetupSubtitles, since captions are found by the cue id these links
    // give for a name.
    SetSubtitleLinks(&cues);
    InitGameTexts();
    CTask* pBoot = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
    ASSERT_TRUE(RequestGameTextLoad(pBoot));
    ASSERT_TRUE(RequestSubtitleLoad(pBoot));
    // Both requests hang under one boot task, and the check after this makes sure neither is still
    // loading.
    FramesUntil([&] { return pBoot->GetResult() == 1; });
    EXPECT_TRUE(IsLoadFinished());

    BindGameTextTables();
    EXPECT_STREQ(GetNameText("HERO", 1), "Hero two");
    EXPECT_STREQ(GetHelpText("DLC_CHECK", 0), "Checking");
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_STAGE), 0) << "a table missing from the archive stays unbound";
    ASSERT_TRUE(SetupSubtitles());
    EXPECT_EQ(GetSubtitleSectionCount(), 2);
    EXPECT_STREQ(FindCaption(1, 5), "Alpha speaks");
    // Section 0 holds only VO_BETA, whose cue id is -1, so id 5 finds nothing there.
    EXPECT_EQ(FindCaption(0, 5), nullptr);

    // Added entries are copied into the text pool.
    const std::vector<u8> item = WriteTextItem(TextEntry("HERO", "Hero added"));
    AddGameTextEntry(TEXT_KIND_BUKI, item.data(), static_cast<s32>(item.size()));
    // The same bytes go to both tables, so any difference in the outcome comes from the table
    // kind.
    AddGameTextEntry(TEXT_KIND_NAME, item.data(), static_cast<s32>(item.size()));
    EXPECT_STREQ(GetTableText(TEXT_KIND_BUKI, "HERO", 0), "Hero added");
    // SWORD from the file plus the added HERO.
    EXPECT_EQ(GetTextEntryCount(TEXT_KIND_BUKI), 2);
    // The file gave the name table two HERO rows, at 0 and 1, so an accepted entry would have
    // shown up at 2.
    EXPECT_EQ(GetNameText("HERO", 2), nullptr) << "the name table takes no added entries";

    ReleaseGameTexts();
    // After the release a lookup answers null instead of pointing into freed text.
    EXPECT_EQ(GetNameText("HERO", 0), nullptr);
    EXPECT_EQ(GameMemGetRemaining(GetGameMem()->GetPool("GAME_TEXT"), MEM_KIND_DATA), 0) << "pool freed";
}

TEST_F(BootDataTest, TextLoadWithoutRegistryEntriesRequestsNothing)
{
    RegisterSubtitleLinks();
    InitGameTexts();
    CTask* pBoot = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
    EXPECT_FALSE(RequestGameTextLoad(pBoot));
    RequestSubtitleLoad(pBoot);
    // A request with nothing to load must not leave a task under the boot task, and this covers
    // both requests.
    EXPECT_EQ(pBoot->GetFirstChild(), nullptr);
    // Binding with nothing loaded has to be harmless: lookups answer null and the subtitle set-up
    // reports false.
    BindGameTextTables();
    EXPECT_EQ(GetNameText("HERO", 0), nullptr);
    EXPECT_FALSE(SetupSubtitles());
}
