/*
 * Turns a motion image into lookup tables and plays it back as joint matrices. Load or
 * MakeFromMemory leads to MakeData, where BuildTables expands the keyed channels into samples and
 * an index entry for each frame. Evaluate and EvaluateBlend read the poses at the current frame,
 * write matrices to an output slot set beforehand and then advance the frame by the speed. The
 * tables lie in two memory blocks that are released together, and rotation quaternions are kept
 * per sample once they have been worked out.
 */
#include "graphics/kmd/ckmo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/kmd/image_file_read.h"
#include "graphics/kmd/motion_walk.h"
#include "graphics/kmd/quaternion.h"
#include "system/cfileio.h"

namespace {

// Rounds up to a multiple of 16: 20 gives 32 and 16 stays 16. The sum is made in 64 bits so that a
// large size does not wrap round.
constexpr size_t CkmoAlign16(u64 uBytes)
{
    return static_cast<size_t>((uBytes + 15u) & ~static_cast<u64>(15u));
}

// Joints and output slots named by an index the caller gives.
bool InRange(s32 i, s32 iCount)
{
    return i >= 0 && i < iCount;
}

// t is not clamped: 0 gives a, 1 gives b, and values outside extrapolate. w is set to 0.
Vector4 Lerp3(const Vector4& a, const Vector4& b, f32 t)
{
    return Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f);
}

}  // namespace

CKmo::CKmo()
{
    Reset();
}

CKmo::~CKmo()
{
    Unload();
    // m_imageBlock frees a block still held.
}

// Clears the state without freeing anything, so held blocks must be released first, as Unload
// does. Output slots and joint limits are left as they are.
void CKmo::Reset()
{
    m_pImage = nullptr;
    m_pImageTaken = nullptr;
    m_iImageSize = 0;
    m_body.Clear();
    ForgetBuild();
    m_bOwnsImage = false;
    m_iLoadState = LOAD_IDLE;
    m_uLoop = 1;
}

// Drops what was derived from a build without freeing it. The kept quaternions have to go too,
// because they are numbered by the samples of the old build.
void CKmo::ForgetBuild()
{
    m_puChannel = nullptr;
    m_puJointKeys = nullptr;
    m_puKeyed = nullptr;
    m_puEnable = nullptr;
    m_puBlendEnable = nullptr;
    m_puIndex = nullptr;
    m_apTableStart[0] = m_apTableStart[1] = m_apTableStart[2] = nullptr;
    m_pfSamples = nullptr;
    m_uSampleCount = 0;
    m_iIndexWidth = -1;
    m_rotationQuats = {};
    m_rotationKept = {};
}

void CKmo::FreeBuild()
{
    if (m_jointBlock.IsHeld()) {
        CMemory::MemFree(&m_jointBlock);
    }
    if (m_sampleBlock.IsHeld()) {
        CMemory::MemFree(&m_sampleBlock);
    }
    ForgetBuild();
}

void CKmo::Unload()
{
    if (m_iLoadState == LOAD_READ && m_iFileEntry >= 0) {
        // A read job may still write into the image block: wait for it.
        CFileIO::Abort(m_iFileEntry);
        m_iFileEntry = -1;
    }
    // Load reads its image into this block; memory handed to MakeFromMemory is not freed here and
    // stays the caller's.
    if (m_imageBlock.IsHeld()) {
        CMemory::MemFree(&m_imageBlock);
    }
    FreeBuild();
    Reset();
}

bool CKmo::IsLoaded() const
{
    return IsBuilt();
}

// The image is used in place, not copied, and a successful build writes a mark into it, so the
// memory must be writable.
s32 CKmo::MakeFromMemory(void* pImage, s32 iSize, s32 /*iIgnored*/, s32 /*iIgnored2*/)
{
    if (!MakeData(pImage, iSize)) {
        return -1;
    }
    m_bOwnsImage = false;
    m_iLoadState = LOAD_BUILT;
    return 0;
}

// Meant to be called repeatedly until the read is over. 0 means both still reading and finished,
// so IsLoaded tells them apart; a failed read or build unloads and gives -1.
s32 CKmo::Load(const char* pszPath)
{
    switch (StepImageFileRead(pszPath, &m_iLoadState, &m_iFileEntry, &m_iLoadSize, &m_imageBlock, MEM_KIND_DATA,
                              "CKmo::Load")) {
    case IMAGE_READ_PENDING:
        return 0;
    case IMAGE_READ_DONE:
        break;
    case IMAGE_READ_FAILED:
        Unload();
        return -1;
    default:
        return -1;
    }
    if (!MakeData(m_imageBlock.m_pData, m_iLoadSize)) {
        Unload();
        return -1;
    }
    m_bOwnsImage = true;
    m_iLoadState = LOAD_BUILT;
    return 0;
}

s32 CKmo::GetJointCount() const
{
    return m_body.IsValid() ? m_body.GetJointCount() : 0;
}

s32 CKmo::GetFrameCount() const
{
    return m_body.IsValid() ? m_body.GetFrameCount() : 0;
}

void CKmo::SetFrame(f32 fFrame)
{
    const f32 fCount = static_cast<f32>(GetFrameCount());
    m_fFrame = fFrame;
    // With 30 frames, 31.5 becomes 1.5 when looping and 29 otherwise. One length is subtracted at
    // most, so steps should stay shorter than the motion. A frame of 30 or less, negative ones
    // included, is stored unchanged, and LookupSample clamps it when reading.
    if (fFrame > fCount) {
        m_fFrame = m_uLoop ? fFrame - fCount : fCount - 1.0f;
    }
    // Key-list cursors are only used while building; nothing else to rewind.
}

// The caller keeps the matrices and must keep them valid while the slot is set. The count caps how
// many joints are written, and a null pointer or a negative count makes it 0.
void CKmo::SetOutput(Matrix44* pMatrices, s32 iSlot, s32 iMatrixCount)
{
    if (!InRange(iSlot, OUTPUT_SLOTS)) {
        return;
    }
    m_apOutput[iSlot] = pMatrices;
    m_aiOutputCount[iSlot] = pMatrices ? std::max(iMatrixCount, 0) : 0;
}

Matrix44* CKmo::GetOutput(s32 iSlot) const
{
    return InRange(iSlot, OUTPUT_SLOTS) ? m_apOutput[iSlot] : nullptr;
}

s32 CKmo::GetOutputCount(s32 iSlot) const
{
    return InRange(iSlot, OUTPUT_SLOTS) ? m_aiOutputCount[iSlot] : 0;
}

void CKmo::SetJointEnabled(s32 iJoint, u8 uEnabled)
{
    if (m_puEnable && InRange(iJoint, GetJointCount())) {
        m_puEnable[iJoint] = uEnabled;
    }
}

void CKmo::SetJointsEnabled(const s32* piJoints, const u8* puEnabled, s32 iCount)
{
    if (piJoints == nullptr || puEnabled == nullptr) {
        return;
    }
    for (s32 i = 0; i < iCount; ++i) {
        SetJointEnabled(piJoints[i], puEnabled[i]);
    }
}

bool CKmo::IsJointEnabled(s32 iJoint) const
{
    return m_puEnable && InRange(iJoint, GetJointCount()) && m_puEnable[iJoint] != 0;
}

// With the flag off, EvaluateBlend writes the joint purely from this motion, whatever the weight
// is.
void CKmo::SetJointBlendEnabled(s32 iJoint, u8 uEnabled)
{
    if (m_puBlendEnable && InRange(iJoint, GetJointCount())) {
        m_puBlendEnable[iJoint] = uEnabled;
    }
}

bool CKmo::IsJointBlendEnabled(s32 iJoint) const
{
    return m_puBlendEnable && InRange(iJoint, GetJointCount()) && m_puBlendEnable[iJoint] != 0;
}

const u32* CKmo::GetJointKeys() const
{
    return IsBuilt() ? m_puJointKeys : nullptr;
}

// The limit is the highest joint index to write, not a count, and only EvaluateBlend observes it.
void CKmo::SetJointLimit(s32 iLimit, s32 iSlot)
{
    if (InRange(iSlot, OUTPUT_SLOTS)) {
        m_aiJointLimit[iSlot] = iLimit;
    }
}

s32 CKmo::GetJointLimit(s32 iSlot) const
{
    return InRange(iSlot, OUTPUT_SLOTS) ? m_aiJointLimit[iSlot] : 0;
}

// ---- building ----

bool CKmo::MakeData(void* pImage, s32 iSize)
{
    // Released before the new image is examined, so a failed build does not leave the old tables
    // behind.
    FreeBuild();
    m_pImage = static_cast<u8*>(pImage);
    m_pImageTaken = m_pImage;
    m_iImageSize = iSize;
    m_body.Clear();

    // A negative size becomes an empty view, so reading the header fails instead of running past
    // the memory.
    const ByteView image(pImage, iSize > 0 ? static_cast<size_t>(iSize) : 0);
    KmoHeader header;
    bool bOk = image.Read(0, &header) && std::memcmp(header.acMagic, "kmo0", 4) == 0;
    if (bOk) {
        m_uKeyFormat = header.uKeyFormat;
        // An image builds once.
        bOk = header.uBuiltMark == 0 &&
              RelocateMotionBody(&m_body, image, header.uBodyOffset, header.uKeyFormat != 0) &&
              BuildTables(m_body.GetJointCount(), m_body.GetFrameCount());
    }
    if (!bOk) {
        // A failed build leaves nothing that looks loaded.
        FreeBuild();
        m_body.Clear();
        m_pImage = nullptr;
        m_pImageTaken = nullptr;
        m_iImageSize = 0;
        return false;
    }
    m_fFrame = 1.0f;
    m_fSpeed = 1.0f;
    const u16 uBuilt = 1;
    // Written only after everything has succeeded. A second build from the same bytes is refused
    // by the test above, so building again needs a fresh copy of the image.
    std::memcpy(m_pImage + offsetof(KmoHeader, uBuiltMark), &uBuilt, sizeof(uBuilt));
    return true;
}

// Works in two passes over the channels: the first counts keyed channels and samples to size the
// sample block, the second fills it. Both must walk the same channels with the same frame count,
// or the samples would not fit the space counted for them.
bool CKmo::BuildTables(s32 iJoints, s32 iFrames)
{
    const size_t uJoints = static_cast<size_t>(iJoints);
    const size_t uChannels = uJoints * MOTION_ROW_COUNT;

    // Joint block.
    const size_t uChannelBytes = CkmoAlign16(uChannels * sizeof(u32));
    const size_t uKeyBytes = CkmoAlign16(uJoints * sizeof(u32));
    const size_t uKeyedBytes = CkmoAlign16(uChannels);
    const size_t uFlagBytes = CkmoAlign16(uJoints);
    // The order in the block is channels, joint keys, keyed bytes, enable flags, blend flags, each
    // padded to 16. Ten joints with three rows need 128 + 48 + 32 + 16 + 16 = 240 bytes.
    const u64 uJointBlock = static_cast<u64>(uChannelBytes) + uKeyBytes + uKeyedBytes + 2 * uFlagBytes;
    // MemAlloc takes a signed 32-bit size, so the 64-bit total is checked before the cast.
    if (uJointBlock > static_cast<u64>(std::numeric_limits<s32>::max()) ||
        !CMemory::MemAlloc(&m_jointBlock, static_cast<s32>(uJointBlock), MEM_KIND_DATA, 16,
                           "CKmo::MakeData Create Joints")) {
        return false;
    }
    if (uJointBlock != 0) {
        u8* p = m_jointBlock.m_pData;
        m_puChannel = reinterpret_cast<u32*>(p);
        m_puJointKeys = reinterpret_cast<u32*>(p + uChannelBytes);
        m_puKeyed = p + uChannelBytes + uKeyBytes;
        m_puEnable = m_puKeyed + uKeyedBytes;
        m_puBlendEnable = m_puEnable + uFlagBytes;
    }

    // Units and defaults by key format.
    const bool bFloatKeys = m_body.HasFloatKeys();
    const f32 afUnit[MOTION_ROW_COUNT] = {
        bFloatKeys ? 1.0f : MOTION_UNIT16_TRANSLATION,
        bFloatKeys ? 1.0f : MOTION_UNIT16_ROTATION,
        bFloatKeys ? 1.0f : MOTION_UNIT16_SCALE,
    };
    const f32 afDefault[MOTION_ROW_COUNT] = {0.0f, 0.0f, bFloatKeys ? 1.0f : 100.0f};

    // Channels, flags, keys; count the samples.
    u64 uSamples = 0;
    u64 uKeyedChannels = 0;
    for (s32 j = 0; j < iJoints; ++j) {
        for (s32 r = 0; r < MOTION_ROW_COUNT; ++r) {
            // Rows of one joint lie side by side: joint 4, row 1 is channel 4 x 3 + 1 = 13.
            // LookupSample uses the same formula.
            const size_t c = static_cast<size_t>(j) * MOTION_ROW_COUNT + static_cast<size_t>(r);
            m_puChannel[c] = m_body.GetChannelComponent(j, r);
            MotionChannelWalk walk(m_body, m_puChannel[c]);
            m_puKeyed[c] = walk.HasKeys() ? 1 : 0;
            // A channel without keys takes up neither samples nor index entries; lookups answer
            // with a default instead.
            if (m_puKeyed[c]) {
                uSamples += walk.CountSamples(iFrames);
                ++uKeyedChannels;
            }
        }
        m_puJointKeys[j] = m_body.GetJointKey(j);
        m_puEnable[j] = 1;
        m_puBlendEnable[j] = 1;
    }

    // Sample block: index tables, table starts, samples.
    const u64 uEntries = uKeyedChannels * (static_cast<u64>(iFrames) + 1);
    // Start positions fit 16 bits as long as there are at most 65535 entries; 655 channels x 101 =
    // 66155 needs 32 bits. The total itself counts, because a keyless channel at the end stores it
    // as its start.
    m_iIndexWidth = uEntries > 65535u ? 1 : 0;
    const size_t uStartSize = m_iIndexWidth ? sizeof(u32) : sizeof(u16);
    const u64 uIndexBytes = CkmoAlign16(uEntries * sizeof(u32));
    const u64 uStartBytes = CkmoAlign16(static_cast<u64>(uJoints) * MOTION_ROW_COUNT * uStartSize);
    const u64 uSampleBytes = CkmoAlign16(uSamples * 3 * sizeof(f32));
    const u64 uSampleBlock = uIndexBytes + uStartBytes + uSampleBytes;
    if (uSampleBlock > static_cast<u64>(std::numeric_limits<s32>::max()) ||
        !CMemory::MemAlloc(&m_sampleBlock, static_cast<s32>(uSampleBlock), MEM_KIND_DATA, 16, "Joint Calc Anim")) {
        return false;
    }
    if (uSampleBlock != 0) {
        u8* p = m_sampleBlock.m_pData;
        m_puIndex = reinterpret_cast<u32*>(p);
        for (s32 r = 0; r < MOTION_ROW_COUNT; ++r) {
            m_apTableStart[r] = p + uIndexBytes + static_cast<size_t>(r) * uJoints * uStartSize;
        }
        m_pfSamples = reinterpret_cast<f32*>(p + uIndexBytes + uStartBytes);
    }
    m_uSampleCount = static_cast<u32>(uSamples);

    // Fill the tables, joint by joint, row by row.
    u32 uEntry = 0;
    u32 uSample = 0;
    for (s32 j = 0; j < iJoints; ++j) {
        for (s32 r = 0; r < MOTION_ROW_COUNT; ++r) {
            // Written for keyless channels too, where it equals the start of the next keyed one.
            // It does no harm there, as m_puKeyed is tested before a start is used.
            if (m_iIndexWidth) {
                static_cast<u32*>(m_apTableStart[r])[j] = uEntry;
            } else {
                static_cast<u16*>(m_apTableStart[r])[j] = static_cast<u16>(uEntry);
            }
            const size_t c = static_cast<size_t>(j) * MOTION_ROW_COUNT + static_cast<size_t>(r);
            if (!m_puKeyed[c]) {
                continue;
            }
            MotionChannelWalk walk(m_body, m_puChannel[c]);
            MotionChannelSink sink;
            sink.puEntries = m_puIndex + uEntry;
            sink.pfSamples = m_pfSamples + static_cast<size_t>(uSample) * 3;
            // Index entries hold sample numbers counted over the whole motion, not per channel, so
            // the sink needs the first number as well as the place to write.
            sink.uFirstSample = uSample;
            sink.fDefault = afDefault[r];
            sink.fUnit = afUnit[r];
            sink.bZeroSmall = r == MOTION_ROW_SCALE;
            uSample += walk.BuildChannel(iFrames, sink);
            uEntry += static_cast<u32>(iFrames) + 1;
        }
    }
    return true;
}

// ---- evaluation ----

Vector4 CKmo::LookupSample(s32 iRow, s32 iFrame, f32 fDefault, s32 iJoint) const
{
    // Each doubtful case, from an unbuilt motion to a channel without keys, ends in the default,
    // so callers need no checks of their own.
    if (!IsBuilt() || !InRange(iJoint, GetJointCount()) || !InRange(iRow, MOTION_ROW_COUNT) ||
        !m_puKeyed[static_cast<size_t>(iJoint) * MOTION_ROW_COUNT + static_cast<size_t>(iRow)]) {
        return Vector4(fDefault, fDefault, fDefault, 0.0f);
    }
    const s32 iLast = GetFrameCount();
    // Frame iLast is still valid, since the table has one entry more than there are frames.
    const s32 f = iFrame < 0 ? 0 : (iFrame > iLast ? iLast : iFrame);
    const u32 uStart = m_iIndexWidth ? static_cast<const u32*>(m_apTableStart[iRow])[iJoint]
                                     : static_cast<const u16*>(m_apTableStart[iRow])[iJoint];
    // Two steps: the joint's start plus the frame gives an index entry, and that entry gives the
    // sample. Start 202 and frame 5 read entry 207; if it holds 40, the values are floats 120 to
    // 122.
    const f32* pSample = m_pfSamples + static_cast<size_t>(m_puIndex[uStart + static_cast<u32>(f)]) * 3;
    return Vector4(pSample[0], pSample[1], pSample[2], 0.0f);
}

// Gives the sample's number instead of its values, so that KeptQuaternion can use it as a key; -1
// means there are no rotation keys. The motion must be built and the joint in range, which
// LookupPose checks.
s32 CKmo::RotationSampleAt(s32 iJoint, s32 iFrame) const
{
    if (!m_puKeyed[static_cast<size_t>(iJoint) * MOTION_ROW_COUNT + MOTION_ROW_ROTATION]) {
        return -1;
    }
    const s32 iLast = GetFrameCount();
    const s32 f = iFrame < 0 ? 0 : (iFrame > iLast ? iLast : iFrame);
    const u32 uStart = m_iIndexWidth ? static_cast<const u32*>(m_apTableStart[MOTION_ROW_ROTATION])[iJoint]
                                     : static_cast<const u16*>(m_apTableStart[MOTION_ROW_ROTATION])[iJoint];
    return static_cast<s32>(m_puIndex[uStart + static_cast<u32>(f)]);
}

namespace {

Vector4 QuaternionOfAngles(const Vector4& r)
{
    Vector4 q;
    QuaternionFromAngles(&q, r);
    return q;
}

// Goes through a rotation matrix and normalises the result, since a quaternion taken from a matrix
// can be slightly off unit length.
Vector4 QuaternionOfRotationMatrix(const Vector4& r)
{
    Matrix44 rotation;
    MakeRotationMatrixFromVec(&rotation, r);
    Vector4 q;
    QuaternionFromMatrix(&q, rotation);
    QuaternionNormalize(&q, q);
    return q;
}

}  // namespace

// Works out a sample's quaternion once and returns the kept one afterwards. r must be the angles
// of that very sample, because later calls do not look at it again. The two ways of conversion are
// kept apart so that neither is answered with the other's result.
Vector4 CKmo::KeptQuaternion(s32 iSample, const Vector4& r, u32 uWay)
{
    Vector4 (*const pfnWork)(const Vector4&) = uWay == ROTATION_FROM_ANGLES ? QuaternionOfAngles
                                                                             : QuaternionOfRotationMatrix;
    // A keyless channel comes with sample -1 and is worked out anew on each call.
    if (iSample < 0 || static_cast<u32>(iSample) >= m_uSampleCount) {
        return pfnWork(r);
    }
    // Made at the first request, so a motion that is built but not evaluated needs no memory for
    // it.
    if (m_rotationKept.empty()) {
        m_rotationKept.assign(m_uSampleCount, 0);
        m_rotationQuats.resize(static_cast<size_t>(m_uSampleCount) * 2);
    }
    const size_t u = static_cast<size_t>(iSample);
    const u8 uBit = static_cast<u8>(1u << uWay);
    // One bit per way in the sample's byte, and two neighbouring quaternions per sample: sample 7
    // with way 1 uses bit 2 and element 15.
    if (!(m_rotationKept[u] & uBit)) {
        m_rotationQuats[u * 2 + uWay] = pfnWork(r);
        m_rotationKept[u] |= uBit;
    }
    return m_rotationQuats[u * 2 + uWay];
}

CKmo::Pose CKmo::LookupPose(s32 iJoint, s32 iFrame) const
{
    Pose pose{LookupSample(MOTION_ROW_TRANSLATION, iFrame, 0.0f, iJoint), Vector4(),
              LookupSample(MOTION_ROW_SCALE, iFrame, 1.0f, iJoint)};
    // The rotation as LookupSample reads it, keeping which sample it is.
    if (IsBuilt() && InRange(iJoint, GetJointCount())) {
        pose.iRotationSample = RotationSampleAt(iJoint, iFrame);
    }
    if (pose.iRotationSample >= 0) {
        const f32* pSample = m_pfSamples + static_cast<size_t>(pose.iRotationSample) * 3;
        pose.r = Vector4(pSample[0], pSample[1], pSample[2], 0.0f);
    } else {
        pose.r = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return pose;
}

s32 CKmo::JointsToWrite(s32 iSlot, bool bApplyLimit) const
{
    s32 iCount = std::min(GetJointCount(), m_aiOutputCount[iSlot]);
    // A limit of 9 allows joints 0 to 9, ten in all, and a negative limit allows none. Limits at
    // or above the joint count are skipped, which also keeps the + 1 from overflowing.
    if (bApplyLimit && GetJointCount() > m_aiJointLimit[iSlot]) {
        // Joints 0..L.
        const s32 iLimit = m_aiJointLimit[iSlot] < 0 ? 0 : m_aiJointLimit[iSlot] + 1;
        iCount = std::min(iCount, iLimit);
    }
    return iCount;
}

void CKmo::WriteJoint(Matrix44* pOut, s32 iJoint, const Vector4& t, const Vector4& s,
                      const Matrix44& rotation) const
{
    Matrix44 scaling;
    Mat44Scaling(&scaling, s);
    // Vectors are rows, so scaling comes first and rotation second.
    Mat44Multiply(pOut, scaling, rotation);
    f32 afBind[3] = {0.0f, 0.0f, 0.0f};
    m_body.GetBindPosition(iJoint, afBind);
    // The translation is stored relative to the joint's bind position, and ComposeJointMatrix adds
    // the node's position back. The row is written after the product, so neither scale nor
    // rotation affects it.
    pOut->row[3] = Vector4(t.x - afBind[0], t.y - afBind[1], t.z - afBind[2], 1.0f);
}

CKmo::FramePair CKmo::PairAt(s32 iInterpolate, bool bSnap) const
{
    FramePair pair;
    const s32 n = GetFrameCount();
    const f32 f = m_fFrame;
    pair.f0 = MotionFrameTrunc(f);
    pair.f1 = pair.f0 + 1;
    pair.bSingle = iInterpolate == 0;
    const f32 k = static_cast<f32>(MotionFrameTrunc(f + 0.02f));
    // A frame close enough to a whole one is read without interpolation: at 5.01, k is 5 and 5.01
    // lies between 4.97 and 5.03, so frame 5 is used alone.
    if (bSnap && k - 0.03f < f && f < k + 0.03f) {
        pair.bSingle = true;
    } else if (!pair.bSingle && pair.f1 > n) {
        // Past the last frame a looping motion blends towards frame 0 and any other one holds
        // frame n.
        pair.f1 = m_uLoop ? 0 : n;
    }
    // The fraction is the weight of the second frame: 12.25 gives frames 12 and 13 with 0.25.
    pair.w = f - static_cast<f32>(pair.f0);
    return pair;
}

// Translation and scale are blended here; rotations stay in the two poses because the callers need
// quaternions for them. For a single frame *pP1 is not written, so it must not be read then.
void CKmo::SamplePair(s32 iJoint, const FramePair& pair, Pose* pP0, Pose* pP1, Vector4* pT, Vector4* pS) const
{
    *pP0 = LookupPose(iJoint, pair.f0);
    *pT = pP0->t;
    *pS = pP0->s;
    if (!pair.bSingle) {
        *pP1 = LookupPose(iJoint, pair.f1);
        *pT = Lerp3(pP0->t, pP1->t, pair.w);
        *pS = Lerp3(pP0->s, pP1->s, pair.w);
    }
}

Matrix44* CKmo::OutputFor(s32 iSlot) const
{
    return IsBuilt() && InRange(iSlot, OUTPUT_SLOTS) ? m_apOutput[iSlot] : nullptr;
}

void CKmo::Evaluate(const CKmo* /*pOther*/, f32 /*fWeight*/, f32 /*fOtherFrame*/, s32 /*iIgnored*/, s32 iSlot,
                    s32 iInterpolate)
{
    Matrix44* pOut = OutputFor(iSlot);
    // Without an output the frame does not advance either, so the motion stands still until a slot
    // is set.
    if (pOut == nullptr) {
        return;
    }
    const FramePair pair = PairAt(iInterpolate, true);
    const s32 iCount = JointsToWrite(iSlot, false);
    for (s32 j = 0; j < iCount; ++j) {
        // The matrix of a disabled joint is left as it was, so another motion may own it in the
        // same output.
        if (!m_puEnable[j]) {
            continue;
        }
        Pose p0, p1;
        Vector4 t, s;
        SamplePair(j, pair, &p0, &p1, &t, &s);
        Matrix44 rotation;
        rotation.InitIdentity();
        // Joint 0 is written with scale and translation only; its rotation keys are not used in
        // this function.
        if (j != 0) {
            Vector4 q = KeptQuaternion(p0.iRotationSample, p0.r, ROTATION_FROM_ANGLES);
            if (!pair.bSingle) {
                const Vector4 q1 = KeptQuaternion(p1.iRotationSample, p1.r, ROTATION_FROM_ANGLES);
                QuaternionSlerp(&q, q, q1, pair.w);
            }
            Mat44RotationQuaternion(&rotation, q);
        }
        WriteJoint(&pOut[j], j, t, s, rotation);
    }
    // The step comes after writing, so the output shows the frame that was current on entry. Each
    // call moves the motion, also when several slots are evaluated in turn.
    SetFrame(m_fFrame + m_fSpeed);
}

void CKmo::EvaluateSlot0(const CKmo* pOther, f32 fWeight, s32 iIgnored, s32 iInterpolate)
{
    Evaluate(pOther, fWeight, pOther ? pOther->GetFrame() : 0.0f, iIgnored, 0, iInterpolate);
}

// Mixes this motion with one frame of pOther. fWeight is the share of this motion: at 1 or more
// the other one is ignored, at 0 a blended joint follows it fully. Only this motion's frame
// advances; the caller moves fOtherFrame.
void CKmo::EvaluateBlend(const CKmo* pOther, f32 fWeight, f32 fOtherFrame, s32 /*iIgnored*/, s32 iSlot,
                         const s32* piJointMap, s32 iInterpolate)
{
    Matrix44* pOut = OutputFor(iSlot);
    if (pOut == nullptr) {
        return;
    }
    const FramePair pair = PairAt(iInterpolate, false);
    const f32 a = fWeight;
    const bool bBlend = pOther != nullptr && a < 1.0f && pOther->IsBuilt();
    const s32 iOtherFrame = MotionFrameTrunc(fOtherFrame);
    const s32 iCount = JointsToWrite(iSlot, true);
    for (s32 j = 0; j < iCount; ++j) {
        if (!m_puEnable[j]) {
            continue;
        }
        Pose p0, p1;
        Vector4 t, s;
        SamplePair(j, pair, &p0, &p1, &t, &s);
        const bool bBlendJoint = bBlend && m_puBlendEnable[j];
        // The neutral pose, used when the map names a joint that pOther does not have: the joint
        // then blends towards no offset, no turn and scale 1.
        Pose po{Vector4(), Vector4(), Vector4(1.0f, 1.0f, 1.0f, 0.0f)};
        if (bBlendJoint) {
            // The map goes from this motion's joint index to the other's and must cover each joint
            // written; without it the indices are taken as equal.
            const s32 iOther = piJointMap ? piJointMap[j] : j;
            if (InRange(iOther, pOther->GetJointCount())) {
                po = pOther->LookupPose(iOther, iOtherFrame);
            }
            // Starts from the other pose, so a is the share of this motion: own 8, other 4 and a =
            // 0.75 give 7.
            t = Lerp3(po.t, t, a);
            s = Lerp3(po.s, s, a);
        }
        Matrix44 rotation;
        // With nothing to interpolate, the matrix is made straight from the angles and no
        // quaternion is needed.
        if (pair.bSingle && !bBlendJoint) {
            MakeRotationMatrixFromVec(&rotation, p0.r);
        } else {
            Vector4 q = KeptQuaternion(p0.iRotationSample, p0.r, ROTATION_FROM_MATRIX);
            if (!pair.bSingle) {
                const Vector4 q1 = KeptQuaternion(p1.iRotationSample, p1.r, ROTATION_FROM_ANGLES);
                QuaternionSlerp(&q, q, q1, pair.w);
            }
            if (bBlendJoint) {
                Vector4 qo;
                // Worked out on each call, because pOther is const and its kept quaternions can be
                // filled only through a non-const motion.
                QuaternionFromAngles(&qo, po.r);
                // The frames of this motion have been interpolated first; only then is the result
                // turned from the other rotation by weight a.
                QuaternionSlerp(&q, qo, q, a);
            }
            Mat44RotationQuaternion(&rotation, q);
        }
        WriteJoint(&pOut[j], j, t, s, rotation);
    }
    SetFrame(m_fFrame + m_fSpeed);
}
