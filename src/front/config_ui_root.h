// The configuration screen's root: the one object that owns the screen's
// layout package, the background, the tab strip and the seven pages, and
// decides which page has the input.
//
// Hosts (the title menu, the world map, the stage's pause menu) drive it:
// Init when the host's task starts; Load, and once nothing is pending Bind,
// while it loads; Open when the player picks the entry (true only from the
// pause menu); then each frame Update, Animate and Draw until IsActive reads
// false; Release when the host ends.
//
// Open takes a snapshot of the settings and refreshes what follows the
// cheats obtained (the cheat tab's picture, the cheat rows). Cancel leaves:
// refused while the key page has an action without a binding; with changes a
// yes/no question ("no" puts the snapshot back and applies it). Close saves the system file only
// when the settings differ from the snapshot and asks for a display change
// when the window mode changed, or the size changed in window mode 0. The
// mouse flags Open changes are restored by Close; from a stage all the mouse
// buttons are left off.
//
// Pages 3..6 (device, keys, cheats, voices) are held through the page base;
// a slot without a page is skipped by every operation.
#pragma once

#include "base/types.h"
#include "data/config_data.h"
#include "front/config_frame.h"
#include "front/config_cheat_page.h"
#include "front/config_device_page.h"
#include "front/config_key_page.h"
#include "front/config_pages.h"
#include "front/config_voice_page.h"
#include "system/ccatasset.h"

// In-memory keys of the root's pack record and pool.
constexpr const char* CONFIG_PACK_NAME = "CONFIG_UI";
constexpr const char* CONFIG_POOL_NAME = "CONFIG_UI_MEM";
constexpr s32 CONFIG_TAB_KEYS = 4;
constexpr s32 CONFIG_HEADING = 4;
constexpr f32 CONFIG_HELP_WIDTH_1 = 760.0f;
constexpr f32 CONFIG_HELP_WIDTH_2 = 940.0f;

enum ConfigRootStep : s32 {
    CONFIG_STEP_BROWSE = 0,
    CONFIG_STEP_NOTICE = 1,
    CONFIG_STEP_EXIT_QUESTION = 2,
    CONFIG_STEP_CLOSE = 3,
};

class CConfigUiRoot : public CCatAsset {
public:
    CConfigUiRoot();
    CConfigUiRoot(const CConfigUiRoot&) = delete;
    CConfigUiRoot& operator=(const CConfigUiRoot&) = delete;

    bool Init() override;
    // False when the registry has no "UI" entry tagged "CONFIG" and "RSteam";
    // nothing is queued then.
    bool Load();
    void Bind();
    bool Release() override;
    void Open(bool bInStage);
    // The page input's result when it ran (true: a page changed something).
    bool Update();
    void Animate(f32 fStep);
    void Draw();
    bool IsActive() const { return m_bActive != 0; }
    void GetSnapshot(ConfigData* pOut) const;

    void Close();
    void RequestVideoChange();
    bool IsChanged() const;
    bool IsCloseFinished();
    bool IsPageBusy();

    CatAssetInfo* GetPack() { return GetAssetInfo(CONFIG_PACK_NAME); }
    s32 GetStep() const { return m_iStep; }
    bool IsRunning() const { return m_bRunning != 0; }
    s32 GetTab() const { return m_tab.GetIndex(); }
    cConfigUi_TAB& GetTabStrip() { return m_tab; }
    cConfigUi_BG& GetBackground() { return m_bg; }
    cConfigUi_SoundCam& GetSoundPage() { return m_sound; }
    cConfigUi_Game& GetGamePage() { return m_game; }
    cConfigUi_Video& GetVideoPage() { return m_video; }
    cConfigUi_Device& GetDevicePage() { return m_device; }
    cConfigUi_Cheat& GetCheatPage() { return m_cheat; }
    cConfigUi_Keycon& GetKeyPage() { return m_keys; }
    cConfigUi_Voice& GetVoicePage() { return m_voice; }
    // The page of tab i (null where none is built, or outside 0..6).
    cConfigUi_Page* GetPage(s32 i) const { return i >= 0 && i < CONFIG_TAB_COUNT ? m_apPage[i] : nullptr; }
    // Places the page of tab 3..6; tabs 0..2 keep their own.
    void SetPage(s32 i, cConfigUi_Page* pPage);

private:
    bool HasUnboundAction() const;
    void ShowKeyError();

    ConfigData m_snapshot;
    s32 m_iStep = CONFIG_STEP_BROWSE;
    u8 m_bActive = 0;
    u8 m_bRunning = 0;
    u8 m_bInStage = 0;
    u8 m_bSavedDecide = 0;
    u8 m_bSavedWheel = 0;
    cConfigUi_BG m_bg;
    cConfigUi_TAB m_tab;
    cConfigUi_SoundCam m_sound;
    cConfigUi_Game m_game;
    cConfigUi_Video m_video;
    cConfigUi_Device m_device;
    cConfigUi_Cheat m_cheat;
    cConfigUi_Keycon m_keys;
    cConfigUi_Voice m_voice;
    cConfigUi_Page* m_apPage[CONFIG_TAB_COUNT] = {};
};

// The one configuration root (made on the first call; the global-object
// table makes that call in its place in the start-up order).
CConfigUiRoot* GetConfigUiRoot();
