// Binding single tables: counts checked against the bytes, text fields kept
// inside their records.
#include <functional>
#include <string>

#include "data/quest_table.h"
#include "data/scenario_events.h"
#include "scenario_fixture.h"

namespace {

// Binds whole and damaged table bytes and checks that a count which does not fit refuses the
// entire table, and that overlong texts end inside their fields. Each Binder row gives one table's
// bind, count and write functions the same shape, so one list of damage cases runs against the
// three tables. The text test goes through the fixture instead, which keeps the written bytes in
// its members while they are bound.
struct Binder {
    const char* pszTable;
    void (*pfnBind)(void*, size_t);
    s32 (*pfnCount)();
    std::vector<u8> (*pfnWrite)(u32 uRecords);
};

// The lambdas capture nothing, so they convert to plain function pointers. The order matters: the
// test below takes entry 1 as the quest table.
const Binder kBinders[] = {
    {"EVENT", BindEventTable, GetEventCount,
     [](u32 n) { return WriteEventTable(std::vector<EventDesc>(n, EventDesc{"ev"})); }},
    {"QUEST", BindQuestTable, GetQuestCount,
     [](u32 n) {
         QuestDesc q;
         q.name = "q";
         return WriteQuestTable(std::vector<QuestDesc>(n, q));
     }},
    {"QUEST_EV", BindQuestEvTable, GetQuestEvCount,
     [](u32 n) { return WriteQuestEvTable(std::vector<QuestEvDesc>(n, QuestEvDesc{"q"})); }},
};

// Overwrites the record count in a table's first four bytes and leaves the records alone. The
// table must have at least four bytes.
void PutCount(std::vector<u8>& table, u32 uCount)
{
    std::memcpy(table.data(), &uCount, 4);
}

class TableBindTest : public ScenarioTest {};

}  // namespace

TEST_F(TableBindTest, CountsThatDoNotFitTheBytesAreRefused)
{
    struct Case {
        const char* pszWhat;
        std::function<void(std::vector<u8>&)> damage;
        s32 iCount;  // after binding
    };
    // Each damage is done to an intact table of three records, and the result is 3 or 0, never a
    // part of them. Spare bytes at the end are accepted. The two huge counts are there for the
    // size check: 0xFFFFFFFF times a record size does not fit 32 bits, and 0x80000000 turns
    // negative as a signed count.
    const Case cases[] = {
        {"exact", [](std::vector<u8>&) {}, 3},
        {"bytes after the records", [](std::vector<u8>& t) { t.resize(t.size() + 5); }, 3},
        {"one byte short", [](std::vector<u8>& t) { t.pop_back(); }, 0},
        {"count one too many", [](std::vector<u8>& t) { PutCount(t, 4); }, 0},
        {"count that overflows", [](std::vector<u8>& t) { PutCount(t, 0xFFFFFFFFu); }, 0},
        {"count above the signed range", [](std::vector<u8>& t) { PutCount(t, 0x80000000u); }, 0},
        {"no room for the count", [](std::vector<u8>& t) { t.resize(3); }, 0},
        {"empty table", [](std::vector<u8>& t) { t.resize(4); PutCount(t, 0); }, 0},
    };
    for (const Binder& binder : kBinders) {
        for (const Case& c : cases) {
            // Starting unbound means that a count of 3 can come from this bind alone.
            binder.pfnBind(nullptr, 0);
            std::vector<u8> table = binder.pfnWrite(3);
            c.damage(table);
            binder.pfnBind(table.data(), table.size());
            EXPECT_EQ(binder.pfnCount(), c.iCount) << binder.pszTable << ": " << c.pszWhat;
            // Unbinds before the local buffer goes away at the end of this turn.
            binder.pfnBind(nullptr, 0);
        }
        std::vector<u8> table = binder.pfnWrite(1);
        binder.pfnBind(table.data(), table.size());
        binder.pfnBind(nullptr, 0);
        EXPECT_EQ(binder.pfnCount(), 0) << binder.pszTable << ": null unbinds";
    }

    // A refused quest table answers as empty.
    std::vector<u8> quests = kBinders[1].pfnWrite(2);
    // One lost byte harms just the second record, yet the intact first one must not be found
    // either.
    quests.pop_back();
    BindQuestTable(quests.data(), quests.size());
    EXPECT_EQ(FindQuestIndex("q"), -1);
    EXPECT_EQ(GetQuest(0), nullptr);
    EXPECT_EQ(ListOpenDungeons(nullptr, nullptr), 0);
}

TEST_F(TableBindTest, UnterminatedTextsEndInsideTheirFields)
{
    const std::string sName24(24, 'e');
    // The texts fill their fields of 24 and 20 bytes and leave no room for a terminator, so they
    // read back as 23 and 19 characters.
    Events({{sName24, 1, 0, 0, 0, 0, {{std::string(20, 'f'), std::string(20, 'c')}}}});
    EXPECT_EQ(std::string(GetEvent(0)->szName), std::string(23, 'e'));
    EXPECT_EQ(std::string(GetEvent(0)->aConditions[0].szFlag), std::string(19, 'f'));
    EXPECT_EQ(std::string(GetEvent(0)->aConditions[0].szCondition), std::string(19, 'c'));
    // The lookup goes by the shortened name.
    EXPECT_EQ(FindEventIndex(std::string(23, 'e').c_str()), 0);

    QuestDesc q;
    // Each text is exactly as long as its field and so loses its last character: 20 becomes 19, 40
    // becomes 39, 200 becomes 199.
    q.name = std::string(20, 'n');
    q.title = std::string(40, 't');
    q.area = std::string(28, 'a');
    q.objective = std::string(68, 'o');
    q.description = std::string(200, 'd');
    q.client = std::string(64, 'c');
    q.iDungeon = 5;  // the byte after the name must stay as written
    Quests({q});
    EXPECT_EQ(std::string(GetQuestName(0)), std::string(19, 'n'));
    EXPECT_EQ(std::string(GetQuestTitle(0)), std::string(39, 't'));
    EXPECT_EQ(std::string(GetQuestArea(0)), std::string(27, 'a'));
    EXPECT_EQ(std::string(GetQuestObjective(0)), std::string(67, 'o'));
    EXPECT_EQ(std::string(GetQuestDescription(0)), std::string(199, 'd'));
    EXPECT_EQ(std::string(GetQuestClient(0)), std::string(63, 'c'));
    EXPECT_EQ(GetQuestDungeon(0), 5);

    // Thirty characters are more than the field holds, and 23 remain. The condition text is cut
    // even though its flag name is empty.
    QuestEvs({{std::string(30, 'v'), 0, 0, {{"", std::string(20, 'x')}}}});
    EXPECT_EQ(std::string(GetQuestEv(0)->szName), std::string(23, 'v'));
    EXPECT_EQ(std::string(GetQuestEv(0)->aConditions[0].szCondition), std::string(19, 'x'));

    // A terminated text is left exactly as written.
    q.title = "T";
    Quests({q});
    EXPECT_STREQ(GetQuestTitle(0), "T");
}
