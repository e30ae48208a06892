// Stand-in for the portrait drawing until it is part of the build: checks
// the rectangle as the drawing does and draws nothing.
#include "portrait/face_draw.h"

#include "portrait/face_memory.h"

s32 FaceDraw(FaceInstance* pInst, s32 /*x*/, s32 /*y*/, s32 nWidth, s32 nHeight)
{
    if (pInst == nullptr || nWidth < 1 || nHeight < 1) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return 0;
    }
    return 1;
}
