// The configuration pages of tabs 0 to 2:
//
//   cConfigUi_SoundCam  four volumes (applied to the mixer at once), voice
//                       language (locked in a stage), camera reverse and
//                       speed ("CONF_SEL_00_RS")
//   cConfigUi_Game      marker, enemy information, mini-map and message
//                       display, message speed, auto-advance wait; stored
//                       only ("CONF_SEL_01_RS")
//   cConfigUi_Video     screen size and window mode; stored only, the root
//                       asks for the display change when the screen closes
//                       ("CONF_SEL_02_RS")
//
// Each page's last row is the reset button: decide asks a yes/no question
// whose cursor starts on no; yes puts the page's settings to their defaults.
#pragma once

#include "front/config_frame.h"

constexpr s32 CONFIG_SIZE_COUNT = 10;
constexpr s32 CONFIG_DEFAULT_SIZE = 5;

// The stored size index, 5 when it is outside the table.
s32 GetConfigSizeIndexChecked();

class cConfigUi_SoundCam : public cConfigUi_RowsPage<9, 49, 48> {
public:
    static constexpr s32 LANGUAGE_GROUP = 26;
    static constexpr s32 RESET_TEXT_SIZE = 256;

    void Reset() override;
    void ClearState() override;
    void OpenAll(bool bInStage) override;

    bool IsInStage() const { return m_bInStage != 0; }
    const char* GetResetQuestionText() const { return m_szResetText; }

protected:
    void FindNodes() override;
    void CalcNodes() override;
    const char* const* GetRects(s32* piCount) const override;
    bool HasBars() const override { return true; }
    bool OnPointer(const ConfigPageInput& in, bool* pbReset) override;
    bool OnSideKeys(u32 uRepeat) override;
    const char* GetResetText() const override;
    void OnChanged() override;
    void UpdateHelpText() override;

private:
    bool SetVolumeRow(s32 iRow, s32 iValue);
    s32 GetVolumeRow(s32 iRow) const;

    enum : s32 { SHADE_ENG, SHADE_JAPAN, SHADE_V_STD, SHADE_V_INV, SHADE_H_STD, SHADE_H_INV, SHADE_SLOW,
                 SHADE_NORMAL, SHADE_FAST, SHADE_COUNT };
    s32 m_aiSelect[8] = {};
    s32 m_iScroll = -1;
    s32 m_aiGauge[4] = {};
    s32 m_aiShade[SHADE_COUNT] = {};
    char m_szResetText[RESET_TEXT_SIZE] = {};
    u8 m_bInStage = 0;
};

class cConfigUi_Game : public cConfigUi_RowsPage<7, 46, 45> {
public:
    void Reset() override;
    void ClearState() override;

protected:
    void FindNodes() override;
    void CalcNodes() override;
    const char* const* GetRects(s32* piCount) const override;
    bool HasBars() const override { return true; }
    bool OnPointer(const ConfigPageInput& in, bool* pbReset) override;
    bool OnSideKeys(u32 uRepeat) override;
    void UpdateHelpText() override;

private:
    enum : s32 { SHADE_SLOW = 8, SHADE_AVG, SHADE_FAST, SHADE_ALL, SHADE_COUNT };
    s32 m_aiSelect[6] = {};
    s32 m_iGauge = -1;
    s32 m_aiShade[SHADE_COUNT] = {};  // on/off of rows 0..3, then the four speeds
};

class cConfigUi_Video : public cConfigUi_RowsPage<3, 16, 15> {
public:
    // The page model's texture slot that shows the size label.
    static constexpr s32 LABEL_ENTRY = 7;

    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    void ClearState() override;
    void OpenAll(bool bInStage) override;
    void CloseAll() override;

    // The texture set that shows the label of size n (null outside 0..9).
    CTexture* GetSizeTextures(s32 n) { return n >= 0 && n < CONFIG_SIZE_COUNT ? &m_aSizeTex[n] : nullptr; }
    cConfigUi_CurL& GetLeftCursor() { return m_curL; }
    cConfigUi_CurR& GetRightCursor() { return m_curR; }

protected:
    void FindNodes() override;
    void CalcNodes() override;
    const char* const* GetRects(s32* piCount) const override;
    bool OnPointer(const ConfigPageInput& in, bool* pbReset) override;
    bool OnSideKeys(u32 uRepeat) override;
    void UpdateHelpText() override;
    void DrawExtra(const Matrix44& view, const Matrix44& projection) override;

private:
    void StepSize(s32 iDelta);
    enum : s32 { SHADE_RESO, SHADE_FULL, SHADE_WINDOW, SHADE_BORDER, SHADE_COUNT };
    cConfigUi_CurL m_curL;
    cConfigUi_CurR m_curR;
    s32 m_aiSelect[2] = {};
    s32 m_iCurLNode = -1;
    s32 m_iCurRNode = -1;
    s32 m_aiShade[SHADE_COUNT] = {};
    CTexture m_aSizeTex[CONFIG_SIZE_COUNT];
};
