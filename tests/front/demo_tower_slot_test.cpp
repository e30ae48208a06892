// The demo's save slot of a game on the tower's last floors, read back as
// the game reads a slot: its header, its characters and, with the demo's
// flag table bound, the flags the tower's report and the story's ending
// look at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/collectibles.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "system/name_hash.h"
#include "tools/boot_data_writer.h"
#include "tools/demo_names.h"

namespace {

constexpr size_t kHeaderBlock = 0x8000;

u32 ReadU32(const std::vector<u8>& bytes, size_t uAt)
{
    u32 u = 0;
    std::memcpy(&u, bytes.data() + uAt, sizeof(u));
    return u;
}

class DemoTowerSlotTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_slot = DemoTowerSlot();
        ASSERT_EQ(m_slot.size(), kHeaderBlock + sizeof(GameData));
        std::memcpy(&m_data, m_slot.data() + kHeaderBlock, sizeof(GameData));
    }
    void TearDown() override
    {
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
        }
        InitGameData(false);
    }
    // The slot's own flags, read through the demo's table as a loaded game has them.
    void BindSlotFlags()
    {
        m_table = DemoFlagTable();
        BindFlagTable(m_table.data(), m_table.size());
        AttachFlagStore(FLAG_SCOPE_GAME, &m_data.gameFlags);
    }

    std::vector<u8> m_slot;
    std::vector<u8> m_table;
    GameData m_data{};
};

TEST_F(DemoTowerSlotTest, IsAWholeSlotFileOfTheTwoCharactersAtFloor48)
{
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_slot.data())), "Zavorine");
    EXPECT_EQ(ReadU32(m_slot, 0x2400), sizeof(GameData));
    EXPECT_EQ(m_slot[0x2404], 1);
    EXPECT_EQ(m_data.iVersion, DATA_VERSION);
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        // The party, and Tobias (character 8), who climbed beside it.
        EXPECT_EQ(m_data.aCharas[c].iBestTowerFloor, c < 2 || c == 8 ? 48 : 0) << "character " << c;
    }
    // The two characters' equipment is the demo's own, and the first wears the charm.
    struct Worn {
        s32 iChara;
        s32 iForm;
        const char* apszKeys[3];
    };
    const Worn aWorn[] = {{0, 0, {"wep_n00", "cos_n00", "body_n00"}},
                          {0, 1, {nullptr, "cos_g00", "body_g00"}},
                          {1, 0, {"wep_n01", "cos_n01", "body_n01"}},
                          {1, 1, {nullptr, "cos_g01", "body_g01"}}};
    for (const Worn& w : aWorn) {
        const FormRecord& form = m_data.aCharas[w.iChara].aForms[w.iForm];
        const auto Key = [](const char* psz) { return psz != nullptr ? CalcNameHash(psz) : 0u; };
        EXPECT_EQ(form.uWeaponKey, Key(w.apszKeys[0])) << w.iChara << "/" << w.iForm;
        EXPECT_EQ(form.uCostumeKey, Key(w.apszKeys[1])) << w.iChara << "/" << w.iForm;
        EXPECT_EQ(form.uBodyKey, Key(w.apszKeys[2])) << w.iChara << "/" << w.iForm;
    }
    EXPECT_EQ(m_data.aCharas[0].aForms[0].auAccessoryKey[0], CalcNameHash("ACCE009"));
}

TEST_F(DemoTowerSlotTest, LeavesTheProgramsGameBlockAsANewGameHasIt)
{
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        EXPECT_EQ(GetCharaTowerFloor(c), 0) << "character " << c;
    }
    EXPECT_EQ(GetCharaData(0)->aForms[0].auAccessoryKey[0], 0u);
}

TEST_F(DemoTowerSlotTest, ItsFlagsHoldTheCharmTheStoryAndNoStampYet)
{
    BindSlotFlags();
    EXPECT_EQ(GetFlagValue("SET_ACCE009"), 0) << "worn by the first character's human form";
    EXPECT_TRUE(GetFlag("q1_01")) << "the story's last quest cleared";
    EXPECT_TRUE(GetFlag(DEMO_NEWS_SEEN_FLAG));
    EXPECT_TRUE(IsFlagDefined(DEMO_ENDING_LABEL));
    EXPECT_FALSE(GetFlag(DEMO_ENDING_LABEL)) << "the ending is still to come";
    EXPECT_FALSE(GetFlag("ACCE114")) << "the tower's crown is still to come";
    EXPECT_FALSE(CanTransform(8)) << "Tobias's transformation is still locked";
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        EXPECT_FALSE(IsTowerGoalStamped(c)) << "character " << c;
    }
}

TEST_F(DemoTowerSlotTest, AStampOfTheFloor50ReportIsKeptWithTheSlot)
{
    // The report gives a stamp once: the next visit must find it given.
    BindSlotFlags();
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        StampTowerGoal(c);
        EXPECT_TRUE(IsTowerGoalStamped(c)) << "character " << c;
        const FlagDef* pDef = FindFlagDef(("TowerGoal_0" + std::to_string(c)).c_str());
        ASSERT_NE(pDef, nullptr) << "character " << c;
        EXPECT_EQ(pDef->iScope, FLAG_SCOPE_GAME) << "saved with the slot";
    }
}

}  // namespace
