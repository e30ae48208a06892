// Cast model rows: the one-block layout, instance validation, attachment with
// node tables carved or allocated, group buffers, and the forwarding draws.
#include <cstring>
#include <vector>

#include "actor/ccast.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"

namespace {

// Checks how a cast lays out its table of model rows, binds models to the instances in them, and
// forwards node, group, motion and draw calls to those instances. Reset comes first, then
// CreateModelRows, and only then can a model be bound, since binding fills an instance that the
// rows already hold. Storage comes either from a block the test passes in or from the arenas, and
// ownership queries tell the two apart. The tests therefore check addresses and used sizes as well
// as results.
class CastRows : public ModelInstTest {
protected:
    // The cast goes first because its rows may live in the arenas that the base fixture takes
    // down.
    void TearDown() override
    {
        m_cast.Release();
        ModelInstTest::TearDown();
    }
    CCast m_cast;
};

TEST_F(CastRows, RowSizeEqualsWhatCreateCarves)
{
    struct Case {
        std::vector<s32> counts;
    } cases[] = {{{1}}, {{2, 0, 3}}, {{-3, 1}}, {{0x10002}}, {{5, 5, 5, 5}}};
    for (const Case& c : cases) {
        const s32 nRows = s32(c.counts.size());
        CCast cast;
        cast.Reset();
        const s32 nSize = cast.CalcModelRowSize(nRows, c.counts.data());
        // Behind the computed size lie 64 guard bytes, which must keep the 0xAB fill, and 16 spare
        // bytes for aligning the start.
        std::vector<u8> block(size_t(nSize) + 64 + 16, 0xAB);
        // Rounds the start up to a multiple of 16. An address ending in 8 moves on by 8, and the
        // outer modulo turns a step of 16 into 0 when the address is already aligned.
        u8* pBase = block.data() + (16 - reinterpret_cast<uintptr_t>(block.data()) % 16) % 16;
        cast.CreateModelRows(nRows, pBase, 0, c.counts.data());
        EXPECT_FALSE(cast.OwnsModelRows());
        // The last carved piece ends exactly at the computed size.
        const u8* pEnd = pBase + (size_t(nRows) * sizeof(CModelRow) + 15) / 16 * 16;
        for (s32 r = 0; r < nRows; ++r) {
            const CModelRow* pRow = cast.GetModelRow(r);
            // A row without instances carves nothing, so the end stays at that of the row before.
            // Otherwise the group mask pointers are the row's last piece: 3 instances take 24
            // bytes, padded to 32.
            if (pRow->nCount > 0) {
                pEnd = reinterpret_cast<const u8*>(pRow->ppGroupMask) + (pRow->nCount * sizeof(void*) + 15) / 16 * 16;
            }
        }
        EXPECT_EQ(pEnd, pBase + nSize);
        for (size_t i = size_t(nSize); i < size_t(nSize) + 64; ++i) {
            ASSERT_EQ(pBase[i], 0xAB) << "written past the block at " << i;
        }
        // The block is declared after the cast and so is destroyed before it. The cast has to let
        // go of its rows while they still exist.
        cast.Release();
    }
    // Counts use their low 16 bits; negatives give empty rows.
    s32 counts[] = {0x10002, -3};
    m_cast.Reset();
    m_cast.CreateModelRows(2, nullptr, 0, counts);
    EXPECT_TRUE(m_cast.OwnsModelRows());
    EXPECT_EQ(m_cast.GetRowInstanceCount(0), 2);
    EXPECT_EQ(m_cast.GetRowInstanceCount(1), 0);
}

TEST_F(CastRows, OutOfRangeRowsAndInstancesAnswerNull)
{
    s32 counts[] = {2, -3};
    m_cast.Reset();
    m_cast.CreateModelRows(2, nullptr, 0, counts);
    EXPECT_NE(m_cast.GetModelInst(0, 0), nullptr);
    EXPECT_EQ(m_cast.GetModelInst(0, -1), m_cast.GetModelInst(0, 0)) << "-1 is the current instance";
    EXPECT_EQ(m_cast.GetModelInst(0, 2), nullptr);
    EXPECT_EQ(m_cast.GetModelInst(0, -2), nullptr);
    EXPECT_EQ(m_cast.GetModelInst(1, 0), nullptr) << "empty row";
    EXPECT_EQ(m_cast.GetModelInst(2, 0), nullptr);
    EXPECT_EQ(m_cast.GetModelInst(-1, 0), nullptr);
    // Operations on the empty row or a missing one do nothing.
    EXPECT_FALSE(m_cast.SetModelVisible(1, true));
    EXPECT_EQ(m_cast.GetNodeCount(5), 0);
    EXPECT_EQ(m_cast.FindNodeIndex(1, "root"), -1);
    // The defaults differ: an empty row counts as having finished its motion, while IsMatAnimEnd
    // answers false for a missing row.
    EXPECT_TRUE(m_cast.IsMotionEnd(1));
    EXPECT_FALSE(m_cast.IsMatAnimEnd(7));
    EXPECT_EQ(m_cast.GetGroupOrder(-1), nullptr);
    EXPECT_FALSE(m_cast.FreeGroupBuffers(9));
    EXPECT_FALSE(m_cast.AllocGroupBuffers(0, 4, 4, 13)) << "arena outside 0..12";
    EXPECT_FALSE(m_cast.SetGroupVisible(0, 4, 4, true));
    Matrix44 m;
    // Zeroed first, so that the 1 found below can only have been written by GetNodeMatrix.
    Mat44Zero(&m);
    m_cast.GetNodeMatrix(&m, 1, 0);
    EXPECT_EQ(m.GetRow(0).x, 1.0f) << "identity without an instance";
    m_cast.SetModel(CModelSetup());  // no model: nothing attached
    EXPECT_EQ(m_cast.GetRowBuffer(0), nullptr);

    // A failed block leaves the row count without a table. The fixture's
    // cast lives in the arenas about to be released: let it go first.
    m_cast.Release();
    CCast bare;
    bare.Reset();
    // Takes the arenas away to make the allocation fail. The count of 3 is kept all the same, so a
    // row count above zero does not prove that a row table exists.
    ReleaseArenas();
    bare.CreateModelRows(3, nullptr, 0, nullptr);
    EXPECT_EQ(bare.GetModelRowCount(), 3);
    EXPECT_EQ(bare.GetModelInst(0, 0), nullptr);
    // Restores the arenas for the fixture's own TearDown.
    ASSERT_TRUE(SetupArenas());
}

TEST_F(CastRows, SetModelCarvesNodeTablesAfterTheInstanceOrAllocatesThem)
{
    CKmd_Toon* pModel = Build(SkinnedModel());
    m_cast.Reset();
    // Without a count list each row still has an instance 0, and both rows are bound at it below.
    m_cast.CreateModelRows(2, nullptr, 0, nullptr);
    std::vector<u8> work(size_t(CModelInst::CalcBlockSize(3, 0)) + 256 + 16, 0xCD);
    u8* pWork = work.data() + (16 - reinterpret_cast<uintptr_t>(work.data()) % 16) % 16;
    CModelSetup setup;
    setup.nRow = 0;
    setup.pModel = pModel;
    setup.pWork = pWork;
    // Leaves 256 bytes after the instance for the node tables. The 16 alignment bytes of the
    // vector are not counted in.
    setup.nWorkSize = CModelInst::CalcBlockSize(3, 0) + 256;
    setup.nRestart = 7;
    setup.SetUseNodeCount(0);
    s32 nUsed = -1;
    m_cast.SetModelEx(setup, &nUsed, 0, nullptr);
    ASSERT_TRUE(m_cast.GetModelInst(0, 0)->IsBound());
    EXPECT_EQ(m_cast.GetRestartValue(), 7);
    const CModelRow* pRow = m_cast.GetModelRow(0);
    EXPECT_EQ(pRow->bOwnsNodeTables, 0);
    const u8* pIndex = reinterpret_cast<const u8*>(pRow->ppNodeIndex[0]);
    EXPECT_EQ(pIndex, pWork + (CModelInst::CalcBlockSize(3, 0) + 15) / 16 * 16);
    // The index table starts at the instance size rounded up to 16, and two flag tables follow.
    // With three nodes each table fits in 16 bytes.
    EXPECT_EQ(nUsed, s32(pIndex - pWork) + 16 + 16 + 16);
    // Node indices start out as the identity and flags start at 1.
    EXPECT_EQ(pRow->ppNodeIndex[0][2], 2);
    EXPECT_EQ(pRow->ppNodeFlagsA[0][1], 1);
    EXPECT_EQ(m_cast.GetRowBuffer(0), pRow->ppNodeFlagsA[0]);
    // One call writes both flag tables.
    m_cast.SetNodeFlag(0, 1, 0);
    EXPECT_EQ(pRow->ppNodeFlagsA[0][1], 0);
    EXPECT_EQ(pRow->ppNodeFlagsB[0][1], 0);
    m_cast.SetNodeFlag(0, 3, 0);  // past the model's nodes: nothing
    EXPECT_EQ(m_cast.FindNodeIndex(0, "hand"), 2);
    m_cast.SetMoveNodeByName(0, "arm");
    EXPECT_EQ(m_cast.GetMoveNode(), 1);

    // A work block too small for the tables: they come from the arena.
    CModelSetup tight = setup;
    tight.nRow = 1;
    tight.pWork = pWork;
    // Exactly the instance's size, which leaves no room for tables. The used size then counts only
    // the work block, not what the arena supplied.
    tight.nWorkSize = CModelInst::CalcBlockSize(3, 0);
    m_cast.SetModelEx(tight, &nUsed, 0, nullptr);
    EXPECT_EQ(m_cast.GetModelRow(1)->bOwnsNodeTables, 1);
    EXPECT_EQ(nUsed, tight.nWorkSize);

    // Node matrices: the instance's node world matrix times the cast's world.
    m_cast.MoveTo(Vector4(10, 0, 0, 0));
    m_cast.CalcWorldMatrix();
    m_cast.CalcNodes();
    Matrix44 m;
    m_cast.GetNodeMatrix(&m, 0, 1);
    // The 10 in x comes from moving the cast, the 1 in y from the node's own place in the model.
    EXPECT_FLOAT_EQ(m.GetRow(3).x, 10.0f);
    EXPECT_FLOAT_EQ(m.GetRow(3).y, 1.0f);
}

TEST_F(CastRows, GroupTablesComeFromInstanceZeroAndOnlyTheCurrentInstanceDraws)
{
    CKmd_Toon* pModel = Build(QuadModel());
    s32 counts[] = {2};
    m_cast.Reset();
    m_cast.CreateModelRows(1, nullptr, 0, counts);
    CModelSetup setup;
    setup.pModel = pModel;
    m_cast.SetModelEx(setup, nullptr, 0, nullptr);
    m_cast.SetModelEx(setup, nullptr, 1, nullptr);
    // Two instances with two tables of 16 bytes each make 64. The other 16 bytes allow for
    // alignment.
    std::vector<u8> block(64 + 16);
    u8* pBlock = block.data() + (16 - reinterpret_cast<uintptr_t>(block.data()) % 16) % 16;
    s32 nUsed = 0;
    m_cast.SetGroupBuffers(0, 1, 1, pBlock, &nUsed);
    EXPECT_EQ(nUsed, 64) << "order then mask per instance, 16 bytes each";
    const u8 order[] = {0};
    const u8 hidden[] = {0};
    // The tables are copied into the block set above, and the returned pointer is instance 0's
    // order table.
    EXPECT_EQ(m_cast.SetGroupTables(0, order, hidden, 1, 1), pBlock);
    EXPECT_EQ(m_cast.GetGroupMask(0), pBlock + 16);

    Matrix44 id;
    id.InitIdentity();
    m_cast.CalcWorldMatrix();
    m_cast.ClearFlag(CAST_FLAG_SECOND_PASS);
    const size_t n0 = Draws().size();
    // Draw answers true even when the mask leaves nothing to draw, so only the record count shows
    // the difference.
    EXPECT_TRUE(m_cast.Draw(id, id));
    EXPECT_EQ(Draws().size(), n0) << "group 0 masked off";
    EXPECT_TRUE(m_cast.SetGroupVisible(0, 0, 1, true));
    m_cast.GetModelRow(0)->nCurrent = 1;  // instance 1 current: instance 0's tables still steer
    EXPECT_TRUE(m_cast.Draw(id, id));
    EXPECT_EQ(Draws().size(), n0 + 1) << "one row, one instance drawn";
    m_cast.SetFlag(CAST_FLAG_SECOND_PASS);
    m_cast.SetToonValue(1, 2);
    s32 a = 0, b = 0;
    EXPECT_FALSE(m_cast.GetToonValue(&a, &b)) << "not bound as a toon instance";
    // Releasing a row drops its group tables and unbinds its instances, but the instance objects
    // remain and can still be queried.
    m_cast.ReleaseModelRow(0);
    EXPECT_EQ(m_cast.GetGroupOrder(0), nullptr);
    EXPECT_FALSE(m_cast.GetModelInst(0, 0)->IsBound());
}

TEST_F(CastRows, MotionForwardingPosesAtOnce)
{
    CKmd_Toon* pModel = Build(SkinnedModel());
    MotionBodyDesc body = JointBody(10, {"arm"});
    // Each key's value equals its frame number, so the x position of node 1 reads back directly as
    // the frame that was posed.
    for (s32 f = 0; f < 10; ++f) body.joints[0].lists[ITX].push_back({u16(f), f32(f)});
    CKmo* pMotion = Motion(body);
    m_cast.Reset();
    m_cast.CreateModelRows(1, nullptr, 0, nullptr);
    CModelSetup setup;
    setup.pModel = pModel;
    m_cast.SetModel(setup);
    // Of these arguments, 6 is the end frame, 2 the speed and 3 the start frame.
    m_cast.SetMotion(pMotion, false, 0.0f, 6.0f, 2.0f, 0.0f, 3.0f, 0);
    EXPECT_FLOAT_EQ(m_cast.GetMotionSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(m_cast.GetMotionEndFrame(), 6.0f);
    EXPECT_FLOAT_EQ(LocalX(m_cast.GetModelInst(0, 0), 1), 3.0f) << "posed at the start frame";
    EXPECT_FALSE(m_cast.IsMotionEnd(0));
    // A step of 0.5 at speed 2 advances one frame, from 3 to 4.
    m_cast.Animate(0.5f);  // speed 2
    EXPECT_FLOAT_EQ(m_cast.GetMotionFrame(), 4.0f);
    EXPECT_FALSE(m_cast.IsMotionEnd(0));
    // A step of 2 at speed 2 would reach frame 8, so the motion stops at its end, 6.
    m_cast.Animate(2.0f);
    EXPECT_FLOAT_EQ(m_cast.GetMotionFrame(), 6.0f) << "held at the end frame";
    EXPECT_TRUE(m_cast.IsMotionEnd(0));
    // Setting a frame poses the model without an Animate call, and it may go back from the end.
    m_cast.SetMotionFrame(2.0f);
    EXPECT_FLOAT_EQ(LocalX(m_cast.GetModelInst(0, 0), 1), 2.0f);
    m_cast.ClearRowMotions(0);
    EXPECT_EQ(m_cast.GetModelInst(0, 0)->GetMotion(0), nullptr);
}

}  // namespace
