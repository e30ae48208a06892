// The instance root and its node tree: the two build passes, the clock, the
// pre-roll, stop and restart, the node lists and the draw collection.
#include <limits>
#include <memory>
#include <random>

#include "effect/runtime/bm3_instance.h"
#include "runtime_fixture.h"
#include "stand_in_nodes.h"

namespace {

class Bm3RootTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        InstallStandIns();
        ASSERT_TRUE(Init());
    }

    void TearDown() override
    {
        RuntimeTest::TearDown();
        RemoveStandIns();
    }

    // Uses a new name for each call (fx0, fx1 and so on), because instances of one name share the
    // file already loaded, and replacing an entry would pull the image bytes from under a living
    // instance. Answers null when the runtime refuses the file.
    Bm3Instance* Make(const Bm3FileDesc& d)
    {
        const std::string sName = "fx" + std::to_string(m_uNames++);
        AddFile(sName, d);
        return Create(sName.c_str());
    }

    // One leaf counting uDraws records, duration in units.
    static Bm3FileDesc OneLeaf(u32 uDuration = 0, u32 uDraws = 1)
    {
        Bm3FileDesc d;
        d.uDuration = uDuration;
        AddStandIn(d.root, BM3_NODE_QUAD, 40, uDraws);
        return d;
    }

    // Reaches through the binding to the root in the work block. The pointer holds only as long as
    // the instance does.
    static Bm3Root* RootOf(Bm3Instance* p) { return &Bm3GetInstanceInternal(p)->binding.pWork->root; }

    static u32 Count(const std::string& s)
    {
        u32 n = 0;
        for (const std::string& t : World().trace) n += t == s ? 1 : 0;
        return n;
    }

    u32 m_uNames = 0;
};

// Builds a tree from the seed's number stream. Of ten picks, 0 and 1 make a motion module, 2 to 4
// a group and 5 to 9 a leaf, with draw counts from 0 to 4, so trees without any draw record turn
// up too.
void RandomChildren(Bm3NodeDesc& parent, std::mt19937& rng, u32 uDepth)
{
    // The root gets at least one child because an instance of a childless root is refused, and the
    // test below expects an instance for each seed. Lower groups may stay empty.
    const u32 uChildren = uDepth == 0 ? 1 + rng() % 4 : rng() % 4;
    for (u32 i = 0; i < uChildren; ++i) {
        const u32 uPick = rng() % 10;
        if (uPick < 2) {
            parent.AddChild(BM3_NODE_GRAVITY + rng() % 3);
            continue;
        }
        // At depth 4 a pick of 2 to 4 makes a leaf instead of a group, which is what ends the
        // recursion.
        const bool bGroup = uPick < 5 && uDepth < 4;
        Bm3NodeDesc& n = AddStandIn(parent, bGroup ? BM3_NODE_GENERATOR : BM3_NODE_QUAD, rng() % 600, rng() % 5,
                                    rng() % 2 == 0 ? 0 : rng() % 80);
        if (bGroup) {
            RandomChildren(n, rng, uDepth + 1);
        }
    }
}

TEST_F(Bm3RootTest, TheCreationPassCarvesExactlyWhatTheMeasurePassCounted)
{
    for (u32 uSeed = 1; uSeed <= 60; ++uSeed) {
        SCOPED_TRACE(uSeed);
        std::mt19937 rng(uSeed);
        Bm3FileDesc d;
        // Seeds divisible by 3 ask for record form 1, the one for which a deferred record array is
        // expected below.
        d.uDrawRecordForm = uSeed % 3 == 0 ? 1 : 0;
        if (uSeed % 2 == 0) {
            d.names[BM3_NAMES_TEXTURE] = {"spark", "@backbuffer0", "smoke"};
        }
        RandomChildren(d.root, rng, 0);
        const std::vector<u8> image = WriteBm3File(d);
        CBm3File file(image.data(), image.size());
        Bm3EffectBinding binding;
        ASSERT_TRUE(Bm3BindingInit(&binding, &file));
        Bm3Root* pRoot = &binding.pWork->root;
        auto pContext = std::make_unique<Bm3CreateContext>();
        Bm3CreateContext& c = *pContext;
        Bm3InitCreateContext(&c, &binding, 1);
        // The measure pass runs before any storage is set. It returns the bytes for the node area
        // and leaves the node index, the three draw counts and the render extra in the context; a
        // negative result is a refusal.
        const s64 iBytes = Bm3RootMeasure(pRoot, file.GetRootNode(), &c);
        ASSERT_GE(iBytes, 0);
        // Saved before creation, which goes over the same context and has to end on the same
        // index.
        const u32 uMeasuredIndex = c.uNodeIndex;
        const u64 k = c.uDrawCountA + c.uDrawCountB + c.uDrawCountC;
        // One block backs both the node area and the render area. The 16 spare bytes keep the
        // vector non-empty when both sizes are 0, so data() still points at real storage.
        std::vector<u8> block(static_cast<size_t>(iBytes + c.uRenderExtra) + 16);
        Bm3SetCreateAreas(&c, block.data(), static_cast<u64>(iBytes), c.uRenderExtra);
        World().uCarveMismatches = 0;
        ASSERT_TRUE(Bm3RootCreate(pRoot, file.GetRootNode(), &c));
        // A tree that can write no draw record measures 0 bytes and gets no node list, even when
        // it holds leaves or groups.
        if (k == 0) {
            EXPECT_EQ(iBytes, 0);
            EXPECT_EQ(pRoot->pNodes, nullptr);
        } else {
            // Nothing left in either area means creation took exactly the measured bytes. A
            // remainder would show the two passes disagreeing about some node.
            EXPECT_EQ(c.auBytesLeft[BM3_AREA_NODE], 0u);
            EXPECT_EQ(c.auBytesLeft[BM3_AREA_RENDER], 0u);
            EXPECT_EQ(c.uNodeIndex, uMeasuredIndex);
            EXPECT_EQ(World().uCarveMismatches, 0u);
            // Indexes count from 1, so a tree of 3 runtime nodes leaves the index at 4.
            EXPECT_EQ(uMeasuredIndex - 1, Bm3NodeCountNodes(&file, file.GetRootNode()));
            ASSERT_NE(pRoot->pNodes, nullptr);
            // The top list holds only children of a runtime type; motion modules under the root
            // add no entry.
            EXPECT_EQ(pRoot->pNodes->uCount, Bm3NodeRuntimeChildren(&file, file.GetRootNode()));
            EXPECT_EQ(pRoot->uRecordCapacity, k);
            EXPECT_EQ(pRoot->pDeferredRecords != nullptr, d.uDrawRecordForm == 1);
            EXPECT_NE(binding.pVertexRequest, nullptr);
        }
        // Released while the file and the block are still in scope, since the binding refers to
        // the one and its nodes sit in the other.
        Bm3BindingRelease(&binding);
        // The whole instance path builds the same tree.
        EXPECT_NE(Make(d), nullptr);
    }
}

TEST_F(Bm3RootTest, ATreeNeedingMoreThan1023NodeIndexesIsRefused)
{
    // The root itself uses no index, so 1023 leaves take indexes 1 to 1023 and fit, while one more
    // leaf makes the whole tree fail.
    for (const u32 uLeaves : {1023u, 1024u}) {
        Bm3FileDesc d;
        for (u32 i = 0; i < uLeaves; ++i) AddStandIn(d.root, BM3_NODE_QUAD, 0, 1);
        Bm3Instance* p = Make(d);
        EXPECT_EQ(p != nullptr, uLeaves == 1023) << uLeaves;
    }
    // Nested: a group and 1023 leaves below it.
    Bm3FileDesc d;
    // The group takes an index of its own: 1 + 1023 = 1024. The limit therefore counts over the
    // whole tree and not per list.
    Bm3NodeDesc& g = AddStandIn(d.root, BM3_NODE_GENERATOR, 0, 0);
    for (u32 i = 0; i < 1023; ++i) AddStandIn(g, BM3_NODE_QUAD, 0, 1);
    EXPECT_EQ(Make(d), nullptr);
}

TEST_F(Bm3RootTest, EmptyAndInertTrees)
{
    // Modules only: an empty tree, done at once, drawing nothing.
    Bm3Instance* p = Make(FileWith({}));
    // FileWith gives the root one motion module. That is enough for an instance to be made, though
    // no node list comes of it.
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Bm3IsInstanceDone(p));
    EXPECT_EQ(RootOf(p)->pNodes, nullptr);
    // Restart, update and draw all have to cope with the null node list. The empty trace below
    // shows that no node was called on the way.
    Bm3RestartInstance(p);
    Bm3UpdateInstance(p);
    Bm3BeginFrame();
    Bm3DrawInstance(p);
    Bm3EndFrame();
    EXPECT_TRUE(Frame().draws.empty());
    EXPECT_TRUE(World().trace.empty());

    // No children at all: nothing can run, no instance.
    EXPECT_EQ(Make(Bm3FileDesc{}), nullptr);

    // Node types whose code is not built in are inert: nothing can run.
    RemoveStandIns();
    EXPECT_EQ(Make(OneLeaf()), nullptr);
    Bm3FileDesc mixed = OneLeaf();
    // The added module turns the refused tree into an accepted one: the leaf is still inert, but
    // the instance now builds empty and is done at once.
    mixed.root.AddChild(BM3_NODE_GRAVITY);
    Bm3Instance* pMixed = Make(mixed);
    ASSERT_NE(pMixed, nullptr);
    EXPECT_TRUE(Bm3IsInstanceDone(pMixed));
    InstallStandIns();
}

TEST_F(Bm3RootTest, TheClockCountsTruncatedTicksAndEndsPastTheDuration)
{
    Bm3Instance* p = Make(OneLeaf(10));
    ASSERT_NE(p, nullptr);
    Bm3Root* r = RootOf(p);
    Bm3RestartInstance(p);
    // One unit is 10000 ticks, so 0.5 moves the clock to 5000. The next step, 0.00005, is half a
    // tick and truncates to 0, leaving the clock where it was.
    p->fStep = 0.5f;
    Bm3UpdateInstance(p);
    EXPECT_EQ(r->iTime, 5000);
    p->fStep = 0.00005f;
    Bm3UpdateInstance(p);
    EXPECT_EQ(r->iTime, 5000);

    Bm3RestartInstance(p);
    // Drops the spawns of the two short steps and the calls made by the restart, so the count
    // below starts from zero.
    World().trace.clear();
    p->fStep = 1.0f;
    // Ten whole steps bring the clock to 100000, exactly the duration of 10 units. Reaching the
    // duration does not end the effect; only the eleventh step, to 110000, goes past it.
    for (int i = 0; i < 10; ++i) Bm3UpdateInstance(p);
    EXPECT_EQ(r->iTime, 100000);
    EXPECT_FALSE(Bm3IsInstanceDone(p));
    EXPECT_EQ(Count("spawn"), 10u);
    Bm3UpdateInstance(p);
    EXPECT_TRUE(Bm3IsInstanceDone(p));
    EXPECT_EQ(Count("spawn"), 10u);  // the step past the duration runs no node
    Bm3UpdateInstance(p);
    EXPECT_EQ(r->iTime, 110000);     // a done instance is not stepped

    // An endless effect's clock stops at the top of the tick range.
    Bm3Instance* pEndless = Make(OneLeaf(0));
    ASSERT_NE(pEndless, nullptr);
    // Five ticks below the largest s32, so adding a step of 10000 ticks would overflow. The clock
    // has to clamp there, and with a duration of 0 that does not end the effect.
    RootOf(pEndless)->iTime = std::numeric_limits<s32>::max() - 5;
    pEndless->fStep = 1.0f;
    Bm3UpdateInstance(pEndless);
    EXPECT_EQ(RootOf(pEndless)->iTime, std::numeric_limits<s32>::max());
    EXPECT_FALSE(Bm3IsInstanceDone(pEndless));
    // Steps far outside the tick range clamp to its ends, because converting such a float straight
    // to an integer has no defined result.
    EXPECT_EQ(Bm3StepTicks(1e30f), std::numeric_limits<s32>::max());
    EXPECT_EQ(Bm3StepTicks(-1e30f), std::numeric_limits<s32>::min());
}

TEST_F(Bm3RootTest, PreRollRunsOnTheFirstStepWithoutMovingTime)
{
    struct Case {
        // Either mode flag alone selects the stepped pre-roll; with both at 0 the pre-roll is
        // folded into the first step.
        u8 uModeA, uModeB;
        f32 fStep;
        std::vector<f32> dts;
        s32 iTime;
    };
    // The stepped form is 30 passes of one unit followed by the real step, 31 spawns in all. The
    // folded form is a single spawn of 30 + 0.25 = 30.25.
    std::vector<f32> stepped(30, 1.0f);
    stepped.push_back(0.25f);
    const Case cases[] = {
        {1, 0, 0.25f, stepped, 2500},
        {0, 1, 0.25f, stepped, 2500},
        {0, 0, 0.25f, {30.25f}, 2500},
    };
    for (const Case& c : cases) {
        Bm3FileDesc d = OneLeaf();
        d.iPreRollCount = 30;
        d.uStepModeA = c.uModeA;
        d.uStepModeB = c.uModeB;
        Bm3Instance* p = Make(d);
        ASSERT_NE(p, nullptr);
        Bm3RestartInstance(p);
        World().spawnDt.clear();
        p->fStep = c.fStep;
        Bm3UpdateInstance(p);
        EXPECT_EQ(World().spawnDt, c.dts);
        // Only the real step reaches the clock: 0.25 units are 2500 ticks, whichever way the 30
        // pre-roll units were run.
        EXPECT_EQ(RootOf(p)->iTime, c.iTime);
        Bm3UpdateInstance(p);
        EXPECT_EQ(World().spawnDt.size(), c.dts.size() + 1);  // later steps: one pass
        EXPECT_EQ(World().spawnDt.back(), c.fStep);
    }
    // A first step of 0 leaves time at 0, so the next step pre-rolls again.
    Bm3FileDesc d = OneLeaf();
    d.iPreRollCount = 30;
    Bm3Instance* p = Make(d);
    ASSERT_NE(p, nullptr);
    World().spawnDt.clear();
    // The pre-roll hangs on the clock being 0 and not on a flag. The first step gives 30 + 0 = 30
    // and the second, with the clock still at 0, gives 30 + 0.5 = 30.5.
    p->fStep = 0.0f;
    Bm3UpdateInstance(p);
    p->fStep = 0.5f;
    Bm3UpdateInstance(p);
    EXPECT_EQ(World().spawnDt, (std::vector<f32>{30.0f, 30.5f}));
}

TEST_F(Bm3RootTest, ALongSteppedPreRollRunsItsEarlierFramesAsOnePass)
{
    Bm3FileDesc d = OneLeaf();
    // The largest s32 count, which would never finish in practice if each unit were run as its own
    // pass.
    d.iPreRollCount = 0x7FFFFFFF;
    d.uStepModeA = 1;
    Bm3Instance* p = Make(d);
    ASSERT_NE(p, nullptr);
    Bm3RestartInstance(p);
    World().spawnDt.clear();
    p->fStep = 0.5f;
    Bm3UpdateInstance(p);
    // The first pass takes all units beyond BM3_PRE_ROLL_PASSES at once, the last
    // BM3_PRE_ROLL_PASSES units run one by one, and the real step comes last. The big value is
    // compared exactly, so the runtime's own result has to round to the same f32.
    std::vector<f32> expected{static_cast<f32>(0x7FFFFFFF - BM3_PRE_ROLL_PASSES)};
    expected.insert(expected.end(), BM3_PRE_ROLL_PASSES, 1.0f);
    expected.push_back(0.5f);
    EXPECT_EQ(World().spawnDt, expected);
}

TEST_F(Bm3RootTest, StopRequestsRestartAndFinishedNodes)
{
    Bm3FileDesc d = OneLeaf(0);
    AddStandIn(d.root, BM3_NODE_QUAD, 0, 1);
    Bm3Instance* p = Make(d);
    ASSERT_NE(p, nullptr);
    // Creating the instance already attaches both leaves once, before any step.
    EXPECT_EQ(World().trace, (std::vector<std::string>{"attach", "attach"}));
    World().trace.clear();

    // Spawn of every top-level node before any Update.
    Bm3UpdateInstance(p);
    EXPECT_EQ(World().trace, (std::vector<std::string>{"spawn", "spawn", "update", "update"}));

    // The request is read by the next update, which hands it to the nodes as the stop flag of
    // their spawn and notes it in the root.
    p->bStopRequest = 1;
    Bm3UpdateInstance(p);
    EXPECT_EQ(World().spawnStop.back(), 1);
    EXPECT_EQ(RootOf(p)->bStopRequested, 1);
    // Taking the request back makes the next update resume each top-level node, after which spawns
    // run without the stop flag again.
    p->bStopRequest = 0;
    World().trace.clear();
    Bm3UpdateInstance(p);
    EXPECT_EQ(Count("resume"), 2u);
    EXPECT_EQ(World().spawnStop.back(), 0);

    // Without a duration the instance ends when every top-level node has finished.
    EXPECT_FALSE(Bm3IsInstanceDone(p));
    World().bFinished = true;
    EXPECT_TRUE(Bm3IsInstanceDone(p));
    EXPECT_EQ(Bm3RootCountLive(RootOf(p)), 0u);
    // Capacity still counts both leaves after they have finished; only the live count drops to 0.
    EXPECT_EQ(Bm3RootCountCapacity(RootOf(p)), 2u);

    World().trace.clear();
    // A restart drops a pending stop request and rewinds the clock. It resets all the nodes before
    // it attaches any, as the trace shows.
    p->bStopRequest = 1;
    Bm3RestartInstance(p);
    EXPECT_EQ(p->bStopRequest, 0);
    EXPECT_EQ(RootOf(p)->iTime, 0);
    EXPECT_EQ(World().trace, (std::vector<std::string>{"reset", "reset", "attach", "attach"}));
}

TEST_F(Bm3RootTest, ListsTakeRuntimeRecordsInFileOrderWithThePlacementsOperations)
{
    Bm3FileDesc d;
    AddStandIn(d.root, BM3_NODE_QUAD, 0, 1);
    d.root.AddChild(BM3_NODE_WIND);
    Bm3NodeDesc& g = AddStandIn(d.root, BM3_NODE_GENERATOR, 16, 0);
    AddStandIn(g, BM3_NODE_QUAD, 0, 1);
    g.AddChild(BM3_NODE_DRAG);
    AddStandIn(g, BM3_NODE_GENERATOR, 0, 0);
    Bm3Instance* p = Make(d);
    ASSERT_NE(p, nullptr);
    const Bm3NodeList* pList = RootOf(p)->pNodes;
    ASSERT_NE(pList, nullptr);
    // The wind module between the two nodes is left out, so list positions follow file order among
    // runtime nodes only and are not child indexes of the file.
    ASSERT_EQ(pList->uCount, 2u);
    EXPECT_EQ(pList->pEntries[0].pNode->uType, u32{BM3_NODE_QUAD});
    EXPECT_EQ(pList->pEntries[1].pNode->uType, u32{BM3_NODE_GENERATOR});
    const Bm3NodeTypeOps* pLeaf = Bm3GetNodeTypeOps(BM3_NODE_QUAD);
    // An entry carries the operations of the slot for the place its node sits in: the same leaf
    // type uses the root slot here and the generator slot inside the group.
    EXPECT_EQ(pList->pEntries[0].ops.pfnSpawn, pLeaf->aSlots[BM3_PLACE_ROOT].pfnSpawn);
    const auto* pGroup = static_cast<const StandInState*>(pList->pEntries[1].pState);
    ASSERT_NE(pGroup->pList, nullptr);
    ASSERT_EQ(pGroup->pList->uCount, 2u);
    EXPECT_EQ(pGroup->pList->pEntries[0].ops.pfnSpawn, pLeaf->aSlots[BM3_PLACE_GENERATOR].pfnSpawn);
    // Guards the two checks above, which could not tell the slots apart if both held the same
    // function.
    EXPECT_NE(pLeaf->aSlots[BM3_PLACE_GENERATOR].pfnSpawn, pLeaf->aSlots[BM3_PLACE_ROOT].pfnSpawn);
    // The inner group has no runtime child: no list.
    EXPECT_EQ(static_cast<const StandInState*>(pGroup->pList->pEntries[1].pState)->pList, nullptr);

    const CBm3File* pFile = Bm3GetInstanceInternal(p)->binding.root.pFile;
    // The two leaves and the two generators count, including the inner generator that has no list;
    // wind and drag do not.
    EXPECT_EQ(Bm3NodeCountNodes(pFile, pFile->GetRootNode()), 4u);
    EXPECT_TRUE(Bm3NodeListIsFinished(nullptr));
    const Bm3NodeList empty{nullptr, 0};
    EXPECT_TRUE(Bm3NodeListIsFinished(&empty));
    EXPECT_EQ(Bm3NodeListCountCapacity(&empty), 0u);
    EXPECT_EQ(Bm3NodeListCountLive(&empty), 0u);
    // Records of no runtime type answer the switch's failure values.
    EXPECT_EQ(Bm3NodeStateSize(BM3_NODE_GRAVITY), 0u);
    EXPECT_EQ(Bm3NodeStateSize(16), 0u);
    EXPECT_EQ(Bm3GetNodeTypeOps(BM3_NODE_TARGET), nullptr);
    EXPECT_EQ(Bm3SetNodeTypeOps(BM3_NODE_TARGET, pLeaf), nullptr);
}

// Draw records through the root, the batching and the recording device.
class Bm3RootDrawTest : public Bm3RootTest {
protected:
    // Sets up one program, material and description for all records. A record points to m_desc and
    // that to m_material, so these are members and outlive each draw of the test.
    void SetUp() override
    {
        Bm3RootTest::SetUp();
        m_vs = MakeEffectBankShader(0, 0);
        m_ps = MakeEffectBankShader(1, 0);
        Bm3VertexElement elements[BM3_MAX_VERTEX_ELEMENTS];
        Bm3ProgramDesc desc{};
        desc.uKey = 7;
        desc.pVertexTokens = m_vs.data();
        desc.uVertexSize = static_cast<u32>(m_vs.size());
        desc.pPixelTokens = m_ps.data();
        desc.uPixelSize = static_cast<u32>(m_ps.size());
        desc.pElements = elements;
        desc.uElementCount = Bm3BuildVertexElements(0, elements);
        m_material.pProgram = Bm3CreateShaderProgram(Renderer(), desc);
        ASSERT_NE(m_material.pProgram, nullptr);
        m_desc.sixVertexForm = 1;
        m_desc.vertexStride = STRIDE;
        m_desc.drawResource = &m_material;
    }

    // Makes a record of 6 vertices. Its start is kept in bytes: first vertex 7 becomes offset 7 *
    // 16 = 112.
    Bm3DrawRecord Record(u32 uFirstVertex, f32 fDepth = 0.0f)
    {
        return Bm3DrawRecord{0, 0, &m_desc, 0, fDepth, uFirstVertex * STRIDE, 6};
    }

    // Draws the instance once; answers (first vertex, vertices) per device draw.
    std::vector<std::pair<u32, u32>> Draws(Bm3Instance* p)
    {
        // The device's frame record keeps the draws of earlier calls in the same test, so only
        // those from this index on belong to this call.
        const size_t uBefore = Frame().draws.size();
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        std::vector<std::pair<u32, u32>> out;
        const plat::FrameRecord f = Frame();
        for (size_t i = uBefore; i < f.draws.size(); ++i) {
            EXPECT_TRUE(f.draws[i].Ok()) << f.draws[i].pszError;
            // A draw's start may sit in the stream offset, in the start vertex or in both, so the
            // two are added: offset 112 with start 0 gives 112 / 16 + 0 = 7.
            out.emplace_back(f.draws[i].aStreams[0].uOffset / STRIDE + f.draws[i].uStartVertex,
                             f.draws[i].uPrimitiveCount * 3);
        }
        return out;
    }

    static constexpr u32 STRIDE = 16;
    std::vector<u8> m_vs, m_ps;
    Bm3MaterialDesc m_material{};
    Bm3DrawDesc m_desc{};
};

TEST_F(Bm3RootDrawTest, ContiguousRecordsOfOneDescriptionBecomeOneDeviceDraw)
{
    Bm3Instance* p = Make(OneLeaf(0, 64));
    ASSERT_NE(p, nullptr);
    // No update runs here: in unbuffered mode the nodes write their records during the draw
    // itself. Vertices 0-5, 6-11 and 12-17 touch, giving one draw of 18.
    World().script = {Record(0), Record(6), Record(12)};
    EXPECT_EQ(Draws(p), (std::vector<std::pair<u32, u32>>{{0, 18}}));
    // Vertex 6 is missing, so the first record stays alone, while 7-12 and 13-18 touch and merge
    // into 12 vertices from 7.
    World().script = {Record(0), Record(7), Record(13)};
    EXPECT_EQ(Draws(p), (std::vector<std::pair<u32, u32>>{{0, 6}, {7, 12}}));
    // A frame that writes nothing draws nothing of the frames before it.
    World().script.clear();
    EXPECT_TRUE(Draws(p).empty());
    EXPECT_EQ(Bm3GetInstanceInternal(p)->binding.aDraw[0].uFilled, 0u);
}

TEST_F(Bm3RootDrawTest, SortedRecordsTieWithinToleranceByIndex)
{
    Bm3FileDesc d = OneLeaf(0, 64);
    d.uDrawRecordSort = 1;
    Bm3Instance* p = Make(d);
    ASSERT_NE(p, nullptr);
    // Smaller depth draws first, so 40 leads. 1.0005 and 1.0 count as equal and keep their written
    // order, 20 before 0; a strict comparison would swap them. The ranges do not touch, so
    // batching cannot merge them.
    World().script = {Record(20, 1.0005f), Record(0, 1.0f), Record(40, 0.5f)};
    EXPECT_EQ(Draws(p), (std::vector<std::pair<u32, u32>>{{40, 6}, {20, 6}, {0, 6}}));
    // Unsorted files draw in the order the nodes wrote.
    Bm3Instance* pPlain = Make(OneLeaf(0, 64));
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(Draws(pPlain), (std::vector<std::pair<u32, u32>>{{20, 6}, {0, 6}, {40, 6}}));
}

TEST_F(Bm3RootDrawTest, BufferedModeDrawsWhatThePreviousUpdateFilled)
{
    // Set before the instance is made, because creation is where the second copy of the draw data
    // is allocated.
    Bm3Global().bBuffered = 1;
    Bm3Instance* p = Make(OneLeaf(0, 64));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(Bm3GetInstanceInternal(p)->binding.aDraw[1].pCommands, nullptr);
    World().script = {Record(0)};
    Bm3UpdateInstance(p);       // fills copy 0
    // Changed after the update and before the draw, to show that the draw uses the copy already
    // filled and does not ask the nodes again.
    World().script = {Record(12), Record(30)};
    // Each flip makes the copy just filled the one to draw and turns the other over to the next
    // update. Without it the draw would not see the latest update.
    Bm3FlipSceneParams();
    EXPECT_EQ(Draws(p), (std::vector<std::pair<u32, u32>>{{0, 6}}));
    Bm3UpdateInstance(p);       // fills copy 1
    Bm3FlipSceneParams();
    EXPECT_EQ(Draws(p), (std::vector<std::pair<u32, u32>>{{12, 6}, {30, 6}}));
}

TEST_F(Bm3RootDrawTest, DeferredRecordsRunInKeyOrder)
{
    Bm3FileDesc d = OneLeaf(0, 64);
    d.uDrawRecordForm = 1;
    Bm3Instance* p = Make(d);
    ASSERT_NE(p, nullptr);
    World().script = {Record(0), Record(20), Record(40)};
    // Ascending keys 1, 2, 3 belong to the records written second, third and first, hence 20, 40,
    // 0. The calls are logged as 100 plus the written index, which gives 101, 102, 100.
    World().deferredKeys = {3.0f, 1.0f, 2.0f};
    EXPECT_EQ(Draws(p), (std::vector<std::pair<u32, u32>>{{20, 6}, {40, 6}, {0, 6}}));
    EXPECT_EQ(World().deferredCalls, (std::vector<u32>{101, 102, 100}));
    // The script still holds three records, but without keys nothing is deferred and so nothing is
    // drawn.
    World().deferredKeys.clear();
    EXPECT_TRUE(Draws(p).empty());
}

}  // namespace
