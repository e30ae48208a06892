/*
 * Turns a motion block into a live portrait instance and takes one down again. Creation probes the
 * block, reports its memory budget, allocates a zeroed instance, then reads and completes it step
 * by step; once the instance exists, a failing step leaves through Abandon. The budget amount is
 * kept in the instance so that Abandon and FaceDestroy hand back the figure that was reported.
 * FaceDestroy releases the drawing data before the instance data, because the first still walks an
 * array that the second frees.
 */
#include "portrait/face_create.h"

#include <initializer_list>

#include "portrait/face_draw_data.h"
#include "portrait/face_memory.h"
#include "portrait/face_motion.h"
#include "portrait/face_register.h"
#include "portrait/face_runtime.h"
#include "portrait/face_settings.h"
#include "portrait/face_tables.h"

namespace {

// Undoes a creation that failed after the budget was reported.
FaceInstance* Abandon(FaceInstance* p)
{
    // Read before the cleanup and written back after it, so the caller sees the error of the
    // failed step whatever the cleanup calls set.
    const s32 nError = FaceGetLastError();
    if (p->bUseBudget) {
        FaceReportBudget(-p->nBudgetBytes);
    }
    FaceFreeInstanceData(p);
    FaceSetLastError(nError);
    return nullptr;
}

}  // namespace

// Raises the budget by the shortfall of the assumed instance size: 100000 with a size of 13000
// becomes 100536. A size of 13536 or more changes nothing and still gives 1.
s32 FaceAdjustBudget(s32* pBudgetSize, s32 nInstanceSize)
{
    if (*pBudgetSize == 0 || nInstanceSize == 0) {
        return -1;
    }
    if (nInstanceSize < FACE_INSTANCE_BUDGET_BYTES) {
        *pBudgetSize += FACE_INSTANCE_BUDGET_BYTES - nInstanceSize;
    }
    return 1;
}

s32 FaceBuildDefaultMesh(FaceInstance* p)
{
    const FaceAxisTable& ax = FaceAxisX();
    const FaceAxisTable& ay = FaceAxisY();
    const s32 C = FaceGridColumns();
    const s32 R = FaceGridRows();
    if (ax.pfLine == nullptr || ay.pfLine == nullptr || C <= 0 || R <= 0) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return 0;
    }
    // The mesh hangs on the instance at once, so a later failure here returns without freeing: the
    // caller's cleanup gets a partial mesh whose missing arrays are null.
    p->pMeshes = static_cast<FaceMesh*>(FaceCalloc(1, sizeof(FaceMesh)));
    if (p->pMeshes == nullptr) {
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }
    p->nMeshCount = 1;
    FaceMesh& m = p->pMeshes[0];
    // Grid lines outnumber cells by one each way: 2 columns and 3 rows give 12 points and 36
    // triangle indices. The indices are 16-bit, so there must be no more than 65536 points.
    const s32 nPoints = (C + 1) * (R + 1);
    m.nColumns = C;
    m.nRows = R;
    m.nVertexCount = m.nPointCount = m.nPointIndexCount = nPoints;
    m.nTriangleIndexCount = 6 * C * R;
    m.pPoints = static_cast<f32*>(FaceAlloc(static_cast<size_t>(nPoints) * 8));
    m.pPointIndex = static_cast<u16*>(FaceAlloc(static_cast<size_t>(nPoints) * 2));
    m.pTriangleIndex = static_cast<u16*>(FaceAlloc(static_cast<size_t>(m.nTriangleIndexCount) * 2));
    m.abColumnLookup = static_cast<u8*>(FaceAlloc(FACE_LOOKUP_SIZE));
    m.abRowLookup = static_cast<u8*>(FaceAlloc(FACE_LOOKUP_SIZE));
    if (m.pPoints == nullptr || m.pPointIndex == nullptr || m.pTriangleIndex == nullptr ||
        m.abColumnLookup == nullptr || m.abRowLookup == nullptr) {
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }
    for (s32 i = 0; i <= R; ++i) {
        for (s32 j = 0; j <= C; ++j) {
            const s32 k = i * (C + 1) + j;
            m.pPoints[2 * k] = ax.pfLine[j];
            m.pPoints[2 * k + 1] = ay.pfLine[i];
        }
    }
    for (s32 k = 0; k < nPoints; ++k) {
        m.pPointIndex[k] = static_cast<u16>(k);
    }
    u16* t = m.pTriangleIndex;
    // The two triangles of a cell share the edge from b to a + 1. With 2 columns the first cell
    // has a = 0 and b = 3 and yields 0, 3, 1 and 1, 3, 4.
    for (s32 i = 0; i < R; ++i) {
        for (s32 j = 0; j < C; ++j) {
            const u16 a = static_cast<u16>((C + 1) * i + j);
            const u16 b = static_cast<u16>((C + 1) * (i + 1) + j);
            *t++ = a;
            *t++ = b;
            *t++ = static_cast<u16>(a + 1);
            *t++ = static_cast<u16>(a + 1);
            *t++ = b;
            *t++ = static_cast<u16>(b + 1);
        }
    }
    for (s32 pc = 0; pc < FACE_LOOKUP_SIZE; ++pc) {
        const f32 v = static_cast<f32>(pc) / 100.0f;
        s32 n = 0;
        // Counts the column lines at or left of v, stopping at C so that the far edge stays in the
        // last column. With lines at 0, 0.25, 0.5, 0.75 and 1, v = 0.6 counts 3 and stores column
        // 2.
        while (n < C && m.pPoints[2 * n] <= v) {
            ++n;
        }
        m.abColumnLookup[pc] = static_cast<u8>(n - 1 > 0 ? n - 1 : 0);
        s32 o = R;
        while (o > 0 && m.pPoints[2 * (o * (C + 1)) + 1] <= v) {
            --o;
        }
        m.abRowLookup[pc] = static_cast<u8>(o - 1 > 0 ? o - 1 : 0);
    }
    return 1;
}

FaceInstance* FaceCreate(const void* pBlock, size_t uSize)
{
    s32 nVersion = 0, bBudget = 0, nBudget = 0, nAssumed = 0, bSwapped = 0;
    if (!FaceGetMotionInfo(pBlock, uSize, &nVersion, &bBudget, &nBudget, &nAssumed, &bSwapped)) {
        return nullptr;
    }
    if (bBudget) {
        if (nBudget != 0 && nAssumed != 0 && nAssumed < FACE_INSTANCE_BUDGET_BYTES) {
            nBudget += FACE_INSTANCE_BUDGET_BYTES - nAssumed;
        }
        if (FaceReportBudget(nBudget) == -1) {
            FaceSetLastError(FACE_ERROR_MEMORY);
            return nullptr;
        }
    }
    FaceInstance* p = static_cast<FaceInstance*>(FaceCalloc(1, sizeof(FaceInstance)));
    if (p == nullptr) {
        // Abandon needs an instance, so this exit hands the budget back itself.
        if (bBudget) {
            FaceReportBudget(-nBudget);
        }
        FaceSetLastError(FACE_ERROR_MEMORY);
        return nullptr;
    }
    p->bUseBudget = bBudget;
    p->nBudgetBytes = nBudget;
    p->nBudgetInstanceSize = nAssumed;

    const u8* pBaked = nullptr;
    size_t uBakedSize = 0;
    if (!FaceReadMotion(pBlock, uSize, p, &pBaked, &uBakedSize)) {
        return Abandon(p);
    }
    if (pBaked != nullptr && !FaceCopyBakedData(p, pBaked, uBakedSize)) {
        return Abandon(p);
    }
    if (p->nMeshCount == 0 && !FaceBuildDefaultMesh(p)) {
        return Abandon(p);
    }
    // A difference of 0.19 gives depth 0.7 and pivot -0.7. This is the fallback: a depth stored in
    // the file replaces both just below.
    const f64 dDepth = (static_cast<f64>(p->afShape[0]) - static_cast<f64>(p->afShape[2])) / 0.19 * 0.7;
    const f32 fDepth = static_cast<f32>(dDepth);
    FaceSetDepth(p, fDepth, -fDepth);
    if (p->bHasFileDepth) {
        FaceSetDepth(p, p->fFileDepthScale, p->fFileHeadPivotZ);
    }
    if (p->nVersion < 38) {
        p->fTeethDrop = p->fFileDepthScale;
    }
    if (p->nVersion >= 39) {
        p->fEyeZ = p->fFileEyeZ;
    }
    if (!FaceBuildInstanceTables(p)) {
        return Abandon(p);
    }
    if (p->pBakedData != nullptr && !FaceReadBakedData(p->pBakedData, p->nBakedSize, p, bSwapped, p->nVersion)) {
        return Abandon(p);
    }
    return p;
}

void FaceFreeInstanceData(FaceInstance* p)
{
    if (p == nullptr) {
        return;
    }
    FaceFreeInstanceTables(p);
    FaceFreeMotionData(p);
    FaceFree(p->ppVariantPartMesh);
    FaceFree(p);
}

void FaceDestroy(FaceInstance* p)
{
    if (p == nullptr) {
        return;
    }
    // Every part type back to its default mesh: the eye quads, the brows,
    // then the teeth.
    for (s32 t : {10, 8, 9, 0, 1}) {
        FaceSelectPartVariant(p, t, 0);
    }
    if (p->bUseBudget) {
        FaceReportBudget(-p->nBudgetBytes);
    }
    FaceFreeAutoState(p);
    FaceFreeDrawData(p);
    FaceFreeInstanceData(p);
}
