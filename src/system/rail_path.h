// Rail paths: polylines of key points in a path's local space, placed in
// the world by a matrix. A position on a path is a line, a segment of it and
// a parameter t (0..1) along the segment.
//
// The path data block is used as loaded (little-endian):
//   +4  u32 offset of the line table (16-byte records: u32 first point,
//       u32 point count, 8 bytes not read here)
//   +12 u32 offset of the point table (48-byte records: f32 x, y, z, then
//       36 bytes not read here)
// Every offset, index and count is checked against the bytes of the block:
// a line that does not lie wholly inside it reads as a line without points.
#pragma once

#include "base/byte_view.h"
#include "system/matrix.h"
#include "system/vector.h"

struct PathDataHeader {
    u32 uReserved0;         // +0
    u32 uLineTableOffset;   // +4
    u32 uReserved8;         // +8
    u32 uPointTableOffset;  // +12
};
static_assert(sizeof(PathDataHeader) == 16);
static_assert(offsetof(PathDataHeader, uLineTableOffset) == 4);
static_assert(offsetof(PathDataHeader, uPointTableOffset) == 12);

struct PathLineRecord {
    u32 uFirstPoint;  // +0
    u32 uPointCount;  // +4
    u8 aReserved[8];  // +8
};
static_assert(sizeof(PathLineRecord) == 16);

struct PathPointRecord {
    f32 fX, fY, fZ;    // +0
    u8 aReserved[36];  // +12
};
static_assert(sizeof(PathPointRecord) == 48);

struct RailPath {
    Matrix44 mtxWorld;
    Matrix44 mtxInvWorld;
    ByteView data;  // the path data block, not owned

    // Identity placement, no data.
    RailPath();
    // Places the block's lines in the world; the inverse is computed here.
    void Init(const Matrix44& world, const void* pData, size_t uSize);
};

// A position on a path.
struct RailPosition {
    u32 uWord;  // the owner's word
    s32 iLine;
    s32 iSegment;
    f32 fT;
    Vector3 avTail[2];
    u32 auTail[3];

    // Everything zero.
    RailPosition();
    // Line, segment, t and the tail to zero; the owner's word is kept.
    void Reset();
    RailPosition& Assign(const RailPosition& o)
    {
        *this = o;
        return *this;
    }
};

// One line of a path, resolved and checked.
struct PathLine {
    s32 iIndex;     // line number
    s32 iCount;     // number of points
    ByteView points;  // iCount point records
};

ByteView GetPathData(const RailPath& path);
// Line iLine of the path; false when the line (or any of its points) does
// not lie inside the data block.
bool GetPathLine(const RailPath& path, s32 iLine, PathLine* pOut);
// Point i (0..count - 1) of a line in local space, w = 1; false outside.
bool GetPathPoint(const PathLine& line, s32 i, Vector4* pOut);

// Index of the line's point nearest to a local position (the first of equal
// ones) and its distance; -1 and the largest float for a line without points.
s32 FindNearestPathPoint(const PathLine& line, const Vector4& local, f32* pDistance);
// Projects a local position onto the segments either side of point iPoint
// and keeps the nearer (the one ending at the point on a tie). False for a
// line without points or a point outside it. A single-point line gives
// segment 0 at t = 0 (that point).
bool ProjectOnPathSegment(RailPosition* pOut, const Vector4& local, const PathLine& line, s32 iPoint);

// Finds where a world position lies along line iLine: its line, segment and
// t go into *pPos and the tail's last word is cleared. False (and *pPos
// unchanged) when the line has no points.
bool FindPathPosition(const RailPath& path, RailPosition* pPos, const Vector4& world, s32 iLine);
// World position of a path position (w = 1): the segment's first point, or,
// when the segment is not the line's last point, the point at t towards the
// next. False (and *pOut unchanged) when the line or segment is not there.
bool GetPathPosition(const RailPath& path, const RailPosition& pos, Vector4* pOut);
