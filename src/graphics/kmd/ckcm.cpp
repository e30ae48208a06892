/*
 * Plays a camera motion stored as keys in a memory image. MakeData resolves the image and prepares
 * tracks and cursors; Update samples the keys into the caller's matrices and then advances the
 * frame; the view getters read those matrices, and the projection uses the lens values.
 * SetOutputMatrices must come before Update, which otherwise does nothing. The image is used in
 * place, so it must stay in memory until Release, which also puts back the header field that
 * MakeData zeroes.
 */
#include "graphics/kmd/ckcm.h"

#include <cmath>
#include <cstring>
#include <new>

#include "graphics/kmd/motion_walk.h"
#include "graphics/kmd/quaternion.h"
#include "system/matrix_fast.h"

namespace {

constexpr f32 kInchToMillimetre = 25.4f;

// Reads the header and resolves the body of an image; false when either does not fit.
bool ResolveImage(const void* pImage, s32 iSize, KcmHeader* pHeader, MotionBodyView* pBody)
{
    if (pImage == nullptr || iSize <= 0) {
        return false;
    }
    const ByteView image(pImage, static_cast<size_t>(iSize));
    // The body offset comes from the header, so the header has to be read successfully first.
    return image.Read(0, pHeader) && RelocateMotionBody(pBody, image, pHeader->uBodyOffset, pHeader->uKeyFormat != 0);
}

}  // namespace

CKcm::CKcm()
{
    Init();
}

// Frees only the object's own block. The header field of the image is put back by Release, not
// here.
CKcm::~CKcm()
{
    FreeOwnTracks();
}

void CKcm::FreeOwnTracks()
{
    if (m_trackBlock.IsHeld()) {
        CMemory::MemFree(&m_trackBlock);
    }
}

void CKcm::Init()
{
    FreeOwnTracks();
    m_pImage = nullptr;
    m_iImageSize = 0;
    m_body.Clear();
    m_pTracks = nullptr;
    m_pCursors = nullptr;
    m_pLentTracks = nullptr;
    m_iTrackBufferSize = 0;
    m_pOutputs = nullptr;
    m_iOutputCount = 0;
    m_fFrame = 0.0f;
    m_fStartFrame = 0.0f;
    m_fEndFrame = 0.0f;
    m_fSpeed = 1.0f;
    m_uFlags = 0;
    m_uSavedParamOffset = 0;
    m_bPreparedHere = false;
    m_uKeyFormat = 0;
    m_lens = Lens();
}

bool CKcm::IsLoaded() const
{
    return m_pImage != nullptr;
}

bool CKcm::HasFloatKeys() const
{
    return m_pImage != nullptr && m_uKeyFormat != 0;
}

f32 CKcm::FovFromFocalLength(f32 fFocal) const
{
    // Film size and focal length must share a unit. A 36 mm film with an 18 mm focal length gives
    // 2 * atan2(36, 36), which is 90 degrees.
    return 2.0f * std::atan2(m_lens.fFilmSize, 2.0f * fFocal);
}

// Bytes a caller must provide to lend a track buffer for this image; 0 when the image does not
// resolve.
s32 CKcm::GetTrackBufferSize(const void* pImage, s32 iSize) const
{
    KcmHeader header;
    MotionBodyView body;
    if (!ResolveImage(pImage, iSize, &header, &body)) {
        return 0;
    }
    return body.GetJointCount() * static_cast<s32>(sizeof(KcmTrack));
}

s32 CKcm::GetTrackCount() const
{
    return m_body.IsValid() ? m_body.GetJointCount() : 0;
}

s32 CKcm::GetFrameCount() const
{
    return m_body.IsValid() ? m_body.GetFrameCount() : 0;
}

void CKcm::ClearCursors()
{
    if (m_pCursors == nullptr) {
        return;
    }
    for (s32 i = 0; i < GetTrackCount(); ++i) {
        m_pCursors[i] = KcmCursors{};
    }
}

// Works from m_body, which the caller sets beforehand. No buffer size is passed, so a lent buffer
// must hold at least GetTrackBufferSize bytes.
bool CKcm::SetUpTracks(void* pTrackBuffer)
{
    const s32 iTracks = m_body.GetJointCount();
    const s32 iBytes = iTracks * static_cast<s32>(sizeof(KcmTrack));
    const s32 iCursorBytes = iTracks * static_cast<s32>(sizeof(KcmCursors));
    FreeOwnTracks();
    m_pTracks = nullptr;
    m_pCursors = nullptr;
    m_pLentTracks = nullptr;
    // A misaligned buffer is treated like none, and the tracks then go into the object's own
    // block.
    const bool bLent = pTrackBuffer != nullptr && reinterpret_cast<uintptr_t>(pTrackBuffer) % alignof(KcmTrack) == 0;
    // One own block: the track buffer (unless lent), then the cursors.
    const s32 iOwnTracks = bLent ? 0 : iBytes;
    // On failure the old tracks are already gone and the pointers stay null, so Update does
    // nothing until a later set-up succeeds.
    if (!CMemory::MemAlloc(&m_trackBlock, iOwnTracks + iCursorBytes, MEM_KIND_DATA, 16, "CKcm::MakeData")) {
        return false;
    }
    if (bLent) {
        m_pLentTracks = pTrackBuffer;
        m_pTracks = static_cast<KcmTrack*>(pTrackBuffer);
    } else {
        m_pTracks = reinterpret_cast<KcmTrack*>(m_trackBlock.m_pData);
    }
    if (m_trackBlock.m_pData != nullptr) {
        // With a lent buffer iOwnTracks is 0 and the cursors begin at the start of the block.
        m_pCursors = reinterpret_cast<KcmCursors*>(m_trackBlock.m_pData + iOwnTracks);
    }
    m_iTrackBufferSize = iBytes;
    for (s32 i = 0; i < iTracks; ++i) {
        KcmTrack* pTrack = new (&m_pTracks[i]) KcmTrack{};
        new (&m_pCursors[i]) KcmCursors{};
        for (s32 r = 0; r < MOTION_ROW_COUNT; ++r) {
            // Stores the number of the row's first key list; SampleKeys adds 0, 1 or 2 to it for
            // x, y and z.
            pTrack->auChannel[r] = m_body.GetChannelComponent(i, r);
        }
    }
    return true;
}

bool CKcm::MakeData(void* pImage, s32 iSize, void* pTrackBuffer)
{
    KcmHeader header;
    MotionBodyView body;
    if (!ResolveImage(pImage, iSize, &header, &body)) {
        return false;
    }
    // A zero offset marks a prepared image. This path keeps the lens values, the frame range and
    // the current frame as they are.
    if (header.uParamOffset == 0 && pImage == m_pImage && m_bPreparedHere) {
        // Prepared by this object: only the tracks are rebuilt.
        m_body = body;
        // The tracks are missing here after ReleaseTracks, which keeps the image.
        if (m_pTracks == nullptr) {
            return SetUpTracks(pTrackBuffer);
        }
        for (s32 i = 0; i < body.GetJointCount(); ++i) {
            for (s32 r = 0; r < MOTION_ROW_COUNT; ++r) {
                m_pTracks[i].auChannel[r] = body.GetChannelComponent(i, r);
            }
        }
        ClearCursors();
        return true;
    }

    KcmParameters params{};
    if (header.uParamOffset != 0) {
        const ByteView image(pImage, static_cast<size_t>(iSize));
        // Read before any member changes, so an offset that does not fit leaves the object as it
        // was.
        if (!image.Read(header.uParamOffset, &params)) {
            return false;
        }
    }
    // SetUpTracks reads m_body, so the new body goes in first and the old one is put back on
    // failure.
    const MotionBodyView previous = m_body;
    m_body = body;
    if (!SetUpTracks(pTrackBuffer)) {
        m_body = previous;
        return false;
    }
    m_pImage = static_cast<u8*>(pImage);
    m_iImageSize = iSize;
    m_uKeyFormat = header.uKeyFormat;
    m_fStartFrame = 0.0f;
    m_fEndFrame = static_cast<f32>(body.GetFrameCount());
    if (header.uParamOffset == 0) {
        // Prepared by another object, which keeps the lens block's offset:
        // the header is left alone and the lens values stay as they are.
        m_bPreparedHere = false;
        m_uSavedParamOffset = 0;
        return true;
    }
    m_lens.fAspect = params.fAspect;
    m_lens.fNear = params.fNear;
    m_lens.fFar = params.fFar;
    m_lens.fFocalLength = params.fFocalLength;
    // Converted before the field of view is worked out, because FovFromFocalLength reads the film
    // size.
    m_lens.fFilmSize = params.fFilmSizeInches * kInchToMillimetre;
    m_lens.fFov = FovFromFocalLength(m_lens.fFocalLength);

    // The offset is saved before the header field is zeroed; Release needs it to restore the
    // image. The image must therefore be writable.
    m_uSavedParamOffset = header.uParamOffset;
    m_bPreparedHere = true;
    const u16 uPrepared = 0;
    std::memcpy(m_pImage + offsetof(KcmHeader, uParamOffset), &uPrepared, sizeof(uPrepared));
    return true;
}

bool CKcm::MakeFromMemory(void* pImage, s32 iSize, void* pTrackBuffer)
{
    return MakeData(pImage, iSize, pTrackBuffer);
}

// A lent buffer is only let go, never freed, as it belongs to the caller.
void CKcm::ReleaseTracks()
{
    FreeOwnTracks();
    m_pTracks = nullptr;
    m_pCursors = nullptr;
    m_iTrackBufferSize = 0;
}

// Returns the lens block offset, or 0 when this object did not prepare the image. The offset is
// written back before the image pointer is cleared, so the image must still exist at this point.
u16 CKcm::Release()
{
    const u16 uSaved = m_uSavedParamOffset;
    if (m_pImage != nullptr && m_bPreparedHere) {
        std::memcpy(m_pImage + offsetof(KcmHeader, uParamOffset), &uSaved, sizeof(uSaved));
    }
    ReleaseTracks();
    m_pLentTracks = nullptr;
    m_pImage = nullptr;
    m_iImageSize = 0;
    m_body.Clear();
    m_bPreparedHere = false;
    m_uSavedParamOffset = 0;
    return uSaved;
}

// A channel number is track * MOTION_ROW_COUNT + row. Components without keys read 0, and a
// channel outside the tracks gives (0, 0, 0, 1).
Vector4* CKcm::SampleKeys(Vector4* pOut, s32 iChannel, s32 iFrame, f32 fUnit)
{
    const s32 iTrack = iChannel / MOTION_ROW_COUNT;
    const s32 iRow = iChannel % MOTION_ROW_COUNT;
    f32 af[3] = {0.0f, 0.0f, 0.0f};
    if (m_pTracks != nullptr && m_pCursors != nullptr && m_body.IsValid() && iChannel >= 0 &&
        iTrack < GetTrackCount()) {
        const KcmTrack& track = m_pTracks[iTrack];
        KcmCursors& cursors = m_pCursors[iTrack];
        for (s32 c = 0; c < 3; ++c) {
            const MotionKeyList list = m_body.GetKeyList(track.auChannel[iRow] + static_cast<u32>(c));
            if (list.uKeyCount != 0) {
                // Each component has its own cursor: row 1, component z uses slot 1 * 3 + 2 = 5.
                af[c] = SampleKeyList(m_body, list, iFrame, &cursors.au[iRow * 3 + c], true);
            }
        }
    }
    pOut->Set(af[0] * fUnit, af[1] * fUnit, af[2] * fUnit, 1.0f);
    return pOut;
}

// The matrices show the frame held on entry, since the advance comes last. The result is
// SetFrame's, or true when there is nothing to play.
bool CKcm::Update()
{
    if (!IsLoaded() || m_pOutputs == nullptr || m_pTracks == nullptr) {
        return true;
    }
    const s32 iFrames = GetFrameCount();
    const f32 f = m_fFrame;
    const s32 iWhole = MotionFrameTrunc(f);
    // Frame 1 shows key 0. At frame 5.25 the keys are 4 and 5 with weight 0.25; at the last key f1
    // falls back to f0.
    const s32 f0 = iWhole - 1 < 0 ? 0 : iWhole - 1;
    const s32 f1 = f0 + 1 < iFrames ? f0 + 1 : f0;
    const f32 k = static_cast<f32>(MotionFrameTrunc(f + 0.02f));
    // Just past a whole frame the translation is not blended: 5.02 gives k = 5 and shows key 4
    // alone.
    const bool bSingle = k - 0.03f < f && f < k + 0.03f;
    // Between whole frames the eye moves from key f0 (at iWhole) toward key
    // f1 (at iWhole + 1); before frame 1 it rests on the first key.
    f32 w = iWhole >= 1 ? f - static_cast<f32>(iWhole) : 0.0f;
    w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);

    const bool bFloat = HasFloatKeys();
    // Float keys are used as they are; the others are scaled by the unit of their row.
    const f32 fUnitT = bFloat ? 1.0f : MOTION_UNIT16_TRANSLATION;
    const f32 fUnitR = bFloat ? 1.0f : MOTION_UNIT16_ROTATION;
    const f32 fUnitS = bFloat ? 1.0f : MOTION_UNIT16_SCALE;
    // Limited by both counts, so the caller's array may be shorter than the track list.
    const s32 iTracks = GetTrackCount() < m_iOutputCount ? GetTrackCount() : m_iOutputCount;
    for (s32 i = 0; i < iTracks; ++i) {
        const s32 c = i * MOTION_ROW_COUNT;
        Vector4 t0, r0, s0, t1, r1, s1;
        SampleKeys(&t0, c + MOTION_ROW_TRANSLATION, f0, fUnitT);
        SampleKeys(&r0, c + MOTION_ROW_ROTATION, f0, fUnitR);
        SampleKeys(&s0, c + MOTION_ROW_SCALE, f0, fUnitS);
        SampleKeys(&t1, c + MOTION_ROW_TRANSLATION, f1, fUnitT);
        SampleKeys(&r1, c + MOTION_ROW_ROTATION, f1, fUnitR);
        SampleKeys(&s1, c + MOTION_ROW_SCALE, f1, fUnitS);
        Vector4 t = t0;
        // Only the translation is blended; the rotation steps from key to key.
        if (!bSingle) {
            Vec4Lerp(&t, t0, t1, w);
        }
        Vector4 q;
        QuaternionFromAngles(&q, r0);
        Mat44RotationQuaternion(&m_pOutputs[i], q);
        m_pOutputs[i].row[3] = Vector4(t.x, t.y, t.z, 1.0f);
    }
    if (GetTrackCount() > 2 && iTracks > 2) {
        // The lens track carries the focal length in the z of its translation, and this replaces
        // the field of view set by MakeData.
        m_lens.fFov = FovFromFocalLength(m_pOutputs[TRACK_LENS].row[3].z);
    }
    return SetFrame(m_fFrame + m_fSpeed);
}

// True when the frame had to be wrapped or clamped. With an end frame of 100, any frame from 99 up
// goes back to the start frame when looping and otherwise holds at 99.
bool CKcm::SetFrame(f32 fFrame)
{
    const f32 fPrevious = m_fFrame;
    const f32 fFrames = static_cast<f32>(GetFrameCount());
    bool bMoved = false;
    m_fFrame = fFrame;
    if (fFrame >= m_fEndFrame - 1.0f) {
        bMoved = true;
        if (IsLoop()) {
            m_fFrame = m_fStartFrame;
        } else {
            m_fFrame = m_fEndFrame - 1.0f;
            // An end frame set short of the motion's length stops playback without raising the
            // ended flag.
            if (m_fEndFrame >= fFrames) {
                m_uFlags |= FLAG_ENDED;
            }
        }
    } else if (fFrame < 0.0f) {
        bMoved = true;
        // Running below 0 in a loop also goes to the start frame, not to the end.
        if (IsLoop()) {
            m_fFrame = m_fStartFrame;
        } else {
            m_fFrame = 0.0f;
            // Only backward playback counts as ended here; a negative frame set at forward speed
            // is just clamped to 0.
            if (m_fSpeed < 0.0f) {
                m_uFlags |= FLAG_ENDED;
            }
        }
    }
    // A step back, such as a loop from 99 to 0, resets the cursors so that sampling does not carry
    // on from later keys.
    if (fPrevious > m_fFrame) {
        ClearCursors();
    }
    return bMoved;
}

void CKcm::SetEndFrame(f32 fFrame)
{
    // A negative value selects the whole motion.
    m_fEndFrame = fFrame < 0.0f ? static_cast<f32>(GetFrameCount()) : fFrame;
}

void CKcm::SetLoop(u8 uLoop)
{
    m_uFlags = uLoop ? (m_uFlags | FLAG_LOOP) : (m_uFlags & ~FLAG_LOOP);
}

void CKcm::SetEnded(u8 uEnded)
{
    m_uFlags = uEnded ? (m_uFlags | FLAG_ENDED) : (m_uFlags & ~FLAG_ENDED);
}

void CKcm::SetOutputMatrices(Matrix44* pMatrices, s32 iCount)
{
    m_pOutputs = pMatrices;
    // The array stays the caller's and must outlive its use here. A null array or a count below 1
    // makes the count 0, so the getters give their defaults.
    m_iOutputCount = pMatrices != nullptr && iCount > 0 ? iCount : 0;
}

void CKcm::GetEye(Vector4* pOut) const
{
    if (m_pOutputs != nullptr && m_iOutputCount > TRACK_EYE) {
        *pOut = m_pOutputs[TRACK_EYE].row[3];
        return;
    }
    // Together with the default target at the origin this still gives a usable viewing direction.
    pOut->Set(0.0f, 0.0f, 1.0f, 1.0f);
}

void CKcm::GetTarget(Vector4* pOut) const
{
    if (m_pOutputs != nullptr && m_iOutputCount > TRACK_TARGET) {
        *pOut = m_pOutputs[TRACK_TARGET].row[3];
        return;
    }
    pOut->Set(0.0f, 0.0f, 0.0f, 1.0f);
}

void CKcm::GetUp(Vector4* pOut) const
{
    Vector4 up(0.0f, 100.0f, 0.0f, 1.0f);
    if (m_pOutputs != nullptr && m_iOutputCount > TRACK_EYE) {
        // The up vector is a direction, so only the eye track's rotation affects it. The length of
        // 100 disappears in the normalising, and w is set afterwards.
        Mat44TransformNormal(&up, up, m_pOutputs[TRACK_EYE]);
        Vec4Normalize3(&up, up);
        up.w = 1.0f;
    }
    *pOut = up;
}

void CKcm::GetViewMatrix(Matrix44* pOut) const
{
    Vector4 eye, target, up;
    GetEye(&eye);
    GetTarget(&target);
    GetUp(&up);
    Mat44LookAtStore(pOut, eye, target, up);
}

// Eye and target are turned about the origin first and then moved by the offset. The up vector is
// only turned, since a direction has no position.
void CKcm::GetViewMatrixPlaced(Matrix44* pOut, const Vector4& offset, const Vector4& angles) const
{
    Matrix44 turn;
    MakeRotationMatrixFromVec(&turn, angles);
    Vector4 eye, target, up;
    GetEye(&eye);
    GetTarget(&target);
    GetUp(&up);
    TransformPoint(&eye, eye, turn);
    TransformPoint(&target, target, turn);
    Mat44TransformNormal(&up, up, turn);
    eye = Vector4(eye.x + offset.x, eye.y + offset.y, eye.z + offset.z, 1.0f);
    target = Vector4(target.x + offset.x, target.y + offset.y, target.z + offset.z, 1.0f);
    Mat44LookAtStore(pOut, eye, target, up);
}

void CKcm::GetProjectionMatrix(Matrix44* pOut) const
{
    // Aspect, near and far come from the image's lens block; the field of view follows the latest
    // Update that wrote the lens track.
    Mat44PerspectiveFovStore(pOut, m_lens.fFov, m_lens.fAspect, m_lens.fNear, m_lens.fFar);
}
