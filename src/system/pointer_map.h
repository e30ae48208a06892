// The mouse cursor mapped from window client pixels into a logical screen
// space, through the letterbox bars when the picture has them. The picture
// rectangle follows the composition rule: a screen narrower than about 16:9
// (aspect below 1.7277778) gets bars above and below, a wider one (above
// 1.8277777) bars left and right, one in between none.
#pragma once

#include "base/types.h"

// Edges of the picture in 0..1 screen fractions.
struct PictureRect {
    f32 fLeft = 0.0f;
    f32 fRight = 1.0f;
    f32 fTop = 0.0f;
    f32 fBottom = 1.0f;
};

// A logical screen space; button 2 selects the right button, any other the left.
struct PointerSpace {
    f32 fWidth = 0.0f;
    f32 fHeight = 0.0f;
    f32 fScale = 0.0f;
    s32 iButton = 0;
};

struct CursorPoint {
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fZ = 0.0f;
};

// One word of a pointer record: a float or an integer, as the word's use says.
union PointerWord {
    f32 f;
    s32 i;
};

constexpr int POINTER_RECORD_WORDS = 22;

// Filled by GetPointerRecords; words it does not name keep what the caller put there.
//   click (query 0, 3): word 3, 4 the cursor (floats), word 6 = 2 (integer).
//   activity (query 1, 2): words 3, 4 the motion, 6, 7 the cursor, 9, 10 the
//   press position (floats).
struct PointerRecord {
    PointerWord aWord[POINTER_RECORD_WORDS];
};

// The picture rectangle on a W x H screen; 1 (0 for null).
int GetPictureRect(PictureRect* pOut, s32 iWidth, s32 iHeight);
// Window pixels to 0..1 within the picture of the desktop; either out may be null.
void MapCursorToPicture(f32* pNx, f32* pNy, s32 iX, s32 iY);
// The latched cursor in the space, z = 1. 0 when count <= 0 or the mouse was
// never set up.
int GetCursorInSpace(CursorPoint* pOut, s32 iCount, const PointerSpace& rSpace);
// Query 0..3 into iCount records: the count when there was something to
// report, else 0.
int GetPointerRecords(s32 iQuery, PointerRecord* pRecords, s32 iCount, const PointerSpace& rSpace);
// GetPointerRecords in the 960 x 544 layout space at scale 2.
int GetPointerRecordsDefault(s32 iQuery, PointerRecord* pRecords, s32 iCount, s32 iButton);
