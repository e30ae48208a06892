// Model effects in 3-D: effect numbers from the extra record and the motion
// names, the scene and 2-D passes, registration limits, stopping at the
// motion's end, hiding, and damaged packs.
#include <cstring>
#include <string>
#include <vector>

#include "actor/ceffect3d.h"
#include "system/cat/cat_fixture.h"
#include "graphics/kmd/matanim_cat_builder.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"
#include "system/cgamemem.h"
#include "data/fname_registry.h"
#include "tools/model_effect_pack_writer.h"
#include "tools/fname_list_writer.h"

namespace {

// A quad effect model over one node with motions of the given frame counts.
EffectModelDesc Effect(const std::string& name, std::optional<std::string> extra, std::vector<s16> frames)
{
    EffectModelDesc e;
    e.name = name;
    e.model = SkinnedModel();
    e.extra = std::move(extra);
    for (s16 f : frames) {
        MotionBodyDesc b = JointBody(f, {"root"});
        b.joints[0].lists[ITY] = {{0, 0.0f}, {u16(f - 1), 1.0f}};
        e.motions.push_back(b);
    }
    return e;
}

class Effect3D : public ModelInstTest {
protected:
    void SetUp() override
    {
        ModelInstTest::SetUp();
        GetGameMem()->Init();
        RegisterModelCatBuilder();
        RegisterMotionCatBuilders();
        RegisterMatAnimCatBuilder();
        m_pCtrl = GetEff3DCtrl();
        m_pCtrl->Init();
        m_id.InitIdentity();
    }
    void TearDown() override
    {
        m_pCtrl->StopAll();
        m_pCtrl->Release();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
        SetCatItemCheck(CAT_SECTION_MATANIM, nullptr);
        GetGameMem()->Release();
        ModelInstTest::TearDown();
    }
    // Registers pair p and loads each image into a pack slot it owns.
    void LoadPacks(u32 uModel, u32 uEffect, const std::vector<std::vector<u8>>& images, s32 iRefused = 0)
    {
        m_pCtrl->RegisterModel(uModel, uEffect);
        const s32 p = m_pCtrl->GetPairCount() - 1;
        for (const auto& image : images) {
            CatAssetInfo* pPack = nullptr;
            GameMemPool* pPool = nullptr;
            ASSERT_GE(m_pCtrl->ClaimPackSlot(p, &pPack, &pPool), 0);
            EXPECT_EQ(LoadImage(pPack, pPool, image), iRefused);
        }
    }
    Effect3DParams Request(s32 n)
    {
        Effect3DParams r;
        r.nEffect = n;
        return r;
    }
    // Draws made by the scene pass and by the 2-D pass.
    std::pair<size_t, size_t> Passes()
    {
        m_pCtrl->CalcAll();
        const size_t n0 = Draws().size();
        m_pCtrl->DrawAll();
        const size_t n1 = Draws().size();
        m_pCtrl->DrawAll2D();
        return {n1 - n0, Draws().size() - n1};
    }

    CEff3DCtrl_New* m_pCtrl = nullptr;
    Matrix44 m_id;
};

TEST_F(Effect3D, ExtraRecordGivesBaseNumberAndLayer)
{
    struct Case {
        const char* psz;
        size_t uSize;
        s32 nBase, n2D;
    } cases[] = {
        {"  5x3D", 6, 5, 0}, {" 1253D", 6, 12, 0}, {"  5 2D", 6, 5, 1}, {"-9  3D", 6, -1, 0},
        {"  5 3", 5, 5, 1},  {" 7", 2, 7, 1},      {"", 0, 0, 1},       {"ab  3D", 6, 0, 0},
    };
    for (const Case& c : cases) {
        s32 nBase = 99, n2D = 99;
        ParseEffectExtra(reinterpret_cast<const u8*>(c.psz), c.uSize, &nBase, &n2D);
        EXPECT_EQ(nBase, c.nBase) << c.psz;
        EXPECT_EQ(n2D, c.n2D) << c.psz;
    }
    ParseEffectExtra(nullptr, 6, nullptr, nullptr);
}

TEST_F(Effect3D, PlaysByNumberInTheScenePassOrThe2DPass)
{
    LoadPacks(CalcNameHash("HERO"), CalcNameHash("SLASH"),
              {WriteModelEffectPack({Effect("SLASH", "  5x3D", {10, 10})}), WriteModelEffectPack({Effect("AURA", "  9 2D", {10})}),
               WriteModelEffectPack({Effect("CUT", "-  3D", {10, 10})})});
    m_pCtrl->BuildEffects();
    ASSERT_EQ(m_pCtrl->GetEffectsBuilt(), 3);
    EXPECT_EQ(m_pCtrl->GetEffectBase(0), 5);
    EXPECT_EQ(m_pCtrl->GetEffectBase(2), -1);

    EXPECT_FALSE(m_pCtrl->Play(Request(7), false)) << "5 + 2 has no motion";
    EXPECT_FALSE(m_pCtrl->Play(Request(11), false));
    EXPECT_EQ(m_pCtrl->GetHeldCount(), 0) << "nothing started";

    ASSERT_TRUE(m_pCtrl->Play(Request(6), true));
    EXPECT_EQ(m_pCtrl->Get(0), m_pCtrl->GetEffect(0));
    EXPECT_EQ(m_pCtrl->GetEffect(0)->GetKind(), CAST_KIND_EFFECT);
    EXPECT_EQ(m_pCtrl->GetEffect(0)->GetModelInst(0, 0)->GetMotion(0), CatFindMotion(m_pCtrl->GetPack(0), "SLASH_1", 0));
    auto [nScene, n2D] = Passes();
    EXPECT_GT(nScene, 0u);
    EXPECT_EQ(n2D, 0u);

    m_pCtrl->StopAll();
    ASSERT_TRUE(m_pCtrl->Play(Request(9), false));
    std::tie(nScene, n2D) = Passes();
    EXPECT_EQ(nScene, 0u);
    EXPECT_GT(n2D, 0u) << "anything but 3D draws over the picture";

    ASSERT_TRUE(m_pCtrl->Play(Request(-1), false));
    ASSERT_TRUE(m_pCtrl->Play(Request(0), false));
    EXPECT_EQ(m_pCtrl->Get(2), m_pCtrl->GetEffect(2));
}

TEST_F(Effect3D, PairsAreKeptOnceAndAFourthIsIgnored)
{
    m_pCtrl->RegisterModel(1, 2);
    m_pCtrl->RegisterModel(1, 2);
    EXPECT_EQ(m_pCtrl->GetPairCount(), 1);
    m_pCtrl->RegisterModel(1, 3);
    m_pCtrl->RegisterModel(4, 2);
    m_pCtrl->RegisterModel(5, 5);
    EXPECT_EQ(m_pCtrl->GetPairCount(), 3);
    // No registry entries: nothing to queue, every pair marked requested.
    EXPECT_FALSE(m_pCtrl->RequestLoads(nullptr));
    EXPECT_EQ(m_pCtrl->GetPacksRequested(), 0);
    // Three pack slots at most.
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(m_pCtrl->ClaimPackSlot(0, nullptr, nullptr), i);
    }
    EXPECT_EQ(m_pCtrl->ClaimPackSlot(0, nullptr, nullptr), -1);
}

TEST_F(Effect3D, MoreThanThreeModelsAreNotBuilt)
{
    LoadPacks(1, 2, {WriteModelEffectPack({Effect("A", "  0 3D", {5}), Effect("B", "  1 3D", {5})}),
                     WriteModelEffectPack({Effect("C", "  2 3D", {5}), Effect("D", "  3 3D", {5})})});
    m_pCtrl->BuildEffects();
    EXPECT_EQ(m_pCtrl->GetEffectsBuilt(), 3);
    EXPECT_TRUE(m_pCtrl->Play(Request(2), false));
    EXPECT_FALSE(m_pCtrl->Play(Request(3), false)) << "the fourth model has no effect object";
    // StopAll reaches every built effect, also with two models in a pack.
    EXPECT_TRUE(m_pCtrl->Play(Request(1), false));
    m_pCtrl->StopAll();
    EXPECT_EQ(m_pCtrl->GetHeldCount(), 0);
}

TEST_F(Effect3D, StopAtEndLeavesTheListAndHideKeepsAnimating)
{
    LoadPacks(1, 2, {WriteModelEffectPack({Effect("FX", "  0 3D", {4})})});
    m_pCtrl->BuildEffects();
    CEffect3D_New* pEffect = m_pCtrl->GetEffect(0);
    // Init stops every effect, which leaves them stopping at their motion's end.
    EXPECT_TRUE(pEffect->TestBit(EFF3D_STOP_AT_END));
    ASSERT_TRUE(m_pCtrl->Play(Request(0), false));
    pEffect->ClearBit(EFF3D_STOP_AT_END);

    m_pCtrl->HideAll();
    EXPECT_TRUE(pEffect->TestBit(EFF3D_HIDDEN));
    m_pCtrl->UpdateAll(1.0f);
    EXPECT_FLOAT_EQ(pEffect->GetMotionFrame(), 1.0f) << "hidden effects still animate";
    EXPECT_EQ(Passes().first, 0u) << "but are not drawn";
    m_pCtrl->ShowAll();
    EXPECT_GT(Passes().first, 0u);

    // Without stop-at-end it holds its last frame and stays.
    m_pCtrl->UpdateAll(10.0f);
    m_pCtrl->CalcAll();
    m_pCtrl->UpdateAll(1.0f);
    EXPECT_EQ(m_pCtrl->GetHeldCount(), 1);

    // With it: Calc stops it at the end, the next update takes it out.
    ASSERT_TRUE(m_pCtrl->Play(Request(0), false));
    pEffect->SetBit(EFF3D_STOP_AT_END);
    m_pCtrl->UpdateAll(1.0f);
    m_pCtrl->CalcAll();
    EXPECT_TRUE(pEffect->TestBit(EFF3D_PLAYING));
    m_pCtrl->UpdateAll(10.0f);
    m_pCtrl->CalcAll();
    EXPECT_FALSE(pEffect->TestBit(EFF3D_PLAYING));
    EXPECT_TRUE(pEffect->TestBit(EFF3D_FINISHED));
    EXPECT_EQ(Passes().first, 0u) << "a stopped effect waiting for removal draws nothing";
    EXPECT_EQ(m_pCtrl->GetHeldCount(), 1);
    m_pCtrl->UpdateAll(1.0f);
    EXPECT_EQ(m_pCtrl->GetHeldCount(), 0);
    // Played again by its number.
    EXPECT_TRUE(m_pCtrl->Play(Request(0), false));
    EXPECT_FALSE(pEffect->TestBit(EFF3D_FINISHED));
}

TEST_F(Effect3D, FollowsTheParentNodeWithTheOffsetInItsAxes)
{
    LoadPacks(1, 2, {WriteModelEffectPack({Effect("FX", "  0 3D", {4})})});
    m_pCtrl->BuildEffects();
    CCast parent;
    parent.Reset();
    parent.CreateModelRows(1, nullptr, 0, nullptr);
    CModelSetup setup;
    setup.pModel = Build(SkinnedModel());
    parent.SetModel(setup);
    parent.SetRotation(Vector4(0, 1.5707964f, 0, 0));  // a quarter turn about y
    parent.MoveTo(Vector4(100, 0, 0, 0));
    parent.CalcWorldMatrix();
    parent.CalcNodes();
    Effect3DParams r = Request(0);
    r.pParent = &parent;
    r.nParentRow = 0;
    r.nParentNode = 1;  // "arm", 1 above the root
    r.vOffset = Vector4(5, 0, 0, 0);
    ASSERT_TRUE(m_pCtrl->Play(r, false));
    m_pCtrl->CalcAll();
    const Vector4 t = m_pCtrl->GetEffect(0)->GetWorldMatrixRef().GetRow(3);
    EXPECT_NEAR(t.x, 100.0f, 1e-3f);
    EXPECT_NEAR(t.y, 1.0f, 1e-3f);
    EXPECT_NEAR(t.z, -5.0f, 1e-3f) << "x of the node turned a quarter about y";
    parent.Release();
}

TEST_F(Effect3D, DamagedPacksAreRefusedOrReadSafely)
{
    // Cut short: refused at its head or a section; nothing is built from it.
    std::vector<u8> image = WriteModelEffectPack({Effect("FX", "  4 3D", {4})});
    image.resize(image.size() / 2);
    m_pCtrl->RegisterModel(1, 2);
    CatAssetInfo* pPack = nullptr;
    GameMemPool* pPool = nullptr;
    ASSERT_EQ(m_pCtrl->ClaimPackSlot(0, &pPack, &pPool), 0);
    EXPECT_NE(LoadImage(pPack, pPool, image), 0);
    // No extra record: base 0, drawn in the 2-D pass.
    LoadPacks(3, 4, {WriteModelEffectPack({Effect("BARE", std::nullopt, {4})})});
    // An extra record of two bytes: read only as far as it goes.
    LoadPacks(5, 6, {WriteModelEffectPack({Effect("SHORT", std::string("17"), {4})})});
    m_pCtrl->BuildEffects();
    EXPECT_FALSE(m_pCtrl->Play(Request(4), false));
    ASSERT_EQ(m_pCtrl->GetEffectsBuilt(), 2);
    EXPECT_EQ(m_pCtrl->GetEffect(0)->Get2DLayer(), 1);
    EXPECT_EQ(m_pCtrl->GetEffectBase(1), 17);
    EXPECT_EQ(m_pCtrl->GetEffect(1)->Get2DLayer(), 1);
    EXPECT_TRUE(m_pCtrl->Play(Request(0), false));
    EXPECT_TRUE(m_pCtrl->Play(Request(17), false));
}

}  // namespace

namespace {

TEST_F(Effect3D, RequestLoadsTakesTheRegistryEntriesUpToThreePacks)
{
    ASSERT_TRUE(InitFnameRegistry());
    CFnameListWriter list;
    list.Group("EFFECT");
    for (s32 i = 0; i < 4; ++i) {
        list.Entry({"HERO", "MODELEFFECT", "SLASH"}, "effect/slash" + std::to_string(i) + ".cat");
    }
    list.Entry({"HERO", "MODELEFFECT", "AURA"}, "effect/aura.cat");
    const std::vector<u8> image = list.Build();
    ASSERT_EQ(ParseFnameList(ByteView(image.data(), image.size()), nullptr), 5);
    m_pCtrl->RegisterModel(CalcNameHash("HERO"), CalcNameHash("SLASH"));
    // Without a loader task nothing is queued, but the slots are taken in order.
    EXPECT_FALSE(m_pCtrl->RequestLoads(nullptr));
    EXPECT_EQ(m_pCtrl->GetPacksRequested(), 3);
    // Asked again: the pair's slots are counted, not requested twice.
    EXPECT_FALSE(m_pCtrl->RequestLoads(nullptr));
    EXPECT_EQ(m_pCtrl->GetPacksRequested(), 3);
    TermFnameRegistry();
}

TEST_F(Effect3D, TheDemoEffectPackPlaysItsTwoNumbersInTheScene)
{
    LoadPacks(CalcNameHash("DEMO_MODEL"), CalcNameHash("DEMO_EFFECT"), {WriteDemoModelEffectPack()});
    m_pCtrl->BuildEffects();
    ASSERT_EQ(m_pCtrl->GetEffectsBuilt(), 1);
    Effect3DParams r;
    r.nEffect = 1;
    ASSERT_TRUE(m_pCtrl->Play(r, true));
    EXPECT_GT(Passes().first, 0u);
    r.nEffect = 2;
    EXPECT_FALSE(m_pCtrl->Play(r, true));
}

}  // namespace
