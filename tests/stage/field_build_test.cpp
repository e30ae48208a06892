/*
 * Checks how a field finds its collision files by name and how its probes answer from them. A
 * part's model name is reduced to a base name, the base name plus a letter gives each file, and a
 * lookup callback hands over the bytes, which are registered as wall, ceiling and ground meshes or
 * bound as a height grid. The tests then sweep short segments against surfaces at known places and
 * compare the stops. Missing and damaged files, a field with no parts, and the adapter through
 * which characters probe the field are covered as well.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "stage/cfieldctrl.h"
#include "stage/cfieldctrl_chara.h"
#include "stage/field_names.h"
#include "stage_fixture.h"
#include "tools/height_grid_writer.h"

namespace {

TEST(FieldNamesTest, LayersAndBaseNames)
{
    // The base name ends at the first underscore, so "town_x_N" gives "town" and "_N" gives an
    // empty base. The layer comes from the closing letter: "town_A_B" is a back part in spite of
    // its "_A". A name without a suffix counts as a back part.
    struct Case {
        const char* pszName;
        FieldLayer layer;
        const char* pszBase;
    } const cases[] = {
        {"town_B", FIELD_LAYER_BACK, "town"},   {"town_N", FIELD_LAYER_NORMAL, "town"},
        {"town_A", FIELD_LAYER_AFTER, "town"},  {"town_A_B", FIELD_LAYER_BACK, "town"},
        {"town", FIELD_LAYER_BACK, "town"},     {"town_x_N", FIELD_LAYER_NORMAL, "town"},
        {"_N", FIELD_LAYER_NORMAL, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldLayerFromName(c.pszName), c.layer) << c.pszName;
        char sz[FIELD_NAME_CHARS + 1];
        ASSERT_TRUE(FieldBaseName(c.pszName, sz, sizeof(sz)));
        EXPECT_STREQ(sz, c.pszBase);
    }
    // Eight bytes hold seven characters and the terminator. A base name that is too long is cut
    // and still succeeds, but a file name is refused, since a cut one would name a different file:
    // "abcdefg_W" needs 10 bytes, "abcd_W" needs 7.
    char sz[8];
    EXPECT_TRUE(FieldBaseName("abcdefghijkl", sz, sizeof(sz)));
    EXPECT_STREQ(sz, "abcdefg");
    EXPECT_FALSE(FieldFileName("abcdefg", "W", sz, sizeof(sz)));
    EXPECT_TRUE(FieldFileName("abcd", "W", sz, sizeof(sz)));
    EXPECT_STREQ(sz, "abcd_W");
}

// Holds a field and the files it may ask for. The field is initialised after the base set-up and
// released before the base tear-down, so it exists wholly inside the base fixture's lifetime, and
// m_files outlives its release.
class FieldBuildTest : public StageMemTest {
protected:
    void SetUp() override
    {
        StageMemTest::SetUp();
        m_field.Init();
    }
    void TearDown() override
    {
        m_field.Release();
        StageMemTest::TearDown();
    }
    // emplace keeps the first bytes if a name is put twice. Map nodes do not move, so pointers
    // handed out by Find stay valid while more files are added.
    void Put(const std::string& name, const std::vector<u8>& bytes) { m_files.emplace(name, AlignedBlock(bytes)); }
    // Static because it is passed as a plain function pointer; the map arrives through pContext,
    // which must be the &m_files given in AttachPart. A missing name returns an empty FieldFile,
    // which the field takes as "no such file" and not as a failure.
    static FieldFile Find(void* pContext, const char* pszName)
    {
        auto* pFiles = static_cast<std::map<std::string, AlignedBlock>*>(pContext);
        const auto it = pFiles->find(pszName);
        if (it == pFiles->end()) {
            return FieldFile{};
        }
        return FieldFile{it->second.Data(), it->second.uSize};
    }
    void AttachPart(const char* pszModel) { m_field.AttachPartCollision(pszModel, &Find, &m_files); }

    CFieldCtrl m_field;
    std::map<std::string, AlignedBlock> m_files;
};

TEST_F(FieldBuildTest, PartsRegisterTheirBaseNamesMeshesAndGrid)
{
    CTouchMeshWriter floor(-100.0f, -100.0f, 4, 4, 50.0f);
    AddFloor(floor, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
    CTouchMeshWriter walls(-100.0f, -100.0f, 4, 4, 50.0f);
    AddWallX(walls, 40.0f, -50.0f, 50.0f, -50.0f, 50.0f);
    CTouchMeshWriter roof(-100.0f, -100.0f, 4, 4, 50.0f);
    AddCeiling(roof, -50.0f, -50.0f, 50.0f, 50.0f, 80.0f);
    // The leading 1.0 scales the stored heights, so the 5 filled in below reads back as 5.0, with
    // 2 as its attribute. The 20 by 20 cells of 10 units cover -100 to 100.
    CHeightGridWriter grid(TitGridHeader{1.0f, -100.0f, 0.0f, -100.0f, 10.0f, 1000.0f, 10.0f, 0});
    grid.Fill(grid.AddLayer(-100.0f, -100.0f, 20, 20), 5, 2);
    Put("x_W", walls.Build());
    Put("x_R", roof.Build());
    Put("x_G", floor.Build());
    Put("x_I", grid.Build());

    EXPECT_FALSE(m_field.HasHeightGrid());
    // Three parts "x_B", "x_N", "x_A" share the base name: each registers
    // the same three blocks again and the first part keeps the last ids.
    for (const char* pszModel : {"x_B", "x_N", "x_A"}) {
        AttachPart(pszModel);
    }
    EXPECT_TRUE(m_field.HasHeightGrid());
    // Three parts with three meshes each make 9 registrations with ids 0 to 8. The third part's
    // wall, ceiling and ground are therefore 6, 7 and 8. The height grid is not registered here
    // and adds nothing to the count.
    EXPECT_EQ(GetTouchPolyMgr()->GetCount(), 9);
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_WALL), 6);
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_CEILING), 7);
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_GROUND), 8);
    u32 uAttr = 0;
    EXPECT_FLOAT_EQ(m_field.GetGridHeight(P(0, 10.0f, 0), &uAttr, true), 5.0f);
    EXPECT_EQ(uAttr, 2u);

    CTouchQuery q;
    q.Clear();
    Vector4 pt, n;
    q.Set(P(0, 40.0f, 0), P(0, -40.0f, 0), nullptr, 10.0f, 1, 0, 0, 0.0f);
    EXPECT_EQ(m_field.ProbeGround(q, &pt, &n, nullptr, false, 0), FIELD_HIT_GROUND);
    // The wall stands at x = 40 and the query radius is 10, so the centre stops at 40 - 10 = 30.
    q.Set(P(0, 10.0f, 0), P(30.0f, 10.0f, 0), nullptr, 10.0f, 1, 1, 0, 0.0f);
    EXPECT_EQ(m_field.TestWalls(q, &pt, &n, nullptr, 0, false, 0), FIELD_HIT_WALL);
    EXPECT_NEAR(pt.x, 30.0f, 1e-3f);
    // The ceiling test returns the point on the surface itself, y = 80, without pulling it back by
    // the radius as the wall test does.
    q.Set(P(0, 10.0f, 0), P(0, 100.0f, 0), nullptr, 10.0f, 1, 0, 0, 0.0f);
    EXPECT_EQ(m_field.TestCeilings(q, &pt, &n, false, 0), FIELD_HIT_CEILING);
    EXPECT_NEAR(pt.y, 80.0f, 1e-3f);
}

TEST_F(FieldBuildTest, MissingOrDamagedFilesLeaveKindsEmpty)
{
    CTouchMeshWriter floor(-100.0f, -100.0f, 4, 4, 50.0f);
    AddFloor(floor, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
    std::vector<u8> damaged = floor.Build();
    // Losing its last 8 bytes makes the ground file invalid. It is refused as a whole and its id
    // stays -1, while the wall file still registers and gets id 0.
    damaged.resize(damaged.size() - 8);
    Put("solo_G", damaged);
    // A floor mesh under the wall's file name is registered as a wall: the name decides the kind,
    // not the triangles. The ground probe at the end crosses this floor and still finds nothing.
    Put("solo_W", floor.Build());
    AttachPart("solo");  // no underscore: its own base name
    // True although no "solo_I" file exists, so this answer does not promise a height. Callers
    // have to compare the result of GetGridHeight with -FLT_MAX.
    EXPECT_TRUE(m_field.HasHeightGrid());
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_WALL), 0);
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_CEILING), -1);
    EXPECT_EQ(m_field.GetCollisionId(FIELD_MESH_GROUND), -1);
    EXPECT_EQ(m_field.GetGridHeight(P(0, 0, 0), nullptr, true), -FLT_MAX);
    CTouchQuery q;
    q.Clear();
    q.Set(P(0, 40.0f, 0), P(0, -40.0f, 0), nullptr, 10.0f, 1, 0, 0, 0.0f);
    Vector4 pt, n;
    EXPECT_EQ(m_field.ProbeGround(q, &pt, &n, nullptr, false, 0), 0u);
}

}  // namespace

namespace {

TEST_F(FieldBuildTest, EmptyFieldBuildsNothing)
{
    // Both packs exist as soon as Init has run, before anything is loaded, and they are two
    // separate ones.
    ASSERT_NE(m_field.GetFieldPack(), nullptr);
    ASSERT_NE(m_field.GetCommonPack(), nullptr);
    EXPECT_NE(m_field.GetFieldPack(), m_field.GetCommonPack());
    // No registry entry: nothing is queued.
    EXPECT_FALSE(m_field.Load("NO_SUCH_STAGE", 3));
    // A pack with no models builds nothing and the probes find nothing.
    EXPECT_FALSE(m_field.Build(nullptr, nullptr));
    EXPECT_EQ(m_field.GetPartCount(), 0);
    EXPECT_FALSE(m_field.HasHeightGrid());
    EXPECT_EQ(m_field.GetHeight(P(0, 0, 0), nullptr, true, 0), -FLT_MAX);
}

}  // namespace

namespace {

TEST_F(FieldBuildTest, CharactersProbeTheFieldThroughTheAdapter)
{
    CFieldCharaProbe none;
    CharaFieldHit hit;
    // Set beforehand to show that an adapter without a field clears the caller's hit and does not
    // leave an old one standing.
    hit.bHit = 1;
    none.TestMeshes(&hit, P(0, 10.0f, 0), P(30.0f, 10.0f, 0), P(0, 10.0f, 0), CHARA_MESH_WALL, nullptr, 0.0f);
    EXPECT_EQ(hit.bHit, 0);
    EXPECT_FALSE(none.HasHeightGrid());
    EXPECT_EQ(none.GetGroundHeight(P(0, 0, 0), nullptr, nullptr, 0, nullptr), -FLT_MAX);

    CTouchMeshWriter walls(-100.0f, -100.0f, 4, 4, 50.0f);
    // The low bits 0x5 travel with the wall's triangles and must come back unchanged in the hit's
    // uAttribute.
    AddWallX(walls, 40.0f, -50.0f, 50.0f, -50.0f, 50.0f, TOUCH_WALL | 0x5u);
    CHeightGridWriter grid(TitGridHeader{1.0f, -100.0f, 0.0f, -100.0f, 10.0f, 1000.0f, 10.0f, 0});
    grid.Fill(grid.AddLayer(-100.0f, -100.0f, 20, 20), 5, 2);
    Put("x_W", walls.Build());
    Put("x_I", grid.Build());
    AttachPart("x_B");

    CFieldCharaProbe probe(&m_field);
    EXPECT_TRUE(probe.HasHeightGrid());
    u32 uAttr = 0;
    EXPECT_FLOAT_EQ(probe.GetGridHeight(P(0, 10.0f, 0), &uAttr, true), 5.0f);
    EXPECT_EQ(uAttr, 2u);
    // No ground mesh was attached, so this height of 5 can only come from the grid.
    EXPECT_FLOAT_EQ(probe.GetGroundHeight(P(0, 10.0f, 0), nullptr, nullptr, 0, nullptr), 5.0f);

    CharaMoveQuery q;
    q.Set(P(0, 10.0f, 0), P(30.0f, 10.0f, 0), nullptr, 10.0f, 1, 1, 0, 0.0f);
    probe.TestMeshes(&hit, q.vStart, q.vEnd, q.vStart, CHARA_MESH_WALL, &q, 0.0f);
    ASSERT_EQ(hit.bHit, 1);
    EXPECT_NEAR(hit.vStop.x, 30.0f, 1e-3f);
    EXPECT_EQ(hit.uAttribute, TOUCH_WALL | 0x5u);
    // The normal points back towards the start of the sweep, along -x.
    EXPECT_LT(hit.vNormal.x, -0.99f);
    // No placed objects: the object sweep finds nothing.
    probe.TestObjects(&hit, q.vStart, q.vEnd, q.vStart, CHARA_MESH_WALL, &q, 0.0f, nullptr, 0);
    // The same hit struct held the wall hit a moment ago, so the sweep has to reset it even when
    // there is nothing to test.
    EXPECT_EQ(hit.bHit, 0);
}

}  // namespace
