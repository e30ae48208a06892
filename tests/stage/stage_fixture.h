// Shared set-up for the stage tests: a fresh arena and pool list and an
// initialised collision registry, all released again afterwards; and the
// stage's own link answers for the fixtures that run characters, the party
// or the shots on the stage.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chara/chara_links.h"
#include "chara/party_links.h"
#include "chara/shot_emitter.h"
#include "stage/actstage_links.h"
#include "stage/actstage_party_links.h"
#include "stage/ctouchpolymgr.h"
#include "stage/stage_shot_links.h"
#include "system/cgamemem.h"
#include "system/fixed_arena.h"
#include "system/cmemory.h"
#include "tools/touch_mesh_writer.h"

// The stage's answers to the characters, the party and the shots
// ("CharaStage", "PartyStage", "ShotStage": the field, its probes and the
// camera manager among them), registered as the game's start-up registers
// them. A fixture wires them in its set-up and takes them back in its
// tear-down.
inline void WireStageLinks()
{
    SetCharaStageLinks(GetStageCharaLinks());
    SetPartyStageLinks(GetActStagePartyLinks());
    SetShotStageLinks(GetStageShotLinks());
}
inline void UnwireStageLinks()
{
    SetCharaStageLinks(nullptr);
    SetPartyStageLinks(nullptr);
    SetShotStageLinks(nullptr);
}

class StageMemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        GetGameMem()->Init();
        ASSERT_TRUE(SetupArenas());
        ASSERT_TRUE(GetTouchPolyMgr()->Init(CTouchPolyMgr::STAGE_SLOTS));
    }
    void TearDown() override
    {
        GetTouchPolyMgr()->Term();
        GetGameMem()->Release();
        ReleaseArenas();
        EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
        TermMemoryArena();
    }
};

// Bytes kept 16-aligned, as an archive keeps them.
struct AlignedBlock {
    explicit AlignedBlock(const std::vector<u8>& bytes) : words((bytes.size() + 15) / 16)
    {
        if (!bytes.empty()) {
            std::memcpy(words.data(), bytes.data(), bytes.size());
        }
        uSize = static_cast<u32>(bytes.size());
    }
    const void* Data() const { return words.data(); }
    struct alignas(16) Chunk {
        u8 b[16];
    };
    std::vector<Chunk> words;
    u32 uSize = 0;
};

inline Vector4 P(f32 x, f32 y, f32 z)
{
    return Vector4(x, y, z, 1.0f);
}

// A floor square facing up, y = fY, over [x0, x1] x [z0, z1].
inline void AddFloor(CTouchMeshWriter& w, f32 x0, f32 z0, f32 x1, f32 z1, f32 fY, u32 uFlags = TOUCH_GROUND)
{
    w.AddQuad({x0, fY, z0}, {x0, fY, z1}, {x1, fY, z1}, {x1, fY, z0}, uFlags);
}
// A ceiling square facing down.
inline void AddCeiling(CTouchMeshWriter& w, f32 x0, f32 z0, f32 x1, f32 z1, f32 fY)
{
    w.AddQuad({x0, fY, z0}, {x1, fY, z0}, {x1, fY, z1}, {x0, fY, z1}, TOUCH_CEILING);
}
// A wall at x = fX facing -x, over z in [z0, z1] and y in [y0, y1].
inline void AddWallX(CTouchMeshWriter& w, f32 fX, f32 z0, f32 z1, f32 y0, f32 y1, u32 uFlags = TOUCH_WALL)
{
    w.AddQuad({fX, y0, z0}, {fX, y0, z1}, {fX, y1, z1}, {fX, y1, z0}, uFlags);
}
// A wall at z = fZ facing -z, over x in [x0, x1].
inline void AddWallZ(CTouchMeshWriter& w, f32 fZ, f32 x0, f32 x1, f32 y0, f32 y1, u32 uFlags = TOUCH_WALL)
{
    w.AddQuad({x0, y0, fZ}, {x0, y1, fZ}, {x1, y1, fZ}, {x1, y0, fZ}, uFlags);
}
