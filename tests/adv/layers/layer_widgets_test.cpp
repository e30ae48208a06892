// The background, still and mob widgets: building, pictures, the overshoot
// and shake of the backgrounds, the mob's places, glides and live shift, and
// the cast defaults every story widget keeps.
#include "adv_layer_fixture.h"

#include <cmath>

#include "adv/adv_zoom_layer.h"
#include "system/shared_state.h"

namespace {

using BgWidgets = AdvLayerTest;
using MobWidget = AdvLayerTest;
using CastDefaults = AdvLayerTest;

TEST_F(BgWidgets, FollowViewOvershootsByFourPixelsAndAddsTheShakeOnlyWhileItRuns)
{
    SetBackBufferSize(1280, 720);
    CAdvBgUi bg;
    bg.Reset();
    AdvZoomLayer zoom;
    bg.FollowView(&zoom);
    const Matrix44& m = bg.GetWorldMatrixRef();
    // Four pixels on each side add 8 to the size: 1280 becomes 1288 and 720 becomes 728. The
    // margin keeps the screen edge covered while a shake of amplitude 4 moves the picture.
    EXPECT_FLOAT_EQ(m.row[0].x, 1288.0f / 1280.0f);
    EXPECT_FLOAT_EQ(m.row[1].y, 728.0f / 720.0f);
    EXPECT_FLOAT_EQ(m.row[2].z, 1.0f);
    EXPECT_EQ(TransX(bg), 0.0f);
    EXPECT_EQ(TransY(bg), 0.0f);
    EXPECT_EQ(m.row[3].w, 1.0f);

    zoom.StartShake(ADV_SHAKE_HORIZONTAL, 4.0f, 10.0f, 2, 0.0f);
    zoom.Update();
    bg.FollowView(&zoom);
    // The shake starts at +4 and its first update already reverses it, so one Update gives -4.
    EXPECT_FLOAT_EQ(TransX(bg), -4.0f);
    EXPECT_EQ(bg.GetWorldMatrixRef().row[3].w, 1.0f);
    EXPECT_FLOAT_EQ(bg.GetWorldMatrixRef().row[0].x, 1288.0f / 1280.0f) << "the scaling stays";

    bg.FollowView(nullptr);
    EXPECT_EQ(TransX(bg), 0.0f) << "no layer: pure scaling";
    // The size is global and would carry over into later tests. The checks above are EXPECTs,
    // which do not leave the test early, so this line is reached even when one fails.
    SetBackBufferSize(960, 544);
}

TEST_F(BgWidgets, PicturesBindToTheirMaterialsAndOpenCloseShowAndHideRowZero)
{
    CatAssetInfo* pPack = LoadElements(SceneElements());
    ASSERT_NE(pPack, nullptr);
    CTexture* pPicture = CatFindTexture(pPack, "BG", 0);  // any set of two entries
    ASSERT_NE(pPicture, nullptr);

    CAdvBgUi bg;
    CAdvBgStaUi sta;
    bg.Reset();
    sta.Reset();
    bg.Build(pPack, "BG");
    sta.Build(pPack, "BG_STA");
    ASSERT_NE(bg.GetModelInst(0), nullptr);
    ASSERT_NE(sta.GetModelInst(0), nullptr);

    // SetImage binds through the model instance, so it has to follow Build.
    bg.SetImage(pPicture);
    sta.SetImage(pPicture);
    const MaterialTextureOverride* pBg = bg.GetModelInst(0)->GetOverride(0);
    const MaterialTextureOverride* pSta = sta.GetModelInst(0)->GetOverride(0);
    ASSERT_NE(pBg, nullptr);
    ASSERT_NE(pSta, nullptr);
    EXPECT_EQ(pBg->uMaterialKey, CalcNameHash("KLD7_2dbg_bg00"));
    // Both widgets are given the same two-entry set and each picks its own entry: the background
    // takes 0 and the still takes 1.
    EXPECT_EQ(pBg->iEntry, 0);
    EXPECT_EQ(pSta->uMaterialKey, CalcNameHash("KLD7_sta_bg01"));
    EXPECT_EQ(pSta->iEntry, 1);

    // The still draws mesh group 1 only.
    ASSERT_NE(sta.GetGroupMask(0), nullptr);
    EXPECT_EQ(sta.GetGroupOrder(0)[0], 0);
    EXPECT_EQ(sta.GetGroupOrder(0)[1], 1);
    // The draw order still lists both groups. It is the mask value of 0 that keeps group 0 from
    // being drawn.
    EXPECT_EQ(sta.GetGroupMask(0)[0], 0);
    EXPECT_EQ(sta.GetGroupMask(0)[1], 1);

    for (CMenuBaseUi* p : {static_cast<CMenuBaseUi*>(&bg), static_cast<CMenuBaseUi*>(&sta)}) {
        EXPECT_TRUE(p->Open());
        EXPECT_TRUE(p->GetRowShowFlag(0));
        EXPECT_FALSE(p->IsPlaying()) << "no animation state";
        // Open sets the row flag, and the instance is checked as visible after a draw has passed
        // the flag on. Close needs no draw: the instance is hidden as soon as it returns.
        p->DrawScreen();
        EXPECT_TRUE(p->GetModelInst(0)->IsVisible());
        EXPECT_TRUE(p->Close());
        EXPECT_FALSE(p->GetRowShowFlag(0));
        EXPECT_FALSE(p->GetModelInst(0)->IsVisible());
    }
    bg.Release();
    sta.Release();
}

TEST_F(BgWidgets, WithoutPackOrNameBuildDoesNothing)
{
    CatAssetInfo* pPack = LoadElements(SceneElements());
    CAdvBgStaUi sta;
    sta.Reset();
    sta.Build(nullptr, "BG_STA");
    sta.Build(pPack, nullptr);
    EXPECT_EQ(sta.GetModelRowCount(), 0);
    sta.SetImage(nullptr);  // no instance: nothing
    // Open succeeds on a widget with no model rows, so callers need not check first whether Build
    // found anything.
    EXPECT_TRUE(sta.Open());
}

TEST_F(MobWidget, TheFifteenPlacesRepeatInGroupsOfFive)
{
    const f32 afX[5] = {-320.0f, 320.0f, -200.0f, 200.0f, 0.0f};
    CAdvChr2dUi mob;
    mob.Reset();
    for (s32 i = 0; i < ADV_MOB_POSITIONS; ++i) {
        mob.Show(i);
        mob.Calc();
        EXPECT_EQ(mob.GetPosition(), i);
        // The X places repeat every five: place 7 is 7 % 5 = 2, which gives -200. Y is the same
        // for all fifteen.
        EXPECT_EQ(TransX(mob), afX[i % 5]) << i;
        EXPECT_EQ(TransY(mob), 47.0f) << i;
    }
}

TEST_F(MobWidget, StatesComeFromTheNamedFilesAndInRunsIntoLoop)
{
    CatAssetInfo* pPack = LoadElements(SceneElements());
    ASSERT_NE(pPack, nullptr);
    CAdvChr2dUi mob;
    mob.Reset();
    mob.Build(pPack, "MOB");
    ASSERT_NE(mob.GetModelInst(0), nullptr);
    // The order matters: the index is also the state number, so 0 is the run in, 1 the loop and 2
    // the run out.
    const char* apszFiles[3] = {"MOB_IN", "MOB_LOOP", "MOB_OUT"};
    for (s32 n = 0; n < 3; ++n) {
        const CUiStateEntry* p = mob.GetStateEntry(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pMotion, CatFindMotion(pPack, apszFiles[n], 0)) << n;
        // Without this check, two failed lookups would compare equal above as null and pass.
        EXPECT_NE(p->pMotion, nullptr) << n;
        EXPECT_EQ(p->pMatAnim, FindUiMatAnim(pPack, apszFiles[n], 0)) << n;
        EXPECT_EQ(p->bLoop, n == 1 ? 1 : 0) << n;
        EXPECT_EQ(p->iNext, n == 0 ? UI_STATE_LOOP : UI_STATE_NONE) << n;
    }
    EXPECT_EQ(mob.GetStateEntry(3), nullptr);
    EXPECT_EQ(mob.GetStateEntry(-1), nullptr);

    mob.Show(4);
    EXPECT_TRUE(mob.IsState(UI_STATE_IN));
    // The limit of 12 steps keeps a run that never reaches the loop from hanging the test; the
    // check after the loop then reports it.
    for (int i = 0; i < 12 && !mob.IsState(UI_STATE_LOOP); ++i) {
        mob.Update(1.0f);
        mob.Calc();
    }
    EXPECT_TRUE(mob.IsState(UI_STATE_LOOP));
    EXPECT_TRUE(mob.Open()) << "Open plays nothing";
    EXPECT_TRUE(mob.IsState(UI_STATE_LOOP));
    mob.Close();
    EXPECT_TRUE(mob.IsState(UI_STATE_OUT));

    CTexture* pSet = CatFindTexture(pPack, "BG", 0);
    mob.SetImage(pSet);
    EXPECT_EQ(mob.GetModelInst(0)->GetTexture(), pSet);
    mob.Release();
}

TEST_F(MobWidget, AGlideRunsOverItsFramesAndTheLiveShiftCountsOnlyWhileMoving)
{
    CAdvChr2dUi mob;
    mob.Reset();
    mob.Show(0);  // -320
    mob.SetLiveShift();
    mob.Calc();
    EXPECT_EQ(TransX(mob), -320.0f) << "standing still: no shift";

    mob.MoveTo(1, 4);  // to +320
    EXPECT_TRUE(mob.IsMoving());
    mob.Calc();
    // One frame of four has passed: a quarter of the 640 between the places is 160, so the mob is
    // at -160, and the live shift of 39 puts it at -121.
    EXPECT_FLOAT_EQ(mob.GetX(), -320.0f + 640.0f * 0.25f + 39.0f);
    // With the frame already run, this step brings the glide to 4 of 4 frames. The step stays at 3
    // for the rest of the test.
    SetElapsedFrames(3.0f);
    mob.Calc();
    EXPECT_FLOAT_EQ(mob.GetX(), 320.0f + 39.0f) << "clamped at the end";
    EXPECT_FALSE(mob.IsMoving());
    EXPECT_FLOAT_EQ(TransX(mob), 359.0f);
    mob.ClearLiveShift();
    mob.Calc();
    // Clearing the shift does not move a mob at rest. The 39 went into the glide's last position
    // and stays there until the next move or Show.
    EXPECT_FLOAT_EQ(TransX(mob), 359.0f) << "a mob standing still keeps its place";

    // 0 frames: on the new place at the next Calc, with the shift.
    mob.SetLiveShift();
    mob.MoveTo(2, 0);
    mob.Calc();
    EXPECT_FLOAT_EQ(mob.GetX(), -200.0f + 39.0f);
    EXPECT_EQ(mob.GetY(), 47.0f);

    // Show after a move jumps to the table place without the shift.
    mob.Show(3);
    mob.Calc();
    EXPECT_EQ(TransX(mob), 200.0f);
}

TEST_F(MobWidget, PlacesOutsideTheTableAreIgnored)
{
    CAdvChr2dUi mob;
    mob.Reset();
    mob.Show(2);
    mob.Calc();
    // 15 is the first number past the table. The bad call must leave the old place, the matrix and
    // the moving flag alone, even though MoveTo asks for a glide of 5 frames.
    for (s32 iBad : {15, -1, 1000}) {
        mob.Show(iBad);
        mob.MoveTo(iBad, 5);
        mob.Calc();
        EXPECT_EQ(mob.GetPosition(), 2) << iBad;
        EXPECT_FALSE(mob.IsMoving()) << iBad;
        EXPECT_EQ(TransX(mob), -200.0f) << iBad;
    }
}

// A widget whose hide counter a test may set.
template <class T>
class Hideable : public T {
public:
    // The this-> is needed because the base class depends on T; without it the compiler would not
    // look for the counter there.
    void SetHide(s32 n) { this->m_nHideCount = n; }
};

TEST_F(CastDefaults, StoryWidgetsKeepTheCastsDrawHitAndCapsuleBehaviour)
{
    Hideable<CAdvBgUi> bg;
    Hideable<CAdvChr2dUi> mob;
    Hideable<CAdvEffectUi> eff;
    bg.Reset();
    mob.Reset();
    eff.Reset();
    // The parameter is auto because SetHide exists on each Hideable type separately. Everything
    // else goes through the CCast reference, to show that the widgets keep the behaviour of their
    // base.
    const auto check = [](auto& w, const char* pszName) {
        CCast& c = w;
        c.SetRadius(50.0f);
        c.SetHeight(160.0f);
        EXPECT_TRUE(c.IsDrawable()) << pszName;
        // Just a positive counter hides: 0 and -1 both draw, and 1 does not.
        w.SetHide(-1);
        EXPECT_TRUE(c.IsDrawable()) << pszName;
        w.SetHide(1);
        EXPECT_FALSE(c.IsDrawable()) << pszName;
        EXPECT_EQ(c.GetHideCount(), 1) << pszName;
        w.SetHide(0);
        EXPECT_TRUE(c.ReceiveHit(nullptr)) << pszName;

        Vector4* pBottom = c.GetCapsuleBottom();
        Vector4* pTop = c.GetCapsuleTop();
        c.SetPosition(Vector4(10.0f, 20.0f, 30.0f, 1.0f));
        EXPECT_EQ(c.GetCapsuleBottom(), pBottom) << pszName;
        EXPECT_EQ(c.GetCapsuleTop(), pTop) << pszName;
        // The capsule's ends are the centres of its round caps. With radius 50 and height 160 at y
        // 20, the bottom is 20 + 50 = 70 and the top is 20 + 160 - 50 = 130.
        EXPECT_FLOAT_EQ(pBottom->y, 70.0f) << pszName;
        EXPECT_FLOAT_EQ(pTop->y, 130.0f) << pszName;
        c.SetPosition(Vector4(0.0f, 100.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(pBottom->y, 150.0f) << pszName << ": a kept address sees later moves";
        EXPECT_FLOAT_EQ(pTop->y, 210.0f) << pszName;
    };
    check(bg, "background");
    check(mob, "mob");
    check(eff, "effect");
}

}  // namespace
