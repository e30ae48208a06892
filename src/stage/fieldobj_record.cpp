/*
 * Decodes one placement record at a time into a setup record, a shape record and a name.
 * ReadObjectRecord first resets both records, reads the fixed part, then offers each optional tag
 * once, in order; TakeTag moves on only when the text matches, so a missing tag costs nothing.
 * Scale is read before the shapes because their sizes are multiplied by it. The caller's offset
 * changes only after the whole record has been read.
 */
#include "stage/fieldobj_record.h"

#include <cstring>

#include "actor/ccast.h"

namespace {

constexpr f32 kFieldobjRecordPi = 3.1415927f;

bool ReadF32s(const ByteView& data, size_t* puOffset, f32* pOut, s32 n)
{
    // The range is checked before the copy, so a failed read leaves both the offset and pOut
    // untouched.
    if (!data.HasArray(*puOffset, size_t(n), sizeof(f32))) {
        return false;
    }
    std::memcpy(pOut, data.Data() + *puOffset, size_t(n) * sizeof(f32));
    *puOffset += size_t(n) * sizeof(f32);
    return true;
}

template <class T>
bool ReadValue(const ByteView& data, size_t* puOffset, T* pOut)
{
    if (!data.Read(*puOffset, pOut)) {
        return false;
    }
    *puOffset += sizeof(T);
    return true;
}

// Consumes the tag at *puOffset when it is the expected one. A text that
// differs, or that cannot be read, is left where it is.
bool TakeTag(const ByteView& data, size_t* puOffset, const char* pszTag)
{
    const size_t uLength = std::strlen(pszTag);
    u8 uByte = 0;
    // The length byte must equal the tag's length, not just cover it. That is why "AppearOut" (9)
    // does not swallow the start of "AppearOut2" (10).
    if (!data.Read(*puOffset, &uByte) || uByte != uLength || !data.Has(*puOffset + 1, uLength)) {
        return false;
    }
    if (std::memcmp(data.Data() + *puOffset + 1, pszTag, uLength) != 0) {
        return false;
    }
    *puOffset += 1 + uLength;
    return true;
}

Vector4 ScaledCentre(const f32* pf, const Vector4& scale)
{
    return Vector4(pf[0] * scale.x, pf[1] * scale.y, pf[2] * scale.z, 0.0f);
}

}  // namespace

void ClearObjectRecords(ObjectSetupRecord* pSetup, ObjectShapeRecord* pShape)
{
    // Also nulls the work and controller pointers, which no record carries; the caller has to fill
    // them after reading, not before.
    std::memset(static_cast<void*>(pSetup), 0, sizeof(*pSetup));
    pSetup->nKeptValue = -1;
    ClearAreaClause(&pSetup->appear);
    ClearAreaClause(&pSetup->appear2);
    ClearTimerClause(&pSetup->end);
    std::memset(static_cast<void*>(pShape), 0, sizeof(*pShape));
    // An object without breakable data gets 1 hit point instead of 0, the value
    // CFieldObjectCtrl::UpdateAll takes for broken.
    pShape->fHitPoints = 1.0f;
    pShape->nBreakKind = -1;
    pShape->nKept2 = -1;
    pShape->nEffect = -1;
}

f32 WrapObjectAngle(f32 fDegrees)
{
    f32 f = fDegrees * kFieldobjRecordPi / 180.0f;
    // One turn is added or removed, which is enough for inputs above -540 and up to 540 degrees:
    // 270 becomes 4.712, then -1.571. The uneven comparisons turn -180 into +pi and leave 180
    // alone.
    if (f <= -kFieldobjRecordPi) {
        f += 2.0f * kFieldobjRecordPi;
    } else if (f > kFieldobjRecordPi) {
        f -= 2.0f * kFieldobjRecordPi;
    }
    return f;
}

bool ReadObjectRecord(const ByteView& data, size_t* puOffset, ObjectSetupRecord* pSetup, ObjectShapeRecord* pShape,
                      char* pszName, size_t uNameSize)
{
    ClearObjectRecords(pSetup, pShape);
    // Reading goes through a copy of the offset, so a record that fails halfway does not move the
    // caller's.
    size_t uAt = *puOffset;
    char szName[OBJECT_NAME_CHARS + 1];
    f32 af[9];
    if (!ReadShortText(data, &uAt, szName, sizeof(szName)) || !ReadF32s(data, &uAt, af, 9)) {
        return false;
    }
    if (pszName != nullptr && uNameSize > 0) {
        // strncpy adds no terminator when the name fills the space, hence the explicit one on the
        // next line.
        std::strncpy(pszName, szName, uNameSize - 1);
        pszName[uNameSize - 1] = '\0';
    }
    pSetup->vPosition = Vector4(af[0], af[1], af[2], 1.0f);
    pSetup->vRotation = Vector4(WrapObjectAngle(af[3]), WrapObjectAngle(af[4]), WrapObjectAngle(af[5]), 0.0f);
    pSetup->vScale = Vector4(af[6], af[7], af[8], 1.0f);
    const Vector4& s = pSetup->vScale;

    f32 aShape[6];
    if (TakeTag(data, &uAt, "Box")) {
        if (!ReadF32s(data, &uAt, aShape, 6)) {
            return false;
        }
        pShape->nShape = SHAPE_BOX;
        pShape->vCentre = ScaledCentre(aShape, s);
        // x and z take 0.75 of the stored value, y takes all of it: stored 4, 4, 4 at scale 2
        // gives 6, 8, 6.
        pShape->vHalf = Vector4(aShape[3] * 1.5f * 0.5f * s.x, aShape[4] * s.y, aShape[5] * 1.5f * 0.5f * s.z, 0.0f);
        pShape->fPushPower = OBJECT_SHAPE_PUSH_POWER;
    }
    // The shape tags do not exclude each other. If a record carries two, the later one sets nShape
    // and vCentre, while fields it does not write keep the earlier tag's values.
    if (TakeTag(data, &uAt, "Sphere")) {
        if (!ReadF32s(data, &uAt, aShape, 4)) {
            return false;
        }
        pShape->nShape = SHAPE_SPHERE;
        pShape->vCentre = ScaledCentre(aShape, s);
        // The radius follows the x scale alone, so an uneven scale does not stretch the sphere:
        // stored 2 at x scale 3 gives 9.
        pShape->fRadius = aShape[3] * 1.5f * s.x;
        pShape->fPushPower = OBJECT_SHAPE_PUSH_POWER;
    }
    if (TakeTag(data, &uAt, "Capsule")) {
        if (!ReadF32s(data, &uAt, aShape, 5)) {
            return false;
        }
        pShape->nShape = SHAPE_CAPSULE;
        pShape->vCentre = ScaledCentre(aShape, s);
        pShape->fHeight = aShape[3] * s.y;
        pShape->fRadius = aShape[4] * 1.5f * s.x;
        pShape->fPushPower = OBJECT_SHAPE_PUSH_POWER;
    }
    if (TakeTag(data, &uAt, "ObjectOut")) {
        pSetup->bObjectOut = 1;
        u8 bBreakable = 0;
        if (!ReadValue(data, &uAt, &bBreakable)) {
            return false;
        }
        pShape->bBreakable = bBreakable != 0 ? 1 : 0;
        // The four numbers are present only behind a nonzero flag. Reading them regardless would
        // eat into the next tag.
        if (bBreakable != 0) {
            s32 an[4];
            if (!data.HasArray(uAt, 4, sizeof(s32))) {
                return false;
            }
            std::memcpy(an, data.Data() + uAt, sizeof(an));
            uAt += sizeof(an);
            pShape->fHitPoints = static_cast<f32>(an[0]);
            pSetup->nKeptValue = an[1];
            // The casts keep the low 16 bits: -1 stays -1, but 65536 would become 0.
            pShape->nBreakKind = static_cast<s16>(an[2]);
            pShape->nKept2 = static_cast<s16>(an[3]);
        }
    }
    if (TakeTag(data, &uAt, "EffectOut")) {
        s32 nEffect = 0;
        u8 uSpare = 0;
        // The byte after the index carries nothing the objects use.
        if (!ReadValue(data, &uAt, &nEffect) || !ReadValue(data, &uAt, &uSpare)) {
            return false;
        }
        pSetup->bEffectOut = 1;
        pShape->nEffect = static_cast<s16>(nEffect);
    }
    if (TakeTag(data, &uAt, "AppearOut")) {
        if (!ReadAreaClause(data, &uAt, &pSetup->appear)) {
            return false;
        }
    }
    if (TakeTag(data, &uAt, "AppearOut2")) {
        s32 nJoin = 0;
        if (!ReadValue(data, &uAt, &nJoin) || !ReadAreaClause(data, &uAt, &pSetup->appear2)) {
            return false;
        }
        // The join mode comes before the clause in the data, yet is stored after it, so that
        // reading the clause cannot overwrite it.
        pSetup->appear2.nJoinMode = nJoin;
    }
    if (TakeTag(data, &uAt, "EndOut")) {
        if (!ReadTimerClause(data, &uAt, &pSetup->end)) {
            return false;
        }
    }
    if (TakeTag(data, &uAt, "CameraOut")) {
        u8 uUnused = 0;
        if (!ReadValue(data, &uAt, &uUnused)) {
            return false;
        }
        // The byte's value is ignored; the tag's presence is what counts.
        // CFieldObjectCtrl::FindOrRegisterName then leaves the camera flags of the name at 0.
        pSetup->bCameraOut = 1;
    }
    // An object without an appear clause comes out at the first event update.
    if (pSetup->appear.nKind == -1) {
        pSetup->appear.nKind = EVENT_AREA_ALWAYS;
    }
    *puOffset = uAt;
    return true;
}
