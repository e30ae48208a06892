/*
 * Builds the demo stages as archives in memory and writes them to disk with the list that maps
 * quest names to them. Each archive gets three raw files, FIELD, ENEMY and EVENT, where FIELD is a
 * stage header followed directly by a placement block. The story, deep and tower stages without a
 * version record share one helper; the arena and the versioned second stage assemble their FIELD
 * themselves. The final function drives the others, writing the archives first and the list last.
 */
#include "tools/stage_archive_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/enemy_scene_writer.h"
#include "tools/event_block_writer.h"
#include "tools/field_archive_writer.h"
#include "tools/fname_list_writer.h"
#include "tools/placement_writer.h"
#include "tools/table_bytes.h"

namespace {

// Appends the low byte first, whatever the host's byte order: 101 becomes 65 00 00 00 in hex.
void PutU32(std::vector<u8>* pOut, u32 v)
{
    for (s32 i = 0; i < 4; ++i) {
        pOut->push_back(static_cast<u8>(v >> (8 * i)));
    }
}

// Creates missing parent folders first, because ofstream does not; a folder that already exists is
// no error. If the open fails, the stream stays in a failed state, the write does nothing and the
// result is false.
bool WriteFile(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// The length goes into one byte, so the name must have at most 255 characters. The result is the
// name's length plus 9 bytes: "abc" with variant 1 gives 03, the three letters, 01 00 00 00 and
// four zero bytes.
std::vector<u8> WriteStageHeader(const char* pszFieldName, u32 uFieldVariant)
{
    std::vector<u8> out;
    const size_t n = std::strlen(pszFieldName);
    out.push_back(static_cast<u8>(n));
    AppendBytes(&out, pszFieldName, n);
    PutU32(&out, uFieldVariant);
    PutU32(&out, 0);
    return out;
}

namespace {

// A stage on the demo field (or another variant of it) with the given
// enemy scenes and events.
std::vector<u8> DemoFieldStage(const std::vector<u8>& enemies, const std::vector<u8>& events,
                               s32 iVariant = DEMO_FIELD_VARIANT)
{
    std::vector<u8> field = WriteStageHeader(DEMO_FIELD_TAG, static_cast<u32>(iVariant));
    // No placed objects: the second story stage has them.
    const std::vector<u8> placements = CPlacementWriter().Build();
    // The placement block follows the header with no separator or length between them, so the
    // header must have exactly its expected size.
    field.insert(field.end(), placements.begin(), placements.end());
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "FIELD", field);
    w.File(CAT_SECTION_DATA, "ENEMY", enemies);
    w.File(CAT_SECTION_DATA, "EVENT", events);
    return w.NameTable().Build();
}

}  // namespace

std::vector<u8> WriteDemoStageArchive(s32 nCrowd)
{
    return DemoFieldStage(BuildDemoEnemySceneBlock(0, nCrowd), WriteDemoEventBlock());
}

std::vector<u8> WriteDemoTowerFloorArchive(s32 iFloor)
{
    return DemoFieldStage(BuildDemoTowerEnemySceneBlock(0, iFloor), WriteDemoTowerEventBlock(iFloor));
}

// The path is relative to the output folder. The list entry and the file's location both come from
// here, which keeps them in step: floor 7 is "stage/tower/floor07.cat" in both.
std::string DemoTowerFloorPack(s32 iFloor)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), "stage/tower/floor%02d.cat", static_cast<int>(iFloor));
    return sz;
}

// Does not go through DemoFieldStage, since that helper always writes DEMO_FIELD_TAG and the arena
// needs its own field name.
std::vector<u8> WriteDemoVsStageArchive()
{
    std::vector<u8> field = WriteStageHeader(DEMO_ARENA_FIELD_TAG, static_cast<u32>(DEMO_FIELD_VARIANT));
    const std::vector<u8> placements = CPlacementWriter().Build();
    field.insert(field.end(), placements.begin(), placements.end());
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "FIELD", field);
    w.File(CAT_SECTION_DATA, "ENEMY", BuildDemoVsEnemySceneBlock(0));
    w.File(CAT_SECTION_DATA, "EVENT", WriteDemoVsEventBlock());
    return w.NameTable().Build();
}

std::vector<u8> WriteDemoStage2Archive()
{
    // The version record first: data version 101 carries the enemies' drops.
    std::vector<u8> field = {4, 'V', 'e', 'r', '.'};
    // The record is the short text "Ver." and two 32-bit words, 13 bytes in front of the ordinary
    // stage header. The enemy block below is built with the same version constant, so change both
    // together.
    PutU32(&field, static_cast<u32>(DEMO_STAGE2_VERSION));
    PutU32(&field, 0);
    const std::vector<u8> header = WriteStageHeader(DEMO_FIELD_TAG, static_cast<u32>(DEMO_FIELD_VARIANT));
    field.insert(field.end(), header.begin(), header.end());
    const std::vector<u8> placements = DemoStage2PlacementBlock();
    field.insert(field.end(), placements.begin(), placements.end());
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "FIELD", field);
    w.File(CAT_SECTION_DATA, "ENEMY", BuildDemoStage2EnemySceneBlock(DEMO_STAGE2_VERSION));
    w.File(CAT_SECTION_DATA, "EVENT", WriteDemoStage2EventBlock());
    return w.NameTable().Build();
}

std::vector<u8> WriteDemoDeepStageArchive()
{
    return DemoFieldStage(BuildDemoDeepEnemySceneBlock(0), WriteDemoDeepEventBlock(), DEMO_DEEP_FIELD_VARIANT);
}

bool WriteDemoStageFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    // A stage is found by the quest's position in the quest table.
    CFnameListWriter list;
    list.Group("STAGE")
        .Entry({"q1_00"}, DEMO_STAGE_PACK)
        .Entry({"q1_01"}, DEMO_STAGE2_PACK)
        .Entry({"q2_05"}, DEMO_DEEP_STAGE_PACK);
    // The tower's floors follow the story's quests in the quest table, the
    // arena comes last.
    bool bOk = true;
    for (s32 f = 0; f < TOWER_DEMO_FLOORS; ++f) {
        char szQuest[16];
        std::snprintf(szQuest, sizeof(szQuest), "floor%02d", static_cast<int>(f));
        list.Entry({szQuest}, DemoTowerFloorPack(f));
        // Once a write has failed, && skips the remaining archives, though the loop still adds
        // their list entries.
        bOk = bOk && WriteFile(root / DemoTowerFloorPack(f), WriteDemoTowerFloorArchive(f));
    }
    list.Entry({"COLOSSEUM"}, DEMO_VS_STAGE_PACK);
    // The list goes last, so it is written only after every archive it names has been written.
    return bOk && WriteFile(root / DEMO_STAGE_PACK, WriteDemoStageArchive()) &&
           WriteFile(root / DEMO_VS_STAGE_PACK, WriteDemoVsStageArchive()) &&
           WriteFile(root / DEMO_STAGE2_PACK, WriteDemoStage2Archive()) &&
           WriteFile(root / DEMO_DEEP_STAGE_PACK, WriteDemoDeepStageArchive()) &&
           WriteFile(root / DEMO_STAGE_LIST, list.Build());
}
