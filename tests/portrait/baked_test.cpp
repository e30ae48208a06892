// Slot sharing of the per-point tables and the baked block that fills them.
#include <bit>

#include "portrait/face_slots.h"
#include "portrait/face_swap.h"
#include "portrait/face_tables.h"
#include "portrait_fixture.h"

namespace {

FaceLayerRecord Layer(s32 nId, s32 nMesh, s32 nDrawKind, s32 nZMap = 0)
{
    // Zeroing first keeps the fields not set here from influencing the slot choice.
    FaceLayerRecord r = {};
    r.nLayerId = nId;
    r.nMeshIndex = nMesh;
    r.nDrawKind = nDrawKind;
    r.nZMapId = nZMap;
    return r;
}

class FaceSlotTest : public PortraitTest {};

// The rows for mesh 0 with kind 0 pin down the version limits: such layers share a slot at 22,
// have their own at 23 and 34, and share again at 35 unless either of them has layer id 0. The id
// has no effect at 22.
TEST_F(FaceSlotTest, PositionSlotsShareByMeshAndDrawKindWithTheVersionRules)
{
    struct Case {
        const char* pWhat;
        s32 nVersion;
        FaceLayerRecord a, b;
        bool bShare;
    };
    const Case cases[] = {
        {"same mesh and kind", 30, Layer(3, 1, 1), Layer(4, 1, 1), true},
        {"other kind", 30, Layer(3, 1, 1), Layer(4, 1, 2), false},
        {"mesh 0 kind 0 before 23", 22, Layer(3, 0, 0), Layer(4, 0, 0), true},
        {"mesh 0 kind 0 before 23 with id 0", 22, Layer(0, 0, 0), Layer(4, 0, 0), true},
        {"mesh 0 kind 0 at 23", 23, Layer(3, 0, 0), Layer(4, 0, 0), false},
        {"mesh 0 kind 0 at 34", 34, Layer(3, 0, 0), Layer(4, 0, 0), false},
        {"mesh 0 kind 0 at 35", 35, Layer(3, 0, 0), Layer(4, 0, 0), true},
        {"mesh 0 kind 0 at 35 with id 0", 35, Layer(0, 0, 0), Layer(4, 0, 0), false},
        {"mesh 0 kind 0 at 35 second id 0", 35, Layer(4, 0, 0), Layer(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        FaceInstance inst = {};
        FaceLayerRecord layers[2] = {c.a, c.b};
        inst.pLayers = layers;
        inst.nLayerCount = 2;
        inst.nVersion = c.nVersion;
        u8 abMap[FACE_SLOT_MAP_SIZE], abEntry[FACE_SLOT_MAP_SIZE];
        // The call fills two maps: abEntry is indexed by position in the layer array and abMap by
        // layer id, so both must name the same slot for one layer.
        const s32 nSlots = FaceAssignSlots(&inst, FACE_SLOTS_POSITION, abMap, abEntry);
        EXPECT_EQ(c.bShare, abEntry[0] == abEntry[1]) << c.pWhat;
        EXPECT_EQ(abEntry[1], abMap[c.b.nLayerId]) << c.pWhat;
        // The base layer (mesh 0, kind 1) never shares with these.
        EXPECT_EQ(c.bShare ? 2 : 3, nSlots) << c.pWhat;
        // Depth slots ignore the draw kind rules: equal z-maps share.
        FaceAssignSlots(&inst, FACE_SLOTS_DEPTH, abMap, abEntry);
        EXPECT_EQ(abEntry[0], abEntry[1]) << c.pWhat;
    }
}

TEST_F(FaceSlotTest, LayerId1HasNoPositionSlotBeforeVersion33)
{
    for (s32 v : {32, 33}) {
        FaceInstance inst = {};
        FaceLayerRecord layers[2] = {Layer(1, 0, 3), Layer(2, 0, 3)};
        inst.pLayers = layers;
        inst.nLayerCount = 2;
        inst.nVersion = v;
        u8 abMap[FACE_SLOT_MAP_SIZE], abEntry[FACE_SLOT_MAP_SIZE];
        FaceAssignSlots(&inst, FACE_SLOTS_CHANNEL_OFFSET, abMap, abEntry);
        EXPECT_EQ(v < 33 ? FACE_NO_SLOT : 0, abMap[1]) << v;
        // Slot 0 in both versions, but for different reasons: at 32 layer id 1 is passed over and
        // id 2 takes the first slot, while at 33 the two layers have equal mesh and kind and share
        // it.
        EXPECT_EQ(v < 33 ? 0 : 0, abMap[2]) << v;
        FaceAssignSlots(&inst, FACE_SLOTS_DEPTH, abMap, abEntry);
        EXPECT_EQ(0, abMap[1]) << "depth slots keep layer id 1";
    }
}

// The baked block of RichMotion(39): see the slot layout in the test below.
std::vector<u32> BakedWords(u32 uSlotA = 1, u32 uSlotB = 2)
{
    // The block opens with the width and height of the base map.
    std::vector<u32> w = {256, 128};
    // Appends a run of floats as raw words, counting up by one from the base. Each section has its
    // own base, so a value read back tells which section and position it came from: 503 is the
    // fourth value of the run at 500.
    auto floats = [&w](s32 nCount, f32 fBase) {
        for (s32 i = 0; i < nCount; ++i) {
            w.push_back(std::bit_cast<u32>(fBase + static_cast<f32>(i)));
        }
    };
    floats(4, 10.0f);     // face depths (layer id 0: mesh 0, 4 points)
    floats(4, 20.0f);     // hair depths (layer id 2)
    floats(3 * 3 * 4 * 2, 100.0f);   // channel offsets: 3 slots × 3 channels × 4 points
    floats(4 * 4, 300.0f);           // torso weights: 4 slots × 4 points
    // A counted list of depth slots follows, each a slot number and one depth for each of the 4
    // points. It is read after the face and hair depths and may replace them.
    w.push_back(2);
    w.push_back(uSlotA);
    floats(4, 400.0f);
    w.push_back(uSlotB);
    floats(4, 500.0f);
    return w;
}

struct BakedInstance : ReadInstance {
    s32 Load(const std::vector<u8>& block, s32 bSwapped)
    {
        // The order matters: the tables are sized from the layers that Read finds, and they must
        // exist before the baked values can be stored in them. The first step that fails ends the
        // load with 0.
        if (!Read(block) || !FaceBuildInstanceTables(&sInst) || !FaceCopyBakedData(&sInst, pBaked, uBakedSize)) {
            return 0;
        }
        // Parses the instance's own copy of the data, not the caller's block.
        return FaceReadBakedData(sInst.pBakedData, sInst.nBakedSize, &sInst, bSwapped, sInst.nVersion);
    }
};

TEST_F(FaceSlotTest, BakedBlockFillsTheTablesInBothByteOrders)
{
    // Layers of RichMotion: id 0 (mesh 0, kind 0, z 0, torso 3), id 2 (mesh
    // 0, kind 1, z 1, torso 2), id 5 (mesh 7 → mesh 0, kind 2, z 2, torso 1)
    // and the base layer (mesh 0, kind 1, z 0, torso 0).
    std::vector<u8> blocks[2];
    BakedInstance inst[2];
    // b is both the index and the byte order: 0 writes little-endian and 1 big-endian.
    for (s32 b = 0; b < 2; ++b) {
        FaceMotionDesc d = RichMotion(39, b == 1);
        d.baked = BakedWords();
        blocks[b] = WriteFaceMotion(d);
        ASSERT_EQ(1, inst[b].Load(blocks[b], b)) << "error " << FaceGetLastError();
    }
    const FaceInstance& p = inst[0].sInst;
    EXPECT_EQ(256, p.nBaseMapWidth);
    EXPECT_EQ(128, p.nBaseMapHeight);
    // Four layers but three position slots, because id 2 and the base layer both have mesh 0 and
    // kind 1. The depth slots follow the z-maps 0 to 2 and the weight slots the torso values 0 to
    // 3.
    ASSERT_EQ(3, p.nPointPosSlots);
    EXPECT_EQ(p.abPointPosSlot[2], p.abPointPosSlot[FACE_BASE_LAYER_ID]);
    ASSERT_EQ(3, p.nChannelOffsetSlots);
    ASSERT_EQ(3, p.nPointZSlots);
    ASSERT_EQ(4, p.nPointZWeightSlots);
    EXPECT_EQ(13.0f, p.pPointZFace[3]);
    // The face depths are not a separate table but another name for depth slot 0.
    EXPECT_EQ(p.ppPointZ[0], p.pPointZFace);
    EXPECT_EQ(400.0f, p.pPointZHair[0]) << "slot 1 is the hair's and was named again";
    EXPECT_EQ(503.0f, p.ppPointZ[2][3]);
    EXPECT_EQ(100.0f, p.ppChannelPointOffset[0][0]);
    // A slot holds 3 channels × 4 points × 2 = 24 floats, so slot 1 starts at 100 + 24 and slot 2
    // ends at 100 + 71.
    EXPECT_EQ(124.0f, p.ppChannelPointOffset[1][0]);
    EXPECT_EQ(171.0f, p.ppChannelPointOffset[2][23]);
    // Four weights to a slot: 300 + 3 × 4 + 3 = 315.
    EXPECT_EQ(315.0f, p.ppPointZWeight[3][3]);
    EXPECT_EQ(p.pCurPointPos, p.ppPointPos[0]);

    const FaceInstance& q = inst[1].sInst;
    // Sizes are in bytes: 16 for the 4 depths or weights of a slot and 96 for its 24 channel
    // offsets.
    EXPECT_EQ(0, std::memcmp(p.pPointZFace, q.pPointZFace, 16));
    EXPECT_EQ(0, std::memcmp(p.pPointZHair, q.pPointZHair, 16));
    for (s32 s = 0; s < 3; ++s) {
        EXPECT_EQ(0, std::memcmp(p.ppChannelPointOffset[s], q.ppChannelPointOffset[s], 96)) << s;
        EXPECT_EQ(0, std::memcmp(p.ppPointZ[s], q.ppPointZ[s], 16)) << s;
    }
    for (s32 s = 0; s < 4; ++s) {
        EXPECT_EQ(0, std::memcmp(p.ppPointZWeight[s], q.ppPointZWeight[s], 16)) << s;
    }

    // Reversing each depth slot once turns the little-endian tables into
    // the stored bytes of the other order.
    FaceSwapDepthSlotTables(&inst[0].sInst);
    // pPointZFace and ppPointZ[0] are the same memory, so swapping once through each name would
    // undo itself; this value shows the slot was reversed exactly once.
    EXPECT_EQ(FaceSwapFloat(13.0f), p.pPointZFace[3]);
    EXPECT_EQ(FaceSwapFloat(503.0f), p.ppPointZ[2][3]);
    // A second pass restores the values, since reversing the bytes twice changes nothing.
    FaceSwapDepthSlotTables(&inst[0].sInst);

    // The instance keeps its own copy: the block may go.
    blocks[0].assign(blocks[0].size(), 0xEE);
    // The copy still holds the stored little-endian bytes: 256 is 00 01 00 00, and 128 puts 0x80
    // at byte 4.
    EXPECT_EQ(0x80, p.pBakedData[4]);
    EXPECT_EQ(0x00, p.pBakedData[0]);
    EXPECT_EQ(0x01, p.pBakedData[1]);
}

TEST_F(FaceSlotTest, DamagedBakedBlocksAreRefused)
{
    struct Case {
        const char* pWhat;
        std::vector<u32> words;
    };
    std::vector<u32> cut = BakedWords();
    // Takes away the last depth of the second listed slot, so only the end of the block is wrong.
    cut.pop_back();
    // The depth slots are 0 to 2, so 3 is the first number out of range; 0xFFFFFFF0 is negative
    // when read as signed and would pass a check of the upper limit alone.
    const Case cases[] = {
        {"slot 3 does not exist", BakedWords(1, 3)},
        {"huge slot number", BakedWords(0xFFFFFFF0u, 1)},
        {"cut short", cut},
        {"only the size", {256, 128}},
    };
    for (const Case& c : cases) {
        FaceMotionDesc d = RichMotion(39);
        d.baked = c.words;
        BakedInstance inst;
        EXPECT_EQ(0, inst.Load(WriteFaceMotion(d), 0)) << c.pWhat;
        EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError()) << c.pWhat;
    }
}

TEST_F(FaceSlotTest, TablesWithoutLayersUseTheGrid)
{
    FaceMotionDesc d = RichMotion(1);   // no layer table
    d.nBakedFlag = 0;
    ReadInstance r;
    ASSERT_EQ(1, r.Read(WriteFaceMotion(d)));
    ASSERT_EQ(1, FaceBuildInstanceTables(&r.sInst));
    const FaceInstance& p = r.sInst;
    EXPECT_EQ(3, p.nPointPosSlots);
    EXPECT_NE(nullptr, p.ppPointPos[1]);
    EXPECT_NE(nullptr, p.pPointZFace);
    EXPECT_NE(nullptr, p.pPointZHair);
    // The hair depths exist although slot 1 is empty, so without layers pPointZHair is not an
    // alias of ppPointZ[1].
    EXPECT_EQ(nullptr, p.ppPointZ[1]);
    EXPECT_EQ(4, p.nChannelOffsetSlots) << "the default slot count before version 5";
    EXPECT_EQ(3, p.nLayerTableSize);
    EXPECT_NE(nullptr, p.ppLayerUV[2]);
    EXPECT_EQ(nullptr, p.ppLayerUV[1]);
}

TEST_F(FaceSlotTest, EveryFailedTableAllocationIsError3)
{
    FaceMotionDesc d = RichMotion(39, true);
    d.baked = BakedWords();
    const std::vector<u8> block = WriteFaceMotion(d);
    // Moves the failure one allocation further each round until the build succeeds.
    for (s32 nFail = 0;; ++nFail) {
        // Declared outside the inner block because the instance must be destroyed, and its memory
        // released, before the live count is checked.
        s32 nResult;
        {
            BakedInstance inst;
            FailingAllocator::Install(-1);
            ASSERT_EQ(1, inst.Read(block));
            // Counted from the calls already made, so that reading the block succeeds and the
            // failure falls inside the table building.
            FailingAllocator::nFailAt = FailingAllocator::nCalls + nFail;
            nResult = FaceBuildInstanceTables(&inst.sInst);
            if (nResult == 0) {
                EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError()) << nFail;
            }
        }
        EXPECT_EQ(0, FailingAllocator::nLive) << nFail;
        if (nResult == 1) {
            // Guards against a loop that ends at once because no failure was ever triggered.
            EXPECT_GT(nFail, 10);
            break;
        }
    }
}

}  // namespace
