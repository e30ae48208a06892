// The scene archive: stage archives found in the registry group "STAGE",
// loaded into "SCENE" over "SCENE_MEM", their "FIELD" header published and
// their raw files bound.
#include <map>
#include <string>

#include "data/game_state.h"
#include "data/scene_archive.h"
#include "packs_fixture.h"
#include "system/name_hash.h"
#include "tools/stage_field_writer.h"

using namespace packstest;

namespace {

// A stage archive: a field model, the four raw files (those given) and a name table.
std::vector<u8> StageArchive(const std::map<std::string, std::vector<u8>>& files)
{
    CCatWriter w;
    w.File(CAT_SECTION_MODEL, "stage_mdl", Raw("model bytes"));
    // A std::map walks its keys in sorted order, so the raw files go in by name and not in the
    // order a test lists them. FIELD, OBJECT, ENEMY, EVENT is written as ENEMY, EVENT, FIELD,
    // OBJECT.
    for (const auto& [name, bytes] : files) {
        w.File(CAT_SECTION_DATA, name, bytes);
    }
    return w.NameTable().Build();
}

// Gives each test a registry with three stages, known global stage data and an archive ready to
// take requests. The archive files themselves are written by the tests.
class SceneArchiveTest : public PacksTest {
protected:
    void SetUp() override
    {
        // The base comes first: it creates the pools, the registry and the loader task that the
        // lines below and every request rely on.
        PacksTest::SetUp();
        ResetGameState();
        // These two marker values show whether a load published anything. A header without a
        // record must turn them into 0 and an empty name, while a refused header must leave them
        // as they are.
        SetStageDataVersion(0xEEEE);
        SetStageDataName("unset");
        CFnameListWriter w;
        // The order of the entries is their position in the group: q1_00 is 0, COLOSSEUM is 1 and
        // q1_01 is 2.
        w.Group("STAGE")
            .Entry({"q1_00"}, "stage/q1_00.cat")
            .Entry({"COLOSSEUM"}, "stage/vs.cat")
            .Entry({"q1_01"}, "stage/q1_01.cat");
        AddList("stage.fnm", w);
        m_Archive.Init();
    }
    // The base TearDown calls this before it releases the pools and checks that no arena bytes are
    // in use, so the archive has to give its memory back here.
    void ReleaseSets() override
    {
        m_Archive.Release();
        ResetGameState();
    }

    // Loads entry n of "STAGE" and reads its header.
    bool LoadStage(s32 n)
    {
        // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
        EXPECT_TRUE(m_Archive.RequestStageArchive(n));
        // The request only queues the load. The header can be read once frames have run and the
        // loader reports that it has finished.
        WaitForLoader();
        return m_Archive.ReadStageHeader();
    }

    SceneArchive m_Archive;
};

const std::vector<u8> kPlacements = Raw("placements: two records");

}  // namespace

TEST_F(SceneArchiveTest, LoadsTheStageByPositionAndPublishesItsHeader)
{
    const std::vector<u8> field =
        CStageFieldWriter().Version(101, 3, "gate_boss").Field("fld_cave", 2).Placements(kPlacements).Build();
    WriteFile("stage/q1_01.cat", StageArchive({{"FIELD", field},
                                               {"OBJECT", Raw("objects")},
                                               {"ENEMY", Raw("enemies")},
                                               {"EVENT", Raw("events")}}));
    // This archive has another field name, so loading the wrong position would show up in the
    // field key. The second half of the test loads it on purpose.
    WriteFile("stage/q1_00.cat", StageArchive({{"FIELD", CStageFieldWriter().Field("fld_other", 1).Build()}}));

    ASSERT_TRUE(LoadStage(2));  // the third entry of the group, whatever its tags

    EXPECT_EQ(GetStageDataVersion(), 101u);
    EXPECT_EQ(std::string(GetStageDataName()), "gate_boss");
    EXPECT_EQ(GetStageFieldKey(), CalcNameHash("fld_cave"));
    EXPECT_EQ(GetStageFieldVariant(), 2u);
    ASSERT_NE(m_Archive.GetReadPos(), nullptr);
    // The global position and the archive's read position are the same pointer, just behind the
    // header.
    EXPECT_EQ(GetStageDataPos(), m_Archive.GetReadPos());
    // Fatal, because the next line builds a vector from this pointer and size.
    ASSERT_EQ(m_Archive.GetReadSize(), s32(kPlacements.size()));
    EXPECT_EQ(std::vector<u8>(m_Archive.GetReadPos(), m_Archive.GetReadPos() + m_Archive.GetReadSize()), kPlacements);
    // A null pointer becomes a readable text, so an unbound file fails the comparison instead of
    // being read.
    const auto Bound = [](const u8* p, s32 iSize) { return p ? std::string(p, p + iSize) : "(null)"; };
    EXPECT_EQ(Bound(m_Archive.GetObjectData(), m_Archive.GetObjectSize()), "objects");
    EXPECT_EQ(Bound(m_Archive.GetEnemyData(), m_Archive.GetEnemySize()), "enemies");
    EXPECT_EQ(Bound(m_Archive.GetEventData(), m_Archive.GetEventSize()), "events");
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iMade, 1) << "the pack's objects are built";
    EXPECT_TRUE(m_Archive.GetSet().IsLoaded(SCENE_PACK_NAME));
    EXPECT_GT(AreaSize(SCENE_POOL_NAME, MEM_KIND_DATA), 0);

    m_Archive.Release();
    EXPECT_TRUE(PoolEmpty(SCENE_POOL_NAME));
    EXPECT_EQ(m_Archive.GetReadPos(), nullptr);
    EXPECT_EQ(m_Archive.GetObjectData(), nullptr);
    EXPECT_EQ(m_Archive.GetEventData(), nullptr);
    EXPECT_EQ(m_aBuilder[CAT_OBJECT_MODEL].iUnloaded, 1);

    // The next stage: a field without a record publishes version 0 and no name.
    m_Archive.Init();
    // The globals still hold 101 and "gate_boss" from the first stage, so the checks below also
    // prove that a header without a record overwrites them.
    ASSERT_TRUE(LoadStage(0));
    EXPECT_EQ(GetStageDataVersion(), 0u);
    EXPECT_EQ(std::string(GetStageDataName()), "");
    EXPECT_EQ(GetStageFieldKey(), CalcNameHash("fld_other"));
    EXPECT_EQ(m_Archive.GetObjectData(), nullptr) << "absent files stay empty";
}

TEST_F(SceneArchiveTest, TheVsStageIsTheColosseumEntry)
{
    // Only this archive exists on disk; the files of the other two entries are never written here.
    WriteFile("stage/vs.cat", StageArchive({{"FIELD", CStageFieldWriter().Field("fld_arena", 0).Build()}}));
    ASSERT_TRUE(m_Archive.RequestVsStageArchive());
    WaitForLoader();
    ASSERT_TRUE(m_Archive.ReadStageHeader());
    EXPECT_EQ(GetStageFieldKey(), CalcNameHash("fld_arena"));
    // The writer was given no placements, so nothing follows the header.
    EXPECT_EQ(m_Archive.GetReadSize(), 0);
}

TEST_F(SceneArchiveTest, NoEntryQueuesNothing)
{
    // Positions run from 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(m_Archive.RequestStageArchive(3));
    EXPECT_FALSE(m_Archive.RequestStageArchive(-1));
    EXPECT_EQ(QueuedRequests(), 0);

    // Without the VS entry.
    ASSERT_TRUE(InitFnameRegistry());
    CFnameListWriter w;
    w.Group("STAGE").Entry({"q1_00"}, "stage/q1_00.cat");
    AddList("stage.fnm", w);
    EXPECT_FALSE(m_Archive.RequestVsStageArchive());
    EXPECT_EQ(QueuedRequests(), 0);

    // A holder that was never given its record.
    SceneArchive blank;
    EXPECT_EQ(blank.GetScenePack(), nullptr);
    // Position 0 is in the list, so the refusal comes from the holder that had no Init.
    EXPECT_FALSE(blank.RequestStageArchive(0));
    EXPECT_EQ(QueuedRequests(), 0);
}

TEST_F(SceneArchiveTest, AMissingOrDamagedFieldPublishesNothingAndTheOtherFilesAreStillBound)
{
    // The longest record name the parser accepts has 19 characters; this one has 24.
    std::vector<u8> damaged = CStageFieldWriter().Version(101, 3, std::string(24, 'n')).Field("fld", 1).Build();
    std::vector<u8> cut = CStageFieldWriter().Version(101, 1).Field("fld_cave", 2).Build();
    cut.resize(cut.size() - 1);  // the reserved word one byte short
    const struct {
        const char* pszWhat;
        std::map<std::string, std::vector<u8>> files;
    } cases[] = {
        {"no FIELD", {{"OBJECT", Raw("objects")}, {"EVENT", Raw("events")}}},
        {"record name too long", {{"FIELD", damaged}, {"OBJECT", Raw("objects")}, {"EVENT", Raw("events")}}},
        {"header cut short", {{"FIELD", cut}, {"OBJECT", Raw("objects")}, {"EVENT", Raw("events")}}},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same path, so position 0 yields a different archive on each
        // pass.
        WriteFile("stage/q1_00.cat", StageArchive(c.files));
        // Release at the end of a pass is followed by a new Init before the next request.
        m_Archive.Init();
        // Only the position is set again per case. The version and name markers from SetUp must
        // survive all three passes.
        SetStageDataPos(nullptr);
        EXPECT_FALSE(LoadStage(0)) << c.pszWhat;
        EXPECT_EQ(GetStageDataPos(), nullptr) << c.pszWhat;
        EXPECT_EQ(GetStageDataVersion(), 0xEEEEu) << c.pszWhat;
        EXPECT_EQ(std::string(GetStageDataName()), "unset") << c.pszWhat;
        EXPECT_EQ(m_Archive.GetReadPos(), nullptr) << c.pszWhat;
        // Binding the other raw files does not depend on the header being readable.
        EXPECT_NE(m_Archive.GetObjectData(), nullptr) << c.pszWhat;
        EXPECT_NE(m_Archive.GetEventData(), nullptr) << c.pszWhat;
        // None of the cases contains an ENEMY file.
        EXPECT_EQ(m_Archive.GetEnemyData(), nullptr) << c.pszWhat;
        m_Archive.Release();
    }
}
