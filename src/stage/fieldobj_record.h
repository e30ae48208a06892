// The placement records of a stage: u32 record count, then the records back
// to back. A record: the name (length byte 0..63, bytes), position,
// rotation in degrees and scale (3 x f32 each), then optional tags in a
// fixed order ("Box", "Sphere", "Capsule", "ObjectOut", "EffectOut",
// "AppearOut", "AppearOut2", "EndOut", "CameraOut"), each a short text and
// its payload. A tag out of that order is not consumed: it stays unread
// (and the next record is read from it), which is what the data expects.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"
#include "stage/fieldobj_clauses.h"
#include "system/vector.h"

class CCameraMgr;
class CFieldCtrl;
class CItemCtrl;

constexpr s32 OBJECT_NAME_CHARS = 63;       // longest name a record carries
constexpr s32 OBJECT_NAME_SUFFIX_CHARS = 5;  // longest suffix added to a name ("_loop")
constexpr s32 OBJECT_FILE_NAME_SIZE = OBJECT_NAME_CHARS + OBJECT_NAME_SUFFIX_CHARS + 2;
constexpr f32 OBJECT_SHAPE_PUSH_POWER = 50.0f;

// What a record gives the object's set-up besides its shape.
struct ObjectSetupRecord {
    s32 nKind;  // kind number: 0 for records of the placement data
    Vector4 vPosition;
    Vector4 vRotation;  // radians, each in (-pi, pi]
    Vector4 vScale;
    s32 nKeptValue;     // "ObjectOut"'s first kept value, -1 without one
    u8 bObjectOut;
    u8 bEffectOut;
    u8 bCameraOut;
    EventAreaClause appear;
    EventAreaClause appear2;  // with its join mode
    EventTimerClause end;
    void* pWork;              // the object's node-table block
    s32 nWorkSize;
    CCameraMgr* pCameraMgr;
    CItemCtrl* pItemCtrl;
    CFieldCtrl* pField;
};

// The record's collision shape and hit data.
struct ObjectShapeRecord {
    s32 nShape;        // SHAPE_BOX, SHAPE_SPHERE or SHAPE_CAPSULE (0 without a shape tag)
    Vector4 vCentre;   // centre offset x scale (kept, not used by the objects)
    f32 fRadius;
    f32 fHeight;
    Vector4 vHalf;     // box half extents
    f32 fPushPower;
    f32 fHitPoints;
    s16 nKept2;
    s16 nBreakKind;
    s16 nEffect;
    u8 bBreakable;
};

// The defaults before a record is read.
void ClearObjectRecords(ObjectSetupRecord* pSetup, ObjectShapeRecord* pShape);

// Degrees to radians wrapped into (-pi, pi].
f32 WrapObjectAngle(f32 fDegrees);

// Reads the record at *puOffset into the two records and the name (at most
// OBJECT_NAME_CHARS characters, cut to uNameSize - 1) and moves *puOffset
// behind it. False when the record runs past the end of the data; the
// records are then not to be used.
bool ReadObjectRecord(const ByteView& data, size_t* puOffset, ObjectSetupRecord* pSetup, ObjectShapeRecord* pShape,
                      char* pszName, size_t uNameSize);
