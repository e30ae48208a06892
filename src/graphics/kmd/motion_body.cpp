/*
 * Validates a motion body once, then answers key and joint queries from the image.
 * RelocateMotionBody checks the tables and each component's key range before it marks a view
 * valid. Callers then go from a component index to a key list with GetKeyList, search it with
 * FindKey and read the key found with GetKeyValue. The view keeps offsets, not pointers, and
 * resolves them against its ByteView on each read.
 */
#include "graphics/kmd/motion_body.h"

namespace {

// Clearing the caller's view keeps results of an earlier successful call from surviving a failed
// one.
bool Fail(MotionBodyView* pView)
{
    pView->Clear();
    return false;
}

}  // namespace

bool RelocateMotionBody(MotionBodyView* pView, const ByteView& image, u32 uBodyOffset, bool bFloatKeys)
{
    // Has to come first, since Fail dereferences pView.
    if (pView == nullptr) {
        return false;
    }
    MotionBodyView view;
    view.m_image = image;
    view.m_bFloatKeys = bFloatKeys;

    MotionBody body;
    if (!image.Read(uBodyOffset, &body)) {
        return Fail(pView);
    }
    // Clips: at least one, all records inside; the first one is used.
    if (body.uClipCount == 0 || !image.HasArray(body.clips.uValue, body.uClipCount, sizeof(MotionClip))) {
        return Fail(pView);
    }
    MotionClip clip;
    // The result needs no test: the array check above covered at least one whole record.
    image.Read(body.clips.uValue, &clip);
    if (clip.iFrameCount < 0 || clip.iJointCount < 0) {
        return Fail(pView);
    }
    // Component records, and the first clip's joints inside them.
    if (!image.HasArray(body.components.uValue, body.uComponentCount, sizeof(MotionComponent))) {
        return Fail(pView);
    }
    const u64 uClipComponents = static_cast<u64>(clip.iJointCount) * MOTION_COMPONENTS_PER_JOINT;
    // The first test keeps the subtraction in the second from wrapping. With 20 records and 2
    // joints, 18 are needed, so the first component may be at most 2.
    if (clip.uFirstComponent > body.uComponentCount ||
        uClipComponents > body.uComponentCount - clip.uFirstComponent) {
        return Fail(pView);
    }
    const size_t uJoints = static_cast<size_t>(clip.iJointCount);
    if (!image.HasArray(body.jointKeys.uValue, uJoints, sizeof(u32))) {
        return Fail(pView);
    }
    if (body.uBindPosOffset != 0 && !image.HasArray(body.uBindPosOffset, uJoints, sizeof(MotionBindPos))) {
        return Fail(pView);
    }
    if (body.uOptionalOffset != 0 && body.uOptionalOffset >= image.Size()) {
        return Fail(pView);
    }
    // An offset equal to the image size passes here; the key ranges are checked per component
    // below.
    if (body.uKeyPoolOffset > image.Size()) {
        return Fail(pView);
    }

    view.m_uClipCount = body.uClipCount;
    view.m_iFrameCount = clip.iFrameCount;
    view.m_iJointCount = clip.iJointCount;
    view.m_uFirstComponent = clip.uFirstComponent;
    view.m_uComponentCount = body.uComponentCount;
    view.m_uComponentOffset = body.components.uValue;
    view.m_uKeyPoolOffset = body.uKeyPoolOffset;
    view.m_uJointKeyOffset = body.jointKeys.uValue;
    view.m_uBindPosOffset = body.uBindPosOffset;

    // Every key list of the body lies inside the image.
    const size_t uKeySize = view.GetKeySize();
    for (u32 i = 0; i < body.uComponentCount; ++i) {
        MotionComponent comp;
        image.Read(view.m_uComponentOffset + static_cast<size_t>(i) * sizeof(MotionComponent), &comp);
        const u64 uFirstByte = static_cast<u64>(comp.uFirstKey) * uKeySize;
        // Comparing against the bytes left after the pool start, which the earlier check keeps
        // from going negative, bounds the offset before it is added to the pool offset.
        if (uFirstByte > image.Size() - view.m_uKeyPoolOffset ||
            !image.HasArray(view.m_uKeyPoolOffset + uFirstByte, comp.uKeyCount, uKeySize)) {
            return Fail(pView);
        }
    }

    // The caller's view is written only now, after every check, so it is never seen half filled.
    view.m_bValid = true;
    *pView = view;
    return true;
}

// An invalid view or an index out of range gives an empty list, so test uKeyCount before searching
// or reading keys.
MotionKeyList MotionBodyView::GetKeyList(u32 uComponent) const
{
    MotionKeyList list;
    MotionComponent comp;
    if (!m_bValid || uComponent >= m_uComponentCount ||
        !m_image.Read(m_uComponentOffset + static_cast<size_t>(uComponent) * sizeof(MotionComponent), &comp)) {
        return list;
    }
    list.uKeyOffset = m_uKeyPoolOffset + static_cast<size_t>(comp.uFirstKey) * GetKeySize();
    list.uKeyCount = comp.uKeyCount;
    list.uLastKeyFrame = comp.uLastKeyFrame;
    return list;
}

u32 MotionBodyView::GetKeyFrame(const MotionKeyList& list, u32 k) const
{
    const size_t uOffset = list.uKeyOffset + static_cast<size_t>(k) * GetKeySize();
    // The frame is the first field of both key layouts, so one offset serves both; only the step
    // between keys differs, 4 or 8 bytes.
    return m_image.Get<u16>(uOffset + offsetof(MotionKey16, uFrame));
}

f32 MotionBodyView::GetKeyValue(const MotionKeyList& list, u32 k) const
{
    const size_t uOffset = list.uKeyOffset + static_cast<size_t>(k) * GetKeySize();
    if (m_bFloatKeys) {
        return m_image.Get<f32>(uOffset + offsetof(MotionKeyFloat, fValue));
    }
    return static_cast<f32>(m_image.Get<s16>(uOffset + offsetof(MotionKey16, iValue)));
}

// Walks back from the hint while keys lie after iFrame, then forward. With keys at 0, 10 and 20,
// frame 15 from hint 0 gives key 1, and frame 5 from hint 2 gives key 0. Where several keys share
// the frame, the result can depend on the hint: one already on that frame is kept.
u32 MotionBodyView::FindKey(const MotionKeyList& list, s32 iFrame, u32 uHint) const
{
    if (list.uKeyCount == 0) {
        return 0;
    }
    // A hint past the end, perhaps from a longer list, starts at the last key.
    u32 k = uHint < list.uKeyCount ? uHint : list.uKeyCount - 1;
    const s64 iAt = iFrame;
    while (k > 0 && static_cast<s64>(GetKeyFrame(list, k)) > iAt) {
        --k;
    }
    // Forward: stop at the first key on the frame itself.
    while (k + 1 < list.uKeyCount && static_cast<s64>(GetKeyFrame(list, k)) < iAt) {
        const s64 iNext = GetKeyFrame(list, k + 1);
        if (iNext > iAt) {
            break;
        }
        ++k;
    }
    return k;
}

u32 MotionBodyView::GetJointKey(s32 iJoint) const
{
    if (!m_bValid || iJoint < 0 || iJoint >= m_iJointCount) {
        return 0;
    }
    return m_image.Get<u32>(m_uJointKeyOffset + static_cast<size_t>(iJoint) * sizeof(u32));
}

// On failure pfXyz is left as it was, so the caller must supply its own default.
bool MotionBodyView::GetBindPosition(s32 iJoint, f32* pfXyz) const
{
    if (!m_bValid || m_uBindPosOffset == 0 || iJoint < 0 || iJoint >= m_iJointCount || pfXyz == nullptr) {
        return false;
    }
    MotionBindPos rec;
    if (!m_image.Read(m_uBindPosOffset + static_cast<size_t>(iJoint) * sizeof(MotionBindPos), &rec)) {
        return false;
    }
    pfXyz[0] = rec.fX;
    pfXyz[1] = rec.fY;
    pfXyz[2] = rec.fZ;
    return true;
}
