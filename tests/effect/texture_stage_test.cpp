// Texture-layer stages: pattern tables, grids, flips, the per-layer UV
// sources, and the pattern table read from an effect file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/emitter/bm3_module_table.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/stage/bm3_stage_layer.h"
#include "effect/stage/bm3_stage_motion.h"
#include "effect/stage/bm3_stage_texture.h"
#include "tools/effect_file_writer.h"

namespace {

// Mirrors the 8 bytes that the pattern and grid stages keep per particle: the index, then the time
// left. The order and sizes must match, since Get and Put copy the raw bytes.
struct Slot {
    s32 iIndex;
    f32 fTimeLeft;
};

// All three contexts point at one 64-byte block, so a draw stage reads what an init or update
// stage wrote. Each stage moves its context's cursor on, so a test must set the cursor back to 0
// before it runs another stage on the same data.
struct TextureFixture : ::testing::Test {
    std::vector<u8> block = std::vector<u8>(64, 0);
    Bm3Rand rand{};
    Bm3StageInitContext init{};
    Bm3StageUpdateContext update{};
    Bm3StageDrawContext draw{};
    std::vector<Bm3PatternEntry> entries = {
        {2, 0.0f, 0.0f, 0.5f, 0.5f}, {3, 0.5f, 0.0f, 0.5f, 0.5f}, {1, 0.0f, 0.5f, 0.5f, 0.5f}};

    void SetUp() override
    {
        Bm3RandSeed(&rand, 3);
        init.pRandom = update.pRandom = &rand;
        init.pData = update.pData = draw.pData = block.data();
        for (Bm3LayerState& L : draw.aLayers) {
            // A zeroed context would give each layer a rectangle of no size. The whole texture is
            // the neutral start that the flip and default entry checks build on.
            const f32 whole[4] = {0, 0, 1, 1};
            std::memcpy(L.afUvRect, whole, sizeof(whole));
        }
    }
    Bm3PatternTable Table(s16 iLoop)
    {
        Bm3PatternTable t;
        t.iLoop = iLoop;
        t.iEntryCount = static_cast<s16>(entries.size());
        // The sum of the durations 2, 3 and 1 in entries, kept by hand. The table only points at
        // entries, so it must not outlive the fixture.
        t.iTotalLength = 6;
        t.pEntries = reinterpret_cast<const u8*>(entries.data());
        return t;
    }
    Slot Get() const
    {
        Slot s;
        std::memcpy(&s, block.data(), sizeof(s));
        return s;
    }
    void Put(Slot s) { std::memcpy(block.data(), &s, sizeof(s)); }
    f32* Rect(u32 l) { return draw.aLayers[l].afUvRect; }
};

using TextureStages = TextureFixture;

TEST_F(TextureStages, PatternLoopsOrHoldsAndCatchesUp)
{
    Bm3StageInitPatternRandStart(&init, 0, Table(0), 2);
    EXPECT_EQ(init.uCursor, 8u);
    EXPECT_EQ(Get().iIndex, 0);
    // Entry 0 lasts 2, scaled by 2, plus 1.
    EXPECT_EQ(Get().fTimeLeft, 5.0f) << "full scaled duration plus 1";

    // A step longer than several entries passes them all.
    for (s16 iLoop : {s16{0}, s16{1}}) {
        Put({0, 1.0f});
        update.uCursor = 0;
        // The time goes from 1 to -5. Entry 1 adds 3 and entry 2 adds 1, which leaves -1. Looping
        // wraps to entry 0, whose 2 brings it to 1; holding stays on entry 2.
        update.fDt = 6.0f;   // past entries 1 and 2 in one step
        Bm3StageStepPattern(&update, Table(iLoop), 1);
        EXPECT_EQ(Get().iIndex, iLoop != 0 ? 0 : 2) << iLoop;
        EXPECT_GT(Get().fTimeLeft, 0.000001f);
    }
    // Scaled durations of 0 or less count as 1, so the catch-up ends.
    Put({0, 0.5f});
    update.uCursor = 0;
    update.fDt = 3.0f;
    // With scale 0 every duration would be 0 and the time would never rise above 0. Counted as 1,
    // three entries lift -2.5 to 0.5.
    Bm3StageStepPattern(&update, Table(1), 0);
    EXPECT_GT(Get().fTimeLeft, 0.0f);

    // A start past the table shows the default entry and starts from 0.
    Bm3PatternTable longer = Table(0);
    // The three entries cover only 6 of this claimed length, so most random starts fall beyond the
    // last one.
    longer.iTotalLength = 100;
    bool bPast = false;
    for (int i = 0; i < 64 && !bPast; ++i) {
        init.uCursor = 0;
        Bm3StageInitPatternRandStart(&init, 100, Table(0), 3);
        bPast = Get().iIndex >= 3;
        init.uCursor = 0;
        Bm3StageInitPatternRandStart(&init, 100, longer, 3);
        if (Get().iIndex >= 3) {
            bPast = true;
            EXPECT_EQ(Get().fTimeLeft, 1.0f);
        }
    }
    // Confirms that some try did land past the table, without which the check on the time left
    // would never have run.
    EXPECT_TRUE(bPast);
    draw.uCursor = 0;
    Bm3StageApplyPatternUv(&draw, longer, 1);
    EXPECT_EQ(Rect(1)[2], 1.0f) << "default entry: whole texture";
    EXPECT_EQ(draw.uCursor, 8u);
}

TEST_F(TextureStages, GridStepAndCells)
{
    Put({5, 0.0f});
    update.fDt = 8.0f;   // t = -8 with n = 4
    Bm3StageStepGrid(&update, 2, 2);
    // Each step adds 4: -8, -4, 0, 4. A time of exactly 0 still counts as used up, so there are
    // three steps and the index goes from 5 to 8.
    EXPECT_EQ(Get().iIndex, 8);
    EXPECT_EQ(Get().fTimeLeft, 4.0f);
    // The index is kept modulo 64 (the cell shown is unchanged) and a huge step is bounded.
    Put({63, 0.0f});
    update.uCursor = 0;
    // Stepping one cell at a time, or counting the steps in 32 bits, could not cope with this
    // step. Only the range of the index is checked, not its value.
    update.fDt = 1.0e30f;
    Bm3StageStepGrid(&update, 1, 0);
    EXPECT_GE(Get().iIndex, 0);
    EXPECT_LT(Get().iIndex, 64);

    struct Case {
        Bm3Grid eGrid;
        s32 iIndex;
        f32 afRect[4];
    } const cases[] = {
        {BM3_GRID_4X4, 17, {0.25f, 0, 0.25f, 0.25f}},
        {BM3_GRID_8X8, 9, {0.125f, 0.125f, 0.125f, 0.125f}},
        {BM3_GRID_2X1, 3, {0.5f, 0, 0.5f, 1}},
        {BM3_GRID_4X1, 6, {0.5f, 0, 0.25f, 1}},
        {BM3_GRID_2X2, -1, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    // The index wraps to the cell count, then splits into column and row. On 4x4, 17 becomes cell
    // 1: column 1, row 0. On 8x8, 9 is column 1, row 1. On 2x2, -1 wraps to cell 3, the last one.
    // All these cell counts divide 64, so keeping the index modulo 64 changes no cell.
    for (const Case& k : cases) {
        Put({k.iIndex, 1.0f});
        draw.uCursor = 0;
        Bm3StageApplyGridUv(&draw, k.eGrid, 0);
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Rect(0)[i], k.afRect[i]) << k.eGrid << "/" << k.iIndex;
    }
    EXPECT_EQ(Rect(1)[0], 0.0f) << "layer 1 untouched";
    // The named per-grid member is the same stage.
    Put({9, 1.0f});
    draw.uCursor = 0;
    Bm3StageApplyGrid8x8Uv(&draw, 1);
    EXPECT_EQ(Rect(1)[1], 0.125f);
    Bm3StageApplyUvMatrixNone(&draw, 1, nullptr);
    // With no matrix source the layer's rectangle is passed on, so the offset 0.125 of cell 9
    // turns up here.
    EXPECT_EQ(draw.aLayers[1].afUvMatrix[1], 0.125f);

    // A random start of 0 begins on cell 0 with n + 1; a random cell has n and no +1.
    Bm3StageInitGridRandStart(&init, BM3_GRID_8X8, 2, 3, 0);
    EXPECT_EQ(Get().iIndex, 0);
    // 2 times 3 plus 1.
    EXPECT_EQ(Get().fTimeLeft, 7.0f);
    for (int i = 0; i < 16; ++i) {
        init.uCursor = 0;
        Bm3StageInitGridRandCell(&init, BM3_GRID_4X1, 2, 3);
        EXPECT_LT(Get().iIndex, 4);
        EXPECT_EQ(Get().fTimeLeft, 6.0f);
        init.uCursor = 0;
        // Nothing is expected of the result; the call only has to return.
        Bm3StageInitGridRandStart(&init, BM3_GRID_2X2, 0, 0, 5);   // n 0 does not divide by 0
    }
}

TEST_F(TextureStages, Flips)
{
    Bm3StageApplyUvFlipU(&draw, 0);
    // The offset moves to the far edge and the width turns negative, so the same area is read
    // backwards. A second flip adds -1 to the offset 1 and restores both.
    const f32 flipped[4] = {1, 0, -1, 1};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Rect(0)[i], flipped[i]);
    Bm3StageApplyUvFlipU(&draw, 0);
    EXPECT_EQ(Rect(0)[0], 0.0f) << "twice restores";

    // Bit 0 flips U and bit 4 flips V, so 17 flips both and 0 neither.
    for (s32 v : {0, 1, 16, 17}) {
        std::memcpy(block.data(), &v, 4);
        const f32 whole[4] = {0, 0, 1, 1};
        // A flip changes the rectangle in place, so it is reset for each value; otherwise the
        // signs would depend on the rounds before.
        std::memcpy(Rect(1), whole, sizeof(whole));
        draw.uCursor = 0;
        Bm3StageApplyUvFlipUVRand(&draw, 1);
        EXPECT_EQ(draw.uCursor, 4u);
        EXPECT_EQ(Rect(1)[2], (v & 1) != 0 ? -1.0f : 1.0f) << v;
        EXPECT_EQ(Rect(1)[3], (v & 16) != 0 ? -1.0f : 1.0f) << v;
    }
    for (int i = 0; i < 16; ++i) {
        init.uCursor = 0;
        Bm3StageInitUvFlipUVRand(&init);
        s32 v;
        std::memcpy(&v, block.data(), 4);
        // No bit outside those two may be set.
        EXPECT_EQ(v & ~17, 0);
    }
}

TEST_F(TextureStages, UvSources)
{
    const f32 afBase[3] = {0, 0, 180};
    const f32 afZero[3] = {0, 0, 0};
    // The base is in degrees and is stored in radians: 180 becomes pi. The zero second vector
    // removes the random part, so the result is exact.
    Bm3StageInitUvRand(&init, BM3_UV_ATTR_ROT, afBase, afZero);
    EXPECT_EQ(reinterpret_cast<f32*>(block.data())[2], 3.1415927f);
    draw.uCursor = 0;
    Bm3StageApplyUv(&draw, BM3_UV_ATTR_ROT, 1, 12);
    EXPECT_EQ(draw.aLayers[1].afUvRot[2], 3.1415927f);
    EXPECT_EQ(draw.aLayers[0].afUvRot[2], 0.0f);

    // Zero velocity, acceleration a: the value moves by a dt^2 / 2.
    std::fill(block.begin(), block.end(), 0);
    // The block holds three vectors of three floats: value, velocity, acceleration. Float 6 is
    // therefore the first acceleration component, and all nine make the 36 bytes the cursor moves.
    reinterpret_cast<f32*>(block.data())[6] = 4.0f;
    update.uCursor = 0;
    update.fDt = 0.5f;
    Bm3StageStepUvRandVelAcc(&update);
    EXPECT_EQ(update.uCursor, 36u);
    // 4 * 0.5 * 0.5 / 2 = 0.5.
    EXPECT_EQ(reinterpret_cast<f32*>(block.data())[0], 0.5f);
}

TEST(TextureFile, PatternTableIsReadAndADamagedOneRefused)
{
    const std::vector<Bm3PatternEntry> entries = {{1, 0.25f, 0.5f, 0.25f, 0.25f}, {2, 0, 0, 1, 1}};
    // -1 writes the true count, so it must read like 2. A count of 2000 reaches beyond the image
    // and gives an empty table. For 3, one more than was written, only the lookup of entry -1 is
    // checked.
    for (const s32 iCount : {-1, 2, 3, 2000}) {
        Bm3FileDesc d;
        Bm3NodeDesc& sprite = d.root.AddChild(BM3_NODE_SPRITE);
        sprite.SetPatternTable(1760, 1, 3, entries, iCount);
        const std::vector<u8> image = WriteBm3File(d);
        CBm3File file;
        file.Attach(image.data(), image.size());
        ASSERT_TRUE(file.Relocate());
        const Bm3PatternTable t = file.GetPatternTable(file.GetChild(file.GetRootNode(), 0), 1760);
        if (iCount <= 2) {
            ASSERT_EQ(t.iEntryCount, 2);
            EXPECT_EQ(t.iLoop, 1);
            EXPECT_EQ(t.iTotalLength, 3);
            EXPECT_EQ(t.Entry(0).fV, 0.5f);
            EXPECT_EQ(t.Entry(1).iDuration, 2);
        } else if (iCount == 2000) {
            EXPECT_EQ(t.iEntryCount, 0) << "count past the file";
            // An empty table still answers with the default entry, which spans the whole texture.
            EXPECT_EQ(t.Entry(0).fWidth, 1.0f);
        }
        EXPECT_EQ(t.Entry(-1).iDuration, 1);
    }
}

TEST(TextureFile, EachLayerReadsItsOwnFields)
{
    // Layer 1 gets an 8x8 grid, layer 2 a constant UV rotation; each draw
    // stage writes only its own layer.
    Bm3FileDesc d;
    Bm3NodeDesc& s = d.root.AddChild(BM3_NODE_SPRITE);
    s.SetU32(BM3_SPRITE_SEL_UV_ANIM, 7);
    s.SetU32(328, 0);
    s.SetU32(324, 1);
    s.SetU32(336, 1);
    s.SetU32(BM3_SPRITE_SEL_UV_ROT + BM3_SPRITE_LAYER_STEP, 1);
    s.SetF32(1176 + 8, 90.0f);
    const std::vector<u8> image = WriteBm3File(d);
    CBm3File file;
    file.Attach(image.data(), image.size());
    ASSERT_TRUE(file.Relocate());
    const Bm3FileNode* pNode = file.GetChild(file.GetRootNode(), 0);
    std::vector<u8> block(64, 0);
    Bm3Rand rand;
    Bm3RandSeed(&rand, 1);
    Bm3StageInitContext init{};
    init.pRandom = &rand;
    Bm3StageDrawContext draw{};
    // Both contexts need the same file and node, because the stages read their settings from the
    // record, and the same block, because draw reads what init stored.
    for (Bm3StageContext* c : {static_cast<Bm3StageContext*>(&init), static_cast<Bm3StageContext*>(&draw)}) {
        c->pFile = &file;
        c->pNode = pNode;
        c->pData = block.data();
    }
    const Bm3ModuleMode* pAnim =
        Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_SPRITE, BM3_FAMILY_UV_ANIM, 0), 7);
    const Bm3ModuleMode* pRot = Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_SPRITE, BM3_FAMILY_UV_ROT, 1), 1);
    ASSERT_NE(pAnim, nullptr);
    ASSERT_NE(pRot, nullptr);
    pAnim->aStage[BM3_PHASE_INIT](&init);
    pRot->aStage[BM3_PHASE_INIT](&init);
    // The grid state takes 8 bytes and the rotation 12. Draw must run the two stages in this same
    // order, or each would read the other's data.
    EXPECT_EQ(init.uCursor, 20u);
    // Replaces the index that init chose with a known one; 9 on the 8x8 grid is column 1, row 1,
    // hence 0.125 for both offsets. The time left behind it is kept.
    std::memcpy(block.data(), "\x09\0\0\0", 4);   // cell 9
    pAnim->aStage[BM3_PHASE_DRAW](&draw);
    pRot->aStage[BM3_PHASE_DRAW](&draw);
    EXPECT_EQ(draw.aLayers[0].afUvRect[0], 0.125f);
    EXPECT_EQ(draw.aLayers[0].afUvRect[1], 0.125f);
    // This context was only zeroed, so a width of 0 shows that the grid stage did not write layer
    // 1.
    EXPECT_EQ(draw.aLayers[1].afUvRect[2], 0.0f);
    // The 90 degrees of the record, in radians.
    EXPECT_EQ(draw.aLayers[1].afUvRot[2], 1.5707964f);
    EXPECT_EQ(draw.aLayers[0].afUvRot[2], 0.0f);
}

}  // namespace
