// The media graph every backend uses: a MediaDecoder driven by the play
// position on the platform clock, the video window and audio settings, and
// the event queue; the output goes to the backend's MediaSink.
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/media.h"
#include "platform/media/media_decoder.h"

namespace plat {

namespace {

// Plays one file in step with the platform clock and passes the result to a sink. It has no thread
// of its own: Run, GetEvent and a hold while running call Pump, which lets the decoder hand out
// what is due and posts the end once. A caller must therefore keep asking for events to keep
// pictures and sound coming. Decoded output returns through the two OnDecoded methods within that
// same call and goes on to the sink. One mutex guards the shared state; it is held during sink
// calls and is not recursive, so a sink must not call back into methods that lock.
f32 DecibelsToGain(s32 iHundredths)
{
    // At or below the silent limit the gain is exactly 0, which the power below would only
    // approach.
    if (iHundredths <= MEDIA_VOLUME_SILENT) {
        return 0.0f;
    }
    // Takes hundredths of a decibel to an amplitude factor. Above the silent limit, 0 gives 1,
    // -600 gives 10^-0.3 or about 0.5, and -2000 gives 0.1.
    return std::pow(10.0f, static_cast<f32>(iHundredths) / 2000.0f);
}

// The decoder's output interface is a private base: Pump can pass the graph to the decoder as its
// receiver, but users of the graph cannot convert to it.
class DecodingMediaGraph final : public MediaGraph,
                                 public MediaControl,
                                 public MediaEvents,
                                 public VideoWindow,
                                 public BasicAudio,
                                 private MediaDecoderOutput {
public:
    DecodingMediaGraph(MediaSink* pSink, u32 uRefusedRoles) : m_pSink(pSink), m_uRefusedRoles(uRefusedRoles) {}

    u32 AddRef() override { return ++m_uRefs; }
    u32 Release() override
    {
        // Kept in a local because no member may be read once the object is deleted.
        const u32 uLeft = --m_uRefs;
        if (uLeft == 0) {
            {
                // This scope must end before the delete, since the mutex is a member and has to be
                // unlocked before it is destroyed. The state is set directly here, so the sink
                // hears OnClose but no state change.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_eState = MEDIA_STATE_STOPPED;
                m_Decoder.Close();
                m_pSink->OnClose();
            }
            delete this;
        }
        return uLeft;
    }

    // MediaGraph
    MediaResult RenderFile(const char* pszPath) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A graph takes one file: the decoder is closed only by the last Release, so a second file
        // needs a new graph.
        if (m_Decoder.IsOpen()) {
            return MEDIA_FAIL;
        }
        const MediaResult eResult = m_Decoder.Open(pszPath);
        if (eResult != MEDIA_OK) {
            return eResult;
        }
        m_iBaseUs = 0;
        m_pSink->OnOpen(pszPath, m_Decoder.GetWidth(), m_Decoder.GetHeight(), m_Decoder.GetLengthUs());
        return MEDIA_OK;
    }
    MediaResult QueryControl(MediaControl** pp) override { return Hand(MEDIA_ROLE_CONTROL, pp); }
    MediaResult QueryEvents(MediaEvents** pp) override { return Hand(MEDIA_ROLE_EVENTS, pp); }
    MediaResult QueryVideoWindow(VideoWindow** pp) override { return Hand(MEDIA_ROLE_VIDEO_WINDOW, pp); }
    MediaResult QueryAudio(BasicAudio** pp) override { return Hand(MEDIA_ROLE_AUDIO, pp); }
    s64 GetLengthUs() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Decoder.GetLengthUs();
    }

    // MediaControl
    MediaResult Run() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Decoder.IsOpen()) {
            return MEDIA_NOT_RENDERED;
        }
        if (m_eState != MEDIA_STATE_RUNNING) {
            // Set before the state changes, because Position starts using it as soon as the state
            // is running.
            m_uRunStartUs = GetClock().Microseconds();
            SetState(MEDIA_STATE_RUNNING);
            // Pumps at once so that what is due at the starting position goes out without waiting
            // for the first GetEvent.
            Pump();
        }
        return MEDIA_OK;
    }
    MediaResult Pause() override { return Hold(MEDIA_STATE_PAUSED); }
    MediaResult Stop() override { return Hold(MEDIA_STATE_STOPPED); }
    MediaResult GetState(MediaState* peState) override
    {
        if (peState == nullptr) {
            return MEDIA_INVALID_ARG;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        *peState = m_eState;
        return MEDIA_OK;
    }

    // MediaEvents
    MediaResult GetEvent(s32* piCode, std::intptr_t* pParam1, std::intptr_t* pParam2, u32 uTimeoutMs) override
    {
        if (piCode == nullptr || pParam1 == nullptr || pParam2 == nullptr) {
            return MEDIA_INVALID_ARG;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Polling for events is also what moves playback forward, even when an event is already
        // queued.
        Pump();
        if (m_Events.empty() && m_eState == MEDIA_STATE_RUNNING && m_Decoder.IsOpen() && !m_bCompletePosted) {
            // Wait only when the end falls within the timeout.
            const s64 iLeft = m_Decoder.GetLengthUs() - Position();
            if (iLeft > 0 && iLeft <= static_cast<s64>(uTimeoutMs) * 1000) {
                // With 300 ms left and a timeout of 500 ms this sleeps 300 ms and pumps again to
                // post the end; with 800 ms left it does not sleep and the call answers at once.
                GetClock().Sleep(static_cast<u64>(iLeft));
                Pump();
            }
        }
        if (m_Events.empty()) {
            return MEDIA_NO_EVENT;
        }
        *piCode = m_Events.front();
        *pParam1 = 0;
        *pParam2 = 0;
        m_Events.pop_front();
        return MEDIA_OK;
    }
    // Events are handed out with both parameters 0, so there is nothing to free.
    MediaResult FreeEventParams(s32, std::intptr_t, std::intptr_t) override { return MEDIA_OK; }

    // VideoWindow
    MediaResult SetOwner(Window* hOwner) override
    {
        return ChangeWindow([&](MediaWindowState& w) { w.hOwner = hOwner; });
    }
    MediaResult SetWindowStyle(u32 uStyle) override
    {
        return ChangeWindow([&](MediaWindowState& w) { w.uStyle = uStyle; });
    }
    MediaResult SetWindowPosition(s32 iLeft, s32 iTop, s32 iWidth, s32 iHeight) override
    {
        if (iWidth < 0 || iHeight < 0) {
            return MEDIA_INVALID_ARG;
        }
        return ChangeWindow([&](MediaWindowState& w) {
            w.iLeft = iLeft;
            w.iTop = iTop;
            w.iWidth = iWidth;
            w.iHeight = iHeight;
        });
    }
    MediaResult SetWindowForeground(bool bFocus) override
    {
        return ChangeWindow([&](MediaWindowState& w) { w.bForeground = bFocus; });
    }
    MediaResult SetVisible(bool bVisible) override
    {
        return ChangeWindow([&](MediaWindowState& w) { w.bVisible = bVisible; });
    }
    MediaResult GetWindowState(MediaWindowState* pState) override
    {
        if (pState == nullptr) {
            return MEDIA_INVALID_ARG;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        *pState = m_Window;
        return MEDIA_OK;
    }
    MediaResult NotifyOwnerMessage(Window* hWindow, u32 uMessage, std::uintptr_t wParam,
                                   std::intptr_t lParam) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_pSink->OnOwnerMessage(hWindow, uMessage, wParam, lParam);
        return MEDIA_OK;
    }

    // BasicAudio
    MediaResult SetVolume(s32 iVolume) override
    {
        return SetLevel(m_iVolume, iVolume, MEDIA_VOLUME_SILENT, MEDIA_VOLUME_FULL);
    }
    MediaResult GetVolume(s32* piVolume) override { return GetLevel(m_iVolume, piVolume); }
    MediaResult SetBalance(s32 iBalance) override
    {
        return SetLevel(m_iBalance, iBalance, MEDIA_BALANCE_LEFT, MEDIA_BALANCE_RIGHT);
    }
    MediaResult GetBalance(s32* piBalance) override { return GetLevel(m_iBalance, piBalance); }

private:
    // Private, so that the object goes away through Release and not by a direct delete or as a
    // local variable.
    ~DecodingMediaGraph() override = default;

    template <class T>
    MediaResult Hand(MediaRole eRole, T** pp)
    {
        if (pp == nullptr) {
            return MEDIA_INVALID_ARG;
        }
        // The roles are bits in one mask. A refused role leaves the caller with a null pointer and
        // no added reference.
        if (m_uRefusedRoles & eRole) {
            *pp = nullptr;
            return MEDIA_NO_INTERFACE;
        }
        // The pointer handed out carries its own reference, which the caller gives back with
        // Release.
        AddRef();
        *pp = static_cast<T*>(this);
        return MEDIA_OK;
    }

    MediaResult SetLevel(s32& rLevel, s32 iValue, s32 iMin, s32 iMax)
    {
        if (iValue < iMin || iValue > iMax) {
            return MEDIA_INVALID_ARG;
        }
        // rLevel is bound to the member before the lock is taken but written only under it. A new
        // level takes effect with the next sound block handed out; blocks already sent keep their
        // gains.
        std::lock_guard<std::mutex> lock(m_Mutex);
        rLevel = iValue;
        return MEDIA_OK;
    }
    MediaResult GetLevel(const s32& rLevel, s32* piValue)
    {
        if (piValue == nullptr) {
            return MEDIA_INVALID_ARG;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        *piValue = rLevel;
        return MEDIA_OK;
    }

    template <class F>
    MediaResult ChangeWindow(F change)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The change runs under the lock and the sink then gets the whole window state, even if
        // the new values equal the old ones.
        change(m_Window);
        m_pSink->OnWindowChanged(m_Window);
        return MEDIA_OK;
    }

    void SetState(MediaState eState)
    {
        m_eState = eState;
        m_pSink->OnStateChanged(eState);
    }

    MediaResult Hold(MediaState eState)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Decoder.IsOpen()) {
            return MEDIA_NOT_RENDERED;
        }
        if (m_eState == MEDIA_STATE_RUNNING) {
            // The order matters: decode up to now, store the position while the state is still
            // running, then change the state. With the state changed first, Position would return
            // the old base and the time played since Run would be lost. Stop keeps the position
            // just as Pause does, so Run goes on from there.
            Pump();
            m_iBaseUs = Position();
        }
        if (m_eState != eState) {
            SetState(eState);
        }
        return MEDIA_OK;
    }

    // The play position (lock held).
    s64 Position() const
    {
        if (m_eState != MEDIA_STATE_RUNNING) {
            return m_iBaseUs;
        }
        // With a base of 2,000,000, a start at clock 10,000,000 and a clock now at 10,500,000, the
        // position is 2,500,000 microseconds.
        return m_iBaseUs + static_cast<s64>(GetClock().Microseconds() - m_uRunStartUs);
    }

    // Decodes up to the position and posts the end (lock held).
    void Pump()
    {
        if (!m_Decoder.IsOpen() || m_eState != MEDIA_STATE_RUNNING || m_bCompletePosted) {
            return;
        }
        // Read once, so that decoding and the test for the end judge the same moment.
        const s64 iPosition = Position();
        if (!m_Decoder.Advance(iPosition, *this)) {
            // A read failure ends the movie at the current position, a normal finish at the
            // decoder's length.
            PostEnd(MEDIA_EVENT_ERROR_ABORT, iPosition);
            return;
        }
        if (m_Decoder.IsFinished(iPosition)) {
            PostEnd(MEDIA_EVENT_COMPLETE, m_Decoder.GetLengthUs());
        }
    }

    void PostEnd(s32 iCode, s64 iLengthUs)
    {
        m_Events.push_back(iCode);
        // Set for an error as well as for a normal end and not cleared again, so a graph posts one
        // end event and Pump does nothing afterwards.
        m_bCompletePosted = true;
        m_pSink->OnEnd(iCode, iLengthUs);
    }

    void OnDecodedVideo(const MediaVideoFrame& rFrame) override { m_pSink->OnVideoFrame(rFrame, m_Window); }
    void OnDecodedAudio(const MediaAudioBlock& rBlock) override
    {
        MediaAudioBlock block = rBlock;
        const f32 fGain = DecibelsToGain(m_iVolume);
        // Balance only weakens the side it leans away from. Volume -600 with balance 600 gives
        // about 0.5 x 0.5 = 0.25 on the left and 0.5 on the right.
        block.fGainLeft = fGain * (m_iBalance > 0 ? DecibelsToGain(-m_iBalance) : 1.0f);
        block.fGainRight = fGain * (m_iBalance < 0 ? DecibelsToGain(m_iBalance) : 1.0f);
        m_pSink->OnAudio(block);
    }

    // Starts at 1 for the creator, who gets that reference with the new graph.
    std::atomic<u32> m_uRefs{1};
    std::mutex m_Mutex;
    // Not owned: it is called up to the last Release and must live that long.
    MediaSink* m_pSink;
    const u32 m_uRefusedRoles;
    MediaDecoder m_Decoder;
    MediaState m_eState = MEDIA_STATE_STOPPED;
    s64 m_iBaseUs = 0;        // position when the graph last ran or held
    u64 m_uRunStartUs = 0;    // clock when it last started running
    bool m_bCompletePosted = false;
    std::deque<s32> m_Events;
    MediaWindowState m_Window;
    s32 m_iVolume = MEDIA_VOLUME_FULL;
    s32 m_iBalance = 0;
};

}  // namespace

MediaResult CreateDecodingMediaGraph(MediaSink* pSink, u32 uRefusedRoles, MediaGraph** ppGraph)
{
    if (ppGraph == nullptr) {
        return MEDIA_INVALID_ARG;
    }
    *ppGraph = nullptr;
    // The result is already null here, so a missing sink leaves no stale pointer with the caller.
    if (pSink == nullptr) {
        return MEDIA_INVALID_ARG;
    }
    *ppGraph = new DecodingMediaGraph(pSink, uRefusedRoles);
    return MEDIA_OK;
}

}  // namespace plat
