/*
 * Turns the bytes of a voice-table file into a VoiceTables that can be indexed directly.
 * ReadVoiceTable checks the header and the block directory first, then copies block after block,
 * and ReadKey follows the nested offsets of one voice key, checking them as it goes. The result
 * grows in a local object and is moved to the caller as the last step, so a refusal at any point
 * leaves the caller's tables empty.
 */
#include "sound/voice_table.h"

namespace {

// The block's elements of uElemSize bytes, when they lie inside the file at
// an aligned offset; with uExact above 0 the count must be exactly that.
bool BlockFits(ByteView file, const VoiceTableBlock& block, size_t uElemSize, u32 uExact)
{
    // The fixed-size blocks are later read by their constant count into plain arrays, so another
    // count is refused here: the line table must state 20 x 45 = 900.
    if (uExact != 0 && block.uCount != uExact) {
        return false;
    }
    return (block.uOffset % 4) == 0 && file.HasArray(block.uOffset, block.uCount, uElemSize);
}

// Results of Read are not looked at, so the caller must have checked the range with HasArray and
// given pOut room for uCount elements. With a count of 0 nothing is touched, which lets an empty
// vector's data() be passed.
template <class T>
void ReadArray(ByteView file, u32 uOffset, u32 uCount, T* pOut)
{
    for (u32 i = 0; i < uCount; ++i) {
        file.Read(uOffset + static_cast<size_t>(i) * sizeof(T), &pOut[i]);
    }
}

// On false *pKey may be half filled; ReadVoiceTable then drops the whole local table.
bool ReadKey(ByteView file, u32 uRecordOffset, VoiceTables::Key* pKey)
{
    VoiceTableKey rec{};
    if (!file.Read(uRecordOffset, &rec) || (rec.uCueOffset % 2) != 0 ||
        !file.HasArray(rec.uCueOffset, rec.uCueCount, sizeof(u16)) || (rec.uRowOffset % 4) != 0 ||
        !file.HasArray(rec.uRowOffset, VOICE_KEY_ROWS, sizeof(VoiceTableRow))) {
        return false;
    }
    pKey->uKey = rec.uKey;
    // The count has passed HasArray by now, so the memory asked for is bounded by what the file
    // really holds.
    pKey->cues.resize(rec.uCueCount);
    ReadArray(file, rec.uCueOffset, rec.uCueCount, pKey->cues.data());
    pKey->rows.resize(VOICE_KEY_ROWS);
    for (u32 r = 0; r < VOICE_KEY_ROWS; ++r) {
        VoiceTableRow row{};
        file.Read(rec.uRowOffset + static_cast<size_t>(r) * sizeof(VoiceTableRow), &row);
        if ((row.uOffset % 2) != 0 || !file.HasArray(row.uOffset, row.uCount, sizeof(u16))) {
            return false;
        }
        std::vector<u16>& lines = pKey->rows[r];
        lines.resize(row.uCount);
        ReadArray(file, row.uOffset, row.uCount, lines.data());
        for (u16 uLine : lines) {
            // Lines index the key's own cue list: with 5 cues, 0 to 4 pass and 5 refuses the file.
            // A key without cues can therefore have only empty rows.
            if (uLine >= rec.uCueCount) {
                return false;  // a line past the key's cue list
            }
        }
    }
    return true;
}

}  // namespace

bool ReadVoiceTable(ByteView file, VoiceTables* pOut)
{
    *pOut = VoiceTables{};
    VoiceTableHeader head{};
    // A file of a newer version is still read when its uMinReader is not above ours. More than
    // nine blocks are accepted too, but the whole directory must fit: 12 blocks need 16 + 12 x 8 =
    // 112 bytes.
    if (!file.Read(0, &head) || head.uMagic != VOICE_TABLE_MAGIC || head.uMinReader > VOICE_TABLE_VERSION ||
        head.uBlockCount < static_cast<u32>(VOICE_TABLE_BLOCKS) ||
        !file.HasArray(sizeof(VoiceTableHeader), head.uBlockCount, sizeof(VoiceTableBlock))) {
        return false;
    }
    VoiceTableBlock aBlock[VOICE_TABLE_BLOCKS];
    ReadArray(file, sizeof(VoiceTableHeader), VOICE_TABLE_BLOCKS, aBlock);
    const bool bFits =
        BlockFits(file, aBlock[VOICE_BLOCK_LINES], sizeof(s16), VOICE_LINE_SLOTS * VOICE_LINES_PER_SLOT) &&
        BlockFits(file, aBlock[VOICE_BLOCK_KEYED], 3 * sizeof(s16), 0) &&
        BlockFits(file, aBlock[VOICE_BLOCK_DIALOG], VOICE_DIALOG_ROW_WORDS * sizeof(s16), 0) &&
        BlockFits(file, aBlock[VOICE_BLOCK_SEQUENCE], VOICE_SEQUENCE_ROW_WORDS * sizeof(s16), 0) &&
        BlockFits(file, aBlock[VOICE_BLOCK_ANNOUNCE], sizeof(s32), VOICE_ANNOUNCE_COUNT) &&
        BlockFits(file, aBlock[VOICE_BLOCK_ANNOUNCE2], sizeof(s32), VOICE_ANNOUNCE2_COUNT) &&
        BlockFits(file, aBlock[VOICE_BLOCK_SPECIAL], sizeof(s32), VOICE_SPECIAL_COUNT) &&
        BlockFits(file, aBlock[VOICE_BLOCK_SPECIAL2], sizeof(s32), VOICE_SPECIAL2_COUNT) &&
        BlockFits(file, aBlock[VOICE_BLOCK_KEYS], sizeof(VoiceTableKey), 0);
    if (!bFits) {
        return false;
    }
    VoiceTables t;
    ReadArray(file, aBlock[VOICE_BLOCK_LINES].uOffset, VOICE_LINE_SLOTS * VOICE_LINES_PER_SLOT, &t.aaLine[0][0]);
    // The count is in triples while the vector holds single s16 values: 10 triples become 30
    // values. Dialogue and sequence rows are widened the same way.
    t.keyed.resize(static_cast<size_t>(aBlock[VOICE_BLOCK_KEYED].uCount) * 3);
    ReadArray(file, aBlock[VOICE_BLOCK_KEYED].uOffset, static_cast<u32>(t.keyed.size()), t.keyed.data());
    t.dialog.resize(static_cast<size_t>(aBlock[VOICE_BLOCK_DIALOG].uCount) * VOICE_DIALOG_ROW_WORDS);
    ReadArray(file, aBlock[VOICE_BLOCK_DIALOG].uOffset, static_cast<u32>(t.dialog.size()), t.dialog.data());
    t.sequence.resize(static_cast<size_t>(aBlock[VOICE_BLOCK_SEQUENCE].uCount) * VOICE_SEQUENCE_ROW_WORDS);
    ReadArray(file, aBlock[VOICE_BLOCK_SEQUENCE].uOffset, static_cast<u32>(t.sequence.size()), t.sequence.data());
    ReadArray(file, aBlock[VOICE_BLOCK_ANNOUNCE].uOffset, VOICE_ANNOUNCE_COUNT, t.aAnnounce);
    ReadArray(file, aBlock[VOICE_BLOCK_ANNOUNCE2].uOffset, VOICE_ANNOUNCE2_COUNT, t.aAnnounce2);
    ReadArray(file, aBlock[VOICE_BLOCK_SPECIAL].uOffset, VOICE_SPECIAL_COUNT, t.aSpecial);
    ReadArray(file, aBlock[VOICE_BLOCK_SPECIAL2].uOffset, VOICE_SPECIAL2_COUNT, t.aSpecial2);
    t.keys.resize(aBlock[VOICE_BLOCK_KEYS].uCount);
    for (u32 i = 0; i < aBlock[VOICE_BLOCK_KEYS].uCount; ++i) {
        if (!ReadKey(file, aBlock[VOICE_BLOCK_KEYS].uOffset + i * static_cast<u32>(sizeof(VoiceTableKey)),
                     &t.keys[i])) {
            return false;
        }
    }
    // The groups are pointed at the rows only now, when no row vector will be resized again. The
    // final move hands over the vectors' buffers without moving the elements, so the pointers stay
    // good in *pOut.
    for (VoiceTables::Key& key : t.keys) {
        for (s32 r = 0; r < VOICE_KEY_ROWS; ++r) {
            key.aGroup[r].pEntries = key.rows[r].empty() ? nullptr : key.rows[r].data();
            // The group's count is a u16, so a row of 70000 lines shows its first 65535 there
            // while the vector keeps them all.
            key.aGroup[r].nCount = static_cast<u16>(key.rows[r].size() > 0xFFFF ? 0xFFFF : key.rows[r].size());
        }
    }
    t.bLoaded = true;
    *pOut = std::move(t);
    return true;
}
