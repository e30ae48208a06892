// Voices: starting cues with their group policies, the state refresh with
// fades, and the operations by voice, cue and bank.
#include "sound/sound_voice.h"

#include "platform/audio.h"
#include "sound/sound_bank_kind.h"
#include "sound/sound_state.h"

namespace {

// Visits each list that exists: the limit groups, the exclusive group, and both lists of each
// ducking group. A missing group array is skipped.
void ForEachList(void (*pfn)(VoiceList&, SoundVoice*), SoundVoice* pVoice)
{
    SoundState& st = Sound();
    for (s32 g = 0; st.pLimitGroups != nullptr && g < SOUND_LIMIT_GROUPS; ++g) pfn(st.pLimitGroups[g], pVoice);
    if (st.pExclusiveGroup != nullptr) pfn(*st.pExclusiveGroup, pVoice);
    for (s32 g = 0; st.pDuckGroups != nullptr && g < SOUND_DUCK_GROUPS; ++g) {
        pfn(st.pDuckGroups[g].triggers, pVoice);
        pfn(st.pDuckGroups[g].ducked, pVoice);
    }
}

void DropFromList(VoiceList& list, SoundVoice* pVoice)
{
    bool bDropped = false;
    for (s32 i = 0; i < list.nCount; ++i) {
        if (list.apVoice[i] == pVoice) {
            list.apVoice[i] = nullptr;
            bDropped = true;
        }
    }
    // Compacting waits until the loop is done, because it shifts the entries the loop is still
    // walking over.
    if (bDropped) list.Compact();
}

// The callback stops following the voice. A fade-out cannot finish without
// its callback, so the voice then stops at once; a fade-in stays where it is.
void DetachCallback(SoundVoice& v)
{
    if (v.pCallback == nullptr) return;
    if (v.nFlags & (VOICE_FLAG_FADE_OUT | VOICE_FLAG_STOP_AFTER_FADE)) StopVoiceNow(v);
    // RefreshVoice acts on the fade flags only while a callback is attached, so none may outlive
    // it. The callback's own nVoice is not touched here; AttachCallback gives it the new voice.
    v.nFlags = 0;
    v.pCallback = nullptr;
}

// Runs act on each voice that satisfies pred and returns how many did, whatever act achieved.
// Without a pool nVoices is 0, and so is the result.
template <class Pred, class Act>
s32 ForVoices(Pred pred, Act act)
{
    SoundState& st = Sound();
    s32 iCount = 0;
    for (s32 i = 0; i < st.nVoices; ++i) {
        if (pred(st.pVoices[i])) {
            act(i, st.pVoices[i]);
            ++iCount;
        }
    }
    return iCount;
}

// nState keeps its old value until the next RefreshVoice, so a voice paused this frame still reads
// as active.
void PauseCue(SoundVoice& v, bool bPause)
{
    if (v.pCue != nullptr) v.pCue->Pause(bPause);
}

}  // namespace

// ------------------------------------------------------------------ lists --
void VoiceList::Init(s32 iCapacity)
{
    // Every slot is cleared, not just the used ones, because Compact scans the whole array.
    for (SoundVoice*& p : apVoice) p = nullptr;
    nCapacity = iCapacity < VOICE_LIST_MAX ? iCapacity : VOICE_LIST_MAX;
    nCount = 0;
}

void VoiceList::Add(SoundVoice* pVoice)
{
    // A full list drops the voice without a word, so callers make room first. New entries go to
    // the end, which keeps the oldest at index 0.
    if (IsFull()) return;
    apVoice[nCount++] = pVoice;
}

// Takes the voice off the list but does not stop it. StartCue decides: it stops voices from limit
// and exclusive lists, lets triggers play on, and restores the volume of ducked ones.
SoundVoice* VoiceList::RemoveOldest()
{
    if (nCount <= 0) return nullptr;
    SoundVoice* pOldest = apVoice[0];
    apVoice[0] = nullptr;
    Compact();
    return pOldest;
}

// Closes the gaps and keeps the order of age. With A, null, B the slots become A, B and nCount 2.
// Each slot is emptied before the write, and iTo never runs ahead of i, so no unread entry is
// lost.
void VoiceList::Compact()
{
    s32 iTo = 0;
    for (s32 i = 0; i < VOICE_LIST_MAX; ++i) {
        SoundVoice* p = apVoice[i];
        apVoice[i] = nullptr;
        if (p != nullptr) apVoice[iTo++] = p;
    }
    nCount = iTo;
}

void VoiceList::Prune()
{
    bool bCleared = false;
    for (s32 i = 0; i < nCount; ++i) {
        // Paused and stopping voices are not active, so they give up their place. Resuming does
        // not put them back, since voices join lists only in StartCue.
        if (apVoice[i] != nullptr && !IsVoiceActive(*apVoice[i])) {
            apVoice[i] = nullptr;
            bCleared = true;
        }
    }
    if (bCleared) Compact();
}

void DuckGroup::Init(f32 fAttackMs, f32 fReleaseMs, f32 fDuckLevel)
{
    triggers.Init(VOICE_LIST_MAX);
    ducked.Init(VOICE_LIST_MAX);
    // With no time left and no ducking, Gain gives exactly 1.0.
    fAttackLeft = 0.0f;
    fReleaseLeft = 0.0f;
    bDucking = 0;
    fAttack = fAttackMs;
    fRelease = fReleaseMs;
    fLevel = fDuckLevel;
}

// Ramps between 1.0 and fLevel by the share of time left. At level 0.5 with 50 of 200 ms of
// release left: 0.5 + 0.5 x (1 - 0.25) = 0.875. A ramp of no length returns its end value, which
// also avoids dividing by zero.
f32 DuckGroup::Gain() const
{
    if (bDucking) return fAttack <= 0.0f ? fLevel : fLevel + (1.0f - fLevel) * fAttackLeft / fAttack;
    return fRelease <= 0.0f ? 1.0f : fLevel + (1.0f - fLevel) * (1.0f - fReleaseLeft / fRelease);
}

// Advances one group by fDt seconds. Whether a trigger is left after pruning decides the
// direction, and each change of direction loads that ramp's full time, which starts counting down
// with the next step.
void DuckGroup::Step(f32 fDt)
{
    triggers.Prune();
    // A voice that leaves (paused, stopping) is no longer lowered when it comes back.
    for (s32 i = 0; i < ducked.nCount; ++i) {
        SoundVoice* pVoice = ducked.apVoice[i];
        if (pVoice != nullptr && !IsVoiceActive(*pVoice)) {
            pVoice->fScale = 1.0f;
            ApplyVoiceVolume(*pVoice);
        }
    }
    // Must follow the loop above: once pruned, a voice is unknown to the group and would keep its
    // lowered scale.
    ducked.Prune();
    const f32 fMs = fDt * 1000.0f;
    if (triggers.nCount == 0) {
        // The last trigger has just gone. With a release of 200 ms the gain is still at the level
        // in this step; at 60 steps a second the next one has about 183 ms left.
        if (bDucking) {
            fReleaseLeft = fRelease;
            bDucking = 0;
        } else {
            fReleaseLeft = fReleaseLeft > fMs ? fReleaseLeft - fMs : 0.0f;
        }
    } else if (bDucking) {
        fAttackLeft = fAttackLeft > fMs ? fAttackLeft - fMs : 0.0f;
    } else {
        fAttackLeft = fAttack;
        bDucking = 1;
    }
}

// All groups step before any gain is read, so the voices are scaled from the same moment in time.
void StepDucking(f32 fDt)
{
    SoundState& st = Sound();
    if (st.pDuckGroups == nullptr) return;
    for (s32 g = 0; g < SOUND_DUCK_GROUPS; ++g) st.pDuckGroups[g].Step(fDt);
    // A voice lowered by several groups takes the lowest of their gains.
    for (s32 i = 0; i < st.nVoices; ++i) {
        SoundVoice* pVoice = &st.pVoices[i];
        bool bDucked = false;
        f32 fScale = 1.0f;
        for (s32 g = 0; g < SOUND_DUCK_GROUPS; ++g) {
            const DuckGroup& group = st.pDuckGroups[g];
            for (s32 k = 0; k < group.ducked.nCount; ++k) {
                if (group.ducked.apVoice[k] != pVoice) continue;
                const f32 fGain = group.Gain();
                // The first gain is taken as it is, later ones only when lower: 0.5 and then 0.4
                // gives 0.4.
                fScale = bDucked && fScale < fGain ? fScale : fGain;
                bDucked = true;
            }
        }
        // A voice on no ducked list is left alone. One on a list has its volume sent each frame,
        // even when the gain is 1.0.
        if (bDucked) {
            pVoice->fScale = fScale;
            ApplyVoiceVolume(*pVoice);
        }
    }
}

// ------------------------------------------------------------ voice steps --
SoundVoice* SoundVoiceAt(s32 iVoice)
{
    SoundState& st = Sound();
    // nVoices is 0 without a pool, so the range test covers that case too.
    return iVoice >= 0 && iVoice < st.nVoices ? &st.pVoices[iVoice] : nullptr;
}

// Pointer arithmetic without a check: pVoice must point into the current pool.
s32 SoundVoiceIndex(const SoundVoice* pVoice) { return s32(pVoice - Sound().pVoices); }

// A stopped voice that still holds its cue is not free; SoundUpdate has to destroy the cue and
// reset the voice first.
bool IsVoiceFree(const SoundVoice& v) { return v.pCue == nullptr || v.nState == SOUND_VOICE_FREE; }

// Wider than IsVoiceSounding by the preparing state. Created, paused, stopping and stopped voices
// count in neither.
bool IsVoiceActive(const SoundVoice& v)
{
    return v.pCue != nullptr &&
           (v.nState == SOUND_VOICE_PREPARING || v.nState == SOUND_VOICE_PREPARED || v.nState == SOUND_VOICE_PLAYING);
}

bool IsVoiceSounding(const SoundVoice& v)
{
    // A prepared cue counts although it is still silent; SoundStartVoice relies on this to start
    // it.
    return v.pCue != nullptr && (v.nState == SOUND_VOICE_PREPARED || v.nState == SOUND_VOICE_PLAYING);
}

void ResetVoice(SoundVoice& v)
{
    // The owner must not keep following a voice that is free (it would be
    // someone else's once reused), nor may a group keep it.
    if (v.pCallback != nullptr && v.pCallback->nVoice == SoundVoiceIndex(&v)) v.pCallback->nVoice = -1;
    // A leftover entry would act on whatever cue uses the voice next, for instance by holding down
    // the volume of a group that cue does not trigger.
    ForEachList(&DropFromList, &v);
    v.pCue = nullptr;
    v.nState = SOUND_VOICE_FREE;
    // Queries by cue, such as SoundIsCueActive, compare nCueId without looking at the state first,
    // so a free voice must not keep its old cue.
    v.nCueId = SOUND_NO_CUE;
    v.nChannels = 0;
    v.b3D = 0;
    v.pCallback = nullptr;
    v.nFlags = 0;
    v.fVolume = 1.0f;
    v.fScale = 1.0f;
}

void ApplyVoiceVolume(SoundVoice& v)
{
    if (v.pCue == nullptr) return;
    const u16 uVolume = v.pCue->GetVariableIndex("Volume");
    // The cue's variable runs in hundredths: fVolume 0.8 with fScale 0.5 is sent as 40. A cue
    // without the variable is left as it is.
    if (uVolume != plat::AUDIO_INVALID_INDEX) v.pCue->SetVariable(uVolume, v.fVolume * v.fScale * 100.0f);
}

// Only asks the engine to stop. The voice keeps its cue and state until a later SoundUpdate sees
// the stop and frees it.
void StopVoiceNow(SoundVoice& v)
{
    if (v.pCue != nullptr) v.pCue->Stop(plat::AUDIO_STOP_IMMEDIATE);
}

void RefreshVoice(SoundVoice& v)
{
    u32 uState = 0;
    // When the state cannot be read, the voice keeps the one it had.
    if (v.pCue == nullptr || v.pCue->GetState(&uState) != plat::AUDIO_OK) return;
    KORVEX::ISoundPlaybackCallback* pCb = v.pCallback;
    switch (uState) {
    case plat::CUE_STATE_CREATED: v.nState = SOUND_VOICE_CREATED; break;
    case plat::CUE_STATE_PREPARING: v.nState = SOUND_VOICE_PREPARING; break;
    case plat::CUE_STATE_PREPARED: v.nState = SOUND_VOICE_PREPARED; break;
    case plat::CUE_STATE_PLAYING:
        if (pCb != nullptr) {
            // Fades advance only while the cue is playing, one step per call, so a paused or
            // preparing cue holds its level. SoundUpdate makes one call per voice, which is why
            // fade lengths are given in frames.
            if (v.nFlags & VOICE_FLAG_FADE_IN) {
                pCb->StartFadeIn();
                if (pCb->UpdateFade()) v.nFlags &= ~VOICE_FLAG_FADE_IN;
                v.fVolume = pCb->fVolume;
                ApplyVoiceVolume(v);
            } else if (v.nFlags & VOICE_FLAG_STOP_AFTER_FADE) {
                // The fade-out ended in the previous pass, which applied its final volume. The
                // stop therefore comes one update later.
                v.nFlags &= ~VOICE_FLAG_STOP_AFTER_FADE;
                StopVoiceNow(v);
            } else if (v.nFlags & VOICE_FLAG_FADE_OUT) {
                pCb->StartFadeOut();
                if (pCb->UpdateFade()) {
                    v.nFlags &= ~VOICE_FLAG_FADE_OUT;
                    v.nFlags |= VOICE_FLAG_STOP_AFTER_FADE;
                }
                v.fVolume = pCb->fVolume;
                ApplyVoiceVolume(v);
            }
        }
        v.nState = SOUND_VOICE_PLAYING;
        break;
    case plat::CUE_STATE_STOPPING: v.nState = SOUND_VOICE_STOPPING; break;
    case plat::CUE_STATE_STOPPED:
        // Runs before SoundUpdate resets the voice and cuts its link to the callback.
        if (pCb != nullptr) pCb->OnStop();
        v.nState = SOUND_VOICE_STOPPED;
        break;
    case plat::CUE_STATE_PAUSED: v.nState = SOUND_VOICE_PAUSED; break;
    default: break;  // several bits at once: unchanged
    }
}

SoundVoice* StartCue(s32 iCueId, bool bPlay)
{
    SoundState& st = Sound();
    if (iCueId < 0) return nullptr;
    const s32 iRec = FindSoundBankRec(SoundCueBankId(iCueId));
    // The cue's bank has no record, so there is nothing to play.
    if (iRec < 0) return nullptr;
    SoundVoice* pVoice = nullptr;
    for (s32 i = 0; i < st.nVoices && pVoice == nullptr; ++i) {
        if (IsVoiceFree(st.pVoices[i])) pVoice = &st.pVoices[i];
    }
    // No playing voice is taken over when the pool is used up. The test comes before the groups
    // are touched, so such a refusal stops nothing.
    if (pVoice == nullptr) return nullptr;
    const SoundBankRec& rec = st.pSoundBanks[iRec];
    // Looked up by the kind of bank and the cue's index in it. A null policy puts the voice in no
    // group at all.
    const CuePolicy* pPolicy = GetCuePolicy(rec.nKind, SoundCueIndex(iCueId));

    VoiceList* pExclusive = nullptr;
    VoiceList* pLimit = nullptr;
    if (pPolicy != nullptr) {
        if ((pPolicy->exclusiveGroups & 1u) && st.pExclusiveGroup != nullptr) pExclusive = st.pExclusiveGroup;
        for (s32 g = 0; g < SOUND_LIMIT_GROUPS && st.pLimitGroups != nullptr; ++g) {
            // Only the lowest set bit counts: limitGroups 6 (bits 1 and 2) puts the cue in group 1
            // alone.
            if (pPolicy->limitGroups & (1u << g)) {
                pLimit = &st.pLimitGroups[g];
                break;
            }
        }
    }
    for (VoiceList* pList : {pExclusive, pLimit}) {
        if (pList != nullptr && pList->IsFull()) {
            // The entry is removed by hand because the stopped voice still reads as active until
            // its next refresh, so pruning would not make room in time.
            SoundVoice* pOldest = pList->RemoveOldest();
            if (pOldest != nullptr) StopVoiceNow(*pOldest);
        }
    }

    plat::AudioCue* pCue = nullptr;
    const u16 uIndex = u16(SoundCueIndex(iCueId));
    const plat::AudioResult eResult = bPlay ? rec.pBank->Play(uIndex, 0, 0, &pCue) : rec.pBank->Prepare(uIndex, 0, 0, &pCue);
    if (eResult != plat::AUDIO_OK || pCue == nullptr) return nullptr;  // the voice stays free

    SoundVoice& v = *pVoice;
    v.pCue = pCue;
    v.nCueId = iCueId;
    plat::AudioCueInstanceProperties props = {};
    // If this fails, nChannels stays at the 0 that ResetVoice left.
    if (pCue->GetInstanceProperties(&props) == plat::AUDIO_OK) v.nChannels = s32(props.uFirstTrackChannels);
    v.emitter.uChannelCount = u32(v.nChannels);
    f32 fVolume = 100.0f;
    const u16 uVolume = pCue->GetVariableIndex("Volume");
    if (uVolume != plat::AUDIO_INVALID_INDEX && pCue->GetVariable(uVolume, &fVolume) == plat::AUDIO_OK) {
        // Takes over the cue's own volume, so 80 becomes 0.8. SoundPlay and SoundPrepare then
        // replace it with the one they are given.
        v.fVolume = fVolume / 100.0f;
    }
    // nState is still FREE here. Without this refresh the next StartCue would see the voice as
    // free and hand it out again.
    RefreshVoice(v);

    if (pExclusive != nullptr) pExclusive->Add(pVoice);
    if (pLimit != nullptr) pLimit->Add(pVoice);
    for (s32 g = 0; pPolicy != nullptr && st.pDuckGroups != nullptr && g < SOUND_DUCK_GROUPS; ++g) {
        DuckGroup& group = st.pDuckGroups[g];
        // Unlike the limit groups, each set bit counts: a voice may trigger several groups and be
        // ducked by several.
        if (pPolicy->duckTrigger & (1u << g)) {
            if (group.triggers.IsFull()) group.triggers.RemoveOldest();  // it keeps playing
            group.triggers.Add(pVoice);
        }
        if (pPolicy->ducked & (1u << g)) {
            if (group.ducked.IsFull()) {
                SoundVoice* pOldest = group.ducked.RemoveOldest();
                if (pOldest != nullptr) {
                    // Once off the list, StepDucking no longer raises the voice for this group, so
                    // the full scale is restored here.
                    pOldest->fScale = 1.0f;
                    ApplyVoiceVolume(*pOldest);
                }
            }
            group.ducked.Add(pVoice);
        }
    }
    return pVoice;
}

void AttachCallback(SoundVoice& v, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames)
{
    SoundState& st = Sound();
    const s32 iVoice = SoundVoiceIndex(&v);
    if (pCallback != nullptr) {
        for (s32 i = 0; i < st.nVoices; ++i) {
            // A callback follows one voice at a time. The voice it leaves stops at once if it was
            // fading out.
            if (i != iVoice && st.pVoices[i].pCallback == pCallback) DetachCallback(st.pVoices[i]);
        }
        pCallback->nVoice = iVoice;
        pCallback->nFadeStep = 0;
        pCallback->fVolume = fVolume;
        // The level a fade-in climbs to; SoundFadeInVoice clears fVolume but leaves this alone.
        pCallback->fTarget = fVolume;
    }
    v.pCallback = pCallback;
    // Needs v.pCallback already set: with a null callback SoundFadeInVoice does nothing, and the
    // voice starts at its volume without a fade.
    if (iFadeFrames > 0) SoundFadeInVoice(iVoice, iFadeFrames);
}

void SoundForgetCallback(KORVEX::ISoundPlaybackCallback* pCallback)
{
    SoundState& st = Sound();
    for (s32 i = 0; i < st.nVoices; ++i) {
        // A null argument does no harm: it matches voices without a callback, and DetachCallback
        // returns at once for those.
        if (st.pVoices[i].pCallback == pCallback) DetachCallback(st.pVoices[i]);
    }
}

// --------------------------------------------------------------- starting --
s32 SoundPlay(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames)
{
    // Prepared, given its volume, then started: the first samples already
    // play at the asked volume.
    SoundVoice* pVoice = StartCue(iCueId, false);
    if (pVoice == nullptr) return -1;
    pVoice->fVolume = fVolume;
    ApplyVoiceVolume(*pVoice);
    pVoice->b3D = 0;
    AttachCallback(*pVoice, pCallback, fVolume, iFadeFrames);
    // Comes after AttachCallback, which has already silenced the voice when a fade-in was asked
    // for, so no full-volume samples slip out first.
    PlayStartedCue(*pVoice);
    return SoundVoiceIndex(pVoice);
}

void PlayStartedCue(SoundVoice& v)
{
    if (v.pCue == nullptr) {
        return;
    }
    v.pCue->Play();
    // The state as the engine now has it; fades begin with the next update.
    KORVEX::ISoundPlaybackCallback* pCallback = v.pCallback;
    // Hidden for the length of the refresh, so that RefreshVoice neither takes a fade step nor
    // calls OnStop before the first update.
    v.pCallback = nullptr;
    RefreshVoice(v);
    v.pCallback = pCallback;
}

// Sets a voice up as SoundPlay does but leaves the cue unstarted. SoundStartVoice starts it later
// through the returned index.
s32 SoundPrepare(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume)
{
    SoundVoice* pVoice = StartCue(iCueId, false);
    if (pVoice == nullptr) return -1;
    pVoice->fVolume = fVolume;
    ApplyVoiceVolume(*pVoice);
    pVoice->b3D = 0;
    AttachCallback(*pVoice, pCallback, fVolume, 0);
    return SoundVoiceIndex(pVoice);
}

s32 SoundPlayByName(s32 iBankId, const char* pszCueName, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume,
                    s32 iFadeFrames)
{
    const s32 iCueId = SoundGetCueId(iBankId, pszCueName);
    // An unknown name gives the same -1 as having no voice to play it on.
    return iCueId < 0 ? -1 : SoundPlay(iCueId, pCallback, fVolume, iFadeFrames);
}

s32 SoundStartVoice(s32 iVoice)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    if (pVoice == nullptr) return 0;
    // A cue that is still preparing is not started, yet the result is 1, which says only that the
    // index exists. SoundIsVoiceSounding tells when the cue is ready.
    if (IsVoiceSounding(*pVoice)) pVoice->pCue->Play();
    return 1;
}

// ---------------------------------------------------------------- by voice --
s32 SoundStopVoice(s32 iVoice)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    if (pVoice == nullptr) return 0;
    StopVoiceNow(*pVoice);
    return 1;
}

s32 SoundFadeInVoice(s32 iVoice, s32 iFrames)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    // The callback holds the step counter and the volume of the fade, so a voice without one
    // cannot fade in.
    if (pVoice == nullptr || IsVoiceFree(*pVoice) || pVoice->pCallback == nullptr) return 0;
    KORVEX::ISoundPlaybackCallback* pCb = pVoice->pCallback;
    if (iFrames <= 0) {
        // Nothing to ramp: the voice is at its target at once.
        pCb->nFadeMode = KORVEX::ISoundPlaybackCallback::FADE_NONE;
        pCb->fVolume = pCb->fTarget;
        pVoice->nFlags &= ~(VOICE_FLAG_FADE_IN | VOICE_FLAG_FADE_OUT);
        pVoice->fVolume = pCb->fVolume;
        ApplyVoiceVolume(*pVoice);
        return 1;
    }
    pCb->ResetFadeStep();
    pCb->nFadeSteps = iFrames;
    pCb->ClearVolume();
    pVoice->nFlags |= VOICE_FLAG_FADE_IN;
    // The two fades share the callback's counter, so starting one cancels the other.
    pVoice->nFlags &= ~VOICE_FLAG_FADE_OUT;
    // Silent from now, not from the first step.
    pVoice->fVolume = pCb->fVolume;
    ApplyVoiceVolume(*pVoice);
    return 1;
}

s32 SoundFadeOutVoice(s32 iVoice, s32 iFrames)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    if (pVoice == nullptr || IsVoiceFree(*pVoice)) return 0;
    KORVEX::ISoundPlaybackCallback* pCb = pVoice->pCallback;
    // With nothing to carry the fade, the voice stops at once and the call still counts as done.
    if (pCb == nullptr) {
        StopVoiceNow(*pVoice);
        return 1;
    }
    pCb->ResetFadeStep();
    pCb->nFadeSteps = iFrames;
    pVoice->nFlags |= VOICE_FLAG_FADE_OUT;
    // RefreshVoice tests the fade-in flag first. If it stayed set, the fade-out would wait until
    // the fade-in had finished.
    if (pVoice->nFlags & VOICE_FLAG_FADE_IN) {
        // Fade out from the level the fade-in reached.
        pVoice->nFlags &= ~VOICE_FLAG_FADE_IN;
        pCb->SetVolume(pCb->GetVolume());
    }
    return 1;
}

s32 SoundPauseVoice(s32 iVoice)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    if (pVoice == nullptr) return 0;
    // A fade in progress holds while paused, because RefreshVoice advances it only for a playing
    // cue.
    PauseCue(*pVoice, true);
    return 1;
}

s32 SoundResumeVoice(s32 iVoice)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    if (pVoice == nullptr) return 0;
    // The voice does not rejoin the groups that pruned it during the pause.
    PauseCue(*pVoice, false);
    return 1;
}

s32 SoundSetVoiceVolume(s32 iVoice, f32 fVolume)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    if (pVoice == nullptr) return 0;
    // A running fade overwrites this at its next step with the callback's volume. The ducking
    // scale is kept and multiplied in.
    pVoice->fVolume = fVolume;
    ApplyVoiceVolume(*pVoice);
    return 1;
}

bool SoundIsVoiceSounding(s32 iVoice)
{
    const SoundVoice* pVoice = SoundVoiceAt(iVoice);
    return pVoice != nullptr && IsVoiceSounding(*pVoice);
}

bool SoundIsVoiceActive(s32 iVoice)
{
    const SoundVoice* pVoice = SoundVoiceAt(iVoice);
    return pVoice != nullptr && IsVoiceActive(*pVoice);
}

// Guards an index kept from earlier: the voice may have been freed and given to another cue since.
bool SoundIsVoiceCueActive(s32 iVoice, s32 iCueId)
{
    const SoundVoice* pVoice = SoundVoiceAt(iVoice);
    return pVoice != nullptr && pVoice->nCueId == iCueId && IsVoiceActive(*pVoice);
}

s32 SoundGetVoiceCue(s32 iVoice)
{
    const SoundVoice* pVoice = SoundVoiceAt(iVoice);
    // A stopped voice still names its cue until SoundUpdate frees it.
    return pVoice != nullptr && !IsVoiceFree(*pVoice) ? pVoice->nCueId : SOUND_NO_CUE;
}

s32 SoundGetVoiceBank(s32 iVoice)
{
    const s32 iCueId = SoundGetVoiceCue(iVoice);
    return iCueId < 0 ? -1 : SoundCueBankId(iCueId);
}

// ------------------------------------------------------------------ by cue --
s32 SoundStopCue(s32 iCueId, s32 iFadeFrames)
{
    return ForVoices([&](const SoundVoice& v) { return v.nCueId == iCueId && IsVoiceActive(v); },
                     [&](s32 i, SoundVoice& v) {
                         if (iFadeFrames <= 0) {
                             StopVoiceNow(v);
                         } else {
                             // A voice without a callback stops at once here too.
                             SoundFadeOutVoice(i, iFadeFrames);
                         }
                     });
}

s32 SoundStopByName(s32 iBankId, const char* pszCueName, s32 iFadeFrames)
{
    const s32 iCueId = SoundGetCueId(iBankId, pszCueName);
    // -1 means the name is unknown, while 0 means the cue exists but no active voice has it.
    return iCueId < 0 ? -1 : SoundStopCue(iCueId, iFadeFrames);
}

s32 SoundPauseCue(s32 iCueId)
{
    return ForVoices([&](const SoundVoice& v) { return v.nCueId == iCueId && IsVoiceActive(v); },
                     [](s32, SoundVoice& v) { PauseCue(v, true); });
}

s32 SoundResumeCue(s32 iCueId)
{
    return ForVoices(
        [&](const SoundVoice& v) {
            // Paused voices are not active and are named apart. Active ones are included because a
            // voice paused earlier in the same frame still shows its old state.
            return v.nCueId == iCueId && (IsVoiceActive(v) || (v.pCue != nullptr && v.nState == SOUND_VOICE_PAUSED));
        },
        [](s32, SoundVoice& v) { PauseCue(v, false); });
}

// True only when at least one voice has the cue and all that have it are sounding: with one
// playing and one still preparing, the answer is false.
bool SoundIsCueSounding(s32 iCueId)
{
    bool bAny = false;
    const SoundState& st = Sound();
    for (s32 i = 0; i < st.nVoices; ++i) {
        if (st.pVoices[i].nCueId != iCueId) continue;
        if (!IsVoiceSounding(st.pVoices[i])) return false;
        bAny = true;
    }
    return bAny;
}

// The same all-or-nothing rule with the wider test, so a single paused copy of the cue makes it
// false.
bool SoundIsCueActive(s32 iCueId)
{
    bool bAny = false;
    const SoundState& st = Sound();
    for (s32 i = 0; i < st.nVoices; ++i) {
        if (st.pVoices[i].nCueId != iCueId) continue;
        if (!IsVoiceActive(st.pVoices[i])) return false;
        bAny = true;
    }
    return bAny;
}

// ----------------------------------------------------------- by bank, all --
s32 SoundStopBank(s32 iBankId)
{
    // The active test comes first, so no bank is worked out for a voice without a cue.
    return ForVoices([&](const SoundVoice& v) { return IsVoiceActive(v) && SoundCueBankId(v.nCueId) == iBankId; },
                     [](s32, SoundVoice& v) { StopVoiceNow(v); });
}

s32 SoundPauseBank(s32 iBankId)
{
    return ForVoices([&](const SoundVoice& v) { return IsVoiceActive(v) && SoundCueBankId(v.nCueId) == iBankId; },
                     [](s32, SoundVoice& v) { PauseCue(v, true); });
}

s32 SoundStopAll()
{
    // Matches free voices too, where the stop does nothing, so the result is the size of the pool
    // and not the number of sounds stopped.
    return ForVoices([](const SoundVoice&) { return true; }, [](s32, SoundVoice& v) { StopVoiceNow(v); });
}

s32 SoundPauseAll()
{
    return ForVoices([](const SoundVoice&) { return true; }, [](s32, SoundVoice& v) { PauseCue(v, true); });
}

s32 SoundResumeAll()
{
    // Also resumes voices that were paused one by one or with their bank, since nothing records
    // who paused them.
    return ForVoices([](const SoundVoice&) { return true; }, [](s32, SoundVoice& v) { PauseCue(v, false); });
}

// This pointer and those returned by the functions below are good only until SoundRelease.
const SoundVoice* SoundGetVoice(s32 iVoice) { return SoundVoiceAt(iVoice); }

const VoiceList* SoundGetLimitGroup(s32 iGroup)
{
    const SoundState& st = Sound();
    // Null for a bad index as well as for groups that were not built.
    return st.pLimitGroups != nullptr && iGroup >= 0 && iGroup < SOUND_LIMIT_GROUPS ? &st.pLimitGroups[iGroup]
                                                                                      : nullptr;
}

const VoiceList* SoundGetExclusiveGroup() { return Sound().pExclusiveGroup; }

const DuckGroup* SoundGetDuckGroup(s32 iGroup)
{
    const SoundState& st = Sound();
    return st.pDuckGroups != nullptr && iGroup >= 0 && iGroup < SOUND_DUCK_GROUPS ? &st.pDuckGroups[iGroup] : nullptr;
}
