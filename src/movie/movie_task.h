// The movie task: plays one movie from start to end as a child task.
//
//   CreateTask(pParent, MovieTask, nullptr, (TaskWord)"OPENING", (TaskWord)"OPENING", 0, 0);
//   CreateTask(pParent, MovieTask, nullptr, (TaskWord)"LOGO", CalcNameHash(name), !skippable, frames);
//
// User words, in order: the registry group's name (text); the tag (text
// when the minimum is 0, else a name key); the no-skip word (non-zero: the
// player cannot skip); the minimum frames before a skip is taken (32-bit
// signed). One step a frame:
//   0  in exclusive full screen: window mode 2 at the widest table size that
//      fits the desktop -> 1; else -> 2
//   1  wait for the display change -> 2 (the game stops presenting)
//   2  look the movie up, open it at the movie volume -> 3
//   3  play; pause and message hooks on -> 4
//   4  until the movie stops or is skipped (decide or button 0x2, once the
//      minimum frames have passed) -> 5
//   5  hooks off; when step 0 left full screen, window mode 1 -> 6; else -> 7
//   6  wait for the display change -> 7
//   7  result 1 to the parent, the task kills itself (releasing the movie)
// Every step ends with CMovie::Update. A movie that is not registered or
// cannot be played ends at step 4 of the frame after it was opened.
#pragma once

#include <cstdint>
#include <cwchar>

#include "system/ctask.h"
#include "base/types.h"

namespace plat {
struct Window;
}

constexpr u32 MOVIE_SKIP_BUTTONS = 0x402;  // decide, or the button of bit 0x2
constexpr const char* MOVIE_TAG = "MOVIE";

// What the task keeps between its steps (one movie at a time).
struct MovieTaskState {
    bool bLeftFullScreen = false;  // step 0 left exclusive full screen
    bool bSkippable = false;
    f32 fMinFrames = 0.0f;
    f32 fElapsedFrames = 0.0f;
};
MovieTaskState& GetMovieTaskState();

// Starts the platform's media services; when they start, the C library's
// character-type locale becomes the one the data's paths are written in.
bool InitMovieSystem();

// The registry entry of group pszName with tags "MOVIE" and pszTag (or the
// tag key), its path converted to wide characters into pszBuffer
// (MOVIE_PATH_CHARS). Null, and nothing written, when there is no entry or
// its path does not convert or does not fit.
const wchar_t* FindMoviePath(wchar_t* pszBuffer, const char* pszName, const char* pszTag);
const wchar_t* FindMoviePathByKey(wchar_t* pszBuffer, const char* pszName, u32 uTagKey);

// The size for the borderless switch: the widest of the ten 16:9 sizes not
// wider than the desktop (the smallest when none fits).
void PickMovieScreenSize(s32 iDesktopWidth, s32* pWidth, s32* pHeight);

int MovieTask(CTask* pTask);
// Its kill function: releases the movie.
int MovieTaskKill(CTask* pTask);

// Installed while a movie plays: the frame loop's pause callback (context:
// the movie) and the window-message hook.
void MoviePauseHook(u8 bPaused, void* pContext);
void MovieMessageHook(plat::Window* hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam);
