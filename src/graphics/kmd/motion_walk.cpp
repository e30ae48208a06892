/*
 * Resamples the three component key lists of a motion channel into shared samples plus a table
 * that maps each frame to a sample number. The constructor fetches the lists; CountSamples and
 * BuildChannel then run the same Walk, so a count made first gives the room BuildChannel needs for
 * an equal frame count. Walk merges the lists by key frame and has SampleKeys evaluate all three
 * components there through SampleKeyList, whose search cursors are kept in the object between
 * samples.
 */
#include "graphics/kmd/motion_walk.h"

#include <cmath>

s32 MotionFrameTrunc(f32 fFrame)
{
    // NaN fails both range tests below and would reach the cast, where converting it to an integer
    // is undefined.
    if (std::isnan(fFrame)) {
        return 0;
    }
    if (fFrame >= 1.0e9f) {
        return 1000000000;
    }
    if (fFrame <= -1.0e9f) {
        return -1000000000;
    }
    return static_cast<s32>(fFrame);
}

f32 SampleKeyList(const MotionBodyView& body, const MotionKeyList& list, s32 iFrame, u32* puCursor,
                  bool bCursorToLast)
{
    const u32 uLast = list.uKeyCount - 1;
    if (iFrame > static_cast<s32>(list.uLastKeyFrame)) {
        if (bCursorToLast) {
            *puCursor = uLast;
        }
        return body.GetKeyValue(list, uLast);
    }
    *puCursor = body.FindKey(list, iFrame, *puCursor);
    return body.GetKeyValue(list, *puCursor);
}

MotionChannelWalk::MotionChannelWalk(const MotionBodyView& body, u32 uFirstComponent) : m_body(body)
{
    for (u32 c = 0; c < 3; ++c) {
        m_aList[c] = body.GetKeyList(uFirstComponent + c);
    }
}

bool MotionChannelWalk::HasKeys() const
{
    return m_aList[0].uKeyCount + m_aList[1].uKeyCount + m_aList[2].uKeyCount != 0;
}

void MotionChannelWalk::SampleKeys(u32 uFrame, const MotionChannelSink& sink, f32* pfOut)
{
    for (u32 c = 0; c < 3; ++c) {
        f32 v = sink.fDefault;
        if (m_aList[c].uKeyCount != 0) {
            v = SampleKeyList(m_body, m_aList[c], static_cast<s32>(uFrame), &m_auCursor[c], false);
        }
        // The default of a component without keys is scaled too, and the small-value test sees the
        // scaled result.
        v *= sink.fUnit;
        if (sink.bZeroSmall && v > -0.001f && v < 0.001f) {
            v = 0.0f;
        }
        pfOut[c] = v;
    }
}

u32 MotionChannelWalk::CountSamples(s32 iFrames)
{
    return Walk(iFrames, nullptr);
}

u32 MotionChannelWalk::BuildChannel(s32 iFrames, const MotionChannelSink& sink)
{
    return Walk(iFrames, &sink);
}

u32 MotionChannelWalk::Walk(s32 iFrames, const MotionChannelSink* pSink)
{
    const u32 n = static_cast<u32>(iFrames);
    u32 auPos[3] = {0, 0, 0};
    // Each pass samples from frame 0 upward again, so the search starts must not carry over from
    // an earlier build.
    m_auCursor[0] = m_auCursor[1] = m_auCursor[2] = 0;
    u32 j = 0;   // next frame without an index entry
    u32 l = 0;   // samples made
    u32 t = 0;   // frame of the last sample
    for (;;) {
        u32 auFrame[3];
        bool bAny = false;
        u32 tNext = MOTION_NO_FRAME;
        for (u32 c = 0; c < 3; ++c) {
            auFrame[c] = MOTION_NO_FRAME;
            if (auPos[c] < m_aList[c].uKeyCount) {
                auFrame[c] = m_body.GetKeyFrame(m_aList[c], auPos[c]);
                bAny = true;
            }
            tNext = auFrame[c] < tNext ? auFrame[c] : tNext;
        }
        if (!bAny) {
            break;
        }
        // Every list with a key at this frame advances, so keys shared by several components give
        // one sample.
        for (u32 c = 0; c < 3; ++c) {
            if (auPos[c] < m_aList[c].uKeyCount && auFrame[c] == tNext) {
                ++auPos[c];
            }
        }
        // The positions have already advanced, so skipping cannot loop forever; the l test lets a
        // first key at frame 0 through, since t also starts at 0.
        if (l > 0 && tNext <= t) {
            continue;  // repeated (or out-of-order) key frame
        }
        if (tNext > n) {
            break;
        }
        t = tNext;
        if (pSink) {
            // With n = 5 and keys at 2 and 4, frames 0 to 2 get sample 0, frame 3 keeps sample 0,
            // frame 4 gets sample 1 and the tail loop gives frame 5 sample 1.
            for (u32 f = j; f < t; ++f) {
                pSink->puEntries[f] = l > 0 ? pSink->uFirstSample + l - 1 : pSink->uFirstSample;
            }
            SampleKeys(t, *pSink, pSink->pfSamples + static_cast<size_t>(l) * 3);
            pSink->puEntries[t] = pSink->uFirstSample + l;
        }
        j = t + 1;
        ++l;
    }
    if (l == 0) {
        // Every key lies after the clip: hold the first keys.
        if (pSink) {
            SampleKeys(n, *pSink, pSink->pfSamples);
        }
        l = 1;
        j = 0;
    }
    if (pSink) {
        for (u32 f = j; f <= n; ++f) {
            pSink->puEntries[f] = pSink->uFirstSample + l - 1;
        }
    }
    return l;
}
