// The scanner's pieces: characters, field splitting and token classes
// against the fixture syntax table.
#include "script_fixture.h"

class ScriptSyntaxTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        BuildScriptSyntax(&m_syntax, &m_tables[0], &m_tables[1], &m_tables[2]);
    }
    s32 Classify(const char* pszMarkup, s32 iState, s32* pr1 = nullptr, s32* pr2 = nullptr)
    {
        const std::string s = ScriptSjis(pszMarkup);
        return CScript::ClassifyToken(s.data(), s32(s.size()), iState, m_syntax, pr1, pr2);
    }
    ScriptSyntax m_syntax;
};

TEST(ScriptChars, CharCodesAndLeadBytes)
{
    EXPECT_EQ(GetCharCode("\x81\x75"), 0x8175);
    EXPECT_EQ(GetCharCode("ab"), 0x6162);
    EXPECT_EQ(GetCharCode(""), 0);
    EXPECT_EQ(GetCharCode(nullptr), 0);
    const char t[] = {'\x81', '\x46', '\x81', '\x3F', '\xE0'};
    EXPECT_EQ(ReadScriptChar(t, 0, 5).iCode, 0x8146);
    EXPECT_EQ(ReadScriptChar(t, 2, 5).iBytes, 1);  // trail below 0x40: one byte
    EXPECT_EQ(ReadScriptChar(t, 4, 5).iBytes, 1);  // a lead byte at the end is not read past
}

TEST(ScriptSplit, FieldsAtEachColon)
{
    struct Case {
        const char* pszMarkup;
        s32 iMost;
        std::vector<s32> starts;
    };
    const Case cases[] = {
        {"a:bc:d", 7, {0, 3, 7}},
        {"a:b:c:d", 2, {0, 3}},  // later colons stay in the last field
        {"abc", 7, {0}},
        {"", 7, {0}},
        {"a:", 7, {0, 3}},
        {"a:b", 1, {0}},
        {"a:b", 0, {}},
        {"\x82\x81\x46", 7, {0}},  // 0x8281 then "F": no colon at byte 1
    };
    for (const Case& c : cases) {
        const std::string s = ScriptSjis(c.pszMarkup);
        s32 aiStart[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
        const s32 n = CScript::SplitLine(aiStart, c.iMost, s.data(), s32(s.size()));
        EXPECT_EQ(std::vector<s32>(aiStart, aiStart + n), c.starts) << c.pszMarkup;
    }
}

TEST_F(ScriptSyntaxTest, TokensAreClassifiedByTheTables)
{
    struct Case {
        const char* pszToken;
        s32 iState;
        s32 iClass;
        s32 r1, r2;
    };
    const Case cases[] = {
        {"BG:1", 1, SCRIPT_TOKEN_COMMAND, 0, -1},  // the marker row is command 0
        {"BG:", 1, SCRIPT_TOKEN_COMMAND, 0, -1},   // an empty argument still has the colon
        {"BG", 1, SCRIPT_TOKEN_NONE, -1, -1},      // a colon keyword needs the colon
        {"CLOSE", 1, SCRIPT_TOKEN_COMMAND, 4, -1},
        {"CLOSE:1", 1, SCRIPT_TOKEN_NONE, -1, -1}, // a bare keyword takes none
        {"IF:a", 2, SCRIPT_TOKEN_BLOCK_OPEN, 2, 3},
        {"ENDIF", 1, SCRIPT_TOKEN_BLOCK_CLOSE, 3, 2},
        {"Rook", 1, SCRIPT_TOKEN_TAG, -1, 1},
        {"Rook", 2, SCRIPT_TOKEN_NONE, -1, -1},    // tags only outside quotes
        {"NAME:hero", 3, SCRIPT_TOKEN_INSERT, -1, 2},
        {"CHOICE:no", 2, SCRIPT_TOKEN_INSERT, -1, 1},  // second key within the first key's rows
        {"NAME:no", 2, SCRIPT_TOKEN_NONE, -1, -1},
        {"VOICE:v01", 1, SCRIPT_TOKEN_VOICE, -1, -1},
        {"VOICE:v01:x", 1, SCRIPT_TOKEN_NONE, -1, -1},  // two arguments: not a voice tag
        {"SHIFT:12", 2, SCRIPT_TOKEN_SHIFT, 12, -1},
        {"WAIT:", 1, SCRIPT_TOKEN_WAIT, 0, -1},
        {"WAIT:x", 1, SCRIPT_TOKEN_WAIT, -1, -1},
        {"SELECT:1:yes", 1, SCRIPT_TOKEN_BRANCH, 11, -1},
        {"ASKEND", 1, SCRIPT_TOKEN_BRANCH_END, 12, -1},
        {"END", 1, SCRIPT_TOKEN_END, -1, -1},
        {"END", 3, SCRIPT_TOKEN_NONE, -1, -1},
        {"BEGIN", 0, SCRIPT_TOKEN_BEGIN, -1, -1},
        {"BEGIN", 1, SCRIPT_TOKEN_NONE, -1, -1},
        {"BG:1", 0, SCRIPT_TOKEN_NONE, -1, -1},    // outside a body only BEGIN counts
        {"", 1, SCRIPT_TOKEN_NONE, -1, -1},
    };
    for (const Case& c : cases) {
        s32 r1 = -7, r2 = -7;
        EXPECT_EQ(Classify(c.pszToken, c.iState, &r1, &r2), c.iClass) << c.pszToken << " in " << c.iState;
        EXPECT_EQ(r1, c.r1) << c.pszToken;
        EXPECT_EQ(r2, c.r2) << c.pszToken;
    }
}

TEST_F(ScriptSyntaxTest, BranchesTakeFieldsForNumberSignCells)
{
    const std::string token = ScriptSjis("SELECT:0:no");
    ScriptBranch b{};
    ASSERT_TRUE(CScript::BuildBranch(&b, token.data(), s32(token.size()), 100, &m_tables[0], 11, &m_tables[2]));
    EXPECT_EQ(b.iTable, 2);
    EXPECT_EQ(b.iRow, 1);
    EXPECT_EQ(b.iValue, 100 + 8);  // field 1 of the token, as a place in the script text
    EXPECT_EQ(b.iValueLength, 1);
    EXPECT_EQ(b.iTarget, 11);
    const std::string ask = ScriptSjis("ASK:on");
    ASSERT_TRUE(CScript::BuildBranch(&b, ask.data(), s32(ask.size()), 0, &m_tables[0], 12, &m_tables[2]));
    EXPECT_EQ(b.iValue, ScriptBranch::TableCellRef(12));  // the plain value cell
    EXPECT_EQ(b.iRow, 3);
    const std::string short_ = ScriptSjis("SELECT:1");
    EXPECT_FALSE(CScript::BuildBranch(nullptr, short_.data(), s32(short_.size()), 0, &m_tables[0], 11,
                                      &m_tables[2]));  // "#2" names a missing field
    EXPECT_FALSE(CScript::BuildBranch(nullptr, ask.data(), s32(ask.size()), 0, &m_tables[0], 5, &m_tables[2]));
}
