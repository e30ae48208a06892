// Requests: which archives a request loads into which pack, how slots are
// found and claimed, and the request filled from a form's equipment.
#include "charapack_fixture.h"
#include "data/chara_status.h"
#include "data/data_links.h"
#include "tools/equip_param_writer.h"

using namespace charatest;

namespace {

// Each row gives a category, the names looked up under it and the archive file. The gaps matter:
// n01 has no cmn motion and n03 has no model. So does the order: n04 lists h2 before h0, and a
// request with body key 0 takes the first.
const std::vector<ListedArchive> kRegistry = {
    {"CHARA", {"n00", "h0"}, "chara/n00_h0.cat"},
    {"CHARA", {"n00", "h1"}, "chara/n00_h1.cat"},
    {"CHARA", {"n00", "MOTION", "cmn"}, "chara/n00_cmn.cat"},
    {"CHARA", {"n00", "MOTION", "act"}, "chara/n00_act.cat"},
    {"CHARA", {"n01", "h0"}, "chara/n01_h0.cat"},
    {"CHARA", {"n01", "MOTION", "act"}, "chara/n01_act.cat"},
    {"CHARA", {"n02", "MODEL"}, "chara/n02_model.cat"},
    {"CHARA", {"n02", "MOTION", "cmn"}, "chara/n02_cmn.cat"},
    {"CHARA", {"n03", "MOTION", "cmn"}, "chara/n03_cmn.cat"},
    {"CHARA", {"n04", "h2"}, "chara/n04_h2.cat"},
    {"CHARA", {"n04", "h0"}, "chara/n04_h0.cat"},
    {"CHARA", {"en05", "h0"}, "chara/en05_h0.cat"},
    {"CHARA", {"en05", "MODEL"}, "chara/en05_model.cat"},
    {"CHARACOS", {"n00", "c0"}, "cos/n00_c0.cat"},
    {"CHARACOS", {"n00", "c1"}, "cos/n00_c1.cat"},
    {"CHARACOS", {"n01", "c0"}, "cos/n01_c0.cat"},
    {"CHARACOS", {"n02", "c0"}, "cos/n02_c0.cat"},
    {"CHARACOS", {"n04", "c0"}, "cos/n04_c0.cat"},
    {"CHARACOS", {"en05", "c0"}, "cos/en05_c0.cat"},
    {"WEAPON", {"n00", "w1"}, "weapon/n00_w1.cat"},
    {"WEAPON", {"n01", "w1"}, "weapon/n01_w1.cat"},
};

u32 Key(const char* pszName)
{
    // A null name in a case becomes key 0, the value for a key that the request leaves open.
    return pszName ? K(pszName) : 0;
}

}  // namespace

// All six requests are queued before anything loads, then one LoadAll serves them together. Each
// case names a different character, so each claims a fresh slot and the slot number equals the
// case's index.
TEST_F(CharaTest, EachRequestLoadsItsModelMotionCostumeAndWeapon)
{
    List(kRegistry);
    struct Case {
        const char* pszWhat;
        const char* pszChara;
        const char* pszCostume;
        const char* pszWeapon;
        const char* pszBody;
        const char* apszHeld[4];  // MODEL, MOTION_0, COS, WEAPON_0
    };
    const Case aCases[] = {
        {"everything named", "n00", "c1", "w1", "h1",
         {"chara/n00_h1.cat", "chara/n00_cmn.cat", "cos/n00_c1.cat", "weapon/n00_w1.cat"}},
        {"absent body, costume and weapon: h0, c0, no weapon; motion act", "n01", "c9", "w9", "h9",
         {"chara/n01_h0.cat", "chara/n01_act.cat", "cos/n01_c0.cat", ""}},
        {"no body model: the plain model and no costume", "n02", "c0", nullptr, "h0",
         {"chara/n02_model.cat", "chara/n02_cmn.cat", "", ""}},
        {"body key 0: the first entry listed for the character", "n04", nullptr, nullptr, nullptr,
         {"chara/n04_h2.cat", "", "cos/n04_c0.cat", ""}},
        {"not a character key: MODEL, never a body or costume", "en05", "c0", nullptr, "h0",
         {"chara/en05_model.cat", "", "", ""}},
        {"no model at all: claimed, nothing loaded", "n03", nullptr, nullptr, "h0", {"", "", "", ""}},
    };
    std::vector<CharaRequest> requests;
    for (const Case& c : aCases) {
        requests.push_back({Key(c.pszChara), Key(c.pszCostume), Key(c.pszWeapon), Key(c.pszBody), 0});
        EXPECT_EQ(RequestCharaResource(&requests.back()), s32(requests.size()) - 1) << c.pszWhat;
        EXPECT_FALSE(IsCharaResourceReady(&requests.back())) << c.pszWhat;
    }
    LoadAll();
    const char* apszPacks[4] = {CHARA_PACK_MODEL, CHARA_PACK_MOTION, CHARA_PACK_COSTUME, CHARA_PACK_WEAPON};
    for (size_t i = 0; i < requests.size(); ++i) {
        const Case& c = aCases[i];
        CharaResource* pSlot = FindCharaSlot(&requests[i]);
        ASSERT_EQ(pSlot, GetCharaResource(s32(i))) << c.pszWhat;
        for (s32 p = 0; p < 4; ++p) {
            const std::string sWant = c.apszHeld[p];
            EXPECT_EQ(Holds(pSlot, apszPacks[p]), sWant) << c.pszWhat << ", pack " << apszPacks[p];
        }
        // Readiness is expected to follow the model alone. The en05 request holds nothing except
        // its model and is ready, while n03 has a claimed slot without a model and is not.
        EXPECT_EQ(IsCharaResourceReady(&requests[i]), c.apszHeld[0][0] != 0) << c.pszWhat;
    }
    // The slot keeps the request's keys (the costume as asked, not as found).
    EXPECT_EQ(GetCharaResource(1)->uCostumeKey, K("c9"));
    // The request named w9, which is not listed, so the slot has no weapon loaded but still keeps
    // the key. Later requests are matched against these kept keys.
    EXPECT_EQ(GetCharaResource(1)->uWeaponKey, K("w9"));

    CreateCharaResourceObjects();
    // Counted over the cases: four archives for n00, three for n01, two for n02, two for n04 and
    // one for en05.
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iMade, 12) << "one model in each of the 12 loaded archives";
}

TEST_F(CharaTest, RequestingWhatASlotHoldsLoadsOnlyWhatChanged)
{
    List(kRegistry);
    CharaRequest r{GetCharaKey(0), K("c1"), K("w1"), K("h1"), 0};
    ASSERT_EQ(RequestCharaResource(&r), 0);
    LoadAll();
    CreateCharaResourceObjects();
    // Kept to check below that the reload goes into this same pack of the slot and not into
    // another.
    CatAssetInfo* pModel = Pack(GetCharaResource(0), CHARA_PACK_MODEL);

    EXPECT_EQ(RequestCharaResource(&r), 0);
    EXPECT_EQ(Queued(), 0) << "everything is held already";
    EXPECT_TRUE(IsLoadFinished());

    // Another body of the same character, costume and weapon: the same slot,
    // only the model is released and loaded again.
    r.uBodyKey = K("h0");
    // The body key takes no part in finding the slot, so the changed request lands on slot 0
    // again. Only then is the body seen to differ, and the motion, costume and weapon packs stay
    // loaded.
    EXPECT_EQ(RequestCharaResource(&r), 0);
    EXPECT_EQ(Queued(), 1);
    // The second argument of the queued load is the pack it will fill.
    EXPECT_EQ(reinterpret_cast<CatAssetInfo*>(GetLoadRequest(0)->aArg[1]), pModel);
    EXPECT_EQ(Holds(GetCharaResource(0), CHARA_PACK_MODEL), "") << "the old model went at once";
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iDestroyed, 1);
    LoadAll();
    EXPECT_EQ(Holds(GetCharaResource(0), CHARA_PACK_MODEL), "chara/n00_h0.cat");
    EXPECT_EQ(Holds(GetCharaResource(0), CHARA_PACK_COSTUME), "cos/n00_c1.cat");

    // Unloading by character key must empty the slot, give back its memory and destroy each model
    // object that was constructed, including the one made before the body changed.
    UnloadCharaResource(GetCharaKey(0));
    EXPECT_EQ(GetCharaResource(0)->uCharaKey, 0u);
    EXPECT_FALSE(GetCharaResource(0)->Asset.AnyLoaded());
    EXPECT_TRUE(PoolIsFree());
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iDestroyed, m_aBuilder[CAT_OBJECT_MODEL].iConstructed);
}

TEST_F(CharaTest, SlotsMatchOnCharacterKindAndTheKeysTheRequestNames)
{
    // Nothing listed: requests claim slots and load nothing.
    const u32 n0 = GetCharaKey(0);
    const CharaRequest plain{n0, K("c1"), K("w1"), 0, 0};
    const CharaRequest other = {n0, K("c1"), K("w1"), 0, 1};
    EXPECT_EQ(RequestCharaResource(&plain), 0);
    EXPECT_EQ(RequestCharaResource(&other), 1) << "another kind takes another slot";
    // The same request again finds slot 0; it must not claim a third slot.
    EXPECT_EQ(RequestCharaResource(&plain), 0);

    struct Find {
        const char* pszWhat;
        CharaRequest r;
        s32 iSlot;
    };
    const Find aFinds[] = {
        {"costume and weapon 0 match any", {n0, 0, 0, 0, 0}, 0},
        {"body is not compared", {n0, K("c1"), K("w1"), K("h5"), 1}, 1},
        {"another costume", {n0, K("c2"), K("w1"), 0, 0}, -1},
        {"another weapon", {n0, K("c1"), K("w2"), 0, 0}, -1},
        {"another kind", {n0, 0, 0, 0, 2}, -1},
        {"another character", {GetCharaKey(1), 0, 0, 0, 0}, -1},
        {"character key 0", {0, 0, 0, 0, 0}, -1},
    };
    for (const Find& f : aFinds) {
        // Passing false only searches. No lookup in this table may claim a slot, or the check that
        // slot 2 is still free would fail.
        EXPECT_EQ(FindOrClaimCharaSlot(&f.r, false), f.iSlot) << f.pszWhat;
        // FindCharaSlot has to agree with the search above for the same request, with null in
        // place of -1.
        EXPECT_EQ(FindCharaSlot(&f.r), f.iSlot < 0 ? nullptr : GetCharaResource(f.iSlot)) << f.pszWhat;
    }
    EXPECT_EQ(FindOrClaimCharaSlot(nullptr, true), -1);
    EXPECT_EQ(RequestCharaResource(nullptr), -1);
    const CharaRequest none{0, 0, 0, 0, 0};
    EXPECT_EQ(RequestCharaResource(&none), -1) << "key 0 claims nothing";
    EXPECT_EQ(GetCharaResource(2)->uCharaKey, 0u);

    // FindCharaResource only sees kind 0.
    EXPECT_EQ(FindCharaResource(n0), GetCharaResource(0));
    const CharaRequest onlyKind1{GetCharaKey(3), 0, 0, 0, 1};
    // This takes slot 2, the first one free. Its kind is 1, so FindCharaResource must not return
    // it although the character key matches.
    ASSERT_EQ(RequestCharaResource(&onlyKind1), 2);
    EXPECT_EQ(FindCharaResource(GetCharaKey(3)), nullptr);
    EXPECT_EQ(FindCharaResource(0), nullptr);

    // Fill the rest; the thirteenth request is dropped.
    for (s32 i = 3; i < CHARA_RESOURCE_SLOTS; ++i) {
        // The kind changes with each pass because character, costume and weapon are the same. With
        // an equal kind, the second request would match the slot just claimed and the table would
        // never fill up.
        const CharaRequest r{GetCharaKey(10), 0, 0, 0, i};
        EXPECT_EQ(RequestCharaResource(&r), i);
    }
    const CharaRequest late{GetCharaKey(11), 0, 0, 0, 0};
    EXPECT_EQ(RequestCharaResource(&late), -1);
    EXPECT_EQ(FindCharaSlot(&late), nullptr);

    // Unloading a key frees every slot of it; the next claim takes the first.
    UnloadCharaResource(n0);
    // The key was held in slots 0 and 1 under kinds 0 and 1. Both are freed by the one call, and
    // the request dropped before now gets slot 0.
    EXPECT_EQ(GetCharaResource(0)->uCharaKey, 0u);
    EXPECT_EQ(GetCharaResource(1)->uCharaKey, 0u);
    EXPECT_EQ(RequestCharaResource(&late), 0);
    ClearCharaResources();
    for (s32 i = 0; i < CHARA_RESOURCE_SLOTS; ++i) {
        EXPECT_EQ(GetCharaResource(i)->uCharaKey, 0u) << i;
    }
    // Valid indexes end at CHARA_RESOURCE_SLOTS - 1; the count itself gives null.
    EXPECT_EQ(GetCharaResource(CHARA_RESOURCE_SLOTS), nullptr);
}

TEST_F(CharaTest, ADamagedArchiveLeavesItsPackEmptyAndTheOthersLoad)
{
    List(kRegistry);
    // The model archive's data section gives its file a size past the
    // section's end (found after the model section has arrived); the motion
    // archive's head claims more entries than the file holds.
    CatLayout layout;
    // The archive is built whole and then damaged in one field, so nothing else in it can be the
    // cause of the rejection. The offset skips the section's head and the first four bytes after
    // it to reach the size.
    std::vector<u8> model = ArchiveImage("chara/n00_h1.cat", &layout);
    CatPutU32(model, layout.SectionOffset(CAT_SECTION_DATA) + sizeof(CatSectionHead) + 4, 0xFFFFFF00u);
    WriteFile("chara/n00_h1.cat", model);
    std::vector<u8> motion = ArchiveImage("chara/n00_cmn.cat");
    CatPutU32(motion, offsetof(CatHeadFixed, uCount), 0x10000);
    WriteFile("chara/n00_cmn.cat", motion);

    // The weapon key is 0, so this asks for model, motion and costume only: two damaged archives
    // and one good one.
    const CharaRequest r{GetCharaKey(0), K("c1"), 0, K("h1"), 0};
    ASSERT_EQ(RequestCharaResource(&r), 0);
    LoadAll();
    CharaResource* pSlot = GetCharaResource(0);
    EXPECT_FALSE(CatIsLoaded(Pack(pSlot, CHARA_PACK_MODEL)));
    EXPECT_FALSE(CatIsLoaded(Pack(pSlot, CHARA_PACK_MOTION)));
    EXPECT_EQ(Holds(pSlot, CHARA_PACK_COSTUME), "cos/n00_c1.cat");
    // The request counts as ready although its model pack is empty. A true result here therefore
    // does not mean that a model is loaded, and the object creation that follows has to cope with
    // empty packs.
    EXPECT_TRUE(IsCharaResourceReady(&r));
    CreateCharaResourceObjects();

    // Nothing is shared from the failed packs: another slot loads its own.
    const CharaRequest again{GetCharaKey(0), K("c1"), 0, K("h1"), 1};
    ASSERT_EQ(RequestCharaResource(&again), 1);
    EXPECT_EQ(Queued(), 2) << "model and motion queued, the costume shared";
    // The costume is there before any loading is done, because slot 0 already holds it.
    EXPECT_TRUE(IsResident(Pack(GetCharaResource(1), CHARA_PACK_COSTUME)));
    LoadAll();
    ClearCharaResources();
    // Two slots used the one costume, so clearing both must still leave the pool completely free.
    EXPECT_TRUE(PoolIsFree());
}

TEST_F(CharaTest, TheRequestIsFilledFromTheFormsEquipmentAndTheGameLinksUseIt)
{
    const u32 n0 = GetCharaKey(0);
    // Each table row links a record key to a character and an archive key. The form stores record
    // keys such as n00_suit, and the request must come out with archive keys such as c1.
    const std::vector<u8> costumes = WriteCostumeTable({{K("n00_suit"), n0, K("c1"), 120}});
    const std::vector<u8> weapons = WriteWeaponTable({{K("n00w1"), n0, K("w1"), {}}});
    const std::vector<u8> bodies = WriteBodyTable({{K("n00_tall"), n0, K("h1")}});
    ASSERT_TRUE(LoadCostumeTable(costumes.data(), costumes.size()));
    ASSERT_TRUE(LoadWeaponTable(weapons.data(), weapons.size()));
    ASSERT_TRUE(LoadBodyTable(bodies.data(), bodies.size()));

    FormRecord form{};
    form.uCostumeKey = K("n00_suit");
    form.uWeaponKey = K("n00w1");
    form.uBodyKey = K("n00_tall");
    // The sevens stand for old contents that filling must overwrite. The character key and kind 3
    // are the caller's and must come through unchanged.
    CharaRequest r{n0, 7, 7, 7, 3};
    FillCharaRequest(&form, &r);
    EXPECT_EQ(r.uCharaKey, n0);
    EXPECT_EQ(r.uCostumeKey, K("c1"));
    EXPECT_EQ(r.uWeaponKey, K("w1"));
    EXPECT_EQ(r.uBodyKey, K("h1"));
    EXPECT_EQ(r.iKind, 3);

    FormRecord unknown{};
    unknown.uCostumeKey = K("nothing");
    // The request still holds the keys from the first fill, so the zeros below show that a failed
    // lookup clears a key and does not leave the old one.
    FillCharaRequest(&unknown, &r);
    EXPECT_EQ(r.uCostumeKey, 0u) << "records not found give keys 0";
    EXPECT_EQ(r.uWeaponKey, 0u);
    EXPECT_EQ(r.uBodyKey, 0u);
    // A null form or a null request must simply be accepted; there is no result to check.
    FillCharaRequest(nullptr, &r);
    FillCharaRequest(&form, nullptr);

    List(kRegistry);
    // This does the filling and the request in one call, with kind 1. The request built by hand
    // below has the keys that should result, and it finds the slot only if costume, weapon and
    // kind agree.
    RequestCharaPack(n0, form, 1);
    const CharaRequest filled{n0, K("c1"), K("w1"), K("h1"), 1};
    CharaResource* pSlot = FindCharaSlot(&filled);
    ASSERT_NE(pSlot, nullptr);
    EXPECT_EQ(pSlot, GetCharaResource(0));
    LoadAll();
    // The slot search does not compare bodies, so the loaded h1 archive is what proves that the
    // form's body key was used.
    EXPECT_EQ(Holds(pSlot, CHARA_PACK_MODEL), "chara/n00_h1.cat");
    EXPECT_EQ(Holds(pSlot, CHARA_PACK_WEAPON), "weapon/n00_w1.cat");
}
