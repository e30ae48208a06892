// Shared set-up of the script tests: a fresh memory arena, the fixture
// scenario tables written by the data builder into a "SCRIPT_CSV" pack and
// read back from its section 5, and a CScript with the scene's ten buffers.
//
// Fixture language (markup of ScriptSjis: ':' is the full-width colon,
// '[' ']' the quote brackets, '(' ')' the full-width parentheses):
//   commands  BG:(0)  CHARA:(1)  IF:(2, block closed by ENDIF)  ENDIF(3)
//             CLOSE(4)  SE:(5)
//   branches  SELECT: ... SELECTEND (value = field 1, key path CHOICE / field 2)
//             ASK: ... ASKEND       (value "1", key path FLAG / field 1)
//   tags      Mia (0), Rook (1)      keys  CHOICE/yes=1, CHOICE/no=0, NAME/hero=Hero, FLAG/on=1
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "adv/cscript.h"
#include "data/ccsvtable.h"
#include "golden_file.h"
#include "system/cat_format.h"
#include "system/cmemory.h"
#include "tools/script_pack_writer.h"

inline std::vector<ScenarioTableDesc> FixtureTables()
{
    const auto S = [](const char* psz) { return ScriptSjis(psz); };
    return {
        {"SYNTAX.CSV",
         {
             {"BEGIN", "BEGIN"},
             {"END", "END"},
             {"VOICE", "VOICE"},
             {"SHIFT", "SHIFT"},
             {"WAIT", "WAIT"},
             {"GAME", S("BG:")},
             {"", S("CHARA:")},
             {"", S("IF:"), "ENDIF"},
             {"", "ENDIF"},
             {"", "CLOSE"},
             {"", S("SE:")},
             {"JUMP", S("SELECT:"), "SELECTEND", "#1", "CHOICE", "#2"},
             {"", S("ASK:"), "ASKEND", "1", "FLAG", "#1"},
         }},
        {"TAG.CSV", {{"Mia", "0"}, {"Rook", "1"}}},
        {"KEY.CSV",
         {
             {"CHOICE", "yes", "1"},
             {"", "no", "0"},
             {"NAME", "hero", "Hero"},
             {"FLAG", "on", "1"},
         }},
    };
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        m_pack = WriteScriptCsvPack(FixtureTables());
        const ByteView image(m_pack.data(), m_pack.size());
        const ByteView section = CatHeadSectionView(image, SCRIPT_PACK_SECTION);
        ASSERT_EQ(CatMemSectionItemCount(image, SCRIPT_PACK_SECTION), 3);
        for (s32 i = 0; i < 3; ++i) {
            const char* p = static_cast<const char*>(CatSectionItem(section, i));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(m_tables[i].Parse(p, s32(CatSectionItemSize(section, i))));
        }
        m_script.Init();
        m_uArenaStart = CMemory::GetStats().uBytesInUse;
        ASSERT_GT(m_script.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, nullptr), 0);
        m_uBaseBytes = CMemory::GetStats().uBytesInUse;
    }

    void TearDown() override
    {
        m_script.Free();
        for (CCsvTable& t : m_tables) t.Release();
        TermMemoryArena();
    }

    // Loads a text kept alive by the fixture.
    s32 Load(const std::string& text)
    {
        m_texts.push_back(text);
        return m_script.Load(m_texts.back().data(), s32(m_texts.back().size()), &m_tables[0], &m_tables[1],
                             &m_tables[2]);
    }
    s32 LoadMarkup(const char* pszMarkup) { return Load(ScriptSjis(pszMarkup)); }

    std::vector<u8> m_pack;
    CCsvTable m_tables[3];
    CScript m_script;
    std::deque<std::string> m_texts;  // a deque keeps each text in place
    u64 m_uArenaStart = 0;  // before the buffers
    u64 m_uBaseBytes = 0;   // with the buffers
};

// Bytes as text: printable ASCII as is, the rest as \xNN.
inline std::string Escaped(const char* p, s32 iLength)
{
    std::string out;
    for (s32 i = 0; i < iLength; ++i) {
        const u8 b = static_cast<u8>(p[i]);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += char(b);
        } else {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\x%02X", b);
            out += sz;
        }
    }
    return out;
}

// Every table of an entry as text, for golden comparisons.
inline std::string DumpScript(const CScript& script, s32 iEntry)
{
    const ScriptEntry* e = script.GetEntry(iEntry);
    if (e == nullptr || e->pText == nullptr) return "no entry\n";
    std::ostringstream o;
    const auto Text = [&](s32 iOffset, s32 iLength) {
        return "\"" + Escaped(e->pText + iOffset, iLength) + "\"";
    };
    o << "commands " << e->iCommandCount << "\n";
    for (s32 i = 0; i < e->iCommandCount; ++i) {
        const ScriptCommand& c = e->pCommands[i];
        o << "  " << i << ": code " << c.iCode << " " << Text(c.iText, c.iLength) << "\n";
    }
    o << "messages " << e->iMessageCount << "\n";
    for (s32 i = 0; i <= e->iMessageCount; ++i) {
        const ScriptMessage& m = e->pMessages[i];
        o << "  " << i << ": bracket " << m.iBracket << " first " << m.iFirstFragment << " voices "
          << m.iVoiceCount << " flows from " << e->piMessageStarts[i] << "\n";
    }
    o << "  end flows " << e->piMessageStarts[e->iMessageCount + 1] << "\n";
    o << "fragments " << e->iFragmentCount << "\n";
    for (s32 i = 0; i < e->iFragmentCount; ++i) {
        const ScriptFragment& f = e->pFragments[i];
        o << "  " << i << ": kind " << f.iKind;
        if (f.iKind == SCRIPT_FRAGMENT_TEXT) {
            o << " " << Text(f.iValue0, f.iValue1) << "\n";
        } else {
            o << " table " << f.iValue0 << " row " << f.iValue1 << "\n";
        }
    }
    o << "voice tags " << e->iVoiceTagCount << "\n";
    for (s32 i = 0; i < e->iVoiceTagCount; ++i) {
        o << "  " << i << ": " << Text(e->pVoiceTags[i].iText, e->pVoiceTags[i].iLength) << "\n";
    }
    o << "branches " << e->iBranchCount << "\n";
    for (s32 i = 0; i < e->iBranchCount; ++i) {
        const ScriptBranch& b = e->pBranches[i];
        const char* pValue = nullptr;
        s32 iValue = 0;
        const bool bValue = script.GetBranchValue(iEntry, b, &pValue, &iValue);
        o << "  " << i << ": table " << b.iTable << " row " << b.iRow << " value "
          << (bValue ? "\"" + Escaped(pValue, iValue) + "\"" : std::string("?")) << " target " << b.iTarget << "\n";
    }
    o << "flows " << e->iFlowCount << "\n";
    for (s32 i = 0; i < e->iFlowCount; ++i) {
        const ScriptFlow& f = e->pFlows[i];
        o << "  " << i << ": at " << f.iCommandPos << " flags " << f.iFlags << " value " << f.iValue << "\n";
    }
    return o.str();
}

// Compares with tests/adv/golden/<name>.txt (tests/golden_file.h).
inline ::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& actual)
{
    return golden::Matches("tests/adv/golden/" + name + ".txt", actual);
}
