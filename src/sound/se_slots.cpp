/*
 * Limits and schedules sound effects through two fixed tables. RequestSe merges requests for the
 * same cue into one entry, and UpdateSe, run once a frame, plays the entries that are due and lets
 * them expire. PlaySeSlot starts the voice and records it in the slot table, which caps the
 * instances of a cue and gives up a low-priority sound when full; PlaySeAt goes there directly,
 * without queuing. UpdateSe also frees slots whose voice has ended. Distance tests depend on
 * BindSeCamera, and the action cues on BindActSeBank.
 */
#include "sound/se_slots.h"

#include "base/link.h"

#include "sound/chara_act_voice.h"
#include "sound/game_sound.h"
#include "sound/sound_3d.h"
#include "sound/sound_bank.h"
#include "sound/sound_voice.h"
#include "system/cvsync.h"
#include "system/shared_state.h"

namespace {

// nRequests must equal the number of entries with fLife above 0, and nSlots the number with bUsed
// set. Scans stop early on these counts, so a wrong count would hide live entries.
struct SeState {
    SeRequest aRequest[SE_REQUEST_MAX];
    SeSlot aSlot[SE_SLOT_MAX];
    s32 nRequests;
    s32 nSlots;
    bool bCamera;
    bool bPaused;
    s32 nActSeBank;
};

CLink<CSeCameraLinks> s_seSlotsLinks("SeCamera");
SeState s_se = {};

CSeCameraLinks& SeSlotsLinks()
{
    return s_seSlotsLinks.Get();
}

f32 DistanceSq(const Vector3& a, const Vector3& b)
{
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The camera's position when a camera manager is bound and has a camera.
bool CameraPosition(Vector3* pOut)
{
    return s_se.bCamera && SeSlotsLinks().GetCameraPosition(pOut);
}

// False when the position lies beyond the cut-off from the camera.
bool PassesDistanceTest(const Vector3* pPos)
{
    Vector3 camera;
    // Without a position or a camera there is nothing to measure, and the sound is let through.
    if (pPos == nullptr || !CameraPosition(&camera)) {
        return true;
    }
    const f32 fMax = GetSeMaxDistance();
    // Compares squares to avoid a root; a sound exactly at the limit still passes.
    return DistanceSq(camera, *pPos) <= fMax * fMax;
}

s32 ActCue(s32 iIndex)
{
    return s_se.nActSeBank < 0 ? -1 : MakeSoundCueId(s_se.nActSeBank, iIndex);
}

}  // namespace

bool IsWithinSeDistance(const Vector3* pPos)
{
    return PassesDistanceTest(pPos);
}

void SetSeCameraLinks(CSeCameraLinks* pLinks)
{
    s_seSlotsLinks.Set(pLinks);
}

// Only the bank number survives the wipe. The camera flag drops to false, so distance tests let
// everything through until BindSeCamera is called again.
void ResetSeSystem()
{
    const s32 nBank = s_se.nActSeBank;
    s_se = SeState{};
    s_se.nActSeBank = nBank;
    ResetCharaActVoices();
}

void BindSeCamera()
{
    // The answer is stored, not asked for again, so call this once the camera manager exists.
    s_se.bCamera = SeSlotsLinks().HasCameraMgr();
}

s32 BindActSeBank()
{
    // Stores the slot of the current voice language's bank; repeat it after the language or the
    // bank's slot changes.
    s_se.nActSeBank = FindSoundBank(GetActSeBankName());
    return s_se.nActSeBank;
}

s32 RequestSe(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pDir)
{
    if (!PassesDistanceTest(pPos)) {
        return -1;
    }
    s32 iSeen = 0;
    // Stops once the live entries have been seen: with two, at 0 and 5, nothing after index 5 is
    // read.
    for (s32 i = 0; i < SE_REQUEST_MAX && iSeen < s_se.nRequests; ++i) {
        SeRequest& r = s_se.aRequest[i];
        if (r.fLife <= 0.0f) {
            continue;
        }
        ++iSeen;
        if (r.nCueId != iCueId) {
            continue;
        }
        // A repeat only raises the count, which UpdateSe reads to decide on a replay. Priority and
        // remaining life stay as they were.
        ++r.nCount;
        if (pPos != nullptr && r.bHasPos) {
            Vector3 camera;
            // The request nearest the camera supplies the position; without a camera the latest
            // one does. An entry that began without a position never gains one.
            if (!CameraPosition(&camera) || DistanceSq(camera, *pPos) < DistanceSq(camera, r.vPos)) {
                r.vPos = *pPos;
                r.vDir = pDir != nullptr ? *pDir : Vector3(0.0f, 1.0f, 0.0f);
            }
        }
        return i;
    }
    // No live entry has this cue, so the first expired one is reused. A full table answers -1.
    for (s32 i = 0; i < SE_REQUEST_MAX; ++i) {
        SeRequest& r = s_se.aRequest[i];
        if (r.fLife > 0.0f) {
            continue;
        }
        r = SeRequest{};
        r.nCueId = iCueId;
        r.fLife = SE_REQUEST_LIFE;
        r.nCount = 1;
        r.nPriority = iPriority;
        r.vDir = Vector3(0.0f, 1.0f, 0.0f);
        if (pPos != nullptr) {
            r.bHasPos = 1;
            r.vPos = *pPos;
            if (pDir != nullptr) {
                r.vDir = *pDir;
            }
        }
        ++s_se.nRequests;
        return i;
    }
    return -1;
}

s32 PlaySeAt(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pDir)
{
    return PassesDistanceTest(pPos) ? PlaySeSlot(iCueId, iPriority, pPos, pDir) : -1;
}

s32 PlaySeSlot(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pDir)
{
    // Counted before a slot is chosen, so a cue at its limit never pushes out another sound.
    s32 iSame = 0;
    for (const SeSlot& s : s_se.aSlot) {
        iSame += s.bUsed && s.nCueId == iCueId ? 1 : 0;
    }
    if (iSame >= SE_CUE_INSTANCE_MAX) {
        return -1;
    }
    s32 iSlot = -1;
    if (s_se.nSlots < SE_SLOT_MAX) {
        for (s32 i = 0; i < SE_SLOT_MAX && iSlot < 0; ++i) {
            if (!s_se.aSlot[i].bUsed) {
                iSlot = i;
            }
        }
    } else {
        // The oldest of the lowest priority; the first of that priority
        // counts as age 0, and among equal ages the earlier one wins.
        bool bHave = false;
        s32 iCandidatePriority = 0;
        f32 fCandidateAge = 0.0f;
        for (s32 i = 0; i < SE_SLOT_MAX; ++i) {
            const SeSlot& s = s_se.aSlot[i];
            // With priorities 2, 1, 1, 1 and ages 9, 5, 3, 4, slot 1 becomes the candidate at age
            // 0, slot 2 replaces it with 3, then slot 3 with 4, and slot 3 is given up.
            if (!bHave || s.nPriority < iCandidatePriority) {
                bHave = true;
                iSlot = i;
                iCandidatePriority = s.nPriority;
                fCandidateAge = 0.0f;
            } else if (s.nPriority == iCandidatePriority && s.fAge > fCandidateAge) {
                iSlot = i;
                fCandidateAge = s.fAge;
            }
        }
        SoundStopCue(s_se.aSlot[iSlot].nCueId, 0);
        s_se.aSlot[iSlot] = SeSlot{};
        // The count drops together with the slot, so it stays right even if the new sound then
        // fails to start.
        --s_se.nSlots;
    }
    if (iSlot < 0) {
        return -1;
    }
    // Played in 3-D only when both position and direction are given; a position alone plays flat.
    const s32 iVoice = pPos != nullptr && pDir != nullptr
                           ? SoundPlay3D(iCueId, pPos, pDir, nullptr, nullptr, 1.0f, 0)
                           : SoundPlay(iCueId, nullptr, 1.0f, 0);
    // The slot is filled only after this test, so a failed start leaves it free.
    if (iVoice < 0) {
        return -1;
    }
    SeSlot& s = s_se.aSlot[iSlot];
    s.bUsed = 1;
    s.nCueId = iCueId;
    s.nPriority = iPriority;
    s.fAge = 0.0f;
    s.nVoice = iVoice;
    ++s_se.nSlots;
    return iVoice;
}

void MoveSeVoice(s32 iVoice, const Vector3* pPos, const Vector3* pDir)
{
    SoundSetVoicePosition(iVoice, pPos, pDir, nullptr);
}

bool IsSeVoiceActive(s32 iVoice)
{
    return IsSoundVoiceActive(iVoice);
}

void StopSeVoice(s32 iVoice)
{
    StopSoundVoice(iVoice, 0);
}

void UpdateSe()
{
    // While paused, request lives and slot ages stand still, though new requests can still be
    // queued.
    if (s_se.bPaused) {
        return;
    }
    const f32 fStep = GetFrameStep();
    s32 iSeen = 0;
    // A copy, because the loop lowers nRequests. Against the live value, three entries with the
    // first expiring would end the scan after the second.
    const s32 nRequests = s_se.nRequests;
    for (s32 i = 0; i < SE_REQUEST_MAX && iSeen < nRequests; ++i) {
        SeRequest& r = s_se.aRequest[i];
        if (r.fLife <= 0.0f) {
            continue;
        }
        ++iSeen;
        // Plays a new entry at once, then again when the count enters another multiple of
        // SE_REPLAY_EVERY. If that were 4, a cue last played at count 3 would replay at 4 and next
        // at 8. Several multiples passed within one frame give one replay.
        if (r.nPlayedAt == 0 || r.nPlayedAt / SE_REPLAY_EVERY != r.nCount / SE_REPLAY_EVERY) {
            PlaySeSlot(r.nCueId, r.nPriority, r.bHasPos ? &r.vPos : nullptr, r.bHasPos ? &r.vDir : nullptr);
            // Set even when PlaySeSlot refuses, so a refused cue waits for the next multiple
            // instead of retrying each frame.
            r.nPlayedAt = r.nCount;
            r.fLife = SE_REQUEST_LIFE;
        }
        r.fLife -= fStep;
        if (r.fLife <= 0.0f) {
            r.fLife = 0.0f;
            --s_se.nRequests;
        }
    }
    iSeen = 0;
    // Read after the request loop, so slots filled there are included.
    const s32 nSlots = s_se.nSlots;
    for (s32 i = 0; i < SE_SLOT_MAX && iSeen < nSlots; ++i) {
        SeSlot& s = s_se.aSlot[i];
        if (!s.bUsed) {
            continue;
        }
        ++iSeen;
        if (IsSoundVoiceActive(s.nVoice)) {
            s.fAge += fStep;
        } else {
            // Freeing the slot also gives the cue back one of its allowed instances.
            s = SeSlot{};
            --s_se.nSlots;
        }
    }
}

void PauseSe(bool bPause)
{
    s_se.bPaused = bPause;
    if (bPause) {
        PauseSounds();
    } else {
        ResumeSounds();
    }
}

void StopAllSe()
{
    StopAllSound();
}

void RequestActSeHit()
{
    const s32 iCue = ActCue(ACT_SE_HIT_CUE);
    // A live request for the cue ends the call. Going on to RequestSe would raise its count and
    // could cause replays.
    for (const SeRequest& r : s_se.aRequest) {
        if (r.fLife > 0.0f && r.nCueId == iCue) {
            return;
        }
    }
    // Priority 2 outlasts the 1 used by the other requests here, since a full table gives up the
    // lowest first.
    RequestSe(iCue, 2, nullptr, nullptr);
}

void RequestActSeByIndex(s32 i)
{
    // Indexes 0 and 2 share cue 152, and 1 gives 163.
    static const s32 s_aiCue[] = {152, 163, 152};
    if (i < 0 || i >= static_cast<s32>(sizeof(s_aiCue) / sizeof(s_aiCue[0]))) {
        return;
    }
    RequestSe(ActCue(s_aiCue[i]), 1, nullptr, nullptr);
}

s32 GetActSeCue91()
{
    return ActCue(ACT_SE_CUE_91);
}

void PlayPickupSe(s32 iKind)
{
    if (iKind < 0 || iKind >= PICKUP_SE_KINDS) {
        return;
    }
    // Looked up by name on each call, so the cue may come from the action bank or a resident one;
    // if neither has it, nothing is queued.
    const s32 iCue = FindActionCueId(PICKUP_SE_CUES[iKind]);
    if (iCue >= 0) {
        RequestSe(iCue, 1, nullptr, nullptr);
    }
}

const SeRequest* GetSeRequest(s32 i)
{
    // Expired entries are returned as well; fLife tells whether one is live.
    return i < 0 || i >= SE_REQUEST_MAX ? nullptr : &s_se.aRequest[i];
}

const SeSlot* GetSeSlot(s32 i)
{
    return i < 0 || i >= SE_SLOT_MAX ? nullptr : &s_se.aSlot[i];
}

s32 GetSeRequestCount()
{
    return s_se.nRequests;
}

s32 GetSeSlotCount()
{
    return s_se.nSlots;
}
