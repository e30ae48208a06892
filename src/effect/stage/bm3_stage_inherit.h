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
void Bm3StageInitInherit1(Bm3StageContext* pContext);
void Bm3StageSetInherit1(Bm3StageContext* pContext);
void Bm3StageApplyInherit1(Bm3StageContext* pContext);
void Bm3StageSetInherit2(Bm3StageContext* pContext);
void Bm3StageApplyInherit2(Bm3StageContext* pContext);
void Bm3StageInitInherit3(Bm3StageContext* pContext);
void Bm3StageSetInherit3(Bm3StageContext* pContext);
void Bm3StageApplyInherit3(Bm3StageContext* pContext);
void Bm3StageInitInherit4(Bm3StageContext* pContext);
void Bm3StageSetInherit4(Bm3StageContext* pContext);
void Bm3StageApplyInherit4(Bm3StageContext* pContext);
void Bm3StageInitInherit5(Bm3StageContext* pContext);
void Bm3StageSetInherit5(Bm3StageContext* pContext);
void Bm3StageApplyInherit5(Bm3StageContext* pContext);
void Bm3StageSetInherit6(Bm3StageContext* pContext);
void Bm3StageApplyInherit6(Bm3StageContext* pContext);
void Bm3StageInitInherit7(Bm3StageContext* pContext);
void Bm3StageSetInherit7(Bm3StageContext* pContext);
void Bm3StageApplyInherit7(Bm3StageContext* pContext);
void Bm3StageSetInherit8(Bm3StageContext* pContext);
void Bm3StageApplyInherit8(Bm3StageContext* pContext);
void Bm3StageInitInherit9(Bm3StageContext* pContext);
void Bm3StageSetInherit9(Bm3StageContext* pContext);
void Bm3StageApplyInherit9(Bm3StageContext* pContext);
void Bm3StageInitInherit10(Bm3StageContext* pContext);
void Bm3StageSetInherit10(Bm3StageContext* pContext);
void Bm3StageApplyInherit10(Bm3StageContext* pContext);
void Bm3StageInitInherit11(Bm3StageContext* pContext);
void Bm3StageSetInherit11(Bm3StageContext* pContext);
void Bm3StageApplyInherit11(Bm3StageContext* pContext);
void Bm3StageInitInherit12(Bm3StageContext* pContext);
void Bm3StageSetInherit12(Bm3StageContext* pContext);
void Bm3StageApplyInherit12(Bm3StageContext* pContext);
void Bm3StageInitInherit13(Bm3StageContext* pContext);
void Bm3StageSetInherit13(Bm3StageContext* pContext);
void Bm3StageApplyInherit13(Bm3StageContext* pContext);
void Bm3StageInitInherit14(Bm3StageContext* pContext);
void Bm3StageSetInherit14(Bm3StageContext* pContext);
void Bm3StageApplyInherit14(Bm3StageContext* pContext);
void Bm3StageInitInherit15(Bm3StageContext* pContext);
void Bm3StageSetInherit15(Bm3StageContext* pContext);
void Bm3StageApplyInherit15(Bm3StageContext* pContext);
void Bm3StageInitInherit16(Bm3StageContext* pContext);
void Bm3StageSetInherit16(Bm3StageContext* pContext);
void Bm3StageApplyInherit16(Bm3StageContext* pContext);
void Bm3StageInitInherit17(Bm3StageContext* pContext);
void Bm3StageSetInherit17(Bm3StageContext* pContext);
void Bm3StageApplyInherit17(Bm3StageContext* pContext);
