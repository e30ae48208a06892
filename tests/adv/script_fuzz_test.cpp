// Fuzz targets of the script parser and the message-text walkers: random
// byte strings from named seeds (weighted toward the characters the
// scanners treat specially, often ending in half a two-byte character),
// held in exact-size heap blocks so the sanitizers catch any read past the
// end, plus saved inputs that once mattered.
#include <random>

#include "adv/message_text.h"
#include "script_fixture.h"

namespace {

const char* const PIECES[] = {
    "{", "}", "/", "//", "\\", "\n", "\x81\x75", "\x81\x76", "\x81\x69", "\x81\x6A", "\x81\x40", "\x81\x46",
    "BEGIN", "END", "BG", "IF", "ENDIF", "SELECT", "SELECTEND", "ASKEND", "VOICE", "WAIT", "SHIFT", "Mia",
    "NAME", "hero", "CHOICE", "yes", "#", "1", "\x07", "c", "r", "\x82", "\xE0", "\x7F", "\xA5", "\x01", "x",
};

std::vector<char> RandomText(std::mt19937& rng, bool bZeroEnd)
{
    std::vector<char> out;
    const s32 n = s32(rng() % 120);
    for (s32 i = 0; i < n; ++i) {
        if (rng() % 4 == 0) {
            out.push_back(char(rng() % 256));
        } else {
            const char* p = PIECES[rng() % std::size(PIECES)];
            out.insert(out.end(), p, p + std::char_traits<char>::length(p));
        }
    }
    if (rng() % 3 == 0) out.push_back('\x81');  // half a two-byte character at the end
    if (bZeroEnd) {
        for (char& c : out) c = c == 0 ? 'z' : c;
        out.push_back(0);
    }
    return out;
}

}  // namespace

class ScriptFuzzTest : public ScriptTest {
protected:
    void Parse(const std::vector<char>& bytes)
    {
        // Own block of exactly the text's size (a null pointer for no text).
        std::unique_ptr<char[]> text(bytes.empty() ? nullptr : new char[bytes.size()]);
        if (!bytes.empty()) std::memcpy(text.get(), bytes.data(), bytes.size());
        const s32 n = s32(bytes.size());
        const char* p = text ? text.get() : "";
        const s32 e = m_script.Load(p, n, &m_tables[0], &m_tables[1], &m_tables[2]);
        if (e < 0) {
            const s32 f = m_script.GetErrorCode();
            EXPECT_TRUE(f == SCRIPT_FAULT_NO_ROOM || f == SCRIPT_FAULT_WRONG_BRANCH_END ||
                        f == SCRIPT_FAULT_UNPAIRED_BLOCK)
                << f;
            return;
        }
        const ScriptCounts c = CScript::Measure(p, n, &m_tables[0], &m_tables[1], &m_tables[2]);
        EXPECT_EQ(u64(m_script.GetTableBytes(e)), ScriptTableBytes(c));
        char sz[SCRIPT_ARG_CAPACITY];
        s32 aiStart[SCRIPT_ARG_STARTS];
        for (s32 i = 0; i < m_script.GetCommandCount(e); ++i) {
            s32 iCode = -1;
            const s32 iFields = m_script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, i);
            EXPECT_GE(iFields, 1);
            EXPECT_GE(iCode, 0);
        }
        s32 iSteps = 0;
        for (s32 m = m_script.FindFirstMessage(e); m >= 0 && iSteps < 1000; m = m_script.FindNextMessage(e, m)) {
            ++iSteps;
        }
        EXPECT_LT(iSteps, 1000);
        m_script.Release(e);
    }
};

TEST_F(ScriptFuzzTest, RandomScriptsParseCleanly)
{
    for (u32 uSeed : {1u, 2u, 3u, 2024u}) {
        std::mt19937 rng(uSeed);
        for (s32 i = 0; i < 400; ++i) {
            std::vector<char> body = RandomText(rng, false);
            // Half of them inside a body, so the body rules run.
            if (i % 2 == 0) {
                const std::string begin = "{BEGIN}";
                body.insert(body.begin(), begin.begin(), begin.end());
            }
            Parse(body);
        }
    }
}

TEST_F(ScriptFuzzTest, SavedInputs)
{
    const std::string saved[] = {
        std::string("{BEGIN}\x81", 8),                  // a lead byte as the last byte
        std::string("{BEGIN}{", 8),                      // an unterminated token
        std::string("{BEGIN}\\", 8),                     // an escape at the end
        std::string("{BEGIN}{Mia}\x81\x75\\", 15),       // an escape at the end of a quote
        std::string("{BEGIN}{SELECT\x81\x46", 16),       // a colon at the end of a token
        std::string("", 0),
    };
    for (const std::string& s : saved) Parse(std::vector<char>(s.begin(), s.end()));
}

TEST(MessageFuzz, CountAndCopyStayInsideTheText)
{
    for (u32 uSeed : {7u, 8u, 99u}) {
        std::mt19937 rng(uSeed);
        for (s32 i = 0; i < 2000; ++i) {
            const std::vector<char> bytes = RandomText(rng, true);
            std::unique_ptr<char[]> text(new char[bytes.size()]);
            std::memcpy(text.get(), bytes.data(), bytes.size());
            const s32 n = CountGlyphs(text.get());
            std::unique_ptr<char[]> copy(new char[bytes.size()]);
            ASSERT_EQ(CopyGlyphs(copy.get(), text.get(), 1 << 30, 0), n);
            EXPECT_EQ(CountGlyphs(copy.get()), n);
            const s32 k = n > 0 ? s32(rng() % u32(n)) : 0;
            EXPECT_EQ(CopyGlyphs(copy.get(), text.get(), 1 << 30, k), n - k);
        }
    }
}
