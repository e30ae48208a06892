// The words of the script language, taken from the scenario's syntax table
// (table 0) once per load, and the lookups over the tag and key tables.
//
// Table 0: rows "BEGIN", "END", "VOICE", "SHIFT", "WAIT" give their token
// in column 1; the section from the row "GAME" to the next row with a
// non-empty column 0 lists the command keywords (code = position in the
// section) with an optional paired keyword in column 2; the "JUMP" section
// lists branch keywords, branch end keywords (column 2), the compared value
// (column 3) and a key path into table 2 (columns 4 on).
#pragma once

#include "base/types.h"
#include "data/ccsvtable.h"

// Index of each special word.
enum ScriptSpecial : s32 {
    SCRIPT_SPECIAL_BEGIN = 0,
    SCRIPT_SPECIAL_END = 1,
    SCRIPT_SPECIAL_VOICE = 2,
    SCRIPT_SPECIAL_SHIFT = 3,
    SCRIPT_SPECIAL_WAIT = 4,
    SCRIPT_SPECIAL_COUNT = 5,
};

// Characters of the scanner: the bracket list in its order (even index =
// opening, odd = closing, 4 = the full-width space) and the colon.
constexpr s32 SCRIPT_CODE_COLON = 0x8146;
constexpr s32 SCRIPT_BRACKET_COUNT = 5;
constexpr s32 SCRIPT_FIELD_MAX = 7;   // fields of one token or command
constexpr s32 SCRIPT_KEY_MAX = 32;    // keys of one key path

struct ScriptSyntax {
    const CCsvTable* apTables[3];             // tables 0, 1 and 2 (each may be null)
    s32 aiBracket[SCRIPT_BRACKET_COUNT];      // "「", "」", "（", "）", "　"
    CsvCell aSpecial[SCRIPT_SPECIAL_COUNT];   // column-1 cells; {null, 0} when the row is missing
    s32 iGameRow, iGameCount;                 // the GAME section: marker row (-1) and length (0)
    s32 iJumpRow, iJumpCount;                 // the JUMP section
};

// Reads the specials, sections and bracket codes of the tables.
void BuildScriptSyntax(ScriptSyntax* pSyntax, const CCsvTable* pTable0, const CCsvTable* pTable1,
                       const CCsvTable* pTable2);

// One character of script text at iPos (iPos < iLength): a byte 0x80..0x9F
// or 0xE0..0xFF followed by a byte of 0x40 or above is a two-byte character
// (code = first x 256 + second); any other byte is one character. A lead
// byte that is the last byte of the text is a character by itself.
struct ScriptChar {
    s32 iCode;
    s32 iBytes;
};
ScriptChar ReadScriptChar(const char* pText, s32 iPos, s32 iLength);

// Same length and bytes.
bool ScriptCellEquals(const CsvCell& cell, const char* pText, s32 iLength);
bool ScriptCellEquals(const CsvCell& a, const CsvCell& b);

// The row a key path of iCount keys finds (hierarchically: key k in
// column k within the range the previous key opened), -1 when not found.
s32 FindScriptKeyPath(const CCsvTable* pTable, const CsvCell* pKeys, s32 iCount);

// Keyword cell (column 1) of command code k; {null, 0} outside the section.
CsvCell GetScriptCommandCell(const ScriptSyntax& syntax, s32 iCode);
