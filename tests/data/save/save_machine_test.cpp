/*
 * Steps the save machine itself, without the flows above it, and compares the files on disk with
 * the blocks in memory. A start call picks the mode, SystemSaveLoadProc is called until it stops
 * answering that it is running, and EndSystemSaveLoad puts the machine away. The tests damage
 * files, inject faults or block paths, then check the answer, the failure reason, the error stream
 * and that neither the live block nor the old file has changed. To prove that a load works, the
 * live data is first set to something other than what the file holds. The local date is pinned, so
 * the dates in headers and lists are the same on each run.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "data/config_data.h"
#include "save_fixture.h"
#include "system/cpaddevice.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/save_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Takes a copy, so a later change to the block does not alter the result. The pointer must have
// DATA_BLOCK_SIZE bytes behind it.
Bytes BlockBytes(const void* pBlock)
{
    const auto* p = static_cast<const unsigned char*>(pBlock);
    return Bytes(p, p + DATA_BLOCK_SIZE);
}

Bytes PayloadOf(const Bytes& file)
{
    // A file no longer than the header block has no payload and gives an empty result instead of a
    // bad range.
    return file.size() > SAVE_HEADER_BLOCK ? Bytes(file.begin() + SAVE_HEADER_BLOCK, file.end()) : Bytes();
}

void SetU32At(Bytes& bytes, size_t uOffset, u32 uValue)
{
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x4000 is stored as 00 40 00 00. The caller makes sure that four
        // bytes exist at the offset.
        bytes[uOffset + i] = static_cast<unsigned char>(uValue >> (8 * i));
    }
}

}  // namespace

// Adds a pinned local date and helpers that run one whole save or load, from the start call to the
// end call, and return the machine's answer.
class SaveMachineTest : public SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        m_date.uYear = 2024;
        m_date.uMonth = 3;
        m_date.uDay = 5;
        // The platform is given the address of the member, so TearDown unpins it while the fixture
        // still exists.
        plat::PinLocalDateTime(&m_date);
    }
    void TearDown() override
    {
        plat::PinLocalDateTime(nullptr);
        SaveTest::TearDown();
    }

    // A slot save through the window, the player choosing the slot.
    s32 SaveSlot(s32 iSlot)
    {
        // m_iPollsLeft is left as the test set it, so the window may close at once or after some
        // polls.
        m_ui.m_iChoice = iSlot;
        StartGameSave();
        return Finish();
    }
    s32 LoadSlot(s32 iSlot)
    {
        m_ui.m_iChoice = iSlot;
        StartGameLoad();
        return Finish();
    }
    s32 SaveSystem()
    {
        StartSystemSave(SYS_SAVE_KIND_ALL);
        return Finish();
    }
    s32 LoadSystem()
    {
        StartSystemLoad();
        return Finish();
    }
    std::string SlotName(s32 iSlot) const
    {
        char szName[32];
        GetSaveFileName(iSlot, szName, sizeof(szName));
        return szName;
    }

    plat::LocalDateTime m_date;
};

TEST_F(SaveMachineTest, FileNamesAndPaths)
{
    EXPECT_EQ(SlotName(0), "zavd_00.dat");
    EXPECT_EQ(SlotName(49), "zavd_49.dat");
    EXPECT_EQ(SlotName(SAVE_SYSTEM_FILE_INDEX), "zavd_sys.dat");
    char szName[8] = "x";
    // A refused index also empties the buffer: the "x" must not survive as a name.
    EXPECT_FALSE(GetSaveFileName(51, szName, sizeof(szName)));
    EXPECT_STREQ(szName, "");
    // Seven characters and the terminator fill the eight bytes. A cut name still answers true, so
    // the answer does not prove that the name is complete.
    EXPECT_TRUE(GetSaveFileName(7, szName, sizeof(szName)));
    EXPECT_STREQ(szName, "zavd_07");  // cut to the buffer

    char szPath[SAVE_PATH_CHARS];
    ASSERT_TRUE(MakeSaveFilePath(3, szPath, sizeof(szPath)));
    EXPECT_EQ(std::string(szPath), At("zavd_03.dat"));
    EXPECT_FALSE(MakeSaveFilePath(-1, szPath, sizeof(szPath)));
    // Unlike a name, a path that does not fit is refused: the file name alone has 11 characters,
    // more than 10 bytes can hold.
    EXPECT_FALSE(MakeSaveFilePath(3, szPath, 10));
    // A folder that is too long is refused and the earlier one stays in force.
    EXPECT_FALSE(SetSaveFolder(std::string(300, 'a').c_str()));
    EXPECT_STREQ(GetSaveFolder(), m_sRoot.c_str());
}

TEST_F(SaveMachineTest, NoStepFunctionAnswersFinished)
{
    // Stepping without a start answers finished at once, so a loop that waits for the end cannot
    // hang.
    EXPECT_EQ(SystemSaveLoadProc(), SAVE_RESULT_DONE);
    EXPECT_FALSE(IsSaveRunning());
}

// The write waits one second of accumulated frame steps after the choice.
TEST_F(SaveMachineTest, GameSaveWaitsOneSecondBeforeTheWrite)
{
    struct Case {
        f32 fFrames;
        s32 iRate;
        s32 iWaitCalls;
    };
    // The calls are the rate divided by the frame step: 60 / 3.0 is 20, 60 / 2.5 is 24, and at
    // rate 30 with a step of 1.0 it is 30.
    const Case cases[] = {{1.0f, 60, 60}, {3.0f, 60, 20}, {1.0f, 30, 30}, {2.5f, 60, 24}};
    for (const Case& c : cases) {
        // The file of the round before would make the exists check true too early.
        std::filesystem::remove(At("zavd_04.dat"));
        SetFrameRateMode(c.iRate == 30 ? 1 : 0);
        SetElapsedFrames(c.fFrames);
        m_ui.m_iPollsLeft = 2;
        m_ui.m_iChoice = 4;
        StartGameSave();
        // Open, three polls of the window, the choice.
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(SystemSaveLoadProc(), SAVE_RESULT_RUNNING);
        }
        ASSERT_EQ(GetSaveStep(), SAVE_STEP_WAIT_WRITE);
        // One call fewer than the wait needs: the file must still be missing after these, and the
        // next call writes it.
        for (int i = 1; i < c.iWaitCalls; ++i) {
            ASSERT_EQ(SystemSaveLoadProc(), SAVE_RESULT_RUNNING);
        }
        EXPECT_FALSE(std::filesystem::exists(At("zavd_04.dat"))) << c.fFrames << "@" << c.iRate;
        EXPECT_EQ(SystemSaveLoadProc(), SAVE_RESULT_RUNNING);
        EXPECT_TRUE(std::filesystem::exists(At("zavd_04.dat"))) << c.fFrames << "@" << c.iRate;
        s32 iCalls = 0;
        EXPECT_EQ(RunMachine(&iCalls), SAVE_RESULT_DONE);
        // Three more calls follow the write, the answering one included; a new step in the machine
        // changes this number.
        EXPECT_EQ(iCalls, 3);
        EndSystemSaveLoad();
    }
}

TEST_F(SaveMachineTest, GameSaveWritesTheChosenSlot)
{
    // A value that differs from the fresh block, so the payload comparison covers more than
    // defaults.
    GetGameData()->aiMedalCounts[3] = 17;
    ASSERT_EQ(SaveSlot(4), SAVE_RESULT_DONE);
    EXPECT_EQ(m_ui.m_opened, std::vector<std::string>{"save"});
    EXPECT_EQ(m_ui.m_iEntryCount, SAVE_SLOT_COUNT);
    EXPECT_EQ(GetLastSaveSlot(), 4);

    const Bytes file = ReadBytes("zavd_04.dat");
    ASSERT_EQ(file.size(), static_cast<size_t>(SAVE_HEADER_BLOCK + DATA_BLOCK_SIZE));
    EXPECT_EQ(PayloadOf(file), BlockBytes(GetGameData()));
    SaveHeader header;
    ASSERT_TRUE(DecodeSaveHeader(ByteView(file.data(), file.size()), &header));
    EXPECT_STREQ(header.szTitle, "Zavorine");
    // The number shown to the player starts at 1, so slot 4 reads 05. rfind with position 0 tests
    // the beginning of the text only.
    EXPECT_EQ(std::string(header.szDescription).rfind("Save Data  -05-\n", 0), 0u) << header.szDescription;
    EXPECT_EQ(header.uPayloadLength, static_cast<u32>(DATA_BLOCK_SIZE));

    // The list of the next save shows it.
    ReadSlotHeaders();
    EXPECT_STREQ(GetSlotEntry(4)->szDate, "2024/03/05");
    EXPECT_EQ(GetSlotEntry(4)->uUsed, 1);
    EXPECT_STREQ(GetSlotEntry(4)->szDescription, header.szDescription);
    // A slot without a file is still an entry, marked by the date NONE, an empty text and a used
    // mark of 0.
    EXPECT_STREQ(GetSlotEntry(0)->szDate, "NONE");
    EXPECT_STREQ(GetSlotEntry(0)->szDescription, "");
    EXPECT_EQ(GetSlotEntry(0)->uUsed, 0);
    // Slots run from 0 to 49; 50 has no entry and gives null.
    EXPECT_EQ(GetSlotEntry(50), nullptr);
}

TEST_F(SaveMachineTest, DescriptionOfASlotSave)
{
    BindTexts({{"NAME",
                {TextEntry("SAVE_PLAYTIME", "Time"), TextEntry("SAVE_LEVEL", "Lv"), TextEntry("SAVE_NAME_ST", "("),
                 TextEntry("SAVE_NAME_ED", ")"), TextEntry("n02", "Nina"), TextEntry("SAVE_QUEST", "Quest"),
                 TextEntry("SAVE_TOWER", "Tower"), TextEntry("SAVE_PEOPLE", " people")}}});
    // Play time counts sixtieths of a second. 3723 seconds are 3600 + 2 * 60 + 3, shown as
    // 1:02:03.
    GetGameData()->fPlayTime = 60.0f * 3723.0f;
    SetFormLevelExp(2, 12, 0, false);
    // Three of eight counted quests cleared.
    std::vector<FlagDefDesc> flags;
    std::vector<QuestEvDesc> records;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "qe" + std::to_string(i);
        flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, name});
        records.push_back({.name = name, .iCategory = 0, .iCounted = 1});
    }
    // Must stay out of the sum: 3 of 8 is 37.5%, while counting this record as well would give 3
    // of 9.
    records.push_back({.name = "uncounted", .iCategory = 0, .iCounted = 0});
    BindFlags(flags);
    QuestEvs(records);
    for (int i = 0; i < 3; ++i) {
        SetFlag(("qe" + std::to_string(i)).c_str(), 1);
    }
    // Slot 9 appears as 10 in the first line.
    SetLastSaveSlot(9);
    char szText[SAVE_DESCRIPTION_CHARS];
    BuildSaveDescription(szText, sizeof(szText));
    EXPECT_STREQ(szText, "Save Data  -10-\nTime:1:02:03\nLv:12(Nina)\nQuest:37.5%");

    // Two characters with a best floor of 50 give "2 people". Before these calls the tower line is
    // left out altogether.
    RaiseBestTowerFloor(1, 50);
    RaiseBestTowerFloor(5, 50);
    BuildSaveDescription(szText, sizeof(szText));
    EXPECT_STREQ(szText, "Save Data  -10-\nTime:1:02:03\nLv:12(Nina)\nQuest:37.5%\nTower:2 people");

    // Cut, never overrun.
    char szSmall[20];
    // Room for 19 characters and the terminator: 15 for "Save Data  -10-", one for the line break
    // and three for "Tim".
    BuildSaveDescription(szSmall, sizeof(szSmall));
    EXPECT_STREQ(szSmall, "Save Data  -10-\nTim");
}

TEST_F(SaveMachineTest, LongHeaderDescriptionIsCutInTheList)
{
    SaveHeader header{};
    std::snprintf(header.szTitle, sizeof(header.szTitle), "Zavorine");
    // The header was zeroed above, so the byte after the 700 letters ends the text.
    std::memset(header.szDescription, 'd', 700);
    Bytes payload(DATA_BLOCK_SIZE, 0);
    SaveFileRequest request;
    const std::string sPath = At("zavd_12.dat");
    request.pszPath = sPath.c_str();
    request.pPayload = payload.data();
    request.iPayloadLength = DATA_BLOCK_SIZE;
    request.pHeader = &header;
    ASSERT_EQ(GetSaveFile().Write(request), 0);

    RefreshSlotList();
    EXPECT_EQ(m_ui.m_opened, std::vector<std::string>{"texts"});
    // The list entry holds 511 characters and a terminator, while GetSlotDescription still gives
    // all 700.
    EXPECT_EQ(std::strlen(GetSlotEntry(12)->szDescription), 511u);
    EXPECT_EQ(std::strlen(GetSlotDescription(12)), 700u);
    EXPECT_EQ(GetSlotDescription(50), nullptr);
}

TEST_F(SaveMachineTest, FailedOrCancelledSaveKeepsTheOldFile)
{
    GetGameData()->aiMedalCounts[0] = 1;
    ASSERT_EQ(SaveSlot(3), SAVE_RESULT_DONE);
    const Bytes before = ReadBytes("zavd_03.dat");

    // Memory now differs from the file, so a partly replaced file would show in the comparison
    // below.
    GetGameData()->aiMedalCounts[0] = 2;
    plat::InjectWriteFault(100);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveSlot(3), SAVE_RESULT_FAILED);
    const std::string sErrors = testing::internal::GetCapturedStderr();
    // Cleared before the file is read back, so the injected fault cannot touch the test's own
    // reads.
    plat::ClearFileFaults();
    EXPECT_EQ(ReadBytes("zavd_03.dat"), before);
    // Told apart from backing out, and named on the error stream.
    EXPECT_EQ(GetSaveFailure(), SAVE_FAILURE_WRITE);
    EXPECT_NE(sErrors.find("zavd_03.dat could not be written"), std::string::npos) << sErrors;

    SetLastSaveSlot(3);
    // The first of the next two saves uses this poll up; for the second the window is idle at
    // once.
    m_ui.m_iPollsLeft = 1;
    EXPECT_EQ(SaveSlot(-1), SAVE_RESULT_FAILED);  // window closed without a choice
    // Backing out and a failed write share the same result, so a caller that wants to tell the
    // player has to ask GetSaveFailure.
    EXPECT_EQ(GetSaveFailure(), SAVE_FAILURE_NONE);
    // 50 counts as decided for the window, so it is the machine that refuses it: no file is made
    // and the last slot stays 3.
    EXPECT_EQ(SaveSlot(50), SAVE_RESULT_FAILED);  // not a slot
    EXPECT_EQ(GetLastSaveSlot(), 3);
    EXPECT_EQ(ReadBytes("zavd_03.dat"), before);
    EXPECT_FALSE(std::filesystem::exists(At("zavd_50.dat")));
}

TEST_F(SaveMachineTest, GameLoadTakesTheSlot)
{
    SetFormLevelExp(3, 44, 1234, true);
    AddUnlockNotice(1, 99);
    ASSERT_EQ(SaveSlot(2), SAVE_RESULT_DONE);
    const Bytes saved = BlockBytes(GetGameData());

    // The block and the last slot are both reset, so the values checked below can only come from
    // the file.
    InitGameData(false);
    SetLastSaveSlot(-1);
    m_ui.m_iChoice = 2;
    StartGameLoad();
    EXPECT_EQ(GetSaveMode(), SAVE_MODE_GAME_LOAD);
    // Run without Finish because the window word is read before the machine is ended.
    ASSERT_EQ(RunMachine(), SAVE_RESULT_DONE);
    EXPECT_EQ(GetSaveWindowWord(), 0);
    EndSystemSaveLoad();
    EXPECT_EQ(BlockBytes(GetGameData()), saved);
    EXPECT_EQ(GetLastSaveSlot(), 2);
    EXPECT_EQ(GetCharaData(3)->aForms[1].iLevel, 44);
    // The arguments are the other way round from AddUnlockNotice, which took kind 1 first and then
    // key 99.
    EXPECT_TRUE(FindUnlockNotice(99, 1));
    EXPECT_EQ(m_ui.m_opened.back(), "load");

    // A slot without a file.
    EXPECT_EQ(LoadSlot(30), SAVE_RESULT_FAILED);
    // A load that finds no file leaves the loaded game untouched.
    EXPECT_EQ(BlockBytes(GetGameData()), saved);
}

// Damaged slot files: the load answers 2 and the block stays as it was.
TEST_F(SaveMachineTest, DamagedSlotFilesAreRefused)
{
    ASSERT_EQ(SaveSlot(0), SAVE_RESULT_DONE);
    const Bytes good = ReadBytes("zavd_00.dat");
    struct Case {
        const char* pszWhat;
        Bytes file;
    };
    // Here the header agrees with the file, 100 bytes each, so the refusal has to come from the
    // payload being smaller than a game block.
    Bytes shortPayload(good.begin(), good.begin() + SAVE_HEADER_BLOCK + 100);
    SetU32At(shortPayload, offsetof(SaveHeader, uPayloadLength), 100);
    // The opposite case: the header still promises a whole block but the file ends after 0x4000
    // payload bytes.
    Bytes cutShort(good.begin(), good.begin() + SAVE_HEADER_BLOCK + 0x4000);
    Bytes otherVersion = good;
    // The version is the first word of the payload, directly behind the header block.
    SetU32At(otherVersion, SAVE_HEADER_BLOCK, 99);
    const Case cases[] = {
        {"header only", Bytes(good.begin(), good.begin() + SAVE_HEADER_BLOCK)},
        {"short payload", shortPayload},
        {"cut short", cutShort},
        {"other version", otherVersion},
        {"ten bytes", Bytes(10, 1)},
        {"empty", Bytes()},
    };
    InitGameData(false);
    // Level 77 marks the live block; a load that copied part of a damaged file would change the
    // bytes compared below.
    SetFormLevelExp(0, 77, 0, false);
    const Bytes live = BlockBytes(GetGameData());
    for (const Case& c : cases) {
        WriteBytes("zavd_01.dat", c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadSlot(1), SAVE_RESULT_FAILED) << c.pszWhat;
        const std::string sErrors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(BlockBytes(GetGameData()), live) << c.pszWhat;
        EXPECT_EQ(GetSaveFailure(), SAVE_FAILURE_READ) << c.pszWhat;
        EXPECT_NE(sErrors.find("zavd_01.dat could not be read"), std::string::npos) << c.pszWhat << ": " << sErrors;
    }
    // The same slot with the good file loads, so the refusals were due to the contents. Level 10
    // is what slot 0 was saved with, before the 77.
    WriteBytes("zavd_01.dat", good);
    EXPECT_EQ(LoadSlot(1), SAVE_RESULT_DONE);
    EXPECT_EQ(GetCharaData(0)->aForms[0].iLevel, 10);
}

// The slot list offers only files whose header is a game save's: its
// title, a whole game block and a calendar date. Anything else of 32 KiB or
// more lists as an empty slot and is named on the error stream.
TEST_F(SaveMachineTest, SlotListChecksEachHeader)
{
    ASSERT_EQ(SaveSlot(0), SAVE_RESULT_DONE);
    const Bytes good = ReadBytes("zavd_00.dat");
    Bytes random(good.size());
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    u32 uSeed = 12345;
    for (u8& b : random) {
        uSeed = uSeed * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a generator repeat in short cycles.
        b = static_cast<u8>(uSeed >> 16);
    }
    Bytes otherTitle = good;
    otherTitle[offsetof(SaveHeader, szTitle)] = 'X';
    // The file keeps its full size and only the declared length is wrong, so a check of the file
    // size alone would let it pass.
    Bytes otherLength = good;
    SetU32At(otherLength, offsetof(SaveHeader, uPayloadLength), 0x4000);
    Bytes badMonth = good;
    SetU32At(badMonth, offsetof(SaveHeader, uMonth), 13);
    Bytes badDay = good;
    SetU32At(badDay, offsetof(SaveHeader, uDay), 0);
    struct Case {
        const char* pszWhat;
        Bytes file;
    };
    const Case cases[] = {
        {"random bytes", random},   {"zeros", Bytes(good.size(), 0)}, {"another title", otherTitle},
        {"half a block", otherLength}, {"month 13", badMonth},         {"day 0", badDay},
    };
    for (const Case& c : cases) {
        // Each case replaces the file of the one before in slot 7, while slot 0 keeps a good save
        // next to it.
        WriteBytes("zavd_07.dat", c.file);
        testing::internal::CaptureStderr();
        ReadSlotHeaders();
        const std::string sErrors = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(GetSlotEntry(7)->szDate, "NONE") << c.pszWhat;
        EXPECT_EQ(GetSlotEntry(7)->uUsed, 0) << c.pszWhat;
        EXPECT_STREQ(GetSlotEntry(7)->szDescription, "") << c.pszWhat;
        EXPECT_NE(sErrors.find("zavd_07.dat"), std::string::npos) << c.pszWhat << ": " << sErrors;
        EXPECT_EQ(GetSlotEntry(0)->uUsed, 1) << "the good save is still listed";
    }
}

// A system file that cannot be written (the start-up check's first save
// among them) answers 2 and names the file on the error stream.
TEST_F(SaveMachineTest, AFailedSystemSaveIsNamed)
{
    // A folder at the path keeps the finished file from taking its place.
    std::filesystem::create_directory(At("zavd_sys.dat"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveSystem(), SAVE_RESULT_FAILED);
    const std::string sErrors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetSaveFailure(), SAVE_FAILURE_WRITE);
    EXPECT_NE(sErrors.find("zavd_sys.dat could not be written"), std::string::npos) << sErrors;
    // With the folder gone the same save works and the failure reason goes back to none, so an old
    // failure is not reported again.
    std::filesystem::remove(At("zavd_sys.dat"));
    EXPECT_EQ(SaveSystem(), SAVE_RESULT_DONE);
    EXPECT_EQ(GetSaveFailure(), SAVE_FAILURE_NONE);
}

TEST_F(SaveMachineTest, SystemSaveWritesTheWholeBlock)
{
    BindFlags({{FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "Runs"}});
    SetFlag("Runs", 5);
    MarkTutorialSeen(16);
    MarkLineRead(10, 3);
    GetSystemData()->uAnnouncedCount = 1;
    // The kind does not limit what is written: the flag, the tutorial mark, the read mark and the
    // announced count set above must reach the file too.
    StartSystemSave(SYS_SAVE_KIND_CONFIG);
    s32 iCalls = 0;
    ASSERT_EQ(RunMachine(&iCalls), SAVE_RESULT_DONE);
    // A system save has no window and no one-second wait, so four calls are enough.
    EXPECT_EQ(iCalls, 4);
    EndSystemSaveLoad();

    const Bytes file = ReadBytes("zavd_sys.dat");
    EXPECT_EQ(PayloadOf(file), BlockBytes(GetSystemBlock()));
    const Bytes payload = PayloadOf(file);
    ASSERT_EQ(payload.size(), static_cast<size_t>(DATA_BLOCK_SIZE));
    EXPECT_EQ(payload[0], 100);
    // Literal offsets tie the test to the layout of the block. If a field moves, these lines fail
    // although the comparison with the live block would still hold.
    EXPECT_EQ(payload[5440 + 512], 5);
    EXPECT_EQ(payload[13135], 1);
    EXPECT_EQ(payload[13136], 1);
    SaveHeader header;
    ASSERT_TRUE(DecodeSaveHeader(ByteView(file.data(), file.size()), &header));
    EXPECT_STREQ(header.szTitle, "Zavorine");
    EXPECT_STREQ(header.szDescription, "");

    plat::InjectWriteFault(0);
    EXPECT_EQ(SaveSystem(), SAVE_RESULT_FAILED);
    plat::ClearFileFaults();
    // A failed write leaves the earlier system file as it was, byte for byte.
    EXPECT_EQ(ReadBytes("zavd_sys.dat"), file);
}

// Start-up: the load is stepped in a loop before the window exists.
TEST_F(SaveMachineTest, SystemLoadRestoresTheSettings)
{
    SetScreenSizeIndex(9);
    SetWindowMode(2);
    MarkTutorialSeen(3);
    ASSERT_EQ(SaveSystem(), SAVE_RESULT_DONE);
    const Bytes saved = BlockBytes(GetSystemBlock());

    InitSystemData();
    // The default index is 5, so the 9 expected after the load must have come from the file.
    EXPECT_EQ(GetScreenSizeIndex(), 5);
    StartSystemLoad();
    s32 iCalls = 0;
    ASSERT_EQ(RunMachine(&iCalls), SAVE_RESULT_DONE);
    EXPECT_EQ(iCalls, 7);
    EndSystemSaveLoad();
    EXPECT_EQ(BlockBytes(GetSystemBlock()), saved);
    EXPECT_EQ(GetScreenSizeIndex(), 9);
    EXPECT_EQ(GetWindowMode(), 2);
    EXPECT_TRUE(IsTutorialSeen(3));
}

// A damaged or edited file: every value comes back inside its setter's rule.
TEST_F(SaveMachineTest, SystemLoadHoldsOutOfRangeSettingsToTheirRules)
{
    // Written straight into the block, past the setters, so values they would not let through
    // reach the file.
    ConfigData& c = *GetConfigData();
    c.iVolume0 = 1936946035;
    c.iVolume1 = -5;
    c.iVoiceVolume = 101;
    c.aiVolumeStep[1] = 9;
    c.iAutoWait = 1000;
    c.iVoiceLanguage = 7;
    c.iCameraSpeed = -1;
    c.iMessageSpeed = 4;
    c.iScreenSizeIndex = 10;
    c.iWindowMode = 3;
    c.iInputDevice = 2;
    c.aiKeys[0][0] = 256;
    c.aiKeys[1][3] = -1;
    c.aiKeys[0][1] = 0x41;
    c.aiPadCodes[0][2] = 25;
    c.aiPadCodes[1][2] = -3;
    c.aiPadCodes[0][4] = PAD_CODE_BACK;
    c.auCheat[0] = 7;
    c.auVoice[10] = 0xFF;
    GetSystemData()->uAnnouncedCount = 0xFFFFFFFFu;
    ASSERT_EQ(SaveSystem(), SAVE_RESULT_DONE);

    InitSystemData();
    ASSERT_EQ(LoadSystem(), SAVE_RESULT_DONE);
    // Volumes, the volume step and the wait go to the nearest limit: -5 becomes 0, 101 becomes 100
    // and a step of 9 becomes 4.
    EXPECT_EQ(GetVolume0(), 100);
    EXPECT_EQ(GetVolume1(), 0);
    EXPECT_EQ(GetVoiceVolume(), 100);
    EXPECT_EQ(GetVolumeStep1(), 4);
    EXPECT_EQ(GetAutoWait(), 100);
    // These settings fall back to one fixed value instead: a screen size index of 10 becomes 5,
    // not 9.
    EXPECT_EQ(GetVoiceLanguage(), 0);
    EXPECT_EQ(GetCameraSpeed(), 1);
    EXPECT_EQ(GetMessageSpeed(), 0);
    EXPECT_EQ(GetScreenSizeIndex(), 5);
    EXPECT_EQ(GetWindowMode(), 0);
    EXPECT_EQ(GetInputDevice(), 0);
    // The getter takes the item first, then the set, then 0 for keys or 1 for pad codes: (3, 1, 0)
    // reads aiKeys[1][3].
    EXPECT_EQ(GetKeyConfig(0, 0, 0), 0);
    EXPECT_EQ(GetKeyConfig(3, 1, 0), 0);
    // Valid neighbours such as this key and the pad's back code are kept; a bad entry does not
    // reset the whole table.
    EXPECT_EQ(GetKeyConfig(1, 0, 0), 0x41);
    EXPECT_EQ(GetKeyConfig(2, 0, 1), PAD_CODE_NONE);
    EXPECT_EQ(GetKeyConfig(2, 1, 1), PAD_CODE_NONE);
    EXPECT_EQ(GetKeyConfig(4, 0, 1), PAD_CODE_BACK);
    // A switch comes back as 0 or 1, so 7 is read as on.
    EXPECT_EQ(GetCheatSwitch(0), 1);
    EXPECT_EQ(GetVoiceSwitch(10), 1);
    EXPECT_EQ(GetSystemData()->uAnnouncedCount, static_cast<u32>(ANNOUNCED_CONTENT_MAX));
}

TEST_F(SaveMachineTest, MissingSystemFileKeepsTheDefaults)
{
    const Bytes defaults = BlockBytes(GetSystemBlock());
    StartSystemLoad();
    EXPECT_EQ(RunMachine(), SAVE_RESULT_FAILED);
    // The machine stays on this step after the failure, and another call repeats the answer until
    // it is ended.
    EXPECT_EQ(GetSaveStep(), SAVE_STEP_WAIT_READ);
    EXPECT_EQ(SystemSaveLoadProc(), SAVE_RESULT_FAILED);
    EndSystemSaveLoad();
    EXPECT_EQ(BlockBytes(GetSystemBlock()), defaults);
}

// An unreadable system file answers "unusable", not "no file", and is moved
// to the first free ".bad" name byte for byte before anything is written;
// the live settings stay as they were.
TEST_F(SaveMachineTest, UnreadableSystemFilesAreSetAsideUnderFreeNames)
{
    ASSERT_EQ(SaveSystem(), SAVE_RESULT_DONE);
    const Bytes good = ReadBytes("zavd_sys.dat");
    Bytes otherVersion = good;
    SetU32At(otherVersion, SAVE_HEADER_BLOCK, 7);
    Bytes noise(SAVE_HEADER_BLOCK + DATA_BLOCK_SIZE);
    u32 uSeed = 12345;
    for (unsigned char& c : noise) {
        uSeed = uSeed * 1103515245u + 12345u;
        c = static_cast<unsigned char>(uSeed >> 16);
    }
    struct Case {
        const char* pszWhat;
        Bytes file;
        const char* pszKeptAs;
    };
    // The order of the rows matters, as the kept files pile up: the first takes the plain ".bad",
    // the second goes on with "02", and there is no "01".
    const Case cases[] = {
        {"header only", Bytes(good.begin(), good.begin() + SAVE_HEADER_BLOCK), "zavd_sys.dat.bad"},
        {"half a block", Bytes(good.begin(), good.begin() + SAVE_HEADER_BLOCK + 0x4000), "zavd_sys.dat.bad02"},
        {"other version", otherVersion, "zavd_sys.dat.bad03"},
        {"one byte", Bytes(1, 0), "zavd_sys.dat.bad04"},
        {"zero length", Bytes(), "zavd_sys.dat.bad05"},
        {"random bytes", noise, "zavd_sys.dat.bad06"},
    };
    // A volume other than the default shows whether a refused load put the defaults back over the
    // live settings.
    SetVolume0(12);
    const Bytes live = BlockBytes(GetSystemBlock());
    for (const Case& c : cases) {
        WriteBytes("zavd_sys.dat", c.file);
        EXPECT_EQ(LoadSystem(), SAVE_RESULT_UNREADABLE) << c.pszWhat;
        EXPECT_EQ(BlockBytes(GetSystemBlock()), live) << c.pszWhat;
        EXPECT_STREQ(GetSetAsideSystemFile(), c.pszKeptAs) << c.pszWhat;
        EXPECT_FALSE(plat::Exists(At("zavd_sys.dat").c_str())) << c.pszWhat;
        EXPECT_EQ(ReadBytes(c.pszKeptAs), c.file) << c.pszWhat;
        // Once the file has been moved away its old path is free, so system saves are allowed
        // again.
        EXPECT_FALSE(IsSystemFileHeld()) << c.pszWhat;
    }
    // The first one is still the bytes it was when a later one took a name.
    EXPECT_EQ(ReadBytes("zavd_sys.dat.bad"), cases[0].file);

    WriteBytes("zavd_sys.dat", good);
    // The file itself is good and just the reading fails; it is set aside all the same, with its
    // bytes unchanged.
    plat::InjectReadFault(SAVE_HEADER_BLOCK + 100);
    EXPECT_EQ(LoadSystem(), SAVE_RESULT_UNREADABLE);
    plat::ClearFileFaults();
    EXPECT_EQ(BlockBytes(GetSystemBlock()), live);
    EXPECT_EQ(ReadBytes("zavd_sys.dat.bad07"), good);

    // With the file gone the next load is "no file" again.
    EXPECT_EQ(LoadSystem(), SAVE_RESULT_FAILED);
}

// When no free name is left the file cannot be moved: it stays where it is
// and no system save replaces it until a load reads a good file again.
TEST_F(SaveMachineTest, UnmovableSystemFileIsNotOverwritten)
{
    WriteBytes("zavd_sys.dat.bad", Bytes(3, 1));
    // Together with the plain ".bad" this takes all 99 names, up to "bad99".
    for (s32 i = 2; i <= 99; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "zavd_sys.dat.bad%02d", static_cast<int>(i));
        WriteBytes(szName, Bytes(3, 1));
    }
    const Bytes damaged(100, 0x5A);
    WriteBytes("zavd_sys.dat", damaged);
    EXPECT_EQ(LoadSystem(), SAVE_RESULT_UNREADABLE);
    EXPECT_TRUE(IsSystemFileHeld());
    // An empty name together with the held mark tells this case apart from a file that was moved.
    EXPECT_STREQ(GetSetAsideSystemFile(), "");
    // The save is refused because it would destroy the one copy of the player's file.
    EXPECT_EQ(SaveSystem(), SAVE_RESULT_FAILED);
    EXPECT_EQ(ReadBytes("zavd_sys.dat"), damaged);
    EXPECT_EQ(ReadBytes("zavd_sys.dat.bad50"), Bytes(3, 1));
}

// A payload larger than the work buffer is read no further than the buffer.
TEST_F(SaveMachineTest, OversizedSystemFileIsReadUpToTheWorkBuffer)
{
    SetVolume1(33);
    ASSERT_EQ(SaveSystem(), SAVE_RESULT_DONE);
    Bytes file = ReadBytes("zavd_sys.dat");
    // The saved block stays at the front and the filler follows it, so the payload is three work
    // buffers long.
    file.resize(SAVE_HEADER_BLOCK + 3 * SAVE_WORK_BUFFER_SIZE, 0xAB);
    WriteBytes("zavd_sys.dat", file);
    // Differs from the saved 33, so the check shows that the load really replaced the live value.
    SetVolume1(90);
    EXPECT_EQ(LoadSystem(), SAVE_RESULT_DONE);
    EXPECT_EQ(GetVolume1(), 33);
}

TEST_F(SaveMachineTest, DeleteAndAnySave)
{
    EXPECT_FALSE(AnySaveExists());
    ASSERT_EQ(SaveSystem(), SAVE_RESULT_DONE);
    EXPECT_FALSE(AnySaveExists());  // the system file is no slot
    ASSERT_EQ(SaveSlot(49), SAVE_RESULT_DONE);
    EXPECT_TRUE(AnySaveExists());
    EXPECT_FALSE(DeleteSaveSlot(-1));
    EXPECT_FALSE(DeleteSaveSlot(50));
    // A valid slot without a file answers false, just like an index out of range.
    EXPECT_FALSE(DeleteSaveSlot(48));
    EXPECT_TRUE(DeleteSaveSlot(49));
    EXPECT_FALSE(DeleteSaveSlot(49));
    EXPECT_FALSE(AnySaveExists());
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
}

TEST_F(SaveMachineTest, StartingAnotherReplacesTheRunningOne)
{
    // Keeps the window open, so the slot save is still waiting when the system save starts.
    m_ui.m_iPollsLeft = 100;
    StartGameSave();
    SystemSaveLoadProc();
    SystemSaveLoadProc();
    // Started without ending the slot save first: the mode and the step must both be those of the
    // new run.
    StartSystemSave(SYS_SAVE_KIND_ALL);
    EXPECT_EQ(GetSaveMode(), SAVE_MODE_SYSTEM);
    EXPECT_EQ(GetSaveStep(), SAVE_STEP_START);
    EXPECT_EQ(Finish(), SAVE_RESULT_DONE);
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_FALSE(IsSaveRunning());
}

TEST_F(SaveMachineTest, GameLoadPoolIsFreedAtTheEnd)
{
    // The fixture sets up no memory arena, so this test brings up its own and takes it down at the
    // end.
    ASSERT_TRUE(InitMemoryArena());
    GetGameMem()->Init();
    m_ui.m_iPollsLeft = 5;
    StartGameLoad();
    GameMemPool* pPool = GetGameMem()->GetPool("saveload_mem");
    ASSERT_NE(pPool, nullptr);
    EXPECT_EQ(GameMemGetArea(pPool, MEM_KIND_DATA)->iSize, SAVELOAD_POOL_SIZE);
    SystemSaveLoadProc();
    // Ended while the window still has polls left: the pool must be freed after an abandoned load
    // too.
    EndSystemSaveLoad();
    // The pool can still be looked at here; its data area has shrunk to nothing. The manager is
    // released after this check and before the arena below it.
    EXPECT_EQ(GameMemGetArea(pPool, MEM_KIND_DATA)->iSize, 0);
    GetGameMem()->Release();
    TermMemoryArena();
}
