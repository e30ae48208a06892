// Effect requests and playing-effect slots of the action stage. Requests
// for one cue within a short window merge into one record that plays the
// cue once and again on every sixth repetition, at the position nearest to
// the camera. Every effect that plays takes one of 18 slots: one cue sounds
// at most six times at once, and with every slot busy the oldest of the
// lowest priority is stolen. Effects beyond the cut-off distance from the
// camera (GetSeMaxDistance, 3500) are not played.
//
// Life: ResetSeSystem at the start and end of a stage; BindSeCamera and
// BindActSeBank once the stage's camera and banks exist; UpdateSe every
// frame. Called on the stage's update thread; no lock.
#pragma once

#include "system/vector.h"
#include "base/types.h"

constexpr s32 SE_REQUEST_MAX = 10;
constexpr s32 SE_SLOT_MAX = 18;
constexpr s32 SE_CUE_INSTANCE_MAX = 6;
constexpr s32 SE_REPLAY_EVERY = 6;   // merged requests play again at 6, 12, 18, ...
constexpr f32 SE_REQUEST_LIFE = 6.0f;  // frame steps (12 frames)
constexpr s32 ACT_SE_HIT_CUE = 151;
constexpr s32 ACT_SE_CUE_91 = 91;

struct SeRequest {
    s32 nCueId;
    s32 nCount;       // requests merged so far
    f32 fLife;        // frame steps left; in use while above 0
    s32 nPlayedAt;    // nCount at the last play; 0 before the first
    u8 bHasPos;
    Vector3 vPos;
    Vector3 vDir;     // (0, 1, 0) when none was given
    s32 nPriority;
};

struct SeSlot {
    u8 bUsed;
    s32 nCueId;
    s32 nPriority;
    f32 fAge;         // frame steps since it started
    s32 nVoice;
};

// The action stage's camera, reached through its camera manager. The
// default has no camera manager: no distance test is made.
class CSeCameraLinks {
public:
    virtual ~CSeCameraLinks() = default;
    // True when the stage has a camera manager.
    virtual bool HasCameraMgr() { return false; }
    // The active camera's position; false without a camera.
    virtual bool GetCameraPosition(Vector3* /*pOut*/) { return false; }
};
// Null restores the default; the object must outlive its registration.
void SetSeCameraLinks(CSeCameraLinks* pLinks);

void ResetSeSystem();
void BindSeCamera();
s32 BindActSeBank();
// The request index 0..9, or -1 (too far, all ten in use).
s32 RequestSe(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pDir);
// Through a slot after the distance test; the voice or -1.
s32 PlaySeAt(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pDir);
// Through a slot without the distance test; the voice or -1.
s32 PlaySeSlot(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pDir);
void MoveSeVoice(s32 iVoice, const Vector3* pPos, const Vector3* pDir);
bool IsSeVoiceActive(s32 iVoice);
void StopSeVoice(s32 iVoice);
void UpdateSe();
void PauseSe(bool bPause);
void StopAllSe();

// The distance test of positional effects: true without a position or a
// bound camera, else whether the position lies within the cut-off.
bool IsWithinSeDistance(const Vector3* pPos);

// Action effect bank shortcuts.
void RequestActSeHit();           // cue 151, priority 2, once while live
void RequestActSeByIndex(s32 i);  // cue {152, 163, 152}[i], priority 1; nothing outside 0..2
s32 GetActSeCue91();

// The pickup sounds of the stage's item kinds (0 medal, 1 recovery item,
// 2 key item): cues of the action effect bank, or of a resident bank, by
// name. PlayPickupSe requests the kind's cue with priority 1 and no
// position; nothing for a kind outside 0..2 or a cue no bank holds.
constexpr s32 PICKUP_SE_KINDS = 3;
constexpr const char* PICKUP_SE_CUES[PICKUP_SE_KINDS] = {"item_get_medal", "item_get_ripo", "item_get_key"};
void PlayPickupSe(s32 iKind);

// State (tests and diagnostics); null out of range.
const SeRequest* GetSeRequest(s32 i);
const SeSlot* GetSeSlot(s32 i);
s32 GetSeRequestCount();
s32 GetSeSlotCount();
