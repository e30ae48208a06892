/*
 * Binds small flag tables built in memory and checks what the accessors return against the raw
 * contents of the stores. Binding gives a definition its slot, counted per scope and kind, so the
 * order of records in a Bind call decides the offsets tested later. A lookup by name or key leads
 * to a definition, and its scope selects the store that is read or written at that moment. Bad
 * input is covered the same way: refused tables, bad records and overfull areas must leave lookups
 * empty and stores untouched.
 */
#include <string>

#include "flag_fixture.h"
#include "system/name_hash.h"

namespace {

// The store pointer is fetched on each call, so the view follows whatever block is attached to the
// scope.
const u8* StoreBytes(s32 iScope)
{
    return reinterpret_cast<const u8*>(GetFlagStore(iScope));
}

// Copying four bytes avoids alignment and aliasing trouble. The result is in host byte order, and
// the expected values assume the lowest byte comes first.
u32 WordAt(s32 iScope, size_t uOffset)
{
    u32 u = 0;
    std::memcpy(&u, StoreBytes(iScope) + uOffset, 4);
    return u;
}

}  // namespace

TEST_F(FlagTableTest, EachKindReadsBackAsItsStorageAllows)
{
    Bind({
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Bit"},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "Two"},
        {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "I32"},
        {FLAG_KIND_INT16, FLAG_SCOPE_GAME, "I16"},
        {FLAG_KIND_INT8, FLAG_SCOPE_GAME, "I8"},
    });
    struct Case {
        const char* pszName;
        s32 iWrite;
        s32 iRead;
        bool bFlag;
    };
    // A bit flag stores 1 for any non-zero value. A two-bit flag keeps the low two bits, so 7
    // becomes 3; its value reads 0 while the low bit is clear, as with 2, and it counts as set
    // only with both bits. Integers are cut to their width: 70000 - 65536 = 4464, 200 - 256 = -56,
    // 300 - 256 = 44.
    const Case cases[] = {
        {"Bit", 5, 1, true},          {"Bit", -1, 1, true},          {"Bit", 0, 0, false},
        {"Two", 3, 3, true},          {"Two", 1, 1, false},          {"Two", 2, 0, false},
        {"Two", 0, 0, false},         {"Two", 7, 3, true},           {"I32", -7, -7, true},
        {"I32", INT32_MIN, INT32_MIN, true},                         {"I16", 70000, 4464, true},
        {"I16", 32768, -32768, true}, {"I16", 65536, 0, false},      {"I8", 200, -56, true},
        {"I8", 300, 44, true},        {"I8", 256, 0, false},         {"I8", -1, -1, true},
    };
    for (const Case& c : cases) {
        // Rows of one name overwrite the same slot in turn, so a write must also clear bits left
        // by the row before, as "Bit" 0 after -1 shows.
        SetFlag(c.pszName, c.iWrite);
        EXPECT_EQ(GetFlagValue(c.pszName), c.iRead) << c.pszName << " = " << c.iWrite;
        // The flag follows the stored value, not the one passed in: 256 in an 8-bit slot leaves 0
        // and reads as false.
        EXPECT_EQ(GetFlag(c.pszName), c.bFlag) << c.pszName << " = " << c.iWrite;
    }
}

TEST_F(FlagTableTest, SlotsLandWhereTheSaveFormatPutsThem)
{
    // Slots count per scope and kind: 33 bit flags put "B32" at slot 32 and
    // 17 two-bit flags put "T16" at slot 16; a work-scope flag between them
    // takes no game slot.
    std::vector<FlagDefDesc> defs;
    // 33 is one more than a 32-bit word holds, so the last flag has to start a second word.
    for (s32 i = 0; i < 33; ++i) {
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, "B" + std::to_string(i)});
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_WORK, "W" + std::to_string(i)});
    }
    for (s32 i = 0; i < 17; ++i) {
        defs.push_back({FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "T" + std::to_string(i)});
    }
    defs.push_back({FLAG_KIND_INT32, FLAG_SCOPE_GAME, "I0"});
    defs.push_back({FLAG_KIND_INT32, FLAG_SCOPE_GAME, "I1"});
    defs.push_back({FLAG_KIND_INT16, FLAG_SCOPE_GAME, "H0"});
    defs.push_back({FLAG_KIND_INT16, FLAG_SCOPE_GAME, "H1"});
    defs.push_back({FLAG_KIND_INT8, FLAG_SCOPE_GAME, "C0"});
    defs.push_back({FLAG_KIND_INT8, FLAG_SCOPE_GAME, "C1"});
    Bind(defs);

    EXPECT_EQ(FindFlagDef("B32")->iSlot, 32);
    EXPECT_EQ(FindFlagDef("W32")->iSlot, 32);
    SetFlag("B32", 1);
    EXPECT_EQ(WordAt(FLAG_SCOPE_GAME, 0), 0u);
    // Slot 32 is word 32 / 32 = 1, bit 0, hence byte offset 4 and value 1.
    EXPECT_EQ(WordAt(FLAG_SCOPE_GAME, 4), 1u);
    // "W32" has the same slot number in its own scope, so a write to the wrong store would show
    // here.
    EXPECT_EQ(WordAt(FLAG_SCOPE_WORK, 4), 0u);

    SetFlag("T16", 2);  // on bit only
    SetFlag("T0", 1);   // unlocked bit only
    // The bit area takes 2048 / 8 = 256 bytes, so two-bit flags start at 256. "T0" has its low bit
    // in the first word; "T16" starts at bit 16 * 2 = 32, the second word, where its upper bit
    // gives 2.
    EXPECT_EQ(WordAt(FLAG_SCOPE_GAME, 256), 1u);
    EXPECT_EQ(WordAt(FLAG_SCOPE_GAME, 260), 2u);

    SetFlag("I1", 0x01020304);
    SetFlag("H1", 0x0506);
    SetFlag("C1", 0x07);
    // The integer areas follow one another with 1024 slots each: 512 + 1024 * 4 = 4608 for 16-bit
    // values, and 4608 + 1024 * 2 = 6656 for 8-bit ones. Slot 1 adds one element size to each
    // start.
    EXPECT_EQ(WordAt(FLAG_SCOPE_GAME, 512 + 4), 0x01020304u);
    EXPECT_EQ(StoreBytes(FLAG_SCOPE_GAME)[4608 + 2], 0x06);
    EXPECT_EQ(StoreBytes(FLAG_SCOPE_GAME)[4608 + 3], 0x05);
    EXPECT_EQ(StoreBytes(FLAG_SCOPE_GAME)[6656 + 1], 0x07);
    // Slot 0 of each integer kind must be untouched by the writes to slot 1; the OR is zero only
    // if all three are.
    EXPECT_EQ(GetFlagValue("I0") | GetFlagValue("H0") | GetFlagValue("C0"), 0);
}

TEST_F(FlagTableTest, ScopesKeepApartAndAttachedStoresReceiveWrites)
{
    // One integer per scope, so each takes slot 0 and just the scope tells them apart.
    Bind({
        {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Gold"},
        {FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "Plays"},
        {FLAG_KIND_INT32, FLAG_SCOPE_WORK2, "Temp"},
    });
    FlagStore saved{};
    // The block is borrowed, not copied: writes appear in saved directly, and TearDown detaches it
    // before another test runs.
    AttachFlagStore(FLAG_SCOPE_GAME, &saved);
    SetFlag("Gold", 120);
    SetFlag("Plays", 3);
    SetFlag("Temp", 9);
    EXPECT_EQ(saved.aiInt32[0], 120);
    EXPECT_EQ(GetFlagStore(FLAG_SCOPE_SYSTEM)->aiInt32[0], 3);
    EXPECT_EQ(GetFlagStore(FLAG_SCOPE_WORK2)->aiInt32[0], 9);
    EXPECT_EQ(GetFlagStore(FLAG_SCOPE_WORK)->aiInt32[0], 0);

    // Loading a slot replaces the block; reads follow it.
    saved.aiInt32[0] = 77;
    EXPECT_EQ(GetFlagValue("Gold"), 77);
    // A scope number outside the range falls back to the work store, so the caller still gets a
    // usable pointer.
    EXPECT_EQ(GetFlagStore(9), GetFlagStore(FLAG_SCOPE_WORK));
    EXPECT_EQ(GetFlagStore(-1), GetFlagStore(FLAG_SCOPE_WORK));
}

TEST_F(FlagTableTest, LookupsByNameAndKey)
{
    Bind({
        {FLAG_KIND_INT8, FLAG_SCOPE_GAME, "Dup"},
        {FLAG_KIND_INT8, FLAG_SCOPE_GAME, "Dup"},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_SYSTEM, "\x83\x65\x83\x58"},  // two-byte name
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "n00_Skill_00"},          // an owned item
    });
    // Two definitions with one name: both take slots, lookups reach the first.
    const FlagDef* pFirst = GetFlagDefOfScope(0, -1);
    // With scope -1 the index counts over the whole table, whatever the scope of the records.
    const FlagDef* pSecond = GetFlagDefOfScope(1, -1);
    EXPECT_EQ(pFirst->iSlot, 0);
    EXPECT_EQ(pSecond->iSlot, 1);
    EXPECT_EQ(FindFlagDef("Dup"), pFirst);
    SetFlag("Dup", 4);
    EXPECT_EQ(ReadFlagValue(pFirst, GetFlagStore(FLAG_SCOPE_GAME)), 4);
    EXPECT_EQ(ReadFlagValue(pSecond, GetFlagStore(FLAG_SCOPE_GAME)), 0);

    // The hash runs over the raw name bytes, so a name outside ASCII needs no conversion to match.
    const u32 uKey = CalcNameHash("\x83\x65\x83\x58");
    // Definitions lie next to each other in table order, so pSecond[1] is the third record.
    EXPECT_EQ(pSecond[1].uKey, uKey);
    EXPECT_TRUE(IsFlagKeyDefined(uKey));
    EXPECT_EQ(GetFlagKindByKey(uKey), FLAG_KIND_TWO_BIT);
    SetFlagByKey(uKey, 3);
    EXPECT_TRUE(GetFlagByKey(uKey));

    SetFlag("n00_Skill_00", 1);
    EXPECT_TRUE(GetFlag("n00_Skill_00"));

    // Undefined names read as nothing and take no writes.
    SetFlag("Nobody", 5);
    // Key 0 stands for no definition, so it must neither match a record nor take a write.
    SetFlagByKey(0, 5);
    EXPECT_FALSE(IsFlagDefined("Nobody"));
    EXPECT_FALSE(IsFlagDefined(nullptr));
    EXPECT_EQ(GetFlagValue("Nobody"), 0);
    EXPECT_EQ(GetFlagKindByName("Nobody"), -1);
    EXPECT_FALSE(GetFlag("Nobody"));
    EXPECT_EQ(FindFlagDefByKey(0), nullptr);

    EXPECT_EQ(CountFlagsOfScope(-1), 4);
    EXPECT_EQ(CountFlagsOfScope(FLAG_SCOPE_GAME), 3);
    // With a scope given, the index counts matching records: the third game flag is table record
    // 3, because the system flag at record 2 is skipped.
    EXPECT_EQ(GetFlagDefOfScope(2, FLAG_SCOPE_GAME), &pSecond[2]);
    EXPECT_EQ(GetFlagDefOfScope(3, FLAG_SCOPE_GAME), nullptr);
    EXPECT_EQ(GetFlagDefOfScope(4, -1), nullptr);
}

TEST_F(FlagTableTest, ResetWritesDefaultsOfOneScopeAndCanSpareMarkedFlags)
{
    // The fourth value is the default, and the fifth marks a flag that a reset can be told to
    // spare.
    Bind({
        {FLAG_KIND_INT16, FLAG_SCOPE_GAME, "Hp", 300},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_GAME, "Door", 1},
        {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Kept", 8, 1},
        {FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "Sys", 6},
        {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "Work", 2},
        {FLAG_KIND_INT32, FLAG_SCOPE_WORK2, "Work2", 5},
    });
    SetFlag("Kept", 40);
    ResetGameFlags(true);
    EXPECT_EQ(GetFlagValue("Hp"), 300);
    EXPECT_EQ(GetFlagValue("Door"), 1);
    EXPECT_EQ(GetFlagValue("Kept"), 40);
    // Still zero rather than its default 6, since resetting the game scope must not reach the
    // system store.
    EXPECT_EQ(GetFlagValue("Sys"), 0);

    ResetGameFlags(false);
    EXPECT_EQ(GetFlagValue("Kept"), 8);
    ResetSystemFlags(false);
    ResetWorkFlags(false);
    EXPECT_EQ(GetFlagValue("Sys"), 6);
    EXPECT_EQ(GetFlagValue("Work"), 2);
    // The work reset covers one work scope; the second keeps its zero instead of taking the
    // default 5.
    EXPECT_EQ(GetFlagValue("Work2"), 0);

    ReleaseFlagTable();
    // Clearing the block by hand removes the earlier 300, so a zero afterwards shows that a reset
    // without a table writes nothing.
    std::memset(GetFlagStore(FLAG_SCOPE_GAME), 0, sizeof(FlagStore));
    ResetGameFlags(false);
    EXPECT_EQ(GetFlagStore(FLAG_SCOPE_GAME)->aiInt16[0], 0);
    EXPECT_EQ(GetFlagValue("Hp"), 0);
}

TEST_F(FlagTableTest, BindingIgnoresTheFileKeyAndSlotAndUnterminatedNamesStayInTheirField)
{
    std::vector<u8> table = WriteFlagTable({
        {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "A"},
        {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "TwentyCharacterName!"},
    });
    const u32 uJunk = 0xDEADBEEF;
    // A record follows the 4-byte count, with its key at byte 24 and its slot at byte 28. Both are
    // spoiled in the first record, and binding must work them out again from the name and the
    // order.
    std::memcpy(table.data() + 4 + 24, &uJunk, 4);
    std::memcpy(table.data() + 4 + 28, &uJunk, 2);
    BindFlagTable(table.data(), table.size());
    EXPECT_EQ(FindFlagDefByKey(uJunk), nullptr);
    EXPECT_EQ(FindFlagDef("A")->iSlot, 0);
    const FlagDef* pLong = GetFlagDefOfScope(1, -1);
    // The name has exactly 20 characters and leaves no room for a terminator, so the key must
    // cover those 20 and not run on into the next field.
    EXPECT_EQ(pLong->uKey, CalcCrc("TwentyCharacterName!", 20));
    EXPECT_EQ(pLong->iSlot, 1);
}

TEST_F(FlagTableTest, MalformedTablesAreRefusedOrLoseOnlyTheirBadRecords)
{
    Bind({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Ok"}});
    ASSERT_TRUE(IsFlagDefined("Ok"));
    BindFlagTable(nullptr, 100);  // null changes nothing
    EXPECT_TRUE(IsFlagDefined("Ok"));

    // A count that does not fit the bytes: refused, nothing bound.
    std::vector<u8> table = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Ok"}});
    // One record needs 4 + 40 = 44 bytes, so 43 is refused. The earlier binding is dropped too,
    // unlike with a null table.
    BindFlagTable(table.data(), table.size() - 1);
    EXPECT_FALSE(IsFlagDefined("Ok"));
    // 214748365 * 40 = 8589934600, which leaves 8 in 32 bits. A wrapped size check would accept
    // that count for a 44-byte table.
    const u32 uHuge = 0x0CCCCCCD;  // x 40 wraps a 32-bit product
    std::memcpy(table.data(), &uHuge, 4);
    BindFlagTable(table.data(), table.size());
    EXPECT_FALSE(IsFlagDefined("Ok"));
    // Three bytes cannot even hold the count, so it must not be read.
    BindFlagTable(table.data(), 3);
    EXPECT_EQ(CountFlagsOfScope(-1), 0);
    ResetGameFlags(false);

    // Bad kind or scope: ignored, takes no slot, and a later record of the
    // same name is the one found.
    Bind({
        {7, FLAG_SCOPE_GAME, "Bad"},
        {FLAG_KIND_INT8, 4, "Bad"},
        {FLAG_KIND_INT8, -1, "Bad"},
        {-3, FLAG_SCOPE_GAME, "Worse"},
        {FLAG_KIND_INT8, FLAG_SCOPE_GAME, "Bad", 9},
    });
    // A bad record keeps its place in the table, marked by slot -1 and key 0, so indexes of later
    // records do not shift.
    EXPECT_EQ(GetFlagDefOfScope(0, -1)->iSlot, -1);
    EXPECT_EQ(GetFlagDefOfScope(0, -1)->uKey, 0u);
    EXPECT_FALSE(IsFlagDefined("Worse"));
    EXPECT_EQ(FindFlagDef("Bad"), GetFlagDefOfScope(4, -1));
    EXPECT_EQ(FindFlagDef("Bad")->iSlot, 0);
    // Record 0 names the game scope as well, but its bad kind keeps it out of the count.
    EXPECT_EQ(CountFlagsOfScope(FLAG_SCOPE_GAME), 1);
    // Scope -1 resets every scope, and the bad records in the table must not upset the walk.
    ResetFlagsToDefault(-1, false);
    EXPECT_EQ(GetFlagValue("Bad"), 9);
    // The raw accessors take no write for a record without a slot.
    FlagStore store{};
    WriteFlagValue(GetFlagDefOfScope(0, -1), &store, 1);
    WriteFlagValue(nullptr, &store, 1);
    EXPECT_EQ(ReadFlagValue(GetFlagDefOfScope(0, -1), &store), 0);
    EXPECT_EQ(ReadFlagValue(nullptr, &store), 0);
    // The whole store is walked as bytes, so a stray write at any offset is caught, not just one
    // at slot 0.
    for (u8 b : std::vector<u8>(reinterpret_cast<u8*>(&store), reinterpret_cast<u8*>(&store + 1))) {
        ASSERT_EQ(b, 0);
    }
}

TEST_F(FlagTableTest, FlagsBeyondTheirStoreAreaAreIgnored)
{
    std::vector<FlagDefDesc> defs;
    // The bound is inclusive, giving one flag more than the area holds; the last must be turned
    // away instead of spilling into the next area.
    for (s32 i = 0; i <= FLAG_BIT_SLOTS; ++i) {
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "b" + std::to_string(i)});
    }
    for (s32 i = 0; i <= FLAG_INT_SLOTS; ++i) {
        defs.push_back({FLAG_KIND_INT8, FLAG_SCOPE_SYSTEM, "c" + std::to_string(i)});
    }
    defs.push_back({FLAG_KIND_INT8, FLAG_SCOPE_GAME, "g"});  // other scope, own numbering
    Bind(defs);

    SetFlag("b2047", 1);
    SetFlag("c1023", -2);
    // Slot 2047 = 63 * 32 + 31, the top bit of the last word.
    EXPECT_EQ(GetFlagStore(FLAG_SCOPE_SYSTEM)->auBits[63], 0x80000000u);
    EXPECT_EQ(GetFlagStore(FLAG_SCOPE_SYSTEM)->aiInt8[1023], -2);
    EXPECT_FALSE(IsFlagDefined("b2048"));
    EXPECT_FALSE(IsFlagDefined("c1024"));
    SetFlag("b2048", 1);
    SetFlag("c1024", 1);
    EXPECT_EQ(GetFlagValue("b2048") + GetFlagValue("c1024"), 0);
    EXPECT_EQ(FindFlagDef("g")->iSlot, 0);
    // The two definitions without room are left out: 2048 + 1024 = 3072.
    EXPECT_EQ(CountFlagsOfScope(FLAG_SCOPE_SYSTEM), FLAG_BIT_SLOTS + FLAG_INT_SLOTS);
}
