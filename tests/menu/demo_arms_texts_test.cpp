// The demo's item texts as the setup screen reads them: while its item list
// is open, the help bar's second line is the chosen item's line, found by the
// item's key; an item without one leaves that line blank. A slot whose key
// has no name reads "None".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/chara_status.h"
#include "data/equip_param.h"
#include "data/game_data.h"
#include "system/name_hash.h"
#include "tools/boot_data_writer.h"
#include "tools/equip_param_writer.h"

namespace {

std::map<u32, std::string> ByKey(const std::vector<TextTableEntry>& entries)
{
    std::map<u32, std::string> out;
    for (const TextTableEntry& e : entries) {
        EXPECT_TRUE(out.emplace(e.uKey, e.text).second) << "one text per key: " << e.text;
    }
    return out;
}

// The demo's equipment tables loaded as the game loads boot/main.cat.
class DemoEquipmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ClearEquipTables();
        const DemoEquipTables t = DemoEquipment();
        const std::vector<u8> costumes = WriteCostumeTable(t.costumes);
        const std::vector<u8> weapons = WriteWeaponTable(t.weapons);
        const std::vector<u8> bodies = WriteBodyTable(t.bodies);
        ASSERT_TRUE(LoadCostumeTable(costumes.data(), costumes.size()));
        ASSERT_TRUE(LoadWeaponTable(weapons.data(), weapons.size()));
        ASSERT_TRUE(LoadBodyTable(bodies.data(), bodies.size()));
        DemoArmsTexts(&m_namesList, &m_linesList);
        m_names = ByKey(m_namesList);
        m_lines = ByKey(m_linesList);
    }
    void TearDown() override { ClearEquipTables(); }

    // The slot names "what" of character c for key uKey: a name and a line.
    void ExpectNamed(u32 uKey, s32 c, const char* pszWhat)
    {
        const auto name = m_names.find(uKey);
        const auto line = m_lines.find(uKey);
        EXPECT_TRUE(uKey != 0 && name != m_names.end() && !name->second.empty())
            << "character " << c << ": the " << pszWhat << " reads \"None\"";
        EXPECT_TRUE(uKey != 0 && line != m_lines.end() && !line->second.empty())
            << "character " << c << ": the " << pszWhat << " has no line";
    }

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

// A new game dresses each form in the first weapon, costume and hair the
// tables give its key; every slot the equipment page shows then has a name
// and a line, for all ten characters and both forms. Characters 8 and 9
// show their second form's hair in both forms.
TEST_F(DemoEquipmentTest, EveryCharacterIsDressedInNamedItems)
{
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        FormRecord human{};
        FormRecord awakened{};
        SetDefaultEquipment(CharaFormKey(c, false), &human);
        SetDefaultEquipment(CharaFormKey(c, true), &awakened);
        ExpectNamed(human.uWeaponKey, c, "weapon");
        ExpectNamed(c >= 8 ? awakened.uBodyKey : human.uBodyKey, c, "hair");
        ExpectNamed(human.uCostumeKey, c, "costume");
        ExpectNamed(awakened.uBodyKey, c, "second form's hair");
        ExpectNamed(awakened.uCostumeKey, c, "second form's costume");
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
