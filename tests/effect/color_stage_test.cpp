// Colour and alpha stages: layer tints, particle alpha (with the phase
// forms) and particle colour; clamping, random draws and publishing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effect/emitter/bm3_color_bindings.h"
#include "effect/emitter/bm3_module_table.h"
#include "effect/stage/bm3_stage_color.h"
#include "effect/stage/bm3_stage_layer.h"
#include "effect_test_kit.h"

namespace {

// Runs the colour and alpha stages as a particle would meet them: birth writes values into a slot
// of a byte block, the update publishes or recomputes them, and the draw applies them. The fixture
// tests call stages directly and read the block back, rewinding the cursors whenever a stage must
// meet the same slot again. The last test instead walks the module tables with a fresh block and
// generator for each mode, and compares bytes consumed and random draws with expected counts.
constexpr Bm3VertexColorFields QUAD_TEST_FIELDS = {4, {100, 112, 124, 136}, {148, 160, 172, 184}, {200, 216, 232, 248}};

// The three contexts share one block but keep separate cursors, so what birth stores at an offset
// is what update and draw read there once their own cursors reach it. Only birth and update are
// given the generator. The 64 bytes exceed the largest slot used here, 48 bytes for four colours.
struct ColorFixture : ::testing::Test {
    std::vector<u8> block = std::vector<u8>(64, 0);
    Bm3Rand rand{};
    Bm3StageInitContext init{};
    Bm3StageUpdateContext update{};
    Bm3StageDrawContext draw{};

    // The fixed seed makes each run repeatable. Layer tints and draw alpha start at 1, so a test
    // can tell a component that a stage wrote from one it left alone.
    void SetUp() override
    {
        Bm3RandSeed(&rand, 11);
        init.pRandom = update.pRandom = &rand;
        init.pData = update.pData = draw.pData = block.data();
        init.uParticle = update.uParticle = draw.uParticle = 5;
        for (f32* p : draw.aafLayerColor) {
            for (u32 k = 0; k < 4; ++k) {
                p[k] = 1.0f;
            }
        }
        draw.fAlpha = 1.0f;
    }
    // Indexes floats from the start of the block, whatever the cursors say: F(1) is bytes 4 to 7.
    // The index must stay below 16.
    f32 F(u32 i) const
    {
        f32 f;
        std::memcpy(&f, block.data() + 4 * i, 4);
        return f;
    }
    // Resets the cursors only; the stored bytes, the generator state and the published values
    // carry over into the next step.
    void Rewind() { init.uCursor = update.uCursor = draw.uCursor = 0; }
    // Raw draws taken from the generator since the copy was made.
    u32 DrawsSince(Bm3Rand before) const
    {
        // Steps the by-value copy forward until its state equals the live generator's. Counts 0 to
        // 7 can be reported; more draws than that end in 99, which no expectation uses.
        for (u32 n = 0; n < 8; ++n) {
            if (std::memcmp(&before, &rand, sizeof(rand)) == 0) {
                return n;
            }
            Bm3RandNext(&before);
        }
        return 99;
    }
};

using ColorStages = ColorFixture;

TEST_F(ColorStages, Clamp01CutsRangeAndNaN)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    const struct {
        // NaN has to be listed because it fails both x < 0 and x > 1, so a clamp written with just
        // those two tests would let it through.
        f32 x, want;
    } cases[] = {{-0.2f, 0.0f}, {0.0f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {1.7f, 1.0f}, {nan, 0.0f}, {inf, 1.0f},
                 {-inf, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(Bm3Clamp01(c.x), c.want) << c.x;
    }
}

TEST_F(ColorStages, AlphaRandomConstantIsClampedAndPublished)
{
    bool bSawOne = false;
    for (u32 i = 0; i < 200; ++i) {
        Rewind();
        // The unclamped value spans 0.3 to 1.3, so a good share of the 200 draws passes 1 and has
        // to be cut.
        Bm3StageInitAlphaRand(&init, 0.8f, 0.5f);
        EXPECT_EQ(init.uCursor, 4u);
        EXPECT_GE(F(0), 0.3f - 1e-6f);
        EXPECT_LE(F(0), 1.0f);
        bSawOne |= F(0) == 1.0f;
    }
    EXPECT_TRUE(bSawOne) << "draws of 1 or more store exactly 1";
    Rewind();
    // Even the highest draw, -1.0 + 0.9 = -0.1, is negative, so the stored 0 is certain whatever
    // the generator gives.
    Bm3StageInitAlphaRand(&init, -1.0f, 0.9f);
    EXPECT_EQ(F(0), 0.0f);

    // A starting value other than 0 shows that the update really replaces the alpha with the
    // stored one.
    update.fAlpha = 0.5f;
    Bm3StageSetAlphaStored(&update);
    EXPECT_EQ(update.fAlpha, 0.0f);
    EXPECT_EQ(update.uCursor, 4u);
    Bm3StageApplyAlpha(&draw);
    EXPECT_EQ(draw.fAlpha, 0.0f);

    // Mode 1: zero everywhere, no slot.
    Rewind();
    update.fAlpha = draw.fAlpha = 1.0f;
    Bm3StageSetAlphaZero(&update);
    Bm3StageApplyAlphaZero(&draw);
    EXPECT_EQ(update.fAlpha, 0.0f);
    EXPECT_EQ(draw.fAlpha, 0.0f);
    EXPECT_EQ(update.uCursor + draw.uCursor, 0u);
}

TEST_F(ColorStages, AlphaCurveIsCutAtOneEverywhere)
{
    // The line from 0 to 2 reaches 1.5 at age 0.75, so both the slot and the published alpha must
    // show the cut to 1.
    const std::vector<Bm3CurveKey> keys = {Key(1, 0.0f, 0.0f), Key(1, 1.0f, 2.0f)};
    const CBm3Curve curve(keys.data(), 2, 100);
    Bm3StageInitAlphaCurve(&init, curve);
    EXPECT_EQ(F(0), 0.0f);
    update.fAgeRatio = 0.75f;
    Bm3StageSetAlphaCurve(&update, curve);
    EXPECT_EQ(F(0), 1.0f);
    EXPECT_EQ(update.fAlpha, 1.0f);
    Bm3StageApplyAlpha(&draw);
    EXPECT_EQ(draw.fAlpha, 1.0f);

    // The random-range form keeps the particle's offset from birth on.
    Rewind();
    // A flat 0.5 with range 0.3 stays within 0.2 to 0.8. Clamping therefore cannot make two
    // different offsets look equal in the comparison with the birth value.
    const std::vector<Bm3CurveKey> flat = {Key(1, 0.0f, 0.5f), Key(1, 1.0f, 0.5f)};
    const CBm3Curve flatCurve(flat.data(), 2, 200);
    Bm3StageInitAlphaCurveRand(&init, flatCurve, 0.3f);
    const f32 fBirth = F(0);
    update.fAgeRatio = 0.0f;
    Bm3StageSetAlphaCurveRand(&update, flatCurve, 0.3f);
    EXPECT_EQ(F(0), fBirth);
    EXPECT_EQ(update.fAlpha, fBirth);
}

TEST_F(ColorStages, AlphaPhaseStepsAndGuardsDivisorZero)
{
    for (u32 r = 0; r < 90; ++r) {
        // The draw is reduced modulo 30 and then divided by 60: r = 47 gives 17 / 60. Ninety
        // values cover three full turns of the remainder.
        EXPECT_EQ(Bm3AlphaPhase(r, 30, 60), static_cast<f32>(r % 30) / 60.0f) << r;
    }
    // A zero in either parameter must yield phase 0 instead of a division or remainder by zero.
    EXPECT_EQ(Bm3AlphaPhase(17, 30, 0), 0.0f);
    EXPECT_EQ(Bm3AlphaPhase(0, 30, 0), 0.0f);
    EXPECT_EQ(Bm3AlphaPhase(12345, 0, 60), 0.0f);

    // N = 0 behaves as the plain curve but still draws once.
    const std::vector<Bm3CurveKey> keys = {Key(1, 0.0f, 0.2f), Key(1, 1.0f, 0.8f)};
    const CBm3Curve curve(keys.data(), 2, 300);
    const Bm3Rand before = rand;
    Bm3StageInitAlphaCurvePhase(&init, 0, 60, curve);
    EXPECT_EQ(DrawsSince(before), 1u);
    // The slot holds two floats, alpha first and the phase after it, hence 8 bytes.
    EXPECT_EQ(init.uCursor, 8u);
    EXPECT_EQ(F(1), 0.0f);
    EXPECT_FLOAT_EQ(F(0), 0.2f);

    // A phase of 0.5 reaches the last key half-way and holds it.
    const f32 fPhase = 0.5f;
    // Overwrites the stored phase to make the sum known: ages 0.5 and 0.9 become 1.0 and 1.4.
    // Wrapping 1.4 round to 0.4 would give 0.44 instead of the last key's 0.8.
    std::memcpy(block.data() + 4, &fPhase, 4);
    for (f32 fAge : {0.5f, 0.9f}) {
        update.uCursor = 0;
        update.fAgeRatio = fAge;
        Bm3StageSetAlphaCurvePhase(&update, curve);
        EXPECT_FLOAT_EQ(update.fAlpha, 0.8f) << fAge;
    }
    Bm3StageApplyAlphaPhase(&draw);
    // The draw needs only the alpha but must step over the phase too, or the next stage would read
    // from the wrong offset.
    EXPECT_EQ(draw.uCursor, 8u);
    EXPECT_FLOAT_EQ(draw.fAlpha, 0.8f);
}

TEST_F(ColorStages, ColorRandomFormsClampAndDraw)
{
    const f32 afBase[3] = {1.2f, -0.3f, 0.5f};
    const f32 afZero[3] = {0, 0, 0};
    Bm3Rand before = rand;
    Bm3StageInitColorRand(&init, afBase, afZero);
    // A zero range does not save the draws; skipping them would shift every later value taken from
    // the same generator.
    EXPECT_EQ(DrawsSince(before), 3u);
    EXPECT_EQ(F(0), 1.0f);
    EXPECT_EQ(F(1), 0.0f);
    EXPECT_EQ(F(2), 0.5f);

    // One shared offset: colours lie on a line through the base.
    const f32 afMid[3] = {0.5f, 0.5f, 0.5f};
    const f32 afRange[3] = {0.5f, 0.25f, 0.0f};
    for (u32 i = 0; i < 50; ++i) {
        Rewind();
        before = rand;
        Bm3StageInitColorRandUniform(&init, afMid, afRange);
        ASSERT_EQ(DrawsSince(before), 1u);
        // The y range is half the x range, so one offset moves y half as far: x = 0.9 goes with y
        // = 0.7. Both ranges stay inside 0 to 1, so no clamp bends the line.
        EXPECT_NEAR(F(1) - 0.5f, (F(0) - 0.5f) * 0.5f, 1e-6f);
        EXPECT_EQ(F(2), 0.5f);
    }

    // 9 lies outside the clamped range, so a component the stage failed to write would show up.
    update.afColor[0] = update.afColor[1] = update.afColor[2] = 9.0f;
    Bm3StageSetColorStored(&update);
    draw.aafColor[0][3] = 0.25f;
    Bm3StageApplyColor(&draw);
    for (u32 k = 0; k < 3; ++k) {
        EXPECT_EQ(update.afColor[k], F(k));
        EXPECT_EQ(draw.aafColor[0][k], F(k));
    }
    EXPECT_EQ(draw.aafColor[0][3], 0.25f) << "the corner's alpha is left alone";
}

TEST_F(ColorStages, ColorCurvesClampDrawNothingAndAgree)
{
    const std::vector<Bm3CurveKey3> keys = {Key3(0.0f, 1.5f, 0.2f, -0.4f), Key3(1.0f, 0.5f, 0.6f, 0.4f)};
    const CBm3Curve3 curve(keys.data(), 2, 400);
    const f32 afZero[3] = {0, 0, 0};
    // Taken before the first curve stage, so the final check covers both random forms at birth and
    // at update: their offsets must not come from the shared generator.
    const Bm3Rand before = rand;
    Bm3StageInitColorCurveRand(&init, curve, afZero);
    EXPECT_EQ(F(0), 1.0f);
    EXPECT_FLOAT_EQ(F(1), 0.2f);
    EXPECT_EQ(F(2), 0.0f);
    const f32 afRange[3] = {0.1f, 0.1f, 0.1f};
    using InitFn = void (*)(Bm3StageInitContext*, const CBm3Curve3&, const f32*);
    using SetFn = void (*)(Bm3StageUpdateContext*, const CBm3Curve3&, const f32*);
    const struct {
        InitFn init3;
        SetFn set3;
    } forms[] = {{Bm3StageInitColorCurveRand, Bm3StageSetColorCurveRand},
                 {Bm3StageInitColorCurveRandUniform, Bm3StageSetColorCurveRandUniform}};
    for (const auto& [init3, set3] : forms) {
        Rewind();
        init3(&init, curve, afRange);
        // Saved before the update rewrites the slot. With range 0.1, x stays above 1 and z below
        // 0, so both clamp; only y, between 0.1 and 0.3, actually reveals whether the offset was
        // kept.
        const f32 afBirth[3] = {F(0), F(1), F(2)};
        update.fAgeRatio = 0.0f;
        set3(&update, curve, afRange);
        EXPECT_EQ(update.uCursor, 12u);
        for (u32 k = 0; k < 3; ++k) {
            EXPECT_EQ(F(k), afBirth[k]);
            EXPECT_EQ(update.afColor[k], afBirth[k]);
        }
    }
    EXPECT_EQ(DrawsSince(before), 0u);
}

TEST_F(ColorStages, LayerTintsAreUnclampedAndTouchOnlyTheirParts)
{
    const f32 afBase[3] = {2.0f, -1.0f, 0.5f};
    const f32 afZero[3] = {0, 0, 0};
    // Colour takes the first 12 bytes and alpha the next 4, which is why the alpha is read as
    // F(3). The draw calls below must follow the same order.
    Bm3StageInitLayerColorRand(&init, afBase, afZero);
    Bm3StageInitLayerAlphaRand(&init, -0.5f, 0.2f);
    EXPECT_EQ(init.uCursor, 16u);
    EXPECT_EQ(F(3), 0.0f);

    // Mode 1 draws only at birth.
    const Bm3Rand before = rand;
    Bm3StageSkip12(&update);
    Bm3StageSkip4(&update);
    EXPECT_EQ(DrawsSince(before), 0u);

    // Colour goes to layer 1 and alpha to layer 0, so a write to the wrong layer or component
    // would disturb a value still expected to be 1.
    Bm3StageApplyLayerColor(&draw, 1);
    EXPECT_EQ(draw.aafLayerColor[1][0], 2.0f);
    EXPECT_EQ(draw.aafLayerColor[1][1], -1.0f);
    EXPECT_EQ(draw.aafLayerColor[1][2], 0.5f);
    EXPECT_EQ(draw.aafLayerColor[1][3], 1.0f);
    EXPECT_EQ(draw.aafLayerColor[0][0], 1.0f);
    Bm3StageApplyLayerAlpha(&draw, 0);
    EXPECT_EQ(draw.uCursor, 16u);
    EXPECT_EQ(draw.aafLayerColor[0][3], 0.0f);
    EXPECT_EQ(draw.aafLayerColor[0][0], 1.0f);

    // Curve values above 1 stay; below 0 become 0 for alpha only.
    Rewind();
    const std::vector<Bm3CurveKey> keys = {Key(1, 0.0f, 1.7f), Key(1, 1.0f, -3.0f)};
    const CBm3Curve curve(keys.data(), 2, 500);
    Bm3StageInitLayerAlphaCurve(&init, curve);
    EXPECT_FLOAT_EQ(F(0), 1.7f);
    update.fAgeRatio = 1.0f;
    Bm3StageSetLayerAlphaCurve(&update, curve);
    EXPECT_EQ(F(0), 0.0f);
}

// Inheritance with the factors the draw loop derives from the owner: colour
// factor t, alpha factor f, owner colour and alpha.
TEST_F(ColorStages, InheritanceBlendsScalesAndPremultipliesFirst)
{
    const f32 t = 0.5f, f = 0.5f, fOwnerAlpha = 0.6f;
    const f32 afOwner[3] = {0.0f, 0.0f, 1.0f};
    // Element 0 is the weight of the particle's own colour; the other three hold the owner's
    // colour already multiplied by t. Red at half weight plus (0, 0, 0.5) gives (0.5, 0, 0.5).
    draw.afInheritColor[0] = 1.0f - t;
    for (u32 k = 0; k < 3; ++k) {
        draw.afInheritColor[1 + k] = afOwner[k] * t;
    }
    for (f32* p : draw.aafColor) {
        p[0] = 1.0f;
        p[1] = p[2] = 0.0f;
    }
    Bm3StageApplyColorInherit(&draw);
    for (const f32* p : draw.aafColor) {
        EXPECT_FLOAT_EQ(p[0], 0.5f);
        EXPECT_FLOAT_EQ(p[1], 0.0f);
        EXPECT_FLOAT_EQ(p[2], 0.5f);
    }

    // Mode 1 multiplies; every other mode blends.
    draw.fAlpha = 0.8f;
    // The multiplying form needs only the scale, 0.6 x 0.5 = 0.3, giving 0.24. The blending form
    // below also adds a bias: 0.8 x 0.5 + 0.3 = 0.7.
    draw.fAlphaScale = fOwnerAlpha * f;
    Bm3StageApplyAlphaInheritMul(&draw);
    EXPECT_FLOAT_EQ(draw.fAlpha, 0.8f * 0.3f);
    draw.fAlpha = 0.8f;
    draw.fAlphaScale = 1.0f - f;
    draw.fAlphaBias = fOwnerAlpha * f;
    Bm3StageApplyAlphaInherit(&draw);
    EXPECT_FLOAT_EQ(draw.fAlpha, 0.8f * 0.5f + 0.3f);

    // Premultiplying with alpha 0 blackens the particle's own colour; the
    // inherited colour is then added whole.
    draw.fAlpha = 0.0f;
    // Blue tells the order apart: multiplying by alpha after adding the inherited part would leave
    // 0 there, not 0.5.
    Bm3StageApplyColorInheritPremul(&draw);
    for (const f32* p : draw.aafColor) {
        EXPECT_EQ(p[0], 0.0f);
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_FLOAT_EQ(p[2], 0.5f);
    }
    EXPECT_EQ(draw.fAlpha, 0.0f);
}

TEST_F(ColorStages, VertexColoursTakeTheirLettersInSlotOrder)
{
    // k = 8 c0 + 4 c1 + c2 + 2 c3; a set bit of the mask is a shared offset.
    const struct {
        u32 k;
        const char* letters;
    } suffixes[] = {{0, "UUUU"}, {1, "UUCU"}, {2, "UUUC"}, {3, "UUCC"}, {4, "UCUU"}, {6, "UCUC"},
                    {9, "CUCU"}, {10, "CUUC"}, {13, "CCCU"}, {15, "CCCC"}};
    for (const auto& s : suffixes) {
        // For k = 6, c1 and c3 are set, so colours 1 and 3 draw per component and the mask keeps
        // bits 0 and 2.
        const u32 uMask = Bm3Color4SharedMask(s.k);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(((uMask >> i) & 1u) != 0, s.letters[i] == 'U') << s.k << " colour " << i;
        }
    }

    // k = 1: colours 0, 1 and 3 draw once, colour 2 three times, in order.
    Bm3ColorSet sets[4] = {};
    for (u32 i = 0; i < 4; ++i) {
        for (u32 k = 0; k < 3; ++k) {
            sets[i].afBase[k] = 0.1f * static_cast<f32>(i + 1);
        }
    }
    // Only the first component of colour 2 gets a range, so the corner check on component 1 can
    // expect the plain bases.
    sets[2].afRange[0] = 0.05f;
    Bm3Rand before = rand;
    Bm3StageInitColorNRand(&init, sets, 4, Bm3Color4SharedMask(1));
    EXPECT_EQ(DrawsSince(before), 6u);
    EXPECT_EQ(init.uCursor, 48u);
    Bm3StageApplyColor4(&draw);
    EXPECT_EQ(draw.uCursor, 48u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(draw.aafColor[i][1], 0.1f * static_cast<f32>(i + 1), 1e-6f) << "corner " << i;
    }

    // Two colours: C, C draw six times, U, U twice.
    Rewind();
    before = rand;
    Bm3StageInitColorNRand(&init, sets, 2, 0);
    EXPECT_EQ(DrawsSince(before), 6u);
    before = rand;
    Rewind();
    Bm3StageInitColorNRand(&init, sets, 2, 3);
    EXPECT_EQ(DrawsSince(before), 2u);

    // Spreads copy one colour, alpha included, over the used corners.
    Rewind();
    const f32 afRed[3] = {1.7f, -0.2f, 0.0f};
    const f32 afZero[3] = {0, 0, 0};
    Bm3StageInitColorRand(&init, afRed, afZero);
    // The alpha is set on the last corner in use, here 3 and for the two-corner spread 1, and has
    // to reach the others from there.
    draw.aafColor[3][3] = 0.5f;
    Bm3StageApplyColorSpread4(&draw);
    for (const f32* p : draw.aafColor) {
        EXPECT_EQ(p[0], 1.0f);
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_EQ(p[3], 0.5f);
    }
    // Channels are clamped before packing, so 1.7 becomes FF and -0.2 becomes 00. Red and alpha
    // are both FF here, so this value does not show which end each occupies.
    EXPECT_EQ(Bm3PackColor(1.7f, -0.2f, 0.0f, 1.0f), 0xFF0000FFu);
    draw.uCursor = 0;
    draw.aafColor[1][3] = 0.25f;
    Bm3StageApplyColorSpread2(&draw);
    EXPECT_EQ(draw.aafColor[0][3], 0.25f);
    EXPECT_EQ(draw.uCursor, 12u);
}

// Every row of the colour and alpha families of the drawn kinds consumes the
// same bytes in all three lists, and draws from the generator only at birth
// and as often as its table gives.
TEST(ColorTables, RowsMatchTheirSlotsAndDraws)
{
    // Expected draws for one table; auDraws[0] belongs to mode 1. A non-null pTable is used in
    // place of the lookup by node, family and layer.
    struct Row {
        u32 uNode;
        Bm3ModuleFamily eFamily;
        u32 uLayer;
        std::vector<u32> auDraws;   // per mode from 1
        const Bm3ModuleTable* pTable = nullptr;
    };
    std::vector<u32> quadDraws = {3, 1, 0, 0};
    for (u32 k = 0; k < 16; ++k) {
        u32 n = 0;
        for (u32 i = 0; i < 4; ++i) {
            // A shared offset costs one draw, separate ones three: k = 0 gives 4, k = 1 gives 6
            // and k = 15 gives 12.
            n += ((Bm3Color4SharedMask(k) >> i) & 1u) ? 1 : 3;
        }
        quadDraws.push_back(n);
    }
    // Four plain modes and sixteen random ones make 20; the remaining 16 entries are modes that
    // must not draw.
    quadDraws.resize(36, 0);
    const Row rows[] = {
        {BM3_NODE_SPRITE, BM3_FAMILY_ALPHA, 0, {0, 1, 0, 0, 1, 1}},
        {BM3_NODE_POINT, BM3_FAMILY_ALPHA, 0, {0, 1, 0, 0, 1, 1}},
        {BM3_NODE_SPRITE, BM3_FAMILY_COLOR, 0, {3, 1, 0, 0}},
        {BM3_NODE_POINT, BM3_FAMILY_COLOR, 0, {3, 1, 0, 0}},
        {BM3_NODE_SPRITE, BM3_FAMILY_LAYER_COLOR, 0, {3, 0, 0}},
        {BM3_NODE_SPRITE, BM3_FAMILY_LAYER_COLOR, 1, {3, 0, 0}},
        {BM3_NODE_SPRITE, BM3_FAMILY_LAYER_ALPHA, 0, {1, 0, 0}},
        {BM3_NODE_SPRITE, BM3_FAMILY_LAYER_ALPHA, 1, {1, 0, 0}},
        {BM3_NODE_STRIP, BM3_FAMILY_COLOR, 0, {3, 1, 0, 0, 2, 6, 2, 6, 0, 0, 0, 0}},
        {BM3_NODE_QUAD, BM3_FAMILY_COLOR, 0, quadDraws, &Bm3VertexColorTable<QUAD_TEST_FIELDS>()},
    };
    // No file: every field reads as 0 and every curve is empty.
    const CBm3File file;
    for (const Row& row : rows) {
        const Bm3ModuleTable& table =
            row.pTable ? *row.pTable : Bm3GetLayerModuleTable(row.uNode, row.eFamily, row.uLayer);
        // The table's count includes mode 0, which has no entry in auDraws; a mode equal to the
        // count is already out of range.
        ASSERT_EQ(table.uCount, row.auDraws.size() + 1) << row.eFamily;
        EXPECT_EQ(Bm3GetModuleMode(table, table.uCount), nullptr);
        for (u32 uMode = 1; uMode < table.uCount; ++uMode) {
            const Bm3ModuleMode* pMode = Bm3GetModuleMode(table, uMode);
            ASSERT_NE(pMode, nullptr);
            std::vector<u8> block(64, 0);
            Bm3Rand rand{};
            Bm3RandSeed(&rand, 1);
            Bm3StageInitContext init{};
            Bm3StageUpdateContext update{};
            Bm3StageDrawContext draw{};
            // The order must match the phase index used below, where 0 is birth.
            Bm3StageContext* apContext[3] = {&init, &update, &draw};
            init.pRandom = update.pRandom = &rand;
            for (Bm3StageContext* c : apContext) {
                c->pData = block.data();
                c->pFile = &file;
            }
            for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
                Bm3Rand before = rand;
                // A phase without a stage leaves its cursor at 0, which passes only if the mode's
                // slot is empty.
                if (pMode->aStage[ph] != nullptr) {
                    pMode->aStage[ph](apContext[ph]);
                }
                EXPECT_EQ(apContext[ph]->uCursor, pMode->uSlotBytes) << row.eFamily << "/" << uMode << " " << ph;
                u32 n = 0;
                // The limit of 16 lies above the largest expected count, 12, so a state that never
                // matches cannot pass for a valid result.
                while (n < 16 && std::memcmp(&before, &rand, sizeof(rand)) != 0) {
                    Bm3RandNext(&before);
                    ++n;
                }
                EXPECT_EQ(n, ph == 0 ? row.auDraws[uMode - 1] : 0u) << row.eFamily << "/" << uMode << " " << ph;
            }
        }
    }
}

}  // namespace
