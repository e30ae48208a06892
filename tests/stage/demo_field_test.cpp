// The demo field archive, loaded into the field controller's pack and built.
#include <gtest/gtest.h>

#include "cat/cat_fixture.h"
#include "graphics/kmd/model_cat_builder.h"
#include "stage/cfieldctrl.h"
#include "stage_fixture.h"
#include "system/cat_resident.h"
#include "tools/field_archive_writer.h"

namespace {

class DemoFieldTest : public StageMemTest {
protected:
    void SetUp() override
    {
        StageMemTest::SetUp();
        ClearResidentRegistry();
        RegisterModelCatBuilder();
        m_field.Init();
    }
    void TearDown() override
    {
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
    ASSERT_TRUE(m_field.BuildCollision());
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
}

}  // namespace
