// The records of a motion event record's lists that the character's motion
// players read (the lists are kept as loaded, actor/atk_data.h). Frames are
// stored at half rate and doubled before use; the end codes -4 (once per
// motion), -2 (fire and forget) and -3 (kept) are stored as frames.
#pragma once

#include <cstddef>

#include "actor/atk_data.h"
#include "base/types.h"

enum : s32 {
    MOTION_EVENT_EFFECTS = 2,        // list 3
    MOTION_EVENT_ATTACHED = 3,       // list 4
    MOTION_EVENT_SOUNDS = 4,         // list 5 (typed: ActionSoundKey)
    MOTION_EVENT_VOICES = 5,         // list 6 (typed: ActionVoiceKey)
    MOTION_EVENT_VOICE_KEYS = 6,     // list 7
    MOTION_EVENT_SPEED_KEYS = 7,     // list 8
    MOTION_EVENT_SHAKES = 10,        // list 11
    MOTION_EVENT_CAMERA_KEYS = 12,   // list 13
    MOTION_EVENT_FACIAL_KEYS = 13,   // list 14
    MOTION_EVENT_BLURS = 14,         // list 15
    MOTION_EVENT_START_OFFSETS = 15, // list 16
    MOTION_EVENT_FADES = 16,         // list 17
    MOTION_EVENT_CANCELS = 17,       // list 18
};

constexpr f32 MOTION_END_ONCE = -4.0f;
constexpr f32 MOTION_END_FORGET = -2.0f;
constexpr f32 MOTION_END_KEEP = -3.0f;
constexpr s32 MOTION_MODEL_EFFECT_BASE = 1024;  // effect numbers from here are model effects

struct MotionEffectKey {
    s32 nCond;      // +0 name condition index
    f32 fStart;     // +4
    f32 fEnd;       // +8
    s32 nEffect;    // +12
    s32 nFlagCond;  // +16
};
static_assert(sizeof(MotionEffectKey) == 20);

struct MotionAttachedKey {
    s32 nCond;          // +0
    f32 fStart;         // +4
    f32 fEnd;           // +8
    s32 nEffect;        // +12 1024 and above: a model effect
    s32 nSource;        // +16 -1 the character, 1..5 weapon entry 0..4, else the body row
    u32 uNodeKey;       // +20
    s32 bAttach;        // +24 follow the node
    f32 afOffset[3];    // +28
    f32 afRotation[3];  // +40 degrees
    f32 afScale[3];     // +52
    s32 nChannel;       // +64 colour channel
    s32 nFlagCond;      // +68
};
static_assert(sizeof(MotionAttachedKey) == 72 && offsetof(MotionAttachedKey, nChannel) == 64);

// Words 10 and 11 of a sound key (ActionSoundKey::abMid).
struct MotionSoundKeyTail {
    s32 nFlagCond;  // +40
    f32 fEnd;       // +44
};

// The first words of a voice key (ActionVoiceKey::abHead).
struct MotionVoiceKeyHead {
    s32 nCond;      // +0
    f32 fFrame;     // +4
    s32 nFlagCond;  // +8
    s32 nPriority;  // +12
};
static_assert(sizeof(MotionVoiceKeyHead) == 16);

struct MotionVoiceKeyKey {
    s32 nCond;      // +0
    f32 fFrame;     // +4
    s32 nFlagCond;  // +8
    s32 nPriority;  // +12
    s32 nKey;       // +16
};
static_assert(sizeof(MotionVoiceKeyKey) == 20);

struct MotionSpeedKey {
    s32 nCond;     // +0 name condition index
    f32 fStart;    // +4
    f32 fEnd;      // +8 not positive: the motion's end
    f32 fSpeed;    // +12
};
static_assert(sizeof(MotionSpeedKey) == 16);

struct MotionShakeKey {
    s32 nCond;        // +0 name condition index
    f32 fFrame;       // +4
    s32 nKind;        // +8 shake kind (ResolveShakeStrength)
    s32 bPlayerOnly;  // +12 only for the camera player
};
static_assert(sizeof(MotionShakeKey) == 16);

// Kinds: 0 eye offset, 1 eye held, 2 target offset, 3 target held.
struct MotionCameraKey {
    s32 nCond;          // +0
    f32 fStart;         // +4
    f32 fEnd;           // +8
    s32 nKind;          // +12
    f32 afVector[3];    // +16
    s32 nModeA;         // +28 drift rate index
    s32 nModeB;         // +32 release / return rate index
};
static_assert(sizeof(MotionCameraKey) == 36);

struct MotionFacialKey {
    s32 nCond;        // +0
    f32 fFrame;       // +4
    u32 uExpression;  // +8 expression key
    s32 bBlink;       // +12
};
static_assert(sizeof(MotionFacialKey) == 16);

struct MotionBlurKey {
    f32 fStart;     // +0
    f32 fEnd;       // +4
    f32 fStrength;  // +8
    f32 fAlpha;     // +12 start alpha
    s32 nUnused;    // +16
};
static_assert(sizeof(MotionBlurKey) == 20);

struct MotionStartOffset {
    s32 nUnused;  // +0
    f32 fX;       // +4
    f32 fY;       // +8
    f32 fZ;       // +12
    f32 fAngle;   // +16 degrees
};
static_assert(sizeof(MotionStartOffset) == 20);

struct MotionFadeKey {
    s32 nUnused;  // +0
    s32 bFadeIn;  // +4
    f32 fStart;   // +8
    f32 fEnd;     // +12
};
static_assert(sizeof(MotionFadeKey) == 16);

struct MotionCancelKey {
    s32 nUnused;   // +0
    s32 bKeep13;   // +4
    f32 fStart;    // +8
    f32 fEnd;      // +12
    s32 bRaise12;  // +16
};
static_assert(sizeof(MotionCancelKey) == 20);

static_assert(kActionEventRecordSize[MOTION_EVENT_EFFECTS] == sizeof(MotionEffectKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_ATTACHED] == sizeof(MotionAttachedKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_VOICE_KEYS] == sizeof(MotionVoiceKeyKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_SPEED_KEYS] == sizeof(MotionSpeedKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_SHAKES] == sizeof(MotionShakeKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_CAMERA_KEYS] == sizeof(MotionCameraKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_FACIAL_KEYS] == sizeof(MotionFacialKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_BLURS] == sizeof(MotionBlurKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_START_OFFSETS] == sizeof(MotionStartOffset));
static_assert(kActionEventRecordSize[MOTION_EVENT_FADES] == sizeof(MotionFadeKey));
static_assert(kActionEventRecordSize[MOTION_EVENT_CANCELS] == sizeof(MotionCancelKey));
