/*
 * Checks camera motion played from a binary image: the image is written from a described path and
 * lens, prepared in place by MakeData, then sampled with SetFrame and Update. Track 0 drives the
 * eye and the up vector, track 1 the target and track 2 the focal length, from which the field of
 * view follows. Update needs output matrices and evaluates the current frame before stepping by
 * the speed. Preparing changes the image's header and Release puts the stored bytes back, so the
 * image has to outlive the object's use of it. The later tests cover two objects on one image,
 * lent track memory, 16-bit keys and damaged images.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "graphics/kmd/ckcm.h"
#include "graphics/kmd/motion_format.h"
#include "motion_fixture.h"
#include "system/matrix_fast.h"

namespace {

// A path of iFrames frames: the eye's x is 10 x frame at every key frame,
// the target sits at (0, 0, -100), the lens track carries the focal length.
MotionBodyDesc Path(s16 iFrames, bool bFloatKeys = true)
{
    // Three joints, in the order the camera reads them: eye, target, lens.
    MotionBodyDesc desc = Body(iFrames, 3, bFloatKeys);
    for (u16 f = 0; f < static_cast<u16>(iFrames); ++f) {
        desc.joints[0].lists[TX].push_back({f, 10.0f * f});
    }
    desc.joints[0].lists[TZ] = Keys({{0, 50.0f}});
    desc.joints[1].lists[TZ] = Keys({{0, -100.0f}});
    desc.joints[2].lists[TZ] = Keys({{0, 12.0f}});
    return desc;
}

KcmLensDesc Lens()
{
    KcmLensDesc lens;
    lens.fAspect = 1.5f;
    lens.fNear = 2.0f;
    lens.fFar = 500.0f;
    // Film size is stored in inches and used in millimetres, so 1.0 becomes 25.4.
    lens.fFilmSizeInches = 1.0f;
    lens.fFocalLength = 50.0f;
    return lens;
}

class CameraMotion : public ArenaTest {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        m_image = WriteKcmImage(Path(10), Lens(), &m_layout);
        // MakeData writes into m_image, so this untouched copy is what a released image is
        // compared with, and what the corruption cases start from.
        m_stored = m_image;
    }

    bool Prepare(CKcm* pKcm, void* pTracks = nullptr)
    {
        return pKcm->MakeData(m_image.data(), static_cast<s32>(m_image.size()), pTracks);
    }

    // Eye x after one update at a frame.
    static f32 EyeXAt(CKcm* pKcm, f32 fFrame)
    {
        // Update evaluates the frame set here and steps afterwards, so the result belongs to
        // fFrame even when the speed is not 0.
        pKcm->SetFrame(fFrame);
        pKcm->Update();
        Vector4 eye;
        pKcm->GetEye(&eye);
        return eye.x;
    }

    std::vector<u8> m_image;
    std::vector<u8> m_stored;
    MotionImageLayout m_layout;
};

TEST_F(CameraMotion, PreparingTakesTheLensValues)
{
    CKcm kcm;
    EXPECT_FALSE(kcm.IsLoaded());
    // Before an image is loaded the field of view has a default of 40 degrees, in radians.
    EXPECT_EQ(kcm.GetFov(), 0.6981317f);
    // The angle is 2 x atan(film / (2 x focal length)): 2 x atan(24 / 70) = 0.6606.
    EXPECT_NEAR(kcm.FovFromFocalLength(35.0f), 0.6606f, 1e-4f) << "default film of 24 mm";

    ASSERT_TRUE(Prepare(&kcm));
    EXPECT_TRUE(kcm.IsLoaded());
    EXPECT_TRUE(kcm.HasFloatKeys());
    EXPECT_EQ(kcm.GetTrackCount(), 3);
    EXPECT_EQ(kcm.GetFrameCount(), 10);
    EXPECT_EQ(kcm.GetEndFrame(), 10.0f);
    EXPECT_EQ(kcm.GetAspect(), 1.5f);
    EXPECT_EQ(kcm.GetNear(), 2.0f);
    EXPECT_EQ(kcm.GetFar(), 500.0f);
    EXPECT_FLOAT_EQ(kcm.GetFilmSize(), 25.4f);
    EXPECT_FLOAT_EQ(kcm.GetFov(), 2.0f * std::atan2(25.4f, 100.0f));
    // A zero parameter offset in the header marks the image as prepared; Release returns the
    // offset that stood there and restores it.
    EXPECT_EQ(m_image[offsetof(KcmHeader, uParamOffset)], 0) << "prepared";

    Matrix44 projection, expected;
    kcm.GetProjectionMatrix(&projection);
    Mat44PerspectiveFovStore(&expected, kcm.GetFov(), 1.5f, 2.0f, 500.0f);
    ExpectMatrixNear(projection, expected, 0.0f, "projection");
}

TEST_F(CameraMotion, ThePathShowsTheKeyOfTheFrameBefore)
{
    CKcm kcm;
    ASSERT_TRUE(Prepare(&kcm));
    std::vector<Matrix44> out(3);
    kcm.SetOutputMatrices(out.data(), 3);
    // Speed 0 keeps Update from stepping, so the frame stays where SetFrame put it.
    kcm.SetSpeed(0.0f);
    EXPECT_EQ(EyeXAt(&kcm, 0.0f), 0.0f);
    EXPECT_EQ(EyeXAt(&kcm, 1.0f), 0.0f);
    // Frame f shows key f - 1: frame 5 reads key 4, which is 40. Frames 0 and 1 both show key 0.
    EXPECT_EQ(EyeXAt(&kcm, 5.0f), 40.0f);
    EXPECT_EQ(EyeXAt(&kcm, 3.0f), 20.0f) << "backwards";
    EXPECT_EQ(EyeXAt(&kcm, 0.5f), 0.0f);
    // Between whole frames the eye moves continuously from key f-1 to key f.
    EXPECT_NEAR(EyeXAt(&kcm, 5.25f), 42.5f, 1e-4f);
    EXPECT_NEAR(EyeXAt(&kcm, 5.9f), 49.0f, 1e-4f);

    Vector4 eye, target;
    kcm.GetEye(&eye);
    kcm.GetTarget(&target);
    EXPECT_EQ(eye.z, 50.0f);
    EXPECT_EQ(eye.w, 1.0f);
    EXPECT_EQ(target.z, -100.0f);
    // The lens track's z (12 mm) is the focal length, on 25.4 mm of film.
    EXPECT_FLOAT_EQ(kcm.GetFov(), 2.0f * std::atan2(25.4f, 24.0f));
    EXPECT_EQ(kcm.GetFocalLength(), 50.0f) << "the focal length field is left alone";
}

TEST_F(CameraMotion, UpdateAdvancesAndWithoutOutputsDoesNothing)
{
    CKcm kcm;
    ASSERT_TRUE(Prepare(&kcm));
    kcm.SetFrame(2.0f);
    // True tells the caller there is nothing more to play; it is also the answer when there is
    // nowhere to write the matrices.
    EXPECT_TRUE(kcm.Update());
    EXPECT_EQ(kcm.GetFrame(), 2.0f) << "no output matrices: no step";
    Vector4 eye, up;
    kcm.GetEye(&eye);
    kcm.GetUp(&up);
    // Nothing was evaluated, so the eye and up vector still have their initial values, not the
    // path's z of 50.
    EXPECT_EQ(eye.z, 1.0f);
    EXPECT_EQ(up.y, 100.0f);

    std::vector<Matrix44> out(3);
    kcm.SetOutputMatrices(out.data(), 3);
    // False means the motion goes on: the step from 2 to 3 is short of the end.
    EXPECT_FALSE(kcm.Update());
    EXPECT_EQ(kcm.GetFrame(), 3.0f);
}

TEST_F(CameraMotion, SetFrameClampsLoopsAndEnds)
{
    std::vector<u8> image = WriteKcmImage(Path(100), Lens());
    CKcm kcm;
    ASSERT_TRUE(kcm.MakeData(image.data(), static_cast<s32>(image.size()), nullptr));
    EXPECT_EQ(kcm.GetEndFrame(), 100.0f);

    EXPECT_FALSE(kcm.SetFrame(50.0f));
    // The end frame of 100 is a count, so 99 is the last frame that can be shown and reaching it
    // already ends the motion.
    EXPECT_TRUE(kcm.SetFrame(99.0f));
    EXPECT_EQ(kcm.GetFrame(), 99.0f);
    EXPECT_TRUE(kcm.IsEnded());

    kcm.SetEnded(0);
    kcm.SetLoop(1);
    kcm.SetStartFrame(10.0f);
    EXPECT_TRUE(kcm.SetFrame(99.5f));
    // Looping goes back to the start frame, not to 0, and the overshoot of 0.5 is not carried
    // over.
    EXPECT_EQ(kcm.GetFrame(), 10.0f);
    EXPECT_TRUE(kcm.SetFrame(-0.5f));
    // Running below 0 with loop on also lands on the start frame rather than wrapping to the end.
    EXPECT_EQ(kcm.GetFrame(), 10.0f);
    EXPECT_FALSE(kcm.IsEnded());

    // Speed -1 from 0.5 without loop: frame 0 and ended.
    kcm.SetLoop(0);
    kcm.SetFrame(0.5f);
    kcm.SetSpeed(-1.0f);
    std::vector<Matrix44> out(3);
    kcm.SetOutputMatrices(out.data(), 3);
    EXPECT_TRUE(kcm.Update());
    // 0.5 - 1 = -0.5 is clamped to 0; the start frame of 10 has no say without loop.
    EXPECT_EQ(kcm.GetFrame(), 0.0f);
    EXPECT_TRUE(kcm.IsEnded());

    // An early end holds the frame without ending the motion.
    kcm.SetEnded(0);
    kcm.SetEndFrame(40.0f);
    EXPECT_TRUE(kcm.SetFrame(45.0f));
    // The frame is held at 40 - 1 = 39. The call still returns true, so its result and IsEnded can
    // differ.
    EXPECT_EQ(kcm.GetFrame(), 39.0f);
    EXPECT_FALSE(kcm.IsEnded());
    // A negative end removes the early end and gives back the full length.
    kcm.SetEndFrame(-1.0f);
    EXPECT_EQ(kcm.GetEndFrame(), 100.0f);
}

TEST_F(CameraMotion, ReleasedImageEqualsTheStoredBytes)
{
    std::vector<Matrix44> first(3), second(3);
    {
        // The inner scope destroys the object before the last compare, so its destructor is also
        // shown to leave the released image as stored.
        CKcm kcm;
        ASSERT_TRUE(Prepare(&kcm));
        EXPECT_NE(m_image, m_stored);
        // The image is already prepared here, and the same object must accept it without applying
        // the header change twice, or Release could not restore the stored bytes.
        ASSERT_TRUE(Prepare(&kcm)) << "a second call on the same image only rebuilds the tracks";
        kcm.SetOutputMatrices(first.data(), 3);
        EyeXAt(&kcm, 6.5f);
        // The returned offset is non-zero when this object had prepared the image; the second call
        // returns 0.
        EXPECT_EQ(kcm.Release(), m_layout.uParams);
        EXPECT_EQ(m_image, m_stored);
        EXPECT_FALSE(kcm.IsLoaded());
        EXPECT_EQ(kcm.Release(), 0) << "nothing left to release";

        // Restored bytes must be good for a new start, with the lens values read again and the
        // same matrices to the last bit.
        ASSERT_TRUE(Prepare(&kcm));
        EXPECT_EQ(kcm.GetAspect(), 1.5f);
        kcm.SetOutputMatrices(second.data(), 3);
        EyeXAt(&kcm, 6.5f);
        kcm.Release();
    }
    EXPECT_EQ(m_image, m_stored);
    for (int i = 0; i < 3; ++i) {
        ExpectMatrixNear(first[static_cast<size_t>(i)], second[static_cast<size_t>(i)], 0.0f, "same path");
    }
}

TEST_F(CameraMotion, AnImagePreparedByAnotherObjectIsReadOnItsOwn)
{
    CKcm owner, other;
    ASSERT_TRUE(Prepare(&owner));
    ASSERT_TRUE(Prepare(&other)) << "no track buffer of its own yet";
    // The second object finds the parameter offset already cleared, so it cannot reach the lens
    // values and keeps its default aspect of 16:9. Frame count and tracks come from the body,
    // which it reads as usual.
    EXPECT_EQ(other.GetAspect(), 1.7777778f) << "the lens block is the owner's";
    EXPECT_EQ(other.GetFrameCount(), 10);

    std::vector<Matrix44> a(3), b(3);
    owner.SetOutputMatrices(a.data(), 3);
    other.SetOutputMatrices(b.data(), 3);
    owner.SetSpeed(0.0f);
    other.SetSpeed(0.0f);
    // The two objects are sampled in turn at different frames, so a key cursor shared between them
    // would give a wrong x.
    EXPECT_EQ(EyeXAt(&owner, 8.0f), 70.0f);
    EXPECT_EQ(EyeXAt(&other, 3.0f), 20.0f);
    EXPECT_EQ(EyeXAt(&owner, 9.0f), 80.0f) << "cursors are not shared";

    EXPECT_EQ(owner.Release(), m_layout.uParams);
    EXPECT_EQ(m_image, m_stored);
    // The owner's release changes the header back but leaves the body in place, so the other
    // object can go on playing.
    EXPECT_EQ(EyeXAt(&other, 4.0f), 30.0f) << "still reads the body";
    EXPECT_EQ(other.Release(), 0);
    EXPECT_EQ(m_image, m_stored) << "the other object never writes the header";
}

// The track buffer takes 12 bytes a track, and a lent buffer of exactly
// that size is all the object writes (the key cursors are its own).
TEST_F(CameraMotion, LentTrackBufferAndOutputCount)
{
    CKcm kcm;
    const s32 iBytes = kcm.GetTrackBufferSize(m_image.data(), static_cast<s32>(m_image.size()));
    // Three tracks of 12 bytes each; the two-track image below needs 24.
    EXPECT_EQ(iBytes, 36);
    EXPECT_EQ(kcm.GetTrackBufferSize(nullptr, 0), 0);
    std::vector<u8> twoTracks = WriteKcmImage(Body(4, 2, true), Lens());
    EXPECT_EQ(kcm.GetTrackBufferSize(twoTracks.data(), static_cast<s32>(twoTracks.size())), 24);
    // Allocated at exactly the reported size, with no slack, so the size has to be enough for the
    // tracks.
    std::unique_ptr<u8[]> pTracks(new u8[size_t(iBytes)]);
    // The fill makes a write visible: a first byte still at 0xCD would mean the lent buffer was
    // not used.
    std::memset(pTracks.get(), 0xCD, size_t(iBytes));
    ASSERT_TRUE(Prepare(&kcm, pTracks.get()));
    EXPECT_NE(pTracks[0], 0xCD) << "the lent buffer holds the tracks";

    // Two matrices: the lens track is not evaluated and the field of view stays.
    std::vector<Matrix44> out(2);
    // The count limits which tracks are evaluated: two cover eye and target, so the lens track
    // cannot change the angle.
    kcm.SetOutputMatrices(out.data(), 2);
    const f32 fFov = kcm.GetFov();
    EXPECT_EQ(EyeXAt(&kcm, 4.0f), 30.0f);
    EXPECT_EQ(EyeXAt(&kcm, 9.0f), 80.0f);
    EXPECT_EQ(EyeXAt(&kcm, 2.0f), 10.0f) << "the cursors go back";
    EXPECT_EQ(kcm.GetFov(), fFov);
    kcm.Release();
}

TEST_F(CameraMotion, SixteenBitKeysAndTheUpVector)
{
    MotionBodyDesc desc = Body(4, 3, false);
    // Translations in 16-bit keys are in tenths, so 100 stands for 10.0; a full turn is 65536,
    // which makes 16384 a quarter.
    desc.joints[0].lists[TX] = Keys({{0, 100.0f}});
    desc.joints[0].lists[RZ] = Keys({{0, 16384.0f}});   // a quarter turn
    desc.joints[1].lists[TX] = Keys({{0, 100.0f}});
    desc.joints[1].lists[TZ] = Keys({{0, -500.0f}});
    desc.joints[2].lists[TZ] = Keys({{0, 120.0f}});     // 12 mm
    KcmLensDesc lens = Lens();
    // Written as a fraction of an inch so that it comes out as 24 mm; with a 12 mm lens the angle
    // is 2 x atan(24 / 24), a right angle.
    lens.fFilmSizeInches = 24.0f / 25.4f;
    std::vector<u8> image = WriteKcmImage(desc, lens);
    CKcm kcm;
    ASSERT_TRUE(kcm.MakeData(image.data(), static_cast<s32>(image.size()), nullptr));
    EXPECT_FALSE(kcm.HasFloatKeys());
    std::vector<Matrix44> out(3);
    kcm.SetOutputMatrices(out.data(), 3);
    kcm.Update();

    Vector4 eye, target, up;
    kcm.GetEye(&eye);
    kcm.GetTarget(&target);
    kcm.GetUp(&up);
    EXPECT_NEAR(eye.x, 10.0f, 1e-5f);
    EXPECT_NEAR(target.z, -50.0f, 1e-4f);
    // The eye track's rotation turns the up vector: (0, 1, 0) turned a quarter about z becomes
    // (-1, 0, 0).
    EXPECT_NEAR(up.x, -1.0f, 1e-4f);
    EXPECT_NEAR(up.y, 0.0f, 1e-4f);
    EXPECT_EQ(up.w, 1.0f);
    EXPECT_NEAR(kcm.GetFov(), kPi / 2, 1e-5f) << "24 mm film, 12 mm focal length";

    Matrix44 view, expected;
    kcm.GetViewMatrix(&view);
    Mat44LookAtStore(&expected, eye, target, up);
    ExpectMatrixNear(view, expected, 0.0f, "view");

    // Placed: turned half a turn about y and moved; the eye lands on the origin.
    const Vector4 offset(5.0f, 6.0f, 7.0f, 0.0f);
    kcm.GetViewMatrixPlaced(&view, offset, Vector4(0.0f, kPi, 0.0f, 0.0f));
    // The rotation comes before the offset: half a turn takes the eye from (10, 0, 0) to (-10, 0,
    // 0), and the offset then gives (-5, 6, 7).
    Vector4 placedEye(-10.0f + 5.0f, 6.0f, 7.0f, 1.0f), inView;
    TransformPoint(&inView, placedEye, view);
    EXPECT_NEAR(inView.x, 0.0f, 1e-4f);
    EXPECT_NEAR(inView.y, 0.0f, 1e-4f);
    EXPECT_NEAR(inView.z, 0.0f, 1e-4f);
    Vector4 placedTarget(-10.0f + 5.0f, 6.0f, 50.0f + 7.0f, 1.0f);
    TransformPoint(&inView, placedTarget, view);
    // The camera looks along -z, so a target 50 units ahead has a view z of -50.
    EXPECT_NEAR(inView.z, -50.0f, 1e-3f) << "the target lies ahead";
}

TEST_F(CameraMotion, CorruptImagesAreRefused)
{
    // Each case damages one field; bWide chooses a 32-bit write, otherwise the value is cut to 16
    // bits, where 0x8001 reads as a negative frame count.
    struct Case {
        const char* pszName;
        size_t uOffset;   // past m_layout's field
        u32 uValue;
        bool bWide;
    };
    const Case cases[] = {
        {"body past the end", 4, static_cast<u32>(m_image.size()) - 4, true},
        {"lens block past the end", offsetof(KcmHeader, uParamOffset), 0xFFF0, false},
        {"no clip", m_layout.uBody, 0, true},
        {"negative frame count", m_layout.uClip, 0x8001, false},
        {"tracks past the components", m_layout.uClip + 2, 5, false},
        {"key pool past the end", m_layout.uBody + 0x28, 0x7FFFFFFF, true},
        {"key count past the pool", m_layout.uComponents + 4, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> image = m_stored;
        // Asserted, so that a patch that fails cannot leave a sound image to be tested as a
        // damaged one.
        ASSERT_TRUE(c.bWide ? PatchU32(&image, c.uOffset, c.uValue)
                            : PatchU16(&image, c.uOffset, static_cast<u16>(c.uValue)))
            << c.pszName;
        const std::vector<u8> damaged = image;
        CKcm kcm;
        EXPECT_FALSE(kcm.MakeData(image.data(), static_cast<s32>(image.size()), nullptr)) << c.pszName;
        EXPECT_FALSE(kcm.IsLoaded()) << c.pszName;
        // A refused image must come back byte for byte, so a failed MakeData leaves no
        // half-prepared header behind.
        EXPECT_EQ(image, damaged) << c.pszName;
        // The buffer size depends on the body alone. Damage to the lens offset therefore still
        // reports 3 x 12 = 36, while the cases that damage the body report 0.
        EXPECT_EQ(kcm.GetTrackBufferSize(image.data(), static_cast<s32>(image.size())),
                  c.uOffset == offsetof(KcmHeader, uParamOffset) ? 36 : 0)
            << c.pszName;
    }
    std::vector<u8> cut = m_stored;
    cut.resize(cut.size() - 1);
    CKcm kcm;
    EXPECT_FALSE(kcm.MakeData(cut.data(), static_cast<s32>(cut.size()), nullptr)) << "cut one byte short";
    EXPECT_FALSE(kcm.MakeData(nullptr, 100, nullptr));
    std::vector<Matrix44> out(3);
    kcm.SetOutputMatrices(out.data(), 3);
    // With outputs set but no image loaded, Update has nothing to play and returns true.
    EXPECT_TRUE(kcm.Update());
}

}  // namespace
