// The toon model's outline pass, its techniques and its shader-constant setters.
#include <gtest/gtest.h>

#include <bit>

#include "graphics/ctexture.h"
#include "model_fixture.h"

namespace {

// Builds small models with a chosen shader name, texture slot, vertex flags and mode, then checks
// what the build and the outline pass made of them. Results are read in three places: the
// technique pointers in a group's entries, the device's draw records and render states, and the
// global shader constants. Outlines are drawn one group at a time or for the whole model, and a
// refused group leaves no draw record. Render states and shader constants outlive the call that
// set them, so the order of setters and draws within a test matters.
class ToonModel : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        LoadTechniques();
    }
    // Looks only at the first entry of group 0, so the material under test has to be the one in
    // use there. An expected value of -1 stands for a technique the material does not have.
    static s32 Technique(const CKmd* pModel, s32 iRecord)
    {
        return TechniqueNumber(pModel->GetGroup(0)->pEntries[0].apTechnique[iRecord]);
    }
};

TEST_F(ToonModel, OutlineCullModesAreTheOppositeOfTheGroups)
{
    KmdDesc d = QuadModel();
    d.groups.push_back(d.groups[0]);
    // Group 1 is a copy of group 0 except for its flags, so only they could make the two results
    // differ.
    d.groups[1].uGroupFlags = 1;
    CKmd_Toon* pModel = Build(d);
    EXPECT_EQ(pModel->GetOutlineCullMode(0), 2) << "mode 0 gives 2";
    EXPECT_EQ(pModel->GetOutlineCullMode(1), 2) << "mode 1 gives 2";

    pModel->DrawOutlineGroup(1, 0);
    EXPECT_EQ(DeviceState(plat::RS_CULL_MODE), u32(plat::CULL_CCW));
    // The mode comes first and the group second, while the getter and the draw call start with the
    // group. The two calls that follow must leave group 1 at mode 1: 3 is not a mode, and 2 is one
    // past the last group.
    pModel->SetOutlineCullMode(1, 1);
    pModel->SetOutlineCullMode(3, 1);  // ignored
    pModel->SetOutlineCullMode(1, 2);  // no such group
    EXPECT_EQ(pModel->GetOutlineCullMode(1), 1);
    pModel->DrawOutlineGroup(1, 0);
    EXPECT_EQ(DeviceState(plat::RS_CULL_MODE), u32(plat::CULL_CW));
    pModel->SetAllOutlineCullModes(0);
    EXPECT_EQ(pModel->GetOutlineCullMode(0), 0);

    // The cull override holds for both passes.
    pModel->SetAllOutlineCullModes(2);
    // With outline mode 2 in force the pass would set CULL_CCW, so CULL_NONE there can come only
    // from the override.
    pModel->SetCullOverride(0);
    pModel->DrawGroup(1);
    EXPECT_EQ(DeviceState(plat::RS_CULL_MODE), u32(plat::CULL_NONE));
    pModel->DrawOutlineGroup(1, 0);
    EXPECT_EQ(DeviceState(plat::RS_CULL_MODE), u32(plat::CULL_NONE));
}

TEST_F(ToonModel, OutlineAndToonTechniquesByShaderModeAndInput)
{
    struct Case {
        const char* pszName;
        const char* pszShader;
        s32 iMode;
        bool bNormals;
        s32 iSlot0;
        s32 iOutline;  // -1: none
        s32 iToon;
    };
    // An outline technique needs a texture in slot 0 and vertex normals: the last two rows each
    // take one of these away from the second row and lose both techniques. The toon technique also
    // needs mode 3 and the toon material, so mode 0 gives 50 and -1, while mode 3 gives 50 and 86.
    const Case aCases[] = {
        {"toon material", "TOON", 0, true, 0, 50, -1},
        {"toon material in mode 3", "TOON", 3, true, 0, 50, 86},
        {"rim material in mode 3", "RIM1", 3, true, 0, 107, -1},
        {"no texture in slot 0", "TOON", 3, true, -1, -1, -1},
        {"no normals", "TOON", 3, false, 0, -1, -1},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        KmdDesc d = QuadModel();
        d.materials[0].shader = c.pszShader;
        d.materials[0].aSlot[0].iTexture = c.iSlot0;
        if (!c.bNormals) {
            // Both flags are cleared, because either one alone would still declare a normal.
            d.uFlags &= u16(~(KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL));
        }
        CKmd_Toon* pModel = Build(d, c.iMode);
        EXPECT_EQ(Technique(pModel, KMD_TECH_OUTLINE), c.iOutline);
        EXPECT_EQ(Technique(pModel, KMD_TECH_TOON), c.iToon);
        EXPECT_EQ(Technique(pModel, KMD_TECH_SECOND), 52);
    }
}

TEST_F(ToonModel, TheOutlinePassDrawsWithItsTechniqueAndDepthBias)
{
    KmdDesc rim = QuadModel();
    rim.materials[0].shader = "RIM1";
    KmdDesc plain = QuadModel();
    plain.materials[0].iSlotCount = 0;
    plain.materials[0].aSlot[0].iTexture = -1;
    CKmd_Toon* pToon = Build(QuadModel(), 3);
    CKmd_Toon* pRim = Build(rim, 3);
    CKmd_Toon* pPlain = Build(plain, 3);
    pToon->SetOutlineDepthBias(1.5f, -0.25f);
    f32 fSlope = 0.0f, fBias = 0.0f;
    pToon->GetOutlineDepthBias(&fSlope, &fBias);
    EXPECT_EQ(fSlope, 1.5f);
    EXPECT_EQ(fBias, -0.25f);

    EXPECT_EQ(pToon->BeginDraw(), 1);
    EXPECT_EQ(pToon->DrawOutlineGroup(0, 0), 1);
    // The switch is held per model, so each model is switched separately. The rim model has no
    // toon technique in mode 3 and therefore keeps its outline technique 107 even with the toon
    // pass on.
    pToon->SetToonPass(1);
    pToon->DrawAllOutlineGroups(0);
    pRim->SetToonPass(1);
    pRim->DrawOutlineGroup(0, 0);
    pPlain->DrawOutlineGroup(0, 0);
    EXPECT_EQ(pToon->EndDraw(), 1);

    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 3u) << "a material without an outline technique draws nothing";
    for (const plat::DrawRecord& draw : draws) {
        EXPECT_TRUE(draw.Ok()) << (draw.pszError ? draw.pszError : "");
    }
    EXPECT_EQ(draws[0].uPixelShader, TechniqueShader(50));
    EXPECT_EQ(draws[1].uPixelShader, TechniqueShader(86)) << "toon pass in mode 3";
    EXPECT_EQ(draws[2].uPixelShader, TechniqueShader(107)) << "rim: never 86";
    // Render states are raw 32-bit words, so the floats are compared by their bit patterns.
    EXPECT_EQ(draws[0].RenderState(plat::RS_DEPTH_BIAS), std::bit_cast<u32>(-0.25f));
    EXPECT_EQ(draws[0].RenderState(plat::RS_SLOPE_SCALE_DEPTH_BIAS), std::bit_cast<u32>(1.5f));
    EXPECT_EQ(draws[0].RenderState(plat::RS_CULL_MODE), u32(plat::CULL_CCW));
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_BIAS), 0u) << "back to 0 after the draw";
    EXPECT_EQ(DeviceState(plat::RS_SLOPE_SCALE_DEPTH_BIAS), 0u);
    // Starting from 1 proves that the zeros were written by the call.
    u32 uSlope = 1, uBias = 1;
    GetCurrentDepthBias(&uSlope, &uBias);
    EXPECT_EQ(uSlope, 0u);
    EXPECT_EQ(uBias, 0u);
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_ALPHA);
}

TEST_F(ToonModel, OutlinesOfTechniques28To30NeedAPositiveScalar)
{
    KmdDesc d = QuadModel();
    d.materials[0].shader = "SC28";
    d.materials[0].fScalar = 0.0f;
    // The two materials differ only in the scalar, 0 against 0.5, and group 1 selects the second,
    // so a difference between the groups' outlines is due to the scalar alone.
    d.materials.push_back(d.materials[0]);
    d.materials[1].fScalar = 0.5f;
    d.groups.push_back(KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 1), KmdCommand(KMD_CMD_PRIMITIVES, 0)}));
    CKmd_Toon* pModel = Build(d);
    pModel->DrawOutlineGroup(0, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_FALSE(pModel->IsDrawReady());
    pModel->DrawOutlineGroup(1, 0);
    EXPECT_EQ(Draws().size(), 1u);
    pModel->DrawGroup(0);
    EXPECT_EQ(Draws().size(), 2u) << "the ordinary pass does not test the scalar";
}

TEST_F(ToonModel, OutlineMaterialsBindStageOneAlsoAsAVertexTexture)
{
    CTexture set;
    MakeTargets(&set, 2);
    KmdDesc d = QuadModel();
    d.materials[0].iSlotCount = 2;
    d.materials[0].aSlot[1].iTexture = 1;
    d.materials[0].aSlot[1].iStage = 1;
    CKmd_Toon* pModel = Build(d);
    pModel->SetTextures(&set);
    // The value 9 is a marker: had the outline pass written its texture constants, the first
    // vector would no longer hold it.
    for (Vector4& v : GetStdShaderConstants().avUvVector) v = Vector4(9.0f, 9.0f, 9.0f, 9.0f);
    pModel->DrawOutlineGroup(0, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].Texture(1), Serial(set.GetEntry(1)->GetTexture()));
    EXPECT_EQ(Draws()[0].Texture(plat::VERTEX_SAMPLER0), Serial(set.GetEntry(1)->GetTexture()));
    EXPECT_EQ(GetStdShaderConstants().avUvVector[0].x, 9.0f) << "no texture constants in this pass";
    set.Release();
}

TEST_F(ToonModel, OutlineGroupsAreRefusedLikeOrdinaryOnes)
{
    CKmd_Toon unloaded;
    EXPECT_EQ(unloaded.DrawOutlineGroup(0, 0), -1);
    CKmd_Toon* pModel = Build(QuadModel());
    EXPECT_EQ(pModel->DrawOutlineGroup(1, 0), -1);
    // Group 0 exists and drew before in other tests; a model colour with alpha 0 is what refuses
    // it here. Drawing all groups still returns 1, so that result does not tell whether anything
    // was drawn.
    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(pModel->DrawOutlineGroup(0, 0), -1);
    EXPECT_EQ(pModel->DrawAllOutlineGroups(0), 1);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(ToonModel, SettersChangeTheGlobalShaderConstants)
{
    CKmd_Toon* pModel = Build(QuadModel());
    StdShaderConstants& std = GetStdShaderConstants();
    pModel->SetOutlineWidth(0.5f);
    // The width reaches the shader multiplied by ten: 0.5 becomes 5.0.
    EXPECT_EQ(std.vOutlineParam.x, 5.0f);
    EXPECT_EQ(std.vOutlineParam.y, 0.0f);
    pModel->SetOutlineColor(Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(std.vOutlineCol.z, 0.3f);
    pModel->SetToonHighLightDirection(Vector4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(std.vHighLightDir.y, 1.0f);
    pModel->SetToonHighLightColor(Vector4(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(std.vHighLightCol.w, 0.8f);
    pModel->SetToonLightDirection(Vector4(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(std.avLightDir[0].z, -1.0f);

    // A reset clears the depth bias.
    pModel->SetOutlineDepthBias(1.0f, 2.0f);
    // The bias is set to non-zero values first and the locals start at 1, so the zeros read back
    // come from the reset.
    pModel->Reset(0);
    f32 fSlope = 1.0f, fBias = 1.0f;
    pModel->GetOutlineDepthBias(&fSlope, &fBias);
    EXPECT_EQ(fSlope, 0.0f);
    EXPECT_EQ(fBias, 0.0f);
}

}  // namespace
