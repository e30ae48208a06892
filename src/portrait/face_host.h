// The portrait host: the game side of the face-portrait runtime.
//
// Process level: FaceHostInit once at start-up (after the memory arenas),
// FaceHostStartClock right after it, FaceHostRelease / FaceHostReinit around
// every display change, nothing at shutdown. The runtime's memory comes from
// arena 12. The portrait clock moves only when FaceHostTick runs (once per
// story-scene frame, in the scene's animate step, before the characters
// update), so every portrait of one frame sees the same time.
//
// Per portrait: a FaceHostPortrait per 2-D story character, empty after
// Clear, loaded by Load (with motions from AllocMotions / SetMotion), empty
// again after Release. Every operation on a portrait without an instance
// does nothing or returns its neutral value.
//
// Threads: process-level calls on the main thread while no task frame runs;
// portrait updates and commands on the main thread; Draw and its brackets
// on the drawing thread, never overlapping the updates.
#pragma once

#include "base/types.h"
#include "portrait/face_animators.h"
#include "portrait/face_backend.h"
#include "portrait/face_bmam.h"
#include "portrait/face_host_loader.h"
#include "portrait/face_instance.h"

inline constexpr s32 FACE_HOST_ARENA = 12;
inline constexpr s32 FACE_HOST_GRID = 48;

// The one host context (refilled at every (re)initialisation).
FaceHostContext* FaceHostGetContext();

// Fills the context (back-buffer width, its 16:9 height, the graphics system
// and the device), starts the clock, installs the arena hooks and starts the
// runtime on a 48 × 48 grid: FaceInit's result.
s32 FaceHostInit();
// Clock start = the current tick; returns it.
u32 FaceHostStartClock();
// Portrait time = current tick − clock start (32-bit wrap).
void FaceHostTick();
// The portrait time of the last tick.
s32 FaceHostGetTime();
// The platform clock as a millisecond tick (wraps at 32 bits).
u32 FaceHostGetTickCount();
// Before a display change: the runtime releases its global tables.
s32 FaceHostRelease();
// After a display change: FaceHostInit without restarting the clock.
// Instances, their meshes and textures survive the change.
s32 FaceHostReinit();

// The runtime's memory hooks: arena 12, alignment 4; a size the arena
// cannot take gives null (the runtime reports error 3).
void* FaceHostAlloc(u32 uSize);
int FaceHostFree(void* pBlock);

// Render brackets around a portrait draw: cull mode index 1 before; the
// default stencil operations and the full-screen viewport after.
void FaceHostPrepareDraw();
void FaceHostFinishDraw();

// Advances an instance to the portrait time. While *pbRunning is 1 the
// motion plays and moves / scales the rectangle (x += w·dx, y += h·dy,
// w, h scaled); when the motion has ended *pbRunning becomes 0. Otherwise
// the automatic animation runs and the rectangle is left as it is.
void FaceHostUpdate(FaceInstance* pInst, s32* pX, s32* pY, s32* pW, s32* pH, s32* pbRunning);

// One story character's portrait.
struct FaceHostPortrait {
    FaceInstance* pInstance;
    FaceBmam** ppMotions;                                   // nMotionCount entries, or null
    FaceTexture* apFixedTextures[FACE_HOST_FIXED_SLOTS];
    FaceTexture* apLayerTextures[FACE_HOST_LAYER_SLOTS];
    FaceTexture* pBaseTexture;
    FaceHostLipSyncClip sLipSync;                          // the runtime points at it while it plays
    s32 bMotionRunning;
    s32 nMotionCount;

    // Empty state: no instance, no motions, every texture slot null.
    void Clear();
    // The instance from the "MODEL" block and the base texture from the
    // "TEX" block, with the side files of pszSideFolder when one is named
    // (its settings, layer list, layer pictures and maps; a folder that is
    // not there changes nothing). The channel count, or 0 when the load
    // failed (the instance stays null). A loaded portrait is released first.
    s32 Load(const void* pModel, s32 nModelSize, const void* pTexBlock, s32 nTexSize,
             const char* pszSideFolder = nullptr);
    // n > 0: an array of n null motions; the motion count is n in every case
    // (0 for n ≤ 0).
    void AllocMotions(s32 n);
    // Entry i (0..count−1, with the array present) = the "BMAM" block read
    // as a motion (null for a null block).
    void SetMotion(const void* pBlock, s32 nSize, s32 i);
    // Starts entry i (null outside the list) at the portrait time: 1 started
    // (the running flag set), 0 already the current motion, −1 without an
    // instance.
    s32 PlayMotion(s32 i, s32 nBlendMs, s32 nLoop);
    bool IsMotionIdle() const { return bMotionRunning == 0; }
    void Update(s32* pX, s32* pY, s32* pW, s32* pH);
    // FaceDraw into the w × h rectangle centred (x, y) from the screen
    // centre, y upward; 0 without an instance.
    s32 Draw(s32 x, s32 y, s32 w, s32 h);
    // Lip-sync from an envelope block of uSize bytes (rate at byte 28, count
    // at 40, samples from 44; the block must outlive the clip). A block that
    // does not hold its samples only stops the running lip-sync.
    void PlayLipSync(const void* pEnvelope, u32 uSize, s32 nLeadMs, s32 nTailMs);
    void StopLipSync();
    void HoldLipSync();
    void ResumeLipSync();
    s32 SetLipSyncTracks(s32 a, s32 b, s32 c);
    s32 GetLayerCount() const;
    void SetLayerVisible(s32 nLayerId, s32 bVisible);
    void SetLayerOpacity(s32 nLayerId, f32 fOpacity);
    void SelectPartVariant(s32 nType, s32 nVariant);
    void RestartClock();
    // Frees the instance, its textures and the motions: the empty state.
    void Release();
};
