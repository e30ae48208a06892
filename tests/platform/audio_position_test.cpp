// Positional sound computation.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio_position.h"

using namespace plat;

namespace {

// Checks the positional sound calculation: distance curves, panning, speaker layouts, Doppler and
// the emitter's angle. A test takes a Scene with valid defaults, changes the few fields it is
// about, calls Run and reads the matrix and the settings that Run filled. No engine, clock or file
// takes part, so a result depends on the Scene alone.
constexpr u32 kStereo = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
// About 0.7071. Two speakers at this gain carry the same power together as one at full gain,
// because the squares add up to 1.
const f32 kHalfPower = std::sqrt(0.5f);

// A complete valid input with room for its output. The listener stands at the origin facing +z
// with +y up, which puts +x on its right. dsp points into this object's own afMatrix, so do not
// copy a Scene: the copy would write into the original's matrix.
struct Scene {
    AudioPositioner positioner;
    AudioListener listener = {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    AudioEmitter emitter = {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}, 1, nullptr, 1000.0f, 1.0f};  // full volume to 1000
    f32 afMatrix[16] = {};
    // Room for 16 coefficients, one source channel and two outputs. A test with another layout
    // must change these counts along with the emitter or the speaker mask.
    AudioDspSettings dsp = {afMatrix, 16, 1, 2, 0, 0, 0, 0};

    // The result of InitPositioner is not looked at here; a bad mask or speed shows up as a
    // refusal from Run.
    explicit Scene(u32 uMask = kStereo, f32 fSpeed = 343.0f) { InitPositioner(uMask, fSpeed, &positioner); }
    AudioResult Run(u32 uFlags = CALCULATE_MATRIX | CALCULATE_DOPPLER | CALCULATE_EMITTER_ANGLE)
    {
        return CalculatePosition(positioner, listener, emitter, uFlags, &dsp);
    }
};

}  // namespace

// The curve is read at distance / scaler. With 3000, a distance of 2250 gives 0.75, halfway
// between the points at 0.5 and 1.0, so the factor is 0.5. Past the last point its value holds.
// Without a curve the volume is full up to the scaler and then falls as scaler / distance: 3000 /
// 6000 = 0.5.
TEST(AudioPosition, VolumeCurves)
{
    const AudioCurvePoint aPoints[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    const AudioCurve curve = {aPoints, 3};
    struct Case {
        const AudioCurve* pCurve;
        f32 fDistance;
        f32 fFactor;
    };
    const Case aCases[] = {
        {&curve, 0.0f, 1.0f},   {&curve, 1500.0f, 1.0f}, {&curve, 2250.0f, 0.5f}, {&curve, 2999.0f, 1.0f / 1500.0f},
        {&curve, 3000.0f, 0.0f}, {&curve, 9000.0f, 0.0f}, {nullptr, 0.0f, 1.0f},   {nullptr, 3000.0f, 1.0f},
        {nullptr, 6000.0f, 0.5f}, {nullptr, 30000.0f, 0.1f},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.fDistance);
        Scene s;
        s.emitter.pVolumeCurve = c.pCurve;
        s.emitter.fCurveDistanceScaler = 3000.0f;
        // Straight ahead, so panning splits the sound evenly and the two coefficients show the
        // curve factor alone.
        s.emitter.vPosition = {0.0f, 0.0f, c.fDistance};
        ASSERT_EQ(s.Run(), AUDIO_OK);
        EXPECT_NEAR(s.dsp.fCurveFactor, c.fFactor, 1e-5f);
        EXPECT_FLOAT_EQ(s.dsp.fEmitterToListenerDistance, c.fDistance);
        EXPECT_NEAR(s.afMatrix[0], kHalfPower * c.fFactor, 1e-5f);
        EXPECT_NEAR(s.afMatrix[1], kHalfPower * c.fFactor, 1e-5f);
    }
    // A point curve and a repeated distance.
    const AudioCurvePoint aStep[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.2f}};
    const AudioCurve step = {aStep, 3};
    Scene s;
    // The points at 0.5 form a step, with no width to interpolate over. At 0.75 the later of the
    // two applies, giving 0.2.
    s.emitter.pVolumeCurve = &step;
    s.emitter.fCurveDistanceScaler = 1.0f;
    s.emitter.vPosition = {0.0f, 0.0f, 0.75f};
    ASSERT_EQ(s.Run(), AUDIO_OK);
    EXPECT_FLOAT_EQ(s.dsp.fCurveFactor, 0.2f);
}

// The stereo speakers stand 30 degrees (0.5236 radians) to each side. Between them the sound is
// shared; beyond them it goes wholly to the nearer one, even at 135 degrees. Straight behind,
// above or on the listener there is no side to prefer, so both get the same.
TEST(AudioPosition, StereoPanning)
{
    struct Case {
        const char* pszWhere;
        AudioVector position;
        f32 fLeft, fRight;
    };
    const Case aCases[] = {
        {"ahead", {0, 0, 10}, kHalfPower, kHalfPower},
        {"on the listener", {0, 0, 0}, kHalfPower, kHalfPower},
        {"right", {10, 0, 0}, 0.0f, 1.0f},
        {"left", {-10, 0, 0}, 1.0f, 0.0f},
        {"right speaker", {10 * std::sin(0.5236f), 0, 10 * std::cos(0.5236f)}, 0.0f, 1.0f},
        {"behind", {0, 0, -10}, kHalfPower, kHalfPower},
        {"behind, right", {10, 0, -10}, 0.0f, 1.0f},
        {"above", {0, 10, 0}, kHalfPower, kHalfPower},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhere);
        Scene s;
        s.emitter.vPosition = c.position;
        ASSERT_EQ(s.Run(), AUDIO_OK);
        EXPECT_NEAR(s.afMatrix[0], c.fLeft, 1e-4f);
        EXPECT_NEAR(s.afMatrix[1], c.fRight, 1e-4f);
    }
    // The listener's frame turns with it: facing +x, a sound at +z is on its left.
    Scene s;
    s.listener.vFront = {1, 0, 0};
    s.emitter.vPosition = {0, 0, 10};
    ASSERT_EQ(s.Run(), AUDIO_OK);
    EXPECT_NEAR(s.afMatrix[0], 1.0f, 1e-5f);
    // A listener without a front hears everything centred.
    s.listener.vFront = {0, 0, 0};
    s.emitter.vPosition = {10, 0, 0};
    ASSERT_EQ(s.Run(), AUDIO_OK);
    EXPECT_NEAR(s.afMatrix[0], kHalfPower, 1e-5f);
    EXPECT_NEAR(s.afMatrix[1], kHalfPower, 1e-5f);
}

TEST(AudioPosition, OtherLayouts)
{
    // Mono: everything to the one channel, for each source channel.
    Scene mono(SPEAKER_FRONT_CENTER);
    mono.dsp.uDstChannelCount = 1;
    mono.dsp.uSrcChannelCount = 2;
    // The emitter's channel count must follow the source count, or the call is refused.
    mono.emitter.uChannelCount = 2;
    mono.emitter.vPosition = {10, 0, 0};
    ASSERT_EQ(mono.Run(), AUDIO_OK);
    EXPECT_EQ(mono.afMatrix[0], 1.0f);
    EXPECT_EQ(mono.afMatrix[1], 1.0f);

    // Quad: a sound to the right sits between front right (30) and back right (110).
    Scene quad(SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT);
    quad.dsp.uDstChannelCount = 4;
    quad.emitter.vPosition = {10, 0, 0};
    ASSERT_EQ(quad.Run(), AUDIO_OK);
    // The sound is at 90 degrees, 60 into the 80-degree arc from 30 to 110, so t = 0.75. Cosine
    // and sine of 67.5 degrees give about 0.383 and 0.924, most of it to the nearer back speaker.
    const f32 t = 60.0f / 80.0f;
    EXPECT_NEAR(quad.afMatrix[1], std::cos(t * 1.5707963f), 1e-5f);
    EXPECT_NEAR(quad.afMatrix[3], std::sin(t * 1.5707963f), 1e-5f);
    EXPECT_EQ(quad.afMatrix[0], 0.0f);
    EXPECT_EQ(quad.afMatrix[2], 0.0f);
}

// The emitter is 100 ahead of the listener, so only speed along z changes the pitch. Approaching
// at 100 gives 343 / 243, about 1.41. Speeds along the line are held at half the speed of sound,
// which keeps the divisor above zero and the factor at 2 in that case. The angle lies between the
// emitter's front and the direction to the listener; an emitter without a front gets 0.
TEST(AudioPosition, DopplerAndEmitterAngle)
{
    struct Case {
        const char* pszWhat;
        AudioVector listenerVelocity, emitterVelocity, emitterFront;
        f32 fDoppler, fAngle;
    };
    const f32 c = 343.0f;
    const f32 kPi = 3.14159265f;
    const Case aCases[] = {
        {"still", {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, 1.0f, 0.0f},
        {"emitter approaches", {0, 0, 0}, {0, 0, -100}, {0, 0, 1}, c / (c - 100.0f), kPi},
        {"emitter leaves", {0, 0, 0}, {0, 0, 100}, {1, 0, 0}, c / (c + 100.0f), kPi / 2},
        {"listener approaches", {0, 0, 50}, {0, 0, 0}, {0, 0, 0}, (c + 50.0f) / c, 0.0f},
        {"faster than sound is held", {0, 0, 0}, {0, 0, -1000}, {0, 0, -1}, c / (c - c / 2), 0.0f},
        {"sideways motion", {0, 0, 0}, {100, 0, 0}, {0, 0, -1}, 1.0f, 0.0f},
    };
    for (const Case& k : aCases) {
        SCOPED_TRACE(k.pszWhat);
        Scene s(kStereo, c);
        s.emitter.vPosition = {0, 0, 100};
        s.listener.vVelocity = k.listenerVelocity;
        s.emitter.vVelocity = k.emitterVelocity;
        s.emitter.vFront = k.emitterFront;
        ASSERT_EQ(s.Run(), AUDIO_OK);
        EXPECT_NEAR(s.dsp.fDopplerFactor, k.fDoppler, 1e-5f);
        EXPECT_NEAR(s.dsp.fEmitterToListenerAngle, k.fAngle, 1e-5f);
    }
    // Only what is asked for is written.
    Scene s;
    // Values the calculation cannot produce, so any write to them would be seen.
    s.dsp.fDopplerFactor = -7.0f;
    s.afMatrix[0] = -7.0f;
    ASSERT_EQ(s.Run(CALCULATE_EMITTER_ANGLE), AUDIO_OK);
    EXPECT_EQ(s.dsp.fDopplerFactor, -7.0f);
    EXPECT_EQ(s.afMatrix[0], -7.0f);
}

TEST(AudioPosition, Refusals)
{
    AudioPositioner p;
    EXPECT_EQ(InitPositioner(0, 343.0f, &p), AUDIO_INVALID_ARG);
    EXPECT_EQ(InitPositioner(0x80000000u, 343.0f, &p), AUDIO_INVALID_ARG);
    EXPECT_EQ(InitPositioner(kStereo, 0.0f, &p), AUDIO_INVALID_ARG);
    EXPECT_EQ(InitPositioner(kStereo, NAN, &p), AUDIO_INVALID_ARG);
    // A refused initialisation must leave the positioner marked unready, since CalculatePosition
    // relies on that flag.
    EXPECT_FALSE(p.bReady);
    EXPECT_EQ(InitPositioner(kStereo, 343.0f, nullptr), AUDIO_INVALID_ARG);
    // Six bits set in the mask, so six channels.
    EXPECT_EQ(InitPositioner(0x3F, 343.0f, &p), AUDIO_OK);
    EXPECT_EQ(p.uChannels, 6u);

    struct Case {
        const char* pszWhat;
        // A plain function pointer is enough because the lambdas capture nothing. Each one spoils
        // a single condition of a valid Scene.
        void (*pfnBreak)(Scene&);
    };
    const Case aCases[] = {
        {"positioner not ready", [](Scene& s) { s.positioner.bReady = false; }},
        {"source channels differ from the emitter", [](Scene& s) { s.dsp.uSrcChannelCount = 2; }},
        {"output channels differ from the mix", [](Scene& s) { s.dsp.uDstChannelCount = 6; }},
        {"no source channels", [](Scene& s) { s.dsp.uSrcChannelCount = s.emitter.uChannelCount = 0; }},
        {"matrix too small", [](Scene& s) {
             // Both counts change together, so the mismatch check passes. 8 sources by 2 outputs
             // need 16 coefficients, and a capacity of 15 is one short.
             s.dsp.uSrcChannelCount = s.emitter.uChannelCount = 8;
             s.dsp.uMatrixCapacity = 15;
         }},
        {"no matrix", [](Scene& s) { s.dsp.pMatrix = nullptr; }},
        {"curve without points", [](Scene& s) {
             // Static, because the Scene keeps a pointer to the curve and Run is called after the
             // lambda has returned.
             static const AudioCurve empty = {nullptr, 0};
             s.emitter.pVolumeCurve = &empty;
         }},
        {"scaler zero", [](Scene& s) { s.emitter.fCurveDistanceScaler = 0.0f; }},
        {"negative Doppler scaler", [](Scene& s) { s.emitter.fDopplerScaler = -1.0f; }},
        {"position not finite", [](Scene& s) { s.emitter.vPosition.x = INFINITY; }},
        {"velocity not finite", [](Scene& s) { s.listener.vVelocity.y = NAN; }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        Scene s;
        // A marker that must survive: inputs are checked before the first coefficient is written.
        s.afMatrix[0] = -1.0f;
        c.pfnBreak(s);
        EXPECT_EQ(s.Run(), AUDIO_INVALID_ARG);
        EXPECT_EQ(s.afMatrix[0], -1.0f) << "nothing written";
    }
}
