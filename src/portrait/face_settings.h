// Automatic-animation state, settings and properties of an instance.
//
// Property numbers: switches 0, 1, 2 (sway x, y, z), 9 (blink), 12 (gaze),
// 16 (idle waves), 20 (breathing); floats 3..5 (sway interval scales),
// 6..8 (sway amplitudes), 10 (blink interval), 13 (gaze interval), 14, 15
// (gaze limits), 17, 18 (idle wave and breathing speeds); 11 the blink
// weights; 19 the per-channel idle gains. Interval scales and speeds of 0
// are refused; the blink weights must be ≥ 0 with a non-zero sum. A
// refused value or property number sets last error 1 and changes nothing.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Allocates the twelve per-channel arrays and sets every animator default.
// 1, or 0 with last error 3 (nothing stays allocated).
s32 FaceInitAutoState(FaceInstance* pInst);
void FaceFreeAutoState(FaceInstance* pInst);

// Stores the 22 settings words with the checks above.
void FaceApplyAutoSettings(FaceInstance* pInst, const FaceAutoSettings* pSettings);
void FaceSetAutoSwitch(FaceInstance* pInst, s32 nProperty, s32 nValue);
s32 FaceGetAutoSwitch(const FaceInstance* pInst, s32 nProperty);
void FaceSetAutoFloat(FaceInstance* pInst, s32 nProperty, f32 fValue);
f32 FaceGetAutoFloat(const FaceInstance* pInst, s32 nProperty);
void FaceSetBlinkWeights(FaceInstance* pInst, s32 nProperty, const s32* pWeights);
void FaceGetBlinkWeights(const FaceInstance* pInst, s32 nProperty, s32* pWeights);
// Property 19: nChannelCount gains, each clamped to 0..1.
void FaceSetIdleGains(FaceInstance* pInst, s32 nProperty, const f32* pGains);
void FaceGetIdleGains(const FaceInstance* pInst, s32 nProperty, f32* pGains);

// Per-channel waves from a six-entry table (byte-reversed entries when
// bSwapped): channels from 5 reset, then each entry with a channel index
// 1..nChannelCount − 1 stored and switched on. −1 for a null table, else 1.
s32 FaceLoadChannelWaves(FaceInstance* pInst, const FaceChannelWaveTable* pTable, s32 bSwapped);
s32 FaceSetChannelWaves(FaceInstance* pInst, const FaceChannelWaveTable* pTable);
// One wave of channel 5..nChannelCount − 1.
void FaceSetChannelWave(FaceInstance* pInst, s32 nChannel, u32 nDelay, f32 fSpeed, f32 fAmplitude, s32 bOn);
void FaceClearChannelWave(FaceInstance* pInst, s32 nChannel);
// Starts the switched-on waves from channel 5 at the time.
void FaceRestartChannels(FaceInstance* pInst, u32 nTime);
// Lets running waves fade back and stop over the given milliseconds.
void FaceStopChannelWaves(FaceInstance* pInst, s32 nFadeMs);
