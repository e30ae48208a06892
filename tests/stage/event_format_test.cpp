// Event records and clauses read from written blocks: names, numbers,
// angles, keywords in their fixed order, clause payloads, and damaged
// blocks that keep the events before the damage.
#include <gtest/gtest.h>

#include <cstring>

#include "event_fixture.h"
#include "stage/event_format.h"
#include "system/name_hash.h"

namespace {

// Reads one record from the writer's bare record bytes, starting at offset 0 with no block count
// in front. A refused record is reported by EXPECT and does not stop the caller, so def still
// comes back. puEnd receives the offset where the reader stopped, which callers compare with
// Records().size() to see whether the whole record was consumed. iFloor matters to records with a
// "WarpFloor" keyword.
EventDef ReadOne(const CEventBlockWriter& w, s32 iFloor = 0, size_t* puEnd = nullptr)
{
    const std::vector<u8>& bytes = w.Records();
    EventDef def;
    size_t uAt = 0;
    EXPECT_TRUE(ReadEventRecord(ByteView(bytes.data(), bytes.size()), &uAt, &def, iFloor));
    if (puEnd != nullptr) {
        *puEnd = uAt;
    }
    return def;
}

TEST(EventFormat, NamesGiveTypeAndNumber)
{
    // The type is the longest known name at the front and the rest must be a whole number,
    // otherwise the number is -1. "Start01" gives 1, but "Start0x" and "Start-" give -1, while
    // "Start-3" keeps its sign. "BossEvent2" is a type of its own, so its 2 is not a number. A
    // partial name such as "Sta" gives EVENT_NONE.
    const struct {
        const char* pszName;
        s32 iType;
        s32 iNumber;
    } cases[] = {
        {"Start", EVENT_START, -1},     {"Start01", EVENT_START, 1},       {"Start0x", EVENT_START, -1},
        {"Goal2", EVENT_GOAL, 2},       {"AreaGoal", EVENT_AREA_GOAL, -1}, {"AreaGoal7", EVENT_AREA_GOAL, 7},
        {"Start-3", EVENT_START, -3},   {"Start-", EVENT_START, -1},       {"Sta", EVENT_NONE, -1},
        {"BossEvent2", EVENT_BOSS_EVENT2, -1}, {"AreaMenu12", EVENT_AREA_MENU, 12}, {"Nothing", EVENT_NONE, -1},
    };
    for (const auto& c : cases) {
        // No row expects the number 0, so a number that ParseEventName left unwritten would show
        // up as a mismatch.
        s32 iType = 0, iNumber = 0;
        ParseEventName(c.pszName, &iType, &iNumber);
        EXPECT_EQ(iType, c.iType) << c.pszName;
        EXPECT_EQ(iNumber, c.iNumber) << c.pszName;
    }
}

TEST(EventFormat, RecordBoxAndAnglesInRadians)
{
    CEventBlockWriter w;
    // Angles are written in degrees and wrapped by a full turn into the range around zero: -270 +
    // 360 = 90, read as 1.5707964, and 270 - 360 = -90. The 180 is the edge of the range and keeps
    // its sign.
    w.Record("BossEvent1", {1, 2, 3}, {-270, 270, 180}, {10, 20, 30});
    const EventDef def = ReadOne(w);
    EXPECT_EQ(def.aiInt[EVENT_INT_TYPE], EVENT_BOSS_EVENT1);
    // The boss key is the hash of the full record name with its digit, so "BossEvent1" and
    // "BossEvent2" get different keys.
    EXPECT_EQ(static_cast<u32>(def.aiInt[EVENT_INT_BOSS_KEY]), CalcNameHash("BossEvent1"));
    EXPECT_FLOAT_EQ(def.position.x, 1.0f);
    EXPECT_FLOAT_EQ(def.position.z, 3.0f);
    EXPECT_FLOAT_EQ(def.rotation.x, 1.5707964f);
    EXPECT_FLOAT_EQ(def.rotation.y, -1.5707964f);
    EXPECT_FLOAT_EQ(def.rotation.z, 3.1415927f);  // pi stays, -pi would wrap
    EXPECT_FLOAT_EQ(def.scale.y, 20.0f);
    EXPECT_FLOAT_EQ(def.scale.w, 1.0f);
    // The record has no clause and no mission keyword, so these fields keep -1, the mark for "not
    // given".
    EXPECT_EQ(def.first.nKind, -1);
    EXPECT_EQ(def.aiMission[0], -1);
}

TEST(EventFormat, KeywordsInOrderWithTheirPayloads)
{
    CEventBlockWriter w;
    // Keywords are chained in the order the reader expects them. Several write the same fields, so
    // the later one wins: "PosRoom" overwrites the parameter set by "WarpFloor", and MissionOut
    // overwrites the first clause.
    w.Record("AreaAdv3", {0, 0, 0})
        .AdvEvent("adv_scene_with_a_long_name", EventClauseDesc::Text(AREA_FLAG_SET, "a_flag_name_longer_than_19"))
        .Keyword("WarpFloor").I32(5).I32(8).Area(EventClauseDesc::In())
        .Keyword("PosRoom").I32(4).I32(2).Str("room")
        .MissionOut(1, 2, 3, EventClauseDesc::Of(AREA_DEFEATS, 6))
        .AppearOut2(1, EventClauseDesc::Button(AREA_CHECK_BUTTON, 0x400, 2))
        .EndOut(EventClauseDesc::Text(3, "en01"));
    size_t uEnd = 0;
    const EventDef def = ReadOne(w, 7, &uEnd);
    // The end offset equals the size, so each keyword in the chain was recognised and its payload
    // read at full length.
    EXPECT_EQ(uEnd, w.Records().size());
    // The scene name is cut to 19 characters plus the terminator. The cut affects the stored copy
    // alone: the fields after it in the block are still read from the right offset.
    EXPECT_STREQ(def.szScene, "adv_scene_with_a_lo");
    // MissionOut replaced AdvEvent's first clause.
    EXPECT_EQ(def.first.nKind, AREA_DEFEATS);
    EXPECT_EQ(def.first.nValue, 6);
    EXPECT_EQ(def.aiInt[EVENT_INT_PARAM], 4);   // PosRoom's after WarpFloor's 8
    EXPECT_EQ(def.aiInt[EVENT_INT_PARAM2], 0);
    EXPECT_EQ(def.aiInt[EVENT_INT_NUMBER], 1);  // floor 7 >= 5
    EXPECT_EQ(def.aiInt[EVENT_INT_EXTRA], 1);
    EXPECT_EQ(static_cast<u32>(def.aiInt[EVENT_INT_KEY]), CalcNameHash("room"));
    // The second and third arguments of MissionOut change places: 1, 2, 3 in the call come back as
    // 1, 3, 2 in aiMission.
    EXPECT_EQ(def.aiMission[0], 1);
    EXPECT_EQ(def.aiMission[1], 3);
    EXPECT_EQ(def.aiMission[2], 2);
    EXPECT_EQ(def.second.nKind, AREA_CHECK_BUTTON);
    EXPECT_EQ(def.second.nButtonMask, 0x400);
    EXPECT_EQ(def.second.nValue, 2);
    // The join mode is the first argument of AppearOut2 and is stored with the second clause, not
    // with the first.
    EXPECT_EQ(def.second.nJoinMode, 1);
    EXPECT_EQ(def.end.nKind, 3);
    EXPECT_EQ(static_cast<u32>(def.end.nValue), CalcNameHash("en01"));

    // Below the minimum floor the number and extra are 0.
    EXPECT_EQ(ReadOne(w, 4).aiInt[EVENT_INT_NUMBER], 0);
}

TEST(EventFormat, KeywordOutOfOrderIsLeftUnread)
{
    CEventBlockWriter w;
    w.Record("AreaItem", {0, 0, 0}).ParamOut("ItemOut", 2, EventClauseDesc::Of(AREA_ALWAYS, 0));
    // Length of the record up to the misplaced keyword. The reader goes through its keyword list
    // once, forwards, so after "ItemOut" it cannot return to an earlier entry. It still reports
    // success and stops at this offset, and the first clause remains the one given by "ItemOut".
    const size_t uFirst = w.Records().size();
    w.AppearOut(EventClauseDesc::In());  // listed before "ItemOut"
    size_t uEnd = 0;
    const EventDef def = ReadOne(w, 0, &uEnd);
    EXPECT_EQ(uEnd, uFirst);
    EXPECT_EQ(def.aiInt[EVENT_INT_PARAM], 2);
    EXPECT_EQ(def.first.nKind, AREA_ALWAYS);
}

TEST(EventFormat, EffectRecords)
{
    CEventBlockWriter a;
    // The first argument is an index into the effect table and the second is a plain parameter.
    // Index 0 is accepted, which also fills in the default clause; index 1, used below, turns into
    // -1 and leaves the clause unset.
    a.Record("Effect", {0, 0, 0}).EffectOut(0, 1);
    const EventDef d0 = ReadOne(a);
    EXPECT_EQ(d0.aiInt[EVENT_INT_PARAM], 0);
    EXPECT_EQ(d0.aiInt[EVENT_INT_PARAM2], 1);
    EXPECT_EQ(d0.first.nKind, AREA_ALWAYS);  // an effect with no clause always holds

    CEventBlockWriter b;
    b.Record("Effect", {0, 0, 0}).EffectOut(1, 0);
    const EventDef d1 = ReadOne(b);
    EXPECT_EQ(d1.aiInt[EVENT_INT_PARAM], -1);  // outside the one-entry table
    EXPECT_EQ(d1.first.nKind, -1);
}

TEST(EventFormat, ClausePayloadsByKind)
{
    // The kind decides the payload. Kinds 3 and 12 carry a text stored as its hash in nValue, and
    // kind 16 keeps its text as a string with nValue 0. Kind 7 has a button mask alone, kind 8 a
    // mask and a value, and kind 13 one number.
    const struct {
        EventClauseDesc desc;
        s32 iValue;
        s32 iMask;
        const char* pszFlag;
    } cases[] = {
        {EventClauseDesc::Text(3, "en02"), static_cast<s32>(CalcNameHash("en02")), 0, ""},
        {EventClauseDesc::Text(12, "en03"), static_cast<s32>(CalcNameHash("en03")), 0, ""},
        {EventClauseDesc::Text(16, "some_flag"), 0, 0, "some_flag"},
        {EventClauseDesc::Button(7, 0x30), 0, 0x30, ""},
        {EventClauseDesc::Button(8, 0x400, 3), 3, 0x400, ""},
        {EventClauseDesc::Of(13, 9), 9, 0, ""},
    };
    for (const auto& c : cases) {
        CEventBlockWriter w;
        // The extra number after the clause is four bytes that do not belong to it. A reader that
        // takes too much or too little ends somewhere other than size - 4.
        w.Area(c.desc).I32(0x55);
        const std::vector<u8>& bytes = w.Records();
        EventAreaClause clause;
        ClearAreaClause(&clause);
        size_t uAt = 0;
        ASSERT_TRUE(ReadAreaClause(ByteView(bytes.data(), bytes.size()), &uAt, &clause)) << c.desc.iKind;
        ASSERT_EQ(uAt, bytes.size() - 4) << c.desc.iKind;
        EXPECT_EQ(clause.nKind, c.desc.iKind);
        EXPECT_EQ(clause.nValue, c.iValue) << c.desc.iKind;
        EXPECT_EQ(clause.nButtonMask, c.iMask) << c.desc.iKind;
        EXPECT_STREQ(clause.szFlagName, c.pszFlag) << c.desc.iKind;
        // Cut one byte short: refused, the offset left.
        ClearAreaClause(&clause);
        size_t uShort = 0;
        // The 5 bytes removed are the 4 of the trailing number and 1 of the clause's own payload.
        EXPECT_FALSE(ReadAreaClause(ByteView(bytes.data(), bytes.size() - 5), &uShort, &clause)) << c.desc.iKind;
        EXPECT_EQ(uShort, 0u);
    }
    CEventBlockWriter t;
    // In a timer clause kind 7 carries a flag name, while in an area clause the same kind carries
    // a button mask, so the two readers cannot share one payload table. Both clauses are read into
    // the same struct with uAt running on, and the second must replace the kind and value of the
    // first.
    t.Timer(EventClauseDesc::Text(7, "timer_flag")).Timer(EventClauseDesc::Of(0, 2));
    const std::vector<u8>& tb = t.Records();
    const ByteView tv(tb.data(), tb.size());
    EventTimerClause timer;
    ClearTimerClause(&timer);
    size_t uAt = 0;
    ASSERT_TRUE(ReadTimerClause(tv, &uAt, &timer));
    EXPECT_STREQ(timer.szFlagName, "timer_flag");
    ASSERT_TRUE(ReadTimerClause(tv, &uAt, &timer));
    EXPECT_EQ(uAt, tb.size());
    EXPECT_EQ(timer.nKind, 0);
    EXPECT_EQ(timer.nValue, 2);
}

class EventDamage : public EventTest {};

TEST_F(EventDamage, DamagedBlocksKeepTheEventsBefore)
{
    // Each row puts its damage after two whole records. A bad length byte, 40 or 0xC0 (-64 as a
    // signed byte), leaves no way to find the next record, so the whole "Goal" behind it is lost
    // too. The third row has a complete name and then three bytes, less than one float. The last
    // row is undamaged but claims 1000 records.
    const struct {
        const char* pszWhat;
        std::vector<u8> damage;
        s32 iCountOverride;
        bool bGoalFollows;
    } cases[] = {
        {"length byte 40", {40, 'A', 'r', 'e', 'a'}, -1, true},
        {"negative length byte", {0xC0, 'S'}, -1, true},
        {"record cut short at the end", {5, 'S', 't', 'a', 'r', 't', 0, 0, 0x80}, -1, false},
        {"count past the data", {}, 1000, true},
    };
    for (const auto& c : cases) {
        CEventBlockWriter w;
        w.Record("Start", {0, 0, 0});
        w.Record("ClearPos", {1, 0, 0});
        w.Raw(c.damage);
        if (c.bGoalFollows) {
            w.Record("Goal", {2, 0, 0});
        }
        // A count of 4 covers the two whole records, the damage and the "Goal", so the count
        // itself never stops the reading at 2.
        m_block = w.Block(c.iCountOverride < 0 ? 4 : c.iCountOverride);
        m_ctrl.ReadEvents(ByteView(m_block.data(), m_block.size()), ByteView(), nullptr, 0);
        // With no damage bytes all three whole records are kept, and the reader stops where the
        // data ends.
        const s32 iExpected = c.damage.empty() ? 3 : 2;
        ASSERT_EQ(m_ctrl.GetEventCount(), iExpected) << c.pszWhat;
        EXPECT_EQ(m_ctrl.GetEvent(1)->GetType(), EVENT_CLEAR_POS) << c.pszWhat;
        m_ctrl.Release();
    }
}

TEST_F(EventDamage, FieldEntryFollowsTheStageBlockWithOrWithoutTag)
{
    CEventBlockWriter stage, field;
    stage.Record("Start", {0, 0, 0});
    field.Record("CosBreakPos0", {5, 0, 0});
    field.Record("CosBreakPos1", {6, 0, 0});
    // The two versions give the field entry without and with its tag. Both must yield the same
    // three events, the stage's first and then the field's in written order.
    for (s32 iVersion : {-1, 101}) {
        const std::vector<u8> block = stage.Block();
        const std::vector<u8> entry = field.FieldEntry(iVersion);
        m_ctrl.ReadEvents(ByteView(block.data(), block.size()), ByteView(entry.data(), entry.size()), nullptr, 0);
        ASSERT_EQ(m_ctrl.GetEventCount(), 3) << iVersion;
        EXPECT_EQ(m_ctrl.GetEvent(0)->GetType(), EVENT_START);
        EXPECT_EQ(m_ctrl.GetEvent(2)->GetNumber(), 1);
        EXPECT_EQ(m_ctrl.GetCosBreakCount(), 2);
        m_ctrl.Release();
    }
    // Without the stage's block the field's entry is not read either.
    const std::vector<u8> entry = field.FieldEntry();
    // The entry still holds its two whole records, so the count of 0 comes from the empty stage
    // block.
    m_ctrl.ReadEvents(ByteView(), ByteView(entry.data(), entry.size()), nullptr, 0);
    EXPECT_EQ(m_ctrl.GetEventCount(), 0);
}

}  // namespace
