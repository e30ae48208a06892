// Parent functions that every particle-owning node's create installs: the
// parent-matrix callback its update uses, and the function that gives the
// transform its particles are spawned in (evaluating a parent generator
// particle, or copying the owner transform under the root).
//
// A node's inheritance words (position, rotation, scale) choose them:
//   rotation 0, scale 0: diag(u) with the instance's uniform scale u;
//   rotation 0, scale 1: diag of the parent's scale vector;
//   rotation 1, scale 0: the parent's quaternion as a matrix, times u;
//   anything else: the parent's own matrix.
// Position 0 with rotation and scale 1 keeps the runner's spawn transform
// (no function); every other choice installs one. Where no function is
// installed the outputs are neutral: position 0, identity rotation, scale 1.
#pragma once

#include "effect/stage/bm3_stage.h"

// (parent scale vector, rotation quaternion, uniform scale, full matrix) -> 3 x 3.
using Bm3ParentMatrixFn = void (*)(const f32 afScale[3], const f32 afQuat[4], f32 fUniform, const f32 afFull[9],
                                   f32 afOut[9]);

void Bm3ParentMatrixUniform(const f32 afScale[3], const f32 afQuat[4], f32 fUniform, const f32 afFull[9], f32 afOut[9]);
void Bm3ParentMatrixScaleVec(const f32 afScale[3], const f32 afQuat[4], f32 fUniform, const f32 afFull[9],
                             f32 afOut[9]);
void Bm3ParentMatrixRotUniform(const f32 afScale[3], const f32 afQuat[4], f32 fUniform, const f32 afFull[9],
                               f32 afOut[9]);
void Bm3ParentMatrixFull(const f32 afScale[3], const f32 afQuat[4], f32 fUniform, const f32 afFull[9], f32 afOut[9]);

// The rows of a quaternion's rotation, each scaled by a component of afScale.
void Bm3QuatScaleRows(const f32 afQuat[4], const f32 afScale[3], f32 afOut[9]);

// Record offsets of the inheritance words (position, rotation, scale) of a
// node type; false for a type without them.
bool Bm3ParentInheritFields(u32 uNodeType, u32* puOffset);

Bm3ParentMatrixFn Bm3SelectParentMatrix(const CBm3File* pFile, const Bm3FileNode* pNode);

// A generator instance as a parent evaluation sees it.
struct Bm3GeneratorEval {
    const CBm3File* pFile;
    const Bm3FileNode* pNode;                   // the generator record
    const Bm3StageList* pUpdateStages;
    Bm3Rand* pRandom;                           // the generator's random source (advances)
    u8* pScratch;                               // scratch block of uSlotBytes
    u32 uSlotBytes;
    f32 fDt;
    f32 fUniformScale;
    const f32* pfCameraMatrix;
    // Where the generator itself hangs: under a generator particle (pParent,
    // pParentParticle) or under a stored transform.
    const Bm3GeneratorEval* pParent;
    const Bm3OwnerRecord* pParentParticle;
    const Bm3OwnerTransform* pParentTransform;
};

using Bm3ParentEvalFn = void (*)(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], const Bm3GeneratorEval* pGen,
                                 const Bm3OwnerRecord* pParticle);
using Bm3ParentCopyFn = void (*)(f32 afPosition[3], f32 afRotation[4], f32 afScale[3],
                                 const Bm3OwnerTransform* pTransform);

// Where a generator particle will be after the current step, computed on a
// scratch copy of its block: the particle is never changed (the generator's
// random source advances as the stages draw). Outputs untouched when the
// generator or the particle is missing.
void Bm3EvalParentTransform(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], const Bm3GeneratorEval* pGen,
                            const Bm3OwnerRecord* pParticle);
// Copies scale, rotation and position of a transform record; untouched when null.
void Bm3CopyParentTransform(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], const Bm3OwnerTransform* pTransform);
// The spawn-transform functions of a node; null keeps the runner's transform.
Bm3ParentEvalFn Bm3SelectParentEval(const CBm3File* pFile, const Bm3FileNode* pNode);
Bm3ParentCopyFn Bm3SelectParentCopy(const CBm3File* pFile, const Bm3FileNode* pNode);
// The spawn transform below a generator particle (pParent, an owner
// record): neutral without an evaluation function or parent; else the
// evaluation of the particle by its generator, or the particle where it
// stands when there is no generator to evaluate.
void Bm3SpawnUnderParticle(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], Bm3ParentEvalFn pfnEval,
                           const Bm3GeneratorEval* pGen, const void* pParent);
// Neutral outputs: position 0, identity rotation, scale 1.
void Bm3NeutralParentTransform(f32 afPosition[3], f32 afRotation[4], f32 afScale[3]);
