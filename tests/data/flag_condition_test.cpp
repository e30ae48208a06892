/*
 * Checks how condition texts on flags are turned into comparisons and evaluated, plus the number
 * parsers for such texts. A flag is set first, then SetFlagTest copies its current value into a
 * FlagTest slot beside an operator code and an operand, and EvalFlagTest works from that slot.
 * Other tests fill the slots by hand or call ParseFlagCondition directly, so operators and length
 * limits are checked without the flag table's values. The text table gives each row its own flag
 * value, so its rows do not depend on one another.
 */
#include <string>

#include "data/flag_condition.h"
#include "flag_fixture.h"
#include "system/name_hash.h"

namespace {

// Binds a small flag table with bit, two-bit, 32-bit and 8-bit flags. The name "Nobody" used by
// some rows is left out on purpose: an unlisted flag reads as 0, so "OFF" holds for it and "ON"
// does not.
class FlagConditionTest : public FlagTableTest {
protected:
    void SetUp() override
    {
        FlagTableTest::SetUp();
        Bind({
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Bit"},
            {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "Two"},
            {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Num"},
            {FLAG_KIND_INT8, FLAG_SCOPE_GAME, "Small"},
            {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "Quest_Id"},
        });
    }

    // Sets the flag, builds a test of one pair in slot 1 and evaluates it.
    bool Test(const char* pszFlag, s32 iValue, const char* pszCondition)
    {
        // Must come before SetFlagTest, which stores the flag's value while building the pair; a
        // later change would not reach the test.
        SetFlag(pszFlag, iValue);
        FlagTest test;
        ClearFlagTest(&test);
        SetFlagTest(&test, 1, pszFlag, pszCondition);
        // Filling slot 1 must leave slot 0 as ClearFlagTest left it.
        EXPECT_EQ(test.aiOp[0], FLAG_OP_NONE);
        return EvalFlagTest(&test, 1);
    }
};

}  // namespace

TEST_F(FlagConditionTest, TextsAgainstFlagValues)
{
    // The flag holds a signed 32-bit value, so the unsigned name key is cast to compare equal to
    // it.
    const s32 iQuestKey = static_cast<s32>(CalcNameHash("q1_02"));
    struct Case {
        const char* pszFlag;
        s32 iValue;
        const char* pszCondition;
        bool bTrue;
    };
    // For the two-bit flag, bit 0 answers UNLOCK and bit 1 answers ON: 3 is on and unlocked, 1 is
    // unlocked but off, and a stored 2 reads back as 0, hence locked and off. The 8-bit flag keeps
    // only the low byte as a signed number, so 200 reads as 200 - 256 = -56.
    const Case cases[] = {
        // Two-bit keywords test single bits of the value as read.
        {"Two", 3, "ON", true},
        {"Two", 3, "UNLOCK", true},
        {"Two", 3, "OFF", false},
        {"Two", 1, "ON", false},
        {"Two", 1, "OFF", true},
        {"Two", 1, "UNLOCK", true},
        {"Two", 2, "LOCK", true},  // on but locked reads 0
        {"Two", 2, "ON", false},
        {"Two", 0, "UNLOCK", false},
        {"Two", 3, "3", true},     // other texts follow the common forms
        {"Two", 3, "on", false},   // case matters: letters only, never true
        // "ON" is value == 1 for a bit flag and value >= 1 otherwise.
        {"Bit", 1, "ON", true},
        {"Bit", 0, "ON", false},
        {"Bit", 1, "OFF", false},
        {"Num", 5, "ON", true},
        {"Num", 0, "ON", false},
        {"Num", -4, "ON", false},
        {"Nobody", 0, "ON", false},
        {"Nobody", 0, "OFF", true},
        {"Num", 0, "OFF", true},
        // Operators and numbers.
        {"Num", 5, "==5", true},
        {"Num", 5, "=5", true},
        {"Num", 5, "5", true},
        {"Num", 6, "5", false},
        {"Num", 5, "== 5", true},   // unknown operator part, number follows: equality
        {"Num", 5, "x5y", true},    // letters after the first digit are dropped
        {"Num", 5, "abc", false},   // letters only: never true
        {"Num", 0, "", false},
        {"Num", 3, "!=", true},     // a listed operator without a number compares with 0
        {"Num", 0, "!=", false},
        {"Num", 6, ">5", true},
        {"Num", 5, ">5", false},
        {"Num", 4, "<5", true},
        {"Num", 5, ">=5", true},
        {"Num", 4, ">=5", false},
        {"Num", 5, "<=5", true},
        {"Num", 6, "<=5", false},
        {"Num", 4, "!=5", true},
        {"Num", 4, "<>4", false},
        {"Num", -3, ">=-3", true},
        {"Num", -4, ">=-3", false},
        {"Num", -1, "=5-", true},   // '-' after a digit: the number is -1
        {"Num", 5, "=5-", false},
        {"Num", 0, "-", true},      // "-" alone is 0
        {"Small", 200, "=-56", true},
        // A text starting with 'q' compares with its name key.
        {"Quest_Id", iQuestKey, "q1_02", true},
        {"Quest_Id", iQuestKey, "q1_03", false},
        {"Quest_Id", 0, "q1_02", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Test(c.pszFlag, c.iValue, c.pszCondition), c.bTrue)
            << c.pszFlag << "=" << c.iValue << " \"" << c.pszCondition << "\"";
    }
}

TEST_F(FlagConditionTest, OperatorCodesAndBitTests)
{
    struct Case {
        s32 iOp;
        s32 iValue;
        s32 iOperand;
        bool bTrue;
    };
    // INT32_MIN against INT32_MAX catches a comparison done by subtraction, which would overflow.
    // For the bit operators, 6 & 3 = 2 has a common bit while 4 & 3 = 0 has none. Codes outside
    // the listed ones, 8 and -2, evaluate to false.
    const Case cases[] = {
        {FLAG_OP_NONE, 0, 0, false}, {FLAG_OP_EQ, -1, -1, true},   {FLAG_OP_GT, -1, -2, true},
        {FLAG_OP_LT, INT32_MIN, INT32_MAX, true},                  {FLAG_OP_GE, 3, 3, true},
        {FLAG_OP_LE, 4, 3, false},   {FLAG_OP_NE, 1, 1, false},    {FLAG_OP_ANY_BIT, 6, 3, true},
        {FLAG_OP_ANY_BIT, 4, 3, false},                            {FLAG_OP_NO_BIT, 4, 3, true},
        {FLAG_OP_NO_BIT, 6, 3, false},                             {8, 1, 1, false},
        {-2, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Both slots get the same triple, so each index must give the same answer.
        const FlagTest test{{c.iOp, c.iOp}, {c.iValue, c.iValue}, {c.iOperand, c.iOperand}};
        EXPECT_EQ(EvalFlagTest(&test, 0), c.bTrue) << "op " << c.iOp;
        EXPECT_EQ(EvalFlagTest(&test, 1), c.bTrue) << "op " << c.iOp;
    }
}

TEST_F(FlagConditionTest, SlotsNullTextsAndOverlongParts)
{
    SetFlag("Num", 7);
    FlagTest test;
    ClearFlagTest(&test);
    SetFlagTest(&test, 0, "Num", ">5");
    SetFlagTest(&test, 1, "Num", nullptr);  // leaves slot 1 as cleared
    // Slot numbers outside 0 and 1 are ignored; the checks below show that neither real slot was
    // overwritten.
    SetFlagTest(&test, 2, "Num", "=7");     // no such slot
    SetFlagTest(&test, -1, "Num", "=7");
    EXPECT_EQ(test.aiOp[0], FLAG_OP_GT);
    EXPECT_EQ(test.aiValue[0], 7);
    EXPECT_EQ(test.aiOperand[0], 5);
    EXPECT_EQ(test.aiOp[1], FLAG_OP_NONE);
    EXPECT_EQ(test.aiValue[1], 0);
    EXPECT_TRUE(EvalFlagTest(&test, 0));
    EXPECT_FALSE(EvalFlagTest(&test, 1));
    EXPECT_FALSE(EvalFlagTest(&test, 2));

    // A part of 63 characters is taken; 64 refuse the text.
    const std::string longest(FLAG_CONDITION_PART_MAX - 1, '0');
    // The zeros plus the 7 make exactly FLAG_CONDITION_PART_MAX digits; the "=" belongs to the
    // operator part and does not count towards the number.
    ParseFlagCondition(&test, 0, FLAG_KIND_INT32, ("=" + longest + "7").c_str());
    EXPECT_EQ(test.aiOp[0], FLAG_OP_EQ);
    EXPECT_EQ(test.aiOperand[0], 7);
    // One digit more refuses the whole text, and the slot drops back to FLAG_OP_NONE instead of
    // keeping the equality from the call before.
    ParseFlagCondition(&test, 0, FLAG_KIND_INT32, ("=" + longest + "07").c_str());
    EXPECT_EQ(test.aiOp[0], FLAG_OP_NONE);
    // The operator part has the same limit: 64 spaces are refused, while 63 pass as an unknown
    // operator and fall back to equality.
    ParseFlagCondition(&test, 0, FLAG_KIND_INT32, (std::string(64, ' ') + "7").c_str());
    EXPECT_EQ(test.aiOp[0], FLAG_OP_NONE);
    ParseFlagCondition(&test, 0, FLAG_KIND_INT32, (std::string(63, ' ') + "7").c_str());
    EXPECT_EQ(test.aiOp[0], FLAG_OP_EQ);
}

TEST(FlagNumbers, ParseIntAndParseHex)
{
    struct Case {
        const char* pszText;
        s32 iLength;
        s32 iValue;
    };
    // The length bounds the read, so "123" with length 2 gives 12, and a null text or negative
    // length gives 0. A character that is neither a digit nor a leading minus makes the result -1,
    // which cannot be told from a real "-1".
    const Case ints[] = {
        {"123", 3, 123}, {"123", 2, 12},  {"-45", 3, -45}, {"", 0, 0},      {"-", 1, 0},
        {"1-2", 3, -1},  {"12a", 3, -1},  {"--1", 3, -1},  {" 1", 2, -1},   {nullptr, 3, 0},
        {"2147483647", 10, INT32_MAX},    {"-2147483648", 11, INT32_MIN},   {"7", -1, 0},
    };
    for (const Case& c : ints) {
        EXPECT_EQ(ParseInt(c.pszText, c.iLength), c.iValue) << (c.pszText ? c.pszText : "(null)");
    }
    // Far more digits than fit wrap without fault.
    const std::string many(60, '9');
    ParseInt(many.c_str(), static_cast<s32>(many.size()));

    // Unlike ParseInt, a bad character ends the number and keeps what was read so far: "1g2" gives
    // 1, and "g" gives 0.
    const Case hexes[] = {
        {"ff", 2, 255}, {"A0", 2, 160}, {"fF", 1, 15}, {"1g2", 3, 1}, {"g", 1, 0},
        {"", 0, 0},     {"12", 0, 0},   {nullptr, 2, 0}, {"7fffffff", 8, INT32_MAX},
    };
    for (const Case& c : hexes) {
        EXPECT_EQ(ParseHex(c.pszText, c.iLength), c.iValue) << (c.pszText ? c.pszText : "(null)");
    }
}
