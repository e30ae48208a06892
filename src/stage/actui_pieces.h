// The small pieces of the in-stage display: the combo-hit, combo-damage
// and party counters, the message popup with its mission messages, the
// speech popup and the stage-information line. Each has an update step
// (the display's common part) and a draw step (one of the play elements).
//
// Timers count in scaled frame steps (0.5 a frame at normal speed), but for
// the message popup's, which counts unscaled frame steps.
// Everything here runs on the stage's update thread or in the draw pass.
#pragma once

#include "base/types.h"

class CTexture;

namespace ActUiCtrl {

constexpr s32 MESSAGE_PARAM_BYTES = 32;
constexpr s32 MESSAGE_TEXT_BYTES = 128;  // 127 characters
constexpr s32 INFO_LINE_BYTES = 64;      // 63 characters
constexpr f32 MESSAGE_TIME = 120.0f;  // in frame steps: 4 s, whatever the time scale
// The message popup's plate: a band at the top of the screen between the
// combo counters and the mini-map, clear of the fight in the middle.
struct MessagePlate {
    f32 x0, y0, x1, y1;
};
constexpr MessagePlate kMessagePlate{225.0f, 18.0f, 737.0f, 82.0f};
constexpr f32 SPEECH_TIME = 15.0f;
constexpr f32 COMBO_HOLD_TIME = 180.0f;
constexpr s32 INFO_KIND_NONE = 4;

// Called by the rest of the stage.
void ShowMessage(s32 n);
void ShowMissionMessage();
void SetMission(s32 iIndex);
void ShowGaugeMessage(s32 iMember);
void ShowPartnerMessage();
void ShowItemMessage();
void ShowBarrierMessage();
void ShowSpeech(s32 iLine, u32 uCharaKey);
void ClearSpeech();

// Driven by the module.
enum PieceTexture : s32 { PIECE_COMBO_HITS, PIECE_COMBO_DAMAGE, PIECE_PARTY, PIECE_MESSAGE, PIECE_SPEECH, PIECE_INFO, PIECE_COUNT };
void BindPieceTexture(s32 iPiece, CTexture* pSet);
void ResetPieces();          // counters, info line, message timer, speech
void ResetPieceBindings();   // textures forgotten, mission index cleared
void UpdateComboCounters();
void UpdatePartyCounterPiece();
void RebuildInfoLine();
void UpdateMessageTimer();
void ClearMessageTimer();
void UpdateSpeechTimer();
void DrawComboHits();
void DrawComboDamage();
void DrawPartyCounterPiece();
void DrawSpeech();
void DrawInfoLine();
void DrawMessage();

// Shared rules, also read by checks.
// Glyphs of the combo-damage value (at most 9,999,999), ones first, 10 the
// separator after every third digit with more to come; the count.
s32 BuildDamageGlyphs(s32 iValue, s32* paiGlyphs);
// Digits of the party counter (at most 9999), ones first; the count.
s32 BuildPartyDigits(s32 iValue, s32* paiDigits);
// Digits of the combo hits (at most 999), ones first; the count.
s32 BuildHitDigits(s32 iValue, s32* paiDigits);
// The shown message: n = 6 substitutes the parameter for the entry's one
// "%s" (a "%%" is a percent sign; nothing else of the entry is read as a
// conversion); any other n is the parameter followed by the entry. Cut to
// the capacity, always terminated.
void ComposeMessage(s32 n, const char* pszEntry, const char* pszParam, char* pszOut, s32 iCapacity);

// Read back.
s32 GetMessageNumber();
f32 GetMessageTimer();
const char* GetMessageParam();
const char* GetShownMessage();  // composed at the last draw
s32 GetShownHits();
f32 GetHitsSlide();
f32 GetDamageSlide();
s32 GetPartyHighest();
f32 GetPartyShown();
f32 GetPartySlide();
const char* GetSpeechText();
const char* GetPendingSpeech();
f32 GetSpeechTimer();
s32 GetInfoKind();
const char* GetInfoLine();
s32 GetMissionIndex();

}  // namespace ActUiCtrl
