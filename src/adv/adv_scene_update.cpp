// The scene's frame: sounds, input, the script's requests applied, one
// script batch, widgets and characters, and the end of the scene.
#include "adv/adv_scene.h"

#include <cstring>

#include "data/config_data.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "graphics/screen_fade.h"
#include "portrait/face_host.h"
#include "sound/game_sound.h"
#include "system/cvsync.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"

namespace {

// Counts the hold state alone: five frames bring the counter from 5 to 0 and a sixth leaves the
// state. With the pause, blank and end states around it, a pause lasts nine calls of Update.
constexpr s32 PAUSE_HOLD_FRAMES = 5;

// True while the screen fade is moving, and also when it rests fully opaque without a cross-fade.
// A fade resting at alpha 0.5 does not block.
bool GlobalFadeBlocks()
{
    const FadeSystem& f = GetFadeSystem();
    return !IsFadeIdle() || (f.iCrossFade == 0 && f.fAlpha >= 1.0f);
}

// The same rule for a single fade, which must also be enabled for a resting opaque state to count.
bool FadeInstBlocks(const CFadeInst& f)
{
    return !f.IsIdle() || (f.IsEnabled() && f.GetAlpha() >= 1.0f);
}

// Goes by the cue's prefix: "jin02" counts as a jingle, while "jin01" is excluded by name.
bool IsJingle(const char* pszCue)
{
    return std::strncmp(pszCue, "jin", 3) == 0 && std::strcmp(pszCue, "jin01") != 0;
}

// A mode's button in the pressed word (and the mouse for skip).
bool Pressed(u32 uTrigger, u32 uMask) { return (uTrigger & uMask) != 0; }

}  // namespace

// Plain skip passes over every line; read-skip applies only while the current line is one already
// read.
bool CAdvScript::IsSkippingLines() const
{
    return bSkip != 0 || (bReadSkip != 0 && cUi.IsLineRead());
}

// ---------------------------------------------------------------- per frame

void CAdvScript::Animate()
{
    // Read once, so the widgets, effects and backlog all advance by the same step.
    const f32 e = GetElapsedFrames();
    cUi.Animate(e);
    for (s32 i = 0; i < nCharacters; ++i) pCharacters[i].UpdateEffect(e);
    FaceHostTick();
    if (nState == ADV_STATE_BACKLOG && pBackLog != nullptr) pBackLog->Update(e);
}

// Releases finished sounds, starts the waiting voice and answers whether a sound the scene's end
// must wait for is still playing. Update calls it before new requests are applied, so a voice
// queued in one frame starts in the next frame at the earliest.
bool CAdvScript::UpdateVoice()
{
    bool bFinishing = false;
    const auto Scan = [&bFinishing](SoundRequest* p, s32 n) {
        for (s32 i = 0; i < n; ++i) {
            if (p[i].iHandle < 0) continue;
            // The handle is given back here once the callback goes idle; the Stop functions leave
            // it in place while a sound fades.
            if (!p[i].cCallback.IsActive()) {
                p[i].ResetRequest();
                p[i].iHandle = -1;
            } else if (p[i].iMode == 1) {
                bFinishing = true;
            }
        }
    };
    Scan(aSeReq, SCRIPT_SE_REQUESTS);
    Scan(aBgmReq, SCRIPT_BGM_REQUESTS);

    // A new cue waits until the callback is free, so it does not start while that callback is
    // still busy with another voice.
    if (pPendingVoice != nullptr && pVoiceCb != nullptr && !pVoiceCb->IsActive()) {
        // An empty cue stands for a line without a voice: the widgets are told so and nothing is
        // played.
        if (pPendingVoice[0] == 0) {
            cUi.SetVoiceHandle(-1);
        } else {
            const AdvSceneServices& s = GetAdvSceneServices();
            nVoiceHandle = s.pfnPlayVoice(GetAdvVoiceBankName(), pPendingVoice, pVoiceCb);
            // The scenario's voice bank is tried first and the system bank second. If both fail
            // the cue is dropped, not tried again.
            if (nVoiceHandle < 0) nVoiceHandle = s.pfnPlayVoice(GetSysVoiceBankName(), pPendingVoice, pVoiceCb);
            cUi.SetVoiceHandle(nVoiceHandle);
            cUi.SetVoiceCallback(pVoiceCb);
            if (nVoiceHandle >= 0) {
                u32 uSize = 0;
                const u8* pEnv = pLipNames != nullptr ? pLipNames->Find(pPendingVoice, &uSize) : nullptr;
                if (pEnv != nullptr) {
                    // Targets are gathered as flags per row, so a row named twice starts its lips
                    // once. A target of -2 stands for rows 0 to 3 and -3 for rows 4 to 7: targets
                    // 2 and -2 together still give rows 0 to 3.
                    bool abRow[ADV_CHAR_ROWS] = {};
                    for (const s32 t : anLipTarget) {
                        if (t >= 0 && t < ADV_CHAR_ROWS) abRow[t] = true;
                        if (t == -2) abRow[0] = abRow[1] = abRow[2] = abRow[3] = true;
                        if (t == -3) abRow[4] = abRow[5] = abRow[6] = abRow[7] = true;
                    }
                    for (s32 r = 0; r < ADV_CHAR_ROWS && nLipChars < ADV_LIP_CHARS; ++r) {
                        // Rows whose character has left, or never entered, do not move their lips.
                        if (!abRow[r] || aCharSlot[r].bShown == 0) continue;
                        const s32 i = FindCharacterBySlot(r);
                        if (i < 0) continue;
                        pCharacters[i].StartLipSync(pEnv, uSize);
                        // Remembers who was started, so that StopLineLipSync and the backlog act
                        // on just these characters.
                        anLipChar[nLipChars++] = i;
                    }
                }
                // While this is set RunningFrame does not open the backlog.
                bVoiceBusy = 1;
            }
        }
        pPendingVoice = nullptr;
    }
    if (bVoiceBusy != 0 && (pVoiceCb == nullptr || !pVoiceCb->IsActive())) bVoiceBusy = 0;
    return bFinishing;
}

// A cue still waiting to start counts as active. Without that, the chapter title could close in
// the frames before its voice begins.
bool CAdvScript::IsVoiceActive() const
{
    return pPendingVoice != nullptr || (nVoiceHandle >= 0 && pVoiceCb != nullptr && pVoiceCb->IsActive());
}

// Fades over the given frames. The handles stay until UpdateVoice sees the callbacks go idle, so a
// second call can still reach a sound that is fading.
void CAdvScript::StopEffects(s32 iFrames)
{
    for (SoundRequest& r : aSeReq) {
        if (r.iHandle >= 0) r.cCallback.Stop(iFrames);
    }
}

void CAdvScript::StopMusic(s32 iFrames)
{
    for (SoundRequest& r : aBgmReq) {
        if (r.iHandle >= 0) r.cCallback.Stop(iFrames);
    }
}

void CAdvScript::StopVoiceRequests(s32 iFrames)
{
    for (SoundRequest& r : aVoiceReq) {
        if (r.iHandle >= 0) r.cCallback.Stop(iFrames);
    }
}

void CAdvScript::StopAllSounds(s32 iFrames)
{
    StopEffects(iFrames);
    // In game mode 1 the music plays on while the effects and voices stop.
    if (GetGameMode() != 1) StopMusic(iFrames);
    StopVoiceRequests(iFrames);
    if (nVoiceHandle >= 0 && pVoiceCb != nullptr) pVoiceCb->Stop(iFrames);
}

void CAdvScript::StopLineLipSync()
{
    for (s32 k = 0; k < nLipChars; ++k) {
        const s32 i = anLipChar[k];
        // The range check skips an index that does not fit the current character list.
        if (i >= 0 && i < nCharacters) pCharacters[i].StopLipSync();
    }
    nLipChars = 0;
    for (s32& i : anLipChar) i = -1;
}

void CAdvScript::StopLineVoice()
{
    if (pVoiceCb != nullptr) pVoiceCb->Stop(0);
    nVoiceHandle = -1;
}

// ---------------------------------------------------------------- modes

void CAdvScript::SetAutoMode(bool b)
{
    // The flag and the widget must change together, so callers use the three mode setters and do
    // not write the flags directly.
    bAuto = b ? 1 : 0;
    cUi.SetAuto(b);
}

void CAdvScript::SetSkipMode(bool b)
{
    bSkip = b ? 1 : 0;
    cUi.SetSkip(b);
}

void CAdvScript::SetReadSkipMode(bool b)
{
    bReadSkip = b ? 1 : 0;
    cUi.SetReadSkip(b);
}

void CAdvScript::SetWindowHidden(bool b)
{
    // Besides showing the caption, a hidden window keeps RunningFrame from putting up a new line
    // or running the script.
    bWindowHidden = b ? 1 : 0;
    if (b) {
        cUi.HideMessageWindow();
    } else {
        cUi.ShowMessageWindow();
    }
}

namespace {

// One mode's toggle: n 0 auto, 1 skip, 2 read-skip.
void ToggleMode(CAdvScript& s, s32 n, bool bShowMark)
{
    // The order of this table is the meaning of n, and Set must follow it.
    u8* const apMode[3] = {&s.bAuto, &s.bSkip, &s.bReadSkip};
    const auto Set = [&s](s32 m, bool b) {
        if (m == 0) s.SetAutoMode(b);
        if (m == 1) s.SetSkipMode(b);
        if (m == 2) s.SetReadSkipMode(b);
    };
    // Any mode press brings a hidden window back first, whether the mode then goes on or off.
    s.SetWindowHidden(false);
    const bool bOn = *apMode[n] == 0;
    Set(n, bOn);
    // Switching a mode off touches no other mode.
    if (!bOn) {
        if (bShowMark) s.cUi.HideModeMark();
        return;
    }
    // The modes exclude each other, so at most one other can be on and the loop stops at the
    // first. Turning on read-skip during auto clears auto and its mark, then shows the read-skip
    // mark.
    for (s32 m = 0; m < 3; ++m) {
        if (m != n && *apMode[m] != 0) {
            s.cUi.HideModeMark();
            Set(m, false);
            break;
        }
    }
    if (bShowMark) {
        if (n == 0) s.cUi.ShowAutoMark();
        if (n == 1) s.cUi.ShowSkipMark();
        if (n == 2) s.cUi.ShowReadSkipMark();
    }
}

}  // namespace

void CAdvScript::CheckAutoToggle(bool bShowMark)
{
    if (Pressed(GetButtonTrigger(), ADV_PAD_AUTO)) ToggleMode(*this, 0, bShowMark);
}

// Releasing the middle mouse button acts like the skip button.
void CAdvScript::CheckSkipToggle(bool bShowMark)
{
    if (Pressed(GetButtonTrigger(), ADV_PAD_SKIP) || GetMiddleButtonState() == MOUSE_STATE_RELEASED) {
        ToggleMode(*this, 1, bShowMark);
    }
}

void CAdvScript::CheckReadSkipToggle(bool bShowMark)
{
    if (Pressed(GetButtonTrigger(), ADV_PAD_READ_SKIP)) ToggleMode(*this, 2, bShowMark);
}

void CAdvScript::PushBackLog()
{
    // Takes the line from the widgets, so it must run before SetMessage replaces the text with the
    // next line.
    s32 n = GetBacklogCount();
    // When the log is full the oldest entry drops out: each entry moves down one place, the new
    // one takes the last place and the count ends at ADV_BACKLOG_KEEP again.
    if (n > ADV_BACKLOG_KEEP - 1) {
        for (s32 i = 1; i < ADV_BACKLOG_KEEP; ++i) CopyBacklogEntry(i - 1, i);
        n = ADV_BACKLOG_KEEP - 1;
    }
    const char* pszText = cUi.GetMessageText();
    // A speaker whose name was hidden on screen is logged without a name.
    const char* pszName = bNameVisible != 0 ? cUi.GetSpeakerName() : "";
    const char* pszCue = cUi.GetVoiceCueName();
    CopyBacklogText(n, pszText != nullptr ? pszText : "");
    CopyBacklogSpeaker(n, pszName != nullptr ? pszName : "");
    CopyBacklogVoice(n, pszCue != nullptr ? pszCue : "");
    CopyBacklogValue(n, cUi.GetVoiceNumber());
    SetBacklogCount(n + 1);
}

// ---------------------------------------------------------------- the frame

void CAdvScript::ApplySoundRequests()
{
    const AdvSceneServices& s = GetAdvSceneServices();
    if (GetSePendingCount() > 0) {
        // In all three lists mode 0 plays, mode 1 stops and mode 2 sets the volume to full. The
        // pending flag is cleared in every case, so each request acts once.
        for (SoundRequest& r : aSeReq) {
            if (r.bPending == 0) continue;
            if (r.iMode == 0) {
                // While lines are skipped the effect is dropped, not kept for later.
                if (!IsSkippingLines()) {
                    r.iHandle = s.pfnPlaySe(GetAdvSeBankName(), r.szCue, &r.cCallback, r.iFadeFrames);
                    if (r.iHandle < 0) r.iHandle = s.pfnPlaySe(GetSysSeBankName(), r.szCue, &r.cCallback, r.iFadeFrames);
                }
            } else if (r.iMode == 1) {
                if (r.iHandle >= 0) r.cCallback.Stop(r.iFadeFrames);
            } else if (r.iMode == 2) {
                r.cCallback.SetVolume(1.0f);
            }
            r.bPending = 0;
        }
    }
    if (GetBgmPendingCount() > 0) {
        for (SoundRequest& r : aBgmReq) {
            if (r.bPending == 0) continue;
            if (r.iMode == 0) {
                // Runs before the new track gets its handle, so it fades what is already playing
                // and not the track about to start.
                StopMusic(30);
                r.iHandle = s.pfnPlayBgm(r.szCue, &r.cCallback, r.iFadeFrames);
                // The end of the scene waits for a jingle to play out.
                if (IsJingle(r.szCue)) r.iMode = 1;
            } else if (r.iMode == 1) {
                if (r.iHandle >= 0) r.cCallback.Stop(r.iFadeFrames);
            } else if (r.iMode == 2) {
                if (r.iHandle >= 0) r.cCallback.SetVolume(1.0f);
            }
            // This also protects a jingle: its mode was just changed to 1, and with the flag still
            // set the next frame would read that as a request to stop it.
            r.bPending = 0;
        }
    }
    if (GetVoicePendingCount() > 0) {
        for (SoundRequest& r : aVoiceReq) {
            if (r.bPending == 0) continue;
            if (r.iMode == 0) {
                StopLineLipSync();
                StopLineVoice();
                pPendingVoice = r.szCue;
                nPendingVoiceNo = -1;
                // A voice requested by the script has no lip targets, so no character's mouth
                // moves with it.
                anLipTarget[0] = anLipTarget[1] = -1;
                // During a chapter title the voice is played even in a skip mode; elsewhere
                // skipping drops it.
                if (nState == ADV_STATE_CHAPTER || !IsSkippingLines()) {
                    SwitchVoiceCallback();
                } else {
                    pPendingVoice = nullptr;
                }
                // Ends the title's frame count early: from here the title stays up until its voice
                // has finished.
                if (nState == ADV_STATE_CHAPTER) nState = ADV_STATE_CHAPTER_VOICE;
            } else if (r.iMode == 1) {
                StopLineVoice();
            } else if (r.iMode == 2) {
                if (pVoiceCb != nullptr) pVoiceCb->SetVolume(1.0f);
            }
            r.bPending = 0;
        }
    }
}

// One frame of the scene: sounds first, then the work of the current state, then Tail. The pause
// states, a jump, an ending and the opening of the backlog return before Tail.
s32 CAdvScript::Update()
{
    const u32 uTrigger = GetButtonTrigger();
    const u32 uRepeat = GetButtonRepeat();
    const u32 uHold = GetButtonHold();
    const bool bFinishing = UpdateVoice();
    ApplySoundRequests();

    s32 iResult = ADV_UPDATE_RUNNING;
    switch (nState) {
    // The pause states return without Tail, so zoom, widgets, fades and waits stand still, while
    // the sounds above are still served.
    case ADV_STATE_PAUSE:
        nHoldCount = PAUSE_HOLD_FRAMES;
        nState = ADV_STATE_PAUSE_BLANK;
        return ADV_UPDATE_RUNNING;
    case ADV_STATE_PAUSE_BLANK:
        nState = ADV_STATE_PAUSE_HOLD;
        return ADV_UPDATE_RUNNING;
    case ADV_STATE_PAUSE_HOLD:
        if (nHoldCount > 0) {
            --nHoldCount;
            return ADV_UPDATE_RUNNING;
        }
        nPauseReq = -1;
        nState = ADV_STATE_PAUSE_END;
        return ADV_UPDATE_RUNNING;
    case ADV_STATE_PAUSE_END:
        nState = ADV_STATE_RUN;
        return ADV_UPDATE_RUNNING;
    case ADV_STATE_CHAPTER:
        // The modes can change behind the title but no mark is shown; the start state puts the
        // right mark up later.
        CheckSkipToggle(false);
        CheckReadSkipToggle(false);
        // The script runs on behind the title until it posts a line, which
        // then waits for the title to close (a batch would drop it).
        if (!IsScriptEnd() && bLineReady == 0) ExecCommand();
        // A title whose voice has not been requested stays for its frame count and then moves on.
        if (nState == ADV_STATE_CHAPTER && ++nChapterFrames > ADV_CHAPTER_FRAMES) nState = ADV_STATE_CHAPTER_VOICE;
        break;
    case ADV_STATE_CHAPTER_VOICE:
        if (!IsVoiceActive()) {
            cUi.HideChapter();
            nState = ADV_STATE_CHAPTER_CLOSE;
        }
        break;
    case ADV_STATE_CHAPTER_CLOSE:
        // The start state lets one frame bring the widgets back before the first line goes up.
        if (cUi.IsChapterEnd()) nState = ADV_STATE_START;
        break;
    case ADV_STATE_BACKLOG:
        // A missing log counts as closed, so the scene cannot stay stuck in this state. The branch
        // undoes what RunningFrame did on opening: voice, lips and the text reveal carry on.
        if (pBackLog == nullptr || pBackLog->IsClosed()) {
            if (nVoiceHandle >= 0 && pVoiceCb != nullptr && pVoiceCb->nVoice >= 0) ResumeSoundVoice(pVoiceCb->nVoice);
            for (s32 k = 0; k < nLipChars; ++k) {
                if (anLipChar[k] >= 0 && anLipChar[k] < nCharacters) pCharacters[anLipChar[k]].ResumeLipSync();
            }
            cUi.SetRevealHold(false);
            nState = ADV_STATE_START;
        } else {
            pBackLog->Calc();
        }
        break;
    default: {
        bool bEnded = false;
        iResult = RunningFrame(&bEnded, bFinishing, uRepeat, uTrigger, uHold);
        // A -1 from RunningFrame becomes an ordinary running result here. An ended scene is not
        // among these cases and still passes through Tail.
        if (iResult == ADV_UPDATE_JUMP || iResult == ADV_UPDATE_ENDING || iResult < 0) {
            return iResult < 0 ? ADV_UPDATE_RUNNING : iResult;
        }
        break;
    }
    }
    Tail();
    return iResult;
}

// Step 6 of the frame. Answers the result of the frame, or -1 when the
// frame ends at once without the tail (the backlog opened).
s32 CAdvScript::RunningFrame(bool* pbScriptEnded, bool bSoundsFinishing, u32 uRepeat, u32 uTrigger, u32 uHold)
{
    const AdvSceneServices& s = GetAdvSceneServices();
    // The jump comes before any input or request, and its flag is cleared so that it fires once.
    // AdvSceneTask then reads the label from szCurLabel.
    if (bJumpReq != 0) {
        bJumpReq = 0;
        bLinesStarted = 0;
        return ADV_UPDATE_JUMP;
    }
    if (bFirstLinePending != 0) {
        bFirstLinePending = 0;
        bLinesStarted = 1;
    }

    // Backlog.
    const s32 iWheel = GetMouseWheelCode();
    // Either wheel direction opens the log. A playing line voice or a blocking fade prevents it.
    if ((Pressed(uTrigger, ADV_PAD_BACKLOG) || iWheel == MOUSE_WHEEL_FORWARD || iWheel == MOUSE_WHEEL_BACK) &&
        bVoiceBusy == 0 && !GlobalFadeBlocks()) {
        // With an empty log the press only plays the cancel sound, and the frame goes on.
        if (GetBacklogCount() >= 1) {
            if (nVoiceHandle >= 0 && pVoiceCb != nullptr && pVoiceCb->nVoice >= 0) PauseSoundVoice(pVoiceCb->nVoice);
            for (s32 k = 0; k < nLipChars; ++k) {
                if (anLipChar[k] >= 0 && anLipChar[k] < nCharacters) pCharacters[anLipChar[k]].HoldLipSync();
            }
            if (pBackLog != nullptr) pBackLog->Open();
            cUi.SetRevealHold(true);
            nState = ADV_STATE_BACKLOG;
            s.pfnPlayDecide();
            // Opening the log skips Tail, so the characters get this frame's update here.
            for (s32 i = 0; i < nCharacters; ++i) pCharacters[i].Update(&cZoom);
            return -1;
        }
        s.pfnPlayCancel();
    }

    CheckAutoToggle(true);
    CheckSkipToggle(true);
    CheckReadSkipToggle(true);

    // Cancel: a mode off, else the window hidden or shown again.
    if (Pressed(uTrigger, ADV_PAD_CANCEL)) {
        // During a fade the press can bring a hidden window back, but it cannot end a mode or hide
        // the window.
        if (!FadeInstBlocks(cScriptFade) && cFade.IsIdle() && !GlobalFadeBlocks()) {
            // One press does one thing, in this order: end auto, skip or read-skip, then show a
            // hidden window, then hide a visible message. With auto on and the message up, the
            // first press ends auto and the second hides the window.
            if (bAuto != 0) {
                cUi.HideModeMark();
                SetAutoMode(false);
            } else if (bSkip != 0) {
                cUi.HideModeMark();
                SetSkipMode(false);
            } else if (bReadSkip != 0) {
                cUi.HideModeMark();
                SetReadSkipMode(false);
            } else if (bWindowHidden != 0) {
                SetWindowHidden(false);
            } else if (cUi.IsMessageShown()) {
                SetWindowHidden(true);
            }
        } else if (bWindowHidden != 0) {
            SetWindowHidden(false);
        }
    }

    // The rest of this frame still runs, but the test further down lets no new line or script
    // batch through; the pause itself begins with the next frame.
    if (nPauseReq >= 0) nState = ADV_STATE_PAUSE;
    fSceneTime += GetElapsedFrames();

    // Reading the line.
    const bool bLineWasOpen = bLineOpen != 0;
    u32 r = uRepeat, t = uTrigger, h = uHold;
    // A blocking fade removes the buttons but the call is still made.
    if (GlobalFadeBlocks()) r = t = h = 0;
    s32 done = cUi.HandleInput(r, t, h, GetGameWorkArea());
    // With no message shown and no line waiting there is nothing to finish, so the answer must not
    // count as a flush.
    if (!cUi.IsMessageShown() && bLineReady == 0) done = -1;
    // 0 with an open line means that the player has finished it. It is marked as read and logged
    // now, while the widgets still hold its text.
    if (done == 0 && bLineOpen != 0) {
        if (bRecordRead != 0 && nReadTable >= 0) MarkLineRead(nReadTable, nShownLineId);
        PushBackLog();
        // After the last line of the range, read-skip may run on again as it does before the first
        // line.
        if (nLineIdEnd <= nShownLineId) bLinesStarted = 0;
        cUi.SetLineRead(true);
    }
    const bool bFlush = done >= 0;
    // Closing the line lets the script run on. bLineWasOpen was taken beforehand, so ApplyRequests
    // can still tell that a line ended in this frame.
    if (bFlush) bLineOpen = 0;
    bool bRunScript = bLineOpen == 0;

    ApplyRequests(bFlush, bLineWasOpen);

    // Tested after the requests are applied, so those posted together with the ending still take
    // effect.
    if (bEndingReq != 0) {
        bEndingReq = 0;
        StopAllSounds(30);
        return ADV_UPDATE_ENDING;
    }

    // Advance or end.
    const bool bEnded = IsScriptEnd();
    *pbScriptEnded = bEnded;
    if (bEnded) {
        bRunScript = false;
        // bEndFadeStarted lets the closing fade begin once, although this branch runs in every
        // frame until the scene ends.
        if (bFadeOutAtEnd != 0 && bEndFadeStarted == 0) {
            cFade.FadeOutBlack(30.0f, 1.0f);
            StopAllSounds(30);
            cUi.CloseMessage();
            bEndFadeStarted = 1;
        }
    } else if (nState != ADV_STATE_PAUSE && nState <= 10 && cFade.IsIdle() && bWindowHidden == 0 && IsFadeIdle()) {
        // A line goes up only when the fades are idle, the window is visible and no pause is due.
        // Until then it stays ready and the script waits.
        if (bLineReady != 0) {
            // The first frame brings back the widgets and the mode's mark but leaves bLineReady
            // set, so the line itself appears in a later frame.
            if (nState == ADV_STATE_START) {
                nState = ADV_STATE_RUN;
                ShowUi();
                if (!cUi.IsModeMarkShown()) {
                    if (bAuto != 0) {
                        cUi.ShowAutoMark();
                    } else if (bSkip != 0) {
                        cUi.ShowSkipMark();
                    } else if (bReadSkip != 0) {
                        cUi.ShowReadSkipMark();
                    }
                }
            } else {
                bLinesStarted = 1;
                cUi.SetMessage(*this);
                nShownLineId = nLineId;
                // The old line's lips and voice are stopped before the new cue is stored.
                // UpdateVoice picks the cue up in a later frame.
                StopLineLipSync();
                StopLineVoice();
                pPendingVoice = szVoiceCue;
                nPendingVoiceNo = nVoiceNo;
                anLipTarget[0] = anVoiceLip[0];
                anLipTarget[1] = anVoiceLip[1];
                // In a skip mode the cue is dropped, so the line appears without a voice.
                if (!IsSkippingLines()) {
                    SwitchVoiceCallback();
                } else {
                    pPendingVoice = nullptr;
                }
                bLineReady = 0;
                bLineOpen = 1;
            }
            // No batch runs in the frame that shows or prepares a line, so the script cannot
            // overwrite it.
            bRunScript = false;
        }
    } else {
        bRunScript = false;
    }

    if (bEnded) {
        // The scene ends only when the closing fade, if there is one, has finished and no jingle
        // or stopping sound is left.
        return ((bFadeOutAtEnd == 0 || cFade.IsIdle()) && !bSoundsFinishing) ? ADV_UPDATE_ENDED : ADV_UPDATE_RUNNING;
    }
    // The batch comes last, so the requests it posts are applied in a later frame.
    if (bRunScript) ExecCommand();
    return ADV_UPDATE_RUNNING;
}

// Steps 9 to 21 of the frame: the script's requests applied.
void CAdvScript::ApplyRequests(bool bFlush, bool bLineWasOpen)
{
    if (bCloseMsgReq != 0) cUi.CloseMessage();
    if (bHideBgNameReq != 0) cUi.HideBgName();
    if (bCloseAllReq != 0) {
        cUi.CloseMessage();
        cUi.HideBgName();
        cUi.HideModeMark();
    }
    bCloseMsgReq = bHideBgNameReq = bCloseAllReq = 0;

    // -1 means no request; 0 hides the name and a positive value shows it.
    if (nNameVisReq >= 0) {
        bNameVisible = nNameVisReq != 0 ? 1 : 0;
        cUi.SetNameVisible(bNameVisible != 0);
        nNameVisReq = -1;
    }

    if (bLiveReq != 0) {
        if (nLiveCmd == ADV_CMD_LIVE_SHOW) {
            bLive = 1;
            cUi.ShowLive(nLivePicture);
            SetLiveOffsetAll();
        } else if (nLiveCmd == ADV_CMD_LIVE_HIDE) {
            bLive = 0;
            cUi.HideLive();
            ClearLiveOffsetAll();
        }
        bLiveReq = 0;
    }

    if (GetCharaRequestCount() > 0) {
        for (adv_script::CharaRequest& q : aCharaReq) {
            if (q.bUsed == 0) continue;
            // Rows out of range fail here, before any of the branches index aCharSlot.
            const bool bRow = q.iRow >= 0 && q.iRow < ADV_CHAR_ROWS;
            if (q.iCode == ADV_CMD_CHARA_ENTER && bRow) {
                // Looked up by the requested pose, since the slot may still name another. If that
                // pose is not loaded the slot keeps its old values.
                const s32 i = FindCharacter(q.iRow, q.iPose);
                if (i >= 0) {
                    pCharacters[i].Enter(q.iPlacement, q.iTransition, q.iFrames);
                    UpdateCharacterVisibility(q.iRow, q.iPose);
                    AdvCharSlot& sl = aCharSlot[q.iRow];
                    sl.nPose = q.iPose;
                    // Taken from the record after Enter, so later pose changes carry on the
                    // expression it really has.
                    sl.nExpression = pCharacters[i].nCurExpr;
                    sl.nPosition = q.iPlacement;
                    sl.bShown = 1;
                }
            } else if (q.iCode == ADV_CMD_CHARA_LEAVE && bRow) {
                const s32 i = FindCharacterBySlot(q.iRow);
                if (i >= 0) pCharacters[i].Leave(q.iTransition, q.iFrames);
                // The pose stays in the slot, but the cleared flag keeps the row out of lip sync.
                // It is cleared even when no record was found.
                aCharSlot[q.iRow].bShown = 0;
            } else if (q.iCode == ADV_CMD_CHARA_MOVE && bRow) {
                const s32 i = FindCharacterBySlot(q.iRow);
                if (i >= 0) pCharacters[i].MoveTo(q.iPlacement, q.iFrames);
                // Stored even without a record, so a timed pose change on this row uses the new
                // place.
                aCharSlot[q.iRow].nPosition = q.iPlacement;
            }
        }
        ClearCharaRequests();
    }

    if (GetMobRequestCount() > 0) {
        for (MobRequest& q : aMobReq) {
            if (q.bUsed == 0) continue;
            const s32 i = FindMob(q.iId);
            if (i >= 0) {
                if (q.iCode == ADV_CMD_MOB_SHOW) {
                    ShowUi();
                    cUi.ShowMobWithTexture(q.iPlacement, &pMobs[i].GetTextures());
                } else if (q.iCode == ADV_CMD_MOB_HIDE) {
                    cUi.HideMob();
                } else if (q.iCode == ADV_CMD_MOB_CHANGE) {
                    cUi.ChangeMob(q.iPlacement, q.iFrames);
                }
            }
        }
        ClearMobRequests();
    }

    if (bChapterReq != 0) {
        // A negative chapter number shows no title and leaves the state alone, but the request is
        // still used up.
        if (nChapterNo >= 0) {
            ShowUi();
            cUi.ShowChapter(nChapterNo);
            nState = ADV_STATE_CHAPTER;
            nChapterFrames = 0;
        }
        bChapterReq = 0;
    }

    if (bBgReq != 0) {
        const s32 i = FindBackground(nBgId);
        if (nBgKind == 0) {
            // Takes the lookup's result as it is: for an id that was not loaded it becomes -1 and
            // the scene is filled with the colour.
            nCurBg = i;
            if (i < 0) {
                cUi.SetBgVisible(false);
            } else {
                ShowUi();
                cUi.ShowBgStill(&pBackgrounds[i].GetTextures());
            }
        } else if (nBgKind == 1) {
            // The colour is copied when the request is applied, so a later change to afBgColour
            // does not show until the next request of this kind.
            for (s32 k = 0; k < 4; ++k) afBgColourFill[k] = afBgColour[k];
            nCurBg = -1;
            cUi.SetBgVisible(false);
        } else {
            // A still: the picture loaded for that row goes up on the
            // background widget; a still that was not loaded shows nothing.
            nCurStill = nBgId;
            if (i >= 0) {
                ShowUi();
                cUi.ShowBgStill(&pBackgrounds[i].GetTextures());
            }
        }
        bBgReq = 0;
    }

    if (bBgNameReq != 0) {
        ShowUi();
        // In news mode the place name becomes the title of the news bar.
        if (bNewsMode != 0) {
            cUi.SetNewsTitle(szBgName);
            cUi.ShowNewsBar();
        } else {
            cUi.ShowBgName(szBgName, nBgNameIcon);
        }
        bBgNameReq = 0;
    }

    const s32 iNow = s32(fSceneTime);
    // The time is cut to whole frames, so 12.9 counts as 12. Expressions go first because they are
    // written to the slots, from which the pose lists then dress the new record; effects follow
    // the poses so that they attach to the record now shown.
    ApplyTimedExprs(iNow);
    ApplyTimedBasePoses(iNow);
    ApplyTimedPoses(iNow);
    ApplyTimedEffects(iNow);

    // A wait of 0 becomes -1 only once the fades are idle, no line is ready and no timed change or
    // request checked here is outstanding.
    if (nWaitFrames == 0 && cFade.IsIdle() && cScriptFade.IsIdle() && bLineReady == 0 && GetTimedExprCount() == 0 &&
        GetTimedBasePoseCount() == 0 && GetTimedPoseCount() == 0 && GetTimedEffectCount() == 0 &&
        GetCharaRequestCount() == 0 && bBgReq == 0 && GetSePendingCount() == 0 && GetBgmPendingCount() == 0) {
        nWaitFrames = -1;
    }

    // Read-skip also runs fast before the first line starts and after the last one ends, when
    // there is no line to test for being read.
    const bool bFastForward = bSkip != 0 || (bReadSkip != 0 && (cUi.IsLineRead() || bLinesStarted == 0));
    // A finished line, or skipping with the script fade at rest, settles the timed changes at
    // once. They are applied before the lists are cleared, and the scene time goes back to 0 so
    // that later entries count from here.
    if (bFlush || (bFastForward && cScriptFade.IsIdle())) {
        ApplyTimedExprs(-1);
        ApplyTimedBasePoses(-1);
        ApplyTimedPoses(-1);
        ApplyTimedEffects(-1);
        // The voice is cut only if a line was open at the start of this frame.
        if (bLineWasOpen) {
            StopLineLipSync();
            StopLineVoice();
        }
        fSceneTime = 0.0f;
        ClearTimedLists();
        nWaitFrames = -1;
    }

    if (cShakeReq.bPending != 0) {
        cZoom.StartShake(cShakeReq.iKind, 4.0f, f32(cShakeReq.iFrames), 2, 0.0f);
        // Back to the resting values, so the shake starts once and not again in each frame.
        cShakeReq = ShakeRequest{0, 2, 0};
    }
    if (cZoomReq.bPending != 0) {
        if (cZoomReq.iCommand == ADV_CMD_ZOOM) cZoom.ZoomTo(cZoomReq.fFactor, f32(cZoomReq.iFrames));
        if (cZoomReq.iCommand == ADV_CMD_ZOOM_RESET) cZoom.ZoomReset(f32(cZoomReq.iFrames));
        cZoomReq = ZoomRequest{0, -1, 0, 0.0f};
    }

    if (nCharRefreshReq >= 0) {
        RefreshCharacters();
        nCharRefreshReq = -1;
    }
}

void CAdvScript::Tail()
{
    // The zoom moves first because the widgets and the characters both take it in this same frame;
    // updated later, it would reach them one frame behind.
    cZoom.Update();
    cUi.Calc(&cZoom);
    UpdateScriptFade();
    // This fade moves on by 1 per call, while the script's wait below counts elapsed frames.
    cFade.Update(1.0f);
    for (s32 i = 0; i < nCharacters; ++i) pCharacters[i].Update(&cZoom);
    TickWait(GetElapsedFrames());
}
