/*
 * Turns a viewpoint and a lens into matrices, and tests boxes against the view volume in view
 * space. The setters only store values, so a change reaches the matrices at the next BuildView or
 * BuildProjection. ClipBox, MulView and Unproject use whatever was built last, without checking
 * that it is current. Vectors are rows, so products read left to right: world x view x projection.
 */
#include "graphics/ccamera.h"

#include <cmath>

#include "graphics/render_state.h"
#include "system/matrix_fast.h"

namespace {

// w stays out of the sum, because the plane normals carry a w of 1 that is not a distance.
f32 Dot3(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Reach of a box with half size e along n, its axes being the rows of m.
f32 BoxRadius(const Vector4& n, const Matrix44& m, const Vector4& e)
{
    // The absolute values pick the box corner farthest along n without visiting all eight. Scale
    // in the rows of m counts too. With unit axes, n (0.6, 0.8, 0) and e (1, 2, 3) reach 0.6 + 1.6
    // = 2.2.
    return std::fabs(Dot3(n, m.row[0])) * e.x + std::fabs(Dot3(n, m.row[1])) * e.y +
           std::fabs(Dot3(n, m.row[2])) * e.z;
}

}  // namespace


CCamera::CCamera()
{
    Mat44Zero(&m_view);
    Mat44Zero(&m_prevView);
    Mat44Zero(&m_projection);
    // In a constructor this virtual call runs CCamera's own Reset, even when a derived camera is
    // being built.
    Reset(VIEW_LOOKAT, PROJ_PERSPECTIVE);
}

CCamera::~CCamera() = default;

void CCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    m_iViewMode = iViewMode;
    m_iProjectionMode = iProjectionMode;
    m_position.Set(0.0f, 0.0f, 550.0f, 1.0f);
    m_rotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
    m_target.Set(0.0f, 0.0f, 0.0f, 1.0f);
    m_up.Set(0.0f, 1.0f, 0.0f, 1.0f);
    m_fNear = 1.0f;
    m_fFar = 16384.0f;
    m_fAspect = 1.7777778f;
    m_fFov = 0.7853982f;
    m_fOrthoLeft = -5.0f;
    m_fOrthoRight = 5.0f;
    m_fOrthoTop = 5.0f;
    m_fOrthoBottom = -5.0f;
    m_uPlanesValid = 0;
    m_iViewHistory = -1;
}

void CCamera::Update()
{
    BuildView();
    BuildProjection();
    if (!m_uPlanesValid) {
        BuildFrustumPlanes();
    }
}

void CCamera::SetNearFar(f32 fNear, f32 fFar)
{
    m_fNear = fNear;
    m_fFar = fFar;
    m_uPlanesValid = 0;
}

void CCamera::GetNearFar(f32* pfNear, f32* pfFar) const
{
    if (pfNear) {
        *pfNear = m_fNear;
    }
    if (pfFar) {
        *pfFar = m_fFar;
    }
}

void CCamera::SetAspect(f32 fAspect)
{
    m_fAspect = fAspect;
    m_uPlanesValid = 0;
}

f32 CCamera::GetAspectTo(f32* pfOut) const
{
    if (pfOut) {
        *pfOut = m_fAspect;
    }
    return m_fAspect;
}

void CCamera::SetFov(f32 fFov)
{
    m_fFov = fFov;
    m_uPlanesValid = 0;
}

// The plane flag can stay set: the orthographic side normals are fixed, and ClipBox reads the box
// edges directly.
void CCamera::SetOrthoBox(f32 fLeft, f32 fRight, f32 fTop, f32 fBottom)
{
    m_fOrthoLeft = fLeft;
    m_fOrthoRight = fRight;
    m_fOrthoTop = fTop;
    m_fOrthoBottom = fBottom;
}

void CCamera::GetOrthoBox(f32* pfLeft, f32* pfRight, f32* pfTop, f32* pfBottom) const
{
    if (pfLeft) {
        *pfLeft = m_fOrthoLeft;
    }
    if (pfRight) {
        *pfRight = m_fOrthoRight;
    }
    if (pfTop) {
        *pfTop = m_fOrthoTop;
    }
    if (pfBottom) {
        *pfBottom = m_fOrthoBottom;
    }
}

void CCamera::BuildView()
{
    // The copy must come before m_view is overwritten. The first two builds only count from -1 to
    // 1. Build once per frame: a second call would make the previous view this frame's own.
    if (m_iViewHistory > 0) {
        m_prevView = m_view;
    } else {
        ++m_iViewHistory;
    }
    if (m_iViewMode == VIEW_LOOKAT) {
        Mat44LookAtStore(&m_view, m_position, m_target, m_up);
    } else if (m_iViewMode == VIEW_ANGLES) {
        Matrix44 camera;
        // The angles give a camera-to-world matrix, and the view is its inverse.
        GetCameraMatrix(&camera);
        Mat44Inverse(&m_view, camera);
    }
}

void CCamera::BuildProjection()
{
    if (m_iProjectionMode == PROJ_PERSPECTIVE) {
        Mat44PerspectiveFovStore(&m_projection, m_fFov, m_fAspect, m_fNear, m_fFar);
    } else if (m_iProjectionMode == PROJ_ORTHO) {
        Mat44OrthoOffCenter(&m_projection, m_fOrthoLeft, m_fOrthoRight, m_fOrthoBottom, m_fOrthoTop, m_fNear,
                            m_fFar);
    }
}

void CCamera::GetCameraMatrix(Matrix44* pOut) const
{
    Matrix44 rotation;
    Mat44RotationZXY(&rotation, m_rotation.x, m_rotation.y, m_rotation.z);
    Mat44MulTranslation(pOut, rotation, m_position);
}

void CCamera::MulView(Matrix44* pOut, const Matrix44& m) const
{
    Mat44Multiply(pOut, m, m_view);
}

void CCamera::MulPrevView(Matrix44* pOut, const Matrix44& m) const
{
    Mat44Multiply(pOut, m, m_prevView);
}

void CCamera::MakePlane(Vector4* pOut, const Vector4& o, const Vector4& a, const Vector4& b) const
{
    Vector4 ba, ao, n;
    Vec4Sub(&ba, b, o);
    Vec4Sub(&ao, a, o);
    // The operand order decides which way the normal faces. For the top plane, a is the near top
    // left corner and b the near top right one, giving the direction (0, near, hy): up and back,
    // out of the volume.
    CrossProduct(&n, ba, ao);
    Vec4Normalize3(pOut, n);
    pOut->w = 1.0f;
}

void CCamera::BuildFrustumCorners()
{
    const f32 t = std::tan(m_fFov * 0.5f);
    const f32 hy = t * m_fNear;
    const f32 hx = hy * m_fAspect;
    const f32 fy = t * m_fFar;
    const f32 fx = fy * m_fAspect;
    m_aCorner[0].Set(-hx, hy, -m_fNear, 1.0f);
    m_aCorner[1].Set(hx, hy, -m_fNear, 1.0f);
    m_aCorner[2].Set(hx, -hy, -m_fNear, 1.0f);
    m_aCorner[3].Set(-hx, -hy, -m_fNear, 1.0f);
    m_aCorner[4].Set(-fx, fy, -m_fFar, 1.0f);
    m_aCorner[5].Set(fx, fy, -m_fFar, 1.0f);
    m_aCorner[6].Set(fx, -fy, -m_fFar, 1.0f);
    m_aCorner[7].Set(-fx, -fy, -m_fFar, 1.0f);
}

void CCamera::BuildFrustumPlanes()
{
    if (m_iProjectionMode == PROJ_ORTHO) {
        m_aPlane[PLANE_TOP].Set(0.0f, 1.0f, 0.0f, 1.0f);
        m_aPlane[PLANE_BOTTOM].Set(0.0f, -1.0f, 0.0f, 1.0f);
        m_aPlane[PLANE_LEFT].Set(-1.0f, 0.0f, 0.0f, 1.0f);
        m_aPlane[PLANE_RIGHT].Set(1.0f, 0.0f, 0.0f, 1.0f);
    } else {
        BuildFrustumCorners();
        const Vector4 o(0.0f, 0.0f, 0.0f, 1.0f);
        // All four planes pass through the eye, so they need no distance. Swapping the two corners
        // of a call would turn its normal inwards.
        MakePlane(&m_aPlane[PLANE_TOP], o, m_aCorner[0], m_aCorner[1]);
        MakePlane(&m_aPlane[PLANE_BOTTOM], o, m_aCorner[2], m_aCorner[3]);
        MakePlane(&m_aPlane[PLANE_LEFT], o, m_aCorner[3], m_aCorner[0]);
        MakePlane(&m_aPlane[PLANE_RIGHT], o, m_aCorner[1], m_aCorner[2]);
    }
    m_uPlanesValid = 1;
}

u32 CCamera::ClipBox(const Matrix44& world, const Vector4& centre, const Vector4& halfSize, f32 fNear, f32 fFar,
                     s32 /*iIgnored*/) const
{
    Matrix44 m;
    Mat44Multiply(&m, world, m_view);
    Vector4 c;
    TransformPoint(&c, centre, m);
    const Vector4& e = halfSize;

    u32 uBits = 0;
    const f32 rz = std::fabs(m.row[0].z) * e.x + std::fabs(m.row[1].z) * e.y + std::fabs(m.row[2].z) * e.z;
    // Visible depths run from -near down to -far. The first test holds when even the farthest
    // point of the box is nearer than near, the second when even its nearest point is beyond far.
    if (c.z - rz > -fNear || -fFar > c.z + rz) {
        uBits |= CLIP_DEPTH;
    }

    if (m_iProjectionMode == PROJ_PERSPECTIVE) {
        // The centre picks one plane of each pair, and touching counts as outside. With the Reset
        // lens the top normal is about (0, 0.924, 0.383): an unrotated box at (0, 10, -10) with
        // half size 1 gives 5.41 against a reach of 1.31, so CLIP_UPDOWN is set.
        const Vector4& nx = m_aPlane[c.x < 0.0f ? PLANE_LEFT : PLANE_RIGHT];
        const Vector4& ny = m_aPlane[c.y < 0.0f ? PLANE_BOTTOM : PLANE_TOP];
        if (Dot3(nx, c) >= BoxRadius(nx, m, e)) {
            uBits |= CLIP_SIDE;
        }
        if (Dot3(ny, c) >= BoxRadius(ny, m, e)) {
            uBits |= CLIP_UPDOWN;
        }
    } else if (m_iProjectionMode == PROJ_ORTHO) {
        const f32 fMidX = (m_fOrthoLeft + m_fOrthoRight) * 0.5f;
        const f32 fMidY = (m_fOrthoTop + m_fOrthoBottom) * 0.5f;
        const bool bLeft = fMidX > c.x;
        const bool bBottom = fMidY > c.y;
        const Vector4& nx = m_aPlane[bLeft ? PLANE_LEFT : PLANE_RIGHT];
        const Vector4& ny = m_aPlane[bBottom ? PLANE_BOTTOM : PLANE_TOP];
        // These planes miss the eye, so the centre is measured from a point on the chosen edge.
        // With the right edge at 5 and a reach of 1, a centre at x 7 gives 2 and is outside; 5.5
        // gives 0.5 and is kept.
        const Vector4 px(bLeft ? m_fOrthoLeft : m_fOrthoRight, 0.0f, 0.0f, 0.0f);
        const Vector4 py(0.0f, bBottom ? m_fOrthoBottom : m_fOrthoTop, 0.0f, 0.0f);
        Vector4 d;
        if (Dot3(nx, *Vec4Sub(&d, c, px)) >= BoxRadius(nx, m, e)) {
            uBits |= CLIP_SIDE;
        }
        if (Dot3(ny, *Vec4Sub(&d, c, py)) >= BoxRadius(ny, m, e)) {
            uBits |= CLIP_UPDOWN;
        }
    }
    return uBits;
}

u32 CCamera::ClipBoxDefault(const Matrix44& world, const Vector4& centre, const Vector4& halfSize,
                            s32 iIgnored) const
{
    return ClipBox(world, centre, halfSize, m_fNear, m_fFar, iIgnored);
}

void CCamera::Unproject(Vector4* pOut, f32 fX, f32 fY, f32 fDepth) const
{
    Matrix44 viewProjection, inverse;
    Mat44Multiply(&viewProjection, m_view, m_projection);
    Mat44Inverse(&inverse, viewProjection);
    // fY grows downwards and fDepth runs against the projection's depth, so both are flipped:
    // fDepth 1 becomes depth 0.
    const Vector4 p(fX, -fY, 1.0f - fDepth, 1.0f);
    const SimdVec q = SimdTransform(SimdLoad(p), SimdLoadMat(inverse));
    pOut->Set(q[0] / q[3], q[1] / q[3], q[2] / q[3], 1.0f);
}

void CCamera::ScreenToView(Vector4* pOut, f32 fScreenX, f32 fScreenY) const
{
    // The viewport last set through the render states; the 960 x 544 layout
    // screen while none has been set.
    f32 fLeft = 0.0f, fTop = 0.0f, fWidth = 960.0f, fHeight = 544.0f;
    const f32* pViewport = GetRenderStateCache().afViewport;
    if (pViewport[2] > 0.0f && pViewport[3] > 0.0f) {
        fLeft = pViewport[0];
        fTop = pViewport[1];
        fWidth = pViewport[2];
        fHeight = pViewport[3];
    }
    const f32 t = std::tan(m_fFov * 0.5f);
    const f32 fHalfW = fWidth * 0.5f;
    const f32 fHalfH = fHeight * 0.5f;
    const f32 fU = fHalfW > 0.0f ? (fScreenX - fLeft - fHalfW) / fHalfW : 0.0f;
    const f32 fV = fHalfH > 0.0f ? (fScreenY - fTop - fHalfH) / fHalfH : 0.0f;
    // y grows downwards and z is +near, so negate both to compare with m_aCorner. With the Reset
    // lens and the 960 x 544 layout, pixel (960, 272) gives about (0.736, 0, 1).
    pOut->Set(fU * t * m_fNear * m_fAspect, fV * t * m_fNear, m_fNear, 1.0f);
}
