// Scenario tables bound straight from writer bytes over zeroed flag stores
// (the flag table through FlagTableTest::Bind), with an empty notice list,
// story mode and no current quest. Every table is forgotten after each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "data/flag_fixture.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/scenario_tables.h"
#include "system/random_gen.h"
#include "tools/scenario_table_writer.h"

class ScenarioTest : public FlagTableTest {
protected:
    void SetUp() override
    {
        FlagTableTest::SetUp();
        ClearUnlockNotices();
        SetGameMode(GAME_MODE_STORY);
        SetCurQuest(-1);
        GetRandomGen().SetState(0);
    }
    void TearDown() override
    {
        BindEventTable(nullptr, 0);
        BindQuestTable(nullptr, 0);
        BindQuestEvTable(nullptr, 0);
        ClearUnlockNotices();
        SetCurQuest(-1);
        FlagTableTest::TearDown();
    }

    void Events(const std::vector<EventDesc>& events)
    {
        m_events = WriteEventTable(events);
        BindEventTable(m_events.data(), m_events.size());
    }
    void Quests(const std::vector<QuestDesc>& quests)
    {
        m_quests = WriteQuestTable(quests);
        BindQuestTable(m_quests.data(), m_quests.size());
    }
    void QuestEvs(const std::vector<QuestEvDesc>& records)
    {
        m_questEvs = WriteQuestEvTable(records);
        BindQuestEvTable(m_questEvs.data(), m_questEvs.size());
    }

    // The kinds of pending notices and their keys, in order.
    static std::vector<UnlockNotice> Notices()
    {
        std::vector<UnlockNotice> out;
        for (s32 i = 0; i < GetUnlockNoticeCount(); ++i) {
            out.push_back(*GetUnlockNoticeEntry(i));
        }
        return out;
    }

    std::vector<u8> m_events;
    std::vector<u8> m_quests;
    std::vector<u8> m_questEvs;
};

inline bool operator==(const UnlockNotice& a, const UnlockNotice& b)
{
    return a.iKind == b.iKind && a.uKey == b.uKey;
}
