/*
 * Draws the party gauges: the leader's hit points, skill points and hit icon, the partner's small
 * bars, the transform gauges and the faces. Update compares fresh party records with the stored
 * copies, rebuilds the rectangles whose values changed and drives the timers; Draw works from the
 * result and moves the shared pulse. Load has to run before Layout, since Load picks the face
 * images by name key and Layout turns them into textures and places them. A lock guards the speech
 * request; the remaining state is reached without one.
 */
#include "stage/actui_gauge.h"

#include <cstdio>
#include <cstdlib>

#include "data/chara_keys.h"
#include "data/game_state.h"
#include "graphics/render_state.h"
#include "stage/actui_pieces.h"
#include "system/cvsync.h"

namespace ActUiCtrl {

namespace {

// Half the transform gauge: the change may be asked for.
bool IsGaugeHalfFull(const PartyStatus& s)
{
    // Doubling in 64 bits avoids rounding and overflow: 50 of 100 passes, 49 does not, and with a
    // maximum of 101 it takes 51.
    return s.iTransGaugeMax > 0 && 2 * s64(s.iTransGauge) >= s64(s.iTransGaugeMax);
}

struct MeterRect {
    s32 iIndex;
    f32 fX0, fY0, fX1, fY1;
};

// Fixed meter rectangles; the atlas holds each at twice its screen size.
constexpr MeterRect kMeterRects[] = {
    {0, 85, 481, 231, 520},   {1, 85, 481, 231, 500},  {5, 85, 481, 231, 500},   {2, 85, 501, 231, 520},
    {6, 85, 501, 231, 520},   {9, 0, 448, 512, 544},   {10, 132, 522, 403, 535}, {12, 205, 483, 227, 497},
    {13, 131, 517, 153, 531}, {14, 142, 470, 190, 478}, {15, 147, 474, 195, 482},
};

// Texel origin of a meter rectangle in the atlas. The hit-point bar's quad
// (x 290..828, y 0..26), the transform bars (x 312 and 342, y 78..234) and
// their glows (y 234..312) sit where the layout puts them; these fill the
// space around them without sharing a texel.
void MeterTexel(s32 iIndex, f32* pfTx, f32* pfTy)
{
    // Frames 1 and 5 share art, as do 2 and 6, because they are the same frame under the other
    // leader. Origins must stay in step with the sizes in kMeterRects: index 9 is 512 x 96 on
    // screen and so covers texels 0..1024 by 316..508.
    switch (iIndex) {
    case 9: *pfTx = 0.0f; *pfTy = 316.0f; return;              // base plate 1024 x 192
    case 0: *pfTx = 570.0f; *pfTy = 80.0f; return;             // panel behind the gauges 292 x 78
    case 1: case 5: *pfTx = 0.0f; *pfTy = 80.0f; return;       // upper gauge frame 292 x 38
    case 2: case 6: *pfTx = 0.0f; *pfTy = 122.0f; return;      // lower gauge frame 292 x 38
    case 10: *pfTx = 0.0f; *pfTy = 30.0f; return;              // hit-point bar frame 542 x 26
    case 12: *pfTx = 570.0f; *pfTy = 162.0f; return;           // star 44 x 28
    case 13: *pfTx = 620.0f; *pfTy = 162.0f; return;           // heart 44 x 28
    case 14: *pfTx = 680.0f; *pfTy = 162.0f; return;           // partner frames and fills 96 x 16
    case 15: *pfTx = 780.0f; *pfTy = 162.0f; return;
    case 16: *pfTx = 680.0f; *pfTy = 182.0f; return;
    default: *pfTx = 780.0f; *pfTy = 182.0f; return;          // 17
    }
}

f32 SafeRatio(s32 iValue, s32 iMax)
{
    if (iValue < 0 || iMax <= 0) {
        return 0.0f;
    }
    const f32 r = f32(iValue) / f32(iMax);
    return r > 1.0f ? 1.0f : r;
}

bool KeyIsChara(u32 uKey, s32 n)
{
    return uKey != 0 && (uKey == GetCharaKey(n) || uKey == GetCharaKey(n + 10));
}

}  // namespace

CGaugeWindow& GetGaugeWindow()
{
    static CGaugeWindow s_window;
    return s_window;
}

// Resets the state and empties the rectangle sets. The member count read here decides how many
// face sets are set up: two a member, the even one for the normal form and the odd one for the
// transformed form.
void CGaugeWindow::Init()
{
    for (PartyStatus& s : m_aStored) {
        s = PartyStatus{};
    }
    m_abTakeFill[0] = m_abTakeFill[1] = 0;
    m_iLeaderShown = 0;
    m_fPulseAlpha = 0.0f;
    m_fPulseStep = GAUGE_PULSE_STEP;
    m_bPulseFrozen = 0;
    m_iSpeechSlot = -1;
    m_iSpeechLine = -1;
    m_iExpression = -1;
    m_fExprTimer = 0.0f;
    m_bTrigger = 0;
    m_fShakeX = m_fShakeY = 0.0f;
    m_fShakeDir = 1.0f;
    m_fShakeTimer = 0.0f;
    m_bShakeFalling = 0;
    m_fQuietTimer = 0.0f;
    m_bTwoMembers = GetPartyCount() > 1 ? 1 : 0;
    m_bLowHp = 0;
    m_bRebuildAll = 1;
    m_iHitCell = 4;
    m_fHpRatio = 0.0f;
    for (f32& f : m_afSpFill) {
        f = 0.0f;
    }
    m_Meter.ClearAll();
    m_Meter.SetTexSize(1024, 512);
    for (CGame2DUi_Cat& sp : m_aSp) {
        sp.ClearAll();
        sp.SetTexSize(64, 64);
    }
    m_HitIcon.ClearAll();
    m_HitIcon.SetTexSize(512, 64);
    m_HpBar.Reset();
    m_HpBar.SetVirtualScreen();
    const s32 nFaces = m_bTwoMembers ? 4 : 2;
    for (s32 i = 0; i < nFaces; ++i) {
        m_aFace[i].Init(GAUGE_FACE_BYTES);
        m_aFace[i].SetTexSize(256, 256);
    }
}

// Reads the party records before the faces because the name keys in them choose the images:
// character 3 loads "n03" and "g03". A member whose key matches no character loads nothing.
void CGaugeWindow::Load()
{
    {
        std::lock_guard<std::mutex> lock(m_SpeechLock);
        m_iSpeechSlot = -1;
        m_iSpeechLine = -1;
        m_bTrigger = 0;
    }
    m_bTwoMembers = GetPartyCount() > 1 ? 1 : 0;
    m_aStored[0] = GetPartyStatus(0);
    m_aStored[1] = GetPartyStatus(1);
    const s32 nMembers = m_bTwoMembers ? 2 : 1;
    for (s32 m = 0; m < nMembers; ++m) {
        for (s32 n = 0; n < 10; ++n) {
            if (!KeyIsChara(m_aStored[m].uNameKey, n)) {
                continue;
            }
            char szKey[16];
            std::snprintf(szKey, sizeof szKey, "n%02d", n);
            m_aFace[m * 2].Load("UI", "ACTION_UI", szKey, nullptr, 0);
            std::snprintf(szKey, sizeof szKey, "g%02d", n);
            m_aFace[m * 2 + 1].Load("UI", "ACTION_UI", szKey, nullptr, 0);
        }
    }
}

void CGaugeWindow::BindMeter(CTexture* pMeter)
{
    m_Meter.BindTexture(pMeter);
    m_HpBar.SetTexture(pMeter != nullptr ? pMeter->GetEntry(0) : nullptr);
}

void CGaugeWindow::BindSp(s32 iLayer, CTexture* pSet)
{
    if (iLayer >= 0 && iLayer < 3) {
        m_aSp[iLayer].BindTexture(pSet);
    }
}

void CGaugeWindow::BindHitIcon(CTexture* pSet) { m_HitIcon.BindTexture(pSet); }

// Places the faces for the current m_iLeaderShown, so it runs again after a leader change. Sizes
// and positions follow the role, 115.2 pixels wide for the leader and 102.4 for the partner, while
// the texture band of rectangle 0 follows the member's slot. Rectangles 2 to 5 are the four
// expressions, cut from 64-texel cells along the top.
void CGaugeWindow::LayoutFaces()
{
    const s32 nMembers = m_bTwoMembers ? 2 : 1;
    for (s32 m = 0; m < nMembers; ++m) {
        const bool bLeader = m == m_iLeaderShown;
        const f32 fBandTop = m == 0 ? 94.0f : 175.0f;
        const f32 fBandBottom = m == 0 ? 175.0f : 256.0f;
        for (s32 f = 0; f < 2; ++f) {
            CGame2DUi_Gxt& set = m_aFace[m * 2 + f];
            if (bLeader) {
                set.SetRect(0, -9.0f, 472.0f, 106.2f, 544.9f, 128.0f, fBandTop, 256.0f, fBandBottom);
                set.SetRect(1, -10.0f, 418.0f, 105.2f, 544.9f, 0.0f, 115.0f, 128.0f, 256.0f);
            } else {
                set.SetRect(0, 52.0f, 420.0f, 154.4f, 484.8f, 128.0f, fBandTop, 256.0f, fBandBottom);
                set.SetRect(1, 51.0f, 372.0f, 153.4f, 484.8f, 0.0f, 115.0f, 128.0f, 256.0f);
            }
            for (s32 k = 0; k < 4; ++k) {
                set.SetRect(2 + k, 102.0f, 406.0f, 153.2f, 457.2f, 64.0f * f32(k), 0.0f, 64.0f * f32(k) + 64.0f, 64.0f);
            }
        }
    }
}

void CGaugeWindow::Layout()
{
    for (const MeterRect& r : kMeterRects) {
        f32 fTx = 0.0f;
        f32 fTy = 0.0f;
        MeterTexel(r.iIndex, &fTx, &fTy);
        m_Meter.SetRect(r.iIndex, r.fX0, r.fY0, r.fX1, r.fY1, fTx, fTy, fTx + 2.0f * (r.fX1 - r.fX0),
                        fTy + 2.0f * (r.fY1 - r.fY0));
    }
    for (s32 i = 0; i < 10; ++i) {
        const f32 fX = 215.0f + 16.0f * f32(i);
        for (CGame2DUi_Cat& sp : m_aSp) {
            sp.SetRect(i, fX, 488.0f, fX + 32.0f, 520.0f, 0.0f, 0.0f, 64.0f, 64.0f);
        }
    }
    for (s32 i = 0; i < 5; ++i) {
        m_HitIcon.SetRect(i, 2.0f, 511.0f, 34.0f, 543.0f, 64.0f * f32(i), 0.0f, 64.0f * f32(i) + 64.0f, 64.0f);
    }
    const s32 nFaces = m_bTwoMembers ? 4 : 2;
    for (s32 i = 0; i < nFaces; ++i) {
        m_aFace[i].MakeTexture();
    }
    ClearPartyStatus(0);
    ClearPartyStatus(1);
    m_iLeaderShown = GetLeaderIndex();
    LayoutFaces();
    // Holds the hit icon still for four seconds' worth of updates at the start; value changes
    // still reach the icon's cell.
    m_fQuietTimer = 4.0f * f32(GetFrameRate());
    m_bLowHp = 0;
    m_bRebuildAll = 1;
}

// The trigger is latched: a later call with false does not cancel one that Update has yet to take.
// A slot or line of -1 means no expression.
void CGaugeWindow::SetSpeech(s32 iSlot, s32 iLine, bool bTrigger)
{
    std::lock_guard<std::mutex> lock(m_SpeechLock);
    m_iSpeechSlot = iSlot;
    m_iSpeechLine = iLine;
    if (bTrigger) {
        m_bTrigger = 1;
    }
}

void CGaugeWindow::RebuildHp()
{
    const PartyStatus& lead = m_aStored[m_iLeaderShown & 1];
    f32 r = 0.0f;
    // Anything above 99999 shows full. Otherwise a negative value, or a maximum that is not
    // positive or is above 99999, shows empty.
    if (lead.iHp > 99999) {
        r = 1.0f;
    } else if (lead.iHp >= 0 && lead.iHpMax > 0 && lead.iHpMax <= 99999) {
        r = f32(lead.iHp) / f32(lead.iHpMax);
    }
    m_fHpRatio = r;
    m_HpBar.SetCorner0(132.0f, 522.0f, 290.0f, 0.0f);
    // Corners 1 and 3 take the same length, so the bar shortens without changing its slant: at a
    // ratio of 0.25 it is 64 pixels from 128 texels.
    m_HpBar.SetCorner1(256.0f * r, 0.0f, 512.0f * r, 0.0f);
    m_HpBar.SetCorner2(13.0f, 13.0f, 26.0f, 26.0f);
    m_HpBar.SetCorner3(256.0f * r, 0.0f, 512.0f * r, 0.0f);
    m_bLowHp = r < GAUGE_LOW_HP_RATIO ? 1 : 0;
    const PartyStatus& part = m_aStored[(m_iLeaderShown + 1) & 1];
    const f32 fW = 48.0f * SafeRatio(part.iHp, part.iHpMax);
    f32 fTx = 0.0f;
    f32 fTy = 0.0f;
    MeterTexel(16, &fTx, &fTy);
    m_Meter.SetRect(16, 142.0f, 470.0f, 142.0f + fW, 478.0f, fTx, fTy, fTx + 2.0f * fW, fTy + 16.0f);
}

// Ten cells of 1000 points, each filling to 16 pixels. For 2500 points cells 0 and 1 get 16, cell
// 2 gets 0.016 * 500 = 8, and the rest come out negative and are cut to 0.
void CGaugeWindow::RebuildSp()
{
    const PartyStatus& lead = m_aStored[m_iLeaderShown & 1];
    s32 s = lead.iSp < 0 ? 0 : (lead.iSp > 10000 ? 10000 : lead.iSp);
    for (s32 i = 0; i < 10; ++i) {
        f32 h = 0.0f;
        if (s >= 1000 * (i + 1)) {
            h = 16.0f;
        } else {
            h = 0.016f * f32(s - 1000 * i);
            if (h < 0.0f) {
                h = 0.0f;
            }
        }
        m_afSpFill[i] = h;
        const f32 fX = 215.0f + 16.0f * f32(i);
        // The bottom edge is fixed and the top edge rises with h, on screen and by twice as much
        // in the texture, so the art is uncovered rather than stretched. At h 8 the top is 503
        // with texel row 30.
        m_aSp[SP_FILL].SetRect(i, fX, 511.0f - h, fX + 32.0f, 520.0f, 0.0f, 46.0f - 2.0f * h, 64.0f, 64.0f);
    }
    const PartyStatus& part = m_aStored[(m_iLeaderShown + 1) & 1];
    const f32 fW = 48.0f * SafeRatio(part.iSp, part.iSpMax);
    f32 fTx = 0.0f;
    f32 fTy = 0.0f;
    MeterTexel(17, &fTx, &fTy);
    m_Meter.SetRect(17, 147.0f, 474.0f, 147.0f + fW, 482.0f, fTx, fTy, fTx + 2.0f * fW, fTy + 16.0f);
}

void CGaugeWindow::RebuildTrans()
{
    for (s32 m = 0; m < 2; ++m) {
        const PartyStatus& st = m_aStored[m];
        f32 c = 0.0f;
        f32 fRatio = 0.0f;
        if (st.iTransGauge > 100 || st.iTransGaugeMax > 100) {
            c = 100.0f;
            fRatio = c / 112.0f;
        } else if (st.iTransGauge >= 0 && st.iTransGaugeMax > 0) {
            fRatio = f32(st.iTransGauge) / f32(st.iTransGaugeMax);
            c = 112.0f * fRatio;
        }
        // Art rows belong to the member: rectangles 3 and 4 are slot 0, 7 and 8 slot 1. Both an
        // upper and a lower version are laid out; Draw picks one by who leads.
        const f32 fUpperRow = m == 0 ? 78.0f : 156.0f;
        const f32 fLowerRow = m == 0 ? 118.0f : 196.0f;
        m_Meter.SetRect(m == 0 ? 3 : 7, 96.0f, 481.0f, 96.0f + c, 500.0f, 312.0f, fUpperRow, 312.0f + 2.0f * c,
                        fUpperRow + 38.0f);
        m_Meter.SetRect(m == 0 ? 4 : 8, 110.0f, 501.0f, 110.0f + c, 520.0f, 342.0f, fLowerRow, 342.0f + 2.0f * c,
                        fLowerRow + 38.0f);
        // The glow has no width until the gauge is half full. For the leader it moves by 14, 20 to
        // sit on the lower bar at 110, 501; the partner's stays on the upper one.
        const f32 g = fRatio >= 0.5f ? 112.0f * fRatio : 0.0f;
        const bool bLeader = m == m_iLeaderShown;
        const f32 dx = bLeader ? 14.0f : 0.0f;
        const f32 dy = bLeader ? 20.0f : 0.0f;
        const f32 fTx = 2.0f * (dx + 146.0f * f32(m) + 10.0f);
        m_Meter.SetRect(18 + m, 96.0f + dx, 481.0f + dy, 96.0f + dx + g, 500.0f + dy, fTx, 2.0f * (117.0f + dy),
                        fTx + 2.0f * g, 2.0f * (136.0f + dy));
    }
}

void CGaugeWindow::RebuildHitIcon()
{
    const PartyStatus& lead = m_aStored[m_iLeaderShown & 1];
    const s32 v = lead.iHitGauge;
    if (v == 0) {
        m_iHitCell = 4;
    } else if (v < 0) {
        m_iHitCell = 0;
    } else {
        // Fifths by integer division, cell 0 being the fullest. With a maximum of 100, a is 20: 85
        // gives cell 0, 50 gives 2, and exactly 20 gives 4. A maximum below 5 leaves no fifths, so
        // a positive gauge shows cell 0.
        const s32 a = lead.iHitGaugeMax / 5;
        m_iHitCell = v > 4 * a ? 0 : v > 3 * a ? 1 : v > 2 * a ? 2 : v > a ? 3 : 4;
    }
}

// Moves the icon along a short diagonal, one step an update: x runs 0, 1.5, 3, then back to -3 and
// up again, while y follows by 1 a step. It returns to rest when the timer ends.
void CGaugeWindow::RunShake()
{
    if (m_fShakeTimer > 0.0f) {
        m_fShakeTimer -= 1.0f;
        if (m_fShakeTimer < 0.0f) {
            m_fShakeTimer = 0.0f;
        }
        if (!m_bShakeFalling) {
            m_fShakeX += 1.5f;
            m_fShakeY += m_fShakeDir;
            if (m_fShakeX >= 3.0f) {
                m_bShakeFalling = 1;
            }
        } else {
            m_fShakeX -= 1.5f;
            m_fShakeY -= m_fShakeDir;
            if (m_fShakeX <= -3.0f) {
                m_bShakeFalling = 0;
            }
        }
    } else {
        m_fShakeX = 0.0f;
        m_fShakeY = 0.0f;
        m_fShakeDir = (std::rand() & 1) != 0 ? 1.0f : -1.0f;
    }
    for (s32 i = 0; i < 5; ++i) {
        m_HitIcon.SetRectPos(i, 2.0f + m_fShakeX, 511.0f + m_fShakeY, 34.0f + m_fShakeX, 543.0f + m_fShakeY);
    }
}

void CGaugeWindow::Update()
{
    const PartyStatus fresh[2] = {GetPartyStatus(0), GetPartyStatus(1)};
    bool bHpChanged = false;
    bool bSpChanged = false;
    bool bTransChanged = false;
    for (s32 m = 0; m < 2; ++m) {
        const PartyStatus& a = fresh[m];
        const PartyStatus& b = m_aStored[m];
        bHpChanged |= a.iHp != b.iHp || a.iHpMax != b.iHpMax;
        bSpChanged |= a.iSp != b.iSp || a.iSpMax != b.iSpMax;
        bTransChanged |= a.iTransGauge != b.iTransGauge || a.iTransGaugeMax != b.iTransGaugeMax;
    }
    const s32 iLead = m_iLeaderShown & 1;
    // A gauge that differs because the form switched is not taken as a hit, so by itself it
    // neither shakes the icon nor picks a new cell.
    bool bHitChanged = fresh[iLead].bTransformed == m_aStored[iLead].bTransformed &&
                       (fresh[iLead].iHitGauge != m_aStored[iLead].iHitGauge ||
                        fresh[iLead].iHitGaugeMax != m_aStored[iLead].iHitGaugeMax);

    // The notice tells of the change becoming possible: the gauge reaching
    // half in play, not a fill the stage gave at its start.
    for (s32 m = 0; m < 2; ++m) {
        if (fresh[m].iTransGauge == m_aStored[m].iTransGauge) {
            continue;
        }
        // One-shot: the flagged member's first gauge change passes without a notice.
        if (m_abTakeFill[m] != 0) {
            m_abTakeFill[m] = 0;
        } else if (!IsGaugeHalfFull(m_aStored[m]) && IsGaugeHalfFull(fresh[m])) {
            // Fires on the crossing: 48 to 50 of 100 does, 50 to 70 does not.
            ShowGaugeMessage(m);
        }
    }
    // Stored after the notice check, which needs the previous gauge, and before the rebuilds,
    // which read these copies.
    m_aStored[0] = fresh[0];
    m_aStored[1] = fresh[1];

    {
        std::lock_guard<std::mutex> lock(m_SpeechLock);
        m_iExpression = (m_iSpeechSlot == -1 || m_iSpeechLine == -1)
                            ? -1
                            : GetActionDisplayCode(m_iSpeechSlot, m_iSpeechLine);
        if (m_bTrigger || m_fExprTimer < 0.0f) {
            m_fExprTimer = 4.0f * f32(GetFrameRate());
            m_bTrigger = 0;
        }
    }
    m_fExprTimer = m_fExprTimer > 1.0f ? m_fExprTimer - 1.0f : 0.0f;
    m_fQuietTimer = m_fQuietTimer > 1.0f ? m_fQuietTimer - 1.0f : 0.0f;

    const s32 iLeader = GetLeaderIndex() & 1;
    // A new leader changes who each bar stands for, so the four groups are rebuilt. Ending the
    // quiet time here also lets the icon shake on the swap.
    if (iLeader != m_iLeaderShown) {
        bHpChanged = bSpChanged = bTransChanged = bHitChanged = true;
        m_fQuietTimer = 0.0f;
        m_iLeaderShown = iLeader;
        LayoutFaces();
    } else if (m_bRebuildAll) {
        bHpChanged = bSpChanged = bTransChanged = bHitChanged = true;
    }
    m_bRebuildAll = 0;
    m_iLeaderShown = iLeader;
    if (bHpChanged) {
        RebuildHp();
    }
    if (bSpChanged) {
        RebuildSp();
    }
    if (bTransChanged) {
        RebuildTrans();
    }
    if (bHitChanged) {
        RebuildHitIcon();
    }
    // Changes in the quiet time are shown but not shaken. A shake lasts half the frame rate in
    // updates, 30 at 60 frames a second.
    if (m_fQuietTimer <= 0.0001f) {
        if (bHitChanged) {
            m_fShakeTimer = 0.5f * f32(GetFrameRate());
        }
        RunShake();
    }
    const s32 nMembers = m_bTwoMembers ? 2 : 1;
    for (s32 m = 0; m < nMembers; ++m) {
        const f32 fAlpha = m_aStored[m].iHp > 0 ? 1.0f : 0.3f;
        for (s32 f = 0; f < 2; ++f) {
            for (s32 r = 0; r < 6; ++r) {
                m_aFace[m * 2 + f].SetRectColor(r, 1.0f, 1.0f, 1.0f, fAlpha);
            }
        }
    }
}

void CGaugeWindow::DrawFace(s32 iMember, bool bLeader)
{
    CGame2DUi_Gxt& set = m_aFace[iMember * 2 + (m_aStored[iMember].bTransformed ? 1 : 0)];
    set.DrawRect(0);
    set.DrawRect(1);
    if (!bLeader && m_fExprTimer > 0.0f) {
        // Expression codes to rectangles: code 0 uses 5, and 1 to 3 use 2 to 4. Other codes, -1
        // included, leave the plain face.
        static const s32 kExprRect[4] = {5, 2, 3, 4};
        if (m_iExpression >= 0 && m_iExpression < 4) {
            set.DrawRect(kExprRect[m_iExpression]);
        }
    }
}

void CGaugeWindow::Draw()
{
    const s32 iLead = m_iLeaderShown & 1;
    if (m_bTwoMembers) {
        // The partner goes first and the leader's face almost last, so where they overlap the
        // leader covers the partner.
        DrawFace(iLead ^ 1, false);
    }
    m_Meter.DrawRect(0, 0.0f);
    // The partner's gauge takes the upper frame and the leader's the lower: with slot 1 leading, 3
    // is the partner's bar and 8 the leader's.
    if (iLead == 1) {
        m_Meter.DrawRect(1, 0.0f);
        if (m_bTwoMembers) {
            m_Meter.DrawRect(3, 0.0f);
        }
        m_Meter.DrawRect(6, 0.0f);
        m_Meter.DrawRect(8, 0.0f);
    } else {
        m_Meter.DrawRect(5, 0.0f);
        if (m_bTwoMembers) {
            m_Meter.DrawRect(7, 0.0f);
        }
        m_Meter.DrawRect(2, 0.0f);
        m_Meter.DrawRect(4, 0.0f);
    }
    const u32 uMode = GetRenderMode();
    const s32 nMembers = m_bTwoMembers ? 2 : 1;
    for (s32 m = 0; m < nMembers; ++m) {
        SetRenderMode(1);
        m_Meter.SetRectColor(18 + m, 1.0f, 1.0f, 1.0f, m_fPulseAlpha);
        m_Meter.DrawRect(18 + m, 0.0f);
        SetRenderMode(uMode);
    }
    m_Meter.DrawRect(9, 0.0f);
    m_Meter.DrawRect(10, 0.0f);
    if (m_bLowHp) {
        m_HpBar.SetCornerColor(1.0f, 1.0f, 1.0f - m_fPulseAlpha, 1.0f - m_fPulseAlpha, -1);
    } else {
        m_HpBar.SetCornerColor(1.0f, 1.0f, 1.0f, 1.0f, -1);
    }
    m_HpBar.Draw();
    m_Meter.DrawRect(12, 0.0f);
    m_Meter.DrawRect(13, 0.0f);
    if (m_bTwoMembers) {
        m_Meter.DrawRect(15, 0.0f);
        m_Meter.DrawRect(14, 0.0f);
        m_Meter.DrawRect(17, 0.0f);
        m_Meter.DrawRect(16, 0.0f);
    }
    const PartyStatus& lead = m_aStored[iLead];
    s32 iMaxLeft = lead.iSpMax;
    s32 iSpLeft = lead.iSp;
    for (s32 i = 0; i < 10; ++i) {
        // A frame appears for each started 1000 of the maximum: 2500 draws three. The lit layer
        // needs full thousands, so 2500 points light two.
        if (iMaxLeft > 0) {
            m_aSp[SP_FRAME].DrawRect(i, 0.0f);
            m_aSp[SP_FILL].DrawRect(i, 0.0f);
            iMaxLeft -= 1000;
        }
        if (iSpLeft > 999) {
            SetRenderMode(1);
            m_aSp[SP_LIT].SetRectColor(i, 1.0f, 1.0f, 1.0f, m_fPulseAlpha);
            m_aSp[SP_LIT].DrawRect(i, 0.0f);
            SetRenderMode(uMode);
            iSpLeft -= 1000;
        }
    }
    // Moved once a draw, not by elapsed time, after its users have read it; glow, low hit points
    // and lit cells therefore beat together.
    if (!m_bPulseFrozen) {
        m_fPulseAlpha += m_fPulseStep;
        if (m_fPulseAlpha < 0.0f) {
            m_fPulseAlpha = 0.0f;
            m_fPulseStep = GAUGE_PULSE_STEP;
        } else if (m_fPulseAlpha > 1.0f) {
            m_fPulseAlpha = 1.0f;
            m_fPulseStep = -GAUGE_PULSE_STEP;
        }
    }
    DrawFace(iLead, true);
    m_HitIcon.DrawRect(m_iHitCell, 0.0f);
}

// Releases as many face sets as the member count covers, so that flag must still be the one used
// at loading.
void CGaugeWindow::Term()
{
    m_Meter.ClearAll();
    for (CGame2DUi_Cat& sp : m_aSp) {
        sp.ClearAll();
    }
    m_HitIcon.ClearAll();
    m_HpBar.Reset();
    const s32 nFaces = m_bTwoMembers ? 4 : 2;
    for (s32 i = 0; i < nFaces; ++i) {
        m_aFace[i].Release();
    }
}

}  // namespace ActUiCtrl
