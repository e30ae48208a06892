// Motions and camera motions made by packs through the registered builders.
#include "system/cat/cat_fixture.h"
#include "graphics/kmd/ckcm.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/kmd/motion_format.h"
#include "motion_fixture.h"
#include "system/name_hash.h"

namespace {

class MotionPack : public CatTest {
protected:
    void SetUp() override
    {
        CatTest::SetUp();
        RegisterMotionCatBuilders();
        ASSERT_TRUE(m_Set.MakeBuff(2));
    }
    void TearDown() override
    {
        // m_Set is released while the CatTest set-up it was built on still stands.
        m_Set.Release();
        CatTest::TearDown();
    }
    CCatAsset m_Set;
};

TEST_F(MotionPack, PacksBuildMotionsAndCameraMotionsInPlace)
{
    MotionBodyDesc run = Body(12, 2);
    run.joints[1].lists[TX] = Keys({{0, 3.0f}, {6, 9.0f}});
    std::vector<u8> bad = WriteKmoImage(Body(4, 1));
    // Damages the first byte of the image. The pack still loads, creates its objects and finds the
    // entry by name; the failure shows only in IsLoaded.
    bad[0] = 'K';
    MotionBodyDesc path = Body(20, 3);
    path.joints[0].lists[TY] = Keys({{0, 1.0f}, {10, 11.0f}});
    const std::vector<u8> cam = WriteKcmImage(path, KcmLensDesc{});

    CCatWriter w;
    w.File(2, "run", WriteKmoImage(run));
    w.File(2, "broken", bad);
    w.File(3, "START_CAM", cam);
    w.NameTable();
    CatAssetInfo* pPack = m_Set.GetAssetInfo("ACT");
    ASSERT_EQ(LoadImage(pPack, m_pPool, w.Build()), 0);
    ASSERT_TRUE(CatCreateObjects(pPack));

    CKmo* pRun = CatFindMotion(pPack, "run", 0);
    ASSERT_NE(pRun, nullptr);
    ASSERT_TRUE(pRun->IsLoaded());
    // The motion reads its image inside the pack instead of owning a copy, so pRun is usable only
    // until the pack is released.
    EXPECT_FALSE(pRun->OwnsImage());
    EXPECT_EQ(pRun->GetFrameCount(), 12);
    // Frame 7 lies after joint 1's last key at 6, so that key's 9 holds; carrying the slope on
    // would give 10.
    EXPECT_EQ(pRun->LookupSample(MOTION_ROW_TRANSLATION, 7, 0.0f, 1).x, 9.0f);
    EXPECT_FALSE(CatFindMotion(pPack, "broken", 0)->IsLoaded());

    CKcm* pCam = CatFindCameraMotion(pPack, CalcNameHash("START_CAM"), 0);
    ASSERT_NE(pCam, nullptr);
    ASSERT_TRUE(pCam->IsLoaded());
    EXPECT_EQ(pCam->GetTrackCount(), 3);
    std::vector<Matrix44> out(3);
    pCam->SetOutputMatrices(out.data(), 3);
    pCam->SetFrame(11.0f);
    pCam->Update();
    Vector4 eye;
    pCam->GetEye(&eye);
    // Frame 11 likewise lies after the last key at 10, so the eye keeps that key's 11 and does not
    // go on to 12.
    EXPECT_EQ(eye.y, 11.0f);

    // The camera-motion image inside the pack is prepared; releasing the
    // pack hands it back first and frees every track buffer.
    s32 iSize = 0;
    const u8* pImage = static_cast<const u8*>(CatGetFile(pPack, 0, 3, &iSize, nullptr));
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage[offsetof(KcmHeader, uParamOffset)], 0);
    CatReleasePack(pPack, 0);
}

}  // namespace
