// Emitter nodes inside a whole instance: the node switch reaches the
// emitter code, the root attaches it, and the draw collection runs its draw
// loop into the instance's command list.
#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_instance.h"
#include "runtime_fixture.h"
#include "test_emitter_kind.h"

namespace {

class Bm3EmitterInstanceTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
        InstallTestKind();      // over the quad kind Init registers
    }
    void TearDown() override
    {
        RuntimeTest::TearDown();
        RemoveTestKind();
    }

    static Bm3FileDesc Emitter(u8 uDeferred)
    {
        Bm3FileDesc d;
        d.uDuration = 0;
        d.uDrawRecordForm = uDeferred;
        Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_QUAD);
        n.SetU8(312, 1);            // enabled
        n.SetU32(364, 3);           // three particles per emission
        n.SetU32(368, 10);          // window
        n.SetF32(520, 10.0f);       // interval
        n.SetU32(372, 1);           // one window
        n.SetU32(348, 5);           // lifetime
        return d;
    }

    // Commands and drawn vertices of the instance's last draw collection.
    static std::pair<u32, u32> Collected(Bm3Instance* p)
    {
        const Bm3EffectBinding& b = Bm3GetInstanceInternal(p)->binding;
        u32 uCommands = 0, uVertices = 0;
        for (const Bm3DrawArrays& a : b.aDraw) {
            uCommands += a.uFilled;
            for (u32 i = 0; i < a.uFilled && a.pEntries != nullptr; ++i) {
                if (a.pCommands->pFirst[i].uKind == BM3_CMD_ENTRY) {
                    uVertices += static_cast<const Bm3DrawEntry*>(a.pCommands->pFirst[i].pValue)->uVertexCount;
                }
            }
        }
        return {uCommands, uVertices};
    }
};

TEST_F(Bm3EmitterInstanceTest, AnEmitterPlaysDrawsAndEndsInsideAnInstance)
{
    for (u8 uDeferred : {0, 1}) {
        SCOPED_TRACE(uDeferred);
        AddFile("fx" + std::to_string(uDeferred), Emitter(uDeferred));
        Bm3Instance* p = Create(("fx" + std::to_string(uDeferred)).c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(Bm3IsInstanceDone(p));
        Bm3UpdateInstance(p);
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        // One record of three vertices for the node, or one record (and one
        // command) per particle in per-particle order.
        EXPECT_EQ(Collected(p), (std::pair<u32, u32>{uDeferred != 0 ? 3u : 1u, 3}));
        for (int i = 0; i < 10; ++i) Bm3UpdateInstance(p);
        EXPECT_TRUE(Bm3IsInstanceDone(p));
        // A restart attaches the node again and it plays anew.
        Bm3RestartInstance(p);
        EXPECT_FALSE(Bm3IsInstanceDone(p));
    }
}

}  // namespace
