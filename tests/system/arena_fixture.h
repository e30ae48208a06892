// A fresh memory arena for each test, returned at the end.
#pragma once

#include <gtest/gtest.h>

#include "system/cmemory.h"

class ArenaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitMemoryArena()); }
    void TearDown() override
    {
        EXPECT_TRUE(CMemory::CheckHeap());
        TermMemoryArena();
    }

    // 16-byte unit of the data region where a handle's block starts.
    static s64 UnitOf(const MemAllocInfo& info) { return (info.m_pData - CMemory::GetDataBase()) / 16; }
};
