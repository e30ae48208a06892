// Drawing groups: states, techniques, constants, textures, scrolling, cull
// modes, instance matrices and the visibility tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/ccamera.h"
#include "graphics/ctexture.h"
#include "model_fixture.h"

namespace {

// Loads the techniques before the body of each test, because a model's entries pick up their
// technique pointers while it is built. Without them a material has no main technique and its
// ranges are not drawn.
class ModelDraw : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        LoadTechniques();
    }

};

TEST_F(ModelDraw, DrawsAGroupWithItsTechniqueStatesAndMatrices)
{
    CKmd_Toon* pModel = Build(QuadModel());
    const Matrix44 instance = Translation(5, 0, 0);
    Matrix44 identity;
    identity.InitIdentity();
    // Sets the instance matrix, view and projection in one call. Different axes are used, x = 5
    // for the instance and z = -10 for the view, so the constants below show which matrix reached
    // which register.
    pModel->SetMatrices(identity, &instance, Translation(0, 0, -10), identity, 1);

    // Sets the depth states before any group is drawn. The order is BeginDraw, the groups, then
    // EndDraw, and each returns 1 on success.
    EXPECT_EQ(pModel->BeginDraw(), 1);
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_FUNC), 4u) << "less or equal";
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_WRITE_ENABLE), 1u);
    ASSERT_EQ(pModel->DrawGroup(0), 1);
    EXPECT_EQ(pModel->EndDraw(), 1);

    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const plat::DrawRecord& draw = draws[0];
    EXPECT_TRUE(draw.Ok()) << (draw.pszError ? draw.pszError : "");
    EXPECT_EQ(draw.eCall, plat::DRAW_INDEXED_PRIMITIVE);
    EXPECT_EQ(draw.ePrimitive, plat::PRIM_TRIANGLE_LIST);
    EXPECT_EQ(draw.uPrimitiveCount, 2u);
    EXPECT_EQ(draw.uMinIndex, 0u);
    // The vertex count is derived from the range's index limits: 3 - 0 + 1 = 4.
    EXPECT_EQ(draw.uNumVertices, 4u);
    EXPECT_EQ(draw.uStartIndex, 0u);
    EXPECT_EQ(draw.uPixelShader, TechniqueShader(TECH_TOON));
    EXPECT_EQ(draw.aStreams[0].uBuffer, Serial(pModel->GetVertexBuffer()));
    EXPECT_EQ(draw.aStreams[0].uStride, 20u);
    EXPECT_EQ(draw.uIndexBuffer, Serial(pModel->GetGroup(0)->pEntries[1].pIndexBuffer));
    // The device declaration is taken from the shared cache at the model's declaration index, 16
    // for position, packed normal and one coordinate set.
    EXPECT_EQ(draw.uDeclaration, Serial(GetRenderStateCache().apDecl[16]));
    EXPECT_EQ(draw.RenderState(plat::RS_CULL_MODE), u32(plat::CULL_NONE));
    // Register 3 carries the translation row of the world matrix, so its first component is the
    // instance's x. Register 11 is the same row after view and projection, with the view's -10 in
    // z.
    EXPECT_EQ(draw.VsConstant(3)[0], 5.0f) << "world: instance matrix 0";
    EXPECT_EQ(draw.VsConstant(11)[2], -10.0f) << "world x the model's view x projection";
    EXPECT_TRUE(pModel->IsDrawReady());
    EXPECT_EQ(pModel->GetCurrentTechnique(), pModel->GetGroup(0)->pEntries[0].apTechnique[KMD_TECH_MAIN]);
    EXPECT_EQ(GetRenderStateCache().iCurrentPass, 0);
}

TEST_F(ModelDraw, NothingIsDrawnWithoutAModelAGroupOrAVisibleColour)
{
    CKmd unloaded;
    EXPECT_EQ(unloaded.BeginDraw(), -1);
    EXPECT_EQ(unloaded.DrawGroup(0), -1);
    EXPECT_EQ(unloaded.EndDraw(), -1);
    EXPECT_TRUE(m_pRecorder->calls.empty()) << "no device call for a model that is not loaded";

    CKmd_Toon* pModel = Build(QuadModel());
    EXPECT_EQ(pModel->DrawGroup(1), -1);
    EXPECT_EQ(pModel->DrawGroup(-1), -1);
    // The model colour is global, and an alpha of 0 makes the whole group draw return -1. It is
    // set back below so that later draws are not affected.
    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(pModel->DrawGroup(0), -1);
    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));

    // Released buffers: the material is prepared but nothing is drawn.
    pModel->ReleaseDeviceObjects();
    // The return value 1 says that the group was processed, not that something reached the device.
    // IsDrawReady tells the difference.
    EXPECT_EQ(pModel->DrawGroup(0), 1);
    EXPECT_FALSE(pModel->IsDrawReady());
    EXPECT_TRUE(Draws().empty());
    pModel->CreateDeviceObjects();
}

// Entries run in order and a material decides whether the ranges after it may draw. The first
// range has no material yet and the second follows one without a technique, so both are skipped.
// The third follows material 0 and draws. The closing value entry draws nothing.
TEST_F(ModelDraw, RangesDrawOnlyAfterAUsableMaterial)
{
    KmdDesc d = QuadModel();
    d.materials.push_back(KmdMaterialDesc("NONE", 2));  // names no technique
    d.ranges.push_back({0x00010001, 1});                // 16-bit indices: one triangle
    d.groups[0].commands = {KmdCommand(KMD_CMD_PRIMITIVES, 0), KmdCommand(KMD_CMD_MATERIAL, 1),
                            KmdCommand(KMD_CMD_PRIMITIVES, 0), KmdCommand(KMD_CMD_MATERIAL, 0),
                            KmdCommand(KMD_CMD_PRIMITIVES, 1), KmdCommand(KMD_CMD_VALUE, 3)};
    CKmd_Toon* pModel = Build(d);
    ASSERT_EQ(pModel->DrawGroup(0), 1);
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].uPrimitiveCount, 1u) << "the low 16 bits of 0x00010001";
    EXPECT_EQ(draws[0].uMinIndex, 1u);
    // The range starts at triangle 1, whose indices run from 1 to 3, so 3 - 1 + 1 = 3 vertices.
    EXPECT_EQ(draws[0].uNumVertices, 3u);
}

// The error flags are shared by all models, so they are cleared before and after. The group holds
// one range, so each armed failure is used up by one DrawGroup. An invalid call leaves the flags
// alone, while running out of video memory sets the device bit.
TEST_F(ModelDraw, AFailedDrawSetsTheDrawErrorBitForDeviceErrorsOnly)
{
    CKmd_Toon* pModel = Build(QuadModel());
    ClearDrawErrorFlags();
    Checked()->FailNextDraws(1, plat::RESULT_INVALID_CALL);
    pModel->DrawGroup(0);
    EXPECT_EQ(GetDrawErrorFlags(), 0u);
    Checked()->FailNextDraws(1, plat::RESULT_OUT_OF_VIDEO_MEMORY);
    pModel->DrawGroup(0);
    EXPECT_EQ(GetDrawErrorFlags(), DRAW_ERROR_DEVICE);
    ClearDrawErrorFlags();
}

// The remapping happens at the build: the entry of the plain model in mode 1 already holds
// technique 75 instead of 3 before anything is drawn. Changing the mode afterwards would therefore
// not be enough.
TEST_F(ModelDraw, ModeOneUsesTheRemappedTechniques)
{
    KmdDesc d = QuadModel();
    d.materials[0].shader = "MODE";  // technique 3
    CKmd* pPlain = Build<CKmd>(d, 0);
    CKmd* pRemapped = Build<CKmd>(d, 1);
    CKmd_Toon* pToon = Build(d, 1);
    EXPECT_EQ(TechniqueNumber(pPlain->GetGroup(0)->pEntries[0].apTechnique[KMD_TECH_MAIN]), 3);
    EXPECT_EQ(TechniqueNumber(pRemapped->GetGroup(0)->pEntries[0].apTechnique[KMD_TECH_MAIN]), 75);
    EXPECT_EQ(TechniqueNumber(pToon->GetGroup(0)->pEntries[0].apTechnique[KMD_TECH_MAIN]), 3)
        << "toon models keep the shader's own number";
    pRemapped->DrawGroup(0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].uPixelShader, TechniqueShader(75));
}

// Slots bind their table texture (or its override) and set their texture
// constant; a slot naming no texture binds nothing and keeps its constant.
TEST_F(ModelDraw, MaterialsBindTexturesOverridesAndTextureConstants)
{
    CTexture set;
    MakeTargets(&set, 3);
    CTexture over;
    MakeTargets(&over, 2);

    KmdDesc d = QuadModel();
    KmdMaterialDesc& m = d.materials[0];
    m.iSlotCount = 3;
    // The fields begin with the stage and the texture number, followed by the scale that goes to
    // the texture constant.
    m.aSlot[0] = {0, 0, {0.25f, 0.5f}, 0, 0};
    m.aSlot[1] = {1, 200, {7.0f, 7.0f}, 0, 0};   // no such table slot
    m.aSlot[2] = {2, 1, {8.0f, 8.0f}, 0, 0};     // table slot left empty
    CKmd_Toon* pModel = Build(d);
    pModel->SetTexture(set.GetEntry(0), 0);
    // Table slot 1 has no texture of its own. The override only replaces a texture that is
    // present, so stage 2 stays unbound.
    pModel->SetOverrideTexture(1, &over, 1);     // an override alone binds nothing

    StdShaderConstants& std = GetStdShaderConstants();
    // Filled with 9 beforehand, so a constant that the draw wrote can be told from one it left
    // alone.
    for (Vector4& v : std.avUvVector) v = Vector4(9.0f, 9.0f, 9.0f, 9.0f);
    pModel->DrawGroup(0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].Texture(0), Serial(set.GetEntry(0)->GetTexture()));
    EXPECT_EQ(Draws()[0].Texture(1), 0u);
    EXPECT_EQ(Draws()[0].Texture(2), 0u);
    EXPECT_EQ(std.avUvVector[0].x, 0.25f);
    EXPECT_EQ(std.avUvVector[0].y, 0.5f);
    // z and w carry the scroll offsets, so a slot that does not scroll has 0 there.
    EXPECT_EQ(std.avUvVector[0].z, 0.0f);
    EXPECT_EQ(std.avUvVector[1].x, 9.0f) << "index 200 leaves its constant";
    EXPECT_EQ(std.avUvVector[2].x, 9.0f) << "an empty table slot leaves its constant";
    EXPECT_EQ(Draws()[0].VsConstant(168)[1], 0.5f) << "uploaded as g_vecUVScale";

    // An override replaces the table's texture wherever the slot is used.
    pModel->SetOverrideTexture(0, &over, 0);
    pModel->DrawGroup(0);
    EXPECT_EQ(Draws().back().Texture(0), Serial(over.GetEntry(0)->GetTexture()));
    // Overrides are kept beside the table and not written into it, so clearing them brings the
    // original texture back.
    pModel->ClearOverrideTextures();
    pModel->DrawGroup(0);
    EXPECT_EQ(Draws().back().Texture(0), Serial(set.GetEntry(0)->GetTexture()));

    set.Release();
    over.Release();
}

// A U speed of 51 gives a period of 255 / 51 = 5: the phase runs from 1.0
// up past 5.0 by 1/300 an update and then drops back by 5. The texture
// constant's z is 51 / 255 x the phase. A negative speed has the same period.
TEST_F(ModelDraw, TextureScrollPhasesRunAndWrap)
{
    CTexture set;
    MakeTargets(&set, 1);
    CKmd_Toon* pModel = Build(QuadModel());
    const DrawEntry& entry = pModel->GetGroup(0)->pEntries[0];

    // Starting a scroll sets the phase to 1.0 and writes the speeds into the material record.
    pModel->StartTextureScroll(0, 0, 51, -51);
    EXPECT_EQ(entry.afScrollU[0], 1.0f);
    // Looks at the material record inside the image. The speeds and the scrolling mark live there,
    // while the running phases live in the draw entry.
    const KmdMaterialView material(entry.pData);
    EXPECT_EQ(material.GetScrollU(0), 51);
    EXPECT_EQ(material.GetScrolling(0), 1);

    pModel->Update();
    EXPECT_EQ(entry.afScrollU[0], 1.0f) << "no texture in the slot: no scrolling";
    pModel->SetTextures(&set);

    const f32 fStep = 1.0f / 300.0f;
    f32 fPrevious = entry.afScrollU[0];
    s32 iUpdates = 0;
    // Runs until the phase falls, which is the wrap. fPrevious then holds the last value before
    // it. The limit of 2000 ends the loop if the phase stops wrapping.
    while (entry.afScrollU[0] >= fPrevious && iUpdates < 2000) {
        fPrevious = entry.afScrollU[0];
        pModel->Update();
        ++iUpdates;
    }
    EXPECT_NEAR(fPrevious, 5.0f, 2 * fStep);
    EXPECT_NEAR(entry.afScrollU[0], fPrevious + fStep - 5.0f, 1e-4f);
    EXPECT_EQ(entry.afScrollV[0], entry.afScrollU[0]) << "the negative speed's phase grows the same way";
    // From 1.0 to 5.0 at 1/300 an update takes 4 x 300 = 1200 updates. The tolerance covers the
    // rounding that adds up over so many small steps.
    EXPECT_NEAR(iUpdates, 1200, 2);

    pModel->DrawGroup(0);
    EXPECT_NEAR(GetStdShaderConstants().avUvVector[0].z, 0.2f * entry.afScrollU[0], 1e-6f);
    // The sign of the speed is applied here and not in the phase: -51 / 255 = -0.2 times a
    // positive phase.
    EXPECT_NEAR(GetStdShaderConstants().avUvVector[0].w, -0.2f * entry.afScrollV[0], 1e-6f);

    // Frozen phases stay; a stop clears the speeds but keeps the phases.
    const f32 fPhase = entry.afScrollU[0];
    pModel->SetScrollFrozen(1);
    pModel->Update();
    EXPECT_EQ(entry.afScrollU[0], fPhase);
    pModel->SetScrollFrozen(0);
    // A stop zeroes the speeds and the scrolling mark in the record. Update then skips the slot,
    // so the phase stays where it was.
    pModel->StopTextureScroll(0, 0);
    EXPECT_EQ(material.GetScrollU(0), 0);
    EXPECT_EQ(material.GetScrolling(0), 0);
    pModel->Update();
    EXPECT_EQ(entry.afScrollU[0], fPhase);
    pModel->StartTextureScroll(1, 0, 51, 0);  // no such group
    EXPECT_EQ(material.GetScrollU(0), 0);

    set.Release();
}

TEST_F(ModelDraw, CullModesOverridesAndInstanceMatrices)
{
    KmdDesc d = QuadModel();
    d.groups.push_back(d.groups[0]);
    d.groups[1].uGroupFlags = 1;
    CKmd_Toon* pModel = Build(d);
    EXPECT_EQ(pModel->GetGroupCullMode(1), 1);
    // Valid modes are 0 to 2, so 3 serves as the answer for a group that does not exist, above or
    // below the range.
    EXPECT_EQ(pModel->GetGroupCullMode(2), 3) << "the group count itself";
    EXPECT_EQ(pModel->GetGroupCullMode(-1), 3);
    pModel->DrawGroup(1);
    // The draws in this test show the mapping: mode 0 is no culling, 1 is clockwise and 2 is
    // counter-clockwise.
    EXPECT_EQ(DeviceState(plat::RS_CULL_MODE), u32(plat::CULL_CW));
    pModel->SetGroupCullMode(0, 2);
    pModel->SetGroupCullMode(0, 3);   // ignored
    pModel->SetGroupCullMode(5, 1);   // ignored
    EXPECT_EQ(pModel->GetGroupCullMode(0), 2);
    pModel->DrawGroup(0);
    EXPECT_EQ(DeviceState(plat::RS_CULL_MODE), u32(plat::CULL_CCW));
    // The override wins over the group's own mode, here 0 over 1, without changing what
    // GetGroupCullMode reports.
    pModel->SetCullOverride(0);
    pModel->DrawGroup(1);
    EXPECT_EQ(DeviceState(plat::RS_CULL_MODE), u32(plat::CULL_NONE));
    pModel->SetAllGroupCullModes(1);
    EXPECT_EQ(pModel->GetGroupCullMode(0), 1);

    // Capacity 2: up to two instance matrices; more change nothing.
    CKmd_Toon* pTwo = Build(QuadModel(), 0, 2);
    const Matrix44 three[3] = {Translation(1, 0, 0), Translation(2, 0, 0), Translation(3, 0, 0)};
    pTwo->SetInstanceMatrices(three, 2);
    EXPECT_EQ(pTwo->GetInstancesInUse(), 2);
    // Three matrices exceed the capacity, so the call is refused as a whole and not cut down to
    // two. Had it copied, matrix 1 would now have x = 3 instead of 2.
    pTwo->SetInstanceMatrices(three + 1, 3);
    EXPECT_EQ(pTwo->GetInstancesInUse(), 2);
    Matrix44 m;
    pTwo->GetInstanceMatrix(&m, 1);
    EXPECT_EQ(m.row[3].x, 2.0f);
    // Filled with 7 first, so an untouched output can be recognised after the call for a matrix
    // that does not exist.
    m = Translation(7, 7, 7);
    pTwo->GetInstanceMatrix(&m, 2);
    EXPECT_EQ(m.row[3].x, 7.0f) << "no third matrix";
}

TEST_F(ModelDraw, VisibilityTestsUseTheCameraAndTheBoxes)
{
    CCamera camera;
    camera.SetPosition(Vector4(0.0f, 0.0f, 10.0f, 1.0f));
    camera.SetTarget(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    // Looking from z = 10 towards the origin, the camera sees depths from z = 9 down to z = -90. A
    // box at -500 is 510 away and falls outside.
    camera.SetNearFar(1.0f, 100.0f);
    camera.Update();

    CKmd_Toon* pModel = Build(QuadModel(), 2);
    Matrix44 world;
    world.InitIdentity();
    const Matrix44 far = Translation(0, 0, -500);
    const Vector4 vCentre(0.0f, 0.0f, 0.0f, 1.0f), vHalf(1.0f, 1.0f, 1.0f, 1.0f);
    // Without a camera there is nothing to test against, so the box counts as visible.
    EXPECT_EQ(pModel->TestBoxInView(nullptr, &world, vCentre, vHalf, 0), 1);
    EXPECT_EQ(pModel->TestBoxInView(&camera, &world, vCentre, vHalf, 0), 1);
    EXPECT_EQ(pModel->TestBoxInView(&camera, &far, vCentre, vHalf, 0), 0) << "beyond the far plane";
    // The early answers differ: an existing group without a world matrix gives 0, whereas a group
    // that does not exist or a missing camera gives 1. Group -1 stands for the whole model's box.
    EXPECT_EQ(pModel->IsGroupInView(0, &camera, nullptr, nullptr), 0);
    EXPECT_EQ(pModel->IsGroupInView(1, &camera, nullptr, nullptr), 1);
    EXPECT_EQ(pModel->IsGroupInView(0, nullptr, &far, nullptr), 1);
    EXPECT_EQ(pModel->IsGroupInView(0, &camera, &far, nullptr), 0);
    EXPECT_EQ(pModel->IsGroupInView(-1, &camera, &world, nullptr), 1);

    Vector4 vC, vH;
    const Vector4 vScale(2.0f, 2.0f, 2.0f, 1.0f);
    ASSERT_TRUE(pModel->GetGroupBounds(-1, &vC, &vH, &vScale));
    EXPECT_EQ(vC.y, 3.0f) << "the model box (top 3), centre 1.5, doubled";
    // Half the height of the model box is (3 - 0) / 2 = 1.5, and the scale of 2 makes it 3.
    EXPECT_EQ(vH.y, 3.0f);
    EXPECT_FALSE(pModel->GetGroupBounds(1, &vC, &vH, nullptr));
    // The group keeps its own box, whose centre is at y = 1. Only the model's box has its top
    // raised.
    pModel->GetGroupCentre(&vC, 0);
    EXPECT_EQ(vC.y, 1.0f);

    // Mode 2 tests groups and the model with the first instance matrix.
    EXPECT_TRUE(pModel->IsGroupVisible(0)) << "no camera yet";
    pModel->SetCamera(&camera);
    EXPECT_TRUE(pModel->IsGroupVisible(0));
    EXPECT_TRUE(pModel->IsModelVisible());
    pModel->SetInstanceMatrices(&far, 1);
    EXPECT_FALSE(pModel->IsGroupVisible(0));
    EXPECT_FALSE(pModel->IsModelVisible());
    EXPECT_TRUE(pModel->IsGroupVisible(1)) << "no such group";
    // The second argument asks for the visibility test, and the outline is refused before anything
    // is drawn.
    EXPECT_EQ(pModel->DrawOutlineGroup(0, 1), -1) << "a tested outline of an invisible group";

    // Same camera and same distant matrix as above, so the mode alone accounts for the different
    // answer.
    CKmd_Toon* pPlain = Build(QuadModel(), 0);
    pPlain->SetCamera(&camera);
    pPlain->SetInstanceMatrices(&far, 1);
    EXPECT_TRUE(pPlain->IsGroupVisible(0)) << "only mode 2 tests groups";
    EXPECT_TRUE(pPlain->IsModelVisible());

    // Mode 2 also keeps view x projection.
    pModel->SetViewMatrix(Translation(1, 0, 0));
    pModel->SetProjectionMatrix(Translation(0, 2, 0));
    // The product is not refreshed by the setters, so this call has to follow both of them. The
    // two translations add up to x = 1 and y = 2 in row 3.
    pModel->UpdateViewProjection();
    EXPECT_EQ(pModel->GetViewProjection().row[3].x, 1.0f);
    EXPECT_EQ(pModel->GetViewProjection().row[3].y, 2.0f);
    pPlain->UpdateViewProjection();
    // Even an identity matrix would have 1 here, so the 0 shows that no product was stored for a
    // model in another mode.
    EXPECT_EQ(pPlain->GetViewProjection().row[0].x, 0.0f);
}

// The setters write to the shared constants and not to a model. Each matrix gets its own x value,
// so a setter that stored into the wrong field would be noticed.
TEST_F(ModelDraw, SecondaryMatricesAreKeptWithTheStandardConstants)
{
    SetSecondaryWorldMatrix(Translation(1, 0, 0));
    SetSecondaryViewMatrix(Translation(2, 0, 0));
    SetSecondaryProjectionMatrix(Translation(3, 0, 0));
    EXPECT_EQ(GetStdShaderConstants().mSecondaryWorld.row[3].x, 1.0f);
    EXPECT_EQ(GetStdShaderConstants().mSecondaryView.row[3].x, 2.0f);
    EXPECT_EQ(GetStdShaderConstants().mSecondaryProjection.row[3].x, 3.0f);
}

}  // namespace
