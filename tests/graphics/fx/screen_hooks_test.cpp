// The stage hooks that draw nothing: the screen filter block read from a
// stage pack, and the screen-effect handle slot.
#include "system/cat/cat_fixture.h"

#include <cstring>

#include "graphics/screen_stage_hooks.h"

namespace {

// Each test writes its own image into the one STAGE entry, reads it through LoadScreenFilter and
// then looks at the global filter block.
class ScreenFilterTest : public CatTest {
protected:
    void SetUp() override
    {
        CatTest::SetUp();
        ASSERT_TRUE(m_Set.MakeBuff(1));
        m_pPack = m_Set.GetAssetInfo("STAGE");
        ASSERT_NE(m_pPack, nullptr);
    }
    void TearDown() override
    {
        m_Set.Release();
        // The block is global rather than part of the pack, so releasing the set does not reset
        // it; clearing keeps values from reaching the next test.
        ClearScreenFilter();
        CatTest::TearDown();
    }
    // A pack whose data section holds one "FILTER" item of these bytes.
    void LoadFilterPack(std::vector<u8> item)
    {
        CCatWriter w;
        w.File(CAT_SECTION_DATA, "FILTER", std::move(item));
        w.NameTable();
        ASSERT_EQ(LoadImage(m_pPack, m_pPool, w.Build()), 0);
    }
    // The full item is one word and twelve floats, 4 + 48 = 52 bytes. The resize cuts it for
    // smaller sizes, so 51 loses the last byte of the final float.
    static std::vector<u8> Item(size_t uSize)
    {
        ScreenFilterItem item = {0xA5u, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
        std::vector<u8> bytes(sizeof(item));
        std::memcpy(bytes.data(), &item, sizeof(item));
        bytes.resize(uSize);
        return bytes;
    }
    static const ScreenFilter& Filter() { return GetScreenStageHooks().Filter; }
    // Non-zero marks in the word and in the last cell let IsZero tell a block that was zeroed from
    // one that was left alone.
    static void Dirty()
    {
        GetScreenStageHooks().Filter.uWord = 7;
        GetScreenStageHooks().Filter.aafRow[3][3] = 7.0f;
    }
    static bool IsZero()
    {
        const ScreenFilter& f = Filter();
        for (const auto& row : f.aafRow) {
            for (f32 v : row) {
                if (v != 0.0f) return false;
            }
        }
        return f.uWord == 0;
    }

    CCatAsset m_Set;
    CatAssetInfo* m_pPack = nullptr;
};

TEST_F(ScreenFilterTest, TheItemFillsThreeColumnsOfEachRowAndTheFourthWithOne)
{
    LoadFilterPack(Item(52));
    Dirty();
    LoadScreenFilter(m_pPack);
    EXPECT_EQ(Filter().uWord, 0xA5u);
    for (s32 r = 0; r < 4; ++r) {
        // The item packs three floats a row and the block has four, so the source index is 3r + c:
        // row 2, column 1 holds 8.
        for (s32 c = 0; c < 3; ++c) EXPECT_EQ(Filter().aafRow[r][c], f32(3 * r + c + 1)) << r << c;
        EXPECT_EQ(Filter().aafRow[r][3], 1.0f) << r;
    }
    ClearScreenFilter();
    EXPECT_TRUE(IsZero());
}

TEST_F(ScreenFilterTest, AMissingOrShortItemZeroesTheBlock)
{
    LoadFilterPack(Item(51));
    Dirty();
    LoadScreenFilter(m_pPack);
    EXPECT_TRUE(IsZero()) << "one byte short";
    Dirty();
    LoadScreenFilter(nullptr);
    EXPECT_TRUE(IsZero()) << "no pack";

    // The same entry is loaded a second time, so its first image is released before the new one
    // goes in.
    CatReleasePack(m_pPack, 0);
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "NOT_FILTER", Item(52));
    w.NameTable();
    ASSERT_EQ(LoadImage(m_pPack, m_pPool, w.Build()), 0);
    Dirty();
    LoadScreenFilter(m_pPack);
    EXPECT_TRUE(IsZero()) << "no item of the name";
}

struct MatrixCall {
    s32 iCalls = 0, iHandle = 0, iFlag = 0;
    Matrix44 m;
};
// The recording lambda captures nothing, so it reaches its record through this global.
MatrixCall g_Call;

TEST(ScreenEffectSlot, MovesTheEffectInTheSlotOnly)
{
    g_Call = MatrixCall();
    SetScreenEffectMatrixCall([](s32 iHandle, const Matrix44& m, s32 iFlag) {
        ++g_Call.iCalls;
        g_Call.iHandle = iHandle;
        g_Call.m = m;
        g_Call.iFlag = iFlag;
    });
    ClearScreenEffectHandle();
    EXPECT_EQ(GetScreenStageHooks().iEffectHandle, -1);
    SetScreenEffectPosition(Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    EXPECT_EQ(g_Call.iCalls, 0) << "no handle in the slot";

    // Handle 0 counts as a real effect; the empty slot is -1, so a test for non-zero would be
    // wrong.
    GetScreenStageHooks().iEffectHandle = 0;
    SetScreenEffectPosition(Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    ASSERT_EQ(g_Call.iCalls, 1);
    EXPECT_EQ(g_Call.iHandle, 0);
    EXPECT_EQ(g_Call.iFlag, 1);
    // Identity with the position in row 3. The w of 0 passed in does not reach the matrix, whose
    // corner stays 1.
    const f32 afExpected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    for (s32 r = 0; r < 4; ++r) {
        const Vector4 v = g_Call.m.GetRow(r);
        EXPECT_EQ(v.x, afExpected[r][0]) << r;
        EXPECT_EQ(v.y, afExpected[r][1]) << r;
        EXPECT_EQ(v.z, afExpected[r][2]) << r;
        EXPECT_EQ(v.w, afExpected[r][3]) << r;
    }

    // Without the effect bank's call nothing happens.
    SetScreenEffectMatrixCall(nullptr);
    // The slot still holds handle 0 here, so the missing call alone stops the move and the count
    // stays at 1.
    SetScreenEffectPosition(Vector4());
    EXPECT_EQ(g_Call.iCalls, 1);
    ClearScreenEffectHandle();
}

}  // namespace
