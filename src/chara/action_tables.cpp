/*
 * Answers two questions about an action given by category and number: which motion it plays and
 * whether that loops, and which gravity, turn speed and request windows apply. The motion pairs
 * are constant arrays joined in one map, while the parameter records are computed by BuildParam
 * and stored when the first valid GetActionParam call arrives. Both lookups return null outside
 * the tables, so callers have to test the result. The tables share one numbering, so an action
 * added to one needs its row in the other.
 */
#include "chara/action_tables.h"

#include <array>
#include <initializer_list>

namespace {

// The position in each of these arrays is the action number, so inserting an entry shifts all
// later ones: kJump[3] is {13, 1}, so number 3 of category 4 loops motion 13.
constexpr ActionMotionPair kStand[] = {{0, 1}, {1, 1}, {2, 1}};
constexpr ActionMotionPair kWalk[] = {{3, 1}, {5, 1}, {4, 1}, {6, 1}};
constexpr ActionMotionPair kDash[] = {{7, 1}, {8, 1}, {9, 0}};
constexpr ActionMotionPair kJump[] = {{10, 0}, {11, 0}, {12, 0}, {13, 1}, {14, 0}, {15, 0}, {16, 1}, {17, 0}};
constexpr ActionMotionPair kRecover[] = {{15, 0}};
constexpr ActionMotionPair kDamage[] = {
    {0, 0},  {0, 0},  {39, 0}, {42, 0}, {40, 0}, {41, 0}, {43, 0}, {46, 0}, {44, 0}, {45, 0},
    {53, 0}, {54, 1}, {55, 0}, {56, 0}, {57, 0}, {58, 0}, {59, 1}, {60, 0}, {65, 0}, {66, 1},
    {67, 0}, {68, 1}, {69, 0}, {61, 0}, {62, 0}, {63, 1}, {64, 0}, {70, 0}, {71, 1}, {72, 0},
    {73, 1}, {74, 0}, {75, 0}, {76, 1}, {77, 0}, {50, 0}, {51, 1}, {52, 0}, {47, 0}, {48, 1},
    {49, 0}, {2, 1},  {69, 0}, {77, 0}, {59, 1}, {60, 0}, {52, 0}, {78, 1}};
constexpr ActionMotionPair kDeath[] = {{80, 0}, {81, 1}, {-1, 0}, {0, 0}, {47, 0}, {50, 0}};
constexpr ActionMotionPair kPartner[] = {{0, 1}, {0, 1}, {116, 0}, {117, 0}, {-1, 0}, {118, 0}};
constexpr ActionMotionPair kContact[] = {{33, 0}, {34, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}};

template <size_t N>
constexpr s32 Count(const ActionMotionPair (&)[N])
{
    return static_cast<s32>(N);
}

// Array order is the category number. The null entry holds place 3 so that the later categories
// keep their index.
const ActionMotionMap kBuiltinMap = {
    {kStand, kWalk, kDash, nullptr, kJump, kRecover, kDamage, kDeath, kPartner, kContact},
    {Count(kStand), Count(kWalk), Count(kDash), 0, Count(kJump), Count(kRecover), Count(kDamage), Count(kDeath),
     Count(kPartner), Count(kContact)},
};

// Numbers per category; category 3 has no records.
constexpr s32 kParamCount[ACTION_CATEGORY_COUNT] = {3, 4, 3, 0, 8, 1, 48, 6, 6, 6};

struct Window {
    s32 iCat;
    f32 fFrom;
};

// Closes all categories first, then opens the listed ones from fFrom with no end. For {{1, 7}, {3,
// 0}} category 1 opens at 7, category 3 at 0, and the other eight stay closed.
ActionParam MakeParam(f32 fGravity, f32 fTurn, u8 bFollow, bool bCancel, std::initializer_list<Window> windows)
{
    ActionParam p{};
    p.fGravity = fGravity;
    p.fTurnSpeed = fTurn;
    p.bFollowRot = bFollow;
    p.fWordA = bCancel ? 0.0f : ACTION_WINDOW_NEVER;
    p.fWordB = bCancel ? ACTION_WINDOW_NO_END : ACTION_WINDOW_NEVER;
    for (s32 c = 0; c < ACTION_CATEGORY_COUNT; ++c) {
        // Both ends get the large negative value, so the window is over long before action time 0.
        p.afOpenFrom[c] = ACTION_WINDOW_NEVER;
        p.afOpenUntil[c] = ACTION_WINDOW_NEVER;
    }
    for (const Window& w : windows) {
        p.afOpenFrom[w.iCat] = w.fFrom;
        p.afOpenUntil[w.iCat] = ACTION_WINDOW_NO_END;
    }
    return p;
}

bool IsIn(s32 n, std::initializer_list<s32> list)
{
    for (s32 v : list) {
        if (v == n) {
            return true;
        }
    }
    return false;
}

// Category 3 has no case of its own and would fall to the default; its count of 0 in kParamCount
// keeps the table from asking for it.
ActionParam BuildParam(s32 c, s32 n)
{
    switch (c) {
    case 0:
        return MakeParam(3.0f, 32.0f, 1, true, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {8, 0}});
    case 1:
        return MakeParam(4.5f, 32.0f, 1, true, {{2, 0}, {3, 0}, {4, 0}, {8, 0}});
    case 2:
        if (n == 0) {
            return MakeParam(3.0f, 32.0f, 1, true, {{3, 0}, {4, 0}, {8, 0}});
        }
        if (n == 1) {
            return MakeParam(7.5f, 32.0f, 1, true, {{2, 0}, {3, 0}, {4, 0}, {8, 0}});
        }
        return MakeParam(3.0f, 32.0f, 0, false, {{1, 7}, {2, 7}, {3, 0}, {4, 0}, {8, 0}});
    case 4:
        switch (n) {
        case 0:
            return MakeParam(3.0f, 32.0f, 0, false, {});
        case 1:
            return MakeParam(3.0f, 32.0f, 0, true, {{3, 3}, {4, 0}, {8, 0}});
        case 2:
        case 6:
            return MakeParam(3.0f, 32.0f, 0, true, {{3, 0}, {4, 0}, {8, 0}});
        case 3:
        case 5:
            return MakeParam(2.25f, 32.0f, 0, true, {{3, 0}, {4, 0}, {8, 0}});
        default:  // 4 and 7: landings
            return MakeParam(3.0f, 32.0f, 0, false, {{1, 7}, {2, 7}, {3, 3}, {8, 3}});
        }
    case 5:
        return MakeParam(2.25f, 32.0f, 0, false, {{3, 5}, {8, 5}, {4, 3}});
    case 6:
        if ((n >= 2 && n <= 9) || n == 13) {
            return MakeParam(3.0f, 0.0f, 0, false, {{3, 5}, {4, 3}});
        }
        if (n == 10) {
            return MakeParam(0.09f, 0.0f, 0, false, {{5, 5}});
        }
        if (n == 11) {
            return MakeParam(2.25f, 0.0f, 0, false, {{5, 0}});
        }
        if (IsIn(n, {12, 14, 15, 17, 18, 19, 22, 24, 26, 27, 28, 31, 32, 34})) {
            return MakeParam(3.0f, 0.0f, 0, false, {{5, 5}});
        }
        if (IsIn(n, {16, 20, 21, 25, 29, 30, 33, 42, 43})) {
            return MakeParam(3.0f, 0.0f, 0, false, {{5, 0}});
        }
        // Numbers 0, 1, 23, 35 to 41 and 44 to 47 end up here and open no category.
        return MakeParam(3.0f, 0.0f, 0, false, {});
    case 7:
        if (n <= 2) {
            return MakeParam(3.0f, 32.0f, 0, false, {});
        }
        return ActionParam{};  // every word 0
    case 8:
        return MakeParam(0.0f, 0.0f, 0, false, {});
    default:  // 9
        return MakeParam(0.0f, 32.0f, 0, false, {});
    }
}

struct ParamTable {
    // 48 is the count of category 6, the largest in kParamCount; a larger count there needs a
    // larger array. The constructor does not fill rows past a category's count.
    std::array<ActionParam, 48> aRows[ACTION_CATEGORY_COUNT];
    ParamTable()
    {
        for (s32 c = 0; c < ACTION_CATEGORY_COUNT; ++c) {
            for (s32 n = 0; n < kParamCount[c]; ++n) {
                aRows[c][size_t(n)] = BuildParam(c, n);
            }
        }
    }
};

const ParamTable& Params()
{
    // Built once, on the first call; the language makes concurrent first callers wait for the
    // finished table.
    static const ParamTable s_table;
    return s_table;
}

}  // namespace

const ActionMotionMap* GetBuiltinActionMotionMap() { return &kBuiltinMap; }

const ActionMotionPair* FindActionMotionPair(const ActionMotionMap* pMap, s32 iCat, s32 iNo)
{
    // The null array test is what turns category 3 away in the built-in map.
    if (pMap == nullptr || iCat < 0 || iCat >= ACTION_CATEGORY_COUNT || pMap->apPairs[iCat] == nullptr) {
        return nullptr;
    }
    if (iNo < 0 || iNo >= pMap->anCount[iCat]) {
        return nullptr;
    }
    return &pMap->apPairs[iCat][iNo];
}

const ActionParam* GetActionParam(s32 iCat, s32 iNo)
{
    if (iCat < 0 || iCat >= ACTION_CATEGORY_COUNT || iNo < 0 || iNo >= kParamCount[iCat]) {
        return nullptr;
    }
    return &Params().aRows[iCat][size_t(iNo)];
}
