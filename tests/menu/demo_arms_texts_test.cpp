// The demo's item texts as the setup screen reads them: while its item list
// is open, the help bar's second line is the chosen item's line, found by the
// item's key; an item without one leaves that line blank. A slot whose key
// has no name reads "None".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <cctype>
#include <cstring>

#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "front/config_key_page.h"
#include "graphics/font.h"
#include "menu/setup_equip.h"
#include "system/input_bindings.h"
#include "system/name_hash.h"
#include "support/demo_font.h"
#include "tools/boot_data_writer.h"
#include "tools/equip_param_writer.h"
#include "tools/setup_package_writer.h"
#include "tools/ui_art.h"

namespace {

std::map<u32, std::string> ByKey(const std::vector<TextTableEntry>& entries)
{
    std::map<u32, std::string> out;
    for (const TextTableEntry& e : entries) {
        EXPECT_TRUE(out.emplace(e.uKey, e.text).second) << "one text per key: " << e.text;
    }
    return out;
}

// The demo's equipment tables and flags loaded as the game loads them, and
// a new game begun.
class DemoEquipmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = DemoFlagTable();
        BindFlagTable(m_flags.data(), m_flags.size());
        ClearEquipTables();
        const DemoEquipTables t = DemoEquipment();
        const std::vector<u8> costumes = WriteCostumeTable(t.costumes);
        const std::vector<u8> weapons = WriteWeaponTable(t.weapons);
        const std::vector<u8> bodies = WriteBodyTable(t.bodies);
        ASSERT_TRUE(LoadCostumeTable(costumes.data(), costumes.size()));
        ASSERT_TRUE(LoadWeaponTable(weapons.data(), weapons.size()));
        ASSERT_TRUE(LoadBodyTable(bodies.data(), bodies.size()));
        InitGameData(false);
        DemoArmsTexts(&m_namesList, &m_linesList);
        m_names = ByKey(m_namesList);
        m_lines = ByKey(m_linesList);
    }
    void TearDown() override
    {
        ClearEquipTables();
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
        }
        InitGameData(false);
    }

    // The item sWhat of character c, by its key uKey: a name and a line.
    void ExpectNamed(u32 uKey, s32 c, const std::string& sWhat)
    {
        const auto name = m_names.find(uKey);
        const auto line = m_lines.find(uKey);
        EXPECT_TRUE(uKey != 0 && name != m_names.end() && !name->second.empty())
            << "character " << c << ": the " << sWhat << " reads \"None\"";
        EXPECT_TRUE(uKey != 0 && line != m_lines.end() && !line->second.empty())
            << "character " << c << ": the " << sWhat << " has no line";
    }

    std::vector<u8> m_flags;
    std::vector<TextTableEntry> m_namesList;
    std::vector<TextTableEntry> m_linesList;
    std::map<u32, std::string> m_names;
    std::map<u32, std::string> m_lines;
};

}  // namespace

TEST_F(DemoEquipmentTest, EveryListedItemHasItsLine)
{
    for (const TextTableEntry& e : m_namesList) {
        const auto it = m_lines.find(e.uKey);
        ASSERT_NE(it, m_lines.end()) << "\"" << e.text << "\" has no line";
        EXPECT_FALSE(it->second.empty()) << "\"" << e.text << "\"";
    }
    for (const char* pszKey : {"NOITEM", "ACCE001"}) {
        EXPECT_NE(m_lines.find(CalcNameHash(pszKey)), m_lines.end()) << pszKey;
    }
}

// After a new game the equipment page of each of the ten characters shows a
// named item with its line in every slot of both forms (weapon, hair and
// costume; the second form's hair and costume), and every entry of those
// slots' lists, which the help bar explains while the list is open, has a
// name and a line too.
TEST_F(DemoEquipmentTest, EveryCharacterIsDressedInNamedItems)
{
    struct Slot {
        s32 iSlot;
        const char* pszWhat;
    };
    const Slot aSlots[] = {{0, "weapon"}, {1, "hair"}, {2, "costume"}, {6, "second form's hair"},
                           {7, "second form's costume"}};
    CSetupEquipState state;
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        state.Open(c, false);
        state.RebuildLists();
        for (const Slot& slot : aSlots) {
            ExpectNamed(static_cast<u32>(state.GetSlotValue(true, slot.iSlot)), c, slot.pszWhat);
            const s32 iCount = state.GetListCount(true, slot.iSlot);
            EXPECT_GE(iCount, 1) << "character " << c << ": " << slot.pszWhat;
            for (s32 i = 0; i < iCount; ++i) {
                ExpectNamed(static_cast<u32>(state.GetListEntry(true, slot.iSlot, i)), c,
                            std::string(slot.pszWhat) + " list's entry " + std::to_string(i));
            }
        }
    }
}

// Each character's items are its own: no weapon, costume or hair is listed
// for two characters.
TEST_F(DemoEquipmentTest, NoItemIsSharedByTwoCharacters)
{
    const DemoEquipTables t = DemoEquipment();
    std::map<u32, u32> owner;
    const auto Own = [&](u32 uItem, u32 uChara) {
        const auto [it, bNew] = owner.emplace(uItem, uChara);
        EXPECT_TRUE(bNew || it->second == uChara) << "item key " << uItem;
    };
    for (const CostumeParam& r : t.costumes) {
        Own(r.uCostumeKey, r.uCharaKey);
    }
    for (const WeaponParam& r : t.weapons) {
        Own(r.uWeaponKey, r.uCharaKey);
    }
    for (const BodyParam& r : t.bodies) {
        Own(r.uBodyKey, r.uCharaKey);
    }
}

// The equipment screen's notices in a quest (decide, view) and the viewer's
// help lines are in the demo's help table: a notice without its text opens
// as an empty box.
TEST(DemoSetupHelpTexts, TheEquipmentScreensNoticesAndViewerLinesHaveTexts)
{
    const std::vector<TextTableEntry> help = DemoHelpTexts();
    for (const char* pszKey :
         {"SETUP_NG_COMM_WIN_MNS", "SETUP_VIEW_MODE_ACT_WND", "SETUP_VIEW_MODE_U", "SETUP_VIEW_MODE_D"}) {
        const u32 uKey = CalcNameHash(pszKey);
        const auto it = std::find_if(help.begin(), help.end(), [&](const TextTableEntry& e) { return e.uKey == uKey; });
        ASSERT_NE(it, help.end()) << pszKey;
        EXPECT_FALSE(it->text.empty()) << pszKey;
    }
}

// The setup screens' key help names the keyboard's default keys of the
// buttons those screens read: the command list's character (bits 0x40 and
// 0x80) and form (0x800) keys, the rank list's talk (0x100) and bonus
// (0x800) keys, and on both pages of the equipment screen its remove
// (0x100), viewer (0x800) and character (0x40, 0x80) keys and the cursor
// keys that turn its page (not the page keys, which change the character
// there).
TEST(DemoSetupHelpTexts, TheKeysNamedAreTheKeyboardsDefaultKeysOfTheirButtons)
{
    // The default key of input binding b (button bit 1 << b), as the key
    // page names it ("q Key" gives "Q").
    auto key = [](s32 iBinding) {
        for (s32 a = 0; a < KEY_CONFIG_ACTION_COUNT; ++a) {
            if (ACTION_BINDINGS[a] == iBinding) {
                const char* pszName = KeyconKeyName(DEFAULT_ACTION_KEYS[a]);
                std::string name = pszName != nullptr ? pszName : "?";
                name = name.substr(0, name.find(' '));
                std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::toupper(c)); });
                return name;
            }
        }
        return std::string("?");
    };
    const std::string commands = SETUP_COMMAND_KEY_HELP;
    EXPECT_NE(commands.find(key(6) + "/" + key(7) + ": CHARACTER"), std::string::npos) << commands;
    EXPECT_NE(commands.find(key(11) + ": FORM"), std::string::npos) << commands;
    const u32 uLily = CalcNameHash("HELP_TEXT_LILY_D1");
    const std::vector<TextTableEntry> help = DemoHelpTexts();
    const auto it = std::find_if(help.begin(), help.end(), [&](const TextTableEntry& e) { return e.uKey == uLily; });
    ASSERT_NE(it, help.end());
    EXPECT_NE(it->text.find(key(8) + " plays a talk"), std::string::npos) << it->text;
    EXPECT_NE(it->text.find(key(11) + " shows the rank's bonus"), std::string::npos) << it->text;
    for (const char* pszLine : {"HELP_TEXT_SETUP_SET_2", "HELP_TEXT_SETUP_SET_3"}) {
        const u32 uLine = CalcNameHash(pszLine);
        const auto line = std::find_if(help.begin(), help.end(), [&](const TextTableEntry& e) { return e.uKey == uLine; });
        ASSERT_NE(line, help.end()) << pszLine;
        for (const std::string& part :
             {key(8) + ": remove", key(11) + ": viewer", key(6) + "/" + key(7) + ": character", std::string("Left/Right: ")}) {
            EXPECT_NE(line->text.find(part), std::string::npos) << pszLine << " lacks " << part << ": " << line->text;
        }
        EXPECT_EQ(line->text.find("Page"), std::string::npos) << pszLine << ": " << line->text;
    }
}

// The equipment screen's status panel as the data builder lays it out: each
// form's figures, right-aligned at their nodes at the nodes' scale of 1 in
// the demo font, leave a gap after the widest label of their column (the
// labels' picture drawn over its rectangle) for a figure of five digits,
// and form A's figures end before form B's labels begin.
TEST(DemoEquipmentLayout, StatusFiguresStandClearOfTheirLabels)
{
    InitFonts();
    struct FontsGone {
        ~FontsGone() { ReleaseFonts(); }
    } fontsGone;
    ASSERT_TRUE(LoadDemoMeasuringFont());
    const f32 fFigure = MeasureStringWidth("99999", 1.0f);
    ASSERT_GT(fFigure, 0.0f);
    constexpr f32 kGap = 8.0f;

    std::vector<UiNodeDesc> nodes;
    for (const UiElementDesc& e : SetupUiElements()) {
        if (e.name == "SETUP_SET_UI_WIN") nodes = e.nodes;
    }
    auto nodeX = [&](s32 i) {
        const std::string name = (i < 10 ? "font_0" : "font_1") + std::to_string(i % 10);
        for (const UiNodeDesc& n : nodes) {
            if (n.name == name) return n.fX;
        }
        ADD_FAILURE() << "no node " << name;
        return 0.0f;
    };
    auto labelsLeft = [](s32 f) { return SETUP_SLOT_COLUMN_X[f] + SETUP_STATUS_LABELS_X - SETUP_STATUS_LABELS_W * 0.5f; };
    const f32 fStretch = SETUP_STATUS_LABELS_W / f32(SETUP_STATUS_LABEL_PICTURE_W);
    for (s32 f = 0; f < 2; ++f) {
        for (s32 k = 0; k < 6; ++k) {
            const f32 fLabelEnd =
                labelsLeft(f) +
                f32(SETUP_STATUS_LABEL_INDENT + UiCanvas::TextWidth(SETUP_STATUS_LABELS[k], SETUP_STATUS_LABEL_SCALE)) *
                    fStretch;
            const f32 fFigureStart = nodeX(6 * f + k) - fFigure;
            EXPECT_GE(fFigureStart - fLabelEnd, kGap) << "form " << f << ", " << SETUP_STATUS_LABELS[k];
        }
    }
    for (s32 k = 0; k < 6; ++k) {
        EXPECT_LT(nodeX(k), labelsLeft(1)) << SETUP_STATUS_LABELS[k];
    }
}
