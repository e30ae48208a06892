// Event candidates, the event choice, town events and the seen counts.
#include <set>
#include <string>

#include "data/scenario_events.h"
#include "scenario_fixture.h"

namespace {

// The mask is cleared first because a local EventTimingMask is not set to zero here, and stray
// bits would let in events of other moments.
EventTimingMask MaskOf(s32 iBit)
{
    EventTimingMask mask;
    ClearEventTimingMask(&mask);
    SetEventTimingBit(&mask, iBit);
    return mask;
}

// Returns just the indexes that CollectEvents reports, so one comparison checks both the count and
// the order. The filler 77 is no index in these tables and would show up if an entry were counted
// but not written.
std::vector<s32> Collect(const EventTimingMask& mask, s32 iCapacity)
{
    std::vector<s32> out(static_cast<size_t>(iCapacity), 77);
    out.resize(static_cast<size_t>(CollectEvents(out.data(), iCapacity, mask)));
    return out;
}

class EventTest : public ScenarioTest {
protected:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        // A two-bit flag holds both the lock and the seen state of the event with its name: 0 is
        // locked, 1 is unlocked but unseen, and 3 is unlocked and seen. A one-bit flag has no room
        // for a lock, so on means seen.
        Bind({
            {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "evLocked"},
            {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "evOnceSeen"},
            {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "evSeenAgain"},
            {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "evUnseen"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "evBitSeen"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "evBitOnce"},
            {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Num"},
            {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "City_Id"},
        });
    }
};

}  // namespace

TEST_F(EventTest, CandidatesFollowTimingLockSeenStateAndConditions)
{
    // Num is 5 in this test, so the first four pairs fail and the fifth holds. The event must stay
    // out, which shows that a fifth pair that holds does not make up for the others.
    const std::vector<ConditionPairDesc> failFirstFour = {
        {"Num", "==1"}, {"Num", "==1"}, {"Num", "==1"}, {"Num", "==1"}, {"Num", "==5"}};
    // After the name come the timing bit and, among the later fields, the priority in fourth
    // place, the once-only mark in fifth and the completion-rate mark in sixth, followed by the
    // condition pairs. The trailing numbers are the indexes expected below.
    Events({
        {"evLocked", 1},                            // 0 two-bit, locked: never
        {"evOnceSeen", 1, 0, 0, 1},                 // 1 seen, once-only: skipped
        {"evSeenAgain", 1},                         // 2 seen, not once-only: stays
        {"evUnseen", 1, 0, 0, 1},                   // 3 unlocked, unseen, once-only: stays
        {"evBitOnce", 1, 0, 0, 1},                  // 4 bit flag on counts as seen
        {"evBitSeen", 1},                           // 5 bit flag on, not once-only: stays
        {"noFlag", 1, 0, 0, 1},                     // 6 undefined name: unseen
        {"otherMoment", 2},                         // 7 bit 2 only
        {"condHolds", 1, 0, 0, 0, 0, {{"Num", ">=5"}, {"Num", "<9"}, {"Num", "!=4"}}},  // 8
        {"condFails", 1, 0, 0, 0, 0, {{"Num", ">=5"}, {"Num", "<5"}}},                   // 9
        {"fifthOnly", 1, 0, 0, 0, 0, failFirstFour},  // 10 events need C as well
        {"badText", 1, 0, 0, 0, 0, {{"Num", "abc"}}},  // 11 a slot with no operator is not tested
        {"halfPair", 1, 0, 0, 0, 0, {{"Num", ""}, {"", "==5"}, {"Num", "==1"}}},  // 12 third pair fails
        {"outOfRange", 400},                        // 13 never in any mask
        {"negative", -1},                           // 14
    });
    SetFlag("evOnceSeen", 3);
    SetFlag("evSeenAgain", 3);
    SetFlag("evUnseen", 1);
    SetFlag("evBitSeen", 1);
    SetFlag("evBitOnce", 1);
    SetFlag("Num", 5);

    // Of the events on bit 1, index 0 is locked, 1 and 4 are once-only and already seen, and 9, 10
    // and 12 fail a condition; 9 fails because 5 is not below 5. The rest come back in table
    // order.
    EXPECT_EQ(Collect(MaskOf(1), 20), (std::vector<s32>{2, 3, 5, 6, 8, 11}));
    EXPECT_EQ(Collect(MaskOf(2), 20), (std::vector<s32>{7}));
    EventTimingMask both = MaskOf(1);
    SetEventTimingBit(&both, 2);
    // The six events of bit 1 and the single one of bit 2: one shared bit is enough for a match.
    EXPECT_EQ(Collect(both, 20).size(), 7u);
    EventTimingMask none;
    ClearEventTimingMask(&none);
    EXPECT_TRUE(Collect(none, 20).empty());
}

TEST_F(EventTest, CollectFillsTheOutputAndStopsAtItsCapacity)
{
    Events({{"a", 33}, {"b", 33}, {"c", 33}, {"d", 33}});
    const EventTimingMask mask = MaskOf(33);
    ASSERT_TRUE(IsEventTimingBitSet(mask, 33));
    EXPECT_EQ(mask.auWords[1], 2u) << "bit 33 is bit 1 of the second word";

    s32 aiOut[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(CollectEvents(aiOut, 2, mask), 2);
    EXPECT_EQ(aiOut[0], 0);
    EXPECT_EQ(aiOut[1], 1);
    EXPECT_EQ(aiOut[2], 9) << "nothing written past the capacity";
    // With room for six and four matches, the two unused entries are set to -1, so a caller's old
    // values do not survive behind the count.
    EXPECT_EQ(CollectEvents(aiOut, 6, mask), 4);
    EXPECT_EQ(aiOut[4], -1);
    EXPECT_EQ(aiOut[5], -1);
    EXPECT_EQ(CollectEvents(nullptr, 6, mask), 0);
    EXPECT_EQ(CollectEvents(aiOut, 0, mask), 0);

    // Bits outside the 320 are never set.
    EventTimingMask edge;
    ClearEventTimingMask(&edge);
    SetEventTimingBit(&edge, 320);
    SetEventTimingBit(&edge, -1);
    SetEventTimingBit(&edge, 319);
    // Bit 319 is 9 * 32 + 31, the top bit of the tenth word. The exact value also shows that the
    // calls with 320 and -1 left no bit in this word.
    EXPECT_EQ(edge.auWords[9], 0x80000000u);
    EXPECT_FALSE(IsEventTimingBitSet(edge, 320));
}

TEST_F(EventTest, LowestPriorityWinsThenUnseenBeforeSeen)
{
    // Priority 5 seen and unseen, and a locked one of priority 4.
    Events({{"evSeenAgain", 1, 0, 5}, {"evUnseen", 1, 0, 5}, {"evLocked", 1, 0, 4}});
    SetFlag("evSeenAgain", 3);
    SetFlag("evUnseen", 1);
    for (u32 uState = 0; uState < 8; ++uState) {
        // A fixed state for each round makes the draws repeatable. The unseen event has to win in
        // every round, so the choice between seen and unseen must not be left to chance.
        GetRandomGen().SetState(uState * 977u);
        const EventData* pPicked = PickEvent(MaskOf(1));
        ASSERT_NE(pPicked, nullptr);
        EXPECT_STREQ(pPicked->szName, "evUnseen") << "no event of priority 4 is a candidate yet";
    }

    SetFlag("evLocked", 3);  // unlocked and seen: priority 4 wins over any 5
    EXPECT_STREQ(PickEvent(MaskOf(1))->szName, "evLocked");
    EXPECT_EQ(PickEvent(MaskOf(3)), nullptr);
}

TEST_F(EventTest, TiesAreBrokenAtRandomAmongTheLeadingRun)
{
    // The seen event shares the best priority and stands between the two unseen ones, so it has to
    // be left out of the draw wherever it sits in the table. tieA and tieB have no flag and count
    // as unseen.
    Events({{"late", 1, 0, 9}, {"tieA", 1, 0, 2}, {"seen", 1, 0, 2}, {"tieB", 1, 0, 2}});
    Bind({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "seen"}});
    SetFlag("seen", 1);
    std::set<std::string> picked;
    for (u32 uState = 0; uState < 64; ++uState) {
        GetRandomGen().SetState(uState * 2654435761u);
        picked.insert(PickEvent(MaskOf(1))->szName);
    }
    // The set has to match exactly: both ties must turn up within the 64 states, and neither the
    // seen event nor the one of priority 9 may appear.
    EXPECT_EQ(picked, (std::set<std::string>{"tieA", "tieB"}));
}

TEST_F(EventTest, OnlyTheFirstFiftyCandidatesAreConsidered)
{
    std::vector<EventDesc> events;
    for (s32 i = 0; i < EVENT_PICK_MAX; ++i) {
        events.push_back({"ev" + std::to_string(i), 1, 0, 10});
    }
    // Candidates are gathered in table order before priorities are compared, so an event behind a
    // full list is never weighed, however good its priority.
    events.push_back({"last", 1, 0, 0});  // would win, but is the 51st
    Events(events);
    for (u32 uState = 0; uState < 16; ++uState) {
        GetRandomGen().SetState(uState * 40503u);
        const EventData* pPicked = PickEvent(MaskOf(1));
        ASSERT_NE(pPicked, nullptr);
        EXPECT_EQ(pPicked->iPriority, 10);
    }
}

TEST_F(EventTest, TownEventsSetTheCityAndAskForBitSix)
{
    Events({{"town2", EVENT_TIMING_CITY, 0, 0, 0, 0, {{"City_Id", "==2"}}},
            {"elsewhere", 1, 0, 0, 0, 0, {{"City_Id", "==3"}}}});
    // The condition holds only once City_Id is 2, so HasCityEvent has to write the flag before it
    // tests the events. The flag keeps the asked city afterwards, even when the answer is false.
    EXPECT_TRUE(HasCityEvent(2));
    EXPECT_EQ(GetFlagValue("City_Id"), 2);
    EXPECT_FALSE(HasCityEvent(3)) << "the city 3 event plays at another moment";
    EXPECT_EQ(GetFlagValue("City_Id"), 3);
}

TEST_F(EventTest, LookupsAndSeenCounts)
{
    Bind({
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv301_a"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv301_b"},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "adv3010"},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "adv304_a"},
    });
    EXPECT_EQ(GetEventCompletionRate(), 0.0f) << "no table: nothing counted";
    Events({
        {"adv301_a", 1, 0, 0, 0, 1},
        {"adv301_b", 1, 0, 0, 0, 1},
        {"adv3010", 1},
        {"adv304_a", 1, 0, 0, 0, 1},
    });
    SetFlag("adv301_a", 1);
    SetFlag("adv3010", 3);
    SetFlag("adv304_a", 1);  // unlocked only: not seen

    // The prefix matches three names, adv3010 among them, because no separator is required after
    // it. adv301_b is unseen, which leaves two.
    EXPECT_EQ(CountSeenEventsWithPrefix("adv301"), 2);
    EXPECT_EQ(CountSeenEventsWithPrefix("adv304"), 0);
    EXPECT_EQ(CountSeenEventsWithPrefix(""), 2);
    EXPECT_EQ(CountSeenEventsWithPrefix(nullptr), 0);
    // Only events with the sixth field set are counted: one of three is seen. adv3010 is seen but
    // not counted, so it changes neither side of the division.
    EXPECT_FLOAT_EQ(GetEventCompletionRate(), 100.0f / 3.0f);

    EXPECT_EQ(FindEventIndex("adv304_a"), 3);
    EXPECT_EQ(FindEventIndex("adv304"), -1) << "exact names only";
    EXPECT_EQ(FindEventIndex(nullptr), -1);
    EXPECT_EQ(FindEvent("adv301_b"), GetEvent(1));
    EXPECT_EQ(FindEvent("none"), nullptr);
    EXPECT_EQ(GetEvent(-1), nullptr);
    EXPECT_EQ(GetEvent(4), nullptr);

    Events({{"uncounted", 1}});
    EXPECT_EQ(GetEventCompletionRate(), 0.0f) << "no counted event: 0, not a division by zero";
}
