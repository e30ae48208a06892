// The loading screen: the one overlay that covers the game while scenes,
// stages, menus and tutorial pages load. A layout "LOADING" of the common
// package (instance 0 the panel, instance 1 the indicator) and four arrows.
//
// Modes: 0 plain (the indicator only); 1 (any value but 0 and 2) a tip, one
// of the five "LOADING_GENERAL" help texts; 2 the party pictures ("back0N"
// files under "UI"/"COMMON", one per party member, entry 0 and 1 its two
// outfits), between which the player flips with the pad or the mouse, and
// which the player leaves with decide once loading is over.
//
// Callers: Start(mode), the loads, Close once they have finished, then
// IsClosed every frame until it answers true. The system task's last draw
// pass calls Update then Draw every frame.
//
// Locking: Update and Draw run on the draw thread under the shared draw
// mutex; Start, Close, IsClosed and SetBusy take that mutex too, so a
// caller in a plain update pass (the action stage starts the party-picture
// mode while the draw thread runs) never meets a half-made start. The mutex
// is recursive, so callers in the update-under-lock pass are unaffected.
//
// Character ids are 0..9 (the picture name holds one digit): a party
// member with another id shows no picture and counts as an empty slot.
#pragma once

#include "base/types.h"
#include "data/loader.h"
#include "graphics/ctexture.h"
#include "ui/generalui.h"
#include "ui/ui_loaders.h"

struct CatAssetInfo;
struct TextureEntry;

enum LoadingScreenMode : s32 {
    LOADING_MODE_PLAIN = 0,
    LOADING_MODE_TIP = 1,
    LOADING_MODE_PARTY = 2,
};

constexpr s32 LOADING_ARROWS = 4;
constexpr s32 LOADING_PARTY_SLOTS = 2;
constexpr s32 LOADING_TIP_COUNT = 5;
constexpr s32 LOADING_PICTURE_BUFFER = 0x220000;
constexpr s32 LOADING_RECT_GROUP = 15;  // "btn_advance", "arrow_up", "arrow_down", "arrow_left", "arrow_right"

class CLoadingScreen {
public:
    enum InputState : s32 { INPUT_WAIT = 0, INPUT_SWITCH = 1, INPUT_LEAVE = 2 };
    enum SwitchKind : s32 { SWITCH_CHARA = 0, SWITCH_OUTFIT = 1 };

    CLoadingScreen();
    ~CLoadingScreen();
    CLoadingScreen(const CLoadingScreen&) = delete;
    CLoadingScreen& operator=(const CLoadingScreen&) = delete;

    // Not busy, not bound, not ready; mode 0, countdown -1. Pictures a
    // party-picture screen still held are freed.
    void Reset();
    // Binds the layout and the arrows from the common package.
    void Bind(const CatAssetInfo* pCommon);
    // Unbinds them and frees the pictures: the common package is going.
    void Unbind();
    void Start(s32 iMode);
    void Close();
    // Advances the closing; true once it has finished.
    bool IsClosed();
    void SetBusy(bool bBusy);
    void Update();
    void Draw();

    // State, for owners and tests.
    bool IsBusy() const { return m_bBusy != 0; }
    bool IsBound() const { return m_bBound != 0; }
    bool IsReady() const { return m_bReady != 0; }
    bool IsClosing() const { return m_bClosing != 0; }
    bool ArePicturesPending() const { return m_bPicturesPending != 0; }
    s32 GetMode() const { return m_iMode; }
    s32 GetShownSlot() const { return m_iShownSlot; }
    s32 GetOutfit() const { return m_iOutfit; }
    s32 GetChara(s32 iSlot) const { return iSlot == 0 || iSlot == 1 ? m_aiChara[iSlot] : -1; }
    s32 GetInputState() const { return m_iInputState; }
    s32 GetCloseCountdown() const { return m_iCountdown; }
    f32 GetCaptionAlpha() const { return m_fCaptionAlpha; }
    const char* GetCaption() const { return m_pszCaption; }
    const char* GetCaptionAnchor() const { return m_pszAnchor; }
    GeneralUI<2, 10>& GetLayout() { return m_Layout; }
    GeneralUI<1, 5>& GetArrow(s32 k) { return m_aArrow[k & 3]; }
    const CTexture& GetPictureSet(s32 iSlot) const { return m_aPicture[iSlot & 1]; }
    const CUiTexLoader& GetPictureLoader(s32 iSlot) const { return m_aLoader[iSlot & 1]; }

private:
    void StartParty();
    void LoadPictures();
    void HandleInput();
    void BeginSwitch(s32 iKind, s32 iArrow);
    void Leave();
    void FinishSwitch();
    void SetCharaCaption();
    void ShowOutfitArrows(bool bShow);
    bool CanSwitchChara() const;
    bool CanSwitchOutfit() const;
    void FreePictures();

    u8 m_bBusy = 0;
    u8 m_bBound = 0;
    u8 m_bSavedMouse = 0;
    s32 m_iMode = LOADING_MODE_PLAIN;
    GeneralUI<2, 10> m_Layout;
    CUiTexLoader m_aLoader[LOADING_PARTY_SLOTS];
    CTexture m_aPicture[LOADING_PARTY_SLOTS];
    TextureEntry* m_pSavedEntry = nullptr;
    GeneralUI<1, 5> m_aArrow[LOADING_ARROWS];
    const char* m_pszCaption = nullptr;
    const char* m_pszAnchor = nullptr;
    s32 m_aiChara[LOADING_PARTY_SLOTS] = {-1, -1};
    s32 m_iShownSlot = 0;
    s32 m_iOutfit = 0;
    f32 m_fCaptionAlpha = 0.0f;
    f32 m_fAlphaStep = 0.0f;
    s32 m_iInputState = INPUT_WAIT;
    s32 m_iSwitchKind = SWITCH_CHARA;
    s32 m_iCountdown = -1;
    u8 m_bClosing = 0;
    u8 m_bReady = 0;
    u8 m_bPicturesPending = 0;
};

CLoadingScreen& GetLoadingScreen();

// The loader's view of the screen (data/loader.h).
class CUiLoadingScreenLinks : public CLoadingScreenLinks {
public:
    void InitLoadingScreen() override;
    void StepLoadingScreen() override;
    void StartLoadingScreen(s32 iMode) override;
    void CloseLoadingScreen() override;
    bool IsLoadingScreenClosed() override;
};
CUiLoadingScreenLinks& GetUiLoadingScreenLinks();
