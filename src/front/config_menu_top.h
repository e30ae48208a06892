// The console-style configuration menu: a stack of up to four layers, a root
// layer listing the pages (volumes, voices, buttons, camera, display,
// language, cheats) and one layer per page. It edits the same ConfigData as
// the configuration screen, partly through settings that screen does not
// show (the three stepped volumes, the button assignment).
//
// No screen of the game opens it: its single instance is a global object
// (GetConfigMenuTop), and its owner - here only the tests - binds the layers
// from a package, pushes the root layer and runs the top layer's Update,
// Animate and Draw each frame.
//
// Root rows (the order of its help lines): 1 volumes, 2 voices, 3 buttons,
// 4 camera, 5 display, 6 voice language, 7 cheats (only when a cheat is
// obtained), then the reset row, which is last.
#pragma once

#include "base/types.h"
#include "ui/generalui.h"

struct CatAssetInfo;
class CConfigMenuTop;

constexpr s32 CONFIG_MENU_STACK_DEPTH = 4;
constexpr s32 CONFIG_MENU_PAGE_COUNT = 7;
constexpr s32 CONFIG_MENU_VOICE_GROUPS = 11;
constexpr s32 CONFIG_MENU_KEY_BUTTONS = 5;
constexpr s32 CONFIG_MENU_KEY_SLOTS = 6;
constexpr s32 CONFIG_MENU_CHEATS = 6;
constexpr f32 CONFIG_MENU_HELP_WIDTH = 940.0f;

// The pad words a layer reads in one frame.
struct ConfigMenuInput {
    u32 uTrigger = 0;
    u32 uRepeat = 0;
};

// The layer stack of the top.
struct ConfigLayerStack {
    class ConfigLayer* apLayer[CONFIG_MENU_STACK_DEPTH] = {};
    s32 nCount = 0;
};

class ConfigLayer {
public:
    explicit ConfigLayer(CConfigMenuTop* pTop) : m_pTop(pTop) {}
    virtual ~ConfigLayer() = default;
    ConfigLayer(const ConfigLayer&) = delete;
    ConfigLayer& operator=(const ConfigLayer&) = delete;

    // Pops the stack and plays the clip looped on instance 0 (not restarted).
    virtual void Close(s32 iClip);
    // Repeat up/down move the row between first and last with wrap, then
    // OnCursorMoved.
    virtual void MoveCursor(const ConfigMenuInput& in, s32 iFirst, s32 iLast);
    virtual void OnCursorMoved();
    virtual s32 GetFirstRow() const { return 0; }
    virtual s32 GetLastRow() const { return 0; }
    virtual s32 GetCloseClip() const { return -1; }
    virtual void Bind(const CatAssetInfo* pPack) = 0;
    virtual void Unbind() = 0;
    // Reads the settings into the layer.
    virtual void Enter() = 0;
    virtual void Update(const ConfigMenuInput& in) = 0;
    virtual void Animate();
    void CommitCursor() { m_iPrevRow = m_iRow; }
    virtual void Draw();
    virtual s32 GetKind() const { return 2; }
    // Plays the clip of the cursor row, looped.
    virtual void Open();

    // The cursor player the layer places on its anchors (none by default).
    void SetCursorPlayer(GeneralUIBase* pCursor) { m_pCursor = pCursor; }
    GeneralUIBase* GetPlayer() const { return m_pPlayer; }
    s32 GetRow() const { return m_iRow; }
    void SetRow(s32 iRow) { m_iRow = iRow; }
    s32 GetPrevRow() const { return m_iPrevRow; }

protected:
    // Binds a page player: its element, memory area, clip 0 running into the
    // looping clip.
    void BindPage(GeneralUIBase* pPlayer, const CatAssetInfo* pPack, const char* pszElement, s32 iLoopClip,
                  bool bArea2);
    // Entering a page: instance 0 hidden (the root shows it as a preview),
    // the looping clip played from its start.
    void EnterPage(s32 iLoopClip);

    GeneralUIBase* m_pPlayer = nullptr;
    GeneralUIBase* m_pCursor = nullptr;
    CConfigMenuTop* m_pTop = nullptr;
    s32 m_iRow = 1;
    s32 m_iPrevRow = 1;
};

// A list of rows, each holding a value 0..max shown by hiding one shade node.
class TexFlipLayer : public ConfigLayer {
public:
    using ConfigLayer::ConfigLayer;
    void Update(const ConfigMenuInput& in) override;
    void Animate() override;
    // The shade node over option `iValue` of row `iRow` (from 0); null: none.
    virtual const char* GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const = 0;
    // Writes the values to the settings.
    virtual void Apply() = 0;
    void UpdateCursor(const ConfigMenuInput& in);
    void UpdateValue(const ConfigMenuInput& in);

    s32 GetValue(s32 iRow) const { return iRow >= 0 && iRow < m_nRows ? m_piValue[iRow] : 0; }

protected:
    // Right +1, left -1 within 0..max; false when unchanged.
    virtual bool StepValue(s32 iIndex, s32 iDelta);

    s32* m_piValue = nullptr;
    const s32* m_piMax = nullptr;
    s32 m_nRows = 0;
};

// A page whose rows run from 1 to LAST, closed by clip CLOSE, of kind
// KIND, drawn by one player (unbound with the page).
template <class Base, class Player, s32 LAST, s32 CLOSE, s32 KIND>
class ConfigRowsLayer : public Base {
public:
    using Base::Base;
    s32 GetFirstRow() const override { return 1; }
    s32 GetLastRow() const override { return LAST; }
    s32 GetCloseClip() const override { return CLOSE; }
    void Unbind() override { m_player.Unbind(); }
    s32 GetKind() const override { return KIND; }

protected:
    Player m_player;
};

class ConfigVolumeLayer : public ConfigRowsLayer<ConfigLayer, GeneralUI<1, 6>, 3, 4, 5> {
public:
    using ConfigRowsLayer::ConfigRowsLayer;
    void Bind(const CatAssetInfo* pPack) override;
    void Enter() override;
    void Update(const ConfigMenuInput& in) override;
    void Animate() override;
    s32 GetStep(s32 i) const { return i >= 0 && i < 3 ? m_aiStep[i] : 0; }

private:
    s32 m_aiStep[3] = {};
};

class ConfigVoiceLayer
    : public ConfigRowsLayer<ConfigLayer, GeneralUI<12, 20>, CONFIG_MENU_VOICE_GROUPS, 12, 13> {
public:
    using ConfigRowsLayer::ConfigRowsLayer;
    void MoveCursor(const ConfigMenuInput& in, s32 iFirst, s32 iLast) override;
    void Bind(const CatAssetInfo* pPack) override;
    void Enter() override;
    void Update(const ConfigMenuInput& in) override;
    void Animate() override;
    void Open() override;
    bool IsOn(s32 iGroup) const { return iGroup >= 0 && iGroup < CONFIG_MENU_VOICE_GROUPS && m_abOn[iGroup] != 0; }

private:
    u8 m_abOn[CONFIG_MENU_VOICE_GROUPS] = {};
};

class ConfigKeyLayer : public ConfigLayer {
public:
    using ConfigLayer::ConfigLayer;
    s32 GetFirstRow() const override { return 1; }
    s32 GetLastRow() const override { return 6; }
    s32 GetCloseClip() const override { return 6; }
    void Bind(const CatAssetInfo* pPack) override;
    void Unbind() override;
    void Enter() override;
    void Update(const ConfigMenuInput& in) override;
    void Animate() override;
    void Draw() override;
    s32 GetKind() const override { return 7; }
    // The assignment slot (function) of button 0..4; -1 when none holds it.
    s32 GetSlot(s32 iButton) const { return iButton >= 0 && iButton < CONFIG_MENU_KEY_BUTTONS ? m_aiSlot[iButton] : -1; }
    bool IsSubOpen() const { return m_iSubStep != 0; }
    s32 GetSubRow() const { return m_iSubRow; }
    s32 GetFlag() const { return m_iFlag; }

private:
    void CloseSub();

    GeneralUI<1, 8> m_player;
    GeneralUI<1, 7> m_sub;
    s32 m_aiSlot[CONFIG_MENU_KEY_BUTTONS] = {};
    s32 m_iFlag = 0;
    s32 m_iSubStep = 0;
    s32 m_iSubRow = 0;
    f32 m_fSubAlpha = 0.0f;
};

class ConfigCameraLayer : public ConfigRowsLayer<TexFlipLayer, GeneralUI<1, 6>, 3, 4, 5> {
public:
    explicit ConfigCameraLayer(CConfigMenuTop* pTop);
    void Bind(const CatAssetInfo* pPack) override;
    void Enter() override;
    const char* GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const override;
    void Apply() override;

private:
    s32 m_aiValue[3] = {};
};

class ConfigVisibleLayer : public ConfigRowsLayer<TexFlipLayer, GeneralUI<1, 8>, 5, 6, 7> {
public:
    explicit ConfigVisibleLayer(CConfigMenuTop* pTop);
    void Bind(const CatAssetInfo* pPack) override;
    void Enter() override;
    void Update(const ConfigMenuInput& in) override;
    const char* GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const override;
    void Apply() override;

private:
    s32 m_aiValue[5] = {};
};

class ConfigCheatLayer : public TexFlipLayer {
public:
    explicit ConfigCheatLayer(CConfigMenuTop* pTop);
    s32 GetFirstRow() const override { return 1; }
    s32 GetLastRow() const override { return CONFIG_MENU_CHEATS; }
    s32 GetCloseClip() const override { return 7; }
    void Bind(const CatAssetInfo* pPack) override;
    void Unbind() override;
    void Enter() override;
    void Update(const ConfigMenuInput& in) override;
    const char* GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const override;
    void Apply() override;
    s32 GetKind() const override { return 8; }

protected:
    bool StepValue(s32 iIndex, s32 iDelta) override;

private:
    void RestoreLabels();

    GeneralUI<1, 9> m_player;
    s32 m_aiValue[CONFIG_MENU_CHEATS] = {};
    struct TextureEntry* m_apLabel[CONFIG_MENU_CHEATS] = {};  // replaced label entries, to restore
};

class ConfigLanguageLayer : public ConfigRowsLayer<TexFlipLayer, GeneralUI<1, 4>, 1, 2, 3> {
public:
    explicit ConfigLanguageLayer(CConfigMenuTop* pTop);
    void Bind(const CatAssetInfo* pPack) override;
    void Enter() override;
    void Open() override;
    void Update(const ConfigMenuInput& in) override;
    const char* GetShadeNodeName(s32 iRow, s32 iValue, char* pszBuf, size_t uSize) const override;
    void Apply() override;
    // Whether the voice language may not be changed (the host decides).
    void SetLocked(bool bLocked) { m_bLocked = bLocked ? 1 : 0; }

private:
    s32 m_aiValue[1] = {};
    u8 m_bLocked = 0;
    u8 m_bNotice = 0;  // the "may not be changed" notice is open
};

class ConfigBaseLayer : public ConfigLayer {
public:
    using ConfigLayer::ConfigLayer;
    s32 GetFirstRow() const override { return 1; }
    s32 GetLastRow() const override { return m_nRows; }
    void OnCursorMoved() override;
    void Bind(const CatAssetInfo* pPack) override;
    void Unbind() override { m_player.Unbind(); }
    void Enter() override;
    void Update(const ConfigMenuInput& in) override;
    void Animate() override;
    void Draw() override;
    s32 GetKind() const override { return 2; }
    // Whether the voice language may not be changed by the reset row.
    void SetLanguageLocked(bool bLocked) { m_bLangLocked = bLocked ? 1 : 0; }

    s32 GetRowCount() const { return m_nRows; }
    bool IsClosing() const { return m_bClosing != 0; }
    f32 GetHighlight(s32 iEntry) const { return iEntry >= 1 && iEntry <= 8 ? m_afHighlight[iEntry] : 0.0f; }
    const char* GetHelpLine(s32 iRow) const;

private:
    // The layout entry (1..8) of a row.
    s32 EntryOfRow(s32 iRow) const;
    void ResetSettings();

    GeneralUI<9, 6> m_player;
    s32 m_nRows = 7;
    s32 m_iHighlightPrev = 1;
    u8 m_bClosing = 0;
    u8 m_bLangLocked = 0;
    u8 m_bEnded = 0;
    f32 m_afHighlight[9] = {};
    const char* m_apszHelp[8] = {};
};

class CConfigMenuTop {
public:
    CConfigMenuTop();
    virtual ~CConfigMenuTop();
    CConfigMenuTop(const CConfigMenuTop&) = delete;
    CConfigMenuTop& operator=(const CConfigMenuTop&) = delete;

    // False when four layers are stacked.
    bool PushLayer(ConfigLayer* pLayer);
    // Null when the stack is empty.
    ConfigLayer* PopLayer();
    ConfigLayer* GetTopLayer() const
    {
        return m_stack.nCount > 0 ? m_stack.apLayer[m_stack.nCount - 1] : nullptr;
    }
    s32 GetLayerCount() const { return m_stack.nCount; }

    // Binds every layer from a package / unbinds them.
    void Bind(const CatAssetInfo* pPack);
    void Unbind();

    // The page layer of root row 1..7 (null for other rows).
    ConfigLayer* GetPageLayer(s32 iRow) const
    {
        return iRow >= 1 && iRow <= CONFIG_MENU_PAGE_COUNT ? m_apPage[iRow - 1] : nullptr;
    }

    ConfigBaseLayer& GetBaseLayer() { return m_base; }
    ConfigVolumeLayer& GetVolumeLayer() { return m_volume; }
    ConfigVoiceLayer& GetVoiceLayer() { return m_voice; }
    ConfigKeyLayer& GetKeyLayer() { return m_key; }
    ConfigCameraLayer& GetCameraLayer() { return m_camera; }
    ConfigVisibleLayer& GetVisibleLayer() { return m_visible; }
    ConfigCheatLayer& GetCheatLayer() { return m_cheat; }
    ConfigLanguageLayer& GetLanguageLayer() { return m_language; }

private:
    ConfigLayerStack m_stack;
    ConfigBaseLayer m_base;
    ConfigVolumeLayer m_volume;
    ConfigVoiceLayer m_voice;
    ConfigKeyLayer m_key;
    ConfigCameraLayer m_camera;
    ConfigVisibleLayer m_visible;
    ConfigCheatLayer m_cheat;
    ConfigLanguageLayer m_language;
    GeneralUI<1, 5> m_player;
    ConfigLayer* m_apPage[CONFIG_MENU_PAGE_COUNT] = {};
    u32 m_auWord[3] = {};
};

CConfigMenuTop& GetConfigMenuTop();
