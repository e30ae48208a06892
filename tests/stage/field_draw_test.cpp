// The field's parts drawn on the headless device: which pass draws which
// layer, in which order, the second pass without depth writes, and nothing
// while the backdrop hides the scenery.
#include <vector>

#include "system/cat/cat_fixture.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/model/model_fixture.h"
#include "stage/cfieldctrl.h"
#include "stage/ctouchpolymgr.h"
#include "system/cat_resident.h"
#include "system/cgamemem.h"
#include "system/fixed_arena.h"
#include "tools/field_archive_writer.h"

namespace {

class FieldDrawTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        LoadTechniques();
        GetGameMem()->Init();
        ASSERT_TRUE(SetupArenas());
        ASSERT_TRUE(GetTouchPolyMgr()->Init(CTouchPolyMgr::STAGE_SLOTS));
        ClearResidentRegistry();
        RegisterModelCatBuilder();
        m_field.Init();
        // Parts in archive order: "after", "back", "normal", "back".
        FieldArchiveDesc d;
        const std::vector<u8> quad = WriteFieldQuadModel(100.0f);
        d.models = {{"p_A", quad}, {"q_B", quad}, {"r_N", quad}, {"s", quad}};
        CatAssetInfo* pPack = m_field.GetFieldPack();
        ASSERT_NE(pPack, nullptr);
        GetGameMem()->AllocDataArea("FIELD_MEM", 1 << 20, 16);
        GetGameMem()->AllocModelArea("FIELD_MEM", 1 << 16, 16);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool("FIELD_MEM"), WriteFieldArchive(d), "data/field/d.cat"), 0);
        m_field.Build(nullptr, nullptr);
        ASSERT_EQ(m_field.GetPartCount(), 4);
        m_id.InitIdentity();
    }
    void TearDown() override
    {
        m_field.Release();
        SetCatObjectBuilder(CAT_OBJECT_MODEL, nullptr);
        GetTouchPolyMgr()->Term();
        GetGameMem()->Release();
        ReleaseArenas();
        ModelTest::TearDown();
    }
    // Draws recorded since the last call.
    std::vector<plat::DrawRecord> NewDraws()
    {
        const std::vector<plat::DrawRecord> all = Draws();
        std::vector<plat::DrawRecord> out(all.begin() + std::ptrdiff_t(m_uMark), all.end());
        m_uMark = all.size();
        return out;
    }
    // The vertex buffer of each draw since the last call.
    std::vector<u32> DrawnBuffers()
    {
        std::vector<u32> out;
        for (const plat::DrawRecord& d : NewDraws()) {
            EXPECT_TRUE(d.Ok()) << (d.pszError ? d.pszError : "");
            out.push_back(d.aStreams[0].uBuffer);
        }
        return out;
    }
    // The buffer part i draws from.
    u32 BufferOf(s32 i)
    {
        CField* p = m_field.GetPart(i);
        p->DrawBackLayer(m_id, m_id);
        p->Draw(m_id, m_id);
        p->DrawPassB(m_id, m_id);
        const std::vector<u32> b = DrawnBuffers();
        EXPECT_EQ(b.size(), 1u) << "each part draws in exactly one of its three operations";
        return b.empty() ? 0u : b[0];
    }

    CFieldCtrl m_field;
    Matrix44 m_id;
    size_t m_uMark = 0;
};

TEST_F(FieldDrawTest, PassesDrawTheLayersInOrder)
{
    NewDraws();
    const u32 uA = BufferOf(0);
    const u32 uB = BufferOf(1);
    const u32 uN = BufferOf(2);
    const u32 uPlain = BufferOf(3);
    EXPECT_NE(uA, uB);
    EXPECT_NE(uB, uN);

    // First pass: every back part, then the normal ones.
    m_field.DrawPass1(m_id, m_id);
    EXPECT_EQ(DrawnBuffers(), (std::vector<u32>{uB, uPlain, uN}));
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_WRITE_ENABLE), 1u);

    // Second pass: the after part, drawn without depth writes.
    m_field.DrawPass2(m_id, m_id);
    const std::vector<plat::DrawRecord> draws = NewDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].aStreams[0].uBuffer, uA);
    EXPECT_EQ(draws[0].RenderState(plat::RS_DEPTH_WRITE_ENABLE), 0u);
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_WRITE_ENABLE), 1u) << "depth writes back on after the pass";

    // The backdrop hides every part from the step that moves it to state 2.
    m_field.StartBackdrop(nullptr);
    m_field.DrawPass1(m_id, m_id);
    EXPECT_EQ(DrawnBuffers().size(), 3u);
    m_field.CalcAll();
    m_field.DrawPass1(m_id, m_id);
    m_field.DrawPass2(m_id, m_id);
    EXPECT_TRUE(DrawnBuffers().empty());
    m_field.EndBackdrop();
    m_field.DrawPass2(m_id, m_id);
    EXPECT_EQ(DrawnBuffers().size(), 1u);
}

TEST_F(FieldDrawTest, ATintedPartSetsTheModelColourOnlyForItsOwnDraw)
{
    const Vector4 dark(0.25f, 0.5f, 0.75f, 1.0f);
    m_field.StartTint(dark, 0.0f);  // no time: the colour at once
    m_field.DrawPass1(m_id, m_id);
    Vector4 colour;
    GetModelColor(&colour);
    EXPECT_EQ(colour.x, 1.0f) << "white again after the pass";
    EXPECT_EQ(colour.z, 1.0f);
    EXPECT_EQ(m_field.GetPart(0)->GetColor().x, 0.25f);
}

}  // namespace
