// The script machine's fetching (code mapping, switches, skipping), waits,
// labels, call levels and block slots.
#include "adv/cgamescript.h"
#include "script_fixture.h"

namespace {

// A GAME section of 20001 bare keywords "K0" .. "K20000", so that every
// range of the code mapping has a row.
std::string WideSyntaxTable()
{
    std::string t = "BEGIN,BEGIN\nEND,END\n";
    for (s32 i = 0; i <= 20000; ++i) {
        t += (i == 0 ? "GAME,K" : ",K") + std::to_string(i) + "\n";
    }
    return t;
}

}  // namespace

class ScriptMachineTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        m_pGs = std::make_unique<CGameScript>();
        ASSERT_GT(m_pGs->cScript.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, nullptr), 0);
        for (s32 i = 0; i < 3; ++i) m_pGs->apTable[i] = &m_tables[i];
    }
    void TearDown() override
    {
        m_pGs->cScript.Free();
        m_pGs.reset();
        ScriptTest::TearDown();
    }
    void StartLevel(const std::string& text)
    {
        m_texts.push_back(text);
        m_pGs->nDepth = 0;
        m_pGs->anPos[0] = -1;
        m_pGs->LoadScript(m_texts.back().data(), s32(m_texts.back().size()));
    }
    std::unique_ptr<CGameScript> m_pGs;
};

TEST_F(ScriptMachineTest, CodesAreMappedAndSwitchedOff)
{
    const std::string wide = WideSyntaxTable();
    CCsvTable table;
    ASSERT_TRUE(table.Parse(wide.data(), s32(wide.size())));
    m_pGs->apTable[0] = &table;
    StartLevel("{BEGIN}{K20000}{K10003}{K39}{K40}{K47}{K12}{END}");
    ASSERT_EQ(m_pGs->cScript.GetCommandCount(m_pGs->anHandle[0]), 6);
    const s32 expected[] = {45, 6, ADV_CMD_SKIPPED, ADV_CMD_SKIPPED, ADV_CMD_SKIPPED, 12, ADV_CMD_RETURN};
    for (s32 p = 0; p < 7; ++p) {
        EXPECT_EQ(m_pGs->FetchCommand(p), expected[p]) << "position " << p;
        EXPECT_EQ(m_pGs->anPos[0], p);
    }
    EXPECT_EQ(m_pGs->FetchCommand(-1), ADV_CMD_NONE);
    m_pGs->abCmdEnabled[12] = 0;
    EXPECT_EQ(m_pGs->FetchCommand(5), ADV_CMD_SKIPPED);
    m_pGs->cScript.Release(m_pGs->anHandle[0]);
}

TEST_F(ScriptMachineTest, WaitsCountWholeElapsedFrames)
{
    m_pGs->nWaitFrames = 5;
    std::vector<s32> seen;
    for (s32 i = 0; i < 4; ++i) {
        seen.push_back(m_pGs->nWaitFrames);
        m_pGs->TickWait(2.0f);
    }
    EXPECT_EQ(seen, (std::vector<s32>{5, 3, 1, -1}));
    m_pGs->nWaitFrames = 5;
    m_pGs->TickWait(1.5f);
    EXPECT_EQ(m_pGs->nWaitFrames, 4);
    m_pGs->nWaitFrames = 0;  // until the scene is idle: not counted
    m_pGs->TickWait(3.0f);
    EXPECT_EQ(m_pGs->nWaitFrames, 0);
}

TEST_F(ScriptMachineTest, LabelsAndLevels)
{
    const std::string a = ScriptSjis("{BEGIN}{BG:1}{END}");
    const char* apData[] = {a.data(), a.data()};
    const s32 aiSizes[] = {s32(a.size()), s32(a.size())};
    const std::string longName(59, 'L');
    const std::string longFile = longName + ".TXT";
    const char* apNames[] = {"S_01.TXT", longFile.c_str()};
    const ScriptLabelList list{apData, aiSizes, 2, apNames};
    EXPECT_EQ(m_pGs->GetLabelCount(), 0);
    m_pGs->SetLabelList(&list, 3);
    EXPECT_EQ(m_pGs->GetLabelCount(), 2);
    EXPECT_EQ(m_pGs->nScenarioKind, 3);
    EXPECT_EQ(m_pGs->FindLabel("S_01"), 0);
    EXPECT_EQ(m_pGs->FindLabel("s_01"), -1);
    EXPECT_EQ(m_pGs->FindLabel(longName.c_str()), 1);
    EXPECT_EQ(m_pGs->FindLabel((longName + "X").c_str()), -1);  // does not fit with ".TXT"
    char sz[8];
    m_pGs->GetLabelName(0, sz, sizeof(sz));
    EXPECT_STREQ(sz, "S_01");
    m_pGs->GetLabelName(1, sz, sizeof(sz));
    EXPECT_STREQ(sz, "LLLLLLL");
    m_pGs->GetLabelName(5, sz, sizeof(sz));
    EXPECT_STREQ(sz, "");

    // A level whose script is refused reads as ended: its first fetch is the end.
    StartLevel(std::string());
    m_pGs->anHandle[0] = -1;
    EXPECT_TRUE(m_pGs->IsPastEnd(0));
    EXPECT_FALSE(m_pGs->IsScriptEnd());  // position -1: the end command is still to run
    EXPECT_EQ(m_pGs->FetchCommand(0), ADV_CMD_RETURN);
    m_pGs->ReturnFromScript();
    EXPECT_EQ(m_pGs->nDepth, -1);
    EXPECT_TRUE(m_pGs->IsScriptEnd());
    m_pGs->ReturnFromScript();  // no level: nothing
    EXPECT_EQ(m_pGs->nDepth, -1);
}

TEST_F(ScriptMachineTest, BlocksFlipAndNestedBlocksStaySkipped)
{
    StartLevel(ScriptSjis("{BEGIN}{BG:1}{IF:}{ENDIF}{END}"));
    m_pGs->OpenBlock();
    EXPECT_EQ(m_pGs->nBlockDepth, 0);
    EXPECT_FALSE(m_pGs->IsSkipping());
    m_pGs->nArgCount = 0;
    EXPECT_TRUE(m_pGs->TestBlock());  // a bare test flips: off
    EXPECT_TRUE(m_pGs->IsSkipping());
    EXPECT_EQ(m_pGs->FetchCommand(0), ADV_CMD_SKIPPED);
    m_pGs->OpenBlock();
    EXPECT_TRUE(m_pGs->IsOuterBlockOff());
    m_pGs->nArgCount = 0;
    EXPECT_FALSE(m_pGs->TestBlock());  // an enclosing block is off: nothing evaluated
    EXPECT_EQ(m_pGs->aBlock[1].bOff, 0);
    m_pGs->CloseBlock();
    EXPECT_TRUE(m_pGs->TestBlock());   // else: on again
    EXPECT_FALSE(m_pGs->IsSkipping());
    EXPECT_EQ(m_pGs->FetchCommand(0), 0);
    m_pGs->CloseBlock();
    EXPECT_EQ(m_pGs->nBlockDepth, -1);

    // The sixth level is refused and skipped until its close.
    for (s32 i = 0; i < 6; ++i) m_pGs->OpenBlock();
    EXPECT_EQ(m_pGs->nBlockDepth, 4);
    EXPECT_EQ(m_pGs->nRefusedBlocks, 1);
    EXPECT_TRUE(m_pGs->IsSkipping());
    m_pGs->CloseBlock();
    EXPECT_FALSE(m_pGs->IsSkipping());
    EXPECT_EQ(m_pGs->nBlockDepth, 4);
    m_pGs->cScript.Release(m_pGs->anHandle[0]);
}
