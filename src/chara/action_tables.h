// The two built-in action tables of every character: the action-motion map
// (which motion and loop flag each action plays) and the action parameter
// table (gravity, turn speed, heading rule, the cancel window and, for each
// requested category, the window of action time in which a request is
// accepted). Category 3 (attack) has neither: attacks take both from the
// current action record. Read-only after static initialisation.
#pragma once

#include "base/types.h"

constexpr s32 ACTION_CATEGORY_COUNT = 10;
constexpr f32 ACTION_WINDOW_NEVER = -16777216.0f;
constexpr f32 ACTION_WINDOW_NO_END = 16777216.0f;

struct ActionMotionPair {
    s32 nMotion;  // motion index 0..118, -1 none
    s32 bLoop;
};

struct ActionParam {
    f32 fGravity;     // vertical speed lost per time unit
    f32 fTurnSpeed;   // degrees per time unit
    u8 bFollowRot;    // wanted heading reset to the rotation after a turn step
    f32 fWordA;       // cancel window start; ACTION_WINDOW_NEVER: none
    f32 afOpenFrom[ACTION_CATEGORY_COUNT];
    f32 fWordB;       // cancel window end; ACTION_WINDOW_NO_END: no end
    f32 afOpenUntil[ACTION_CATEGORY_COUNT];
};

// One category's array of the built-in map (null array for category 3).
struct ActionMotionMap {
    const ActionMotionPair* apPairs[ACTION_CATEGORY_COUNT];
    s32 anCount[ACTION_CATEGORY_COUNT];
};

const ActionMotionMap* GetBuiltinActionMotionMap();
// The pair of (category, number); null for category 3 and out of range.
const ActionMotionPair* FindActionMotionPair(const ActionMotionMap* pMap, s32 iCat, s32 iNo);
// The parameter record of (category, number); null for category 3 and
// out of range.
const ActionParam* GetActionParam(s32 iCat, s32 iNo);
