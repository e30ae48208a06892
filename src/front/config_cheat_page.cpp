// The cheat page (see config_cheat_page.h).
#include "front/config_cheat_page.h"

#include "data/config_data.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/ccatasset.h"
#include "system/pad_input.h"

namespace {

// "btn_onNN" and "btn_offNN" of cheat k at 2k and 2k + 1, then the reset button.
constexpr const char* kCheatRects[] = {"btn_on01", "btn_off01", "btn_on02", "btn_off02", "btn_on03",
                                       "btn_off03", "btn_on04", "btn_off04", "btn_on05", "btn_off05",
                                       "btn_on06", "btn_off06", "default_button"};
// Has to match the number of names in kCheatRects, because GetRects hands both to the base page's
// hit tests.
constexpr s32 kCheatRectCount = 13;
constexpr s32 kResetRect = 12;

}  // namespace

void cConfigUi_Cheat::Reset()
{
    // The base reset comes first because it clears the step, the row and the grey table, which
    // GreyRows and UpdateHelpText then build on.
    cConfigUi_Page::Reset();
    for (s32 k = 0; k < CHEATS; ++k) {
        // With -1 here, ScaleNode skips the node until FindNodes has looked it up.
        m_aiSelect[k] = m_aiOn[k] = m_aiOff[k] = -1;
    }
    for (s32& i : m_aiCur) i = -1;
    GreyRows();
    UpdateHelpText();
}

void cConfigUi_Cheat::GreyRows()
{
    for (s32 k = 0; k < CHEATS; ++k) {
        // Table value 1 greys the group and 0 leaves it plain. For cheat 2 the groups are 9 and
        // 15.
        const u8 uGrey = GetCheatFlag(k) ? 0 : 1;
        m_auGrey[LABEL_GROUP + k] = uGrey;
        m_auGrey[SWITCH_GROUP + k] = uGrey;
    }
}

// A cheat may have been obtained since the package was bound (the world map
// binds it when it loads): the rows follow the flags as the screen opens.
void cConfigUi_Cheat::OpenAll(bool bInStage)
{
    GreyRows();
    LinkLabels();
    cConfigUi_Page::OpenAll(bInStage);
}

void cConfigUi_Cheat::Release()
{
    // The base widget goes first, then the texture sets that LinkLabels gave to its model.
    cConfigUi_Page::Release();
    m_unknown.Release();
    m_own.Release();
    m_work.Release();
}

void cConfigUi_Cheat::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    // The base Build must run first: LinkLabels at the end needs the page's model instance to hand
    // m_work to.
    cConfigUi_Page::Build(pPack, pszName);
    const CTexture* pUnknown = CatFindTexture(pPack, "CONF_SEL_05_RS_UNKNOWN", 0);
    const CTexture* pOwn = CatFindTexture(pPack, pszName, 0);
    m_unknown.Release();
    m_unknown.Init();
    m_unknown.CreateEmpty("config_ui cheat unknown", 1);
    m_unknown.LinkEntry(pUnknown, 0, 0);
    // Both sets start as the page's own pictures. m_own stays that way as the source to restore
    // from, while LinkLabels overwrites the first six entries of m_work and leaves entries 6 to 11
    // alone.
    for (CTexture* pSet : {&m_own, &m_work}) {
        pSet->Release();
        pSet->Init();
        pSet->CreateEmpty("config_ui cheat", IMAGES);
        for (s32 e = 0; e < IMAGES; ++e) {
            pSet->LinkEntry(pOwn, e, e);
        }
    }
    LinkLabels();
}

// Relinks every label from m_own or the one unknown picture, so it can be repeated after the flags
// change in either direction.
void cConfigUi_Cheat::LinkLabels()
{
    for (s32 k = 0; k < CHEATS; ++k) {
        if (GetCheatFlag(k)) {
            m_work.LinkEntry(&m_own, k, k);
        } else {
            m_work.LinkEntry(&m_unknown, 0, k);
        }
    }
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->SetTexture(&m_work);
    }
}

void cConfigUi_Cheat::FindNodes()
{
    for (s32 k = 0; k < CHEATS; ++k) {
        m_aiSelect[k] = FindNode("j_select_%02d", k);
        m_aiCur[k] = FindNode("j_cur_%02d", k);
        m_aiOn[k] = FindNode("j_sl_on_%02d_s", k);
        m_aiOff[k] = FindNode("j_sl_off_%02d_s", k);
    }
    // The entry after the six cheats holds the cursor node of the reset row.
    m_aiCur[CHEATS] = FindNodeIndex(0, "j_cur_08");
}

void cConfigUi_Cheat::CalcNodes()
{
    for (s32 k = 0; k < CHEATS; ++k) {
        ScaleNode(m_aiSelect[k], k == m_iRow ? 1.0f : 0.0f);
        const bool bObtained = GetCheatFlag(k);
        const bool bOn = GetCheatSwitch(k) != 0;
        // Scale 0 hides a node. For an obtained cheat exactly one of the two is hidden, the one of
        // the current setting; for a cheat not obtained both stay at full size.
        ScaleNode(m_aiOn[k], bObtained && bOn ? 0.0f : 1.0f);
        ScaleNode(m_aiOff[k], bObtained && !bOn ? 0.0f : 1.0f);
    }
}

const char* const* cConfigUi_Cheat::GetRects(s32* piCount) const
{
    *piCount = kCheatRectCount;
    return kCheatRects;
}

// Rects come in pairs, so index / 2 is the cheat and an even index means on: rect 5 is cheat 2,
// off. Hovering moves the row, and a click sets the switch only if the value differs. A click on
// the reset rect just raises *pbReset; UpdateInput then asks the question.
bool cConfigUi_Cheat::OnPointer(const ConfigPageInput& in, bool* pbReset)
{
    bool bChanged = false;
    if (in.iHover == kResetRect) {
        bChanged |= MoveRow(CHEATS);
    } else if (in.iHover >= 0 && in.iHover < kResetRect && GetCheatFlag(in.iHover / 2)) {
        bChanged |= MoveRow(in.iHover / 2);
    }
    if (in.iClick == kResetRect) {
        *pbReset = true;
    } else if (in.iClick >= 0 && in.iClick < kResetRect) {
        const s32 k = in.iClick / 2;
        const bool bOn = (in.iClick % 2) == 0;
        if (GetCheatFlag(k) && (GetCheatSwitch(k) != 0) != bOn) {
            SetCheatSwitch(k, bOn);
            bChanged = true;
        }
    }
    return bChanged;
}

// Left and right both toggle the switch. The row test stands before the flag test, so the reset
// row is never used as a cheat index.
bool cConfigUi_Cheat::OnSideKeys(u32 uRepeat)
{
    if ((uRepeat & (PAD_RIGHT | PAD_LEFT)) == 0 || m_iRow >= CHEATS || !GetCheatFlag(m_iRow)) {
        return false;
    }
    SetCheatSwitch(m_iRow, GetCheatSwitch(m_iRow) == 0);
    return true;
}

// Rows of cheats not obtained are passed over, each tested once in the
// direction of travel; the ends wrap onto row 0 and the reset entry.
s32 cConfigUi_Cheat::NextRow(s32 iDelta) const
{
    s32 iRow = m_iRow;
    if (iDelta > 0) {
        ++iRow;
        // Ascending order lets one pass skip several neighbours: from row 0 with cheats 1 and 2
        // not obtained, the row goes 1, 2, 3. The upward loop runs in descending order for the
        // same reason.
        for (s32 k = 0; k < CHEATS; ++k) {
            if (iRow == k && !GetCheatFlag(k)) {
                ++iRow;
            }
        }
        return iRow > CHEATS ? 0 : iRow;
    }
    --iRow;
    for (s32 k = CHEATS - 1; k >= 0; --k) {
        if (iRow == k && !GetCheatFlag(k)) {
            --iRow;
        }
    }
    return iRow < 0 ? CHEATS : iRow;
}

// Only the switches are turned off; the obtained flags stay, so the rows remain usable.
void cConfigUi_Cheat::ClearState()
{
    for (s32 k = 0; k < CHEATS; ++k) {
        SetCheatSwitch(k, false);
    }
}

void cConfigUi_Cheat::UpdateHelpText()
{
    SetHelp(m_iStep == 0 && m_iRow < CHEATS ? ConfigHelpText("RS_CONFIG_CHEATS", m_iRow) : "");
}
