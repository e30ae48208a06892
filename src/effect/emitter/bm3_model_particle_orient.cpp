/*
 * Picks an orientation variant from a node's mode and two flags, maps it to a draw function, and
 * implements those functions. Each draw function multiplies the particle's size and rotation with
 * a frame taken from the owner, the camera, a target point or the motion, then writes the result
 * to afBasis. The motion-aligned ones depend on a per-particle slot: the init stage fills it, the
 * step stage refreshes position and direction, and the draw stage reads the direction. All three
 * move the shared cursor by the same slot size, so these strides must stay equal.
 */
#include "effect/emitter/bm3_model_particle_orient.h"

#include <cmath>
#include <cstring>

#include "effect/emitter/bm3_model_particle_node.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_motion_module.h"

namespace {

struct V3 {
    f32 x, y, z;
};
struct M3 {
    f32 m[9];
};

V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Mul(V3 a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
f32 Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 Length(V3 a) { return std::sqrt(Dot(a, a)); }
// Divided by its length when that is not 0; a zero vector stays zero.
V3 Normalize(V3 a)
{
    const f32 q = Dot(a, a);
    if (q > 0.0f) {
        return Mul(a, 1.0f / std::sqrt(q));
    }
    return a;
}
// Keeps acos inside its domain: rounding can make the dot product of two unit vectors 1.0000001,
// for which acos returns NaN.
f32 Clamp1(f32 v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

V3 Bm3ModelParticleOrientLoad(const f32* p) { return {p[0], p[1], p[2]}; }
V3 Row(const M3& a, u32 r) { return {a.m[3 * r], a.m[3 * r + 1], a.m[3 * r + 2]}; }
void SetRow(M3* a, u32 r, V3 v)
{
    a->m[3 * r] = v.x;
    a->m[3 * r + 1] = v.y;
    a->m[3 * r + 2] = v.z;
}
M3 Rows(V3 a, V3 b, V3 c)
{
    M3 r{};
    SetRow(&r, 0, a);
    SetRow(&r, 1, b);
    SetRow(&r, 2, c);
    return r;
}
M3 Bm3ModelParticleOrientIdentity() { return Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}); }
M3 Diag(f32 a, f32 b, f32 c) { return Rows({a, 0, 0}, {0, b, 0}, {0, 0, c}); }
// A null scale counts as 1 on all three axes.
M3 DiagOf(const f32* p) { return p != nullptr ? Diag(p[0], p[1], p[2]) : Bm3ModelParticleOrientIdentity(); }
M3 Load9(const f32* p)
{
    M3 r = Bm3ModelParticleOrientIdentity();
    if (p != nullptr) {
        std::memcpy(r.m, p, sizeof(r.m));
    }
    return r;
}
M3 Mul(const M3& a, const M3& b)
{
    M3 r{};
    for (u32 i = 0; i < 3; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            r.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
        }
    }
    return r;
}

// Rotations for row vectors.
M3 Rx(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return Rows({1, 0, 0}, {0, c, s}, {0, -s, c});
}
M3 Ry(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return Rows({c, 0, -s}, {0, 1, 0}, {s, 0, c});
}
M3 Rz(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return Rows({c, s, 0}, {-s, c, 0}, {0, 0, 1});
}

// v turned by angle about the unit axis k (right-handed).
V3 TurnAbout(V3 v, V3 k, f32 c, f32 s)
{
    // Rodrigues' formula; k must have length 1. With a zero k only v * c is left, which returns v
    // unchanged just when the angle is 0.
    return Add(Add(Mul(v, c), Mul(Cross(k, v), s)), Mul(k, Dot(k, v) * (1.0f - c)));
}
M3 TurnRows(const M3& a, V3 k, f32 fAngle)
{
    const f32 c = std::cos(fAngle), s = std::sin(fAngle);
    M3 r{};
    for (u32 i = 0; i < 3; ++i) {
        SetRow(&r, i, TurnAbout(Row(a, i), k, c, s));
    }
    return r;
}
// Every row of a turned from the unit vector u onto the unit vector d.
M3 TurnOnto(const M3& a, V3 u, V3 d)
{
    // Example: u = (0,1,0), d = (1,0,0) gives the axis (0,0,-1) and 90 degrees, which takes u to
    // d. Equal vectors give a zero axis and angle 0, so the rows stay. Opposite vectors have no
    // usable axis and would negate all three rows, so callers handle that case before calling.
    return TurnRows(a, Normalize(Cross(u, d)), std::acos(Clamp1(Dot(u, d))));
}

Bm3StageDrawContext* Draw(Bm3StageContext* p)
{
    // The cast has no run-time check; p must really be a draw context.
    return static_cast<Bm3StageDrawContext*>(p);
}

// The camera's frame rows and position; the identity at the origin without a pass.
M3 CameraFrame(const Bm3StageDrawContext* c)
{
    if (c->pTarget == nullptr) {
        return Bm3ModelParticleOrientIdentity();
    }
    const f32* v = c->pTarget->afInverseView;
    // The inverse view has four floats per row, hence the offsets 0, 4 and 8; the fourth float of
    // each row is skipped. The position starts at 12.
    return Rows(Bm3ModelParticleOrientLoad(v), Bm3ModelParticleOrientLoad(v + 4), Bm3ModelParticleOrientLoad(v + 8));
}
V3 CameraPos(const Bm3StageDrawContext* c)
{
    return c->pTarget != nullptr ? Bm3ModelParticleOrientLoad(c->pTarget->afInverseView + 12) : V3{0, 0, 0};
}

// As the left factor this scales whole rows, so the length of each model axis carries its size.
M3 Size(const Bm3StageDrawContext* c) { return Diag(c->afSize[0], c->afSize[1], c->afSize[2]); }
M3 EulerZxy(const Bm3StageDrawContext* c)
{
    return Mul(Mul(Rz(c->afRotation[2]), Rx(c->afRotation[0])), Ry(c->afRotation[1]));
}
M3 EulerXyz(const Bm3StageDrawContext* c)
{
    return Mul(Mul(Rx(c->afRotation[0]), Ry(c->afRotation[1])), Rz(c->afRotation[2]));
}
// S Rz(rz), the start of the camera-facing forms.
M3 SizeRoll(const Bm3StageDrawContext* c) { return Mul(Size(c), Rz(c->afRotation[2])); }

// The byte count comes from afBasis, which therefore must not be larger than the nine floats of
// M3.
void Store(Bm3StageDrawContext* c, const M3& a) { std::memcpy(c->afBasis, a.m, sizeof(c->afBasis)); }

// The frame F keeps its y row and turns about it until its z row lies in
// the plane of that row and the line of sight, on the camera's side.
M3 AxialTurn(const Bm3StageDrawContext* c, const M3& f)
{
    // The y row must not be zero, or both cross products vanish; callers test this first. Example:
    // y row (0,1,0) and sight line (0,0,-1) give r = (1,0,0) and a z row along (0,0,1), back
    // toward the camera. The old lengths of rows 0 and 2 are put back, because the new directions
    // are unit vectors.
    const V3 f1 = Row(f, 1);
    const V3 v = Normalize(Sub(Bm3ModelParticleOrientLoad(c->afPosition), CameraPos(c)));
    const V3 r = Normalize(Cross(v, f1));
    return Rows(Mul(r, Length(Row(f, 0))), f1, Mul(Normalize(Cross(r, f1)), Length(Row(f, 2))));
}

// Rows (r, d x r, d) facing along d with r = normalize(up x d).
M3 FacingFrame(V3 up, V3 d)
{
    // Example: up = (0,1,0) and d = (0,0,1) give the identity. When up and d are parallel, r is
    // zero and so are the first two rows.
    const V3 r = Normalize(Cross(up, d));
    return Rows(r, Cross(d, r), d);
}

void FaceToward(Bm3StageDrawContext* c, V3 target)
{
    const V3 d = Normalize(Sub(target, Bm3ModelParticleOrientLoad(c->afPosition)));
    const M3 b = FacingFrame(Row(CameraFrame(c), 1), d);
    // The parent scale comes after the roll, so it stretches along the axes of the facing frame
    // and not along the model's own. With a 90 degree roll and parent scale (2,1,1), it is the
    // model's y axis that doubles.
    Store(c, Mul(Mul(SizeRoll(c), DiagOf(c->pfParentScale)), b));
}

void FaceAwayWorldUp(Bm3StageDrawContext* c, V3 from)
{
    // Here d runs from the given point to the particle, the reverse of FaceToward, so the z row
    // points away from that point. The parent scale plays no part in this form.
    const V3 d = Normalize(Sub(Bm3ModelParticleOrientLoad(c->afPosition), from));
    const V3 up = {0.0f, 1.0f, 0.0f};
    const V3 k = Cross(up, d);
    // Directly above or below the point, or exactly on it, up x d is zero and gives no right axis.
    // The identity then leaves just size and roll.
    const M3 b = Dot(k, k) > 0.0f ? FacingFrame(up, d) : Bm3ModelParticleOrientIdentity();
    Store(c, Mul(SizeRoll(c), b));
}

// Reads the direction of the motion slot and moves past it; false (and a
// zero basis: the model is hidden) when the particle has not moved.
bool MotionDirection(Bm3StageDrawContext* c, V3* pDir)
{
    const f32* s = Bm3SlotFloats(c);
    *pDir = Bm3ModelParticleOrientLoad(s + 3);
    // The cursor moves before the test, so a hidden particle uses up the same bytes as a visible
    // one.
    c->uCursor += BM3_MODEL_MOTION_SLOT_BYTES;
    // The step stage stores a unit vector or zero. A unit vector has at least one component of
    // 0.577 or more in size, so the small limit cleanly separates the two.
    if (std::fabs(pDir->x) < 1e-6f && std::fabs(pDir->y) < 1e-6f && std::fabs(pDir->z) < 1e-6f) {
        std::memset(c->afBasis, 0, sizeof(c->afBasis));
        return false;
    }
    return true;
}

// The owner frame with its y axis turned onto d.
M3 AlignOwner(const Bm3StageDrawContext* c, V3 d)
{
    const M3 p = Load9(c->pfParentMatrix);
    const V3 u = Normalize(Row(p, 1));
    const V3 k = Cross(u, d);
    // The squared sine of the angle between the axes: below about 0.001 radians the cross product
    // is too short to give a reliable axis.
    if (Dot(k, k) > 1e-6f) {
        return TurnOnto(p, u, d);
    }
    // Nearly the same direction, or an owner y row of zero, where u and the dot product are 0: the
    // owner frame is used as it is.
    if (Dot(u, d) >= 0.0f) {
        return p;
    }
    // Nearly opposite: negating x and y is a half turn about z, which reverses y without mirroring
    // the frame. Row lengths, and with them the owner's scale, are kept.
    M3 a = p;
    SetRow(&a, 0, Mul(Row(p, 0), -1.0f));
    SetRow(&a, 1, Mul(Row(p, 1), -1.0f));
    return a;
}

// The world frame with its y axis turned onto d.
M3 AlignWorld(V3 d)
{
    const V3 up = {0.0f, 1.0f, 0.0f};
    const V3 k = Cross(up, d);
    if (Dot(k, k) > 0.0f) {
        return TurnOnto(Bm3ModelParticleOrientIdentity(), up, d);
    }
    // Here d is straight up or down. Up gives angle 0 and the identity; down gives a half turn
    // about z, with x and y negated.
    return Rz(std::acos(Clamp1(d.y)));
}

// G turned about d until its z axis faces the camera as far as the turn allows.
M3 TwistTowardCamera(const Bm3StageDrawContext* c, const M3& g, V3 d)
{
    const V3 z = Normalize(Row(g, 2));
    // The turn about d cannot change the part of a vector along d, so z and the camera direction
    // are both compared by their parts perpendicular to d.
    const V3 zp = Normalize(Sub(z, Mul(d, Dot(d, z))));
    const V3 cam = Normalize(Sub(CameraPos(c), Bm3ModelParticleOrientLoad(c->afPosition)));
    const V3 cp = Normalize(Sub(cam, Mul(d, Dot(d, cam))));
    f32 fPhi = std::acos(Clamp1(Dot(cp, zp)));
    // acos gives no sign, so the cross product supplies it. Example: d = (0,1,0), zp = (0,0,1), cp
    // = (1,0,0) gives a dot product of -1, so the angle stays +90 degrees and takes zp to cp.
    if (Dot(d, Cross(cp, zp)) > 0.0f) {
        fPhi = -fPhi;
    }
    return TurnRows(g, d, fPhi);
}

}  // namespace

Bm3ModelOrientVariant Bm3ModelOrientVariantOf(u32 uOrientation, u32 uFacingTarget, bool bFlagA, bool bFlagB)
{
    // Mode 2 treats the flags alike, while modes 4 and 5 tell them apart: mode 4 with both set
    // gives the XYZ variant. The facing target matters in mode 2 alone, where any value but 1
    // means the eye.
    const bool bFlag = bFlagA || bFlagB;
    switch (uOrientation) {
    case 0: return BM3_ORIENT_BILLBOARD;
    case 1: return BM3_ORIENT_EULER;
    case 2:
        if (uFacingTarget == 1) {
            return bFlag ? BM3_ORIENT_FACE_CAMERA_WORLD_UP : BM3_ORIENT_FACE_CAMERA;
        }
        return bFlag ? BM3_ORIENT_FACE_EYE_WORLD_UP : BM3_ORIENT_FACE_EYE;
    case 3: return BM3_ORIENT_AXIAL;
    case 4: return bFlagA ? BM3_ORIENT_ALIGN_WORLD_XYZ : (bFlagB ? BM3_ORIENT_ALIGN_WORLD : BM3_ORIENT_ALIGN);
    case 5:
        return bFlagA ? BM3_ORIENT_ALIGN_TWIST_XYZ : (bFlagB ? BM3_ORIENT_ALIGN_TWIST : BM3_ORIENT_ALIGN_AXIAL);
    default: return BM3_ORIENT_NONE;
    }
}

Bm3ModelOrientVariant Bm3ModelChooseOrientVariant(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    // Missing input ends as BM3_ORIENT_NONE, for which Bm3ModelOrientDrawStage returns null, so
    // callers must test the function before calling it.
    if (it == nullptr || it->pFile == nullptr || pNode == nullptr) {
        return BM3_ORIENT_NONE;
    }
    const Bm3ModelNodeView n(it->pFile, pNode);
    return Bm3ModelOrientVariantOf(n.modelOrientation(), n.modelFacingTarget(), it->bStepModeA != 0,
                                   it->bStepModeB != 0);
}

Bm3StageFunc Bm3ModelOrientDrawStage(u32 uVariant)
{
    switch (uVariant) {
    case BM3_ORIENT_EULER: return Bm3StageApplyModelEuler;
    case BM3_ORIENT_BILLBOARD: return Bm3StageApplyModelBillboard;
    case BM3_ORIENT_FACE_CAMERA: return Bm3StageApplyModelFaceCamera;
    case BM3_ORIENT_FACE_CAMERA_WORLD_UP: return Bm3StageApplyModelFaceCameraWorldUp;
    case BM3_ORIENT_FACE_EYE: return Bm3StageApplyModelFaceEye;
    case BM3_ORIENT_FACE_EYE_WORLD_UP: return Bm3StageApplyModelFaceEyeWorldUp;
    case BM3_ORIENT_AXIAL: return Bm3StageApplyModelAxial;
    case BM3_ORIENT_ALIGN: return Bm3StageApplyModelAlign;
    case BM3_ORIENT_ALIGN_WORLD_XYZ: return Bm3StageApplyModelAlignWorldXyz;
    case BM3_ORIENT_ALIGN_WORLD: return Bm3StageApplyModelAlignWorld;
    case BM3_ORIENT_ALIGN_AXIAL: return Bm3StageApplyModelAlignAxial;
    case BM3_ORIENT_ALIGN_TWIST_XYZ: return Bm3StageApplyModelAlignTwistXyz;
    case BM3_ORIENT_ALIGN_TWIST: return Bm3StageApplyModelAlignTwist;
    default: return nullptr;
    }
}

void Bm3StageInitModelMotion(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageInitContext*>(p);
    f32* s = Bm3SlotFloats(c);
    // The start position in world space: scaled, turned by the emitter's
    // rotation, moved by its position.
    static constexpr f32 ONES[3] = {1.0f, 1.0f, 1.0f};
    static constexpr f32 NO_TURN[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Each emitter pointer may be null and then has no effect. Example: start (1,0,0), scale 2 on
    // each axis, no turn and emitter position (5,0,0) store (7,0,0).
    const f32* pScale = c->pfEmitterScale != nullptr ? c->pfEmitterScale : ONES;
    const f32 afScaled[3] = {c->afStartPos[0] * pScale[0], c->afStartPos[1] * pScale[1],
                             c->afStartPos[2] * pScale[2]};
    f32 afTurned[3];
    Bm3QuatRotate(c->pfEmitterRot != nullptr ? c->pfEmitterRot : NO_TURN, afScaled, afTurned);
    V3 w = Bm3ModelParticleOrientLoad(afTurned);
    if (c->pfEmitterPos != nullptr) {
        w = Add(w, Bm3ModelParticleOrientLoad(c->pfEmitterPos));
    }
    s[0] = w.x;
    s[1] = w.y;
    s[2] = w.z;
    // With a zero direction, a particle drawn before its first step is hidden by MotionDirection.
    s[3] = s[4] = s[5] = 0.0f;
    c->uCursor += BM3_MODEL_MOTION_SLOT_BYTES;
}

void Bm3StageStepModelMotion(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    f32* s = Bm3SlotFloats(c);
    const V3 pos = Bm3ModelParticleOrientLoad(c->afPosition);
    // The old position must be read before the slot is overwritten below. Example: from (1,0,0) to
    // (1,3,4) the difference is (0,3,4), stored as (0,0.6,0.8). A step without movement stores
    // zero again, so a particle that stops is hidden.
    const V3 delta = Sub(pos, Bm3ModelParticleOrientLoad(s));
    const V3 d = Normalize(delta);
    s[0] = pos.x;
    s[1] = pos.y;
    s[2] = pos.z;
    s[3] = d.x;
    s[4] = d.y;
    s[5] = d.z;
    c->uCursor += BM3_MODEL_MOTION_SLOT_BYTES;
}

void Bm3StageApplyModelEuler(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    Store(c, Mul(Mul(Size(c), EulerZxy(c)), Load9(c->pfParentMatrix)));
}

void Bm3StageApplyModelBillboard(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    // The particle's position is not used: equal size, roll and parent scale give equal axes
    // anywhere on screen.
    Store(c, Mul(Mul(SizeRoll(c), DiagOf(c->pfParentScale)), CameraFrame(c)));
}

void Bm3StageApplyModelFaceCamera(Bm3StageContext* p)
{
    // Without a pass, CameraPos is the origin, so the model faces that point.
    FaceToward(Draw(p), CameraPos(Draw(p)));
}

void Bm3StageApplyModelFaceEye(Bm3StageContext* p)
{
    FaceToward(Draw(p), Bm3ModelParticleOrientLoad(Draw(p)->afEye));
}

void Bm3StageApplyModelFaceCameraWorldUp(Bm3StageContext* p)
{
    FaceAwayWorldUp(Draw(p), CameraPos(Draw(p)));
}

void Bm3StageApplyModelFaceEyeWorldUp(Bm3StageContext* p)
{
    FaceAwayWorldUp(Draw(p), Bm3ModelParticleOrientLoad(Draw(p)->afEye));
}

void Bm3StageApplyModelAxial(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    const M3 f = Mul(SizeRoll(c), DiagOf(c->pfParentScale));
    const V3 f1 = Row(f, 1);
    // A y size of 0 leaves no axis to turn about, so the frame is stored unturned.
    Store(c, Dot(f1, f1) > 0.0f ? AxialTurn(c, f) : f);
}

void Bm3StageApplyModelAlign(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    V3 d{};
    if (MotionDirection(c, &d)) {
        // On false the zero basis is already written, so nothing more is stored. Otherwise the
        // Euler turn acts before the alignment, so a turn about x or z tilts the model's y axis
        // away from the motion.
        Store(c, Mul(Mul(Size(c), EulerZxy(c)), AlignOwner(c, d)));
    }
}

void Bm3StageApplyModelAlignAxial(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    V3 d{};
    if (MotionDirection(c, &d)) {
        M3 a = AlignOwner(c, d);
        if (Length(Row(a, 1)) > 0.0f) {
            // The axial turn keeps the y row, so the frame stays aligned with the motion while its
            // z row swings toward the camera.
            a = AxialTurn(c, a);
        }
        Store(c, Mul(Mul(Size(c), EulerZxy(c)), a));
    }
}

void Bm3StageApplyModelAlignWorld(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    V3 d{};
    if (MotionDirection(c, &d)) {
        Store(c, Mul(Mul(Size(c), EulerZxy(c)), AlignWorld(d)));
    }
}

void Bm3StageApplyModelAlignWorldXyz(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    V3 d{};
    if (MotionDirection(c, &d)) {
        Store(c, Mul(Mul(Size(c), EulerXyz(c)), AlignWorld(d)));
    }
}

void Bm3StageApplyModelAlignTwist(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    V3 d{};
    if (MotionDirection(c, &d)) {
        // The twist acts on the finished product, size and Euler turn included, whereas the axial
        // variant turns the frame alone before they are multiplied in.
        Store(c, TwistTowardCamera(c, Mul(Mul(Size(c), EulerZxy(c)), AlignWorld(d)), d));
    }
}

void Bm3StageApplyModelAlignTwistXyz(Bm3StageContext* p)
{
    Bm3StageDrawContext* c = Draw(p);
    V3 d{};
    if (MotionDirection(c, &d)) {
        Store(c, TwistTowardCamera(c, Mul(Mul(Size(c), EulerXyz(c)), AlignWorld(d)), d));
    }
}
