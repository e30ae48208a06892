// The movie player (see cmovie.h).
#include "movie/cmovie.h"

#include <climits>
#include <cstdlib>

#include "data/config_data.h"
#include "system/display_change.h"
#include "system/main_window.h"
#include "system/pointer_map.h"
#include "system/shared_state.h"

namespace {

// Constant initialisation puts the player in its released state before any dynamic initialiser
// runs, so GetMovie can be used at any time.
constinit CMovie g_Movie;

// Room for a converted path: each wide character takes at most MB_LEN_MAX bytes.
constexpr size_t kPathBytes = static_cast<size_t>(MOVIE_PATH_CHARS) * MB_LEN_MAX;

// Takes the pointer by reference to null it after the release, which makes a second DropRoles
// harmless.
template <class T>
void ReleaseRole(T*& rpRole)
{
    if (rpRole) {
        rpRole->Release();
        rpRole = nullptr;
    }
}

}  // namespace

CMovie& GetMovie()
{
    return g_Movie;
}

s32 CalcMovieVolume(s32 iLow, s32 iHigh, f32 fRate)
{
    // Written as a negated comparison so that a NaN rate also ends up silent instead of reaching
    // the cast.
    if (!(fRate > 0.0f)) {
        return MOVIE_VOLUME_SILENT;
    }
    // With bounds -4000 and -300, a rate of 0.5 gives 3700 x 0.5 - 4000 = -2150. The rate is not
    // clamped, so one above 1 goes past iHigh.
    return static_cast<s32>(static_cast<f32>(iHigh - iLow) * fRate + static_cast<f32>(iLow));
}

bool CalcMovieRect(s32 iWindowMode, s32 iClientWidth, s32 iClientHeight, s32 iDesktopWidth, s32 iDesktopHeight,
                   MovieRect* pOut)
{
    if (pOut == nullptr) {
        return false;
    }
    if (iWindowMode == 0) {
        *pOut = MovieRect{0, 0, iClientWidth, iClientHeight};
        return true;
    }
    if (iWindowMode != 1 && iWindowMode != 2) {
        return false;
    }
    PictureRect rect;
    GetPictureRect(&rect, iDesktopWidth, iDesktopHeight);
    const f32 fWidth = static_cast<f32>(iDesktopWidth);
    const f32 fHeight = static_cast<f32>(iDesktopHeight);
    // The picture's edges are fractions of the desktop: fTop 0.125 and fBottom 0.875 on a
    // 960-pixel height give top 120 and height 720.
    pOut->iLeft = static_cast<s32>(rect.fLeft * fWidth);
    pOut->iTop = static_cast<s32>(rect.fTop * fHeight);
    pOut->iWidth = static_cast<s32>((rect.fRight - rect.fLeft) * fWidth);
    pOut->iHeight = static_cast<s32>((rect.fBottom - rect.fTop) * fHeight);
    return true;
}

void CMovie::DropRoles()
{
    // The graph goes last, after the roles that were queried from it.
    ReleaseRole(pAudio);
    ReleaseRole(pVideo);
    ReleaseRole(pEvent);
    ReleaseRole(pControl);
    ReleaseRole(pGraph);
}

void CMovie::Init()
{
    DropRoles();
    bPlaying = 0;
}

void CMovie::Release()
{
    // Must come before DropRoles, because Stop needs the control and video roles to halt the movie
    // and hide its window.
    Stop();
    DropRoles();
    bPlaying = 0;
    RequestPresentSwitch(true);
}

bool CMovie::Open(const wchar_t* pszPath, s32 iLow, s32 iHigh)
{
    // The platform opens files by their multibyte (UTF-8) names.
    char szPath[kPathBytes] = {};
    if (pszPath == nullptr || pszPath[0] == L'\0') {
        Release();
        return false;
    }
    // Converts by the LC_CTYPE locale that InitMovieSystem sets. A count equal to the buffer size
    // means that no terminator was written, so it is refused like a failed conversion.
    const size_t uBytes = std::wcstombs(szPath, pszPath, sizeof(szPath));
    if (uBytes == static_cast<size_t>(-1) || uBytes >= sizeof(szPath)) {
        Release();
        return false;
    }
    // Overwrites pGraph without releasing it, so a graph still held must be dropped first;
    // MovieTask calls Init for that.
    if (plat::MediaFailed(plat::CreateMediaGraph(&pGraph))) {
        pGraph = nullptr;
        Release();
        return false;
    }
    if (plat::MediaFailed(pGraph->RenderFile(szPath))) {
        Release();
        return false;
    }
    // Stop at the first role that cannot be had; the later ones stay null.
    if (pGraph->QueryControl(&pControl) == plat::MEDIA_OK && pGraph->QueryEvents(&pEvent) == plat::MEDIA_OK &&
        pGraph->QueryVideoWindow(&pVideo) == plat::MEDIA_OK) {
        pGraph->QueryAudio(&pAudio);
    }
    if (pControl == nullptr || pEvent == nullptr) {
        // Without them the movie could neither run nor end.
        Release();
        return false;
    }
    if (pVideo) {
        pVideo->SetOwner(GetMainWindow());
        pVideo->SetWindowStyle(plat::VIDEO_STYLE_CHILD | plat::VIDEO_STYLE_CLIP_SIBLINGS);
        MovieRect rect;
        // In any other window mode the rectangle is not filled in, and the window keeps the
        // position it has.
        if (CalcMovieRect(GetWindowMode(), GetScreenWidth(), GetScreenHeight(), GetDesktopWidth(),
                          GetDesktopHeight(), &rect)) {
            pVideo->SetWindowPosition(rect.iLeft, rect.iTop, rect.iWidth, rect.iHeight);
        }
        pVideo->SetWindowForeground(true);
        pVideo->SetVisible(true);
    }
    if (pAudio) {
        pAudio->SetBalance(0);
        pAudio->SetVolume(CalcMovieVolume(iLow, iHigh, GetMovieVolumeRate()));
    }
    return true;
}

void CMovie::Play()
{
    // When Run fails bPlaying stays 0, so IsStopped is true and the movie task moves on.
    if (pControl && pControl->Run() == plat::MEDIA_OK) {
        bPlaying = 1;
    }
}

void CMovie::Stop()
{
    if (pControl) {
        pControl->Stop();
    }
    if (pVideo) {
        pVideo->SetVisible(false);
        pVideo->SetOwner(nullptr);
    }
}

void CMovie::Pause()
{
    if (pControl) {
        pControl->Pause();
    }
}

void CMovie::Resume()
{
    plat::MediaState eState = plat::MEDIA_STATE_STOPPED;
    // The state check keeps the end of a pause from restarting a movie that Stop has halted.
    if (pControl && pControl->GetState(&eState) == plat::MEDIA_OK && eState == plat::MEDIA_STATE_PAUSED) {
        pControl->Run();
    }
}

void CMovie::Update()
{
    if (pEvent == nullptr || bPlaying == 0) {
        return;
    }
    // Asked again on each frame of play, and before the event is handled, so that the Release
    // below has the last word and presenting comes back.
    RequestPresentSwitch(false);
    s32 iCode = 0;
    std::intptr_t iParam1 = 0;
    std::intptr_t iParam2 = 0;
    if (pEvent->GetEvent(&iCode, &iParam1, &iParam2, 1) != plat::MEDIA_OK) {
        return;
    }
    // Frees the parameters of each event received, whatever its code; iCode is a local copy and
    // can still be tested afterwards.
    pEvent->FreeEventParams(iCode, iParam1, iParam2);
    if (iCode == plat::MEDIA_EVENT_COMPLETE || iCode == plat::MEDIA_EVENT_ERROR_ABORT) {
        Release();
    }
}
