/*
 * Walks the script text character by character and turns it into records for a sink. Run deals
 * with comments, escapes and braces, PlainCharacter opens and closes quotes, and HandleToken acts
 * on the text between braces once CScript::ClassifyToken has named its kind. The sink's counts
 * serve as the next free indexes, so the order of the Add calls decides what each record points
 * to. Syntax faults are noted while the scan goes on; only a wrong branch end is returned.
 */
#include "adv/script_scanner.h"

#include "adv/cscript.h"

// The record is stored under the old count and the count then goes up. Because the Add methods
// aren't virtual, a counting sink and a storing sink number their records alike.
s32 CScriptSink::AddVoiceTag(const ScriptVoiceTag& rec)
{
    StoreVoiceTag(m_counts.iVoiceTags, rec);
    return m_counts.iVoiceTags++;
}

s32 CScriptSink::AddFragment(const ScriptFragment& rec)
{
    StoreFragment(m_counts.iFragments, rec);
    return m_counts.iFragments++;
}

s32 CScriptSink::AddCommand(const ScriptCommand& rec)
{
    StoreCommand(m_counts.iCommands, rec);
    return m_counts.iCommands++;
}

s32 CScriptSink::AddBranch(const ScriptBranch& rec)
{
    StoreBranch(m_counts.iBranches, rec);
    return m_counts.iBranches++;
}

s32 CScriptSink::AddFlow(const ScriptFlow& rec, s32 iLine)
{
    StoreFlow(m_counts.iFlows, rec, iLine);
    return m_counts.iFlows++;
}

s32 CScriptSink::EndMessage(s32 iBracket, s32 iVoiceCount, s32 iNextFragment, s32 iFlowCount)
{
    StoreMessageEnd(m_counts.iMessages, iBracket, iVoiceCount, iNextFragment, iFlowCount);
    return m_counts.iMessages++;
}

namespace {

// ClassifyToken tests these as bare numbers: 0 is outside, 1 is the body, and other values count
// as a quote. They can't be renumbered here alone.
constexpr s32 STATE_OUTSIDE = 0;
constexpr s32 STATE_BODY = 1;
constexpr s32 STATE_QUOTE = 2;  // "「" … "」"
constexpr s32 STATE_PAREN = 3;  // "（" … "）"

// Compared with whole codes from ReadScriptChar. The pair 0x95 0x5C comes back as 0x955C, so its
// second byte isn't taken for a backslash.
constexpr s32 CODE_SLASH = 0x2F;
constexpr s32 CODE_OPEN_BRACE = 0x7B;
constexpr s32 CODE_CLOSE_BRACE = 0x7D;
constexpr s32 CODE_BACKSLASH = 0x5C;
constexpr s32 CODE_NEWLINE = 0x0A;

class CScriptScanner {
public:
    CScriptScanner(const char* pText, s32 iLength, const ScriptSyntax& syntax, CScriptSink* pSink,
                   ScriptFaultNote* pFaults)
        : m_pText(pText), m_iLength(iLength), m_syntax(syntax), m_pSink(pSink), m_pFaults(pFaults)
    {
    }

    s32 Run(s32* piLine);

private:
    bool InQuote() const { return m_iState == STATE_QUOTE || m_iState == STATE_PAREN; }
    // A fault is kept only while iCode is still 0, so the first one stays. A null note switches
    // reporting off without changing the scan.
    void Fault(s32 iCode, s32 iLine)
    {
        if (m_pFaults != nullptr && m_pFaults->iCode == 0) {
            m_pFaults->iCode = iCode;
            m_pFaults->iLine = iLine;
        }
    }
    // PlainCharacter relies on the index order: openers are 0 and 2, each closer is its opener
    // plus 1, and 4 is the wide space.
    s32 BracketIndex(s32 iCode) const
    {
        for (s32 i = 0; i < SCRIPT_BRACKET_COUNT; ++i) {
            if (m_syntax.aiBracket[i] == iCode) return i;
        }
        return -1;
    }
    void CloseFragment(s32 iPos);
    void PlainCharacter(s32 iCode, s32 iPos, s32 iNext);
    void EndMessage(s32 iPos);
    void HandleToken(s32 iStart, s32 iLength);
    bool IsSpecial(s32 iSpecial, s32 iStart, s32 iLength) const
    {
        const CsvCell& cell = m_syntax.aSpecial[iSpecial];
        return cell.iLength > 0 && ScriptCellEquals(cell, m_pText + iStart, iLength);
    }

    const char* m_pText;
    s32 m_iLength;
    const ScriptSyntax& m_syntax;
    CScriptSink* m_pSink;
    ScriptFaultNote* m_pFaults;

    s32 m_iState = STATE_OUTSIDE;
    // While this is set, "//" inside braces starts no comment and a brace inside a comment starts
    // no token.
    s32 m_iAwait = 0;          // terminator awaited: 0, newline (comment) or "}"
    bool m_bEscape = false;
    s32 m_iFragment = -1;      // start of the open text fragment, -1 none
    s32 m_iToken = -1;
    bool m_bSkipControl = false;
    s32 m_iLine = 0;
    s32 m_iShiftSum = 0;
    bool m_bMessageEnded = false;
    bool m_bTagSeen = false;
    s32 m_iOpenBranches = 0;
    s32 m_iReject = 0;
    s32 m_iRejectLine = -1;
};

// Empty text isn't stored, but the start is cleared in every case. The quote state must still be
// set when this runs, or the text is dropped.
void CScriptScanner::CloseFragment(s32 iPos)
{
    if (InQuote() && m_iFragment >= 0 && m_iFragment < iPos) {
        m_pSink->AddFragment(ScriptFragment{SCRIPT_FRAGMENT_TEXT, m_iFragment, iPos - m_iFragment});
    }
    m_iFragment = -1;
}

void CScriptScanner::EndMessage(s32 iPos)
{
    // The open text must be stored before the counts are read. With 3 fragments stored and one
    // open, the next message then starts at fragment 4.
    CloseFragment(iPos);
    m_iShiftSum = 0;
    const s32 iBracket = m_iState == STATE_QUOTE ? SCRIPT_BRACKET_QUOTE : SCRIPT_BRACKET_PAREN;
    m_pSink->EndMessage(iBracket, m_pSink->m_counts.iVoiceTags, m_pSink->m_counts.iFragments,
                        m_pSink->m_counts.iFlows);
    m_bMessageEnded = true;
    m_bTagSeen = false;
}

// A character that is neither a comment, a brace nor a terminator.
void CScriptScanner::PlainCharacter(s32 iCode, s32 iPos, s32 iNext)
{
    // Control codes right after the opening bracket, such as a line break, are left out by moving
    // the start past them. The first other character, even a space, ends the skipping.
    if (m_bSkipControl) {
        if (iCode < 0x20) {
            m_iFragment = iNext;
        } else {
            m_bSkipControl = false;
        }
    }
    if (iCode <= 0x20 || m_iState == STATE_OUTSIDE) {
        return;
    }
    // In the body the wide space, index 4, matches no case below and so passes without a fault.
    const s32 iBracket = BracketIndex(iCode);
    if (m_iState == STATE_BODY) {
        if (iBracket == 0 || iBracket == 2) {
            if (!m_bTagSeen) Fault(SCRIPT_FAULT_UNTAGGED_QUOTE, m_iLine);
            m_iState = iBracket == 0 ? STATE_QUOTE : STATE_PAREN;
            m_bSkipControl = true;
            m_iFragment = iNext;
        } else if (iBracket == 1 || iBracket == 3) {
            Fault(SCRIPT_FAULT_STRAY_CLOSE, m_iLine);
        } else if (iBracket < 0) {
            Fault(iCode == CODE_SLASH ? SCRIPT_FAULT_SINGLE_SLASH : SCRIPT_FAULT_STRAY_TEXT, m_iLine);
        }
        return;
    }
    // With "「" open, "」" is index 1 and ends the message, and a second "「" is index 0 and a fault.
    // Round brackets stay ordinary text there.
    const s32 iClose = m_iState == STATE_QUOTE ? 1 : 3;
    if (iBracket == iClose) {
        // EndMessage reads the quote state to pick the bracket kind, so the state may change only
        // afterwards.
        EndMessage(iPos);
        m_iState = STATE_BODY;
    } else if (iBracket == iClose - 1) {
        Fault(SCRIPT_FAULT_NESTED_QUOTE, m_iLine);
    }
}

void CScriptScanner::HandleToken(s32 iStart, s32 iLength)
{
    const char* pToken = m_pText + iStart;
    s32 r1 = -1, r2 = -1;
    const s32 iClass = CScript::ClassifyToken(pToken, iLength, m_iState, m_syntax, &r1, &r2);
    CScriptSink& sink = *m_pSink;
    const ScriptCounts& n = sink.m_counts;

    // Tags and inserts leave the flag set. The timing flow of 0 is added before the command
    // itself, so its command index is the one that command is about to get.
    if (iClass != SCRIPT_TOKEN_TAG && iClass != SCRIPT_TOKEN_INSERT && m_bMessageEnded) {
        m_bMessageEnded = false;
        if (iClass >= SCRIPT_TOKEN_COMMAND && iClass <= SCRIPT_TOKEN_BLOCK_CLOSE) {
            sink.AddFlow(ScriptFlow{n.iCommands, SCRIPT_FLOW_TIMING, 0}, m_iLine);
        }
    }

    switch (iClass) {
    case SCRIPT_TOKEN_NONE:
        // Tokens outside a body are ignored. Inside, a misplaced begin or end word also arrives as
        // no token and is tested again to pick the right fault.
        if (m_iState != STATE_OUTSIDE) {
            if (IsSpecial(SCRIPT_SPECIAL_BEGIN, iStart, iLength)) {
                Fault(SCRIPT_FAULT_NESTED_BEGIN, m_iLine);
            } else if (InQuote() && IsSpecial(SCRIPT_SPECIAL_END, iStart, iLength)) {
                Fault(SCRIPT_FAULT_END_IN_QUOTE, m_iLine);
            } else {
                Fault(SCRIPT_FAULT_UNKNOWN_TOKEN, m_iLine);
            }
        }
        break;
    case SCRIPT_TOKEN_COMMAND:
    case SCRIPT_TOKEN_BLOCK_OPEN:
    case SCRIPT_TOKEN_BLOCK_CLOSE: {
        // The cell's length includes its "：". For the cell "AB：" of 4 bytes, the token "AB：12"
        // leaves 2 bytes of arguments at offset 4; a bare keyword leaves none.
        s32 iKeyword = GetScriptCommandCell(m_syntax, r1).iLength;
        iKeyword = iKeyword < iLength ? iKeyword : iLength;
        sink.AddCommand(ScriptCommand{r1, iStart + iKeyword, iLength - iKeyword});
        if (iClass != SCRIPT_TOKEN_COMMAND) {
            const s32 iFlag = iClass == SCRIPT_TOKEN_BLOCK_OPEN ? SCRIPT_FLOW_BLOCK_OPEN : SCRIPT_FLOW_BLOCK_CLOSE;
            // The command is already counted here, so this flow's command index is one past it.
            sink.AddFlow(ScriptFlow{n.iCommands, iFlag, r2}, m_iLine);
        }
        break;
    }
    case SCRIPT_TOKEN_TAG:
        sink.AddFragment(ScriptFragment{SCRIPT_FRAGMENT_TAG, 1, r2});
        m_bTagSeen = true;
        break;
    case SCRIPT_TOKEN_INSERT:
        sink.AddFragment(ScriptFragment{SCRIPT_FRAGMENT_INSERT, 2, r2});
        break;
    case SCRIPT_TOKEN_VOICE: {
        s32 aiStarts[2];
        CScript::SplitLine(aiStarts, 2, pToken, iLength);
        sink.AddVoiceTag(ScriptVoiceTag{iStart + aiStarts[1], iLength - aiStarts[1]});
        break;
    }
    case SCRIPT_TOKEN_BRANCH: {
        ScriptBranch branch{2, -1, 0, 0, r1};
        if (!CScript::BuildBranch(&branch, pToken, iLength, iStart, m_syntax.apTables[0], r1,
                                  m_syntax.apTables[2])) {
            Fault(SCRIPT_FAULT_BRANCH_KEY, m_iLine);
            // A failed branch is still recorded, with row -1, so the flow's index stays valid and
            // its end keyword isn't reported as stray.
            branch = ScriptBranch{2, -1, 0, 0, r1};
        }
        // The flow goes first, while n.iBranches is still the index the branch will get.
        sink.AddFlow(ScriptFlow{n.iCommands, SCRIPT_FLOW_BRANCH, n.iBranches}, m_iLine);
        sink.AddBranch(branch);
        ++m_iOpenBranches;
        break;
    }
    case SCRIPT_TOKEN_SHIFT:
        // A shift affects this one flow, while a wait stays in the sum until a message ends. From
        // 0, wait 10, shift 5 and wait 20 give 10, 15 and 30.
        sink.AddFlow(ScriptFlow{n.iCommands, SCRIPT_FLOW_TIMING, m_iShiftSum + r1}, m_iLine);
        break;
    case SCRIPT_TOKEN_WAIT:
        m_iShiftSum += r1;
        sink.AddFlow(ScriptFlow{n.iCommands, SCRIPT_FLOW_TIMING, m_iShiftSum}, m_iLine);
        break;
    case SCRIPT_TOKEN_BRANCH_END: {
        // Stored before it is resolved, because the sink searches backwards from this index.
        const s32 iFlow = sink.AddFlow(ScriptFlow{n.iCommands, SCRIPT_FLOW_BRANCH_END, m_iShiftSum}, m_iLine);
        if (m_iOpenBranches == 0) {
            Fault(SCRIPT_FAULT_STRAY_BRANCH_END, m_iLine);
            break;
        }
        --m_iOpenBranches;
        const s32 iResult = sink.ResolveBranchEnd(iFlow, pToken, iLength);
        if (iResult == SCRIPT_FAULT_WRONG_BRANCH_END && m_iReject == 0) {
            m_iReject = iResult;
            m_iRejectLine = m_iLine;
        }
        break;
    }
    case SCRIPT_TOKEN_BEGIN:
        m_iState = STATE_BODY;
        sink.AddFlow(ScriptFlow{n.iCommands, SCRIPT_FLOW_TIMING, m_iShiftSum}, m_iLine);
        break;
    case SCRIPT_TOKEN_END:
        m_iState = STATE_OUTSIDE;
        sink.AddFlow(ScriptFlow{n.iCommands, SCRIPT_FLOW_TIMING, m_iShiftSum}, m_iLine);
        break;
    default:
        break;
    }
}

s32 CScriptScanner::Run(s32* piLine)
{
    const char* p = m_pText;
    for (s32 iPos = 0; iPos < m_iLength;) {
        const ScriptChar ch = ReadScriptChar(p, iPos, m_iLength);
        const s32 c = ch.iCode;
        const s32 iNext = iPos + ch.iBytes;
        if (m_bEscape) {
            // An escaped character is plain text.
            m_bEscape = false;
        } else {
            if (m_iAwait == 0) {
                if (c == CODE_SLASH && iNext < m_iLength && p[iNext] == '/') {
                    CloseFragment(iPos);
                    m_iAwait = CODE_NEWLINE;
                } else if (c == CODE_OPEN_BRACE) {
                    CloseFragment(iPos);
                    m_iAwait = CODE_CLOSE_BRACE;
                    m_iToken = iNext;
                } else {
                    PlainCharacter(c, iPos, iNext);
                }
            } else if (c == m_iAwait) {
                // Text resumes here. After a comment the line break belongs to the text: "AB//x",
                // a line break and "CD" give "AB", then the line break with "CD". After a token,
                // or while leading control codes are still skipped, it starts one character later.
                if (InQuote()) {
                    m_iFragment = (m_iAwait == CODE_NEWLINE && !m_bSkipControl) ? iPos : iNext;
                }
                m_iAwait = 0;
                if (c == CODE_CLOSE_BRACE) {
                    HandleToken(m_iToken, iPos - m_iToken);
                }
            }
            // The fragment is split around the backslash, so the stored text lacks it but keeps
            // the escaped character. This also works in comments, where an escaped line break
            // doesn't end the comment.
            if (c == CODE_BACKSLASH) {
                m_bEscape = true;
                if (InQuote()) {
                    CloseFragment(iPos);
                    m_iFragment = iNext;
                }
            }
        }
        // Placed outside the escape test so that escaped line breaks count too. Lines are numbered
        // from 0.
        if (c == CODE_NEWLINE) {
            ++m_iLine;
        }
        iPos = iNext;
    }
    // These faults belong to no single line, hence -1, and show only if no earlier fault was
    // noted. A quote still open here gets no message record.
    if (m_iState != STATE_OUTSIDE) {
        Fault(SCRIPT_FAULT_OPEN_BODY, -1);
    }
    if (m_iOpenBranches > 0) {
        Fault(SCRIPT_FAULT_OPEN_BRANCH, -1);
    }
    if (piLine != nullptr) {
        *piLine = m_iRejectLine;
    }
    return m_iReject;
}

}  // namespace

s32 ScanScript(const char* pText, s32 iLength, const ScriptSyntax& syntax, CScriptSink* pSink,
               ScriptFaultNote* pFaults, s32* piLine)
{
    if (piLine != nullptr) {
        *piLine = -1;
    }
    if (pText == nullptr || iLength <= 0 || pSink == nullptr) {
        return 0;
    }
    CScriptScanner scanner(pText, iLength, syntax, pSink, pFaults);
    return scanner.Run(piLine);
}
