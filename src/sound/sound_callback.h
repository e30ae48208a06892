// The object through which the owner of a voice follows it and fades it.
// The owner derives from it (or embeds one) and passes it when it starts a
// cue; the engine then sets nVoice, runs the fades through UpdateFade and
// calls OnStop when the cue has stopped.
//
// A callback follows one voice at a time: starting another cue with it
// detaches it from the voice it followed. Destroying a callback detaches it
// from its voice, which plays on without fades.
#pragma once

#include "base/types.h"

namespace KORVEX {

class ISoundPlaybackCallback {
public:
    enum {
        FADE_NONE = 0,
        FADE_IN = 1,
        FADE_OUT = 2,
    };

    ISoundPlaybackCallback() = default;
    ISoundPlaybackCallback(const ISoundPlaybackCallback&) = delete;
    ISoundPlaybackCallback& operator=(const ISoundPlaybackCallback&) = delete;
    virtual ~ISoundPlaybackCallback();

    // Notifications the engine never sends; the same body as OnStop.
    virtual bool OnNotifyA();
    virtual bool OnNotifyB();
    // The cue has stopped: forgets the voice; answers true.
    virtual bool OnStop();
    // One fade step; true when the fade has just finished (the frame after its last step).
    virtual bool UpdateFade();

    bool IsActive() const { return nVoice >= 0; }
    // Stops the voice at once (frames <= 0) or fades it out; false when not active.
    bool Stop(s32 iFrames);
    bool StartFadeIn()
    {
        nFadeMode = FADE_IN;
        return true;
    }
    bool StartFadeOut()
    {
        nFadeMode = FADE_OUT;
        return true;
    }
    f32 GetVolume() const { return fVolume; }
    void SetVolume(f32 f)
    {
        fVolume = f;
        fTarget = f;
    }
    void ClearVolume() { fVolume = 0.0f; }
    void ResetFadeStep() { nFadeStep = 0; }

    s32 nVoice = -1;      // the voice followed; -1 when none
    s32 nFadeStep = 0;    // fade steps done
    s32 nFadeSteps = 0;   // fade length in frames
    s32 nFadeMode = FADE_NONE;
    f32 fVolume = 1.0f;   // current fade volume
    f32 fTarget = 1.0f;   // what a fade-in reaches and a fade-out starts from
};

}  // namespace KORVEX

// The callback the story scenes use; it adds nothing.
class CGameSoundCallback : public KORVEX::ISoundPlaybackCallback {
};
