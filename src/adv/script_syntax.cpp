/*
 * Gives meaning to the words of a scene script with the help of three CSV tables.
 * BuildScriptSyntax has to run first; it locates the special words and the GAME and JUMP sections
 * and keeps the table pointers, so the tables must outlive the syntax. ClassifyToken then splits a
 * token at its wide colons and tests it against commands, key paths, marks and branches in a fixed
 * order, and BuildBranch looks up the keys that a JUMP row asks for. Both share the splitting
 * helpers and FindScriptKeyPath.
 */
#include "adv/script_syntax.h"

#include <cstring>

#include "adv/cscript.h"
#include "data/flag_condition.h"

namespace {

const char* const SPECIAL_WORDS[SCRIPT_SPECIAL_COUNT] = {"BEGIN", "END", "VOICE", "SHIFT", "WAIT"};
// "「", "」", "（", "）", "　"
const char* const BRACKET_CHARS[SCRIPT_BRACKET_COUNT] = {"\x81\x75", "\x81\x76", "\x81\x69", "\x81\x6A", "\x81\x40"};

constexpr char NUMBER_SIGN = 0x23;

// A missing table and a missing word both give -1, so callers need to test only the sign.
s32 FirstRow(const CCsvTable* pTable, const char* pszWord)
{
    s32 iRow = -1;
    if (pTable == nullptr || pTable->FindRows(&iRow, 1, 0, pszWord) != 1) {
        return -1;
    }
    return iRow;
}

// A section runs from its marker row to the next row with a non-empty
// column 0 (or the end of the table).
void FindSection(const CCsvTable* pTable, const char* pszWord, s32* piRow, s32* piCount)
{
    *piRow = FirstRow(pTable, pszWord);
    *piCount = 0;
    if (*piRow < 0) {
        return;
    }
    // The marker row is itself the first entry. With the marker in row 5 and the next filled
    // column 0 in row 9, the count is 4 and codes 0 to 3 mean rows 5 to 8.
    s32 iEnd = *piRow + 1;
    while (iEnd < pTable->GetRowCount() && pTable->GetCell(0, iEnd).iLength == 0) {
        ++iEnd;
    }
    *piCount = iEnd - *piRow;
}

bool EndsWithColon(const CsvCell& cell)
{
    return cell.iLength >= 2 && static_cast<u8>(cell.pText[cell.iLength - 2]) == 0x81 &&
           static_cast<u8>(cell.pText[cell.iLength - 1]) == 0x46;
}

// The keyword rule: a cell ending in "：" matches a keyword of k bytes with
// arguments (n > 1); a cell without it only the bare keyword (n = 1). A cell
// shorter than two bytes never matches.
bool KeywordMatches(const CsvCell& cell, const char* pText, s32 k, s32 n)
{
    if (cell.iLength < 2) {
        return false;
    }
    // k doesn't include the colon, so the cell's last two bytes are left out as well. The cell
    // "AB：" matches "AB：1", where k is 2 and n is 2, but not a bare "AB".
    if (EndsWithColon(cell)) {
        return n > 1 && k == cell.iLength - 2 && std::memcmp(cell.pText, pText, static_cast<size_t>(k)) == 0;
    }
    return n == 1 && k == cell.iLength && std::memcmp(cell.pText, pText, static_cast<size_t>(k)) == 0;
}

// A special word or end keyword equals the whole field; an empty cell names nothing.
bool WordEquals(const CsvCell& cell, const char* pText, s32 iLength)
{
    return cell.iLength > 0 && ScriptCellEquals(cell, pText, iLength);
}

// Fields of a token: starts (n + 1 of them, the last one length + 2) and count.
struct TokenFields {
    // One slot more than the field limit, for the end mark that SplitToken writes.
    s32 aiStart[SCRIPT_FIELD_MAX + 1];
    s32 n;
    s32 Length(s32 i) const { return aiStart[i + 1] - 2 - aiStart[i]; }
};

void SplitToken(TokenFields* pFields, const char* pText, s32 iLength)
{
    pFields->n = CScript::SplitLine(pFields->aiStart, SCRIPT_FIELD_MAX, pText, iLength);
    // Length takes off two bytes for the colon behind a field. The last field has none, so its end
    // is set two too far: "AB：12" has 6 bytes and starts 0, 4 and 8, which gives lengths 2 and 2.
    pFields->aiStart[pFields->n] = iLength + 2;
}

// A cell of a JUMP row, or the token field it names with "#k"; false when
// the field number is out of range.
bool BranchCell(const CsvCell& cell, const TokenFields& fields, const char* pText, s32 iTextOffset, CsvCell* pOut,
                s32* piOffset)
{
    *pOut = cell;
    if (piOffset != nullptr) *piOffset = -1;
    // A lone "#" is taken literally. "#0" names the token's keyword and "#1" its first argument.
    if (cell.iLength <= 1 || cell.pText[0] != NUMBER_SIGN) {
        return true;
    }
    const s32 k = ParseInt(cell.pText + 1, cell.iLength - 1);
    if (k < 0 || k >= fields.n) {
        return false;
    }
    *pOut = CsvCell{pText + fields.aiStart[k], fields.Length(k)};
    // The offset has iTextOffset added, so it counts from the start of the caller's text rather
    // than the token's. The -1 set above tells the caller that the table cell itself was used.
    if (piOffset != nullptr) *piOffset = iTextOffset + fields.aiStart[k];
    return true;
}

}  // namespace

void BuildScriptSyntax(ScriptSyntax* pSyntax, const CCsvTable* pTable0, const CCsvTable* pTable1,
                       const CCsvTable* pTable2)
{
    pSyntax->apTables[0] = pTable0;
    pSyntax->apTables[1] = pTable1;
    pSyntax->apTables[2] = pTable2;
    for (s32 i = 0; i < SCRIPT_BRACKET_COUNT; ++i) {
        pSyntax->aiBracket[i] = GetCharCode(BRACKET_CHARS[i]);
    }
    for (s32 i = 0; i < SCRIPT_SPECIAL_COUNT; ++i) {
        const s32 iRow = FirstRow(pTable0, SPECIAL_WORDS[i]);
        // A word without a row gets an empty cell, which matches no token. Without a BEGIN row,
        // for example, no body would ever open.
        pSyntax->aSpecial[i] = iRow >= 0 ? pTable0->GetCell(1, iRow) : CsvCell{nullptr, 0};
    }
    // Without table 0 both counts become 0, which keeps the loops in ClassifyToken from using the
    // null pointer.
    FindSection(pTable0, "GAME", &pSyntax->iGameRow, &pSyntax->iGameCount);
    FindSection(pTable0, "JUMP", &pSyntax->iJumpRow, &pSyntax->iJumpCount);
}

ScriptChar ReadScriptChar(const char* pText, s32 iPos, s32 iLength)
{
    const u8 b = static_cast<u8>(pText[iPos]);
    // Bytes 0xA0 to 0xDF are single characters. A lead byte at the end of the text or before a
    // byte below 0x40 is also read alone, so a reader moves on by at least one byte and never
    // beyond iLength. The bytes 0x81 0x75 give code 0x8175 and length 2.
    const bool bLead = (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
    if (bLead && iPos + 1 < iLength && static_cast<u8>(pText[iPos + 1]) >= 0x40) {
        return ScriptChar{b * 256 + static_cast<u8>(pText[iPos + 1]), 2};
    }
    return ScriptChar{b, 1};
}

bool ScriptCellEquals(const CsvCell& cell, const char* pText, s32 iLength)
{
    if (cell.iLength != iLength) {
        return false;
    }
    // Two empty texts are equal, and memcmp is skipped for them because an empty cell may hold a
    // null pointer.
    return iLength == 0 || std::memcmp(cell.pText, pText, static_cast<size_t>(iLength)) == 0;
}

bool ScriptCellEquals(const CsvCell& a, const CsvCell& b)
{
    return ScriptCellEquals(a, b.pText, b.iLength);
}

s32 FindScriptKeyPath(const CCsvTable* pTable, const CsvCell* pKeys, s32 iCount)
{
    if (pTable == nullptr || pKeys == nullptr || iCount < 1) {
        return -1;
    }
    // Each key narrows the rows searched for the next one. If column 0 holds A, empty, empty, B
    // and column 1 holds x, y, z, w, the path A, y finds row 0, limits the search to rows 0 to 2
    // and returns row 1.
    s32 iBegin = 0;
    s32 iEnd = pTable->GetRowCount();
    s32 iFound = -1;
    for (s32 k = 0; k < iCount; ++k) {
        iFound = -1;
        for (s32 r = iBegin; r < iEnd; ++r) {
            if (ScriptCellEquals(pTable->GetCell(k, r), pKeys[k])) {
                iFound = r;
                // The first match is final. If A stood in two groups, a key found only under the
                // second would give -1.
                break;
            }
        }
        if (iFound < 0) {
            return -1;
        }
        // The match and the rows after it up to the next non-empty cell of this column.
        s32 iNext = iFound + 1;
        while (iNext < iEnd && pTable->GetCell(k, iNext).iLength == 0) {
            ++iNext;
        }
        // The matched row stays in the range because the next key may stand in that same row.
        iBegin = iFound;
        iEnd = iNext;
    }
    return iFound;
}

CsvCell GetScriptCommandCell(const ScriptSyntax& syntax, s32 iCode)
{
    // iCode counts from the section's marker row, not from the top of the table.
    if (syntax.apTables[0] == nullptr || iCode < 0 || iCode >= syntax.iGameCount) {
        return CsvCell{nullptr, 0};
    }
    return syntax.apTables[0]->GetCell(1, syntax.iGameRow + iCode);
}

s32 GetCharCode(const char* pszText)
{
    if (pszText == nullptr || pszText[0] == 0) {
        return 0;
    }
    // Two bytes are combined in every case, so the result fits ReadScriptChar only for double-byte
    // characters: "A" would give 0x4100 instead of 0x41. The second read is in bounds because at
    // worst it meets the terminator.
    return static_cast<u8>(pszText[0]) * 256 + static_cast<u8>(pszText[1]);
}

s32 CScript::SplitLine(s32* piStarts, s32 iMost, const char* pText, s32 iLength)
{
    if (piStarts == nullptr || iMost < 1) {
        return 0;
    }
    for (s32 i = 0; i < iMost; ++i) {
        piStarts[i] = 0;
    }
    if (iMost == 1 || pText == nullptr) {
        return 1;
    }
    s32 n = 1;
    // Splitting stops once iMost fields exist, and further colons stay in the last one. Field 0
    // starts at 0, so even an empty text counts as one field.
    for (s32 iPos = 0; iPos < iLength && n < iMost;) {
        const ScriptChar c = ReadScriptChar(pText, iPos, iLength);
        iPos += c.iBytes;
        if (c.iCode == SCRIPT_CODE_COLON) {
            piStarts[n++] = iPos;
        }
    }
    return n;
}

// The order of the tests settles which kind wins when a token fits several. What the results hold
// depends on the kind: r1 is a command code, a number or a JUMP row, and r2 is the paired command
// or the key row.
s32 CScript::ClassifyToken(const char* pText, s32 iLength, s32 iState, const ScriptSyntax& syntax, s32* piResult1,
                           s32* piResult2)
{
    s32 iDummy1 = 0, iDummy2 = 0;
    s32& r1 = piResult1 != nullptr ? *piResult1 : iDummy1;
    s32& r2 = piResult2 != nullptr ? *piResult2 : iDummy2;
    r1 = -1;
    r2 = -1;
    if (pText == nullptr || iLength < 0) {
        return SCRIPT_TOKEN_NONE;
    }
    TokenFields fields;
    SplitToken(&fields, pText, iLength);
    const s32 n = fields.n;
    const s32 k = fields.Length(0);
    const CCsvTable* pTable0 = syntax.apTables[0];
    const CsvCell* aSpecial = syntax.aSpecial;

    if (iState != 0) {
        // a. Command keywords.
        for (s32 iCode = 0; iCode < syntax.iGameCount; ++iCode) {
            const s32 iRow = syntax.iGameRow + iCode;
            if (!KeywordMatches(pTable0->GetCell(1, iRow), pText, k, n)) {
                continue;
            }
            r1 = iCode;
            const CsvCell pair = pTable0->GetCell(2, iRow);
            // Column 2 of an opening command names its closing one. If code 3 is "X" with "Y" in
            // column 2 and code 4 is "Y", then "X" opens with r1 = 3 and r2 = 4, and "Y" closes
            // with r1 = 4 and r2 = 3.
            if (pair.iLength > 0) {
                for (s32 j = 0; j < syntax.iGameCount; ++j) {
                    if (ScriptCellEquals(pTable0->GetCell(1, syntax.iGameRow + j), pair)) {
                        r2 = j;
                        return SCRIPT_TOKEN_BLOCK_OPEN;
                    }
                }
                // An opener whose partner isn't in the section counts as no token, not as a plain
                // command.
                return SCRIPT_TOKEN_NONE;
            }
            const CsvCell self = pTable0->GetCell(1, iRow);
            for (s32 j = 0; j < syntax.iGameCount; ++j) {
                if (ScriptCellEquals(pTable0->GetCell(2, syntax.iGameRow + j), self)) {
                    r2 = j;
                    return SCRIPT_TOKEN_BLOCK_CLOSE;
                }
            }
            return SCRIPT_TOKEN_COMMAND;
        }
        // b. A key path of the tag table (body) or the key table (quotes).
        const CCsvTable* pKeys = syntax.apTables[iState == 1 ? 1 : 2];
        // The table needs one column more than the token has fields, so a token of two fields can
        // match only in a table of three columns.
        if (pKeys != nullptr && pKeys->GetColumnCount() == n + 1) {
            CsvCell aKeys[SCRIPT_FIELD_MAX] = {};
            for (s32 i = 0; i < n; ++i) {
                aKeys[i] = CsvCell{pText + fields.aiStart[i], fields.Length(i)};
            }
            const s32 iRow = FindScriptKeyPath(pKeys, aKeys, n);
            if (iRow >= 0) {
                r2 = iRow;
                return iState == 1 ? SCRIPT_TOKEN_TAG : SCRIPT_TOKEN_INSERT;
            }
        }
        // c, d. Voice, shift and wait marks take one argument.
        if (n == 2 && WordEquals(aSpecial[SCRIPT_SPECIAL_VOICE], pText, k)) {
            return SCRIPT_TOKEN_VOICE;
        }
        if (n == 2 && WordEquals(aSpecial[SCRIPT_SPECIAL_SHIFT], pText, k)) {
            r1 = ParseInt(pText + fields.aiStart[1], fields.Length(1));
            return SCRIPT_TOKEN_SHIFT;
        }
        if (n == 2 && WordEquals(aSpecial[SCRIPT_SPECIAL_WAIT], pText, k)) {
            r1 = ParseInt(pText + fields.aiStart[1], fields.Length(1));
            return SCRIPT_TOKEN_WAIT;
        }
        // e. Branches and their ends.
        for (s32 i = 0; i < syntax.iJumpCount; ++i) {
            const s32 iRow = syntax.iJumpRow + i;
            // Set before the tests so that both returns carry the row; it goes back to -1 after
            // the loop if nothing fits.
            r1 = iRow;
            if (KeywordMatches(pTable0->GetCell(1, iRow), pText, k, n)) {
                return SCRIPT_TOKEN_BRANCH;
            }
            if (n == 1 && WordEquals(pTable0->GetCell(2, iRow), pText, k)) {
                return SCRIPT_TOKEN_BRANCH_END;
            }
        }
        r1 = -1;
        // f. The end of the body.
        if (n == 1 && WordEquals(aSpecial[SCRIPT_SPECIAL_END], pText, k)) {
            // The end word is refused inside a quote, and the scanner then reports it as a fault
            // of its own.
            return iState == 1 ? SCRIPT_TOKEN_END : SCRIPT_TOKEN_NONE;
        }
    }
    if (iState == 0 && n == 1 && WordEquals(aSpecial[SCRIPT_SPECIAL_BEGIN], pText, k)) {
        return SCRIPT_TOKEN_BEGIN;
    }
    return SCRIPT_TOKEN_NONE;
}

// iJumpRow is a row of the whole table, not an index into the section. Column 3 of that row gives
// the value and the columns from 4 on give the keys. When this returns false, the record is left
// untouched.
bool CScript::BuildBranch(ScriptBranch* pRecord, const char* pText, s32 iLength, s32 iTextOffset,
                          const CCsvTable* pTable0, s32 iJumpRow, const CCsvTable* pTable2)
{
    if (pText == nullptr || iLength < 0 || pTable0 == nullptr || pTable2 == nullptr || iJumpRow < 0 ||
        iJumpRow >= pTable0->GetRowCount()) {
        return false;
    }
    TokenFields fields;
    SplitToken(&fields, pText, iLength);

    CsvCell value;
    s32 iValueOffset = -1;
    if (!BranchCell(pTable0->GetCell(3, iJumpRow), fields, pText, iTextOffset, &value, &iValueOffset)) {
        return false;
    }
    s32 iLast = pTable0->GetColumnCount() - 1;
    // Trailing empty cells aren't keys. If column 5 is the last filled one, columns 4 and 5 make 2
    // keys and table 2 must have 3 columns. An empty cell between filled ones still counts as a
    // key.
    while (iLast >= 0 && pTable0->GetCell(iLast, iJumpRow).iLength == 0) {
        --iLast;
    }
    if (iLast < 4) {
        return false;
    }
    const s32 iKeys = iLast - 3;
    // The limit must be tested before the loop below, which fills the fixed array aKeys.
    if (iKeys > SCRIPT_KEY_MAX || pTable2->GetColumnCount() != iKeys + 1) {
        return false;
    }
    CsvCell aKeys[SCRIPT_KEY_MAX];
    for (s32 i = 0; i < iKeys; ++i) {
        if (!BranchCell(pTable0->GetCell(4 + i, iJumpRow), fields, pText, iTextOffset, &aKeys[i], nullptr)) {
            return false;
        }
    }
    const s32 iRow = FindScriptKeyPath(pTable2, aKeys, iKeys);
    if (iRow < 0) {
        return false;
    }
    if (pRecord != nullptr) {
        pRecord->iTable = 2;
        pRecord->iRow = iRow;
        // The record keeps no copy of the value, only where to find it: an offset if a token field
        // supplied it, otherwise a reference made from the JUMP row.
        pRecord->iValue = iValueOffset >= 0 ? iValueOffset : ScriptBranch::TableCellRef(iJumpRow);
        pRecord->iValueLength = value.iLength;
        // This is the JUMP row for now; the target proper is set when a sink resolves the branch
        // end.
        pRecord->iTarget = iJumpRow;
    }
    return true;
}
