// The scanner of scene script text. One scanner serves both passes of a
// load: it runs over a counting sink to measure the tables and over a
// writing sink to fill them, so the two can never disagree.
#pragma once

#include "adv/script_syntax.h"
#include "adv/script_types.h"

// Where the scanner's records go. The base counts; a writing sink stores
// each record at the index it is given.
class CScriptSink {
public:
    virtual ~CScriptSink() = default;

    s32 AddVoiceTag(const ScriptVoiceTag& rec);
    s32 AddFragment(const ScriptFragment& rec);
    s32 AddCommand(const ScriptCommand& rec);
    s32 AddBranch(const ScriptBranch& rec);
    s32 AddFlow(const ScriptFlow& rec, s32 iLine);
    // Message iMessage ends: it gets its bracket kind and voice count; the
    // next (open) record starts at iNextFragment with its flows at iFlowCount.
    s32 EndMessage(s32 iBracket, s32 iVoiceCount, s32 iNextFragment, s32 iFlowCount);
    // A branch end was written at iFlow: find its branch by walking back and
    // make it the target. 0 done (or nothing to resolve), 5 no branch, 14 the
    // branch has another end keyword.
    virtual s32 ResolveBranchEnd(s32 iFlow, const char* pToken, s32 iLength)
    {
        (void)iFlow, (void)pToken, (void)iLength;
        return 0;
    }

    ScriptCounts m_counts = {};

protected:
    virtual void StoreVoiceTag(s32, const ScriptVoiceTag&) {}
    virtual void StoreFragment(s32, const ScriptFragment&) {}
    virtual void StoreCommand(s32, const ScriptCommand&) {}
    virtual void StoreBranch(s32, const ScriptBranch&) {}
    virtual void StoreFlow(s32, const ScriptFlow&, s32 /*line*/) {}
    virtual void StoreMessageEnd(s32, s32, s32, s32, s32) {}
};

// The first fault a scan found (code 0: none).
struct ScriptFaultNote {
    s32 iCode = 0;
    s32 iLine = -1;
};

// Scans the whole text. With pFaults given, syntax faults are noted there
// (the measuring pass). Returns 0, or the fault that refuses the script (14)
// with its line in *piLine.
s32 ScanScript(const char* pText, s32 iLength, const ScriptSyntax& syntax, CScriptSink* pSink,
               ScriptFaultNote* pFaults, s32* piLine);
