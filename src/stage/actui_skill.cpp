/*
 * Runs two overlays of the stage display. The skill window follows one slide offset: Update moves
 * it while the button is held or let go, Layout rebuilds the rectangles from it, and Draw adds the
 * same offset to the texts. Skill names are re-read for the current leader on each Update, while
 * costs are refreshed only with the button held. The cut-in takes its model, motion and clip in
 * Bind, is armed by Play, advanced by Animate and ended by Update; its playing and ended flags are
 * all that Draw and outside callers need to follow it.
 */
#include "stage/actui_skill.h"

#include <cstdio>
#include <cstring>

#include "data/chara_keys.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/quad_verts.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_links.h"
#include "system/ccatasset.h"
#include "system/pad_input.h"

namespace ActUiCtrl {

namespace {

// Byte offsets into the record copy, one 32-bit text occurrence per skill. The last read covers
// bytes 84 to 87, so SKILL_RECORD_BYTES must stay at 88 or more.
constexpr s32 kNormalSkillOffsets[3] = {32, 36, 40};
constexpr s32 kTransformedSkillOffsets[3] = {76, 80, 84};
constexpr f32 kNameWidthMax = 140.0f;

// Horizontal scale of a text at scale fScale squeezed to at most 140 pixels.
f32 SqueezedScale(const char* pszText, f32 fScale)
{
    if (pszText == nullptr) {
        return fScale;
    }
    // The width is measured at fScale and the scale shrunk in proportion: a text 200 pixels wide
    // at 0.5 gets 0.5 * 140 / 200 = 0.35.
    const f32 fWidth = MeasureStringWidth(pszText, fScale);
    return fWidth > kNameWidthMax ? fScale * kNameWidthMax / fWidth : fScale;
}

}  // namespace

CSkillWindow& GetSkillWindow()
{
    static CSkillWindow s_window;
    return s_window;
}

void CSkillWindow::Init()
{
    for (s32 i = 0; i < 3; ++i) {
        m_apszSkill[i] = nullptr;
        m_aiCost[i] = 0;
    }
    m_pszTrans = m_pszTransOff = nullptr;
    std::memset(m_abRecord, 0, sizeof m_abRecord);
    m_iLeader = 0;
    m_fSlide = SKILL_SLIDE_HIDDEN;
    m_Set.ClearAll();
    m_Set.SetTexSize(256, 256);
}

void CSkillWindow::Release()
{
    m_Set.ClearAll();
    Init();
}

void CSkillWindow::Bind(CTexture* pSet)
{
    m_Set.BindTexture(pSet);
    // The slide is reset before Layout because Layout adds it to the x positions. Rectangle 5 is
    // set here only, so it stays in place while the others slide.
    m_fSlide = SKILL_SLIDE_HIDDEN;
    Layout();
    m_Set.SetRect(5, 911.0f, 508.0f, 962.0f, 541.0f, 205.0f, 0.0f, 256.0f, 33.0f);
    // ReadSkills looks up the party status by m_iLeader, so the leader must be set first.
    m_iLeader = GetLeaderIndex();
    ReadSkills();
}

void CSkillWindow::SetSkills(s32 n, bool bTransformed)
{
    if (n < 0 || n > 9) {
        return;
    }
    const CharaRecord* pRecord = GetCharaData(n);
    if (pRecord == nullptr) {
        return;
    }
    // Works on a copy of the record, so the occurrences below are read from m_abRecord; memcpy
    // keeps those reads free of alignment demands.
    std::memcpy(m_abRecord, pRecord, SKILL_RECORD_BYTES);
    char szKey[16];
    // Character 3 gives "n03" in the normal form and "g03" when transformed. The three skills
    // share this key and differ only in the occurrence taken from the record.
    std::snprintf(szKey, sizeof szKey, bTransformed ? "g%02d" : "n%02d", n);
    const s32* paiOffsets = bTransformed ? kTransformedSkillOffsets : kNormalSkillOffsets;
    for (s32 i = 0; i < 3; ++i) {
        s32 iOccurrence = 0;
        std::memcpy(&iOccurrence, m_abRecord + paiOffsets[i], sizeof iOccurrence);
        const char* pszName = GetGameText(TEXT_KIND_MENUTEXT, szKey, iOccurrence);
        // A skill without a text gets the placeholder, so a failed lookup does not leave the
        // previous character's name in the slot.
        m_apszSkill[i] = pszName != nullptr ? pszName : GetHelpText("NONE_HAVE_ARMS_FONT", 0);
    }
    m_pszTrans = GetHelpText("TRANS", 0);
    m_pszTransOff = GetHelpText("TRANS_OFF", 0);
}

void CSkillWindow::ReadSkills()
{
    const PartyStatus st = GetPartyStatus(m_iLeader);
    for (s32 n = 0; n < 10; ++n) {
        // Keys n and n + 10 both stand for character n, so a match on key 13 loads skills 3. A
        // name key of 0 matches nothing, and without a match the earlier names stay.
        if (st.uNameKey != 0 && (st.uNameKey == GetCharaKey(n) || st.uNameKey == GetCharaKey(n + 10))) {
            SetSkills(n, st.bTransformed != 0);
        }
    }
}

void CSkillWindow::Layout()
{
    // Rectangle numbers are shared with Draw: 0 the panel, 1 to 3 the marks, 4 the lower mark, 6
    // to 14 the pips. Rectangle 5 is not touched here.
    const f32 a = m_fSlide;
    m_Set.SetRect(0, 704.0f + a, 372.0f, 960.0f + a, 522.0f, 1.0f, 106.0f, 257.0f, 256.0f);
    // The marks run from bottom to top, while the names and pip rows run from top to bottom: mark
    // 0 at 447 stands beside the third name at 451.
    static const f32 kMarkTop[3] = {447.0f, 423.0f, 399.0f};
    for (s32 i = 0; i < 3; ++i) {
        m_Set.SetRect(1 + i, 755.0f + a, kMarkTop[i], 780.0f + a, kMarkTop[i] + 25.0f, 25.0f * f32(i), 0.0f,
                      25.0f * f32(i) + 25.0f, 25.0f);
    }
    m_Set.SetRect(4, 755.0f + a, 471.0f, 780.0f + a, 496.0f, 75.0f, 0.0f, 100.0f, 25.0f);
    for (s32 i = 0; i < 3; ++i) {
        for (s32 j = 0; j < 3; ++j) {
            // Pips are 16 wide but 8 apart, so neighbours overlap by half and pip 0 is the
            // rightmost. Skill 2, pip 1 is rectangle 13 at x 931 + a, y 451.
            const f32 x = 939.0f - 8.0f * f32(j) + a;
            const f32 y = 403.0f + 24.0f * f32(i);
            m_Set.SetRect(6 + i * 3 + j, x, y, x + 16.0f, y + 18.0f, 0.0f, 25.0f, 16.0f, 43.0f);
        }
    }
}

void CSkillWindow::Update()
{
    m_iLeader = GetLeaderIndex();
    ReadSkills();
    if ((GetButtonTrigger() & SKILL_BUTTON) != 0) {
        PlaySeCursor2(nullptr, 0);
    }
    if ((GetButtonHold() & SKILL_BUTTON) != 0) {
        bool bTransformed = false;
        s32 aiCosts[3] = {};
        // Costs change only when the peer answers true; otherwise the last ones stay on show.
        if (Peers().GetLeaderSkills(&bTransformed, aiCosts)) {
            for (s32 i = 0; i < 3; ++i) {
                m_aiCost[i] = aiCosts[i];
            }
        }
        if (m_fSlide > 0.0f) {
            // From 256 the window passes 206, 156, 106, 56 and 6, then clamps to 0 on the sixth
            // held update.
            m_fSlide -= SKILL_SLIDE_STEP;
            if (m_fSlide < 0.0f) {
                m_fSlide = 0.0f;
            }
            Layout();
        }
    } else if (m_fSlide < SKILL_SLIDE_HIDDEN) {
        m_fSlide += SKILL_SLIDE_STEP;
        // The sound needs an overshoot. From fully in, 250 steps to 300, clamps and plays it; a
        // window released at 206 lands on exactly 256 and closes silently.
        if (m_fSlide > SKILL_SLIDE_HIDDEN) {
            m_fSlide = SKILL_SLIDE_HIDDEN;
            PlaySeEquip(nullptr, 0);
        }
        Layout();
    }
}

s32 CSkillWindow::CountPips(s32 i) const
{
    s32 n = 0;
    for (s32 j = 0; j < 3; ++j) {
        // Uses the same thresholds as Draw, so the two must change together: a cost of 2500 gives
        // 2 pips, and 3000 or more gives 3.
        if (GetCost(i) >= 1000 * (j + 1)) {
            ++n;
        }
    }
    return n;
}

void CSkillWindow::Draw()
{
    // At rest the slide is exactly 256, so the panel and texts are skipped; rectangle 5 after the
    // block is drawn either way.
    if (m_fSlide < 255.9f) {
        for (s32 r = 0; r <= 4; ++r) {
            m_Set.DrawRect(r, 0.0f);
        }
        for (s32 i = 0; i < 3; ++i) {
            for (s32 j = 0; j < 3; ++j) {
                if (m_aiCost[i] >= 1000 * (j + 1)) {
                    m_Set.DrawRect(6 + i * 3 + j, 0.0f);
                }
            }
        }
        SetFont(0);
        static const f32 kNameTop[3] = {403.0f, 427.0f, 451.0f};
        for (s32 i = 0; i < 3; ++i) {
            // Only the horizontal scale is squeezed; the height stays at 0.5, so long names become
            // narrower, not smaller.
            DrawString(m_apszSkill[i], 779.0f + m_fSlide, kNameTop[i], 1.0f, 1.0f, 1.0f, 1.0f,
                       SqueezedScale(m_apszSkill[i], 0.5f), 0.5f, 0, 0.0f, 0.0f, 0.0f);
        }
        const PartyStatus st = GetPartyStatus(m_iLeader);
        const f32 x = 779.0f + m_fSlide;
        // A transformed leader gets the switch-back text. Otherwise the gauge must be at least
        // half full: 50 of 100 passes, 49 does not. Doubling in 64 bits avoids overflow, and a
        // maximum of 0 or less asks only for a gauge that is not negative. Failing that, the text
        // is drawn grey and smaller.
        if (st.bTransformed) {
            DrawString(m_pszTransOff, x, 474.6f, 1.0f, 1.0f, 1.0f, 1.0f, SqueezedScale(m_pszTransOff, 0.65f), 0.65f,
                       0, 0.0f, 0.0f, 0.0f);
        } else if (st.iTransGaugeMax > 0 ? 2 * s64(st.iTransGauge) >= s64(st.iTransGaugeMax)
                                         : st.iTransGauge >= 0) {
            DrawString(m_pszTrans, x, 474.6f, 1.0f, 1.0f, 0.2f, 1.0f, SqueezedScale(m_pszTrans, 0.65f), 0.65f, 0,
                       0.0f, 0.0f, 0.0f);
        } else {
            DrawString(m_pszTrans, x, 477.0f, 0.3f, 0.3f, 0.3f, 1.0f, SqueezedScale(m_pszTrans, 0.5f), 0.5f, 0, 0.0f,
                       0.0f, 0.0f);
        }
    }
    m_Set.DrawRect(5, 0.0f);
}

// ---- cut-in

CCutIn& GetCutIn()
{
    static CCutIn s_cutIn;
    return s_cutIn;
}

void PlayCutIn(s32 iMotion, CTexture* pTexture) { GetCutIn().Play(iMotion, pTexture); }
void StopCutIn() { GetCutIn().Stop(); }

void CCutIn::Init()
{
    m_Set.Reset();
    m_pTexture = nullptr;
    m_pModel = nullptr;
    m_pModelTexture = nullptr;
    m_pMotion = nullptr;
    m_pClip = nullptr;
    m_bPlaying = 0;
    m_bEnded = 0;
}

// The model, motion, clip and texture pointers are dropped without being freed; this class does
// not own them.
void CCutIn::Release()
{
    m_Set.Release();
    m_pTexture = nullptr;
    m_pModel = nullptr;
    m_pModelTexture = nullptr;
    m_pMotion = nullptr;
    m_pClip = nullptr;
    m_bPlaying = 0;
    m_bEnded = 0;
}

void CCutIn::Bind(const CatAssetInfo* pPack)
{
    m_pModelTexture = CatFindTexture(pPack, "COSBRK_UI", 0);
    m_pModel = CatFindModel(pPack, "COSBRK_UI", 0);
    m_pMotion = CatFindMotion(pPack, "COSBRK_UI", 0);
    s32 iSize = 0;
    const void* pClip = CatFindMatAnim(pPack, "COSBRK_UI", 0, &iSize);
    // A clip of size 0 counts as no clip, and Play then skips the material animation.
    m_pClip = iSize > 0 ? static_cast<const MatAnimRecord*>(pClip) : nullptr;
    if (m_pModel != nullptr && m_pModelTexture != nullptr) {
        // The row is created once and reused, so binding again only swaps the model in it.
        if (m_Set.GetRowCount() < 1) {
            m_Set.CreateModelRows(1);
        }
        m_Set.SetModel(m_pModel, m_pModelTexture, 0);
    }
}

void CCutIn::Play(s32 iMotion, CTexture* pTexture)
{
    // Only motion 0 exists.
    if (iMotion != 0 || m_pModel == nullptr) {
        return;
    }
    if (m_pMotion != nullptr) {
        m_Set.SetMotion(0, m_pMotion, false, 0.0f, -1.0f, 1.0f);
    }
    if (m_pClip != nullptr) {
        m_Set.SetMatAnim(0, m_pClip, 0.0f, -1.0f, 1.0f);
    }
    // Clearing the ended flag matters on a replay: if it were left set, the next Update would stop
    // the new run at once.
    m_bPlaying = 1;
    m_bEnded = 0;
    m_pTexture = pTexture;
}

void CCutIn::Stop()
{
    m_bPlaying = 0;
    m_bEnded = 1;
}

void CCutIn::Update()
{
    if (!m_bPlaying) {
        return;
    }
    // Ending takes two updates. The one that finds the motion over sets m_bEnded but leaves the
    // cut-in playing, so a Draw in between still shows it; the next one clears m_bPlaying. With no
    // motion the first update already counts as the end.
    if (m_bEnded) {
        m_bPlaying = 0;
    }
    m_Set.Calc();
    if (m_pMotion == nullptr || m_Set.GetRowCount() < 1 || m_Set.GetCast().IsMotionEnd(0)) {
        m_bEnded = 1;
    }
}

void CCutIn::Animate(f32 fStep)
{
    // Time moves only through here; Update just evaluates the pose and tests for the end. If this
    // is not called, the motion stands still and playback does not finish.
    if (m_bPlaying) {
        m_Set.UpdateAll(fStep);
    }
}

void CCutIn::Draw()
{
    BindTextureToStage(m_pTexture, 0, 1);
    if (m_bPlaying) {
        m_Set.DrawRow(0);
    }
}

}  // namespace ActUiCtrl
