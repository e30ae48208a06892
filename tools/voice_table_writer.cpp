/*
 * Collects voice-table content in memory through chained setters, then serialises it into one byte
 * vector. Fixed tables are overwritten in place by index, while the row lists grow in call order
 * and keep duplicates. Build reserves the header and directory, appends the block data behind
 * them, and patches in records whose offsets become known only later. It leaves the collected
 * content unchanged, so it can be called again after further setters.
 */
#include "tools/voice_table_writer.h"

#include <cstring>

namespace {

void Align4(std::vector<u8>* pOut)
{
    while (pOut->size() % 4 != 0) pOut->push_back(0);
}

// Returns an offset, not a pointer, because a later append may reallocate the buffer. With 13
// bytes present, padding brings the size to 16 and the data starts there.
template <class T>
u32 Append(std::vector<u8>* pOut, const T* pData, size_t uCount)
{
    Align4(pOut);
    const u32 uOffset = static_cast<u32>(pOut->size());
    const size_t uBytes = uCount * sizeof(T);
    pOut->resize(pOut->size() + uBytes);
    // An empty vector's data() may be null, which memcpy must not receive even for zero bytes.
    if (uBytes != 0) std::memcpy(pOut->data() + uOffset, pData, uBytes);
    return uOffset;
}

template <class T>
void Put(std::vector<u8>* pOut, size_t uOffset, const T& value)
{
    std::memcpy(pOut->data() + uOffset, &value, sizeof(T));
}

}  // namespace

CVoiceTableWriter& CVoiceTableWriter::Line(s32 iSlot, s32 iLine, s16 iCue)
{
    m_aaLine[iSlot][iLine] = iCue;
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Keyed(s16 iSlot, s16 iKey, s16 iCue)
{
    m_keyed.insert(m_keyed.end(), {iSlot, iKey, iCue});
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Dialog(s16 iLo, s16 iHi, s16 iKey, std::vector<s16> cues)
{
    // The count is taken before padding, so three cues give lo, hi, key, 3, the cues, then four
    // zeros. Equal row lengths let Build derive the row count by division.
    m_dialog.insert(m_dialog.end(), {iLo, iHi, iKey, static_cast<s16>(cues.size())});
    cues.resize(VOICE_DIALOG_LINES_MAX, 0);
    m_dialog.insert(m_dialog.end(), cues.begin(), cues.end());
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Sequence(std::vector<s16> cues)
{
    m_sequence.push_back(static_cast<s16>(cues.size()));
    cues.resize(VOICE_SEQUENCE_ROW_WORDS - 1, 0);
    m_sequence.insert(m_sequence.end(), cues.begin(), cues.end());
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Announce(s32 i, s32 iCue)
{
    m_aAnnounce[i] = iCue;
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Announce2(s32 iFlag, s32 i, s32 iCue)
{
    // Two entries per flag: flag 1 with i 0 lands at index 2.
    m_aAnnounce2[iFlag * 2 + i] = iCue;
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Special(s32 i, s32 iCue)
{
    m_aSpecial[i] = iCue;
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Special2(s32 i, s32 iCue)
{
    m_aSpecial2[i] = iCue;
    return *this;
}

CVoiceTableWriter& CVoiceTableWriter::Key(u32 uKey, std::vector<u16> cues, std::map<s32, std::vector<u16>> rows)
{
    m_keys.push_back({uKey, std::move(cues), std::move(rows)});
    return *this;
}

std::vector<u8> CVoiceTableWriter::Build() const
{
    std::vector<u8> out(sizeof(VoiceTableHeader) + VOICE_TABLE_BLOCKS * sizeof(VoiceTableBlock), 0);
    VoiceTableHeader head{VOICE_TABLE_MAGIC, VOICE_TABLE_VERSION, VOICE_TABLE_VERSION,
                          static_cast<u32>(VOICE_TABLE_BLOCKS), 0};
    Put(&out, 0, head);
    std::vector<VoiceTableBlock> blocks(VOICE_TABLE_BLOCKS);
    blocks[VOICE_BLOCK_LINES] = {Append(&out, &m_aaLine[0][0], VOICE_LINE_SLOTS * VOICE_LINES_PER_SLOT),
                                 VOICE_LINE_SLOTS * VOICE_LINES_PER_SLOT};
    blocks[VOICE_BLOCK_KEYED] = {Append(&out, m_keyed.data(), m_keyed.size()), static_cast<u32>(m_keyed.size() / 3)};
    blocks[VOICE_BLOCK_DIALOG] = {Append(&out, m_dialog.data(), m_dialog.size()),
                                  static_cast<u32>(m_dialog.size() / VOICE_DIALOG_ROW_WORDS)};
    blocks[VOICE_BLOCK_SEQUENCE] = {Append(&out, m_sequence.data(), m_sequence.size()),
                                    static_cast<u32>(m_sequence.size() / VOICE_SEQUENCE_ROW_WORDS)};
    blocks[VOICE_BLOCK_ANNOUNCE] = {Append(&out, m_aAnnounce, VOICE_ANNOUNCE_COUNT), VOICE_ANNOUNCE_COUNT};
    blocks[VOICE_BLOCK_ANNOUNCE2] = {Append(&out, m_aAnnounce2, VOICE_ANNOUNCE2_COUNT), VOICE_ANNOUNCE2_COUNT};
    blocks[VOICE_BLOCK_SPECIAL] = {Append(&out, m_aSpecial, VOICE_SPECIAL_COUNT), VOICE_SPECIAL_COUNT};
    blocks[VOICE_BLOCK_SPECIAL2] = {Append(&out, m_aSpecial2, VOICE_SPECIAL2_COUNT), VOICE_SPECIAL2_COUNT};
    // Key records first, their lists and rows after them.
    std::vector<VoiceTableKey> keys(m_keys.size());
    // Reserves the key records as one contiguous run; each is overwritten below once its offsets
    // are known.
    blocks[VOICE_BLOCK_KEYS] = {Append(&out, keys.data(), keys.size()), static_cast<u32>(keys.size())};
    for (size_t k = 0; k < m_keys.size(); ++k) {
        const KeyDesc& desc = m_keys[k];
        VoiceTableKey& rec = keys[k];
        rec.uKey = desc.uKey;
        rec.uCueOffset = Append(&out, desc.cues.data(), desc.cues.size());
        rec.uCueCount = static_cast<u32>(desc.cues.size());
        std::vector<VoiceTableRow> rows(VOICE_KEY_ROWS);
        for (const auto& [iRow, lines] : desc.rows) {
            // Row numbers outside the table are dropped; rows not described keep their
            // value-initialised entry.
            if (iRow >= 0 && iRow < VOICE_KEY_ROWS) {
                rows[static_cast<size_t>(iRow)] = {Append(&out, lines.data(), lines.size()),
                                                   static_cast<u32>(lines.size())};
            }
        }
        // The row table follows its line lists because Append copies it, so every offset must
        // already be filled in.
        rec.uRowOffset = Append(&out, rows.data(), rows.size());
        Put(&out, blocks[VOICE_BLOCK_KEYS].uOffset + k * sizeof(VoiceTableKey), rec);
    }
    // The directory goes in last, over the space reserved at the start, since appending set the
    // block offsets.
    for (s32 i = 0; i < VOICE_TABLE_BLOCKS; ++i) {
        Put(&out, sizeof(VoiceTableHeader) + static_cast<size_t>(i) * sizeof(VoiceTableBlock), blocks[i]);
    }
    // Each Build replaces the layout, so a reference obtained from Layout() then shows the new
    // directory.
    m_layout = blocks;
    return out;
}
