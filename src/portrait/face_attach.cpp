/*
 * Builds and draws the things worn over a face: glasses from a curve block, and two kinds of
 * overlay spread over the runtime's grid. The create functions allocate an object and its host
 * meshes, the attach and parameter functions work out placement or per-point values from the face
 * instance, and the draw functions write overlay vertices afresh before submitting the meshes.
 * Overlays take their array sizes from the grid at creation, so the grid has to be built first.
 * Drawing shares the current world transform, which each draw function saves and restores. The
 * caller owns the objects: attaching stores a pointer, and freeing does not unlink it, so detach
 * first.
 */
#include "portrait/face_attach.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "portrait/face_backend.h"
#include "portrait/face_layers.h"
#include "portrait/face_memory.h"
#include "portrait/face_runtime.h"
#include "portrait/face_swap.h"
#include "portrait/face_world.h"

namespace {

FaceHostContext* Ctx()
{
    return FaceGetHostContext();
}

// Records the error and gives a typed null, so a create function can fail in one return statement.
template <class T>
T* Fail(s32 nError)
{
    FaceSetLastError(nError);
    return nullptr;
}

// Lines of a text of known length: the first at its start, each next one
// after the previous line feed; none once no further line feed follows.
class CLineReader {
public:
    // A null text counts as length 0, so the first Next already returns false.
    CLineReader(const char* pText, size_t nSize) : m_p(pText), m_n(pText != nullptr ? nSize : 0) {}
    // Copies one line, without its line feed, into pLine. Because a text ending in a line feed has
    // an empty last line, "3\n" gives "3", then "", then false.
    bool Next(char* pLine, size_t nCap)
    {
        if (m_bStarted) {
            // m_pos is still the start of the line returned last, so this looks for that line's
            // own end. The tail of a line cut short by nCap is thereby skipped, not returned as a
            // line of its own.
            const void* pFeed = m_pos < m_n ? std::memchr(m_p + m_pos, '\n', m_n - m_pos) : nullptr;
            if (pFeed == nullptr) {
                return false;
            }
            m_pos = static_cast<size_t>(static_cast<const char*>(pFeed) - m_p) + 1;
        } else if (m_n == 0) {
            return false;
        }
        m_bStarted = true;
        size_t k = 0;
        // One byte is kept back for the terminator: a 128-byte buffer takes at most 127
        // characters.
        while (m_pos + k < m_n && m_p[m_pos + k] != '\n' && k + 1 < nCap) {
            pLine[k] = m_p[m_pos + k];
            ++k;
        }
        pLine[k] = '\0';
        return true;
    }

private:
    const char* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_bStarted = false;
};

constexpr size_t LINE_CAP = 128;

// A point list: the count line, then up to 32 "x y" lines (fewer when the
// text ends). False for a missing or negative count.
bool ReadPointList(const char* pText, size_t nSize, s32* pCount, f32 (*aafPoint)[2])
{
    // *pCount is written on success alone, and holds the points actually read: a count line of 5
    // followed by three good lines gives 3.
    CLineReader lines(pText, nSize);
    char line[LINE_CAP];
    s32 n = 0;
    if (!lines.Next(line, sizeof(line)) || std::sscanf(line, "%d", &n) != 1 || n < 0) {
        return false;
    }
    s32 k = 0;
    // The index is tested before a line is taken or a point written, so the list cannot run past
    // FACE_OVERLAY_POINTS. The first line without two numbers ends the list.
    while (k < n && k < FACE_OVERLAY_POINTS && lines.Next(line, sizeof(line)) &&
           std::sscanf(line, "%f %f", &aafPoint[k][0], &aafPoint[k][1]) == 2) {
        ++k;
    }
    *pCount = k;
    return true;
}

// Points lie on the grid lines, one more than the cells each way: 16 columns by 8 rows give 17 * 9
// = 153.
s32 GridPoints()
{
    return (FaceGridColumns() + 1) * (FaceGridRows() + 1);
}

// Whether the runtime's grid still has the overlay's point count (a grid
// rebuilt to another size leaves the overlay undrawn).
bool GridMatches(s32 nPoints)
{
    // The overlay arrays were sized by this count, so equality is what keeps the loops over
    // GridPoints() inside them.
    return FaceGridColumns() > 0 && FaceGridRows() > 0 && GridPoints() == nPoints;
}

// Position of grid point k of the runtime's grid (rows from the top).
void GridPoint(s32 k, f32* pOut)
{
    // Points are numbered row by row. With 16 columns the stride is 17, so k = 20 is column 3 of
    // row 1.
    const s32 nStride = FaceGridColumns() + 1;
    pOut[0] = FaceAxisX().pfLine[k % nStride];
    pOut[1] = FaceAxisY().pfLine[k / nStride];
}

f32 Clamp(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Per-point value of the face layer at k (0 past its table).
f32 FaceTableAt(const FaceInstance* p, const f32* pTable, s32 k)
{
    return pTable != nullptr && k < FaceLayerPointCount(p, 0) ? pTable[k] : 0.0f;
}

// Head-carried placement of an overlay point, as a torso-weighted layer
// vertex: weight 1 follows the matrix, weight 0 stays with the body.
void PlaceOverlayPoint(const f32* m, f32 x, f32 y, f32 z, f32 w, f32* pOut)
{
    // Row vector times matrix, with the translation in m[12] to m[14]. The result goes to a local
    // first because the blend below still needs the untransformed x, y and z.
    f32 q[3];
    for (s32 c = 0; c < 3; ++c) {
        q[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
    }
    // Weights within about 0.001 of either end count as exactly 1 or 0 and skip the blend. In
    // between, w = 0.5 gives the midpoint of the head-carried and the body position.
    if (w >= 0.999f) {
        std::memcpy(pOut, q, sizeof(q));
    } else if (w > 0.001f) {
        pOut[0] = w * q[0] + (1.0f - w) * x;
        pOut[1] = w * q[1] + (1.0f - w) * y;
        pOut[2] = w * q[2] + (1.0f - w) * (z - FACE_DEPTH_SHIFT);
    } else {
        pOut[0] = x;
        pOut[1] = y;
        pOut[2] = z - FACE_DEPTH_SHIFT;
    }
}

// Overwrites the position of one vertex and leaves the rest of its data alone. A null mesh or an
// index outside the mesh is ignored.
void PutVertex(FaceHostMesh* m, s32 i, const f32* xyz)
{
    if (m == nullptr || i < 0 || i >= m->nVertexCount) {
        return;
    }
    u32 uStride = 0;
    u8* v = FaceHostGetMeshVertices(Ctx(), m, &uStride);
    // The position is the first three floats (12 bytes) of a vertex; the host decides the distance
    // between vertices.
    std::memcpy(v + static_cast<size_t>(i) * uStride, xyz, 12);
}

// The world set to no transform for vertices written already placed.
void BeginPlaced()
{
    // PlaceOverlayPoint has already applied the head matrix to these vertices, so drawing them
    // under the head's world would move them twice. Pair each call with EndPlaced.
    FaceSaveWorld();
    FaceSetWorldPose(0, 0, 0, 0, 0, 0, 0, 0, FACE_DEPTH_SHIFT);
    FaceApplyWorld();
}

void EndPlaced()
{
    FaceRestoreWorld();
    FaceApplyWorld();
}

// Position of a grid point in the overlay's fitted frame (0..1 inside).
void FramePoint(const FaceOverlayFit& fit, const f32* g, f32* pOut)
{
    // The frame is stored as low x, low y, high x, high y. A grid x of 0.45 in a frame from 0.4 to
    // 0.6 gives 0.25; points outside give values below 0 or above 1, which callers test or clamp.
    // A frame without extent gives 0 instead of a division by zero.
    const f32* r = fit.afFrame;
    pOut[0] = r[2] != r[0] ? (g[0] - r[0]) / (r[2] - r[0]) : 0.0f;
    pOut[1] = r[3] != r[1] ? (g[1] - r[1]) / (r[3] - r[1]) : 0.0f;
}

// Whether a frame point lies inside the overlay's point list (a polygon of
// at least three points; any point when the list is shorter).
bool InsideList(s32 n, const f32 (*a)[2], f32 x, f32 y)
{
    if (n < 3) {
        return true;
    }
    // Even-odd rule: each polygon edge crossed to the right of the point flips the answer. j
    // trails i by one, starting at the last point, which closes the polygon.
    bool bIn = false;
    for (s32 i = 0, j = n - 1; i < n; j = i++) {
        // The division is reached only when the edge's ends lie on different sides of y, so their
        // heights differ and the divisor is not zero.
        if ((a[i][1] > y) != (a[j][1] > y) &&
            x < (a[j][0] - a[i][0]) * (y - a[i][1]) / (a[j][1] - a[i][1]) + a[i][0]) {
            bIn = !bIn;
        }
    }
    return bIn;
}

// Bilinear byte of a 512 × 512 map at frame point (x, y), in 0..1.
f32 BilinearMap(const u8* pMap, f32 x, f32 y)
{
    // The upper limit of 510.999 keeps ix + 1 and iy + 1 at 511 or less, inside the map. Points
    // beyond the frame take the border's value; x = 0.5 gives 255.5, halfway between bytes 255 and
    // 256.
    const f32 fx = Clamp(511.0f * x, 0.001f, 510.999f), fy = Clamp(511.0f * y, 0.001f, 510.999f);
    const s32 ix = static_cast<s32>(fx), iy = static_cast<s32>(fy);
    const f32 sx = fx - static_cast<f32>(ix), sy = fy - static_cast<f32>(iy);
    auto at = [&](s32 a, s32 b) { return static_cast<f32>(pMap[static_cast<size_t>(b) * FACE_OVERLAY_MAP + a]); };
    const f32 v = (1.0f - sy) * ((1.0f - sx) * at(ix, iy) + sx * at(ix + 1, iy)) +
                  sy * ((1.0f - sx) * at(ix, iy + 1) + sx * at(ix + 1, iy + 1));
    return v / 255.0f;
}

// Nearest byte of a map at frame point (x, y), in 0..1.
f32 NearestMap(const FaceOverlayMap& m, f32 x, f32 y)
{
    // Scaling by the size less one puts 0 on the first byte and 1 on the last: with a width of 5,
    // x = 0.6 gives 2.4 and so column 2.
    const s32 a = static_cast<s32>(std::lround(Clamp(x, 0.0f, 1.0f) * static_cast<f32>(m.nWidth - 1)));
    const s32 b = static_cast<s32>(std::lround(Clamp(y, 0.0f, 1.0f) * static_cast<f32>(m.nHeight - 1)));
    return static_cast<f32>(m.pBytes[static_cast<size_t>(b) * static_cast<size_t>(m.nWidth) + a]) / 255.0f;
}

// Fits the frame to the face, then fills position, depth, torso weight and colour for each grid
// point. The draw function reads these stored values, so they change only when this runs again, on
// attach or on new parameters. After a grid size change it leaves them as they were.
void ComputeColourOverlay(const FaceInstance* p, FaceColourOverlay* o)
{
    if (!GridMatches(o->nGridPoints)) {
        return;
    }
    FaceFitOverlay(p, o->afParam, &o->sFit);
    const f32* pDepth = FaceGetLayerDepths(p, 0);
    const f32* pTorso = FaceGetLayerTorsoWeights(p, 0);
    const f32 s = o->afParam[2];
    const s32 n = GridPoints();
    for (s32 k = 0; k < n; ++k) {
        f32 g[2], f[2];
        GridPoint(k, g);
        FramePoint(o->sFit, g, f);
        const f32 fValue = BilinearMap(o->pMap, f[0], f[1]);
        o->apPerPoint[0][k] = g[0];
        o->apPerPoint[1][k] = g[1];
        // The map byte becomes relief around the face depth, from -s to +s: with s = 0.1 a value
        // of 0.75 adds 0.05 and a value of 0.5 adds nothing.
        o->apPerPoint[2][k] = FaceTableAt(p, pDepth, k) + 2.0f * s * fValue - s;
        o->apPerPoint[3][k] = FaceTableAt(p, pTorso, k);
        f32* c = o->pColours + 4 * k;
        // The height in the frame picks the place along the ramp, and the map value picks the mix
        // within its keys.
        FaceRampColour(o->aRamp, Clamp(f[1], 0.0f, 1.0f), fValue, c);
        // The point list is in frame coordinates, so the test uses f, not the grid position g.
        const bool bIn = f[0] >= 0.0f && f[0] <= 1.0f && f[1] >= 0.0f && f[1] <= 1.0f &&
                         InsideList(o->nPointCount, o->aafPoint, f[0], f[1]);
        // Has to follow FaceRampColour, which writes 1 into the fourth component.
        c[3] = bIn ? 1.0f : 0.0f;
    }
}

// Stores frame coordinates and map samples per grid point; positions are left to
// FaceDrawMapOverlays, which reads the face layer each time. Runs on attach and on new parameters,
// so maps set later show after the next such call.
void SampleMapOverlay(const FaceInstance* p, FaceMapOverlay* o)
{
    if (!GridMatches(o->nGridPoints)) {
        return;
    }
    FaceFitOverlay(p, o->afParam, &o->sFit);
    const s32 n = GridPoints();
    for (s32 k = 0; k < n; ++k) {
        f32 g[2], f[2];
        GridPoint(k, g);
        FramePoint(o->sFit, g, f);
        o->apPerPoint[0][k] = f[0];
        o->apPerPoint[1][k] = f[1];
        for (s32 m = 0; m < 3; ++m) {
            FaceOverlayMap& map = o->aMap[m];
            if (map.pBytes == nullptr || map.pSamples == nullptr) {
                continue;
            }
            const f32 v = NearestMap(map, f[0], f[1]);
            // Map 0 is signed: with fScale 0.2, byte 0 gives -0.2 and byte 255 gives 0.2. Maps 1
            // and 2 stay in 0..1.
            map.pSamples[k] = m == 0 ? 2.0f * map.fScale * v - map.fScale : v;
        }
    }
}

// Catmull-Rom point of the closed curve at segment i, parameter t.
void CurvePoint(const FaceCurve& c, s32 n, s32 i, f32 t, f32* pOut)
{
    // Indices wrap because the curve is closed; adding n before taking 1 off keeps the remainder
    // from going negative at i = 0. n must be at least 1.
    const f32* p0 = c.afPoint[(i + n - 1) % n];
    const f32* p1 = c.afPoint[i % n];
    const f32* p2 = c.afPoint[(i + 1) % n];
    const f32* p3 = c.afPoint[(i + 2) % n];
    const f32 t2 = t * t, t3 = t2 * t;
    const f32 h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    for (s32 a = 0; a < 2; ++a) {
        // Each tangent is half the step between a point's two neighbours. The weights give p1 at t
        // = 0 and p2 at t = 1, so consecutive segments join.
        const f32 m1 = (p2[a] - p0[a]) * 0.5f, m2 = (p3[a] - p1[a]) * 0.5f;
        pOut[a] = h00 * p1[a] + h10 * m1 + h01 * p2[a] + h11 * m2;
    }
}

// Also runs for glasses whose creation failed halfway, when some of the six mesh pointers are
// still null.
void FreeMeshes(FaceGlasses* g)
{
    FaceHostFreeMesh(Ctx(), g->pLens);
    FaceHostFreeMesh(Ctx(), g->pFrame);
    for (s32 s = 0; s < 2; ++s) {
        FaceHostFreeMesh(Ctx(), g->apEdgeShort[s]);
        FaceHostFreeMesh(Ctx(), g->apEdgeLong[s]);
    }
}

// Depth offsets (top, bottom) of the frame strip's eight columns.
constexpr f32 kStripDepth[8][2] = {{-0.65f, -0.85f}, {0.05f, -0.15f}, {0.1f, -0.1f}, {0.15f, -0.05f},
                                   {0.15f, -0.05f},  {0.1f, -0.1f},   {0.05f, -0.15f}, {-0.65f, -0.85f}};

// Limits the stored count to the size of the point array, so loops over a curve stay inside it.
s32 CurveCount(const FaceCurve& c)
{
    return c.nPointCount < 0 ? 0 : (c.nPointCount > FACE_CURVE_POINTS ? FACE_CURVE_POINTS : c.nPointCount);
}

// Lens grid over the box of the lens outline, on the face depth.
void PlaceLens(const FaceInstance* p, FaceGlasses* g)
{
    const FaceCurve& c = g->aCurve[0];
    const s32 n = CurveCount(c);
    // These centre values remain when the outline has no points, which shrinks the lens grid to
    // one spot. Otherwise the first point replaces them.
    f32 lo[2] = {0.5f, 0.5f}, hi[2] = {0.5f, 0.5f};
    for (s32 i = 0; i < n; ++i) {
        for (s32 a = 0; a < 2; ++a) {
            lo[a] = i == 0 || c.afPoint[i][a] < lo[a] ? c.afPoint[i][a] : lo[a];
            hi[a] = i == 0 || c.afPoint[i][a] > hi[a] ? c.afPoint[i][a] : hi[a];
        }
    }
    // 9 rows of 17 points, matching the 16 by 8 cell mesh from FaceCreateGlasses; row 0 is at the
    // highest y.
    for (s32 i = 0; i <= 8; ++i) {
        for (s32 j = 0; j <= 16; ++j) {
            const f32 x = lo[0] + (hi[0] - lo[0]) * static_cast<f32>(j) / 16.0f;
            const f32 y = hi[1] - (hi[1] - lo[1]) * static_cast<f32>(i) / 8.0f;
            // Face coordinates 0..1 become model units -2..2, so x = 0.75 lands at 1.0. The depth
            // is sampled before that conversion, in face coordinates.
            const f32 v[3] = {4.0f * x - 2.0f, 4.0f * y - 2.0f,
                              FaceSampleFaceDepth(p, x, y) + g->sPlacement.fDepth};
            PutVertex(g->pLens, i * 17 + j, v);
        }
    }
}

// Frame strip along the frame line: eight columns, a top and a bottom row.
void PlaceFrame(FaceGlasses* g)
{
    const FaceCurve& c = g->aCurve[1];
    const s32 n = CurveCount(c);
    for (s32 j = 0; j < 8; ++j) {
        // Spreads the eight columns evenly over the curve's points, rounded to the nearest, with
        // the ends on the first and last point. For n = 10 the columns use points 0, 1, 3, 4, 5,
        // 6, 8 and 9.
        const s32 i = n > 1 ? (j * (n - 1) + 3) / 7 : 0;
        const f32 x = n > 0 ? c.afPoint[i][0] : 0.5f, y = n > 0 ? c.afPoint[i][1] : 0.5f;
        for (s32 r = 0; r < 2; ++r) {
            f32* v = g->afStrip[r * 8 + j];
            v[0] = 4.0f * x - 2.0f;
            // The rows lie 0.0125 above and below the line, which makes the strip 0.1 high in
            // model units.
            v[1] = 4.0f * (y + (r == 0 ? 0.0125f : -0.0125f)) - 2.0f;
            v[2] = g->sPlacement.fDepth + kStripDepth[j][r];
            PutVertex(g->pFrame, r * 8 + j, v);
        }
    }
}

// Edges along each side's outline: the long edge through every outline
// point, the short one through every third; a lower row 0.01 below.
void PlaceEdges(const FaceInstance* p, FaceGlasses* g)
{
    for (s32 s = 0; s < 2; ++s) {
        for (s32 k = 0; k < 2; ++k) {
            FaceHostMesh* m = k == 0 ? g->apEdgeLong[s] : g->apEdgeShort[s];
            // The column counts must match the 16-cell and 5-cell edge meshes. The short edge
            // takes points 0, 3, 6, 9, 12 and 15.
            const s32 nColumns = k == 0 ? 17 : 6, nStep = k == 0 ? 1 : 3;
            for (s32 j = 0; j < nColumns; ++j) {
                s32 i = j * nStep;
                // Columns beyond a short outline repeat its last point, so the rest of the strip
                // has no length. Without an outline the index is -1 and the column goes to the
                // face centre.
                i = g->nOutlineCount > 0 ? (i < g->nOutlineCount ? i : g->nOutlineCount - 1) : -1;
                const f32* q = i >= 0 ? g->aafOutline[s][i] : nullptr;
                const f32 x = q != nullptr ? q[0] : 0.5f, y = q != nullptr ? q[1] : 0.5f;
                // The outline's own third value is added to the face depth sampled at that spot.
                const f32 z = (q != nullptr ? q[2] : 0.0f) + FaceSampleFaceDepth(p, x, y) + g->sPlacement.fDepth;
                const f32 top[3] = {4.0f * x - 2.0f, 4.0f * y - 2.0f, z};
                const f32 bottom[3] = {top[0], 4.0f * (y - 0.01f) - 2.0f, z};
                PutVertex(m, j, top);
                PutVertex(m, nColumns + j, bottom);
            }
        }
    }
}

}  // namespace

// Checks size, magic word and point counts before anything reaches aCurve, so on failure the
// caller's curves are unchanged. Returns 1 on success, 0 with the last error set otherwise.
s32 FaceReadSlgm(const void* pBlock, size_t nSize, FaceCurve* aCurve)
{
    const u8* b = static_cast<const u8*>(pBlock);
    if (b == nullptr || aCurve == nullptr || nSize < FACE_SLGM_SIZE) {
        FaceSetLastError(FACE_ERROR_FORMAT);
        return 0;
    }
    bool bBig = false;
    if (std::memcmp(b, "SLGM", 4) == 0) {
        bBig = false;
    } else if (std::memcmp(b, "MGLS", 4) == 0) {
        bBig = true;   // the magic word stored in the other byte order
    } else {
        FaceSetLastError(FACE_ERROR_FORMAT);
        return 0;
    }
    FaceCurve a[3];
    for (s32 i = 0; i < 3; ++i) {
        // Copied out by bytes, so the block needs no particular alignment and is not altered by
        // the swap.
        std::memcpy(&a[i], b + FACE_SLGM_CURVE_OFFSET[i], sizeof(FaceCurve));
        if (bBig) {
            FaceSwapCurve(&a[i]);
        }
        // Has to come after the swap, since a count in the other byte order would be judged
        // wrongly.
        if (a[i].nPointCount < 0 || a[i].nPointCount > FACE_CURVE_POINTS) {
            FaceSetLastError(FACE_ERROR_FORMAT);
            return 0;
        }
    }
    std::memcpy(aCurve, a, sizeof(a));
    return 1;
}

// Gives glasses with curves and empty placement, outline and textures; vertices are placed later
// by FaceAttachGlasses. The caller releases the result with FaceFreeGlasses.
FaceGlasses* FaceCreateGlasses(const void* pBlock, size_t nSize)
{
    FaceCurve a[3];
    if (!FaceReadSlgm(pBlock, nSize, a)) {
        return nullptr;
    }
    // Zeroed memory leaves the mesh pointers null until they are made, so the failure path below
    // can hand a partly built object to FaceFreeGlasses.
    FaceGlasses* g = static_cast<FaceGlasses*>(FaceCalloc(1, sizeof(FaceGlasses)));
    if (g == nullptr) {
        return Fail<FaceGlasses>(FACE_ERROR_MEMORY);
    }
    std::memcpy(g->aCurve, a, sizeof(a));
    // The lens grid's texture coordinates are the grid's own, (j/16, 1 − i/8).
    g->pLens = FaceHostCreateGridMesh(Ctx(), 16, 8, 0);
    // 7 cells by 1 give the eight columns and two rows that PlaceFrame writes.
    g->pFrame = FaceHostCreateGridMesh(Ctx(), 7, 1, 0);
    bool bOk = g->pLens != nullptr && g->pFrame != nullptr;
    for (s32 s = 0; s < 2; ++s) {
        g->apEdgeShort[s] = FaceHostCreateGridMesh(Ctx(), 5, 1, 0);
        g->apEdgeLong[s] = FaceHostCreateGridMesh(Ctx(), 16, 1, 0);
        bOk = bOk && g->apEdgeShort[s] != nullptr && g->apEdgeLong[s] != nullptr;
    }
    if (!bOk) {
        FaceFreeGlasses(g);
        return Fail<FaceGlasses>(FACE_ERROR_MEMORY);
    }
    return g;
}

// Reads a count line and then one block of lines per side. The edge meshes take up the new outline
// at the next FaceAttachGlasses, so read it before attaching.
s32 FaceReadGlassesOutline(FaceGlasses* g, const char* pText, size_t nSize)
{
    CLineReader lines(pText, nSize);
    char line[LINE_CAP];
    s32 n = 0;
    if (g == nullptr || !lines.Next(line, sizeof(line)) || std::sscanf(line, "%d", &n) != 1 || n < 0) {
        FaceSetLastError(FACE_ERROR_FORMAT);
        return 0;
    }
    // Each block holds n + 1 lines, of which the first 17 are kept.
    const s32 nLines = n + 1;
    // A count line of 20 means 21 lines per block: 17 are stored and 4 are passed over.
    const s32 nKept = nLines < FACE_GLASSES_OUTLINE ? nLines : FACE_GLASSES_OUTLINE;
    g->nOutlineCount = nKept;
    for (s32 b = 0; b < 2; ++b) {
        for (s32 m = 0; m < nLines; ++m) {
            if (!lines.Next(line, sizeof(line))) {
                // A text that ends early still counts as success; the points not reached keep what
                // they held, zeros in new glasses.
                return 1;
            }
            // Surplus lines are still taken from the reader, otherwise the second block would
            // start in the middle of the first.
            if (m >= nKept) {
                continue;
            }
            f32* q = g->aafOutline[b][b == 0 ? nKept - 1 - m : m];
            if (std::sscanf(line, "%f %f %f", &q[0], &q[1], &q[2]) != 3) {
                q[0] = q[1] = q[2] = 0.0f;
            }
        }
    }
    return 1;
}

// Stores the pointer without taking ownership; FaceFreeGlasses does not release textures.
// FaceDrawGlasses uses slot 1 for the frame and slot 2 for the lens and edges.
void FaceSetGlassesTexture(FaceGlasses* g, s32 k, FaceTexture* pValue)
{
    if (g == nullptr || k < 0 || k > 3) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    g->apWord[k] = pValue;
}

void FaceSetGlassesTextureB(FaceGlasses* g, s32 k, FaceTexture* pValue)
{
    if (g == nullptr || k < 0 || k > 2) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    // Fills slots 3 to 5 of the same array, so k = 0 here is the slot FaceSetGlassesTexture
    // reaches with k = 3.
    g->apWord[3 + k] = pValue;
}

void FaceSetGlassesColour(FaceGlasses* g, u32 a, u32 b, u32 c, u32 d)
{
    if (g != nullptr) {
        g->auColour[0] = a;
        g->auColour[1] = b;
        g->auColour[2] = c;
        g->auColour[3] = d;
    }
}

void FaceSetGlassesParam(FaceGlasses* g, f32 fValue)
{
    if (g != nullptr) {
        g->fParam = fValue;
    }
}

// A null g takes the glasses off without freeing them, and a pair worn before is simply replaced,
// so the caller still has to free it. A null placement keeps the one already stored.
void FaceAttachGlasses(FaceInstance* p, FaceGlasses* g, const FaceGlassesPlacement* pPlacement)
{
    if (p == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    p->pGlasses = g;
    if (g == nullptr) {
        return;
    }
    if (pPlacement != nullptr) {
        g->sPlacement = *pPlacement;
    }
    // The vertices are fixed here from the present face depth, outline and placement. Attach again
    // after changing one of these.
    PlaceLens(p, g);
    PlaceFrame(g);
    PlaceEdges(p, g);
}

FaceGlasses* FaceGetGlasses(const FaceInstance* p)
{
    return p != nullptr ? p->pGlasses : nullptr;
}

// The instance is not told, so take the glasses off it first by attaching null.
void FaceFreeGlasses(FaceGlasses* g)
{
    if (g == nullptr) {
        return;
    }
    FreeMeshes(g);
    FaceFree(g);
}

// Looks up a ramp of nine keys, eight segments apart. b chooses the place along the ramp and v
// mixes each key's first colour into its second: b = 0.3 gives 2.4, so key 2 counts 0.6 and key 3
// counts 0.4. The components come out divided by 255.
void FaceRampColour(const FaceRampKey* k, f32 b, f32 v, f32* pRgb)
{
    s32 c = static_cast<s32>(std::floor(8.0f * b));
    f32 u = 8.0f * b - static_cast<f32>(c);
    // b = 1 would start at key 8 and read one key too far, so it becomes the far end of segment 7.
    // Negative b holds the first key.
    if (c >= 8) {
        c = 7;
        u = 1.0f;
    } else if (c < 0) {
        c = 0;
        u = 0.0f;
    }
    for (s32 a = 0; a < 3; ++a) {
        const f32 fNext = v * static_cast<f32>(k[c + 1].anSecond[a]) + (1.0f - v) * static_cast<f32>(k[c + 1].anFirst[a]);
        const f32 fHere = v * static_cast<f32>(k[c].anSecond[a]) + (1.0f - v) * static_cast<f32>(k[c].anFirst[a]);
        pRgb[a] = (u * fNext + (1.0f - u) * fHere) / 255.0f;
    }
    pRgb[3] = 1.0f;
}

// Finds the frame on the face that an overlay is stretched over. Two heights come from the face's
// shape values and curve 3, the width from where the outline, curve 0, crosses those heights; the
// parameters then scale and shift the result.
void FaceFitOverlay(const FaceInstance* p, const f32* afParam, FaceOverlayFit* pFit)
{
    FaceOverlayFit& f = *pFit;
    f.fH1 = (p->afShape[1] + p->afShape[3]) * 0.5f;
    f32 fSum = 0.0f;
    for (s32 i = 0; i < 5; ++i) {
        fSum += p->aCurve[3].afPoint[i][1];
    }
    f.fH2 = fSum / 5.0f;
    // A height the outline never crosses keeps this centre value.
    for (f32& x : f.afX) {
        x = 0.5f;
    }
    const FaceCurve& c = p->aCurve[0];
    const s32 n = CurveCount(c);
    // Crossings in order: below h1, below h2, above h2, above h1.
    const f32 afLevel[4] = {f.fH1, f.fH2, f.fH2, f.fH1};
    // One crossing is sought at a time, and nStage moves on only when it is found, so the outline
    // must meet the four levels in this order. Each segment is walked in 100 steps.
    s32 nStage = 0;
    f32 prev[2] = {};
    bool bFirst = true;
    for (s32 i = 0; n >= 2 && i < n && nStage < 4; ++i) {
        for (s32 t = 0; t < 100 && nStage < 4; ++t) {
            f32 q[2];
            CurvePoint(c, n, i, static_cast<f32>(t) * 0.01f, q);
            // A crossing needs a previous sample, which the very first one lacks.
            if (!bFirst) {
                const f32 h = afLevel[nStage];
                const bool bDown = nStage < 2;
                if ((bDown && prev[1] >= h && q[1] < h) || (!bDown && prev[1] < h && q[1] >= h)) {
                    f.afX[nStage++] = q[0];
                }
            }
            prev[0] = q[0];
            prev[1] = q[1];
            bFirst = false;
        }
    }
    // The frame is centred on the mean of the crossings and reaches to the farthest: 0.3, 0.35,
    // 0.65 and 0.7 give centre 0.5 and half width 0.2.
    const f32 cx = (f.afX[0] + f.afX[1] + f.afX[2] + f.afX[3]) * 0.25f;
    f32 hw = 0.0f;
    for (f32 x : f.afX) {
        hw = std::fabs(x - cx) > hw ? std::fabs(x - cx) : hw;
    }
    // The minimum of 0.01 applies before the scale, so a face without usable crossings still gets
    // a frame with some width at the default parameters.
    hw = (hw > 0.01f ? hw : 0.01f) * afParam[0];
    f32 hh = std::fabs(f.fH1 - f.fH2) * 0.5f;
    // Heights 0.6 and 0.4 give a half height of 0.1; the default scale of 1.1 makes it 0.11, and
    // the frame runs from 0.39 to 0.61 before the shift in afParam[3].
    hh = (hh > 0.01f ? hh : 0.01f) * afParam[1];
    const f32 cy = (f.fH1 + f.fH2) * 0.5f + afParam[3];
    f.afFrame[0] = cx - hw;
    f.afFrame[1] = cy - hh;
    f.afFrame[2] = cx + hw;
    f.afFrame[3] = cy + hh;
}

// Needs a built grid and a map of at least 512 × 512 bytes. The map is copied, so the caller keeps
// its own buffer. The caller releases the result with FaceFreeColourOverlay.
FaceColourOverlay* FaceCreateColourOverlay(const char* pText, size_t nSize, const u8* pMap, size_t nMapSize)
{
    const size_t uMap = static_cast<size_t>(FACE_OVERLAY_MAP) * FACE_OVERLAY_MAP;
    const s32 n = GridPoints();
    if (pMap == nullptr || nMapSize < uMap || FaceGridColumns() <= 0) {
        // A bad map is reported as a format error even when the grid is absent too.
        return Fail<FaceColourOverlay>(pMap == nullptr || nMapSize < uMap ? FACE_ERROR_FORMAT : FACE_ERROR_ARGUMENT);
    }
    FaceColourOverlay* o = static_cast<FaceColourOverlay*>(FaceCalloc(1, sizeof(FaceColourOverlay)));
    if (o == nullptr) {
        return Fail<FaceColourOverlay>(FACE_ERROR_MEMORY);
    }
    if (!ReadPointList(pText, nSize, &o->nPointCount, o->aafPoint)) {
        FaceFreeColourOverlay(o);
        return Fail<FaceColourOverlay>(FACE_ERROR_FORMAT);
    }
    o->nGridPoints = n;
    o->nMapWidth = o->nMapHeight = FACE_OVERLAY_MAP;
    o->pMap = static_cast<u8*>(FaceAlloc(uMap));
    o->pColours = static_cast<f32*>(FaceCalloc(static_cast<size_t>(n) * 4, sizeof(f32)));
    // Failures are gathered and tested once below; FaceFreeColourOverlay then releases whatever
    // was made.
    bool bOk = o->pMap != nullptr && o->pColours != nullptr;
    for (f32*& a : o->apPerPoint) {
        a = static_cast<f32*>(FaceCalloc(static_cast<size_t>(n), sizeof(f32)));
        bOk = bOk && a != nullptr;
    }
    o->pMesh = FaceHostCreateGridMesh(Ctx(), FaceGridColumns(), FaceGridRows(), 1);
    if (!bOk || o->pMesh == nullptr) {
        FaceFreeColourOverlay(o);
        return Fail<FaceColourOverlay>(FACE_ERROR_MEMORY);
    }
    std::memcpy(o->pMap, pMap, uMap);
    for (s32 k = 0; k < 4 * n; ++k) {
        o->pColours[k] = 1.0f;
    }
    // Width scale 1, height scale 1.1, no relief, no vertical shift.
    const f32 afDefault[4] = {1.0f, 1.1f, 0.0f, 0.0f};
    std::memcpy(o->afParam, afDefault, sizeof(afDefault));
    return o;
}

// Computes the per-point values, then puts the overlay at the head of the list, so the latest
// attached is drawn first. The overlay must not be in a list already, as it has a single pNext
// link.
void FaceAttachColourOverlay(FaceInstance* p, FaceColourOverlay* o)
{
    if (p == nullptr || o == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    ComputeColourOverlay(p, o);
    o->pNext = p->pColourOverlays;
    p->pColourOverlays = o;
}

// a and b scale the frame's width and height, c is the relief depth and d moves the frame
// vertically. The values are recomputed at once.
void FaceSetColourOverlayParams(FaceInstance* p, FaceColourOverlay* o, f32 a, f32 b, f32 c, f32 d)
{
    if (p == nullptr || o == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    o->afParam[0] = a;
    o->afParam[1] = b;
    o->afParam[2] = c;
    o->afParam[3] = d;
    ComputeColourOverlay(p, o);
}

// Slot 0 is the main pass, slot 1 the pass in the ramp colours drawn before it, and slot 2 a last
// pass moved by the offset. Slots 1 and 2 are skipped while null. Textures are not owned.
void FaceSetColourOverlayTexture(FaceColourOverlay* o, s32 nSlot, FaceTexture* pTexture)
{
    if (o == nullptr || nSlot < 0 || nSlot > 3) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    o->apTexture[nSlot] = pTexture;
}

void FaceSetColourOverlayOffset(FaceColourOverlay* o, f32 x, f32 y)
{
    if (o != nullptr) {
        o->afOffset[0] = x;
        o->afOffset[1] = y;
    }
}

// Copies the keys but leaves the computed colours alone; they follow at the next attach or
// FaceSetColourOverlayParams.
void FaceSetColourOverlayRamp(FaceColourOverlay* o, const FaceRampKey* aKeys)
{
    if (o != nullptr && aKeys != nullptr) {
        std::memcpy(o->aRamp, aKeys, sizeof(o->aRamp));
    }
}

// Walks the links themselves instead of the overlays, so the head and a later entry are unlinked
// the same way. An overlay not in the list is left alone, and the caller still owns one that was
// removed.
void FaceDetachColourOverlay(FaceInstance* p, FaceColourOverlay* o)
{
    for (FaceColourOverlay** pp = p != nullptr ? &p->pColourOverlays : nullptr; pp != nullptr && *pp != nullptr;
         pp = &(*pp)->pNext) {
        if (*pp == o) {
            *pp = o->pNext;
            o->pNext = nullptr;
            return;
        }
    }
}

// Also clears up an overlay whose creation failed partway. It does not unlink, so detach the
// overlay first.
void FaceFreeColourOverlay(FaceColourOverlay* o)
{
    if (o == nullptr) {
        return;
    }
    for (f32* a : o->apPerPoint) {
        FaceFree(a);
    }
    FaceFree(o->pMap);
    FaceFree(o->pColours);
    FaceHostFreeMesh(Ctx(), o->pMesh);
    FaceFree(o);
}

// Starts without maps; until some are set, drawing uses the face layer's own depths and torso
// weights. Needs a built grid, and the caller releases the result with FaceFreeMapOverlay.
FaceMapOverlay* FaceCreateMapOverlay(const char* pText, size_t nSize)
{
    const s32 n = GridPoints();
    if (FaceGridColumns() <= 0) {
        return Fail<FaceMapOverlay>(FACE_ERROR_ARGUMENT);
    }
    FaceMapOverlay* o = static_cast<FaceMapOverlay*>(FaceCalloc(1, sizeof(FaceMapOverlay)));
    if (o == nullptr) {
        return Fail<FaceMapOverlay>(FACE_ERROR_MEMORY);
    }
    if (!ReadPointList(pText, nSize, &o->nPointCount, o->aafPoint)) {
        FaceFreeMapOverlay(o);
        return Fail<FaceMapOverlay>(FACE_ERROR_FORMAT);
    }
    o->nGridPoints = n;
    bool bOk = true;
    for (f32*& a : o->apPerPoint) {
        a = static_cast<f32*>(FaceCalloc(static_cast<size_t>(n), sizeof(f32)));
        bOk = bOk && a != nullptr;
    }
    o->pMesh = FaceHostCreateGridMesh(Ctx(), FaceGridColumns(), FaceGridRows(), 0);
    if (!bOk || o->pMesh == nullptr) {
        FaceFreeMapOverlay(o);
        return Fail<FaceMapOverlay>(FACE_ERROR_MEMORY);
    }
    const f32 afDefault[4] = {1.0f, 1.1f, 0.0f, 0.0f};
    std::memcpy(o->afParam, afDefault, sizeof(afDefault));
    return o;
}

// Copies the bytes, so the caller keeps its buffer. The new map is sampled at the next attach or
// FaceSetMapOverlayParams; until then the samples stay as they were.
s32 FaceSetMapOverlayMap(FaceMapOverlay* o, s32 k, s32 nWidth, s32 nHeight, const u8* pBytes, f32 fScale)
{
    // The product is formed in 64 bits, so large sizes cannot wrap round and slip under the limit.
    if (o == nullptr || k < 0 || k > 2 || nWidth < 1 || nHeight < 1 || pBytes == nullptr ||
        static_cast<s64>(nWidth) * nHeight > 0x10000000) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return 0;
    }
    FaceOverlayMap& m = o->aMap[k];
    const size_t uBytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    u8* pCopy = static_cast<u8*>(FaceAlloc(uBytes));
    // The sample array depends on the grid, not on the map's size, so a replacement map reuses it.
    f32* pSamples = m.pSamples != nullptr ? m.pSamples
                                          : static_cast<f32*>(FaceCalloc(static_cast<size_t>(o->nGridPoints), sizeof(f32)));
    if (pCopy == nullptr || pSamples == nullptr) {
        FaceFree(pCopy);
        // Only an array made in this call is released; one from an earlier map still belongs to
        // the overlay.
        if (pSamples != m.pSamples) {
            FaceFree(pSamples);
        }
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }
    std::memcpy(pCopy, pBytes, uBytes);
    // The old bytes go only after both allocations have succeeded, so a failed call leaves the
    // earlier map in place.
    FaceFree(m.pBytes);
    m = {nWidth, nHeight, fScale, pCopy, pSamples};
    return 1;
}

void FaceSetMapOverlayTexture(FaceMapOverlay* o, s32 nIndex, FaceTexture* pTexture)
{
    if (o == nullptr || nIndex != 0) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    o->pTexture = pTexture;
}

// Samples the maps, then links the overlay at the head of the list. Set the maps before this, and
// do not attach an overlay that is already linked.
void FaceAttachMapOverlay(FaceInstance* p, FaceMapOverlay* o)
{
    if (p == nullptr || o == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    SampleMapOverlay(p, o);
    o->pNext = p->pMapOverlays;
    p->pMapOverlays = o;
}

// Stores the parameters, refits the frame and samples the maps again at once.
void FaceSetMapOverlayParams(FaceInstance* p, FaceMapOverlay* o, f32 a, f32 b, f32 c, f32 d)
{
    if (p == nullptr || o == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    o->afParam[0] = a;
    o->afParam[1] = b;
    o->afParam[2] = c;
    o->afParam[3] = d;
    SampleMapOverlay(p, o);
}

// Unlinks without freeing, so the overlay can be attached again or freed by the caller.
void FaceDetachMapOverlay(FaceInstance* p, FaceMapOverlay* o)
{
    for (FaceMapOverlay** pp = p != nullptr ? &p->pMapOverlays : nullptr; pp != nullptr && *pp != nullptr;
         pp = &(*pp)->pNext) {
        if (*pp == o) {
            *pp = o->pNext;
            o->pNext = nullptr;
            return;
        }
    }
}

void FaceFreeMapOverlay(FaceMapOverlay* o)
{
    if (o == nullptr) {
        return;
    }
    for (FaceOverlayMap& m : o->aMap) {
        FaceFree(m.pBytes);
        FaceFree(m.pSamples);
    }
    for (f32* a : o->apPerPoint) {
        FaceFree(a);
    }
    FaceHostFreeMesh(Ctx(), o->pMesh);
    FaceFree(o);
}

// Draws the lens under the current world, then the edges and the frame with the placement's turn
// and shift added. p must not be null.
void FaceDrawGlasses(FaceInstance* p)
{
    FaceGlasses* g = p->pGlasses;
    if (g == nullptr) {
        return;
    }
    const FaceGlassesPlacement& pl = g->sPlacement;
    FaceSaveWorld();
    FaceHostSetTexture(Ctx(), g->apWord[2]);
    FaceHostDrawMesh(Ctx(), g->pLens);
    // The placement's centre in model units, passed on together with its angles.
    const f32 cx = 4.0f * pl.afCentre[0] - 2.0f, cy = 4.0f * pl.afCentre[1] - 2.0f;
    // A difference of two positions needs the factor 4 but not the -2: from centre 0.5 to position
    // 0.6 is a shift of 0.4.
    FaceMulWorldPose(cx, cy, 0.0f, pl.afAngle[0], pl.afAngle[1], pl.afAngle[2],
                     4.0f * (pl.afPosition[0] - pl.afCentre[0]), 4.0f * (pl.afPosition[1] - pl.afCentre[1]), 0.0f);
    FaceApplyWorld();
    for (s32 s = 0; s < 2; ++s) {
        // The edges use the lens texture, which is still set from above.
        FaceHostDrawMesh(Ctx(), g->apEdgeShort[s]);
        FaceHostDrawMesh(Ctx(), g->apEdgeLong[s]);
    }
    FaceHostSetTexture(Ctx(), g->apWord[1]);
    FaceHostDrawMesh(Ctx(), g->pFrame);
    FaceRestoreWorld();
    FaceApplyWorld();
}

void FaceDrawMapOverlays(FaceInstance* p)
{
    if (p->pMapOverlays == nullptr) {
        return;
    }
    f32 afHead[16];
    // The head matrix is taken before BeginPlaced replaces the world, and serves each overlay in
    // the list.
    FaceCopyWorld(afHead);
    s32 nFace = 0;
    const f32* pFace = FaceGetLayerPoints(p, 0, &nFace);
    const f32* pDepth = FaceGetLayerDepths(p, 0);
    const f32* pTorso = FaceGetLayerTorsoWeights(p, 0);
    const s32 n = GridPoints();
    for (FaceMapOverlay* o = p->pMapOverlays; o != nullptr; o = o->pNext) {
        if (!GridMatches(o->nGridPoints)) {
            continue;
        }
        const FaceOverlayMap* m = o->aMap;
        for (s32 k = 0; k < n; ++k) {
            f32 g[2];
            GridPoint(k, g);
            // Grid points beyond the face layer's table fall back to their plain grid position.
            const bool bFace = pFace != nullptr && k < nFace;
            const f32 px = bFace ? pFace[3 * k] : g[0], py = bFace ? pFace[3 * k + 1] : g[1];
            // Map 2 says how far a point follows the deformed face: 0 stays on the grid, 1 sits on
            // the face point. Without it the points follow fully.
            const f32 t = m[2].pSamples != nullptr ? m[2].pSamples[k] : 1.0f;
            // Maps 0 and 1 replace the face layer's depth and torso weight; they are not added to
            // them.
            const f32 z = m[0].pSamples != nullptr ? m[0].pSamples[k] : FaceTableAt(p, pDepth, k);
            const f32 w = m[1].pSamples != nullptr ? m[1].pSamples[k] : FaceTableAt(p, pTorso, k);
            f32 v[3];
            PlaceOverlayPoint(afHead, 4.0f * ((1.0f - t) * g[0] + t * px) - 2.0f,
                              4.0f * ((1.0f - t) * g[1] + t * py) - 2.0f, z, w, v);
            PutVertex(o->pMesh, k, v);
        }
        BeginPlaced();
        FaceHostSetTexture(Ctx(), o->pTexture);
        FaceHostDrawMesh(Ctx(), o->pMesh);
        EndPlaced();
    }
}

// Places the stored per-point values with the present head matrix and draws up to three passes per
// overlay over the same vertices.
void FaceDrawColourOverlays(FaceInstance* p)
{
    if (p->pColourOverlays == nullptr) {
        return;
    }
    f32 afHead[16];
    FaceCopyWorld(afHead);
    const s32 n = GridPoints();
    for (FaceColourOverlay* o = p->pColourOverlays; o != nullptr; o = o->pNext) {
        if (!GridMatches(o->nGridPoints)) {
            continue;
        }
        for (s32 k = 0; k < n; ++k) {
            f32 v[3];
            PlaceOverlayPoint(afHead, 4.0f * o->apPerPoint[0][k] - 2.0f, 4.0f * o->apPerPoint[1][k] - 2.0f,
                              o->apPerPoint[2][k], o->apPerPoint[3][k], v);
            PutVertex(o->pMesh, k, v);
        }
        BeginPlaced();
        if (o->apTexture[1] != nullptr) {
            FaceHostSetMeshColours(Ctx(), o->pMesh, o->pColours);
            FaceHostSetTexture(Ctx(), o->apTexture[1]);
            FaceHostDrawMesh(Ctx(), o->pMesh);
        }
        // White for the main pass, so that it does not carry on the ramp colours set for slot 1;
        // the slot 2 pass keeps it.
        FaceHostSetMeshTint(Ctx(), o->pMesh, 1.0f, 1.0f, 1.0f, 1.0f);
        FaceHostSetTexture(Ctx(), o->apTexture[0]);
        FaceHostDrawMesh(Ctx(), o->pMesh);
        if (o->apTexture[2] != nullptr) {
            // Replaces the pose from BeginPlaced with one moved by the offset; EndPlaced still
            // brings back the world saved before both.
            FaceSetWorldPose(0, 0, 0, 0, 0, 0, o->afOffset[0], o->afOffset[1], FACE_DEPTH_SHIFT);
            FaceApplyWorld();
            FaceHostSetTexture(Ctx(), o->apTexture[2]);
            FaceHostDrawMesh(Ctx(), o->pMesh);
        }
        EndPlaced();
    }
}
