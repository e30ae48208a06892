// Loading scene scripts: golden parses of the fixture scripts, message
// walks over blocks and branches, every load fault with its line, the
// reference-counted registry and the room of a buffer.
#include "script_fixture.h"

namespace {

// One script together with the name of its expected dump. The name picks the golden dump to
// compare against, so the two must change together. Other tests reach the scripts by position:
// index 0 must stay the one with four commands and index 1 the one with blocks and branches.
struct FixtureScript {
    const char* pszName;
    const char* pszMarkup;
};

// Scripts in the fixture language; each has a golden parse dump.
const FixtureScript FIXTURE_SCRIPTS[] = {
    {"basic",
     "// A comment before the body.\n"
     "{BG:9}\n"  // outside the body: records nothing
     "{BEGIN}\n"
     "{BG:1:fade}\n"
     "{Mia}{VOICE:mia_001}[Hello, {NAME:hero}!]\n"
     "{CHARA:0:1:2:3:4:5:6:7:8}\n"
     "{Rook}(\n  A thought \\{not a token\\}.){WAIT:30}\n"
     "{SHIFT:5}{WAIT:}{WAIT:x}\n"
     "{Mia}[Two\\\\ // not text\n"
     "lines.]\n"
     "{CLOSE}{SE:}\n"
     "{END}\n"
     "Text after the body is ignored [like this].\n"},
    {"blocks",
     "{BEGIN}\n"
     "{Mia}[One.]\n"
     "{IF:flag:ON}\n"
     "{Mia}[Two.]\n"
     "{ENDIF}\n"
     "{SELECT:1:yes}\n"
     "{Rook}[Yes branch.]\n"
     "{SELECTEND}\n"
     "{SELECT:1:no}\n"
     "{Rook}[No branch.]\n"
     "{SELECTEND}\n"
     "{Mia}[Three.]{WAIT:10}\n"
     "{END}\n"},
    {"nested",
     "{BEGIN}\n"
     "{ASK:on}\n"
     "{SELECT:0:no}{Mia}[Inner.]{SELECTEND}\n"
     "{ASKEND}\n"
     "{Rook}[After {BG:2} the {NAME:hero} ask.]\n"
     "{IF:a}{IF:b}{ENDIF}{CLOSE}{ENDIF}\n"
     "{END}\n"
     "{BEGIN}{CLOSE}{END}\n"},
};

}  // namespace

// Adds nothing to ScriptTest; it only gives these tests a suite name of their own. The script
// object, the three tables, the kept texts and the memory baselines all come from the base
// fixture.
class ScriptLoadTest : public ScriptTest {};

TEST_F(ScriptLoadTest, FixtureScriptsParseToTheirGoldenDumps)
{
    for (const FixtureScript& f : FIXTURE_SCRIPTS) {
        SCOPED_TRACE(f.pszName);
        // The returned index names the registry entry that every later call needs. The entry has
        // to stay held until the dump and the size check are done.
        const s32 e = LoadMarkup(f.pszMarkup);
        ASSERT_GE(e, 0);
        EXPECT_TRUE(MatchesGolden(f.pszName, DumpScript(m_script, e)));
        // The measuring pass and the filled tables agree.
        const ScriptCounts c = CScript::Measure(m_texts.back().data(), s32(m_texts.back().size()), &m_tables[0],
                                                &m_tables[1], &m_tables[2]);
        // Measure is given the very text and tables of the load, so no other script may be loaded
        // in between, or m_texts.back() would be a different text. Equal sizes mean that the
        // counting pass reserved exactly what the filling pass used.
        EXPECT_EQ(u64(m_script.GetTableBytes(e)), ScriptTableBytes(c));
        // Gives the entry back so that each script of the loop starts from an empty registry.
        m_script.Release(e);
    }
}

TEST_F(ScriptLoadTest, CommandsReadWithTheirFields)
{
    const s32 e = LoadMarkup(FIXTURE_SCRIPTS[0].pszMarkup);
    // Only BG, CHARA, CLOSE and SE inside the body count. The BG before BEGIN is dropped, and the
    // VOICE, NAME, WAIT and SHIFT tokens are not commands of this list.
    ASSERT_EQ(m_script.GetCommandCount(e), 4);
    char sz[SCRIPT_ARG_CAPACITY];
    s32 aiStart[SCRIPT_ARG_STARTS];
    s32 iCode = 0;
    ASSERT_EQ(m_script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, 0), 2);
    EXPECT_EQ(iCode, 0);
    EXPECT_EQ(std::string(sz), ScriptSjis("1:fade"));
    // Offsets are in bytes of the converted text, where the colon takes two: "1" is byte 0, the
    // colon bytes 1 and 2, so "fade" starts at 3 and the text ends at 3 + 4 = 7.
    EXPECT_EQ(aiStart[1], 3);
    EXPECT_EQ(aiStart[2], 7);  // the text length after the last field
    // More colons than fields: the seventh keeps the rest.
    ASSERT_EQ(m_script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, 1), 7);
    EXPECT_EQ(iCode, 1);
    // The nine values give fields 0 to 5 with one digit each, and the last field keeps "6:7:8"
    // with its colons unsplit.
    EXPECT_EQ(std::string(sz + aiStart[6]), ScriptSjis("6:7:8"));
    // A command without arguments, and one with an empty argument.
    EXPECT_EQ(m_script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, 2), 1);
    EXPECT_EQ(iCode, 4);
    // A command without arguments still reports one field, an empty one. The return value 0 is
    // thereby left to mean that nothing was read.
    EXPECT_STREQ(sz, "");
    EXPECT_EQ(m_script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, 3), 1);
    EXPECT_EQ(iCode, 5);
    // Out of range.
    EXPECT_EQ(m_script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, 4), 0);
    // A failed read also resets the outputs, so a caller that looks at the code or the text does
    // not see those of the previous command.
    EXPECT_EQ(iCode, -1);
    EXPECT_STREQ(sz, "");
    // Entry 7 holds no script here, and reading from it fails in the same way as a bad position.
    EXPECT_EQ(m_script.ReadCommand(7, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, 0), 0);
}

TEST_F(ScriptLoadTest, AnArgumentLongerThanTheBufferIsCut)
{
    const std::string arg(600, 'x');
    // Load takes text that is already converted, unlike LoadMarkup, so the conversion is done here
    // by hand.
    const s32 e = Load(ScriptSjis(("{BEGIN}{BG:" + arg + "}{END}").c_str()));
    ASSERT_GE(e, 0);
    char sz[SCRIPT_ARG_CAPACITY];
    s32 aiStart[SCRIPT_ARG_STARTS];
    s32 iCode = -1;
    EXPECT_EQ(m_script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, 0), 1);
    // Of the 600 characters 511 are kept, which leaves room for the terminating zero in a 512-byte
    // buffer.
    EXPECT_EQ(std::string(sz), arg.substr(0, 511));
    // The offset after the last field is the length of the cut text, not the 600 of the source, so
    // it can be used as an index into the buffer.
    EXPECT_EQ(aiStart[1], 511);
}

TEST_F(ScriptLoadTest, FindNextMessageFollowsBlocksAndBranches)
{
    const s32 e = LoadMarkup(FIXTURE_SCRIPTS[1].pszMarkup);
    ASSERT_GE(e, 0);
    // 0 "One."; the IF block jumps over "Two." to its ENDIF; the first SELECT
    // (CHOICE/yes = 1) is taken, so its span ends in "Yes branch." (2); the
    // second (CHOICE/no = 0) is not, so its jump lands in "Three." (4); the
    // wait after "Three." stops in the open record (5).
    std::vector<s32> walk;
    // The limit of 10 steps ends the test with a wrong list instead of a hang if the links ever
    // form a circle. A correct walk needs only four.
    for (s32 m = m_script.FindFirstMessage(e); m >= 0 && walk.size() < 10; m = m_script.FindNextMessage(e, m)) {
        walk.push_back(m);
    }
    EXPECT_EQ(walk, (std::vector<s32>{0, 2, 4, 5}));
    EXPECT_EQ(m_script.FindNextMessage(e, 5), -1);
    // An impossible message index and an entry without a script both give -1, the same answer as
    // the end of the walk, so a loop over messages needs just one end condition.
    EXPECT_EQ(m_script.FindNextMessage(e, -2), -1);
    EXPECT_EQ(m_script.FindNextMessage(9, -1), -1);
}

TEST_F(ScriptLoadTest, EveryFaultIsRecordedWithItsLine)
{
    // One faulty script with the expected result. Lines count from 0, so the line after BEGIN is
    // 1, and blank lines count too. A line of -1 goes with faults that have no single place, such
    // as a body or branch left open, and with no fault at all.
    struct Case {
        s32 iFault;
        s32 iLine;
        bool bLoads;
        const char* pszMarkup;
    };
    // Most faults are only recorded and the script still loads. The two with bLoads false, a
    // branch closed by the wrong end and an unpaired block, make Load refuse the text. The
    // faultless script comes last, right after a refused one, so it also shows that a new load
    // resets the fault code and line.
    const Case cases[] = {
        {SCRIPT_FAULT_UNKNOWN_TOKEN, 1, true, "{BEGIN}\n{NOPE}\n{END}"},
        {SCRIPT_FAULT_NESTED_BEGIN, 1, true, "{BEGIN}\n{BEGIN}\n{END}"},
        {SCRIPT_FAULT_END_IN_QUOTE, 1, true, "{BEGIN}\n{Mia}[a{END}]\n{END}"},
        {SCRIPT_FAULT_BRANCH_KEY, 1, true, "{BEGIN}\n{SELECT:1:maybe}\n{SELECTEND}\n{END}"},
        {SCRIPT_FAULT_STRAY_BRANCH_END, 1, true, "{BEGIN}\n{SELECTEND}\n{END}"},
        {SCRIPT_FAULT_SINGLE_SLASH, 1, true, "{BEGIN}\n/ x\n{END}"},
        {SCRIPT_FAULT_STRAY_TEXT, 2, true, "{BEGIN}\n\n  abc\n{END}"},
        {SCRIPT_FAULT_STRAY_CLOSE, 1, true, "{BEGIN}\n]\n{END}"},
        {SCRIPT_FAULT_UNTAGGED_QUOTE, 2, true, "{BEGIN}\n{Mia}[a]\n[b]\n{END}"},
        {SCRIPT_FAULT_NESTED_QUOTE, 1, true, "{BEGIN}\n{Mia}[a[b]\n{END}"},
        {SCRIPT_FAULT_OPEN_BODY, -1, true, "{BEGIN}\n{Mia}[a]\n"},
        {SCRIPT_FAULT_OPEN_BRANCH, -1, true, "{BEGIN}\n{SELECT:1:yes}\n{END}"},
        {SCRIPT_FAULT_WRONG_BRANCH_END, 2, false, "{BEGIN}\n{SELECT:1:yes}\n{ASKEND}\n{END}"},
        {SCRIPT_FAULT_UNPAIRED_BLOCK, 2, false, "{BEGIN}\n{CLOSE}\n{IF:a}\n{END}"},
        {SCRIPT_FAULT_NONE, -1, true, "{BEGIN}\n{Mia}(a)\n{END}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszMarkup);
        const s32 e = LoadMarkup(c.pszMarkup);
        EXPECT_EQ(e >= 0, c.bLoads);
        EXPECT_EQ(m_script.GetErrorCode(), c.iFault);
        EXPECT_EQ(m_script.GetErrorLine(), c.iLine);
        // Runs for refused scripts too, where the index is negative, so Release has to accept such
        // an index and do nothing.
        m_script.Release(e);
        // Looks at the whole registry rather than at entry e, because a refused load returns no
        // index by which a leaked entry could be found.
        for (s32 i = 0; i < m_script.GetEntryCount(); ++i) {
            EXPECT_EQ(m_script.GetEntry(i)->pText, nullptr) << "entry " << i << " still taken";
        }
    }
}

TEST_F(ScriptLoadTest, TablesLargerThanTheBufferAreRefused)
{
    // 4096 words hold 1361 commands with the two flows and the rest; 1363 do not.
    std::string fits = "{BEGIN}", over = "{BEGIN}";
    // Each command costs three words, so one more than 1361 would already need 4097 words and miss
    // the limit by one.
    for (s32 i = 0; i < 1361; ++i) fits += "{CLOSE}";  // 3 x 1361 + 3 x 2 flows + 5 = 4094 words
    for (s32 i = 0; i < 1363; ++i) over += "{CLOSE}";  // 4100 words
    fits += "{END}";
    over += "{END}";
    // These texts contain no colons or quote brackets, so they can go to Load without conversion.
    const s32 e = Load(fits);
    ASSERT_GE(e, 0);
    EXPECT_EQ(m_script.GetTableBytes(e), 4094 * 4);
    m_script.Release(e);

    EXPECT_EQ(Load(over), -1);
    EXPECT_EQ(m_script.GetErrorCode(), SCRIPT_FAULT_NO_ROOM);
    // A refusal for lack of room must undo everything: no entry keeps its text or a reference, and
    // the memory in use is back at the baseline.
    for (s32 i = 0; i < m_script.GetEntryCount(); ++i) {
        EXPECT_EQ(m_script.GetEntry(i)->pText, nullptr);
        EXPECT_EQ(m_script.GetEntry(i)->iRefCount, 0);
    }
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uBaseBytes);
}

TEST_F(ScriptLoadTest, TheSameTextSharesOneEntryAndTheEleventhIsRefused)
{
    const std::string text = ScriptSjis("{BEGIN}{Mia}[Hi.]{END}");
    const s32 e = m_script.Load(text.data(), s32(text.size()), &m_tables[0], &m_tables[1], &m_tables[2]);
    ASSERT_GE(e, 0);
    // Loading the same address again does not parse a second time into a new entry; it returns the
    // first index and raises the count to 2. Each Load therefore needs its own Release.
    EXPECT_EQ(m_script.Load(text.data(), s32(text.size()), &m_tables[0], &m_tables[1], &m_tables[2]), e);
    EXPECT_EQ(m_script.GetEntry(e)->iRefCount, 2);
    m_script.Release(e);
    EXPECT_EQ(m_script.GetEntry(e)->iRefCount, 1);
    // The entry points into the caller's text and holds no copy, so the text has to outlive the
    // last reference.
    EXPECT_EQ(m_script.GetEntry(e)->pText, text.data());
    m_script.Release(e);
    EXPECT_EQ(m_script.GetEntry(e)->pText, nullptr);
    m_script.Release(e);  // a free entry stays free
    EXPECT_EQ(m_script.GetEntry(e)->iRefCount, 0);

    std::vector<s32> entries;
    // The ten markups are equal in content but each gets an entry of its own, so sharing goes by
    // the address of the text and not by its characters. Entries are handed out from the lowest
    // free index.
    for (s32 i = 0; i < SCRIPT_BUFFER_COUNT; ++i) {
        entries.push_back(LoadMarkup("{BEGIN}{CLOSE}{END}"));
        EXPECT_EQ(entries.back(), i);
    }
    EXPECT_EQ(LoadMarkup("{BEGIN}{CLOSE}{END}"), -1);
    // Ten loaded scripts use no further memory, since their tables lie in the storage that was set
    // aside along with the buffers.
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uBaseBytes);
    m_script.Release(entries[3]);
    // Entry 3 is the only free one, so the new script must land there.
    EXPECT_EQ(LoadMarkup("{BEGIN}{BG:1}{END}"), 3);
    EXPECT_EQ(m_script.GetCommandCount(3), 1);

    EXPECT_EQ(m_script.Load(nullptr, 0, &m_tables[0], &m_tables[1], &m_tables[2]), -1);
    // Called with all ten entries still loaded: Free has to give back the buffers without a
    // Release for each script. The use then falls below the baseline, which included them.
    m_script.Free();
    EXPECT_LT(CMemory::GetStats().uBytesInUse, m_uBaseBytes);
    EXPECT_TRUE(CMemory::CheckHeap());
}

TEST_F(ScriptLoadTest, BuffersWithoutStorageShareOneArenaBlock)
{
    // The fixture has already allocated buffers with storage; they must go before the registry can
    // be set up again with a size of 0.
    m_script.Free();
    ASSERT_EQ(m_script.GetBuffers().Alloc(2, 0, nullptr), s32(2 * sizeof(ScriptEntry)));
    // Taken after the entry array is allocated, so that any growth seen below comes from the
    // tables of the first script alone.
    const u64 uBase = CMemory::GetStats().uBytesInUse;
    const s32 e = LoadMarkup("{BEGIN}{BG:1}{END}");
    ASSERT_EQ(e, 0);
    EXPECT_GT(CMemory::GetStats().uBytesInUse, uBase);
    // The second entry is free, yet the load is refused: the one shared block is in use by the
    // first script until it is released.
    EXPECT_EQ(LoadMarkup("{BEGIN}{BG:2}{END}"), -1);
    EXPECT_EQ(m_script.GetErrorCode(), SCRIPT_FAULT_NO_ROOM);
    m_script.Release(e);
    EXPECT_EQ(LoadMarkup("{BEGIN}{BG:3}{END}"), 0);  // reuses the entry and its block
    m_script.Free();
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, m_uArenaStart);
}

TEST_F(ScriptLoadTest, AScriptAgainstTablesWithoutSectionsHasNoCommands)
{
    // Holds only the BEGIN and END rows. The body is still found, but BG has no row to match and
    // is recorded as an unknown token, while the message is kept.
    CCsvTable bare;
    const std::string text = "BEGIN,BEGIN\nEND,END\n";
    ASSERT_TRUE(bare.Parse(text.data(), s32(text.size())));
    const std::string script = ScriptSjis("{BEGIN}{BG:1}{Mia}[x]{END}");
    const s32 e = m_script.Load(script.data(), s32(script.size()), &bare, &m_tables[1], &m_tables[2]);
    ASSERT_GE(e, 0);
    EXPECT_EQ(m_script.GetCommandCount(e), 0);
    EXPECT_EQ(m_script.GetEntry(e)->iMessageCount, 1);
    EXPECT_EQ(m_script.GetErrorCode(), SCRIPT_FAULT_UNKNOWN_TOKEN);
    // Needed before the next load of the same text, which would otherwise share this entry and
    // return the old parse instead of trying it without tables.
    m_script.Release(e);
    // No tables at all: nothing is recognised, not even BEGIN.
    const s32 f = m_script.Load(script.data(), s32(script.size()), nullptr, nullptr, nullptr);
    ASSERT_GE(f, 0);
    EXPECT_EQ(m_script.GetEntry(f)->iFlowCount, 0);
}

TEST(ScriptDemo, TheDemoScenarioParsesWithoutFaults)
{
    // A plain test without the fixture, so it starts and ends the arena itself.
    ASSERT_TRUE(InitMemoryArena());
    const std::vector<u8> pack = WriteScriptCsvPack(DemoScenarioTables());
    const std::vector<u8> scripts = WriteAdvScriptPack(DemoSceneScripts());
    // The views and all that is derived from them point into the two packs, which must stay alive
    // as long as the script and tables are in use.
    const ByteView tableImage(pack.data(), pack.size()), scriptImage(scripts.data(), scripts.size());
    const ByteView tableSection = CatHeadSectionView(tableImage, SCRIPT_PACK_SECTION);
    const ByteView scriptSection = CatHeadSectionView(scriptImage, SCRIPT_PACK_SECTION);
    CCsvTable tables[3];
    for (s32 i = 0; i < 3; ++i) {
        ASSERT_TRUE(tables[i].Parse(static_cast<const char*>(CatSectionItem(tableSection, i)),
                                    s32(CatSectionItemSize(tableSection, i))));
    }
    ASSERT_STREQ(CatSectionItemName(scriptSection, 0), "DEMO_000.TXT");
    {
        // The inner scope ends the script's life before the tables are released and the arena is
        // shut down.
        CScript script;
        script.Init();
        ASSERT_GT(script.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, nullptr), 0);
        const s32 e = script.Load(static_cast<const char*>(CatSectionItem(scriptSection, 0)),
                                  s32(CatSectionItemSize(scriptSection, 0)), &tables[0], &tables[1], &tables[2]);
        ASSERT_GE(e, 0);
        EXPECT_EQ(script.GetErrorCode(), SCRIPT_FAULT_NONE) << "line " << script.GetErrorLine();
        EXPECT_EQ(script.GetCommandCount(e), 3);
        EXPECT_EQ(script.GetEntry(e)->iMessageCount, 2);
        EXPECT_EQ(script.GetEntry(e)->iVoiceTagCount, 1);
        script.Free();
    }
    // The array itself lives until the end of the test, past the arena, so the tables have to give
    // up their memory here.
    for (CCsvTable& t : tables) t.Release();
    TermMemoryArena();
}

// The demo story's epilogue in the full syntax: a narration and five spoken
// lines, each with its voice tag; the traveller's name put into the first;
// the two answers as branches, so the walk over the messages goes from the
// question to the answer of key CHOICE/yes and never to the other one.
TEST(ScriptDemo, TheStoryEpilogueParsesIntoMessagesVoiceTagsAndBranches)
{
    ASSERT_TRUE(InitMemoryArena());
    const std::vector<u8> pack = WriteScriptCsvPack(DemoStoryTables());
    const ByteView tableImage(pack.data(), pack.size());
    const ByteView tableSection = CatHeadSectionView(tableImage, SCRIPT_PACK_SECTION);
    CCsvTable tables[3];
    for (s32 i = 0; i < 3; ++i) {
        ASSERT_TRUE(tables[i].Parse(static_cast<const char*>(CatSectionItem(tableSection, i)),
                                    s32(CatSectionItemSize(tableSection, i))));
    }
    const std::vector<SceneScriptDesc> scripts = DemoStoryScripts();
    // The opening, its epilogue, the story's ending, the capital's town
    // event, the VS champion's scene and the ten lost matches' scenes.
    ASSERT_EQ(scripts.size(), 15u);
    // Pins the position of the epilogue, which the rest of the test reads by index 1.
    ASSERT_EQ(scripts[1].label, "adv000_2");
    {
        CScript script;
        script.Init();
        ASSERT_GT(script.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, nullptr), 0);
        // A reference into the list, not a temporary copy, because the loaded entry keeps pointing
        // at these characters.
        const std::string& text = scripts[1].text;
        const s32 e = script.Load(text.data(), s32(text.size()), &tables[0], &tables[1], &tables[2]);
        ASSERT_GE(e, 0);
        const ScriptEntry& r = *script.GetEntry(e);
        EXPECT_EQ(r.iMessageCount, 6);
        EXPECT_EQ(r.iVoiceTagCount, 5);
        EXPECT_EQ(r.iBranchCount, 2);
        s32 nInserts = 0;
        // Fragments of kind 2 are the inserted names; the other kinds are left out of the count.
        for (s32 i = 0; i < r.iFragmentCount; ++i) nInserts += r.pFragments[i].iKind == 2 ? 1 : 0;
        EXPECT_EQ(nInserts, 1);
        // Message 0 is the narration, 4 and 5 the two answers.
        EXPECT_EQ(r.pMessages[0].iBracket, 1);
        EXPECT_EQ(r.pMessages[1].iBracket, 0);
        // Only the step from the first answer to the second is ruled out; where the walk goes
        // instead is left open.
        EXPECT_NE(script.FindNextMessage(e, 4), 5) << "the other answer is passed over";
        script.Free();
    }
    for (CCsvTable& t : tables) t.Release();
    TermMemoryArena();
}
