// Positional sound: from a listener and an emitter, the output matrix, the
// distance, the Doppler factor and the emitter angle of one sound. Plain
// computation, the same for every backend.
//
// Space is left-handed: x right, y up, z forward. The listener's right is
// top x front. Angles are in radians.
//
// The calculation:
//   distance   |emitter - listener|
//   factor     the emitter's volume curve at distance / curve scaler: points
//              (normalised distance, factor) in rising distance, linear between
//              them, the first factor before the first point and the last after
//              the last; without a curve, 1 up to 1 and 1 / d beyond
//   azimuth    of the emitter in the listener's frame (0 ahead, +pi/2 right);
//              0 when the two coincide or the listener's front is zero or
//              parallel to its top
//   matrix     every source channel panned with constant power between the
//              two output speakers on either side of the azimuth (low-frequency
//              speaker left out; one output channel takes everything), times
//              the factor; row per source channel: m[s * dst + d]
//   doppler    (c + s * vl) / (c + s * ve), with c the speed of sound, s the
//              emitter's Doppler scaler and vl, ve the listener's and the
//              emitter's velocities along the line from the listener to the
//              emitter, each held within +-c/2; 1 at zero distance
//   angle      between the emitter's front and the direction to the listener
//              (0..pi); 0 at zero distance or for a zero front
#pragma once

#include "platform/audio.h"

namespace plat {

struct AudioVector {
    f32 x, y, z;
};

struct AudioCurvePoint {
    f32 fDistance;  // normalised distance
    f32 fFactor;
};

struct AudioCurve {
    const AudioCurvePoint* pPoints;
    u32 uCount;  // 1 or more
};

struct AudioListener {
    AudioVector vFront;
    AudioVector vTop;
    AudioVector vPosition;
    AudioVector vVelocity;
};

struct AudioEmitter {
    AudioVector vFront;
    AudioVector vPosition;
    AudioVector vVelocity;
    u32 uChannelCount;            // source channels, 1..AUDIO_MAX_CHANNELS
    const AudioCurve* pVolumeCurve;  // null: the default curve
    f32 fCurveDistanceScaler;     // distance at normalised distance 1 (above 0)
    f32 fDopplerScaler;           // >= 0
};

// What to compute.
enum AudioCalculateFlags : u32 {
    CALCULATE_MATRIX = 0x1,
    CALCULATE_DOPPLER = 0x2,
    CALCULATE_EMITTER_ANGLE = 0x4,
};

struct AudioDspSettings {
    f32* pMatrix;             // room for uSrcChannelCount x uDstChannelCount
    u32 uMatrixCapacity;      // floats at pMatrix
    u32 uSrcChannelCount;     // must equal the emitter's channel count
    u32 uDstChannelCount;     // must equal the positioner's output channels
    f32 fCurveFactor;         // out: the volume curve's factor
    f32 fDopplerFactor;       // out
    f32 fEmitterToListenerAngle;     // out
    f32 fEmitterToListenerDistance;  // out
};

struct AudioPositioner {
    u32 uChannelMask = 0;
    u32 uChannels = 0;
    f32 fSpeedOfSound = 0.0f;
    bool bReady = false;
};

// Prepares a positioner for an output channel mask (known speaker bits only,
// at least one) and a speed of sound (finite, above 0). AUDIO_INVALID_ARG and
// a positioner that is not ready otherwise.
AudioResult InitPositioner(u32 uChannelMask, f32 fSpeedOfSound, AudioPositioner* pPositioner);

// AUDIO_INVALID_ARG, and nothing written, for a positioner that is not ready,
// channel counts that do not match, a matrix too small for source x output
// channels, a curve without points, a scaler that is not above 0, or a
// position or velocity that is not finite.
AudioResult CalculatePosition(const AudioPositioner& positioner, const AudioListener& listener,
                              const AudioEmitter& emitter, u32 uFlags, AudioDspSettings* pDsp);

// An engine library's own positional calculation, tried (after the checks
// above) before ours: it answers false to leave a case to ours, else true
// with its result in *peResult. Installed by the engine that brings it for
// as long as that engine lives; null goes back to ours alone.
using PositionCalculator = bool (*)(const AudioPositioner& positioner, const AudioListener& listener,
                                    const AudioEmitter& emitter, u32 uFlags, AudioDspSettings* pDsp,
                                    AudioResult* peResult);
void SetPositionCalculator(PositionCalculator pfnCalculator);
// The volume curve's factor at a distance (normalised by the emitter's scaler).
f32 PositionCurveFactor(const AudioEmitter& emitter, f32 fDistance);

}  // namespace plat
