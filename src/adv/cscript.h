// The scene script registry and parser.
//
// A scene script is Shift-JIS text, one file per label. CScript parses a
// script against the scenario's syntax table (table 0) and its tag and key
// tables (tables 1 and 2) into a command table and side tables (messages,
// fragments, voice tags, flows, branches), kept in one of a fixed number of
// buffers shared by reference count:
//
//   script.Init();
//   script.GetBuffers().Alloc(10, SCRIPT_BUFFER_SIZE, pBlock);   // the scene's block
//   const s32 e = script.Load(pText, iSize, apTable[0], apTable[1], apTable[2]);
//   for (s32 i = 0; i < script.GetCommandCount(e); ++i)
//       n = script.ReadCommand(e, &code, szArg, 512, aiStart, 8, i);
//   script.Release(e);
//   script.Free();
//
// The text and the tables must stay in place while an entry that holds them
// is used: records point into them by offset and row.
//
// Error contract: Load returns -1 when the script is refused (no free entry,
// tables larger than the buffer, a branch end of another branch, a block
// opener without its pair); the fault code and its line say why. Other
// syntax faults never stop a load: the scanner skips what it cannot use and
// the first fault found is kept (GetErrorCode, GetErrorLine) until the next
// load. Lookups with a bad entry or index give 0, -1 or empty results.
#pragma once

#include "adv/script_syntax.h"
#include "adv/script_types.h"
#include "base/types.h"
#include "system/cmemory.h"

constexpr s32 SCRIPT_BUFFER_SIZE = 0x4000;  // payload of one scene buffer
constexpr s32 SCRIPT_BUFFER_COUNT = 10;     // buffers of a scene
constexpr s32 SCRIPT_ARG_CAPACITY = 512;    // the interpreter's argument buffer
constexpr s32 SCRIPT_ARG_STARTS = 8;        // its field starts (7 fields and the end)

// The buffer table: count entry headers followed by their payloads, in one
// block that it owns or that the caller lends.
class CScriptBuff {
public:
    CScriptBuff() = default;
    CScriptBuff(const CScriptBuff&) = delete;
    CScriptBuff& operator=(const CScriptBuff&) = delete;

    // Bytes a block for iCount buffers of iPayloadSize bytes needs (payloads
    // are kept 8-byte aligned); 0 for a count below 1, a negative size or a
    // block that would not fit 2 GiB.
    static s32 GetBlockSize(s32 iCount, s32 iPayloadSize);
    // Frees an owned block first. With pBlock null allocates the block
    // (arena, tag "CScriptBuff") and owns it; otherwise uses pBlock (at least
    // GetBlockSize bytes, 8-byte aligned) and owns nothing. Headers are
    // zeroed and given their payloads. Returns the bytes used, 0 on failure
    // (count below 1, bad size, misaligned block, no memory).
    s32 Alloc(s32 iCount, s32 iPayloadSize, void* pBlock);
    // Frees an owned block; forgets the entries.
    void Release();
    void Forget();

    MemAllocInfo m_info;            // the owned block (tag "CScriptBuff")
    u8* m_pOwned = nullptr;         // the block when owned
    ScriptEntry* m_pEntries = nullptr;
    s32 m_iCount = 0;
};

class CScript {
public:
    CScript() = default;
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Empty state: no entries, no owned block, fault 0 at line -1. Forgets
    // without freeing: call Free first when blocks may be held.
    void Init();
    // Frees the owned buffer block and the tables of buffers without storage
    // of their own, then Init.
    void Free();

    CScriptBuff& GetBuffers() { return m_buff; }

    // Entry index of the parsed text, or -1. The same text (address and
    // length) already registered gains a reference. A null text or a
    // negative length is refused.
    s32 Load(const char* pText, s32 iLength, const CCsvTable* pTable0, const CCsvTable* pTable1,
             const CCsvTable* pTable2);
    // One reference less; at none the entry is free (its storage is reused).
    // Nothing for a bad index or a free entry.
    void Release(s32 iEntry);

    s32 GetCommandCount(s32 iEntry) const;
    // Code of command iIndex into *piCode (-1 when none), its argument text
    // into the buffer (cut to iCapacity - 1 bytes, zero-terminated, empty
    // when none), split into at most iMost - 1 fields whose starts go to
    // piStarts, with the text length stored after the last start. Returns
    // the field count (0 for a bad entry, index or buffer).
    s32 ReadCommand(s32 iEntry, s32* piCode, char* pBuffer, s32 iCapacity, s32* piStarts, s32 iMost,
                    s32 iIndex) const;
    s32 FindFirstMessage(s32 iEntry) const { return FindNextMessage(iEntry, -1); }
    // The next message whose span holds a stop, following blocks and the
    // branches taken under the current key table; -1 past the last.
    s32 FindNextMessage(s32 iEntry, s32 iMessage) const;

    void SetError(s32 iCode, s32 iLine);
    s32 GetErrorCode() const { return m_iError; }
    s32 GetErrorLine() const { return m_iErrorLine; }

    s32 GetEntryCount() const { return m_buff.m_iCount; }
    // Null for a bad index.
    const ScriptEntry* GetEntry(s32 iEntry) const;
    // Bytes from the entry's storage to the end of its last table.
    s32 GetTableBytes(s32 iEntry) const;
    // The compared value of a branch of the entry; false when it cannot be resolved.
    bool GetBranchValue(s32 iEntry, const ScriptBranch& branch, const char** ppText, s32* piLength) const;

    // Counts of the tables a text would fill (the measuring pass alone).
    static ScriptCounts Measure(const char* pText, s32 iLength, const CCsvTable* pTable0,
                                const CCsvTable* pTable1, const CCsvTable* pTable2);

    // Field starts of a text split at each "：" (at most iMost; later colons
    // stay in the last field). 0 for iMost below 1.
    static s32 SplitLine(s32* piStarts, s32 iMost, const char* pText, s32 iLength);
    // Class of the text between "{" and "}" in a scanner state (0 outside a
    // body, 1 in a body, 2 inside "「", 3 inside "（"), with its results:
    // *piResult1 the command code, shift/wait number or JUMP row; *piResult2
    // the paired code or the key-path row.
    static s32 ClassifyToken(const char* pText, s32 iLength, s32 iState, const ScriptSyntax& syntax,
                             s32* piResult1, s32* piResult2);
    // Fills the branch record of a JUMP token (iTextOffset: the token's
    // place in the script text); null record: only checks. False when a
    // field number is out of range, the row has no key column, table 2 does
    // not have one column more than the keys or the key path is not found.
    static bool BuildBranch(ScriptBranch* pRecord, const char* pText, s32 iLength, s32 iTextOffset,
                            const CCsvTable* pTable0, s32 iJumpRow, const CCsvTable* pTable2);

private:
    // Takes back the reference of a refused load and frees the entry.
    void DropEntry(ScriptEntry* pEntry);
    bool EnsureStorage(ScriptEntry* pEntry, u64 uBytes);

    MemAllocInfo m_tableInfo;  // tables of buffers without storage (tag "CScript")
    CScriptBuff m_buff;
    s32 m_iError = 0;
    s32 m_iErrorLine = -1;
};

// Code of the character formed by the first two bytes of a string (first x
// 256 + second); 0 for null or an empty string.
s32 GetCharCode(const char* pszText);
