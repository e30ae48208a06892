// The expression tables' data. Rows not written out here are the neutral
// face {base face 1, variant 0, no layers}; a pose or motion not listed
// brings no expression. Replace rows here as the portrait art defines them.
#include <array>
#include <initializer_list>

#include "adv/adv_character_expr.h"

namespace {

// A row to write over the neutral face: n is the expression number, which is also the index in the
// model's array. When two rows carry the same n, the later one wins.
struct ExprRow {
    s32 n;
    AdvExprEntry e;
};

// N neutral expressions with the given rows written over them.
template <size_t N>
constexpr std::array<AdvExprEntry, N> Exprs(std::initializer_list<ExprRow> rows = {})
{
    std::array<AdvExprEntry, N> a{};
    for (AdvExprEntry& e : a) {
        // Neutral rows name base face 1 and not 0, because a character gets no lip-sync while its
        // expression's base face is 0; rows left zero-filled would silence the mouth.
        e = {1, 0, 0, 0, nullptr};
    }
    for (const ExprRow& r : rows) {
        // The models are constexpr, so a row number outside 0..N−1 stops the build instead of
        // writing past the array.
        a[static_cast<size_t>(r.n)] = r.e;
    }
    return a;
}

// The layer count is deduced from the array, so count and list cannot disagree. The row keeps only
// a pointer to the list, so the list must have static storage, as the arrays below do.
template <size_t L>
constexpr AdvExprEntry Expr(s16 nBaseFace, s16 nVariant, const s16 (&layers)[L])
{
    return {nBaseFace, nVariant, static_cast<s16>(L), 0, layers};
}

// Every row names a base face 0..6 and at most three layers, as listed.
template <size_t N>
constexpr bool RowsValid(const std::array<AdvExprEntry, N>& a)
{
    // The last condition ties count and pointer together: AdvApplyExpression reads nLayerCount ids
    // through pLayers without a null test, so a count above 0 needs a list.
    for (const AdvExprEntry& e : a) {
        if (e.nBaseFace < 0 || e.nBaseFace >= ADV_BASE_FACES || e.nLayerCount < 0 ||
            e.nLayerCount > ADV_EXPR_MAX_LAYERS || (e.nLayerCount > 0) != (e.pLayers != nullptr)) {
            return false;
        }
    }
    return true;
}

// ---- layer lists
constexpr s16 kBase2[] = {4, 5, 6};
constexpr s16 kBase3[] = {7, 8, 9};
constexpr s16 kBase4[] = {10, 11, 12};
constexpr s16 kBase5[] = {15, 16, 17};
constexpr s16 kBase6[] = {30, 34, 35};

constexpr s16 kM00E01[] = {19};
// Layer 19 also belongs to expression 1. Sharing works because AdvApplyExpression hides the layers
// of all the model's expressions first and shows those of the chosen one afterwards.
constexpr s16 kM00E17[] = {19, 27};
constexpr s16 kM00E26[] = {21, 28, 33};
constexpr s16 kM00E29[] = {23};
constexpr s16 kM02E21[] = {22, 26};
constexpr s16 kM12E19[] = {29};
constexpr s16 kM15E14[] = {18, 19};

// ---- expressions per model
constexpr auto kModel00 = Exprs<31>({
    {1, Expr(1, 0, kM00E01)},
    {17, Expr(2, 2, kM00E17)},
    {26, Expr(3, 7, kM00E26)},
    {29, Expr(0, 8, kM00E29)},
});
// The template argument is the model's number of expressions. It feeds AdvExprCountTable through
// size() and the total asserted at the end, so a changed count needs that total changed too.
constexpr auto kModel01 = Exprs<33>();
constexpr auto kModel02 = Exprs<26>({{21, Expr(4, 8, kM02E21)}});
constexpr auto kModel03 = Exprs<24>();
constexpr auto kModel04 = Exprs<27>();
constexpr auto kModel05 = Exprs<32>();
constexpr auto kModel06 = Exprs<27>();
constexpr auto kModel07 = Exprs<27>();
constexpr auto kModel08 = Exprs<27>();
constexpr auto kModel09 = Exprs<26>();
constexpr auto kModel10 = Exprs<26>();
constexpr auto kModel11 = Exprs<25>();
constexpr auto kModel12 = Exprs<20>({{19, Expr(6, 0, kM12E19)}});
constexpr auto kModel13 = Exprs<21>();
constexpr auto kModel14 = Exprs<19>();
constexpr auto kModel15 = Exprs<17>({{14, Expr(5, 5, kM15E14)}});
constexpr auto kModel16 = Exprs<19>();
constexpr auto kModel17 = Exprs<20>();
constexpr auto kModel18 = Exprs<23>();
constexpr auto kModel19 = Exprs<26>();
constexpr auto kModel20 = Exprs<26>();

// ---- motions per model and pose
constexpr AdvMotionExprEntry kM00P00Motions[] = {{0, 4}};
constexpr AdvMotionExprPose kM00Poses[] = {{kM00P00Motions, 1}};

}  // namespace

// Indexed by model number, so the order must match AdvExprCountTable: a swapped pair would bound
// one model's array by another's length.
const AdvExprEntry* const AdvExprTable[ADV_EXPR_MODELS] = {
    kModel00.data(), kModel01.data(), kModel02.data(), kModel03.data(), kModel04.data(), kModel05.data(),
    kModel06.data(), kModel07.data(), kModel08.data(), kModel09.data(), kModel10.data(), kModel11.data(),
    kModel12.data(), kModel13.data(), kModel14.data(), kModel15.data(), kModel16.data(), kModel17.data(),
    kModel18.data(), kModel19.data(), kModel20.data(),
};

#define ADV_EXPR_COUNT(a) {static_cast<s16>(a.size()), 0}
const AdvExprCount AdvExprCountTable[ADV_EXPR_MODELS] = {
    ADV_EXPR_COUNT(kModel00), ADV_EXPR_COUNT(kModel01), ADV_EXPR_COUNT(kModel02), ADV_EXPR_COUNT(kModel03),
    ADV_EXPR_COUNT(kModel04), ADV_EXPR_COUNT(kModel05), ADV_EXPR_COUNT(kModel06), ADV_EXPR_COUNT(kModel07),
    ADV_EXPR_COUNT(kModel08), ADV_EXPR_COUNT(kModel09), ADV_EXPR_COUNT(kModel10), ADV_EXPR_COUNT(kModel11),
    ADV_EXPR_COUNT(kModel12), ADV_EXPR_COUNT(kModel13), ADV_EXPR_COUNT(kModel14), ADV_EXPR_COUNT(kModel15),
    ADV_EXPR_COUNT(kModel16), ADV_EXPR_COUNT(kModel17), ADV_EXPR_COUNT(kModel18), ADV_EXPR_COUNT(kModel19),
    ADV_EXPR_COUNT(kModel20),
};
#undef ADV_EXPR_COUNT

// Faces 0 and 1 hold the same data and differ only by their number, which decides whether lip-sync
// runs. Faces 4 and 5 share tracks 16..18 and differ in their layers.
const AdvBaseFaceEntry AdvBaseFaceTable[ADV_BASE_FACES] = {
    {{5, 6, 7}, 0, nullptr},
    {{5, 6, 7}, 0, nullptr},
    {{10, 11, 12}, 3, kBase2},
    {{13, 14, 15}, 3, kBase3},
    {{16, 17, 18}, 3, kBase4},
    {{16, 17, 18}, 3, kBase5},
    {{5, 6, 7}, 3, kBase6},
};

// Only model 0 is written out; the other rows are zero-filled, and AdvGetMotionExpr reads their
// null pPoses as "no expression".
const AdvMotionExprModel AdvMotionExprTable[ADV_EXPR_MODELS] = {
    {kM00Poses, 1},
};

// Checked while compiling, so the run-time lookups can follow base faces and layer lists without
// testing them again.
static_assert(RowsValid(kModel00) && RowsValid(kModel01) && RowsValid(kModel02) && RowsValid(kModel03) &&
              RowsValid(kModel04) && RowsValid(kModel05) && RowsValid(kModel06) && RowsValid(kModel07) &&
              RowsValid(kModel08) && RowsValid(kModel09) && RowsValid(kModel10) && RowsValid(kModel11) &&
              RowsValid(kModel12) && RowsValid(kModel13) && RowsValid(kModel14) && RowsValid(kModel15) &&
              RowsValid(kModel16) && RowsValid(kModel17) && RowsValid(kModel18) && RowsValid(kModel19) &&
              RowsValid(kModel20));
static_assert(kModel00.size() + kModel01.size() + kModel02.size() + kModel03.size() + kModel04.size() +
                  kModel05.size() + kModel06.size() + kModel07.size() + kModel08.size() + kModel09.size() +
                  kModel10.size() + kModel11.size() + kModel12.size() + kModel13.size() + kModel14.size() +
                  kModel15.size() + kModel16.size() + kModel17.size() + kModel18.size() + kModel19.size() +
                  kModel20.size() ==
              522);
