/*
 * Builds keyframed motion images in memory as one byte stream: a header, a lens block for camera
 * motions, then a body that both formats share. WriteKmoImage and WriteKcmImage emit their own
 * header first and call WriteBody, which works out its offsets before writing and finally patches
 * the body's offset back into the header. Key lists are flattened into one pool, and component
 * records refer to it by first index and count. WriteSampledKcmImage turns a pose function into
 * such a description, while the patch helpers change a finished image in place.
 */
#include "tools/motion_writer.h"

#include <cmath>
#include <cstring>

#include "graphics/kmd/motion_format.h"
#include "system/name_hash.h"
#include "tools/table_bytes.h"

namespace {

void PadTo4(CTableBytes* pOut)
{
    while (pOut->Size() % 4 != 0) {
        pOut->U8(0);
    }
}

// Rounds ties to even in the default rounding mode (2.5 becomes 2, 3.5 becomes 4) and saturates at
// the s16 limits before the cast, which is undefined for a float outside that range.
s16 StoredValue(f32 fValue)
{
    const f32 fRounded = std::nearbyint(fValue);
    if (fRounded >= 32767.0f) {
        return 32767;
    }
    if (fRounded <= -32768.0f) {
        return -32768;
    }
    return static_cast<s16>(fRounded);
}

// Writes the body from the current end of `out`; the header word at 0x04
// receives its offset.
void WriteBody(CTableBytes* pOut, const MotionBodyDesc& desc, MotionImageLayout* pLayout)
{
    const u32 uJoints = static_cast<u32>(desc.joints.size());
    const u32 uComponents = uJoints * MOTION_COMPONENTS_PER_JOINT;

    // Key pool indices, list by list.
    std::vector<MotionComponent> comps;
    // Running index into the shared pool. Lists of 2, 0 and 3 keys get first keys 0, 2 and 2, and
    // the next list starts at 5, so the pool loop below must walk joints and lists in this same
    // order.
    u32 uNextKey = 0;
    for (const MotionJointDesc& joint : desc.joints) {
        for (const std::vector<MotionKeyDesc>& keys : joint.lists) {
            MotionComponent c{};
            c.uFirstKey = uNextKey;
            c.uKeyCount = static_cast<u16>(keys.size());
            c.uLastKeyFrame = keys.empty() ? 0 : keys.back().uFrame;
            comps.push_back(c);
            uNextKey += static_cast<u32>(keys.size());
        }
    }

    PadTo4(pOut);
    const u32 uBody = static_cast<u32>(pOut->Size());
    const u32 uClip = uBody + sizeof(MotionBody);
    const u32 uJointKeys = uClip + sizeof(MotionClip);
    const u32 uBindPos = desc.bBindPositions ? uJointKeys + 4 * uJoints : 0;
    // The offsets are fixed before the parts are written, so the writes below must follow this
    // order and these sizes; 24 has to equal sizeof(MotionBindPos). Two joints with bind positions
    // take 8 + 48 bytes, which puts the components 56 bytes after uJointKeys.
    const u32 uComponentsAt = uJointKeys + 4 * uJoints + (desc.bBindPositions ? 24 * uJoints : 0);
    const u32 uKeyPool = uComponentsAt + static_cast<u32>(sizeof(MotionComponent)) * uComponents;

    MotionBody body{};
    body.uClipCount = 1;
    body.clips.uValue = uClip;
    body.uBindPosOffset = uBindPos;
    body.jointKeys.uValue = uJointKeys;
    body.uComponentCount = uComponents;
    body.components.uValue = uComponentsAt;
    body.uKeyPoolOffset = uKeyPool;
    pOut->Raw(&body, sizeof(body));

    MotionClip clip{};
    clip.iFrameCount = desc.iFrameCount;
    clip.iJointCount = static_cast<s16>(uJoints);
    clip.uFirstComponent = 0;
    pOut->Raw(&clip, sizeof(clip));

    for (const MotionJointDesc& joint : desc.joints) {
        pOut->U32(joint.uKey);
    }
    if (desc.bBindPositions) {
        for (const MotionJointDesc& joint : desc.joints) {
            MotionBindPos rec{};
            rec.fX = joint.bindPos[0];
            rec.fY = joint.bindPos[1];
            rec.fZ = joint.bindPos[2];
            pOut->Raw(&rec, sizeof(rec));
        }
    }
    for (const MotionComponent& c : comps) {
        pOut->Raw(&c, sizeof(c));
    }
    for (const MotionJointDesc& joint : desc.joints) {
        for (const std::vector<MotionKeyDesc>& keys : joint.lists) {
            for (const MotionKeyDesc& key : keys) {
                if (desc.bFloatKeys) {
                    MotionKeyFloat k{key.uFrame, 0, key.fValue};
                    pOut->Raw(&k, sizeof(k));
                } else {
                    MotionKey16 k{key.uFrame, StoredValue(key.fValue)};
                    pOut->Raw(&k, sizeof(k));
                }
            }
        }
    }
    PadTo4(pOut);

    // Fetched after the last write, because growing the buffer can move it. Both callers have put
    // their header at offset 0, and the KmoHeader position of the body offset is used for either
    // type.
    u8* pBytes = pOut->Bytes().data();
    std::memcpy(pBytes + offsetof(KmoHeader, uBodyOffset), &uBody, 4);
    if (pLayout) {
        pLayout->uBody = uBody;
        pLayout->uClip = uClip;
        pLayout->uJointKeys = uJointKeys;
        pLayout->uBindPos = uBindPos;
        pLayout->uComponents = uComponentsAt;
        pLayout->uKeyPool = uKeyPool;
    }
}

}  // namespace

std::vector<u8> WriteKmoImage(const MotionBodyDesc& desc, MotionImageLayout* pLayout)
{
    CTableBytes out;
    KmoHeader header{};
    std::memcpy(header.acMagic, "kmo0", 4);
    header.uKeyFormat = desc.bFloatKeys ? 1 : 0;
    header.uBuiltMark = 0;
    out.Raw(&header, sizeof(header));
    MotionImageLayout layout;
    WriteBody(&out, desc, &layout);
    if (pLayout) {
        *pLayout = layout;
    }
    return out.Bytes();
}

std::vector<u8> WriteKcmImage(const MotionBodyDesc& desc, const KcmLensDesc& lens, MotionImageLayout* pLayout)
{
    CTableBytes out;
    KcmHeader header{};
    header.uKeyFormat = desc.bFloatKeys ? 1 : 0;
    const u32 uParams = 0x10;
    header.uParamOffset = static_cast<u16>(uParams);
    out.Raw(&header, sizeof(header));
    PadTo4(&out);
    // Zeros fill the gap up to the offset already stored in the header, so KcmHeader must not
    // outgrow 16 bytes.
    while (out.Size() < uParams) {
        out.U8(0);
    }
    KcmParameters params{};
    params.fAspect = lens.fAspect;
    params.fNear = lens.fNear;
    params.fFar = lens.fFar;
    params.fFilmSizeInches = lens.fFilmSizeInches;
    params.fFocalLength = lens.fFocalLength;
    out.Raw(&params, sizeof(params));
    MotionImageLayout layout;
    WriteBody(&out, desc, &layout);
    layout.uParams = uParams;
    if (pLayout) {
        *pLayout = layout;
    }
    return out.Bytes();
}

bool PatchU16(std::vector<u8>* pImage, size_t uOffset, u16 uValue)
{
    // Comparing the offset with the size first keeps the unsigned subtraction from wrapping. In a
    // 10-byte image offset 8 fits, while offset 9 leaves one byte and is refused.
    if (pImage == nullptr || uOffset > pImage->size() || pImage->size() - uOffset < 2) {
        return false;
    }
    std::memcpy(pImage->data() + uOffset, &uValue, 2);
    return true;
}

bool PatchU32(std::vector<u8>* pImage, size_t uOffset, u32 uValue)
{
    if (pImage == nullptr || uOffset > pImage->size() || pImage->size() - uOffset < 4) {
        return false;
    }
    std::memcpy(pImage->data() + uOffset, &uValue, 4);
    return true;
}

std::vector<u8> WriteSampledKcmImage(s32 nFrames, s32 nKeyStep, f32 fFocalLength,
                                     const std::function<KcmPose(f32)>& pose)
{
    MotionBodyDesc b;
    b.iFrameCount = static_cast<s16>(nFrames);
    b.joints.resize(3);
    b.joints[0].uKey = CalcNameHash("eye");
    b.joints[1].uKey = CalcNameHash("target");
    b.joints[2].uKey = CalcNameHash("lens");
    // A step of zero or less becomes 1, since the loop below would otherwise not advance.
    const s32 nStep = nKeyStep > 0 ? nKeyStep : 1;
    // A last frame that is not a multiple of the step gets no key: 10 frames with step 4 are
    // sampled at 0, 4 and 8, so t ends at 0.8.
    for (s32 f = 0; f <= nFrames; f += nStep) {
        const KcmPose p = pose(nFrames > 0 ? static_cast<f32>(f) / static_cast<f32>(nFrames) : 0.0f);
        const u16 uFrame = static_cast<u16>(f);
        for (s32 k = 0; k < 3; ++k) {
            b.joints[0].lists[static_cast<size_t>(k)].push_back({uFrame, p.afEye[k]});
            b.joints[1].lists[static_cast<size_t>(k)].push_back({uFrame, p.afTarget[k]});
        }
    }
    for (MotionJointDesc& j : b.joints) {
        for (size_t k = 6; k < 9; ++k) {
            j.lists[k].push_back({0, 1.0f});
        }
    }
    // The focal length travels as the z translation of the lens track; the lens block keeps its
    // default value.
    b.joints[2].lists[2].push_back({0, fFocalLength});
    KcmLensDesc lens;
    lens.fNear = 10.0f;
    lens.fFar = 100000.0f;
    return WriteKcmImage(b, lens);
}
