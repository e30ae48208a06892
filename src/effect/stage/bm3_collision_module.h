// The collision motion module (type 14): keeps particles on one side of a
// plane, outside or inside a sphere, or out of a box, and bounces their
// velocity off the surface they meet. Like the other motion modules it keeps
// its own offset and adds it to the update context's afPosition; it also
// remembers the particle's position at the end of the previous update so it
// can find surfaces crossed between two updates.
//
// Slot (22 floats): 0-2 reserved, 3-5 plane normal, 6-8 size, 9-11 collider
// position, 12-14 rotation (radians), 15-17 offset, 18-20 last position,
// 21 side (0 until measured; its sign keeps the particle on its first side
// of a plane or sphere).
//
// A previous position within 1e-6 of the origin on every axis counts as a
// first update: the stage only records the position (the offset is not
// added that frame). The bounce goes through the update context's
// pfVelocitySlot, and only when a velocity-keeping position stage set it.
#pragma once

#include "effect/stage/bm3_stage.h"

void Bm3StageInitCollision(Bm3StageContext* c);
void Bm3StageStepCollision(Bm3StageContext* c);
