// Camera motions: one CKcm over one camera-motion image, a recorded camera
// path of three tracks (0 eye, 1 target, 2 lens: the z of its translation is
// the focal length) and fixed lens values (aspect, near, far, film size).
// Keys are sampled at run time (no tables).
//
// Order: Init (the constructor) -> MakeData / MakeFromMemory (prepares the
// image; later calls on the same image by the same object only rebuild the
// tracks) -> SetOutputMatrices -> Update once a frame -> Release when the
// image must return to its stored form. The destructor does not undo the
// preparation.
//
// The image's bytes stay as stored except the header's parameter offset,
// which is 0 while the image is prepared and is written back by Release, so
// a released image equals the stored bytes. Track state (channels and key
// cursors) lives in the track buffer, outside the image: an object never
// depends on what another object left in an image. An image prepared by
// another object is read from its body; its lens values are not reachable
// (the header no longer names them), so this object keeps its own.
//
// No lock: built, updated and read on the updating side.
#pragma once

#include "graphics/kmd/motion_body.h"
#include "system/cat_handles.h"
#include "system/cmemory.h"
#include "system/matrix.h"

// One track of the track buffer: the first component of each channel
// (translation, rotation, scale), 4 bytes each, so a buffer sized for the
// stored format's 12 bytes per track holds it.
struct KcmTrack {
    u32 auChannel[3];
};
static_assert(sizeof(KcmTrack) == 12);

// The search cursor of each of a track's nine key lists; always in the
// object's own block, beside its own track buffer when it has one.
struct KcmCursors {
    u32 au[9];
};

class CKcm : public CCatCameraMotion {
public:
    // Track numbers.
    enum : s32 { TRACK_EYE = 0, TRACK_TARGET = 1, TRACK_LENS = 2 };
    // Flags.
    static constexpr u8 FLAG_LOOP = 0x1;
    static constexpr u8 FLAG_ENDED = 0x2;

    CKcm();
    virtual ~CKcm();
    CKcm(const CKcm&) = delete;
    CKcm& operator=(const CKcm&) = delete;

    // Prepares an image of iSize bytes (see the header comment); the track
    // buffer is the caller's when given (GetTrackBufferSize bytes, 4-byte
    // aligned; never freed here), else the object's own. The key cursors
    // are always the object's own. False (nothing taken) for an image whose
    // body or lens block does not fit, or when no memory can be had.
    virtual bool MakeData(void* pImage, s32 iSize, void* pTrackBuffer);
    // out = (x, y, z, 1) x unit of channel iChannel (track * 3 + row) at an
    // integer frame: per component the latest key at or before it, the first
    // key before, the last key after; 0 for a component without keys. The
    // cursors are kept between calls.
    virtual Vector4* SampleKeys(Vector4* pOut, s32 iChannel, s32 iFrame, f32 fUnit);
    virtual bool HasFloatKeys() const;
    // 2 x atan2(film size, 2 x focal): the vertical field of view.
    virtual f32 FovFromFocalLength(f32 fFocal) const;
    virtual void Init();
    virtual void ReleaseTracks();
    virtual bool IsLoaded() const;
    // Bytes of track buffer an image needs (one 12-byte KcmTrack per track
    // of its first clip; the cursors are not in it); 0 for null or a body
    // that does not fit.
    virtual s32 GetTrackBufferSize(const void* pImage, s32 iSize) const;
    virtual bool MakeFromMemory(void* pImage, s32 iSize, void* pTrackBuffer);
    // Writes the track matrices for the current frame and advances it; the
    // result is SetFrame's. Without an image or output matrices: true, and
    // nothing changes.
    virtual bool Update();
    // The recorded path turned by the angles (x, then y, then z) and moved
    // by the offset.
    virtual void GetViewMatrixPlaced(Matrix44* pOut, const Vector4& offset, const Vector4& angles) const;
    virtual void GetViewMatrix(Matrix44* pOut) const;
    virtual void GetProjectionMatrix(Matrix44* pOut) const;
    virtual void GetEye(Vector4* pOut) const;
    virtual void GetUp(Vector4* pOut) const;
    virtual void GetTarget(Vector4* pOut) const;
    virtual f32 GetFov() const { return m_lens.fFov; }
    virtual f32 GetAspect() const { return m_lens.fAspect; }
    virtual f32 GetNear() const { return m_lens.fNear; }
    virtual f32 GetFar() const { return m_lens.fFar; }
    // Lends the output array of iCount matrices (one per track; tracks from
    // iCount on are not evaluated).
    virtual void SetOutputMatrices(Matrix44* pMatrices, s32 iCount);
    virtual Matrix44* GetOutputMatrices() const { return m_pOutputs; }
    virtual s32 GetTrackCount() const;
    virtual s32 GetFrameCount() const;
    // Sets the frame and keeps it inside [0, end - 1) (wrapping to the start
    // frame when looping); true when it had to be moved.
    virtual bool SetFrame(f32 fFrame);
    virtual f32 GetFrame() const { return m_fFrame; }
    virtual void SetStartFrame(f32 fFrame) { m_fStartFrame = fFrame; }
    virtual f32 GetStartFrame() const { return m_fStartFrame; }
    // A negative frame sets the end to the frame count.
    virtual void SetEndFrame(f32 fFrame);
    virtual f32 GetEndFrame() const { return m_fEndFrame; }
    virtual void SetSpeed(f32 fSpeed) { m_fSpeed = fSpeed; }
    virtual f32 GetSpeed() const { return m_fSpeed; }
    virtual void SetLoop(u8 uLoop);
    virtual bool IsLoop() const { return (m_uFlags & FLAG_LOOP) != 0; }
    virtual void SetEnded(u8 uEnded);
    virtual bool IsEnded() const { return (m_uFlags & FLAG_ENDED) != 0; }
    // Returns the image to its stored form (when this object prepared it),
    // gives back the track buffer and forgets the image. Returns the saved
    // parameter offset (0 when this object did not prepare the image).
    virtual u16 Release();

    f32 GetFocalLength() const { return m_lens.fFocalLength; }
    f32 GetFilmSize() const { return m_lens.fFilmSize; }

private:
    bool SetUpTracks(void* pTrackBuffer);
    void ClearCursors();
    void FreeOwnTracks();

    u8* m_pImage = nullptr;
    s32 m_iImageSize = 0;
    MotionBodyView m_body;
    KcmTrack* m_pTracks = nullptr;   // own or lent
    KcmCursors* m_pCursors = nullptr;  // in m_trackBlock
    MemAllocInfo m_trackBlock;       // the cursors, after the own track buffer when there is one
    Matrix44* m_pOutputs = nullptr;
    s32 m_iOutputCount = 0;

    f32 m_fFrame = 0.0f;
    f32 m_fStartFrame = 0.0f;
    f32 m_fEndFrame = 0.0f;
    f32 m_fSpeed = 1.0f;
    u8 m_uFlags = 0;
    u16 m_uSavedParamOffset = 0;
    bool m_bPreparedHere = false;    // this object zeroed the header's parameter offset
    u16 m_uKeyFormat = 0;

    // Lens values; the defaults are those of Init.
    struct Lens {
        f32 fAspect = 1.7777778f;
        f32 fNear = 0.1f;
        f32 fFar = 10000.0f;
        f32 fFocalLength = 3.5f;
        f32 fFilmSize = 24.0f;    // millimetres
        f32 fFov = 0.6981317f;    // 40 degrees
    };
    Lens m_lens;

    s32 m_iTrackBufferSize = 0;
    void* m_pLentTracks = nullptr;
};

// A pack's camera motions (the handle turned back; null stays null).
inline CKcm* AsCameraMotion(CCatCameraMotion* p) { return static_cast<CKcm*>(p); }
inline CKcm* CatGetCameraMotion(const CatAssetInfo* pPack, s32 i)
{
    return AsCameraMotion(CatGetCameraMotionHandle(pPack, i));
}
inline CKcm* CatFindCameraMotion(const CatAssetInfo* pPack, u32 uKey, s32 n)
{
    return AsCameraMotion(CatFindCameraMotionHandle(pPack, uKey, n));
}
