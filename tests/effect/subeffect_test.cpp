// Sub-effect references inside whole instances (nesting, visibility, names
// that lead nowhere, duration, resume), the subtree walks, and randomised
// trees of generators, emitters, GPU emitters and references whose nodes
// must get the same size-table index in both build passes.
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effect/runtime/bm3_generator.h"
#include "effect/runtime/bm3_instance.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_subeffect.h"
#include "effect/runtime/bm3_subtree.h"
#include "runtime_fixture.h"
#include "test_emitter_kind.h"

namespace {

// Adds an emitter that emits two particles per burst, in windows of 10 frames with an interval of
// 5. The node is returned so that a caller can still override a field, as the duration test does
// to make one endless.
Bm3NodeDesc& WindowEmitter(Bm3NodeDesc& parent, s32 iLifetime = 5, s32 iWindows = 1, u8 uEnabled = 1)
{
    Bm3NodeDesc& n = parent.AddChild(BM3_NODE_QUAD);
    n.SetU8(Q_ENABLED, uEnabled);
    n.SetU32(Q_COUNT, 2);
    n.SetU32(Q_WINDOW, 10);
    n.SetF32(Q_INTERVAL, 5.0f);
    n.SetU32(Q_MAX_WINDOWS, static_cast<u32>(iWindows));
    n.SetU32(Q_LIFETIME, static_cast<u32>(iLifetime));
    return n;
}

// The name is resolved through the effect name table of the file that holds the reference. To play
// something, it must be listed in that file's EffectFileDesc and also be registered with AddFile;
// the tests leave out one or the other on purpose.
Bm3NodeDesc& Reference(Bm3NodeDesc& parent, const std::string& sName, u8 uVisible = 1)
{
    Bm3NodeDesc& r = parent.AddChild(BM3_NODE_REFERENCE);
    r.SetName(BM3_SUB_NAME, sName);
    r.SetU8(BM3_SUB_VISIBLE, uVisible);
    return r;
}

// The particle count comes from a curve with a single key at time 0, so fCount is the number of
// generator particles. With 3.0, an emitter carried by this generator gets three slots.
Bm3NodeDesc& CountGenerator(Bm3NodeDesc& parent, f32 fCount)
{
    Bm3NodeDesc& g = parent.AddChild(BM3_NODE_GENERATOR);
    g.SetU32(G_KEYED, 1);
    g.SetCurve(G_KEYS, {{0, 0.0f, 0.0f, fCount, 0.0f}});
    g.SetU32(G_KEY_REPEAT, 1);
    g.SetU32(G_LIFETIME, 20);
    return g;
}

Bm3FileDesc EffectFileDesc(std::vector<std::string> effects = {})
{
    Bm3FileDesc d;
    d.uDuration = 0;
    d.names[BM3_NAMES_EFFECT] = std::move(effects);
    return d;
}

// Wraps the measure and create of the index-taking types, recording the
// index each node record meets in each pass.
struct IndexLog {
    std::vector<std::pair<const Bm3FileNode*, u32>> measured, created;
};
// The log is global because the measure and create hooks are plain function pointers with no room
// for a test object. SetUp clears it, and a test that creates several instances and wants them
// apart must clear it itself.
IndexLog g_log;
// Static storage keeps these tables at a fixed address for as long as Bm3SetNodeTypeOps has been
// handed pointers to them.
Bm3NodeTypeOps g_aWrapped[BM3_NODE_TYPE_LIMIT];
// The real tables, indexed by node type. Only the three types wrapped in SetUp have an entry, so
// the logging hooks must not be installed for another type.
const Bm3NodeTypeOps* g_apReal[BM3_NODE_TYPE_LIMIT];

// The index is logged before forwarding, because the real measure may advance it and walk into
// children. Logging first also puts a parent ahead of its children in the list, which the nesting
// test relies on.
s64 LoggedMeasure(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    g_log.measured.emplace_back(pNode, c->uNodeIndex);
    return g_apReal[pNode->uType]->pfnMeasure(pNode, c);
}
bool LoggedCreate(void* pState, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    g_log.created.emplace_back(pNode, c->uNodeIndex);
    return g_apReal[pNode->uType]->pfnCreate(pState, pNode, c, ePlace);
}

class Bm3SubEffectTest : public RuntimeTest {
protected:
    // The kind and the wrappers go in before Init, so that whatever is set up there or created
    // later already meets them.
    void SetUp() override
    {
        RuntimeTest::SetUp();
        InstallTestKind();
        for (u32 t : {BM3_NODE_GENERATOR, BM3_NODE_QUAD, BM3_NODE_REFERENCE}) {
            // The real table is fetched before the wrapper replaces it. The wrapper starts as a
            // full copy, so operations other than measure and create keep their real behaviour.
            g_apReal[t] = Bm3GetNodeTypeOps(t);
            g_aWrapped[t] = *g_apReal[t];
            g_aWrapped[t].pfnMeasure = LoggedMeasure;
            g_aWrapped[t].pfnCreate = LoggedCreate;
            Bm3SetNodeTypeOps(t, &g_aWrapped[t]);
        }
        g_log = IndexLog{};
        ASSERT_TRUE(Init());
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the wrapped tables and the test kind are
        // still installed. The wrappers must be gone before the next SetUp: it would otherwise
        // save a wrapper as the real table, and LoggedMeasure would forward to itself without end.
        RuntimeTest::TearDown();
        for (u32 t : {BM3_NODE_GENERATOR, BM3_NODE_QUAD, BM3_NODE_REFERENCE}) Bm3SetNodeTypeOps(t, nullptr);
        RemoveTestKind();
    }

    static const Bm3NodeList* Top(Bm3Instance* p)
    {
        return Bm3GetInstanceInternal(p)->binding.pWork->root.pNodes;
    }
    // The cast is unchecked: the caller must know which type sits at index i. In these tests
    // entries stand in the order the nodes were added to the file.
    template <class T>
    static T* StateOf(const Bm3NodeList* pList, u32 i)
    {
        return static_cast<T*>(pList->pEntries[i].pState);
    }
    // Draw commands of one draw of the instance.
    static u32 DrawCommands(Bm3Instance* p)
    {
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        u32 n = 0;
        // The commands are spread over several draw arrays, so their filled counts are summed.
        for (const Bm3DrawArrays& a : Bm3GetInstanceInternal(p)->binding.aDraw) n += a.uFilled;
        return n;
    }
    // Every node the create pass built met the index the measure pass gave it.
    static void ExpectIndicesAgree()
    {
        // Pairs are compared rather than a map from node to index, because a file referenced twice
        // has the same record measured at two indices. The check runs one way only: a node that
        // was measured but then skipped by the create pass is allowed.
        const std::set<std::pair<const Bm3FileNode*, u32>> measured(g_log.measured.begin(), g_log.measured.end());
        for (const auto& c : g_log.created) {
            EXPECT_TRUE(measured.count(c) != 0) << "type " << c.first->uType << " created at index " << c.second;
        }
    }
};

TEST_F(Bm3SubEffectTest, ReferencesNestAndTakeIndicesDepthFirst)
{
    Bm3FileDesc a = EffectFileDesc({"B"});
    Reference(a.root, "B");
    Bm3FileDesc b = EffectFileDesc({"C"});
    Reference(b.root, "C");
    Bm3FileDesc c = EffectFileDesc();
    WindowEmitter(c.root);
    AddFile("A", a);
    AddFile("B", b);
    AddFile("C", c);
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    // A's reference, then B's, then C's emitter, in both passes.
    std::vector<std::pair<u32, u32>> measured, created;
    for (const auto& e : g_log.measured) measured.emplace_back(e.first->uType, e.second);
    for (const auto& e : g_log.created) created.emplace_back(e.first->uType, e.second);
    // Each pair is node type and index: 17 for a reference, 2 for the emitter. Indices start at 1
    // and rise by one with each step down the chain.
    const std::vector<std::pair<u32, u32>> expected = {{17, 1}, {17, 2}, {2, 3}};
    EXPECT_EQ(measured, expected);
    EXPECT_EQ(created, expected);

    const auto* pA = StateOf<Bm3SubEffectState>(Top(p), 0);
    ASSERT_NE(pA->children, nullptr);
    const auto* pB = StateOf<Bm3SubEffectState>(pA->children, 0);
    ASSERT_NE(pB->children, nullptr);
    const auto* pEmitter = StateOf<Bm3EmitterState>(pB->children, 0);
    // The emitter's record lies in C's image, so its file must be the one B's reference gathered
    // and not the file of the instance's root.
    EXPECT_EQ(pEmitter->pFile, pB->gatherNode->pFile);
    Bm3UpdateInstance(p);
    EXPECT_GT(pEmitter->drawnCount, 0u);
    EXPECT_GT(DrawCommands(p), 0u);
    EXPECT_FALSE(Bm3IsInstanceDone(p));
    // One 10-frame window and a lifetime of 5 are over well within 40 further updates. The
    // instance may report done only once the emitter two references down has finished.
    for (int i = 0; i < 40; ++i) Bm3UpdateInstance(p);
    EXPECT_TRUE(Bm3IsInstanceDone(p));
    // A restart resets and attaches the nested nodes: they play again.
    Bm3RestartInstance(p);
    Bm3UpdateInstance(p);
    // The state pointer taken before the restart is used again here, so this also checks that the
    // restart reuses the nested state in place.
    EXPECT_GT(pEmitter->drawnCount, 0u);
}

TEST_F(Bm3SubEffectTest, InvisibleReferenceRunsItsChildrenButDrawsNothing)
{
    for (u8 uVisible : {1, 0}) {
        SCOPED_TRACE(int{uVisible});
        // The flag is part of both names so that the second round registers new files instead of
        // adding the same names again.
        const std::string sName = "A" + std::to_string(uVisible);
        const std::string sSub = "B" + std::to_string(uVisible);
        Bm3FileDesc a = EffectFileDesc({sSub});
        Reference(a.root, sSub, uVisible);
        Bm3FileDesc b = EffectFileDesc();
        WindowEmitter(b.root);
        AddFile(sName, a);
        AddFile(sSub, b);
        Bm3Instance* p = Create(sName.c_str());
        ASSERT_NE(p, nullptr);
        Bm3UpdateInstance(p);
        const auto* pRef = StateOf<Bm3SubEffectState>(Top(p), 0);
        // The particles are checked in both rounds, so the missing draw commands of the invisible
        // one come from the reference and not from an emitter that never ran.
        EXPECT_GT(StateOf<Bm3EmitterState>(pRef->children, 0)->drawnCount, 0u);
        EXPECT_EQ(DrawCommands(p) > 0, uVisible != 0);
        EXPECT_FALSE(Bm3IsInstanceDone(p));
    }
}

TEST_F(Bm3SubEffectTest, NamesThatLeadNowherePlayNothingAndKeepTheirSiblings)
{
    // "B" and "C" are files; a name that is not in the table, one whose key
    // lies below an entry's (the next entry in key order is not its file),
    // and one in the table whose file the host does not have.
    std::string sBetween;
    // Any key below the larger of the two has an entry above it in key order. A search for the
    // first key not below the wanted one then stops at a real entry, and only a comparison of the
    // keys shows that it is the wrong one.
    const u32 uTop = std::max(Bm3NameKey("B"), Bm3NameKey("C"));
    for (int i = 0; sBetween.empty() && i < 1000; ++i) {
        const std::string s = "n" + std::to_string(i);
        if (Bm3NameKey(s.c_str()) < uTop) sBetween = s;
    }
    // The search tries at most 1000 names. Without this check an unlucky key function would leave
    // the case untested.
    ASSERT_FALSE(sBetween.empty());
    // "gone" is listed here but never passed to AddFile, so its lookup succeeds in the table and
    // fails at the host.
    Bm3FileDesc a = EffectFileDesc({"B", "C", "gone"});
    Reference(a.root, sBetween);
    Reference(a.root, "gone");
    Reference(a.root, "");
    WindowEmitter(a.root);
    Bm3FileDesc leaf = EffectFileDesc();
    WindowEmitter(leaf.root);
    AddFile("A", a);
    AddFile("B", leaf);
    AddFile("C", leaf);
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    // References that lead nowhere still take their place in the list, which is why the emitter is
    // found at index 3.
    ASSERT_EQ(Top(p)->uCount, 4u);
    for (u32 i = 0; i < 3; ++i) {
        const auto* pRef = StateOf<Bm3SubEffectState>(Top(p), i);
        EXPECT_EQ(pRef->node, nullptr);
        EXPECT_EQ(pRef->children, nullptr);
        // They count as finished from creation on, having no children to wait for.
        EXPECT_EQ(pRef->finished, 1);
    }
    Bm3UpdateInstance(p);
    EXPECT_GT(StateOf<Bm3EmitterState>(Top(p), 3)->drawnCount, 0u);
    EXPECT_GT(DrawCommands(p), 0u);
    ExpectIndicesAgree();
}

TEST_F(Bm3SubEffectTest, DurationIsTheLongestOfTheReferencedTopLevel)
{
    Bm3FileDesc a = EffectFileDesc({"B"});
    Reference(a.root, "B");
    Bm3FileDesc b = EffectFileDesc();
    WindowEmitter(b.root).SetU8(Q_FOREVER, 1);    // endless: 0
    WindowEmitter(b.root, 31);                    // one 10-frame window, lifetime 31: 40
    b.root.AddChild(BM3_NODE_GRAVITY);      // not a runtime record: skipped
    AddFile("A", a);
    AddFile("B", b);
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    Bm3EffectBinding& binding = Bm3GetInstanceInternal(p)->binding;
    // The duration is asked for outside a create pass, so the test builds its own context on the
    // instance's binding.
    Bm3CreateContext c;
    Bm3InitCreateContext(&c, &binding, 1);
    const Bm3FileNode* pRef = Top(p)->pEntries[0].pNode;
    // The endless emitter adds 0 and does not make the whole endless, so the longest is the second
    // one: 10 + 31 - 1 = 40.
    EXPECT_EQ(Bm3NodeGetDuration(pRef, &c), 40u);
    // Measuring the referenced file must leave the context gathering from A's root again, or later
    // reads through it would use the wrong file.
    EXPECT_EQ(c.pGatherNode, &binding.root);
}

TEST_F(Bm3SubEffectTest, WithdrawnStopResumesTheReferencedNodes)
{
    Bm3FileDesc a = EffectFileDesc({"B"});
    Reference(a.root, "B");
    Bm3FileDesc b = EffectFileDesc();
    // Five windows of 10 frames outlast the 22 updates of this test, so a pause in emission can
    // only come from the stop request. The lifetime of 30 keeps the first particles alive through
    // the stopped stretch, so the emitter does not run empty meanwhile.
    WindowEmitter(b.root, 30, 5);
    AddFile("A", a);
    AddFile("B", b);
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    const auto* pRef = StateOf<Bm3SubEffectState>(Top(p), 0);
    auto* pEmitter = StateOf<Bm3EmitterState>(pRef->children, 0);
    Bm3UpdateInstance(p);
    p->bStopRequest = 1;
    Bm3UpdateInstance(p);
    EXPECT_EQ(Bm3EmitterSlotAt(pEmitter, 0)->timer.interval.uDone, 1);
    // Taken after the update that saw the request, so a burst in that same update cannot disturb
    // the comparison.
    const u32 uEmitted = Bm3EmitterSlotAt(pEmitter, 0)->uEmittedCount;
    // Ten frames span two intervals of 5, enough for an emitter that was not stopped to emit
    // again.
    for (int i = 0; i < 10; ++i) Bm3UpdateInstance(p);
    EXPECT_EQ(Bm3EmitterSlotAt(pEmitter, 0)->uEmittedCount, uEmitted);
    p->bStopRequest = 0;
    for (int i = 0; i < 10; ++i) Bm3UpdateInstance(p);
    EXPECT_EQ(Bm3EmitterSlotAt(pEmitter, 0)->timer.interval.uDone, 0);
    EXPECT_GT(Bm3EmitterSlotAt(pEmitter, 0)->uEmittedCount, uEmitted);
    // The reference must not have marked itself finished while its child was stopped, or the child
    // would not be resumed.
    EXPECT_EQ(pRef->finished, 0);
}

TEST_F(Bm3SubEffectTest, CountNodesCountsRuntimeRecordsAtEveryLevel)
{
    Bm3FileDesc d = EffectFileDesc();
    Bm3NodeDesc& g = CountGenerator(d.root, 1.0f);
    WindowEmitter(g);
    WindowEmitter(g);
    d.root.AddChild(BM3_NODE_GPU);
    for (u32 t : {BM3_NODE_GRAVITY, BM3_NODE_WIND, BM3_NODE_DRAG}) d.root.AddChild(t);
    const std::vector<u8> image = WriteBm3File(d);
    CBm3File file(image.data(), image.size());
    ASSERT_TRUE(file.Relocate());
    // The four are the generator, its two emitters and the GPU emitter. Gravity, wind and drag
    // have no runtime state, as their size of 0 below confirms, and are left out.
    EXPECT_EQ(CountNodes(&file, file.GetRootNode()), 4u);
    EXPECT_EQ(StateSize(BM3_NODE_REFERENCE), sizeof(Bm3SubEffectState));
    EXPECT_EQ(StateSize(BM3_NODE_GRAVITY), 0u);
}

TEST_F(Bm3SubEffectTest, GeneratorCarriesEmittersThatDrawPerParticle)
{
    // Both draw-record forms: the generator and the reference pass Draw and
    // DrawDeferred on to what they carry.
    for (u8 uForm : {0, 1}) {
        SCOPED_TRACE(int{uForm});
        // The names carry the form so that each round registers its own pair of files.
        const std::string sA = "A" + std::to_string(uForm), sB = "B" + std::to_string(uForm);
        Bm3FileDesc a = EffectFileDesc({sB});
        a.uDrawRecordForm = uForm;
        Bm3NodeDesc& g = CountGenerator(a.root, 3.0f);
        WindowEmitter(g);
        Reference(g, sB);
        Bm3FileDesc b = EffectFileDesc();
        WindowEmitter(b.root);
        AddFile(sA, a);
        AddFile(sB, b);
        Bm3Instance* p = Create(sA.c_str());
        ASSERT_NE(p, nullptr);
        const auto* pGen = StateOf<Bm3GeneratorState>(Top(p), 0);
        const auto* pEmitter = StateOf<Bm3EmitterState>(pGen->children, 0);
        const auto* pRef = StateOf<Bm3SubEffectState>(pGen->children, 1);
        // The reference below the generator builds its children in the generator placement.
        const auto* pInner = StateOf<Bm3EmitterState>(pRef->children, 0);
        EXPECT_EQ(pInner->ePlace, BM3_PLACE_GENERATOR);
        // One slot for each generator particle, although the emitter lies in another file and is
        // reached through a reference.
        EXPECT_EQ(pInner->slotCount, 3u);
        Bm3UpdateInstance(p);
        Bm3UpdateInstance(p);
        // Two particles for each of the three generator particles.
        EXPECT_EQ(pEmitter->activeSlots, 3u);
        EXPECT_EQ(pEmitter->drawnCount, 6u);
        EXPECT_EQ(pInner->drawnCount, 6u);
        EXPECT_GT(DrawCommands(p), 0u);
        EXPECT_GT(Bm3RootCountLive(&Bm3GetInstanceInternal(p)->binding.pWork->root), 0u);
    }
}

// ---- Randomised trees ----

struct TreeMaker {
    std::mt19937 rng;
    std::vector<std::string> refs;      // names a reference may use

    // Inert nodes (disabled emitters, GPU emitters, references that find
    // nothing or nothing to run) are common, so generators and references
    // are often skipped whole by the create pass.
    void Fill(Bm3NodeDesc& parent, int iDepth)
    {
        // One to three picks per level. A pick may add nothing: gravity is placed only at the top,
        // and a reference needs a name to use.
        const int n = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < n; ++i) {
            // Of nine equal outcomes, two are generators, one an emitter, two GPU emitters, one
            // gravity and three (6, 7 and 8) references.
            switch (rng() % 9) {
            case 0:
            case 1:
                // The limit ends the recursion: generators appear at depths 0 to 2, and a pick at
                // depth 3 becomes an emitter instead.
                if (iDepth < 3) {
                    Fill(CountGenerator(parent, static_cast<f32>(1 + rng() % 3)), iDepth + 1);
                    break;
                }
                [[fallthrough]];
            // Only one emitter in three is enabled, which leaves many subtrees with nothing to
            // run.
            case 2: WindowEmitter(parent, 5, 1, rng() % 3 == 0 ? 1 : 0); break;
            case 3:
            case 4: parent.AddChild(BM3_NODE_GPU); break;
            case 5:
                if (iDepth == 0) parent.AddChild(BM3_NODE_GRAVITY);
                break;
            default:
                if (!refs.empty()) Reference(parent, refs[rng() % refs.size()]);
                break;
            }
        }
    }
};

TEST_F(Bm3SubEffectTest, RandomTreesGiveEveryNodeTheSameIndexInBothPasses)
{
    int iBuilt = 0;
    for (u32 uSeed = 1; uSeed <= 150; ++uSeed) {
        SCOPED_TRACE(uSeed);
        TreeMaker m{std::mt19937(uSeed), {}};
        // Leaf files first, each may reference the ones made before it.
        std::vector<std::string> made;
        for (int f = 0; f < 3; ++f) {
            const std::string sName = "s" + std::to_string(uSeed) + "_" + std::to_string(f);
            // A file sees only names made before it, so references cannot form a cycle. The
            // longest chain runs from the third file through the second to the first.
            m.refs = made;
            m.refs.push_back("gone");
            Bm3FileDesc d = EffectFileDesc(m.refs);
            m.Fill(d.root, 0);
            AddFile(sName, d);
            made.push_back(sName);
        }
        // Cleared for each seed, so that records of an earlier tree cannot satisfy or fail the
        // comparison for this one.
        g_log = IndexLog{};
        Bm3Instance* p = Create(made.back().c_str());
        // A tree with nothing to run may give no instance. That is accepted, provided the create
        // pass was never entered for a wrapped node.
        if (p == nullptr) {
            EXPECT_TRUE(g_log.created.empty());
            continue;
        }
        ++iBuilt;
        ExpectIndicesAgree();
        // These frames carry no expectations of their own; they run update and draw over whatever
        // tree came out.
        for (int i = 0; i < 3; ++i) {
            Bm3UpdateInstance(p);
            DrawCommands(p);
        }
    }
    // Guards against a change that makes most trees inert, after which the loop would pass without
    // comparing much.
    EXPECT_GT(iBuilt, 40);
}

}  // namespace

