// The character's attached parts (weapon table and accessory entries), the
// character scale block with its variants, and the demo slots with their
// trigger records.
#include <cmath>
#include <cstring>

#include "chara/ccharacter.h"
#include "chara/chara_links.h"
#include "data/game_text.h"
#include "graphics/kmd/cmodelinst.h"

void PrepareAttachEntry(CharaAttachEntry* pEntry, s32 iRow);

namespace {

constexpr s32 kWeaponNameTable = 7;  // "BUKI"

// Entries of nEntryBytes after nHeadBytes that nSize bytes hold, at most
// the stated count (a negative count holds none).
s32 FitCount(s32 nStated, s32 nSize, s32 nHeadBytes, s32 nEntryBytes)
{
    if (nStated <= 0 || nSize <= nHeadBytes) {
        return 0;
    }
    // Division drops a partial last entry: with 5 stated, 100 bytes, a head of 16 and entries of
    // 24, 84 / 24 gives 3.
    const s32 nFit = (nSize - nHeadBytes) / nEntryBytes;
    return nStated < nFit ? nStated : nFit;
}

}  // namespace

// ---- weapon table and accessory entries

void CCharacter::LoadWeaponParam(const void* pData, s32 nSize, s32* piRowCounts)
{
    // The table is emptied before the null test, so a call without data unloads the weapons. Row
    // -1 marks an unused entry, which the row functions below never match because they refuse
    // negative rows.
    m_weaponTable = CharaWeaponTable{};
    for (CharaAttachEntry& e : m_weaponTable.aEntry) {
        e.nRow = -1;
    }
    if (pData == nullptr) {
        return;
    }
    const u8* p = static_cast<const u8*>(pData);
    s32 nStated = 0;
    // Data too short for the count word leaves the count at 0.
    if (nSize >= 4) {
        std::memcpy(&nStated, p, 4);
    }
    // Capped at the array size before the byte check, so the loop below stays inside aEntry
    // whatever the data states.
    if (nStated > CHARA_WEAPON_ENTRIES) {
        nStated = CHARA_WEAPON_ENTRIES;
    }
    const s32 nCount = FitCount(nStated, nSize, CHARA_ATTACH_HEAD_BYTES, sizeof(CharaAttachEntry));
    m_weaponTable.nCount = nCount;
    for (s32 i = 0; i < nCount; ++i) {
        CharaAttachEntry& e = m_weaponTable.aEntry[i];
        // Copied as bytes, which works at any alignment of the data; the row is then given by
        // position, entry 0 taking CHARA_ROW_WEAPON.
        std::memcpy(&e, p + CHARA_ATTACH_HEAD_BYTES + i * sizeof(CharaAttachEntry), sizeof(e));
        PrepareAttachEntry(&e, CHARA_ROW_WEAPON + i);
        // The caller's array, when given, must reach row CHARA_ROW_WEAPON + nCount - 1.
        if (piRowCounts != nullptr) {
            piRowCounts[CHARA_ROW_WEAPON + i] = 1;
        }
    }
}

u32 CCharacter::GetWeaponTableWord0() { return m_pWeaponTable != nullptr ? GetWeaponTableWord0Direct() : 0; }
u32 CCharacter::GetWeaponTableWord0Direct() { return static_cast<u32>(m_weaponTable.anReserved[0]); }
u32 CCharacter::GetWeaponTableWord1() { return m_pWeaponTable != nullptr ? GetWeaponTableWord1Direct() : 0; }
u32 CCharacter::GetWeaponTableWord1Direct() { return static_cast<u32>(m_weaponTable.anReserved[1]); }

// Returns a pointer into the live table, or null for a bad index or no table; the row and shown
// queries below rely on that null.
CharaAttachEntry* CCharacter::GetWeaponEntry(s32 n)
{
    if (m_pWeaponTable == nullptr || n < 0 || n >= m_pWeaponTable->nCount) {
        return nullptr;
    }
    return &m_pWeaponTable->aEntry[n];
}

CharaAttachEntry* CCharacter::GetAccessoryEntry(s32 n)
{
    return n >= 0 && n < CHARA_ACCESSORIES ? &m_aAccessory[n] : nullptr;
}

s32 CCharacter::GetWeaponCount() { return m_pWeaponTable != nullptr ? m_pWeaponTable->nCount : 0; }

s32 CCharacter::GetWeaponRow(s32 n)
{
    const CharaAttachEntry* p = GetWeaponEntry(n);
    return p != nullptr ? p->nRow : -1;
}

s32 CCharacter::GetAccessoryRow(s32 n)
{
    const CharaAttachEntry* p = GetAccessoryEntry(n);
    return p != nullptr ? p->nRow : -1;
}

bool CCharacter::IsWeaponShown(s32 n)
{
    const CharaAttachEntry* p = GetWeaponEntry(n);
    return p != nullptr && (p->uFlags & CHARA_ATTACH_SHOWN) != 0;
}

// An index out of range counts as shown here, whereas IsWeaponShown answers false for one.
bool CCharacter::IsAccessoryShown(s32 n)
{
    const CharaAttachEntry* p = GetAccessoryEntry(n);
    return p == nullptr || (p->uFlags & CHARA_ATTACH_SHOWN) != 0;
}

Matrix44* CCharacter::GetWeaponMatrix(s32 n)
{
    const s32 r = GetWeaponRow(n);
    // Only the two hand rows have an attach matrix kept up to date.
    return r == CHARA_ROW_WEAPON || r == CHARA_ROW_WEAPON + 1 ? &m_amWeapon[r - CHARA_ROW_WEAPON] : nullptr;
}

// The matrix is chosen by the row stored in the entry, not by n, so an entry whose row lies
// outside the accessory rows has none.
Matrix44* CCharacter::GetAccessoryMatrix(s32 n)
{
    const s32 r = GetAccessoryRow(n);
    return r >= CHARA_ROW_ACCESSORY && r < CHARA_ROW_ACCESSORY + CHARA_ACCESSORIES
               ? &m_amAccessory[r - CHARA_ROW_ACCESSORY]
               : nullptr;
}

// Returns the model row of the first entry with this key, not its index. Key 0 means no key and
// finds nothing. Without a match *ppMatrix is left untouched; with one it can still become null,
// as GetWeaponMatrix serves two rows only.
s32 CCharacter::FindWeaponByKey(u32 uKey, Matrix44** ppMatrix)
{
    if (uKey == 0) {
        return -1;
    }
    for (s32 i = 0; i < GetWeaponCount(); ++i) {
        if (m_pWeaponTable->aEntry[i].uKey == uKey) {
            if (ppMatrix != nullptr) {
                *ppMatrix = GetWeaponMatrix(i);
            }
            return m_pWeaponTable->aEntry[i].nRow;
        }
    }
    return -1;
}

// Same contract as FindWeaponByKey, but it walks the whole fixed array, since accessories have no
// count.
s32 CCharacter::FindAccessoryByKey(u32 uKey, Matrix44** ppMatrix)
{
    if (uKey == 0) {
        return -1;
    }
    for (s32 i = 0; i < CHARA_ACCESSORIES; ++i) {
        if (m_aAccessory[i].uKey == uKey) {
            if (ppMatrix != nullptr) {
                *ppMatrix = GetAccessoryMatrix(i);
            }
            return m_aAccessory[i].nRow;
        }
    }
    return -1;
}

// Does not stop at the first match: every accessory and weapon entry carrying the row is switched,
// which keeps entries sharing a row in step.
void CCharacter::SetRowShown(s32 r, bool bOn)
{
    if (r < 0) {
        return;
    }
    auto apply = [r, bOn](CharaAttachEntry& e) {
        if (e.nRow == r) {
            e.uFlags = bOn ? (e.uFlags | CHARA_ATTACH_SHOWN) : (e.uFlags & ~CHARA_ATTACH_SHOWN);
        }
    };
    for (CharaAttachEntry& e : m_aAccessory) {
        apply(e);
    }
    for (s32 i = 0; i < GetWeaponCount(); ++i) {
        apply(m_pWeaponTable->aEntry[i]);
    }
}

// Accessories are searched before weapons, and the first entry with the row decides. A row that no
// entry carries gives false.
bool CCharacter::IsRowShownAtLoad(s32 r)
{
    if (r < 0) {
        return false;
    }
    for (const CharaAttachEntry& e : m_aAccessory) {
        if (e.nRow == r) {
            return (e.uFlags & CHARA_ATTACH_SHOWN_AT_LOAD) != 0;
        }
    }
    for (s32 i = 0; i < GetWeaponCount(); ++i) {
        const CharaAttachEntry& e = m_pWeaponTable->aEntry[i];
        if (e.nRow == r) {
            return (e.uFlags & CHARA_ATTACH_SHOWN_AT_LOAD) != 0;
        }
    }
    return false;
}

const char* GetWeaponNameText(u32 uKey)
{
    // Key 0 is an empty weapon place and has its own text, found by name instead of by key.
    if (uKey == 0) {
        return GetGameText(kWeaponNameTable, "NOITEM", 0);
    }
    return GetTableTextByKey(kWeaponNameTable, uKey, 0);
}

// ---- character scale

void CCharacter::SetCharaScale(const void* pData, s32 nSize)
{
    if (pData == nullptr || nSize < static_cast<s32>(sizeof(CharaScaleHead))) {
        // No usable item: the entries of an earlier one (in data that may be
        // gone) are dropped; the words stay.
        m_scale.nCount = 0;
        m_scale.pEntries = nullptr;
        m_scale.pWholeBody = nullptr;
        m_scale.bWholeBody = 0;
        return;
    }
    CharaScaleHead head;
    std::memcpy(&head, pData, sizeof(head));
    CharaScaleState& s = m_scale;
    s.nWord0 = head.nWord0;
    s.nWord2 = head.nWord2;
    s.nWord3 = head.nWord3;
    s.nDrawModeWord = head.nDrawModeWord;
    // Word 2 selects draw mode 4; any other value gives 1.
    s.nDrawMode = head.nDrawModeWord == 2 ? 4 : 1;
    s.nCount = FitCount(head.nCount, nSize, sizeof(CharaScaleHead), sizeof(CharaScaleEntry));
    // The entries are not copied. The data must outlive their use, because ApplyCharaScale and
    // ApplyBodyScale read them again later.
    s.pEntries = reinterpret_cast<const CharaScaleEntry*>(static_cast<const u8*>(pData) + sizeof(CharaScaleHead));
    s.pWholeBody = nullptr;
    if (s.nCount > 0) {
        // Cleared first so that ApplyCharaScale does not see the earlier item's whole-body scale
        // as on. Key 0 then applies just the entries that belong to no variant.
        s.bWholeBody = 0;
        ApplyCharaScale(0);
    }
}

// Walks all entries and applies those of the wanted variant: node entries go into the body model,
// entries without a node key scale the whole character. When several entries address the same
// target, the last one in the data wins.
void CCharacter::ApplyCharaScale(u32 uKey)
{
    CharaScaleState& s = m_scale;
    if (s.pEntries == nullptr || s.nCount <= 0) {
        return;
    }
    s.uAppliedKey = uKey;
    // Remembered before the reset, since the end of the function needs to know whether a
    // whole-body scale was on.
    const bool bWasOn = s.bWholeBody != 0;
    s.bWholeBody = 0;
    s.pWholeBody = nullptr;
    for (s32 i = 0; i < s.nCount; ++i) {
        CharaScaleEntry e;
        std::memcpy(&e, &s.pEntries[i], sizeof(e));
        // Variant 0 fits every key: with key 5, entries of variants 0 and 5 apply and one of
        // variant 7 is skipped.
        if (e.uVariant != 0 && e.uVariant != uKey) {
            continue;
        }
        if (e.uNodeKey != 0) {
            CModelInst* pInst = GetModelInst(GetBodyRow(), -1);
            // A missing body model or an unknown node leaves this entry without effect; the other
            // entries still apply.
            const s32 iNode = pInst != nullptr ? pInst->FindNodeById(e.uNodeKey) : -1;
            if (iNode >= 0) {
                Matrix44 m;
                Mat44Scaling(&m, Vector4(e.fX, e.fY, e.fZ, 1.0f));
                pInst->SetUserMatrix(iNode, m);
            }
        } else {
            SetScale(Vector4(e.fX, e.fY, e.fZ, 1.0f));
            s.pWholeBody = &s.pEntries[i];
            s.bWholeBody = 1;
        }
    }
    // Needed for a variant that has no whole-body entry: pWholeBody is then null and
    // ApplyBodyScale puts the scale back to 1, so the old variant's size does not linger.
    if (bWasOn) {
        ApplyBodyScale(true);
    }
}

// Switching off keeps pWholeBody, so a later call with true brings the same scale back without
// another search.
void CCharacter::ApplyBodyScale(bool bOn)
{
    m_scale.bWholeBody = bOn ? 1 : 0;
    if (bOn && m_scale.pWholeBody != nullptr) {
        CharaScaleEntry e;
        std::memcpy(&e, m_scale.pWholeBody, sizeof(e));
        SetScale(Vector4(e.fX, e.fY, e.fZ, 1.0f));
    } else {
        SetScale(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

// ---- demo slots

void CCharacter::SetDemoParam(const void* pData, s32 nSize)
{
    // Data without a full head leaves the earlier demo setup as it was.
    if (pData == nullptr || nSize < CHARA_DEMO_HEAD_BYTES) {
        return;
    }
    s32 nStated = 0;
    std::memcpy(&nStated, pData, 4);
    CharaDemoParam& d = m_demo;
    d.nRecordCount = FitCount(nStated, nSize, CHARA_DEMO_HEAD_BYTES, sizeof(CharaDemoRecord));
    // Points into the caller's data, which CheckDemoTriggers reads again on later calls, so it
    // must stay in memory.
    d.pRecords = reinterpret_cast<const CharaDemoRecord*>(static_cast<const u8*>(pData) + CHARA_DEMO_HEAD_BYTES);
    for (s32 i = 0; i < d.nRecordCount; ++i) {
        CharaDemoRecord r;
        std::memcpy(&r, &d.pRecords[i], sizeof(r));
        // The first record for a slot provides its motion and parameter. Later records for that
        // slot do not replace them, but can still act as further triggers in CheckDemoTriggers if
        // they name the same motion.
        const s32 iSlot = r.anWord[DEMO_W_SLOT];
        // A record naming no slot 0..3 is ignored.
        if (iSlot < 0 || iSlot >= CHARA_DEMO_SLOTS || d.anMotion[iSlot] != 0) {
            continue;
        }
        d.anMotion[iSlot] = r.anWord[DEMO_W_MOTION];
        d.anParam[iSlot] = r.anWord[DEMO_W_PARAM] < 0 ? 0 : r.anWord[DEMO_W_PARAM];
        ++d.nSlotCount;
    }
}

// Gives the motion of the lowest slot that is triggered but not yet taken, or 0 when nothing is
// waiting.
s32 CCharacter::GetPendingDemoMotion()
{
    for (s32 i = 0; i < CHARA_DEMO_SLOTS; ++i) {
        if (m_demo.abTriggered[i] != 0 && m_demo.abPlayed[i] == 0) {
            return m_demo.anMotion[i];
        }
    }
    return 0;
}

namespace {

// 0 asks for mode 1 and 1 for mode 2; any other value sets no condition.
bool TestAirCond(const CCharacter& c, s32 iWant)
{
    if (iWant == 0) {
        return c.IsActionMode(1);
    }
    if (iWant == 1) {
        return c.IsActionMode(2);
    }
    return true;
}

// Whether every condition of the record holds for slot iSlot.
bool TestDemoRecord(const CCharacter& c, const s32* w, s32 iSlot, CCharacter* pLeader, f32 fLeaderDist)
{
    if (w[DEMO_W_DISABLED] > 0) {
        return false;
    }
    // A name of 0 fits any character; the leader's name below follows the same rule.
    if (w[DEMO_W_NAME] != 0 && c.GetCharaName() != static_cast<u32>(w[DEMO_W_NAME])) {
        return false;
    }
    if (w[DEMO_W_LEADER_NAME] != 0 &&
        (pLeader == nullptr || pLeader->GetCharaName() != static_cast<u32>(w[DEMO_W_LEADER_NAME]))) {
        return false;
    }
    // Without a leader the caller passes 1000, so a limit of 500 fails. A distance equal to the
    // limit still passes.
    if (w[DEMO_W_LEADER_DIST] > 0 && fLeaderDist > static_cast<f32>(w[DEMO_W_LEADER_DIST])) {
        return false;
    }
    // Owner 0 tests this character's flag and owner 1 the leader's; other values ask for no flag.
    // The flag tested is that of iSlot, not of the slot named in the record.
    if (w[DEMO_W_FLAG_OWNER] == 0 && !c.TestDemoFlag(iSlot)) {
        return false;
    }
    if (w[DEMO_W_FLAG_OWNER] == 1 && (pLeader == nullptr || !pLeader->TestDemoFlag(iSlot))) {
        return false;
    }
    if (w[DEMO_W_CHAIN] > 0 && c.Core().nAttackChainCount < w[DEMO_W_CHAIN]) {
        return false;
    }
    // Holds at or below the limit: 30 passes with 30 percent left and fails with 31. Zero is a
    // real limit here, so a negative value is what turns the test off.
    if (w[DEMO_W_HP] >= 0 && c.GetHpPercent() > static_cast<f32>(w[DEMO_W_HP])) {
        return false;
    }
    if (w[DEMO_W_GROUP] != 0 && c.GetGroupKey() != w[DEMO_W_GROUP]) {
        return false;
    }
    if (!TestAirCond(c, w[DEMO_W_AIR])) {
        return false;
    }
    if (w[DEMO_W_LEADER_CHAIN] > 0 &&
        (pLeader == nullptr || pLeader->Core().nAttackChainCount < w[DEMO_W_LEADER_CHAIN])) {
        return false;
    }
    if (w[DEMO_W_LEADER_HP] >= 0 &&
        (pLeader == nullptr || pLeader->GetHpPercent() > static_cast<f32>(w[DEMO_W_LEADER_HP]))) {
        return false;
    }
    // Any value from 0 up requires a leader, so 2 means that one must exist but may be in either
    // mode.
    if (w[DEMO_W_LEADER_AIR] >= 0 && (pLeader == nullptr || !TestAirCond(*pLeader, w[DEMO_W_LEADER_AIR]))) {
        return false;
    }
    return true;
}

}  // namespace

void CCharacter::CheckDemoTriggers()
{
    CharaDemoParam& d = m_demo;
    if (d.nSlotCount == 0) {
        return;  // no slot has a motion: nothing can become due
    }
    for (s32 i = 0; i < CHARA_DEMO_SLOTS; ++i) {
        if (d.abTriggered[i] != 0 && d.abPlayed[i] == 0) {
            return;  // one demo at a time
        }
    }
    // For a character that is not an enemy the leader stays null, so records that depend on a
    // leader's name, flag, chain, hit points or mode cannot hold.
    CCharacter* pLeader = IsEnemy() ? CharaStageLink().Get().GetLeaderCharacter() : nullptr;
    f32 fDist = 1000.0f;
    if (pLeader != nullptr) {
        const Vector4& a = *GetPosition();
        const Vector4& b = *pLeader->GetPosition();
        // Distance on the ground plane; a difference in height does not count.
        fDist = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }
    for (s32 iSlot = 0; iSlot < CHARA_DEMO_SLOTS; ++iSlot) {
        if (d.anMotion[iSlot] == 0 || d.abPlayed[iSlot] != 0 || d.abTriggered[iSlot] != 0) {
            continue;
        }
        for (s32 i = 0; i < d.nRecordCount; ++i) {
            CharaDemoRecord r;
            std::memcpy(&r, &d.pRecords[i], sizeof(r));
            const s32 iRecSlot = r.anWord[DEMO_W_SLOT];
            // Records are matched to a slot by motion; their own slot number only has to be in
            // range. Several records with one motion are thus alternatives, any of which can
            // trigger the slot.
            if (iRecSlot < 0 || iRecSlot >= CHARA_DEMO_SLOTS || r.anWord[DEMO_W_MOTION] != d.anMotion[iSlot]) {
                continue;
            }
            if (TestDemoRecord(*this, r.anWord, iSlot, pLeader, fDist)) {
                // One slot at most is triggered per call, the lowest first. The others wait until
                // TakeDemoMotion has marked this one as played.
                d.abTriggered[iSlot] = 1;
                return;
            }
        }
    }
}

// Marks a triggered slot as played, which ends its turn in GetPendingDemoMotion and lets
// CheckDemoTriggers go on to the next. The trigger mark stays, so the slot does not fire again
// before ClearDemoState.
bool CCharacter::TakeDemoMotion(s32 n, s32* piParam)
{
    if (n < 0 || n >= CHARA_DEMO_SLOTS || m_demo.abTriggered[n] == 0) {
        return false;
    }
    m_demo.abPlayed[n] = 1;
    if (piParam != nullptr) {
        *piParam = m_demo.anParam[n];
    }
    return true;
}

// Raises the flag that records with an owner condition wait for; it stays up until ClearDemoFlags,
// and triggering does not use it up.
void CCharacter::SetDemoFlag(s32 n)
{
    if (n >= 0 && n < CHARA_DEMO_SLOTS) {
        m_demo.abFlag[n] = 1;
    }
}

bool CCharacter::TestDemoFlag(s32 n) const { return n >= 0 && n < CHARA_DEMO_SLOTS && m_demo.abFlag[n] != 0; }

void CCharacter::ClearDemoFlags()
{
    for (u8& b : m_demo.abFlag) {
        b = 0;
    }
}

// Motions, parameters and records are kept, so after this the same slots can trigger once more.
void CCharacter::ClearDemoState()
{
    for (s32 i = 0; i < CHARA_DEMO_SLOTS; ++i) {
        m_demo.abTriggered[i] = 0;
        m_demo.abPlayed[i] = 0;
    }
    ClearDemoFlags();
}
