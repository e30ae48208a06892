// The script machine running scripts: batches and their rules, the label
// start with its asset scan, call levels and the command set.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "adv/cgamescript.h"
#include "data/ccsvtable.h"
#include "data/flag_store.h"
#include "system/cmemory.h"
#include "system/random_gen.h"
#include "tools/csv_table_writer.h"
#include "tools/flag_table_writer.h"
#include "tools/script_pack_writer.h"
#include "script_fixture.h"

namespace {

// Syntax table whose GAME row n is the keyword "Cn：", so that "{Cn:...}" is command n.
CsvRows CommandSyntax()
{
    CsvRows rows{{"BEGIN", "BEGIN"}, {"END", "END"}};
    for (s32 i = 0; i <= 46; ++i) {
        rows.push_back({i == 0 ? "GAME" : "", ScriptSjis("C" + std::to_string(i) + ":")});
    }
    return rows;
}

std::string Sjis(const std::string& s) { return ScriptSjis(s); }

}  // namespace

class ScriptCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = WriteFlagTable({{FLAG_KIND_TWO_BIT, FLAG_SCOPE_WORK, "Door"},
                                  {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "Count"},
                                  {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "Step"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_WORK, "Seen"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_WORK, "Ending"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        GetRandomGen().SetState(1234);

        m_pGs = std::make_unique<CGameScript>();
        m_pGs->ResetMachine();
        ASSERT_GT(m_pGs->AllocScriptBuffers(nullptr), 0);
        SetTable(0, CommandSyntax());
        SetTable(1, {{"Mia", "3", "4", "7", "ACH_A"}, {"Rook", "-1", "-1", "2", "ACH_B"}});
        SetTable(2, {{"CHOICE", "yes", "1"}});
        SetTable(3, {{"Mia", "0"}, {"Rook", "1"}});
        SetTable(4, {{"Crowd", "5"}, {"Guard", "6"}});
        SetTable(6, {{"LiveA"}, {"LiveB"}});
        SetTable(7, {{"StillA"}, {"StillB"}});
        SetTable(8, {{"Room", "12"}, {"Street", "14"}});
        SetTable(9, {{"IcoA"}, {"IcoB"}});
        SetTable(10, {{"Red", "16711680"}, {"Blue", "255"}});
        SetTable(11, {{"Default", "16777215"}, {"Gold", "16766720"}});
        SetTable(12, {{"Left"}, {"Centre"}, {"Right"}});
        SetTable(13, {{"Cut"}, {"Slide"}});
        SetTable(15, {{"Sparkle", "7"}});
        // Character 0: expression, pose, motions of pose 0, motions of pose 1.
        SetTable(16, {{"Smile", "Stand", "Wave", "Bow"}, {"Frown", "Sit", "Nod", "Sleep"}});
        SetTable(17, {{"Calm", "Guard", "Swing", "Block"}});
    }
    void TearDown() override
    {
        m_pGs->ReleaseMachine();
        m_pGs.reset();
        for (CCsvTable& t : m_tables) t.Release();
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) AttachFlagStore(i, nullptr);
        TermMemoryArena();
    }
    void SetTable(s32 i, const CsvRows& rows)
    {
        const std::vector<u8> bytes = WriteCsvTable(rows);
        m_tableText[i].assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ASSERT_TRUE(m_tables[i].Parse(m_tableText[i].data(), s32(m_tableText[i].size())));
        m_pGs->apTable[i] = &m_tables[i];
    }
    // Labels "L0", "L1", ... over the given script bodies (markup), started at label 0.
    void Labels(const std::vector<std::string>& bodies)
    {
        m_data.clear();
        m_sizes.clear();
        m_nameP.clear();
        m_names.clear();
        for (size_t i = 0; i < bodies.size(); ++i) {
            m_texts.push_back(Sjis("{BEGIN}" + bodies[i] + "{END}"));  // kept: entries point into it
            m_names.push_back("L" + std::to_string(i) + ".TXT");
            m_data.push_back(m_texts.back().data());
            m_sizes.push_back(s32(m_texts.back().size()));
        }
        for (const std::string& name : m_names) m_nameP.push_back(name.c_str());
        m_list = ScriptLabelList{m_data.data(), m_sizes.data(), s32(m_data.size()), m_nameP.data()};
        m_pGs->SetLabelList(&m_list, 0);
    }
    void Run(const std::string& body)
    {
        Labels({body});
        m_pGs->RunLabel("L0", 0);
        ASSERT_EQ(m_pGs->nCurLabelNo, 0);
    }
    // One batch after the scene has finished what the last one posted.
    void Batch()
    {
        m_pGs->nWaitFrames = -1;
        m_pGs->ExecCommand();
    }
    s32 Pos() const { return m_pGs->nDepth >= 0 ? m_pGs->anPos[m_pGs->nDepth] : -99; }

    std::vector<u8> m_flags;
    CCsvTable m_tables[SCRIPT_TABLES];
    std::string m_tableText[SCRIPT_TABLES];
    std::deque<std::string> m_texts;
    std::deque<std::string> m_names;
    std::vector<const char*> m_data, m_nameP;
    std::vector<s32> m_sizes;
    ScriptLabelList m_list{};
    std::unique_ptr<CGameScript> m_pGs;
};

TEST_F(ScriptCommandTest, ResetLeavesNoScriptAndIdleRequests)
{
    for (s32 c = 0; c < SCRIPT_COMMAND_CODES; ++c) {
        EXPECT_EQ(m_pGs->abCmdEnabled[c], (c == 39 || c == 40 || c == 47) ? 0 : 1) << c;
    }
    EXPECT_EQ(m_pGs->nDepth, -1);
    EXPECT_TRUE(m_pGs->IsScriptEnd());
    EXPECT_EQ(m_pGs->nWaitFrames, -1);
    EXPECT_EQ(m_pGs->aSeReq[3].iHandle, -1);
    EXPECT_EQ(m_pGs->aSeReq[3].iVolume, 100);
    EXPECT_TRUE(m_pGs->cScriptFade.IsIdle());
    m_pGs->ExecCommand();  // no script: nothing
    EXPECT_EQ(m_pGs->nDepth, -1);
}

TEST_F(ScriptCommandTest, EmptyScriptEndsInItsFirstBatchAndMissingLabelsAreIgnored)
{
    Run("");
    EXPECT_EQ(m_pGs->nDepth, 0);
    EXPECT_FALSE(m_pGs->IsScriptEnd());
    m_pGs->ExecCommand();
    EXPECT_TRUE(m_pGs->IsScriptEnd());
    EXPECT_EQ(m_pGs->nDepth, -1);
    m_pGs->RunLabel("NOPE", 0);
    EXPECT_TRUE(m_pGs->IsScriptEnd());
    EXPECT_STREQ(m_pGs->szCurLabel, "L0");
}

TEST_F(ScriptCommandTest, BatchRulesSplitBatches)
{
    Run("{C9:Mia:Stand:Left:10:Cut}{C9:Rook::Right}{C0:Room}{C6:5}{C6:}{C31:ON}");
    m_pGs->ExecCommand();
    // Both entries run in one batch; the background must start a batch.
    ASSERT_EQ(m_pGs->GetCharaRequestCount(), 2);
    const adv_script::CharaRequest& a = m_pGs->aCharaReq[0];
    EXPECT_EQ(std::vector<s32>({a.iRow, a.iId, a.iPose, a.iPlacement, a.iFrames, a.iTransition, a.iCode}),
              std::vector<s32>({0, 0, 0, 0, 10, 0, 9}));
    const adv_script::CharaRequest& b = m_pGs->aCharaReq[1];
    EXPECT_EQ(std::vector<s32>({b.iRow, b.iId, b.iPose, b.iPlacement, b.iFrames}), std::vector<s32>({1, 1, 0, 2, 0}));
    EXPECT_EQ(Pos(), 1);
    EXPECT_EQ(m_pGs->nWaitFrames, 0);
    EXPECT_EQ(m_pGs->bBgReq, 0);
    m_pGs->ExecCommand();  // still waiting: nothing
    EXPECT_EQ(Pos(), 1);

    Batch();
    EXPECT_EQ(m_pGs->bBgReq, 1);
    EXPECT_EQ(m_pGs->nBgKind, 0);
    EXPECT_EQ(m_pGs->nBgId, 12);
    EXPECT_EQ(Pos(), 2);
    Batch();
    EXPECT_EQ(m_pGs->nWaitFrames, 5);
    EXPECT_EQ(m_pGs->bBgReq, 0);  // cleared by the batch
    Batch();                      // an absent wait ends the batch without waiting
    EXPECT_EQ(m_pGs->nWaitFrames, -1);
    EXPECT_EQ(m_pGs->nNameVisReq, -1);
    m_pGs->ExecCommand();
    EXPECT_EQ(m_pGs->nNameVisReq, 1);
    EXPECT_FALSE(m_pGs->IsScriptEnd());  // the end starts a batch of its own
    m_pGs->ExecCommand();
    EXPECT_TRUE(m_pGs->IsScriptEnd());
}

TEST_F(ScriptCommandTest, MessageLineAndWhatWaitsForTheNextBatch)
{
    Run("{C3:Mia:Mia-chan:Hi <cGold>gold</c> <b>x:cue1:5}{C3:Nobody:N:Two::6}{C25:}{C26:}");
    m_pGs->ExecCommand();
    EXPECT_EQ(m_pGs->bLineReady, 1);
    const std::string expected = "Hi \x07" "cffd700ffgold\x07r x";
    s32 iLength = 0;
    EXPECT_EQ(std::string(m_pGs->GetMessageText(&iLength)), expected);
    EXPECT_EQ(iLength, s32(expected.size()));
    EXPECT_STREQ(m_pGs->GetSpeakerName(), "Mia-chan");
    EXPECT_EQ(m_pGs->anVoiceLip[0], 3);
    EXPECT_EQ(m_pGs->anVoiceLip[1], 4);
    EXPECT_EQ(m_pGs->nVoiceNo, 7);
    EXPECT_STREQ(m_pGs->szVoiceCue, "cue1");
    EXPECT_EQ(m_pGs->nLineId, 5);
    EXPECT_FLOAT_EQ(m_pGs->afMessageColour[1], 1.0f);
    EXPECT_EQ(Pos(), 0);  // the second line waits
    m_pGs->ExecCommand();
    EXPECT_STREQ(m_pGs->szMessage, "Two");
    EXPECT_EQ(m_pGs->anVoiceLip[0], -1);
    EXPECT_EQ(m_pGs->nVoiceNo, -1);
    EXPECT_EQ(m_pGs->nBlockDepth, -1);  // the block command waits for a line-free batch
    m_pGs->ExecCommand();
    EXPECT_EQ(m_pGs->nBlockDepth, -1);  // opened and closed
    EXPECT_EQ(Pos(), 3);
    m_pGs->ExecCommand();
    EXPECT_TRUE(m_pGs->IsScriptEnd());
}

TEST_F(ScriptCommandTest, ColourTags)
{
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"<cNone>a", "\x07" "cffffffffa"},  // unknown name: row 0
        {"a<cGold>b</c>c", "a\x07" "cffd700ffb\x07rc"},
        {"a<b>c<cGold", "ac"},             // an unclosed tag ends the text
        {"a>b<cGold>c", "a>b"},            // the first ">" lies before the "<"
        {"\x83<x>", "\x83<x>"},            // a lead byte takes the byte after it
        {"", ""},
    };
    for (const Case& c : cases) {
        char sz[512];
        const s32 n = ConvertColourTags(&m_tables[11], c.in, sz, sizeof(sz));
        EXPECT_EQ(std::string(sz, size_t(n)), c.out) << c.in;
    }
    // The output keeps at most what fits.
    const std::string many(600, 'x');
    char sz[512];
    EXPECT_EQ(ConvertColourTags(&m_tables[11], many.c_str(), sz, sizeof(sz)), 511);
}

TEST_F(ScriptCommandTest, AssetScanListsEveryBranchAndLeavesNothingPosted)
{
    Labels({"{C0:Room}{C2:}{C25:}{C27:Seen:ON}{C9:Mia:Stand}{C27:}{C9:Mia:Sit}{C26:}{C9:Mia:Sit}"
            "{C15:Crowd:Left}{C14:Rook:Guard:5}{C12:Mia:Bow:Sit:3}{C0:Red}{C24:StillA}{C0:Street}"
            "{C3:Mia:M:t::9}{C32:se1}{C28:Count:4}"});
    m_pGs->RunScriptNo(0);
    std::vector<std::vector<s32>> charas;
    for (const CharaAsset& a : m_pGs->aCharaAsset) {
        if (a.bUsed) charas.push_back({a.iSlot, a.iRow, a.iId, a.iPose});
    }
    EXPECT_EQ(charas, (std::vector<std::vector<s32>>{{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 1, 1, 0}}));
    ASSERT_EQ(m_pGs->GetMobAssetCount(), 1);
    EXPECT_EQ(m_pGs->aMobAsset[0].iId, 5);
    ASSERT_EQ(m_pGs->GetBgAssetCount(), 2);
    EXPECT_EQ(m_pGs->aBgAsset[0].iId, 12);
    EXPECT_EQ(m_pGs->aBgAsset[1].iId, 14);
    EXPECT_EQ(m_pGs->nLineIdEnd, 9);
    // Nothing survives the scan and the label runs from its first command.
    EXPECT_EQ(m_pGs->GetCharaRequestCount() + m_pGs->GetMobRequestCount() + m_pGs->GetTimedPoseCount() +
                  m_pGs->GetTimedBasePoseCount() + m_pGs->GetSePendingCount(),
              0);
    EXPECT_EQ(m_pGs->bHideBgNameReq, 0);
    EXPECT_EQ(GetFlagValue("Count"), 0);
    EXPECT_EQ(m_pGs->nWaitFrames, -1);
    EXPECT_EQ(m_pGs->nDepth, 0);
    EXPECT_EQ(Pos(), -1);
    EXPECT_EQ(m_pGs->abCmdEnabled[2], 1);
    EXPECT_STREQ(m_pGs->szCurLabel, "L0");

    // Started again: the same entry, scanned again.
    const s32 iEntry = m_pGs->anHandle[0];
    m_pGs->RunScriptNo(0);
    EXPECT_EQ(m_pGs->anHandle[0], iEntry);
    EXPECT_EQ(m_pGs->cScript.GetEntry(iEntry)->iRefCount, 1);
    EXPECT_EQ(m_pGs->GetCharaAssetCount(), 3);
}

TEST_F(ScriptCommandTest, CallLevelsReturnAndExit)
{
    Labels({"{C45:}", "{C4:}", "{C5:}{C44:}{C2:}"});
    m_pGs->RunScriptNo(0);
    m_pGs->CallScriptNo(1);
    EXPECT_EQ(m_pGs->nDepth, 1);
    m_pGs->ExecCommand();  // closes, ends the batch
    EXPECT_EQ(m_pGs->bCloseMsgReq, 1);
    m_pGs->ExecCommand();  // level 1 ends; level 0 goes on after the call
    EXPECT_EQ(m_pGs->nDepth, 0);
    EXPECT_EQ(Pos(), 0);
    m_pGs->ExecCommand();
    EXPECT_TRUE(m_pGs->IsScriptEnd());

    m_pGs->RunScriptNo(0);
    m_pGs->CallScriptNo(2);
    m_pGs->CallScriptNo(2);
    EXPECT_EQ(m_pGs->nDepth, 2);
    m_pGs->ExecCommand();
    m_pGs->ExecCommand();  // exit leaves every level
    EXPECT_EQ(m_pGs->nDepth, -1);
    EXPECT_EQ(m_pGs->bHideBgNameReq, 0);
    m_pGs->CallScriptNo(-1);
    EXPECT_EQ(m_pGs->nDepth, -1);
}

TEST_F(ScriptCommandTest, ScriptFadeHoldsTheNextFadeCommand)
{
    Run("{C21:}{C0:Room}{C18:4}");
    m_pGs->ExecCommand();
    EXPECT_TRUE(m_pGs->cScriptFade.IsFadingOut());
    EXPECT_FLOAT_EQ(m_pGs->cScriptFade.GetDuration(), 30.0f);
    Batch();  // the fade runs: the background waits and holds the script
    EXPECT_EQ(Pos(), 0);
    EXPECT_EQ(m_pGs->nWaitFrames, 0);
    for (s32 i = 0; i < 40 && !m_pGs->cScriptFade.IsIdle(); ++i) m_pGs->cScriptFade.Update(1.0f);
    ASSERT_TRUE(m_pGs->cScriptFade.IsIdle());
    Batch();
    EXPECT_EQ(m_pGs->nBgId, 12);
    Batch();
    EXPECT_TRUE(m_pGs->cScriptFade.IsFadingIn());
}

TEST_F(ScriptCommandTest, ScreenAndSoundRequests)
{
    Run("{C7:}{C8:-3}{C22:4:" + std::string("\x89\xA1") + "}{C31:maybe}{C32:se1::5}{C32:se2:PLAY:0:80:0}"
        "{C33:bgm}{C32:se1:STOP}{C34:v1:VOL}{C30:Mia:Sparkle:9}{C13:Mia:Frown:4}{C13:Mia:Nope}{C12:Rook:Swing::2}"
        "{C15:Crowd:Right:7}{C16:Guard}");
    m_pGs->ExecCommand();
    EXPECT_EQ(m_pGs->cZoomReq.iCommand, 8);
    EXPECT_FLOAT_EQ(m_pGs->cZoomReq.fFactor, -0.01f);  // absent percentage
    EXPECT_EQ(m_pGs->cZoomReq.iFrames, 0);
    EXPECT_EQ(m_pGs->cShakeReq.iKind, 1);
    EXPECT_EQ(m_pGs->cShakeReq.iFrames, 4);
    EXPECT_EQ(m_pGs->nNameVisReq, -1);
    const SoundRequest& se1 = m_pGs->aSeReq[0];
    EXPECT_STREQ(se1.szCue, "se1");
    EXPECT_EQ(std::vector<s32>({se1.iMode, se1.iFadeFrames, se1.iVolume, se1.iLoop}), std::vector<s32>({1, 0, 100, 1}));
    const SoundRequest& se2 = m_pGs->aSeReq[1];
    EXPECT_EQ(std::vector<s32>({se2.iMode, se2.iVolume, se2.iLoop, se2.iHandle}), std::vector<s32>({0, 80, 0, -1}));
    EXPECT_EQ(m_pGs->aBgmReq[0].iLoop, 0);
    EXPECT_EQ(m_pGs->GetVoicePendingCount(), 0);  // a volume change of a cue not playing
    ASSERT_EQ(m_pGs->GetTimedEffectCount(), 1);
    EXPECT_EQ(m_pGs->aTimedEffect[0].iValue, 7);
    EXPECT_EQ(m_pGs->aTimedEffect[0].iTrigger, 9);
    ASSERT_EQ(m_pGs->GetTimedExprCount(), 1);
    EXPECT_EQ(m_pGs->aTimedExpr[0].iValue, 1);
    ASSERT_EQ(m_pGs->GetTimedPoseCount(), 1);
    EXPECT_EQ(m_pGs->aTimedPose[0].iId, 1);
    EXPECT_EQ(m_pGs->aTimedPose[0].iMotion, 0);
    EXPECT_EQ(m_pGs->GetMobRequestCount(), 0);  // mob commands start a batch
    Batch();
    ASSERT_EQ(m_pGs->GetMobRequestCount(), 1);
    EXPECT_EQ(std::vector<s32>({m_pGs->aMobReq[0].iId, m_pGs->aMobReq[0].iPlacement, m_pGs->aMobReq[0].iFrames}),
              std::vector<s32>({5, 2, 7}));
    EXPECT_EQ(m_pGs->nWaitFrames, 0);  // the next one holds as well
    Batch();
    EXPECT_EQ(m_pGs->aMobReq[1].iCode, 16);
}

TEST_F(ScriptCommandTest, TimedListsFullEndTheBatch)
{
    std::string body;
    for (s32 i = 0; i < 9; ++i) body += "{C14:Mia:Sit:" + std::to_string(9 - i) + "}";
    body += "{C14:Mia:Stand:0}";
    Run(body);
    m_pGs->ExecCommand();
    EXPECT_EQ(m_pGs->GetTimedBasePoseCount(), 8);
    EXPECT_EQ(m_pGs->aTimedBasePose[0].iTrigger, 2);
    EXPECT_EQ(Pos(), 8);  // the ninth is dropped and ends the batch
    m_pGs->RemoveTimedBasePoses(7);
    m_pGs->ExecCommand();
    EXPECT_EQ(m_pGs->GetTimedBasePoseCount(), 1);
}

TEST_F(ScriptCommandTest, OneShotRequests)
{
    // Commands that post nothing let the batch go on, so the next one, which
    // must start a batch, waits for the following one.
    Run("{C35:}{C35:2}{C36:0}{C36:3}{C37:Nope}{C37:LiveB}{C38:}{C24:Nope}{C24:StillB}{C1:x:Town:IcoB}{C1::Again}"
        "{C41:}{C23:}{C43:Next}");
    Batch();
    EXPECT_EQ(m_pGs->nPauseReq, -1);
    Batch();
    EXPECT_EQ(m_pGs->nPauseReq, 2);
    Batch();
    Batch();
    EXPECT_EQ(m_pGs->nChapterNo, 2);
    EXPECT_EQ(m_pGs->bChapterReq, 1);
    Batch();
    EXPECT_EQ(m_pGs->bLiveReq, 0);
    Batch();
    EXPECT_EQ(m_pGs->nLivePicture, 1);
    EXPECT_EQ(m_pGs->nLiveCmd, 37);
    Batch();
    EXPECT_EQ(m_pGs->nLiveCmd, 38);
    Batch();  // an unknown still posts nothing; the next one waits and holds
    EXPECT_EQ(m_pGs->bBgReq, 0);
    EXPECT_EQ(m_pGs->nWaitFrames, 0);
    Batch();
    EXPECT_EQ(m_pGs->bBgReq, 1);
    EXPECT_EQ(m_pGs->nBgKind, 2);
    EXPECT_EQ(m_pGs->nBgId, 1);
    Batch();
    EXPECT_STREQ(m_pGs->szBgName, "Town");
    EXPECT_EQ(m_pGs->nBgNameIcon, 1);
    Batch();  // the name still to be shown: waits
    EXPECT_EQ(m_pGs->nBgNameIcon, 1);
    m_pGs->bBgNameReq = 0;
    Batch();
    EXPECT_STREQ(m_pGs->szBgName, "Again");
    EXPECT_EQ(m_pGs->nBgNameIcon, 0);
    m_pGs->bBgNameReq = 0;
    Batch();
    EXPECT_EQ(m_pGs->bEndingReq, 1);
    EXPECT_TRUE(GetFlag("Ending"));
    Batch();
    EXPECT_EQ(m_pGs->nCharRefreshReq, 0);
    Batch();
    EXPECT_EQ(m_pGs->bJumpReq, 1);
    EXPECT_STREQ(m_pGs->szCurLabel, "Next");
}

TEST_F(ScriptCommandTest, FlagSetAndArithmetic)
{
    SetFlag("Step", 3);
    Run("{C28:Door:ON}{C28:Door:UNLOCK}{C28:Seen:ON}{C28:Count:7}{C29:Count:+:5}{C29:Count:/:0}"
        "{C29:Count:*:Step}{C29:Seen:+:1}{C29:Count:-:40}{C29:Count:/:4}{C29:Nope:=:1}{C28:Door:OFF}");
    m_pGs->ExecCommand();  // every one of them lets the batch go on
    EXPECT_EQ(GetFlagValue("Door"), 1);   // ON, UNLOCK, then OFF clears the on bit
    EXPECT_EQ(GetFlagValue("Seen"), 1);   // "+" on a bit flag leaves it
    EXPECT_EQ(GetFlagValue("Count"), (((7 + 5) * 3) - 40) / 4);
    EXPECT_FALSE(IsFlagDefined("Nope"));
}

TEST_F(ScriptCommandTest, TwoBitFlagReadsTrueOnlyWhenUnlocked)
{
    Run("{C28:Door:ON}");
    m_pGs->ExecCommand();
    EXPECT_FALSE(GetFlag("Door"));  // on but locked
    Run("{C28:Door:UNLOCK}{C28:Door:ON}");
    m_pGs->ExecCommand();
    EXPECT_EQ(GetFlagValue("Door"), 3);
    EXPECT_TRUE(GetFlag("Door"));
    Run("{C28:Door:OFF}");
    m_pGs->ExecCommand();
    EXPECT_EQ(GetFlagValue("Door"), 1);
    EXPECT_FALSE(GetFlag("Door"));
}

TEST_F(ScriptCommandTest, FlagArithmeticEdges)
{
    SetFlag("Count", INT32_MIN);
    Run("{C29:Count:/:-1}");
    m_pGs->ExecCommand();
    EXPECT_EQ(GetFlagValue("Count"), INT32_MIN);  // guarded
    SetFlag("Count", INT32_MAX);
    Run("{C29:Count:+:1}{C29:Step:?:4}");
    m_pGs->ExecCommand();
    EXPECT_EQ(GetFlagValue("Count"), INT32_MIN);  // wraps
    EXPECT_EQ(GetFlagValue("Step"), 0);           // unknown operator leaves it
}

TEST_F(ScriptCommandTest, BadLookupsAndLongTextsFailSafely)
{
    // A character id past the table list: the pose lookup fails (pose 0).
    SetTable(3, {{"Mia", "0"}, {"Far", "30"}});
    const std::string label(63, 'J');
    Run("{C9:Far:Stand:Right}{C43:" + label + "}");
    m_pGs->ExecCommand();
    ASSERT_EQ(m_pGs->GetCharaRequestCount(), 1);
    EXPECT_EQ(m_pGs->aCharaReq[0].iId, 30);
    EXPECT_EQ(m_pGs->aCharaReq[0].iPose, 0);
    EXPECT_EQ(m_pGs->aCharaReq[0].iPlacement, 2);
    Batch();
    m_pGs->ExecCommand();
    EXPECT_EQ(std::string(m_pGs->szCurLabel), label);  // kept whole for the restart

    // Without the colour table the message colour is white.
    m_pGs->apTable[11] = nullptr;
    Run("{C3:Mia:M:<cGold>t}");
    m_pGs->ExecCommand();
    EXPECT_FLOAT_EQ(m_pGs->afMessageColour[0], 1.0f);
    EXPECT_STREQ(m_pGs->szMessage, "\x07" "cffffffff" "t");
}

TEST_F(ScriptCommandTest, TextCopiesCutAtGlyphs)
{
    std::string glyphs;
    for (s32 i = 0; i < 20; ++i) glyphs += "\x82\xA0";  // 40 bytes of two-byte glyphs
    Run("{C3:Mia:x" + glyphs + ":t:" + glyphs + "}");
    m_pGs->ExecCommand();
    // 31 bytes would split a glyph: the name keeps "x" and 15 glyphs.
    EXPECT_EQ(std::strlen(m_pGs->szSpeaker), 31u);
    EXPECT_EQ(std::strlen(m_pGs->szVoiceCue), 30u);
    EXPECT_EQ(std::string(m_pGs->szVoiceCue), glyphs.substr(0, 30));
}

TEST_F(ScriptCommandTest, JumpWithTwoLabelsPicksEach)
{
    Run("{C43:A:B}");
    s32 aiSeen[2] = {0, 0};
    for (s32 i = 0; i < 400; ++i) {
        m_pGs->RunScriptNo(0);
        m_pGs->ExecCommand();
        ++aiSeen[std::strcmp(m_pGs->szCurLabel, "A") == 0 ? 0 : 1];
    }
    EXPECT_GT(aiSeen[0], 150);
    EXPECT_GT(aiSeen[1], 150);

    // The pick follows the game's generator: a given state gives a given label.
    for (const u32 uState : {0u, 1u, 77u, 1234567u}) {
        RandomGen expect;
        expect.SetState(uState);
        const char* pszWant = expect.GetIntRange(0, 1) == 1 ? "B" : "A";
        GetRandomGen().SetState(uState);
        m_pGs->RunScriptNo(0);
        m_pGs->ExecCommand();
        EXPECT_STREQ(m_pGs->szCurLabel, pszWant) << uState;
        EXPECT_EQ(GetRandomGen().GetState(), expect.GetState());
    }
}

// A frame-by-frame log of a scene that applies every request at once: each
// frame counts the wait down, ends a wait of 0 once the script fade is idle,
// runs one batch and logs where the script stands and what it posted.
TEST_F(ScriptCommandTest, FrameTraceShowsTheBatchRules)
{
    Run("{C9:Mia:Stand:Left:2}{C9:Rook:Guard:Right}{C0:Room}"  // free, free, first+fade+hold
        "{C3:Mia:M:one}{C3:Rook:R:two}"                          // after line
        "{C4:}{C5:}"                                             // first
        "{C15:Crowd}{C16:Crowd}"                                 // first+hold
        "{C21:3}{C20:}{C6:2}{C45:}");
    std::ostringstream log;
    for (s32 iFrame = 0; iFrame < 30 && !m_pGs->IsScriptEnd(); ++iFrame) {
        m_pGs->TickWait(1.0f);
        m_pGs->cScriptFade.Update(1.0f);
        if (m_pGs->nWaitFrames == 0 && m_pGs->cScriptFade.IsIdle()) m_pGs->nWaitFrames = -1;
        m_pGs->ExecCommand();
        log << "frame " << iFrame << ": pos " << Pos() << " wait " << m_pGs->nWaitFrames;
        if (m_pGs->GetCharaRequestCount() > 0) log << " chara " << m_pGs->GetCharaRequestCount();
        if (m_pGs->GetMobRequestCount() > 0) log << " mob " << m_pGs->GetMobRequestCount();
        if (m_pGs->bBgReq) log << " bg " << m_pGs->nBgId;
        if (m_pGs->bLineReady) log << " line \"" << m_pGs->szMessage << "\"";
        if (m_pGs->bCloseMsgReq) log << " close";
        if (m_pGs->bCloseAllReq) log << " close-all";
        if (!m_pGs->cScriptFade.IsIdle()) log << " fading";
        log << "\n";
        // The scene applies everything it was asked.
        m_pGs->ClearCharaRequests();
        m_pGs->ClearMobRequests();
        m_pGs->bCloseMsgReq = m_pGs->bCloseAllReq = 0;
    }
    log << (m_pGs->IsScriptEnd() ? "ended\n" : "running\n");
    EXPECT_TRUE(MatchesGolden("machine_frame_trace", log.str()));
}
