#include "portrait/face_runtime.h"

namespace {

s32 g_nGridColumns = FACE_DEFAULT_GRID;
s32 g_nGridRows = FACE_DEFAULT_GRID;

}  // namespace

s32 FaceGridColumns()
{
    return g_nGridColumns;
}

s32 FaceGridRows()
{
    return g_nGridRows;
}

void FaceStoreGridSize(s32 nColumns, s32 nRows)
{
    g_nGridColumns = nColumns;
    g_nGridRows = nRows;
}
