// The effect layer over the effect package written by the data builder:
// four widgets a kind, the per-kind set-up, speeds and free widgets.
#include "adv_layer_fixture.h"

namespace {

class StoryEffectLayer : public AdvLayerTest {
protected:
    void SetUp() override
    {
        AdvLayerTest::SetUp();
        // Init comes first because it makes the pack available. The package is then loaded into
        // it, and Build connects the widgets to what was loaded.
        m_Layer.Init();
        CatAssetInfo* pPack = m_Layer.GetPack();
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool("adveff_ui"), WriteUiPackage(AdvEffectElements(20))), 0);
        m_Layer.Build();
    }
    void TearDown() override
    {
        // The layer is released before the base tear-down takes away the test bed its widgets were
        // built on.
        m_Layer.Release();
        AdvLayerTest::TearDown();
    }
    AdvEffectLayer m_Layer;
};

TEST_F(StoryEffectLayer, EachKindHasFourWidgetsWithItsOffsetSpeedAndState)
{
    const CatAssetInfo* pPack = m_Layer.GetPack();
    for (s32 k = 0; k < ADV_EFFECT_KINDS; ++k) {
        char szOn[16];
        // Kind 3 gives "K_EFF_03_ON", 11 characters and the closing zero, which fits the 16.
        std::snprintf(szOn, sizeof(szOn), "K_EFF_%02d_ON", k);
        for (s32 j = 0; j < ADV_EFFECT_PER_KIND; ++j) {
            CAdvEffectUi* p = m_Layer.GetWidget(k, j);
            ASSERT_NE(p, nullptr);
            ASSERT_NE(p->GetModelInst(0), nullptr) << k << "/" << j;
            EXPECT_FALSE(p->GetModelInst(0)->IsVisible()) << "hidden until played";
            EXPECT_EQ(p->IsFullSpeed(), k == 2) << k;
            f32 fX = -1.0f, fY = -1.0f;
            p->GetOffset(&fX, &fY);
            EXPECT_EQ(fX, AdvEffectOffsetTable[k].fX);
            EXPECT_EQ(fY, AdvEffectOffsetTable[k].fY);
            const CUiStateEntry* pState = p->GetStateEntry(0);
            ASSERT_NE(pState, nullptr);
            // All four widgets of a kind share the first motion of that name, while each has a
            // model of its own.
            EXPECT_EQ(pState->pMotion, CatFindMotion(pPack, szOn, 0));
            EXPECT_NE(pState->pMotion, nullptr);
            EXPECT_EQ(pState->bLoop, 0);
            // With no loop and no next state the animation simply ends, and that is what makes a
            // widget free again.
            EXPECT_EQ(pState->iNext, UI_STATE_NONE);
            // The package has a material animation for every kind; kind 6 does without.
            EXPECT_EQ(pState->pMatAnim != nullptr, k != 6) << k;
            EXPECT_EQ(p->GetStateEntry(1), nullptr);
        }
    }
    // Occurrence j: the four widgets of a kind use four different models.
    EXPECT_NE(m_Layer.GetWidget(0, 0)->GetModelInst(0)->GetModel(), m_Layer.GetWidget(0, 3)->GetModelInst(0)->GetModel());
    EXPECT_EQ(AdvEffectOffsetTable[9].fX, 120.0f);
    EXPECT_EQ(AdvEffectOffsetTable[9].fY, 160.0f);
}

TEST_F(StoryEffectLayer, KindTwoRunsAtFullSpeedAndTheOthersAtHalf)
{
    // Asking for two kinds gives two widgets with different speed settings, which then get the
    // same number of equal updates.
    CAdvEffectUi* pFast = m_Layer.GetFree(2);
    CAdvEffectUi* pSlow = m_Layer.GetFree(3);
    ASSERT_NE(pFast, nullptr);
    ASSERT_NE(pSlow, nullptr);
    // The assert matters here: if Play failed, the frame counts below would say nothing about
    // speed.
    ASSERT_TRUE(pFast->Play());
    ASSERT_TRUE(pSlow->Play());
    for (int i = 0; i < 3; ++i) {
        pFast->Update(1.0f);
        pSlow->Update(1.0f);
    }
    // Played at speed 2: 6 frames at full step, 3 at half.
    EXPECT_FLOAT_EQ(pFast->GetMotionFrame(0), 6.0f);
    EXPECT_FLOAT_EQ(pSlow->GetMotionFrame(0), 3.0f);
}

TEST_F(StoryEffectLayer, AFifthEffectOfAKindFindsNoWidgetUntilOneHasEnded)
{
    CAdvEffectUi* apTaken[4];
    for (CAdvEffectUi*& p : apTaken) {
        p = m_Layer.GetFree(5);
        ASSERT_NE(p, nullptr);
        // Play has to follow each GetFree at once. An idle widget stays free, so without it all
        // four calls would return the same one.
        p->Play();
    }
    EXPECT_EQ(apTaken[0], m_Layer.GetWidget(5, 0)) << "in order";
    EXPECT_EQ(apTaken[3], m_Layer.GetWidget(5, 3));
    EXPECT_EQ(m_Layer.GetFree(5), nullptr);
    EXPECT_NE(m_Layer.GetFree(4), nullptr) << "other kinds are unaffected";

    // 20 frames at speed 2 and half step: ended after 20 updates.
    for (int i = 0; i < 25; ++i) {
        // Only widget 1 is moved on, and 25 updates are more than the 20 it needs. The other three
        // are still playing, so GetFree has to step over widget 0 and return this one.
        apTaken[1]->Update(1.0f);
    }
    EXPECT_EQ(m_Layer.GetFree(5), apTaken[1]);
}

TEST_F(StoryEffectLayer, KindsOutsideTheTableGiveNoWidget)
{
    for (s32 k : {11, -1, 100}) {
        // Both lookups check the kind before they use it as an index, so callers have to be ready
        // for a null result.
        EXPECT_EQ(m_Layer.GetFree(k), nullptr) << k;
        EXPECT_EQ(m_Layer.GetWidget(k, 0), nullptr) << k;
    }
}

// The plain base fixture is used because the set-up of StoryEffectLayer would load the package
// this test has to do without.
TEST_F(AdvLayerTest, EffectLayerWithoutRegistryEntryOrPackageStaysEmpty)
{
    AdvEffectLayer layer;
    layer.Init();
    EXPECT_FALSE(layer.RequestLoad()) << "no \"UI\"/\"ADVEFF\" entry";
    layer.Build();  // nothing loaded: widgets without models or states
    const CModelInst* pInst = layer.GetWidget(0, 0)->GetModelInst(0);
    // Either outcome will do: no model instance at all, or an instance with no model in it.
    EXPECT_TRUE(pInst == nullptr || pInst->GetModel() == nullptr);
    // The state entry itself is there even without a package; only its motion is null.
    EXPECT_EQ(layer.GetWidget(0, 0)->GetStateEntry(0)->pMotion, nullptr);
    CAdvEffectUi* p = layer.GetFree(0);
    // A widget without an animation counts as ended, so it is handed out as free.
    ASSERT_NE(p, nullptr);
    // Playing and updating a widget with nothing loaded must run through without touching the
    // missing model or motion.
    p->Play();
    p->Update(1.0f);
    layer.Release();
}

}  // namespace
