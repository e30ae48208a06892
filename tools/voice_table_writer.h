// Writes voice-table files (sound/voice_table.h) from a description in code:
//
//   CVoiceTableWriter w;
//   w.Line(12, 3, 140);                           // slot 12, line 3: cue 140
//   w.Key(CalcNameHash("n03"), {10, 11, 12}, {{6, {0, 2}}, {7, {1}}});
//   std::vector<u8> file = w.Build();
//
// Blocks are written in their id order after the header and the block
// directory, each aligned to 4; Layout() tells where, for tests that damage
// a file on purpose.
#pragma once

#include <map>
#include <vector>

#include "sound/voice_table.h"

class CVoiceTableWriter {
public:
    CVoiceTableWriter& Line(s32 iSlot, s32 iLine, s16 iCue);
    CVoiceTableWriter& Keyed(s16 iSlot, s16 iKey, s16 iCue);
    // {lo, hi, key, count, cues...}; the cues are padded to seven.
    CVoiceTableWriter& Dialog(s16 iLo, s16 iHi, s16 iKey, std::vector<s16> cues);
    CVoiceTableWriter& Sequence(std::vector<s16> cues);
    CVoiceTableWriter& Announce(s32 i, s32 iCue);
    CVoiceTableWriter& Announce2(s32 iFlag, s32 i, s32 iCue);
    CVoiceTableWriter& Special(s32 i, s32 iCue);
    CVoiceTableWriter& Special2(s32 i, s32 iCue);
    // A voice key's cue list and its rows (row -> line indexes).
    CVoiceTableWriter& Key(u32 uKey, std::vector<u16> cues, std::map<s32, std::vector<u16>> rows);

    std::vector<u8> Build() const;
    // The block directory of the last Build.
    const std::vector<VoiceTableBlock>& Layout() const { return m_layout; }

private:
    struct KeyDesc {
        u32 uKey;
        std::vector<u16> cues;
        std::map<s32, std::vector<u16>> rows;
    };
    s16 m_aaLine[VOICE_LINE_SLOTS][VOICE_LINES_PER_SLOT] = {};
    std::vector<s16> m_keyed;
    std::vector<s16> m_dialog;
    std::vector<s16> m_sequence;
    s32 m_aAnnounce[VOICE_ANNOUNCE_COUNT] = {};
    s32 m_aAnnounce2[VOICE_ANNOUNCE2_COUNT] = {};
    s32 m_aSpecial[VOICE_SPECIAL_COUNT] = {};
    s32 m_aSpecial2[VOICE_SPECIAL2_COUNT] = {};
    std::vector<KeyDesc> m_keys;
    mutable std::vector<VoiceTableBlock> m_layout;
};
