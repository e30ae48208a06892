// The logo sequence (see logo_task.h).
#include "front/logo_task.h"

#include <cstdint>
#include <cstring>

#include "data/data_fault.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "graphics/ctexture.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "system/block_allocator.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "system/pad_input.h"

namespace {

// Plays a list of logos with two cooperating tasks. LogoTask loads the table, copies its records
// out of the archive and walks them by index, starting a child for each: LogoImageTask for a
// picture, the registered movie task for other kinds. Loads and children both report through the
// waiting task's result word, which is therefore cleared after each wait. LogoImageTask loads one
// texture, fades it in, holds it and fades it out. Their state lives in file statics, so only one
// sequence and one picture can run at a time, and the kill functions give the memory back.
constexpr const char* kLogoGroup = "LOGO";
constexpr const char* kLogoPackName = "LOGO";
constexpr const char* kLogoPool = "LOGO_MEM";
constexpr const char* kStepPool = "LOGO_STEP_MEM";
// A texture of this height is drawn whole; others are drawn only in part (see LogoImageDraw).
constexpr s32 kPictureHeightWhole = 512;

// The sequence.
CCatAsset s_logoPack;
s32 s_iIndex = 0;
s32 s_iKind = 0;
s32 s_iCount = 0;
LogoStep* s_pSteps = nullptr;
// Neither LogoTask nor its kill function clears this, so a registered movie task stays for later
// runs.
TaskFunc s_pfnMovie = nullptr;

// The picture on show (one at a time).
struct LogoPicture {
    CTexture texture;
    // The block that heap divides up. The file is read into it, so texture and heap are cleared
    // before it is freed.
    MemAllocInfo work;
    BlockAllocator<16> heap;
    void* pRead = nullptr;
    s32 iReadSize = 0;
    u32 uNameKey = 0;
    bool bSkippable = false;
    f32 fHoldFrames = 0.0f;
    bool bVisible = false;
    f32 fAlpha = 0.0f;
    f32 fTimer = 0.0f;
    // Divides the elapsed frames in both fades, hence 1 and not 0 while no fade has set it.
    f32 fFadeFrames = 1.0f;
    // A copy of the task's step for GetLogoImageState. ClearPicture leaves it alone, so after a
    // full run it still reads LOGO_IMAGE_STEP_END.
    s32 iStep = LOGO_IMAGE_STEP_START;
};
LogoPicture s_picture;

int DoNothing(CTask*)
{
    return 0;
}

// Looks at newly pressed buttons, so holding one down ends a single phase. Cutting short fade-in,
// hold and fade-out takes three presses.
bool Pressed()
{
    return s_picture.bSkippable && (GetPadTrigger() & LOGO_SKIP_BUTTONS) != 0;
}

// About 18 frames at a frame rate of 60. Asked for anew at each fade, so a changed rate counts
// from the next one.
f32 FadeFrames()
{
    return LOGO_FADE_SECONDS * static_cast<f32>(GetFrameRate());
}


TaskWord SkipDelayFrames(const LogoStep& step)
{
    return static_cast<TaskWord>(LogoStepFrames(step));
}

void StartChild(CTask* pTask, const LogoStep& step)
{
    // Flips the lowest bit: 1 becomes 0 and 0 becomes 1. The picture task takes only the word 1 as
    // not skippable, so a record value of 2, which becomes 3, still counts as skippable there.
    const TaskWord wNotSkippable = static_cast<TaskWord>(step.uSkippable ^ 1u);
    if (step.iKind == LOGO_KIND_PICTURE) {
        // The step moves on only when the child exists. Otherwise it stays as it is, and LogoTask
        // tries again on its next run.
        if (CreateTask(pTask, &LogoImageTask, nullptr, static_cast<TaskWord>(step.uNameKey), wNotSkippable,
                       SkipDelayFrames(step), 0) != nullptr) {
            pTask->SetStep(LOGO_TASK_STEP_PICTURE);
        }
        return;
    }
    if (s_pfnMovie == nullptr) {
        pTask->SetStep(LOGO_TASK_STEP_NEXT_LOGO);  // no movie player in this program
        return;
    }
    // The movie task's words start with the group name as a pointer, so the key, flag and delay
    // sit one place later than for a picture.
    if (CreateTask(pTask, s_pfnMovie, nullptr, reinterpret_cast<TaskWord>(kLogoGroup),
                   static_cast<TaskWord>(step.uNameKey), wNotSkippable, SkipDelayFrames(step)) != nullptr) {
        pTask->SetStep(LOGO_TASK_STEP_MOVIE);
    }
}

void ClearPicture()
{
    s_picture.bVisible = false;
    s_picture.fAlpha = 0.0f;
    s_picture.fTimer = 0.0f;
    s_picture.fFadeFrames = 1.0f;
}

}  // namespace

void SetLogoMovieTask(TaskFunc pfnMovie)
{
    s_pfnMovie = pfnMovie;
}

TaskFunc GetLogoMovieTask()
{
    return s_pfnMovie;
}

CCatAsset& GetLogoPack()
{
    return s_logoPack;
}

// At 60 frames a second, 2.5 s give 150 frames. 0.01 s give 0.6, which is cut to 0 for a picture
// and raised to 1 for a movie.
s32 LogoStepFrames(const LogoStep& step)
{
    const f32 fFrames = step.fSeconds * static_cast<f32>(GetFrameRate());
    // Not a number or not above 0: no time. From 2^31 frames on, the
    // conversion would not fit the child's 32-bit frame word.
    // A movie's delay is at least one frame: the movie task finds its movie
    // by the name key only when the delay is not 0 (with 0 it would read
    // the key as a name).
    const s32 iLeast = step.iKind == LOGO_KIND_PICTURE ? 0 : 1;
    // Written as a negated test because comparisons with NaN are false: a plain fFrames <= 0 would
    // let NaN through to the cast.
    if (!(fFrames > 0.0f)) {
        return iLeast;
    }
    // INT32_MAX rounds up to 2^31 as a float, so whatever passes this test is below 2^31 and fits
    // the cast.
    if (fFrames >= static_cast<f32>(INT32_MAX)) {
        return INT32_MAX;
    }
    const s32 iFrames = static_cast<s32>(fFrames);
    return iFrames < iLeast ? iLeast : iFrames;
}

s32 LogoReadSteps(const void* pData, s32 iSize)
{
    // Cleared first, so each early return leaves an empty table and not the previous one.
    s_iCount = 0;
    s_pSteps = nullptr;
    if (pData == nullptr || iSize < static_cast<s32>(LOGO_STEP_HEAD_SIZE)) {
        return 0;
    }
    s32 iCount = 0;
    // Copied as bytes, so the data need not be aligned for an s32.
    std::memcpy(&iCount, pData, sizeof(iCount));
    // The number of whole records after the count: 52 bytes leave 48, room for 3, so a count of 4
    // is refused. The limit also keeps iBytes below iSize, so the multiplication cannot overflow.
    const size_t uRoom = (static_cast<size_t>(iSize) - LOGO_STEP_HEAD_SIZE) / sizeof(LogoStep);
    if (iCount <= 0 || static_cast<size_t>(iCount) > uRoom) {
        return 0;
    }
    CGameMem* pMem = GetGameMem();
    pMem->CreatePool(kStepPool);
    const s32 iBytes = iCount * static_cast<s32>(sizeof(LogoStep));
    pMem->AllocDataArea(kStepPool, iBytes, 16);
    void* pBlock = pMem->Alloc(kStepPool, iBytes, MEM_KIND_DATA, "LogoReadSteps");
    if (pBlock == nullptr) {
        return 0;
    }
    // The steps get a pool of their own, which LogoTaskKill frees; after this the archive's bytes
    // are no longer needed for them.
    std::memcpy(pBlock, static_cast<const u8*>(pData) + LOGO_STEP_HEAD_SIZE, static_cast<size_t>(iBytes));
    s_pSteps = static_cast<LogoStep*>(pBlock);
    s_iCount = iCount;
    return iCount;
}

s32 GetLogoStepCount()
{
    return s_iCount;
}

const LogoStep* GetLogoStep(s32 iIndex)
{
    return s_pSteps != nullptr && iIndex >= 0 && iIndex < s_iCount ? &s_pSteps[iIndex] : nullptr;
}

// Runs one step per call. A step that has to wait leaves the step number alone and is entered
// again next time; the last one returns 1.
int LogoTask(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case LOGO_TASK_STEP_START:
        pTask->SetKillFunc(&LogoTaskKill);
        pTask->SetUpdateFunc(&DoNothing);
        s_logoPack.Init();
        s_logoPack.MakeBuff(1);
        s_iIndex = 0;
        s_iKind = 0;
        s_iCount = 0;
        s_pSteps = nullptr;
        pTask->SetStep(LOGO_TASK_STEP_LOAD_TABLE);
        break;
    case LOGO_TASK_STEP_LOAD_TABLE: {
        const FnameEntry* pEntry = FindFilePath(kLogoGroup, "TABLE");
        CGameMem* pMem = GetGameMem();
        // The pool must exist before it is handed to RequestCatLoad below.
        pMem->CreatePool(kLogoPool);
        CatAssetInfo* pPack = s_logoPack.GetAssetInfo(kLogoPackName);
        if (pEntry == nullptr) {
            ReportUnlistedData(kLogoGroup, "TABLE");  // the scene goes on to the title without its logos
        }
        if (pEntry == nullptr || pPack == nullptr ||
            !RequestCatLoad(pTask, pEntry, pPack, pMem->GetPool(kLogoPool))) {
            pTask->SetStep(LOGO_TASK_STEP_END);
            break;
        }
        pTask->SetStep(LOGO_TASK_STEP_READ_TABLE);
        break;
    }
    case LOGO_TASK_STEP_READ_TABLE: {
        if (pTask->GetResult() == 0) {
            break;
        }
        // Without this the wait for the first child would take the load's result for the child's
        // and move on at once.
        pTask->ClearResult();
        CatAssetInfo* pPack = s_logoPack.GetAssetInfo(kLogoPackName);
        s32 iSize = 0;
        const void* pData = nullptr;
        if (pPack != nullptr && CatIsLoaded(pPack)) {
            CatCreateObjects(pPack);
            pData = CatFindData(pPack, "STEP", 0, &iSize);
        }
        // Data that was not found arrives as null with size 0 and gives 0 as well, so a failed
        // load and a missing STEP both end here.
        if (LogoReadSteps(pData, iSize) == 0) {
            // A pack that did not load was named by the loader; one that
            // loaded without its steps is named here.
            if (pPack != nullptr && CatIsLoaded(pPack)) {
                const FnameEntry* pEntry = FindFilePath(kLogoGroup, "TABLE");
                ReportDataFault(pEntry != nullptr ? pEntry->szPath : nullptr, DATA_FAULT_DAMAGED);
            }
            pTask->SetStep(LOGO_TASK_STEP_END);
            break;
        }
        // A count other than 0 means that record 0 exists.
        s_iKind = s_pSteps[0].iKind;
        pTask->SetStep(LOGO_TASK_STEP_NEXT_KIND);
        break;
    }
    case LOGO_TASK_STEP_NEXT_KIND:
        pTask->SetStep(s_iKind == LOGO_KIND_PICTURE ? LOGO_TASK_STEP_START_PICTURE : LOGO_TASK_STEP_START_MOVIE);
        break;
    case LOGO_TASK_STEP_START_MOVIE:
    case LOGO_TASK_STEP_START_PICTURE:
        // Both start steps share this call: StartChild looks at the record's kind again and sets
        // the step that follows.
        StartChild(pTask, s_pSteps[s_iIndex]);
        break;
    case LOGO_TASK_STEP_MOVIE:
    case LOGO_TASK_STEP_PICTURE:
        if (pTask->GetResult() == 0) {
            break;
        }
        pTask->ClearResult();
        pTask->SetStep(LOGO_TASK_STEP_NEXT_LOGO);
        break;
    case LOGO_TASK_STEP_NEXT_LOGO:
        // With three records the index runs 0, 1, 2 and the sequence ends at 3. Movies passed over
        // for want of a movie task also come through here, so a table of nothing else still
        // finishes.
        if (++s_iIndex < s_iCount) {
            s_iKind = s_pSteps[s_iIndex].iKind;
            pTask->SetStep(LOGO_TASK_STEP_NEXT_KIND);
        } else {
            pTask->SetStep(LOGO_TASK_STEP_END);
        }
        break;
    // Reached by LOGO_TASK_STEP_END: the parent gets its result before the task removes itself.
    default:
        pTask->SetParentResult(1);
        pTask->Kill();
        return 1;
    }
    return 0;
}

int LogoTaskKill(CTask*)
{
    // The pack is released before the pool it was loaded into is freed. With pointer and count
    // cleared, GetLogoStep returns null from here on.
    s_logoPack.Release();
    s_pSteps = nullptr;
    s_iCount = 0;
    CGameMem* pMem = GetGameMem();
    pMem->FreePool(kLogoPool);
    pMem->FreePool(kStepPool);
    return 0;
}

int LogoImageTask(CTask* pTask)
{
    LogoPicture& rPic = s_picture;
    const f32 fElapsed = GetElapsedFrames();
    switch (pTask->GetStep()) {
    case LOGO_IMAGE_STEP_START:
        pTask->SetKillFunc(&LogoImageKill);
        pTask->SetUpdateFunc(&DoNothing);
        pTask->SetOverlayDrawFunc(&LogoImageDraw);
        // Drops what is left of an earlier picture before the new one takes over the shared state.
        rPic.texture.Release();
        rPic.heap.Clear();
        rPic.pRead = nullptr;
        rPic.iReadSize = 0;
        rPic.uNameKey = static_cast<u32>(pTask->GetUserWord(0));
        rPic.bSkippable = pTask->GetUserWord(1) != 1;
        rPic.fHoldFrames = static_cast<f32>(pTask->GetUserWord(2));
        ClearPicture();
        // A failed allocation is not dealt with here. The load step sees that the block is not
        // held and goes on to hiding, so the sequence still gets its result.
        if (CMemory::MemAlloc(&rPic.work, LOGO_WORK_BLOCK_SIZE, MEM_KIND_TEXTURE, 16, "LogoImageAllocBuffer") &&
            rPic.work.IsHeld()) {
            rPic.heap.Init(rPic.work.m_pData, LOGO_WORK_BLOCK_SIZE);
        }
        pTask->SetStep(LOGO_IMAGE_STEP_LOAD);
        break;
    case LOGO_IMAGE_STEP_LOAD: {
        const FnameEntry* pEntry =
            FindFilePathByKey(CalcNameHash(kLogoGroup), CalcNameHash("TEXTURE"), rPic.uNameKey, 0, 0);
        if (pEntry == nullptr || !rPic.work.IsHeld() ||
            !RequestPoolLoad(pTask, pEntry->szPath, &rPic.heap, &rPic.pRead, &rPic.iReadSize)) {
            pTask->SetStep(LOGO_IMAGE_STEP_HIDE);
            break;
        }
        // Switched on only once the read has been accepted, and off again when it ends, so that
        // the two calls stay paired.
        FastLoadOn();
        pTask->SetStep(LOGO_IMAGE_STEP_LOADING);
        break;
    }
    case LOGO_IMAGE_STEP_LOADING:
        if (pTask->GetResult() == 0) {
            break;
        }
        FastLoadOff();
        pTask->ClearResult();
        // A read that brought no data makes no texture. The picture still goes through its timed
        // phases, and LogoImageDraw leaves it out when there is no entry 0.
        if (rPic.pRead != nullptr && rPic.iReadSize > 0) {
            rPic.texture.LoadInMemory(rPic.pRead, static_cast<size_t>(rPic.iReadSize), "LOGO");
        }
        rPic.bVisible = true;
        pTask->SetStep(LOGO_IMAGE_STEP_SHOW);
        break;
    case LOGO_IMAGE_STEP_SHOW:
        rPic.fAlpha = 0.0f;
        rPic.fTimer = 0.0f;
        rPic.fFadeFrames = FadeFrames();
        pTask->SetStep(LOGO_IMAGE_STEP_FADE_IN);
        break;
    case LOGO_IMAGE_STEP_FADE_IN:
        // With 18 fade frames and one frame elapsed, each run adds 1/18. The timer decides when
        // the fade ends, and alpha is then set to exactly 1, since the summed steps may miss it
        // slightly. A press jumps to full strength too, not to the next logo.
        rPic.fAlpha += fElapsed / rPic.fFadeFrames;
        rPic.fTimer += fElapsed;
        if (rPic.fTimer >= rPic.fFadeFrames || Pressed()) {
            rPic.fAlpha = 1.0f;
            rPic.fTimer = 0.0f;
            pTask->SetStep(LOGO_IMAGE_STEP_HOLD);
        }
        break;
    case LOGO_IMAGE_STEP_HOLD:
        rPic.fTimer += fElapsed;
        // A hold time of 0 frames ends on the first run.
        if (rPic.fTimer >= rPic.fHoldFrames || Pressed()) {
            rPic.fTimer = 0.0f;
            rPic.fFadeFrames = FadeFrames();
            pTask->SetStep(LOGO_IMAGE_STEP_FADE_OUT);
        }
        break;
    case LOGO_IMAGE_STEP_FADE_OUT:
        rPic.fAlpha -= fElapsed / rPic.fFadeFrames;
        rPic.fTimer += fElapsed;
        if (rPic.fTimer >= rPic.fFadeFrames || Pressed()) {
            rPic.fAlpha = 0.0f;
            rPic.fTimer = 0.0f;
            rPic.bVisible = false;
            pTask->SetStep(LOGO_IMAGE_STEP_HIDE);
        }
        break;
    case LOGO_IMAGE_STEP_HIDE:
        // The draw function comes off one step before the task ends, while the texture still
        // exists.
        pTask->SetOverlayDrawFunc(nullptr);
        pTask->SetPreDrawFunc(nullptr);
        pTask->SetStep(LOGO_IMAGE_STEP_END);
        break;
    default:
        // This is the result LogoTask waits for in LOGO_TASK_STEP_PICTURE.
        pTask->SetParentResult(1);
        pTask->Kill();
        return 1;
    }
    rPic.iStep = pTask->GetStep();
    return 0;
}

int LogoImageKill(CTask*)
{
    // Released from the top down: the texture, the heap, then the block beneath them. The block is
    // not held when its allocation failed.
    s_picture.texture.Release();
    s_picture.heap.Clear();
    if (s_picture.work.IsHeld()) {
        CMemory::MemFree(&s_picture.work);
    }
    s_picture.pRead = nullptr;
    ClearPicture();
    return 0;
}

int LogoImageDraw(CTask*)
{
    const LogoPicture& rPic = s_picture;
    if (!rPic.bVisible || rPic.texture.GetEntry(0) == nullptr) {
        return 0;
    }
    const s32 iWidth = rPic.texture.GetWidth(0);
    const s32 iHeight = rPic.texture.GetHeight(0);
    if (iWidth <= 0 || iHeight <= 0) {
        return 0;
    }
    f32 fU = 1.0f;
    f32 fV = 1.0f;
    // A texture of any other height is sampled from its corner, and only as far as the screen
    // size: one twice as wide as the screen gets fU 0.5. The quad stays the same size either way.
    if (iHeight != kPictureHeightWhole) {
        fU = LAYOUT_SCREEN_WIDTH / static_cast<f32>(iWidth);
        fV = LAYOUT_SCREEN_HEIGHT / static_cast<f32>(iHeight);
    }
    SetRenderMode(RENDER_MODE_ALPHA);
    Set2DRenderState(0);
    SetTextureOfSet(rPic.texture.GetEntries(), rPic.texture.GetCount(), 0, 0);
    const SpriteQuad quad = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, fU, 0.0f, fV, 1.0f, 1.0f, 1.0f, rPic.fAlpha};
    DrawSprite(&quad, 0.0f);
    // Leaves replace mode set, so the alpha mode does not carry over to what is drawn next.
    SetRenderMode(RENDER_MODE_REPLACE);
    return 0;
}

LogoImageState GetLogoImageState()
{
    return {s_picture.bVisible, s_picture.fAlpha, s_picture.iStep};
}
