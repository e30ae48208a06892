// The checked view of a MotionBody inside a motion or camera-motion image.
//
// RelocateMotionBody checks, once, that every offset and count the body
// holds lies inside the loaded bytes (overflow-proof), and records where the
// records start. The image is never rewritten: what a 32-bit build turned
// into pointers in place is resolved here, outside the image. Reads go
// through memcpy, so an image at any address and alignment may be used.
//
// Error contract: RelocateMotionBody returns false for any body that does
// not fit (and leaves the view invalid); the accessors of a valid view only
// read bytes that were checked. Accessors of an invalid view return zeros.
#pragma once

#include "graphics/kmd/motion_format.h"
#include "base/byte_view.h"
#include "base/types.h"

// One key list as resolved from its component record.
struct MotionKeyList {
    size_t uKeyOffset = 0;   // image offset of its first key
    u32 uKeyCount = 0;
    u32 uLastKeyFrame = 0;
};

class MotionBodyView {
public:
    bool IsValid() const { return m_bValid; }
    void Clear() { *this = MotionBodyView(); }

    const ByteView& GetImage() const { return m_image; }
    bool HasFloatKeys() const { return m_bFloatKeys; }
    size_t GetKeySize() const { return m_bFloatKeys ? sizeof(MotionKeyFloat) : sizeof(MotionKey16); }

    // The first clip; 0 for an invalid view.
    s32 GetFrameCount() const { return m_iFrameCount; }
    s32 GetJointCount() const { return m_iJointCount; }
    u32 GetClipCount() const { return m_uClipCount; }
    u32 GetComponentCount() const { return m_uComponentCount; }

    // Component index of a joint's channel (row 0 translation, 1 rotation,
    // 2 scale) in the first clip. Joint and row must be in range.
    u32 GetChannelComponent(s32 iJoint, s32 iRow) const
    {
        return m_uFirstComponent + static_cast<u32>(iJoint) * MOTION_COMPONENTS_PER_JOINT +
               static_cast<u32>(iRow) * MOTION_COMPONENTS_PER_CHANNEL;
    }
    // Key list of component i (< GetComponentCount()).
    MotionKeyList GetKeyList(u32 uComponent) const;
    // Frame and value (unscaled) of key k (< key count) of a list.
    u32 GetKeyFrame(const MotionKeyList& list, u32 k) const;
    f32 GetKeyValue(const MotionKeyList& list, u32 k) const;
    // Index of the latest key at or before iFrame, the first key for earlier
    // frames; uHint (a key index from an earlier search) is where the search
    // starts. The list must have keys.
    u32 FindKey(const MotionKeyList& list, s32 iFrame, u32 uHint) const;

    // Name key of a joint of the first clip (0 out of range).
    u32 GetJointKey(s32 iJoint) const;
    bool HasBindPositions() const { return m_uBindPosOffset != 0; }
    // Bind position of a joint into pfXyz[3]; false without a table or out of range.
    bool GetBindPosition(s32 iJoint, f32* pfXyz) const;

private:
    friend bool RelocateMotionBody(MotionBodyView* pView, const ByteView& image, u32 uBodyOffset,
                                   bool bFloatKeys);

    ByteView m_image;
    bool m_bValid = false;
    bool m_bFloatKeys = false;
    u32 m_uClipCount = 0;
    s32 m_iFrameCount = 0;
    s32 m_iJointCount = 0;
    u32 m_uFirstComponent = 0;
    u32 m_uComponentCount = 0;
    size_t m_uComponentOffset = 0;
    size_t m_uKeyPoolOffset = 0;
    size_t m_uJointKeyOffset = 0;
    size_t m_uBindPosOffset = 0;   // 0: no table
};

// Checks the body at uBodyOffset of the image and fills the view. Refused:
// a body, clip table, component table, joint-key table or bind-position
// table that does not fit; no clip; a negative frame or joint count in the
// first clip; a first clip whose joints run past the component records; a
// component whose keys run past the image; an optional offset past the end.
bool RelocateMotionBody(MotionBodyView* pView, const ByteView& image, u32 uBodyOffset, bool bFloatKeys);
