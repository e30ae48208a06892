// A fresh data folder, new-game blocks and recording neighbours for each
// test; everything the save code keeps in module state is reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/data_links.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/save_machine.h"
#include "data/sys_autosave.h"
#include "system/files/temp_folder.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/cfileio.h"
#include "system/cvsync.h"
#include "data/quest_table.h"
#include "data/scenario_tables.h"
#include "tools/flag_table_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/text_table_writer.h"

// The map keeps the last rate set for a category, while the vector keeps the voice bank requests
// in order, repeats included.
class CRecordingSound : public CDataSoundLinks {
public:
    void SetCategoryVolume(s32 iCategory, f32 fRate) override { m_volumes[iCategory] = fRate; }
    void RequestCharaVoiceBank(u32 uKey) override { m_banks.push_back(uKey); }

    std::map<s32, f32> m_volumes;
    std::vector<u32> m_banks;
};

// A slot window that finishes after a set number of polls with a set
// choice and a message box that closes when told.
class CScriptedUi : public CDataUiLinks {
public:
    void OpenSaveWindow(const SaveSlotEntry* pEntries, s32 iCount) override { Open("save", pEntries, iCount); }
    void OpenLoadWindow(const SaveSlotEntry* pEntries, s32 iCount) override { Open("load", pEntries, iCount); }
    // The counter drops after the comparison: with 2 left the polls see 2, 1 and 0, so the third
    // answers true. Nothing here refills it, so a test sets it again before a window that must
    // wait.
    bool IsSaveWindowIdle() override { return m_iPollsLeft-- <= 0; }
    // Any value from 0 up counts as decided, so 50 reaches the machine as a choice it has to
    // refuse itself; -1 is a window closed without one.
    bool IsSlotDecided() override { return m_iChoice >= 0; }
    s32 GetSlotCursor() override { return m_iChoice; }
    void SetSlotTexts(const SaveSlotEntry* pEntries, s32 iCount) override { Open("texts", pEntries, iCount); }
    void MsgBoxSetText(const char* pszText) override { m_texts.push_back(pszText); }
    void MsgBoxOpen(s32 iType) override
    {
        m_iBoxType = iType;
        m_bBoxOpen = true;
    }
    // The box stays open until a test clears m_bBoxOpen, so a flow that waits for it stands still
    // until then.
    bool MsgBoxIsClosed() override { return !m_bBoxOpen; }

    void Open(const char* pszWhat, const SaveSlotEntry* pEntries, s32 iCount)
    {
        m_opened.push_back(pszWhat);
        // Just the pointer is kept: the entries stay the caller's and show its later changes.
        m_pEntries = pEntries;
        m_iEntryCount = iCount;
    }

    s32 m_iPollsLeft = 0;
    s32 m_iChoice = -1;
    std::vector<std::string> m_opened;
    const SaveSlotEntry* m_pEntries = nullptr;
    s32 m_iEntryCount = 0;
    std::vector<std::string> m_texts;
    s32 m_iBoxType = 0;
    bool m_bBoxOpen = false;
};

// The pieces above the data layer: what reached them, in order.
class CTestGame : public CDataGameLinks {
public:
    void ResetStageDisplayCounters() override { m_calls += "counters;"; }
    std::string m_calls;
};

// Text tables by raw-file name ("NAME", "BUKI", ...).
class CTestTexts : public CGameTextLinks {
public:
    ByteView FindTextFile(const char* pszName) override
    {
        // An unknown name gives an empty view. A found one points into the stored vector, so that
        // entry must not change while the view is in use.
        auto it = m_files.find(pszName);
        return it == m_files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    std::map<std::string, std::vector<u8>> m_files;
};

class SaveTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CFileIO::InitTable();
        // The links point at members of this fixture, which is why TearDown takes them back before
        // the members are destroyed.
        SetDataSoundLinks(&m_sound);
        SetDataUiLinks(&m_ui);
        plat::SetGamePlatform(&m_platform);
        m_platform.Init();
        RequestAchievementState();
        m_platform.RunCallbacks();
        // Mode 0 with a step of 1.0 is the baseline for the call counts in the tests: one second
        // is 60 calls.
        SetFrameRateMode(0);
        SetElapsedFrames(1.0f);
        SetDataGameLinks(&m_game);
        // A failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(SetSaveFolder(m_sRoot.c_str()));
        InitSystemData();
        InitGameData(false);
        InitSaveData();
        ClearSetAsideSystemFile();
        ResetGameState();
        GetSysAutoSave().Reset();
        // Taken after InitSystemData, so the autosave compares against the default settings.
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
        ResetDeviceFollow();
        // Cleared last, so a test sees no calls made during the set-up.
        m_game.m_calls.clear();
    }
    void TearDown() override
    {
        // The bound tables lie in vectors of this fixture and are unbound while those still exist.
        BindQuestTable(nullptr, 0);
        BindQuestEvTable(nullptr, 0);
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        EndSystemSaveLoad();
        ClearSaveState();
        ClearSetAsideSystemFile();
        GetSysAutoSave().Reset();
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
        }
        SetDataSoundLinks(nullptr);
        SetDataUiLinks(nullptr);
        plat::SetGamePlatform(nullptr);
        SetFrameRateMode(0);
        SetElapsedFrames(1.0f);
        SetDataGameLinks(nullptr);
        SetSaveFolder(".");
        CFileIO::CloseAll();
        TempFolderTest::TearDown();
    }

    // Steps the machine until it answers (at most iLimit calls); the answer
    // and the number of calls it took.
    s32 RunMachine(s32* piCalls = nullptr, s32 iLimit = 1000)
    {
        // Counting from 1 includes the call that answers. The machine is not ended here, so a test
        // can still look at its mode and step.
        for (s32 i = 1; i <= iLimit; ++i) {
            const s32 iResult = SystemSaveLoadProc();
            if (iResult != SAVE_RESULT_RUNNING) {
                if (piCalls) {
                    *piCalls = i;
                }
                return iResult;
            }
        }
        // The limit ran out; *piCalls keeps its old value.
        return -1;
    }
    // Ends the machine after an answer and after a timeout alike, so the next start finds nothing
    // running.
    s32 Finish(s32 iLimit = 1000)
    {
        const s32 iResult = RunMachine(nullptr, iLimit);
        EndSystemSaveLoad();
        return iResult;
    }
    // The caller sets m_iState to 0 first: a flow that is already idle passes without a step. The
    // assertion returns from this helper, not from the test that called it.
    template <class Flow>
    void RunFlow(Flow& flow, s32 iLimit = 1000)
    {
        for (s32 i = 0; i < iLimit && !flow.IsIdle(); ++i) {
            flow.Step();
        }
        ASSERT_TRUE(flow.IsIdle());
    }
    // Binds text tables: table name, then its entries.
    void BindTexts(const std::map<std::string, std::vector<TextTableEntry>>& tables)
    {
        for (const auto& table : tables) {
            m_texts.m_files[table.first] = WriteTextTable(table.second);
        }
        SetGameTextLinks(&m_texts);
        InitGameTexts();
        BindGameTextTables();
    }
    // Binds a quest table (and a quest-event table) written from records.
    void Quests(const std::vector<QuestDesc>& quests)
    {
        // Stored in the member before binding, so the bytes outlive this call.
        m_questTable = WriteQuestTable(quests);
        BindQuestTable(m_questTable.data(), m_questTable.size());
    }
    void QuestEvs(const std::vector<QuestEvDesc>& records)
    {
        m_questEvTable = WriteQuestEvTable(records);
        BindQuestEvTable(m_questEvTable.data(), m_questEvTable.size());
    }
    void BindFlags(const std::vector<FlagDefDesc>& defs)
    {
        m_flagTable = WriteFlagTable(defs);
        BindFlagTable(m_flagTable.data(), m_flagTable.size());
    }

    CRecordingSound m_sound;
    CScriptedUi m_ui;
    plat::HeadlessGamePlatform m_platform;
    std::vector<u8> m_questTable;
    std::vector<u8> m_questEvTable;
    CTestGame m_game;
    CTestTexts m_texts;
    std::vector<u8> m_flagTable;
};

// The 32-bit word at a byte offset of a block.
inline s32 WordAt(const void* pBase, size_t uOffset)
{
    s32 iValue;
    // Copied rather than read through a cast, because the offset need not be aligned. The caller
    // keeps all four bytes inside the block.
    std::memcpy(&iValue, static_cast<const u8*>(pBase) + uOffset, sizeof(iValue));
    return iValue;
}
