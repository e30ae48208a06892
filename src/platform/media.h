// The movie player of the platform layer: one media graph plays one movie
// file, with its picture shown in a video window over the game's window and
// its sound sent to the speakers.
//
// Roles (one graph object carries all of them; each is reached through the
// graph's Query calls, which count a reference on the graph):
//   MediaGraph    opens (renders) a file, hands out the other roles
//   MediaControl  run, pause, stop
//   MediaEvents   the graph's events: completion at the end of the stream,
//                 an abort when the file cannot be read any further
//   VideoWindow   owner window, style, placement, visibility of the picture
//   BasicAudio    volume (hundredths of a decibel) and balance
//
// Time: the play position moves on the platform clock (clock.h) while the
// graph runs, so a movie lasts its real length, and tests step it with a
// virtual clock. Frames and sound are decoded up to the play position
// whenever the graph is called (GetEvent once a frame is enough).
//
// Backends: the graph decodes with FFmpeg in every backend; what a backend
// does with the pictures and the sound is its MediaSink (the headless one
// drops them and records what it saw, media_headless.h). CreateMediaGraph
// makes a graph of the installed backend.
//
// Threads: the calls of one graph may come from more than one thread (the
// task thread steps it, the main thread pauses it); each call takes the
// graph's lock.
//
// Results: MEDIA_OK or a failure; a failed call changes nothing.
#pragma once

#include <cstdint>

#include "base/types.h"

namespace plat {

struct Window;
class Device;

enum MediaResult : u32 {
    MEDIA_OK = 0,
    MEDIA_FAIL = 0x8A4D0001u,            // unspecified failure (also injected faults)
    MEDIA_INVALID_ARG = 0x8A4D0002u,     // a null pointer or a bad value
    MEDIA_FILE_NOT_FOUND = 0x8A4D0003u,  // the file cannot be opened
    MEDIA_INVALID_DATA = 0x8A4D0004u,    // not a movie we can decode
    MEDIA_NOT_RENDERED = 0x8A4D0005u,    // no file rendered into the graph
    MEDIA_NO_INTERFACE = 0x8A4D0006u,    // the role cannot be had
    MEDIA_NO_EVENT = 0x8A4D0007u,        // GetEvent: nothing happened within the timeout
};

inline bool MediaFailed(MediaResult e) { return e != MEDIA_OK; }

// Event codes.
constexpr s32 MEDIA_EVENT_COMPLETE = 1;     // the stream has played to its end
constexpr s32 MEDIA_EVENT_ERROR_ABORT = 3;  // playing stopped: the file could not be read

enum MediaState : u32 {
    MEDIA_STATE_STOPPED = 0,
    MEDIA_STATE_PAUSED = 1,
    MEDIA_STATE_RUNNING = 2,
};

// Video window styles (our own numbers).
constexpr u32 VIDEO_STYLE_CHILD = 0x40000000u;
constexpr u32 VIDEO_STYLE_CLIP_SIBLINGS = 0x04000000u;

// Volume in hundredths of a decibel: 0 full, VOLUME_SILENT and below silence.
constexpr s32 MEDIA_VOLUME_SILENT = -10000;
constexpr s32 MEDIA_VOLUME_FULL = 0;
// Balance in hundredths of a decibel taken off the other side: -10000 left only, 10000 right only.
constexpr s32 MEDIA_BALANCE_LEFT = -10000;
constexpr s32 MEDIA_BALANCE_RIGHT = 10000;

// Where the picture goes and whether it is seen.
struct MediaWindowState {
    Window* hOwner = nullptr;  // the window the picture is drawn into
    u32 uStyle = 0;
    s32 iLeft = 0;             // placement in the owner's client pixels
    s32 iTop = 0;
    s32 iWidth = 0;
    s32 iHeight = 0;
    bool bVisible = false;
    bool bForeground = false;
};

// One decoded picture: 32-bit pixels, bytes B, G, R, A in memory (A 255).
struct MediaVideoFrame {
    const u8* pPixels = nullptr;
    u32 uWidth = 0;
    u32 uHeight = 0;
    u32 uPitch = 0;      // bytes per row
    s64 iTimeUs = 0;     // presentation time from the start of the movie
    u64 uIndex = 0;      // 0 for the first picture shown
};

// Decoded sound: interleaved signed 16-bit samples, and the gains the
// volume and balance give each side (0..1).
struct MediaAudioBlock {
    const s16* pSamples = nullptr;
    u32 uFrames = 0;
    u32 uChannels = 0;
    u32 uSampleRate = 0;
    s64 iTimeUs = 0;     // time of the first frame from the start of the movie
    f32 fGainLeft = 1.0f;
    f32 fGainRight = 1.0f;
};

// What a backend does with a graph's output. Called with the graph's lock
// held, on the thread that called the graph.
class MediaSink {
public:
    virtual ~MediaSink() = default;
    // A file was rendered: its picture size (0 x 0 without video) and length.
    virtual void OnOpen(const char* pszPath, u32 uWidth, u32 uHeight, s64 iLengthUs) = 0;
    // The picture due at the play position.
    virtual void OnVideoFrame(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow) = 0;
    // Sound, decoded a little ahead of the play position.
    virtual void OnAudio(const MediaAudioBlock& rBlock) = 0;
    virtual void OnWindowChanged(const MediaWindowState& rWindow) = 0;
    virtual void OnStateChanged(MediaState eState) = 0;
    // Playing ended: MEDIA_EVENT_COMPLETE with the movie's whole length, or
    // MEDIA_EVENT_ERROR_ABORT with the length played.
    virtual void OnEnd(s32 iEventCode, s64 iLengthUs) = 0;
    // A message of the owner window passed on by the game.
    virtual void OnOwnerMessage(Window* hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // The graph is going away (its last reference is released).
    virtual void OnClose() = 0;
};

class MediaUnknown {
public:
    virtual u32 AddRef() = 0;
    // At zero references the graph stops and is destroyed.
    virtual u32 Release() = 0;

protected:
    virtual ~MediaUnknown() = default;
};

class MediaControl : public virtual MediaUnknown {
public:
    // Starts or resumes playing from the current position. MEDIA_NOT_RENDERED without a file.
    virtual MediaResult Run() = 0;
    // Holds the position (the last picture stays).
    virtual MediaResult Pause() = 0;
    // Stops playing; the position is kept.
    virtual MediaResult Stop() = 0;
    virtual MediaResult GetState(MediaState* peState) = 0;
};

class MediaEvents : public virtual MediaUnknown {
public:
    // Decodes up to the play position and takes the oldest event. When none
    // is waiting, waits at most uTimeoutMs for one that falls due by then;
    // MEDIA_NO_EVENT when none did. The parameters are freed with FreeEventParams.
    virtual MediaResult GetEvent(s32* piCode, std::intptr_t* pParam1, std::intptr_t* pParam2, u32 uTimeoutMs) = 0;
    virtual MediaResult FreeEventParams(s32 iCode, std::intptr_t iParam1, std::intptr_t iParam2) = 0;
};

class VideoWindow : public virtual MediaUnknown {
public:
    virtual MediaResult SetOwner(Window* hOwner) = 0;
    virtual MediaResult SetWindowStyle(u32 uStyle) = 0;
    // Placement in the owner's client pixels; width and height not negative.
    virtual MediaResult SetWindowPosition(s32 iLeft, s32 iTop, s32 iWidth, s32 iHeight) = 0;
    virtual MediaResult SetWindowForeground(bool bFocus) = 0;
    virtual MediaResult SetVisible(bool bVisible) = 0;
    virtual MediaResult GetWindowState(MediaWindowState* pState) = 0;
    // Passes a message of the owner window on to the video window.
    virtual MediaResult NotifyOwnerMessage(Window* hWindow, u32 uMessage, std::uintptr_t wParam,
                                           std::intptr_t lParam) = 0;
};

class BasicAudio : public virtual MediaUnknown {
public:
    // -10000..0; MEDIA_INVALID_ARG outside.
    virtual MediaResult SetVolume(s32 iVolume) = 0;
    virtual MediaResult GetVolume(s32* piVolume) = 0;
    // -10000..10000; MEDIA_INVALID_ARG outside.
    virtual MediaResult SetBalance(s32 iBalance) = 0;
    virtual MediaResult GetBalance(s32* piBalance) = 0;
};

class MediaGraph : public virtual MediaUnknown {
public:
    // Opens the file (UTF-8 path) and prepares its video and audio streams.
    // MEDIA_FILE_NOT_FOUND, MEDIA_INVALID_DATA (no stream we can decode), or
    // MEDIA_FAIL when a file is rendered already.
    virtual MediaResult RenderFile(const char* pszPath) = 0;
    // The roles, each with a reference on the graph (MEDIA_NO_INTERFACE and
    // null when the role cannot be had).
    virtual MediaResult QueryControl(MediaControl** ppControl) = 0;
    virtual MediaResult QueryEvents(MediaEvents** ppEvents) = 0;
    virtual MediaResult QueryVideoWindow(VideoWindow** ppVideo) = 0;
    virtual MediaResult QueryAudio(BasicAudio** ppAudio) = 0;
    // Length of the rendered file once known (0 before).
    virtual s64 GetLengthUs() = 0;
};

// Draws a picture into a B, G, R, A image of the owner's client area
// (uWidth x uHeight, uPitch bytes a row) at the window's placement, scaled
// to the placement's size (nearest pixel) and clipped to the image. False
// (nothing drawn) when the window is hidden, the placement is empty or
// lies wholly outside, or an argument is null. For backends.
bool DrawMediaPicture(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow, u8* pImage, u32 uWidth,
                      u32 uHeight, u32 uPitch);

// Starts the media services for the program; false when they cannot start
// (the headless backend can be told to fail, media_headless.h).
bool InitMediaSystem();

// Creates an empty graph of the installed backend.
MediaResult CreateMediaGraph(MediaGraph** ppGraph);
// Roles a graph can be made to refuse (fault injection of the backends).
enum MediaRole : u32 {
    MEDIA_ROLE_CONTROL = 0x1,
    MEDIA_ROLE_EVENTS = 0x2,
    MEDIA_ROLE_VIDEO_WINDOW = 0x4,
    MEDIA_ROLE_AUDIO = 0x8,
};

// A graph that decodes and hands its output to pSink (kept alive by the
// caller until the sink's OnClose), refusing the roles of uRefusedRoles.
// For backends: the decoder is the window backend's (media/, on FFmpeg).
MediaResult CreateDecodingMediaGraph(MediaSink* pSink, u32 uRefusedRoles, MediaGraph** ppGraph);

// The decoding graph the headless graphs are made on (CreateDecodingMediaGraph
// where the window backend is linked; InstallWindowBackend installs it).
// Without one, CreateMediaGraph's headless graphs fail with MEDIA_FAIL.
using MediaDecodingFactory = MediaResult (*)(MediaSink* pSink, u32 uRefusedRoles, MediaGraph** ppGraph);
void SetMediaDecoding(MediaDecodingFactory pfnDecoding);

// Shows the latest picture of a visible video window on pDevice's window,
// placed as the video window is, black around it: the window backend's
// video window. Called once a frame, by the thread that presents, while the
// game's own frames are not shown (a movie plays). False when nothing was
// shown: no picture, the video window hidden, or a device that draws into
// no window (the headless backend).
bool PresentVideoWindow(Device* pDevice);

// Writes what the video window shows on a window of uWidth x uHeight client
// pixels (the latest picture placed as the video window is, black around
// it) to a PNG file, in either backend. False when no picture is shown (no
// movie, the video window hidden) or the file cannot be written.
bool WriteVideoWindowPng(u32 uWidth, u32 uHeight, const char* pszPath);

// Installs the function that creates graphs; null goes back to the headless one.
using MediaGraphFactory = MediaResult (*)(MediaGraph** ppGraph);
void SetMediaGraphFactory(MediaGraphFactory pfnFactory);

}  // namespace plat
