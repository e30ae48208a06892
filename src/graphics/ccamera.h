// The camera base class: one viewpoint with its lens, the view and
// projection matrices built from them, and the side planes of the view
// volume for box culling. Every camera of the game derives from it.
//
// Placement is either a position with three angles (view mode 0: x pitch,
// y yaw, z roll, applied roll, pitch, yaw) or a position looking at a target
// with an up vector (view mode 1). Projection mode 0 is a perspective with a
// vertical field of view, 1 an orthographic box. View and projection are
// right-handed with depth 0..1; the camera looks along its -z axis.
//
// The usual frame: set position and target (or rotation) and any lens
// values, then Update (or BuildView and BuildProjection), then read the
// matrices. The side planes are rebuilt by Update only after Reset,
// SetNearFar, SetAspect or SetFov. No lock: set up and rebuilt on the
// updating side, read on the drawing side; the owner must not rebuild a
// camera while a draw that uses it runs.
#pragma once

#include "system/matrix.h"

// Clip bits of CCamera::ClipBox.
constexpr u32 CLIP_SIDE = 0x1;    // wholly outside the left or right side
constexpr u32 CLIP_UPDOWN = 0x2;  // wholly outside the top or bottom side
constexpr u32 CLIP_DEPTH = 0x4;   // wholly nearer than near or farther than far


class CCamera {
public:
    enum : s32 { VIEW_ANGLES = 0, VIEW_LOOKAT = 1 };
    enum : s32 { PROJ_PERSPECTIVE = 0, PROJ_ORTHO = 1 };
    enum : s32 { PLANE_TOP = 0, PLANE_BOTTOM = 1, PLANE_LEFT = 2, PLANE_RIGHT = 3 };

    // Matrices, planes and corners zero; position, rotation, target, up
    // zero; then Reset(1, 0).
    CCamera();
    virtual ~CCamera();

    // Both modes; position (0, 0, 550), target origin, up +y, rotation 0,
    // near 1, far 16384, aspect 16:9, field of view pi/4, ortho box -5..5,
    // planes invalid, view history -1.
    virtual void Reset(s32 iViewMode, s32 iProjectionMode);
    // BuildView, BuildProjection, and BuildFrustumPlanes when the planes are invalid.
    virtual void Update();

    virtual void SetViewMode(s32 iMode) { m_iViewMode = iMode; }
    virtual s32 GetViewMode() const { return m_iViewMode; }
    virtual void SetProjectionMode(s32 iMode) { m_iProjectionMode = iMode; }
    virtual s32 GetProjectionMode() const { return m_iProjectionMode; }
    virtual void SetPosition(const Vector4& v) { m_position = v; }
    virtual void GetPosition(Vector4* pOut) const { *pOut = m_position; }
    virtual void SetRotation(const Vector4& v) { m_rotation = v; }
    virtual void GetRotation(Vector4* pOut) const { *pOut = m_rotation; }
    virtual void SetTarget(const Vector4& v) { m_target = v; }
    virtual void GetTarget(Vector4* pOut) const { *pOut = m_target; }
    virtual void SetUp(const Vector4& v) { m_up = v; }
    virtual void GetUp(Vector4* pOut) const { *pOut = m_up; }
    virtual void SetNearFar(f32 fNear, f32 fFar);
    virtual void GetNearFar(f32* pfNear, f32* pfFar) const;
    virtual void SetAspect(f32 fAspect);
    virtual f32 GetAspect() const { return m_fAspect; }
    // The aspect, also stored into *pfOut when given.
    virtual f32 GetAspectTo(f32* pfOut) const;
    virtual void SetFov(f32 fFov);
    virtual f32 GetFov() const { return m_fFov; }
    virtual void SetOrthoBox(f32 fLeft, f32 fRight, f32 fTop, f32 fBottom);
    virtual void GetOrthoBox(f32* pfLeft, f32* pfRight, f32* pfTop, f32* pfBottom) const;

    // View history (the previous view follows from the third build after a
    // reset), then the view of the current mode (other modes leave it).
    virtual void BuildView();
    // Perspective or orthographic projection (other modes leave it).
    virtual void BuildProjection();
    // Yaw-pitch-roll rotation of the angles x translation to the position.
    virtual void GetCameraMatrix(Matrix44* pOut) const;
    // pOut = m x view.
    virtual void MulView(Matrix44* pOut, const Matrix44& m) const;
    virtual void GetView(Matrix44* pOut) const { *pOut = m_view; }
    // pOut = m x previous view.
    virtual void MulPrevView(Matrix44* pOut, const Matrix44& m) const;
    virtual void GetPrevView(Matrix44* pOut) const { *pOut = m_prevView; }
    virtual void GetProjection(Matrix44* pOut) const { *pOut = m_projection; }
    // Unit normal of cross(b - o, a - o) in x, y, z; w 1.
    virtual void MakePlane(Vector4* pOut, const Vector4& o, const Vector4& a, const Vector4& b) const;
    // The four side planes in view space, normals pointing out; planes valid.
    virtual void BuildFrustumPlanes();
    // The eight corners of the view volume in view space (near, then far).
    virtual void BuildFrustumCorners();
    // Clip bits of a box (centre and half size in the world matrix's space)
    // against the view volume with the given near and far; 0 when it is not
    // found outside. The last argument is not used.
    virtual u32 ClipBox(const Matrix44& world, const Vector4& centre, const Vector4& halfSize, f32 fNear,
                        f32 fFar, s32 iIgnored) const;
    virtual u32 ClipBoxDefault(const Matrix44& world, const Vector4& centre, const Vector4& halfSize,
                               s32 iIgnored) const;
    // World point of (x, -y, 1 - d) under the inverse of view x projection.
    virtual void Unproject(Vector4* pOut, f32 fX, f32 fY, f32 fDepth) const;
    // The point on the near plane under a viewport pixel (y grows downwards).
    virtual void ScreenToView(Vector4* pOut, f32 fScreenX, f32 fScreenY) const;

    bool ArePlanesValid() const { return m_uPlanesValid != 0; }
    s8 GetViewHistory() const { return m_iViewHistory; }
    const Vector4& GetPlane(s32 i) const { return m_aPlane[i & 3]; }
    const Vector4& GetCorner(s32 i) const { return m_aCorner[i & 7]; }

protected:
    Matrix44 m_view;
    Matrix44 m_prevView;
    Matrix44 m_projection;
    Vector4 m_aPlane[4];     // top, bottom, left, right
    Vector4 m_aCorner[8];    // near plane, then far plane
    u8 m_uPlanesValid = 0;
    s8 m_iViewHistory = -1;
    Vector4 m_position;
    Vector4 m_rotation;
    Vector4 m_target;
    Vector4 m_up;
    f32 m_fNear = 1.0f;
    f32 m_fFar = 16384.0f;
    f32 m_fAspect = 1.7777778f;
    f32 m_fFov = 0.7853982f;
    f32 m_fOrthoLeft = -5.0f;
    f32 m_fOrthoRight = 5.0f;
    f32 m_fOrthoTop = 5.0f;
    f32 m_fOrthoBottom = -5.0f;
    s32 m_iViewMode = VIEW_LOOKAT;
    s32 m_iProjectionMode = PROJ_PERSPECTIVE;
};
