// Secondary-motion object: set-up from the three parameter files of a
// character's resource set, the chain build from the model's nodes, node
// restore, the double-buffer bookkeeping and the bounds on file records.
#include <cstring>
#include <vector>

#include "actor/ccast.h"
#include "system/cat/cat_fixture.h"
#include "chara/cplayphysics.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"
#include "system/cgamemem.h"
#include "tools/ccatwriter.h"
#include "tools/physics_param_writer.h"

namespace {

// The packs below are written under this section number, so their files are found only if Setup
// looks in the same section.
constexpr s32 kFileSection = PHYS_FILE_SECTION;

// A character cast with a body row (0) and a hair row (1).
class Chara : public CCast {
public:
    // Row 1 is where Attach puts the hair model. The frame test expects this same value back from
    // GetHairRowOfSide after an update.
    s32 GetHairRow() const override { return 1; }
};

// The stated byte size is passed apart from the records, so a test can make the two disagree. 8
// records of 32 bytes honestly state 256, while the bounds test states 99999 for 150 records.
std::vector<u8> CosFile(s32 nSkirtType, const std::vector<PhysCosParam>& records, u32 uStated)
{
    PhysCosHeader head = {};
    head.nSkirtType = nSkirtType;
    return WritePhysCosFile(head, records, uStated);
}

std::vector<u8> HairFile(const std::vector<PhysHairParam>& records) { return WritePhysHairFile(records); }

// The writer takes the hash of side 1 before that of side 0, hence the swapped arguments. Callers
// here pass them in side order, and FullSetUpBuildsEveryChain checks that bust_0 lands in
// aBust[0].
std::vector<u8> BustFile(u32 uHash0, u32 uHash1)
{
    return WritePhysBustFile(0.5f, 0.25f, {-1, -2, -3}, {1, 2, 3}, uHash1, uHash0);
}

// The position is relative to the parent, and the parent defaults to node 0. A root must pass -1.
// The name is kept only as its hash.
KmdNodeDesc Node(const char* pszName, f32 x, f32 y, f32 z, s32 iParent = 0)
{
    return KmdNodeDesc{CalcNameHash(pszName), {x, y, z}, iParent};
}

class Physics : public ModelInstTest {
protected:
    void SetUp() override
    {
        ModelInstTest::SetUp();
        GetGameMem()->Init();
        GetGameMem()->CreatePool("PHYS_TEST");
        GetGameMem()->AllocDataArea("PHYS_TEST", 0x40000, 16);
        m_pPool = GetGameMem()->GetPool("PHYS_TEST");
        ASSERT_TRUE(m_set.MakeBuff(4));
    }
    void TearDown() override
    {
        // The physics object goes first because it holds pointers to the cast and the resource
        // set. The game memory is released after all three.
        m_physics.Release();
        m_cast.Release();
        m_set.Release();
        GetGameMem()->Release();
        ModelInstTest::TearDown();
    }

    // Packs "COS" and "MODEL" of the set holding the given section-8 files
    // (a pack without files is left out).
    void LoadPacks(const std::vector<std::pair<const char*, std::vector<u8>>>& cos,
                   const std::vector<std::pair<const char*, std::vector<u8>>>& model, CCatAsset* pSet = nullptr)
    {
        // A test can fill a second set in the same pool, which the bounds test uses to load
        // another "COS".
        CCatAsset& set = pSet != nullptr ? *pSet : m_set;
        auto load = [this, &set](const char* pszPack,
                                 const std::vector<std::pair<const char*, std::vector<u8>>>& files) {
            if (files.empty()) {
                return;
            }
            CCatWriter w;
            for (const auto& f : files) {
                w.File(kFileSection, f.first, f.second);
            }
            w.NameTable();
            // The image is kept in m_images so that its bytes outlive this call. Each one sits
            // behind its own pointer, so later additions to the list do not move it.
            m_images.push_back(std::make_unique<std::vector<u8>>(w.Build()));
            // A failed assertion leaves only this lambda, so the other pack is still attempted and
            // the test goes on.
            ASSERT_EQ(LoadImage(set.GetAssetInfo(pszPack), m_pPool, *m_images.back()), 0);
        };
        load("COS", cos);
        load("MODEL", model);
    }

    // Body (row 0) and hair (row 1) models posed at rest.
    void Attach(const std::vector<KmdNodeDesc>& body, const std::vector<KmdNodeDesc>& hair)
    {
        KmdDesc b = SkinnedModel();
        b.nodes = body;
        // The second palette entry is pointed at node 0, the one index that exists even in a node
        // list of a single entry. The hair description is copied afterwards and so inherits this.
        b.palettes[0].aiNode[1] = 0;
        KmdDesc h = b;
        h.nodes = hair;
        m_cast.Reset();
        s32 counts[2] = {1, 1};
        m_cast.CreateModelRows(2, nullptr, 0, counts);
        CModelSetup setup;
        setup.nRow = 0;
        setup.pModel = Build(b);
        m_cast.SetModel(setup);
        setup.nRow = 1;
        setup.pModel = Build(h);
        m_cast.SetModel(setup);
        // The rest pose is worked out before the physics object is attached, so a Build that
        // follows meets nodes with current matrices.
        m_cast.CalcNodes();
        m_physics.Reset();
        m_physics.SetOwner(&m_cast);
        m_physics.SetCatAsset(&m_set);
    }
    CModelInst* Body() { return m_cast.GetModelInst(0, -1); }

    CCatAsset m_set;
    GameMemPool* m_pPool = nullptr;
    Chara m_cast;
    CPlayPhysics m_physics;
};

// The tests and the costume records address these nodes by index: root 0, head 1, skirt A 2 to 4,
// skirt B 5 to 7, skirt C 8, bust 9 and 10, belt 11 and 12, cloth 13 to 16. Inserting a node
// anywhere but at the end shifts every number after it.
std::vector<KmdNodeDesc> FullBody()
{
    return {Node("root", 0, 0, 0, -1), Node("head", 0, 150, 0),
            Node("skirtA_00", 10, 90, 0), Node("skirtA_01", 0, -10, 0, 2), Node("skirtA_02", 0, -10, 0, 3),
            Node("skirtB_00", 20, 90, 0), Node("skirtB_01", 0, -10, 0, 5), Node("skirtB_02", 0, -10, 0, 6),
            Node("skirtC_01", 0, -10, 0),  // column 0 of strand C is missing
            Node("bust_0", 5, 120, 5), Node("bust_1", -5, 120, 5),
            Node("belt0", 0, 100, 10), Node("belt1", 0, -5, 0, 11),
            Node("cloth00", 0, 100, -10), Node("cloth01", 0, -5, 0, 13),
            Node("cloth10", 5, 100, -10), Node("cloth11", 0, -5, 0, 15)};
}

// Each record starts with kind, strand, place along the strand and node index, the last counted in
// FullBody. The fifth value is damping and the sixth stiffness, which the checks on particle 0 and
// the cross spring read back.
std::vector<PhysCosParam> FullCostume()
{
    return {
        {3, 0, 0, 11, 0.1f, 0.7f, 0.5f, 1},  // strand of kind 3
        {3, 0, 1, 12, 0.1f, 0.7f, 0.5f, 0},
        {7, 0, 0, 13, 0.2f, 0.6f, 0.0f, 0},  // cloth: two strands of two
        {7, 0, 1, 14, 0.2f, 0.6f, 0.0f, 0},
        {7, 1, 0, 15, 0.2f, 0.6f, 0.0f, 0},
        {7, 1, 1, 16, 0.2f, 0.6f, 0.0f, 0},
        {0, 0, 0, 2, 0.9f, 0.9f, 0.0f, 0},    // kind 0: parameters only (skirtA_00)
        {3, 150, 0, 11, 0.0f, 0.0f, 0.0f, 0},  // beyond 100 strands: skipped
    };
}

TEST_F(Physics, FullSetUpBuildsEveryChain)
{
    // h00 and h10 are both roots, so the hair model holds two separate strands, of two nodes and
    // of one.
    Attach(FullBody(), {Node("h00", 0, 0, 0, -1), Node("h01", 0, -5, 0, 0), Node("h10", 3, 0, 0, -1)});
    const std::vector<PhysCosParam> cos = FullCostume();
    // Hair records name their node by hash, whereas costume records carry an index. The value
    // after the hash comes back as nChestSide, 1 for the first strand and 2 for the second.
    const std::vector<PhysHairParam> hair = {{0, 0, CalcNameHash("h00"), 1, 0.3f, 0.4f, 0, 0},
                                             {0, 1, CalcNameHash("h01"), 1, 0.3f, 0.4f, 0, 0},
                                             {1, 0, CalcNameHash("h10"), 2, 0.3f, 0.4f, 0, 0}};
    LoadPacks({{"physics_cos", CosFile(0, cos, u32(cos.size() * 32))}},
              {{"physics_here", HairFile(hair)}, {"physics_bust", BustFile(CalcNameHash("bust_0"), CalcNameHash("bust_1"))}});
    m_physics.Setup();
    const PhysChainSet& set = m_physics.GetSet();
    EXPECT_EQ(set.nCosCount, 8);
    EXPECT_EQ(set.nHairCount, 3);
    EXPECT_EQ(set.anTrunk[3], 1) << "head";
    EXPECT_EQ(set.anArm[0], -1);
    // Setup and Build do not depend on the kinds being enabled: all are still off here and every
    // chain is built below.
    for (s32 k = 0; k < PHYS_KIND_COUNT; ++k) {
        EXPECT_FALSE(m_physics.IsKindEnabled(k));
    }
    m_physics.Build(0);

    // Skirt: A and B whole (3 each), C only its column 1; hair 3; costume
    // strand 2; cloth 4.
    ASSERT_EQ(set.nParticles, 7 + 3 + 2 + 4);
    // Skirt 8 (A 2, B 4, C 2), hair 1, strand 1, cloth 2 along + 1 across.
    EXPECT_EQ(set.nSprings, 8 + 1 + 1 + 3);
    // Particles lie in build order: skirt A 0 to 2, skirt B 3 to 5, skirt C 6, hair 7 to 9,
    // costume strand 10 and 11, cloth 12 to 15. The indices in the following checks rest on this
    // order.
    const PhysParticle* p = set.pParticles;
    EXPECT_EQ(p[0].bRoot, 1);
    EXPECT_EQ(p[0].nNode, 2);
    EXPECT_FLOAT_EQ(p[0].fDamping, 0.9f) << "the kind-0 record still tunes its node";
    EXPECT_EQ(p[1].nParent, 0);
    EXPECT_EQ(p[1].nParentNode, 2);
    // Particle 5 is skirtB_02, column 2 of strand 1, so its group is 2 + 3 * 1 = 5.
    EXPECT_EQ(p[5].nGroup, 2 + 3 * 1);
    EXPECT_FLOAT_EQ(p[1].vPos.y, p[0].vPos.y - 10.0f) << "parent position plus the base offset";
    EXPECT_EQ(p[6].nNode, 8);
    EXPECT_EQ(p[6].nParent, 5) << "strand C's lone column hangs from the particle before it";
    EXPECT_EQ(p[7].nType, PHYS_TYPE_HAIR);
    EXPECT_EQ(p[7].bRoot, 1);
    EXPECT_EQ(p[8].nParent, 7);
    EXPECT_EQ(p[8].nChestSide, 1);
    EXPECT_EQ(p[9].nChestSide, 2);
    EXPECT_FLOAT_EQ(p[8].vPos.y, 145.0f) << "hair node under the head";
    EXPECT_EQ(p[10].nType, 3);
    EXPECT_EQ(p[10].nGroup, -1);
    EXPECT_EQ(p[12].nType, PHYS_TYPE_CLOTH);
    EXPECT_EQ(p[13].nGroup, 0);
    // The cross spring is added last. It joins the lower ends of the two cloth strands, particles
    // 13 and 15, which hang at the same height with x 0 and 5, so its rest length is 5. The two
    // strand roots get no such spring.
    const PhysSpring& across = set.pSprings[set.nSprings - 1];
    EXPECT_EQ(across.nKind, 0);
    EXPECT_EQ(across.nA, 13);
    EXPECT_EQ(across.nB, 15);
    EXPECT_FLOAT_EQ(across.fRest, 5.0f);
    EXPECT_FLOAT_EQ(across.fStiffness, 0.6f);

    EXPECT_EQ(set.aBust[0].nNode, 9);
    EXPECT_EQ(set.aBust[1].nNode, 10);
    EXPECT_FLOAT_EQ(set.afBust[1], 0.25f);
    EXPECT_FLOAT_EQ(set.avBustBase[0].y, 120.0f);

    // Refresh keeps hair and bust but drops the costume records.
    m_physics.Refresh();
    EXPECT_EQ(set.nParticles, 0);
    EXPECT_EQ(set.nCosCount, 0);
    // The skirt grid needs no costume records, so its 7 particles return along with the 3 of the
    // hair. The strand and the cloth, 6 particles together, exist only through the dropped
    // records.
    m_physics.Build(1);
    EXPECT_EQ(set.nParticles, 7 + 3);
}

TEST_F(Physics, RestoreNodesGivesBackBasePositions)
{
    Attach(FullBody(), {Node("h00", 0, 0, 0, -1)});
    // The costume file has a head and no records. Skirt type 0 in that head is enough for the
    // skirt grid, so skirtA_01 still belongs to a chain.
    LoadPacks({{"physics_cos", CosFile(0, {}, 0)}},
              {{"physics_bust", BustFile(CalcNameHash("bust_0"), CalcNameHash("bust_1"))}});
    m_physics.Setup();
    m_physics.Build(0);
    // This value differs from both rest positions, whose y are -10 and 120, so a node left
    // untouched by the restore would show.
    const Vector4 moved(1, 2, 3, 0);
    ASSERT_TRUE(Body()->SetNodeInfo(&moved, 3, false));  // skirtA_01
    ASSERT_TRUE(Body()->SetNodeInfo(&moved, 9, false));  // bust_0
    m_physics.RestoreNodes();
    Vector4 base;
    ASSERT_TRUE(Body()->GetNodeInfo(&base, 3, nullptr));
    EXPECT_FLOAT_EQ(base.y, -10.0f);
    ASSERT_TRUE(Body()->GetNodeInfo(&base, 9, nullptr));
    EXPECT_FLOAT_EQ(base.y, 120.0f);
}

TEST_F(Physics, MissingFilesGiveEmptyListsAndReleaseReturnsTheBuffers)
{
    Attach({Node("root", 0, 0, 0, -1)}, {Node("h", 0, 0, 0, -1)});
    // The room is measured after the models are in place, so the later differences come from the
    // physics buffers alone.
    const s32 nBefore = GetArena(2)->GetRemaining();
    m_physics.Setup();
    const PhysChainSet& set = m_physics.GetSet();
    EXPECT_NE(set.pParticles, nullptr);
    EXPECT_NE(set.pExtraParams, nullptr);
    EXPECT_EQ(set.nCosCount + set.nHairCount + set.nExtraCount, 0);
    EXPECT_EQ(m_physics.GetBustRaw()[0], 0u);
    m_physics.Build(0);
    EXPECT_EQ(set.nSkirtType, 0);
    EXPECT_EQ(set.nParticles, 0);
    const s32 nAfterSetup = GetArena(2)->GetRemaining();
    EXPECT_LT(nAfterSetup, nBefore);
    // A second Setup without a Release must take nothing more from the arena. Otherwise each
    // costume change would use up more of it.
    m_physics.Setup();
    EXPECT_EQ(GetArena(2)->GetRemaining(), nAfterSetup) << "buffers are reused, not taken again";
    m_physics.Release();
    EXPECT_EQ(GetArena(2)->GetRemaining(), nBefore);
}

TEST_F(Physics, FileRecordsAreBoundedByRoomAndBytesPresent)
{
    Attach(FullBody(), {Node("h", 0, 0, 0, -1)});
    // 150 records of 32 bytes make 4800 bytes. The limit of 3840 bytes leaves room for 120 of
    // them.
    std::vector<PhysCosParam> many(150, PhysCosParam{0, 0, 0, 2, 0, 0, 0, 0});
    LoadPacks({{"physics_cos", CosFile(4, many, 99999)}},
              {{"physics_here", std::vector<u8>(20, 0)}, {"physics_bust", std::vector<u8>(40, 0xFF)}});
    m_physics.Setup();
    const PhysChainSet& set = m_physics.GetSet();
    EXPECT_EQ(set.nCosCount, PHYS_PARAM_MAX) << "cut at 3840 bytes";
    EXPECT_EQ(set.nHairCount, 0) << "a hair file without its 24-byte head is not used";
    EXPECT_EQ(m_physics.GetBustRaw()[0], 0u) << "a bust file without its ten words is not used";
    m_physics.Build(0);
    EXPECT_EQ(set.nParticles, 0) << "skirt type 4: no skirt grid";

    // Stated size beyond the bytes present, not a multiple of 32.
    std::vector<u8> cut = CosFile(0, FullCostume(), 5000);
    // The head stays whole and 70 bytes of records follow. That is two records of 32 bytes with 6
    // bytes over, so two are taken although the head states 5000.
    cut.resize(sizeof(PhysCosHeader) + 70);
    CCatAsset other;
    ASSERT_TRUE(other.MakeBuff(4));
    LoadPacks({{"physics_cos", cut}}, {}, &other);
    m_physics.SetCatAsset(&other);
    m_physics.Setup();
    EXPECT_EQ(set.nCosCount, 2);
    // The other set is local to this test, so the physics object is turned back to the fixture's
    // set before the local one is released.
    m_physics.SetCatAsset(&m_set);
    other.Release();
}

TEST_F(Physics, FramesOnlyKeepTheBooksWithEveryKindOff)
{
    Attach(FullBody(), {Node("h", 0, 0, 0, -1)});
    LoadPacks({{"physics_cos", CosFile(0, FullCostume(), 8 * 32)}}, {});
    m_physics.Setup();
    m_physics.Build(0);
    // Until the first Update a side holds -1 for its rows.
    EXPECT_EQ(m_physics.GetBodyRowOfSide(0), -1);
    Matrix44 world;
    Mat44Identity(&world);
    world.row[3].x = 7.0f;
    // The current side is 0, so the update fills side 0 ^ 1 = 1 and leaves side 0 at -1.
    // FlipBuffer then makes the filled side current.
    m_physics.Update(0, 0, 0, world, Vector4(0, 1, 0, 0));
    EXPECT_EQ(m_physics.GetBodyRowOfSide(1), 0) << "the update side writes side nSide ^ 1";
    EXPECT_EQ(m_physics.GetHairRowOfSide(1), 1);
    EXPECT_EQ(m_physics.GetBodyRowOfSide(0), -1);
    EXPECT_EQ(m_physics.GetWorld().row[3].x, 7.0f);
    m_physics.FlipBuffer();
    EXPECT_EQ(m_physics.GetSide(), 1);
    Vector4 before;
    Body()->GetNodeInfo(&before, 3, nullptr);
    // The matrix is copied, since the pointer would show any change Apply makes and the comparison
    // could not fail.
    const Matrix44 node = *Body()->GetWorldMatrix(3);
    m_physics.Apply(0);
    Vector4 after;
    Body()->GetNodeInfo(&after, 3, nullptr);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(std::memcmp(&node, Body()->GetWorldMatrix(3), sizeof(node)), 0);
    EXPECT_FALSE(m_physics.IsKindAllowedInEvent(PHYS_KIND_HAIR));
    EXPECT_TRUE(m_physics.IsKindAllowedInEvent(PHYS_KIND_BUST));
}

TEST(PhysicsAlloc, BumpModeAdvancesByAlignedSizes)
{
    alignas(16) u8 block[256];
    PhysAllocator alloc;
    alloc.nMode = 1;
    alloc.pCursor = block;
    // 20 bytes are rounded up to 32, so the next block starts at offset 32. Its 16 bytes bring the
    // used count to 48.
    EXPECT_EQ(PhysAlloc(20, 16, alloc), block);
    EXPECT_EQ(PhysAlloc(16, 16, alloc), block + 32);
    EXPECT_EQ(alloc.nUsed, 48);
    alloc.pCursor = nullptr;
    EXPECT_EQ(PhysAlloc(16, 16, alloc), nullptr);
    // The cursor is still null here, so this covers mode 2 without any memory behind it.
    alloc.nMode = 2;
    EXPECT_EQ(PhysAlloc(16, 16, alloc), nullptr);
}

}  // namespace
