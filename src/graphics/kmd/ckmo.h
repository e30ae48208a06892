// Motions: one CKmo over one "kmo0" image.
//
// Building resamples every key list once into per-frame lookup tables, so
// evaluation only reads the samples of the two integer frames around the
// current frame, interpolates (linearly for translation and scale, by slerp
// for rotation), optionally blends with a second motion, and writes one
// matrix per joint into an array lent by the caller.
//
// Images are used in place and kept as loaded: the body is resolved through
// a checked view (motion_body.h). Building writes only the header's built
// mark, so an image builds once and a second build of it (by any motion
// object) fails.
//
// Order: MakeFromMemory (the caller keeps the image) or Load steps (the
// motion owns its image) -> SetOutput, joint flags, limits -> Evaluate or
// EvaluateBlend once per frame -> Unload. Results: MakeFromMemory 0 or -1;
// Load 0 while loading and on the finishing call, -1 on failure (callers
// test IsLoaded). A motion whose build failed is not loaded and evaluates
// nothing. No lock: built, evaluated and stepped on the updating side.
#pragma once

#include <vector>

#include "graphics/kmd/motion_body.h"
#include "system/cat_handles.h"
#include "system/cmemory.h"
#include "system/csystem.h"
#include "system/matrix.h"

class CKmo;

// The virtual interface of motions.
class CKmoBase : public CSystem {
public:
    virtual void Reset() = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;
    virtual s32 Load(const char* pszPath) = 0;
    virtual s32 MakeFromMemory(void* pImage, s32 iSize, s32 iIgnored, s32 iIgnored2) = 0;
    virtual s32 GetJointCount() const = 0;
    virtual s32 GetFrameCount() const = 0;
    virtual void SetLoop(u8 uLoop) = 0;
    virtual u8 GetLoop() const = 0;
    virtual void SetFrame(f32 fFrame) = 0;
    virtual f32 GetFrame() const = 0;
    virtual void SetSpeed(f32 fSpeed) = 0;
    virtual f32 GetSpeed() const = 0;
    virtual void SetOutput(Matrix44* pMatrices, s32 iSlot, s32 iMatrixCount) = 0;
    virtual Matrix44* GetOutput(s32 iSlot) const = 0;
    virtual void SetJointEnabled(s32 iJoint, u8 uEnabled) = 0;
    virtual void SetJointsEnabled(const s32* piJoints, const u8* puEnabled, s32 iCount) = 0;
    virtual bool IsJointEnabled(s32 iJoint) const = 0;
    virtual void SetJointBlendEnabled(s32 iJoint, u8 uEnabled) = 0;
    virtual const u32* GetJointKeys() const = 0;
    virtual void Evaluate(const CKmo* pOther, f32 fWeight, f32 fOtherFrame, s32 iIgnored, s32 iSlot,
                          s32 iInterpolate) = 0;
    virtual void EvaluateSlot0(const CKmo* pOther, f32 fWeight, s32 iIgnored, s32 iInterpolate) = 0;
    virtual void EvaluateBlend(const CKmo* pOther, f32 fWeight, f32 fOtherFrame, s32 iIgnored, s32 iSlot,
                               const s32* piJointMap, s32 iInterpolate) = 0;
};

class CKmo : public CKmoBase, public CCatMotion {
public:
    static constexpr s32 OUTPUT_SLOTS = 32;

    // Load states.
    enum : s32 { LOAD_IDLE = 0, LOAD_OPEN = 1, LOAD_READ = 2, LOAD_BUILT = 3 };

    CKmo();
    ~CKmo() override;
    CKmo(const CKmo&) = delete;
    CKmo& operator=(const CKmo&) = delete;

    // Forgets the image, the body, the tables and the load state (blocks
    // still held are freed by the next build, Unload or the destructor);
    // loop 1.
    void Reset() override;
    // Frees the owned image, the joint block and the sample block; Reset.
    void Unload() override;
    // True once a build succeeded (never while loading or after a failed build).
    bool IsLoaded() const override;
    // One step of loading a loose file; see the header comment.
    s32 Load(const char* pszPath) override;
    // Builds from the caller's image of iSize bytes: 0, or -1 when the build fails.
    s32 MakeFromMemory(void* pImage, s32 iSize, s32 iIgnored, s32 iIgnored2) override;

    // The first clip's counts; 0 without a body.
    s32 GetJointCount() const override;
    s32 GetFrameCount() const override;

    void SetLoop(u8 uLoop) override { m_uLoop = uLoop; }
    u8 GetLoop() const override { return m_uLoop; }
    // Sets the frame; above the frame count n it wraps to f - n (loop on) or
    // holds at n - 1 (loop off).
    void SetFrame(f32 fFrame) override;
    f32 GetFrame() const override { return m_fFrame; }
    void SetSpeed(f32 fSpeed) override { m_fSpeed = fSpeed; }
    f32 GetSpeed() const override { return m_fSpeed; }

    // Lends an array of iMatrixCount matrices as output slot 0..31 (null
    // clears the slot). Evaluation never writes past the array: joints from
    // iMatrixCount on are skipped.
    void SetOutput(Matrix44* pMatrices, s32 iSlot, s32 iMatrixCount) override;
    Matrix44* GetOutput(s32 iSlot) const override;
    s32 GetOutputCount(s32 iSlot) const;

    void SetJointEnabled(s32 iJoint, u8 uEnabled) override;
    void SetJointsEnabled(const s32* piJoints, const u8* puEnabled, s32 iCount) override;
    bool IsJointEnabled(s32 iJoint) const override;
    void SetJointBlendEnabled(s32 iJoint, u8 uEnabled) override;
    bool IsJointBlendEnabled(s32 iJoint) const;
    // One name key per joint, or null before the motion is built.
    const u32* GetJointKeys() const override;

    // Writes the pose at the current frame into output slot iSlot, then
    // advances the frame by the speed. The first four arguments are not used.
    // Near an integer frame (within 0.03) only that frame is sampled. Joint 0
    // gets no rotation.
    void Evaluate(const CKmo* pOther, f32 fWeight, f32 fOtherFrame, s32 iIgnored, s32 iSlot,
                  s32 iInterpolate) override;
    // Evaluate into slot 0 with the other motion's frame.
    void EvaluateSlot0(const CKmo* pOther, f32 fWeight, s32 iIgnored, s32 iInterpolate) override;
    // As Evaluate without the snapping, with blending toward pOther (sampled
    // at fOtherFrame) when it is given, built and fWeight < 1: this motion
    // weighs fWeight. piJointMap[j] names the other motion's joint for joint
    // j (-1, or a joint it does not have: the rest pose; null map: joint j).
    // Every joint gets its rotation; joints after the slot's joint limit are
    // not computed.
    void EvaluateBlend(const CKmo* pOther, f32 fWeight, f32 fOtherFrame, s32 iIgnored, s32 iSlot,
                       const s32* piJointMap, s32 iInterpolate) override;

    // Joint limit L of an output slot: EvaluateBlend computes joints 0..L only.
    void SetJointLimit(s32 iLimit, s32 iSlot);
    s32 GetJointLimit(s32 iSlot) const;

    // Builds the motion from an image of iSize bytes (see the header comment).
    bool MakeData(void* pImage, s32 iSize);

    // Sample of a joint's channel (row 0 translation, 1 rotation, 2 scale) at
    // an integer frame (clamped to 0..n) from the tables; (default, default,
    // default) for a channel without keys. Needs a built motion.
    Vector4 LookupSample(s32 iRow, s32 iFrame, f32 fDefault, s32 iJoint) const;

    // 0: 16-bit table starts, 1: 32-bit, -1: before the motion is built.
    s32 GetIndexWidth() const { return m_iIndexWidth; }
    s32 GetSampleCount() const { return static_cast<s32>(m_uSampleCount); }
    s32 GetLoadState() const { return m_iLoadState; }
    bool OwnsImage() const { return m_bOwnsImage; }

private:
    struct Pose {
        Vector4 t, r, s;
        s32 iRotationSample = -1;  // the sample r was read from (see RotationSampleAt)
    };
    // The two frames an evaluation samples and the weight between them.
    struct FramePair {
        s32 f0, f1;
        f32 w;
        bool bSingle;
    };

    bool BuildTables(s32 iJoints, s32 iFrames);
    // Frees the joint and sample blocks and forgets the pointers into them.
    void FreeBuild();
    void ForgetBuild();
    bool IsBuilt() const { return m_pImageTaken != nullptr && m_body.IsValid(); }
    s32 JointsToWrite(s32 iSlot, bool bApplyLimit) const;
    Pose LookupPose(s32 iJoint, s32 iFrame) const;
    // bSnap: within 0.03 of a whole frame only that frame is sampled.
    FramePair PairAt(s32 iInterpolate, bool bSnap) const;
    // Both poses of a joint, and its translation and scale between them.
    void SamplePair(s32 iJoint, const FramePair& pair, Pose* pP0, Pose* pP1, Vector4* pT, Vector4* pS) const;
    // The output array of a slot of a built motion, else null.
    Matrix44* OutputFor(s32 iSlot) const;
    void WriteJoint(Matrix44* pOut, s32 iJoint, const Vector4& t, const Vector4& s, const Matrix44& rotation) const;
    // The sample a joint's rotation reads at an integer frame (clamped to
    // 0..n), or -1 for a rotation without keys. Needs a built motion.
    s32 RotationSampleAt(s32 iJoint, s32 iFrame) const;
    // A rotation's quaternion worked out one of two ways: from its angles,
    // or normalised from its rotation matrix. Computed once a keyed sample
    // and kept (angles r are the sample's own; iSample -1: computed every
    // time).
    enum : u32 { ROTATION_FROM_ANGLES = 0, ROTATION_FROM_MATRIX = 1 };
    Vector4 KeptQuaternion(s32 iSample, const Vector4& r, u32 uWay);

    MemAllocInfo m_imageBlock;      // the image, when the motion loaded it
    u8* m_pImage = nullptr;
    u8* m_pImageTaken = nullptr;    // non-null: built
    s32 m_iImageSize = 0;
    MotionBodyView m_body;          // valid: the body was resolved

    Matrix44* m_apOutput[OUTPUT_SLOTS] = {};
    s32 m_aiOutputCount[OUTPUT_SLOTS] = {};

    f32 m_fFrame = 0.0f;
    f32 m_fSpeed = 0.0f;

    // Joint block: per joint its three channel components, a keyed flag per
    // channel, the enable and blend-enable bytes and a copy of its name key.
    MemAllocInfo m_jointBlock;
    u32* m_puChannel = nullptr;     // [joint * 3 + row]
    u32* m_puJointKeys = nullptr;   // [joint]
    u8* m_puKeyed = nullptr;        // [joint * 3 + row]
    u8* m_puEnable = nullptr;       // [joint]
    u8* m_puBlendEnable = nullptr;  // [joint]

    // Sample block: index tables, table starts per row and joint, samples.
    MemAllocInfo m_sampleBlock;
    u32* m_puIndex = nullptr;
    void* m_apTableStart[3] = {};
    f32* m_pfSamples = nullptr;     // three floats a sample
    u32 m_uSampleCount = 0;
    s32 m_iIndexWidth = -1;
    // Rotations worked out from the samples, by sample: two quaternions a
    // sample (from the angles, from the matrix) and which of them are kept.
    // Made at the first evaluation; forgotten with the build.
    std::vector<Vector4> m_rotationQuats;
    std::vector<u8> m_rotationKept;

    bool m_bOwnsImage = false;
    s32 m_iLoadState = LOAD_IDLE;
    s32 m_iFileEntry = -1;
    s32 m_iLoadSize = 0;            // file size while loading
    u16 m_uKeyFormat = 0;
    u8 m_uLoop = 1;
    s32 m_aiJointLimit[OUTPUT_SLOTS] = {};
};

// A pack's motions (the handle turned back; null stays null).
inline CKmo* AsMotion(CCatMotion* p) { return static_cast<CKmo*>(p); }
inline CKmo* CatGetMotion(const CatAssetInfo* pPack, s32 i) { return AsMotion(CatGetMotionHandle(pPack, i)); }
inline CKmo* CatFindMotion(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    return AsMotion(CatFindMotionHandle(pPack, pszName, n));
}
