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
