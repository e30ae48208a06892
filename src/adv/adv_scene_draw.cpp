// The scene's characters (slots, lookups, timed lists) and its drawing:
// background, characters in depth bands, zoom layer, cross-fade, widgets,
// the hidden-window caption and the fades.
#include "adv/adv_scene.h"

#include <algorithm>
#include <cmath>

#include "data/game_text.h"
#include "graphics/font.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/screen_fade.h"
#include "graphics/sprite_draw.h"
#include "graphics/text_draw.h"
#include "platform/device.h"

namespace {

// Each pair is a half-open range of placements, first included and second not, and the rows stand
// in draw order, so an earlier row lies behind a later one. Placement 24 fails the first row (19
// to 23) and falls in the third (24 to 27). Placements 28 to 30 fall in no row, so DrawBands skips
// a character placed there.
constexpr s32 kBands[ADV_DEPTH_BANDS][2] = {{19, 24}, {0, 5}, {24, 28}, {15, 19}, {5, 10}, {10, 15}, {31, 34}};

// StageStates uses the same index for this table and for its saved values, so both loops must
// cover the same seven entries.
constexpr plat::TextureStageStateType kStageStates[7] = {
    plat::TSS_COLOR_OP,   plat::TSS_ALPHA_OP,   plat::TSS_COLOR_ARG1,      plat::TSS_ALPHA_ARG1,
    plat::TSS_COLOR_ARG2, plat::TSS_ALPHA_ARG2, plat::TSS_TEX_COORD_INDEX,
};

constexpr s32 BLEND_2D_RECT = 1;
constexpr f32 CAPTION_X = 704.0f;
constexpr f32 CAPTION_Y = 480.0f;
constexpr f32 CAPTION_W = 256.0f;
constexpr f32 CAPTION_H = 32.0f;

// The caption's frame counter; it keeps its value from one scene to the next.
u16 s_uCaptionCount = 0;

// Takes layout coordinates and converts them to screen units itself. It leaves the render mode at
// RENDER_MODE_REPLACE, whatever was set before the call.
void DrawLayoutRect(f32 fX, f32 fY, f32 fW, f32 fH, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
{
    SetRenderMode(RENDER_MODE_ALPHA);
    Set2DRenderState(BLEND_2D_RECT);
    const RectQuad rect = {LayoutToScreenX(fX), LayoutToScreenY(fY), 1.0f, LayoutToScreenX(fW), LayoutToScreenY(fH),
                           fRed, fGreen, fBlue, fAlpha};
    DrawRect(&rect, 0.0f);
    SetRenderMode(RENDER_MODE_REPLACE);
}

struct StageStates {
    u32 au[7] = {};
    bool bSaved = false;
    // Without a device bSaved stays false, which keeps Restore from writing the zeros in au over
    // live states.
    void Save()
    {
        plat::Device* pDevice = GetRenderDevice();
        if (pDevice == nullptr) return;
        for (s32 i = 0; i < 7; ++i) pDevice->GetTextureStageState(0, kStageStates[i], &au[i]);
        bSaved = true;
    }
    // Changes nothing in the object, so one Save can serve several restores; DrawBands restores
    // before the still and again at its end.
    void Restore() const
    {
        plat::Device* pDevice = GetRenderDevice();
        if (pDevice == nullptr || !bSaved) return;
        for (s32 i = 0; i < 7; ++i) pDevice->SetTextureStageState(0, kStageStates[i], au[i]);
    }
};

}  // namespace

// Either pointer may be null when the caller wants one bound. An index out of range answers false
// and leaves both outputs untouched. The maximum is exclusive.
bool GetAdvDepthBand(s32 n, s32* piMin, s32* piMax)
{
    if (n < 0 || n >= ADV_DEPTH_BANDS) return false;
    if (piMin != nullptr) *piMin = kBands[n][0];
    if (piMax != nullptr) *piMax = kBands[n][1];
    return true;
}

// Strict ordering for the sort in DrawBands: the smaller width comes first and so is drawn behind,
// and equal widths fall back to the lower placement. When both are equal neither comes first, and
// the stable sort keeps the record order.
bool CompareCharacterDepth(const CAdvCharacter* a, const CAdvCharacter* b)
{
    const s32 wa = a->GetPlacementWidth();
    const s32 wb = b->GetPlacementWidth();
    if (wa != wb) return wa < wb;
    return a->nPlacement < b->nPlacement;
}

// Half a sine wave: 0 at c = 0, the peak of 0.5 halfway, and back to about 0 at
// ADV_CAPTION_FRAMES. Larger counts are held at the end of the curve. DrawHiddenCaption computes
// the same curve, so a change to one belongs in both.
f32 AdvCaptionAlpha(s32 c)
{
    const f32 u = c >= ADV_CAPTION_FRAMES ? 1.0f : f32(c) / f32(ADV_CAPTION_FRAMES);
    return std::sin(u * 3.14159265f) * 0.5f;
}

// ---------------------------------------------------------------- slots and lookups

namespace {
bool RowOk(s32 r) { return r >= 0 && r < ADV_CHAR_ROWS; }
}  // namespace

// A row out of range is ignored by the setters and read as -1 by the getters, so script values can
// be passed in without a check first.
void CAdvScript::SetSlotPose(s32 r, s32 v) { if (RowOk(r)) aCharSlot[r].nPose = v; }
s32 CAdvScript::GetSlotPose(s32 r) const { return RowOk(r) ? aCharSlot[r].nPose : -1; }
void CAdvScript::SetSlotExpression(s32 r, s32 v) { if (RowOk(r)) aCharSlot[r].nExpression = v; }
s32 CAdvScript::GetSlotExpression(s32 r) const { return RowOk(r) ? aCharSlot[r].nExpression : -1; }
void CAdvScript::SetSlotPosition(s32 r, s32 v) { if (RowOk(r)) aCharSlot[r].nPosition = v; }
s32 CAdvScript::GetSlotPosition(s32 r) const { return RowOk(r) ? aCharSlot[r].nPosition : -1; }

// Answers an index into pCharacters, not into the asset table; anCharEntry maps the one to the
// other. The first match wins, and -1 means that no loaded character has this row and pose.
s32 CAdvScript::FindCharacter(s32 nRow, s32 nPose) const
{
    for (s32 i = 0; i < nCharacters; ++i) {
        const CharaAsset& e = aCharaAsset[anCharEntry[i]];
        if (e.iRow == nRow && e.iPose == nPose) return i;
    }
    return -1;
}

// Resolves the row through the pose stored in its slot, so whoever switches a pose must update the
// slot before later lookups can find the new record.
s32 CAdvScript::FindCharacterBySlot(s32 nRow) const
{
    return RowOk(nRow) ? FindCharacter(nRow, aCharSlot[nRow].nPose) : -1;
}

// Keeps one pose visible per row: the matching record is shown, and the row's other records are
// hidden and lose their effect. If no record has the pose, the whole row ends up hidden. Other
// rows are left alone.
void CAdvScript::UpdateCharacterVisibility(s32 nRow, s32 nPose)
{
    for (s32 i = 0; i < nCharacters; ++i) {
        const CharaAsset& e = aCharaAsset[anCharEntry[i]];
        if (e.iRow != nRow) continue;
        if (e.iPose == nPose) {
            pCharacters[i].bShown = 1;
        } else {
            pCharacters[i].bShown = 0;
            pCharacters[i].AttachEffect(nullptr);
        }
    }
}

void CAdvScript::RefreshCharacters()
{
    for (s32 i = 0; i < nCharacters; ++i) {
        if (pCharacters[i].bShown != 0) pCharacters[i].ReapplyExpression();
    }
}

// Hidden characters get the shift too, so one that appears later in the live view already has it.
void CAdvScript::SetLiveOffsetAll()
{
    for (s32 i = 0; i < nCharacters; ++i) pCharacters[i].SetLiveShift();
}

void CAdvScript::ClearLiveOffsetAll()
{
    for (s32 i = 0; i < nCharacters; ++i) pCharacters[i].ClearLiveShift();
}

s32 CAdvScript::FindMob(s32 nId) const
{
    for (s32 i = 0; i < nMobs; ++i) {
        if (aMobAsset[anMobEntry[i]].iId == nId) return i;
    }
    return -1;
}

// The -1 for an unknown id can go straight into nCurBg, where DrawCharacters takes it as "fill
// with the colour".
s32 CAdvScript::FindBackground(s32 nId) const
{
    for (s32 i = 0; i < nBackgrounds; ++i) {
        if (aBgAsset[anBgEntry[i]].iId == nId) return i;
    }
    return -1;
}

// ---------------------------------------------------------------- timed lists

void CAdvScript::ApplyTimedExprs(s32 t)
{
    // Entries 0 to last are treated as due. The walk runs downwards, so when entries 0 and 2 both
    // name one row, 2 is applied first and the value of 0 stands.
    const s32 last = FindDueTimedExpr(t);
    if (last < 0) return;
    for (s32 k = last; k >= 0; --k) {
        const TimedCharaChange& e = aTimedExpr[k];
        if (e.bUsed == 0) continue;
        const s32 i = FindCharacterBySlot(e.iRow);
        if (i < 0) continue;
        pCharacters[i].SetExpression(e.iValue, false);
        SetSlotExpression(e.iRow, e.iValue);
    }
    // An entry whose character was not found is removed as well, so it is not tried again later.
    RemoveTimedExprs(last);
}

void CAdvScript::ApplyTimedBasePoses(s32 t)
{
    const s32 last = FindDueTimedBasePose(t);
    if (last < 0) return;
    for (s32 k = last; k >= 0; --k) {
        const TimedCharaChange& e = aTimedBasePose[k];
        if (e.bUsed == 0) continue;
        // Here iValue is the new pose, so the lookup must name it directly; the slot still holds
        // the old one.
        const s32 i = FindCharacter(e.iRow, e.iValue);
        if (i < 0) continue;
        // The record taking over gets the slot's position and expression before it is shown, so
        // the new pose appears in place. The slot's pose is switched last.
        pCharacters[i].MoveTo(GetSlotPosition(e.iRow), 0);
        pCharacters[i].SetExpression(GetSlotExpression(e.iRow), false);
        UpdateCharacterVisibility(e.iRow, e.iValue);
        SetSlotPose(e.iRow, e.iValue);
    }
    RemoveTimedBasePoses(last);
}

void CAdvScript::ApplyTimedPoses(s32 t)
{
    const s32 last = FindDueTimedPose(t);
    if (last < 0) return;
    for (s32 k = last; k >= 0; --k) {
        const TimedPose& e = aTimedPose[k];
        if (e.bUsed == 0) continue;
        const s32 i = FindCharacter(e.iRow, e.iPose);
        if (i < 0) continue;
        CAdvCharacter& c = pCharacters[i];
        c.SetExpression(GetSlotExpression(e.iRow), false);
        c.PlayMotion(e.iMotion);
        c.MoveTo(GetSlotPosition(e.iRow), 0);
        UpdateCharacterVisibility(e.iRow, e.iPose);
        SetSlotPose(e.iRow, e.iPose);
        // Read back from the record after the motion has started, so the slot holds the expression
        // the character really has, not the one it was asked for.
        SetSlotExpression(e.iRow, c.nCurExpr);
    }
    RemoveTimedPoses(last);
}

void CAdvScript::ApplyTimedEffects(s32 t)
{
    const s32 last = FindDueTimedEffect(t);
    if (last < 0) return;
    for (s32 k = last; k >= 0; --k) {
        const TimedCharaChange& e = aTimedEffect[k];
        if (e.bUsed == 0) continue;
        // ApplyRequests runs this list after both pose lists, so the slot already names the new
        // pose. The other way round, UpdateCharacterVisibility would detach the effect with the
        // old pose.
        const s32 i = FindCharacterBySlot(e.iRow);
        if (i < 0) continue;
        pCharacters[i].AttachEffect(cUi.GetEffectUi(e.iValue));
    }
    RemoveTimedEffects(last);
}

// ---------------------------------------------------------------- drawing

void CAdvScript::DrawBgColour()
{
    DrawFadeRect(afBgColourFill[0], afBgColourFill[1], afBgColourFill[2], 1.0f);
}

void CAdvScript::DrawBands()
{
    StageStates states;
    states.Save();
    // Pointers into the records: a record owns its portrait and pack, so
    // the band is sorted by reference, never by copies.
    const CAdvCharacter* apBand[ADV_MAX_CHARACTERS];
    // Goes through the bands from back to front and gathers, sorts and draws each one before the
    // next begins.
    for (s32 b = 0; b < ADV_DEPTH_BANDS; ++b) {
        // The still goes between the first and second band, so characters at placements 19 to 23
        // stand behind it and the others in front. The saved stage states are put back first, as
        // the characters of the first band may have changed them.
        if (b == 1 && nCurBg >= 0) {
            states.Restore();
            DrawFadeRect(0.0f, 0.0f, 0.0f, 0.0f);
            cUi.DrawBgStill();
        }
        s32 n = 0;
        // The limit on n keeps apBand from overflowing however many records are shown.
        for (s32 i = 0; i < nCharacters && n < ADV_MAX_CHARACTERS; ++i) {
            const CAdvCharacter& c = pCharacters[i];
            if (c.bShown != 0 && c.nPlacement >= kBands[b][0] && c.nPlacement < kBands[b][1]) apBand[n++] = &c;
        }
        if (n >= 2) std::stable_sort(apBand, apBand + n, CompareCharacterDepth);
        for (s32 k = 0; k < n; ++k) {
            CAdvCharacter* p = const_cast<CAdvCharacter*>(apBand[k]);
            // Each effect is drawn straight after its character, so it covers that character but
            // can still be covered by the next one in the band.
            p->Draw();
            p->DrawEffect(cUi.GetUiCamera());
        }
    }
    states.Restore();
}

void CAdvScript::DrawHiddenCaption()
{
    ++s_uCaptionCount;
    f32 u = 0.0f;
    // The counter steps once per draw and restarts on reaching ADV_CAPTION_FRAMES. The sine is
    // about 0 at both ends, so the pulse repeats without a jump.
    if (s_uCaptionCount >= ADV_CAPTION_FRAMES) {
        u = 1.0f;
        s_uCaptionCount = 0;
    } else {
        u = f32(s_uCaptionCount) / f32(ADV_CAPTION_FRAMES);
    }
    const f32 fAlpha = std::sin(u * 3.14159265f) * 0.5f;
    DrawLayoutRect(CAPTION_X, CAPTION_Y, CAPTION_W, CAPTION_H, 0.0f, 0.0f, 0.0f, fAlpha);
    SetFont(0);
    const char* pszText = GetNameText("ADV_MODE", 0);
    // Without a text the dark rectangle still pulses on its own.
    if (pszText != nullptr) {
        DrawString(pszText, CAPTION_X, CAPTION_Y, 1.0f, 1.0f, 1.0f, fAlpha, 1.0f, 1.0f, 0, 0.0f, 0.0f, 0.0f);
    }
}

// Paints from back to front, so the order of the calls is the layering. The fades cover the
// widgets and the caption, and an open backlog lies above even the fades. In the blank pause state
// nothing is drawn for that frame.
void CAdvScript::DrawCharacters()
{
    if (nState == ADV_STATE_PAUSE_BLANK) return;
    if (nCurBg == -1) {
        DrawBgColour();
    } else {
        cUi.DrawBg();
    }
    if (nCharacters > 0) DrawBands();
    DrawFadeRect(0.0f, 0.0f, 0.0f, 0.0f);
    cZoom.Draw();
    DrawScriptCrossFade();
    cUi.Draw();
    if (bWindowHidden != 0) DrawHiddenCaption();
    DrawScriptFade();
    cFade.Draw();
    if (nState == ADV_STATE_BACKLOG && pBackLog != nullptr) pBackLog->DrawScreen();
}
