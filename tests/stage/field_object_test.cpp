// The placed objects and their controller: loading by name conventions,
// shared meshes and camera flags, hits and breaks, appear and end clauses,
// restore, drawing passes and culling, and the field's object probes.
#include <cmath>
#include <string>

#include "object_fixture.h"
#include "data/boot_groups.h"
#include "stage/actui_ctrl.h"
#include "stage/ccameramgr.h"
#include "stage/cheightgrid.h"
#include "stage/cobjectbase.h"
#include "stage/fieldobjctrl.h"
#include "tools/height_grid_writer.h"
#include "tools/placement_writer.h"
#include "tools/touch_mesh_writer.h"

namespace {

// A ground square at local height fY over [-30, 30] in x and z.
std::vector<u8> GroundMesh(f32 fY)
{
    // The 4 by 4 cells of 25 units span -50 to 50 and so contain the whole square.
    CTouchMeshWriter w(-50.0f, -50.0f, 4, 4, 25.0f);
    // The corner order makes the cross product of the first two edges point along +y, so the
    // square faces up. Reversing the order would turn it to face down.
    w.AddQuad({-30.0f, fY, -30.0f}, {-30.0f, fY, 30.0f}, {30.0f, fY, 30.0f}, {30.0f, fY, -30.0f}, TOUCH_GROUND);
    return w.Build();
}

std::vector<u8> Grid(u16 uHeight)
{
    // Stored heights are scaled by 0.5: Grid(90) stands for a local height of 45 and Grid(10) for
    // 5. The 6 by 6 cells of 10 units cover -30 to 30, the same area as GroundMesh, and carry
    // attribute 4.
    CHeightGridWriter g(TitGridHeader{0.5f, -30.0f, 0.0f, -30.0f, 10.0f, 1000.0f, 10.0f, 0});
    g.Fill(g.AddLayer(-30.0f, -30.0f, 6, 6), uHeight, 4);
    return g.Build();
}

// Loads placement blocks into a controller of its own and releases it before the base fixture is
// torn down, because its objects use models, meshes and links set up there.
class FieldObjectTest : public ObjectTest {
protected:
    void TearDown() override
    {
        m_ctrl.Release();
        ObjectTest::TearDown();
    }
    void Load(const CPlacementWriter& w, CCameraMgr* pCamera = nullptr)
    {
        // Kept in a member because the links carry a ByteView, which does not own its bytes; a
        // local vector would be gone when Load returns.
        m_block = w.Build();
        FieldObjectLinks links;
        links.placement = ByteView(m_block.data(), m_block.size());
        links.pField = &m_field;
        links.pCameraMgr = pCamera;
        m_ctrl.Load(links);
    }
    CObjectBase* Obj(s32 i) { return m_ctrl.GetObject(i); }
    // Stands for one event update: an object whose appear clauses hold comes out, and one without
    // any clause comes out at the first call.
    void AppearAll() { m_ctrl.CheckAppear(Vector4(), nullptr); }

    CFieldObjectCtrl m_ctrl;
    std::vector<u8> m_block;
};

TEST_F(FieldObjectTest, LoadSkipsModellessRecordsAndSharesMeshesByFirstRecord)
{
    ObjectArchive a;
    // The record name "glass" has no model of exactly that name; it is found as "glass_a", and
    // that ending is what makes the object translucent.
    a.models = {"crate", "door", "glass_a"};
    // The letter after the underscore gives the kind: g for ground, w for wall, i for the grid. A
    // further c lets cameras use the file too, so "crate_gc" counts for both and "crate_w" for
    // characters alone.
    a.files = {{"crate_gc", GroundMesh(40)}, {"crate_w", GroundMesh(0)}, {"door_gc", GroundMesh(40)},
               {"glass_g", GroundMesh(10)}, {"crate_ic", Grid(10)}};
    LoadFieldArchive(a.Build());
    CPlacementWriter w;
    w.Object("ghost", {0, 0, 0});                       // no model anywhere: skipped
    w.Object("crate", {100, 0, 0});                     // first of its name, no CameraOut
    w.Object("crate", {200, 0, 0}).CameraOut();         // shares the first one's flags
    w.Object("door", {300, 0, 0}).CameraOut();          // first of its name with CameraOut
    w.Object("door", {400, 0, 0});
    w.Object("glass", {500, 0, 0});
    Load(w);

    // Six records give five objects. The skipped record takes no index, so object 0 is the crate
    // at x = 100.
    ASSERT_EQ(m_ctrl.GetObjectCount(), 5);
    EXPECT_FLOAT_EQ(Obj(0)->GetPosition()->x, 100.0f) << "the skipped record's position is reused";
    EXPECT_EQ(m_ctrl.GetNameCount(), 3);
    // The four are the crate's ground and wall, the door's ground and the glass's ground. The
    // second crate and the second door reuse the ids of the first, and the grid is not a
    // registered mesh.
    EXPECT_EQ(GetTouchPolyMgr()->GetCount(), 4) << "one registration per distinct name and kind";
    // The second crate has a CameraOut, yet its flags are those of the first: they are settled
    // once per name, when the name is first met.
    for (s32 i : {0, 1}) {
        EXPECT_EQ(Obj(i)->GetGridIndex(), 0);
        EXPECT_EQ(Obj(i)->GetMeshCameraFlag(FIELD_MESH_GROUND), 1) << i;
        EXPECT_EQ(Obj(i)->GetMeshCameraFlag(FIELD_MESH_WALL), 0) << "plain file: characters only";
        EXPECT_EQ(Obj(i)->GetGridCameraFlag(), 1);
        EXPECT_EQ(Obj(i)->GetMeshId(FIELD_MESH_CEILING), -1);
    }
    EXPECT_EQ(Obj(0)->GetMeshId(FIELD_MESH_GROUND), Obj(1)->GetMeshId(FIELD_MESH_GROUND));
    // The mirror case: the second door has no CameraOut, but the first one had, so both lose the
    // camera flag in spite of their "_gc" file.
    for (s32 i : {2, 3}) {
        EXPECT_GE(Obj(i)->GetMeshId(FIELD_MESH_GROUND), 0);
        EXPECT_EQ(Obj(i)->GetMeshCameraFlag(FIELD_MESH_GROUND), 0) << "the first record had CameraOut";
    }
    EXPECT_TRUE(Obj(4)->IsTranslucent());
    EXPECT_EQ(Obj(4)->GetMeshCameraFlag(FIELD_MESH_GROUND), 0);
    EXPECT_EQ(Obj(4)->GetKind(), CAST_KIND_OBJECT);
    EXPECT_FALSE(Obj(4)->IsShown()) << "hidden until its appear clause holds";
}

TEST_F(FieldObjectTest, NameTableStopsAt128Names)
{
    // Half the models come from the boot pack, which is searched first.
    ObjectArchive boot;
    ObjectArchive common;
    CPlacementWriter w;
    // Makes the names "o0" to "o128", one more than the table holds. Even numbers go to the boot
    // pack and odd ones to the common pack, so loading must search both. The repeated "o0" after
    // the loop comes when the table is already full.
    for (s32 i = 0; i < 129; ++i) {
        const std::string name = "o" + std::to_string(i);
        (i % 2 == 0 ? boot : common).models.push_back(name);
        w.Object(name, {static_cast<f32>(i), 0, 0});
    }
    w.Object("o0", {});
    LoadFieldArchive(common.Build());
    CCatAsset& bootSet = GetBootGroupSet();
    bootSet.Release();
    ASSERT_TRUE(bootSet.MakeBuff(1));
    // The pack is loaded by hand here: its memory areas must exist before LoadImage fills them,
    // and the models can be found by name after CatCreateObjects has run.
    GetGameMem()->AllocDataArea("BOOTSTRAP", 1 << 20, 16);
    GetGameMem()->AllocModelArea("BOOTSTRAP", 1 << 20, 16);
    CatAssetInfo* pBoot = bootSet.GetAssetInfo("BOOTSTRAP");
    ASSERT_EQ(LoadImage(pBoot, GetGameMem()->GetPool("BOOTSTRAP"), boot.Build(), "data/boot/main.cat"), 0);
    ASSERT_TRUE(CatCreateObjects(pBoot));
    Load(w);
    // Released before the next ASSERT, which returns from the test on failure and would skip a
    // release placed after it, leaving the shared set filled.
    bootSet.Release();
    // All 130 records become objects. A full name table costs an object its grid and meshes, not
    // its existence.
    ASSERT_EQ(m_ctrl.GetObjectCount(), 130);
    EXPECT_EQ(m_ctrl.GetNameCount(), FIELD_OBJECT_NAMES_MAX);
    EXPECT_EQ(Obj(127)->GetGridIndex(), 127);
    EXPECT_EQ(Obj(129)->GetGridIndex(), 0) << "a known name still finds its entry";
    EXPECT_EQ(Obj(128)->GetGridIndex(), -1) << "no room for the name: no grid or meshes";
    EXPECT_EQ(Obj(128)->GetMeshId(FIELD_MESH_GROUND), -1);
}

TEST_F(FieldObjectTest, LongestNameFindsItsSuffixedFiles)
{
    // The object name alone is 63 characters and the file name with "_gc" is 66. The buffer for
    // file names must therefore be larger than one for object names, or the ground file would not
    // be found.
    const std::string longName(63, 'L');
    ObjectArchive a;
    a.models = {longName};
    a.files = {{longName + "_gc", GroundMesh(5)}};
    LoadFieldArchive(a.Build());
    CPlacementWriter w;
    w.Object(longName, {});
    Load(w);
    ASSERT_EQ(m_ctrl.GetObjectCount(), 1);
    EXPECT_GE(Obj(0)->GetMeshId(FIELD_MESH_GROUND), 0);
    EXPECT_EQ(Obj(0)->GetMeshCameraFlag(FIELD_MESH_GROUND), 1);
}

TEST_F(FieldObjectTest, DamagedPlacementBlocksLoadWhatIsWhole)
{
    ObjectArchive a;
    a.models = {"crate"};
    LoadFieldArchive(a.Build());
    // A count far beyond the bytes, and a second record cut short.
    CPlacementWriter w;
    w.Object("crate", {1, 0, 0}).ObjectOut(5);
    w.Object("crate", {2, 0, 0}).Box({}, {1, 1, 1});
    w.Count(0x7FFFFFFF);
    std::vector<u8> bytes = w.Build();
    // The cut falls in the box sizes of the second record, so that record is dropped while the
    // first stays whole. The huge count must neither size an allocation nor drive the loop past
    // the bytes.
    bytes.resize(bytes.size() - 5);
    m_block = bytes;
    FieldObjectLinks links;
    links.placement = ByteView(m_block.data(), m_block.size());
    links.pField = &m_field;
    m_ctrl.Load(links);
    ASSERT_EQ(m_ctrl.GetObjectCount(), 1);
    // The 5 hit points come from the last keyword of the first record, which shows that it was
    // read to its end.
    EXPECT_FLOAT_EQ(Obj(0)->GetMaxHitPoints(), 5.0f);

    CFieldObjectCtrl empty;
    FieldObjectLinks none;
    empty.Load(none);
    EXPECT_EQ(empty.GetObjectCount(), 0);
    // Three bytes are too few even for the record count, so the block is treated like an empty
    // one.
    const u8 tiny[3] = {1, 0, 0};
    none.placement = ByteView(tiny, sizeof(tiny));
    empty.Load(none);
    EXPECT_EQ(empty.GetObjectCount(), 0);
}

TEST_F(FieldObjectTest, ThreeHitsOfTenOnThirtyPushBackTwiceAndBreakOnTheThird)
{
    ObjectArchive a;
    a.models = {"crate"};
    LoadFieldArchive(a.Build());
    CPlacementWriter w;
    // The crate has 30 hit points and break kind 1, which gives break effect 0 further down.
    w.Object("crate", {50, 0, 60}).Box({}, {20, 20, 20}).ObjectOut(30, 0, 1, 0);
    Load(w);
    CObjectBase* pCrate = Obj(0);
    ASSERT_NE(pCrate, nullptr);
    // Loading must not ask any clause; conditions are first tested when CheckAppear runs.
    EXPECT_EQ(m_links.nConditionTests, 0);
    AppearAll();
    ASSERT_TRUE(pCrate->IsActive()) << "no AppearOut: out at the first event update";

    CCast party;
    party.Reset();
    party.SetKind(CAST_KIND_PARTY);
    CCast enemy;
    enemy.Reset();
    enemy.SetKind(CAST_KIND_ENEMY);
    TestAttack fromEnemy(&enemy, 99, 50.0f);
    EXPECT_FALSE(pCrate->ReceiveHit(&fromEnemy.atk)) << "enemy attacks are refused";

    // ReceiveHit takes a pointer and the damage is applied at a later step, so each attack has to
    // outlive the call. The unique_ptr keeps every attack at a fixed address while the vector
    // grows.
    std::vector<std::unique_ptr<TestAttack>> attacks;
    for (s32 hit = 1; hit <= 3; ++hit) {
        // The hit number serves as the attack's id. It has to differ each round, or the crate's
        // hit memory would refuse the second attack as a repeat of the first.
        attacks.push_back(std::make_unique<TestAttack>(&party, hit, 10.0f));
        TestAttack& attack = *attacks.back();
        // Moves the crate 20 units off its place in x, so the step after the hit has something to
        // undo.
        pCrate->SetPosition(Vector4(70.0f, 0.0f, 60.0f, 0.0f));
        ASSERT_TRUE(pCrate->ReceiveHit(&attack.atk)) << hit;
        EXPECT_FALSE(pCrate->ReceiveHit(&attack.atk)) << "the hit memory refuses a repeat";
        // Worked through: the first hit still shows 40 - 10 = 30 before the update and 30 - 10 =
        // 20 after it. The third shows 10 and then 0, which breaks the crate.
        EXPECT_FLOAT_EQ(pCrate->GetHitPoints(), 40.0f - 10.0f * hit) << "applied at the next step";
        m_ctrl.UpdateAll(1.0f);
        EXPECT_FLOAT_EQ(pCrate->GetHitPoints(), 30.0f - 10.0f * hit);
        // The third hit is left out because a broken crate is neither put back nor active, and its
        // break is counted at that step.
        if (hit < 3) {
            EXPECT_FLOAT_EQ(pCrate->GetPosition()->x, 50.0f) << "whole: back at its placed position";
            EXPECT_EQ(pCrate->GetShakeCount(), OBJECT_SHAKE_FRAMES);
            EXPECT_TRUE(pCrate->IsActive());
            EXPECT_EQ(m_ctrl.GetBrokenCount(0), 0);
        }
        pCrate->Calc();
        GetCastCtrl(0)->Clear();
    }
    EXPECT_FALSE(pCrate->IsActive());
    EXPECT_TRUE(pCrate->IsShown()) << "a broken object stays shown";
    EXPECT_EQ(m_ctrl.GetBrokenCount(0), 1);
    EXPECT_EQ(pCrate->GetBreakEffect(), 0);
    m_ctrl.UpdateAll(1.0f);
    EXPECT_EQ(m_ctrl.GetBrokenCount(0), 1) << "counted once";
}

TEST_F(FieldObjectTest, TextureVariantsGiveBreakKindsEffectsAndNoDepth)
{
    ObjectArchive a;
    a.models = {"jar", "urn", "pot", "lamp"};
    // The ending of a texture name sets a property of the model it belongs to: "_b" with a digit
    // makes it breakable with that break kind, "_e0" gives effect 0, and "_d" marks a texture
    // drawn without depth.
    a.textures = {"jar_b2", "urn_b1", "pot_e0", "lamp_d"};
    LoadFieldArchive(a.Build());
    CPlacementWriter w;
    w.Object("jar", {});
    w.Object("urn", {}).ObjectOutSolid();
    // Break kind 9 and effect 5 both lie outside their tables and become -1. The explicit
    // EffectOut also keeps the "_e0" texture from deciding, unlike for the second pot.
    w.Object("pot", {}).ObjectOut(10, 0, 9, 0).EffectOut(5);
    w.Object("pot", {});
    w.Object("lamp", {});
    Load(w);
    ASSERT_EQ(m_ctrl.GetObjectCount(), 5);
    CObjectBase* pJar = Obj(0);
    EXPECT_TRUE(pJar->IsBreakable());
    // A breakable made by its texture alone has one hit point, so the attack of 5 below breaks it
    // at once.
    EXPECT_FLOAT_EQ(pJar->GetMaxHitPoints(), 1.0f);
    EXPECT_EQ(pJar->GetBreakKind(), 2);
    EXPECT_FALSE(Obj(1)->IsBreakable()) << "\"ObjectOut\" present: the texture does not decide";
    EXPECT_EQ(Obj(2)->GetEffectIndex(), -1) << "an effect index outside the table is none";
    EXPECT_EQ(Obj(2)->GetBreakEffect(), -1) << "a break kind outside the table is none";
    EXPECT_EQ(Obj(3)->GetEffectIndex(), 0) << "\"%s_e0\" without \"EffectOut\"";
    EXPECT_TRUE(Obj(4)->HasNoDepthTexture());

    AppearAll();
    CCast party;
    party.Reset();
    TestAttack attack(&party, 1, 5.0f);
    ASSERT_TRUE(pJar->ReceiveHit(&attack.atk));
    m_ctrl.UpdateAll(1.0f);
    EXPECT_FALSE(pJar->IsActive()) << "one hit breaks it";
    EXPECT_FALSE(Obj(1)->ReceiveHit(&attack.atk)) << "not breakable";
}

TEST_F(FieldObjectTest, AppearJoinModesAndEndClauses)
{
    ObjectArchive a;
    a.models = {"barrier", "gate"};
    LoadFieldArchive(a.Build());
    CPlacementWriter w;
    // The two barriers differ in their effect index alone. Both end on a clause of kind 2, so
    // later differences between them come from the effect.
    w.Object("barrier", {}).EffectOut(1).EndOut(PlacementClause::Value(2, 0));
    w.Object("barrier", {}).EffectOut(0).EndOut(PlacementClause::Value(2, 0));
    // The two gates have the same clauses, kinds 1 and 2, and differ in the join mode: 0 needs
    // both, 1 needs either.
    w.Object("gate", {}).AppearOut(PlacementClause::Value(1, 0)).AppearOut2(0, PlacementClause::Value(2, 0));
    w.Object("gate", {}).AppearOut(PlacementClause::Value(1, 0)).AppearOut2(1, PlacementClause::Value(2, 0));
    Load(w);
    ASSERT_EQ(m_ctrl.GetObjectCount(), 4);
    // (first, second) answers against join mode 0 (both) and 1 (either);
    // a -1 waits for a button and does not hold.
    const struct {
        // The last two rows guard against reading an answer as plain true or false: -1 is
        // non-zero, so such a test would let the "both" gate appear while it is still waiting for
        // a button.
        s32 r1, r2;
        bool bBoth, bEither;
    } cases[] = {{1, 1, true, true}, {1, 0, false, true}, {0, 1, false, true}, {0, 0, false, false},
                 {-1, 1, false, true}, {1, -1, false, true}};
    for (const auto& c : cases) {
        // The answers are looked up by clause kind, so keys 1 and 2 are the kinds given in
        // AppearOut and AppearOut2.
        m_links.areaResults = {{1, c.r1}, {2, c.r2}};
        EXPECT_EQ(Obj(2)->TestAppear(nullptr, Vector4()), c.bBoth) << c.r1 << " " << c.r2;
        EXPECT_EQ(Obj(3)->TestAppear(nullptr, Vector4()), c.bEither) << c.r1 << " " << c.r2;
    }

    AppearAll();
    ASSERT_TRUE(Obj(0)->IsActive());
    ASSERT_TRUE(Obj(1)->IsActive());
    m_links.mapPoints.clear();
    Obj(0)->Calc();
    EXPECT_EQ(m_links.mapPoints, std::vector<s32>{OBJECT_MAP_POINT}) << "an active barrier marks the map";
    // End clauses are answered from the timer results and not from the area results, although kind
    // 2 is used in both.
    m_links.timerResults = {{2, 1}};
    m_ctrl.CheckEnd(Vector4(), nullptr);
    EXPECT_FALSE(Obj(0)->IsActive());
    EXPECT_FALSE(Obj(1)->IsActive());
    EXPECT_EQ(Obj(0)->GetStateEffectHandle(), -1) << "index 1 has no vanish effect";
    EXPECT_EQ(m_links.barrierMessages, std::vector<s32>{OBJECT_BARRIER_MESSAGE})
        << "only the barrier with a vanish effect shows the message";
    m_links.mapPoints.clear();
    // Once ended, the barrier no longer adds its point, so the cleared list stays empty.
    Obj(0)->Calc();
    EXPECT_TRUE(m_links.mapPoints.empty());
}

TEST_F(FieldObjectTest, RestoreWaitsForTheAppearClausesAgain)
{
    ObjectArchive a;
    a.models = {"door"};
    // The three clips follow the object's life: "in" when it appears, "loop" while it stands,
    // "out" when it goes. The first and last do not repeat, so their end can be noticed.
    a.clips = {{"door_in", Clip(2.0f, false)}, {"door_loop", Clip(4.0f, true)}, {"door_out", Clip(2.0f, false)}};
    LoadFieldArchive(a.Build());
    CPlacementWriter w;
    w.Object("door", {10, 0, 10}).ObjectOut(10).AppearOut(PlacementClause::Value(1, 0));
    Load(w);
    CObjectBase* pDoor = Obj(0);
    ASSERT_NE(pDoor, nullptr);
    m_links.areaResults = {{1, 1}};
    AppearAll();
    ASSERT_TRUE(pDoor->IsShown());
    EXPECT_EQ(pDoor->GetClipState(), OBJECT_CLIP_IN);
    // The limit of 8 steps leaves ample time for a clip of length 2 and keeps a clip that never
    // ends from hanging the test; the check after the loop would then fail.
    for (s32 i = 0; i < 8 && pDoor->GetClipState() == OBJECT_CLIP_IN; ++i) {
        m_ctrl.UpdateAll(1.0f);
    }
    EXPECT_EQ(pDoor->GetClipState(), OBJECT_CLIP_LOOP) << "\"in\" ends, \"loop\" follows";

    CCast party;
    party.Reset();
    TestAttack attack(&party, 1, 20.0f);
    ASSERT_TRUE(pDoor->ReceiveHit(&attack.atk));
    m_ctrl.UpdateAll(1.0f);
    ASSERT_FALSE(pDoor->IsActive());
    EXPECT_EQ(pDoor->GetClipState(), OBJECT_CLIP_OUT);

    // Reset restores full hit points and clears the clip, but leaves the object hidden and not
    // appeared. It does not come back by itself: the appear clause has to hold at a later check.
    m_ctrl.ResetAll();
    EXPECT_FALSE(pDoor->IsShown());
    EXPECT_FALSE(pDoor->IsAppeared());
    EXPECT_FLOAT_EQ(pDoor->GetHitPoints(), 10.0f);
    EXPECT_EQ(pDoor->GetClipState(), OBJECT_CLIP_NONE);
    // Without this change the clause would still hold from before, and the next AppearAll could
    // not show that the clause is really asked again.
    m_links.areaResults = {{1, 0}};
    AppearAll();
    EXPECT_FALSE(pDoor->IsShown()) << "the clause does not hold yet";
    m_links.areaResults = {{1, 1}};
    AppearAll();
    EXPECT_TRUE(pDoor->IsShown());
    EXPECT_TRUE(pDoor->IsActive());
}

TEST_F(FieldObjectTest, ObjectMeshesAndGridsAnswerTheFieldProbesWithTheirTransforms)
{
    ObjectArchive a;
    a.models = {"slab", "cam"};
    a.files = {{"slab_g", GroundMesh(45)}, {"cam_gc", GroundMesh(20)}};
    LoadFieldArchive(a.Build());
    // The grid comes from the field pack.
    ObjectArchive f;
    f.files = {{"slab_i", Grid(90)}};
    LoadFieldArchive(f.Build(), false);
    CPlacementWriter w;
    // Placed 10 units up and turned by 90 degrees about y, so the results depend on both the
    // offset and the turn being applied.
    w.Object("slab", {200, 10, 0}, {0, 90, 0}).Box({}, {40, 45, 40});
    w.Object("cam", {-200, 0, 0}).Box({}, {40, 45, 40});
    Load(w);
    // From here on the field passes its object queries to this controller; the probes below go
    // through the field, not to the objects directly.
    m_field.SetObjectProbe(&m_ctrl);
    ASSERT_EQ(m_ctrl.GetObjectCount(), 2);
    ASSERT_TRUE(m_ctrl.GetGrid(0)->IsBound());

    // This point is 10 and 5 units from the slab's centre, inside its 30-unit half width whichever
    // way the slab is turned.
    const Vector4 above(210.0f, 200.0f, 5.0f, 1.0f);
    u32 uFlags = 0;
    EXPECT_EQ(m_field.GetGroundHeight(above, nullptr, nullptr, 0, &uFlags), -FLT_MAX) << "hidden objects take no part";
    AppearAll();
    for (s32 i = 0; i < 2; ++i) {
        Obj(i)->Calc();
    }
    u32 uAttr = 0;
    // The stored 90 times the grid's scale of 0.5 is 45, plus the slab's own height of 10 gives
    // 55.
    EXPECT_NEAR(m_field.GetGroundHeight(above, &uAttr, nullptr, 0, &uFlags), 55.0f, 1e-3f)
        << "grid height 45 raised by 10";
    EXPECT_EQ(uAttr, 4u);
    EXPECT_TRUE(uFlags & FIELD_HIT_OBJECT);
    // x = 300 is 100 units from the slab's centre, far beyond the 40 of its box.
    EXPECT_EQ(m_field.GetGroundHeight(Vector4(300.0f, 200.0f, 0.0f, 1.0f), nullptr, nullptr, 0, nullptr), -FLT_MAX)
        << "outside the object's box";

    CHitInfo hit;
    // The last argument selects who asks: 0 for characters, 1 for cameras. The same sweep is
    // repeated with 1 and must clear the hit, since the slab's ground file has no c.
    m_field.TestObjectMesh(&hit, above, Vector4(210.0f, -100.0f, 5.0f, 1.0f), above, FIELD_MESH_GROUND, nullptr, 0,
                           nullptr, 0);
    ASSERT_TRUE(hit.bHit);
    EXPECT_NEAR(hit.vWorld.y, 55.0f, 1e-3f);
    m_field.TestObjectMesh(&hit, above, Vector4(210.0f, -100.0f, 5.0f, 1.0f), above, FIELD_MESH_GROUND, nullptr, 0,
                           nullptr, 1);
    EXPECT_FALSE(hit.bHit) << "a plain ground file does not count for cameras";

    const Vector4 camAbove(-195.0f, 100.0f, 0.0f, 1.0f);
    CHitInfo list[4];
    m_field.CollectObjectGround(list, 4, above, 0, 1);
    EXPECT_FALSE(list[0].bHit) << "the plain ground file is skipped for cameras";
    m_field.CollectObjectGround(list, 4, above, 0, 0);
    EXPECT_TRUE(list[0].bHit);
    // The "cam" object's file is "cam_gc", so the switch must make no difference here.
    for (u8 uSwitch : {0, 1}) {
        m_field.CollectObjectGround(list, 4, camAbove, 0, uSwitch);
        EXPECT_TRUE(list[0].bHit) << int(uSwitch) << ": a \"c\" ground file counts for both";
        EXPECT_NE(list[0].pTriangle, nullptr);
    }
}

TEST_F(FieldObjectTest, TranslucentModelsDrawInTheSecondPassAndNearCamerasHide)
{
    ObjectArchive a;
    a.models = {"post", "glass_a"};
    LoadFieldArchive(a.Build());
    CCast player;
    player.Reset();
    CCameraMgr cameras;
    cameras.Init();
    cameras.SetPlayer(&player);
    cameras.Reset();
    CPlacementWriter w;
    w.Object("post", {0, 0, 0}).Capsule({}, 100, 10);
    w.Object("glass", {0, 0, 0}).Capsule({}, 100, 10);
    Load(w, &cameras);
    AppearAll();
    for (s32 i = 0; i < 2; ++i) {
        Obj(i)->Calc();
    }
    Matrix44 m;
    m.InitIdentity();
    // Puts a fixed camera at depth z, looking along +z towards the objects at the origin, then
    // returns how many draws one object adds in the chosen pass. Counting the difference keeps
    // earlier draws out of the result.
    auto drawsAt = [&](f32 z, s32 i, bool bPassB) {
        const Vector4 eye(0.0f, 50.0f, z, 0.0f);
        const Vector4 target(0.0f, 50.0f, z + 100.0f, 0.0f);
        cameras.SetFixCamera(false, &target, &eye);
        m_pRecorder->Clear();
        const size_t uBefore = Draws().size();
        if (bPassB) {
            Obj(i)->DrawPassB(m, m);
        } else {
            Obj(i)->Draw(m, m);
        }
        return Draws().size() - uBefore;
    };
    // The eye is level with the middle of the capsule at y = 50, so the distance is simply the
    // size of z. The object is hidden at 99 and drawn at 101, which places the near limit between
    // them.
    EXPECT_EQ(drawsAt(-99.0f, 0, false), 0u) << "99 units from the centre";
    EXPECT_GT(drawsAt(-101.0f, 0, false), 0u);
    EXPECT_EQ(drawsAt(-14500.0f, 0, false), 0u) << "beyond 14400";
    EXPECT_EQ(drawsAt(-101.0f, 0, true), 0u) << "an opaque model has no second pass";
    EXPECT_EQ(drawsAt(-101.0f, 1, false), 0u) << "translucent: not in the first pass";
    EXPECT_GT(drawsAt(-101.0f, 1, true), 0u);
    // The controller was given a pointer to cameras, a local that is destroyed before TearDown
    // runs. Releasing the controller first keeps its objects from outliving the camera manager.
    m_ctrl.Release();
    cameras.Release();
}

TEST_F(FieldObjectTest, DemoCrateLoadsWithItsMeshesAndGrid)
{
    LoadFieldArchive(WriteDemoObjectArchive());
    m_block = DemoPlacementBlock();
    FieldObjectLinks links;
    links.placement = ByteView(m_block.data(), m_block.size());
    links.pField = &m_field;
    m_ctrl.Load(links);
    ASSERT_EQ(m_ctrl.GetObjectCount(), 1);
    CObjectBase* pCrate = Obj(0);
    EXPECT_TRUE(pCrate->IsBreakable());
    EXPECT_FLOAT_EQ(pCrate->GetMaxHitPoints(), 30.0f);
    EXPECT_GE(pCrate->GetMeshId(FIELD_MESH_WALL), 0);
    EXPECT_GE(pCrate->GetMeshId(FIELD_MESH_GROUND), 0);
    EXPECT_TRUE(m_ctrl.GetGrid(0)->IsBound());
    m_field.SetObjectProbe(&m_ctrl);
    AppearAll();
    pCrate->Calc();
    // Asks the objects' grids alone, so the 45 comes from the crate's grid and not from its ground
    // mesh.
    EXPECT_NEAR(m_field.GetObjectGridHeight(Vector4(150.0f, 100.0f, 100.0f, 1.0f), nullptr, nullptr, 0), 45.0f, 1e-3f);
}

TEST_F(FieldObjectTest, DefaultLinksReachTheDisplayAndAnswerNothingWithoutEvents)
{
    ObjectArchive a;
    a.models = {"barrier"};
    LoadFieldArchive(a.Build());
    CPlacementWriter w;
    w.Object("barrier", {5, 0, 7});
    Load(w);
    ASSERT_EQ(m_ctrl.GetObjectCount(), 1);
    // Passing null switches to the default links. The barrier has no appear clause and would come
    // out at once under the fixture's links, but without an event controller even that check
    // fails.
    SetStageObjectLinks(nullptr);
    m_ctrl.CheckAppear(Vector4(), nullptr);
    EXPECT_FALSE(Obj(0)->IsAppeared()) << "no event controller: no clause holds";
    // Called directly to pass over the clauses, so the map point can be checked without any
    // events.
    Obj(0)->Appear();
    // The map points are kept statically and may hold entries from earlier work, so they are
    // cleared for the count of exactly 1.
    ActUiCtrl::ClearMapPoints();
    Obj(0)->Calc();
    ASSERT_EQ(ActUiCtrl::GetMapPointCount(), 1);
    ActUiCtrl::MapPoint point;
    ASSERT_TRUE(ActUiCtrl::GetMapPoint(0, &point));
    EXPECT_EQ(point.iType, OBJECT_MAP_POINT);
    ActUiCtrl::ClearMapPoints();
    // The links are global to the stage, so the fixture's own are put back before its tear-down
    // runs.
    SetStageObjectLinks(&m_links);
}

}  // namespace
