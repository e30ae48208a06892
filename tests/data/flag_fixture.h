// A bound "FLAG" table over zeroed stores, released after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/flag_store.h"
#include "tools/flag_table_writer.h"

class FlagTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The stores outlive a test, so each scope is detached from any earlier block and zeroed
        // before the body runs.
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
    }
    void TearDown() override
    {
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
        }
    }
    void Bind(const std::vector<FlagDefDesc>& defs)
    {
        // Held in a member so the bytes stay alive while bound, whether or not the binding points
        // into them.
        m_table = WriteFlagTable(defs);
        BindFlagTable(m_table.data(), m_table.size());
    }

    std::vector<u8> m_table;
};
