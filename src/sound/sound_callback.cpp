/*
 * Implements the owner's end of the link to a playing voice: letting go of it, stepping its fade
 * and asking for a stop.
 */
#include "sound/sound_callback.h"

#include "sound/sound_state.h"
#include "sound/sound_voice.h"

namespace KORVEX {

ISoundPlaybackCallback::~ISoundPlaybackCallback()
{
    // Without this the sound system would keep a pointer to a destroyed object.
    if (nVoice >= 0) SoundForgetCallback(this);
}

// The qualified call bypasses a derived class's OnStop, so this just forgets the voice.
bool ISoundPlaybackCallback::OnNotifyA() { return ISoundPlaybackCallback::OnStop(); }

bool ISoundPlaybackCallback::OnNotifyB() { return ISoundPlaybackCallback::OnStop(); }

bool ISoundPlaybackCallback::OnStop()
{
    nVoice = -1;
    return true;
}

bool ISoundPlaybackCallback::UpdateFade()
{
    if (nFadeMode == FADE_NONE) return false;
    // Tested before the division, so a length of 0 ends the fade at once. With fTarget 1 and 4
    // steps, four calls move the volume by 0.25 and the fifth answers true.
    if (nFadeStep >= nFadeSteps) {
        nFadeStep = 0;
        nFadeMode = FADE_NONE;
        return true;
    }
    const f32 fStep = fTarget / f32(nFadeSteps);
    fVolume = nFadeMode == FADE_OUT ? fVolume - fStep : fVolume + fStep;
    ++nFadeStep;
    return false;
}

bool ISoundPlaybackCallback::Stop(s32 iFrames)
{
    if (!IsActive()) return false;
    return (iFrames <= 0 ? SoundStopVoice(nVoice) : SoundFadeOutVoice(nVoice, iFrames)) != 0;
}

}  // namespace KORVEX
