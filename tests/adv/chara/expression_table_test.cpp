// The expression tables and the call sequence that shows an expression.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/adv_character_expr.h"

namespace {

// A portrait that writes down every layer, variant and track call.
struct RecordingPortrait {
    // Calls are kept as text in the order they came in, so a test can compare a whole sequence at
    // once. AdvApplyExpression accepts this struct in place of a real portrait because it has the
    // same method names.
    std::vector<std::string> calls;
    void SetLayerVisible(s32 id, s32 b) { calls.push_back((b ? "show " : "hide ") + std::to_string(id)); }
    // std::to_string writes a float with six decimals, so an opacity of 1 is recorded as
    // "1.000000", the form Shown expects.
    void SetLayerOpacity(s32 id, f32 f) { calls.push_back("opacity " + std::to_string(id) + " " + std::to_string(f)); }
    void SelectPartVariant(s32 t, s32 v) { calls.push_back("variant " + std::to_string(t) + " " + std::to_string(v)); }
    s32 SetLipSyncTracks(s32 a, s32 b, s32 c)
    {
        calls.push_back("tracks " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        return 1;
    }
};

// The hides every expression of model 0 starts with: each expression's
// base-face layers, then its own.
std::vector<std::string> Model0Hides()
{
    std::vector<std::string> v;
    // The loop runs over the 31 expressions of model 0, and only four of them name layers. The
    // result is 13 hides in this order: 19, then 4 5 6 19 27, then 7 8 9 21 28 33, then 23. Layer
    // 19 comes twice because repeats are not filtered out.
    for (s32 i = 0; i < 31; ++i) {
        const std::vector<std::vector<s32>> lists = {
            i == 17 ? std::vector<s32>{4, 5, 6} : i == 26 ? std::vector<s32>{7, 8, 9} : std::vector<s32>{},
            i == 1    ? std::vector<s32>{19}
            : i == 17 ? std::vector<s32>{19, 27}
            : i == 26 ? std::vector<s32>{21, 28, 33}
            : i == 29 ? std::vector<s32>{23}
                      : std::vector<s32>{}};
        for (const auto& l : lists) {
            for (s32 id : l) {
                v.push_back("hide " + std::to_string(id));
            }
        }
    }
    return v;
}

std::vector<std::string> Shown(const std::vector<s32>& ids)
{
    std::vector<std::string> v;
    // Each layer is made visible first and then set to full opacity, one pair of calls per layer,
    // in the order of the list.
    for (s32 id : ids) {
        v.push_back("show " + std::to_string(id));
        v.push_back("opacity " + std::to_string(id) + " 1.000000");
    }
    return v;
}

TEST(AdvExprTable, CountsBaseFacesAndTellingRows)
{
    // One count per model, 21 in all. A new expression changes its model's count here and also the
    // total of 522 below.
    const s32 anCounts[ADV_EXPR_MODELS] = {31, 33, 26, 24, 27, 32, 27, 27, 27, 26, 26,
                                           25, 20, 21, 19, 17, 19, 20, 23, 26, 26};
    s32 nTotal = 0;
    for (s32 m = 0; m < ADV_EXPR_MODELS; ++m) {
        EXPECT_EQ(anCounts[m], AdvGetExprCount(m)) << "model " << m;
        EXPECT_EQ(0, AdvExprCountTable[m].nReserved);
        nTotal += AdvGetExprCount(m);
        const AdvExprEntry* p0 = AdvGetExpr(m, 0);
        // The entry is read through right after this, so a null pointer has to stop the test here.
        ASSERT_NE(nullptr, p0);
        EXPECT_EQ(1, p0->nBaseFace) << "expression 0 is the neutral face, model " << m;
        EXPECT_EQ(0, p0->nVariant);
        EXPECT_EQ(0, p0->nLayerCount);
        EXPECT_EQ(nullptr, AdvGetExpr(m, anCounts[m])) << "one past the last, model " << m;
    }
    EXPECT_EQ(522, nTotal);
    // A model outside 0 to 20 has no expressions rather than being an error, and an index outside
    // a model gives a null entry.
    EXPECT_EQ(0, AdvGetExprCount(-1));
    EXPECT_EQ(0, AdvGetExprCount(21));
    EXPECT_EQ(nullptr, AdvGetExpr(0, -1));
    EXPECT_EQ(nullptr, AdvGetExpr(15, 17)) << "model 15 has 17 expressions";

    struct Face {
        s16 a, b, c;
        std::vector<s16> layers;
    };
    // Tracks alone do not tell the faces apart: 0, 1 and 6 share 5 6 7, and 4 and 5 share 16 17
    // 18. Faces 0 and 1 are equal in every column, yet the index matters, since a character with
    // base face 0 takes no lip-sync.
    const Face faces[ADV_BASE_FACES] = {{5, 6, 7, {}},          {5, 6, 7, {}},          {10, 11, 12, {4, 5, 6}},
                                        {13, 14, 15, {7, 8, 9}}, {16, 17, 18, {10, 11, 12}}, {16, 17, 18, {15, 16, 17}},
                                        {5, 6, 7, {30, 34, 35}}};
    for (s32 b = 0; b < ADV_BASE_FACES; ++b) {
        const AdvBaseFaceEntry* p = AdvGetBaseFace(b);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(faces[b].a, p->anTracks[0]) << "base face " << b;
        EXPECT_EQ(faces[b].b, p->anTracks[1]);
        EXPECT_EQ(faces[b].c, p->anTracks[2]);
        // With a layer count of 0 both ends of the range are the same, so the vector is empty and
        // pLayers is not read.
        EXPECT_EQ(std::vector<s16>(p->pLayers, p->pLayers + p->nLayerCount), faces[b].layers) << "base face " << b;
    }
    EXPECT_EQ(nullptr, AdvGetBaseFace(7));
    EXPECT_EQ(nullptr, AdvGetBaseFace(-1));

    struct Row {
        s32 m, n;
        s16 nBase, nVariant;
        std::vector<s16> layers;
    };
    // Together the rows use each of the seven base faces at least once. The last one, expression
    // 32 of model 1, is also the last entry of a model with 33.
    const Row rows[] = {{0, 1, 1, 0, {19}},      {0, 17, 2, 2, {19, 27}},  {0, 26, 3, 7, {21, 28, 33}},
                        {0, 29, 0, 8, {23}},     {12, 19, 6, 0, {29}},     {15, 14, 5, 5, {18, 19}},
                        {2, 21, 4, 8, {22, 26}}, {1, 32, 1, 0, {}}};
    for (const Row& r : rows) {
        const AdvExprEntry* p = AdvGetExpr(r.m, r.n);
        ASSERT_NE(nullptr, p) << r.m << "/" << r.n;
        EXPECT_EQ(r.nBase, p->nBaseFace) << r.m << "/" << r.n;
        EXPECT_EQ(r.nVariant, p->nVariant) << r.m << "/" << r.n;
        EXPECT_EQ(0, p->nReserved);
        EXPECT_EQ(std::vector<s16>(p->pLayers, p->pLayers + p->nLayerCount), r.layers) << r.m << "/" << r.n;
    }
}

TEST(AdvExprTable, MotionExpressionsStayInsideTheirArrays)
{
    // The arguments are model, pose and motion, and the result is the expression the motion
    // brings, or −1 for none. The lookup has to check all three, since each can lie outside its
    // own array.
    EXPECT_EQ(4, AdvGetMotionExpr(0, 0, 0));
    // Past a pose's motions, past a model's poses, models without entries
    // and models outside the table: no expression.
    const s32 cases[][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {20, 0, 0}, {21, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(-1, AdvGetMotionExpr(c[0], c[1], c[2])) << c[0] << "/" << c[1] << "/" << c[2];
    }
}

TEST(AdvExprTable, ShowingAnExpressionHidesEveryOtherThenShowsItsOwn)
{
    struct Case {
        s32 n;
        std::vector<s32> shown;  // base face's layers, then the expression's
        s32 nVariant;
        const char* pszTracks;
    };
    // These are the four expressions of model 0 that name layers; their base faces are 1, 2, 3 and
    // 0.
    const Case cases[] = {
        {1, {19}, 0, "tracks 5 6 7"},
        {17, {4, 5, 6, 19, 27}, 2, "tracks 10 11 12"},
        {26, {7, 8, 9, 21, 28, 33}, 7, "tracks 13 14 15"},
        {29, {23}, 8, "tracks 5 6 7"},
    };
    for (const Case& c : cases) {
        RecordingPortrait p;
        ASSERT_TRUE(AdvApplyExpression(p, 0, c.n));
        // The hides have to come before the shows. Layer 19 belongs to expression 17 but is also
        // in the hide list, so a hide after its show would leave it dark. The variants of parts 8
        // and 9 and the lip-sync tracks follow last.
        std::vector<std::string> want = Model0Hides();
        for (const std::string& s : Shown(c.shown)) {
            want.push_back(s);
        }
        want.push_back("variant 8 " + std::to_string(c.nVariant));
        want.push_back("variant 9 " + std::to_string(c.nVariant));
        want.push_back(c.pszTracks);
        EXPECT_EQ(want, p.calls) << "expression " << c.n;
    }

    // Model 12 expression 19: base face 6 brings layers 30, 34, 35.
    RecordingPortrait p12;
    ASSERT_TRUE(AdvApplyExpression(p12, 12, 19));
    // The last 11 calls are four layers with two calls each, two variants and one track call. Only
    // this tail is compared, so the hides of model 12 need not be listed.
    const std::vector<std::string> tail(p12.calls.end() - 11, p12.calls.end());
    std::vector<std::string> want = Shown({30, 34, 35, 29});
    want.insert(want.end(), {"variant 8 0", "variant 9 0", "tracks 5 6 7"});
    EXPECT_EQ(want, tail);

    // Outside the model's expressions nothing is called.
    for (const auto& [m, n] : {std::pair{15, 17}, {0, 31}, {0, -1}, {21, 0}, {-1, 0}}) {
        // A fresh recorder for each pair shows that the range is checked before the first hide; a
        // refused expression must not leave the face with its layers already hidden.
        RecordingPortrait none;
        EXPECT_FALSE(AdvApplyExpression(none, m, n)) << m << "/" << n;
        EXPECT_TRUE(none.calls.empty()) << m << "/" << n;
    }
}

}  // namespace
