// The 2-D sets and the quad, the raw-file and pack loaders, and the menu
// children with the character-select flags.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "system/cmemory.h"
#include "tools/ccatwriter.h"
#include "tools/tutorial_package_writer.h"
#include "tools/ui_texture_writer.h"
#include "ui/menu_child.h"
#include "ui/ui_loaders.h"
#include "ui/ui_set3d.h"
#include "ui/ui_sets.h"
#include "ui_load_fixture.h"

namespace {

// One SetRect call and the nine values the quad must hold after it. Inputs are two corners in
// pixels of the 960 by 544 virtual screen and two in texels; the results are fractions of the
// screen and of the texture.
struct RectCase {
    const char* pszWhat;
    f32 afIn[8];        // x0, y0, x1, y1, tx0, ty0, tx1, ty1
    s32 iTexW, iTexH;
    f32 afOut[9];       // x, y, width, height, left u, right u, top v, bottom v, depth
};

// In the second row x is 240 / 960 = 0.25, the width (720 - 240) / 960 = 0.5, the left u 256 /
// 1024 = 0.25 and the bottom v 256 / 512 = 0.5. The third row gives tx0 = 64 and tx1 = 0, so u
// runs from 1 to 0: the texel corners are kept in the order given, which is how a picture is
// mirrored.
const RectCase kRects[] = {
    {"full screen, full texture", {0, 0, 960, 544, 0, 0, 1024, 512}, 1024, 512, {0, 0, 1, 1, 0, 1, 0, 1, 1}},
    {"quarter at the centre", {240, 136, 720, 408, 256, 128, 512, 256}, 1024, 512,
     {0.25f, 0.25f, 0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 1}},
    {"mirrored texels", {0, 0, 96, 54.4f, 64, 0, 0, 64}, 64, 64, {0, 0, 0.1f, 0.1f, 1, 0, 0, 1, 1}},
};

// A null quad ends this helper alone, as an ASSERT returns from the function it stands in; the
// calling test goes on with its next set or row.
void ExpectRect(const SpriteQuad* p, const RectCase& c)
{
    ASSERT_NE(p, nullptr);
    const f32 afGot[9] = {p->fX, p->fY, p->fWidth, p->fHeight, p->fLeftU, p->fRightU, p->fTopV, p->fBottomV, p->fDepth};
    for (s32 k = 0; k < 9; ++k) {
        EXPECT_NEAR(afGot[k], c.afOut[k], 1e-5f) << c.pszWhat << " value " << k;
    }
    // No test row sets a colour first, so this checks the default: four channels of 1 add up to 4.
    EXPECT_EQ(p->fRed + p->fGreen + p->fBlue + p->fAlpha, 4.0f) << c.pszWhat << ": white";
}

}  // namespace

TEST(UiSets, RectanglesMapPixelsAndTexelsToFractions)
{
    for (const RectCase& c : kRects) {
        CGame2DUi_Cat cat;
        cat.SetTexSize(c.iTexW, c.iTexH);
        const f32* a = c.afIn;
        // Slot 19 is the last one of this set; the next test shows that 20 is refused.
        cat.SetRect(19, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        ExpectRect(cat.GetRect(19), c);

        CGame2DUi_Gxt gxt;
        gxt.SetTexSize(c.iTexW, c.iTexH);
        // Slot 9 is the last one here, so the same rectangle is checked at the upper end of both
        // tables.
        gxt.SetRect(9, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        ExpectRect(gxt.GetRect(9), c);
    }
}

TEST(UiSets, IndexesPastTheTableChangeNothing)
{
    CGame2DUi_Cat cat;
    cat.SetTexSize(64, 64);
    // One past the last slot and one before the first: the two nearest indexes that must not
    // write.
    cat.SetRect(20, 0, 0, 960, 544, 0, 0, 64, 64);
    cat.SetRect(-1, 0, 0, 960, 544, 0, 0, 64, 64);
    // The width tells whether a refused call landed somewhere: a full-screen rectangle would have
    // left 1.0 in the slot it hit.
    for (s32 i = 0; i < UI_CAT_RECTS; ++i) {
        EXPECT_EQ(cat.GetRect(i)->fWidth, 0.0f) << i;
    }
    EXPECT_EQ(cat.GetRect(20), nullptr);
    cat.SetRect(3, 0, 0, 96, 54.4f, 0, 0, 64, 64);
    // Moves the rectangle by its corners: x becomes 480 / 960 = 0.5 and the height (544 - 272) /
    // 544 = 0.5, while the right u stays at 64 / 64 = 1 from the call before.
    cat.SetRectPos(3, 480, 272, 960, 544);
    EXPECT_FLOAT_EQ(cat.GetRect(3)->fX, 0.5f);
    EXPECT_FLOAT_EQ(cat.GetRect(3)->fHeight, 0.5f);
    EXPECT_FLOAT_EQ(cat.GetRect(3)->fRightU, 1.0f) << "SetRectPos keeps the texels";

    CGame2DUi_Gxt gxt;
    gxt.SetRect(10, 0, 0, 960, 544, 0, 0, 1, 1);
    gxt.SetRectColor(10, 0, 0, 0, 0);
    EXPECT_EQ(gxt.GetRect(10), nullptr);
    // Alpha is the last argument here, whereas the quad's SetCornerColor below takes it first.
    gxt.SetRectColor(0, 0.5f, 0.25f, 0.125f, 0.75f);
    EXPECT_EQ(gxt.GetRect(0)->fAlpha, 0.75f);
    EXPECT_EQ(gxt.GetRect(0)->fGreen, 0.25f);
}

TEST(UiSets, QuadCornersFollowCornerZeroAndTwo)
{
    UiQuad quad;
    quad.Reset();
    quad.SetVirtualScreen();
    // Corner 0 is absolute, 96 / 960 = 0.1 and 54.4 / 544 = 0.1; the others are offsets. Corner 1
    // lands at x 0.1 + 0.1 = 0.2, corner 2 at y 0.1 + 0.1 = 0.2, and corner 3 adds 0.1 to corner
    // 2's x and keeps its y. The calls go from 0 to 3 so that the corner an offset is measured
    // from is already in place.
    quad.SetCorner0(96, 54.4f, 0, 0);
    quad.SetCorner1(96, 0, 0, 0);
    quad.SetCorner2(0, 54.4f, 0, 0);
    quad.SetCorner3(96, 0, 0, 0);
    EXPECT_NEAR(quad.GetVertex(0).fX, 0.1f, 1e-6f);
    EXPECT_NEAR(quad.GetVertex(1).fX, 0.2f, 1e-6f);
    EXPECT_NEAR(quad.GetVertex(2).fY, 0.2f, 1e-6f);
    EXPECT_NEAR(quad.GetVertex(3).fX, 0.2f, 1e-6f);
    EXPECT_NEAR(quad.GetVertex(3).fY, 0.2f, 1e-6f) << "corner 3 is measured from corner 2";
    quad.SetCornerColor(0.5f, 0.1f, 0.2f, 0.3f, 2);
    EXPECT_EQ(quad.GetVertex(2).fAlpha, 0.5f);
    EXPECT_EQ(quad.GetVertex(2).fRed, 0.1f);
    EXPECT_EQ(quad.GetVertex(1).fAlpha, 1.0f) << "other corners untouched";
    // A corner index of -1 colours all four corners at once.
    quad.SetCornerColor(0.25f, 0, 0, 0, -1);
    for (s32 c = 0; c < 4; ++c) {
        EXPECT_EQ(quad.GetVertex(c).fAlpha, 0.25f) << c;
    }
}

TEST(UiSets, LongNamesKeepTheirTerminator)
{
    char sz[UI_LOADER_NAME_BYTES];
    // With the buffer full of 'x', a copy that forgot its terminator would show up as extra
    // letters after the 'O'.
    std::memset(sz, 'x', sizeof(sz));
    CopyUiLoaderName(sz, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(std::string(sz), "ABCDEFGHIJKLMNO") << "at most 15 characters and a terminator";
    CUiPackLoader pack;
    pack.SetName("0123456789abcdefghij");
    EXPECT_EQ(std::strlen(pack.GetName()), 15u);
}

// ---- menu children

namespace {

// Writes one letter per call, so that the order of the calls can be compared as a string. Open is
// not overridden and leaves no letter.
class CRecordingChild : public CMenuChildBase {
public:
    void Init() override { log += "I"; }
    void Load() override { log += "L"; }
    void Bind() override { log += "B"; }
    void Update() override
    {
        log += "U";
        // The third update sets the result. The count is not cleared by Open, so a reopened child
        // would count on from 3 and not finish again this way.
        if (++iFrames == 3) {
            m_iResult = 2;
        }
    }
    void Animate(f32) override { log += "A"; }
    void Draw() override { log += "D"; }
    void Release() override { log += "R"; }
    std::string log;
    s32 iFrames = 0;
};

// A top's calling order for one child.
std::string RunTop(CMenuChildBase& child)
{
    child.Init();
    child.Load();
    child.Bind();
    child.Open();
    // The result is looked at before a pass and not within it, so the pass that sets it still
    // animates and draws. The bound of 10 ends the loop for a child that never finishes; RunTop
    // then returns "0" instead of hanging.
    for (s32 f = 0; f < 10 && child.IsFinished() == 0; ++f) {
        child.Update();
        child.Animate(1.0f);
        child.Draw();
    }
    child.Release();
    // Read after Release on purpose: the result has to outlive the child's resources.
    return std::to_string(child.IsFinished());
}

}  // namespace

TEST(MenuChildren, LifeCycleRunsInOrderUntilTheResult)
{
    CRecordingChild child;
    EXPECT_EQ(RunTop(child), "2");
    // Three set-up letters, three whole passes of "UAD" with the result set in the third, then the
    // release.
    EXPECT_EQ(child.log, "ILBUADUADUADR");
    child.Open();
    EXPECT_EQ(child.IsFinished(), 0) << "open restarts a finished child";
}

TEST(MenuChildren, PlaceholdersFinishOnCancel)
{
    // The pad state is global and the children read it in Update, so the test plays a button press
    // by writing the trigger bits directly.
    PadSnapshot& pad = *GetPadState();
    CWorldMenuTypeA a;
    CWorldMenuTypeB b;
    CWorldMenuTypeC c;
    // The casts give the list one element type; three different pointer types could not be deduced
    // into one.
    for (CMenuChildBase* p : {static_cast<CMenuChildBase*>(&a), static_cast<CMenuChildBase*>(&b),
                              static_cast<CMenuChildBase*>(&c)}) {
        p->Open();
        pad.uTrigger = PAD_DECIDE;
        p->Update();
        EXPECT_EQ(p->IsFinished(), 0);
        pad.uTrigger = PAD_CANCEL;
        p->Update();
        EXPECT_EQ(p->IsFinished(), 1);
        // Opening again must clear the result, or the child would count as finished before its
        // first update.
        p->Open();
        EXPECT_EQ(p->IsFinished(), 0);
    }
    // Leaves no pressed button behind for the tests that run after this one in the same process.
    pad = PadSnapshot();
}

// ---- loaders with files

class UiLoaders : public UiLoadTest {};

TEST_F(UiLoaders, TexLoaderLoadsAndRefusesAFileLargerThanItsBuffer)
{
    const std::vector<u8> file = WriteUiTextureFile(4, 4, 2, 0x40);
    WriteData("ui/pic.bin", file);
    CFnameListWriter list;
    list.Group("UI").Entry({"COMMON", "pic"}, "ui/pic.bin");
    AddList(list);

    CUiTexLoader loader;
    EXPECT_FALSE(loader.Load("UI", "COMMON", "absent", nullptr)) << "no registry entry";
    // The size has to be set before Load, which makes the request; the bytes arrive only while
    // PumpLoads runs.
    loader.SetBufferSize(0x1000);
    ASSERT_TRUE(loader.Load("UI", "COMMON", "pic", nullptr));
    EXPECT_FALSE(loader.Load("UI", "COMMON", "pic", nullptr)) << "a buffer is held";
    ASSERT_TRUE(PumpLoads());
    ASSERT_EQ(loader.GetSize(), s32(file.size()));
    EXPECT_EQ(std::memcmp(loader.GetData(), file.data(), file.size()), 0);
    CTexture set;
    set.Init();
    // The file was written with two entries, and the return value is the number of textures made
    // from it.
    EXPECT_EQ(set.LoadInMemory(loader.GetData(), size_t(loader.GetSize()), "pic"), 2) << "two outfits";
    set.Release();
    loader.Release();
    EXPECT_EQ(loader.GetData(), nullptr);
    // Release also puts the buffer size back to the default, so a size set earlier does not carry
    // over to the next load.
    EXPECT_EQ(loader.GetBufferSize(), UI_TEX_LOADER_DEFAULT_SIZE);

    // Sixteen bytes too few. The request is still accepted, and the refusal shows only after the
    // loads have been pumped: no data and a size of 0.
    loader.SetBufferSize(s32(file.size()) - 16);
    ASSERT_TRUE(loader.Load("UI", "COMMON", "pic", nullptr));
    ASSERT_TRUE(PumpLoads());
    EXPECT_EQ(loader.GetData(), nullptr) << "refused, never read past the buffer";
    EXPECT_EQ(loader.GetSize(), 0);
    loader.Release();
}

TEST_F(UiLoaders, PackLoaderLoadsOnceAndAgainAfterRelease)
{
    WriteData("ui/base.cat", WriteTutorialBasePackage());
    CFnameListWriter list;
    list.Group("UI").Entry({"TUTORIAL", "base"}, "ui/base.cat");
    AddList(list);

    CUiPackLoader loader;
    loader.Init();
    EXPECT_EQ(std::string(loader.GetName()), "AssetLoader");
    loader.SetName("TutorialData");
    // Name and pool size come before Load, since the pool is created under the loader's name; once
    // a pack is set, the name is locked.
    loader.SetPoolSize(0x4000);
    ASSERT_TRUE(loader.Load("UI", "TUTORIAL", "base", nullptr));
    loader.SetName("Other");
    EXPECT_EQ(std::string(loader.GetName()), "TutorialData") << "no rename while a pack is set";
    EXPECT_FALSE(loader.Load("UI", "TUTORIAL", "base", nullptr)) << "the second request is ignored";
    ASSERT_TRUE(PumpLoads());
    CatAssetInfo* pPack = loader.GetPack();
    ASSERT_TRUE(CatIsLoaded(pPack));
    EXPECT_NE(CatFindModel(pPack, "TUTO", 0), nullptr) << "objects made";
    EXPECT_GE(GetGameMem()->FindPoolByName("TutorialData"), 0);

    loader.Release();
    EXPECT_FALSE(loader.HasPack());
    GameMemPool* pPool = GetGameMem()->GetPool("TutorialData");
    // An empty first area shows that the pack's memory was given back with its pool and not piece
    // by piece.
    EXPECT_EQ(pPool->aAreas[0].iSize, 0) << "the pool goes as a whole";
    ASSERT_TRUE(loader.Load("UI", "TUTORIAL", "base", nullptr)) << "loads again after release";
    ASSERT_TRUE(PumpLoads());
    EXPECT_TRUE(CatIsLoaded(loader.GetPack()));
    loader.Release();
}

TEST_F(UiLoaders, GxtSetBuildsItsTextureOnlyOnceTheFileHasArrived)
{
    WriteData("ui/map.bin", WriteUiTextureFile(8, 4, 1, 0x80));
    CFnameListWriter list;
    list.Group("UI").Entry({"MAP", "tex"}, "ui/map.bin");
    AddList(list);

    CGame2DUi_Gxt gxt;
    gxt.Init(0x2000);
    ASSERT_TRUE(gxt.Load("UI", "MAP", "tex", nullptr, 0));
    // Calling this too early must do nothing and must not spoil the later call, so a caller may
    // repeat it until the file is there.
    gxt.MakeTexture();
    EXPECT_EQ(gxt.GetTextureSet().GetCount(), 0) << "nothing before the data";
    ASSERT_TRUE(PumpLoads());
    gxt.MakeTexture();
    ASSERT_EQ(gxt.GetTextureSet().GetCount(), 1);
    EXPECT_EQ(gxt.GetTextureSet().GetWidth(0), 8);
    gxt.Release();
    EXPECT_EQ(gxt.GetTextureSet().GetCount(), 0);
    EXPECT_EQ(gxt.GetFileData(), nullptr);
}

// ---- the 3-D set

class UiSet3d : public UiTest {};

TEST_F(UiSet3d, RowsUpdateAloneOrAllButTwoAndProjectWithTheStoredMatrices)
{
    UiElementDesc e = Standard("SET3D", 3);
    CatAssetInfo* pPack = LoadElements({e});
    ASSERT_NE(pPack, nullptr);
    CGame3DUi_Cat set;
    set.Reset();
    set.CreateModelRows(3);
    ASSERT_EQ(set.GetRowCount(), 3);
    CTexture* pTex = CatFindTexture(pPack, "SET3D", 0);
    for (s32 r = 0; r < 3; ++r) {
        set.SetModel(CatFindModel(pPack, "SET3D", r), pTex, r);
        set.SetMotion(r, FindUiMotion(pPack, "SET3D", 1), true, 0.0f, -1.0f, 1.0f);
    }
    // A null model and a row of -1 must both be ignored; the loop below checks that the three rows
    // still have their instances.
    set.SetModel(nullptr, pTex, 0);
    set.SetModel(CatFindModel(pPack, "SET3D", 0), pTex, -1);
    CCast& cast = set.GetCast();
    for (s32 r = 0; r < 3; ++r) {
        ASSERT_NE(cast.GetModelInst(r), nullptr) << r;
    }

    // Row 1 is left out; the second -1 names no row. Over the three updates that follow, row 2
    // goes 2 + 1 + 1 = 4 and row 1 goes 0 + 1 = 1.
    set.UpdateAllExcept(2.0f, 1, -1);
    EXPECT_FLOAT_EQ(cast.GetMotionFrame(0), 2.0f);
    EXPECT_FLOAT_EQ(cast.GetMotionFrame(1), 0.0f) << "row a is left to its owner";
    EXPECT_FLOAT_EQ(cast.GetMotionFrame(2), 2.0f);
    set.UpdateAllExcept(1.0f, -1, -1);
    EXPECT_FLOAT_EQ(cast.GetMotionFrame(1), 1.0f) << "-1 and -1 update every row";
    set.UpdateRow(1.0f, 2);
    EXPECT_FLOAT_EQ(cast.GetMotionFrame(2), 4.0f);
    set.UpdateRow(1.0f, 3);  // no such row

    // Calc comes before the projection, which works with the matrices the set has stored. The
    // origin then falls on the centre of the virtual screen, 960 / 2 and 544 / 2.
    set.Calc();
    Vector4 screen;
    set.ProjectToScreen(Vector4(0.0f, 0.0f, 0.0f, 1.0f), &screen);
    EXPECT_NEAR(screen.x, 480.0f, 0.01f);
    EXPECT_NEAR(screen.y, 272.0f, 0.01f);
    set.ClearRowMotions(0);
    EXPECT_EQ(cast.GetModelInst(0)->GetMotion(0), nullptr);
    set.DrawRow(0);
    set.Release();
    EXPECT_EQ(set.GetRowCount(), 0);
}

TEST_F(UiLoaders, DemoListsKeepTheCommonPackageFirstUnderItsTag)
{
    // "back0N" share the tag "COMMON": "UI"/"COMMON" alone finds whichever
    // entry comes first, so the common package's list must be read first.
    ASSERT_TRUE(WriteDemoUiFiles(m_sRoot));
    ASSERT_TRUE(WriteDemoTutorialFiles(m_sRoot));
    std::vector<std::string> lists;
    for (const auto& entry : std::filesystem::directory_iterator(m_sRoot + "/Fnames")) {
        lists.push_back(entry.path().string());
    }
    // A directory is listed in no fixed order, so without the sort the first "COMMON" entry could
    // differ between machines.
    std::sort(lists.begin(), lists.end());  // the order the boot reads them in
    for (const std::string& path : lists) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ParseFnameList(ByteView(bytes.data(), bytes.size()), nullptr);
    }
    // The last tag is left open, so the first match wins; the two lookups at the end give all
    // their tags and do not depend on the order.
    const FnameEntry* pCommon = FindFilePath("UI", "COMMON");
    ASSERT_NE(pCommon, nullptr);
    EXPECT_NE(std::string(pCommon->szPath).find(DEMO_COMMON_UI_PATH), std::string::npos) << pCommon->szPath;
    EXPECT_NE(FindFilePath("UI", "COMMON", "back09"), nullptr);
    EXPECT_NE(FindFilePath("UI", "TUTORIAL", "base"), nullptr);
}
