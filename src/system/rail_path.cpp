/*
 * Converts world positions to places along a polyline and back. Both directions first resolve a
 * line of the raw data block into a range-checked PathLine. The search then takes the world
 * position into path space with the inverse matrix, picks the nearest key point and projects onto
 * the segments that meet there; the way back interpolates in path space and applies the world
 * matrix. Nothing is kept between calls: the state is in the RailPath and RailPosition the caller
 * passes in.
 */
#include "system/rail_path.h"

#include "system/float_math.h"
#include "system/matrix_fast.h"

RailPath::RailPath()
{
    mtxWorld.InitIdentity();
    mtxInvWorld.InitIdentity();
}

void RailPath::Init(const Matrix44& world, const void* pData, size_t uSize)
{
    mtxWorld = world;
    // The two matrices must change together: FindPathPosition goes in through the inverse and
    // GetPathPosition comes out through the other, so setting only one makes them disagree.
    Mat44Inverse(&mtxInvWorld, world);
    data = ByteView(pData, uSize);
}

// The owner's word is set here because Reset leaves it alone.
RailPosition::RailPosition() : uWord(0)
{
    Reset();
}

void RailPosition::Reset()
{
    iLine = 0;
    iSegment = 0;
    fT = 0.0f;
    avTail[0].Clear();
    avTail[1].Clear();
    auTail[0] = auTail[1] = auTail[2] = 0;
}

ByteView GetPathData(const RailPath& path)
{
    return path.data;
}

bool GetPathLine(const RailPath& path, s32 iLine, PathLine* pOut)
{
    const ByteView data = GetPathData(path);
    PathDataHeader header;
    if (iLine < 0 || !data.Read(0, &header)) {
        return false;
    }
    PathLineRecord line;
    const size_t uLineOffset = header.uLineTableOffset + static_cast<size_t>(iLine) * sizeof(PathLineRecord);
    // Counts above the s32 maximum are refused, as the cast to iCount would make them negative.
    if (!data.Read(uLineOffset, &line) || line.uPointCount > 0x7FFFFFFFu) {
        return false;
    }
    const size_t uFirst = header.uPointTableOffset + static_cast<size_t>(line.uFirstPoint) * sizeof(PathPointRecord);
    const size_t uBytes = static_cast<size_t>(line.uPointCount) * sizeof(PathPointRecord);
    if (!data.Has(uFirst, uBytes)) {
        return false;
    }
    pOut->iIndex = iLine;
    pOut->iCount = static_cast<s32>(line.uPointCount);
    pOut->points = data.Sub(uFirst, uBytes);
    return true;
}

bool GetPathPoint(const PathLine& line, s32 i, Vector4* pOut)
{
    if (i < 0 || i >= line.iCount) {
        return false;
    }
    const size_t uOffset = static_cast<size_t>(i) * sizeof(PathPointRecord);
    f32 af[3];
    // Only the first 12 bytes of the 48-byte record are read; the offset steps over the rest.
    if (!line.points.Read(uOffset, &af)) {
        return false;
    }
    pOut->Set(af[0], af[1], af[2], 1.0f);
    return true;
}

s32 FindNearestPathPoint(const PathLine& line, const Vector4& local, f32* pDistance)
{
    s32 iBest = -1;
    f32 fBest = kFloatMax;
    for (s32 i = 0; i < line.iCount; ++i) {
        Vector4 point;
        if (!GetPathPoint(line, i, &point)) {
            break;
        }
        const f32 fDist = Vec4Distance3(local, point);
        // The first point is taken whatever its distance; after that the strict comparison keeps
        // the earlier of equal points.
        if (iBest < 0 || fDist < fBest) {
            iBest = i;
            fBest = fDist;
        }
    }
    if (pDistance) {
        *pDistance = fBest;
    }
    return iBest;
}

namespace {

// Parameter of the foot of `pos` on P..Q from P, raised to 0 when negative
// (or undefined, for a segment of zero length); not limited above. *pDist
// receives the distance from pos to that foot.
f32 ProjectFrom(const Vector4& pos, const Vector4& p, const Vector4& q, f32* pDist)
{
    Vector4 pq, pp, foot;
    Vec4Sub(&pq, q, p);
    Vec4Sub(&pp, pos, p);
    const f32 fLengthSq = Vec4LengthSq3(pq);
    // For P = (0,0,0), Q = (10,0,0) and pos = (4,3,0) this is 40 / 100 = 0.4, with a distance of
    // 3. Zero length is caught before the division.
    f32 t = fLengthSq != 0.0f ? Vec4Dot3(pq, pp) / fLengthSq : 0.0f;
    if (!(t > 0.0f)) {
        t = 0.0f;
    }
    Vec4Lerp(&foot, p, q, t);
    *pDist = Vec4Distance3(pos, foot);
    return t;
}

}  // namespace

bool ProjectOnPathSegment(RailPosition* pOut, const Vector4& local, const PathLine& line, s32 iPoint)
{
    const s32 n = line.iCount;
    Vector4 point;
    if (n < 1 || !GetPathPoint(line, iPoint, &point)) {
        return false;
    }
    Vector4 other;
    f32 fForward = kFloatMax;
    f32 tForward = 0.0f;
    const bool bForward = iPoint + 1 < n && GetPathPoint(line, iPoint + 1, &other);
    if (bForward) {
        tForward = ProjectFrom(local, point, other, &fForward);
    }
    f32 fBackward = kFloatMax;
    f32 tBackward = 0.0f;
    const bool bBackward = iPoint > 0 && GetPathPoint(line, iPoint - 1, &other);
    if (bBackward) {
        tBackward = ProjectFrom(local, point, other, &fBackward);
    }

    s32 iSegment;
    f32 t;
    // A missing side keeps kFloatMax and so loses to a real one. With both sides missing the
    // distances tie, hence the test of bBackward.
    if (bBackward && !(fBackward > fForward)) {
        // The segment ending at the point; a tie chooses it.
        iSegment = iPoint - 1;
        // tBackward runs from the point to its predecessor, so it is turned round: at point 3,
        // 0.25 becomes segment 2 with t = 0.75. A position exactly on point 3 gives segment 2 with
        // t = 1.
        t = 1.0f - tBackward;
    } else {
        // The segment starting at the point; without a neighbour on either
        // side this is the point itself (segment 0, t = 0).
        iSegment = iPoint;
        t = tForward;
    }
    // For the nearest point of a line t stays within half a segment of it, so the upper limit
    // matters when a caller passes some other point.
    if (t < 0.0f) {
        t = 0.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    }
    pOut->iLine = line.iIndex;
    pOut->iSegment = iSegment;
    pOut->fT = t;
    return true;
}

bool FindPathPosition(const RailPath& path, RailPosition* pPos, const Vector4& world, s32 iLine)
{
    PathLine line;
    if (!GetPathLine(path, iLine, &line)) {
        return false;
    }
    Vector4 local;
    TransformPoint(&local, world, path.mtxInvWorld);
    const s32 iNearest = FindNearestPathPoint(line, local, nullptr);
    if (iNearest < 0) {
        return false;
    }
    RailPosition result = *pPos;
    if (!ProjectOnPathSegment(&result, local, line, iNearest)) {
        return false;
    }
    // Only these fields are copied back, after the projection has succeeded, so a failure leaves
    // the caller's position as it was.
    pPos->iLine = result.iLine;
    pPos->iSegment = result.iSegment;
    pPos->fT = result.fT;
    pPos->auTail[2] = 0;
    return true;
}

bool GetPathPosition(const RailPath& path, const RailPosition& pos, Vector4* pOut)
{
    PathLine line;
    Vector4 point;
    if (!GetPathLine(path, pos.iLine, &line) || !GetPathPoint(line, pos.iSegment, &point)) {
        return false;
    }
    Vector4 next;
    // On the line's last point there is no next one, and fT is ignored.
    if (pos.iSegment + 1 < line.iCount && GetPathPoint(line, pos.iSegment + 1, &next)) {
        Vec4Lerp(&point, point, next, pos.fT);
    }
    Vector4 world;
    TransformPoint(&world, point, path.mtxWorld);
    world.w = 1.0f;
    *pOut = world;
    return true;
}
