/*
 * Keeps and draws the small notices of the stage display: combo hits and damage, party counter,
 * message popup, speech line and information line. All of them share one state block. Calls from
 * the stage record what to show, the update steps move slides and timers, and the draw functions
 * turn the result into textured quads and text. Speech differs: its text waits in a locked slot
 * until DrawSpeech picks it up, measures it and starts its timer. Textures have to be bound again
 * after ResetPieceBindings, whereas ResetPieces keeps them.
 */
#include "stage/actui_pieces.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "data/chara_keys.h"
#include "data/collectibles.h"
#include "data/config_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/quest_table.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_draw.h"
#include "stage/actui_gauge.h"
#include "stage/actui_links.h"
#include "system/cvsync.h"
#include "ui/ui_sets.h"

namespace ActUiCtrl {

namespace {

// Slides run from 0, fully off screen, to 10, at rest; the draw functions turn them into an x
// offset. Timers count down, and a notice is hidden once its timer reaches 0.
struct PieceState {
    // Combo counters.
    s32 iShownHits = 0;
    s32 iShownDamage = 0;
    f32 fHitsSlide = 0.0f;
    f32 fDamageSlide = 0.0f;
    // Time the damage total still stays after the last update with hits. It may end slightly below
    // 0, which counts as run out.
    f32 fDamageHold = 0.0f;
    u8 bHitsDrawn = 0;
    u8 bHitsRising = 0;
    // Party counter.
    s32 iPartyHighest = 0;
    // Gains 60 at each new party record, up to 180. Drawing only asks whether it is above 0, and
    // ResetPieces is what brings it back there.
    f32 fPartyShown = 0.0f;
    f32 fPartySlide = 0.0f;
    // Message popup.
    s32 iMessage = 0;
    f32 fMessageTimer = 0.0f;
    char szParam[MESSAGE_PARAM_BYTES] = {};
    // Rebuilt by DrawMessage, so it holds the text of the last message actually drawn.
    char szShown[MESSAGE_TEXT_BYTES] = {};
    // Speech popup.
    const char* pszSpeech = nullptr;
    // Written by ShowSpeech, possibly from another thread, so each access holds s_speechLock. It
    // is a bare pointer: the text must outlive the wait and the display.
    const char* pszPending = nullptr;
    f32 fSpeechTimer = 0.0f;
    // Size of the text alone; DrawSpeech adds the margins of the plate.
    f32 fSpeechWidth = 0.0f;
    f32 fSpeechHeight = 0.0f;
    // Stage-information line.
    s32 iInfoKind = INFO_KIND_NONE;
    u8 bInfoDrawn = 0;
    char szInfo[INFO_LINE_BYTES] = {};
    // Mission.
    s32 iMission = 0;
    const CTexture* apTex[PIECE_COUNT] = {};
};

PieceState s_piece;
// The pending speech text: voices may start on the party job's thread.
std::mutex s_speechLock;

const Vector4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Bounded append; always terminated.
void Append(char* pszOut, s32 iCapacity, const char* pszText)
{
    if (pszText == nullptr || iCapacity <= 0) {
        return;
    }
    // Writing starts at the present terminator, so the buffer must already hold a terminated
    // string.
    s32 n = s32(std::strlen(pszOut));
    // Stops one byte short of the capacity to leave room for the terminator; longer text is cut.
    while (*pszText != '\0' && n < iCapacity - 1) {
        pszOut[n++] = *pszText++;
    }
    pszOut[n] = '\0';
}

void Copy(char* pszOut, s32 iCapacity, const char* pszText)
{
    if (iCapacity <= 0) {
        return;
    }
    // Emptying first means a null text yields an empty string, as Append returns at once for null.
    // The source must therefore not be the output buffer itself.
    pszOut[0] = '\0';
    Append(pszOut, iCapacity, pszText);
}

void SetParam(const char* pszText) { Copy(s_piece.szParam, MESSAGE_PARAM_BYTES, pszText); }

// Glyph 10 is the separator. The digit 1 is narrower than the others.
f32 GlyphWidth(s32 iGlyph) { return iGlyph == 10 ? 9.0f : (iGlyph == 1 ? 14.0f : 19.0f); }

// Glyph cells of the counter textures: digits 0..9 and the separator in a
// row of eleven cells on the lower half; the label on the upper half.
QuadRect DigitUv(s32 iGlyph)
{
    // Glyph 3, for example, spans u from 3/11 to 4/11.
    const f32 u0 = f32(iGlyph) / 11.0f;
    return {u0, 0.5f, u0 + 1.0f / 11.0f, 1.0f};
}
constexpr QuadRect kLabelUv = {0.0f, 0.0f, 1.0f, 0.5f};

// Caps at the top only; falling values are clamped at 0 by the callers.
f32 StepToward(f32 fValue, f32 fStep, f32 fMax)
{
    fValue += fStep;
    return fValue > fMax ? fMax : fValue;
}

}  // namespace

// ---- shared rules

s32 BuildDamageGlyphs(s32 iValue, s32* paiGlyphs)
{
    // Clamping to seven digits limits the output to nine glyphs, seven digits and two separators,
    // which the caller's array must hold.
    u32 v = iValue < 0 ? 0u : (iValue > 9999999 ? 9999999u : u32(iValue));
    s32 n = 0;
    s32 iDigits = 0;
    do {
        // Glyphs come out lowest digit first: 1234567 gives 7 6 5 10 4 3 2 10 1. Testing before
        // the digit is written keeps a separator from ending up in front of the number, so 123 has
        // none.
        if (iDigits > 0 && iDigits % 3 == 0) {
            paiGlyphs[n++] = 10;
        }
        paiGlyphs[n++] = s32(v % 10);
        v /= 10;
        ++iDigits;
    } while (v != 0);
    return n;
}

s32 BuildPartyDigits(s32 iValue, s32* paiDigits)
{
    const s32 v = iValue < 0 ? 0 : (iValue > 9999 ? 9999 : iValue);
    // The digit count is fixed first and is at least 1, so zero still shows as "0". Digits are
    // then stored lowest first: 482 gives 2 8 4.
    const s32 n = v >= 1000 ? 4 : v >= 100 ? 3 : v < 10 ? 1 : 2;
    s32 r = v;
    for (s32 i = 0; i < n; ++i) {
        paiDigits[i] = r % 10;
        r /= 10;
    }
    return n;
}

s32 BuildHitDigits(s32 iValue, s32* paiDigits)
{
    // The limit of 999 matters to DrawComboHits, whose digit array and offset table have room for
    // three digits.
    s32 v = iValue < 0 ? 0 : (iValue > 999 ? 999 : iValue);
    s32 n = 0;
    do {
        paiDigits[n++] = v % 10;
        v /= 10;
    } while (v != 0);
    return n;
}

void ComposeMessage(s32 n, const char* pszEntry, const char* pszParam, char* pszOut, s32 iCapacity)
{
    if (pszOut == nullptr || iCapacity <= 0) {
        return;
    }
    pszOut[0] = '\0';
    const char* pszE = pszEntry != nullptr ? pszEntry : "";
    const char* pszP = pszParam != nullptr ? pszParam : "";
    // Except for message 6, the parameter simply goes in front of the entry: "12" and " left"
    // become "12 left".
    if (n != 6) {
        Append(pszOut, iCapacity, pszP);
        Append(pszOut, iCapacity, pszE);
        return;
    }
    // The entry comes from a table that added content can extend: it is
    // never handed to a formatter, only its one "%s" is filled in.
    s32 o = 0;
    // Only the first "%s" is replaced; a later one is copied as it stands. With the parameter "
    // 5", the entry "%s of 100%%" becomes "  5 of 100%".
    bool bUsed = false;
    for (const char* p = pszE; *p != '\0' && o < iCapacity - 1; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            pszOut[o++] = '%';
            // Steps over the second character of the pair; the loop itself steps over the first.
            ++p;
        } else if (!bUsed && p[0] == '%' && p[1] == 's') {
            bUsed = true;
            for (const char* q = pszP; *q != '\0' && o < iCapacity - 1; ++q) {
                pszOut[o++] = *q;
            }
            ++p;
        } else {
            pszOut[o++] = *p;
        }
    }
    pszOut[o] = '\0';
}

// ---- called by the stage

void ShowMessage(s32 n)
{
    // A new message replaces the current one at once and restarts the time. The text is composed
    // later from this number and szParam, so callers set the parameter first.
    s_piece.iMessage = n;
    s_piece.fMessageTimer = MESSAGE_TIME;
}

void ShowMissionMessage()
{
    if (GetGameMode() == GAME_MODE_VS) {
        return;
    }
    // Indexed by mission kind: kind 2 shows message 1, kind 6 shows message 6, the one with a "%s"
    // to fill.
    static const s32 kMessageByKind[10] = {0, 2, 1, 4, 8, 8, 6, 8, 13, 0};
    const s32 k = GetCurMissionKind();
    char szParam[MESSAGE_PARAM_BYTES] = {};
    if (k == 1) {
        Copy(szParam, sizeof szParam, GetNameTextByKey(GetQuestTargetKey(-1, s_piece.iMission), 0));
    } else if (k == 2) {
        std::snprintf(szParam, sizeof szParam, "%2d", GetMissionDisplayValue());
    } else if (k == 6) {
        // The quest's first number: the amount of its first target.
        std::snprintf(szParam, sizeof szParam, "%3d", GetQuestTargetAmount(-1, 0));
    }
    // Stays negative for a kind outside 0 to 9, and then the message on screen is left untouched.
    s32 iMessage = -1;
    // An irregular quest overrides the kind, and the parameter prepared above is dropped.
    if (IsIrregularQuest(-1)) {
        iMessage = 7;
        szParam[0] = '\0';
    } else if (k >= 0 && k <= 9) {
        iMessage = kMessageByKind[k];
        const char* pszQuest = GetQuestName(-1);
        // Kind 3 normally gives message 4; these two quests get message 5 instead.
        if (k == 3 && pszQuest != nullptr && (std::strcmp(pszQuest, "q1_02") == 0 || std::strcmp(pszQuest, "q1_03") == 0)) {
            iMessage = 5;
        }
    }
    if (iMessage < 0) {
        return;
    }
    SetParam(szParam);
    ShowMessage(iMessage);
}

void SetMission(s32 iIndex)
{
    // Compared before the index is stored, and stored before the message is built, because
    // ShowMissionMessage reads the new index. Setting the same mission again shows nothing.
    const bool bChanged = iIndex != s_piece.iMission;
    s_piece.iMission = iIndex;
    if (bChanged) {
        ShowMissionMessage();
    }
}

void ShowGaugeMessage(s32 iMember)
{
    const PartyStatus st = GetPartyStatus(iMember);
    // The notice is meant for a living member who has not transformed yet; the test below further
    // asks for a character from 0 to 9 who can transform.
    if (st.bTransformed || st.iHp <= 0) {
        return;
    }
    const s32 iChara = GetPartyCharaId(iMember);
    if (iChara < 0 || iChara > 9 || !CanTransform(iChara)) {
        return;
    }
    char szKey[16];
    // Character 3 gives the name key "n03".
    std::snprintf(szKey, sizeof szKey, "n%02d", iChara);
    SetParam(GetNameText(szKey, 0));
    ShowMessage(9);
}

void ShowPartnerMessage()
{
    s32 n = Peers().GetPartnerCharaNo();
    // Numbers from 10 up share the names of those ten lower, so 13 also becomes "n03".
    if (n >= 10) {
        n -= 10;
    }
    char szKey[16];
    std::snprintf(szKey, sizeof szKey, "n%02d", n);
    SetParam(GetNameText(szKey, 0));
    ShowMessage(10);
}

void ShowItemMessage()
{
    // Without this the parameter of an earlier message would appear in front of the entry.
    SetParam("");
    ShowMessage(11);
}

void ShowBarrierMessage()
{
    SetParam("");
    ShowMessage(12);
}

void ShowSpeech(s32 iLine, u32 uCharaKey)
{
    // Characters 18 and 19 use the voice texts of 8 and 9. The swapped key is also what the gauge
    // window receives below.
    if (uCharaKey == GetCharaKey(18)) {
        uCharaKey = GetCharaKey(8);
    } else if (uCharaKey == GetCharaKey(19)) {
        uCharaKey = GetCharaKey(9);
    }
    const char* pszText = GetTableTextByKey(TEXT_KIND_VOICE, uCharaKey, iLine);
    if (pszText != nullptr) {
        // The lock covers just the pointer. There is a single slot, so a second line arriving
        // before the first is taken replaces it.
        std::lock_guard<std::mutex> lock(s_speechLock);
        s_piece.pszPending = pszText;
    }
    // Told even when no text was found, and after the lock has been released.
    GetGaugeWindow().SetSpeech(FindCharaKey(uCharaKey), iLine, true);
}

void ClearSpeech()
{
    // The last text pointer remains, but a timer of 0 keeps DrawSpeech from showing it.
    s_piece.fSpeechTimer = 0.0f;
    std::lock_guard<std::mutex> lock(s_speechLock);
    s_piece.pszPending = nullptr;
}

// ---- module steps

void BindPieceTexture(s32 iPiece, CTexture* pSet)
{
    // An index outside the table is ignored. The pointer is kept, not owned: nothing here frees
    // it.
    if (iPiece >= 0 && iPiece < PIECE_COUNT) {
        s_piece.apTex[iPiece] = pSet;
    }
}

void ResetPieceBindings()
{
    for (const CTexture*& p : s_piece.apTex) {
        p = nullptr;
    }
    s_piece.iMission = 0;
    s_piece.iMessage = 0;
    s_piece.szParam[0] = '\0';
    s_piece.szShown[0] = '\0';
}

void ResetPieces()
{
    s_piece.iShownHits = 0;
    s_piece.iShownDamage = 0;
    s_piece.fHitsSlide = 0.0f;
    s_piece.fDamageSlide = 0.0f;
    s_piece.fDamageHold = 0.0f;
    s_piece.bHitsDrawn = 0;
    s_piece.bHitsRising = 0;
    s_piece.iPartyHighest = 0;
    s_piece.fPartyShown = 0.0f;
    s_piece.fPartySlide = 0.0f;
    // Hides the message, while its number and parameter stay as they were.
    s_piece.fMessageTimer = 0.0f;
    s_piece.pszSpeech = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_speechLock);
        s_piece.pszPending = nullptr;
    }
    s_piece.fSpeechTimer = 0.0f;
    s_piece.fSpeechWidth = 0.0f;
    s_piece.fSpeechHeight = 0.0f;
    // Only mission kind 2 has an information line, and it uses line kind 0.
    s_piece.iInfoKind = GetCurMissionKind() == 2 ? 0 : INFO_KIND_NONE;
    s_piece.bInfoDrawn = 0;
    s_piece.szInfo[0] = '\0';
    if (s_piece.iInfoKind != INFO_KIND_NONE) {
        RebuildInfoLine();
    }
}

void UpdateComboCounters()
{
    const f32 fStep = GetScaledFrameStep();
    const s32 h = GetComboHits();
    if (h <= 0) {
        // The combo is over, but iShownHits keeps the last count so that it can still be read
        // while sliding out.
        s_piece.bHitsRising = 0;
    } else {
        if (h != s_piece.iShownHits) {
            s_piece.bHitsRising = 1;
            s_piece.bHitsDrawn = 1;
            s_piece.iShownHits = h;
        }
        // Renewed at every update with hits, so the damage total stays for the hold time after the
        // combo ends and leaves later than the hit count.
        s_piece.fDamageHold = COMBO_HOLD_TIME;
        s_piece.iShownDamage = GetComboDamage();
    }
    if (s_piece.bHitsRising) {
        s_piece.fHitsSlide = StepToward(s_piece.fHitsSlide, fStep, 10.0f);
    } else {
        s_piece.fHitsSlide -= fStep;
        // Strictly below 0: at a step of 1 a resting counter needs eleven updates, ten to reach 0
        // and one more to be cleared.
        if (s_piece.fHitsSlide < 0.0f) {
            s_piece.iShownHits = 0;
            s_piece.fHitsSlide = 0.0f;
            s_piece.bHitsDrawn = 0;
        }
    }
    if (s_piece.fDamageHold > 0.0f) {
        s_piece.fDamageSlide = StepToward(s_piece.fDamageSlide, fStep, 10.0f);
        s_piece.fDamageHold -= fStep;
    } else {
        s_piece.fDamageSlide -= fStep;
        if (s_piece.fDamageSlide < 0.0f) {
            s_piece.fDamageSlide = 0.0f;
        }
    }
}

void UpdatePartyCounterPiece()
{
    const s32 p = GetPartyCounter();
    // Only a new record counts, so the counter on screen never falls when the party's own count
    // does.
    if (p > s_piece.iPartyHighest) {
        s_piece.iPartyHighest = p;
        s_piece.fPartyShown = StepToward(s_piece.fPartyShown, 60.0f, 180.0f);
    }
    s_piece.fPartySlide = StepToward(s_piece.fPartySlide, GetScaledFrameStep(), 10.0f);
}

void RebuildInfoLine()
{
    if (s_piece.iInfoKind == INFO_KIND_NONE) {
        return;
    }
    s_piece.bInfoDrawn = 1;
    // Kind 0 is the one kind with a line; any other kind is hidden and leaves the old text in
    // place.
    if (s_piece.iInfoKind != 0) {
        s_piece.bInfoDrawn = 0;
        return;
    }
    s32 v = GetMissionDisplayValue();
    if (v < 0) {
        v = 0;
    }
    s32 aiDigits[8];
    s32 n = 0;
    // Digits are taken lowest first, at most eight, and a value of 0 still gives one.
    do {
        aiDigits[n++] = v % 10;
        v /= 10;
    } while (v != 0 && n < 8);
    char szLine[INFO_LINE_BYTES] = {};
    Append(szLine, INFO_LINE_BYTES, GetMissionText("ATO", 0));
    Append(szLine, INFO_LINE_BYTES, " ");
    // Walks back from the highest digit: 45 was stored as 5 4 and is appended as the texts for 4,
    // then 5.
    for (s32 i = n - 1; i >= 0; --i) {
        Append(szLine, INFO_LINE_BYTES, GetMissionText("NUM", aiDigits[i]));
    }
    Append(szLine, INFO_LINE_BYTES, GetMissionText("STAGENORM", s_piece.iInfoKind));
    // The line is put together aside and copied when complete. It changes only when this function
    // is called, not at each draw.
    Copy(s_piece.szInfo, INFO_LINE_BYTES, szLine);
}

void UpdateMessageTimer()
{
    // Counted in real frames: a hit stop or a slow motion must not hold a
    // notice over the fight.
    s_piece.fMessageTimer -= GetFrameStep();
    if (s_piece.fMessageTimer < 0.0f) {
        s_piece.fMessageTimer = 0.0f;
    }
}

void ClearMessageTimer() { s_piece.fMessageTimer = 0.0f; }

void UpdateSpeechTimer()
{
    // Without a partner, or while the partner still speaks, the line stays.
    CActUiPeers& peers = Peers();
    if (!peers.HasPartner() || peers.IsPartnerVoiceBusy()) {
        return;
    }
    // Uses the scaled step, so unlike the message popup a speech line lasts longer in slow motion.
    s_piece.fSpeechTimer -= GetScaledFrameStep();
    if (s_piece.fSpeechTimer < 0.0f) {
        s_piece.fSpeechTimer = 0.0f;
    }
}

// ---- drawing

void DrawComboHits()
{
    if (!s_piece.bHitsDrawn) {
        return;
    }
    const CTexture* pTex = s_piece.apTex[PIECE_COMBO_HITS];
    // Slides in from the left: slide 0 gives -128, just off screen, 5 gives -64 and 10 gives 0.
    const f32 x = (1.0f - s_piece.fHitsSlide / 10.0f) * -128.0f;
    DrawTexQuad(pTex, {x, 140.0f, x + 128.0f, 184.0f}, kLabelUv, kWhite);
    s32 aiDigits[3];
    const s32 n = BuildHitDigits(s_piece.iShownHits, aiDigits);
    // One row per digit count, units first. With three digits the units stand at 68, the tens at
    // 40 and the hundreds at 12.
    static const f32 kOffsets[3][3] = {{40.0f, 0.0f, 0.0f}, {52.0f, 24.0f, 0.0f}, {68.0f, 40.0f, 12.0f}};
    for (s32 i = 0; i < n; ++i) {
        const f32 fX = x + kOffsets[n - 1][i];
        DrawTexQuad(pTex, {fX, 113.0f, fX + 30.0f, 157.0f}, DigitUv(aiDigits[i]), kWhite);
    }
}

void DrawComboDamage()
{
    if (s_piece.fDamageSlide <= 0.0f) {
        return;
    }
    const CTexture* pTex = s_piece.apTex[PIECE_COMBO_DAMAGE];
    const f32 x = (1.0f - s_piece.fDamageSlide / 10.0f) * -160.0f;
    DrawTexQuad(pTex, {x, 209.0f, x + 160.0f, 245.0f}, kLabelUv, kWhite);
    s32 aiGlyphs[12];
    const s32 n = BuildDamageGlyphs(s_piece.iShownDamage, aiGlyphs);
    f32 fWidth = 0.0f;
    for (s32 i = 0; i < n; ++i) {
        fWidth += GlyphWidth(aiGlyphs[i]);
    }
    // Centres the number on x + 72. For 1,234 the widths add up to 80, so the right edge starts at
    // x + 112 and the glyphs are laid leftwards, units first.
    f32 fRight = x + 72.0f + fWidth / 2.0f;
    for (s32 i = 0; i < n; ++i) {
        const f32 w = GlyphWidth(aiGlyphs[i]);
        DrawTexQuad(pTex, {fRight - w, 193.0f, fRight, 221.0f}, DigitUv(aiGlyphs[i]), kWhite);
        fRight -= w;
    }
}

void DrawPartyCounterPiece()
{
    if (s_piece.fPartyShown <= 0.0f) {
        return;
    }
    const CTexture* pTex = s_piece.apTex[PIECE_PARTY];
    // Comes in from the right: at slide 0 the label starts at 964, beyond the 960 wide screen.
    const f32 x = (1.0f - s_piece.fPartySlide / 10.0f) * 192.0f;
    DrawTexQuad(pTex, {772.0f + x, 170.0f, 964.0f + x, 205.0f}, kLabelUv, kWhite);
    s32 aiDigits[4];
    const s32 n = BuildPartyDigits(s_piece.iPartyHighest, aiDigits);
    static const f32 kOffsets[4] = {866.0f, 848.0f, 830.0f, 812.0f};
    for (s32 i = 0; i < n; ++i) {
        const f32 fX = x + kOffsets[i];
        DrawTexQuad(pTex, {fX, 172.0f, fX + GlyphWidth(aiDigits[i]), 199.0f}, DigitUv(aiDigits[i]), kWhite);
    }
}

// The pending text taken, under the lock; null when none.
static const char* TakePendingSpeech()
{
    // Reading and clearing under one lock means a text is taken once, and one arriving just
    // afterwards waits for the next turn.
    std::lock_guard<std::mutex> lock(s_speechLock);
    const char* p = s_piece.pszPending;
    s_piece.pszPending = nullptr;
    return p;
}

void DrawSpeech()
{
    // While a line is still timed the pending text is left in its slot, so a new line waits for
    // the old one to run out.
    const char* pszTaken = s_piece.fSpeechTimer <= 0.0f ? TakePendingSpeech() : nullptr;
    if (pszTaken != nullptr) {
        s_piece.pszSpeech = pszTaken;
        s_piece.fSpeechTimer = SPEECH_TIME;
        f32 afWidths[64] = {};
        const s32 nLines = MeasureText(s_piece.pszSpeech, afWidths, 0.56f, nullptr, 0.56f);
        f32 fWidest = 0.0f;
        for (s32 i = 0; i < nLines && i < 64; ++i) {
            fWidest = afWidths[i] > fWidest ? afWidths[i] : fWidest;
        }
        s32 iLongest = 0;
        s32 iBreaks = 0;
        CountTextLines(s_piece.pszSpeech, &iLongest, &iBreaks);
        // No measured width is available, so it is estimated from the byte count: a longest line
        // of 20 bytes gives 156.8.
        if (fWidest == 0.0f) {
            // Bytes of the longest line.
            s32 iRun = 0;
            for (const char* p = s_piece.pszSpeech; ; ++p) {
                // The terminator closes a run just as a line break does, so the last line is
                // counted before the loop ends.
                if (*p == '\0' || *p == '\n') {
                    iLongest = iRun > iLongest ? iRun : iLongest;
                    if (*p == '\0') {
                        break;
                    }
                    iRun = 0;
                } else {
                    ++iRun;
                }
            }
            fWidest = 7.84f * f32(iLongest);
        }
        s_piece.fSpeechWidth = fWidest;
        // Falls back to the counted breaks when measuring gave no lines: one break makes two
        // lines, 45.92 high.
        s_piece.fSpeechHeight = 22.96f * f32(nLines > 0 ? nLines : iBreaks + 1);
        // This call only prepares the line; drawing starts with the next one.
        return;
    }
    if (s_piece.fSpeechTimer <= 0.0f || s_piece.pszSpeech == nullptr || IsShowMessage() == 0) {
        return;
    }
    // The plate is 50 wider and 16 higher than the text, which starts 25 in and 8 down, leaving
    // equal margins on both sides.
    DrawTexQuad(s_piece.apTex[PIECE_SPEECH],
                {72.0f, 335.0f, 72.0f + s_piece.fSpeechWidth + 50.0f, 335.0f + s_piece.fSpeechHeight + 16.0f},
                {0.0f, 0.0f, 1.0f, 1.0f}, kWhite);
    SetFont(0);
    DrawString(s_piece.pszSpeech, 97.0f, 343.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.56f, 0.56f, 0, 0.0f, 0.0f, 0.0f);
}

void DrawInfoLine()
{
    if (s_piece.iInfoKind == INFO_KIND_NONE || !s_piece.bInfoDrawn) {
        return;
    }
    DrawTexQuad(s_piece.apTex[PIECE_INFO], {808.0f, 150.0f, 960.0f, 171.0f}, {0.59375f, 0.003906f, 1.0f, 0.0625f},
                kWhite);
    SetFont(0);
    // Right aligned at 955, so a longer number grows to the left and keeps 5 clear of the plate's
    // edge.
    DrawString(s_piece.szInfo, 955.0f, 151.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.6f, TEXT_ALIGN_RIGHT, 0.0f, 0.0f,
               0.0f);
}

void DrawMessage()
{
    if (s_piece.fMessageTimer <= 0.0f) {
        return;
    }
    const MessagePlate& r = kMessagePlate;
    DrawTexQuad(s_piece.apTex[PIECE_MESSAGE], {r.x0, r.y0, r.x1, r.y1}, {0.0f, 0.0f, 1.0f, 1.0f}, kWhite);
    // Composed anew at each draw, so a changed number or parameter shows at once.
    ComposeMessage(s_piece.iMessage, GetMissionText("MESS", s_piece.iMessage), s_piece.szParam, s_piece.szShown,
                   MESSAGE_TEXT_BYTES);
    SetFont(0);
    DrawString(s_piece.szShown, 481.0f, (r.y0 + r.y1) * 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.6f,
               TEXT_ALIGN_CENTER | TEXT_VALIGN_CENTER, 0.0f, 0.0f, 0.0f);
}

// ---- read back

s32 GetMessageNumber() { return s_piece.iMessage; }
f32 GetMessageTimer() { return s_piece.fMessageTimer; }
const char* GetMessageParam() { return s_piece.szParam; }
const char* GetShownMessage() { return s_piece.szShown; }
s32 GetShownHits() { return s_piece.iShownHits; }
f32 GetHitsSlide() { return s_piece.fHitsSlide; }
f32 GetDamageSlide() { return s_piece.fDamageSlide; }
s32 GetPartyHighest() { return s_piece.iPartyHighest; }
f32 GetPartyShown() { return s_piece.fPartyShown; }
f32 GetPartySlide() { return s_piece.fPartySlide; }
const char* GetSpeechText() { return s_piece.pszSpeech; }
const char* GetPendingSpeech()
{
    // The lock protects the read of the pointer, not the use the caller makes of it.
    std::lock_guard<std::mutex> lock(s_speechLock);
    return s_piece.pszPending;
}
f32 GetSpeechTimer() { return s_piece.fSpeechTimer; }
s32 GetInfoKind() { return s_piece.iInfoKind; }
const char* GetInfoLine() { return s_piece.szInfo; }
s32 GetMissionIndex() { return s_piece.iMission; }

}  // namespace ActUiCtrl
