// Records of the automatic face animators inside FaceInstance. Times are
// u32 milliseconds; a start time of 0 means the next step starts it.
#pragma once

#include "base/types.h"

struct FaceLidCurveState {
    f32 fDepth;        // closure scale (kind 0 only)
    s32 nKind;         // 0..2
    f32 afValue[4];    // four closure samples
    f32 afWeight[4];   // their alphas
};

struct FaceSway {
    s32 bOn;
    s32 nElapsed;
    u32 nStart;
    s32 nDuration;
    f32 fValue;
    f32 fFrom;
    f32 fTo;
    f32 fAmplitude;
    f32 fIntervalScale;
    s32 nCurve;        // 1: FaceEase, else FaceEaseTwice
};

struct FaceBlink {
    s32 bOn;
    s32 nElapsed;
    u32 nStart;
    s32 nInterval;
    f32 fIntervalScale;
    s32 anKindWeight[3];
    FaceLidCurveState sLid;
};

struct FaceBlinkShot {
    s32 bOn;
    s32 nElapsed;
    u32 nStart;
    FaceLidCurveState sLid;
};

struct FaceGaze {
    s32 bOn;
    s32 nElapsed;
    u32 nStart;
    s32 nInterval;
    f32 fX;
    f32 fPrevX;
    f32 fY;
    f32 fLimitX;
    f32 fLimitY;
    f32 fIntervalScale;
};

struct FaceIdleMotion {
    s32 bWaveOn;
    s32 bBreathOn;
    s32 bActive;
    s32 bStopping;
    s32 nFadeDuration;
    s32 bFadeStarted;
    u32 nFadeStart;
    // Per-channel waves (nChannelCount entries each).
    s32* pbOn;
    u32* pnStart;
    u32* pnDelay;
    f32* pfSpeed;
    f32* pfAmplitude;
    f32* pfPhase;      // degrees; entries 0..6 are the idle phases
    f32* pfOutput;     // entries 0..4 are the idle outputs
    f32 fWaveSpeed;
    f32 fBreathSpeed;
    f32* pfGain;       // property 19
};

// A tweened value: current, start and target.
struct FaceTweenValue {
    f32 fValue;
    f32 fFrom;
    f32 fTo;
};

struct FacePoseTween {
    s32 nElapsed;
    u32 nStart;
    s32 nDuration;
    FaceTweenValue aValue[4];
};

struct FaceLook {
    s32 nElapsed;
    u32 nStart;
    s32 nDuration;
    FaceTweenValue aValue[4];   // eye x, eye y, head angle x, head angle y
    f32 fAngleOffsetZ;
    FaceTweenValue sScale;
    f32 fChannel2Offset;
    f32 afEyeXLimit[2];
    f32 afEyeYLimit[2];
    f32 afAngleLimit[2];
    f32 fLidCoupling;
};

struct FaceEyeTarget {
    s32 bOn;
    s32 nElapsed;
    u32 nStart;
    s32 nDuration;
    FaceTweenValue sX;
    FaceTweenValue sY;
    FaceTweenValue sGazeWeight;
};

struct FaceChannelTween {
    s32 nElapsed;
    u32 nStart;
    s32 nDuration;
    f32* pfCurrent;
    f32* pfFrom;
    f32* pfTo;
    FaceTweenValue sIdleGain;
};

struct FaceLidFloorTween {
    s32 nElapsed;
    u32 nStart;
    s32 nDuration;
    f32 fValue;
    f32 fFrom;
    f32 fTo;
    f32 fInverse;
};

// A lip-sync clip as the host fills it from an envelope block. The runtime
// keeps a pointer to it while the clip plays and clamps its gain.
struct FaceHostLipSyncClip {
    f32 fGain;
    s32 nSampleRate;         // samples per second
    f32 fStartProgress;      // fraction of the clip to resume from
    s32 nSampleCount;
    const u8* pSamples;      // bits 0..1: mouth shape; byte / 255: loudness
};

// Mouth-shape segments of the talking phase.
struct FaceMouthShapes {
    s32 nElapsed;
    u32 nStart;
    s32 nSegment;            // ms of the present shape segment
    s32 nPrevShape;
    s32 nShape;
    f32 fFallWeight;
    f32 fRiseWeight;
    f32 afShape[3];          // weights of shapes 0..2
    FaceHostLipSyncClip* pClip;
};

// Lip-sync phases.
enum : s32 {
    FACE_LIP_FINISHED = 0,
    FACE_LIP_HELD = 1,
    FACE_LIP_TALKING = 2,
    FACE_LIP_LEAD_IN = 3,
    FACE_LIP_TAIL_OUT = 4,
    FACE_LIP_STOPPED = 5,
};

struct FaceLipSync {
    s32 nElapsed;
    u32 nStart;
    s32 nDuration;           // clip length in ms
    FaceTweenValue sMouthKeep;   // how much of the shape channels' own value survives
    s32 nLead;               // lead-in ms
    s32 nTail;               // tail-out ms
    FaceMouthShapes sMouth;
    f32 fProgress;           // fraction of the clip played
    s32 nPhase;
    s32 bResync;
    s32 anShapeChannel[3];   // channels the three mouth shapes drive
};

// When a playing expression row switches to its talking and rest values.
struct FaceExpressionTiming {
    s32 nElapsed;
    u32 nStart;
    s32 nUnused;
    s32 bPendingStart;
    s32 bPendingEnd;
    s32 nRow;
};
