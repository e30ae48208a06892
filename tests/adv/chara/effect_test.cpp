// The effect widget a character carries: placed from the character's
// rectangle on the layout screen, drawn while the character is shown, let
// go when its animation ends.
#include "adv/layers/adv_layer_fixture.h"

#include <cstring>

#include "adv/adv_character.h"
#include "system/shared_state.h"

namespace {

class AdvCharaEffect : public AdvLayerTest {
protected:
    void SetUp() override
    {
        AdvLayerTest::SetUp();
        // Placements are worked out from the back-buffer size, so it has to be set before a test
        // calls Enter.
        SetBackBufferSize(1280, 1024);
        m_Layer.Init();
        // The package has to be loaded between Init and Build, since Build looks up the models and
        // animations of the widgets in it.
        ASSERT_EQ(LoadImage(m_Layer.GetPack(), GetGameMem()->GetPool("adveff_ui"), WriteUiPackage(AdvEffectElements(20))),
                  0);
        m_Layer.Build();
        m_Chara.Clear();
    }
    void TearDown() override
    {
        // The character goes first because it may still point at one of the layer's widgets. The
        // back-buffer size is shared by all tests and is put back afterwards.
        m_Chara.Release();
        m_Layer.Release();
        SetBackBufferSize(960, 544);
        AdvLayerTest::TearDown();
    }
    AdvEffectLayer m_Layer;
    CAdvCharacter m_Chara;
};

TEST_F(AdvCharaEffect, FollowsTheCharacterAndScalesWithItsSizeClass)
{
    m_Chara.bShown = 1;
    // The entrance comes before AttachEffect, since Enter detaches whatever effect the character
    // carries.
    m_Chara.Enter(12, 0, 0);  // {−190, 0, 831, 831} at W = 1280
    // GetFree does not reserve the widget. It counts as taken only once it plays, which
    // AttachEffect sees to, and the next call then gives widget 1.
    CAdvEffectUi* pUi = m_Layer.GetFree(3);
    ASSERT_NE(pUi, nullptr);
    m_Chara.AttachEffect(pUi);
    EXPECT_FALSE(IsUiStateEnd(pUi)) << "attaching starts it";
    EXPECT_EQ(m_Layer.GetFree(3), m_Layer.GetWidget(3, 1)) << "the playing widget is taken";

    m_Chara.UpdateEffect(1.0f);
    m_Chara.Update(nullptr);
    ASSERT_EQ(pUi, m_Chara.pEffectUi);
    // s = 831 / 725; x = −190 · 960/1280 + 160 · s, y = 170 · s.
    const f32 s = 831.0f / 725.0f;
    // With s about 1.1462 the matrix should hold x = −142.5 + 183.39 = 40.89 and y = 194.86. The x
    // of −190 is first brought from the 1280-wide back buffer to the 960-wide layout screen; the
    // offset of 160, 170 grows with the size of the character.
    const Matrix44& m = pUi->GetWorldMatrixRef();
    EXPECT_NEAR(s, m.row[0].x, 1e-5f);
    EXPECT_NEAR(s, m.row[1].y, 1e-5f);
    EXPECT_NEAR(-142.5f + 160.0f * s, m.row[3].x, 1e-3f);
    EXPECT_NEAR(170.0f * s, m.row[3].y, 1e-3f);
    EXPECT_EQ(0.0f, m.row[3].z);

    // The limit of 200 updates turns an animation that never ends into a failed assert below
    // instead of a hang.
    for (int i = 0; i < 200 && !IsUiStateEnd(pUi); ++i) {
        m_Chara.UpdateEffect(1.0f);
    }
    ASSERT_TRUE(IsUiStateEnd(pUi));
    // The end of the animation alone does not detach the widget; the pointer is checked and
    // cleared in the character's Update.
    m_Chara.Update(nullptr);
    EXPECT_EQ(nullptr, m_Chara.pEffectUi) << "an ended widget is let go";
}

// A widget that notes the matrices it is drawn with.
class DrawSpy : public CAdvEffectUi {
public:
    // The base Draw is not called, so nothing is rendered. The matrices are copied because the
    // references need not outlive the call.
    bool Draw(const Matrix44& view, const Matrix44& projection) override
    {
        ++nDraws;
        mView = view;
        mProj = projection;
        return true;
    }
    s32 nDraws = 0;
    Matrix44 mView;
    Matrix44 mProj;
};

TEST_F(AdvCharaEffect, DrawnWithTheCameraWhileShown)
{
    DrawSpy spy;
    spy.Reset();
    CCamera camera;
    camera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    camera.Update();
    Matrix44 mView;
    Matrix44 mProj;
    camera.GetView(&mView);
    camera.GetProjection(&mProj);

    m_Chara.DrawEffect(&camera);
    EXPECT_EQ(0, spy.nDraws) << "nothing attached";
    // The spy has no animation and would be let go by an Update, so this test calls none.
    m_Chara.AttachEffect(&spy);
    m_Chara.DrawEffect(&camera);
    EXPECT_EQ(0, spy.nDraws) << "not shown";
    m_Chara.bShown = 1;
    m_Chara.DrawEffect(nullptr);
    EXPECT_EQ(0, spy.nDraws) << "no camera";
    // The calls before this each lack one condition: a widget, bShown or a camera. A count of
    // exactly 1 here shows that none of them drew.
    m_Chara.DrawEffect(&camera);
    ASSERT_EQ(1, spy.nDraws);
    // The comparison is bit for bit: the camera's matrices have to arrive unchanged, not merely
    // close.
    EXPECT_EQ(0, std::memcmp(&mView, &spy.mView, sizeof(mView)));
    EXPECT_EQ(0, std::memcmp(&mProj, &spy.mProj, sizeof(mProj)));
    spy.Release();
}

}  // namespace
