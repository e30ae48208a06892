// Parts assembly from the character's packs, the body/hair/head rows, the
// attachment tables and their damaged forms, showing and hiding, and the
// motion replay after showing.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "charadraw_fixture.h"
#include "actor/atk_data.h"
#include "chara/action_tables.h"
#include "tools/demo_fight_ids.h"
#include "data/game_text.h"
#include "graphics/game_shader_constants.h"
#include "tools/text_table_writer.h"

namespace charadraw {
namespace {

// Keys run on from uFirstKey and the even positions carry the load flag, so Entries(3, 100) gives
// keys 100, 101 and 102 with 100 and 102 shown at load. The tests use this pattern to tell from an
// index alone whether an entry should start shown.
std::vector<CharaAttachEntry> Entries(s32 n, u32 uFirstKey)
{
    std::vector<CharaAttachEntry> v;
    for (s32 i = 0; i < n; ++i) {
        v.push_back(MakeCharaAttach(uFirstKey + u32(i), i % 2 == 0 ? CHARA_ATTACH_SHOWN_AT_LOAD : 0u, 90.0f));
    }
    return v;
}

// Build reads whatever m_set holds at that moment, so a test has to load its packs first. It
// leaves the weapon table unbound; tests that look at weapons call BindWeaponTable themselves.
class Parts : public CharaDrawTest {
protected:
    DrawChara* Build()
    {
        DrawChara* p = NewChara();
        p->SetPack(&m_set);
        p->BuildParts();
        return p;
    }
};

// Two CHARA_ACC items with three and two entries compete for four places. They are read in order,
// so the first item fits whole, the second gets one entry in (key 200), and key 201 is dropped
// along with both costume entries.
TEST_F(Parts, FiveCharacterAccessoriesKeepFourAndLeaveNoRoomForCostume)
{
    LoadPack("MODEL", {Model("HAIR"), Model("HEAD"), Model("BODY"),
                       Data("CHARA_ACC", WriteCharaAttachItem(Entries(3, 100))),
                       Data("CHARA_ACC", WriteCharaAttachItem(Entries(2, 200)))});
    LoadPack("COS", {Model("BODY"), Data("COS_ACC", WriteCharaAttachItem(Entries(2, 300)))});
    DrawChara* p = Build();
    EXPECT_EQ(p->GetCharaAccCount(), 4);
    EXPECT_EQ(p->GetCosAccCount(), 0);
    const u32 keys[4] = {100, 101, 102, 200};
    for (s32 i = 0; i < 4; ++i) {
        // Accessory rows begin at row 7, so entry i sits in row 7 + i and the four entries fill
        // rows 7 to 10.
        EXPECT_EQ(p->GetAccessoryRow(i), 7 + i);
        EXPECT_EQ(p->GetAccessoryEntry(i)->uKey, keys[i]);
        EXPECT_EQ(p->GetRowInstanceCount(7 + i), 1);
    }
    // The table stores degrees and the built entry holds radians: the 90 written by Entries comes
    // back as pi / 2.
    EXPECT_NEAR(p->GetAccessoryEntry(0)->afAngle[0], 3.14159265f / 2.0f, 1e-5f);
    // An entry flagged for showing at load gains the live shown flag while the parts are built.
    // Entry 1 was written with 0 and gets neither.
    EXPECT_EQ(p->GetAccessoryEntry(0)->uFlags, CHARA_ATTACH_SHOWN_AT_LOAD | CHARA_ATTACH_SHOWN);
    EXPECT_EQ(p->GetAccessoryEntry(1)->uFlags, 0u);
    // Row 11 lies just past the four accessory rows; an instance there would mean the fifth entry
    // had spilled over.
    EXPECT_EQ(p->GetRowInstanceCount(11), 0);
    EXPECT_EQ(p->GetModelRowCount(), CHARA_ROW_COUNT);
}

// The character's two entries take rows 7 and 8 first, which leaves rows 9 and 10 for the
// costume's three. The packs hold different numbers of BODY models, one and two, so the instance
// count also tells which pack the body came from.
TEST_F(Parts, CostumeAccessoriesFollowTheCharacterOnesWithinFour)
{
    LoadPack("MODEL", {Model("BODY"), Data("CHARA_ACC", WriteCharaAttachItem(Entries(2, 100)))});
    LoadPack("COS", {Model("BODY"), Model("BODY"), Data("COS_ACC", WriteCharaAttachItem(Entries(3, 300)))});
    DrawChara* p = Build();
    EXPECT_EQ(p->GetCharaAccCount(), 2);
    EXPECT_EQ(p->GetCosAccCount(), 2);
    EXPECT_EQ(p->FindAccessoryByKey(101, nullptr), 8);
    EXPECT_EQ(p->FindAccessoryByKey(300, nullptr), 9);
    EXPECT_EQ(p->FindAccessoryByKey(301, nullptr), 10);
    EXPECT_EQ(p->FindAccessoryByKey(302, nullptr), -1) << "the third costume entry is dropped";
    EXPECT_EQ(p->GetRowInstanceCount(CHARA_ROW_BODY), 2) << "the body comes from the costume";
}

// The costume accessory item is placed in the MODEL pack on purpose: with no COS pack loaded it
// must be left alone. Three BODY models in one pack become three instances of the same row, not
// three rows.
TEST_F(Parts, WithoutCostumeTheBodyComesFromTheModelAndNoCostumeAccessoryIsRead)
{
    LoadPack("MODEL", {Model("BODY"), Model("BODY"), Model("BODY"), Model("HEAD"),
                       Data("COS_ACC", WriteCharaAttachItem(Entries(1, 300)))});
    DrawChara* p = Build();
    EXPECT_EQ(p->GetRowInstanceCount(CHARA_ROW_BODY), 3);
    EXPECT_EQ(p->GetCosAccCount(), 0);
    EXPECT_EQ(p->GetAccessoryRow(0), -1);
    EXPECT_EQ(p->GetBodyRow(), 2);
    EXPECT_EQ(p->GetHeadRow(), 1);
    EXPECT_EQ(p->GetHairRow(), 1) << "no hair model: the head row";
}

// The costume pack is loaded but has no body model, so the split body still comes from MODEL. The
// upper half lands in row 3 and the lower in row 4, and GetBodyRow answers with the upper one.
TEST_F(Parts, UpperAndLowerBodiesMakeRowThreeTheBody)
{
    LoadPack("MODEL", {Model("BODYUP"), Model("BODYDOWN"), Model("HAIR")});
    LoadPack("COS", {Model("OTHER")});
    DrawChara* p = Build();
    // Both places start at -1 so that a row FindBodyRows failed to write would show up in the
    // checks.
    s32 rows[2] = {-1, -1};
    EXPECT_EQ(p->FindBodyRows(rows), 2);
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[1], 4);
    EXPECT_EQ(p->GetBodyRow(), 3);
    EXPECT_EQ(p->GetHeadRow(), 3) << "no head model: the body row";
    EXPECT_EQ(p->GetHairRow(), 0);
    // A character whose parts were never built has no body: the single lookup gives -1 and the
    // search reports zero rows.
    DrawChara* pEmpty = NewChara();
    EXPECT_EQ(pEmpty->GetBodyRow(), -1);
    EXPECT_EQ(pEmpty->FindBodyRows(rows), 0);
}

// Weapon entries start at row 5, so the four kept from six take rows 5 to 8. Rows 7 and 8 are also
// the first accessory rows; this MODEL pack holds no accessories, so the instance counts below
// come from the weapons alone.
TEST_F(Parts, AWeaponTableOfSixKeepsFourWithTwoReachableMatrices)
{
    std::vector<CharaAttachEntry> weapons = Entries(6, 500);
    // The zero key goes to the fourth entry, which is still among those kept. The lookup of key 0
    // further down therefore fails although such an entry exists.
    weapons[3].uKey = 0;
    LoadPack("MODEL", {Model("BODY")});
    LoadPack("WEAPON_0", {Data("WEAPON_PARAM", WriteCharaAttachItem(weapons))});
    DrawChara* p = Build();
    EXPECT_EQ(p->GetWeaponCount(), 0) << "unbound until the owner binds it";
    EXPECT_EQ(p->GetWeaponEntryRow(0), -1);
    // BuildParts has already read the table, but the getters see nothing until this call: the
    // count goes from 0 to 4 and the entry rows from -1 to real rows.
    p->BindWeaponTable();
    ASSERT_EQ(p->GetWeaponCount(), 4);
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(p->GetWeaponRow(i), 5 + i);
        EXPECT_EQ(p->GetWeaponEntryRow(i), 5 + i);
    }
    EXPECT_EQ(p->GetRowInstanceCount(5), 1);
    EXPECT_EQ(p->GetRowInstanceCount(8), 1);
    // Four entries have rows, but a matrix can be had for the first two only, so code that walks
    // the weapons has to expect null from the third on.
    EXPECT_NE(p->GetWeaponMatrix(0), nullptr);
    EXPECT_NE(p->GetWeaponMatrix(1), nullptr);
    EXPECT_EQ(p->GetWeaponMatrix(2), nullptr);
    EXPECT_EQ(p->GetWeaponMatrix(3), nullptr);
    // Key 501 belongs to entry 1, hence row 5 + 1 = 6. The out pointer must be that same entry's
    // matrix, not just a non-null one.
    Matrix44* pm = nullptr;
    EXPECT_EQ(p->FindWeaponByKey(501, &pm), 6);
    EXPECT_EQ(pm, p->GetWeaponMatrix(1));
    EXPECT_EQ(p->FindWeaponByKey(0, nullptr), -1) << "key 0 never matches, even an entry with key 0";
    EXPECT_EQ(p->FindWeaponByKey(505, nullptr), -1) << "entries past four are gone";
    // Even entries start shown, odd ones hidden. Index 4 is outside the table and reads as hidden,
    // the opposite of the accessory getter, which reports an index out of range as shown.
    EXPECT_TRUE(p->IsWeaponShown(0));
    EXPECT_FALSE(p->IsWeaponShown(1));
    EXPECT_FALSE(p->IsWeaponShown(4));
    EXPECT_EQ(p->GetWeaponTableWord0(), 0u);
}

// The number kept is the smaller of the stored count and the whole entries the bytes can hold, and
// a negative count keeps none. The same bytes serve as accessory and weapon table, so both readers
// have to agree on each case.
TEST_F(Parts, DamagedAttachmentItemsAreCutToTheirBytes)
{
    struct Case {
        const char* pszWhat;
        std::vector<u8> bytes;
        s32 nKept;
    };
    // Taking ten bytes off the end leaves the third entry incomplete while the stored count still
    // says three; two whole entries remain.
    std::vector<u8> cut = WriteCharaAttachItem(Entries(3, 100));
    cut.resize(cut.size() - 10);
    const std::vector<Case> cases = {
        {"count past the end", WriteCharaAttachItem(Entries(1, 100), 3), 1},
        {"entry cut short", cut, 2},
        {"negative count", WriteCharaAttachItem(Entries(2, 100), -5), 0},
        {"huge count", WriteCharaAttachItem(Entries(2, 100), 0x7FFFFFFF), 2},
        {"shorter than its head", std::vector<u8>(8, 0xFF), 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        // The set is emptied between cases because the pack names repeat; the next case must find
        // its own items under MODEL and WEAPON_0.
        m_set.Release();
        ASSERT_TRUE(m_set.MakeBuff(4));
        LoadPack("MODEL", {Model("BODY"), Data("CHARA_ACC", c.bytes)});
        LoadPack("WEAPON_0", {Data("WEAPON_PARAM", c.bytes)});
        DrawChara* p = Build();
        p->BindWeaponTable();
        EXPECT_EQ(p->GetCharaAccCount(), c.nKept) << c.pszWhat;
        EXPECT_EQ(p->GetWeaponCount(), c.nKept) << c.pszWhat;
        // Index nKept is the first entry that was not filled: with two kept, entries 0 and 1 have
        // rows and entry 2 gives -1.
        EXPECT_EQ(p->GetAccessoryRow(c.nKept), c.nKept < 4 ? -1 : 7 + c.nKept) << c.pszWhat;
    }
}

// LoadWeaponParam is called directly here, without packs, with no data, then too few bytes, then a
// whole item. Each load replaces the table, so the count goes 0, 0, 2.
TEST_F(Parts, WeaponLoadWithoutDataOrTooShortLeavesAnEmptyTable)
{
    DrawChara* p = NewChara();
    // The caller owns this array of instances per row and the loader adds to it, so it has to
    // start at zero. It is carried through the three loads, which shows that the refused ones
    // counted nothing.
    s32 counts[CHARA_ROW_COUNT] = {};
    p->LoadWeaponParam(nullptr, 0, counts);
    p->BindWeaponTable();
    EXPECT_EQ(p->GetWeaponCount(), 0);
    EXPECT_EQ(p->GetWeaponEntry(0), nullptr);
    const std::vector<u8> two = WriteCharaAttachItem(Entries(2, 1));
    // Three bytes cannot hold even the item's head, so nothing is read although the pointer leads
    // to a good table.
    p->LoadWeaponParam(two.data(), 3, counts);
    EXPECT_EQ(p->GetWeaponCount(), 0);
    EXPECT_EQ(counts[5], 0);
    // There is no second BindWeaponTable: the one above, made while the table was empty, still
    // holds, and the newly loaded entries show at once.
    p->LoadWeaponParam(two.data(), s32(two.size()), counts);
    EXPECT_EQ(p->GetWeaponCount(), 2);
    EXPECT_EQ(counts[5] + counts[6] + counts[7], 2);
}

// Rows and entry indexes are mixed on purpose. With two accessories and two weapons, rows 7 and 8
// are accessories 0 and 1, and rows 5 and 6 are weapons 0 and 1.
TEST_F(Parts, RowShownFlagsAndAccessorRanges)
{
    LoadPack("MODEL", {Model("BODY"), Data("CHARA_ACC", WriteCharaAttachItem(Entries(2, 100)))});
    LoadPack("WEAPON_0", {Data("WEAPON_PARAM", WriteCharaAttachItem(Entries(2, 500)))});
    DrawChara* p = Build();
    p->BindWeaponTable();
    EXPECT_TRUE(p->IsRowShownAtLoad(7));
    EXPECT_FALSE(p->IsRowShownAtLoad(8));
    EXPECT_TRUE(p->IsRowShownAtLoad(5));
    EXPECT_FALSE(p->IsRowShownAtLoad(-1));
    EXPECT_FALSE(p->IsRowShownAtLoad(11));
    // Switching by row reaches the entry behind it: row 7 hides accessory 0 and row 6 shows weapon
    // 1. Only the live flag moves, which leaves the load flag able to say how the entry began.
    p->SetRowShown(7, false);
    p->SetRowShown(6, true);
    EXPECT_FALSE(p->IsAccessoryShown(0));
    EXPECT_TRUE(p->IsWeaponShown(1));
    EXPECT_TRUE(p->IsRowShownAtLoad(7)) << "the load flag stays";
    // A negative row has no entry behind it, so the call has to pass without touching a table.
    p->SetRowShown(-1, true);
    EXPECT_TRUE(p->IsAccessoryShown(4)) << "outside 0..3 counts as shown";
    EXPECT_TRUE(p->IsAccessoryShown(-1));
    EXPECT_EQ(p->GetAccessoryEntry(4), nullptr);
    Matrix44* pm = nullptr;
    EXPECT_EQ(p->FindAccessoryByKey(100, &pm), 7);
    EXPECT_NE(pm, nullptr);
    EXPECT_EQ(p->GetAccessoryMatrix(2), nullptr) << "an empty entry has no row";
    // Both getters take an index into the one shared table. The costume getter does not add the
    // two character entries first, so index 1 means row 8 for either.
    EXPECT_EQ(p->GetCharaAccRow(1), 8);
    EXPECT_EQ(p->GetCosAccRow(1), 8);
    // This is the size of the table, not the number filled: two entries are in use here, yet loops
    // over it run to four.
    EXPECT_EQ(p->GetAccessoryCount(), 4);
}

TEST_F(Parts, TheDemoCharacterCarriesEveryItem)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("charadraw_demo_" + std::to_string(::getpid()));
    ASSERT_TRUE(WriteDemoCharaFiles(dir.string()));
    // The packs carry the characters' texture sets too.
    GetGameMem()->AllocTextureArea("CHARA_DRAW_TEST", 0x40000, 16);
    auto read = [&dir](const char* pszPath) {
        std::ifstream f(dir / pszPath, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
    };
    const std::vector<std::pair<const char*, const char*>> packs = {
        {"MODEL", "chara/n00_h0.cat"}, {"COS", "chara/n00_c0.cat"}, {"WEAPON_0", "weapon/wep_n00.cat"}};
    // The bytes are stored in m_images before loading so that they outlive this loop. Each vector
    // sits behind its own pointer, so its address stays fixed while m_images grows.
    for (const auto& pack : packs) {
        m_images.push_back(std::make_unique<std::vector<u8>>(read(pack.second)));
        ASSERT_EQ(LoadImage(m_set.GetAssetInfo(pack.first), m_pPool, *m_images.back(), pack.second), 0);
    }
    std::filesystem::remove_all(dir);
    DrawChara* p = Build();
    p->BindWeaponTable();
    EXPECT_EQ(p->GetCharaAccCount(), 1);
    EXPECT_EQ(p->GetCosAccCount(), 1);
    EXPECT_EQ(p->FindWeaponByKey(CalcNameHash("wep_n00"), nullptr), 5);
    // FindData writes the size here on each call, so a block has to be handed on before the next
    // lookup overwrites it.
    s32 nSize = 0;
    const void* pScale = m_set.FindData("MODEL", "CHARA_SCALE", 0, &nSize);
    p->SetCharaScale(pScale, nSize);
    EXPECT_EQ(p->GetScaleState().nCount, 2);
    const void* pDemo = m_set.FindData("MODEL", "DEMO_PARAM", 0, &nSize);
    p->SetDemoParam(pDemo, nSize);
    EXPECT_EQ(p->Demo().anMotion[0], 12);
    FacialController facial;
    const void* pFacial = m_set.FindData("MODEL", "FACIAL", 0, &nSize);
    facial.Load(pFacial, nSize, nullptr);
    EXPECT_EQ(facial.nExpressions, 2);
}

// A party member that falls lies on no longer than its dying motion: it
// has no motion for the lying death number, which loops (and would keep it
// on the field, dead, for good); an enemy lies on until it leaves.
TEST_F(Parts, AFallenPartyMemberHasNoLyingMotionAndAnEnemyHas)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("charadraw_motion_" + std::to_string(::getpid()));
    ASSERT_TRUE(WriteDemoCharaFiles(dir.string()));
    const std::string sEnemy = std::string("chara/") + DEMO_BRUTE_KEY + "_m0.cat";
    const std::pair<const char*, std::string> packs[] = {{"MOTION", "chara/n00_m0.cat"}, {"ENEMY_MOTION", sEnemy}};
    for (const auto& [pszName, sPath] : packs) {
        std::ifstream f(dir / sPath, std::ios::binary);
        m_images.push_back(std::make_unique<std::vector<u8>>(std::istreambuf_iterator<char>(f),
                                                             std::istreambuf_iterator<char>()));
        ASSERT_EQ(LoadImage(m_set.GetAssetInfo(pszName), m_pPool, *m_images.back(), sPath.c_str()), 0) << sPath;
    }
    std::filesystem::remove_all(dir);
    // The motion number comes from the built-in action map, so the test asks for the same row as
    // the game would if the map were renumbered. Both packs are checked at that one row.
    const ActionMotionPair* pLying = FindActionMotionPair(GetBuiltinActionMotionMap(), 7, 1);
    ASSERT_NE(pLying, nullptr);
    for (const auto& [pszName, bLying] : {std::pair<const char*, bool>{"MOTION", false}, {"ENEMY_MOTION", true}}) {
        s32 nAnime = 0;
        const u8* pAnime = static_cast<const u8*>(m_set.FindData(pszName, "ANIME", 0, &nAnime));
        ASSERT_NE(pAnime, nullptr) << pszName;
        ASSERT_GE(nAnime, 4);
        s32 nVersion = 0;
        // The item begins with a four-byte version and the action table follows it. The version is
        // copied out because the bytes need not be aligned for an s32.
        std::memcpy(&nVersion, pAnime, 4);
        auto table = std::make_unique<CActionTable>();
        ASSERT_TRUE(ReadActionTable(nVersion, ByteView(pAnime + 4, size_t(nAnime - 4)), table.get(), 0, nullptr));
        // A negative first word marks a row without a motion; 0 is already a valid number, hence
        // the comparison with >= 0.
        EXPECT_EQ(table->GetRow(pLying->nMotion)->anWord[0] >= 0, bLying) << pszName;
    }
}

class Shown : public CharaDrawTest {};

TEST_F(Shown, HidingKeepsOnlyTheIdoNodeOfTheHandRowAndShowingMarksAReplay)
{
    DrawChara* p = NewChara();
    AttachBody(p, {Node("root", 0, 0, 0, -1), Node("ido", 0, 1, 0), Node("hand", 0, 2, 0)});
    // The hand row is set to the body row so that the exception for the "ido" node applies to the
    // body's own nodes.
    p->SetHandRow(CHARA_ROW_BODY);
    // Handle 7 is put into one of the condition effect places to show that such effects are hidden
    // and shown together with the character.
    p->C().hConditionEffect[3] = 7;
    // This points at the model's live flags, so the same pointer shows the nodes after hiding and
    // again after showing.
    const u8* flags = p->GetModelRow(CHARA_ROW_BODY)->ppNodeFlagsA[0];
    p->SetShown(false);
    EXPECT_FALSE(p->IsShown());
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[2], 0);
    EXPECT_EQ(m_bank.hidden, std::vector<s32>{7});
    p->SetShown(false);
    EXPECT_EQ(m_bank.hidden.size(), 1u) << "hiding a hidden character changes nothing";
    // Hiding must not ask for a replay; the pending mark appears only once the character is shown
    // again.
    EXPECT_EQ(p->C().bRowsPosePending, 0);
    p->SetShown(true);
    EXPECT_TRUE(p->IsShown());
    EXPECT_EQ(p->C().bRowsPosePending, 1);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(m_bank.shown, std::vector<s32>{7});
}

TEST_F(Shown, ReplayKeepsTheBodyMotionAndFrame)
{
    DrawChara* p = NewChara();
    CModelInst* pBody = AttachBody(p, {Node("root", 0, 0, 0, -1), Node("arm", 0, 1, 0)});
    CKmo* pMotion = Motion(JointBody(60, {"root", "arm"}));
    p->SetRowMotion(CHARA_ROW_BODY, pMotion, true, 0.0f, -1.0f, 1.0f, 0.0f, -1.0f, 0);
    p->SetMotionFrame(12.0f, CHARA_ROW_BODY);
    // The record repeats the loop flag and the -1 and 1 given to SetRowMotion, so it describes the
    // motion already playing. ReplayBodyMotion can then put that motion back without the character
    // jumping to frame 0.
    p->Motion().pCurMotion = p->Motion().nCurMotionSlot;  // a current motion record
    p->Motion().bCurMotionLoop = 1;
    p->Motion().fCurMotionParam[1] = -1.0f;
    p->Motion().fCurMotionParam[2] = 1.0f;
    p->C().bRowsPosePending = 1;
    p->ReplayBodyMotion();
    EXPECT_EQ(p->C().bRowsPosePending, 0);
    EXPECT_EQ(pBody->GetMotion(0), pMotion);
    EXPECT_FLOAT_EQ(p->GetMotionFrame(CHARA_ROW_BODY), 12.0f);
    // Event-driven: the flag still clears, the motion is left alone.
    p->C().bRowsPosePending = 1;
    p->SetEventDriven(true);
    p->ReplayBodyMotion();
    EXPECT_EQ(p->C().bRowsPosePending, 0);
}

// Three separate things hold the body back here: a hide time above zero, a running appear timer
// and the shown switch. Each is tried in turn, and the hide time is set back to 0 before Draw is
// tested.
TEST_F(Shown, HideTimeAndFadeStateSteerDrawing)
{
    DrawChara* p = NewChara();
    AttachBody(p, {Node("root", 0, 0, 0, -1)});
    EXPECT_TRUE(p->IsDrawable());
    p->SetHideTime(3.0f);
    EXPECT_FALSE(p->IsDrawable());
    p->SetHideTime(0.0f);
    Matrix44 view;
    view.InitIdentity();
    EXPECT_TRUE(p->Draw(view, view));
    p->StartAppear();
    EXPECT_FALSE(p->Draw(view, view)) << "a fading body waits for the third pass";
    p->SetShown(false);
    EXPECT_FALSE(p->Draw(view, view));
}

// A body the shaders draw see-through (a body fade past value 0: 0 is whole,
// 1 gone) is drawn after the field, in the third pass: drawn first, its depth
// would keep the field out and leave the clear colour in its shape.
TEST_F(Shown, ASeeThroughBodyIsDrawnInTheThirdPassOnly)
{
    struct Case {
        const char* pszWhat;
        void (*start)(DrawChara*);
        s32 nSteps;
        bool bFirstPass;
    };
    // StartFadeOut takes the see-through value from 1 down to 0 and StartFadeIn takes it up. With
    // an end of 40 and a start of 20, thirty steps give (40 - 30) / (40 - 20) = 0.5. Both ends are
    // listed because a value of exactly 0 belongs to the first pass.
    const Case aCases[] = {
        {"no fade", [](DrawChara*) {}, 0, true},
        {"a fade-out before its window (value 1)", [](DrawChara* p) { p->StartFadeOut(40.0f, 25.0f); }, 0, false},
        {"a fade-out halfway (value 0.5)", [](DrawChara* p) { p->StartFadeOut(40.0f, 20.0f); }, 30, false},
        {"a finished fade-out", [](DrawChara* p) { p->StartFadeOut(4.0f, 0.0f); }, 4, true},
        {"a fade-in at its start (value 0)", [](DrawChara* p) { p->StartFadeIn(10.0f, 0.0f); }, 0, true},
        {"a fade-in under way", [](DrawChara* p) { p->StartFadeIn(10.0f, 0.0f); }, 3, false},
        {"the appear timer", [](DrawChara* p) { p->StartAppear(); }, 0, false},
    };
    // These constants are shared by the whole program, so the vector cleared below is saved here
    // and put back at the end.
    GameShaderConstants& g = GetGameShaderConstants();
    const Vector4 vSaved = g.vAimColor;
    Matrix44 view;
    view.InitIdentity();
    for (const Case& c : aCases) {
        DrawChara* p = NewChara();
        AttachBody(p, {Node("root", 0, 0, 0, -1)});
        // With a step of 1 each UpdateFade moves the fade by one time unit, which makes nSteps the
        // elapsed time.
        p->SetOwnStep(1.0f);
        c.start(p);
        for (s32 i = 0; i < c.nSteps; ++i) {
            p->UpdateFade();
        }
        EXPECT_EQ(p->Draw(view, view), c.bFirstPass) << c.pszWhat;
        // The body draw sets shader vector 28: cleared here, it shows whether
        // the third pass drew the body.
        g.vAimColor = Vector4();
        p->DrawPassC(view, view);
        // The two passes must complement each other: a body drawn in both would be drawn twice,
        // and one drawn in neither would vanish.
        EXPECT_EQ(g.vAimColor.x == 1.0f, !c.bFirstPass) << c.pszWhat;
    }
    g.vAimColor = vSaved;
}

TEST_F(Shown, BodyNodesByNameAndKey)
{
    DrawChara* p = NewChara();
    EXPECT_EQ(p->FindBodyNode("head"), -1) << "no body row";
    AttachBody(p, {Node("root", 0, 0, 0, -1), Node("head", 0, 150, 0)});
    EXPECT_EQ(p->FindBodyNode("head"), 1);
    EXPECT_EQ(p->FindBodyNode(nullptr), -1);
    EXPECT_EQ(p->FindBodyNodeByKey(0), -1);
    EXPECT_EQ(p->FindBodyNodeByKey(CalcNameHash("root")), 0);
    Vector4 pos(10.0f, 0.0f, 0.0f, 0.0f);
    // The order matters: the world matrix is built from the position, and the node matrices from
    // the world matrix. The qualified call runs the CCast version of CalcNodes even where a
    // derived class overrides it.
    p->SetPosition(pos);
    p->CalcWorldMatrix();
    p->CCast::CalcNodes();
    Matrix44 m;
    p->GetBodyNodeMatrix(&m, 1);
    EXPECT_NEAR(m.row[3].x, 10.0f, 1e-4f);
    EXPECT_NEAR(m.row[3].y, 150.0f, 1e-3f);
    // Node 99 is past the two that exist. The result has height 0, the character's own, instead of
    // the head's 150.
    p->GetBodyNodeMatrix(&m, 99);
    EXPECT_NEAR(m.row[3].y, 0.0f, 1e-4f) << "a missing node gives the world matrix";
    // The row is filled with sevens beforehand so that a write for the negative node could not go
    // unnoticed.
    m.row[3] = Vector4(7, 7, 7, 7);
    p->GetBodyNodeMatrix(&m, -1);
    EXPECT_FLOAT_EQ(m.row[3].x, 7.0f) << "a negative node writes nothing";
}

}  // namespace
}  // namespace charadraw

namespace charadraw {
namespace {

// The weapon-name table as the text archive would give it.
class WeaponTexts : public CGameTextLinks {
public:
    // The view returned points into the table member, so this object has to live as long as the
    // bound texts are in use. Other names get an empty view.
    ByteView FindTextFile(const char* pszName) override
    {
        return std::string(pszName) == "BUKI" ? ByteView(table.data(), table.size()) : ByteView();
    }
    std::vector<u8> table =
        WriteTextTable({TextEntry("wep_n00", "Training sword"), TextEntry("NOITEM", "(none)")});
};

// The links are set before the texts are initialised and the tables bound, and the teardown runs
// the other way round. Since links is a local object, the global pointer to it has to be cleared
// before the test returns.
TEST(WeaponName, KeysAndTheEmptyKeyReadTheWeaponTable)
{
    WeaponTexts links;
    SetGameTextLinks(&links);
    InitGameTexts();
    BindGameTextTables();
    EXPECT_STREQ(GetWeaponNameText(CalcNameHash("wep_n00")), "Training sword");
    // Key 0 is answered with the NOITEM entry's text, while a key that is not in the table gives
    // null. Callers therefore need a null check for unknown weapons but not for an empty hand.
    EXPECT_STREQ(GetWeaponNameText(0), "(none)");
    EXPECT_EQ(GetWeaponNameText(CalcNameHash("wep_x")), nullptr);
    ReleaseGameTexts();
    SetGameTextLinks(nullptr);
}

}  // namespace
}  // namespace charadraw
