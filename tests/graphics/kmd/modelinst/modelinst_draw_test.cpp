// Model instances drawn on the headless device: the group walk and its
// kinds, selectors, material values, textures and their overrides, the
// alternate technique, colours and the toon pass.
#include "graphics/kmd/instance_group_draw.h"
#include "modelinst_fixture.h"

namespace {

// Draws models through a CModelInst and compares the device's draw records with what the groups'
// command lists ask for. Most tests shape a KmdDesc, build it, bind an instance and draw with
// identity matrices; return values tell a refused draw from one that merely produced nothing. Mark
// remembers how many records exist, and New copies the ones added since, so one test can check
// several draws in turn. Without a Mark, New returns everything. Models are shared between
// instances, so several tests also check that a draw leaves the model as it was.
class InstanceDraw : public ModelInstTest {
protected:
    // Draws recorded since the last Mark.
    void Mark() { m_uMark = Draws().size(); }
    std::vector<plat::DrawRecord> New() const
    {
        std::vector<plat::DrawRecord> all = Draws();
        return std::vector<plat::DrawRecord>(all.begin() + std::ptrdiff_t(m_uMark), all.end());
    }
    size_t m_uMark = 0;
};

Matrix44 Identity()
{
    Matrix44 m;
    m.InitIdentity();
    return m;
}

// Three groups: 0 and 1 like the quad's (material, range), 2 with a bone
// palette between them and cull mode 2 given after building.
KmdDesc ThreeGroups()
{
    KmdDesc d = SkinnedModel();
    // The new material gets index 1, which is the index the next group's material command names.
    d.materials.push_back(TexturedMaterial("TOON", CalcNameHash("second"), 1));
    d.groups.push_back(KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 1), KmdCommand(KMD_CMD_PRIMITIVES, 0)}));
    // Only the PRIMITIVES entry produces a draw; the VALUE entry is there to be stepped over, so
    // the group still counts for one record.
    d.groups.push_back(KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                                     KmdCommand(KMD_CMD_VALUE, 7), KmdCommand(KMD_CMD_PRIMITIVES, 0)}));
    return d;
}

TEST_F(InstanceDraw, EveryGroupIsWalkedByEntryKindWithItsOwnCullMode)
{
    CKmd_Toon* pModel = Build(ThreeGroups());
    pModel->SetGroupCullMode(2, 2);
    // In a plain DrawGroup an override of 0 forces CULL_NONE. Group 2 must still come out with
    // CULL_CCW from its own mode 2, which shows that the instance's walk does not consult the
    // override.
    pModel->SetCullOverride(0);
    CModelInst* pInst = Instance(pModel);
    const Matrix44 id = Identity();

    ASSERT_TRUE(pInst->Draw(id, id, id, nullptr, nullptr, false, false));
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 3u) << "one range per group";
    for (const plat::DrawRecord& d : draws) {
        EXPECT_TRUE(d.Ok()) << (d.pszError ? d.pszError : "");
        EXPECT_EQ(d.uPixelShader, TechniqueShader(TECH_TOON));
    }
    EXPECT_EQ(draws[0].RenderState(plat::RS_CULL_MODE), u32(plat::CULL_NONE));
    EXPECT_EQ(draws[2].RenderState(plat::RS_CULL_MODE), u32(plat::CULL_CCW)) << "the cull override does not apply";
    // After the draw the model holds no override texture and its alternate technique is off, so
    // the next user of the model starts without leftovers.
    EXPECT_EQ(pModel->GetOverrideTexture(0), nullptr);
    EXPECT_EQ(pModel->GetAltTechnique(), 0);

    // The alternate switch draws every material with its second technique.
    Mark();
    ASSERT_TRUE(pInst->Draw(id, id, id, nullptr, nullptr, true, false));
    ASSERT_EQ(New().size(), 3u);
    EXPECT_EQ(New()[0].uPixelShader, TechniqueShader(KMD_SECOND_TECHNIQUE));
}

TEST_F(InstanceDraw, SelectorsMasksVisibilityAndColourGateWhatIsDrawn)
{
    CKmd_Toon* pModel = Build(ThreeGroups());
    CModelInst* pInst = Instance(pModel);
    const Matrix44 id = Identity();
    // A selector is the group's index into the mask. With the mask {0, 1}, group 0 reads 0 and is
    // skipped, group 1 reads 1 and is drawn, and group 2 has no index at all. Null selectors and
    // mask, as in the other tests, let each group through.
    const s8 selectors[3] = {0, 1, -1};
    const u8 none[2] = {0, 0};
    const u8 second[2] = {0, 1};

    EXPECT_TRUE(pInst->Draw(id, id, id, selectors, none, false, false));
    EXPECT_EQ(Draws().size(), 0u) << "a mask of zeros draws nothing";
    Mark();
    EXPECT_TRUE(pInst->DrawWithTextureList(id, id, id, selectors, second, false, false));
    EXPECT_EQ(New().size(), 1u) << "group 1 only; a negative selector is never drawn";

    Mark();
    pInst->SetVisible(false);
    // A hidden instance returns false, unlike the masked draw above, which returns true with
    // nothing drawn.
    EXPECT_FALSE(pInst->Draw(id, id, id, nullptr, nullptr, false, false));
    EXPECT_FALSE(pInst->DrawWithTextureList(id, id, id, nullptr, nullptr, false, false));
    pInst->SetVisible(true);
    CModelInst unbound;
    unbound.Init();
    EXPECT_FALSE(unbound.Draw(id, id, id, nullptr, nullptr, false, false));
    EXPECT_FALSE(pInst->DrawToon(id, id, id, nullptr, nullptr, false, false)) << "not bound as a toon instance";
    EXPECT_EQ(New().size(), 0u);

    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(DrawInstanceGroup(pModel, 0), -1);
    EXPECT_EQ(DrawInstanceGroup(pModel, 3), -1);
    // The alpha goes back to 1 so that the next refusal can be due only to the group index.
    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(DrawInstanceGroup(pModel, 3), -1) << "no such group";
    EXPECT_EQ(New().size(), 0u);
}

TEST_F(InstanceDraw, AMaterialOfAlphaZeroDrawsNothingNotThePreviousMaterial)
{
    // One group: material 0 then its range, material 1 (alpha 0) then its range.
    KmdDesc d = SkinnedModel();
    d.materials.push_back(TexturedMaterial("TOON", CalcNameHash("second"), 1));
    d.materials[1].fAlpha = 0.0f;
    // Two materials share one group, so the walk has to drop the range after material 1 by itself.
    // Were the refused material merely ignored, its range would be drawn with material 0 still
    // set, giving two records.
    d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                              KmdCommand(KMD_CMD_PRIMITIVES, 0), KmdCommand(KMD_CMD_MATERIAL, 1),
                              KmdCommand(KMD_CMD_PRIMITIVES, 0)})};
    CKmd_Toon* pModel = Build(d);
    CModelInst* pInst = Instance(pModel);
    const Matrix44 id = Identity();

    ASSERT_TRUE(pInst->Draw(id, id, id, nullptr, nullptr, false, false));
    EXPECT_EQ(Draws().size(), 1u) << "the invisible material's range is not drawn";
    // Visible again: both ranges draw.
    pModel->GetMaterial(1).SetAlpha(1.0f);
    Mark();
    ASSERT_TRUE(pInst->Draw(id, id, id, nullptr, nullptr, false, false));
    EXPECT_EQ(New().size(), 2u);
}

TEST_F(InstanceDraw, MaterialsSetAlphaParameterOffsetsAndTexturesOverridesFirst)
{
    KmdDesc d = QuadModel();
    KmdMaterialDesc& m = d.materials[0];
    m.fAlpha = 0.75f;
    m.fMaterialParam = 12.0f;
    m.iSlotCount = 2;
    m.aSlot[0] = {0, 0, {0.5f, 0.25f}, 3276, -3276, 0};
    // The first field is the stage, 4, and the second the texture entry, 1. A vertex sampler's
    // number is one less than the stage, which is why the texture is expected at VERTEX_SAMPLER0 +
    // 3.
    m.aSlot[1] = {4, 1, {0.0f, 0.0f}, 0, 0, 0};  // the vertex sampler stage
    CKmd_Toon* pModel = Build(d);
    CTexture set, over;
    MakeTargets(&set, 2);
    MakeTargets(&over, 1);
    CModelInst* pInst = Instance(pModel);
    pInst->SetTexture(&set);
    const Matrix44 id = Identity();

    // The alpha of 1 set here differs from the material's 0.75, so the later check on w shows that
    // the material's value took part.
    SetModelColor(Vector4(0.5f, 0.5f, 0.5f, 1.0f));
    ASSERT_TRUE(pInst->Draw(id, id, id, nullptr, nullptr, false, false));
    ASSERT_EQ(Draws().size(), 1u);
    Vector4 colour;
    GetModelColor(&colour);
    EXPECT_EQ(colour.x, 0.5f) << "the colour stays";
    EXPECT_EQ(colour.w, 0.75f) << "the material's alpha";
    EXPECT_EQ(GetMaterialParam(), 12.0f);
    const Vector4& uv = GetStdShaderConstants().avUvVector[0];
    EXPECT_EQ(uv.x, 0.5f);
    EXPECT_EQ(uv.y, 0.25f);
    // The stored 16-bit offset is turned back into a fraction: 3276 x 0.00003051 is about 0.1. The
    // comparison is exact, so it holds only while the draw uses this same factor.
    EXPECT_EQ(uv.z, 3276.0f * 0.00003051f);
    EXPECT_EQ(uv.w, -3276.0f * 0.00003051f);
    EXPECT_EQ(Draws()[0].Texture(0), Serial(set.GetEntry(0)->GetTexture()));
    EXPECT_EQ(Draws()[0].Texture(plat::VERTEX_SAMPLER0 + 3), Serial(set.GetEntry(1)->GetTexture()))
        << "stage 4 is also vertex texture 4";

    // An override replaces the slot's texture for this instance's draws only.
    EXPECT_TRUE(pInst->SetMaterialTexture("q", 0, &over, 0) == false) << "no material of that name";
    // FindMaterial takes a key and returns an index, so 0 means the first material, not a failure.
    ASSERT_TRUE(pModel->FindMaterial(0x51) == 0);
    EXPECT_FALSE(pInst->SetMaterialTexture("TOON", -1, &over, 0));
    EXPECT_FALSE(pInst->SetMaterialTexture(nullptr, 0, &over, 0));
    set.Release();
    over.Release();
}

TEST_F(InstanceDraw, SixteenOverridesAtMostOneForEachMaterialAndLayer)
{
    KmdDesc d = QuadModel();
    d.materials.clear();
    // Seventeen materials are one more than the override table holds. Each key is the hash of its
    // name, by which SetMaterialTexture finds it.
    for (s32 i = 0; i < 17; ++i) {
        d.materials.push_back(TexturedMaterial("TOON", CalcNameHash(("mat" + std::to_string(i)).c_str()), i));
    }
    CKmd_Toon* pModel = Build(d);
    CTexture set;
    MakeTargets(&set, 2);
    CModelInst* pInst = Instance(pModel);
    for (s32 i = 0; i < 16; ++i) {
        EXPECT_TRUE(pInst->SetMaterialTexture(("mat" + std::to_string(i)).c_str(), 0, &set, 0)) << i;
    }
    EXPECT_FALSE(pInst->SetMaterialTexture("mat16", 0, &set, 0)) << "the 17th";
    // The table is full at this point, yet the call succeeds because an existing entry for the
    // same material and layer is replaced in place. Entry 3 now names texture 1, and no new entry
    // is used.
    EXPECT_TRUE(pInst->SetMaterialTexture("mat3", 0, &set, 1)) << "the same material and layer again";
    EXPECT_EQ(pInst->GetOverride(3)->iEntry, 1);
    EXPECT_EQ(pInst->GetOverride(3)->iSlot, 3);
    EXPECT_FALSE(pInst->SetMaterialTexture("mat0", 1, &set, 0)) << "a layer without a texture";

    // ApplyTextures copies the overrides into the model, where material 16, which got none, stays
    // null. The draw clears them again, so another instance of the same model does not inherit
    // them.
    pInst->ApplyTextures();
    EXPECT_EQ(pModel->GetOverrideTexture(3), set.GetEntry(1));
    EXPECT_EQ(pModel->GetOverrideTexture(16), nullptr);
    const Matrix44 id = Identity();
    pInst->Draw(id, id, id, nullptr, nullptr, false, false);
    EXPECT_EQ(pModel->GetOverrideTexture(3), nullptr) << "cleared after the draw";
    pInst->Init();
    EXPECT_EQ(pInst->GetOverride(0)->uMaterialKey, 0u) << "overrides end with Init";
    set.Release();
}

TEST_F(InstanceDraw, TheDrawLendsTheCurrentSkinBufferAndGivesTheModelsBack)
{
    CKmd_Toon* pModel = Build(SkinnedModel());
    CModelInst* pInst = Instance(pModel);
    MotionBodyDesc d = JointBody(30, {"root", "arm"});
    HoldX(&d, 1, 11.0f);
    // The skin matrices become current only after the whole chain: set the motion, advance it,
    // compute the matrices, flip. The joint at index 1 is held at x = 11, a value easy to
    // recognise in the shader constants.
    pInst->SetMotion(Motion(d), true, 0);
    pInst->UpdateMotion(0.5f);
    pInst->UpdateMatrices(nullptr);
    pInst->FlipBuffers();
    // Only the address of this matrix matters: it stands for a buffer the model had before, which
    // the draw must put back.
    Matrix44 own;
    pModel->SetSkinMatrixBuffer(&own);
    const Matrix44 id = Identity();
    ASSERT_TRUE(pInst->Draw(id, id, id, nullptr, nullptr, false, false));
    ASSERT_EQ(Draws().size(), 1u);
    // A palette slot takes four constants starting at 16, and the fourth of them holds the
    // translation: slot 1 starts at 20, so its x is in constant 23.
    EXPECT_EQ(Draws()[0].VsConstant(16 + 4 + 3)[0], 11.0f) << "palette slot 1 (arm) from the instance's skin";
    EXPECT_EQ(pModel->GetSkinMatrixBuffer(), &own) << "restored";

    // A child draws with its parent's skinning matrices.
    CModelInst child;
    child.Init();
    // The child has no motion of its own, so the 11 found in its draw can come only from the
    // parent passed here.
    child.SetModel(pModel, nullptr, 0, false, pInst, nullptr, 0);
    Mark();
    ASSERT_TRUE(child.Draw(id, id, id, nullptr, nullptr, false, false));
    ASSERT_EQ(New().size(), 1u);
    EXPECT_EQ(New()[0].VsConstant(16 + 4 + 3)[0], 11.0f);
    child.Release();
}

TEST_F(InstanceDraw, ColoursPerGroupAndTheToonPass)
{
    CKmd_Toon* pModel = Build(ThreeGroups());
    CModelInst* pInst = Instance(pModel, 0, true);
    EXPECT_TRUE(pInst->IsToon());
    s32 a = 0, b = 0;
    ASSERT_TRUE(pInst->GetToonValues(&a, &b));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 0);
    const Matrix44 id = Identity();
    // Each selector is 0 and the single mask byte is 1, so no group is held back and only the
    // colour choice differs between them.
    const s8 selectors[3] = {0, 0, 0};
    const u8 all[1] = {1};
    const s8 colourSel[3] = {0, 1, 2};
    // A group's colour selector indexes this table, where 1 picks the first colour and 2 the
    // second. Group 0 reads 1 and gets red, group 1 reads 2 and gets blue, and group 2 reads 0 and
    // gets neither.
    const u8 choices[3] = {1, 2, 0};
    ASSERT_TRUE(pInst->DrawWithColors(id, id, id, selectors, all, choices, colourSel, Vector4(1, 0, 0, 1),
                                      Vector4(0, 0, 1, 1), false, false));
    ASSERT_EQ(Draws().size(), 3u);
    const f32* c0 = Draws()[0].PsConstant(167);
    const f32* c1 = Draws()[1].PsConstant(167);
    EXPECT_EQ(c0[0], 1.0f);
    EXPECT_EQ(c0[2], 0.0f) << "colour A";
    EXPECT_EQ(c1[0], 0.0f);
    EXPECT_EQ(c1[2], 1.0f) << "colour B";
    Vector4 after;
    GetModelColor(&after);
    EXPECT_EQ(after.x, 1.0f) << "white after a coloured group";

    Mark();
    ASSERT_TRUE(pInst->DrawToon(id, id, id, nullptr, nullptr, false, false));
    for (const plat::DrawRecord& d : New()) {
        EXPECT_EQ(d.uPixelShader, TechniqueShader(50)) << "the outline technique";
    }
    EXPECT_EQ(New().size(), 3u);

    CModelInst other;  // a toon request on a plain model draws no toon pass
    other.Init();
    // The toon flag is true here, but the model is a plain CKmd, so the instance does not become a
    // toon instance and has no toon values to give.
    other.SetModel(Build<CKmd>(QuadModel()), nullptr, 0, true, nullptr, nullptr, 0);
    EXPECT_FALSE(other.IsToon());
    EXPECT_FALSE(other.GetToonValues(&a, &b));
    other.Release();
}

TEST_F(InstanceDraw, ModelModesAndGroupFlags)
{
    SetModelParamVector(Vector4(1, 0, 0, 0));
    CKmd_Toon* pPlain = Build(QuadModel());
    // A model built without a mode leaves x at 1, while mode 4 clears x and sets z instead.
    UpdateModelParamVector(pPlain);
    EXPECT_EQ(GetModelParamVector().x, 1.0f);
    CKmd_Toon* pMode4 = Build(QuadModel(), 4);
    UpdateModelParamVector(pMode4);
    EXPECT_EQ(GetModelParamVector().z, 1.0f);
    EXPECT_EQ(GetModelParamVector().x, 0.0f);

    KmdGroup g{};
    g.uGroupFlags = 0x0003;
    // The pointer looks into g itself, so the later change of the flags is seen without taking it
    // again. Flags of 3 contain the bit of value 2, and flags of 1 do not.
    const u8* p = reinterpret_cast<const u8*>(&g);
    EXPECT_EQ(TestKmdGroupFlags(p, 0xFFFF), 3u);
    EXPECT_TRUE(HasKmdGroupFlag2(p));
    g.uGroupFlags = 1;
    EXPECT_FALSE(HasKmdGroupFlag2(p));
}

}  // namespace
