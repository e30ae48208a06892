// Flag conditions: a flag name paired with a short condition text ("ON",
// "UNLOCK", "q1_02", ">=3", ...) becomes a test record that is evaluated
// against the flag's value.
//
// Grammar of a condition text for a flag of kind k (-1: undefined), exact and
// case-sensitive:
//   two-bit flags only: "ON" / "UNLOCK" test that bit 2 / bit 1 is set,
//                       "OFF" / "LOCK" that it is clear;
//   "ON"   value == 1 for a bit flag, value >= 1 for any other kind;
//   "OFF"  value == 0;
//   "q..." value == name key of the whole text;
//   otherwise an operator part (everything before the first digit or '-')
//   and a number part (the digits and '-' from there on, other characters
//   dropped): "==" "=" "!=" "<>" ">" "<" ">=" "<="; an unknown operator part
//   tests equality when a number follows and is never true otherwise.
// A text whose operator or number part exceeds 63 characters is refused
// (never true).
#pragma once

#include "base/types.h"

enum FlagOp : s32 {
    FLAG_OP_NONE = -1,    // never true
    FLAG_OP_EQ = 0,
    FLAG_OP_GT = 1,
    FLAG_OP_LT = 2,
    FLAG_OP_GE = 3,
    FLAG_OP_LE = 4,
    FLAG_OP_NE = 5,
    FLAG_OP_ANY_BIT = 6,  // (value & operand) != 0
    FLAG_OP_NO_BIT = 7,   // (value & operand) == 0
};

// Two condition slots; a slot whose operator is -1 is not tested.
struct FlagTest {
    s32 aiOp[2];
    s32 aiValue[2];
    s32 aiOperand[2];
};
static_assert(sizeof(FlagTest) == 24);

constexpr s32 FLAG_CONDITION_PART_MAX = 63;

void ClearFlagTest(FlagTest* pTest);
// Reads the flag's value into the slot and parses the text against its kind;
// a null text leaves the slot as it was. Slots outside 0..1 are ignored.
void SetFlagTest(FlagTest* pTest, s32 iSlot, const char* pszFlagName, const char* pszCondition);
void ParseFlagCondition(FlagTest* pTest, s32 iSlot, s32 iKind, const char* pszText);
bool EvalFlagTest(const FlagTest* pTest, s32 iSlot);

// Signed decimal value of exactly iLength characters: an optional leading
// '-', then digits only, else -1; no characters (or "-" alone) give 0.
s32 ParseInt(const char* pszText, s32 iLength);
// Value of up to iLength hexadecimal digits, stopping at the first other one.
s32 ParseHex(const char* pszText, s32 iLength);
