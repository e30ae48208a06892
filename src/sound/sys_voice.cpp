/*
 * Turns requests for spoken lines into cues of the bound voice bank and plays them. A one-shot
 * character line is looked up by slot and line number in the current language's tables and goes
 * through PlaySysVoiceLine, which records the last voice and cue for the stop and query calls.
 * Dialogues and voice sequences are small state machines: a start call picks a table row, and the
 * matching update call prepares, starts and awaits each line in turn. Everything shares s_sv; the
 * dialogue uses the last-voice fields too, while the sequence and the announcements keep their
 * own.
 */
#include "sound/sys_voice.h"

#include "base/link.h"

#include <cstdio>
#include <string>

#include "data/chara_keys.h"
#include "data/config_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/quest_table.h"
#include "platform/state_label.h"
#include "sound/game_sound.h"
#include "sound/se_slots.h"
#include "sound/sound_voice.h"
#include "sound/voice_data.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "system/random_gen.h"

namespace {

constexpr s32 kSlotCount = VOICE_LINE_SLOTS;
// Maps the index of StartDialogByIndex to a dialogue key; several indices share one, for example 4
// and 5 both give key 1.
constexpr s32 kDialogKeys[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4};
constexpr s32 kIndexLines[] = {0, 10, 12, 11, 13};
constexpr s32 kLeaderLines[] = {29, 30, 31, 32};
constexpr s32 kReplyLines[] = {33, 34, 35};
// Quest cues by language (0 English, 1 Japanese), row and index.
constexpr s32 kQuestCues[2][2][4] = {{{249, 250, 251, 252}, {141, 142, 143, 144}},
                                     {{747, 748, 749, 750}, {802, 803, 804, 805}}};
// PlayQuestVoice numbers start here: 12 to 15 become columns 0 to 3 of kQuestCues.
constexpr s32 kQuestCueFirst = 12;
// Pauses between two lines, counted down in scaled frame steps.
constexpr f32 kDialogGap = 5.0f;
constexpr f32 kSequenceGap = 2.0f;
// A counter at or above this value marks the dialogue as finished, and UpdateDialog then does
// nothing.
constexpr s32 kDialogCounterEnd = 7;
// Both the finished mark and the most lines a sequence plays.
constexpr s32 kSequenceCounterEnd = 2;
constexpr f32 kStageSequenceDelay = 60.0f;
constexpr s32 kAnnouncePriority = 4;

template <class T, size_t N>
constexpr s32 CountOf(const T (&)[N])
{
    return static_cast<s32>(N);
}

// The state shared by all entry points below. In the voice, cue and character fields -1 means
// none; the second set-up slot is kept 10 above the first.
struct SysVoiceState {
    s32 nSysVoiceBank = 0;
    s32 nLastVoice = -1;
    s32 nLastCue = -1;
    s32 nVoiceChara = -1;
    s32 nMenuChara = 0;
    s32 nSetupChara = 0;
    s32 nSetupChara2 = 10;
    // Cue of the last leader line, kept so that PlayCharaReplyVoice can cut it off.
    s32 nPendingCue = -1;
    s32 nAnnounceCue = -1;
    s32 nAnnounceVoice = -1;
    s32 nSelector = 0;
    VoicePlayerState dialog = {0, 0, 0.0f, -1, -1.0f, -1, -1, -1};
    VoicePlayerState sequence = {0, 0, 0.0f, -1, -1.0f, -1, -1, -1};
};

CLink<CSysVoiceLinks> s_sysVoiceLinks("SysVoice");
SysVoiceState s_sv;

CSysVoiceLinks& SysVoiceLinks()
{
    return s_sysVoiceLinks.Get();
}

// Looked up on each call, so a change of language counts from the next line on.
const VoiceTables& Tables()
{
    return GetVoiceTables(GetVoiceLanguage());
}

bool IsSlot(s32 iSlot)
{
    return iSlot >= 0 && iSlot < kSlotCount;
}

s32 PlayLineOf(s32 iSlot, s32 iLine)
{
    // Without a cue nothing is played and the last voice and cue stay as they were.
    const s32 iCue = GetCharaLineCue(iSlot, iLine);
    return iCue < 0 ? -1 : PlaySysVoiceLine(iCue);
}

s32 FormSlot(s32 iChara, bool bSecond)
{
    // A character's second form sits 10 slots further on: character 3 is slot 3, or 13 in its
    // second form.
    return bSecond ? iChara + 10 : iChara;
}

// Word w of dialogue row r; 0 outside the rows.
s32 DialogWord(s32 iRow, s32 iWord)
{
    const std::vector<s16>& rows = Tables().dialog;
    // The rows lie end to end in one flat list, so the index is row x row length + word. The row's
    // sign is tested before the list is read.
    const size_t u = static_cast<size_t>(iRow) * VOICE_DIALOG_ROW_WORDS + static_cast<size_t>(iWord);
    return iRow < 0 || u >= rows.size() ? 0 : rows[u];
}

s32 SequenceRows()
{
    // The integer division ignores an incomplete row at the end.
    return static_cast<s32>(Tables().sequence.size() / VOICE_SEQUENCE_ROW_WORDS);
}

s32 SequenceWord(s32 iRow, s32 iWord)
{
    // A row is three words: the number of lines, then up to two cue indices.
    return iRow < 0 || iRow >= SequenceRows() ? 0 : Tables().sequence[static_cast<size_t>(iRow) * 3 + iWord];
}

// A sequence index base + RandInt(3) other than the last one started.
s32 DrawOtherThanLast(s32 iBase)
{
    s32 i = iBase + RandInt(3);
    // Redraws at most 64 times, so the loop ends whatever the generator gives. Should the last
    // index still come out, an unforced StartVoiceSequence refuses it.
    for (s32 iTry = 0; iTry < 64 && i == s_sv.sequence.nLastIndex; ++iTry) {
        i = iBase + RandInt(3);
    }
    return i;
}

}  // namespace

// ---- Banks and keys ----

s32 GetLeaderCharaNo(s32 iFlag) { return SysVoiceLinks().GetLeaderCharaNo(iFlag); }

void SetSysVoiceLinks(CSysVoiceLinks* pLinks)
{
    s_sysVoiceLinks.Set(pLinks);
}

void ResetSysVoice()
{
    // Resets the bank and the last voice only; the dialogue and sequence players have
    // ResetVoicePlayers.
    s_sv.nSysVoiceBank = 0;
    s_sv.nLastVoice = -1;
    s_sv.nLastCue = -1;
}

void BindSysVoiceBank()
{
    s_sv.nSysVoiceBank = FindSoundBank(GetSysVoiceBankName());
}

void SetSysVoiceBank(s32 iSlot)
{
    // Holds until the next BindSysVoiceBank, which PlaySysVoiceLine, the announcements and each
    // dialogue line call. A sequence does not rebind, so it speaks from the bank set here.
    s_sv.nSysVoiceBank = iSlot;
}

s32 GetSysVoiceBank()
{
    return s_sv.nSysVoiceBank;
}

s32 SysVoiceCueId(s32 iCueIndex)
{
    // The bank goes above bit 16 and the cue index into the low 16 bits: bank 2 and index 249 give
    // 0x200F9. Shifting as unsigned keeps a negative bank well defined, and the mask clears the
    // top four bits so the id is not negative.
    return static_cast<s32>((static_cast<u32>(s_sv.nSysVoiceBank) << 16) & 0x0FFFFFFFu) | (iCueIndex & 0xFFFF);
}

u32 GetVoiceCharaKey(u32 uCharaKey)
{
    const s32 iIndex = FindCharaKey(uCharaKey);
    // A key that is not in the character list is handed back unchanged.
    if (iIndex < 0) {
        return uCharaKey;
    }
    // Folds the position in the key list onto the base character. For character 3 the key is then
    // the list's own in language 1, and the hash of "n03en" otherwise.
    const s32 iChara = iIndex % CHARA_COUNT;
    if (GetVoiceLanguage() == 1) {
        return GetCharaKey(iChara);
    }
    char szName[8];
    std::snprintf(szName, sizeof(szName), "n%02den", static_cast<int>(iChara));
    return CalcNameHash(szName);
}

// ---- The last system voice ----

s32 PlaySysVoiceLine(s32 iCueIndex)
{
    // Binds again each time, because SetSysVoiceBank may have pointed the bank elsewhere.
    BindSysVoiceBank();
    // The cue is recorded before the start and stays recorded even if the start fails, when
    // nLastVoice becomes -1.
    s_sv.nLastCue = SysVoiceCueId(iCueIndex);
    s_sv.nLastVoice = SoundPlay(s_sv.nLastCue, nullptr, 1.0f, 0);
    if (s_sv.nLastVoice >= 0) {
        plat::LogVoiceEvent(GetSysVoiceBankName(), std::to_string(iCueIndex).c_str());
    }
    return s_sv.nLastVoice;
}

bool IsSysVoiceSounding()
{
    return SoundIsVoiceSounding(s_sv.nLastVoice);
}

bool IsSysVoicePlaying()
{
    // Asks by cue, where IsSysVoiceSounding asks by voice index, so another voice playing the same
    // cue counts as well.
    return s_sv.nLastCue != -1 && SoundIsCueActive(s_sv.nLastCue);
}

void StopSysVoice()
{
    // Stops by cue and without a fade, so every voice of that cue is cut, not just the last one.
    SoundStopCue(s_sv.nLastCue, 0);
}

void PauseSysVoiceCue(s32 iCueId)
{
    SoundPauseCue(iCueId);
}

void ResumeSysVoiceCue(s32 iCueId)
{
    SoundResumeCue(iCueId);
}

s32 GetLastSysVoice()
{
    return s_sv.nLastVoice;
}

s32 GetLastSysVoiceCue()
{
    return s_sv.nLastCue;
}

// ---- Character lines ----

s32 GetCharaLineCue(s32 iSlot, s32 iLine)
{
    const VoiceTables& t = Tables();
    // -1 covers tables that are not loaded as well as a slot or line out of range. PlayLineOf
    // treats a negative table entry the same way.
    if (!t.bLoaded || !IsSlot(iSlot) || iLine < 0 || iLine >= VOICE_LINES_PER_SLOT) {
        return -1;
    }
    return t.aaLine[iSlot][iLine];
}

s32 PlayCharaLine(s32 iLine)
{
    // With no voice character set this answers 0 and plays nothing, while a missing line answers
    // -1.
    return s_sv.nVoiceChara == -1 ? 0 : PlayLineOf(s_sv.nVoiceChara, iLine);
}

void SetVoiceChara(s32 iSlot)
{
    s_sv.nVoiceChara = iSlot;
}

s32 GetVoiceChara()
{
    return s_sv.nVoiceChara;
}

s32 PlayRandomCharaLine(s32 iLine)
{
    // Neither stops the line before it nor touches the voice character, unlike PlayAnyCharaVoice.
    return PlayLineOf(RandInt(kSlotCount), iLine);
}

s32 PlayAnyCharaVoice(s32 iLine)
{
    // Stops the previous line first, so that two system voices do not overlap. Clearing
    // nVoiceChara afterwards makes PlayCharaLine play nothing until a character is set again.
    StopSysVoice();
    const s32 iVoice = PlayLineOf(GetRandomGen().GetIntRange(0, 17), iLine);
    s_sv.nVoiceChara = -1;
    return iVoice;
}

s32 PlayCharaFormVoice(s32 iChara, bool bSecond, s32 iLine)
{
    StopSysVoice();
    const s32 iVoice = PlayLineOf(FormSlot(iChara, bSecond), iLine);
    s_sv.nVoiceChara = -1;
    return iVoice;
}

s32 PlayCharaSlotVoice(s32 iSlot, s32 iLine)
{
    StopSysVoice();
    const s32 iVoice = PlayLineOf(iSlot, iLine);
    s_sv.nVoiceChara = -1;
    return iVoice;
}

// ---- Fixed entry points ----

s32 PlayMenuVoice() { return PlayAnyCharaVoice(1); }
s32 PlayAnyVoiceLine2() { return PlayAnyCharaVoice(2); }
s32 PlayNoticeVoice() { return PlayAnyCharaVoice(7); }

s32 PlayTitleVoice(s32 iEvent)
{
    static constexpr s32 kTitleLines[] = {0, 10, 12, 11, 13};
    if (iEvent < 0 || iEvent >= s32(sizeof(kTitleLines) / sizeof(kTitleLines[0]))) {
        return 0;
    }
    return PlayAnyCharaVoice(kTitleLines[iEvent]);
}
s32 PlayCharaVoiceLine1(s32 iChara, bool bSecond) { return PlayCharaFormVoice(iChara, bSecond, 1); }
s32 PlaySelectVoice(s32 iChara, bool bSecond) { return PlayCharaFormVoice(iChara, bSecond, 3); }
s32 PlayCharaVoiceLine4(s32 iChara, bool bSecond) { return PlayCharaFormVoice(iChara, bSecond, 4); }

s32 PlayCharaVoiceLine6(s32 iChara, bool bSecond)
{
    // Character -1 stands for "no one in particular" and lets a random slot speak the line.
    return iChara == -1 ? PlayAnyCharaVoice(6) : PlayCharaFormVoice(iChara, bSecond, 6);
}

s32 PlayCharaVoiceByType(s32 iChara, bool bSecond, s32 iType)
{
    RandomGen& rng = GetRandomGen();
    switch (iType) {
    case 0:
        return PlayCharaFormVoice(iChara, bSecond, 16 + rng.GetIntRange(0, 2));
    case 1:
        return PlayCharaFormVoice(iChara, bSecond, 22 + rng.GetIntRange(0, 1));
    case 2:
        return PlayCharaFormVoice(iChara, bSecond, 20 + rng.GetIntRange(0, 1));
    case 3:
        return PlayCharaFormVoice(iChara, bSecond, 19);
    default:
        return -1;
    }
}

s32 PlayCharaSlotLine4(s32 iSlot)
{
    // The slot stays the voice character afterwards, so later PlayCharaLine calls use it; the line
    // before is not stopped.
    s_sv.nVoiceChara = iSlot;
    return PlayCharaLine(4);
}

s32 PlayAnyCharaVoiceByIndex(s32 i)
{
    if (i < 0 || i >= CountOf(kIndexLines)) {
        return -1;
    }
    // The stop is done here because PlayRandomCharaLine does not do it.
    if (IsSysVoicePlaying()) {
        StopSysVoice();
    }
    return PlayRandomCharaLine(kIndexLines[i]);
}

s32 PlayLeaderOrMenuVoice(bool bLeader)
{
    return bLeader ? PlayCharaSlotVoice(SysVoiceLinks().GetLeaderCharaNo(1), 4) : PlayMenuVoice();
}

s32 PlayLeaderOrAnyVoice2(bool bLeader)
{
    // The two branches speak different lines: 1 for the leader, 2 for a random character.
    return bLeader ? PlayCharaSlotVoice(SysVoiceLinks().GetLeaderCharaNo(1), 1) : PlayAnyVoiceLine2();
}

// ---- Menus and set-up ----

void SetMenuVoiceChara(s32 iSlot)
{
    s_sv.nMenuChara = iSlot;
}

s32 PlayMenuKeyVoice(s32 iKey)
{
    const VoiceTables& t = Tables();
    for (size_t u = 0; u + 2 < t.keyed.size() && t.keyed[u] != -1; u += 3) {
        if (t.keyed[u] == s_sv.nMenuChara && t.keyed[u + 1] == iKey) {
            return PlaySysVoiceLine(t.keyed[u + 2]);
        }
    }
    return PlayLineOf(s_sv.nMenuChara, 27);
}

s32 PlayMenuCharaLine28()
{
    return PlayLineOf(s_sv.nMenuChara, 28);
}

void SetSetupVoiceChara(s32 iSlot)
{
    s_sv.nSetupChara = iSlot;
    s_sv.nSetupChara2 = iSlot + 10;
}

s32 PlaySetupVoice(s32 iType)
{
    const s32 i = RandInt(3);
    switch (iType) {
    case 0:
        return PlayLineOf(s_sv.nSetupChara, 36 + i);
    case 1:
        return PlayLineOf(s_sv.nSetupChara, 39 + i);
    case 2:
        return PlayLineOf(s_sv.nSetupChara, 42 + i);
    case 3:
        return PlayLineOf(s_sv.nSetupChara2, 39 + i);
    case 4:
        return PlayLineOf(s_sv.nSetupChara2, 42 + i);
    default:
        return Tables().bLoaded ? PlaySysVoiceLine(0) : -1;
    }
}

s32 PlayRandomSpecialVoice()
{
    // The loaded test comes first, so no draw is made and no table entry read without tables.
    return Tables().bLoaded ? PlaySysVoiceLine(Tables().aSpecial[RandInt(VOICE_SPECIAL_COUNT)]) : -1;
}

s32 PlaySpecialVoice()
{
    StopSysVoice();
    return Tables().bLoaded ? PlaySysVoiceLine(Tables().aSpecial2[0]) : -1;
}

s32 PlayCharaOrSpecialVoice(s32 iChara, bool bFlag)
{
    if (iChara >= 0 && iChara < CHARA_COUNT) {
        return PlayCharaSlotVoice(iChara, bFlag ? 4 : 5);
    }
    StopSysVoice();
    // An id outside the characters uses entries 1 and 2 of this table; entry 0 belongs to
    // PlaySpecialVoice.
    return Tables().bLoaded ? PlaySysVoiceLine(Tables().aSpecial2[bFlag ? 1 : 2]) : -1;
}

// ---- Events ----

s32 PlayEventVoice(s32 iType)
{
    switch (iType) {
    case 0:
        return PlayRandomCharaLine(7);
    case 1:
        return PlayRandomCharaLine(8);
    case 2:
        // Spoken by the voice character set earlier, while most other types draw a slot at random.
        return PlayCharaLine(9);
    case 3:
        return PlayRandomCharaLine(15);
    case 4: {
        s32 iSlot = SysVoiceLinks().GetLeaderCharaNo(1);
        // With two or more in the party, an even draw hands the line to the partner; alone, the
        // leader speaks. The chosen slot stays the voice character.
        if (GetPartyCount() >= 2 && (GetRandomGen().GetPositiveInt() & 1) == 0) {
            iSlot = SysVoiceLinks().GetPartnerCharaNo(1);
        }
        s_sv.nVoiceChara = iSlot;
        return PlayCharaLine(14);
    }
    case 5:
        return PlayRandomCharaLine(1);
    case 6:
        return PlayRandomCharaLine(2);
    default:
        return -1;
    }
}

s32 PlayVoiceByCallbackIndex(s32 i)
{
    if (i == 1) {
        s_sv.nVoiceChara = GetRandomGen().GetPositiveInt() % CHARA_COUNT;
        return PlayEventVoice(1);
    }
    if (i == 2) {
        // Any outfit other than 0 selects the second form's slot: character 4 becomes slot 14.
        s_sv.nVoiceChara = GetPartyCharaId(0) + (GetPartyOutfit(0) != 0 ? 10 : 0);
        return PlayCharaLine(9);
    }
    return -1;
}

s32 PlayLeaderLineByIndex(s32 i)
{
    if (i < 0 || i >= CountOf(kLeaderLines)) {
        return -1;
    }
    const s32 iVoice = PlayCharaSlotVoice(SysVoiceLinks().GetLeaderCharaNo(1), kLeaderLines[i]);
    // The voice has to be checked because nLastCue is set even when the line failed to start.
    s_sv.nPendingCue = iVoice >= 0 ? s_sv.nLastCue : -1;
    return iVoice;
}

s32 PlayCharaReplyVoice(s32 iSlot)
{
    // Needed besides the stop inside PlayCharaSlotVoice: that one reaches the last cue, which is
    // another one if something else was spoken after the leader's line.
    if (s_sv.nPendingCue != -1 && SoundIsCueActive(s_sv.nPendingCue)) {
        SoundStopCue(s_sv.nPendingCue, 0);
    }
    s_sv.nPendingCue = -1;
    return PlayCharaSlotVoice(iSlot, kReplyLines[GetRandomGen().GetIntRange(0, 2)]);
}

s32 GetQuestVoiceCue(s32 iRow, s32 i)
{
    if (iRow < 0 || iRow > 1 || i < 0 || i > 3) {
        return -1;
    }
    // Any language other than 1 uses the first block. Row 1, index 2 is cue 143 there and 804 in
    // language 1.
    return kQuestCues[GetVoiceLanguage() == 1 ? 1 : 0][iRow][i];
}

s32 GetQuestKind()
{
    const s32 iQuest = GetCurQuest();
    // The sign test keeps a negative current quest from matching a lookup that also came out
    // negative.
    if (iQuest >= 0 && iQuest == GetQuestIndexOf(0, 0)) {
        return 0;
    }
    if (iQuest >= 0 && iQuest == GetQuestIndexOf(1, 0)) {
        return 1;
    }
    return 2;
}

s32 PlayQuestVoice(s32 n)
{
    const s32 iRow = GetQuestKind();
    // Number 13 with quest kind 0 gives column 1: cue 250, or 748 in language 1. Kind 2 has no row
    // and yields -1.
    const s32 iCue = GetQuestVoiceCue(iRow, n - kQuestCueFirst);
    if (iCue < 0) {
        return -1;
    }
    // Stopped only once a cue is known, so a refused number leaves the current line playing.
    StopSysVoice();
    return PlaySysVoiceLine(iCue);
}

s32 PlayAnnounce(s32 i)
{
    if (!Tables().bLoaded || i < 0 || i >= VOICE_ANNOUNCE_COUNT) {
        return -1;
    }
    BindSysVoiceBank();
    s_sv.nAnnounceCue = SysVoiceCueId(Tables().aAnnounce[i]);
    // Announcements go through the sound effect slots with a priority and are recorded apart from
    // the last system voice.
    s_sv.nAnnounceVoice = PlaySeSlot(s_sv.nAnnounceCue, kAnnouncePriority, nullptr, nullptr);
    return s_sv.nAnnounceVoice;
}

s32 PlayAnnounce2(s32 i, s32 iFlag)
{
    if (!Tables().bLoaded || i < 0 || i > 1 || iFlag < 0 || iFlag > 1) {
        return -1;
    }
    BindSysVoiceBank();
    // Two entries per flag: flag 1 with i 0 is entry 2.
    s_sv.nAnnounceCue = SysVoiceCueId(Tables().aAnnounce2[iFlag * 2 + i]);
    s_sv.nAnnounceVoice = PlaySeSlot(s_sv.nAnnounceCue, kAnnouncePriority, nullptr, nullptr);
    return s_sv.nAnnounceVoice;
}

bool IsAnnounceActive()
{
    return s_sv.nAnnounceCue != -1 && SoundIsCueActive(s_sv.nAnnounceCue);
}

void StopAnnounce()
{
    // The voice index may belong to another sound once the announcement has ended, so its cue is
    // checked first.
    if (IsAnnounceActive()) {
        SoundStopVoice(s_sv.nAnnounceVoice);
    }
}

// ---- Dialogues ----

void StartDialog(s32 iCharaA, s32 iCharaB, s32 iKey)
{
    VoicePlayerState& d = s_sv.dialog;
    // The table lists a pair with the lower slot first; sorting lets (7, 3) and (3, 7) find the
    // same row.
    const s32 iLo = iCharaA < iCharaB ? iCharaA : iCharaB;
    const s32 iHi = iCharaA < iCharaB ? iCharaB : iCharaA;
    d.nCounter = 0;
    d.nState = 2;
    d.nRow = -1;
    const s32 nRows = static_cast<s32>(Tables().dialog.size() / VOICE_DIALOG_ROW_WORDS);
    // Words 0 to 2 of a row are the two characters and the key, word 3 the number of lines, and
    // the cue indices follow from word 4. A row with no lines ends the table.
    for (s32 r = 0; r < nRows && DialogWord(r, 3) != 0; ++r) {
        if (DialogWord(r, 0) == iLo && DialogWord(r, 1) == iHi && DialogWord(r, 2) == iKey) {
            d.nRow = r;
            break;
        }
    }
    if (d.nRow < 0) {
        d.nState = 0;
    }
}

void StartDialogByIndex(s32 iCharaA, s32 iCharaB, s32 i)
{
    if (i < 0 || i >= CountOf(kDialogKeys)) {
        s_sv.dialog.nState = 0;
        return;
    }
    StartDialog(iCharaA, iCharaB, kDialogKeys[i]);
}

bool IsDialogRunning()
{
    return s_sv.dialog.nState != 0;
}

void StopDialog()
{
    s_sv.dialog.nState = 0;
    StopSysVoice();
}

void CancelDialog()
{
    // Ends the stepping only: a line that has already started plays to its end, whereas StopDialog
    // cuts it.
    s_sv.dialog.nState = 0;
}

void UpdateDialog()
{
    VoicePlayerState& d = s_sv.dialog;
    // States: 0 idle, 1 waiting out the gap, 2 preparing a line, 3 waiting until it can start, 4
    // speaking. The tests below run in that order, so one call can pass through several states.
    if (d.nCounter >= kDialogCounterEnd || d.nState == 0) {
        return;
    }
    if (d.nState == 1) {
        d.fTimer -= GetScaledFrameStep();
        if (d.fTimer > 0.0f) {
            return;
        }
        d.nState = 2;
    }
    if (d.nState == 2) {
        d.nState = 3;
        const s32 iLines = DialogWord(d.nRow, 3);
        const s32 iCue = d.nCounter < VOICE_DIALOG_LINES_MAX && d.nCounter < iLines ? DialogWord(d.nRow, 4 + d.nCounter) : 0;
        // A sequence may have left another bank bound, so each dialogue line binds the system
        // voices again.
        BindSysVoiceBank();
        s_sv.nLastCue = SysVoiceCueId(iCue);
        s_sv.nLastVoice = SoundPrepare(s_sv.nLastCue, nullptr, 1.0f);
    }
    if (d.nState == 3) {
        if (!SoundIsVoiceSounding(s_sv.nLastVoice)) {
            return;
        }
        SoundStartVoice(s_sv.nLastVoice);
        plat::LogVoiceEvent(GetSysVoiceBankName(), std::to_string(DialogWord(d.nRow, 4 + d.nCounter)).c_str());
        d.nState = 4;
    }
    // Voice and cue are checked together: if the voice has gone to another cue, this line counts
    // as finished.
    if (d.nState == 4 && !SoundIsVoiceCueActive(s_sv.nLastVoice, s_sv.nLastCue)) {
        ++d.nCounter;
        if (d.nCounter < DialogWord(d.nRow, 3) && d.nCounter < VOICE_DIALOG_LINES_MAX) {
            d.nState = 1;
            d.fTimer = kDialogGap;
        } else {
            d.nState = 0;
            d.nCounter = kDialogCounterEnd;
        }
    }
}

// ---- Voice sequences ----

namespace {

// The name of the bank the lines are bound to, for the state log: the
// system voices, or the story's voices a VS pick names.
const char* BoundBankName()
{
    // Compares bank indices, since only the index is stored; a bank that is neither of the two
    // gives "?".
    if (FindSoundBank(GetSysVoiceBankName()) == s_sv.nSysVoiceBank) {
        return GetSysVoiceBankName();
    }
    return FindSoundBank(GetAdvVoiceBankName()) == s_sv.nSysVoiceBank ? GetAdvVoiceBankName() : "?";
}

}  // namespace

s32 StartVoiceSequence(s32 i, bool bForce)
{
    VoicePlayerState& s = s_sv.sequence;
    // Unless forced, the sequence started last is refused, even long after it ended, because
    // stopping does not clear nLastIndex.
    if ((!bForce && i == s.nLastIndex) || i < 0 || i >= SequenceRows()) {
        return 0;
    }
    s.nCounter = 0;
    s.nState = 2;
    s.nRow = i;
    s.nLastIndex = i;
    return 1;
}

bool IsVoiceSequencePlaying()
{
    return s_sv.sequence.nVoice >= 0 && s_sv.sequence.nState != 0;
}

void StopVoiceSequence(s32 iFadeFrames)
{
    // The state goes to 0 first, so UpdateVoiceSequence does not move on to the next line once the
    // cue is stopped.
    s_sv.sequence.nState = 0;
    SoundStopCue(s_sv.sequence.nCueId, iFadeFrames);
}

bool PauseVoiceSequence()
{
    // True means there was no active voice to pause; false means the pause was sent.
    if (!SoundIsVoiceActive(s_sv.sequence.nVoice)) {
        return true;
    }
    SoundPauseCue(s_sv.sequence.nCueId);
    return false;
}

bool ResumeVoiceSequence()
{
    if (!SoundIsVoiceActive(s_sv.sequence.nVoice)) {
        return true;
    }
    SoundResumeCue(s_sv.sequence.nCueId);
    return false;
}

void UpdateVoiceSequence()
{
    VoicePlayerState& s = s_sv.sequence;
    // The same five states as in UpdateDialog, with an extra delay before a line is prepared.
    if (s.nCounter >= kSequenceCounterEnd || s.nState == 0) {
        return;
    }
    const f32 fStep = GetScaledFrameStep();
    if (s.nState == 1) {
        s.fTimer -= fStep;
        if (s.fTimer > 0.0f) {
            return;
        }
        s.nState = 2;
    }
    if (s.nState == 2) {
        // Once run down, the delay stays at or below zero, so it holds back the first line and not
        // the second. A delay of 60 at a frame step of 1 lasts 60 calls.
        if (s.fDelay > 0.0f) {
            s.fDelay -= fStep;
            if (s.fDelay > 0.0f) {
                return;
            }
        }
        s.nState = 3;
        // The bank is the one bound last: a VS pick names its own (the
        // story's voices for the first forms) before it starts the line.
        s.nCueId = SysVoiceCueId(SequenceWord(s.nRow, 1 + s.nCounter));
        s.nVoice = SoundPrepare(s.nCueId, nullptr, 1.0f);
    }
    if (s.nState == 3) {
        if (!SoundIsVoiceSounding(s.nVoice)) {
            return;
        }
        SoundStartVoice(s.nVoice);
        plat::LogVoiceEvent(BoundBankName(), std::to_string(SequenceWord(s.nRow, 1 + s.nCounter)).c_str());
        s.nState = 4;
    }
    if (s.nState == 4 && !SoundIsVoiceCueActive(s.nVoice, s.nCueId)) {
        ++s.nCounter;
        // Word 0 is the row's line count; the second limit keeps the counter within the two cue
        // words.
        if (s.nCounter < SequenceWord(s.nRow, 0) && s.nCounter < kSequenceCounterEnd) {
            s.nState = 1;
            s.fTimer = kSequenceGap;
        } else {
            s.nState = 0;
            s.nCounter = kSequenceCounterEnd;
        }
    }
}

void SetVoiceSequenceSelector(s32 n)
{
    s_sv.nSelector = n;
}

void StartStageVoiceSequence()
{
    // Set before the start so that the first line waits; StartVoiceSequence itself leaves fDelay
    // alone.
    s_sv.sequence.fDelay = kStageSequenceDelay;
    StartVoiceSequence(s_sv.nSelector == 8 ? 27 : (s_sv.nSelector == 7 ? 28 : 29), false);
}

// The draw may hit the sequence started last, which is then refused, so this call and the three
// after it can start nothing.
void StartVoiceSequence6() { StartVoiceSequence(6 + RandInt(3), false); }
void StartVoiceSequence9() { StartVoiceSequence(9 + RandInt(3), false); }
void StartVoiceSequence15() { StartVoiceSequence(15 + RandInt(3), false); }
void StartVoiceSequence30() { StartVoiceSequence(30 + RandInt(3), false); }
void StartVoiceSequence12() { StartVoiceSequence(DrawOtherThanLast(12), false); }

void StartVoiceSequence18()
{
    // One draw in two takes sequences 18 to 20, the other 12 to 14; both avoid the last one
    // started.
    if (RandInt(2) != 0) {
        StartVoiceSequence(DrawOtherThanLast(18), false);
    } else {
        StartVoiceSequence12();
    }
}

void RestartVoiceSequence21()
{
    StopVoiceSequence(0);
    // Marks the player as finished. If the start below refuses a repeated index, nothing runs; if
    // it accepts, it sets the counter back to 0.
    s_sv.sequence.nCounter = 2;
    StartVoiceSequence(21 + RandInt(3), false);
}

void RestartVoiceSequence24()
{
    StopVoiceSequence(0);
    s_sv.sequence.nCounter = 2;
    StartVoiceSequence(24 + RandInt(3), false);
}

void ResetVoicePlayers()
{
    // A fresh state supplies the starting values, so they stay defined in one place. Voices
    // already sounding are not stopped, and the bank and last voice are kept.
    const SysVoiceState fresh;
    s_sv.dialog = fresh.dialog;
    s_sv.sequence = fresh.sequence;
}

const VoicePlayerState& GetDialogState()
{
    return s_sv.dialog;
}

const VoicePlayerState& GetSequenceState()
{
    return s_sv.sequence;
}
