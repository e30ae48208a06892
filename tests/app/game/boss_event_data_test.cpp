// The demo data's boss events against its enemies: every stage's
// "BossEvent1" or "BossEvent2" names, through its boss key, the canned boss
// scene that plays when its fight ends, and the enemy that scene brings on
// must be one the data set can load; otherwise the scene plays with no one.
// Every line the scene voices must be a cue of the demo's action bank, or
// the line plays silent.
#include <algorithm>
#include <string>
#include <vector>

#include "app/game/title_fixture.h"
#include "base/byte_view.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "data/scene_archive.h"
#include "stage/event_format.h"
#include "system/name_hash.h"
#include "system/seq_table.h"
#include "tools/sound_demo_writer.h"

namespace {

class BossEventDataTest : public TitleFlowTest {};

// The enemy keys the scene's commands spawn (command 20).
std::vector<u32> SpawnedKeys(const CSeqEntry& entry)
{
    std::vector<u32> keys;
    for (s32 i = 0; i < entry.iCount; ++i) {
        if (entry.pCmds[i].iType == 20) {
            keys.push_back(entry.pCmds[i].GetKey(0));
        }
    }
    return keys;
}

// The cue names of the scene's voice lines (command 3).
std::vector<std::string> VoicedCues(const CSeqEntry& entry)
{
    std::vector<std::string> cues;
    for (s32 i = 0; i < entry.iCount; ++i) {
        if (entry.pCmds[i].iType == 3) {
            cues.emplace_back(entry.pCmds[i].GetText(0));
        }
    }
    return cues;
}

}  // namespace

TEST_F(BossEventDataTest, EveryBossEventSpawnsAnEnemyOfTheDataSet)
{
    ASSERT_GE(ReachPressStart(), 0);
    const s32 nStages = CountFnameEntries(STAGE_GROUP_NAME);
    ASSERT_GT(nStages, 0);
    s32 nBossEvents = 0;
    const std::vector<std::string> bankCues = DemoActionCueNames();
    for (s32 n = 0; n < nStages; ++n) {
        SceneArchive archive;
        archive.Init();
        ASSERT_TRUE(archive.RequestStageArchive(n)) << "stage " << n;
        ASSERT_TRUE(RunUntil([] { return IsLoadFinished(); }, 600)) << "stage " << n;
        ASSERT_TRUE(archive.ReadStageHeader()) << "stage " << n;
        const ByteView block(archive.GetEventData(), static_cast<size_t>(archive.GetEventSize()));
        u32 uCount = 0;
        size_t uAt = sizeof(u32);
        ASSERT_TRUE(block.Read(0, &uCount)) << "stage " << n;
        for (u32 i = 0; i < uCount; ++i) {
            EventDef def;
            ASSERT_TRUE(ReadEventRecord(block, &uAt, &def, 0)) << "stage " << n << " record " << i;
            const u32 uBossKey = static_cast<u32>(def.aiInt[EVENT_INT_BOSS_KEY]);
            if (uBossKey == 0) {
                continue;
            }
            ++nBossEvents;
            const CSeqEntry* pScene = FindSeqEntry(uBossKey);
            ASSERT_NE(pScene, nullptr) << "stage " << n << ": a boss event with no scene";
            const std::vector<u32> keys = SpawnedKeys(*pScene);
            ASSERT_FALSE(keys.empty()) << "stage " << n;
            for (u32 uKey : keys) {
                EXPECT_NE(FindFilePathByKey(CalcNameHash("CHARA"), uKey, CalcNameHash("MODEL"), 0, 0), nullptr)
                    << "stage " << n << ": the boss scene's enemy " << std::hex << uKey << " has no model";
                EXPECT_NE(FindFilePathByKey(CalcNameHash("CHARA"), uKey, CalcNameHash("MOTION"), 0, 0), nullptr)
                    << "stage " << n << ": the boss scene's enemy " << std::hex << uKey << " has no motions";
            }
            for (const std::string& sCue : VoicedCues(*pScene)) {
                EXPECT_NE(std::find(bankCues.begin(), bankCues.end(), sCue), bankCues.end())
                    << "stage " << n << ": the boss scene's line " << sCue << " is no cue of the action bank";
            }
        }
        archive.Release();
    }
    // The second story quest's stage and the irregular quest's under the
    // quarry hold one each.
    EXPECT_GE(nBossEvents, 2);
}
