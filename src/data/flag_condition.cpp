/*
 * Turns a condition text into an operator and an operand held beside a flag's value, and compares
 * the two on request. SetFlagTest takes the value from the flag store and passes the text with the
 * flag's kind to ParseFlagCondition, which fills one of two slots. EvalFlagTest then works from
 * that record alone. The value is a snapshot, so a later write to the flag shows only after
 * SetFlagTest runs again.
 */
#include "data/flag_condition.h"

#include <cstring>

#include "data/flag_store.h"
#include "system/name_hash.h"

namespace {

bool ValidSlot(s32 iSlot)
{
    return iSlot == 0 || iSlot == 1;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void SetSlot(FlagTest* pTest, s32 iSlot, s32 iOp, s32 iOperand)
{
    pTest->aiOp[iSlot] = iOp;
    pTest->aiOperand[iSlot] = iOperand;
}

struct OperatorName {
    const char* pszText;
    s32 iOp;
};
// Names are compared whole, so ">=" is not taken for ">" and the order of the rows does not
// matter.
constexpr OperatorName kOperators[] = {
    {"==", FLAG_OP_EQ}, {"=", FLAG_OP_EQ},  {">", FLAG_OP_GT},  {"<", FLAG_OP_LT},
    {">=", FLAG_OP_GE}, {"<=", FLAG_OP_LE}, {"!=", FLAG_OP_NE}, {"<>", FLAG_OP_NE},
};

}  // namespace

void ClearFlagTest(FlagTest* pTest)
{
    if (pTest == nullptr) {
        return;
    }
    // Zeroing the record would not do: FLAG_OP_EQ is 0, so the slot would test 0 == 0 and hold.
    for (s32 i = 0; i < 2; ++i) {
        pTest->aiOp[i] = FLAG_OP_NONE;
        pTest->aiValue[i] = 0;
        pTest->aiOperand[i] = 0;
    }
}

void SetFlagTest(FlagTest* pTest, s32 iSlot, const char* pszFlagName, const char* pszCondition)
{
    // A null condition returns before the value is read, so operator, value and operand stay a
    // matching set.
    if (pTest == nullptr || !ValidSlot(iSlot) || pszCondition == nullptr) {
        return;
    }
    pTest->aiValue[iSlot] = GetFlagValue(pszFlagName);
    ParseFlagCondition(pTest, iSlot, GetFlagKindByName(pszFlagName), pszCondition);
}

void ParseFlagCondition(FlagTest* pTest, s32 iSlot, s32 iKind, const char* pszText)
{
    if (pTest == nullptr || !ValidSlot(iSlot)) {
        return;
    }
    if (pszText == nullptr) {
        pszText = "";
    }
    // Masks rather than equality, because an unlocked flag that is on reads 3. With value 1,
    // "UNLOCK" holds (1 & 1) and "ON" does not (1 & 2). Other texts, such as ">=3", go on to the
    // general rules below.
    if (iKind == FLAG_KIND_TWO_BIT && pszText[0] != '\0') {
        if (std::strcmp(pszText, "ON") == 0) {
            return SetSlot(pTest, iSlot, FLAG_OP_ANY_BIT, 2);
        }
        if (std::strcmp(pszText, "UNLOCK") == 0) {
            return SetSlot(pTest, iSlot, FLAG_OP_ANY_BIT, 1);
        }
        if (std::strcmp(pszText, "OFF") == 0) {
            return SetSlot(pTest, iSlot, FLAG_OP_NO_BIT, 2);
        }
        if (std::strcmp(pszText, "LOCK") == 0) {
            return SetSlot(pTest, iSlot, FLAG_OP_NO_BIT, 1);
        }
    }
    if (std::strcmp(pszText, "ON") == 0) {
        // A counter of 5 counts as "ON"; an undefined flag reads 0 and does not.
        return SetSlot(pTest, iSlot, iKind == FLAG_KIND_BIT ? FLAG_OP_EQ : FLAG_OP_GE, 1);
    }
    if (std::strcmp(pszText, "OFF") == 0) {
        return SetSlot(pTest, iSlot, FLAG_OP_EQ, 0);
    }
    // Must come before the split below, which would cut "q1_02" into operator "q" and number "102"
    // and test equality with 102.
    if (pszText[0] == 'q') {
        return SetSlot(pTest, iSlot, FLAG_OP_EQ, static_cast<s32>(CalcNameHash(pszText)));
    }

    char szOp[FLAG_CONDITION_PART_MAX + 1];
    char szNumber[FLAG_CONDITION_PART_MAX + 1];
    s32 iOpLength = 0;
    s32 iNumberLength = 0;
    const char* p = pszText;
    // Stopping at '-' keeps the sign with the number: "<-5" splits into "<" and "-5". A space
    // before the digits stays in the operator part, so ">= 3" matches no name and tests equality.
    for (; *p != '\0' && !IsDigit(*p) && *p != '-'; ++p) {
        if (iOpLength == FLAG_CONDITION_PART_MAX) {
            return SetSlot(pTest, iSlot, FLAG_OP_NONE, 0);
        }
        szOp[iOpLength++] = *p;
    }
    for (; *p != '\0'; ++p) {
        if (!IsDigit(*p) && *p != '-') {
            continue;
        }
        if (iNumberLength == FLAG_CONDITION_PART_MAX) {
            return SetSlot(pTest, iSlot, FLAG_OP_NONE, 0);
        }
        szNumber[iNumberLength++] = *p;
    }
    szOp[iOpLength] = '\0';
    szNumber[iNumberLength] = '\0';

    // The fallback when no name matches: a bare "3" tests equality, while a text without a number
    // never holds. A known operator standing alone keeps its meaning with operand 0, so ">" tests
    // value > 0.
    s32 iOp = iNumberLength > 0 ? FLAG_OP_EQ : FLAG_OP_NONE;
    for (const OperatorName& op : kOperators) {
        if (std::strcmp(szOp, op.pszText) == 0) {
            iOp = op.iOp;
            break;
        }
    }
    SetSlot(pTest, iSlot, iOp, ParseInt(szNumber, iNumberLength));
}

bool EvalFlagTest(const FlagTest* pTest, s32 iSlot)
{
    if (pTest == nullptr || !ValidSlot(iSlot)) {
        return false;
    }
    const s32 iValue = pTest->aiValue[iSlot];
    const s32 iOperand = pTest->aiOperand[iSlot];
    switch (pTest->aiOp[iSlot]) {
    case FLAG_OP_EQ:
        return iValue == iOperand;
    case FLAG_OP_GT:
        return iValue > iOperand;
    case FLAG_OP_LT:
        return iValue < iOperand;
    case FLAG_OP_GE:
        return iValue >= iOperand;
    case FLAG_OP_LE:
        return iValue <= iOperand;
    case FLAG_OP_NE:
        return iValue != iOperand;
    case FLAG_OP_ANY_BIT:
        return (iValue & iOperand) != 0;
    case FLAG_OP_NO_BIT:
        return (iValue & iOperand) == 0;
    // Takes FLAG_OP_NONE, so a cleared or refused slot is false whatever its value.
    default:
        return false;
    }
}

s32 ParseInt(const char* pszText, s32 iLength)
{
    if (pszText == nullptr || iLength <= 0) {
        return 0;
    }
    s32 i = 0;
    const bool bNegative = pszText[0] == '-';
    if (bNegative) {
        i = 1;
    }
    // Accumulated unsigned: an over-long number wraps instead of overflowing.
    u32 uValue = 0;
    for (; i < iLength; ++i) {
        if (!IsDigit(pszText[i])) {
            return -1;
        }
        uValue = uValue * 10u + static_cast<u32>(pszText[i] - '0');
    }
    // Negated while still unsigned, so "-2147483648" reaches the lowest s32 without signed
    // overflow.
    return static_cast<s32>(bNegative ? 0u - uValue : uValue);
}

// Each digit shifts the value by four bits: "1F" gives 1 * 16 + 15 = 31. Past eight significant
// digits the upper ones are lost, and "0x10" gives 0 because the scan stops at 'x'.
s32 ParseHex(const char* pszText, s32 iLength)
{
    if (pszText == nullptr) {
        return 0;
    }
    u32 uValue = 0;
    for (s32 i = 0; i < iLength; ++i) {
        const char c = pszText[i];
        u32 uDigit = 0;
        if (IsDigit(c)) {
            uDigit = static_cast<u32>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            uDigit = static_cast<u32>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            uDigit = static_cast<u32>(c - 'A' + 10);
        } else {
            break;
        }
        uValue = uValue * 16u + uDigit;
    }
    return static_cast<s32>(uValue);
}
