// The program's state, paths and start-up size (see app_state.h).
#include "system/app_state.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/ini_file.h"
#include "platform/window.h"
#include "system/chardware.h"
#include "system/program_hooks.h"
#include "system/shared_state.h"

namespace {

AppState s_appState;
u8 s_bQuitRequest = 0;
bool s_bDataPathCut = false;  // the settings' path did not fit APP_PATH_SIZE
// One buffer serves all MakeDataPath calls: each result is valid only until the next call, so copy
// it to keep it.
char s_szSharedPath[APP_PATH_SIZE];

struct ScreenSize {
    s32 iWidth;
    s32 iHeight;
};
// The saved screen size setting is an index into this table, so reordering the rows would change
// what existing saves select.
constexpr ScreenSize kScreenSizes[SCREEN_SIZE_COUNT] = {
    {640, 360},  {720, 405},  {800, 450},  {1024, 576}, {1152, 648},
    {1280, 720}, {1360, 765}, {1366, 768}, {1600, 900}, {1920, 1080},
};

// The start-up values are fixed by ChooseDisplaySize; only the current mode can change afterwards,
// through SetCurrentDisplayMode.
s32 s_iStartupWidth = 0;
s32 s_iStartupHeight = 0;
s32 s_iStartupMode = 0;
s32 s_iCurrentDisplayMode = 0;

s32 Clamp(s32 iValue, s32 iLow, s32 iHigh)
{
    return iValue < iLow ? iLow : (iValue > iHigh ? iHigh : iValue);
}

// Appends pszText to pszDest (uSize bytes) as far as it fits.
void AppendBounded(char* pszDest, size_t uSize, const char* pszText)
{
    size_t uLen = std::strlen(pszDest);
    if (pszText == nullptr) {
        return;
    }
    // The + 1 keeps a byte for the terminator: with "data" in an 8-byte buffer, three more
    // characters fit and the terminator lands on the last byte. pszDest must already hold a
    // terminated string.
    while (*pszText != '\0' && uLen + 1 < uSize) {
        pszDest[uLen++] = *pszText++;
    }
    pszDest[uLen] = '\0';
}

}  // namespace

AppState& GetAppState()
{
    return s_appState;
}

void ReadSettings()
{
    // This also clears the exit flag, which lives in the same structure, so a call after
    // SetExitFlag would lose the exit.
    std::memset(&s_appState, 0, sizeof(s_appState));
    // Read wider than the path so that a value that does not fit is known,
    // not silently cut.
    char szValue[APP_PATH_SIZE * 4];
    plat::ReadIniString(APP_SETTINGS_FILE, "database", "path", ".", szValue, sizeof(szValue));
    if (szValue[0] == '\0') {
        std::snprintf(szValue, sizeof(szValue), ".");  // "path=" names the current folder, not the root
    }
    // A path of exactly APP_PATH_SIZE characters already counts as cut, since the terminator needs
    // a byte.
    s_bDataPathCut = std::strlen(szValue) >= static_cast<size_t>(APP_PATH_SIZE);
    s_appState.szDataPath[0] = '\0';
    AppendBounded(s_appState.szDataPath, APP_PATH_SIZE, szValue);  // cut when too long (refused by CheckDataPath)
    s_appState.szDlcPath[0] = '\0';
    // The default "." gives "./dlc/", with a trailing slash that the data path does not get.
    AppendBounded(s_appState.szDlcPath, APP_PATH_SIZE, s_appState.szDataPath);
    AppendBounded(s_appState.szDlcPath, APP_PATH_SIZE, "/dlc/");
}

// The cut is tested first because a shortened path could name some other folder that exists.
// pszProblem is written only when the answer is false.
bool CheckDataPath(size_t uEntryBytes, char* pszProblem, size_t uSize)
{
    const char* pszPath = s_appState.szDataPath;
    // The 2 added below stands for the joining slash and the terminator: with 256-byte entries, a
    // folder of 254 characters passes and one of 255 is refused.
    const size_t uLength = std::strlen(pszPath);
    struct stat st;
    if (s_bDataPathCut) {
        std::snprintf(pszProblem, uSize,
                      "the data folder in %s ([database] path) is longer than %d characters; "
                      "move the data to a shorter path",
                      APP_SETTINGS_FILE, APP_PATH_SIZE - 1);
    } else if (uLength + 2 > uEntryBytes) {
        // The file list joins "folder/" and each file's own path into one
        // entry of uEntryBytes with its terminator.
        std::snprintf(pszProblem, uSize,
                      "the data folder \"%s\" (%s [database] path) is too long: the file list holds paths "
                      "of at most %zu bytes; move the data to a shorter path",
                      pszPath, APP_SETTINGS_FILE, uEntryBytes - 1);
    } else if (::stat(pszPath, &st) != 0 || !S_ISDIR(st.st_mode)) {
        // The second stat call only picks the wording: a missing path or one that is not a folder.
        std::snprintf(pszProblem, uSize,
                      "the data folder \"%s\" (%s [database] path) %s; write the game's data there "
                      "or set path= to the folder that holds it",
                      pszPath, APP_SETTINGS_FILE, ::stat(pszPath, &st) != 0 ? "does not exist" : "is not a folder");
    } else {
        return true;
    }
    return false;
}

const char* GetDataPath()
{
    return s_appState.szDataPath;
}

const char* GetDlcPath()
{
    return s_appState.szDlcPath;
}

char* JoinPath(char* pszDest, size_t uSize, const char* pszFirst, const char* pszSecond)
{
    if (pszDest == nullptr || uSize == 0) {
        return pszDest;
    }
    // The destination is emptied first, so neither part may point into it. The slash is added
    // unconditionally: "data/" and "a.bin" give "data//a.bin".
    pszDest[0] = '\0';
    AppendBounded(pszDest, uSize, pszFirst);
    AppendBounded(pszDest, uSize, "/");
    AppendBounded(pszDest, uSize, pszSecond);
    return pszDest;
}

const char* MakeDataPath(const char* pszName)
{
    std::memset(s_szSharedPath, 0, sizeof(s_szSharedPath));
    return JoinPath(s_szSharedPath, sizeof(s_szSharedPath), s_appState.szDataPath, pszName);
}

s32 FormatText64(char* pszDest, s32 iMaxCount, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // pszDest must have room for 64 bytes, the size passed here whatever iMaxCount says.
    const s32 iResult = FormatTextBoundedV(pszDest, 64, iMaxCount, pszFormat, args);
    va_end(args);
    return iResult;
}

namespace {
constexpr u8 kPlayModeTable[PLAY_MODE_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7};
u8 s_uPlayMode = 1;
}  // namespace

void SetPlayModeFlag(s32 iMode, bool bEntering)
{
    if (iMode < 0 || iMode >= PLAY_MODE_COUNT) {
        return;
    }
    // Leaving any mode returns to 1, the start value, not to the mode before it: entering 5 sets
    // 5, leaving 5 sets 1.
    s_uPlayMode = bEntering ? kPlayModeTable[iMode] : 1;
}

u8 GetPlayModeFlag()
{
    return s_uPlayMode;
}

bool IsQuitRequested()
{
    return s_bQuitRequest != 0;
}

void SetQuitRequest()
{
    // Unlike the exit flag, this request can be withdrawn with ClearQuitRequest, and ReadSettings
    // does not touch it.
    s_bQuitRequest = 1;
}

void ClearQuitRequest()
{
    s_bQuitRequest = 0;
}

bool IsExitRequested()
{
    return s_appState.bExit != 0;
}

void SetExitFlag()
{
    s_appState.bExit = 1;
}

bool GetScreenSizeEntry(s32 iIndex, s32* pWidth, s32* pHeight)
{
    if (iIndex < 0 || iIndex >= SCREEN_SIZE_COUNT) {
        return false;
    }
    // Either output may be null when the caller needs only one dimension.
    if (pWidth) {
        *pWidth = kScreenSizes[iIndex].iWidth;
    }
    if (pHeight) {
        *pHeight = kScreenSizes[iIndex].iHeight;
    }
    return true;
}

void ChooseDisplaySize(bool bSavedSettings)
{
    s32 iIndex = SCREEN_SIZE_DEFAULT;
    s32 iMode = 0;
    if (bSavedSettings) {
        CSystemSaveHost& rSave = GetSystemSaveHost();
        // The saved index is clamped, not rejected: -1 selects 640x360 and 99 selects 1920x1080.
        iIndex = Clamp(rSave.GetScreenSizeIndex(), 0, SCREEN_SIZE_COUNT - 1);
        iMode = rSave.GetWindowMode();
        if (iMode < 0 || iMode > 2) {
            iMode = 0;  // a damaged setting opens a window
        }
    }
    s_iStartupMode = iMode;
    s_iCurrentDisplayMode = iMode;
    // Each row now in the table lies within these limits, so the clamp matters only for rows added
    // later.
    s32 iWidth = Clamp(kScreenSizes[iIndex].iWidth, 640, 1920);
    s32 iHeight = Clamp(kScreenSizes[iIndex].iHeight, 360, 1080);
    s32 iOtherWidth = 0;
    s32 iOtherHeight = 0;
    // Modes 1 and 2 take their size from the adapter and from the screen; mode 0 leaves the other
    // size at 0, so the table's size stands.
    if (iMode == 1) {
        iOtherWidth = GetAdapterModeWidth();
        iOtherHeight = GetAdapterModeHeight();
    } else if (iMode == 2) {
        plat::WindowSystem* pWindows = plat::GetWindowSystem();
        iOtherWidth = pWindows->GetScreenWidth();
        iOtherHeight = pWindows->GetScreenHeight();
    }
    // Both dimensions must be positive, so a query that yields 0 for either one falls back to the
    // table's size instead of mixing the two.
    if (iOtherWidth > 0 && iOtherHeight > 0) {
        iWidth = iOtherWidth;
        iHeight = iOtherHeight;
    }
    s_iStartupWidth = iWidth;
    s_iStartupHeight = iHeight;
}

s32 GetStartupWidth()
{
    return s_iStartupWidth;
}

s32 GetStartupHeight()
{
    return s_iStartupHeight;
}

s32 GetStartupWindowMode()
{
    return s_iStartupMode;
}

s32 GetCurrentDisplayMode()
{
    return s_iCurrentDisplayMode;
}

void SetCurrentDisplayMode(s32 iMode)
{
    s_iCurrentDisplayMode = iMode;
}

void DisplayMode::InitFromCurrent()
{
    // Fields not set below stay zero. The raw clear requires the structure to remain plain data,
    // without virtual functions or owning members.
    std::memset(this, 0, sizeof(*this));
    iWidth = GetScreenWidth();
    iHeight = GetScreenHeight();
    iRefreshRate = GetAdapterModeRefresh();
}
