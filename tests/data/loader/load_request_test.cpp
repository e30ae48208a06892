#include <algorithm>
#include <cstring>
#include <thread>

#include "loader_fixture.h"
#include "system/block_allocator.h"
#include "system/ccatasset.h"

using namespace loadertest;

namespace {

FnameEntry EntryFor(const std::string& sPath)
{
    FnameEntry entry{};
    std::snprintf(entry.szPath, sizeof(entry.szPath), "%s", sPath.c_str());
    return entry;
}

// A scene task that starts three loader children in its first frame and
// counts the results it receives.
struct ChildScene {
    std::string asPath[3];
    std::vector<u8> aBuffer[3];
    s32 aiSize[3] = {-7, -7, -7};
    int iResults = 0;
    int iFramesSeen = 0;
};
ChildScene* s_pScene = nullptr;

int ChildSceneProc(CTask* pTask)
{
    ChildScene& scene = *s_pScene;
    ++scene.iFramesSeen;
    if (pTask->GetStep() == 0) {
        for (int i = 0; i < 3; ++i) {
            scene.aBuffer[i].assign(64, 0);
            EXPECT_TRUE(RequestFileLoad(pTask, scene.asPath[i].c_str(), scene.aBuffer[i].data(), 64, &scene.aiSize[i]));
        }
        pTask->SetStep(1);
    }
    if (pTask->GetResult() != 0) {
        EXPECT_EQ(pTask->GetResult(), 1);
        ++scene.iResults;
        pTask->ClearResult();
    }
    return 0;
}

}  // namespace

TEST_F(LoaderTest, LoaderChildrenRunOneAfterAnotherAndTheParentHearsOnce)
{
    ChildScene scene;
    s_pScene = &scene;
    scene.asPath[0] = At("one.bin");
    scene.asPath[1] = At("missing.bin");  // fails; the others still run
    scene.asPath[2] = At("three.bin");
    WriteFile("one.bin", Bytes(30, 1));
    WriteFile("three.bin", Bytes(48, 3));
    CreateTask(m_pRoot, nullptr, ChildSceneProc, 0, 0, 0, 0);

    // Frame on which each child's file was complete, and the result frame.
    int aiDone[3] = {-1, -1, -1};
    int iResultFrame = -1;
    int iFrame = 0;
    FramesUntil([&] {
        if (aiDone[0] < 0 && scene.aiSize[0] == 30 && scene.aBuffer[0][29] == Bytes(30, 1)[29]) {
            aiDone[0] = iFrame;
        }
        if (aiDone[1] < 0 && scene.aiSize[1] == 0) {
            aiDone[1] = iFrame;
        }
        if (aiDone[2] < 0 && scene.aiSize[2] == 48 && scene.aBuffer[2][47] == Bytes(48, 3)[47]) {
            aiDone[2] = iFrame;
        }
        if (iResultFrame < 0 && scene.iResults > 0) {
            iResultFrame = iFrame;
        }
        if (iFrame > 1 && aiDone[2] < 0) {
            EXPECT_FALSE(IsLoadFinished()) << "frame " << iFrame;
        }
        ++iFrame;
        return iResultFrame >= 0 && iFrame > iResultFrame + 5;
    });
    EXPECT_LT(aiDone[0], aiDone[1]);
    EXPECT_LT(aiDone[1], aiDone[2]);
    EXPECT_GT(iResultFrame, aiDone[2]);
    EXPECT_EQ(scene.iResults, 1);
    EXPECT_EQ(scene.aiSize[1], 0) << "a failed child reports size 0";
    EXPECT_EQ(GetPendingLoaderChildren(), 0);
    EXPECT_TRUE(IsLoadFinished());
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
    s_pScene = nullptr;
}

// A scene task whose loader child and a queued request want the one file
// reader in the same frames: a voice while a tutorial page loads, say.
struct MixedScene {
    std::string sChildPath;
    std::vector<u8> buffer = std::vector<u8>(256, 0);
    s32 iSize = -7;
};
MixedScene* s_pMixed = nullptr;

int MixedSceneProc(CTask* pTask)
{
    if (pTask->GetStep() == 0) {
        MixedScene& scene = *s_pMixed;
        EXPECT_TRUE(RequestFileLoad(pTask, scene.sChildPath.c_str(), scene.buffer.data(), 256, &scene.iSize));
        pTask->SetStep(1);
    }
    pTask->ClearResult();
    return 0;
}

TEST_F(LoaderTest, AChildAndTheQueueTakeTurnsOnTheFileReader)
{
    const std::vector<u8> child = Bytes(200, 5);
    const std::vector<u8> queued = Bytes(120, 9);
    WriteFile("child.bin", child);
    WriteFile("queued.bin", queued);
    MixedScene scene;
    scene.sChildPath = At("child.bin");
    s_pMixed = &scene;
    const std::string sQueued = At("queued.bin");
    std::vector<u8> buffer(256, 0);
    s32 iSize = -7;

    // Either may start first: the queue in the same frame, or a frame later.
    for (int iDelay : {0, 1, 2, 3}) {
        SCOPED_TRACE(iDelay);
        std::fill(scene.buffer.begin(), scene.buffer.end(), 0);
        std::fill(buffer.begin(), buffer.end(), 0);
        scene.iSize = -7;
        iSize = -7;
        CTask* pScene = CreateTask(m_pRoot, nullptr, MixedSceneProc, 0, 0, 0, 0);
        ASSERT_NE(pScene, nullptr);
        Frames(iDelay);
        ASSERT_TRUE(RequestFileLoad(m_pLoader, sQueued.c_str(), buffer.data(), 256, &iSize));
        FramesUntil([] { return IsLoadFinished(); });
        EXPECT_EQ(scene.iSize, 200);
        EXPECT_TRUE(std::equal(child.begin(), child.end(), scene.buffer.begin())) << "the child's file";
        EXPECT_EQ(iSize, 120);
        EXPECT_TRUE(std::equal(queued.begin(), queued.end(), buffer.begin())) << "the queued file";
        EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
        pScene->Kill();
        Frame();
    }
    s_pMixed = nullptr;
}

TEST_F(LoaderTest, AChildKilledInTheMiddleOfItsFileLetsTheQueueGoOn)
{
    const std::vector<u8> queued = Bytes(120, 9);
    WriteFile("child.bin", Bytes(200, 5));
    WriteFile("queued.bin", queued);
    MixedScene scene;
    scene.sChildPath = At("child.bin");
    s_pMixed = &scene;
    CTask* pScene = CreateTask(m_pRoot, nullptr, MixedSceneProc, 0, 0, 0, 0);
    ASSERT_NE(pScene, nullptr);
    FramesUntil([] { return AsyncFileGetState() != ASYNC_FILE_IDLE; });
    ASSERT_EQ(GetPendingLoaderChildren(), 1);
    pScene->Kill();  // the scene ends with its child's file open
    const std::string sQueued = At("queued.bin");
    std::vector<u8> buffer(256, 0);
    s32 iSize = -7;
    ASSERT_TRUE(RequestFileLoad(m_pLoader, sQueued.c_str(), buffer.data(), 256, &iSize));
    FramesUntil([] { return IsLoadFinished(); });
    EXPECT_EQ(GetPendingLoaderChildren(), 0);
    EXPECT_EQ(iSize, 120);
    EXPECT_TRUE(std::equal(queued.begin(), queued.end(), buffer.begin())) << "its own file, not the child's";
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
    s_pMixed = nullptr;
}

// A scene whose loader child reads into a buffer that the scene's kill
// callback gives back, as a scene change frees the scene's pool.
struct OwningScene {
    std::string sPath;
    u8* pBuffer = nullptr;
    s32 iSize = -7;
    int iReaderStateAtKill = -1;
    std::vector<u8> atKill;  // the buffer as the kill callback found it
};
OwningScene* s_pOwning = nullptr;

int OwningSceneKill(CTask*)
{
    OwningScene& scene = *s_pOwning;
    scene.iReaderStateAtKill = AsyncFileGetState();
    scene.atKill.assign(scene.pBuffer, scene.pBuffer + 256);
    delete[] scene.pBuffer;
    scene.pBuffer = nullptr;
    return 0;
}

int OwningSceneProc(CTask* pTask)
{
    if (pTask->GetStep() == 0) {
        OwningScene& scene = *s_pOwning;
        pTask->SetKillFunc(OwningSceneKill);
        EXPECT_TRUE(RequestFileLoad(pTask, scene.sPath.c_str(), scene.pBuffer, 256, &scene.iSize));
        pTask->SetStep(1);
    }
    return 0;
}

TEST_F(LoaderTest, KillingAReadersParentWaitsForTheReadBeforeItsMemoryGoes)
{
    const std::vector<u8> content = Bytes(200, 5);
    WriteFile("child.bin", content);
    // The scene itself is killed, or the task above it kills its children
    // (the scene switcher on a scene change).
    for (bool bFromAbove : {false, true}) {
        SCOPED_TRACE(bFromAbove);
        OwningScene scene;
        scene.sPath = At("child.bin");
        scene.pBuffer = new u8[256]();
        s_pOwning = &scene;
        CTask* pHolder = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
        CTask* pScene = CreateTask(pHolder, nullptr, OwningSceneProc, 0, 0, 0, 0);
        ASSERT_NE(pScene, nullptr);
        // The open has run: the next step takes it, with the file's size,
        // and starts the read.
        FramesUntil([&] { return AsyncFileGetState() == ASYNC_FILE_OPENING; });

        // The workers hold that read until the kill has begun.
        JobGate gate;
        ASSERT_TRUE(gate.Hold());
        RunTaskFrame();
        ASSERT_EQ(AsyncFileGetState(), ASYNC_FILE_READING);
        ASSERT_EQ(scene.iSize, 200);
        std::thread opener([&] { gate.Open(); });
        if (bFromAbove) {
            pHolder->KillChildren();
        } else {
            pScene->Kill();
        }
        opener.join();
        gate.Release();
        EXPECT_EQ(scene.pBuffer, nullptr) << "the kill callback ran";
        EXPECT_EQ(scene.iReaderStateAtKill, ASYNC_FILE_READY) << "the read had ended";
        EXPECT_TRUE(std::equal(content.begin(), content.end(), scene.atKill.begin()));

        // The file the child left open is closed by the next one to load.
        FramesUntil([] { return IsLoadFinished(); });
        EXPECT_EQ(GetPendingLoaderChildren(), 0);
        pHolder->Kill();
        Frame();
        s_pOwning = nullptr;
    }
}

// Calls of CatLoadProc for a whole archive; each call is one frame's step.
class CatLoadCalls : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        ASSERT_TRUE(m_Set.MakeBuff(1));
        m_pPack = m_Set.GetAssetInfo("TEST");
        m_pPool = GetGameMem()->GetPool("LOADTEST");
    }
    void ReleaseSets() override { m_Set.Release(); }

    // Steps a request to its end; the number of calls and the last result.
    static int StepToEnd(LoadRequest& request, int* piResult)
    {
        int iCalls = 0;
        int iResult = 0;
        while (iResult == 0 && iCalls < 1000) {
            iResult = Held([&] { return request.pfnProc(&request); });
            ++iCalls;
        }
        *piResult = iResult;
        return iCalls;
    }

    CCatAsset m_Set;
    CatAssetInfo* m_pPack = nullptr;
    GameMemPool* m_pPool = nullptr;
};

TEST_F(CatLoadCalls, TwoCallsForEachSectionReadAndNoneForTheIdsTheArchiveLacks)
{
    struct Case {
        std::vector<u32> ids;  // sections written, in head order
        bool bNames;
        int iLoaded;           // sections that are read (size above 0, id not 10)
    };
    const Case cases[] = {
        {{9}, false, 1},
        {{0}, true, 2},                      // model and name table: ten absent ids
        {{0, 1, 2, 3, 9, 10}, true, 6},      // id 10 is listed, never read
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 11},
    };
    for (const Case& c : cases) {
        CCatWriter w;
        for (u32 uId : c.ids) {
            w.File(uId, "f" + std::to_string(uId), Bytes(24 + uId, u8(uId)));
        }
        if (c.bNames) {
            w.NameTable();
        }
        WriteFile("arc.cat", w.Build());
        const FnameEntry entry = EntryFor(At("arc.cat"));
        LoadRequest request{CatLoadProc, {reinterpret_cast<TaskWord>(&entry), reinterpret_cast<TaskWord>(m_pPack),
                                          reinterpret_cast<TaskWord>(m_pPool), 0}, 0};
        int iResult = 0;
        // Open, short head and full head one call each (the call that takes
        // a job's end starts the next), two for each section read (its read
        // started, then its end taken with the next section's read started;
        // an id the archive lacks costs nothing), one to end the close.
        EXPECT_EQ(StepToEnd(request, &iResult), 3 + 2 * c.iLoaded + 1) << c.iLoaded;
        EXPECT_EQ(iResult, 1);
        EXPECT_EQ(request.pfnProc, nullptr) << "a finished request clears itself";
        EXPECT_TRUE(CatIsArchive(m_pPack, entry.szPath));
        for (u32 uId : c.ids) {
            EXPECT_EQ(m_pPack->apSection[uId] != nullptr, uId != 10) << uId;
        }
        if (c.bNames) {
            s32 iSize = 0;
            const u8* pData = static_cast<const u8*>(CatFindFile(m_pPack, "f9", 0, 9, &iSize, nullptr));
            if (pData != nullptr) {
                EXPECT_EQ(std::vector<u8>(pData, pData + iSize), Bytes(33, 9));
            }
        }
        EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
        CatReleasePack(m_pPack, 0);
        GetGameMem()->FreePool("LOADTEST");
    }
}

TEST_F(CatLoadCalls, FailingRequestsCloseTheirFileAndLeaveTheQueue)
{
    // Good archive, then damaged copies of it.
    CCatWriter w;
    w.File(CAT_SECTION_MODEL, "body", Bytes(40, 1));
    w.File(CAT_SECTION_DATA, "TABLE", Bytes(32, 2));
    w.NameTable();
    CatLayout layout;
    const std::vector<u8> good = w.Build(&layout);
    WriteFile("good.cat", good);
    std::vector<u8> bigCount = good;
    CatPutU32(bigCount, 4, 0x0FFFFFFFu);  // a head count past the archive's end
    WriteFile("count.cat", bigCount);
    std::vector<u8> badSection = good;
    CatPutU32(badSection, layout.SectionOffset(CAT_SECTION_DATA) + 4, 5);  // n differs from the head's
    WriteFile("section.cat", badSection);
    WriteFile("raw.bin", Bytes(100, 4));

    // Pool room before anything was loaded: the pool gets its areas from
    // the first head, so load the good archive once and give it back.
    const FnameEntry goodEntry = EntryFor(At("good.cat"));
    ASSERT_TRUE(QueueCatLoad(&goodEntry, m_pPack, m_pPool));
    FramesUntil([] { return IsLoadFinished(); });
    ASSERT_TRUE(CatIsLoaded(m_pPack));
    CatReleasePack(m_pPack, 0);
    const s32 iModelRoom = GameMemGetRemaining(m_pPool, MEM_KIND_MODEL);
    const s32 iDataRoom = GameMemGetRemaining(m_pPool, MEM_KIND_DATA);

    const FnameEntry missing = EntryFor(At("missing.cat"));
    const FnameEntry count = EntryFor(At("count.cat"));
    const FnameEntry section = EntryFor(At("section.cat"));
    const std::string rawPath = At("raw.bin");
    std::vector<u8> small(64);
    std::vector<u8> fits(128);
    s32 iSmall = -7, iFits = -7, iPoolSize = -7;
    alignas(16) static u8 s_abHeap[64];
    BlockHeap heap;
    heap.Init(s_abHeap, sizeof(s_abHeap));
    void* pBlock = reinterpret_cast<void*>(1);

    ASSERT_TRUE(QueueCatLoad(&missing, m_pPack, m_pPool));
    ASSERT_TRUE(RequestFileLoad(m_pLoader, rawPath.c_str(), small.data(), 64, &iSmall));  // larger than its buffer
    ASSERT_TRUE(QueuePoolLoad(rawPath.c_str(), &heap, &pBlock, &iPoolSize));               // no block that big
    ASSERT_TRUE(QueueCatLoad(&count, m_pPack, m_pPool));
    ASSERT_TRUE(QueueCatLoad(&section, m_pPack, m_pPool));
    ASSERT_TRUE(RequestFileLoad(m_pLoader, rawPath.c_str(), fits.data(), 128, &iFits));
    FramesUntil([] { return IsLoadFinished(); });

    EXPECT_EQ(iSmall, 0);
    EXPECT_EQ(small, std::vector<u8>(64, 0)) << "nothing read past or into the small buffer";
    EXPECT_EQ(iPoolSize, 0);
    EXPECT_EQ(pBlock, nullptr);
    EXPECT_EQ(heap.GetRemaining(), 64);
    EXPECT_FALSE(CatIsLoaded(m_pPack));
    EXPECT_EQ(GameMemGetRemaining(m_pPool, MEM_KIND_MODEL), iModelRoom) << "sections given back";
    EXPECT_EQ(GameMemGetRemaining(m_pPool, MEM_KIND_DATA), iDataRoom);
    EXPECT_EQ(iFits, 100);
    EXPECT_EQ(std::vector<u8>(fits.begin(), fits.begin() + 100), Bytes(100, 4));
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);

    // A read that fails part-way through the sections.
    plat::InjectReadFault(good.size() - 8);
    ASSERT_TRUE(QueueCatLoad(&goodEntry, m_pPack, m_pPool));
    FramesUntil([] { return IsLoadFinished(); });
    plat::ClearFileFaults();
    EXPECT_FALSE(CatIsLoaded(m_pPack));
    EXPECT_EQ(GameMemGetRemaining(m_pPool, MEM_KIND_MODEL), iModelRoom);
    EXPECT_EQ(GameMemGetRemaining(m_pPool, MEM_KIND_DATA), iDataRoom);

    // The pool still takes the archive whole.
    ASSERT_TRUE(QueueCatLoad(&goodEntry, m_pPack, m_pPool));
    FramesUntil([] { return IsLoadFinished(); });
    EXPECT_TRUE(CatIsLoaded(m_pPack));
}

TEST_F(CatLoadCalls, EveryFailedLoadNamesItsFileOnceOnTheErrorStream)
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "TABLE", Bytes(32, 2));
    w.NameTable();
    const std::vector<u8> good = w.Build();
    WriteFile("good.cat", good);
    std::vector<u8> bigCount = good;
    CatPutU32(bigCount, 4, 0x0FFFFFFFu);
    WriteFile("count.cat", bigCount);
    WriteFile("raw.bin", Bytes(100, 4));
    const FnameEntry goodEntry = EntryFor(At("good.cat"));
    const FnameEntry missing = EntryFor(At("missing.cat"));
    const FnameEntry count = EntryFor(At("count.cat"));
    const std::string rawPath = At("raw.bin");
    std::vector<u8> small(64);
    s32 iSmall = 0;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(QueueCatLoad(&goodEntry, m_pPack, m_pPool));
    FramesUntil([] { return IsLoadFinished(); });
    CatReleasePack(m_pPack, 0);
    // Each failure twice: the second is not said again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QueueCatLoad(&missing, m_pPack, m_pPool));
        ASSERT_TRUE(QueueCatLoad(&count, m_pPack, m_pPool));
        ASSERT_TRUE(RequestFileLoad(m_pLoader, rawPath.c_str(), small.data(), 64, &iSmall));
        FramesUntil([] { return IsLoadFinished(); });
    }
    const std::string sErr = testing::internal::GetCapturedStderr();
    const std::string kAdvice = "; copy the game data into the data folder again\n";
    const std::string sExpected = "data: " + At("missing.cat") + " is missing or cannot be read" + kAdvice +
                                  "data: " + At("count.cat") + " is damaged" + kAdvice + "data: " + rawPath +
                                  " is larger than the game can hold and may be damaged" + kAdvice;
    EXPECT_EQ(sErr, sExpected) << "one line a file, none for the good archive";
    EXPECT_EQ(GetDataFaultCount(), 3);

    // A read that breaks off is said as well.
    plat::InjectReadFault(good.size() - 8);
    ASSERT_TRUE(QueueCatLoad(&goodEntry, m_pPack, m_pPool));
    FramesUntil([] { return IsLoadFinished(); });
    plat::ClearFileFaults();
    EXPECT_EQ(std::string(GetLastDataFault()), "data: " + At("good.cat") + " is missing or cannot be read" +
                                                    kAdvice.substr(0, kAdvice.size() - 1));
}

TEST(DataFaults, TheFileListNamesGroupAndTagsAndEmptyNamesAreNotSaid)
{
    ResetDataFaults();
    EXPECT_FALSE(ReportDataFault(nullptr, DATA_FAULT_MISSING));
    EXPECT_FALSE(ReportDataFault("", DATA_FAULT_DAMAGED));
    EXPECT_FALSE(ReportUnlistedData(nullptr, "TABLE"));
    EXPECT_EQ(GetDataFaultCount(), 0);
    EXPECT_STREQ(GetLastDataFault(), "");
    EXPECT_TRUE(ReportUnlistedData("LOGO", "TABLE"));
    EXPECT_STREQ(GetLastDataFault(),
                 "data: LOGO/TABLE is not in the file list (Fnames); copy the game data into the data folder again");
    EXPECT_TRUE(ReportUnlistedData("SCENARIO", "SCRIPT", "story"));
    EXPECT_STREQ(GetLastDataFault(), "data: SCENARIO/SCRIPT/story is not in the file list (Fnames); copy the game "
                                     "data into the data folder again");
    EXPECT_FALSE(ReportUnlistedData("LOGO", "TABLE")) << "said once";
    EXPECT_EQ(GetDataFaultCount(), 2);
    ResetDataFaults();
}

TEST_F(CatLoadCalls, PoolLoadsPutTheFileInAHeapBlock)
{
    WriteFile("raw.bin", Bytes(40, 9));
    alignas(16) static u8 s_abHeap[256];
    BlockHeap heap;
    heap.Init(s_abHeap, sizeof(s_abHeap));
    const std::string path = At("raw.bin");
    void* pBlock = nullptr;
    s32 iSize = 0;
    CTask* pScene = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
    ASSERT_TRUE(RequestPoolLoad(pScene, path.c_str(), &heap, &pBlock, &iSize));
    FramesUntil([&] { return pScene->GetResult() == 1; });
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(iSize, 40);
    EXPECT_EQ(std::vector<u8>(static_cast<u8*>(pBlock), static_cast<u8*>(pBlock) + 40), Bytes(40, 9));
    EXPECT_EQ(heap.GetRemaining(), 256 - 48) << "rounded to 16";
}
