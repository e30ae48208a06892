// Shared set-up of the placed-object and item tests: the model tests' device
// and arenas, the pool list, the pack builders, the collision registry, the
// field controller with a common pack written by the test, cast list 0, and
// stand-ins for the stage's neighbours (clause tests, leader, display).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actor/catkobj.h"
#include "actor/ccastctrl.h"
#include "system/cat/cat_fixture.h"
#include "chara/ccharacter.h"
#include "graphics/cat_texture_builder.h"
#include "graphics/kmd/matanim_cat_builder.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"
#include "stage/cfieldctrl.h"
#include "stage/ctouchpolymgr.h"
#include "stage/fieldobj_links.h"
#include "system/cat_resident.h"
#include "system/cgamemem.h"
#include "tools/ccatwriter.h"
#include "tools/field_archive_writer.h"
#include "tools/image_writer.h"
#include "tools/matanim_writer.h"
#include "tools/texture_bundle_writer.h"

// The stage's neighbours as the tests set them.
class FakeObjectLinks : public CStageObjectLinks {
public:
    // Every call is counted, including those for EVENT_AREA_ALWAYS, which is answered 1 before the
    // map is consulted. A kind the test has not set answers 0, so a clause stays unmet until the
    // test enters it in areaResults.
    s32 TestCondition(CEventCtrl*, const EventAreaClause& clause, const Vector4&) override
    {
        ++nConditionTests;
        if (clause.nKind == EVENT_AREA_ALWAYS) {
            return 1;
        }
        const auto it = areaResults.find(clause.nKind);
        return it != areaResults.end() ? it->second : 0;
    }
    // Unlike TestCondition, this neither counts calls nor has a kind that always passes: only
    // timerResults decides, and a missing kind answers 0.
    s32 TestTimerCondition(CEventCtrl*, EventTimerClause& clause, const Vector4&) override
    {
        const auto it = timerResults.find(clause.nKind);
        return it != timerResults.end() ? it->second : 0;
    }
    void CountItemPick(CEventCtrl* pEvents, s32 iIndex) override
    {
        picks.push_back(iIndex);
        pLastEvents = pEvents;
    }
    CCharacter* GetLeaderCharacter() override { return pLeader; }
    void AddMapPoint(const Vector4&, s32 iType) override { mapPoints.push_back(iType); }
    void ShowItemMessage(s32 i) override { itemMessages.push_back(i); }
    void ShowBarrierMessage(s32 i) override { barrierMessages.push_back(i); }
    void PlayPickupSe(s32 iKind) override { pickupSe.push_back(iKind); }

    std::map<s32, s32> areaResults;   // kind -> answer
    std::map<s32, s32> timerResults;  // kind -> answer
    s32 nConditionTests = 0;
    // One entry per call, in call order. Nothing here empties them, so a test that checks a later
    // stage clears the list first.
    std::vector<s32> picks, mapPoints, itemMessages, barrierMessages, pickupSe;
    CEventCtrl* pLastEvents = nullptr;
    // Not owned. It stays null, meaning no leader, until a test points it at a character, which
    // must then outlive its use through the links.
    CCharacter* pLeader = nullptr;
};

// A party character standing where a test puts it.
class LeaderChara : public CCharacter {
public:
    // Hit points are written after InitStats so that the 100 of 100 stands. The height of 100
    // matters to distance tests: the key item test counts on the leader's raised point being 50
    // up.
    LeaderChara()
    {
        Reset();
        SetKind(CAST_KIND_PARTY);
        InitStats();
        m_stats.fMaxHp = 100.0f;
        m_stats.fHp = 100.0f;
        SetHeight(100.0f);
    }
    ~LeaderChara() override { Release(); }
    void Place(f32 x, f32 y, f32 z) { SetPosition(Vector4(x, y, z, 0.0f)); }
    // Writes the value directly, with no damage or recovery handling; 0 is enough to make IsDead
    // true.
    void SetHpValue(f32 f) { m_stats.fHp = f; }
    // Records the request instead of playing it, and returns true as if the voice had been
    // accepted.
    bool PlayActionVoice(s32 iRow, s32 iPriority) override
    {
        voices.push_back({iRow, iPriority});
        return true;
    }
    std::vector<std::pair<s32, s32>> voices;  // (row, priority) asked
};

// A texture set of one small image.
inline std::vector<u8> ObjectTexture() { return WriteTextureBundle({WritePng(2, 2, 4, std::vector<u8>(16, 0x80))}); }

class ObjectTest : public ModelInstTest {
protected:
    // Game memory is initialised before anything is loaded into it, and the section builders are
    // registered before LoadFieldArchive, whose CatCreateObjects call needs them to turn sections
    // into objects.
    void SetUp() override
    {
        ModelInstTest::SetUp();
        GetGameMem()->Init();
        ClearResidentRegistry();
        RegisterModelCatBuilder();
        RegisterMotionCatBuilders();
        RegisterMatAnimCatBuilder();
        InstallCatTextureBuilder();
        ASSERT_TRUE(GetTouchPolyMgr()->Init(CTouchPolyMgr::STAGE_SLOTS));
        GetCastCtrl(0)->InitWithAttackList(64, 16);
        m_field.Init();
        // The links are a member of this fixture, so TearDown has to unhook them before the
        // fixture is destroyed.
        SetStageObjectLinks(&m_links);
    }
    // Unhooks the links first, then releases the field and cast list while the game memory under
    // them still exists.
    void TearDown() override
    {
        SetStageObjectLinks(nullptr);
        m_field.Release();
        GetCastCtrl(0)->Release();
        GetTouchPolyMgr()->Term();
        // Builders are registered outside the fixture, so each kind is set back to null and later
        // tests do not inherit them.
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
        GetGameMem()->Release();
        ModelInstTest::TearDown();
    }

    // Loads an archive into the field's common pack (or its field pack).
    void LoadFieldArchive(const std::vector<u8>& image, bool bCommon = true)
    {
        CatAssetInfo* pPack = bCommon ? m_field.GetCommonPack() : m_field.GetFieldPack();
        // A failed ASSERT returns only from this helper, so a caller that depends on the field
        // should check it afterwards, as the item tests do with GetPartCount.
        ASSERT_NE(pPack, nullptr);
        // The two packs use separate pools, so a test can have a common archive and a field
        // archive loaded together. The areas must be allocated before LoadImage receives the pool.
        const char* pszPool = bCommon ? "FIELD_COM_MEM" : "FIELD_MEM";
        GetGameMem()->AllocDataArea(pszPool, 1 << 21, 16);
        GetGameMem()->AllocModelArea(pszPool, 1 << 21, 16);
        GetGameMem()->AllocTextureArea(pszPool, 1 << 20, 16);  // room for a textured field
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(pszPool), image, bCommon ? "data/field/common.cat"
                                                                               : "data/field/f01.cat"),
                  0);
        // Runs only after the image has loaded, as the objects are made from the sections it
        // placed in the pack.
        ASSERT_TRUE(CatCreateObjects(pPack));
    }

    static std::vector<u8> Clip(f32 fFrames, bool bLoop)
    {
        MatAnimDesc d;
        d.fFrameCount = fFrames;
        d.bLoop = bLoop;
        // There are two frames whatever fFrames says. They differ in one value, 0 against 0.5, so
        // playback has a change to show.
        d.frames = {{{0, 0.0f, 0.0f, 1.0f}}, {{0, 0.5f, 0.0f, 1.0f}}};
        return WriteMatAnimRecord(d);
    }

    FakeObjectLinks m_links;
    CFieldCtrl m_field;
};

// An object archive described by file names: models, textures, clips and
// raw files (meshes, grids).
struct ObjectArchive {
    // Models and textures need only names, since Build gives each the same small content. Clips
    // and raw files bring their own bytes.
    std::vector<std::string> models;
    std::vector<std::string> textures;
    std::vector<std::pair<std::string, std::vector<u8>>> clips;
    std::vector<std::pair<std::string, std::vector<u8>>> files;

    std::vector<u8> Build() const
    {
        CCatWriter w;
        for (const std::string& m : models) {
            w.File(CAT_SECTION_MODEL, m, WriteFieldQuadModel(20.0f));
        }
        for (const std::string& t : textures) {
            w.File(CAT_SECTION_TEXTURE, t, ObjectTexture());
        }
        for (const auto& [name, bytes] : clips) {
            w.File(CAT_SECTION_MATANIM, name, bytes);
        }
        for (const auto& [name, bytes] : files) {
            w.File(CAT_SECTION_DATA, name, bytes);
        }
        // Comes after the last file, when all the names it has to list are known.
        w.NameTable();
        return w.Build();
    }
};

// An attack of the given damage from an owner cast.
struct TestAttack {
    // Setup takes the damage and the life; owner, id and the alive mark are set afterwards on the
    // prepared object, so the attack goes live only once complete. The owner is not owned here.
    TestAttack(CCast* pOwner, s32 nId, f32 fDamage)
    {
        atk.Reset();
        CAtkSpawn spawn;
        spawn.fPower = fDamage;
        spawn.fLife = 10.0f;
        atk.Setup(spawn);
        atk.SetOwner(pOwner);
        atk.SetAttackId(nId);
        atk.SetAlive(1);
    }
    ~TestAttack() { atk.Release(); }
    CAtkObj atk;
};
