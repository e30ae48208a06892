/*
 * Builds the tables that portrait instances share: grid line positions for both axes with a
 * percentage lookup each, and three sampled lid curves. FaceInit stores the host context first,
 * then checks the grid, reports its bytes to the budget, builds the X and Y axes and last fills
 * the curves. Each axis is computed in a local table that replaces the global one only when
 * complete. FaceTerm frees the axes and gives the same number of bytes back.
 */
#include "portrait/face_runtime.h"

#include <cmath>

#include "portrait/face_backend.h"
#include "portrait/face_ease.h"
#include "portrait/face_memory.h"

namespace {

s32 g_nGridColumns = FACE_DEFAULT_GRID;
s32 g_nGridRows = FACE_DEFAULT_GRID;
s32 g_bEyelidPasses = 1;
FaceAxisTable g_sAxisX = {};
FaceAxisTable g_sAxisY = {};
f32 g_afLidCurve[3][FACE_LID_CURVE_SAMPLES];

// Bytes of the four axis arrays as the budget counts them.
s32 AxisBudget(s32 nColumns, s32 nRows)
{
    // 816 is the fixed part: two lookups of 101 entries (808 bytes) plus the one extra line per
    // axis (8 bytes). A 48 × 48 grid counts 384 + 816 = 1200 bytes.
    return (nColumns + nRows) * 4 + 816;
}

void FreeAxis(FaceAxisTable* pAxis)
{
    FaceFree(pAxis->pfLine);
    FaceFree(pAxis->pnLookup);
    *pAxis = {};
}

// Allocates a table of n + 1 lines; on failure the old table stays.
bool NewAxis(s32 n, FaceAxisTable* pOut)
{
    pOut->pfLine = static_cast<f32*>(FaceAlloc(static_cast<size_t>(n + 1) * sizeof(f32)));
    pOut->pnLookup = static_cast<s32*>(FaceAlloc(FACE_AXIS_LOOKUP * sizeof(s32)));
    // Either allocation may have failed alone, so both pointers go through FreeAxis, which also
    // leaves the output table zeroed.
    if (pOut->pfLine == nullptr || pOut->pnLookup == nullptr) {
        FreeAxis(pOut);
        FaceSetLastError(FACE_ERROR_MEMORY);
        return false;
    }
    return true;
}

// Maps 0..5 onto 0..9, steep at both ends (slope 6) and straight with slope 1 between 1 and 4. The
// pieces meet at 3 and 6. Grid columns therefore lie closest in the middle: with 48 columns the
// first gap is about 0.065, a middle one about 0.012.
f32 CurveX(f32 a)
{
    if (a < 1.0f) {
        return a * a * a - 4.0f * a * a + 6.0f * a;
    }
    if (a < 4.0f) {
        return a + 2.0f;
    }
    const f32 b = 5.0f - a;
    return 9.0f - (b * b * b - 4.0f * b * b + 6.0f * b);
}

// Same idea over 0..4 onto 0..6: end slope 4, slope 1 between 1 and 3, with the pieces meeting at
// 2 and 4.
f32 CurveY(f32 a)
{
    if (a < 1.0f) {
        return a * a * a - 3.0f * a * a + 4.0f * a;
    }
    if (a < 3.0f) {
        return a + 1.0f;
    }
    const f32 b = 4.0f - a;
    return 6.0f - (b * b * b - 3.0f * b * b + 4.0f * b);
}

f32 Bump(s32 j)
{
    // Falls from 1 at j = 0 through about 0.37 at j = 120 to nearly 0 at j = 399, so a curve can
    // end here without a visible step.
    const f32 t = static_cast<f32>(j) / 400.0f / 0.3f;
    return std::exp(-(t * t));
}

void BuildLidCurves()
{
    f32* k0 = g_afLidCurve[0];
    f32* k1 = g_afLidCurve[1];
    f32* k2 = g_afLidCurve[2];
    // Samples past the end of a curve must read 0: curve 0 ends at sample 489, curve 1 at 499 and
    // curve 2 at 649.
    for (s32 i = 0; i < FACE_LID_CURVE_SAMPLES; ++i) {
        k0[i] = k1[i] = k2[i] = 0.0f;
    }
    for (s32 i = 0; i < 80; ++i) {
        k0[i] = FaceEase(static_cast<f32>(i) / 80.0f);
    }
    for (s32 i = 80; i < 90; ++i) {
        k0[i] = 1.0f;
    }
    for (s32 j = 0; j < 400; ++j) {
        k0[90 + j] = Bump(j);
    }
    for (s32 i = 0; i < 100; ++i) {
        k1[i] = 0.4f * FaceEase(static_cast<f32>(i) / 100.0f);
    }
    for (s32 i = 100; i < 400; ++i) {
        k1[i] = 0.4f;
    }
    for (s32 j = 0; j < 100; ++j) {
        k1[400 + j] = 0.4f * (1.0f - FaceEase(static_cast<f32>(j) / 100.0f));
    }
    // One pass fills three stretches of 80 samples: up to 0.7, back down, then up again to 0.8 for
    // the second closing.
    for (s32 j = 0; j < 80; ++j) {
        const f32 e = FaceEase(static_cast<f32>(j) / 80.0f);
        k2[j] = 0.7f * e;
        k2[80 + j] = 0.7f * (1.0f - e);
        k2[160 + j] = 0.8f * e;
    }
    for (s32 i = 240; i < 250; ++i) {
        k2[i] = 0.8f;
    }
    for (s32 j = 0; j < 400; ++j) {
        k2[250 + j] = 0.8f * Bump(j);
    }
}

}  // namespace

s32 FaceInit(FaceHostContext* pContext, const FaceInitParams* pParams)
{
    FaceSetLastError(FACE_ERROR_NONE);
    FaceSetHostContext(pContext);
    if (!FaceInitGrid(pParams)) {
        return 0;
    }
    FaceInitTables();
    return 1;
}

s32 FaceInitGrid(const FaceInitParams* pParams)
{
    FaceInitParams p = {FACE_DEFAULT_GRID, FACE_DEFAULT_GRID, 1};
    if (pParams != nullptr) {
        p = *pParams;
        if (p.nGridColumns < FACE_MIN_GRID || p.nGridColumns > FACE_MAX_GRID || p.nGridRows < FACE_MIN_GRID ||
            p.nGridRows > FACE_MAX_GRID) {
            FaceSetLastError(FACE_ERROR_ARGUMENT);
            return 0;
        }
    }
    g_nGridColumns = p.nGridColumns;
    g_nGridRows = p.nGridRows;
    g_bEyelidPasses = p.bEyelidPasses;
    FaceReportBudget(AxisBudget(g_nGridColumns, g_nGridRows));
    return FaceBuildAxisX() && FaceBuildAxisY() ? 1 : 0;
}

s32 FaceBuildAxisX()
{
    const s32 n = g_nGridColumns;
    FaceAxisTable axis;
    if (!NewAxis(n, &axis)) {
        return 0;
    }
    for (s32 i = 0; i <= n; ++i) {
        axis.pfLine[i] = CurveX(5.0f * static_cast<f32>(i) / static_cast<f32>(n)) / 9.0f;
    }
    for (s32 p = 0; p < FACE_AXIS_LOOKUP; ++p) {
        const f32 v = static_cast<f32>(p) / 100.0f;
        s32 i = 0;
        while (i < n && axis.pfLine[i + 1] <= v) {
            ++i;
        }
        axis.pnLookup[p] = i;
    }
    // A second start-up replaces the tables of the first (no leak).
    FreeAxis(&g_sAxisX);
    g_sAxisX = axis;
    return 1;
}

s32 FaceBuildAxisY()
{
    const s32 n = g_nGridRows;
    FaceAxisTable axis;
    if (!NewAxis(n, &axis)) {
        return 0;
    }
    for (s32 i = 0; i <= n; ++i) {
        axis.pfLine[n - i] = CurveY(4.0f * static_cast<f32>(i) / static_cast<f32>(n)) / 6.0f;
    }
    for (s32 p = 0; p < FACE_AXIS_LOOKUP; ++p) {
        const f32 v = static_cast<f32>(p) / 100.0f;
        s32 i = n;
        while (i > 0 && !(axis.pfLine[i] > v)) {
            --i;
        }
        axis.pnLookup[p] = i - 1 > 0 ? i - 1 : 0;
    }
    FreeAxis(&g_sAxisY);
    g_sAxisY = axis;
    return 1;
}

void FaceInitTables()
{
    BuildLidCurves();
}

s32 FaceTerm()
{
    // Taken before the grid size is zeroed, since the byte count is derived from it.
    const s32 nBytes = AxisBudget(g_nGridColumns, g_nGridRows);
    FreeAxis(&g_sAxisX);
    FreeAxis(&g_sAxisY);
    g_nGridColumns = 0;
    g_nGridRows = 0;
    return FaceReportBudget(-nBytes);
}

s32 FaceGridColumns()
{
    return g_nGridColumns;
}

s32 FaceGridRows()
{
    return g_nGridRows;
}

s32 FaceEyelidPasses()
{
    return g_bEyelidPasses;
}

const FaceAxisTable& FaceAxisX()
{
    // The reference follows a rebuild, but pointers copied out of the table do not survive
    // FaceInit or FaceTerm.
    return g_sAxisX;
}

const FaceAxisTable& FaceAxisY()
{
    return g_sAxisY;
}

const f32* FaceLidCurve(s32 nKind)
{
    return g_afLidCurve[nKind >= 0 && nKind < 3 ? nKind : 0];
}
