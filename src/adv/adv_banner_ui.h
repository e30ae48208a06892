// The small widgets of a story scene, each with the states IN (then LOOP),
// LOOP and OUT of its element ("AUTO_IN", ...), opened and closed by the UI
// set:
//
// - CAdvAutoUi ("AUTO"): the mode mark; SetMark picks texture set 0 (auto),
//   1 (skip) or 2 (read-skip) of the element for its model.
// - CAdvBgNameUi ("BG_WIN"): the place name (40 bytes) at node "font_00",
//   drawn only while the window loops, and an icon from BG_WIN_DATA.
// - CAdvChapterUi ("START"): the chapter banner; number and title pictures
//   from START_NUM and START_TITLE.
// - CAdvLiveUi ("LIVE"): the live banner; Open shows nothing, ShowPicture
//   binds a picture from LIVE_DATA and plays IN.
// - CAdvLiveBarUi ("LIVE_BAR"), CAdvNewsBarUi ("NEWS_BAR"): plain bars.
//
// A negative picture index leaves the bound picture as it was.
#pragma once

#include "adv/adv_talk_ui.h"
#include "adv/adv_widget_states.h"
#include "ui/cmenubaseui.h"

class CTexture;

constexpr s32 ADV_MODE_MARKS = 3;
constexpr s32 ADV_PLACE_BYTES = 41;

class CAdvAutoUi : public CMenuBaseUi {
public:
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }
    void Reset() override;
    void Release() override { CMenuBaseUi::Release(); }
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override { return ClosePlayOut(this); }
    // Mark 0..2 as the model's texture set; other values do nothing.
    void SetMark(s32 n);
    const CTexture* GetMarkTexture(s32 n) const { return n >= 0 && n < ADV_MODE_MARKS ? m_apMarks[n] : nullptr; }

private:
    CUiStateEntry m_aStates[3];
    CTexture* m_apMarks[ADV_MODE_MARKS] = {};
};

class CAdvBgNameUi : public CMenuBaseUi {
public:
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override { return ClosePlayOut(this); }
    // At most 40 bytes.
    void SetText(const char* pszText);
    // Entry n of the icon set on "KLD7_bg_icon_00".
    void SetIcon(s32 n);
    const char* GetText() const { return m_szText; }

private:
    CUiStateEntry m_aStates[3];
    CTexture* m_pIcons = nullptr;
    AdvTextAnchor m_Text;
    char m_szText[ADV_PLACE_BYTES] = {};
};

class CAdvChapterUi : public CMenuBaseUi {
public:
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override { return ClosePlayOut(this); }
    // Entry n of the number set on "KLD7_srui_ch_num" and of the title set
    // on "KLD7_srui_ch".
    void SetPictures(s32 n);

private:
    CUiStateEntry m_aStates[3];
    CTexture* m_pNumbers = nullptr;
    CTexture* m_pTitles = nullptr;
};

class CAdvLiveUi : public CMenuBaseUi {
public:
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    // Shows nothing: the banner comes up through ShowPicture.
    bool Open() override { return true; }
    bool Close() override { return ClosePlayOut(this); }
    // Entry n of the picture set on "KLD7_live_moji".
    void SetPicture(s32 n);
    // SetPicture, then IN.
    void ShowPicture(s32 n);

private:
    CUiStateEntry m_aStates[3];
    CTexture* m_pPictures = nullptr;
};

class CAdvLiveBarUi : public CMenuBaseUi {
public:
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override { return ClosePlayOut(this); }

private:
    CUiStateEntry m_aStates[3];
};

class CAdvNewsBarUi : public CMenuBaseUi {
public:
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenPlayIn(this); }
    bool Close() override { return ClosePlayOut(this); }

private:
    CUiStateEntry m_aStates[3];
};
