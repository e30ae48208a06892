// Transform-inheritance stages and the integration rules the position and
// texture-layer stages share.
//
// The inheritance mode m (1..17, Bm3TransformInherit) is R + 3 S + 9 T with
// R rotation and S scale each 0 follow the owner, 1 keep the value at birth,
// 2 none, and T translation 0 follow, 1 keep. The init stage copies the kept
// owner values into the slot (translation 3 floats, scale 3, rotation
// quaternion 4, in that order) and leaves room for a 3 x 3 particle matrix
// when rotation or scale is kept. Every update repoints the update context's
// parent pointers at the kept or neutral values (no rotation: the all-zero
// quaternion; no scale: the frame scale) and rebuilds the matrix from them;
// every draw repoints the draw context's pointers the same way (no scale:
// the target scale) and reuses the matrix the last update built. Modes 2, 6
// and 8 keep nothing: no init stage and no slot.
//
// The particle matrix takes points as row vectors: p' = p M equals
// Bm3QuatRotate(q, s * p).
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/stage/bm3_stage.h"

// The stage table of the inheritance modes (row m is mode m; row 0 empty).
// It takes no node fields, so every node type registers the same table.
const Bm3ModuleTable& Bm3InheritTable();

// Builds the 3 x 3 particle matrix (row by row) from a quaternion x, y, z, w
// and a scale. The all-zero quaternion gives the diagonal matrix of the scale.
void Bm3BuildParticleMatrix(const f32 afQuat[4], const f32 afScale[3], f32 afOut[9]);

// value += rate x dt.
void Bm3IntegrateEuler(f32 afValue[3], const f32 afRate[3], const Bm3StageUpdateContext* c);
// Half steps: rate += acc dt/2; value += rate dt; rate += acc dt/2.
void Bm3IntegrateVerlet(f32 afValue[3], f32 afRate[3], const f32 afAcc[3], const Bm3StageUpdateContext* c);
// As Bm3IntegrateEuler, but nothing on the particle's first update.
void Bm3IntegrateEulerAfterBirth(f32 afValue[3], const f32 afRate[3], const Bm3StageUpdateContext* c);
// Whole steps: rate += acc dt; value += rate dt; nothing on the first update.
void Bm3IntegrateSemiImplicitAfterBirth(f32 afValue[3], f32 afRate[3], const f32 afAcc[3],
                                        const Bm3StageUpdateContext* c);

// The stages by mode (m = 1..17; modes 2, 6 and 8 have no init stage).
#define BM3_INHERIT_STAGES(m)                                  \
    void Bm3StageInitInherit##m(Bm3StageContext* pContext);  \
    void Bm3StageSetInherit##m(Bm3StageContext* pContext);   \
    void Bm3StageApplyInherit##m(Bm3StageContext* pContext);
BM3_INHERIT_STAGES(1)
BM3_INHERIT_STAGES(3)
BM3_INHERIT_STAGES(4)
BM3_INHERIT_STAGES(5)
BM3_INHERIT_STAGES(7)
BM3_INHERIT_STAGES(9)
BM3_INHERIT_STAGES(10)
BM3_INHERIT_STAGES(11)
BM3_INHERIT_STAGES(12)
BM3_INHERIT_STAGES(13)
BM3_INHERIT_STAGES(14)
BM3_INHERIT_STAGES(15)
BM3_INHERIT_STAGES(16)
BM3_INHERIT_STAGES(17)
#undef BM3_INHERIT_STAGES
void Bm3StageSetInherit2(Bm3StageContext* pContext);
void Bm3StageApplyInherit2(Bm3StageContext* pContext);
void Bm3StageSetInherit6(Bm3StageContext* pContext);
void Bm3StageApplyInherit6(Bm3StageContext* pContext);
void Bm3StageSetInherit8(Bm3StageContext* pContext);
void Bm3StageApplyInherit8(Bm3StageContext* pContext);
