/*
 * Plays keyframed texture offsets and alpha onto the materials of a CKmd model. Two tracks share
 * one record after Play but keep their own state and frame: one drives offsets, the other alpha.
 * Advance moves the live frames, Commit passes them down a two-stage queue, and Apply hands the
 * oldest stage to the Apply functions, which pick the record frames and write each material the
 * model has. Records are read in place through the caller's pointer, so a record must outlive its
 * playback.
 */
#include "graphics/kmd/cmatanim.h"

#include <cmath>
#include <cstring>

#include "graphics/kmd/ckmd.h"

namespace {

constexpr s32 TRACK_OFFSETS = 0;
constexpr s32 TRACK_ALPHA = 1;
constexpr f64 OFFSET_SCALE = 32767.0;

MatAnimRecord LoadHead(const void* p)
{
    // Copied out bytewise, so the record needs no particular alignment.
    MatAnimRecord head;
    std::memcpy(&head, p, sizeof(head));
    return head;
}

MatAnimEntry LoadEntry(const MatAnimRecord* pRecord, s32 iIndex)
{
    MatAnimEntry e;
    // Entries follow the head frame by frame: entry i of frame k has index k * iEntryCount + i.
    std::memcpy(&e, reinterpret_cast<const u8*>(pRecord) + sizeof(MatAnimRecord) + sizeof(MatAnimEntry) * size_t(iIndex),
                sizeof(e));
    return e;
}

s16 ToOffset(f32 f)
{
    // Truncates toward zero, so 0.5 gives 16383 and -0.5 gives -16383. The range is tested before
    // the cast because converting an out-of-range float to an integer is undefined.
    const f64 d = std::trunc(f64(f) * OFFSET_SCALE);
    if (!(d >= -32768.0)) {
        return d < 0.0 ? s16(-32768) : s16(0);  // below the range, or not a number
    }
    return d > 32767.0 ? s16(32767) : s16(d);
}

// The frames a writer reads at frame f: entries of frame iCur, and of frame
// iNext weighted t (no next: iNext -1).
struct FrameChoice {
    s32 iCur;
    s32 iNext;
    f32 t;
};

FrameChoice ChooseFrames(const MatAnimRecord& head, s32 iSlots, f32 f)
{
    if (!(f >= 0.0f)) {
        f = 0.0f;  // before the first frame (or not a number)
    }
    const f32 fWhole = std::trunc(f);
    FrameChoice c;
    c.t = f - fWhole;
    // With 10 frames, f = 3.25 blends frame 3 toward 4 with t = 0.25. At f = 9.25 a looping record
    // blends frame 9 toward 0, while a non-looping one holds frame 9.
    if (head.fFrameCount > f + 1.0f) {
        c.iCur = s32(fWhole);
        c.iNext = s32(std::trunc(f + 1.0f));
    } else if (head.iLoop != 0) {
        // Compared as floats first, so a huge f is never cast to s32.
        c.iCur = fWhole < f32(iSlots) ? s32(fWhole) : iSlots - 1;
        c.iNext = 0;
    } else {
        const f32 fLast = std::trunc(head.fFrameCount - 1.0f);
        c.iCur = fLast > 0.0f ? s32(fLast) : 0;
        c.iNext = -1;
        c.t = 0.0f;
    }
    if (c.iCur >= iSlots) c.iCur = iSlots - 1;
    if (c.iNext >= iSlots) c.iNext = iSlots - 1;
    return c;
}

// Calls fn(material, cur entry, next entry or null, t) for every entry of
// the chosen frames whose material the model has.
template <class Fn>
void WalkEntries(CKmd* pModel, const MatAnimRecord* pRecord, f32 f, Fn fn)
{
    if (pModel == nullptr || pRecord == nullptr || !pModel->IsLoaded()) {
        return;
    }
    const MatAnimRecord head = LoadHead(pRecord);
    const s32 iSlots = MatAnimFrameSlots(&head);
    // ChooseFrames clamps to iSlots - 1 and so needs at least one slot.
    if (iSlots < 1) {
        return;
    }
    const s32 e = head.iEntryCount;
    const FrameChoice c = ChooseFrames(head, iSlots, f);
    for (s32 i = 0; i < e; ++i) {
        const MatAnimEntry cur = LoadEntry(pRecord, c.iCur * e + i);
        const KmdMaterialView material = pModel->GetMaterial(cur.iMaterial);
        if (!material.IsValid()) {
            continue;
        }
        if (c.iNext >= 0) {
            // Paired by position alone: the next frame must list its materials in the same order,
            // since its own iMaterial is not compared.
            const MatAnimEntry next = LoadEntry(pRecord, c.iNext * e + i);
            fn(material, cur, &next, c.t);
        } else {
            fn(material, cur, nullptr, 0.0f);
        }
    }
}

}  // namespace

s32 MatAnimFrameSlots(const MatAnimRecord* pRecord)
{
    if (pRecord == nullptr) {
        return 0;
    }
    const MatAnimRecord head = LoadHead(pRecord);
    // The negated test also rejects a NaN count, and the upper bound keeps the rounded-up result
    // within s32.
    if (!(head.fFrameCount > 0.0f) || head.iEntryCount < 0 || !(head.fFrameCount < 2.0e9f)) {
        return 0;
    }
    // A fractional count takes a whole extra slot: 2.5 frames need 3.
    return s32(std::ceil(f64(head.fFrameCount)));
}

bool CheckMatAnimRecord(const void* pItem, size_t uSize)
{
    if (pItem == nullptr || uSize < sizeof(MatAnimRecord)) {
        return false;
    }
    const MatAnimRecord head = LoadHead(pItem);
    const u64 uFrames = u64(MatAnimFrameSlots(&head));
    if (uFrames == 0) {
        return false;
    }
    if (head.iEntryCount == 0) {
        return true;  // frames without entries: the head is the whole record
    }
    const u64 uEntries = (uSize - sizeof(MatAnimRecord)) / sizeof(MatAnimEntry);
    // Dividing avoids the overflow that frames * entries could cause. With 4 entries a frame, 10
    // frames need 40 entries; room for 39 gives 39 / 4 = 9 and fails. WalkEntries has no size to
    // check against, so it relies on this having passed.
    return uFrames <= uEntries / u64(head.iEntryCount);
}

void CMatAnim::Clear()
{
    for (s32 i = 0; i < MATANIM_TRACKS; ++i) {
        m_aiState[i] = 0;
        m_afSpeed[i] = m_afFrame[i] = m_afCaptured[i] = m_afApplied[i] = m_afLoopStart[i] = m_afEnd[i] = 0.0f;
        m_apRecord[i] = nullptr;
    }
    // Advance and Apply do nothing until a model is set again.
    m_pModel = nullptr;
}

void CMatAnim::Reset()
{
    Clear();
    m_aiState[0] = m_aiState[1] = MATANIM_IDLE;
}

void CMatAnim::Play(const MatAnimRecord* pRecord, f32 fSpeed, f32 fStart, f32 fEnd)
{
    // An unusable record leaves the current playback untouched.
    if (MatAnimFrameSlots(pRecord) < 1) {
        return;
    }
    const f32 fLast = LoadHead(pRecord).fFrameCount - 1.0f;
    for (s32 i = 0; i < MATANIM_TRACKS; ++i) {
        m_aiState[i] = MATANIM_PLAYING;
        m_afSpeed[i] = fSpeed;
        m_afLoopStart[i] = fStart;
        m_afApplied[i] = m_afCaptured[i] = m_afFrame[i] = fStart;
        m_apRecord[i] = pRecord;
        // A negative or too large end means the last frame: 9 for a count of 10.
        m_afEnd[i] = (fEnd < 0.0f || fEnd > fLast) ? fLast : fEnd;
    }
}

void CMatAnim::Advance(f32 fDt)
{
    if (m_pModel == nullptr) {
        return;
    }
    for (s32 i = 0; i < MATANIM_TRACKS; ++i) {
        if (m_aiState[i] != MATANIM_PLAYING || m_apRecord[i] == nullptr) {
            continue;
        }
        f32& f = m_afFrame[i];
        f += m_afSpeed[i] * fDt;
        if (f > m_afEnd[i]) {
            if (LoadHead(m_apRecord[i]).iLoop != 0) {
                f = f - (m_afEnd[i] + 1.0f) + m_afLoopStart[i];
                // Still past the end after one wrap, as when a step exceeds the loop's length:
                // restart at the loop start.
                if (f > m_afEnd[i]) {
                    f = m_afLoopStart[i];
                }
            } else {
                f = m_afEnd[i];
            }
        }
    }
}

void CMatAnim::Commit()
{
    for (s32 i = 0; i < MATANIM_TRACKS; ++i) {
        if (m_aiState[i] == MATANIM_PLAYING) {
            // The order matters: applied takes the previous capture before it is replaced. A frame
            // therefore reaches Apply on the second Commit after it was set; with 1 and then 2
            // committed from a start of 0, applied goes 0, then 1.
            m_afApplied[i] = m_afCaptured[i];
            m_afCaptured[i] = m_afFrame[i];
        }
    }
}

void CMatAnim::Apply() const
{
    if (m_pModel == nullptr) {
        return;
    }
    if (m_aiState[TRACK_OFFSETS] == MATANIM_PLAYING && m_apRecord[TRACK_OFFSETS] != nullptr) {
        ApplyMatAnimOffsets(m_pModel, m_apRecord[TRACK_OFFSETS], m_afApplied[TRACK_OFFSETS]);
    }
    if (m_aiState[TRACK_ALPHA] == MATANIM_PLAYING && m_apRecord[TRACK_ALPHA] != nullptr) {
        ApplyMatAnimAlpha(m_pModel, m_apRecord[TRACK_ALPHA], m_afApplied[TRACK_ALPHA]);
    }
}

bool CMatAnim::IsEnd() const
{
    if (m_aiState[0] == MATANIM_IDLE && m_aiState[1] == MATANIM_IDLE) {
        return true;
    }
    // One playing track with a looping record keeps the whole animation from ending.
    for (s32 i = 0; i < MATANIM_TRACKS; ++i) {
        if (m_aiState[i] == MATANIM_PLAYING && m_apRecord[i] != nullptr && LoadHead(m_apRecord[i]).iLoop != 0) {
            return false;
        }
    }
    for (s32 i = 0; i < MATANIM_TRACKS; ++i) {
        // Tests the live frame, so the end can be reported before Apply has written the last
        // frame.
        if (m_aiState[i] == MATANIM_PLAYING && m_apRecord[i] != nullptr && !(m_afFrame[i] >= m_afEnd[i])) {
            return false;
        }
    }
    return true;
}

void CMatAnim::SetFrame(f32 fFrame)
{
    // Moves only the live frames; the queued ones still come out first. No clamping here: the next
    // Advance handles a frame past the end.
    m_afFrame[0] = m_afFrame[1] = fFrame;
}

void ApplyMatAnimOffsets(CKmd* pModel, const MatAnimRecord* pRecord, f32 f)
{
    WalkEntries(pModel, pRecord, f,
                [](const KmdMaterialView& material, const MatAnimEntry& cur, const MatAnimEntry* pNext, f32 t) {
                    if (material.GetScrolling(0) != 0) {
                        return;  // locked: the stage scrolls by itself
                    }
                    f32 u = cur.fU;
                    f32 v = cur.fV;
                    if (pNext != nullptr) {
                        // From 0.2 to 0.6 at t = 0.25 this gives 0.3.
                        u += (pNext->fU - cur.fU) * t;
                        v += (pNext->fV - cur.fV) * t;
                    }
                    material.SetOffsets(0, ToOffset(u), ToOffset(v));
                });
}

void ApplyMatAnimAlpha(CKmd* pModel, const MatAnimRecord* pRecord, f32 f)
{
    WalkEntries(pModel, pRecord, f, [](const KmdMaterialView& material, const MatAnimEntry& cur, const MatAnimEntry*, f32) {
        // Alpha steps instead of blending: at frame 3.9 it is still frame 3's value.
        material.SetAlpha(cur.fValue);
    });
}
