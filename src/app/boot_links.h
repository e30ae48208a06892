// What the root task and the boot scene reach in the layers above them: the
// implementations of CRootTaskLinks (system/root_task.h) and CBootTaskLinks
// (data/boot_task.h) over the services this program has. The flag store's
// initialisation (the store is bound when its table loads) and the mouse
// rectangles' post-update (the table samples in the update) keep the
// do-nothing defaults of the interfaces.
#pragma once

#include "data/boot_task.h"
#include "system/root_task.h"

class CGameRootTaskLinks : public CRootTaskLinks {
public:
    void ClearHitStop() override;
    void InitResidentPackSet() override;
    void InitCharaResourceKeys() override;
    void InitLoadQueue() override;
    TaskFunc GetLoaderTaskProc() override;

    void InitGameState() override;
    void InitEffectBank() override;
    void InitFnameRegistry() override;
    void InitCommonUi() override;
    void InitGameTexts() override;
    void InitBootPackSet() override;
    void InitSoundManager() override;
    void InitFadeSystem() override;
    void SetupCharaResources() override;
    bool CreateCaptureTexture() override;

    void ReleaseCaptureTexture() override;
    void ReleaseScenarioTables() override;
    void ClearSaveState() override;
    void ReleaseCharaResources() override;
    void ReleaseEffectBank() override;
    void ReleaseGameTexts() override;
    void ReleaseCommonUi() override;
    void ReleaseBootPackSet() override;
    void ReleaseFadeSystem() override;
    void ReleaseSoundManager() override;
    void TermFnameRegistry() override;
    void ReleaseGameState() override;

    void UpdateCommonUi(f32 fStep) override;
    void AdvancePlayTime() override;
    void UpdateMouseRects() override;
    void PostUpdateCommonUi() override;
    void UpdateSystemMessageBox() override;
    void UpdateFade(f32 fStep) override;
    void StepSoundSystem() override;
    bool IsCrossFadeSwitchOn() override;
    void DrawCrossFade() override;
    void CaptureAndDrawScreen() override;
    void DrawFade() override;
    void StepLoadingScreen() override;
    void DrawSaveWindow() override;
    void DrawSystemMessageBox() override;
    void DrawNoticeWindow() override;
    bool IsNoticeWindowOpen() override;
    void RunNoticeWindow(f32 fStep) override;
    s32 GetNoticeWindowAnswer() override;
};

class CGameBootTaskLinks : public CBootTaskLinks {
public:
    bool LoadStartupShaderPack() override;
    void LoadFontPages(const void* pData, size_t uSize, s32 iFont) override;
    void LoadTextIcons(const void* pData, size_t uSize) override;
    void BuildFontGlyphs(const void* pChars, size_t uLength, const void* pWidths, size_t uWidthSize, s32 iFont,
                         s32 iBlendType) override;
    TaskFunc GetSystemSaveCheckTask() override;
    // The game sound interface: its settings file, the engine, the boot banks
    // and the voice tables that come with them.
    bool RequestSoundGlobalsLoad(CTask* pTask) override;
    void CreateSoundEngine() override;
    s32 RequestSoundBank(CTask* pTask, const char* pszName, const char* pszAlias) override;
    s32 CreateSoundBank(const char* pszName) override;
    void SelectSysVoiceBank() override;
    void InitMoviePlayback() override;
    void ClearVoiceSubtitles() override;
    // The common user interface and the menu rectangles.
    bool RequestCommonUiLoad(CTask* pTask) override;
    void BindCommonUi() override;
    bool RequestMenuRectLoad(CTask* pTask) override;
    void BindMenuRects() override;
};

// The root task's screen-capture texture set ("CrossFadeTex").
class CTexture;
CTexture& GetCaptureTexture();
