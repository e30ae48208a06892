// The canned event sequences of the action stage (costume breaks, clear
// demonstrations, boss events) and their directory, built at start-up by
// InitStartupTables (startup_keys.h). The event-sequence player of the stage
// gives the commands their meaning; this table fixes only the data.
#pragma once

#include "base/types.h"

constexpr s32 SEQ_CMD_TYPE_COUNT = 30;  // types 0..29
constexpr s32 SEQ_PARAM_COUNT = 6;

// One command: the type and six parameter words in order. A parameter is an
// integer, a float, a byte (low byte of its word), two 16-bit integers (the
// first in the low half), a name key, or a text. Words after a command's
// last parameter are 0.
//
// A text parameter holds a text number (1-based) into the sequence texts
// rather than a pointer, so the record keeps its seven 32-bit words on a
// 64-bit build; GetText resolves it.
struct CSeqCmd {
    s32 iType;       // +0
    u32 auWord[6];   // +4

    // Parameter iParam (0..5) read as one kind; 0 (null for a text) outside.
    s32 GetInt(s32 iParam) const;
    f32 GetFloat(s32 iParam) const;
    u8 GetByte(s32 iParam) const;
    s16 GetLow16(s32 iParam) const;
    s16 GetHigh16(s32 iParam) const;
    u32 GetKey(s32 iParam) const;
    const char* GetText(s32 iParam) const;  // null when the word names no text
};
static_assert(sizeof(CSeqCmd) == 28);
static_assert(offsetof(CSeqCmd, auWord) == 4);

// Form rules of an entry, tested against the caller's form flag.
enum SeqFormRule : s32 {
    SEQ_FORM_ANY = 0,       // always
    SEQ_FORM_FLAG_ON = 1,   // only when the form flag is 1
    SEQ_FORM_FLAG_OFF = 2,  // only when it is 0
};

// One canned sequence.
struct CSeqEntry {
    u32 uKey;                // name key of the sequence
    const CSeqCmd* pCmds;    // the first command
    s32 iCount;              // number of commands
    s32 iFormRule;           // SeqFormRule
    u8 bResume;              // 1: the stage resumes after it; 0: it ends the fight
};

constexpr s32 SEQ_TABLE_COUNT = 7;

// The seven entries, in directory order.
const CSeqEntry* GetSeqTable();
// First entry whose key matches; null for key 0 or no match.
const CSeqEntry* FindSeqEntry(u32 uKey);
// Whether a form rule lets a sequence play for the form flag; an unknown
// rule lets nothing play.
bool SeqFormRuleAccepts(s32 iFormRule, s32 iFormFlag);

// Fills the sequences and the directory from the start-up keys (part of
// InitStartupTables, after the name keys).
void FillSeqTable();
