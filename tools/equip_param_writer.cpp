/*
 * Copies equipment and character records into byte tables straight from memory, so the struct
 * layouts are the file format. The four equipment tables share one template and differ only in
 * record type. The character table walks its list twice, first to work out where each block will
 * start, then to write the blocks in the same order.
 */
#include "tools/equip_param_writer.h"

#include "tools/table_bytes.h"

namespace {

template <class Record>
std::vector<u8> WritePart(const std::vector<Record>& records, u32 uOffset)
{
    CTableBytes out;
    out.U32(static_cast<u32>(records.size()));
    out.U32(uOffset);
    // The stored offset matches the records only if uOffset is at least the 8 head bytes; 16 adds
    // eight zeros.
    while (out.Size() < uOffset) {
        out.U8(0);
    }
    for (const Record& record : records) {
        out.Raw(&record, sizeof(record));
    }
    return std::move(out.Bytes());
}

}  // namespace

std::vector<u8> WriteCostumeTable(const std::vector<CostumeParam>& records, u32 uOffset)
{
    return WritePart(records, uOffset);
}

std::vector<u8> WriteWeaponTable(const std::vector<WeaponParam>& records, u32 uOffset)
{
    return WritePart(records, uOffset);
}

std::vector<u8> WriteBodyTable(const std::vector<BodyParam>& records, u32 uOffset)
{
    return WritePart(records, uOffset);
}

std::vector<u8> WriteAccessoryTable(const std::vector<AccessoryParam>& records, u32 uOffset)
{
    return WritePart(records, uOffset);
}

std::vector<u8> WriteCharaParam(const std::vector<CharaParamDesc>& charas, CharaParamLayout* pLayout)
{
    CharaParamLayout layout;
    CTableBytes out;
    out.U32(static_cast<u32>(charas.size()));
    layout.uOffsetArray = static_cast<u32>(CHARA_PARAM_HEAD_SIZE);
    out.U32(layout.uOffsetArray);

    // Blocks follow the offset array directly: two characters give 8 + 2 * 4 = 16.
    u32 uNext = layout.uOffsetArray + static_cast<u32>(charas.size() * sizeof(u32));
    for (const CharaParamDesc& chara : charas) {
        layout.blockOffsets.push_back(uNext);
        out.U32(uNext);
        // Must equal what the second loop writes per character, or every later offset is wrong.
        uNext += static_cast<u32>(CHARA_BLOCK_SIZE + sizeof(CharaParamKey) + sizeof(chara.aSteps) +
                                  chara.rows.size() * sizeof(LevelRow));
    }
    // Relative to the block, so shared by all characters: only the rows vary in length, and they
    // come last.
    const u32 uKeyAt = static_cast<u32>(CHARA_BLOCK_SIZE);
    const u32 uStepsAt = uKeyAt + static_cast<u32>(sizeof(CharaParamKey));
    const u32 uRowsAt = uStepsAt + static_cast<u32>(sizeof(SkillStep) * SKILL_STEP_COUNT);
    for (const CharaParamDesc& chara : charas) {
        out.U32(uKeyAt);
        out.U32(uStepsAt);
        out.U32(uRowsAt);
        out.U32(static_cast<u32>(chara.rows.size()));
        out.Raw(&chara.key, sizeof(chara.key));
        out.Raw(chara.aSteps, sizeof(chara.aSteps));
        for (const LevelRow& row : chara.rows) {
            out.Raw(&row, sizeof(row));
        }
    }
    if (pLayout) {
        *pLayout = layout;
    }
    return std::move(out.Bytes());
}
