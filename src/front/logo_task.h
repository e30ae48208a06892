// The logo sequence (scene 8): plays, in order, the logos listed in the raw
// file "STEP" of the archive "LOGO"/"TABLE", then posts 1 to the scene
// switcher.
//
// "STEP" (little-endian): i32 count n, then n LogoStep records of 16 bytes.
// A picture logo (kind 0) is the texture bundle "LOGO"/"TEXTURE"/<name key>,
// faded in over 0.3 s, held for its seconds and faded out over 0.3 s; when it
// is skippable, decide or start newly pressed cuts the current phase short
// (one press a phase). Any other kind is a movie "LOGO"/"MOVIE"/<name key>
// played by the movie task, skippable after its seconds.
//
// Failures: no table archive, no "STEP", a count of 0 or a count that does
// not fit the file's bytes end the sequence at once; a picture that is not
// registered is passed over; a picture file must fit the 0x400400-byte work
// block. Without a movie task (SetLogoMovieTask) a movie logo is passed over.
//
// Tasks run in the update-under-lock slot on "MainThread"; the picture is
// drawn in the last draw slot on "DispThread".
#pragma once

#include <cstddef>

#include "system/ctask.h"
#include "base/types.h"

class CCatAsset;

constexpr s32 LOGO_WORK_BLOCK_SIZE = 0x400400;
constexpr f32 LOGO_FADE_SECONDS = 0.3f;
constexpr u32 LOGO_SKIP_BUTTONS = 0x402;  // decide or start
constexpr s32 LOGO_KIND_PICTURE = 0;

struct LogoStep {
    s32 iKind;        // +0  0 picture, others movie
    u32 uNameKey;     // +4  second tag of the logo's registry entry
    u32 uSkippable;   // +8  1: decide or start may cut it short
    f32 fSeconds;     // +12 picture: hold time; movie: time before it may be skipped
};
static_assert(sizeof(LogoStep) == 16);
constexpr size_t LOGO_STEP_HEAD_SIZE = 4;  // i32 count, records follow

// The movie task the logos use (post-update slot; words: group name, name
// key, not-skippable flag, skip delay in frames). Null: movie logos are
// passed over.
void SetLogoMovieTask(TaskFunc pfnMovie);
TaskFunc GetLogoMovieTask();

// The logo pack set (one record "LOGO").
CCatAsset& GetLogoPack();

// The sequence task's steps.
enum LogoTaskStep : s32 {
    LOGO_TASK_STEP_START = 0,
    LOGO_TASK_STEP_LOAD_TABLE = 1,
    LOGO_TASK_STEP_READ_TABLE = 2,     // once the table archive has loaded
    LOGO_TASK_STEP_NEXT_KIND = 3,      // to the start of a movie or a picture
    LOGO_TASK_STEP_START_MOVIE = 4,
    LOGO_TASK_STEP_MOVIE = 5,
    LOGO_TASK_STEP_START_PICTURE = 6,
    LOGO_TASK_STEP_PICTURE = 7,
    LOGO_TASK_STEP_NEXT_LOGO = 8,
    LOGO_TASK_STEP_END = 9,            // posts 1 to the scene switcher and ends
};

int LogoTask(CTask* pTask);
int LogoTaskKill(CTask* pTask);
// Copies the records of a "STEP" image into the pool "LOGO_STEP_MEM"; the
// count, or 0 when the image is missing, empty or does not hold its records.
s32 LogoReadSteps(const void* pData, s32 iSize);
s32 GetLogoStepCount();
// A record's seconds in frames (seconds x GetFrameRate, truncated): the
// picture's hold time and the movie's skip delay its child task is given.
// Seconds that are not a number or not above 0 give 0, times from 2^31
// frames on INT32_MAX; a movie's delay is at least 1 (the movie task looks
// a movie up by its name key only with a delay).
s32 LogoStepFrames(const LogoStep& step);
const LogoStep* GetLogoStep(s32 iIndex);  // null outside the table

int LogoImageTask(CTask* pTask);
int LogoImageKill(CTask* pTask);
int LogoImageDraw(CTask* pTask);

// The picture task's steps; once its picture is loaded: fading in, held at
// full strength, fading out.
enum LogoImageStep : s32 {
    LOGO_IMAGE_STEP_START = 0,     // the work block taken
    LOGO_IMAGE_STEP_LOAD = 1,      // an unlisted picture goes on to LOGO_IMAGE_STEP_HIDE
    LOGO_IMAGE_STEP_LOADING = 2,   // until the read ends, then the texture is made
    LOGO_IMAGE_STEP_SHOW = 3,
    LOGO_IMAGE_STEP_FADE_IN = 4,
    LOGO_IMAGE_STEP_HOLD = 5,
    LOGO_IMAGE_STEP_FADE_OUT = 6,
    LOGO_IMAGE_STEP_HIDE = 7,      // the draw functions taken off
    LOGO_IMAGE_STEP_END = 8,       // posts 1 to the sequence and ends
};

// The picture's state, for diagnostics and tests.
struct LogoImageState {
    bool bVisible;
    f32 fAlpha;
    s32 iStep;
};
LogoImageState GetLogoImageState();
