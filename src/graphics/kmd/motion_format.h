// File records of motion ("kmo0") and camera-motion images. Both carry one
// MotionBody: clips, key lists (components) and keys. All values are
// little-endian; every offset is a byte offset from the image start.
//
// The images are used in place, but their bytes stay as loaded: offsets are
// resolved against the image through checked views (motion_body.h), and
// only the two header words that record "built" and "prepared" are written.
#pragma once

#include <bit>
#include <cstddef>

#include "base/byte_view.h"
#include "base/types.h"

struct MotionClip;
struct MotionComponent;

// Header of a "kmo0" image.
struct KmoHeader {
    char acMagic[4];    // 0x00 "kmo0"
    u32 uBodyOffset;    // 0x04 offset of the MotionBody
    u16 uKeyFormat;     // 0x08 0: 16-bit keys, else float keys
    u16 uBuiltMark;     // 0x0A 0 in a file; 1 once a motion is built from it
};
static_assert(sizeof(KmoHeader) == 12);
static_assert(offsetof(KmoHeader, uBodyOffset) == 0x04);
static_assert(offsetof(KmoHeader, uKeyFormat) == 0x08);
static_assert(offsetof(KmoHeader, uBuiltMark) == 0x0A);

// Header of a camera-motion image (no magic).
struct KcmHeader {
    u32 uUnused;        // 0x00 not read
    u32 uBodyOffset;    // 0x04 offset of the MotionBody
    u16 uKeyFormat;     // 0x08 0: 16-bit keys, else float keys
    u16 uParamOffset;   // 0x0A offset of KcmParameters; 0 while prepared
};
static_assert(sizeof(KcmHeader) == 12);
static_assert(offsetof(KcmHeader, uBodyOffset) == 0x04);
static_assert(offsetof(KcmHeader, uKeyFormat) == 0x08);
static_assert(offsetof(KcmHeader, uParamOffset) == 0x0A);

// Clips, key lists and keys of a motion or a camera motion.
struct MotionBody {
    u32 uClipCount;                             // 0x00 only the first clip is used
    ImageOffset<MotionClip> clips;              // 0x04
    u32 uUnused08;                              // 0x08
    u32 uOptionalOffset;                        // 0x0C checked when not 0, not read
    u32 uUnused10;                              // 0x10
    u32 uBindPosOffset;                         // 0x14 MotionBindPos table, or 0
    ImageOffset<u32> jointKeys;                 // 0x18 one name key per joint
    u32 uComponentCount;                        // 0x1C
    ImageOffset<MotionComponent> components;    // 0x20
    u32 uUnused24;                              // 0x24
    u32 uKeyPoolOffset;                         // 0x28
};
static_assert(sizeof(MotionBody) == 0x2C);
static_assert(offsetof(MotionBody, clips) == 0x04);
static_assert(offsetof(MotionBody, uOptionalOffset) == 0x0C);
static_assert(offsetof(MotionBody, uBindPosOffset) == 0x14);
static_assert(offsetof(MotionBody, jointKeys) == 0x18);
static_assert(offsetof(MotionBody, uComponentCount) == 0x1C);
static_assert(offsetof(MotionBody, components) == 0x20);
static_assert(offsetof(MotionBody, uKeyPoolOffset) == 0x28);

// One clip: frames 0..n-1 of its joints, nine components per joint from its
// first component (translation x, y, z; rotation x, y, z; scale x, y, z).
struct MotionClip {
    s16 iFrameCount;        // 0x00
    s16 iJointCount;        // 0x02
    u32 uFirstComponent;    // 0x04 index into the component records
};
static_assert(sizeof(MotionClip) == 8);
static_assert(offsetof(MotionClip, uFirstComponent) == 0x04);

// One key list: keys sorted by frame.
struct MotionComponent {
    u32 uFirstKey;          // 0x00 index into the key pool
    u16 uKeyCount;          // 0x04
    u16 uCursor;            // 0x06 0 in a file; cursors are kept by the objects
    u16 uLastKeyFrame;      // 0x08 frame of the last key
    u16 uUnused;            // 0x0A
};
static_assert(sizeof(MotionComponent) == 12);
static_assert(offsetof(MotionComponent, uKeyCount) == 0x04);
static_assert(offsetof(MotionComponent, uLastKeyFrame) == 0x08);

// Keys: 16-bit values scaled by their row's unit, or floats.
struct MotionKey16 {
    u16 uFrame;
    s16 iValue;
};
static_assert(sizeof(MotionKey16) == 4);

struct MotionKeyFloat {
    u16 uFrame;
    u16 uUnused;
    f32 fValue;
};
static_assert(sizeof(MotionKeyFloat) == 8);
static_assert(offsetof(MotionKeyFloat, fValue) == 4);

// Bind-position record: the position is subtracted from the joint's translation.
struct MotionBindPos {
    u32 uUnused00;
    f32 fX;                 // 0x04
    f32 fY;                 // 0x08
    f32 fZ;                 // 0x0C
    u32 auUnused[2];
};
static_assert(sizeof(MotionBindPos) == 24);
static_assert(offsetof(MotionBindPos, fX) == 0x04);

// Lens values of a camera-motion image.
struct KcmParameters {
    u8 aUnused[48];
    f32 fAspect;            // 0x30
    f32 fNear;              // 0x34
    f32 fFar;               // 0x38
    f32 fFilmSizeInches;    // 0x3C
    u32 uUnused40;          // 0x40
    f32 fFocalLength;       // 0x44 millimetres
};
static_assert(sizeof(KcmParameters) == 0x48);
static_assert(offsetof(KcmParameters, fAspect) == 0x30);
static_assert(offsetof(KcmParameters, fFilmSizeInches) == 0x3C);
static_assert(offsetof(KcmParameters, fFocalLength) == 0x44);

// Components per joint and per channel; channel rows.
constexpr s32 MOTION_COMPONENTS_PER_JOINT = 9;
constexpr s32 MOTION_COMPONENTS_PER_CHANNEL = 3;
constexpr s32 MOTION_ROW_TRANSLATION = 0;
constexpr s32 MOTION_ROW_ROTATION = 1;
constexpr s32 MOTION_ROW_SCALE = 2;
constexpr s32 MOTION_ROW_COUNT = 3;

// Units of 16-bit key values by row (float keys use 1 for every row).
inline constexpr f32 MOTION_UNIT16_TRANSLATION = std::bit_cast<f32>(0x3DCCCCCDu);  // 0.1
inline constexpr f32 MOTION_UNIT16_ROTATION = std::bit_cast<f32>(0x38C910A4u);     // pi / 32767.5
inline constexpr f32 MOTION_UNIT16_SCALE = std::bit_cast<f32>(0x3C23D70Au);        // 0.01

// Frame value of an exhausted key list while walking keys.
constexpr u32 MOTION_NO_FRAME = 65535u;
