// The portrait drawing backend as the runtime sees it.
//
// The runtime never touches the device: it hands matrices, meshes and
// states to the host's backend, which the composition root registers once
// (FaceSetDrawBackend). Every call carries the host context the runtime was
// given. Without a backend the runtime's drawing calls do nothing.
#pragma once

#include "base/types.h"

struct FaceHostContext;
struct FaceHostMesh;

class IFaceDrawBackend {
public:
    virtual ~IFaceDrawBackend() = default;
    // The device's world transform: 16 floats, row-major, row vectors.
    virtual void SetWorldMatrix(FaceHostContext* pContext, const f32* pMatrix) = 0;
    // Copies vertex-count (x, y, z) positions into the mesh's vertices.
    virtual void SetMeshPositions(FaceHostContext* pContext, FaceHostMesh* pMesh, const f32* pPositions) = 0;
    // Draws the mesh with the bound texture (nothing without one).
    virtual void DrawMesh(FaceHostContext* pContext, FaceHostMesh* pMesh) = 0;
};

// Registers the backend (null: none).
void FaceSetDrawBackend(IFaceDrawBackend* pBackend);
IFaceDrawBackend* FaceGetDrawBackend();

// The host context handed to every backend call (set at start-up).
void FaceSetHostContext(FaceHostContext* pContext);
FaceHostContext* FaceGetHostContext();
