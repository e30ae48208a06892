/*
 * Reads and writes the pose inputs held in a face instance: eye positions, head angle and offset,
 * eyelid values, lid floors and channel inputs. Functions that take an eye index check it first,
 * and a bad one leaves the instance's pose unchanged. Lid and channel setters limit values to
 * 0..1, while eye position and head setters store them as given.
 */
#include "portrait/face_pose.h"

#include "portrait/face_memory.h"

namespace {

// 1.5 becomes 1 and -0.2 becomes 0; a NaN fails both comparisons and comes back unchanged.
f32 FacePoseClamp01(f32 f)
{
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// Callers map 0 to the R fields and 1 to the L fields. Success leaves an earlier last error in
// place.
bool GoodEye(s32 nEye)
{
    if (nEye == 0 || nEye == 1) {
        return true;
    }
    FaceSetLastError(FACE_ERROR_ARGUMENT);
    return false;
}

}  // namespace

// On a bad index *pX and *pY stay unwritten.
void FacePoseGetEye(const FaceInstance* p, s32 nEye, f32* pX, f32* pY)
{
    if (GoodEye(nEye)) {
        const f32* e = nEye == 0 ? p->afEyePosR : p->afEyePosL;
        *pX = e[0];
        *pY = e[1];
    }
}

void FacePoseSetEye(FaceInstance* p, s32 nEye, f32 x, f32 y)
{
    if (GoodEye(nEye)) {
        f32* e = nEye == 0 ? p->afEyePosR : p->afEyePosL;
        e[0] = x;
        e[1] = y;
    }
}

void FacePoseGetHeadAngle(const FaceInstance* p, f32* pX, f32* pY, f32* pZ)
{
    *pX = p->afHeadAngle[0];
    *pY = p->afHeadAngle[1];
    *pZ = p->afHeadAngle[2];
}

void FacePoseSetHeadAngle(FaceInstance* p, f32 x, f32 y, f32 z)
{
    p->afHeadAngle[0] = x;
    p->afHeadAngle[1] = y;
    p->afHeadAngle[2] = z;
}

void FacePoseGetHeadOffset(const FaceInstance* p, f32* pX, f32* pY, f32* pZ)
{
    *pX = p->afHeadOffset[0];
    *pY = p->afHeadOffset[1];
    *pZ = p->afHeadOffset[2];
}

void FacePoseSetHeadOffset(FaceInstance* p, f32 x, f32 y, f32 z)
{
    p->afHeadOffset[0] = x;
    p->afHeadOffset[1] = y;
    p->afHeadOffset[2] = z;
}

void FacePoseGetLids(const FaceInstance* p, s32 nEye, f32* pSamples, f32* pAlphas)
{
    // Both output arrays keep their old contents here; otherwise each needs room for four values.
    if (!GoodEye(nEye)) {
        return;
    }
    const f32* s = nEye == 0 ? p->afLidR : p->afLidL;
    const f32* a = nEye == 0 ? p->afLidAlphaR : p->afLidAlphaL;
    for (s32 i = 0; i < 4; ++i) {
        pSamples[i] = s[i];
        pAlphas[i] = a[i];
    }
}

void FacePoseSetLids(FaceInstance* p, s32 nEye, const f32* pSamples, const f32* pAlphas)
{
    if (!GoodEye(nEye)) {
        return;
    }
    f32* s = nEye == 0 ? p->afLidR : p->afLidL;
    f32* a = nEye == 0 ? p->afLidAlphaR : p->afLidAlphaL;
    for (s32 i = 0; i < 4; ++i) {
        s[i] = FacePoseClamp01(pSamples[i]);
        a[i] = FacePoseClamp01(pAlphas[i]);
    }
}

f32 FacePoseGetLidFloor(const FaceInstance* p, s32 nEye)
{
    if (!GoodEye(nEye)) {
        // Clamping in FacePoseSetLidFloor rules out negatives, so -1 cannot be a floor it stored.
        return -1.0f;
    }
    return nEye == 0 ? p->fLidFloorR : p->fLidFloorL;
}

void FacePoseSetLidFloor(FaceInstance* p, s32 nEye, f32 fValue)
{
    if (GoodEye(nEye)) {
        (nEye == 0 ? p->fLidFloorR : p->fLidFloorL) = FacePoseClamp01(fValue);
    }
}

// pValues needs room for nChannelCount entries; with no input table it stays unwritten.
void FacePoseGetChannels(const FaceInstance* p, f32* pValues)
{
    for (s32 i = 0; p->pChannelInput != nullptr && i < p->nChannelCount; ++i) {
        pValues[i] = p->pChannelInput[i];
    }
}

void FacePoseSetChannels(FaceInstance* p, const f32* pValues)
{
    // Testing the table in the loop condition makes a null one a silent no-op, even when
    // nChannelCount is above 0.
    for (s32 i = 0; p->pChannelInput != nullptr && i < p->nChannelCount; ++i) {
        p->pChannelInput[i] = FacePoseClamp01(pValues[i]);
    }
}
