// Field archives (the demo field among them) loaded into the field
// controller's pack and built: parts, layers, collision, tints, backdrop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "system/cat/cat_fixture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/kmd/model_cat_builder.h"
#include "actor/ccast.h"
#include "stage/cfieldctrl.h"
#include "chara/ccharacter.h"
#include "stage/crailcamera.h"
#include "stage/field_rail.h"
#include "stage_fixture.h"
#include "data/fname_registry.h"
#include "graphics/cblur.h"
#include "system/cat_resident.h"
#include "system/name_hash.h"
#include "tools/field_archive_writer.h"
#include "tools/height_grid_writer.h"
#include "tools/rail_path_writer.h"

namespace {

class DemoFieldTest : public StageMemTest {
protected:
    void SetUp() override
    {
        StageMemTest::SetUp();
        ClearResidentRegistry();
        RegisterModelCatBuilder();
        m_field.Init();
        WireStageLinks();
    }
    void TearDown() override
    {
        UnwireStageLinks();
        m_field.Release();
        SetCatObjectBuilder(CAT_OBJECT_MODEL, nullptr);
        StageMemTest::TearDown();
    }
    void LoadArchive(const std::vector<u8>& image)
    {
        CatAssetInfo* pPack = m_field.GetFieldPack();
        ASSERT_NE(pPack, nullptr);
        GameMemPool* pPool = GetGameMem()->GetPool("FIELD_MEM");
        GetGameMem()->AllocDataArea("FIELD_MEM", 1 << 20, 16);
        GetGameMem()->AllocModelArea("FIELD_MEM", 1 << 16, 16);
        ASSERT_EQ(LoadImage(pPack, pPool, image, "data/field/demo01.cat"), 0);
        ASSERT_TRUE(CatCreateObjects(pPack));
    }
    u32 Walk(const Vector4& s, const Vector4& e, Vector4* pOut, u32* pGround = nullptr)
    {
        CTouchQuery q;
        q.Clear();
        q.Set(s, e, nullptr, 20.0f, 1, 0, 0, 0.0f);
        return m_field.MoveWithCollision(q, pOut, pGround, nullptr, 0, nullptr, false, 0);
    }

    CFieldCtrl m_field;
};

TEST_F(DemoFieldTest, BuildsAndWalks)
{
    LoadArchive(WriteDemoFieldArchive());
    // The "COMMON" pack is never loaded: building it fails, and so the
    // build reports false although every part was made.
    EXPECT_FALSE(m_field.Build(nullptr, nullptr));
    ASSERT_EQ(m_field.GetPartCount(), 3);
    // Three parts over one base name: the meshes registered three times.
    EXPECT_EQ(GetTouchPolyMgr()->GetCount(), 9);
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_GROUND), 8);
    ASSERT_TRUE(m_field.HasHeightGrid());

    u32 uAttr = 0;
    EXPECT_NEAR(m_field.GetHeight(P(0, 50.0f, 0), &uAttr, false, 0), 0.0f, 1e-3f);
    EXPECT_EQ(uAttr, 1u);
    EXPECT_NEAR(m_field.GetHeight(P(0, 150.0f, -350.0f), &uAttr, false, 0), 100.0f, 1e-3f);
    EXPECT_EQ(uAttr, 3u);

    Vector4 out;
    // Into the corner's x wall head-on.
    EXPECT_TRUE(Walk(P(200.0f, 0, 0), P(290.0f, 0, 0), &out) & FIELD_HIT_WALL);
    EXPECT_NEAR(out.x, 280.0f, 1e-2f);
    // Up the ramp: the ground carries the body.
    u32 uGround = 0;
    const u32 uFlags = Walk(P(0, 0, -100.0f), P(0, 0, -150.0f), &out, &uGround);
    EXPECT_TRUE(uFlags & FIELD_HIT_GROUND);
    EXPECT_NEAR(out.y, 25.0f, 1.0f);
    EXPECT_EQ(uGround, 2u);
    // Beside the ramp the upper floor's face stops the walk.
    EXPECT_TRUE(Walk(P(200.0f, 0, -250.0f), P(200.0f, 0, -320.0f), &out) & FIELD_HIT_WALL);
    EXPECT_NEAR(out.z, -280.0f, 1e-2f);
    // The border wall keeps the body on the ground at every edge: off the
    // upper floor's back, and off the floor's open sides.
    struct Edge {
        Vector4 from, to;
        f32 fExpected;
        bool bAlongX;
    };
    const f32 fStop = kDemoFieldBorder - 20.0f;
    for (const Edge& e : {Edge{P(0, 100.0f, -350.0f), P(0, 100.0f, -450.0f), -fStop, false},
                          Edge{P(-300.0f, 0, 0), P(-450.0f, 0, 0), -fStop, true},
                          Edge{P(350.0f, 100.0f, -350.0f), P(450.0f, 100.0f, -350.0f), fStop, true}}) {
        EXPECT_TRUE(Walk(e.from, e.to, &out) & FIELD_HIT_WALL) << e.to.x << " " << e.to.z;
        // Stopped a body's radius inside the border (a little more where
        // the sweep meets the wall near its corner).
        const f32 fAt = e.bAlongX ? out.x : out.z;
        EXPECT_LE(std::fabs(fAt), std::fabs(e.fExpected) + 1e-2f) << e.to.x << " " << e.to.z;
        EXPECT_GT(std::fabs(fAt), std::fabs(e.fExpected) - 10.0f) << e.to.x << " " << e.to.z;
    }
}

// The two free-standing walls (x = 300, z = 300) stop a body however high a
// blow throws it against them and from whichever side it comes: behind
// them runs a passage up to the border that no body is to reach, and a
// body there must not walk back through the bricks either.
TEST_F(DemoFieldTest, TheFreeWallsStopABodyAboveTheirTopAndFromBehind)
{
    LoadArchive(WriteDemoFieldArchive());
    (void)m_field.Build(nullptr, nullptr);
    struct Move {
        Vector4 from, to;
        bool bAlongX;
        f32 fStop;  // a body's radius (20) in front of the wall
    };
    const Move kMoves[] = {
        // Flying at 235 (the walls are drawn 200 high) toward each wall.
        {P(250.0f, 235.0f, 0.0f), P(330.0f, 245.0f, 0.0f), true, 280.0f},
        {P(0.0f, 235.0f, 250.0f), P(0.0f, 245.0f, 330.0f), false, 280.0f},
        // Far above the drawn top.
        {P(250.0f, 900.0f, 100.0f), P(330.0f, 900.0f, 100.0f), true, 280.0f},
        // Walking back out of the passage behind each wall.
        {P(350.0f, 0.0f, 100.0f), P(250.0f, 0.0f, 100.0f), true, 320.0f},
        {P(-100.0f, 0.0f, 350.0f), P(-100.0f, 0.0f, 250.0f), false, 320.0f},
    };
    for (const Move& m : kMoves) {
        Vector4 out;
        EXPECT_TRUE(Walk(m.from, m.to, &out) & FIELD_HIT_WALL) << m.from.x << " " << m.from.y << " " << m.from.z;
        EXPECT_NEAR(m.bAlongX ? out.x : out.z, m.fStop, 1e-2f) << m.from.x << " " << m.from.y << " " << m.from.z;
    }
}

// The ceiling over the corner roofs it: a slab 10 thick whose top is level
// with its two walls' top (200 high), so a probe straight up under it stops
// at 190, above the tallest fighter's head (the party's heads reach 172),
// and nothing stops a probe beside it. Lower, at head height, it read as a
// plank floating beside the fighters.
TEST_F(DemoFieldTest, TheCornerCeilingRoofsTheCornerAtTheWallsTop)
{
    LoadArchive(WriteDemoFieldArchive());
    (void)m_field.Build(nullptr, nullptr);
    CTouchQuery q;
    Vector4 pt, n;
    q.Clear();
    q.Set(P(250.0f, 10.0f, 250.0f), P(250.0f, 260.0f, 250.0f), nullptr, 10.0f, 1, 0, 0, 0.0f);
    ASSERT_EQ(m_field.TestCeilings(q, &pt, &n, false, 0), FIELD_HIT_CEILING);
    EXPECT_NEAR(pt.y, 190.0f, 1e-2f);
    q.Clear();
    q.Set(P(100.0f, 10.0f, 250.0f), P(100.0f, 260.0f, 250.0f), nullptr, 10.0f, 1, 0, 0, 0.0f);
    EXPECT_NE(m_field.TestCeilings(q, &pt, &n, false, 0), FIELD_HIT_CEILING);
}

TEST_F(DemoFieldTest, TheDemoFieldIsRegisteredUnderItsTagAndVariant)
{
    ASSERT_TRUE(InitFnameRegistry());
    const std::vector<u8> list = WriteDemoFieldFnameList();
    ParseFnameList(ByteView(list.data(), list.size()), nullptr);
    const FnameEntry* pEntry = FindFilePath("FIELD", DEMO_FIELD_TAG, "01");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_NE(std::string(pEntry->szPath).find(DEMO_FIELD_PACK), std::string::npos);
    // The deep hall is the field's second variant; no third one exists.
    const FnameEntry* pDeep = FindFilePath("FIELD", DEMO_FIELD_TAG, "02");
    ASSERT_NE(pDeep, nullptr);
    EXPECT_NE(std::string(pDeep->szPath).find(DEMO_DEEP_FIELD_PACK), std::string::npos);
    EXPECT_EQ(FindFilePath("FIELD", DEMO_FIELD_TAG, "03"), nullptr);
    EXPECT_FALSE(m_field.Load(DEMO_FIELD_TAG, 3));
    EXPECT_FALSE(m_field.LoadByKey(CalcNameHash(DEMO_FIELD_TAG), 3));
    EXPECT_FALSE(m_field.Load(nullptr, 1));
    TermFnameRegistry();
}

// The VS arena is closed: from its middle every way ends at the border
// wall, a body's radius inside it, and the ground is level everywhere
// within; it is registered beside the demo field.
TEST_F(DemoFieldTest, TheVsArenaIsAClosedLevelSquare)
{
    LoadArchive(WriteFieldArchive(DemoArenaFieldDesc()));
    m_field.Build(nullptr, nullptr);
    ASSERT_EQ(m_field.GetPartCount(), 3);
    ASSERT_TRUE(m_field.HasHeightGrid());
    const f32 fStop = kDemoFieldBorder - 20.0f;
    // Sixteen ways out, every 22.5 degrees but the four diagonals, each
    // meeting one wall and ending 450 units out on its axis (55 beyond the
    // wall); a walk straight into a corner meets two walls at once and is
    // refused, here as on the demo field. The body stops a radius inside the
    // wall (a little more or less where the sweep meets it slanted).
    for (s32 i = 0; i < 16; ++i) {
        if (i % 4 == 2) {
            continue;
        }
        const f32 a = 3.14159265f * 0.125f * static_cast<f32>(i);
        const f32 fReach = 450.0f / std::max(std::fabs(std::sin(a)), std::fabs(std::cos(a)));
        const Vector4 to = P(fReach * std::sin(a), 0, fReach * std::cos(a));
        Vector4 out;
        EXPECT_TRUE(Walk(P(0, 0, 0), to, &out) & FIELD_HIT_WALL) << i;
        const f32 fOut = std::max(std::fabs(out.x), std::fabs(out.z));
        EXPECT_LE(fOut, fStop + (i % 4 == 0 ? 1e-2f : 2.0f)) << i;
        EXPECT_GT(fOut, fStop - 10.0f) << i;
    }
    for (const Vector4& at : {P(0, 50.0f, -350.0f), P(-350.0f, 50.0f, 350.0f), P(200.0f, 50.0f, -200.0f)}) {
        u32 uAttr = 0;
        EXPECT_NEAR(m_field.GetHeight(at, &uAttr, false, 0), 0.0f, 1e-3f) << at.x << " " << at.z;
        EXPECT_EQ(uAttr, 1u);
    }
    ASSERT_TRUE(InitFnameRegistry());
    const std::vector<u8> list = WriteDemoFieldFnameList();
    ParseFnameList(ByteView(list.data(), list.size()), nullptr);
    const FnameEntry* pEntry = FindFilePath("FIELD", DEMO_ARENA_FIELD_TAG, "01");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_NE(std::string(pEntry->szPath).find(DEMO_ARENA_FIELD_PACK), std::string::npos);
    TermFnameRegistry();
}

// A field with parts "x_B", a middle model whose name cannot be kept, and
// "x_A" and "y", over the meshes and grid of base "x".
FieldArchiveDesc SkippedMiddleDesc()
{
    FieldArchiveDesc d;
    const std::vector<u8> quad = WriteFieldQuadModel(100.0f);
    d.models = {{"x_B", quad}, {"x_N_with_a_name_longer_than_the_part_keeps", quad}, {"x_A", quad}, {"y", quad}};
    CTouchMeshWriter floor(-100.0f, -100.0f, 4, 4, 50.0f);
    AddFloor(floor, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
    CHeightGridWriter grid(TitGridHeader{1.0f, -100.0f, 0.0f, -100.0f, 10.0f, 1000.0f, 10.0f, 0});
    grid.Fill(grid.AddLayer(-100.0f, -100.0f, 20, 20), 5, 2);
    d.files = {{"x_G", floor.Build()}, {"x_I", grid.Build()}};
    return d;
}

TEST_F(DemoFieldTest, PartsTakeLayersAndASkippedModelLosesOnlyItsPart)
{
    LoadArchive(WriteFieldArchive(SkippedMiddleDesc()));
    m_field.Build(nullptr, nullptr);
    // Model 1 is skipped; models 2 and 3 take parts 1 and 2.
    ASSERT_EQ(m_field.GetPartCount(), 3);
    EXPECT_EQ(m_field.GetHeldCount(), 3);
    EXPECT_EQ(m_field.GetPart(3), nullptr);
    const FieldLayer expected[] = {FIELD_LAYER_BACK, FIELD_LAYER_AFTER, FIELD_LAYER_BACK};
    for (s32 i = 0; i < 3; ++i) {
        CField* pPart = m_field.GetPart(i);
        ASSERT_NE(pPart, nullptr);
        EXPECT_EQ(m_field.Get(i), pPart);
        EXPECT_EQ(pPart->GetLayer(), expected[i]) << i;
        EXPECT_EQ(pPart->GetKind(), CAST_KIND_FIELD);
        EXPECT_NE(pPart->GetModelInst(0, -1), nullptr) << i;
        const CKmd* pExpected = CatFindModel(m_field.GetFieldPack(), i == 1 ? "x_A" : (i == 0 ? "x_B" : "y"), 0);
        EXPECT_EQ(pPart->GetModelInst(0, -1)->GetModel(), pExpected) << i;
        EXPECT_EQ(pExpected->GetMode(), 2) << "stage scenery culls by group";
    }
    // Only base "x" has files: two parts registered its ground; "y" found none.
    EXPECT_EQ(GetTouchPolyMgr()->GetCount(), 2);
    EXPECT_EQ(m_field.GetPart(0)->GetCollisionId(FIELD_MESH_GROUND), 1);
    EXPECT_EQ(m_field.GetPart(0)->GetCollisionId(FIELD_MESH_WALL), -1);
    EXPECT_EQ(m_field.GetPart(1)->GetCollisionId(FIELD_MESH_GROUND), -1);
    EXPECT_NEAR(m_field.GetHeight(P(0, 50.0f, 0), nullptr, false, 0), 5.0f, 1e-3f);
    // A second build without a release builds nothing more.
    EXPECT_FALSE(m_field.Build(nullptr, nullptr));
    EXPECT_EQ(m_field.GetPartCount(), 3);

    // Drawing without a device runs clean and leaves the model colour white.
    Matrix44 id;
    id.InitIdentity();
    m_field.SetCamera(nullptr);
    m_field.UpdateAll(1.0f);
    m_field.CalcAll();
    m_field.DrawPass1(id, id);
    m_field.DrawPass2(id, id);
}

TEST_F(DemoFieldTest, TintsFadeEveryPartAndEndOnlyTheirOwnFade)
{
    LoadArchive(WriteDemoFieldArchive());
    m_field.Build(nullptr, nullptr);
    ASSERT_EQ(m_field.GetPartCount(), 3);
    const Vector4 dark(0.2f, 0.2f, 0.2f, 1.0f);
    m_field.StartTint(dark, 20.0f);
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_field.GetPart(i)->IsColorFadeTo(dark, 20.0f));
        EXPECT_TRUE(m_field.GetPart(i)->TestFlag(CAST_FLAG_FADE_WHITE));
    }
    // Another colour or duration: nothing.
    m_field.EndTint(Vector4(0.3f, 0.2f, 0.2f, 1.0f), 20.0f, 5.0f);
    m_field.EndTint(dark, 10.0f, 5.0f);
    EXPECT_TRUE(m_field.GetPart(2)->IsColorFadeTo(dark, 20.0f));
    m_field.EndTint(dark, 20.0f, 5.0f);
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_field.GetPart(i)->IsColorFadeTo(Vector4(1.0f, 1.0f, 1.0f, 1.0f), 5.0f)) << i;
    }
    m_field.ClearBackdrop();
    EXPECT_FALSE(m_field.GetPart(1)->TestFlag(CAST_FLAG_FADE_WHITE));
    EXPECT_FALSE(m_field.GetPart(1)->TestFlag(CAST_FLAG_FADE_COLOR));
    EXPECT_FLOAT_EQ(m_field.GetPart(1)->GetColor().x, 1.0f);
}

TEST_F(DemoFieldTest, BackdropHidesThePartsOneStepAfterItStarts)
{
    GetBlur().Init();
    LoadArchive(WriteDemoFieldArchive());
    m_field.Build(nullptr, nullptr);
    m_field.StartBackdrop(nullptr);
    EXPECT_EQ(m_field.GetBackdropState(), FIELD_BACKDROP_BLUR);
    EXPECT_FLOAT_EQ(GetBlur().GetDuration(), 15.0f);
    EXPECT_EQ(GetBlur().GetPasses(), 3);
    EXPECT_FALSE(m_field.ArePartsHidden()) << "the starting frame still draws the parts";
    const struct {
        s32 iState;
        bool bHidden;
    } steps[] = {{FIELD_BACKDROP_HIDDEN, true}, {FIELD_BACKDROP_WAIT, true}, {FIELD_BACKDROP_EFFECT, true},
                 {FIELD_BACKDROP_EFFECT, true}};
    for (const auto& step : steps) {
        m_field.CalcAll();
        EXPECT_EQ(m_field.GetBackdropState(), step.iState);
        EXPECT_EQ(m_field.ArePartsHidden(), step.bHidden);
    }
    // No character: no effect handle.
    EXPECT_EQ(m_field.GetBackdropEffect(), -1);
    m_field.EndBackdrop();
    EXPECT_EQ(m_field.GetBackdropState(), FIELD_BACKDROP_IDLE);
    EXPECT_FALSE(m_field.ArePartsHidden());

    m_field.StartBackdrop(nullptr);
    m_field.CalcAll();
    m_field.ClearBackdrop();
    EXPECT_EQ(m_field.GetBackdropState(), FIELD_BACKDROP_IDLE);
    EXPECT_FALSE(m_field.ArePartsHidden());
    m_field.CalcAll();
    EXPECT_EQ(m_field.GetBackdropState(), FIELD_BACKDROP_IDLE);
    GetBlur().Release();
}

TEST_F(DemoFieldTest, ReleaseAllowsASecondStage)
{
    LoadArchive(WriteDemoFieldArchive());
    m_field.Build(nullptr, nullptr);
    ASSERT_EQ(m_field.GetPartCount(), 3);
    m_field.Release();
    EXPECT_EQ(m_field.GetPartCount(), 0);
    EXPECT_EQ(m_field.GetCapacity(), 0);
    EXPECT_FALSE(m_field.HasHeightGrid());
    m_field.Init();
    LoadArchive(WriteDemoFieldArchive());
    m_field.Build(nullptr, nullptr);
    EXPECT_EQ(m_field.GetPartCount(), 3);
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_GROUND), 8);
}

TEST_F(DemoFieldTest, TheFieldsRailPathReachesTheRailCamera)
{
    LoadArchive(WriteDemoFieldArchive());
    m_field.Build(nullptr, nullptr);
    CRailCamera rail;
    rail.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    ASSERT_EQ(SetupFieldRail(m_field, &rail), 1);
    EXPECT_EQ(rail.GetPathCount(), 1);
    // The area covers the ramp's top and the floor above it, not the start.
    EXPECT_TRUE(rail.IsOnPath(P(0.0f, 60.0f, -220.0f)));
    EXPECT_TRUE(rail.IsOnPath(P(0.0f, 100.0f, -350.0f)));
    EXPECT_FALSE(rail.IsOnPath(P(0.0f, 0.0f, 0.0f)));
    Vector4 onLine;
    ASSERT_TRUE(rail.ProjectOnLine(0, 0, P(100.0f, 100.0f, -350.0f), &onLine));
    EXPECT_NEAR(onLine.x, 300.0f, 1e-3f);
    // From the second stage's start (0, 100, -340), facing the ramp, the
    // camera stands well back from the leader (a party member closer than
    // its radius + 50 to the eye fades out) and has the leader in view.
    CCast leader;
    leader.SetPosition(P(0.0f, 100.0f, -340.0f));
    leader.SetRotation(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    rail.SetTarget(&leader);
    rail.Start();
    Vector4 eye, target;
    rail.GetPosition(&eye);
    rail.GetTarget(&target);
    // The view's axes: forward, then right and up with the world's up.
    auto unit = [](f32 x, f32 y, f32 z) {
        const f32 l = std::sqrt(x * x + y * y + z * z);
        return std::array<f32, 3>{x / l, y / l, z / l};
    };
    auto dot = [](const std::array<f32, 3>& a, const std::array<f32, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const std::array<f32, 3> fwd = unit(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    const std::array<f32, 3> right = unit(-fwd[2], 0.0f, fwd[0]);
    const std::array<f32, 3> up = {right[1] * fwd[2] - right[2] * fwd[1], right[2] * fwd[0] - right[0] * fwd[2],
                                   right[0] * fwd[1] - right[1] * fwd[0]};
    const f32 fHalfV = rail.GetFov() * 0.5f;
    const f32 fHalfH = std::atan(std::tan(fHalfV) * 16.0f / 9.0f);
    for (const f32 fHeight : {0.0f, 90.0f, 180.0f}) {
        const std::array<f32, 3> to = {0.0f - eye.x, 100.0f + fHeight - eye.y, -340.0f - eye.z};
        EXPECT_GT(std::sqrt(dot(to, to)), 200.0f) << "height " << fHeight;
        const f32 fAhead = dot(to, fwd);
        ASSERT_GT(fAhead, 0.0f) << "height " << fHeight;
        EXPECT_LT(std::abs(std::atan(dot(to, up) / fAhead)), fHalfV) << "height " << fHeight;
        EXPECT_LT(std::abs(std::atan(dot(to, right) / fAhead)), fHalfH) << "height " << fHeight;
    }
    rail.SetTarget(nullptr);
    // Taken back before the field's pool goes.
    ClearFieldRail(&rail);
    EXPECT_EQ(rail.GetPathCount(), 0);
    EXPECT_FALSE(rail.IsOnPath(P(0.0f, 100.0f, -350.0f)));
    rail.Release();
}

TEST_F(DemoFieldTest, AFieldWithoutAWholeRailGivesNoPaths)
{
    // Each of the two files alone, and a bad area list beside a good path.
    const std::vector<u8> path = WriteRailPathData({{{0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}}});
    std::vector<u8> badAreas = WriteRailAreaList({{0.0f, 0.0f, 0.0f, 100.0f}});
    badAreas[4] = 2;  // version 2
    const struct {
        const char* pszWhat;
        std::vector<std::pair<std::string, std::vector<u8>>> files;
    } cases[] = {
        {"path only", {{"demo_P", path}}},
        {"areas only", {{"demo_S", WriteRailAreaList({{0.0f, 0.0f, 0.0f, 100.0f}})}}},
        {"bad areas", {{"demo_P", path}, {"demo_S", badAreas}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        FieldArchiveDesc d = DemoFieldDesc();
        std::erase_if(d.files, [](const auto& f) { return f.first == "demo_P" || f.first == "demo_S"; });
        d.files.insert(d.files.end(), c.files.begin(), c.files.end());
        LoadArchive(WriteFieldArchive(d));
        m_field.Build(nullptr, nullptr);
        CRailCamera rail;
        rail.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
        // Paths given before are taken away too.
        const Sphere area{P(0.0f, 0.0f, 0.0f), 100.0f};
        RailCameraPath given;
        given.pSpheres = &area;
        given.nSpheres = 1;
        ASSERT_TRUE(rail.SetPaths(&given, 1));
        EXPECT_EQ(SetupFieldRail(m_field, &rail), 0);
        EXPECT_EQ(rail.GetPathCount(), 0);
        rail.Release();
        m_field.Release();
        m_field.Init();
    }
}

TEST(RailAreaRead, ReadsSpheresAndRefusesDamagedLists)
{
    const std::vector<u8> good = WriteRailAreaList({{1.0f, 2.0f, 3.0f, 40.0f}, {-5.0f, 0.0f, 9.0f, 0.5f}});
    Sphere out[4] = {};
    ASSERT_EQ(ReadRailAreas(good.data(), static_cast<u32>(good.size()), out, 4), 2);
    EXPECT_EQ(out[0].vCentre.x, 1.0f);
    EXPECT_EQ(out[0].vCentre.z, 3.0f);
    EXPECT_EQ(out[0].fRadius, 40.0f);
    EXPECT_EQ(out[1].vCentre.x, -5.0f);
    EXPECT_EQ(out[1].fRadius, 0.5f);
    const std::vector<u8> none = WriteRailAreaList({});
    EXPECT_EQ(ReadRailAreas(none.data(), static_cast<u32>(none.size()), nullptr, 4), 0);

    auto patched = [&good](size_t uAt, std::vector<u8> bytes) {
        std::vector<u8> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(uAt));
        return b;
    };
    const u8 nanBytes[4] = {0x00, 0x00, 0xC0, 0x7F};
    const struct {
        const char* pszWhat;
        std::vector<u8> bytes;
        u32 uSize;
        s32 nMax;
    } bad[] = {
        {"header cut short", good, 15, 4},
        {"one byte short of the last record", good, static_cast<u32>(good.size() - 1), 4},
        {"wrong magic", patched(0, {'R', 'S', 'P', 'X'}), static_cast<u32>(good.size()), 4},
        {"unknown version", patched(4, {2, 0, 0, 0}), static_cast<u32>(good.size()), 4},
        {"more spheres than room", good, static_cast<u32>(good.size()), 1},
        {"count past the bytes", patched(8, {0xFF, 0xFF, 0xFF, 0x0F}), static_cast<u32>(good.size()), 1 << 30},
        {"zero radius", patched(16 + 12, {0, 0, 0, 0}), static_cast<u32>(good.size()), 4},
        {"negative radius", patched(16 + 12, {0, 0, 0x80, 0xBF}), static_cast<u32>(good.size()), 4},
        {"centre not a number", patched(16 + 16, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}),
         static_cast<u32>(good.size()), 4},
    };
    for (const auto& c : bad) {
        Sphere sink[4] = {};
        // A count trusted past the room or the bytes would write past sink.
        EXPECT_EQ(ReadRailAreas(c.bytes.data(), c.uSize, sink, c.nMax), -1) << c.pszWhat;
    }
    EXPECT_EQ(ReadRailAreas(nullptr, 64, out, 4), -1);
}

}  // namespace

namespace {

// A bare fighter for moves through a real field.
class FieldChara : public CCharacter {
public:
    FieldChara() { Reset(); }
    void SetMode(s32 n) { m_core.nActionMode = n; }
};

}  // namespace

// Knocked at speed into the VS arena's corner, a body stays inside the
// border wall: standing, in the air, and in the air with its feet a little
// under the floor's level (the wall reaches below the floor, so the sweep
// at the feet still meets it).
TEST_F(DemoFieldTest, AFighterKnockedIntoTheVsArenasCornerStaysInside)
{
    LoadArchive(WriteFieldArchive(DemoArenaFieldDesc()));
    m_field.Build(nullptr, nullptr);
    struct Case {
        s32 nMode;
        f32 fY;
    };
    constexpr f32 kRadius = 40.0f;
    const f32 fInside = kDemoFieldBorder - kRadius + 2.0f;
    for (const Case& k : {Case{1, 0.0f}, Case{2, 0.0f}, Case{2, -0.5f}, Case{2, -20.0f}}) {
        // Into the corner head-on and slanted, and along one wall into it.
        for (const Vector4& dir : {P(1.0f, 0, 1.0f), P(1.0f, 0, 0.4f), P(0.3f, 0, 1.0f), P(0, 0, 1.0f)}) {
            FieldChara c;
            c.SetFieldCtrl(&m_field);
            c.SetRadius(kRadius);
            c.SetPosition(P(300.0f, k.fY, 300.0f));
            // A knock-back of 90 a frame dying away over six frames.
            for (f32 fStep : {90.0f, 70.0f, 50.0f, 30.0f, 15.0f, 5.0f}) {
                c.SetMode(k.nMode);
                const Vector4 at = *c.GetPosition();
                c.MoveTo(P(at.x + dir.x * fStep, k.fY, at.z + dir.z * fStep));
                const Vector4 now = *c.GetPosition();
                ASSERT_LE(now.x, fInside) << k.nMode << " " << k.fY << " " << dir.x << " " << dir.z;
                ASSERT_LE(now.z, fInside) << k.nMode << " " << k.fY << " " << dir.x << " " << dir.z;
            }
        }
    }
}

// Every demo field's border wall holds a body knocked into it at speed
// whatever its height: standing on the floor, in the air, and in the air
// with its feet under the floor's level (knocked down off a ledge or
// sinking after a fall): the wall's collision reaches below the floor, so
// the sweep at the feet meets it rather than passing under its foot. The
// tower's floors and both story stages stand on the demo field or its deep
// hall.
// Thrown high by a blow (some 300 above the floor at the top of its arc)
// or higher, a body meets the wall too: its collision reaches far above its
// drawn top.
TEST_F(DemoFieldTest, EveryDemoFieldsBorderHoldsABodyBelowTheFloorsLevelAndHighInTheAir)
{
    struct Side {
        Vector4 start;  // on the floor (y its level), 60 inside the border
        Vector4 dir;    // head-on into the border
        f32 fBorder;    // where the border stands on the move's axis
    };
    struct Field {
        const char* szName;
        FieldArchiveDesc desc;
        std::vector<Side> sides;
    };
    constexpr f32 B = kDemoFieldBorder;
    constexpr f32 D = kDemoDeepBorderZ;
    const f32 in = 60.0f;
    // The demo field: its open east strip beside the corner's wall, its
    // west floor, the strip beyond the corner's z wall, and the upper
    // floor's back (level 100).
    const std::vector<Side> demo = {{P(B - in, 0, 0), P(1, 0, 0), B},
                                    {P(-B + in, 0, 0), P(-1, 0, 0), B},
                                    {P(350.0f, 0, B - in), P(0, 0, 1), B},
                                    {P(0, 100.0f, -B + in), P(0, 0, -1), B}};
    const std::vector<Side> deep = {{P(B - in, 0, 0), P(1, 0, 0), B},
                                    {P(-B + in, 0, 0), P(-1, 0, 0), B},
                                    {P(0, 0, D - in), P(0, 0, 1), D},
                                    {P(0, 0, -D + in), P(0, 0, -1), D}};
    const std::vector<Side> arena = {{P(B - in, 0, 0), P(1, 0, 0), B},
                                     {P(-B + in, 0, 0), P(-1, 0, 0), B},
                                     {P(0, 0, B - in), P(0, 0, 1), B},
                                     {P(0, 0, -B + in), P(0, 0, -1), B}};
    const std::vector<Field> fields = {
        {"demo", DemoFieldDesc(), demo}, {"deep", DemoDeepFieldDesc(), deep}, {"arena", DemoArenaFieldDesc(), arena}};
    struct Body {
        s32 nMode;   // 1 on the ground, 2 in the air
        f32 fBelow;  // the feet under the floor's level (below 0: above it)
    };
    constexpr f32 kRadius = 40.0f;
    for (const Field& f : fields) {
        LoadArchive(WriteFieldArchive(f.desc));
        m_field.Build(nullptr, nullptr);
        for (const Side& side : f.sides) {
            for (const Body& b : {Body{1, 0.0f}, Body{2, 0.0f}, Body{2, 0.5f}, Body{2, 20.0f}, Body{2, 60.0f},
                                 Body{2, -310.0f}, Body{2, -900.0f}}) {
                // Head-on and slanted by a fifth of the speed.
                const Vector4 lateral = P(side.dir.z, 0, side.dir.x);
                for (f32 fSlant : {0.0f, 0.2f}) {
                    FieldChara c;
                    c.SetFieldCtrl(&m_field);
                    c.SetRadius(kRadius);
                    const f32 y = side.start.y - b.fBelow;
                    c.SetPosition(P(side.start.x, y, side.start.z));
                    for (f32 fStep : {90.0f, 70.0f, 50.0f, 30.0f, 15.0f, 5.0f}) {
                        c.SetMode(b.nMode);
                        const Vector4 at = *c.GetPosition();
                        c.MoveTo(P(at.x + (side.dir.x + lateral.x * fSlant) * fStep, y,
                                   at.z + (side.dir.z + lateral.z * fSlant) * fStep));
                        const Vector4 now = *c.GetPosition();
                        const f32 fOut = side.dir.x != 0.0f ? now.x * side.dir.x : now.z * side.dir.z;
                        ASSERT_LE(fOut, side.fBorder - kRadius + 2.0f)
                            << f.szName << " side " << side.dir.x << "," << side.dir.z << " mode " << b.nMode
                            << " below " << b.fBelow << " slant " << fSlant;
                    }
                }
            }
        }
        m_field.Release();
        m_field.Init();
    }
}
