/*
 * Works out the transform a child node takes from the particle or owner it follows. The Select
 * functions read three inherit words from the node's record and choose a parent matrix function,
 * or null where no evaluation or copy is wanted. Bm3SpawnUnderParticle begins with the neutral
 * transform and then fills it through the chosen evaluation or a plain copy.
 * Bm3EvalParentTransform climbs the chain of parent generators first, then runs this generator's
 * update stages on a copy of the particle, so the particle's own record and slot block are not
 * written.
 */
#include "effect/emitter/bm3_parent_transform.h"

#include <algorithm>
#include <cstring>

#include "effect/runtime/bm3_root.h"

namespace {

// Three consecutive u32 fields in the record. For a sprite they lie at 504, 508 and 512.
struct InheritWords {
    u32 uPosition;
    u32 uRotation;
    u32 uScale;
};

// Returns false for a null file or node and for a type without inherit fields, and then leaves
// *pOut as it was.
bool ReadInherit(const CBm3File* pFile, const Bm3FileNode* pNode, InheritWords* pOut)
{
    u32 uOffset = 0;
    if (pFile == nullptr || pNode == nullptr || !Bm3ParentInheritFields(pNode->uType, &uOffset)) {
        return false;
    }
    pOut->uPosition = pFile->GetField<u32>(pNode, uOffset);
    pOut->uRotation = pFile->GetField<u32>(pNode, uOffset + 4);
    pOut->uScale = pFile->GetField<u32>(pNode, uOffset + 8);
    return true;
}

// Only this exact combination, 0, 1, 1, lets the Select functions below answer null.
bool KeepsRunnerTransform(const InheritWords& w)
{
    return w.uPosition == 0 && w.uRotation == 1 && w.uScale == 1;
}

void Diagonal(f32 a, f32 b, f32 c, f32 afOut[9])
{
    const f32 m[9] = {a, 0, 0, 0, b, 0, 0, 0, c};
    std::memcpy(afOut, m, sizeof(m));
}

}  // namespace

// Turns a quaternion in x, y, z, w order into a 3x3 matrix and multiplies row i by s[i]. The
// formula expects unit length. The quaternion 0, 0, 0, 1 gives the plain diagonal of s; a quarter
// turn about z with s = 2, 3, 4 gives the rows (0, -2, 0), (3, 0, 0), (0, 0, 4).
void Bm3QuatScaleRows(const f32 q[4], const f32 s[3], f32 m[9])
{
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    const f32 r[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
        2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
        2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y),
    };
    for (u32 i = 0; i < 3; ++i) {
        for (u32 j = 0; j < 3; ++j) {
            m[i * 3 + j] = s[i] * r[i * 3 + j];
        }
    }
}

// The four matrix functions share one signature so that a single pointer type can hold them;
// unnamed parameters are inputs the variant does not need.
void Bm3ParentMatrixUniform(const f32*, const f32*, f32 fUniform, const f32*, f32 afOut[9])
{
    Diagonal(fUniform, fUniform, fUniform, afOut);
}

void Bm3ParentMatrixScaleVec(const f32 afScale[3], const f32*, f32, const f32*, f32 afOut[9])
{
    Diagonal(afScale[0], afScale[1], afScale[2], afOut);
}

void Bm3ParentMatrixRotUniform(const f32*, const f32 afQuat[4], f32 fUniform, const f32*, f32 afOut[9])
{
    const f32 afU[3] = {fUniform, fUniform, fUniform};
    Bm3QuatScaleRows(afQuat, afU, afOut);
}

void Bm3ParentMatrixFull(const f32*, const f32*, f32, const f32 afFull[9], f32 afOut[9])
{
    std::memcpy(afOut, afFull, 9 * sizeof(f32));
}

// *puOffset is written only when the result is true. The offsets must match the record layout of
// each node type.
bool Bm3ParentInheritFields(u32 uNodeType, u32* puOffset)
{
    switch (uNodeType) {
    case BM3_NODE_GENERATOR: *puOffset = 200; return true;
    case BM3_NODE_QUAD: *puOffset = 600; return true;
    case BM3_NODE_SPRITE: *puOffset = 504; return true;
    case BM3_NODE_POINT: *puOffset = 304; return true;
    case BM3_NODE_MESH:
    case BM3_NODE_STRIP: *puOffset = 568; return true;
    default: return false;
    }
}

Bm3ParentMatrixFn Bm3SelectParentMatrix(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    InheritWords w{};
    if (!ReadInherit(pFile, pNode, &w)) {
        // Without readable inherit words the full matrix is used, the variant that takes its nine
        // values as given.
        return Bm3ParentMatrixFull;
    }
    if (w.uRotation == 0) {
        // Rotation 0 with scale 0 or 1 needs only a diagonal. The position word plays no part in
        // this choice.
        return w.uScale == 0 ? Bm3ParentMatrixUniform : (w.uScale == 1 ? Bm3ParentMatrixScaleVec : Bm3ParentMatrixFull);
    }
    if (w.uRotation == 1 && w.uScale == 0) {
        return Bm3ParentMatrixRotUniform;
    }
    return Bm3ParentMatrixFull;
}

// Null means that no evaluation is to be done; Bm3SpawnUnderParticle then stays with the neutral
// transform.
Bm3ParentEvalFn Bm3SelectParentEval(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    InheritWords w{};
    if (ReadInherit(pFile, pNode, &w) && KeepsRunnerTransform(w)) {
        return nullptr;
    }
    return Bm3EvalParentTransform;
}

Bm3ParentCopyFn Bm3SelectParentCopy(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    InheritWords w{};
    if (ReadInherit(pFile, pNode, &w) && KeepsRunnerTransform(w)) {
        return nullptr;
    }
    return Bm3CopyParentTransform;
}

void Bm3NeutralParentTransform(f32 afPosition[3], f32 afRotation[4], f32 afScale[3])
{
    for (u32 c = 0; c < 3; ++c) {
        afPosition[c] = 0.0f;
        afScale[c] = 1.0f;
        afRotation[c] = 0.0f;
    }
    // With the zeros above this makes the identity quaternion, w last.
    afRotation[3] = 1.0f;
}

void Bm3SpawnUnderParticle(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], Bm3ParentEvalFn pfnEval,
                           const Bm3GeneratorEval* pGen, const void* pParent)
{
    Bm3NeutralParentTransform(afPosition, afRotation, afScale);
    // A null pfnEval wins even when a parent is given: the outputs stay neutral and no copy is
    // made.
    if (pfnEval == nullptr || pParent == nullptr) {
        return;
    }
    const auto* o = static_cast<const Bm3OwnerRecord*>(pParent);
    if (pGen != nullptr) {
        pfnEval(afPosition, afRotation, afScale, pGen, o);
        return;
    }
    Bm3CopyParentTransform(afPosition, afRotation, afScale, &o->transform);
}

void Bm3CopyParentTransform(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], const Bm3OwnerTransform* pTransform)
{
    // Leaves the outputs alone on null, so callers set them to neutral beforehand.
    if (pTransform == nullptr) {
        return;
    }
    std::memcpy(afScale, pTransform->afScale, 3 * sizeof(f32));
    std::memcpy(afRotation, pTransform->afRotation, 4 * sizeof(f32));
    std::memcpy(afPosition, pTransform->afPosition, 3 * sizeof(f32));
}

// Every early return leaves the three outputs unchanged, so the caller must have filled them with
// usable values first.
void Bm3EvalParentTransform(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], const Bm3GeneratorEval* pGen,
                            const Bm3OwnerRecord* pParticle)
{
    if (pGen == nullptr || pParticle == nullptr || pGen->pNode == nullptr) {
        return;
    }
    // The generator's own parent transform.
    f32 afParentPos[3];
    f32 afParentRot[4];
    f32 afParentScale[3];
    // Needed before either branch, since both the recursion and the copy may return without
    // writing.
    Bm3NeutralParentTransform(afParentPos, afParentRot, afParentScale);
    if (pGen->pParent != nullptr) {
        // A generator below another runs one copy per particle of it: the
        // particle's own parent, when it names one, is the one to follow.
        const Bm3OwnerRecord* pUp =
            pParticle->pOwnerParent != nullptr ? pParticle->pOwnerParent : pGen->pParentParticle;
        // The recursion ends at a generator without a parent, which copies its stored transform
        // instead.
        Bm3EvalParentTransform(afParentPos, afParentRot, afParentScale, pGen->pParent, pUp);
    } else {
        Bm3CopyParentTransform(afParentPos, afParentRot, afParentScale, pGen->pParentTransform);
    }
    // The stages write only a copy of the particle's block.
    if (pGen->uSlotBytes > 0 && (pGen->pScratch == nullptr || pParticle->pData == nullptr)) {
        // A generator without slots needs neither scratch nor data; one with slots cannot run its
        // stages without both.
        return;
    }
    if (pGen->uSlotBytes > 0) {
        std::memcpy(pGen->pScratch, pParticle->pData, pGen->uSlotBytes);
    }
    f32 afMatrix[9];
    Bm3QuatScaleRows(afParentRot, afParentScale, afMatrix);

    Bm3Particle copy{};
    copy.iLifetime = pParticle->iLifetime;
    copy.iAge = pParticle->iAge;
    copy.uHeld = pParticle->uHeld;
    copy.uLooping = pParticle->uLooping;
    copy.pData = pGen->pScratch;
    // Taken before the age moves on below, or a newborn would no longer show as one.
    const bool bNewborn = copy.iAge <= 0;
    const s32 iSpan = Bm3LifeSpan(copy.iLifetime);
    if (iSpan >= copy.iAge) {
        // Added in 64 bits and then clamped, so a large step cannot overflow the 32-bit age.
        const s64 iAge = static_cast<s64>(copy.iAge) + Bm3StepTicks(pGen->fDt);
        copy.iAge = static_cast<s32>(std::clamp<s64>(iAge, -0x7FFFFFFF - 1, 0x7FFFFFFF));
    }
    if (copy.uLooping != 0 && copy.iAge > iSpan) {
        // Wraps into 1 to iSpan, not 0 to iSpan - 1. With a span of 10, age 11 becomes 1 and age
        // 20 becomes 10.
        copy.iAge = (copy.iAge - 1) % iSpan + 1;
    }

    Bm3StageUpdateContext ctx{};
    ctx.pData = pGen->pScratch;
    ctx.pFile = pGen->pFile;
    ctx.pNode = pGen->pNode;
    // The motion stages walk the modules with this cursor, so it has to start at the first one on
    // each run.
    ctx.uModule = Bm3FirstMotionModule(pGen->pFile, pGen->pNode);
    ctx.pRandom = pGen->pRandom;
    ctx.fDt = pGen->fDt;
    ctx.pParticle = &copy;
    ctx.fAgeRatio = static_cast<f32>(copy.iAge) / static_cast<f32>(iSpan);
    ctx.uFirstUpdate = bNewborn ? 1 : 0;
    static const f32 NO_ROTATION[4] = {0, 0, 0, 0};
    static const f32 ZERO[3] = {0, 0, 0};
    ctx.pfNoRotation = NO_ROTATION;
    ctx.pfParentPos = afParentPos;
    ctx.pfParentRot = afParentRot;
    ctx.pfParentScale = afParentScale;
    ctx.pfParentMatrix = afMatrix;
    ctx.pfRotation = ZERO;
    ctx.pfCameraMatrix = pGen->pfCameraMatrix;
    for (u32 c = 0; c < 3; ++c) {
        ctx.afScale[c] = pGen->fUniformScale;
        ctx.afPosition[c] = afParentPos[c];
        ctx.afColor[c] = 1.0f;
        ctx.afFrameScale[c] = pGen->fUniformScale;
    }
    ctx.fAlpha = 1.0f;
    // The other components are zero from ctx{}, which makes this the identity rotation until a
    // stage changes it.
    ctx.afWorldRotation[3] = 1.0f;
    Bm3RunStageList(pGen->pUpdateStages, &ctx);
    // afWorldScale was not seeded above beyond the zeros of ctx{}, so its value here comes from
    // the stages.
    std::memcpy(afPosition, ctx.afPosition, 3 * sizeof(f32));
    std::memcpy(afRotation, ctx.afWorldRotation, 4 * sizeof(f32));
    std::memcpy(afScale, ctx.afWorldScale, 3 * sizeof(f32));
}
