/*
 * Serialises attack, action and AI descriptions into flat binary tables, and builds the demo's
 * common attack file. Each builder appends fields to one byte buffer in file order, with the
 * version number first because it decides which later blocks exist. Variable lists carry a count,
 * while fixed tables are padded with zero rows and carry none. The order of the writes is
 * therefore the format itself: moving one shifts everything after it.
 */
#include "atk_data_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/demo_fight_ids.h"
#include "tools/table_bytes.h"

namespace {

// Writes the row count, then the rows' memory as it stands. T must therefore be a plain record
// whose layout, padding included, matches the file. An empty list is just a zero count.
template <class T>
void Counted(CTableBytes* pOut, const std::vector<T>& rows)
{
    pOut->U32(static_cast<u32>(rows.size()));
    if (!rows.empty()) {
        pOut->Raw(rows.data(), rows.size() * sizeof(T));
    }
}

void CueTable(CTableBytes* pOut, const std::vector<std::string>& names)
{
    pOut->U32(static_cast<u32>(names.size()));
    for (const std::string& name : names) {
        // Zeroed first, and the copy stops one byte short, so a name that is too long is cut but
        // still terminated.
        AtkCueRecord r = {};
        std::strncpy(r.szName, name.c_str(), sizeof(r.szName) - 1);
        r.nSlot = 0;
        pOut->Raw(&r, sizeof(r));
    }
}

void SoundTables(CTableBytes* pOut, const AtkSoundSpec& spec)
{
    CueTable(pOut, spec.cues);
    Counted(pOut, spec.sets);
    CueTable(pOut, spec.voiceCues);
}

}  // namespace

// The record must not lie inside pOut, because growing the vector can move its storage.
void AppendRecord(std::vector<u8>* pOut, const void* pRecord, size_t uSize)
{
    const u8* p = static_cast<const u8*>(pRecord);
    pOut->insert(pOut->end(), p, p + uSize);
}

// Gives the same bytes the attack and action builders embed, since all go through SoundTables.
void AppendSoundTables(std::vector<u8>* pOut, const AtkSoundSpec& spec)
{
    CTableBytes bytes;
    SoundTables(&bytes, spec);
    pOut->insert(pOut->end(), bytes.Bytes().begin(), bytes.Bytes().end());
}

std::vector<u8> BuildAttackFile(const AtkFileSpec& spec)
{
    CTableBytes out;
    out.S32(spec.nVersion);
    for (const std::vector<ComboRow>& group : spec.combo) {
        // Counts rows, not steps: each row is written at its full width, unused steps included.
        out.U32(static_cast<u32>(group.size()));
        for (const ComboRow& row : group) {
            out.Raw(row.data(), sizeof(AtkComboStep) * row.size());
        }
    }
    SoundTables(&out, spec.sound);
    out.U32(static_cast<u32>(spec.entries.size()));
    for (const AtkActionEntry& e : spec.entries) {
        Counted(&out, e.motionRows);
        Counted(&out, e.attackRows);
        Counted(&out, e.hitShapes);
        Counted(&out, e.shotPatterns);
        Counted(&out, e.shotBursts);
        Counted(&out, e.hitRows);
        Counted(&out, e.shotRows);
        Counted(&out, e.pushRows);
        // Older versions leave this list out entirely, without even a zero count.
        if (spec.nVersion >= ATK_VERSION_INPUT_ROWS) {
            Counted(&out, e.inputRows);
        }
        Counted(&out, e.frameEvents);
        Counted(&out, e.speedRows);
        Counted(&out, e.statusRows);
        Counted(&out, e.unreadRows);
        Counted(&out, e.hitStopRows);
        Counted(&out, e.valueRanges);
        Counted(&out, e.windowWords);
        Counted(&out, e.nameConds);
    }
    return out.Bytes();
}

std::vector<u8> BuildActionFile(const ActionFileSpec& spec)
{
    CTableBytes out;
    out.S32(spec.nVersion);
    SoundTables(&out, spec.sound);
    for (u32 key : spec.auAttach) {
        out.U32(key);
    }
    // Every list's length comes before the first key, hence two passes over the same lists.
    // Lengths are 16-bit signed, so a list can hold at most 32767 keys.
    for (const std::vector<u32>& list : spec.motionLists) {
        out.S16(static_cast<s16>(list.size()));
    }
    for (const std::vector<u32>& list : spec.motionLists) {
        for (u32 key : list) {
            out.U32(key);
        }
    }
    if (spec.nVersion < ACTION_VERSION_NEW_LAYOUT) {
        for (s32 i = 0; i < ACTION_OLD_BLOCK_BYTES; ++i) {
            out.U8(0);
        }
    }
    // The table has a fixed size and no count: missing rows are written as zeros and rows past
    // ACTION_ROW_COUNT are dropped.
    for (s32 i = 0; i < ACTION_ROW_COUNT; ++i) {
        ActionRow row = {};
        if (size_t(i) < spec.rows.size()) {
            row = spec.rows[size_t(i)];
        }
        out.Raw(&row, sizeof(row));
    }
    // Tests for this exact version, unlike the colour block below, which any version from the new
    // layout on receives.
    if (spec.nVersion == ACTION_VERSION_EVENTS) {
        for (s32 i = 0; i < ACTION_ROW_COUNT; ++i) {
            const ActionEventSpec* pEvents = nullptr;
            // The search runs to the end, so if two specs name the same row the later one wins.
            for (const auto& e : spec.events) {
                if (e.first == i) {
                    pEvents = &e.second;
                }
            }
            out.U32(pEvents != nullptr ? 1u : 0u);
            if (pEvents == nullptr) {
                continue;
            }
            for (s32 l = 0; l < ACTION_EVENT_LIST_COUNT; ++l) {
                const std::vector<u8>& list = pEvents->lists[l];
                // Lists hold raw bytes but the count is in records, so each list's size must be a
                // multiple of its record size.
                out.U32(static_cast<u32>(list.size() / size_t(kActionEventRecordSize[l])));
                out.Raw(list.data(), list.size());
            }
            out.U32(pEvents->uApplyStartRoot);
        }
    }
    if (spec.nVersion >= ACTION_VERSION_NEW_LAYOUT) {
        const s32 nMax = spec.nVersion == ACTION_VERSION_EVENTS ? ACTION_COLOR_MAX : ACTION_COLOR_MAX_OLD;
        // The stored colour count comes from the spec, independent of how many colours it lists;
        // the table after it is always nMax records long.
        out.S32(spec.nColorCount);
        for (s32 i = 0; i < nMax; ++i) {
            ActionColorRecord r = {};
            if (size_t(i) < spec.colors.size()) {
                r = spec.colors[size_t(i)];
            }
            out.Raw(&r, sizeof(r));
        }
    }
    return out.Bytes();
}

std::vector<u8> BuildAiFile(const AiFileSpec& spec)
{
    CTableBytes out;
    out.S32(spec.nVersion);
    out.Raw(spec.abHead, sizeof(spec.abHead));
    for (s32 i = 0; i < AI_LEVEL_ROWS; ++i) {
        std::array<u8, AI_LEVEL_ROW_BYTES> row = {};
        if (size_t(i) < spec.levels.size()) {
            row = spec.levels[size_t(i)];
        }
        out.Raw(row.data(), row.size());
    }
    // A stored count of zero or more replaces the real one without changing the rows written: 5
    // with three actions writes 5, then three rows. A negative value means use the real count.
    out.U32(static_cast<u32>(spec.nStoredCount >= 0 ? size_t(spec.nStoredCount) : spec.actions.size()));
    for (const auto& row : spec.actions) {
        out.Raw(row.data(), row.size());
    }
    return out.Bytes();
}

std::vector<u8> BuildDemoCommonAttackFile()
{
    AtkFileSpec spec;
    spec.nVersion = 103;
    ComboRow row = {};
    // Only the first two steps are filled; the rest of the row stays zero. Both combo groups share
    // this row.
    row[0] = AtkComboStep{2, 0, 1, 0, 0x2};
    row[1] = AtkComboStep{2, 0, 1, 0, 0};
    spec.combo[0] = {row};
    spec.combo[1] = {row};
    spec.sound.cues = {DEMO_ENEMY_HIT_CUE};
    AtkActionEntry e;
    AtkMotionRow motion = {};
    motion.nMotion = 20;
    motion.fSpeed = 1.0f;
    motion.fEnd = -1.0f;
    e.motionRows = {motion};
    AtkAttackRow attack = {};
    attack.fHitStart = 3.0f;
    attack.fHitEnd = 8.0f;
    attack.fRowEnd = -1.0f;
    e.attackRows = {attack};
    AtkHitShape shape = {};
    shape.nSource = -1;
    shape.afOffset[2] = 60.0f;
    shape.fRadius = 40.0f;
    e.hitShapes = {shape};
    AtkHitRow hit = {};
    // The hit row covers the same 3 to 8 span as the attack row above. Its cue 0 is the position
    // of the file's single cue.
    hit.fStart = 3.0f;
    hit.fEnd = 8.0f;
    hit.nHitCount = 1;
    hit.nPower = 100;
    hit.nCue = 0;
    hit.nCueSet = -1;
    hit.anHitEffect[0] = DEMO_FX_ENEMY_HIT;
    hit.anHitEffect[1] = -1;
    hit.fHitStopCode = 65538.0f;
    e.hitRows = {hit};
    spec.entries = {e};
    return BuildAttackFile(spec);
}

bool WriteDemoAttackData(const std::string& sFolder)
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "COMMON_ATK", BuildDemoCommonAttackFile());
    w.NameTable();
    const std::vector<u8> bytes = w.Build();
    const std::filesystem::path path = std::filesystem::path(sFolder) / "boot/act.cat";
    std::error_code ec;
    // The error code is not examined: if the folder can't be made, opening the file fails and the
    // function returns false.
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // Closing comes first in the test so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may reach the disk only then.
    return std::fclose(pFile) == 0 && bWritten;
}
