// The runtime's interface: init, instances by name, the file registries.
#include "runtime_fixture.h"

#include "effect/runtime/bm3_allocator.h"
#include "effect/runtime/bm3_name_key.h"

namespace {

class Bm3Runtime : public RuntimeTest {};

TEST_F(Bm3Runtime, TwoInstancesShareTheFileAndTheLastDestroyReleasesEverythingOnce)
{
    ASSERT_TRUE(Init());
    // A names model m1 and effect B, and B names model m2, so making A pulls in all four through
    // the registries.
    AddFile("A", FileWith({}, {"m1"}, {"B"}));
    AddFile("B", FileWith({}, {"m2"}));
    Host().models["m1"] = SmallModel();
    Host().models["m2"] = SmallModel();

    Bm3Instance* p1 = Create("A");
    Bm3Instance* p2 = Create("A");
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(Host().fileAsks["A"], 1);
    EXPECT_EQ(Host().fileAsks["B"], 1);
    EXPECT_EQ(Host().modelAsks["m1"], 1);
    EXPECT_EQ(Host().modelAsks["m2"], 1);
    Bm3GlobalState& g = Bm3Global();
    // A: one reference per instance and none from elsewhere.
    EXPECT_EQ(Bm3RegistryFind(&g.effects, Bm3NameKey("A"))->uRefCount, 2u);
    // B is named by A's file, yet it too holds one reference for each of the two instances.
    EXPECT_EQ(Bm3RegistryFind(&g.effects, Bm3NameKey("B"))->uRefCount, 2u);

    Bm3DestroyInstance(p1);
    // The second instance still holds its references, so the first destroy hands nothing back to
    // the host.
    EXPECT_TRUE(Host().fileReleases.empty());
    EXPECT_TRUE(Host().modelReleases.empty());
    Bm3DestroyInstance(p2);
    // Both instances are already gone; clearing the list keeps TearDown from destroying them
    // again.
    m_instances.clear();
    EXPECT_EQ(Host().fileReleases["A"], 1);
    EXPECT_EQ(Host().fileReleases["B"], 1);
    EXPECT_EQ(Host().modelReleases["m1"], 1);
    EXPECT_EQ(Host().modelReleases["m2"], 1);
}

TEST_F(Bm3Runtime, UnknownOrOverlongNamesAnswerNullAndLeaveTheRegistryAlone)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(Create("nope"), nullptr);
    EXPECT_EQ(Create("nope"), nullptr);
    EXPECT_EQ(Host().fileAsks["nope"], 2);  // a miss is not remembered
    EXPECT_TRUE(Bm3ListIsEmpty(&Bm3Global().effects.head));
    EXPECT_TRUE(Host().fileReleases.empty());

    // 128 characters is one too many; the same name cut to 127 is the longest accepted.
    const std::string sLong(128, 'x');
    AddFile(sLong, FileWith({}));
    AddFile(sLong.substr(1), FileWith({}));
    EXPECT_EQ(Create(sLong.c_str()), nullptr);
    // The long name is turned down before the host is asked. count() is used because operator[]
    // would add the entry.
    EXPECT_EQ(Host().fileAsks.count(sLong), 0u);
    EXPECT_NE(Create(sLong.substr(1).c_str()), nullptr);

    Bm3InstanceDesc none;
    none.pszName = nullptr;
    EXPECT_EQ(Bm3CreateInstance(none), nullptr);
    Bm3DestroyInstance(nullptr);
}

TEST_F(Bm3Runtime, ACorruptFileIsRefusedAndHandedBack)
{
    ASSERT_TRUE(Init());
    AddFile("bad", FileWith({"t"}));
    Host().files["bad"].resize(60);  // cut inside the header
    EXPECT_EQ(Create("bad"), nullptr);
    // The host served the bytes, so it gets the release even though no instance came of them.
    EXPECT_EQ(Host().fileReleases["bad"], 1);
    // The file names a texture, but it is rejected before any of its names are requested.
    EXPECT_EQ(Host().textureAsks.size(), 0u);
}

TEST_F(Bm3Runtime, AnImageGivenDirectlyNeedsNoRegistry)
{
    ASSERT_TRUE(Init());
    const std::vector<u8> image = WriteBm3File(FileWith({}));
    Bm3InstanceDesc desc{"direct", image.data(), static_cast<u32>(image.size())};
    // Made without the Create helper, so it is not in m_instances and the test destroys it itself.
    Bm3Instance* p = Bm3CreateInstance(desc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Host().fileAsks.count("direct"), 0u);
    Bm3DestroyInstance(p);
    EXPECT_EQ(Host().fileReleases.count("direct"), 0u);
}

TEST_F(Bm3Runtime, InitFailsWithoutItsPrerequisites)
{
    struct Case {
        const char* pszWhat;
        bool bAlloc, bInit, bAnswer, bDevice, bGraphics;
        size_t uBankCut;
    };
    // Each row takes away one prerequisite and leaves the others in place, so a failure can be
    // pinned on that one.
    const Case cases[] = {
        {"no memory", false, true, true, true, true, 0},
        {"no init callback", true, false, true, true, true, 0},
        {"init answers no address", true, true, false, true, true, 0},
        {"no device", true, true, true, false, true, 0},
        {"no graphics object", true, true, true, true, false, 0},
        {"bank one byte short", true, true, true, true, true, 1},
    };
    const std::vector<u8> bank = Host().bank;
    for (const Case& c : cases) {
        Bm3HostCallbacks cb = HostCallbacks();
        if (!c.bAlloc) cb.pfnAlloc = nullptr;
        if (!c.bInit) cb.pfnInit = nullptr;
        Bm3SetHostCallbacks(cb);
        Host().bInitAnswers = c.bAnswer;
        Host().bank.assign(bank.begin(), bank.end() - static_cast<std::ptrdiff_t>(c.uBankCut));
        const Bm3InitParams params{2048, 0, c.bGraphics ? &m_graphics : nullptr, c.bDevice ? m_pDevice : nullptr};
        EXPECT_FALSE(Bm3Init(params)) << c.pszWhat;
        // The full table goes back before the shutdown, so whatever the failed Init had obtained
        // can be returned through it. The next row then starts clean.
        Bm3SetHostCallbacks(HostCallbacks());
        Bm3Shutdown();
    }
    Host().bInitAnswers = true;
    Host().bank = bank;
    // After all the failures, an Init with everything in place still works.
    EXPECT_TRUE(Init());
    Bm3Shutdown();
    EXPECT_EQ(Host().pShutdownAddress, Host().bank.data());
}

TEST_F(Bm3Runtime, AllocatorRoutesByMemoryKind)
{
    // Needs no Init: the allocator works from the host callbacks alone.
    Bm3Allocator* pAllocator = Bm3GetAllocator();
    void* p0 = pAllocator->Alloc(0, 32, 4);
    EXPECT_NE(p0, nullptr);
    EXPECT_EQ(Host().live.count(p0), 1u);
    pAllocator->Free(0, p0);
    EXPECT_TRUE(Host().live.empty());
    EXPECT_EQ(pAllocator->Alloc(1, 32, 4), nullptr);  // kind 1 unset
    EXPECT_EQ(pAllocator->Alloc(3, 32, 4), nullptr);
    // Passes an address the host never allocated. Were it forwarded, the host's Free would fail
    // the test.
    pAllocator->Free(3, &p0);                          // other kinds: nothing
}

TEST_F(Bm3Runtime, InstancesOfFilesWithoutNodesAreDoneAndDrawNothing)
{
    ASSERT_TRUE(Init());
    AddFile("A", FileWith({}));
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    // Done before any step, and the restart below does not change that.
    EXPECT_TRUE(Bm3IsInstanceDone(p));
    Bm3RestartInstance(p);
    Bm3UpdateInstance(p);
    Bm3BeginFrame();
    Bm3DrawInstance(p);
    Bm3EndFrame();
    EXPECT_TRUE(Bm3IsInstanceDone(p));
    EXPECT_EQ(Frame().draws.size(), 0u);
}

}  // namespace
