// The headless movie player and the media factory (see media_headless.h).
#include "platform/headless/media_headless.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <mutex>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/checked/checked_device.h"
#include "platform/headless/headless_window.h"

namespace plat {

namespace {

// The largest window a shot of the video window is written for.
constexpr u32 MAX_VIDEO_SHOT_SIZE = 8192;

std::mutex g_Mutex;
HeadlessMediaConfig g_Config;
HeadlessMediaReport g_Report;
// The last picture's client picture is noted but not yet composed.
bool g_bClientPending = false;

// Lock held: composes the noted client picture from the last picture and
// the window state it was shown in.
void ComposeClientPicture()
{
    if (!g_bClientPending) return;
    g_bClientPending = false;
    // Opaque black where the picture does not reach, a pixel at a time.
    const size_t uPixels = static_cast<size_t>(g_Report.uClientWidth) * g_Report.uClientHeight;
    g_Report.clientPicture.resize(uPixels * 4);
    constexpr u8 kBlack[4] = {0, 0, 0, 255};
    u8* pPixel = g_Report.clientPicture.data();
    for (size_t i = 0; i < uPixels; ++i, pPixel += 4) {
        std::memcpy(pPixel, kBlack, 4);
    }
    MediaVideoFrame frame;
    frame.pPixels = g_Report.lastFrame.data();
    frame.uWidth = g_Report.uFrameWidth;
    frame.uHeight = g_Report.uFrameHeight;
    frame.uPitch = g_Report.uFrameWidth * 4;
    frame.iTimeUs = g_Report.iLastFrameUs;
    DrawMediaPicture(frame, g_Report.frameWindow, g_Report.clientPicture.data(), g_Report.uClientWidth,
                     g_Report.uClientHeight, g_Report.uClientWidth * 4);
}

MediaGraphFactory g_pfnFactory = nullptr;
MediaDecodingFactory g_pfnDecoding = nullptr;
MediaSoundOutput* g_pSoundOutput = nullptr;

// One sink a graph; it deletes itself when its graph closes.
class HeadlessMediaSink final : public MediaSink {
public:
    void OnOpen(const char* pszPath, u32 uWidth, u32 uHeight, s64 iLengthUs) override
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Report.sPath = pszPath ? pszPath : "";
        g_Report.uWidth = uWidth;
        g_Report.uHeight = uHeight;
        g_Report.iLengthUs = iLengthUs;
        g_Report.iEndCode = 0;
    }
    void OnVideoFrame(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow) override
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // A picture with no client area to go to leaves the last one there:
        // it is composed from its own picture before that is replaced.
        if (OwnerRecord(rWindow) == nullptr) ComposeClientPicture();
        ++g_Report.uFramesShown;
        g_Report.iLastFrameUs = rFrame.iTimeUs;
        g_Report.frameWindow = rWindow;
        g_Report.uFrameWidth = rFrame.uWidth;
        g_Report.uFrameHeight = rFrame.uHeight;
        const size_t uRow = static_cast<size_t>(rFrame.uWidth) * 4;
        g_Report.lastFrame.resize(uRow * rFrame.uHeight);
        for (u32 y = 0; y < rFrame.uHeight; ++y) {
            const u8* pSrc = rFrame.pPixels + static_cast<size_t>(y) * rFrame.uPitch;
            std::copy(pSrc, pSrc + uRow, g_Report.lastFrame.begin() + static_cast<std::ptrdiff_t>(y * uRow));
        }
        DrawIntoOwner(rWindow);
    }
    // The owner's record when it is a window of the headless window system
    // with a client area.
    static const HeadlessWindowRecord* OwnerRecord(const MediaWindowState& rWindow)
    {
        auto* pWindows = dynamic_cast<HeadlessWindowSystem*>(GetWindowSystem());
        const HeadlessWindowRecord* pRecord =
            (pWindows && rWindow.hOwner) ? pWindows->GetRecord(rWindow.hOwner) : nullptr;
        if (pRecord == nullptr || pRecord->iClientWidth <= 0 || pRecord->iClientHeight <= 0) return nullptr;
        return pRecord;
    }
    // Lock held. The owner's client picture is noted here (its size; the
    // picture and its placement are the report's last ones) and composed
    // only when the report is read: a movie hands out dozens of pictures a
    // second and nobody reads the client area of most of them.
    static void DrawIntoOwner(const MediaWindowState& rWindow)
    {
        const HeadlessWindowRecord* pRecord = OwnerRecord(rWindow);
        if (pRecord == nullptr) return;
        g_Report.uClientWidth = static_cast<u32>(pRecord->iClientWidth);
        g_Report.uClientHeight = static_cast<u32>(pRecord->iClientHeight);
        g_bClientPending = true;
    }
    void OnAudio(const MediaAudioBlock& rBlock) override
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_pSoundOutput != nullptr) {
            g_pSoundOutput->Play(rBlock);
        }
        g_Report.uAudioFrames += rBlock.uFrames;
        g_Report.uAudioRate = rBlock.uSampleRate;
        g_Report.fGainLeft = rBlock.fGainLeft;
        g_Report.fGainRight = rBlock.fGainRight;
        const size_t uCount = static_cast<size_t>(rBlock.uFrames) * rBlock.uChannels;
        for (size_t i = 0; i < uCount; ++i) {
            const f64 fLevel = std::fabs(static_cast<f64>(rBlock.pSamples[i])) / 32768.0;
            if (fLevel > g_Report.fAudioPeak) {
                g_Report.fAudioPeak = fLevel;
            }
        }
    }
    void OnWindowChanged(const MediaWindowState& rWindow) override
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Report.window = rWindow;
    }
    void OnStateChanged(MediaState eState) override
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_pSoundOutput != nullptr) {
            g_pSoundOutput->SetState(eState);
        }
        g_Report.eState = eState;
    }
    void OnEnd(s32 iEventCode, s64 iLengthUs) override
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Report.iEndCode = iEventCode;
        g_Report.iLengthUs = iLengthUs;
    }
    void OnOwnerMessage(Window*, u32 uMessage, std::uintptr_t, std::intptr_t) override
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        ++g_Report.uOwnerMessages;
        g_Report.uLastOwnerMessage = uMessage;
    }
    void OnClose() override
    {
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            if (g_pSoundOutput != nullptr) {
                g_pSoundOutput->SetState(MEDIA_STATE_STOPPED);
            }
            ++g_Report.uGraphsClosed;
            g_Report.eState = MEDIA_STATE_STOPPED;
        }
        delete this;
    }
};

MediaResult CreateHeadlessGraph(MediaGraph** ppGraph)
{
    u32 uRefused = 0;
    MediaDecodingFactory pfnDecoding = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_Config.uFailGraphCreates > 0) {
            --g_Config.uFailGraphCreates;
            return MEDIA_FAIL;
        }
        uRefused = g_Config.uRefusedRoles;
        pfnDecoding = g_pfnDecoding;
    }
    // No decoder installed: no movie can play.
    if (pfnDecoding == nullptr) {
        return MEDIA_FAIL;
    }
    HeadlessMediaSink* pSink = new HeadlessMediaSink;
    const MediaResult eResult = pfnDecoding(pSink, uRefused, ppGraph);
    if (eResult != MEDIA_OK) {
        delete pSink;
        return eResult;
    }
    std::lock_guard<std::mutex> lock(g_Mutex);
    ++g_Report.uGraphsCreated;
    return MEDIA_OK;
}

}  // namespace

HeadlessMediaConfig GetHeadlessMediaConfig()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Config;
}

void SetHeadlessMediaConfig(const HeadlessMediaConfig& config)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Config = config;
}

void ResetHeadlessMediaConfig()
{
    SetHeadlessMediaConfig(HeadlessMediaConfig{});
}

HeadlessMediaReport GetHeadlessMediaReport()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    ComposeClientPicture();
    return g_Report;
}

void ResetHeadlessMediaReport()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Report = HeadlessMediaReport{};
    g_bClientPending = false;
}

bool InitMediaSystem()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Config.uFailInits > 0) {
        --g_Config.uFailInits;
        return false;
    }
    ++g_Report.uInits;
    return true;
}

MediaResult CreateMediaGraph(MediaGraph** ppGraph)
{
    if (ppGraph == nullptr) {
        return MEDIA_INVALID_ARG;
    }
    *ppGraph = nullptr;
    MediaGraphFactory pfn = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        pfn = g_pfnFactory;
    }
    return pfn ? pfn(ppGraph) : CreateHeadlessGraph(ppGraph);
}

bool PresentVideoWindow(Device* pDevice)
{
    auto* pChecked = dynamic_cast<CheckedDevice*>(pDevice);
    if (pChecked == nullptr || pChecked->GetRenderer() == nullptr) {
        return false;
    }
    // The picture is copied out, so the decoder is never held up by a slow show.
    std::vector<u8> pixels;
    MediaVideoFrame frame;
    MediaWindowState window;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        const HeadlessMediaReport& r = g_Report;
        if (r.eState == MEDIA_STATE_STOPPED || !r.window.bVisible || r.lastFrame.empty() ||
            r.lastFrame.size() != static_cast<size_t>(r.uFrameWidth) * r.uFrameHeight * 4) {
            return false;
        }
        pixels = r.lastFrame;
        frame.uWidth = r.uFrameWidth;
        frame.uHeight = r.uFrameHeight;
        frame.uPitch = r.uFrameWidth * 4;
        frame.uIndex = r.uFramesShown;
        frame.iTimeUs = r.iLastFrameUs;
        // Placed where the video window is now (it may have moved since the picture came).
        window = r.window;
    }
    frame.pPixels = pixels.data();
    return pChecked->ShowVideoPicture(frame, window);
}

bool WriteVideoWindowPng(u32 uWidth, u32 uHeight, const char* pszPath)
{
    if (pszPath == nullptr || uWidth == 0 || uHeight == 0 || uWidth > MAX_VIDEO_SHOT_SIZE ||
        uHeight > MAX_VIDEO_SHOT_SIZE) {
        return false;
    }
    std::vector<u8> image(static_cast<size_t>(uWidth) * uHeight * 4, 0);
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        const HeadlessMediaReport& r = g_Report;
        if (r.eState == MEDIA_STATE_STOPPED || !r.window.bVisible || r.lastFrame.empty() ||
            r.lastFrame.size() != static_cast<size_t>(r.uFrameWidth) * r.uFrameHeight * 4) {
            return false;
        }
        MediaVideoFrame frame;
        frame.pPixels = r.lastFrame.data();
        frame.uWidth = r.uFrameWidth;
        frame.uHeight = r.uFrameHeight;
        frame.uPitch = r.uFrameWidth * 4;
        if (!DrawMediaPicture(frame, r.window, image.data(), uWidth, uHeight, uWidth * 4)) {
            return false;
        }
    }
    // B, G, R, A in memory to R, G, B.
    std::vector<u8> rgb(static_cast<size_t>(uWidth) * uHeight * 3);
    for (size_t i = 0, j = 0; i < image.size(); i += 4, j += 3) {
        rgb[j] = image[i + 2];
        rgb[j + 1] = image[i + 1];
        rgb[j + 2] = image[i];
    }
    return stbi_write_png(pszPath, static_cast<int>(uWidth), static_cast<int>(uHeight), 3, rgb.data(),
                          static_cast<int>(uWidth * 3)) != 0;
}

void SetMediaSoundOutput(MediaSoundOutput* pOutput)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_pSoundOutput != nullptr && g_pSoundOutput != pOutput) {
        g_pSoundOutput->SetState(MEDIA_STATE_STOPPED);
    }
    g_pSoundOutput = pOutput;
}

void SetMediaDecoding(MediaDecodingFactory pfnDecoding)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_pfnDecoding = pfnDecoding;
}

void SetMediaGraphFactory(MediaGraphFactory pfnFactory)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_pfnFactory = pfnFactory;
}

}  // namespace plat
