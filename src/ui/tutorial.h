// Tutorial pages. A launcher (CTutorialLauncher) opens page n: it loads the
// package "UI"/"TUTORIAL"/"tuto%02d" through the global pack loader (pool
// "AssetLoader", 0x200000 bytes) under a plain loading screen, reads the
// page record (raw file 0 of section 9), starts the controller of the
// record's kind, marks the page seen and saves the system data when the
// mark is new, runs the controller to its end and releases the package.
//
// Kinds: 0 text pages in the message box (TutorialControllerA); 2 pictures
// turned with page arrows on the panel player (TutorialControllerC, the
// panel "TUTO" from the base package "UI"/"TUTORIAL"/"base", pool
// "TutorialData" of 0x4000 bytes); 1 both, the picture following the
// message box's page (TutorialControllerB). Controllers are singletons
// reused for every page of their kind.
//
// Bad pages: a record shorter than 16 bytes or missing, or a kind outside
// 0..2, ends the page without a controller: the package is released at once
// and the launcher goes idle as soon as the loading screen it opened has
// closed. Texts stop at the 1024-byte buffer and the 16 page pointers.
//
// One page is open at a time: the three launchers share the global pack
// loader, and an Open while any page is loading or shown is ignored.
// Launchers and controllers run in their callers' update passes, Draw in
// their draw passes; no lock.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "ui/generalui.h"

class CTexture;
class CUiPackLoader;

// The page record: raw file 0 of section 9 of a tutorial package.
struct TutorialPageData {
    s32 iPage;       // +0 page number (also the text key number)
    s32 iKind;       // +4 0, 1 or 2
    s32 iCount;      // +8 text entries (kinds 0 and 1) or pictures (kind 2)
    s32 iFirstClip;  // +12 appear clip of the panel (kind 2; 0 or 1)
};
static_assert(sizeof(TutorialPageData) == 16);
static_assert(offsetof(TutorialPageData, iCount) == 8);

constexpr s32 TUTORIAL_TEXT_BYTES = 1024;
constexpr s32 TUTORIAL_MAX_PAGES = 16;
constexpr s32 TUTORIAL_PACK_POOL_SIZE = 0x200000;
constexpr s32 TUTORIAL_BASE_POOL_SIZE = 0x4000;
constexpr const char* TUTORIAL_BASE_POOL = "TutorialData";

class TutorialController {
public:
    virtual ~TutorialController() = default;
    virtual void Start(const TutorialPageData& record) = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual bool IsFinished() = 0;

    s32 GetPageCount() const { return m_iPageCount; }

protected:
    s32 m_iPageCount = 0;
};

// Kind 0: the page texts in the message box.
class TutorialControllerA : public virtual TutorialController {
public:
    void Start(const TutorialPageData& record) override;
    void Update() override;
    void Draw() override {}
    bool IsFinished() override;
    // Appends a text entry, split into pages on the page escape.
    virtual void AddPageText(const char* pszText);
    virtual s32 GetMsgBoxType() const;

    s32 GetTextPageCount() const { return m_iPagesUsed; }
    const char* GetTextPage(s32 i) const { return i >= 0 && i < m_iPagesUsed ? m_apszPage[i] : nullptr; }
    s32 GetBytesUsed() const { return m_iBytesUsed; }

protected:
    // Clears the buffer and the pages; the box not yet open.
    void ResetText();

    const char* m_apszPage[TUTORIAL_MAX_PAGES] = {};
    char m_acText[TUTORIAL_TEXT_BYTES] = {};
    s32 m_iBytesUsed = 0;
    s32 m_iPagesUsed = 0;
    u8 m_bMsgBoxOpen = 0;
};

// Kind 2: the picture panel with page arrows.
class TutorialControllerC : public virtual TutorialController {
public:
    void Start(const TutorialPageData& record) override;
    void Update() override;
    void Draw() override;
    bool IsFinished() override { return m_pfnStep == nullptr; }
    virtual void HandleInput();
    virtual void UpdateArrows();

    s32 GetCurrentPicture() const { return m_iCurrent; }
    bool IsBound() const { return m_bBound != 0; }
    // 0 finished, 1 load, 2 input, 3 turn, 4 close.
    s32 GetStepNumber() const;

protected:
    using Step = void (TutorialControllerC::*)();
    void LoadStep();
    void InputStep();
    void TurnStep();
    void CloseStep();
    void BeginClose();
    void EnterTurnStep() { m_pfnStep = &TutorialControllerC::TurnStep; }

    CTexture* m_pPictures = nullptr;
    s32 m_iCurrent = 0;
    s32 m_iFirstClip = 0;
    Step m_pfnStep = nullptr;
    s32 m_iCloseCountdown = 0;
    u8 m_bBound = 0;
};

// Kind 1: text pages with the picture of each page's text entry.
class TutorialControllerB : public TutorialControllerA, public TutorialControllerC {
public:
    void Start(const TutorialPageData& record) override;
    void Update() override;
    void Draw() override { TutorialControllerC::Draw(); }
    bool IsFinished() override { return TutorialControllerC::IsFinished(); }
    void AddPageText(const char* pszText) override;
    s32 GetMsgBoxType() const override;
    void HandleInput() override;
    void UpdateArrows() override;

    s32 GetPagePicture(s32 iPage) const
    {
        return iPage >= 0 && iPage < TUTORIAL_MAX_PAGES ? m_auPicture[iPage] : 0;
    }

private:
    u8 m_auPicture[TUTORIAL_MAX_PAGES] = {};
    u8 m_uNextPicture = 0;
};

class CTutorialLauncher {
public:
    // Ignored while this or any launcher has a page loading or shown.
    void Open(s32 iPage);
    bool IsIdle() const { return m_pController == nullptr && m_bBusy == 0; }
    void Update();
    void Draw();

    s32 GetPage() const { return m_iPage; }
    TutorialController* GetController() const { return m_pController; }

private:
    void Finish();

    TutorialController* m_pController = nullptr;
    s32 m_iPage = 0;
    u8 m_bBusy = 0;
    u8 m_bAbandoned = 0;  // a bad page: waiting for the loading screen to close
};

CTutorialLauncher& GetTutorialLauncher();
// The controller singleton of a kind; null outside 0..2.
TutorialController* GetTutorialController(s32 iKind);
// The picture panel player: instance 0 "TUTO", 1 left arrow, 2 right arrow.
GeneralUI<3, 14>& GetTutorialPageUi();
// The pack loaders: the pages' (default pool "AssetLoader") and the base package's.
CUiPackLoader& GetTutorialPackLoader();
CUiPackLoader& GetTutorialBaseLoader();
void LoadTutorialBase();
// At the game's end, while the pools still exist: the launcher back to idle
// and both loaders' packages released with their pools, so that nothing
// keeps a pool pointer past the memory system's end.
void ReleaseTutorials();
void BindTutorialPageUi();
void ReleaseTutorialPageUi();
