// Records of a parsed scene script and the entry that holds them.
//
// Every parse record is made of 32-bit words, so the size of a script's
// tables is the same on every build: 2 words per voice tag, 3 per fragment,
// 4 per message (its record and its start), 3 per command, 5 per branch,
// 3 per flow, and 5 more. Places in the script text are byte offsets from
// the start of the text; tables are named by their scenario table number
// and resolved through the entry's table pointers.
#pragma once

#include <cstddef>

#include "base/types.h"

class CCsvTable;

// Classes of the text between "{" and "}".
enum ScriptTokenClass : s32 {
    SCRIPT_TOKEN_NONE = 0,
    SCRIPT_TOKEN_COMMAND = 1,      // a GAME keyword without a pair
    SCRIPT_TOKEN_BLOCK_OPEN = 2,   // a GAME keyword whose column 2 names another GAME keyword
    SCRIPT_TOKEN_BLOCK_CLOSE = 3,  // a GAME keyword that another row's column 2 names
    SCRIPT_TOKEN_TAG = 4,          // a key path of table 1 (body, outside quotes)
    SCRIPT_TOKEN_INSERT = 5,       // a key path of table 2 (inside quotes)
    SCRIPT_TOKEN_VOICE = 6,
    SCRIPT_TOKEN_SHIFT = 7,
    SCRIPT_TOKEN_WAIT = 8,
    SCRIPT_TOKEN_BRANCH = 9,
    SCRIPT_TOKEN_BRANCH_END = 10,
    SCRIPT_TOKEN_BEGIN = 11,
    SCRIPT_TOKEN_END = 12,
};

// Fragment kinds.
constexpr s32 SCRIPT_FRAGMENT_TEXT = 1;    // literal message text
constexpr s32 SCRIPT_FRAGMENT_TAG = 6;     // a row of table 1
constexpr s32 SCRIPT_FRAGMENT_INSERT = 2;  // a row of table 2

// Flow flags.
constexpr s32 SCRIPT_FLOW_TIMING = 1;
constexpr s32 SCRIPT_FLOW_BRANCH = 2;
constexpr s32 SCRIPT_FLOW_BRANCH_END = 4;
constexpr s32 SCRIPT_FLOW_BLOCK_OPEN = 8;
constexpr s32 SCRIPT_FLOW_BLOCK_CLOSE = 16;

// Bracket kinds of a message.
constexpr s32 SCRIPT_BRACKET_QUOTE = 0;  // "「" … "」"
constexpr s32 SCRIPT_BRACKET_PAREN = 1;  // "（" … "）"

// Load faults (CScript::SetError).
enum ScriptFault : s32 {
    SCRIPT_FAULT_NONE = 0,
    SCRIPT_FAULT_UNKNOWN_TOKEN = 1,       // unrecognised token in a body
    SCRIPT_FAULT_NESTED_BEGIN = 2,        // BEGIN inside a body
    SCRIPT_FAULT_END_IN_QUOTE = 3,        // END inside quotes
    SCRIPT_FAULT_BRANCH_KEY = 4,          // a branch whose key path is not found
    SCRIPT_FAULT_STRAY_BRANCH_END = 5,    // a branch end without a branch
    SCRIPT_FAULT_SINGLE_SLASH = 6,        // a single "/" in a body
    SCRIPT_FAULT_STRAY_TEXT = 7,          // text outside quotes in a body
    SCRIPT_FAULT_STRAY_CLOSE = 8,         // a closing bracket outside quotes
    SCRIPT_FAULT_UNTAGGED_QUOTE = 9,      // a quote with no tag since the last message
    SCRIPT_FAULT_NESTED_QUOTE = 10,       // a quote opened inside the same kind of quote
    SCRIPT_FAULT_OPEN_BODY = 11,          // text ends inside a body (line -1)
    SCRIPT_FAULT_OPEN_BRANCH = 12,        // text ends with an open branch (line -1)
    SCRIPT_FAULT_NO_ROOM = 13,            // the tables do not fit: load refused
    SCRIPT_FAULT_WRONG_BRANCH_END = 14,   // a branch closed by another branch's end keyword: refused
    SCRIPT_FAULT_UNPAIRED_BLOCK = 15,     // a block opener with no later token of its pair: refused
};

struct ScriptVoiceTag {
    s32 iText;    // offset of the VOICE token's argument
    s32 iLength;
};
static_assert(sizeof(ScriptVoiceTag) == 2 * 4);

// Kind 1: {offset, length} of the text; kinds 6 and 2: {table number, row}.
struct ScriptFragment {
    s32 iKind;
    s32 iValue0;
    s32 iValue1;
};
static_assert(sizeof(ScriptFragment) == 3 * 4);

struct ScriptMessage {
    s32 iBracket;        // SCRIPT_BRACKET_*
    s32 iFirstFragment;
    s32 iVoiceCount;     // voice tags of the script up to the message's end (-1 while open)
};
static_assert(sizeof(ScriptMessage) == 3 * 4);

struct ScriptCommand {
    s32 iCode;    // row position in the GAME section
    s32 iText;    // offset of the argument text (after the keyword cell)
    s32 iLength;
};
static_assert(sizeof(ScriptCommand) == 3 * 4);

// The compared value is a place in the script text (iValue >= 0) or cell
// (3, -iValue - 1) of table 0 (iValue < 0): see ScriptValueRef.
struct ScriptBranch {
    s32 iTable;        // key table number (2)
    s32 iRow;          // row of the key path, -1 when not found
    s32 iValue;
    s32 iValueLength;
    s32 iTarget;       // flow index of the branch end (table 0 row while filling)
    static s32 TableCellRef(s32 iRow) { return -iRow - 1; }
};
static_assert(sizeof(ScriptBranch) == 5 * 4);
static_assert(offsetof(ScriptBranch, iTarget) == 16);

struct ScriptFlow {
    s32 iCommandPos;  // commands recorded before it (block tokens: including their own)
    s32 iFlags;       // SCRIPT_FLOW_*
    s32 iValue;
};
static_assert(sizeof(ScriptFlow) == 3 * 4);

// One buffer of the script registry. Lives in raw memory: plain data only.
struct ScriptEntry {
    u8* pStorage;           // the buffer's payload (null: none of its own)
    const char* pText;      // registration keys: both null/0 when free
    s32 iTextLength;
    s32 iRefCount;
    ScriptVoiceTag* pVoiceTags;
    ScriptFragment* pFragments;
    ScriptMessage* pMessages;
    ScriptCommand* pCommands;
    ScriptBranch* pBranches;
    ScriptFlow* pFlows;
    s32* piMessageStarts;
    s32 iVoiceTagCount;
    s32 iFragmentCount;
    s32 iMessageCount;
    s32 iCommandCount;
    s32 iBranchCount;
    s32 iFlowCount;
    // Added to the registry's record: where the payload ends, and the three
    // tables the script was parsed against (fragments, branches and values
    // are resolved through them).
    s32 iStorageSize;
    s32 iReserved;
    const CCsvTable* apTables[3];
};

// Counts of one script's tables.
struct ScriptCounts {
    s32 iVoiceTags;
    s32 iFragments;
    s32 iMessages;
    s32 iCommands;
    s32 iBranches;
    s32 iFlows;
};

// Bytes of the tables for the counts (u64: never overflows).
inline u64 ScriptTableBytes(const ScriptCounts& c)
{
    const u64 uWords = 2ull * u64(c.iVoiceTags) + 3ull * u64(c.iFragments) + 4ull * u64(c.iMessages) +
                       3ull * u64(c.iCommands) + 5ull * u64(c.iBranches) + 3ull * u64(c.iFlows) + 5ull;
    return uWords * 4ull;
}
