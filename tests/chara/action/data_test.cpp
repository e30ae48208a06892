// The character's action data: loading, the parameter block's level rows,
// the action-set lookup and the combo-table loading.
#include "action_fixture.h"
#include "tools/chara_level_param_writer.h"

namespace actiontest {
namespace {

using ActionData = ActionTest;

// Without a count the head's number fits the rows. A given count overrides it, which lets a file
// claim more rows than it has, none, or a negative number.
std::vector<u8> LevelFile(std::vector<s16> levels, std::optional<s32> count = {}, u32 uSubName = 0x1234)
{
    CharaLevelParamSpec spec;
    spec.uSubNameKey = uSubName;
    spec.count = count;
    for (s16 n : levels) {
        spec.rows.push_back(MakeCharaLevelRow(n));
    }
    return BuildCharaLevelParamFile(spec);
}

s32 RowIndex(const ActChara& c, const u8* p)
{
    // Turns the row pointer into an index by its byte distance from the first row; -1 stands for
    // no row.
    return p == nullptr ? -1 : s32((p - c.GetCharaParam().pLevelRows) / s32(CHARA_LEVEL_ROW_BYTES));
}

TEST_F(ActionData, LevelRowsAndRange)
{
    ActChara c;
    s32 hi = -1;
    s32 lo = -1;
    EXPECT_EQ(c.FindLevelRow(1), nullptr) << "no rows";
    // Without rows the range comes back as highest 0 and lowest 99. The lowest thus has a ceiling
    // of 99, which decides the files with higher levels below.
    c.GetLevelRange(&hi, &lo);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(lo, 99);

    // Level 3 is there twice, at index 1 and 3, and the first one wins. The missing level 4 falls
    // back to the lowest level, 3, and so to index 1 as well.
    const std::vector<u8> f = LevelFile({5, 3, 7, 3});
    c.LoadCharaParam(ByteView(f.data(), f.size()));
    EXPECT_EQ(c.GetSubName(), 0x1234u);
    EXPECT_EQ(RowIndex(c, c.FindLevelRow(7)), 2);
    EXPECT_EQ(RowIndex(c, c.FindLevelRow(3)), 1);
    EXPECT_EQ(RowIndex(c, c.FindLevelRow(4)), 1) << "unknown level: first row of the lowest level";
    c.GetLevelRange(&hi, &lo);
    EXPECT_EQ(hi, 7);
    EXPECT_EQ(lo, 3);

    const std::vector<u8> high = LevelFile({120, 100});
    c.LoadCharaParam(ByteView(high.data(), high.size()));
    EXPECT_EQ(c.FindLevelRow(5), nullptr) << "rows only above 99";
    const std::vector<u8> at99 = LevelFile({120, 99, 99});
    c.LoadCharaParam(ByteView(at99.data(), at99.size()));
    EXPECT_EQ(RowIndex(c, c.FindLevelRow(5)), 1) << "a level-99 row is found when none is lower";
}

TEST_F(ActionData, DamagedParamFileReadsOnlyWholeRows)
{
    struct Case {
        const char* pszName;
        std::vector<u8> bytes;
        s32 nRows;
    };
    std::vector<u8> cutMidRow = LevelFile({1, 2, 3});
    // Taking 24 bytes off the end leaves the third row incomplete while the head still claims
    // three, so only two rows may count.
    cutMidRow.resize(cutMidRow.size() - 24);
    std::vector<u8> cutInHead = LevelFile({1});
    cutInHead.resize(12);
    const Case cases[] = {
        {"whole", LevelFile({1, 2, 3}), 3},
        {"cut in the last row", cutMidRow, 2},
        {"count past the end", LevelFile({1}, 1000), 1},
        {"negative count", LevelFile({1, 2}, -5), 0},
        {"zero count with rows", LevelFile({1, 2}, 0), 0},
    };
    for (const Case& t : cases) {
        ActChara c;
        c.LoadCharaParam(ByteView(t.bytes.data(), t.bytes.size()));
        EXPECT_EQ(c.GetCharaParam().nLevelRows, t.nRows) << t.pszName;
        s32 hi = 0;
        s32 lo = 0;
        c.GetLevelRange(&hi, &lo);  // reads every row it keeps (ASan checks the bounds)
        // Level 1 is the first row in each of these files, so it is found exactly when at least
        // one row was kept.
        EXPECT_EQ(c.FindLevelRow(1) != nullptr, t.nRows > 0) << t.pszName;
    }
    // Absent or shorter than the head: the previous block stays.
    ActChara c;
    // The key 0x77 differs from LevelFile's default, so it shows that neither the empty view nor
    // the 12 bytes replaced this block.
    const std::vector<u8> good = LevelFile({4, 6}, {}, 0x77);
    c.LoadCharaParam(ByteView(good.data(), good.size()));
    c.LoadCharaParam(ByteView());
    c.LoadCharaParam(ByteView(cutInHead.data(), cutInHead.size()));
    EXPECT_EQ(c.GetCharaParam().nLevelRows, 2);
    EXPECT_EQ(c.GetSubName(), 0x77u);
}

TEST_F(ActionData, FindActionSetPrefersTheOwnTable)
{
    ActChara c;
    ActionFileSpec spec;
    spec.rows.resize(10);
    for (ActionRow& r : spec.rows) {
        r = MakeActionRow(-1);
    }
    spec.rows[5] = MakeActionRow(3);
    LoadActions(&c, spec);
    ClearActionTable(&c.Extra(0));
    // Row 5 is filled in both tables, so the own one has to win. Row 6 is filled in the extra
    // table alone, for group 0 and for group 7.
    c.Extra(0).aRows[5].anWord[0] = 9;
    c.Extra(0).aRows[6].anWord[0] = 4;
    c.Extra(0).aRows[6].anWord[7] = 2;
    c.SetExtraCount(1);

    CKmo** ppMotions = nullptr;
    EXPECT_EQ(c.FindActionSet(5, 0, &ppMotions), c.GetOwnActionTable());
    EXPECT_EQ(ppMotions, c.GetOwnMotionTable());
    EXPECT_EQ(c.FindActionSet(6, 0, &ppMotions), &c.Extra(0)) << "the own table lacks the slot";
    EXPECT_EQ(ppMotions, c.ExtraMotions(0));
    EXPECT_EQ(c.FindActionSet(6, 7), &c.Extra(0)) << "the camera group";
    EXPECT_EQ(c.FindActionSet(7, 0), nullptr);
    for (s32 bad : {-1, ACTION_ROW_COUNT, 500}) {
        EXPECT_EQ(c.FindActionSet(bad, 0), nullptr) << bad;
    }
    EXPECT_EQ(c.FindActionSet(5, 8), nullptr);
    EXPECT_EQ(c.FindActionSet(5, -1), nullptr);
    EXPECT_TRUE(c.HasMotion(5));
    EXPECT_FALSE(c.HasMotion(6)) << "the extra table's motion is not loaded";
}

TEST_F(ActionData, LoadersWithoutData)
{
    ActChara c;
    // The table gets a nonzero pattern first, so the zeros found afterwards must come from the
    // loader.
    std::memset(&c.Ai(), 0x5A, sizeof(CAiTable));
    c.LoadAiTable(&c.Ai(), ByteView());
    const u8* p = reinterpret_cast<const u8*>(&c.Ai());
    EXPECT_TRUE(std::all_of(p, p + sizeof(CAiTable), [](u8 b) { return b == 0; })) << "zero-filled";

    AtkFileSpec atk;
    atk.combo[0].push_back(ComboRow{});
    atk.combo[0][0][0] = AtkComboStep{2, 0, 0, 0, 0};
    atk.entries.resize(2);
    LoadAttack(&c, atk);
    EXPECT_EQ(c.Combo().anCount[0], 1);
    EXPECT_EQ(c.Atk().GetEntryCount(), 2) << "the attack table read on from the combo table";
    // LoadAtkData answers missing data by returning false and keeping its tables, where
    // LoadAiTable clears its table.
    EXPECT_FALSE(c.LoadAtkData(&c.Atk(), &c.Combo(), ByteView()));
    EXPECT_EQ(c.Combo().anCount[0], 1) << "without data both tables stay";
    EXPECT_EQ(c.Atk().GetEntryCount(), 2);

    c.LoadActionTable(&c.Own(), ByteView());
    EXPECT_EQ(c.Own().aRows[3].anWord[0], -1);
}

}  // namespace
}  // namespace actiontest
