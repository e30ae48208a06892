/*
 * Turns a script text into tables of commands, messages, flows and branches by running one shared
 * scanner over it twice: a counting sink measures, then a writing sink fills tables laid out for
 * exactly those counts. The entries live in CScriptBuff, and CScript hands them out by index and
 * shares them by reference count. Buffers must be set up with Alloc before Load can succeed. After
 * the fill, block openers and unclosed branches get flow indices as their targets, and
 * FindNextMessage later walks those flows to decide which message comes next.
 */
#include "adv/cscript.h"

#include <cstring>

#include "adv/script_scanner.h"

namespace {

constexpr s32 STORAGE_ALIGN = 8;

// Rounds up to the next multiple of 8, so 13 becomes (13 + 7) & ~7 = 16 while 16 stays 16. The
// mask works only because STORAGE_ALIGN is a power of two.
s32 AlignedPayload(s32 iPayloadSize)
{
    return (iPayloadSize + STORAGE_ALIGN - 1) & ~(STORAGE_ALIGN - 1);
}

// Lays the tables for the counts out in the storage (they must fit).
void LayOutTables(ScriptEntry* e, const ScriptCounts& c)
{
    u8* p = e->pStorage;
    e->pVoiceTags = reinterpret_cast<ScriptVoiceTag*>(p);
    p += sizeof(ScriptVoiceTag) * size_t(c.iVoiceTags);
    e->pFragments = reinterpret_cast<ScriptFragment*>(p);
    p += sizeof(ScriptFragment) * size_t(c.iFragments);
    e->pMessages = reinterpret_cast<ScriptMessage*>(p);
    // One record more than the count: ending message m also opens record m + 1, and record 0 must
    // exist even for a text without messages.
    p += sizeof(ScriptMessage) * size_t(c.iMessages + 1);
    e->pCommands = reinterpret_cast<ScriptCommand*>(p);
    p += sizeof(ScriptCommand) * size_t(c.iCommands);
    e->pBranches = reinterpret_cast<ScriptBranch*>(p);
    p += sizeof(ScriptBranch) * size_t(c.iBranches);
    e->pFlows = reinterpret_cast<ScriptFlow*>(p);
    p += sizeof(ScriptFlow) * size_t(c.iFlows);
    // This table comes last, and GetTableBytes relies on that. It holds iMessages + 2 values: a
    // start for each message, one for the flows after the last message, and the closing end.
    e->piMessageStarts = reinterpret_cast<s32*>(p);
    e->iVoiceTagCount = c.iVoiceTags;
    e->iFragmentCount = c.iFragments;
    e->iMessageCount = c.iMessages;
    e->iCommandCount = c.iCommands;
    e->iBranchCount = c.iBranches;
    e->iFlowCount = c.iFlows;
}

// Leaves pStorage and iStorageSize alone, so the entry can take another script after a refused
// load.
void ClearTables(ScriptEntry* e)
{
    e->pVoiceTags = nullptr;
    e->pFragments = nullptr;
    e->pMessages = nullptr;
    e->pCommands = nullptr;
    e->pBranches = nullptr;
    e->pFlows = nullptr;
    e->piMessageStarts = nullptr;
    e->iVoiceTagCount = e->iFragmentCount = e->iMessageCount = 0;
    e->iCommandCount = e->iBranchCount = e->iFlowCount = 0;
}

// Fills the tables laid out for the measured counts; a record past them
// (which the shared scanner never makes) is dropped and noted.
class CWritingSink : public CScriptSink {
public:
    CWritingSink(ScriptEntry* pEntry, const ScriptCounts& room, const CCsvTable* pTable0)
        : m_pEntry(pEntry), m_room(room), m_pTable0(pTable0)
    {
    }

    // Walks back over the flows already stored to find the open branch that this end closes,
    // skipping pairs nested in between. With branches at flows 0 and 1 and an end at 2, an end at
    // 3 counts one end, spends it on flow 1 and closes flow 0. It needs the earlier flows to be
    // stored already, so it works only while the tables are being filled in order.
    s32 ResolveBranchEnd(s32 iFlow, const char* pToken, s32 iLength) override
    {
        const ScriptFlow* pFlows = m_pEntry->pFlows;
        // Keeps the backward walk, which starts at iFlow - 1, inside the table.
        if (iFlow >= m_room.iFlows) {
            return SCRIPT_FAULT_STRAY_BRANCH_END;
        }
        s32 iEnds = 0;
        for (s32 j = iFlow - 1; j >= 0; --j) {
            if ((pFlows[j].iFlags & SCRIPT_FLOW_BRANCH_END) != 0) {
                ++iEnds;
            } else if ((pFlows[j].iFlags & SCRIPT_FLOW_BRANCH) != 0) {
                if (iEnds > 0) {
                    --iEnds;
                    continue;
                }
                const s32 b = pFlows[j].iValue;
                if (b < 0 || b >= m_room.iBranches) {
                    return SCRIPT_FAULT_STRAY_BRANCH_END;
                }
                ScriptBranch& branch = m_pEntry->pBranches[b];
                // Until a branch is closed, iTarget holds a row of table 0, whose column 2 names
                // the token that must end it. Closing overwrites it with a flow index, so the
                // comparison has to come first.
                if (!ScriptCellEquals(m_pTable0->GetCell(2, branch.iTarget), pToken, iLength)) {
                    return SCRIPT_FAULT_WRONG_BRANCH_END;
                }
                branch.iTarget = iFlow;
                return 0;
            }
        }
        return SCRIPT_FAULT_STRAY_BRANCH_END;
    }

    bool m_bOverflow = false;

protected:
    template <class T>
    void Put(T* pTable, s32 i, s32 iRoom, const T& rec)
    {
        if (i < iRoom) {
            pTable[i] = rec;
        } else {
            m_bOverflow = true;
        }
    }
    void StoreVoiceTag(s32 i, const ScriptVoiceTag& r) override { Put(m_pEntry->pVoiceTags, i, m_room.iVoiceTags, r); }
    void StoreFragment(s32 i, const ScriptFragment& r) override { Put(m_pEntry->pFragments, i, m_room.iFragments, r); }
    void StoreCommand(s32 i, const ScriptCommand& r) override { Put(m_pEntry->pCommands, i, m_room.iCommands, r); }
    void StoreBranch(s32 i, const ScriptBranch& r) override { Put(m_pEntry->pBranches, i, m_room.iBranches, r); }
    void StoreFlow(s32 i, const ScriptFlow& r, s32) override { Put(m_pEntry->pFlows, i, m_room.iFlows, r); }
    void StoreMessageEnd(s32 m, s32 iBracket, s32 iVoices, s32 iNextFragment, s32 iFlows) override
    {
        // With m below the message count, the writes to m + 1 below still fit, because both tables
        // have room for that extra slot.
        if (m >= m_room.iMessages) {
            m_bOverflow = true;
            return;
        }
        ScriptMessage* pMessages = m_pEntry->pMessages;
        pMessages[m].iBracket = iBracket;
        pMessages[m].iVoiceCount = iVoices;
        // Opens the following message with the default bracket and its first fragment; its own end
        // fills in the bracket and voice count later.
        pMessages[m + 1] = ScriptMessage{SCRIPT_BRACKET_QUOTE, iNextFragment, -1};
        m_pEntry->piMessageStarts[m + 1] = iFlows;
    }

private:
    ScriptEntry* m_pEntry;
    ScriptCounts m_room;
    const CCsvTable* m_pTable0;
};

// Counts, and notes the line of one flow record.
class CLocatingSink : public CScriptSink {
public:
    explicit CLocatingSink(s32 iFlow) : m_iFlow(iFlow) {}
    s32 m_iLine = -1;

protected:
    void StoreFlow(s32 i, const ScriptFlow&, s32 iLine) override
    {
        if (i == m_iFlow) m_iLine = iLine;
    }

private:
    s32 m_iFlow;
};

bool SameCounts(const ScriptCounts& a, const ScriptCounts& b)
{
    return a.iVoiceTags == b.iVoiceTags && a.iFragments == b.iFragments && a.iMessages == b.iMessages &&
           a.iCommands == b.iCommands && a.iBranches == b.iBranches && a.iFlows == b.iFlows;
}

// Block openers take the index of the first later block token of their
// pair's code; -1 (all paired) or the flow index of an unpaired opener.
s32 PairBlocks(ScriptEntry* e)
{
    ScriptFlow* pFlows = e->pFlows;
    for (s32 i = 0; i < e->iFlowCount; ++i) {
        if ((pFlows[i].iFlags & SCRIPT_FLOW_BLOCK_OPEN) == 0) {
            continue;
        }
        s32 iPair = -1;
        for (s32 j = i + 1; j < e->iFlowCount && iPair < 0; ++j) {
            // iCommandPos is one past the flow's own command. A block token with position 9 is
            // therefore checked through pCommands[8]; position 0 gives -1 and is passed over.
            const s32 iCommand = pFlows[j].iCommandPos - 1;
            if ((pFlows[j].iFlags & (SCRIPT_FLOW_BLOCK_OPEN | SCRIPT_FLOW_BLOCK_CLOSE)) != 0 && iCommand >= 0 &&
                iCommand < e->iCommandCount && e->pCommands[iCommand].iCode == pFlows[i].iValue) {
                iPair = j;
            }
        }
        if (iPair < 0) {
            return i;
        }
        pFlows[i].iValue = iPair;
    }
    return -1;
}

// A branch that no end closed jumps to the end of the flows (ends match
// branches as brackets do).
void CloseOpenBranches(ScriptEntry* e)
{
    for (s32 j = 0; j < e->iFlowCount; ++j) {
        const ScriptFlow& f = e->pFlows[j];
        if ((f.iFlags & SCRIPT_FLOW_BRANCH) == 0 || f.iValue < 0 || f.iValue >= e->iBranchCount) {
            continue;
        }
        s32 iDepth = 0;
        bool bClosed = false;
        for (s32 k = j + 1; k < e->iFlowCount && !bClosed; ++k) {
            if ((e->pFlows[k].iFlags & SCRIPT_FLOW_BRANCH) != 0) {
                ++iDepth;
            } else if ((e->pFlows[k].iFlags & SCRIPT_FLOW_BRANCH_END) != 0) {
                bClosed = iDepth == 0;
                --iDepth;
            }
        }
        if (!bClosed) {
            e->pBranches[f.iValue].iTarget = e->iFlowCount;
        }
    }
}

}  // namespace

// ---- CScriptBuff

s32 CScriptBuff::GetBlockSize(s32 iCount, s32 iPayloadSize)
{
    // The upper limit on the payload also keeps the rounding in AlignedPayload from overflowing an
    // s32.
    if (iCount < 1 || iPayloadSize < 0 || iPayloadSize > 0x7FFFFFF0) {
        return 0;
    }
    // Computed in 64 bits so that a large count cannot wrap before the limit is tested.
    const u64 uBytes = u64(iCount) * (u64(sizeof(ScriptEntry)) + u64(AlignedPayload(iPayloadSize)));
    return uBytes > 0x7FFFFFF0ull ? 0 : s32(uBytes);
}

s32 CScriptBuff::Alloc(s32 iCount, s32 iPayloadSize, void* pBlock)
{
    // Happens before the arguments are checked, so even a failed call leaves the buffers empty.
    Release();
    const s32 iBytes = GetBlockSize(iCount, iPayloadSize);
    if (iBytes == 0) {
        return 0;
    }
    u8* pBase = static_cast<u8*>(pBlock);
    if (pBase == nullptr) {
        if (!CMemory::MemAlloc(&m_info, iBytes, MEM_KIND_DATA, 4, "CScriptBuff") || m_info.m_pData == nullptr) {
            return 0;
        }
        pBase = m_info.m_pData;
        m_pOwned = pBase;
    } else if ((reinterpret_cast<uintptr_t>(pBase) & (alignof(ScriptEntry) - 1)) != 0) {
        return 0;
    }
    m_pEntries = reinterpret_cast<ScriptEntry*>(pBase);
    m_iCount = iCount;
    u8* pPayload = pBase + sizeof(ScriptEntry) * size_t(iCount);
    const s32 iStride = AlignedPayload(iPayloadSize);
    for (s32 i = 0; i < iCount; ++i) {
        ScriptEntry* e = &m_pEntries[i];
        // A zeroed header has a null text and no references, which is how Load recognises a free
        // entry.
        std::memset(static_cast<void*>(e), 0, sizeof(ScriptEntry));
        // Payloads are spaced by the rounded size, while iStorageSize keeps the requested one:
        // payloads of 100 bytes lie 104 apart. A payload size of 0 leaves pStorage null, which
        // sends the entry to EnsureStorage for its tables.
        e->pStorage = iPayloadSize > 0 ? pPayload + size_t(i) * size_t(iStride) : nullptr;
        e->iStorageSize = iPayloadSize;
    }
    return iBytes;
}

void CScriptBuff::Release()
{
    // A lent block never sets m_pOwned, so it stays with the caller and is only forgotten.
    if (m_pOwned != nullptr) {
        CMemory::MemFree(&m_info);
    }
    Forget();
}

void CScriptBuff::Forget()
{
    m_info.Reset();
    m_pOwned = nullptr;
    m_pEntries = nullptr;
    m_iCount = 0;
}

// ---- CScript

void CScript::Init()
{
    m_tableInfo.Reset();
    m_buff.Forget();
    m_iError = 0;
    m_iErrorLine = -1;
}

void CScript::Free()
{
    // The headers and the separate table block go together, since an entry's pStorage may point
    // into that block.
    m_buff.Release();
    if (m_tableInfo.IsHeld()) {
        CMemory::MemFree(&m_tableInfo);
    }
    Init();
}

void CScript::SetError(s32 iCode, s32 iLine)
{
    m_iError = iCode;
    m_iErrorLine = iLine;
}

// Checks only the index, so a free entry is returned too; callers have to test its pointers.
const ScriptEntry* CScript::GetEntry(s32 iEntry) const
{
    if (m_buff.m_pEntries == nullptr || iEntry < 0 || iEntry >= m_buff.m_iCount) {
        return nullptr;
    }
    return &m_buff.m_pEntries[iEntry];
}

void CScript::DropEntry(ScriptEntry* pEntry)
{
    pEntry->iRefCount = 0;
    pEntry->pText = nullptr;
    pEntry->iTextLength = 0;
    ClearTables(pEntry);
}

// Buffers without storage of their own share one arena block, kept until
// Free: the first such load that needs tables takes it.
bool CScript::EnsureStorage(ScriptEntry* pEntry, u64 uBytes)
{
    if (pEntry->pStorage != nullptr) {
        return uBytes <= u64(pEntry->iStorageSize);
    }
    // Once the block is held, a second entry without storage is refused. The entry that took it
    // keeps it as its own storage, sized for that first script, so a later script there must fit
    // the same bytes.
    if (m_tableInfo.IsHeld() || uBytes > 0x7FFFFFF0ull ||
        !CMemory::MemAlloc(&m_tableInfo, s32(uBytes), MEM_KIND_DATA, 4, "CScript") || !m_tableInfo.IsHeld()) {
        return false;
    }
    pEntry->pStorage = m_tableInfo.m_pData;
    pEntry->iStorageSize = s32(uBytes);
    return true;
}

ScriptCounts CScript::Measure(const char* pText, s32 iLength, const CCsvTable* pTable0, const CCsvTable* pTable1,
                              const CCsvTable* pTable2)
{
    // Uses the plain base sink, which counts without storing, so no buffers or entry are needed.
    ScriptSyntax syntax;
    BuildScriptSyntax(&syntax, pTable0, pTable1, pTable2);
    CScriptSink counter;
    ScanScript(pText, iLength, syntax, &counter, nullptr, nullptr);
    return counter.m_counts;
}

s32 CScript::Load(const char* pText, s32 iLength, const CCsvTable* pTable0, const CCsvTable* pTable1,
                  const CCsvTable* pTable2)
{
    if (pText == nullptr || iLength < 0 || m_buff.m_pEntries == nullptr) {
        return -1;
    }
    for (s32 i = 0; i < m_buff.m_iCount; ++i) {
        ScriptEntry& e = m_buff.m_pEntries[i];
        // Compares address and length, not contents. A hit returns before the table arguments are
        // used, so the entry keeps the tables of its first load.
        if (e.pText == pText && e.iTextLength == iLength) {
            ++e.iRefCount;
            return i;
        }
    }
    s32 iEntry = -1;
    for (s32 i = 0; i < m_buff.m_iCount && iEntry < 0; ++i) {
        const ScriptEntry& e = m_buff.m_pEntries[i];
        if (e.pText == nullptr || e.iRefCount < 1) {
            iEntry = i;
        }
    }
    if (iEntry < 0) {
        return -1;
    }
    ScriptEntry* e = &m_buff.m_pEntries[iEntry];
    e->pText = pText;
    e->iTextLength = iLength;
    e->iRefCount = 1;
    e->apTables[0] = pTable0;
    e->apTables[1] = pTable1;
    e->apTables[2] = pTable2;
    SetError(SCRIPT_FAULT_NONE, -1);

    ScriptSyntax syntax;
    BuildScriptSyntax(&syntax, pTable0, pTable1, pTable2);

    // Measure.
    CScriptSink counter;
    ScriptFaultNote faults;
    // The measuring pass collects the first fault; such a fault is reported but does not stop the
    // load.
    ScanScript(pText, iLength, syntax, &counter, &faults, nullptr);
    const ScriptCounts room = counter.m_counts;
    if (!EnsureStorage(e, ScriptTableBytes(room))) {
        SetError(SCRIPT_FAULT_NO_ROOM, -1);
        DropEntry(e);
        return -1;
    }
    SetError(faults.iCode, faults.iLine);

    // Fill.
    LayOutTables(e, room);
    // Message 0 and its start are seeded by hand, because the writing sink opens a message only
    // when the one before it ends.
    e->pMessages[0] = ScriptMessage{SCRIPT_BRACKET_QUOTE, 0, 0};
    e->piMessageStarts[0] = 0;
    CWritingSink writer(e, room, pTable0);
    s32 iRejectLine = -1;
    const s32 iReject = ScanScript(pText, iLength, syntax, &writer, nullptr, &iRejectLine);
    if (iReject != 0) {
        SetError(iReject, iRejectLine);
        DropEntry(e);
        return -1;
    }
    // Both passes must agree on every count; otherwise some table would have unfilled or dropped
    // records.
    if (writer.m_bOverflow || !SameCounts(writer.m_counts, room)) {
        SetError(SCRIPT_FAULT_NO_ROOM, -1);
        DropEntry(e);
        return -1;
    }
    // Closes the last span, so the flows of span i are those from start i up to start i + 1. Two
    // messages ending at flows 3 and 5, with 7 flows in all, give the starts 0, 3, 5, 7.
    e->piMessageStarts[room.iMessages + 1] = room.iFlows;
    const s32 iUnpaired = PairBlocks(e);
    if (iUnpaired >= 0) {
        // Flow records do not carry their line, so the text is scanned once more just to find the
        // line of the unpaired opener.
        CLocatingSink locator(iUnpaired);
        ScanScript(pText, iLength, syntax, &locator, nullptr, nullptr);
        SetError(SCRIPT_FAULT_UNPAIRED_BLOCK, locator.m_iLine);
        DropEntry(e);
        return -1;
    }
    CloseOpenBranches(e);
    return iEntry;
}

void CScript::Release(s32 iEntry)
{
    if (m_buff.m_pEntries == nullptr || iEntry < 0 || iEntry >= m_buff.m_iCount) {
        return;
    }
    ScriptEntry& e = m_buff.m_pEntries[iEntry];
    if (e.iRefCount < 1) {
        return;
    }
    // The last release clears the text, which frees the entry for Load. The storage stays with the
    // entry, and the next script is laid over it.
    if (--e.iRefCount < 1) {
        e.pText = nullptr;
        e.iTextLength = 0;
    }
}

s32 CScript::GetCommandCount(s32 iEntry) const
{
    const ScriptEntry* e = GetEntry(iEntry);
    return e != nullptr ? e->iCommandCount : 0;
}

s32 CScript::GetTableBytes(s32 iEntry) const
{
    const ScriptEntry* e = GetEntry(iEntry);
    if (e == nullptr || e->pStorage == nullptr || e->piMessageStarts == nullptr) {
        return 0;
    }
    const u8* pEnd = reinterpret_cast<const u8*>(e->piMessageStarts + e->iMessageCount + 2);
    return s32(pEnd - e->pStorage);
}

s32 CScript::ReadCommand(s32 iEntry, s32* piCode, char* pBuffer, s32 iCapacity, s32* piStarts, s32 iMost,
                         s32 iIndex) const
{
    if (piCode != nullptr) {
        *piCode = -1;
    }
    if (pBuffer == nullptr || iCapacity < 1) {
        return 0;
    }
    pBuffer[0] = 0;
    const ScriptEntry* e = GetEntry(iEntry);
    if (e == nullptr || e->pCommands == nullptr || iIndex < 0 || iIndex >= e->iCommandCount) {
        return 0;
    }
    const ScriptCommand& cmd = e->pCommands[iIndex];
    if (piCode != nullptr) {
        *piCode = cmd.iCode;
    }
    s32 iLength = 0;
    // The length is compared with what remains after the offset, so the test cannot overflow as a
    // sum of both could.
    if (e->pText != nullptr && cmd.iText >= 0 && cmd.iLength > 0 && cmd.iText <= e->iTextLength &&
        cmd.iLength <= e->iTextLength - cmd.iText) {
        iLength = cmd.iLength < iCapacity - 1 ? cmd.iLength : iCapacity - 1;
        std::memcpy(pBuffer, e->pText + cmd.iText, size_t(iLength));
    }
    pBuffer[iLength] = 0;
    // One slot fewer is offered for field starts so that the end offset always has a place: with
    // iMost 8, at most 7 starts and then the length. Starts are offsets into the cut copy, not the
    // script text.
    const s32 iFields = SplitLine(piStarts, iMost - 1, pBuffer, iLength);
    if (piStarts != nullptr && iMost >= 1) {
        piStarts[iFields] = iLength;
    }
    return iFields;
}

// A value at or above 0 is an offset into the script text; a negative one encodes a row of table 0
// as -row - 1, so -1 is row 0 and -5 is row 4. The result points into the text or the table, so
// its end is given by the length.
bool CScript::GetBranchValue(s32 iEntry, const ScriptBranch& branch, const char** ppText, s32* piLength) const
{
    const ScriptEntry* e = GetEntry(iEntry);
    if (e == nullptr || ppText == nullptr || piLength == nullptr || branch.iValueLength < 0) {
        return false;
    }
    if (branch.iValue >= 0) {
        if (e->pText == nullptr || branch.iValue > e->iTextLength ||
            branch.iValueLength > e->iTextLength - branch.iValue) {
            return false;
        }
        *ppText = e->pText + branch.iValue;
        *piLength = branch.iValueLength;
        return true;
    }
    if (e->apTables[0] == nullptr) {
        return false;
    }
    const CsvCell cell = e->apTables[0]->GetCell(3, -branch.iValue - 1);
    if (cell.iLength != branch.iValueLength) {
        return false;
    }
    *ppText = cell.pText;
    *piLength = cell.iLength;
    return true;
}

// Walks the flows of one span and leaves it only by a jump. A timing flow with a nonzero value, or
// the end of the span, yields the message the walk is in. Block openers always jump to their pair;
// a branch falls through when its key cell equals its value and otherwise jumps to its target.
s32 CScript::FindNextMessage(s32 iEntry, s32 iMessage) const
{
    const ScriptEntry* e = GetEntry(iEntry);
    const s32 i0 = iMessage + 1;
    if (e == nullptr || e->piMessageStarts == nullptr || i0 < 0 || e->iMessageCount < i0) {
        return -1;
    }
    const s32* piStarts = e->piMessageStarts;
    const s32 iFlows = e->iFlowCount;
    s32 i = i0;
    s32 j = piStarts[i];
    s32 iEnd = piStarts[i + 1];
    while (j < iEnd) {
        const ScriptFlow& f = e->pFlows[j];
        s32 iTarget = -1;
        if ((f.iFlags & SCRIPT_FLOW_TIMING) != 0) {
            if (f.iValue != 0) {
                return i;
            }
        } else if ((f.iFlags & SCRIPT_FLOW_BLOCK_OPEN) != 0) {
            iTarget = f.iValue;
        } else if ((f.iFlags & SCRIPT_FLOW_BRANCH) != 0 && f.iValue >= 0 && f.iValue < e->iBranchCount) {
            const ScriptBranch& b = e->pBranches[f.iValue];
            const CCsvTable* pTable = e->apTables[2];
            const char* pValue = nullptr;
            s32 iValueLength = 0;
            bool bEqual = false;
            // A value or row that cannot be resolved counts as unequal, so the branch is skipped.
            if (b.iRow >= 0 && pTable != nullptr && GetBranchValue(iEntry, b, &pValue, &iValueLength)) {
                bEqual = ScriptCellEquals(pTable->GetCell(pTable->GetColumnCount() - 1, b.iRow), pValue,
                                          iValueLength);
            }
            if (!bEqual) {
                iTarget = b.iTarget;
            }
        }
        if (iTarget < 0) {
            ++j;
            continue;
        }
        // Jumps only go forward; anything else ends the walk.
        if (iTarget <= j || iTarget > iFlows) {
            return i;
        }
        // Finds the last span starting at or before the target. With starts 0, 3, 5, 7, target 4
        // steps back from span 2 to span 1 and the walk runs on to flow 5.
        i = e->iMessageCount;
        while (i > 0 && piStarts[i] > iTarget) {
            --i;
        }
        j = iTarget;
        iEnd = piStarts[i + 1];
    }
    return i;
}
