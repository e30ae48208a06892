// The root of an instance's node tree: its clock and its done state.
//
// Time counts in ticks (10000 to the update unit); a step of dt adds
// trunc(dt x 10000), saturating at the largest tick count so an endless
// effect never overflows its clock. The duration is the file's duration
// word x 10000 ticks, 0 meaning no limit. An instance whose tree is empty is
// done from the start; one past its duration is done until restarted.
#pragma once

#include "base/types.h"

class CBm3File;

struct Bm3Root {
    void* pNodes;           // the top-level node list; null while the tree is empty
    const CBm3File* pFile;
    f32 fCapacityScale;
    s32 iDuration;          // ticks; 0 = no limit
    s32 iTime;              // ticks since the last restart
    u8 bStopRequested;
};

// Ticks of a step: trunc(dt x 10000) in single precision, saturated to the tick range.
s32 Bm3StepTicks(f32 fStep);

void Bm3RootInit(Bm3Root* pRoot, const CBm3File* pFile);
bool Bm3RootIsDone(const Bm3Root* pRoot);
void Bm3RootRestart(Bm3Root* pRoot);
void Bm3RootCancelStop(Bm3Root* pRoot);
// One step of dt; nothing runs once the instance is done.
void Bm3RootUpdate(Bm3Root* pRoot, f32 fStep);
