// The action stage's wipe: a full-screen colour quad that slides onto the
// screen (closing), stays (closed) and slides off again (opening), in one of
// eight directions. Offsets are in clip-space units: the screen spans 2, an
// offset of 0 covers it exactly and +-2 puts the quad just off it.
//
// Kinds and their motion per update (x grows to the right, y upwards):
//   0 x + speed   1 x - speed   2 y - speed   3 y + speed
//   4 x + speed, y - speed      5 x + speed, y + speed
//   6 x - speed, y - speed      7 x - speed, y + speed
// A closing wipe starts off-screen where its owner puts it and stops when
// every moving offset has reached 0; an opening one stops at +-2 in its
// direction of motion. A diagonal wipe stops only when both offsets have
// arrived; the first to arrive keeps moving until then. At the end of each
// motion the kind returns to -1 (none).
//
// To close: SetOffsets(-2, 0); SetSpeed(0.25f); SetKind(0); SetPhase(WIPE_CLOSING).
// To open a closed wipe: SetKind(0); SetPhase(WIPE_OPENING).
// The stage calls Init when it sets up, Reset when it tears down, and
// Update and Draw every frame.
#pragma once

#include "base/types.h"

constexpr s32 WIPE_IDLE = -1;
constexpr s32 WIPE_CLOSING = 0;
constexpr s32 WIPE_CLOSED = 1;
constexpr s32 WIPE_OPENING = 2;
constexpr s32 WIPE_KIND_NONE = -1;
constexpr s32 WIPE_KIND_COUNT = 8;

class CWipe {
public:
    CWipe() = default;  // blank
    virtual ~CWipe() = default;

    // Kind none, idle, opaque white; offsets and speed stay.
    void Init();
    void Reset() { Init(); }

    // One speed step whatever the dt; nothing for a kind outside 0..7.
    void Update(f32 fDt);
    // The quad at the offsets in the packed colour; nothing while idle.
    void Draw();

    void SetPhase(s32 iPhase) { m_iPhase = iPhase; }
    void SetKind(s32 iKind) { m_iKind = iKind; }
    void SetOffsets(f32 fX, f32 fY)
    {
        m_fOffsetX = fX;
        m_fOffsetY = fY;
    }
    void SetSpeed(f32 fSpeed) { m_fSpeed = fSpeed; }
    // Packed 0xRRGGBBAA.
    void SetColor(u32 uColor) { m_uColor = uColor; }

    s32 GetPhase() const { return m_iPhase; }
    s32 GetKind() const { return m_iKind; }
    f32 GetOffsetX() const { return m_fOffsetX; }
    f32 GetOffsetY() const { return m_fOffsetY; }
    f32 GetSpeed() const { return m_fSpeed; }
    u32 GetColor() const { return m_uColor; }

private:
    s32 m_iPhase = 0;
    s32 m_iKind = 0;
    f32 m_fOffsetX = 0.0f;
    f32 m_fOffsetY = 0.0f;
    f32 m_fSpeed = 0.0f;
    u32 m_uColor = 0;
};

// The stage's wipe.
CWipe& GetWipe();
