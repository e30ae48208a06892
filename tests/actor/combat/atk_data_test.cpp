// Attack, action and AI files read into their tables: version gates, count
// clamps, reference fix-ups, value tables and damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "actor/atk_common.h"
#include "actor/atk_data.h"
#include "tools/atk_data_writer.h"

namespace {

// The bytes after the version word, in a block of exactly their size, so a
// read past the end is caught.
class Bytes {
public:
    // uKeep counts from the start of the file, version word included, and must be at least 4. At
    // exactly 4 the view is empty, and one byte is still allocated so that the pointer is valid.
    Bytes(const std::vector<u8>& file, size_t uKeep)
        : m_n(uKeep - 4), m_p(new u8[uKeep > 4 ? uKeep - 4 : 1])
    {
        std::memcpy(m_p.get(), file.data() + 4, m_n);
    }
    explicit Bytes(const std::vector<u8>& file) : Bytes(file, file.size()) {}
    // The view borrows the block, so the Bytes object must outlive it. A temporary passed straight
    // into a read call lasts until that full expression ends.
    ByteView View() const { return ByteView(m_p.get(), m_n); }
    size_t Size() const { return m_n; }

private:
    // Declared before the pointer because members are initialised in declaration order, and the
    // copy in the constructor needs both.
    size_t m_n;
    std::unique_ptr<u8[]> m_p;
};

// memcpy reads the word in the machine's own byte order without asking for alignment.
s32 VersionOf(const std::vector<u8>& file)
{
    s32 n;
    std::memcpy(&n, file.data(), 4);
    return n;
}

// Values go into the first step and into step 12, so a reader that gets the step size wrong finds
// neither where the tests look.
ComboRow Row(s32 nCode)
{
    ComboRow row = {};
    row[0].nCode = nCode;
    row[12].uFollowMask = 0x2000;
    return row;
}

// Builds an attack file whose references cover the three cases of the fix-up: a valid index, -1,
// and an index past its table. The tests change single fields of it, so new values here alter the
// expectations of several of them.
AtkFileSpec SampleAttack(s32 nVersion)
{
    AtkFileSpec spec;
    spec.nVersion = nVersion;
    // Codes 100 to 115 fill group 0 with the 16 rows a group can keep, so one more row is enough
    // to test the clamp.
    for (s32 i = 0; i < 16; ++i) {
        spec.combo[0].push_back(Row(100 + i));
    }
    // A lone row in a later group shows that reading is still aligned after the full group and the
    // empty ones.
    spec.combo[5].push_back(Row(7));
    spec.sound.cues = {"hit_small", "hit_big"};
    AtkCueSetRecord set = {};
    // Unused slots must be -1, because a zeroed slot would refer to cue 0.
    for (s32& n : set.anIndex) {
        n = -1;
    }
    set.anIndex[0] = 1;
    set.anIndex[3] = 9;  // past the table: none
    spec.sound.sets = {set};
    spec.sound.voiceCues = {"voice"};

    AtkActionEntry e;
    AtkHitRow hit = {};
    hit.fStart = 5.0f;
    hit.nCue = 0;
    hit.nCueSet = -1;
    AtkHitRow hit2 = hit;
    // Two cues exist, so 2 is the first index past the end.
    hit2.nCue = 2;  // past the table
    hit2.nCueSet = 0;
    e.hitRows = {hit, hit2};
    AtkShotRow shot = {};
    shot.nCue = -1;
    shot.nCueSet = 0;
    e.shotRows = {shot};
    AtkInputRow input = {};
    // Input rows are expected back from version 103 on and are absent in 102, although the spec
    // fills them for both.
    input.nLevel = 3;
    e.inputRows = {input};
    AtkNameCondRow cond = {};
    cond.nFrom = 2;
    // Four rows with one kind-4 row in second place give rows before, at and after it for the
    // derived nTo values.
    e.nameConds = {cond, cond, cond, cond};
    e.nameConds[1].nKind = 4;
    e.nameConds[1].nFrom = 6;
    AtkMotionRow motion = {};
    motion.nMotion = 118;
    e.motionRows = {motion};
    // The second entry is left at its defaults, so entries without rows are read too.
    spec.entries = {e, AtkActionEntry()};
    return spec;
}

TEST(AttackData, AttackFileOfEachVersionReadsIntoItsTables)
{
    for (s32 nVersion : {102, 103}) {
        SCOPED_TRACE(nVersion);
        const std::vector<u8> file = BuildAttackFile(SampleAttack(nVersion));
        const Bytes bytes(file);
        // The tables live on the heap, held by unique_ptr, and not on the test's stack.
        auto combo = std::make_unique<CAtkComboTable>();
        auto data = std::make_unique<CAtkData>();
        size_t uNext = 0;
        // The combo table comes first in the file, and the position it returns is where
        // ReadAtkData has to start.
        ASSERT_TRUE(ReadComboTable(VersionOf(file), bytes.View(), combo.get(), &uNext));
        EXPECT_EQ(combo->anCount[0], 16);
        EXPECT_EQ(combo->aaaSteps[0][15][0].nCode, 115);
        EXPECT_EQ(combo->aaaSteps[0][3][12].uFollowMask, 0x2000u);
        EXPECT_EQ(combo->anCount[5], 1) << "the next group's count follows the 16th row";
        EXPECT_EQ(combo->aaaSteps[5][0][0].nCode, 7);

        size_t uEnd = 0;
        ASSERT_TRUE(ReadAtkData(VersionOf(file), bytes.View().From(uNext), data.get(), 1, &uEnd));
        // uEnd is counted from the start of the second view, so the two positions are added before
        // they are compared with the whole size.
        EXPECT_EQ(uNext + uEnd, bytes.Size()) << "the next position is handed on";
        ASSERT_EQ(data->GetEntryCount(), 2);
        const AtkActionEntry* e = data->GetEntry(0);
        EXPECT_EQ(e->inputRows.size(), nVersion >= 103 ? 1u : 0u);
        EXPECT_EQ(e->motionRows[0].nMotion, 118);
        // The file holds 5 and Frames turns it into 10.
        EXPECT_EQ(Frames(e->hitRows[0].fStart), 10.0f);

        // Cue fix-ups: index -> record; -1 and past-the-table indices -> none.
        EXPECT_STREQ(e->hitRowCues[0].pCue->szName, "hit_small");
        EXPECT_EQ(e->hitRowCues[0].pCueSet, nullptr);
        EXPECT_EQ(e->hitRowCues[1].pCue, nullptr);
        EXPECT_EQ(e->hitRowCues[1].pCueSet, &data->sound.cueSets[0]);
        EXPECT_EQ(e->shotRowCues[0].pCue, nullptr);
        const CAtkCueSet& set = data->sound.cueSets[0];
        // Slot 0 held index 1, which is the second cue name.
        EXPECT_STREQ(set.apCue[0]->szName, "hit_big");
        EXPECT_EQ(set.apCue[3], nullptr);
        EXPECT_EQ(set.apCue[1], nullptr);
        // A negative id marks a cue no sound bank could resolve; the cue set must hand the same id
        // on.
        EXPECT_LT(data->sound.cues[0].nCueId, 0) << "no bank knows the name";
        EXPECT_EQ(GetCueSetEntry(&set, 0), data->sound.cues[1].nCueId);

        // "Index to": the kind-4 row closes at its own index from, rows
        // before it at that index, rows after the last kind-4 stay open.
        EXPECT_EQ(e->nameConds[0].nTo, 6);
        EXPECT_EQ(e->nameConds[1].nTo, 6);
        EXPECT_EQ(e->nameConds[2].nTo, -1);
        EXPECT_EQ(e->nameConds[3].nTo, -1);

        // The fix-ups must go into the tables and leave the source bytes as they were.
        EXPECT_EQ(std::memcmp(file.data() + 4, bytes.View().Data(), bytes.Size()), 0);
    }
}

TEST(AttackData, CountsBeyondTheTablesAreClamped)
{
    AtkFileSpec spec = SampleAttack(103);
    // The surplus row has to be stepped over, not just dropped, or the count of the next group
    // would be read from inside it.
    spec.combo[0].push_back(Row(999));  // a 17th row is skipped
    AtkActionEntry last;
    last.windowWords = {AtkWindowWord{{0, 0, 0}, 77}};
    // Two entries more than the table holds; the marker word 77 sits in the last one that still
    // fits.
    spec.entries.resize(ATK_ENTRY_MAX + 2);
    spec.entries[ATK_ENTRY_MAX - 1] = last;
    const std::vector<u8> file = BuildAttackFile(spec);
    const Bytes bytes(file);
    auto combo = std::make_unique<CAtkComboTable>();
    auto data = std::make_unique<CAtkData>();
    size_t uNext = 0, uEnd = 0;
    ASSERT_TRUE(ReadComboTable(103, bytes.View(), combo.get(), &uNext));
    EXPECT_EQ(combo->anCount[0], 16);
    EXPECT_EQ(combo->anCount[5], 1);
    ASSERT_TRUE(ReadAtkData(103, bytes.View().From(uNext), data.get(), 1, &uEnd));
    EXPECT_EQ(data->GetEntryCount(), ATK_ENTRY_MAX);
    EXPECT_EQ(data->GetEntry(ATK_ENTRY_MAX - 1)->windowWords[0].nWord, 77);
    EXPECT_EQ(data->GetEntry(ATK_ENTRY_MAX), nullptr);
    // The end position includes the two surplus entries, so whatever follows would still be found.
    EXPECT_EQ(uNext + uEnd, bytes.Size());
}

// Builds an action file with marks at chosen places: attachment 2, motion lists 0 and 7, rows 3
// and 118, and events for row 3. The versions read different parts of it.
ActionFileSpec SampleAction(s32 nVersion)
{
    ActionFileSpec spec;
    spec.nVersion = nVersion;
    spec.sound.cues = {"step"};
    AtkCueSetRecord set = {};
    // Filling with 0xFF bytes makes each signed index -1, so just slot 0 refers to a cue.
    std::memset(set.anIndex, 0xFF, sizeof(set.anIndex));
    set.anIndex[0] = 0;
    spec.sound.sets = {set};
    spec.sound.voiceCues = {"shout", "cry"};
    spec.auAttach[2] = 0xABCD;
    spec.motionLists[0] = {11, 12};
    spec.motionLists[7] = {70};
    spec.rows.resize(ACTION_ROW_COUNT);
    const f32 fLoop = 4.0f, fEnd = -1.0f;
    // Rows are arrays of integer words, so the float's bits are copied in unconverted. Words 9 and
    // 10 come back through GetLoopBackFrame and GetEndFrame.
    std::memcpy(&spec.rows[3].anWord[9], &fLoop, 4);
    std::memcpy(&spec.rows[3].anWord[10], &fEnd, 4);
    spec.rows[118].anWord[0] = 42;

    ActionEventSpec events;
    ActionSoundKey sound = {};
    // The table has one cue, so the three indexes stand for valid, none, and past the end.
    sound.anCue[0] = 0;
    sound.anCue[1] = -1;
    sound.anCue[2] = 5;
    sound.anCueSet[0] = 0;
    // The 12 bytes behind the first index become -1, leaving a single cue set reference.
    std::memset(&sound.anCueSet[1], 0xFF, 12);
    AppendRecord(&events.lists[ACTION_EVENT_SOUND_KEYS], &sound, sizeof(sound));
    ActionVoiceKey voice = {};
    voice.anVoice[0] = 1;
    voice.anVoice[1] = -1;
    AppendRecord(&events.lists[ACTION_EVENT_VOICE_KEYS], &voice, sizeof(voice));
    ActionNameCondRow conds[2] = {};
    conds[0].nFrom = 1;
    // Here the kind-4 row is the last one, so both rows close at 3 and none stays open.
    conds[1].nKind = 4;
    conds[1].nFrom = 3;
    AppendRecord(&events.lists[ACTION_EVENT_NAME_CONDS], conds, sizeof(conds));
    // 24 bytes are expected to count as two records, which is 12 bytes each.
    events.lists[8].assign(24, 1);  // two hide ranges
    events.uApplyStartRoot = 9;
    spec.events = {{3, events}};
    spec.nColorCount = 2;
    return spec;
}

TEST(AttackData, ActionFileOfEachVersionReadsIntoItsTable)
{
    // The three versions differ in their tail: 105 gives no colours, 106 gives colours, and 114
    // gives colours and events.
    for (s32 nVersion : {105, 106, 114}) {
        SCOPED_TRACE(nVersion);
        const std::vector<u8> file = BuildActionFile(SampleAction(nVersion));
        const Bytes bytes(file);
        auto table = std::make_unique<CActionTable>();
        size_t uNext = 0;
        ASSERT_TRUE(ReadActionTable(VersionOf(file), bytes.View(), table.get(), 0x1234, &uNext));
        // The whole file must be used up in each version, which would expose a tail read with the
        // wrong layout.
        EXPECT_EQ(uNext, bytes.Size());
        EXPECT_EQ(table->nVersion, nVersion);
        EXPECT_EQ(table->aAttach[2].uNameKey, 0xABCDu);
        // Reading stores the name key alone; no model row has been matched to it yet.
        EXPECT_EQ(table->aAttach[2].nModelRow, -1);
        EXPECT_EQ(table->aMotionList[0], (std::vector<u32>{11, 12}));
        EXPECT_EQ(table->aMotionList[7], (std::vector<u32>{70}));
        EXPECT_EQ(table->GetRow(118)->anWord[0], 42);
        // The file's 4 becomes 8, while the -1 below is passed through, so a negative mark
        // survives the conversion.
        EXPECT_EQ(table->GetLoopBackFrame(3), 8.0f) << "doubled when above 0";
        EXPECT_EQ(table->GetEndFrame(3), -1.0f) << "kept when not";
        EXPECT_EQ(table->nColorCount, nVersion >= 106 ? 2 : 0);

        const ActionEventRecord* ev = table->GetEvents(3);
        if (nVersion != 114) {
            EXPECT_EQ(ev->uPresent, 0u);
            // The older versions carry no events, so the checks below would index empty lists.
            continue;
        }
        ASSERT_EQ(ev->uPresent, 1u);
        EXPECT_EQ(ev->GetCount(8), 2);
        EXPECT_EQ(ev->uApplyStartRoot, 9u);
        ASSERT_EQ(ev->soundRefs.size(), 1u);
        EXPECT_EQ(ev->soundRefs[0].apCue[0], &table->sound.cues[0]);
        EXPECT_EQ(ev->soundRefs[0].apCue[1], nullptr);
        EXPECT_EQ(ev->soundRefs[0].apCue[2], nullptr) << "past the table";
        EXPECT_EQ(ev->soundRefs[0].apCueSet[0], &table->sound.cueSets[0]);
        // Resolved pointers go into soundRefs, next to the keys, so the raw -1 can still be read.
        EXPECT_EQ(ev->soundKeys[0].anCue[1], -1) << "the file's word is kept";
        // Voice index 1 resolves against the voice table, not against the cue table, which has a
        // single record.
        EXPECT_EQ(ev->voiceRefs[0].apVoice[0], &table->sound.voiceCues[1]);
        EXPECT_EQ(ev->voiceRefs[0].apVoice[1], nullptr);
        EXPECT_EQ(ev->nameConds[0].nTo, 3);
        EXPECT_EQ(ev->nameConds[1].nTo, 3);
        EXPECT_EQ(table->GetEvents(4)->uPresent, 0u);
    }
}

TEST(AttackData, AiFileOfVersion101Only)
{
    AiFileSpec spec;
    spec.abHead[0] = 5;
    spec.levels.resize(AI_LEVEL_ROWS);
    spec.levels[99][87] = 3;
    // 52 actions are written and 50 kept; the mark in action 49 is in the last one kept.
    spec.actions.resize(52);
    spec.actions[49][0] = 49;
    const std::vector<u8> file = BuildAiFile(spec);
    const Bytes bytes(file);
    auto table = std::make_unique<CAiTable>();
    // 1234 is a value no read would produce here: success has to replace it, and a refused version
    // has to leave it alone.
    size_t uNext = 1234;
    ASSERT_TRUE(ReadAiTable(101, bytes.View(), table.get(), &uNext));
    EXPECT_EQ(uNext, bytes.Size());
    EXPECT_EQ(table->abHead[0], 5);
    EXPECT_EQ(table->aaLevel[99][87], 3);
    EXPECT_EQ(table->nActionCount, 50);
    EXPECT_EQ(table->aaAction[49][0], 49);

    uNext = 1234;
    EXPECT_FALSE(ReadAiTable(100, bytes.View(), table.get(), &uNext));
    EXPECT_EQ(uNext, 1234u) << "the next reader starts at the same position";
    // The refused call empties the table, so the 5 from the read before does not linger.
    EXPECT_EQ(table->abHead[0], 0);
    EXPECT_EQ(table->nActionCount, 0);
}

TEST(AttackData, ValueTables)
{
    // Floats near 65536 are 1/128 apart, so 65536.0005f is the same number as 65536.0f. The
    // different results, 4 and 7, come from the second argument alone.
    EXPECT_EQ(ResolveHitStopTime(65536.0005f, 30.0f), 4.0f);
    EXPECT_EQ(ResolveHitStopTime(65536.0f, 300.0f), 7.0f);
    const f32 steps[] = {0.5f, 1.0f, 2.0f, 3.0f, 7.0f};
    for (s32 i = 0; i < 5; ++i) {
        // The codes 65537 to 65541 map to fixed times in list order, so i = 2 means 65539 and
        // gives 2.
        EXPECT_EQ(ResolveHitStopTime(65537.0f + f32(i), 30.0f), steps[i]) << i;
    }
    EXPECT_EQ(ResolveHitStopTime(0.0f, 30.0f), 0.0f);
    // Values below the code range are plain times and come back unchanged.
    EXPECT_EQ(ResolveHitStopTime(12.5f, 30.0f), 12.5f);

    // Kind 1 depends on the second argument: 400 gives 48 and 40 gives 10.
    EXPECT_EQ(ResolveShakeStrength(1, 400.0f), 48.0f);
    EXPECT_EQ(ResolveShakeStrength(1, 40.0f), 10.0f);
    const f32 shakes[] = {3.0f, 6.0f, 12.0f, 24.0f, 48.0f};
    for (s32 k = 2; k <= 6; ++k) {
        // Kinds 2 to 6 are fixed steps that double from 3 to 48, whatever the second argument is.
        EXPECT_EQ(ResolveShakeStrength(k, 1.0f), shakes[k - 2]) << k;
    }
    // Values just outside 1..6, and a negative one, give no shake.
    for (s32 k : {0, 7, -1}) {
        EXPECT_EQ(ResolveShakeStrength(k, 100.0f), 0.0f) << k;
    }
}

// Every cut of a file short of its end is refused and reads nothing past
// the bytes given (the blocks are exactly sized for the sanitizer).
TEST(AttackData, EveryShortenedFileIsRefused)
{
    const std::vector<u8> attack = BuildAttackFile(SampleAttack(103));
    const std::vector<u8> action = BuildActionFile(SampleAction(114));
    AiFileSpec ai;
    ai.actions.resize(3);
    const std::vector<u8> aiFile = BuildAiFile(ai);
    auto combo = std::make_unique<CAtkComboTable>();
    auto data = std::make_unique<CAtkData>();
    auto table = std::make_unique<CActionTable>();
    auto aiTable = std::make_unique<CAiTable>();
    size_t uComboEnd = 0;
    {
        const Bytes whole(attack);
        // The intact file is read first to learn where the combo part ends; the loop below needs
        // that position.
        ASSERT_TRUE(ReadComboTable(103, whole.View(), combo.get(), &uComboEnd));
    }
    // The cuts start at 4 because Bytes drops the version word; shorter files have no view to
    // build.
    for (size_t n = 4; n < attack.size(); ++n) {
        const Bytes cut(attack, n);
        size_t uNext = 0;
        const bool bCombo = ReadComboTable(103, cut.View(), combo.get(), &uNext);
        // The combo part succeeds exactly when all its bytes are there: n - 4 is what is left
        // after the version word. From then on the cut lies in the attack data, which has to be
        // refused.
        EXPECT_EQ(bCombo, n - 4 >= uComboEnd) << n;
        if (bCombo) {
            EXPECT_FALSE(ReadAtkData(103, cut.View().From(uNext), data.get(), 1, nullptr)) << n;
            // A refused read leaves no half-filled entries behind.
            EXPECT_EQ(data->GetEntryCount(), 0);
        }
    }
    for (size_t n = 4; n < action.size(); ++n) {
        const Bytes cut(action, n);
        EXPECT_FALSE(ReadActionTable(114, cut.View(), table.get(), 0, nullptr)) << n;
    }
    EXPECT_EQ(table->nVersion, 114) << "the version word is set even when refused";
    EXPECT_EQ(table->GetRow(0)->anWord[7], -1);
    for (size_t n = 4; n < aiFile.size(); ++n) {
        const Bytes cut(aiFile, n);
        EXPECT_FALSE(ReadAiTable(101, cut.View(), aiTable.get(), nullptr)) << n;
    }
}

TEST(AttackData, DamagedCountsAreRefused)
{
    // A count that reaches past the end, a negative count, a colour count
    // beyond its records.
    std::vector<u8> attack = BuildAttackFile(SampleAttack(103));
    // The combo part begins with the count of group 0, right behind the 4-byte version word.
    const size_t uFirstCount = 4;  // combo group 0
    std::vector<u8> bad = attack;
    // Times 4 this is 2^32, which is 0 in 32-bit arithmetic, so a size check done in 32 bits would
    // accept the count.
    const u32 uHuge = 0x40000000u;
    std::memcpy(bad.data() + uFirstCount, &uHuge, 4);
    auto combo = std::make_unique<CAtkComboTable>();
    EXPECT_FALSE(ReadComboTable(103, Bytes(bad).View(), combo.get(), nullptr));
    EXPECT_EQ(combo->anCount[0], 0);
    const s32 nNegative = -1;
    // The same word is overwritten again, so the rest of the file stays well formed and the count
    // alone causes the refusal.
    std::memcpy(bad.data() + uFirstCount, &nNegative, 4);
    EXPECT_FALSE(ReadComboTable(103, Bytes(bad).View(), combo.get(), nullptr));

    ActionFileSpec spec = SampleAction(106);
    spec.nColorCount = 17;  // the 106 tail holds 16
    auto table = std::make_unique<CActionTable>();
    EXPECT_FALSE(ReadActionTable(106, Bytes(BuildActionFile(spec)).View(), table.get(), 0, nullptr));
    // 16 is the boundary: the same spec with one colour less must be accepted, which shows that
    // the count was the cause.
    spec.nColorCount = 16;
    EXPECT_TRUE(ReadActionTable(106, Bytes(BuildActionFile(spec)).View(), table.get(), 0, nullptr));

    // List 1 gets real entries, so its count is positive before it is damaged.
    spec.motionLists[1].assign(3, 1);
    std::vector<u8> lists = BuildActionFile(spec);
    // The motion-list counts follow the sound tables and five attachment keys.
    std::vector<u8> sound;
    AppendSoundTables(&sound, spec.sound);
    // Version word, sound tables, then five keys of 4 bytes each, 20 in all.
    const size_t uCounts = 4 + sound.size() + 20;
    const s16 nBad = -2;
    // Counts are 2 bytes wide, so an offset of 2 hits the count of list 1.
    std::memcpy(lists.data() + uCounts + 2, &nBad, 2);
    EXPECT_FALSE(ReadActionTable(106, Bytes(lists).View(), table.get(), 0, nullptr));
    EXPECT_FALSE(ReadActionTable(106, ByteView(), table.get(), 0, nullptr));
    EXPECT_EQ(table->nVersion, 106);
}

// A sound table whose count is 0 or less is an empty table followed by no
// records: the reading goes on behind its count word, and references into
// it are null.
TEST(AttackData, SoundTablesWithNegativeCountsAreEmpty)
{
    struct Case {
        const char* pszName;
        s32 anCount[3];  // replaces the counts of the three (empty) tables
    };
    const Case cases[] = {
        {"all negative", {-1, -7, INT32_MIN}},
        {"cue table only", {-1, 0, 0}},
        {"cue sets only", {0, -2, 0}},
        {"voice table only", {0, 0, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Overwrites three neighbouring count words. They touch each other just because the tables
        // are empty, so the sound spec must be cleared before this is used.
        auto patch = [&c](std::vector<u8>* pFile, size_t uAt) {
            for (s32 t = 0; t < 3; ++t) {
                std::memcpy(pFile->data() + uAt + size_t(t) * 4, &c.anCount[t], 4);
            }
        };

        AtkFileSpec attackSpec = SampleAttack(103);
        // The cues are gone but the hit rows keep their indexes, so each reference must now come
        // out as null.
        attackSpec.sound = AtkSoundSpec();
        std::vector<u8> attack = BuildAttackFile(attackSpec);
        auto combo = std::make_unique<CAtkComboTable>();
        size_t uSound = 0;
        ASSERT_TRUE(ReadComboTable(103, Bytes(attack).View(), combo.get(), &uSound));
        // uSound is counted from behind the version word, so 4 is added to get a file offset.
        patch(&attack, 4 + uSound);
        const Bytes attackBytes(attack);
        auto data = std::make_unique<CAtkData>();
        size_t uNext = 0;
        ASSERT_TRUE(ReadAtkData(103, attackBytes.View().From(uSound), data.get(), 1, &uNext));
        // Had a negative count moved the position backwards or by a huge unsigned amount, the end
        // would not match.
        EXPECT_EQ(uSound + uNext, attackBytes.Size());
        ASSERT_EQ(data->GetEntryCount(), 2);
        EXPECT_TRUE(data->sound.cues.empty());
        EXPECT_TRUE(data->sound.cueSets.empty());
        EXPECT_TRUE(data->sound.voiceCues.empty());
        const AtkActionEntry* e = data->GetEntry(0);
        ASSERT_EQ(e->hitRowCues.size(), 2u);
        EXPECT_EQ(e->hitRowCues[0].pCue, nullptr);
        EXPECT_EQ(e->hitRowCues[1].pCueSet, nullptr);
        EXPECT_EQ(e->nameConds[0].nTo, 6) << "the entry behind the tables is read";

        ActionFileSpec actionSpec = SampleAction(114);
        actionSpec.sound = AtkSoundSpec();
        std::vector<u8> action = BuildActionFile(actionSpec);
        // In an action file the sound tables follow the version word directly.
        patch(&action, 4);
        const Bytes actionBytes(action);
        auto table = std::make_unique<CActionTable>();
        ASSERT_TRUE(ReadActionTable(114, actionBytes.View(), table.get(), 0, &uNext));
        EXPECT_EQ(uNext, actionBytes.Size());
        EXPECT_EQ(table->aAttach[2].uNameKey, 0xABCDu);
        EXPECT_EQ(table->GetRow(118)->anWord[0], 42);
        const ActionEventRecord* ev = table->GetEvents(3);
        // A reference record still exists for the sound key; just its pointers are null.
        ASSERT_EQ(ev->soundRefs.size(), 1u);
        EXPECT_EQ(ev->soundRefs[0].apCue[0], nullptr);
        EXPECT_EQ(ev->voiceRefs[0].apVoice[0], nullptr);
    }
}

}  // namespace

namespace {

// The common tables are global, so they persist between reads and between tests; the clear at the
// end leaves nothing for the next test.
TEST(AttackData, CommonAttackFileFillsTheGlobalTables)
{
    const std::vector<u8> file = BuildAttackFile(SampleAttack(103));
    // A writable copy goes in, so it can be compared with the original afterwards.
    std::vector<u8> copy = file;
    GetAtkBootGroupLinks()->BuildCommonAttackTable(copy.data(), static_cast<s32>(copy.size()));
    EXPECT_EQ(copy, file) << "the loaded bytes are never rewritten";
    EXPECT_EQ(GetCommonAtkData()->GetEntryCount(), 2);
    EXPECT_EQ(GetCommonComboTable()->anCount[0], 16);
    // Read again at the next stage start: the same tables, not appended.
    EXPECT_TRUE(ReadCommonAttackData(copy.data(), static_cast<s32>(copy.size())));
    EXPECT_EQ(GetCommonAtkData()->GetEntryCount(), 2);
    // One byte short is refused, and the tables of the earlier good read are emptied along with
    // it.
    EXPECT_FALSE(ReadCommonAttackData(copy.data(), static_cast<s32>(copy.size()) - 1));
    EXPECT_EQ(GetCommonAtkData()->GetEntryCount(), 0);
    EXPECT_EQ(GetCommonComboTable()->anCount[0], 0);
    // Three bytes cannot hold the version word.
    EXPECT_FALSE(ReadCommonAttackData(copy.data(), 3));

    const std::vector<u8> demo = BuildDemoCommonAttackFile();
    ASSERT_TRUE(ReadCommonAttackData(demo.data(), static_cast<s32>(demo.size())));
    ASSERT_EQ(GetCommonAtkData()->GetEntryCount(), 1);
    const AtkActionEntry* e = GetCommonAtkData()->GetEntry(0);
    EXPECT_EQ(e->hitRows.size(), 1u);
    EXPECT_STREQ(e->hitRowCues[0].pCue->szName, "se_hit_s");
    EXPECT_EQ(ResolveHitStopTime(e->hitRows[0].fHitStopCode, f32(e->hitRows[0].nPower)), 1.0f);
    ClearCommonAttackData();
}

}  // namespace
