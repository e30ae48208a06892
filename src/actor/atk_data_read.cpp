// Readers of the attack, action and AI files, and the two value tables.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "actor/atk_data.h"
#include "sound/game_sound.h"

namespace {

// A forward cursor over the loaded bytes with a sticky failure: once a read
// does not fit, every later read fails and nothing past the end is touched.
class CReader {
public:
    explicit CReader(ByteView src) : m_src(src) {}

    bool Ok() const { return m_bOk; }
    size_t Pos() const { return m_uPos; }
    bool Fail()
    {
        m_bOk = false;
        return false;
    }

    template <class T>
    bool Read(T* pOut)
    {
        // The cursor moves only on success, so after a failure Pos() still gives the place where
        // the first read did not fit.
        if (!m_bOk || !m_src.Read(m_uPos, pOut)) {
            return Fail();
        }
        m_uPos += sizeof(T);
        return true;
    }
    bool Skip(size_t uBytes)
    {
        if (!m_bOk || !m_src.Has(m_uPos, uBytes)) {
            return Fail();
        }
        m_uPos += uBytes;
        return true;
    }
    // uCount records of uSize bytes at the cursor, or null (and failed).
    const u8* Take(size_t uCount, size_t uSize)
    {
        // The product uCount * uSize is formed only after HasArray has accepted the pair. The
        // pointer returned aims into the loaded bytes, so callers copy from it instead of keeping
        // it.
        if (!m_bOk || !m_src.HasArray(m_uPos, uCount, uSize)) {
            Fail();
            return nullptr;
        }
        const u8* p = m_src.Data() + m_uPos;
        m_uPos += uCount * uSize;
        return p;
    }
    // A 32-bit count; false for a negative one.
    bool ReadCount(s32* pOut)
    {
        if (!Read(pOut)) {
            return false;
        }
        // A negative count also trips the sticky failure, so a caller that tests only Ok() at the
        // end still notices it.
        return *pOut >= 0 ? true : Fail();
    }

private:
    ByteView m_src;
    size_t m_uPos = 0;
    bool m_bOk = true;
};

// A counted array of records copied out (unaligned bytes allowed). A
// negative count is refused, except where bNoneBelowZero lets it stand for
// an empty array (the sound tables: such a count is followed by nothing and
// the reading goes on).
template <class T>
bool ReadArray(CReader* pIn, std::vector<T>* pOut, bool bNoneBelowZero = false)
{
    pOut->clear();
    s32 n = 0;
    if (!pIn->Read(&n)) {
        return false;
    }
    if (n < 0) {
        if (!bNoneBelowZero) {
            return pIn->Fail();
        }
        n = 0;
    }
    // Take comes before resize, so a count larger than the bytes present is refused before memory
    // is set aside for it. With n = 0 it still returns a non-null pointer, because the count word
    // has just been read from the same bytes.
    const u8* p = pIn->Take(size_t(n), sizeof(T));
    if (p == nullptr) {
        return false;
    }
    pOut->resize(size_t(n));
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (n > 0) {
        std::memcpy(static_cast<void*>(pOut->data()), p, size_t(n) * sizeof(T));
    }
    return true;
}

// Fills the cues from the stored records; the record's nSlot is ignored and the id is looked up by
// name. The terminator has to be set before the lookup, since a stored name may use all 32 bytes;
// such a name keeps 31 characters.
bool ReadCueTable(CReader* pIn, std::vector<CAtkCue>* pOut)
{
    std::vector<AtkCueRecord> records;
    if (!ReadArray(pIn, &records, true)) {
        return false;
    }
    pOut->resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        CAtkCue& cue = (*pOut)[i];
        std::memcpy(cue.szName, records[i].szName, sizeof(cue.szName));
        cue.szName[CUE_NAME_BYTES - 1] = '\0';  // a name that fills the field is cut
        cue.nCueId = FindActionCueId(cue.szName);
    }
    return true;
}

// "Index to" of name-condition rows: a kind-4 row closes at its own index
// from; any other row at the index from of the next later kind-4 row, or
// stays open (-1).
template <class Row, class KindOf, class FromOf, class ToOf>
void ComputeIndexTo(std::vector<Row>* pRows, KindOf kindOf, FromOf fromOf, ToOf toOf)
{
    // Walking from last to first lets one variable carry the nearest later close. Kinds 0, 4, 0
    // with index from 2, 5, 9 get index to 5, 5, -1: the last row has no close after it and stays
    // open.
    s32 nNextClose = -1;
    for (size_t i = pRows->size(); i-- > 0;) {
        Row& row = (*pRows)[i];
        if (kindOf(row) == 4) {
            nNextClose = fromOf(row);
            toOf(row) = nNextClose;
        } else {
            toOf(row) = nNextClose;
        }
    }
}

// An index outside its table, such as -1, gives null. The pointers aim at vector elements, so the
// sound tables must have their final size before this is called and must not be resized
// afterwards.
AtkCueRefs ResolveCues(const CAtkSoundTables& sound, s32 nCue, s32 nCueSet)
{
    AtkCueRefs refs;
    refs.pCue = sound.Cue(nCue);
    refs.pCueSet = sound.CueSet(nCueSet);
    return refs;
}

// Reads one entry's arrays in file order; the && chain stops at the first one that does not fit.
// On failure the entry may be half filled, and ReadAtkData then discards it. The entry must come
// in empty, because the cue references are appended.
bool ReadEntry(CReader* pIn, s32 nVersion, const CAtkSoundTables& sound, AtkActionEntry* e)
{
    // Below version 103 the input rows have not even a count word in the file, so the cursor must
    // not move for them and the array stays empty.
    const bool bOk = ReadArray(pIn, &e->motionRows) && ReadArray(pIn, &e->attackRows) &&
                     ReadArray(pIn, &e->hitShapes) && ReadArray(pIn, &e->shotPatterns) &&
                     ReadArray(pIn, &e->shotBursts) && ReadArray(pIn, &e->hitRows) &&
                     ReadArray(pIn, &e->shotRows) && ReadArray(pIn, &e->pushRows) &&
                     (nVersion < ATK_VERSION_INPUT_ROWS || ReadArray(pIn, &e->inputRows)) &&
                     ReadArray(pIn, &e->frameEvents) && ReadArray(pIn, &e->speedRows) &&
                     ReadArray(pIn, &e->statusRows) && ReadArray(pIn, &e->unreadRows) &&
                     ReadArray(pIn, &e->hitStopRows) && ReadArray(pIn, &e->valueRanges) &&
                     ReadArray(pIn, &e->windowWords) && ReadArray(pIn, &e->nameConds);
    if (!bOk) {
        return false;
    }
    // One reference is pushed per row, in row order, so burstCues[i] belongs to shotBursts[i]; the
    // hit rows and shot rows below follow the same rule.
    for (const AtkShotBurst& r : e->shotBursts) {
        e->burstCues.push_back(ResolveCues(sound, r.nCue, r.nCueSet));
    }
    for (const AtkHitRow& r : e->hitRows) {
        e->hitRowCues.push_back(ResolveCues(sound, r.nCue, r.nCueSet));
    }
    for (const AtkShotRow& r : e->shotRows) {
        e->shotRowCues.push_back(ResolveCues(sound, r.nCue, r.nCueSet));
    }
    ComputeIndexTo(
        &e->nameConds, [](const AtkNameCondRow& r) { return r.nKind; },
        [](const AtkNameCondRow& r) { return r.nFrom; }, [](AtkNameCondRow& r) -> s32& { return r.nTo; });
    return true;
}

bool ReadEventRecord(CReader* pIn, const CAtkSoundTables& sound, ActionEventRecord* r)
{
    if (!pIn->Read(&r->uPresent)) {
        return false;
    }
    // A zero word is the whole record: no list counts and no start-root word follow it, and the
    // next record starts right after.
    if (r->uPresent == 0) {
        return true;
    }
    for (s32 l = 0; l < ACTION_EVENT_LIST_COUNT; ++l) {
        s32 n = 0;
        if (!pIn->ReadCount(&n)) {
            return false;
        }
        const size_t uSize = size_t(kActionEventRecordSize[l]);
        const u8* p = pIn->Take(size_t(n), uSize);
        if (p == nullptr) {
            return false;
        }
        r->aList[l].assign(p, p + size_t(n) * uSize);
    }
    if (!pIn->Read(&r->uApplyStartRoot)) {
        return false;
    }
    // The typed copies rely on sizeof(T) matching the list's entry in kActionEventRecordSize: 80,
    // 48 and 28 bytes for the three lists used here. Index to is computed in the typed copy only;
    // the bytes in aList stay as stored.
    auto copyList = [r](s32 l, auto* pOut) {
        using T = typename std::remove_reference_t<decltype(*pOut)>::value_type;
        pOut->resize(r->aList[l].size() / sizeof(T));
        if (!pOut->empty()) {
            std::memcpy(static_cast<void*>(pOut->data()), r->aList[l].data(), pOut->size() * sizeof(T));
        }
    };
    copyList(ACTION_EVENT_SOUND_KEYS, &r->soundKeys);
    copyList(ACTION_EVENT_VOICE_KEYS, &r->voiceKeys);
    copyList(ACTION_EVENT_NAME_CONDS, &r->nameConds);
    for (const ActionSoundKey& k : r->soundKeys) {
        ActionSoundRefs refs;
        for (s32 i = 0; i < 4; ++i) {
            refs.apCue[i] = sound.Cue(k.anCue[i]);
            refs.apCueSet[i] = sound.CueSet(k.anCueSet[i]);
        }
        r->soundRefs.push_back(refs);
    }
    for (const ActionVoiceKey& k : r->voiceKeys) {
        ActionVoiceRefs refs;
        for (s32 i = 0; i < 4; ++i) {
            refs.apVoice[i] = sound.VoiceCue(k.anVoice[i]);
        }
        r->voiceRefs.push_back(refs);
    }
    ComputeIndexTo(
        &r->nameConds, [](const ActionNameCondRow& c) { return c.nKind; },
        [](const ActionNameCondRow& c) { return c.nFrom; }, [](ActionNameCondRow& c) -> s32& { return c.nTo; });
    return true;
}

void ClearSound(CAtkSoundTables* p)
{
    p->cues.clear();
    p->cueSets.clear();
    p->voiceCues.clear();
}

}  // namespace

// ---- tables

void CAtkData::Clear()
{
    ClearSound(&sound);
    nEntries = 0;
    for (AtkActionEntry& e : aEntries) {
        e = AtkActionEntry();
    }
}

s32 ActionEventRecord::GetCount(s32 iList) const
{
    if (iList < 0 || iList >= ACTION_EVENT_LIST_COUNT) {
        return 0;
    }
    // The count is not stored but derived from the byte length: 160 bytes in list 4, at 80 bytes a
    // record, give 2.
    return static_cast<s32>(aList[iList].size() / size_t(kActionEventRecordSize[iList]));
}

const u8* ActionEventRecord::GetRecord(s32 iList, s32 n) const
{
    // GetCount returns 0 for a list index out of range, so this one test covers a bad list as well
    // as a bad record number.
    if (n < 0 || n >= GetCount(iList)) {
        return nullptr;
    }
    return aList[iList].data() + size_t(n) * size_t(kActionEventRecordSize[iList]);
}

void CActionTable::Clear()
{
    nVersion = 0;
    ClearSound(&sound);
    for (ActionAttach& a : aAttach) {
        a = ActionAttach{0, 0};
    }
    for (std::vector<u32>& l : aMotionList) {
        l.clear();
    }
    for (ActionRow& row : aRows) {
        std::memset(&row, 0, sizeof(row));
        // Words 8 to 14 stay zero, among them words 9 and 10, so a cleared row reports 0 for its
        // loop-back and end frames.
        for (s32 w = 0; w < 8; ++w) {
            row.anWord[w] = -1;
        }
    }
    for (ActionEventRecord& r : aEvents) {
        r = ActionEventRecord();
    }
    nColorCount = 0;
    std::memset(aColors, 0, sizeof(aColors));
}

namespace {

// Row words are kept as integers although some hold floats; memcpy takes the bits over without
// breaking the aliasing rules.
f32 RowFloat(const ActionRow& row, s32 iWord)
{
    f32 f;
    std::memcpy(&f, &row.anWord[iWord], sizeof(f));
    return f;
}

// Zero and negative values pass through undoubled: 15 becomes 30, while -1 stays -1.
f32 DoubledWhenPositive(f32 f) { return f > 0.0f ? Frames(f) : f; }

}  // namespace

f32 CActionTable::GetLoopBackFrame(s32 i) const
{
    const ActionRow* p = GetRow(i);
    return p != nullptr ? DoubledWhenPositive(RowFloat(*p, 9)) : 0.0f;
}

f32 CActionTable::GetEndFrame(s32 i) const
{
    const ActionRow* p = GetRow(i);
    return p != nullptr ? DoubledWhenPositive(RowFloat(*p, 10)) : 0.0f;
}

void ClearActionTable(CActionTable* pTable)
{
    if (pTable != nullptr) {
        pTable->Clear();
    }
}

// ---- readers

size_t ReadSoundTables(CAtkSoundTables* pDst, ByteView src)
{
    ClearSound(pDst);
    CReader in(src);
    std::vector<AtkCueSetRecord> sets;
    // The reads follow the file order: first cue table, cue sets, voice cues. A negative count in
    // any of the three stands for an empty table here and does not refuse the file.
    if (!ReadCueTable(&in, &pDst->cues) || !ReadArray(&in, &sets, true) || !ReadCueTable(&in, &pDst->voiceCues)) {
        ClearSound(pDst);
        return 0;
    }
    // The sets are resolved only now, when cues has its final size, since a later resize could
    // move the elements that apCue points to.
    pDst->cueSets.resize(sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        CAtkCueSet& set = pDst->cueSets[i];
        for (s32 m = 0; m < GROUND_MATERIAL_COUNT; ++m) {
            set.anIndex[m] = sets[i].anIndex[m];
            set.apCue[m] = pDst->Cue(sets[i].anIndex[m]);
        }
    }
    // On success this is at least 12, one word for each of the three counts, so callers can take 0
    // as refusal.
    return in.Pos();
}

bool ReadComboTable(s32 nVersion, ByteView src, CAtkComboTable* pDst, size_t* puNext)
{
    (void)nVersion;
    if (pDst == nullptr) {
        return false;
    }
    std::memset(pDst, 0, sizeof(*pDst));
    if (src.Empty()) {
        return false;
    }
    CReader in(src);
    constexpr size_t kRowBytes = sizeof(AtkComboStep) * COMBO_STEP_COUNT;
    for (s32 g = 0; g < COMBO_GROUP_COUNT; ++g) {
        s32 n = 0;
        if (!in.ReadCount(&n)) {
            break;
        }
        // Take moves past every stored row, so the next group's count is found even when rows are
        // dropped. With 20 rows of 260 bytes the cursor moves 5200 bytes, and the first 16 rows
        // are kept.
        const u8* p = in.Take(size_t(n), kRowBytes);  // rows beyond 16 are skipped
        if (p == nullptr) {
            break;
        }
        const s32 nKept = n < COMBO_ROW_MAX ? n : COMBO_ROW_MAX;
        std::memcpy(static_cast<void*>(pDst->aaaSteps[g]), p, size_t(nKept) * kRowBytes);
        pDst->anCount[g] = nKept;
    }
    // Groups read before the failure are wiped too, so a damaged file leaves no partial combo
    // table.
    if (!in.Ok()) {
        std::memset(pDst, 0, sizeof(*pDst));
        return false;
    }
    if (puNext != nullptr) {
        *puNext = in.Pos();
    }
    return true;
}

bool ReadAtkData(s32 nVersion, ByteView src, CAtkData* pDst, u32 uOwnerKey, size_t* puNext)
{
    (void)uOwnerKey;
    if (pDst == nullptr) {
        return false;
    }
    pDst->Clear();
    if (src.Empty()) {
        return false;
    }
    const size_t uSound = ReadSoundTables(&pDst->sound, src);
    // ReadSoundTables ran its own cursor from the start of src, so this one starts there again and
    // skips the bytes already read.
    CReader in(src);
    s32 nEntries = 0;
    if (uSound == 0 || !in.Skip(uSound) || !in.ReadCount(&nEntries)) {
        pDst->Clear();
        return false;
    }
    pDst->nEntries = nEntries < ATK_ENTRY_MAX ? nEntries : ATK_ENTRY_MAX;
    // Entries past the 64th have no fixed size, so they must be parsed to find where the next
    // begins. They go into this scratch entry, which is reset each time because ReadEntry appends
    // to its cue references.
    AtkActionEntry skipped;
    for (s32 i = 0; i < nEntries; ++i) {
        AtkActionEntry* e = i < ATK_ENTRY_MAX ? &pDst->aEntries[i] : &skipped;
        if (e == &skipped) {
            skipped = AtkActionEntry();
        }
        if (!ReadEntry(&in, nVersion, pDst->sound, e)) {
            pDst->Clear();
            return false;
        }
    }
    if (puNext != nullptr) {
        *puNext = in.Pos();
    }
    return true;
}

bool ReadActionTable(s32 nVersion, ByteView src, CActionTable* pDst, u32 uOwnerKey, size_t* puNext)
{
    (void)uOwnerKey;
    if (pDst == nullptr) {
        return false;
    }
    pDst->Clear();
    pDst->nVersion = nVersion;
    if (src.Empty()) {
        return false;
    }
    // Clear also zeroes the version, so it is set again: callers see the file's version even on a
    // refused table.
    auto refuse = [pDst, nVersion]() {
        pDst->Clear();
        pDst->nVersion = nVersion;
        return false;
    };
    const size_t uSound = ReadSoundTables(&pDst->sound, src);
    CReader in(src);
    if (uSound == 0 || !in.Skip(uSound)) {
        return refuse();
    }
    for (ActionAttach& a : pDst->aAttach) {
        if (!in.Read(&a.uNameKey)) {
            return refuse();
        }
        a.nModelRow = -1;
    }
    // All eight 16-bit counts stand together ahead of the lists, 16 bytes in one read; the lists
    // then follow back to back.
    s16 anCount[ACTION_MOTION_LIST_COUNT];
    if (!in.Read(&anCount)) {
        return refuse();
    }
    for (s32 l = 0; l < ACTION_MOTION_LIST_COUNT; ++l) {
        if (anCount[l] < 0) {
            return refuse();
        }
        if (anCount[l] == 0) {
            continue;
        }
        const u8* p = in.Take(size_t(anCount[l]), sizeof(u32));
        if (p == nullptr) {
            return refuse();
        }
        pDst->aMotionList[l].resize(size_t(anCount[l]));
        std::memcpy(pDst->aMotionList[l].data(), p, size_t(anCount[l]) * sizeof(u32));
    }
    if (nVersion < ACTION_VERSION_NEW_LAYOUT && !in.Skip(ACTION_OLD_BLOCK_BYTES)) {
        return refuse();
    }
    const u8* pRows = in.Take(ACTION_ROW_COUNT, sizeof(ActionRow));
    if (pRows == nullptr) {
        return refuse();
    }
    std::memcpy(static_cast<void*>(pDst->aRows), pRows, sizeof(pDst->aRows));
    // Other versions store no event records, and their rows keep the empty ones left by Clear.
    if (nVersion == ACTION_VERSION_EVENTS) {
        for (ActionEventRecord& r : pDst->aEvents) {
            if (!ReadEventRecord(&in, pDst->sound, &r)) {
                return refuse();
            }
        }
    }
    if (nVersion >= ACTION_VERSION_NEW_LAYOUT) {
        const s32 nMax = nVersion == ACTION_VERSION_EVENTS ? ACTION_COLOR_MAX : ACTION_COLOR_MAX_OLD;
        s32 nCount = 0;
        const u8* p = nullptr;
        // The file holds the full block of colours whatever the count says: version 114 with a
        // count of 3 still takes 20 * 28 = 560 bytes. A count above the block size is refused, not
        // cut down as combo rows are.
        if (!in.ReadCount(&nCount) || (p = in.Take(size_t(nMax), sizeof(ActionColorRecord))) == nullptr ||
            nCount > nMax) {
            return refuse();
        }
        pDst->nColorCount = nCount;
        std::memcpy(static_cast<void*>(pDst->aColors), p, size_t(nMax) * sizeof(ActionColorRecord));
    }
    if (puNext != nullptr) {
        *puNext = in.Pos();
    }
    return true;
}

bool ReadAiTable(s32 nVersion, ByteView src, CAiTable* pDst, size_t* puNext)
{
    if (pDst == nullptr) {
        return false;
    }
    std::memset(pDst, 0, sizeof(*pDst));
    if (nVersion != AI_VERSION || src.Empty()) {
        return false;
    }
    CReader in(src);
    s32 nCount = 0;
    // These reads are not checked one by one: the cursor's failure is sticky, so the single test
    // below catches whichever did not fit.
    const u8* pHead = in.Take(1, AI_HEAD_BYTES);
    const u8* pLevels = in.Take(AI_LEVEL_ROWS, AI_LEVEL_ROW_BYTES);
    const bool bCount = in.ReadCount(&nCount);
    // Only min(count, 50) rows follow the count; a file that writes every
    // counted row has the rest skipped when it is there in full.
    const s32 nKept = nCount < AI_ACTION_ROW_MAX ? nCount : AI_ACTION_ROW_MAX;
    // After a negative count nKept is negative as well; bCount keeps it from being turned into a
    // huge size_t.
    const u8* pRows = bCount ? in.Take(size_t(nKept), AI_ACTION_ROW_BYTES) : nullptr;
    if (!in.Ok() || pHead == nullptr || pLevels == nullptr || pRows == nullptr) {
        std::memset(pDst, 0, sizeof(*pDst));
        return false;
    }
    std::memcpy(pDst->abHead, pHead, AI_HEAD_BYTES);
    std::memcpy(pDst->aaLevel, pLevels, sizeof(pDst->aaLevel));
    pDst->nActionCount = nKept;
    std::memcpy(pDst->aaAction, pRows, size_t(nKept) * AI_ACTION_ROW_BYTES);
    size_t uEnd = in.Pos();
    const size_t uExtra = size_t(nCount - nKept) * AI_ACTION_ROW_BYTES;
    // With a count of 60, 50 rows are kept and the other 10 make 640 extra bytes, skipped only if
    // all are present. The cursor cannot be past the end here, so the subtraction does not wrap.
    if (nCount > nKept && uExtra <= src.Size() - uEnd) {
        uEnd += uExtra;
    }
    if (puNext != nullptr) {
        *puNext = uEnd;
    }
    return true;
}

// ---- value tables

f32 ResolveHitStopTime(f32 fCode, f32 fPower)
{
    // Floats near 65536 lie further apart than 0.001, so the large codes must match exactly; the
    // tolerance matters only around zero, where 0.0005 counts as 0.
    auto is = [fCode](f32 k) { return std::fabs(fCode - k) < 0.001f; };
    if (is(65536.0f)) {
        // Power 30 gives 4; power 60 would give 8 and is held at 7. There is no lower limit.
        const f32 f = fPower / 7.5f;
        return f > 7.0f ? 7.0f : f;
    }
    if (is(0.0f)) {
        return 0.0f;
    }
    const f32 kSteps[] = {0.5f, 1.0f, 2.0f, 3.0f, 7.0f};
    for (s32 i = 0; i < 5; ++i) {
        // Code 65539 matches at i = 2 and gives 2.
        if (is(65537.0f + f32(i))) {
            return kSteps[i];
        }
    }
    return fCode;
}

f32 ResolveShakeStrength(s32 nKind, f32 fPower)
{
    switch (nKind) {
    case 1: {
        // Power 100 gives 25; power 240 would give 60 and is held at 48.
        const f32 f = fPower / 4.0f;
        return f > 48.0f ? 48.0f : f;
    }
    case 2:
        return 3.0f;
    case 3:
        return 6.0f;
    case 4:
        return 12.0f;
    case 5:
        return 24.0f;
    case 6:
        return 48.0f;
    // Kind 0 and any kind outside 1 to 6 mean no shake.
    default:
        return 0.0f;
    }
}
