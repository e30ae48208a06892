/*
 * Checks what a playable character draws and which effects it starts, using recorded calls in
 * place of a picture. Most tests write resource packs, load a character from them and bring its
 * matrices up to date, then call a draw or effect method and compare the rows, draw counts, device
 * state or effect list it left behind. Others build a bare character by hand where only one row or
 * method matters. The records keep growing through a test, so a check either clears them first or
 * takes the difference from an earlier count.
 */
#include <cmath>
#include <cstring>

#include "graphics/prim_drawer.h"
#include "chara/playable/playable_fixture.h"

namespace playable {
namespace {

Matrix44 Identity()
{
    Matrix44 m;
    m.InitIdentity();
    return m;
}

class Draw : public PlayableTest {
protected:
    // Node matrices build on the world matrix and attachments on the node matrices, so the three
    // calculations run in this order. The base class's CalcNodes is named outright, which bypasses
    // any override further down.
    TestPlayable* Loaded(bool bCos)
    {
        WritePacks(bCos);
        TestPlayable* p = LoadOne();
        p->C().bShown = 1;
        p->CalcWorldMatrix();
        p->CCast::CalcNodes();
        p->CalcAttachMatrices();
        return p;
    }
    // This is a running total for the whole test, so callers subtract the count taken before the
    // call they examine.
    size_t Count() const { return Draws().size(); }
};

TEST_F(Draw, HeadUnderItsFaceLightThenHairWeaponsAccessoriesAndBody)
{
    TestPlayable* p = Loaded(true);
    // The face light: (0, 0, -1) from the head node turned 30 degrees about Y.
    const Vector4 d = p->GetFaceLightDir();
    // sin 30 is 0.5 and cos 30 is 0.8660254. The absolute value accepts a turn in either
    // direction.
    EXPECT_NEAR(std::fabs(d.x), 0.5f, 1e-4f);
    EXPECT_NEAR(d.z, -0.8660254f, 1e-4f);
    EXPECT_FLOAT_EQ(d.w, 0.5f);
    EXPECT_NEAR(p->GetHeadMatrix().row[3].y, 1.5f, 1e-5f) << "the body's head node";
    CharLightSet* pLight = CPlayableCharacter::GetSceneLight(0);
    ASSERT_NE(pLight, nullptr);
    const Vector4 scene(0.0f, -1.0f, 0.0f, 0.0f);
    // The scene light points straight down, unlike the face light, so the direction recorded with
    // each row tells which of the two was in place.
    pLight->vDirection = scene;
    EXPECT_TRUE(p->Draw(Identity(), Identity()));
    // Then the second (toon) pass, which cast flag 5 asks for.
    const std::vector<s32> order = {CHARA_ROW_HEAD,      CHARA_ROW_HAIR, CHARA_ROW_WEAPON, CHARA_ROW_ACCESSORY, 100,
                                    CHARA_ROW_HEAD,      CHARA_ROW_HAIR, CHARA_ROW_WEAPON, CHARA_ROW_ACCESSORY, 101};
    EXPECT_EQ(p->rows, order);
    ASSERT_GE(p->light0.size(), 2u);
    EXPECT_FLOAT_EQ(p->light0[0].z, d.z) << "the head draws under the face light";
    EXPECT_FLOAT_EQ(p->light0[1].y, -1.0f) << "the hair under the scene's";
    EXPECT_FLOAT_EQ(pLight->vDirection.y, -1.0f) << "restored";
    EXPECT_EQ(CPlayableCharacter::GetSceneLight(2), nullptr);
    // Without weapons drawn; not shown or inactive: nothing.
    p->rows.clear();
    p->SetDrawWeapons(false);
    // Without this flag the toon pass drops out, which leaves one pass of four entries once the
    // weapon is gone too.
    p->ClearFlag(CAST_FLAG_SECOND_PASS);
    p->Draw(Identity(), Identity());
    EXPECT_EQ(p->rows, (std::vector<s32>{CHARA_ROW_HEAD, CHARA_ROW_HAIR, CHARA_ROW_ACCESSORY, 100}));
    p->rows.clear();
    p->C().bShown = 0;
    EXPECT_FALSE(p->Draw(Identity(), Identity()));
    EXPECT_TRUE(p->rows.empty());
}

TEST_F(Draw, StageGroupsAndTexturesReplaceTheBodyRowsOwn)
{
    TestPlayable* p = Loaded(true);
    CModelInst* pBody = p->GetModelInst(CHARA_ROW_BODY);
    ASSERT_NE(pBody, nullptr);
    // The row's own textures must be noted before the first draw, because drawing with a stage
    // table replaces them on the instance.
    const CTexture* pOwn = pBody->GetTexture();
    // These counts follow from the costume "BREAK" table in the fixture, whose third stage lists
    // no groups and so draws nothing.
    const size_t expect[3] = {3, 1, 0};  // groups {0, 1, 2}, {0}, none
    for (s32 s = 0; s < 3; ++s) {
        p->SetStage(s);
        const size_t uBefore = Count();
        p->DrawBodyRows(Identity(), Identity(), Identity(), 0, 0, 0);
        EXPECT_EQ(Count() - uBefore, expect[s]) << "stage " << s;
        EXPECT_EQ(pBody->GetTexture(), p->GetStageTextures(s)) << "stage " << s;
    }
    EXPECT_NE(pOwn, p->GetStageTextures(0));
    // Without a stage table every group draws with the row's own textures.
    p->SetStageTable(nullptr);
    // The loop left the textures of stage 2 on the instance, so the row's own are put back by hand
    // before drawing without a table.
    pBody->SetTexture(const_cast<CTexture*>(pOwn));
    const size_t uBefore = Count();
    p->DrawBodyRows(Identity(), Identity(), Identity(), 0, 0, 0);
    EXPECT_EQ(Count() - uBefore, 3u);
    EXPECT_EQ(pBody->GetTexture(), pOwn);
}

TEST_F(Draw, TheShadowQuadLiesOnTheGroundUnlessEventDriven)
{
    TestPlayable* p = Loaded(false);
    CTexture shadow;
    shadow.Init();
    ASSERT_EQ(shadow.CreateEmpty("shadow", 1), 1);
    // The shadow texture is handed over through pLightSet. The pointer is cleared at the end of
    // the test, before the local texture is released.
    p->C().pLightSet = &shadow;
    p->C().bDrawShadow = 1;
    CCharaWorldField field;
    p->SetFieldCtrl(&field);
    p->SetSectorWidth(2.0f);
    InitPrimTechniques();
    p->SetPosition(Vector4(1.0f, 6.0f, 2.0f, 0.0f));
    p->CalcWorldMatrix();
    p->DrawPassB(Identity(), Identity());
    EXPECT_EQ(m_links.nProbes, 1);
    EXPECT_FLOAT_EQ(GetPrimDrawer().mWorld.row[3].y, -20.0f) << "placed on the ground point";
    EXPECT_FLOAT_EQ(GetPrimDrawer().mWorld.row[3].x, 1.0f);
    EXPECT_EQ(GetPrimDrawer().iVertexType, PRIM_VERTEX_TEX);
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_WRITE_ENABLE), 1u) << "depth writes back on";
    p->SetEventDriven(true);
    p->DrawPassB(Identity(), Identity());
    EXPECT_EQ(m_links.nProbes, 1) << "no probe while event-driven";
    EXPECT_FLOAT_EQ(GetPrimDrawer().mWorld.row[3].y, 6.0f) << "at its own height";
    // Event mode is switched off again so that the missing field is the only reason left for not
    // probing.
    p->SetEventDriven(false);
    p->SetFieldCtrl(nullptr);
    p->DrawPassB(Identity(), Identity());
    EXPECT_EQ(m_links.nProbes, 1) << "no field: no shadow";
    p->C().pLightSet = nullptr;
    shadow.Release();
}

TEST_F(Draw, TheMarkerBarFollowsTheHpRatio)
{
    TestPlayable* p = NewPlayable();
    // Only the body row and the marker row get an instance; the other rows stay empty.
    const s32 counts[CHARA_ROW_COUNT] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    p->CreateModelRows(CHARA_ROW_COUNT, nullptr, 0, counts);
    CModelSetup body;
    body.nRow = CHARA_ROW_BODY;
    body.pModel = Build(PartModel({N("root"), N("head", 0, 1.5f)}));
    p->SetModel(body);
    CModelSetup marker;
    marker.nRow = PLAYABLE_MARKER_ROW;
    marker.pModel = Build(PartModel({N("mroot"), N("j_bar")}));
    p->SetModel(marker);
    CModelInst* pMarker = p->GetModelInst(PLAYABLE_MARKER_ROW);
    ASSERT_NE(pMarker, nullptr);
    struct Case {
        f32 fHp, fMax, fBar;
    };
    // The ratio is held between 0 and 1: 50/100 gives 0.5, 150/100 stops at 1 and -5/100 at 0. A
    // maximum of 0 gives an empty bar instead of a division by zero.
    for (const Case& c : {Case{50.0f, 100.0f, 0.5f}, Case{10.0f, 0.0f, 0.0f}, Case{150.0f, 100.0f, 1.0f},
                          Case{-5.0f, 100.0f, 0.0f}}) {
        p->S().fHp = c.fHp;
        p->S().fMaxHp = c.fMax;
        p->UpdateHpMarker();
        // Node 1 is j_bar, and the x of its first matrix row is the bar's length.
        EXPECT_FLOAT_EQ(pMarker->GetLocalMatrix(1)->row[0].x, c.fBar) << c.fHp << "/" << c.fMax;
    }
    // The marker draws with depth writes off and on again.
    p->SetFlag(CAST_FLAG_ACTIVE);
    p->CalcWorldMatrix();
    const size_t uBefore = Count();
    p->DrawHpGauge(Identity(), Identity());
    EXPECT_GT(Count(), uBefore);
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_WRITE_ENABLE), 1u);
}

TEST_F(Draw, NeverStackedEffectsEndTheEarlierUnlessPersistent)
{
    TestPlayable* p = NewPlayable();
    for (s32 id : {34, 35, 59}) {
        m_bank2.stops.clear();
        // The third argument marks an effect as persistent. The first play is not, so the second
        // one ends it; the second is, so the third play ends nothing and the stop count stays at
        // 1.
        const s32 hFirst = p->PlayEffectAtNode(id, -1, 0, 0);
        const s32 hKept = p->PlayEffectAtNode(id, -1, 1, 0);
        EXPECT_EQ(m_bank2.stops.size(), 1u) << id;
        EXPECT_EQ(m_bank2.stops[0].first, hFirst) << id;
        p->PlayEffectAtNode(id, -1, 0, 0);
        EXPECT_EQ(m_bank2.stops.size(), 1u) << id << ": the persistent one stays";
        EXPECT_EQ(m_bank2.stopped.count(hKept), 0u);
    }
    m_bank2.stops.clear();
    p->PlayEffectAtNode(40, -1, 0, 0);
    p->PlayEffectAtNode(40, -1, 0, 0);
    EXPECT_TRUE(m_bank2.stops.empty()) << "other effects stack";
    p->SetPosition(Vector4(3.0f, 4.0f, 5.0f, 0.0f));
    p->C().nHandRow = 2;
    p->PlayEffectAtNode(41, 6, 1, 1);
    const EffectParam& e = m_bank2.plays.back();
    EXPECT_EQ(e.iModelRow, 2);
    EXPECT_EQ(e.iNode, 6);
    EXPECT_EQ(e.bPersistent, 1);
    EXPECT_EQ(e.pOwner, static_cast<CCast*>(p));
    // Node -1 means no node, so the effect is placed at the character's position, whose y is 4.
    p->PlayEffectAtNode(42, -1, 0, 0);
    EXPECT_FLOAT_EQ(m_bank2.plays.back().position.y, 4.0f) << "at the cast without a node";
}

TEST_F(Draw, ShredsTakeTheFirstFreeIdAndLendTheCostumeTexture)
{
    TestPlayable* p = Loaded(true);
    ASSERT_NE(p->GetShredTexture(), nullptr);
    // The four shred ids run from 65 to 68. With the first two live, 67 is the lowest one free.
    m_bank2.live = {65, 66};
    EXPECT_GE(p->PlayShredEffect(), 0);
    EXPECT_EQ(m_bank2.plays.back().uEffectId, 67u);
    ASSERT_EQ(m_bank2.lent.size(), 1u);
    EXPECT_EQ(m_bank2.lent[0].first, "emd_tex_temp02");
    EXPECT_EQ(m_bank2.lent[0].second, p->GetShredTexture());
    m_bank2.live = {65, 66, 67, 68};
    // The count is taken before the call so that a play which merely returned -1 would still be
    // noticed.
    const size_t uPlays = m_bank2.plays.size();
    EXPECT_EQ(p->PlayShredEffect(), -1);
    EXPECT_EQ(m_bank2.plays.size(), uPlays) << "all four live: nothing";
    p->LendShredTexture();
    EXPECT_EQ(m_bank2.lent.back().first, "emd_tex_temp04");
}

TEST_F(Draw, EventPlacementAndNodeMatrices)
{
    TestPlayable* p = Loaded(false);
    p->SetEventTransform(Vector4(10.0f, 2.0f, -4.0f, 0.0f), Vector4());
    p->SetEventDriven(true);
    p->CalcWorldMatrix();
    EXPECT_FLOAT_EQ(p->GetWorldMatrixRef().row[3].x, 10.0f);
    EXPECT_FLOAT_EQ(p->GetWorldMatrixRef().row[3].z, -4.0f);
    p->CCast::CalcNodes();
    const Matrix44* pHead = p->GetRowNodeMatrix(CHARA_ROW_BODY, "head");
    ASSERT_NE(pHead, nullptr);
    // The event height of 2 plus the head node's offset of 1.5 gives 3.5.
    EXPECT_NEAR(pHead->row[3].y, 3.5f, 1e-4f);
    EXPECT_EQ(p->GetRowNodeMatrix(CHARA_ROW_BODY, "nothing"), nullptr);
    EXPECT_EQ(p->GetRowNodeMatrix(CHARA_ROW_BODY_UP, "head"), nullptr) << "no instance";
}

}  // namespace
}  // namespace playable

namespace playable {
namespace {

TEST_F(Draw, AttachMatricesScaleTurnAndOffsetFromTheNode)
{
    TestPlayable* p = NewPlayable();
    CharaAttachEntry e = MakeCharaAttach(1, 0);
    const f32 offset[3] = {0.0f, 0.0f, 3.0f};
    const f32 scale[3] = {2.0f, 2.0f, 2.0f};
    // The entry stores its numbers as raw words, so the floats are copied in bit for bit; a plain
    // assignment would convert them to integers. The offset fills words 3 to 5 of the first block
    // and the scale words 0 to 2 of the second.
    std::memcpy(&e.auAttachA[3], offset, sizeof(offset));
    std::memcpy(&e.auAttachB[0], scale, sizeof(scale));
    Matrix44 W;
    Mat44Translation(&W, 1.0f, 0.0f, 0.0f);
    Matrix44 N;
    Mat44Translation(&N, 0.0f, 5.0f, 0.0f);
    Matrix44 out;
    p->CalcAttachMatrix(&e, &out, &W, &N);
    EXPECT_FLOAT_EQ(out.row[0].x, 2.0f);
    EXPECT_FLOAT_EQ(out.row[3].x, 1.0f);
    EXPECT_FLOAT_EQ(out.row[3].y, 5.0f);
    // The offset arrives as 3 and not 6, so the scale of 2 does not stretch it. The x of 1 comes
    // from the world matrix and the y of 5 from the node.
    EXPECT_FLOAT_EQ(out.row[3].z, 3.0f);
    p->CalcAttachMatrix(&e, &out, &W, nullptr);
    EXPECT_FLOAT_EQ(out.row[3].y, 0.0f) << "the world alone without a node";
    Matrix44 keep = out;
    p->CalcAttachMatrix(nullptr, &out, &W, &N);
    EXPECT_FLOAT_EQ(out.row[3].z, keep.row[3].z) << "nothing without an entry";
}

TEST_F(Draw, CalcMovesTheHandRowToTheBodyAndStepsTheMarker)
{
    TestPlayable* p = Loaded(false);
    p->C().nBodyRow = CHARA_ROW_BODY;
    // The hand row starts on a different row than the body, so the check after Calc can only pass
    // if it was moved.
    p->C().nHandRow = CHARA_ROW_HAIR;
    p->C().bDrawHpGauge = 1;
    p->Calc();
    EXPECT_EQ(p->C().nHandRow, CHARA_ROW_BODY);
    EXPECT_NEAR(p->GetHeadMatrix().row[3].y, 1.5f, 1e-5f) << "the head matrix after the frame";
}

}  // namespace
}  // namespace playable
