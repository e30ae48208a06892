// The boot scene (scene 1): turns an empty process into a running game, one
// step a frame while the loader works in the background.
//
//    0 own pack set (3 records), voice subtitles cleared, fast loading on
//    1 FnameLoadTask as a child          2 wait; game-wide state reset
//    3 start-up shader pack; "BOOTSTRAP"/"FONT" queued into pack "FONT",
//      pool "mainfont"                   4 wait; font pages, icons, glyphs
//    5 boot group "BOOTSTRAP"/"MAIN"     6 wait; bound
//    7 common user interface requested   8 wait; bound
//    9 texts, subtitles, menu rectangles, scenario tables, sound settings,
//      all as child loads
//   10 wait; sound engine, the four system banks requested, scenario tables
//      bound, a new game block, the settings applied
//   11 wait; fast loading off; text tables, subtitles, menu rectangles,
//      system voice bank, the four banks made, movie playback, save names
//   12 achievement state requested       13 wait for the answer
//   14, 15 nothing                       16 system-file check as a child
//   17 wait                              18 done; reports 1 the next frame
//
// A step that waits for child loads goes on at once when none was started.
// The wait for the achievement state ends when the table exists, when the
// request could not be made, or when the game platform is not running (the
// table then counts as empty).
//
// What the boot needs of higher layers (fonts, the start-up shader pack,
// the common user interface, sound, movies, the system-file check) goes
// through CBootTaskLinks, registered by the composition root; the defaults
// do nothing, and a step whose service is missing binds nothing.
#pragma once

#include <cstddef>

#include "system/ctask.h"
#include "base/types.h"

class CCatAsset;

// The task's steps (see above).
enum BootStep : s32 {
    BOOT_STEP_START = 0,
    BOOT_STEP_LOAD_FILE_LIST = 1,
    BOOT_STEP_FILE_LIST = 2,
    BOOT_STEP_LOAD_FONT = 3,
    BOOT_STEP_BIND_FONT = 4,
    BOOT_STEP_LOAD_MAIN = 5,
    BOOT_STEP_BIND_MAIN = 6,
    BOOT_STEP_LOAD_COMMON_UI = 7,
    BOOT_STEP_BIND_COMMON_UI = 8,
    BOOT_STEP_LOAD_TABLES = 9,
    BOOT_STEP_START_SOUND = 10,
    BOOT_STEP_BIND_TABLES = 11,
    BOOT_STEP_ASK_ACHIEVEMENTS = 12,
    BOOT_STEP_ACHIEVEMENTS = 13,
    BOOT_STEP_SPARE_1 = 14,       // a frame each
    BOOT_STEP_SPARE_2 = 15,
    BOOT_STEP_CHECK_SYSTEM_FILE = 16,
    BOOT_STEP_SYSTEM_FILE_CHECK = 17,
    BOOT_STEP_DONE = 18,
};
constexpr s32 BOOT_STEP_COUNT = BOOT_STEP_DONE + 1;
constexpr s32 BOOT_PACK_RECORDS = 3;
constexpr s32 BOOT_FONT_BLEND_TYPE = 11;

class CBootTaskLinks {
public:
    virtual ~CBootTaskLinks() = default;
    virtual void ClearVoiceSubtitles() {}
    // "shader/initLoad.cat" read and handed to the shader bank.
    virtual bool LoadStartupShaderPack() { return false; }
    // The font pack's raw files.
    virtual void LoadFontPages(const void* /*pData*/, size_t /*uSize*/, s32 /*iFont*/) {}
    virtual void LoadTextIcons(const void* /*pData*/, size_t /*uSize*/) {}
    virtual void BuildFontGlyphs(const void* /*pChars*/, size_t /*uLength*/, const void* /*pWidths*/,
                                 size_t /*uWidthSize*/, s32 /*iFont*/, s32 /*iBlendType*/) {}
    // The common user interface and the mouse rectangles (child loads of
    // pTask; true when one was started).
    virtual bool RequestCommonUiLoad(CTask* /*pTask*/) { return false; }
    virtual void BindCommonUi() {}
    virtual bool RequestMenuRectLoad(CTask* /*pTask*/) { return false; }
    virtual void BindMenuRects() {}
    // Sound: the engine's settings file "SOUND"/"ACF", the engine, banks.
    virtual bool RequestSoundGlobalsLoad(CTask* /*pTask*/) { return false; }
    virtual void CreateSoundEngine() {}
    // The slot, or negative when none was free.
    virtual s32 RequestSoundBank(CTask* /*pTask*/, const char* /*pszName*/, const char* /*pszAlias*/) { return -1; }
    virtual s32 CreateSoundBank(const char* /*pszName*/) { return -1; }
    virtual void SelectSysVoiceBank() {}
    virtual void InitMoviePlayback() {}
    // The system-file check task (update slot); null: no check.
    virtual TaskFunc GetSystemSaveCheckTask() { return nullptr; }
};
// Null restores the default. The object must outlive its registration.
void SetBootTaskLinks(CBootTaskLinks* pLinks);
CBootTaskLinks& BootLinks();

// The task procedure of scene 1 (post-update slot).
int BootTask(CTask* pTask);
// The boot scene's pack set (it holds the pack "FONT").
CCatAsset& GetBootPackSet();
// The finished mark: a second boot scene reports at once.
bool IsBootDone();
void ResetBootDone();

// Observer of every boot step entered (diagnostics and tests); null removes it.
typedef void (*BootStepObserver)(s32 iStep);
void SetBootStepObserver(BootStepObserver pfnObserver);
