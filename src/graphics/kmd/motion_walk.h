// Walking the key lists of one channel (three components: x, y, z) of a
// motion body: sampling them at a frame and resampling them into one sample
// per key frame with a per-frame index table.
#pragma once

#include "graphics/kmd/motion_body.h"

// Integer part of a frame, toward zero; NaN gives 0 and values beyond
// +/-1e9 are held there, so any float can be used as a frame.
s32 MotionFrameTrunc(f32 fFrame);

// Value of a key list at an integer frame: the latest key at or before it,
// the first key for earlier frames, the last key after the list's last-key
// frame. *puCursor is the search start and receives the key found; after the
// last-key frame it is moved to the last key only when bCursorToLast is set.
// The list must have keys.
f32 SampleKeyList(const MotionBodyView& body, const MotionKeyList& list, s32 iFrame, u32* puCursor,
                  bool bCursorToLast);

// Where MotionChannelWalk::BuildChannel writes.
struct MotionChannelSink {
    u32* puEntries = nullptr;   // n + 1 entries: sample number per frame 0..n
    f32* pfSamples = nullptr;   // three floats per sample
    u32 uFirstSample = 0;       // number of the channel's first sample
    f32 fDefault = 0.0f;        // value of a component without keys (before the unit)
    f32 fUnit = 1.0f;
    bool bZeroSmall = false;    // values strictly inside (-0.001, 0.001) become 0
};

class MotionChannelWalk {
public:
    // The channel whose x component is uFirstComponent (must be in range,
    // with its y and z following).
    MotionChannelWalk(const MotionBodyView& body, u32 uFirstComponent);

    bool HasKeys() const;
    // The number of samples BuildChannel makes for frames 0..n.
    u32 CountSamples(s32 iFrames);
    // Makes one sample per distinct key frame 0..n (in frame order; a frame
    // not above the previous sample's is skipped) and writes the samples and
    // the n + 1 index entries: frames before the first sample take the
    // first, frames between samples the earlier one, frames after the last
    // the last. A channel whose keys all lie after n gets one sample (its
    // first keys). Returns the number of samples.
    u32 BuildChannel(s32 iFrames, const MotionChannelSink& sink);

private:
    // Both of the above; without a sink only counts.
    u32 Walk(s32 iFrames, const MotionChannelSink* pSink);
    // The channel's value at a frame (x, y, z) times the unit.
    void SampleKeys(u32 uFrame, const MotionChannelSink& sink, f32* pfOut);

    const MotionBodyView& m_body;
    MotionKeyList m_aList[3];
    u32 m_auCursor[3] = {0, 0, 0};
};
