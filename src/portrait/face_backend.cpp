#include "portrait/face_backend.h"

namespace {

IFaceDrawBackend* g_pBackend = nullptr;
FaceHostContext* g_pHostContext = nullptr;

}  // namespace

void FaceSetDrawBackend(IFaceDrawBackend* pBackend)
{
    g_pBackend = pBackend;
}

IFaceDrawBackend* FaceGetDrawBackend()
{
    return g_pBackend;
}

void FaceSetHostContext(FaceHostContext* pContext)
{
    g_pHostContext = pContext;
}

FaceHostContext* FaceGetHostContext()
{
    return g_pHostContext;
}
