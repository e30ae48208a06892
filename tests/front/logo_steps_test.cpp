// The logo sequence's "STEP" table: records copied from the file's bytes,
// counts that do not fit refused.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "front/logo_task.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "tools/logo_table_writer.h"

namespace {

class LogoSteps : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        GetGameMem()->Init();
    }
    void TearDown() override
    {
        LogoTaskKill(nullptr);
        GetGameMem()->Release();
        TermMemoryArena();
    }
};

TEST_F(LogoSteps, RecordsAreCopiedInFileOrder)
{
    const std::vector<u8> image = WriteLogoSteps({{0, 0x11, 1, 2.0f}, {1, 0x22, 0, 3.5f}});
    ASSERT_EQ(LogoReadSteps(image.data(), static_cast<s32>(image.size())), 2);
    ASSERT_NE(GetLogoStep(1), nullptr);
    EXPECT_EQ(GetLogoStep(0)->uNameKey, 0x11u);
    EXPECT_EQ(GetLogoStep(1)->iKind, 1);
    EXPECT_EQ(GetLogoStep(1)->fSeconds, 3.5f);
    EXPECT_EQ(GetLogoStep(2), nullptr);
    EXPECT_EQ(GetLogoStep(-1), nullptr);
}

TEST_F(LogoSteps, DamagedTablesEndTheSequence)
{
    std::vector<u8> tooMany = WriteLogoSteps({{0, 1, 1, 1.0f}});
    const s32 iHuge = 0x7FFFFFFF;
    std::memcpy(tooMany.data(), &iHuge, sizeof(iHuge));
    std::vector<u8> negative = WriteLogoSteps({{0, 1, 1, 1.0f}});
    const s32 iNegative = -3;
    std::memcpy(negative.data(), &iNegative, sizeof(iNegative));
    std::vector<u8> cut = WriteLogoSteps({{0, 1, 1, 1.0f}, {0, 2, 1, 1.0f}});
    cut.resize(cut.size() - 1);
    const std::vector<u8> empty = WriteLogoSteps({});
    for (const std::vector<u8>* p : std::vector<const std::vector<u8>*>{&tooMany, &negative, &cut, &empty}) {
        EXPECT_EQ(LogoReadSteps(p->data(), static_cast<s32>(p->size())), 0);
        EXPECT_EQ(GetLogoStepCount(), 0);
    }
    EXPECT_EQ(LogoReadSteps(nullptr, 100), 0);
    EXPECT_EQ(LogoReadSteps(empty.data(), 3), 0);
}

// The child's frame word: seconds x frame rate, truncated; times that are
// not a number, negative or beyond 32 bits held; a movie never gets a delay
// of 0 (the movie task would take its name key for a name).
TEST_F(LogoSteps, FramesOfARecordAreHeldToTheChildsWord)
{
    SetFrameRateMode(0);
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    const f32 fInf = std::numeric_limits<f32>::infinity();
    struct Case {
        s32 iKind;
        f32 fSeconds;
        s32 iFrames;
    };
    const Case cases[] = {
        {0, 2.5f, 150}, {1, 2.5f, 150}, {0, 0.0f, 0},        {1, 0.0f, 1},         {1, 0.001f, 1},
        {0, -3.0f, 0},  {1, -3.0f, 1},  {0, fNaN, 0},        {1, fNaN, 1},         {0, fInf, INT32_MAX},
        {1, 1e30f, INT32_MAX},          {0, -fInf, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogoStepFrames(LogoStep{c.iKind, 1, 1, c.fSeconds}), c.iFrames) << c.iKind << " " << c.fSeconds;
    }
}

}  // namespace
