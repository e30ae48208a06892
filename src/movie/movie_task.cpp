// The movie task and its hooks (see movie_task.h).
#include "movie/movie_task.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "data/config_data.h"
#include "data/fname_registry.h"
#include "movie/cmovie.h"
#include "platform/media.h"
#include "system/app_state.h"
#include "system/csystem.h"
#include "system/cvsync.h"
#include "system/display_change.h"
#include "system/main_window.h"
#include "system/name_hash.h"
#include "system/pad_input.h"
#include "system/pause_state.h"

namespace {

// MovieTask returns after each step, so whatever a later frame needs is kept here rather than in
// locals.
constinit MovieTaskState g_State;

// The data's paths are multibyte text in this character set.
constexpr const char* kPathLocale = "C.UTF-8";

enum MovieStep : s32 {
    STEP_LEAVE_FULL_SCREEN = 0,
    STEP_WAIT_LEAVE = 1,
    STEP_OPEN = 2,
    STEP_PLAY = 3,
    STEP_WATCH = 4,
    STEP_FINISH = 5,
    STEP_WAIT_RESTORE = 6,
    STEP_END = 7,
};

// A change is running, or asked for and not yet taken up by the machine.
bool IsDisplayChangeBusy()
{
    // The pending flag covers the time between the request and its start; without it a wait step
    // could see no change running and go on too early.
    return IsDisplayChanging() || GetAppState().bDisplayChangePending != 0;
}

void RequestWindowMode(s32 iMode, const s32* piSize)
{
    DisplayMode mode;
    // Starts from the current mode so that only the window mode, and the size when one is given,
    // differ in the request.
    mode.InitFromCurrent();
    if (piSize) {
        mode.SetSize(piSize[0], piSize[1]);
    }
    mode.iWindowMode = iMode;
    RequestDisplayChange(mode);
}

void EnterOpenStep(CTask* pTask)
{
    RequestPresentSwitch(false);
    pTask->SetStep(STEP_OPEN);
}

const wchar_t* ConvertPath(wchar_t* pszBuffer, const FnameEntry* pEntry)
{
    if (pszBuffer == nullptr || pEntry == nullptr) {
        return nullptr;
    }
    // A path that needs the whole buffer or does not convert is refused
    // rather than cut into the name of another file.
    wchar_t szWide[MOVIE_PATH_CHARS];
    // Converts into a local buffer so that a refused path leaves the caller's untouched. A count
    // of MOVIE_PATH_CHARS means there was no room for the terminator, so the longest path accepted
    // is 127 characters.
    const size_t uCount = std::mbstowcs(szWide, pEntry->szPath, MOVIE_PATH_CHARS);
    if (uCount == static_cast<size_t>(-1) || uCount >= static_cast<size_t>(MOVIE_PATH_CHARS)) {
        return nullptr;
    }
    // The extra character is the terminator, which mbstowcs leaves out of its count.
    std::wmemcpy(pszBuffer, szWide, uCount + 1);
    return pszBuffer;
}

}  // namespace

MovieTaskState& GetMovieTaskState()
{
    return g_State;
}

bool InitMovieSystem()
{
    if (!plat::InitMediaSystem()) {
        return false;
    }
    // Both path conversions depend on this: mbstowcs in ConvertPath and wcstombs in CMovie::Open.
    std::setlocale(LC_CTYPE, kPathLocale);
    return true;
}

const wchar_t* FindMoviePath(wchar_t* pszBuffer, const char* pszName, const char* pszTag)
{
    return ConvertPath(pszBuffer, FindFilePath(pszName, MOVIE_TAG, pszTag));
}

const wchar_t* FindMoviePathByKey(wchar_t* pszBuffer, const char* pszName, u32 uTagKey)
{
    // The name and "MOVIE" are hashed here, but uTagKey must already be a hash.
    return ConvertPath(pszBuffer, FindFilePathByKey(CalcNameHash(pszName), CalcNameHash(MOVIE_TAG), uTagKey, 0, 0));
}

void PickMovieScreenSize(s32 iDesktopWidth, s32* pWidth, s32* pHeight)
{
    s32 iWidth = 0;
    s32 iHeight = 0;
    // Entry 0 is the fallback, kept when no later entry fits the desktop.
    GetScreenSizeEntry(0, &iWidth, &iHeight);
    for (s32 i = 1; i < SCREEN_SIZE_COUNT; ++i) {
        s32 iW = 0;
        s32 iH = 0;
        // The last entry that fits wins, so the result is the widest only while the table's widths
        // ascend. Widths of 1280, 1600 and 1920 on a 1700-pixel desktop would give 1600.
        if (GetScreenSizeEntry(i, &iW, &iH) && iW <= iDesktopWidth) {
            iWidth = iW;
            iHeight = iH;
        }
    }
    if (pWidth) {
        *pWidth = iWidth;
    }
    if (pHeight) {
        *pHeight = iHeight;
    }
}

void MoviePauseHook(u8 bPaused, void* pContext)
{
    CMovie* pMovie = nullptr;
    if (pContext) {
        // The context block holds the bytes of the movie's pointer, as STEP_PLAY stored them, not
        // the movie itself; hence a copy rather than a cast.
        std::memcpy(&pMovie, pContext, sizeof(pMovie));
    }
    if (pMovie == nullptr) {
        return;
    }
    if (bPaused) {
        pMovie->Pause();
    } else {
        pMovie->Resume();
    }
}

void MovieMessageHook(plat::Window* hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam)
{
    CMovie& rMovie = GetMovie();
    if (rMovie.pVideo) {
        rMovie.pVideo->NotifyOwnerMessage(hWindow, uMessage, wParam, lParam);
    }
}

// A skip only stops the movie, so this is where its graph is let go and presenting is asked for
// again. After a normal end it finds the roles already null.
int MovieTaskKill(CTask* /*pTask*/)
{
    GetMovie().Release();
    return 0;
}

int MovieTask(CTask* pTask)
{
    CMovie& rMovie = GetMovie();
    MovieTaskState& rState = g_State;
    switch (pTask->GetStep()) {
    case STEP_LEAVE_FULL_SCREEN:
        rState.bLeftFullScreen = false;
        if (IsExclusiveFullScreen()) {
            rState.bLeftFullScreen = true;
            SetWindowMode(2);
            s32 aiSize[2] = {};
            PickMovieScreenSize(GetDesktopWidth(), &aiSize[0], &aiSize[1]);
            RequestWindowMode(2, aiSize);
            pTask->SetStep(STEP_WAIT_LEAVE);
        } else {
            EnterOpenStep(pTask);
        }
        break;
    case STEP_WAIT_LEAVE:
        if (!IsDisplayChangeBusy()) {
            EnterOpenStep(pTask);
        }
        break;
    case STEP_OPEN: {
        // Set before anything is opened, so that a kill at any later step releases the graph.
        pTask->SetKillFunc(MovieTaskKill);
        // Drops any graph left from before, since Open writes over the pointers.
        rMovie.Init();
        rState.fElapsedFrames = 0.0f;
        rState.bSkippable = pTask->GetUserWord(2) == 0;
        const s32 iMinFrames = static_cast<s32>(pTask->GetUserWord(3));
        rState.fMinFrames = static_cast<f32>(iMinFrames);
        const char* pszName = reinterpret_cast<const char*>(pTask->GetUserWord(0));
        wchar_t szPath[MOVIE_PATH_CHARS] = {};
        const wchar_t* pszPath = nullptr;
        // The minimum also decides how word 1 is read: as a text pointer when it is 0, otherwise
        // as a hashed key. A caller that passes frames together with a text tag would have the
        // pointer's value looked up as a key.
        if (iMinFrames == 0) {
            pszPath = FindMoviePath(szPath, pszName, reinterpret_cast<const char*>(pTask->GetUserWord(1)));
        } else {
            pszPath = FindMoviePathByKey(szPath, pszName, static_cast<u32>(pTask->GetUserWord(1)));
        }
        // A path that was not found becomes an empty one, which Open refuses by releasing the
        // player. The result needs no check: Play then does nothing and STEP_WATCH sees a stopped
        // movie.
        rMovie.Open(pszPath ? pszPath : L"", MOVIE_VOLUME_LOW, MOVIE_VOLUME_HIGH);
        pTask->SetStep(STEP_PLAY);
        break;
    }
    case STEP_PLAY: {
        rMovie.Play();
        CMovie* pContext = &rMovie;
        // Only the first bytes carry the pointer, in the layout MoviePauseHook reads back; the
        // rest stay zero.
        u8 abContext[APP_CONTEXT_SIZE] = {};
        std::memcpy(abContext, &pContext, sizeof(pContext));
        SetPauseCallbacks(MoviePauseHook, nullptr, abContext);
        SetMessageHook(MovieMessageHook);
        pTask->SetStep(STEP_WATCH);
        break;
    }
    case STEP_WATCH: {
        // The current frame is counted before the test: at 1.0 a frame, a minimum of 60 allows a
        // skip from the 60th frame of this step.
        rState.fElapsedFrames += GetElapsedFrames();
        const bool bSkip = rState.fElapsedFrames >= rState.fMinFrames && rState.bSkippable &&
                           (GetPadTrigger() & MOVIE_SKIP_BUTTONS) != 0;
        if (rMovie.IsStopped() || bSkip) {
            if (bSkip) {
                // Stop leaves bPlaying set, so Update goes on holding the game's presenting off
                // until the kill function releases the player.
                rMovie.Stop();
            }
            pTask->SetStep(STEP_FINISH);
        }
        break;
    }
    case STEP_FINISH:
        // The hooks go before the task ends, so a later pause or window message no longer reaches
        // the player.
        SetPauseCallbacks(nullptr, nullptr, nullptr);
        SetMessageHook(nullptr);
        if (rState.bLeftFullScreen) {
            SetWindowMode(1);
            // A null size keeps the current one; only the window mode changes.
            RequestWindowMode(1, nullptr);
            pTask->SetStep(STEP_WAIT_RESTORE);
        } else {
            pTask->SetStep(STEP_END);
        }
        break;
    case STEP_WAIT_RESTORE:
        if (!IsDisplayChangeBusy()) {
            pTask->SetStep(STEP_END);
        }
        break;
    case STEP_END:
        pTask->SetParentResult(1);
        pTask->Kill();
        break;
    default:
        break;
    }
    // Runs after the step, so events are already polled on the frame that calls Play. Once the
    // player is released, bPlaying is 0 and this returns without switching presenting off again.
    rMovie.Update();
    return 0;
}
