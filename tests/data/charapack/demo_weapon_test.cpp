// The demo data's weapons through the character resources: each of the ten
// characters, in the first weapon a new game gives it, gets a weapon pack
// whose every weapon-table entry has its model and texture. A weapon without
// one leaves its fighter empty-handed.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "charapack_fixture.h"
#include "base/byte_view.h"
#include "data/chara_status.h"
#include "data/fname_registry.h"
#include "tools/boot_data_writer.h"
#include "tools/chara_data_writer.h"
#include "tools/equip_param_writer.h"

using namespace charatest;

namespace {

// The weapon table as the pack stores it: a count word, twelve bytes, then
// the entries.
constexpr size_t kAttachHeadBytes = CHARA_ATTACH_HEAD_BYTES;
constexpr size_t kAttachEntryBytes = sizeof(CharaAttachEntry);

class DemoWeaponTest : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(WriteDemoCharaFiles(m_sRoot));
        const std::vector<u8> list = DemoBootFileList();
        ASSERT_GT(ParseFnameList(ByteView(list.data(), list.size()), nullptr), 0);
        const std::vector<u8> weapons = WriteWeaponTable(DemoEquipment().weapons);
        ASSERT_TRUE(LoadWeaponTable(weapons.data(), weapons.size()));
    }
};

// The model file bytes of the pack's model under uKey; empty when none.
std::vector<u8> ModelBytes(CatAssetInfo* pPack, u32 uKey)
{
    const s32 i = CatFindFileIndex(pPack, uKey, 0, CAT_SECTION_MODEL);
    s32 nSize = 0;
    const void* p = i >= 0 ? CatGetFile(pPack, i, CAT_SECTION_MODEL, &nSize, nullptr) : nullptr;
    return p != nullptr && nSize > 0 ? std::vector<u8>(static_cast<const u8*>(p), static_cast<const u8*>(p) + nSize)
                                     : std::vector<u8>{};
}

}  // namespace

// A demo costume lasts through the first blows a character takes: a foe's
// blow (power 50) takes up to 1.1 x (50 - defence) HP, the least defence of
// the demo characters is 12, and a blow wears half its HP off the meter:
// up to 20.9. The costume stays whole (above half its meter) after one such
// blow and is not broken (meter left) after two; six of the wearer's own
// heavy blows (10 each) still break it.
TEST(DemoCostumes, OutlastTheFirstBlowsAndStillBreakUnderSixHeavyBlows)
{
    constexpr f32 kHardestWear = 0.5f * 1.1f * (50.0f - 12.0f);
    const DemoEquipTables t = DemoEquipment();
    ASSERT_FALSE(t.costumes.empty());
    for (const CostumeParam& c : t.costumes) {
        const f32 fMeter = static_cast<f32>(c.iValue);
        EXPECT_GT(fMeter - kHardestWear, 0.5f * fMeter) << "costume " << c.uCostumeKey << ": torn by one blow";
        EXPECT_GT(fMeter - 2.0f * kHardestWear, 0.0f) << "costume " << c.uCostumeKey << ": broken by two blows";
        EXPECT_LE(fMeter, 6.0f * 10.0f) << "costume " << c.uCostumeKey << ": six heavy blows leave it whole";
    }
}

TEST_F(DemoWeaponTest, EveryCharactersFirstWeaponLoadsWithAModelOfItsOwn)
{
    // The party's two hold swords; the other eight their own weapons, the
    // twin daggers one in each hand.
    struct Case {
        s32 iChara;
        const char* pszWeapon;
        s32 nHeld;
    };
    const Case kCases[] = {{0, "wep_n00", 1}, {1, "wep_n01", 1}, {2, "wep_n02", 1}, {3, "wep_n03", 1},
                           {4, "wep_n04", 1}, {5, "wep_n05", 2}, {6, "wep_n06", 1}, {7, "wep_n07", 1},
                           {8, "wep_n08", 1}, {9, "wep_n09", 1}};
    std::vector<std::vector<u8>> shapes;  // the right hand's model, by character
    for (const Case& c : kCases) {
        SCOPED_TRACE("character " + std::to_string(c.iChara));
        const u32 uChara = GetCharaKey(c.iChara);
        FormRecord form{};
        SetDefaultEquipment(uChara, &form);
        ASSERT_EQ(form.uWeaponKey, K(c.pszWeapon)) << "a new game's first weapon";
        CharaRequest r{uChara, 0, 0, 0, 0};
        FillCharaRequest(&form, &r);
        ASSERT_NE(r.uWeaponKey, 0u) << "the weapon names no model";
        ASSERT_GE(RequestCharaResource(&r), 0);
        LoadAll();
        CharaResource* pSlot = FindCharaSlot(&r);
        ASSERT_NE(pSlot, nullptr);
        CatAssetInfo* pPack = Pack(pSlot, CHARA_PACK_WEAPON);
        ASSERT_NE(pPack, nullptr);
        ASSERT_TRUE(CatIsLoaded(pPack)) << "no weapon pack loaded";
        s32 nSize = 0;
        const u8* pTable = static_cast<const u8*>(CatFindData(pPack, "WEAPON_PARAM", 0, &nSize));
        ASSERT_NE(pTable, nullptr);
        ASSERT_GE(nSize, 4);
        s32 nEntries = 0;
        std::memcpy(&nEntries, pTable, sizeof(nEntries));
        ASSERT_EQ(nEntries, c.nHeld);
        ASSERT_GE(size_t(nSize), kAttachHeadBytes + size_t(nEntries) * kAttachEntryBytes);
        for (s32 i = 0; i < nEntries; ++i) {
            CharaAttachEntry e{};
            std::memcpy(&e, pTable + kAttachHeadBytes + size_t(i) * kAttachEntryBytes, sizeof(e));
            const std::vector<u8> model = ModelBytes(pPack, e.uKey);
            EXPECT_FALSE(model.empty()) << "entry " << i << " has no model under its key";
            EXPECT_GE(CatFindFileIndex(pPack, e.uKey, 0, CAT_SECTION_TEXTURE), 0) << "entry " << i;
            if (i == 0) {
                EXPECT_EQ(e.uKey, K(c.pszWeapon)) << "the right hand's weapon";
                shapes.push_back(model);
            }
        }
        UnloadCharaResource(uChara);
    }
    // The two swords are one shape; each of the other eight is a shape of
    // its own, none a sword.
    ASSERT_EQ(shapes.size(), std::size(kCases));
    EXPECT_TRUE(shapes[0] == shapes[1]) << "the party's two swords";
    for (size_t a = 1; a < shapes.size(); ++a) {
        for (size_t b = std::max<size_t>(a + 1, 2); b < shapes.size(); ++b) {
            EXPECT_TRUE(shapes[a] != shapes[b]) << "characters " << a << " and " << b << " hold one shape";
        }
    }
}

TEST_F(DemoWeaponTest, AVsOpponentHoldsItsWeaponAtEveryDifficulty)
{
    // An opponent asks for its weapon by the difficulty's key, "w0" to "w2"
    // (the enemy's request), and gets the character's own weapon pack.
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        const u32 uChara = GetCharaKey(c);
        const std::string sPack = "weapon/wep_n0" + std::to_string(c) + ".cat";
        for (const char* pszKey : {"w0", "w1", "w2"}) {
            SCOPED_TRACE("character " + std::to_string(c) + " " + pszKey);
            CharaRequest r{uChara, K("c0"), K(pszKey), 0, 0};
            ASSERT_GE(RequestCharaResource(&r), 0);
            LoadAll();
            CharaResource* pSlot = FindCharaSlot(&r);
            ASSERT_NE(pSlot, nullptr);
            CatAssetInfo* pPack = Pack(pSlot, CHARA_PACK_WEAPON);
            ASSERT_NE(pPack, nullptr) << "no weapon pack for " << sPack;
            EXPECT_TRUE(CatIsLoaded(pPack));
            s32 nSize = 0;
            EXPECT_NE(CatFindData(pPack, "WEAPON_PARAM", 0, &nSize), nullptr);
            const std::string sWeapon = "wep_n0" + std::to_string(c);
            EXPECT_FALSE(ModelBytes(pPack, K(sWeapon.c_str())).empty()) << sPack;
            UnloadCharaResource(uChara);
        }
    }
}
