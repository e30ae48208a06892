#include <gtest/gtest.h>

#include <cfloat>

#include "stage/cheightgrid.h"
#include "tools/height_grid_writer.h"

namespace {

// Unit 1, origin (0, 0), base 0, cells 10 x 10, layers 100 thick.
CHeightGridWriter TwoStoreys()
{
    CHeightGridWriter w(TitGridHeader{1.0f, 0.0f, 0.0f, 0.0f, 10.0f, 100.0f, 10.0f, 0});
    const s32 l0 = w.AddLayer(0.0f, 0.0f, 4, 4);
    w.Fill(l0, 20, 1);
    w.AddLayer(0.0f, 0.0f, 0, 0);  // layer 1: no cells
    const s32 l2 = w.AddLayer(10.0f, 0.0f, 2, 4);
    w.Fill(l2, 30, 2);
    w.SetCell(l2, 1, 1, 0, TIT_EMPTY_CELL);  // a hole at x 20..30, z 10..20
    w.AddLayer(0.0f, 0.0f, 0, 0);  // layer 3: no cells
    return w;
}

TEST(HeightGridTest, LookUpWalksDownTheLayers)
{
    const std::vector<u8> bytes = TwoStoreys().Build();
    CHeightGrid grid;
    ASSERT_TRUE(grid.Read(bytes.data(), static_cast<u32>(bytes.size())));
    ASSERT_TRUE(grid.IsBound());
    u32 uAttr = 0;
    struct Case {
        f32 x, y, z;
        f32 fHeight;
        u32 uAttr;
    } const cases[] = {
        {5.0f, 0.0f, 5.0f, 20.0f, 1},          // on the base height: layer 0
        {15.0f, 250.0f, 5.0f, 230.0f, 2},      // layer 2
        {15.0f, 350.0f, 5.0f, 230.0f, 2},      // layer 3 is empty: down to 2
        {15.0f, 5000.0f, 5.0f, 230.0f, 2},     // above the top layer
        {25.0f, 350.0f, 15.0f, 20.0f, 1},      // over the hole: layer 0
        {5.0f, 250.0f, 5.0f, 20.0f, 1},        // left of layer 2's rectangle
        {35.0f, 5.0f, 5.0f, 20.0f, 1},         // last column of layer 0
    };
    for (const Case& c : cases) {
        uAttr = 99;
        EXPECT_FLOAT_EQ(grid.LookUp(c.x, c.y, c.z, &uAttr), c.fHeight) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(uAttr, c.uAttr);
    }
    EXPECT_EQ(grid.LookUp(5.0f, -1.0f, 5.0f), -FLT_MAX);      // below the base
    EXPECT_EQ(grid.LookUp(45.0f, 50.0f, 5.0f), -FLT_MAX);     // past every layer
}

TEST(HeightGridTest, GetHeightBlendsFourLookUps)
{
    CHeightGridWriter w(TitGridHeader{0.5f, 0.0f, -100.0f, 0.0f, 10.0f, 200.0f, 10.0f, 0});
    const s32 l = w.AddLayer(0.0f, 0.0f, 3, 3);
    w.Fill(l, 0, 3);
    w.SetCell(l, 1, 0, 20, 3).SetCell(l, 0, 1, 40, 3).SetCell(l, 1, 1, 60, 3);
    const std::vector<u8> bytes = w.Build();
    CHeightGrid grid;
    ASSERT_TRUE(grid.Read(bytes.data(), static_cast<u32>(bytes.size())));
    u32 uAttr = 0;
    // fx = fz = 0.5: (0 + 10 + 20 + 30) / 4 above the base.
    EXPECT_FLOAT_EQ(grid.GetHeight(Vector4(5.0f, 0.0f, 5.0f, 1.0f), &uAttr), -85.0f);
    EXPECT_EQ(uAttr, 3u);
    EXPECT_FLOAT_EQ(grid.GetHeight(Vector4(2.5f, 0.0f, 0.0f, 1.0f)), -97.5f);
    // Left of the header's minimum x.
    EXPECT_EQ(grid.GetHeight(Vector4(-1.0f, 0.0f, 5.0f, 1.0f)), -FLT_MAX);
    // The last column: the neighbour lookups find nothing and the blend
    // falls below any floor.
    EXPECT_LT(grid.GetHeight(Vector4(25.0f, 0.0f, 5.0f, 1.0f)), -65536.0f);
    // A matrix moves the point into the grid and raises the answer.
    Matrix44 m;
    Mat44Translation(&m, 100.0f, 50.0f, 0.0f);
    EXPECT_FLOAT_EQ(grid.GetHeight(Vector4(105.0f, 50.0f, 5.0f, 1.0f), nullptr, &m), -35.0f);
}

TEST(HeightGridTest, BadBlocksAreRefusedAndKeepTheBinding)
{
    const std::vector<u8> good = TwoStoreys().Build();
    CHeightGrid grid;
    ASSERT_TRUE(grid.Read(good.data(), static_cast<u32>(good.size())));
    auto put = [](std::vector<u8>& b, u32 uAt, u32 v) { std::memcpy(b.data() + uAt, &v, 4); };
    std::vector<std::vector<u8>> bad = {
        TwoStoreys().Magic(0x00544955u).Build(),
        TwoStoreys().Version(1).Build(),
    };
    std::vector<u8> b = good;
    put(b, 8, static_cast<u32>(b.size()) - 16u);  // grid header runs off
    bad.push_back(b);
    b = good;
    put(b, 12, static_cast<u32>(b.size()));  // layer table past the end
    bad.push_back(b);
    b = good;
    put(b, 16 + 28, 0x10000000u);  // layer count overflow
    bad.push_back(b);
    b = good;
    put(b, 16 + 32 + 16, static_cast<u32>(b.size()) - 8u);  // layer 0 cells run off
    bad.push_back(b);
    b = good;
    b.resize(10);
    bad.push_back(b);
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(grid.Read(bad[i].data(), static_cast<u32>(bad[i].size()))) << i;
        EXPECT_FLOAT_EQ(grid.LookUp(5.0f, 0.0f, 5.0f), 20.0f) << i;
    }
    EXPECT_TRUE(grid.Read(nullptr, 0));
    EXPECT_FALSE(grid.IsBound());
    EXPECT_EQ(grid.GetHeight(Vector4(5.0f, 0.0f, 5.0f, 1.0f)), -FLT_MAX);
}

}  // namespace
