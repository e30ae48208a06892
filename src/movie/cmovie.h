// The movie player: one media graph of the platform layer playing one movie
// file into a video window over the game's window, at the movie volume of
// the settings. One global instance (GetMovie); only one movie plays at a
// time. The movie task (movie_task.h) drives it from open to end.
//
// Life: released (all null) -> Open -> Play (bPlaying 1) -> paused and
// resumed by the pause hook -> completed (released at once by Update) or
// stopped by a skip (window hidden; released when the task is killed).
//
// A missing role of the graph is skipped by every call. Open fails (and
// leaves the player released) when the file cannot be played: missing, not
// a movie we can decode, or a graph without control or events, so a movie
// that cannot play never holds the game on a black screen.
//
// Threads: the task update thread opens, plays and updates; the pause and
// message hooks come from the main thread while the task frame is not running.
#pragma once

#include <cwchar>

#include "platform/media.h"
#include "system/csystem.h"
#include "base/types.h"

// Volume bounds in hundredths of a decibel.
constexpr s32 MOVIE_VOLUME_LOW = -4000;   // at a volume rate just above 0
constexpr s32 MOVIE_VOLUME_HIGH = -300;   // at rate 1
constexpr s32 MOVIE_VOLUME_SILENT = -10000;
constexpr s32 MOVIE_PATH_CHARS = 128;     // wide characters of a movie path, terminator included

// truncate((high - low) x rate + low); MOVIE_VOLUME_SILENT at rate 0 or below.
s32 CalcMovieVolume(s32 iLow, s32 iHigh, f32 fRate);

// Where the picture goes, in the main window's client pixels.
struct MovieRect {
    s32 iLeft = 0;
    s32 iTop = 0;
    s32 iWidth = 0;
    s32 iHeight = 0;
};
// Window mode 0: the whole client area (iClientWidth x iClientHeight);
// modes 1 and 2: the letterboxed 16:9 picture of the desktop
// (iDesktopWidth x iDesktopHeight), truncated to whole pixels; false (and
// *pOut untouched) for other modes.
bool CalcMovieRect(s32 iWindowMode, s32 iClientWidth, s32 iClientHeight, s32 iDesktopWidth, s32 iDesktopHeight,
                   MovieRect* pOut);

class CMovie : public CSystem {
public:
    constexpr CMovie() = default;

    // All roles null, bPlaying 0 (a graph still held is let go first).
    void Init();
    // Lets every role go, bPlaying 0, and asks the frame loop to present again.
    void Release();
    // Builds the graph for the file and shows its window at the movie
    // volume between iLow (rate just above 0) and iHigh (rate 1). False,
    // with the player released, when the movie cannot be played.
    bool Open(const wchar_t* pszPath, s32 iLow, s32 iHigh);
    void Play();
    // Stops, hides and detaches the video window; bPlaying stays set.
    void Stop();
    void Pause();
    // Runs again only a movie that is paused.
    void Resume();
    // Once a frame: keeps the game's presenting off and takes one graph
    // event; the end of the stream (or a read error) releases the player.
    void Update();
    bool IsStopped() const { return bPlaying == 0; }

    plat::MediaGraph* pGraph = nullptr;
    plat::MediaControl* pControl = nullptr;
    plat::MediaEvents* pEvent = nullptr;
    plat::VideoWindow* pVideo = nullptr;
    plat::BasicAudio* pAudio = nullptr;
    s32 bPlaying = 0;

private:
    void DropRoles();
};

// The global player.
CMovie& GetMovie();
