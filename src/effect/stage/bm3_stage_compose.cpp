/*
 * Builds a particle's world matrix and derives its world scale and world quaternion, all written
 * to the update context. Each stage assembles a scaled 3 x 3 matrix from the context's angles,
 * scale, parent and camera data, then hands it to one shared finishing step. The axis-aligned
 * forms start from the Euler result and re-aim its rows first; the billboard form starts from the
 * camera's rows instead. Stages that set the parent pointers, the rotation or the position have to
 * run before these, since the values are read as they stand.
 */
#include "effect/stage/bm3_stage_compose.h"

#include <cmath>
#include <cstring>

namespace {

using Mat3 = f32[9];

const f32 BM3_STAGE_COMPOSE_IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const f32 UNIT_SCALE[3] = {1, 1, 1};

// The product is built in a local array, so out may be the same array as a or b; EulerWorld relies
// on this when it multiplies e in place.
void Bm3StageComposeMultiply(const f32 a[9], const f32 b[9], f32 out[9])
{
    f32 r[9];
    for (u32 i = 0; i < 3; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
    }
    std::memcpy(out, r, sizeof(r));
}

// The sine sits above the diagonal because vectors are rows: at 90 degrees the Y row becomes (0,
// 0, 1), so Y turns to Z.
void RotX(f32 a, f32 m[9])
{
    const f32 s = std::sin(a), c = std::cos(a);
    const f32 r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    std::memcpy(m, r, sizeof(r));
}

void RotY(f32 a, f32 m[9])
{
    const f32 s = std::sin(a), c = std::cos(a);
    const f32 r[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    std::memcpy(m, r, sizeof(r));
}

void RotZ(f32 a, f32 m[9])
{
    const f32 s = std::sin(a), c = std::cos(a);
    const f32 r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    std::memcpy(m, r, sizeof(r));
}

// The downcast holds only if the context really is an update context, so these stages belong in an
// update list.
Bm3StageUpdateContext* Bm3StageComposeUpdate(Bm3StageContext* p)
{
    return static_cast<Bm3StageUpdateContext*>(p);
}

const f32* Angles(const Bm3StageUpdateContext* c)
{
    static const f32 ZERO[3] = {0, 0, 0};
    return c->pfRotation != nullptr ? c->pfRotation : ZERO;
}

// Steps 1 to 3 of the Euler forms.
void EulerWorld(const Bm3StageUpdateContext* c, bool bXyz, f32 w[9])
{
    const f32* a = Angles(c);
    Mat3 rx, ry, rz, e;
    RotX(a[0], rx);
    RotY(a[1], ry);
    RotZ(a[2], rz);
    // With row vectors the leftmost factor acts first: X, Y, Z in this branch and Z, X, Y in the
    // other.
    if (bXyz) {
        Bm3StageComposeMultiply(rx, ry, e);
        Bm3StageComposeMultiply(e, rz, e);
    } else {
        Bm3StageComposeMultiply(rz, rx, e);
        Bm3StageComposeMultiply(e, ry, e);
    }
    // Scaling whole rows before the parent product stretches the particle along its own axes, not
    // the parent's.
    for (u32 i = 0; i < 3; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            e[i * 3 + j] *= c->afScale[i];
        }
    }
    Bm3StageComposeMultiply(e, c->pfParentMatrix != nullptr ? c->pfParentMatrix : BM3_STAGE_COMPOSE_IDENTITY, w);
}

// Steps 4 and 5: world scale from the row lengths and the quaternion of the
// normalised rows; W stays as computed.
void Bm3StageComposeFinish(Bm3StageUpdateContext* c, const f32 w[9])
{
    std::memcpy(c->afWorldMatrix, w, sizeof(c->afWorldMatrix));
    f32 m[9];
    for (u32 i = 0; i < 3; ++i) {
        const f32 l = std::sqrt(w[i * 3] * w[i * 3] + w[i * 3 + 1] * w[i * 3 + 1] + w[i * 3 + 2] * w[i * 3 + 2]);
        c->afWorldScale[i] = l;
        // A row of near-zero length is not divided, which avoids a division by 0. Scale (2, 1, 0)
        // without a parent gives lengths 2, 1, 0: the first row is halved and the others are
        // copied.
        const bool bKeep = std::fabs(l - 1.0f) < 1e-6f || std::fabs(l) < 1e-6f;
        for (u32 j = 0; j < 3; ++j) {
            m[i * 3 + j] = bKeep ? w[i * 3 + j] : w[i * 3 + j] / l;
        }
    }
    Bm3QuatFromRows(m, c->afWorldRotation);
}

void Compose(Bm3StageContext* p, bool bXyz)
{
    Bm3StageUpdateContext* c = Bm3StageComposeUpdate(p);
    f32 w[9];
    EulerWorld(c, bXyz, w);
    Bm3StageComposeFinish(c, w);
}

void AxisCompose(Bm3StageContext* p, bool bXyz)
{
    Bm3StageUpdateContext* c = Bm3StageComposeUpdate(p);
    f32 w[9];
    EulerWorld(c, bXyz, w);
    // The lengths are taken before the rows are replaced, so the new axes can get the old scale
    // back.
    f32 l[3];
    for (u32 i = 0; i < 3; ++i) {
        l[i] = std::sqrt(w[i * 3] * w[i * 3] + w[i * 3 + 1] * w[i * 3 + 1] + w[i * 3 + 2] * w[i * 3 + 2]);
    }
    const f32* cam = c->pfCameraMatrix;
    const f32 afEye[3] = {cam ? cam[12] : 0.0f, cam ? cam[13] : 0.0f, cam ? cam[14] : 0.0f};
    f32 y[3] = {w[3], w[4], w[5]};
    f32 d[3] = {afEye[0] - c->afPosition[0], afEye[1] - c->afPosition[1], afEye[2] - c->afPosition[2]};
    // With no length in the Y row there is no axis to turn about, and the Euler matrix goes on
    // unchanged.
    if (l[1] > 0.0f) {
        for (f32& v : y) v /= l[1];
        const f32 dy = d[0] * y[0] + d[1] * y[1] + d[2] * y[2];
        // Removing the part of d along y leaves the facing direction square to the axis. For y =
        // (0, 1, 0) and d = (3, 5, 4), dy is 5 and z is (3, 0, 4), normalised to (0.6, 0, 0.8); x
        // = y cross z is then (0.8, 0, -0.6).
        f32 z[3] = {d[0] - dy * y[0], d[1] - dy * y[1], d[2] - dy * y[2]};
        const f32 zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
        if (zl > 0.0f) {
            for (f32& v : z) v /= zl;
            const f32 x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]};
            for (u32 j = 0; j < 3; ++j) {
                w[j] = x[j] * l[0];
                w[3 + j] = y[j] * l[1];
                w[6 + j] = z[j] * l[2];
            }
        }
    }
    Bm3StageComposeFinish(c, w);
}

}  // namespace

// The signs match Bm3BuildParticleMatrix, where m10 - m01 is 4wz for unit scale. The trace branch
// needs a clearly positive trace; otherwise the largest diagonal element is picked to keep the
// root and the divisor away from 0. A half turn about X, diagonal (1, -1, -1), gives t = 4 and the
// quaternion (1, 0, 0, 0).
void Bm3QuatFromRows(const f32 m[9], f32 q[4])
{
    const f32 m00 = m[0], m01 = m[1], m02 = m[2];
    const f32 m10 = m[3], m11 = m[4], m12 = m[5];
    const f32 m20 = m[6], m21 = m[7], m22 = m[8];
    const f32 fTrace = m00 + m11 + m22;
    if (fTrace > 1e-6f) {
        const f32 s = 0.5f / std::sqrt(fTrace + 1.0f);
        q[0] = (m21 - m12) * s;
        q[1] = (m02 - m20) * s;
        q[2] = (m10 - m01) * s;
        q[3] = 0.25f / s;
    } else if (m00 > m11 && m00 > m22) {
        const f32 t = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        q[0] = t / 4.0f;
        q[1] = (m10 + m01) / t;
        q[2] = (m20 + m02) / t;
        q[3] = (m21 - m12) / t;
    } else if (m11 > m22) {
        const f32 t = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        q[0] = (m10 + m01) / t;
        q[1] = t / 4.0f;
        q[2] = (m21 + m12) / t;
        q[3] = (m02 - m20) / t;
    } else {
        const f32 t = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        q[0] = (m20 + m02) / t;
        q[1] = (m21 + m12) / t;
        q[2] = t / 4.0f;
        q[3] = (m10 - m01) / t;
    }
}

void Bm3StageComposeEulerZXY(Bm3StageContext* pContext) { Compose(pContext, false); }
void Bm3StageComposeEulerXYZ(Bm3StageContext* pContext) { Compose(pContext, true); }
void Bm3StageComposeAxisBillboardZXY(Bm3StageContext* pContext) { AxisCompose(pContext, false); }
void Bm3StageComposeAxisBillboardXYZ(Bm3StageContext* pContext) { AxisCompose(pContext, true); }

void Bm3StageComposeBillboard(Bm3StageContext* pContext)
{
    Bm3StageUpdateContext* c = Bm3StageComposeUpdate(pContext);
    // The parent matrix is not used here, so the inherited scale has to be multiplied in
    // separately; a null pointer counts as 1.
    const f32* pfInherit = c->pfParentScale != nullptr ? c->pfParentScale : UNIT_SCALE;
    Mat3 rz;
    RotZ(Angles(c)[2], rz);
    f32 cam[9];
    for (u32 i = 0; i < 3; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            // The camera matrix has four floats per row and the identity three, hence the two
            // strides.
            cam[i * 3 + j] = c->pfCameraMatrix != nullptr ? c->pfCameraMatrix[i * 4 + j] : BM3_STAGE_COMPOSE_IDENTITY[i * 3 + j];
        }
    }
    f32 w[9];
    Bm3StageComposeMultiply(rz, cam, w);
    for (u32 i = 0; i < 3; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            w[i * 3 + j] *= c->afScale[i] * pfInherit[i];
        }
    }
    Bm3StageComposeFinish(c, w);
}
