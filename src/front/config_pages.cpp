// The sound-and-camera, game and video pages (see config_pages.h).
#include "front/config_pages.h"

#include <cstdio>

#include "data/config_data.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/bgm.h"
#include "system/ccatasset.h"
#include "system/pad_input.h"

namespace {

// The position of a name here is the number OnPointer receives in iHover, iClick and iPress: 0 to
// 3 are the volume bars, 4 and 5 the languages, 6 to 9 the two camera axes, 10 to 12 the camera
// speeds and 13 the reset button. Reordering the names means changing the row table and the case
// numbers too.
constexpr const char* kSoundRects[] = {"bgm_vol_bar", "se_vol_bar",   "voice_vol_bar", "movie_vol_bar", "lang_en",
                                       "lang_jp",     "camud_stand",  "camud_inver",   "camlr_stand",   "camlr_inver",
                                       "camsp_slow",  "camsp_normal", "camsp_fast",    "default_button"};
// Row of each sound rectangle.
constexpr s32 kSoundRectRow[] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7, 8};

// The order carries meaning: 0 to 7 are on/off pairs, so index / 2 is the display row and an even
// index means on. 8 to 11 are the message speeds 0 to 3, 12 is the auto-wait bar and 13 the reset
// button.
constexpr const char* kGameRects[] = {"btn_on01",     "btn_off01",   "btn_on02",     "btn_off02",   "btn_on03",
                                      "btn_off03",    "btn_on04",    "btn_off04",    "msgdisp_slow", "msgdisp_avg",
                                      "msgdisp_fast", "msgdisp_all", "msgauto_bar",  "default_button"};
// OnPointer indexes this with the hovered rectangle and checks only for a negative number, so it
// needs one entry for each name above.
constexpr s32 kGameRectRow[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 5, 6};

// Rectangles 0 and 1 step the screen size down and up, 2 to 4 select window modes 0 to 2 in that
// order, and 5 is the reset button.
constexpr const char* kVideoRects[] = {"reso_lbutton", "reso_rbutton", "fullsc_window",
                                       "fullsc_full",  "fullsc_border", "default_button"};
constexpr s32 kVideoRectRow[] = {0, 0, 1, 1, 1, 2};

// The parameter must stay a reference to an array: a plain pointer would lose the length and
// sizeof would give a wrong count.
constexpr s32 kCount(const auto& a) { return static_cast<s32>(sizeof(a) / sizeof(a[0])); }

// True means the flipped setting should become 1, so callers write Toggled(x) ? 1 : 0. A stored
// value other than 0 flips to 0.
bool Toggled(s32 iValue) { return iValue == 0; }

// Display rows 0..3 of the game page.
s32 GetDisplay(s32 iRow)
{
    switch (iRow) {
    case 0: return IsShowMarker();
    case 1: return IsShowEnemyInfo();
    case 2: return IsShowMiniMap();
    case 3: return IsShowMessage();
    default: return 0;
    }
}

// Mirrors GetDisplay row for row, so the two switches must change together; other rows are
// ignored.
void SetDisplay(s32 iRow, s32 iValue)
{
    switch (iRow) {
    case 0: SetShowMarker(iValue); break;
    case 1: SetShowEnemyInfo(iValue); break;
    case 2: SetShowMiniMap(iValue); break;
    case 3: SetShowMessage(iValue); break;
    default: break;
    }
}

// Steps a value with wrap inside 0..iLast.
s32 Wrap(s32 iValue, s32 iDelta, s32 iLast)
{
    // Passing an end lands on the opposite end, however far the step overshoots: with iLast 2, 2 +
    // 1 gives 0 and 0 - 1 gives 2. A stored value beyond the range is also brought back inside it.
    s32 i = iValue + iDelta;
    if (i > iLast) {
        i = 0;
    } else if (i < 0) {
        i = iLast;
    }
    return i;
}

// The direction of the side keys: +1 right, -1 left, 0 neither.
s32 SideDelta(u32 uRepeat)
{
    // Right is tested first, so it wins when both directions are set.
    if ((uRepeat & PAD_RIGHT) != 0) {
        return 1;
    }
    return (uRepeat & PAD_LEFT) != 0 ? -1 : 0;
}

}  // namespace

// The result is used as an index into the video page's texture sets, so a stored index out of
// range is replaced by the default. The stored setting itself is left as it is.
s32 GetConfigSizeIndexChecked()
{
    const s32 i = GetScreenSizeIndex();
    return i >= 0 && i < CONFIG_SIZE_COUNT ? i : CONFIG_DEFAULT_SIZE;
}

// ---- sound and camera

void cConfigUi_SoundCam::Reset()
{
    cConfigUi_Page::Reset();
    // -1 marks a node that has not been looked up; FindNodes fills these in later.
    for (s32& i : m_aiSelect) i = -1;
    for (s32& i : m_aiCur) i = -1;
    for (s32& i : m_aiGauge) i = -1;
    for (s32& i : m_aiShade) i = -1;
    m_iScroll = -1;
    m_bInStage = 0;
    // Joined once here because GetResetText returns a bare pointer and needs a buffer that
    // outlives the call. Text that does not fit is cut off, not written past the end.
    std::snprintf(m_szResetText, sizeof(m_szResetText), "%s\n%s", ConfigHelpText("RS_CONFIG_RESET_WIN", 0),
                  ConfigHelpText("CONFIG_NG_LANG_DEFAULT", 0));
    UpdateHelpText();
}

void cConfigUi_SoundCam::FindNodes()
{
    // The node number equals the row number, which CalcNodes relies on. Row 8, the reset row, has
    // no node in this list.
    for (s32 i = 0; i < 8; ++i) {
        m_aiSelect[i] = FindNode("j_select_%02d", i);
    }
    m_iScroll = FindNodeIndex(0, "j_scroll");
    for (s32 i = 0; i < ROWS; ++i) {
        m_aiCur[i] = FindNode("j_cur_%02d", i);
    }
    for (s32 i = 0; i < 4; ++i) {
        m_aiGauge[i] = FindNode("j_gauge_%02d", i);
    }
    // The names must follow the order of the SHADE_ constants, since CalcNodes picks the nodes by
    // those constants.
    static constexpr const char* kShades[SHADE_COUNT] = {
        "j_sl_eng_00_s",      "j_sl_japan_00_s", "j_sl_standard_00_s", "j_sl_inverted_00_s", "j_sl_standard_01_s",
        "j_sl_inverted_01_s", "j_sl_slow_s",     "j_sl_normal_s",      "j_sl_fast_s"};
    for (s32 i = 0; i < SHADE_COUNT; ++i) {
        m_aiShade[i] = FindNodeIndex(0, kShades[i]);
    }
}

void cConfigUi_SoundCam::OpenAll(bool bInStage)
{
    // Stored before the base class opens the page, so that code reached from there already sees
    // the right in-stage state.
    m_bInStage = bInStage ? 1 : 0;
    cConfigUi_Page::OpenAll(bInStage);
    // Both tables are first filled with plain values, group 0 having colour 0 and the others
    // colour 1. The language group is then flagged only inside a stage, the reset group in both
    // cases.
    for (s32 g = 0; g < CONFIG_COLOUR_TABLE_SIZE; ++g) {
        m_auGrey[g] = 0;
        m_auColour[g] = g == 0 ? 0 : 1;
    }
    m_auGrey[LANGUAGE_GROUP] = m_bInStage;
    m_auGrey[RESET_GROUP] = 1;
}

void cConfigUi_SoundCam::CalcNodes()
{
    for (s32 i = 0; i < 8; ++i) {
        ScaleNode(m_aiSelect[i], i == m_iRow ? 1.0f : 0.0f);
    }
    // The order matches the rows of GetVolumeRow. Each rate becomes the horizontal scale of its
    // gauge.
    const f32 afRate[4] = {GetVolume0Rate(), GetVolume1Rate(), GetVoiceVolumeRate(), GetMovieVolumeRate()};
    for (s32 i = 0; i < 4; ++i) {
        ScaleNodeX(m_aiGauge[i], afRate[i]);
    }
    // A shade covers an option that is not chosen, so the current choice gets scale 0 and its
    // neighbour 1. Inside a stage the language is fixed, so both options stay covered.
    if (m_bInStage != 0) {
        ScaleNode(m_aiShade[SHADE_ENG], 1.0f);
        ScaleNode(m_aiShade[SHADE_JAPAN], 1.0f);
    } else {
        const bool bEnglish = GetVoiceLanguage() == 0;
        ScaleNode(m_aiShade[SHADE_ENG], bEnglish ? 0.0f : 1.0f);
        ScaleNode(m_aiShade[SHADE_JAPAN], bEnglish ? 1.0f : 0.0f);
    }
    const bool bInvV = GetCameraReverseV() == 1;
    ScaleNode(m_aiShade[SHADE_V_INV], bInvV ? 0.0f : 1.0f);
    ScaleNode(m_aiShade[SHADE_V_STD], bInvV ? 1.0f : 0.0f);
    const bool bInvH = GetCameraReverseH() == 1;
    ScaleNode(m_aiShade[SHADE_H_INV], bInvH ? 0.0f : 1.0f);
    ScaleNode(m_aiShade[SHADE_H_STD], bInvH ? 1.0f : 0.0f);
    const s32 iSpeed = GetCameraSpeed();
    // Relies on the slow, normal and fast shades having consecutive constants in the order of the
    // stored speed. A speed outside 0 to 2 would leave all three covered.
    for (s32 i = 0; i < 3; ++i) {
        ScaleNode(m_aiShade[SHADE_SLOW + i], i == iSpeed ? 0.0f : 1.0f);
    }
}

const char* const* cConfigUi_SoundCam::GetRects(s32* piCount) const
{
    *piCount = kCount(kSoundRects);
    return kSoundRects;
}

s32 cConfigUi_SoundCam::GetVolumeRow(s32 iRow) const
{
    switch (iRow) {
    case 0: return GetVolume0();
    case 1: return GetVolume1();
    case 2: return GetVoiceVolume();
    case 3: return GetMovieVolume();
    default: return 0;
    }
}

// Stores the volume clamped; true when the stored value changed.
bool cConfigUi_SoundCam::SetVolumeRow(s32 iRow, s32 iValue)
{
    // The change is judged by reading the setting back, not by comparing with iValue. At volume
    // 100 a request for 101 is stored as 100 again and returns false.
    const s32 iBefore = GetVolumeRow(iRow);
    switch (iRow) {
    case 0: SetVolume0(iValue); break;
    case 1: SetVolume1(iValue); break;
    case 2: SetVoiceVolume(iValue); break;
    case 3: SetMovieVolume(iValue); break;
    default: return false;
    }
    return GetVolumeRow(iRow) != iBefore;
}

// Hover moves the row first, then a click sets an option, then a held press drags a bar; each can
// contribute to the result. pbReset is only ever set to true, so the caller must clear it
// beforehand, and the reset itself is not done here.
bool cConfigUi_SoundCam::OnPointer(const ConfigPageInput& in, bool* pbReset)
{
    bool bChanged = false;
    if (in.iHover >= 0) {
        bChanged |= MoveRow(kSoundRectRow[in.iHover]);
    }
    switch (in.iClick) {
    case 4:
    case 5:
        // The click index minus the first index of its group is the new value: rectangle 5 gives
        // language 1. Inside a stage a click only plays the error sound.
        if (m_bInStage != 0) {
            PlaySeError(nullptr, 0);
        } else if (GetVoiceLanguage() != in.iClick - 4) {
            SetVoiceLanguage(in.iClick - 4);
            bChanged = true;
        }
        break;
    case 6:
    case 7:
        if (GetCameraReverseV() != in.iClick - 6) {
            SetCameraReverseV(in.iClick - 6);
            bChanged = true;
        }
        break;
    case 8:
    case 9:
        if (GetCameraReverseH() != in.iClick - 8) {
            SetCameraReverseH(in.iClick - 8);
            bChanged = true;
        }
        break;
    case 10:
    case 11:
    case 12:
        if (GetCameraSpeed() != in.iClick - 10) {
            SetCameraSpeed(in.iClick - 10);
            bChanged = true;
        }
        break;
    case 13:
        *pbReset = true;
        break;
    default:
        break;
    }
    // Bars follow iPress instead of iClick, so the value can track the pointer while it is held.
    // The bar's index is also its volume row.
    if (in.iPress >= 0 && in.iPress < 4) {
        bChanged |= SetVolumeRow(in.iPress, ConfigBarValue(in.fPressX));
    }
    return bChanged;
}

bool cConfigUi_SoundCam::OnSideKeys(u32 uRepeat)
{
    const s32 iDelta = SideDelta(uRepeat);
    if (iDelta == 0) {
        return false;
    }
    switch (m_iRow) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const s32 iValue = GetVolumeRow(m_iRow) + iDelta;
        SetVolumeRow(m_iRow, iValue);
        // Reports whether the requested value was in range: 99 to 100 returns true, while 100 to
        // 101 returns false although the setter was called.
        return iValue >= 0 && iValue <= 100;
    }
    case 4:
        // Refused silently, whereas a click on the language plays the error sound.
        if (m_bInStage != 0) {
            return false;
        }
        // With two choices the direction does not matter: left and right both flip the value. The
        // camera rows below work the same way.
        SetVoiceLanguage(Toggled(GetVoiceLanguage()) ? 1 : 0);
        return true;
    case 5:
        SetCameraReverseV(Toggled(GetCameraReverseV()) ? 1 : 0);
        return true;
    case 6:
        SetCameraReverseH(Toggled(GetCameraReverseH()) ? 1 : 0);
        return true;
    case 7:
        SetCameraSpeed(Wrap(GetCameraSpeed(), iDelta, 2));
        return true;
    default:
        return false;
    }
}

// Inside a stage the question carries a second line, because ClearState then leaves the voice
// language alone.
const char* cConfigUi_SoundCam::GetResetText() const
{
    return m_bInStage != 0 ? m_szResetText : ConfigHelpText("RS_CONFIG_RESET_WIN", 0);
}

void cConfigUi_SoundCam::OnChanged() { ApplyConfig(); }

void cConfigUi_SoundCam::ClearState()
{
    SetVolume0(100);
    SetVolume1(100);
    SetVoiceVolume(100);
    SetMovieVolume(100);
    // The language keeps its value inside a stage, as it does for clicks and side keys. The other
    // settings return to full volume, standard camera axes and normal speed (1).
    if (m_bInStage == 0) {
        SetVoiceLanguage(0);
    }
    SetCameraReverseV(0);
    SetCameraReverseH(0);
    SetCameraSpeed(1);
}

void cConfigUi_SoundCam::UpdateHelpText()
{
    // The help line is blank whenever m_iStep is not 0, whatever the row.
    if (m_iStep != 0) {
        SetHelp("");
        return;
    }
    switch (m_iRow) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const s32 iVolume = GetVolumeRow(m_iRow);
        // Three texts cover the range: 0 to 35 uses the first, 36 to 65 the second and 66 upwards
        // the third.
        SetHelp(ConfigHelpText("RS_CONFIG_SOUNDCAM_VOL", iVolume < 36 ? 0 : (iVolume < 66 ? 1 : 2)));
        break;
    }
    case 4:
        if (m_bInStage != 0) {
            SetHelp(ConfigHelpText("CONFIG_NG_LANG_CHANGE", 0));
        } else {
            // The text index runs opposite to the setting: language 1 shows text 0 and language 0
            // shows text 1.
            SetHelp(ConfigHelpText("RS_CONFIG_SOUNDCAM_LANG", GetVoiceLanguage() == 1 ? 0 : 1));
        }
        break;
    case 5:
        SetHelp(ConfigHelpText("RS_CONFIG_SOUNDCAM_REVERSE", GetCameraReverseV() == 1 ? 1 : 0));
        break;
    case 6:
        SetHelp(ConfigHelpText("RS_CONFIG_SOUNDCAM_REVERSE", GetCameraReverseH() == 1 ? 1 : 0));
        break;
    case 7:
        SetHelp(ConfigHelpText("RS_CONFIG_SOUNDCAM_CAMSPEED", GetCameraSpeed()));
        break;
    default:
        SetHelp("");
        break;
    }
}

// ---- game

void cConfigUi_Game::Reset()
{
    cConfigUi_Page::Reset();
    for (s32& i : m_aiSelect) i = -1;
    for (s32& i : m_aiCur) i = -1;
    for (s32& i : m_aiShade) i = -1;
    m_iGauge = -1;
    UpdateHelpText();
}

void cConfigUi_Game::FindNodes()
{
    for (s32 i = 0; i < 6; ++i) {
        m_aiSelect[i] = FindNode("j_select_%02d", i);
        m_aiCur[i] = FindNode("j_cur_%02d", i);
    }
    // The reset row's cursor node is named 08 although its row here is 6, so it cannot be found by
    // the numbered loop.
    m_aiCur[6] = FindNodeIndex(0, "j_cur_08");
    m_iGauge = FindNodeIndex(0, "j_gauge_00");
    // Each display row owns two neighbouring slots, the on shade at 2 * i and the off shade at 2 *
    // i + 1; CalcNodes uses the same layout.
    for (s32 i = 0; i < 4; ++i) {
        m_aiShade[2 * i] = FindNode("j_sl_on_%02d_s", i);
        m_aiShade[2 * i + 1] = FindNode("j_sl_off_%02d_s", i);
    }
    m_aiShade[SHADE_SLOW] = FindNodeIndex(0, "j_sl_slow_s");
    m_aiShade[SHADE_AVG] = FindNodeIndex(0, "j_sl_avg_s");
    m_aiShade[SHADE_FAST] = FindNodeIndex(0, "j_sl_fast_s");
    m_aiShade[SHADE_ALL] = FindNodeIndex(0, "j_sl_all_s");
}

void cConfigUi_Game::CalcNodes()
{
    for (s32 i = 0; i < 6; ++i) {
        ScaleNode(m_aiSelect[i], i == m_iRow ? 1.0f : 0.0f);
    }
    for (s32 i = 0; i < 4; ++i) {
        // Only the value 1 counts as on. The shade over the active button is hidden and the other
        // one shown.
        const bool bOn = GetDisplay(i) == 1;
        ScaleNode(m_aiShade[2 * i], bOn ? 0.0f : 1.0f);
        ScaleNode(m_aiShade[2 * i + 1], bOn ? 1.0f : 0.0f);
    }
    const s32 iSpeed = GetMessageSpeed();
    for (s32 i = 0; i < 4; ++i) {
        ScaleNode(m_aiShade[SHADE_SLOW + i], i == iSpeed ? 0.0f : 1.0f);
    }
    ScaleNodeX(m_iGauge, GetAutoWaitRate());
}

const char* const* cConfigUi_Game::GetRects(s32* piCount) const
{
    *piCount = kCount(kGameRects);
    return kGameRects;
}

bool cConfigUi_Game::OnPointer(const ConfigPageInput& in, bool* pbReset)
{
    bool bChanged = false;
    if (in.iHover >= 0) {
        bChanged |= MoveRow(kGameRectRow[in.iHover]);
    }
    // Decodes the on/off pairs: rectangle 5 gives row 2 and, being odd, value 0 (off), while
    // rectangle 4 gives row 2 and value 1.
    if (in.iClick >= 0 && in.iClick < 8) {
        const s32 iRow = in.iClick / 2;
        const s32 iValue = (in.iClick % 2) == 0 ? 1 : 0;
        if (GetDisplay(iRow) != iValue) {
            SetDisplay(iRow, iValue);
            bChanged = true;
        }
    } else if (in.iClick >= 8 && in.iClick < 12) {
        if (GetMessageSpeed() != in.iClick - 8) {
            SetMessageSpeed(in.iClick - 8);
            bChanged = true;
        }
    } else if (in.iClick == 13) {
        *pbReset = true;
    }
    if (in.iPress == 12) {
        // The value is read back after storing, so dragging without an actual change in the
        // setting reports nothing.
        const s32 iBefore = GetAutoWait();
        SetAutoWait(ConfigBarValue(in.fPressX));
        bChanged |= GetAutoWait() != iBefore;
    }
    return bChanged;
}

bool cConfigUi_Game::OnSideKeys(u32 uRepeat)
{
    const s32 iDelta = SideDelta(uRepeat);
    if (iDelta == 0) {
        return false;
    }
    if (m_iRow >= 0 && m_iRow < 4) {
        SetDisplay(m_iRow, Toggled(GetDisplay(m_iRow)) ? 1 : 0);
        return true;
    }
    if (m_iRow == 4) {
        SetMessageSpeed(Wrap(GetMessageSpeed(), iDelta, 3));
        return true;
    }
    if (m_iRow == 5) {
        const s32 iValue = GetAutoWait() + iDelta;
        SetAutoWait(iValue);
        // As with the volumes, a step beyond 0 or 100 returns false, even though the setter has
        // been called.
        return iValue >= 0 && iValue <= 100;
    }
    return false;
}

void cConfigUi_Game::ClearState()
{
    // The defaults are all four displays on, the slowest message speed and an auto wait of 0.
    for (s32 i = 0; i < 4; ++i) {
        SetDisplay(i, 1);
    }
    SetMessageSpeed(0);
    SetAutoWait(0);
}

void cConfigUi_Game::UpdateHelpText()
{
    // Indexed by the row, so the order must match GetDisplay: marker, enemy info, mini map,
    // message.
    static constexpr const char* kKeys[] = {"RS_CONFIG_GAME_DMG", "RS_CONFIG_GAME_HP", "RS_CONFIG_GAME_MAP",
                                            "RS_CONFIG_GAME_SUBTITLE"};
    if (m_iStep != 0) {
        SetHelp("");
    } else if (m_iRow >= 0 && m_iRow < 4) {
        SetHelp(ConfigHelpText(kKeys[m_iRow], 0));
    } else if (m_iRow == 4) {
        SetHelp(ConfigHelpText("RS_CONFIG_GAME_MSG_DISP", GetMessageSpeed()));
    } else if (m_iRow == 5) {
        SetHelp(ConfigHelpText("RS_CONFIG_GAME_MSG_AUTO", 0));
    } else {
        SetHelp("");
    }
}

// ---- video

void cConfigUi_Video::Reset()
{
    cConfigUi_Page::Reset();
    m_curL.Reset();
    m_curR.Reset();
    for (s32& i : m_aiSelect) i = -1;
    for (s32& i : m_aiCur) i = -1;
    for (s32& i : m_aiShade) i = -1;
    m_iCurLNode = -1;
    m_iCurRNode = -1;
    UpdateHelpText();
}

void cConfigUi_Video::Release()
{
    // The side cursors and the size texture sets are members of this page, so they are released
    // here in addition to what the base class releases.
    cConfigUi_Page::Release();
    m_curL.Release();
    m_curR.Release();
    for (CTexture& rSet : m_aSizeTex) {
        rSet.Release();
    }
}

void cConfigUi_Video::Update(f32 fStep)
{
    // The two side cursors are animated objects of their own, so each stage of the page's life,
    // from Reset to CloseAll, has to be passed on to them.
    cConfigUi_Page::Update(fStep);
    m_curL.Update(fStep);
    m_curR.Update(fStep);
}

void cConfigUi_Video::Build(const CatAssetInfo* pPack, const char* pszName)
{
    // Without a package or a name nothing is built, and existing cursors and texture sets stay
    // untouched.
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    cConfigUi_Page::Build(pPack, pszName);
    m_curL.Build(pPack, "CONF_CUR_L_RS");
    m_curR.Build(pPack, "CONF_CUR_R_RS");
    // Set n: the page's own pictures with the label of size n in entry 7.
    const CTexture* pOwn = CatFindTexture(pPack, pszName, 0);
    const CTexture* pLabels = CatFindTexture(pPack, "CONF_RESO_LIST", 0);
    for (s32 n = 0; n < CONFIG_SIZE_COUNT; ++n) {
        CTexture& rSet = m_aSizeTex[n];
        // Released before being created again, so Build can run more than once on the same page.
        rSet.Release();
        rSet.Init();
        rSet.CreateEmpty("config_ui reso", CONFIG_SIZE_COUNT);
        // Entries keep their positions, so the model finds its pictures in the same place
        // whichever set is active. For size 3, the label slot links entry 3 of the label list and
        // each other slot e links the page's own entry e. LABEL_ENTRY must lie below the loop
        // limit or no label is linked.
        for (s32 e = 0; e < CONFIG_SIZE_COUNT; ++e) {
            if (e == LABEL_ENTRY) {
                rSet.LinkEntry(pLabels, n, e);
            } else {
                rSet.LinkEntry(pOwn, e, e);
            }
        }
    }
}

void cConfigUi_Video::FindNodes()
{
    for (s32 i = 0; i < 2; ++i) {
        m_aiSelect[i] = FindNode("j_select_%02d", i);
        m_aiCur[i] = FindNode("j_cur_%02d", i);
    }
    m_aiCur[2] = FindNodeIndex(0, "j_cur_08");
    m_iCurLNode = FindNodeIndex(0, "j_cur_l");
    m_iCurRNode = FindNodeIndex(0, "j_cur_r");
    m_aiShade[SHADE_RESO] = FindNodeIndex(0, "j_sl_reso_00_s");
    m_aiShade[SHADE_FULL] = FindNodeIndex(0, "j_sl_full_00_s");
    m_aiShade[SHADE_WINDOW] = FindNodeIndex(0, "j_sl_window_00_s");
    m_aiShade[SHADE_BORDER] = FindNodeIndex(0, "j_sl_border_00_s");
}

void cConfigUi_Video::Calc()
{
    cConfigUi_Page::Calc();
    m_curL.Calc();
    m_curR.Calc();
}

void cConfigUi_Video::CalcNodes()
{
    for (s32 i = 0; i < 2; ++i) {
        ScaleNode(m_aiSelect[i], i == m_iRow ? 1.0f : 0.0f);
    }
    // This shade follows the cursor, not a setting: it is hidden only while the size row is
    // selected.
    ScaleNode(m_aiShade[SHADE_RESO], m_iRow != 0 ? 1.0f : 0.0f);
    // Changing the size label means giving the model another complete texture set. The checked
    // index keeps the access inside the array, and the swap is skipped when there is no model
    // instance.
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetTexture(&m_aSizeTex[GetConfigSizeIndexChecked()]);
    }
    const s32 iMode = GetWindowMode();
    ScaleNode(m_aiShade[SHADE_WINDOW], iMode == 0 ? 0.0f : 1.0f);
    ScaleNode(m_aiShade[SHADE_FULL], iMode == 1 ? 0.0f : 1.0f);
    ScaleNode(m_aiShade[SHADE_BORDER], iMode == 2 ? 0.0f : 1.0f);
}

void cConfigUi_Video::DrawExtra(const Matrix44& view, const Matrix44& projection)
{
    // The position is filled only when GetNodePos succeeds, so a cursor whose node gives no
    // position is not drawn. w is set to 1 to make it a point, which matrix translation affects.
    Vector4 pos;
    if (GetNodePos(m_iCurLNode, &pos)) {
        pos.w = 1.0f;
        m_curL.SetPosition(pos);
        m_curL.Draw(view, projection);
    }
    if (GetNodePos(m_iCurRNode, &pos)) {
        pos.w = 1.0f;
        m_curR.SetPosition(pos);
        m_curR.Draw(view, projection);
    }
}

void cConfigUi_Video::OpenAll(bool bInStage)
{
    cConfigUi_Page::OpenAll(bInStage);
    m_curL.Open();
    m_curR.Open();
}

void cConfigUi_Video::CloseAll()
{
    cConfigUi_Page::CloseAll();
    m_curL.Close();
    m_curR.Close();
}

const char* const* cConfigUi_Video::GetRects(s32* piCount) const
{
    *piCount = kCount(kVideoRects);
    return kVideoRects;
}

void cConfigUi_Video::StepSize(s32 iDelta)
{
    // The cast gives both branches of the conditional one common pointer type. Pressing left
    // animates the left cursor, right the right one.
    PlaySideCursorPress(iDelta < 0 ? static_cast<cConfigUi_SideCur*>(&m_curL) : &m_curR);
    // Steps from the checked index, so an invalid stored size counts as the default before the
    // step. Going left from size 0 reaches the last size.
    SetScreenSizeIndex(Wrap(GetConfigSizeIndexChecked(), iDelta, CONFIG_SIZE_COUNT - 1));
}

bool cConfigUi_Video::OnPointer(const ConfigPageInput& in, bool* pbReset)
{
    bool bChanged = false;
    if (in.iHover >= 0) {
        bChanged |= MoveRow(kVideoRectRow[in.iHover]);
    }
    if (in.iClick == 0 || in.iClick == 1) {
        StepSize(in.iClick == 0 ? -1 : 1);
        bChanged = true;
    } else if (in.iClick >= 2 && in.iClick <= 4) {
        // Rectangles 2, 3 and 4 become modes 0 (window), 1 (full) and 2 (border), the numbering
        // CalcNodes uses for the shades.
        const s32 iMode = in.iClick == 2 ? 0 : (in.iClick == 3 ? 1 : 2);
        if (GetWindowMode() != iMode) {
            SetWindowMode(iMode);
            bChanged = true;
        }
    } else if (in.iClick == 5) {
        *pbReset = true;
    }
    return bChanged;
}

bool cConfigUi_Video::OnSideKeys(u32 uRepeat)
{
    const s32 iDelta = SideDelta(uRepeat);
    if (iDelta == 0) {
        return false;
    }
    if (m_iRow == 0) {
        StepSize(iDelta);
        return true;
    }
    if (m_iRow == 1) {
        SetWindowMode(Wrap(GetWindowMode(), iDelta, 2));
        return true;
    }
    return false;
}

void cConfigUi_Video::ClearState()
{
    // The same default that GetConfigSizeIndexChecked falls back to, together with windowed mode.
    SetScreenSizeIndex(CONFIG_DEFAULT_SIZE);
    SetWindowMode(0);
}

void cConfigUi_Video::UpdateHelpText()
{
    if (m_iStep != 0) {
        SetHelp("");
    } else if (m_iRow == 0) {
        SetHelp(ConfigHelpText("RS_CONFIG_VIDEO_RESO", 0));
    } else if (m_iRow == 1) {
        // The text index is the window mode itself, so the texts under this key must follow the
        // order window, full, border.
        SetHelp(ConfigHelpText("RS_CONFIG_VIDEO_SCREEN", GetWindowMode()));
    } else {
        SetHelp("");
    }
}
